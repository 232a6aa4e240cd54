// The sheet navigator and the sheet-list commands of the main window on a small book: four sheets (a first
// sheet, two repeatable inner spreads, a last sheet; pages 1 to 6), a page step of 2 between 6 and 14
// pages, and a template project whose inner sheets are empty. Questions are answered through the dialog
// factory.
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "common/AlbumSheets.h"
#include "album/Album.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.Sheets.h"
#include "mainwindow/main.View.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Format.h"
#include "skin/TaskDialogEx.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

using test::AddSheets;
using test::TSheetSpec;

class SheetsTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString SavedUserData = UserDataFolder;
    QStringList SavedRecent = RecentFiles;
    TMainModel Model;
    TSheetCommands Commands{Model};
    std::unique_ptr<TSheetNavigator> Navigator;
    QString TemplateFile;
    int Selected = -2;
    int Projects = 0;

    // The question dialog reads its button texts from an (empty) text table.
    static void SetUpTestSuite() {
        SetStringResourceTableReader([](int) { return std::vector<TStringResourceRow>(); });
        StringTable().SetLanguageID(-1);
    }

    void SetUp() override {
        UserDataFolder = Dir.filePath(QStringLiteral("user"));
        TemplateFile = Dir.filePath(QStringLiteral("plantilla.Qrv"));
        TCustomAlbumStorage store(TemplateFile);
        AddSheets(store, {{1000, 1, 1, false}, {1001, 7, 2, false}, {1002, 7, 2, false}});
        store.Save();
        Commands.InstallTemplate = [this] { return TemplateFile; };
        Navigator = std::make_unique<TSheetNavigator>(Model, Commands);
        Navigator->resize(150, 400);
        Commands.OnSheetsChanged = [this](int AIndex) {
            Selected = AIndex;
            Navigator->FillSheetList(AIndex);
        };
    }
    void TearDown() override {
        Navigator.reset();
        Model.ReleaseProject();
        UserDataFolder = SavedUserData;
        RecentFiles = SavedRecent;
    }

    // The book of the fixture, optionally with other sheets, installed.
    void Open(const std::vector<TSheetSpec>& ASheets = {{1, 1, 1, true},
                                                        {2, 7, 2, true},
                                                        {3, 7, 2, true},
                                                        {4, 1, 1, true}},
              int AStep = 2) {
        const QString name = Dir.filePath(QStringLiteral("libro%1.Qrv").arg(++Projects));
        {
            TCustomAlbumStorage store(name);
            TAlbum* album = store.Album();
            album->SetPixelsPerInch(254);
            album->SetNumberOfPagesMin(6);
            album->SetNumberOfPagesMax(14);
            album->SetNumberOfPagesMul(AStep);
            AddSheets(store, ASheets);
            store.Save();
        }
        ASSERT_TRUE(Model.SetProject(std::make_unique<TCustomAlbumStorage>(name)));
        Navigator->FillSheetList(Model.SheetIndex());
    }
    std::vector<int> Widths() { return WidthsOf(Model); }
    static std::vector<int> WidthsOf(TMainModel& AModel) {
        std::vector<int> result;
        for (TSheet* sheet : *AModel.Sheets()) {
            result.push_back(sheet->Width());
        }
        return result;
    }
    std::vector<int> Numbers() {
        std::vector<int> result;
        for (TSheet* sheet : *Model.Sheets()) {
            for (TPage* page : *sheet->Pages()) {
                result.push_back(page->Number());
            }
        }
        return result;
    }
    TSheet* Sheet(int AIndex) { return Model.Sheets()->Get(AIndex); }
    void Key(int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, AKey, AModifiers);
        QCoreApplication::sendEvent(Navigator.get(), &event);
    }
    QPoint Center(int AIndex) { return Navigator->ThumbnailRect(AIndex).center(); }
};

// Answers every question with AAnswer and records the texts.
class TQuestions {
public:
    explicit TQuestions(int AAnswer, TMainModel* AModel = nullptr)
        : FDialogs([this, AAnswer, AModel](QDialog& ADialog) {
              Texts.push_back(dynamic_cast<TTaskDialogEx&>(ADialog).Label1()->text());
              if (AModel != nullptr) {
                  Shown.push_back(AModel->Sheet());
              }
              return AAnswer;
          }) {}
    std::vector<QString> Texts;
    // The sheet the window showed while each question was asked.
    std::vector<TSheet*> Shown;

private:
    TScriptedDialogs FDialogs;
};

