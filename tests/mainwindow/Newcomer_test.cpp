// The main window as a new user meets it: the program started in a fresh home (no settings, no projects),
// the start-up run as the program runs it, the demo project shown, and the window driven with the mouse and
// the keyboard. Every dialog goes through a script that records it, so no test waits on a modal dialog.
// labels: newcomer
#include "UserEnvironment.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "app/DemoProject.h"
#include "app/Program.h"
#include "app/StartUp.h"
#include "catalog/Products.h"
#include "catalog/SQLite.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/OpenAlbum.h"
#include "mainwindow/SaveAlbumAs.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.View.h"
#include "skin/SkinForm.h"
#include "view/Album.View.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace brv {
namespace {

// ---------------------------------------------------------------------------------------------------------
// The process: a fresh home, the program set up as it starts, the shipped catalogue without services.

class TNewcomerProcess : public ::testing::Environment {
public:
    void SetUp() override {
        Home = std::make_unique<TUserEnvironment>();
        QDir().mkpath(QFileInfo(Home->UserSettings()).absolutePath());
        QFile settings(Home->UserSettings());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // No service hosts: the start-up asks no server and the demo catalogue serves.
        settings.write("[Services]\nWebServiceURL=\nRetailURL=\nRestURL=\n");
        settings.close();
        ASSERT_TRUE(SetUpProgram({QCoreApplication::applicationFilePath()}));
    }
    void TearDown() override {
        TearDownProgram();
        Home.reset();
    }
    static inline std::unique_ptr<TUserEnvironment> Home;
};

[[maybe_unused]] ::testing::Environment* const kProcess = ::testing::AddGlobalTestEnvironment(new TNewcomerProcess);

// Texts that must never reach the screen: a text-table number in braces, or an internal name.
bool IsInternalText(const QString& AText, const QString& AObjectName) {
    static const QRegularExpression placeholder(QStringLiteral("\\{\\d+\\}"));
    static const QRegularExpression internal(
        QStringLiteral("^(Action[A-Z]\\w*|\\w+(Mnu|Btn|Button|Chk|Lbl|Menu|MenuItem)|FailSafe|OkButton)$"));
    const QString text = QString(AText).remove(QLatin1Char('&'));
    return placeholder.match(text).hasMatch() || internal.match(text).hasMatch() ||
           (!AObjectName.isEmpty() && text == AObjectName);
}

// Every text a window shows: its title, its widgets' texts and tool tips, its actions and menus.
std::vector<std::pair<QString, QString>> ShownTexts(QWidget& AWindow) {
    std::vector<std::pair<QString, QString>> texts;
    auto add = [&](const QString& AText, QObject* AObject) {
        if (!AText.isEmpty()) {
            texts.emplace_back(AText, AObject->objectName());
        }
    };
    add(AWindow.windowTitle(), &AWindow);
    for (QWidget* widget : AWindow.findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            add(button->text(), button);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            add(label->text(), label);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i) {
                add(combo->itemText(i), combo);
            }
            add(combo->placeholderText(), combo);
            add(combo->currentText(), combo);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            add(edit->text(), edit);
        } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
            add(menu->title(), menu);
        }
        add(widget->toolTip(), widget);
    }
    for (QAction* action : AWindow.findChildren<QAction*>()) {
        if (action->isVisible()) {
            add(action->text(), action);
        }
    }
    return texts;
}

void ExpectNoInternalText(QWidget& AWindow) {
    for (const auto& [text, name] : ShownTexts(AWindow)) {
        EXPECT_FALSE(IsInternalText(text, name)) << "\"" << text.toStdString() << "\" on " << name.toStdString()
                                                 << " of " << AWindow.objectName().toStdString();
    }
}

// ---------------------------------------------------------------------------------------------------------
// One start of the program as a new user makes it.

