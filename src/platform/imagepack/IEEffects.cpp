#include "platform/imagepack/IEEffects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/imagepack/IEFileFormats.h"
#include "rtl/Math.h"
#include "rtl/Parallel.h"

namespace brv {

namespace {

constexpr int kBandRows = 16;
constexpr int kBandColumns = 16;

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

// Working memory of one band, reused from line to line.
struct TScratch {
    std::vector<int32_t> A, B;
    std::vector<uint8_t> C, D, E;
};

// Applies AOp(in, out, n, scratch) to each channel of each row: the row's channel is gathered into a
// line of its own, filtered and put back.
template <class TOp>
bool FilterRows(TIEBitmap& ABitmap, const TOp& AOp, const TEffectStop& AStop) {
    const int w = ABitmap.Width();
    const int h = ABitmap.Height();
    return ForBands((h + kBandRows - 1) / kBandRows, AStop, [&](int band) {
        TScratch scratch;
        std::vector<uint8_t> in(static_cast<size_t>(w)), out(static_cast<size_t>(w));
        for (int y = band * kBandRows; y < std::min(h, (band + 1) * kBandRows); ++y) {
            uint8_t* row = ABitmap.Scanline(y);
            for (int c = 0; c < 3; ++c) {
                for (int x = 0; x < w; ++x) {
                    in[x] = row[3 * x + c];
                }
                AOp(in.data(), out.data(), w, scratch);
                for (int x = 0; x < w; ++x) {
                    row[3 * x + c] = out[x];
                }
            }
        }
    });
}

// The same down the columns: a band of columns is gathered into one line per column and channel, so that
// each line is contiguous and the picture is read and written once, row by row.
template <class TOp>
bool FilterColumns(TIEBitmap& ABitmap, const TOp& AOp, const TEffectStop& AStop) {
    const int w = ABitmap.Width();
    const int h = ABitmap.Height();
    return ForBands((w + kBandColumns - 1) / kBandColumns, AStop, [&](int band) {
        TScratch scratch;
        const int x0 = band * kBandColumns;
        const int lines = 3 * (std::min(w, x0 + kBandColumns) - x0);
        std::vector<uint8_t> buffer(static_cast<size_t>(lines) * h), out(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = ABitmap.Scanline(y) + 3 * x0;
            for (int i = 0; i < lines; ++i) {
                buffer[static_cast<size_t>(i) * h + y] = row[i];
            }
        }
        for (int i = 0; i < lines; ++i) {
            uint8_t* line = buffer.data() + static_cast<size_t>(i) * h;
            AOp(line, out.data(), h, scratch);
            std::memcpy(line, out.data(), static_cast<size_t>(h));
        }
        for (int y = 0; y < h; ++y) {
            uint8_t* row = ABitmap.Scanline(y) + 3 * x0;
            for (int i = 0; i < lines; ++i) {
                row[i] = buffer[static_cast<size_t>(i) * h + y];
            }
        }
    });
}

template <class TOp>
bool FilterRowsAndColumns(TIEBitmap& ABitmap, const TOp& AOp, const TEffectStop& AStop) {
    return FilterRows(ABitmap, AOp, AStop) && FilterColumns(ABitmap, AOp, AStop);
}

inline int ClampIndex(int i, int n) {
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// ---- Gaussian blur

// The exact kernel for small deviations, in weights of 1/2^14 that sum to 2^14.
struct TGaussKernel {
    int Half = 0;
    std::vector<int32_t> Weights;

    explicit TGaussKernel(double ASigma) {
        Half = std::max(1, static_cast<int>(std::ceil(3 * ASigma)));
        std::vector<double> w(static_cast<size_t>(2 * Half + 1));
        double sum = 0;
        for (int i = -Half; i <= Half; ++i) {
            sum += w[i + Half] = std::exp(-(i * i) / (2 * ASigma * ASigma));
        }
        Weights.resize(w.size());
        int32_t total = 0;
        for (size_t i = 0; i < w.size(); ++i) {
            total += Weights[i] = static_cast<int32_t>(Round(w[i] / sum * 16384));
        }
        Weights[Half] += 16384 - total;  // the rounding remainder goes to the centre
    }

    void operator()(const uint8_t* in, uint8_t* out, int n, TScratch&) const {
        for (int i = 0; i < n; ++i) {
            int32_t sum = 8192;
            for (int k = -Half; k <= Half; ++k) {
                sum += Weights[k + Half] * in[ClampIndex(i + k, n)];
            }
            out[i] = static_cast<uint8_t>(std::clamp(sum >> 14, 0, 255));
        }
    }
};

// Three box filters whose combined variance matches the Gaussian's: two of width Lower and one of
// Lower + 2, or the other way round, as the deviation asks.
struct TBoxBlur {
    int Widths[3] = {1, 1, 1};

    explicit TBoxBlur(double ASigma) {
        const double ideal = std::sqrt(12 * ASigma * ASigma / 3 + 1);
        int lower = static_cast<int>(std::floor(ideal));
        if (lower % 2 == 0) {
            --lower;
        }
        const int upper = lower + 2;
        const double m = (12 * ASigma * ASigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4);
        const int lowerCount = static_cast<int>(Round(m));
        for (int i = 0; i < 3; ++i) {
            Widths[i] = i < lowerCount ? lower : upper;
        }
    }

    // One running box of odd width AWidth over a line of values scaled by 256, edges repeated.
    static void Pass(const int32_t* in, int32_t* out, int n, int AWidth) {
        const int r = AWidth / 2;
        // (sum * reciprocal) >> 32 divides by the width within rounding, sums staying below 2^24.
        const uint64_t reciprocal = ((uint64_t(1) << 32) + AWidth - 1) / AWidth;
        int64_t sum = 0;
        for (int k = -r; k <= r; ++k) {
            sum += in[ClampIndex(k, n)];
        }
        for (int i = 0; i < n; ++i) {
            out[i] = static_cast<int32_t>((static_cast<uint64_t>(sum + AWidth / 2) * reciprocal) >> 32);
            sum += in[ClampIndex(i + r + 1, n)] - in[ClampIndex(i - r, n)];
        }
    }

    void operator()(const uint8_t* in, uint8_t* out, int n, TScratch& s) const {
        s.A.resize(static_cast<size_t>(n));
        s.B.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            s.A[i] = in[i] << 8;
        }
        Pass(s.A.data(), s.B.data(), n, Widths[0]);
        Pass(s.B.data(), s.A.data(), n, Widths[1]);
        Pass(s.A.data(), s.B.data(), n, Widths[2]);
        for (int i = 0; i < n; ++i) {
            out[i] = static_cast<uint8_t>(std::clamp((s.B[i] + 128) >> 8, 0, 255));
        }
    }
};

// ---- Morphology

// The maximum or minimum over a window of AWindow values with the van Herk / Gil-Werman scheme: three
// comparisons per value whatever the window. The line is padded with its edge values.
struct TMorphLine {
    int Window = 1;
    bool Maximum = true;

