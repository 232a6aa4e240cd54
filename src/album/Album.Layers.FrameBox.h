// TFrameBox: the photo box. It shows one photo of the project inside a rectangle of a sheet, cropped
// (Trim), placed (ImageFillFlag: 0 fit, 1 fill, 2 adaptive), turned (FrameRotation, FrameAutoRotate) and
// colour-corrected, optionally shaped and decorated by a TFrameBoxMask. The photo is a TLayerImage of its
// own in the project store; box and mask are owned by the box.
//
// Rendering goes through the one renderer all photo boxes share (SharedFrameRender) under FrameRenderLock,
// at the destination's size; the mask, rotation and shadow run on the box's own bitmap outside the lock. A
// photo the store keeps as a JPEG and has not loaded is decoded for the drawing alone (or handed to the box
// decoded, and drawn, ahead) and drawn by a renderer of the drawing's own.
// Every fresh render recomputes TrimInfo (the photo does not cover the box) and LowResInfo (the effective
// resolution class: 1 below 96 ppi, 2 below 120, 3 below 180, 4 from 180; 0 without a photo).
//
// Geometry in render pixels of the unrotated box: LayerRectF is where the box lies, MaskRectF the area the
// mask image covers (the size of the box's bitmap before rotation) and FrameRectF the photo window; without
// a mask all three are the box.
// Threads: a box is used by one thread at a time; only the shared renderer is locked.
#pragma once

#include "album/Album.Layers.FrameBox.FrameBoxMask.h"
#include "album/Album.Layers.h"

#include <QRectF>

#include <optional>

namespace brv {

class TErrorList;
class TFrameRender;
class TMemoryStream;

// How a photo box draws the photo into its own picture: the mask area M, the photo window F and the part R2
// of F inside M (in F's coordinates), and every setting of the renderer. Two drawings of one photo with
// equal settings give the same picture.
struct TPhotoDrawing {
    TRect M, F, R2;
    int Border = 0;
    TAlphaColor AlphaColor = 0;
    TRect Trim;
    bool AutoRotate = false;
    int Rotation = 0;
    int ImageFillFlag = 0;
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    int Contrast = 0;
    int Saturation = 0;
    bool Monocrome = false;
    bool Negative = false;
    TResampleFilter Filter = rfNone;
    bool AntiAlias = false;

    bool operator==(const TPhotoDrawing&) const = default;
    void Setup(TFrameRender& ARender) const;
    // Draws the rendered photo into ATarget, made the size of M: transparent outside the window where a
    // mask makes M larger than F. APhoto is the picture the renderer was given. A renderer that is thrown
    // away afterwards (ARenderDone) gives up its pictures: where its output is the whole target, the target
    // takes the output's pixels instead of a copy.
    void Paint(TIEBitmap& ATarget, const TIEBitmap& APhoto, TFrameRender& ARender,
               bool ARenderDone = false) const;
};

// A box's photo decoded ahead of the box's next drawing: the JPEG file the store keeps for the photo and the
// reduction that drawing decodes it at (0: whole); with Drawing set, the photo is drawn as well, as that
// drawing draws it. Decode touches neither the box nor the store, so several may run at once on other
// threads; a plan made to read its file in Decode reads it from the project without the store's lock, which
// the store allows while the photo is left unchanged (TObjectStorage::ObjectReleaseRange).
struct TPhotoDecodeAhead {
    TPhotoDecodeAhead();
    ~TPhotoDecodeAhead();

    const TLayerImage* Photo = nullptr;
    std::unique_ptr<TMemoryStream> File;
    std::unique_ptr<TStream> Source;  // where Decode reads File from when it is nil
    int32_t Format = 0;
    int Reduction = 0;
    int Width = 0;  // the photo's full size
    int Height = 0;
    std::unique_ptr<TIEBitmap> Picture;  // the decoded picture; empty when the decode failed
    std::optional<TPhotoDrawing> Drawing;
    std::unique_ptr<TIEBitmap> Drawn;  // the photo drawn with Drawing from Picture; empty when not drawn

    void Decode();
    // The bytes the decoded picture and the drawing hold.
    uint64_t Bytes() const;
    // The bytes of the file, read or to be read.
    uint64_t FileBytes() const;
};

class TFrameBox : public TLayer {
public:
    static constexpr int kRecordVersion = 13;

