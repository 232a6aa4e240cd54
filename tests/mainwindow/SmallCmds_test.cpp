// labels: smallcmds
// The main window's small routines: the advice about layers across pages by product, the language change,
// the retail code and file of the product information sheet, and the commands the menus now run.
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityFixture.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.SmallCmds.h"
#include "mainwindow/main.View.h"
#include "platform/desktop/Desktop.h"
#include "skin/SkinForm.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Checks small main window commands against a temporary catalogue and real album storages, some by
// calling the free functions directly and some through a whole TmainView. The constructor fills
// the catalogue and points the global folder settings at test folders; NewAlbum then adds a
// storage to Stores, and Layer makes its layer in the newest one, so NewAlbum has to come first.
// Tests that need a window save the album, drop its storage and let the view load the file again.
// Dialogs, the shell and the installers are replaced by scripted objects and lambdas, so each test
// decides their answers.
class SmallCmdsTest : public TEntityTest {
protected:
    // These numbers must equal the IDs in the constructor's INSERT rows, since the tests look the
    // rows up by them.
    enum : int { kBook = 500, kPrints = 501, kPaperSize = 90, kCover = 91 };

    SmallCmdsTest() {
        ProjectsFolder = F.UserFile(QStringLiteral("projects"));
        DocumentsFolder = F.UserFile(QStringLiteral("documents"));
        QDir().mkpath(ProjectsFolder);
        QDir().mkpath(DocumentsFolder);
        // The second name holds a parent-folder step and a colon on purpose: the product sheet
        // test needs a name that cannot serve as a file name as it stands.
        Sql(QStringLiteral(
            "INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, PixelsPerInch, NumberOfPagesMin,"
            " NumberOfPagesMax, NumberOfPagesMul, Flags) VALUES"
            " (500, 'Libro de prueba', 200, 200, 254, 20, 40, 10, 512),"
            " (501, '../Copias: prueba', 102, 152, 254, 1, 1, 0, 512)"));
        Sql(QStringLiteral(
            "INSERT INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE) VALUES (90, '30x20', 300, 200)"));
        Sql(QStringLiteral(
            "INSERT INTO Covers (ID, Name, Flags, NumberOfPages) VALUES (91, 'Tapa lino', 2, 2)"));
    }
    ~SmallCmdsTest() override {
        // The storages go first, while the folder settings they were made under still hold; the
        // settings are global, so they are emptied for the next test.
        Stores.clear();
        ProjectsFolder.clear();
        DocumentsFolder.clear();
    }

    // An album of product AProduct whose sheets have two pages of 1000 x 800 each, the first numbered as
    // given (the first sheet is the cover when ACover).
    TAlbum* NewAlbum(int AProduct, int ANumberOfPages, const std::vector<int>& AFirstPages, bool ACover) {
        // The number is the count before the push, so the first file is p0.Qrv. After a pop_back
        // the same number, and so the same file name, comes up again.
        Stores.push_back(std::make_unique<TCustomAlbumStorage>(
            QDir(ProjectsFolder).filePath(QStringLiteral("p%1.Qrv").arg(Stores.size()))));
        TCustomAlbumStorage* store = Stores.back().get();
        TAlbum* album = store->Album();
        // The album's own ID carries the product number, which is how the code under test knows
        // the product.
        album->SetID(AProduct);
        album->SetCoverID(ACover ? kCover : 0);
        for (int first : AFirstPages) {
            TSheet* sheet = TAlbumObject::Create<TSheet>(store);
            album->Sheets()->Add(sheet);
            sheet->SetWidth(2000);
            sheet->SetHeight(800);
            for (int p = 0; p < 2; ++p) {
                TPage* page = TAlbumObject::Create<TPage>(store);
                sheet->Pages()->Add(page);
                // The pages meet at x = 1000: page 0 covers 0 to 1000 and page 1 covers 1000 to
                // 2000. With a first number of 10 they become pages 10 and 11.
                page->SetBoundRect(TRect(1000 * p, 0, 1000 * (p + 1), 800));
                page->SetNumber(first + p);
            }
        }
        // The count is stored as given, whatever sheets were made, so an album with a single sheet
        // can stand for a 40-page book.
        album->StoreNumberOfPages(ANumberOfPages);
        return album;
    }
    // A layer of the last album's store, on no sheet.
    TLayer* Layer(const TRect& ABounds) {
        TLayer* layer = TAlbumObject::Create<TBrushBox>(Stores.back().get());
        layer->SetBoundRect(ABounds);
        return layer;
    }

