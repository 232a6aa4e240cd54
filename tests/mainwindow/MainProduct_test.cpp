// The product of an installed project in the main window: the page counts it offers, the corrections of
// older projects, the cover placeholders, the caption, the recent projects, the action table and menus,
// and an installation that fails.
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityFixture.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.Product.h"
#include "mainwindow/main.View.h"
#include "rtl/Exceptions.h"
#include "skin/SkinForm.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

namespace brv {
namespace {

// The list begins at the minimum and adds the step while the result stays within the maximum. So
// 20 to 45 by 10 ends at 40, since 50 is past 45, and a step of 0 gives the minimum alone: 24 to
// 120 lists just 24.
TEST(ProductPageCounts, TheListRunsFromTheMinimumInStepsUpToTheMaximum) {
    struct {
        int Min, Max, Mul;
        QStringList Expected;
        // Whether the page controls show depends on the minimum and the step, not on the maximum.
        // Of these rows only a minimum of 1 with step 0 hides them; 24 with step 0 still shows
        // them although its list has one entry.
        bool Controls;
    } cases[] = {{1, 1, 0, {"1"}, false},
                 {20, 40, 10, {"20", "30", "40"}, true},
                 {20, 45, 10, {"20", "30", "40"}, true},
                 {24, 120, 0, {"24"}, true},
                 {1, 3, 1, {"1", "2", "3"}, true},
                 // A step that would pass the largest integer ends the list.
                 {2147483600, 2147483647, 40, {"2147483600", "2147483640"}, true}};
    // In the last row 2147483600 + 40 = 2147483640 still fits, but another 40 would exceed
    // 2147483647. A loop that adds first and compares afterwards would overflow the int instead of
    // ending.
    for (const auto& c : cases) {
        EXPECT_EQ(ProductPageCounts(c.Min, c.Max, c.Mul), c.Expected)
            << c.Min << " " << c.Max << " " << c.Mul;
        EXPECT_EQ(ProductShowsPageControls(c.Min, c.Mul), c.Controls) << c.Min << " " << c.Mul;
    }
}

// The vectors are compared element by element, so the order of the targets counts as well as their
// presence. The relation also has a direction: 205 leads to 207, but 207 does not lead back to
// 205.
TEST(ProductTransformTargets, TheTargetsOfEachProductInMenuOrder) {
    // Only targets with a copy rule: 1 to 3 or 23 would copy nothing.
    EXPECT_EQ(ProductTransformTargets(1), (std::vector<int>{2}));
    EXPECT_EQ(ProductTransformTargets(2), (std::vector<int>{1, 3, 23}));
    EXPECT_EQ(ProductTransformTargets(23), (std::vector<int>{3}));
    EXPECT_EQ(ProductTransformTargets(205), (std::vector<int>{206, 207}));
    EXPECT_EQ(ProductTransformTargets(207), (std::vector<int>{206}));
    // A product without targets gives an empty list, and the window test below relies on this to
    // find the transform menu hidden for product 500.
    EXPECT_TRUE(ProductTransformTargets(500).empty());
}

// A catalogue with the products whose ids the window treats apart, and projects made for them.
class MainProductTest : public TEntityTest {
protected:
    // These ids must match the rows inserted by the constructor. kFold is also the fold that the
    // correction of product 280 assigns, so it cannot be renumbered freely like the others.
    enum : int {
        kBook = 500,
        kPrints = 501,
        kPaperSize = 90,
        kCover = 91,
        kCoverUnnamed = 92,
        kColor = 93,
        kOption = 94,
        kFold = 2
    };

