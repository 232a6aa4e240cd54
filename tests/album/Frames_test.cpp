// labels: project
// The photo list: natural name order, sizes and dates, EXIF orientation, rotation, thumbnails, ownership.
#include "album/Frames.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEIO.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace brv::Frames {
namespace {

// The number is the digit run that ends the name before its extension, and the text before it is
// compared without case. IMG_9 comes before IMG_10 because 9 < 10, while IMG_009b ends in a letter
// and sorts by its longer text, after both. photo01 and photo1 tie on text and number, so the
// whole name decides and '0' comes before '1'. With inner dots, as in a.b.10 and a.b.5, the digits
// do not count as a number and '1' sorts before '5'.
TEST(FramesNaturalOrder, NamesSortByPrefixThenNumberThenWholeName) {
    struct {
        std::vector<const char*> Names;
        std::vector<const char*> Sorted;
    } cases[] = {
        {{"/f/IMG_10.jpg", "/f/IMG_9.jpg", "/f/IMG_009b.jpg"},
         {"/f/IMG_9.jpg", "/f/IMG_10.jpg", "/f/IMG_009b.jpg"}},
        {{"/f/photo1.jpg", "/f/photo01.jpg"}, {"/f/photo01.jpg", "/f/photo1.jpg"}},
        {{"/f/a.b.5.jpg", "/f/a.b.10.jpg"}, {"/f/a.b.10.jpg", "/f/a.b.5.jpg"}},
        // Dots in a folder's name do not cut the file's name.
        {{"/v1.2/x10.jpg", "/v1.2/x9.jpg"}, {"/v1.2/x9.jpg", "/v1.2/x10.jpg"}},
        {{"/f/b2.jpg", "/f/A10.jpg", "/f/a2.jpg"}, {"/f/a2.jpg", "/f/A10.jpg", "/f/b2.jpg"}},
    };
    for (const auto& c : cases) {
        TFrameList list;
        for (const char* name : c.Names) {
            // The list takes ownership of each frame, so nothing is freed by hand here.
            list.Add(std::make_unique<TFrame>(QString::fromUtf8(name)));
        }
        list.ByName();
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.Get(i)->FileName(), QString::fromUtf8(c.Sorted[static_cast<size_t>(i)]))
                << c.Names[0];
        }
    }
}

// The sort follows CompareNatural on names that fold case, carry accents, numbers with and without leading
// zeros and folding that changes a name's length, whatever order they come in.
TEST(FramesNaturalOrder, TrickyNamesSortInTheOrderOfTheNaturalComparison) {
    // These names have no hand-written expected order; the comparison itself is the yardstick, so
    // a name can be added without working out its place.
    const std::vector<QString> names = [] {
        std::vector<QString> result;
        for (const char* name :
             {"/f/Árbol 2.jpg", "/f/arbol 10.jpg", "/f/Arbol 1.jpg", "/f/árbol 1.JPG", "/f/ñandú.jpg",
              "/f/nandu.jpg", "/f/Niño 3.jpg", "/f/nino 3.jpg", "/f/IMG_0010.jpg", "/f/img_10.jpg",
              "/f/IMG_9.jpg", "/f/img_9b.jpg", "/f/2.jpg", "/f/10.jpg", "/f/007.jpg", "/f/Éclair.png",
              "/f/eclair.png", "/f/zz", "/F/a.jpg", "/f/a-b.jpg", "/f/a b.jpg", "/f/ab.jpg", "/f/ä.jpg",
              "/f/straße 1.jpg", "/f/STRASSE 1.jpg", "/f/x.tar.gz", "/f/x1.tar.gz", "/f/Ω 5.jpg", "/f/ω 05.jpg"}) {
            result.push_back(QString::fromUtf8(name));
        }
        return result;
    }();
    // Each value is the index of the name added first; the rest follow and wrap around. With 29
    // names and rotation 19, names[19] goes in first and names[0] eleventh.
    for (int rotation : {0, 7, 19}) {
        TFrameList list;
        for (size_t i = 0; i < names.size(); ++i) {
            list.Add(std::make_unique<TFrame>(names[(i + rotation) % names.size()]));
        }
        list.ByName();
        ASSERT_EQ(list.Count(), int(names.size()));
        std::vector<QString> sorted;
        for (int i = 0; i < list.Count(); ++i) {
            sorted.push_back(list.Get(i)->FileName());
            if (i > 0) {
                // Zero is allowed because two names may compare as equal; checking neighbours is
                // enough as long as the comparison is transitive.
                EXPECT_LE(CompareNatural(sorted[i - 1], sorted[i]), 0) << sorted[i - 1].toStdString() << " / "
                                                                       << sorted[i].toStdString();
            }
        }
        // Neighbours in order would not reveal a name that was lost while another appeared twice,
        // so the set of names is checked as well.
        EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), names.begin(), names.end()));
    }
}

