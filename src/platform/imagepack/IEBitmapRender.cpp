// Scaled drawing of one bitmap into another: sampling of the source rectangle onto the destination area,
// then the blend operation and coverage.
//
// Routes. The geometry is worked out once per call, then one route runs row by row:
// - same size: the source rows are read where they are (other formats are converted a row at a time);
// - scaled: the destination rectangle is sampled from the source in bands of rows, once;
// then each row is blended by the row forms of IEBlend.h: a copy where the source is opaque and covers
// fully, the mix otherwise, the blend operation first when there is one, and the source-over form when the
// destination's own alpha is composited. These take destinations of 24 and 32 bits and mix in integers
// (one rounding for the weight, one for the colour), so a channel may come out one level away from the
// general path's single rounding in floats. Other destination formats take the general path, which samples
// the whole area into a buffer and blends pixel by pixel in floats; tests switch the routes off to compare.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEBlend.h"
#include "platform/imagepack/IEPixels.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Exceptions.h"

namespace brv {

namespace {

// Samples of the source rectangle for every pixel of the destination area, 24-bit colour and 8-bit alpha.
struct TSamples {
    int width = 0, height = 0;
    std::vector<uint8_t> color;  // blue, green, red
    std::vector<uint8_t> alpha;  // empty: opaque
};

// Nearest-pixel and linear sampling along one axis: for destination index i (relative to the drawn
// rectangle's origin), the two source indices and the weight of the second.
struct TAxisTap {
    int i0, i1;
    float f;
};

std::vector<TAxisTap> AxisTaps(int first, int count, int dstSize, int srcStart, int srcSize, bool linear) {
    std::vector<TAxisTap> taps(static_cast<size_t>(count));
    const double scale = double(srcSize) / dstSize;
    for (int k = 0; k < count; ++k) {
        const int i = first + k;
        if (!linear) {
            const int s = static_cast<int>(static_cast<int64_t>(i) * srcSize / dstSize);
            taps[k] = {srcStart + s, srcStart + s, 0.0f};
            continue;
        }
        const double p = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(srcSize - 1));
        const int i0 = static_cast<int>(p);
        taps[k] = {srcStart + i0, srcStart + std::min(i0 + 1, srcSize - 1), static_cast<float>(p - i0)};
    }
    return taps;
}

// Each source row is interpolated along x once and kept while destination rows still need it; the
// arithmetic per channel is the same whichever row asks first.
template <int C>
void SampleAxes(const uint8_t* bits, int step, const std::vector<TAxisTap>& tx,
                const std::vector<TAxisTap>& ty, uint8_t* out) {
    const size_t n = tx.size() * C;
    std::vector<float> upper(n), lower(n);
    int upperRow = -1, lowerRow = -1;
    auto horizontal = [&](int row, std::vector<float>& values) {
        const uint8_t* r = bits + static_cast<ptrdiff_t>(row) * step;
        float* v = values.data();
        for (const TAxisTap& t : tx) {
            for (int c = 0; c < C; ++c) {
                const float a = r[t.i0 * C + c], b = r[t.i1 * C + c];
                *v++ = a + t.f * (b - a);
            }
        }
    };
    for (size_t y = 0; y < ty.size(); ++y) {
        const int i0 = ty[y].i0, i1 = ty[y].i1;
        if (i0 != upperRow) {
            if (i0 == lowerRow) {
                std::swap(upper, lower);
                std::swap(upperRow, lowerRow);
            } else {
                horizontal(i0, upper);
                upperRow = i0;
            }
        }
        if (i1 != lowerRow) {
            if (i1 == upperRow) {
                lower = upper;
            } else {
                horizontal(i1, lower);
            }
            lowerRow = i1;
        }
        const float fy = ty[y].f;
        for (size_t k = 0; k < n; ++k) {
            const float top = upper[k], bottom = lower[k];
            *out++ = static_cast<uint8_t>(std::lrintf(top + fy * (bottom - top)));
        }
    }
}

// Samples plane (C channels of 8 bits, at bits/step, already holding the source rectangle src) for the
// part `part` of the dstW x dstH drawing.
void SamplePlane(const uint8_t* bits, int step, int C, const TRect& src, int dstW, int dstH,
                 const TRect& part, TResampleFilter filter, uint8_t* out) {
    const bool scaled = dstW != src.Width() || dstH != src.Height();
    if (scaled && filter != rfNone && filter != rfFastLinear) {
        // Super sampling where both directions shrink, else the Lanczos filter.
        const bool super = dstW <= src.Width() && dstH <= src.Height();
        if (!ResampleRect8(bits, step, C, src, dstW, dstH, part, out, part.Width() * C, super)) {
            throw EOutOfMemory(QStringLiteral("Out of memory"));
        }
        return;
    }
    const bool linear = scaled && filter == rfFastLinear;
    const auto tx = AxisTaps(part.Left, part.Width(), dstW, src.Left, src.Width(), linear);
    const auto ty = AxisTaps(part.Top, part.Height(), dstH, src.Top, src.Height(), linear);
    if (C == 1) {
        SampleAxes<1>(bits, step, tx, ty, out);
    } else if (C == 3) {
        SampleAxes<3>(bits, step, tx, ty, out);
    } else {
        SampleAxes<4>(bits, step, tx, ty, out);
    }
}

// What a call draws, worked out once.
struct TRenderPlan {
    TRect src;         // source rectangle inside the bitmap
    int w = 0, h = 0;  // size of the whole drawing
    TRect area;        // destination pixels written
    TRect part;        // the same pixels in the drawing's own coordinates
    float coverage = 0;
    const TIEBitmap* sourceAlpha = nullptr;  // nullptr: the source counts as opaque
    TIEBitmap* destAlpha = nullptr;
};

// A block per thread that grows and is kept: no allocation, zero fill or page faults on each call.
class TScratch {
public:
    uint8_t* Get(size_t bytes) {
        if (bytes > FSize) {
            FBlock.reset(new uint8_t[bytes + 16]);  // slack: vector loads may read past the last pixel
            FSize = bytes;
        }
        return FBlock.get();
    }

private:
    std::unique_ptr<uint8_t[]> FBlock;
    size_t FSize = 0;
};

thread_local TScratch tSampledColor, tSampledAlpha, tSourceRow, tDestRow;

std::atomic<bool> gRoutesEnabled{true};

// Rows of the drawing sampled per band: a band's buffers stay small whatever the picture's size.
constexpr int kBandRows = 64;

// The general path: the whole area sampled into buffers, then blended pixel by pixel in floats.
void RenderGeneral(const TIEBitmap& source, TIEBitmap& dest, const TRenderPlan& plan, TResampleFilter filter,
                   TIERenderOperation operation) {
    const TRect& src = plan.src;
    const TRect& area = plan.area;
    const TRect& part = plan.part;
    const size_t count = static_cast<size_t>(area.Width()) * area.Height();
    std::vector<uint8_t> color(count * 3);
    if (source.PixelFormat() == ie24RGB) {
        SamplePlane(source.Bits(), source.RowLen(), 3, src, plan.w, plan.h, part, filter, color.data());
    } else {
        TIEBitmap rgb(src.Width(), src.Height(), ie24RGB);
        for (int y = 0; y < src.Height(); ++y) {
            iepixels::ConvertRow(source.PixelAddress(src.Left, src.Top + y), source.PixelFormat(),
                                 rgb.Scanline(y), ie24RGB, src.Width());
        }
        SamplePlane(rgb.Bits(), rgb.RowLen(), 3, TRect(0, 0, src.Width(), src.Height()), plan.w, plan.h, part,
                    filter, color.data());
    }
    std::vector<uint8_t> alpha;
    if (const TIEBitmap* sourceAlpha = plan.sourceAlpha) {
        alpha.resize(count);
        SamplePlane(sourceAlpha->Bits(), sourceAlpha->RowLen(), 1, src, plan.w, plan.h, part, filter,
                    alpha.data());
    }
    TIEBitmap* destAlpha = plan.destAlpha;
    const float coverage = plan.coverage;
    const TIEPixelFormat dpf = dest.PixelFormat();
    const int dbpp = dest.BytesPerPixel();
    bool translucent = false;
    size_t i = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        uint8_t* out = dest.PixelAddress(area.Left, y);
        uint8_t* outAlpha = destAlpha ? destAlpha->PixelAddress(area.Left, y) : nullptr;
        for (int x = area.Left; x < area.Right; ++x, ++i, out += dbpp) {
            const float a = coverage * (alpha.empty() ? 1.0f : alpha[i] / 255.0f);
            const TRGB s{color[3 * i], color[3 * i + 1], color[3 * i + 2]};
            const TRGB d = iepixels::ReadRGB(out, dpf);
            const TRGB b = BlendPixel(operation, s, d);
            if (outAlpha) {
                // Source over destination, both with their own coverage.
                const float da = outAlpha[x - area.Left] / 255.0f;
                const float oa = a + da * (1.0f - a);
                if (oa > 0) {
                    auto mix = [&](uint8_t bc, uint8_t dc) {
                        return static_cast<uint8_t>(std::lrintf((bc * a + dc * da * (1.0f - a)) / oa));
                    };
                    iepixels::WriteRGB(out, dpf, {mix(b.b, d.b), mix(b.g, d.g), mix(b.r, d.r)});
                }
                const auto stored = static_cast<uint8_t>(std::lrintf(oa * 255.0f));
                translucent |= stored < 255;
                outAlpha[x - area.Left] = stored;
                continue;
            }
            if (a >= 1.0f) {
                iepixels::WriteRGB(out, dpf, b);
                continue;
            }
            auto mix = [&](uint8_t bc, uint8_t dc) {
                return static_cast<uint8_t>(std::lrintf(dc + a * (bc - dc)));
            };
            iepixels::WriteRGB(out, dpf, {mix(b.b, d.b), mix(b.g, d.g), mix(b.r, d.r)});
        }
    }
    if (destAlpha && translucent) {
        destAlpha->SetFull(false);
    }
}