TEST_F(SheetsTest, InsertingMovesAnEmptyRepeatableSheetAheadWithoutAQuestionAndUndoesAsOneStep) {
    Open({{1, 1, 1, true}, {2, 7, 2, true}, {3, 7, 2, false}, {4, 1, 1, true}});
    TQuestions questions(mrNo);
    ASSERT_TRUE(Commands.InsertSheet(Sheet(1)));
    EXPECT_TRUE(questions.Texts.empty());
    EXPECT_EQ(Widths(), (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Model.SheetIndex(), 1);
    EXPECT_EQ(Selected, 1);
    EXPECT_EQ(Navigator->SelectedIndex(), 1);
    EXPECT_EQ(Model.LockCount(), 0);

    Model.UndoRedo(false);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(Model.CanUndo());
}

TEST_F(SheetsTest, InsertingWithoutAnEmptySheetGrowsTheBookByAStepAfterTheQuestion) {
    Open();
    {
        TQuestions questions(mrYes);
        ASSERT_TRUE(Commands.InsertSheet(Sheet(1)));
        EXPECT_EQ(questions.Texts, std::vector<QString>{QStringLiteral("Se añadirán 2 páginas al proyecto")});
    }
    // The template's last inner sheet is copied at the end of the run and moved in front of the sheet.
    EXPECT_EQ(Widths(), (std::vector<int>{1, 1002, 2, 3, 4}));
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Model.Album()->NumberOfPages(), 8);
    EXPECT_EQ(Model.SheetIndex(), 1);
    EXPECT_EQ(Navigator->ImageCount(), 5);
    Model.UndoRedo(false);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Model.Album()->NumberOfPages(), 6);
}

TEST_F(SheetsTest, InsertingChangesNothingOnNoAFailedTemplateOrAtTheMaximum) {
    Open();
    {
        TQuestions questions(mrNo);
        Commands.InsertSheet(Sheet(1));
        EXPECT_EQ(questions.Texts.size(), 1u);
    }
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Selected, -1);
    EXPECT_FALSE(Model.CanUndo());

    Commands.InstallTemplate = [] { return QString(); };
    {
        TQuestions questions(mrYes);
        EXPECT_FALSE(Commands.InsertSheet(Sheet(1)));
    }
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));

    Model.Edit([&] { Model.Album()->SetNumberOfPagesMax(6); });
    {
        TQuestions questions(mrYes);
        EXPECT_FALSE(Commands.InsertSheet(Sheet(1)));
        EXPECT_TRUE(questions.Texts.empty());
    }
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(SheetsTest, APageStepOfOneGrowsWithoutAQuestion) {
    Open({{1, 1, 1, true}, {2, 7, 2, true}, {3, 7, 2, true}, {4, 1, 1, true}}, 1);
    TQuestions questions(mrNo);
    ASSERT_TRUE(Commands.InsertSheet(Sheet(1)));
    EXPECT_TRUE(questions.Texts.empty());
    EXPECT_EQ(Widths(), (std::vector<int>{1, 1002, 2, 3, 4}));
}

TEST_F(SheetsTest, ThePageCountListGrowsAndShrinksTheBookAfterItsQuestionAsOneStepEach) {
    const QString more = QStringLiteral("más"), fewer = QStringLiteral("menos");
    Open();
    {
        TQuestions questions(mrNo);
        EXPECT_FALSE(Commands.SetNumberOfPages(8, more, fewer));
        EXPECT_EQ(questions.Texts, std::vector<QString>{more});
    }
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(Model.CanUndo());
    {
        TQuestions questions(mrYes);
        EXPECT_FALSE(Commands.SetNumberOfPages(6, more, fewer));  // the count it has: no question
        EXPECT_TRUE(questions.Texts.empty());
        ASSERT_TRUE(Commands.SetNumberOfPages(8, more, fewer));
    }
    // The template's last inner sheet is copied at the end of the run.
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 1002, 4}));
    EXPECT_EQ(Model.Album()->NumberOfPages(), 8);

    // Shrinking takes the current sheet away: the last sheet becomes current.
    Model.SetSheet(Sheet(3));
    {
        TQuestions questions(mrYes);
        ASSERT_TRUE(Commands.SetNumberOfPages(6, more, fewer));
        EXPECT_EQ(questions.Texts, std::vector<QString>{fewer});
    }
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Model.Sheet(), Sheet(3));
    EXPECT_EQ(Selected, 3);
    EXPECT_EQ(Model.LockCount(), 0);

    Model.UndoRedo(false);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 1002, 4}));
    Model.UndoRedo(false);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(Model.CanUndo());

    // Growing needs the product's template.
    Commands.InstallTemplate = [] { return QString(); };
    TQuestions questions(mrYes);
    EXPECT_FALSE(Commands.SetNumberOfPages(8, more, fewer));
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(SheetsTest, OnlyAnInsertableSheetOfSeveralCanBeDeleted) {
    Open({{2, 7, 2, true}});
    EXPECT_FALSE(Commands.DeleteSheet(Sheet(0)));
    EXPECT_FALSE(Commands.DeleteBtnAcceptsSheet(Sheet(0)));
    Model.ReleaseProject();
    Open();
    EXPECT_FALSE(Commands.DeleteSheet(Sheet(0)));
    EXPECT_FALSE(Commands.DeleteBtnAcceptsSheet(Sheet(0)));
    EXPECT_FALSE(Commands.DeleteSheet(nullptr));
    EXPECT_TRUE(Commands.DeleteBtnAcceptsSheet(Sheet(1)));
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
}

