/*
 * Carries EXIF data between Exiv2's tag container and the fields of TIOParams, in both directions,
 * and turns pixels to match an orientation. Reading goes through Find and the typed helpers built
 * on it, which turn a missing or unusable entry into a default, so one bad tag does not spoil the
 * others. Writing builds a container from the parameters and encodes it; IEInsertExif decodes that
 * same block again to merge it into a finished file. Thumbnails pass through the JPEG codec both
 * ways. The orientation code works on bitmaps alone and does not use Exiv2.
 */
#include "platform/imagepack/IEExif.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/imagepack/IECodecs.h"
#include "rtl/Streams.h"

namespace brv {

namespace {

// The log level is one setting for the whole process, so it is set once however many threads
// arrive together. Each function here that uses Exiv2 directly from outside the helpers calls this
// first.
void QuietExiv2() {
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// An entry with no components counts as missing, so callers may read component 0 of whatever they
// get. The pointer leads into exif and is valid only while that container lives and keeps the
// entry.
const Exiv2::Exifdatum* Find(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0)
        return nullptr;
    return &*it;
}

QString Text(const Exiv2::ExifData& exif, const char* key) {
    const Exiv2::Exifdatum* d = Find(exif, key);
    if (!d)
        return {};
    // Latin-1 gives every byte a character, so odd bytes cannot make the conversion fail. Passing
    // c_str() also cuts the text at the first zero byte.
    return QString::fromLatin1(d->toString().c_str()).trimmed();
}

// Rationals are divided in double: 1/200 gives 0.005. A missing entry, a zero denominator and a
// value that is not finite all give 0, so callers cannot tell these from a stored 0.
double Number(const Exiv2::ExifData& exif, const char* key) {
    const Exiv2::Exifdatum* d = Find(exif, key);
    if (!d)
        return 0;
    const Exiv2::Rational r = d->toRational(0);
    if (d->typeId() == Exiv2::unsignedRational || d->typeId() == Exiv2::signedRational) {
        return r.second == 0 ? 0.0 : double(r.first) / double(r.second);
    }
    const float f = d->toFloat(0);
    return std::isfinite(f) ? f : 0.0;
}

// The fallback stands in only for a missing entry; a value that is present is returned as it is,
// and range checks are left to the caller.
long Integer(const Exiv2::ExifData& exif, const char* key, long fallback) {
    const Exiv2::Exifdatum* d = Find(exif, key);
    return d ? d->toLong(0) : fallback;
}

// Keeps two decimals: 72.5 becomes 7250/100. The negated test also catches NaN, which would pass a
// plain "value <= 0". The upper limit keeps the numerator at 100,000,000 or less, which fits in 32
// bits.
Exiv2::URational ToRational(double value) {
    if (!(value > 0) || value > 1e6)
        return {0, 1};
    return {uint32_t(std::lround(value * 100)), 100};
}

// Reorders pixels of bpp bytes from src into dst for EXIF orientations 5 to 8 (the ones that swap the
// sides); dst has the swapped size.
void TurnPixels(const TIEBitmap& src, TIEBitmap& dst, int orientation) {
    // w and h are the source's sides. Each target pixel fetches its source pixel; as dst is h wide
    // and w high, sx and sy stay inside the source. With a 4 x 3 source and orientation 6, target
    // (0, 0) takes source (0, 2): the bottom left corner moves to the top left.
    const int w = src.Width(), h = src.Height(), bpp = src.BytesPerPixel();
    for (int y = 0; y < dst.Height(); ++y) {
        uint8_t* d = dst.Scanline(y);
        for (int x = 0; x < dst.Width(); ++x, d += bpp) {
            int sx = 0, sy = 0;
            switch (orientation) {
                case 5:
                    sx = y;
                    sy = x;
                    break;  // transpose
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;  // a quarter turn clockwise
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;  // transverse
                default:
                    sx = w - 1 - y;
                    sy = x;
                    break;  // 8: a quarter turn counter-clockwise
            }
            std::memcpy(d, src.PixelAddress(sx, sy), size_t(bpp));
        }
    }
}

// Orientations 2 to 4 keep the sides and are done in place, 3 being a half turn made of two flips.
// 5 to 8 swap the sides, so they need a second bitmap with height and width exchanged.
void Orient(TIEBitmap& bitmap, int orientation) {
    switch (orientation) {
        case 2:
            bitmap.Flip(fdHorizontal);
            break;
        case 3:
            bitmap.Flip(fdHorizontal);
            bitmap.Flip(fdVertical);
            break;
        case 4:
            bitmap.Flip(fdVertical);
            break;
        case 5:
        case 6:
        case 7:
        case 8: {
            TIEBitmap turned(bitmap.Height(), bitmap.Width(), bitmap.PixelFormat());
            TurnPixels(bitmap, turned, orientation);
            bitmap.MovePixelsFrom(turned);
            break;
        }
        default:
            break;
    }
}

}  // namespace

void IEDecodeExif(const uint8_t* data, size_t size, TIOParams& params, bool wholeFile) {
    QuietExiv2();
    // A TIFF header alone takes 8 bytes, so anything shorter holds no tags. The upper limit keeps
    // the cast to 32 bits below from cutting the size.
    if (size < 8 || size > 0x7FFFFFFF)
        return;
    Exiv2::ExifData exif;
    try {
        Exiv2::ExifParser::decode(exif, data, uint32_t(size));
    } catch (const Exiv2::AnyError&) {
        return;
    } catch (const std::exception&) {
        return;
    }
    if (exif.empty())
        return;
    // An ordinary TIFF also fills the container, with tags such as its width and height, so a
    // container that is not empty proves nothing here. The pointer to the EXIF directory does.
    if (wholeFile && Find(exif, "Exif.Image.ExifTag") == nullptr)
        return;
    try {
        params.EXIF_HasEXIFData = true;
        long orientation = Integer(exif, "Exif.Image.Orientation", 1);
        // Values outside 1 to 8, such as 0 or 9, become 1, upright, so later code can rely on the
        // range.
        params.EXIF_Orientation = orientation >= 1 && orientation <= 8 ? int32_t(orientation) : 1;
        params.EXIF_ColorSpace = int32_t(Integer(exif, "Exif.Photo.ColorSpace", 0));
        params.EXIF_Make = Text(exif, "Exif.Image.Make");
        params.EXIF_Model = Text(exif, "Exif.Image.Model");
        params.EXIF_Software = Text(exif, "Exif.Image.Software");
        params.EXIF_DateTime = Text(exif, "Exif.Image.DateTime");
        params.EXIF_DateTimeOriginal = Text(exif, "Exif.Photo.DateTimeOriginal");
        params.EXIF_ExposureTime = Number(exif, "Exif.Photo.ExposureTime");
        params.EXIF_ApertureValue = Number(exif, "Exif.Photo.ApertureValue");
        params.EXIF_FocalLength = Number(exif, "Exif.Photo.FocalLength");
        params.EXIF_SubjectDistance = Number(exif, "Exif.Photo.SubjectDistance");
        params.EXIF_XResolution = Number(exif, "Exif.Image.XResolution");
        params.EXIF_YResolution = Number(exif, "Exif.Image.YResolution");
        if (wholeFile)
            return;  // a TIFF's second directory is a page, not a thumbnail
        // The thumbnail comes last, so a failure in it leaves the fields above already filled.
        Exiv2::ExifThumbC thumb(exif);
        Exiv2::DataBuf buffer = thumb.copy();
        // Thumbnails in another encoding are skipped, because the bytes go straight to the JPEG
        // reader.
        if (buffer.size_ > 0 && std::strcmp(thumb.mimeType(), "image/jpeg") == 0) {
            auto bitmap = std::make_unique<TIEBitmap>();
            // The thumbnail gets parameters of its own; reading it into params would mix its
            // properties with those of the main picture. EXIF_Bitmap is assigned only after
            // ReadJpeg returns, so a half-read bitmap never reaches it.
            TIOParams thumbParams;
            iecodec::TIEMemoryView view(buffer.pData_, size_t(buffer.size_));
            iecodec::ReadJpeg(view, *bitmap, thumbParams, TIEReadOptions{});
            params.EXIF_Bitmap = std::move(bitmap);
        }
    } catch (const Exiv2::AnyError&) {
    } catch (const EIEImageError&) {
        // A damaged thumbnail is left out; the picture itself is not affected.
    }
}

QByteArray IEEncodeExif(const TIOParams& params) {
    QuietExiv2();
    Exiv2::ExifData exif;
    if (params.EXIF_Orientation >= 1 && params.EXIF_Orientation <= 8) {
        exif["Exif.Image.Orientation"] = uint16_t(params.EXIF_Orientation);
    }
    // Without an EXIF resolution the picture's own DPI is used; unit 2, written below, is the
    // inch.
    const double xres = params.EXIF_XResolution > 0 ? params.EXIF_XResolution : params.DpiX;
    const double yres = params.EXIF_YResolution > 0 ? params.EXIF_YResolution : params.DpiY;
    exif["Exif.Image.XResolution"] = ToRational(xres);
    exif["Exif.Image.YResolution"] = ToRational(yres);
    exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
    // An empty string writes no tag at all. Latin-1 is also what Text uses when reading back.
    auto setText = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            exif[key] = std::string(value.toLatin1().constData());
    };
    setText("Exif.Image.Software", params.EXIF_Software);
    setText("Exif.Image.Make", params.EXIF_Make);
    setText("Exif.Image.Model", params.EXIF_Model);
    setText("Exif.Image.DateTime", params.EXIF_DateTime);
    setText("Exif.Photo.DateTimeOriginal", params.EXIF_DateTimeOriginal);
    // 0 is what IEDecodeExif stores when the tag is missing, so it is not written as a value.
    if (params.EXIF_ColorSpace != 0) {
        exif["Exif.Photo.ColorSpace"] = uint16_t(params.EXIF_ColorSpace);
    }
    if (params.EXIF_Bitmap && !params.EXIF_Bitmap->IsEmpty()) {
        TIOParams thumbParams;
        thumbParams.JPEG_Quality = 75;
        TMemoryStream thumb;
        iecodec::WriteJpeg(thumb, *params.EXIF_Bitmap, thumbParams);
        Exiv2::ExifThumb(exif).setJpegThumbnail(static_cast<const Exiv2::byte*>(thumb.Memory()),
                                                long(thumb.Size()), {72, 1}, {72, 1}, 2);
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

QByteArray IEInsertExif(const QByteArray& file, const TIOParams& params) {
    QuietExiv2();
    try {
        const QByteArray block = IEEncodeExif(params);
        // Decoding the block just encoded leaves IEEncodeExif as the one place that decides which
        // tags are written.
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(block.constData()),
                                  uint32_t(block.size()));
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()),
                                               long(file.size()));
        image->readMetadata();
        // Starting from the file's own tags keeps those that the block lacks; where both have a
        // tag, the block's value wins.
        Exiv2::ExifData merged = image->exifData();
        for (const auto& datum : exif) {
            merged[datum.key()] = datum.value();
        }
        image->setExifData(merged);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        // The rewritten file is in the image's own io, not in the caller's array, and has to be
        // read from its start.
        io.seek(0, Exiv2::BasicIo::beg);
        Exiv2::DataBuf bytes = io.read(long(io.size()));
        return QByteArray(reinterpret_cast<const char*>(bytes.pData_), qsizetype(bytes.size_));
    } catch (const Exiv2::AnyError& error) {
        throw EIEImageError(QStringLiteral("No se pudieron escribir los datos EXIF: %1")
                                .arg(QString::fromLocal8Bit(error.what())));
    }
}

void IEAdjustOrientation(TIEBitmap& bitmap, int orientation) {
    if (orientation < 2 || orientation > 8 || bitmap.IsEmpty())
        return;
    // The alpha channel is a bitmap of its own. It is taken off, turned by the same steps and put
    // back, so that it still matches the picture when the sides are swapped.
    std::unique_ptr<TIEBitmap> alpha = bitmap.DetachAlphaChannel();
    Orient(bitmap, orientation);
    if (alpha) {
        Orient(*alpha, orientation);
        bitmap.ReplaceAlphaChannel(std::move(alpha));
    }
}

}  // namespace brv
