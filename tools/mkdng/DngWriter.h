// A minimal DNG: one uncompressed 16-bit Bayer (RGGB) picture in linear sRGB camera space, white level
// 4095. The scene is neutral grey lit by a greenish light (the camera's as-shot neutral is 0.5, 1, 0.5),
// with a pure red square in its middle third; with the camera's white balance the grey comes out
// neutral.
#pragma once

#include <QByteArray>

namespace brv::tools {

struct TDngScene {
    int Width = 64;       // even
    int Height = 48;      // even
    int Orientation = 1;  // TIFF orientation tag, 1 to 8
};

QByteArray MakeDng(const TDngScene& scene);

}  // namespace brv::tools
