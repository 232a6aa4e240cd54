// A photo box of 3000 x 2000 pixels showing a 24-megapixel photo (6000 x 4000) through an oval mask, with
// the default drop shadow, rendered as the order renderer renders it (Lanczos 3):
//   BM_FrameBoxFresh   the box just changed: photo placed, resampled and corrected by the shared
//                      renderer, masked, shadowed and drawn into the sheet
//   BM_FrameBoxCached  the same box painted again: its bitmap is drawn from the cache
// The floor, measured in the same run, decodes the photo's JPEG file and resizes it once to 3000 x 2000;
// the ratios to it are printed at the end.
//   bench_framebox [Google Benchmark options]
#include <cstdio>
#include <memory>
#include <mutex>

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/FrameRender.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEIO.h"

#include "../BenchRatio.h"

using namespace brv;

namespace {

constexpr int kPhotoW = 6000, kPhotoH = 4000;
constexpr int kBoxW = 3000, kBoxH = 2000;

struct TFixture {
    TMemoryStream Jpeg;
    TFrameBox* Box = TAlbumObject::Create<TFrameBox>(nullptr);
    TIEBitmap Sheet{kBoxW + 400, kBoxH + 400, ie24RGB};

    TFixture() {
        // The shared renderer is made first, so that it outlives this fixture at the end of the program.
        {
            std::lock_guard lock(FrameRenderLock());
            SharedFrameRender();
        }
        TIEBitmap photo(kPhotoW, kPhotoH, ie24RGB);
        for (int y = 0; y < kPhotoH; ++y) {
            uint8_t* p = photo.Scanline(y);
            for (int x = 0; x < kPhotoW; ++x) {
                p[3 * x] = static_cast<uint8_t>(x / 8 + y / 16);
                p[3 * x + 1] = static_cast<uint8_t>(y / 8);
                p[3 * x + 2] = static_cast<uint8_t>((x ^ y) >> 5);
            }
        }
        TImageEnIO io(&photo);
        io.Params().JPEG_Quality = 90;
        io.SaveToStream(Jpeg, ioJPEG);

        Box->SetBoundRect(TRect(200, 200, 200 + kBoxW, 200 + kBoxH));
        Box->FixResizeLayer();
        Jpeg.SetPosition(0);
        Box->LoadFromStream(Jpeg);
        // An oval shape over the whole box.
        TIEBitmap shape(600, 400, ie8g);
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 600; ++x) {
                const double dx = (x - 300) / 300.0, dy = (y - 200) / 200.0;
                shape.Scanline(y)[x] = dx * dx + dy * dy <= 1 ? 255 : 0;
            }
        }
        TMemoryStream png;
        TImageEnIO shapeIO(&shape);
        shapeIO.SaveToStream(png, ioPNG);
        auto* mask = TAlbumObject::Create<TFrameBoxMask>(nullptr);
        mask->LoadFromStream(png);
        Box->SetMask(mask);
        Box->SetShadow(TAlbumObject::Create<TLayerShadow>(nullptr));
    }
    ~TFixture() { TAlbumObject::Free(Box); }
    void Render() { Box->RenderToBitmap(Sheet, TRect(), 200, 200, kBoxW, kBoxH, true, true, rfLanczos3); }
};

TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

void BM_DecodeAndResizeFloor(benchmark::State& state) {
    TFixture& f = Fixture();
    TIEBitmap out(kBoxW, kBoxH, ie24RGB);
    for (auto _ : state) {
        TIEBitmap photo;
        int32_t format = 0;
        f.Jpeg.SetPosition(0);
        LoadLayerImageFromStream(photo, f.Jpeg, format);
        ResampleBitmap(photo, out, rfLanczos3);
        benchmark::DoNotOptimize(out.Bits());
    }
}

void BM_FrameBoxFresh(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        f.Box->Invalidate(true);
        InvalidateFrameRender();
        f.Render();
        benchmark::DoNotOptimize(f.Sheet.Bits());
    }
}

void BM_FrameBoxCached(benchmark::State& state) {
    TFixture& f = Fixture();
    f.Box->Invalidate(true);
    f.Render();
    for (auto _ : state) {
        f.Render();
        benchmark::DoNotOptimize(f.Sheet.Bits());
    }
}

BENCHMARK(BM_DecodeAndResizeFloor)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameBoxFresh)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameBoxCached)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double floor = reporter.Medians["BM_DecodeAndResizeFloor"];
    if (floor > 0) {
        for (const char* name : {"BM_FrameBoxFresh", "BM_FrameBoxCached"}) {
            if (reporter.Medians.count(name) != 0) {
                std::printf("%-18s %8.2f ms  = %6.2f x decoding the photo and one resize (%.2f ms)\n", name,
                            reporter.Medians[name], reporter.Medians[name] / floor, floor);
            }
        }
    }
    benchmark::Shutdown();
    return 0;
}
