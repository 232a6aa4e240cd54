/*
 * Runs SQL on a pool of SQLite handles and copies the results into in-memory tables. A call on
 * TSQLiteDatabase leases a handle, which prepares, binds, steps and finalizes one statement; rows
 * are copied into a TDataSet before the handle goes back. TField converts a cell only when it is
 * read, since SQLite may keep a different type in each row of a column. FLock guards the open flag
 * and the three handle lists, and is not held while a statement runs. A transaction ties its
 * handle to the thread's ID, so it must be started, used and ended on one thread.
 */
#include "catalog/SQLite.h"

#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>

namespace brv {

namespace {

// A writer waits this long for another handle's write lock before the statement fails as busy.
constexpr int BusyTimeoutMs = 30000;

// Booleans count as numbers because they are bound and read back as integers: true then matches a
// stored 1.
bool IsNumber(const QVariant& AValue) {
    switch (AValue.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            return true;
        default:
            return false;
    }
}

// Equality for Locate. Unlike SQL, NULL matches NULL. A number against a text is compared as text,
// so 5 matches "5".
bool SameValue(const QVariant& A, const QVariant& B) {
    if (A.isNull() || B.isNull()) {
        return A.isNull() && B.isNull();
    }
    if (IsNumber(A) && IsNumber(B)) {
        return A.toDouble() == B.toDouble();
    }
    return A.toString().compare(B.toString(), Qt::CaseInsensitive) == 0;
}

// Orders two values of one column: NULL first, numbers by value, anything else as text.
int CompareValues(const QVariant& A, const QVariant& B) {
    if (A.isNull() || B.isNull()) {
        // Only A NULL gives 0 - 1 = -1 and only B NULL gives 1 - 0 = 1; two NULLs give 0.
        return (A.isNull() ? 0 : 1) - (B.isNull() ? 0 : 1);
    }
    if (IsNumber(A) && IsNumber(B)) {
        const double a = A.toDouble();
        const double b = B.toDouble();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // Case counts here, unlike in SameValue, and digits held as text sort by character: "10" comes
    // before "9".
    return A.toString().compare(B.toString());
}

}  // namespace

// Doubling keeps an inner quote from ending the identifier early: a"b becomes "a""b".
QString QuoteIdentifier(const QString& AName) {
    QString result = AName;
    result.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + result + QLatin1Char('"');
}

// The first matching word wins, so the order of the tests matters. "FLOATING POINT" gives
// ftInteger because "POINT" contains INT, which is tested before FLOA, and "NUMERIC(10,2)" matches
// nothing and gives ftUnknown.
TFieldType FieldTypeOfDeclaredType(const QString& ADeclaredType) {
    const QString type = ADeclaredType.toUpper();
    if (type.contains(QLatin1String("BOOL"))) {
        return TFieldType::ftBoolean;
    }
    if (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME"))) {
        return TFieldType::ftDateTime;
    }
    if (type.contains(QLatin1String("INT"))) {
        return TFieldType::ftInteger;
    }
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT"))) {
        return TFieldType::ftString;
    }
    if (type.contains(QLatin1String("BLOB"))) {
        return TFieldType::ftBlob;
    }
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
        type.contains(QLatin1String("DOUB"))) {
        return TFieldType::ftFloat;
    }
    return TFieldType::ftUnknown;
}

// ---------------------------------------------------------------------------------------------------------
// TField

const QString& TField::FieldName() const {
    return FDataSet->FFields[FIndex].Name;
}

TFieldType TField::DataType() const {
    return FDataSet->FFields[FIndex].DataType;
}

bool TField::IsNull() const {
    return Value().isNull();
}

// A TField keeps only the data set and a column index, so it reads whichever row is current at the
// time of the call. The reference points into the row storage; do not keep it across Append,
// AppendRow or a sort.
const QVariant& TField::Value() const {
    return FDataSet->CurrentValue(FIndex);
}

int64_t TField::AsLargeInt() const {
    const QVariant& value = Value();
    if (value.isNull()) {
        return 0;
    }
    if (value.typeId() == QMetaType::Double) {
        // The cast cuts towards zero, 2.9 to 2, where QVariant's own conversion would round to 3.
        return static_cast<int64_t>(value.toDouble());
    }
    if (IsNumber(value)) {
        return value.toLongLong();
    }
    return StrToInt64(value.toString());
}

