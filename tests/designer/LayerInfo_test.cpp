// The layer inspector: showing a layer writes nothing, the photo box's rotation field decides, an Apply
// with a bad field changes nothing, the product mask's place and the removal of the decoration layers, and
// the pixel-format boxes.
// labels: inspector
// test-main: gui
#include "designer/LayerInfo.h"
#include "DesignerFixture.h"
#include "album/Album.Layers.FrameBox.h"
#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

using designertest::TDesignerProject;

// Shares one sheet of 280 x 180 with a page on it, and a panel model already pointed at the album,
// the sheet and its layers. The tests type into the panel's Texts and Checks maps under the field
// names, call the matching apply method, and then look at the album, sheet or layer itself.
// Updates counts the OnUpdate calls, so a test can tell a change that was announced from one that
// was not.
class LayerInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sheet = Project.AddSheet(280, 180);
        Project.AddPage(Sheet, TRect(0, 0, 280, 180), 1);
        // Hooked up before the panel gets its album and sheet, so an update fired by merely
        // showing them would also be counted and break the checks for zero.
        Info.OnUpdate = [this](TLayer*) { ++Updates; };
        Info.SetAlbum(Project.Album());
        Info.SetSheet(Sheet);
        Info.SetLayers(Sheet->Layers());
    }
    TFrameBox* AddFrame(const TRect& ARect) {
        auto* frame = TAlbumObject::Create<TFrameBox>(Project.Store.get());
        frame->SetBoundRect(ARect);
        frame->FixResizeLayer();
        Sheet->Layers()->Add(frame);
        return frame;
    }

    // Declared before Info, so it is destroyed after it: the panel holds pointers into this
    // project until its own end.
    TDesignerProject Project;
    TSheet* Sheet = nullptr;
    TLayerInfo Info;
    int Updates = 0;
};

TEST_F(LayerInfoTest, ShowingALayerWritesNothingAndThePhotoBoxRotationFieldDecides) {
    TFrameBox* frame = AddFrame(TRect(10, 10, 110, 60));
    frame->SetRotation(90);
    // Clears whatever the set-up of the frame marked, so that a modified flag seen below can only
    // come from SetLayer.
    frame->ClearModified();
    Info.SetLayer(frame);
    EXPECT_FALSE(frame->Modified());
    EXPECT_EQ(Updates, 0);
    EXPECT_EQ(Info.Texts.value(QStringLiteral("ImageRotation")), QStringLiteral("90"));
    // A change event arriving while the panel is filled writes nothing either.
    EXPECT_FALSE(Info.Locked());

    // Only "Rotation" is changed here while "ImageRotation" still reads 90. The frame therefore
    // stays at 90, yet the change is still announced once.
    Info.Texts[QStringLiteral("Rotation")] = QStringLiteral("45");
    Info.LayerChanged();
    EXPECT_EQ(frame->Rotation(), 90);
    EXPECT_EQ(Updates, 1);
    Info.Texts[QStringLiteral("ImageRotation")] = QStringLiteral("180");
    Info.Texts[QStringLiteral("LayerName")] = QStringLiteral("Foto");
    Info.Checks[QStringLiteral("LockedChk")] = true;
    Info.LayerChanged();
    EXPECT_EQ(frame->Rotation(), 180);
    EXPECT_EQ(frame->Name(), QStringLiteral("Foto"));
    EXPECT_TRUE(frame->Locked());
}