// The routes: rows of the drawing come from the source (same size) or from sampled bands (scaled), and go
// through the row forms into the destination.
void RenderRoutes(const TIEBitmap& source, TIEBitmap& dest, const TRenderPlan& plan, TResampleFilter filter,
                  TIERenderOperation operation) {
    using namespace ieblend;
    const TRect& src = plan.src;
    const TRect& area = plan.area;
    const TRect& part = plan.part;
    const int n = area.Width();
    const int coverage = static_cast<int>(std::lrint(plan.coverage * 255.0f));
    const TIEBitmap* sourceAlpha = plan.sourceAlpha;
    const bool scaled = plan.w != src.Width() || plan.h != src.Height();
    const TIEPixelFormat spf = source.PixelFormat();
    const bool direct = spf == ie24RGB || spf == ie32RGB;
    const int dbpp = dest.BytesPerPixel();
    const TBlendRowProc blendRow = BlendRowOf(operation);

    // A scaled source of another format is sampled from a 24-bit copy of its rectangle.
    const TIEBitmap* sampled = &source;
    TRect sampledRect = src;
    TIEBitmap converted;
    if (scaled && !direct) {
        converted.Allocate(src.Width(), src.Height(), ie24RGB);
        for (int y = 0; y < src.Height(); ++y) {
            iepixels::ConvertRow(source.PixelAddress(src.Left, src.Top + y), spf, converted.Scanline(y),
                                 ie24RGB, src.Width());
        }
        sampled = &converted;
        sampledRect = TRect(0, 0, src.Width(), src.Height());
    }
    const int sbpp = scaled ? sampled->BytesPerPixel() : (direct ? source.BytesPerPixel() : 3);
    const size_t colorRow = static_cast<size_t>(n) * sbpp;
    uint8_t* bandColor = scaled ? tSampledColor.Get(colorRow * kBandRows) : nullptr;
    uint8_t* bandAlpha =
        scaled && sourceAlpha ? tSampledAlpha.Get(static_cast<size_t>(n) * kBandRows) : nullptr;
    uint8_t* sourceRow = tSourceRow.Get(static_cast<size_t>(n) * 4);
    uint8_t* destRow = tDestRow.Get(static_cast<size_t>(n) * 3);

    bool translucent = false;
    for (int band = 0; band < area.Height(); band += kBandRows) {
        const int rows = std::min(kBandRows, area.Height() - band);
        if (scaled) {
            const TRect bandPart(part.Left, part.Top + band, part.Right, part.Top + band + rows);
            SamplePlane(sampled->Bits(), sampled->RowLen(), sbpp, sampledRect, plan.w, plan.h, bandPart,
                        filter, bandColor);
            if (sourceAlpha) {
                SamplePlane(sourceAlpha->Bits(), sourceAlpha->RowLen(), 1, src, plan.w, plan.h, bandPart,
                            filter, bandAlpha);
            }
        }
        for (int r = 0; r < rows; ++r) {
            const int y = area.Top + band + r;
            const uint8_t* s;
            const uint8_t* a = nullptr;
            int bpp = sbpp;
            if (scaled) {
                s = bandColor + colorRow * r;
                a = bandAlpha ? bandAlpha + static_cast<size_t>(n) * r : nullptr;
            } else {
                const int sx = src.Left + part.Left, sy = src.Top + part.Top + band + r;
                s = source.PixelAddress(sx, sy);
                if (!direct) {
                    iepixels::ConvertRow(s, spf, sourceRow, ie24RGB, n);
                    s = sourceRow;
                }
                a = sourceAlpha ? sourceAlpha->PixelAddress(sx, sy) : nullptr;
            }
            uint8_t* d = dest.PixelAddress(area.Left, y);
            if (blendRow) {
                // The operation's colour, from the destination as it is, then mixed by coverage.
                const uint8_t* d3 = d;
                if (dbpp != 3) {
                    CopyRow(d, dbpp, destRow, 3, n);
                    d3 = destRow;
                }
                if (bpp != 3) {
                    CopyRow(s, bpp, sourceRow, 3, n);
                    s = sourceRow;
                    bpp = 3;
                }
                blendRow(s, d3, sourceRow, n);
                s = sourceRow;
            }
            if (plan.destAlpha) {
                uint8_t* da = plan.destAlpha->PixelAddress(area.Left, y);
                if (!a && coverage == 255) {
                    CopyRow(s, bpp, d, dbpp, n);
                    std::memset(da, 255, static_cast<size_t>(n));
                } else {
                    translucent |= MixRowOver(s, bpp, a, coverage, d, dbpp, da, n);
                }
            } else if (!a && coverage == 255) {
                CopyRow(s, bpp, d, dbpp, n);
            } else {
                MixRow(s, bpp, a, coverage, d, dbpp, n);
            }
        }
    }
    if (plan.destAlpha && translucent) {
        plan.destAlpha->SetFull(false);
    }
}

}  // namespace

