// labels: templates
// The program's picture containers: the mask container in every version, the scrambled background,
// clip-art and map containers, the pattern container, their windows, and TransformImageStream.
#include <gtest/gtest.h>

#include <QtEndian>

#include "TemplateBytes.h"
#include "catalog/EntityRegistry.h"
#include "catalog/UserFileTypes.back.h"
#include "catalog/UserFileTypes.clip.h"
#include "catalog/UserFileTypes.map.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "catalog/UserFileTypes.patt.h"
#include "codecs/CodecTestUtil.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"

namespace brv {
namespace {

using testing::Decode;
using testing::Encode;
using testing::MakeGreyRamp;
using testing::SameBitmaps;
using testing::TBytes;

// A colour picture with a transparent left half.
std::unique_ptr<TIEBitmap> MakeDecoration(int w, int h) {
    auto b = testing::MakeGradient(w, h, ie24RGB);
    TIEBitmap* alpha = b->AlphaChannel();
    // For a width of 40, columns 0 to 19 become transparent and 20 to 39 opaque.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha->Scanline(y)[x] = x < w / 2 ? 0 : 255;
    alpha->SetFull(false);
    return b;
}

QByteArray Png(TIEBitmap& b) {
    return Encode(b, ioPNG);
}

// The stream ends with this function, so the mask has to hold its pictures by itself afterwards;
// exceptions of Read() pass on to the caller.
std::unique_ptr<TLayerMask> ReadMask(const QByteArray& bytes) {
    auto mask = std::make_unique<TLayerMask>();
    TBytesStream in(bytes);
    mask->Read(in);
    return mask;
}

QByteArray WriteMask(TLayerMask& mask) {
    TBytesStream out;
    mask.Write(out);
    return out.Bytes();
}

// XORs each byte with the low byte of its offset. Since 4096 is a multiple of 256, the key at
// offset 300 is 44 and at 4096 it is 0 again. XOR is its own inverse, so the same routine
// scrambles and restores; the argument is a copy, and the caller's bytes stay as they were.
QByteArray Scramble(QByteArray payload) {
    for (qsizetype k = 0; k < payload.size(); ++k)
        payload[k] = char(uint8_t(payload[k]) ^ uint8_t(k % 4096));
    return payload;
}

// With a signature of eight letters the header is 20 bytes: the signature, a zero, the type and
// the size of the payload. Only the payload is scrambled, and its offsets count from its own first
// byte, not from the start of the file.
QByteArray ScrambledContainer(const char* signature, int32_t type, const QByteArray& payload) {
    TBytes b;
    b.Text(signature).Int(0).Int(type).Int(int32_t(payload.size()));
    b.Data.append(Scramble(payload));
    return b.Data;
}

// Registers the containers with the image pack before each test, because detection and decoding
// through the registry depend on it.
class UserFileTypesTest : public ::testing::Test {
protected:
    UserFileTypesTest() { RegisterUserFileTypes(); }
};

// ---- Registration ----

TEST_F(UserFileTypesTest, RegisteredWithTheirNamesAndRoutines) {
    struct Case {
        int32_t type;
        const char* name;
        const char* extension;
        bool writable;
    } cases[] = {{ioPATT, "Pattern", "patt", true},
                 {ioMASK, "Quorvel Mask", "mask", false},
                 {ioBACK, "Quorvel Background", "back", false},
                 {ioCLIP, "Quorvel ClipArt", "clip", false},
                 {ioMAP, "Quorvel Map", "map", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TIEFileFormatInfo> info = IEFileFormatGetInfo(c.type);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->FullName, QString::fromLatin1(c.name));
        EXPECT_EQ(info->Extensions, QStringList{QString::fromLatin1(c.extension)});
        EXPECT_TRUE(info->ReadFunction != nullptr);
        // Only the pattern container has a write routine; the other four are read-only for the
        // image pack.
        EXPECT_EQ(info->WriteFunction != nullptr, c.writable);
        EXPECT_EQ(
            IEFileFormatGetInfoByName(QStringLiteral("x.") + QString::fromLatin1(c.extension))->FileType,
            c.type);
    }
}

// ---- Mask container ----

TEST_F(UserFileTypesTest, MaskVersion4ImagesRoundTrip) {
    // Writing keeps what is held; reading tells the shape from the decoration by transparency.
    auto shape = MakeGreyRamp(40, 30);
    auto decoration = MakeDecoration(40, 30);
    // The pictures stay with the two owners above; a null pointer leaves that part out of the
    // mask, and count is the number of records expected in the file.
    struct Case {
        const char* name;
        TIEBitmap* bitmap;
        TIEBitmap* alpha;
        int count;
    } cases[] = {{"shape", nullptr, shape.get(), 1},
                 {"decoration", decoration.get(), nullptr, 1},
                 {"both", decoration.get(), shape.get(), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLayerMask mask;
        mask.SetWidth(40);
        mask.SetHeight(30);
        mask.SetFlags(1);
        mask.SetFrameRect({2, 3, 38, 27});
        mask.SetBoundsRect({1, 1, 39, 29});
        mask.SetBitmapMargins({4, 5, 6, 7});
        mask.SetBitmap(c.bitmap);
        mask.SetAlpha(c.alpha);
        const QByteArray bytes = WriteMask(mask);
        EXPECT_EQ(mask.FileVersion(), 4);
        EXPECT_EQ(bytes.left(8), QByteArray(".mask@QZ"));
        // The count lies at 72: 8 bytes of signature, 16 for version, width, height and flags, and
        // 48 for three rectangles. The first record follows with its type at 76 and its payload
        // size at 80.
        EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + 72), c.count);
        EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + 76), ioPNG);

