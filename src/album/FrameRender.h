// TFrameRender: turns one photo into the picture of a rectangular photo box. It places the photo in the
// box (fit, fill or adaptive fit), crops it to the trim, turns it inside the box, resamples it to the output
// size, applies the colour corrections and paints the border. It works in levels, so that a changed
// setting redoes only the steps that depend on it:
//
//   level 0  nothing valid; the output bitmap is freed   lowered to by Width, Height, Frame, Border, Trim,
//                                                         AutoRotate, Rotation, ImageFillFlag, UpdRect
//   level 1  placement (Matrix, DynamicWidth)             by AlphaColor, ResampleFilter, AntiAlias
//   level 2  the photo resampled and turned               by Red, Green, Blue, Contrast, Saturation,
//                                                         Monocrome, Negative
//   level 3  the output bitmap                            reached by Paint
//
// Geometry: a box point (x, y), measured from the inner edge of the border, maps to the photo point
// (x m11 + y m21 + m31, x m12 + y m22 + m32). c and s are the cosine and sine (double precision) of the
// rotation in radians computed in single precision; a positive Rotation shows the photo turned
// counter-clockwise in the box. Rectangles are half-open.
//
// Threads: a renderer has no lock of its own and is used by one thread at a time. The one renderer that
// all photo boxes share (SharedFrameRender) is used only under FrameRenderLock; every entry point below
// that touches it takes the lock itself.
#pragma once

#include <memory>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/SyncObjs.h"
#include "rtl/Types.h"

namespace brv {

class TLFrameBox;

class TFrameRender {
public:
    TFrameRender();
    ~TFrameRender();
    TFrameRender(const TFrameRender&) = delete;
    TFrameRender& operator=(const TFrameRender&) = delete;

    // Output size in pixels, border included.
    int Width() const { return FWidth; }
    void SetWidth(int AValue);
    int Height() const { return FHeight; }
    void SetHeight(int AValue);
    // Colour of the border and of every output pixel the photo does not cover.
    TAlphaColor AlphaColor() const { return FAlphaColor; }
    void SetAlphaColor(TAlphaColor AValue);
    // The photo; borrowed, never freed by the renderer. Set before Paint, the placements and the trim
    // operations are used.
    TIEBitmap* Frame() const { return FFrame; }
    void SetFrame(TIEBitmap* AValue);
    // The photo as a reduced picture (the decoder's 1/2, 1/4 or 1/8) of a photo of APhotoWidth x
    // APhotoHeight pixels: the placement, the trim and the turn stay in the full photo's pixels, and the
    // resampling reads the matching part of AValue. AValue may be nil while the reduction is chosen.
    void SetReducedFrame(TIEBitmap* AValue, int APhotoWidth, int APhotoHeight);
    // The largest reduction exponent (0 to 3) of the photo that still leaves at least 1.5 photo pixels for
    // every output pixel along both directions of the part to render, so that the super sampling after the
    // decoder's reduction still averages; 0 unless the resampling filter is rfLanczos3 (the route that
    // super-samples). Places the photo when the level is 0.
    int PhotoReduction();
    int Border() const { return FBorder; }
    void SetBorder(int AValue);
    // Crop rectangle in photo pixels; empty means the whole photo.
    const TRect& Trim() const { return FTrim; }
    void SetTrim(const TRect& AValue);
    // The placement chooses Rotation 0 or 90 itself.
    bool AutoRotate() const { return FAutoRotate; }
    void SetAutoRotate(bool AValue);
    int Rotation() const { return FRotation; }
    void SetRotation(int AValue);
    // 0 fit, 1 fill, 2 adaptive fit.
    int ImageFillFlag() const { return FImageFillFlag; }
    void SetImageFillFlag(int AValue);
    int Red() const { return FRed; }
    void SetRed(int AValue);
    int Green() const { return FGreen; }
    void SetGreen(int AValue);
    int Blue() const { return FBlue; }
    void SetBlue(int AValue);
    int Contrast() const { return FContrast; }
    void SetContrast(int AValue);
    int Saturation() const { return FSaturation; }
    void SetSaturation(int AValue);
    bool Monocrome() const { return FMonocrome; }
    void SetMonocrome(bool AValue);
    bool Negative() const { return FNegative; }
    void SetNegative(bool AValue);
    // Part of the output to render, in output pixels; empty means the whole output.
    const TRect& UpdRect() const { return FUpdRect; }
    void SetUpdRect(const TRect& AValue);
    TResampleFilter ResampleFilter() const { return FResampleFilter; }
    void SetResampleFilter(TResampleFilter AValue);
    // Stored only; a change forces the resampling step again.
    bool AntiAlias() const { return FAntiAlias; }
    void SetAntiAlias(bool AValue);

    // The rendered output, owned by the renderer; Paint runs first when the level is below 3. nil until the
    // first successful Paint.
    TIEBitmap* IEBitmap();
    // Width of the output bitmap: Width, except after an adaptive placement.
    int DynamicWidth() const { return FDynamicWidth; }
    const TMatrix& Matrix() const { return FMatrix; }
    // The render level (0 to 3).
    int Level() const { return FLevel; }

