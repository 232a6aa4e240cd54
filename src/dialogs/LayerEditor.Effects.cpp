#include "dialogs/LayerEditor.Effects.h"

#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEProc.h"
#include "rtl/Math.h"
#include "rtl/Parallel.h"

namespace brv {

namespace {

// Contrast and saturation of the finished mosaic.
void RaiseContrastAndSaturation(TIEBitmap& ABitmap) {
    TImageEnProc proc(ABitmap);
    proc.Contrast(2.0);
    proc.HSVvar(0, 4, 0);
}

// The same on a strip of the picture, through a copy of it.
void RaiseContrastAndSaturation(TIEBitmap& ABitmap, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) {
        return;
    }
    TIEBitmap strip(w, h, ie24RGB);
    ABitmap.CopyRectTo(strip, x, y, 0, 0, w, h);
    RaiseContrastAndSaturation(strip);
    strip.CopyRectTo(ABitmap, 0, 0, x, y, w, h);
}

}  // namespace

TEffectParams TEffectParams::ScaledTo(int AWidth, int APhotoWidth) const {
    TEffectParams scaled = *this;
    if (APhotoWidth <= 0) {
        return scaled;
    }
    scaled.BlurRadius = BlurRadius * AWidth / APhotoWidth;
    scaled.MorphSize = MulDiv(MorphSize, AWidth, APhotoWidth);
    scaled.LightX = MulDiv(LightX, AWidth, APhotoWidth);
    scaled.LightY = MulDiv(LightY, AWidth, APhotoWidth);
    scaled.LampX = MulDiv(LampX, AWidth, APhotoWidth);
    scaled.LampY = MulDiv(LampY, AWidth, APhotoWidth);
    return scaled;
}

void MakePopArt(TIEBitmap& ABitmap, const std::array<int, 4>& AHues, const TEffectStop& AStop) {
    const int w = ABitmap.Width();
    const int h = ABitmap.Height();
    const int qw = w / 2;
    const int qh = h / 2;
    if (qw == 0 || qh == 0) {
        RaiseContrastAndSaturation(ABitmap);
        return;
    }
    // The four quarters are the same reduction of the picture: it is made once.
    TIEBitmap reduced(qw, qh, ie24RGB);
    ResampleBitmap(ABitmap, reduced, rfLanczos3);
    if (AStop && AStop()) {
        return;
    }
    // Quarter i (0 to 3) at top-left, bottom-left, top-right, bottom-right. The hue, contrast and saturation
    // act on each pixel alone, so each quarter is done in strips of rows, side by side.
    const int left[4] = {0, 0, qw, qw};
    const int top[4] = {0, qh, 0, qh};
    constexpr int kStrips = 8;
    TParallel::For(0, 4 * kStrips - 1, [&](int task) {
        const int i = task / kStrips;
        const int y0 = qh * (task % kStrips) / kStrips;
        const int y1 = qh * (task % kStrips + 1) / kStrips;
        if (y1 <= y0 || (AStop && AStop())) {
            return;
        }
        TIEBitmap strip(qw, y1 - y0, ie24RGB);
        reduced.CopyRectTo(strip, 0, y0, 0, 0, qw, y1 - y0);
        TImageEnProc(strip).HSVvar(AHues[i], 0, 0);
        RaiseContrastAndSaturation(strip);
        strip.CopyRectTo(ABitmap, 0, 0, left[i], top[i] + y0, qw, y1 - y0);
    });
    // The last column and row of an odd size keep the picture's pixels, raised like the rest.
    RaiseContrastAndSaturation(ABitmap, 2 * qw, 0, w - 2 * qw, h);
    RaiseContrastAndSaturation(ABitmap, 0, 2 * qh, 2 * qw, h - 2 * qh);
}

bool ApplyEffects(TIEBitmap& ABitmap, const TEffectParams& AParams, const TEffectStop& AStop) {
    auto stopped = [&] { return AStop && AStop(); };
    if (ABitmap.IsEmpty() || !AParams.AnyActive()) {
        return !stopped();
    }
    if (ABitmap.PixelFormat() != ie24RGB) {
        ABitmap.SetPixelFormat(ie24RGB);
    }
    if (AParams.Blur && (stopped() || !GaussianBlur(ABitmap, AParams.BlurRadius, AStop))) {
        return false;
    }
    if (AParams.Morphing &&
        (stopped() || !MorphFilter(ABitmap, AParams.MorphType, AParams.MorphSize, AStop))) {
        return false;
    }
    if (AParams.BumpMap && (stopped() || !BumpMap(ABitmap, AParams.LightX, AParams.LightY, AParams.LampX,
                                                  AParams.LampY, AParams.Pcf, AParams.LightColor, AStop))) {
        return false;
    }
    if (AParams.PopArt) {
        if (stopped()) {
            return false;
        }
        MakePopArt(ABitmap, AParams.PopHues, AStop);
    }
    return !stopped();
}

THiResThread::THiResThread() : FBitmap(std::make_unique<TIEBitmap>()) {}

THiResThread::~THiResThread() {
    // Execute works on the members: it must have ended before they go.
    if (Started()) {
        Terminate();
        WaitFor();
    }
}

void THiResThread::SetBitmap(const TIEBitmap& ABitmap) {
    FBitmap->Assign(ABitmap);
}

void THiResThread::Execute() {
    if (!ApplyEffects(*FBitmap, Params, [this] { return Terminated(); }) || Terminated()) {
        return;
    }
    // The delivery waits until the main thread has run it; it is dropped when the receiver is gone.
    Synchronize(Receiver, [this] {
        if (OnImageReady) {
            OnImageReady(std::move(FBitmap), Generation);
        }
    });
}

}  // namespace brv