int TField::AsInteger() const {
    return static_cast<int>(AsLargeInt());
}

double TField::AsFloat() const {
    const QVariant& value = Value();
    if (value.isNull()) {
        return 0.0;
    }
    bool ok = false;
    // A failed conversion gives 0.0 as well, so only the flag tells the text "abc" from a real
    // zero.
    const double result = value.toDouble(&ok);
    if (!ok) {
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
    }
    return result;
}

QString TField::AsString() const {
    const QVariant& value = Value();
    // Bytes are decoded as UTF-8, the reverse of what AsBytes does with a text.
    if (value.typeId() == QMetaType::QByteArray) {
        return QString::fromUtf8(value.toByteArray());
    }
    return value.isNull() ? QString() : value.toString();
}

QByteArray TField::AsBytes() const {
    const QVariant& value = Value();
    if (value.isNull()) {
        return QByteArray();
    }
    if (value.typeId() == QMetaType::QByteArray) {
        return value.toByteArray();
    }
    return value.toString().toUtf8();
}

bool TField::AsBoolean() const {
    const QVariant& value = Value();
    if (value.isNull()) {
        return false;
    }
    // Only a Boolean field understands the words. Other text in it, such as "1", falls through to
    // the integer reading below, as does text in a field of another type.
    if (DataType() == TFieldType::ftBoolean && !IsNumber(value)) {
        const QString text = Trim(value.toString());
        if (SameText(text, QStringLiteral("true"))) {
            return true;
        }
        if (SameText(text, QStringLiteral("false")) || text.isEmpty()) {
            return false;
        }
    }
    return AsLargeInt() != 0;
}

// Text is tried as ISO with milliseconds, then with a space between date and time, then as a bare
// date at midnight. "2024-05-01 10:30:00" gives 45413.4375: 45413 days and 10.5 of 24 hours.
double TField::AsDateTime() const {
    const QVariant& value = Value();
    if (value.isNull()) {
        return 0.0;
    }
    if (IsNumber(value)) {
        return value.toDouble();
    }
    const QString text = value.toString().trimmed();
    QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dateTime.isValid()) {
        dateTime = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (!dateTime.isValid()) {
        dateTime = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    }
    if (!dateTime.isValid()) {
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    }
    // The date and clock fields are taken as written, so a zone suffix in the text does not shift
    // the result.
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                          time.msec());
}

void TField::SetValue(const QVariant& AValue) {
    FDataSet->CurrentValue(FIndex) = AValue;
    // FAssigned stays empty until the first Append, so a write to a row that came from a query
    // changes the value without marking the field.
    if (FIndex < static_cast<int>(FDataSet->FAssigned.size())) {
        FDataSet->FAssigned[FIndex] = true;
    }
}

// ---------------------------------------------------------------------------------------------------------
// TDataSet

int TDataSet::IndexOfField(const QString& AName) const {
    // With two columns of the same name, as a join can give, the first one is found.
    for (int i = 0; i < FieldCount(); ++i) {
        if (SameText(FFields[i].Name, AName)) {
            return i;
        }
    }
    return -1;
}

TField TDataSet::FieldByName(const QString& AName) {
    const int index = IndexOfField(AName);
    if (index < 0) {
        throw Exception(QStringLiteral("Field '%1' not found").arg(AName));
    }
    return TField(this, index);
}

QVariant& TDataSet::CurrentValue(int AIndex) {
    // An empty table fails here too, since row 0 is already past its end. The column index is not
    // checked; TField gets it from FieldByName.
    Assert(!Eof(), QStringLiteral("No current record"));
    return FRows[FCurrent][AIndex];
}

bool TDataSet::Locate(const QString& AFieldName, const QVariant& AValue) {
    const int index = IndexOfField(AFieldName);
    if (index < 0) {
        throw Exception(QStringLiteral("Field '%1' not found").arg(AFieldName));
    }
    // The search starts at the first row, not after the current one, so repeating a call finds the
    // same row again.
    for (int row = 0; row < RecordCount(); ++row) {
        if (SameValue(FRows[row][index], AValue)) {
            FCurrent = row;
            return true;
        }
    }
    return false;
}

