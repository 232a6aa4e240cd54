// Full repaints of a spread on the sheet canvas, offscreen, in a 1600 x 1000 client area: two 30 x 30 cm
// pages at 300 pixels per inch (7086 x 3543) holding 12 photo layers of 1600 x 1200 sheet pixels, each
// showing a 3000 x 2000 photo, with the sheet colour, the page bounds and a current layer. The layers'
// own pictures are at their print size (as a project read from its file has them), so that a paint that
// draws each layer from its own picture resamples print-size pictures.
//   repaint     the back buffer drawn again from the layer screen caches (what every view change does)
//   direct      the same layers each drawn from its own picture into the buffer (no screen caches)
//   rebuild     the first paint after a zoom change: every screen cache made afresh
//   drag        one photo dragged with the mouse over 100 moves at fit (snapping on), each move followed
//               by the paint it causes; time per whole drag, with frames per second and the worst frame
// The floor, measured in the same run, is a plain copy of the back buffer's bytes; ratios are printed at
// the end.
//   bench_canvas [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../BenchRatio.h"
#include "PictureLayer.h"
#include "view/Album.View.h"

using namespace brv;
using brv::albumtest::TPictureLayer;

namespace {

constexpr int kPage = 3543;  // 300 mm at 300 pixels per inch

struct TCanvasFixture {
    TLayerList* Layers = TAlbumObject::Create<TLayerList>(nullptr);
    TPageList* Pages = TAlbumObject::Create<TPageList>(nullptr);
    std::unique_ptr<TAlbumViewer> Viewer = std::make_unique<TAlbumViewer>();
    std::vector<TPictureLayer*> Photos;
    TIEBitmap Direct;
    std::vector<uint8_t> Copy;

