// The main window as a new user meets it: the program started in a fresh home (no settings, no projects),
// the start-up run as the program runs it, the demo project shown, and the window driven with the mouse and
// the keyboard. Every dialog goes through a script that records it, so no test waits on a modal dialog.
// labels: newcomer
#include "ChainPeer.h"
#include "FreshProgram.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Layers.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "app/DemoProject.h"
#include "wizard/Assistant.CustomizeSheet.h"
#include "wizard/Assistant.Dlg.h"
#include "wizard/Assistant.OpenMedia.h"
#include "wizard/Assistant.SelectCover.h"
#include "app/Program.h"
#include "app/StartUp.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.Styles.h"
#include "catalog/Entities.h"
#include "catalog/Products.h"
#include "catalog/SQLite.h"
#include "core/StringResources.h"
#include "dialogs/EditTextBox.h"
#include "dialogs/SelectColor.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/OpenAlbum.h"
#include "mainwindow/SaveAlbum.h"
#include "mainwindow/SaveAlbumAs.h"
#include "mainwindow/SidePanels.h"
#include "mainwindow/Stockers.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.Sheets.h"
#include "mainwindow/main.View.h"
#include "openimages/OpenImages.h"
#include "openimages/ThumbnailGrid.h"
#include "skin/SkinForm.h"
#include "skin/TipsAndTricks.h"
#include "skin/YesMessage.h"
#include "view/Album.View.h"
#include "wizard/Assistant.AutoManual.h"
#include "wizard/Assistant.CustomizeCalendar.h"
#include "wizard/Catalog.PaperSize.View.h"
#include "wizard/Catalog.Product.View.h"
#include "wizard/frames/Assistant.Frames.Grid.h"
#include "wizard/frames/Assistant.Frames.Item.h"
#include "wizard/frames/Assistant.Frames.Product.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace brv {
namespace {

// ---------------------------------------------------------------------------------------------------------
// The process: a fresh home, the program set up as it starts, the shipped catalogue without services.

using TNewcomerProcess = TFreshProgram;

[[maybe_unused]] ::testing::Environment* const kProcess =
    ::testing::AddGlobalTestEnvironment(new TNewcomerProcess);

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
        EXPECT_FALSE(IsInternalText(text, name))
            << "\"" << text.toStdString() << "\" on " << name.toStdString() << " of "
            << AWindow.objectName().toStdString();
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
        // Without a project the new-project wizard shows; the new user opens the demo project from it.
        if (AssistantDlg != nullptr && AssistantDlg->isVisible()) {
            AssistantDlg->DoOpenAlbum();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (OpenAlbumDlg != nullptr && OpenAlbumDlg->isVisible()) {
                OpenAlbumDlg->SelectFile(QFileInfo(DemoProjectFileName()).fileName());
                OpenAlbumDlg->OkBtnClick();
            }
            QApplication::processEvents();
        }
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
    // The window at 1280x900 on its first page, with a new text box from the palette (its editor cancelled).
    TRTFBox* NewTextBoxOnTheFirstPage() {
        Start();
        Resize(1280, 900);
        Action("ActionFirstPage")->trigger();
        Answer = [](QDialog&) { return int(mrCancel); };
        QTest::mouseClick(Control<QToolButton>("NewRTFBoxBtn"), Qt::LeftButton);
        return dynamic_cast<TRTFBox*>(Model().Layer());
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
    // "Guardar como" with AName typed and Enter pressed, as the user saves.
    void SaveAs(const QString& AName) {
        Answer = [AName](QDialog& ADialog) {
            auto* dialog = dynamic_cast<TSaveAlbumAsDlg*>(&ADialog);
            if (dialog == nullptr) {
                // The save's progress: it runs while the dialog shows and closes it when done.
                ADialog.show();
                EXPECT_TRUE(QTest::qWaitFor([&] { return !ADialog.isVisible(); }, 60000));
                return ADialog.result();
            }
            dialog->show();
            dialog->NameEdit()->setText(AName);
            QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
            const int result = dialog->result();
            dialog->hide();
            return result;
        };
        Action("ActionSaveAlbumAs")->trigger();
    }

    QStringList Failures;
    friend void ExpectTheDemoUntouched(NewcomerTest& ATest);
};

// The demo as it must open however it is reached: without a message, as a valid book of its product, and
// looking at every sheet leaves nothing to save.
void ExpectTheDemoUntouched(NewcomerTest& ATest) {
    EXPECT_TRUE(ATest.Shown.empty()) << ATest.Shown.front().Texts.toStdString();
    ASSERT_NE(ATest.Model().Project(), nullptr);
    EXPECT_EQ(ATest.Model().FileName(), DemoProjectFileName());
    TAlbum* album = ATest.Model().Album();
    TProduct* product = ATest.Model().Product();
    ASSERT_NE(product, nullptr);
    EXPECT_GE(album->NumberOfPages(), product->NumberOfPagesMin());
    EXPECT_LE(album->NumberOfPages(), product->NumberOfPagesMax());
    EXPECT_TRUE(album->CheckNumberOfPages());
    EXPECT_EQ(album->HORZSIZE(), product->HORZSIZE());
    EXPECT_EQ(album->VERTSIZE(), product->VERTSIZE());
    // The page-count list shows the book's count.
    EXPECT_EQ(ATest.Control<QComboBox>("NumberOfPages")->currentText(), QString::number(album->NumberOfPages()));
    // Looking at every sheet changes nothing: closing asks nothing.
    for (int i = 0; i < ATest.Model().Sheets()->Count(); ++i) {
        ATest.Action("ActionNextPage")->trigger();
        ATest.Paint();
    }
    EXPECT_FALSE(ATest.Model().NeedsSaving());
    EXPECT_TRUE(ATest.Window().close());
    EXPECT_TRUE(ATest.Shown.empty());
}

// ---------------------------------------------------------------------------------------------------------
// The demo project and the files the user opens

// The first start shows the demo without a message, as a valid book of its product that needs no save.
TEST_F(NewcomerTest, TheDemoOpensWithoutAMessageAsAValidBookOfItsProduct) {
    Start();
    ExpectTheDemoUntouched(*this);
}

// The demo named on the command line (as the file manager opens it) opens the same way.
TEST_F(NewcomerTest, TheDemoNamedOnTheCommandLineOpensWithoutAMessage) {
    if (!QFileInfo::exists(DemoProjectFileName())) {
        MakeDemoProject(DemoProjectFileName());
    }
    const TStartUpResult result =
        TStartUpFrm::Execute({QCoreApplication::applicationFilePath(), DemoProjectFileName()});
    EXPECT_FALSE(result.Terminate);
    EXPECT_TRUE(result.WindowShown);
    EXPECT_EQ(AssistantDlg, nullptr) << "the new-project wizard showed";
    ASSERT_NE(mainView, nullptr);
    EXPECT_TRUE(Window().isVisible());
    Paint();
    ExpectTheDemoUntouched(*this);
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
    // The gestures are measured on the screen: the canvas beside the tools panel is wide enough for the
    // sheet's zoom to keep the box's centre on the sheet through all of them (the sheet holds it there).
    Resize(1500, 900);
    const std::vector<std::pair<const char*, std::vector<TGestureStep>>> sequences = {
        {"move, resize and turn", {{gMove}, {gResize, ieBottomRight}, {gTurn}}},
        {"two moves and a resize", {{gMove}, {gMove}, {gResize, ieBottomRight}}},
        {"a resize at each grip",
         {{gResize, ieTopLeft},
          {gResize, ieTopRight},
          {gResize, ieBottomLeft},
          {gResize, ieLeftSide},
          {gResize, ieRightSide},
          {gResize, ieTopSide},
          {gResize, ieBottomSide}}},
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
                    Drag(GripAt(step.Grip),
                         QPoint(step.Grip == ieTopSide || step.Grip == ieBottomSide ? 0 : 31,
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

// A locked layer keeps its place and its photo, and a layer that may not move keeps its place, whatever the
// user does with the move tool or the photo tool: the arrow keys (Ctrl for ten steps), a drag, Ctrl+wheel.
// A free layer moves.
TEST_F(UndoRedoTest, ALockedLayerNeverMovesByKeysOrMouse) {
    Start();
    Resize(1280, 900);
    QApplication::setActiveWindow(&Window());
    enum TDo { dArrow, dCtrlArrow, dDrag, dCtrlWheel };
    struct {
        const char* What;
        TLayerFlags Set;
        TLayerFlags Clear;
        bool BoxMoves;    // with the move tool
        bool PhotoMoves;  // with the photo tool
    } cases[] = {{"free", 0, 0, true, true},
                 {"locked", lyLocked, 0, false, false},
                 {"not movable", 0, lyMovable, false, true}};
    for (const auto& c : cases) {
        for (const char* tool : {"ActionMoveLayer", "ActionMoveTrim"}) {
            const bool moveTool = QLatin1String(tool) == QLatin1String("ActionMoveLayer");
            for (TDo act : {dArrow, dCtrlArrow, dDrag, dCtrlWheel}) {
                if (moveTool && act == dCtrlWheel) {
                    continue;  // the wheel zooms the photo only
                }
                SCOPED_TRACE(std::string(c.What) + " " + tool + " " + std::to_string(act));
                Pick();
                Box()->SetFlags((Box()->Flags() | c.Set) & ~c.Clear);
                Action(tool)->trigger();
                Paint();
                const TRect bounds = Box()->BoundRect();
                const TRect trim = Box()->Trim();
                // Inside the box, off its move gadget in the middle.
                const QPoint centre = OnScreen(TPoint((Box()->Left() * 3 + Box()->Right()) / 4,
                                                      (Box()->Top() * 3 + Box()->Bottom()) / 4));
                switch (act) {
                    case dArrow:
                    case dCtrlArrow:
                        QTest::keyClick(Viewer(), Qt::Key_Left,
                                        act == dCtrlArrow ? Qt::ControlModifier : Qt::NoModifier);
                        break;
                    case dDrag:
                        Drag(centre, QPoint(-40, -30));
                        break;
                    case dCtrlWheel: {
                        QWheelEvent wheel(QPointF(centre), Viewer()->viewport()->mapToGlobal(QPointF(centre)),
                                          QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                                          Qt::NoScrollPhase, false);
                        QApplication::sendEvent(Viewer()->viewport(), &wheel);
                        break;
                    }
                }
                Paint();
                EXPECT_EQ(Box()->BoundRect() != bounds, moveTool && c.BoxMoves) << "the box";
                EXPECT_EQ(Box()->Trim() != trim, !moveTool && c.PhotoMoves) << "the photo in the box";
                Box()->SetFlags((Box()->Flags() & ~c.Set) | c.Clear);
                Action("ActionLayerSelection")->trigger();
                Model().SetLayer(nullptr);
            }
        }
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

// "Nuevo texto" places an empty text box on the sheet's first page, where the canvas shows its placeholder;
// Delete and "Eliminar" remove it.
TEST_F(NewcomerTest, ANewTextBoxLiesOnTheFirstPageShowsItsPlaceholderAndCanBeDeleted) {
    Start();
    Resize(1280, 900);
    for (const char* sheetAction : {"ActionFirstPage", "ActionNextPage"}) {
        SCOPED_TRACE(sheetAction);
        Action(sheetAction)->trigger();
        TSheet* sheet = Model().Sheet();
        const int layers = sheet->Layers()->Count();
        QTest::mouseClick(Control<QToolButton>("NewRTFBoxBtn"), Qt::LeftButton);
        Paint();
        ASSERT_EQ(sheet->Layers()->Count(), layers + 1);
        auto* box = dynamic_cast<TRTFBox*>(sheet->Layers()->Get(layers));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Model().Layer(), box);
        const TRect bounds = box->BoundRect();
        const TRect firstPage = sheet->Pages()->First()->BoundRect();
        TRect inside;
        IntersectRect(inside, bounds, firstPage);
        EXPECT_EQ(inside, bounds) << "the box leaves the first page";
        EXPECT_FALSE(bounds.IsEmpty());
        // The placeholder is the text table's, not its number.
        EXPECT_EQ(Viewer()->StringResource(1), GetResourceString(5755));
        EXPECT_FALSE(GetResourceString(5755).startsWith(QLatin1Char('{')));
        // Delete removes it, as one undo point.
        Viewer()->setFocus();
        QTest::keyClick(Viewer(), Qt::Key_Delete);
        EXPECT_EQ(sheet->Layers()->Count(), layers);
        EXPECT_EQ(Model().Layer(), nullptr);
        Action("ActionUndo")->trigger();
        ASSERT_EQ(sheet->Layers()->Count(), layers + 1);
        // "Eliminar" of the tools panel removes it as well.
        QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          OnScreen(sheet->Layers()->Get(layers)->GetCenter()));
        ASSERT_EQ(Model().Layer(), sheet->Layers()->Get(layers));
        auto* remove = Control<QToolButton>("DeleteLayerBtn");
        ASSERT_TRUE(remove->isEnabled());
        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_EQ(sheet->Layers()->Count(), layers);
    }
}

// Editar > "Añadir capa de texto" puts the box where the user sees it, uncovered, and opens the editor on it.
TEST_F(NewcomerTest, ANewTextBoxFromTheEditMenuIsInSightAndOpensTheEditor) {
    Start();
    for (const QSize& screen : {QSize(1024, 768), QSize(1600, 1000)}) {
        SCOPED_TRACE(screen.width());
        Resize(screen.width(), screen.height());
        Action("ActionFirstPage")->trigger();
        Window().FitCanvas();
        Paint();
        TSheet* sheet = Model().Sheet();
        const int layers = sheet->Layers()->Count();
        QAction* item = nullptr;
        for (QAction* action : Window().FindMenu(QStringLiteral("EditMenu"))->actions()) {
            if (action->text() == QStringLiteral("Añadir capa de texto")) {
                item = action;
            }
        }
        ASSERT_NE(item, nullptr);
        TRTFBox* edited = nullptr;
        Answer = [&](QDialog& ADialog) {
            if (dynamic_cast<TEditTextBoxDlg*>(&ADialog) != nullptr) {
                edited = dynamic_cast<TRTFBox*>(Model().Layer());
            }
            return int(mrCancel);
        };
        item->trigger();
        Paint();
        ASSERT_EQ(sheet->Layers()->Count(), layers + 1);
        auto* box = dynamic_cast<TRTFBox*>(sheet->Layers()->Get(layers));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(edited, box) << "the editor opens on the new box";
        // Its corners and centre lie on the canvas, and nothing of the window covers them.
        const TRect bounds = box->BoundRect();
        const TPoint inset(std::min(20, bounds.Width() / 4), std::min(20, bounds.Height() / 4));
        for (const TPoint& corner :
             {TPoint(bounds.Left + inset.X, bounds.Top + inset.Y),
              TPoint(bounds.Right - inset.X, bounds.Top + inset.Y),
              TPoint(bounds.Left + inset.X, bounds.Bottom - inset.Y), box->GetCenter()}) {
            const QPoint at = Viewer()->viewport()->mapTo(&Window(), OnScreen(corner));
            EXPECT_EQ(Window().childAt(at), Viewer()->viewport())
                << corner.X << "," << corner.Y << " is under "
                << (Window().childAt(at) ? Window().childAt(at)->objectName().toStdString() : "nothing");
        }
        Action("ActionUndo")->trigger();
        Shown.clear();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Every control either works or is disabled

// Every enabled menu item and button of the window, in every state the user meets first (nothing picked, a
// photo box picked, a text box picked, after an edit), runs a command or opens a dialog or a menu; the
// commands the program does not have yet are disabled.
TEST_F(NewcomerTest, EveryEnabledControlRunsACommandOrOpensADialog) {
    Start();
    Resize(1280, 900);
    QStringList ran;
    Window().OnCommand = [&](const QString& AName) { ran.append(AName); };
    // Dialogs are answered No / Cancel: they open and close and change nothing.
    Answer = [](QDialog&) { return int(mrCancel); };
    std::set<QString> checked;

    auto enabledItems = [](QMenu* AMenu) {
        std::vector<QAction*> items;
        for (QAction* item : AMenu->actions()) {
            if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
                items.push_back(item);
            }
        }
        return items;
    };
    // Runs AControl's command and says whether something ran or opened.
    auto runs = [&](const std::function<void()>& AClick) {
        const qsizetype commands = ran.size();
        const size_t dialogs = Shown.size();
        AClick();
        QApplication::processEvents();
        bool opened = OpenAlbumDlg != nullptr && OpenAlbumDlg->isVisible();
        if (OpenAlbumDlg != nullptr) {
            OpenAlbumDlg->CancelBtnClick();
            QApplication::processEvents();
        }
        // Nuevo opens the new-project wizard; its close button leads back to the window and its project.
        if (AssistantDlg != nullptr && AssistantDlg->isVisible()) {
            opened = true;
            AssistantDlg->CloseButtonClick();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
        if (Window().isFullScreen()) {
            Window().ToggleFullScreen(false);
        }
        return ran.size() > commands || Shown.size() > dialogs || opened;
    };
    std::function<void(QMenu*, const QString&)> walkMenu = [&](QMenu* AMenu, const QString& APath) {
        for (QAction* item : enabledItems(AMenu)) {
            const QString path = APath + QStringLiteral(" > ") + item->text();
            if (item->objectName() == QLatin1String("ExitApplication")) {
                continue;  // closes the window: the close is tried by the demo test
            }
            if (QMenu* submenu = item->menu()) {
                EXPECT_FALSE(enabledItems(submenu).empty()) << path.toStdString() << " opens an empty menu";
                walkMenu(submenu, path);
                continue;
            }
            // An earlier item's command may have disabled it since the list was taken.
            if (!item->isEnabled()) {
                continue;
            }
            checked.insert(path);
            EXPECT_TRUE(runs([&] { item->trigger(); })) << path.toStdString() << " does nothing";
        }
    };
    auto walk = [&](const char* AState) {
        SCOPED_TRACE(AState);
        for (const char* name :
             {"ArchivePopupMenu", "EditMenu", "ViewMenu", "OptionsMenu", "HelpMenu", "LanguageMenu"}) {
            QMenu* menu = Window().FindMenu(QLatin1String(name));
            ASSERT_NE(menu, nullptr) << name;
            walkMenu(menu, QLatin1String(name));
        }
        for (QAbstractButton* button : Window().findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(&Window()) || !button->isEnabled() || button->objectName().isEmpty()) {
                continue;
            }
            const QString name = button->objectName();
            auto* tool = qobject_cast<QToolButton*>(button);
            if (tool != nullptr && tool->menu() != nullptr) {
                EXPECT_FALSE(enabledItems(tool->menu()).empty())
                    << name.toStdString() << " opens an empty menu";
                continue;
            }
            checked.insert(name);
            EXPECT_TRUE(runs([&] { QTest::mouseClick(button, Qt::LeftButton); }))
                << name.toStdString() << " does nothing";
        }
    };

    walk("nothing picked");
    Action("ActionFirstPage")->trigger();
    Model().SetLayer(nullptr);
    TLayer* photo = Model().Sheet()->Layers()->Get(0);
    QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, Qt::NoModifier, OnScreen(photo->GetCenter()));
    ASSERT_NE(Model().Layer(), nullptr);
    walk("a photo box picked");
    Action("ActionFirstPage")->trigger();
    Action("ActionNewRTFBox")->trigger();
    ASSERT_NE(dynamic_cast<TRTFBox*>(Model().Layer()), nullptr);
    walk("a text box picked, after an edit");

    // The commands the program does not have yet.
    // The wizard, the order and the export are commands the walk ran.
    for (const char* name : {"NewAlbumBtn", "OrderAlbumBtn", "ExportAlbumBtn"}) {
        EXPECT_TRUE(checked.count(QString::fromLatin1(name)) != 0) << name;
    }
    EXPECT_GT(checked.size(), 20u);
    Window().OnCommand = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// No placeholder or internal name on screen

QString ReadSource(const QString& AFileName) {
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The first argument of every call of a text look-up in ASource (comments left out): the numbers in it.
void AddLookedUpKeys(const QString& ASource, std::map<int, QString>& AKeys, const QString& AFile) {
    static const QRegularExpression comment(QStringLiteral("//[^\\n]*"));
    const QString code = QString(ASource).remove(comment);
    static const QRegularExpression call(
        QStringLiteral("\\b(GetResourceString|WindowText|SaveText|ItemTexts|FormatText|format)\\s*\\("));
    static const QRegularExpression number(QStringLiteral("(?<![\\w.])(\\d{3,6})(?![\\w.])"));
    auto add = [&](const QString& AText) {
        for (auto m = number.globalMatch(AText); m.hasNext();) {
            AKeys.emplace(m.next().captured(1).toInt(), AFile);
        }
    };
    for (auto m = call.globalMatch(code); m.hasNext();) {
        const auto match = m.next();
        int depth = 1;
        qsizetype i = match.capturedEnd();
        const qsizetype start = i;
        for (; i < code.size() && depth > 0; ++i) {
            const QChar c = code[i];
            if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                --depth;
            } else if (c == QLatin1Char(',') && depth == 1) {
                break;
            }
        }
        add(code.mid(start, i - start));
    }
    // Named keys, and keys in braces inside texts (skin captions, catalogue names).
    static const QRegularExpression named(
        QStringLiteral("constexpr\\s+int\\s+(?:kText\\w*|s[A-Z]\\w*)\\s*=\\s*(\\d+)"));
    for (auto m = named.globalMatch(code); m.hasNext();) {
        AKeys.emplace(m.next().captured(1).toInt(), AFile);
    }
    static const QRegularExpression braces(QStringLiteral("\"[^\"\\n]*\\{(\\d+)\\}[^\"\\n]*\""));
    for (auto m = braces.globalMatch(code); m.hasNext();) {
        AKeys.emplace(m.next().captured(1).toInt(), AFile);
    }
}

// The program addresses the customer as "usted": no text of its table says "tú" (its pronouns, or a verb of
// the second person that nothing else spells alike).
TEST(TextTable, TheTextsSayUsted) {
    const QString table = ReadSource(QStringLiteral(BRV_SOURCE_DIR "/data/catalogue/strings.xml"));
    ASSERT_FALSE(table.isEmpty());
    static const QRegularExpression row(QStringLiteral("ID=\"(\\d+)\" Value=\"([^\"]*)\""));
    static const QRegularExpression informal(
        QStringLiteral(
            "\\b(tu|tus|te|ti|contigo|puedes|deseas|quieres|tienes|necesitas|recibes|eres|olvidaste|"
            "registraste)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    int rows = 0;
    for (auto m = row.globalMatch(table); m.hasNext();) {
        const auto match = m.next();
        ++rows;
        EXPECT_FALSE(informal.match(match.captured(2)).hasMatch())
            << "text " << match.captured(1).toStdString() << ": " << match.captured(2).toStdString();
    }
    EXPECT_GT(rows, 100);
}

// Every text number the code asks for, every caption the skin sets and every text the catalogue names is in
// the shipped text table, which is kept sorted by number.
TEST(TextTable, EveryTextTheProgramAsksForIsInTheShippedTable) {
    const QString table = ReadSource(QStringLiteral(BRV_SOURCE_DIR "/data/catalogue/strings.xml"));
    ASSERT_FALSE(table.isEmpty());
    std::vector<int> ids;
    static const QRegularExpression row(
        QStringLiteral("<String LanguageID=\"3082\" ID=\"(\\d+)\" Value=\"([^\"]*)\"/>"));
    for (auto m = row.globalMatch(table); m.hasNext();) {
        const auto match = m.next();
        ids.push_back(match.captured(1).toInt());
        EXPECT_FALSE(match.captured(2).isEmpty()) << ids.back();
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "a number twice";
    const std::set<int> shipped(ids.begin(), ids.end());

    std::map<int, QString> asked;
    for (QDirIterator it(QStringLiteral(BRV_SOURCE_DIR "/src"),
                         {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString file = it.next();
        AddLookedUpKeys(ReadSource(file), asked, QFileInfo(file).fileName());
    }
    static const QRegularExpression skinKey(QStringLiteral("\\{(\\d+)\\}"));
    for (auto m = skinKey.globalMatch(ReadSource(QStringLiteral(BRV_SOURCE_DIR "/data/skin/Brevane.json")));
         m.hasNext();) {
        asked.emplace(m.next().captured(1).toInt(), QStringLiteral("the skin"));
    }
    // The texts the shipped catalogue names.
    TSQLiteConnection catalogue(QStringLiteral(BRV_SHARE_DIR "/Brevane.db"));
    const auto tables =
        catalogue.Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    for (tables->First(); !tables->Eof(); tables->Next()) {
        const QString name = tables->FieldByName(QStringLiteral("name")).AsString();
        for (const char* column : {"StringResource", "Description"}) {
            const auto columns = catalogue.Query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(name));
            if (!columns->HasField(QLatin1String(column)) ||
                (QLatin1String(column) == QLatin1String("Description") &&
                 name == QLatin1String("_AssistantFilesHTML"))) {
                continue;
            }
            const auto values = catalogue.Query(
                QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL").arg(QLatin1String(column), name));
            for (values->First(); !values->Eof(); values->Next()) {
                bool number = false;
                const int key = values->FieldByName(QLatin1String(column)).AsString().toInt(&number);
                if (number && key != 0) {
                    asked.emplace(key, name + QLatin1Char('.') + QLatin1String(column));
                }
            }
        }
    }
    // The texts of the table the program runs with are the shipped ones.
    const auto rows = catalogue.Query(QStringLiteral("SELECT ID FROM StringResources"));
    std::set<int> inCatalogue;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        inCatalogue.insert(rows->FieldByName(QStringLiteral("ID")).AsInteger());
    }
    EXPECT_EQ(inCatalogue, shipped);
    EXPECT_GT(asked.size(), 40u);
    for (const auto& [key, where] : asked) {
        EXPECT_EQ(shipped.count(key), 1u) << "text " << key << " asked for by " << where.toStdString();
    }
}

// The window and every dialog it shows in the first minutes show no text number and no internal name.
TEST_F(NewcomerTest, NoTextNumberOrInternalNameReachesTheScreen) {
    Start();
    Resize(1024, 768);
    ExpectNoInternalText(Window());
    TLayer* photo = Model().Sheet()->Layers()->Get(0);
    QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, Qt::NoModifier, OnScreen(photo->GetCenter()));
    Action("ActionNewRTFBox")->trigger();
    Action("ActionBorderTool")->trigger();
    ExpectNoInternalText(Window());
    Action("ActionLayerSelection")->trigger();
    // The open-project dialog, with the demo previewed.
    Action("ActionOpenAlbum")->trigger();
    ASSERT_NE(OpenAlbumDlg, nullptr);
    OpenAlbumDlg->SelectFile(QFileInfo(DemoProjectFileName()).fileName());
    ExpectNoInternalText(*OpenAlbumDlg);
    OpenAlbumDlg->CancelBtnClick();
    // The dialogs met on the way were checked as they showed (the script checks every dialog).
    Action("ActionInfo")->trigger();
    Action("AboutMnu")->trigger();
    EXPECT_GE(Shown.size(), 2u);
}

// Where the window's form gives a text, the window shows that text: Spanish where it is Spanish, and the
// few English ones as they stand.
TEST_F(NewcomerTest, ControlsShowTheirFormTexts) {
    Start();
    const std::pair<const char*, const char*> texts[] = {{"NumberOfPagesLbl", "NºPÁGINAS"},
                                                         {"PaginationLbl", "PÁGINACION"},
                                                         {"OrientationLbl", "ORIENTACIÓN"},
                                                         {"LayerPanelCaption", "CAPAS"},
                                                         {"ImagePanelCaption", "IMAGEN"},
                                                         {"PrintsFormatLbl", "FORMATOS Y MEDIDAS"},
                                                         {"PrintsRequestedLbl", "COPIAS"},
                                                         {"PrintsAddDeleteLbl", "AÑADIR / ELIMINAR FOTO"},
                                                         {"PrintsPageNumberLabel", "IMÁGENES A IMPRIMIR"}};
    for (const auto& [name, text] : texts) {
        auto* label = Control<QLabel>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QString::fromUtf8(text)) << name;
    }
    const std::pair<const char*, const char*> items[] = {{"ActionLayerCut", "Cut"},
                                                         {"ActionLayerCopy", "Copy"},
                                                         {"ActionLayerPaste", "Paste"},
                                                         {"LanguagePTGMnu", "Portuguese"},
                                                         {"LanguageESNMnu", "Español"},
                                                         {"ActionEditBackGround", "Editar fondo"},
                                                         {"RecentFileListMnu", "Abrir recientes"},
                                                         {"FullScreenMenu", "Modo pantalla completa"},
                                                         {"ActionUndo", "&Deshacer"},
                                                         {"ExitApplication", "&Salir"}};
    for (const auto& [name, text] : items) {
        ASSERT_NE(Action(name), nullptr) << name;
        EXPECT_EQ(Action(name)->text(), QString::fromUtf8(text)) << name;
    }
    auto* orientation = Control<QComboBox>("Orientation");
    EXPECT_EQ(orientation->itemText(0), QStringLiteral("Vertical"));
    EXPECT_EQ(orientation->itemText(1), QStringLiteral("Horizontal"));
    for (const char* panel : {"RotationPanel", "TransparencyPanel"}) {
        const QList<QLabel*> labels = Control(panel)->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front()->text(), QLatin1String(panel).chopped(5)) << panel;
    }
}

// A project named on the command line that cannot be read shows the reader's error naming the file; the
// start then goes on to the demo.
TEST_F(NewcomerTest, ADamagedProjectOnTheCommandLineIsNamedInAnError) {
    if (!QFileInfo::exists(PristineDemo())) {
        MakeDemoProject(PristineDemo());
    }
    const QString damaged = QDir(ProjectsFolder).filePath(QStringLiteral("Roto.Qrv"));
    ASSERT_TRUE(QFile::copy(PristineDemo(), damaged));
    QFile::setPermissions(damaged, QFile::ReadOwner | QFile::WriteOwner);
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(20, '\xFF'));  // the header
    }
    Answer = [](QDialog&) { return int(mrYes); };
    Start({damaged});
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown.front().Name, QStringLiteral("YesMessageDlg"));
    EXPECT_TRUE(Shown.front().Texts.contains(QDir::toNativeSeparators(damaged)))
        << Shown.front().Texts.toStdString();
    EXPECT_EQ(Model().FileName(), DemoProjectFileName());
}

// The open-project dialog stays over the window, shows the folder it lists, captions that fit, and previews
// the project the window has open; OK on it goes back to the window.
TEST_F(NewcomerTest, TheOpenDialogShowsItsFolderAndPreviewsTheOpenProject) {
    Start();
    Resize(1024, 768);
    Action("ActionOpenAlbum")->trigger();
    ASSERT_NE(OpenAlbumDlg, nullptr);
    TOpenAlbumDlg& dialog = *OpenAlbumDlg;
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.DriveComboBox()->currentText(), QDir::toNativeSeparators(ProjectsFolder));
    EXPECT_EQ(dialog.Folder(), QDir::cleanPath(ProjectsFolder));
    for (const char* name :
         {"DesktopBtn", "MyDocumentsBtn", "MyProjectsBtn", "OkBtn", "CancelBtn", "FailSafeChk"}) {
        auto* button = dialog.findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_LE(button->sizeHint().width(), button->width())
            << name << " is cut: " << button->text().toStdString();
    }
    dialog.SelectFile(QFileInfo(DemoProjectFileName()).fileName());
    EXPECT_TRUE(Shown.empty()) << Shown.front().Texts.toStdString();
    EXPECT_EQ(dialog.InfoEdit(QStringLiteral("NumberOfPages"))->text(),
              QString::number(Model().Album()->NumberOfPages()));
    EXPECT_EQ(dialog.Thumbnails()->count(), Model().Sheets()->Count());
    ASSERT_TRUE(dialog.OkBtn()->isEnabled());
    TCustomAlbumStorage* open = Model().Project();
    dialog.OkBtnClick();
    QApplication::processEvents();
    EXPECT_EQ(OpenAlbumDlg, nullptr);
    EXPECT_EQ(Model().Project(), open);
    EXPECT_TRUE(Window().isVisible());
}

// "Abrir recientes" lists the recent projects the settings keep, except the open one, and opens them.
TEST_F(NewcomerTest, TheRecentListShowsTheRecentProjectsOfTheSettings) {
    const QString trip = QDir(ProjectsFolder).filePath(QStringLiteral("Viaje.Qrv"));
    const QString party = QDir(ProjectsFolder).filePath(QStringLiteral("Fiesta.Qrv"));
    if (!QFileInfo::exists(PristineDemo())) {
        MakeDemoProject(PristineDemo());
    }
    ASSERT_TRUE(QFile::copy(PristineDemo(), trip));
    ASSERT_TRUE(QFile::copy(PristineDemo(), party));
    RecentFiles = QStringList{trip, party};
    SaveSettings();
    RecentFiles.clear();
    MainDefs->LoadRecentFileList();  // as the next start reads them
    Start();
    QMenu* recent = Window().FindMenu(QStringLiteral("RecentFileListMnu"));
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->menuAction()->isEnabled());
    QStringList items;
    for (QAction* item : recent->actions()) {
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        items.append(item->text());
    }
    EXPECT_EQ(items, (QStringList{trip, party}));
    recent->actions().front()->trigger();
    EXPECT_EQ(Model().FileName(), trip);
    // The open project leaves the list; the demo comes first.
    items.clear();
    for (QAction* item : recent->actions()) {
        items.append(item->text());
    }
    EXPECT_EQ(items, (QStringList{DemoProjectFileName(), party}));
}

// A print whose only layer is its selectable background shows that layer picked.
TEST_F(NewcomerTest, APrintWithOnlyItsBackgroundShowsItPicked) {
    Start();
    const QString name = QDir(ProjectsFolder).filePath(QStringLiteral("Copias.Qrv"));
    {
        TCustomAlbumStorage store(name);
        TAlbum* album = store.Album();
        album->SetID(4);  // the panoramic prints of the demo catalogue: a prints product
        album->SetPixelsPerInch(300);
        album->SetWidth(4500);
        album->SetHeight(1205);
        album->SetHORZSIZE(381);
        album->SetVERTSIZE(102);
        for (bool onlyBackground : {true, false}) {
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            album->Sheets()->Add(sheet);
            sheet->SetWidth(4500);
            sheet->SetHeight(1205);
            TPage* page = TAlbumObject::Create<TPage>(&store);
            sheet->Pages()->Add(page);
            page->SetBoundRect(TRect(0, 0, 4500, 1205));
            auto* background = TAlbumObject::Create<TFrameBox>(&store);
            sheet->Layers()->Add(background);
            background->SetBoundRect(TRect(0, 0, 4500, 1205));
            background->SetFlags(background->Flags() | lyBackground | lySelectable);
            if (!onlyBackground) {
                auto* other = TAlbumObject::Create<TFrameBox>(&store);
                sheet->Layers()->Add(other);
                other->SetBoundRect(TRect(100, 100, 900, 700));
            }
        }
        album->ReNumberPages(0);
        store.Save();
    }
    ASSERT_TRUE(Window().SetProject(std::make_unique<TCustomAlbumStorage>(name)));
    ASSERT_NE(Model().Product(), nullptr);
    TLayer* background = Model().Sheet()->Layers()->Get(0);
    EXPECT_EQ(Model().Layer(), background);
    EXPECT_EQ(Viewer()->CurrentLayer(), background);
    Action("ActionNextPage")->trigger();
    EXPECT_EQ(Model().Layer(), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Prints and single-photo products

// A project of the demo catalogue's AProduct saved as AName and opened in the window: ASheets landscape
// sheets of the product's size, one page each, with a red photo over the left half of each (AFile); with
// ATurned each sheet turned a quarter, as a portrait photo turns a print.
void OpenSheetsOfProduct(TmainView& AWindow, int AProduct, int ASheets, const QString& AName, const QString& AFile,
                         bool ATurned = false) {
    TProduct* product = CatalogueManager->Find<TProduct>(AProduct);
    ASSERT_NE(product, nullptr);
    {
        TCustomAlbumStorage store(AName);
        TAlbum* album = store.Album();
        album->SetID(AProduct);
        album->SetPixelsPerInch(product->PixelsPerInch());
        album->SetWidth(product->Width());
        album->SetHeight(product->Height());
        album->SetHORZSIZE(product->HORZSIZE());
        album->SetVERTSIZE(product->VERTSIZE());
        for (int i = 0; i < ASheets; ++i) {
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            album->Sheets()->Add(sheet);
            sheet->SetPixelsPerInch(product->PixelsPerInch());
            sheet->SetWidth(product->Width());
            sheet->SetHeight(product->Height());
            sheet->SetFlags(sfInsertableSheet | sfRepeatableSheet);
            TPage* page = TAlbumObject::Create<TPage>(&store);
            sheet->Pages()->Add(page);
            page->SetBoundRect(sheet->MediaBox());
            auto* photo = TAlbumObject::Create<TFrameBox>(&store);
            sheet->Layers()->Add(photo);
            photo->SetBoundRect(TRect(0, 0, product->Width() / 2, product->Height()));
            ASSERT_TRUE(photo->LoadFromFile(AFile));
            photo->Update();
            if (ATurned) {
                sheet->Rotate(90);
            }
            sheet->RefreshThumbnail();
        }
        album->ReNumberPages(0);
        store.Save();
    }
    ASSERT_TRUE(AWindow.SetProject(std::make_unique<TCustomAlbumStorage>(AName)));
}

class PrintsWindowTest : public NewcomerTest {
protected:
    void Open(int AProduct, int ASheets, bool ATurned = false) {
        const QString red = FFolder.filePath(QStringLiteral("rojo.png"));
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 0));
        ASSERT_TRUE(image.save(red));
        OpenSheetsOfProduct(Window(), AProduct, ASheets, QDir(ProjectsFolder).filePath(QStringLiteral("Producto%1.Qrv").arg(AProduct)),
                            red, ATurned);
        QApplication::processEvents();
        Paint();
    }
    TSheetNavigator* Navigator() { return Window().findChild<TSheetNavigator*>(); }
    QTemporaryDir FFolder;
};

// The COPIAS box of a print takes a number typed into it, as it takes the arrows.
TEST_F(PrintsWindowTest, TheCopiesBoxTakesATypedNumber) {
    Start();
    Resize(1280, 900);
    Open(3, 2);
    auto* copies = Control<QSpinBox>("PrintsQuantityRequested");
    ASSERT_NE(copies, nullptr);
    ASSERT_TRUE(copies->isVisible());
    ASSERT_TRUE(copies->isEnabled());
    QLineEdit* field = copies->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isEnabled()) << "the box's text looks disabled";
    QApplication::setActiveWindow(&Window());
    QTest::mouseDClick(field, Qt::LeftButton);
    copies->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("5"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(copies->value(), 5);
    EXPECT_EQ(Model().Sheet()->QuantityRequested(), 5);
    // The other print keeps its own quantity, and the box shows each print's.
    Action("ActionNextPage")->trigger();
    EXPECT_EQ(copies->value(), 1);
    Action("ActionFirstPage")->trigger();
    EXPECT_EQ(copies->value(), 5);
}

// The navigator draws each print's quantity on its thumbnail: a change of COPIAS is drawn there at once.
TEST_F(PrintsWindowTest, TheNavigatorShowsANewQuantityAtOnce) {
    Start();
    Resize(1280, 900);
    Open(3, 2);
    TSheetNavigator* navigator = Navigator();
    ASSERT_NE(navigator, nullptr);
    ASSERT_TRUE(navigator->isVisible());
    // Every paint of the navigator's thumbnails, and the quantity of the print it drew.
    struct TPaints : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* AEvent) override {
            Count += AEvent->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } paints;
    navigator->viewport()->installEventFilter(&paints);
    auto* copies = Control<QSpinBox>("PrintsQuantityRequested");
    QApplication::processEvents();
    paints.Count = 0;
    copies->setFocus();
    QTest::keyClick(copies, Qt::Key_Up);
    QApplication::processEvents();
    ASSERT_EQ(Model().Sheet()->QuantityRequested(), 2);
    EXPECT_GT(paints.Count, 0) << "the thumbnail still shows the old quantity";
    navigator->viewport()->removeEventFilter(&paints);
}

// A print turned to portrait by its photo, and a canvas turned so, show in the navigator as the canvas shows
// them: the thumbnail stands as the sheet does, with the photo where the canvas has it.
TEST_F(PrintsWindowTest, ATurnedSheetsThumbnailStandsAsTheCanvasShowsIt) {
    Start();
    Resize(1280, 900);
    for (int product : {3, 9}) {
        SCOPED_TRACE(product);
        Answer = [](QDialog&) { return int(mrNo); };  // the print before the canvas is not kept
        Open(product, 1, true);
        TSheet* sheet = Model().Sheet();
        ASSERT_TRUE(sheet->Portrait()) << "the canvas shows the sheet upright";
        ASSERT_EQ(Viewer()->TrimBox(), sheet->TrimBox());
        // The navigator shows the sheet's thumbnail.
        const QImage thumbnail = sheet->Thumbnail()->ToQImage();
        ASSERT_FALSE(thumbnail.isNull());
        EXPECT_LT(thumbnail.width(), thumbnail.height()) << "the thumbnail lies on its side";
        // The photo turned with the sheet: its centre is red on the thumbnail too, and the point opposite
        // it across the sheet's centre is not.
        TLayer* photo = sheet->Layers()->Get(sheet->Layers()->Count() - 1);
        const TRect crop = sheet->CropBox();
        const auto at = [&](TPoint APoint) {
            return thumbnail.pixelColor((APoint.X - crop.Left) * thumbnail.width() / crop.Width(),
                                        (APoint.Y - crop.Top) * thumbnail.height() / crop.Height());
        };
        const TPoint centre = photo->GetCenter();
        const TPoint opposite(sheet->Width() - centre.X, sheet->Height() - centre.Y);
        EXPECT_GT(at(centre).red(), 200);
        EXPECT_LT(at(centre).green(), 60);
        EXPECT_GT(at(opposite).green(), 100) << "the red photo is drawn on the other half";
    }
}

// The window shows maximised the first time; F11 toggles full screen without asking; the View menu's zoom
// and fit items work.
TEST_F(NewcomerTest, TheWindowShowsMaximisedAndTheViewMenuWorks) {
    Start();
    EXPECT_TRUE(Window().isMaximized());
    // F11 alone: full screen and back, no question; with Ctrl nothing.
    QTest::keyClick(&Window(), Qt::Key_F11);
    EXPECT_TRUE(Window().isFullScreen());
    EXPECT_FALSE(Control("ToolBar")->isVisibleTo(&Window()));
    EXPECT_TRUE(Action("FullScreenMenu")->isChecked());
    QTest::keyClick(&Window(), Qt::Key_F11);
    EXPECT_FALSE(Window().isFullScreen());
    EXPECT_TRUE(Control("ToolBar")->isVisibleTo(&Window()));
    QTest::keyClick(&Window(), Qt::Key_F11, Qt::ControlModifier);
    EXPECT_FALSE(Window().isFullScreen());
    EXPECT_TRUE(Shown.empty());
    // The menu item asks first (while the settings ask for it): declined, the window stays as it is.
    MessageBoxFlags |= 0x100;
    Answer = [](QDialog&) { return int(mrCancel); };
    Action("FullScreenMenu")->trigger();
    EXPECT_FALSE(Window().isFullScreen());
    EXPECT_EQ(Shown.size(), 1u);
    Answer = [](QDialog&) { return int(mrOk); };
    Action("FullScreenMenu")->trigger();
    EXPECT_TRUE(Window().isFullScreen());
    Window().ToggleFullScreen(false);
    // Zoom 100 %, fit to width and to height.
    Resize(1280, 900);
    Action("Zoom100")->trigger();
    EXPECT_DOUBLE_EQ(Viewer()->Zoom(), 100);
    Action("FitCanvasWidth")->trigger();
    const double width = Viewer()->Zoom();
    Action("FitCanvasHeight")->trigger();
    const double height = Viewer()->Zoom();
    EXPECT_NE(width, 100);
    EXPECT_NE(height, 100);
    // The spread is twice as wide as high: fitting its height zooms in further than fitting its width.
    EXPECT_GT(height, width);
}
// ---------------------------------------------------------------------------------------------------------
// Layout

// From 1024 x 768 up, every control of the bars and panels shows whole: inside the window, as wide as its
// text needs, and clear of its neighbours.
TEST_F(NewcomerTest, TheLayoutHoldsFrom1024x768Up) {
    Start();
    for (const QSize size : {QSize(1024, 768), QSize(1280, 800), QSize(1600, 1000)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        Resize(size.width(), size.height());
        const QRect window = Window().rect();
        for (const char* container : {"MenuBar", "ToolBar", "PagesPanel", "ToolsPanel", "SheetBtnPanel"}) {
            QWidget* panel = Control(container);
            ASSERT_NE(panel, nullptr) << container;
            std::vector<QWidget*> shown;
            for (QWidget* control : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (control->isVisibleTo(&Window()) && !control->objectName().isEmpty()) {
                    shown.push_back(control);
                }
            }
            for (QWidget* control : shown) {
                const std::string name = control->objectName().toStdString();
                const QRect onWindow(control->mapTo(&Window(), QPoint(0, 0)), control->size());
                EXPECT_TRUE(window.contains(onWindow)) << name << " leaves the window";
                if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLabel*>(control) ||
                    qobject_cast<QComboBox*>(control)) {
                    EXPECT_GE(control->width(), control->minimumSizeHint().width()) << name << " is cut";
                    if (auto* button = qobject_cast<QAbstractButton*>(control);
                        button && !button->text().isEmpty()) {
                        EXPECT_GE(control->width(), button->sizeHint().width()) << name << " is cut";
                    }
                }
                for (QWidget* other : shown) {
                    if (other != control && other->objectName() < control->objectName()) {
                        EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                            << name << " overlaps " << other->objectName().toStdString();
                    }
                }
            }
        }
    }
}

// The tools panel shows whole, its wheels included, beside the canvas and never over the page, from
// 1024 x 768 up.
TEST_F(NewcomerTest, TheToolsPanelShowsWholeBesideTheCanvas) {
    Start();
    QWidget* tools = Control("ToolsPanel");
    ASSERT_NE(tools, nullptr);
    for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        Resize(size.width(), size.height());
        ASSERT_TRUE(tools->isVisibleTo(&Window()));
        const QRect panel(tools->mapTo(&Window(), QPoint(0, 0)), tools->size());
        EXPECT_TRUE(Window().rect().contains(panel)) << "the panel leaves the window";
        for (QWidget* control : tools->findChildren<QWidget*>()) {
            if (control->isVisibleTo(&Window()) && !control->objectName().isEmpty()) {
                const QRect onPanel(control->mapTo(tools, QPoint(0, 0)), control->size());
                EXPECT_TRUE(tools->rect().contains(onPanel))
                    << control->objectName().toStdString() << " is cut";
            }
        }
        QWidget* page = Viewer()->viewport();
        const QRect canvas(page->mapTo(&Window(), QPoint(0, 0)), page->size());
        EXPECT_FALSE(canvas.intersects(panel)) << "the panel covers the canvas";
        EXPECT_FALSE(tools->isWindow());
    }
}

