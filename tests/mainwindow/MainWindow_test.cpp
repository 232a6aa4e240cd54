// The main window with its real canvas: a project handed over from the command line, a layer picked and
// moved with the mouse, undo, redo, save and reopen; gestures grouped under one command; the busy lock; the
// zoom steps and the sheet navigation; the store's notifications from another thread; and the program killed
// while it saves, started again on the same project.
// labels: mainwindow
#include "SpreadsProject.h"
#include "UserEnvironment.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "app/StartUp.h"
#include "catalog/SQLite.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.View.h"
#include "rtl/Math.h"
#include "skin/SkinForm.h"
#include "view/Album.View.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace brv {
namespace {

int LeftInFile(const QString& AFileName) {
    TCustomAlbumStorage store(AFileName);
    return store.Album()->Sheets()->Get(0)->Layers()->Get(0)->Left();
}

class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString SavedUserData = UserDataFolder;
    QString SavedProjects = ProjectsFolder;
    QString Name;

    void SetUp() override {
        UserDataFolder = Dir.filePath(QStringLiteral("user"));
        ProjectsFolder = Dir.filePath(QStringLiteral("projects"));
        QDir().mkpath(UserDataFolder + QStringLiteral("/tmp"));
        QDir().mkpath(ProjectsFolder);
        Name = ProjectsFolder + QStringLiteral("/libro.Qrv");
        MakeSpreadsProject(Name, Dir.path());
        // The project named on the command line, handed to the window as the start-up does.
        MainViewEntry().CreateMainView();
        ASSERT_NE(mainView, nullptr);
        // A failing command fails the test instead of showing its error.
        TmainView::CommandRunner = [](const std::function<void()>& ACommand) {
            ACommand();
            return true;
        };
        ASSERT_TRUE(MainViewEntry().ShowMainView(ProjectLoader(Name)));
        mainView->resize(1100, 760);
        QApplication::processEvents();
        Viewer = qobject_cast<TAlbumViewer*>(mainView->Canvas()->Widget());
        ASSERT_NE(Viewer, nullptr);
        Paint();
    }
    void TearDown() override { EndMainWindowTest(SavedUserData, SavedProjects); }

    TMainModel& Model() { return mainView->Model(); }
    TLayer* Box() { return Model().Sheet()->Layers()->Get(0); }
    // Everything drawn again, as the window's next paint does.
    void Paint() {
        Viewer->Relayout();
        Viewer->BackBuffer();
        QApplication::processEvents();
    }
    QPoint OnScreen(TPoint ASheet) const {
        const TPoint p = Viewer->Bmp2Scr(ASheet);
        return {p.X, p.Y};
    }

    TAlbumViewer* Viewer = nullptr;
};

