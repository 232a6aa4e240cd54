// The entity bases shared by the catalogue (the named entity, the four small entity interfaces, the lazy
// reference to an entity of one class) and the entities that are not product options: catalogue files,
// entity pictures, side-bar items, the catalogue tree, shops, customers, places and page-number styles.
//
// Threads: entities are read by the main thread, the resource installer and the layout motors. Lazy
// references resolve through atomics (a second thread may look the same row up again and finds the same
// object); lists built on first use are built once under the owner's lock.
#pragma once

#include "catalog/EntityManager.h"
#include "catalog/Installer.Types.h"
#include "dunmarro/maindefs.h"
#include "rtl/StringList.h"
#include "rtl/Types.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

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

// A value built on first use, once, under a lock the owner gives; later reads take no lock.
template <class T>
class TLazy {
public:
    TLazy() = default;
    ~TLazy() { delete FValue.load(std::memory_order_acquire); }
    TLazy(const TLazy&) = delete;
    TLazy& operator=(const TLazy&) = delete;

    // The value, built by ABuild (which returns a std::unique_ptr<T>) when there is none yet. When ABuild
    // raises, nothing is kept and the next call builds again.
    template <class TBuild>
    T& Get(std::recursive_mutex& ALock, TBuild ABuild) {
        T* value = FValue.load(std::memory_order_acquire);
        if (value == nullptr) {
            std::lock_guard lock(ALock);
            value = FValue.load(std::memory_order_acquire);
            if (value == nullptr) {
                value = ABuild().release();
                FValue.store(value, std::memory_order_release);
            }
        }
        return *value;
    }
    bool Built() const { return FValue.load(std::memory_order_acquire) != nullptr; }
    // Drops the value; only while no other thread reads it.
    void Reset() { delete FValue.exchange(nullptr, std::memory_order_acq_rel); }

private:
    std::atomic<T*> FValue{nullptr};
};

// A lazy reference to an entity of any class by its packed id (class id in the top 8 bits).
class TPackedReference {
public:
    int ID() const { return FID; }
    void SetID(int AValue) {
        FID = AValue;
        FValue.store(nullptr, std::memory_order_release);
    }
    // nullptr for 0 or an id without a row; else the entity, looked up once.
    TCustomEntity* Value() {
        TCustomEntity* value = FValue.load(std::memory_order_acquire);
        if (value == nullptr && FID != 0) {
            value = CatalogueManager->Find(FID);
            FValue.store(value, std::memory_order_release);
        }
        return value;
    }

private:
    int FID = 0;
    std::atomic<TCustomEntity*> FValue{nullptr};
};

// A list of entities that the catalogue manager owns, loaded on first use, once, under the list's lock.
// Subclasses give the filter; the entities come in the database's order unless Arrange orders them.
template <class T>
class TEntityList {
public:
    using TItems = std::vector<T*>;

    explicit TEntityList(TCustomEntity* AOwner) : FOwner(AOwner) {}
    virtual ~TEntityList() = default;
    TEntityList(const TEntityList&) = delete;
    TEntityList& operator=(const TEntityList&) = delete;

    TCustomEntity* Owner() const { return FOwner; }

    // Loads the entities again. A failing catalogue read leaves the list empty and passes on; the next use
    // then loads again.
    void Populate() {
        std::lock_guard lock(FLock);
        FLoaded.store(false, std::memory_order_release);
        FList = std::make_unique<TItems>();
        TSQLParams params;
        const QString filter = Filter(params);
        auto list = std::make_unique<TItems>(CatalogueManager->List<T>(filter, params));
        Arrange(*list);
        FList = std::move(list);
        FLoaded.store(true, std::memory_order_release);
    }
    // The entities, loaded first when they are not.
    const TItems& List() {
        if (!FLoaded.load(std::memory_order_acquire)) {
            std::lock_guard lock(FLock);
            if (!FLoaded.load(std::memory_order_acquire)) {
                Populate();
            }
        }
        return *FList;
    }
    int Count() { return static_cast<int>(List().size()); }
    const TItems& GetEnumerator() { return List(); }
    typename TItems::const_iterator begin() { return List().begin(); }
    typename TItems::const_iterator end() { return List().end(); }
    // Raises EArgumentOutOfRangeException outside 0..Count-1.
    T* Get(int AIndex) {
        const TItems& items = List();
        if (AIndex < 0 || AIndex >= static_cast<int>(items.size())) {
            throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
        }
        return items[static_cast<size_t>(AIndex)];
    }
    int IndexOf(const T* AItem) {
        const TItems& items = List();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i] == AItem) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // The listed entity with that row ID (not any row of the table), else nullptr.
    T* Locate(int AID) {
        return FirstWhere([AID](const T* AItem) { return AItem->ID() == AID; });
    }
    // The first entity that answers true, else nullptr.
    template <class TPredicate>
    T* FirstWhere(TPredicate APredicate) {
        for (T* item : List()) {
            if (APredicate(item)) {
                return item;
            }
        }
        return nullptr;
    }

