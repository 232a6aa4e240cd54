// The skin pack "Brevane.dat": a tree of named nodes (one top-level node per form or frame class, children
// for its controls and sub-objects) carrying typed values, and beside it a flat list of top-level values,
// the resources, that code asks for by number.
//
// File layout (little-endian): every item is a 2-byte ID, a 4-byte signed Len and, for a value, a DataType
// byte, followed by Len bytes of body. The first item is the root (a new skin writes $8000); $8100 is a node
// ($8200 is read as a node and written back as $8100); IDs $0000-$7FFF are values (ID 1 of a node is its
// name); any other ID with bit 15 set is refused. The root writes its nodes, then its resources; a node its
// values, then its child nodes.
//
// Reading refuses what it cannot take: an invalid ID, a value or child that reaches past the end of the
// input, nodes nested deeper than MaxSkinDepth. What was read before the fault stays in the skin.
#pragma once

#include "rtl/Exceptions.h"
#include "rtl/Streams.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace brv {

BRV_DECLARE_EXCEPTION(ESkinError, Exception)

class TIEBitmap;

// The picture as an image-pack bitmap: grey stays grey, transparency goes to an alpha channel of a 24-bit
// picture, everything else becomes 24-bit.
void ImageToIEBitmap(const QImage& AImage, TIEBitmap& ABitmap);

using TSkinColor = uint32_t;  // a screen colour, $00BBGGRR, or a system colour (high bit set)

// Expands string-table references in skin texts. The one process-wide hook filters every
// TSkinProperty::AsString; nullptr leaves texts as stored.
using TExpandResourceStringProc = QString (*)(const QString& AText);
void SetSkinExpandResourceString(TExpandResourceStringProc AProc);
TExpandResourceStringProc SkinExpandResourceString();

// Nodes nested deeper than this are refused while reading.
constexpr int MaxSkinDepth = 64;

enum TSkinDataType : uint8_t {
    sdtInteger = 1,
    sdtUnsupported = 2,
    sdtString = 3,
    sdtBitmap = 4,
    sdtBoolean = 5,
    sdtColor = 6,
    sdtRTF = 7
};

class TSkinItem {
public:
    virtual ~TSkinItem();

    uint16_t ID() const { return FID; }
    void SetID(uint16_t AValue) { FID = AValue; }
    // The byte count of the item's body as last read or written.
    int32_t Len() const { return FLen; }

    virtual void WriteContent(TStream& AStream) = 0;
    // Called for each child once its ID is read; skips the child.
    virtual void ReadChild(uint16_t AID, TStream& AStream);
    virtual void LoadResources() = 0;
    virtual void FreeResources() = 0;
    virtual void Assign(const TSkinItem& ASource);
    virtual void SaveToStream(TStream& AStream);
    virtual void LoadFromStream(TStream& AStream);

protected:
    uint16_t FID = 0;
    int32_t FLen = 0;
};

