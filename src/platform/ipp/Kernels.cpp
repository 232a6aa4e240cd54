#include "platform/ipp/Kernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ipp/KernelsVector.h"
#include "rtl/KeptBuffers.h"

namespace brv::kernels {

namespace {

constexpr size_t kAlignment = 64;
constexpr uint32_t kResizeMagic = 0x5A495352;  // "RSIZ"
constexpr uint32_t kWarpMagic = 0x50524157;    // "WARP"

std::atomic<bool> gVectorPath{true};

// A resize plan: this header, then for each axis the first source index of every destination
// index (int32) and its taps weights (float). Weights of one destination index sum to 1; windows are of a
// fixed length per axis (shorter windows are padded with zero weights at their end).
struct TResizeSpec {
    uint32_t magic;
    int32_t interpolation;
    TKSize src, dst;
    int32_t tapsX, tapsY;
    TKBorder border;
    uint32_t offFirstX, offWeightX, offFirstY, offWeightY;
};

struct TWarpSpec {
    uint32_t magic;
    TKSize src, dst;
    double forward[2][3];
    double inverse[2][3];
    int32_t channels;
};

size_t AlignUp(size_t v, size_t a) {
    return (v + a - 1) / a * a;
}

// ---- Axis tables ----

// Super sampling: destination index x covers the source interval [x*n/m, (x+1)*n/m); each source pixel
// weighs by its overlap with that interval. Computed in exact integer units of 1/m. A window that would reach
// past the last source pixel starts earlier, its first taps weighing nothing, so that no tile needs pixels
// from beyond the source (which would be copied out with the border repeated).
int SuperTaps(int n, int m) {
    int taps = 1;
    for (int x = 0; x < m; ++x) {
        const int64_t first = static_cast<int64_t>(x) * n / m;
        const int64_t last = (static_cast<int64_t>(x + 1) * n + m - 1) / m - 1;
        taps = std::max<int>(taps, static_cast<int>(last - first + 1));
    }
    return taps;
}

void SuperFill(int n, int m, int taps, int32_t* first, float* w) {
    for (int x = 0; x < m; ++x) {
        const int64_t lo = static_cast<int64_t>(x) * n;  // interval in units of 1/m
        const int64_t hi = static_cast<int64_t>(x + 1) * n;
        const int64_t f = std::min<int64_t>(lo / m, n - taps);
        first[x] = static_cast<int32_t>(f);
        for (int k = 0; k < taps; ++k) {
            const int64_t j = f + k;
            const int64_t overlap = std::min((j + 1) * m, hi) - std::max(j * m, lo);
            w[static_cast<size_t>(x) * taps + k] =
                overlap > 0 ? static_cast<float>(double(overlap) / n) : 0.0f;
        }
    }
}

// Super sampling of a window: destination index x covers [o + x*e/m, o + (x+1)*e/m) in source pixels, with
// a fractional start o and extent e; each source pixel weighs by its overlap with that interval.
double WindowEdge(double o, double e, int m, int x) {
    return o + e * x / m;
}

int SuperWindowTaps(double o, double e, int m) {
    int taps = 1;
    for (int x = 0; x < m; ++x) {
        const double first = std::floor(WindowEdge(o, e, m, x));
        const double last = std::ceil(WindowEdge(o, e, m, x + 1)) - 1;
        taps = std::max(taps, static_cast<int>(last - first) + 1);
    }
    return taps;
}

void SuperWindowFill(double o, double e, int m, int taps, int32_t* first, float* w) {
    for (int x = 0; x < m; ++x) {
        const double lo = WindowEdge(o, e, m, x);
        const double hi = WindowEdge(o, e, m, x + 1);
        const double f = std::floor(lo);
        first[x] = static_cast<int32_t>(f);
        for (int k = 0; k < taps; ++k) {
            const double j = f + k;
            const double overlap = std::min(j + 1, hi) - std::max(j, lo);
            w[static_cast<size_t>(x) * taps + k] =
                overlap > 0 ? static_cast<float>(overlap / (hi - lo)) : 0.0f;
        }
    }
}

// Lanczos: destination index x centres at (x + 0.5)*s - 0.5 in source pixels, s = n/m; the kernel is
// stretched by s when reducing so that it also low-passes.
struct TLanczosAxis {
    double scale, filterScale, support;
};

TLanczosAxis LanczosAxis(int n, int m, int lobes) {
    TLanczosAxis a;
    a.scale = double(n) / m;
    a.filterScale = std::max(1.0, a.scale);
    a.support = lobes * a.filterScale;
    return a;
}

int LanczosFirst(const TLanczosAxis& a, int x) {
    const double centre = (x + 0.5) * a.scale - 0.5;
    return static_cast<int>(std::floor(centre - a.support)) + 1;
}

int LanczosTaps(int n, int m, int lobes) {
    const TLanczosAxis a = LanczosAxis(n, m, lobes);
    int taps = 1;
    for (int x = 0; x < m; ++x) {
        const double centre = (x + 0.5) * a.scale - 0.5;
        const int last = static_cast<int>(std::ceil(centre + a.support)) - 1;
        taps = std::max(taps, last - LanczosFirst(a, x) + 1);
    }
    return taps;
}

// The taps of one destination index lie at t0 + i*step (step = 1/filterScale), so the two sines of each tap
// follow from those of t0 and of i*step by the angle sum: four sines and cosines per destination index and a
// table per axis instead of two sines per tap.
void LanczosFill(int n, int m, int lobes, int taps, int32_t* first, float* w) {
    const TLanczosAxis a = LanczosAxis(n, m, lobes);
    const double step = 1.0 / a.filterScale;
    std::vector<double> sinStep(static_cast<size_t>(taps)), cosStep(static_cast<size_t>(taps));
    std::vector<double> sinLobe(static_cast<size_t>(taps)), cosLobe(static_cast<size_t>(taps));
    for (int i = 0; i < taps; ++i) {
        const double angle = M_PI * i * step;
        sinStep[i] = std::sin(angle);
        cosStep[i] = std::cos(angle);
        sinLobe[i] = std::sin(angle / lobes);
        cosLobe[i] = std::cos(angle / lobes);
    }
    std::vector<double> k(static_cast<size_t>(taps));
    for (int x = 0; x < m; ++x) {
        const double centre = (x + 0.5) * a.scale - 0.5;
        const int f = LanczosFirst(a, x);
        const double t0 = (f - centre) / a.filterScale;
        const double s0 = std::sin(M_PI * t0), c0 = std::cos(M_PI * t0);
        const double s0l = std::sin(M_PI * t0 / lobes), c0l = std::cos(M_PI * t0 / lobes);
        double sum = 0;
        for (int i = 0; i < taps; ++i) {
            const double t = (f + i - centre) / a.filterScale;
            if (std::fabs(t) < 1e-12) {
                k[i] = 1.0;
            } else if (std::fabs(t) >= lobes) {
                k[i] = 0.0;
            } else {
                const double pt = M_PI * t;
                const double sinT = s0 * cosStep[i] + c0 * sinStep[i];
                const double sinTl = s0l * cosLobe[i] + c0l * sinLobe[i];
                k[i] = lobes * sinT * sinTl / (pt * pt);
            }
            sum += k[i];
        }
        first[x] = f;
        for (int i = 0; i < taps; ++i) {
            w[static_cast<size_t>(x) * taps + i] = static_cast<float>(k[i] / sum);
        }
    }
}

size_t ResizeSpecBytes(TKSize dst, int tapsX, int tapsY) {
    size_t size = AlignUp(sizeof(TResizeSpec), 16);
    size += AlignUp(sizeof(int32_t) * dst.width, 16) + AlignUp(sizeof(float) * dst.width * size_t(tapsX), 16);
    size +=
        AlignUp(sizeof(int32_t) * dst.height, 16) + AlignUp(sizeof(float) * dst.height * size_t(tapsY), 16);
    return size;
}

constexpr int kMaxLobes = 3;

bool ValidSize(TKSize s) {
    return s.width > 0 && s.height > 0;
}

// The borders and the places of the axis tables in a plan whose sizes and taps are set.
void LayOutTables(TResizeSpec& spec);

// A plan's record with its sizes and taps, its borders and the places of its tables, which are left to fill.
TResizeSpec& StartSpec(uint8_t* bytes, TKSize src, TKSize dst, int interpolation, int tapsX, int tapsY) {
    auto* spec = reinterpret_cast<TResizeSpec*>(bytes);
    spec->magic = kResizeMagic;
    spec->interpolation = interpolation;
    spec->src = src;
    spec->dst = dst;
    spec->tapsX = tapsX;
    spec->tapsY = tapsY;
    LayOutTables(*spec);
    return *spec;
}

void LayOutTables(TResizeSpec& spec) {
    spec.border.left = static_cast<uint32_t>((spec.tapsX - 1) / 2);
    spec.border.right = static_cast<uint32_t>(spec.tapsX - 1) - spec.border.left;
    spec.border.top = static_cast<uint32_t>((spec.tapsY - 1) / 2);
    spec.border.bottom = static_cast<uint32_t>(spec.tapsY - 1) - spec.border.top;
    size_t off = AlignUp(sizeof(TResizeSpec), 16);
    spec.offFirstX = static_cast<uint32_t>(off);
    off += AlignUp(sizeof(int32_t) * spec.dst.width, 16);
    spec.offWeightX = static_cast<uint32_t>(off);
    off += AlignUp(sizeof(float) * spec.dst.width * size_t(spec.tapsX), 16);
    spec.offFirstY = static_cast<uint32_t>(off);
    off += AlignUp(sizeof(int32_t) * spec.dst.height, 16);
    spec.offWeightY = static_cast<uint32_t>(off);
}

TStatus ResizeInit(TKSize src, TKSize dst, int interpolation, int lobes, uint8_t* bytes) {
    if (!bytes) {
        return stsNullPtrErr;
    }
    if (!ValidSize(src) || !ValidSize(dst)) {
        return stsSizeErr;
    }
    const bool super = interpolation == kInterpolationSuper;
    if (super && (dst.width > src.width || dst.height > src.height)) {
        return stsSizeErr;
    }
    if (!super && (lobes < 2 || lobes > kMaxLobes)) {
        return stsBadArgErr;
    }
    // The region a tile needs is reported by the anchor of each window (its first tap plus the left border);
    // the border is what the window reaches on either side of that anchor.
    TResizeSpec* spec =
        &StartSpec(bytes, src, dst, interpolation,
                   super ? SuperTaps(src.width, dst.width) : LanczosTaps(src.width, dst.width, lobes),
                   super ? SuperTaps(src.height, dst.height) : LanczosTaps(src.height, dst.height, lobes));
    auto* firstX = reinterpret_cast<int32_t*>(bytes + spec->offFirstX);
    auto* wX = reinterpret_cast<float*>(bytes + spec->offWeightX);
    auto* firstY = reinterpret_cast<int32_t*>(bytes + spec->offFirstY);
    auto* wY = reinterpret_cast<float*>(bytes + spec->offWeightY);
    if (super) {
        SuperFill(src.width, dst.width, spec->tapsX, firstX, wX);
        SuperFill(src.height, dst.height, spec->tapsY, firstY, wY);
    } else {
        LanczosFill(src.width, dst.width, lobes, spec->tapsX, firstX, wX);
        LanczosFill(src.height, dst.height, lobes, spec->tapsY, firstY, wY);
    }
    return stsNoErr;
}

// A plan that enlarges vertically filters across first: the few source rows a tile reaches are filtered once
// each instead of once for every destination row, and the vertical pass then runs over whole rows.
bool RowsFirst(const TResizeSpec& spec) {
    return spec.dst.height > spec.src.height;
}

// Floats per filtered row of the rows-first order: a tile row and the lane a 3-channel pixel writes past it.
size_t RowsFirstStride(int width, int channels) {
    return AlignUp(static_cast<size_t>(width) * channels + 1, 16);
}

const TResizeSpec* AsResizeSpec(const uint8_t* bytes) {
    const auto* spec = reinterpret_cast<const TResizeSpec*>(bytes);
    return spec && spec->magic == kResizeMagic ? spec : nullptr;
}

const TWarpSpec* AsWarpSpec(const uint8_t* bytes) {
    const auto* spec = reinterpret_cast<const TWarpSpec*>(bytes);
    return spec && spec->magic == kWarpMagic ? spec : nullptr;
}

inline uint8_t ClampToByte(float v) {
    // lrintf rounds halves to even in the default rounding mode, which the program never changes.
    const long r = std::lrintf(v);
    return static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// Bilinear interpolation in fixed point: positions in 1/256 pixel, weights summing to 65536, so that a
// whole-pixel position copies the pixel and a constant picture stays constant.
template <int C>
inline void Interpolate(const uint8_t* p00, const uint8_t* p01, const uint8_t* p10, const uint8_t* p11,
                        int wx, int wy, uint8_t* out) {
    const int w00 = (256 - wx) * (256 - wy), w01 = wx * (256 - wy), w10 = (256 - wx) * wy, w11 = wx * wy;
    for (int c = 0; c < C; ++c) {
        out[c] =
            static_cast<uint8_t>((p00[c] * w00 + p01[c] * w01 + p10[c] * w10 + p11[c] * w11 + 32768) >> 16);
    }
}

// One destination pixel at source point (sx, sy), which lies in the source's pixel area; coordinates are
// clamped to the pixel centres so that outside points repeat the edge pixels, and a neighbour with weight 0
// is never read.
template <int C>
inline void SampleClamped(const uint8_t* src, int srcStep, int w, int h, double sx, double sy, uint8_t* out) {
    const int xi = static_cast<int>(std::clamp(sx, 0.0, double(w - 1)) * 256);
    const int yi = static_cast<int>(std::clamp(sy, 0.0, double(h - 1)) * 256);
    const int x0 = xi >> 8, wx = xi & 255, y0 = yi >> 8, wy = yi & 255;
    const uint8_t* p00 = src + static_cast<ptrdiff_t>(y0) * srcStep + static_cast<ptrdiff_t>(x0) * C;
    const uint8_t* p01 = wx ? p00 + C : p00;
    const uint8_t* p10 = wy ? p00 + srcStep : p00;
    const uint8_t* p11 = wx ? p10 + C : p10;
    Interpolate<C>(p00, p01, p10, p11, wx, wy, out);
}

// Narrows [lo, hi] to the X for which low <= a * X + b <= high.
void Restrict(double& lo, double& hi, double a, double b, double low, double high) {
    if (a > 1e-12) {
        lo = std::max(lo, (low - b) / a);
        hi = std::min(hi, (high - b) / a);
    } else if (a < -1e-12) {
        lo = std::max(lo, (high - b) / a);
        hi = std::min(hi, (low - b) / a);
    } else if (b < low || b > high) {
        hi = lo - 1;
    }
}

template <int C>
bool WarpTile(const TWarpSpec& s, const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, TKPoint off,
              TKSize tile) {
    const double(&m)[2][3] = s.inverse;
    const int W = s.src.width, H = s.src.height;
    const double maxX = W - 0.5;
    const double maxY = H - 0.5;
    const bool vector = gVectorPath.load(std::memory_order_relaxed);
    bool any = false;
    for (int y = 0; y < tile.height; ++y) {
        const double Y = off.y + y;
        const double bx = m[0][1] * Y + m[0][2];
        const double by = m[1][1] * Y + m[1][2];
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
        // Inside [0, W - 1) x [0, H - 1) (with a pixel to spare on each side) all four neighbours exist and
        // nothing needs clamping; the rest of the row takes the careful path.
        double lo = off.x, hi = off.x + tile.width - 1;
        Restrict(lo, hi, m[0][0], bx, 0, W - 1);
        Restrict(lo, hi, m[1][0], by, 0, H - 1);
        // Clamped as doubles first: a nearly flat axis gives bounds far outside the int range.
        const double first = std::clamp(std::ceil(lo) + 1 - off.x, 0.0, double(tile.width));
        const double last = std::clamp(std::floor(hi) - 1 - off.x, first, double(tile.width));
        const int fastLo = static_cast<int>(first);
        const int fastHi = static_cast<int>(last);
        auto careful = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                const double X = off.x + x;
                const double sx = m[0][0] * X + bx;
                const double sy = m[1][0] * X + by;
                if (sx >= -0.5 && sx < maxX && sy >= -0.5 && sy < maxY) {
                    SampleClamped<C>(src, srcStep, W, H, sx, sy, out + x * C);
                    any = true;
                }
            }
        };
        careful(0, fastLo);
        if (fastHi > fastLo) {
            const double X = off.x + fastLo;
            const double sx = m[0][0] * X + bx, sy = m[1][0] * X + by;
            if (vector) {
                WarpSpanVector(src, srcStep, C, sx, sy, m[0][0], m[1][0], fastHi - fastLo, out + fastLo * C);
            } else {
                WarpSpanScalar(src, srcStep, C, sx, sy, m[0][0], m[1][0], fastHi - fastLo, out + fastLo * C);
            }
        }
        any |= fastHi > fastLo;
        careful(fastHi, tile.width);
    }
    return any;
}

}  // namespace

