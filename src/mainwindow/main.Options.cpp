/*
 * Applies the user's choice of paper size, cover, colour, canvas frame, fold or option to the open
 * album, and lists the print sizes on offer with their captions. The Apply methods share one path:
 * leave quietly when there is no album, make the change inside FModel.Edit, then report through
 * Applied so that the window can refresh. Paper size and canvas frame depend on each other, so
 * both are checked against the product's local codes before the edit, and a pair without a code
 * throws one of the two refusal messages.
 */
#include "mainwindow/main.Options.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Model.h"
#include "rtl/Exceptions.h"

#include <algorithm>

#include <cmath>

namespace brv {

const char* const kPaperSizeRefused = "No es posible aplicar este tamaño para el marco actual";
const char* const kCanvasFrameRefused = "No es posible aplicar este marco para el tamaño actual";

namespace {

constexpr int kOnePaperSizePerSheet = 0x40;
// The canvas product whose frames and options depend on each other.
constexpr int kCanvasProduct = 497;
// For the album with the canvas product's ID, option 2 requires frame 20. ApplyOption brings in
// the frame when the option is chosen, and ApplyCanvasFrame falls back to option 1 when another
// frame replaces it. Choosing frame 20 leaves the option alone.
constexpr int kFullFrame = 20;
constexpr int kFullFrameOption = 2;
constexpr int kPlainOption = 1;

// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double AValue) {
    return static_cast<int>(std::nearbyint(AValue));
}

}  // namespace

// Both IDs must match in the same code. Disabled and inactive codes count here too, unlike in
// PrintSizeEntries.
bool HasProductCode(TProduct& AProduct, int APaperSizeID, int ACanvasFrameID) {
    for (TLocalProductCode* code : AProduct.LocalProductCodes()) {
        if (code->PaperSizeID() == APaperSizeID && code->CanvasFrame() == ACanvasFrameID) {
            return true;
        }
    }
    return false;
}

// The result is in tenths of a millimetre: 3000 pixels at 300 per inch give 3000 * 254 / 300 =
// 2540, or 254 mm. With a fill flag above 1 the width follows the frame in the sheet's background;
// without a sheet or such a frame, the paper's own width stands.
int SheetPrintWidth(TSheet* ASheet, const TProductPaperSize& APaper) {
    int width = APaper.Width();
    if (ASheet != nullptr && APaper.ImageFillFlag() > 1) {
        auto* box = dynamic_cast<TFrameBox*>(ASheet->GetBackground());
        if (box != nullptr && box->Frame() != nullptr) {
            width = APaper.GetWidth(box->Frame()->Width(), box->Frame()->Height());
        }
    }
    const int ppi = APaper.PixelsPerInch() > 0 ? APaper.PixelsPerInch() : 254;
    return RoundHalfEven(double(width) * 254 / ppi);
}

// Offers only sizes that an enabled, active code uses. Going through the product's sizes rather
// than its codes keeps the catalogue order and lists a size once even when several codes share it.
// The entries point to the product's own sizes.
std::vector<TPrintSizeEntry> PrintSizeEntries(TProduct& AProduct, TSheet* ASheet) {
    std::vector<int> used;
    for (TLocalProductCode* code : AProduct.LocalProductCodes()) {
        if (code->IsEnabled() && code->Active() && code->PaperSizeID() != 0) {
            used.push_back(code->PaperSizeID());
        }
    }
    std::vector<TPrintSizeEntry> entries;
    for (TProductPaperSize* paper : AProduct.PaperSizes().GetEnumerator()) {
        if (std::find(used.begin(), used.end(), paper->ID()) == used.end()) {
            continue;
        }
        const int ppi = paper->PixelsPerInch() > 0 ? paper->PixelsPerInch() : 254;
        const int height = RoundHalfEven(double(paper->Height()) * 254 / ppi);
        const int length = SheetPrintWidth(ASheet, *paper);
        // The captions take whole millimetres, so the tenths are rounded a second time: 1524
        // becomes 152.
        entries.push_back(
            {paper, GetPaperSizeCaption(paper, RoundHalfEven(height / 10.0), RoundHalfEven(length / 10.0))});
    }
    return entries;
}

TProductOptions::TProductOptions(TMainModel& AModel) : FModel(AModel) {}

TProductOptions::~TProductOptions() = default;

void TProductOptions::SetPaperSize(TProductPaperSize* AValue) {
    FPaperSize = AValue;
    // The entered size is owned here and is released once another size is chosen. When AValue is
    // that very object it must stay, since FPaperSize now points to it.
    if (FCustomPaperSize && AValue != FCustomPaperSize.get()) {
        FCustomPaperSize.reset();
    }
}

void TProductOptions::Applied(int ANavigatorIndex, bool AAlbumControls) {
    if (OnApplied) {
        OnApplied(ANavigatorIndex, AAlbumControls);
    }
}