        auto back = ReadMask(bytes);
        EXPECT_EQ(back->FileVersion(), 4);
        EXPECT_EQ(back->Width(), 40);
        EXPECT_EQ(back->Flags(), 1);
        EXPECT_EQ(back->FrameRect(), TRect(2, 3, 38, 27));
        EXPECT_EQ(back->BoundsRect(), TRect(1, 1, 39, 29));
        EXPECT_EQ(back->BitmapMargins(), TRect(4, 5, 6, 7));
        EXPECT_EQ(back->ImageCount(), c.count);
        ASSERT_EQ(back->Bitmap() != nullptr, c.bitmap != nullptr);
        ASSERT_EQ(back->Alpha() != nullptr, c.alpha != nullptr);
        if (c.bitmap) {
            EXPECT_TRUE(SameBitmaps("mask-bitmap", *c.bitmap, *back->Bitmap()));
            ASSERT_TRUE(back->Bitmap()->HasAlphaChannel());
            EXPECT_TRUE(
                SameBitmaps("mask-bitmap-alpha", *c.bitmap->AlphaChannel(), *back->Bitmap()->AlphaChannel()));
        }
        if (c.alpha) {
            EXPECT_TRUE(SameBitmaps("mask-alpha", *c.alpha, *back->Alpha()));
        }
    }
}

// Without an alpha channel a single record cannot be the decoration, so the reader makes it the
// shape and turns it into 8-bit grey.
TEST_F(UserFileTypesTest, OneOpaqueColourPictureIsTheShapeOnly) {
    auto colour = testing::MakeGradient(20, 10, ie24RGB);
    const QByteArray bytes = TBytes()
                                 .Text(".mask@QZ")
                                 .Int(4)
                                 .Int(20)
                                 .Int(10)
                                 .Int(0)
                                 .Rect(0, 0, 20, 10)
                                 .Rect(0, 0, 20, 10)
                                 .Rect(0, 0, 0, 0)
                                 .Int(1)
                                 .Record(ioPNG, Png(*colour))
                                 .Data;
    auto mask = ReadMask(bytes);
    EXPECT_EQ(mask->Bitmap(), nullptr);
    ASSERT_NE(mask->Alpha(), nullptr);
    EXPECT_EQ(mask->Alpha()->PixelFormat(), ie8g);
    // Grey by (299 R + 587 G + 114 B) / 1000 of the colour picture.
    const TRGB p = colour->Pixel(13, 7);
    // nearbyint rounds to the nearest whole number: a pixel of (100, 150, 200) gives 140750 / 1000
    // = 140.75 and so 141.
    EXPECT_EQ(mask->Alpha()->Scanline(7)[13],
              int(std::nearbyint((299 * p.r + 587 * p.g + 114 * p.b) / 1000.0)));
}

