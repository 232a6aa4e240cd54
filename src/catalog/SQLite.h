// A thin layer over SQLite's C API for the catalogue database.
//
// Every statement takes its values as bound parameters ("?" in the text); no value is ever formatted into
// SQL. Identifiers (table and column names) come from the program's own code or from the database's own
// schema and are quoted with QuoteIdentifier.
//
// TSQLiteConnection is one database handle, used by one thread at a time. TSQLiteDatabase is the
// catalogue's connection as the rest of the program sees it: a pool of such handles on one file, so that
// threads read at the same time (the file runs in write-ahead-log mode) and a transaction belongs to the
// thread that started it: statements of that thread run on the transaction's handle until it ends, while
// other threads use other handles and never write into someone else's transaction.
//
// Query results are in-memory tables (TDataSet) with a current row, read by field name.
#pragma once

#include "rtl/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brv {

// An error reported by SQLite: its message, with the result code kept.
class ESQLiteError : public Exception {
public:
    ESQLiteError(const QString& message, int code) : Exception(message), FCode(code) {}
    int Code() const { return FCode; }

private:
    int FCode;
};

// The values of a statement's "?" parameters, in order. A null QVariant binds NULL; integers, doubles,
// booleans, texts and byte arrays bind as such.
using TSQLParams = QVariantList;

// "name" with inner quotes doubled.
QString QuoteIdentifier(const QString& AName);

enum class TFieldType { ftUnknown, ftInteger, ftBoolean, ftFloat, ftString, ftBlob, ftDateTime };

// The field type of a declared column type, by SQLite's affinity words; "BOOL" gives a Boolean field,
// "DATE" or "TIME" a date-and-time field.
TFieldType FieldTypeOfDeclaredType(const QString& ADeclaredType);

struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
};

class TDataSet;

// One field of a data set's current row. Reading a NULL gives 0, the empty text, 0.0, false or empty
// bytes; a text that is not a number fails with EConvertError where a number is asked for.
class TField {
public:
    TField(TDataSet* ADataSet, int AIndex) : FDataSet(ADataSet), FIndex(AIndex) {}

    const QString& FieldName() const;
    TFieldType DataType() const;
    bool IsNull() const;
    const QVariant& Value() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    QString AsString() const;
    QByteArray AsBytes() const;
    // A Boolean field reads as Boolean (a number other than 0, or the text "true" in any case); any other
    // field is read as an integer compared with 0.
    bool AsBoolean() const;
    // Days since 1899-12-30 and the fraction of the day. A text in ISO form ("2024-05-01" or
    // "2024-05-01 10:30:00") is converted; a number is taken as it is.
    double AsDateTime() const;

    void SetValue(const QVariant& AValue);
    void Clear() { SetValue(QVariant()); }
    void SetAsInteger(int AValue) { SetValue(AValue); }
    void SetAsLargeInt(int64_t AValue) { SetValue(static_cast<qlonglong>(AValue)); }
    void SetAsFloat(double AValue) { SetValue(AValue); }
    void SetAsString(const QString& AValue) { SetValue(AValue); }
    void SetAsBytes(const QByteArray& AValue) { SetValue(AValue); }
    void SetAsBoolean(bool AValue) { SetValue(AValue ? 1 : 0); }

private:
    TDataSet* FDataSet;
    int FIndex;
};

// An in-memory table: field definitions, rows of values and a current row. Also the record buffer that
// entities write their fields into before the row is inserted or updated.
class TDataSet {
public:
    TDataSet() = default;
    explicit TDataSet(std::vector<TFieldDef> AFields) : FFields(std::move(AFields)) {}

    // Opening an in-memory table that holds its rows already does nothing.
    void Open() {}
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    const TFieldDef& FieldDef(int AIndex) const { return FFields.at(AIndex); }
    const std::vector<TFieldDef>& FieldDefs() const { return FFields; }
    // The index of a field (names compared without regard to case), -1 when there is none.
    int IndexOfField(const QString& AName) const;
    bool HasField(const QString& AName) const { return IndexOfField(AName) >= 0; }
    // The field of the current row; an unknown name fails with "Field '%s' not found".
    TField FieldByName(const QString& AName);

    int RecordCount() const { return static_cast<int>(FRows.size()); }
    int RecNo() const { return FCurrent; }
    bool Eof() const { return FCurrent >= RecordCount(); }
    bool IsEmpty() const { return FRows.empty(); }
    void First() { FCurrent = 0; }
    void Next() {
        if (FCurrent < RecordCount()) {
            ++FCurrent;
        }
    }
    // Moves to the first row whose field equals AValue (compared as numbers when both are numbers, else as
    // texts); false and no move when there is none.
    bool Locate(const QString& AFieldName, const QVariant& AValue);

