/*
 * Cuts rectangles out of one picture sheet and returns them as ARGB images. LoadSheet decodes the
 * file named by SkinGlyphSheetFileName, or the default one, and keeps the result in Sheet;
 * GetSkinGlyph copies colour and alpha from it pixel by pixel.
 */
#include "dunmarro/maindefs.Glyphs.h"

#include <memory>

#include "BrevaneVersion.h"
#include "platform/imagepack/IEIO.h"

namespace brv {

QString SkinGlyphSheetFileName;

namespace {

std::unique_ptr<TIEBitmap> Sheet;
QString SheetName;

const TIEBitmap& LoadSheet() {
    const QString name = SkinGlyphSheetFileName.isEmpty()
                             ? QStringLiteral(BRV_SHARE_DIR "/skin/Resources/Glyphs.psd")
                             : SkinGlyphSheetFileName;
    // Comparing the name too makes a changed SkinGlyphSheetFileName load the new sheet on the next
    // call.
    if (Sheet && SheetName == name)
        return *Sheet;
    auto sheet = std::make_unique<TIEBitmap>();
    TImageEnIO io(sheet.get());
    if (!io.LoadFromFile(name)) {
        throw EIEImageError(QStringLiteral("%1: %2").arg(name, io.LastError()));
    }
    sheet->AlphaChannel();  // a sheet without transparency is opaque
    // Replaced only after a successful load, so a failure leaves the previous sheet and name in
    // place.
    Sheet = std::move(sheet);
    SheetName = name;
    return *Sheet;
}

}  // namespace

void GetSkinGlyph(QImage& bitmap, const TRect& rect) {
    const TIEBitmap& sheet = LoadSheet();
    TIEBitmap& alpha = *const_cast<TIEBitmap&>(sheet).AlphaChannel();
    // A rectangle with Right below Left or Bottom below Top gives a size of 0, not a negative one.
    bitmap = QImage(std::max(rect.Right - rect.Left, 0), std::max(rect.Bottom - rect.Top, 0),
                    QImage::Format_ARGB32);
    bitmap.fill(Qt::transparent);
    for (int y = 0; y < bitmap.height(); ++y) {
        const int sy = rect.Top + y;
        if (sy < 0 || sy >= sheet.Height())
            continue;
        auto* out = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const int sx = rect.Left + x;
            if (sx < 0 || sx >= sheet.Width())
                continue;
            const TRGB c = sheet.Pixel(sx, sy);
            out[x] = qRgba(c.r, c.g, c.b, alpha.Scanline(sy)[sx]);
        }
    }
}

}  // namespace brv
