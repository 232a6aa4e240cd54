// Batch file layout (all integers little-endian, every length counts bytes):
//
//   file     u16 magic 0x8000, u8 major (4), u8 minor (2), then the batch section
//   section  u16 tag, i32 length of the items that follow, items back to back
//   record   u16 tag, u16 length of its fields (read as signed: at most 32767), fields by attribute number
//   field    u16 attribute number (0x8000..0x8FFF are tags, never fields), u8 flags, u16 length, data
//   flags    low nibble the data type (1..11); 0x20 modified, 0x40 manual, 0x80 override
//
// Nesting: batch 0x8200 { description 0x8020, works 0x8002, event list 0x8600 { 0x8006 }, rolls 0x8400 };
// roll 0x8400 { description 0x8040, works 0x8004, event list 0x8700 { 0x8007 }, frames 0x8500 };
// frame 0x8500 { description 0x8050, works 0x8005 }. Items are written in that order; an event list
// without events is left out, header included. Section lengths are exact because every section is
// written into a buffer first.
//
// Reading trusts no length: every section, record and field must end inside its parent (and the file),
// and anything that does not raises EInvalidBatchFile before a byte is allocated for it.
#include "zuvo/ZuvoObjects.h"

#include "dunmarro/maindefs.h"
#include "rtl/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace brv {

// Invariant settings except for the decimal comma, which ZuvoCurrencyToStr puts between the whole
// part and the fraction.
const TFormatSettings ZuvoFormatSettings = [] {
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.DecimalSeparator = u',';
    return settings;
}();

namespace {

// Caps string fields when they are set and digital strings when they are written, whatever maximum
// size the dictionary gives them.
constexpr int kMaxStringBytes = 255;

// ---- Bounded reading --------------------------------------------------------------------------------

[[noreturn]] void RaiseInvalid(const QString& text) {
    throw EInvalidBatchFile(text);
}

// The offset in the message is where the missing bytes should have started, because Need raises
// before anything is consumed.
[[noreturn]] void RaiseTruncated(TStream& stream, int64_t need) {
    RaiseInvalid(QStringLiteral("not a valid batch file: %1 bytes expected at offset %2")
                     .arg(need)
                     .arg(stream.Position()));
}

// Checks that count bytes lie between the current position and limit, without moving the stream. A
// length read from the file may be negative, so that is refused first. At position 10 with limit
// 14, a count of 4 passes and 5 raises.
void Need(TStream& stream, int64_t count, int64_t limit) {
    if (count < 0 || stream.Position() + count > limit) {
        RaiseTruncated(stream, count);
    }
}

// Assembled byte by byte, so the result does not depend on the host's byte order: 00 82 gives
// 0x8200.
uint16_t ReadU16(TStream& stream, int64_t limit) {
    Need(stream, 2, limit);
    uint8_t b[2];
    stream.ReadBuffer(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint8_t ReadU8(TStream& stream, int64_t limit) {
    Need(stream, 1, limit);
    return stream.ReadValue<uint8_t>();
}

// The bytes are widened to unsigned before shifting, so the top one can reach bit 31 without
// overflowing a signed int. FF FF FF FF comes back as -1, which Need then refuses when it is used
// as a length.
int32_t ReadI32(TStream& stream, int64_t limit) {
    Need(stream, 4, limit);
    uint8_t b[4];
    stream.ReadBuffer(b, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

// Reads a tag and steps back over it. LoadSection needs the tag to choose a loader, and that
// loader reads the same two bytes again as the start of its item.
uint16_t PeekU16(TStream& stream, int64_t limit) {
    const uint16_t value = ReadU16(stream, limit);
    stream.Seek(-2, TSeekOrigin::soCurrent);
    return value;
}

void WriteU16(TStream& stream, uint16_t value) {
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    stream.WriteBuffer(b, 2);
}

// Goes through unsigned so that the shifts are well defined for negative values too; the lowest
// byte is written first.
void WriteI32(TStream& stream, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                          static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    stream.WriteBuffer(b, 4);
}

// ---- Value conversions --------------------------------------------------------------------------------

bool IsNull(const QVariant& value) {
    // An invalid variant and a null one both mean "no value"; the record setters delete the field
    // for either.
    return !value.isValid() || value.isNull();
}

// The one path from a variant to an integer. Text is parsed, and whatever does not convert raises
// EConvertError instead of turning into 0.
int64_t VariantToInt64(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? 1 : 0;
    }
    if (value.typeId() == QMetaType::ULongLong) {
        const qulonglong u = value.toULongLong();
        // From 2^63 upwards an unsigned value has no int64_t counterpart; it is refused here
        // rather than coming out negative.
        if (u > static_cast<qulonglong>(INT64_MAX)) {
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(u));
        }
        return static_cast<int64_t>(u);
    }
    bool ok = false;
    const qlonglong result = value.toLongLong(&ok);
    if (!ok) {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
    }
    return result;
}

// Days since 1899-12-30 (the run time's date-time numbers) as a local date and time.
QDateTime DateTimeFromDays(double days) {
    // Rounded rather than cut off, because a fraction of a day is seldom exact in binary and would
    // otherwise lose a millisecond. 0.5 gives 43200000 ms.
    const qint64 ms = static_cast<qint64>(std::llround(days * 86400000.0));
    return ZuvoZeroDate().addMSecs(ms);
}

// Numbers are taken as days since the zero date and a plain date as its midnight. Other types,
// text among them, go through QVariant's conversion and raise EConvertError if no valid date comes
// out.
QDateTime VariantToDateTime(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QDateTime:
            return value.toDateTime();
        case QMetaType::QDate:
            return QDateTime(value.toDate(), QTime(0, 0));
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return DateTimeFromDays(value.toDouble());
        default:
            break;
    }
    const QDateTime result = value.toDateTime();
    if (!result.isValid()) {
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(value.toString()));
    }
    return result;
}

// Currency takes its own path to get the decimal comma and no trailing zeros. As a result 12,5
// fails the digit check of a digital string, while a whole amount such as 12 passes.
QString VariantToText(const QVariant& value) {
    if (value.typeId() == qMetaTypeId<TZuvoCurrency>()) {
        return ZuvoCurrencyToStr(value.value<TZuvoCurrency>());
    }
    return value.toString();
}

// Little-endian integer of `width` bytes with a range check: a value that does not fit would come back
// as another number.
QByteArray EncodeInteger(int64_t value, int width, bool isSigned, int atty) {
    // Also guards the shifts below: a width of 0 would shift by -1, and one above 8 would shift
    // beyond 64 bits.
    if (width < 1 || width > 8) {
        throw Exception(QStringLiteral("TZuvoField.SetInteger() invalid data size (Atty %1, Size=%2)")
                            .arg(atty)
                            .arg(width));
    }
    bool fits;
    // For two bytes the signed range is -32768 to 32767. Width 8 takes the limits of int64_t
    // directly, since computing them by shifting would overflow.
    if (isSigned) {
        const int64_t low = width == 8 ? INT64_MIN : -(int64_t{1} << (8 * width - 1));
        const int64_t high = width == 8 ? INT64_MAX : (int64_t{1} << (8 * width - 1)) - 1;
        fits = value >= low && value <= high;
    } else {
        // For two bytes this allows 0 to 65535. At width 8 any non-negative value fits, because
        // the argument itself is an int64_t.
        fits = value >= 0 && (width == 8 || value < (int64_t{1} << (8 * width)));
    }
    Assert(fits,
           QStringLiteral("Value %1 does not fit in %2 bytes (Atty %3)").arg(value).arg(width).arg(atty));
    QByteArray bytes(width, '\0');
    auto u = static_cast<uint64_t>(value);
    // Lowest byte first: 300 in two bytes becomes 2C 01.
    for (int i = 0; i < width; ++i) {
        bytes[i] = static_cast<char>(u & 0xFF);
        u >>= 8;
    }
    return bytes;
}

// The width is the number of bytes held, not the dictionary's size, so a value stored narrower
// than its field still reads correctly. Up to four bytes give a 32-bit variant, more give a 64-bit
// one. Empty data raises, so an integer field that was never given a value cannot be read.
QVariant DecodeInteger(const QByteArray& bytes, bool isSigned) {
    const int width = static_cast<int>(bytes.size());
    if (width < 1 || width > 8) {
        throw Exception(isSigned ? QStringLiteral("TZuvoField.GetInteger() invalid data size")
                                 : QStringLiteral("TZuvoField.GetCardinal() invalid data size"));
    }
    uint64_t u = 0;
    // Starts from the last byte, which is the most significant: FE FF builds 0xFFFE.
    for (int i = width - 1; i >= 0; --i) {
        u = (u << 8) | static_cast<uint8_t>(bytes[i]);
    }
    if (!isSigned) {
        return width <= 4 ? QVariant(static_cast<uint>(u)) : QVariant(static_cast<qulonglong>(u));
    }
    // When the top bit of the stored width is set, the bits above it are filled with ones, so FE
    // FF becomes -2. Eight bytes already fill the word, and a shift by 64 would be undefined.
    if (width < 8 && (u >> (8 * width - 1)) & 1) {
        u |= ~uint64_t{0} << (8 * width);  // sign extension
    }
    const auto s = static_cast<int64_t>(u);
    return width <= 4 ? QVariant(static_cast<int>(s)) : QVariant(static_cast<qlonglong>(s));
}

// Seven bytes: the year with its low byte first, then month, day, hour, minute and second.
// Milliseconds are dropped, so a time read back can be up to 999 ms earlier than the one stored.
// The year 2024 (0x07E8) starts with E8 07.
QByteArray EncodeDateTime(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    QByteArray bytes(7, '\0');
    bytes[0] = static_cast<char>(d.year() & 0xFF);
    bytes[1] = static_cast<char>((d.year() >> 8) & 0xFF);
    bytes[2] = static_cast<char>(d.month());
    bytes[3] = static_cast<char>(d.day());
    bytes[4] = static_cast<char>(t.hour());
    bytes[5] = static_cast<char>(t.minute());
    bytes[6] = static_cast<char>(t.second());
    return bytes;
}

QDateTime DecodeDateTime(const QByteArray& bytes) {
    // Data that is empty or all zeros means no date. It must be caught before the validity check,
    // which would refuse month 0 and day 0.
    if (bytes.count('\0') == bytes.size()) {
        return ZuvoZeroDate();
    }
    // Shorter data is padded with zeros and longer data cut to seven bytes, so four bytes holding
    // just a date read as its midnight. E8 07 05 11 0A 1E 00 gives 2024-05-17 10:30:00.
    QByteArray b = bytes.leftJustified(7, '\0', true);
    // The step through uint8_t keeps bytes from 0x80 up positive; the low byte of a year often is
    // one.
    const auto u = [&b](int i) { return static_cast<int>(static_cast<uint8_t>(b[i])); };
    const QDate date(u(0) | (u(1) << 8), u(2), u(3));
    const QTime time(u(4), u(5), u(6));
    if (!date.isValid() || !time.isValid()) {
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    }
    return QDateTime(date, time);
}

// Writes each UTF-16 unit low byte first, with neither a byte order mark nor a terminator. A
// character outside the basic plane takes two units, hence four bytes.
QByteArray EncodeUtf16(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QString DecodeUtf16(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() / 2);
    // The condition needs a complete pair, so a single byte left at the end is ignored.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        text.append(QChar(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                                (static_cast<uint8_t>(bytes[i + 1]) << 8))));
    }
    return text;
}