// ---- Memory ----

namespace {

// Buffers from kKeptBufferMin on are kept buffers, with a header that holds the mapping's size.
constexpr size_t kBufferHeader = kAlignment;

}  // namespace

// Every buffer has a header before it that holds the size of its mapping, 0 for a block of the heap.
void* Malloc(size_t bytes) {
    const size_t size = AlignUp(std::max<size_t>(bytes, 1), kAlignment) + kBufferHeader;
    size_t mappedBytes = 0;
    void* p = nullptr;
    if (size < kKeptBufferMin) {
        p = std::aligned_alloc(kAlignment, size);
    } else {
        p = AllocateKeptBuffer(size, mappedBytes);
    }
    if (p == nullptr) {
        return nullptr;
    }
    std::memcpy(p, &mappedBytes, sizeof mappedBytes);
    return static_cast<uint8_t*>(p) + kBufferHeader;
}

void Free(void* p) {
    if (p == nullptr) {
        return;
    }
    void* block = static_cast<uint8_t*>(p) - kBufferHeader;
    size_t mappedBytes = 0;
    std::memcpy(&mappedBytes, block, sizeof mappedBytes);
    if (mappedBytes != 0) {
        FreeKeptBuffer(block, mappedBytes);
    } else {
        std::free(block);
    }
}

