// The lab batch does not depend on the processors the render runs on: a book of photo boxes rendered on one
// processor and on all of them gives the same batch file and the same pictures, byte for byte. Sheets drawn
// ahead are drawn several at once, a fixed number at a time, and handed over in their order.
// test-main: gui
// labels: orderrender
#include "zuvo/ZuvoRender.h"
#include "OrderFixtures.h"
#include "album/Album.Layers.FrameBox.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Parallel.h"
#include "zuvo/OrderBuilder.h"

#include <QMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

#include <gtest/gtest.h>

using namespace brv;

namespace {

// A photo of 1200 x 900 with gradients and diagonal stripes, as a JPEG of quality 90: scaled down, every
// pixel of a box shows whether the photo was placed and scaled alike.
void WriteStripedPhoto(TMemoryStream& AJpeg, int ASeed) {
    TIEBitmap picture(1200, 900, ie24RGB);
    for (int y = 0; y < picture.Height(); ++y) {
        uint8_t* row = picture.Scanline(y);
        for (int x = 0; x < picture.Width(); ++x) {
            row[3 * x] = uint8_t((x + ASeed * 40) * 255 / 1600);
            row[3 * x + 1] = uint8_t(((x + 2 * y + ASeed * 13) / 60) % 2 != 0 ? 200 : 60);
            row[3 * x + 2] = uint8_t(y * 200 / 900);
        }
    }
    TImageEnIO io(&picture);
    io.Params().JPEG_Quality = 90;
    io.SaveToStream(AJpeg, ioJPEG);
}

class RenderThreadsTest : public TOrderTest {
protected:
    // Six sheets of two pages, each with three photo boxes (one with a border and colour corrections, one
    // fitted) over a coloured area.
    void MakeBook() {
        TAlbum& album = NewAlbum(kBook);
        for (int i = 0; i < 6; ++i) {
            TSheet& sheet = AddSheet(800, 400, {2 * i + 1, 2 * i + 2});
            AddArea(sheet, TRect(0, 0, 800, 400), 0xFF204060);
            const TRect boxes[] = {{20, 20, 380, 380}, {420, 20, 780, 190}, {420, 210, 780, 380}};
            for (int k = 0; k < 3; ++k) {
                auto* box = TAlbumObject::Create<TFrameBox>(Store.get());
                box->SetBoundRect(boxes[k]);
                box->FixResizeLayer();
                sheet.Layers()->Add(box);
                TMemoryStream jpeg;
                WriteStripedPhoto(jpeg, 3 * i + k);
                jpeg.SetPosition(0);
                ASSERT_TRUE(box->LoadFromStream(jpeg));
                if (k == 1) {
                    box->SetBorder(8);
                    box->SetAlphaColor(0xFFEEDDCC);
                    box->SetColorCorrection(15, -10, 5);
                }
                if (k == 2) {
                    box->SetImageFillFlag(0);
                }
            }
        }
        Order = std::make_unique<TOrder>();
        BuildOrder(*Order, album, Find<TProduct>(kBook));
        Order->SetEnvelopeNumber(QStringLiteral("123"));
    }

    // The batch and its pictures, by name, after a render on the first ACount processors of the process;
    // the folders are emptied afterwards.
    QMap<QString, QByteArray> RenderOn(int ACount) {
        cpu_set_t all;
        sched_getaffinity(0, sizeof all, &all);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < ACount; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &set);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof set, &set);
        TZuvoRender render;
        Configure(render.BMS());
        render.SetOrder(Order.get());
        render.SetAlbum(Store->Album());
        const QString failure = RunToEnd(render);
        sched_setaffinity(0, sizeof all, &all);
        EXPECT_EQ(failure, QString());
        QMap<QString, QByteArray> files;
        for (const QString& folder : {DataFolder(), PictureFolder()}) {
            for (const QString& name : Files(folder)) {
                files.insert(name, ReadFile(QDir(folder).filePath(name)));
                QFile::remove(QDir(folder).filePath(name));
            }
        }
        return files;
    }

    std::unique_ptr<TOrder> Order;
};

TEST_F(RenderThreadsTest, TheBatchIsTheSameOnOneProcessorAndOnAll) {
    TLabPeer peer;
    UsePeer(peer);
    MakeBook();
    const QMap<QString, QByteArray> one = RenderOn(1);
    ASSERT_EQ(one.size(), 7) << "the batch and one picture a sheet";
    const QMap<QString, QByteArray> many = RenderOn(std::max(ProcessorCount(), 8));
    ASSERT_EQ(many.keys(), one.keys());
    for (auto it = one.cbegin(); it != one.cend(); ++it) {
        EXPECT_TRUE(many.value(it.key()) == it.value()) << it.key().toStdString();
    }
}

