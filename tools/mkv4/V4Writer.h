// Writes a project file of version 4 (the flat format of the oldest projects) from a JSON description,
// byte by byte as that format lays it out. Written for tests: every value is taken as given, so that
// damaged and odd files can be described as easily as sound ones.
//
// Description (every member optional; numbers are int32 unless said otherwise):
//   {"Version": 4,
//    "Album": {"ID", "HORZSIZE", "VERTSIZE", "PixelsPerInch", "Width", "Height", "NumberOfPages",
//              "NumberOfPagesMin", "NumberOfPagesMax", "NumberOfPagesMul", "Bleeds": [l, t, r, b],
//              "PageNumberStyle"},
//    "Sheets": [{"Width", "Height", "Color" (screen colour, red in the low byte), "Category",
//                "Thumbnail": <picture>,
//                "Pages": [{"Number", "Rect": [l, t, r, b] as stored (right and bottom inclusive),
//                           "Category"}],
//                "Layers": [<layer>]}]}
//   layer: {"Type" (byte: 129 image, 130 photo, 131 text, 132 barcode; any other byte is written with the
//           common part alone), "Rect" as stored, "Color", "Locked", "InvalidContent", then by type:
//     130: "Border" (byte), "Trim": [l, t, r, b], "FrameAutoRotate", "FrameRotation" (int16),
//          "ImageFillFlag" (byte), "Red", "Green", "Blue", "Saturation", "Contrast" (int16 each),
//          "Monocrome", "Negative", "LowResInfo", "TrimInfo", "Name", "Picture": <picture>,
//          "Mask": <picture>
//     131: "Margins": [l, t, r, b], "FontName", "FontColor", "FontHeight", "FontStyle" (byte),
//          "Alignment" (byte), "Data" (text, written as UTF-8 bytes), "Turned"
//     132: "Angle", "Background" (screen colour), "BandWidth", "Barcode", "Checksum", "BarColor",
//          "LineWidth", "Ratio" (double), "Slope", "Transparent", "Name"
//   picture: {"Format": "jpeg" | "png" | "bmp", "Width", "Height", "Color" (screen colour of the left
//             half), "RightColor" (of the right half; the left half's when missing), "Grey" (8-bit grey
//             bitmap), "Orientation" (EXIF orientation written with a JPEG)}, or {"Bytes": text} for
//             any bytes; a missing picture is an empty block.
#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace brv::mkv4 {

using json = nlohmann::ordered_json;

// The file's bytes.
QByteArray WriteV4(const json& ADescription);
// The encoded picture of a picture description.
QByteArray EncodePicture(const json& APicture);

}  // namespace brv::mkv4