// Dragged by its caption to the canvas's other side, the tools panel stands there, and the next start puts
// it there again from the settings.
TEST_F(NewcomerTest, TheToolsPanelKeepsItsPlaceBetweenStarts) {
    Start();
    Resize(1280, 900);
    QWidget* tools = Control("ToolsPanel");
    QWidget* canvas = Viewer();
    const bool left = tools->x() < canvas->x();
    auto* caption = Control("ImagePanelCaption");
    // Dropped on the same half of the canvas the panel stays; on the other half it changes sides.
    const QPoint sameHalf(left ? canvas->width() / 4 : canvas->width() * 3 / 4, canvas->height() / 2);
    const QPoint otherHalf(left ? canvas->width() * 3 / 4 : canvas->width() / 4, canvas->height() / 2);
    auto drag = [&](QPoint AOnCanvas) {
        QTest::mousePress(caption, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        const QPoint to = caption->mapFromGlobal(canvas->mapToGlobal(AOnCanvas));
        QTest::mouseMove(caption, to);
        QTest::mouseRelease(caption, Qt::LeftButton, Qt::NoModifier, to);
        QApplication::processEvents();
    };
    drag(sameHalf);
    EXPECT_EQ(tools->x() < canvas->x(), left);
    drag(otherHalf);
    EXPECT_EQ(tools->x() < canvas->x(), !left) << "the panel stays where it was";

    EXPECT_TRUE(Window().close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (mainView != nullptr) {
        MainViewEntry().DestroyMainView();
    }
    // The next start reads the settings file again.
    ToolsPanelSide = left ? 0 : 1;
    MainDefs->Load();
    Start();
    Resize(1280, 900);
    EXPECT_EQ(Control("ToolsPanel")->x() < Viewer()->x(), !left)
        << "the next start forgets the panel's place";
    ToolsPanelSide = left ? 0 : 1;
    SaveSettings();
}

// The page buttons show characters their font has, and a single page is not named in the plural.
TEST_F(NewcomerTest, ThePageButtonsAndPageTextsReadRight) {
    Start();
    for (const char* name : {"FirstPageBtn", "PreviousPageBtn", "NextPageBtn", "LastPageBtn", "DeleteBtn"}) {
        auto* button = Control<QToolButton>(name);
        ASSERT_NE(button, nullptr) << name;
        if (!button->icon().isNull()) {
            continue;  // the skin's glyph
        }
        const QFontMetrics metrics(button->font());
        const QString text = button->text();
        ASSERT_FALSE(text.isEmpty()) << name;
        for (const char32_t c : text.toUcs4()) {
            EXPECT_TRUE(metrics.inFontUcs4(c))
                << name << " shows an empty box for U+" << std::hex << unsigned(c);
        }
    }
    EXPECT_EQ(Window().SheetList()->ImageText(0), QStringLiteral("Pág. 1"));
    EXPECT_EQ(Window().SheetList()->ImageText(1), QStringLiteral("Pág. 2-3"));
    EXPECT_EQ(Control<QLineEdit>("PageNumber")->text(), QStringLiteral("1"));
}

// ---------------------------------------------------------------------------------------------------------
// Page numbers

// An entry of one of the window's lists chosen as the user chooses it: the list opened and the entry clicked.
void ChooseInList(QComboBox& AList, const QString& AText) {
    const int index = AList.findText(AText);
    ASSERT_GE(index, 0) << AText.toStdString();
    AList.showPopup();
    QAbstractItemView* view = AList.view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000));
    // Past the time in which the list takes a release for the press that opened it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QPoint item = view->visualRect(view->model()->index(index, AList.modelColumn())).center();
    QTest::mouseMove(view->viewport(), item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item);
    QApplication::processEvents();
    EXPECT_FALSE(view->isVisible());
}