void TDataSet::Append() {
    FRows.emplace_back(FFields.size());
    // There is one set of marks for the whole table, so they are cleared here and describe the
    // newest appended row.
    FAssigned.assign(FFields.size(), false);
    FCurrent = RecordCount() - 1;
}

void TDataSet::AppendRow(std::vector<QVariant> AValues) {
    // Short rows are filled up with NULL and longer ones cut, so a valid column index is valid in
    // each row. The current row does not move.
    AValues.resize(FFields.size());
    FRows.push_back(std::move(AValues));
}

// Sorts once: rows added later go to the end, unsorted. Names are resolved before the sort, so an
// unknown one fails with the rows still in their old order.
void TDataSet::SetIndexFieldNames(const QString& AFieldNames) {
    FIndexFieldNames = AFieldNames;
    std::vector<int> columns;
    for (const QString& name : AFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int index = IndexOfField(name.trimmed());
        if (index < 0) {
            throw Exception(QStringLiteral("Field '%1' not found").arg(name));
        }
        columns.push_back(index);
    }
    // Later columns decide only when earlier ones are equal. The sort is stable, so rows equal in
    // all listed columns keep their order, and an empty list changes nothing but the current row.
    std::stable_sort(FRows.begin(), FRows.end(), [&columns](const auto& a, const auto& b) {
        for (const int column : columns) {
            const int order = CompareValues(a[column], b[column]);
            if (order != 0) {
                return order < 0;
            }
        }
        // Equal rows must answer false, since the sort requires a strict ordering.
        return false;
    });
    FCurrent = 0;
}

// ---------------------------------------------------------------------------------------------------------
// TSQLiteConnection

TSQLiteConnection::TSQLiteConnection(const QString& AFileName, bool ACreate) : FFileName(AFileName) {
    // Without the create flag a missing file is an error instead of a new, empty database.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (ACreate ? SQLITE_OPEN_CREATE : 0);
    const int code = sqlite3_open_v2(AFileName.toUtf8().constData(), &FHandle, flags, nullptr);
    if (code != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. Its message must be copied
        // before the handle is closed, and the handle closed here, because the destructor does not
        // run when a constructor throws.
        const QString message = FHandle ? QString::fromUtf8(sqlite3_errmsg(FHandle)) : QString();
        sqlite3_close_v2(FHandle);
        FHandle = nullptr;
        throw ESQLiteError(QStringLiteral("%1: %2").arg(message, AFileName), code);
    }
    // Codes kept in ESQLiteError can therefore be extended ones, such as SQLITE_CONSTRAINT_UNIQUE
    // in place of SQLITE_CONSTRAINT. Mask with 0xFF to compare with a primary code.
    sqlite3_extended_result_codes(FHandle, 1);
    sqlite3_busy_timeout(FHandle, BusyTimeoutMs);
}

TSQLiteConnection::~TSQLiteConnection() {
    sqlite3_close_v2(FHandle);
}

// The text is the handle's latest error, so call this before anything else is run on the handle.
void TSQLiteConnection::RaiseError(int ACode) const {
    throw ESQLiteError(QString::fromUtf8(sqlite3_errmsg(FHandle)), ACode);
}

