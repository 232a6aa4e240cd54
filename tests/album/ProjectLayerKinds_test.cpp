// labels: project
// test-main: gui
// Every layer kind in the project store: written, saved, read back from the reopened file field by field;
// the photo box's picture and mask as objects of their own; templates; the project check of photo and
// text boxes.
#include "PhotoBoxTestPictures.h"
#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.FrameBoxMask.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.Gradient.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.ProductMaskBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Storage.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "common/TestFonts.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace brv {
namespace {

using albumtest::NewPhoto;

// Text boxes are laid out with the program's fonts only.
QTemporaryDir* const FontConfigDir = testfonts::UseProgramFontNamesOnly();

// Fixture of a project file in a temporary folder with the store opened on it. A test builds a
// sheet through the helpers, saves, and calls Reopen, so that what it then checks has come from
// the file and not from the objects it built.
class ProjectLayerKindsTest : public ::testing::Test {
protected:
    // Registered once, before the first test of the suite lays out a text box: the page count and
    // the overflow item depend on the fonts.
    static void SetUpTestSuite() { testfonts::RegisterTestFonts(); }

    // The order of these three members matters. FileName is built from Dir and Store from
    // FileName, in the order of declaration; destruction runs in reverse, so the store is gone
    // before its folder is deleted.
    QTemporaryDir Dir;
    QString FileName = Dir.filePath(QStringLiteral("album.Qrv"));
    std::unique_ptr<TCustomAlbumStorage> Store = std::make_unique<TCustomAlbumStorage>(FileName);