uint8_t* MallocImage(int width, int height, int bytesPerPixel, int& step) {
    step = 0;
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0) {
        return nullptr;
    }
    const size_t rowBytes = AlignUp(static_cast<size_t>(width) * bytesPerPixel, kAlignment);
    if (rowBytes > static_cast<size_t>(INT32_MAX)) {
        return nullptr;
    }
    // 16 bytes of slack past the last row: vector loads at the last pixel may read past it.
    auto* p = static_cast<uint8_t*>(Malloc(rowBytes * static_cast<size_t>(height) + 16));
    if (p) {
        step = static_cast<int>(rowBytes);
    }
    return p;
}

// ---- Border replication ----

TStatus ReplicateBorder(uint8_t* inner, int step, int bytesPerPixel, int copyBytes, TKSize innerSize,
                        TKSize wholeSize, int topBorder, int leftBorder) {
    if (!inner) {
        return stsNullPtrErr;
    }
    if (!ValidSize(innerSize) || topBorder < 0 || leftBorder < 0 ||
        topBorder + innerSize.height > wholeSize.height || leftBorder + innerSize.width > wholeSize.width) {
        return stsSizeErr;
    }
    const int bpp = bytesPerPixel;
    const int rightBorder = wholeSize.width - leftBorder - innerSize.width;
    uint8_t* origin =
        inner - static_cast<ptrdiff_t>(topBorder) * step - static_cast<ptrdiff_t>(leftBorder) * bpp;
    // Left and right parts of the inner rows.
    for (int y = 0; y < innerSize.height; ++y) {
        uint8_t* row = inner + static_cast<ptrdiff_t>(y) * step;
        const uint8_t* firstPixel = row;
        const uint8_t* lastPixel = row + static_cast<ptrdiff_t>(innerSize.width - 1) * bpp;
        for (int x = 1; x <= leftBorder; ++x) {
            std::memcpy(row - static_cast<ptrdiff_t>(x) * bpp, firstPixel, static_cast<size_t>(copyBytes));
        }
        for (int x = 1; x <= rightBorder; ++x) {
            std::memcpy(row + static_cast<ptrdiff_t>(innerSize.width - 1 + x) * bpp, lastPixel,
                        static_cast<size_t>(copyBytes));
        }
    }
    // Whole rows above and below repeat the first and last completed rows.
    const size_t rowBytes = static_cast<size_t>(wholeSize.width) * bpp;
    const uint8_t* firstRow = origin + static_cast<ptrdiff_t>(topBorder) * step;
    const uint8_t* lastRow = origin + static_cast<ptrdiff_t>(topBorder + innerSize.height - 1) * step;
    auto copyRow = [&](uint8_t* to, const uint8_t* from) {
        if (copyBytes == bpp) {
            std::memcpy(to, from, rowBytes);
        } else {
            for (int x = 0; x < wholeSize.width; ++x) {
                std::memcpy(to + x * bpp, from + x * bpp, static_cast<size_t>(copyBytes));
            }
        }
    };
    for (int y = 0; y < topBorder; ++y) {
        copyRow(origin + static_cast<ptrdiff_t>(y) * step, firstRow);
    }
    for (int y = topBorder + innerSize.height; y < wholeSize.height; ++y) {
        copyRow(origin + static_cast<ptrdiff_t>(y) * step, lastRow);
    }
    return stsNoErr;
}