// Builds each older layout by hand and checks what the reader fills in for values the layout
// lacks. Versions 1 and 2 hold no size, so 200 x 100 comes from the picture. The rectangle of
// version 2 holds margins: (10, 20, 30, 40) becomes a frame with right 200 - 30 = 170 and bottom
// 100 - 40 = 60. Version 3 stores size, flags and both rectangles itself.
TEST_F(UserFileTypesTest, OlderVersionsDeriveTheirFields) {
    auto picture = MakeGreyRamp(200, 100);
    const QByteArray png = Png(*picture);
    struct Case {
        const char* name;
        QByteArray bytes;
        int version, width, height, flags;
        TRect frame, bounds;
        bool image;
    } cases[] = {
        {"v1",
         TBytes().Text(".mask@QZ").Int(1).Int(1).Int(7).Record(ioPNG, png).Data,
         1,
         200,
         100,
         0,
         {0, 0, 200, 100},
         {0, 0, 200, 100},
         true},
        {"v2",
         TBytes().Text(".mask@QZ").Int(2).Int(1).Int(7).Rect(10, 20, 30, 40).Record(ioPNG, png).Data,
         2,
         200,
         100,
         0,
         {10, 20, 170, 60},
         {0, 0, 200, 100},
         true},
        {"v3",
         TBytes()
             .Text(".mask@QZ")
             .Int(3)
             .Int(200)
             .Int(100)
             .Int(5)
             .Rect(1, 2, 3, 4)
             .Rect(5, 6, 7, 8)
             .Int(1)
             .Record(ioPNG, png)
             .Data,
         3,
         200,
         100,
         5,
         {1, 2, 3, 4},
         {5, 6, 7, 8},
         true},
        {"v7", TBytes().Text(".mask@QZ").Int(7).Int(200).Int(100).Int(5).Data, 0, 0, 0, 0, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Version 7 is unknown: reading raises nothing and leaves the mask empty, with version 0.
        auto mask = ReadMask(c.bytes);
        EXPECT_EQ(mask->FileVersion(), c.version);
        EXPECT_EQ(mask->Width(), c.width);
        EXPECT_EQ(mask->Height(), c.height);
        EXPECT_EQ(mask->Flags(), c.flags);
        EXPECT_EQ(mask->FrameRect(), c.frame);
        EXPECT_EQ(mask->BoundsRect(), c.bounds);
        EXPECT_EQ(mask->BitmapMargins(), TRect());
        EXPECT_EQ(mask->Alpha() != nullptr, c.image);
        if (c.image) {
            EXPECT_TRUE(SameBitmaps("older-version-shape", *picture, *mask->Alpha()));
        }
    }
}

// Damage comes in two sorts: a wrong signature raises EUserFileTypeError with its own message, and
// bytes that run out raise EReadError.
TEST_F(UserFileTypesTest, DamagedMasksAreRefused) {
    auto picture = MakeGreyRamp(8, 8);
    const QByteArray png = Png(*picture);
    const QByteArray good = TBytes()
                                .Text(".mask@QZ")
                                .Int(4)
                                .Int(8)
                                .Int(8)
                                .Int(0)
                                .Rect(0, 0, 8, 8)
                                .Rect(0, 0, 8, 8)
                                .Rect(0, 0, 0, 0)
                                .Int(1)
                                .Record(ioPNG, png)
                                .Data;
    try {
        ReadMask(QByteArray(".mask@QX") + good.mid(8));
        // Reached only when nothing was thrown; without it the test would pass silently.
        FAIL() << "a wrong signature was read";
    } catch (const EUserFileTypeError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid stream format"));
    }
    // Payload sizes beyond the end, negative, and image counts that the rest cannot hold.
    QByteArray longer = good;
    // Offset 80 is the payload size of the first record, here one byte more than the file still
    // has.
    qToLittleEndian<int32_t>(int32_t(png.size() + 1), longer.data() + 80);
    QByteArray negative = good;
    qToLittleEndian<int32_t>(-5, negative.data() + 80);
    QByteArray many = good;
    // Offset 72 is the image count; 1 << 28 asks for 268435456 records.
    qToLittleEndian<int32_t>(1 << 28, many.data() + 72);
    // The last two are cut: one byte before the end, and at 40, after the frame rectangle and
    // before the bounds.
    for (const QByteArray& bytes : {longer, negative, many, good.left(good.size() - 1), good.left(40)}) {
        EXPECT_THROW(ReadMask(bytes), EReadError);
    }
}

TEST_F(UserFileTypesTest, ImagePackReadsTheMaskRecordAskedFor) {
    auto shape = MakeGreyRamp(16, 12);
    auto decoration = MakeDecoration(16, 12);
    TLayerMask mask;
    mask.SetWidth(16);
    mask.SetHeight(12);
    // The decoration is written as the first record and the shape as the second.
    mask.SetBitmap(decoration.get());
    mask.SetAlpha(shape.get());
    TBytesStream in(WriteMask(mask));
    EXPECT_EQ(FindStreamFormat(in), ioMASK);

    TIEBitmap second;
    TIOParams params;
    // Records count from 1, so 2 asks for the shape. The read follows straight on the detection,
    // which therefore has to leave the stream where it found it.
    TLayerMask::ReadImageStream(in, second, params, false, 2);
    EXPECT_EQ(params.FileType, ioMASK);
    EXPECT_EQ(params.ImageCount, 2);
    EXPECT_TRUE(SameBitmaps("second-record", *shape, second));

    // Through the registry: the first record.
    in.SetPosition(0);
    TIEBitmap first;
    TImageEnIO io(&first);
    ASSERT_TRUE(io.LoadFromStream(in)) << io.LastError().toStdString();
    EXPECT_EQ(io.Params().FileType, ioMASK);
    EXPECT_TRUE(SameBitmaps("first-record", *decoration, first, 1));
}

// ---- Scrambled containers and windows ----

TEST_F(UserFileTypesTest, ScrambledContainersReadTheirPicture) {
    // Larger than a window block, so that several blocks are read and descrambled.
    auto picture = testing::MakeNoise(64, 48, ie24RGB);
    const QByteArray png = Png(*picture);
    // 64 x 48 pixels of three bytes are 9216 bytes, and noise hardly shrinks in PNG; the check
    // makes sure that the payload covers more than two blocks of 4096.
    ASSERT_GT(png.size(), 4096 * 2);
    struct Case {
        const char* signature;
        int32_t type;
        void (*read)(TStream&, TIEBitmap&, TIOParams&, bool);
    } cases[] = {{".back@QZ", ioBACK, ReadBackImageStream},
                 {".clip@QZ", ioCLIP, ReadClipImageStream},
                 {".map@QZC", ioMAP, ReadMapImageStream}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        const QByteArray bytes = ScrambledContainer(c.signature, ioPNG, png);
        TBytesStream in(bytes);
        EXPECT_EQ(FindStreamFormat(in), c.type);
        TIEBitmap bitmap;
        TIOParams params;
        c.read(in, bitmap, params, false);
        // The type reported is the container's, not that of the PNG inside.
        EXPECT_EQ(params.FileType, c.type);
        EXPECT_TRUE(SameBitmaps("scrambled", *picture, bitmap));
        // And through the image pack by detection.
        auto viaRegistry = Decode(bytes);
        ASSERT_NE(viaRegistry, nullptr);
        EXPECT_TRUE(SameBitmaps("scrambled-registry", *picture, *viaRegistry));
    }
}

// The layout after the signature is the same in both containers, so only the signature can tell
// the reader that it was given the wrong one.
TEST_F(UserFileTypesTest, EachContainerChecksItsOwnSignature) {
    auto picture = MakeGreyRamp(8, 8);
    TBytesStream in(ScrambledContainer(".back@QZ", ioPNG, Png(*picture)));
    TIEBitmap bitmap;
    TIOParams params;
    try {
        ReadClipImageStream(in, bitmap, params, false);
        FAIL() << "a background was read as clip-art";
    } catch (const EUserFileTypeError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid stream format"));
    }
    // The mask's try routine answers for masks only.
    EXPECT_NE(IEDetectFormat(reinterpret_cast<const uint8_t*>(".clip@QZ\0\0\0\0"), 12), ioMASK);
}

// A window shows a stretch of another stream as a stream of its own, with offsets from 0. Both
// kinds must behave alike, so the loop runs the same steps on each.
TEST_F(UserFileTypesTest, WindowsClampReadsAndSeeks) {
    TBytesStream source(QByteArray("0123456789ABCDEFGHIJ"));
    // A window begins at the source's current position: from 5, ten bytes are 56789ABCDE.
    source.SetPosition(5);
    UserFileTypesmaskTypes::TSubStream buffered(source, 10);
    UserFileTypespatt::TSubStream plain(source, 10);
    for (TStream* window : {static_cast<TStream*>(&buffered), static_cast<TStream*>(&plain)}) {
        window->SetPosition(0);
        char out[20] = {};
        EXPECT_EQ(window->Read(out, 20), 10);
        EXPECT_EQ(QByteArray(out, 10), QByteArray("56789ABCDE"));
        EXPECT_EQ(window->Read(out, 20), 0);
        EXPECT_EQ(window->Seek(50, TSeekOrigin::soBeginning), 10);
        window->Seek(3, TSeekOrigin::soBeginning);
        // 3 - 5 would be -2; the position stops at 0, as it stopped at 10 for 50 above.
        EXPECT_EQ(window->Seek(-5, TSeekOrigin::soCurrent), 0);
        EXPECT_THROW(window->SetSize(11), EStreamError);
        EXPECT_NO_THROW(window->SetSize(10));
    }
    // A window longer than what remains is refused before anything is read.
    EXPECT_THROW(UserFileTypesmaskTypes::TSubStream(source, 16), EReadError);
    // The scrambling window undoes (offset mod 256) by window offset, across blocks.
    QByteArray plainBytes(5000, 'x');
    // Four plain bytes in front make source offsets and window offsets differ, so a key taken from
    // the source offset would give wrong bytes.
    TBytesStream scrambled(QByteArray("head") + Scramble(plainBytes));
    scrambled.SetPosition(4);
    UserFileTypesback::TSubStream window(scrambled, 5000);
    window.SetPosition(4090);
    // The 910 bytes cross a block boundary: 6 lie before offset 4096 and 904 from it on. At window
    // offset 4090 the key is 250.
    EXPECT_EQ(window.ReadBytes(910), plainBytes.mid(4090, 910));
}

// ---- Pattern container ----

TEST_F(UserFileTypesTest, PatternsStoreTiffWithAlphaAndJpegWithout) {
    auto opaque = testing::MakeGradient(32, 24, ie24RGB);
    auto transparent = MakeDecoration(32, 24);
    // TIFF is compared exactly; JPEG loses detail, so each value may differ by up to 12.
    struct Case {
        TIEBitmap* bitmap;
        int32_t type;
        int tolerance;
    } cases[] = {{transparent.get(), ioTIFF, 0}, {opaque.get(), ioJPEG, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TIOParams params;
        params.DpiX = 300;
        params.DpiY = 150;
        const QByteArray bytes = Encode(*c.bitmap, ioPATT, params);
        EXPECT_EQ(bytes.left(8), QByteArray("PAT9$479"));
        // The header is 28 bytes: 8 of signature, a number, the two resolutions at 12 and 16, the
        // payload's type at 20 and its size at 24.
        EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + 20), c.type);
        EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + 24), bytes.size() - 28);
        TIOParams read;
        auto back = Decode(bytes, true, &read);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(read.FileType, ioPATT);
        EXPECT_EQ(read.DpiX, 300);
        EXPECT_EQ(read.DpiY, 150);
        EXPECT_EQ(back->HasAlphaChannel(), c.type == ioTIFF);
        EXPECT_TRUE(SameBitmaps("pattern", *c.bitmap, *back, c.tolerance));
    }
}