// Position matters: a type's number is its index here plus one. GetDataTypeName and the dictionary
// loader both rely on it, so an entry cannot be moved without changing what the numbers mean.
const char* const kDataTypeNames[] = {"cardinal", "integer", "digitalstring", "string", "boolean", "datetime",
                                      "pointer",  "binary",  "array",         "ucs",    "unicode"};

// Empty until InitializeZuvoObjects or a direct load fills it. Creating a field by attribute
// number depends on it, as do the defaults of absent attributes and the size limits given to
// fields read from a batch.
TZuvoAttyList gAttributeDictionary;

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------------------------

QString ZuvoCurrencyToStr(const TZuvoCurrency& value) {
    // Value counts ten-thousandths: 125000 gives "12,5", 100000 gives "10" and -5000 gives "-0,5".
    const bool negative = value.Value < 0;
    // Through unsigned arithmetic, so the smallest value has a magnitude too.
    const uint64_t magnitude =
        negative ? uint64_t{0} - static_cast<uint64_t>(value.Value) : static_cast<uint64_t>(value.Value);
    QString text = QString::number(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        // Padded to four digits before the zeros at the end are removed, so that zeros right after
        // the comma survive: a fraction of 50 becomes "0050" and then "005".
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0'))) {
            digits.chop(1);
        }
        text += ZuvoFormatSettings.DecimalSeparator + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

// Syncs the directory itself, because syncing a file does not make a rename in its folder durable.
// A folder that cannot be opened is passed over without an error.
void ZuvoSyncFolder(const QString& folder) {
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Doubles as the value for "no date": blank date bytes decode to it, GetDateTime returns it for a
// null value, and setting it as a completion time removes that time.
QDateTime ZuvoZeroDate() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// ---- Dictionary -----------------------------------------------------------------------------------------

QVariant TZuvoAtty::Value() const {
    // "-" in the dictionary means that no default is given, and the data type then supplies one.
    // Any other default is returned as text even for numeric types, so callers must be ready to
    // convert it, as GetInteger and GetBoolean do.
    if (FDefaultValue != QLatin1String("-")) {
        return FDefaultValue;
    }
    switch (FDataType) {
        case ZUVO_TYPE_CARDINAL:
            return QVariant(0u);
        case ZUVO_TYPE_INTEGER:
            return QVariant(0);
        case ZUVO_TYPE_DIGITALSTRING:
            return QStringLiteral("0");
        case ZUVO_TYPE_BOOLEAN:
            return false;
        case ZUVO_TYPE_DATETIME:
            // Evaluated at each call, so reading an absent date attribute through the dictionary
            // default yields the current time, not a fixed one.
            return QDateTime::currentDateTime();
        case ZUVO_TYPE_NONE:
            // An invalid variant, which makes the field constructor store nothing.
            return QVariant();
        default:
            return QString();
    }
}

QString TZuvoAtty::DataTypeName() const {
    return TZuvoAttyList::GetDataTypeName(FDataType);
}

QString TZuvoAttyList::GetDataTypeName(int dataType) {
    // Type numbers come from files as a four-bit value, so 0 and 12 to 15 can occur; they have no
    // name and give an empty string.
    if (dataType < 1 || dataType > 11) {
        return QString();
    }
    return QString::fromLatin1(kDataTypeNames[dataType - 1]);
}

namespace {

// Splits a dictionary line at tabs: spaces before a column are skipped, a column may be quoted with
// double or single quotes (a doubled quote inside stands for one, a tab inside does not split), and empty
// columns are dropped.
QStringList SplitDictionaryLine(const QString& line) {
    // For example, the columns 12, "a""b", an empty one and x come out as 12, a"b and x.
    QStringList columns;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && line[i] == QLatin1Char(' ')) {
            ++i;
        }
        QString column;
        if (i < n && (line[i] == QLatin1Char('"') || line[i] == QLatin1Char('\''))) {
            const QChar quote = line[i++];
            while (i < n) {
                if (line[i] == quote) {
                    // A doubled quote adds one quote and stays inside the quoted part; a single
                    // one ends it. Without a closing quote the column runs to the end of the line,
                    // tabs included.
                    if (i + 1 < n && line[i + 1] == quote) {
                        column += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                column += line[i++];
            }
        }
        // Takes the whole of an unquoted column. After a quoted one it appends whatever stands
        // between the closing quote and the tab.
        while (i < n && line[i] != QLatin1Char('\t')) {
            column += line[i++];
        }
        ++i;  // the tab
        // Dropping an empty column moves the later ones to the left. LoadFromBytes goes by
        // position, so a dictionary line needs some text in each of its first six columns, such as
        // "-" for a missing default.
        if (!column.isEmpty()) {
            columns.append(column);
        }
    }
    return columns;
}

// The byte order mark decides the encoding and is removed. Without a mark the bytes are read as
// code page 1252, so a UTF-8 dictionary must carry its mark or its accented letters come out
// wrong.
QString DecodeDictionaryText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        return DecodeUtf16(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder(bytes.mid(2));
    }
    return Win1252Decode(bytes);
}

}  // namespace

void TZuvoAttyList::LoadFromFile(const QString& fileName) {
    TFileStream stream(fileName, fmOpenRead);
    LoadFromBytes(stream.ReadBytes(stream.Size()));
}

// Replaces the whole dictionary. The old entries are destroyed, so a TZuvoAtty pointer obtained
// earlier must not be used after a reload. Lines that cannot be read are skipped without an error.
void TZuvoAttyList::LoadFromBytes(const QByteArray& bytes) {
    FList.clear();
    FByID.clear();
    const QString text = DecodeDictionaryText(bytes);
    for (QString line : text.split(QLatin1Char('\n'))) {
        // The text is split at line feeds only, so a line from a CR LF file still ends in its
        // carriage return, which would otherwise become part of the last column.
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList columns = SplitDictionaryLine(line);
        // The columns used are number, name, data type, size, values and default; anything after
        // the sixth is ignored.
        if (columns.size() < 6) {
            continue;
        }
        bool idOk = false;
        bool sizeOk = false;
        auto atty = std::make_unique<TZuvoAtty>();
        atty->FID = columns[0].toInt(&idOk);
        atty->FSize = columns[3].toInt(&sizeOk);
        if (!idOk || !sizeOk) {
            continue;
        }
        atty->FName = columns[1];
        // Stays in place when the type name is unknown. The entry can still be found, but a field
        // made from it stores no data.
        atty->FDataType = ZUVO_TYPE_NONE;
        for (int t = 1; t <= 11; ++t) {
            if (columns[2].compare(QLatin1String(kDataTypeNames[t - 1]), Qt::CaseInsensitive) == 0) {
                atty->FDataType = t;
            }
        }
        atty->FValues = columns[4];
        atty->FDefaultValue = columns[5];
        // Attribute numbers take 16 bits in a batch file, so the index uses the low 16 bits of the
        // id, and GetByID masks its argument the same way. An id written as -1 is found as 65535.
        const int key = atty->FID & 0xFFFF;
        // The first of several entries with the same number wins. A later one is still kept in the
        // list, where GetByName can find it.
        if (!FByID.contains(key)) {
            FByID.insert(key, atty.get());
        }
        // Moving the unique_ptr leaves the entry at its address, so the plain pointer just put
        // into the index remains valid while the list owns the entry.
        FList.push_back(std::move(atty));
    }
}

const TZuvoAtty* TZuvoAttyList::GetByID(int id) const {
    return FByID.value(id & 0xFFFF, nullptr);
}

// Searches in file order without regard to case, so the first of two entries with the same name is
// returned; null if there is none.
const TZuvoAtty* TZuvoAttyList::GetByName(const QString& name) const {
    for (const auto& atty : FList) {
        if (atty->FName.compare(name, Qt::CaseInsensitive) == 0) {
            return atty.get();
        }
    }
    return nullptr;
}

TZuvoAttyList& AttributeDictionary() {
    return gAttributeDictionary;
}

// Has to run before fields are created by attribute number, since that constructor asserts that
// the number is in the dictionary.
void InitializeZuvoObjects(const QString& installFolder) {
    gAttributeDictionary.LoadFromFile(QDir(installFolder).filePath(QStringLiteral("Zuvo_42_Atty.txt")));
}

// ---- Fields ---------------------------------------------------------------------------------------------

TZuvoField::TZuvoField() = default;

// Takes type and size from the dictionary and stores the default through SetValue, which also
// marks the field as modified. Type and size must be set first, because SetValue encodes by them.
TZuvoField::TZuvoField(int atty) : FID(atty) {
    const TZuvoAtty* entry = AttributeDictionary().GetByID(atty);
    Assert(entry != nullptr, QStringLiteral("Field could not be created, Atty %1 not exists").arg(atty));
    FDataType = entry->DataType();
    FMaxSize = entry->Size();
    const QVariant value = entry->Value();
    if (!IsNull(value)) {
        SetValue(value);
    }
}

// Builds a field without consulting the dictionary. With a null value the data stays empty, and
// reading it as an integer raises until a value is set.
TZuvoField::TZuvoField(int atty, int dataType, int maxSize, const QVariant& value)
    : FID(atty), FDataType(dataType), FMaxSize(maxSize) {
    if (!IsNull(value)) {
        SetValue(value);
    }
}

// The number of bytes SaveToStream writes, which can be fewer than are held. StoreBytes lets a
// string exceed its maximum, so twelve bytes in a field of ten remain whole in memory while ten
// reach the file. A maximum of 0 means no limit.
int TZuvoField::Size() const {
    const int length = static_cast<int>(FData.size());
    if (FDataType == ZUVO_TYPE_DIGITALSTRING) {
        return std::min(length, kMaxStringBytes);
    }
    return FMaxSize > 0 ? std::min(length, FMaxSize) : length;
}

QVariant TZuvoField::Value() const {
    switch (FDataType) {
        case ZUVO_TYPE_CARDINAL:
            return DecodeInteger(FData, false);
        case ZUVO_TYPE_INTEGER:
            return DecodeInteger(FData, true);
        case ZUVO_TYPE_DIGITALSTRING:
            return QString::fromLatin1(FData);
        case ZUVO_TYPE_STRING:
            return Win1252Decode(FData);
        case ZUVO_TYPE_BOOLEAN:
            // Exactly 1 in the first byte is true; any other byte, or no data, is false.
            return !FData.isEmpty() && FData[0] == 1;
        case ZUVO_TYPE_DATETIME:
            return DecodeDateTime(FData);
        case ZUVO_TYPE_UCS:
        case ZUVO_TYPE_UNICODE:
            return DecodeUtf16(FData);
        default:
            return QVariant();
    }
}

// Encodes the value by the field's type, then leaves the size check and the modified flag to
// StoreBytes. A conversion that raises does so before the stored data is touched.
void TZuvoField::SetValue(const QVariant& value) {
    QByteArray bytes;
    switch (FDataType) {
        case ZUVO_TYPE_CARDINAL:
        case ZUVO_TYPE_INTEGER:
            // For integers the maximum size is also the exact width written, with four bytes when
            // none is given. The value 5 in a field of size 2 is stored as 05 00.
            bytes = EncodeInteger(VariantToInt64(value), FMaxSize > 0 ? FMaxSize : 4,
                                  FDataType == ZUVO_TYPE_INTEGER, FID);
            break;
        case ZUVO_TYPE_DIGITALSTRING: {
            const QString text = VariantToText(value);
            // Checked character by character, so a sign, a space or a decimal comma is refused;
            // empty text passes.
            for (const QChar c : text) {
                Assert(c >= QLatin1Char('0') && c <= QLatin1Char('9'),
                       QStringLiteral("Error converting data to digital string"));
            }
            bytes = text.toLatin1();
            break;
        }
        case ZUVO_TYPE_STRING: {
            // The lab reads code page 1252: a letter it lacks goes without its accent rather than as '?'.
            const QString text = VariantToText(value);
            bytes = Win1252Encode(Win1252Fallback(text));
            // Decoding the bytes again shows what the lab will read; a difference from the
            // original text is logged, since the substitution happens without an error.
            if (const QString sent = Win1252Decode(bytes); sent != text) {
                WriteLog(QStringLiteral("Atty %1: \"%2\" goes to the lab as \"%3\"").arg(FID).arg(text, sent),
                         2);
            }
            // Done after encoding, where one byte is one character, so the cut cannot split a
            // character.
            bytes.truncate(kMaxStringBytes);
            break;
        }
        case ZUVO_TYPE_BOOLEAN:
            bytes = QByteArray(1, value.toBool() ? '\1' : '\0');
            break;
        case ZUVO_TYPE_DATETIME:
            bytes = EncodeDateTime(VariantToDateTime(value));
            break;
        case ZUVO_TYPE_BINARY:
            bytes = value.toByteArray();
            break;
        case ZUVO_TYPE_UCS:
        case ZUVO_TYPE_UNICODE:
            // Two bytes for each UTF-16 unit, so a field with a maximum of 20 bytes holds ten
            // ordinary characters.
            bytes = EncodeUtf16(VariantToText(value));
            break;
        default:
            return;  // types without an encoding store nothing
    }
    StoreBytes(bytes);
}

void TZuvoField::StoreBytes(const QByteArray& bytes) {
    // Strings are exempt because Size shortens them when they are written. For the other types a
    // cut would change the value, so data that is too long fails here.
    if (FDataType != ZUVO_TYPE_STRING && FMaxSize > 0) {
        Assert(bytes.size() <= FMaxSize, QStringLiteral("Data size greader than field (Size=%1>MaxSize=%2)")
                                             .arg(bytes.size())
                                             .arg(FMaxSize));
    }
    // Storing the same bytes again leaves the modified flag as it was. Empty data does not take
    // this way out, so setting a field to empty always marks it as modified.
    if (!bytes.isEmpty() && bytes == FData) {
        return;
    }
    FData = bytes;
    FModified = true;
}

// Moves the field to another attribute. If the type differs or the new size is smaller, the value
// is decoded under the old type and encoded again under the new one; otherwise the bytes stay and
// only the number and limit change.
void TZuvoField::SetID(int atty) {
    if (atty == FID) {
        return;
    }
    const TZuvoAtty* entry = AttributeDictionary().GetByID(atty);
    Assert(entry != nullptr, QStringLiteral("Atty %1 couldn't be found").arg(atty));
    if (entry->DataType() != FDataType || entry->Size() < FMaxSize) {
        // Must be read before the type changes, since Value decodes the bytes by the current type.
        const QVariant value = Value();
        FID = atty;
        FDataType = entry->DataType();
        FMaxSize = entry->Size();
        // Without this, a value that decodes to null would leave the old bytes behind under the
        // new type.
        FData.clear();
        if (!IsNull(value)) {
            SetValue(value);
        }
        FModified = true;
    } else {
        FID = atty;
        FMaxSize = entry->Size();
        FModified = true;
    }
}

// A field that differs is copied in full and flagged as modified, whatever the source's own flag
// says. An equal one is left alone, its modified flag included.
void TZuvoField::Assign(const TZuvoField& field) {
    if (EqualField(field)) {
        return;
    }
    FID = field.FID;
    FDataType = field.FDataType;
    FData = field.FData;
    FManual = field.FManual;
    FOverride = field.FOverride;
    FMaxSize = field.FMaxSize;
    FModified = true;
}

// The modified flag is left out on purpose of the comparison: two fields with the same content are
// equal whether or not one was changed.
bool TZuvoField::EqualField(const TZuvoField& field) const {
    return FID == field.FID && FDataType == field.FDataType && FData == field.FData &&
           FManual == field.FManual && FOverride == field.FOverride && FMaxSize == field.FMaxSize;
}

// Writes five bytes of header and then the data. The narrowing to 16 bits relies on
// TZuvoRecord::SaveToStream, which checks the size of the whole record first. A modified field of
// type 4 gets the flags 0x24. Saving does not clear the modified flag.
void TZuvoField::SaveToStream(TStream& stream) const {
    const int size = Size();
    WriteU16(stream, static_cast<uint16_t>(FID));
    uint8_t flags = static_cast<uint8_t>(FDataType & 0x0F);
    flags |= FModified ? 0x20 : 0;
    flags |= FManual ? 0x40 : 0;
    flags |= FOverride ? 0x80 : 0;
    stream.WriteValue(flags);
    WriteU16(stream, static_cast<uint16_t>(size));
    stream.WriteBuffer(FData.constData(), size);
}

// Expects the attribute number to be read and stored in FID already, as
// TZuvoRecord::LoadFromStream does; the dictionary lookup at the end needs it. The type comes from
// the file, not from the dictionary.
void TZuvoField::LoadFromStream(TStream& stream, int64_t limit) {
    const uint8_t flags = ReadU8(stream, limit);
    const uint16_t length = ReadU16(stream, limit);
    Need(stream, length, limit);
    FData = stream.ReadBytes(length);
    FDataType = flags & 0x0F;
    FModified = (flags & 0x20) != 0;
    FManual = (flags & 0x40) != 0;
    FOverride = (flags & 0x80) != 0;
    if (FDataType == ZUVO_TYPE_DIGITALSTRING || FDataType == ZUVO_TYPE_STRING || FDataType == ZUVO_TYPE_UCS ||
        FDataType == ZUVO_TYPE_UNICODE) {
        // Zeros at the end of a text are padding and are removed, so that they do not become
        // characters of the value.
        qsizetype n = FData.size();
        while (n > 0 && FData[n - 1] == '\0') {
            --n;
        }
        // In UTF-16 the trim can take half a character: "A" padded to 41 00 00 00 is cut to 41,
        // and one byte is given back to make 41 00.
        if ((FDataType == ZUVO_TYPE_UCS || FDataType == ZUVO_TYPE_UNICODE) && n % 2 == 1) {
            ++n;  // the high byte of the last character was a zero
        }
        FData.truncate(n);
    }
    // The dictionary's size applies only if its type agrees with the one in the file. Otherwise
    // the field has no limit, and an integer set later is written with four bytes.
    const TZuvoAtty* entry = AttributeDictionary().GetByID(FID);
    FMaxSize = entry != nullptr && entry->DataType() == FDataType ? entry->Size() : 0;
}

// ---- Records --------------------------------------------------------------------------------------------

TZuvoRecord::~TZuvoRecord() = default;

// Clearing the flag clears it on the fields too; setting it marks the record alone.
void TZuvoRecord::SetModified(bool value) {
    FModified = value;
    if (!value) {
        for (auto& field : FList) {
            if (field) {
                field->SetModified(false);
            }
        }
    }
}

int TZuvoRecord::RecordSequenceNumber() const {
    return GetInteger(217);
}
void TZuvoRecord::SetRecordSequenceNumber(int value) {
    SetValue(217, value);
}

// Returns the first field with that number, or null. Put can leave empty slots, hence the test on
// the pointer. The record keeps ownership, so the result is valid only until the field is removed.
TZuvoField* TZuvoRecord::GetAtty(int atty) const {
    for (const auto& field : FList) {
        if (field && field->ID() == atty) {
            return field.get();
        }
    }
    return nullptr;
}

// An absent field reads as its dictionary default without being created; a number unknown to the
// dictionary gives an invalid variant.
QVariant TZuvoRecord::GetValue(int atty) const {
    if (const TZuvoField* field = GetAtty(atty)) {
        return field->Value();
    }
    const TZuvoAtty* entry = AttributeDictionary().GetByID(atty);
    return entry != nullptr ? entry->Value() : QVariant();
}

// The caller's default replaces the dictionary's, which is not consulted at all.
QVariant TZuvoRecord::GetValue(int atty, const QVariant& defaultValue) const {
    if (const TZuvoField* field = GetAtty(atty)) {
        return field->Value();
    }
    return defaultValue;
}

// A null value removes the field, so "no value" is stored as absence. A missing field is created
// with its dictionary default and then overwritten.
void TZuvoRecord::SetValue(int atty, const QVariant& value) {
    if (IsNull(value)) {
        DeleteValue(atty);
        return;
    }
    TZuvoField* field = GetAtty(atty);
    if (field == nullptr) {
        field = Add(std::make_unique<TZuvoField>(atty));
    }
    field->SetValue(value);
    // Tests the field's flag, not whether this call changed anything: a field still flagged from
    // an earlier change marks the record again.
    if (field->Modified()) {
        FModified = true;
    }
}

// A value equal to the default is stored by leaving the field out. To get it back, read it with
// GetValue and the same default, because the dictionary may hold another one.
void TZuvoRecord::SetValue(int atty, const QVariant& value, const QVariant& defaultValue) {
    if (value == defaultValue) {
        DeleteValue(atty);
    } else {
        SetValue(atty, value);
    }
}

void TZuvoRecord::DeleteValue(int atty) {
    if (TZuvoField* field = GetAtty(atty)) {
        // Extract hands over ownership, and ignoring the result destroys the field.
        Extract(field);
    }
}

void TZuvoRecord::DeleteValue(int atty, const QVariant& value) {
    TZuvoField* field = GetAtty(atty);
    if (field != nullptr && field->Value() == value) {
        Extract(field);
    }
}

// An index outside the list raises std::out_of_range, a negative one too since it becomes a huge
// size_t. A null field leaves an empty slot, which stays until the next Pack.
void TZuvoRecord::Put(int index, std::unique_ptr<TZuvoField> field) {
    FList.at(static_cast<size_t>(index)) = std::move(field);
    FModified = true;
}

// Takes ownership and returns the plain pointer for further use. It does not look for an existing
// field with the same number; GetAtty would go on finding the earlier one.
TZuvoField* TZuvoRecord::Add(std::unique_ptr<TZuvoField> field) {
    FList.push_back(std::move(field));
    FModified = true;
    return FList.back().get();
}

// Removes the field from the list without destroying it and passes it to the caller; null when the
// record does not hold it.
std::unique_ptr<TZuvoField> TZuvoRecord::Extract(TZuvoField* field) {
    for (auto it = FList.begin(); it != FList.end(); ++it) {
        if (it->get() == field) {
            std::unique_ptr<TZuvoField> result = std::move(*it);
            FList.erase(it);
            FModified = true;
            return result;
        }
    }
    return nullptr;
}

void TZuvoRecord::Clear() {
    FList.clear();
    FModified = true;
}

// Must run before anything that uses every slot without a test, as the comparison in Sort and the
// loops of SaveToStream do.
void TZuvoRecord::Pack() {
    FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end());
}