    TFrameBox();
    ~TFrameBox() override;
    TLayer* CreateInstance(TObjectStorage* AOwner) const override { return Create<TFrameBox>(AOwner); }

    // The photo; reading has the store load it. Writing releases the previous photo; nil resets the crop,
    // the rotation and the indicators and sets InvalidContent.
    TLayerImage* Frame();
    void SetFrame(TLayerImage* AValue);
    // The photo without loading it.
    TLayerImage* FrameRef() { return FFrame; }
    TFrameBoxMask* Mask();
    // A new mask resets Border to 0 and AlphaColor to opaque white.
    void SetMask(TFrameBoxMask* AValue);

    int Border();
    void SetBorder(int AValue);
    int ImageFillFlag();
    void SetImageFillFlag(int AValue);
    // Crop in photo pixels; empty = the whole photo; always empty without a photo.
    TRect Trim();
    void SetTrim(const TRect& AValue);
    bool FrameAutoRotate();
    void SetFrameAutoRotate(bool AValue);
    // 0..359; 0 without a photo.
    int FrameRotation();
    void SetFrameRotation(int AValue);
    int Red();
    void SetRed(int AValue);
    int Green();
    void SetGreen(int AValue);
    int Blue();
    void SetBlue(int AValue);
    int Contrast();
    void SetContrast(int AValue);
    int Saturation();
    void SetSaturation(int AValue);
    bool Monocrome();
    void SetMonocrome(bool AValue);
    bool Negative();
    void SetNegative(bool AValue);
    int RequestImageEnhancement();
    void SetRequestImageEnhancement(int AValue);
    int LowResInfo();
    void SetLowResInfo(int AValue);
    bool TrimInfo();
    void SetTrimInfo(bool AValue);

    const QRectF& LayerRectF() const { return FLayerRectF; }
    const QRectF& MaskRectF() const { return FMaskRectF; }
    const QRectF& FrameRectF() const { return FFrameRectF; }

    bool Empty() override;
    void SetAlphaColor(TAlphaColor AValue) override;
    TIEBitmap* Bitmap() override;

    bool LoadFromFile(const QString& AFileName);
    // A new photo from the whole stream; False when it cannot be read (the box keeps its photo).
    bool LoadFromStream(TStream& AStream);
    bool AssignFrame(TFrameBox* ALayer);
    bool ExchangeFrame(TFrameBox* ALayer);
    bool AssignMask(const QString& AFileName);
    // Step corrections, clamped to -100..100 (colours) and -50..50.
    void SetColorCorrection(int r, int g, int b);
    void SetContrastCorrection(int AValue);
    void SetSaturationCorrection(int AValue);

    // The whole photo visible (background around it), the box filled, the crop dragged by screen pixels
    // and zoomed by steps.
    void DoFitTrim();
    void DoFillTrim();
    void MoveTrim(int dxSrc, int dySrc);
    void ZoomTrim(int v);

    using TLayer::RenderToBitmap;
    void RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst, int dyDst,
                        bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) override;
    using TLayer::Assign;
    void Assign(TLayer& ASource) override;
    void Assign(TLLayer& ASource) override;
    void CopyTo(TLLayer& ATarget) override;
    void Clear() override;
    void FreeResources() override;
    using TLayer::Fit;
    void Fit(const TRect& ARect, int AThreshold) override;

    // The decode ahead for the next drawing of the box's own picture (as Update makes it): the photo at the
    // reduction that drawing decodes it at, or whole where it would load the photo; AWithDrawing has the
    // decode draw the photo as well, as that drawing would. nil where the photo is not a JPEG the store
    // keeps and has not loaded, there is nothing to draw or the box is turned. AReadInDecode leaves the
    // photo's file to be read by Decode (only its size is read here).
    std::unique_ptr<TPhotoDecodeAhead> PlanDecodeAhead(bool AWithDrawing = false, bool AReadInDecode = false);
    // Handed the decoded picture, the next drawing of the box's own picture draws from it in place of its
    // own decode (or of loading a whole photo, which then stays unloaded) when it is the picture that
    // drawing would decode, and takes the photo drawn ahead when its drawing has the same settings; any
    // drawing of the own picture drops it.
    void SetDecodedAhead(std::unique_ptr<TPhotoDecodeAhead> ADecode);

