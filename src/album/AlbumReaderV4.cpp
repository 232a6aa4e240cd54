/*
 * Turns a version 4 project file into the sheets, pages and layers of a new album in one forward
 * pass. LoadFromFile reads the header and hands over to ReadAlbum, which calls ReadSheet for each
 * sheet; that in turn calls ReadPage and ReadLayer, and ReadLayer passes on to the reader for the
 * layer's kind and then applies the corrections. The file has no index, so fields must be consumed
 * in stored order, even those whose value is dropped. Album-wide bleeds and page-number style, the
 * current sheet and its number, and the last crop travel between the methods in members. Album and
 * AlbumStorage must be set before loading. Cancelling raises nothing: it leaves the album filled
 * as far as reading got.
 */
#include "album/AlbumReaderV4.h"

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Storage.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Math.h"

#include <cstdlib>

namespace brv {

namespace {

// The type bytes as they stand in the file; the values belong to the format and cannot be
// renumbered.
enum : uint8_t {
    ltImageBox = 129,
    ltFrameBox = 130,
    ltRTFBox = 131,
    ltBarCodeBox = 132,
};

// The common picture codes that keep their EXIF orientation out of the program's own formats.
constexpr int32_t kNoOrientationFormat = 4097;
constexpr int32_t kOwnFormatsFrom = 10000;

const QString kEnvelopeNumber = QStringLiteral("%ENVELOPENUMBER%");

// The file's colours carry no alpha, so each one read here becomes fully opaque.
TAlphaColor ReadScreenColor(TObjectStorageReader& AReader) {
    return ColorToOpaqueAlphaColor(AReader.ReadTColor());
}

uint8_t ReadByte(TObjectStorageReader& AReader) {
    uint8_t value = 0;
    AReader.Read(&value, 1);
    return value;
}

// Only builds the exception; the callers throw it. They pass the position taken before the
// rectangle was read, so the message points at its first byte.
EProjectDamaged RectangleOutOfRange(int64_t AAt) {
    return EProjectDamaged(
        QStringLiteral("El proyecto antiguo está dañado: rectángulo fuera de rango en el byte %1").arg(AAt));
}

// A rectangle read from the file, its coordinates within the reach of any real sheet or photo, so that no
// later sum or product of them overflows; one beyond is a damaged file.
TRect ReadCheckedRect(TObjectStorageReader& AReader, TStream& AStream) {
    // 1048576 either way. A width is then at most about 2.1 million, so sums fit an int, but the
    // product of two such widths does not: ReadLayer computes the area in 64 bits for that reason.
    constexpr int kReach = 1 << 20;
    const int64_t at = AStream.Position();
    const TRect r = AReader.ReadTRect();
    for (const int v : {r.Left, r.Top, r.Right, r.Bottom}) {
        if (v < -kReach || v > kReach) {
            throw RectangleOutOfRange(at);
        }
    }
    return r;
}

TRect ReadStoredBox(TObjectStorageReader& AReader, TStream& AStream) {
    // Right and bottom were stored inclusive.
    TRect r = ReadCheckedRect(AReader, AStream);
    // A box stored as 0 to 99 becomes 0 to 100, so that Right - Left gives its real width of 100.
    // Photo crops do not pass through here; ReadFrameBox takes their edges as stored.
    ++r.Right;
    ++r.Bottom;
    return r;
}

// The mask of a decoration as 8-bit grey of the picture's size.
std::unique_ptr<TIEBitmap> GreyMask(TStream& AMask, int AWidth, int AHeight) {
    // A mask that cannot be decoded raises an exception that none of the callers swallows, so it
    // ends the whole load, unlike a photo that cannot be decoded.
    auto mask = std::make_unique<TIEBitmap>();
    TImageEnIO io(mask.get());
    AMask.SetPosition(0);
    if (!io.LoadFromStream(AMask)) {
        throw EIEImageError(io.LastError());
    }
    mask->SetPixelFormat(ie24RGB);
    // The mask may be stored at another size than its picture, while an alpha channel needs one
    // value for each pixel of the picture. Scaling is done in 24-bit colour, and grey comes last.
    if (mask->Width() != AWidth || mask->Height() != AHeight) {
        auto scaled = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
        mask->RenderToTIEBitmap(*scaled, 0, 0, AWidth, AHeight, 0, 0, mask->Width(), mask->Height(), false,
                                true, 255, rfFastLinear, ielNormal);
        mask = std::move(scaled);
    }
    mask->SetPixelFormat(ie8g);
    return mask;
}

// The box holds a photo with pixels. A kept photo file that cannot be decoded counts as none.
bool HasPhoto(TFrameBox& ABox) {
    try {
        return !ABox.Empty() && !ABox.Frame()->IsEmpty();
    } catch (const Exception&) {
        WriteLogException();
        return false;
    }
}

}  // namespace

void PageNumberPlacement(int AStyle, TPageNumberPosition& APosition, TPageNumberAlignment& AAlignment) {
    static constexpr TPageNumberAlignment kAlignments[] = {pnCenter, pnExternal, pnInternal, pnLeft, pnRight};
    if (AStyle == 0) {
        APosition = pnNone;
        return;
    }
    APosition = pnBottom;
    if (AStyle >= 1 && AStyle <= 5) {
        // Style 2 takes entry 1, pnExternal. A style such as 9 leaves the caller's alignment
        // alone, so the caller must pass in a meaningful value, as ReadPage does with the page's
        // own.
        AAlignment = kAlignments[AStyle - 1];
    }
}

// Needs FStream, so it may be called only while LoadFromFile is running.
void TAlbumReaderV4::Progress() {
    if (OnProgress) {
        OnProgress(this, FStream->Position(), FFileSize);
    }
}

// The stream is a local object that FStream merely points to, which is why each way out, normal or
// by exception, sets FStream back to null.
void TAlbumReaderV4::LoadFromFile(const QString& AFileName) {
    TFileStream file(AFileName, fmOpenRead | fmShareDenyWrite);
    FStream = &file;
    FFileSize = file.Size();
    FReader = std::make_unique<TObjectStorageReader>(file);
    try {
        Progress();
        ReadHeader();
        Progress();
        if (FFileVersion != 4) {
            throw Exception(QStringLiteral("Invalid version=%1. Expected version 4").arg(FFileVersion));
        }
        ReadAlbum();
    } catch (const EReadError& e) {
        // A file cut short, or a length that runs past its end.
        const int64_t at = file.Position();
        // The position for the message is taken from the local file object, which stays open until
        // this function is left.
        FStream = nullptr;
        throw EProjectDamaged(QStringLiteral("El proyecto antiguo está incompleto o dañado: no se puede leer "
                                             "en el byte %1 (%2)")
                                  .arg(at)
                                  .arg(e.Message()));
    } catch (...) {
        FStream = nullptr;
        throw;
    }
    FStream = nullptr;
    // Replaces the 1 and 0 that ReadAlbum sets. By the numbering rule of TAlbum, an album of 24
    // pages then carries the numbers 2 to 23. A cancelled load keeps the general values.
    if (!AlbumStorage->Canceling() && Album->ID() == 2) {
        Album->SetPageNumberFirst(2);
        Album->SetPageNumberLast(1);
    }
}

// Consumes exactly 20 bytes, 8 of signature and three int32, which leaves the stream at the
// album's first field.
void TAlbumReaderV4::ReadHeader() {
    char signature[8];
    FReader->Read(signature, sizeof signature);
    FFileVersion = FReader->ReadInteger();
    FReader->ReadInteger();  // the file size, not checked
    FCheckSum = FReader->ReadInteger();
}

// Refuses only negative counts. One that is too large shows itself later, when the loop using it
// runs past the end of the file and LoadFromFile reports the read error as damage.
int32_t TAlbumReaderV4::ReadCount(const char* AWhat) {
    const int64_t at = FStream->Position();
    const int32_t count = FReader->ReadInteger();
    if (count < 0) {
        throw EProjectDamaged(
            QStringLiteral("El proyecto antiguo está dañado: número de %1 no válido (%2) en el "
                           "byte %3")
                .arg(QLatin1String(AWhat))
                .arg(count)
                .arg(at));
    }
    return count;
}

std::unique_ptr<TMemoryStream> TAlbumReaderV4::ReadBlock(bool ASkip) {
    const int64_t at = FStream->Position();
    const int32_t size = FReader->ReadInteger();
    // Checked against the bytes left in the file before any memory is taken, so a damaged length
    // cannot ask for gigabytes. With 96 bytes left after the count, 96 is accepted and 97 is
    // refused.
    if (size < 0 || size > FFileSize - FStream->Position()) {
        throw EProjectDamaged(
            QStringLiteral("El proyecto antiguo está incompleto o dañado: bloque de %1 bytes "
                           "en el byte %2, el archivo tiene %3")
                .arg(size)
                .arg(at)
                .arg(FFileSize));
    }
    if (size == 0) {
        return nullptr;
    }
    if (ASkip) {
        // The bytes are stepped over rather than ignored, because the next field starts right
        // behind them.
        FStream->Seek(size, TSeekOrigin::soCurrent);
        return nullptr;
    }
    auto block = std::make_unique<TMemoryStream>();
    block->SetSize(size);
    FReader->Read(block->Memory(), size);
    block->SetPosition(0);
    return block;
}

void TAlbumReaderV4::ReadAlbum() {
    TObjectStorageReader& r = *FReader;
    Album->SetID(r.ReadInteger());
    Album->SetHORZSIZE(r.ReadInteger());
    Album->SetVERTSIZE(r.ReadInteger());
    Album->SetPixelsPerInch(r.ReadInteger());
    // Read and dropped, like the boolean after the page count: leaving either out would shift
    // every later field.
    r.ReadInteger();
    Album->SetWidth(r.ReadInteger());
    Album->SetHeight(r.ReadInteger());
    // The plain writer is used on purpose. SetNumberOfPages would try to add or free sheets to
    // reach the count, while here the sheets are about to come from the file.
    Album->StoreNumberOfPages(r.ReadInteger());
    r.ReadBoolean();
    Album->SetNumberOfPagesMin(r.ReadInteger());
    Album->SetNumberOfPagesMax(r.ReadInteger());
    Album->SetNumberOfPagesMul(r.ReadInteger());
    // The file holds the bleeds and the page-number style once for the album. They are kept in
    // members until ReadSheet and ReadPage copy them to each sheet and page.
    FBleedLeft = r.ReadInteger();
    FBleedTop = r.ReadInteger();
    FBleedRight = r.ReadInteger();
    FBleedBottom = r.ReadInteger();
    FPageNumberStyle = r.ReadInteger();
    Album->SetPageNumberFirst(1);
    Album->SetPageNumberLast(0);
    const int count = ReadCount("hojas");
    const int id = Album->ID();
    for (int i = 0; i < count; ++i) {
        // Must be set before ReadSheet, since FixBackText uses it to recognise the first sheet.
        FSheetNumber = i;
        TSheet* sheet = ReadSheet();
        // Added before the test for cancelling, so that a half-read sheet still belongs to the
        // album's list.
        Album->Sheets()->Add(sheet);
        if (AlbumStorage->Canceling()) {
            return;
        }
        TPageList* pages = sheet->Pages();
        // Overwrites the category that ReadPage took from the file, and does nothing for a page
        // the sheet does not have.
        const auto category = [&](int AIndex, int AValue) {
            if (AIndex < pages->Count()) {
                pages->Get(AIndex)->SetCategory(AValue);
            }
        };
        // With 10 sheets, sheet 0 gets categories 2 and 1, sheet 1 gets 3, sheets 2 to 8 get 4 on
        // both pages and sheet 9 gets 5. The order of the tests matters for an album of two
        // sheets: its last sheet is also sheet 1 and gets 3.
        if (id == 1) {
            if (i == 0) {
                category(0, 2);
                category(1, 1);
            } else if (i == 1) {
                category(0, 3);
            } else if (i == count - 1) {
                category(0, 5);
            } else {
                category(0, 4);
                category(1, 4);
            }
        } else if (id == 3 && i == 1 && pages->Count() > 0) {
            // The first page of the second sheet is moved to the right half: on a sheet 4000 wide
            // it spans 2000 to 4000 at full height.
            pages->Get(0)->SetBoundRect({sheet->Width() / 2, 0, sheet->Width(), sheet->Height()});
        }
        if (!Preview) {
            AlbumStorage->FreeResources();
        }
    }
}

TSheet* TAlbumReaderV4::ReadSheet() {
    TSheet* sheet = TAlbumObject::Create<TSheet>(AlbumStorage);
    // ReadLayer needs the current sheet as parent of its layers and for the size correction, so
    // this comes before any layer is read.
    FSheet = sheet;
    try {
        TObjectStorageReader& r = *FReader;
        sheet->SetWidth(r.ReadInteger());
        sheet->SetHeight(r.ReadInteger());
        sheet->SetAlphaColor(ReadScreenColor(r));
        r.ReadInteger();  // the category
        // Read in preview mode too. Photos are skipped there, so the stored thumbnail is kept as
        // the sheet's picture instead of being redrawn at the end.
        if (std::unique_ptr<TMemoryStream> thumbnail = ReadBlock(false)) {
            // A thumbnail that cannot be read is left out; it is only a preview of the sheet.
            TImageEnIO io(sheet->Thumbnail());
            if (!io.LoadFromStream(*thumbnail)) {
                sheet->Thumbnail()->FreeImage();
            }
        }
        sheet->SetBleedLeft(FBleedLeft);
        sheet->SetBleedTop(FBleedTop);
        sheet->SetBleedRight(FBleedRight);
        sheet->SetBleedBottom(FBleedBottom);
        sheet->SetFlags(0);
        const int pages = ReadCount("páginas");
        for (int i = 0; i < pages; ++i) {
            TPage* page = ReadPage();
            sheet->Pages()->Add(page);
            Progress();
            if (AlbumStorage->Canceling()) {
                // Returned half-read and without an exception; ReadAlbum adds the sheet and then
                // stops on the same test.
                return sheet;
            }
        }
        const int layers = ReadCount("capas");
        for (int i = 0; i < layers; ++i) {
            TLayer* layer = ReadLayer();
            sheet->Layers()->Add(layer);
            Progress();
            if (AlbumStorage->Canceling()) {
                return sheet;
            }
        }
        // The stored thumbnail was drawn by the old program at its own size: the sheet's own picture
        // replaces it, also where none was stored.
        if (!Preview) {
            sheet->RefreshThumbnail();
        }
    } catch (...) {
        FSheet = nullptr;
        TAlbumObject::Free(sheet);
        throw;
    }
    Progress();
    return sheet;
}

TPage* TAlbumReaderV4::ReadPage() {
    TPage* page = TAlbumObject::Create<TPage>(AlbumStorage);
    try {
        TObjectStorageReader& r = *FReader;
        page->SetNumber(r.ReadInteger());
        page->SetBoundRect(ReadStoredBox(r, *FStream));
        page->SetCategory(r.ReadInteger());
    } catch (...) {
        TAlbumObject::Free(page);
        throw;
    }
    page->SetRotation(0);
    // The old files name the number "%d"; the page draws the number where its format says "%1".
    page->SetPageNumberFormat(QStringLiteral("%1"));
    TStoredFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 12;
    font.Color = 0;
    font.Style = 1;  // bold
    page->SetFont(font);
    page->SetFlags(0);
    // Starts from the page's current values because PageNumberPlacement leaves the alignment
    // untouched for style 0 and for unknown styles.
    TPageNumberPosition position = page->PageNumberPosition();
    TPageNumberAlignment alignment = page->PageNumberAlignment();
    PageNumberPlacement(FPageNumberStyle, position, alignment);
    page->SetPageNumberPosition(position);
    page->SetPageNumberAlignment(alignment);
    return page;
}

TLayer* TAlbumReaderV4::ReadLayer() {
    WriteLog(QStringLiteral("TAlbumReaderV4.ReadLayer()"), 0);
    const int64_t at = FStream->Position();
    TObjectStorageReader& r = *FReader;
    const uint8_t type = ReadByte(r);
    TLayer* layer = nullptr;
    switch (type) {
        case ltImageBox:
            layer = TAlbumObject::Create<TImageBox>(AlbumStorage);
            break;
        case ltFrameBox:
            layer = TAlbumObject::Create<TFrameBox>(AlbumStorage);
            break;
        case ltRTFBox:
            layer = TAlbumObject::Create<TRTFBox>(AlbumStorage);
            break;
        case ltBarCodeBox:
            layer = TAlbumObject::Create<TBarCodeBox>(AlbumStorage);
            break;
        default:
            // Nothing after an unknown layer can be found again: the file cannot be read further.
            throw EProjectDamaged(
                QStringLiteral("El proyecto antiguo está dañado: tipo de capa %1 desconocido en "
                               "el byte %2")
                    .arg(type)
                    .arg(at));
    }
    layer->SetParent(FSheet);
    try {
        // Kept for the error below: by the time the area is tested, the stream already stands
        // behind the rectangle.
        const int64_t boxAt = FStream->Position();
        const TRect box = ReadStoredBox(r, *FStream);
        // Every layer is drawn into a picture of its own size as it is read: a box larger than the largest
        // picture the program takes is no real layer, and would cost gigabytes and seconds to draw.
        if (int64_t(std::abs(box.Width())) * std::abs(box.Height()) > IEPixelLimit()) {
            throw RectangleOutOfRange(boxAt);
        }
        const TAlphaColor color = ReadScreenColor(r);
        const bool locked = r.ReadBoolean();
        const bool invalid = r.ReadBoolean();
        layer->SetBoundRect(box);
        layer->SetAlphaColor(color);
        layer->SetRotation(0);
        layer->SetWidth(box.Width());
        layer->SetHeight(box.Height());
        // Clears the bits that the file decides, so that no default of the new layer survives, and
        // then sets them again. A locked layer also stays on top; an unlocked one can be selected,
        // moved and resized instead.
        TLayerFlags flags = layer->Flags() & ~TLayerFlags(lyInvalidContent | lyLocked | lySelectable |
                                                          lyMovable | lyResizable | lyStayOnTop);
        flags |= lyVisible;
        flags |= locked ? lyLocked | lyStayOnTop : lySelectable | lyMovable | lyResizable;
        if (invalid) {
            flags |= lyInvalidContent;
        }
        layer->SetFlags(flags);
        switch (type) {
            case ltFrameBox:
                // The returned layer must replace the pointer, since ReadFrameBox may have freed
                // the box it was given. If it throws, the box is still alive and is freed below.
                layer = ReadFrameBox(static_cast<TFrameBox*>(layer));
                break;
            case ltRTFBox:
                ReadRTFBox(*static_cast<TRTFBox*>(layer));
                break;
            case ltBarCodeBox:
                ReadBarCodeBox(*static_cast<TBarCodeBox*>(layer));
                break;
            // An image box has no part of its own in the file, so the next layer follows directly.
            default:
                break;
        }
    } catch (...) {
        TAlbumObject::Free(layer);
        throw;
    }
    // Asks the object and not the type byte, because the layer may no longer be the box created
    // above.
    if (auto* photoBox = dynamic_cast<TFrameBox*>(layer)) {
        FixCrop(*photoBox);
    }
    if (FSheet->FixResizedLayer(layer)) {
        AlbumStorage->ErrorList().Add(std::make_unique<TErrorItem>(0, 4, 0, QString(), layer));
    }
    FixBackText(layer);
    // Comes after all the corrections, so that the layer is updated with its final crop, size and
    // flags.
    if (layer->Modified()) {
        layer->Update();
    }
    return layer;
}

TLayer* TAlbumReaderV4::ReadFrameBox(TFrameBox* ABox) {
    TObjectStorageReader& r = *FReader;
    ABox->SetBorder(ReadByte(r));
    // The crop and the rotation are held in local variables, because the photo's EXIF orientation
    // may still change both before they are applied.
    TRect crop = ReadCheckedRect(r, *FStream);
    ABox->SetFrameAutoRotate(r.ReadBoolean());
    int rotation = r.ReadSmallInt();
    ABox->SetImageFillFlag(ReadByte(r));
    ABox->SetRed(r.ReadSmallInt());
    ABox->SetGreen(r.ReadSmallInt());
    ABox->SetBlue(r.ReadSmallInt());
    ABox->SetSaturation(r.ReadSmallInt());
    ABox->SetContrast(r.ReadSmallInt());
    ABox->SetMonocrome(r.ReadBoolean());
    ABox->SetNegative(r.ReadBoolean());
    const int lowResInfo = r.ReadInteger();
    const bool trimInfo = r.ReadBoolean();
    ABox->SetName(r.ReadString());
    // Set before the early returns below, so that FixCrop sees the crop of a box that ends up
    // without a photo and can clear that box.
    FCrop = crop;

    // A preview reads no pictures.
    std::unique_ptr<TMemoryStream> picture = ReadBlock(Preview);
    // Both blocks are passed before any return, or the next layer would be read from the middle of
    // a picture. Without a picture the mask has no use and is only skipped.
    std::unique_ptr<TMemoryStream> mask = ReadBlock(Preview || picture == nullptr);
    if (Preview) {
        return ABox;
    }
    if (picture == nullptr) {
        ABox->SetInvalidContent(true);
        return ABox;
    }

    if (mask != nullptr) {
        // A decoration: a locked picture with its transparency, shown from the layer's own bitmap.
        TImageBox* decoration = TAlbumObject::Create<TImageBox>(AlbumStorage);
        try {
            decoration->Assign(*ABox);
            decoration->SetParent(FSheet);
            TIEBitmap* bitmap = decoration->Bitmap();
            TImageEnIO io(bitmap);
            if (!io.LoadFromStream(*picture)) {
                throw EIEImageError(io.LastError());
            }
            bitmap->ReplaceAlphaChannel(GreyMask(*mask, bitmap->Width(), bitmap->Height()));
            bitmap->AlphaChannel()->SetFull(false);
            decoration->SetFlags(lyLocked | lyVisible | lyStayOnTop);
            // The bitmap has just been filled directly, so ReadLayer need not call Update unless a
            // later correction marks the layer again.
            decoration->SetModified(false);
        } catch (...) {
            TAlbumObject::Free(decoration);
            throw;
        }
        // Freed only once the decoration is complete. On an exception before this, the box stays
        // with ReadLayer, which frees it.
        TAlbumObject::Free(ABox);
        return decoration;
    }

    TImageEnIO io;
    // The width and height are wanted as stored, since the crop is converted from them by hand
    // below.
    io.Params().EnableAdjustOrientation = false;
    if (!io.ParamsFromStream(*picture) || io.Aborting() || io.Params().FileType == ioUnknown) {
        return ABox;  // not a picture: the box stays without photo
    }
    const int32_t format = io.Params().FileType;
    const int orientation = io.Params().EXIF_Orientation;
    // EXIF orientations 5 to 8 are those that exchange width and height; for lower values the crop
    // and rotation stay as read.
    if (format != kNoOrientationFormat && format < kOwnFormatsFrom && orientation >= 5) {
        // The crop refers to the photo as stored; the photo is shown turned by its orientation.
        const int W = io.Params().Width;
        const int H = io.Params().Height;
        const TRect c = crop;
        WriteLogFmt(QStringLiteral("FileType=%d EXIF_Orientation=%d ImageRotation=%d Trim=(%d,%d,%d,%d)"),
                    {format, orientation, rotation, c.Left, c.Top, c.Right, c.Bottom}, 0);
        switch (orientation) {
            case 5:
                rotation -= 90;
                crop = {W - c.Right, c.Top, W - c.Left, c.Bottom};
                break;
            case 6:
                rotation += 90;
                // A quarter turn clockwise takes a point (x, y) to (H - y, x). On a 4000 x 3000
                // photo the crop (100, 200, 1100, 900) becomes (2100, 100, 2800, 1100): 1000 x 700
                // turns into 700 x 1000.
                crop = {H - c.Bottom, c.Left, H - c.Top, c.Right};
                break;
            case 7:
                rotation += 90;
                crop = {W - c.Right, c.Top, W - c.Left, c.Bottom};
                break;
            case 8:
                rotation -= 90;
                // The opposite turn takes (x, y) to (y, W - x): the same crop becomes (200, 2900,
                // 900, 3900).
                crop = {c.Top, W - c.Right, c.Bottom, W - c.Left};
                break;
            default:
                break;
        }
    }
    // Reading the parameters moved the stream; the photo has to be loaded from its first byte.
    picture->SetPosition(0);
    bool loaded = false;
    try {
        loaded = ABox->LoadFromStream(*picture);
    } catch (const Exception&) {
        WriteLogException();
    }
    if (loaded) {
        ABox->SetTrim(crop);
        ABox->SetFrameRotation(rotation);
        ABox->SetLowResInfo(lowResInfo);
        ABox->SetTrimInfo(trimInfo);
        // From here on the crop refers to the photo as shown, which is what FixCrop measures it
        // against.
        FCrop = crop;
    } else {
        // An empty crop makes FixCrop leave the box alone.
        FCrop = TRect();
    }
    if (!HasPhoto(*ABox)) {
        ABox->SetInvalidContent(true);
    }
    return ABox;
}

void TAlbumReaderV4::ReadRTFBox(TRTFBox& ABox) {
    TObjectStorageReader& r = *FReader;
    ABox.SetMarginLeft(r.ReadInteger());
    ABox.SetMarginTop(r.ReadInteger());
    ABox.SetMarginRight(r.ReadInteger());
    ABox.SetMarginBottom(r.ReadInteger());
    TLFont& font = ABox.Font();
    font.Name = r.ReadString();
    font.Color = ResolveColor(r.ReadTColor());
    font.Height = r.ReadInteger();
    font.Style = ReadByte(r);
    ABox.SetAlignment(ReadByte(r));
    const QByteArray data = r.ReadBytes();
    ABox.SetData(data);
    r.ReadSmallInt();
    // ReadLayer has set the rotation to 0, so this gives 90, the value by which FixBackText later
    // recognises the text.
    if (r.ReadInteger() == 1) {
        ABox.SetRotation(ABox.Rotation() + 90);
        // The text is laid out unturned: its size follows the box turned back.
        ABox.FixResizeLayer();
    }
    ABox.SetTransparent(false);
    if (data.isEmpty()) {
        ABox.SetInvalidContent(true);
    }
}

void TAlbumReaderV4::ReadBarCodeBox(TBarCodeBox& ABox) {
    TObjectStorageReader& r = *FReader;
    ABox.Angle = r.ReadInteger();
    ABox.AlphaBackground = ReadScreenColor(r);
    ABox.BandWidth = r.ReadInteger();
    // Stored as an int32, of which only the low byte counts: 257 would give 1. The slope is
    // treated the same way.
    ABox.Barcode = r.ReadInteger() & 0xFF;
    ABox.Checksum = r.ReadBoolean();
    ABox.AlphaColorBar = ReadScreenColor(r);
    ABox.LineWidth = r.ReadInteger();
    ABox.Ratio = r.ReadDouble();
    ABox.Slope = r.ReadInteger() & 0xFF;
    ABox.Transparent = r.ReadBoolean();
    ABox.SetName(r.ReadString());
    // The old files keep no value: the box shows the sample until the order fills it.
    if (ABox.Name() == kEnvelopeNumber) {
        ABox.SetValue(QStringLiteral("B1234567890C"));
    }
}

void TAlbumReaderV4::FixCrop(TFrameBox& ABox) {
    // Locked boxes and boxes already in a fill mode keep their crop. The correction sets the fill
    // flag itself, so it would not be applied twice.
    if (ABox.Locked() || ABox.ImageFillFlag() != 0) {
        return;
    }
    const TRect crop = FCrop;
    if (crop.IsEmpty()) {
        return;
    }
    // Tested before the calculation, which divides by the photo's width and height.
    if (!HasPhoto(ABox)) {
        // A crop without a photo to show it in.
        ABox.Clear();
        return;
    }
    TLayerImage* photo = ABox.Frame();
    // The smallest area of the box's proportions around the crop, widened to the photo's proportions and
    // centred on the old crop.
    const int W = ABox.Right() - ABox.Left();
    const int H = ABox.Bottom() - ABox.Top();
    // For a 400 x 300 box, a 3000 x 2000 photo and the crop (50, 50, 150, 150): a = 100 gives b =
    // 75, less than the crop's 100, so b = 100 and a = 133. At the photo's proportions that is
    // less than 100 high, so c = 100 and a = 150. Centred on the old crop, the result is (25, 50,
    // 175, 150).
    int a = crop.Width();
    int b = MulDiv(a, H, W);
    if (b < crop.Height()) {
        b = crop.Height();
        a = MulDiv(b, W, H);
    }
    int c = MulDiv(a, photo->Height(), photo->Width());
    if (c < b) {
        c = b;
        a = MulDiv(b, photo->Width(), photo->Height());
    }
    const int left = (crop.Left + crop.Right - a) / 2;
    const int top = (crop.Top + crop.Bottom - c) / 2;
    ABox.SetTrim({left, top, left + a, top + c});
    ABox.SetImageFillFlag(1);
    AlbumStorage->ErrorList().Add(std::make_unique<TErrorItem>(0, 3, 0, QString(), &ABox));
}

// Acts only on a text turned by 90 degrees on the first sheet of an album with ID 1 or 3. It must
// run after ReadRTFBox, which sets the rotation and makes the box opaque, and after ReadLayer has
// set the flags, since it overrides both the opacity and the flags.
void TAlbumReaderV4::FixBackText(TLayer* ALayer) {
    const int id = Album->ID();
    auto* text = dynamic_cast<TRTFBox*>(ALayer);
    if ((id != 1 && id != 3) || FSheetNumber != 0 || text == nullptr || text->Rotation() != 90) {
        return;
    }
    text->SetName(QStringLiteral("%BACK%"));
    text->SetStayOnTop(true);
    text->SetMovable(false);
    text->SetResizable(false);
    text->SetTransparent(true);
}

}  // namespace brv
