/*
 * Holds a small table in memory and fills it from an XML data packet. Fields are declared while
 * the table is closed; after Open, records are added through Append, SetValue and Post, and read
 * through a cursor. Records stay in the order of their arrival, while FOrder lists their numbers
 * in index order, and the cursor is a position in FOrder. DataPacket2DataSet follows that same
 * path, turning the METADATA part into fields and each ROWDATA element into a record. Currency
 * values are held throughout as whole ten-thousandths, so 1.25 is 12500.
 */
#include "core/DataPacket.h"

#include "rtl/Format.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"

#include <QStringList>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brv::DataPacket {

// ---------------------------------------------------------------------------------------------------------
// TMemoryTable

void TMemoryTable::AddFieldDef(const QString& AName, TFieldType ADataType, int ASize, bool ARequired) {
    // Each record has one value per field, sized in Append; a field added later would leave stored
    // records too short for its index.
    if (FActive) {
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    }
    // FindField ignores case, so "Name" and "NAME" count as duplicates.
    if (FindField(AName) >= 0) {
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(AName));
    }
    FFieldDefs.push_back(TFieldDef{AName, ADataType, ASize, ARequired});
}

int TMemoryTable::FindField(const QString& AName) const {
    for (size_t i = 0; i < FFieldDefs.size(); ++i) {
        if (SameText(FFieldDefs[i].Name, AName)) {
            return static_cast<int>(i);
        }
    }
    // The result -1 lets callers test for a field without an exception; FieldIndex turns it into
    // one.
    return -1;
}

int TMemoryTable::FieldIndex(const QString& AName) const {
    const int index = FindField(AName);
    if (index < 0) {
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(AName));
    }
    return index;
}

void TMemoryTable::SetIndexFieldNames(const QString& AValue) {
    FIndexFieldNames = AValue;
    // On a closed table the names are only kept; whether they exist is checked when Open builds
    // the index.
    if (FActive) {
        Reindex();
    }
}

void TMemoryTable::Open() {
    if (!FActive) {
        FActive = true;
        Reindex();
    }
}

void TMemoryTable::CheckActive() const {
    if (!FActive) {
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }
}

