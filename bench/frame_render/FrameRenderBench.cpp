// Times the photo box renderer on a 24-megapixel photo (6000 x 4000) filling a 30 x 20 cm box:
//   print      a fresh render at 300 pixels per inch (3543 x 2362), Lanczos 3
//   screen     a fresh render at 10 % (354 x 236), Lanczos 3
//   again      the same box painted again with nothing changed (the renderer has nothing left to do)
//   colour     only a colour correction changed (the resampled picture is reused)
// beside the floor measured in the same run: the image pack's resample of the same photo into the same output
// size, which every fresh render must do. Each time is the best of the repetitions.
//   bench_frame_render [repetitions]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "album/FrameRender.h"
#include "ipp/ImagePackRoutes.h"

#include "../BenchPhoto.h"
#include "../BenchTiming.h"

using namespace brv;

namespace {

using bench::kPhotoH;
using bench::kPhotoW;
using bench::MakePhoto;

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    auto photo = MakePhoto();
    std::printf("%-8s %10s %10s %8s\n", "case", "ms", "floor ms", "ratio");
    for (auto [name, w, h] : {std::tuple{"print", 3543, 2362}, std::tuple{"screen", 354, 236}}) {
        TIEBitmap out(w, h, ie24RGB);
        const double floor = BestMs(repetitions, [&] { ResampleBitmap(*photo, out, rfLanczos3); });
        TFrameRender render;
        render.SetFrame(photo.get());
        render.SetWidth(w);
        render.SetHeight(h);
        render.SetResampleFilter(rfLanczos3);
        int i = 0;
        // A trim of the whole photo, alternately written out and left empty: the same picture, a fresh
        // render.
        const double fresh = BestMs(repetitions, [&] {
            render.SetTrim(++i % 2 == 0 ? TRect(0, 0, kPhotoW, kPhotoH) : TRect());
            render.Paint();
        });
        std::printf("%-8s %10.2f %10.2f %8.2f\n", name, fresh, floor, fresh / floor);
        if (w > 1000) {
            const double again = BestMs(repetitions, [&] { render.Paint(); });
            std::printf("%-8s %10.3f %10.2f %8.4f\n", "again", again, floor, again / floor);
            const double colour = BestMs(repetitions, [&] {
                render.SetSaturation(render.Saturation() == 10 ? 20 : 10);
                render.Paint();
            });
            std::printf("%-8s %10.2f %10.2f %8.2f\n", "colour", colour, floor, colour / floor);
        }
    }
    return 0;
}