    // GoogleTest builds a new fixture for each test, so these rows and folders are set up again
    // every time. The project folder is set before a test can ask Project() for a path.
    MainProductTest() {
        ProjectsFolder = F.UserFile(QStringLiteral("projects"));
        QDir().mkpath(ProjectsFolder);
        QDir().mkpath(F.UserFile(QStringLiteral("tmp")));
        Sql(QStringLiteral("UPDATE Products SET Name='Fotolibro', StringResource=NULL WHERE ID=1"));
        // At 254 pixels per inch one millimetre is 10 pixels. Product 501 is the one row here with
        // flags set, and the tests below expect the prints panel and a caption without a size for
        // it. Product 502 carries its size in its name for the caption test.
        Sql(QStringLiteral(
            "INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, PixelsPerInch, NumberOfPagesMin,"
            " NumberOfPagesMax, NumberOfPagesMul, Flags) VALUES"
            " (500, 'Libro de prueba', 200, 200, 254, 20, 40, 10, 0),"
            " (501, 'Copias de prueba', 102, 152, 254, 1, 1, 0, 64),"
            " (502, 'Libro 30x20', 300, 200, 254, 20, 40, 10, 0),"
            " (359, 'Póster', 300, 200, 254, 1, 1, 0, 0),"
            " (19, 'P19', 0, 0, 254, 1, 1, 0, 0), (41, 'P41', 0, 0, 254, 1, 1, 0, 0),"
            " (43, 'P43', 0, 0, 254, 1, 1, 0, 0), (44, 'P44', 0, 0, 254, 1, 1, 0, 0),"
            " (198, 'P198', 0, 0, 254, 1, 1, 0, 0), (280, 'P280', 0, 0, 254, 1, 1, 0, 0),"
            " (394, 'P394', 0, 0, 254, 1, 1, 0, 0), (401, 'P401', 0, 0, 254, 1, 1, 0, 0),"
            " (471, 'P471', 0, 0, 254, 1, 1, 0, 0)"));
        Sql(QStringLiteral(
            "INSERT INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE) VALUES (90, '30x20', 300, 200)"));
        // Cover 92 exists but has an empty name, which lets the caption test tell a nameless cover
        // from no cover at all.
        Sql(QStringLiteral(
            "INSERT INTO Covers (ID, Name, Flags, NumberOfPages) VALUES (91, 'Tapa lino', 2, 2),"
            " (92, '', 2, 2)"));
        Sql(QStringLiteral("INSERT INTO Colors (ID, Name) VALUES (93, 'Rojo')"));
        Sql(QStringLiteral("INSERT INTO ProductOptions (ID, Name) VALUES (94, 'Brillo')"));
        // One column, one row, no reductions, page 1 on even and odd sheets.
        QByteArray fold;
        // The value is six 32-bit integers, 24 bytes in all, copied in the machine's own byte
        // order.
        for (qint32 v : {1, 1, 0, 0, 1, 1}) {
            fold.append(reinterpret_cast<const char*>(&v), 4);
        }
        Sql(QStringLiteral("INSERT INTO LeafletFolds (ID, Name, Value) VALUES (2, 'Díptico', ?)"), {fold});
    }
    // A derived destructor runs before that of its base, so the storages and their albums are gone
    // before TEntityTest takes down what it set up. ProjectsFolder is declared outside this class
    // and would otherwise keep this test's path.
    ~MainProductTest() override {
        Stores.clear();
        ProjectsFolder.clear();
    }

    QString Project(const QString& AName) const { return ProjectsFolder + QLatin1Char('/') + AName; }
    QString Temporary(const QString& AName) const { return F.UserFile(QStringLiteral("tmp/") + AName); }

    // A new project of AProduct with sheets of the given page counts; pages 1000 x 800 side by side.
    TAlbum* NewAlbum(const QString& AFileName, int AProduct, const std::vector<int>& APages) {
        // A storage made on an existing file would start from that project, so an earlier file of
        // the same name goes first. The result is ignored because there is usually no such file.
        QFile::remove(AFileName);
        Stores.push_back(std::make_unique<TCustomAlbumStorage>(AFileName));
        // The raw pointer stays valid when the vector grows, because only the unique_ptr moves and
        // not the storage. It ends, along with the album returned here, when its entry leaves
        // Stores.
        TCustomAlbumStorage* store = Stores.back().get();
        TAlbum* album = store->Album();
        album->SetID(AProduct);
        album->SetPixelsPerInch(254);
        int number = 0;
        for (int pages : APages) {
            TSheet* sheet = TAlbumObject::Create<TSheet>(store);
            album->Sheets()->Add(sheet);
            // The sheet is one pixel wider than its pages: 1001 for one page, 2001 for two. The
            // odd width makes the corrections that halve it round down.
            sheet->SetWidth(1000 * pages + 1);
            sheet->SetHeight(800);
            // Flag 1 on every sheet is the starting point against which the flag corrections are
            // measured.
            sheet->SetFlags(1);
            for (int p = 0; p < pages; ++p) {
                TPage* page = TAlbumObject::Create<TPage>(store);
                sheet->Pages()->Add(page);
                page->SetBoundRect(TRect(1000 * p, 0, 1000 * (p + 1), 800));
                // Numbers run on from sheet to sheet. Page counts {1, 2, 2, 1} give 1, then 2 and
                // 3, then 4 and 5, then 6.
                page->SetNumber(++number);
            }
        }
        return album;
    }
    // The same written to its file and handed over as a store of its own.
    std::unique_ptr<TCustomAlbumStorage> SavedProject(const QString& AFileName, int AProduct) {
        // No paper or album size is set here, so the saved album keeps the defaults. The test of
        // differing media depends on that.
        NewAlbum(AFileName, AProduct, {1, 2});
        Stores.back()->Save();
        // NewAlbum put its storage at the back, so this drops the one just saved. It is destroyed
        // before a second storage opens the same file, and the caller becomes the sole owner of
        // the project.
        Stores.pop_back();
        return std::make_unique<TCustomAlbumStorage>(AFileName);
    }
    template <class T>
    T* AddLayer(TSheet& ASheet, const TRect& ARect, const QString& AName = QString()) {
        // The layer is created in the newest storage, so ASheet must belong to the album that
        // NewAlbum returned last.
        T* layer = TAlbumObject::Create<T>(Stores.back().get());
        layer->SetName(AName);
        layer->SetBoundRect(ARect);
        ASheet.Layers()->Add(layer);
        return layer;
    }

