/*
 * Keeps ICC profiles as raw bytes, reads the few header and description fields the program needs,
 * and makes profiles and transforms through the current back-end. Loading goes in a fixed order:
 * the old handle is released, FBuffer is replaced, and the virtual GetInfo parses the new bytes
 * through the bounds-checked TIccReader. GCurrentCMM is the shared state: the factories look at it
 * on every call and use the base classes while it is null. A monitor's profile comes from the X
 * server or, failing that, from the colour manager over D-Bus, and then takes the same loading
 * path.
 */
#include "qel/CMM.Classes.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "qel/CMM.LCMS.h"
#include "qel/CMM.None.h"
#include "rtl/Streams.h"

namespace brv {

// IsSRGB compares the whole description with these, case included, so a profile whose text differs
// by one character does not count as sRGB.
const QStringList SRGBProfileNames = {
    QStringLiteral("sRGB IEC61966-2.1"),
    QStringLiteral("sRGB IEC61966-2-1 black scaled"),
    QStringLiteral("sRGB2014"),
    QStringLiteral("sRGB_v4_ICC_preference"),
    QStringLiteral("sRGB v4 ICC preference perceptual intent beta"),
    QStringLiteral("sRGB v4 ICC preference perceptual intent beta display class"),
};

namespace {

// The _ICC_PROFILE property of the root window of the screen (by the ICC profiles in X convention: the
// property _ICC_PROFILE_n for screen n above 0). Empty when the display is not X11 or has none.
QByteArray X11MonitorProfile(int AScreen) {
    // The native interface is null on any platform plugin other than X11, Wayland for example, and
    // the caller then goes on to the colour manager.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return {};
    }
    const QByteArray name =
        AScreen > 0 ? QByteArray("_ICC_PROFILE_") + QByteArray::number(AScreen) : QByteArray("_ICC_PROFILE");
    // The 1 is only_if_exists: an unknown name answers XCB_ATOM_NONE instead of creating an atom
    // on the server. Replies are allocated with malloc by xcb, so each path out of here has to
    // free them.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (atom == nullptr || atom->atom == XCB_ATOM_NONE) {
        std::free(atom);
        return {};
    }
    // The property is looked up on the root window of the first X screen; monitors are told apart
    // by the number in the property's name, not by their own root.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    QByteArray profile;
    // A profile fits in 16 MiB (the length is counted in 32-bit words).
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, screen->root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 4u << 20),
        nullptr);
    // A missing property gives a reply with format 0, and ICC data is published as 8-bit items, so
    // any other format leaves the result empty.
    if (reply != nullptr && reply->format == 8) {
        profile = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                             xcb_get_property_value_length(reply));
    }
    std::free(reply);
    std::free(atom);
    return profile;
}

// Owns the current back-end; null until SetCurrentCMM succeeds for the first time. It is read
// without a lock, which is why the choice has to be made before other threads make profiles.
std::unique_ptr<TCMM> GCurrentCMM;

// Without a back-end, objects of the base classes: profiles that convert nothing.
using TBaseClasses = TColorClasses<TColorProfile, TColorTransform>;

const TColorProfileClass& CurrentProfileClass() {
    return GCurrentCMM ? GCurrentCMM->ColorProfileClass() : TBaseClasses::ProfileClass;
}

// Bounds-checked big-endian reads of a profile's bytes. Every read that would pass the end (or start at a
// position past it) fails and leaves the value alone.
class TIccReader {
public:
    explicit TIccReader(const QByteArray& data)
        : FData(reinterpret_cast<const uint8_t*>(data.constData())), FSize(uint64_t(data.size())) {}