// Every page-number style of the catalogue can be chosen from the pages panel's list, changed and taken off
// again, also once the project was saved and opened again; the list names the style the pages show.
TEST_F(NewcomerTest, EveryPageNumberStyleCanBeChosenChangedAndRemoved) {
    Start();
    Action("ActionNextPage")->trigger();
    auto* list = Control<QComboBox>("PageNumberStyle");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isEnabled());
    struct TStyle {
        const char* Name;
        TPageNumberPosition Position;
        TPageNumberAlignment Alignment;
    };
    // The demo catalogue's styles.
    const TStyle top{"Arriba, exterior", pnTop, pnExternal};
    const TStyle none{"Sin numeración", pnNone, pnCenter};
    const TStyle choices[] = {top,
                              {"Abajo, interior", pnBottom, pnInternal},
                              {"Abajo, exterior", pnBottom, pnExternal},
                              none,
                              {"Abajo, centrado", pnBottom, pnCenter},
                              top};
    auto expectNumbered = [&](const TStyle& AStyle) {
        EXPECT_EQ(list->currentText(), QString::fromUtf8(AStyle.Name));
        TAlbum* album = Model().Album();
        for (int s = 0; s < album->Sheets()->Count(); ++s) {
            TSheet* sheet = album->Sheets()->Get(s);
            if (sheet == album->Cover()) {
                continue;
            }
            for (int p = 0; p < sheet->Pages()->Count(); ++p) {
                TPage* page = sheet->Pages()->Get(p);
                ASSERT_EQ(page->PageNumberPosition(), AStyle.Position) << AStyle.Name << " sheet " << s;
                if (AStyle.Position != pnNone) {
                    ASSERT_EQ(page->PageNumberAlignment(), AStyle.Alignment) << AStyle.Name << " sheet " << s;
                }
            }
        }
    };
    for (const TStyle& style : choices) {
        ChooseInList(*list, QString::fromUtf8(style.Name));
        expectNumbered(style);
    }

    // Saved, closed and opened at the next start: the pages keep their style and take another one.
    Answer = [](QDialog& ADialog) {
        ADialog.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ADialog.isVisible(); }, 60000));
        return ADialog.result();
    };
    Action("ActionSaveAlbum")->trigger();
    EXPECT_FALSE(Model().NeedsSaving());
    EXPECT_TRUE(Window().close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (mainView != nullptr) {
        MainViewEntry().DestroyMainView();
    }
    ASSERT_EQ(mainView, nullptr);
    Start();
    ASSERT_EQ(Model().FileName(), DemoProjectFileName());
    Action("ActionNextPage")->trigger();
    list = Control<QComboBox>("PageNumberStyle");
    expectNumbered(top);
    ChooseInList(*list, QString::fromUtf8(none.Name));
    expectNumbered(none);
    ChooseInList(*list, QStringLiteral("Abajo, exterior"));
    expectNumbered({"Abajo, exterior", pnBottom, pnExternal});
}

