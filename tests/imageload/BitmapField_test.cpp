#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ColourVariablesFixture.h"
#include "core/ObjectStorage.Bitmap.h"
#include "core/ObjectStorage.Types.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"

namespace brv {
namespace {

using namespace cmmtest;

class BitmapFieldTest : public TColourVariablesTest {
protected:
    // The field's type and size.
    static std::pair<int32_t, int32_t> FieldHeader(TBytesStream& stream) {
        stream.SetPosition(0);
        TObjectStorageReader reader(stream);
        const int32_t type = reader.ReadInteger();
        return {type, reader.ReadInteger()};
    }
};

// The writer's choice between the raw dump and TIFF, by the raw size and the PackBits estimate.
TEST_F(BitmapFieldTest, AutomaticChoice) {
    struct TCase {
        const char* what;
        int size;
        bool noise;
        int64_t estimate;
        int32_t type;
    } cases[] = {
        {"1000 x 1000 black", 1000, false, 63 * 16 * 48, ftRawBitmap},
        {"2000 x 2000 black", 2000, false, 188000, ftTIFF},
        {"2000 x 2000 noise", 2000, true, 11868000, ftRawBitmap},
    };
    for (const TCase& c : cases) {
        TIEBitmap bitmap(c.size, c.size, ie24RGB);
        if (c.noise) {
            // Noise without any run of 4 equal bytes.
            for (int y = 0; y < bitmap.Height(); ++y) {
                uint8_t* row = bitmap.Scanline(y);
                for (int i = 0; i < bitmap.RowLen(); ++i) {
                    row[i] = uint8_t((i * 7 + y) % 251);
                }
            }
        }
        EXPECT_EQ(CalcRLESize(bitmap), c.estimate) << c.what;
        EXPECT_EQ(CalcRAWSize(bitmap), int64_t(c.size) * c.size * 3 + 76) << c.what;
        TBytesStream stream;
        WriteTIEBitmap(stream, &bitmap, ftDetect);
        const int64_t end = stream.Position();
        const auto [type, size] = FieldHeader(stream);
        EXPECT_EQ(type, c.type) << c.what;
        EXPECT_EQ(end, 8 + size) << c.what;
        if (c.type == ftRawBitmap) {
            EXPECT_EQ(size, CalcRAWSize(bitmap)) << c.what;
        }
        stream.SetPosition(0);
        TIEBitmap back;
        ReadTIEBitmap(stream, back);
        EXPECT_EQ(stream.Position(), end) << c.what;
        EXPECT_EQ(PixelBytes(back), PixelBytes(bitmap)) << c.what;
    }
}

// The estimate follows the PackBits rule byte by byte: a run of 4 to 128 equal bytes costs 2, literal bytes
// one more per 128, the literal bytes after a row's last run are not counted, every 16th row times 16.
TEST_F(BitmapFieldTest, RunLengthEstimateFollowsThePackBitsRule) {
    const auto rowSize = [](const uint8_t* row, int rowLen) {
        int64_t size = 0;
        int i = 0, pending = 0;
        while (i < rowLen) {
            int run = 1;
            while (run < 128 && i + run < rowLen && row[i + run] == row[i]) {
                ++run;
            }
            if (run >= 4) {
                size += (i > pending ? i - pending + 1 : 0) + 2;
                i += run;
                pending = i;
            } else if (i - pending == 128) {
                size += 129;
                pending = i;
            } else {
                ++i;
            }
        }
        return size;
    };
    // One row each: 'r' a run of four zeros, 'l' literal bytes; the estimate of the row times 16.
    struct TRow {
        std::vector<std::pair<char, int>> parts;
        int64_t estimate;
    } rows[] = {
        {{{'r', 4}, {'l', 128}}, 2 * 16},                // the literal bytes after the last run are free
        {{{'l', 128}, {'r', 4}}, (129 + 2) * 16},        // 128 literal bytes, then the run
        {{{'l', 256}, {'r', 4}}, (129 + 129 + 2) * 16},  // two full literal blocks
        {{{'l', 129}, {'l', 3}}, 129 * 16},              // a full block inside the row, the rest free
        {{{'l', 3}, {'r', 4}, {'r', 4}, {'l', 1}}, (4 + 2) * 16},  // the two runs of zeros are one
    };
    for (const TRow& r : rows) {
        std::vector<uint8_t> bytes;
        for (auto [kind, length] : r.parts) {
            for (int k = 0; k < length; ++k) {
                bytes.push_back(kind == 'r' ? 0 : uint8_t(1 + bytes.size() % 250));
            }
        }
        TIEBitmap bitmap(int(bytes.size()), 1, ie8g);
        std::copy(bytes.begin(), bytes.end(), bitmap.Scanline(0));
        EXPECT_EQ(CalcRLESize(bitmap), r.estimate) << bytes.size();
    }
    uint32_t seed = 99;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int width : {1, 2, 3, 5, 11, 43, 130, 300, 701}) {
        // Runs of 1 to 300 bytes from a small alphabet, long stretches without runs, runs at the rows' ends.
        TIEBitmap bitmap(width, 40, ie24RGB);
        for (int y = 0; y < bitmap.Height(); ++y) {
            uint8_t* row = bitmap.Scanline(y);
            for (int i = 0; i < bitmap.RowLen();) {
                const bool literal = next(3) == 0;
                const int length = literal ? 1 + int(next(300)) : 1 + int(next(y % 2 ? 6 : 200));
                const uint8_t value = uint8_t(next(4));
                for (int k = 0; k < length && i < bitmap.RowLen(); ++k, ++i) {
                    row[i] = literal ? uint8_t(i % 251) : value;
                }
            }
        }
        int64_t expected = 0;
        for (int y = 0; y < bitmap.Height(); y += 16) {
            expected += rowSize(bitmap.Scanline(y), bitmap.RowLen());
        }
        EXPECT_EQ(CalcRLESize(bitmap), expected * 16) << width;
    }
}

// Every pixel format, with and without alpha, at a width whose rows are padded.
TEST_F(BitmapFieldTest, RawDumpRoundTrip) {
    for (TIEPixelFormat format : {ie8g, ie24RGB, ie32RGB, ieCMYK, ie48RGB}) {
        for (bool alpha : {false, true}) {
            TIEBitmap bitmap(13, 5, format);
            FillNoise(bitmap, 21);
            if (alpha) {
                FillNoise(*bitmap.AlphaChannel(), 22);
                bitmap.AlphaChannel()->SetFull(false);
            }
            TBytesStream stream;
            SaveRAWToStream(bitmap, stream);
            EXPECT_EQ(stream.Size(), CalcRAWSize(bitmap)) << format;
            stream.SetPosition(0);
            TIEBitmap back(2, 2, ie8g);
            back.AlphaChannel();
            LoadRAWFromStream(back, stream);
            EXPECT_EQ(stream.Position(), stream.Size()) << format;
            ASSERT_EQ(back.PixelFormat(), format);
            EXPECT_EQ(back.Width(), 13);
            EXPECT_EQ(back.Height(), 5);
            EXPECT_EQ(PixelBytes(back), PixelBytes(bitmap)) << format;
            ASSERT_EQ(back.HasAlphaChannel(), alpha) << format;
            if (alpha) {
                EXPECT_EQ(PixelBytes(*back.AlphaChannel()), PixelBytes(*bitmap.AlphaChannel()));
                EXPECT_FALSE(back.AlphaChannel()->Full());
            }
            // As a field the picture ends as 24-bit RGB.
            TBytesStream field;
            WriteTIEBitmap(field, &bitmap, ftRawBitmap);
            field.SetPosition(0);
            ReadTIEBitmap(field, back);
            EXPECT_EQ(back.PixelFormat(), ie24RGB);
            bitmap.SetPixelFormat(ie24RGB);
            EXPECT_EQ(PixelBytes(back), PixelBytes(bitmap)) << format;
        }
    }
}

TEST_F(BitmapFieldTest, EmptyAndEncodedFields) {
    TBytesStream stream;
    WriteTIEBitmap(stream, nullptr, ftTIFF);
    EXPECT_EQ(FieldHeader(stream), std::make_pair(int32_t(ftTIFF), int32_t(0)));
    TIEBitmap target(4, 4, ie8g);
    stream.SetPosition(0);
    ReadTIEBitmap(stream, target);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(target.PixelFormat(), ie8g);

    // A PNG written at level 9, stored with type 0 behind a leading field, is detected and read; the
    // position ends right after it.
    TIEBitmap picture(9, 6, ie24RGB);
    FillNoise(picture, 4);
    TBytesStream png;
    TObjectStorageWriter(png).WriteInteger(77);
    WriteTIEBitmap(png, &picture, ftPNG);
    const int64_t end = png.Position();
    png.SetPosition(4);
    TObjectStorageWriter(png).WriteInteger(ftDetect);
    png.SetPosition(4);
    TIEBitmap back;
    ReadTIEBitmap(png, back);
    EXPECT_EQ(png.Position(), end);
    EXPECT_EQ(PixelBytes(back), PixelBytes(picture));
}

TEST_F(BitmapFieldTest, DamagedFields) {
    TIEBitmap bitmap(7, 3, ie24RGB);
    TBytesStream good;
    WriteTIEBitmap(good, &bitmap, ftRawBitmap);
    const QByteArray field = good.Bytes();
    auto patched = [&](int at, int32_t value) {
        QByteArray bytes = field;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    QByteArray badMarker = field;
    badMarker[8] = 'X';
    struct TCase {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"size past the end", patched(4, field.size())},
        {"negative size", patched(4, -5)},
        {"cut inside the pixels", field.left(field.size() - 4)},
        {"not a raw dump", badMarker},
        {"huge width", patched(8 + 16, 0x7FFFFFFF)},
        {"row length that does not fit the width", patched(8 + 28, 4)},
        {"unknown pixel format", patched(8 + 24, 99)},
    };
    for (const TCase& c : cases) {
        TBytesStream stream(c.bytes);
        TIEBitmap target;
        EXPECT_THROW(ReadTIEBitmap(stream, target), Exception) << c.what;
    }
}

}  // namespace
}  // namespace brv
