/*
 * Turns JSON descriptions into the bytes of layouts, masks, pictures and colour files. Build picks
 * the builder by the "kind" field; pictures are painted by DrawPicture with QPainter and converted
 * by BitmapOf before being encoded. A layout may name further description files for its layers,
 * which are read and built by the same ReadDescription and Build, so the process is recursive.
 * Missing fields mostly fall back to defaults, while unknown kinds, types and colours end in an
 * exception from Fail. No state is kept between calls.
 */
#include "LayoutDescription.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtEndian>

#include <cmath>

#include "catalog/Layout.Storage.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "platform/imagepack/IEIO.h"

namespace mklayout {

using namespace brv;

namespace {

// Being noreturn, it lets Build end with a call to it and lets callers go on without a branch for
// the failed case.
[[noreturn]] void Fail(const QString& AText) {
    throw Exception(AText);
}

}  // namespace

// A missing or non-string value gives the default, but a string that cannot be parsed throws, so a
// mistyped colour does not quietly turn into the default. Qt reads eight digits with alpha first:
// "#80FF0000" is half-transparent red, 0x80FF0000.
TAlphaColor ColorOf(const QJsonValue& AValue, TAlphaColor ADefault) {
    if (!AValue.isString()) {
        return ADefault;
    }
    const QColor color = QColor::fromString(AValue.toString());
    if (!color.isValid()) {
        Fail(QStringLiteral("colour not understood: %1").arg(AValue.toString()));
    }
    return TAlphaColor(color.rgba());
}

namespace {

// The four numbers are passed in TRect's own order. An array of another length, or no array, gives
// the default without an error; an element that is not a whole number counts as 0.
TRect RectOf(const QJsonValue& AValue, const TRect& ADefault = TRect()) {
    const QJsonArray a = AValue.toArray();
    if (a.size() != 4) {
        return ADefault;
    }
    return {a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()};
}

QRectF QRectOf(const TRect& r) {
    return QRectF(r.Left, r.Top, r.Width(), r.Height());
}

// Sets brush and pen for this shape, then draws it within "rect". A missing "type" reads as an
// empty string and throws like an unknown one.
void DrawShape(QPainter& APainter, const QJsonObject& AShape) {
    const TRect rect = RectOf(AShape[QStringLiteral("rect")]);
    const QRectF r = QRectOf(rect);
    APainter.setBrush(QColor::fromRgba(ColorOf(AShape[QStringLiteral("color")], 0xFF000000)));
    if (AShape.contains(QStringLiteral("pen"))) {
        APainter.setPen(QPen(QColor::fromRgba(ColorOf(AShape[QStringLiteral("pen")], 0xFF000000)),
                             AShape[QStringLiteral("penWidth")].toDouble(1)));
    } else {
        // The painter is shared by all shapes of a picture, so without this the shape would be
        // outlined with the pen of an earlier one.
        APainter.setPen(Qt::NoPen);
    }
    const QString type = AShape[QStringLiteral("type")].toString();
    if (type == QStringLiteral("ellipse")) {
        APainter.drawEllipse(r);
    } else if (type == QStringLiteral("rect")) {
        APainter.drawRect(r);
    } else if (type == QStringLiteral("roundrect")) {
        const double radius = AShape[QStringLiteral("radius")].toDouble(20);
        APainter.drawRoundedRect(r, radius, radius);
    } else if (type == QStringLiteral("star")) {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners, 36 degrees apart, starting at the top. Even ones lie on the outer
            // ellipse and odd ones on the inner: in a 100 x 100 rectangle the radii are 50 and 20.
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const double k = i % 2 == 0 ? 0.5 : 0.2;
            star << QPointF(r.center().x() + std::cos(angle) * r.width() * k,
                            r.center().y() + std::sin(angle) * r.height() * k);
        }
        APainter.drawPolygon(star);
    } else if (type == QStringLiteral("heart")) {
        QPainterPath path;
        const double w = r.width(), h = r.height(), x = r.left(), y = r.top();
        // Starts at the bottom tip, curves up the left side to the notch a quarter of the way
        // down, and returns along the mirrored right side. Control points outside the rectangle
        // make the sides bulge; changing one means changing its mirror, such as 0.05 and 0.95.
        path.moveTo(x + w / 2, y + h);
        path.cubicTo(x - w * 0.1, y + h * 0.55, x + w * 0.05, y - h * 0.1, x + w / 2, y + h * 0.25);
        path.cubicTo(x + w * 0.95, y - h * 0.1, x + w * 1.1, y + h * 0.55, x + w / 2, y + h);
        APainter.drawPath(path);
    } else {
        Fail(QStringLiteral("shape not understood: %1").arg(type));
    }
}

// A resolution of 0 leaves the encoder's own DPI in place. The parameters must be set before
// SaveToStream, which uses them.
QByteArray Encode(TIEBitmap& ABitmap, int32_t AType, int ADpi = 0) {
    TImageEnIO io(&ABitmap);
    if (ADpi > 0) {
        io.Params().DpiX = io.Params().DpiY = ADpi;
    }
    io.Params().JPEG_Quality = 90;
    TBytesStream out;
    io.SaveToStream(out, AType);
    return out.Bytes();
}

// The frame and bounds cover the whole mask unless given. The folder is not needed, because shape
// and decoration are described inline rather than by file name.
QByteArray BuildMask(const QJsonObject& ADescription, const QString&) {
    TLayerMask mask;
    const int width = ADescription[QStringLiteral("width")].toInt();
    const int height = ADescription[QStringLiteral("height")].toInt();
    mask.SetWidth(width);
    mask.SetHeight(height);
    mask.SetFlags(ADescription[QStringLiteral("flags")].toInt());
    mask.SetFrameRect(RectOf(ADescription[QStringLiteral("frame")], {0, 0, width, height}));
    mask.SetBoundsRect(RectOf(ADescription[QStringLiteral("bounds")], {0, 0, width, height}));
    mask.SetBitmapMargins(RectOf(ADescription[QStringLiteral("margins")]));
    if (ADescription.contains(QStringLiteral("shape"))) {
        // Only the grey level of the drawn shape counts, so any alpha plane goes before the
        // conversion to 8 bits. DrawPicture fills with white and draws in black by default; a
        // light shape on a dark ground has to name both colours.
        auto shape = DrawPicture(ADescription[QStringLiteral("shape")].toObject());
        shape->RemoveAlphaChannel();
        shape->SetPixelFormat(ie8g);
        mask.SetAlpha(shape.get());
    }
    if (ADescription.contains(QStringLiteral("decoration"))) {
        QJsonObject decoration = ADescription[QStringLiteral("decoration")].toObject();
        // Set on a copy, whatever the description says, since BitmapOf would otherwise drop the
        // opacity of the decoration.
        decoration[QStringLiteral("alpha")] = true;
        mask.SetBitmap(DrawPicture(decoration).get());
    }
    TBytesStream out;
    mask.Write(out);
    return out.Bytes();
}

void PutInt(QByteArray& AOut, int32_t AValue) {
    const int32_t le = qToLittleEndian(AValue);
    AOut.append(reinterpret_cast<const char*>(&le), 4);
}

// "patt" and "png" are returned as the plain encoded picture. The other kinds wrap a PNG or JPEG
// payload in a signature and three integers.
QByteArray BuildContainer(const QString& AKind, const QJsonObject& ADescription) {
    auto picture = DrawPicture(ADescription[QStringLiteral("picture")].toObject());
    const int dpi = ADescription[QStringLiteral("dpi")].toInt(254);
    if (AKind == QStringLiteral("patt") || AKind == QStringLiteral("png")) {
        return Encode(*picture, AKind == QStringLiteral("patt") ? ioPATT : ioPNG, dpi);
    }
    const bool jpeg = ADescription[QStringLiteral("format")].toString() == QStringLiteral("jpeg");
    const QByteArray payload = Encode(*picture, jpeg ? ioJPEG : ioPNG, dpi);
    // Build passes only "back", "clip" and "map" this far, so the last case stands for "map". Each
    // signature must be exactly 8 characters, the length copied below.
    const char* signature = AKind == QStringLiteral("back")   ? ".back@QZ"
                            : AKind == QStringLiteral("clip") ? ".clip@QZ"
                                                              : ".map@QZC";
    QByteArray out(signature, 8);
    // With the signature these three numbers make a 20-byte header. The last is the payload
    // length, which the XOR below does not change.
    PutInt(out, 1);
    PutInt(out, jpeg ? ioJPEG : ioPNG);
    PutInt(out, int32_t(payload.size()));
    for (qsizetype k = 0; k < payload.size(); ++k) {
        // Each byte is XORed with its index, and applying the same step again restores it. The
        // cast keeps the low 8 bits, so the sequence in effect repeats every 256 bytes: byte 300
        // is combined with 44.
        out.append(char(uint8_t(payload[k]) ^ uint8_t(k % 4096)));
    }
    return out;
}

// A background colour or gradient: a small XML file whose root holds the colour ("Value") or the direction
// and the stops ("Item" elements with "Position" and "Color").
QByteArray BuildColorFile(const QString& AKind, const QJsonObject& ADescription) {
    // Zero-padded to eight digits with alpha first, so opaque black is "#FF000000".
    auto hex = [](TAlphaColor AColor) { return QStringLiteral("#%1").arg(AColor, 8, 16, QLatin1Char('0')).toUpper(); };
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    if (AKind == QStringLiteral("color")) {
        xml += QStringLiteral("<Color Value=\"%1\"/>\n").arg(hex(ColorOf(ADescription[QStringLiteral("value")], 0xFF000000)));
    } else {
        xml += QStringLiteral("<Gradient Direction=\"%1\">\n").arg(ADescription[QStringLiteral("direction")].toInt());
        // Stops are written in the order of the description, neither sorted nor checked for range.
        for (const QJsonValue& stop : ADescription[QStringLiteral("stops")].toArray()) {
            xml += QStringLiteral("  <Item Position=\"%1\" Color=\"%2\"/>\n")
                       .arg(stop[QStringLiteral("position")].toInt())
                       .arg(hex(ColorOf(stop[QStringLiteral("color")], 0xFF000000)));
        }
        xml += QStringLiteral("</Gradient>\n");
    }
    return xml.toUtf8();
}

// BuildLayer passes the flags the new layer already has, so an absent field keeps what its class
// set up.
TLLayerFlags FlagsOf(const QJsonObject& ALayer, TLLayerFlags ADefault) {
    return ALayer.contains(QStringLiteral("flags")) ? TLLayerFlags(ALayer[QStringLiteral("flags")].toInt())
                                                    : ADefault;
}

// Creates the object for "type" and fills its own fields first, then moves it into the base
// pointer so that the common fields are set in one place for all types. Without a "type" the layer
// is a plain box.
std::unique_ptr<TLLayer> BuildLayer(const QJsonObject& ALayer, const QString& ABaseFolder) {
    const QString type = ALayer[QStringLiteral("type")].toString(QStringLiteral("box"));
    std::unique_ptr<TLLayer> layer;
    // The name is relative to the layout's folder and refers to another description, not to a
    // finished image. That one is built with its own folder as the base, so names inside it
    // resolve from there. Without "picture" the target stays untouched.
    auto loadPicture = [&](TBitmapStream& ATarget) {
        if (ALayer.contains(QStringLiteral("picture"))) {
            const QString file = QDir(ABaseFolder).filePath(ALayer[QStringLiteral("picture")].toString());
            TBytesStream bytes(Build(ReadDescription(file), QFileInfo(file).absolutePath()));
            ATarget.LoadFromStream(bytes, 0);
        }
    };
    if (type == QStringLiteral("frame")) {
        auto box = std::make_unique<TLFrameBox>();
        box->ImageFillFlag = ALayer[QStringLiteral("fill")].toInt(1);
        box->Border = ALayer[QStringLiteral("border")].toInt(0);
        box->AutoRotate = ALayer[QStringLiteral("autoRotate")].toBool(false);
        // "mask" wins if both fields are present: it builds the mask and loads its bytes into the
        // box. "maskFile" only passes on a name, as written, without resolving it against the
        // folder.
        if (ALayer.contains(QStringLiteral("mask"))) {
            const QString file = QDir(ABaseFolder).filePath(ALayer[QStringLiteral("mask")].toString());
            TBytesStream bytes(Build(ReadDescription(file), QFileInfo(file).absolutePath()));
            box->Mask().LoadFromStream(bytes, 0);
        } else if (ALayer.contains(QStringLiteral("maskFile"))) {
            box->Mask().SetFileName(ALayer[QStringLiteral("maskFile")].toString());
            box->Mask().SetFileType(ioMASK);
        }
        layer = std::move(box);
    } else if (type == QStringLiteral("text")) {
        auto box = std::make_unique<TLRTFBox>();
        // RTF is a byte format with escapes for other characters, so text beyond Latin-1 has to be
        // escaped in the description already.
        box->Data = ALayer[QStringLiteral("rtf")].toString().toLatin1();
        const QJsonObject font = ALayer[QStringLiteral("font")].toObject();
        // Name and height keep the box's own font when absent, whereas style falls back to 0 and
        // colour to black.
        box->Font().Name = font[QStringLiteral("name")].toString(box->Font().Name);
        box->Font().Height = font[QStringLiteral("height")].toInt(box->Font().Height);
        box->Font().Style = font[QStringLiteral("style")].toInt(0);
        box->Font().Color = AlphaColorRGBToColor(ColorOf(font[QStringLiteral("color")], 0xFF000000));
        box->Alignment = ALayer[QStringLiteral("alignment")].toInt(0);
        // Here the TRect carries four separate distances, not a rectangle.
        const TRect margins = RectOf(ALayer[QStringLiteral("margins")]);
        box->MarginLeft = margins.Left;
        box->MarginTop = margins.Top;
        box->MarginRight = margins.Right;
        box->MarginBottom = margins.Bottom;
        box->Transparent = ALayer[QStringLiteral("transparent")].toBool(true);
        layer = std::move(box);
    } else if (type == QStringLiteral("barcode")) {
        auto box = std::make_unique<TLBarCodeBox>();
        box->Value = ALayer[QStringLiteral("value")].toString(box->Value);
        box->Barcode = ALayer[QStringLiteral("barcode")].toInt(box->Barcode);
        layer = std::move(box);
    } else if (type == QStringLiteral("image")) {
        auto box = std::make_unique<TLImageBox>();
        loadPicture(box->Image());
        layer = std::move(box);
    } else if (type == QStringLiteral("brush")) {
        auto box = std::make_unique<TLBrushBox>();
        loadPicture(box->Brush());
        layer = std::move(box);
    } else if (type == QStringLiteral("box")) {
        layer = std::make_unique<TLLayer>();
    } else {
        Fail(QStringLiteral("layer type not understood: %1").arg(type));
    }
    // The layer is never null here, since each branch above either sets it or throws. The defaults
    // for flags and colour are read from the layer itself, so this has to come after its creation.
    layer->SetName(ALayer[QStringLiteral("name")].toString());
    layer->SetBoundRect(RectOf(ALayer[QStringLiteral("rect")]));
    layer->SetRotation(ALayer[QStringLiteral("rotation")].toInt(0));
    layer->SetFlags(FlagsOf(ALayer, layer->Flags()));
    layer->SetAlphaColor(ColorOf(ALayer[QStringLiteral("color")], layer->AlphaColor()));
    layer->SetTransparency(ALayer[QStringLiteral("transparency")].toInt(255));
    const QJsonObject shadow = ALayer[QStringLiteral("shadow")].toObject();
    // A missing shadow and an empty object look the same, so at least one field is needed to get a
    // shadow. The remaining fields keep the values of a new TLLayerShadow.
    if (!shadow.isEmpty()) {
        auto s = std::make_unique<TLLayerShadow>();
        s->AlphaColor = ColorOf(shadow[QStringLiteral("color")], s->AlphaColor);
        s->Angle = shadow[QStringLiteral("angle")].toInt(s->Angle);
        s->Distance = shadow[QStringLiteral("distance")].toInt(s->Distance);
        s->Radius = shadow[QStringLiteral("radius")].toInt(s->Radius);
        s->Transparency = shadow[QStringLiteral("transparency")].toInt(s->Transparency);
        layer->SetShadow(std::move(s));
    }
    return layer;
}

// Fills a TLayout from the description and serializes it with TLayoutWriter. The default of 254
// pixels per inch is ten per millimetre, so 100 pixels measure 10 mm.
QByteArray BuildLayout(const QJsonObject& ADescription, const QString& ABaseFolder) {
    TLayout layout;
    layout.SetName(ADescription[QStringLiteral("name")].toString());
    layout.SetWidth(ADescription[QStringLiteral("width")].toInt(100));
    layout.SetHeight(ADescription[QStringLiteral("height")].toInt(100));
    layout.SetPixelsPerInch(ADescription[QStringLiteral("ppi")].toInt(254));
    layout.SetAlphaColor(ColorOf(ADescription[QStringLiteral("color")], 0xFFFFFFFF));
    layout.SetTransparent(ADescription[QStringLiteral("transparent")].toBool(true));
    layout.SetRotation(ADescription[QStringLiteral("rotation")].toInt(0));
    layout.SetAutoRotate(ADescription[QStringLiteral("autoRotate")].toBool(true));
    for (const QJsonValue& page : ADescription[QStringLiteral("pages")].toArray()) {
        // Pages and categories are parallel lists matched by index, so both must grow for each
        // page, even when no category is given.
        layout.Pages().push_back(RectOf(page[QStringLiteral("rect")]));
        layout.Categories().push_back(page[QStringLiteral("category")].toInt(0));
    }
    for (const QJsonValue& layer : ADescription[QStringLiteral("layers")].toArray()) {
        layout.Layers().Add(BuildLayer(layer.toObject(), ABaseFolder));
    }
    TBytesStream out;
    TLayoutWriter writer;
    writer.SetStream(&out);
    writer.SaveToStream(layout);
    return out.Bytes();
}

}  // namespace

