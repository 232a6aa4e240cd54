// The effects of the image layer editor and the thread that computes them at full resolution.
//
// Four effects run in a fixed order, each only when it is on: blur, morphing, bump map, pop art. The editor
// shows them at once on a copy the size of its preview (every pixel parameter scaled) and has
// THiResThread compute them on the full-resolution working copy in the background.
//
// THiResThread works on its own copy of the picture and of the parameters; it touches nothing of the
// editor. It tests for a stop request before each stage, before delivery and inside the long stages, and
// stops there without delivering. Its result is handed over on the main thread, through a synchronised
// call bound to a receiver object of the editor: when the receiver is gone the call is dropped, so a
// thread can never deliver into an editor that no longer exists. Each thread carries the generation the
// editor gave it, by which the editor recognises, and drops, a result it no longer wants.
#pragma once

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEEffects.h"
#include "rtl/Threads.h"

namespace brv {

struct TEffectParams {
    bool Blur = false;
    bool Morphing = false;
    bool BumpMap = false;
    bool PopArt = false;
    double BlurRadius = 1.0;
    int MorphType = 3;  // 0 maximum, 1 minimum, 2 opening, 3 closing
    int MorphSize = 3;
    int LightX = 0;
    int LightY = 0;
    int LampX = 0;
    int LampY = 0;
    int Pcf = 0;  // per cent of the source kept by the bump map
    TRGB LightColor{255, 255, 255};
    std::array<int, 4> PopHues{-120, -60, 60, 120};

    bool AnyActive() const { return Blur || Morphing || BumpMap || PopArt; }
    // The parameters for a copy of the picture AWidth pixels wide made from one APhotoWidth pixels wide:
    // the blur radius, the morphing window and the light's position and size scaled by the ratio; the
    // source share, the light's colour and the hues as they are.
    TEffectParams ScaledTo(int AWidth, int APhotoWidth) const;
};

// The pop-art mosaic: four copies of the picture at half its size, each with its own hue, in the four
// quarters (top-left, bottom-left, top-right, bottom-right), then contrast and saturation raised. With an
// odd size the last column or row keeps the picture's own pixels. The picture must be 24-bit RGB.
void MakePopArt(TIEBitmap& ABitmap, const std::array<int, 4>& AHues, const TEffectStop& AStop = {});

// Runs the active effects on the picture in their order; false when AStop stopped it (the picture is then
// partly processed). A picture of another format is first converted to 24-bit RGB.
bool ApplyEffects(TIEBitmap& ABitmap, const TEffectParams& AParams, const TEffectStop& AStop = {});

class THiResThread : public TThread {
public:
    // Called on the main thread with the result, which the receiver owns from then on, and the
    // thread's generation.
    using TOnImageReady = std::function<void(std::unique_ptr<TIEBitmap> AImage, int AGeneration)>;

    // Created suspended, as every thread; the editor sets the fields, then starts it.
    THiResThread();
    ~THiResThread() override;

    // The editor's mirror flags; carried only (the working copy is mirrored already).
    bool FlipVertical = false;
    bool FlipHorizontal = false;
    TEffectParams Params;
    int Generation = 0;
    TOnImageReady OnImageReady;
    // The object of the main thread whose life bounds the delivery (the editor's receiver).
    QPointer<QObject> Receiver;

    // Copies the picture into the thread's own bitmap.
    void SetBitmap(const TIEBitmap& ABitmap);

protected:
    void Execute() override;

private:
    std::unique_ptr<TIEBitmap> FBitmap;
};

}  // namespace brv