    // Lowers the level to AValue when it is below the current one; 0 also frees the output bitmap.
    void Invalidate(int AValue);
    // The placements; each does nothing when ImageFillFlag already names it and the level is above 0.
    void Fit();
    void Fill();
    void FitAdaptive();
    // Brings the level to 3. Exceptions of the image pack propagate; the level then stays where the
    // failing step began.
    void Paint();
    // A renderer that paints once and is thrown away: its output takes the resampled picture's pixels
    // where they cover it, instead of a copy, and the resampled picture is not kept for a next Paint.
    void SetDisposable(bool AValue) { FDisposable = AValue; }

    // Output point to photo point.
    TPoint BmpToImg(const TPoint& AValue);
    // The trim moved by an output-pixel displacement, and shrunk (v > 0) or grown (v < 0); neither changes
    // Trim.
    TRect MoveTrim(int x, int y);
    TRect ZoomTrim(int v);

private:
    // Stores a different value and lowers the level to ALevel.
    template <typename T>
    void Change(T& AField, const T& AValue, int ALevel) {
        if (!(AField == AValue)) {
            AField = AValue;
            Invalidate(ALevel);
        }
    }
    // The inner box (the output without the border); empty when the border leaves no pixel.
    int InnerWidth() const { return FWidth - 2 * FBorder; }
    int InnerHeight() const { return FHeight - 2 * FBorder; }
    int PhotoWidth() const;
    int PhotoHeight() const;
    TRect TrimOrPhoto() const;
    // Common start of the placements: the trim, the automatic rotation, c and s. AStrict selects Fit's
    // comparison of orientations (">" instead of ">=").
    void StartPlacement(bool AStrict, TRect& ATrim, double& c, double& s);
    void SetPlacement(double r, double v, int AInnerWidth, const TRect& ATrim, double c, double s);
    void PlaceByFillFlag();
    void RotationCosSin(double& c, double& s) const;
    // Where the part U of the output reads the photo, in photo pixels, and the sizes around it: len x len2
    // the turned extent of U, len3 x len4 the photo region.
    struct TSourceGeometry {
        int len = 0, len2 = 0, len3 = 0, len4 = 0;
        TRect Source;
    };
    TSourceGeometry SourceGeometry(const TRect& U) const;
    void ResampleStep(const TRect& U);
    // The end of level 1: the resampled picture turned and cut around its centre to U's size.
    void TurnAndCut(TIEBitmap& resampled, const TRect& U);
    void OutputStep(const TRect& U);
    void PaintBorderStrip(const TRect& U, int x1, int y1, int x2, int y2);

    int FWidth = 0;
    int FHeight = 0;
    TAlphaColor FAlphaColor = 0xFFFFFFFF;
    TIEBitmap* FFrame = nullptr;
    // The full photo's size when FFrame is a reduced picture of it; 0 when FFrame is the photo itself.
    int FPhotoWidth = 0;
    int FPhotoHeight = 0;
    int FBorder = 0;
    TRect FTrim;
    bool FAutoRotate = false;
    int FRotation = 0;
    int FImageFillFlag = 1;
    int FRed = 0;
    int FGreen = 0;
    int FBlue = 0;
    int FContrast = 0;
    int FSaturation = 0;
    bool FMonocrome = false;
    bool FNegative = false;
    TRect FUpdRect;
    TResampleFilter FResampleFilter = rfNone;
    bool FAntiAlias = false;
    bool FDisposable = false;

    int FLevel = 0;
    int FDynamicWidth = 0;
    TMatrix FMatrix;
    std::unique_ptr<TIEBitmap> FResampledBitmap;
    std::unique_ptr<TIEBitmap> FBitmap;
};

// Sets up ARender to paint the photo APhoto of a template photo box at AWidth x AHeight with the border
// ABorder (in output pixels): the box's colour, trim, turn, placement and colour corrections, the whole
// output, no resampling filter and no anti-aliasing.
void SetupTemplateFrameRender(TFrameRender& ARender, TLFrameBox& ABox, TIEBitmap* APhoto, int AWidth,
                              int AHeight, int ABorder);

// ---- The renderer that all photo boxes share ----
// Both are made on first use, the lock before the renderer, so that at the end of the process the
// renderer goes first and the lock lives as long as anything may take it.
TCriticalSection& FrameRenderLock();
// Use only while holding FrameRenderLock.
TFrameRender& SharedFrameRender();
// Lowers the shared renderer's level to 0, so that the next render starts afresh. Takes the lock: the
// order renderer may be painting on another thread.
void InvalidateFrameRender();
// A photo box that frees or drops its photo calls this: when the shared renderer holds AFrame, its Frame
// becomes nil. Takes the lock, so that a paint in progress on another thread finishes with the photo
// before it goes.
void ReleaseSharedFrame(const TIEBitmap* AFrame);

}  // namespace brv
