// The program's picture containers: the mask container (every version, both records, the turn and mirror
// of TransformImageStream) and the pattern, background, clip-art and map readers. Pictures are capped
// small so that the time goes into parsing.
#include <cstddef>
#include <cstdint>

#include "catalog/EntityRegistry.h"
#include "catalog/UserFileTypes.back.h"
#include "catalog/UserFileTypes.clip.h"
#include "catalog/UserFileTypes.map.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "catalog/UserFileTypes.patt.h"
#include "platform/imagepack/IEFileFormats.h"

// Hands the same bytes to each reader in turn, every attempt with its own stream and target
// objects, so that neither a moved read position nor a half-filled picture carries over to the
// next. Inputs above 1 MiB are skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brv;
    if (size > (1 << 20))
        return 0;
    // The comma expression runs the registration once per process, on the first input that passes
    // the size check.
    static const bool registered = (RegisterUserFileTypes(), true);
    (void)registered;
    IESetPixelLimit(1 << 16);
    // No copy is made: data must outlive this array and the streams over it, which all end within
    // this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // Catching per step lets the later readers run after one refuses the input; an exception of
    // another type still escapes and ends the run.
    auto attempt = [](auto&& AStep) {
        try {
            AStep();
        } catch (const Exception&) {
        }
    };
    attempt([&] {
        TBytesStream in(bytes);
        TLayerMask mask;
        mask.Read(in);
    });
    // Two indexes times two preview settings give four separate reads.
    for (int index : {1, 2}) {
        for (bool preview : {false, true}) {
            attempt([&] {
                TBytesStream in(bytes);
                TIEBitmap bitmap;
                TIOParams params;
                TLayerMask::ReadImageStream(in, bitmap, params, preview, index);
            });
        }
    }
    for (auto read : {ReadPattImageStream, ReadBackImageStream, ReadClipImageStream, ReadMapImageStream}) {
        attempt([&] {
            TBytesStream in(bytes);
            TIEBitmap bitmap;
            TIOParams params;
            read(in, bitmap, params, false);
        });
    }
    // Only input detected as a mask is transformed, from a filled memory stream that the lambda
    // owns.
    if (IEDetectFormat(data, size) == ioMASK) {
        attempt([&] {
            auto stream = std::make_unique<TMemoryStream>();
            stream->WriteBuffer(data, int64_t(size));
            TransformImageStream(stream, -90, true, true);
        });
    }
    return 0;
}