protected:
    // The SQL condition with its "?" values; empty for every row.
    virtual QString Filter(TSQLParams& AParams) const = 0;
    virtual void Arrange(TItems&) {}
    // The owner's row ID as the filter's value when the owner is of class TOwner, else no filter.
    template <class TOwner>
    QString OwnerFilter(const QString& ACondition, TSQLParams& AParams) const {
        if (dynamic_cast<const TOwner*>(FOwner) == nullptr) {
            return QString();
        }
        AParams << FOwner->ID();
        return ACondition;
    }

private:
    TCustomEntity* FOwner;
    std::recursive_mutex FLock;
    std::unique_ptr<TItems> FList;
    std::atomic<bool> FLoaded{false};
};

// ---------------------------------------------------------------------------------------------------------
// Catalogue files

// A file of the catalogue: shipped with the program (ContentFileCommit 0, under the install folder) or
// installed from the chain's repository (under the user data folder). The resource installer works on these
// through IFileResource.
class TFileResource : public TCustomEntity, public IEntityName, public IFileResource {
public:
    void Read(TDataSet& ADataSet) override;
    void Write(TDataSet& ADataSet) override;
    void Assign(const ICustomEntity* AObject) override;
    QString GetName() const override { return FName; }

    int ID() const override { return FID; }
    // Backslash path relative to the file's base folder.
    const QString& Name() const override { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    int FileSize() const override { return FFileSize; }
    void SetFileSize(int AValue) { FFileSize = AValue; }
    // SHA-256 of the content, 32 bytes.
    const QByteArray& Hash() const override { return FHash; }
    void SetHash(const QByteArray& AValue) { FHash = AValue; }
    int ContentFileCommit() const override { return FContentFileCommit; }
    void SetContentFileCommit(int AValue) { FContentFileCommit = AValue; }
    int CurrentFileCommit() const override { return FCurrentFileCommit; }
    void SetCurrentFileCommit(int AValue) override { FCurrentFileCommit = AValue; }

    // The full path: under the user data folder for a file of the repository, else under the install
    // folder. A name that would leave its folder raises ECatalogueFileName.
    QString FileName() const;
    // Whether the repository's content has to be fetched: never for a shipped file; otherwise when the
    // file is missing or holds another commit.
    bool InstallNeeded() const override;

private:
    QString FName;
    int FFileSize = 0;
    QByteArray FHash;
    int FContentFileCommit = 0;
    int FCurrentFileCommit = 0;
};

// A picture of an entity (product presentation pictures and the like).
class TEntityImage : public TCustomEntity, public IEntityFileResource {
public:
    void Read(TDataSet& ADataSet) override;
    // The entity the picture belongs to.
    TCustomEntity* Entity() { return FEntity.Value(); }
    TFileResource* FileResource() { return FFileResource.Value(); }
    TFileResource* GetFileResource() override { return FileResource(); }
    // Bit 0 selects the pictures that are shown; the other bits are free.
    int Flags() const { return FFlags; }
    int SequenceNumber() const { return FSequenceNumber; }

private:
    TPackedReference FEntity;
    TProxy<TFileResource> FFileResource;
    int FFlags = 0;
    int FSequenceNumber = 0;
};

// A side-bar item: something the user drags onto a sheet.
class TStockerEntity : public TNamedEntity, public IEntityThumbnail, public IEntityFileResource {
public:
    void Read(TDataSet& ADataSet) override;
    TFileResource* Thumbnail() { return FThumbnail.Value(); }
    TFileResource* FileResource() { return FFileResource.Value(); }
    TFileResource* GetThumbnail() override { return Thumbnail(); }
    TFileResource* GetFileResource() override { return FileResource(); }
    // The named entity's text; when empty, the content file's name without folder and extension.
    QString GetDisplayText() const override;