// At the minimum page count a deleted book sheet is emptied and goes behind its run; nothing is asked.
TEST_F(SheetsTest, DeletingABookSheetAtTheMinimumEmptiesItAndMovesItBehindItsRun) {
    Open();
    Model.SetSheet(Sheet(1));
    TQuestions questions(mrYes);
    ASSERT_TRUE(Commands.DeleteSheet(Sheet(1)));
    EXPECT_TRUE(questions.Texts.empty());
    EXPECT_EQ(Widths(), (std::vector<int>{1, 3, 2, 4}));
    EXPECT_TRUE(Sheet(2)->IsEmpty());
    EXPECT_FALSE(Sheet(1)->IsEmpty());
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Model.SheetIndex(), 1);
    EXPECT_EQ(Navigator->SelectedIndex(), 1);
    EXPECT_EQ(Model.LockCount(), 0);
    Model.UndoRedo(false);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(Sheet(1)->IsEmpty());
}

// Above the minimum, the emptied sheet and an empty sheet before it make two steps' worth of pages: Yes
// shrinks the book (as far as the minimum), No keeps the emptied sheet. Either way one undo point.
TEST_F(SheetsTest, DeletingABookSheetAsksToShrinkOnceAStepOfEmptyPagesHasGathered) {
    for (const int answer : {mrYes, mrNo}) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        Open({{1, 1, 1, true}, {2, 7, 2, true}, {3, 7, 2, true}, {5, 7, 2, false}, {4, 1, 1, true}});
        Model.SetSheet(Sheet(1));
        {
            TQuestions questions(answer, &Model);
            ASSERT_TRUE(Commands.DeleteSheet(Sheet(1)));
            EXPECT_EQ(questions.Texts,
                      std::vector<QString>{QStringLiteral("Se eliminarán páginas del proyecto")});
            // The canvas is not left blank while the question is asked: the sheet after the deleted one
            // shows.
            EXPECT_EQ(questions.Shown, std::vector<TSheet*>{Sheet(1)});
        }
        EXPECT_EQ(Model.Sheet(), Sheet(1));
        if (answer == mrYes) {
            EXPECT_EQ(Widths(), (std::vector<int>{1, 3, 5, 4}));
            EXPECT_EQ(Model.Album()->NumberOfPages(), 6);
        } else {
            EXPECT_EQ(Widths(), (std::vector<int>{1, 3, 5, 2, 4}));
            EXPECT_EQ(Model.Album()->NumberOfPages(), 8);
        }
        EXPECT_EQ(Navigator->ImageCount(), static_cast<int>(Widths().size()));
        Model.UndoRedo(false);
        EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 5, 4}));
        EXPECT_EQ(Model.Album()->NumberOfPages(), 8);
        Model.ReleaseProject();
    }
}

TEST_F(SheetsTest, DeletingAPrintFreesItAndTheUndoBringsItBack) {
    Open({{1, 7, 1, true}, {2, 7, 1, true}, {3, 7, 1, true}}, 1);
    Model.SetSheet(Sheet(2));
    TQuestions questions(mrYes);
    ASSERT_TRUE(Commands.DeleteSheet(Sheet(2)));
    EXPECT_TRUE(questions.Texts.empty());
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2}));
    // The deleted sheet was the last and current: the new last sheet is current.
    EXPECT_EQ(Model.SheetIndex(), 1);
    EXPECT_FALSE(Model.CanRedro());
    Model.UndoRedo(false);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3}));
}

