/*
 * Reads a photo file's information on demand, makes its thumbnail and sorts the list of photos.
 * LoadInfo is the common entry: getters that need file data call it, and it fills the fields once.
 * GetThumbnail relies on those fields to decode, orient, fit, turn and colour-convert the picture
 * into FThumbnail, which Rotate turns in place. Sorting by size or date goes through the same
 * getters, so each photo is loaded first; sorting by name works on the file names alone and opens
 * no file.
 */
#include "album/Frames.h"

#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEExif.h"
#include "platform/imagepack/IEIO.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"

#include <QCollator>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace brv::Frames {

namespace {

// A C++ remainder keeps the sign of the dividend, so a negative angle needs the extra 360: -90
// becomes 270, while 450 becomes 90.
int NormalizeDegrees(int AValue) {
    AValue %= 360;
    return AValue < 0 ? AValue + 360 : AValue;
}

bool QuarterTurned(int AOrientation) {
    return AOrientation >= 5 && AOrientation <= 8;
}

// Gives 0 for an invalid or unencodable date, the value Date() takes as no date.
TDateTime ToDateTime(const QDateTime& AValue) {
    if (!AValue.isValid()) {
        return 0;
    }
    const QDate d = AValue.date();
    const QTime t = AValue.time();
    TDateTime result = 0;
    TDateTime time = 0;
    if (!TryEncodeDate(d.year(), d.month(), d.day(), result) ||
        !TryEncodeTime(t.hour(), t.minute(), t.second(), t.msec(), time)) {
        return 0;
    }
    // Before day zero the date part is negative while the time still counts as a positive
    // fraction, so it is subtracted: day -2 at 06:00 is -2.25, not -1.75.
    return result >= 0 ? result + time : result - time;
}

// Turns a bitmap by whole degrees, its alpha channel first (uncovered area transparent), uncovered
// picture black.
void TurnBitmap(TIEBitmap& ABitmap, int ADegrees) {
    if (ABitmap.IsEmpty()) {
        return;
    }
    if (ABitmap.HasAlphaChannel()) {
        RotateBitmapOwn(*ABitmap.AlphaChannel(), ADegrees, false, 0);
    }
    RotateBitmapOwn(ABitmap, ADegrees, false, 0);
}

}  // namespace

TFrame::TFrame() : FThumbnail(std::make_unique<TIEBitmap>()), FBitmap(std::make_unique<TIEBitmap>()) {}

TFrame::TFrame(const QString& AFileName) : TFrame() {
    FFileName = AFileName;
}

TFrame::~TFrame() = default;

// An empty name returns without setting FLoaded, so a name given later is still read; an exception
// also leaves FLoaded false, and the next getter tries again.
void TFrame::LoadInfo() {
    if (FLoaded || FFileName.isEmpty()) {
        return;
    }
    TImageEnIO io;
    if (!io.ParamsFromFile(FFileName)) {
        throw Exception(io.LastError().isEmpty() ? QStringLiteral("Error reading image") : io.LastError());
    }
    const TIOParams& p = io.Params();
    FFileType = p.FileType;
    FWidth = p.Width;
    FHeight = p.Height;
    FBitsPerSample = p.BitsPerSample;
    FSamplesPerPixel = p.SamplesPerPixel;
    // Width and height come as stored and are exchanged to match the photo as shown: 4000 x 3000
    // with orientation 6 becomes 3000 x 4000. RAW files and types from 10000 up keep their sides.
    if (FFileType != ioRAW && FFileType < 10000 && QuarterTurned(p.EXIF_Orientation)) {
        std::swap(FWidth, FHeight);
    }
    if (p.EXIF_Bitmap != nullptr && !p.EXIF_Bitmap->IsEmpty()) {
        FThumbnail->Assign(*p.EXIF_Bitmap);
    }
    if (p.EXIF_HasEXIFData) {
        FMake = p.EXIF_Make;
        FModel = p.EXIF_Model;
        FOrientation = p.EXIF_Orientation;
        FExposureTime = p.EXIF_ExposureTime;
        FApertureValue = p.EXIF_ApertureValue;
        FFocalLength = p.EXIF_FocalLength;
        FSubjectDistance = p.EXIF_SubjectDistance;
        // Text that does not fit the pattern gives an invalid QDateTime and so 0, which makes
        // Date() fall back to the creation date.
        FExposureDate = ToDateTime(
            QDateTime::fromString(p.EXIF_DateTimeOriginal.trimmed(), QStringLiteral("yyyy:MM:dd hh:mm:ss")));
    }
    const QFileInfo info(FFileName);  // follows links
    FCreationDate = ToDateTime(info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime());
    FLastAccessDate = ToDateTime(info.lastRead());
    FLastWriteDate = ToDateTime(info.lastModified());
    FFileSize = info.size();
    FLoaded = true;
}