// The PNG says 72 dpi and the header 200 x 254, so the values read show which of the two was used.
TEST_F(UserFileTypesTest, PatternResolutionComesFromTheHeader) {
    auto picture = MakeGreyRamp(8, 8);
    TIOParams payloadParams;
    payloadParams.DpiX = payloadParams.DpiY = 72;
    const QByteArray payload = Encode(*picture, ioPNG, payloadParams);
    const QByteArray bytes = TBytes().Text("PAT9$479").Int(9).Int(200).Int(254).Record(ioPNG, payload).Data;
    TIOParams read;
    ASSERT_NE(Decode(bytes, true, &read), nullptr);
    EXPECT_EQ(read.DpiX, 200);
    EXPECT_EQ(read.DpiY, 254);
}

// ---- TransformImageStream ----

std::unique_ptr<TMemoryStream> StreamOf(const QByteArray& bytes) {
    auto s = std::make_unique<TMemoryStream>();
    s->WriteBytes(bytes);
    return s;
}

QByteArray BytesOf(TMemoryStream& s) {
    // Copies the whole buffer wherever the position stands, so the result outlives the stream.
    return QByteArray(static_cast<const char*>(s.Memory()), qsizetype(s.Size()));
}

// The picture turned counter-clockwise by quarter turns, computed pixel by pixel.
std::unique_ptr<TIEBitmap> TurnedCcw(const TIEBitmap& src, int quarters) {
    const bool swap = quarters % 2 == 1;
    const int w = src.Width(), h = src.Height();
    auto out = std::make_unique<TIEBitmap>(swap ? h : w, swap ? w : h, src.PixelFormat());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int nx = x, ny = y;
            // For one quarter of a 200 x 100 picture, the top right pixel (199, 0) goes to (0, 0)
            // and the top left (0, 0) to (0, 199). For three quarters, (0, 0) goes to (99, 0).
            switch (quarters % 4) {
                case 1:
                    nx = y;
                    ny = w - 1 - x;
                    break;
                case 2:
                    nx = w - 1 - x;
                    ny = h - 1 - y;
                    break;
                case 3:
                    nx = h - 1 - y;
                    ny = x;
                    break;
                default:
                    break;
            }
            std::memcpy(out->PixelAddress(nx, ny), src.PixelAddress(x, y), size_t(src.BytesPerPixel()));
        }
    }
    return out;
}

