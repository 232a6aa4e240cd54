// Camera RAW through LibRaw, from memory, with the white-balance options of the parameters. The picture
// arrives as 24-bit RGB turned as the camera recorded it; the EXIF orientation is not applied again.
#include <libraw/libraw.h>

#include <cstring>
#include <memory>

#include "platform/imagepack/IECodecs.h"

namespace brv::iecodec {

namespace {

// Whether a TIFF structure is a camera file: a DNG version tag, or a camera maker with sub-images.
bool IsCameraTiff(const uint8_t* data, size_t size) {
    // Covers the fixed reads below, up to byte 9; later reads go through the reader or are checked
    // against size.
    if (size < 16)
        return false;
    const bool big = data[0] == 'M';
    if (data[8] == 'C' && data[9] == 'R')
        return true;  // the CR2 marker after the header
    try {
        TByteReader r(data, size, big);
        r.Skip(4);
        // The header's second word is the offset of the first directory, the only one examined.
        r.Seek(r.U32());
        const uint16_t count = r.U16();
        bool subImages = false, cameraMaker = false;
        for (uint16_t i = 0; i < count; ++i) {
            // An entry is 12 bytes and all four fields are read before any test, so the reader
            // stands at the next entry whatever the tag is.
            const uint16_t tag = r.U16();
            const uint16_t type = r.U16();
            const uint32_t n = r.U32();
            const uint32_t value = r.U32();
            if (tag == 50706)
                return true;  // DNGVersion
            if (tag == 330)
                subImages = true;
            // Text of up to 4 bytes is stored in the entry itself; only with n above 4 is value an
            // offset into the file.
            if (tag == 271 && type == 2 && n > 4 && n < 64) {
                const size_t offset = value;
                if (offset < size && n <= size - offset) {
                    const QByteArray make =
                        QByteArray(reinterpret_cast<const char*>(data + offset), int(n)).toUpper();
                    for (const char* maker :
                         {"NIKON", "SONY", "CANON", "PENTAX", "SAMSUNG", "OLYMPUS", "PANASONIC", "LEICA",
                          "KODAK", "FUJIFILM", "RICOH", "HASSELBLAD", "PHASE ONE"}) {
                        // The text was put in capitals and only its beginning is compared, so
                        // mixed case and words after the maker's name still match.
                        cameraMaker = cameraMaker || make.startsWith(maker);
                    }
                }
            }
        }
        // Both signs are needed: an ordinary TIFF may name a camera maker or hold sub-images
        // without being a camera file.
        return subImages && cameraMaker;
    } catch (const EIEImageError&) {
        // A directory that ends early or points outside the data counts as no camera file instead
        // of failing the detection.
        return false;
    }
}

}  // namespace

// TryTiff accepts these same two signatures, so a camera file in a TIFF structure satisfies both
// tests. Only the look into the directory tells it from a plain TIFF.
bool TryRaw(const uint8_t* data, size_t size) {
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4))
        return IsCameraTiff(data, size);
    return StartsWith(data, size, "FUJIFILMCCD-RAW", 15) || StartsWith(data, size, "IIRO", 4) ||
           StartsWith(data, size, "IIRS", 4) || StartsWith(data, size, "MMOR", 4) ||
           StartsWith(data, size, "IIU\0", 4) || StartsWith(data, size, "\0MRM", 4) ||
           StartsWith(data, size, "FOVb", 4) || (size >= 12 && std::memcmp(data + 4, "ftypcrx ", 8) == 0);
}

// Opens the file for its sizes and names, and goes on to the costly unpack and processing only
// when pixels are wanted. LibRaw requires this order of calls.
void ReadRaw(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options) {
    TIEInput input(stream);
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    auto fail = [](int code) {
        Fail(QStringLiteral("Imagen RAW dañada: %1").arg(QString::fromLatin1(libraw_strerror(code))));
    };
    // LibRaw reads from this buffer without copying it, so input has to outlive raw; declaring it
    // first ensures that.
    int code = raw->open_buffer(const_cast<uint8_t*>(input.Data()), input.Size());
    if (code != LIBRAW_SUCCESS)
        fail(code);
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    IECheckImageSize(sizes.raw_width, sizes.raw_height);
    IECheckImageSize(sizes.width, sizes.height);
    // Bit 4 of flip marks the quarter turns (5 and 6), which exchange the sides; 3 is a half turn
    // and keeps them. A 6000 x 4000 picture with flip 6 is reported as 4000 x 6000.
    const bool turned = (sizes.flip & 4) != 0;
    params.FileType = ioRAW;
    params.Width = params.OriginalWidth = turned ? sizes.height : sizes.width;
    params.Height = params.OriginalHeight = turned ? sizes.width : sizes.height;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    params.EXIF_Make = QString::fromLatin1(raw->imgdata.idata.make);
    params.EXIF_Model = QString::fromLatin1(raw->imgdata.idata.model);
    if (options.ParamsOnly)
        return;

    libraw_output_params_t& out = raw->imgdata.params;
    out.use_camera_wb = params.RAW_UseCameraWB ? 1 : 0;
    out.use_auto_wb = params.RAW_UseAutoWB ? 1 : 0;
    // LibRaw's switch is a negative one, so the parameter is inverted.
    out.no_auto_bright = params.RAW_AutoAdjustColors ? 0 : 1;
    out.output_bps = 8;
    out.output_color = 1;  // sRGB
    if ((code = raw->unpack()) != LIBRAW_SUCCESS)
        fail(code);
    if ((code = raw->dcraw_process()) != LIBRAW_SUCCESS)
        fail(code);
    // The processed picture is copied straight into the bitmap's rows, blue first.
    int width = 0, height = 0, colors = 0, bps = 0;
    raw->get_mem_image_format(&width, &height, &colors, &bps);
    // Checked before allocating, because the copy below writes this many rows in this layout into
    // the bitmap.
    if (bps != 8 || (colors != 3 && colors != 1) || width <= 0 || height <= 0)
        Fail(QStringLiteral("Imagen RAW no admitida"));
    bitmap.Allocate(width, height, colors == 3 ? ie24RGB : ie8g);
    // The row length is passed as the stride, so each row lands where the bitmap keeps it; the
    // final 1 asks for blue first.
    if ((code = raw->copy_mem_image(bitmap.Bits(), bitmap.RowLen(), 1)) != LIBRAW_SUCCESS)
        fail(code);
    // Single-colour pictures are copied as grey and widened here, so the caller receives 24 bits
    // either way.
    if (colors == 1)
        bitmap.SetPixelFormat(ie24RGB);
    // The processed size replaces the one worked out from the header; OriginalWidth and
    // OriginalHeight keep the earlier values.
    params.Width = bitmap.Width();
    params.Height = bitmap.Height();
}

}  // namespace brv::iecodec
