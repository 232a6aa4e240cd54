// Times the tiled resize and rotation against OpenCV and libvips at the same thread counts in one run, and
// measures each result's PSNR against a double-precision reference of the same operation.
//   super sampling: 6000 x 4000 RGB -> 1500 x 1000 (reference: exact area average)
//   Lanczos:        6000 x 4000 RGB -> 4500 x 3000 (reference: Lanczos 3 in double, widened on reduction;
//                   OpenCV offers 4 lobes and does not widen)
//   rotation:       6000 x 4000 RGB by 7 degrees   (reference: bilinear in double, edges repeated)
// Usage: bench_resize_rotate [repetitions]; each time is the best of the repetitions.
#include <vips/vips.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "ipp/ippi.Utils.h"
#include "rtl/Parallel.h"

#include "../BenchTiming.h"

using namespace brv;
using namespace brv::ippiUtils;

namespace {

// Everything is judged against references worked out once in double precision from one synthetic
// picture, before any timing starts. The picture is handed to the three libraries as a copied
// bitmap, a cv::Mat header and a VipsImage, so they all read the same bytes. For every thread
// count and operation, main times each library into its own 8-bit output and passes that buffer to
// Psnr with the matching TRef, and Print turns the resulting TRow into one table line. The case
// table, the rotation matrix and the literal scale factors have to describe the same geometry,
// otherwise the PSNR compares different pictures.
constexpr int kW = 6000, kH = 4000;

struct TImage {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // tight rows, 3 bytes a pixel
};

// Holds the exact result unrounded, with three interleaved doubles a pixel in the same channel
// order as TImage. The mask has one entry a pixel, not one a channel.
struct TRef {
    int w = 0, h = 0;
    std::vector<double> px;
    std::vector<uint8_t> mask;  // 1 where the reference covers the pixel
};

// A photo-like test picture: smooth gradients, fine stripes, edges and a little noise.
TImage MakePicture() {
    TImage img{kW, kH, std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 3)};
    // The fixed seed makes the picture identical in every run, so PSNR figures can be compared
    // between runs. The generator relies on unsigned wrap-around.
    uint32_t seed = 12345;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Four bits of the seed give 0 to 15, so the noise runs from -7.5 to 7.5 and averages
            // zero. One value is shared by the three channels of a pixel.
            const double noise = ((seed >> 24) & 15) - 7.5;
            const double r = 128 + 90 * std::sin(x * 0.0021 + y * 0.0013) + 20 * std::sin(x * 0.35);
            // The integer divisions make a checkerboard of 97 x 61 pixel cells, 50 levels apart,
            // which supplies hard edges in this channel only.
            const double g = 128 + 80 * std::cos(y * 0.0031) + ((x / 97 + y / 61) % 2 ? 25 : -25);
            const double b = 128 + 100 * std::sin((x + y) * 0.0007) * std::cos(y * 0.05);
            uint8_t* p = &img.px[(static_cast<size_t>(y) * kW + x) * 3];
            // Blue is stored first. The references and Psnr work by channel index, so the order
            // only has to stay the same from input to output.
            p[0] = static_cast<uint8_t>(std::clamp(b + noise, 0.0, 255.0));
            p[1] = static_cast<uint8_t>(std::clamp(g + noise, 0.0, 255.0));
            p[2] = static_cast<uint8_t>(std::clamp(r + noise, 0.0, 255.0));
        }
    }
    return img;
}

// Coordinates outside the picture are clamped to the nearest border pixel. This is what gives the
// references their repeated edges, so callers may pass negative or too large positions.
double At(const TImage& s, int x, int y, int c) {
    x = std::clamp(x, 0, s.w - 1);
    y = std::clamp(y, 0, s.h - 1);
    return s.px[(static_cast<size_t>(y) * s.w + x) * 3 + c];
}