    void operator()(const uint8_t* in, uint8_t* out, int n, TScratch& s) const {
        const int left = (Window - 1) / 2;
        const int m = n + Window - 1;
        s.C.resize(static_cast<size_t>(m));
        s.D.resize(static_cast<size_t>(m));
        s.E.resize(static_cast<size_t>(m));
        uint8_t* padded = s.E.data();
        for (int j = 0; j < m; ++j) {
            padded[j] = in[ClampIndex(j - left, n)];
        }
        auto pick = [this](uint8_t a, uint8_t b) { return Maximum ? std::max(a, b) : std::min(a, b); };
        uint8_t* g = s.C.data();  // from the start of each block
        uint8_t* h = s.D.data();  // to the end of each block
        for (int j = 0; j < m; ++j) {
            g[j] = j % Window == 0 ? padded[j] : pick(g[j - 1], padded[j]);
        }
        for (int j = m - 1; j >= 0; --j) {
            h[j] = (j % Window == Window - 1 || j == m - 1) ? padded[j] : pick(h[j + 1], padded[j]);
        }
        for (int i = 0; i < n; ++i) {
            out[i] = pick(h[i], g[i + Window - 1]);
        }
    }
};

}  // namespace

bool GaussianBlur(TIEBitmap& ABitmap, double ARadius, const TEffectStop& AStop) {
    if (ABitmap.IsEmpty() || !(ARadius > 0)) {
        return !(AStop && AStop());
    }
    RequireRGB(ABitmap);
    if (ARadius < 2) {
        return FilterRowsAndColumns(ABitmap, TGaussKernel(ARadius), AStop);
    }
    return FilterRowsAndColumns(ABitmap, TBoxBlur(ARadius), AStop);
}

bool MorphFilter(TIEBitmap& ABitmap, int AType, int AWindow, const TEffectStop& AStop) {
    if (ABitmap.IsEmpty() || AWindow < 2 || AType < mtMaximum || AType > mtClose) {
        return !(AStop && AStop());
    }
    RequireRGB(ABitmap);
    const TMorphLine dilate{AWindow, true};
    const TMorphLine erode{AWindow, false};
    switch (AType) {
        case mtMaximum:
            return FilterRowsAndColumns(ABitmap, dilate, AStop);
        case mtMinimum:
            return FilterRowsAndColumns(ABitmap, erode, AStop);
        case mtOpen:
            return FilterRowsAndColumns(ABitmap, erode, AStop) && FilterRowsAndColumns(ABitmap, dilate, AStop);
        default:
            return FilterRowsAndColumns(ABitmap, dilate, AStop) && FilterRowsAndColumns(ABitmap, erode, AStop);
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
    std::vector<uint8_t> relief(static_cast<size_t>(w) * h);
    const int rowBands = (h + kBandRows - 1) / kBandRows;
    const bool measured = ForBands(rowBands, AStop, [&](int band) {
        for (int y = band * kBandRows; y < std::min(h, (band + 1) * kBandRows); ++y) {
            const uint8_t* row = ABitmap.Scanline(y);
            uint8_t* out = relief.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                out[x] = static_cast<uint8_t>((114 * row[3 * x] + 587 * row[3 * x + 1] + 299 * row[3 * x + 2] + 500) /
                                              1000);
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
    const float light[3] = {float(ALightColor.b), float(ALightColor.g), float(ALightColor.r)};
    return ForBands(rowBands, AStop, [&](int band) {
        for (int y = band * kBandRows; y < std::min(h, (band + 1) * kBandRows); ++y) {
            uint8_t* row = ABitmap.Scanline(y);
            const uint8_t* here = relief.data() + static_cast<size_t>(y) * w;
            const uint8_t* above = relief.data() + static_cast<size_t>(ClampIndex(y - step, h)) * w;
            const uint8_t* below = relief.data() + static_cast<size_t>(ClampIndex(y + step, h)) * w;
            const float ey0 = (y - ALightY) * invLampY;
            for (int x = 0; x < w; ++x) {
                const int nx = here[ClampIndex(x + step, w)] - here[ClampIndex(x - step, w)];
                const int ny = below[x] - above[x];
                const float ex = (x - ALightX) * invLampX - nx * slope;
                const float ey = ey0 - ny * slope;
                const float intensity = std::max(0.0f, 1.0f - std::sqrt(ex * ex + ey * ey));
                for (int c = 0; c < 3; ++c) {
                    const float v = row[3 * x + c] * sourceWeight + light[c] * intensity * lightWeight;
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
