/*
 * Chooses, for each resample or rotation, between the tiled kernels and the image pack's own
 * algorithms. Resampling checks formats, location and sizes first and turns a kernel failure into
 * an exception, whereas a rotation whose kernel fails goes on to RotateBitmapOwn. The two
 * super-sampling entries that return bool decide before touching dest, so on false the caller can
 * still take another way. The rotate routines share one replaceable function pointer.
 */
#include "ipp/ImagePackRoutes.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "ipp/ippi.Utils.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Exceptions.h"

namespace brv {

namespace {

// The pointer's type selects the overload of ippiRotate that turns a whole TIEBitmap in place.
TTiledRotate gTiledRotate = ippiUtils::ippiRotate;

bool TiledFormat(TIEPixelFormat pf) {
    return pf == ie8g || pf == ie24RGB || pf == ieCMYK || pf == ie32RGB;
}

// Positive warnings raise as well as negative errors, since anything but ippStsNoErr counts as
// failure here.
void CheckStatus(IppStatus status) {
    if (status != ippStsNoErr) {
        throw Exception(QString::asprintf("ippStatus=%d", status));
    }
}

// The tiled rotation for the routine's formats. A failed rotation (for instance no memory for the turned
// picture) is not left unturned: the caller's own algorithm runs instead.
bool RotateTiled(TIEBitmap& bitmap, double angle, TAlphaColor background,
                 std::initializer_list<TIEPixelFormat> formats) {
    if (bitmap.Location() != ieMemory ||
        std::find(formats.begin(), formats.end(), bitmap.PixelFormat()) == formats.end()) {
        return false;
    }
    // ippiRotate replaces the bitmap's pixels only on success, so after a failure the fallback
    // still starts from the unturned picture.
    return gTiledRotate(&bitmap, angle, background) == ippStsNoErr;
}

constexpr std::initializer_list<TIEPixelFormat> kAllTiled = {ie8g, ie24RGB, ieCMYK, ie32RGB};
constexpr std::initializer_list<TIEPixelFormat> kGrey = {ie8g};

}  // namespace

TTiledRotate SetTiledRotate(TTiledRotate rotate) {
    return std::exchange(gTiledRotate, rotate);
}

// Exactly half counts as shrinking. For 1000x1000 to 400x800 the factors are 0.4 and 0.8, which
// gives 400x1000: the width is super-sampled first and the height is left to the Lanczos pass.
TSize ResampleIntermediateSize(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    const double fx = double(dstWidth) / srcWidth;
    const double fy = double(dstHeight) / srcHeight;
    return TSize(fx > 0.5 ? srcWidth : dstWidth, fy > 0.5 ? srcHeight : dstHeight);
}

void ResampleBitmap(const TIEBitmap& source, TIEBitmap& dest, TResampleFilter filter) {
    if (source.IsEmpty() || dest.IsEmpty()) {
        return;
    }
    // A single pixel has no neighbours to filter, so dest becomes one flat colour whatever the
    // filter or format.
    if (source.Width() == 1 && source.Height() == 1) {
        dest.Fill(TRGBToColor(source.Pixel(0, 0)));
        return;
    }
    const bool sameFormat = source.PixelFormat() == dest.PixelFormat();
    // One row of the right width only has to be repeated downwards; equal formats let it be copied
    // byte for byte.
    if (source.Height() == 1 && source.Width() == dest.Width() && sameFormat) {
        for (int y = 0; y < dest.Height(); ++y) {
            std::memcpy(dest.Scanline(y), source.Scanline(0), static_cast<size_t>(source.RowLen()));
        }
        return;
    }
    if (!(sameFormat && TiledFormat(source.PixelFormat()) && source.Location() == ieMemory &&
          dest.Location() == ieMemory && filter == rfLanczos3)) {
        ResampleBitmapOwn(source, dest, filter);
        return;
    }
    // The views only read the source.
    auto* src = const_cast<TIEBitmap*>(&source);
    const TSize mid = ResampleIntermediateSize(source.Width(), source.Height(), dest.Width(), dest.Height());
    TIEBitmap temp;
    if (mid.cx < source.Width() || mid.cy < source.Height()) {
        // One pass is enough here. This also holds when one side keeps its size: 100x100 to 100x40
        // gives an intermediate size of 100x40.
        if (mid == TSize(dest.Width(), dest.Height())) {
            CheckStatus(ippiUtils::ippiResizeSuper(src, &dest));
            return;
        }
        temp.Allocate(mid.cx, mid.cy, source.PixelFormat());
        CheckStatus(ippiUtils::ippiResizeSuper(src, &temp));
        // temp is declared outside this block because the Lanczos pass below still reads it.
        src = &temp;
    }
    CheckStatus(ippiUtils::ippiResizeLanczos(src, &dest));
}

namespace {

// Both bitmaps suit the tiled super sampling and the window lies inside the source, no smaller than dest.
bool SuperWindowFits(const TIEBitmap& source, double x, double y, double width, double height,
                     const TIEBitmap& dest) {
    return !dest.IsEmpty() && x >= 0 && y >= 0 && x + width <= source.Width() &&
           y + height <= source.Height() && width >= dest.Width() && height >= dest.Height() &&
           source.PixelFormat() == dest.PixelFormat() && TiledFormat(source.PixelFormat()) &&
           source.Location() == ieMemory && dest.Location() == ieMemory;
}

}  // namespace

bool ResampleWindowSuper(const TIEBitmap& source, double x, double y, double width, double height,
                         TIEBitmap& dest) {
    if (!SuperWindowFits(source, x, y, width, height, dest)) {
        return false;
    }
    ippiUtils::TBitmap src, dst;
    src.EncapsulateBitmap(const_cast<TIEBitmap*>(&source));  // only read
    dst.EncapsulateBitmap(&dest);
    CheckStatus(ippiUtils::ippiResizeSuperWindow(&src, x, y, width, height, &dst, 0));
    return true;
}

bool ResampleRectSuper(const TIEBitmap& source, const TRect& rect, TIEBitmap& dest) {
    // The fit test must come first: it rules out an empty dest, and with it a zero-sized rect,
    // before the size function divides. 300x200 to 150x100 qualifies; 300x200 to 200x100 does not,
    // as its intermediate size is 300x100.
    if (!SuperWindowFits(source, rect.Left, rect.Top, rect.Width(), rect.Height(), dest) ||
        ResampleIntermediateSize(rect.Width(), rect.Height(), dest.Width(), dest.Height()) !=
            TSize(dest.Width(), dest.Height())) {
        return false;
    }
    // Equal sizes get this far because a factor of 1 keeps the source's size, which is then
    // dest's.
    if (rect.Width() == dest.Width() && rect.Height() == dest.Height()) {
        source.CopyRectTo(dest, rect.Left, rect.Top, 0, 0, rect.Width(), rect.Height());
        return true;
    }
    // The views only read the source.
    ippiUtils::TBitmap src, dst;
    src.EncapsulateBitmap(const_cast<TIEBitmap*>(&source));
    dst.EncapsulateBitmap(&dest);
    CheckStatus(ippiUtils::ippiResizeSuper(&src, rect.Left, rect.Top, rect.Width(), rect.Height(), &dst, 0, 0,
                                           dest.Width(), dest.Height(),
                                           TRect(0, 0, dest.Width(), dest.Height()), 0));
    return true;
}

// antialias reaches only the fallback. The colour is passed with opaque alpha because the tiled
// code takes a background of 0 to mean no fill.
void RotateBitmapFast(TIEBitmap& bitmap, double angle, bool antialias, TRGB background) {
    if (angle == 0) {
        return;
    }
    const TColor color = TRGBToColor(background);
    if (!RotateTiled(bitmap, angle, ColorToOpaqueAlphaColor(color), kAllTiled)) {
        RotateBitmapOwn(bitmap, angle, antialias, color);
    }
}

// Only ie8g goes to the kernels. SyncFull follows whichever path turned the pixels, but angle 0
// returns before it.
void RotateAlphaFast(TIEBitmap& alpha, double angle, bool antialias, TColor background) {
    if (angle == 0) {
        return;
    }
    if (!RotateTiled(alpha, angle, ColorToOpaqueAlphaColor(background), kGrey)) {
        RotateBitmapOwn(alpha, angle, antialias, background);
    }
    alpha.SyncFull();
}

// There is no shortcut for angle 0, so the rotation and SyncFull run even then.
void RotateAlphaBilevel(TIEBitmap& alpha, double angle, TColor background) {
    if (!RotateTiled(alpha, angle, ColorToOpaqueAlphaColor(background), kGrey)) {
        RotateBitmapOwn(alpha, angle, false, background);
    }
    alpha.SyncFull();
}

void RotateBitmapSmooth(TIEBitmap& bitmap, double angle, TColor background, int /*antialiasMode*/) {
    if (angle == 0) {
        return;
    }
    if (!RotateTiled(bitmap, angle, ColorToOpaqueAlphaColor(background), kAllTiled)) {
        RotateBitmapOwn(bitmap, angle, true, background);
    }
}

// Offers the kernels all four tiled formats, where the other two alpha routines offer grey alone.
void RotateAlphaSmooth(TIEBitmap& alpha, double angle, TColor background, int /*antialiasMode*/) {
    if (angle == 0) {
        return;
    }
    if (!RotateTiled(alpha, angle, ColorToOpaqueAlphaColor(background), kAllTiled)) {
        RotateBitmapOwn(alpha, angle, true, background);
    }
    alpha.SyncFull();
}

// Angle 0 is not skipped, and the fallback runs without antialiasing.
void RotateBitmapPlain(TIEBitmap& bitmap, double angle, TColor background) {
    if (!RotateTiled(bitmap, angle, ColorToOpaqueAlphaColor(background), kAllTiled)) {
        RotateBitmapOwn(bitmap, angle, false, background);
    }
}

}  // namespace brv
