// The commands of the main window that change the album's sheet list: inserting an empty sheet in front of
// a sheet, deleting a sheet (and shrinking a book when a whole page step of empty pages has gathered),
// moving a sheet in the navigator, and what the pages panel's delete button does with dropped layers and
// sheets. Each command is one edit of the model, so one undo point. Questions go through the dialog
// factory (ShowTaskDialogEx).
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace brv {

class TLayer;
class TMainModel;
class TSheet;

// Sheet flag bits that these commands read: a sheet that may be moved in the navigator has either bit;
// an insertable sheet (one that may be deleted) has bit 2; a repeatable inner sheet has both.
enum : unsigned {
    sfMovableSheet = 0x6,
    sfInsertableSheet = 0x4,
    sfRepeatableSheet = 0x6,
};

class TSheetCommands {
public:
    explicit TSheetCommands(TMainModel& AModel);

    // ---- seams the window (or a test) fills in
    // Installs the product's template project and gives its file name; empty when it is not available.
    std::function<QString()> InstallTemplate;
    // The sheet list changed: the navigator is refilled and selects AIndex (-1: no selection).
    std::function<void(int AIndex)> OnSheetsChanged;

    // An empty sheet in front of ASheet: an empty repeatable sheet further on is moved there, else the book
    // grows by a page step (asked first unless the step is 1). False when nothing changed.
    bool InsertSheet(TSheet* ASheet);
    // Deletes an insertable sheet (never the last one): a print is freed, a book sheet is emptied and goes
    // behind its run of repeatable sheets, and a whole page step of empty pages there may be removed after
    // the question. False when the sheet may not be deleted.
    bool DeleteSheet(TSheet* ASheet);
    // Before a key press deletes ASheet: true when it may go and is empty, or the user agrees to lose what it
    // holds.
    bool ConfirmDeleteSheet(TSheet* ASheet);
    static bool MayDeleteSheet(TMainModel& AModel, TSheet* ASheet);

    // The page-count list's choice: asks (AGrowQuestion or AShrinkQuestion as the count grows or shrinks),
    // then sets the album's page count as one edit; growing needs the product's template. The current sheet
    // becomes the last one when it left the album. False when nothing changed.
    bool SetNumberOfPages(int ANumberOfPages, const QString& AGrowQuestion, const QString& AShrinkQuestion);

    // Moves ASheet to ATarget in the sheet list (a navigator drop) and renumbers the pages.
    bool MoveSheet(TSheet* ASheet, int ATarget);
    // The sheet at AIndex changes places with its neighbour above or below, when both are repeatable.
    bool SheetUp(int AIndex);
    bool SheetDown(int AIndex);

    // The pages panel's delete button: a sheet may be dropped on it when it may be deleted; layers are
    // always accepted. Dropped layers: locked ones stay, the dealer logo leaves its sheet, others are
    // emptied; all of them in one edit.
    bool DeleteBtnAcceptsSheet(TSheet* ASheet) const { return MayDeleteSheet(FModel, ASheet); }
    void DropLayersOnDeleteBtn(const std::vector<TLayer*>& ALayers);

    // The questions, as the window asks them (Yes/No).
    static QString GrowQuestion(int AStep);
    static QString ShrinkQuestion();
    // Asked before a sheet that is not empty is deleted.
    static QString DeleteQuestion();
    // Told when the page count cannot change: the product's template is not to be had, or the project has
    // no inner sheets that may be added or removed.
    static QString NoTemplateText();
    static QString NoRepeatableSheetsText();

private:
    bool Ask(const QString& AQuestion);
    void Tell(const QString& AText);
    void SheetsChanged(int AIndex);
    bool ExchangeSheets(int AIndex, int AOther);

    TMainModel& FModel;
};

}  // namespace brv