// Paints in a fixed order: fill, gradient, then the shapes, each over what is already there.
std::unique_ptr<TIEBitmap> DrawPicture(const QJsonObject& APicture) {
    const int width = APicture[QStringLiteral("width")].toInt();
    const int height = APicture[QStringLiteral("height")].toInt();
    // A missing size reads as 0 and is refused. The product is taken in 64 bits because 65536 x
    // 65536 would overflow an int; the limit is 2^26 pixels, so 8192 x 8192 just passes.
    if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 26)) {
        Fail(QStringLiteral("picture size not valid: %1 x %2").arg(width).arg(height));
    }
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(ColorOf(APicture[QStringLiteral("fill")], 0xFFFFFFFF)));
    {
        // The inner scope ends the painter before the image is read below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QJsonObject gradient = APicture[QStringLiteral("gradient")].toObject();
        if (!gradient.isEmpty()) {
            const bool vertical = gradient[QStringLiteral("vertical")].toBool(true);
            // The gradient line runs from the origin along one axis: in a 100 x 50 picture to (0,
            // 50) when vertical, otherwise to (100, 0). It is painted over the fill, which shows
            // through translucent colours.
            QLinearGradient fill(0, 0, vertical ? 0 : width, vertical ? height : 0);
            fill.setColorAt(0, QColor::fromRgba(ColorOf(gradient[QStringLiteral("from")], 0xFFFFFFFF)));
            fill.setColorAt(1, QColor::fromRgba(ColorOf(gradient[QStringLiteral("to")], 0xFF000000)));
            painter.fillRect(QRectF(0, 0, width, height), fill);
        }
        for (const QJsonValue& shape : APicture[QStringLiteral("shapes")].toArray()) {
            DrawShape(painter, shape.toObject());
        }
    }
    return BitmapOf(image, APicture[QStringLiteral("alpha")].toBool(false));
}

