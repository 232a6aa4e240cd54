// The bitmap field of the object store from arbitrary bytes. The first byte picks the form: 0 reads the
// rest as a raw dump, anything else as a stored field (file type, byte count, the file's bytes). What reads
// is written again as a raw dump and must read back the same; only the readers' own exceptions are
// expected.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/ObjectStorage.Bitmap.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"

using namespace brv;

namespace {

bool SamePixels(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat() ||
        a.HasAlphaChannel() != b.HasAlphaChannel()) {
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.Scanline(y), b.Scanline(y), static_cast<size_t>(a.Width()) * a.BytesPerPixel()) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        DebugLevel = 100;  // no trace or error lines
        IESetPixelLimit(1 << 20);
        return true;
    }();
    (void)quiet;
    if (size < 1 || size > (1 << 20)) {
        return 0;
    }
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1),
                                                     static_cast<qsizetype>(size - 1));
    TIEBitmap bitmap;
    try {
        TBytesStream stream(bytes);
        if (data[0] == 0) {
            LoadRAWFromStream(bitmap, stream);
        } else {
            ReadTIEBitmap(stream, bitmap);
        }
    } catch (const EIEImageError&) {
        return 0;
    } catch (const EReadError&) {
        return 0;
    }
    if (bitmap.IsEmpty()) {
        return 0;  // an empty field; the writer never dumps an empty bitmap
    }
    // The raw dump keeps everything: it must read back byte for byte.
    TBytesStream raw;
    SaveRAWToStream(bitmap, raw);
    raw.SetPosition(0);
    TIEBitmap again;
    LoadRAWFromStream(again, raw);
    if (!SamePixels(bitmap, again)) {
        __builtin_trap();  // what the writer wrote does not read back
    }
    // The field with the writer's own choice of form reads back at the same size.
    TBytesStream field;
    WriteTIEBitmap(field, &bitmap, 0);
    field.SetPosition(0);
    ReadTIEBitmap(field, again);
    if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height()) {
        __builtin_trap();
    }
    return 0;
}