// A page-number style chosen from the list leaves the pointer over a side bar's button: the Enter the closing
// list sends there opens no side panel over the canvas; the pointer moved onto the button does.
TEST_F(NewcomerTest, AListClosingOverASideBarButtonOpensNoSidePanel) {
    Start();
    Resize(1024, 768);
    Action("ActionNextPage")->trigger();
    ChooseInList(*Control<QComboBox>("PageNumberStyle"), QStringLiteral("Abajo, exterior"));
    TSidePanels& panels = *Window().SidePanels();
    TCustomStocker* bar = nullptr;
    for (const auto& stocker : panels.Stockers()) {
        if (stocker.get() != panels.FramesStocker() && stocker->Button()->isVisible()) {
            bar = stocker.get();
            break;
        }
    }
    ASSERT_NE(bar, nullptr);
    QToolButton* button = bar->Button();
    const QPoint at = button->rect().center();
    QEnterEvent enter(at, button->mapTo(&Window(), at), button->mapToGlobal(at));
    QApplication::sendEvent(button, &enter);
    QTest::qWait(panels.Watcher().TimeOut() * 3);
    EXPECT_TRUE(bar->Panel()->isHidden()) << bar->Panel()->objectName().toStdString() << " opened";
    EXPECT_EQ(panels.CurrentPanel(), nullptr);

    // The pointer moving in: its Enter, and its moves on over the button.
    QTest::mouseMove(button, at + QPoint(4, 0));
    QTest::mouseMove(button, at + QPoint(8, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panels.CurrentPanel() == bar->Panel(); }, 3000));
}

// ---------------------------------------------------------------------------------------------------------
// The PDF copy

// "Save as PDF" (a designer's command) on the demo book: every page has its own sheet's size, its bleed box
// and 2 mm around it, and is the sheet's own colour where no picture lies, not a fill nobody chose.
TEST_F(NewcomerTest, EachPageOfThePdfCopyIsItsSheetsSizeAndColour) {
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdfinfo.isEmpty() || pdftoppm.isEmpty()) {
        GTEST_SKIP() << "poppler-utils is not installed (scripts/setup installs it)";
    }
    const int editMode = EditMode;
    EditMode = 1;
    const auto restore = qScopeGuard([&] { EditMode = editMode; });
    Start();
    QAction* command = Action("SaveAsPDFMenu");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isVisible() && command->isEnabled());
    command->trigger();
    const QFileInfo project(DemoProjectFileName());
    const QString pdf = project.dir().filePath(project.completeBaseName() + QStringLiteral(".pdf"));
    const auto remove = qScopeGuard([&] { QFile::remove(pdf); });
    ASSERT_TRUE(QFileInfo::exists(pdf));

    auto run = [](const QString& AProgram, const QStringList& AArguments) {
        QProcess process;
        process.start(AProgram, AArguments);
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    TAlbum* album = Model().Album();
    const int sheets = album->Sheets()->Count();
    ASSERT_GE(sheets, 2);
    const QString info =
        run(pdfinfo, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QString::number(sheets), pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(sheets))))
        << info.toStdString();
    const double ppi = album->PixelsPerInch();
    const int margin = qRound(ppi * 20 / 254);
    std::set<QString> sizes;
    for (int s = 0; s < sheets; ++s) {
        TSheet* sheet = album->Sheets()->Get(s);
        int width = sheet->Width() + sheet->BleedLeft() + sheet->BleedRight() + 2 * margin;
        int height = sheet->Height() + sheet->BleedTop() + sheet->BleedBottom() + 2 * margin;
        if (sheet->Rotation() % 180 != 0) {
            std::swap(width, height);
        }
        const QString size = QStringLiteral("%1 x %2 pts").arg(qRound(width * 72 / ppi)).arg(qRound(height * 72 / ppi));
        sizes.insert(size);
        EXPECT_TRUE(info.contains(
            QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+%2").arg(s + 1).arg(QRegularExpression::escape(size)))))
            << "sheet " << s << ": " << size.toStdString() << "\n" << info.toStdString();
    }

    // Each page's corners (outside the bleed, where nothing is drawn) are its sheet's colour.
    const QString prefix = QFileInfo(pdf).dir().filePath(QStringLiteral("pdfpage"));
    for (int s = 0; s < sheets; ++s) {
        run(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("10"), QStringLiteral("-f"),
                       QString::number(s + 1), QStringLiteral("-l"), QString::number(s + 1),
                       QStringLiteral("-singlefile"), pdf, prefix});
        const QImage raster(prefix + QStringLiteral(".png"));
        QFile::remove(prefix + QStringLiteral(".png"));
        ASSERT_FALSE(raster.isNull());
        const QRgb colour = album->Sheets()->Get(s)->AlphaColor();  // $AARRGGBB
        const QRgb corner = raster.pixel(0, 0);
        EXPECT_LE(std::max({std::abs(qRed(corner) - qRed(colour)), std::abs(qGreen(corner) - qGreen(colour)),
                            std::abs(qBlue(corner) - qBlue(colour))}),
                  8)
            << "sheet " << s << ": " << std::hex << corner << " for " << colour;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The smallest screen

// Every named control of APanel lies inside it and clear of AOther (in window coordinates).
void ExpectWholeAndClear(QWidget& AWindow, QWidget& APanel, const QRect& AOther) {
    for (QWidget* control : APanel.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&AWindow) || control->objectName().isEmpty()) {
            continue;
        }
        const QRect onPanel(control->mapTo(&APanel, QPoint(0, 0)), control->size());
        EXPECT_TRUE(APanel.rect().contains(onPanel)) << control->objectName().toStdString() << " is cut";
        const QRect onWindow(control->mapTo(&AWindow, QPoint(0, 0)), control->size());
        EXPECT_FALSE(onWindow.intersects(AOther)) << control->objectName().toStdString() << " is covered";
    }
}

// At 1024 x 768 with the photos' side panel locked open, the tools panel shows whole above it, its rotation
// and transparency wheels included; unlocked, the panel takes its narrow shape again.
TEST_F(NewcomerTest, TheToolsPanelFitsBesideALockedSidePanelAt1024x768) {
    Start();
    Resize(1024, 768);
    QWidget* tools = Control("ToolsPanel");
    ASSERT_NE(tools, nullptr);
    const int narrow = tools->width();
    TFrameStocker* photos = Window().SidePanels()->FramesStocker();
    ASSERT_NE(photos, nullptr);
    photos->Tack()->click();
    QApplication::processEvents();
    Paint();
    QWidget* locked = photos->Panel();
    ASSERT_TRUE(locked->isVisible());
    ExpectWholeAndClear(Window(), *tools, QRect(locked->mapTo(&Window(), QPoint(0, 0)), locked->size()));
    for (const char* wheel : {"RotationWheel", "TransparencyWheel"}) {
        EXPECT_TRUE(Control(wheel)->isVisibleTo(&Window())) << wheel;
    }
    photos->Tack()->click();
    QApplication::processEvents();
    Paint();
    EXPECT_EQ(tools->width(), narrow);
}

