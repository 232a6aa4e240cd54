/*
 * Builds one picture in passes over the same bitmap: colour fill, background, texture, back image.
 * A setter that finds a new value drops cached parts built from it and marks the picture stale;
 * the next Bitmap or RenderToBitmap call sizes FBitmap and runs the passes in that order. A pass
 * reuses its cached part while the size fits, and otherwise rebuilds it from the file. The passes,
 * MakeTile and BackRect read the target size from FBitmap, so it must be allocated before they
 * run.
 */
#include "album/BackgroundAssistant.Types.h"

#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEIO.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "rtl/UIConsts.h"

namespace brv {

namespace {

// A folder of that name does not count, since isFile is true for files and for links to files.
bool FileExists(const QString& AFileName) {
    return !AFileName.isEmpty() && QFileInfo(AFileName).isFile();
}

// The screen colour of a fill; the transparent alpha colour fills black.
TColor FillColor(TAlphaColor AColor) {
    const TColor color = AlphaColorToColor(AColor);
    return color == clNone ? 0 : color;
}

// Decoded as 24-bit RGB; a decoding failure raises the image pack's error.
std::unique_ptr<TIEBitmap> Decode(const QString& AFileName) {
    auto bitmap = std::make_unique<TIEBitmap>();
    TImageEnIO io(bitmap.get());
    if (!io.LoadFromFile(AFileName)) {
        throw Exception(io.LastError());
    }
    if (bitmap->PixelFormat() != ie24RGB) {
        bitmap->SetPixelFormat(ie24RGB);
    }
    return bitmap;
}

// Reads the file's parameters without a bitmap to fill, and raises on failure as Decode does.
TIOParams FileParams(const QString& AFileName) {
    TImageEnIO io;
    if (!io.ParamsFromFile(AFileName)) {
        throw Exception(io.LastError());
    }
    return io.Params();
}

// A resolution the file does not state (0 or 1), or any GIF's, counts as 72 pixels per inch.
int TileResolution(int ADpi, int32_t AFileType) {
    return (ADpi <= 1 || AFileType == ioGIF) ? 72 : ADpi;
}

// The step through 8-bit grey discards the hue; going back to 24 bits lets the result be copied
// into the 24-bit pictures built here.
void ToGrey(TIEBitmap& ABitmap) {
    ABitmap.SetPixelFormat(ie8g);
    ABitmap.SetPixelFormat(ie24RGB);
}

// Scales the whole source over the destination box that covers ADest. That box may start at
// negative coordinates and run past the edges, so what overflows is cut by the drawing. AClip,
// when given, holds inclusive corners.
void DrawCover(const TIEBitmap& ASource, TIEBitmap& ADest, int AOpacity, TResampleFilter AFilter,
               TIERenderOperation AOperation, std::optional<TRect> AClip = std::nullopt) {
    const TRect r = BackgroundCoverRect(ASource.Width(), ASource.Height(), ADest.Width(), ADest.Height());
    ASource.RenderToTIEBitmap(ADest, r.Left, r.Top, r.Width(), r.Height(), 0, 0, ASource.Width(),
                              ASource.Height(), true, false, AOpacity, AFilter, AOperation, 1.0, AClip);
}

// The tile must be at least one pixel on both sides: its size is a divisor in BackgroundTileStart
// and the step of both loops. MakeTile returns nullptr for anything smaller, and the callers then
// skip this function.
void DrawTiles(const TIEBitmap& ATile, TIEBitmap& ADest) {
    const int w = ATile.Width();
    const int h = ATile.Height();
    for (int y = BackgroundTileStart(ADest.Height(), h); y <= ADest.Height(); y += h) {
        for (int x = BackgroundTileStart(ADest.Width(), w); x <= ADest.Width(); x += w) {
            // Copying clips at the destination's edges, so the partial tiles need no care of their own.
            const int sx = x < 0 ? -x : 0;
            // A tile that starts left of or above the picture is entered part-way. With a 30 pixel
            // tile at x = -5, sx is 5, so 25 columns are copied to column 0.
            const int sy = y < 0 ? -y : 0;
            ATile.CopyRectTo(ADest, sx, sy, x + sx, y + sy, w - sx, h - sy);
        }
    }
}

// The fill stays visible wherever the caller draws nothing, as when a tile is too small to lay out
// or when panels leave a gap between them.
std::unique_ptr<TIEBitmap> NewPicture(int AWidth, int AHeight, TAlphaColor AColor) {
    auto bitmap = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
    bitmap->Fill(FillColor(AColor));
    return bitmap;
}

// Inclusive clip corners of a half-open rectangle.
TRect Inclusive(const TRect& r) {
    // The image pack's clip includes its last row and column: a box from 0 to 100 becomes 0 to 99.
    return {r.Left, r.Top, r.Right - 1, r.Bottom - 1};
}

}  // namespace

// Fits the width first and switches to the height when the result is too low. A 400 x 200 source
// on 100 x 100 gives 100 x 50, which leaves a gap, so it becomes 200 x 100 and starts at -50, 0.
TRect BackgroundCoverRect(int srcW, int srcH, int dstW, int dstH) {
    int dx = dstW;
    int dy = MulDiv(dx, srcH, srcW);
    if (dy < dstH) {
        dy = dstH;
        dx = MulDiv(dy, srcW, srcH);
    }
    return Bounds((dstW - dx) / 2, (dstH - dy) / 2, dx, dy);
}

// tileLength must not be zero, because the remainder is undefined then.
int BackgroundTileStart(int dstLength, int tileLength) {
    return -(dstLength % tileLength) / 2;
}

TBackgroundLayer::TBackgroundLayer() : FBitmap(std::make_unique<TIEBitmap>()) {}

TBackgroundLayer::~TBackgroundLayer() {
    Clear();
}

// The colour, the transparencies, the texture flags and the back bleed keep their values. The
// passes find no file to build from while the names are empty, so those of the three parts have no
// effect until a file is set.
void TBackgroundLayer::Clear() {
    FBackground.reset();
    FBackgroundImage.reset();
    FTexture.reset();
    FTextureImage.reset();
    FBack.reset();
    FBackImage.reset();
    FBackgroundFileName.clear();
    FTextureFileName.clear();
    FBackFileName.clear();
    FBackgroundFlags = 0;
}

// Cached parts are left alone here; the setters drop the ones they affect. The next composition
// therefore rebuilds a dropped part and merely redraws the others.
void TBackgroundLayer::Invalidate(bool FreeImage) {
    FModified = true;
    if (FreeImage) {
        FBitmap->FreeImage();
    }
}

// An unchanged value returns before anything is dropped, so setting the same style again costs no
// new composition. Drops is a single macro argument, hence the parentheses around lists with
// commas.
#define BRV_BACKGROUND_SETTER(Name, Type, Drops)    \
    void TBackgroundLayer::Set##Name(Type AValue) { \
        if (F##Name == AValue) {                    \
            return;                                 \
        }                                           \
        F##Name = AValue;                           \
        Drops;                                      \
        Invalidate(true);                           \
    }