TEST(FrameList, LocateIgnoresCaseAndOwnershipFollowsDeleteAndExtract) {
    TFrameList list;
    EXPECT_EQ(list.Locate(QStringLiteral("x.jpg")), -1);
    list.Add(std::make_unique<TFrame>(QStringLiteral("/f/One.JPG")));
    list.Add(std::make_unique<TFrame>(QStringLiteral("/f/two.jpg")));
    EXPECT_EQ(list.Locate(QStringLiteral("/F/ONE.jpg")), 0);
    EXPECT_EQ(list.Locate(QStringLiteral("/f/two.jpg")), 1);
    TFrame* second = list.Get(1);
    // Extract hands the frame over to the caller: the same object lives on in the unique_ptr while
    // the list shrinks to one.
    std::unique_ptr<TFrame> extracted = list.Extract(second);
    EXPECT_EQ(extracted.get(), second);
    EXPECT_EQ(list.Count(), 1);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);
}

class FramesFileTest : public ::testing::Test {
protected:
    // Each test gets its own fixture object and so its own folder, which is removed with its files
    // when the test ends.
    QTemporaryDir Dir;

    void SetUp() override { DebugLevel = 100; }

    // A JPEG of AWidth x AHeight, left half red, right half blue, with the EXIF orientation and capture
    // date given (none when AOrientation is 0).
    QString Jpeg(const QString& AName, int AWidth, int AHeight, int AOrientation, const QString& ADate = {}) {
        TIEBitmap bitmap(AWidth, AHeight, ie24RGB);
        // FillRect includes both corners, hence the - 1: at width 400 red covers columns 0 to 199
        // and blue 200 to 399.
        bitmap.FillRect(0, 0, AWidth / 2 - 1, AHeight - 1, RGBToColor(255, 0, 0));
        bitmap.FillRect(AWidth / 2, 0, AWidth - 1, AHeight - 1, RGBToColor(0, 0, 255));
        TImageEnIO io(&bitmap);
        if (AOrientation != 0) {
            io.Params().EXIF_HasEXIFData = true;
            io.Params().EXIF_Orientation = AOrientation;
            io.Params().EXIF_ColorSpace = 1;
            io.Params().EXIF_DateTimeOriginal = ADate;
            // The accented letter makes the text's encoding part of the round trip through the
            // file.
            io.Params().EXIF_Make = QStringLiteral("Cámara");
        }
        const QString path = Dir.filePath(AName);
        io.SaveToFile(path, ioJPEG);
        return path;
    }
};

TEST_F(FramesFileTest, OrientationsTurnedByAQuarterExchangeWidthAndHeight) {
    for (int orientation : {0, 1, 3, 5, 6, 7, 8}) {
        TFrame frame(Jpeg(QStringLiteral("o%1.jpg").arg(orientation), 400, 300, orientation));
        // Orientations 5 to 8 include a quarter turn; 1 and 3 keep the sides, and 0 stands for a
        // file without EXIF data.
        const bool quarter = orientation >= 5;
        EXPECT_EQ(frame.Width(), quarter ? 300 : 400) << orientation;
        EXPECT_EQ(frame.Height(), quarter ? 400 : 300) << orientation;
        EXPECT_EQ(frame.Orientation(), orientation);
        EXPECT_EQ(frame.FileType(), ioJPEG);
        // The size is that of 24-bit rows padded to 4 bytes, times the upright height: 900 x 400
        // when turned and 1200 x 300 otherwise, 360000 both times.
        EXPECT_EQ(frame.GetImageSize(), (quarter ? 300 * 3 + 3 : 400 * 3) / 4 * 4 * (quarter ? 400 : 300));
    }
}

