/*
 * Connects a borrowed bitmap and one parameter record to the codecs registered for each file type.
 * The loading and parameter calls all end in Read, which finds the codec, runs it, and then brings
 * the pixel format and orientation to what the caller asked for. Read turns most exceptions into a
 * False result with LastError, while the save calls let them through. FParams is shared by both
 * directions: a read refills it, and the next save takes its settings from it.
 */
#include "platform/imagepack/IEIO.h"

#include <new>

#include "platform/imagepack/IEExif.h"

namespace brv {

bool TImageEnIO::Read(TStream& stream, int32_t fileType, bool paramsOnly) {
    FAborting = false;
    FLastError.clear();
    FParams.ResetInfo();
    try {
        if (!paramsOnly && !FBitmap)
            throw EIEImageError(QStringLiteral("No hay imagen asociada"));
        // Only an unknown type is detected from the content; a type given by the caller is used as
        // it is.
        if (fileType == ioUnknown)
            fileType = FindStreamFormat(stream);
        std::optional<TIEFileFormatInfo> info = IEFileFormatGetInfo(fileType);
        if (fileType == ioUnknown || !info || !info->ReadFunction) {
            throw EIEImageError(QStringLiteral("Formato de imagen no reconocido"));
        }
        TIEReadOptions options;
        options.ParamsOnly = paramsOnly;
        options.NativePixelFormat = NativePixelFormat && fileType != ioRAW;
        // Codecs take a bitmap by reference, so a parameter read without an attached bitmap gets
        // this empty one.
        TIEBitmap none;
        TIEBitmap& bitmap = FBitmap ? *FBitmap : none;
        info->ReadFunction(stream, bitmap, FParams, options);
        FParams.FileType = fileType;
        if (paramsOnly)
            return true;
        if (!options.NativePixelFormat && bitmap.PixelFormat() != ie24RGB)
            bitmap.SetPixelFormat(ie24RGB);
        // The program's own formats, numbered from 10001, and camera RAW are left unturned.
        // Orientation 1 is already upright and 0 means no EXIF data.
        if (FParams.EnableAdjustOrientation && fileType != ioRAW && fileType < 10000 &&
            FParams.EXIF_Orientation > 1) {
            IEAdjustOrientation(bitmap, FParams.EXIF_Orientation);
            // The pixels are upright now, so a later save must not ask for the turn again. The
            // size is taken anew because a quarter turn swaps it: 4000 x 3000 with orientation 6
            // becomes 3000 x 4000.
            FParams.EXIF_Orientation = 1;
            FParams.Width = bitmap.Width();
            FParams.Height = bitmap.Height();
        }
        return true;
    } catch (const EAbort&) {
        // Handlers are tried in order, so this one stands before the general one: an abort goes on
        // to the caller, with Aborting still False and LastError empty.
        throw;
    } catch (const Exception& error) {
        FLastError = error.Message();
    } catch (const std::bad_alloc&) {
        FLastError = QStringLiteral("Memoria insuficiente para la imagen");
    }
    FAborting = true;
    return false;
}

bool TImageEnIO::LoadFromStream(TStream& stream) {
    return Read(stream, ioUnknown, false);
}

bool TImageEnIO::LoadFromStreamFormat(TStream& stream, int32_t fileType) {
    return Read(stream, fileType, false);
}

bool TImageEnIO::LoadFromFile(const QString& fileName) {
    // The file is opened outside Read's try block, so an exception from opening it reaches the
    // caller instead of LastError.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    return Read(file, ioUnknown, false);
}

bool TImageEnIO::ParamsFromStream(TStream& stream) {
    return Read(stream, ioUnknown, true);
}

bool TImageEnIO::ParamsFromStreamFormat(TStream& stream, int32_t fileType) {
    return Read(stream, fileType, true);
}

bool TImageEnIO::ParamsFromFile(const QString& fileName) {
    // A JPEG's parameters all stand before its first scan: a photo's head is read first, and the whole
    // file only when the head does not hold them.
    constexpr int64_t kJpegHead = 256 * 1024;
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    if (file.Size() > kJpegHead) {
        TMemoryStream head;
        head.SetSize(kJpegHead);
        file.ReadBuffer(head.Memory(), kJpegHead);
        head.SetPosition(0);
        // A failed attempt on the head leaves Aborting and LastError set, but the second Read
        // clears both when it starts.
        if (FindStreamFormat(head) == ioJPEG && Read(head, ioJPEG, true)) {
            return true;
        }
        // Filling the head moved the file on by 256 KiB, and Read starts at the current position.
        file.SetPosition(0);
    }
    return Read(file, ioUnknown, true);
}

void TImageEnIO::SaveToStream(TStream& stream, int32_t fileType) {
    std::optional<TIEFileFormatInfo> info = IEFileFormatGetInfo(fileType);
    if (!info || !info->WriteFunction) {
        throw EIEImageError(QStringLiteral("Formato de imagen no admitido para escritura"));
    }
    if (!FBitmap || FBitmap->IsEmpty())
        throw EIEImageError(QStringLiteral("No hay imagen que guardar"));
    info->WriteFunction(stream, *FBitmap, FParams);
    // Reached only when the writer did not throw, so a failed save keeps the former type.
    FParams.FileType = fileType;
}

void TImageEnIO::SaveToFile(const QString& fileName, int32_t fileType) {
    if (fileType == -1) {
        std::optional<TIEFileFormatInfo> info = IEFileFormatGetInfoByName(fileName);
        if (!info)
            throw EIEImageError(QStringLiteral("Formato de imagen no admitido para escritura"));
        fileType = info->FileType;
    }
    // The picture is encoded in memory first, because fmCreate empties an existing file. If
    // encoding throws, the old file is still intact.
    TMemoryStream encoded;
    SaveToStream(encoded, fileType);
    TFileStream file(fileName, fmCreate);
    encoded.SaveToStream(file);
}

}  // namespace brv