    uint64_t Size() const { return FSize; }
    // Compares by subtraction so that position + count cannot wrap around. With 200 bytes,
    // position 196 and count 4 pass (4 <= 4), while position 198 fails (4 > 2); a position past
    // the end fails before the subtraction can underflow.
    bool Has(uint64_t position, uint64_t count) const {
        return position <= FSize && count <= FSize - position;
    }
    std::optional<uint32_t> U32(uint64_t position) const {
        if (!Has(position, 4)) {
            return std::nullopt;
        }
        const uint8_t* p = FData + position;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    std::optional<uint16_t> U16(uint64_t position) const {
        if (!Has(position, 2)) {
            return std::nullopt;
        }
        return uint16_t(FData[position] << 8 | FData[position + 1]);
    }
    // Checks nothing: call Has for the whole range first. The pointer goes into the caller's
    // QByteArray, which must outlive the reader and stay unmodified.
    const uint8_t* At(uint64_t position) const { return FData + position; }

private:
    const uint8_t* FData;
    uint64_t FSize;
};

// Packs four characters in the order U32 reads them, so "RGB " becomes 0x52474220. The array of 5
// (four characters and the terminator) makes a text of another length fail to compile, hence the
// padding spaces, and constexpr allows its use in case labels.
constexpr uint32_t Signature(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint8_t(s[3]);
}

TColorSpaceEnum ColorSpaceOf(std::optional<uint32_t> signature) {
    if (!signature) {
        return TColorSpaceEnum::Null;
    }
    switch (*signature) {
        case Signature("RGB "):
            return TColorSpaceEnum::RGB;
        case Signature("CMYK"):
            return TColorSpaceEnum::CMYK;
        case Signature("XYZ "):
            return TColorSpaceEnum::XYZ;
        case Signature("Lab "):
            return TColorSpaceEnum::Lab;
        default:
            return TColorSpaceEnum::Null;
    }
}

// Text stops at its first NUL: profiles pad their descriptions.
QString CutAtNul(QString text) {
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) {
        text.truncate(nul);
    }
    return text;
}

// The caller has already checked that the bytes lie inside the profile. An odd last byte is
// dropped: 5 bytes give 2 characters, and the loop fills exactly those 2, leaving nothing of the
// uninitialised string unwritten.
QString Utf16Text(const uint8_t* p, uint64_t bytes, bool bigEndian) {
    QString text(qsizetype(bytes / 2), Qt::Uninitialized);
    QChar* out = text.data();
    for (uint64_t i = 0; i + 1 < bytes; i += 2) {
        *out++ = QChar(bigEndian ? char16_t(p[i] << 8 | p[i + 1]) : char16_t(p[i + 1] << 8 | p[i]));
    }
    return CutAtNul(text);
}

// The text of a 'desc' (text description) tag at offset; nothing when the tag is damaged.
std::optional<QString> ReadTextDescription(const TIccReader& icc, uint64_t offset) {
    // The layout is the type signature at 0, a zero word at 4, the ASCII count at 8 and the text
    // at 12. The count is checked against the buffer before any text is read.
    const auto reserved = icc.U32(offset + 4);
    const auto asciiCount = icc.U32(offset + 8);
    if (!reserved || *reserved != 0 || !asciiCount || !icc.Has(offset + 12, *asciiCount)) {
        return std::nullopt;
    }
    QString name;
    if (*asciiCount > 0) {
        // The ASCII count includes the terminator: "sRGB" is stored with count 5 and read as 4
        // characters.
        name = CutAtNul(QString::fromLatin1(reinterpret_cast<const char*>(icc.At(offset + 12)),
                                            qsizetype(*asciiCount - 1)));
    }
    uint64_t position = offset + 12 + *asciiCount;
    position += 4;  // Unicode language code
    const auto unicodeCount = icc.U32(position);
    // The Unicode count is required even when it is 0; a tag cut off before it is treated as
    // damaged, and the ASCII text already read is discarded.
    if (!unicodeCount) {
        return std::nullopt;
    }
    position += 4;
    if (*unicodeCount > 0) {
        // The count includes the byte-order mark and the terminator.
        const uint64_t bytes = uint64_t(*unicodeCount) * 2;
        if (!icc.Has(position, bytes)) {
            return std::nullopt;
        }
        // The dereference relies on the check above: a count of at least 1 means at least 2 bytes
        // are there. Without a byte-order mark the ASCII name is kept.
        const uint16_t mark = *icc.U16(position);
        if (mark == 0xFEFF || mark == 0xFFFE) {
            // The text starts after the 2-byte mark, and both mark and terminator are left out of
            // the length: count 6 is 12 bytes, of which 8 are text, so 4 characters. A count of 1
            // holds the mark alone and gives an empty text.
            name = Utf16Text(icc.At(position + 2), bytes >= 4 ? bytes - 4 : 0, mark == 0xFEFF);
        }
    }
    return name;
}

