#include "platform/imagepack/IEProcessing.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/imagepack/IEPixels.h"
#include "platform/ipp/Kernels.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"
#include "rtl/Parallel.h"

namespace brv {

namespace {

struct TFreeKernelMemory {
    void operator()(void* p) const { kernels::Free(p); }
};
using TKernelBlock = std::unique_ptr<uint8_t, TFreeKernelMemory>;

TKernelBlock KernelAlloc(size_t bytes) {
    return TKernelBlock(static_cast<uint8_t*>(kernels::Malloc(bytes)));
}

// Sine and cosine of an angle in degrees as the program takes them: radians in single precision, the
// functions in double, quarter turns exact.
void SinCos(double angle, double& s, double& c) {
    double a = std::fmod(angle, 360.0);
    if (a < 0) {
        a += 360.0;
    }
    if (a == 0 || a == 90 || a == 180 || a == 270) {
        const int q = static_cast<int>(a) / 90;
        static constexpr int kSin[4] = {0, 1, 0, -1};
        static constexpr int kCos[4] = {1, 0, -1, 0};
        s = kSin[q];
        c = kCos[q];
        return;
    }
    const double r = DegToRadF(angle);
    s = std::sin(r);
    c = std::cos(r);
}

// The working form of a format for filtered resampling: 8-bit channels.
TIEPixelFormat EightBitForm(TIEPixelFormat pf) {
    return pf == ie48RGB ? ie24RGB : pf;
}

void ResampleNearest(const TIEBitmap& src, TIEBitmap& dst) {
    const int bpp = dst.BytesPerPixel();
    std::vector<int> xs(static_cast<size_t>(dst.Width()));
    for (int x = 0; x < dst.Width(); ++x) {
        xs[x] = static_cast<int>(static_cast<int64_t>(x) * src.Width() / dst.Width());
    }
    for (int y = 0; y < dst.Height(); ++y) {
        const uint8_t* in =
            src.Scanline(static_cast<int>(static_cast<int64_t>(y) * src.Height() / dst.Height()));
        uint8_t* out = dst.Scanline(y);
        for (int x = 0; x < dst.Width(); ++x) {
            std::memcpy(out + x * bpp, in + static_cast<ptrdiff_t>(xs[x]) * bpp, static_cast<size_t>(bpp));
        }
    }
}

// Linear interpolation at pixel centres, the edges repeated.
void ResampleLinear(const TIEBitmap& src, TIEBitmap& dst) {
    const int C = dst.BytesPerPixel();
    const double sx = double(src.Width()) / dst.Width();
    const double sy = double(src.Height()) / dst.Height();
    struct TTap {
        int i0, i1;
        float f;
    };
    auto taps = [](int count, double scale, int limit) {
        std::vector<TTap> t(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const double p = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(limit - 1));
            const int i0 = static_cast<int>(p);
            t[i] = {i0, std::min(i0 + 1, limit - 1), static_cast<float>(p - i0)};
        }
        return t;
    };
    const auto tx = taps(dst.Width(), sx, src.Width());
    const auto ty = taps(dst.Height(), sy, src.Height());
    for (int y = 0; y < dst.Height(); ++y) {
        const uint8_t* r0 = src.Scanline(ty[y].i0);
        const uint8_t* r1 = src.Scanline(ty[y].i1);
        const float fy = ty[y].f;
        uint8_t* out = dst.Scanline(y);
        for (int x = 0; x < dst.Width(); ++x) {
            const TTap& t = tx[x];
            for (int c = 0; c < C; ++c) {
                const float top = r0[t.i0 * C + c] + t.f * (r0[t.i1 * C + c] - r0[t.i0 * C + c]);
                const float bottom = r1[t.i0 * C + c] + t.f * (r1[t.i1 * C + c] - r1[t.i0 * C + c]);
                out[x * C + c] = static_cast<uint8_t>(std::lrintf(top + fy * (bottom - top)));
            }
        }
    }
}

template <typename T>
void RotateSamples(const TIEBitmap& src, TIEBitmap& dst, double s, double c, bool smooth,
                   const uint8_t* background) {
    const int bpp = src.BytesPerPixel();
    const int C = bpp / static_cast<int>(sizeof(T));
    const int W = src.Width(), H = src.Height();
    const double hw = W / 2.0, hh = H / 2.0, dhw = dst.Width() / 2.0, dhh = dst.Height() / 2.0;
    for (int Y = 0; Y < dst.Height(); ++Y) {
        uint8_t* out = dst.Scanline(Y);
        const double v = Y + 0.5 - dhh;
        for (int X = 0; X < dst.Width(); ++X, out += bpp) {
            const double u = X + 0.5 - dhw;
            // Source position in pixel-centre coordinates.
            const double px = c * u - s * v + hw - 0.5;
            const double py = s * u + c * v + hh - 0.5;
            if (!smooth) {
                const double fx = std::floor(px + 0.5), fy = std::floor(py + 0.5);
                if (fx < 0 || fy < 0 || fx >= W || fy >= H) {
                    std::memcpy(out, background, static_cast<size_t>(bpp));
                } else {
                    std::memcpy(out, src.PixelAddress(static_cast<int>(fx), static_cast<int>(fy)),
                                static_cast<size_t>(bpp));
                }
                continue;
            }
            if (px < -0.5 || py < -0.5 || px >= W - 0.5 || py >= H - 0.5) {
                std::memcpy(out, background, static_cast<size_t>(bpp));
                continue;
            }
            const double cx = std::clamp(px, 0.0, double(W - 1)), cy = std::clamp(py, 0.0, double(H - 1));
            const int x0 = static_cast<int>(cx), y0 = static_cast<int>(cy);
            const double ax = cx - x0, ay = cy - y0;
            const int x1 = std::min(x0 + 1, W - 1), y1 = std::min(y0 + 1, H - 1);
            const auto* p00 = reinterpret_cast<const T*>(src.PixelAddress(x0, y0));
            const auto* p01 = reinterpret_cast<const T*>(src.PixelAddress(x1, y0));
            const auto* p10 = reinterpret_cast<const T*>(src.PixelAddress(x0, y1));
            const auto* p11 = reinterpret_cast<const T*>(src.PixelAddress(x1, y1));
            T value[4];
            for (int k = 0; k < C; ++k) {
                const double top = p00[k] + ax * (p01[k] - p00[k]);
                const double bottom = p10[k] + ax * (p11[k] - p10[k]);
                value[k] = static_cast<T>(std::lrint(top + ay * (bottom - top)));
            }
            std::memcpy(out, value, static_cast<size_t>(bpp));
        }
    }
}

// Runs rows(y0, y1) over bands of rows on the parallel loop; every row is computed the same way whichever
// thread takes it, so the result does not depend on the number of threads.
void ForRowBands(int h, const std::function<void(int, int)>& rows) {
    constexpr int kRows = 32;
    TParallel::For(0, (h - 1) / kRows, [&](int band) { rows(band * kRows, std::min(h, (band + 1) * kRows)); });
}

// A plane of floats, w by h, for the soft shadow. Every value is written before it is read, so the plane is
// not cleared. A large plane is mapped in huge pages where the system allows: its first touch, made by the
// row bands on the worker threads, then faults once per 2 MiB rather than once per 4 KiB.
class TFloatPlane {
public:
    TFloatPlane(int w, int h) : FCount(static_cast<size_t>(w) * static_cast<size_t>(h)) {
        FBytes = std::max<size_t>(FCount * sizeof(float), sizeof(float));
        if (FBytes >= kMapped) {
            void* p = mmap(nullptr, FBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) {
                throw EOutOfMemory(QStringLiteral("Out of memory"));
            }
            madvise(p, FBytes, MADV_HUGEPAGE);  // advice only
            FData = static_cast<float*>(p);
        } else {
            FData = static_cast<float*>(std::malloc(FBytes));
            if (FData == nullptr) {
                throw EOutOfMemory(QStringLiteral("Out of memory"));
            }
        }
    }
    ~TFloatPlane() {
        if (FBytes >= kMapped) {
            munmap(FData, FBytes);
        } else {
            std::free(FData);
        }
    }
    TFloatPlane(const TFloatPlane&) = delete;
    TFloatPlane& operator=(const TFloatPlane&) = delete;