// At 1024 x 768 the prints' controls stand side by side on their panel and clear of its delete button.
TEST_F(PrintsWindowTest, ThePrintsControlsStandClearOfTheDeleteButtonAt1024x768) {
    Start();
    Resize(1024, 768);
    // Panoramic prints on the catalogue's panoramic paper, whose caption is the longest.
    Open(4, 2);
    TProductPaperSize* paper = CatalogueManager->Find<TProductPaperSize>(7);
    ASSERT_NE(paper, nullptr);
    Model().Edit([&] {
        for (int i = 0; i < Model().Sheets()->Count(); ++i) {
            Model().Sheets()->Get(i)->SetPaperSize(*paper, Model().Product()->Bleed());
        }
    });
    Action("ActionNextPage")->trigger();
    Resize(1024, 768);
    QWidget* prints = Control("PrintsPagesPanel");
    ASSERT_TRUE(prints->isVisible());
    QWidget* erase = Control("DeleteBtn");
    ASSERT_EQ(erase->parentWidget(), prints);
    const QRect deleteButton(erase->mapTo(&Window(), QPoint(0, 0)), erase->size());
    for (QWidget* control : prints->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control != erase && control->isVisibleTo(&Window()) && !control->objectName().isEmpty()) {
            const QRect onWindow(control->mapTo(&Window(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(prints->rect().contains(control->geometry())) << control->objectName().toStdString();
            EXPECT_FALSE(onWindow.intersects(deleteButton)) << control->objectName().toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Small inputs

// The zoom bar follows the hand: each step of its travel changes the zoom by the bar's own scale, and its
// tip shows the zoom in percent.
TEST_F(NewcomerTest, TheZoomBarMovesTheZoomWithItsTravel) {
    Start();
    Resize(1280, 900);
    auto* bar = Control<QSlider>("ZoomTrackBar");
    ASSERT_NE(bar, nullptr);
    Action("Zoom100")->trigger();
    EXPECT_DOUBLE_EQ(Viewer()->Zoom(), 100);
    EXPECT_EQ(bar->value(), 25);
    EXPECT_TRUE(bar->toolTip().contains(QStringLiteral("100"))) << bar->toolTip().toStdString();
    // The handle dragged to the right in steps of a few pixels.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->value();
    option.sliderValue = bar->value();
    const QRect handle =
        bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
    const QPoint start = handle.center();
    const int travel = bar->width() - handle.width();
    // Every step of the scale has a pixel of its own.
    EXPECT_GE(travel, bar->maximum() - bar->minimum());
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
    int last = bar->value();
    for (int dx = 4; dx <= 24; dx += 4) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)),
                         bar->mapToGlobal(QPointF(start + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QApplication::processEvents();
        const int expected = 25 + (bar->maximum() - bar->minimum()) * dx / travel;
        EXPECT_NEAR(bar->value(), expected, 2) << dx << " pixels";
        EXPECT_GE(bar->value(), last);
        last = bar->value();
        const double zoom = double(bar->value()) * bar->value() * 1600 / 10000;
        EXPECT_NEAR(Viewer()->Zoom(), zoom, 0.01) << dx << " pixels";
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, start + QPoint(24, 0));
    EXPECT_TRUE(bar->toolTip().contains(QString::number(qRound(Viewer()->Zoom()))));
}

// Enter in the name of "Guardar como" saves; the navigator then shows the sheet the canvas shows.
TEST_F(NewcomerTest, EnterInTheSaveAsNameSavesAndTheNavigatorFollows) {
    Start();
    Action("ActionLastPage")->trigger();
    const int sheet = Model().SheetIndex();
    ASSERT_GT(sheet, 0);
    SaveAs(QStringLiteral("Mi libro"));
    const QString saved = QDir(ProjectsFolder).filePath(QStringLiteral("Mi libro.Qrv"));
    EXPECT_EQ(Model().FileName(), saved);
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(Model().SheetIndex(), sheet);
    EXPECT_EQ(Window().SheetList()->SelectedIndex(), sheet);
}

// In the selection tool, a box pressed on its middle and dragged moves with that first drag.
TEST_F(UndoRedoTest, ABoxMovesWithTheFirstDrag) {
    Start();
    Resize(1280, 900);
    ASSERT_EQ(Window().CurrentTool(), ctLayerSelection);
    ASSERT_EQ(Model().Layer(), nullptr);
    const TRect before = Box()->BoundRect();
    Drag(OnScreen(Box()->GetCenter()), QPoint(30, 20));
    EXPECT_EQ(Model().Layer(), Box());
    EXPECT_NE(Box()->BoundRect(), before);
    EXPECT_EQ(Box()->BoundRect().Width(), before.Width());
    EXPECT_TRUE(Model().CanUndo());
}

// ---------------------------------------------------------------------------------------------------------
// A new project from the wizard in place of the open one, and the project of the last run

class NewProjectTest : public NewcomerTest {
protected:
    // The wizard's new empty project of AProduct (by default the puzzle, a product without styles), asked
    // for from the main window's "Nuevo".
    void MakeEmptyProjectWithTheWizard(int AProduct = 8) {
        Action("ActionNewAlbum")->trigger();
        QApplication::processEvents();
        ASSERT_NE(AssistantDlg, nullptr);
        const QPointer<TAssistantDlg> wizard(AssistantDlg);
        wizard->SetState(wizard->CurrentForm(), TAssistantState::CatalogProduct);
        wizard->SetProduct(CatalogueManager->Find<TProduct>(AProduct));
        while (wizard && wizard->isVisible() && wizard->State() < TAssistantDlg::TState::stManual) {
            wizard->GoNext(wizard->CurrentForm());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_TRUE(wizard.isNull());
    }
    // The square photo book with a hard cover (or another book, with its first cover and style), with
    // ATitle typed as its title, filled by the classic style's motor with simple photos and handed over to
    // the window, as the wizard's automatic road makes it.
    void MakeBookWithTheWizard(int AProduct = 1, const QString& ATitle = {}) {
        Action("ActionNewAlbum")->trigger();
        QApplication::processEvents();
        ASSERT_NE(AssistantDlg, nullptr);
        const QPointer<TAssistantDlg> wizard(AssistantDlg);
        wizard->SetState(wizard->CurrentForm(), TAssistantState::CatalogProduct);
        TProduct* product = CatalogueManager->Find<TProduct>(AProduct);
        wizard->SetProduct(product);
        for (int i = 0; i < 12 && wizard->State() != TAssistantDlg::TState::stAlbumOpenMedia; ++i) {
            if (wizard->State() == TAssistantDlg::TState::CatalogCover) {
                wizard->SetCover(AProduct == 1 || product->Covers().Count() == 0
                                     ? CatalogueManager->Find<TProductCover>(1)
                                     : product->Covers().List().front());
            } else if (wizard->State() == TAssistantDlg::TState::stAlbumSelectCoverBackground &&
                       !ATitle.isEmpty()) {
                QLineEdit* title = wizard->CoverBackgroundPage()->Tittle();
                title->selectAll();
                QTest::keyClicks(title, ATitle);
                wizard->CoverBackgroundPage()->NextButtonClick();
                continue;
            } else if (wizard->State() == TAssistantDlg::TState::SelectStyle) {
                wizard->SetStyle(AProduct == 1 || product->Styles().Count() == 0
                                     ? CatalogueManager->Find<TProductStyle>(1)
                                     : product->Styles().List().front());
            }
            wizard->GoNext(wizard->CurrentForm());
        }
        ASSERT_EQ(wizard->State(), TAssistantDlg::TState::stAlbumOpenMedia)
            << TAssistantDlg::StateName(wizard->State()).toStdString();
        QStringList files;
        for (int i = 0; i < 30; ++i) {
            files << FPhotos.filePath(QStringLiteral("foto%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            QImage image(i % 3 == 0 ? QSize(200, 300) : QSize(300, 200), QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 11 % 360, 200, 200));
            ASSERT_TRUE(image.save(files.last(), "JPG"));
        }
        wizard->OpenMediaPage()->AppendImages(files);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard->OpenMediaPage()->Reading(); }, 60000));
        wizard->OpenMediaPage()->NextButtonClick();
        ASSERT_EQ(wizard->State(), TAssistantDlg::TState::stAlbumCustomizeSheet);
        wizard->SheetPage()->NextButtonClick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.isNull() || !wizard->isVisible(); }, 120000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ASSERT_NE(Model().Album(), nullptr);
    }
    // The book's first sheet of two pages, fitted to the canvas.
    TSheet* ShowFirstSpread() {
        Action("ActionFirstPage")->trigger();
        do {
            Action("ActionNextPage")->trigger();
        } while (Model().Sheet()->Pages()->Count() < 2 && Model().SheetIndex() < Model().Sheets()->Count() - 1);
        Window().FitCanvas();
        Paint();
        return Model().Sheet();
    }
    QTemporaryDir FPhotos;
};

// A book as the wizard hands it over has nothing to undo, also once its sheets were looked at. Then, on a
// spread: a photo copied and pasted, the tip answered, Ctrl+Z and Ctrl+Y. The paste is a copy the user sees
// beside the photo, picked; undo and redo stay on the spread with the tool the user had, and the
// next new text box goes onto the spread.
TEST_F(NewProjectTest, AWizardBookHasNothingToUndoAndAPastesUndoStaysOnItsSpread) {
    Start();
    MakeBookWithTheWizard();
    Resize(1280, 900);
    // The book as the wizard hands it over is where the undo history begins: looking at its sheets, the
    // cover first, changes nothing.
    EXPECT_FALSE(Action("ActionUndo")->isEnabled()) << "undo offered before any change";
    EXPECT_FALSE(Control<QAbstractButton>("UndoBtn")->isEnabled());
    EXPECT_FALSE(Action("ActionRedro")->isEnabled());
    for (int i = 0; i < Model().Sheets()->Count(); ++i) {
        Action("ActionNextPage")->trigger();
        Paint();
        EXPECT_FALSE(Action("ActionUndo")->isEnabled()) << "undo offered after looking at sheet " << i;
    }
    QApplication::setActiveWindow(&Window());
    TSheet* spread = ShowFirstSpread();
    ASSERT_NE(spread, Model().Album()->Cover());
    ASSERT_GT(spread->Pages()->Count(), 1) << "not a spread";
    const int sheetIndex = Model().SheetIndex();
    TLayer* photo = nullptr;
    for (TLayer* layer : *spread->Layers()) {
        const QPoint at = OnScreen(layer->GetCenter());
        if (photo == nullptr && dynamic_cast<TFrameBox*>(layer) != nullptr && layer->Movable() &&
            !layer->Locked() && Viewer()->FindLayerAt(at.x(), at.y()) == layer) {
            photo = layer;
        }
    }
    ASSERT_NE(photo, nullptr);
    const TRect original = photo->BoundRect();
    QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, Qt::NoModifier, OnScreen(photo->GetCenter()));
    Paint();
    ASSERT_EQ(Model().Layer(), photo);
    // The keys go where the window sends them: to the control that has the focus.
    const auto press = [](Qt::Key AKey) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : static_cast<QWidget*>(mainView), AKey, Qt::ControlModifier);
    };
    int tips = 0;
    Answer = [&](QDialog& ADialog) {
        tips += dynamic_cast<TTipsAndTricksDlg*>(&ADialog) != nullptr;
        ADialog.show();
        QApplication::processEvents();
        ADialog.hide();
        // The window manager gives the keys back to the main window.
        QApplication::setActiveWindow(mainView);
        return int(mrOk);
    };
    const int layers = spread->Layers()->Count();
    press(Qt::Key_C);
    press(Qt::Key_V);
    Paint();
    ASSERT_EQ(spread->Layers()->Count(), layers + 1);
    TLayer* pasted = spread->Layers()->Get(layers);
    // The copy lies right of and below the photo, as far on both axes (its distance has a test of its own),
    // and is the picked layer.
    const int offset = pasted->BoundRect().Left - original.Left;
    EXPECT_GE(offset, qRound(5.0 / 25.4 * Model().Album()->PixelsPerInch()));
    EXPECT_EQ(pasted->BoundRect(), TRect(original.Left + offset, original.Top + offset,
                                         original.Right + offset, original.Bottom + offset));
    EXPECT_EQ(photo->BoundRect(), original);
    EXPECT_EQ(Model().Layer(), pasted);
    EXPECT_EQ(Viewer()->CurrentLayer(), pasted);
    const int pastedTool = Window().CurrentTool();

    press(Qt::Key_Z);
    Paint();
    EXPECT_EQ(Model().SheetIndex(), sheetIndex) << "undo left the spread";
    EXPECT_EQ(Window().SheetList()->SelectedIndex(), sheetIndex);
    EXPECT_EQ(spread->Layers()->Count(), layers);
    EXPECT_EQ(Window().CurrentTool(), pastedTool) << "undo changed the tool";
    press(Qt::Key_Y);
    Paint();
    EXPECT_EQ(Model().SheetIndex(), sheetIndex) << "redo left the spread";
    EXPECT_EQ(Window().SheetList()->SelectedIndex(), sheetIndex);
    EXPECT_EQ(Model().Sheet()->Layers()->Count(), layers + 1);
    EXPECT_EQ(Window().CurrentTool(), pastedTool) << "redo changed the tool";
    EXPECT_EQ(tips, 1) << "the tip after a copy";

    // The next text box lands on the spread.
    TSheet* shown = Model().Sheet();
    const int before = shown->Layers()->Count();
    QTest::mouseClick(Control<QToolButton>("NewRTFBoxBtn"), Qt::LeftButton);
    Paint();
    EXPECT_EQ(Model().SheetIndex(), sheetIndex);
    EXPECT_EQ(shown->Layers()->Count(), before + 1) << "the text box went elsewhere";
    Shown.clear();
}

// A photo pasted onto its own sheet shows beside the photo and picked, on the smallest screen and a large one
// with the sheet fitted to the canvas: 5 mm right and down, but never less than 20 pixels of the screen; zoomed
// in, where 5 mm is more than that, the 5 mm.
TEST_F(NewcomerTest, APasteOnItsOwnSheetShowsBesideThePhoto) {
    Start();
    Answer = [](QDialog&) { return int(mrOk); };
    const int fiveMm = qRound(5.0 / 25.4 * Model().Album()->PixelsPerInch());
    struct TCase {
        QSize Window;
        double Zoom;  // 0: the sheet fitted to the canvas
    };
    for (const TCase c : {TCase{QSize(1024, 768), 0}, TCase{QSize(1600, 1000), 0}, TCase{QSize(1024, 768), 400}}) {
        SCOPED_TRACE(testing::Message() << c.Window.width() << "x" << c.Window.height() << " zoom " << c.Zoom);
        Resize(c.Window.width(), c.Window.height());
        Window().FitCanvas();
        TSheet* sheet = Model().Sheet();
        TLayer* photo = nullptr;
        for (TLayer* layer : *sheet->Layers()) {
            if (photo == nullptr && dynamic_cast<TFrameBox*>(layer) != nullptr && layer->Movable() &&
                !layer->Locked()) {
                photo = layer;
            }
        }
        ASSERT_NE(photo, nullptr);
        if (c.Zoom > 0) {
            const QPoint centre = OnScreen(photo->GetCenter());
            Viewer()->ZoomAt(centre.x(), centre.y(), c.Zoom, true);
        }
        Paint();
        const TRect original = photo->BoundRect();
        QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, Qt::NoModifier, OnScreen(photo->GetCenter()));
        ASSERT_EQ(Model().Layer(), photo);
        const int layers = sheet->Layers()->Count();
        for (Qt::Key key : {Qt::Key_C, Qt::Key_V}) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : static_cast<QWidget*>(mainView), key, Qt::ControlModifier);
        }
        Paint();
        ASSERT_EQ(sheet->Layers()->Count(), layers + 1);
        TLayer* pasted = sheet->Layers()->Get(layers);
        EXPECT_EQ(Model().Layer(), pasted);
        EXPECT_EQ(Viewer()->CurrentLayer(), pasted);
        const int dx = pasted->BoundRect().Left - original.Left;
        EXPECT_EQ(pasted->BoundRect(), TRect(original.Left + dx, original.Top + dx, original.Right + dx,
                                             original.Bottom + dx));
        const QPoint shift = OnScreen({pasted->Left(), pasted->Top()}) - OnScreen({original.Left, original.Top});
        if (c.Zoom > 0) {
            EXPECT_EQ(dx, fiveMm);
        } else {
            EXPECT_GE(dx, fiveMm);
            EXPECT_GE(shift.x(), 20);
            EXPECT_GE(shift.y(), 20);
            EXPECT_LE(shift.x(), 21);
        }
        Action("ActionUndo")->trigger();
        Paint();
        ASSERT_EQ(sheet->Layers()->Count(), layers);
    }
}

// The save question before the wizard's new project replaces the open one: not for the untouched demo; for
// a book never saved, in words about closing that project (nobody leaves the program), and No lets the new
// project in.
TEST_F(NewProjectTest, ANewProjectReplacingTheOpenOneAsksOnlyWhenItNeedsSavingAndSaysSo) {
    Start();
    ASSERT_EQ(Model().FileName(), DemoProjectFileName());
    MakeEmptyProjectWithTheWizard();
    EXPECT_TRUE(Shown.empty()) << Shown.front().Texts.toStdString();
    ASSERT_NE(Model().Project(), nullptr);
    const QString first = Model().FileName();
    EXPECT_NE(first, DemoProjectFileName());
    EXPECT_TRUE(Model().NeedsSaving());

    Answer = [](QDialog&) { return int(mrNo); };
    MakeEmptyProjectWithTheWizard();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_FALSE(Shown[0].Texts.contains(QStringLiteral("salir del programa"))) << Shown[0].Texts.toStdString();
    EXPECT_TRUE(Shown[0].Texts.contains(QStringLiteral("proyecto"))) << Shown[0].Texts.toStdString();
    EXPECT_NE(Model().FileName(), first);
    EXPECT_FALSE(QFileInfo::exists(first));
}

// "Añadir capa de texto" puts the new box on the page being edited (the right page of a spread when a box
// there is picked), inside the safety lines 3 mm within the cut, and writes in it at a size that takes as
// much of a large page as the chosen size takes of a book's A4 page, on the book, the puzzle, the canvas and
// the aluminium print.
TEST_F(NewProjectTest, ANewTextBoxLandsOnThePageBeingEditedInsideTheSafetyLinesAtASizeThatReads) {
    Start();
    Resize(1280, 900);
    const auto addText = [&] {
        QAction* item = nullptr;
        for (QAction* action : Window().FindMenu(QStringLiteral("EditMenu"))->actions()) {
            if (action->text() == QStringLiteral("Añadir capa de texto")) {
                item = action;
            }
        }
        EXPECT_NE(item, nullptr);
        TSheet* sheet = Model().Sheet();
        const int layers = sheet->Layers()->Count();
        item->trigger();
        Paint();
        EXPECT_EQ(sheet->Layers()->Count(), layers + 1);
        return dynamic_cast<TRTFBox*>(sheet->Layers()->Get(sheet->Layers()->Count() - 1));
    };
    const auto expectWellPlaced = [&](TRTFBox* ABox, TPage* APage) {
        ASSERT_NE(ABox, nullptr);
        TSheet* sheet = Model().Sheet();
        // The safety lines: 3 mm within each edge of the page that is cut (one on the sheet's edge), or the
        // bleed when it is narrower.
        const int mm3 = static_cast<int>(std::lround(3 / 25.4 * sheet->PixelsPerInch()));
        TRect safe = APage->BoundRect();
        if (safe.Left == 0) safe.Left += std::min(mm3, sheet->BleedLeft());
        if (safe.Top == 0) safe.Top += std::min(mm3, sheet->BleedTop());
        if (safe.Right == sheet->Width()) safe.Right -= std::min(mm3, sheet->BleedRight());
        if (safe.Bottom == sheet->Height()) safe.Bottom -= std::min(mm3, sheet->BleedBottom());
        const TRect bounds = ABox->BoundRect();
        EXPECT_FALSE(bounds.IsEmpty());
        EXPECT_TRUE(bounds.Left >= safe.Left && bounds.Top >= safe.Top && bounds.Right <= safe.Right &&
                    bounds.Bottom <= safe.Bottom)
            << "box " << bounds.Left << "," << bounds.Top << "-" << bounds.Right << "," << bounds.Bottom
            << " safe " << safe.Left << "," << safe.Top << "-" << safe.Right << "," << safe.Bottom;
        // The font's points (its height is pixels at 96 per inch) against the page's shorter side, as the
        // chosen size against the 2480 pixels of an A4 page's shorter side at 300 per inch.
        const double points = std::abs(ABox->Font().Height) * 72.0 / 96.0;
        const TRect page = APage->BoundRect();
        const double side = std::min(page.Width(), page.Height());
        EXPECT_GE(points, TextFont.Size - 0.5);
        EXPECT_GE(points / side, TextFont.Size / 2480.0 * 0.9) << points << " pt on a page of " << side;
    };

    // The demo book's first inner spread, with a photo box of its right page picked.
    TSheet* spread = ShowFirstSpread();
    ASSERT_EQ(spread->Pages()->Count(), 2);
    TPage* right = spread->Pages()->Get(1);
    TLayer* picked = nullptr;
    for (TLayer* layer : *spread->Layers()) {
        if (layer->Selectable() && !layer->Background() && !layer->Locked() &&
            right->BoundRect().Contains(layer->GetCenter())) {
            picked = layer;
        }
    }
    ASSERT_NE(picked, nullptr);
    QApplication::setActiveWindow(&Window());
    QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, Qt::NoModifier, OnScreen(picked->GetCenter()));
    ASSERT_EQ(Model().Layer(), picked);
    expectWellPlaced(addText(), right);

    for (int product : {8, 9, 10}) {
        SCOPED_TRACE(product);
        Answer = [](QDialog&) { return int(mrNo); };
        MakeEmptyProjectWithTheWizard(product);
        Answer = [](QDialog&) { return int(mrCancel); };
        ASSERT_EQ(Model().Album()->ID(), product);
        ASSERT_GE(Model().Sheet()->Pages()->Count(), 1);
        expectWellPlaced(addText(), Model().Sheet()->Pages()->First());
    }
    Shown.clear();
}