class NewcomerTest : public ::testing::Test {
protected:
    // Every dialog the program shows is recorded (its class and texts) and answered by Answer.
    struct TShownDialog {
        QString Name;
        QString Texts;
    };
    std::vector<TShownDialog> Shown;
    std::function<int(QDialog&)> Answer = [](QDialog&) { return int(mrCancel); };
    std::unique_ptr<TScriptedDialogs> Script;

    void SetUp() override {
        Script = std::make_unique<TScriptedDialogs>([this](QDialog& ADialog) {
            QStringList texts;
            for (const auto& [text, name] : ShownTexts(ADialog)) {
                (void)name;
                texts.append(text);
            }
            Shown.push_back({ADialog.objectName(), texts.join(QStringLiteral(" | "))});
            ExpectNoInternalText(ADialog);
            return Answer(ADialog);
        });
        // A new user: no project of a last run, none recent, and the demo not made yet (the first test of the
        // run makes it; the others start from a copy of that first one).
        CurrentProject.clear();
        RecentFiles.clear();
        SaveSettings();
        const QString demo = DemoProjectFileName();
        for (const QString& name : QDir(ProjectsFolder).entryList(QDir::Files)) {
            QFile::remove(QDir(ProjectsFolder).filePath(name));
        }
        if (QFileInfo::exists(PristineDemo())) {
            ASSERT_TRUE(QFile::copy(PristineDemo(), demo));
            QFile::setPermissions(demo, QFile::ReadOwner | QFile::WriteOwner);
        }
        TmainView::CommandRunner = [this](const std::function<void()>& ACommand) {
            try {
                ACommand();
                return true;
            } catch (const Exception& e) {
                Failures.append(e.Message());
            } catch (const std::exception& e) {
                Failures.append(QString::fromLocal8Bit(e.what()));
            }
            return false;
        };
    }
    void TearDown() override {
        if (mainView != nullptr) {
            Answer = [](QDialog&) { return int(mrNo); };
            MainViewEntry().DestroyMainView();
        }
        QApplication::processEvents();
        Script.reset();
        EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QStringLiteral("\n")).toStdString();
    }

    static QString PristineDemo() { return TNewcomerProcess::Home->Path(QStringLiteral("demo.Qrv")); }

    // The program's start-up with these arguments; the window it shows.
    TmainView& Start(const QStringList& AArguments = {}) {
        const TStartUpResult result =
            TStartUpFrm::Execute(QStringList{QCoreApplication::applicationFilePath()} + AArguments);
        EXPECT_FALSE(result.Terminate);
        EXPECT_TRUE(result.WindowShown);
        if (!QFileInfo::exists(PristineDemo()) && QFileInfo::exists(DemoProjectFileName())) {
            QFile::copy(DemoProjectFileName(), PristineDemo());
        }
        if (mainView == nullptr) {
            ADD_FAILURE() << "no main window";
            static TmainView none;
            return none;
        }
        QApplication::processEvents();
        Paint();
        return *mainView;
    }
    TmainView& Window() { return *mainView; }
    TMainModel& Model() { return mainView->Model(); }
    TAlbumViewer* Viewer() { return qobject_cast<TAlbumViewer*>(mainView->Canvas()->Widget()); }
    // Everything drawn again, as the window's next paint does.
    void Paint() {
        if (TAlbumViewer* viewer = Viewer()) {
            viewer->Relayout();
            viewer->BackBuffer();
        }
        QApplication::processEvents();
    }
    void Resize(int AWidth, int AHeight) {
        Window().setWindowState(Qt::WindowNoState);
        Window().resize(AWidth, AHeight);
        QApplication::processEvents();
        Paint();
    }
    QPoint OnScreen(TPoint ASheet) {
        const TPoint p = Viewer()->Bmp2Scr(ASheet);
        return {p.X, p.Y};
    }
    template <class T = QWidget>
    T* Control(const char* AName) {
        return Window().Control<T>(QLatin1String(AName));
    }
    QAction* Action(const char* AName) { return Window().FindAction(QLatin1String(AName)); }

    QStringList Failures;
};