    // Owns the storages behind the raw pointers that NewAlbum and Layer hand out; after a
    // pop_back, pointers from that storage must not be used.
    std::vector<std::unique_ptr<TCustomAlbumStorage>> Stores;
};

TEST_F(SmallCmdsTest, TheAdviceAboutLayersAcrossPagesComesOnTheSheetsTheProductNames) {
    // Reaches 100 to either side of the page boundary at x = 1000, while the next rectangle ends
    // at 300, well inside the first page.
    const TRect across(900, 100, 1100, 300);
    const TRect onOnePage(100, 100, 300, 300);
    // Page numbers count per product: first page 10 of 40 is advised for product 1, but product 2
    // with 20 pages is advised at 8 and not at 10. A cover turns an advised case off, and the
    // catalogue's own book gets no advice at the place where product 1 does.
    struct {
        int Product, Pages, FirstPage;
        bool Cover;
        TRect Bounds;
        bool Advised;
    } cases[] = {
        {1, 40, 10, false, across, true},      {1, 40, 10, false, onOnePage, false},
        {1, 40, 8, false, across, false},      {1, 40, 24, false, across, false},
        {1, 40, 40, false, across, false},     {1, 40, 1, false, across, false},
        {1, 40, 10, true, across, false},      {19, 40, 12, false, across, true},
        {2, 20, 10, false, across, false},     {2, 20, 8, false, across, true},
        {44, 20, 12, false, across, true},     {2, 20, 8, true, across, false},
        {kBook, 40, 10, false, across, false},
    };
    for (const auto& c : cases) {
        TAlbum* album = NewAlbum(c.Product, c.Pages, {c.FirstPage}, c.Cover);
        EXPECT_EQ(LayerAcrossPagesAdvised(*album, *album->Sheets()->Get(0), *Layer(c.Bounds)), c.Advised)
            << c.Product << " page " << c.FirstPage << (c.Cover ? " cover" : "");
    }
}

TEST_F(SmallCmdsTest, ALanguageChangesOnlyWhenItsHelpPagesInstall) {
    // Only 7001 should reach the installer for language 1033: 7002 lies in another language's
    // folder and 7003 is not an html page.
    Sql(
        QStringLiteral("INSERT INTO FileResources (ID, Name) VALUES (7001, 'Assistant\\ENU\\paso1.html'),"
                       " (7002, 'Assistant\\ESN\\paso1.html'), (7003, 'Assistant\\ENU\\paso1.png')"));
    std::vector<int> installed;
    bool installs = false;
    int saves = 0;
    int reloads = 0;
    // Records the pages before answering, so a refused installation still shows what was asked
    // for.
    auto install = [&](const std::vector<TFileResource*>& APages) {
        for (TFileResource* page : APages) {
            installed.push_back(page->ID());
        }
        return installs;
    };
    auto change = [&](int ALanguage) {
        return ChangeUserLanguage(
            ALanguage, install, [&] { ++saves; }, [&] { ++reloads; });
    };
    UserLanguage = 3082;
    // Choosing the language already in use returns false before the installer is called, hence the
    // empty list.
    EXPECT_FALSE(change(3082));
    EXPECT_TRUE(installed.empty());
    // The installer refuses here, so the language must stay and neither the save nor the reload
    // may run.
    EXPECT_FALSE(change(1033));
    EXPECT_EQ(installed, std::vector<int>{7001});
    EXPECT_EQ(UserLanguage, 3082);
    // Both counters only go up, so a sum of 0 proves that each is 0.
    EXPECT_EQ(saves + reloads, 0);
    installs = true;
    EXPECT_TRUE(change(1033));
    EXPECT_EQ(UserLanguage, 1033);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(reloads, 1);
    // UserLanguage outlives the test, so the starting value is put back.
    UserLanguage = 3082;
}

