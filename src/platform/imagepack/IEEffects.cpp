#include "platform/imagepack/IEEffects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/imagepack/IEFileFormats.h"
#include "rtl/Math.h"
#include "rtl/Parallel.h"

namespace brv {

// The separable filters run in two phases: along the rows, each row on its own with its three channels
// interleaved, and down the columns, a band of columns at a time with every row of the band taken as one
// vector, so that the inner loops run over contiguous bytes and the compiler vectorises them.

namespace {

// The scratch memory of a row or a band is written before it is read, so it is never cleared: the buffers
// of rows and of bands are kept by each thread from one to the next (a band's buffer taken new for every
// band would come fresh from the system, page by page, each time).
constexpr int kBandRows = 16;
constexpr int kBandPixels = 64;  // columns of a vertical band
constexpr int kBandBytes = 3 * kBandPixels;

void RequireRGB(const TIEBitmap& ABitmap) {
    if (ABitmap.PixelFormat() != ie24RGB) {
        throw EIEImageError(QStringLiteral("Los efectos necesitan una imagen RGB de 24 bits"));
    }
}

// Runs ABody for every band in [0, ACount) on the parallel loop, each after asking AStop; false when it
// answered true (the bands not begun by then are skipped).
template <class TBody>
bool ForBands(int ACount, const TEffectStop& AStop, const TBody& ABody) {
    if (ACount <= 0) {
        return !(AStop && AStop());
    }
    std::atomic<bool> stopped{false};
    TParallel::For(0, ACount - 1, [&](int band) {
        if (stopped.load(std::memory_order_relaxed)) {
            return;
        }
        if (AStop && AStop()) {
            stopped.store(true, std::memory_order_relaxed);
            return;
        }
        ABody(band);
    });
    return !stopped.load();
}

// Every row of the picture through ARow(row, width), bands of rows on the parallel loop.
template <class TRow>
bool ForRows(TIEBitmap& ABitmap, const TEffectStop& AStop, const TRow& ARow) {
    const int h = ABitmap.Height();
    return ForBands((h + kBandRows - 1) / kBandRows, AStop, [&](int band) {
        for (int y = band * kBandRows; y < std::min(h, (band + 1) * kBandRows); ++y) {
            ARow(ABitmap.Scanline(y), ABitmap.Width());
        }
    });
}

// Every band of columns through ABand(first byte, bytes), on the parallel loop.
template <class TBand>
bool ForColumnBands(TIEBitmap& ABitmap, const TEffectStop& AStop, const TBand& ABand) {
    const int bytes = 3 * ABitmap.Width();
    return ForBands((bytes + kBandBytes - 1) / kBandBytes, AStop, [&](int band) {
        const int first = band * kBandBytes;
        ABand(first, std::min(bytes, first + kBandBytes) - first);
    });
}

inline int ClampIndex(int i, int n) {
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// A row of n interleaved pixels copied into APadded with APad edge pixels repeated on either side.
// One value more is kept past the end, for BoxAlongRow.
template <class TIn, class TOut>
void PadRow(const TIn* ARow, int n, int APad, std::vector<TOut>& APadded, int AShift = 0) {
    APadded.resize(static_cast<size_t>(n + 2 * APad) * 3 + 1);
    TOut* out = APadded.data();
    const TOut first[3] = {static_cast<TOut>(ARow[0] << AShift), static_cast<TOut>(ARow[1] << AShift),
                           static_cast<TOut>(ARow[2] << AShift)};
    const TIn* end = ARow + 3 * (n - 1);
    const TOut last[3] = {static_cast<TOut>(end[0] << AShift), static_cast<TOut>(end[1] << AShift),
                          static_cast<TOut>(end[2] << AShift)};
    for (int i = 0; i < APad; ++i, out += 3) {
        std::copy(first, first + 3, out);
    }
    // The row itself in one run, which the compiler vectorises.
    for (int i = 0; i < 3 * n; ++i) {
        out[i] = static_cast<TOut>(ARow[i] << AShift);
    }
    out += 3 * n;
    for (int i = 0; i < APad; ++i, out += 3) {
        std::copy(last, last + 3, out);
    }
}

// ---- Gaussian blur

// The exact kernel for small deviations, in weights that sum to 1.
std::vector<float> GaussKernel(double ASigma) {
    const int half = std::max(1, static_cast<int>(std::ceil(3 * ASigma)));
    std::vector<float> weights(static_cast<size_t>(2 * half + 1));
    double sum = 0;
    std::vector<double> w(weights.size());
    for (int i = -half; i <= half; ++i) {
        sum += w[i + half] = std::exp(-(i * i) / (2 * ASigma * ASigma));
    }
    for (size_t i = 0; i < w.size(); ++i) {
        weights[i] = static_cast<float>(w[i] / sum);
    }
    return weights;
}

uint8_t ToByte(float AValue) {
    return static_cast<uint8_t>(std::clamp(AValue + 0.5f, 0.0f, 255.0f));
}

bool ExactGaussian(TIEBitmap& ABitmap, double ASigma, const TEffectStop& AStop) {
    const std::vector<float> k = GaussKernel(ASigma);
    const int half = static_cast<int>(k.size() / 2);
    const bool rows = ForRows(ABitmap, AStop, [&](uint8_t* ARow, int n) {
        thread_local std::vector<float> padded, sum;
        PadRow(ARow, n, half, padded);
        // Tap by tap over the whole row, each value summed in the tap order.
        sum.assign(static_cast<size_t>(3 * n), 0.0f);
        float* out = sum.data();
        for (int t = 0; t <= 2 * half; ++t) {
            const float weight = k[t];
            const float* in = padded.data() + 3 * t;
            for (int i = 0; i < 3 * n; ++i) {
                out[i] += weight * in[i];
            }
        }
        for (int i = 0; i < 3 * n; ++i) {
            ARow[i] = ToByte(out[i]);
        }
    });
    if (!rows) {
        return false;
    }
    const int h = ABitmap.Height();
    return ForColumnBands(ABitmap, AStop, [&](int AFirst, int ABytes) {
        // The band's columns are read from a copy, since the rows are written as they are done.
        thread_local std::vector<uint8_t> copy;
        thread_local std::vector<float> sum;
        copy.resize(static_cast<size_t>(ABytes) * h);
        sum.resize(static_cast<size_t>(ABytes));
        for (int y = 0; y < h; ++y) {
            std::memcpy(copy.data() + static_cast<size_t>(y) * ABytes, ABitmap.Scanline(y) + AFirst, ABytes);
        }
        for (int y = 0; y < h; ++y) {
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (int t = -half; t <= half; ++t) {
                const uint8_t* in = copy.data() + static_cast<size_t>(ClampIndex(y + t, h)) * ABytes;
                const float weight = k[t + half];
                for (int j = 0; j < ABytes; ++j) {
                    sum[j] += weight * in[j];
                }
            }
            uint8_t* out = ABitmap.Scanline(y) + AFirst;
            for (int j = 0; j < ABytes; ++j) {
                out[j] = ToByte(sum[j]);
            }
        }
    });
}

// Three box filters whose combined variance matches the Gaussian's: two of one odd width and one of the
// next, or the other way round, as the deviation asks. Values run scaled by 256 between the passes.
struct TBoxWidths {
    int Widths[3] = {1, 1, 1};

    explicit TBoxWidths(double ASigma) {
        const double ideal = std::sqrt(12 * ASigma * ASigma / 3 + 1);
        int lower = static_cast<int>(std::floor(ideal));
        if (lower % 2 == 0) {
            --lower;
        }
        const double m = (12 * ASigma * ASigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4);
        const int lowerCount = static_cast<int>(Round(m));
        for (int i = 0; i < 3; ++i) {
            Widths[i] = i < lowerCount ? lower : lower + 2;
        }
    }
};

// One running box of odd width AWidth along a padded interleaved row (AWidth / 2 pixels of padding each
// side, and one value more) into n pixels of AOut (and one value more). The three channels run in the first
// three lanes of a vector of four: the fourth takes the next pixel's first channel, and is written where
// that pixel's value goes next.
void BoxAlongRow(const int32_t* APadded, int n, int AWidth, int32_t* AOut) {
    typedef int32_t TInts __attribute__((vector_size(16)));
    typedef float TFloats __attribute__((vector_size(16)));
    auto load = [](const int32_t* p) {
        TInts v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    const float inv = 1.0f / AWidth;
    TInts sum = {0, 0, 0, 0};
    for (int t = 0; t < AWidth; ++t) {
        sum += load(APadded + 3 * t);
    }
    const int32_t* add = APadded + 3 * AWidth;
    const int32_t* sub = APadded;
    for (int i = 0; i < n; ++i) {
        const TInts out = __builtin_convertvector(__builtin_convertvector(sum, TFloats) * inv + 0.5f, TInts);
        std::memcpy(AOut, &out, sizeof out);
        AOut += 3;
        if (i + 1 < n) {
            sum += load(add) - load(sub);
            add += 3;
            sub += 3;
        }
    }
}

// One running box of odd width AWidth down AH rows of ABytes values: the rows of AIn at AInStep (scaled by
// 1 << AShift as they are read) into the rows of AOut at AOutStep; with AFinal the scaled values come back
// to bytes.
template <class TIn, class TOut>
void BoxDownColumns(const TIn* AIn, ptrdiff_t AInStep, int AShift, TOut* AOut, ptrdiff_t AOutStep, int AH,
                    int ABytes, int AWidth, bool AFinal, std::vector<int32_t>& ASums) {
    const int r = AWidth / 2;
    const float inv = AFinal ? 1.0f / (AWidth * 256.0f) : 1.0f / AWidth;
    ASums.assign(static_cast<size_t>(ABytes), 0);
    int32_t* sums = ASums.data();
    auto row = [&](int y) { return AIn + ClampIndex(y, AH) * AInStep; };
    for (int t = -r; t <= r; ++t) {
        const TIn* in = row(t);
        for (int j = 0; j < ABytes; ++j) {
            sums[j] += static_cast<int32_t>(in[j]) << AShift;
        }
    }
    for (int y = 0; y < AH; ++y) {
        TOut* out = AOut + y * AOutStep;
        for (int j = 0; j < ABytes; ++j) {
            out[j] = static_cast<TOut>(
                std::min(static_cast<float>(sums[j]) * inv + 0.5f, AFinal ? 255.0f : 65535.0f));
        }
        const TIn* add = row(y + r + 1);
        const TIn* sub = row(y - r);
        for (int j = 0; j < ABytes; ++j) {
            sums[j] += (static_cast<int32_t>(add[j]) - static_cast<int32_t>(sub[j])) << AShift;
        }
    }
}

bool BoxGaussian(TIEBitmap& ABitmap, double ASigma, const TEffectStop& AStop) {
    const TBoxWidths boxes(ASigma);
    const bool rows = ForRows(ABitmap, AStop, [&](uint8_t* ARow, int n) {
        thread_local std::vector<int32_t> padded, out;
        out.resize(static_cast<size_t>(3 * n) + 1);
        PadRow(ARow, n, boxes.Widths[0] / 2, padded, 8);
        BoxAlongRow(padded.data(), n, boxes.Widths[0], out.data());
        for (int pass = 1; pass < 3; ++pass) {
            PadRow(out.data(), n, boxes.Widths[pass] / 2, padded);
            BoxAlongRow(padded.data(), n, boxes.Widths[pass], out.data());
        }
        for (int i = 0; i < 3 * n; ++i) {
            ARow[i] = static_cast<uint8_t>(std::min(255, (out[i] + 128) >> 8));
        }
    });
    if (!rows) {
        return false;
    }
    const int h = ABitmap.Height();
    const ptrdiff_t step = ABitmap.RowLen();
    return ForColumnBands(ABitmap, AStop, [&](int AFirst, int ABytes) {
        const size_t size = static_cast<size_t>(ABytes) * h;
        thread_local std::vector<uint16_t> first, second;
        thread_local std::vector<int32_t> sums;
        first.resize(size);
        second.resize(size);
        uint8_t* band = ABitmap.Scanline(0) + AFirst;
        BoxDownColumns(band, step, 8, first.data(), ABytes, h, ABytes, boxes.Widths[0], false, sums);
        BoxDownColumns(first.data(), ABytes, 0, second.data(), ABytes, h, ABytes, boxes.Widths[1], false,
                       sums);
        BoxDownColumns(second.data(), ABytes, 0, band, step, h, ABytes, boxes.Widths[2], true, sums);
    });
}

// ---- Morphology

// The maximum or minimum over a window of AWindow values with the van Herk / Gil-Werman scheme: three
// comparisons per value whatever the window, here on AWays interleaved lines at once (3 along a row, a
// whole band of columns down them).
template <bool Maximum>
inline uint8_t Pick(uint8_t a, uint8_t b) {
    return Maximum ? std::max(a, b) : std::min(a, b);
}

template <bool Maximum>
void MorphRow(uint8_t* ARow, int n, int AWindow, std::vector<uint8_t>& APadded, std::vector<uint8_t>& AG,
              std::vector<uint8_t>& AH) {
    const int left = (AWindow - 1) / 2;
    // Padded with the edges: left pixels before, AWindow - 1 - left after.
    const int m = n + AWindow - 1;
    APadded.resize(static_cast<size_t>(3) * m);
    uint8_t* p = APadded.data();
    for (int j = 0; j < left; ++j) {
        std::memcpy(p + 3 * j, ARow, 3);
    }
    std::memcpy(p + 3 * left, ARow, static_cast<size_t>(3) * n);
    for (int j = left + n; j < m; ++j) {
        std::memcpy(p + 3 * j, ARow + 3 * (n - 1), 3);
    }
    AG.resize(APadded.size());
    AH.resize(APadded.size());
    uint8_t* g = AG.data();
    uint8_t* h = AH.data();
    // Block by block of AWindow values: g runs from each block's start, h back from its end (or the row's),
    // the three channels' running values kept apart.
    for (int start = 0; start < m; start += AWindow) {
        const int end = std::min(m, start + AWindow);
        uint8_t c0 = p[3 * start], c1 = p[3 * start + 1], c2 = p[3 * start + 2];
        for (int j = start; j < end; ++j) {
            g[3 * j] = c0 = Pick<Maximum>(c0, p[3 * j]);
            g[3 * j + 1] = c1 = Pick<Maximum>(c1, p[3 * j + 1]);
            g[3 * j + 2] = c2 = Pick<Maximum>(c2, p[3 * j + 2]);
        }
        c0 = p[3 * end - 3], c1 = p[3 * end - 2], c2 = p[3 * end - 1];
        for (int j = end - 1; j >= start; --j) {
            h[3 * j] = c0 = Pick<Maximum>(c0, p[3 * j]);
            h[3 * j + 1] = c1 = Pick<Maximum>(c1, p[3 * j + 1]);
            h[3 * j + 2] = c2 = Pick<Maximum>(c2, p[3 * j + 2]);
        }
    }
    for (int i = 0; i < 3 * n; ++i) {
        ARow[i] = Pick<Maximum>(h[i], g[i + 3 * (AWindow - 1)]);
    }
}

template <bool Maximum>
void MorphColumns(uint8_t* ABand, ptrdiff_t AStep, int AH, int ABytes, int AWindow, std::vector<uint8_t>& AG,
                  std::vector<uint8_t>& AHBuffer) {
    const int left = (AWindow - 1) / 2;
    const int m = AH + AWindow - 1;
    AG.resize(static_cast<size_t>(m) * ABytes);
    AHBuffer.resize(AG.size());
    auto in = [&](int j) { return ABand + ClampIndex(j - left, AH) * AStep; };
    for (int j = 0; j < m; ++j) {
        uint8_t* g = AG.data() + static_cast<size_t>(j) * ABytes;
        const uint8_t* p = in(j);
        if (j % AWindow == 0) {
            std::memcpy(g, p, static_cast<size_t>(ABytes));
        } else {
            const uint8_t* before = g - ABytes;
            for (int b = 0; b < ABytes; ++b) {
                g[b] = Pick<Maximum>(before[b], p[b]);
            }
        }
    }
    for (int j = m - 1; j >= 0; --j) {
        uint8_t* hrow = AHBuffer.data() + static_cast<size_t>(j) * ABytes;
        const uint8_t* p = in(j);
        if (j % AWindow == AWindow - 1 || j == m - 1) {
            std::memcpy(hrow, p, static_cast<size_t>(ABytes));
        } else {
            const uint8_t* after = hrow + ABytes;
            for (int b = 0; b < ABytes; ++b) {
                hrow[b] = Pick<Maximum>(after[b], p[b]);
            }
        }
    }
    for (int y = 0; y < AH; ++y) {
        const uint8_t* hrow = AHBuffer.data() + static_cast<size_t>(y) * ABytes;
        const uint8_t* g = AG.data() + static_cast<size_t>(y + AWindow - 1) * ABytes;
        uint8_t* out = ABand + y * AStep;
        for (int b = 0; b < ABytes; ++b) {
            out[b] = Pick<Maximum>(hrow[b], g[b]);
        }
    }
}

template <bool Maximum>
bool MorphPass(TIEBitmap& ABitmap, int AWindow, const TEffectStop& AStop) {
    const bool rows = ForRows(ABitmap, AStop, [&](uint8_t* ARow, int n) {
        thread_local std::vector<uint8_t> padded, g, h;
        MorphRow<Maximum>(ARow, n, AWindow, padded, g, h);
    });
    if (!rows) {
        return false;
    }
    const int h = ABitmap.Height();
    const ptrdiff_t step = ABitmap.RowLen();
    return ForColumnBands(ABitmap, AStop, [&](int AFirst, int ABytes) {
        thread_local std::vector<uint8_t> g, hbuffer;
        MorphColumns<Maximum>(ABitmap.Scanline(0) + AFirst, step, h, ABytes, AWindow, g, hbuffer);
    });
}

}  // namespace

bool GaussianBlur(TIEBitmap& ABitmap, double ARadius, const TEffectStop& AStop) {
    if (ABitmap.IsEmpty() || !(ARadius > 0)) {
        return !(AStop && AStop());
    }
    RequireRGB(ABitmap);
    return ARadius < 2 ? ExactGaussian(ABitmap, ARadius, AStop) : BoxGaussian(ABitmap, ARadius, AStop);
}

bool MorphFilter(TIEBitmap& ABitmap, int AType, int AWindow, const TEffectStop& AStop) {
    if (ABitmap.IsEmpty() || AWindow < 2 || AType < mtMaximum || AType > mtClose) {
        return !(AStop && AStop());
    }
    RequireRGB(ABitmap);
    switch (AType) {
        case mtMaximum:
            return MorphPass<true>(ABitmap, AWindow, AStop);
        case mtMinimum:
            return MorphPass<false>(ABitmap, AWindow, AStop);
        case mtOpen:
            return MorphPass<false>(ABitmap, AWindow, AStop) && MorphPass<true>(ABitmap, AWindow, AStop);
        default:
            return MorphPass<true>(ABitmap, AWindow, AStop) && MorphPass<false>(ABitmap, AWindow, AStop);
    }
}

bool BumpMap(TIEBitmap& ABitmap, int ALightX, int ALightY, int ALampX, int ALampY, int ASourcePercent,
             TRGB ALightColor, const TEffectStop& AStop) {
    if (ABitmap.IsEmpty()) {
        return !(AStop && AStop());
    }
    RequireRGB(ABitmap);
    const int w = ABitmap.Width();
    const int h = ABitmap.Height();
    // The relief: the brightness of each pixel.
    const auto relief = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(w) * h);
    const int rowBands = (h + kBandRows - 1) / kBandRows;
    const bool measured = ForBands(rowBands, AStop, [&](int band) {
        for (int y = band * kBandRows; y < std::min(h, (band + 1) * kBandRows); ++y) {
            const uint8_t* row = ABitmap.Scanline(y);
            uint8_t* out = relief.get() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                out[x] = static_cast<uint8_t>(
                    (114 * row[3 * x] + 587 * row[3 * x + 1] + 299 * row[3 * x + 2] + 500) / 1000);
            }
        }
    });
    if (!measured) {
        return false;
    }
    // The slope is taken over a step that grows with the picture, so that a reduced copy shows the relief
    // as the whole picture does.
    const int step = std::max(1, w / 800);
    const float slope = 1.0f / 512.0f;
    const float invLampX = 1.0f / static_cast<float>(std::max(1, ALampX));
    const float invLampY = 1.0f / static_cast<float>(std::max(1, ALampY));
    const int keep = std::clamp(ASourcePercent, 0, 100);
    const float sourceWeight = keep / 100.0f;
    const float lightWeight = (100 - keep) / 100.0f;
    const float light[3] = {ALightColor.b * lightWeight, ALightColor.g * lightWeight,
                            ALightColor.r * lightWeight};
    return ForBands(rowBands, AStop, [&](int band) {
        for (int y = band * kBandRows; y < std::min(h, (band + 1) * kBandRows); ++y) {
            uint8_t* row = ABitmap.Scanline(y);
            const uint8_t* here = relief.get() + static_cast<size_t>(y) * w;
            const uint8_t* above = relief.get() + static_cast<size_t>(ClampIndex(y - step, h)) * w;
            const uint8_t* below = relief.get() + static_cast<size_t>(ClampIndex(y + step, h)) * w;
            const float ey0 = (y - ALightY) * invLampY;
            for (int x = 0; x < w; ++x) {
                const int nx = here[ClampIndex(x + step, w)] - here[ClampIndex(x - step, w)];
                const int ny = below[x] - above[x];
                const float ex = (x - ALightX) * invLampX - nx * slope;
                const float ey = ey0 - ny * slope;
                const float intensity = std::max(0.0f, 1.0f - std::sqrt(ex * ex + ey * ey));
                for (int c = 0; c < 3; ++c) {
                    const float v = row[3 * x + c] * sourceWeight + light[c] * intensity;
                    row[3 * x + c] = static_cast<uint8_t>(std::min(255.0f, v + 0.5f));
                }
            }
        }
    });
}

void RemoveRedEyes(TIEBitmap& ABitmap, const TRect& AArea) {
    if (ABitmap.IsEmpty()) {
        return;
    }
    RequireRGB(ABitmap);
    TRect area;
    if (!IntersectRect(area, AArea, TRect(0, 0, ABitmap.Width(), ABitmap.Height()))) {
        return;
    }
    for (int y = area.Top; y < area.Bottom; ++y) {
        TRGB* row = reinterpret_cast<TRGB*>(ABitmap.Scanline(y));
        for (int x = area.Left; x < area.Right; ++x) {
            TRGB& p = row[x];
            const int strongest = std::max(p.g, p.b);
            if (p.r > 60 && p.r * 10 > strongest * 16) {
                p.r = static_cast<uint8_t>((p.g + p.b + 1) / 2);
            }
        }
    }
}

}  // namespace brv