int TFrame::FileType() {
    LoadInfo();
    return FFileType;
}
int64_t TFrame::FileSize() {
    LoadInfo();
    return FFileSize;
}
TDateTime TFrame::CreationDate() {
    LoadInfo();
    return FCreationDate;
}
TDateTime TFrame::LastAccessDate() {
    LoadInfo();
    return FLastAccessDate;
}
TDateTime TFrame::LastWriteDate() {
    LoadInfo();
    return FLastWriteDate;
}
TDateTime TFrame::Date() {
    LoadInfo();
    return FExposureDate != 0 ? FExposureDate : FCreationDate;
}
int TFrame::Width() {
    LoadInfo();
    return FWidth;
}
int TFrame::Height() {
    LoadInfo();
    return FHeight;
}
int TFrame::Orientation() {
    LoadInfo();
    return FOrientation;
}
TDateTime TFrame::ExposureDate() {
    LoadInfo();
    return FExposureDate;
}
TIEBitmap* TFrame::Thumbnail() {
    LoadInfo();
    return FThumbnail.get();
}

void TFrame::SetRotation(int AValue) {
    AValue = NormalizeDegrees(AValue);
    LoadInfo();
    FRotation = AValue;
}

void TFrame::Rotate(int AValue) {
    AValue = NormalizeDegrees(AValue);
    if (AValue == 0) {
        return;
    }
    // The information is read before the thumbnail turns, since a later LoadInfo could put the
    // unturned embedded preview over it.
    LoadInfo();
    // The sum is normalised again: 270 + 180 gives 450, stored as 90. The thumbnail turns by the
    // step alone, because earlier calls have already turned it.
    SetRotation(FRotation + AValue);
    TurnBitmap(*FThumbnail, AValue);
}

void TFrame::Assign(TFrame& ASource) {
    ASource.LoadInfo();
    FFileName = ASource.FFileName;
    FFileSize = ASource.FFileSize;
    FFileType = ASource.FFileType;
    FCreationDate = ASource.FCreationDate;
    FLastAccessDate = ASource.FLastAccessDate;
    FLastWriteDate = ASource.FLastWriteDate;
    FWidth = ASource.FWidth;
    FHeight = ASource.FHeight;
    FMake = ASource.FMake;
    FModel = ASource.FModel;
    FOrientation = ASource.FOrientation;
    FExposureTime = ASource.FExposureTime;
    FApertureValue = ASource.FApertureValue;
    FFocalLength = ASource.FFocalLength;
    FSubjectDistance = ASource.FSubjectDistance;
    FExposureDate = ASource.FExposureDate;
    FThumbnail->Assign(*ASource.FThumbnail);
}

int64_t TFrame::GetImageSize() {
    LoadInfo();
    // The cast makes the whole product 64-bit. Bits are rounded up to 32-bit words: 1001 pixels of
    // 3 samples at 8 bits are 24024 bits, so 751 words or 3004 bytes a row.
    const int64_t row = (static_cast<int64_t>(FWidth) * FBitsPerSample * FSamplesPerPixel + 31) / 32 * 4;
    return row * FHeight;
}