// Copies colour and, on request, opacity into separate planes. Without AAlpha the opacity is
// dropped rather than blended, so a half-transparent red pixel becomes full red.
std::unique_ptr<TIEBitmap> BitmapOf(const QImage& AImage, bool AAlpha) {
    // Gives 32-bit pixels with colours not multiplied by alpha, which the QRgb access below
    // depends on.
    const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
    auto bitmap = std::make_unique<TIEBitmap>(image.width(), image.height(), ie24RGB);
    TIEBitmap* alphaPlane = AAlpha ? bitmap->AlphaChannel() : nullptr;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // TRGB takes blue first, the reverse of the usual reading order.
            bitmap->SetPixel(x, y,
                             TRGB{uint8_t(qBlue(row[x])), uint8_t(qGreen(row[x])), uint8_t(qRed(row[x]))});
            if (alphaPlane) {
                alphaPlane->Scanline(y)[x] = uint8_t(qAlpha(row[x]));
            }
        }
    }
    if (alphaPlane) {
        // Comes after the last row, when the plane holds its final values.
        alphaPlane->SyncFull();
    }
    return bitmap;
}

// Kinds without a special case serve as their own extension, so "mask" gives "mask". Nothing is
// checked here; an unknown kind is refused by Build.
QString ExtensionOf(const QJsonObject& ADescription) {
    const QString kind = ADescription[QStringLiteral("kind")].toString();
    if (kind == QStringLiteral("color") || kind == QStringLiteral("gradient")) {
        return QStringLiteral("xml");
    }
    return kind == QStringLiteral("layout") ? QStringLiteral("lay") : kind;
}

