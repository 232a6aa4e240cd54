// What a picture file may cost: valid files that compress far better than usual are read, files that end
// early are refused, the lossless turn checks the pixel limit, and pictures are decoded into their bitmap
// without a second copy of it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "codecs/CodecTestUtil.h"
#include "platform/imagepack/IEJpeg.h"

namespace brv {
namespace {

using testing::Decode;
using testing::Encode;

// ---- Fixtures written with the libraries themselves ----

void OnPngWrite(png_structp png, png_bytep data, size_t count) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(count));
}

// libpng leaves by a long jump on errors: plain values only here.
bool WritePngRows(QByteArray* out, int width, int height, int depth, int colourType, int interlace,
                  png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, OnPngWrite, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType, interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Rows of rowBytes bytes each, filled by fill(x byte, y).
QByteArray Png(int width, int height, int depth, int colourType, int interlace, size_t rowBytes,
               const std::function<uint8_t(size_t, int)>& fill) {
    std::vector<uint8_t> pixels(rowBytes * size_t(height));
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[size_t(y)] = pixels.data() + rowBytes * size_t(y);
        for (size_t i = 0; i < rowBytes; ++i)
            rows[size_t(y)][i] = fill(i, y);
    }
    QByteArray out;
    EXPECT_TRUE(WritePngRows(&out, width, height, depth, colourType, interlace, rows.data()));
    return out;
}

// A white JPEG with arithmetic coding, which codes a flat picture in next to nothing.
QByteArray WhiteArithmeticJpeg(int width, int height) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    info.arith_code = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3, 255);
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// The bytes of a TIFF of that layout whose remaining fields and data write gives, made with libtiff
// (through a file: libtiff writes files).
QByteArray Tiff(int width, int height, int bitsPerSample, int samplesPerPixel, int photometric,
                const std::function<void(TIFF*)>& write) {
    const QString name =
        QDir::temp().filePath(QStringLiteral("brv_limits_%1.tif").arg(QCoreApplication::applicationPid()));
    TIFF* tif = TIFFOpen(name.toLocal8Bit().constData(), "w");
    EXPECT_TRUE(tif);
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bitsPerSample));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samplesPerPixel));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(photometric));
    write(tif);
    TIFFClose(tif);
    QFile file(name);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.remove();
    return bytes;
}

// A white bilevel TIFF in one strip, coded with CCITT group 4 (a white line costs a bit).
QByteArray WhiteGroup4Tiff(int width, int height) {
    return Tiff(width, height, 1, 1, PHOTOMETRIC_MINISWHITE, [&](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
        std::vector<uint8_t> row(size_t(width + 7) / 8, 0);  // 0 is white
        for (int y = 0; y < height; ++y)
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    });
}

// ---- Peak memory of a decoding, measured in a child process ----

struct TPeak {
    int64_t Growth = -1;  // bytes the resident set grew by at its peak
    int64_t Bitmap = 0;   // bytes of the decoded bitmap and its alpha channel
    bool Decoded = false;
};

int64_t MaxResident() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return int64_t(usage.ru_maxrss) * 1024;
}

TPeak DecodePeak(const QByteArray& bytes) {
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        TPeak peak;
        const int64_t before = MaxResident();  // the resident set at the fork
        auto bitmap = Decode(bytes, false);
        peak.Growth = MaxResident() - before;
        peak.Decoded = bitmap != nullptr;
        if (bitmap) {
            peak.Bitmap = int64_t(bitmap->RowLen()) * bitmap->Height();
            if (bitmap->HasAlphaChannel())
                peak.Bitmap += int64_t(bitmap->AlphaChannel()->RowLen()) * bitmap->Height();
        }
        const ssize_t written = write(channel[1], &peak, sizeof peak);
        _exit(written == ssize_t(sizeof peak) ? 0 : 1);
    }
    close(channel[1]);
    TPeak peak;
    const ssize_t got = read(channel[0], &peak, sizeof peak);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != ssize_t(sizeof peak))
        return {};
    return peak;
}

// ---- Tests ----