// Decodes the file again with the box as a size hint, then brings the picture upright and fits it.
// FThumbnail is replaced only at the end, so an exception on the way leaves the old thumbnail in
// place.
TIEBitmap* TFrame::GetThumbnail(int AWidth, int AHeight) {
    LoadInfo();
    // One matching side is enough, because fitting keeps the aspect and may leave the other side
    // short: an unrotated 4000 x 3000 photo in a 160 x 160 box becomes 160 x 120.
    if (FThumbnail->Width() == AWidth || FThumbnail->Height() == AHeight) {
        return FThumbnail.get();
    }
    if ((FWidth < FHeight) != (AWidth < AHeight)) {
        std::swap(AWidth, AHeight);
    }
    // The decoder's size hint is for the picture as stored; a picture stored turned by a quarter is then
    // fitted upright into the box as the photo shows, so that a side matches the request next time.
    int hintWidth = AWidth;
    int hintHeight = AHeight;
    if (QuarterTurned(FOrientation)) {
        std::swap(hintWidth, hintHeight);
    }
    TIEBitmap bitmap;
    TImageEnIO io(&bitmap);
    TIOParams& params = io.Params();
    io.NativePixelFormat = FFileType != ioRAW;
    params.RAW_UseAutoWB = true;
    params.RAW_UseCameraWB = true;
    params.RAW_AutoAdjustColors = true;
    params.Width = hintWidth;
    params.Height = hintHeight;
    params.JPEG_Scale = ioJPEG_AUTOCALC;
    if (!io.LoadFromFile(FFileName) || io.Aborting()) {
        throw Exception(io.LastError().isEmpty() ? QStringLiteral("Error reading image") : io.LastError());
    }
    if (params.FileType != ioRAW && params.FileType < 10000 && params.EXIF_Orientation > 1) {
        IEAdjustOrientation(bitmap, params.EXIF_Orientation);
    }
    TColorVariablesGuard colour;
    if (ColorManagement) {
        colour.Profile = PictureSourceProfile(params);
        // An sRGB profile of the picture is replaced by WorkingProfile, and the test before the
        // transform then skips the conversion.
        if (colour.Profile != nullptr && colour.Profile != WorkingProfile && colour.Profile->IsSRGB()) {
            FreeColorProfile(colour.Profile);
            colour.Profile = WorkingProfile;
        }
        if (colour.Profile != nullptr && !ProfileSuitsPixelFormat(*colour.Profile, bitmap.PixelFormat())) {
            FreeColorProfile(colour.Profile);
        }
    }
    // Also keeps the two MulDiv calls below from dividing by a zero width or height.
    if (bitmap.IsEmpty()) {
        throw Exception(QStringLiteral("Error reading image"));
    }
    // The full width is tried first: 1000 x 900 in a 160 x 120 box gives 160 x 144, too high, so
    // the height decides and it becomes 133 x 120.
    int width = AWidth;
    int height = MulDiv(AWidth, bitmap.Height(), bitmap.Width());
    if (height > AHeight) {
        height = AHeight;
        width = MulDiv(AHeight, bitmap.Width(), bitmap.Height());
    }
    // A very long picture can round to nothing: 10000 x 10 at width 160 gives height 0, raised to
    // 1.
    TIEBitmap fitted(std::max(width, 1), std::max(height, 1), bitmap.PixelFormat());
    ResampleBitmapOwn(bitmap, fitted, rfFastLinear);
    if (FRotation != 0) {
        TurnBitmap(fitted, FRotation);
    }
    // Converted after the resampling, so that only the thumbnail's pixels pass through the
    // transform. When no transform can be made the colours stay as they are.
    if (ColorManagement && colour.Profile != nullptr && colour.Profile != WorkingProfile) {
        colour.Transform =
            TColorTransform::Create(colour.Profile, WorkingProfile, TRenderIntent(ColorIntent), ColorFlags)
                .release();
        if (colour.Transform != nullptr) {
            colour.Transform->TranslateBitmap(fitted, fitted.PixelFormat());
        }
    }
    FThumbnail->MovePixelsFrom(fitted);
    return FThumbnail.get();
}

void TFrame::FreeResources() {
    FBitmap->FreeImage();
}

