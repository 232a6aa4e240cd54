// The main window's editing loop without a canvas: a project installed, edits committed as undo points,
// undo and redo, the saves, the questions before a project is closed or replaced, and what is left on
// disk when a save is cancelled or fails.
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "app/StartUp.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/SaveAlbum.h"
#include "mainwindow/SaveAlbumAs.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.View.h"
#include "skin/SkinForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Drives a TMainModel over real project files in a temporary folder and checks each outcome in the
// model, on disk, or in both. The fixture points the global folders into that folder and answers
// the save question itself; MakeProject writes a file, Install hands it to the model, Edit changes
// it, and LeftInFile reads the result back through a store of its own. Dialogs are replaced by the
// model's callbacks or answered by TScriptedDialogs, so nothing waits for a user. The tests after
// the fixture's own work on the save dialogs and the main view directly and prepare their own
// files.
class MainModelTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // The member initialisers copy the globals before SetUp overwrites them, which is what lets
    // TearDown put them back for the tests that follow in the same process.
    QString SavedUserData = UserDataFolder;
    QString SavedProjects = ProjectsFolder;
    QStringList SavedRecent = RecentFiles;
    // Declared after Dir and therefore destroyed before it, so the model is gone when the folder
    // is removed.
    TMainModel Model;
    int Asked = 0;
    // With mrCancel as the default, a question that a test did not expect makes the close or the
    // replacement fail instead of passing unnoticed.
    int Answer = mrCancel;

    void SetUp() override {
        UserDataFolder = Dir.filePath(QStringLiteral("user"));
        ProjectsFolder = Dir.filePath(QStringLiteral("projects"));
        // TempName lies in this folder, and MakeProject needs it to exist before it can save
        // there.
        QDir().mkpath(UserDataFolder + QStringLiteral("/tmp"));
        QDir().mkpath(ProjectsFolder);
        Model.AskSaveChanges = [this] {
            ++Asked;
            return Answer;
        };
    }
    void TearDown() override {
        // The project is released while the globals still name the test's folders; restoring them
        // first would let the release run against the real ones.
        Model.ReleaseProject();
        UserDataFolder = SavedUserData;
        ProjectsFolder = SavedProjects;
        RecentFiles = SavedRecent;
    }

    // A project at this path counts as temporary: SaveCommand asks for a name instead of writing
    // in place, and the file is deleted once the project is saved elsewhere or given up with No.
    QString TempName() const { return UserDataFolder + QStringLiteral("/tmp/nuevo.Qrv"); }
    QString ProjectName(const QString& AName) const { return ProjectsFolder + QLatin1Char('/') + AName; }

    // A saved project of two sheets with one image box each, the box at left 100.
    static void MakeProject(const QString& AFileName) {
        // The store is local, so it is destroyed on return, before a test opens the same file
        // again.
        TCustomAlbumStorage store(AFileName);
        TAlbum* album = store.Album();
        // 254 pixels per inch is 10 pixels per millimetre, so the sheets of 1000 x 800 measure 100
        // x 80 mm.
        album->SetPixelsPerInch(254);
        for (int i = 0; i < 2; ++i) {
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            album->Sheets()->Add(sheet);
            sheet->SetWidth(1000);
            sheet->SetHeight(800);
            TImageBox* box = TAlbumObject::Create<TImageBox>(&store);
            sheet->Layers()->Add(box);
            // Left, top, right, bottom: a box 300 wide and 200 high. Its left and top of 100 are
            // the values the undo tests expect to come back to.
            box->SetBoundRect(TRect(100, 100, 400, 300));
        }
        store.Save();
    }
    static std::unique_ptr<TCustomAlbumStorage> Open(const QString& AFileName) {
        return std::make_unique<TCustomAlbumStorage>(AFileName);
    }
    // Returns false when the save question for the open project is cancelled, and lets an
    // exception from preparing the new project through.
    bool Install(const QString& AFileName) { return Model.SetProject(Open(AFileName)); }
    // Looked up afresh on each call, so it follows SetSheet and no layer pointer is kept across an
    // undo, a redo or a save.
    TLayer* FirstLayer() { return Model.Sheet()->Layers()->Get(0); }
    // Reads what is on disk rather than what the model holds; the tests release the model's
    // project before calling it.
    static int LeftInFile(const QString& AFileName, int ASheet = 0) {
        auto store = Open(AFileName);
        return store->Album()->Sheets()->Get(ASheet)->Layers()->Get(0)->Left();
    }
};