    // The problems the project check reports for this box, in order: no photo (1, 1); resolution classes
    // 0 to 2 (items 2 to 4); a photo that does not cover the box (5; level 3 when ASheetHasBleed, the box
    // reaches outside ASheetRect and it has no mask).
    void AddProblems(TErrorList& AList, bool ASheetHasBleed, const TRect& ASheetRect);

    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);
    // The part of the record after the common layer part. A template keeps no enhancement request for a
    // box without photo. The photo and the mask are requested as the given classes (0: their stored ones).
    void WriteKindRecord(TStream& AStream, bool ASaveAsTemplate = false);
    void ReadKindRecord(TStream& AStream, int APhotoClassID = 0, int AMaskClassID = 0);

protected:
    void BeforeFree() override;
    void ReleaseObject(TStoredObject* AObject) override;
    void PrepareRender(int a, int b);

private:
    template <class T>
    void SetPictureField(T& AField, const T& AValue) {
        if (ChangeField(AField, AValue)) {
            Invalidate(true);
        }
    }
    // A field that only means something with a photo: loaded, and reset while there is none.
    template <class T>
    T& PhotoBound(T& AField) {
        LoadResources();
        if (FFrame == nullptr) {
            AField = T();
        }
        return AField;
    }
    // The render rectangles of a drawing at (dxDst, dyDst): d the bitmap on the canvas, M the mask area, F
    // the photo window, R2 the part of F inside M (in F's coordinates), and the border in render pixels.
    struct TRenderRects {
        TRect d, M, F, R2;
        int border = 0;
    };
    TRenderRects RenderRects(int dxDst, int dyDst);
    TPhotoDrawing Drawing(const TRenderRects& ARects, TResampleFilter AFilter, bool AAntiAlias);
    // The photo is in the store, which keeps it and has not loaded it.
    bool PhotoKeptUnloaded();
    // The JPEG file the store keeps for the photo it has not loaded, with the photo's full size; nil when
    // the photo is in memory, kept as pixels or not a JPEG.
    std::unique_ptr<TMemoryStream> KeptJpegFile(int& AWidth, int& AHeight);
    // The same file unread.
    std::unique_ptr<TStream> KeptJpegSource(int& AWidth, int& AHeight);
    // The parts of a drawing of the box's own bitmap (RenderToBitmap):
    struct TReducedPhoto;
    // A photo that the store keeps as a JPEG file and has not loaded, decoded reduced in the decoder as far as
    // the drawing allows, or taken from the decode ahead (AAhead); AReduced.Render is nil when no reduced
    // picture serves and the photo is drawn whole.
    void ReduceKeptPhoto(TPhotoDecodeAhead* AAhead, const TPhotoDrawing& ADrawing, TReducedPhoto& AReduced);
    // The photo painted into the bitmap: the drawing made ahead, the reduced picture or the whole photo.
    void PaintPhoto(const TPhotoDrawing& ADrawing, TIEBitmap& APhoto, TReducedPhoto& AReduced);
    // The mask's shape as the bitmap's alpha channel and its decoration over it, in the mask area M.
    void ApplyMask(const TRect& M, TResampleFilter AFilter);
    // The bitmap turned by the rotation and placed in the layer's canvas of d's size, with its shadow.
    void PlaceInCanvas(const TRect& d, int ABoxWidth, int ABoxHeight, TResampleFilter AFilter);
    // From the photo's full size (the render may have drawn a reduced picture of it).
    void UpdateTrimAndLowResInfo(int pw, int ph);
    // Loads the shared renderer with this box at its own size when it holds another photo; the trim always.
    void LoadSharedRender();

    TLayerImage* FFrame = nullptr;
    TFrameBoxMask* FMask = nullptr;
    int FBorder = 0;
    int FImageFillFlag = 1;
    TRect FTrim;
    bool FFrameAutoRotate = false;
    int FFrameRotation = 0;
    int FRed = 0;
    int FGreen = 0;
    int FBlue = 0;
    int FContrast = 0;
    int FSaturation = 0;
    bool FMonocrome = false;
    bool FNegative = false;
    int FRequestImageEnhancement = 0;
    int FLowResInfo = 0;
    bool FTrimInfo = false;
    QRectF FLayerRectF;
    QRectF FMaskRectF;
    QRectF FFrameRectF;
    std::unique_ptr<TPhotoDecodeAhead> FDecodedAhead;
};

}  // namespace brv