// A new file name drops the decoded file as well as the composed part, while flags and
// transparencies keep the decoded file. The back file's name also drops the background, because
// symmetrical panels are laid out around the back image.
BRV_BACKGROUND_SETTER(Color, TAlphaColor, FBackground.reset())
BRV_BACKGROUND_SETTER(BackgroundFileName, const QString&, (FBackground.reset(), FBackgroundImage.reset()))
BRV_BACKGROUND_SETTER(BackgroundTransparency, int, FBackground.reset())
BRV_BACKGROUND_SETTER(BackgroundFlags, TBackgroundLayerBackgroundFlags, FBackground.reset())
BRV_BACKGROUND_SETTER(TextureFileName, const QString&, (FTexture.reset(), FTextureImage.reset()))
BRV_BACKGROUND_SETTER(TextureTransparency, int, FTexture.reset())
BRV_BACKGROUND_SETTER(TextureFlags, TBackgroundLayerTextureFlags, FTexture.reset())
BRV_BACKGROUND_SETTER(TextureRenderOperation, TIERenderOperation, FTexture.reset())
BRV_BACKGROUND_SETTER(BackFileName, const QString&, (FBack.reset(), FBackImage.reset(), FBackground.reset()))
BRV_BACKGROUND_SETTER(BackTransparency, int, FBack.reset())