// Gives back a statement with its values bound, ready to step. The caller owns it and must
// finalize it; on the error paths it is finalized here, before the throw.
sqlite3_stmt* TSQLiteConnection::Prepare(const QString& ASQL, const TSQLParams& AParams) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = ASQL.toUtf8();
    const char* tail = nullptr;
    int code = sqlite3_prepare_v2(FHandle, sql.constData(), static_cast<int>(sql.size()), &statement, &tail);
    if (code != SQLITE_OK) {
        RaiseError(code);
    }
    // One statement per call: a second one after the first is refused, not silently dropped.
    if (tail && !QByteArray(tail).trimmed().isEmpty() && QByteArray(tail).trimmed() != ";") {
        sqlite3_finalize(statement);
        throw ESQLiteError(QStringLiteral("More than one statement in: %1").arg(ASQL), SQLITE_MISUSE);
    }
    // SQLite would treat a parameter without a value as NULL, so a wrong count is refused before
    // anything runs.
    if (AParams.size() != sqlite3_bind_parameter_count(statement)) {
        sqlite3_finalize(statement);
        throw ESQLiteError(QStringLiteral("%1 parameters given for %2 in: %3")
                               .arg(AParams.size())
                               .arg(sqlite3_bind_parameter_count(statement))
                               .arg(ASQL),
                           SQLITE_RANGE);
    }
    for (int i = 0; i < AParams.size(); ++i) {
        const QVariant& value = AParams[i];
        // SQLite numbers parameters from 1, the list from 0.
        const int index = i + 1;
        if (value.isNull()) {
            code = sqlite3_bind_null(statement, index);
        } else {
            switch (value.typeId()) {
                case QMetaType::Bool:
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                    code = sqlite3_bind_int64(statement, index, value.toLongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    code = sqlite3_bind_double(statement, index, value.toDouble());
                    break;
                case QMetaType::QByteArray: {
                    const QByteArray bytes = value.toByteArray();
                    // SQLITE_TRANSIENT makes SQLite take its own copy. The local buffer is gone by
                    // the time the statement is stepped.
                    code = sqlite3_bind_blob64(statement, index, bytes.constData(),
                                               static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
                    break;
                }
                // Other types are bound as their text form; a QDate, for instance, goes in as
                // "2024-05-01".
                default: {
                    const QByteArray text = value.toString().toUtf8();
                    code = sqlite3_bind_text64(statement, index, text.constData(),
                                               static_cast<sqlite3_uint64>(text.size()), SQLITE_TRANSIENT,
                                               SQLITE_UTF8);
                    break;
                }
            }
        }
        if (code != SQLITE_OK) {
            sqlite3_finalize(statement);
            RaiseError(code);
        }
    }
    return statement;
}

int TSQLiteConnection::Execute(const QString& ASQL, const TSQLParams& AParams) {
    sqlite3_stmt* statement = Prepare(ASQL, AParams);
    int code;
    // Rows are stepped over and dropped, as a statement has taken full effect only once
    // SQLITE_DONE is reached.
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE) {
        RaiseError(code);
    }
    // The count has meaning after an INSERT, UPDATE or DELETE. Statements such as BEGIN leave the
    // handle's earlier figure in place.
    return sqlite3_changes(FHandle);
}

// Stops at the first failing statement. Earlier ones stay in effect unless the script opened a
// transaction itself.
void TSQLiteConnection::ExecuteScript(const QString& AScript) {
    char* error = nullptr;
    const int code = sqlite3_exec(FHandle, AScript.toUtf8().constData(), nullptr, nullptr, &error);
    if (code != SQLITE_OK) {
        // The message is allocated by SQLite, so it is copied first and then released with
        // sqlite3_free.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(code));
        sqlite3_free(error);
        throw ESQLiteError(message, code);
    }
}

// Reads the whole result into memory. The table no longer needs the statement or the handle, so a
// pooled handle can be given back as soon as this returns.
std::unique_ptr<TDataSet> TSQLiteConnection::Query(const QString& ASQL, const TSQLParams& AParams) {
    sqlite3_stmt* statement = Prepare(ASQL, AParams);
    const int columns = sqlite3_column_count(statement);
    std::vector<TFieldDef> fields(columns);
    for (int i = 0; i < columns; ++i) {
        fields[i].Name = QString::fromUtf8(sqlite3_column_name(statement, i));
        // Null for a computed column such as COUNT(*), which then has type ftUnknown.
        const char* declared = sqlite3_column_decltype(statement, i);
        fields[i].DataType =
            declared ? FieldTypeOfDeclaredType(QString::fromUtf8(declared)) : TFieldType::ftUnknown;
    }
    auto result = std::make_unique<TDataSet>(std::move(fields));
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i) {
            // The type is asked for each value, not taken from the declaration: a column declared
            // DATETIME may hold text in one row and a number in the next.
            switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER:
                    row[i] = static_cast<qlonglong>(sqlite3_column_int64(statement, i));
                    break;
                case SQLITE_FLOAT:
                    row[i] = sqlite3_column_double(statement, i);
                    break;
                case SQLITE_TEXT:
                    row[i] =
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                          sqlite3_column_bytes(statement, i));
                    break;
                case SQLITE_BLOB: {
                    const void* data = sqlite3_column_blob(statement, i);
                    row[i] = QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(statement, i));
                    break;
                }
                // NULL leaves the QVariant as constructed, which is how the table represents it.
                default:
                    break;
            }
        }
        result->AppendRow(std::move(row));
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE) {
        RaiseError(code);
    }
    result->First();
    return result;
}