    float* data() { return FData; }
    const float* data() const { return FData; }
    size_t size() const { return FCount; }

private:
    static constexpr size_t kMapped = 4u << 20;
    float* FData = nullptr;
    size_t FCount = 0;
    size_t FBytes = 0;
};

// The vertical pass for rows [y0, y1): plane from tmp, leaving out pixels under an opaque skip pixel.
void BlurColumns(TFloatPlane& plane, const TFloatPlane& tmp, const std::vector<float>& k, int half, int w,
                 int h, const TIEBitmap* skip, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        float* out = plane.data() + static_cast<size_t>(y) * w;
        const uint8_t* skipRow = skip != nullptr ? skip->Scanline(y) : nullptr;
        auto skipped = [&](int x) { return skipRow != nullptr && skipRow[x] == 255; };
        for (int x0 = 0; x0 < w;) {
            if (skipped(x0)) {
                ++x0;
                continue;
            }
            int x1 = x0;
            while (x1 < w && !skipped(x1)) {
                ++x1;
            }
            std::fill(out + x0, out + x1, 0.0f);
            for (int i = std::max(-half, -y); i <= std::min(half, h - 1 - y); ++i) {
                const float weight = k[i + half];
                const float* row = tmp.data() + static_cast<size_t>(y + i) * w;
                for (int x = x0; x < x1; ++x) {
                    out[x] += weight * row[x];
                }
            }
            x0 = x1;
        }
    }
}

