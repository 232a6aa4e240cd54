/*
 * Decodes a JPEG from memory into a bitmap and records its properties in params. The order is
 * fixed: attach the bytes, query the header, derive the scale and the output format, prepare the
 * bitmap, decode the rows, then end the decode. A failing decoder step raises through Fail, except
 * for one end status that is kept as a warning. A static initialiser registers the reader, so no
 * explicit call is needed.
 */
#include "ipp/ipp.io.jpeg.h"

#include <memory>

#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEJpeg.h"
#include "rtl/Exceptions.h"

namespace brv {

namespace {

// Failures name this unit as the source and the step's own line number.
const QString kSource = QStringLiteral("Componentes\\Intel\\ipp\\ipp.io.jpeg");

// Fixed values rather than __LINE__, so moving code about does not change what a failure reports.
enum : int {
    kLineAttachData = 178,
    kLineQueryHeader = 181,
    kLineColour = 182,
    kLineDecodeInto = 320,
    kLineEndDecode = 334,
};

[[noreturn]] void Fail(int line) {
    throw EAssertionFailed(QStringLiteral("Assertion failure"), kSource, line);
}

// The comma expression only gives the constant a value; the installation is the side effect wanted
// during static initialisation.
const bool Installed = (InstallJpegStreamReader(), true);

}  // namespace

TIOJPEGColorSpace JpegColorToColorSpace(int colour) {
    switch (colour) {
        case jcGray:
            return ioJPEG_GRAYLEV;
        case jcYCbCr:
            return ioJPEG_YCbCr;
        case jcCMYK:
            return ioJPEG_CMYK;
        case jcYCCK:
            return ioJPEG_YCbCrK;
        default:
            return ioJPEG_RGB;
    }
}

// Code 1 and every unlisted code count as medium.
TIOJPEGCromaSubsampling JpegSamplingToCromaSubsampling(int sampling) {
    switch (sampling) {
        case 0:
            return ioJPEG_NONE;
        case 2:
        case 3:
        case 4:
            return ioJPEG_HIGH;
        default:
            return ioJPEG_MEDIUM;
    }
}

void ReadJpegStreamIPP(TStream& stream, TIEBitmap& bitmap, TIOParams& params, bool native) {
    // A memory stream is decoded in place; any other stream is copied whole from its first byte.
    std::unique_ptr<TMemoryStream> copy;
    // The stream's position is neither used nor moved when it is already in memory. A copy lives
    // until the function returns, because the decoder is given a pointer to its bytes.
    auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream);
    if (!memory) {
        copy = std::make_unique<TMemoryStream>();
        stream.SetPosition(0);
        copy->LoadFromStream(stream);
        memory = copy.get();
    }
    TJpegDecoder decoder;
    decoder.InitDecoder();
    if (decoder.AttachData(static_cast<const uint8_t*>(memory->Memory()), size_t(memory->Size())) != 0) {
        Fail(kLineAttachData);
    }
    int width = 0, height = 0, channels = 0, colour = 0, sampling = 0, q = 0;
    if (decoder.QueryHeader(&width, &height, &channels, &colour, &sampling, &q) != 0)
        Fail(kLineQueryHeader);
    if (colour == jcUnknown)
        Fail(kLineColour);
    // A picture above the pixel limit is refused before its bitmap is allocated.
    IECheckImageSize(width, height);

    params.OriginalWidth = width;
    params.OriginalHeight = height;
    params.ImageCount = 1;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = channels;
    params.JPEG_ColorSpace = JpegColorToColorSpace(colour);
    params.JPEG_CromaSubsampling = JpegSamplingToCromaSubsampling(sampling);
    // A q of 8 is reported as quality 80, while DecodeInto receives the unscaled q.
    params.JPEG_Quality = 10 * q;
    // s is an exponent: s = 2 reports a scale of 4, and both sides are reduced through the same s.
    const int s = JpegScaleExponent(width, height, params);
    params.JPEG_Scale_Used = 1 << s;
    const TJpegSize size{JpegScaledSize(width, s), JpegScaledSize(height, s)};
    params.Width = size.width;
    params.Height = size.height;

    // Without native, grey and CMYK files are also asked for as 24-bit BGR.
    int asked = jcBGR;
    TIEPixelFormat format = ie24RGB;
    if (native) {
        switch (colour) {
            case jcGray:
                asked = jcGray, format = ie8g;
                break;
            case jcCMYK:
            case jcYCCK:
                asked = jcCMYK, format = ieCMYK;
                break;
            case jcBGRA:
            case 8:
                asked = jcBGRA, format = ie32RGB;
                break;
            default:
                break;
        }
    }
    // The rows are overwritten whole: a bitmap of the right size and format keeps its block.
    if (bitmap.Width() != size.width || bitmap.Height() != size.height || bitmap.PixelFormat() != format) {
        bitmap.AllocateForOverwrite(size.width, size.height, format);
    } else {
        // The kept bitmap may still carry the alpha channel of its previous picture.
        bitmap.RemoveAlphaChannel();
    }
    // Our bitmaps keep their rows top-down, so the decoder's rows go straight in.
    if (decoder.DecodeInto(bitmap.Bits(), bitmap.RowLen(), size, channels, asked, 0, q, s) != 0) {
        Fail(kLineDecodeInto);
    }
    const int32_t status = decoder.EndDecode();
    // Status -4 keeps the decoded picture and records a warning; any other non-zero status raises.
    if (status == -4) {
        params.JPEG_WarningTot = 1;
        params.JPEG_WarningCode = 85;
    } else if (status != 0) {
        Fail(kLineEndDecode);
    }
}

void InstallJpegStreamReader() {
    IESetJpegStreamReader(ReadJpegStreamIPP);
}

}  // namespace brv
