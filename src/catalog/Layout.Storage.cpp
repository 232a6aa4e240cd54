// Layout template file. All integers little-endian, no alignment.
//
// Preamble:  0 8 "QZ#24kfd" | 8 4 version (14 written, 1..14 read) | 12 4 Len (0) | 16 4 CheckSum (0)
// Primitives: bool = 1 byte (not 0 is true); colour = red, green, blue, 0 (read back opaque);
//   string = int32 N (UTF-16 units) + N Windows-1252 bytes, one per unit; bytes = int32 N + N bytes;
//   payload = int32 N + N bytes of an encoded picture, N <= 0 for none;
//   font = string name, int32 RGB colour, int32 pixel height, byte style.
// Version 14 body: int32 ID, string Name, int32 Width, Height, PixelsPerInch, colour, bool Transparent,
//   int32 Rotation, bool AutoRotate, int32 P + P x (rect, int32 category), int32 L + L box records.
// Box record (12-14): byte kind (129 box, 130 photo, 131 text, 132 barcode, 133 picture, 134 pattern),
//   string Name, 4 x int32 bound rectangle, colour, int32 Transparency, Rotation, Flags, bool shadow
//   [colour, int32 Angle, Distance, Radius, Transparency, bool Visible], then the kind's part.
// Older versions differ in the layout fields (no page table before 11: one page of the whole size), in the
// common part of a box (1: no name, a "fixed" and an "invalid content" flag; 2: no name, the flags;
// 3-11: no shadow) and in the kind parts, as the readers below take them.
//
// Safe replacement (SaveToFile): write "<name>.$$$" completely and fdatasync it; delete the old
// "<name>.bak"; hard-link the current file as "<name>.bak"; rename "<name>.$$$" over "<name>" (atomic);
// sync the folder. At every moment "<name>" is a complete file, the old or the new one. A failure at any
// step removes the temporary file and raises; before the final rename the current file is untouched.
#include "catalog/Layout.Storage.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <typeinfo>

#include "catalog/UserFileTypes.mask.Types.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace brv {

