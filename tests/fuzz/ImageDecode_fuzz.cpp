// Format detection and decoding of picture files: every registered reader, parameters alone and the
// pixels, native and 24-bit. Pictures are capped small so that the time goes into parsing.
#include <cstddef>
#include <cstdint>

#include "platform/imagepack/IEIO.h"
#include "platform/imagepack/IEJpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brv;
    if (size > (1 << 20))
        return 0;
    IESetPixelLimit(1 << 20);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const int32_t detected = IEDetectFormat(data, size);
    TIEBitmap bitmap;
    for (bool native : {false, true}) {
        TBytesStream paramsStream(bytes);
        TImageEnIO paramsReader;
        paramsReader.ParamsFromStream(paramsStream);
        TBytesStream stream(bytes);
        TImageEnIO io(&bitmap);
        io.NativePixelFormat = native;
        io.Params().EnableAdjustOrientation = native;
        io.Params().RAW_UseCameraWB = true;
        io.LoadFromStream(stream);
    }
    if (detected == ioJPEG) {
        try {
            JpegLosslessTransform(bytes, jtRotate90);
        } catch (const EIEImageError&) {
        }
    }
    return 0;
}