// Layers dropped on the delete button, in one edit: a locked layer stays, the dealer logo leaves its sheet,
// another layer is emptied.
TEST_F(SheetsTest, TheDeleteButtonEmptiesDroppedLayersAndRemovesTheLogo) {
    Open();
    TLayerList* layers = Sheet(1)->Layers();
    TLayer* content = layers->Get(0);
    TLayer* locked = TAlbumObject::Create<TBrushBox>(Model.Project());
    TLayer* logo = TAlbumObject::Create<TBrushBox>(Model.Project());
    Model.Edit([&] {
        for (TLayer* layer : {locked, logo}) {
            layer->SetFlags(60);
            layer->SetBoundRect(TRect(0, 0, 10, 10));
            layer->FixResizeLayer();
            layers->Add(layer);
        }
        locked->SetLocked(true);
        logo->SetName(QStringLiteral("%LOGO%"));
    });
    Commands.DropLayersOnDeleteBtn({content, locked, logo});
    ASSERT_EQ(layers->Count(), 2);
    EXPECT_EQ(layers->Get(0), content);
    EXPECT_TRUE(content->InvalidContent());
    EXPECT_EQ(layers->Get(1), locked);
    EXPECT_FALSE(locked->InvalidContent());
    EXPECT_TRUE(Sheet(1)->IsEmpty());
    Model.UndoRedo(false);
    layers = Sheet(1)->Layers();
    EXPECT_EQ(layers->Count(), 3);
    EXPECT_FALSE(Sheet(1)->IsEmpty());
}

// The window fills its navigator with the project and after an insert, and the commands follow.
TEST_F(SheetsTest, TheWindowKeepsItsNavigatorAndCommandsWithTheSheets) {
    const QString name = Dir.filePath(QStringLiteral("ventana.Qrv"));
    {
        TCustomAlbumStorage store(name);
        TAlbum* album = store.Album();
        album->SetNumberOfPagesMin(6);
        album->SetNumberOfPagesMax(14);
        album->SetNumberOfPagesMul(2);
        AddSheets(store, {{1, 1, 1, true}, {2, 7, 2, true}, {3, 7, 2, false}, {4, 1, 1, true}});
        store.Save();
    }
    TmainView window;
    auto* undo = window.Control<QWidget>(QStringLiteral("UndoBtn"));
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(window.SetProject(std::make_unique<TCustomAlbumStorage>(name)));
    EXPECT_EQ(window.SheetList()->ImageCount(), 4);
    EXPECT_EQ(window.SheetList()->SelectedIndex(), 0);
    EXPECT_FALSE(undo->isEnabled());
    ASSERT_TRUE(window.SheetCommands().InsertSheet(window.Model().Sheets()->Get(1)));
    EXPECT_EQ(window.SheetList()->SelectedIndex(), 1);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(window.ActionUndo()->isEnabled());
    // The moved empty sheet (now second) goes one place down with the navigator's button.
    EXPECT_EQ(WidthsOf(window.Model()), (std::vector<int>{1, 3, 2, 4}));
    window.findChild<QPushButton*>(QStringLiteral("SheetDownBtn"))->click();
    EXPECT_EQ(WidthsOf(window.Model()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(window.SheetList()->SelectedIndex(), 2);
}

TEST_F(SheetsTest, TheNavigatorKeysInsertAndDeleteOnlyWithoutModifiers) {
    Open({{1, 1, 1, true}, {2, 7, 2, true}, {3, 7, 2, false}, {4, 1, 1, true}});
    Model.SetSheet(Sheet(1));
    TQuestions questions(mrNo);
    Key(Qt::Key_Delete, Qt::ShiftModifier);
    Key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
    Key(Qt::Key_Insert);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 3, 2, 4}));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(SheetsTest, TheNavigatorShowsOneImagePerSheetWithThePlaceholderUntilAThumbnailExists) {
    Open();
    ASSERT_EQ(Navigator->ImageCount(), 4);
    EXPECT_EQ(Navigator->SelectedIndex(), 0);
    const QImage placeholder = Navigator->ImagePicture(1);
    EXPECT_FALSE(placeholder.isNull());
    Sheet(1)->Thumbnail()->Allocate(16, 12, ie24RGB);
    Sheet(1)->Thumbnail()->Fill(0x0000FF);
    Navigator->RefreshSheetThumbnail(Sheet(1));
    EXPECT_EQ(Navigator->ImagePicture(1).size(), QSize(16, 12));
    EXPECT_EQ(Navigator->ImagePicture(0), placeholder);
    // Fewer sheets: the images beyond the last go.
    Model.Edit([&] { Model.Sheets()->Delete(3); });
    Navigator->FillSheetList(-1);
    EXPECT_EQ(Navigator->ImageCount(), 3);
    EXPECT_EQ(Navigator->SelectedIndex(), -1);
    Navigator->SelectImage(2);
    EXPECT_EQ(Model.SheetIndex(), 2);
}