TEST(SheetsAheadTest, SeveralSheetsAreDrawnAtOnceAFewAtATimeAndHandedOverInOrder) {
    constexpr int kSheets = 12;
    constexpr int kThreads = 3;
    std::atomic<int> drawing{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> started{0};
    std::atomic<int> taken{0};
    std::atomic<int> mostAhead{0};
    {
        TSheetsAhead ahead(kSheets, kThreads, std::vector<uint64_t>(kSheets, 1), kSheets,
                           [&](int AIndex, TDrawnSheet& ASheet, const std::atomic<bool>&, const TSheetsAhead::THold&) {
            const int now = ++drawing;
            mostAtOnce = std::max(mostAtOnce.load(), now);
            mostAhead = std::max(mostAhead.load(), ++started - taken.load());
            // Later sheets finish first: the order of handing over is not the order of finishing.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * (kSheets - AIndex)));
            --drawing;
            if (AIndex == 7) {
                throw Exception(QStringLiteral("hoja 7"));
            }
            ASheet.Bitmap = std::make_shared<TIEBitmap>(AIndex + 1, 1);
        });
        for (int i = 0; i < kSheets; ++i) {
            ++taken;
            TDrawnSheet sheet = ahead.Take(i);
            if (i == 7) {
                ASSERT_TRUE(sheet.Failure);
                EXPECT_EQ(ExceptionMessage(sheet.Failure), QStringLiteral("hoja 7"));
            } else {
                ASSERT_NE(sheet.Bitmap, nullptr);
                EXPECT_EQ(sheet.Bitmap->Width(), i + 1);
            }
        }
    }
    EXPECT_EQ(mostAtOnce.load(), kThreads);
    EXPECT_LE(mostAhead.load(), kThreads) << "sheets drawn or waiting beyond the ones taken";
}

// A sheet counts its picture's bytes from the start of its drawing until its picture is freed, wherever that
// happens: no more sheets start than the bytes allow, a sheet larger than all of them starts alone, and the
// pictures a writer still holds after they were taken keep their room.
TEST(SheetsAheadTest, PicturesHoldTheirRoomUntilFreed) {
    // At most two of 100 bytes in 250; sheet 4 needs more than all.
    const std::vector<uint64_t> bytes = {100, 100, 100, 100, 1000, 100, 100, 100};
    const int sheets = int(bytes.size());
    std::atomic<int> started{0};
    std::atomic<int> freed{0};
    std::atomic<int> mostAlive{0};
    std::atomic<bool> bigAlone{true};
    {
        TSheetsAhead ahead(sheets, 3, bytes, 250,
                           [&](int AIndex, TDrawnSheet& ASheet, const std::atomic<bool>&, const TSheetsAhead::THold&) {
            // Counted before the picture is dropped, so that what is seen here is never less than what lives.
            const int alive = ++started - freed.load();
            mostAlive = std::max(mostAlive.load(), alive);
            if (AIndex == 4 && alive != 1) {
                bigAlone = false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            ASheet.Bitmap = std::make_shared<TIEBitmap>(AIndex + 1, 1);
        });
        // A writer holds each picture a while after it is taken, on a thread of its own.
        std::mutex lock;
        std::condition_variable changed;
        std::deque<std::shared_ptr<TIEBitmap>> queue;
        bool done = false;
        std::thread writer([&] {
            std::unique_lock guard(lock);
            for (;;) {
                changed.wait(guard, [&] { return done || !queue.empty(); });
                if (queue.empty()) {
                    return;
                }
                std::shared_ptr<TIEBitmap> picture = std::move(queue.front());
                queue.pop_front();
                guard.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++freed;
                picture.reset();
                guard.lock();
            }
        });
        for (int i = 0; i < sheets; ++i) {
            TDrawnSheet sheet = ahead.Take(i);
            EXPECT_TRUE(sheet.Bitmap != nullptr && sheet.Bitmap->Width() == i + 1) << i;
            {
                std::lock_guard guard(lock);
                queue.push_back(std::move(sheet.Bitmap));
            }
            changed.notify_one();
        }
        {
            std::lock_guard guard(lock);
            done = true;
        }
        changed.notify_one();
        writer.join();
    }
    EXPECT_LE(mostAlive.load(), 2);
    EXPECT_TRUE(bigAlone.load()) << "the large sheet started beside others";
}

// What a drawing holds besides its picture waits for room as a sheet does and counts until the drawing ends;
// the earliest sheet being drawn holds even more than all the room, alone.
TEST(SheetsAheadTest, WhatADrawingHoldsWaitsForRoomUntilTheDrawingEnds) {
    // Pictures of 50 bytes in 250, and each drawing holds 220 more, so that while one holds no other sheet may
    // start or hold; sheet 3 holds 1000, more than all the room, once it is the earliest being drawn.
    constexpr int kSheets = 6;
    std::atomic<int> holding{0};
    std::atomic<int> mostHolding{0};
    {
        TSheetsAhead ahead(kSheets, 3, std::vector<uint64_t>(kSheets, 50), 250,
                           [&](int AIndex, TDrawnSheet& ASheet, const std::atomic<bool>&,
                               const TSheetsAhead::THold& AHold) {
                               AHold(AIndex == 3 ? 1000 : 220);
                               mostHolding = std::max(mostHolding.load(), ++holding);
                               std::this_thread::sleep_for(std::chrono::milliseconds(5));
                               --holding;
                               ASheet.Bitmap = std::make_shared<TIEBitmap>(AIndex + 1, 1);
                           });
        for (int i = 0; i < kSheets; ++i) {
            TDrawnSheet sheet = ahead.Take(i);
            EXPECT_TRUE(sheet.Bitmap != nullptr && sheet.Bitmap->Width() == i + 1) << i;
        }
    }
    EXPECT_EQ(mostHolding.load(), 1) << "two drawings held at once";
}

}  // namespace
