// Re-fits a layout template onto other pages: the template's page rectangles are mapped onto target
// rectangles, and every box keeps its relation to the page structure, snaps to the target's trim, bleed and
// safety lines and keeps the aspect of its picture. The layout is changed in place (callers give a copy);
// it is not owned. One instance serves one Resize.
#pragma once

#include <memory>
#include <vector>

#include "album/Layout.ReScaler.Utils.h"
#include "rtl/Types.h"

namespace brv {

class TLayout;
class TLLayer;

class TLayoutReScaler {
public:
    explicit TLayoutReScaler(TLayout* ALayout);
    ~TLayoutReScaler();

    TLayout* Layout() const { return FLayout; }
    // Clears both rescalers and the boxes, then takes the layout's page rectangles as the source.
    void SetLayout(TLayout* AValue);

    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int AValue) { FPixelsPerInch = AValue; }
    int Rotation() const { return FRotation; }
    void SetRotation(int AValue) { FRotation = AValue; }
    const TRect& MediaBox() const { return FMediaBox; }
    void SetMediaBox(const TRect& AValue) { FMediaBox = AValue; }
    const TRect& BleedBox() const { return FBleedBox; }
    void SetBleedBox(const TRect& AValue) { FBleedBox = AValue; }
    const TRect& TrimBox() const { return FTrimBox; }
    void SetTrimBox(const TRect& AValue) { FTrimBox = AValue; }
    bool TrimBackground() const { return FTrimBackground; }
    void SetTrimBackground(bool AValue) { FTrimBackground = AValue; }

    // The single target rectangle (0, 0, AWidth, AHeight).
    void Resize(int AWidth, int AHeight);
    // Split into as many equal columns as the layout has pages.
    void Resize(const TRect& ARect);
    // One target rectangle per layout page, in page order. A layout that cannot be re-fitted, or a count
    // that differs from its pages, raises before anything changes.
    void Resize(const std::vector<TRect>& ARects);

    std::unique_ptr<TRescaler> Src;
    std::unique_ptr<TRescaler> Dst;

private:
    bool ValidLayout() const;
    int SnapH(int AValue, int ATolerance) const;
    int SnapV(int AValue, int ATolerance) const;
    void SnapCorner(TRect& r, bool ABottomRight, int ALeftTolerance, int ATopTolerance) const;
    TPoint Anchor(const TRect& r) const;
    void ReplaceLayer(TLLayer& ALayer);

    TLayout* FLayout = nullptr;
    int FPixelsPerInch = 254;
    int FRotation = 0;
    TRect FMediaBox;
    TRect FBleedBox;
    TRect FTrimBox;
    TRect FInnerBox;
    bool FTrimBackground = false;
};

}  // namespace brv
