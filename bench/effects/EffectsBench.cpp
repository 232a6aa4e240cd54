// Times each effect of the image layer editor on a 24-megapixel photo (6000 x 4000, the full-resolution pass
// of the effect thread) and on the editor's preview pictures (the photo reduced to the view of a 1024 x 768
// and of a 1920 x 1080 screen, with the pixel parameters scaled as the editor scales them), beside two floors
// measured in the same run on the same pixels with the same parallel bands: a copy of the picture and one
// table lookup per byte. Each time is the best of the repetitions; the input is restored between them,
// outside the time. Beside each time stands the processor time of the whole process for that best run, all
// threads together, which a machine shared with other work disturbs far less than the time on the clock.
//   bench_effects [repetitions [effect]]   (effect: only the cases whose name begins so)
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/LayerEditor.Effects.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Parallel.h"

#include "../BenchPhoto.h"

using namespace brv;

namespace {

using bench::kPhotoH;
using bench::kPhotoW;
using bench::MakePhoto;

using TClock = std::chrono::steady_clock;

double ProcessCpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

struct TTimes {
    double Ms = 1e300;
    double CpuMs = 1e300;
};

// The best time of ARun on a fresh copy of ASource, the copy made outside the time, and the least processor
// time.
TTimes BestMs(int ARepetitions, const TIEBitmap& ASource, const std::function<void(TIEBitmap&)>& ARun) {
    TTimes best;
    TIEBitmap work;
    for (int i = 0; i < ARepetitions; ++i) {
        work.Assign(ASource);
        const double cpu0 = ProcessCpuMs();
        const auto t0 = TClock::now();
        ARun(work);
        best.Ms = std::min(best.Ms, std::chrono::duration<double, std::milli>(TClock::now() - t0).count());
        best.CpuMs = std::min(best.CpuMs, ProcessCpuMs() - cpu0);
    }
    return best;
}

// The floors: every row band of the picture copied into another bitmap, or every byte looked up in a table,
// on the parallel loop as the effects use it.
void ParallelRows(int AHeight, const std::function<void(int)>& ARow) {
    constexpr int kRows = 16;
    TParallel::For(0, (AHeight - 1) / kRows, [&](int band) {
        for (int y = band * kRows; y < std::min(AHeight, (band + 1) * kRows); ++y) {
            ARow(y);
        }
    });
}

struct TCase {
    std::string Name;
    TEffectParams Params;
};

TEffectParams Blur(double ARadius) {
    TEffectParams p;
    p.Blur = true;
    p.BlurRadius = ARadius;
    return p;
}

TEffectParams Morph(int AType, int ASize) {
    TEffectParams p;
    p.Morphing = true;
    p.MorphType = AType;
    p.MorphSize = ASize;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    auto photo = MakePhoto();
    TEffectParams bump;
    bump.BumpMap = true;
    bump.LightX = kPhotoW / 2;
    bump.LightY = kPhotoH / 2;
    bump.LampX = kPhotoW / 2;
    bump.LampY = kPhotoH / 2;
    bump.Pcf = 30;
    TEffectParams popArt;
    popArt.PopArt = true;
    TEffectParams all = Blur(5);
    all.Morphing = true;
    all.MorphType = 3;
    all.MorphSize = 3;
    all.BumpMap = true;
    all.LightX = bump.LightX, all.LightY = bump.LightY, all.LampX = bump.LampX, all.LampY = bump.LampY;
    all.PopArt = true;
    const std::vector<TCase> cases = {
        {"blur r1", Blur(1)},     {"blur r5", Blur(5)},       {"blur r20", Blur(20)},
        {"blur r100", Blur(100)}, {"max 3", Morph(0, 3)},     {"max 15", Morph(0, 15)},
        {"max 50", Morph(0, 50)}, {"min 15", Morph(1, 15)},   {"open 15", Morph(2, 15)},
        {"close 3", Morph(3, 3)}, {"close 50", Morph(3, 50)}, {"bump map", bump},
        {"pop art", popArt},      {"all four", all},
    };
    std::printf("%d threads, best of %d\n", ProcessorCount(), repetitions);
    struct TSize {
        const char* Name;
        int Width, Height;
    };
    for (const TSize& size : {TSize{"photo 6000x4000", kPhotoW, kPhotoH}, TSize{"preview 1024x768", 568, 379},
                              TSize{"preview 1920x1080", 1425, 950}}) {
        TIEBitmap source(size.Width, size.Height, ie24RGB);
        if (size.Width == kPhotoW) {
            source.Assign(*photo);
        } else {
            // The editor's reduced copy: the photo resampled without a filter.
            ResampleBitmapOwn(*photo, source, rfNone);
        }
        TIEBitmap target(size.Width, size.Height, ie24RGB);
        const TTimes copy = BestMs(repetitions, source, [&](TIEBitmap& AWork) {
            const size_t bytes = static_cast<size_t>(3) * AWork.Width();
            ParallelRows(AWork.Height(),
                         [&](int y) { std::memcpy(target.Scanline(y), AWork.Scanline(y), bytes); });
        });
        uint8_t table[256];
        for (int i = 0; i < 256; ++i) {
            table[i] = static_cast<uint8_t>(255 - i);
        }
        const TTimes lookup = BestMs(repetitions, source, [&](TIEBitmap& AWork) {
            const int bytes = 3 * AWork.Width();
            ParallelRows(AWork.Height(), [&](int y) {
                uint8_t* row = AWork.Scanline(y);
                for (int i = 0; i < bytes; ++i) {
                    row[i] = table[row[i]];
                }
            });
        });
        std::printf("\n%s: floors copy %.2f ms (cpu %.2f), lookup %.2f ms (cpu %.2f)\n", size.Name, copy.Ms,
                    copy.CpuMs, lookup.Ms, lookup.CpuMs);
        std::printf("%-10s %10s %10s %10s %10s %10s\n", "effect", "ms", "x copy", "x lookup", "cpu ms",
                    "cpu x lkp");
        for (const TCase& test : cases) {
            if (argc > 2 && test.Name.rfind(argv[2], 0) != 0) {
                continue;
            }
            const TEffectParams params = test.Params.ScaledTo(size.Width, kPhotoW);
            const TTimes t =
                BestMs(repetitions, source, [&](TIEBitmap& AWork) { ApplyEffects(AWork, params); });
            std::printf("%-10s %10.2f %10.2f %10.2f %10.2f %10.2f\n", test.Name.c_str(), t.Ms, t.Ms / copy.Ms,
                        t.Ms / lookup.Ms, t.CpuMs, t.CpuMs / lookup.CpuMs);
        }
    }
    return 0;
}
