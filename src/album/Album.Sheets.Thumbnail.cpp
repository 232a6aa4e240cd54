// The sheet's thumbnail: drawn straight at its small size, every layer scaling itself into it.
#include "album/Album.Layers.FrameBox.FrameBoxMask.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Sheets.h"
#include "core/Debug.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IETypes.h"
#include "rtl/Math.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace brv {

namespace {

// The box a sheet is fitted into with its proportions kept: a 4:3 sheet fills both sides, other
// shapes come out narrower or lower.
constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 120;

// Each colour byte of the rectangle (clipped to the bitmap) moves towards the colour by its top byte.
void TintRect(TIEBitmap& ABitmap, const TRect& ARect, TAlphaColor AColor) {
    const int a = static_cast<int>(AColor >> 24);
    const int x0 = std::max(ARect.Left, 0);
    const int y0 = std::max(ARect.Top, 0);
    const int x1 = std::min(ARect.Right, ABitmap.Width());
    const int y1 = std::min(ARect.Bottom, ABitmap.Height());
    const int c[3] = {static_cast<int>(AColor & 0xFF), static_cast<int>((AColor >> 8) & 0xFF),
                      static_cast<int>((AColor >> 16) & 0xFF)};
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = ABitmap.PixelAddress(x0, y);
        for (int x = x0; x < x1; ++x, p += 3) {
            for (int i = 0; i < 3; ++i) {
                // The two weights add up to 255, so the sum stays within a byte. With 0xDCE0E0E0
                // over white, a is 220: the 255 keeps 35, the 224 adds 193, and the result is 228.
                p[i] = static_cast<uint8_t>(MulDiv(p[i], 255 - a, 255) + MulDiv(c[i], a, 255));
            }
        }
    }
}

// The grey conversion of a region of a 24-bit bitmap, clipped to it.
void GreyRect(TIEBitmap& ABitmap, const TRect& ARect) {
    const int x0 = std::max(ARect.Left, 0);
    const int y0 = std::max(ARect.Top, 0);
    const int x1 = std::min(ARect.Right, ABitmap.Width());
    const int y1 = std::min(ARect.Bottom, ABitmap.Height());
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const TRGB c = ABitmap.Pixel(x, y);
            // The weights add up to 1000 and the 500 rounds to nearest, so white stays 255; pure
            // red gives (76245 + 500) / 1000 = 76.
            const auto v = static_cast<uint8_t>((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000);
            ABitmap.SetPixel(x, y, TRGB{v, v, v});
        }
    }
}

void FillMapped(TIEBitmap& ABitmap, const TRect& ARect, TColor AColor) {
    // The right and bottom edges of a TRect lie just outside it, while FillRect is given the last
    // pixel to fill: a rectangle from 0 to 160 fills columns 0 to 159.
    ABitmap.FillRect(ARect.Left, ARect.Top, ARect.Right - 1, ARect.Bottom - 1, AColor);
}

// An empty photo box: a light grey tint, or, with a mask, a light grey picture shaped by the mask.
void DrawPhotoPlaceholder(TFrameBox& ABox, TIEBitmap& ABitmap, const TRect& AClip, const TRect& ADst) {
    TFrameBoxMask* mask = ABox.Mask();
    const int w = ADst.Width();
    const int h = ADst.Height();
    if (mask == nullptr) {
        TintRect(ABitmap, ADst, 0xDCE0E0E0);
        return;
    }
    if (w <= 0 || h <= 0) {
        return;
    }
    TIEBitmap picture(w, h, ie24RGB);
    picture.Fill(AlphaColorToColor(0xFFE0E0E0));
    TIEBitmap* maskBitmap = mask->Bitmap();
    TIEBitmap* shape = mask->Alpha();
    // Without an alpha picture from the mask, a plain 8-bit grey mask bitmap takes that role and
    // its grey values become the shape.
    if (shape == nullptr && maskBitmap != nullptr && maskBitmap->PixelFormat() == ie8g &&
        !maskBitmap->HasAlphaChannel()) {
        shape = maskBitmap;
    }
    // A shape that reports itself full cuts nothing away and is skipped; another one is resampled
    // to the box size first, because the alpha plane must match the picture's pixels.
    if (shape != nullptr && !shape->IsEmpty() && !shape->Full()) {
        auto alpha = std::make_unique<TIEBitmap>(w, h, ie8g);
        ResampleBitmap(*shape, *alpha, rfFastLinear);
        picture.ReplaceAlphaChannel(std::move(alpha));
    }
    picture.AlphaChannel()->SetFull(false);
    if (maskBitmap != nullptr && maskBitmap->HasAlphaChannel() && !maskBitmap->IsEmpty()) {
        maskBitmap->RenderToTIEBitmap(picture, 0, 0, w, h, 0, 0, maskBitmap->Width(), maskBitmap->Height(),
                                      true, true, 255, rfFastLinear, ielNormal);
    }
    std::optional<TRect> clip;
    if (!AClip.IsEmpty()) {
        // As with FillMapped, the edges are turned into last pixels. An empty clip leaves the
        // optional unset.
        clip = TRect(AClip.Left, AClip.Top, AClip.Right - 1, AClip.Bottom - 1);
    }
    // The 220 is the 0xDC of the plain tint above, so boxes with and without a mask use the same
    // number.
    picture.RenderToTIEBitmap(ABitmap, ADst.Left, ADst.Top, w, h, 0, 0, w, h, true, true, 220, rfFastLinear,
                              ABox.RenderOperation(), 1.0, clip);
}

}  // namespace