// ---- Resize ----

TStatus ResizeGetSize(TKSize src, TKSize dst, int interpolation, int32_t& specSize, int32_t& initSize) {
    specSize = 0;
    initSize = 0;
    if (!ValidSize(src) || !ValidSize(dst)) {
        return stsSizeErr;
    }
    int tapsX, tapsY;
    if (interpolation == kInterpolationSuper) {
        if (dst.width > src.width || dst.height > src.height) {
            return stsSizeErr;
        }
        tapsX = SuperTaps(src.width, dst.width);
        tapsY = SuperTaps(src.height, dst.height);
    } else if (interpolation == kInterpolationLanczos) {
        // Sized for the widest kernel; fewer lobes use part of it.
        tapsX = LanczosTaps(src.width, dst.width, kMaxLobes);
        tapsY = LanczosTaps(src.height, dst.height, kMaxLobes);
    } else {
        return stsBadArgErr;
    }
    const size_t bytes = ResizeSpecBytes(dst, tapsX, tapsY);
    if (bytes > static_cast<size_t>(INT32_MAX)) {
        return stsNoMemErr;
    }
    specSize = static_cast<int32_t>(bytes);
    initSize = 64;  // the tables are computed in place; the initialisation buffer is not used
    return stsNoErr;
}

namespace {

bool ValidWindow(TKSize src, TKSize dst, const TKWindow& window) {
    return ValidSize(src) && ValidSize(dst) && window.x >= 0 && window.y >= 0 &&
           window.x + window.width <= src.width + 1e-9 && window.y + window.height <= src.height + 1e-9 &&
           window.width >= dst.width && window.height >= dst.height;
}

}  // namespace