TEST_F(SmallCmdsTest, TheSheetIsForTheFirstRetailCodeThatMatchesTheProject) {
    // Code 90011 is for 30 pages of the 30x20 size; 90012 for any page count with the linen cover; 90013 for
    // any.
    Sql(QStringLiteral(
        "INSERT INTO LocalProductCodes (ID, Product, Cover, PaperSize, NumberOfPages, SequenceNumber,"
        " LocalProductCode, Flags) VALUES (90011, 500, 0, 90, 30, 1, 'L30', 1),"
        " (90012, 500, 91, 0, 0, 2, 'LTL', 1), (90013, 500, 0, 0, 0, 3, 'LX', 1)"));
    // With the size, the cover and 30 pages all three codes fit, and the first, 90011, wins. At 40
    // pages without a cover, 90011 fails on the pages and 90012 on the cover, which leaves 90013.
    struct {
        int PaperSize, Cover, Pages, Expected;
    } cases[] = {
        {kPaperSize, 0, 30, 90011}, {kPaperSize, kCover, 30, 90011}, {kPaperSize, kCover, 20, 90012},
        {0, 0, 30, 90013},          {kPaperSize, 0, 40, 90013},
    };
    for (const auto& c : cases) {
        // No sheets are needed: the match goes by the stored page count, the paper size and the
        // cover.
        TAlbum* album = NewAlbum(kBook, c.Pages, {}, false);
        album->SetPaperSize(c.PaperSize);
        album->SetCoverID(c.Cover);
        TLocalProductCode* code = MatchingLocalProductCode(*Find<TProduct>(kBook), *album);
        ASSERT_NE(code, nullptr) << c.PaperSize << " " << c.Cover << " " << c.Pages;
        EXPECT_EQ(code->ID(), c.Expected) << c.PaperSize << " " << c.Cover << " " << c.Pages;
    }
    // Even the code open to any project belongs to product 500, so product 501 finds none and gets
    // null.
    TAlbum* prints = NewAlbum(kPrints, 1, {}, false);
    EXPECT_EQ(MatchingLocalProductCode(*Find<TProduct>(kPrints), *prints), nullptr);
}