TEST_F(LayerInfoTest, ApplyWithABadFieldChangesNothing) {
    TAlbum* album = Project.Album();
    album->SetID(12);
    album->SetWidth(1000);
    album->SetHeight(800);
    Info.FillAlbum();
    EXPECT_EQ(Info.Texts.value(QStringLiteral("ID")), QStringLiteral("12"));
    struct TCase {
        const char* Field;
        const char* Text;
    };
    // The three bad values cover text that is no number, a zero resolution and a negative size:
    // the last two parse as numbers but are out of range.
    for (const TCase& c :
         {TCase{"PHYSICALWIDTH", "abc"}, TCase{"LOGPIXELSX", "0"}, TCase{"PHYSICALHEIGHT", "-5"}}) {
        // Refills the fields in each round; otherwise the bad text of the previous case would
        // still be there and could cause the exception in place of the one under test.
        Info.FillAlbum();
        // A valid new ID beside the bad field. If Apply wrote each field as soon as it was read,
        // the album would end up with 99 instead of 12.
        Info.Texts[QStringLiteral("ID")] = QStringLiteral("99");
        Info.Texts[QString::fromLatin1(c.Field)] = QString::fromLatin1(c.Text);
        EXPECT_THROW(Info.ApplyAlbum(), Exception) << c.Field;
        EXPECT_EQ(album->ID(), 12) << c.Field;
        EXPECT_EQ(album->Width(), 1000) << c.Field;
    }
    Info.FillAlbum();
    Info.Texts[QStringLiteral("ID")] = QStringLiteral("99");
    Info.Texts[QStringLiteral("NumberOfPages")] = QStringLiteral("40");
    const int sheets = album->Sheets()->Count();
    Info.ApplyAlbum();
    EXPECT_EQ(album->ID(), 99);
    EXPECT_EQ(album->NumberOfPages(), 40);
    EXPECT_EQ(album->Sheets()->Count(), sheets);  // the raw count: no sheet added

    // The same for the layer panel.
    TFrameBox* frame = AddFrame(TRect(10, 10, 110, 60));
    Info.SetLayer(frame);
    Info.Texts[QStringLiteral("LayerName")] = QStringLiteral("Nuevo");
    Info.Texts[QStringLiteral("Red")] = QStringLiteral("x");
    EXPECT_THROW(Info.LayerChanged(), Exception);
    EXPECT_NE(frame->Name(), QStringLiteral("Nuevo"));
    // Covers the whole test: neither the refused applies nor the successful ApplyAlbum above
    // announced an update. With a product mask, as in the next test, ApplyAlbum does announce one.
    EXPECT_EQ(Updates, 0);
}