TRef RefArea(const TImage& s, int dw, int dh) {
    TRef r{dw, dh, std::vector<double>(static_cast<size_t>(dw) * dh * 3),
           std::vector<uint8_t>(size_t(dw) * dh, 1)};
    // Integer division: 6000 / 1500 and 4000 / 1000 both give 4, so each output pixel averages a 4
    // x 4 block, and output column 1 covers source columns 4 to 7. With a ratio that is not whole,
    // the remaining source pixels would be left out.
    const int fx = s.w / dw, fy = s.h / dh;  // the benchmark's reduction is exact
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int j = 0; j < fy; ++j) {
                    for (int i = 0; i < fx; ++i) {
                        sum += At(s, x * fx + i, y * fy + j, c);
                    }
                }
                r.px[(static_cast<size_t>(y) * dw + x) * 3 + c] = sum / (fx * fy);
            }
        }
    }
    return r;
}

// The product sinc(t) * sinc(t / 3) written as one fraction. It is 1 at the centre, 0 at the other
// whole numbers and cut to 0 from 3 outwards; the early return at the centre avoids 0 / 0.
double Lanczos3(double t) {
    t = std::fabs(t);
    if (t < 1e-12)
        return 1;
    if (t >= 3)
        return 0;
    const double pt = M_PI * t;
    return 3 * std::sin(pt) * std::sin(pt / 3) / (pt * pt);
}

// Separable Lanczos 3, centres at (x + 0.5) * scale - 0.5, edges repeated; on a reduction the kernel is
// widened by the scale so that it filters out what the smaller picture cannot hold.
TRef RefLanczos(const TImage& s, int dw, int dh) {
    // Builds the filter table for one axis, from n source to m output samples: first[x] is the
    // leftmost source index, which may be negative, and w holds taps weights for each output
    // position. Both axes use it, so the two passes differ only in direction.
    auto weights = [](int n, int m, std::vector<int>& first, std::vector<double>& w, int& taps) {
        const double scale = double(n) / m, stretch = std::max(1.0, scale), support = 3 * stretch;
        taps = static_cast<int>(std::ceil(2 * support)) + 1;
        first.resize(m);
        w.resize(static_cast<size_t>(m) * taps);
        for (int x = 0; x < m; ++x) {
            // For 6000 -> 4500 the scale is 4/3, the support 4 and taps 9. Output 0 then has its
            // centre at 0.167 and first = floor(-3.833) + 1 = -3, so it reads -3 to 5; index 5
            // lies beyond the support and gets weight 0.
            const double c = (x + 0.5) * scale - 0.5;
            first[x] = static_cast<int>(std::floor(c - support)) + 1;
            double sum = 0;
            for (int k = 0; k < taps; ++k)
                sum += w[x * taps + k] = Lanczos3((first[x] + k - c) / stretch);
            // The sampled kernel does not add up to exactly 1, so the weights are divided by their
            // sum. Without this, flat areas would change brightness slightly from pixel to pixel.
            for (int k = 0; k < taps; ++k)
                w[x * taps + k] /= sum;
        }
    };
    std::vector<int> fx, fy;
    std::vector<double> wx, wy;
    int tx = 0, ty = 0;
    weights(s.w, dw, fx, wx, tx);
    weights(s.h, dh, fy, wy, ty);
    // The horizontal pass keeps all source rows, because the vertical pass needs them. At 4500 x
    // 4000 x 3 doubles this buffer takes 432 MB.
    std::vector<double> tmp(static_cast<size_t>(dw) * s.h * 3);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < 3; ++c) {
                double a = 0;
                for (int k = 0; k < tx; ++k)
                    a += wx[x * tx + k] * At(s, fx[x] + k, y, c);
                tmp[(static_cast<size_t>(y) * dw + x) * 3 + c] = a;
            }
    TRef r{dw, dh, std::vector<double>(static_cast<size_t>(dw) * dh * 3),
           std::vector<uint8_t>(size_t(dw) * dh, 1)};
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < 3; ++c) {
                double a = 0;
                for (int k = 0; k < ty; ++k) {
                    // The intermediate is a plain vector that At cannot read, so the repeated edge
                    // rows are clamped here.
                    const int sy = std::clamp(fy[y] + k, 0, s.h - 1);
                    a += wy[y * ty + k] * tmp[(static_cast<size_t>(sy) * dw + x) * 3 + c];
                }
                // Stored without rounding or clamping. Where the kernel overshoots 0 to 255 at a
                // hard edge, the difference to a saturated 8-bit result counts as error for all
                // three libraries alike.
                r.px[(static_cast<size_t>(y) * dw + x) * 3 + c] = a;
            }
    return r;
}

