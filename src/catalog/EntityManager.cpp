/*
 * Keeps one object in memory for each catalogue row that has been looked up, and turns objects
 * back into SQL. Each registered class has an entry holding its table, its constructor function
 * and its entities sorted by ID. A lookup picks the entry by C++ type or by the top byte of a
 * packed id, takes the entry's lock, searches the loaded entities and reads the row only on a
 * miss. Saving and updating let the entity write into an empty record, whose assigned fields
 * become the statement's columns. The entries are scanned without a lock, so classes must be
 * registered before other threads look anything up.
 */
#include "catalog/EntityManager.h"

#include "catalog/CatalogueDatabase.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/SysUtils.h"

#include <cxxabi.h>

#include <cstdlib>

namespace brv {

namespace {

// The class's name as written in the source, without the namespace.
QString ClassName(const std::type_info& AClass) {
    // The demangled text comes from malloc, hence std::free, which accepts nullptr too. For
    // "brv::TNode" the last colon is at 4, so mid(5) gives "TNode"; without a colon lastIndexOf
    // gives -1 and the whole name stays.
    int status = 0;
    char* demangled = abi::__cxa_demangle(AClass.name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : AClass.name());
    std::free(demangled);
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

// The text table's rows of one language, read from the catalogue of the running program.
std::vector<TStringResourceRow> ReadCatalogueStrings(int ALanguageID) {
    // This runs as a plain function pointer with no manager argument, so the global must be set
    // before texts are read.
    Assert(CatalogueManager != nullptr, QStringLiteral("CatalogueManager"));
    const auto table = CatalogueManager->Connection().Query(
        QStringLiteral("SELECT ID, LanguageID, Value, Parent FROM StringResources WHERE LanguageID=? "
                       "ORDER BY rowid"),
        {ALanguageID});
    std::vector<TStringResourceRow> rows;
    rows.reserve(table->RecordCount());
    for (table->First(); !table->Eof(); table->Next()) {
        TStringResourceRow row;
        row.ID = table->FieldByName(QStringLiteral("ID")).AsInteger();
        row.Value = table->FieldByName(QStringLiteral("Value")).AsString();
        const TField parent = table->FieldByName(QStringLiteral("Parent"));
        // Whether the column held a value is kept apart, because the integer alone cannot tell
        // NULL from a number.
        row.HasParent = !parent.IsNull();
        row.Parent = parent.AsInteger();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TCustomEntity

void TCustomEntity::Read(TDataSet& ADataSet) {
    FID = ADataSet.FieldByName(QStringLiteral("ID")).AsInteger();
}

// Stores no column; it only refuses an entity without a positive ID. An override that calls it can
// therefore not be saved with ID 0 and have the database number the row.
void TCustomEntity::Write(TDataSet&) {
    Assert(FID > 0, QStringLiteral("Entity without ID"));
}

// A null object or one of a foreign class fails the cast and leaves the ID as it was.
void TCustomEntity::Assign(const ICustomEntity* AObject) {
    if (const auto* entity = dynamic_cast<const TCustomEntity*>(AObject)) {
        FID = entity->FID;
    }
}

// An invalid QVariant stands for NULL in the database. With AEmpty 0, the value 0 becomes NULL and
// 5 stays 5.
QVariant NullIf(int AValue, int AEmpty) {
    return AValue == AEmpty ? QVariant() : QVariant(AValue);
}

// Qt compares a null and an empty QString as equal, so both become NULL when AEmpty is empty.
QVariant NullIf(const QString& AValue, const QString& AEmpty) {
    return AValue == AEmpty ? QVariant() : QVariant(AValue);
}

// The comparison is exact: with AEmpty 0.0, only zero becomes NULL, however small another value
// is.
QVariant NullIf(double AValue, double AEmpty) {
    return AValue == AEmpty ? QVariant() : QVariant(AValue);
}

// ---------------------------------------------------------------------------------------------------------
// TEntityManager::TEntityInfo

TEntityManager::TEntityInfo::TEntityInfo(int AID, const std::type_info& AClass, const QString& AName,
                                         const QString& ATableName, TEntityConstructor AConstructor,
                                         TEntityManager& AManager)
    : FID(AID),
      FName(AName),
      FTableName(ATableName),
      FEntityClass(AClass),
      FEntityConstructor(std::move(AConstructor)),
      FClassID(static_cast<uint32_t>(AID) << 24),
      FManager(AManager) {
    // Reading the table's fields fails here when the table does not exist.
    FFields = FManager.Connection()
                  .Query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(QuoteIdentifier(FTableName)))
                  ->FieldDefs();
}

std::unique_ptr<TCustomEntity> TEntityManager::TEntityInfo::CreateEntity() const {
    return FEntityConstructor();
}

// Binary search over FEntities, which must stay in ascending ID order. On a miss AIndex is where
// the ID has to be inserted: for IDs 2, 5, 9 and AID 6, low moves to 2, then high drops to 1, and
// the result is 2, just before 9. An empty list gives 0. The caller holds the class's lock.
TCustomEntity* TEntityManager::TEntityInfo::Search(int AID, size_t& AIndex) const {
    int low = 0;
    int high = static_cast<int>(FEntities.size()) - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int id = FEntities[middle]->GetID();
        if (id < AID) {
            low = middle + 1;
        } else if (id > AID) {
            high = middle - 1;
        } else {
            AIndex = static_cast<size_t>(middle);
            return FEntities[middle].get();
        }
    }
    AIndex = static_cast<size_t>(low);
    return nullptr;
}

// Asks the database and never the loaded entities, so callers see whether the row exists now.
std::unique_ptr<TDataSet> TEntityManager::TEntityInfo::Locate(int AID) {
    return FManager.Connection().Query(
        QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(QuoteIdentifier(FTableName)), {AID});
}

// One blank row with the fields read at registration. An entity's Write fills it, and the assigned
// marks then show which columns it touched.
TDataSet TEntityManager::TEntityInfo::NewRecord() const {
    TDataSet record(FFields);
    record.Append();
    return record;
}

// The entity joins the list only after Read has succeeded, so a Read that raises leaves no
// half-filled object behind. Read must set the ID that later searches compare, and must not look
// up its own class, since an insertion in between would make index stale. The vector holds owning
// pointers, so entities handed out keep their address when it grows.
TCustomEntity* TEntityManager::TEntityInfo::Find(int AID) {
    size_t index = 0;
    if (TCustomEntity* entity = Search(AID, index)) {
        return entity;
    }
    const auto row = Locate(AID);
    if (row->IsEmpty()) {
        return nullptr;
    }
    std::unique_ptr<TCustomEntity> entity = CreateEntity();
    entity->Read(*row);
    return FEntities.insert(FEntities.begin() + static_cast<std::ptrdiff_t>(index), std::move(entity))->get();
}

bool TEntityManager::TEntityInfo::Exists(int AID) {
    return !Locate(AID)->IsEmpty();
}

// Inserts a new row from the fields that Write assigned; the others get the table's defaults. The
// object is not added to FEntities and stays with the caller, so a later Find builds its own
// object from the row.
void TEntityManager::TEntityInfo::Save(TCustomEntity* AObject) {
    Assert(!Exists(AObject->GetID()), QStringLiteral("Entity already saved"));
    TDataSet record = NewRecord();
    const int idField = record.IndexOfField(QStringLiteral("ID"));
    if (AObject->GetID() > 0 && idField >= 0) {
        // The row keeps the entity's own ID even when its Write does not store it.
        record.FieldByName(QStringLiteral("ID")).SetAsInteger(AObject->GetID());
    }
    AObject->Write(record);
    QStringList columns;
    QStringList marks;
    TSQLParams values;
    for (int i = 0; i < record.FieldCount(); ++i) {
        if (record.Assigned()[i]) {
            columns << QuoteIdentifier(record.FieldDef(i).Name);
            marks << QStringLiteral("?");
            values << record.Row(0)[i];
        }
    }
    const QString table = QuoteIdentifier(FTableName);
    // SQL has no valid form with an empty column list, so an entity that assigned nothing needs
    // DEFAULT VALUES.
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const int64_t rowID = FManager.Connection().Insert(sql, values);
    // An unnumbered entity takes the new row's number. This needs ID and row ID to be the same, as
    // they are for an INTEGER PRIMARY KEY column in SQLite.
    if (AObject->GetID() == 0) {
        AObject->SetID(static_cast<int>(rowID));
    }
}

// Changes only the columns that Write assigned; the rest of the row keeps its values. The row must
// exist already.
void TEntityManager::TEntityInfo::Update(TCustomEntity* AObject) {
    Assert(Exists(AObject->GetID()), QStringLiteral("Entity not found"));
    TDataSet record = NewRecord();
    AObject->Write(record);
    QStringList assignments;
    TSQLParams values;
    for (int i = 0; i < record.FieldCount(); ++i) {
        if (record.Assigned()[i]) {
            assignments << QuoteIdentifier(record.FieldDef(i).Name) + QStringLiteral("=?");
            values << record.Row(0)[i];
        }
    }
    // An UPDATE with nothing after SET would be a syntax error.
    if (assignments.isEmpty()) {
        return;
    }
    // The ID goes last because its "?" follows those of the assignments.
    values << AObject->GetID();
    FManager.Connection().Execute(QStringLiteral("UPDATE %1 SET %2 WHERE ID=?")
                                      .arg(QuoteIdentifier(FTableName), assignments.join(QLatin1Char(','))),
                                  values);
}

// Reads the row into the same object, so every holder of the pointer sees the new values, and
// unsaved changes to the columns read are lost.
void TEntityManager::TEntityInfo::Refresh(TCustomEntity* AObject) {
    const auto row = Locate(AObject->GetID());
    Assert(!row->IsEmpty(), QStringLiteral("Entity not found"));
    AObject->Read(*row);
}

// Destroys the entities, so pointers handed out earlier dangle afterwards.
void TEntityManager::TEntityInfo::Clear() {
    FEntities.clear();
}

// ---------------------------------------------------------------------------------------------------------
// TEntityManager

TEntityManager::TEntityManager() {
    FConnection = OpenWorkingCopy();
    // The upgrade receives this manager and so needs the connection opened first.
    UpgradeDatabase(*this);
    SetStringResourceTableReader(&ReadCatalogueStrings);
}

TEntityManager::~TEntityManager() {
    // Entities go before their tables and the connection.
    for (auto& entry : FEntityInfo) {
        // Waits for a thread still working on this class. The lock is released before
        // FEntityInfo.clear destroys the mutex, which must not happen while it is held.
        std::lock_guard lock(entry->FLock);
        entry->Clear();
    }
    FEntityInfo.clear();
    FConnection.reset();
}

void TEntityManager::RegisterClass(int AID, const std::type_info& AClass, const QString& ATableName,
                                   TEntityConstructor ACreateMethod) {
    // The class id has to fit the top byte of a packed id: 13 becomes 0x0D000000. Ids from 128 up
    // make the packed int negative, which is why the masks work on uint32_t.
    Assert(AID >= 0 && AID <= 255, QStringLiteral("Invalid class id %1").arg(AID));
    FEntityInfo.push_back(std::make_unique<TEntityInfo>(AID, AClass, ClassName(AClass), ATableName,
                                                        std::move(ACreateMethod), *this));
}

// Matches the exact type, so a subclass needs its own registration and never falls back to its
// base. If a class were registered twice, the first entry would answer.
TEntityManager::TEntityInfo& TEntityManager::EntryOfClass(const std::type_info& AClass) {
    const std::type_index key(AClass);
    for (auto& entry : FEntityInfo) {
        if (entry->FEntityClass == key) {
            return *entry;
        }
    }
    RaiseAssertion(QStringLiteral("Class %1 is not registered").arg(ClassName(AClass)), __FILE__, __LINE__);
}

// Only the top byte counts: 0x0D000005 leads to the class with id 13, whatever the row.
TEntityManager::TEntityInfo& TEntityManager::EntryOfID(uint32_t APackedID) {
    for (auto& entry : FEntityInfo) {
        if (entry->FClassID == (APackedID & ClassIDMask)) {
            return *entry;
        }
    }
    RaiseAssertion(QStringLiteral("No class has the id %1").arg(APackedID >> 24), __FILE__, __LINE__);
}

// Takes a packed id: 0x0D000005 is row 5 of class 13. As 0 means no entity, row 0 of class 0
// cannot be reached.
TCustomEntity* TEntityManager::Find(int AID) {
    if (AID == 0) {
        return nullptr;
    }
    TEntityInfo& entry = EntryOfID(static_cast<uint32_t>(AID));
    std::lock_guard lock(entry.FLock);
    return entry.Find(static_cast<int>(static_cast<uint32_t>(AID) & EntityIDMask));
}

// Takes the plain row ID, without class bits, because the type already names the class.
TCustomEntity* TEntityManager::Find(const std::type_info& AClass, int AID) {
    if (AID == 0) {
        return nullptr;
    }
    TEntityInfo& entry = EntryOfClass(AClass);
    std::lock_guard lock(entry.FLock);
    return entry.Find(AID);
}

// Returns the matching rows as shared entities. A row already loaded yields the existing object as
// it stands, without reading the new values into it; only unknown rows are constructed.
std::vector<TCustomEntity*> TEntityManager::List(const std::type_info& AClass, const QString& AFilter,
                                                 const TSQLParams& AParams) {
    TEntityInfo& entry = EntryOfClass(AClass);
    QString sql = QStringLiteral("SELECT * FROM %1").arg(QuoteIdentifier(entry.FTableName));
    // A blank filter lists the whole table. The filter becomes part of the SQL text, so varying
    // values belong in AParams behind "?" marks.
    if (!AFilter.trimmed().isEmpty()) {
        sql += QStringLiteral(" WHERE (%1)").arg(AFilter);
    }
    const auto table = FConnection->Query(sql, AParams);
    std::vector<TCustomEntity*> result;
    result.reserve(table->RecordCount());
    for (table->First(); !table->Eof(); table->Next()) {
        const int id = table->FieldByName(QStringLiteral("ID")).AsInteger();
        // The lock is taken for each row, not for the whole query, so other threads may insert
        // between rows. Each row therefore needs its own Search for a valid index.
        std::lock_guard lock(entry.FLock);
        size_t index = 0;
        TCustomEntity* entity = entry.Search(id, index);
        if (!entity) {
            std::unique_ptr<TCustomEntity> created = entry.CreateEntity();
            created->Read(*table);
            entity = created.get();
            entry.FEntities.insert(entry.FEntities.begin() + static_cast<std::ptrdiff_t>(index),
                                   std::move(created));
        }
        result.push_back(entity);
    }
    return result;
}

// Checks the table even when the entity is already loaded.
bool TEntityManager::Exist(const std::type_info& AClass, int AID) {
    if (AID == 0) {
        return false;
    }
    TEntityInfo& entry = EntryOfClass(AClass);
    std::lock_guard lock(entry.FLock);
    return entry.Exists(AID);
}

// Through a polymorphic reference typeid gives the object's real class, so a base pointer still
// reaches the right table. The lock is held until the operation returns.
template <class TOperation>
void TEntityManager::WithEntryOf(TCustomEntity* AObject, TOperation AOperation) {
    Assert(AObject != nullptr, QStringLiteral("Entity expected"));
    TEntityInfo& entry = EntryOfClass(typeid(*AObject));
    std::lock_guard lock(entry.FLock);
    AOperation(entry);
}

void TEntityManager::Save(TCustomEntity* AObject) {
    WithEntryOf(AObject, [AObject](TEntityInfo& AEntry) { AEntry.Save(AObject); });
}

void TEntityManager::Update(TCustomEntity* AObject) {
    WithEntryOf(AObject, [AObject](TEntityInfo& AEntry) { AEntry.Update(AObject); });
}

void TEntityManager::Refresh(TCustomEntity* AObject) {
    WithEntryOf(AObject, [AObject](TEntityInfo& AEntry) { AEntry.Refresh(AObject); });
}

void TEntityManager::Release(TCustomEntity* AObject) {
    // Only waits for whoever holds the class: the entity stays in the identity map.
    WithEntryOf(AObject, [](TEntityInfo&) {});
}

// The inverse of Find with a packed id: row 5 of class 13 gives 0x0D000005, or 218103813. The row
// ID must fit in the low 24 bits, up to 16777215, or it would run into the class id.
int TEntityManager::GetEntityID(const TCustomEntity* AObject) {
    Assert(AObject != nullptr, QStringLiteral("Entity expected"));
    const TEntityInfo& entry = EntryOfClass(typeid(*AObject));
    return static_cast<int>(static_cast<uint32_t>(AObject->GetID()) | entry.FClassID);
}

std::unique_ptr<TDataSet> TEntityManager::GetDataSet(const QString& ATableName) {
    // Only a table that the database has can be copied: the name is looked up, never put into SQL as given.
    const auto master = FConnection->Query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"),
        {ATableName});
    if (master->IsEmpty()) {
        throw Exception(QStringLiteral("no such table: %1").arg(ATableName));
    }
    const QString tableName = master->FieldByName(QStringLiteral("name")).AsString();
    auto table = FConnection->Query(QStringLiteral("SELECT * FROM %1").arg(QuoteIdentifier(tableName)));
    // Other tables are returned as queried; DayType alone is copied into a set with fixed field
    // types.
    if (!SameText(ATableName, QStringLiteral("DayType"))) {
        return table;
    }
    static const std::vector<TFieldDef> dayTypeFields = {
        {QStringLiteral("ID"), TFieldType::ftInteger},
        {QStringLiteral("LocationID"), TFieldType::ftInteger},
        {QStringLiteral("Date"), TFieldType::ftDateTime},
        {QStringLiteral("DayType"), TFieldType::ftInteger},
        {QStringLiteral("Priority"), TFieldType::ftInteger},
        {QStringLiteral("TranscodeDateRule"), TFieldType::ftInteger},
        {QStringLiteral("Date2"), TFieldType::ftDateTime},
        {QStringLiteral("ID2"), TFieldType::ftInteger},
    };
    auto result = std::make_unique<TDataSet>(dayTypeFields);
    for (table->First(); !table->Eof(); table->Next()) {
        result->Append();
        for (const TFieldDef& field : dayTypeFields) {
            const TField source = table->FieldByName(field.Name);
            TField target = result->FieldByName(field.Name);
            // NULL is carried over as such, so that a missing date or number does not turn into a
            // zero.
            if (source.IsNull()) {
                target.Clear();
            } else if (field.DataType == TFieldType::ftDateTime) {
                target.SetAsFloat(source.AsDateTime());
            } else {
                target.SetAsInteger(source.AsInteger());
            }
        }
    }
    // The index is set once all rows are in.
    result->SetIndexFieldNames(QStringLiteral("ID;LocationID;Date"));
    return result;
}

}  // namespace brv
