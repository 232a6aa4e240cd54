// Vector forms of the kernels' row operations, compiled once per instruction set by Highway and chosen at
// run time for the processor.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here once more for each further instruction set, so
// this path must change with the file when it is moved or renamed.
#define HWY_TARGET_INCLUDE "platform/ipp/KernelsVector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>

#include "platform/ipp/KernelsVector.h"

// What stands between this and HWY_AFTER_NAMESPACE is compiled for the instruction set of the
// current pass; the namespace named after that set keeps the copies of one function apart.
HWY_BEFORE_NAMESPACE();
namespace brv::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Two vectors per step keep two independent sums in flight; the order of the taps stays that of the
// scalar reference, so both give the same single-precision results.
void VerticalPass(const uint8_t* const* rows, const float* w, int taps, float* out, size_t n) {
    // The integer and byte tags have as many lanes as the float tag, so with 8 float lanes a byte
    // load reads just 8 bytes and no row is read past its n samples.
    const hn::ScalableTag<float> df;
    const hn::Rebind<int32_t, decltype(df)> di;
    const hn::Rebind<uint8_t, decltype(df)> d8;
    const size_t lanes = hn::Lanes(df);
    size_t i = 0;
    // With n = 21 and 8 lanes this loop writes 0 to 15, the one-vector loop finds 24 > 21 and
    // writes nothing, and the scalar loop writes 16 to 20.
    for (; i + 2 * lanes <= n; i += 2 * lanes) {
        // Tap 0 starts the sum instead of a zero vector, so taps must be at least 1.
        auto w0 = hn::Set(df, w[0]);
        auto a = hn::Mul(w0, hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, rows[0] + i))));
        auto b = hn::Mul(w0, hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, rows[0] + i + lanes))));
        for (int k = 1; k < taps; ++k) {
            const auto wk = hn::Set(df, w[k]);
            // Multiply and add stay two steps: a fused step rounds once instead of twice and can
            // differ in the last bit from the scalar reference.
            a = hn::Add(a, hn::Mul(wk, hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, rows[k] + i)))));
            b = hn::Add(
                b, hn::Mul(wk, hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, rows[k] + i + lanes)))));
        }
        hn::StoreU(a, df, out + i);
        hn::StoreU(b, df, out + i + lanes);
    }
    for (; i + lanes <= n; i += lanes) {
        auto a = hn::Mul(hn::Set(df, w[0]), hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, rows[0] + i))));
        for (int k = 1; k < taps; ++k) {
            a = hn::Add(a, hn::Mul(hn::Set(df, w[k]),
                                   hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, rows[k] + i)))));
        }
        hn::StoreU(a, df, out + i);
    }
    for (; i < n; ++i) {
        float acc = w[0] * static_cast<float>(rows[0][i]);
        for (int k = 1; k < taps; ++k) {
            acc = acc + w[k] * static_cast<float>(rows[k][i]);
        }
        out[i] = acc;
    }
}

// Three or four channels of one pixel in one 4-lane vector; the fourth lane of a 3-channel pixel is the
// next pixel's first channel and is dropped. store(x, sums) writes pixel x.
#if HWY_TARGET != HWY_SCALAR
template <class TStore>
HWY_INLINE void HorizontalSums(const float* row, int base, const int32_t* first, const float* w, int taps,
                               int count, int channels, const TStore& store) {
    const hn::FixedTag<float, 4> df;
    for (int x = 0; x < count; ++x) {
        // first[x] is a source pixel number and row begins at pixel base: with first[x] = 12, base
        // = 10 and 3 channels, p is row + 6.
        const float* p = row + static_cast<ptrdiff_t>(first[x] - base) * channels;
        // Each destination pixel has its own set of taps weights: with 4 taps, those of pixel 2
        // start at w + 8.
        const float* wx = w + static_cast<size_t>(x) * taps;
        auto acc = hn::Mul(hn::Set(df, wx[0]), hn::LoadU(df, p));
        for (int k = 1; k < taps; ++k) {
            acc = hn::Add(acc, hn::Mul(hn::Set(df, wx[k]), hn::LoadU(df, p + k * channels)));
        }
        store(x, acc);
    }
}
#endif