// An owning list of skin items of one kind.
template <class T>
class TSkinOwnedList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    T* Items(int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)).get(); }
    T* Add(std::unique_ptr<T> AItem) {
        FItems.push_back(std::move(AItem));
        return FItems.back().get();
    }
    T* Insert(int AIndex, std::unique_ptr<T> AItem) {
        FItems.insert(FItems.begin() + AIndex, std::move(AItem));
        return FItems[static_cast<size_t>(AIndex)].get();
    }
    void Delete(int AIndex) { FItems.erase(FItems.begin() + AIndex); }
    void Move(int AFrom, int ATo) {
        auto item = std::move(FItems[static_cast<size_t>(AFrom)]);
        FItems.erase(FItems.begin() + AFrom);
        FItems.insert(FItems.begin() + ATo, std::move(item));
    }
    int IndexOf(const T* AItem) const {
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (FItems[i].get() == AItem) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    void Clear() { FItems.clear(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    std::vector<std::unique_ptr<T>> FItems;
};

// One typed value.
class TSkinProperty : public TSkinItem {
public:
    explicit TSkinProperty(bool AMemoryOptimize = false);
    ~TSkinProperty() override;

    uint8_t DataType() const { return FDataType; }
    void SetDataType(uint8_t AValue) { FDataType = AValue; }
    bool Loaded() const { return FLoaded; }
    bool MemoryOptimize() const { return FMemoryOptimize; }
    // The offset of the payload in the open skin file; 0 when it has none.
    int64_t FilePosition() const { return FPosition; }

    int32_t AsInteger() const { return FInteger; }
    void SetAsInteger(int32_t AValue) { FInteger = AValue; }
    // The stored text through the expansion hook.
    QString AsString() const;
    const QString& StoredString() const { return FString; }
    void SetAsString(const QString& AValue) { FString = AValue; }
    bool AsBoolean() const { return FBoolean; }
    void SetAsBoolean(bool AValue) { FBoolean = AValue; }
    TSkinColor AsColor() const { return FColor; }
    void SetAsColor(TSkinColor AValue) { FColor = AValue; }
    // The bitmap (decoded from the open skin file first when needed), or nullptr. Raises ESkinError for a
    // value that is not a bitmap.
    QImage* AsBitMap();
    // Copies AValue (a null image gives a 1 x 1 bitmap); the value then has no file place.
    void SetAsBitMap(const QImage* AValue);
    // The stored bytes of the picture (open skin file) or the bitmap as BMP, positioned at 0; owned here and
    // cached until FreeResources. nullptr when there is nothing to give.
    TStream* AsStream();

    void WriteContent(TStream& AStream) override;
    void LoadResources() override;
    void FreeResources() override;
    void Assign(const TSkinItem& ASource) override;
    void SaveToStream(TStream& AStream) override;
    void LoadFromStream(TStream& AStream) override;

private:
    void CheckBitmap() const;
    void DecodeFromFile();

    uint8_t FDataType = sdtUnsupported;
    bool FLoaded = false;
    int32_t FInteger = 0;
    QString FString;
    std::unique_ptr<QImage> FBitMap;
    bool FBoolean = false;
    TSkinColor FColor = 0;
    std::unique_ptr<TStream> FStream2;
    bool FMemoryOptimize = false;
    TStream* FStream = nullptr;  // the skin file; not owned
    int64_t FPosition = 0;
};

class TSkinPropertyList : public TSkinOwnedList<TSkinProperty> {
public:
    TSkinProperty* ItemsID(int AID) const;
    // Removes the first value with that ID; the index it had, or -1.
    int DeleteID(int AID);
    void Assign(const TSkinPropertyList& ASource);
    void SynchronizeProperties(const TSkinPropertyList& ASource, bool ADelete);
};

class TSkinControl;

class TSkinControlList : public TSkinOwnedList<TSkinControl> {
public:
    // The first node whose Name equals AName exactly, or nullptr.
    TSkinControl* LocateByName(const QString& AName) const;
    void Assign(const TSkinControlList& ASource);
    void SynchronizeControls(const TSkinControlList& ASource, bool ADelete);
};

// A node: its values (ID 1 is its name) and its child nodes.
class TSkinControl : public TSkinItem {
public:
    explicit TSkinControl(bool AMemoryOptimize = false);
    ~TSkinControl() override;

    QString Name() const;
    void SetName(const QString& AValue);
    TSkinPropertyList& Properties() { return FProperties; }
    const TSkinPropertyList& Properties() const { return FProperties; }
    TSkinControlList& Controls() { return FControls; }
    const TSkinControlList& Controls() const { return FControls; }

    void WriteContent(TStream& AStream) override;
    void ReadChild(uint16_t AID, TStream& AStream) override;
    void LoadResources() override;
    void FreeResources() override;
    void Assign(const TSkinItem& ASource) override;
    void Synchronize(const TSkinControl& ASource, bool ADelete);

private:
    TSkinPropertyList FProperties;
    TSkinControlList FControls;
    bool FMemoryOptimize = false;
};

// The skin's resources are values like a node's, kept by ID.
class TSkinResourceList : public TSkinPropertyList {};

// One entry of the attribute dictionary.
struct TSkinAtty {
    int ID = 0;
    QString Name;
    uint8_t DataType = 0;
    int16_t Len = 0;
};

class TSkinAttyList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const TSkinAtty& Items(int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)); }
    const TSkinAtty* ItemsID(int AID) const;
    // Appends the entries of a tab-separated text file: ID, "Name", data type word, Len. Empty lines, lines
    // starting with "#" and malformed lines are skipped. Raises EFOpenError when the file cannot be opened.
    void Load(const QString& AFileName);
    void Clear() { FItems.clear(); }

private:
    std::vector<TSkinAtty> FItems;
};

class TSkin : public TSkinItem {
public:
    TSkin();
    ~TSkin() override;

    TSkinControlList& Items() { return FList; }
    const TSkinControlList& Items() const { return FList; }
    TSkinAttyList& AttyList() { return FAttyList; }
    TSkinResourceList& ResourceList() { return FResourceList; }
    const TSkinResourceList& ResourceList() const { return FResourceList; }
    const QString& Name() const { return FFileName; }
    bool MemoryOptimize() const { return FMemoryOptimize; }
    void SetMemoryOptimize(bool AValue);

    // Appends what the file holds. In memory-optimised mode the file stays open until the skin is freed.
    void LoadFromFile(const QString& AFileName);
    void LoadFromStream(TStream& AStream) override;
    void SaveToFile(const QString& AFileName);
    void Save() { SaveToFile(FFileName); }
    void Clear();

    void WriteContent(TStream& AStream) override;
    void ReadChild(uint16_t AID, TStream& AStream) override;
    void LoadResources() override;
    void FreeResources() override;
    // Merges the structure of ASource into this skin; values already here are never overwritten.
    void Synchronize(const TSkin& ASource, bool ADelete);

private:
    TSkinControlList FList;
    TSkinAttyList FAttyList;
    TSkinResourceList FResourceList;
    QString FFileName;
    bool FMemoryOptimize = false;
    std::vector<std::unique_ptr<TStream>> FStreams;  // skin files kept open in memory-optimised mode
};

}  // namespace brv