#undef BRV_BACKGROUND_SETTER

void TBackgroundLayer::LoadStyle(const QString& AFileName) {
    // Comes before the file is opened, so a style that is missing or cannot be parsed leaves the
    // layer without image files.
    Clear();
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EFOpenError(Format(QStringLiteral("No se puede abrir el archivo %s"), {AFileName}));
    }
    const QByteArray bytes = file.readAll();
    pugi::xml_document document;
    // The bytes are read as UTF-8 whatever encoding the XML declaration names.
    const pugi::xml_parse_result parsed = document.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                               pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        throw Exception(Format(QStringLiteral("El archivo %s no es un XML válido: %s"),
                               {AFileName, QString::fromUtf8(parsed.description())}));
    }
    const pugi::xml_node root = document.document_element();
    // An element counts when it has text, a child element or an attribute.
    auto used = [&root](const char* AName) {
        const pugi::xml_node node = root.child(AName);
        return node && (node.first_child() || node.first_attribute()) ? node : pugi::xml_node();
    };
    auto text = [](const pugi::xml_node& ANode) { return QString::fromUtf8(ANode.child_value()); };
    auto typeIsBrush = [](const pugi::xml_node& ANode) {
        // A missing Type element reads as an empty string and so counts as not a brush.
        return QString::fromUtf8(ANode.child("Type").child_value())
                   .compare(QLatin1String("Brush"), Qt::CaseInsensitive) == 0;
    };
    auto fileName = [](const pugi::xml_node& ANode, auto ASetter) {
        const QString name = QString::fromUtf8(ANode.attribute("File").value());
        // Without a File attribute the name stays empty, as Clear left it, and the part is not
        // drawn.
        if (!name.isEmpty()) {
            ASetter(GetFileResourceFileName(name));
        }
    };

    const pugi::xml_node color = used("Color");
    // A style without a usable Color element gets 0xFF000000, not the 0xFFFFFFFF a new layer
    // starts with.
    SetColor(color ? ReadAlphaColor(text(color).trimmed()) : 0xFF000000u);

    if (const pugi::xml_node node = used("Background")) {
        // The flags are collected from the readable attributes: a symmetrical brush with MirrorH
        // gives 2 + 1 + 4 = 7. BackgroundStep tests bit 0 first, so such a style draws panels, not
        // tiles.
        uint32_t flags = typeIsBrush(node) ? 2u : 0u;
        if (node.attribute("Symmetrical").as_bool())
            flags |= 1;
        if (node.attribute("MirrorH").as_bool())
            flags |= 4;
        if (node.attribute("MirrorV").as_bool())
            flags |= 8;
        fileName(node, [this](const QString& f) { SetBackgroundFileName(f); });
        // The defaults differ by part: a background that states no transparency gets 255, a
        // texture or a back image gets 0.
        SetBackgroundTransparency(node.attribute("Transparency").as_int(255));
        // A Flags attribute replaces the collected value entirely, even when it is 0, because the
        // test is for its presence.
        SetBackgroundFlags(node.attribute("Flags") ? node.attribute("Flags").as_uint() : flags);
    }
    if (const pugi::xml_node node = used("Texture")) {
        const uint32_t flags = typeIsBrush(node) ? 1u : 0u;
        fileName(node, [this](const QString& f) { SetTextureFileName(f); });
        SetTextureRenderOperation(ielMul);
        SetTextureTransparency(node.attribute("Transparency").as_int(0));
        SetTextureFlags(node.attribute("Flags") ? node.attribute("Flags").as_uint() : flags);
    }
    if (const pugi::xml_node node = used("Back")) {
        fileName(node, [this](const QString& f) { SetBackFileName(f); });
        SetBackTransparency(node.attribute("Transparency").as_int(0));
        SetBackBleed(node.attribute("Bleed").as_int(0));
    }
}

// Passes the layer's own picture as the target, which makes RenderToBitmap stop after composing.
// The pointer stays the layer's, and a later change can free or redraw its pixels.
TIEBitmap* TBackgroundLayer::Bitmap() {
    if (Width() != FBitmap->Width() || Height() != FBitmap->Height()) {
        FModified = true;
    }
    if (FModified) {
        RenderToBitmap(*FBitmap, TRect(), 0, 0, Width(), Height(), true, false, RenderFilter());
    }
    return FBitmap.get();
}