// One channel goes the scalar way.
void HorizontalPass(const float* row, int base, const int32_t* first, const float* w, int taps, int count,
                    int channels, uint8_t* out) {
#if HWY_TARGET == HWY_SCALAR
    // The scalar target has one-lane vectors, which cannot hold the four lanes HorizontalSums
    // works on.
    HorizontalPassScalar(row, base, first, w, taps, count, channels, out);
#else
    // With one channel, three of the four lanes would be neighbouring pixels under the wrong
    // weights, and the load could reach three floats past the samples.
    if (channels == 1) {
        HorizontalPassScalar(row, base, first, w, taps, count, channels, out);
        return;
    }
    const hn::FixedTag<int32_t, 4> di;
    const auto zero = hn::Zero(di);
    const auto max = hn::Set(di, 255);
    HorizontalSums(row, base, first, w, taps, count, channels, [&](int x, auto acc) {
        HWY_ALIGN int32_t lanes[4];
        // Rounding comes before clamping, and clamping before the narrowing cast: 260.4 becomes
        // 260 and then 255, -3.2 becomes -3 and then 0.
        hn::Store(hn::Min(hn::Max(hn::NearestInt(acc), zero), max), di, lanes);
        uint8_t* o = out + x * channels;
        for (int c = 0; c < channels; ++c) {
            o[c] = static_cast<uint8_t>(lanes[c]);
        }
    });
#endif
}

// A 3-channel pixel is stored as four lanes; the fourth is overwritten by the next pixel.
void HorizontalPassFloat(const float* row, int base, const int32_t* first, const float* w, int taps,
                         int count, int channels, float* out) {
#if HWY_TARGET == HWY_SCALAR
    HorizontalPassFloatScalar(row, base, first, w, taps, count, channels, out);
#else
    if (channels == 1) {
        HorizontalPassFloatScalar(row, base, first, w, taps, count, channels, out);
        return;
    }
    const hn::FixedTag<float, 4> df;
    // Relies on HorizontalSums going through x upwards: with 3 channels pixel 2 writes floats 6 to
    // 9, and pixel 3 then puts its own first channel into float 9.
    HorizontalSums(row, base, first, w, taps, count, channels,
                   [&](int x, auto acc) { hn::StoreU(acc, df, out + static_cast<ptrdiff_t>(x) * channels); });
#endif
}

// Takes the same three loops as VerticalPass over rows of floats, but rounds and clamps each sum
// once it is complete, so a partial sum may leave the range 0 to 255 and come back.
void VerticalPassBytes(const float* const* rows, const float* w, int taps, uint8_t* out, size_t n) {
    const hn::ScalableTag<float> df;
    const hn::Rebind<int32_t, decltype(df)> di;
    const hn::Rebind<uint8_t, decltype(df)> d8;
    const size_t lanes = hn::Lanes(df);
    const auto zero = hn::Zero(di);
    const auto max = hn::Set(di, 255);
    size_t i = 0;
    for (; i + 2 * lanes <= n; i += 2 * lanes) {
        auto w0 = hn::Set(df, w[0]);
        auto a = hn::Mul(w0, hn::LoadU(df, rows[0] + i));
        auto b = hn::Mul(w0, hn::LoadU(df, rows[0] + i + lanes));
        for (int k = 1; k < taps; ++k) {
            const auto wk = hn::Set(df, w[k]);
            a = hn::Add(a, hn::Mul(wk, hn::LoadU(df, rows[k] + i)));
            b = hn::Add(b, hn::Mul(wk, hn::LoadU(df, rows[k] + i + lanes)));
        }
        hn::StoreU(hn::DemoteTo(d8, hn::Min(hn::Max(hn::NearestInt(a), zero), max)), d8, out + i);
        hn::StoreU(hn::DemoteTo(d8, hn::Min(hn::Max(hn::NearestInt(b), zero), max)), d8, out + i + lanes);
    }
    for (; i + lanes <= n; i += lanes) {
        auto a = hn::Mul(hn::Set(df, w[0]), hn::LoadU(df, rows[0] + i));
        for (int k = 1; k < taps; ++k) {
            a = hn::Add(a, hn::Mul(hn::Set(df, w[k]), hn::LoadU(df, rows[k] + i)));
        }
        hn::StoreU(hn::DemoteTo(d8, hn::Min(hn::Max(hn::NearestInt(a), zero), max)), d8, out + i);
    }
    for (; i < n; ++i) {
        float acc = w[0] * rows[0][i];
        for (int k = 1; k < taps; ++k) {
            acc = acc + w[k] * rows[k][i];
        }
        // lrintf rounds in the current mode, by default halves to even as NearestInt does: 2.5
        // gives 2 and 3.5 gives 4. The clamp works on the long, since 256 cast straight to a byte
        // would become 0.
        const long r = std::lrintf(acc);
        out[i] = static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
    }
}