void TProductOptions::ApplyPaperSize(TProductPaperSize* AValue) {
    TProduct* product = FModel.Product();
    TAlbum* album = FModel.Album();
    if (AValue == nullptr || product == nullptr || album == nullptr) {
        return;
    }
    TProductPaperSize* paper = AValue;
    std::unique_ptr<TProductPaperSize> custom;
    // This flag marks the entry whose measures the user types in. Cancelling the question, or
    // having no callback to ask it, ends the call with nothing changed.
    if ((AValue->Flags() & 2) != 0) {
        int w = 0;
        int h = 0;
        if (!AskCustomPaperSize || !AskCustomPaperSize(w, h)) {
            return;
        }
        paper = nullptr;
        for (TProductPaperSize* listed : product->PaperSizes().GetEnumerator()) {
            // A listed size with the same measures is preferred to a copy, and its own ID is then
            // the one checked below.
            if (listed->HORZSIZE() == w && listed->VERTSIZE() == h && listed->ImageFillFlag() == 1) {
                paper = listed;
                break;
            }
        }
        if (paper == nullptr) {
            custom = std::make_unique<TProductPaperSize>();
            custom->Assign(AValue);
            custom->SetHORZSIZE(w);
            custom->SetVERTSIZE(h);
            paper = custom.get();
        }
    }
    // The chain sells the size only with the album's frame; the check comes before any change.
    TProductPaperSize* chosen = custom ? AValue : paper;
    if (!HasProductCode(*product, chosen->ID(), album->CanvasFrameID())) {
        throw Exception(QString::fromUtf8(kPaperSizeRefused));
    }
    FModel.Edit([&] {
        // With this product flag the size belongs to the current sheet alone; otherwise it is set
        // for the whole album.
        if ((product->Flags() & kOnePaperSizePerSheet) != 0) {
            if (TSheet* sheet = FModel.Sheet()) {
                sheet->SetPaperSize(*paper, product->Bleed());
            }
        } else {
            album->SetPaperSize(paper);
        }
    });
    // The window keeps the chosen entry, or the listed size that matched the entered one.
    FPaperSize = chosen;
    FCustomPaperSize.reset();
    Applied(-1, false);
}

void TProductOptions::ApplyCover(TProductCover* AValue) {
    TAlbum* album = FModel.Album();
    if (album == nullptr) {
        return;
    }
    int index = -1;
    FModel.Edit([&] {
        album->SetCover(AValue);
        TSheet* sheet = FModel.Sheet();
        // Changing the cover can take the current sheet out of the list. The model must let go of
        // it before a new current sheet is chosen.
        if (sheet != nullptr && FModel.Sheets()->IndexOf(sheet) < 0) {
            FModel.ClearSheet();
        }
        // A cover becomes the current sheet and is reported as index 0. Without one, the first
        // sheet steps in only if nothing is current, and the index stays -1.
        if (TSheet* cover = album->Cover()) {
            if (FModel.Sheet() != cover) {
                FModel.SetSheet(cover);
            }
            index = 0;
        } else if (FModel.Sheet() == nullptr && FModel.Sheets()->Count() > 0) {
            FModel.SetSheet(FModel.Sheets()->Get(0));
        }
    });
    Applied(index, false);
}

void TProductOptions::ApplyColor(TProductColor* AValue) {
    TAlbum* album = FModel.Album();
    if (album == nullptr) {
        return;
    }
    FModel.Edit([&] { album->SetColor(AValue); });
    Applied(-1, false);
}

void TProductOptions::ApplyCanvasFrame(TProductCanvasFrame* AValue) {
    TAlbum* album = FModel.Album();
    TProduct* product = FModel.Product();
    if (album == nullptr || product == nullptr || AValue == nullptr) {
        return;
    }
    // A failed installation ends the call silently, whereas a frame without a product code throws.
    if (InstallCanvasFrame && !InstallCanvasFrame(*AValue)) {
        return;
    }
    // Checked before anything changes: a refused frame leaves the option as it was too.
    if (!HasProductCode(*product, album->PaperSize(), AValue->ID())) {
        throw Exception(QString::fromUtf8(kCanvasFrameRefused));
    }
    FModel.Edit([&] {
        // With option 2 set, choosing any frame but 20 first puts the option back to 1, within the
        // same edit as the frame.
        if (album->ID() == kCanvasProduct && AValue->ID() != kFullFrame &&
            album->OptionA() == kFullFrameOption) {
            album->SetOptionA(CatalogueManager->Find<TProductOption>(kPlainOption));
        }
        album->SetCanvasFrame(AValue);
    });
    Applied(-1, false);
}

void TProductOptions::ApplyFold(TLeafletFold* AValue) {
    TAlbum* album = FModel.Album();
    if (album == nullptr) {
        return;
    }
    FModel.Edit([&] { album->SetFold(AValue); });
    Applied(0, true);
}

void TProductOptions::ApplyOption(TProductOption* AValue) {
    TAlbum* album = FModel.Album();
    if (album == nullptr) {
        return;
    }
    FModel.Edit([&] {
        // The reverse of the rule in ApplyCanvasFrame: option 2 brings frame 20 with it, set
        // before the option. A null option skips this step and goes straight to the album.
        if (album->ID() == kCanvasProduct && AValue != nullptr && AValue->ID() == kFullFrameOption &&
            album->CanvasFrameID() != kFullFrame) {
            album->SetCanvasFrame(CatalogueManager->Find<TProductCanvasFrame>(kFullFrame));
        }
        album->SetOptionA(AValue);
    });
    Applied(0, true);
}

}  // namespace brv
