// The catalogue manager: it owns the catalogue database connection and turns rows of the catalogue's tables
// into entity objects.
//
// Each registered entity class has a class id (0 to 255), a table and an identity map: a row becomes one
// object the first time it is read, and every later lookup of that row answers the same object. The manager
// owns every entity it creates; callers never free one. An entity that a caller creates and stores with
// Save stays the caller's and is not put into the identity map.
//
// Packed entity ids hold the class id in the top 8 bits and the row ID in the low 24 bits, so that one
// integer column can name an entity of any class.
//
// Threads: the registry is filled on the main thread before any other thread looks anything up and is not
// changed afterwards. Each class has its own re-entrant lock: Find, Exist, Save, Update, Refresh and
// Release hold it for the whole operation; List runs its query outside the lock and holds it only while it
// searches and extends the identity map for one row. Different classes never wait for each other, as long
// as an entity's Read looks no other entity up while its class is locked (references resolve later, through
// TProxy).
#pragma once

#include "catalog/SQLite.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace brv {

// What the manager asks of every entity class.
class ICustomEntity {
public:
    virtual int GetID() const = 0;
    virtual void SetID(int AValue) = 0;
    // Sets the fields from the data set's current row.
    virtual void Read(TDataSet& ADataSet) = 0;
    // Writes the fields into the data set's current row.
    virtual void Write(TDataSet& ADataSet) = 0;
    virtual void Assign(const ICustomEntity* AObject) = 0;

protected:
    ~ICustomEntity() = default;
};

// The base of every entity: one row of one catalogue table.
class TCustomEntity : public ICustomEntity {
public:
    TCustomEntity() = default;
    virtual ~TCustomEntity() = default;
    TCustomEntity(const TCustomEntity&) = delete;
    TCustomEntity& operator=(const TCustomEntity&) = delete;

    // The row ID; 0 for an entity not yet saved.
    int ID() const { return FID; }
    int GetID() const override { return FID; }
    void SetID(int AValue) override { FID = AValue; }

    // Sets the ID from the column "ID".
    void Read(TDataSet& ADataSet) override;
    // Only refuses an entity without an ID: classes that are written override it, and an override that
    // calls this one thereby refuses entities that have no row yet.
    void Write(TDataSet& ADataSet) override;
    // Copies the ID of another entity.
    void Assign(const ICustomEntity* AObject) override;

protected:
    int FID = 0;
};

// NULL when the value equals the empty value, else the value: optional columns are written as NULL when
// they hold 0, the empty text or 0.0.
QVariant NullIf(int AValue, int AEmpty);
QVariant NullIf(const QString& AValue, const QString& AEmpty);
QVariant NullIf(double AValue, double AEmpty);

class TEntityManager {
public:
    // Creates a new entity of a registered class; empty for a plain instance of the class.
    using TEntityConstructor = std::function<std::unique_ptr<TCustomEntity>()>;

    static constexpr uint32_t EntityIDMask = 0x00FFFFFF;
    static constexpr uint32_t ClassIDMask = 0xFF000000;

    // One registered class: its table, its identity map and its lock.
    class TEntityInfo {
    public:
        TEntityInfo(int AID, const std::type_info& AClass, const QString& AName, const QString& ATableName,
                    TEntityConstructor AConstructor, TEntityManager& AManager);

        int ID() const { return FID; }
        const QString& Name() const { return FName; }
        const QString& TableName() const { return FTableName; }
        std::type_index EntityClass() const { return FEntityClass; }
        uint32_t ClassID() const { return FClassID; }

        // The callers hold the entry's lock.
        TCustomEntity* Find(int AID);
        bool Exists(int AID);
        void Save(TCustomEntity* AObject);
        void Update(TCustomEntity* AObject);
        void Refresh(TCustomEntity* AObject);
        // Frees every entity of the identity map and empties it.
        void Clear();

    private:
        friend class TEntityManager;

        std::unique_ptr<TCustomEntity> CreateEntity() const;
        // Binary search of the identity map; on a miss AIndex is where the ID belongs.
        TCustomEntity* Search(int AID, size_t& AIndex) const;
        // The row with that ID, or an empty data set.
        std::unique_ptr<TDataSet> Locate(int AID);
        // An empty record of the table's fields, ready to be written.
        TDataSet NewRecord() const;