void TZuvoRecord::Sort() {
    Pack();
    // Stable, so fields sharing a number keep their order and GetAtty finds the same one before
    // and after sorting.
    std::stable_sort(FList.begin(), FList.end(),
                     [](const auto& a, const auto& b) { return a->ID() < b->ID(); });
}

void TZuvoRecord::Assign(const TZuvoRecord& record) {
    FList.clear();
    FID = record.FID;
    for (const auto& field : record.FList) {
        if (field) {
            auto copy = std::make_unique<TZuvoField>();
            copy->Assign(*field);
            FList.push_back(std::move(copy));
        }
    }
    FModified = true;
}

// Fills gaps only: an attribute already present keeps its value. Since each copy is added before
// the next check, just the first of several fields with the same number is taken over.
void TZuvoRecord::Append(const TZuvoRecord& record) {
    for (const auto& field : record.FList) {
        if (field && GetAtty(field->ID()) == nullptr) {
            auto copy = std::make_unique<TZuvoField>();
            copy->Assign(*field);
            Add(std::move(copy));
        }
    }
}

// Sorting also removes the empty slots, which the loops below count on; that is why saving is not
// const.
void TZuvoRecord::SaveToStream(TStream& stream) {
    Sort();
    int64_t size = 0;
    for (const auto& field : FList) {
        // Each field costs five bytes besides its data: two for the number, one for the flags, two
        // for the length. Fields of 4 and 10 bytes make a record length of 24.
        size += 5 + field->Size();
    }
    // Checked before the first write, so a record that is too long puts nothing into the stream.
    if (size > ZUVO_MAX_RECORD_SIZE) {
        throw EWriteError(QStringLiteral("Record %1 too long for a batch file (%2 > %3 bytes)")
                              .arg(FID)
                              .arg(size)
                              .arg(ZUVO_MAX_RECORD_SIZE));
    }
    FSize = static_cast<int>(size);
    WriteU16(stream, FID);
    WriteU16(stream, static_cast<uint16_t>(FSize));
    for (const auto& field : FList) {
        field->SaveToStream(stream);
    }
}