TEST_F(LayerInfoTest, ProductMaskPlaceAssignmentAndRemoval) {
    // The arguments are the picture's size, the opening within it, and the width and height the
    // opening has to cover. The opening is 2800 x 1800 here, so the scale is 1: the picture starts
    // at 0 - 100 = -100 and ends at 3000 - 100 = 2900 and 2000 - 100 = 1900.
    EXPECT_EQ(ProductMaskRect(TSize(3000, 2000), TRect(100, 100, 2900, 1900), 2800, 1800),
              TRect(-100, -100, 2900, 1900));
    // Too high for the width: fitted to the height instead.
    EXPECT_EQ(ProductMaskRect(TSize(1000, 1000), TRect(0, 0, 1000, 1000), 2800, 1800),
              TRect(0, 0, 1800, 1800));

    TImageBox* old = Project.AddColourBox(Sheet, TRect(0, 0, 10, 10), qRgb(0, 0, 0));
    old->SetName(QStringLiteral("%PRODUCTMASK%"));
    TImageBox* small = Project.AddColourBox(Sheet, TRect(0, 0, 10, 10), qRgb(0, 0, 0));
    small->SetName(QStringLiteral("%productmask%"));
    // The format has no alpha channel, which the StayOnBottom check below depends on. With the
    // opening from 10,10 to 290,190 it leaves 280 x 180, the album's size, so the mask is placed
    // at scale 1 and offset by -10.
    QImage picture(300, 200, QImage::Format_RGB888);
    picture.fill(Qt::red);
    const QString file = Project.Dir.filePath(QStringLiteral("mask.png"));
    ASSERT_TRUE(picture.save(file));
    Project.Album()->SetWidth(280);
    Project.Album()->SetHeight(180);
    Info.FillAlbum();
    Info.Texts[QStringLiteral("ProductMask")] = file;
    Info.Texts[QStringLiteral("MaskLeft")] = QStringLiteral("10");
    Info.Texts[QStringLiteral("MaskTop")] = QStringLiteral("10");
    Info.Texts[QStringLiteral("MaskRight")] = QStringLiteral("290");
    Info.Texts[QStringLiteral("MaskBottom")] = QStringLiteral("190");
    Info.ApplyAlbum();
    EXPECT_EQ(Updates, 1);
    // The opening's fields are emptied after a successful Apply, while the file name stays on
    // show.
    EXPECT_TRUE(Info.Texts.value(QStringLiteral("MaskLeft")).isEmpty());
    EXPECT_EQ(Info.Texts.value(QStringLiteral("ProductMask")), file);
    QStringList names;
    TLayer* mask = nullptr;
    for (TLayer* layer : *Sheet->Layers()) {
        names << layer->Name();
        if (layer->Name() == QLatin1String("%PRODUCTMASK%")) {
            mask = layer;
        }
    }
    // Only the exact name is replaced by the assignment.
    EXPECT_EQ(names.count(QStringLiteral("%PRODUCTMASK%")), 1);
    EXPECT_TRUE(names.contains(QStringLiteral("%productmask%")));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->BoundRect(), TRect(-10, -10, 290, 190));
    // Compares with the full value because a plain non-zero test would pass with just one of the
    // three bits (256, 32 and 2) set.
    EXPECT_EQ(mask->Flags() & 290, 290u);
    EXPECT_TRUE(mask->StayOnBottom());  // no alpha channel

    TImageBox* frame = Project.AddColourBox(Sheet, TRect(0, 0, 10, 10), qRgb(0, 0, 0));
    frame->SetName(QStringLiteral("%CanvasFrame%"));
    Project.AddColourBox(Sheet, TRect(0, 0, 10, 10), qRgb(0, 0, 0))->SetName(QStringLiteral("Foto"));
    // Four layers are on the sheet now. Removal takes the new mask, the canvas frame and also the
    // lower-case "%productmask%" that the assignment left alone, so only "Foto" remains.
    Info.DeleteProductMask();
    ASSERT_EQ(Sheet->Layers()->Count(), 1);
    EXPECT_EQ(Sheet->Layers()->Get(0)->Name(), QStringLiteral("Foto"));
}

