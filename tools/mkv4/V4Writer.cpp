/*
 * Turns a JSON description into the bytes of a version 4 project, collected in one growing buffer.
 * WriteV4 puts down the file header and the album fields, then the counted sheets with their
 * thumbnails, pages and layers; it calls WriteLayer for each layer, and both use EncodePicture for
 * embedded images. The output has no field names, so the order and width of the writes are the
 * format: moving or resizing one shifts everything behind it. Missing members become defaults, so
 * a field keeps its place even when it is not described. The file size is known only at the end
 * and is patched in last.
 */
#include "V4Writer.h"

#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"

#include <cstring>

namespace brv::mkv4 {

namespace {

// Appends values back to back, without padding or alignment, in the byte order of the machine it
// runs on.
class TBytes {
public:
    QByteArray Data;

    // The width comes from the argument's type, so callers use the named methods below, which fix
    // it: on a little-endian machine Int(1) appends 01 00 00 00, Small(1) only 01 00.
    template <class T>
    void Put(T AValue) {
        Data.append(reinterpret_cast<const char*>(&AValue), sizeof AValue);
    }
    void Int(int32_t AValue) { Put(AValue); }
    void Small(int16_t AValue) { Put(AValue); }
    void Byte(uint8_t AValue) { Put(AValue); }
    void Bool(bool AValue) { Put(static_cast<uint8_t>(AValue ? 1 : 0)); }
    void Double(double AValue) { Put(AValue); }
    // An int32 length goes before the bytes, so an empty block still takes four zero bytes.
    void Block(const QByteArray& AValue) {
        Int(static_cast<int32_t>(AValue.size()));
        Data.append(AValue);
    }
    // The program's old files hold Windows-1252 text; the descriptions use ASCII.
    void String(const std::string& AValue) { Block(QByteArray::fromStdString(AValue)); }
    // A missing rectangle becomes four zeros, 16 bytes as usual. An array with fewer than four
    // numbers makes at() throw.
    void Rect(const json& AValue) {
        for (int i = 0; i < 4; ++i) {
            Int(AValue.is_array() ? AValue.at(i).get<int32_t>() : 0);
        }
    }
};

// The default stands in only for an absent member; one that is present with an unsuitable type,
// null included, throws from the JSON library. A null AObject contains nothing and so gives the
// default, which lets callers pass on what Member returned.
template <class T>
T Get(const json& AObject, const char* AName, T ADefault = T()) {
    return AObject.contains(AName) ? AObject.at(AName).get<T>() : ADefault;
}

// A missing member becomes a null value instead of an error. Rect, Get and EncodePicture each take
// null as "not given", so nested parts can be left out at any level.
json Member(const json& AObject, const char* AName) {
    return AObject.contains(AName) ? AObject.at(AName) : json();
}

// Writes the part common to all layers, then the fields of the given type. Type 129, also the
// default, has no case of its own and ends after the common part.
void WriteLayer(TBytes& W, const json& L) {
    const int type = Get<int>(L, "Type", 129);
    W.Byte(static_cast<uint8_t>(type));
    W.Rect(Member(L, "Rect"));
    W.Int(Get<int32_t>(L, "Color", 0xFFFFFF));
    W.Bool(Get<bool>(L, "Locked"));
    W.Bool(Get<bool>(L, "InvalidContent"));
    switch (type) {
        case 130:
            W.Byte(Get<uint8_t>(L, "Border"));
            W.Rect(Member(L, "Trim"));
            W.Bool(Get<bool>(L, "FrameAutoRotate"));
            W.Small(Get<int16_t>(L, "FrameRotation"));
            W.Byte(Get<uint8_t>(L, "ImageFillFlag"));
            for (const char* name : {"Red", "Green", "Blue", "Saturation", "Contrast"}) {
                W.Small(Get<int16_t>(L, name));
            }
            W.Bool(Get<bool>(L, "Monocrome"));
            W.Bool(Get<bool>(L, "Negative"));
            W.Int(Get<int32_t>(L, "LowResInfo"));
            W.Bool(Get<bool>(L, "TrimInfo"));
            W.String(Get<std::string>(L, "Name"));
            W.Block(EncodePicture(Member(L, "Picture")));
            W.Block(EncodePicture(Member(L, "Mask")));
            break;
        case 131:
            W.Rect(Member(L, "Margins"));
            W.String(Get<std::string>(L, "FontName", "Arial"));
            W.Int(Get<int32_t>(L, "FontColor"));
            W.Int(Get<int32_t>(L, "FontHeight", -13));
            W.Byte(Get<uint8_t>(L, "FontStyle"));
            W.Byte(Get<uint8_t>(L, "Alignment"));
            W.String(Get<std::string>(L, "Data"));
            // No member describes this int16; it is written as zero to keep the fields after it in
            // place.
            W.Small(0);
            W.Int(Get<int32_t>(L, "Turned"));
            break;
        case 132:
            W.Int(Get<int32_t>(L, "Angle"));
            W.Int(Get<int32_t>(L, "Background", 0xFFFFFF));
            W.Int(Get<int32_t>(L, "BandWidth", 6));
            W.Int(Get<int32_t>(L, "Barcode", 8));
            W.Bool(Get<bool>(L, "Checksum"));
            W.Int(Get<int32_t>(L, "BarColor"));
            W.Int(Get<int32_t>(L, "LineWidth", 1));
            W.Double(Get<double>(L, "Ratio", 1.0));
            W.Int(Get<int32_t>(L, "Slope"));
            W.Bool(Get<bool>(L, "Transparent"));
            W.String(Get<std::string>(L, "Name"));
            break;
        default:
            break;
    }
}

}  // namespace

// Returns an empty array for anything but an object, which Block then stores as a zero length.
QByteArray EncodePicture(const json& APicture) {
    if (!APicture.is_object()) {
        return {};
    }
    // Given bytes win over all other members and are not checked, so a block can hold data that is
    // no picture.
    if (APicture.contains("Bytes")) {
        return QByteArray::fromStdString(APicture.at("Bytes").get<std::string>());
    }
    const int w = Get<int>(APicture, "Width", 8);
    const int h = Get<int>(APicture, "Height", 8);
    const TColor left = Get<uint32_t>(APicture, "Color", 0x808080);
    const TColor right = Get<uint32_t>(APicture, "RightColor", left);
    TIEBitmap bitmap(w, h, ie24RGB);
    // Both bounds are inclusive. Width 8 gives columns 0 to 3 and 4 to 7; with an odd width the
    // right part is one wider, as 5 gives 0 to 1 and 2 to 4.
    bitmap.FillRect(0, 0, w / 2 - 1, h - 1, left);
    bitmap.FillRect(w / 2, 0, w - 1, h - 1, right);
    // Converted only after both halves are filled, since the colours are given as 24-bit values.
    if (Get<bool>(APicture, "Grey")) {
        bitmap.SetPixelFormat(ie8g);
    }
    const std::string format = Get<std::string>(APicture, "Format", "png");
    TImageEnIO io(&bitmap);
    // PNG also serves for a format name that is not known below.
    int32_t type = ioPNG;
    if (format == "jpeg") {
        type = ioJPEG;
        io.Params().JPEG_Quality = 90;
        // A missing orientation reads as 0 and leaves the EXIF settings untouched.
        if (const int orientation = Get<int>(APicture, "Orientation")) {
            io.Params().EXIF_HasEXIFData = true;
            io.Params().EXIF_Orientation = orientation;
        }
    } else if (format == "bmp") {
        type = ioBMP;
    }
    TMemoryStream stream;
    io.SaveToStream(stream, type);
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.Size()));
}