void TBackgroundLayer::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderToBitmap(ABitmap, TRect(), FLeft, FTop, Width(), Height(), true, true, RenderFilter());
}

void TBackgroundLayer::RenderToBitmap(TIEBitmap& ABitmap, TRect AUpdRect, int xDst, int yDst, int dxDst,
                                      int dyDst, bool EnableAlpha, bool SolidBackground,
                                      TResampleFilter Filter) {
    // One composed size is kept. Drawing at 200 x 100 and then at 2000 x 1000 composes twice, and
    // going back to the first size composes again.
    if (dxDst != FBitmap->Width() || dyDst != FBitmap->Height()) {
        FModified = true;
    }
    if (AUpdRect.IsEmpty()) {
        AUpdRect = Bounds(xDst, yDst, dxDst, dyDst);
    }
    if (FModified) {
        // A box without area empties the picture and counts as up to date; it is not added to
        // FCompositions.
        if (dxDst <= 0 || dyDst <= 0) {
            FBitmap->Allocate(0, 0, ie24RGB);
            FModified = false;
            return;
        }
        FBitmap->Allocate(dxDst, dyDst, ie24RGB);
        FBitmap->Fill(FillColor(FColor));
        BackgroundStep(Filter);
        TextureStep(Filter);
        BackStep(Filter);
        // Reached when all three steps have succeeded. If one raises, the picture stays marked as
        // stale and the next call composes it again.
        FModified = false;
        ++FCompositions;
    }
    if (&ABitmap == FBitmap.get() || FBitmap->IsEmpty()) {
        return;
    }
    // The picture has exactly the size of the destination box by now, so this draws it one to one;
    // AUpdRect limits the part that is touched.
    FBitmap->RenderToTIEBitmap(ABitmap, xDst, yDst, dxDst, dyDst, 0, 0, FBitmap->Width(), FBitmap->Height(),
                               EnableAlpha, SolidBackground, FTransparency, Filter, FRenderOperation, 1.0,
                               Inclusive(AUpdRect));
}

// Pixels per inch of the composed picture. A layer 2540 units wide drawn 1270 pixels wide gives
// 254 * 1270 / 2540 = 127. The layer's width must not be zero.
int TBackgroundLayer::EffectiveResolution() const {
    return MulDiv(FLOGPIXELSX, FBitmap->Width(), Width());
}

std::unique_ptr<TIEBitmap> TBackgroundLayer::MakeTile(const QString& AFileName) {
    std::unique_ptr<TIEBitmap> image = Decode(AFileName);
    const TIOParams params = FileParams(AFileName);
    if (FTextureFlags & 2) {
        const int W = image->Width();
        const int H = image->Height();
        // Each flip works on the result of the one before: original at top left, mirrored sideways
        // at top right, turned both ways at bottom right, and mirrored top to bottom at bottom
        // left. Neighbouring edges then match inside the block and where blocks repeat.
        auto block = std::make_unique<TIEBitmap>(2 * W, 2 * H, ie24RGB);
        image->CopyRectTo(*block, 0, 0, 0, 0, W, H);
        image->Flip(fdHorizontal);
        image->CopyRectTo(*block, 0, 0, W, 0, W, H);
        image->Flip(fdVertical);
        image->CopyRectTo(*block, 0, 0, W, H, W, H);
        image->Flip(fdHorizontal);
        image->CopyRectTo(*block, 0, 0, 0, H, W, H);
        image = std::move(block);
    }
    // The tile keeps its printed size. The vertical resolution gets the same default as the horizontal one:
    // a file that states none would otherwise give no height at all.
    int w = MulDiv(image->Width(), FLOGPIXELSX, TileResolution(params.DpiX, params.FileType));
    int h = MulDiv(image->Height(), FLOGPIXELSY, TileResolution(params.DpiY, params.FileType));
    // Goes from layer units to picture pixels. An image 600 pixels wide at 300 per inch is 508
    // units, and 254 pixels in a picture half as wide as the layer.
    w = MulDiv(w, FBitmap->Width(), Width());
    h = MulDiv(h, FBitmap->Height(), Height());
    if (w < 1 || h < 1) {
        return nullptr;  // too small to lay out: the part is left out
    }
    if (w != image->Width() || h != image->Height()) {
        auto sized = std::make_unique<TIEBitmap>(w, h, ie24RGB);
        ResampleBitmapOwn(*image, *sized, RenderFilter());
        image = std::move(sized);
    }
    return image;
}

