// The layout template file: TLayoutWriter writes version 14, TLayoutReader reads versions 1 to 14 into a
// TLayout. The file is a flat little-endian byte stream: a 20-byte preamble, the layout's fields, its page
// table and its boxes, each with its kind's part.
// Reading checks every length and count against what remains of the stream, so a damaged file fails with
// a read error and never allocates what it claims. Writing refuses a text with a character outside
// Windows-1252 (the file keeps one byte per character) instead of writing it misaligned, and SaveToFile
// replaces a file safely: the old file stays whole until the new one is complete, and every failure is
// reported.
// Reader and writer are short-lived objects used by one thread.
#pragma once

#include <QString>

#include <cstdint>

#include "catalog/Layout.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"

namespace brv {

// A template file that cannot be read ("LayoutReader Unknown file format %s.", ...) or a layout that
// cannot be written.
BRV_DECLARE_EXCEPTION(ELayoutError, Exception)

constexpr char kLayoutSignature[9] = "QZ#24kfd";
constexpr int kLayoutFileVersion = 14;

class TLayoutReader {
public:
    TLayoutReader() = default;
    virtual ~TLayoutReader() = default;
    TLayoutReader(const TLayoutReader&) = delete;
    TLayoutReader& operator=(const TLayoutReader&) = delete;

    // The layout to fill; when none is set, reading creates one that the caller owns.
    TLayout* Layout() const { return FLayout; }
    void SetLayout(TLayout* AValue) { FLayout = AValue; }
    // Skip every picture payload instead of loading it.
    bool Preview() const { return FPreview; }
    void SetPreview(bool AValue) { FPreview = AValue; }
    int Version() const { return FVersion; }

    // Opens the file (its name appears in the messages) and reads it.
    TLayout* LoadFromFile(const QString& AFileName);
    // Reads from the stream's position. A layout created here is freed when reading fails; a given one
    // keeps what was filled.
    TLayout* LoadFromStream(TStream& AStream);

protected:
    // One box record of their versions each; the box is new and the caller owns it.
    virtual std::unique_ptr<TLLayer> ReadLayerV1(uint8_t AKind);
    virtual std::unique_ptr<TLLayer> ReadLayerV2(uint8_t AKind);
    virtual std::unique_ptr<TLLayer> ReadLayerV3(uint8_t AKind);
    virtual std::unique_ptr<TLLayer> ReadLayerV12(uint8_t AKind);
    // Reads the kind code and chooses the record reader by version.
    virtual std::unique_ptr<TLLayer> ReadLayer();

private:
    void ReadBody(TLayout& ALayout);
    std::unique_ptr<TLLayer> NewLayer(uint8_t AKind, uint8_t AHighestKind);
    void ReadKindPart(TLLayer& ALayer);
    void ReadFrameBox(TLFrameBox& ABox);
    void ReadFrameBoxMask(TLFrameBoxMask& AMask);
    void ReadRTFBox(TLRTFBox& ABox);
    void ReadBarCodeBox(TLBarCodeBox& ABox);
    void ReadImageBox(TLImageBox& ABox);
    void ReadBrushBox(TLBrushBox& ABox);
    [[noreturn]] void RaiseNotDefined();

    // Primitives; each checks what remains before it reads.
    uint8_t ReadByte();
    int8_t ReadShortInt();
    bool ReadBool();
    int16_t ReadInt16();
    int32_t ReadInt32();
    double ReadDouble();
    TRect ReadRect();
    TAlphaColor ReadColor();
    QString ReadString();
    QByteArray ReadBytes();
    void ReadFont(TLFont& AFont);
    // The payload's byte count; 0 when there is none. The stream stays at the payload's first byte.
    int32_t ReadPayloadSize();
    // Loads (or with Preview skips) a payload of ASize bytes through ALoad(stream, size).
    template <class TLoad>
    void ReadPayload(TLoad ALoad);

    char FSignature[8] = {};
    int FVersion = 0;
    int32_t FLen = 0;
    int32_t FCheckSum = 0;
    TLayout* FLayout = nullptr;
    QString FFileName;
    TStream* FStream = nullptr;
    bool FPreview = false;
};

class TLayoutWriter {
public:
    // The stream SaveToStream writes to, from its position; the caller owns it.
    TStream* Stream() const { return FStream; }
    void SetStream(TStream* AValue) { FStream = AValue; }

    // Writes the file. Reads the layout's Layers (a catalogue layout loads its boxes first). A text with a
    // character outside Windows-1252 raises ELayoutError.
    void SaveToStream(TLayout& ALayout);
    // Writes "<name>.$$$", forces it to disk and puts it in place of AFileName; the former file is kept as
    // "<name>.bak". The name always holds a complete file; a failure at any step raises, removes the
    // temporary file and leaves the existing file as it was.
    void SaveToFile(const QString& AFileName, TLayout& ALayout);

private:
    void WriteLayer(TLLayer& ALayer);
    void WriteByte(uint8_t AValue);
    void WriteBool(bool AValue);
    void WriteInt16(int16_t AValue);
    void WriteInt32(int32_t AValue);
    void WriteDouble(double AValue);
    void WriteRect(const TRect& AValue);
    void WriteColor(TAlphaColor AValue);
    void WriteString(const QString& AValue);
    void WriteBytes(const QByteArray& AValue);
    void WritePayload(TMemoryStream* AStream);

    TStream* FStream = nullptr;
};

}  // namespace brv