// Reads the tag again that LoadSection only peeked at. Fields are added to those already held, so
// a fresh load needs an empty record; TZuvoBatch::LoadFromStream clears the batch for that reason.
void TZuvoRecord::LoadFromStream(TStream& stream, int64_t limit) {
    FID = ReadU16(stream, limit);
    // A length of 0x8000 or more turns negative here, and Need refuses it.
    const auto length = static_cast<int16_t>(ReadU16(stream, limit));
    Need(stream, length, limit);
    FSize = length;
    const int64_t end = stream.Position() + length;
    while (stream.Position() < end) {
        const uint16_t atty = ReadU16(stream, end);
        // A section or record tag where a field number belongs means that the lengths do not match
        // the content, so reading stops instead of taking the tag for data.
        if ((atty & 0xF000) == 0x8000) {
            RaiseInvalid(QStringLiteral("Atty=%1 no es un Field valido").arg(atty));
        }
        auto field = std::make_unique<TZuvoField>();
        field->FID = atty;
        // The limit is the end of this record, not of the section, so a field cannot reach into
        // the next item.
        field->LoadFromStream(stream, end);
        FList.push_back(std::move(field));
    }
}

int TZuvoRecord::GetInteger(int atty) const {
    const QVariant value = GetValue(atty);
    return IsNull(value) ? 0 : static_cast<int>(VariantToInt64(value));
}

