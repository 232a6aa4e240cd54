#include "dialogs/LayerEditor.Effects.h"

#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEProc.h"
#include "rtl/Math.h"
#include "rtl/Parallel.h"

namespace brv {

namespace {

// The finish of every pixel of the mosaic: contrast 2, then saturation + 4.
class TPopFinish {
public:
    // A row of ACount pixels, in place.
    void Apply(TRGB* APixels, int ACount) const { FSaturation.ApplyRow(APixels, ACount, FContrast); }

    // The turns of a row of the reduction by AHues into the quarters' rows, finished.
    void Turns(const THSVShift& ATurn, const TRGB* AIn, int ACount, const std::array<int, 4>& AHues,
               TRGB* const* AOut) const {
        ATurn.TurnsRowFinished(AIn, ACount, AHues.data(), 4, AOut, FContrast, FSaturation);
    }

    // The same on a rectangle of the picture, in place.
    void Apply(TIEBitmap& ABitmap, int x, int y, int w, int h) const {
        for (int row = y; row < y + h; ++row) {
            Apply(reinterpret_cast<TRGB*>(ABitmap.Scanline(row)) + x, w);
        }
    }

private:
    std::array<uint8_t, 256> FContrast = ContrastTable(2.0);
    THSVShift FSaturation{0, 4, 0};
};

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
    const TPopFinish finish;
    if (qw == 0 || qh == 0) {
        finish.Apply(ABitmap, 0, 0, w, h);
        return;
    }
    // The four quarters are the same reduction of the picture: it is made once.
    TIEBitmap reduced;
    reduced.AllocateForOverwrite(qw, qh, ie24RGB);
    ResampleBitmap(ABitmap, reduced, rfLanczos3);
    if (AStop && AStop()) {
        return;
    }
    // Quarter i (0 to 3) at top-left, bottom-left, top-right, bottom-right. The hue, contrast and saturation
    // act on each pixel alone: each row of the reduction is read once and turned and finished into the four
    // quarters' rows; bands of rows on the parallel loop.
    const THSVShift turn(0, 0, 0);
    const int left[4] = {0, 0, qw, qw};
    const int top[4] = {0, qh, 0, qh};
    constexpr int kRows = 16;
    TParallel::For(0, (qh - 1) / kRows, [&](int band) {
        if (AStop && AStop()) {
            return;
        }
        for (int y = band * kRows; y < std::min(qh, (band + 1) * kRows); ++y) {
            const TRGB* in = reinterpret_cast<const TRGB*>(reduced.Scanline(y));
            TRGB* out[4];
            for (int i = 0; i < 4; ++i) {
                out[i] = reinterpret_cast<TRGB*>(ABitmap.Scanline(top[i] + y)) + left[i];
            }
            finish.Turns(turn, in, qw, AHues, out);
        }
    });
    // The last column and row of an odd size keep the picture's pixels, raised like the rest.
    finish.Apply(ABitmap, 2 * qw, 0, w - 2 * qw, h);
    finish.Apply(ABitmap, 0, 2 * qh, 2 * qw, h - 2 * qh);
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
