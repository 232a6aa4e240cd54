/*
 * Carries out the sheet commands on the open album: inserting, deleting, moving and exchanging
 * sheets, changing the page count and removing layers. Each command checks its arguments first,
 * then changes the album inside FModel.Edit, renumbering the pages after a change of order. The
 * sheet commands report through SheetsChanged once the edit is over. The model's current sheet
 * must be let go before a sheet is freed, which sets the order of steps in several commands.
 * Growing the album needs a template file from the InstallTemplate callback.
 */
#include "mainwindow/main.Sheets.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "mainwindow/main.Model.h"
#include "skin/TaskDialogEx.h"

#include <algorithm>

namespace brv {

namespace {

// Asks for every bit of the mask, so it differs from a plain "!= 0" test when the mask has several
// bits.
bool HasAll(TSheet* ASheet, unsigned ABits) {
    return (ASheet->Flags() & ABits) == ABits;
}

int PageCount(TSheet* ASheet) {
    TPageList* pages = ASheet->Pages();
    return pages != nullptr ? pages->Count() : 0;
}

// Empties a book sheet that is being deleted: photo boxes lose their photo, other layers are cleared;
// locked layers and layers without valid content stay as they are.
void EmptySheet(TSheet* ASheet) {
    TLayerList* layers = ASheet->Layers();
    for (int i = 0; layers != nullptr && i < layers->Count(); ++i) {
        TLayer* layer = layers->Get(i);
        if (layer->Locked() || layer->InvalidContent()) {
            continue;
        }
        if (auto* frame = dynamic_cast<TFrameBox*>(layer)) {
            frame->SetFrame(nullptr);
        } else {
            layer->Clear();
        }
    }
}

}  // namespace

TSheetCommands::TSheetCommands(TMainModel& AModel) : FModel(AModel) {}

QString TSheetCommands::GrowQuestion(int AStep) {
    // Without a positive step there is no number to show, so the question leaves it out.
    return AStep > 0 ? QStringLiteral("Se añadirán %1 páginas al proyecto").arg(AStep)
                     : QStringLiteral("Se añadirán páginas al proyecto");
}

QString TSheetCommands::ShrinkQuestion() {
    return QStringLiteral("Se eliminarán páginas del proyecto");
}

bool TSheetCommands::Ask(const QString& AQuestion) {
    // Anything but Yes counts as a refusal.
    return ShowTaskDialogEx(AQuestion, 3, mbYes | mbNo) == mrYes;
}

void TSheetCommands::Tell(const QString& AText) {
    ShowTaskDialogEx(AText, 1, mbOK);
}

QString TSheetCommands::NoTemplateText() {
    return QStringLiteral("No se pueden añadir páginas: no se ha podido preparar la plantilla del producto.");
}

QString TSheetCommands::NoRepeatableSheetsText() {
    return QStringLiteral(
        "No se puede cambiar el número de páginas: este proyecto no tiene hojas interiores que se puedan "
        "añadir o quitar.");
}

// The callback is optional. InsertSheet passes -1 when no sheet was moved.
void TSheetCommands::SheetsChanged(int AIndex) {
    if (OnSheetsChanged) {
        OnSheetsChanged(AIndex);
    }
}

// Inserting means bringing an empty sheet to ASheet's place. If the album has none, it first grows
// by one step from the product template, and the search is repeated.
bool TSheetCommands::InsertSheet(TSheet* ASheet) {
    TAlbum* album = FModel.Album();
    if (ASheet == nullptr || album == nullptr) {
        return false;
    }
    TSheetList* sheets = album->Sheets();
    const int index = sheets->IndexOf(ASheet);
    if (index < 0) {
        return false;
    }
    // Runs before the checks and the question below, so pending changes are saved even when no
    // sheet gets inserted.
    FModel.SaveChanges();
    TSheet* empty = sheets->LocateEmptySheet(ASheet);
    QString templateFile;
    const int step = album->NumberOfPagesMul();
    if (empty == nullptr) {
        // A step of 0 means a fixed page count, and at the maximum there is no room to grow.
        if (step == 0 || album->NumberOfPages() >= album->NumberOfPagesMax()) {
            return false;
        }
        // A product that grows page by page is extended without asking. A larger step adds more
        // than the user pointed at, so it is confirmed first.
        if (step == 1 || Ask(GrowQuestion(step))) {
            templateFile = InstallTemplate ? InstallTemplate() : QString();
            if (templateFile.isEmpty()) {
                return false;
            }
        }
    }
    TSheet* moved = nullptr;
    FModel.Edit([&] {
        // A file name here means that growth was agreed and its template is ready.
        if (!templateFile.isEmpty()) {
            album->SetNumberOfPages(album->NumberOfPages() + step, templateFile);
            empty = sheets->LocateEmptySheet(ASheet);
        }
        if (empty != nullptr && empty != ASheet) {
            // With ASheet at 3 and the empty sheet at 9, the empty one goes to 3 and ASheet moves
            // on to 4.
            sheets->Extract(empty);
            sheets->Insert(index, empty);
            moved = empty;
        }
        album->ReNumberPages(0);
        if (moved != nullptr) {
            FModel.SetSheet(moved);
        }
    });
    SheetsChanged(moved != nullptr ? sheets->IndexOf(moved) : -1);
    return true;
}

bool TSheetCommands::MayDeleteSheet(TMainModel& AModel, TSheet* ASheet) {
    TSheetList* sheets = AModel.Sheets();
    // The last remaining sheet cannot be deleted. The null tests come first because the later
    // conditions use both pointers.
    return ASheet != nullptr && sheets != nullptr && (ASheet->Flags() & sfInsertableSheet) != 0 &&
           sheets->Count() > 1 && sheets->IndexOf(ASheet) >= 0;
}

QString TSheetCommands::DeleteQuestion() {
    return QStringLiteral(
        "La hoja seleccionada tiene contenido. ¿Desea eliminarla con todo lo que contiene?");
}

bool TSheetCommands::ConfirmDeleteSheet(TSheet* ASheet) {
    // An empty sheet is confirmed without a question. DeleteSheet does not ask about content
    // itself, so a caller has to come through here first.
    return MayDeleteSheet(FModel, ASheet) && (ASheet->IsEmpty() || Ask(DeleteQuestion()));
}

bool TSheetCommands::DeleteSheet(TSheet* ASheet) {
    if (!MayDeleteSheet(FModel, ASheet)) {
        return false;
    }
    TAlbum* album = FModel.Album();
    TSheetList* sheets = album->Sheets();
    const int step = album->NumberOfPagesMul();
    FModel.Edit([&] {
        const int index = sheets->IndexOf(ASheet);
        sheets->Extract(ASheet);
        // The model must not hold a sheet that may be freed a few lines below.
        if (ASheet == FModel.Sheet()) {
            FModel.ClearSheet();
        }
        // With a step of 1 the sheet can simply go. With larger steps one sheet cannot leave
        // alone, so it is emptied and put behind the run of repeatable sheets. If 1 to 4 of sheets
        // 0 to 5 are repeatable and 2 is deleted, it ends at index 4, just before the old sheet 5.
        if (step == 1) {
            TAlbumObject::Free(ASheet);
        } else {
            EmptySheet(ASheet);
            int target = index;
            while (target < sheets->Count() && HasAll(sheets->Get(target), sfRepeatableSheet)) {
                ++target;
            }
            sheets->Insert(target, ASheet);
            if (auto* store = dynamic_cast<TCustomAlbumStorage*>(FModel.Project())) {
                store->RefreshThumbnail(ASheet);
            }
        }
        album->ReNumberPages(0);
        // The sheet that takes the deleted one's place shows while the question below is asked.
        const auto showNear = [&] {
            if (sheets->Count() > 0) {
                TSheet* near = sheets->Get(std::min(index, sheets->Count() - 1));
                if (FModel.Sheet() != near) {
                    FModel.SetSheet(near);
                }
            }
        };
        showNear();
        // Once enough empty pages have gathered at the end, the user is offered to shrink the
        // album, but not at the minimum page count.
        if (step > 1 && album->NumberOfPages() > album->NumberOfPagesMin()) {
            int last = sheets->Count() - 1;
            // Passes over fixed sheets at the end to find the last insertable one, going back no
            // further than the deleted sheet's place.
            while (last > index && (sheets->Get(last)->Flags() & sfInsertableSheet) == 0) {
                --last;
            }
            TSheet* lastSheet = last >= 0 ? sheets->Get(last) : nullptr;
            int count = 0;
            if (lastSheet != nullptr && lastSheet->IsEmpty()) {
                count = PageCount(lastSheet);
                // Counts backwards and stops at the first sheet that has content or is not
                // repeatable, so just an unbroken run of empty sheets counts. With a step of 4 and
                // sheets of 2 pages, one empty sheet gives 2 and no question; two give 4.
                for (int k = last - 1; k >= index; --k) {
                    TSheet* sheet = sheets->Get(k);
                    if (!HasAll(sheet, sfRepeatableSheet) || !sheet->IsEmpty()) {
                        break;
                    }
                    count += PageCount(sheet);
                }
            }
            if (count >= step && Ask(ShrinkQuestion())) {
                // Shrinking frees sheets at the end: the canvas lets go of its sheet first.
                FModel.ClearSheet();
                // Removes whole steps: 10 empty pages with a step of 4 take away 8.
                album->SetNumberOfPages(album->NumberOfPages() - step * (count / step), QString());
                showNear();
            }
        }
    });
    SheetsChanged(FModel.SheetIndex());
    return true;
}

bool TSheetCommands::SetNumberOfPages(int ANumberOfPages, const QString& AGrowQuestion,
                                      const QString& AShrinkQuestion) {
    TAlbum* album = FModel.Album();
    if (album == nullptr || ANumberOfPages <= 0 || ANumberOfPages == album->NumberOfPages()) {
        return false;
    }
    const bool grow = ANumberOfPages > album->NumberOfPages();
    if (!Ask(grow ? AGrowQuestion : AShrinkQuestion)) {
        return false;
    }
    QString templateFile;
    if (grow) {
        templateFile = InstallTemplate ? InstallTemplate() : QString();
        // The user has already agreed to grow, so a missing template is explained here, while
        // InsertSheet just returns false.
        if (templateFile.isEmpty()) {
            Tell(NoTemplateText());
            return false;
        }
    }
    // Kept to find out after the edit whether the album really changed its page count.
    const int before = album->NumberOfPages();
    FModel.Edit([&] {
        TSheetList* sheets = album->Sheets();
        // Shrinking frees sheets at the end: the canvas lets go of the current one first and takes it back
        // when it stayed, else the last sheet.
        TSheet* current = FModel.Sheet();
        const int index = current != nullptr ? sheets->IndexOf(current) : -1;
        if (!grow) {
            FModel.ClearSheet();
        }
        album->SetNumberOfPages(ANumberOfPages, templateFile);
        // The old sheet may have been freed by now, so its pointer is compared with the list entry
        // and not followed. The index test comes first because the list may be shorter.
        if (index >= 0 && index < sheets->Count() && sheets->Get(index) == current) {
            if (FModel.Sheet() != current) {
                FModel.SetSheet(current);
            }
        } else if (sheets->Count() > 0) {
            FModel.SetSheet(sheets->Get(sheets->Count() - 1));
        }
    });
    SheetsChanged(FModel.SheetIndex());
    // The album kept its count, so the user is told why and the command counts as failed.
    if (album->NumberOfPages() == before) {
        Tell(NoRepeatableSheetsText());
        return false;
    }
    return true;
}

bool TSheetCommands::MoveSheet(TSheet* ASheet, int ATarget) {
    TSheetList* sheets = FModel.Sheets();
    if (ASheet == nullptr || sheets == nullptr || sheets->IndexOf(ASheet) < 0 || ATarget < 0 ||
        ATarget >= sheets->Count()) {
        return false;
    }
    FModel.Edit([&] {
        // ATarget is the final position, counted with the sheet taken out: moving 1 to 3 among
        // five sheets gives the order 0, 2, 3, 1, 4.
        sheets->Extract(ASheet);
        sheets->Insert(ATarget, ASheet);
        FModel.Album()->ReNumberPages(0);
    });
    SheetsChanged(sheets->IndexOf(ASheet));
    return true;
}

bool TSheetCommands::ExchangeSheets(int AIndex, int AOther) {
    TSheetList* sheets = FModel.Sheets();
    if (sheets == nullptr || AIndex < 0 || AOther < 0 || AIndex >= sheets->Count() ||
        AOther >= sheets->Count()) {
        return false;
    }
    constexpr unsigned kRepeatBit = 0x2;
    // Both sheets need the bit, so a sheet without it cannot be pushed out of its place by a
    // neighbour.
    if (!HasAll(sheets->Get(AIndex), kRepeatBit) || !HasAll(sheets->Get(AOther), kRepeatBit)) {
        return false;
    }
    FModel.Edit([&] {
        sheets->Exchange(AIndex, AOther);
        FModel.Album()->ReNumberPages(0);
    });
    // AOther is where the sheet from AIndex now stands, so the report follows the moved sheet.
    SheetsChanged(AOther);
    return true;
}

bool TSheetCommands::SheetUp(int AIndex) {
    return AIndex > 0 && ExchangeSheets(AIndex, AIndex - 1);
}

bool TSheetCommands::SheetDown(int AIndex) {
    // No test for the last sheet is needed here: ExchangeSheets refuses an index past the end.
    return ExchangeSheets(AIndex, AIndex + 1);
}

// Handles the whole selection in one edit. Null and locked layers are passed over; a %LOGO% layer
// is removed from its sheet, while the others are emptied and keep their place.
void TSheetCommands::DropLayersOnDeleteBtn(const std::vector<TLayer*>& ALayers) {
    if (ALayers.empty() || FModel.Project() == nullptr) {
        return;
    }
    FModel.Edit([&] {
        for (TLayer* layer : ALayers) {
            if (layer == nullptr || layer->Locked()) {
                continue;
            }
            if (layer->Name() == QStringLiteral("%LOGO%")) {
                TSheet* sheet = layer->Parent();
                // The selection is dropped before the layer is freed, so the model does not point
                // to a deleted layer.
                if (layer == FModel.Layer()) {
                    FModel.SetLayer(nullptr);
                }
                if (sheet != nullptr && sheet->Layers() != nullptr &&
                    sheet->Layers()->Extract(layer) != nullptr) {
                    // Freed only after Extract handed the layer over; otherwise the sheet might
                    // still hold it.
                    TAlbumObject::Free(layer);
                }
            } else if (!layer->Empty()) {
                layer->Clear();
            }
        }
    });
}

}  // namespace brv