// Text can turn up here because dictionary defaults are text. "true" and "false" are accepted in
// any case, other text must be an integer, and the rest raises EConvertError. QVariant's own
// conversion would take a word such as "no" for true.
bool TZuvoRecord::GetBoolean(int atty) const {
    const QVariant value = GetValue(atty);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            return false;
        }
        return VariantToInt64(value) != 0;
    }
    return value.toBool();
}

QDateTime TZuvoRecord::GetDateTime(int atty) const {
    const QVariant value = GetValue(atty);
    return IsNull(value) ? ZuvoZeroDate() : VariantToDateTime(value);
}

QString TZuvoRecord::GetText(int atty) const {
    return GetValue(atty).toString();
}

// Clearing the flag also removes the completion time, so a reopened work does not keep its old
// one. Setting the flag does not add a time; StoreCompletion does that separately.
void TZuvoWork::SetWorkCompletionFlag(bool value) {
    SetValue(82, value);
    if (!value) {
        DeleteValue(352);
    }
}

void TZuvoWork::SetWorkCompletedDateAndTime(const QDateTime& value) {
    if (!value.isValid() || value == ZuvoZeroDate()) {
        DeleteValue(352);
    } else {
        SetValue(352, value);
    }
}

// Compares through GetValue, so a work without the field matches when the value equals the
// dictionary default.
TZuvoWork* TZuvoWorkList::FindBy(int atty, const QVariant& value) const {
    for (TZuvoWork* work : *this) {
        if (work->GetValue(atty) == value) {
            return work;
        }
    }
    return nullptr;
}