TEST_F(MainModelTest, AnEditUndoesRedoesAndIsFoundAfterSavingAndReopening) {
    const QString name = ProjectName(QStringLiteral("libro.Qrv"));
    MakeProject(name);
    ASSERT_TRUE(Install(name));
    EXPECT_EQ(Model.SheetIndex(), 0);
    EXPECT_EQ(CurrentProject, name);
    EXPECT_EQ(RecentFiles.value(0), name);
    EXPECT_FALSE(Model.CanUndo());

    // No SaveChanges is called here: the change is an undo point by the time Edit returns, and the
    // lock is back at zero.
    Model.Edit([&] { FirstLayer()->SetLeft(150); });
    EXPECT_TRUE(Model.CanUndo());
    EXPECT_EQ(Model.LockCount(), 0);
    // The argument picks the direction: false goes back, true goes forward.
    Model.UndoRedo(false);
    EXPECT_EQ(FirstLayer()->Left(), 100);
    EXPECT_TRUE(Model.CanRedro());
    Model.UndoRedo(true);
    EXPECT_EQ(FirstLayer()->Left(), 150);

    // The project lies outside the temporary folder, so it is written in place; AskSaveAsName and
    // RunSaveAs are not needed. The save also ends the undo history.
    EXPECT_TRUE(Model.SaveCommand());
    EXPECT_FALSE(Model.CanUndo());
    EXPECT_FALSE(Model.NeedsSaving());
    Model.ReleaseProject();
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(LeftInFile(name), 150);
}

TEST_F(MainModelTest, EditsUnderOneCommandUndoAsOneStep) {
    const QString name = ProjectName(QStringLiteral("libro.Qrv"));
    MakeProject(name);
    ASSERT_TRUE(Install(name));
    // An edit of its own, so that the undo below has a state to stop at. The left edge runs 100,
    // 120, 200; one undo must give 120 and the next 100.
    Model.Edit([&] { FirstLayer()->SetLeft(120); });
    // Each SaveChanges inside the outer Edit commits a change, yet they share one undo step. If
    // they were separate steps, the first undo would take back only the name and leave the left
    // edge at 200.
    Model.Edit([&] {
        FirstLayer()->SetLeft(200);
        Model.SaveChanges();
        FirstLayer()->SetTop(50);
        Model.SaveChanges();
        FirstLayer()->SetName(QStringLiteral("caja"));
        Model.SaveChanges();
    });
    Model.UndoRedo(false);
    // The three changes went back together; the edit before them stays.
    EXPECT_EQ(FirstLayer()->Left(), 120);
    EXPECT_EQ(FirstLayer()->Top(), 100);
    EXPECT_EQ(FirstLayer()->Name(), QString());
    Model.UndoRedo(false);
    EXPECT_EQ(FirstLayer()->Left(), 100);
}

TEST_F(MainModelTest, TheLockRestoresTheReleaseNestingAndRefusesAnUnlockWithoutLock) {
    const QString name = ProjectName(QStringLiteral("libro.Qrv"));
    MakeProject(name);
    ASSERT_TRUE(Install(name));
    // Edit passes the exception on to its caller, and the two counts below show that it still gave
    // up its lock on the way out.
    EXPECT_THROW(Model.Edit([] { throw Exception(QStringLiteral("falla")); }), Exception);
    EXPECT_EQ(Model.LockCount(), 0);
    EXPECT_EQ(Model.LockRelease(), 0);
    // The count is zero here, so this UnLock has no matching lock.
    EXPECT_THROW(Model.UnLock(), Exception);
}