    // Replaces the store with a new one on the given file, which may be another than FileName, as
    // with a template. Pointers got from the old store are not to be used afterwards: take a
    // number or a value before the call and look the layers up again after it.
    void Reopen(const QString& AFileName) {
        // The old store goes first. Assigning the new one directly would construct it while the
        // old one still had the file in use.
        Store.reset();
        Store = std::make_unique<TCustomAlbumStorage>(AFileName);
    }
    template <class T>
    T* New() {
        // The store is passed as the owner, so an object has to be made again after a Reopen.
        return TAlbumObject::Create<T>(Store.get());
    }
    TLayerImage* StoredPhoto(int AWidth, int AHeight) {
        TLayerImage* photo = NewPhoto(AWidth, AHeight);
        // The store takes the ownership of the photo here; the pointer returned is a borrowed one,
        // for SetFrame or SetImage.
        Store->AddObject(std::unique_ptr<TStoredObject>(photo));
        return photo;
    }
    // A sheet of 1000 x 800 pixels at 300 pixels per inch, with bleed when ABleed.
    TSheet* NewSheet(bool ABleed = false) {
        TAlbum* album = Store->Album();
        album->SetPixelsPerInch(300);
        TSheet* sheet = New<TSheet>();
        album->Sheets()->Add(sheet);
        sheet->SetWidth(1000);
        sheet->SetHeight(800);
        if (ABleed) {
            // The left side alone gets a bleed. The project check test needs it for the box that
            // reaches over the left edge.
            sheet->SetBleedLeft(35);
        }
        return sheet;
    }
    // Makes a layer, gives it its box and appends it to the sheet. The order of the calls is the
    // order in the list, and the tests rely on it when they fetch layers by index after reopening.
    template <class T>
    T* AddLayer(TSheet* ASheet, const TRect& ABox) {
        auto* layer = New<T>();
        layer->SetBoundRect(ABox);
        layer->FixResizeLayer();
        ASheet->Layers()->Add(layer);
        return layer;
    }
    // Goes through the present Store at each call, so it gives the reopened layers after a Reopen.
    // It needs an album with at least one sheet.
    TLayerList* Layers() { return Store->Album()->Sheets()->Get(0)->Layers(); }
};

// A mask image of 100 x 100 with a photo window of 40 x 40 in its middle, as a mask container.
std::unique_ptr<TMemoryStream> MaskData() {
    // The two rectangles differ on purpose: bounds of 80 x 80 (10 to 90) around a window of 40 x
    // 40 (30 to 70). A reader that mixed them up would fail the tests that compare both.
    TLayerMask container;
    container.SetWidth(100);
    container.SetHeight(100);
    container.SetBoundsRect(TRect(10, 10, 90, 90));
    container.SetFrameRect(TRect(30, 30, 70, 70));
    container.SetImageCount(1);
    TIEBitmap shape(100, 100, ie8g);
    shape.Fill(RGBToColor(255, 255, 255));
    // The container gets the address of a local bitmap, so it has to be written while shape still
    // exists, as it is below.
    container.SetAlpha(&shape);
    auto data = std::make_unique<TMemoryStream>();
    container.Write(*data);
    // Writing leaves the position at the end of the stream. Without going back to 0 the callers,
    // which read or copy from the present position, would find no data.
    data->SetPosition(0);
    return data;
}

// The fixture with its helpers open to the table of kinds.
class ProjectLayerKindsTable : public ProjectLayerKindsTest {
public:
    using ProjectLayerKindsTest::AddLayer;
    using ProjectLayerKindsTest::New;
    using ProjectLayerKindsTest::StoredPhoto;
};

// One row of the table of kinds. Build runs on the new store before the save, Expect on the layer
// of the reopened file. Expect gets the base class and casts by reference, so a layer of the wrong
// kind throws and fails the test instead of giving a null pointer.
struct TKindCase {
    const char* Name;
    int ClassID;
    // Adds a layer of the kind to the sheet with its fields set.
    std::function<TLayer*(ProjectLayerKindsTable&, TSheet*)> Build;
    // Tests the layer read back from the file.
    std::function<void(TLayer&)> Expect;
};

// Each kind gets a project file of its own with one sheet and one layer. The values set are mostly
// unlike each other, so that two fields exchanged in the record show up as well as a lost one.
TEST_F(ProjectLayerKindsTable, EveryKindComesBackFromTheFileFieldByField) {
    const std::vector<TKindCase> cases = {
        {"frame box", cidFrameBox,
         [](ProjectLayerKindsTable& t, TSheet* s) -> TLayer* {
             auto* box = t.AddLayer<TFrameBox>(s, TRect(100, 100, 300, 260));
             box->SetFrame(t.StoredPhoto(40, 30));
             auto* mask = t.New<TFrameBoxMask>();
             // The stream is a temporary that lives to the end of this statement, long enough for
             // the load.
             mask->LoadFromStream(*MaskData());
             box->SetMask(mask);  // before Border, which a new mask resets
             box->SetBorder(2);
             box->SetTrim(TRect(5, 4, 35, 28));
             box->SetFrameAutoRotate(false);
             box->SetFrameRotation(90);
             box->SetImageFillFlag(2);
             // The three colours have different amounts, and one is negative: an exchange of
             // channels or a lost sign would be seen. Contrast and saturation follow the same
             // idea.
             box->SetRed(10);
             box->SetGreen(-20);
             box->SetBlue(30);
             box->SetContrast(15);
             box->SetSaturation(-25);
             box->SetMonocrome(true);
             box->SetNegative(true);
             box->SetRequestImageEnhancement(1);
             return box;
         },
         [](TLayer& l) {
             auto& box = dynamic_cast<TFrameBox&>(l);
             ASSERT_NE(box.Frame(), nullptr);
             EXPECT_EQ(box.Frame()->Width(), 40);
             EXPECT_EQ(box.Frame()->Height(), 30);
             ASSERT_NE(box.Mask(), nullptr);
             EXPECT_EQ(box.Mask()->Width(), 100);
             EXPECT_EQ(box.Mask()->FrameRect(), TRect(30, 30, 70, 70));
             EXPECT_EQ(box.Mask()->BoundsRect(), TRect(10, 10, 90, 90));
             ASSERT_NE(box.Mask()->Alpha(), nullptr);
             EXPECT_EQ(box.Border(), 2);
             EXPECT_EQ(box.Trim(), TRect(5, 4, 35, 28));
             EXPECT_FALSE(box.FrameAutoRotate());
             EXPECT_EQ(box.FrameRotation(), 90);
             EXPECT_EQ(box.ImageFillFlag(), 2);
             EXPECT_EQ(box.Red(), 10);
             EXPECT_EQ(box.Green(), -20);
             EXPECT_EQ(box.Blue(), 30);
             EXPECT_EQ(box.Contrast(), 15);
             EXPECT_EQ(box.Saturation(), -25);
             EXPECT_TRUE(box.Monocrome());
             EXPECT_TRUE(box.Negative());
             EXPECT_EQ(box.RequestImageEnhancement(), 1);
             // The 30 x 24 crop turned a quarter into the 196 x 156 window inside the border: 37 of 196
             // pixels across, 57 pixels per inch at 300, class 1; the crop lies inside the photo.
             EXPECT_EQ(box.LowResInfo(), 1);
             EXPECT_FALSE(box.TrimInfo());
         }},
        {"text box", cidRTFBox,
         [](ProjectLayerKindsTable& t, TSheet* s) -> TLayer* {
             auto* text = t.AddLayer<TRTFBox>(s, TRect(0, 0, 400, 300));
             text->SetMarginLeft(10);
             text->SetMarginTop(20);
             text->SetMarginRight(30);
             text->SetMarginBottom(40);
             text->SetAlignment(2);
             text->SetData(QByteArrayLiteral("{\\rtf1\\ansi hola}"));
             text->SetTransparent(true);
             return text;
         },
         [](TLayer& l) {
             auto& text = dynamic_cast<TRTFBox&>(l);
             EXPECT_EQ(text.MarginLeft(), 10);
             EXPECT_EQ(text.MarginTop(), 20);
             EXPECT_EQ(text.MarginRight(), 30);
             EXPECT_EQ(text.MarginBottom(), 40);
             EXPECT_EQ(text.Alignment(), 2);
             EXPECT_EQ(text.Data(), QByteArrayLiteral("{\\rtf1\\ansi hola}"));
             EXPECT_TRUE(text.Transparent());
             EXPECT_EQ(text.PageCount(), 1);  // one short word fits its box
         }},
        {"barcode", cidBarCodeBox,
         [](ProjectLayerKindsTable& t, TSheet* s) -> TLayer* {
             // The barcode's settings, apart from its value, are plain members without getters.
             // That is why the reading side asks for Value() before it looks at them: reading a
             // plain member cannot start the loading of the layer.
             auto* code = t.AddLayer<TBarCodeBox>(s, TRect(0, 0, 300, 100));
             code->Angle = 90;
             code->AlphaBackground = 0x80102030;
             code->BandWidth = 9;
             code->Barcode = ieaBarcode39;
             code->Checksum = true;
             code->AlphaColorBar = 0xFF405060;
             code->LineWidth = 2;
             // 2.5 has an exact binary form, so the reading side can compare with plain equality.
             code->Ratio = 2.5;
             code->Slope = 1;
             code->Space = TPoint(4, 5);
             code->Transparent = true;
             code->SetValue(QStringLiteral("12345"));
             return code;
         },
         [](TLayer& l) {
             auto& code = dynamic_cast<TBarCodeBox&>(l);
             EXPECT_EQ(code.Value(), QStringLiteral("12345"));  // loads the layer
             EXPECT_EQ(code.Angle, 90);
             EXPECT_EQ(code.AlphaBackground, 0x80102030u);
             EXPECT_EQ(code.BandWidth, 9);
             EXPECT_EQ(code.Barcode, ieaBarcode39);
             EXPECT_TRUE(code.Checksum);
             EXPECT_EQ(code.AlphaColorBar, 0xFF405060u);
             EXPECT_EQ(code.LineWidth, 2);
             EXPECT_EQ(code.Ratio, 2.5);
             EXPECT_EQ(code.Slope, 1);
             EXPECT_EQ(code.Space, TPoint(4, 5));
             EXPECT_TRUE(code.Transparent);
         }},
        {"image box", cidImageBox,
         [](ProjectLayerKindsTable& t, TSheet* s) -> TLayer* {
             auto* image = t.AddLayer<TImageBox>(s, TRect(0, 0, 60, 30));
             image->SetImage(t.StoredPhoto(20, 10));
             return image;
         },
         [](TLayer& l) {
             auto& image = dynamic_cast<TImageBox&>(l);
             ASSERT_NE(image.Image(), nullptr);
             EXPECT_EQ(image.Image()->Width(), 20);
             EXPECT_EQ(image.Image()->Height(), 10);
         }},
        {"gradient", cidGradientBox,
         [](ProjectLayerKindsTable& t, TSheet* s) -> TLayer* {
             auto* g = t.AddLayer<TGradientBox>(s, TRect(0, 0, 50, 50));
             // Makes the count of 3 tested after reading independent of any colours a new gradient
             // box may hold.
             g->Colors().Clear();
             g->Colors().Add(0, 0xFF0000FF);
             // A stop in the middle with an alpha of 0x80: both its place and its partial
             // transparency have to come back, not just opaque ends.
             g->Colors().Add(40, 0x80FF0000);
             g->Colors().Add(100, 0xFF00FF00);
             g->SetDirection(1);
             return g;
         },
         [](TLayer& l) {
             auto& g = dynamic_cast<TGradientBox&>(l);
             ASSERT_EQ(g.Colors().Count(), 3);
             EXPECT_EQ(g.Colors().GetPosition(1), 40);
             EXPECT_EQ(g.Colors().GetAlphaColor(1), 0x80FF0000u);
             EXPECT_EQ(g.Colors().GetPosition(2), 100);
             EXPECT_EQ(g.Colors().GetAlphaColor(2), 0xFF00FF00u);
             EXPECT_EQ(g.Direction(), 1);
         }},
        {"brush", cidBrushBox,
         [](ProjectLayerKindsTable& t, TSheet* s) -> TLayer* {
             auto* b = t.AddLayer<TBrushBox>(s, TRect(0, 0, 50, 50));
             // Width and height differ, so an exchange of the two would be noticed.
             b->Brush().Allocate(8, 6, ie24RGB);
             b->Brush().Fill(RGBToColor(10, 200, 30));
             return b;
         },
         [](TLayer& l) {
             auto& b = dynamic_cast<TBrushBox&>(l);
             EXPECT_EQ(b.Brush().Width(), 8);
             EXPECT_EQ(b.Brush().Height(), 6);
             // Pixel (3, 3) lies inside the 8 x 6 brush. Its green is 200, far from the 10 and 30
             // of the other channels, so this also shows that the channels kept their places.
             EXPECT_EQ(b.Brush().Pixel(3, 3).g, 200);
         }},
        {"product mask", cidProductMaskBox,
         [](ProjectLayerKindsTable& t, TSheet* s) -> TLayer* {
             auto* m = t.AddLayer<TProductMaskBox>(s, TRect(0, 0, 40, 40));
             TIEBitmap picture(40, 40, ie24RGB);
             picture.Fill(RGBToColor(0, 0, 255));
             m->Assign(picture);
             // The rectangle serves as four separate margins here, left 3, top 4, right 5 and
             // bottom 6, not as an area.
             m->SetBitmapMargins(TRect(3, 4, 5, 6));
             return m;
         },
         [](TLayer& l) { EXPECT_EQ(dynamic_cast<TProductMaskBox&>(l).BitmapMargins(), TRect(3, 4, 5, 6)); }},
    };
    for (const TKindCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The store is let go before its file is removed, and a new one starts on the empty name.
        // Otherwise the layers of the kind before would still be there and the count of 1 below
        // would fail.
        Store.reset();
        QFile::remove(FileName);
        Store = std::make_unique<TCustomAlbumStorage>(FileName);
        TSheet* sheet = NewSheet();
        TLayer* layer = c.Build(*this, sheet);
        layer->SetName(QStringLiteral("capa.jpg"));
        // Asked before the save and again after reopening, so a wrong class is told apart from one
        // that was lost in the file.
        EXPECT_EQ(Store->GetClassID(layer), c.ClassID);
        Store->Save();
        Reopen(FileName);
        // Stops the whole test when the layer is missing, as Get(0) needs one. An ASSERT inside
        // Expect leaves just that function, and the loop goes on with the next kind.
        ASSERT_EQ(Layers()->Count(), 1);
        TLayer* back = Layers()->Get(0);
        EXPECT_EQ(Store->GetClassID(back), c.ClassID);
        EXPECT_EQ(back->Name(), QStringLiteral("capa.jpg"));  // the common part before the kind part
        c.Expect(*back);
    }
}

TEST_F(ProjectLayerKindsTest, AMaskIsStoredUnderItsOwnClass) {
    TSheet* sheet = NewSheet();
    auto* box = AddLayer<TFrameBox>(sheet, TRect(0, 0, 80, 80));
    auto* mask = New<TFrameBoxMask>();
    mask->LoadFromStream(*MaskData());
    box->SetMask(mask);
    Store->Save();
    // Taken before Reopen, while mask still belongs to the open store. The number is what
    // identifies the same object in the reopened file.
    const int number = Store->GetObjectNumber(mask);
    Reopen(FileName);
    // The catalog lists the stored objects with their classes, so the class is tested as recorded
    // in the file. The box's own way to its mask is tested after it.
    for (TObjectStorageItem* item : Store->Catalog()) {
        if (item->ObjectNumber == number) {
            EXPECT_EQ(item->ClassID, cidFrameBoxMask);
        }
    }
    TFrameBox* back = dynamic_cast<TFrameBox*>(Layers()->Get(0));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->Mask(), nullptr);
    EXPECT_EQ(back->Mask()->FrameRect(), TRect(30, 30, 70, 70));
}