// The four neighbours of a 3- or 4-channel pixel as 4-lane integer vectors, weighed in 1/65536.
void WarpSpan(const uint8_t* src, int step, int channels, double sx, double sy, double dx, double dy,
              int count, uint8_t* out) {
#if HWY_TARGET == HWY_SCALAR
    WarpSpanScalar(src, step, channels, sx, sy, dx, dy, count, out);
#else
    if (channels == 1) {
        WarpSpanScalar(src, step, channels, sx, sy, dx, dy, count, out);
        return;
    }
    const hn::FixedTag<int32_t, 4> di;
    const hn::FixedTag<uint8_t, 4> d8;
    const auto half = hn::Set(di, 32768);
    // Positions and steps become integers with 16 fraction bits: 10.5 is 688128. 64 bits leave
    // room for i times the step.
    const int64_t x0 = std::llround(sx * 65536), y0 = std::llround(sy * 65536);
    const int64_t xStep = std::llround(dx * 65536), yStep = std::llround(dy * 65536);
    for (int i = 0; i < count; ++i) {
        // Eight of the 16 fraction bits are dropped: 688128 gives 2688, which is pixel 10 (2688 >>
        // 8) with weight 128 (2688 & 255) for its right neighbour.
        const int xi = static_cast<int>((x0 + i * xStep) >> 8);
        const int yi = static_cast<int>((y0 + i * yStep) >> 8);
        const int wx = xi & 255, wy = yi & 255;
        const uint8_t* p00 =
            src + static_cast<ptrdiff_t>(yi >> 8) * step + static_cast<ptrdiff_t>(xi >> 8) * channels;
        const uint8_t* p10 = p00 + step;
        // The four weights add up to 65536, as with wx = 128 and wy = 64: 24576 + 24576 + 8192 +
        // 8192. A sum is therefore at most 255 * 65536, which stays within 32 bits even with half
        // added.
        auto v = hn::Mul(hn::PromoteTo(di, hn::LoadU(d8, p00)), hn::Set(di, (256 - wx) * (256 - wy)));
        v = hn::Add(v,
                    hn::Mul(hn::PromoteTo(di, hn::LoadU(d8, p00 + channels)), hn::Set(di, wx * (256 - wy))));
        v = hn::Add(v, hn::Mul(hn::PromoteTo(di, hn::LoadU(d8, p10)), hn::Set(di, (256 - wx) * wy)));
        v = hn::Add(v, hn::Mul(hn::PromoteTo(di, hn::LoadU(d8, p10 + channels)), hn::Set(di, wx * wy)));
        const auto bytes = hn::DemoteTo(d8, hn::ShiftRight<16>(hn::Add(v, half)));
        uint8_t* o = out + static_cast<ptrdiff_t>(i) * channels;
        if (channels == 4 || i + 1 < count) {
            // A 3-channel store also writes the next pixel's first byte, which the next step rewrites.
            hn::StoreU(bytes, d8, o);
        } else {
            // The last 3-channel pixel goes through a buffer, as a direct 4-byte store would write
            // one byte past the row.
            HWY_ALIGN uint8_t last[16];
            hn::Store(bytes, d8, last);
            o[0] = last[0], o[1] = last[1], o[2] = last[2];
        }
    }
#endif
}

}  // namespace brv::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace brv::kernels {

// HWY_EXPORT makes a table of the copies of a function, one per compiled instruction set. It must
// stand in a single pass, which HWY_ONCE ensures.
HWY_EXPORT(VerticalPass);
HWY_EXPORT(HorizontalPass);
HWY_EXPORT(WarpSpan);
HWY_EXPORT(HorizontalPassFloat);
HWY_EXPORT(VerticalPassBytes);

// Callers reach the kernels through plain functions like this one. HWY_DYNAMIC_DISPATCH takes the
// copy that suits the processor from the table, so the function needs its HWY_EXPORT above.
void HorizontalPassFloatVector(const float* row, int base, const int32_t* first, const float* w, int taps,
                               int count, int channels, float* out) {
    HWY_DYNAMIC_DISPATCH(HorizontalPassFloat)(row, base, first, w, taps, count, channels, out);
}

void VerticalPassBytesVector(const float* const* rows, const float* w, int taps, uint8_t* out, size_t n) {
    HWY_DYNAMIC_DISPATCH(VerticalPassBytes)(rows, w, taps, out, n);
}

void WarpSpanVector(const uint8_t* src, int step, int channels, double sx, double sy, double dx, double dy,
                    int count, uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(WarpSpan)(src, step, channels, sx, sy, dx, dy, count, out);
}

void HorizontalPassVector(const float* row, int base, const int32_t* first, const float* w, int taps,
                          int count, int channels, uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(HorizontalPass)(row, base, first, w, taps, count, channels, out);
}

void VerticalPassVector(const uint8_t* const* rows, const float* w, int taps, float* out, size_t n) {
    HWY_DYNAMIC_DISPATCH(VerticalPass)(rows, w, taps, out, n);
}

}  // namespace brv::kernels
#endif