// The single-photo products of the demo catalogue open from the wizard with a photo box over the printed
// part of every page (one per panel of the folded leaflet, one per side of the flyer): a photo dropped on a
// page fills that page, as in a book, without the menu of a drop beside every box.
TEST_F(NewProjectTest, ASinglePhotoProductsPagesEachHoldAPhotoBoxThatADroppedPhotoFills) {
    Start();
    Resize(1280, 900);
    const QString photo = FPhotos.filePath(QStringLiteral("foto.jpg"));
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    ASSERT_TRUE(image.save(photo, "JPG"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(photo)});
    QMenu* offer = Window().FindMenu(QStringLiteral("ImagesPopUp"));
    ASSERT_NE(offer, nullptr);
    for (int product : {7, 8, 9, 10, 12, 13}) {
        SCOPED_TRACE(product);
        Answer = [](QDialog&) { return int(mrNo); };
        MakeEmptyProjectWithTheWizard(product);
        Answer = [](QDialog&) { return int(mrCancel); };
        ASSERT_EQ(Model().Album()->ID(), product);
        int pages = 0;
        for (int s = 0; s < Model().Sheets()->Count(); ++s) {
            Model().SetSheet(Model().Sheets()->Get(s));
            Window().FitCanvas();
            Paint();
            TSheet* sheet = Model().Sheet();
            for (TPage* page : *sheet->Pages()) {
                SCOPED_TRACE(page->Number());
                ++pages;
                const TRect area = page->BoundRect();
                const QPoint at = OnScreen(area.CenterPoint());
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(Viewer()->viewport(), &enter);
                QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(Viewer()->viewport(), &move);
                QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(Viewer()->viewport(), &drop);
                Paint();
                EXPECT_FALSE(offer->isVisible()) << "a menu asks what to do with the photo";
                offer->hide();
                // The photo went into a box that covers the page's printed part.
                TFrameBox* filled = nullptr;
                for (TLayer* layer : *sheet->Layers()) {
                    auto* box = dynamic_cast<TFrameBox*>(layer);
                    if (box != nullptr && !box->Empty() && box->Name() == photo &&
                        box->BoundRect().Contains(area.CenterPoint())) {
                        filled = box;
                    }
                }
                if (filled == nullptr) {
                    ADD_FAILURE() << "the photo filled no box";
                    continue;
                }
                const TRect bounds = filled->BoundRect();
                EXPECT_TRUE(bounds.Left <= area.Left && bounds.Top <= area.Top && bounds.Right >= area.Right &&
                            bounds.Bottom >= area.Bottom)
                    << "box " << bounds.Left << "," << bounds.Top << "-" << bounds.Right << "," << bounds.Bottom
                    << " page " << area.Left << "," << area.Top << "-" << area.Right << "," << area.Bottom;
            }
        }
        EXPECT_GE(pages, product == 12 ? 6 : 1);  // the leaflet folded in three, on both sides
    }
    Shown.clear();
}

// The program's end keeps the project for the next start, which opens it without the wizard; the project
// closed while the program goes on is forgotten.
TEST_F(NewcomerTest, TheNextStartReopensTheProjectOfTheLastRun) {
    Start();
    ASSERT_EQ(Model().FileName(), DemoProjectFileName());
    EXPECT_TRUE(Window().close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (mainView != nullptr) {
        MainViewEntry().DestroyMainView();
    }
    ASSERT_EQ(mainView, nullptr);
    EXPECT_EQ(CurrentProject, DemoProjectFileName());

    const TStartUpResult result = TStartUpFrm::Execute({QCoreApplication::applicationFilePath()});
    EXPECT_FALSE(result.Terminate);
    EXPECT_TRUE(AssistantDlg == nullptr || !AssistantDlg->isVisible());
    ASSERT_NE(mainView, nullptr);
    EXPECT_EQ(Model().FileName(), DemoProjectFileName());
    EXPECT_TRUE(Shown.empty()) << Shown.front().Texts.toStdString();

    Model().ReleaseProject();
    EXPECT_TRUE(CurrentProject.isEmpty());
}

// ---------------------------------------------------------------------------------------------------------
// The cover and the inner sheets: the dimension line and the page texts

// The cover spread's dimension line names its two halves for their sides, and their widths add up to the
// cover's; the navigator and the page box call the cover by its name, not by numbers below 0. The inner
// sheets are pages by their numbers, whatever the number.
TEST_F(NewProjectTest, TheCoverIsNamedAndMeasuredAsTheCoverAndInnerPagesByTheirNumbers) {
    Start();
    Answer = [](QDialog&) { return int(mrNo); };
    MakeBookWithTheWizard();
    Shown.clear();
    TAlbum* album = Model().Album();
    TSheet* cover = album->Cover();
    ASSERT_NE(cover, nullptr);
    Model().SetSheet(cover);
    Paint();
    // The panels that hold a page (the spine between them holds none).
    std::vector<TAlbumViewer::TPanelCaption> captions;
    for (const TAlbumViewer::TPanelCaption& caption : Viewer()->PanelCaptions()) {
        if (!caption.Label.isEmpty()) {
            captions.push_back(caption);
        }
    }
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0].Label, QStringLiteral("CONTRAPORTADA"));
    EXPECT_EQ(captions[1].Label, QStringLiteral("PORTADA"));
    // The halves read the same width, and the two with the spine make the catalogue's cover: 416 mm for
    // the hard cover of a 20-page book (two boards of 203 mm and a spine of 10 mm).
    auto millimetres = [](const QString& ALabel) {
        return QString(ALabel).remove(QStringLiteral(" mm")).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    };
    EXPECT_EQ(captions[0].Size, captions[1].Size);
    const double sheet = cover->Width() * 25.4 / cover->PixelsPerInch();
    EXPECT_NEAR(sheet, 416.0, 0.5);
    EXPECT_NEAR(millimetres(captions[0].Size) + millimetres(captions[1].Size) + 10.0, sheet, 0.6);
    EXPECT_EQ(Window().SheetList()->ImageText(album->Sheets()->IndexOf(cover)), QStringLiteral("Tapas"));
    EXPECT_EQ(Control<QLineEdit>("PageNumber")->text(), QStringLiteral("Tapas"));

    // An inner spread: its pages by their numbers, neither "PORTADA" nor "CONTRAPORTADA".
    Model().SetSheet(album->Sheets()->Get(album->Sheets()->IndexOf(cover) + 2));
    Paint();
    for (const TAlbumViewer::TPanelCaption& caption : Viewer()->PanelCaptions()) {
        EXPECT_TRUE(caption.Label.startsWith(QStringLiteral("(Página "))) << caption.Label.toStdString();
    }
}

// After a click on a sheet in the navigator the keys act on sheets: the canvas shows no box picked, also
// while the navigator's question shows, and Delete asks before a sheet with content goes; No keeps it, Yes
// takes its content away.
TEST_F(NewcomerTest, TheNavigatorShowsItHasTheKeysAndDeleteAsksBeforeASheetWithContentGoes) {
    Start();
    Resize(1280, 900);
    // An inner spread with photos, made one of the book's own pages (as a wizard's book has them): one that
    // may be deleted.
    TSheet* sheet = Model().Sheets()->Get(1);
    sheet->SetFlags(sheet->Flags() | sfInsertableSheet | sfRepeatableSheet);
    Model().SetSheet(sheet);
    Paint();
    ASSERT_FALSE(sheet->IsEmpty());
    TLayer* box = nullptr;
    for (TLayer* layer : *sheet->Layers()) {
        if (layer->Selectable() && !layer->Background() && !layer->Locked()) {
            box = layer;
        }
    }
    ASSERT_NE(box, nullptr);
    const int sheets = Model().Sheets()->Count();
    Window().FitCanvas();
    Paint();
    const QImage unpicked = Viewer()->BackBuffer().ToQImage().copy();
    QApplication::setActiveWindow(&Window());
    QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, Qt::NoModifier, OnScreen(box->GetCenter()));
    Paint();
    ASSERT_EQ(Model().Layer(), box);
    ASSERT_NE(Viewer()->BackBuffer().ToQImage(), unpicked) << "the picked box is drawn picked";

    auto* navigator = Window().findChild<TSheetNavigator*>();
    ASSERT_NE(navigator, nullptr);
    QTest::mouseClick(navigator->viewport(), Qt::LeftButton, Qt::NoModifier,
                      navigator->ThumbnailRect(Model().SheetIndex()).center());
    Paint();
    ASSERT_EQ(Model().Sheet(), sheet);
    EXPECT_TRUE(navigator->hasFocus());
    EXPECT_EQ(Viewer()->BackBuffer().ToQImage(), unpicked)
        << "a box is drawn picked while the navigator has the keys";

    const int layers = sheet->Layers()->Count();
    // The question takes the keys while it shows: the canvas still draws no box picked behind it.
    QImage whileAsked;
    Answer = [&](QDialog& ADialog) {
        ADialog.show();
        QApplication::setActiveWindow(&ADialog);
        ADialog.setFocus();
        QApplication::processEvents();
        Paint();
        whileAsked = Viewer()->BackBuffer().ToQImage().copy();
        ADialog.hide();
        QApplication::setActiveWindow(&Window());
        return int(mrNo);
    };
    QTest::keyClick(navigator, Qt::Key_Delete);
    EXPECT_EQ(whileAsked, unpicked) << "the box is drawn picked while the question shows";
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_TRUE(Shown.back().Texts.contains(QStringLiteral("contenido"))) << Shown.back().Texts.toStdString();
    EXPECT_EQ(Model().Sheets()->Count(), sheets);
    EXPECT_EQ(Model().Sheets()->IndexOf(sheet), Model().SheetIndex());
    EXPECT_EQ(sheet->Layers()->Count(), layers);
    EXPECT_FALSE(sheet->IsEmpty());

    Answer = [](QDialog&) { return int(mrYes); };
    QTest::keyClick(navigator, Qt::Key_Delete);
    EXPECT_GE(Shown.size(), 2u);
    EXPECT_TRUE(Model().Sheets()->IndexOf(sheet) < 0 || sheet->IsEmpty()) << "the sheet's content is gone";
    Shown.clear();
}

// The text editor shown with the keys, and APoints typed into its size box and Enter pressed.
void OpenAndTypeTheSize(TEditTextBoxDlg& AEditor, const QString& APoints) {
    AEditor.show();
    QApplication::setActiveWindow(&AEditor);
    QApplication::processEvents();
    QComboBox* size = AEditor.FontSizeBox();
    size->setFocus();
    size->lineEdit()->selectAll();
    QTest::keyClicks(size, APoints);
    QTest::keyClick(size, Qt::Key_Return);
}

// A long text typed at 24 pt in the text editor: every line is seen whole while it is typed, from its first
// letter, on a box of the first page as on a wide one.
TEST_F(NewcomerTest, TheTextEditorShowsEveryLineWholeWhileALongTextIsTyped) {
    TRTFBox* box = NewTextBoxOnTheFirstPage();
    ASSERT_NE(box, nullptr);
    const TRect narrow = box->BoundRect();
    const TRect pageBox = Model().Sheet()->Pages()->First()->BoundRect();
    for (const TRect& bounds : {narrow, TRect(pageBox.Left + 100, narrow.Top, pageBox.Right - 100, narrow.Bottom)}) {
        SCOPED_TRACE(bounds.Width());
        box->SetBoundRect(bounds);
        box->FixResizeLayer();
        Model().SaveChanges();
        int checks = 0;
        Answer = [&](QDialog& ADialog) -> int {
            auto* editor = dynamic_cast<TEditTextBoxDlg*>(&ADialog);
            if (editor == nullptr) {
                return int(mrOk);
            }
            OpenAndTypeTheSize(*editor, QStringLiteral("24"));
            QTextEdit* text = editor->Editor();
            text->setFocus();
            for (int i = 0; i < 12; ++i) {
                QTest::keyClicks(text, QStringLiteral("Elegir el color "));
                QApplication::processEvents();
                EXPECT_EQ(text->horizontalScrollBar()->value(), 0) << "the lines' starts scrolled away";
                // Each line of the text, its start and end included, lies inside the editor's view.
                const QRect view = text->viewport()->rect();
                QTextCursor cursor(text->document());
                cursor.movePosition(QTextCursor::Start);
                const QRect first = text->cursorRect(cursor);
                EXPECT_GE(first.left(), view.left());
                cursor.movePosition(QTextCursor::EndOfLine);
                EXPECT_LE(text->cursorRect(cursor).right(), view.right());
                ++checks;
            }
            editor->hide();
            return int(mrCancel);
        };
        Action("ActionEditLayer")->trigger();
        EXPECT_EQ(checks, 12);
    }
    Shown.clear();
}

// The text editor: Enter in the size box sets the size and leaves the editor open; a text too long for the
// box is kept with a message however often OK is clicked; once it fits, OK stores text and colour once.
TEST_F(NewcomerTest, TheTextEditorTakesEnterAsTheSizeAndOkKeepsEverythingOnce) {
    TRTFBox* box = NewTextBoxOnTheFirstPage();
    ASSERT_NE(box, nullptr);
    Model().SaveChanges();
    TSheet* sheet = Model().Sheet();
    const int index = sheet->Layers()->IndexOf(box);
    const QByteArray before = box->Data();
    const TAlphaColor red = 0xFFC00000;
    int messages = 0;
    bool openAfterEnter = false;
    double sizeAfterEnter = 0;
    QString keptText;
    Answer = [&](QDialog& ADialog) -> int {
        if (auto* picker = dynamic_cast<TSelectColorDlg*>(&ADialog)) {
            picker->SetAlphaColor(red);
            return int(mrOk);
        }
        if (dynamic_cast<TYesMessageDlg*>(&ADialog) != nullptr) {
            ++messages;
            return int(mrOk);
        }
        auto* editor = dynamic_cast<TEditTextBoxDlg*>(&ADialog);
        if (editor == nullptr) {
            return int(mrCancel);
        }
        OpenAndTypeTheSize(*editor, QStringLiteral("20"));
        QApplication::processEvents();
        openAfterEnter = editor->isVisible() && editor->result() == 0;
        sizeAfterEnter = editor->Editor()->currentCharFormat().fontPointSize();
        // The colour, then more text than the box holds, and OK clicked again and again.
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("FontColorBtn")), Qt::LeftButton);
        QApplication::processEvents();
        editor->Editor()->setFocus();
        QTest::keyClicks(editor->Editor(), QStringLiteral("palabra ").repeated(300));
        auto* ok = editor->findChild<QPushButton*>(QStringLiteral("OkBtn"));
        for (int i = 0; i < 3; ++i) {
            ok->click();
        }
        keptText = editor->Editor()->toPlainText();
        // Shortened so that it fits: OK, clicked as often, stores once.
        editor->Editor()->selectAll();
        QTest::keyClicks(editor->Editor(), QStringLiteral("Hola"));
        for (int i = 0; i < 3; ++i) {
            ok->click();
        }
        editor->hide();
        return editor->result();
    };
    Action("ActionEditLayer")->trigger();
    EXPECT_TRUE(openAfterEnter) << "Enter in the size box closed the editor";
    EXPECT_EQ(sizeAfterEnter, 20.0);
    EXPECT_EQ(messages, 3) << "OK on a text that does not fit says why";
    EXPECT_TRUE(keptText.startsWith(QStringLiteral("palabra palabra"))) << "the typed text was kept";
    EXPECT_NE(box->Data(), before);

    // The box gives the editor back the text in its colour and size.
    QString text;
    QColor colour;
    double points = 0;
    Answer = [&](QDialog& ADialog) -> int {
        if (auto* editor = dynamic_cast<TEditTextBoxDlg*>(&ADialog)) {
            text = editor->Editor()->toPlainText();
            QTextCursor cursor(editor->Editor()->document());
            cursor.setPosition(1);
            colour = cursor.charFormat().foreground().color();
            points = cursor.charFormat().fontPointSize();
        }
        return int(mrCancel);
    };
    Action("ActionEditLayer")->trigger();
    EXPECT_EQ(text, QStringLiteral("Hola"));
    EXPECT_EQ(colour, QColor(0xC0, 0, 0));
    EXPECT_EQ(points, 20.0);
    // One undo point for the whole edit.
    Action("ActionUndo")->trigger();
    auto* undone = dynamic_cast<TRTFBox*>(sheet->Layers()->Get(index));
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->Data(), before);
    Shown.clear();
}