namespace {

// These codes stand in the file, so their numbers cannot change without making existing templates
// unreadable. They run without gaps because NewLayer accepts a code by range, from kindLayer up to
// the highest kind the record's version knows.
enum : uint8_t {
    kindLayer = 129,
    kindFrameBox = 130,
    kindRTFBox = 131,
    kindBarCodeBox = 132,
    kindImageBox = 133,
    kindBrushBox = 134,
};

// Stands for "%LOCALPRODUCTCODE%" in the barcodes of versions 1 and 2.
const QString kSampleLocalProductCode = QStringLiteral("FL2020-TD-B01");
// Stands for "%ENVELOPENUMBER%" in the barcodes of versions 1 and 2.
const QString kSampleEnvelopeNumber = QStringLiteral("B1234567890C");

// Reads one number of the file's byte order into the machine's. T must be an integer type;
// ReadDouble therefore fetches its value as a uint64_t and copies the bits.
template <class T>
T ReadLE(TStream& AStream) {
    // A field cut off by the end of the stream fails here, before its bytes are taken.
    CheckStreamRemaining(AStream, sizeof(T));
    return qFromLittleEndian(AStream.ReadValue<T>());
}

// Gives the code that WriteLayer stores and then switches on. The comparison is with the exact
// type, not with a base: an object of a class derived from TLFrameBox gets kindLayer and is
// written with the common part alone.
uint8_t KindOf(const TLLayer& ALayer) {
    const std::type_info& type = typeid(ALayer);
    if (type == typeid(TLFrameBox)) {
        return kindFrameBox;
    }
    if (type == typeid(TLRTFBox)) {
        return kindRTFBox;
    }
    if (type == typeid(TLBarCodeBox)) {
        return kindBarCodeBox;
    }
    if (type == typeid(TLImageBox)) {
        return kindImageBox;
    }
    if (type == typeid(TLBrushBox)) {
        return kindBrushBox;
    }
    return kindLayer;
}

// Packs two mirrors into one number: horizontal is 2, vertical is 1, so both give 3 and none gives
// 0. ReadFrameBoxMask and ReadImageBox test the same two bits from version 10 on.
int MirrorBits(bool AHMirror, bool AVMirror) {
    return (AHMirror ? 2 : 0) | (AVMirror ? 1 : 0);
}

// The error number comes in as an argument, so that the calls made here to build the message
// cannot change it first.
[[noreturn]] void RaiseFileError(const QString& AWhat, const QString& AFileName, int AError) {
    throw EWriteError(QStringLiteral("%1 \"%2\": %3").arg(AWhat, AFileName, SysErrorMessage(AError)));
}

// A rename changes the folder, not the file, so syncing the file alone does not put the new name
// on disk. The absolute path also gives a folder for a name without one.
void SyncFolderOf(const QString& AFileName) {
    const QByteArray folder = QFile::encodeName(QFileInfo(AFileName).absolutePath());
    const int handle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Results are not reported: the file is already in place by now, and a folder that cannot be
    // opened or synced does not turn the finished save into an error.
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Reader

TLayout* TLayoutReader::LoadFromFile(const QString& AFileName) {
    // Kept for the messages of LoadFromStream and NewLayer. A reader that is given a stream
    // directly shows the name left from its last file, or an empty one.
    FFileName = AFileName;
    // Read whole first: the reader checks what remains before every field, which on the file itself asks
    // the system for its size each time, and reads each field with a call of its own.
    TMemoryStream file;
    file.LoadFromFile(AFileName);
    return LoadFromStream(file);
}

// Checks the preamble, then fills the given layout or a new one through ReadBody. All the Read
// methods work on FStream, so it is set before the first of them runs.
TLayout* TLayoutReader::LoadFromStream(TStream& AStream) {
    FStream = &AStream;
    // Owns only a layout made here, so an exception on the way frees that one and leaves a given
    // layout to its owner.
    std::unique_ptr<TLayout> created;
    TLayout* layout = FLayout;
    if (layout == nullptr) {
        created = std::make_unique<TLayout>();
        layout = created.get();
    }
    CheckStreamRemaining(AStream, 8);
    AStream.ReadBuffer(FSignature, 8);
    // Eight bytes are compared because the constant has a ninth, the closing zero, which is not in
    // the file.
    if (std::memcmp(FSignature, kLayoutSignature, 8) != 0) {
        throw ELayoutError(QStringLiteral("LayoutReader Unknown file format %1.").arg(FFileName));
    }
    // The three numbers are taken before the version is judged, so the body begins at byte 20 of
    // the template: 8 for the signature and 3 x 4 here.
    FVersion = ReadInt32();
    FLen = ReadInt32();
    FCheckSum = ReadInt32();
    if (FVersion < 1 || FVersion > kLayoutFileVersion) {
        throw ELayoutError(
            QStringLiteral("LayoutReader Unknown file version %1 %2.").arg(FFileName).arg(FVersion));
    }
    layout->SetLoading(true);
    ReadBody(*layout);
    layout->SetLoading(false);
    // From here the caller owns the new layout. With a given layout the pointer is empty and this
    // does nothing.
    created.release();
    return layout;
}

// Takes the layout's fields in the order of the file's version, then pages, then boxes. Nothing in
// the file marks a field, so a value the layout does not use must still be read at its full width,
// or everything after it shifts. ID and Name are among these: the layout keeps its own.
void TLayoutReader::ReadBody(TLayout& ALayout) {
    int category = 0;
    bool pageTable = false;
    if (FVersion <= 10) {
        ReadString();
        ReadString();
        ReadInt32();
        ReadInt32();
        ReadInt32();
        ALayout.SetWidth(ReadInt32());
        ALayout.SetHeight(ReadInt32());
        // These versions store no resolution, so it is fixed: 254 per inch is 10 pixels per
        // millimetre.
        ALayout.SetPixelsPerInch(254);
        // Values for versions that lack the fields: transparency is in the file from 4, rotation
        // and automatic rotation from 6. They are set before the tests below so that a reused
        // layout does not keep those of its former content.
        ALayout.SetRotation(0);
        ALayout.SetAutoRotate(true);
        ALayout.SetTransparent(true);
        if (FVersion >= 4) {
            ALayout.SetTransparent(ReadBool());
        }
        ALayout.SetAlphaColor(ReadColor());
        ReadInt32();
        ReadInt32();
        if (FVersion >= 6) {
            ALayout.SetAutoRotate(ReadBool());
            ALayout.SetRotation(ReadInt32());
        }
        // Held back until the page list has been cleared further down, then stored as the category
        // of the single page.
        category = ReadInt32();
        // The font has a name of variable length, so it can be passed over only by reading it.
        TLFont ignored;
        ReadFont(ignored);
        const int32_t size = ReadPayloadSize();
        // This picture is passed over with or without Preview. A size of 0 leaves the position as
        // it is.
        FStream->Seek(size, TSeekOrigin::soCurrent);
    } else if (FVersion <= 12) {
        ReadInt32();
        ReadString();
        ReadInt32();
        ReadInt32();
        // In versions 11 and 12 the resolution comes before width and height, with one more number
        // between; from 13 on it follows them.
        ALayout.SetPixelsPerInch(ReadInt32());
        ReadInt32();
        ALayout.SetWidth(ReadInt32());
        ALayout.SetHeight(ReadInt32());
        pageTable = true;
    } else {
        ReadInt32();
        ReadString();
        // Version 13 differs from 14 only by these two numbers ahead of the size.
        if (FVersion == 13) {
            ReadInt32();
            ReadInt32();
        }
        ALayout.SetWidth(ReadInt32());
        ALayout.SetHeight(ReadInt32());
        ALayout.SetPixelsPerInch(ReadInt32());
        pageTable = true;
    }
    // From 11 on these four fields have the same order in each version, directly before the page
    // table.
    if (pageTable) {
        ALayout.SetAlphaColor(ReadColor());
        ALayout.SetTransparent(ReadBool());
        ALayout.SetRotation(ReadInt32());
        ALayout.SetAutoRotate(ReadBool());
    }
    // Pages and categories are parallel lists, one category for each page. Both are emptied
    // because a given layout may already hold some.
    ALayout.Pages().clear();
    ALayout.Categories().clear();
    if (pageTable) {
        const int32_t count = ReadInt32();
        // A page takes 20 bytes: 16 for the rectangle and 4 for the category. The product is made
        // in 64 bits, since a damaged count of 200,000,000 gives 4,000,000,000, which does not fit
        // in an int32.
        CheckStreamRemaining(*FStream, int64_t(count) * 20);
        for (int32_t i = 0; i < count; ++i) {
            ALayout.Pages().push_back(ReadRect());
            ALayout.Categories().push_back(ReadInt32());
        }
    } else {
        // Uses the width and height set above, so it has to come after them.
        ALayout.Pages().push_back({0, 0, ALayout.Width(), ALayout.Height()});
        ALayout.Categories().push_back(category);
    }
    // Loading is set, so reading Layers does not start a load of the layout's own file.
    TLLayerList& boxes = ALayout.Layers();
    boxes.Clear();
    const int32_t count = ReadInt32();
    // A box record has at least its kind byte and bound rectangle.
    CheckStreamRemaining(*FStream, int64_t(count) * 17);
    for (int32_t i = 0; i < count; ++i) {
        boxes.Add(ReadLayer());
    }
}

// The kind byte comes first in each version and is passed on, because the record readers need it
// to create the box before they can fill it.
std::unique_ptr<TLLayer> TLayoutReader::ReadLayer() {
    const uint8_t kind = ReadByte();
    if (FVersion == 1) {
        return ReadLayerV1(kind);
    }
    if (FVersion == 2) {
        return ReadLayerV2(kind);
    }
    if (FVersion >= 3 && FVersion <= 11) {
        return ReadLayerV3(kind);
    }
    if (FVersion >= 12 && FVersion <= 14) {
        return ReadLayerV12(kind);
    }
    // The branches above cover 1 to 14 and LoadFromStream lets no other version through, so this
    // guards a version added to one place and not to the other.
    RaiseNotDefined();
}

// Creates the empty box for a kind code. The highest kind depends on the version: 133 in a file of
// version 2, where the limit is 132, raises instead of being read with a layout that version never
// had.
std::unique_ptr<TLLayer> TLayoutReader::NewLayer(uint8_t AKind, uint8_t AHighestKind) {
    if (AKind < kindLayer || AKind > AHighestKind) {
        throw ELayoutError(
            QStringLiteral("LayoutReader Unknown layer kind %1 in %2.").arg(AKind).arg(FFileName));
    }
    switch (AKind) {
        case kindFrameBox:
            return std::make_unique<TLFrameBox>();
        case kindRTFBox:
            return std::make_unique<TLRTFBox>();
        case kindBarCodeBox:
            return std::make_unique<TLBarCodeBox>();
        case kindImageBox:
            return std::make_unique<TLImageBox>();
        case kindBrushBox:
            return std::make_unique<TLBrushBox>();
        // Only kindLayer arrives here, the range check having refused the rest. A kind added to
        // the enum needs its own case, or it would become a plain box and its part would be read
        // as the next record.
        default:
            return std::make_unique<TLLayer>();
    }
}

std::unique_ptr<TLLayer> TLayoutReader::ReadLayerV1(uint8_t AKind) {
    std::unique_ptr<TLLayer> layer = NewLayer(AKind, kindBarCodeBox);
    layer->SetBoundRect(ReadRect());
    layer->SetAlphaColor(ReadColor());
    // The "fixed" flag of version 1 becomes three of the later flags. When it is false the box
    // keeps the flags it was created with.
    if (ReadBool()) {
        layer->SetFlags(lfLocked | lfVisible | lfStayOnTop);
    }
    layer->SetInvalidContent(ReadBool());
    // The kind's part is last in each version's record, so it is read after the common fields and
    // can overrule them, as ReadBarCodeBox does with the flags.
    ReadKindPart(*layer);
    return layer;
}

std::unique_ptr<TLLayer> TLayoutReader::ReadLayerV2(uint8_t AKind) {
    std::unique_ptr<TLLayer> layer = NewLayer(AKind, kindBarCodeBox);
    layer->SetBoundRect(ReadRect());
    layer->SetAlphaColor(ReadColor());
    layer->SetFlags(TLLayerFlags(ReadInt32()));
    ReadKindPart(*layer);
    return layer;
}

// Serves versions 3 to 14, since ReadLayerV12 ends here too. Kind 134 passes the range check from
// version 3 on, but ReadBrushBox refuses it up to version 10.
std::unique_ptr<TLLayer> TLayoutReader::ReadLayerV3(uint8_t AKind) {
    std::unique_ptr<TLLayer> layer = NewLayer(AKind, kindBrushBox);
    layer->SetName(ReadString());
    layer->SetBoundRect(ReadRect());
    layer->SetAlphaColor(ReadColor());
    layer->SetTransparency(ReadInt32());
    layer->SetRotation(ReadInt32());
    layer->SetFlags(TLLayerFlags(ReadInt32()));
    // Versions 3 to 11 have no byte here at all, not even a false one, so the test must come
    // before the read.
    if (FVersion >= 12) {
        if (ReadBool()) {
            // The box gets the shadow only once all six fields are in; a read error halfway frees
            // it.
            auto shadow = std::make_unique<TLLayerShadow>();
            shadow->AlphaColor = ReadColor();
            shadow->Angle = ReadInt32();
            shadow->Distance = ReadInt32();
            shadow->Radius = ReadInt32();
            shadow->Transparency = ReadInt32();
            shadow->Visible = ReadBool();
            layer->SetShadow(std::move(shadow));
        }
    }
    ReadKindPart(*layer);
    return layer;
}

std::unique_ptr<TLLayer> TLayoutReader::ReadLayerV12(uint8_t AKind) {
    // The record of 12 to 14 is that of 3 to 11 with the shadow after the flags.
    return ReadLayerV3(AKind);
}

// Used for a version without a record reader and for a pattern box in a version without pattern
// boxes. The message gives the version in both cases.
void TLayoutReader::RaiseNotDefined() {
    throw ELayoutError(QStringLiteral("Read layer not defined for %1").arg(FVersion));
}

// Chooses by the object's class, not by the kind byte. A plain TLLayer matches nothing and reads
// nothing, which is right for kind 129: its record ends with the common part.
void TLayoutReader::ReadKindPart(TLLayer& ALayer) {
    if (auto* box = dynamic_cast<TLFrameBox*>(&ALayer)) {
        ReadFrameBox(*box);
    } else if (auto* box = dynamic_cast<TLRTFBox*>(&ALayer)) {
        ReadRTFBox(*box);
    } else if (auto* box = dynamic_cast<TLBarCodeBox*>(&ALayer)) {
        ReadBarCodeBox(*box);
    } else if (auto* box = dynamic_cast<TLImageBox*>(&ALayer)) {
        ReadImageBox(*box);
    } else if (auto* box = dynamic_cast<TLBrushBox*>(&ALayer)) {
        ReadBrushBox(*box);
    }
}

void TLayoutReader::ReadFrameBox(TLFrameBox& ABox) {
    ABox.Border = ReadByte();
    ABox.Trim = ReadRect();
    ABox.AutoRotate = ReadBool();
    ABox.SetImageRotation(ReadInt16());
    ABox.ImageFillFlag = ReadByte();
    // The five adjustments are signed bytes, -128 to 127: the byte 236 is read as -20.
    ABox.Red = ReadShortInt();
    ABox.Green = ReadShortInt();
    ABox.Blue = ReadShortInt();
    ABox.Saturation = ReadShortInt();
    ABox.Contrast = ReadShortInt();
    ABox.Monocrome = ReadBool();
    ABox.Negative = ReadBool();
    ABox.CustomerImageName = ReadString();
    ReadPayload([&](TStream& AStream, int32_t ASize) { ABox.Frame().LoadFromStream(AStream, ASize); });
    // The mask follows the picture, and its payload is present in each version even where its
    // other fields are not.
    ReadFrameBoxMask(ABox.Mask());
}

// The mask's fields grew with the versions: name and type from 7, rotation from 9, mirrors from
// 10. A field that is absent keeps the mask's present value.
void TLayoutReader::ReadFrameBoxMask(TLFrameBoxMask& AMask) {
    if (FVersion >= 7) {
        AMask.SetFileName(ReadString());
        AMask.SetFileType(ReadInt32());
    }
    if (FVersion >= 9) {
        AMask.SetRotation(ReadInt32());
    }
    if (FVersion >= 10) {
        const int32_t mirrors = ReadInt32();
        AMask.SetHMirror((mirrors & 2) != 0);
        AMask.SetVMirror((mirrors & 1) != 0);
    }
    // The rotation and mirrors are set first: the bytes are turned as they are loaded.
    ReadPayload([&](TStream& AStream, int32_t ASize) {
        // The name is put back after the load, so the one read from the template stays whatever
        // loading does to it.
        const QString fileName = AMask.FileName();
        AMask.LoadFromStream(AStream, ASize);
        AMask.SetFileName(fileName);
    });
}

void TLayoutReader::ReadRTFBox(TLRTFBox& ABox) {
    ABox.MarginLeft = ReadInt32();
    ABox.MarginTop = ReadInt32();
    ABox.MarginRight = ReadInt32();
    ABox.MarginBottom = ReadInt32();
    ReadFont(ABox.Font());
    ABox.Alignment = ReadByte();
    ABox.Data = ReadBytes();
    // Versions up to 4 have six more bytes between the text and the transparency flag. Versions 3
    // and 4 have both, 1 and 2 only the six bytes, 5 and later only the flag.
    if (FVersion <= 4) {
        ReadInt16();
        ReadInt32();
    }
    if (FVersion >= 3) {
        ABox.Transparent = ReadBool();
    }
}

void TLayoutReader::ReadBarCodeBox(TLBarCodeBox& ABox) {
    ABox.Angle = ReadInt32();
    ABox.AlphaBackground = ReadColor();
    ABox.BandWidth = ReadInt32();
    ABox.Barcode = ReadInt32();
    ABox.Checksum = ReadBool();
    ABox.AlphaColorBar = ReadColor();
    ABox.LineWidth = ReadInt32();
    ABox.Ratio = ReadDouble();
    ABox.Slope = ReadInt32();
    ABox.Transparent = ReadBool();
    ABox.Value = ReadString();
    // Records of versions 1 and 2 have no name field, so without this a barcode box would keep the
    // name it was created with.
    if (FVersion <= 2) {
        // The oldest files kept the placeholder in the value: it becomes the name, with a sample value.
        ABox.SetName(ABox.Value);
        if (ABox.Value == QStringLiteral("%ENVELOPENUMBER%")) {
            ABox.Value = kSampleEnvelopeNumber;
        } else if (ABox.Value == QStringLiteral("%LOCALPRODUCTCODE%")) {
            ABox.Value = kSampleLocalProductCode;
        }
        // Runs after ReadLayerV1 has handled its "fixed" flag, so a barcode of version 1 gets
        // these flags even when that was false.
        if (FVersion == 1) {
            ABox.SetFlags(lfLocked | lfVisible | lfStayOnTop);
        }
    }
}

void TLayoutReader::ReadImageBox(TLImageBox& ABox) {
    // The mirrors take four bytes from version 10, two bytes in 8 and 9, and none before, where
    // the box keeps its own values.
    if (FVersion >= 10) {
        const int32_t mirrors = ReadInt32();
        ABox.HMirror = (mirrors & 2) != 0;
        ABox.VMirror = (mirrors & 1) != 0;
    } else if (FVersion >= 8) {
        ABox.HMirror = ReadBool();
        ABox.VMirror = ReadBool();
    }
    ReadPayload([&](TStream& AStream, int32_t ASize) { ABox.Image().LoadFromStream(AStream, ASize); });
}

void TLayoutReader::ReadBrushBox(TLBrushBox& ABox) {
    // NewLayer has already let the kind through, as its limit is the same for 3 to 14; the exact
    // version is tested here, before any payload is read.
    if (FVersion <= 10) {
        RaiseNotDefined();
    }
    ReadPayload([&](TStream& AStream, int32_t ASize) { ABox.Brush().LoadFromStream(AStream, ASize); });
}

// ---- Primitives ----

uint8_t TLayoutReader::ReadByte() {
    return ReadLE<uint8_t>(*FStream);
}

int8_t TLayoutReader::ReadShortInt() {
    return ReadLE<int8_t>(*FStream);
}

bool TLayoutReader::ReadBool() {
    return ReadByte() != 0;
}

int16_t TLayoutReader::ReadInt16() {
    return ReadLE<int16_t>(*FStream);
}

int32_t TLayoutReader::ReadInt32() {
    return ReadLE<int32_t>(*FStream);
}

// The byte order is turned on the integer, and memcpy moves the bits over without converting the
// number.
double TLayoutReader::ReadDouble() {
    const uint64_t bits = ReadLE<uint64_t>(*FStream);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TRect TLayoutReader::ReadRect() {
    TRect r;
    r.Left = ReadInt32();
    r.Top = ReadInt32();
    r.Right = ReadInt32();
    r.Bottom = ReadInt32();
    return r;
}

TAlphaColor TLayoutReader::ReadColor() {
    // Red is the lowest byte: 10 20 30 00 in hexadecimal is read as 0x302010. The mask drops the
    // fourth byte, so whatever it holds has no effect on the colour.
    return ColorToOpaqueAlphaColor(TColor(ReadInt32()) & 0xFFFFFF);
}

QString TLayoutReader::ReadString() {
    const int32_t count = ReadInt32();
    // The count is also the number of bytes, one for each character, and is checked before that
    // many are asked for.
    CheckStreamRemaining(*FStream, count);
    return Win1252Decode(FStream->ReadBytes(count));
}

QByteArray TLayoutReader::ReadBytes() {
    const int32_t count = ReadInt32();
    CheckStreamRemaining(*FStream, count);
    return FStream->ReadBytes(count);
}

void TLayoutReader::ReadFont(TLFont& AFont) {
    AFont.Name = ReadString();
    AFont.Color = TColor(ReadInt32());
    AFont.Height = ReadInt32();
    AFont.Style = ReadByte();
}

// Zero and negative sizes both mean no picture and come back as 0, so callers have one case to
// test.
int32_t TLayoutReader::ReadPayloadSize() {
    const int32_t size = ReadInt32();
    if (size <= 0) {
        return 0;
    }
    CheckStreamRemaining(*FStream, size);
    return size;
}

template <class TLoad>
void TLayoutReader::ReadPayload(TLoad ALoad) {
    const int32_t size = ReadPayloadSize();
    if (size == 0) {
        return;
    }
    // Taken after the size has been read, so it is the first byte behind the payload: a size of 50
    // stored at 100 to 103 gives 104 + 50 = 154.
    const int64_t end = FStream->Position() + size;
    if (!FPreview) {
        ALoad(*FStream, size);
    }
    // Sets the position whatever the loader consumed, so a picture decoder that stops early or
    // reads too far does not shift the next field. With Preview this is the whole skip.
    FStream->SetPosition(end);
}

// ---------------------------------------------------------------------------------------------------------
// Writer

void TLayoutWriter::SaveToStream(TLayout& ALayout) {
    // Needs FStream set, by SetStream or by SaveToFile. Fields go out as they come, so an
    // exception midway leaves an incomplete template in the stream; SaveToFile avoids that for
    // files by writing to a temporary one.
    FStream->WriteBuffer(kLayoutSignature, 8);
    WriteInt32(kLayoutFileVersion);
    WriteInt32(0);
    WriteInt32(0);
    WriteInt32(ALayout.ID());
    WriteString(ALayout.Name());
    WriteInt32(ALayout.Width());
    WriteInt32(ALayout.Height());
    WriteInt32(ALayout.PixelsPerInch());
    WriteColor(ALayout.AlphaColor());
    WriteBool(ALayout.Transparent());
    WriteInt32(ALayout.Rotation());
    WriteBool(ALayout.AutoRotate());
    const auto& pages = ALayout.Pages();
    const auto& categories = ALayout.Categories();
    WriteInt32(int32_t(pages.size()));
    for (size_t i = 0; i < pages.size(); ++i) {
        WriteRect(pages[i]);
        // The page count rules the table. With three pages and one category, the second and third
        // page get 0.
        WriteInt32(i < categories.size() ? categories[i] : 0);
    }
    TLLayerList& layers = ALayout.Layers();
    WriteInt32(layers.Count());
    for (const auto& layer : layers) {
        WriteLayer(*layer);
    }
}

void TLayoutWriter::WriteLayer(TLLayer& ALayer) {
    // Found once, so that the stored code and the part written below cannot disagree. The static
    // casts in the switch rely on KindOf having matched the exact class.
    const uint8_t kind = KindOf(ALayer);
    WriteByte(kind);
    WriteString(ALayer.Name());
    WriteRect(ALayer.BoundRect());
    WriteColor(ALayer.AlphaColor());
    WriteInt32(ALayer.Transparency());
    WriteInt32(ALayer.Rotation());
    WriteInt32(int32_t(ALayer.Flags()));
    if (const TLLayerShadow* shadow = ALayer.Shadow()) {
        WriteBool(true);
        WriteColor(shadow->AlphaColor);
        WriteInt32(shadow->Angle);
        WriteInt32(shadow->Distance);
        WriteInt32(shadow->Radius);
        WriteInt32(shadow->Transparency);
        WriteBool(shadow->Visible);
    } else {
        WriteBool(false);
    }
    // Each case must write the same fields, widths and order that its reader takes for version 14.
    // A change here needs a new version number and a branch in the reader, or existing files are
    // misread.
    switch (kind) {
        case kindFrameBox: {
            auto& box = static_cast<TLFrameBox&>(ALayer);
            WriteByte(uint8_t(box.Border));
            WriteRect(box.Trim);
            WriteBool(box.AutoRotate);
            WriteInt16(int16_t(box.ImageRotation()));
            WriteByte(uint8_t(box.ImageFillFlag));
            // The inner cast keeps the sign as ReadShortInt expects it: -20 becomes the byte 236.
            for (int value : {box.Red, box.Green, box.Blue, box.Saturation, box.Contrast}) {
                WriteByte(uint8_t(int8_t(value)));
            }
            WriteBool(box.Monocrome);
            WriteBool(box.Negative);
            WriteString(box.CustomerImageName);
            WritePayload(box.Frame().Stream());
            TLFrameBoxMask& mask = box.Mask();
            WriteString(mask.FileName());
            WriteInt32(mask.FileType());
            WriteInt32(mask.Rotation());
            WriteInt32(MirrorBits(mask.HMirror(), mask.VMirror()));
            WritePayload(mask.Stream());
            break;
        }
        case kindRTFBox: {
            auto& box = static_cast<TLRTFBox&>(ALayer);
            WriteInt32(box.MarginLeft);
            WriteInt32(box.MarginTop);
            WriteInt32(box.MarginRight);
            WriteInt32(box.MarginBottom);
            WriteString(box.Font().Name);
            // Only the three colour bytes are stored; the top byte is written as 0.
            WriteInt32(int32_t(box.Font().Color & 0xFFFFFF));
            WriteInt32(box.Font().Height);
            WriteByte(uint8_t(box.Font().Style));
            WriteByte(uint8_t(box.Alignment));
            WriteBytes(box.Data);
            WriteBool(box.Transparent);
            break;
        }
        case kindBarCodeBox: {
            auto& box = static_cast<TLBarCodeBox&>(ALayer);
            WriteInt32(box.Angle);
            WriteColor(box.AlphaBackground);
            WriteInt32(box.BandWidth);
            WriteInt32(box.Barcode);
            WriteBool(box.Checksum);
            WriteColor(box.AlphaColorBar);
            WriteInt32(box.LineWidth);
            WriteDouble(box.Ratio);
            WriteInt32(box.Slope);
            WriteBool(box.Transparent);
            WriteString(box.Value);
            break;
        }
        case kindImageBox: {
            auto& box = static_cast<TLImageBox&>(ALayer);
            WriteInt32(MirrorBits(box.HMirror, box.VMirror));
            WritePayload(box.Image().Stream());
            break;
        }
        case kindBrushBox:
            WritePayload(static_cast<TLBrushBox&>(ALayer).Brush().Stream());
            break;
        default:
            break;
    }
}

void TLayoutWriter::SaveToFile(const QString& AFileName, TLayout& ALayout) {
    // Both names lie in the folder of the target. A rename or a hard link works only within one
    // file system, so the temporary file cannot be moved to a general temporary folder.
    const QString temp = ChangeFileExt(AFileName, QStringLiteral(".$$$"));
    const QString backup = ChangeFileExt(AFileName, QStringLiteral(".bak"));
    const QByteArray tempName = QFile::encodeName(temp);
    const QByteArray backupName = QFile::encodeName(backup);
    const QByteArray fileName = QFile::encodeName(AFileName);
    try {
        {
            TFileStream file(temp, fmCreate);
            // FStream points to a local object here, so it is cleared again below, on success and
            // on failure. A stream given by SetStream is therefore no longer set after this call.
            FStream = &file;
            SaveToStream(ALayout);
            FStream = nullptr;
            // The content must be on disk before the rename; otherwise a power failure could leave
            // the final name on a file whose data never arrived. The inner block then closes the
            // file before it is renamed.
            if (::fdatasync(file.Handle()) != 0) {
                RaiseFileError(QStringLiteral("No se pudo escribir"), temp, errno);
            }
        }
        // The old copy has to go first because link fails when the new name exists. ENOENT only
        // means that there was none, as on the first two saves.
        if (::unlink(backupName.constData()) != 0 && errno != ENOENT) {
            RaiseFileError(QStringLiteral("No se pudo borrar"), backup, errno);
        }
        // On the first save there is no current file and nothing to keep. Otherwise the link gives
        // the same file a second name without copying it, and the rename below then moves only the
        // first name to the new content.
        if (::access(fileName.constData(), F_OK) == 0 &&
            ::link(fileName.constData(), backupName.constData()) != 0) {
            RaiseFileError(QStringLiteral("No se pudo guardar la copia"), backup, errno);
        }
        if (::rename(tempName.constData(), fileName.constData()) != 0) {
            RaiseFileError(QStringLiteral("No se pudo renombrar"), temp, errno);
        }
    } catch (...) {
        // Whatever failed, the pointer to the closed file is dropped and the temporary file
        // removed. The result of that removal is ignored so that the caller gets the original
        // error.
        FStream = nullptr;
        ::unlink(tempName.constData());
        throw;
    }
    // Outside the try block, because the new file is in place and there is no temporary file left
    // to remove.
    SyncFolderOf(AFileName);
}

void TLayoutWriter::WriteByte(uint8_t AValue) {
    FStream->WriteValue(AValue);
}

void TLayoutWriter::WriteBool(bool AValue) {
    WriteByte(AValue ? 1 : 0);
}

void TLayoutWriter::WriteInt16(int16_t AValue) {
    FStream->WriteValue(qToLittleEndian(AValue));
}

void TLayoutWriter::WriteInt32(int32_t AValue) {
    FStream->WriteValue(qToLittleEndian(AValue));
}

// Mirror of ReadDouble: the bits are copied to an integer so that the byte order can be set.
void TLayoutWriter::WriteDouble(double AValue) {
    uint64_t bits = 0;
    std::memcpy(&bits, &AValue, sizeof bits);
    FStream->WriteValue(qToLittleEndian(bits));
}

void TLayoutWriter::WriteRect(const TRect& AValue) {
    WriteInt32(AValue.Left);
    WriteInt32(AValue.Top);
    WriteInt32(AValue.Right);
    WriteInt32(AValue.Bottom);
}

void TLayoutWriter::WriteColor(TAlphaColor AValue) {
    WriteInt32(int32_t(AlphaColorRGBToColor(AValue)));
}

void TLayoutWriter::WriteString(const QString& AValue) {
    // One byte per UTF-16 unit, so that the count (in units) and the bytes always agree.
    QByteArray bytes(AValue.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < AValue.size(); ++i) {
        // Gives the byte for one UTF-16 unit, or a negative number when there is none. The euro
        // sign, U+20AC, fits as byte 128; a Greek letter such as U+03A9 does not.
        const int byte = Win1252Byte(AValue[i].unicode());
        if (byte < 0) {
            // Thrown before the count is written, so nothing of this text reaches the stream. For
            // a character made of two units the message quotes both, since half of one could not
            // be shown.
            throw ELayoutError(
                QStringLiteral(
                    "El texto \"%1\" tiene un carácter que la plantilla no puede guardar: \"%2\" (U+%3)")
                    .arg(AValue, AValue.mid(i, AValue[i].isHighSurrogate() ? 2 : 1))
                    .arg(AValue[i].unicode(), 4, 16, QLatin1Char('0')));
        }
        bytes[i] = char(byte);
    }
    WriteInt32(int32_t(bytes.size()));
    FStream->WriteBytes(bytes);
}

void TLayoutWriter::WriteBytes(const QByteArray& AValue) {
    WriteInt32(int32_t(AValue.size()));
    FStream->WriteBytes(AValue);
}

void TLayoutWriter::WritePayload(TMemoryStream* AStream) {
    // No stream and an empty one are both written as size 0, which ReadPayloadSize takes as no
    // picture.
    if (AStream == nullptr || AStream->Size() == 0) {
        WriteInt32(0);
        return;
    }
    WriteInt32(int32_t(AStream->Size()));
    FStream->WriteBuffer(AStream->Memory(), AStream->Size());
}

}  // namespace brv