        int FID;
        QString FName;
        QString FTableName;
        std::type_index FEntityClass;
        TEntityConstructor FEntityConstructor;
        uint32_t FMask = EntityIDMask;
        uint32_t FClassID;
        uint32_t FClassMask = ClassIDMask;
        TEntityManager& FManager;
        // The table's fields, read once at registration.
        std::vector<TFieldDef> FFields;
        std::vector<std::unique_ptr<TCustomEntity>> FEntities;
        std::recursive_mutex FLock;
    };

    // Opens the catalogue database in the user data folder: copies the shipped one there on the first
    // start, and replaces a working copy of another version by the shipped one, carrying the customers and
    // the installation state of the catalogue files over.
    TEntityManager();
    ~TEntityManager();
    TEntityManager(const TEntityManager&) = delete;
    TEntityManager& operator=(const TEntityManager&) = delete;

    // Adds a class with its class id and table; the table must exist.
    template <class T>
    void RegisterClass(int AID, const QString& ATableName, TEntityConstructor ACreateMethod = {}) {
        static_assert(std::is_base_of_v<TCustomEntity, T>, "an entity class derives from TCustomEntity");
        if (!ACreateMethod) {
            ACreateMethod = [] { return std::unique_ptr<TCustomEntity>(new T()); };
        }
        RegisterClass(AID, typeid(T), ATableName, std::move(ACreateMethod));
    }

    // The entity of a packed id, or nullptr; 0 gives nullptr.
    TCustomEntity* Find(int AID);
    // The entity of a class with a row ID, or nullptr; 0 gives nullptr.
    TCustomEntity* Find(const std::type_info& AClass, int AID);
    template <class T>
    T* Find(int AID) {
        return static_cast<T*>(Find(typeid(T), AID));
    }

    // The entities whose rows match an SQL condition on the table's columns, with its "?" values bound
    // from AParams ("Node=?", {node}); an empty condition gives every row. Rows come in the database's
    // order.
    std::vector<TCustomEntity*> List(const std::type_info& AClass, const QString& AFilter,
                                     const TSQLParams& AParams = {});
    template <class T>
    std::vector<T*> List(const QString& AFilter = QString(), const TSQLParams& AParams = {}) {
        std::vector<T*> result;
        for (TCustomEntity* entity : List(typeid(T), AFilter, AParams)) {
            result.push_back(static_cast<T*>(entity));
        }
        return result;
    }

    // Whether the class's table has a row with that ID (the identity map is not consulted); false for 0.
    bool Exist(const std::type_info& AClass, int AID);
    template <class T>
    bool Exist(int AID) {
        return Exist(typeid(T), AID);
    }

    // Inserts a row for an entity the caller created; an entity with ID 0 gets the row ID the database
    // assigns. The entity stays the caller's.
    void Save(TCustomEntity* AObject);
    // Writes an entity's fields into its existing row.
    void Update(TCustomEntity* AObject);
    // Reads an entity's fields again from its row.
    void Refresh(TCustomEntity* AObject);
    // Called when another entity drops its reference: the entity stays the manager's.
    void Release(TCustomEntity* AObject);
    // The packed id of an entity.
    int GetEntityID(const TCustomEntity* AObject);

    // A full in-memory copy of a catalogue table; the caller owns it. "DayType" gets its typed fields and
    // the index "ID;LocationID;Date".
    std::unique_ptr<TDataSet> GetDataSet(const QString& ATableName);

    TSQLiteDatabase& Connection() { return *FConnection; }
    int ModelVersion() const { return FModelVersion; }
    int ReleaseNumber() const { return FReleaseNumber; }

private:
    friend bool CheckModelVersion(TEntityManager& AManager, TSQLiteDatabase& AConnection);

    void RegisterClass(int AID, const std::type_info& AClass, const QString& ATableName,
                       TEntityConstructor ACreateMethod);
    TEntityInfo& EntryOfClass(const std::type_info& AClass);
    TEntityInfo& EntryOfID(uint32_t APackedID);
    // Runs an operation on the entry of the object's class under the entry's lock.
    template <class TOperation>
    void WithEntryOf(TCustomEntity* AObject, TOperation AOperation);

    std::unique_ptr<TSQLiteDatabase> FConnection;
    int FModelVersion = 0;
    int FReleaseNumber = 0;
    std::vector<std::unique_ptr<TEntityInfo>> FEntityInfo;
};

}  // namespace brv