TEST_F(FramesFileTest, DateIsTheCaptureTimeElseTheFileCreation) {
    TFrame withExif(Jpeg(QStringLiteral("a.jpg"), 40, 30, 1, QStringLiteral("2021:07:15 10:20:30")));
    EXPECT_DOUBLE_EQ(withExif.Date(), EncodeDateTime(2021, 7, 15, 10, 20, 30, 0));
    EXPECT_EQ(withExif.Make(), QStringLiteral("Cámara"));
    // Hyphens and a missing time do not match the EXIF form, so the exposure date stays 0 and Date
    // falls back to the creation date.
    TFrame badDate(Jpeg(QStringLiteral("b.jpg"), 40, 30, 1, QStringLiteral("2021-07-15")));
    EXPECT_EQ(badDate.ExposureDate(), 0);
    EXPECT_EQ(badDate.Date(), badDate.CreationDate());
    TFrame plain(Jpeg(QStringLiteral("c.jpg"), 40, 30, 0));
    EXPECT_GT(plain.CreationDate(), EncodeDate(2020, 1, 1));
    EXPECT_EQ(plain.Date(), plain.CreationDate());
    EXPECT_EQ(plain.FileSize(), QFile(plain.FileName()).size());

    TFrameList list;
    // The newer photo goes in first, so ByDate has to swap the two.
    list.Add(std::make_unique<TFrame>(plain.FileName()));
    list.Add(std::make_unique<TFrame>(withExif.FileName()));
    list.ByDate();
    EXPECT_EQ(list.Get(0)->FileName(), withExif.FileName());  // 2021, before the file written now
}

TEST_F(FramesFileTest, ThumbnailsFitTheBoxAndAreReusedWhenASideMatches) {
    TFrame frame(Jpeg(QStringLiteral("t.jpg"), 400, 200, 0));
    // The scale is the smaller of 160 / 400 and 120 / 200, so 0.4 gives 160 x 80. The frame keeps
    // ownership of the returned bitmap.
    TIEBitmap* thumbnail = frame.GetThumbnail(160, 120);
    EXPECT_EQ(thumbnail->Width(), 160);
    EXPECT_EQ(thumbnail->Height(), 80);
    // JPEG is lossy, so colours are checked against loose limits, well away from the edge between
    // the halves.
    EXPECT_GT(thumbnail->Pixel(10, 40).r, 200);  // the left half is red
    EXPECT_LT(thumbnail->Pixel(10, 40).b, 60);
    EXPECT_GT(thumbnail->Pixel(150, 40).b, 200);
    // A request whose width matches returns the same picture.
    EXPECT_EQ(frame.GetThumbnail(160, 50), thumbnail);
    // A fresh fit into 160 x 50 would be 100 x 50; the height of 80 shows that the earlier picture
    // was kept, so a caller can get one taller than its box.
    EXPECT_EQ(thumbnail->Height(), 80);

    // Orientation 6: the upright picture is 200 x 400, fitted into the portrait box, and reused.
    TFrame turned(Jpeg(QStringLiteral("u.jpg"), 400, 200, 6));
    TIEBitmap* upright = turned.GetThumbnail(120, 160);
    EXPECT_EQ(upright->Width(), 80);
    EXPECT_EQ(upright->Height(), 160);
    EXPECT_GT(upright->Pixel(40, 20).r, 200);  // turned clockwise: the stored left (red) half is on top
    const auto* pixels = upright->Scanline(0);
    // Here the height of 160 is the side that matches, as the width is 80 and not 120. Equal row
    // addresses show that the pixels were not rebuilt.
    EXPECT_EQ(turned.GetThumbnail(120, 160)->Scanline(0), pixels);
}

TEST_F(FramesFileTest, RotationAddsUpInWholeTurns) {
    TFrame frame(Jpeg(QStringLiteral("r.jpg"), 40, 20, 0));
    // The angle is kept from 0 up to 359: -90 becomes 270, 270 + 360 comes back to 270, and 270 +
    // 180 = 450 becomes 90.
    frame.Rotate(-90);
    EXPECT_EQ(frame.Rotation(), 270);
    frame.Rotate(360);
    EXPECT_EQ(frame.Rotation(), 270);
    frame.Rotate(180);
    EXPECT_EQ(frame.Rotation(), 90);
    // Unlike the EXIF orientation, this turn comes after the fit, so the result may exceed the
    // box; turning first would give 10 x 20.
    TIEBitmap* thumbnail = frame.GetThumbnail(40, 20);
    // Turned a quarter: the 40 x 20 fit stands 20 x 40.
    EXPECT_EQ(thumbnail->Width(), 20);
    EXPECT_EQ(thumbnail->Height(), 40);
}

}  // namespace
}  // namespace brv::Frames