TEST_F(SmallCmdsTest, TheProductSheetIsWrittenInTheDocumentsFolderAndOnlyThatFileIsOpened) {
    TScriptedDialogs dialogs([](QDialog&) { return int(mrYes); });
    // Keeps a list of what the program asks to open, which the test reads below.
    TRecordingShell shell;
    TmainView view;
    view.Model().InstallProductFiles = [](TProduct&) { return true; };
    NewAlbum(kPrints, 1, {1}, false);
    Stores.back()->Save();
    // The name is copied before the storage is dropped, because the view opens the saved file with
    // a storage of its own.
    const QString project = Stores.back()->FileName();
    Stores.pop_back();
    ASSERT_TRUE(view.SetProject(std::make_unique<TCustomAlbumStorage>(project)));
    // The product's name would leave the folder: it is made a plain file name.
    const QString written = view.ProductInfoPDFClick();
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(QFileInfo(written).absolutePath(), QFileInfo(DocumentsFolder).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(written).fileName().endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(QFileInfo::exists(written));
    ASSERT_EQ(shell.Opened.size(), 1u);
    EXPECT_EQ(QUrl(shell.Opened[0]).toLocalFile(), written);
    // Twice writes the same file again.
    EXPECT_EQ(view.ProductInfoPDFClick(), written);
    view.Model().ReleaseProject();
}

TEST_F(SmallCmdsTest, TheRulerPatternIsOneUndoStepAndShowsTheFirstSheet) {
    TScriptedDialogs dialogs([](QDialog&) { return int(mrYes); });
    TmainView view;
    view.Model().InstallProductFiles = [](TProduct&) { return true; };
    TAlbum* album = NewAlbum(kBook, 4, {1, 3}, false);
    album->SetPixelsPerInch(254);
    for (int i = 0; i < 2; ++i) {
        TLayer* layer = Layer(TRect(100, 100, 300, 300));
        layer->SetFlags(60);
        album->Sheets()->Get(i)->Layers()->Add(layer);
    }
    Stores.back()->Save();
    const QString project = Stores.back()->FileName();
    Stores.pop_back();
    ASSERT_TRUE(view.SetProject(std::make_unique<TCustomAlbumStorage>(project)));
    // Starts from the second sheet, so that index 0 afterwards proves the command went to the
    // first.
    view.Model().SetSheet(view.Model().Sheets()->Get(1));
    view.PatronajeConReglasMnuClick();
    TSheetList* sheets = view.Model().Sheets();
    EXPECT_EQ(view.Model().SheetIndex(), 0);
    for (int i = 0; i < 2; ++i) {
        // Stops the test before Get(0) on an empty list; a count of 1 also shows that the image
        // box replaced the brush box instead of joining it.
        ASSERT_EQ(sheets->Get(i)->Layers()->Count(), 1);
        EXPECT_NE(dynamic_cast<TImageBox*>(sheets->Get(i)->Layers()->Get(0)), nullptr);
    }
    ASSERT_TRUE(view.Model().CanUndo());
    // A single undo has to bring the brush boxes back on both sheets; one undo point per sheet
    // would leave one of them changed.
    view.ActionUndoRedroExecute(false);
    // The list is fetched again, so nothing rests on the pointer taken before the undo.
    sheets = view.Model().Sheets();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(sheets->Get(i)->Layers()->Count(), 1) << i;
        EXPECT_NE(dynamic_cast<TBrushBox*>(sheets->Get(i)->Layers()->Get(0)), nullptr) << i;
    }
    view.Model().ReleaseProject();
}

TEST_F(SmallCmdsTest, TheMenusRunTheirCommands) {
    TScriptedDialogs dialogs([](QDialog&) { return int(mrCancel); });
    TmainView view;
    view.UpdateControls();
    for (const char* name :
         {"ConfigureOptionsMnu", "ChangeResolutionMenu", "TipsAndTricsMnu", "LanguageESNMnu"}) {
        QAction* action = view.FindAction(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(action->isEnabled()) << name;
    }
    // The catalogue has Spanish texts only: another language would show the texts' numbers.
    EXPECT_FALSE(view.FindAction(QStringLiteral("LanguageENUMnu"))->isEnabled());
    EXPECT_FALSE(view.FindAction(QStringLiteral("LanguageDEUMnu"))->isEnabled());
    QStringList ran;
    view.OnCommand = [&](const QString& AName) { ran.append(AName); };
    // Enabled by hand, since no project is open and the trigger should not depend on the state
    // UpdateControls left.
    view.FindAction(QStringLiteral("ColorCorrectionMnu"))->setEnabled(true);
    view.FindAction(QStringLiteral("ColorCorrectionMnu"))->trigger();
    EXPECT_EQ(ran, QStringList{QStringLiteral("ColorCorrectionMnu")});
    // The same trigger also changes the current tool, besides reporting the command's name once.
    EXPECT_EQ(view.CurrentTool(), 4);
    view.ChangeResolutionMenuClick();
    // Qt's geometry() leaves out the window frame, so this is the size of the inner area.
    EXPECT_EQ(view.geometry().size(), QSize(1026, 769));
}

}  // namespace
}  // namespace brv