// Shift+click and Ctrl+click add a box to the selection with every tool that selects, also with the move
// tool a paste switches to; two boxes picked so make "Alinear" available.
TEST_F(NewcomerTest, ShiftAndCtrlClickAddABoxWithEveryToolThatSelects) {
    Start();
    Resize(1280, 900);
    // A sheet with two free boxes, each the one found at its own centre.
    auto freeBoxes = [&] {
        std::vector<TLayer*> found;
        for (TLayer* layer : *Model().Sheet()->Layers()) {
            const QPoint at = OnScreen(layer->GetCenter());
            if (found.size() < 2 && layer->Selectable() && layer->Movable() && !layer->Locked() &&
                !layer->Background() && Viewer()->FindLayerAt(at.x(), at.y()) == layer) {
                found.push_back(layer);
            }
        }
        return found;
    };
    std::vector<TLayer*> boxes;
    for (int i = 0; i < Model().Sheets()->Count() && boxes.size() < 2; ++i) {
        Model().SetSheet(Model().Sheets()->Get(i));
        Window().FitCanvas();
        Paint();
        boxes = freeBoxes();
    }
    ASSERT_EQ(boxes.size(), 2u);
    auto click = [&](TLayer* ALayer, Qt::KeyboardModifiers AKeys) {
        QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, AKeys, OnScreen(ALayer->GetCenter()));
        Paint();
    };
    auto expectBoth = [&](const std::string& AWhat) {
        std::vector<TLayer*> picked = Viewer()->MultiSelectedLayers();
        std::sort(picked.begin(), picked.end());
        std::vector<TLayer*> expected = boxes;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(picked, expected) << AWhat;
        EXPECT_TRUE(Action("ActionAlignLayers")->isEnabled()) << AWhat;
    };
    for (const char* tool :
         {"ActionLayerSelection", "ActionMoveTrim", "ActionFreeImageRotation", "ActionMoveLayer"}) {
        for (const Qt::KeyboardModifier key : {Qt::ShiftModifier, Qt::ControlModifier}) {
            SCOPED_TRACE(std::string(tool) + (key == Qt::ShiftModifier ? " Shift" : " Ctrl"));
            Action(tool)->trigger();
            // A click beside the page picks nothing; then the first box.
            QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            Paint();
            click(boxes[0], Qt::NoModifier);
            ASSERT_EQ(Model().Layer(), boxes[0]);
            click(boxes[1], key);
            expectBoth(std::string(tool) + (key == Qt::ShiftModifier ? " Shift" : " Ctrl"));
        }
    }
    // After a paste (which switches to the move tool) Ctrl+click still adds.
    QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    click(boxes[0], Qt::NoModifier);
    Action("ActionLayerCopy")->trigger();
    Action("ActionLayerPaste")->trigger();
    Paint();
    boxes = freeBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    click(boxes[0], Qt::NoModifier);
    click(boxes[1], Qt::ControlModifier);
    expectBoth("after a paste");
    Shown.clear();
}

// Ctrl+Y redoes as Ctrl+Shift+Z does; a copy brings no empty tips window; after Save As the recent list
// offers the project opened before at once.
TEST_F(NewcomerTest, CtrlYRedoesACopyShowsNoEmptyTipAndTheRecentListFollowsASave) {
    Start();
    Resize(1280, 900);
    QApplication::setActiveWindow(&Window());
    TLayer* box = nullptr;
    for (int i = 0; i < Model().Sheets()->Count() && box == nullptr; ++i) {
        Model().SetSheet(Model().Sheets()->Get(i));
        Window().FitCanvas();
        Paint();
        for (TLayer* layer : *Model().Sheet()->Layers()) {
            const QPoint at = OnScreen(layer->GetCenter());
            if (box == nullptr && layer->Selectable() && layer->Movable() && !layer->Locked() &&
                !layer->Background() && Viewer()->FindLayerAt(at.x(), at.y()) == layer) {
                box = layer;
            }
        }
    }
    ASSERT_NE(box, nullptr);
    TSheet* sheet = Model().Sheet();
    const int index = sheet->Layers()->IndexOf(box);
    const TRect before = box->BoundRect();
    QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, Qt::NoModifier, OnScreen(box->GetCenter()));
    Action("ActionMoveLayer")->trigger();
    Viewer()->SetCurrentLayer(box);
    Viewer()->setFocus();
    QTest::keyClick(Viewer(), Qt::Key_Left, Qt::ControlModifier);
    Paint();
    const TRect moved = sheet->Layers()->Get(index)->BoundRect();
    ASSERT_NE(moved, before);
    QTest::keyClick(Viewer(), Qt::Key_Z, Qt::ControlModifier);
    Paint();
    ASSERT_EQ(sheet->Layers()->Get(index)->BoundRect(), before);
    QTest::keyClick(Viewer(), Qt::Key_Y, Qt::ControlModifier);
    Paint();
    EXPECT_EQ(sheet->Layers()->Get(index)->BoundRect(), moved) << "Ctrl+Y did not redo";

    // A copy: a tips window, when one shows, has something to say.
    QString tip;
    int tips = 0;
    Answer = [&](QDialog& ADialog) {
        if (auto* dialog = dynamic_cast<TTipsAndTricksDlg*>(&ADialog)) {
            ++tips;
            tip = dialog->Editor()->toPlainText().trimmed();
            EXPECT_FALSE(tip.isEmpty()) << "an empty tips window";
        }
        return int(mrCancel);
    };
    QTest::mouseClick(Viewer()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      OnScreen(sheet->Layers()->Get(index)->GetCenter()));
    QTest::keyClick(Viewer(), Qt::Key_C, Qt::ControlModifier);
    Shown.clear();

    // Save As under a new name: the recent list then holds the demo, which the menu offers.
    SaveAs(QStringLiteral("Otro libro"));
    ASSERT_EQ(Model().FileName(), QDir(ProjectsFolder).filePath(QStringLiteral("Otro libro.Qrv")));
    QStringList others;
    for (const QString& file : RecentFiles) {
        if (file.compare(Model().FileName(), Qt::CaseInsensitive) != 0) {
            others << file;
        }
    }
    ASSERT_TRUE(others.contains(DemoProjectFileName())) << RecentFiles.join(u',').toStdString();
    QMenu* recent = Window().FindMenu(QStringLiteral("RecentFileListMnu"));
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->menuAction()->isEnabled());
    QStringList offered;
    for (QAction* item : recent->actions()) {
        offered << item->text();
    }
    EXPECT_EQ(offered, others);
    Shown.clear();
}

// "Ficha del producto" of a book made with the wizard: the photo books have no template of their own, so the
// sheet draws the book itself: the information page, the cover sheet and the first inner sheet.
// The page-count list as the user picks ACount from it.
void PickNumberOfPages(QComboBox& AList, int ACount) {
    const int index = AList.findText(QString::number(ACount));
    ASSERT_GE(index, 0) << ACount;
    AList.setCurrentIndex(index);
    emit AList.activated(index);
    QApplication::processEvents();
}

// The wizard's books grow and shrink by their product's page step, from the page-count list and by
// deleting an inner sheet in the navigator; each sheet of a book's inner run may be deleted.
TEST_F(NewProjectTest, AWizardBookGrowsAndShrinksWithinItsProductsRules) {
    Start();
    Resize(1280, 900);
    MakeBookWithTheWizard();
    Shown.clear();
    TAlbum* album = Model().Album();
    TProduct* product = CatalogueManager->Find<TProduct>(1);
    const int first = album->NumberOfPages();
    ASSERT_EQ(first, product->NumberOfPagesMin());
    const int step = product->NumberOfPagesMul();
    auto* list = Control<QComboBox>("NumberOfPages");
    ASSERT_NE(list, nullptr);

    Answer = [](QDialog&) { return int(mrYes); };
    PickNumberOfPages(*list, first + 2 * step);
    EXPECT_EQ(album->NumberOfPages(), first + 2 * step);
    EXPECT_EQ(list->currentText(), QString::number(first + 2 * step));
    EXPECT_TRUE(album->CheckNumberOfPages());
    ASSERT_EQ(Shown.size(), 1u);  // the question, and nothing after it
    PickNumberOfPages(*list, first + step);
    EXPECT_EQ(album->NumberOfPages(), first + step);
    EXPECT_EQ(list->currentText(), QString::number(first + step));

    // An inner spread deleted in the navigator: its pages go once a whole step of empty pages has gathered.
    auto* navigator = Window().findChild<TSheetNavigator*>();
    ASSERT_NE(navigator, nullptr);
    const int inner = 2;
    TSheet* sheet = Model().Sheets()->Get(inner);
    ASSERT_EQ(sheet->Pages()->Count(), step);
    QApplication::setActiveWindow(&Window());
    QTest::mouseClick(navigator->viewport(), Qt::LeftButton, Qt::NoModifier,
                      navigator->ThumbnailRect(inner).center());
    Paint();
    ASSERT_EQ(Model().Sheet(), sheet);
    Shown.clear();
    QTest::keyClick(navigator, Qt::Key_Delete);
    EXPECT_FALSE(Shown.empty()) << "deleting asks";
    EXPECT_EQ(album->NumberOfPages(), first);
    EXPECT_EQ(list->currentText(), QString::number(first));
    EXPECT_TRUE(album->CheckNumberOfPages());
    // At the least page count a deleted spread is emptied and the count stays.
    Shown.clear();
    TSheet* next = Model().Sheets()->Get(inner);
    Model().SetSheet(next);
    Paint();
    QTest::keyClick(navigator, Qt::Key_Delete);
    EXPECT_EQ(album->NumberOfPages(), first);
    EXPECT_TRUE(next->IsEmpty());
    Shown.clear();
}

// Every book of the demo catalogue, the demo project included, grows by its page step from the page-count
// list and shrinks back.
TEST_F(NewProjectTest, EveryDemoBookGrowsAndShrinksByItsPageStep) {
    Start();
    Resize(1280, 900);
    auto* list = Control<QComboBox>("NumberOfPages");
    ASSERT_NE(list, nullptr);
    for (int id : {0, 2}) {
        SCOPED_TRACE(id);
        Answer = [](QDialog&) { return int(mrNo); };
        if (id != 0) {
            MakeBookWithTheWizard(id);
        } else {
            id = Model().Album()->ID();
        }
        TProduct* product = CatalogueManager->Find<TProduct>(id);
        TAlbum* album = Model().Album();
        ASSERT_EQ(album->ID(), id);
        const int pages = album->NumberOfPages();
        const int step = product->NumberOfPagesMul();
        ASSERT_LE(pages + step, product->NumberOfPagesMax());
        Answer = [](QDialog&) { return int(mrYes); };
        PickNumberOfPages(*list, pages + step);
        EXPECT_EQ(album->NumberOfPages(), pages + step);
        EXPECT_TRUE(album->CheckNumberOfPages());
        PickNumberOfPages(*list, pages);
        EXPECT_EQ(album->NumberOfPages(), pages);
        EXPECT_EQ(list->currentText(), QString::number(pages));
        Shown.clear();
    }
    // A book without inner sheets that may be repeated (a project of an older version) says why it keeps
    // its page count.
    TAlbum* album = Model().Album();
    for (TSheet* sheet : *album->Sheets()) {
        sheet->SetFlags(sheet->Flags() & ~TSheetFlags(sfRepeatable));
    }
    const int pages = album->NumberOfPages();
    PickNumberOfPages(*list, pages + album->NumberOfPagesMul());
    EXPECT_EQ(album->NumberOfPages(), pages);
    EXPECT_EQ(list->currentText(), QString::number(pages));
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_TRUE(Shown.back().Texts.contains(TSheetCommands::NoRepeatableSheetsText())) << Shown.back().Texts.toStdString();
    Shown.clear();
}

// The first Ctrl+S of the wizard's book proposes the title typed in the wizard as the project's name, in
// the projects folder.
TEST_F(NewProjectTest, TheFirstSaveOfAWizardBookProposesItsTitle) {
    Start();
    MakeBookWithTheWizard(1, QStringLiteral("Viaje a Roma"));
    Shown.clear();
    QString proposed;
    QString folder;
    Answer = [&](QDialog& ADialog) {
        if (auto* dialog = dynamic_cast<TSaveAlbumAsDlg*>(&ADialog)) {
            dialog->show();
            proposed = dialog->NameEdit()->text();
            folder = dialog->InitialDir();
            dialog->hide();
        }
        return int(mrCancel);
    };
    QApplication::setActiveWindow(&Window());
    QTest::keySequence(&Window(), QKeySequence(Qt::CTRL | Qt::Key_S));
    ASSERT_FALSE(Shown.empty());
    EXPECT_EQ(Shown.front().Name, QStringLiteral("SaveAlbumAsDlg"));
    EXPECT_EQ(proposed, QStringLiteral("Viaje a Roma.Qrv"));
    EXPECT_EQ(QDir(folder), QDir(ProjectsFolder));
    Shown.clear();
}

// After the saved book is opened again, the photo bar's picker with "Ocultar las imágenes ya cargadas"
// ticked leaves out the photos that the book holds.
TEST_F(NewProjectTest, ThePickerOfAReopenedBookHidesThePhotosInIt) {
    Start();
    MakeBookWithTheWizard();
    SaveAs(QStringLiteral("libro"));
    const QString saved = Model().FileName();
    ASSERT_FALSE(IsTemporaryProject(saved));
    const auto guard = qScopeGuard([&] { QFile::remove(saved); });
    Shown.clear();
    Answer = [](QDialog&) { return int(mrNo); };
    MainViewEntry().DestroyMainView();
    QApplication::processEvents();
    Start({saved});
    ASSERT_EQ(Model().FileName(), saved);
    Shown.clear();
    // The photos of the folder that no photo box of the book holds.
    QStringList expected;
    for (const QString& name : QDir(FPhotos.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        const QString file = QDir(FPhotos.path()).filePath(name);
        bool used = false;
        for (TSheet* sheet : *Model().Album()->Sheets()) {
            for (TLayer* layer : *sheet->Layers()) {
                used = used || (dynamic_cast<TFrameBox*>(layer) != nullptr &&
                                Model().Project()->GetLayerName(layer) == file);
            }
        }
        if (!used) {
            expected << file;
        }
    }
    ASSERT_LT(expected.size(), 30);
    QStringList shown;
    bool hidden = false;
    Answer = [&](QDialog& ADialog) {
        if (auto* picker = dynamic_cast<TOpenImagesDlg*>(&ADialog)) {
            hidden = picker->HideFrames();
            picker->SetSelectedFolder(FPhotos.path());
            shown = picker->GridFiles();
        }
        return int(mrCancel);
    };
    Window().SidePanels()->FramesAddBtnClick();
    EXPECT_TRUE(hidden);
    EXPECT_EQ(shown, expected);
    Shown.clear();
}

TEST_F(NewProjectTest, TheProductSheetOfAWizardBookShowsItsPages) {
    Start();
    MakeBookWithTheWizard();
    Shown.clear();
    TRecordingShell shell;
    Action("ProductInfoPDFMenu")->trigger();
    EXPECT_TRUE(Shown.empty()) << Shown.front().Texts.toStdString();
    ASSERT_TRUE(Failures.isEmpty()) << Failures.join(u'\n').toStdString();
    Failures.clear();
    ASSERT_EQ(shell.Opened.size(), 1u);
    QFile sheet(QUrl(shell.Opened[0]).toLocalFile());
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly)) << shell.Opened[0].toStdString();
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    EXPECT_EQ(QString::fromLatin1(sheet.readAll()).count(page), 3);
}

// The help menu's tips window shows the catalogue's tips, and "Siguiente" goes on to the next one, from the
// last back to the first.
TEST_F(NewcomerTest, TheTipsWindowShowsTheTipsAndNextGoesToTheNext) {
    Start();
    QStringList tips;
    Answer = [&](QDialog& ADialog) {
        auto* dialog = dynamic_cast<TTipsAndTricksDlg*>(&ADialog);
        if (dialog == nullptr) {
            return int(mrCancel);
        }
        dialog->show();
        for (int i = 0; i < 5; ++i) {
            tips << dialog->Editor()->toPlainText().trimmed();
            QTest::mouseClick(dialog->NextBtn(), Qt::LeftButton);
        }
        dialog->hide();
        return int(mrCancel);
    };
    Action("TipsAndTricsMnu")->trigger();
    ASSERT_EQ(tips.size(), 5) << "no tips window";
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(tips[i].isEmpty()) << "tip " << i << " is empty";
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(tips[i], tips[j]) << "tips " << j << " and " << i << " read the same";
        }
    }
    EXPECT_EQ(tips[4], tips[0]);
    Shown.clear();
}

