/*
 * Renders a photo into a bordered box: it places the crop, resamples and turns it, corrects the
 * colours and paints the border. FLevel records how far the work is valid: 1 for the matrix, 2 for
 * the resampled picture, 3 for the finished output. Setters pass Change a level on that scale, and
 * Paint, run on demand by IEBitmap, repeats just the later stages. The matrix leads from output
 * pixels to photo pixels and also serves the functions that move and zoom the crop. A shared
 * renderer is used under one lock.
 */
#include "album/FrameRender.h"

#include <cmath>
#include <mutex>

#include "catalog/Layout.Layers.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEProc.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Math.h"

namespace brv {

namespace {

// Cuts towards zero, so -2.7 becomes -2.
int TruncInt(double AValue) {
    return static_cast<int>(Trunc(AValue));
}

int RoundInt(double AValue) {
    return static_cast<int>(Round(AValue));
}

// Resamples the whole of ASource into ADest at ADest's size: equal sizes copy, rfNone takes the nearest
// pixel, the other filters go through the image pack's resample route.
void ResampleInto(const TIEBitmap& ASource, TIEBitmap& ADest, TResampleFilter AFilter) {
    if (ASource.Width() == ADest.Width() && ASource.Height() == ADest.Height()) {
        ASource.CopyRectTo(ADest, 0, 0, 0, 0, ASource.Width(), ASource.Height());
    } else if (AFilter == rfNone) {
        ResampleBitmapOwn(ASource, ADest, rfNone);
    } else {
        ResampleBitmap(ASource, ADest, AFilter);
    }
}

}  // namespace

TFrameRender::TFrameRender() = default;
TFrameRender::~TFrameRender() = default;

// Size, photo, border, trim, rotation and fill mode all feed the matrix, so these setters go back
// to level 0.
void TFrameRender::SetWidth(int AValue) {
    Change(FWidth, AValue, 0);
}
void TFrameRender::SetHeight(int AValue) {
    Change(FHeight, AValue, 0);
}
// The box colour fills the area around the photo during resampling, so the matrix can stay but the
// resampled picture cannot.
void TFrameRender::SetAlphaColor(TAlphaColor AValue) {
    Change(FAlphaColor, AValue, 1);
}
// The zeros mean that the frame is the photo itself and its own size counts.
void TFrameRender::SetFrame(TIEBitmap* AValue) {
    SetReducedFrame(AValue, 0, 0);
}
// AValue may be a smaller picture of a photo of the given size. Trim, matrix and results stay in
// full photo pixels, and ResampleStep alone converts to the frame's pixels. Negative sizes count
// as not given.
void TFrameRender::SetReducedFrame(TIEBitmap* AValue, int APhotoWidth, int APhotoHeight) {
    Change(FFrame, AValue, 0);
    Change(FPhotoWidth, std::max(0, APhotoWidth), 0);
    Change(FPhotoHeight, std::max(0, APhotoHeight), 0);
}
void TFrameRender::SetBorder(int AValue) {
    Change(FBorder, AValue, 0);
}
void TFrameRender::SetTrim(const TRect& AValue) {
    Change(FTrim, AValue, 0);
}
void TFrameRender::SetAutoRotate(bool AValue) {
    Change(FAutoRotate, AValue, 0);
}
void TFrameRender::SetRotation(int AValue) {
    Change(FRotation, AValue, 0);
}
void TFrameRender::SetImageFillFlag(int AValue) {
    Change(FImageFillFlag, AValue, 0);
}
// Colour corrections are applied after resampling, so the resampled picture is reused.
void TFrameRender::SetRed(int AValue) {
    Change(FRed, AValue, 2);
}
void TFrameRender::SetGreen(int AValue) {
    Change(FGreen, AValue, 2);
}
void TFrameRender::SetBlue(int AValue) {
    Change(FBlue, AValue, 2);
}
void TFrameRender::SetContrast(int AValue) {
    Change(FContrast, AValue, 2);
}
void TFrameRender::SetSaturation(int AValue) {
    Change(FSaturation, AValue, 2);
}
void TFrameRender::SetMonocrome(bool AValue) {
    Change(FMonocrome, AValue, 2);
}
void TFrameRender::SetNegative(bool AValue) {
    Change(FNegative, AValue, 2);
}
void TFrameRender::SetUpdRect(const TRect& AValue) {
    Change(FUpdRect, AValue, 0);
}
void TFrameRender::SetResampleFilter(TResampleFilter AValue) {
    Change(FResampleFilter, AValue, 1);
}
void TFrameRender::SetAntiAlias(bool AValue) {
    Change(FAntiAlias, AValue, 1);
}

// The bitmap belongs to the renderer and is freed when the level falls back to 0. The result is
// null when there has been nothing to paint, for example without a photo and a trim.
TIEBitmap* TFrameRender::IEBitmap() {
    if (FLevel < 3) {
        Paint();
    }
    return FBitmap.get();
}

// The level can only go down here. From 3, a value of 2 repeats the output stage; at level 1 the
// same call does nothing, since that stage is still to come.
void TFrameRender::Invalidate(int AValue) {
    if (AValue < FLevel) {
        FLevel = AValue;
        if (AValue == 0) {
            FBitmap.reset();
        }
    }
}

// A stated photo size goes before the frame's own size; without either the width is 0.
int TFrameRender::PhotoWidth() const {
    return FPhotoWidth > 0 ? FPhotoWidth : FFrame != nullptr ? FFrame->Width() : 0;
}

int TFrameRender::PhotoHeight() const {
    return FPhotoHeight > 0 ? FPhotoHeight : FFrame != nullptr ? FFrame->Height() : 0;
}

TRect TFrameRender::TrimOrPhoto() const {
    return FTrim.IsEmpty() ? TRect(0, 0, PhotoWidth(), PhotoHeight()) : FTrim;
}

void TFrameRender::RotationCosSin(double& c, double& s) const {
    // The angle passes through a float, so at 90 degrees the cosine is a tiny number, not exactly
    // 0. Code that uses c and s must not compare them with 0.
    const float angle = DegToRadF(static_cast<float>(FRotation));
    c = std::cos(static_cast<double>(angle));
    s = std::sin(static_cast<double>(angle));
}

void TFrameRender::StartPlacement(bool AStrict, TRect& ATrim, double& c, double& s) {
    ATrim = TrimOrPhoto();
    if (FAutoRotate) {
        const int w = InnerWidth(), h = InnerHeight();
        const int tw = ATrim.Width(), th = ATrim.Height();
        // Fit counts a square as portrait, the other placements as landscape.
        const bool landscapeBox = AStrict ? w > h : w >= h;
        // A landscape box with a portrait trim gives 90 degrees. For a square box and a trim of
        // 1500 x 1000, Fit turns the photo because the box counts as portrait, while Fill and
        // FitAdaptive leave it upright.
        const bool landscapeTrim = AStrict ? tw > th : tw >= th;
        // Overwrites the rotation that was set, and writes the field directly because the
        // placement is being computed at this moment.
        FRotation = landscapeBox != landscapeTrim ? 90 : 0;
    }
    RotationCosSin(c, s);
}

// The matrix that shows a photo region of r x v pixels (along the box's axes) in the inner box of
// AInnerWidth x H', centred on the trim's centre.
void TFrameRender::SetPlacement(double r, double v, int AInnerWidth, const TRect& ATrim, double c, double s) {
    // An inner box pixel (x, y) maps to the photo as x * m11 + y * m21 + m31 across and x * m12 +
    // y * m22 + m32 down. For a region of 600 x 400 in a box of 300 x 200 without a turn, m11 and
    // m22 are 2; a trim 800 wide from 0 gives m31 = (800 - 600) / 2 = 100.
    const double w = AInnerWidth;
    const double h = InnerHeight();
    FMatrix = TMatrix();
    FMatrix.m11 = static_cast<float>(r / w * c);
    FMatrix.m21 = static_cast<float>(v / h * -s);
    FMatrix.m12 = static_cast<float>(r / w * s);
    FMatrix.m22 = static_cast<float>(v / h * c);
    FMatrix.m31 = static_cast<float>(Trunc((ATrim.Left + ATrim.Right - r * c - v * -s) / 2));
    FMatrix.m32 = static_cast<float>(Trunc((ATrim.Top + ATrim.Bottom - r * s - v * c) / 2));
}

// Shows the whole trim; what is left of the box falls outside it and gets the box colour. A
// placement that is already valid for this mode is kept.
void TFrameRender::Fit() {
    if (FImageFillFlag == 0 && FLevel > 0) {
        return;
    }
    TRect t;
    double c, s;
    StartPlacement(true, t, c, s);
    const int w = InnerWidth(), h = InnerHeight();
    if (w >= 1 && h >= 1) {
        const double ac = std::fabs(c), as = std::fabs(s);
        // d and g are the turned trim's extents along the box's axes, and the region must contain
        // both. An upright trim of 600 x 400 in a 300 x 300 box starts as 600 x 600, which is high
        // enough, so 100 pixels above and below lie outside the trim.
        const int d = TruncInt(ac * t.Width() + as * t.Height());
        const int g = TruncInt(as * t.Width() + ac * t.Height());
        int hh = d;
        int l = MulDiv(hh, h, w);
        if (l < g) {
            l = g;
            hh = MulDiv(g, w, h);
        }
        SetPlacement(hh, l, w, t, c, s);
    }
    FDynamicWidth = FWidth;
    FImageFillFlag = 0;
    FLevel = 1;
}

// Covers the whole box and crops what overflows, the reverse of Fit.
void TFrameRender::Fill() {
    if (FImageFillFlag == 1 && FLevel > 0) {
        return;
    }
    TRect t;
    double c, s;
    StartPlacement(false, t, c, s);
    const int w = InnerWidth(), h = InnerHeight();
    if (w >= 1 && h >= 1) {
        const double ac = std::fabs(c), as = std::fabs(s);
        // Here the box is turned into the photo's axes, and hh x l is the largest area of its
        // proportions inside the trim. A 300 x 300 box on an upright 600 x 400 trim first gives
        // 600 x 600, too high, so it becomes 400 x 400 and loses 100 pixels on either side.
        const int d = TruncInt(ac * w + as * h);
        const int g = TruncInt(as * w + ac * h);
        int hh = t.Width();
        int l = MulDiv(t.Width(), g, d);
        if (l > t.Height()) {
            l = t.Height();
            hh = MulDiv(t.Height(), d, g);
        }
        // Goes back from the extents to the region's own sides. As r to v is w to h, hh = ac * r +
        // as * v equals r * (ac + as * h / w); v follows in the same way from l.
        const int r = TruncInt(hh / (ac + as * h / w));
        const int v = TruncInt(l / (as * w / h + ac));
        SetPlacement(r, v, w, t, c, s);
    }
    FDynamicWidth = FWidth;
    FImageFillFlag = 1;
    FLevel = 1;
}

// Keeps the output height and changes the width to suit the trim, so other code must use
// FDynamicWidth, not FWidth, for the output.
void TFrameRender::FitAdaptive() {
    if (FImageFillFlag == 2 && FLevel > 0) {
        return;
    }
    TRect t;
    double c, s;
    StartPlacement(false, t, c, s);
    const int w = InnerWidth(), h = InnerHeight();
    FDynamicWidth = FWidth;
    if (w >= 1 && h >= 1) {
        const double ac = std::fabs(c), as = std::fabs(s);
        // The inner width that gives the box the turned trim's proportions; at least one pixel, and the
        // box's own width for a trim without area.
        const double across = as * t.Width() + ac * t.Height();
        const int w2 =
            across > 0 ? std::max(1, TruncInt(h * (ac * t.Width() + as * t.Height()) / across)) : w;
        // For an upright 600 x 400 trim and an inner height of 200, w2 is 300, hx is 400 * 300 /
        // 200 = 600, and the region is 600 x 400, the whole trim.
        const int hh = TruncInt(ac * w2 + as * h);
        const int oo = TruncInt(as * w2 + ac * h);
        const int l = t.Height();
        const int hx = MulDiv(t.Height(), hh, oo);
        const int r = TruncInt(hx / (ac + as * h / w2));
        const int v = TruncInt(l / (as * w2 / h + ac));
        SetPlacement(r, v, w2, t, c, s);
        // The final width comes from the region after truncation: 200 * 600 / 400 = 300, plus 20
        // for a border of 10.
        FDynamicWidth = (v > 0 ? MulDiv(h, r, v) : w2) + 2 * FBorder;
    }
    FImageFillFlag = 2;
    FLevel = 1;
}

// A value other than 0, 1 or 2 leaves the level at 0 and the matrix as it was.
void TFrameRender::PlaceByFillFlag() {
    switch (FImageFillFlag) {
        case 0:
            Fit();
            break;
        case 1:
            Fill();
            break;
        case 2:
            FitAdaptive();
            break;
        default:
            break;
    }
}

void TFrameRender::Paint() {
    WriteLog(QStringLiteral("TFrameRender.Paint() >>>"), 0);
    // The destructor writes the closing log line on each way out, including the early returns and
    // an exception.
    struct TExitLine {
        ~TExitLine() { WriteLog(QStringLiteral("TFrameRender.Paint() <<<"), 0); }
    } exitLine;

    // Nothing to show: the level is not raised, so the next request for the bitmap tries again.
    if (TrimOrPhoto().IsEmpty()) {
        return;
    }
    if (InnerWidth() < 1 || InnerHeight() < 1) {
        // The border leaves no room for the photo: the whole output is the border colour.
        if (!FBitmap) {
            FBitmap = std::make_unique<TIEBitmap>();
        }
        FBitmap->Allocate(std::max(0, FWidth), std::max(0, FHeight), ie24RGB);
        FBitmap->Fill(AlphaColorToColor(FAlphaColor));
        FDynamicWidth = FWidth;
        FLevel = 3;
        return;
    }
    if (FLevel == 0) {
        PlaceByFillFlag();
    }
    // Read after the placement, because FitAdaptive may have just changed FDynamicWidth.
    const TRect u = FUpdRect.IsEmpty() ? TRect(0, 0, FDynamicWidth, FHeight) : FUpdRect;
    if (FLevel < 2) {
        ResampleStep(u);
    }
    if (FLevel < 3) {
        OutputStep(u);
    }
}

TFrameRender::TSourceGeometry TFrameRender::SourceGeometry(const TRect& U) const {
    double c, s;
    RotationCosSin(c, s);
    const double ac = std::fabs(c), as = std::fabs(s);
    const int wu = U.Width(), hu = U.Height();
    const TMatrix& m = FMatrix;
    TSourceGeometry g;
    // len and len2 are the extents of U in the photo's axes, counted in output pixels; len3 and
    // len4 are the same extents in photo pixels. For U of 300 x 200 at a scale of 2 without a turn
    // they are 300, 200, 600 and 400.
    g.len = TruncInt(ac * wu + as * hu);
    g.len2 = TruncInt(as * wu + ac * hu);
    g.len3 = TruncInt(std::fabs(m.m11) * wu + std::fabs(m.m21) * hu);
    g.len4 = TruncInt(std::fabs(m.m12) * wu + std::fabs(m.m22) * hu);
    // Twice the centre of U, measured from the inner box's corner. The division by 2 comes after
    // the extents are subtracted, so the source window is centred on the mapped centre.
    const double cx = U.Left + U.Right - 2 * FBorder;
    const double cy = U.Top + U.Bottom - 2 * FBorder;
    const int x0 = TruncInt((cx * m.m11 + cy * m.m21 - g.len3) / 2 + m.m31);
    const int y0 = TruncInt((cx * m.m12 + cy * m.m22 - g.len4) / 2 + m.m32);
    g.Source = TRect(x0, y0, x0 + g.len3, y0 + g.len4);
    return g;
}

// Tells how often the photo may be halved before it is handed over as a reduced frame: 0 to 3
// times. It needs sizes, not pixels, and places the photo itself if that is still to be done.
// Filters other than rfLanczos3 get 0.
int TFrameRender::PhotoReduction() {
    if (FResampleFilter != rfLanczos3 || TrimOrPhoto().IsEmpty() || InnerWidth() < 1 || InnerHeight() < 1) {
        return 0;
    }
    if (FLevel == 0) {
        PlaceByFillFlag();
    }
    const TSourceGeometry g =
        SourceGeometry(FUpdRect.IsEmpty() ? TRect(0, 0, FDynamicWidth, FHeight) : FUpdRect);
    if (g.len <= 0 || g.len2 <= 0) {
        return 0;
    }
    int exponent = 0;
    // Keeps at least one and a half photo pixels per output pixel on both axes. At 2400 photo
    // pixels for 300 output pixels, halving gives 1200, 600 and 300; 450 are needed, so the answer
    // is 2.
    while (exponent < 3 && (g.len3 >> (exponent + 1)) * 2 >= g.len * 3 &&
           (g.len4 >> (exponent + 1)) * 2 >= g.len2 * 3) {
        ++exponent;
    }
    return exponent;
}

// Level 1: the photo region under U, resampled to U's turned extent, turned and cut to U's size.
void TFrameRender::ResampleStep(const TRect& U) {
    WriteLog(QStringLiteral("Level 1"), 0);
    const TSourceGeometry g = SourceGeometry(U);
    const int len = g.len, len2 = g.len2;

    // Photo pixels outside the trim are not shown, even where they exist.
    const TRect photo(0, 0, PhotoWidth(), PhotoHeight());
    TRect visible = photo;
    if (!FTrim.IsEmpty()) {
        IntersectRect(visible, FTrim, photo);
    }
    // A reduced picture of the photo is read through the source window in its own pixels, which are
    // fractional; source is then the whole pixels around the window and the visible photo's edges are
    // rounded to its pixels.
    const bool reduced = FFrame != nullptr && !photo.IsEmpty() &&
                         (FFrame->Width() != photo.Width() || FFrame->Height() != photo.Height());
    // Photo pixels times these factors give frame pixels. A frame 1000 wide for a photo of 4000
    // has fx = 0.25, so a window at 400 with a width of 2000 becomes 100 and 500.
    const double fx = reduced ? double(FFrame->Width()) / photo.Width() : 1.0;
    const double fy = reduced ? double(FFrame->Height()) / photo.Height() : 1.0;
    const double wx = g.Source.Left * fx, wy = g.Source.Top * fy;
    const double ww = g.Source.Width() * fx, wh = g.Source.Height() * fy;
    TRect source = g.Source;
    TRect r2;
    if (!reduced) {
        IntersectRect(r2, source, visible);
    } else {
        source = TRect(static_cast<int>(std::floor(wx)), static_cast<int>(std::floor(wy)),
                       static_cast<int>(std::ceil(wx + ww)), static_cast<int>(std::ceil(wy + wh)));
        TRect inside;
        IntersectRect(inside, g.Source, visible);
        // A window inside the visible photo must not lose a pixel because a trim edge was rounded,
        // so the frame's own edges apply. Otherwise r2 could be smaller than source and a strip of
        // box colour would appear.
        const TRect edges = inside == g.Source
                                ? TRect(0, 0, FFrame->Width(), FFrame->Height())
                                : TRect(RoundInt(visible.Left * fx), RoundInt(visible.Top * fy),
                                        RoundInt(visible.Right * fx), RoundInt(visible.Bottom * fy));
        IntersectRect(r2, source, edges);
    }

    if (!FResampledBitmap) {
        FResampledBitmap = std::make_unique<TIEBitmap>();
    }
    TIEBitmap& resampled = *FResampledBitmap;
    // U is too thin to give a pixel. The empty picture still counts as level 2; OutputStep skips
    // copying it and goes on to the border.
    if (len <= 0 || len2 <= 0) {
        resampled.FreeImage();
        FLevel = 2;
        return;
    }
    // Every path below writes the whole of it.
    if (resampled.Width() != len || resampled.Height() != len2 || resampled.PixelFormat() != ie24RGB) {
        resampled.AllocateForOverwrite(len, len2, ie24RGB);
    }
    // A region wholly inside the visible photo is super-sampled where it lies, without a copy (the route
    // that ResampleBitmap takes for rfLanczos3).
    const bool super = FResampleFilter == rfLanczos3;
    // r2 == source means that no area outside the photo has to be filled. If the direct route
    // returns false, the general route below does the work.
    if (super && FFrame != nullptr && !photo.IsEmpty() && r2 == source && !source.IsEmpty() &&
        FFrame->PixelFormat() == ie24RGB && !FFrame->HasAlphaChannel() &&
        (reduced ? ResampleWindowSuper(*FFrame, wx, wy, ww, wh, resampled)
                 : ResampleRectSuper(*FFrame, source, resampled))) {
        // The bitmap may still carry the alpha channel of an earlier photo.
        resampled.RemoveAlphaChannel();
        TurnAndCut(resampled, U);
        return;
    }
    // The region of the photo to resample, with the area outside the visible photo in the box colour. When
    // the region is the whole photo, that copy would be the photo itself, edges and all: the photo is
    // resampled where it is.
    TIEBitmap temp;
    // Points either to the copy or to the caller's frame, which is just read.
    TIEBitmap* region = &temp;
    const TRect frame = FFrame != nullptr ? TRect(0, 0, FFrame->Width(), FFrame->Height()) : TRect();
    if (!photo.IsEmpty() && source == frame && r2 == frame && FFrame->PixelFormat() == ie24RGB) {
        region = FFrame;
    } else {
        if (photo.IsEmpty()) {
            temp.Allocate(std::max(0, source.Width()), std::max(0, source.Height()), ie24RGB);
        } else {
            // Filled where the photo does not cover it, and the photo copied over the rest.
            temp.AllocateForOverwrite(std::max(0, source.Width()), std::max(0, source.Height()), ie24RGB);
        }
        if (!photo.IsEmpty() && !temp.IsEmpty()) {
            if (source != r2) {
                temp.Fill(AlphaColorToColor(FAlphaColor));
            }
            // The copy starts at source's corner, so the photo part is shifted by it: with source
            // from -100 and r2 from 0, the photo begins at column 100 and the columns before it
            // keep the box colour.
            FFrame->CopyRectTo(temp, r2.Left, r2.Top, r2.Left - source.Left, r2.Top - source.Top, r2.Width(),
                               r2.Height());
            // Only the photo's part takes over its alpha; the filled area around it stays opaque
            // and shows the box colour.
            if (FFrame->HasAlphaChannel()) {
                TIEBitmap* alpha = temp.AlphaChannel();  // created opaque
                FFrame->AlphaChannel()->CopyRectTo(*alpha, r2.Left, r2.Top, r2.Left - source.Left,
                                                   r2.Top - source.Top, r2.Width(), r2.Height());
                alpha->SyncFull();
            }
        }
    }

    // The source window has no area, so there is nothing to resample and the box colour stands in
    // for it.
    if (region->IsEmpty()) {
        resampled.Fill(AlphaColorToColor(FAlphaColor));
        resampled.RemoveAlphaChannel();
    } else {
        // The window within the region.
        const double ox = region == FFrame ? wx : wx - source.Left;
        const double oy = region == FFrame ? wy : wy - source.Top;
        // A reduced photo is read through its fractional window when the route accepts it; in the
        // other cases the whole region is scaled to the target size.
        const auto resample = [&](const TIEBitmap& AFrom, TIEBitmap& ATo) {
            if (!(reduced && super && ResampleWindowSuper(AFrom, ox, oy, ww, wh, ATo))) {
                ResampleInto(AFrom, ATo, FResampleFilter);
            }
        };
        resample(*region, resampled);
        if (region->HasAlphaChannel()) {
            // Uses the same window and filter as the colours, so transparency stays aligned with
            // the picture.
            resample(*region->AlphaChannel(), *resampled.AlphaChannel());
            resampled.AlphaChannel()->SyncFull();
        } else {
            // The working bitmap is reused across photos: an alpha channel of an earlier one goes.
            resampled.RemoveAlphaChannel();
        }
    }
    TurnAndCut(resampled, U);
}

void TFrameRender::TurnAndCut(TIEBitmap& resampled, const TRect& U) {
    const int wu = U.Width(), hu = U.Height();
    if (FRotation != 0) {
        // Colour and alpha are turned separately because the corners opened by the turn need
        // different fills: the box colour in the picture and 0, transparent, in the alpha channel.
        std::unique_ptr<TIEBitmap> alpha = resampled.DetachAlphaChannel();
        if (FRotation % 90 != 0 && FResampleFilter != rfNone) {
            RotateBitmapSmooth(resampled, FRotation, AlphaColorToColor(FAlphaColor), 3);
            if (alpha) {
                RotateAlphaSmooth(*alpha, FRotation, 0, 3);
            }
        } else {
            // Quarter turns need no smoothing, and with rfNone every angle takes this route.
            RotateBitmapFast(resampled, FRotation, false, TRGB());
            if (alpha) {
                RotateAlphaFast(*alpha, FRotation, false, 0);
            }
        }
        resampled.ReplaceAlphaChannel(std::move(alpha));
    }
    // A slanting turn makes the picture larger than U: for U of 100 x 100 at 45 degrees the
    // extents are 141 x 141, which turn into about 200 x 200, and the middle 100 x 100 is kept.
    if (resampled.Width() != wu || resampled.Height() != hu) {
        // Cut around the centre; where the turned picture is smaller than U the new area is transparent.
        const bool crop = resampled.Width() >= wu && resampled.Height() >= hu;
        resampled.Resize(wu, hu, 0, crop ? 255 : 0, iehCenter, ievCenter);
    }
    FLevel = 2;
}

// Level 2: the colour corrections, the picture copied into U of the output, and the border.
void TFrameRender::OutputStep(const TRect& U) {
    WriteLog(QStringLiteral("Level 2"), 0);
    TIEBitmap* picture = FResampledBitmap.get();
    std::unique_ptr<TIEBitmap> corrected;
    if (picture != nullptr && (FRed != 0 || FGreen != 0 || FBlue != 0 || FContrast != 0 || FSaturation != 0 ||
                               FMonocrome || FNegative)) {
        // The corrections work on a copy. The resampled picture stays uncorrected, so another
        // colour setting can start again from level 2 without adding up.
        corrected = std::make_unique<TIEBitmap>();
        corrected->Assign(*picture);
        TImageEnProc proc(*corrected);
        // The order affects the result: grey comes before the channel changes, so a monochrome
        // photo can still be tinted by red, green or blue.
        if (FMonocrome) {
            proc.ConvertToGray();
        }
        if (FNegative) {
            proc.Negative();
        }
        if (FRed != 0 || FGreen != 0 || FBlue != 0) {
            proc.IntensityRGBAll(FRed, FGreen, FBlue);
        }
        if (FContrast != 0) {
            proc.Contrast(FContrast);
        }
        if (FSaturation != 0) {
            proc.HSVvar(0, FSaturation, 0);
        }
        picture = corrected.get();
    }

    if (!FBitmap) {
        FBitmap = std::make_unique<TIEBitmap>();
    }
    TIEBitmap& output = *FBitmap;
    if (output.Width() != FDynamicWidth || output.Height() != FHeight || output.PixelFormat() != ie24RGB) {
        // A picture that covers the whole output overwrites every pixel.
        const bool covered = picture != nullptr && U == TRect(0, 0, FDynamicWidth, FHeight) &&
                             picture->Width() == U.Width() && picture->Height() == U.Height();
        // Hands the pixels over without copying. This needs FDisposable, as it gives up the
        // resampled picture that a repaint from level 2 would start from; a corrected copy or a
        // picture with alpha is copied as usual.
        if (covered && FDisposable && picture == FResampledBitmap.get() && !picture->HasAlphaChannel() &&
            picture->PixelFormat() == ie24RGB) {
            output.MovePixelsFrom(*picture);
            output.RemoveAlphaChannel();
            picture = nullptr;  // already in place
        } else if (covered) {
            output.AllocateForOverwrite(std::max(0, FDynamicWidth), std::max(0, FHeight), ie24RGB);
        } else {
            output.Allocate(std::max(0, FDynamicWidth), std::max(0, FHeight), ie24RGB);
        }
    }
    // Skipped when the pixels were moved or when U gave no pixels.
    if (picture != nullptr && !picture->IsEmpty()) {
        picture->CopyRectTo(output, 0, 0, U.Left, U.Top, picture->Width(), picture->Height());
        if (picture->HasAlphaChannel()) {
            picture->AlphaChannel()->CopyRectTo(*output.AlphaChannel(), 0, 0, U.Left, U.Top, picture->Width(),
                                                picture->Height());
            output.AlphaChannel()->SyncFull();
        } else if (output.HasAlphaChannel()) {
            // The output is reused across photos: U of an opaque photo must not keep an earlier alpha.
            output.AlphaChannel()->FillRect(U.Left, U.Top, U.Right - 1, U.Bottom - 1,
                                            RGBToColor(255, 255, 255));
            output.AlphaChannel()->SyncFull();
        }
    }

    // The border strips, inclusive coordinates, each cut to U as a half-open rectangle: a border of 1
    // therefore paints nothing.
    const int w = FDynamicWidth, h = FHeight, b = FBorder;
    // Top, left, right and bottom. The side strips begin and end between the other two, so the
    // corners are painted once.
    PaintBorderStrip(U, 0, 0, w - 1, b - 1);
    PaintBorderStrip(U, 0, b, b - 1, h - b - 1);
    PaintBorderStrip(U, w - b, b, w - 1, h - b - 1);
    PaintBorderStrip(U, 0, h - b, w - 1, h - 1);
    FLevel = 3;
}

// An empty intersection paints nothing, which also covers a border of 0, where the corners cross.
// FillRect includes its end corners: for a width of 300 and a border of 10 the top strip ends at
// (299, 9) and fills ten whole rows.
void TFrameRender::PaintBorderStrip(const TRect& U, int x1, int y1, int x2, int y2) {
    TRect strip;
    if (!IntersectRect(strip, TRect(x1, y1, x2, y2), U)) {
        return;
    }
    FBitmap->FillRect(strip.Left, strip.Top, strip.Right, strip.Bottom, AlphaColorToColor(FAlphaColor));
    // The border is made opaque, or it would keep the transparency of the picture copied beneath
    // it.
    if (FBitmap->HasAlphaChannel()) {
        FBitmap->AlphaChannel()->FillRect(strip.Left, strip.Top, strip.Right, strip.Bottom,
                                          RGBToColor(255, 255, 255));
        FBitmap->AlphaChannel()->SyncFull();
    }
}

// Turns an output pixel into a photo pixel. With a border of 10, m11 = 2 and m31 = 100, X = 60
// gives 50 * 2 + 100 = 200 without a turn. The result is not limited to the photo or the trim.
TPoint TFrameRender::BmpToImg(const TPoint& AValue) {
    if (FLevel == 0) {
        PlaceByFillFlag();
    }
    const TMatrix& m = FMatrix;
    const double x = AValue.X - FBorder;
    const double y = AValue.Y - FBorder;
    return {RoundInt(x * m.m11 + y * m.m21 + m.m31), RoundInt(x * m.m12 + y * m.m22 + m.m32)};
}

// Takes a movement in output pixels and returns the shifted crop; it neither stores it nor keeps
// it inside the photo, which is left to the caller.
TRect TFrameRender::MoveTrim(int x, int y) {
    if (FLevel == 0) {
        PlaceByFillFlag();
    }
    TRect r = FTrim.IsEmpty() ? TRect(0, 0, PhotoWidth() - 1, PhotoHeight() - 1) : FTrim;
    const TMatrix& m = FMatrix;
    // A movement needs the scale and the turn but not the matrix's offset: 10 output pixels at a
    // scale of 2 move the crop by 20 photo pixels.
    int dx = RoundInt(x * double(m.m11) + y * double(m.m21));
    int dy = RoundInt(x * double(m.m12) + y * double(m.m22));
    if (dx == 0 && dy == 0) {
        // Less than a photo pixel after scaling: the turn alone, so that a drag always moves the crop.
        double c, s;
        RotationCosSin(c, s);
        // At a scale of 0.2, one output pixel rounds to no photo pixel; without the scale it moves
        // the crop by one.
        dx = RoundInt(x * c - y * s);
        dy = RoundInt(x * s + y * c);
    }
    r.Offset(dx, dy);
    return r;
}

// A positive v shrinks the crop on all sides and so enlarges the photo; a negative v widens it. As
// in MoveTrim, the result is returned without being stored or limited.
TRect TFrameRender::ZoomTrim(int v) {
    if (FLevel == 0) {
        PlaceByFillFlag();
    }
    TRect r = FTrim.IsEmpty() ? TRect(0, 0, PhotoWidth() - 1, PhotoHeight() - 1) : FTrim;
    const TMatrix& m = FMatrix;
    int dx = RoundInt(v * double(m.m11) + v * double(m.m21));
    int dy = RoundInt(v * double(m.m12) + v * double(m.m22));
    if (dx == 0 && dy == 0) {
        double c, s;
        RotationCosSin(c, s);
        dx = RoundInt(v * c - v * s);
        dy = RoundInt(v * s + v * c);
    }
    // The turn can give the two amounts opposite signs. At 90 degrees and a scale of 2, v = 5
    // yields -10 and 10; both become 10, and the crop loses 20 pixels in width and height.
    const int sign = (v > 0) - (v < 0);
    dx = std::abs(dx) * sign;
    dy = std::abs(dy) * sign;
    // When one amount is rounded to 0 it takes the other's value, so the crop changes on both
    // axes.
    if (dx == 0) {
        dx = dy;
    }
    if (dy == 0) {
        dy = dx;
    }
    r.Inflate(-dx, -dy);
    return r;
}

// Created at the first call, which the language makes safe between threads.
TCriticalSection& FrameRenderLock() {
    static TCriticalSection lock;
    return lock;
}

// Does not take the lock. Hold FrameRenderLock for as long as the renderer or the bitmap it
// returns is in use, because another caller's settings would replace them.
TFrameRender& SharedFrameRender() {
    FrameRenderLock();  // made first, so that it is destroyed last
    static TFrameRender render;
    return render;
}

// Frees the finished output and forces a new placement; the settings and the frame pointer stay.
void InvalidateFrameRender() {
    std::lock_guard lock(FrameRenderLock());
    SharedFrameRender().Invalidate(0);
}

// Call this before the bitmap is freed, as the renderer keeps a bare pointer to it. When another
// frame is set, nothing changes.
void ReleaseSharedFrame(const TIEBitmap* AFrame) {
    std::lock_guard lock(FrameRenderLock());
    TFrameRender& render = SharedFrameRender();
    if (AFrame != nullptr && render.Frame() == AFrame) {
        render.SetFrame(nullptr);
    }
}

// Sets the values a reused renderer could still hold from another box, including the update
// rectangle and the filter, but paints nothing. The photo is passed as a pointer and must outlive
// its use by the renderer.
void SetupTemplateFrameRender(TFrameRender& ARender, TLFrameBox& ABox, TIEBitmap* APhoto, int AWidth,
                              int AHeight, int ABorder) {
    ARender.SetWidth(AWidth);
    ARender.SetHeight(AHeight);
    ARender.SetAlphaColor(ABox.AlphaColor());
    ARender.SetFrame(APhoto);
    ARender.SetBorder(ABorder);
    ARender.SetTrim(ABox.Trim);
    ARender.SetAutoRotate(ABox.AutoRotate);
    ARender.SetRotation(ABox.ImageRotation());
    ARender.SetImageFillFlag(ABox.ImageFillFlag);
    ARender.SetRed(ABox.Red);
    ARender.SetGreen(ABox.Green);
    ARender.SetBlue(ABox.Blue);
    ARender.SetContrast(ABox.Contrast);
    ARender.SetSaturation(ABox.Saturation);
    ARender.SetMonocrome(ABox.Monocrome);
    ARender.SetNegative(ABox.Negative);
    ARender.SetUpdRect(TRect());
    // Selects the nearest pixel when scaling, and through it the fast turn in TurnAndCut at any
    // angle.
    ARender.SetResampleFilter(rfNone);
    ARender.SetAntiAlias(false);
}

}  // namespace brv