TEST_F(ProjectLayerKindsTest, AMaskOfTheFirstLayoutIsReadWithoutName) {
    TSheet* sheet = NewSheet();
    auto* box = AddLayer<TFrameBox>(sheet, TRect(0, 0, 80, 80));
    auto* mask = New<TFrameBoxMask>();
    // This name goes into the record of the first save. The empty name expected at the end
    // therefore shows that the older layout was read, not the first record.
    mask->SetName(QStringLiteral("corazon.mask"));
    mask->LoadFromStream(*MaskData());
    box->SetMask(mask);
    // Stores the mask and the box that refers to it, so that the release added below is a further
    // state of an object the project already has.
    Store->Save();
    // Version 0: the file type, the size and the mask data, without the name.
    auto data = MaskData();
    TMemoryStream record;
    TObjectStorageWriter writer(record);
    writer.WriteInteger(10003);
    writer.WriteInteger(static_cast<int32_t>(data->Size()));
    // The writer and this copy share one stream, so the mask data follows directly after the two
    // integers. The copy starts at the position 0 that MaskData left.
    record.CopyFrom(*data, data->Size());
    record.SetPosition(0);
    // The last argument is the record version, 0, by which the reader chooses the layout without a
    // name. The record was set back to its start just before.
    Store->AddObjectRelease(mask, record, 0);
    // Commits the added release, which makes it the mask's latest state for the reopened project.
    Store->Save();
    Reopen(FileName);
    auto* back = dynamic_cast<TFrameBox*>(Layers()->Get(0));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->Mask(), nullptr);
    EXPECT_EQ(back->Mask()->Name(), QString());
    EXPECT_EQ(back->Mask()->FileType(), 10003);
    EXPECT_EQ(back->Mask()->FrameRect(), TRect(30, 30, 70, 70));
    EXPECT_EQ(back->Mask()->BoundsRect(), TRect(10, 10, 90, 90));
}