// Besides returning the box, this decodes FBackImage and sets FBackSize, and BackStep depends on
// both.
TRect TBackgroundLayer::BackRect() {
    if (!FileExists(FBackFileName)) {
        return TRect();
    }
    if (!FBackImage) {
        FBackImage = Decode(FBackFileName);
    }
    const TIOParams params = FileParams(FBackFileName);
    // A file without a resolution is taken at 72 pixels per inch, as tiles are.
    FBackSize = MulDiv(params.Width, 254, TileResolution(params.DpiX, ioUnknown));
    // FBackSize counts 1/254 inch: 300 pixels at 300 per inch give 254, which becomes 127 pixels
    // at an effective resolution of 127.
    int w = MulDiv(FBackSize, EffectiveResolution(), 254);
    const int h = std::max(MulDiv(w, params.Height, params.Width), FBitmap->Height());
    const int decoded = FBackImage->Width();
    // The bleed counts pixels of the decoded file and comes off both sides: with 300 decoded
    // pixels, a bleed of 30 and w = 100, the box is 240 * 100 / 300 = 80 wide.
    w = MulDiv(decoded - 2 * FBackBleed, w, decoded);
    return Bounds((FBitmap->Width() - w) / 2, (FBitmap->Height() - h) / 2, w, h);
}

void TBackgroundLayer::DrawSymmetrical(TIEBitmap& B) {
    const TRect R = BackRect();
    const int W = B.Width();
    // Without a back image the panels share the picture. At an odd width of 101 they take columns
    // 0 to 49 and 51 to 100, and column 50 keeps the fill. With one, a negative FLeft widens the
    // panel: R.Left 100 and FLeft -30 at equal widths give 130, clipped to 100 when drawn.
    const TRect left = R.IsEmpty() ? TRect(0, 0, W / 2, B.Height())
                                   : TRect(0, 0, R.Left - MulDiv(FLeft, W, Width()), B.Height());
    const TRect right(W - left.Right, left.Top, W - left.Left, left.Bottom);
    if (left.IsEmpty()) {
        return;
    }
    if (!FBackgroundImage) {
        FBackgroundImage = Decode(FBackgroundFileName);
    }
    TIEBitmap panel(left.Width(), left.Height(), ie24RGB);
    panel.Fill(FillColor(FColor));
    DrawCover(*FBackgroundImage, panel, 255, RenderFilter(), ielNormal);
    // Around a back image, the panels stop at its edges and its area keeps the colour fill.
    std::optional<TRect> clipLeft;
    std::optional<TRect> clipRight;
    if (!R.IsEmpty()) {
        clipLeft = Inclusive(TRect(0, 0, R.Left, B.Height()));
        clipRight = Inclusive(TRect(R.Right, 0, W, B.Height()));
    }
    panel.RenderToTIEBitmap(B, left.Left, left.Top, left.Width(), left.Height(), 0, 0, panel.Width(),
                            panel.Height(), true, true, 255, RenderFilter(), ielNormal, 1.0, clipLeft);
    // The flips change the panel itself, so they must follow the left drawing and precede the
    // right one.
    if (FBackgroundFlags & 4)
        panel.Flip(fdHorizontal);
    if (FBackgroundFlags & 8)
        panel.Flip(fdVertical);
    panel.RenderToTIEBitmap(B, right.Left, right.Top, right.Width(), right.Height(), 0, 0, panel.Width(),
                            panel.Height(), true, true, 255, RenderFilter(), ielNormal, 1.0, clipRight);
}