// Bilinear turn with the inverse of the forward map m; covered where the source point lies in the source's
// pixel area; compared one pixel inside the covered area so that edge conventions do not count.
TRef RefRotate(const TImage& s, const double m[2][3], int dw, int dh) {
    // Inverts x' = m00 * x + m01 * y + m02 and its counterpart for y', so that each output pixel
    // can look up its source point. For a pure rotation d is cos² + sin² = 1.
    const double d = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const double i00 = m[1][1] / d, i01 = -m[0][1] / d, i10 = -m[1][0] / d, i11 = m[0][0] / d;
    const double i02 = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d,
                 i12 = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
    TRef r{dw, dh, std::vector<double>(static_cast<size_t>(dw) * dh * 3),
           std::vector<uint8_t>(size_t(dw) * dh, 0)};
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            const double sx = i00 * x + i01 * y + i02, sy = i10 * x + i11 * y + i12;
            // Skipped pixels keep mask 0 and do not enter the PSNR, so background colour and edge
            // blending have no influence. The limits also keep the 2 x 2 neighbourhood inside:
            // with w = 6000, sx is at most 5998 and x0 + 1 at most 5999.
            if (sx < 1 || sy < 1 || sx > s.w - 2 || sy > s.h - 2)
                continue;
            // The cast truncates towards zero, which equals floor here because sx and sy are at
            // least 1.
            const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            const double ax = sx - x0, ay = sy - y0;
            r.mask[static_cast<size_t>(y) * dw + x] = 1;
            for (int c = 0; c < 3; ++c) {
                const double top = At(s, x0, y0, c) * (1 - ax) + At(s, x0 + 1, y0, c) * ax;
                const double bot = At(s, x0, y0 + 1, c) * (1 - ax) + At(s, x0 + 1, y0 + 1, c) * ax;
                r.px[(static_cast<size_t>(y) * dw + x) * 3 + c] = top * (1 - ay) + bot * ay;
            }
        }
    return r;
}

// Averages the squared error over the channels of the covered pixels; a mean squared error of 1
// gives about 48.13 dB. The stride is in bytes, since the outputs may pad their rows. A total
// error of zero returns 99 instead of dividing by zero.
double Psnr(const TRef& ref, const uint8_t* img, size_t stride) {
    double se = 0;
    size_t n = 0;
    for (int y = 0; y < ref.h; ++y)
        for (int x = 0; x < ref.w; ++x) {
            if (!ref.mask[static_cast<size_t>(y) * ref.w + x])
                continue;
            for (int c = 0; c < 3; ++c) {
                const double e =
                    ref.px[(static_cast<size_t>(y) * ref.w + x) * 3 + c] - img[y * stride + x * 3 + c];
                se += e * e;
            }
            n += 3;
        }
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (se / n));
}

// Index 0 is our code, 1 OpenCV and 2 libvips, in both arrays; Print depends on this order.
struct TRow {
    double ms[3];
    double psnr[3];
};

