/*
 * Keeps the colour plane and the optional 8-bit alpha plane of a picture in step. The two are
 * separate bitmaps, so cropping, turning and resampling handle them one after the other and join
 * them again with ReplaceAlphaChannel, and painting takes one pass per plane. The alpha plane also
 * carries a "full" mark beside its values. PaintOn decides by that mark, so code that writes alpha
 * values has to set the mark or sync it. The two filters at the end work on bare byte planes,
 * first along the rows and then along the columns.
 */
#include "calendar/CalendarBitmaps.h"

#include "platform/imagepack/IEIO.h"
#include "platform/imagepack/IEProcessing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace brv::CalendarBitmaps {

void NewTransparent(TIEBitmap& ABitmap, int AWidth, int AHeight) {
    ABitmap.Allocate(std::max(0, AWidth), std::max(0, AHeight), ie24RGB);
    if (ABitmap.IsEmpty()) {
        return;
    }
    // A fresh block is all 0 already: the alpha channel needs no fill.
    auto alpha = std::make_unique<TIEBitmap>(ABitmap.Width(), ABitmap.Height(), ie8g);
    // The mark has to agree with the zeros: PaintOn skips an alpha plane marked full, and whatever
    // was drawn would stay transparent.
    alpha->SetFull(false);
    ABitmap.ReplaceAlphaChannel(std::move(alpha));
}

void NewOpaque(TIEBitmap& ABitmap, int AWidth, int AHeight, TAlphaColor AColor) {
    ABitmap.Allocate(std::max(0, AWidth), std::max(0, AHeight), ie24RGB);
    // Black needs no fill because the fresh block is 0 already. The mask drops the alpha byte, so
    // 0xFF000000 counts as black too.
    if ((AColor & 0x00FFFFFFu) != 0) {
        ABitmap.Fill(AlphaColorRGBToColor(AColor));
    }
}

bool HasAlpha(const TIEBitmap& ABitmap) {
    return ABitmap.HasAlphaChannel();
}

void AddAlpha(TIEBitmap& ABitmap) {
    if (!ABitmap.IsEmpty()) {
        // Called for its side effect: asking for the channel creates it when the picture has none.
        ABitmap.AlphaChannel();
    }
}

void RemoveAlphaIfOpaque(TIEBitmap& ABitmap) {
    if (!ABitmap.HasAlphaChannel()) {
        return;
    }
    TIEBitmap* alpha = ABitmap.AlphaChannel();
    // The mark may lag behind the values after direct writes to the plane, so it is synced before
    // it decides.
    alpha->SyncFull();
    if (alpha->Full()) {
        ABitmap.RemoveAlphaChannel();
    }
}

QImage ColourView(TIEBitmap& ABitmap) {
    // The pack wraps only pictures without transparency: the alpha channel steps aside meanwhile.
    std::unique_ptr<TIEBitmap> alpha = ABitmap.DetachAlphaChannel();
    QImage view = ABitmap.ToQImage();
    // The channel goes back before the view is handed out. The view stays usable, as it refers to
    // the colour pixels, which this leaves alone.
    ABitmap.ReplaceAlphaChannel(std::move(alpha));
    return view;
}

// APaint can run twice, so it has to draw the same shapes both times and change nothing but the
// colour by AAlpha.
void PaintOn(TIEBitmap& ABitmap, const std::function<void(QPainter& APainter, bool AAlpha)>& APaint) {
    if (ABitmap.IsEmpty()) {
        return;
    }
    {
        // The inner block ends the painter and then its view before the alpha pass begins.
        QImage view = ColourView(ABitmap);
        QPainter painter(&view);
        APaint(painter, false);
    }
    // A full alpha plane is left out, since drawing white on a plane of 255 would change nothing.
    if (ABitmap.HasAlphaChannel() && !ABitmap.AlphaChannel()->Full()) {
        QImage view = ABitmap.AlphaChannel()->ToQImage();
        QPainter painter(&view);
        APaint(painter, true);
    }
}