// Save As of a new project through the real progress box and its worker: the project goes on under the
// new name on the same sheet, and the temporary files are gone.
TEST_F(MainModelTest, SavingATemporaryProjectMovesItAndDeletesItsTemporaryFiles) {
    MakeProject(TempName());
    // A backup beside the temporary project, made by hand, to show that the clean-up takes it
    // along with the project file.
    const QString bak = UserDataFolder + QStringLiteral("/tmp/nuevo.bak");
    QFile(TempName()).copy(bak);
    ASSERT_TRUE(Install(TempName()));
    // The list is global and may hold earlier entries, so the check only rules out the temporary
    // project in first place.
    EXPECT_TRUE(RecentFiles.isEmpty() || RecentFiles.value(0) != TempName());
    // The second sheet is chosen because index 1 after the save cannot be mistaken for a fresh
    // start on sheet 0. The edit lands on this sheet too, hence the sheet argument of LeftInFile
    // at the end.
    Model.SetSheet(Model.Sheets()->Get(1));
    Model.Edit([&] { FirstLayer()->SetLeft(170); });
    const QString target = ProjectName(QStringLiteral("libro.Qrv"));
    bool askedInProjects = false;
    Model.AskSaveAsName = [&](const QString&, bool ATemporary) {
        askedInProjects = ATemporary;
        return target;
    };
    Model.RunSaveAs = [](TObjectStorage& AStore, const QString& AFileName) {
        return ExecuteSaveAlbum(nullptr, AStore, AFileName);
    };
    EXPECT_TRUE(Model.SaveCommand());
    EXPECT_TRUE(askedInProjects);
    EXPECT_EQ(Model.FileName(), target);
    EXPECT_EQ(Model.SheetIndex(), 1);
    EXPECT_FALSE(QFileInfo::exists(TempName()));
    EXPECT_FALSE(QFileInfo::exists(bak));
    Model.ReleaseProject();
    // The edit was never saved to the temporary file, so finding 170 here shows that Save As wrote
    // the state in memory.
    EXPECT_EQ(LeftInFile(target, 1), 170);
}

