// labels: layers
// The shared frame renderer between the order renderer's thread and the main thread: a worker renders
// one photo box over and over while the main thread loads, renders, clears and frees the photos of
// another, and invalidates the renderer. Meant for the ThreadSanitizer build, where any access to the
// shared renderer outside its lock is reported; in the ordinary build it checks that both keep working.
// Photos decoded and drawn ahead side by side, as the layout decodes and draws a sheet's photos, converting
// through the one shared output transform.
#include "PhotoBoxTestPictures.h"

#include "album/FrameRender.h"
#include "imageload/ColourVariablesFixture.h"
#include "imagepack/ImageTestUtil.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Parallel.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace brv::albumtest {
namespace {

TFrameBox* Box(int AWidth, int AHeight) {
    TFrameBox* box = TAlbumObject::Create<TFrameBox>(nullptr);
    box->SetBoundRect(TRect(0, 0, AWidth, AHeight));
    box->FixResizeLayer();
    return box;
}

TEST(SharedFrameRender, MainThreadEditsWhileAWorkerRenders) {
    TFrameBox* rendered = Box(120, 80);
    rendered->SetFrame(NewPhoto(300, 200, RGBToColor(0, 0, 255)));
    TFrameBox* edited = Box(100, 100);

    std::atomic<bool> stop{false};
    std::atomic<int> renders{0};
    std::thread worker([&] {
        TIEBitmap target(120, 80, ie24RGB);
        while (!stop.load()) {
            rendered->SetModified(true);
            rendered->RenderToBitmap(target, TRect(), 0, 0, 120, 80, true, true, rfFastLinear);
            renders.fetch_add(1);
        }
    });
    int edits = 0;
    while (edits < 200 || renders.load() < 50) {
        edited->SetFrame(NewPhoto(60 + edits % 7, 40, RGBToColor(255, 0, 0)));
        edited->SetModified(true);
        edited->Bitmap();
        if (edits % 2 == 0) {
            edited->Clear();
        } else {
            edited->SetFrame(nullptr);
        }
        InvalidateFrameRender();
        ++edits;
    }
    stop.store(true);
    worker.join();

    EXPECT_EQ(edited->FrameRef(), nullptr);
    const TRGB centre = rendered->Bitmap()->Pixel(60, 40);
    EXPECT_EQ(centre.b, 255);
    TAlbumObject::Free(rendered);
    TAlbumObject::Free(edited);
}

// The output profile set apart from the working one, so that every photo converts through the one shared
// output transform.
class DecodeAheadThreads : public TColourVariablesTest {
protected:
    void SetUp() override {
        TColourVariablesTest::SetUp();
        OutputProfile = AdobeRGBProfile;
        OutputTransform = CurrentCMM()
                              ->ColorTransformClass()
                              .Create(WorkingProfile, OutputProfile, TRenderIntent(ColorIntent), ColorFlags)
                              .release();
    }
};

TEST_F(DecodeAheadThreads, PhotosDecodedAndDrawnSideBySideGiveWhatOneDecodeGives) {
    TIEBitmap picture(640, 480, ie24RGB);
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            uint8_t* p = picture.Scanline(y) + 3 * x;
            p[0] = uint8_t(x * 255 / 640);
            p[1] = uint8_t(y * 255 / 480);
            p[2] = uint8_t((x ^ y) & 0xFF);
        }
    }
    TMemoryStream jpeg;
    TImageEnIO io(&picture);
    io.Params().JPEG_Quality = 90;
    io.SaveToStream(jpeg, ioJPEG);
    const auto plan = [&](int AReduction) {
        auto decode = std::make_unique<TPhotoDecodeAhead>();
        decode->File = std::make_unique<TMemoryStream>();
        jpeg.SetPosition(0);
        decode->File->CopyFrom(jpeg, jpeg.Size());
        decode->File->SetPosition(0);
        decode->Format = ioJPEG;
        decode->Reduction = AReduction;
        decode->Width = 640;
        decode->Height = 480;
        // Drawn as well, as the layout draws its boxes, colour-corrected into a window of 200 x 150.
        TPhotoDrawing drawing;
        drawing.M = drawing.F = drawing.R2 = TRect(0, 0, 200, 150);
        drawing.AlphaColor = 0xFFFFFFFF;
        drawing.ImageFillFlag = 1;
        drawing.Red = 10;
        drawing.Contrast = 15;
        drawing.Saturation = 20;
        drawing.Filter = rfLanczos3;
        drawing.AntiAlias = true;
        decode->Drawing = drawing;
        return decode;
    };
    std::vector<std::unique_ptr<TPhotoDecodeAhead>> decodes;
    for (int i = 0; i < 8; ++i) {
        decodes.push_back(plan(i % 2));
    }
    TParallel::For(0, 7, [&](int i) { decodes[size_t(i)]->Decode(); });
    for (int reduction : {0, 1}) {
        auto alone = plan(reduction);
        alone->Decode();
        ASSERT_NE(alone->Picture, nullptr);
        for (size_t i = size_t(reduction); i < decodes.size(); i += 2) {
            ASSERT_NE(decodes[i]->Picture, nullptr);
            EXPECT_TRUE(brv::testing::SameBitmaps("side by side", *alone->Picture, *decodes[i]->Picture))
                << i;
            ASSERT_NE(decodes[i]->Drawn, nullptr);
            EXPECT_TRUE(brv::testing::SameBitmaps("drawn side by side", *alone->Drawn, *decodes[i]->Drawn)) << i;
        }
    }
}

}  // namespace
}  // namespace brv::albumtest