    // Adds an empty row (every field NULL) and makes it current.
    void Append();
    void AppendRow(std::vector<QVariant> AValues);
    const std::vector<QVariant>& Row(int AIndex) const { return FRows.at(AIndex); }

    // Sorts the rows by the fields of a ";"-separated list, ascending; the current row becomes the first.
    void SetIndexFieldNames(const QString& AFieldNames);
    const QString& IndexFieldNames() const { return FIndexFieldNames; }

    // The fields given a value since the row was appended (for the insert and update statements).
    const std::vector<bool>& Assigned() const { return FAssigned; }

private:
    friend class TField;
    QVariant& CurrentValue(int AIndex);

    std::vector<TFieldDef> FFields;
    std::vector<std::vector<QVariant>> FRows;
    std::vector<bool> FAssigned;
    QString FIndexFieldNames;
    int FCurrent = 0;
};

// One SQLite handle. Not for two threads at the same time.
class TSQLiteConnection {
public:
    // Opens an existing database file for reading and writing (ACreate: creates it when missing).
    explicit TSQLiteConnection(const QString& AFileName, bool ACreate = false);
    ~TSQLiteConnection();
    TSQLiteConnection(const TSQLiteConnection&) = delete;
    TSQLiteConnection& operator=(const TSQLiteConnection&) = delete;

    const QString& FileName() const { return FFileName; }
    // Runs one statement and answers the number of rows it changed.
    int Execute(const QString& ASQL, const TSQLParams& AParams = {});
    // Runs every statement of a script without parameters (schema and seed files).
    void ExecuteScript(const QString& AScript);
    // Runs one statement and answers its rows.
    std::unique_ptr<TDataSet> Query(const QString& ASQL, const TSQLParams& AParams = {});
    int64_t LastInsertRowID() const;
    bool TableExists(const QString& ATableName);

private:
    sqlite3_stmt* Prepare(const QString& ASQL, const TSQLParams& AParams);
    [[noreturn]] void RaiseError(int ACode) const;

    QString FFileName;
    sqlite3* FHandle = nullptr;
};

// The catalogue connection: handles on one database file, handed out per operation, and kept for a thread
// while it runs a transaction. Safe for any number of threads.
class TSQLiteDatabase {
public:
    TSQLiteDatabase() = default;
    explicit TSQLiteDatabase(const QString& ADatabase) : FDatabase(ADatabase) {}
    ~TSQLiteDatabase();
    TSQLiteDatabase(const TSQLiteDatabase&) = delete;
    TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

    const QString& Database() const { return FDatabase; }
    // Only while closed.
    void SetDatabase(const QString& ADatabase);
    // Opens a first handle on the file (which must exist) and switches it to write-ahead logging.
    void Open();
    // Closes every handle; no transaction may be running.
    void Close();
    bool Connected() const;

    int Execute(const QString& ASQL, const TSQLParams& AParams = {});
    std::unique_ptr<TDataSet> Query(const QString& ASQL, const TSQLParams& AParams = {});
    // Runs an insert and answers the row ID the database gave the new row.
    int64_t Insert(const QString& ASQL, const TSQLParams& AParams = {});
    bool TableExists(const QString& ATableName);

    // A transaction of the calling thread: until Commit or Rollback, that thread's statements run inside
    // it and no other thread's do. Transactions do not nest.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

private:
    class TLease;
    TSQLiteConnection* Acquire();
    void Release(TSQLiteConnection* AConnection);
    // The calling thread's transaction handle, and its return to the pool when the transaction ends.
    TSQLiteConnection* TransactionConnection();
    void EndTransaction(TSQLiteConnection* AConnection);

    QString FDatabase;
    mutable std::mutex FLock;
    bool FOpen = false;
    std::vector<std::unique_ptr<TSQLiteConnection>> FAll;
    std::vector<TSQLiteConnection*> FIdle;
    std::map<std::thread::id, TSQLiteConnection*> FTransactions;
};

// Starts a transaction on construction and rolls it back on destruction unless committed.
class TSQLiteTransaction {
public:
    explicit TSQLiteTransaction(TSQLiteDatabase& ADatabase) : FDatabase(ADatabase) {
        FDatabase.StartTransaction();
    }
    ~TSQLiteTransaction();
    void Commit() {
        FDatabase.Commit();
        FDone = true;
    }

private:
    TSQLiteDatabase& FDatabase;
    bool FDone = false;
};

}  // namespace brv
