// The main window's skin and product set-up and its control values: the designer commands by EditMode,
// the language items, the button glyphs of the glyph sheet, the frame-mask thumbnails, the canvas's view of
// a sheet by product, the zoom bar, the border selector, the transparency action, the prints page field,
// and the store's events (a clipboard entry that an undo removes).
// test-main: gui
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/EntityFixture.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.Glyphs.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.SheetView.h"
#include "mainwindow/main.Skin.h"
#include "mainwindow/main.View.h"
#include "skin/SkinForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

namespace brv {
namespace {

// One bit of EditMode switches one group of menu items. The cases take each bit alone and then 7 =
// 1 + 2 + 4, so a group that leaked into another bit's value would show up as an extra name.
TEST(DesignerItems, EachEditModeBitShowsItsOwnItems) {
    // The order of these names matters, because the collected list is compared as a QStringList,
    // element by element. DesignerItemsVisibility has to yield them in this sequence, followed by
    // the items of bit 1 and then of bit 2, as the case for 7 expects.
    const QStringList bit0 = {"ActionShowLayerInfo",  "ActionSaveLayoutAs",    "SaveAsPDFMenu",
                              "SaveAsTemplateMnu",    "PatronajeConReglasMnu", "LayoutAssistant2Mnu",
                              "NewProductMaskBoxMnu", "NewCalendarBoxMnu",     "NewBrushBoxMnu",
                              "NewBarcodeBoxMnu"};
    struct {
        int EditMode;
        QStringList Shown;
    } cases[] = {{0, {}},
                 {1, bit0},
                 {2, {"CheckLayoutsMenuItem"}},
                 {4, {"LayerBoxExportFrameMnu"}},
                 {7, bit0 + QStringList{"CheckLayoutsMenuItem", "LayerBoxExportFrameMnu"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.EditMode);
        QStringList shown;
        for (const auto& [name, visible] : DesignerItemsVisibility(c.EditMode)) {
            if (visible) {
                shown.append(name);
            }
        }
        EXPECT_EQ(shown, c.Shown);
        // The shop change and its separator are never shown.
        const auto items = DesignerItemsVisibility(c.EditMode);
        const std::map<QString, bool> all(items.begin(), items.end());
        // An item that must stay hidden still has to be listed, with the value false. The ASSERT
        // on its presence also keeps at() from throwing on a missing name.
        for (const char* never : {"BurnAlbumMnu", "RequestDealerDataMnu", "N16"}) {
            ASSERT_TRUE(all.count(QString::fromLatin1(never))) << never;
            EXPECT_FALSE(all.at(QString::fromLatin1(never))) << never;
        }
    }
}

// The longer side becomes 16 and the other keeps the proportion, rounded to whole pixels: 100 x 40
// gives 40 * 16 / 100 = 6.4, so 6.
TEST(MaskThumbnail, SixteenPixelsOnTheLongerSide) {
    EXPECT_EQ(MaskThumbnailSize(100, 40), QSize(16, 6));  // Round(6.4)
    EXPECT_EQ(MaskThumbnailSize(40, 100), QSize(6, 16));
    EXPECT_EQ(MaskThumbnailSize(64, 64), QSize(16, 16));
    EXPECT_EQ(MaskThumbnailSize(32, 36), QSize(14, 16));  // 18 high at 16 wide: Round(14.2)
}

TEST(ControlValues, TheZoomBarIsTheRootOfTheZoomScale) {
    // The values fit position = 2.5 * sqrt(percent): the root of 100 is 10 and gives 25, the root
    // of 1600 is 40 and gives 100, the end of this range.
    EXPECT_EQ(ZoomTrackBarPosition(100), 25);
    EXPECT_EQ(ZoomTrackBarPosition(1600), 100);
    EXPECT_EQ(ZoomTrackBarPosition(25), 12);  // Trunc(12.5)
    EXPECT_EQ(ZoomTrackBarPosition(400), 50);
    // The inverse squares the position again: 50 / 2.5 = 20, and 20 * 20 = 400. Since positions
    // are truncated to whole numbers, a zoom such as 25 % does not come back exactly from its
    // position 12.
    EXPECT_DOUBLE_EQ(ZoomOfTrackBarPosition(50), 400);
    // The wheel turns against the layer's angle, so the sign flips, and the result is brought back
    // into a half turn either way: 270 becomes -270, and adding 360 gives 90. The half turn itself
    // stays at -180.
    EXPECT_EQ(RotationWheelValue(90), -90);
    EXPECT_EQ(RotationWheelValue(180), -180);
    EXPECT_EQ(RotationWheelValue(270), 90);
}

TEST(ControlValues, BorderWidthsTheirLabelsLinesAndTheEntryOfABorder) {
    // FormatSettings is global and decides the decimal separator, here the comma of "2,5 mm". The
    // checks below are EXPECTs, which do not leave the test, so a failed one still reaches the
    // line that restores the saved settings.
    const TFormatSettings saved = FormatSettings;
    FormatSettings = TFormatSettings::Create(QStringLiteral("es_ES"));
    // Widths are whole tenths of a millimetre: 10 is 1 mm and 25 is 2.5 mm.
    const QList<int> product = ParseBorderWidths(QStringLiteral("0,10,25"));
    EXPECT_EQ(product, (QList<int>{0, 10, 25}));
    EXPECT_EQ(BorderWidthText(10), QStringLiteral("1 mm"));
    EXPECT_EQ(BorderWidthText(25), QStringLiteral("2,5 mm"));
    // Without a product the built-in list applies. The positions in this list matter below,
    // because BorderEntryOf answers with a position and not with a width.
    EXPECT_EQ(BorderWidths(nullptr), (QList<int>{0, 4, 6, 8, 10, 15, 20, 25, 30, 50, 100}));
    // The line drawn in the selector is three quarters of the width, 4 * 0.75 = 3, and stops
    // growing at 19, which 25 already reaches.
    EXPECT_EQ(BorderLineWidth(4), 3);
    EXPECT_EQ(BorderLineWidth(25), 19);  // Round(18.75)
    EXPECT_EQ(BorderLineWidth(100), 19);
    const QList<int> widths = BorderWidths(nullptr);
    // 10 mm is 100 pixels at 254 ppi and 118 at 300 ppi.
    EXPECT_EQ(BorderEntryOf(widths, 100, 254), 10);
    // 118 pixels at 300 ppi are 118 * 25.4 / 300 = 9.99 mm, taken as width 100. That is the last
    // of the eleven entries, index 10; the width 10 (1 mm) would be index 4.
    EXPECT_EQ(BorderEntryOf(widths, 118, 300), 10);
    // 7 pixels at 254 ppi are 0.7 mm, between the entries 6 and 8. The nearest one is not chosen;
    // -1 reports that no entry fits.
    EXPECT_EQ(BorderEntryOf(widths, 7, 254), -1);
    EXPECT_EQ(PrintsPageNumberText(QStringLiteral("3"), 12), QStringLiteral("3 / 12"));
    FormatSettings = saved;
}

// A sheet of one or two pages 1000 x 800 each, with bleeds of 30 pixels, in a store of its own.
class SheetViewTest : public ::testing::Test {
protected:
    SheetViewTest() : Store(Dir.filePath(QStringLiteral("vista.Qrv"))) { Store.Album(); }

    // Each call adds one more sheet to the same album. The pages lie side by side and the bleed is
    // the same on all four sides; a test that needs uneven bleeds passes 0 and sets the single
    // side afterwards.
    TSheet& NewSheet(int APages, int APixelsPerInch = 254, int ABleed = 30) {
        TSheet* sheet = TAlbumObject::Create<TSheet>(&Store);
        Store.Album()->Sheets()->Add(sheet);
        sheet->SetPixelsPerInch(APixelsPerInch);
        sheet->SetWidth(1000 * APages);
        sheet->SetHeight(800);
        for (int p = 0; p < APages; ++p) {
            TPage* page = TAlbumObject::Create<TPage>(&Store);
            sheet->Pages()->Add(page);
            // Page p spans 1000 * p to 1000 * (p + 1), so the second page starts at x = 1000 where
            // the first one ends and the pages fill the sheet's width.
            page->SetBoundRect(TRect(1000 * p, 0, 1000 * (p + 1), 800));
        }
        sheet->SetBleedLeft(ABleed);
        sheet->SetBleedTop(ABleed);
        sheet->SetBleedRight(ABleed);
        sheet->SetBleedBottom(ABleed);
        return *sheet;
    }

    // The folder must be declared before the store: members are initialised in this order and the
    // store's file name comes from the folder. On destruction the store goes first, while its
    // folder still exists.
    QTemporaryDir Dir;
    TCustomAlbumStorage Store;
};

TEST_F(SheetViewTest, TheCropBoxHasFiveMillimetresOfRoom) {
    // The margin is 5 mm in pixels, ppi * 5 / 25.4: 254 gives 50 and 300 gives 59.06, rounded to
    // 59.
    struct {
        int PixelsPerInch, Margin;
    } cases[] = {{254, 50}, {300, 59}};  // Round(59.06)
    for (const auto& c : cases) {
        TSheet& sheet = NewSheet(1, c.PixelsPerInch);
        TSheetViewProduct product;
        product.PixelsPerInch = c.PixelsPerInch;
        const TSheetViewSetup view = ComputeSheetView(sheet, sheet.Layers(), product, 800, 600);
        // The margin is measured from the media box, not from the bleed box: with a bleed of 30
        // the left edge is still -50 at 254 ppi, not -80.
        EXPECT_EQ(view.CropBox, TRect(-c.Margin, -c.Margin, 1000 + c.Margin, 800 + c.Margin))
            << c.PixelsPerInch;
        EXPECT_EQ(view.BackgroundStyle, iebsCropShadow);
        EXPECT_EQ(view.MediaBoxColor, 0xFFFFFFFFu);
        // One page whose trim box is the media box: no page bounds.
        EXPECT_FALSE(view.DrawOptions.PageBounds);
    }
}

TEST_F(SheetViewTest, TheProductsWithViewsOfTheirOwn) {
    TSheet& sheet = NewSheet(2);
    // One two-page sheet serves all the calls, so differences between the results come from the
    // product ID and the canvas frame alone.
    auto viewOf = [&](int AID, int ACanvasFrame) {
        TSheetViewProduct product;
        product.ID = AID;
        product.CanvasFrameID = ACanvasFrame;
        product.PixelsPerInch = 254;
        return ComputeSheetView(sheet, sheet.Layers(), product, 800, 600);
    };
    // Two pages need the line between them, in contrast to the single page of the test above.
    EXPECT_TRUE(viewOf(1, 0).DrawOptions.PageBounds);
    EXPECT_EQ(viewOf(50, 0).MediaBoxColor, 0xFF000000u);
    for (int id : {507, 517, 518}) {
        EXPECT_EQ(viewOf(id, 0).MediaBoxColor, 0u) << id;
    }
    // Canvas frame 18: the bleed shows, the inner frame 10 mm (100 pixels) inside the bleed box.
    const TSheetViewSetup framed = viewOf(506, 18);
    EXPECT_EQ(framed.BackgroundStyle, iebsSolid);
    EXPECT_TRUE(framed.DrawOptions.DisplayBleed);
    EXPECT_TRUE(framed.DrawOptions.MediaBounds2);
    EXPECT_EQ(framed.BleedBox, TRect(-30, -30, 2030, 830));
    // With the bleed showing, the 5 mm of room is added outside the bleed box: -30 - 50 = -80 at
    // the left and 2030 + 50 = 2080 at the right.
    EXPECT_EQ(framed.CropBox, TRect(-80, -80, 2080, 880));
    // The bleed box drawn in by 100 on each side: -30 + 100 = 70, 2030 - 100 = 1930 and 830 - 100
    // = 730.
    EXPECT_EQ(framed.DisplayBleedBox, TRect(70, 70, 1930, 730));
    // Another canvas frame keeps the solid background, but the bleed stays hidden and the crop box
    // is measured from the media box again, giving -50 instead of -80.
    const TSheetViewSetup plain = viewOf(506, 5);
    EXPECT_EQ(plain.BackgroundStyle, iebsSolid);
    EXPECT_FALSE(plain.DrawOptions.DisplayBleed);
    EXPECT_EQ(plain.CropBox, TRect(-50, -50, 2050, 850));
}

TEST_F(SheetViewTest, AProductMaskWithItsFlagMakesTheBackgroundSolid) {
    TSheet& sheet = NewSheet(1);
    TFrameBox* mask = TAlbumObject::Create<TFrameBox>(&Store);
    sheet.Layers()->Add(mask);
    mask->SetName(QStringLiteral("%productmask%"));
    mask->SetBoundRect(TRect(0, 0, 1000, 800));
    // The flag is cleared explicitly, so the first check does not depend on the flags a new box
    // starts with. It shows that the layer's name alone does not make the background solid.
    mask->SetFlags(mask->Flags() & ~kSolidMaskLayerFlag);
    EXPECT_EQ(ComputeSheetView(sheet, sheet.Layers(), {}, 800, 600).BackgroundStyle, iebsCropShadow);
    mask->SetFlags(mask->Flags() | kSolidMaskLayerFlag);
    EXPECT_EQ(ComputeSheetView(sheet, sheet.Layers(), {}, 800, 600).BackgroundStyle, iebsSolid);
}

TEST_F(SheetViewTest, TheFlapLayoutShowsTheWholeBleedBoxWithABandAbove) {
    TSheetViewProduct flaps;
    flaps.Flags = kFlapsProductFlag;
    flaps.PixelsPerInch = 254;
    // A wide bleed box fits the width: 2000 x 1000 into 1000 x 700, scale 2.
    TSheet& wide = NewSheet(2, 254, 0);
    // The bleed box becomes 2000 wide and 800 + 200 = 1000 high, while the media box keeps its
    // 800.
    wide.SetBleedBottom(200);
    TSheetViewSetup view = ComputeSheetView(wide, wide.Layers(), flaps, 1010, 770);
    EXPECT_TRUE(view.DrawOptions.Palas);
    EXPECT_FALSE(view.DrawOptions.PageBounds);
    // The scale is the larger of 2000 / 1000 and 1000 / 700, so 2. The 700 rows cover 1400 units,
    // leaving 400 around the 1000 of the box, 200 above and 200 below. The band above takes 60
    // rows, 120 units, so the top is -200 - 120 = -320 and the bottom 1000 + 200 = 1200.
    EXPECT_EQ(view.CropBox, TRect(0, -320, 2000, 1200));
    // A square one fits the height: 700 x 700, scale 10 / 7, centred across.
    TSheet& square = NewSheet(2, 254, 0);
    // Only the sheet's size changes. It keeps its two pages, which the flap layout requires.
    square.SetWidth(1000);
    square.SetHeight(1000);
    view = ComputeSheetView(square, square.Layers(), flaps, 1010, 770);
    // At 10 / 7 units per pixel the 1000 columns cover 1428.6 units, so 214.3 are left over on
    // each side. The band of 60 rows is 85.7 units, hence -86 at the top, and no room is left at
    // the bottom.
    EXPECT_EQ(view.CropBox, TRect(-214, -86, 1214, 1000));
    // One page: no flaps.
    EXPECT_FALSE(ComputeSheetView(NewSheet(1), nullptr, flaps, 1010, 770).DrawOptions.Palas);
}

// The window with a catalogue: a book and a prints product.
class MainViewSkinTest : public TEntityTest {
protected:
    MainViewSkinTest() {
        // ProjectsFolder is global: it points into the test's own files here, and the destructor
        // clears it so that the next test does not inherit the path.
        ProjectsFolder = F.UserFile(QStringLiteral("projects"));
        QDir().mkpath(ProjectsFolder);
        Sql(QStringLiteral(
            "INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, PixelsPerInch, NumberOfPagesMin,"
            " NumberOfPagesMax, NumberOfPagesMul, Flags, Border) VALUES"
            " (500, 'Libro de prueba', 200, 200, 254, 20, 40, 10, 0, '0,4,6,8,10,15,20,25,30,50,100'),"
            " (501, 'Copias de prueba', 102, 152, 254, 1, 1, 0, 64, NULL),"
            " (506, 'Lienzo de prueba', 100, 80, 254, 1, 1, 0, 0, NULL)"));
    }
    ~MainViewSkinTest() override { ProjectsFolder.clear(); }

    // A saved project of AProduct with three one-page sheets, a photo box and a text box on the first.
    std::unique_ptr<TCustomAlbumStorage> Project(const QString& AName, int AProduct, int ACanvasFrame = 0) {
        const QString file = ProjectsFolder + QLatin1Char('/') + AName;
        {
            // The inner block ends this store after saving, before the same file is opened again
            // for the caller. The caller gets objects read from the file, so tests look their
            // layers up by name instead of keeping pointers from here.
            TCustomAlbumStorage store(file);
            TAlbum* album = store.Album();
            album->SetID(AProduct);
            album->SetPixelsPerInch(254);
            album->SetCanvasFrameID(ACanvasFrame);
            for (int i = 0; i < 3; ++i) {
                TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
                album->Sheets()->Add(sheet);
                sheet->SetWidth(1000);
                sheet->SetHeight(800);
                TPage* page = TAlbumObject::Create<TPage>(&store);
                sheet->Pages()->Add(page);
                page->SetBoundRect(TRect(0, 0, 1000, 800));
                page->SetNumber(i + 1);
                if (i == 0) {
                    auto* photo = TAlbumObject::Create<TFrameBox>(&store);
                    sheet->Layers()->Add(photo);
                    photo->SetName(QStringLiteral("Foto"));
                    photo->SetBoundRect(TRect(100, 100, 400, 400));
                    auto* text = TAlbumObject::Create<TRTFBox>(&store);
                    sheet->Layers()->Add(text);
                    text->SetName(QStringLiteral("Texto"));
                    text->SetBoundRect(TRect(500, 100, 900, 300));
                }
            }
            album->StoreNumberOfPages(3);
            store.Save();
        }
        return std::make_unique<TCustomAlbumStorage>(file);
    }
    // Searches the layers of the model's current sheet and returns null when no name matches. The
    // named boxes exist on the first sheet only, so callers need that sheet to be current.
    TLayer* LayerNamed(TmainView& AView, const QString& AName) {
        for (TLayer* layer : *AView.Model().Layers()) {
            if (layer->Name() == AName) {
                return layer;
            }
        }
        return nullptr;
    }
};

TEST_F(MainViewSkinTest, TheLanguageItemOfTheUserLanguageIsCheckedAndAnUnknownOneChecksNone) {
    const int saved = UserLanguage;
    // The language has to be set before the window is created, because its construction already
    // loads the skin and checks the item.
    UserLanguage = 1036;
    TmainView view;
    // Collects the names of all checked items, so a comparison with a single name also proves that
    // the others are unchecked.
    auto checked = [&] {
        QStringList result;
        for (const auto& [name, language] : LanguageItems()) {
            if (view.FindAction(name)->isChecked()) {
                result.append(name);
            }
        }
        return result;
    };
    EXPECT_EQ(checked(), QStringList{"LanguageFRAMnu"});
    // The skin is loaded: its creation flag is cleared, the others still pending.
    EXPECT_EQ(view.Model().CreationFlags() & TMainModel::cfLoadSkin, 0);
    EXPECT_NE(view.Model().CreationFlags() & 0x1, 0);
    // The item must match the number exactly: 1034 has none, while 3082 below does. The empty
    // result also shows that loading the skin again removes the earlier check from the French
    // item.
    UserLanguage = 1034;
    view.LoadSkin();
    EXPECT_TRUE(checked().isEmpty());
    UserLanguage = 3082;
    view.LoadSkin();
    EXPECT_EQ(checked(), QStringList{"LanguageESNMnu"});
    UserLanguage = saved;
}

TEST_F(MainViewSkinTest, EveryButtonTakesItsStripOfTheGlyphSheet) {
    // A sheet with one colour in the first state of the orientation strip and another in the selection
    // tool's; everything else transparent.
    QTemporaryDir dir;
    QImage sheet(640, 600, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    {
        QPainter painter(&sheet);
        // The strip's first 26 pixels are red and the next 78, three more states of 26, are green.
        // A button that took the wrong state would show green, and one that took the wrong strip
        // would show neither colour.
        painter.fillRect(QRect(0, 210, 26, 26), Qt::red);
        painter.fillRect(QRect(26, 210, 78, 26), Qt::green);
        painter.fillRect(QRect(360, 0, 32, 32), Qt::blue);
    }
    const QString file = dir.filePath(QStringLiteral("Glyphs.png"));
    ASSERT_TRUE(sheet.save(file));
    const QString saved = SkinGlyphSheetFileName;
    // The file name is replaced before the window is created, since the window reads the glyphs
    // while it is built. The ASSERT on saving the picture comes earlier, so its early exit cannot
    // leave the global changed.
    SkinGlyphSheetFileName = file;
    TmainView view;
    auto firstPixel = [&](const char* AName, int ASize) {
        auto* button = view.Control<QToolButton>(QString::fromLatin1(AName));
        // The middle pixel is sampled, away from the edges of the cut, where a neighbouring state
        // or transparency would show.
        return button->icon().pixmap(ASize, ASize).toImage().pixelColor(ASize / 2, ASize / 2);
    };
    EXPECT_EQ(firstPixel("PortraitBtn", 26), QColor(Qt::red));
    // Both orientation buttons share one strip, so the landscape button is red as well.
    EXPECT_EQ(firstPixel("LandscapeBtn", 26), QColor(Qt::red));
    EXPECT_EQ(firstPixel("LayerSelectionBtn", 32), QColor(Qt::blue));
    EXPECT_EQ(view.Control<QToolButton>(QStringLiteral("PortraitBtn"))->iconSize(), QSize(26, 26));
    // A strip the sheet leaves blank keeps the button's text.
    auto* open = view.Control<QToolButton>(QStringLiteral("OpenAlbumBtn"));
    EXPECT_EQ(open->toolButtonStyle(), Qt::ToolButtonTextOnly);
    EXPECT_FALSE(open->text().isEmpty());
    SkinGlyphSheetFileName = saved;
}

TEST_F(MainViewSkinTest, ThePanelsCarryTheirControlsAndThePagesPanelFollowsTheProduct) {
    TScriptedDialogs dialogs([](QDialog&) { return mrYes; });
    TmainView view;
    // Stands in for installing the product's files and reports success. It has to be in place
    // before SetProject.
    view.Model().InstallProductFiles = [](TProduct&) { return true; };
    for (const char* name : {"MenuBar",
                             "ArchiveMenuBtn",
                             "LanguageImage",
                             "Logo",
                             "ToolBar",
                             "ZoomTrackBar",
                             "BorderColorOptionsPanel",
                             "BorderColor",
                             "Border",
                             "PagesPanel",
                             "PageNumber",
                             "NumberOfPages",
                             "PageNumberStyle",
                             "Orientation",
                             "PrintsPagesPanel",
                             "PrintsSizeBtn",
                             "PrintsQuantityRequested",
                             "ToolsPanel",
                             "RotationWheel",
                             "TransparencyWheel",
                             "LayerSelectionBtn",
                             "FrameBoxMasksBtn",
                             "ProductInfoPDFButton"}) {
        EXPECT_NE(view.Control<QWidget>(QString::fromLatin1(name)), nullptr) << name;
    }
    // The menu-bar button opens its menu.
    EXPECT_EQ(view.Control<QToolButton>(QStringLiteral("EditionBtn"))->menu(),
              view.FindMenu(QStringLiteral("EditMenu")));
    EXPECT_TRUE(view.Control<QWidget>(QStringLiteral("GrowBtn"))->isHidden());

    ASSERT_TRUE(view.SetProject(Project(QStringLiteral("libro.Qrv"), 500)));
    EXPECT_FALSE(view.Control<QWidget>(QStringLiteral("PagesPanel"))->isHidden());
    EXPECT_TRUE(view.Control<QWidget>(QStringLiteral("PrintsPagesPanel"))->isHidden());
    auto* pages = view.Control<QComboBox>(QStringLiteral("NumberOfPages"));
    // The product allows 20 to 40 pages in steps of 10, so the choices are 20, 30 and 40.
    EXPECT_EQ(pages->count(), 3);
    auto* pageNumber = view.Control<QLineEdit>(QStringLiteral("PageNumber"));
    // There is a single page field, which moves between the two panels. The same pointer is
    // checked again after the change to the prints product, when its parent must be the prints
    // panel.
    EXPECT_EQ(pageNumber->parentWidget()->objectName(), QStringLiteral("PagesPanel"));
    // The sheet is wider than high.
    EXPECT_EQ(view.Control<QComboBox>(QStringLiteral("Orientation"))->currentIndex(), 1);
    // For a landscape sheet the landscape button is hidden and the portrait button, the other
    // orientation, is the one that shows.
    EXPECT_TRUE(view.Control<QWidget>(QStringLiteral("LandscapeBtn"))->isHidden());
    EXPECT_FALSE(view.Control<QWidget>(QStringLiteral("PortraitBtn"))->isHidden());

    // Prints: the page field counts the prints, on the prints panel.
    ASSERT_TRUE(view.SetProject(Project(QStringLiteral("copias.Qrv"), 501)));
    EXPECT_TRUE(view.Control<QWidget>(QStringLiteral("PagesPanel"))->isHidden());
    EXPECT_FALSE(view.Control<QWidget>(QStringLiteral("PrintsPagesPanel"))->isHidden());
    EXPECT_EQ(pageNumber->parentWidget()->objectName(), QStringLiteral("PrintsPagesPanel"));
    const QString first = view.SheetList()->PageNumbersText(view.Model().Sheet(), false);
    EXPECT_EQ(pageNumber->text(), first + QStringLiteral(" / 3"));
}

TEST_F(MainViewSkinTest, TheToolsPanelIsDraggedByItsCaptionsToEitherSideOfTheCanvas) {
    TmainView view;
    view.resize(900, 700);
    view.show();
    auto* tools = view.Control<QWidget>(QStringLiteral("ToolsPanel"));
    tools->show();
    QWidget* canvas = view.Canvas()->Widget();
    // The layout has to be carried out before positions are read, otherwise the canvas and the
    // panel would not yet have their final geometry.
    QApplication::processEvents();
    const int side = ToolsPanelSide;
    // Plays a whole drag: press near the caption's corner, then move and release over the canvas
    // at half its height. The target is mapped to global coordinates on each call, because the
    // canvas itself shifts when the panel changes sides.
    auto dragTo = [&](const char* ACaption, int AX) {
        auto* caption = view.Control<QWidget>(QLatin1String(ACaption));
        const QPoint global = canvas->mapToGlobal(QPoint(AX, canvas->height() / 2));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}) {
            const QPoint at = type == QEvent::MouseButtonPress ? caption->mapToGlobal(QPoint(5, 5)) : global;
            // Qt's convention for mouse events: a move names no button but reports the left one as
            // held, and a release names the left one but no longer reports it as held.
            QMouseEvent event(type, QPointF(caption->mapFromGlobal(at)), QPointF(at),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(caption, &event);
        }
        QApplication::processEvents();
    };
    // The right half of the canvas puts the panel on its right, the left half on its left.
    dragTo("ImagePanelCaption", canvas->width() - 10);
    EXPECT_GT(tools->x(), canvas->x());
    EXPECT_EQ(ToolsPanelSide, 1);
    // The second drag uses the other caption, so both are shown to move the same panel.
    dragTo("LayerPanelCaption", 10);
    EXPECT_LT(tools->x(), canvas->x());
    EXPECT_EQ(ToolsPanelSide, 0);
    ToolsPanelSide = side;
}

TEST_F(MainViewSkinTest, TheControlsShowTheZoomTheBorderAndTheTransparencyOfTheCurrentLayer) {
    TScriptedDialogs dialogs([](QDialog&) { return mrYes; });
    TmainView view;
    view.Model().InstallProductFiles = [](TProduct&) { return true; };
    ASSERT_TRUE(view.SetProject(Project(QStringLiteral("libro.Qrv"), 500)));
    auto* zoom = view.Control<QSlider>(QStringLiteral("ZoomTrackBar"));
    for (const auto& [percent, position] :
         {std::pair{100.0, 25}, std::pair{1600.0, 100}, std::pair{25.0, 12}}) {
        // Setting the zoom must move the slider; the opposite direction, from slider to zoom, is
        // checked separately below.
        view.SetZoomPercent(percent);
        EXPECT_EQ(zoom->value(), position) << percent;
    }
    // Moving the bar zooms: position 50 is 400 %.
    zoom->setValue(50);
    EXPECT_DOUBLE_EQ(view.Canvas()->Zoom(), 400);

    // The border selector shows the photo box's border while the border options show.
    view.Control<QWidget>(QStringLiteral("BorderColorOptionsPanel"))->show();
    auto* border = view.Control<QComboBox>(QStringLiteral("Border"));
    auto* photo = dynamic_cast<TFrameBox*>(LayerNamed(view, QStringLiteral("Foto")));
    ASSERT_NE(photo, nullptr);
    // At 254 ppi a pixel is a tenth of a millimetre, so the border of 100 pixels and the entry's
    // width of 100 are the same number.
    photo->SetBorder(100);  // 10 mm at 254 ppi
    view.Model().SetLayer(photo);
    EXPECT_EQ(border->currentData().toInt(), 100);
    view.Model().SetLayer(nullptr);
    // Without a current layer the selector falls back to its first entry.
    EXPECT_EQ(border->currentIndex(), 0);
    photo->SetBorder(100);
    view.Model().SetLayer(photo);
    // 7 pixels are 0.7 mm, which the product's list lacks. The layer was selected with 100 first,
    // so there is an entry that the refresh can be seen to leave alone.
    photo->SetBorder(7);  // no entry: the selection stays
    view.UpdateControls();
    EXPECT_EQ(border->currentData().toInt(), 100);

    // The transparency action: a text box shows its own, a photo box none.
    QAction* transparent = view.FindAction(QStringLiteral("ActionTransparent"));
    auto* text = dynamic_cast<TRTFBox*>(LayerNamed(view, QStringLiteral("Texto")));
    ASSERT_NE(text, nullptr);
    text->SetTransparent(true);
    view.Model().SetLayer(text);
    EXPECT_TRUE(transparent->isChecked());
    // The text box is still transparent at this point, so the unchecked action comes from the
    // change to the photo box and not from a changed value.
    view.Model().SetLayer(photo);
    EXPECT_FALSE(transparent->isChecked());
    text->SetTransparent(false);
    view.Model().SetLayer(text);
    EXPECT_FALSE(transparent->isChecked());
}

TEST_F(MainViewSkinTest, TheCanvasShowsTheProductsViewAndFollowsAnUndoThatChangesTheSheet) {
    TScriptedDialogs dialogs([](QDialog&) { return mrYes; });
    TmainView view;
    view.Model().InstallProductFiles = [](TProduct&) { return true; };
    ASSERT_TRUE(view.SetProject(Project(QStringLiteral("lienzo.Qrv"), 506, 18)));
    TSheet* sheet = view.Model().Sheet();
    sheet->SetBleedLeft(40);
    sheet->SetBleedTop(40);
    sheet->SetBleedRight(40);
    sheet->SetBleedBottom(40);
    view.SetupSheetView();
    TSheetViewSetup shown = view.Canvas()->View();
    EXPECT_TRUE(shown.DrawOptions.DisplayBleed);
    EXPECT_EQ(shown.BackgroundStyle, iebsSolid);
    // The bleed is now 40, so the crop box reaches 40 + 50 = 90 beyond the sheet on each side; the
    // inner frame below starts at -40 + 100 = 60.
    EXPECT_EQ(shown.CropBox, TRect(-90, -90, 1090, 890));
    EXPECT_EQ(shown.DisplayBleedBox, TRect(60, 60, 940, 740));

    // A change of the sheet's size that is undone: the canvas takes the old boxes again.
    view.Model().Edit([&] { sheet->SetWidth(800); });
    view.SetupSheetView();
    EXPECT_EQ(view.Canvas()->View().MediaBox, TRect(0, 0, 800, 800));
    view.ActionUndoRedroExecute(false);
    // The sheet is fetched from the model again instead of through the earlier pointer, so the
    // check looks at what the model holds after the undo.
    EXPECT_EQ(view.Model().Sheet()->Width(), 1000);
    // SetupSheetView is not called between the undo and this check: the undo itself has to bring
    // the canvas up to date.
    EXPECT_EQ(view.Canvas()->View().MediaBox, TRect(0, 0, 1000, 800));
}

TEST_F(MainViewSkinTest, TheMasksMenuShowsSmallThumbnailsAndMarksTheMasksToDownload) {
    // Thumbnails 100 x 40 and 40 x 100 in the install folder; the download mark, red, 16 x 8.
    auto picture = [&](const QString& AName, int AWidth, int AHeight, QColor AColor) {
        QImage image(AWidth, AHeight, QImage::Format_RGB32);
        image.fill(AColor);
        QDir().mkpath(InstallFolder);
        // An ASSERT leaves only the lambda, not the test; it is allowed here because the lambda
        // returns nothing.
        ASSERT_TRUE(image.save(InstallFolder + QLatin1Char('/') + AName));
    };
    picture(QStringLiteral("ancho.png"), 100, 40, Qt::blue);
    picture(QStringLiteral("alto.png"), 40, 100, Qt::blue);
    picture(QStringLiteral("descarga.png"), 16, 8, Qt::red);
    // A file counts as still to download when its content commit differs from its current one:
    // ovalo.msk has 7 against 0, while the other files have 0 in both.
    Sql(
        QStringLiteral("INSERT INTO FileResources (ID, Name, ContentFileCommit, CurrentFileCommit) VALUES"
                       " (45012, 'descarga.png', 0, 0), (9001, 'ancho.png', 0, 0), (9002, 'alto.png', 0, 0),"
                       " (9003, 'ovalo.msk', 7, 0), (9004, 'corazon.msk', 0, 0)"));
    Sql(
        QStringLiteral("INSERT INTO FrameMasks (ID, Name, Thumbnail, FileResource) VALUES"
                       " (901, 'óvalo', 9001, 9003), (902, 'corazón', 9002, 9004)"));
    const std::vector<TFrameMask*> masks = {Find<TFrameMask>(901), Find<TFrameMask>(902)};
    ASSERT_NE(masks[0], nullptr);
    // The installer has to exist while the menu is built and is freed straight afterwards; the
    // menu's icons are examined without it.
    CreateResourceInstaller();
    TmainView view;
    view.BuildFrameBoxMasksMenu(&masks);
    FreeResourceInstaller();
    const QList<QAction*> items = view.FindMenu(QStringLiteral("FrameBoxMasksMnu"))->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("óvalo"));
    // The item carries the address of the mask itself, not a copy, so the action can be traced
    // back to the very object passed in.
    EXPECT_EQ(items[0]->data().value<void*>(), static_cast<void*>(masks[0]));
    const QImage wide = items[0]->icon().pixmap(QSize(16, 6)).toImage();
    const QImage tall = items[1]->icon().pixmap(QSize(6, 16)).toImage();
    EXPECT_EQ(items[0]->icon().availableSizes().value(0), QSize(16, 6));
    EXPECT_EQ(items[1]->icon().availableSizes().value(0), QSize(6, 16));
    // The mask still to download carries the mark (8 x 4) in its bottom-left corner; the other none.
    EXPECT_EQ(wide.pixelColor(1, 5), QColor(Qt::red));
    EXPECT_EQ(wide.pixelColor(12, 5), QColor(Qt::blue));
    EXPECT_EQ(tall.pixelColor(1, 15), QColor(Qt::blue));
    // No masks: an empty menu.
    view.BuildFrameBoxMasksMenu(nullptr);
    EXPECT_TRUE(view.FindMenu(QStringLiteral("FrameBoxMasksMnu"))->isEmpty());
}

TEST_F(MainViewSkinTest, AClipboardEntryThatAnUndoRemovesIsDropped) {
    TScriptedDialogs dialogs([](QDialog&) { return mrYes; });
    TmainView view;
    view.Model().InstallProductFiles = [](TProduct&) { return true; };
    ASSERT_TRUE(view.SetProject(Project(QStringLiteral("libro.Qrv"), 500)));
    TMainModel& model = view.Model();
    // This layer was in the saved project before the edit, so the undo leaves it in place; only
    // the box added in the edit disappears.
    TLayer* kept = LayerNamed(view, QStringLiteral("Texto"));
    TFrameBox* added = nullptr;
    model.Edit([&] {
        added = TAlbumObject::Create<TFrameBox>(model.Project());
        model.Layers()->Add(added);
        added->SetBoundRect(TRect(0, 0, 50, 50));
    });
    // The clipboard holds pointers to layers of the project. An entry whose layer the undo removes
    // has to leave it, or a later paste would refer to a layer that is no longer there.
    model.SetClipboard({added, kept});
    view.ActionUndoRedroExecute(false);
    EXPECT_EQ(model.Clipboard(), std::vector<TLayer*>{kept});
}

}  // namespace
}  // namespace brv