// The bytes are no picture, so an attempt to decode them would fail; neither the object nor its
// position may change when there is no rotation and no mirror.
TEST_F(UserFileTypesTest, TransformWithNothingToDoLeavesTheStream) {
    auto stream = StreamOf("not a picture at all");
    stream->SetPosition(7);
    // The owning pointer itself is passed, so the address kept here shows whether the stream was
    // replaced.
    TMemoryStream* before = stream.get();
    TransformImageStream(stream, 0, false, false);
    EXPECT_EQ(stream.get(), before);
    EXPECT_EQ(stream->Position(), 7);
}

// A counter-clockwise quarter turn moves each margin one side on: the top becomes the left, the
// right the top, the bottom the right and the left the bottom. So (10, 20, 30, 40) becomes (20,
// 30, 40, 10).
TEST_F(UserFileTypesTest, MaskQuarterTurnMovesMarginsAndSwapsSize) {
    auto shape = MakeGreyRamp(200, 100);
    TLayerMask mask;
    mask.SetWidth(200);
    mask.SetHeight(100);
    mask.SetFrameRect({10, 20, 200 - 30, 100 - 40});  // margins (10, 20, 30, 40)
    mask.SetBoundsRect({0, 0, 200, 100});
    mask.SetAlpha(shape.get());
    // -90 is 270: normalised before the turn.
    struct Case {
        int rotation;
        int quarters;
        TRect margins;
    } cases[] = {{90, 1, {20, 30, 40, 10}}, {-90, 3, {40, 10, 20, 30}}, {180, 2, {30, 40, 10, 20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        auto stream = StreamOf(WriteMask(mask));
        TransformImageStream(stream, c.rotation, false, false);
        EXPECT_EQ(stream->Position(), 0);
        auto turned = ReadMask(BytesOf(*stream));
        const bool swap = c.quarters % 2 == 1;
        EXPECT_EQ(turned->Width(), swap ? 100 : 200);
        EXPECT_EQ(turned->Height(), swap ? 200 : 100);
        const TRect& f = turned->FrameRect();
        // Margins are worked back from the turned frame: for 90 the size is 100 x 200 and the
        // frame (20, 30, 60, 190), so 100 - 60 = 40 and 200 - 190 = 10.
        EXPECT_EQ(TRect(f.Left, f.Top, turned->Width() - f.Right, turned->Height() - f.Bottom), c.margins);
        ASSERT_NE(turned->Alpha(), nullptr);
        EXPECT_TRUE(SameBitmaps("mask-turned", *TurnedCcw(*shape, c.quarters), *turned->Alpha()));
    }
}

// The order shows in the margins: turning first and mirroring second would give (4, 3, 2, 1)
// instead of (2, 1, 4, 3).
TEST_F(UserFileTypesTest, MaskMirrorsBeforeItTurns) {
    auto shape = MakeGreyRamp(20, 10);
    TLayerMask mask;
    mask.SetWidth(20);
    mask.SetHeight(10);
    mask.SetFrameRect({1, 2, 20 - 3, 10 - 4});
    mask.SetAlpha(shape.get());
    auto stream = StreamOf(WriteMask(mask));
    TransformImageStream(stream, 90, true, false);
    auto turned = ReadMask(BytesOf(*stream));
    // Mirror: margins (3, 2, 1, 4); then the turn: (2, 1, 4, 3).
    const TRect& f = turned->FrameRect();
    EXPECT_EQ(TRect(f.Left, f.Top, 10 - f.Right, 20 - f.Bottom), TRect(2, 1, 4, 3));
    TIEBitmap mirrored;
    mirrored.Assign(*shape);
    mirrored.Flip(fdHorizontal);
    EXPECT_TRUE(SameBitmaps("mask-mirror-turn", *TurnedCcw(mirrored, 1), *turned->Alpha()));
}

// Four flat quadrants of 16 x 16 pixels: lossless JPEG transforms keep them apart exactly enough.
std::unique_ptr<TIEBitmap> MakeQuadrants() {
    auto b = std::make_unique<TIEBitmap>(32, 32, ie24RGB);
    // Listed row by row: the pixel (20, 5) takes index 0 * 2 + 1 = 1, the top right quadrant.
    const TRGB colours[4] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            b->SetPixel(x, y, colours[(y / 16) * 2 + x / 16]);
    return b;
}

void ExpectQuadrants(const TIEBitmap& expected, const TIEBitmap& actual) {
    ASSERT_EQ(actual.Width(), expected.Width());
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            // Samples the centres at 8 and 24, away from the edges where JPEG blurs colours into
            // one another.
            const TRGB e = expected.Pixel(qx * 16 + 8, qy * 16 + 8);
            const TRGB a = actual.Pixel(qx * 16 + 8, qy * 16 + 8);
            EXPECT_NEAR(a.r, e.r, 24) << qx << "," << qy;
            EXPECT_NEAR(a.g, e.g, 24) << qx << "," << qy;
            EXPECT_NEAR(a.b, e.b, 24) << qx << "," << qy;
        }
    }
}