TEST_F(SheetsTest, TheSkinsFramesHoldTheThumbnailsWhichAreNeverStretched) {
    Open();
    Sheet(1)->Thumbnail()->Allocate(16, 12, ie24RGB);
    Sheet(1)->Thumbnail()->Fill(0xFF0000);  // blue (a colour is $BBGGRR)
    Navigator->RefreshSheetThumbnail(Sheet(1));
    QImage normal(122, 83, QImage::Format_ARGB32);
    normal.fill(Qt::green);
    QImage selected(122, 83, QImage::Format_ARGB32);
    selected.fill(Qt::red);
    Navigator->SetThumbnailFrames(normal, selected);
    Navigator->SelectImage(0);
    const QImage shot = Navigator->viewport()->grab().toImage();
    auto at = [&](int AIndex, int AX, int AY) {
        return QColor(shot.pixel(Navigator->ThumbnailRect(AIndex).topLeft() + QPoint(AX, AY))).rgb();
    };
    // The selected image lies on the red frame, the others on the green one.
    EXPECT_EQ(at(0, 1, 1), QColor(Qt::red).rgb());
    EXPECT_EQ(at(1, 1, 1), QColor(Qt::green).rgb());
    // The 16 x 12 thumbnail is centred in the frame's rectangle (6, 6, 110, 71) at its own size.
    const QPoint centre(6 + (110 - 16) / 2, 6 + (71 - 12) / 2);
    EXPECT_EQ(at(1, centre.x(), centre.y()), QColor(Qt::blue).rgb());
    EXPECT_EQ(at(1, centre.x() + 15, centre.y() + 11), QColor(Qt::blue).rgb());
    EXPECT_EQ(at(1, centre.x() + 16, centre.y()), QColor(Qt::green).rgb());
    EXPECT_EQ(at(1, centre.x() - 1, centre.y()), QColor(Qt::green).rgb());
}

