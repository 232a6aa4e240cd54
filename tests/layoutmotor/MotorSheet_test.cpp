// labels: motors
// The motor's operations on its current sheet: a layout template applied to the sheet (rotation, page
// counts and categories, the mirrored one-page template, the product's set-aside layers, colours),
// clearing the unlocked layers, the page under a layer, the backgrounds of every kind with the cache of
// the composed one, and the cover title written into a text box.
#include "layoutmotor/Assistant.Motor.h"

#include "MotorFixture.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.Gradient.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.h"
#include "platform/imagepack/IEIO.h"
#include "platform/richtext/RtfReader.h"
#include "rtl/Streams.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

namespace brv {
namespace {

using motortest::TMotorTest;

// A motor that is never started: the test works on its current sheet directly.
class TSheetMotor : public TCustomAssistant {
public:
    using TCustomAssistant::AssignLayout;
    using TCustomAssistant::ClearUnlockedLayers;
    using TCustomAssistant::FixLayer;
    using TCustomAssistant::PageOfLayer;
    using TCustomAssistant::SetBackgroundFromFile;
    using TCustomAssistant::SetBrushBackgroundFromFile;
    using TCustomAssistant::SetColorBackground;
    using TCustomAssistant::SetComposedBackgroundFromFile;
    using TCustomAssistant::SetGradientBackground;
    using TCustomAssistant::SetRTFText;

    // The cached JPEG of the last composed background.
    TStream* CachedBackground() const { return FCurrentBackgroundStream.get(); }