// Tells whether a work may be done now, given the work types in their required order. With "3,5,7"
// a work of type 7 must wait while one of type 3 or 5 in this list is open. A completed work gives
// false, and a type missing from the order is never held back.
bool TZuvoWorkList::WorkFlow(const QString& values, const TZuvoWork* work) const {
    if (work->WorkCompletionFlag()) {
        return false;
    }
    const QStringList order = values.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto position = [&order](int workType) {
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (order[i].trimmed().toInt() == workType) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const int own = position(work->WorkType());
    if (order.isEmpty() || own < 0) {
        return true;
    }
    for (const TZuvoWork* other : *this) {
        if (!other->WorkCompletionFlag()) {
            const int at = position(other->WorkType());
            // Strictly earlier positions only, so the work does not block itself, nor do others of
            // its own type.
            if (at >= 0 && at < own) {
                return false;
            }
        }
    }
    return true;
}

// ---- Sections -------------------------------------------------------------------------------------------

TZuvoSection::~TZuvoSection() = default;

// Nested sections come through here again from WriteItems, each with its own buffer, so the
// innermost lengths are settled first. Batches, rolls and frames are never empty, because their
// description writes at least its four-byte header.
void TZuvoSection::SaveToStream(TStream& stream) {
    TBytesStream buffer;
    WriteItems(buffer);
    const int64_t length = buffer.Size();
    if (length > INT32_MAX) {
        throw EWriteError(QStringLiteral("Section %1 too long for a batch file").arg(FID));
    }
    FSize = static_cast<int>(length);
    if (FSize > 0) {
        WriteU16(stream, FID);
        WriteI32(stream, FSize);
        stream.WriteBuffer(buffer.Memory(), length);
    }
}

// limit is the end of the parent; this section's own end becomes the limit for its items. Each
// ReadItem must move the stream forward, or the loop would not finish.
void TZuvoSection::LoadSection(TStream& stream, int64_t limit) {
    FID = ReadU16(stream, limit);
    const int32_t length = ReadI32(stream, limit);
    Need(stream, length, limit);
    FSize = length;
    const int64_t end = stream.Position() + length;
    while (stream.Position() < end) {
        ReadItem(stream, PeekU16(stream, end), end);
    }
}

// The default for a section that does not interpret its items: it jumps to the end, which also
// ends the loop in LoadSection.
void TZuvoSection::ReadItem(TStream& stream, uint16_t, int64_t sectionEnd) {
    stream.Seek(sectionEnd, TSeekOrigin::soBeginning);
}

// An event's tag must suit the list's own tag, which LoadSection has just read into FID: batch
// events belong in a batch list, roll events in a roll list.
void TZuvoEventList::ReadItem(TStream& stream, uint16_t tag, int64_t sectionEnd) {
    std::unique_ptr<TZuvoEvent> event;
    if (tag == ZUVO_BATCH_EVENT) {
        if (FID != ZUVO_BATCH_EVENT_LIST) {
            RaiseInvalid(QStringLiteral("Atty %1 no es valido en BatchEvent Section").arg(tag));
        }
        event = std::make_unique<TZuvoBatchEvent>();
    } else if (tag == ZUVO_ROLL_EVENT) {
        if (FID != ZUVO_ROLL_EVENT_LIST) {
            RaiseInvalid(QStringLiteral("Atty %1 no es valido en RollEvent Section").arg(tag));
        }
        event = std::make_unique<TZuvoRollEvent>();
    } else {
        RaiseInvalid(QStringLiteral("Atty %1 no es valido en Event Section").arg(tag));
    }
    // Loaded before it is added, so an event that cannot be read does not enter the list.
    event->LoadFromStream(stream, sectionEnd);
    Add(std::move(event));
}

void TZuvoEventList::WriteItems(TStream& stream) {
    for (TZuvoEvent* event : *this) {
        event->SaveToStream(stream);
    }
}

namespace {

void WriteWorks(const TZuvoWorkList& works, TStream& stream) {
    for (TZuvoWork* work : works) {
        work->SaveToStream(stream);
    }
}

}  // namespace

TZuvoFrame::TZuvoFrame() : TZuvoSection(ZUVO_FRAME_SECTION), FDescription(ZUVO_FRAME_DESCRIPTION) {}

QString TZuvoFrame::ImageID() const {
    return FDescription.GetValue(48).toString();
}
void TZuvoFrame::SetImageID(const QString& value) {
    FDescription.SetValue(48, value);
}
QString TZuvoFrame::CustomerImageName() const {
    return FDescription.GetValue(344).toString();
}

void TZuvoFrame::Assign(const TZuvoFrame& frame) {
    FDescription.Assign(frame.FDescription);
    FWorkList.Assign(frame.FWorkList);
}

bool TZuvoFrame::WorkAtFrameLevel(int workNumber) const {
    return FWorkList.FindByWorkNumber(workNumber) != nullptr;
}

// Frames are the lowest level, so this only reports and changes nothing. It is also true when the
// frame has no work with that number, which is why SyncLevel asks only frames that have one.
bool TZuvoFrame::SyncWorkCompletionFlag(int workNumber) const {
    for (const TZuvoWork* work : FWorkList) {
        if (work->WorkNumber() == workNumber && !work->WorkCompletionFlag()) {
            return false;
        }
    }
    return true;
}

// Unlike the base class, an unknown tag raises here instead of being skipped; a new kind of item
// therefore needs its own case before files containing it can be read.
void TZuvoFrame::ReadItem(TStream& stream, uint16_t tag, int64_t sectionEnd) {
    switch (tag) {
        case ZUVO_FRAME_WORK:
            FWorkList.Add(std::make_unique<TZuvoFrameWork>())->LoadFromStream(stream, sectionEnd);
            break;
        case ZUVO_FRAME_DESCRIPTION:
            FDescription.LoadFromStream(stream, sectionEnd);
            break;
        default:
            RaiseInvalid(QStringLiteral("Atty %1 no es valido en FrameSection").arg(tag));
    }
}

void TZuvoFrame::WriteItems(TStream& stream) {
    FDescription.SaveToStream(stream);
    WriteWorks(FWorkList, stream);
}

TZuvoRoll::TZuvoRoll()
    : TZuvoSection(ZUVO_ROLL_SECTION),
      FDescription(ZUVO_ROLL_DESCRIPTION),
      FEventList(ZUVO_ROLL_EVENT_LIST) {}

void TZuvoRoll::Assign(const TZuvoRoll& roll) {
    FDescription.Assign(roll.FDescription);
    FFrameList.Assign(roll.FFrameList);
    FWorkList.Assign(roll.FWorkList);
    FEventList.Assign(roll.FEventList);
}

bool TZuvoRoll::WorkAtRollLevel(int workNumber) const {
    return FWorkList.FindByWorkNumber(workNumber) != nullptr;
}

bool TZuvoRoll::WorkAtFrameLevel(int workNumber) const {
    for (const TZuvoFrame* frame : FFrameList) {
        if (frame->WorkAtFrameLevel(workNumber)) {
            return true;
        }
    }
    return false;
}

namespace {

// Stores a work's completion as its parts report it: the flag and, when it changes, the time.
void StoreCompletion(TZuvoWork* work, bool done) {
    // Acts only on a change, so a work that was already complete keeps its original completion
    // time.
    if (done != work->WorkCompletionFlag()) {
        work->SetWorkCompletionFlag(done);
        if (done) {
            work->SetWorkCompletedDateAndTime(QDateTime::currentDateTime());
        }
    }
}

// The completion of the works numbered workNumber one level up from its parts (frames of a roll, rolls
// of a batch): a work whose parts have such a work is complete when all of theirs are; a work without
// them keeps its flag. True when every such work is complete (or there is none).
template <typename Parts>
bool SyncLevel(const TZuvoWorkList& works, const Parts& parts, int workNumber) {
    // Decided first over all parts, because a work that exists only at this level must keep its
    // flag rather than count as complete for lack of parts.
    bool hasPartWork = false;
    for (const auto* part : parts) {
        hasPartWork = hasPartWork || part->Works().FindByWorkNumber(workNumber) != nullptr;
    }
    bool result = true;
    for (TZuvoWork* work : works) {
        if (work->WorkNumber() != workNumber) {
            continue;
        }
        if (hasPartWork) {
            bool done = true;
            for (auto* part : parts) {
                if (part->Works().FindByWorkNumber(workNumber) != nullptr) {
                    // The call stands before done so that it runs for every part. The other way
                    // round, the first open part would stop the rest from being synchronized. With
                    // two frames, one complete and one open, the roll's work ends up open.
                    done = part->SyncWorkCompletionFlag(workNumber) && done;
                }
            }
            StoreCompletion(work, done);
        }
        // Read after StoreCompletion, so it reflects the flag as just updated.
        result = result && work->WorkCompletionFlag();
    }
    return result;
}

}  // namespace

// Brings the roll's works in line with its frames. Called for each roll concerned when the batch
// is synchronized, so changes rise from frame to roll to batch.
bool TZuvoRoll::SyncWorkCompletionFlag(int workNumber) {
    return SyncLevel(FWorkList, FFrameList, workNumber);
}

void TZuvoRoll::ReadItem(TStream& stream, uint16_t tag, int64_t sectionEnd) {
    switch (tag) {
        case ZUVO_ROLL_WORK:
            FWorkList.Add(std::make_unique<TZuvoRollWork>())->LoadFromStream(stream, sectionEnd);
            break;
        case ZUVO_ROLL_DESCRIPTION:
            FDescription.LoadFromStream(stream, sectionEnd);
            break;
        case ZUVO_FRAME_SECTION:
            // LoadSection rather than LoadFromStream: a frame is a nested section with a four-byte
            // length, while works and descriptions are records with a two-byte one.
            FFrameList.Add(std::make_unique<TZuvoFrame>())->LoadSection(stream, sectionEnd);
            break;
        case ZUVO_ROLL_EVENT_LIST:
            FEventList.LoadSection(stream, sectionEnd);
            break;
        default:
            RaiseInvalid(QStringLiteral("Atty %1 no es valido en RollSection").arg(tag));
    }
}

void TZuvoRoll::WriteItems(TStream& stream) {
    FDescription.SaveToStream(stream);
    WriteWorks(FWorkList, stream);
    FEventList.SaveToStream(stream);
    for (TZuvoFrame* frame : FFrameList) {
        frame->SaveToStream(stream);
    }
}

// The pointers are borrowed; the list still owns the rolls, and removing one leaves its pointer in
// the result dangling.
std::vector<TZuvoRoll*> TZuvoRollList::ToArray() const {
    std::vector<TZuvoRoll*> result;
    for (TZuvoRoll* roll : *this) {
        result.push_back(roll);
    }
    return result;
}

TZuvoBatch::TZuvoBatch()
    : TZuvoSection(ZUVO_BATCH_SECTION),
      FDescription(ZUVO_BATCH_DESCRIPTION),
      FEventList(ZUVO_BATCH_EVENT_LIST) {}

int TZuvoBatch::BatchNumber() const {
    // The explicit 0 bypasses the dictionary default, so a batch without a number reads as 0.
    return FDescription.GetValue(11, 0).toInt();
}

// Writes the version the batch holds, so a loaded file keeps its own. With 4 and 2 the output
// starts 00 80 04 02, followed by the batch section's tag.
void TZuvoBatch::SaveToStream(TStream& stream) {
    WriteU16(stream, ZUVO_MAGIC);
    stream.WriteValue(FMajor);
    stream.WriteValue(FMinor);
    TZuvoSection::SaveToStream(stream);
}

void TZuvoBatch::LoadFromStream(TStream& stream) {
    const int64_t limit = stream.Size();
    // The position is tested first so that a stream too short for the magic gives the plain
    // message instead of the one about missing bytes.
    if (stream.Position() + 2 > limit || ReadU16(stream, limit) != ZUVO_MAGIC) {
        RaiseInvalid(QStringLiteral("not a valid batch file"));
    }
    // Cleared only after the magic matched, so a stream that is no batch file leaves the batch as
    // it was. An error further on leaves it partly loaded.
    Clear();
    FMajor = ReadU8(stream, limit);
    FMinor = ReadU8(stream, limit);
    LoadSection(stream, limit);
}

void TZuvoBatch::SaveToFile(const QString& fileName) {
    const QByteArray image = GetBytes();  // a record that cannot be written fails before any file is touched
    const QFileInfo info(fileName);
    // In the same folder as the target, because rename cannot move a file across file systems.
    // "a.b.dat" uses "a.b.$$$", so targets that differ only in their last extension share one
    // temporary name.
    const QString tempName = info.dir().filePath(info.completeBaseName() + QStringLiteral(".$$$"));
    {
        TFileStream file(tempName, fmCreate);
        file.WriteBytes(image);
        // The data must be on disk before the rename; otherwise a crash could leave the final name
        // pointing at incomplete content. The enclosing block closes the file before it is
        // renamed.
        if (::fdatasync(file.Handle()) != 0) {
            RaiseLastOSError(errno);
        }
    }
    // Replaces an existing file in one step, so a reader finds either the old batch or the new
    // one, never a half-written file.
    if (::rename(QFile::encodeName(tempName).constData(), QFile::encodeName(fileName).constData()) != 0) {
        RaiseLastOSError(errno);
    }
    // The rename itself must survive a crash too.
    ZuvoSyncFolder(info.absolutePath());
}

void TZuvoBatch::LoadFromFile(const QString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

// Not const, because saving sorts the records and updates the stored sizes.
QByteArray TZuvoBatch::GetBytes() {
    TBytesStream stream;
    SaveToStream(stream);
    return stream.Bytes();
}

void TZuvoBatch::LoadFromBytes(const QByteArray& bytes) {
    TBytesStream stream(bytes);
    LoadFromStream(stream);
}

// Also resets the version, so a batch that is cleared and filled anew is saved as 4.2 even if it
// was loaded from a file with another version.
void TZuvoBatch::Clear() {
    FMajor = 4;
    FMinor = 2;
    FDescription.Clear();
    FWorkList.Clear();
    FEventList.Clear();
    FRollList.Clear();
}

void TZuvoBatch::Assign(const TZuvoBatch& batch) {
    FDescription.Assign(batch.FDescription);
    FRollList.Assign(batch.FRollList);
    FWorkList.Assign(batch.FWorkList);
    FEventList.Assign(batch.FEventList);
}

bool TZuvoBatch::WorkAtRollLevel(int workNumber) const {
    for (const TZuvoRoll* roll : FRollList) {
        if (roll->WorkAtRollLevel(workNumber)) {
            return true;
        }
    }
    return false;
}

bool TZuvoBatch::SyncWorkCompletionFlag(int workNumber) {
    return SyncLevel(FWorkList, FRollList, workNumber);
}

// Synchronizes by the numbers of the batch's own works; a number found only on rolls or frames is
// not visited. The call comes before result so that no work is left out after the first incomplete
// one. True for a batch without works.
bool TZuvoBatch::SyncWorkCompletionFlag() {
    bool result = true;
    for (int i = 0; i < FWorkList.Count(); ++i) {
        result = SyncWorkCompletionFlag(FWorkList[i]->WorkNumber()) && result;
    }
    return result;
}

void TZuvoBatch::ReadItem(TStream& stream, uint16_t tag, int64_t sectionEnd) {
    switch (tag) {
        case ZUVO_BATCH_WORK:
            FWorkList.Add(std::make_unique<TZuvoBatchWork>())->LoadFromStream(stream, sectionEnd);
            break;
        case ZUVO_BATCH_DESCRIPTION:
            FDescription.LoadFromStream(stream, sectionEnd);
            break;
        case ZUVO_ROLL_SECTION:
            FRollList.Add(std::make_unique<TZuvoRoll>())->LoadSection(stream, sectionEnd);
            break;
        case ZUVO_BATCH_EVENT_LIST:
            FEventList.LoadSection(stream, sectionEnd);
            break;
        default:
            RaiseInvalid(QStringLiteral("Atty %1 no es valido en BatchSection").arg(tag));
    }
}

// A record that is too long raises from here before the section is copied out of its buffer, so no
// partial batch section reaches the target stream.
void TZuvoBatch::WriteItems(TStream& stream) {
    FDescription.SaveToStream(stream);
    WriteWorks(FWorkList, stream);
    FEventList.SaveToStream(stream);
    for (TZuvoRoll* roll : FRollList) {
        roll->SaveToStream(stream);
    }
}

}  // namespace brv