TStatus ResizeSuperWindowGetSize(TKSize src, TKSize dst, const TKWindow& window, int32_t& specSize) {
    specSize = 0;
    if (!ValidWindow(src, dst, window)) {
        return stsSizeErr;
    }
    const size_t bytes = ResizeSpecBytes(dst, SuperWindowTaps(window.x, window.width, dst.width),
                                         SuperWindowTaps(window.y, window.height, dst.height));
    if (bytes > static_cast<size_t>(INT32_MAX)) {
        return stsNoMemErr;
    }
    specSize = static_cast<int32_t>(bytes);
    return stsNoErr;
}

TStatus ResizeSuperWindowInit(TKSize src, TKSize dst, const TKWindow& window, uint8_t* bytes) {
    if (!bytes) {
        return stsNullPtrErr;
    }
    if (!ValidWindow(src, dst, window)) {
        return stsSizeErr;
    }
    TResizeSpec* spec =
        &StartSpec(bytes, src, dst, kInterpolationSuper, SuperWindowTaps(window.x, window.width, dst.width),
                   SuperWindowTaps(window.y, window.height, dst.height));
    SuperWindowFill(window.x, window.width, dst.width, spec->tapsX,
                    reinterpret_cast<int32_t*>(bytes + spec->offFirstX),
                    reinterpret_cast<float*>(bytes + spec->offWeightX));
    SuperWindowFill(window.y, window.height, dst.height, spec->tapsY,
                    reinterpret_cast<int32_t*>(bytes + spec->offFirstY),
                    reinterpret_cast<float*>(bytes + spec->offWeightY));
    return stsNoErr;
}

TStatus ResizeSuperInit(TKSize src, TKSize dst, uint8_t* spec) {
    return ResizeInit(src, dst, kInterpolationSuper, 0, spec);
}

TStatus ResizeLanczosInit(TKSize src, TKSize dst, int lobes, uint8_t* spec) {
    return ResizeInit(src, dst, kInterpolationLanczos, lobes, spec);
}

TStatus ResizeGetBorderSize(const uint8_t* bytes, TKBorder& border) {
    const TResizeSpec* spec = AsResizeSpec(bytes);
    if (!spec) {
        return stsContextMatchErr;
    }
    border = spec->border;
    return stsNoErr;
}

