/*
 * Builds a complete DNG in memory and returns its bytes. MakeDng first computes the raw samples,
 * then lists the TIFF tags as TEntry records whose values are already serialized. Put16 and Put32
 * write the numbers byte by byte, so the result does not depend on the host's byte order. Because
 * the pixels come last, the sizes of the directory and of the long values have to be known before
 * the pixel offset can be filled in, and only then is anything written to the output.
 */
#include "DngWriter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace brv::tools {

namespace {

// TIFF's own field type codes, written unchanged into the directory, so the numbers must not be
// altered.
enum : uint16_t { tByte = 1, tAscii = 2, tShort = 3, tLong = 4, tRational = 5, tSRational = 10 };

// Count is in elements of Type, not bytes: one rational counts as 1 but takes 8 bytes in Value.
struct TEntry {
    uint16_t Tag;
    uint16_t Type;
    uint32_t Count;
    QByteArray Value;  // little-endian bytes
};

void Put16(QByteArray& out, uint16_t v) {
    out.append(char(v & 0xFF)).append(char(v >> 8));
}
// Low half first: 0x12345678 becomes 78 56 34 12.
void Put32(QByteArray& out, uint32_t v) {
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}

TEntry Shorts(uint16_t tag, std::initializer_list<uint16_t> values) {
    TEntry e{tag, tShort, uint32_t(values.size()), {}};
    for (uint16_t v : values)
        Put16(e.Value, v);
    return e;
}

TEntry Long(uint16_t tag, uint32_t value) {
    TEntry e{tag, tLong, 1, {}};
    Put32(e.Value, value);
    return e;
}

TEntry Bytes(uint16_t tag, std::initializer_list<uint8_t> values) {
    TEntry e{tag, tByte, uint32_t(values.size()), {}};
    for (uint8_t v : values)
        e.Value.append(char(v));
    return e;
}

// TIFF counts the closing NUL, so "Test DNG" has Count 9.
TEntry Text(uint16_t tag, const char* text) {
    TEntry e{tag, tAscii, 0, QByteArray(text)};
    e.Value.append('\0');
    e.Count = uint32_t(e.Value.size());
    return e;
}

// Each value becomes a numerator over 10000, so 0.5 is stored as 5000/10000 and digits past the
// fourth decimal are dropped. The step through int32_t keeps negative matrix values in two's
// complement; casting a negative double straight to unsigned is undefined.
TEntry Rationals(uint16_t tag, uint16_t type, std::initializer_list<double> values) {
    TEntry e{tag, type, uint32_t(values.size()), {}};
    for (double v : values) {
        Put32(e.Value, uint32_t(int32_t(v * 10000)));
        Put32(e.Value, 10000);
    }
    return e;
}

}  // namespace

QByteArray MakeDng(const TDngScene& scene) {
    const int w = scene.Width, h = scene.Height;
    // Raw values: grey under the greenish light, and red in the middle third.
    QByteArray pixels;
    pixels.reserve(w * h * 2);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // At 64 x 48 the square covers x 21 to 41 and y 16 to 31.
            const bool red = x >= w / 3 && x < 2 * w / 3 && y >= h / 3 && y < 2 * h / 3;
            // Index 0 is red, 1 green, 2 blue, and must agree with the CFAPattern entry 0, 1, 1, 2
            // below.
            const int colour = (y & 1) == 0 ? ((x & 1) == 0 ? 0 : 1) : ((x & 1) == 0 ? 1 : 2);  // RGGB
            // Divided by the as-shot neutral 0.5, 1, 0.5 these give 1600 in each channel.
            const uint16_t grey[3] = {800, 1600, 800};
            const uint16_t redValue[3] = {1800, 100, 50};
            Put16(pixels, red ? redValue[colour] : grey[colour]);
        }
    }
    std::vector<TEntry> entries = {
        Long(254, 0),                                       // NewSubFileType: the main picture
        Long(256, uint32_t(w)), Long(257, uint32_t(h)),     // ImageWidth, ImageLength
        Shorts(258, {16}), Shorts(259, {1}),                // BitsPerSample, Compression none
        Shorts(262, {32803}),                               // PhotometricInterpretation: colour filter array
        Text(271, "Brevane"), Text(272, "Test DNG"),        // Make, Model
        Long(273, 0),                                       // StripOffsets (set below)
        Shorts(274, {uint16_t(scene.Orientation)}),         // Orientation
        Shorts(277, {1}), Long(278, uint32_t(h)),           // SamplesPerPixel, RowsPerStrip
        Long(279, uint32_t(pixels.size())),                 // StripByteCounts
        Shorts(284, {1}),                                   // PlanarConfiguration
        Shorts(33421, {2, 2}), Bytes(33422, {0, 1, 1, 2}),  // CFARepeatPatternDim, CFAPattern
        Bytes(50706, {1, 4, 0, 0}), Bytes(50707, {1, 1, 0, 0}),  // DNGVersion, DNGBackwardVersion
        Text(50708, "Brevane Test DNG"),                         // UniqueCameraModel
        Shorts(50714, {0}), Long(50717, 4095),                   // BlackLevel, WhiteLevel
        // ColorMatrix1: XYZ (D65) to linear sRGB, so that the camera's space is sRGB itself.
        Rationals(50721, tSRational,
                  {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570}),
        Rationals(50728, tRational, {0.5, 1.0, 0.5}),  // AsShotNeutral
        Shorts(50778, {21}),                           // CalibrationIlluminant1: D65
    };
    // TIFF requires ascending tags; sorting lets a new entry be added anywhere in the list.
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });

    // Layout: header, directory, values longer than 4 bytes, pixels.
    const uint32_t directorySize = 2 + 12 * uint32_t(entries.size()) + 4;
    // With the 24 entries above, the directory takes 294 bytes and the long values start at 302.
    // They add 132 bytes, each padded to even length, which puts the pixels at 434.
    uint32_t external = 8 + directorySize;
    for (const TEntry& e : entries) {
        if (e.Value.size() > 4)
            external += uint32_t(e.Value.size() + (e.Value.size() & 1));
    }
    const uint32_t stripOffset = external;
    for (TEntry& e : entries) {
        // Four bytes replace four bytes, so the sizes summed above still hold.
        if (e.Tag == 273) {
            e.Value.clear();
            Put32(e.Value, stripOffset);
        }
    }
    // The length is given because the literal contains a NUL, at which the constructor would
    // otherwise stop.
    QByteArray out("II*\0", 4);
    Put32(out, 8);
    Put16(out, uint16_t(entries.size()));
    QByteArray values;
    // Must advance by the same padded sizes as the sum above, or the strip offset would no longer
    // point at the pixels.
    uint32_t next = 8 + directorySize;
    for (const TEntry& e : entries) {
        Put16(out, e.Tag);
        Put16(out, e.Type);
        Put32(out, e.Count);
        // TIFF keeps a value of up to 4 bytes in the offset field itself, left-aligned.
        if (e.Value.size() <= 4) {
            out.append(e.Value).append(QByteArray(4 - e.Value.size(), '\0'));
        } else {
            Put32(out, next);
            values.append(e.Value);
            if (e.Value.size() & 1)
                values.append('\0');
            next += uint32_t(e.Value.size() + (e.Value.size() & 1));
        }
    }
    Put32(out, 0);  // no further directory
    out.append(values).append(pixels);
    return out;
}

}  // namespace brv::tools
