// The open-project dialog: a project previewed and opened in the main window, Cancel, the messages for
// files that cannot be previewed or opened, a product the catalogue no longer offers, and the multi-disc
// volumes.
#include "mainwindow/OpenAlbum.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityFixture.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.View.h"
#include "skin/YesMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Drives the open-project dialog through the main window's own action, against real project files
// written to a temporary user folder. The fixture adds two products and the message texts to the
// catalogue, then swaps the hook that shows the dialog for one that only records it, so a test
// works on the dialog with direct calls. Closed dialogs are deleted later, so a test delivers the
// pending deletions before it looks at OpenAlbumDlg. The hooks, the recent files and the folder
// and project names are globals shared with the program, so the destructor puts them back.
class OpenAlbumTest : public TEntityTest {
protected:
    enum : int { kBook = 500, kRetired = 502 };

    OpenAlbumTest() {
        ProjectsFolder = F.UserFile(QStringLiteral("projects"));
        QDir().mkpath(ProjectsFolder);
        QDir().mkpath(F.UserFile(QStringLiteral("tmp")));
        // Both products take 2 to 40 pages in steps of 2, the same rules MakeProject writes into
        // its albums.
        Sql(QStringLiteral(
            "INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, PixelsPerInch, PageNumberFirst, "
            "NumberOfPagesMin,"
            " NumberOfPagesMax, NumberOfPagesMul) VALUES (500, 'Libro', 0, 0, 254, 1, 2, 40, 2),"
            " (502, 'Retirado', 0, 0, 254, 1, 2, 40, 2)"));
        // Replaces rows that may already exist, so the tests can compare whole messages. Each %s
        // is filled in by the dialog: 5747 with "Exception" and a message text gives "Error
        // Exception: OBJECTSTORAGE_LOADFROMFILE_FILENOTEXISTS".
        Sql(
            QStringLiteral("INSERT OR REPLACE INTO StringResources (ID, LanguageID, Value) VALUES"
                           " (5659, 3082, 'Producto no disponible'),"
                           " (5745, 3082, 'No se puede abrir %s'),"
                           " (5746, 3082, 'No es un proyecto: %s'),"
                           " (5747, 3082, 'Error %s: %s')"));
        // Only the loaded entity is switched off, after its row exists; a test that needs the
        // product on offer switches it on again.
        Find<TProduct>(kRetired)->SetActive(false);
        SavedRecent = RecentFiles;
        CurrentFolder = QDir::currentPath();
        // Must be in place before the action is triggered. The dialog is recorded but not shown,
        // so a test that needs real geometry has to show it itself.
        ShowOpenAlbumForm = [this](TOpenAlbumDlg& ADialog) { Dialog = &ADialog; };
        View = std::make_unique<TmainView>();
        // InstallWorks is read at each call, not captured by value, so a test can change the
        // outcome between two openings.
        View->Model().InstallProductFiles = [this](TProduct&) { return InstallWorks; };
        View->show();
    }
    ~OpenAlbumTest() override {
        // Some tests end with the dialog still open; it goes while the main window it was opened
        // from still exists.
        if (OpenAlbumDlg) {
            delete OpenAlbumDlg;
        }
        View->Model().ReleaseProject();
        View.reset();
        // No event loop runs here, so objects waiting for deferred deletion would otherwise
        // outlive the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The fixture's hook captured this, so it is replaced before the fixture is gone.
        ShowOpenAlbumForm = [](TOpenAlbumDlg& ADialog) { ADialog.show(); };
        // Browsing folders in the dialog must not leave the process in another working directory.
        EXPECT_EQ(QDir::currentPath(), CurrentFolder);
        RecentFiles = SavedRecent;
        CurrentProject.clear();
        ProjectsFolder.clear();
    }

    QString Project(const QString& AName) const { return ProjectsFolder + QLatin1Char('/') + AName; }