TEST_F(UserFileTypesTest, JpegTurnsBeforeItFlipsAndKeepsNegativeAngles) {
    auto picture = MakeQuadrants();
    TIOParams params;
    params.JPEG_Quality = 95;
    // Colour is kept at full resolution, so that no chroma is averaged across quadrant borders.
    params.JPEG_CromaSubsampling = ioJPEG_NONE;
    const QByteArray jpeg = Encode(*picture, ioJPEG, params);
    // A half turn followed by a horizontal flip, which comes to the same as a vertical flip alone.
    TIEBitmap flipped;
    flipped.Assign(*TurnedCcw(*picture, 2));
    flipped.Flip(fdHorizontal);
    // -90 is three quarters counter-clockwise, and 450 is 360 + 90, so one quarter.
    struct Case {
        int rotation;
        bool hMirror;
        std::unique_ptr<TIEBitmap> expected;
    } cases[] = {
        {180, true, nullptr}, {-90, false, TurnedCcw(*picture, 3)}, {450, false, TurnedCcw(*picture, 1)}};
    cases[0].expected = std::make_unique<TIEBitmap>();
    cases[0].expected->Assign(flipped);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        auto stream = StreamOf(jpeg);
        TransformImageStream(stream, c.rotation, c.hMirror, false);
        EXPECT_EQ(stream->Position(), 0);
        auto result = Decode(BytesOf(*stream));
        ASSERT_NE(result, nullptr);
        ExpectQuadrants(*c.expected, *result);
    }
}

// Turns first and flips afterwards, unlike the mask container, which mirrors before it turns. With
// noise as the picture, 12 x 7 becoming 7 x 12, a pixel in the wrong place is noticed.
TEST_F(UserFileTypesTest, OtherPicturesAreDecodedTurnedAndEncodedAgain) {
    auto picture = testing::MakeNoise(12, 7, ie24RGB);
    auto stream = StreamOf(Png(*picture));
    TransformImageStream(stream, 270, false, true);
    auto result = Decode(BytesOf(*stream));
    ASSERT_NE(result, nullptr);
    auto expected = TurnedCcw(*picture, 3);
    expected->Flip(fdVertical);
    EXPECT_TRUE(SameBitmaps("png-turned", *expected, *result));
}

}  // namespace
}  // namespace brv