TStatus ResizeGetBufferSize(const uint8_t* bytes, TKSize dstTile, int channels, int32_t& bufferSize) {
    bufferSize = 0;
    const TResizeSpec* spec = AsResizeSpec(bytes);
    if (!spec) {
        return stsContextMatchErr;
    }
    if (channels != 1 && channels != 3 && channels != 4) {
        return stsNumChannelsErr;
    }
    if (!ValidSize(dstTile)) {
        return stsSizeErr;
    }
    // One row of the vertical pass over the widest source span a tile of this width can need, and the row
    // pointers of the vertical window.
    const double scale = double(spec->src.width) / spec->dst.width;
    const size_t span = static_cast<size_t>(std::ceil(dstTile.width * scale)) + spec->tapsX + 2;
    size_t bytesNeeded = AlignUp(sizeof(const uint8_t*) * spec->tapsY, 64) +
                         AlignUp((span * channels + 1) * sizeof(float), 64);
    if (RowsFirst(*spec)) {
        // Also the horizontal pass of every source row the tile's windows reach.
        const double scaleY = double(spec->src.height) / spec->dst.height;
        const size_t spanY = static_cast<size_t>(std::ceil(dstTile.height * scaleY)) + spec->tapsY + 2;
        bytesNeeded += spanY * RowsFirstStride(dstTile.width, channels) * sizeof(float);
    }
    if (bytesNeeded > static_cast<size_t>(INT32_MAX)) {
        return stsNoMemErr;
    }
    bufferSize = static_cast<int32_t>(bytesNeeded);
    return stsNoErr;
}

TStatus ResizeGetSrcRoi(const uint8_t* bytes, TKPoint dstOffset, TKSize dstTile, TKPoint& srcOffset,
                        TKSize& srcSize) {
    const TResizeSpec* spec = AsResizeSpec(bytes);
    if (!spec) {
        return stsContextMatchErr;
    }
    if (!ValidSize(dstTile) || dstOffset.x < 0 || dstOffset.y < 0 ||
        dstOffset.x + dstTile.width > spec->dst.width || dstOffset.y + dstTile.height > spec->dst.height) {
        return stsSizeErr;
    }
    const auto* firstX = reinterpret_cast<const int32_t*>(bytes + spec->offFirstX);
    const auto* firstY = reinterpret_cast<const int32_t*>(bytes + spec->offFirstY);
    const int x0 = firstX[dstOffset.x], x1 = firstX[dstOffset.x + dstTile.width - 1];
    const int y0 = firstY[dstOffset.y], y1 = firstY[dstOffset.y + dstTile.height - 1];
    srcOffset = {x0 + static_cast<int32_t>(spec->border.left), y0 + static_cast<int32_t>(spec->border.top)};
    srcSize = {x1 - x0 + 1, y1 - y0 + 1};
    return stsNoErr;
}

TStatus Resize(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, TKPoint dstOffset, TKSize dstTile,
               int channels, const uint8_t* bytes, uint8_t* buffer) {
    const TResizeSpec* spec = AsResizeSpec(bytes);
    if (!spec) {
        return stsContextMatchErr;
    }
    if (!src || !dst || !buffer) {
        return stsNullPtrErr;
    }
    if (channels != 1 && channels != 3 && channels != 4) {
        return stsNumChannelsErr;
    }
    if (!ValidSize(dstTile) || dstOffset.x < 0 || dstOffset.y < 0 ||
        dstOffset.x + dstTile.width > spec->dst.width || dstOffset.y + dstTile.height > spec->dst.height) {
        return stsSizeErr;
    }
    const auto* firstX = reinterpret_cast<const int32_t*>(bytes + spec->offFirstX) + dstOffset.x;
    const auto* wX = reinterpret_cast<const float*>(bytes + spec->offWeightX) +
                     static_cast<size_t>(dstOffset.x) * spec->tapsX;
    const auto* firstY = reinterpret_cast<const int32_t*>(bytes + spec->offFirstY) + dstOffset.y;
    const auto* wY = reinterpret_cast<const float*>(bytes + spec->offWeightY) +
                     static_cast<size_t>(dstOffset.y) * spec->tapsY;
    const int baseX = firstX[0];
    const int baseY = firstY[0];
    const uint8_t* origin = src - static_cast<ptrdiff_t>(spec->border.top) * srcStep -
                            static_cast<ptrdiff_t>(spec->border.left) * channels;
    const int span = firstX[dstTile.width - 1] + spec->tapsX - baseX;
    auto** rows = reinterpret_cast<const uint8_t**>(buffer);
    auto* row = reinterpret_cast<float*>(buffer + AlignUp(sizeof(const uint8_t*) * spec->tapsY, 64));
    const bool vector = gVectorPath.load(std::memory_order_relaxed);
    const size_t rowSamples = static_cast<size_t>(span) * channels;
    if (RowsFirst(*spec)) {
        // Each source row the tile reaches is filtered across once, then every destination row is the
        // weighted sum of whole filtered rows.
        const int spanY = firstY[dstTile.height - 1] + spec->tapsY - baseY;
        const size_t stride = RowsFirstStride(dstTile.width, channels);
        float* across = row + AlignUp(rowSamples + 1, 16);
        const float one = 1.0f;
        for (int j = 0; j < spanY; ++j) {
            const uint8_t* source = origin + static_cast<ptrdiff_t>(j) * srcStep;
            float* filtered = across + static_cast<size_t>(j) * stride;
            if (vector) {
                VerticalPassVector(&source, &one, 1, row, rowSamples);
                row[rowSamples] = 0;
                HorizontalPassFloatVector(row, baseX, firstX, wX, spec->tapsX, dstTile.width, channels,
                                          filtered);
            } else {
                VerticalPassScalar(&source, &one, 1, row, rowSamples);
                row[rowSamples] = 0;
                HorizontalPassFloatScalar(row, baseX, firstX, wX, spec->tapsX, dstTile.width, channels,
                                          filtered);
            }
        }
        auto** lines = reinterpret_cast<const float**>(buffer);
        const size_t samples = static_cast<size_t>(dstTile.width) * channels;
        for (int y = 0; y < dstTile.height; ++y) {
            for (int k = 0; k < spec->tapsY; ++k) {
                lines[k] = across + static_cast<size_t>(firstY[y] - baseY + k) * stride;
            }
            const float* wy = wY + static_cast<size_t>(y) * spec->tapsY;
            uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
            if (vector) {
                VerticalPassBytesVector(lines, wy, spec->tapsY, out, samples);
            } else {
                VerticalPassBytesScalar(lines, wy, spec->tapsY, out, samples);
            }
        }
        return stsNoErr;
    }
    for (int y = 0; y < dstTile.height; ++y) {
        for (int k = 0; k < spec->tapsY; ++k) {
            rows[k] = origin + static_cast<ptrdiff_t>(firstY[y] - baseY + k) * srcStep;
        }
        const float* wy = wY + static_cast<size_t>(y) * spec->tapsY;
        if (vector) {
            VerticalPassVector(rows, wy, spec->tapsY, row, rowSamples);
        } else {
            VerticalPassScalar(rows, wy, spec->tapsY, row, rowSamples);
        }
        row[rowSamples] = 0;  // the lane the vector form reads past the last sample
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
        if (vector) {
            HorizontalPassVector(row, baseX, firstX, wX, spec->tapsX, dstTile.width, channels, out);
        } else {
            HorizontalPassScalar(row, baseX, firstX, wX, spec->tapsX, dstTile.width, channels, out);
        }
    }
    return stsNoErr;
}