// Colours are shown by their name where they have one, else as "#AARRGGBB"; a typed name, "#" digits or a
// number is read back.
TEST_F(LayerInfoTest, ColoursAreWrittenAndReadByNameDigitsOrNumber) {
    // A name stands for the full value including alpha: 0x80FF0000 is a half-transparent red and
    // is shown as digits, while the fully transparent zero has the name "Null".
    const std::pair<TAlphaColor, const char*> shown[] = {
        {0xFFFFFFFF, "White"},     {0xFF000000, "Black"},   {0xFF6495ED, "Cornflowerblue"},
        {0xFF00FFFF, "Aqua"},      {0xFFA0A0A0, "MedGray"}, {0x80FF0000, "#80FF0000"},
        {0xFF123456, "#FF123456"}, {0x00000000, "Null"},
    };
    for (const auto& [colour, text] : shown) {
        Sheet->SetAlphaColor(colour);
        Info.FillSheet();
        EXPECT_EQ(Info.Texts.value(QStringLiteral("SheetColor")), QLatin1String(text)) << text;
        Info.ApplySheet();  // what is shown reads back as the same colour
        EXPECT_EQ(Sheet->AlphaColor(), colour) << text;
    }
    // Names match in either case, with or without "cl", and with blanks around them. Six digits
    // after "#" get the alpha FF, but a plain number is taken as it is: 16711680 is 0x00FF0000
    // with alpha 0. A negative number is read as its 32 bits, so -16776961 gives 0xFF0000FF. Empty
    // text gives 0.
    const std::pair<const char*, TAlphaColor> typed[] = {
        {"White", 0xFFFFFFFF},
        {"black", 0xFF000000},
        {"claRed", 0xFFFF0000},
        {"clNavy", 0xFF000080},
        {" Cornflowerblue ", 0xFF6495ED},
        {"#102030", 0xFF102030},
        {"#80FF0000", 0x80FF0000},
        {"16711680", 0x00FF0000},
        {"-16776961", 0xFF0000FF},
        {"$FF00FF00", 0xFF00FF00},
        {"0x7F000000", 0x7F000000},
        {"", 0},
    };
    for (const auto& [text, colour] : typed) {
        // A start colour that no entry expects, so an Apply that did nothing could not pass.
        Sheet->SetAlphaColor(0xFF010203);
        Info.FillSheet();
        Info.Texts[QStringLiteral("SheetColor")] = QLatin1String(text);
        Info.ApplySheet();
        EXPECT_EQ(Sheet->AlphaColor(), colour) << text;
    }
    // A name outside the table or a wrong count of digits changes nothing.
    for (const char* text : {"Whiteish", "#FF00", "#GG0000"}) {
        Sheet->SetAlphaColor(0xFF010203);
        Info.FillSheet();
        Info.Texts[QStringLiteral("SheetColor")] = QLatin1String(text);
        EXPECT_THROW(Info.ApplySheet(), EConvertError) << text;
        EXPECT_EQ(Sheet->AlphaColor(), 0xFF010203u) << text;
    }

    // The same notation in a layer's colour box.
    TFrameBox* frame = AddFrame(TRect(10, 10, 110, 60));
    frame->SetAlphaColor(0xFF000000);
    Info.SetLayer(frame);
    EXPECT_EQ(Info.Texts.value(QStringLiteral("ColorBtn")), QStringLiteral("Black"));
    Info.Texts[QStringLiteral("ColorBtn")] = QStringLiteral("White");
    Info.LayerChanged();
    EXPECT_EQ(frame->AlphaColor(), 0xFFFFFFFFu);
}

TEST_F(LayerInfoTest, PixelFormatBoxesAndTheLayerChooser) {
    EXPECT_EQ(Info.SheetPixelFormat, 0);
    Sheet->SetPixelFormat(ie32RGB);
    Info.FillSheet();
    // -1 means that no entry is chosen, because the box has none for this format. Apply must then
    // leave the sheet's format alone while still writing the other fields, such as the width.
    EXPECT_EQ(Info.SheetPixelFormat, -1);
    Info.Texts[QStringLiteral("SheetWidth")] = QStringLiteral("300");
    Info.Checks[QStringLiteral("SheetDeleteChk")] = false;
    Info.ApplySheet();
    EXPECT_EQ(Sheet->PixelFormat(), ie32RGB);  // a format the box does not offer stays
    EXPECT_EQ(Sheet->Width(), 300);
    EXPECT_EQ(Info.Texts.value(QStringLiteral("SheetColor")), QStringLiteral("White"));

    TLayer* first = AddFrame(TRect(0, 0, 10, 10));
    TLayer* second = AddFrame(TRect(0, 0, 10, 10));
    second->SetName(QStringLiteral("Texto"));
    // A layer without a name is listed as "Layer" and its index counted from 0; a named one shows
    // its name.
    EXPECT_EQ(Info.LayerNames(), (QStringList{QStringLiteral("Layer0"), QStringLiteral("Texto")}));
    // No layer has been chosen yet, so the first step lands on the first layer. At either end a
    // further step stays where it is and does not wrap round.
    Info.NextLayer();
    EXPECT_EQ(Info.Layer(), first);
    Info.NextLayer();
    EXPECT_EQ(Info.Layer(), second);
    Info.NextLayer();
    EXPECT_EQ(Info.Layer(), second);
    Info.PreviousLayer();
    EXPECT_EQ(Info.Layer(), first);
    Info.PreviousLayer();
    EXPECT_EQ(Info.Layer(), first);
    // Neither applying the sheet nor stepping through the layers counts as a layer update.
    EXPECT_EQ(Updates, 0);
}

}  // namespace
}  // namespace brv