    // Owns the albums handed out by NewAlbum until the fixture ends. The last entry is the current
    // one for AddLayer and SavedProject, so the order matters.
    std::vector<std::unique_ptr<TCustomAlbumStorage>> Stores;
};

TEST_F(MainProductTest, OlderProjectsOfSomeProductsAreCorrectedWhenInstalled) {
    // Sheet flags before: 1 on every sheet.
    struct {
        int Product;
        std::vector<TSheetFlags> Flags;
    } flagCases[] = {{41, {1, 0, 1, 0}}, {43, {1, 0, 1, 0}}, {44, {1, 7, 7, 7}}, {500, {1, 1, 1, 1}}};
    // Products 41 and 43 keep the flag on sheets 0 and 2 and lose it on 1 and 3. Product 44 keeps
    // sheet 0 and gives the rest 7. Product 500 stands for a product without a correction.
    for (const auto& c : flagCases) {
        TAlbum* album = NewAlbum(Project(QStringLiteral("flags.Qrv")), c.Product, {1, 2, 2, 1});
        CorrectProductSettings(*album);
        std::vector<TSheetFlags> flags;
        for (TSheet* sheet : *album->Sheets()) {
            flags.push_back(sheet->Flags());
        }
        EXPECT_EQ(flags, c.Flags) << c.Product;
    }

    // Grey has to reach both the sheet's pixel format and the colour space of each page. Product
    // 500 is the counter-check: neither may be ie8g there.
    for (int product : {198, 253, 394, 401, 471, 500}) {
        TAlbum* album = NewAlbum(Project(QStringLiteral("grey.Qrv")), product, {1, 2});
        CorrectProductSettings(*album);
        const bool grey = product != 500;
        for (TSheet* sheet : *album->Sheets()) {
            EXPECT_EQ(sheet->PixelFormat() == ie8g, grey) << product;
            for (TPage* page : *sheet->Pages()) {
                EXPECT_EQ(page->ColorSpace() == ie8g, grey) << product;
            }
        }
    }

    TAlbum* album = NewAlbum(Project(QStringLiteral("p19.Qrv")), 19, {2, 2});
    // One category for each of the four pages, in sheet and page order. Only 5 and 6 turn grey for
    // product 19; 4 and 7 lie just outside and must stay as they are.
    const int categories[] = {4, 5, 6, 7};
    int i = 0;
    for (TSheet* sheet : *album->Sheets()) {
        for (TPage* page : *sheet->Pages()) {
            page->SetCategory(categories[i++]);
        }
    }
    CorrectProductSettings(*album);
    // The index starts again so that each page is compared with the category it was given above.
    i = 0;
    for (TSheet* sheet : *album->Sheets()) {
        for (TPage* page : *sheet->Pages()) {
            EXPECT_EQ(page->ColorSpace() == ie8g, categories[i] == 5 || categories[i] == 6) << categories[i];
            ++i;
        }
    }

    // Product 1 without cover: the first page of sheet 0 starts, and the first page of the last sheet
    // ends, at half the sheet's width (2001 / 2 = 1000).
    album = NewAlbum(Project(QStringLiteral("p1.Qrv")), 1, {2, 2, 2});
    CorrectProductSettings(*album);
    // The page ran from 0 to 1000, so moving its start to 1000 leaves it with no width. The first
    // page of the last sheet already ended at 1000 and keeps its rectangle.
    EXPECT_EQ(album->Sheets()->Get(0)->Pages()->Get(0)->BoundRect(), TRect(1000, 0, 1000, 800));
    EXPECT_EQ(album->Sheets()->Get(1)->Pages()->Get(0)->BoundRect(), TRect(0, 0, 1000, 800));
    EXPECT_EQ(album->Sheets()->Get(2)->Pages()->Get(0)->BoundRect(), TRect(0, 0, 1000, 800));
    // With a cover the first inner sheet is sheet 1.
    album = NewAlbum(Project(QStringLiteral("p1c.Qrv")), 1, {2, 2, 2});
    album->SetCoverID(kCover);
    CorrectProductSettings(*album);
    // The cover sheet keeps its full first page, and the shift that sheet 0 had without a cover
    // now falls on sheet 1.
    EXPECT_EQ(album->Sheets()->Get(0)->Pages()->Get(0)->BoundRect(), TRect(0, 0, 1000, 800));
    EXPECT_EQ(album->Sheets()->Get(1)->Pages()->Get(0)->BoundRect(), TRect(1000, 0, 1000, 800));

    // Product 280 gets fold 2 only when it has none.
    album = NewAlbum(Project(QStringLiteral("p280.Qrv")), 280, {});
    // An album without sheets is enough here, since the fold belongs to the album.
    CorrectProductSettings(*album);
    EXPECT_EQ(album->FoldID(), kFold);
    album = NewAlbum(Project(QStringLiteral("p280b.Qrv")), 280, {});
    album->SetFoldID(1);
    CorrectProductSettings(*album);
    EXPECT_EQ(album->FoldID(), 1);
}

TEST_F(MainProductTest, TheCoverSheetNamesItsLogoAndBackTextAndFreesTheLogo) {
    struct {
        int Product;
        bool Names;
        bool FreesLogo;
    } cases[] = {{1, true, true}, {3, true, true}, {7, false, true}, {41, false, true}, {500, false, false}};
    // Naming and freeing are decided separately by product: 7 and 41 free a logo that already has
    // its name but name nothing themselves, while 500 does neither.
    for (const auto& c : cases) {
        TAlbum* album = NewAlbum(Project(QStringLiteral("tapa.Qrv")), c.Product, {2, 2});
        album->SetCoverID(kCover);
        TSheet* cover = album->Sheets()->Get(0);
        // The first page ends at 1000 and the second starts there: the band runs from 970 to 1030.
        auto* logo = AddLayer<TImageBox>(*cover, TRect(980, 100, 1020, 200));
        // The right edge lies exactly on 1030, so the limits belong to the band. The type of the
        // layer picks the name: an image box becomes %LOGO%, a text box %BACK%.
        auto* back = AddLayer<TRTFBox>(*cover, TRect(975, 300, 1030, 400));
        // This box ends inside the band but starts at 960, ten pixels before it. A layer must lie
        // in the band as a whole to be named.
        auto* wide = AddLayer<TImageBox>(*cover, TRect(960, 500, 1020, 600));
        // Already named and far from the band, this box shows that the logo is freed by its name
        // and not by its place.
        auto* named = AddLayer<TImageBox>(*cover, TRect(0, 0, 100, 100), QStringLiteral("%LOGO%"));
        named->SetFlags(lyLocked);
        // The inner sheet comes first, so that a name found on the logo at this point could only
        // come from treating the wrong sheet as the cover.
        SetCoverPlaceholders(*album, album->Sheets()->Get(1));
        EXPECT_EQ(logo->Name(), QString()) << "not the cover sheet";
        SetCoverPlaceholders(*album, cover);
        EXPECT_EQ(logo->Name(), c.Names ? QStringLiteral("%LOGO%") : QString()) << c.Product;
        EXPECT_EQ(back->Name(), c.Names ? QStringLiteral("%BACK%") : QString()) << c.Product;
        EXPECT_EQ(wide->Name(), QString()) << c.Product;
        // The flags are compared as a whole: freeing replaces lyLocked by lySelectable and does
        // not add to it.
        EXPECT_EQ(named->Flags(), c.FreesLogo ? TLayerFlags(lySelectable) : TLayerFlags(lyLocked))
            << c.Product;
    }
}

TEST_F(MainProductTest, TheCaptionNamesProductSizeOptionsAndFile) {
    const QString saved = Project(QStringLiteral("libro.Qrv"));
    const QString temporary = Temporary(QStringLiteral("nuevo.Qrv"));
    struct {
        const char* What;
        int Product;
        // Sizes are in millimetres and the caption gives centimetres with a decimal comma, so 102
        // x 152 reads 10,2x15,2 and 300 x 200 reads 30x20. A paper size of 0, or one not found
        // such as 77, leaves the size out.
        int PaperSize, Horz, Vert, Cover;
        bool Options;
        QString FileName;
        bool ReadOnly;
        QString Expected;
    } cases[] = {
        {"plain", kBook, 0, 200, 200, 0, false, saved, false, QStringLiteral("Libro de prueba - ") + saved},
        {"size and options", kBook, kPaperSize, 300, 200, kCover, true, saved, false,
         QStringLiteral("Libro de prueba 30x20 cm, Tapa lino, Rojo, Díptico, Brillo - ") + saved},
        {"decimals", kBook, kPaperSize, 102, 152, 0, false, saved, false,
         QStringLiteral("Libro de prueba 10,2x15,2 cm - ") + saved},
        {"poster", 359, kPaperSize, 300, 200, 0, false, saved, false,
         QStringLiteral("Póster 30x20 cm 20x30 cm - ") + saved},
        // A name that gives the size is not followed by it again.
        {"size in the name", 502, kPaperSize, 300, 200, kCover, false, saved, false,
         QStringLiteral("Libro 30x20, Tapa lino - ") + saved},
        // Nor by the spread's size: the name says the size once.
        {"spread of a named size", 502, kPaperSize, 600, 200, kCover, false, saved, false,
         QStringLiteral("Libro 30x20, Tapa lino - ") + saved},
        // Every print has its own size: the album's is not the prints'.
        {"prints", kPrints, kPaperSize, 127, 102, 0, false, saved, false,
         QStringLiteral("Copias de prueba - ") + saved},
        {"unnamed cover", kBook, 0, 0, 0, kCoverUnnamed, false, saved, false,
         QStringLiteral("Libro de prueba - ") + saved},
        {"temporary", kBook, 0, 0, 0, 0, false, temporary, false, QStringLiteral("Libro de prueba")},
        {"read-only", kBook, 0, 0, 0, 0, false, saved, true,
         QStringLiteral("Libro de prueba - ") + saved + " (ReadOnly)"},
        {"unknown paper size", kBook, 77, 300, 200, 0, false, temporary, false,
         QStringLiteral("Libro de prueba")},
    };
    for (const auto& c : cases) {
        // The album's own file is caption.Qrv, yet the expected captions show the file name passed
        // in. A file in the temporary folder is not shown at all.
        TAlbum* album = NewAlbum(Project(QStringLiteral("caption.Qrv")), c.Product, {});
        album->SetPaperSize(c.PaperSize);
        album->SetHORZSIZE(c.Horz);
        album->SetVERTSIZE(c.Vert);
        album->SetCoverID(c.Cover);
        // With the options set, their names follow the size and cover in the order colour, fold,
        // option, separated by commas.
        if (c.Options) {
            album->SetColorID(kColor);
            album->SetFoldID(kFold);
            album->SetOptionA(kOption);
        }
        EXPECT_EQ(ProjectCaption(*album, Find<TProduct>(c.Product), c.FileName, c.ReadOnly), c.Expected)
            << c.What;
    }
}

TEST_F(MainProductTest, TheWindowTakesThePageCountsAndMenusOfTheProduct) {
    // Every dialog is answered with mrYes, so a question raised while projects are exchanged does
    // not wait for a user. Declared before the view, the script also outlives it.
    TScriptedDialogs dialogs([](QDialog&) { return mrYes; });
    TmainView view;
    int installs = 0;
    // The counter stands in for the real installation and shows when the model asks for one.
    view.Model().InstallProductFiles = [&](TProduct&) {
        ++installs;
        return true;
    };
    ASSERT_TRUE(view.SetProject(SavedProject(Project(QStringLiteral("libro.Qrv")), kBook)));
    EXPECT_EQ(view.NumberOfPagesItems(), (QStringList{"20", "30", "40"}));
    EXPECT_TRUE(view.PageControlsVisible());
    EXPECT_FALSE(view.PrintsPagesPanelVisible());
    // Product 500 has no transform targets, so the whole menu disappears and is not left empty.
    EXPECT_FALSE(view.FindMenu(QStringLiteral("TransformProjectToMnu"))->menuAction()->isVisible());
    // The album takes the product's page-count rules.
    EXPECT_EQ(view.Model().Album()->NumberOfPagesMin(), 20);
    // NewAlbum sets none of these limits, so the values 20, 40 and 10 come from the product's row
    // when the project is installed.
    EXPECT_EQ(view.Model().Album()->NumberOfPagesMax(), 40);
    EXPECT_EQ(view.Model().Album()->NumberOfPagesMul(), 10);
    EXPECT_EQ(view.windowTitle(),
              QStringLiteral("Libro de prueba - ") + Project(QStringLiteral("libro.Qrv")));

    // A second project of the same product installs nothing again.
    ASSERT_TRUE(view.SetProject(SavedProject(Project(QStringLiteral("otro.Qrv")), kBook)));
    EXPECT_EQ(installs, 1);

    ASSERT_TRUE(view.SetProject(SavedProject(Project(QStringLiteral("copias.Qrv")), kPrints)));
    EXPECT_EQ(view.NumberOfPagesItems(), QStringList{"1"});
    // A minimum of 1 with step 0 is the combination for which ProductShowsPageControls answers no.
    EXPECT_FALSE(view.PageControlsVisible());
    EXPECT_TRUE(view.PrintsPagesPanelVisible());

    // Product 1 is offered only 2: the one target with a copy rule (3 and 23 have none).
    ASSERT_TRUE(view.SetProject(SavedProject(Project(QStringLiteral("foto.Qrv")), 1)));
    QMenu* transform = view.FindMenu(QStringLiteral("TransformProjectToMnu"));
    EXPECT_TRUE(transform->menuAction()->isVisible());
    std::vector<int> ids;
    for (QAction* item : transform->actions()) {
        // Each menu item carries the id of its target product as data, which allows a check
        // without relying on the texts.
        ids.push_back(item->data().toInt());
    }
    EXPECT_EQ(ids, (std::vector<int>{2}));
}

// The prints' size button names the current print by its own paper, width and length, whatever paper the
// album was made with; the title names no size for prints. Demo products 3 (prints, album of 10 x 15) and 4
// (panoramic prints), sheets at 300 pixels per inch.
TEST_F(MainProductTest, ThePrintSizeButtonNamesTheCurrentPrintsOwnSize) {
    TScriptedDialogs dialogs([](QDialog&) { return mrYes; });
    TmainView view;
    view.Model().InstallProductFiles = [](TProduct&) { return true; };
    struct TPrint {
        int Width, Height, FillFlag;
    };
    // Builds a prints project with one sheet for each print, saves it, closes it and opens the
    // file in the view. The album gets the product's size, while each sheet gets the print's own.
    const auto open = [&](int AProduct, const QString& AName, std::initializer_list<TPrint> APrints) {
        const QString file = Project(AName);
        TAlbum* album = NewAlbum(file, AProduct, std::vector<int>(APrints.size(), 1));
        TProduct* product = Find<TProduct>(AProduct);
        album->SetHORZSIZE(product->HORZSIZE());
        album->SetVERTSIZE(product->VERTSIZE());
        album->SetPixelsPerInch(300);
        int i = 0;
        for (const TPrint& print : APrints) {
            TSheet* sheet = album->Sheets()->Get(i++);
            // Replaces the 1001 x 800 that NewAlbum gave the sheet. The print's size in
            // millimetres is pixels / 300 * 25.4, so the resolution must be set on the sheet too.
            sheet->SetWidth(print.Width);
            sheet->SetHeight(print.Height);
            sheet->SetPixelsPerInch(300);
            sheet->SetImageFillFlag(print.FillFlag);
        }
        Stores.back()->Save();
        Stores.pop_back();
        return view.SetProject(std::make_unique<TCustomAlbumStorage>(file));
    };
    auto* button = view.findChild<QToolButton*>(QStringLiteral("PrintsSizeBtn"));
    ASSERT_NE(button, nullptr);

    // A 10 x 15 print, then a 13 x 18 one: 2102 x 1500 pixels are 178 x 127 mm.
    ASSERT_TRUE(open(3, QStringLiteral("copias.Qrv"), {{1795, 1205, 1}, {2102, 1500, 1}}));
    // 1205 pixels are 102 mm and 1795 are 152 mm. The shorter side is named first, although the
    // sheet lies on its long side.
    EXPECT_EQ(button->text(), QStringLiteral("Copia 10,2 x 15,2 cm"));
    // Moving to another sheet must refresh the button, since the two prints differ in size.
    view.GoToSheet(TmainView::psNext);
    EXPECT_EQ(button->text(), QStringLiteral("Copia 12,7 x 17,8 cm"));
    EXPECT_EQ(view.windowTitle(),
              QStringLiteral("Copias fotográficas - ") + Project(QStringLiteral("copias.Qrv")));

    // A panorama 306 mm long on the paper of 10,2 cm whose length follows the photo.
    ASSERT_TRUE(open(4, QStringLiteral("panorama.Qrv"), {{3614, 1205, 3}}));
    // 3614 x 1205 pixels are 306 x 102 mm, but only the fixed width of 10,2 cm is named because
    // the length varies with the photo.
    EXPECT_EQ(button->text(), QStringLiteral("Panorámica de 10,2 cm de ancho"));
    // This caption is longer than the ones before it, so the button has to widen when its text
    // changes.
    EXPECT_GE(button->width(), button->sizeHint().width()) << "the caption is cut";
    EXPECT_EQ(view.windowTitle(),
              QStringLiteral("Copias panorámicas - ") + Project(QStringLiteral("panorama.Qrv")));
}

TEST_F(MainProductTest, AProjectWhoseMediaDiffersFromItsProductIsAdjustedAfterAMessage) {
    TMainModel model;
    model.InstallProductFiles = [](TProduct&) { return true; };
    QStringList messages;
    model.ShowMessage = [&](const QString& AText) { messages.append(AText); };
    auto project = SavedProject(Project(QStringLiteral("libro.Qrv")), kBook);
    ASSERT_TRUE(model.SetProject(std::move(project)));
    EXPECT_EQ(
        messages,
        QStringList{QStringLiteral("La media del producto difiere de la configuracion predeterminada")});
    EXPECT_EQ(model.Album()->HORZSIZE(), 200);
    EXPECT_EQ(model.Album()->VERTSIZE(), 200);
    // The project is let go while messages still exists. That list is declared after the model, so
    // it is destroyed first, and ShowMessage holds a reference to it.
    model.ReleaseProject();
}

TEST_F(MainProductTest, AFailingInstallationKeepsTheOpenProject) {
    TMainModel model;
    // Installing gives the album its product's rules: the project then needs saving, and is let go.
    model.AskSaveChanges = [] { return mrNo; };
    bool installWorks = true;
    // The flag is captured by reference, so the test can make later installations fail without
    // replacing the callback.
    model.InstallProductFiles = [&](TProduct&) { return installWorks; };
    const QString first = Project(QStringLiteral("libro.Qrv"));
    ASSERT_TRUE(model.SetProject(SavedProject(first, kBook)));
    installWorks = false;
    try {
        model.SetProject(SavedProject(Project(QStringLiteral("copias.Qrv")), kPrints));
        // Reached only when SetProject returns normally. The catch is written out, instead of
        // using EXPECT_THROW, because the message is checked too.
        ADD_FAILURE() << "the installation did not fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error install needed files for product"));
    }
    // After the failure the file name, the product, the global CurrentProject and the sheet
    // position must all still describe the first project.
    EXPECT_EQ(model.FileName(), first);
    EXPECT_EQ(model.Product(), Find<TProduct>(kBook));
    EXPECT_EQ(CurrentProject, first);
    EXPECT_EQ(model.SheetIndex(), 0);

