// Decoding a 24-megapixel JPEG (6000 x 4000, 4:2:0, quality 90) at full size and at 1/8, through the
// program's decoding path and through TurboJPEG called directly, in the same run. Each measurement is
// the median of interleaved repetitions; the ratio is ours over the direct call (target: at most 1.05).
//   bench_jpeg [repetitions]
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ipp/ipp.io.jpeg.h"
#include "platform/imagepack/IEIO.h"
#include "platform/imagepack/IEJpeg.h"

namespace {

using Clock = std::chrono::steady_clock;

QByteArray MakePhoto() {
    brv::TIEBitmap picture(6000, 4000, brv::ie24RGB);
    uint32_t seed = 12345;
    for (int y = 0; y < picture.Height(); ++y) {
        uint8_t* row = picture.Scanline(y);
        for (int x = 0; x < picture.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28);  // a little texture, like a photo's
            row[3 * x] = uint8_t((x / 24 + noise) & 0xFF);
            row[3 * x + 1] = uint8_t((y / 16 + noise) & 0xFF);
            row[3 * x + 2] = uint8_t(((x + y) / 40 + noise) & 0xFF);
        }
    }
    brv::TImageEnIO io(&picture);
    io.Params().JPEG_Quality = 90;
    io.Params().JPEG_CromaSubsampling = brv::ioJPEG_HIGH;
    brv::TBytesStream out;
    io.SaveToStream(out, brv::ioJPEG);
    return out.Bytes();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const QByteArray jpeg = MakePhoto();
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    std::printf("JPEG: 6000 x 4000, %lld bytes, %d repetitions\n", static_cast<long long>(jpeg.size()),
                repetitions);

    tjhandle tj = tjInitDecompress();
    std::vector<unsigned char> direct(size_t(6000) * 3 * 4000);
    brv::TIEBitmap bitmap;
    brv::TBytesStream stream(jpeg);  // decoded in place: the stream's memory is not copied per decode
    for (int s : {0, 3}) {
        const int w = brv::JpegScaledSize(6000, s), h = brv::JpegScaledSize(4000, s);
        std::vector<double> ours, theirs;
        for (int i = 0; i < repetitions + 1; ++i) {
            auto t0 = Clock::now();
            brv::TIOParams params;
            params.JPEG_Scale = s == 0 ? brv::ioJPEG_FULLSIZE : brv::ioJPEG_EIGHTH;
            brv::ReadJpegStreamIPP(stream, bitmap, params, false);
            auto t1 = Clock::now();
            if (tjDecompress2(tj, data, static_cast<unsigned long>(jpeg.size()), direct.data(), w, w * 3, h,
                              TJPF_BGR, TJFLAG_LIMITSCANS) != 0) {
                std::fprintf(stderr, "TurboJPEG: %s\n", tjGetErrorStr2(tj));
                return 1;
            }
            auto t2 = Clock::now();
            if (i == 0)
                continue;  // warm-up
            ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
        const double a = Median(ours), b = Median(theirs);
        std::printf("%-9s %5d x %-5d ours %8.2f ms   TurboJPEG %8.2f ms   ratio %.3f\n",
                    s == 0 ? "full" : "eighth", bitmap.Width(), bitmap.Height(), a, b, a / b);
    }
    tjDestroy(tj);
    return 0;
}