    // A saved project of AProduct: a first sheet of one page and a sheet of pages 2 and 3.
    void MakeProject(const QString& AFileName, int AProduct) {
        TCustomAlbumStorage store(AFileName);
        TAlbum* album = store.Album();
        album->SetID(AProduct);
        album->SetPixelsPerInch(254);
        album->SetWidth(2000);
        album->SetHeight(1500);
        // The page-count rules of both products: installing it changes nothing.
        album->SetNumberOfPagesMin(2);
        album->SetNumberOfPagesMax(40);
        album->SetNumberOfPagesMul(2);
        // Runs on across the sheets: the first gets page 1, the second pages 2 and 3.
        int number = 0;
        for (int pages : {1, 2}) {
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            album->Sheets()->Add(sheet);
            sheet->SetWidth(1000 * pages);
            sheet->SetHeight(1500);
            sheet->Layers();
            for (int p = 0; p < pages; ++p) {
                TPage* page = TAlbumObject::Create<TPage>(&store);
                sheet->Pages()->Add(page);
                // Pages lie side by side, each 1000 wide: on the second sheet p = 0 covers 0 to
                // 1000 and p = 1 covers 1000 to 2000, which fills the sheet's width of 2000.
                page->SetBoundRect(TRect(1000 * p, 0, 1000 * (p + 1), 1500));
                page->SetNumber(++number);
            }
        }
        // The sum of the loop's 1 + 2 pages; the preview tests expect this 3 in NumberOfPages.
        album->StoreNumberOfPages(3);
        store.Save();
    }
    // Opens the dialog from Abrir; the main window stays visible behind it, taking no input.
    TOpenAlbumDlg& Open() {
        // Cleared so that a pointer left by an earlier opening cannot satisfy the check below.
        Dialog = nullptr;
        View->ActionOpenAlbum()->trigger();
        EXPECT_NE(Dialog, nullptr);
        EXPECT_EQ(Dialog, OpenAlbumDlg);
        EXPECT_TRUE(View->isVisible());
        EXPECT_EQ(Dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(Dialog->Folder(), QDir(ProjectsFolder).absolutePath());
        return *Dialog;
    }
    // Needed before checking OpenAlbumDlg after a close. Once the dialog has closed, references to
    // it or its widgets are dangling after this call.
    static void DeleteClosedForms() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<TmainView> View;
    TOpenAlbumDlg* Dialog = nullptr;
    bool InstallWorks = true;
    QStringList SavedRecent;
    QString CurrentFolder;
};

// The messages shown while the script runs.
class TMessages {
public:
    TMessages()
        : FDialogs([this](QDialog& ADialog) {
              // The cast is to a reference, so a dialog of another class throws std::bad_cast
              // instead of being answered unnoticed.
              auto& message = dynamic_cast<TYesMessageDlg&>(ADialog);
              Texts.append(message.Text());
              return mrYes;
          }) {}
    // Declared before FDialogs, so it is built first and destroyed last: the handler that appends
    // to it never finds it gone.
    QStringList Texts;

private:
    TScriptedDialogs FDialogs;
};

TEST_F(OpenAlbumTest, AChosenProjectIsPreviewedAndOpenedInTheMainWindow) {
    const QString name = Project(QStringLiteral("libro.Qrv"));
    MakeProject(name, kBook);
    MakeProject(Project(QStringLiteral("otro.Qrv")), kBook);
    TMessages messages;
    TOpenAlbumDlg& dialog = Open();
    EXPECT_EQ(dialog.FileListBox()->count(), 2);
    EXPECT_FALSE(dialog.OkBtn()->isEnabled());
    dialog.SelectFile(QStringLiteral("libro.Qrv"));
    EXPECT_TRUE(messages.Texts.isEmpty());
    EXPECT_EQ(dialog.FileName(), name);
    EXPECT_TRUE(dialog.OkBtn()->isEnabled());
    EXPECT_EQ(dialog.InfoEdit(QStringLiteral("Project"))->text(), QStringLiteral("libro.Qrv"));
    EXPECT_EQ(dialog.InfoEdit(QStringLiteral("PhysicalWidth"))->text(), QStringLiteral("2000"));
    EXPECT_EQ(dialog.InfoEdit(QStringLiteral("PhysicalHeight"))->text(), QStringLiteral("1500"));
    EXPECT_EQ(dialog.InfoEdit(QStringLiteral("LogPixels"))->text(), QStringLiteral("254"));
    EXPECT_EQ(dialog.InfoEdit(QStringLiteral("NumberOfPages"))->text(), QStringLiteral("3"));
    // Megabytes of 1048576 bytes, two decimals and a decimal comma: a file of 20480 bytes would
    // read "0,02 MB".
    const QString size = QString::number(QFileInfo(name).size() / 1048576.0, 'f', 2).replace('.', ',');
    EXPECT_EQ(dialog.InfoEdit(QStringLiteral("Size"))->text(), size + QStringLiteral(" MB"));
    EXPECT_FALSE(dialog.InfoEdit(QStringLiteral("LastAccessTime"))->text().isEmpty());
    // Sheets without thumbnails show the placeholder, labelled with their pages.
    ASSERT_EQ(dialog.Thumbnails()->count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(dialog.Thumbnails()->item(i)->data(Qt::UserRole).toBool());
    }
    // Item 1 is the second sheet; its label is built by the product's own page numbering, so the
    // test does not fix the wording.
    EXPECT_EQ(dialog.Thumbnails()->item(1)->text(), Find<TProduct>(kBook)->GetPageNumbersStr({2, 3}, true));

    dialog.OkBtnClick();
    DeleteClosedForms();
    EXPECT_EQ(OpenAlbumDlg, nullptr);
    EXPECT_EQ(View->Model().FileName(), name);
    EXPECT_TRUE(View->isVisible());
    // value(0) gives an empty string for an empty list, so a missing entry fails the check instead
    // of stopping the program.
    EXPECT_EQ(RecentFiles.value(0), name);
}

TEST_F(OpenAlbumTest, ADoubleClickOnAProjectOpensIt) {
    const QString name = Project(QStringLiteral("libro.Qrv"));
    MakeProject(name, kBook);
    TMessages messages;
    TOpenAlbumDlg& dialog = Open();
    // The recording hook did not show the dialog, and the item's rectangle below is taken from the
    // laid-out list.
    dialog.show();
    QListWidget& list = *dialog.FileListBox();
    const QPoint at = list.visualItemRect(list.item(0)).center();
    QWidget* viewport = list.viewport();
    // The order Qt delivers for a real double click. The last release still finds a living
    // viewport, because a dialog closed by the double click is deleted only by DeleteClosedForms
    // after the loop.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // The second button argument is the state after the event, so a release reports no button
        // held.
        QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }
    DeleteClosedForms();
    EXPECT_TRUE(messages.Texts.isEmpty());
    EXPECT_EQ(OpenAlbumDlg, nullptr);
    EXPECT_EQ(View->Model().FileName(), name);
}