TEST_F(SheetsTest, ASheetCanBeDraggedOnlyAmongSeveralAndNeverOntoTheFirstImage) {
    Open({{1, 6, 1, true}});
    EXPECT_FALSE(Navigator->MouseDownAt(Center(0)));
    Model.ReleaseProject();
    // The first sheet carries the move flags too: it is still never a target.
    Open({{1, 6, 1, true}, {2, 7, 2, true}, {3, 7, 2, true}, {4, 1, 1, true}});
    EXPECT_TRUE(Navigator->MouseDownAt(Center(1)));
    EXPECT_EQ(Navigator->DragItem(), Sheet(1));
    EXPECT_FALSE(Navigator->MouseDownAt(Center(3)));
    EXPECT_EQ(Navigator->DragItem(), nullptr);
    TSheet* dragged = Sheet(1);
    EXPECT_FALSE(Navigator->AcceptsSheetAt(dragged, Center(0)));
    EXPECT_FALSE(Navigator->AcceptsSheetAt(dragged, Center(1)));
    EXPECT_FALSE(Navigator->AcceptsSheetAt(dragged, Center(3)));
    EXPECT_FALSE(Navigator->AcceptsSheetAt(dragged, QPoint(5, 2000)));
    EXPECT_TRUE(Navigator->AcceptsSheetAt(dragged, Center(2)));
    EXPECT_FALSE(Navigator->DropSheetAt(dragged, Center(0)));
    ASSERT_TRUE(Navigator->DropSheetAt(dragged, Center(2)));
    EXPECT_EQ(Widths(), (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Navigator->SelectedIndex(), 2);
    Model.UndoRedo(false);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(SheetsTest, SheetsMoveUpAndDownOnlyAmongRepeatableSheets) {
    Open();
    EXPECT_FALSE(Commands.SheetUp(0));
    EXPECT_FALSE(Commands.SheetUp(1));    // the first sheet is not repeatable
    EXPECT_FALSE(Commands.SheetDown(3));  // the last index
    EXPECT_FALSE(Commands.SheetDown(2));  // the last sheet is not repeatable
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_TRUE(Commands.SheetDown(1));
    EXPECT_EQ(Widths(), (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(Selected, 2);
    ASSERT_TRUE(Commands.SheetUp(2));
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(SheetsTest, APageNumberJumpsToItsSheetOrRestoresTheBox) {
    Open();
    // Page 3 is the right page of the first spread.
    EXPECT_EQ(Navigator->PageNumberEnter(QStringLiteral("3")), QStringLiteral("3"));
    EXPECT_EQ(Model.SheetIndex(), 1);
    EXPECT_EQ(Navigator->SelectedIndex(), 1);
    Navigator->PageNumberEnter(QStringLiteral("6"));
    EXPECT_EQ(Model.SheetIndex(), 3);
    // No sheet has page 99, none has a page 0: the box shows the current sheet's pages again.
    EXPECT_EQ(Navigator->PageNumberEnter(QStringLiteral("99")), QStringLiteral("6"));
    EXPECT_EQ(Navigator->PageNumberEnter(QStringLiteral("tapa")), QStringLiteral("6"));
    EXPECT_EQ(Model.SheetIndex(), 3);
    Navigator->PageNumberEnter(QStringLiteral("4"));
    EXPECT_EQ(Navigator->PageNumberEnter(QStringLiteral("99")), QStringLiteral("4-5"));
    // Text that is not a number finds an unnumbered page.
    Model.Edit([&] { Sheet(0)->Pages()->Get(0)->SetNumber(0); });
    EXPECT_EQ(Navigator->PageNumberEnter(QStringLiteral("tapa")), QStringLiteral("tapa"));
    EXPECT_EQ(Model.SheetIndex(), 0);
}

TEST_F(SheetsTest, APrintShowsItsSizeTurnedWithTheSheetAndItsQuantity) {
    const TFormatSettings saved = FormatSettings;
    struct {
        const char* Locale;
        int Ppi;
        int Width, Height, Rotation;
        const char* Text;
    } cases[] = {{"en_US", 254, 1520, 1020, 0, "10.2x15.2 cm"},
                 {"en_US", 254, 1520, 1020, 90, "15.2x10.2 cm"},
                 {"en_US", 254, 1520, 1020, 270, "15.2x10.2 cm"},
                 {"en_US", 300, 1795, 1205, 180, "10.2x15.2 cm"},
                 {"es_ES", 254, 1520, 1020, 0, "10,2x15,2 cm"}};
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        FormatSettings = TFormatSettings::Create(QString::fromLatin1(c.Locale));
        TSheet* sheet = Sheet(0);
        sheet->SetWidth(c.Width);
        sheet->SetHeight(c.Height);
        sheet->SetRotation(c.Rotation);
        EXPECT_EQ(TSheetNavigator::PrintSizeText(sheet, c.Ppi), QString::fromLatin1(c.Text));
    }
    FormatSettings = saved;
    Model.SetSheet(Sheet(1));
    Navigator->PrintsQuantityRequestedChange(2.5);
    EXPECT_EQ(Sheet(1)->QuantityRequested(), 2);
    Navigator->PrintsQuantityRequestedChange(3.5);
    EXPECT_EQ(Sheet(1)->QuantityRequested(), 4);
}

TEST_F(SheetsTest, ThePagesPanelCentresItsControlsLeftOfTheDeleteButton) {
    QWidget host;
    host.resize(600, 40);
    auto* a = new QWidget(&host);
    a->setGeometry(10, 5, 100, 20);
    auto* b = new QWidget(&host);
    b->setGeometry(150, 8, 60, 20);
    b->hide();  // a hidden control takes no room: it moves with the group
    auto* del = new QWidget(&host);
    del->setGeometry(0, 0, 30, 30);
    LayoutPagesPanel(&host, {a, b}, del);
    // The group is a alone, 100 wide: (600 - 100 - 36) / 2 = 232 is its new left; b keeps its 140 from a.
    EXPECT_EQ(a->geometry(), QRect(232, 5, 100, 20));
    EXPECT_EQ(b->geometry(), QRect(372, 8, 60, 20));
    EXPECT_EQ(del->pos(), QPoint(564, 5));
}

}  // namespace
}  // namespace brv
