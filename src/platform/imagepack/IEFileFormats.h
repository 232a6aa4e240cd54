// The file-format registry: one entry per file type, with its names, extensions, detection from the
// first bytes, reader and writer. The built-in formats are registered on first use; the program's own
// formats (10002 to 10006) are added by their units at start-up, before any thread reads pictures.
// Readers and writers raise EIEImageError (damaged data, sizes over the limits) or the stream errors.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIOParams.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"

namespace brv {

// A picture that cannot be read or written: damaged, truncated, too large or of a kind not handled.
BRV_DECLARE_EXCEPTION(EIEImageError, Exception)

struct TIEReadOptions {
    bool ParamsOnly = false;         // fill the parameters, leave the bitmap alone
    bool NativePixelFormat = false;  // keep grey, CMYK and 16-bit pictures in their own format
};

struct TIEFileFormatInfo {
    int32_t FileType = ioUnknown;
    QString FullName;
    QStringList Extensions;  // lower case, without the dot; the first is the usual one
    // Bytes at the start of a file (up to kIEDetectBytes, fewer for short files) -> whether they are ours.
    std::function<bool(const uint8_t* data, size_t size)> TryBytes;
    // Reads from the stream's position to its end; nullptr when the format is not readable.
    std::function<void(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options)>
        ReadFunction;
    // Writes at the stream's position; nullptr when the format is not writable.
    std::function<void(TStream& stream, const TIEBitmap& bitmap, const TIOParams& params)> WriteFunction;
};

// How many bytes detection looks at.
constexpr size_t kIEDetectBytes = 65536;

// Adds or replaces the entry of info.FileType. Detection tries entries in the order they were added.
void IEFileFormatAdd(const TIEFileFormatInfo& info);
// Removes a file type; unknown types are ignored.
void IEFileFormatRemove(int32_t fileType);
std::optional<TIEFileFormatInfo> IEFileFormatGetInfo(int32_t fileType);
// By a file name's extension (case ignored); nothing when no entry lists it.
std::optional<TIEFileFormatInfo> IEFileFormatGetInfoByName(const QString& fileName);

// The file type of the bytes; ioUnknown (0) when no registered format recognises them.
int32_t IEDetectFormat(const uint8_t* data, size_t size);
// The same for a stream from its position, which is restored.
int32_t FindStreamFormat(TStream& stream);
int32_t FindFileFormat(const QString& fileName);

// The largest picture a reader accepts, in pixels (width x height). Tests and the fuzzer lower it.
int64_t IEPixelLimit();
void IESetPixelLimit(int64_t pixels);
// Raises EIEImageError when the size is not positive or above the pixel limit.
void IECheckImageSize(int64_t width, int64_t height);

// The bytes of a stream from its position to its end: a memory stream's own memory (no copy) or a copy.
// The stream's position moves to its end.
class TIEInput {
public:
    explicit TIEInput(TStream& stream);
    const uint8_t* Data() const { return FData; }
    size_t Size() const { return FSize; }

private:
    QByteArray FCopy;
    const uint8_t* FData = nullptr;
    size_t FSize = 0;
};

}  // namespace brv