// The text of a 'mluc' (multi-localised) tag at offset: the en-US record, else the first one; nothing when
// the tag is damaged.
std::optional<QString> ReadMultiLocalized(const TIccReader& icc, uint64_t offset) {
    const auto reserved = icc.U32(offset + 4);
    const auto count = icc.U32(offset + 8);
    const auto recordSize = icc.U32(offset + 12);
    // Each record is 12 bytes: language and country, text length in bytes, text offset. Checking
    // the whole table here is what permits the unchecked dereferences of U32 below.
    if (!reserved || *reserved != 0 || !count || !recordSize || *recordSize != 12 ||
        !icc.Has(offset + 16, uint64_t(*count) * 12)) {
        return std::nullopt;
    }
    std::optional<uint64_t> chosen;
    for (uint64_t i = 0; i < *count; ++i) {
        const uint64_t record = offset + 16 + i * 12;
        const uint32_t code = *icc.U32(record);
        // The first record is taken provisionally because nothing is chosen yet, and an en-US one
        // replaces it. With de-DE, en-US, fr-FR the choice goes from record 0 to record 1 and
        // stays there. The language pair is accepted in either order.
        if (code == Signature("enUS") || code == Signature("USen") || !chosen) {
            chosen = record;
        }
    }
    if (!chosen) {
        return QString();
    }
    const uint32_t length = *icc.U32(*chosen + 4);
    const uint32_t textOffset = *icc.U32(*chosen + 8);
    // The record's offset counts from the start of the tag, not of the profile. The sum is made in
    // 64 bits, so a large 32-bit offset cannot wrap back into the buffer.
    if (!icc.Has(offset + textOffset, length)) {
        return std::nullopt;
    }
    return Utf16Text(icc.At(offset + textOffset), length, true);
}

// Any slash marks the name as a path to be used as it is, relative or absolute; this lets
// GetMonitorProfile pass the colour manager's full path through LoadFromFile.
QString ProfileFolderFileName(const QString& AFileName) {
    if (AFileName.contains(QLatin1Char('/'))) {
        return AFileName;
    }
    return QStringLiteral("Profiles/") + AFileName;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TCMM

TCMM::~TCMM() = default;

QString TCMM::GetColorDirectory() {
    return QString();
}

bool TCMM::InstallColorProfile(const QString&) {
    return true;
}

bool SetCurrentCMM(TCMMEnum AValue, bool) {
    std::unique_ptr<TCMM> cmm;
    switch (AValue) {
        case TCMMEnum::LCMS:
            cmm = std::make_unique<TLCMS>();
            break;
        case TCMMEnum::None:
            cmm = std::make_unique<TNoneCMS>();
            break;
        case TCMMEnum::Microsoft:
        case TCMMEnum::Adobe:
            // The Windows colour system and its modules do not exist here.
            return false;
    }
    // The new back-end is complete before it replaces the old one, which is freed by this
    // assignment. If its constructor throws, the previous back-end is still current.
    GCurrentCMM = std::move(cmm);
    return true;
}

TCMM* CurrentCMM() {
    return GCurrentCMM.get();
}

// ---------------------------------------------------------------------------------------------------------
// TColorProfile

TColorProfile::TColorProfile() = default;

// Does not release a handle: by the time a base destructor runs, the derived override can no
// longer be reached. A back-end class that opens a handle must close it in its own destructor.
TColorProfile::~TColorProfile() = default;

std::unique_ptr<TColorProfile> TColorProfile::Create() {
    return CurrentProfileClass().Create();
}

std::unique_ptr<TColorProfile> TColorProfile::Create(const QString& AFileName) {
    auto profile = Create();
    profile->LoadFromFile(AFileName);
    return profile;
}

void TColorProfile::LoadFromFile(const QString& AFileName) {
    FFileName = ProfileFolderFileName(AFileName);
    TFileStream stream(FFileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream, 0);
}

// Releasing the handle first keeps the back-end from going on with a handle opened on the old
// bytes. FBuffer is replaced only after the read has succeeded, so a short stream raises with the
// old bytes still held.
void TColorProfile::LoadFromStream(TStream& AStream, int64_t ASize) {
    ReleaseHandle();
    if (ASize == 0) {
        AStream.SetPosition(0);
        ASize = AStream.Size();
    }
    // The length is checked against what the stream holds before anything is allocated.
    if (ASize < 0 || ASize > AStream.Size() - AStream.Position()) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    QByteArray buffer(qsizetype(ASize), Qt::Uninitialized);
    AStream.ReadBuffer(buffer.data(), ASize);
    FBuffer = buffer;
    GetInfo();
}

void TColorProfile::LoadFromBuffer(const QByteArray& ABuffer) {
    ReleaseHandle();
    FBuffer = ABuffer;
    GetInfo();
}

void TColorProfile::LoadFromMemory(const void* pBuffer, int64_t ASize) {
    ReleaseHandle();
    try {
        FBuffer = QByteArray(static_cast<const char*>(pBuffer), qsizetype(ASize));
        GetInfo();
    } catch (...) {
        FBuffer.clear();
        throw;
    }
}

void TColorProfile::Assign(const QByteArray& ICC) {
    LoadFromMemory(ICC.constData(), ICC.size());
}

void TColorProfile::AssignTo(QByteArray& ICC) const {
    ICC = FBuffer;
}

// Compares contents, not names or files: two empty profiles are equal, and two files that describe
// the same colours with different bytes are not.
bool TColorProfile::IsEqual(const TColorProfile* AColorProfile) const {
    if (AColorProfile == nullptr) {
        return false;
    }
    return AColorProfile == this || AColorProfile->FBuffer == FBuffer;
}

bool TColorProfile::IsSRGB() const {
    return SRGBProfileNames.contains(FName);
}

void TColorProfile::GetMonitorProfile() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    GetMonitorProfile(screen ? TPoint{screen->geometry().center().x(), screen->geometry().center().y()}
                             : TPoint{0, 0});
}