// The folder matters only for layouts, the one kind that refers to other files. A new kind needs a
// branch here and, if its extension differs from its name, one in ExtensionOf.
QByteArray Build(const QJsonObject& ADescription, const QString& ABaseFolder) {
    const QString kind = ADescription[QStringLiteral("kind")].toString();
    if (kind == QStringLiteral("layout")) {
        return BuildLayout(ADescription, ABaseFolder);
    }
    if (kind == QStringLiteral("mask")) {
        return BuildMask(ADescription, ABaseFolder);
    }
    if (kind == QStringLiteral("patt") || kind == QStringLiteral("back") || kind == QStringLiteral("clip") ||
        kind == QStringLiteral("map") || kind == QStringLiteral("png")) {
        return BuildContainer(kind, ADescription);
    }
    if (kind == QStringLiteral("color") || kind == QStringLiteral("gradient")) {
        return BuildColorFile(kind, ADescription);
    }
    Fail(QStringLiteral("kind not understood: \"%1\"").arg(kind));
}

QJsonObject ReadDescription(const QString& AFileName) {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The two-argument arg fills both places in one pass, so a "%2" inside the file name is
        // left alone.
        Fail(QStringLiteral("%1: %2").arg(AFileName, file.errorString()));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error leaves the document null, so this one test covers broken JSON as well as a
    // top-level array.
    if (!document.isObject()) {
        Fail(QStringLiteral("%1: %2").arg(AFileName, error.errorString()));
    }
    return document.object();
}

}  // namespace mklayout