    // A paper size the catalogue lacks refuses the project as well.
    auto missing = SavedProject(Project(QStringLiteral("papel.Qrv")), kBook);
    missing->Album()->SetPaperSize(77);
    // Installation works again, so the refusal below can come only from the paper size. A caption
    // merely leaves an unknown size out, but opening the project throws.
    installWorks = true;
    EXPECT_THROW(model.SetProject(std::move(missing)), EAssertionFailed);
    EXPECT_EQ(model.FileName(), first);
    model.ReleaseProject();
}

TEST_F(MainProductTest, TheRecentProjectsKeepTenWithoutDuplicatesAndTheMenuLeavesOutTheOpenOne) {
    // RecentFiles is shared beyond this test, so its content is kept here and put back at the end.
    const QStringList saved = RecentFiles;
    RecentFiles.clear();
    // The newest entry goes to the front, and the eleventh pushes out the oldest: p11 leads, p2 is
    // last and p1 is gone.
    for (int i = 1; i <= 11; ++i) {
        AddRecentFile(Project(QStringLiteral("p%1.Qrv").arg(i)));
    }
    ASSERT_EQ(RecentFiles.size(), 10);
    EXPECT_EQ(RecentFiles.first(), Project(QStringLiteral("p11.Qrv")));
    EXPECT_EQ(RecentFiles.last(), Project(QStringLiteral("p2.Qrv")));
    // File names are compared without regard to case. The entry p5.Qrv gives way to the new
    // spelling at the front, and the count stays at ten.
    AddRecentFile(Project(QStringLiteral("P5.QRV")));
    EXPECT_EQ(RecentFiles.size(), 10);
    EXPECT_EQ(RecentFiles.first(), Project(QStringLiteral("P5.QRV")));
    EXPECT_EQ(RecentFiles.filter(QStringLiteral("p5.qrv"), Qt::CaseInsensitive).size(), 1);
    // A project in the temporary folder does not enter the list, so the first entry stays the
    // same.
    AddRecentFile(Temporary(QStringLiteral("nuevo.Qrv")));
    EXPECT_EQ(RecentFiles.first(), Project(QStringLiteral("P5.QRV")));

    RecentFiles.clear();
    TScriptedDialogs dialogs([](QDialog&) { return mrYes; });
    TmainView view;
    view.Model().InstallProductFiles = [](TProduct&) { return true; };
    const QString libro = Project(QStringLiteral("libro.Qrv"));
    const QString otro = Project(QStringLiteral("otro.Qrv"));
    ASSERT_TRUE(view.SetProject(SavedProject(libro, kBook)));
    QMenu* recent = view.FindMenu(QStringLiteral("RecentFileListMnu"));
    // The one project opened so far is the open one, which the menu leaves out. An empty menu is
    // disabled.
    EXPECT_TRUE(recent->isEmpty());
    EXPECT_FALSE(recent->menuAction()->isEnabled());
    ASSERT_TRUE(view.SetProject(SavedProject(otro, kBook)));
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions().first()->text(), libro);
    EXPECT_TRUE(recent->menuAction()->isEnabled());
    // Choosing it opens it; a recent project that is gone changes nothing.
    recent->actions().first()->trigger();
    EXPECT_EQ(view.Model().FileName(), libro);
    QFile::remove(otro);
    // The click takes a position in RecentFiles, not in the menu. The two can differ because the
    // menu omits the open project.
    view.RecentFileListMnuClick(RecentFiles.indexOf(otro));
    EXPECT_EQ(view.Model().FileName(), libro);
    view.Model().ReleaseProject();
    RecentFiles = saved;
}

