// The product options of the open project applied from the main window, without widgets: paper size,
// cover, colour, canvas frame, fold and option, each one undo point, with the checks that keep the
// choice within what the chain sells (a paper size and a canvas frame only in combinations for which the
// product has a local product code). Also the entries of the prints panel's print-size menu.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace brv {

class TLeafletFold;
class TMainModel;
class TProduct;
class TProductCanvasFrame;
class TProductColor;
class TProductCover;
class TProductOption;
class TProductPaperSize;
class TSheet;

// The compatibility messages.
extern const char* const kPaperSizeRefused;
extern const char* const kCanvasFrameRefused;

// Whether AProduct has a local product code for that paper size id and canvas frame id.
bool HasProductCode(TProduct& AProduct, int APaperSizeID, int ACanvasFrameID);

// The print length of ASheet on APaper in tenths of a millimetre: the paper's width, or for a variable
// length paper (fill flag above 1) and a sheet whose background is a photo box with a photo, the length
// that photo's proportions give.
int SheetPrintWidth(TSheet* ASheet, const TProductPaperSize& APaper);

// One entry of the print-size menu: the paper size and its caption.
struct TPrintSizeEntry {
    TProductPaperSize* PaperSize = nullptr;
    QString Caption;
};
// The paper sizes of AProduct, in the product's order, that an enabled and active product code of it uses.
std::vector<TPrintSizeEntry> PrintSizeEntries(TProduct& AProduct, TSheet* ASheet);

class TProductOptions {
public:
    explicit TProductOptions(TMainModel& AModel);
    ~TProductOptions();

    // ---- the seams the window (or a test) fills in
    // The custom paper size dialog: true on OK with the width and height in millimetres.
    std::function<bool(int& AWidth, int& AHeight)> AskCustomPaperSize;
    // Installs a canvas frame's picture; false when it is not available.
    std::function<bool(TProductCanvasFrame& AFrame)> InstallCanvasFrame;
    // The window follows a change: caption, navigator (selecting ANavigatorIndex, -1 the current sheet),
    // sheet view; AAlbumControls also refreshes the album's controls.
    std::function<void(int ANavigatorIndex, bool AAlbumControls)> OnApplied;

    // The paper size the window applied last (or the album's own); the sizes of free dimensions stay owned
    // here while they are current.
    TProductPaperSize* PaperSize() const { return FPaperSize; }
    void SetPaperSize(TProductPaperSize* AValue);

    // Each raises its compatibility message and changes nothing when the product has no code for the
    // combination.
    void ApplyPaperSize(TProductPaperSize* AValue);
    void ApplyCover(TProductCover* AValue);
    void ApplyColor(TProductColor* AValue);
    void ApplyCanvasFrame(TProductCanvasFrame* AValue);
    void ApplyFold(TLeafletFold* AValue);
    void ApplyOption(TProductOption* AValue);

private:
    void Applied(int ANavigatorIndex, bool AAlbumControls);

    TMainModel& FModel;
    TProductPaperSize* FPaperSize = nullptr;
    std::unique_ptr<TProductPaperSize> FCustomPaperSize;
};

}  // namespace brv
