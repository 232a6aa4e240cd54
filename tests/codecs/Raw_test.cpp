// Camera RAW: the generated DNG is detected, decoded through LibRaw with the white balance asked for, and
// turned as the camera recorded it.
#include <gtest/gtest.h>

#include "DngWriter.h"
#include "codecs/CodecTestUtil.h"

namespace brv {
namespace {

using testing::Decode;

TIOParams RawOptions(bool cameraWB, bool autoWB) {
    TIOParams params;
    params.RAW_UseCameraWB = cameraWB;
    params.RAW_UseAutoWB = autoWB;
    params.RAW_AutoAdjustColors = true;
    return params;
}

TEST(Raw, DngIsDetectedAndDecodedWithTheCameraWhiteBalance) {
    const QByteArray dng = tools::MakeDng({});
    EXPECT_EQ(IEDetectFormat(reinterpret_cast<const uint8_t*>(dng.constData()), size_t(dng.size())), ioRAW);

    TIOParams params = RawOptions(true, true);
    auto picture = Decode(dng, true, &params);
    ASSERT_TRUE(picture);
    EXPECT_EQ(params.FileType, ioRAW);
    EXPECT_EQ(picture->PixelFormat(), ie24RGB);
    EXPECT_EQ(picture->Width(), 64);
    EXPECT_EQ(picture->Height(), 48);
    EXPECT_EQ(params.EXIF_Make, QStringLiteral("Brevane"));
    // The grey scene under the greenish light comes out neutral, the red square red.
    const TRGB grey = picture->Pixel(4, 4);
    EXPECT_NEAR(grey.r, grey.g, 12);
    EXPECT_NEAR(grey.b, grey.g, 12);
    const TRGB red = picture->Pixel(32, 24);
    EXPECT_GT(red.r, red.g + 60);
    EXPECT_GT(red.r, red.b + 60);

    // Without the camera's balance (and without the automatic one) the light's green cast stays.
    TIOParams daylight = RawOptions(false, false);
    auto cast = Decode(dng, true, &daylight);
    ASSERT_TRUE(cast);
    const TRGB greenish = cast->Pixel(4, 4);
    EXPECT_GT(greenish.g, greenish.r + 20);
    EXPECT_GT(greenish.g, greenish.b + 20);
}

TEST(Raw, CameraOrientationAndParametersAlone) {
    tools::TDngScene scene;
    scene.Orientation = 6;
    const QByteArray dng = tools::MakeDng(scene);
    TIOParams params = RawOptions(true, false);
    auto picture = Decode(dng, true, &params);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 48);
    EXPECT_EQ(picture->Height(), 64);

    TImageEnIO io;
    TBytesStream in(dng);
    ASSERT_TRUE(io.ParamsFromStream(in));
    EXPECT_EQ(io.Params().FileType, ioRAW);
    EXPECT_EQ(io.Params().Width, 48);
    EXPECT_EQ(io.Params().Height, 64);
}

}  // namespace
}  // namespace brv
