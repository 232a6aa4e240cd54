// labels: layers
// The shared frame renderer between the order renderer's thread and the main thread: a worker renders
// one photo box over and over while the main thread loads, renders, clears and frees the photos of
// another, and invalidates the renderer. Meant for the ThreadSanitizer build, where any access to the
// shared renderer outside its lock is reported; in the ordinary build it checks that both keep working.
#include "PhotoBoxTestPictures.h"

#include "album/FrameRender.h"

#include <atomic>
#include <thread>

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

}  // namespace
}  // namespace brv::albumtest
