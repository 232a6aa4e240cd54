// Scaled drawing of one bitmap into another: sampling of the source rectangle onto the destination area,
// then the blend operation and coverage per pixel.
#include <algorithm>
#include <cmath>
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

template <int C>
void SampleAxes(const uint8_t* bits, int step, const std::vector<TAxisTap>& tx,
                const std::vector<TAxisTap>& ty, uint8_t* out) {
    for (size_t y = 0; y < ty.size(); ++y) {
        const uint8_t* r0 = bits + static_cast<ptrdiff_t>(ty[y].i0) * step;
        const uint8_t* r1 = bits + static_cast<ptrdiff_t>(ty[y].i1) * step;
        const float fy = ty[y].f;
        for (const TAxisTap& t : tx) {
            for (int c = 0; c < C; ++c) {
                const float a = r0[t.i0 * C + c], b = r0[t.i1 * C + c];
                const float d = r1[t.i0 * C + c], e = r1[t.i1 * C + c];
                const float top = a + t.f * (b - a), bottom = d + t.f * (e - d);
                *out++ = static_cast<uint8_t>(std::lrintf(top + fy * (bottom - top)));
            }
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
    } else {
        SampleAxes<3>(bits, step, tx, ty, out);
    }
}

}  // namespace

void TIEBitmap::RenderToTIEBitmap(TIEBitmap& dest, int xDst, int yDst, int dxDst, int dyDst, int xSrc,
                                  int ySrc, int dxSrc, int dySrc, bool enableAlpha, bool solidBackground,
                                  int transparency, TResampleFilter filter, TIERenderOperation operation,
                                  double opacity, std::optional<TRect> clip) const {
    if (IsEmpty() || dest.IsEmpty() || dxDst <= 0 || dyDst <= 0 || dxSrc <= 0 || dySrc <= 0) {
        return;
    }
    const float coverage =
        static_cast<float>(std::clamp(transparency, 0, 255) / 255.0 * std::clamp(opacity, 0.0, 1.0));
    if (coverage <= 0) {
        return;
    }
    // A source rectangle reaching beyond this bitmap shrinks, and the drawn rectangle with it.
    const TRect srcAsked = Bounds(xSrc, ySrc, dxSrc, dySrc);
    TRect src;
    if (!IntersectRect(src, srcAsked, TRect(0, 0, FWidth, FHeight))) {
        return;
    }
    const double kx = double(dxDst) / dxSrc, ky = double(dyDst) / dySrc;
    const int x0 = xDst + static_cast<int>(std::lrint((src.Left - xSrc) * kx));
    const int y0 = yDst + static_cast<int>(std::lrint((src.Top - ySrc) * ky));
    const int w = static_cast<int>(std::lrint(src.Width() * kx));
    const int h = static_cast<int>(std::lrint(src.Height() * ky));
    if (w <= 0 || h <= 0) {
        return;
    }
    TRect area;
    if (!IntersectRect(area, Bounds(x0, y0, w, h), TRect(0, 0, dest.Width(), dest.Height()))) {
        return;
    }
    if (clip && !IntersectRect(area, area, TRect(clip->Left, clip->Top, clip->Right + 1, clip->Bottom + 1))) {
        return;
    }
    // The part of the w x h drawing that is written, in its own coordinates.
    const TRect part = Bounds(area.Left - x0, area.Top - y0, area.Width(), area.Height());
    const size_t count = static_cast<size_t>(area.Width()) * area.Height();

    std::vector<uint8_t> color(count * 3);
    if (FPixelFormat == ie24RGB) {
        SamplePlane(FBits, FRowLen, 3, src, w, h, part, filter, color.data());
    } else {
        TIEBitmap rgb(src.Width(), src.Height(), ie24RGB);
        for (int y = 0; y < src.Height(); ++y) {
            iepixels::ConvertRow(PixelAddress(src.Left, src.Top + y), FPixelFormat, rgb.Scanline(y), ie24RGB,
                                 src.Width());
        }
        SamplePlane(rgb.Bits(), rgb.RowLen(), 3, TRect(0, 0, src.Width(), src.Height()), w, h, part, filter,
                    color.data());
    }
    std::vector<uint8_t> alpha;
    if (enableAlpha && FAlpha && !FAlpha->Full() && FAlpha->Width() == FWidth &&
        FAlpha->Height() == FHeight) {
        alpha.resize(count);
        SamplePlane(FAlpha->Bits(), FAlpha->RowLen(), 1, src, w, h, part, filter, alpha.data());
    }

    TIEBitmap* destAlpha = nullptr;
    if (!solidBackground && dest.FAlpha && dest.FAlpha->Width() == dest.Width() &&
        dest.FAlpha->Height() == dest.Height()) {
        destAlpha = dest.FAlpha.get();
    }
    const int dbpp = dest.BytesPerPixel();
    bool translucent = false;
    size_t i = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        uint8_t* out = dest.PixelAddress(area.Left, y);
        uint8_t* outAlpha = destAlpha ? destAlpha->PixelAddress(area.Left, y) : nullptr;
        for (int x = area.Left; x < area.Right; ++x, ++i, out += dbpp) {
            const float a = coverage * (alpha.empty() ? 1.0f : alpha[i] / 255.0f);
            const TRGB s{color[3 * i], color[3 * i + 1], color[3 * i + 2]};
            const TRGB d = iepixels::ReadRGB(out, dest.FPixelFormat);
            const TRGB b = BlendPixel(operation, s, d);
            if (outAlpha) {
                // Source over destination, both with their own coverage.
                const float da = outAlpha[x - area.Left] / 255.0f;
                const float oa = a + da * (1.0f - a);
                if (oa > 0) {
                    auto mix = [&](uint8_t bc, uint8_t dc) {
                        return static_cast<uint8_t>(std::lrintf((bc * a + dc * da * (1.0f - a)) / oa));
                    };
                    iepixels::WriteRGB(out, dest.FPixelFormat, {mix(b.b, d.b), mix(b.g, d.g), mix(b.r, d.r)});
                }
                const auto stored = static_cast<uint8_t>(std::lrintf(oa * 255.0f));
                translucent |= stored < 255;
                outAlpha[x - area.Left] = stored;
                continue;
            }
            if (a >= 1.0f) {
                iepixels::WriteRGB(out, dest.FPixelFormat, b);
                continue;
            }
            auto mix = [&](uint8_t bc, uint8_t dc) {
                return static_cast<uint8_t>(std::lrintf(dc + a * (bc - dc)));
            };
            iepixels::WriteRGB(out, dest.FPixelFormat, {mix(b.b, d.b), mix(b.g, d.g), mix(b.r, d.r)});
        }
    }
    if (destAlpha && translucent) {
        destAlpha->SetFull(false);
    }
}

}  // namespace brv
