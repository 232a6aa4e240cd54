// Readers of the record layouts older than the ones written today. Each older record is rewritten in the
// current layout, with the conversions its version needs, and then read by the current reader, so that a
// layout is described once for writing and once per older version here. Every field is read through the
// checked field reader; counts and lengths are tested against what the record holds.
//
// Which versions have a layout: album 5 (and 0), 6, 7, 8, 10 to 13; sheet 5, 6, 7, 8, 10, 11, 13; page 5,
// 7; layer 5 and 6, 7 and 8, 9, 10, 11; shadow 9; frame-box mask 5. A record of version V from 6 up is
// read with the layout of min(V, 14) when its class has exactly that layout; otherwise it is not read and
// the object keeps the values of a new one. Versions 1 to 4 and negative ones are refused.
#include "album/Album.Layers.FrameBox.FrameBoxMask.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.Internal.h"
#include "album/Album.Storage.h"
#include "album/AlbumReaderV4.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.Styles.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IETypes.h"

#include <algorithm>
#include <initializer_list>

namespace brv {

namespace {

bool HasLayout(std::initializer_list<int> ALayouts, int AVersion) {
    return std::find(ALayouts.begin(), ALayouts.end(), AVersion) != ALayouts.end();
}

int64_t Remaining(TStream& AStream) {
    return AStream.Size() - AStream.Position();
}

// Copies an image field (type, size, data) without decoding it.
void CopyImageField(TStream& AStream, TObjectStorageWriter& AWriter) {
    TObjectStorageReader reader(AStream);
    const int32_t type = reader.ReadInteger();
    const int32_t size = reader.ReadInteger();
    if (size < 0 || size > Remaining(AStream)) {
        throw EReadError(QStringLiteral("Invalid image size %1").arg(size));
    }
    AWriter.WriteInteger(type);
    AWriter.WriteInteger(size);
    QByteArray data(size, Qt::Uninitialized);
    reader.Read(data.data(), size);
    AWriter.Write(data.constData(), size);
}

TAlphaColor ReadScreenColor(TObjectStorageReader& AReader) {
    return ColorToOpaqueAlphaColor(AReader.ReadTColor());
}

}  // namespace

int TCustomAlbumStorage::ConvertCoverType(int AProductID, int ACoverType) {
    if (ACoverType == 0 && !HasLayout({2, 8, 9, 11, 44}, AProductID)) {
        return 0;
    }
    if (CatalogueManager == nullptr || !CatalogueManager->Exist<TProduct>(AProductID)) {
        return 0;
    }
    TProduct* product = CatalogueManager->Find<TProduct>(AProductID);
    TProductCover* cover = product != nullptr ? product->Covers().FindByCoverType(ACoverType) : nullptr;
    if (cover == nullptr) {
        // The catalogue no longer has that cover: the project opens without one.
        WriteLog(QStringLiteral("ConvertCoverType Product=%1 CoverType=%2 not found")
                     .arg(AProductID)
                     .arg(ACoverType),
                 2);
        return 0;
    }
    return cover->ID();
}

int TCustomAlbumStorage::ConvertStyleID(int AProductID, int AStyleID) {
    if (AStyleID == 0 || AStyleID == -1) {
        return AStyleID;
    }
    TProduct* product = CatalogueManager != nullptr && CatalogueManager->Exist<TProduct>(AProductID)
                            ? CatalogueManager->Find<TProduct>(AProductID)
                            : nullptr;
    TProductStyle* style = product != nullptr ? product->Styles().FindByStyleID(AStyleID) : nullptr;
    if (style == nullptr) {
        WriteLog(QStringLiteral("Product=%1 StyleID=%2 not found").arg(AProductID).arg(AStyleID), 2);
        return 0;
    }
    return style->ID();
}

void TCustomAlbumStorage::UpgradeAlbum(TObjectStorageReader& AReader, TObjectStorageWriter& AWriter,
                                       int AVersion) {
    // ID, HORZSIZE, VERTSIZE, PixelsPerInch, a skipped int, Width, Height.
    int head[7];
    for (int& value : head) {
        value = AReader.ReadInteger();
    }
    const int id = head[0];
    // The current layout's fields after Height, with the values of a new album.
    int pageFirst = 1, pageLast = 0, pagesMin = 0, pagesMax = 0, pagesMul = 0, styleID = 0, enhancement = 0,
        backSize = 0, paperSize = 0, coverID = 0, colorID = 0, canvasFrameID = 0, foldID = 0, optionA = 0,
        paperSurface = 0, pages = 0;
    if (AVersion <= 10) {
        pages = AReader.ReadInteger();
        if (AVersion <= 6) {
            AReader.ReadBoolean();
        }
        pageFirst = AReader.ReadInteger();
        pageLast = AReader.ReadInteger();
        pagesMin = AReader.ReadInteger();
        pagesMax = AReader.ReadInteger();
        pagesMul = AReader.ReadInteger();
        if (AVersion <= 6) {
            FBleedLeft = AReader.ReadInteger();
            FBleedTop = AReader.ReadInteger();
            FBleedRight = AReader.ReadInteger();
            FBleedBottom = AReader.ReadInteger();
            FPageNumberStyle = AReader.ReadInteger();
        }
        if (AVersion >= 6) {
            coverID = ConvertCoverType(id, AReader.ReadInteger());
            backSize = AReader.ReadInteger();
        }
        if (AVersion >= 8) {
            styleID = ConvertStyleID(id, AReader.ReadInteger());
        }
        if (AVersion >= 10) {
            enhancement = AReader.ReadInteger();
        }
    } else {
        pageFirst = AReader.ReadInteger();
        pageLast = AReader.ReadInteger();
        pagesMin = AReader.ReadInteger();
        pagesMax = AReader.ReadInteger();
        pagesMul = AReader.ReadInteger();
        styleID = AReader.ReadInteger();
        enhancement = AReader.ReadInteger();
        backSize = AReader.ReadInteger();
        coverID = AReader.ReadInteger();
        colorID = AReader.ReadInteger();
        canvasFrameID = AReader.ReadInteger();
        if (AVersion >= 12) {
            foldID = AReader.ReadInteger();
        }
        if (AVersion >= 13) {
            paperSize = AReader.ReadInteger();
        }
        paperSurface = AReader.ReadInteger();
        pages = AReader.ReadInteger();
    }
    const int sheets = AReader.ReadInteger();
    for (int value : head) {
        AWriter.WriteInteger(value);
    }
    for (int value :
         {pageFirst, pageLast, pagesMin, pagesMax, pagesMul, styleID, enhancement, backSize, paperSize,
          coverID, colorID, canvasFrameID, foldID, optionA, paperSurface, pages, sheets}) {
        AWriter.WriteInteger(value);
    }
}

void TCustomAlbumStorage::UpgradeSheet(TStream& AStream, TObjectStorageWriter& AWriter, int AVersion) {
    TObjectStorageReader reader(AStream);
    const int width = reader.ReadInteger();
    const int height = reader.ReadInteger();
    int pixelFormat = ie24RGB;
    int bleeds[4] = {0, 0, 0, 0};
    int rotation = 0, quantity = 1, fill = 1, par = 0;
    if (AVersion >= 8) {
        pixelFormat = reader.ReadInteger();
    }
    const TAlphaColor color = AVersion >= 13 ? reader.ReadTAlphaColor() : ReadScreenColor(reader);
    if (AVersion <= 7) {
        reader.ReadInteger();
    }
    if (AVersion == 5) {
        // Sheets of version 5 take the album's bleeds.
        LoadResources(Album());
        bleeds[0] = FBleedLeft;
        bleeds[1] = FBleedTop;
        bleeds[2] = FBleedRight;
        bleeds[3] = FBleedBottom;
    } else {
        for (int& bleed : bleeds) {
            bleed = reader.ReadInteger();
        }
    }
    if (AVersion >= 7) {
        rotation = reader.ReadInteger();
    }
    if (AVersion >= 10) {
        quantity = reader.ReadInteger();
        fill = reader.ReadInteger();
        par = reader.ReadInteger();
    }
    for (int value : {width, height, 0, pixelFormat}) {
        AWriter.WriteInteger(value);
    }
    AWriter.WriteTAlphaColor(color);
    for (int value : {bleeds[0], bleeds[1], bleeds[2], bleeds[3], rotation, quantity, fill, par}) {
        AWriter.WriteInteger(value);
    }
    CopyImageField(AStream, AWriter);
    uint32_t flags = static_cast<uint32_t>(reader.ReadInteger());
    if (AVersion <= 8) {
        flags = (flags & ~4u) | ((flags & 2u) << 1);  // bit 2 becomes a copy of bit 1
    } else if (AVersion == 10) {
        flags |= (flags & 2u) << 1;  // bit 2 set with bit 1, else as stored
    }
    AWriter.WriteInteger(static_cast<int32_t>(flags));
    AWriter.WriteInteger(reader.ReadInteger());
    AWriter.WriteInteger(reader.ReadInteger());
}

void TCustomAlbumStorage::UpgradePage(TStream& AStream, TObjectStorageWriter& AWriter, int AVersion) {
    TObjectStorageReader reader(AStream);
    for (int i = 0; i < 5; ++i) {  // Number and the rectangle
        AWriter.WriteInteger(reader.ReadInteger());
    }
    for (int i = 0; i < 4; ++i) {  // margins
        AWriter.WriteInteger(0);
    }
    if (AVersion == 5) {
        LoadResources(Album());
        TPage page;  // the values of a new page
        TPageNumberPosition position = pnBottom;
        TPageNumberAlignment alignment = page.PageNumberAlignment();
        PageNumberPlacement(FPageNumberStyle, position, alignment);
        AWriter.WriteInteger(0);  // rotation
        AWriter.WriteInteger(position);
        AWriter.WriteInteger(alignment);
        AWriter.WriteString(QStringLiteral("%1"));
        TStoredFont font;
        font.Name = QStringLiteral("Arial");
        font.Size = 10;
        font.Color = 0;
        font.Style = 0;
        AWriter.WriteTFont(font);
    } else {
        AWriter.WriteInteger(reader.ReadInteger());  // rotation
        AWriter.WriteInteger(reader.ReadInteger());  // position
        AWriter.WriteInteger(reader.ReadInteger());  // alignment
        AWriter.WriteString(reader.ReadString());
        // A font stored as a 60-byte LOGFONTA record is followed by exactly the two ints of the record's
        // end. Records here sit in padded blocks, so a remainder of 68 or more whose first int is not the
        // font field's version (1) is taken for one too.
        TStoredFont font;
        const int64_t remaining = Remaining(AStream);
        int32_t first = 0;
        if (remaining >= 4) {
            const int64_t at = AStream.Position();
            AStream.ReadBuffer(&first, 4);
            AStream.SetPosition(at);
        }
        if (remaining == 68 || (remaining >= 68 && first != 1)) {
            reader.ReadLogFont(font);
        } else {
            reader.ReadTFont(font);
        }
        AWriter.WriteTFont(font);
    }
    AWriter.WriteInteger(reader.ReadInteger());  // category
    AWriter.WriteInteger(reader.ReadInteger());  // flags
}

void TCustomAlbumStorage::UpgradeLayer(TStream& AStream, TStream& ATarget, TLayer& ALayer, int AVersion) {
    TObjectStorageReader reader(AStream);
    TObjectStorageWriter writer(ATarget);
    const QString name = reader.ReadString();
    int box[4];
    for (int& value : box) {
        value = reader.ReadInteger();
    }
    int width = 0, height = 0;
    if (AVersion >= 7) {
        width = reader.ReadInteger();
        height = reader.ReadInteger();
    }
    int rotation = reader.ReadInteger();
    const TAlphaColor color = ReadScreenColor(reader);
    const int transparency = reader.ReadInteger();
    const int operation = reader.ReadInteger();
    TMemoryStream picture;
    {
        TObjectStorageWriter pictureWriter(picture);
        CopyImageField(AStream, pictureWriter);
    }
    const int flags = reader.ReadInteger();
    const int shadow = AVersion >= 9 ? reader.ReadInteger() : 0;
    const bool modified = reader.ReadBoolean();

    // The kind part, rewritten in its current layout.
    TMemoryStream part;
    TObjectStorageWriter partWriter(part);
    QString layerName = name;
    const TAlbumLayerKind* kind = FindAlbumLayerKind(&ALayer);
    switch (kind != nullptr ? kind->ClassID : 0) {
        case cidFrameBox: {
            partWriter.WriteInteger(reader.ReadInteger());  // the photo
            partWriter.WriteInteger(reader.ReadInteger());  // the mask
            partWriter.WriteInteger(reader.ReadInteger());  // Border
            partWriter.WriteTRect(reader.ReadTRect());      // Trim
            partWriter.WriteBoolean(reader.ReadBoolean());  // FrameAutoRotate
            for (int i = 0; i < 7;
                 ++i) {  // FrameRotation, ImageFillFlag, Red, Green, Blue, Contrast, Saturation
                partWriter.WriteInteger(reader.ReadInteger());
            }
            partWriter.WriteBoolean(reader.ReadBoolean());                       // Monocrome
            partWriter.WriteBoolean(reader.ReadBoolean());                       // Negative
            partWriter.WriteInteger(AVersion >= 10 ? reader.ReadInteger() : 0);  // RequestImageEnhancement
            int lowRes = reader.ReadInteger();
            if (AVersion <= 7 && lowRes != 0) {
                ++lowRes;  // older files counted the resolution classes from 0
            }
            partWriter.WriteInteger(lowRes);
            partWriter.WriteBoolean(reader.ReadBoolean());  // TrimInfo
            break;
        }
        case cidImageBox:
            // Versions 5 and 6 keep the picture only as the layer's rendered picture: the box is read
            // without an image object and then takes that picture as its own (ConvertImageBox).
            partWriter.WriteInteger(AVersion >= 7 ? reader.ReadInteger() : 0);
            break;
        case cidRTFBox: {
            for (int i = 0; i < 5; ++i) {  // margins, Alignment
                partWriter.WriteInteger(reader.ReadInteger());
            }
            partWriter.WriteBytes(reader.ReadBytes());
            if (reader.ReadInteger() == 1) {
                rotation = 90;
            }
            partWriter.WriteInteger(0);
            partWriter.WriteBoolean(reader.ReadBoolean());                      // Transparent
            partWriter.WriteInteger(AVersion >= 9 ? reader.ReadInteger() : 0);  // PageCount
            break;
        }
        case cidBarCodeBox: {
            partWriter.WriteInteger(reader.ReadInteger());  // Angle
            partWriter.WriteTAlphaColor(ReadScreenColor(reader));
            partWriter.WriteInteger(reader.ReadInteger());  // BandWidth
            const int16_t barcode = reader.ReadSmallInt();
            partWriter.WriteSmallInt(barcode);
            partWriter.WriteBoolean(reader.ReadBoolean());  // Checksum
            partWriter.WriteTAlphaColor(ReadScreenColor(reader));
            partWriter.WriteInteger(reader.ReadInteger());    // LineWidth
            partWriter.WriteDouble(reader.ReadDouble());      // Ratio
            partWriter.WriteSmallInt(reader.ReadSmallInt());  // Slope
            partWriter.WriteTPoint(reader.ReadTPoint());      // Space
            partWriter.WriteBoolean(reader.ReadBoolean());    // Transparent
            partWriter.WriteString(reader.ReadString());      // Value
            if (layerName.isEmpty() && barcode == 1) {
                layerName = QStringLiteral("%LOCALPRODUCTCODE%");
            } else if (layerName.isEmpty() && barcode == 8) {
                layerName = QStringLiteral("%ENVELOPENUMBER%");
            }
            break;
        }
        case cidGradientBox: {
            if (AVersion <= 6) {
                const TAlphaColor start = ReadScreenColor(reader);
                const TAlphaColor end = ReadScreenColor(reader);
                partWriter.WriteInteger(2);
                partWriter.WriteInteger(0);
                partWriter.WriteTAlphaColor(start);
                partWriter.WriteInteger(100);
                partWriter.WriteTAlphaColor(end);
            } else {
                const int32_t count = reader.ReadInteger();
                if (count < 0 || static_cast<int64_t>(count) * 8 > Remaining(AStream)) {
                    throw EReadError(QStringLiteral("Invalid colour count %1").arg(count));
                }
                partWriter.WriteInteger(count);
                for (int i = 0; i < count; ++i) {
                    partWriter.WriteInteger(reader.ReadInteger());
                    partWriter.WriteTAlphaColor(AVersion >= 11 ? reader.ReadTAlphaColor()
                                                               : ReadScreenColor(reader));
                }
            }
            partWriter.WriteInteger(reader.ReadInteger());  // Direction
            break;
        }
        case cidBrushBox:
            CopyImageField(AStream, partWriter);
            break;
        case cidProductMaskBox:
            partWriter.WriteTRect(AVersion >= 10 ? reader.ReadTRect() : TRect());
            break;
        default:
            break;
    }
    if (AVersion <= 6) {
        // The size is derived from the box by the rotation.
        if (rotation == 0 || rotation == 180) {
            width = box[2] - box[0];
            height = box[3] - box[1];
        } else if (rotation == 90 || rotation == 270) {
            height = box[2] - box[0];
            width = box[3] - box[1];
        }
    }
    writer.WriteString(layerName);
    for (int value : {box[0], box[1], box[2], box[3], width, height, rotation}) {
        writer.WriteInteger(value);
    }
    writer.WriteTAlphaColor(color);
    writer.WriteInteger(transparency);
    writer.WriteInteger(operation);
    picture.SetPosition(0);
    ATarget.CopyFrom(picture, picture.Size());
    writer.WriteInteger(flags);
    writer.WriteInteger(shadow);
    writer.WriteBoolean(modified);
    part.SetPosition(0);
    ATarget.CopyFrom(part, part.Size());
}

void TCustomAlbumStorage::ConvertImageBox(TImageBox& ABox) {
    if (ABox.CachedBitmap().IsEmpty()) {
        return;  // nothing was stored: the box stays empty
    }
    auto image = std::make_unique<TLayerImage>();
    image->Assign(ABox.CachedBitmap());
    TLayerImage* raw = image.get();
    // The new picture is a change to write with the box, not one of the user's.
    const bool modified = FModified;
    AddObject(std::move(image));
    FModified = modified;
    ABox.SetImage(raw);
    KeepConverted(&ABox);
}

void TCustomAlbumStorage::ReadLegacyObject(TStream& AStream, TStoredObject* AObject, int AVersion) {
    if (AVersion < 0 || (AVersion >= 1 && AVersion <= 4)) {
        throw Exception(QStringLiteral("ObjectVersion %1 Invalid").arg(AVersion));
    }
    const int version = AVersion == 0 ? 5 : std::min(AVersion, 14);
    TMemoryStream current;
    TObjectStorageWriter writer(current);
    const auto readCurrent = [&](auto& AReadRecord) {
        current.SetPosition(0);
        AReadRecord(current);
    };
    if (auto* album = dynamic_cast<TAlbum*>(AObject)) {
        if (!HasLayout({5, 6, 7, 8, 10, 11, 12, 13}, version)) {
            return;
        }
        TObjectStorageReader reader(AStream);
        UpgradeAlbum(reader, writer, version);
        auto read = [&](TStream& s) { album->ReadRecord(s, TAlbum::kRecordVersion); };
        readCurrent(read);
    } else if (auto* sheet = dynamic_cast<TSheet*>(AObject)) {
        if (!HasLayout({5, 6, 7, 8, 10, 11, 13}, version)) {
            return;
        }
        UpgradeSheet(AStream, writer, version);
        auto read = [&](TStream& s) { sheet->ReadRecord(s, TSheet::kRecordVersion); };
        readCurrent(read);
    } else if (auto* page = dynamic_cast<TPage*>(AObject)) {
        if (!HasLayout({5, 7}, version)) {
            return;
        }
        UpgradePage(AStream, writer, version);
        auto read = [&](TStream& s) { page->ReadRecord(s, TPage::kRecordVersion); };
        readCurrent(read);
    } else if (auto* layer = dynamic_cast<TLayer*>(AObject)) {
        if (!HasLayout({5, 6, 7, 8, 9, 10, 11}, version)) {
            return;
        }
        UpgradeLayer(AStream, current, *layer, version);
        auto read = [&](TStream& s) { ReadTLayer(s, *layer, kLayerRecordVersion); };
        readCurrent(read);
        auto* box = dynamic_cast<TImageBox*>(layer);
        if (version <= 6 && box != nullptr && FindAlbumLayerKind(layer)->ClassID == cidImageBox) {
            ConvertImageBox(*box);
        }
    } else if (auto* shadow = dynamic_cast<TLayerShadow*>(AObject)) {
        if (version != 9) {
            if (version == 5) {
                TObjectStorage::ReadObject(AStream, AObject, AVersion);
            }
            return;
        }
        shadow->ReadRecord(AStream, TLayerShadow::kRecordVersion);
    } else if (auto* mask = dynamic_cast<TFrameBoxMask*>(AObject)) {
        if (version != 5) {
            return;
        }
        // The first layout kept no name; the rest is the current one.
        writer.WriteString(QString());
        if (AStream.Size() > AStream.Position()) {
            current.CopyFrom(AStream, AStream.Size() - AStream.Position());
        }
        auto read = [&](TStream& s) { mask->ReadRecord(s, TFrameBoxMask::kRecordVersion); };
        readCurrent(read);
    } else if (version == 5) {
        TObjectStorage::ReadObject(AStream, AObject, AVersion);
    }
}

}  // namespace brv