// Separable Gaussian blur of a plane of floats; outside the plane counts as 0. With skip, the samples
// where skip (an 8-bit plane of the same size) is 255 are not needed by the caller and keep their input
// value instead of the blurred one.
void GaussianBlur(TFloatPlane& plane, int w, int h, double radius, const TIEBitmap* skip = nullptr) {
    if (radius <= 0) {
        return;
    }
    const double sigma = std::max(radius / 2.0, 0.3);
    const int half = static_cast<int>(std::ceil(radius));
    std::vector<float> k(static_cast<size_t>(2 * half + 1));
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        sum += k[i + half] = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
    }
    for (float& v : k) {
        v = static_cast<float>(v / sum);
    }
    TFloatPlane tmp(w, h);
    // Both passes add the taps tap by tap over a whole run of a row (each sample still sums its taps in
    // ascending order), so that the inner loops run over contiguous memory. The vertical pass reads tmp at a
    // column only within half rows of a sample it computes: the horizontal pass leaves out the columns that
    // no such sample needs. Each computed run of tmp starts from 0 in its own band, which also makes the
    // bands touch their rows' pages first.
    ForRowBands(h, [&](int y0, int y1) {
        auto blurRun = [&](const float* in, float* out, int xa, int xb) {
            std::fill(out + xa, out + xb, 0.0f);
            for (int i = -half; i <= half; ++i) {
                const float weight = k[i + half];
                for (int x = std::max(xa, -i); x < std::min(xb, w - i); ++x) {
                    out[x] += weight * in[x + i];
                }
            }
        };
        // needed[x]: how many rows of the current window of half rows either side compute column x.
        std::vector<uint32_t> needed;
        auto count = [&](int y, uint32_t add) {
            const uint8_t* row = skip->Scanline(y);
            for (int x = 0; x < w; ++x) {
                needed[x] += row[x] != 255 ? add : 0u;
            }
        };
        if (skip != nullptr) {
            // The window of the row before the band; each row then slides it on by one.
            needed.assign(static_cast<size_t>(w), 0);
            for (int y = std::max(0, y0 - 1 - half); y <= std::min(h - 1, y0 - 1 + half); ++y) {
                count(y, 1);
            }
        }
        for (int y = y0; y < y1; ++y) {
            const float* in = plane.data() + static_cast<size_t>(y) * w;
            float* out = tmp.data() + static_cast<size_t>(y) * w;
            if (skip == nullptr) {
                blurRun(in, out, 0, w);
                continue;
            }
            if (y + half < h) {
                count(y + half, 1);
            }
            if (y - half - 1 >= 0) {
                count(y - half - 1, ~0u);  // adds -1
            }
            for (int xa = 0; xa < w;) {
                if (needed[xa] == 0) {
                    ++xa;
                    continue;
                }
                int xb = xa;
                while (xb < w && needed[xb] != 0) {
                    ++xb;
                }
                blurRun(in, out, xa, xb);
                xa = xb;
            }
        }
    });
    ForRowBands(h, [&](int y0, int y1) { BlurColumns(plane, tmp, k, half, w, h, skip, y0, y1); });
}

}  // namespace