TEST_F(OpenAlbumTest, CancelLeavesTheOpenProjectAndBringsBackTheMainWindow) {
    const QString name = Project(QStringLiteral("libro.Qrv"));
    MakeProject(name, kBook);
    MakeProject(Project(QStringLiteral("otro.Qrv")), kBook);
    ASSERT_TRUE(View->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
    TOpenAlbumDlg& dialog = Open();
    dialog.SelectFile(QStringLiteral("otro.Qrv"));
    dialog.findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    DeleteClosedForms();
    EXPECT_EQ(OpenAlbumDlg, nullptr);
    EXPECT_EQ(View->Model().FileName(), name);
    EXPECT_TRUE(View->isVisible());
}

TEST_F(OpenAlbumTest, FilesThatCannotBePreviewedAreNamedAndCannotBeOpened) {
    const QString good = Project(QStringLiteral("bueno.Qrv"));
    MakeProject(good, kBook);
    const QString garbage = Project(QStringLiteral("basura.Qrv"));
    {
        // The block closes the file, so all 200 bytes are on disk before the dialog reads it.
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(200, 'x'));
    }
    const QString gone = Project(QStringLiteral("perdido.Qrv"));
    MakeProject(gone, kBook);
    const QString retired = Project(QStringLiteral("retirado.Qrv"));
    MakeProject(retired, kRetired);
    // A project open for writing elsewhere cannot be opened for the preview.
    const QString busy = Project(QStringLiteral("abierto.Qrv"));
    MakeProject(busy, kBook);
    // Keeps the file open until the test ends, so it is still held when its case is reached.
    TCustomAlbumStorage holder(busy);
    TMessages messages;
    TOpenAlbumDlg& dialog = Open();
    // Removed only after the dialog has listed the folder, so the entry can still be selected.
    QFile::remove(gone);
    struct {
        QString File;
        QString Message;
    } cases[] = {{QStringLiteral("basura.Qrv"), QStringLiteral("No es un proyecto: ") + garbage},
                 {QStringLiteral("abierto.Qrv"), QStringLiteral("No se puede abrir ") + busy},
                 {QStringLiteral("perdido.Qrv"),
                  QStringLiteral("Error Exception: OBJECTSTORAGE_LOADFROMFILE_FILENOTEXISTS")},
                 {QStringLiteral("retirado.Qrv"), QStringLiteral("Producto no disponible")}};
    for (const auto& c : cases) {
        // Starting each case from a good file shows that the bad selection is what disables the
        // button.
        dialog.SelectFile(QStringLiteral("bueno.Qrv"));
        ASSERT_TRUE(dialog.OkBtn()->isEnabled());
        messages.Texts.clear();
        dialog.SelectFile(c.File);
        EXPECT_EQ(messages.Texts, QStringList{c.Message}) << c.File.toStdString();
        EXPECT_FALSE(dialog.OkBtn()->isEnabled()) << c.File.toStdString();
        // Called directly, this gets past the disabled button, so the handler itself must refuse
        // to open the file.
        dialog.OkBtnClick();
        EXPECT_EQ(OpenAlbumDlg, &dialog);
        EXPECT_TRUE(View->Model().FileName().isEmpty());
    }
    // The retired product's project could still be previewed.
    EXPECT_EQ(dialog.InfoEdit(QStringLiteral("NumberOfPages"))->text(), QStringLiteral("3"));
}

