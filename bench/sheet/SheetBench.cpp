// Drawing a 30 x 30 cm sheet at 300 pixels per inch (3543 x 3543) holding 12 photo layers of about
// 1000 x 800 pixels, each with the default drop shadow, as the order renderer draws a sheet: the sheet's
// colour, then every layer composited from its cached picture at its place with the render filter. The
// floor, measured in the same run, is a plain copy of the sheet's bytes; the ratio to it is printed at
// the end. "cold" draws each layer's content and shadow afresh first (every layer just changed).
//   bench_sheet [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../BenchRatio.h"
#include "PictureLayer.h"
#include "dunmarro/maindefs.h"

using namespace brv;
using brv::albumtest::TPictureLayer;

namespace {

constexpr int kSheet = 3543;  // 300 mm at 300 pixels per inch

struct TSheetFixture {
    TIEBitmap Sheet{kSheet, kSheet, ie24RGB};
    std::vector<TPictureLayer*> Layers;
    std::vector<uint8_t> Copy;

    TSheetFixture() {
        // 3 columns x 4 rows of photos with room for their shadows between them.
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 3; ++column) {
                auto* layer = TAlbumObject::Create<TPictureLayer>(nullptr);
                layer->Picture.Allocate(1000, 760, ie24RGB);
                for (int y = 0; y < 760; ++y) {
                    uint8_t* p = layer->Picture.Scanline(y);
                    for (int x = 0; x < 1000; ++x) {
                        p[3 * x] = uint8_t(x + row * 40);
                        p[3 * x + 1] = uint8_t(y + column * 70);
                        p[3 * x + 2] = uint8_t((x ^ y) >> 1);
                    }
                }
                const int left = 90 + column * 1150;
                const int top = 80 + row * 860;
                layer->SetBoundRect({left, top, left + 1000, top + 760});
                layer->FixResizeLayer();
                layer->SetShadow(TAlbumObject::Create<TLayerShadow>(nullptr));
                layer->Bitmap();
                Layers.push_back(layer);
            }
        }
        Copy.resize(static_cast<size_t>(Sheet.RowLen()) * kSheet);
        std::memset(Copy.data(), 1, Copy.size());
    }
    ~TSheetFixture() {
        for (TPictureLayer* layer : Layers) {
            TAlbumObject::Free(layer);
        }
    }
    void Draw() {
        Sheet.Fill(RGBToColor(255, 255, 255));
        for (TPictureLayer* layer : Layers) {
            layer->RenderToBitmap(Sheet);
        }
    }
};

TSheetFixture& Fixture() {
    static TSheetFixture fixture;
    return fixture;
}

void BM_CopyFloor(benchmark::State& state) {
    TSheetFixture& f = Fixture();
    for (auto _ : state) {
        std::memcpy(f.Copy.data(), f.Sheet.Bits(), f.Copy.size());
        benchmark::DoNotOptimize(f.Copy.data());
    }
}

void BM_DrawSheet(benchmark::State& state) {
    TSheetFixture& f = Fixture();
    for (auto _ : state) {
        f.Draw();
        benchmark::DoNotOptimize(f.Sheet.Bits());
    }
}

void BM_DrawSheetCold(benchmark::State& state) {
    TSheetFixture& f = Fixture();
    for (auto _ : state) {
        for (TPictureLayer* layer : f.Layers) {
            layer->Invalidate(true);
        }
        f.Draw();
        benchmark::DoNotOptimize(f.Sheet.Bits());
    }
}

BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawSheet)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawSheetCold)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RenderResampleFilter = 5;  // the program's default: Lanczos 3
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double floor = reporter.Medians["BM_CopyFloor"];
    if (floor > 0) {
        for (const char* name : {"BM_DrawSheet", "BM_DrawSheetCold"}) {
            if (reporter.Medians.count(name) != 0) {
                std::printf("%-18s %8.2f ms  = %6.2f x the copy of the sheet (%.2f ms)\n", name,
                            reporter.Medians[name], reporter.Medians[name] / floor, floor);
            }
        }
    }
    benchmark::Shutdown();
    return 0;
}