// The ID belongs to this handle, so it must be read on the handle that ran the insert.
int64_t TSQLiteConnection::LastInsertRowID() const {
    return sqlite3_last_insert_rowid(FHandle);
}

// Finds tables only, not views, and the name must match in case, although SQL statements ignore
// the case of table names.
bool TSQLiteConnection::TableExists(const QString& ATableName) {
    return !Query(QStringLiteral("SELECT * FROM sqlite_master WHERE type='table' and name=?"), {ATableName})
                ->IsEmpty();
}

// ---------------------------------------------------------------------------------------------------------
// TSQLiteDatabase

// A handle lent to one operation of the calling thread.
class TSQLiteDatabase::TLease {
public:
    // The destructor gives the handle back also when the statement throws.
    explicit TLease(TSQLiteDatabase& ADatabase) : FDatabase(ADatabase), FConnection(ADatabase.Acquire()) {}
    ~TLease() { FDatabase.Release(FConnection); }
    TSQLiteConnection* operator->() const { return FConnection; }

private:
    TSQLiteDatabase& FDatabase;
    TSQLiteConnection* FConnection;
};

TSQLiteDatabase::~TSQLiteDatabase() {
    std::lock_guard lock(FLock);
    // FTransactions and FIdle hold plain pointers to handles owned by FAll, so they are emptied
    // first. Closing a handle rolls back a transaction still open on it.
    FTransactions.clear();
    FIdle.clear();
    FAll.clear();
}

void TSQLiteDatabase::SetDatabase(const QString& ADatabase) {
    // Connected takes FLock itself. The mutex is not recursive, so such checks must run before the
    // lock is taken.
    Assert(!Connected(), QStringLiteral("Cannot change the database of an open connection"));
    FDatabase = ADatabase;
}

void TSQLiteDatabase::Open() {
    std::lock_guard lock(FLock);
    if (FOpen) {
        return;
    }
    // The object's state changes only after the handle is open and the mode is set, so a failure
    // leaves it closed. Write-ahead logging is recorded in the file, which is why Acquire does not
    // set it again for later handles.
    auto connection = std::make_unique<TSQLiteConnection>(FDatabase);
    // Readers then never wait for a writer, and one writer at a time waits for the others.
    connection->Query(QStringLiteral("PRAGMA journal_mode=WAL"));
    // The plain pointer must be taken before the move below empties the unique_ptr.
    FIdle.push_back(connection.get());
    FAll.push_back(std::move(connection));
    FOpen = true;
}

void TSQLiteDatabase::Close() {
    std::lock_guard lock(FLock);
    Assert(FTransactions.empty(), QStringLiteral("Cannot close a connection inside a transaction"));
    // A lent handle is in FAll but not in FIdle: with three handles and two idle, one is still in
    // use.
    Assert(FIdle.size() == FAll.size(), QStringLiteral("Cannot close a connection that is in use"));
    FIdle.clear();
    FAll.clear();
    FOpen = false;
}

bool TSQLiteDatabase::Connected() const {
    std::lock_guard lock(FLock);
    return FOpen;
}

// Picks the calling thread's transaction handle, else an idle one, else opens a new one. The pool
// thus grows to the largest number of handles in use at once and shrinks only on Close.
TSQLiteConnection* TSQLiteDatabase::Acquire() {
    std::unique_lock lock(FLock);
    if (!FOpen) {
        throw ESQLiteError(QStringLiteral("Connection is not open: %1").arg(FDatabase), SQLITE_MISUSE);
    }
    const auto pinned = FTransactions.find(std::this_thread::get_id());
    if (pinned != FTransactions.end()) {
        return pinned->second;
    }
    if (!FIdle.empty()) {
        TSQLiteConnection* connection = FIdle.back();
        FIdle.pop_back();
        return connection;
    }
    // Opening a file can take time, so the lock is let go and other threads can take and return
    // handles meanwhile.
    lock.unlock();
    auto connection = std::make_unique<TSQLiteConnection>(FDatabase);
    lock.lock();
    // The new handle is not put into FIdle, since it is already lent to the caller.
    FAll.push_back(std::move(connection));
    return FAll.back().get();
}