// ---------------------------------------------------------------------------------------------------------
// The demo project and the files the user opens

// The first start shows the demo without a message, as a valid book of its product that needs no save.
TEST_F(NewcomerTest, TheDemoOpensWithoutAMessageAsAValidBookOfItsProduct) {
    Start();
    EXPECT_TRUE(Shown.empty()) << Shown.front().Texts.toStdString();
    ASSERT_NE(Model().Project(), nullptr);
    EXPECT_EQ(Model().FileName(), DemoProjectFileName());
    TAlbum* album = Model().Album();
    TProduct* product = Model().Product();
    ASSERT_NE(product, nullptr);
    EXPECT_GE(album->NumberOfPages(), product->NumberOfPagesMin());
    EXPECT_LE(album->NumberOfPages(), product->NumberOfPagesMax());
    EXPECT_TRUE(album->CheckNumberOfPages());
    EXPECT_EQ(album->HORZSIZE(), product->HORZSIZE());
    EXPECT_EQ(album->VERTSIZE(), product->VERTSIZE());
    // The page-count list shows the book's count.
    EXPECT_EQ(Control<QComboBox>("NumberOfPages")->currentText(), QString::number(album->NumberOfPages()));
    // Looking at every sheet changes nothing: closing asks nothing.
    for (int i = 0; i < Model().Sheets()->Count(); ++i) {
        Action("ActionNextPage")->trigger();
        Paint();
    }
    EXPECT_FALSE(Model().NeedsSaving());
    EXPECT_TRUE(Window().close());
    EXPECT_TRUE(Shown.empty());
}


// ---------------------------------------------------------------------------------------------------------
// Undo and redo restore exactly

// What a photo box is and how the sheet looks, as recorded before and after each gesture.
struct TBoxState {
    TRect Bounds;
    int Rotation = 0;
    int Width = 0;
    int Height = 0;
    TRect Trim;
    QImage Sheet;
};

class UndoRedoTest : public NewcomerTest {
protected:
    TFrameBox* Box() { return dynamic_cast<TFrameBox*>(Model().Sheet()->Layers()->Get(0)); }

    // The box's fields and the sheet as the canvas draws it (fitted, nothing picked: no grips drawn).
    TBoxState Record() {
        Model().SetLayer(nullptr);
        Window().FitCanvas();
        Paint();
        TBoxState state;
        TFrameBox* box = Box();
        state.Bounds = box->BoundRect();
        state.Rotation = box->Rotation();
        state.Width = box->Width();
        state.Height = box->Height();
        state.Trim = box->Trim();
        state.Sheet = Viewer()->BackBuffer().ToQImage().copy();
        return state;
    }
    static void ExpectSame(const TBoxState& AActual, const TBoxState& AExpected) {
        EXPECT_EQ(AActual.Bounds, AExpected.Bounds);
        EXPECT_EQ(AActual.Rotation, AExpected.Rotation);
        EXPECT_EQ(AActual.Width, AExpected.Width);
        EXPECT_EQ(AActual.Height, AExpected.Height);
        EXPECT_EQ(AActual.Trim, AExpected.Trim);
        ASSERT_EQ(AActual.Sheet.size(), AExpected.Sheet.size());
        int different = 0;
        for (int y = 0; y < AActual.Sheet.height(); ++y) {
            for (int x = 0; x < AActual.Sheet.width(); ++x) {
                different += AActual.Sheet.pixel(x, y) != AExpected.Sheet.pixel(x, y);
            }
        }
        EXPECT_EQ(different, 0) << "pixels drawn differently";

    }

