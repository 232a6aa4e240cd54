/*
 * Reads, holds and writes a skin: a tree of named nodes with typed values, plus loose resource
 * values, stored as nested records of ID, length and content. Loading runs from the root down,
 * each container reading its length and handing each child's ID to a method that decides what to
 * create; saving builds a body in memory first to learn its length. In the memory-saving mode a
 * bitmap keeps only its stream and position and is decoded at first use, so the streams have to
 * outlive the values. Copies, also those made by synchronising, hold their own pictures and need
 * no file.
 */
#include "skin/Skin.h"

#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace brv {

void ImageToIEBitmap(const QImage& AImage, TIEBitmap& bitmap) {
    const int w = AImage.width();
    const int h = AImage.height();
    if (AImage.format() == QImage::Format_Grayscale8) {
        bitmap.Allocate(w, h, ie8g);
        for (int y = 0; y < h; ++y) {
            // Rows are copied one by one because the two images may pad their rows differently.
            std::memcpy(bitmap.Scanline(y), AImage.constScanLine(y), static_cast<size_t>(w));
        }
    } else if (AImage.hasAlphaChannel()) {
        // ARGB32 holds colours not multiplied by alpha, so colour and alpha can be split into
        // separate planes; the colour bytes go in the order blue, green, red.
        const QImage argb = AImage.convertToFormat(QImage::Format_ARGB32);
        bitmap.Allocate(w, h, ie24RGB);
        TIEBitmap* alpha = bitmap.AlphaChannel();
        for (int y = 0; y < h; ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            uint8_t* dst = bitmap.Scanline(y);
            uint8_t* a = alpha->Scanline(y);
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = uint8_t(qBlue(src[x]));
                dst[3 * x + 1] = uint8_t(qGreen(src[x]));
                dst[3 * x + 2] = uint8_t(qRed(src[x]));
                a[x] = uint8_t(qAlpha(src[x]));
            }
        }
        alpha->SyncFull();
    } else {
        const QImage bgr = AImage.convertToFormat(QImage::Format_BGR888);
        bitmap.Allocate(w, h, ie24RGB);
        for (int y = 0; y < h; ++y) {
            std::memcpy(bitmap.Scanline(y), bgr.constScanLine(y), static_cast<size_t>(w) * 3);
        }
    }
}