// A project the window refuses (a paper size the catalogue lacks, catalogue files that cannot be
// installed) shows its error; the open project and the dialog stay.
TEST_F(OpenAlbumTest, AProjectThatFailsToOpenGivesItsErrorAndKeepsTheOpenOne) {
    const QString name = Project(QStringLiteral("libro.Qrv"));
    const QString paper = Project(QStringLiteral("papel.Qrv"));
    const QString other = Project(QStringLiteral("otro.Qrv"));
    MakeProject(name, kBook);
    MakeProject(paper, kBook);
    {
        // Reopens the saved project to change only its paper size; the block ends before the
        // dialog needs the file.
        TCustomAlbumStorage store(paper);
        store.Album()->SetPaperSize(77);
        store.Save();
    }
    MakeProject(other, kRetired);
    // With the product on offer the selection is accepted, which leaves the failed installation as
    // the cause of the error.
    Find<TProduct>(kRetired)->SetActive(true);
    ASSERT_TRUE(View->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
    ASSERT_FALSE(View->Model().NeedsSaving());
    QStringList errors;
    const auto savedRunner = TmainView::CommandRunner;
    // Stands in for the window's command handling: an Exception becomes a recorded text and a
    // false result, so the test can read the error.
    TmainView::CommandRunner = [&](const std::function<void()>& ACommand) {
        try {
            ACommand();
            return true;
        } catch (const Exception& e) {
            errors.append(e.Message());
            return false;
        }
    };
    TMessages messages;
    TOpenAlbumDlg& dialog = Open();
    struct {
        QString File;
        bool InstallWorks;
        QString Error;
    } cases[] = {
        {QStringLiteral("papel.Qrv"), true, QStringLiteral("Paper size 77 not found")},
        {QStringLiteral("otro.Qrv"), false, QStringLiteral("Error install needed files for product")}};
    for (const auto& c : cases) {
        errors.clear();
        dialog.SelectFile(c.File);
        ASSERT_TRUE(dialog.OkBtn()->isEnabled()) << c.File.toStdString();
        // Set after the selection, just before the opening that asks for it; the paper-size case
        // leaves installing working so that only the paper can fail.
        InstallWorks = c.InstallWorks;
        dialog.OkBtnClick();
        // If the failed opening had closed the dialog, its deletion would happen here and the
        // check on OpenAlbumDlg would catch it.
        DeleteClosedForms();
        ASSERT_EQ(errors.size(), 1) << c.File.toStdString();
        EXPECT_TRUE(errors.first().startsWith(c.Error)) << errors.first().toStdString();
        EXPECT_EQ(OpenAlbumDlg, &dialog);
        EXPECT_EQ(View->Model().FileName(), name);
        EXPECT_EQ(CurrentProject, name);
    }
    EXPECT_TRUE(messages.Texts.isEmpty());
    TmainView::CommandRunner = savedRunner;
}

TEST_F(OpenAlbumTest, OnlyAVolumeLabelledQrvStartsTheMultiDiscImport) {
    const QString disc = F.UserFile(QStringLiteral("disco"));
    QDir().mkpath(disc);
    std::vector<QString> imported;
    TOpenAlbumDlg::ImportMultiDiscAlbum = [&](const TVolume& AVolume) {
        imported.push_back(AVolume.Label);
        return QString();
    };
    TOpenAlbumDlg& dialog = Open();
    // Only the first label counts: the second differs in case, the third shows that beginning with
    // "Qrv" is not enough, and the last is a volume without a label.
    for (const char* label : {"Qrv S1 1 3", "QRV S1 1 3", "Qrvx S1 1 3", ""}) {
        TFolderVolumes volumes({{disc, QString::fromUtf8(label)}});
        dialog.SetFolder(disc);
        // Leaves the disc while its volume is still defined, so that the next label is met on a
        // fresh change of folder.
        dialog.SetFolder(ProjectsFolder);
    }
    // The hook refers to the local list, so it is removed before that list goes.
    TOpenAlbumDlg::ImportMultiDiscAlbum = nullptr;
    EXPECT_EQ(imported, std::vector<QString>{QStringLiteral("Qrv S1 1 3")});
}

}  // namespace
}  // namespace brv