TEST(MainViewActions, TheActionTableAndTheMenus) {
    // EditMode is global and the menus are set up for it when a view is built. Each mode below
    // therefore gets a view of its own, made after the mode is set.
    const int savedEditMode = EditMode;
    EditMode = 0;
    TmainView view;
    struct {
        const char* Name;
        const char* Caption;
        const char* Shortcut;
    } actions[] = {{"ActionNewAlbum", "&Nuevo", "Ctrl+N"},
                   {"ActionOpenAlbum", "&Abrir", "Ctrl+O"},
                   {"ActionSaveAlbum", "&Guardar", "Ctrl+S"},
                   {"ActionSaveAlbumAs", "Guardar &como", ""},
                   {"ActionUndo", "&Deshacer", "Ctrl+Z"},
                   {"ActionRedro", "&Rehacer", "Ctrl+Shift+Z"},
                   {"ActionEditLayer", "&Editar capa", "Ctrl+E"},
                   {"ActionDelete", "Eliminar", "Del"},
                   {"ActionRotateLayer180", "Rotar 180º", ""},
                   {"ActionVMirrow", "Espejo vertical", ""},
                   {"ActionFirstPage", "Primera página", "Home"},
                   {"ActionPreviousPage", "Página anterior", "PgUp"},
                   {"ActionNextPage", "Página siguiente", "PgDown"},
                   {"ActionLastPage", "Última página", "End"},
                   {"ActionLayerCopy", "Copy", "Ctrl+C"},
                   {"ActionLayerCut", "Cut", "Ctrl+X"},
                   {"ActionLayerPaste", "Paste", "Ctrl+V"},
                   {"ActionPasteEx", "Special paste...", ""},
                   {"ActionPageNumberAssistant", "Personalizado", ""},
                   {"ActionFreeImageRotation", "Rotacion libre", ""},
                   {"ActionTrimIn", "Acercar foto", ""},
                   {"ActionNewImageBox", "Nueva capa de imagen", "Ins"},
                   {"ActionTransparencyChange", "Transparencia", ""}};
    for (const auto& a : actions) {
        QAction* action = view.FindAction(QString::fromUtf8(a.Name));
        // An assertion and not an expectation, since the lines below use the pointer.
        ASSERT_NE(action, nullptr) << a.Name;
        EXPECT_EQ(action->text(), QString::fromUtf8(a.Caption)) << a.Name;
        // An empty string makes an empty key sequence, so those rows check that the action has no
        // shortcut.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromUtf8(a.Shortcut))) << a.Name;
    }
    // The accessors are the registered actions; Abrir works, Nuevo waits for the wizard.
    EXPECT_EQ(view.ActionOpenAlbum(), view.FindAction(QStringLiteral("ActionOpenAlbum")));
    // The menu entry and the action are one QAction found under two names, so enabling or
    // disabling one affects both.
    EXPECT_EQ(view.FindAction(QStringLiteral("OpenAlbumMnu")), view.ActionOpenAlbum());
    EXPECT_TRUE(view.ActionOpenAlbum()->isEnabled());
    EXPECT_FALSE(view.ActionNewAlbum()->isEnabled());

    // Separators appear as "-", so the comparison covers the grouping and order too. Hidden items
    // are listed as well, because actions() does not look at visibility.
    auto names = [&](const char* AMenu) {
        QStringList result;
        for (QAction* item : view.FindMenu(QString::fromUtf8(AMenu))->actions()) {
            result.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        return result;
    };
    EXPECT_EQ(names("OptionsMenu"), (QStringList{"Pre&visualizar", "&Grabar CD/DVD para tienda", "&Pedir",
                                                 "-", "Cambiar de tienda", "-", "Preferencias"}));
    EXPECT_EQ(names("ViewMenu"),
              (QStringList{"Encajar en Pantalla", "Píxeles Reales", "Encajar a lo ancho", "Encajar a lo alto",
                           "-", "Aumentar", "Reducir", "Cambiar resolucion", "-", "Modo pantalla completa"}));
    EXPECT_EQ(names("RotateCanvasMnu"), (QStringList{"Vertical", "Horizontal"}));
    QStringList archive = names("ArchivePopupMenu");
    EXPECT_EQ(archive.first(), QStringLiteral("&Nuevo"));
    EXPECT_EQ(archive.mid(archive.size() - 2), (QStringList{"-", "&Salir"}));
    // The count includes separators and hidden items, so adding an entry to this menu means
    // changing the number here.
    EXPECT_EQ(archive.size(), 17);

    // Designer items show by EditMode; the shop change and its separator never.
    for (const char* name :
         {"SaveAsPDFMenu", "ActionShowLayerInfo", "LayoutAssistant2Mnu", "NewCalendarBoxMnu",
          "CheckLayoutsMenuItem", "BurnAlbumMnu", "RequestDealerDataMnu", "N16"}) {
        EXPECT_FALSE(view.FindAction(QString::fromUtf8(name))->isVisible()) << name;
    }
    // Modes 1 and 2 do not build on each other: 2 shows the layout check but not the PDF item, and
    // 1 the reverse.
    EditMode = 2;
    TmainView checks;
    EXPECT_TRUE(checks.FindAction(QStringLiteral("CheckLayoutsMenuItem"))->isVisible());
    EXPECT_FALSE(checks.FindAction(QStringLiteral("SaveAsPDFMenu"))->isVisible());
    EXPECT_FALSE(checks.FindAction(QStringLiteral("RequestDealerDataMnu"))->isVisible());
    EditMode = 1;
    TmainView designer;
    EXPECT_TRUE(designer.FindAction(QStringLiteral("SaveAsPDFMenu"))->isVisible());
    EXPECT_TRUE(designer.FindAction(QStringLiteral("ActionSaveLayoutAs"))->isVisible());
    EXPECT_FALSE(designer.FindAction(QStringLiteral("CheckLayoutsMenuItem"))->isVisible());
    EXPECT_FALSE(designer.FindAction(QStringLiteral("BurnAlbumMnu"))->isVisible());
    // Restored so that views built by later tests do not pick up designer mode.
    EditMode = savedEditMode;
}

}  // namespace
}  // namespace brv
