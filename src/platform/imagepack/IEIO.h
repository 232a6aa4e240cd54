// TImageEnIO: reads picture files into a bitmap and writes a bitmap as a picture file, with the
// parameters of TIOParams. Reading starts at the stream's position and reads to its end.
// A read that fails (damaged or truncated data, a size over the limits, an unknown format) leaves the
// bitmap in an undefined state, sets Aborting and returns False; LastError says why. Writing raises.
#pragma once

#include <QString>

#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIOParams.h"
#include "rtl/Streams.h"

namespace brv {

class TImageEnIO {
public:
    explicit TImageEnIO(TIEBitmap* bitmap = nullptr) : FBitmap(bitmap) {}

    TIEBitmap* AttachedIEBitmap() const { return FBitmap; }
    void SetAttachedIEBitmap(TIEBitmap* bitmap) { FBitmap = bitmap; }
    TIOParams& Params() { return FParams; }
    const TIOParams& Params() const { return FParams; }
    // Keep grey, CMYK and 48-bit pictures in their own pixel format; off, they arrive as 24-bit RGB.
    // Camera RAW pictures arrive as 24-bit RGB either way.
    bool NativePixelFormat = false;

    bool Aborting() const { return FAborting; }
    const QString& LastError() const { return FLastError; }

    // Detects the format from the content.
    bool LoadFromStream(TStream& stream);
    bool LoadFromStreamFormat(TStream& stream, int32_t fileType);
    bool LoadFromFile(const QString& fileName);
    // The parameters alone; the bitmap is not touched.
    bool ParamsFromStream(TStream& stream);
    bool ParamsFromStreamFormat(TStream& stream, int32_t fileType);
    bool ParamsFromFile(const QString& fileName);

    // Writes the attached bitmap in the format of the file type with the parameters.
    void SaveToStream(TStream& stream, int32_t fileType);
    // fileType -1 takes the format from the file name's extension. Nothing is created when the picture
    // cannot be encoded.
    void SaveToFile(const QString& fileName, int32_t fileType = -1);

private:
    bool Read(TStream& stream, int32_t fileType, bool paramsOnly);

    TIEBitmap* FBitmap;
    TIOParams FParams;
    bool FAborting = false;
    QString FLastError;
};

}  // namespace brv