    TCanvasFixture() {
        for (int i = 0; i < 2; ++i) {
            TPage* page = TAlbumObject::Create<TPage>(nullptr);
            page->SetBoundRect({i * kPage, 0, (i + 1) * kPage, kPage});
            page->SetNumber(i + 2);
            Pages->Add(page);
        }
        // Two columns of three photos on each page.
        for (int i = 0; i < 12; ++i) {
            auto* layer = TAlbumObject::Create<TPictureLayer>(nullptr);
            layer->Picture.Allocate(3000, 2000, ie24RGB);
            for (int y = 0; y < 2000; ++y) {
                uint8_t* p = layer->Picture.Scanline(y);
                for (int x = 0; x < 3000; ++x) {
                    p[3 * x] = uint8_t(x + i * 20);
                    p[3 * x + 1] = uint8_t(y);
                    p[3 * x + 2] = uint8_t((x ^ y) >> 2);
                }
            }
            const int page = i / 6;
            const int column = (i % 6) % 2;
            const int row = (i % 6) / 2;
            const int left = page * kPage + 120 + column * 1700;
            const int top = 100 + row * 1150;
            layer->SetBoundRect({left, top, left + 1600, top + 1200});
            layer->FixResizeLayer();
            layer->Bitmap();  // the print-size picture, as read from a project file
            Layers->Add(layer);
            Photos.push_back(layer);
        }
        Viewer->SetOffScreenPaint(true);
        Viewer->resize(1600, 1000);
        Viewer->SetBackgroundStyle(iebsCropShadow);
        Viewer->SetBackgroundColor(0xFFFFFFFF);
        Viewer->SetTrimBox({0, 0, 2 * kPage, kPage});
        Viewer->SetBleedBox({-36, -36, 2 * kPage + 36, kPage + 36});
        Viewer->SetMediaBox({0, 0, 2 * kPage, kPage});
        Viewer->SetCropBox({-60, -60, 2 * kPage + 60, kPage + 60});
        Viewer->SetPages(Pages);
        Viewer->SetLayers(Layers);
        Viewer->Blank();
        Viewer->SetCurrentLayer(Photos[4]);
        Direct.Allocate(1600, 1000, ie24RGB);
        Copy.resize(static_cast<size_t>(Direct.RowLen()) * Direct.Height());
    }
    ~TCanvasFixture() {
        Viewer.reset();
        TAlbumObject::Free(Layers);
        TAlbumObject::Free(Pages);
    }
    void AtFit() { Viewer->Fit(); }
    void At100() {
        Viewer->SetZoom(100);
        Viewer->SetViewXY(1500, 900);
    }
    // The whole back buffer drawn again.
    void Repaint() {
        Viewer->Relayout();
        benchmark::DoNotOptimize(Viewer->BackBuffer().Bits());
    }
    // Every visible layer drawn from its own picture at the place the canvas shows it.
    void DrawDirect() {
        Direct.Fill(RGBToColor(0xD3, 0xD3, 0xD3));
        const TRect view = Viewer->ViewRect();
        for (TPictureLayer* layer : Photos) {
            const TRect& r = layer->ClientAreaBox;
            if (r.IntersectsWith(view)) {
                TRect roi;
                IntersectRect(roi, view, r);
                layer->RenderToBitmap(Direct, roi, r.Left, r.Top, r.Width(), r.Height(), true, true, rfNone);
            }
        }
        benchmark::DoNotOptimize(Direct.Bits());
    }
};

TCanvasFixture& Fixture() {
    static TCanvasFixture fixture;
    return fixture;
}

void BM_CopyFloor(benchmark::State& state) {
    TCanvasFixture& f = Fixture();
    for (auto _ : state) {
        std::memcpy(f.Copy.data(), f.Direct.Bits(), f.Copy.size());
        benchmark::DoNotOptimize(f.Copy.data());
    }
}

template <bool AFit>
void BM_Repaint(benchmark::State& state) {
    TCanvasFixture& f = Fixture();
    AFit ? f.AtFit() : f.At100();
    f.Repaint();
    for (auto _ : state) {
        f.Repaint();
    }
}

template <bool AFit>
void BM_Direct(benchmark::State& state) {
    TCanvasFixture& f = Fixture();
    AFit ? f.AtFit() : f.At100();
    f.Repaint();
    for (auto _ : state) {
        f.DrawDirect();
    }
}

template <bool AFit>
void BM_Rebuild(benchmark::State& state) {
    TCanvasFixture& f = Fixture();
    AFit ? f.AtFit() : f.At100();
    for (auto _ : state) {
        f.Viewer->FreeLayerCaches();
        f.Repaint();
    }
}

// One mouse event on the canvas at a client point, and the paint it causes.
void SendMouse(TAlbumViewer& AViewer, QEvent::Type AType, const TPoint& AClient, Qt::MouseButton AButton,
               Qt::MouseButtons AButtons) {
    const QPointF p(AClient.X, AClient.Y);
    QMouseEvent event(AType, p, p, AButton, AButtons, Qt::NoModifier);
    QApplication::sendEvent(AViewer.viewport(), &event);
    benchmark::DoNotOptimize(AViewer.BackBuffer().Bits());
}

void BM_DragFit(benchmark::State& state) {
    TCanvasFixture& f = Fixture();
    f.AtFit();
    TAlbumViewer& v = *f.Viewer;
    v.SetMouseInteract(MouseInteractBit(miSelectLayer) | MouseInteractBit(miMoveLayer));
    v.SetShowTransformControls(true);
    TPictureLayer* layer = f.Photos[4];
    const TRect home = layer->BoundRect();
    f.Repaint();
    double worst = 0;
    int64_t frames = 0;
    double frameTime = 0;
    for (auto _ : state) {
        state.PauseTiming();
        layer->SetBoundRect(home);
        f.Repaint();
        const TRect box = layer->ClientAreaBox;
        const TPoint start{(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2};
        state.ResumeTiming();
        SendMouse(v, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 100; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            SendMouse(v, QEvent::MouseMove, {start.X + 3 * i, start.Y + i}, Qt::NoButton, Qt::LeftButton);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            worst = std::max(worst, ms);
            frameTime += ms;
            ++frames;
        }
        SendMouse(v, QEvent::MouseButtonRelease, {start.X + 300, start.Y + 100}, Qt::LeftButton, Qt::NoButton);
    }
    layer->SetBoundRect(home);
    v.SetMouseInteract(0);
    v.SetShowTransformControls(false);
    state.counters["fps"] = frameTime > 0 ? 1000.0 * double(frames) / frameTime : 0;
    state.counters["worst_ms"] = worst;
}

void BM_RepaintFit(benchmark::State& state) {
    BM_Repaint<true>(state);
}
void BM_Repaint100(benchmark::State& state) {
    BM_Repaint<false>(state);
}
void BM_DirectFit(benchmark::State& state) {
    BM_Direct<true>(state);
}
void BM_Direct100(benchmark::State& state) {
    BM_Direct<false>(state);
}
void BM_RebuildFit(benchmark::State& state) {
    BM_Rebuild<true>(state);
}
void BM_Rebuild100(benchmark::State& state) {
    BM_Rebuild<false>(state);
}

#define CANVAS_BENCH(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
CANVAS_BENCH(BM_CopyFloor);
CANVAS_BENCH(BM_RepaintFit);
CANVAS_BENCH(BM_DirectFit);
CANVAS_BENCH(BM_RebuildFit);
CANVAS_BENCH(BM_Repaint100);
CANVAS_BENCH(BM_Direct100);
CANVAS_BENCH(BM_Rebuild100);
CANVAS_BENCH(BM_DragFit);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double floor = reporter.Medians["BM_CopyFloor"];
    if (floor > 0) {
        for (const char* name : {"BM_RepaintFit", "BM_DirectFit", "BM_RebuildFit", "BM_Repaint100",
                                 "BM_Direct100", "BM_Rebuild100"}) {
            if (reporter.Medians.count(name) != 0) {
                std::printf("%-15s %8.2f ms  = %7.1f x the copy of the back buffer (%.3f ms)\n", name,
                            reporter.Medians[name], reporter.Medians[name] / floor, floor);
            }
        }
        if (reporter.Medians.count("BM_DragFit") != 0) {
            // 102 events a drag: the press, the 100 moves and the release.
            const double perEvent = reporter.Medians["BM_DragFit"] / 102;
            std::printf("%-15s %8.2f ms an event = %7.1f x the copy of the back buffer (%.3f ms)\n", "BM_DragFit",
                        perEvent, perEvent / floor, floor);
        }
    }
    benchmark::Shutdown();
    return 0;
}
