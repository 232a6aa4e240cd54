// The ".thumb" files of the demo catalogue, made beside the files mklayout writes: layouts through the
// program's layout thumbnail, the other kinds from a picture of what they show.
#include "LayoutDescription.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

#include "album/ThumbnailCreator.h"
#include "catalog/Layout.h"

namespace mklayout {

using namespace brv;

namespace {

// Colour and gradient previews are drawn at this size directly; masks, backgrounds and patterns
// keep a size of their own until the thumbnail creator renders them.
constexpr int kPreviewWidth = 242;
constexpr int kPreviewHeight = 181;

// Whether any pixel is less than opaque.
bool HasTransparency(const QImage& AImage) {
    // The conversion makes each pixel one QRgb, which the row cast below relies on. A source
    // format without alpha comes out as 255 everywhere, so the answer is then false.
    const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 255) {
                return true;
            }
        }
    }
    return false;
}

// Callers may count on ARGB32 whatever the bitmap held; MaskPreview reads the rows as QRgb.
QImage ImageOf(TIEBitmap& ABitmap) {
    return ABitmap.ToQImage().convertToFormat(QImage::Format_ARGB32);
}

// A mask: its shape in grey (transparent outside), the drawn frame over it.
QImage MaskPreview(const QJsonObject& ADescription) {
    const int width = ADescription[QStringLiteral("width")].toInt();
    const int height = ADescription[QStringLiteral("height")].toInt();
    QImage preview(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the shape may be missing or smaller than the mask, so
    // the clearing has to come first.
    preview.fill(Qt::transparent);
    if (ADescription.contains(QStringLiteral("shape"))) {
        const QImage shape = ImageOf(*DrawPicture(ADescription[QStringLiteral("shape")].toObject()));
        // Only the overlap is copied: a larger shape is cropped, a smaller one leaves the rest
        // transparent.
        for (int y = 0; y < height && y < shape.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
            auto* out = reinterpret_cast<QRgb*>(preview.scanLine(y));
            for (int x = 0; x < width && x < shape.width(); ++x) {
                // The shape's brightness becomes the alpha of one fixed grey: white (255) gives
                // opaque grey, black (0) nothing, and 128 about half cover.
                out[x] = qRgba(154, 154, 154, qGray(in[x]));
            }
        }
    }
    if (ADescription.contains(QStringLiteral("decoration"))) {
        QJsonObject decoration = ADescription[QStringLiteral("decoration")].toObject();
        // Without alpha the decoration would be an opaque 24-bit picture and hide the shape under
        // it. The flag is set on a copy, so the caller's description is unchanged.
        decoration[QStringLiteral("alpha")] = true;
        QPainter painter(&preview);
        painter.drawImage(0, 0, ImageOf(*DrawPicture(decoration)));
    }
    return preview;
}

// A pattern tile repeated three times each way.
QImage PatternPreview(const QJsonObject& APicture) {
    const QImage tile = ImageOf(*DrawPicture(APicture));
    QImage preview(tile.width() * 3, tile.height() * 3, QImage::Format_ARGB32);
    QPainter painter(&preview);
    // A brush made from an image repeats it from the origin, so a 100 x 50 tile fills 300 x 150
    // with nine whole copies.
    painter.fillRect(preview.rect(), QBrush(tile));
    return preview;
}

QImage ColorPreview(const QString& AKind, const QJsonObject& ADescription) {
    QImage preview(kPreviewWidth, kPreviewHeight, QImage::Format_ARGB32);
    QPainter painter(&preview);
    if (AKind == QStringLiteral("color")) {
        painter.fillRect(preview.rect(), QColor::fromRgba(ColorOf(ADescription[QStringLiteral("value")], 0xFF000000)));
        return preview;
    }
    // A missing direction reads as 0 and so runs from top to bottom; any other value runs from
    // left to right.
    const bool vertical = ADescription[QStringLiteral("direction")].toInt() == 0;
    QLinearGradient fill(0, 0, vertical ? 0 : kPreviewWidth, vertical ? kPreviewHeight : 0);
    for (const QJsonValue& stop : ADescription[QStringLiteral("stops")].toArray()) {
        // Positions are percentages: 25 becomes 0.25. Qt ignores stops outside 0 to 1, so 150 is
        // clamped to 1.0 instead of being lost.
        fill.setColorAt(std::clamp(stop[QStringLiteral("position")].toInt() / 100.0, 0.0, 1.0),
                        QColor::fromRgba(ColorOf(stop[QStringLiteral("color")], 0xFF000000)));
    }
    painter.fillRect(preview.rect(), fill);
    return preview;
}

QString ThumbName(const QString& AFileName) {
    const QFileInfo file(AFileName);
    // Only the last extension is replaced: "a.b.mask" gives "a.b.thumb". Files in one folder that
    // differ only in extension share one thumbnail name.
    return file.dir().filePath(file.completeBaseName() + QStringLiteral(".thumb"));
}

}  // namespace

// A layout is loaded back from AFileName, so that file must be written before this call, as
// WriteTree does; the other kinds are drawn from the description alone.
bool WriteThumbnail(const QJsonObject& ADescription, const QString& AFileName) {
    const QString kind = ADescription[QStringLiteral("kind")].toString();
    if (kind == QStringLiteral("layout")) {
        TLayout layout;
        layout.SetWidth(ADescription[QStringLiteral("width")].toInt(100));
        layout.SetHeight(ADescription[QStringLiteral("height")].toInt(100));
        layout.SetAlphaColor(ColorOf(ADescription[QStringLiteral("color")], 0xFFFFFFFF));
        layout.LoadFromFile(AFileName);
        TLayoutThumbnailCreator creator;
        creator.SetLayout(&layout);
        creator.RenderLayout();
        creator.Save(ThumbName(AFileName));
        return true;
    }
    QImage preview;
    if (kind == QStringLiteral("mask")) {
        preview = MaskPreview(ADescription);
    } else if (kind == QStringLiteral("back")) {
        preview = ImageOf(*DrawPicture(ADescription[QStringLiteral("picture")].toObject()));
    } else if (kind == QStringLiteral("patt")) {
        preview = PatternPreview(ADescription[QStringLiteral("picture")].toObject());
    } else if (kind == QStringLiteral("color") || kind == QStringLiteral("gradient")) {
        preview = ColorPreview(kind, ADescription);
    } else {
        // Kinds such as "png", "clip" and "map", or a missing kind, end here with no file written.
        return false;
    }
    // The bitmap gets an alpha channel only when some pixel needs it. It stays owned here, as the
    // creator is handed a bare pointer, and must outlive the rendering.
    auto bitmap = BitmapOf(preview, HasTransparency(preview));
    TImageThumbnailCreator creator;
    creator.SetImage(bitmap.get());
    creator.RenderImage();
    creator.Save(ThumbName(AFileName));
    return true;
}

}  // namespace mklayout
