// Answers of the chain's form services: an XML data packet (METADATA/FIELDS declares the fields, ROWDATA
// holds one element per record whose attributes are the values) read into a small in-memory table that
// callers read by field name, walk in index order and search.
//
// The packet:
//   <DATAPACKET><METADATA><FIELDS>
//       <FIELD attrname="Name" fieldtype="string.uni" WIDTH="40" required="true"/> ...
//   </FIELDS></METADATA>
//   <ROWDATA><ROW Name="..." .../> ...</ROWDATA></DATAPACKET>
// Field types: "i4" integer, "boolean", "string.uni" text, "r8" double, "fixed" money with 4 decimals
// (WIDTH 19). Numbers are always written with "." as decimal separator.
#pragma once

#include "rtl/Exceptions.h"
#include "rtl/Streams.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

// The field types and definitions here are the packet's own; the catalogue's table classes have others of the
// same names, so this unit's declarations live in brv::DataPacket (the table, the routine and the error are
// also visible in brv).
namespace brv {
namespace DataPacket {

// An error of the in-memory table: an unknown field, a duplicate field, a required field left empty.
BRV_DECLARE_EXCEPTION(EDatabaseError, Exception)

enum class TFieldType { ftInteger, ftBoolean, ftWideString, ftFloat, ftCurrency };

struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::ftWideString;
    int Size = 0;
    bool Required = false;
};

// A table held in memory: field definitions, then records of nullable values. Values are kept typed:
// qint32 for integers, bool, QString, double, and qint64 (units of 1/10000) for money. Field names are
// found without regard to case. Not thread-safe.
class TMemoryTable {
public:
    // Definitions can be added only while the table is closed; a name already defined raises EDatabaseError.
    void AddFieldDef(const QString& AName, TFieldType ADataType, int ASize, bool ARequired);
    const std::vector<TFieldDef>& FieldDefs() const { return FFieldDefs; }
    // The field's position, or -1.
    int FindField(const QString& AName) const;
    // The field's position; EDatabaseError "Field '%s' not found" when there is none.
    int FieldIndex(const QString& AName) const;

    // Semicolon-separated field names that order the records; set before Open or while open.
    const QString& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const QString& AValue);

    void Open();
    bool Active() const { return FActive; }

    // A new record after the last one, becoming the current record; its values are null until set.
    void Append();
    // Sets a value of the record being appended; an invalid QVariant makes it null.
    void SetValue(int AField, const QVariant& AValue);
    // Ends the append: a required field that is null raises EDatabaseError "Field '%s' must have a value"
    // and the record is dropped.
    void Post();
    // Drops the record being appended.
    void Cancel();

    int RecordCount() const { return static_cast<int>(FOrder.size()); }
    // Moving over the records in index order (or the order they were appended without an index).
    void First();
    void Next();
    bool Eof() const { return FCursor >= RecordCount(); }
    int RecNo() const { return FCursor; }

    // Values of the current record; null when there is none.
    QVariant Value(const QString& AFieldName) const;
    bool IsNull(const QString& AFieldName) const { return !Value(AFieldName).isValid(); }
    QString AsString(const QString& AFieldName) const;
    int AsInteger(const QString& AFieldName) const;
    double AsFloat(const QString& AFieldName) const;
    bool AsBoolean(const QString& AFieldName) const;
    int64_t AsCurrency(const QString& AFieldName) const;

    // Moves to the first record, in index order, whose field holds a value equal to AValue (text compared
    // without regard to case); leaves the position and answers false when none does.
    bool Locate(const QString& AFieldName, const QVariant& AValue);

private:
    void CheckActive() const;
    void Reindex();

    std::vector<TFieldDef> FFieldDefs;
    std::vector<std::vector<QVariant>> FRecords;
    std::vector<int> FOrder;  // record numbers in index order
    std::vector<int> FIndexFields;
    QString FIndexFieldNames;
    std::vector<QVariant> FAppending;
    bool FInAppend = false;
    bool FActive = false;
    int FCursor = 0;
};

// Reads the data packet held by AStream (all of it, whatever its position) into a new open table; a non-empty
// AIndexFieldNames orders it. Raises: malformed XML or a packet without METADATA, FIELDS or ROWDATA
// (Exception), a field type that is not one of the five ("Unknow field at DataPacket2DataSet"), a "fixed"
// field whose WIDTH is not 19 (EAssertionFailed), a record attribute that names no field or a required field
// without a value (EDatabaseError), a value that does not convert (EConvertError). Nothing is left over on
// failure.
std::unique_ptr<TMemoryTable> DataPacket2DataSet(TCustomMemoryStream& AStream,
                                                 const QString& AIndexFieldNames);
std::unique_ptr<TMemoryTable> DataPacket2DataSet(const QByteArray& APacket, const QString& AIndexFieldNames);

// Money text with "." as decimal separator ("1234.5", "-0.0001", "12") to units of 1/10000; digits beyond the
// fourth decimal round halves to even. Raises EConvertError "'%s' is not a valid floating point value".
int64_t StrToCurrInvariant(const QString& AText);

}  // namespace DataPacket

using DataPacket::DataPacket2DataSet;
using DataPacket::EDatabaseError;
using DataPacket::StrToCurrInvariant;
using DataPacket::TMemoryTable;

}  // namespace brv
