// labels: layers
#include "album/Album.Frames.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "DngWriter.h"
#include "catalog/EntityRegistry.h"
#include "imageload/ColourVariablesFixture.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"

namespace brv {
namespace {

using AlbumFrames::TFrame;
using namespace cmmtest;

// The tests put encoded pictures into a TFrame and check the file type, the size and the decoded
// pixels it gives back. Quadrants paints a picture with a known colour in each quarter, Encode
// turns it into a memory stream, and Near compares what comes out of the frame with what went in.
// Some tests use a frame without a store, fed straight from memory. Others need TPictureStorage,
// because they save and reopen a project or watch which objects the store still holds.
constexpr int kStreamClass = 1;
constexpr int kFrameClass = 12;

// A project storage that knows the two classes a kept picture needs.
class TPictureStorage : public TObjectStorage {
public:
    TPictureStorage() : TObjectStorage(TSignature{'B', 'R', 'V', 'T', 'E', 'S', 'T', '1'}) {}

    // Whatever is not a TFrame is stored under the stream number, so a third kind of object would
    // be written as a stream and come back as one.
    int GetClassID(TStoredObject* AObject) override {
        return dynamic_cast<TFrame*>(AObject) != nullptr ? kFrameClass : kStreamClass;
    }
    // Mirrors GetClassID: 12 gives a frame tied to this storage, and every other number gives a
    // plain stream.
    std::unique_ptr<TStoredObject> CreateObject(int AClassID) override {
        if (AClassID == kFrameClass) {
            return std::make_unique<TFrame>(this);
        }
        return std::make_unique<TStoredMemoryStream>();
    }
    // Frames write their own fields, always as version 0; streams are left to the base class.
    // ReadObject has to take the same branches, or the bytes would be read by the wrong reader.
    void WriteObject(TStream& AStream, TStoredObject* AObject, int& AVersion) override {
        if (auto* frame = dynamic_cast<TFrame*>(AObject)) {
            AVersion = 0;
            frame->WriteFields(AStream);
        } else {
            TObjectStorage::WriteObject(AStream, AObject, AVersion);
        }
    }
    void ReadObject(TStream& AStream, TStoredObject* AObject, int AVersion) override {
        if (auto* frame = dynamic_cast<TFrame*>(AObject)) {
            // The frame is told the class number of its stream, so this has to stay the number
            // GetClassID returns for streams.
            frame->ReadFields(AStream, kStreamClass);
        } else {
            TObjectStorage::ReadObject(AStream, AObject, AVersion);
        }
    }
};

// A picture whose quadrants are red, green, blue and white (top-left, top-right, bottom-left, bottom-right).
std::unique_ptr<TIEBitmap> Quadrants(int AWidth, int AHeight) {
    auto bitmap = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
    const int w = AWidth / 2, h = AHeight / 2;
    // FillRect includes its right and bottom edges, hence the "- 1". For 300 x 200 red covers x 0
    // to 149 and y 0 to 99, and green starts at x 150. With an odd size the right and bottom
    // quarters get the extra pixel.
    bitmap->FillRect(0, 0, w - 1, h - 1, RGBToColor(255, 0, 0));
    bitmap->FillRect(w, 0, AWidth - 1, h - 1, RGBToColor(0, 255, 0));
    bitmap->FillRect(0, h, w - 1, AHeight - 1, RGBToColor(0, 0, 255));
    bitmap->FillRect(w, h, AWidth - 1, AHeight - 1, RGBToColor(255, 255, 255));
    return bitmap;
}

std::unique_ptr<TStoredMemoryStream> Encode(TIEBitmap& ABitmap, int32_t AFileType,
                                            const std::function<void(TIOParams&)>& APrepare = {}) {
    auto stream = std::make_unique<TStoredMemoryStream>();
    TImageEnIO io(&ABitmap);
    io.Params().JPEG_Quality = 95;
    // Runs after the default quality is set and before encoding, so a caller can override it or
    // add EXIF data and a profile.
    if (APrepare) {
        APrepare(io.Params());
    }
    io.SaveToStream(*stream, AFileType);
    return stream;
}

// Close to a colour, for pictures that went through JPEG.
::testing::AssertionResult Near(TRGB AActual, TColor AExpected, int ATolerance = 12) {
    const TRGB e = ColorToRGB(AExpected);
    // Each channel has to be within the tolerance by itself. With 12, pure red accepts (243,12,12)
    // but not (242,0,0).
    if (std::abs(AActual.r - e.r) <= ATolerance && std::abs(AActual.g - e.g) <= ATolerance &&
        std::abs(AActual.b - e.b) <= ATolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << int(AActual.r) << "," << int(AActual.g) << "," << int(AActual.b) << ") instead of ("
           << int(e.r) << "," << int(e.g) << "," << int(e.b) << ")";
}

class AlbumFramesTest : public TColourVariablesTest {
protected:
    QTemporaryDir Dir;
    // Built from Dir, so Dir has to stay declared above it: members are initialised in order of
    // declaration.
    QString Path = Dir.filePath(QStringLiteral("project.brv"));

    // A store with one kept picture of the stream, saved and opened again; the picture as read back.
    TFrame* StoreAndReopen(std::unique_ptr<TStoredMemoryStream> AStream) {
        {
            // This store lives in its own block and is gone before the file is opened again, so
            // the frame returned can only come from what was saved.
            TPictureStorage store;
            store.OpenOrCreate(Path);
            auto frame = std::make_unique<TFrame>(&store);
            // Ownership moves to the store on the next line; the plain pointer is kept to fill the
            // frame afterwards.
            TFrame* raw = frame.get();
            store.AddObject(std::move(frame));
            raw->SetFileName(QStringLiteral("C:\\Fotos\\playa.jpg"));
            raw->SetStream(std::move(AStream));
            store.Save(true);
        }
        Store = std::make_unique<TPictureStorage>();
        Store->LoadFromFile(Path, false);
        // The object numbers are taken from the catalogue by class instead of being assumed. One
        // frame was saved with one stream, so each branch has a single item to find.
        for (TObjectStorageItem* item : Store->Catalog()) {
            if (item->ClassID == kFrameClass) {
                FrameNumber = item->ObjectNumber;
            } else {
                StreamNumber = item->ObjectNumber;
            }
        }
        auto* frame = dynamic_cast<TFrame*>(Store->GetObjectRef(FrameNumber, kFrameClass));
        Store->LoadResources(frame);
        return frame;
    }
    // Fetches the stream by its number and not through frame->Stream(), which would load the bytes
    // again and hide that they had been freed.
    TStoredMemoryStream* StoredStream() {
        return dynamic_cast<TStoredMemoryStream*>(Store->GetObjectRef(StreamNumber, kStreamClass));
    }

    // Declared after Dir and therefore destroyed before it, so the temporary folder is removed
    // when the store no longer exists.
    std::unique_ptr<TPictureStorage> Store;
    int FrameNumber = 0;
    int StreamNumber = 0;
};

TEST_F(AlbumFramesTest, AKeptJpegIsReadBackDecodedAndItsFileMemoryFreed) {
    auto picture = Quadrants(300, 200);
    TFrame* frame = StoreAndReopen(Encode(*picture, ioJPEG));
    ASSERT_NE(frame, nullptr);
    // Read at once by the reader: the stream's bytes are already given back.
    EXPECT_EQ(StoredStream()->Size(), 0);
    EXPECT_FALSE(Store->IsLoaded(StoredStream()));
    EXPECT_EQ(frame->FileName(), QStringLiteral("C:\\Fotos\\playa.jpg"));
    EXPECT_EQ(frame->FileType(), 3);
    EXPECT_EQ(frame->Width(), 300);
    EXPECT_EQ(frame->Height(), 200);
    TIEBitmap* bitmap = frame->Bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->PixelFormat(), ie24RGB);
    EXPECT_EQ(bitmap->Width(), 300);
    // Both samples lie far from the borders at x 150 and y 100, where JPEG blends neighbouring
    // colours.
    EXPECT_TRUE(Near(bitmap->Pixel(50, 50), RGBToColor(255, 0, 0)));
    EXPECT_TRUE(Near(bitmap->Pixel(250, 150), RGBToColor(255, 255, 255)));
    // The stream loads again on demand.
    EXPECT_GT(frame->Stream()->Size(), 0);
}

// EXIF orientation 6: the stored picture is to be turned a quarter clockwise, so its top-left (red) corner
// comes to the top right. A camera RAW file arrives turned by its reader and is not turned again; the
// program's own containers (here a background holding that JPEG) keep the picture as stored.
TEST_F(AlbumFramesTest, ExifOrientationSixTurnsOnlyThePlainFormats) {
    RegisterUserFileTypes();
    // The sides differ, so a quarter turn also shows in the size: 40 x 20 becomes 20 x 40.
    auto picture = Quadrants(40, 20);
    auto jpeg = Encode(*picture, ioJPEG, [](TIOParams& p) {
        p.EXIF_HasEXIFData = true;
        p.EXIF_Orientation = 6;
        p.EXIF_ColorSpace = 1;
    });
    // Encoding leaves the position behind the last byte, so the stream is rewound before it is
    // read.
    jpeg->SetPosition(0);
    const QByteArray jpegBytes = jpeg->ReadBytes(jpeg->Size());
    // The container starts with 8 signature bytes and three 4-byte integers: 1, the type of the
    // picture inside and its length. The picture follows at byte 20.
    QByteArray back(".back@QZ", 8);
    for (int32_t v : {1, int32_t(ioJPEG), int32_t(jpegBytes.size())}) {
        back.append(reinterpret_cast<const char*>(&v), 4);
    }
    // Each byte is XORed with the low 8 bits of its index, so the pattern repeats every 256 bytes.
    // The JPEG's leading FF D8 becomes FF D9.
    for (qsizetype k = 0; k < jpegBytes.size(); ++k) {
        back.append(char(uint8_t(jpegBytes[k]) ^ uint8_t(k)));
    }
    tools::TDngScene scene;
    scene.Orientation = 6;
    // storedWidth is what the frame reports before decoding; width and height belong to the
    // decoded bitmap. The RAW case expects 48 in both, since a second turn would make its 48 x 64
    // picture 64 x 48.
    const struct {
        const char* kind;
        QByteArray bytes;
        int32_t fileType;
        int storedWidth;
        int width, height;
        bool quadrantsTurned;
    } cases[] = {
        {"JPEG", jpegBytes, ioJPEG, 40, 20, 40, true},
        {"camera RAW", tools::MakeDng(scene), ioRAW, 48, 48, 64, false},
        {"background container", back, ioBACK, 40, 40, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TFrame frame(nullptr);
        auto stream = std::make_unique<TStoredMemoryStream>();
        stream->Write(c.bytes.constData(), c.bytes.size());
        frame.SetStream(std::move(stream));
        EXPECT_EQ(frame.FileType(), c.fileType);
        EXPECT_EQ(frame.Width(), c.storedWidth);  // as stored (a RAW file is stored turned)
        TIEBitmap* bitmap = frame.Bitmap();
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->Width(), c.width);
        EXPECT_EQ(bitmap->Height(), c.height);
        // Turning clockwise moves the stored pixel (x, y) to (19 - y, x): red (5,4) lands on
        // (15,5), blue (5,14) on (5,5) and white (35,14) on (5,35). The RAW scene has no
        // quadrants, so its size alone is checked.
        if (c.quadrantsTurned) {
            EXPECT_TRUE(Near(bitmap->Pixel(15, 5), RGBToColor(255, 0, 0)));
            EXPECT_TRUE(Near(bitmap->Pixel(5, 5), RGBToColor(0, 0, 255)));
            EXPECT_TRUE(Near(bitmap->Pixel(5, 35), RGBToColor(255, 255, 255)));
        } else if (c.fileType == ioBACK) {
            EXPECT_TRUE(Near(bitmap->Pixel(5, 5), RGBToColor(255, 0, 0)));
            EXPECT_TRUE(Near(bitmap->Pixel(35, 15), RGBToColor(255, 255, 255)));
        }
    }
}

TEST_F(AlbumFramesTest, AStreamThatCannotBeDecodedGivesNoPicture) {
    TFrame frame(nullptr);
    EXPECT_EQ(frame.Bitmap(), nullptr);  // no stream
    auto broken = std::make_unique<TStoredMemoryStream>();
    // Begins with a genuine PNG signature, so the signature alone must not be enough for a file
    // type or a picture.
    static const char kBroken[] = "\x89PNG\r\n\x1a\n garbage that is no picture";
    const QByteArray bytes(kBroken, sizeof kBroken - 1);
    broken->Write(bytes.constData(), bytes.size());
    frame.SetStream(std::move(broken));
    EXPECT_EQ(frame.FileType(), 0);
    EXPECT_EQ(frame.Bitmap(), nullptr);
    // Asked a second time because a failed attempt must not leave a half-made bitmap for later
    // calls.
    EXPECT_EQ(frame.Bitmap(), nullptr);
}

// An embedded profile converts the picture into the output profile, as Little CMS does directly; with colour
// management off the pixels stay as stored.
TEST_F(AlbumFramesTest, ColoursAreConvertedFromTheEmbeddedProfile) {
    const QByteArray adobe = iccprofiles::AdobeRGBCompatibleProfile(2.1, {{"en", "US", "Adobe"}});
    TIEBitmap picture(2, 1, ie24RGB);
    picture.SetPixel(0, 0, TRGB{40, 160, 200});
    picture.SetPixel(1, 0, TRGB{250, 20, 90});
    const std::vector<uint8_t> expected =
        DirectConversion(adobe, WorkingProfile->Buffer(), picture, TYPE_BGR_8, TYPE_BGR_8, 3);
    for (bool managed : {true, false}) {
        // Each pass makes a new frame after this switch, so a bitmap decoded with the other
        // setting cannot be returned.
        ColorManagement = managed;
        TFrame frame(nullptr);
        // PNG is lossless, which allows a tolerance of 1 for rounding. The profile is embedded in
        // both passes, so the unmanaged one shows that it is ignored.
        frame.SetStream(Encode(picture, ioPNG, [&](TIOParams& p) { p.InputICCProfile = adobe; }));
        TIEBitmap* bitmap = frame.Bitmap();
        ASSERT_NE(bitmap, nullptr);
        for (int x = 0; x < 2; ++x) {
            const TRGB got = bitmap->Pixel(x, 0);
            // The converted bytes lie three to a pixel, so pixel 1 takes expected[3] to
            // expected[5].
            const TRGB want = managed ? TRGB{expected[x * 3], expected[x * 3 + 1], expected[x * 3 + 2]}
                                      : picture.Pixel(x, 0);
            EXPECT_TRUE(Near(got, TRGBToColor(want), 1)) << "managed " << managed << " x " << x;
        }
    }
}

TEST_F(AlbumFramesTest, ANewStreamReplacesTheOldOneAndItsPicture) {
    TPictureStorage store;
    store.OpenOrCreate(Path);
    auto owned = std::make_unique<TFrame>(&store);
    TFrame* frame = owned.get();
    store.AddObject(std::move(owned));
    auto first = Quadrants(30, 20);
    frame->SetStream(Encode(*first, ioJPEG));
    TStoredMemoryStream* old = frame->Stream();
    // Decoding before the replacement matters: without a bitmap already made, a stale one could
    // not show up below.
    ASSERT_NE(frame->Bitmap(), nullptr);
    EXPECT_EQ(frame->Bitmap()->Width(), 30);

    auto second = Quadrants(16, 24);
    frame->SetStream(Encode(*second, ioPNG));
    // The old pointer may dangle by now; it is passed on as an address and not read through.
    EXPECT_FALSE(store.ObjectExists(old));
    EXPECT_TRUE(store.ObjectExists(frame->Stream()));
    EXPECT_EQ(frame->FileType(), 8);
    EXPECT_EQ(frame->Width(), 16);
    EXPECT_EQ(frame->Height(), 24);
    ASSERT_NE(frame->Bitmap(), nullptr);
    EXPECT_EQ(frame->Bitmap()->Height(), 24);
}

}  // namespace
}  // namespace brv