TEST_F(ProjectLayerKindsTest, ATemplateKeepsTheEnhancementRequestOnlyOfBoxesWithAPhoto) {
    TSheet* sheet = NewSheet();
    auto* empty = AddLayer<TFrameBox>(sheet, TRect(0, 0, 100, 100));
    auto* full = AddLayer<TFrameBox>(sheet, TRect(200, 0, 300, 100));
    full->SetFrame(StoredPhoto(100, 100));
    full->SetRequestImageEnhancement(1);
    // Both boxes make the same request, but this one has no photo: it is to come back as 0 from
    // the template and the other as 1.
    empty->SetRequestImageEnhancement(1);
    auto* mask = New<TFrameBoxMask>();
    mask->LoadFromStream(*MaskData());
    full->SetMask(mask);
    Store->Save();
    const QString templateName = Dir.filePath(QStringLiteral("plantilla.Qrv"));
    Store->SaveTemplate(templateName);
    // Opens the template in place of the project, so the checks below read what SaveTemplate
    // wrote. Layer 0 is the empty box and layer 1 the full one, in the order they were added.
    Reopen(templateName);
    auto* emptyBack = dynamic_cast<TFrameBox*>(Layers()->Get(0));
    auto* fullBack = dynamic_cast<TFrameBox*>(Layers()->Get(1));
    ASSERT_NE(emptyBack, nullptr);
    ASSERT_NE(fullBack, nullptr);
    EXPECT_EQ(emptyBack->RequestImageEnhancement(), 0);
    EXPECT_EQ(fullBack->RequestImageEnhancement(), 1);
    ASSERT_NE(fullBack->Frame(), nullptr);
    EXPECT_EQ(fullBack->Frame()->Width(), 100);
    ASSERT_NE(fullBack->Mask(), nullptr);
    EXPECT_EQ(fullBack->Mask()->FrameRect(), TRect(30, 30, 70, 70));
}