// A Save As that is cancelled (in the name dialog or in the progress box) or fails leaves the open
// project, its temporary file and the target as they were.
TEST_F(MainModelTest, ACancelledOrFailedSaveAsKeepsTheProjectAndWritesNothing) {
    MakeProject(TempName());
    ASSERT_TRUE(Install(TempName()));
    Model.Edit([&] { FirstLayer()->SetLeft(170); });
    const QString target = ProjectName(QStringLiteral("libro.Qrv"));
    // The rows stop at successive points: an empty name ends the command at the name dialog,
    // mrCancel answers the progress box without starting the save, and the last row starts it for
    // a folder that does not exist. All share one open project, so each row also relies on the one
    // before having left it usable.
    struct {
        const char* What;
        QString Name;
        int ProgressAnswer;  // what the progress box ends with; mrNone runs the save
    } cases[] = {{"name dialog cancelled", QString(), mrNone},
                 {"progress box cancelled", target, mrCancel},
                 {"folder missing", Dir.filePath(QStringLiteral("falta/libro.Qrv")), mrNone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Model.AskSaveAsName = [&](const QString&, bool) { return c.Name; };
        TScriptedDialogs dialogs([&](QDialog& ADialog) {
            if (c.ProgressAnswer != mrNone) {
                return c.ProgressAnswer;
            }
            auto& progress = dynamic_cast<TSaveAlbumDlg&>(ADialog);
            // The script stands in for the dialog's own run, so it starts the save itself.
            progress.Start();
            // The result stays mrNone until the save ends. Events must be processed meanwhile,
            // since the worker's outcome reaches the dialog through them; each pass takes at most
            // about 10 ms.
            while (progress.result() == mrNone) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            return progress.result();
        });
        Model.RunSaveAs = [](TObjectStorage& AStore, const QString& AFileName) {
            return ExecuteSaveAlbum(nullptr, AStore, AFileName);
        };
        // A failed save may come back as false or as an exception. Only the missing folder may
        // throw; a cancelled save that throws fails the test.
        try {
            EXPECT_FALSE(Model.SaveCommand());
        } catch (const Exception&) {
            EXPECT_STREQ(c.What, "folder missing");
        }
        EXPECT_EQ(Model.FileName(), TempName());
        EXPECT_TRUE(QFileInfo::exists(TempName()));
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(Model.LockCount(), 0);
        // The flag must be cleared on every way out, including the exception.
        EXPECT_EQ(Model.CreationFlags() & TMainModel::cfSaveAsRunning, 0);
        EXPECT_EQ(FirstLayer()->Left(), 170);
    }
}

// The exit question: Cancel stays, No closes, Yes closes only once the save is confirmed.
TEST_F(MainModelTest, TheWindowClosesOnlyAfterAConfirmedSave) {
    MakeProject(TempName());
    ASSERT_TRUE(Install(TempName()));
    Model.Edit([&] { FirstLayer()->SetLeft(170); });
    const QString target = ProjectName(QStringLiteral("libro.Qrv"));
    // The callbacks capture chosen and saveWorks by reference, so each row changes their behaviour
    // without installing them again.
    QString chosen;
    bool saveWorks = false;
    Model.AskSaveAsName = [&](const QString&, bool) { return chosen; };
    Model.RunSaveAs = [&](TObjectStorage& AStore, const QString& AFileName) {
        if (!saveWorks) {
            return false;
        }
        AStore.SaveToFile(AFileName);
        return true;
    };
    // The row that saves comes last, because it moves the project to the target and leaves nothing
    // to ask about. The rows before it must leave the temporary file in place.
    struct {
        const char* What;
        int Answer;
        QString Name;
        bool SaveWorks;
        bool Closes;
    } cases[] = {{"Cancel", mrCancel, QString(), false, false},
                 {"Yes, Save As cancelled", mrYes, QString(), false, false},
                 {"Yes, save fails", mrYes, target, false, false},
                 {"Yes, saved", mrYes, target, true, true}};
    int asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Answer = c.Answer;
        chosen = c.Name;
        saveWorks = c.SaveWorks;
        EXPECT_EQ(Model.CloseQuery(), c.Closes);
        // Counts up along with the rows, so each CloseQuery must ask exactly once: 1, 2, 3, 4.
        EXPECT_EQ(Asked, ++asked);
        EXPECT_FALSE(Model.CloseAfterSave());
        EXPECT_TRUE(QFileInfo::exists(c.Closes ? target : TempName()));
    }
    EXPECT_FALSE(QFileInfo::exists(TempName()));
    Model.ReleaseProject();
    EXPECT_EQ(LeftInFile(target), 170);
}

TEST_F(MainModelTest, TheExitQuestionIsAskedOnlyWhenSomethingWouldBeLost) {
    const QString name = ProjectName(QStringLiteral("libro.Qrv"));
    MakeProject(name);
    ASSERT_TRUE(Install(name));
    // A project saved in its own place and not edited closes without a question; the edit below is
    // what brings it up.
    EXPECT_TRUE(Model.CloseQuery());
    EXPECT_EQ(Asked, 0);
    Model.Edit([&] { FirstLayer()->SetLeft(170); });
    Answer = mrNo;
    EXPECT_TRUE(Model.CloseQuery());
    EXPECT_EQ(Asked, 1);
}