namespace {

// The parts of a file name that the natural order compares besides the whole name: the folders and name up to
// the number that ends the name (before its first '.'), and that number without its leading zeros.
struct TNaturalParts {
    QString Prefix;
    QString Number;
};

// "trip/IMG_0042.jpg" gives the prefix "trip/IMG_" and the number "42". A name without a final
// number, or with only zeros there, gives an empty number.
TNaturalParts SplitNatural(const QString& AName) {
    // The base ends at the first '.' of the file's own name; the folders may hold dots of their own.
    const qsizetype nameStart =
        std::max(AName.lastIndexOf(QLatin1Char('/')), AName.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = AName.indexOf(QLatin1Char('.'), nameStart);
    const QString base = dot < 0 ? AName : AName.left(dot);
    qsizetype digits = base.size();
    while (digits > 0 && base[digits - 1] >= QLatin1Char('0') && base[digits - 1] <= QLatin1Char('9')) {
        --digits;
    }
    qsizetype zeros = digits;
    while (zeros < base.size() && base[zeros] == QLatin1Char('0')) {
        ++zeros;
    }
    return {base.left(digits), base.mid(zeros)};
}

// Two numbers written without leading zeros, by value.
int CompareNumbers(const QString& A, const QString& B) {
    // Without leading zeros the longer number is the larger, so 9 comes before 10, and numbers of
    // any length compare without conversion or overflow.
    if (A.size() != B.size()) {
        return A.size() < B.size() ? -1 : 1;
    }
    return CompareText(A, B);
}

// What the natural order compares of one name, made once: the locale's sort keys of the case-folded prefix
// and name (as AnsiCompareText compares them) and the number. An empty text sorts first, as in
// AnsiCompareText, whatever its key.
struct TNaturalKey {
    QCollatorSortKey Prefix;
    bool PrefixEmpty;
    QString Number;
    QCollatorSortKey Name;
    bool NameEmpty;
};

// Sort keys can be compared only when they come from the same collator, so the caller passes one
// for the whole sort.
TNaturalKey NaturalKey(const QCollator& ACollator, const QString& AName) {
    TNaturalParts parts = SplitNatural(AName);
    return {ACollator.sortKey(parts.Prefix.toCaseFolded()), parts.Prefix.isEmpty(), std::move(parts.Number),
            ACollator.sortKey(AName.toCaseFolded()), AName.isEmpty()};
}

int CompareCollated(const QCollatorSortKey& A, bool AEmpty, const QCollatorSortKey& B, bool BEmpty) {
    if (AEmpty || BEmpty) {
        return AEmpty == BEmpty ? 0 : (AEmpty ? -1 : 1);
    }
    return A.compare(B);
}

// The whole name breaks ties: img7.jpg and img007.jpg share prefix and number, and only the third
// step tells them apart.
int CompareNaturalKeys(const TNaturalKey& A, const TNaturalKey& B) {
    int r = CompareCollated(A.Prefix, A.PrefixEmpty, B.Prefix, B.PrefixEmpty);
    if (r == 0) {
        r = CompareNumbers(A.Number, B.Number);
    }
    if (r == 0) {
        r = CompareCollated(A.Name, A.NameEmpty, B.Name, B.NameEmpty);
    }
    return r;
}

}  // namespace

// Compares one pair directly, without sort keys. The steps mirror CompareNaturalKeys, so a change
// to one belongs in the other.
int CompareNatural(const QString& A, const QString& B) {
    const TNaturalParts a = SplitNatural(A);
    const TNaturalParts b = SplitNatural(B);
    int r = AnsiCompareText(a.Prefix, b.Prefix);
    if (r == 0) {
        r = CompareNumbers(a.Number, b.Number);
    }
    if (r == 0) {
        r = AnsiCompareText(A, B);
    }
    return r;
}

int TFrameList::Add(std::unique_ptr<TFrame> AItem) {
    FItems.push_back(std::move(AItem));
    return Count() - 1;
}

// AIndex is not checked: it must lie in 0 to Count() - 1, as erasing outside the vector is
// undefined.
void TFrameList::Delete(int AIndex) {
    FItems.erase(FItems.begin() + AIndex);
}

// Finds the photo by its address and moves it out before erasing the slot, since erase would
// otherwise destroy it. Gives nullptr for a photo that is not in the list.
std::unique_ptr<TFrame> TFrameList::Extract(TFrame* AItem) {
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (it->get() == AItem) {
            std::unique_ptr<TFrame> result = std::move(*it);
            FItems.erase(it);
            return result;
        }
    }
    return nullptr;
}

int TFrameList::Locate(const QString& AFileName) const {
    for (int i = 0; i < Count(); ++i) {
        if (SameText(FItems[static_cast<size_t>(i)]->FileName(), AFileName)) {
            return i;
        }
    }
    return -1;
}

// A comparison that raises inside the sort could lose the photo it holds aside: every photo's information
// is read before the sort starts.
void TFrameList::ReadKeys() {
    for (const auto& item : FItems) {
        // Date() runs LoadInfo, which fills the file size as well, so this serves both sorts.
        item->Date();
    }
}

void TFrameList::ByName() {
    WriteLog(QStringLiteral("TFrameList.ByName()"), 0);
    // The order of CompareNatural, with each name's collation keys made once instead of at every comparison.
    // The photos stay in the list until every key is made and sorted: a failure loses none.
    const QCollator collator;
    std::vector<std::pair<TNaturalKey, size_t>> keyed;
    keyed.reserve(FItems.size());
    for (size_t i = 0; i < FItems.size(); ++i) {
        keyed.emplace_back(NaturalKey(collator, FItems[i]->FileName()), i);
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return CompareNaturalKeys(a.first, b.first) < 0; });
    std::vector<std::unique_ptr<TFrame>> sorted;
    sorted.reserve(FItems.size());
    for (const auto& [key, index] : keyed) {
        // Each index occurs once, so no photo is moved twice; with the space reserved above,
        // push_back does not allocate and cannot fail while FItems holds emptied slots.
        sorted.push_back(std::move(FItems[index]));
    }
    FItems = std::move(sorted);
}

void TFrameList::BySize() {
    WriteLog(QStringLiteral("TFrameList.BySize()"), 0);
    ReadKeys();
    std::sort(FItems.begin(), FItems.end(),
              [](const auto& a, const auto& b) { return a->FileSize() < b->FileSize(); });
}

void TFrameList::ByDate() {
    WriteLog(QStringLiteral("TFrameList.ByDate()"), 0);
    ReadKeys();
    // A photo without an exposure date is placed by its creation date, so both kinds mix in one
    // order.
    std::sort(FItems.begin(), FItems.end(),
              [](const auto& a, const auto& b) { return CompareDateTime(a->Date(), b->Date()) < 0; });
}

}  // namespace brv::Frames
