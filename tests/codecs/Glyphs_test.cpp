// Skin glyphs are cut, with their transparency, from the PSD glyph sheet.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "codecs/CodecTestUtil.h"
#include "dunmarro/maindefs.Glyphs.h"

namespace brv {
namespace {

TEST(Glyphs, CutWithTheirAlphaFromThePsdSheet) {
    // A 40 x 20 sheet: colour from the position, alpha 255 on the left half and 100 on the right.
    TIEBitmap sheet(40, 20, ie24RGB);
    TIEBitmap* alpha = sheet.AlphaChannel();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            sheet.SetPixel(x, y, {uint8_t(y * 10), uint8_t(100), uint8_t(x * 6)});
            alpha->Scanline(y)[x] = x < 20 ? 255 : 100;
        }
    }
    alpha->SetFull(false);
    const QString name =
        QDir::temp().filePath(QStringLiteral("brv_glyphs_%1.psd").arg(QCoreApplication::applicationPid()));
    TImageEnIO(&sheet).SaveToFile(name);
    SkinGlyphSheetFileName = name;

    QImage glyph;
    GetSkinGlyph(glyph, TRect(15, 5, 25, 12));
    EXPECT_EQ(glyph.format(), QImage::Format_ARGB32);
    EXPECT_EQ(glyph.size(), QSize(10, 7));
    EXPECT_EQ(glyph.pixel(0, 0), qRgba(90, 100, 50, 255));    // sheet (15, 5)
    EXPECT_EQ(glyph.pixel(9, 6), qRgba(144, 100, 110, 100));  // sheet (24, 11)

    // The sheet stays loaded: removing the file changes nothing. Outside the sheet is transparent.
    QFile::remove(name);
    GetSkinGlyph(glyph, TRect(35, 18, 45, 22));
    EXPECT_EQ(glyph.pixel(0, 0), qRgba(210, 100, 180, 100));
    EXPECT_EQ(qAlpha(glyph.pixel(6, 3)), 0);

    SkinGlyphSheetFileName = QDir::temp().filePath(QStringLiteral("brv_no_such_sheet.psd"));
    EXPECT_THROW(GetSkinGlyph(glyph, TRect(0, 0, 1, 1)), Exception);
    SkinGlyphSheetFileName.clear();
}

}  // namespace
}  // namespace brv