void TBackgroundLayer::BackgroundStep(TResampleFilter AFilter) {
    // A part composed for another picture size cannot be reused.
    if (FBackground &&
        (FBackground->Width() != FBitmap->Width() || FBackground->Height() != FBitmap->Height())) {
        FBackground.reset();
    }
    if (!FBackground) {
        if (!FileExists(FBackgroundFileName)) {
            return;
        }
        auto B = NewPicture(FBitmap->Width(), FBitmap->Height(), FColor);
        if (FBackgroundFlags & 1) {
            DrawSymmetrical(*B);
        } else if (FBackgroundFlags & 2) {
            // When the tile is too small, the plain fill is still cached as the background, so the
            // file is not decoded again for this size.
            if (auto tile = MakeTile(FBackgroundFileName)) {
                if (FColor != 0) {
                    ToGrey(*tile);
                }
                DrawTiles(*tile, *B);
            }
        } else {
            if (!FBackgroundImage) {
                FBackgroundImage = Decode(FBackgroundFileName);
            }
            DrawCover(*FBackgroundImage, *B, 255, AFilter, ielNormal);
        }
        FBackground = std::move(B);
    }
    // A background without an alpha channel counts as opaque. Multiplying is reserved for one that
    // is not fully opaque over a colour other than 0 and 0xFF000000.
    bool opaque = true;
    if (FBackground->HasAlphaChannel()) {
        FBackground->AlphaChannel()->SyncFull();
        opaque = FBackground->AlphaChannel()->Full();
    }
    const bool normal = FColor == 0 || FColor == 0xFF000000u || opaque;
    // Both bitmaps have the same size here, so nothing is scaled. The transparency property is
    // passed as the opacity.
    DrawCover(*FBackground, *FBitmap, FBackgroundTransparency, AFilter, normal ? ielNormal : ielMul);
}

void TBackgroundLayer::TextureStep(TResampleFilter AFilter) {
    if (FTexture && (FTexture->Width() != FBitmap->Width() || FTexture->Height() != FBitmap->Height())) {
        FTexture.reset();
    }
    if (!FTexture) {
        if (!FileExists(FTextureFileName)) {
            return;
        }
        auto T = NewPicture(FBitmap->Width(), FBitmap->Height(), FColor);
        if (FTextureFlags & 1) {
            if (auto tile = MakeTile(FTextureFileName)) {
                ToGrey(*tile);
                DrawTiles(*tile, *T);
            }
        } else {
            if (!FTextureImage) {
                // The decoded texture is kept in grey, so the conversion is not repeated when just
                // the composed part is rebuilt.
                FTextureImage = Decode(FTextureFileName);
                ToGrey(*FTextureImage);
            }
            DrawCover(*FTextureImage, *T, 255, AFilter, ielNormal);
        }
        FTexture = std::move(T);
    }
    DrawCover(*FTexture, *FBitmap, FTextureTransparency, AFilter, FTextureRenderOperation);
}

void TBackgroundLayer::BackStep(TResampleFilter AFilter) {
    if (FBack && FBack->Height() != FBitmap->Height()) {
        FBack.reset();
    }
    if (!FBack) {
        if (!FileExists(FBackFileName)) {
            return;
        }
        // Must run before the next lines, as it sets FBackSize and decodes FBackImage.
        const TRect R = BackRect();
        // The strip's full width, without the cut for the bleed that BackRect makes. A strip with
        // a bleed therefore overlaps the panels of a symmetrical background on both sides.
        const int w = MulDiv(FBackSize, EffectiveResolution(), 254);
        if (w < 1 || R.Height() < 1) {
            return;
        }
        TIEBitmap scaled(w, R.Height(), ie24RGB);
        ResampleBitmapOwn(*FBackImage, scaled, AFilter);
        FBack = std::make_unique<TIEBitmap>(w, std::min(R.Height(), FBitmap->Height()), ie24RGB);
        scaled.CopyRectTo(*FBack, 0, 0, 0, 0, w, FBack->Height());
    }
    FBack->RenderToTIEBitmap(*FBitmap, (FBitmap->Width() - FBack->Width()) / 2,
                             (FBitmap->Height() - FBack->Height()) / 2, FBack->Width(), FBack->Height(), 0, 0,
                             FBack->Width(), FBack->Height(), true, true, FBackTransparency, AFilter,
                             ielNormal);
}

}  // namespace brv