    // The album of a new project file with one sheet of 1000 x 500 per page, pages side by side with the
    // given categories; the sheet becomes the current one.
    TSheet* NewSheet(const std::vector<int>& ACategories) {
        // The previous project's storage goes before the new one is made, so pointers from an
        // earlier call must not be kept. The tests fetch sheet and layers anew for each table
        // case.
        delete FStorage;
        // The counter gives a1.Qrv, a2.Qrv and so on, so no call opens the project file of an
        // earlier one.
        auto* store = new TCustomAlbumStorage(FDir.filePath(QStringLiteral("a%1.Qrv").arg(++FProjects)));
        TAlbum* album = store->Album();
        // 254 pixels per inch is 10 pixels per millimetre. The expected tile sizes of the pattern
        // test are worked out from this value, so changing it breaks them.
        album->SetPixelsPerInch(254);
        // FStorage is not assigned directly in this method, yet AddLayer creates its boxes with
        // it. The new album therefore has to be set before the first AddLayer.
        SetAlbum(album);
        FSheet = TAlbumObject::Create<TSheet>(store);
        album->Sheets()->Add(FSheet);
        FSheet->SetPixelsPerInch(254);
        // An empty category list gives a width of 0 and no pages, which the "no pages" background
        // case relies on.
        FSheet->SetWidth(1000 * static_cast<int>(ACategories.size()));
        FSheet->SetHeight(500);
        int left = 0;
        for (int category : ACategories) {
            auto* page = TAlbumObject::Create<TPage>(store);
            // Rectangles are left, top, right, bottom. The second page of a spread is {1000, 0,
            // 2000, 500}, so neighbours share the edge at 1000.
            page->SetBoundRect({left, 0, left + 1000, 500});
            page->SetCategory(category);
            FSheet->Pages()->Add(page);
            left += 1000;
        }
        // AddLayer adds through FLayers, so it must point at the new sheet's list before a test
        // adds anything.
        FLayers = FSheet->Layers();
        return FSheet;
    }
    // A frame box of the sheet.
    TLayer* AddLayer(const QString& AName, const TRect& ARect, bool ALocked = false) {
        // Needs a NewSheet call first, for both the storage and the layer list. The box is added
        // last, which puts it on top of the layers already there.
        auto* layer = TAlbumObject::Create<TFrameBox>(FStorage);
        layer->SetName(AName);
        layer->SetBoundRect(ARect);
        layer->SetLocked(ALocked);
        FLayers->Add(layer);
        return layer;
    }

protected:
    // Overridden with an empty body because the motor's own run is not wanted: the tests call the
    // single operations themselves.
    void Execute() override {}

private:
    QTemporaryDir FDir;
    // Raised before use, so the first project is number 1.
    int FProjects = 0;
};

// A template of one 100 x 100 page per category, side by side, with one frame box per name.
std::unique_ptr<TLayout> Template(const std::vector<int>& ACategories, const std::vector<QString>& ANames) {
    // The template uses much smaller units than the sheet (100 x 100 against 1000 x 500 per page),
    // so an applied box shows whether it was scaled to the page.
    auto layout = std::make_unique<TLayout>();
    layout->SetWidth(100 * static_cast<int>(ACategories.size()));
    layout->SetHeight(100);
    int left = 0;
    for (int category : ACategories) {
        // Pages and categories are parallel lists: entry i of one belongs to entry i of the other,
        // so both grow together.
        layout->Pages().push_back({left, 0, left + 100, 100});
        layout->Categories().push_back(category);
        left += 100;
    }
    // The boxes stack down the first page however many pages there are: {10, 10, 40, 30}, then
    // {10, 40, 40, 60}. A third ends at 90; a fourth would start at 100, below the page.
    int top = 10;
    for (const QString& name : ANames) {
        auto box = std::make_unique<TLFrameBox>();
        box->SetName(name);
        box->SetBoundRect({10, top, 40, top + 20});
        // The layout takes ownership of the box, so the test reaches it afterwards through
        // Layers().Get(i).
        layout->Layers().Add(std::move(box));
        top += 30;
    }
    return layout;
}

// Layers in list order, bottom to top. Comparing these pointers proves that the very same objects
// are still on the sheet, which equal names would not.
std::vector<TLayer*> LayersOf(TSheet& ASheet) {
    std::vector<TLayer*> result;
    for (TLayer* layer : *ASheet.Layers()) {
        result.push_back(layer);
    }
    return result;
}

// Names in the same bottom to top order, for tests where the layers are new objects and cannot be
// compared by pointer.
QStringList NamesOf(TSheet& ASheet) {
    QStringList result;
    for (TLayer* layer : *ASheet.Layers()) {
        result << layer->Name();
    }
    return result;
}

class MotorSheetTest : public TMotorTest {
protected:
    // The fixture, and with it the motor, is new for each test, but the cases of one table share
    // it. What a case leaves in the motor is still there for the next.
    TSheetMotor Motor;
};

TEST_F(MotorSheetTest, TemplateAppliedOnlyWhenPagesAndRotationSuit) {
    // Each row gives the sheet's and the template's page categories with the template's rotation,
    // and says whether the template is taken and how the sheet is turned afterwards.
    const struct {
        const char* name;
        std::vector<int> sheet;
        std::vector<int> layout;
        bool autoRotate;
        int layoutRotation;
        bool applied;
        int sheetRotation;  // after the operation
    } cases[] = {
        {"same categories", {1, 2}, {1, 2}, true, 0, true, 0},
        {"category 0 matches any page", {1, 2}, {0, 2}, true, 0, true, 0},
        {"other category", {1, 2}, {1, 3}, true, 0, false, 0},
        {"one page on two of its category", {3, 3}, {3}, true, 0, true, 0},
        {"one page, second page differs", {3, 4}, {3}, true, 0, false, 0},
        {"one page, first page differs", {4, 3}, {3}, true, 0, false, 0},
        {"one page of category 0 is no wildcard on two", {1, 1}, {0}, true, 0, false, 0},
        {"two pages on a one-page sheet", {1}, {1, 1}, true, 0, false, 0},
        {"AutoRotate, other rotation", {1}, {1}, true, 90, false, 0},
        {"no AutoRotate turns the sheet", {1}, {1}, false, 90, true, 90},
        // A template that does not suit the pages leaves the sheet unturned.
        {"no AutoRotate, pages do not suit", {1}, {2}, false, 90, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSheet* sheet = Motor.NewSheet(c.sheet);
        // A marker: it disappears when the template is applied and must survive as the only layer
        // when it is refused.
        TLayer* old = Motor.AddLayer(QStringLiteral("old"), {100, 100, 200, 200});
        auto layout = Template(c.layout, {QStringLiteral("a"), QStringLiteral("b")});
        layout->SetAutoRotate(c.autoRotate);
        layout->SetRotation(c.layoutRotation);
        Motor.AssignLayout(*layout);
        EXPECT_EQ(sheet->Rotation(), c.sheetRotation);
        if (c.applied) {
            // A one-page template on a two-page sheet is placed twice, so its two boxes give four
            // layers. With equal page counts there are two.
            const int copies = c.layout.size() < c.sheet.size() ? 2 : 1;
            EXPECT_EQ(sheet->Layers()->Count(), 2 * copies);
            EXPECT_FALSE(NamesOf(*sheet).contains(QStringLiteral("old")));
        } else {
            // The pointer is compared, so a refused template must leave the old layer itself in
            // place, not a copy of it.
            EXPECT_EQ(LayersOf(*sheet), std::vector<TLayer*>{old});
        }
        // The caller's template is not changed by the placement.
        EXPECT_EQ(layout->Layers().Get(0)->BoundRect(), (TRect{10, 10, 40, 30}));
        // AssignLayout may turn and scale while placing, but the template has to come back with
        // its own rotation, so that it can be applied again.
        EXPECT_EQ(layout->Rotation(), c.layoutRotation);
    }
}

TEST_F(MotorSheetTest, OnePageTemplateIsMirroredOntoTheSecondPage) {
    TSheet* sheet = Motor.NewSheet({5, 5});
    auto layout = Template({5}, {QStringLiteral("a"), QStringLiteral("b")});
    Motor.AssignLayout(*layout);
    // Asserted, not just expected, because the loop below reads layers 0 to 3 by index.
    ASSERT_EQ(sheet->Layers()->Count(), 4);
    // The mirror axis is the middle of the whole sheet, so the sheet's width is needed here and
    // not the page's.
    const int width = sheet->Width();
    // A layer and its mirrored copy are neighbours in the list, so the pairs are 0 and 1, then 2
    // and 3.
    for (int i = 0; i < 4; i += 2) {
        SCOPED_TRACE(i);
        const TRect first = sheet->Layers()->Get(i)->BoundRect();
        const TRect copy = sheet->Layers()->Get(i + 1)->BoundRect();
        EXPECT_EQ(sheet->Layers()->Get(i)->Name(), sheet->Layers()->Get(i + 1)->Name());
        EXPECT_LE(first.Right, 1000);  // on the first page
        // Mirroring swaps the edges: on a sheet 2000 wide, a box from 100 to 400 has its copy from
        // 1600 to 1900. The width stays the same and top and bottom are untouched.
        EXPECT_EQ(copy.Left, width - first.Right);
        EXPECT_EQ(copy.Right, width - first.Left);
        EXPECT_EQ(copy.Top, first.Top);
        EXPECT_EQ(copy.Bottom, first.Bottom);
        EXPECT_EQ(Motor.PageOfLayer(sheet->Layers()->Get(i + 1)), sheet->Pages()->Get(1));
    }
}

TEST_F(MotorSheetTest, SetAsideLayersStayOnTopUnlessTheTemplateReplacesThem) {
    const struct {
        const char* name;
        QString templateLayer;
        QStringList expected;  // bottom to top
    } cases[] = {
        {"kept above the new layers", QStringLiteral("a"), {"a", "%PRODUCTMASK%"}},
        {"replaced whatever the case", QStringLiteral("%productmask%"), {"%productmask%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSheet* sheet = Motor.NewSheet({1});
        // Added before the other layer, so it starts at the bottom. In the first case it has to
        // end above the template's new layer.
        Motor.AddLayer(QStringLiteral("%PRODUCTMASK%"), {0, 0, 1000, 500});
        // The set-aside names are compared with case: this one is an ordinary layer and goes.
        Motor.AddLayer(QStringLiteral("%ProductMask%"), {0, 0, 1000, 500});
        auto layout = Template({1}, {c.templateLayer});
        Motor.AssignLayout(*layout);
        // Comparing the whole list checks three things at once: what was kept, what was removed,
        // and the order. In the second case the template's differently cased name takes the place
        // of the set-aside layer, so the two must not appear together.
        EXPECT_EQ(NamesOf(*sheet), c.expected);
        // The kept layer is the sheet's own, covering the whole page; a template layer is smaller.
        EXPECT_EQ(LayersOf(*sheet).back()->BoundRect() == (TRect{0, 0, 1000, 500}),
                  c.expected.back() == QStringLiteral("%PRODUCTMASK%"));
    }
}

TEST_F(MotorSheetTest, TemplateColoursFollowTheSheet) {
    const TAlphaColor sheetColour = 0xFF112233;
    const TAlphaColor templateColour = 0xFF445566;
    const TAlphaColor otherColour = 0xFF778899;
    const struct {
        const char* name;
        bool transparent;
        TAlphaColor sheetAfter;
    } cases[] = {
        {"transparent template keeps the sheet's colour", true, sheetColour},
        {"opaque template gives the sheet its colour", false, templateColour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSheet* sheet = Motor.NewSheet({1});
        sheet->SetAlphaColor(sheetColour);
        auto layout = Template({1}, {QStringLiteral("like"), QStringLiteral("other")});
        layout->SetAlphaColor(templateColour);
        layout->SetTransparent(c.transparent);
        // This layer has the template's own colour, which marks it as following the sheet. With a
        // transparent template it changes from 0xFF445566 to the sheet's 0xFF112233; with an
        // opaque one the sheet takes 0xFF445566 and the layer keeps it.
        layout->Layers().Get(0)->SetAlphaColor(templateColour);
        // A colour that is neither the sheet's nor the template's was chosen for this layer alone,
        // so it must come through both cases unchanged.
        layout->Layers().Get(1)->SetAlphaColor(otherColour);
        Motor.AssignLayout(*layout);
        EXPECT_EQ(sheet->AlphaColor(), c.sheetAfter);
        ASSERT_EQ(sheet->Layers()->Count(), 2);
        EXPECT_EQ(sheet->Layers()->Get(0)->AlphaColor(), c.sheetAfter);
        EXPECT_EQ(sheet->Layers()->Get(1)->AlphaColor(), otherColour);
    }
}

TEST_F(MotorSheetTest, ClearUnlockedLayersKeepsTheLockedInOrder) {
    TSheet* sheet = Motor.NewSheet({1});
    // Locked and unlocked layers alternate, so the clearing has to remove one from the middle and
    // one from the top and still leave l1 below l2.
    TLayer* locked1 = Motor.AddLayer(QStringLiteral("l1"), {0, 0, 10, 10}, true);
    Motor.AddLayer(QStringLiteral("u1"), {0, 0, 10, 10});
    TLayer* locked2 = Motor.AddLayer(QStringLiteral("l2"), {0, 0, 10, 10}, true);
    Motor.AddLayer(QStringLiteral("u2"), {0, 0, 10, 10});
    Motor.ClearUnlockedLayers();
    EXPECT_EQ(LayersOf(*sheet), (std::vector<TLayer*>{locked1, locked2}));
}

TEST_F(MotorSheetTest, FixLayerLeavesLockedTextAndBarcodeBoxes) {
    // The sheet is 1000 wide, so this box runs 200 over the right edge. The correction thus has
    // something to do, and an unchanged rectangle means the layer was left out.
    const TRect across{900, 100, 1200, 300};  // over the sheet's right edge
    const struct {
        const char* name;
        bool text;
        bool locked;
        bool fixed;
    } cases[] = {
        {"frame box", false, false, true},
        {"locked frame box", false, true, false},
        {"text box", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSheet* sheet = Motor.NewSheet({1});
        // The cast gives both branches of the conditional one type, since pointers to two
        // different box classes have no common type by themselves. AddLayer cannot be used because
        // it makes frame boxes only.
        TLayer* layer = c.text ? static_cast<TLayer*>(TAlbumObject::Create<TRTFBox>(sheet->Owner()))
                               : TAlbumObject::Create<TFrameBox>(sheet->Owner());
        layer->SetBoundRect(across);
        layer->SetLocked(c.locked);
        // The layer has to be on the sheet before FixLayer, as the correction is made against the
        // sheet's edges.
        sheet->Layers()->Add(layer);
        Motor.FixLayer(layer);
        // The sheet's correction moves a box that crosses the sheet's edge.
        EXPECT_EQ(layer->BoundRect() != across, c.fixed);
    }
}

TEST_F(MotorSheetTest, PageOfLayerByTheCentre) {
    TSheet* sheet = Motor.NewSheet({1, 2});
    const struct {
        TRect rect;
        int page;  // -1: none
    } cases[] = {
        {{100, 100, 300, 300}, 0},
        {{1500, 0, 1700, 100}, 1},
        {{900, 100, 1100, 300}, 1},  // centre on the shared edge: the right page holds it
        {{100, 600, 300, 700}, -1},
    };
    // The layers pile up on one sheet, which does no harm: the answer depends on the rectangle of
    // the layer asked about.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        TLayer* layer = Motor.AddLayer(QStringLiteral("x"), c.rect);
        // The second rectangle has its centre at x = 1600, within the page from 1000 to 2000. The
        // last has its centre at y = 650, below the page bottom at 500, so the answer is null.
        EXPECT_EQ(Motor.PageOfLayer(layer), c.page < 0 ? nullptr : sheet->Pages()->Get(c.page));
    }
}

// ---- backgrounds

class MotorBackgroundTest : public MotorSheetTest {
protected:
    // A sheet of one page whose background runs to the bleed, as the file backgrounds need.
    TSheet* BleedSheet(int APages = 1) {
        // A vector of APages entries, each of category 1. The parentheses matter: braces would
        // make a list of two numbers.
        TSheet* sheet = Motor.NewSheet(std::vector<int>(static_cast<size_t>(APages), 1));
        sheet->SetFlags(sfBleedBackground);
        return sheet;
    }
    // A file in the install folder with its catalogue row; answers the catalogue name.
    QString AddFile(const QString& AName, const QByteArray& AContent) {
        QFile file(InstallPath(AName));
        // QFile creates the file but not its folders, so a name such as "Backgrounds\\red.xml"
        // needs the folder made first.
        QDir().mkpath(QFileInfo(file).path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
        // Look-ups go through the catalogue, so the file needs a row as well as its bytes on disk.
        // QFile may still hold the bytes in its buffer at this point; its destructor writes them
        // out before the caller goes on.
        Sql(QStringLiteral(
                "INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES (?, ?, ?, 0)"),
            {++FLastID, AName, static_cast<int>(AContent.size())});
        // This is the catalogue name with its backslashes. Callers that need the path on disk pass
        // it through InstallPath.
        return AName;
    }
    QString InstallPath(const QString& AName) const {
        // The replacement works on a copy, as QString::replace changes the string it is called on.
        // "Backgrounds\\red.xml" becomes Backgrounds/red.xml below the install folder.
        return InstallFolder + u'/' + QString(AName).replace(u'\\', u'/');
    }
    // A 100 x 100 picture file of that type and resolution.
    QString Picture(const QString& AName, int AFileType, int ADpi) {
        // The pixels are never set, because the tests look at the size and the resolution and not
        // at the image.
        TIEBitmap bitmap(100, 100);
        TImageEnIO io(&bitmap);
        // The resolution is a parameter of the writer, so it has to be set before SaveToStream.
        io.Params().DpiX = ADpi;
        io.Params().DpiY = ADpi;
        TMemoryStream stream;
        io.SaveToStream(stream, AFileType);
        // This QByteArray constructor copies the bytes, so the content no longer depends on the
        // stream's memory.
        AddFile(AName, QByteArray(static_cast<const char*>(stream.Memory()), int(stream.Size())));
        // Unlike AddFile, this answers the path on disk, not the catalogue name.
        return InstallPath(AName);
    }

private:
    // Raised before use, so the first row gets ID 9001 and each further file its own.
    int FLastID = 9000;
};

TEST_F(MotorBackgroundTest, FileIsDispatchedByItsKind) {
    const TAlphaColor white = 0xFFFFFFFF;
    const struct {
        const char* name;
        QString file;
        QByteArray content;
        const char* kind;  // the class of the resulting background, "" none
        TAlphaColor sheetColour;
    } cases[] = {
        {"colour", "Backgrounds\\red.xml",
         "<Background><Type>Color</Type><Value>#FFFF0000</Value></Background>", "", 0xFFFF0000},
        {"gradient", "Backgrounds\\grad.xml",
         "<Background><Type>Gradient</Type><Direction>1</Direction><Item Position=\"0\" Color=\"#FFFF0000\"/>"
         "<Item Position=\"100\" Color=\"#FF0000FF\"/></Background>",
         "gradient", white},
        {"composed", "Backgrounds\\style.xml",
         "<Style><Type>Background</Type><Color>#FF336699</Color></Style>", "frame", white},
        {"type compared with case", "Backgrounds\\lower.xml",
         "<Background><Type>color</Type><Value>#FFFF0000</Value></Background>", "", white},
        {"no kind", "Backgrounds\\none.xml", "<Background/>", "", white},
        {"not XML", "Backgrounds\\broken.xml", "<Background>", "", white},
        {"not a picture", "Backgrounds\\notes.txt", "some text", "", white},
    };
    // The catalogue's file list is read once: every file is there before the first look-up.
    for (const auto& c : cases) {
        AddFile(c.file, c.content);
    }
    const QStringList pictures = {QStringLiteral("Backgrounds\\photo.png"),
                                  QStringLiteral("Backgrounds\\PHOTO2.PNG")};
    for (const QString& name : pictures) {
        // The pictures are written before the look-ups too, since a file added after the list was
        // read would not be found.
        Picture(name, ioPNG, 72);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sheet per case brings the colour back to white, so a colour set by the first
        // case cannot pass for the result of a later one.
        TSheet* sheet = BleedSheet();
        TLayer* result = Motor.SetBackgroundFromFile(c.file);
        // Also covers the cases without a background: both sides must then be null.
        EXPECT_EQ(result, sheet->GetBackground());
        EXPECT_EQ(sheet->AlphaColor(), c.sheetColour);
        // dynamic_cast of a null pointer gives null, so a missing background falls through to the
        // empty string.
        const QString kind = dynamic_cast<TGradientBox*>(result) != nullptr ? "gradient"
                             : dynamic_cast<TFrameBox*>(result) != nullptr  ? "frame"
                             : result != nullptr                            ? "other"
                                                                            : "";
        EXPECT_EQ(kind, QString::fromLatin1(c.kind));
        if (result != nullptr) {
            // The layer is named by the resolved path on disk, although the motor was given the
            // catalogue name.
            EXPECT_EQ(result->Name(), InstallPath(c.file));
            // The low seven bits of the flags mark the layer as the background with the value 100.
            // Higher bits are masked off, as they are not part of the mark.
            EXPECT_EQ(result->Flags() & 0x7F, 100u);
            EXPECT_EQ(result->BoundRect(), sheet->BleedBox());
        }
        if (auto* gradient = dynamic_cast<TGradientBox*>(result)) {
            EXPECT_EQ(gradient->Direction(), 1);
        }
    }
    // A picture, whose extension is compared without case.
    for (const QString& name : pictures) {
        SCOPED_TRACE(name.toStdString());
        TSheet* sheet = BleedSheet();
        auto* frame = dynamic_cast<TFrameBox*>(Motor.SetBackgroundFromFile(name));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame, sheet->GetBackground());
        EXPECT_EQ(frame->Name(), InstallPath(name));
        // The picture was really read: a frame with the right name but no usable content would
        // fail here.
        EXPECT_FALSE(frame->InvalidContent());
    }
}

TEST_F(MotorBackgroundTest, UnreadablePictureEndsTheRun) {
    const QString names[] = {
        AddFile("Backgrounds\\broken.png", "not a picture"),
        // A kind file of type "Image" is read as the picture itself.
        AddFile("Backgrounds\\image.xml", "<Background><Type>Image</Type></Background>"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        BleedSheet();
        // The kinds above that cannot be used give no background and no error, whereas a file
        // taken for a picture must raise an exception when it cannot be read.
        EXPECT_THROW(Motor.SetBackgroundFromFile(name), Exception);
    }
}

TEST_F(MotorBackgroundTest, FileBackgroundsNeedABleedSheetWithPages) {
    const QString colour =
        AddFile("Backgrounds\\c.xml", "<Background><Type>Color</Type><Value>#FFFF0000</Value></Background>");
    const struct {
        const char* name;
        TSheetFlags flags;
        int pages;
    } cases[] = {{"background not to the bleed", 0, 1}, {"no pages", sfBleedBackground, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSheet* sheet = Motor.NewSheet(std::vector<int>(static_cast<size_t>(c.pages), 1));
        sheet->SetFlags(c.flags);
        TGradientColorList stops;
        // This background does not depend on the bleed flag or on pages, so it can be set in both
        // cases. It stands for an existing background that the refused calls must not remove.
        TLayer* gradient = Motor.SetGradientBackground(stops, 0, QStringLiteral("g"));
        // A refused colour file answers null even though the sheet still has a background, so null
        // does not mean that the sheet has none.
        EXPECT_EQ(Motor.SetBackgroundFromFile(colour), nullptr);
        EXPECT_EQ(sheet->AlphaColor(), 0xFFFFFFFFu);
        // The pattern answers the background the sheet keeps.
        EXPECT_EQ(Motor.SetBrushBackgroundFromFile(Picture("Backgrounds\\t.png", ioPNG, 72)), gradient);
        EXPECT_EQ(sheet->GetBackground(), gradient);
    }
}

TEST_F(MotorBackgroundTest, ColourBackgroundRecoloursTheLayersOfTheSheetColour) {
    const TAlphaColor white = 0xFFFFFFFF, other = 0xFF00FF00, blue = 0xFF0000FF;
    const struct {
        const char* name;
        TAlphaColor colour;
        bool photoBackground;
        TAlphaColor expected;  // the sheet's colour and that of the layer that had it
    } cases[] = {
        {"colour 0 removes a gradient only", 0, false, white},
        {"a colour removes a gradient and recolours", blue, false, blue},
        {"a picture background stays", blue, true, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSheet* sheet = BleedSheet();
        TLayer* photo = nullptr;
        if (c.photoBackground) {
            photo = Motor.AddLayer(QStringLiteral("photo"), sheet->BleedBox());
            // The flag value 100 is what makes an ordinary frame box the sheet's background, so
            // GetBackground finds it.
            photo->SetFlags(100);
        } else {
            TGradientColorList stops;
            // An empty list of stops is enough, since the test needs a gradient layer to be
            // removed and not its colours.
            Motor.SetGradientBackground(stops, 0, QStringLiteral("g"));
        }
        TLayer* same = Motor.AddLayer(QStringLiteral("same"), {0, 0, 10, 10});
        // White is the sheet's starting colour, so this layer counts as following the sheet and
        // must change along with it.
        same->SetAlphaColor(white);
        TLayer* different = Motor.AddLayer(QStringLiteral("different"), {0, 0, 10, 10});
        different->SetAlphaColor(other);
        TLayer* result = Motor.SetColorBackground(c.colour);
        // photo is null in the gradient cases, so one check covers both: the gradient is gone and
        // null comes back, or the picture stays and is answered.
        EXPECT_EQ(result, photo);
        EXPECT_EQ(sheet->GetBackground(), photo);
        // The two plain layers are always left; the third is the picture background. A gradient
        // that had not been removed would also make three.
        EXPECT_EQ(sheet->Layers()->Count(), c.photoBackground ? 3 : 2);
        EXPECT_EQ(sheet->AlphaColor(), c.expected);
        EXPECT_EQ(same->AlphaColor(), c.expected);
        EXPECT_EQ(different->AlphaColor(), other);
    }
}

TEST_F(MotorBackgroundTest, PatternTileAtTheAlbumResolution) {
    const struct {
        const char* name;
        int fileType;
        int dpi;
        int size;
    } cases[] = {
        // 100 x 254 / 72 = 352.8
        {"72 ppi", ioPNG, 72, 353},
        {"1 ppi counts as 72", ioPNG, 1, 353},
        {"254 ppi", ioPNG, 254, 100},
        {"300 ppi", ioPNG, 300, 85},
        {"a GIF counts as 72", ioGIF, 300, 353},
        // 100 x 254 / 50,000,000 rounds to nothing: the tile keeps one pixel.
        {"absurd resolution", ioPNG, 50000000, 1},
    };
    // The number goes into the file name, so each case has a picture of its own: tile1.png up to
    // tile6.png, with the GIF as tile5.gif.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSheet* sheet = BleedSheet();
        // A bleed on one side makes the bleed box differ from the page, so a pattern laid over the
        // page alone would fail the check below.
        sheet->SetBleedLeft(20);
        const QString file =
            Picture(QStringLiteral("Patterns\\tile%1.%2").arg(++n).arg(c.fileType == ioGIF ? "gif" : "png"),
                    c.fileType, c.dpi);
        auto* box = dynamic_cast<TBrushBox*>(Motor.SetBrushBackgroundFromFile(file));
        ASSERT_NE(box, nullptr);
        // The tile keeps its printed size, so its pixels are scaled by album resolution over file
        // resolution: at 300 ppi, 100 x 254 / 300 = 84.7, rounded to 85.
        EXPECT_EQ(box->Brush().Width(), c.size);
        EXPECT_EQ(box->Brush().Height(), c.size);
        EXPECT_EQ(box->Name(), file);
        EXPECT_EQ(box->BoundRect(), sheet->BleedBox());
        // Index 0 is the bottom of the list, so the pattern lies beneath whatever is added later.
        EXPECT_EQ(sheet->Layers()->IndexOf(box), 0);
    }
}

TEST_F(MotorBackgroundTest, ComposedBackgroundIsRenderedOncePerFileAndSize) {
    const QString style = InstallPath(
        AddFile("Backgrounds\\s1.xml", "<Style><Type>Background</Type><Color>#FF336699</Color></Style>"));
    const QString other = InstallPath(
        AddFile("Backgrounds\\s2.xml", "<Style><Type>Background</Type><Color>#FF993366</Color></Style>"));
    const struct {
        const char* name;
        int pages;  // 1000 x 500 each
        // A reference to one of the two strings above, which outlive the table.
        const QString& file;
        bool rendered;
    } cases[] = {
        {"first sheet", 1, style, true},       {"same size", 1, style, false},
        {"other size", 2, style, true},        {"other file", 2, other, true},
        {"back to the first", 2, style, true},
    };
    // Null before the first case, so the first rendering counts as a change of stream.
    TStream* previous = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet and its project are new in each case. A hit in the second case therefore shows
        // that the cache belongs to the motor and depends on file and size, not on the sheet.
        TSheet* sheet = BleedSheet(c.pages);
        auto* frame = dynamic_cast<TFrameBox*>(Motor.SetComposedBackgroundFromFile(c.file));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Name(), c.file);
        EXPECT_EQ(frame->BoundRect(), sheet->BleedBox());
        // Rendering puts a new stream in the cache, while a hit leaves the old one, so the
        // pointers tell the two apart. The last case repeats the file and size of the third but is
        // rendered again, because the cache holds just the latest picture.
        EXPECT_EQ(Motor.CachedBackground() != previous, c.rendered);
        previous = Motor.CachedBackground();
        // The cache is a JPEG of the sheet's size with its bleed.
        TIEBitmap picture;
        TImageEnIO io(&picture);
        // The stream's position is wherever the last use left it, so it is rewound before the JPEG
        // is read.
        previous->SetPosition(0);
        ASSERT_TRUE(io.LoadFromStream(*previous));
        EXPECT_EQ(io.Params().FileType, ioJPEG);
        // The sheet has no bleed margins set, so the picture has exactly the sheet's size: 2000 x
        // 500 for two pages.
        EXPECT_EQ(picture.Width(), 1000 * c.pages);
        EXPECT_EQ(picture.Height(), 500);
    }
}

// ---- cover title

TEST_F(MotorSheetTest, TitleReplacesTheTextKeepingTheFirstParagraphsFormat) {
    // Letters outside ASCII show whether the title survives being encoded into the rich text and
    // read back.
    const QString title = QStringLiteral("Álbum de Łucja");
    const struct {
        const char* name;
        QByteArray data;
        bool bold;
    } cases[] = {
        {"rich text of two paragraphs",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Old title\\par\\b0 Second\\par}", true},
        {"plain text", "Old title\r\nSecond", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Motor.NewSheet({1});
        // Created without an owner and never added to the sheet, so the test has to free the box
        // itself.
        auto* box = TAlbumObject::Create<TRTFBox>(nullptr);
        box->SetData(c.data);
        // Set beforehand so that the check below proves SetRTFText clears it.
        box->SetInvalidContent(true);
        Motor.SetRTFText(*box, title);
        // Holds for the plain text case too: the box's data is turned into rich text by the new
        // title.
        EXPECT_TRUE(IsRtf(box->Data()));
        EXPECT_FALSE(box->InvalidContent());
        QTextDocument document;
        LoadRichText(box->Data(), document);
        EXPECT_EQ(document.toPlainText(), title);
        // The old second paragraph must be gone, not merely emptied: an empty one would still
        // count as a block.
        EXPECT_EQ(document.blockCount(), 1);
        // In the rich text "Old title" is bold and "Second" is not, so a bold title can only have
        // its format from the first paragraph. Plain text has no format to hand on.
        EXPECT_EQ(document.begin().begin().fragment().charFormat().fontWeight() >= QFont::Bold, c.bold);
        TAlbumObject::Free(box);
    }
}

TEST_F(MotorSheetTest, BoxWithoutTextGetsTheTitleAsPlainText) {
    Motor.NewSheet({1});
    auto* box = TAlbumObject::Create<TRTFBox>(nullptr);
    // No data is set on this box, so there is no first paragraph to take a format from.
    box->SetInvalidContent(true);
    const QString title = QStringLiteral("Álbum de Łucja");
    Motor.SetRTFText(*box, title);
    EXPECT_FALSE(box->InvalidContent());
    // Read back the title is whole, whatever code page the system has.
    QTextDocument document;
    LoadRichText(box->Data(), document);
    EXPECT_EQ(document.toPlainText(), title);
    TAlbumObject::Free(box);
}

}  // namespace
}  // namespace brv
