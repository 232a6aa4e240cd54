// Times the compositing of one A3 page at 300 pixels per inch (3508 x 4961) from a full-page source with an
// alpha channel, in each route, on one thread, beside memcpy of the page's bytes measured in the same run:
//   same size  the source's alpha mixed in (a translucent photo over the page)
//   opaque     the same source drawn without its alpha (a copy)
//   scaled     a source of two thirds the size stretched onto the page, bilinear and Lanczos
//   multiply   the same-size draw with the multiply operation
// and the general path of each, which the routes replace. Each time is the best of the repetitions.
//   bench_compose [repetitions]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/imagepack/IEBitmap.h"

#include "../BenchTiming.h"

using namespace brv;

namespace {

constexpr int kW = 3508, kH = 4961;

// A photo-like picture with a soft alpha channel: gradients and a ramp of coverage.
std::unique_ptr<TIEBitmap> MakeSource(int w, int h) {
    auto bitmap = std::make_unique<TIEBitmap>(w, h, ie24RGB);
    TIEBitmap* alpha = bitmap->AlphaChannel();
    for (int y = 0; y < h; ++y) {
        uint8_t* p = bitmap->Scanline(y);
        uint8_t* a = alpha->Scanline(y);
        for (int x = 0; x < w; ++x) {
            p[3 * x] = static_cast<uint8_t>(x * 7 + y);
            p[3 * x + 1] = static_cast<uint8_t>(y * 3 - x);
            p[3 * x + 2] = static_cast<uint8_t>((x ^ y) >> 2);
            a[x] = static_cast<uint8_t>((x + y) * 255 / (w + h));
        }
    }
    alpha->SetFull(false);
    return bitmap;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    auto page = std::make_unique<TIEBitmap>(kW, kH, ie24RGB);
    page->Fill(RGBToColor(250, 248, 240));
    auto full = MakeSource(kW, kH);
    auto small = MakeSource(kW * 2 / 3, kH * 2 / 3);
    const size_t bytes = static_cast<size_t>(page->RowLen()) * kH;

    // The floor: the page's bytes copied once, one thread, into memory already touched.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes]);
    std::memset(copy.get(), 1, bytes);
    const double floor = BestMs(repetitions, [&] { std::memcpy(copy.get(), full->Bits(), bytes); });

    struct TRoute {
        const char* name;
        const TIEBitmap* source;
        bool alpha;
        TResampleFilter filter;
        TIERenderOperation operation;
    } routes[] = {
        {"same size", full.get(), true, rfNone, ielNormal},
        {"opaque", full.get(), false, rfNone, ielNormal},
        {"scaled, bilinear", small.get(), true, rfFastLinear, ielNormal},
        {"scaled, Lanczos", small.get(), true, rfLanczos3, ielNormal},
        {"multiply", full.get(), true, rfNone, ielMul},
    };
    std::printf("A3 page %d x %d at 300 ppi, 24-bit, %.1f MiB; memcpy of the page: %.1f ms (%.1f GB/s)\n", kW,
                kH, bytes / 1048576.0, floor, bytes / floor / 1e6);
    std::printf("%-18s %10s %8s %12s %8s %9s\n", "route", "ms", "x copy", "general ms", "x copy", "speed-up");
    for (const TRoute& r : routes) {
        auto draw = [&] {
            r.source->RenderToTIEBitmap(*page, 0, 0, kW, kH, 0, 0, r.source->Width(), r.source->Height(),
                                        r.alpha, true, 255, r.filter, r.operation);
        };
        const double routed = BestMs(repetitions, draw);
        SetCompositeRoutesEnabled(false);
        const double general = BestMs(repetitions, draw);  // as many runs as the route: like with like
        SetCompositeRoutesEnabled(true);
        std::printf("%-18s %10.1f %8.2f %12.1f %8.2f %9.1f\n", r.name, routed, routed / floor, general,
                    general / floor, general / routed);
    }
    return 0;
}