void TColorProfile::GetMonitorProfile(const TPoint& APoint) {
    const QScreen* screen = QGuiApplication::screenAt(QPoint(APoint.X, APoint.Y));
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // The lines below dereference screen, so they depend on RaiseLastOSError throwing rather than
    // returning.
    if (screen == nullptr) {
        RaiseLastOSError(ENODEV);
    }
    // The profile the X server publishes for the screen comes first.
    const QByteArray published = X11MonitorProfile(int(QGuiApplication::screens().indexOf(screen)));
    if (!published.isEmpty()) {
        LoadFromBuffer(published);
        return;
    }
    // Else the desktop's colour manager, which keeps a profile per output, found by the output's name.
    const QString service = QStringLiteral("org.freedesktop.ColorManager");
    QDBusInterface manager(service, QStringLiteral("/org/freedesktop/ColorManager"), service,
                           QDBusConnection::systemBus());
    // The lookup takes three steps: output name to device path, device to its list of profiles,
    // first profile to its file name. A step that yields nothing raises ENOENT, so LoadFromFile
    // never receives an empty name.
    const QDBusReply<QDBusObjectPath> device =
        manager.call(QStringLiteral("FindDeviceByProperty"), QStringLiteral("XRANDR_name"), screen->name());
    if (!device.isValid()) {
        RaiseLastOSError(ENOENT);
    }
    QDBusInterface deviceInterface(service, device.value().path(), service + QStringLiteral(".Device"),
                                   QDBusConnection::systemBus());
    const auto profiles = deviceInterface.property("Profiles").value<QList<QDBusObjectPath>>();
    if (profiles.isEmpty()) {
        RaiseLastOSError(ENOENT);
    }
    QDBusInterface profile(service, profiles.first().path(), service + QStringLiteral(".Profile"),
                           QDBusConnection::systemBus());
    const QString fileName = profile.property("Filename").toString();
    if (fileName.isEmpty()) {
        RaiseLastOSError(ENOENT);
    }
    LoadFromFile(fileName);
}

std::unique_ptr<TColorProfile> TColorProfile::sRGB() {
    return sRGB(CurrentProfileClass());
}

std::unique_ptr<TColorProfile> TColorProfile::sRGB(const TColorProfileClass& AClass) {
    auto profile = AClass.Create();
    profile->LoadFromFile(QStringLiteral("sRGB Color Space Profile.icm"));
    return profile;
}

std::unique_ptr<TColorProfile> TColorProfile::AdobeRGB() {
    return AdobeRGB(CurrentProfileClass());
}

std::unique_ptr<TColorProfile> TColorProfile::AdobeRGB(const TColorProfileClass& AClass) {
    auto profile = AClass.Create();
    profile->LoadFromFile(QStringLiteral("AdobeRGB1998.icc"));
    return profile;
}

void TColorProfile::OpenHandle() {}

void TColorProfile::ReleaseHandle() {}