// Builds the picture in a local bitmap in a fixed order: background, layers in list order, grey
// pages, then grey conversion of the whole. The finished pixels are moved into FThumbnail at the
// end, and the sheet is marked as changed.
void TSheet::RefreshThumbnail() {
    WriteLog(QStringLiteral("TSheet.RefreshThumbnail() >>>"), 0);
    QElapsedTimer lap;
    lap.start();
    // The sheet as the customer sees and makes it on the canvas: a turned sheet (a portrait print on the
    // lab's landscape paper) stays turned. Only the picture for the lab is turned back to the paper.
    const int bw = kThumbnailWidth;
    const int bh = kThumbnailHeight;
    const TRect crop = CropBox();
    const TRect media = MediaBox();
    const TRect trim = TrimBox();
    // True when the pages do not cover the sheet exactly and the background is not meant to bleed;
    // the paper around the pages then shows white.
    const bool paperWhite = (Flags() & sfBleedBackground) == 0 && trim != media;

    TIEBitmap bitmap;
    // A sheet without an area (no size yet) has an empty thumbnail.
    if (!crop.IsEmpty()) {
        int tw = bw;
        // The full width is tried first, then the full height if the result is too tall. A crop of
        // 3200 x 2000 gives 160 x 100; one of 2000 x 3000 would be 240 high, so it becomes 80 x
        // 120.
        int th = MulDiv(tw, crop.Height(), crop.Width());
        if (bh < th) {
            th = bh;
            tw = MulDiv(th, crop.Width(), crop.Height());
        }
        // A very long, narrow sheet can scale to 0 on one side: 10000 x 10 gives a height of 0,
        // which is raised to 1.
        tw = std::max(tw, 1);
        th = std::max(th, 1);
        const double sx = double(tw) / crop.Width();
        const double sy = double(th) / crop.Height();
        // Edges are mapped, not sizes, so two boxes that share an edge on the sheet share it here
        // too, without a gap from rounding. Subtracting the crop origin matters when a decoration
        // reaches to negative coordinates.
        const auto X = [&](int v) { return static_cast<int>(Round((v - crop.Left) * sx)); };
        const auto Y = [&](int v) { return static_cast<int>(Round((v - crop.Top) * sy)); };
        const auto Map = [&](const TRect& r) { return TRect(X(r.Left), Y(r.Top), X(r.Right), Y(r.Bottom)); };

        bitmap.Allocate(tw, th, ie24RGB);
        const TRect mediaT = Map(media);
        const TRect trimT = Map(trim);
        const TRect cropT = Map(crop);
        if (media != crop) {
            // The parts outside the sheet, reached only by decorations, are transparent.
            TIEBitmap* alpha = bitmap.AlphaChannel();
            alpha->Fill(0);
            FillMapped(*alpha, mediaT, 0xFFFFFF);
            alpha->SetFull(false);
        }
        const TColor color = AlphaColorToColor(AlphaColor());
        if (paperWhite) {
            FillMapped(bitmap, mediaT, 0xFFFFFF);
            if (AlphaColor() != 0xFFFFFFFF) {
                FillMapped(bitmap, trimT, color);
            }
        } else {
            FillMapped(bitmap, mediaT, color);
        }

        if (TLayerList* layers = Layers()) {
            for (TLayer* layer : *layers) {
                if (layer == nullptr) {
                    continue;
                }
                const TRect b = layer->BoundRect();
                const TRect dst = Map(b);
                // Ordinary layers are cut at the pages. Decorations may reach over the whole crop,
                // while locked layers, and backgrounds when no white paper is to show, may fill
                // the sheet.
                TRect clip = trimT;
                if ((layer->Flags() & lyMask) != 0) {
                    clip = cropT;
                } else if (layer->Locked() || (layer->Background() && !paperWhite)) {
                    clip = mediaT;
                }
                if (auto* photo = dynamic_cast<TFrameBox*>(layer); photo != nullptr && photo->Empty()) {
                    DrawPhotoPlaceholder(*photo, bitmap, clip, dst);
                } else if (auto* text = dynamic_cast<TRTFBox*>(layer); text != nullptr && text->Empty()) {
                    TintRect(bitmap, dst, 0xDCFFFFFF);
                } else {
                    layer->RenderToBitmap(bitmap, clip, dst.Left, dst.Top, dst.Width(), dst.Height(), true,
                                          true, rfFastLinear);
                }
            }
        }

        if (TPageList* pages = Pages()) {
            for (TPage* page : *pages) {
                // Runs after the layers are drawn, so that photos and text on a grey page of a
                // colour sheet turn grey as well.
                if (page != nullptr && page->ColorSpace() != PixelFormat() && page->ColorSpace() == ie8g) {
                    GreyRect(bitmap, Map(page->BoundRect()));
                }
            }
        }

        if (bitmap.PixelFormat() != PixelFormat() && PixelFormat() == ie8g) {
            bitmap.SetPixelFormat(ie8g);
        }
    }

    // The stored record carries a thumbnail too, which ReadRecord puts into FThumbnail; loading
    // has to happen before the new pixels go in.
    LoadResources();
    // The alpha plane travels separately from the pixels. Without a new one, the old plane is
    // removed, or the outline of an earlier thumbnail would remain.
    std::unique_ptr<TIEBitmap> alpha = bitmap.HasAlphaChannel() ? bitmap.DetachAlphaChannel() : nullptr;
    FThumbnail->MovePixelsFrom(bitmap);
    if (alpha) {
        FThumbnail->ReplaceAlphaChannel(std::move(alpha));
    } else {
        FThumbnail->RemoveAlphaChannel();
    }
    StorageInvalidate();
    WriteLog(QStringLiteral("-- Lap=%1").arg(lap.elapsed()), 0);
    WriteLog(QStringLiteral("TSheet.RefreshThumbnail() <<<"), 0);
}

}  // namespace brv
