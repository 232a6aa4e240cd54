// The JSON descriptions mklayout reads: layout templates, the program's picture containers and plain
// pictures, each drawn from a few shapes so that every fixture and demo file is made here.
//
// A picture:   {"width": 400, "height": 300, "fill": "#FFFFFFFF", "alpha": false,
//               "gradient": {"from": "#FF..", "to": "#FF..", "vertical": true},
//               "shapes": [{"type": "ellipse" | "rect" | "roundrect" | "star" | "heart",
//                           "rect": [l, t, r, b], "color": "#AARRGGBB", "radius": 40,
//                           "pen": "#AARRGGBB", "penWidth": 8}]}
// A mask:      {"kind": "mask", "width", "height", "flags", "frame": [l, t, r, b], "bounds": [...],
//               "margins": [...], "shape": picture (its grey is the shape), "decoration": picture}
// A container: {"kind": "patt" | "back" | "clip" | "map", "picture": picture, "format": "png" | "jpeg",
//               "dpi": 254}
// A picture file: {"kind": "png", "picture": picture}
// A colour file (".xml"): {"kind": "color", "value": "#AARRGGBB"}
// A gradient file (".xml"): {"kind": "gradient", "direction": 0,
//                            "stops": [{"position": 0, "color": "#AARRGGBB"}, ...]}
// A layout:    {"kind": "layout", "name", "width", "height", "ppi", "color", "transparent", "rotation",
//               "autoRotate", "pages": [{"rect": [...], "category": 4}], "layers": [layer...]}
// A layer:     {"type": "box" | "frame" | "text" | "barcode" | "image" | "brush", "name", "rect",
//               "rotation", "flags", "color", "transparency", "shadow": {...},
//               frame: "mask": "<mask description file>", "maskFile": "Masks\\x.mask", "fill", "border";
//               text: "rtf", "font": {"name", "height", "style", "color"}, "alignment", "margins";
//               barcode: "value", "barcode"; image and brush: "picture": "<description file>"}
// Files named in a description are relative to the description's folder.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>

#include <memory>

#include "platform/imagepack/IEBitmap.h"

namespace mklayout {

// The file a description makes, with the extension of its kind ("lay", "mask", "patt", "png", ...).
QString ExtensionOf(const QJsonObject& ADescription);
// The bytes of the file a description makes; ABaseFolder resolves the files it names.
QByteArray Build(const QJsonObject& ADescription, const QString& ABaseFolder);
// Reads a description file (raises on a file that is missing or not JSON).
QJsonObject ReadDescription(const QString& AFileName);
// A picture drawn from its description: 24-bit, with an alpha channel when "alpha" is true.
std::unique_ptr<brv::TIEBitmap> DrawPicture(const QJsonObject& APicture);
// A 24-bit bitmap of a picture, with its alpha channel when AAlpha is set.
std::unique_ptr<brv::TIEBitmap> BitmapOf(const QImage& AImage, bool AAlpha);
// A colour of a description ("#AARRGGBB" or any name QColor reads); ADefault when it is missing.
brv::TAlphaColor ColorOf(const QJsonValue& AValue, brv::TAlphaColor ADefault);

// Writes the ".thumb" beside AFileName, the file that ADescription made, for the kinds the catalogue shows
// in its side bars: a layout drawn in 156 x 117, a mask, a background container, a pattern, a colour or a
// gradient as a picture shrunk into 242 x 181. Answers whether it wrote one.
bool WriteThumbnail(const QJsonObject& ADescription, const QString& AFileName);

}  // namespace mklayout
