// Times the conversion of a 6000 x 4000 24-bit picture from Adobe RGB into sRGB through the program's
// Little CMS transform (TranslateBitmap in place, one Little CMS transform built per call, row by row)
// and through Little CMS directly (one transform, one call over the whole buffer). Prints the median of
// each and their ratio; exits with 1 when ours takes more than 5 % longer.
//   bench_cmm [repetitions]
#include <lcms2.h>

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "mkprofiles/IccProfiles.h"
#include "qel/CMM.Classes.h"

using namespace brv;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

void FillPhotoLike(TIEBitmap& bitmap) {
    // Smooth gradients with noise, so that neighbouring pixels differ as in a photo.
    std::mt19937 random(42);
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.Scanline(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            row[3 * x] = uint8_t(x / 24 + (random() & 15));
            row[3 * x + 1] = uint8_t(y / 16 + (random() & 15));
            row[3 * x + 2] = uint8_t((x + y) / 40 + (random() & 15));
        }
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QByteArray adobeBytes =
        iccprofiles::AdobeRGBCompatibleProfile(2.1, {{"en", "US", QStringLiteral("a")}});
    const QByteArray srgbBytes = iccprofiles::SRGBProfile(4.3, {{"en", "US", QStringLiteral("s")}});
    SetCurrentCMM(TCMMEnum::LCMS, true);
    auto adobe = TColorProfile::Create();
    adobe->LoadFromBuffer(adobeBytes);
    auto srgb = TColorProfile::Create();
    srgb->LoadFromBuffer(srgbBytes);
    auto transform =
        TColorTransform::Create(adobe.get(), srgb.get(), TRenderIntent::RelativeColorimetric, 10);

    TIEBitmap original(kWidth, kHeight, ie24RGB);
    FillPhotoLike(original);
    TIEBitmap work;
    std::vector<double> ours, direct;
    for (int i = 0; i < repetitions; ++i) {
        work.Assign(original);
        auto start = Clock::now();
        transform->TranslateBitmap(work, ie24RGB);
        ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

        work.Assign(original);
        start = Clock::now();
        cmsHPROFILE in = cmsOpenProfileFromMem(adobeBytes.constData(), cmsUInt32Number(adobeBytes.size()));
        cmsHPROFILE out = cmsOpenProfileFromMem(srgbBytes.constData(), cmsUInt32Number(srgbBytes.size()));
        cmsHTRANSFORM handle =
            cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
        cmsDoTransform(handle, work.Bits(), work.Bits(), cmsUInt32Number(kWidth) * kHeight);
        cmsDeleteTransform(handle);
        cmsCloseProfile(in);
        cmsCloseProfile(out);
        direct.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const double oursMs = Median(ours);
    const double directMs = Median(direct);
    const double ratio = oursMs / directMs;
    std::printf("Adobe RGB -> sRGB, %d x %d, 24-bit, median of %d\n", kWidth, kHeight, repetitions);
    std::printf("  TColorTransform (Little CMS)  %8.1f ms\n", oursMs);
    std::printf("  Little CMS directly           %8.1f ms\n", directMs);
    std::printf("  ratio                         %8.3f (target <= 1.050)\n", ratio);
    return ratio <= 1.05 ? 0 : 1;
}