TEST(Limits, HighlyCompressedFilesAreReadAndTheirCutCopiesRefused) {
    const int side = 3000;
    const QByteArray png = Png(side, side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, size_t(side + 7) / 8,
                               [](size_t, int) { return uint8_t(0xFF); });
    const QByteArray jpeg = WhiteArithmeticJpeg(2048, 2048);
    const QByteArray tiff = WhiteGroup4Tiff(side, side);
    const struct Case {
        const char* name;
        QByteArray bytes;
        int width, height;
        const char* cutError;  // part of the text for the file cut short
    } cases[] = {
        {"1-bit png", png, side, side, "truncado"},
        {"arithmetic jpeg", jpeg, 2048, 2048, "truncado"},
        {"group 4 tiff", tiff, side, side, "TIFF"},  // its directory comes after the data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each codes more than two thousand pixels a byte.
        EXPECT_GT(int64_t(c.width) * c.height / c.bytes.size(), 2000) << c.bytes.size() << " bytes";
        QString error;
        auto bitmap = Decode(c.bytes, true, nullptr, &error);
        ASSERT_TRUE(bitmap) << error.toStdString();
        EXPECT_EQ(bitmap->Width(), c.width);
        EXPECT_EQ(bitmap->Height(), c.height);
        for (int y : {0, c.height / 2, c.height - 1}) {
            for (int x : {0, c.width / 3, c.width - 1}) {
                EXPECT_TRUE(testing::Near(bitmap->Pixel(x, y), TRGB{255, 255, 255}, 2)) << x << "," << y;
            }
        }
        // The same file cut in the middle of its picture data is refused.
        const QByteArray cut = c.bytes.left(c.bytes.size() * 2 / 3);
        EXPECT_FALSE(Decode(cut, true, nullptr, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.cutError))) << error.toStdString();
    }
}

TEST(Limits, InterlacedPngWithAlphaKeepsEveryPixel) {
    const int w = 37, h = 23;
    auto value = [](int x, int y, int c) {
        const int v[4] = {(x + y) * 3, y * 9, x * 5, (x * y) % 256};  // red, green, blue, alpha
        return uint8_t(v[c]);
    };
    const QByteArray png = Png(w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, size_t(w) * 4,
                               [&](size_t i, int y) { return value(int(i / 4), y, int(i % 4)); });
    auto bitmap = Decode(png);
    ASSERT_TRUE(bitmap);
    ASSERT_TRUE(bitmap->HasAlphaChannel());
    EXPECT_FALSE(bitmap->AlphaChannel()->Full());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const TRGB p = bitmap->Pixel(x, y);
            ASSERT_EQ(p.r, value(x, y, 0)) << x << "," << y;
            ASSERT_EQ(p.g, value(x, y, 1)) << x << "," << y;
            ASSERT_EQ(p.b, value(x, y, 2)) << x << "," << y;
            ASSERT_EQ(bitmap->AlphaChannel()->Scanline(y)[x], value(x, y, 3)) << x << "," << y;
        }
    }
}

TEST(Limits, TiffLayoutsReadInBandsKeepEveryPixel) {
    // Layouts that go through libtiff's colour reader a band of rows at a time: a palette in strips of
    // 5 rows, and RGB in 16 x 16 tiles that overhang the picture.
    const int w = 37, h = 23;
    auto colour = [](int x, int y) { return TRGB{uint8_t(x * 6), uint8_t(y * 11), uint8_t((x + y) * 4)}; };
    const QByteArray palette = Tiff(w, h, 8, 1, PHOTOMETRIC_PALETTE, [&](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(5));
        // Entry i: red i, green 255 - i, blue i / 2, as 16-bit values.
        std::vector<uint16_t> red(256), green(256), blue(256);
        for (int i = 0; i < 256; ++i)
            red[size_t(i)] = uint16_t(i * 257), green[size_t(i)] = uint16_t((255 - i) * 257),
            blue[size_t(i)] = uint16_t(i / 2 * 257);
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
        std::vector<uint8_t> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                row[size_t(x)] = uint8_t(x * 7 + y);
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
    });
    const QByteArray tiled = Tiff(w, h, 8, 3, PHOTOMETRIC_RGB, [&](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(16));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(16));
        std::vector<uint8_t> tile(16 * 16 * 3);
        for (int ty = 0; ty < h; ty += 16) {
            for (int tx = 0; tx < w; tx += 16) {
                for (int y = 0; y < 16; ++y) {
                    for (int x = 0; x < 16; ++x) {
                        const TRGB c = colour(tx + x, ty + y);
                        uint8_t* p = tile.data() + (y * 16 + x) * 3;
                        p[0] = c.r, p[1] = c.g, p[2] = c.b;
                    }
                }
                TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0);
            }
        }
    });
    auto back = Decode(palette);
    ASSERT_TRUE(back);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int i = (x * 7 + y) & 0xFF;
            const TRGB p = back->Pixel(x, y);
            ASSERT_TRUE(p.r == i && p.g == 255 - i && p.b == i / 2) << "palette " << x << "," << y;
        }
    }
    QString error;
    back = Decode(tiled, true, nullptr, &error);
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_EQ(back->Width(), w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const TRGB p = back->Pixel(x, y), c = colour(x, y);
            ASSERT_TRUE(p.r == c.r && p.g == c.g && p.b == c.b) << "tiles " << x << "," << y;
        }
    }
}