namespace {

// Shared by the whole process; while it is null, AsString returns the stored text as it is.
TExpandResourceStringProc ExpandHook = nullptr;

constexpr uint16_t NodeID = 0x8100;
constexpr uint16_t OldNodeID = 0x8200;

// Nesting depth of the node being read on this thread.
thread_local int ReadDepth = 0;

class TDepthGuard {
public:
    TDepthGuard() {
        // Counting before the check needs the decrement on failure: a constructor that throws gets
        // no destructor call, and the count would stay one too high for the next load on this
        // thread.
        if (++ReadDepth > MaxSkinDepth) {
            --ReadDepth;
            throw ESkinError(QStringLiteral("Skin con nodos anidados a más de %1 niveles").arg(MaxSkinDepth));
        }
    }
    ~TDepthGuard() { --ReadDepth; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;
};

// Raises the stream's read error when fewer than ACount bytes remain, so that no length read from the file
// moves past its end or allocates more than the file holds.
void CheckRemaining(TStream& AStream, int64_t ACount) {
    // A negative count passes this test, so callers come here only with lengths of 0 or more.
    if (ACount > AStream.Size() - AStream.Position()) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
}

uint16_t ReadU16(TStream& AStream) {
    uint8_t b[2];
    AStream.ReadBuffer(b, 2);
    // Low byte first, whatever the host's byte order: the bytes 00 81 give 0x8100, the ID of a
    // node.
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

int32_t ReadI32(TStream& AStream) {
    uint8_t b[4];
    AStream.ReadBuffer(b, 4);
    // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more doesn't run
    // into the sign of an int; FF FF FF FF gives -1.
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void WriteU16(TStream& AStream, uint16_t AValue) {
    const uint8_t b[2] = {uint8_t(AValue), uint8_t(AValue >> 8)};
    AStream.WriteBuffer(b, 2);
}

void WriteI32(TStream& AStream, int32_t AValue) {
    const auto v = static_cast<uint32_t>(AValue);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    AStream.WriteBuffer(b, 4);
}

// Reads ALen payload bytes into a value of AWidth bytes: the value's width at most, the rest skipped.
void ReadValue(TStream& AStream, void* AValue, int AWidth, int32_t ALen) {
    // The zeroed buffer fills up a short payload: on a little-endian machine the single byte 05
    // read as an integer gives 5. A payload of 6 bytes for a 4-byte value uses 4 and skips 2,
    // which leaves the stream at the next record. AWidth may be 4 at most.
    uint8_t bytes[4] = {0, 0, 0, 0};
    const int take = std::min<int32_t>(ALen, AWidth);
    AStream.ReadBuffer(bytes, take);
    std::memcpy(AValue, bytes, static_cast<size_t>(AWidth));
    if (ALen > take) {
        AStream.Seek(ALen - take, TSeekOrigin::soCurrent);
    }
}

// Skin pictures are glyphs, icons and form backgrounds, none larger than a large screen: a bitmap value
// whose picture claims more pixels than this (2048 x 2048) is refused before it is decoded.
constexpr int64_t MaxSkinBitmapPixels = int64_t(1) << 22;

// Decodes an image file of any format the image pack reads; a picture with transparency becomes ARGB32.
// The picture's size is read first: one above the skin's limit is refused before anything is decoded.
QImage DecodeBitmap(const QByteArray& AData, int AID) {
    if (AData.isEmpty()) {
        return QImage();
    }
    TBytesStream stream(AData);
    TIEBitmap bitmap;
    TImageEnIO io(&bitmap);
    io.NativePixelFormat = true;
    if (!io.ParamsFromStream(stream)) {
        throw ESkinError(
            QStringLiteral("Imagen no válida en el skin (ID=%1): %2").arg(AID).arg(io.LastError()));
    }
    // 64-bit factors keep the product from overflowing: 65536 x 65536 would wrap to 0 in 32 bits
    // and pass the limit.
    const int64_t width = io.Params().OriginalWidth, height = io.Params().OriginalHeight;
    if (width * height > MaxSkinBitmapPixels) {
        throw ESkinError(QStringLiteral("Imagen demasiado grande en el skin (ID=%1): %2 x %3 píxeles")
                             .arg(AID)
                             .arg(width)
                             .arg(height));
    }
    stream.SetPosition(0);
    if (!io.LoadFromStream(stream)) {
        throw ESkinError(QStringLiteral("Imagen no válida en el skin (ID=%1): %2").arg(AID).arg(io.LastError()));
    }
    // The deep copy keeps the result independent of bitmap, which ends with this call.
    return bitmap.ToQImage().copy();
}

// The bitmap as TIFF with LZW compression; transparency goes to an alpha channel of a 24-bit picture.
QByteArray EncodeBitmap(const QImage& AImage) {
    if (AImage.isNull()) {
        return QByteArray();
    }
    TIEBitmap bitmap;
    ImageToIEBitmap(AImage, bitmap);
    TImageEnIO io(&bitmap);
    io.Params().TIFF_Compression = ioTIFF_LZW;
    TBytesStream out;
    io.SaveToStream(out, ioTIFF);
    return out.Bytes();
}

// Synchronises a list with a source list: with ADelete, items without a match go and matches move to the
// source's index; missing items are copied in. AAfter then runs on every pair.
template <class TList, class TMatch, class TMake, class TAfter>
void SynchronizeList(TList& AList, const TList& ASource, bool ADelete, TMatch AMatch, TMake AMake,
                     TAfter AAfter) {
    auto find = [&](auto* AItem, const auto& AIn) {
        for (int j = 0; j < AIn.Count(); ++j) {
            if (AMatch(*AIn.Items(j), *AItem)) {
                return j;
            }
        }
        return -1;
    };
    if (ADelete) {
        // Runs backwards so that a deletion doesn't shift the items still to be looked at.
        for (int i = AList.Count() - 1; i >= 0; --i) {
            if (find(AList.Items(i), ASource) < 0) {
                AList.Delete(i);
            }
        }
    }
    // Example with ADelete, list C and source X, C: X is missing and, as 0 < 0 is false, goes to
    // the end, giving C, X; then C is found at 0 and moved to 1, giving X, C. Without ADelete
    // nothing is moved and missing items are only appended.
    for (int i = 0; i < ASource.Count(); ++i) {
        auto* source = ASource.Items(i);
        const int j = find(source, AList);
        decltype(source) target;
        if (j >= 0) {
            target = AList.Items(j);
            if (ADelete && j != i) {
                AList.Move(j, std::min(i, AList.Count() - 1));
            }
        } else if (ADelete && i < AList.Count() - 1) {
            target = AList.Insert(i, AMake(*source));
        } else {
            target = AList.Add(AMake(*source));
        }
        // Runs for found and new items alike. For nodes it carries the synchronising down a level;
        // for values it does nothing, so a matching value keeps its own content.
        AAfter(*target, *source);
    }
}

}  // namespace

void SetSkinExpandResourceString(TExpandResourceStringProc AProc) {
    ExpandHook = AProc;
}

TExpandResourceStringProc SkinExpandResourceString() {
    return ExpandHook;
}

// ---------------------------------------------------------------------------------------------------------
// TSkinItem

TSkinItem::~TSkinItem() = default;

void TSkinItem::ReadChild(uint16_t, TStream& AStream) {
    // By default a child is passed over: its ID has been read already, so jumping its length and
    // content leads to the next record.
    const int32_t len = ReadI32(AStream);
    if (len > 0) {
        CheckRemaining(AStream, len);
        AStream.Seek(len, TSeekOrigin::soCurrent);
    }
}

void TSkinItem::Assign(const TSkinItem& ASource) {
    FID = ASource.FID;
    FLen = ASource.FLen;
}

void TSkinItem::SaveToStream(TStream& AStream) {
    // The length stands before the content, so the content is written to memory first and
    // measured.
    TMemoryStream body;
    WriteContent(body);
    FLen = static_cast<int32_t>(body.Size());
    WriteU16(AStream, FID);
    WriteI32(AStream, FLen);
    body.SaveToStream(AStream);
}

void TSkinItem::LoadFromStream(TStream& AStream) {
    FLen = ReadI32(AStream);
    const int64_t start = AStream.Position();
    // The caller has read the ID, and FLen counts only what follows the length field. A child
    // takes at least an ID and a length, 6 bytes, so the loop advances; a length of 0 or less
    // means no children.
    while (AStream.Position() - start < FLen) {
        const uint16_t id = ReadU16(AStream);
        ReadChild(id, AStream);
    }
}

// ---------------------------------------------------------------------------------------------------------
// TSkinProperty

TSkinProperty::TSkinProperty(bool AMemoryOptimize) : FMemoryOptimize(AMemoryOptimize) {
    // Without memory saving the value counts as loaded from the start and has an empty picture, so
    // AsBitMap on a new bitmap value doesn't return null.
    if (!AMemoryOptimize) {
        FLoaded = true;
        FBitMap = std::make_unique<QImage>();
    }
}

TSkinProperty::~TSkinProperty() = default;

QString TSkinProperty::AsString() const {
    return ExpandHook != nullptr ? ExpandHook(FString) : FString;
}

void TSkinProperty::CheckBitmap() const {
    if (FDataType != sdtBitmap) {
        throw ESkinError(QStringLiteral("This Atty is not a Bitmap ID=%1 DataType=%2").arg(FID).arg(FDataType));
    }
}

// Decodes at first use from the place LoadFromStream noted. FPosition 0 means no file behind the
// value, which can't clash with a real place because a payload follows its own length and type
// bytes. FLoaded is set last, so after a failed decode the next access tries again.
void TSkinProperty::DecodeFromFile() {
    if (FLoaded || FPosition == 0 || FStream == nullptr) {
        return;
    }
    FBitMap = std::make_unique<QImage>();
    FStream->SetPosition(FPosition);
    if (FLen > 0) {
        CheckRemaining(*FStream, FLen);
        *FBitMap = DecodeBitmap(FStream->ReadBytes(FLen), FID);
    }
    FLoaded = true;
}

// The picture stays owned by the value, and the pointer may end with the next SetAsBitMap, Assign
// or FreeResources. It is null after SetAsBitMap was given null.
QImage* TSkinProperty::AsBitMap() {
    CheckBitmap();
    DecodeFromFile();
    return FBitMap.get();
}

void TSkinProperty::SetAsBitMap(const QImage* AValue) {
    FBitMap.reset();
    FStream2.reset();
    if (AValue != nullptr) {
        // A null QImage becomes a 1 x 1 picture, while a null pointer leaves no picture at all.
        FBitMap = std::make_unique<QImage>(AValue->isNull() ? QImage(1, 1, QImage::Format_RGB32) : AValue->copy());
    }
    FLoaded = true;
    // Dropping position and stream cuts the link to the file, so the stored picture can't replace
    // the new one.
    FPosition = 0;
    FStream = nullptr;
}

// Yields the bitmap as file bytes: straight from the source stream in their stored format or,
// without a stream, as a BMP made from the picture. The result is cached, stays owned by the value
// and is rewound at each call, so two users share one position.
TStream* TSkinProperty::AsStream() {
    CheckBitmap();
    if (!FStream2) {
        if (FStream != nullptr) {
            if (FPosition == 0) {
                return nullptr;
            }
            FStream->SetPosition(FPosition);
            const int32_t len = std::max<int32_t>(FLen, 0);
            CheckRemaining(*FStream, len);
            FStream2 = std::make_unique<TBytesStream>(FStream->ReadBytes(len));
        } else {
            LoadResources();
            if (!FBitMap || FBitMap->isNull()) {
                return nullptr;
            }
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            FBitMap->save(&buffer, "BMP");
            FStream2 = std::make_unique<TBytesStream>(bytes);
        }
    }
    FStream2->SetPosition(0);
    return FStream2.get();
}

void TSkinProperty::WriteContent(TStream& AStream) {
    switch (FDataType) {
        case sdtInteger:
            WriteI32(AStream, FInteger);
            break;
        case sdtColor:
            WriteI32(AStream, static_cast<int32_t>(FColor));
            break;
        case sdtBoolean: {
            const uint8_t b = FBoolean ? 1 : 0;
            AStream.WriteBuffer(&b, 1);
            break;
        }
        case sdtString:
        case sdtRTF:
            // FString goes out as stored, without the expansion that AsString applies.
            AStream.WriteBytes(Win1252Encode(FString));
            break;
        case sdtBitmap:
            // A picture not used so far still sits in the source stream and has to be decoded
            // before it can be written.
            DecodeFromFile();
            if (FBitMap) {
                AStream.WriteBytes(EncodeBitmap(*FBitMap));
            }
            break;
        default:
            break;
    }
}

void TSkinProperty::LoadResources() {
    if (FDataType == sdtBitmap) {
        DecodeFromFile();
    }
}

void TSkinProperty::FreeResources() {
    FBitMap.reset();
    FStream2.reset();
    // Clearing FLoaded lets the next access decode again, which needs a value that still has its
    // stream and position. Other types keep their content and stay loaded.
    if (FDataType == sdtBitmap) {
        FLoaded = false;
    }
}

void TSkinProperty::Assign(const TSkinItem& ASource) {
    TSkinItem::Assign(ASource);
    auto* source = dynamic_cast<const TSkinProperty*>(&ASource);
    if (source == nullptr) {
        return;
    }
    FDataType = source->FDataType;
    // The link to the old file goes, since a later decode from it must not overwrite the copied
    // value.
    FStream2.reset();
    FStream = nullptr;
    FPosition = 0;
    switch (FDataType) {
        case sdtInteger:
            FInteger = source->FInteger;
            break;
        case sdtColor:
            FColor = source->FColor;
            break;
        case sdtBoolean:
            FBoolean = source->FBoolean;
            break;
        case sdtString:
        case sdtRTF:
            // The copy stores the already expanded text, so saving it writes that text rather than
            // the source's raw string.
            FString = source->AsString();
            break;
        case sdtBitmap: {
            // Copying may decode the picture inside the const source, because AsBitMap loads at
            // first use; hence the const_cast.
            QImage* bitmap = const_cast<TSkinProperty*>(source)->AsBitMap();
            FBitMap = bitmap != nullptr ? std::make_unique<QImage>(bitmap->copy()) : nullptr;
            break;
        }
        default:
            break;
    }
    FLoaded = true;
}

void TSkinProperty::SaveToStream(TStream& AStream) {
    TMemoryStream body;
    WriteContent(body);
    // FLen leaves out the type byte: a boolean takes 2 + 4 + 1 + 1 = 8 bytes with a length of 1.
    // LoadFromStream counts the same way.
    FLen = static_cast<int32_t>(body.Size());
    WriteU16(AStream, FID);
    WriteI32(AStream, FLen);
    AStream.WriteBuffer(&FDataType, 1);
    body.SaveToStream(AStream);
}

void TSkinProperty::LoadFromStream(TStream& AStream) {
    FLen = ReadI32(AStream);
    AStream.ReadBuffer(&FDataType, 1);
    if (FMemoryOptimize) {
        // The stream is only referred to, so whoever loads in this mode keeps it open as long as
        // the value may decode.
        FStream = &AStream;
        FPosition = AStream.Position();
    }
    if (FLen > 0) {
        CheckRemaining(AStream, FLen);
        switch (FDataType) {
            case sdtInteger:
                ReadValue(AStream, &FInteger, 4, FLen);
                break;
            case sdtColor:
                ReadValue(AStream, &FColor, 4, FLen);
                break;
            case sdtBoolean: {
                uint8_t b = 0;
                ReadValue(AStream, &b, 1, FLen);
                FBoolean = b != 0;
                break;
            }
            case sdtString:
            case sdtRTF:
                FString = Win1252Decode(AStream.ReadBytes(FLen));
                break;
            case sdtBitmap:
                if (FMemoryOptimize) {
                    // Jumping over the bytes leaves the picture in the file until DecodeFromFile
                    // fetches it.
                    AStream.Seek(FLen, TSeekOrigin::soCurrent);
                } else {
                    FBitMap = std::make_unique<QImage>(DecodeBitmap(AStream.ReadBytes(FLen), FID));
                }
                break;
            default:
                // Other codes carry no value; a payload they declare is passed over.
                AStream.Seek(FLen, TSeekOrigin::soCurrent);
                break;
        }
    } else if (FDataType == sdtBitmap && !FMemoryOptimize) {
        // A repeated ID loads into the same value, so a bitmap without content has to replace the
        // earlier picture by an empty one.
        FBitMap = std::make_unique<QImage>();
    }
    FLoaded = !(FDataType == sdtBitmap && FMemoryOptimize);
}

// ---------------------------------------------------------------------------------------------------------
// Lists

TSkinProperty* TSkinPropertyList::ItemsID(int AID) const {
    for (const auto& item : FItems) {
        if (item->ID() == AID) {
            return item.get();
        }
    }
    return nullptr;
}

// Removes the first value with this ID and returns the index it had, or -1 when there is none.
int TSkinPropertyList::DeleteID(int AID) {
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i]->ID() == AID) {
            FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

std::unique_ptr<TSkinProperty> CopyProperty(const TSkinProperty& ASource) {
    // false makes the copy hold its picture itself, so it doesn't need the source's file.
    auto copy = std::make_unique<TSkinProperty>(false);
    copy->Assign(ASource);
    return copy;
}

}  // namespace

void TSkinPropertyList::Assign(const TSkinPropertyList& ASource) {
    // Clearing comes first, so ASource has to be another list than this one.
    Clear();
    for (const auto& item : ASource) {
        Add(CopyProperty(*item));
    }
}

void TSkinPropertyList::SynchronizeProperties(const TSkinPropertyList& ASource, bool ADelete) {
    SynchronizeList(
        *this, ASource, ADelete, [](const TSkinProperty& A, const TSkinProperty& B) { return A.ID() == B.ID(); },
        CopyProperty, [](TSkinProperty&, const TSkinProperty&) {});
}

TSkinControl* TSkinControlList::LocateByName(const QString& AName) const {
    for (const auto& item : FItems) {
        if (item->Name() == AName) {
            return item.get();
        }
    }
    return nullptr;
}

void TSkinControlList::Assign(const TSkinControlList& ASource) {
    Clear();
    for (const auto& item : ASource) {
        auto copy = std::make_unique<TSkinControl>(false);
        copy->Assign(*item);
        Add(std::move(copy));
    }
}

namespace {

bool SameName(const TSkinControl& A, const TSkinControl& B) {
    return A.Name() == B.Name();
}

// Carries over the name alone; SynchronizeList then runs SynchronizeNode on the pair, which copies
// the other values and the subnodes.
std::unique_ptr<TSkinControl> NamedNode(const TSkinControl& ASource) {
    auto node = std::make_unique<TSkinControl>(false);
    node->SetName(ASource.Name());
    return node;
}

void SynchronizeNode(TSkinControl& ANode, const TSkinControl& ASource, bool ADelete) {
    ANode.Synchronize(ASource, ADelete);
}

}  // namespace

void TSkinControlList::SynchronizeControls(const TSkinControlList& ASource, bool ADelete) {
    SynchronizeList(*this, ASource, ADelete, SameName, NamedNode,
                    [ADelete](TSkinControl& A, const TSkinControl& B) { SynchronizeNode(A, B, ADelete); });
}

// ---------------------------------------------------------------------------------------------------------
// TSkinControl

TSkinControl::TSkinControl(bool AMemoryOptimize) : FMemoryOptimize(AMemoryOptimize) {
    FID = NodeID;
    auto name = std::make_unique<TSkinProperty>(AMemoryOptimize);
    // The value with ID 1 is the node's name. It exists before loading, so ReadChild reads the
    // stored name into it instead of adding a second one.
    name->SetID(1);
    name->SetDataType(sdtString);
    name->SetAsString(QStringLiteral("Value"));
    FProperties.Add(std::move(name));
}

TSkinControl::~TSkinControl() = default;

QString TSkinControl::Name() const {
    const TSkinProperty* name = FProperties.ItemsID(1);
    return name != nullptr ? name->AsString() : QString();
}

void TSkinControl::SetName(const QString& AValue) {
    TSkinProperty* name = FProperties.ItemsID(1);
    if (name == nullptr) {
        auto added = std::make_unique<TSkinProperty>(FMemoryOptimize);
        added->SetID(1);
        added->SetDataType(sdtString);
        name = FProperties.Add(std::move(added));
    }
    name->SetAsString(AValue);
}

void TSkinControl::WriteContent(TStream& AStream) {
    for (const auto& property : FProperties) {
        property->SaveToStream(AStream);
    }
    for (const auto& control : FControls) {
        control->SaveToStream(AStream);
    }
}

void TSkinControl::ReadChild(uint16_t AID, TStream& AStream) {
    // Both node IDs are accepted here, but the node keeps 0x8100 and is saved with it.
    if (AID == OldNodeID) {
        AID = NodeID;
    }
    // The top bit tells nodes from values: 0x8100 has it set, ID 1 has it clear.
    if (AID & 0x8000) {
        if (AID != NodeID) {
            throw ESkinError(QStringLiteral("ID=%1 no es valido en TSkinControl.LoadFromStream()").arg(AID));
        }
        TDepthGuard depth;
        auto node = std::make_unique<TSkinControl>(FMemoryOptimize);
        node->SetID(AID);
        node->LoadFromStream(AStream);
        // Added only when fully read, so a node whose content raises an error is dropped whole.
        FControls.Add(std::move(node));
        return;
    }
    // With a repeated ID the last value read wins, in the place of the first.
    if (TSkinProperty* existing = FProperties.ItemsID(AID)) {
        existing->LoadFromStream(AStream);
        return;
    }
    auto property = std::make_unique<TSkinProperty>(FMemoryOptimize);
    property->SetID(AID);
    property->LoadFromStream(AStream);
    FProperties.Add(std::move(property));
}

void TSkinControl::LoadResources() {
    for (const auto& property : FProperties) {
        property->LoadResources();
    }
    for (const auto& control : FControls) {
        control->LoadResources();
    }
}

void TSkinControl::FreeResources() {
    for (const auto& property : FProperties) {
        property->FreeResources();
    }
    for (const auto& control : FControls) {
        control->FreeResources();
    }
}

void TSkinControl::Assign(const TSkinItem& ASource) {
    TSkinItem::Assign(ASource);
    if (auto* source = dynamic_cast<const TSkinControl*>(&ASource)) {
        FProperties.Assign(source->FProperties);
        FControls.Assign(source->FControls);
    }
}

void TSkinControl::Synchronize(const TSkinControl& ASource, bool ADelete) {
    FProperties.SynchronizeProperties(ASource.FProperties, ADelete);
    FControls.SynchronizeControls(ASource.FControls, ADelete);
}

// ---------------------------------------------------------------------------------------------------------
// TSkinAttyList

const TSkinAtty* TSkinAttyList::ItemsID(int AID) const {
    for (const auto& item : FItems) {
        if (item.ID == AID) {
            return &item;
        }
    }
    return nullptr;
}

namespace {

// Splits a dictionary line at tabs: empty fields dropped, leading spaces skipped, a quoted field (quotes
// kept) may hold tabs.
QStringList SplitAttyLine(const QString& ALine) {
    // Writing a tab as a bar, 7|"A|B"|String|20 gives four fields, the second with its quotes and
    // inner tab. Because empty fields vanish, 7||String|20 gives only three, and Load skips the
    // line.
    QStringList fields;
    int i = 0;
    const int n = ALine.size();
    while (i < n) {
        while (i < n && ALine[i] == QLatin1Char(' ')) {
            ++i;
        }
        QString field;
        if (i < n && (ALine[i] == QLatin1Char('"') || ALine[i] == QLatin1Char('\''))) {
            const QChar quote = ALine[i];
            const int close = ALine.indexOf(quote, i + 1);
            const int end = close < 0 ? n : close + 1;
            field = ALine.mid(i, end - i);
            i = end;
        }
        while (i < n && ALine[i] != QLatin1Char('\t')) {
            field += ALine[i++];
        }
        ++i;  // the tab
        if (!field.isEmpty()) {
            fields << field;
        }
    }
    return fields;
}

}  // namespace

void TSkinAttyList::Load(const QString& AFileName) {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    }
    static const char* const TypeNames[] = {"Integer", "Unsupported", "String", "Bitmap",
                                            "Boolean", "TColor",      "RTF"};
    for (QByteArray raw : file.readAll().split('\n')) {
        if (raw.endsWith('\r')) {
            raw.chop(1);
        }
        const QString line = Win1252Decode(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = SplitAttyLine(line);
        if (fields.size() < 4) {
            continue;
        }
        TSkinAtty atty;
        int len = 0;
        if (!TryStrToInt(fields[0], atty.ID) || !TryStrToInt(fields[3], len)) {
            continue;
        }
        QString name = fields[1];
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
            name = name.mid(1, name.size() - 2);
        }
        atty.Name = name;
        for (int t = 0; t < 7; ++t) {
            if (fields[2].compare(QLatin1String(TypeNames[t]), Qt::CaseInsensitive) == 0) {
                // The place in TypeNames fixes the code: String stands third and becomes 3, so
                // reordering the names would change the types read.
                atty.DataType = static_cast<uint8_t>(t + 1);
                break;
            }
        }
        atty.Len = static_cast<int16_t>(len);
        FItems.push_back(atty);
    }
}

// ---------------------------------------------------------------------------------------------------------
// TSkin

TSkin::TSkin() {
    FID = 0x8000;
}

TSkin::~TSkin() {
    // The values refer to the open files: free them first.
    FList.Clear();
    FResourceList.Clear();
}

void TSkin::SetMemoryOptimize(bool AValue) {
    if (AValue == FMemoryOptimize) {
        return;
    }
    FMemoryOptimize = AValue;
    if (AValue) {
        FreeResources();
    } else {
        LoadResources();
    }
}

// What is read is added to the content already there; a fresh skin needs Clear first.
void TSkin::LoadFromFile(const QString& AFileName) {
    FFileName = AFileName;
    auto file = std::make_unique<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
    try {
        LoadFromStream(*file);
    } catch (...) {
        // Items read before the error are already in the lists and refer to this file, so it has
        // to stay open.
        if (FMemoryOptimize) {
            FStreams.push_back(std::move(file));
        }
        throw;
    }
    if (FMemoryOptimize) {
        FStreams.push_back(std::move(file));
    }
}

void TSkin::LoadFromStream(TStream& AStream) {
    // The root has no parent that could read its ID, so it is read here before the shared loop
    // takes over.
    FID = ReadU16(AStream);
    TSkinItem::LoadFromStream(AStream);
}

void TSkin::SaveToFile(const QString& AFileName) {
    TFileStream file(AFileName, fmCreate);
    SaveToStream(file);
}

void TSkin::Clear() {
    FList.Clear();
    FAttyList.Clear();
    FResourceList.Clear();
    FFileName.clear();
}

void TSkin::WriteContent(TStream& AStream) {
    for (const auto& control : FList) {
        control->SaveToStream(AStream);
    }
    for (const auto& resource : FResourceList) {
        resource->SaveToStream(AStream);
    }
}

void TSkin::ReadChild(uint16_t AID, TStream& AStream) {
    if (AID == NodeID) {
        TDepthGuard depth;
        auto node = std::make_unique<TSkinControl>(FMemoryOptimize);
        node->SetID(AID);
        node->LoadFromStream(AStream);
        FList.Add(std::move(node));
        return;
    }
    if (AID & 0x8000) {
        throw ESkinError(QStringLiteral("ID=%1 no es valido en TSkin.LoadFromStream()").arg(AID));
    }
    // Unlike in a node, a repeated resource ID adds another value instead of reloading the first.
    auto property = std::make_unique<TSkinProperty>(FMemoryOptimize);
    property->SetID(AID);
    property->LoadFromStream(AStream);
    FResourceList.Add(std::move(property));
}

void TSkin::LoadResources() {
    for (const auto& control : FList) {
        control->LoadResources();
    }
    for (const auto& resource : FResourceList) {
        resource->LoadResources();
    }
}

void TSkin::FreeResources() {
    for (const auto& control : FList) {
        control->FreeResources();
    }
    for (const auto& resource : FResourceList) {
        resource->FreeResources();
    }
}

void TSkin::Synchronize(const TSkin& ASource, bool ADelete) {
    // Resources match only when ID and type agree: with ADelete, an integer with ID 5 here and a
    // string with ID 5 in the source means that the integer goes and the string is copied in.
    SynchronizeList(
        FResourceList, ASource.FResourceList, ADelete,
        [](const TSkinProperty& A, const TSkinProperty& B) { return A.ID() == B.ID() && A.DataType() == B.DataType(); },
        CopyProperty, [](TSkinProperty&, const TSkinProperty&) {});
    FList.SynchronizeControls(ASource.FList, ADelete);
}

}  // namespace brv