    // The image pack's file type of the content file, and its size in pixels.
    int FileType() const { return FFileType; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

protected:
    // The columns every kind of item has besides the two files.
    void ReadPicture(TDataSet& ADataSet);

    mutable TProxy<TFileResource> FThumbnail;
    mutable TProxy<TFileResource> FFileResource;
    int FFileType = 0;
    int FWidth = 0;
    int FHeight = 0;
};

class TClipArt : public TStockerEntity {
public:
    void Read(TDataSet& ADataSet) override;
};

class TFrameMask : public TStockerEntity {
public:
    void Read(TDataSet& ADataSet) override;
};

enum class TBackgroundKind { None, Image, Color, Gradient, Pattern, Background };

class TBackground : public TStockerEntity {
public:
    void Read(TDataSet& ADataSet) override;
    TBackgroundKind Kind() const { return FKind; }

private:
    TBackgroundKind FKind = TBackgroundKind::None;
};

class TMap : public TStockerEntity {
public:
    void Read(TDataSet& ADataSet) override;
    // Not a column: set by whoever unpacks the map.
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& AValue) { FFileName = AValue; }

private:
    QString FFileName;
};

// ---------------------------------------------------------------------------------------------------------
// The catalogue tree

// A node of the catalogue tree: attributes and members (child nodes and entities of any class) in order.
class TNode : public TNamedEntity {
public:
    void Read(TDataSet& ADataSet) override;
    // Only the localised text: a node never shows its Name.
    QString GetDisplayText() const override;

    // The node through which this one was last reached, and the depth below it.
    TNode* Parent() const { return FParent.load(std::memory_order_acquire); }
    int TreeDepth() const { return FTreeDepth.load(std::memory_order_acquire); }

    bool HasAttribute(const QString& AName) const;
    // The value of the first attribute of that name with one level of double quotes removed; raises
    // EConvertError when it is not an integer.
    int ReadAttributeInteger(const QString& AName, int ADefault) const;
    QString ReadAttributeString(const QString& AName, const QString& ADefault) const;

    int Count();
    // Raises EArgumentOutOfRangeException outside 0..Count-1. A child node learns its parent and depth.
    TCustomEntity* GetItem(int AIndex);
    // The members in order (a child node learns its parent and depth).
    std::vector<TCustomEntity*> GetEnumerator();
    // The first child node of that name, compared without regard to case; nullptr when none.
    TNode* NodeByName(const QString& AName);
    // Appends a member (loading the members first).
    void Add(TCustomEntity* AObject);
    // Whether the entity is a member already.
    bool Contains(const TCustomEntity* AObject);

private:
    void LoadItems();
    void Reach(TCustomEntity* AItem);
    int IndexOfAttribute(const QString& AName) const;

    std::unique_ptr<TStringList> FAttributes;
    std::atomic<TNode*> FParent{nullptr};
    std::atomic<int> FTreeDepth{0};
    std::recursive_mutex FLock;
    std::unique_ptr<std::vector<TCustomEntity*>> FItems;
};

// One membership of an entity or a child node in a node.
class TNodeMember : public TCustomEntity {
public:
    void Read(TDataSet& ADataSet) override;
    TNode* Node() { return FNode.Value(); }
    TCustomEntity* Entity() { return FEntity.Value(); }
    int SequenceNumber() const { return FSequenceNumber; }

private:
    TProxy<TNode> FNode;
    TPackedReference FEntity;
    int FSequenceNumber = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Shops, customers and places

// A property held in a field F<Name> with its getter and setter.
#define BRV_ENTITY_PROPERTY(Type, Name)  \
public:                                  \
    const Type& Name() const {           \
        return F##Name;                  \
    }                                    \
    void Set##Name(const Type& AValue) { \
        F##Name = AValue;                \
    }                                    \
                                         \
private:                                 \
    Type F##Name{};

// A shop or pick-up point of the chain.
class TDealer : public TCustomEntity {
public:
    void Read(TDataSet& ADataSet) override;
    // Empty texts, 0 and 0.0 are written as NULL; Active as 1 or 0.
    void Write(TDataSet& ADataSet) override;

    BRV_ENTITY_PROPERTY(QString, Name)
    BRV_ENTITY_PROPERTY(QString, AddressLine1)
    BRV_ENTITY_PROPERTY(QString, AddressLine2)
    BRV_ENTITY_PROPERTY(QString, AddressLine3)
    BRV_ENTITY_PROPERTY(QString, PostalCode)
    BRV_ENTITY_PROPERTY(QString, City)
    BRV_ENTITY_PROPERTY(QString, StateOrProvince)
    BRV_ENTITY_PROPERTY(QString, CountryCode)
    BRV_ENTITY_PROPERTY(QString, TelephoneNumber)
    BRV_ENTITY_PROPERTY(QString, horario_lv)
    BRV_ENTITY_PROPERTY(QString, horario_s)
    BRV_ENTITY_PROPERTY(QString, horario_f)
    BRV_ENTITY_PROPERTY(QString, observaciones)
    BRV_ENTITY_PROPERTY(QString, rotulo)
    BRV_ENTITY_PROPERTY(double, longitud)
    BRV_ENTITY_PROPERTY(double, latitud)
    BRV_ENTITY_PROPERTY(QString, distrito)
    BRV_ENTITY_PROPERTY(int, ShippingMethod)
    BRV_ENTITY_PROPERTY(int, Release)
    BRV_ENTITY_PROPERTY(bool, Active)
};

// The customer whose login is remembered on this machine. The password is kept only protected under the
// user's key (ProtectString); it is never stored in the clear.
class TCustomer : public TCustomEntity {
public:
    void Read(TDataSet& ADataSet) override;
    // Saved without an ID too: the database gives the row one.
    void Write(TDataSet& ADataSet) override;