bool ResampleRect8(const uint8_t* source, int sourceStep, int channels, const TRect& sourceRect, int dstWidth,
                   int dstHeight, const TRect& part, uint8_t* out, int outStep, bool super) {
    using namespace kernels;
    const TKSize s{sourceRect.Width(), sourceRect.Height()};
    const TKSize d{dstWidth, dstHeight};
    int32_t specSize = 0, initSize = 0;
    const int interpolation = super ? kInterpolationSuper : kInterpolationLanczos;
    Assert(ResizeGetSize(s, d, interpolation, specSize, initSize) == stsNoErr,
           QStringLiteral("ResizeGetSize"));
    TKernelBlock spec = KernelAlloc(static_cast<size_t>(specSize));
    if (!spec) {
        return false;
    }
    const TStatus init = super ? ResizeSuperInit(s, d, spec.get()) : ResizeLanczosInit(s, d, 3, spec.get());
    Assert(init == stsNoErr, QStringLiteral("ResizeInit"));
    TKBorder b;
    ResizeGetBorderSize(spec.get(), b);
    const TKPoint offset{part.Left, part.Top};
    const TKSize tile{part.Width(), part.Height()};
    TKPoint so;
    TKSize ss;
    Assert(ResizeGetSrcRoi(spec.get(), offset, tile, so, ss) == stsNoErr, QStringLiteral("ResizeGetSrcRoi"));
    // The widened source region, padded by repeating sourceRect's edge.
    const TRect region = Bounds(so.x - int(b.left), so.y - int(b.top), ss.width + int(b.left + b.right),
                                ss.height + int(b.top + b.bottom));
    TRect inside;
    if (!IntersectRect(inside, region, TRect(0, 0, s.width, s.height))) {
        return true;  // cannot happen: every window holds its centre
    }
    int step = 0;
    TKernelBlock padded(MallocImage(region.Width(), region.Height(), channels, step));
    int32_t bufferSize = 0;
    ResizeGetBufferSize(spec.get(), tile, channels, bufferSize);
    TKernelBlock buffer = KernelAlloc(static_cast<size_t>(bufferSize));
    if (!padded || !buffer) {
        return false;
    }
    for (int y = inside.Top; y < inside.Bottom; ++y) {
        std::memcpy(padded.get() + static_cast<ptrdiff_t>(y - region.Top) * step +
                        static_cast<ptrdiff_t>(inside.Left - region.Left) * channels,
                    source + static_cast<ptrdiff_t>(sourceRect.Top + y) * sourceStep +
                        static_cast<ptrdiff_t>(sourceRect.Left + inside.Left) * channels,
                    static_cast<size_t>(inside.Width()) * channels);
    }
    uint8_t* innerStart = padded.get() + static_cast<ptrdiff_t>(inside.Top - region.Top) * step +
                          static_cast<ptrdiff_t>(inside.Left - region.Left) * channels;
    ReplicateBorder(innerStart, step, channels, channels, {inside.Width(), inside.Height()},
                    {region.Width(), region.Height()}, inside.Top - region.Top, inside.Left - region.Left);
    const uint8_t* first =
        padded.get() + static_cast<ptrdiff_t>(b.top) * step + static_cast<ptrdiff_t>(b.left) * channels;
    return Resize(first, step, out, outStep, offset, tile, channels, spec.get(), buffer.get()) == stsNoErr;
}

void ResampleBitmapOwn(const TIEBitmap& source, TIEBitmap& dest, TResampleFilter filter) {
    Assert(!source.IsEmpty() && !dest.IsEmpty(), QStringLiteral("ResampleBitmap of an empty bitmap"));
    const TIEBitmap* src = &source;
    TIEBitmap converted;
    if (source.PixelFormat() != dest.PixelFormat()) {
        converted.Assign(source);
        converted.RemoveAlphaChannel();
        converted.SetPixelFormat(dest.PixelFormat());
        src = &converted;
    }
    if (filter == rfNone) {
        ResampleNearest(*src, dest);
        return;
    }
    // Filtered resampling works on 8-bit channels; 16-bit pictures pass through their 8-bit form.
    const TIEPixelFormat form = EightBitForm(dest.PixelFormat());
    TIEBitmap src8, dst8;
    if (form != src->PixelFormat()) {
        src8.Assign(*src);
        src8.RemoveAlphaChannel();
        src8.SetPixelFormat(form);
        src = &src8;
    }
    TIEBitmap* out = &dest;
    if (form != dest.PixelFormat()) {
        dst8.Allocate(dest.Width(), dest.Height(), form);
        out = &dst8;
    }
    if (filter == rfFastLinear) {
        ResampleLinear(*src, *out);
    } else if (!ResampleRect8(src->Bits(), src->RowLen(), src->BytesPerPixel(),
                              TRect(0, 0, src->Width(), src->Height()), out->Width(), out->Height(),
                              TRect(0, 0, out->Width(), out->Height()), out->Bits(), out->RowLen(), false)) {
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    }
    if (out != &dest) {
        for (int y = 0; y < dest.Height(); ++y) {
            iepixels::ConvertRow(out->Scanline(y), form, dest.Scanline(y), dest.PixelFormat(), dest.Width());
        }
    }
}

