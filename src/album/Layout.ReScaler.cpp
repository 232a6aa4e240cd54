/*
 * Re-fits a layout's layers when its pages get new sizes. SetLayout records the old page edges in
 * Src; Resize puts the new ones in Dst, settles the media, bleed, trim and inner boxes, and has
 * ReplaceLayer place each layer. That method picks a rule from the layer's flags, maps points from
 * Src to Dst and, for most rules, snaps the result to the box edges. A layout must be set before
 * Resize, which overwrites the layout's own pages and size only after the last layer is placed.
 */
#include "album/Layout.ReScaler.h"

#include <cmath>
#include <cstdlib>

#include "album/EdgeSnap.h"
#include "catalog/Entities.h"
#include "catalog/Layout.h"
#include "catalog/maindefs.FileResources.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"

namespace brv {

namespace {

// The largest rectangle of aspect A : B centred in r.
TRect FitAspect(const TRect& r, int A, int B) {
    if (A <= 0 || B <= 0) {
        return r;  // no aspect to keep
    }
    int w = r.Width();
    int h = MulDiv(r.Width(), B, A);
    // Full width is tried first. A 1 : 1 aspect in 200 x 100 would be 200 high, so the height
    // limits it to 100 x 100, placed 50 in from the left.
    if (h > r.Height()) {
        h = r.Height();
        w = MulDiv(r.Height(), A, B);
    }
    const int left = (r.Left + r.Right - w) / 2;
    const int top = (r.Top + r.Bottom - h) / 2;
    return {left, top, left + w, top + h};
}

// The nine points of a rectangle, row by row from the top, left to right.
void NinePoints(const TRect& r, TPointFDynArray& APoints) {
    const TRectF f(r);
    const TPointF c = f.Center();
    for (float y : {f.Top, c.Y, f.Bottom}) {
        for (float x : {f.Left, c.X, f.Right}) {
            APoints.emplace_back(x, y);
        }
    }
}

// Top, middle and bottom of the vertical centre line.
void CentreLine(const TRect& r, TPointFDynArray& APoints) {
    const TRectF f(r);
    const TPointF c = f.Center();
    for (float y : {f.Top, c.Y, f.Bottom}) {
        APoints.emplace_back(c.X, y);
    }
}

}  // namespace

TLayoutReScaler::TLayoutReScaler(TLayout* ALayout)
    : Src(std::make_unique<TRescaler>()), Dst(std::make_unique<TRescaler>()) {
    SetLayout(ALayout);
}

TLayoutReScaler::~TLayoutReScaler() = default;

void TLayoutReScaler::SetLayout(TLayout* AValue) {
    Src->Clear();
    Dst->Clear();
    FMediaBox = FBleedBox = FTrimBox = FInnerBox = TRect();
    FLayout = AValue;
    if (FLayout) {
        for (const TRect& page : FLayout->Pages()) {
            Src->Add(page);
        }
    }
}

void TLayoutReScaler::Resize(int AWidth, int AHeight) {
    Resize(std::vector<TRect>{TRect(0, 0, AWidth, AHeight)});
}

void TLayoutReScaler::Resize(const TRect& ARect) {
    const int n = FLayout ? int(FLayout->Pages().size()) : 0;
    const int w = ARect.Width();
    const int h = ARect.Height();
    std::vector<TRect> rects;
    // Neighbouring parts compute their common edge from the same MulDiv, so rounding leaves no gap
    // or overlap between them.
    for (int i = 0; i < n; ++i) {
        rects.emplace_back(ARect.Left + MulDiv(w, i, n), ARect.Top, ARect.Left + MulDiv(w, i + 1, n),
                           ARect.Top + h);
    }
    Resize(rects);
}

// A single page must cover the whole layout from 0, 0; a pair of pages is accepted only at the
// rotation held in FRotation. Other page counts are refused.
bool TLayoutReScaler::ValidLayout() const {
    if (!FLayout) {
        return false;
    }
    const auto& pages = FLayout->Pages();
    switch (pages.size()) {
        case 1:
            return pages[0] == TRect(0, 0, FLayout->Width(), FLayout->Height());
        case 2:
            return FLayout->Rotation() == FRotation;
        default:
            return false;
    }
}

void TLayoutReScaler::Resize(const std::vector<TRect>& ARects) {
    if (!ValidLayout()) {
        throw Exception(QStringLiteral("Not valid layout at TLayoutReScaler.Resize"));
    }
    if (ARects.size() != FLayout->Pages().size()) {
        throw Exception(QStringLiteral("Number of target TRect differs from Layout"));
    }
    Dst->Clear();
    for (const TRect& r : ARects) {
        Dst->Add(r);
    }
    // 3 mm in pixels: 30 tenths of a millimetre over 254 to the inch, so 300 pixels per inch give
    // 35.
    const int mm3 = MulDiv(30, FPixelsPerInch, 254);
    // Only boxes that are still empty get a default. The bleed box builds on the media box, so
    // that one comes first.
    if (FMediaBox.IsEmpty()) {
        FMediaBox = Dst->BoundsRect();
    }
    if (FBleedBox.IsEmpty()) {
        FBleedBox = FMediaBox;
        FBleedBox.Inflate(mm3, mm3);
    }
    if (FTrimBox.IsEmpty()) {
        FTrimBox = Dst->BoundsRect();
    }
    FInnerBox = SafetyBox(FMediaBox, FBleedBox, FTrimBox, mm3);
    // The layers go before the size and pages below, because ReplaceLayer and Anchor still read
    // the old ones from the layout.
    for (const auto& layer : FLayout->Layers()) {
        ReplaceLayer(*layer);
    }
    FLayout->SetWidth(Dst->BoundsRect().Width());
    FLayout->SetHeight(Dst->BoundsRect().Height());
    for (size_t i = 0; i < ARects.size(); ++i) {
        FLayout->Pages()[i] = ARects[i];
    }
}

int TLayoutReScaler::SnapH(int AValue, int ATolerance) const {
    return TEdgeSnap{AValue, AValue, ATolerance}.Run(FTrimBox.Left, FMediaBox.Left, FInnerBox.Left,
                                                     FBleedBox.Left, FTrimBox.Right, FMediaBox.Right,
                                                     FInnerBox.Right, FBleedBox.Right, true);
}

int TLayoutReScaler::SnapV(int AValue, int ATolerance) const {
    return TEdgeSnap{AValue, AValue, ATolerance}.Run(FTrimBox.Top, FMediaBox.Top, FInnerBox.Top,
                                                     FBleedBox.Top, FTrimBox.Bottom, FMediaBox.Bottom,
                                                     FInnerBox.Bottom, FBleedBox.Bottom, true);
}

// Moves the whole rectangle, so its size stays. The vertical snap is tried only when the
// horizontal one changed nothing; one call therefore shifts along one axis at most.
void TLayoutReScaler::SnapCorner(TRect& r, bool ABottomRight, int ALeftTolerance, int ATopTolerance) const {
    const TPoint corner = ABottomRight ? r.BottomRight() : r.TopLeft();
    TPoint snapped = corner;
    snapped.X = SnapH(corner.X, ALeftTolerance);
    if (snapped.X == corner.X) {
        snapped.Y = SnapV(corner.Y, ATopTolerance);
    }
    if (snapped != corner) {
        r.Offset(snapped.X - corner.X, snapped.Y - corner.Y);
    }
}

// Finds the closest pair of points, one on the layer and one on the old pages, and returns the
// page's point rounded up. The caller shifts the layer by as much as that point moves.
TPoint TLayoutReScaler::Anchor(const TRect& r) const {
    const auto& pages = FLayout->Pages();
    TPointFDynArray own;
    TPointFDynArray structure;
    if (pages.size() == 2 && pages[0].Right != pages[1].Left && pages[0].Top == pages[1].Top &&
        pages[0].Bottom == pages[1].Bottom && r.Left < pages[1].Left && pages[0].Right < r.Right) {
        // The layer reaches across the spine: it keeps its relation to the gap's centre line.
        CentreLine(r, own);
        CentreLine(TRect(pages[0].Right, pages[0].Top, pages[1].Left, pages[1].Bottom), structure);
    } else {
        NinePoints(r, own);
        for (const TRect& page : pages) {
            NinePoints(page, structure);
        }
    }
    TPointF bestOwn = own.front();
    TPointF best(Src->BoundsRect().TopLeft());
    for (const TPointF& p : own) {
        for (const TPointF& q : structure) {
            if (Distance(p, q) < Distance(bestOwn, best)) {
                bestOwn = p;
                best = q;
            }
        }
    }
    return best.Ceiling();
}

void TLayoutReScaler::ReplaceLayer(TLLayer& ALayer) {
    TRect r = ALayer.BoundRect();
    if (ALayer.Background()) {
        ALayer.SetBoundRect(FTrimBackground ? FTrimBox : FBleedBox);
        return;
    }
    const int mm3 = MulDiv(30, FPixelsPerInch, 254);
    // Snapping reaches as far as the strip between trim and bleed edge is wide, but 3 mm at most.
    const int tl = std::min(FTrimBox.Left - FBleedBox.Left, mm3);
    const int tt = std::min(FTrimBox.Top - FBleedBox.Top, mm3);
    const int tr = std::min(FBleedBox.Right - FTrimBox.Right, mm3);
    const int tb = std::min(FBleedBox.Bottom - FTrimBox.Bottom, mm3);

    if (ALayer.Locked() && ALayer.StayOnBottom()) {
        TRect s;
        // Clipping to the layout drops the part that hangs over its edges, so a layer with bleed
        // still counts as filling its page.
        IntersectRect(s, r, TRect(0, 0, FLayout->Width(), FLayout->Height()));
        for (const TRect& page : FLayout->Pages()) {
            if (s == page) {
                const TPoint a = Src->Transform(s.TopLeft(), *Dst);
                const TPoint b = Src->Transform(s.BottomRight(), *Dst);
                ALayer.SetBoundRect({SnapH(a.X, tl), SnapV(a.Y, tt), SnapH(b.X, tl), SnapV(b.Y, tt)});
                return;
            }
        }
    }

    // A layer that is not movable follows its anchor. When a page grows from 1000 x 800 to 2000 x
    // 1600, a layer of fixed size at 900, 700 to 1000, 800 is anchored at the page corner and
    // shifts by 1000, 800, so it still touches that corner.
    if (!ALayer.Movable()) {
        const TPoint a = Anchor(r);
        const TPoint b = Src->Transform(a, *Dst);
        if (ALayer.Resizable()) {
            TRectF f(TRect(Src->Transform(r.TopLeft(), *Dst), Src->Transform(r.BottomRight(), *Dst)));
            f.CenterAt(TRectF(r).Center());
            r = f.Ceiling();
        }
        r.Offset(b.X - a.X, b.Y - a.Y);
    } else if (!ALayer.Resizable()) {
        const TPoint m = TRectF(r).Center().Ceiling();
        const TPoint mt = Src->Transform(m, *Dst);
        r.Offset(mt.X - m.X, mt.Y - m.Y);
    } else {
        const TRect layoutRect = r;
        const TPoint a = Src->Transform(r.TopLeft(), *Dst);
        const TPoint b = Src->Transform(r.BottomRight(), *Dst);
        // Each edge snaps by itself, so this can change the proportions; for image boxes FitAspect
        // sets them right next.
        r = {SnapH(a.X, tl), SnapV(a.Y, tt), SnapH(b.X, tr), SnapV(b.Y, tb)};
        if (auto* box = dynamic_cast<TLImageBox*>(&ALayer)) {
            // A named box without a picture loads it from its file resource if that needs no
            // installing, so that the real aspect can be used below.
            if (box->Empty() && !box->Name().isEmpty() && ResourceInstaller) {
                TFileResource* file = LocateFileResource(box->Name());
                if (file && !file->InstallNeeded()) {
                    box->Image().LoadFromFile(file->FileName());
                }
            }
            if (TIEBitmap* picture = box->Empty() ? nullptr : box->Image().Bitmap()) {
                double s = std::sin(DegToRadF(box->Rotation()));
                double c = std::cos(DegToRadF(box->Rotation()));
                // Right angles need exact values: the cosine of 90 degrees comes out as a tiny
                // non-zero number in floating point.
                if (box->Rotation() % 90 == 0) {
                    s = double(Round(s));
                    c = double(Round(c));
                }
                const int w = picture->Width();
                const int h = picture->Height();
                // Size of the upright rectangle round the turned picture: 400 x 300 at 90 degrees
                // gives 300 x 400, at 30 degrees 496 x 460.
                const int W = int(Round(w * std::abs(c) + h * std::abs(s)));
                const int H = int(Round(w * std::abs(s) + h * std::abs(c)));
                r = FitAspect(r, W, H);
            } else {
                // Without a picture the box keeps the aspect it had in the old layout.
                r = FitAspect(r, layoutRect.Width(), layoutRect.Height());
            }
        }
    }
    // The second call works on the rectangle as the first one left it and can move it again.
    SnapCorner(r, false, tl, tt);
    SnapCorner(r, true, tl, tt);
    ALayer.SetBoundRect(r);
    ALayer.SetWidth(0);
    ALayer.SetHeight(0);
}

}  // namespace brv