    void Pick() {
        QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, Qt::NoModifier, OnScreen(Box()->GetCenter()));
        Paint();
        ASSERT_EQ(Model().Layer(), Box());
    }
    // The middle of the screen points where the canvas finds AGrip of the picked box.
    QPoint GripAt(TIEGrip AGrip) {
        const TRect box = Box()->ClientAreaBox;
        long sx = 0, sy = 0, n = 0;
        for (int y = box.Top - 30; y <= box.Bottom + 30; ++y) {
            for (int x = box.Left - 30; x <= box.Right + 30; ++x) {
                if (Viewer()->FindLayerGrip(x, y) == AGrip) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        }
        EXPECT_GT(n, 0) << "no grip " << AGrip;
        return n > 0 ? QPoint(int(sx / n), int(sy / n)) : OnScreen(Box()->GetCenter());
    }
    // A press, three moves and a release, as a hand drags.
    void Drag(QPoint AFrom, QPoint ABy) {
        QWidget* port = Viewer()->viewport();
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, AFrom);
        for (int step = 1; step <= 3; ++step) {
            const QPointF at = AFrom + ABy * step / 3;
            QMouseEvent move(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(port, &move);
            Paint();
        }
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, AFrom + ABy);
        Paint();
    }
};

// One gesture of the user on the photo box of the first sheet.
enum TGesture { gMove, gResize, gTurn, gNudge, gNudgeFar, gCropZoom };
struct TGestureStep {
    TGesture Gesture;
    TIEGrip Grip = ieNone;  // the grip of a resize
};

TEST_F(UndoRedoTest, EveryUndoAndRedoGivesBackTheBoxAndThePictureOfItsRelease) {
    Start();
    Resize(1280, 900);
    const std::vector<std::pair<const char*, std::vector<TGestureStep>>> sequences = {
        {"move, resize and turn", {{gMove}, {gResize, ieBottomRight}, {gTurn}}},
        {"two moves and a resize", {{gMove}, {gMove}, {gResize, ieBottomRight}}},
        {"a resize at each grip",
         {{gResize, ieTopLeft}, {gResize, ieTopRight}, {gResize, ieBottomLeft}, {gResize, ieLeftSide},
          {gResize, ieRightSide}, {gResize, ieTopSide}, {gResize, ieBottomSide}}},
        {"nudges with the arrow keys", {{gNudge}, {gNudgeFar}, {gNudge}}},
        {"crop zooms", {{gCropZoom}, {gCropZoom}}},
        {"turned, then moved, resized and zoomed",
         {{gTurn}, {gMove}, {gResize, ieTopLeft}, {gResize, ieRightSide}, {gCropZoom}, {gNudge}}},
    };
    for (const auto& [what, steps] : sequences) {
        SCOPED_TRACE(what);
        std::vector<TBoxState> states{Record()};
        for (const TGestureStep& step : steps) {
            Pick();
            switch (step.Gesture) {
                case gMove:
                    Drag(GripAt(ieMove), QPoint(37, 23));
                    break;
                case gResize:
                    Drag(GripAt(step.Grip), QPoint(step.Grip == ieTopSide || step.Grip == ieBottomSide ? 0 : 31,
                                                   step.Grip == ieLeftSide || step.Grip == ieRightSide ? 0 : 19));
                    break;
                case gTurn:
                    Drag(GripAt(ieRotation), QPoint(-40, 45));
                    break;
                case gNudge:
                case gNudgeFar:
                    // One arrow key with the move tool: a pixel of the screen, ten with Ctrl.
                    Action("ActionMoveLayer")->trigger();
                    QTest::keyClick(Viewer(), step.Gesture == gNudge ? Qt::Key_Right : Qt::Key_Down,
                                    step.Gesture == gNudge ? Qt::NoModifier : Qt::ControlModifier);
                    Action("ActionLayerSelection")->trigger();
                    break;
                case gCropZoom:
                    Action("ActionTrimIn")->trigger();
                    break;
            }
            states.push_back(Record());
            EXPECT_FALSE(states.back().Bounds == states[states.size() - 2].Bounds &&
                         states.back().Trim == states[states.size() - 2].Trim &&
                         states.back().Rotation == states[states.size() - 2].Rotation)
                << "the gesture changed nothing: " << states.size() - 1;
        }
        // Back step by step to where the sequence began, then forward again.
        for (size_t i = steps.size(); i-- > 0;) {
            SCOPED_TRACE("undo to " + std::to_string(i));
            ASSERT_TRUE(Action("ActionUndo")->isEnabled());
            Action("ActionUndo")->trigger();
            ExpectSame(Record(), states[i]);
        }
        for (size_t i = 1; i <= steps.size(); ++i) {
            SCOPED_TRACE("redo to " + std::to_string(i));
            ASSERT_TRUE(Action("ActionRedro")->isEnabled());
            Action("ActionRedro")->trigger();
            ExpectSame(Record(), states[i]);
        }
        // The next sequence starts from the last state: another sheet shown and back changes nothing.
        Action("ActionNextPage")->trigger();
        Action("ActionPreviousPage")->trigger();
        ExpectSame(Record(), states.back());
    }
}