void SetCompositeRoutesEnabled(bool enabled) {
    gRoutesEnabled = enabled;
}

void TIEBitmap::RenderToTIEBitmap(TIEBitmap& dest, int xDst, int yDst, int dxDst, int dyDst, int xSrc,
                                  int ySrc, int dxSrc, int dySrc, bool enableAlpha, bool solidBackground,
                                  int transparency, TResampleFilter filter, TIERenderOperation operation,
                                  double opacity, std::optional<TRect> clip) const {
    if (IsEmpty() || dest.IsEmpty() || dxDst <= 0 || dyDst <= 0 || dxSrc <= 0 || dySrc <= 0) {
        return;
    }
    TRenderPlan plan;
    plan.coverage =
        static_cast<float>(std::clamp(transparency, 0, 255) / 255.0 * std::clamp(opacity, 0.0, 1.0));
    if (plan.coverage <= 0) {
        return;
    }
    // A source rectangle reaching beyond this bitmap shrinks, and the drawn rectangle with it.
    const TRect srcAsked = Bounds(xSrc, ySrc, dxSrc, dySrc);
    if (!IntersectRect(plan.src, srcAsked, TRect(0, 0, FWidth, FHeight))) {
        return;
    }
    const TRect& src = plan.src;
    const double kx = double(dxDst) / dxSrc, ky = double(dyDst) / dySrc;
    const int x0 = xDst + static_cast<int>(std::lrint((src.Left - xSrc) * kx));
    const int y0 = yDst + static_cast<int>(std::lrint((src.Top - ySrc) * ky));
    plan.w = static_cast<int>(std::lrint(src.Width() * kx));
    plan.h = static_cast<int>(std::lrint(src.Height() * ky));
    if (plan.w <= 0 || plan.h <= 0) {
        return;
    }
    TRect& area = plan.area;
    if (!IntersectRect(area, Bounds(x0, y0, plan.w, plan.h), TRect(0, 0, dest.Width(), dest.Height()))) {
        return;
    }
    if (clip && !IntersectRect(area, area, TRect(clip->Left, clip->Top, clip->Right + 1, clip->Bottom + 1))) {
        return;
    }
    // The part of the w x h drawing that is written, in its own coordinates.
    plan.part = Bounds(area.Left - x0, area.Top - y0, area.Width(), area.Height());
    if (enableAlpha && FAlpha && !FAlpha->Full() && FAlpha->Width() == FWidth &&
        FAlpha->Height() == FHeight) {
        plan.sourceAlpha = FAlpha.get();
    }
    if (!solidBackground && dest.FAlpha && dest.FAlpha->Width() == dest.Width() &&
        dest.FAlpha->Height() == dest.Height()) {
        plan.destAlpha = dest.FAlpha.get();
    }
    const bool routed = dest.FPixelFormat == ie24RGB || dest.FPixelFormat == ie32RGB;
    if (routed && gRoutesEnabled.load(std::memory_order_relaxed)) {
        RenderRoutes(*this, dest, plan, filter, operation);
    } else {
        RenderGeneral(*this, dest, plan, filter, operation);
    }
}

}  // namespace brv