// "Calcular Precio" after the customer changes the cover answers for that cover: its price when the price
// service answers, and a message naming the cover when it does not (the price label reads the same for
// every choice then).
TEST_F(NewcomerTest, CalcularPrecioAfterACoverChangeAnswersForThatCover) {
    Start();
    const QString service = URLRestService;
    const auto restore = qScopeGuard([&] { URLRestService = service; });
    Action("ActionNewAlbum")->trigger();
    QApplication::processEvents();
    const QPointer<TAssistantDlg> wizard(AssistantDlg);
    ASSERT_FALSE(wizard.isNull());
    wizard->SetState(wizard->CurrentForm(), TAssistantState::CatalogProduct);
    QApplication::processEvents();
    // The square photo book, chosen in the product list.
    wizard->ProductPage()->SetRoot(CatalogueManager->Find<TNode>(2742));
    wizard->ProductPage()->SetNode(CatalogueManager->Find<TNode>(2744));
    auto* frame = dynamic_cast<TAssistantProductFrame*>(wizard->ProductPage()->Frame());
    ASSERT_NE(frame, nullptr);
    const auto settle = [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->PriceRequests().Running(); }, 20000));
        QApplication::processEvents();
    };
    settle();
    QComboBox* cover = frame->ComboBox(TProductCalculator::coCover);
    ASSERT_EQ(cover->currentText(), QStringLiteral("Tapa dura"));
    cover->setFocus();
    QTest::keyClick(cover, Qt::Key_Down);
    ASSERT_EQ(cover->currentText(), QStringLiteral("Tapa blanda"));
    Shown.clear();
    QTest::mouseClick(frame->GetPriceBtn(), Qt::LeftButton);
    settle();
    ASSERT_EQ(Shown.size(), 1u) << "no answer to the button";
    EXPECT_TRUE(Shown[0].Texts.contains(QStringLiteral("Tapa blanda"))) << Shown[0].Texts.toStdString();
    Shown.clear();

    // With the price service: 19.90 for the hard cover, 14.90 for the soft one (the page item has no price).
    const auto tier = [](qint64 AAmount) { return QJsonArray{QJsonArray{1, AAmount, 1}}; };
    TChainPeer peer(
        QJsonObject{{QStringLiteral("prices"), QJsonObject{{QStringLiteral("FL2020-TD"), tier(199000)},
                                                           {QStringLiteral("FL2020-TB"), tier(149000)}}}});
    URLRestService = peer.URL(QString());
    QTest::keyClick(cover, Qt::Key_Up);
    QTest::mouseClick(frame->GetPriceBtn(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(frame->PriceString()->text().startsWith(QStringLiteral("19,90")))
        << frame->PriceString()->text().toStdString();
    QTest::keyClick(cover, Qt::Key_Down);
    QTest::mouseClick(frame->GetPriceBtn(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(frame->PriceString()->text().startsWith(QStringLiteral("14,90")))
        << frame->PriceString()->text().toStdString();
    EXPECT_TRUE(Shown.empty()) << Shown.front().Texts.toStdString();
    wizard->close();
    QApplication::processEvents();
}

// The wizard's paper size tiles show a picture of each size (the grey placeholder is for a size the
// catalogue has no picture of), and the style page describes the style, not a book cover.
TEST_F(NewcomerTest, PaperSizeTilesShowTheSizesAndTheStylePageDescribesTheStyle) {
    Start();
    Action("ActionNewAlbum")->trigger();
    QApplication::processEvents();
    const QPointer<TAssistantDlg> wizard(AssistantDlg);
    ASSERT_FALSE(wizard.isNull());
    wizard->resize(1024, 768);
    // The canvas, sold in two sizes.
    wizard->SetState(wizard->CurrentForm(), TAssistantState::CatalogProduct);
    wizard->SetProduct(CatalogueManager->Find<TProduct>(9));
    wizard->GoNext(wizard->CurrentForm());
    QApplication::processEvents();
    ASSERT_EQ(wizard->State(), TAssistantDlg::TState::CatalogPaperSize);
    auto* sizes = dynamic_cast<TCatalogPaperSizeView*>(wizard->CurrentForm());
    ASSERT_NE(sizes, nullptr);
    const QRgb placeholder = qRgb(154, 154, 154);
    std::vector<QImage> pictures;
    for (TControl1* tile : sizes->Frame()->Items()) {
        const QImage picture = tile->Image().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull()) << tile->Title().toStdString();
        int grey = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                grey += picture.pixel(x, y) == placeholder ? 1 : 0;
            }
        }
        EXPECT_LT(grey, picture.width() * picture.height() / 2)
            << "a placeholder for " << tile->Title().toStdString();
        EXPECT_EQ(tile->Style(), 0) << tile->Title().toStdString();
        for (const QImage& other : pictures) {
            EXPECT_NE(picture, other) << "two sizes look the same";
        }
        pictures.push_back(picture);
    }
    EXPECT_FALSE(pictures.empty());

    // The square book with a soft cover, on to the style page.
    wizard->SetState(wizard->CurrentForm(), TAssistantState::CatalogProduct);
    wizard->SetProduct(CatalogueManager->Find<TProduct>(1));
    wizard->GoNext(wizard->CurrentForm());
    wizard->SetCover(CatalogueManager->Find<TProductCover>(2));
    for (int step = 0; step < 4 && wizard->State() != TAssistantDlg::TState::SelectStyle; ++step) {
        wizard->GoNext(wizard->CurrentForm());
    }
    ASSERT_EQ(wizard->State(), TAssistantDlg::TState::SelectStyle);
    QApplication::processEvents();
    TAssistantItemFrame* frame = wizard->SelectStylePage()->Frame();
    ASSERT_NE(frame, nullptr);
    const QString description = frame->DescriptionText()->toPlainText();
    EXPECT_FALSE(description.isEmpty());
    for (TProductCover* cover : CatalogueManager->List<TProductCover>()) {
        const QString text = cover->Description();
        EXPECT_FALSE(!text.isEmpty() && description.contains(text))
            << "the style page reads \"" << text.toStdString() << "\" of " << cover->Name().toStdString();
    }
    wizard->close();
    QApplication::processEvents();
}

// Dates and numbers follow the user's locale, Spanish where the system names none; Qt's own menus and
// dialogs speak the program's language.
TEST_F(NewcomerTest, DatesNumbersAndQtsOwnTextsAreInTheUsersLanguage) {
    if (QLocale::system().language() == QLocale::C) {
        static const QRegularExpression spanishDate(QStringLiteral("^0?1/0?1/(20)?27$"));
        const QString date = ShortDateText(QDate(2027, 1, 1));
        EXPECT_TRUE(spanishDate.match(date).hasMatch()) << date.toStdString();
        EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
    }
    if ((UserLanguage & 0x3FF) == 9) {
        return;  // an English desktop: Qt's own texts are English anyway
    }
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text().remove(u'&').section(u'\t', 0, 0);
        }
    }
    ASSERT_FALSE(texts.isEmpty());
    if ((UserLanguage & 0x3FF) == 10) {
        EXPECT_TRUE(texts.contains(QStringLiteral("Copiar"))) << texts.join(u'|').toStdString();
    }
    EXPECT_FALSE(texts.contains(QStringLiteral("Copy"))) << texts.join(u'|').toStdString();
}

// ---------------------------------------------------------------------------------------------------------
// Side bars and backgrounds

// The side bar of the catalogue node named ANodeName; nullptr when the product has none.
TCustomStocker* SideBar(TmainView& AWindow, const QString& ANodeName) {
    for (const auto& stocker : AWindow.SidePanels()->Stockers()) {
        if (stocker->Root() != nullptr &&
            stocker->Root()->Name().compare(ANodeName, Qt::CaseInsensitive) == 0) {
            return stocker.get();
        }
    }
    return nullptr;
}

// The colour a demo colour background describes: its design beside the catalogue's files.
TAlphaColor DesignedColour(TBackground& ABackground) {
    QString name = ABackground.FileResource()->Name();
    name.replace(u'\\', u'/');
    QFile design(QStringLiteral(BRV_SOURCE_DIR "/data/templates/") + QFileInfo(name).path() + u'/' +
                 QFileInfo(name).completeBaseName() + QStringLiteral(".json"));
    EXPECT_TRUE(design.open(QIODevice::ReadOnly)) << design.fileName().toStdString();
    const QString value =
        QJsonDocument::fromJson(design.readAll()).object()[QStringLiteral("value")].toString();
    return value.mid(1).toUInt(nullptr, 16);  // "#AARRGGBB"
}

// The drag of the first item of a side bar, started as the user starts it on its thumbnail.
std::unique_ptr<TDragEntityObject> DragFromSideBar(TCustomStocker& ASideBar) {
    std::unique_ptr<TDragEntityObject> dragged;
    ASideBar.StartDrag = [&](std::unique_ptr<TDragEntityObject> AData) { dragged = std::move(AData); };
    const QPoint cell = ASideBar.Thumbnails()->ThumbRect(0).center();
    ASideBar.ThumbnailsMouseDown(cell, Qt::LeftButton, false);
    ASideBar.ThumbnailsMouseMove(cell + QPoint(20, 20));
    ASideBar.ThumbnailsEndDrag();
    ASideBar.StartDrag = nullptr;
    return dragged;
}

// A drag carried over a widget as Qt's drag manager carries it: it enters at the first point, and a refused
// enter gets no move and no drop; it moves over every point and is dropped at the last one when the widget
// takes it there. Whether it was dropped.
bool DragAlong(QWidget& AWidget, QMimeData& AData, const std::vector<QPoint>& APath) {
    QDragEnterEvent enter(APath.front(), Qt::CopyAction, &AData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&AWidget, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    bool taken = false;
    for (const QPoint& at : APath) {
        QDragMoveEvent move(at, Qt::CopyAction, &AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&AWidget, &move);
        taken = move.isAccepted();
    }
    if (!taken) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(&AWidget, &leave);
        return false;
    }
    QDropEvent drop(QPointF(APath.back()), Qt::CopyAction, &AData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&AWidget, &drop);
    return drop.isAccepted();
}

// A mask dragged from its side bar enters the canvas wherever the pointer comes in (beside the sheet, where
// nothing can be dropped) and is dropped where it fits, onto a photo box. A drag the canvas does not know
// is refused as it enters. A drag the canvas does not know is refused as it enters.
TEST_F(NewcomerTest, AMaskEnteringBesideTheSheetDropsOntoThePhotoBox) {
    Start();
    Resize(1280, 900);
    QWidget& canvas = *Viewer()->viewport();
    const QPoint beside(4, 4);
    ISheetCanvas& sheetCanvas = *Window().Canvas();
    ASSERT_EQ(sheetCanvas.LayerAt(beside.x(), beside.y()), nullptr);
    ASSERT_FALSE(Viewer()->TrimBox().Contains(sheetCanvas.ClientToSheet(beside.x(), beside.y())));

    // The first sheet with a photo box free to change.
    TFrameBox* box = nullptr;
    for (int s = 0; s < Model().Sheets()->Count() && box == nullptr; ++s) {
        Model().SetSheet(Model().Sheets()->Get(s));
        for (TLayer* layer : *Model().Sheet()->Layers()) {
            if (auto* frame = dynamic_cast<TFrameBox*>(layer); frame != nullptr && !frame->Locked() && !box) {
                box = frame;
            }
        }
    }
    ASSERT_NE(box, nullptr);
    Window().FitCanvas();
    Paint();
    const QPoint onBox = OnScreen(box->BoundRect().CenterPoint());
    ASSERT_EQ(sheetCanvas.LayerAt(onBox.x(), onBox.y()), box);

    TCustomStocker* masks = SideBar(Window(), QStringLiteral("Masks"));
    ASSERT_NE(masks, nullptr);
    std::unique_ptr<TDragEntityObject> mask = DragFromSideBar(*masks);
    ASSERT_TRUE(mask != nullptr);
    ASSERT_NE(dynamic_cast<TFrameMask*>(mask->FEntity), nullptr);
    ASSERT_EQ(box->Mask(), nullptr);
    // Still beside the sheet it cannot be dropped; over the box it can.
    EXPECT_FALSE(DragAlong(canvas, *mask, {beside}));
    EXPECT_EQ(box->Mask(), nullptr);
    EXPECT_TRUE(DragAlong(canvas, *mask, {beside, (beside + onBox) / 2, onBox}));
    EXPECT_NE(box->Mask(), nullptr);

    QMimeData text;
    text.setText(QStringLiteral("hola"));
    QDragEnterEvent enter(onBox, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// Each background category lists its own kind under its own label, the masks side bar its masks, and a
// plain colour dragged onto the page paints the page in that colour at once.
TEST_F(NewcomerTest, EachBackgroundCategoryShowsItsOwnItemsAndADroppedColourPaintsThePage) {
    Start();
    TCustomStocker* backgrounds = SideBar(Window(), QStringLiteral("Backgrounds"));
    ASSERT_NE(backgrounds, nullptr);
    const std::map<QString, TBackgroundKind> kinds = {
        {QStringLiteral("Colores lisos"), TBackgroundKind::Color},
        {QStringLiteral("Degradados"), TBackgroundKind::Gradient},
        {QStringLiteral("Tramas"), TBackgroundKind::Pattern},
        {QStringLiteral("Fotografías"), TBackgroundKind::Image}};
    QTreeWidget* tree = backgrounds->TreeView();
    ASSERT_EQ(tree->topLevelItemCount(), int(kinds.size()));
    TBackground* colour = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QString label = tree->topLevelItem(i)->text(0);
        ASSERT_EQ(kinds.count(label), 1u) << label.toStdString();
        tree->setCurrentItem(tree->topLevelItem(i));
        ASSERT_FALSE(backgrounds->Items().empty()) << label.toStdString();
        for (const auto& item : backgrounds->Items()) {
            auto* background = dynamic_cast<TBackground*>(item.Entity);
            ASSERT_NE(background, nullptr) << label.toStdString();
            EXPECT_EQ(background->Kind(), kinds.at(label))
                << label.toStdString() << ": " << background->Name().toStdString();
            if (colour == nullptr && background->Kind() == TBackgroundKind::Color) {
                colour = background;
            }
        }
    }
    TCustomStocker* masks = SideBar(Window(), QStringLiteral("Masks"));
    ASSERT_NE(masks, nullptr);
    EXPECT_EQ(masks->Button()->text(), QStringLiteral("Máscaras"));
    ASSERT_FALSE(masks->Items().empty());
    for (const auto& item : masks->Items()) {
        EXPECT_NE(dynamic_cast<TFrameMask*>(item.Entity), nullptr);
    }

    // The first plain colour, dragged from its cell onto a spot of the page that no layer covers.
    ASSERT_NE(colour, nullptr);
    const TAlphaColor expected = DesignedColour(*colour);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == QStringLiteral("Colores lisos")) {
            tree->setCurrentItem(tree->topLevelItem(i));
        }
    }
    std::unique_ptr<TDragEntityObject> dragged;
    backgrounds->StartDrag = [&](std::unique_ptr<TDragEntityObject> AData) { dragged = std::move(AData); };
    const QPoint cell = backgrounds->Thumbnails()->ThumbRect(0).center();
    backgrounds->ThumbnailsMouseDown(cell, Qt::LeftButton, false);
    backgrounds->ThumbnailsMouseMove(cell + QPoint(20, 20));
    ASSERT_TRUE(dragged != nullptr);
    ASSERT_EQ(dragged->FEntity, colour);
    TSheet* sheet = Model().Sheet();
    const TRect trim = Viewer()->TrimBox();
    std::optional<TPoint> free;
    for (int y = trim.Top + 20; y < trim.Bottom && !free; y += 20) {
        for (int x = trim.Left + 20; x < trim.Right && !free; x += 20) {
            bool covered = false;
            for (TLayer* layer : *sheet->Layers()) {
                covered = covered || (!layer->Background() && layer->BoundRect().Contains(TPoint(x, y)));
            }
            if (!covered) {
                free = TPoint(x, y);
            }
        }
    }
    ASSERT_TRUE(free.has_value());
    const QPoint at = OnScreen(*free);
    // As a drag arrives: it enters, moves and is dropped.
    QDragEnterEvent enter(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewer()->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewer()->viewport(), &move);
    EXPECT_TRUE(move.isAccepted()) << "viewport accepts drops " << Viewer()->viewport()->acceptDrops();
    QDropEvent drop(QPointF(at), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewer()->viewport(), &drop);
    EXPECT_EQ(sheet->AlphaColor(), expected);
    // The very next paint shows it, without changing page.
    Viewer()->BackBuffer();
    QApplication::processEvents();
    const TRGB shown = Viewer()->BackBuffer().Pixel(at.x(), at.y());
    EXPECT_EQ(shown, (TRGB{uint8_t(expected & 0xFF), uint8_t((expected >> 8) & 0xFF),
                           uint8_t((expected >> 16) & 0xFF)}));
}

}  // namespace
}  // namespace brv