void TSQLiteDatabase::Release(TSQLiteConnection* AConnection) {
    std::lock_guard lock(FLock);
    const auto pinned = FTransactions.find(std::this_thread::get_id());
    // A transaction's handle stays with its thread. In FIdle another thread could pick it up and
    // write into the transaction. The test uses the calling thread's ID, so release on the thread
    // that acquired.
    if (pinned != FTransactions.end() && pinned->second == AConnection) {
        return;
    }
    FIdle.push_back(AConnection);
}

int TSQLiteDatabase::Execute(const QString& ASQL, const TSQLParams& AParams) {
    TLease connection(*this);
    return connection->Execute(ASQL, AParams);
}

std::unique_ptr<TDataSet> TSQLiteDatabase::Query(const QString& ASQL, const TSQLParams& AParams) {
    TLease connection(*this);
    return connection->Query(ASQL, AParams);
}

// One lease covers both calls. With two, another thread could insert on the same handle in between
// and its row ID would be returned.
int64_t TSQLiteDatabase::Insert(const QString& ASQL, const TSQLParams& AParams) {
    TLease connection(*this);
    connection->Execute(ASQL, AParams);
    return connection->LastInsertRowID();
}

bool TSQLiteDatabase::TableExists(const QString& ATableName) {
    TLease connection(*this);
    return connection->TableExists(ATableName);
}

void TSQLiteDatabase::StartTransaction() {
    // Must come before Acquire, which would hand back the handle of the running transaction.
    Assert(!InTransaction(), QStringLiteral("A transaction is already running on this thread"));
    TSQLiteConnection* connection = Acquire();
    try {
        // Takes the write lock at once: a transaction that first reads and then writes could otherwise
        // find another handle's write in between and fail as busy.
        connection->Execute(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        // The handle is not registered for this thread yet, so Release puts it back among the idle
        // ones.
        Release(connection);
        throw;
    }
    // The lock is taken only now because BEGIN IMMEDIATE may wait up to BusyTimeoutMs for another
    // writer, and the other threads need the pool during that time.
    std::lock_guard lock(FLock);
    FTransactions[std::this_thread::get_id()] = connection;
}

TSQLiteConnection* TSQLiteDatabase::TransactionConnection() {
    std::lock_guard lock(FLock);
    const auto pinned = FTransactions.find(std::this_thread::get_id());
    Assert(pinned != FTransactions.end(), QStringLiteral("No transaction is running on this thread"));
    return pinned->second;
}

// Both steps happen under one lock, so Close cannot see the handle as neither in a transaction nor
// idle.
void TSQLiteDatabase::EndTransaction(TSQLiteConnection* AConnection) {
    std::lock_guard lock(FLock);
    FTransactions.erase(std::this_thread::get_id());
    FIdle.push_back(AConnection);
}

void TSQLiteDatabase::Commit() {
    TSQLiteConnection* connection = TransactionConnection();
    // A failing commit leaves the transaction open: the caller rolls it back.
    connection->Execute(QStringLiteral("COMMIT"));
    // Reached only when COMMIT succeeded; after a failure the thread keeps its handle, which
    // Rollback needs.
    EndTransaction(connection);
}

void TSQLiteDatabase::Rollback() {
    TSQLiteConnection* connection = TransactionConnection();
    try {
        connection->Execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // SQLite may have rolled back by itself after an error such as a full disk, and ROLLBACK
        // then fails. The thread must still be freed of the transaction, or its next
        // StartTransaction would be refused.
        EndTransaction(connection);
        throw;
    }
    EndTransaction(connection);
}

bool TSQLiteDatabase::InTransaction() const {
    std::lock_guard lock(FLock);
    return FTransactions.count(std::this_thread::get_id()) != 0;
}

// FDone is set only after Commit returns, so a failed commit is rolled back here. Errors are
// swallowed because an exception leaving a destructor ends the program. Destroy the object on the
// thread that created it, since the transaction is looked up by thread.
TSQLiteTransaction::~TSQLiteTransaction() {
    if (!FDone) {
        try {
            FDatabase.Rollback();
        } catch (...) {
        }
    }
}

}  // namespace brv