    // The clear password; empty when none is kept or it cannot be unprotected here.
    QString Password() const;
    // Protects the password; false, with no password kept, when there is no key store to protect it with.
    bool SetPassword(const QString& AValue);
    // The protected bytes as stored.
    const QByteArray& ProtectedPassword() const { return FPassword; }

    BRV_ENTITY_PROPERTY(QString, UserName)
    BRV_ENTITY_PROPERTY(QString, FirstName)
    BRV_ENTITY_PROPERTY(QString, LastName)
    BRV_ENTITY_PROPERTY(QString, AddressLine1)
    // Not a column: neither read nor written.
    BRV_ENTITY_PROPERTY(QString, CountryCode)
    BRV_ENTITY_PROPERTY(QString, PostalCode)
    BRV_ENTITY_PROPERTY(QString, City)
    BRV_ENTITY_PROPERTY(QString, StateOrProvince)
    BRV_ENTITY_PROPERTY(QString, TelephoneNumber)

private:
    QByteArray FPassword;
};

class TCountry : public TNamedEntity {
public:
    void Read(TDataSet& ADataSet) override;
    // LanguageID, CountryCode, PostalCodeMask, UE and Enabled; Name and StringResource are not written.
    void Write(TDataSet& ADataSet) override;
    void Assign(const ICustomEntity* AObject) override;

    // The Windows language id of the country.
    BRV_ENTITY_PROPERTY(int, LanguageID)
    BRV_ENTITY_PROPERTY(QString, CountryCode)
    // Input mask of the country's postal codes.
    BRV_ENTITY_PROPERTY(QString, PostalCodeMask)
    BRV_ENTITY_PROPERTY(bool, UE)
    BRV_ENTITY_PROPERTY(bool, Enabled)
};

class TProvince : public TCustomEntity {
public:
    void Read(TDataSet& ADataSet) override;
    BRV_ENTITY_PROPERTY(QString, Name)
    BRV_ENTITY_PROPERTY(QString, PostalCode)
    BRV_ENTITY_PROPERTY(bool, Active)
};

// A location type of the holiday data.
class TLocationType : public TNamedEntity {};

// ---------------------------------------------------------------------------------------------------------
// Page numbers

// A page-number text format and its font.
class TPageNumberFormat : public TNamedEntity {
public:
    void Read(TDataSet& ADataSet) override;
    void Assign(const ICustomEntity* AObject) override;

    // The text format, "%1" standing for the number.
    BRV_ENTITY_PROPERTY(QString, Value)
    BRV_ENTITY_PROPERTY(QString, FontFamily)
    BRV_ENTITY_PROPERTY(float, FontSize)
    // TFontDef style bits.
    BRV_ENTITY_PROPERTY(uint8_t, FontStyle)
    // Opaque alpha colour $FFRRGGBB from the column's red, green and blue bytes (red lowest).
    BRV_ENTITY_PROPERTY(TAlphaColor, FontColor)
    BRV_ENTITY_PROPERTY(uint8_t, StyledSettings)
};

enum TPageNumberPosition { pnNone, pnTop, pnBottom };
enum TPageNumberAlignment { pnCenter, pnExternal, pnInternal, pnLeft, pnRight };

// A placement of page numbers; SequenceNumber orders the menus.
class TPageNumberStyle : public TNamedEntity {
public:
    void Read(TDataSet& ADataSet) override;
    void Assign(const ICustomEntity* AObject) override;

    BRV_ENTITY_PROPERTY(TPageNumberPosition, Position)
    BRV_ENTITY_PROPERTY(TPageNumberAlignment, Alignment)
    BRV_ENTITY_PROPERTY(int, SequenceNumber)
};

// Column readers of the current row: an integer (NULL gives 0), a text, and a rectangle from the four
// columns <prefix>Left, Top, Right and Bottom.
int IntegerOf(TDataSet& ADataSet, const char* AName);
QString TextOf(TDataSet& ADataSet, const char* AName);
TRect RectOf(TDataSet& ADataSet, const char* APrefix);

// The catalogue colour of an integer column (red, green, blue from the low byte up) as an opaque alpha
// colour.
TAlphaColor CatalogueColorToAlphaColor(int64_t AValue);

// Registers the classes of this unit with the catalogue manager: ids 0, 13, 15 to 24, 34, 35, 36.
void RegisterEntities();

}  // namespace brv