void RotateBitmapOwn(TIEBitmap& bitmap, double angle, bool smooth, TColor background) {
    if (bitmap.IsEmpty()) {
        return;
    }
    double s, c;
    SinCos(angle, s, c);
    const int W = bitmap.Width(), H = bitmap.Height();
    const int dw = static_cast<int>(Round(std::fabs(W * c) + std::fabs(H * s)));
    const int dh = static_cast<int>(Round(std::fabs(W * s) + std::fabs(H * c)));
    TIEBitmap rotated(dw, dh, bitmap.PixelFormat());
    uint8_t fill[8];
    ColorToPixelBytes(background, bitmap.PixelFormat(), fill);
    if (bitmap.PixelFormat() == ie48RGB) {
        RotateSamples<uint16_t>(bitmap, rotated, s, c, smooth, fill);
    } else {
        RotateSamples<uint8_t>(bitmap, rotated, s, c, smooth, fill);
    }
    const bool wasFull = bitmap.Full();
    bitmap.MovePixelsFrom(rotated);
    // Only a quarter turn can keep an opaque plane opaque; the others bring in the background at the corners.
    if (wasFull && std::fmod(angle, 90.0) == 0.0) {
        bitmap.SyncFull();
    }
}

void AddSoftShadow(TIEBitmap& bitmap, double radius, int offsetX, int offsetY, int intensity, TColor color) {
    if (bitmap.IsEmpty()) {
        return;
    }
    const int w = bitmap.Width(), h = bitmap.Height();
    TIEBitmap* alpha = bitmap.AlphaChannel();
    // The alpha channel moved by the offset; what the move uncovers is 0.
    TFloatPlane shadow(w, h);
    ForRowBands(h, [&](int y0, int y1) {
        const int x0 = std::clamp(offsetX, 0, w);
        const int x1 = std::clamp(w + offsetX, x0, w);
        for (int y = y0; y < y1; ++y) {
            float* out = shadow.data() + static_cast<size_t>(y) * w;
            if (y < offsetY || y >= h + offsetY) {
                std::fill(out, out + w, 0.0f);
                continue;
            }
            const uint8_t* a = alpha->Scanline(y - offsetY);
            std::fill(out, out + x0, 0.0f);
            for (int x = x0; x < x1; ++x) {
                out[x] = a[x - offsetX] / 255.0f;
            }
            std::fill(out + x1, out + w, 0.0f);
        }
    });
    // Under an opaque pixel the shadow does not show: its blurred value is not needed.
    GaussianBlur(shadow, w, h, radius, alpha);
    const float strength = std::clamp(intensity, 0, 100) / 100.0f;
    const TRGB sc = ColorToRGB(color);
    ForRowBands(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* a = alpha->Scanline(y);
            for (int x = 0; x < w; ++x) {
                const float fa = a[x] / 255.0f;
                const float fs = shadow.data()[static_cast<size_t>(y) * w + x] * strength * (1.0f - fa);
                const float outA = fa + fs;
                // Without shadow under it a pixel keeps its colour and alpha.
                if (outA <= 0.0f || fs == 0.0f) {
                    continue;
                }
                const TRGB p = bitmap.Pixel(x, y);
                auto mix = [&](uint8_t pc, uint8_t shade) {
                    return static_cast<uint8_t>(std::lrintf((pc * fa + shade * fs) / outA));
                };
                bitmap.SetPixel(x, y, {mix(p.b, sc.b), mix(p.g, sc.g), mix(p.r, sc.r)});
                a[x] = static_cast<uint8_t>(std::lrintf(outA * 255.0f));
            }
        }
    });
    alpha->SyncFull();
}

}  // namespace brv
