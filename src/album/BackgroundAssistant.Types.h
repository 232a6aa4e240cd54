// The background style of a sheet: a base colour under a background image (stretched to cover, tiled, or
// split into two mirrored panels), a texture that modulates it and a back image (a cover's centre strip)
// laid over the middle. TBackgroundLayer reads a style file and composes the picture at any size; its users
// turn the picture into a sheet's background layer or show it as a preview.
// Lengths are in the layer's coordinate space (sheet pixels at 254 per inch). Each user owns its object and
// uses it on one thread; composed parts and decoded files are cached as described with the caches below.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/Types.h"

namespace brv {

using TAlphaColor = uint32_t;

// Bit 0 symmetrical panels, bit 1 tiled, bit 2 mirror the right panel left to right, bit 3 top to bottom.
using TBackgroundLayerBackgroundFlags = uint32_t;
// Bit 0 tiled, bit 1 tiles built as a 2 x 2 mirrored block.
using TBackgroundLayerTextureFlags = uint32_t;

// Where a source of srcW x srcH lands when drawn over a whole dstW x dstH keeping its aspect: it covers
// the destination and is cropped evenly on the overflowing side.
TRect BackgroundCoverRect(int srcW, int srcH, int dstW, int dstH);
// The first tile's offset along one side, so that partial tiles on opposite edges are equal.
int BackgroundTileStart(int dstLength, int tileLength);

class TBackgroundLayer {
public:
    TBackgroundLayer();
    virtual ~TBackgroundLayer();
    TBackgroundLayer(const TBackgroundLayer&) = delete;
    TBackgroundLayer& operator=(const TBackgroundLayer&) = delete;

    // Draws the composition onto ABitmap at (Left, Top) with the layer's size.
    virtual void RenderToBitmap(TIEBitmap& ABitmap);
    // Composes at dxDst x dyDst when needed, then draws onto ABitmap into the destination box, limited to
    // AUpdRect (empty: the destination box). Nothing is drawn when ABitmap is the layer's own picture.
    virtual void RenderToBitmap(TIEBitmap& ABitmap, TRect AUpdRect, int xDst, int yDst, int dxDst, int dyDst,
                                bool EnableAlpha, bool SolidBackground, TResampleFilter Filter);

    // Frees the caches, empties the three file names and the background flags.
    void Clear();
    // Clear, then the style XML file's properties. Unreadable XML raises; properties set before a failure
    // stay set.
    void LoadStyle(const QString& AFileName);
    void Invalidate(bool FreeImage);
    void Update() { Bitmap(); }
    // The composed picture at Width x Height, composed when out of date; owned by the layer.
    TIEBitmap* Bitmap();

    int Left() const { return FLeft; }
    void SetLeft(int AValue) { FLeft = AValue; }
    int Top() const { return FTop; }
    void SetTop(int AValue) { FTop = AValue; }
    int Right() const { return FRight; }
    void SetRight(int AValue) { FRight = AValue; }
    int Bottom() const { return FBottom; }
    void SetBottom(int AValue) { FBottom = AValue; }
    int Width() const { return FRight - FLeft; }
    int Height() const { return FBottom - FTop; }

    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor AValue);
    const QString& BackgroundFileName() const { return FBackgroundFileName; }
    void SetBackgroundFileName(const QString& AValue);
    int BackgroundTransparency() const { return FBackgroundTransparency; }
    void SetBackgroundTransparency(int AValue);
    TBackgroundLayerBackgroundFlags BackgroundFlags() const { return FBackgroundFlags; }
    void SetBackgroundFlags(TBackgroundLayerBackgroundFlags AValue);
    const QString& TextureFileName() const { return FTextureFileName; }
    void SetTextureFileName(const QString& AValue);
    int TextureTransparency() const { return FTextureTransparency; }
    void SetTextureTransparency(int AValue);
    TBackgroundLayerTextureFlags TextureFlags() const { return FTextureFlags; }
    void SetTextureFlags(TBackgroundLayerTextureFlags AValue);
    TIERenderOperation TextureRenderOperation() const { return FTextureRenderOperation; }
    void SetTextureRenderOperation(TIERenderOperation AValue);
    const QString& BackFileName() const { return FBackFileName; }
    void SetBackFileName(const QString& AValue);
    int BackTransparency() const { return FBackTransparency; }
    void SetBackTransparency(int AValue);
    int BackBleed() const { return FBackBleed; }
    void SetBackBleed(int AValue) { FBackBleed = AValue; }
    bool Modified() const { return FModified; }

    // Where the back image lies in the picture; empty without an existing back file.
    TRect BackRect();
    // How many times the picture has been composed (for callers that measure the caches).
    int Compositions() const { return FCompositions; }

private:
    int EffectiveResolution() const;
    void BackgroundStep(TResampleFilter AFilter);
    void TextureStep(TResampleFilter AFilter);
    void BackStep(TResampleFilter AFilter);
    // The file as a tile at the picture's printed size; nullptr when that rounds to no pixel. A tile is made
    // anew at each composition and never takes the place of the decoded file, so that a part switched
    // from tiled to stretched is drawn from its file again.
    std::unique_ptr<TIEBitmap> MakeTile(const QString& AFileName);
    void DrawSymmetrical(TIEBitmap& B);

    int FLeft = 0;
    int FTop = 0;
    int FRight = 0;
    int FBottom = 0;
    TAlphaColor FColor = 0xFFFFFFFF;
    QString FBackgroundFileName;
    int FBackgroundTransparency = 0;
    TBackgroundLayerBackgroundFlags FBackgroundFlags = 0;
    QString FTextureFileName;
    int FTextureTransparency = 0;
    TBackgroundLayerTextureFlags FTextureFlags = 0;
    TIERenderOperation FTextureRenderOperation = ielMul;
    QString FBackFileName;
    int FBackTransparency = 0;
    int FBackBleed = 0;
    bool FModified = false;
    int FTransparency = 255;
    TIERenderOperation FRenderOperation = ielNormal;
    int FLOGPIXELSX = 254;
    int FLOGPIXELSY = 254;
    int FBackSize = 0;
    int FCompositions = 0;
    std::unique_ptr<TIEBitmap> FBitmap;
    // The composed background and the decoded background file; the same for the texture.
    std::unique_ptr<TIEBitmap> FBackground;
    std::unique_ptr<TIEBitmap> FBackgroundImage;
    std::unique_ptr<TIEBitmap> FTexture;
    std::unique_ptr<TIEBitmap> FTextureImage;
    // The back image scaled to the picture, and the decoded back file.
    std::unique_ptr<TIEBitmap> FBack;
    std::unique_ptr<TIEBitmap> FBackImage;
};

}  // namespace brv