TEST(Limits, LosslessTurnRefusesLargeAndCutFiles) {
    const QByteArray jpeg = Encode(*testing::MakeQuadrants(256, 256), ioJPEG);
    // A file whose scan ends early is refused, not turned with its missing part filled in.
    try {
        JpegLosslessTransform(jpeg.left(jpeg.size() / 2), jtRotate90);
        ADD_FAILURE() << "turned a cut file";
    } catch (const EIEImageError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("truncado"))) << e.Message().toStdString();
    }
    // The picture's size is checked against the limit before anything is read.
    const int64_t limit = IEPixelLimit();
    IESetPixelLimit(256 * 255);
    try {
        JpegLosslessTransform(jpeg, jtRotate90);
        ADD_FAILURE() << "turned a picture above the limit";
    } catch (const EIEImageError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("256 x 256"))) << e.Message().toStdString();
    }
    IESetPixelLimit(256 * 256);
    EXPECT_NO_THROW(JpegLosslessTransform(jpeg, jtRotate90));
    IESetPixelLimit(limit);
}

// Files of a few hundred bytes that claim 16000 x 16000 pixels, within the pixel limit: each is refused
// where its data end, before the picture's memory (732 MiB, and 244 MiB of alpha) is touched.
TEST(Limits, FilesClaimingAHugePictureOverAlmostNoDataAreRefusedCheaply) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own memory hides the decoder's";
#endif
    const int claimed = 16000;
    ASSERT_LE(int64_t(claimed) * claimed, IEPixelLimit());
    auto picture = testing::MakeNoise(24, 16, ie24RGB, 5);
    TIEBitmap* alpha = picture->AlphaChannel();
    std::memset(alpha->Scanline(3), 0, 24);
    alpha->SetFull(false);
    auto opaque = testing::MakeNoise(24, 16, ie24RGB, 5);
    auto grey = testing::MakeNoise(24, 16, ie8g, 5);
    const QByteArray interlaced = Png(24, 16, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, 24 * 4,
                                      [](size_t i, int y) { return uint8_t(i * 7 + y * 13); });
    TIOParams progressive;
    progressive.JPEG_Progressive = true;
    QByteArray gif = Encode(*picture, ioGIF);
    {
        // The logical screen and the image descriptor both claim the size.
        gif[6] = gif[8] = char(claimed & 0xFF), gif[7] = gif[9] = char(claimed >> 8);
        const int descriptor = gif.indexOf(',', 13);
        ASSERT_GT(descriptor, 0);
        gif[descriptor + 5] = gif[descriptor + 7] = char(claimed & 0xFF);
        gif[descriptor + 6] = gif[descriptor + 8] = char(claimed >> 8);
    }
    const struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"png with alpha", testing::PngClaiming(Encode(*picture, ioPNG), claimed, claimed)},
        {"interlaced png with alpha", testing::PngClaiming(interlaced, claimed, claimed)},
        {"grey png", testing::PngClaiming(Encode(*grey, ioPNG), claimed, claimed)},
        {"rgb png", testing::PngClaiming(Encode(*opaque, ioPNG), claimed, claimed)},
        {"jpeg", testing::JpegClaiming(Encode(*opaque, ioJPEG), claimed, claimed)},
        {"progressive jpeg", testing::JpegClaiming(Encode(*opaque, ioJPEG, progressive), claimed, claimed)},
        {"gif with transparency", gif},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.bytes.size(), 4096);
        const TPeak peak = DecodePeak(c.bytes);
        EXPECT_FALSE(peak.Decoded);
        EXPECT_GE(peak.Growth, 0);
        EXPECT_LE(peak.Growth, int64_t(64) << 20) << peak.Growth / 1048576 << " MiB";
    }
}

TEST(Limits, PicturesWithAlphaTakeLittleMoreThanTheirBitmap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own memory hides the decoder's";
#endif
    // Two colours, the right half transparent: files of a few kilobytes for 2000 x 2000 pictures.
    const int side = 2000;
    TIEBitmap picture(side, side, ie24RGB);
    picture.Fill(RGBToColor(20, 140, 220));
    TIEBitmap* alpha = picture.AlphaChannel();
    for (int y = 0; y < side; ++y)
        std::memset(alpha->Scanline(y) + side / 2, 0, size_t(side / 2));
    alpha->SetFull(false);
    TIOParams pngParams;
    pngParams.PNG_Compression = 9;
    TIOParams webpParams;
    webpParams.WEBP_Lossless = true;
    const struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"png", Encode(picture, ioPNG, pngParams)},
        {"webp", Encode(picture, ioWEBP, webpParams)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPeak peak = DecodePeak(c.bytes);
        ASSERT_TRUE(peak.Decoded);
        EXPECT_GE(peak.Bitmap, int64_t(side) * side * 4);
        // The bitmap with its alpha channel, and working memory of well under half of it.
        EXPECT_LT(peak.Growth, peak.Bitmap * 3 / 2) << peak.Growth / 1048576 << " MiB";
    }
}

}  // namespace
}  // namespace brv
