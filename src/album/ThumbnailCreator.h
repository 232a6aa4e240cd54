// Small pictures of layout templates and of the user's saved items, written beside their file under the
// same name with the extension ".thumb": a layout drawn into 156 x 117 pixels, a picture shrunk into
// 242 x 181. A ".thumb" holds an LZW TIFF, or a JPEG when the TIFF would stay large (photographic content);
// readers find the format from the content. Also the grey placeholder of a paper size that has no
// thumbnail file. All of it runs on the main thread.
#pragma once

#include <QString>

#include <memory>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/Types.h"

namespace brv {

class ICustomEntity;
class TLayout;
class TLRTFBox;

class TThumbnailCreator {
public:
    virtual ~TThumbnailCreator();

    int Width() const { return FWidth; }
    void SetWidth(int AValue) { FWidth = AValue; }
    int Height() const { return FHeight; }
    void SetHeight(int AValue) { FHeight = AValue; }
    // The last rendered thumbnail, owned by the creator; nullptr before the first render.
    TIEBitmap* Bitmap() const { return FBitmap.get(); }

    // Writes the rendered thumbnail; errors of the file system propagate.
    void Save(const QString& FileName);
    // An LZW TIFF; rewritten as a JPEG of quality 90 when the TIFF is larger than a tenth of the bitmap's
    // raw size and the bitmap has no alpha channel.
    static void Save(const QString& FileName, TIEBitmap& ABitmap);

protected:
    TThumbnailCreator(int AWidth, int AHeight) : FWidth(AWidth), FHeight(AHeight) {}

    int FWidth;
    int FHeight;
    std::unique_ptr<TIEBitmap> FBitmap;
};

class TLayoutThumbnailCreator : public TThumbnailCreator {
public:
    TLayoutThumbnailCreator() : TThumbnailCreator(156, 117) {}

    TLayout* Layout() const { return FLayout; }
    void SetLayout(TLayout* AValue) { FLayout = AValue; }
    // The part of the layout to draw; empty draws the whole layout (and keeps that for later renders).
    const TRect& ActiveArea() const { return FActiveArea; }
    void SetActiveArea(const TRect& AValue) { FActiveArea = AValue; }

    TIEBitmap* RenderLayout();
    // ALayout drawn to fit AWidth x AHeight keeping its proportions, white around, a red outline.
    TIEBitmap* RenderLayout(TLayout& ALayout, int AWidth, int AHeight);

private:
    TLayout* FLayout = nullptr;
    TRect FActiveArea;
};

class TImageThumbnailCreator : public TThumbnailCreator {
public:
    TImageThumbnailCreator() : TThumbnailCreator(242, 181) {}

    TIEBitmap* Image() const { return FImage; }
    void SetImage(TIEBitmap* AValue) { FImage = AValue; }

    TIEBitmap* RenderImage();
    // AImage shrunk to fit AWidth x AHeight keeping its proportions. A colour picture is converted to 24-bit
    // RGB in place first.
    TIEBitmap* RenderImage(TIEBitmap& AImage, int AWidth, int AHeight);

private:
    TIEBitmap* FImage = nullptr;
};

// The size that fits a picture of APictureWidth x APictureHeight into AWidth x AHeight keeping its
// proportions.
TSize ThumbnailSize(int APictureWidth, int APictureHeight, int AWidth, int AHeight);

// Draws a template text box into the destination rectangle (xDst, yDst, dxDst, dyDst) of ABitmap: its text
// laid out at the box's unrotated size, scaled so that the turned text fills the destination, turned by
// the box's rotation with transparent corners, limited to AUpdRect (empty: the whole of ABitmap). Nothing
// for an empty box.
void RenderTextBox(TLRTFBox& ABox, TIEBitmap& ABitmap, TRect AUpdRect, int xDst, int yDst, int dxDst,
                   int dyDst, bool EnableAlpha, bool SolidBackground, TResampleFilter Filter);

// A placeholder picture for a paper size (the caller owns it); nullptr for any other entity.
std::unique_ptr<TIEBitmap> CreateThumbnail(ICustomEntity* AEntity, int AWidth, int AHeight);

}  // namespace brv