namespace {

// Null first; then by the value's own kind.
int CompareValues(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid()) {
        // Two nulls give 0 - 0 = 0 and count as equal; a null against a value gives 0 - 1 = -1 and
        // sorts first.
        return int(a.isValid()) - int(b.isValid());
    }
    // The type of the first value picks the comparison, which works because both come from the
    // same column.
    switch (a.typeId()) {
        case QMetaType::QString:
            return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        case QMetaType::Double: {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        // Integers, booleans and currency meet here; currency can be compared as it is, since both
        // sides carry the same factor of 10000.
        default: {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
}

}  // namespace

// Rebuilds the index from scratch without moving a record. For keys C, A, B in records 0, 1, 2
// FOrder becomes 1, 2, 0.
void TMemoryTable::Reindex() {
    FIndexFields.clear();
    // Empty parts are skipped and blanks trimmed, so "A; B;" names the fields A and B. An unknown
    // name throws.
    for (const QString& name : FIndexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        FIndexFields.push_back(FieldIndex(name.trimmed()));
    }
    FOrder.resize(FRecords.size());
    for (size_t i = 0; i < FOrder.size(); ++i) {
        FOrder[i] = static_cast<int>(i);
    }
    if (!FIndexFields.empty()) {
        // The stable sort keeps records with equal keys in the order of their arrival.
        std::stable_sort(FOrder.begin(), FOrder.end(), [this](int x, int y) {
            for (int field : FIndexFields) {
                const int c = CompareValues(FRecords[x][field], FRecords[y][field]);
                if (c != 0) {
                    return c < 0;
                }
            }
            return false;
        });
    }
    // Old positions mean nothing in the new order, so the cursor goes back to the start; Post sets
    // it again afterwards.
    FCursor = 0;
}

void TMemoryTable::Append() {
    CheckActive();
    // Starts with null in every field, so whatever is not set stays null. An append not yet posted
    // is discarded.
    FAppending.assign(FFieldDefs.size(), QVariant());
    FInAppend = true;
}

void TMemoryTable::SetValue(int AField, const QVariant& AValue) {
    // A field index out of range raises the same error as a missing Append.
    if (!FInAppend || AField < 0 || AField >= static_cast<int>(FFieldDefs.size())) {
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    }
    FAppending[AField] = AValue;
}

void TMemoryTable::Post() {
    if (!FInAppend) {
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    }
    for (size_t i = 0; i < FFieldDefs.size(); ++i) {
        if (FFieldDefs[i].Required && !FAppending[i].isValid()) {
            // A missing required value ends the append and stores nothing; the caller has to begin
            // again with Append.
            FInAppend = false;
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(FFieldDefs[i].Name));
        }
    }
    FRecords.push_back(std::move(FAppending));
    FAppending.clear();
    FInAppend = false;
    // The new record takes its place in the index and becomes the current record.
    const int record = static_cast<int>(FRecords.size()) - 1;
    // Without an index the arrival order is already right and the number goes at the end. With
    // one, each Post sorts the whole table again.
    if (FIndexFields.empty()) {
        FOrder.push_back(record);
    } else {
        Reindex();
    }
    // The position has to be searched for, because sorting may have put the new record anywhere.
    FCursor = static_cast<int>(std::find(FOrder.begin(), FOrder.end(), record) - FOrder.begin());
}

void TMemoryTable::Cancel() {
    FAppending.clear();
    FInAppend = false;
}

void TMemoryTable::First() {
    FCursor = 0;
}

void TMemoryTable::Next() {
    // The cursor may go one step past the last record, to RecordCount(), and stays there.
    if (FCursor < RecordCount()) {
        ++FCursor;
    }
}

QVariant TMemoryTable::Value(const QString& AFieldName) const {
    // The name is looked up before the end is tested, so a wrong name throws even on an empty
    // table, while a right one gives null there.
    const int field = FieldIndex(AFieldName);
    if (Eof()) {
        return QVariant();
    }
    return FRecords[FOrder[FCursor]][field];
}

QString TMemoryTable::AsString(const QString& AFieldName) const {
    const QVariant value = Value(AFieldName);
    // A stored 12500 in a currency field comes out as 1.25; other 64-bit values are not divided.
    if (value.typeId() == QMetaType::LongLong &&
        FFieldDefs[FieldIndex(AFieldName)].DataType == TFieldType::ftCurrency) {
        return FloatToStr(static_cast<double>(value.toLongLong()) / 10000.0);
    }
    if (value.typeId() == QMetaType::Double) {
        return FloatToStr(value.toDouble());
    }
    if (value.typeId() == QMetaType::Bool) {
        return BoolToStr(value.toBool(), true);
    }
    return value.toString();
}

int TMemoryTable::AsInteger(const QString& AFieldName) const {
    const QVariant value = Value(AFieldName);
    // Text is parsed and may throw; a null is not text and gives 0.
    if (value.typeId() == QMetaType::QString) {
        return StrToInt(value.toString());
    }
    return value.toInt();
}

double TMemoryTable::AsFloat(const QString& AFieldName) const {
    const QVariant value = Value(AFieldName);
    // Currency is scaled back to units here; a null falls through to the last line and gives 0.
    if (FFieldDefs[FieldIndex(AFieldName)].DataType == TFieldType::ftCurrency && value.isValid()) {
        return static_cast<double>(value.toLongLong()) / 10000.0;
    }
    if (value.typeId() == QMetaType::QString) {
        return StrToFloat(value.toString());
    }
    return value.toDouble();
}

bool TMemoryTable::AsBoolean(const QString& AFieldName) const {
    const QVariant value = Value(AFieldName);
    if (value.typeId() == QMetaType::QString) {
        return StrToBool(value.toString());
    }
    return value.toBool();
}

int64_t TMemoryTable::AsCurrency(const QString& AFieldName) const {
    const QVariant value = Value(AFieldName);
    // Brings each type to ten-thousandths: a float 1.25 gives 12500, an integer 3 gives 30000,
    // currency is returned as stored, and a null gives 0.
    switch (FFieldDefs[FieldIndex(AFieldName)].DataType) {
        case TFieldType::ftCurrency:
            return value.toLongLong();
        case TFieldType::ftFloat:
            return Round(value.toDouble() * 10000.0);
        case TFieldType::ftWideString:
            return value.isValid() ? StrToCurrInvariant(value.toString()) : 0;
        default:
            return value.toLongLong() * 10000;
    }
}

bool TMemoryTable::Locate(const QString& AFieldName, const QVariant& AValue) {
    const int field = FieldIndex(AFieldName);
    // Searches in index order and stops at the first match. Text matches without regard to case, a
    // null field matches nothing, and a failed search leaves the cursor where it was.
    for (int i = 0; i < RecordCount(); ++i) {
        const QVariant& value = FRecords[FOrder[i]][field];
        const bool equal = value.typeId() == QMetaType::QString
                               ? SameText(value.toString(), AValue.toString())
                               : value.isValid() && value == AValue;
        if (equal) {
            FCursor = i;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Reading a packet

int64_t StrToCurrInvariant(const QString& AText) {
    // Reads "-1.23455" as whole 1, fraction 2345 and rounding digit 5; the 12345 is odd, so it
    // becomes 12346 and the result is -12346.
    const QString text = Trim(AText);
    const auto invalid = [&AText]() {
        return EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AText));
    };
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Whole part and fraction as an exact decimal, then rounded to 4 decimals.
    constexpr int64_t kMaxWhole = std::numeric_limits<int64_t>::max() / 10000 - 1;
    int64_t whole = 0;
    int digits = 0;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // number; the limit of 128 keeps to ASCII.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i, ++digits) {
        whole = whole * 10 + (text[i].unicode() - u'0');
        // Testing after each digit keeps the next multiplication by 10, and the later one by
        // 10000, inside 64 bits.
        if (whole > kMaxWhole) {
            throw invalid();
        }
    }
    int64_t fraction = 0;
    int fractionDigits = 0;
    int roundDigit = -1;
    bool beyond = false;  // a non-zero digit after the rounding digit
    if (i < text.size() && text[i] == u'.') {
        for (++i; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i, ++digits) {
            const int d = text[i].unicode() - u'0';
            if (fractionDigits < 4) {
                fraction = fraction * 10 + d;
                ++fractionDigits;
            } else if (roundDigit < 0) {
                roundDigit = d;
            } else if (d != 0) {
                beyond = true;
            }
        }
    }
    // No digits, or text left over, leads here: "1.5e2" stops at the "e", is read as 150 and gives
    // 1500000.
    if (digits == 0 || i != text.size()) {
        // An exponent form is rare in packets; it goes through the floating-point reading.
        double value = 0;
        if (!TryStrToFloat(text, value, TFormatSettings::Invariant()) || !std::isfinite(value) ||
            std::fabs(value) >= static_cast<double>(kMaxWhole)) {
            throw invalid();
        }
        return Round(value * 10000.0);
    }
    // Pads a short fraction to four digits: "1.5" has fraction 5, which becomes 5000, and the
    // result is 15000.
    for (; fractionDigits < 4; ++fractionDigits) {
        fraction *= 10;
    }
    int64_t result = whole * 10000 + fraction;
    // A tie goes to the even neighbour: 1.23445 stays 12344, but 1.234451 lies beyond the tie and
    // gives 12345.
    if (roundDigit > 5 || (roundDigit == 5 && (beyond || (result & 1) != 0))) {
        ++result;
    }
    // The sign comes last, so negative amounts round like positive ones.
    return negative ? -result : result;
}

namespace {

const QString kUnknownField = QStringLiteral("Unknow field at DataPacket2DataSet");

QString AttributeText(const pugi::xml_node& node, const char* name, const char* absent) {
    const pugi::xml_attribute attribute = node.attribute(name);
    // The substitute stands in only for a missing attribute; one that is present but empty gives
    // an empty text.
    return QString::fromUtf8(attribute ? attribute.value() : absent);
}

pugi::xml_node RequiredChild(const pugi::xml_node& node, const char* name) {
    const pugi::xml_node child = node.child(name);
    // pugixml returns an empty node instead of failing, so a missing part has to be caught here.
    if (!child) {
        throw Exception(QStringLiteral("Paquete de datos no válido: falta %1").arg(QLatin1String(name)));
    }
    return child;
}

}  // namespace

std::unique_ptr<TMemoryTable> DataPacket2DataSet(const QByteArray& APacket, const QString& AIndexFieldNames) {
    // The nodes used below are only handles into this document, which must live until the rows are
    // read.
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(APacket.constData(), static_cast<size_t>(APacket.size()));
    if (!parsed) {
        throw Exception(QStringLiteral("XML no válido: %1 (posición %2)")
                            .arg(QString::fromUtf8(parsed.description()))
                            .arg(parsed.offset));
    }
    const pugi::xml_node root = document.document_element();
    const pugi::xml_node fields = RequiredChild(RequiredChild(root, "METADATA"), "FIELDS");
    const pugi::xml_node rows = RequiredChild(root, "ROWDATA");

    auto table = std::make_unique<TMemoryTable>();
    for (const pugi::xml_node& declaration : fields.children()) {
        // Comments and stray text between the declarations are not fields.
        if (declaration.type() != pugi::node_element) {
            continue;
        }
        int width = StrToInt(AttributeText(declaration, "WIDTH", "0"));
        const QString fieldType = AttributeText(declaration, "fieldtype", "");
        const QString name = AttributeText(declaration, "attrname", "");
        const bool required = StrToBool(AttributeText(declaration, "required", "false"));
        TFieldType type;
        if (fieldType == QLatin1String("i4")) {
            type = TFieldType::ftInteger;
        } else if (fieldType == QLatin1String("boolean")) {
            type = TFieldType::ftBoolean;
        } else if (fieldType == QLatin1String("string.uni")) {
            type = TFieldType::ftWideString;
        } else if (fieldType == QLatin1String("r8")) {
            type = TFieldType::ftFloat;
        } else if (fieldType == QLatin1String("fixed")) {
            AssertInput(width == 19, QStringLiteral("fixed field '%1' of width %2").arg(name).arg(width));
            type = TFieldType::ftCurrency;
            // The width has served its check and is not a text length, so a currency field is
            // declared with size 0.
            width = 0;
        } else {
            throw Exception(kUnknownField);
        }
        table->AddFieldDef(name, type, width, required);
    }
    if (!AIndexFieldNames.isEmpty()) {
        // Set before Open, so the index fields are checked even when the packet has no rows.
        table->SetIndexFieldNames(AIndexFieldNames);
    }
    table->Open();

    const TFormatSettings invariant = TFormatSettings::Invariant();
    for (const pugi::xml_node& row : rows.children()) {
        if (row.type() != pugi::node_element) {
            continue;
        }
        table->Append();
        for (const pugi::xml_attribute& attribute : row.attributes()) {
            // An attribute that was not declared as a field throws. A declared field without an
            // attribute stays null, and Post refuses the row if that field is required.
            const int field = table->FieldIndex(QString::fromUtf8(attribute.name()));
            const QString text = QString::fromUtf8(attribute.value());
            switch (table->FieldDefs()[field].DataType) {
                case TFieldType::ftWideString:
                    table->SetValue(field, text);
                    break;
                case TFieldType::ftInteger:
                    table->SetValue(field, StrToInt(text));
                    break;
                case TFieldType::ftBoolean:
                    table->SetValue(field, StrToBool(text));
                    break;
                case TFieldType::ftFloat:
                    // The packet writes numbers with "." whatever the user's locale.
                    table->SetValue(field, StrToFloat(text, invariant));
                    break;
                case TFieldType::ftCurrency:
                    // The explicit qint64 gives the value the LongLong type that AsString tests
                    // for when it scales currency.
                    table->SetValue(field, QVariant::fromValue<qint64>(StrToCurrInvariant(text)));
                    break;
            }
        }
        table->Post();
    }
    // The cursor rests on the row read last, so a caller who wants them all starts with First().
    return table;
}

std::unique_ptr<TMemoryTable> DataPacket2DataSet(TCustomMemoryStream& AStream,
                                                 const QString& AIndexFieldNames) {
    // Wraps the stream's memory without copying it, so the stream must stay unchanged during the
    // call; the table keeps its own texts.
    const QByteArray packet = QByteArray::fromRawData(static_cast<const char*>(AStream.Memory()),
                                                      static_cast<qsizetype>(AStream.Size()));
    return DataPacket2DataSet(packet, AIndexFieldNames);
}

}  // namespace brv::DataPacket