// Offsets follow the ICC header: version at 8, data space at 16, connection space at 20, then the
// tag count at 128 and the 12-byte tag entries from 132. The version is kept as the raw word, so
// 4.3 reads as 0x04300000. A buffer too short for the tag table still sets what the header gave,
// and the name is left as it was.
void TColorProfile::GetInfo() {
    if (FBuffer.isEmpty()) {
        return;
    }
    const TIccReader icc(FBuffer);
    if (const auto version = icc.U32(8)) {
        FVersion = int32_t(*version);
    }
    FDataColorSpace = ColorSpaceOf(icc.U32(16));
    FConnectionSpace = ColorSpaceOf(icc.U32(20));

    const auto tagCount = icc.U32(128);
    // The product is made in 64 bits, so even the largest 32-bit count cannot wrap into a small
    // number and pass. After this check every entry in the loop can be read without testing.
    if (!tagCount || !icc.Has(132, uint64_t(*tagCount) * 12)) {
        return;
    }
    for (uint64_t i = 0; i < *tagCount; ++i) {
        const uint64_t entry = 132 + i * 12;
        if (*icc.U32(entry) != Signature("desc")) {
            continue;
        }
        const uint64_t offset = *icc.U32(entry + 4);
        const auto type = icc.U32(offset);
        std::optional<QString> name;
        // An empty optional equals no signature, so a tag whose offset lies past the buffer
        // matches neither branch nor the last one, and falls through to give an empty name. With
        // several 'desc' tags of a readable type, the last one decides.
        if (type == Signature("desc")) {
            name = ReadTextDescription(icc, offset);
        } else if (type == Signature("mluc")) {
            name = ReadMultiLocalized(icc, offset);
        } else if (type) {
            continue;  // another type: the name stays
        }
        FName = name.value_or(QString());
    }
}

// ---------------------------------------------------------------------------------------------------------
// TColorTransform

TColorTransform::TColorTransform(TColorProfile* ASrc, TColorProfile* ADst, TRenderIntent AIntent,
                                 TColorTransformFlags AFlags)
    : FInputProfile(ASrc), FTargetProfile(ADst), FIntent(AIntent), FFlags(AFlags) {}

TColorTransform::TColorTransform(TColorProfile* ASrc, TColorProfile* ADst, TColorProfile* AProofing,
                                 TRenderIntent AIntent, TRenderIntent AProofingIntent,
                                 TColorTransformFlags AFlags)
    : FInputProfile(ASrc),
      FTargetProfile(ADst),
      FIntent(AIntent),
      FFlags(AFlags),
      FProofing(AProofing),
      FProofingIntent(AProofingIntent) {}

TColorTransform::~TColorTransform() = default;

// Only the pointers are stored and the back-end is looked up now, so both profiles should come
// from the same back-end; the LCMS transforms reject others when they are applied.
std::unique_ptr<TColorTransform> TColorTransform::Create(TColorProfile* ASrc, TColorProfile* ADst,
                                                         TRenderIntent AIntent, TColorTransformFlags AFlags) {
    return (GCurrentCMM ? GCurrentCMM->ColorTransformClass() : TBaseClasses::TransformClass)
        .Create(ASrc, ADst, AIntent, AFlags);
}

void TColorTransform::DeleteHandle() {}

TAlphaColor TColorTransform::TranslateColor(TAlphaColor AColor) {
    return AColor;
}

// The rectangle goes to CopyRectTo as given, without clipping here. A bitmap applied to itself
// already holds the result.
void TColorTransform::Apply(TIEBitmap& ASrc, TIEBitmap& ADst, const TRect& AROI) {
    if (ASrc.PixelFormat() != ADst.PixelFormat()) {
        throw Exception(QStringLiteral("TColorTransform.Apply() source and target pixel format differs"));
    }
    if (&ASrc == &ADst) {
        return;
    }
    ASrc.CopyRectTo(ADst, AROI.Left, AROI.Top, AROI.Left, AROI.Top, AROI.Width(), AROI.Height());
}

void TColorTransform::TranslateBitmap(TIEBitmap& ABitmap, TIEPixelFormat APixelFormat) {
    TranslateBitmap(ABitmap, APixelFormat, TRect(0, 0, ABitmap.Width(), ABitmap.Height()));
}

void TColorTransform::TranslateBitmap(TIEBitmap& ABitmap, TIEPixelFormat APixelFormat, const TRect& AROI) {
    if (APixelFormat != ie8g && APixelFormat != ie24RGB && APixelFormat != ieCMYK) {
        return;
    }
    if (APixelFormat == ABitmap.PixelFormat()) {
        Apply(ABitmap, ABitmap, AROI);
        return;
    }
    TIEBitmap target(ABitmap.Width(), ABitmap.Height(), APixelFormat);
    // Apply is virtual, so the back-end does the conversion. If it raises, as the base class does
    // for differing formats, the lines below are not reached and ABitmap keeps its old pixels and
    // format.
    Apply(ABitmap, target, AROI);
    ABitmap.MovePixelsFrom(target);
    ABitmap.ReplaceAlphaChannel(target.DetachAlphaChannel());
}

}  // namespace brv