// ---- Affine warp ----

TStatus GetRotateTransform(double angle, double xShift, double yShift, double coeffs[2][3]) {
    double a = std::fmod(angle, 360.0);
    if (a < 0) {
        a += 360.0;
    }
    double c, s;
    // Quarter turns are exact, so that they permute pixels and keep sizes.
    if (a == 0.0) {
        c = 1, s = 0;
    } else if (a == 90.0) {
        c = 0, s = 1;
    } else if (a == 180.0) {
        c = -1, s = 0;
    } else if (a == 270.0) {
        c = 0, s = -1;
    } else {
        const double r = a * M_PI / 180.0;
        c = std::cos(r);
        s = std::sin(r);
    }
    coeffs[0][0] = c;
    coeffs[0][1] = s;
    coeffs[0][2] = xShift;
    coeffs[1][0] = -s;
    coeffs[1][1] = c;
    coeffs[1][2] = yShift;
    return stsNoErr;
}

TStatus GetAffineBound(int x, int y, int width, int height, const double coeffs[2][3], double bound[2][2]) {
    if (width <= 0 || height <= 0) {
        return stsSizeErr;
    }
    const double xs[2] = {double(x), double(x) + width - 1};
    const double ys[2] = {double(y), double(y) + height - 1};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (double px : xs) {
        for (double py : ys) {
            const double tx = coeffs[0][0] * px + coeffs[0][1] * py + coeffs[0][2];
            const double ty = coeffs[1][0] * px + coeffs[1][1] * py + coeffs[1][2];
            x0 = std::min(x0, tx);
            x1 = std::max(x1, tx);
            y0 = std::min(y0, ty);
            y1 = std::max(y1, ty);
        }
    }
    bound[0][0] = x0;
    bound[0][1] = y0;
    bound[1][0] = x1;
    bound[1][1] = y1;
    return stsNoErr;
}

TStatus WarpAffineGetSize(TKSize src, TKSize dst, const double coeffs[2][3], int32_t& specSize,
                          int32_t& initSize) {
    specSize = 0;
    initSize = 0;
    if (!ValidSize(src) || !ValidSize(dst)) {
        return stsSizeErr;
    }
    if (coeffs[0][0] * coeffs[1][1] - coeffs[0][1] * coeffs[1][0] == 0.0) {
        return stsBadArgErr;
    }
    specSize = static_cast<int32_t>(sizeof(TWarpSpec));
    initSize = 64;
    return stsNoErr;
}