TEST_F(MainModelTest, ReplacingAProjectThatNeedsSavingAsksFirst) {
    MakeProject(TempName());
    const QString other = ProjectName(QStringLiteral("otro.Qrv"));
    MakeProject(other);
    ASSERT_TRUE(Install(TempName()));
    // Nothing has been edited: a temporary project needs saving merely by being temporary. Cancel
    // must leave it open with its file on disk.
    Answer = mrCancel;
    EXPECT_FALSE(Install(other));
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Model.FileName(), TempName());
    EXPECT_TRUE(QFileInfo::exists(TempName()));
    // No gives the temporary project up, so its file is deleted once the other project is in.
    Answer = mrNo;
    EXPECT_TRUE(Install(other));
    EXPECT_EQ(Model.FileName(), other);
    EXPECT_FALSE(QFileInfo::exists(TempName()));
}

TEST_F(MainModelTest, AProjectThatFailsToInstallLeavesTheOpenOne) {
    const QString name = ProjectName(QStringLiteral("libro.Qrv"));
    const QString other = ProjectName(QStringLiteral("otro.Qrv"));
    MakeProject(name);
    MakeProject(other);
    ASSERT_TRUE(Install(name));
    // Index 1 tells a sheet that was kept from one reset to 0 by the failed install.
    Model.SetSheet(Model.Sheets()->Get(1));
    // Set only after the first install, so just the second one fails. The open project must not be
    // let go before the new one has been prepared.
    Model.OnPrepareProject = [](TCustomAlbumStorage&) { throw Exception(QStringLiteral("Error install needed files for product")); };
    EXPECT_THROW(Install(other), Exception);
    EXPECT_EQ(Model.FileName(), name);
    EXPECT_EQ(Model.SheetIndex(), 1);
    EXPECT_EQ(CurrentProject, name);
    // The old project must still accept edits, not merely be named as the open one.
    Model.Edit([&] { FirstLayer()->SetLeft(130); });
    EXPECT_EQ(FirstLayer()->Left(), 130);
}

TEST(SaveAlbumAsDlg, TypedNamesAreResolvedInTheFolderShown) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString folder = dir.path();
    // The extension is added unless the name already ends in it in any case, so "libro.txt" gains
    // a second one and "libro.QRV" stays as typed. An empty result means refusal: the folder is
    // missing, or nothing is left in front of the extension.
    struct {
        const char* Typed;
        QString Expected;
    } cases[] = {{"libro", folder + QStringLiteral("/libro.Qrv")},
                 {"libro.QRV", folder + QStringLiteral("/libro.QRV")},
                 {"libro.txt", folder + QStringLiteral("/libro.txt.Qrv")},
                 {"sub/libro", folder + QStringLiteral("/sub/libro.Qrv")},
                 {"falta/libro", QString()},
                 {".Qrv", QString()},
                 {"", QString()}};
    for (const auto& c : cases) {
        EXPECT_EQ(TSaveAlbumAsDlg::ResolveFileName(folder, QString::fromUtf8(c.Typed), QStringLiteral(".Qrv")),
                  c.Expected)
            << c.Typed;
    }
}

TEST(SaveAlbumAsDlg, TheDialogNeverChangesTheCurrentFolder) {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    const QString existing = dir.filePath(QStringLiteral("libro.Qrv"));
    // Opening for writing creates an empty file, and the unnamed QFile closes it at the end of the
    // statement.
    QFile(existing).open(QIODevice::WriteOnly);
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        auto& dialog = dynamic_cast<TSaveAlbumAsDlg&>(ADialog);
        EXPECT_EQ(dialog.InitialDir(), dir.path());
        // A bare name, which must be resolved against the folder the dialog shows and not the
        // process's current folder.
        dialog.NameEdit()->setText(QStringLiteral("otro"));
        dialog.OkBtnClick();
        return dialog.result();
    });
    EXPECT_EQ(ExecuteSaveAlbumAs(nullptr, existing, false), dir.filePath(QStringLiteral("otro.Qrv")));
    EXPECT_EQ(QDir::currentPath(), before);
}