QByteArray WriteV4(const json& ADescription) {
    TBytes W;
    // The eight signature bytes put the version at offset 8, the file size at 12, the check sum at
    // 16 and the album at 20.
    W.Data.append("QZ#3aZ10", 8);
    W.Int(Get<int32_t>(ADescription, "Version", 4));
    W.Int(0);  // the file size, set below
    W.Int(0);  // the check sum, which no reader checks
    const json album = Member(ADescription, "Album");
    // The names are C strings, so strcmp picks out PixelsPerInch, whose default is 254; the other
    // three default to 0.
    for (const char* name : {"ID", "HORZSIZE", "VERTSIZE", "PixelsPerInch"}) {
        W.Int(Get<int32_t>(album, name, std::strcmp(name, "PixelsPerInch") == 0 ? 254 : 0));
    }
    W.Int(0);
    for (const char* name : {"Width", "Height", "NumberOfPages"}) {
        W.Int(Get<int32_t>(album, name));
    }
    W.Bool(false);
    for (const char* name : {"NumberOfPagesMin", "NumberOfPagesMax", "NumberOfPagesMul"}) {
        W.Int(Get<int32_t>(album, name));
    }
    W.Rect(Member(album, "Bleeds"));
    W.Int(Get<int32_t>(album, "PageNumberStyle"));
    const json sheets = Member(ADescription, "Sheets");
    // The count and the loop must treat a value that is not an array alike, as no sheets, or the
    // count would not match what follows. Pages and layers below keep the same rule.
    W.Int(sheets.is_array() ? static_cast<int32_t>(sheets.size()) : 0);
    for (const json& S : sheets.is_array() ? sheets : json::array()) {
        W.Int(Get<int32_t>(S, "Width"));
        W.Int(Get<int32_t>(S, "Height"));
        W.Int(Get<int32_t>(S, "Color", 0xFFFFFF));
        W.Int(Get<int32_t>(S, "Category"));
        W.Block(EncodePicture(Member(S, "Thumbnail")));
        const json pages = Member(S, "Pages");
        W.Int(pages.is_array() ? static_cast<int32_t>(pages.size()) : 0);
        for (const json& P : pages.is_array() ? pages : json::array()) {
            W.Int(Get<int32_t>(P, "Number"));
            W.Rect(Member(P, "Rect"));
            W.Int(Get<int32_t>(P, "Category"));
        }
        const json layers = Member(S, "Layers");
        W.Int(layers.is_array() ? static_cast<int32_t>(layers.size()) : 0);
        for (const json& L : layers.is_array() ? layers : json::array()) {
            WriteLayer(W, L);
        }
    }
    // Measured after the last write, so it covers the whole file, the size field included. Offset
    // 12 is the signature's 8 bytes plus the 4 of the version.
    const int32_t size = static_cast<int32_t>(W.Data.size());
    std::memcpy(W.Data.data() + 12, &size, 4);
    return W.Data;
}

}  // namespace brv::mkv4