void Print(const char* op, int threads, const TRow& r) {
    // The ratio is taken against the faster rival: 10 ms against 20 and 40 prints 0.50. The last
    // column is likewise our PSNR minus the higher of the other two.
    const double best = std::min(r.ms[1], r.ms[2]);
    std::printf("%-10s %3d | %9.1f %9.1f %9.1f | %6.2f | %6.2f %6.2f %6.2f | %+5.2f\n", op, threads, r.ms[0],
                r.ms[1], r.ms[2], r.ms[0] / best, r.psnr[0], r.psnr[1], r.psnr[2],
                r.psnr[0] - std::max(r.psnr[1], r.psnr[2]));
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) {
        vips_error_exit(nullptr);
    }
    // Turns off the libvips operation cache. Otherwise a repetition with the same arguments could
    // be answered from the cache and the best time would not measure the work.
    vips_cache_set_max(0);
    // Without an argument there are 3 repetitions. Zero, a negative number or text that atoi reads
    // as 0 becomes 1.
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const TImage src = MakePicture();
    TIEBitmap srcBitmap(kW, kH, ie24RGB);
    for (int y = 0; y < kH; ++y) {
        // Copied row by row through Scanline, so the bitmap's row length need not equal the tight
        // 18000 bytes of src.
        std::memcpy(srcBitmap.Scanline(y), &src.px[static_cast<size_t>(y) * kW * 3],
                    static_cast<size_t>(kW) * 3);
    }
    TBitmap srcView;
    srcView.EncapsulateBitmap(&srcBitmap);
    // This header and the VipsImage below point at src.px without copying it, so src must stay
    // alive and unchanged until the last use of both.
    const cv::Mat srcMat(kH, kW, CV_8UC3, const_cast<uint8_t*>(src.px.data()));
    VipsImage* srcVips =
        vips_image_new_from_memory(src.px.data(), src.px.size(), kW, kH, 3, VIPS_FORMAT_UCHAR);

    std::printf("references...\n");
    const TRef refArea = RefArea(src, 1500, 1000);
    const TRef refLanczos = RefLanczos(src, 4500, 3000);
    int rw = 0, rh = 0;
    double xs = 0, ys = 0;
    // Supplies the output size and the shift that go with the 7 degree turn. The same angle stands
    // in the matrix below and in the ippiRotate call; all of them must be changed together.
    ippiRotateBounds(0, 0, kW, kH, 0, 0, rw, rh, 7.0, xs, ys);
    TMatrixD coeffs;
    {
        const double r = 7.0 * M_PI / 180, c = std::cos(r), s = std::sin(r);
        coeffs.m11 = c, coeffs.m12 = s, coeffs.m13 = xs, coeffs.m21 = -s, coeffs.m22 = c, coeffs.m23 = ys;
    }
    const TRef refRotate = RefRotate(src, coeffs.M, rw, rh);

    const int all = ProcessorCount();
    // With 8 processors the runs use 1, 2 and 8 threads. The count for two threads is run even on
    // a single processor.
    std::vector<int> threadCounts = {1, 2};
    if (all > 2)
        threadCounts.push_back(all);
    std::printf("%-10s %3s | %9s %9s %9s | %6s | %6s %6s %6s | %5s\n", "operation", "thr", "ours ms",
                "opencv", "vips", "ratio", "psnr", "opencv", "vips", "dB");
    for (int threads : threadCounts) {
        // OpenCV and libvips take their thread count from a global setting, so it is set anew in
        // each round; our functions get it as an argument.
        cv::setNumThreads(threads);
        vips_concurrency_set(threads);
        struct TCase {
            const char* name;
            int dw, dh;
            const TRef* ref;
        } cases[] = {{"super", 1500, 1000, &refArea},
                     {"lanczos", 4500, 3000, &refLanczos},
                     {"rotate7", rw, rh, &refRotate}};
        for (const TCase& c : cases) {
            TRow row{};
            TIEBitmap ours(c.dw, c.dh, ie24RGB);
            TBitmap oursView;
            oursView.EncapsulateBitmap(&ours);
            // A std::string makes the comparisons below compare text, not pointers.
            const std::string name = c.name;
            row.ms[0] = BestMs(reps, [&] {
                if (name == "super") {
                    ippiResizeSuper(&srcView, 0, 0, kW, kH, &oursView, 0, 0, c.dw, c.dh, TRect(), threads);
                } else if (name == "lanczos") {
                    ippiResizeLanczos(&srcView, 0, 0, kW, kH, &oursView, 0, 0, c.dw, c.dh, TRect(), 3,
                                      threads);
                } else {
                    ippiRotate(&srcView, 0, 0, kW, kH, &oursView, 0, 0, c.dw, c.dh, 7.0, xs, ys, 0xFFFFFFFF,
                               TRect(), threads);
                }
            });
            row.psnr[0] = Psnr(*c.ref, ours.Bits(), static_cast<size_t>(ours.RowLen()));

            cv::Mat cvOut;
            row.ms[1] = BestMs(reps, [&] {
                if (name == "super") {
                    cv::resize(srcMat, cvOut, cv::Size(c.dw, c.dh), 0, 0, cv::INTER_AREA);
                } else if (name == "lanczos") {
                    cv::resize(srcMat, cvOut, cv::Size(c.dw, c.dh), 0, 0, cv::INTER_LANCZOS4);
                } else {
                    // The same forward matrix as for the reference; warpAffine inverts it itself
                    // because WARP_INVERSE_MAP is not given.
                    const cv::Mat m = (cv::Mat_<double>(2, 3) << coeffs.m11, coeffs.m12, coeffs.m13,
                                       coeffs.m21, coeffs.m22, coeffs.m23);
                    cv::warpAffine(srcMat, cvOut, m, cv::Size(c.dw, c.dh), cv::INTER_LINEAR,
                                   cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
                }
            });
            row.psnr[1] = Psnr(*c.ref, cvOut.data, cvOut.step);

            std::vector<uint8_t> vipsPixels;
            row.ms[2] = BestMs(reps, [&] {
                VipsImage* out = nullptr;
                int failed;
                if (name == "super") {
                    // The factors repeat the case table as literals: 6000 / 1500 = 4 here and 4500
                    // / 6000 = 0.75 below. Changing a size in the table means changing them too.
                    failed = vips_shrink(srcVips, &out, 4.0, 4.0, nullptr);
                } else if (name == "lanczos") {
                    failed = vips_resize(srcVips, &out, 0.75, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
                } else {
                    // Fixes the output window to the size of the reference. Left to itself,
                    // vips_affine would choose its own bounding box, and rows and columns might no
                    // longer line up.
                    VipsArrayInt* area = vips_array_int_newv(4, 0, 0, c.dw, c.dh);
                    VipsArrayDouble* white = vips_array_double_newv(3, 255.0, 255.0, 255.0);
                    VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
                    failed = vips_affine(srcVips, &out, coeffs.m11, coeffs.m12, coeffs.m21, coeffs.m22, "odx",
                                         coeffs.m13, "ody", coeffs.m23, "oarea", area, "interpolate",
                                         bilinear, "background", white, nullptr);
                    // The operation holds its own references to its arguments, so these can be
                    // released before the pixels are computed.
                    g_object_unref(bilinear);
                    vips_area_unref(VIPS_AREA(white));
                    vips_area_unref(VIPS_AREA(area));
                }
                if (failed) {
                    vips_error_exit(nullptr);
                }
                size_t size = 0;
                // libvips evaluates lazily: the calls above mostly set up a pipeline, and the
                // pixels are computed here. This must therefore stay inside the timed block. The
                // returned buffer belongs to the caller and is released with g_free.
                void* mem = vips_image_write_to_memory(out, &size);
                vipsPixels.assign(static_cast<uint8_t*>(mem), static_cast<uint8_t*>(mem) + size);
                g_free(mem);
                g_object_unref(out);
            });
            // A result with too few bytes is reported as 0 dB, so Psnr does not read past the end
            // of the buffer. The rows written by libvips are tight, hence the stride of dw * 3.
            row.psnr[2] = vipsPixels.size() >= static_cast<size_t>(c.dw) * c.dh * 3
                              ? Psnr(*c.ref, vipsPixels.data(), static_cast<size_t>(c.dw) * 3)
                              : 0;
            Print(c.name, threads, row);
        }
    }
    std::printf(
        "ratio = ours / faster of OpenCV and libvips (below 1: ours faster); dB = our PSNR minus the better\n"
        "of theirs. OpenCV's Lanczos has 4 lobes, the reference 3.\n");
    g_object_unref(srcVips);
    vips_shutdown();
    return 0;
}