TEST_F(MainWindowTest, ALayerMovedWithTheMouseUndoesRedoesAndIsSaved) {
    EXPECT_EQ(Model().FileName(), Name);
    EXPECT_EQ(Viewer->Layers(), Model().Layers());
    // Drawing the boxes for the screen is no change of the project.
    EXPECT_FALSE(Model().NeedsSaving());
    EXPECT_FALSE(Model().CanUndo());

    // A click picks the box; its centre holds the move grip.
    const TRect before = Box()->BoundRect();
    const QPoint centre = OnScreen(Box()->GetCenter());
    QTest::mouseClick(Viewer->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(Model().Layer(), Box());
    EXPECT_EQ(Viewer->CurrentLayer(), Box());
    Paint();
    EXPECT_FALSE(Model().CanUndo());

    // Dragged 60 screen pixels right, in three steps.
    const int dx = 60;
    QTest::mousePress(Viewer->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    for (int step = 1; step <= 3; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(step * dx / 3, 0)),
                         Viewer->viewport()->mapToGlobal(QPointF(centre + QPoint(step * dx / 3, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Viewer->viewport(), &move);
        Paint();
    }
    QTest::mouseRelease(Viewer->viewport(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(dx, 0));
    // The box keeps its size and row; its left edge follows the pointer (one screen pixel is 100 / zoom
    // sheet pixels).
    const TRect moved = Box()->BoundRect();
    const double perPixel = 100.0 / Viewer->Zoom();
    EXPECT_NEAR(moved.Left - before.Left, dx * perPixel, 2 * perPixel);
    EXPECT_NEAR(moved.Top, before.Top, perPixel);
    EXPECT_EQ(moved.Width(), before.Width());
    EXPECT_TRUE(Model().CanUndo());
    EXPECT_TRUE(Model().NeedsSaving());
    Paint();

    // The gesture is one undo step: painting and picking added none.
    mainView->ActionUndo()->trigger();
    EXPECT_EQ(Box()->BoundRect(), before);
    EXPECT_FALSE(Model().CanUndo());
    EXPECT_TRUE(mainView->ActionRedro()->isEnabled());
    Paint();
    mainView->ActionRedro()->trigger();
    EXPECT_EQ(Box()->BoundRect(), moved);
    Paint();

    mainView->ActionSaveAlbum()->trigger();
    Paint();
    EXPECT_FALSE(Model().NeedsSaving());
    EXPECT_FALSE(Model().CanUndo());
    // Nothing is left to ask about when the window closes.
    int asked = 0;
    {
        TScriptedDialogs dialogs([&](QDialog&) {
            ++asked;
            return int(mrCancel);
        });
        EXPECT_TRUE(mainView->close());
        MainViewEntry().DestroyMainView();
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(LeftInFile(Name), moved.Left);
}

TEST_F(MainWindowTest, GesturesUnderOneCommandUndoAsOneStep) {
    const TRect before = Box()->BoundRect();
    Model().Edit([&] {
        TLayer* box = Box();
        box->Offset(30, 0);
        Model().LayerChanged(box, TMainModel::lcMoved);
        box->Offset(0, 40);
        Model().LayerChanged(box, TMainModel::lcMoved);
        box->SetBoundRect(TRect(box->Left(), box->Top(), box->Right() + 50, box->Bottom()));
        Model().LayerChanged(box, TMainModel::lcResized);
    });
    EXPECT_EQ(Box()->BoundRect(), TRect(230, 240, 880, 640));
    EXPECT_EQ(Model().LockCount(), 0);
    EXPECT_EQ(Model().LockRelease(), 0);
    mainView->ActionUndo()->trigger();
    EXPECT_EQ(Box()->BoundRect(), before);
    EXPECT_FALSE(Model().CanUndo());
}

TEST_F(MainWindowTest, TheBusyLockDisablesTheWindowOnceAndRefusesAnUnlockTooMany) {
    EXPECT_TRUE(mainView->isEnabled());
    Model().Lock();
    Model().Lock();
    EXPECT_FALSE(mainView->isEnabled());
    Model().UnLock();
    EXPECT_FALSE(mainView->isEnabled());
    Model().UnLock();
    EXPECT_TRUE(mainView->isEnabled());
    try {
        Model().UnLock();
        ADD_FAILURE() << "an unlock without lock passed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unlock logical error"));
    }
}

TEST_F(MainWindowTest, ZoomStepsAndSheetNavigation) {
    struct {
        double From;
        bool Enlarge;
        double To;  // 0: no step
    } steps[] = {{13, false, 12.15}, {100, true, 200}, {100, false, 66.7}, {1600, true, 0},
                 {1, false, 0},      {0.5, true, 1},   {1700, false, 1600}};
    for (const auto& s : steps) {
        EXPECT_EQ(NextZoomStep(s.From, s.Enlarge), s.To) << s.From << (s.Enlarge ? " up" : " down");
    }
    QAction* reduce = mainView->FindAction(QStringLiteral("ZoomIn"));
    QAction* enlarge = mainView->FindAction(QStringLiteral("ZoomOut"));
    ASSERT_NE(reduce, nullptr);
    ASSERT_NE(enlarge, nullptr);
    mainView->SetZoomPercent(13);
    reduce->trigger();
    EXPECT_DOUBLE_EQ(Viewer->Zoom(), 12.15);
    mainView->SetZoomPercent(5000);
    EXPECT_DOUBLE_EQ(Viewer->Zoom(), 1600);
    enlarge->trigger();
    EXPECT_DOUBLE_EQ(Viewer->Zoom(), 1600);
    mainView->SetZoomPercent(0.2);
    EXPECT_DOUBLE_EQ(Viewer->Zoom(), 1);
    reduce->trigger();
    EXPECT_DOUBLE_EQ(Viewer->Zoom(), 1);

    struct {
        const char* Action;
        int Expected;
    } moves[] = {{"ActionPreviousPage", 0}, {"ActionNextPage", 1}, {"ActionNextPage", 1},
                 {"ActionFirstPage", 0},    {"ActionLastPage", 1}, {"ActionPreviousPage", 0}};
    for (const auto& m : moves) {
        mainView->FindAction(QLatin1String(m.Action))->trigger();
        EXPECT_EQ(Model().SheetIndex(), m.Expected) << m.Action;
        EXPECT_EQ(mainView->SheetList()->SelectedIndex(), m.Expected) << m.Action;
        EXPECT_EQ(Viewer->Layers(), Model().Layers());
    }
    // Showing another sheet changes nothing in the project.
    Paint();
    EXPECT_FALSE(Model().NeedsSaving());
}

TEST_F(MainWindowTest, StoreNotificationsCountOnlyOnTheMainThread) {
    int refreshed = 0;
    Model().OnControlsChanged = [&] { ++refreshed; };
    std::thread worker([&] { Model().ProjectSaved(Model().Project()); });
    worker.join();
    EXPECT_EQ(refreshed, 0);
    Model().ProjectSaved(Model().Project());
    EXPECT_EQ(refreshed, 1);
    TmainView* view = mainView;
    Model().OnControlsChanged = [view] { view->UpdateControls(); };
}

// Layers whose values were never worked out (an image box placed by a tool, a photo box without its
// low-resolution mark) work them out when they are first drawn; the drawing is not an edit: nothing needs saving and nothing can be undone, also once a click
// committed the current sheet.
TEST_F(MainWindowTest, DrawingALayerForTheFirstTimeIsNoEdit) {
    const QString name = ProjectsFolder + QStringLiteral("/cajas.Qrv");
    {
        TCustomAlbumStorage store(name);
        TAlbum* album = store.Album();
        album->SetPixelsPerInch(254);
        TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
        album->Sheets()->Add(sheet);
        sheet->SetWidth(1000);
        sheet->SetHeight(800);
        TPage* page = TAlbumObject::Create<TPage>(&store);
        sheet->Pages()->Add(page);
        page->SetBoundRect(TRect(0, 0, 1000, 800));
        TImageBox* box = TAlbumObject::Create<TImageBox>(&store);
        sheet->Layers()->Add(box);
        box->SetBoundRect(TRect(100, 100, 400, 300));
        // A photo box whose low-resolution mark was never worked out for its photo: drawing works it out.
        auto* frame = TAlbumObject::Create<TFrameBox>(&store);
        sheet->Layers()->Add(frame);
        frame->SetBoundRect(TRect(500, 100, 900, 400));
        ASSERT_TRUE(frame->LoadFromFile(Dir.filePath(QStringLiteral("foto.jpg"))));
        frame->SetLowResInfo(99);
        store.Save();
    }
    ASSERT_TRUE(mainView->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
    EXPECT_FALSE(Model().NeedsSaving());
    Paint();
    EXPECT_FALSE(Model().NeedsSaving());
    QTest::mouseClick(Viewer->viewport(), Qt::LeftButton, Qt::NoModifier, OnScreen(TPoint(250, 200)));
    EXPECT_EQ(Model().Layer(), Model().Sheet()->Layers()->Get(0));
    Paint();
    QTest::mouseClick(Viewer->viewport(), Qt::LeftButton, Qt::NoModifier, OnScreen(TPoint(900, 700)));
    EXPECT_EQ(Model().Layer(), nullptr);
    EXPECT_FALSE(Model().NeedsSaving());
    EXPECT_FALSE(Model().CanUndo());
}

// The demo catalogue's fold lays out as the album's fold rule reads it: columns, rows, one reduction per
// column and per row, then the page numbers of even and of odd sheets.
TEST(DemoCatalogue, TheFoldValueHasTheLayoutTheAlbumReads) {
    TSQLiteConnection db(QStringLiteral(BRV_SHARE_DIR "/Brevane.db"));
    const auto folds = db.Query(QStringLiteral("SELECT Value FROM LeafletFolds WHERE ID = 1"));
    folds->First();
    ASSERT_FALSE(folds->Eof());
    const QByteArray value = folds->FieldByName(QStringLiteral("Value")).AsBytes();
    ASSERT_EQ(value.size() % 4, 0);
    std::vector<int> ints;
    for (qsizetype i = 0; i < value.size(); i += 4) {
        ints.push_back(qFromLittleEndian<qint32>(value.constData() + i));
    }
    ASSERT_GE(ints.size(), 2u);
    const int c = ints[0];
    const int r = ints[1];
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(ints.size(), size_t(2 + c + r + 2 * r * c));
}

// The program saves edits in a loop and is killed; started again, it opens the project with every save it
// reported as completed.
TEST(MainProgram, AKilledProgramLosesNoCompletedSave) {
    TUserEnvironment env;
    const QString name = env.Path(QStringLiteral("libro.Qrv"));
    MakeSpreadsProject(name, env.Path(QString()));
    const int start = LeftInFile(name);

    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("BRV_TEST_SAVE_LOOP"), QStringLiteral("100000"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(BRV_PROGRAM), {name});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    while (output.count("saved ") < 25 && timer.elapsed() < 60000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(1000);
        output += program.readAllStandardOutput();
    }
    ASSERT_EQ(program.state(), QProcess::Running) << output.toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    program.waitForFinished();
    output += program.readAllStandardOutput();
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    int lastSaved = -1;
    int saves = 0;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("saved ")) {
            lastSaved = line.mid(6).toInt();
            ++saves;
            EXPECT_EQ(lastSaved, start + saves);
        }
    }
    ASSERT_GE(saves, 25);

    // Started again on the project: it opens, with the last reported save or the one after it (done but not
    // yet reported when the program was killed).
    environment.insert(QStringLiteral("BRV_TEST_SAVE_LOOP"), QStringLiteral("0"));
    QProcess again;
    again.setProcessEnvironment(environment);
    again.start(QStringLiteral(BRV_PROGRAM), {name});
    ASSERT_TRUE(again.waitForFinished(60000))
        << again.readAllStandardOutput().toStdString() << again.readAllStandardError().toStdString();
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0);
    const QByteArray report = again.readAllStandardOutput();
    const qsizetype at = report.indexOf("left ");
    ASSERT_GE(at, 0) << report.toStdString();
    const int left = report.mid(at + 5).split('\n').value(0).toInt();
    EXPECT_GE(left, lastSaved);
    EXPECT_LE(left, lastSaved + 1);
    EXPECT_EQ(LeftInFile(name), left);
}

// The program run by a test never waits on a modal dialog: closing a project whose file still holds undo
// history (as a kill during a save leaves it) ends the program instead of waiting for an answer.
TEST(MainProgram, AProgramUnderTestNeverWaitsOnADialog) {
    TUserEnvironment env;
    const QString name = env.Path(QStringLiteral("historia.Qrv"));
    MakeSpreadsProject(name, env.Path(QString()));
    {
        TCustomAlbumStorage store(name);
        store.Album()->Sheets()->Get(0)->Layers()->Get(0)->Offset(5, 0);
        store.Save(true);  // a release: the file keeps the history until the next permanent save
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("BRV_TEST_SAVE_LOOP"), QStringLiteral("0"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(BRV_PROGRAM), {name});
    ASSERT_TRUE(program.waitForStarted());
    const bool ended = program.waitForFinished(60000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program waits: " << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardOutput().contains("left 205"));
}

// The program on AFileName with the save loop going, sent SIGTERM after three saves: it ends normally with 0.
// AOutput gets what it wrote.
void TerminateAfterThreeSaves(const QString& AFileName, QByteArray& AOutput) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("BRV_TEST_SAVE_LOOP"), QStringLiteral("100000"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(BRV_PROGRAM), {AFileName});
    ASSERT_TRUE(program.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    while (AOutput.count("saved ") < 3 && timer.elapsed() < 60000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(1000);
        AOutput += program.readAllStandardOutput();
    }
    ASSERT_EQ(program.state(), QProcess::Running) << AOutput.toStdString();
    program.terminate();
    const bool ended = program.waitForFinished(30000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << "SIGTERM ignored";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    AOutput += program.readAllStandardOutput();
}

// SIGTERM ends the program: a normal exit, and the project holds the last save.
TEST(MainProgram, SigtermClosesTheProgram) {
    TUserEnvironment env;
    const QString name = env.Path(QStringLiteral("termino.Qrv"));
    MakeSpreadsProject(name, env.Path(QString()));
    QByteArray output;
    ASSERT_NO_FATAL_FAILURE(TerminateAfterThreeSaves(name, output));
    const qsizetype at = output.lastIndexOf("saved ");
    ASSERT_GE(at, 0);
    const int lastSaved = output.mid(at + 6).split('\n').value(0).toInt();
    EXPECT_GE(LeftInFile(name), lastSaved);
}

// SIGTERM ends the program without a question and leaves what a kill leaves: a new project the window
// showed stays, marked as the customer's, for the next start to offer. (Saving a new project asks for a
// name, which nobody gives: the edits go on in the window.)
TEST(MainProgram, SigtermLeavesANewProjectForTheNextStart) {
    TUserEnvironment env;
    const QString folder = env.UserDataFolder() + QStringLiteral("/tmp");
    QDir().mkpath(folder);
    const QString name = folder + QStringLiteral("/{8d6f0c9a-3b1e-4a5c-9f0a-0d1c2c3d4e5f}.Qrv");
    const QString mark = folder + QStringLiteral("/{8d6f0c9a-3b1e-4a5c-9f0a-0d1c2c3d4e5f}.shown");
    MakeSpreadsProject(name, env.Path(QString()));
    {
        // A window showed it in an earlier run, which died.
        QFile shown(mark);
        ASSERT_TRUE(shown.open(QIODevice::WriteOnly));
    }
    QByteArray output;
    ASSERT_NO_FATAL_FAILURE(TerminateAfterThreeSaves(name, output));
    EXPECT_TRUE(QFileInfo::exists(name)) << "the new project was deleted";
    EXPECT_TRUE(QFileInfo::exists(mark));
    EXPECT_GE(LeftInFile(name), 200) << "the project opens, at an edit or at the start";
}

}  // namespace
}  // namespace brv