TStatus WarpAffineLinearInit(TKSize src, TKSize dst, const double coeffs[2][3], int channels,
                             uint8_t* bytes) {
    if (!bytes) {
        return stsNullPtrErr;
    }
    if (!ValidSize(src) || !ValidSize(dst)) {
        return stsSizeErr;
    }
    if (channels != 1 && channels != 3 && channels != 4) {
        return stsNumChannelsErr;
    }
    const double d = coeffs[0][0] * coeffs[1][1] - coeffs[0][1] * coeffs[1][0];
    if (d == 0.0) {
        return stsBadArgErr;
    }
    auto* spec = reinterpret_cast<TWarpSpec*>(bytes);
    spec->magic = kWarpMagic;
    spec->src = src;
    spec->dst = dst;
    std::memcpy(spec->forward, coeffs, sizeof spec->forward);
    const double(&m)[2][3] = spec->forward;
    spec->inverse[0][0] = m[1][1] / d;
    spec->inverse[0][1] = -m[0][1] / d;
    spec->inverse[1][0] = -m[1][0] / d;
    spec->inverse[1][1] = m[0][0] / d;
    spec->inverse[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
    spec->inverse[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
    spec->channels = channels;
    return stsNoErr;
}

TStatus WarpGetBufferSize(const uint8_t* bytes, TKSize dstTile, int32_t& bufferSize) {
    bufferSize = 0;
    if (!AsWarpSpec(bytes)) {
        return stsContextMatchErr;
    }
    if (!ValidSize(dstTile)) {
        return stsSizeErr;
    }
    bufferSize = 64;  // the warp works pixel by pixel and needs no scratch memory
    return stsNoErr;
}

TStatus WarpAffineLinear(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, TKPoint dstOffset,
                         TKSize dstTile, int channels, const uint8_t* bytes, uint8_t* /*buffer*/) {
    const TWarpSpec* spec = AsWarpSpec(bytes);
    if (!spec) {
        return stsContextMatchErr;
    }
    if (!src || !dst) {
        return stsNullPtrErr;
    }
    if (channels != spec->channels) {
        return stsNumChannelsErr;
    }
    if (!ValidSize(dstTile)) {
        return stsSizeErr;
    }
    bool any;
    switch (channels) {
        case 1:
            any = WarpTile<1>(*spec, src, srcStep, dst, dstStep, dstOffset, dstTile);
            break;
        case 3:
            any = WarpTile<3>(*spec, src, srcStep, dst, dstStep, dstOffset, dstTile);
            break;
        default:
            any = WarpTile<4>(*spec, src, srcStep, dst, dstStep, dstOffset, dstTile);
            break;
    }
    return any ? stsNoErr : stsNoOperation;
}

// ---- Vector path ----

void VerticalPassScalar(const uint8_t* const* rows, const float* w, int taps, float* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        float acc = w[0] * static_cast<float>(rows[0][i]);
        for (int k = 1; k < taps; ++k) {
            acc = acc + w[k] * static_cast<float>(rows[k][i]);
        }
        out[i] = acc;
    }
}

inline void StoreSum(float v, uint8_t& out) {
    out = ClampToByte(v);
}

inline void StoreSum(float v, float& out) {
    out = v;
}

template <int C, typename TOut>
void HorizontalPassC(const float* row, int base, const int32_t* first, const float* w, int taps, int count,
                     TOut* out) {
    for (int x = 0; x < count; ++x) {
        const float* p = row + static_cast<ptrdiff_t>(first[x] - base) * C;
        const float* wx = w + static_cast<size_t>(x) * taps;
        float acc[C];
        for (int c = 0; c < C; ++c) {
            acc[c] = wx[0] * p[c];
        }
        for (int k = 1; k < taps; ++k) {
            const float wk = wx[k];
            const float* q = p + k * C;
            for (int c = 0; c < C; ++c) {
                acc[c] = acc[c] + wk * q[c];
            }
        }
        for (int c = 0; c < C; ++c) {
            StoreSum(acc[c], out[x * C + c]);
        }
    }
}

template <typename TOut>
void HorizontalPassAny(const float* row, int base, const int32_t* first, const float* w, int taps, int count,
                       int channels, TOut* out) {
    switch (channels) {
        case 1:
            HorizontalPassC<1>(row, base, first, w, taps, count, out);
            break;
        case 3:
            HorizontalPassC<3>(row, base, first, w, taps, count, out);
            break;
        default:
            HorizontalPassC<4>(row, base, first, w, taps, count, out);
            break;
    }
}

void HorizontalPassScalar(const float* row, int base, const int32_t* first, const float* w, int taps,
                          int count, int channels, uint8_t* out) {
    HorizontalPassAny(row, base, first, w, taps, count, channels, out);
}

void HorizontalPassFloatScalar(const float* row, int base, const int32_t* first, const float* w, int taps,
                               int count, int channels, float* out) {
    HorizontalPassAny(row, base, first, w, taps, count, channels, out);
}

void VerticalPassBytesScalar(const float* const* rows, const float* w, int taps, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        float acc = w[0] * rows[0][i];
        for (int k = 1; k < taps; ++k) {
            acc = acc + w[k] * rows[k][i];
        }
        out[i] = ClampToByte(acc);
    }
}

template <int C>
void WarpSpanC(const uint8_t* src, int step, double sx, double sy, double dx, double dy, int count,
               uint8_t* out) {
    const int64_t x0 = std::llround(sx * 65536), y0 = std::llround(sy * 65536);
    const int64_t xStep = std::llround(dx * 65536), yStep = std::llround(dy * 65536);
    for (int i = 0; i < count; ++i) {
        const int xi = static_cast<int>((x0 + i * xStep) >> 8);
        const int yi = static_cast<int>((y0 + i * yStep) >> 8);
        const uint8_t* p00 =
            src + static_cast<ptrdiff_t>(yi >> 8) * step + static_cast<ptrdiff_t>(xi >> 8) * C;
        Interpolate<C>(p00, p00 + C, p00 + step, p00 + step + C, xi & 255, yi & 255, out + i * C);
    }
}

void WarpSpanScalar(const uint8_t* src, int step, int channels, double sx, double sy, double dx, double dy,
                    int count, uint8_t* out) {
    switch (channels) {
        case 1:
            WarpSpanC<1>(src, step, sx, sy, dx, dy, count, out);
            break;
        case 3:
            WarpSpanC<3>(src, step, sx, sy, dx, dy, count, out);
            break;
        default:
            WarpSpanC<4>(src, step, sx, sy, dx, dy, count, out);
            break;
    }
}

void SetVectorPathEnabled(bool enabled) {
    gVectorPath.store(enabled);
}

bool VectorPathEnabled() {
    return gVectorPath.load();
}

}  // namespace brv::kernels