// The name has the keys as the dialog opens: Enter saves under the name shown.
TEST(SaveAlbumAsDlg, EnterRightAfterOpeningTakesTheNameShown) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("libro.Qrv"));
    QFile(existing).open(QIODevice::WriteOnly);
    TSaveAlbumAsDlg dialog;
    // Set by hand because the dialog is built directly here instead of through ExecuteSaveAlbumAs.
    dialog.FDefaultExt = QStringLiteral(".Qrv");
    dialog.SetFileName(existing);
    dialog.show();
    // Lets the events of showing the dialog be handled before the focus is checked.
    QApplication::processEvents();
    ASSERT_EQ(dialog.focusWidget(), dialog.NameEdit());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the result is ready on the next line.
    QApplication::sendEvent(dialog.focusWidget(), &enter);
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(dialog.FileName(), existing);
}

TEST(SaveAlbumDlg, TheProgressTextChangesWithTheWholePercentage) {
    // A total of zero gives 0 instead of a division by zero. The fraction is cut, not rounded:
    // 1048575 of 2097152 is 49.99995 percent and gives 49, while one byte more is exactly half and
    // gives 50.
    EXPECT_EQ(TSaveAlbumDlg::Percent(0, 0), 0);
    EXPECT_EQ(TSaveAlbumDlg::Percent(1048575, 2097152), 49);
    EXPECT_EQ(TSaveAlbumDlg::Percent(1048576, 2097152), 50);
}

// The start-up hands a project named on the command line to the main window, which shows its first sheet.
TEST(MainViewEntry, TheProjectOfTheStartUpIsShownInTheMainWindow) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("libro.Qrv"));
    {
        // The inner block ends the store before the start-up loads the same file.
        TCustomAlbumStorage store(name);
        TAlbum* album = store.Album();
        TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
        album->Sheets()->Add(sheet);
        store.Save();
    }
    // The view has to exist before ShowMainView hands it the project; DestroyMainView below sets
    // mainView back to null.
    MainViewEntry().CreateMainView();
    ASSERT_NE(mainView, nullptr);
    EXPECT_TRUE(MainViewEntry().ShowMainView(ProjectLoader(name)));
    EXPECT_TRUE(mainView->isVisible());
    EXPECT_EQ(mainView->Model().FileName(), name);
    EXPECT_EQ(mainView->Model().SheetIndex(), 0);
    EXPECT_TRUE(mainView->ActionSaveAlbum()->isEnabled());
    EXPECT_FALSE(mainView->ActionUndo()->isEnabled());
    // Whatever the store says, the window asks through the dialog factory and closes on No.
    TScriptedDialogs dialogs([](QDialog&) { return mrNo; });
    EXPECT_TRUE(mainView->close());
    MainViewEntry().DestroyMainView();
    EXPECT_EQ(mainView, nullptr);
    // There is no fixture here to restore the globals, so what opening the project left in them is
    // cleared by hand.
    CurrentProject.clear();
    RecentFiles.clear();
}

// The save question's title names what is being done: leaving the program, or closing the project for
// another one.
TEST(MainViewEntry, TheSaveQuestionIsTitledByWhatItPrecedes) {
    MainViewEntry().CreateMainView();
    ASSERT_NE(mainView, nullptr);
    QStringList asked;
    // Joins title and text into one string, so each question is compared as a whole and a right
    // text under the wrong title fails.
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        asked << ADialog.windowTitle() + QLatin1Char('|') +
                     ADialog.findChild<QLabel*>(QStringLiteral("Info"))->text();
        return int(mrCancel);
    });
    // Both questions are called directly, with no project open. Their answers do not matter here,
    // but their order does, as it is the order of the expected list.
    mainView->Model().AskSaveChanges();
    mainView->Model().AskSaveBeforeReplace();
    EXPECT_EQ(
        asked,
        (QStringList{
            QStringLiteral("Salir del programa|¿Desea guardar los cambios antes de salir del programa?"),
            QStringLiteral("Cerrar el proyecto|¿Desea guardar los cambios del proyecto abierto antes "
                           "de cerrarlo?")}));
    MainViewEntry().DestroyMainView();
}

}  // namespace
}  // namespace brv

