// Vector forms of the kernels' row operations, compiled once per instruction set by Highway and chosen at
// run time for the processor.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/ipp/KernelsVector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/ipp/KernelsVector.h"

HWY_BEFORE_NAMESPACE();
namespace brv::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Two vectors per step keep two independent sums in flight; the order of the taps stays that of the
// scalar reference, so both give the same single-precision results.
void VerticalPass(const uint8_t* const* rows, const float* w, int taps, float* out, size_t n) {
    const hn::ScalableTag<float> df;
    const hn::Rebind<int32_t, decltype(df)> di;
    const hn::Rebind<uint8_t, decltype(df)> d8;
    const size_t lanes = hn::Lanes(df);
    size_t i = 0;
    for (; i + 2 * lanes <= n; i += 2 * lanes) {
        auto w0 = hn::Set(df, w[0]);
        auto a = hn::Mul(w0, hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, rows[0] + i))));
        auto b = hn::Mul(w0, hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, rows[0] + i + lanes))));
        for (int k = 1; k < taps; ++k) {
            const auto wk = hn::Set(df, w[k]);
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

}  // namespace brv::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace brv::kernels {

HWY_EXPORT(VerticalPass);

void VerticalPassVector(const uint8_t* const* rows, const float* w, int taps, float* out, size_t n) {
    HWY_DYNAMIC_DISPATCH(VerticalPass)(rows, w, taps, out, n);
}

}  // namespace brv::kernels
#endif
