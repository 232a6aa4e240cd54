// The entity bases shared by the catalogue: the named entity, the four small entity interfaces and the lazy
// reference to an entity of one class.
#pragma once

#include "catalog/EntityManager.h"
#include "dunmarro/maindefs.h"

#include <QString>

#include <atomic>

namespace brv {

class TFileResource;

// The entity's Name.
class IEntityName {
public:
    virtual QString GetName() const = 0;

protected:
    ~IEntityName() = default;
};

// The entity's text for display.
class IEntityStringResource {
public:
    virtual QString GetDisplayText() const = 0;

protected:
    ~IEntityStringResource() = default;
};

// The entity's content file.
class IEntityFileResource {
public:
    virtual TFileResource* GetFileResource() = 0;

protected:
    ~IEntityFileResource() = default;
};

// The entity's thumbnail file.
class IEntityThumbnail {
public:
    virtual TFileResource* GetThumbnail() = 0;

protected:
    ~IEntityThumbnail() = default;
};

// An entity with a name (column "Name") and the key of its localised name (column "StringResource", 0 for
// none).
class TNamedEntity : public TCustomEntity, public IEntityStringResource, public IEntityName {
public:
    const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    int StringResource() const { return FStringResource; }
    void SetStringResource(int AValue) { FStringResource = AValue; }

    void Read(TDataSet& ADataSet) override;
    void Assign(const ICustomEntity* AObject) override;
    // The localised text of StringResource in the user's language, or Name when there is none.
    QString GetDisplayText() const override;
    QString GetName() const override { return FName; }

protected:
    QString FName;
    int FStringResource = 0;
};

// A lazy reference to one entity of class T: the row ID, and the entity once it has been looked up through
// the catalogue manager. Lookups from several threads find the same entity.
template <class T>
class TProxy {
public:
    TProxy() = default;
    TProxy(const TProxy& AOther) : FID(AOther.FID), FValue(AOther.FValue.load(std::memory_order_acquire)) {}
    TProxy& operator=(const TProxy& AOther) {
        FID = AOther.FID;
        FValue.store(AOther.FValue.load(std::memory_order_acquire), std::memory_order_release);
        return *this;
    }

    int ID() const { return FID; }
    // Another ID forgets the entity found for the old one.
    void SetID(int AValue) {
        if (AValue != FID) {
            FID = AValue;
            FValue.store(nullptr, std::memory_order_release);
        }
    }
    // nullptr for ID 0; else the entity, looked up once.
    T* Value() {
        if (FID == 0) {
            return nullptr;
        }
        T* value = FValue.load(std::memory_order_acquire);
        if (value == nullptr) {
            value = CatalogueManager->Find<T>(FID);
            FValue.store(value, std::memory_order_release);
        }
        return value;
    }
    void SetValue(T* AValue) {
        if (AValue == FValue.load(std::memory_order_acquire)) {
            return;
        }
        FID = AValue != nullptr ? AValue->GetID() : 0;
        FValue.store(AValue, std::memory_order_release);
    }

private:
    static_assert(std::is_base_of_v<TCustomEntity, T>, "a proxy refers to an entity class");
    int FID = 0;
    std::atomic<T*> FValue{nullptr};
};

}  // namespace brv