// ---------------------------------------------------------------------------------------------------------
// Editing in the main window

// Undoing an edit made on another sheet shows that sheet; a commit shows the sheet's new picture in the
// navigator.
TEST_F(UndoRedoTest, UndoShowsTheSheetItChangesAndTheNavigatorShowsEachCommit) {
    Start();
    Resize(1280, 900);
    const QImage before = Window().SheetList()->ImagePicture(0);
    Pick();
    Drag(GripAt(ieMove), QPoint(-60, -40));
    EXPECT_NE(Window().SheetList()->ImagePicture(0), before) << "the navigator keeps the old picture";
    const QImage moved = Window().SheetList()->ImagePicture(0);
    for (int i = 0; i < 3; ++i) {
        Action("ActionNextPage")->trigger();
    }
    ASSERT_EQ(Model().SheetIndex(), 3);
    Action("ActionUndo")->trigger();
    EXPECT_EQ(Model().SheetIndex(), 0);
    EXPECT_EQ(Window().SheetList()->SelectedIndex(), 0);
    EXPECT_EQ(Viewer()->Layers(), Model().Sheets()->Get(0)->Layers());
    EXPECT_EQ(Window().SheetList()->ImagePicture(0), before);
    Action("ActionLastPage")->trigger();
    Action("ActionRedro")->trigger();
    EXPECT_EQ(Model().SheetIndex(), 0);
    EXPECT_EQ(Window().SheetList()->ImagePicture(0), moved);
}

// The arrow keys never move a locked layer or one that may not move; a free one moves.
TEST_F(UndoRedoTest, TheArrowKeysMoveOnlyAFreeLayer) {
    Start();
    Resize(1280, 900);
    Pick();
    Action("ActionMoveLayer")->trigger();
    struct {
        const char* What;
        bool Locked;
        bool Movable;
        bool Moves;
    } cases[] = {{"free", false, true, true}, {"locked", true, true, false}, {"not movable", false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Box()->SetLocked(c.Locked);
        Box()->SetMovable(c.Movable);
        const TRect bounds = Box()->BoundRect();
        Viewer()->SetCurrentLayer(Box());
        Viewer()->setFocus();
        QTest::keyClick(Viewer(), Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(Box()->BoundRect() != bounds, c.Moves);
        Box()->SetLocked(false);
        Box()->SetMovable(true);
    }
}

// In a project opened fail-safe, picking a photo box that holds its photo clears its invalid mark.
TEST_F(UndoRedoTest, PickingAPhotoBoxOfAFailSafeProjectClearsItsInvalidMark) {
    Start();
    Model().Project()->SetFailSafe(true);
    Box()->SetInvalidContent(true);
    Resize(1280, 900);
    Pick();
    EXPECT_FALSE(Box()->InvalidContent());
    // Without fail-safe the mark stays.
    Model().SetLayer(nullptr);
    Model().Project()->SetFailSafe(false);
    Box()->SetInvalidContent(true);
    Pick();
    EXPECT_TRUE(Box()->InvalidContent());
    Box()->SetInvalidContent(false);
}

}  // namespace
}  // namespace brv
