// The mix of a source row into a destination row (ieblend::MixRow), in Highway vectors compiled once per
// instruction set and chosen at run time. Channels are taken apart by the interleaved loads, weighed in
// 16-bit lanes and put back; the pixels past the last whole vector go the scalar way with the same
// arithmetic, so every pixel gets the same bytes whichever path it takes.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each instruction set, so the path must
// lead back to this very file. Code that must exist once needs a guard, as the scalar helper and
// MixRow have.
#define HWY_TARGET_INCLUDE "platform/imagepack/IEBlendRows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imagepack/IEBlend.h"

#ifndef BRV_IEBLENDROWS_SCALAR
#define BRV_IEBLENDROWS_SCALAR
namespace brv::ieblend::scalar {

// Handles pixels from..to - 1, so it serves both as the tail of a vector loop and as the whole
// row.
template <int SrcBpp, int DstBpp>
inline void MixPixels(const uint8_t* src, const uint8_t* alpha, int coverage, uint8_t* dst, int from,
                      int to) {
    for (int i = from; i < to; ++i) {
        const uint8_t* s = src + i * SrcBpp;
        uint8_t* d = dst + i * DstBpp;
        const int w = alpha ? Div255(alpha[i] * coverage) : coverage;
        for (int c = 0; c < 3; ++c) {
            // The weights add up to 255, keeping the sum within 65025. For s = 200, d = 100, w =
            // 128: 38300 gives 150.
            d[c] = static_cast<uint8_t>(Div255(s[c] * w + d[c] * (255 - w)));
        }
        if constexpr (DstBpp == 4) {
            d[3] = 255;
        }
    }
}

}  // namespace brv::ieblend::scalar
#endif

HWY_BEFORE_NAMESPACE();
namespace brv::ieblend::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// Rounded v / 255 in 16-bit lanes, exact for v in 0..65025.
template <class V>
HWY_INLINE V Div255Lanes(V v) {
    const hn::DFromV<V> d;
    v = hn::Add(v, hn::Set(d, 128));
    // Neither sum overflows 16 bits: 65025 + 128 = 65153, plus at most 254. For 38300: 38428 + 150
    // = 38578, shifted down to 150, as Div255 gives.
    return hn::ShiftRight<8>(hn::Add(v, hn::ShiftRight<8>(v)));
}

template <int SrcBpp, int DstBpp, bool HasAlpha>
void MixTyped(const uint8_t* src, const uint8_t* alpha, int coverage, uint8_t* dst, int count) {
    const hn::ScalableTag<uint16_t> d16;
    // As many 8-bit lanes as d16 has 16-bit ones, so each channel load widens into exactly one
    // vector.
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const hn::RebindToSigned<decltype(d16)> di16;
    const size_t lanes = hn::Lanes(d16);
    const auto cov = hn::Set(d16, static_cast<uint16_t>(coverage));
    const auto full = hn::Set(d16, 255);
    const auto opaque8 = hn::Set(d8, 255);
    int i = 0;
    // Runs only while a whole vector of pixels is left, so no load or store passes the end of the
    // row.
    for (; i + static_cast<int>(lanes) <= count; i += static_cast<int>(lanes)) {
        hn::Vec<decltype(d8)> sb, sg, sr, sx, db, dg, dr, dx;
        const uint8_t* s = src + i * SrcBpp;
        uint8_t* o = dst + i * DstBpp;
        if constexpr (SrcBpp == 4) {
            hn::LoadInterleaved4(d8, s, sb, sg, sr, sx);
        } else {
            hn::LoadInterleaved3(d8, s, sb, sg, sr);
        }
        if constexpr (DstBpp == 4) {
            hn::LoadInterleaved4(d8, o, db, dg, dr, dx);
        } else {
            hn::LoadInterleaved3(d8, o, db, dg, dr);
        }
        auto w = cov;
        if constexpr (HasAlpha) {
            // The product is at most 65025 and fits the lane, provided coverage is within 0..255.
            w = Div255Lanes(hn::Mul(hn::PromoteTo(d16, hn::LoadU(d8, alpha + i)), cov));
        }
        const auto rest = hn::Sub(full, w);
        auto mix = [&](auto sc, auto dc) {
            const auto v = hn::Add(hn::Mul(hn::PromoteTo(d16, sc), w), hn::Mul(hn::PromoteTo(d16, dc), rest));
            // The values are 0..255, so reading them as signed changes nothing; the narrowing used
            // here starts from signed lanes.
            return hn::DemoteTo(d8, hn::BitCast(di16, Div255Lanes(v)));
        };
        const auto b = mix(sb, db), g = mix(sg, dg), r = mix(sr, dr);
        if constexpr (DstBpp == 4) {
            hn::StoreInterleaved4(b, g, r, opaque8, d8, o);
        } else {
            hn::StoreInterleaved3(b, g, r, d8, o);
        }
    }
    // i now stands at the first pixel not yet mixed.
    scalar::MixPixels<SrcBpp, DstBpp>(src, HasAlpha ? alpha : nullptr, coverage, dst, i, count);
}
#endif

template <int SrcBpp, int DstBpp>
void MixLayouts(const uint8_t* src, const uint8_t* alpha, int coverage, uint8_t* dst, int count) {
#if HWY_TARGET == HWY_SCALAR
    // MixTyped is not compiled for this target, so the scalar code takes the full row.
    scalar::MixPixels<SrcBpp, DstBpp>(src, alpha, coverage, dst, 0, count);
#else
    // Tested once per row, so that the vector loop carries no check for alpha.
    if (alpha) {
        MixTyped<SrcBpp, DstBpp, true>(src, alpha, coverage, dst, count);
    } else {
        MixTyped<SrcBpp, DstBpp, false>(src, alpha, coverage, dst, count);
    }
#endif
}

// Turns the run-time layouts into template arguments; a size other than 4 is treated as 3. It is a
// plain function because the export below needs one name to refer to in each target's namespace.
void MixRowVector(const uint8_t* src, int srcBpp, const uint8_t* alpha, int coverage, uint8_t* dst,
                  int dstBpp, int count) {
    if (srcBpp == 4) {
        dstBpp == 4 ? MixLayouts<4, 4>(src, alpha, coverage, dst, count)
                    : MixLayouts<4, 3>(src, alpha, coverage, dst, count);
    } else {
        dstBpp == 4 ? MixLayouts<3, 4>(src, alpha, coverage, dst, count)
                    : MixLayouts<3, 3>(src, alpha, coverage, dst, count);
    }
}

}  // namespace brv::ieblend::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace brv::ieblend {

// Builds the table of MixRowVector's per-target versions, so it must come after all of them and
// exist once.
HWY_EXPORT(MixRowVector);

void MixRow(const uint8_t* src, int srcBpp, const uint8_t* alpha, int coverage, uint8_t* dst, int dstBpp,
            int count) {
    // Calls the version that suits the processor the program runs on.
    HWY_DYNAMIC_DISPATCH(MixRowVector)(src, srcBpp, alpha, coverage, dst, dstBpp, count);
}

}  // namespace brv::ieblend
#endif