void AlphaFromIntensity(TIEBitmap& ABitmap, TRect ARect, TAlphaColor AColor, TRect& ABox) {
    ABox = TRect();
    if (ABitmap.IsEmpty()) {
        return;
    }
    const TRect whole(0, 0, ABitmap.Width(), ABitmap.Height());
    if (ARect.IsEmpty()) {
        ARect = whole;
    } else if (!IntersectRect(ARect, ARect, whole)) {
        return;
    }
    // The box starts inside out, so the first noted pixel sets all four edges. For columns 10 to
    // 19 it starts with minX 20 and maxX 9; if that order still holds at the end, no pixel was
    // noted.
    int minX = ARect.Right, minY = ARect.Bottom, maxX = ARect.Left - 1, maxY = ARect.Top - 1;
    auto note = [&](int x, int y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    // Pictures of 24 bits are read and written in their rows; other formats pixel by pixel.
    const bool rows = ABitmap.PixelFormat() == ie24RGB;
    auto green = [&](int x, int y) { return rows ? ABitmap.Scanline(y)[3 * x + 1] : ABitmap.Pixel(x, y).g; };
    // With colour 0 the pixels stay as they are and just the box is measured.
    if (AColor == 0) {
        for (int y = ARect.Top; y < ARect.Bottom; ++y) {
            for (int x = ARect.Left; x < ARect.Right; ++x) {
                if (green(x, y) != 0) {
                    note(x, y);
                }
            }
        }
    } else {
        TIEBitmap* alphaPlane = ABitmap.AlphaChannel();
        const uint32_t alpha = AColor >> 24;
        // The colour is split from its lowest byte upwards: 0x80FF0000 gives alpha 128 and the
        // bytes 0, 0, 255.
        const TRGB rgb{static_cast<uint8_t>(AColor), static_cast<uint8_t>(AColor >> 8),
                       static_cast<uint8_t>(AColor >> 16)};
        bool opaque = true;
        for (int y = ARect.Top; y < ARect.Bottom; ++y) {
            uint8_t* alphaRow = alphaPlane->Scanline(y);
            uint8_t* row = ABitmap.Scanline(y);
            for (int x = ARect.Left; x < ARect.Right; ++x) {
                // The intensity has to be read before the colour is stored over the same pixel.
                // Green 128 with alpha 128 gives 128 * 128 / 255 = 64. The division rounds down,
                // so green 1 with alpha 128 gives 0: that pixel keeps its old colour and stays out
                // of the box.
                const uint32_t a = green(x, y) * alpha / 255;
                alphaRow[x] = static_cast<uint8_t>(a);
                if (a != 0) {
                    if (rows) {
                        row[3 * x] = rgb.b, row[3 * x + 1] = rgb.g, row[3 * x + 2] = rgb.r;
                    } else {
                        ABitmap.SetPixel(x, y, rgb);
                    }
                    note(x, y);
                }
                opaque = opaque && a == 0xFF;
            }
        }
        if (opaque) {
            ABitmap.RemoveAlphaChannel();
        } else {
            alphaPlane->SetFull(false);
        }
    }
    if (maxX >= minX) {
        // The maxima are the last noted pixels while the box is half-open, hence the + 1: columns
        // 3 to 7 give Left 3 and Right 8.
        ABox = TRect(minX, minY, maxX + 1, maxY + 1);
    }
}

void CropBitmap(TIEBitmap& ABitmap, const TRect& ARect) {
    TIEBitmap part(std::max(0, ARect.Width()), std::max(0, ARect.Height()), ABitmap.PixelFormat());
    ABitmap.CopyRectTo(part, ARect.Left, ARect.Top, 0, 0, ARect.Width(), ARect.Height());
    std::unique_ptr<TIEBitmap> alpha;
    if (ABitmap.HasAlphaChannel() && !part.IsEmpty()) {
        const TIEBitmap* old = ABitmap.AlphaChannel();
        alpha = std::make_unique<TIEBitmap>(part.Width(), part.Height(), ie8g);
        old->CopyRectTo(*alpha, ARect.Left, ARect.Top, 0, 0, ARect.Width(), ARect.Height());
        // The mark is taken over, not worked out again: a part that happens to be opaque stays
        // marked as not full until a sync, such as the one in RemoveAlphaIfOpaque.
        alpha->SetFull(old->Full());
    }
    // Pixels move after both copies are made, because both read from ABitmap. A null alpha then
    // leaves the result without a channel.
    ABitmap.MovePixelsFrom(part);
    ABitmap.ReplaceAlphaChannel(std::move(alpha));
}

void Composite(TIEBitmap& ATarget, const TIEBitmap& ASource, int AX, int AY, double AOpacity,
               TBlendMode ABlend, const TRect* AClip) {
    if (ASource.IsEmpty()) {
        return;
    }
    std::optional<TRect> clip;
    if (AClip != nullptr) {
        // An empty clip means nothing to draw, unlike a null one, which means no clip. It must not
        // reach the conversion below, where a width of 0 would become a right edge left of the
        // left one.
        if (AClip->IsEmpty()) {
            return;
        }
        // The pack takes inclusive corners.
        clip = TRect(AClip->Left, AClip->Top, AClip->Right - 1, AClip->Bottom - 1);
    }
    ASource.RenderToTIEBitmap(ATarget, AX, AY, ASource.Width(), ASource.Height(), 0, 0, ASource.Width(),
                              ASource.Height(), true, false, 255, rfNone,
                              ABlend == TBlendMode::Multiply ? ielMul : ielNormal, AOpacity, clip);
}

void Rotate(TIEBitmap& ABitmap, double ADegrees) {
    if (ABitmap.IsEmpty()) {
        return;
    }
    const double turns = ADegrees / 90.0;
    // True for whole quarter turns, negative ones included: -90 gives -1, while 45 gives 0.5 and
    // takes the smoothed path.
    const bool quarter = turns == std::floor(turns);
    if (!quarter) {
        // A free turn uncovers corners, and these can be transparent only if there is an alpha
        // plane to turn along.
        AddAlpha(ABitmap);
    }
    // Both planes are turned apart with the same angle and settings, so that they come out the
    // same size and still match pixel for pixel.
    std::unique_ptr<TIEBitmap> alpha = ABitmap.DetachAlphaChannel();
    RotateBitmapOwn(ABitmap, ADegrees, !quarter, 0);
    if (alpha) {
        RotateBitmapOwn(*alpha, ADegrees, !quarter, 0);
    }
    ABitmap.ReplaceAlphaChannel(std::move(alpha));
}

void Resample(TIEBitmap& ABitmap, int AWidth, int AHeight, TResampleFilter AFilter) {
    if (ABitmap.IsEmpty() || (ABitmap.Width() == AWidth && ABitmap.Height() == AHeight)) {
        return;
    }
    if (AWidth <= 0 || AHeight <= 0) {
        ABitmap.FreeImage();
        return;
    }
    TIEBitmap result(AWidth, AHeight, ABitmap.PixelFormat());
    ResampleBitmapOwn(ABitmap, result, AFilter);
    std::unique_ptr<TIEBitmap> alpha;
    if (ABitmap.HasAlphaChannel()) {
        const TIEBitmap* old = ABitmap.AlphaChannel();
        alpha = std::make_unique<TIEBitmap>(AWidth, AHeight, ie8g);
        ResampleBitmapOwn(*old, *alpha, AFilter);
        // Filtering computes new alpha values, so the mark is synced with them.
        alpha->SyncFull();
    }
    ABitmap.MovePixelsFrom(result);
    ABitmap.ReplaceAlphaChannel(std::move(alpha));
}

std::unique_ptr<TIEBitmap> LoadPicture(const QString& AFileName) {
    auto bitmap = std::make_unique<TIEBitmap>();
    TImageEnIO io(bitmap.get());
    io.NativePixelFormat = true;
    // A load that reports success but leaves no pixels counts as a failure too.
    if (!io.LoadFromFile(AFileName) || bitmap->IsEmpty()) {
        return nullptr;
    }
    return bitmap;
}

namespace {

// One pass of a running operation along rows (AStep 1) or columns (AStep = width).
template <typename F>
void Lines(std::vector<uint8_t>& APlane, int ACount, int ALength, int AStride, int AStep, F AOperation) {
    // Working on a copy gives the operation consecutive bytes for columns as well as rows. In a
    // plane 4 wide, column 2 is gathered from bytes 2, 6, 10 and so on.
    std::vector<uint8_t> line(ALength);
    for (int i = 0; i < ACount; ++i) {
        uint8_t* p = APlane.data() + static_cast<size_t>(i) * AStride;
        for (int j = 0; j < ALength; ++j) {
            line[j] = p[static_cast<size_t>(j) * AStep];
        }
        AOperation(line);
        for (int j = 0; j < ALength; ++j) {
            p[static_cast<size_t>(j) * AStep] = line[j];
        }
    }
}

}  // namespace

// The largest value in a square of 2 * ARadius + 1 is found with two one-dimensional passes: with
// radius 1 a single 255 becomes a row of three, then a 3 x 3 block.
void MaxFilter(std::vector<uint8_t>& APlane, int AWidth, int AHeight, int ARadius) {
    if (ARadius <= 0 || AWidth <= 0 || AHeight <= 0) {
        return;
    }
    auto dilate = [ARadius](std::vector<uint8_t>& line) {
        const int n = static_cast<int>(line.size());
        // Results go to a second buffer; written in place, a raised value would be picked up by
        // the next pixels and spread beyond the radius.
        std::vector<uint8_t> out(n);
        for (int j = 0; j < n; ++j) {
            uint8_t m = 0;
            for (int k = std::max(0, j - ARadius); k <= std::min(n - 1, j + ARadius); ++k) {
                m = std::max(m, line[k]);
            }
            out[j] = m;
        }
        line.swap(out);
    };
    Lines(APlane, AHeight, AWidth, AWidth, 1, dilate);
    Lines(APlane, AWidth, AHeight, 1, AWidth, dilate);
}

void GaussianBlur(std::vector<uint8_t>& APlane, int AWidth, int AHeight, int ARadius) {
    if (ARadius <= 0 || AWidth <= 0 || AHeight <= 0) {
        return;
    }
    // Radius 1 gives sigma 0.5 and, once divided by their sum, weights of about 0.107, 0.787 and
    // 0.107.
    const double sigma = std::max(0.5, ARadius / 2.0);
    std::vector<double> kernel(2 * ARadius + 1);
    double sum = 0;
    for (int k = -ARadius; k <= ARadius; ++k) {
        kernel[k + ARadius] = std::exp(-(k * k) / (2 * sigma * sigma));
        sum += kernel[k + ARadius];
    }
    // Weights that add up to 1 keep even areas at their value.
    for (double& k : kernel) {
        k /= sum;
    }
    auto blur = [&](std::vector<uint8_t>& line) {
        const int n = static_cast<int>(line.size());
        std::vector<uint8_t> out(n);
        for (int j = 0; j < n; ++j) {
            double v = 0;
            for (int k = -ARadius; k <= ARadius; ++k) {
                const int idx = j + k;
                // Positions beyond the ends count as 0 and the weights are not adjusted, so lines
                // darken at the border: with radius 1, the end pixel of a line of 255 becomes 228.
                if (idx >= 0 && idx < n) {
                    v += line[idx] * kernel[k + ARadius];
                }
            }
            out[j] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
        line.swap(out);
    };
    Lines(APlane, AHeight, AWidth, AWidth, 1, blur);
    Lines(APlane, AWidth, AHeight, 1, AWidth, blur);
}

}  // namespace brv::CalendarBitmaps