// Seven boxes, each made for one outcome of the check, are saved and reopened before the error
// list is built. Their indices from 0 to 6 follow the order of the AddLayer calls and are the
// first column of the expected table; the box at 2 is in order and has no row.
TEST_F(ProjectLayerKindsTest, TheProjectCheckGivesThePhotoAndTextBoxProblems) {
    TSheet* sheet = NewSheet(true);
    // No photo: item 1 alone.
    AddLayer<TFrameBox>(sheet, TRect(0, 0, 100, 100));
    // 200 pixels of photo over 1000 pixels of box at 300 per inch: 60 per inch, class 1, item 3.
    auto* low = AddLayer<TFrameBox>(sheet, TRect(0, 0, 1000, 1000));
    low->SetFrame(StoredPhoto(200, 200));
    // 400 pixels over 100: class 4 and the photo covers the box: no item.
    auto* fine = AddLayer<TFrameBox>(sheet, TRect(10, 10, 110, 110));
    fine->SetFrame(StoredPhoto(400, 400));
    // A square photo fitted whole (fill flag 0) into a box twice as wide as high does not cover it; the box
    // reaches left of the sheet, which has bleed, and has no mask: item 5 at level 3. 800 of 200 pixels
    // wide: class 4.
    auto* uncovered = AddLayer<TFrameBox>(sheet, TRect(-20, 0, 180, 100));
    // The 400 x 400 photo fitted whole into 200 x 100 takes 100 x 100, so half of the box stays
    // bare.
    uncovered->SetFrame(StoredPhoto(400, 400));
    uncovered->SetImageFillFlag(0);
    uncovered->SetFrameAutoRotate(false);
    // The same inside the sheet: level 1.
    auto* inside = AddLayer<TFrameBox>(sheet, TRect(20, 0, 220, 100));
    // Same size, photo and settings as the box before, but with the left edge at 20 instead of
    // -20. The fall from level 3 to 1 thus comes from the position alone.
    inside->SetFrame(StoredPhoto(400, 400));
    inside->SetImageFillFlag(0);
    inside->SetFrameAutoRotate(false);
    // The spine text still empty (item 6); a long text in a small box (item 7, level 4).
    auto* spine = AddLayer<TRTFBox>(sheet, TRect(0, 0, 50, 400));
    // The name marks the box as the spine text. It gets no data, which is what item 6 reports.
    spine->SetName(QStringLiteral("%BACK%"));
    auto* overflow = AddLayer<TRTFBox>(sheet, TRect(0, 0, 60, 40));
    QByteArray words = "{\\rtf1\\ansi ";
    // 200 words of 8 characters make 1600 characters, far more than a box of 60 x 40 pixels can
    // show.
    for (int i = 0; i < 200; ++i) {
        words += "palabra ";
    }
    overflow->SetData(words + "}");
    Store->Save();
    Reopen(FileName);
    // The list is filled by this call and has to be asked for after the reopening, since the items
    // refer to layers of the present store.
    Store->RefreshErrorList();
    TErrorList& errors = Store->ErrorList();
    struct TItem {
        int Layer, ID, Level;
    };
    const std::vector<TItem> expected = {{0, 1, 1}, {1, 3, 1}, {3, 5, 3}, {4, 5, 1}, {5, 6, 1}, {6, 7, 4}};
    // Has to be an ASSERT: the last loop indexes got by the size of expected, so unequal counts
    // would read past its end.
    ASSERT_EQ(errors.Count(), static_cast<int>(expected.size()));
    // The list's order is the sheet's layer order, each layer's items in their own order.
    TLayerList* layers = Layers();
    std::vector<TItem> got;
    for (int i = 0; i < errors.Count(); ++i) {
        // Stays -1 when the item refers to no layer of the sheet. No expected row has -1, so such
        // an item fails the comparison below.
        int index = -1;
        for (int k = 0; k < layers->Count(); ++k) {
            if (layers->Get(k) == errors.Get(i)->ObjectRef) {
                index = k;
            }
        }
        EXPECT_EQ(errors.Get(i)->Category, 1);
        got.push_back({index, errors.Get(i)->ID, errors.Get(i)->Level});
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].Layer, expected[i].Layer);
        EXPECT_EQ(got[i].ID, expected[i].ID);
        EXPECT_EQ(got[i].Level, expected[i].Level);
    }
    // Read for the check alone: the layers stay unloaded.
    EXPECT_FALSE(Store->IsLoaded(layers->Get(1)));
}

}  // namespace
}  // namespace brv
