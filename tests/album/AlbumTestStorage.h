// The stores of the album tests. Tests that only store objects and read them back use the project store
// itself (ProjectStoreTest). The model tests that look into the store's work use its test subclass: class
// ids of their own, each object's record written and read by its own record methods, a hook after each
// read, and an album variant whose answers to the model (product, resolution, number of pages, sheets)
// the test sets.
#pragma once

#include "PictureLayer.h"
#include "album/Album.Layers.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "mkstore/TestStorage.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace brv::albumtest {

enum : int {
    cidSheet = 102,
    cidPage = 103,
    cidSheetList = 107,
    cidPageList = 108,
    cidLayerList = 109,
    cidShadow = 119,
    cidLayer = 121,
    cidPictureLayer = 122,
};

class TModelTestStorage : public teststore::TTestStorage {
public:
    // Called after an object's record was read, while the store still reads it.
    std::function<void(TStoredObject* AObject)> OnRead;

    int GetClassID(TStoredObject* AObject) override {
        if (dynamic_cast<TPictureLayer*>(AObject))
            return cidPictureLayer;
        if (dynamic_cast<TLayer*>(AObject))
            return cidLayer;
        if (dynamic_cast<TLayerShadow*>(AObject))
            return cidShadow;
        if (dynamic_cast<TLayerList*>(AObject))
            return cidLayerList;
        if (dynamic_cast<TPage*>(AObject))
            return cidPage;
        if (dynamic_cast<TPageList*>(AObject))
            return cidPageList;
        if (dynamic_cast<TSheet*>(AObject))
            return cidSheet;
        if (dynamic_cast<TSheetList*>(AObject))
            return cidSheetList;
        return TTestStorage::GetClassID(AObject);
    }

    std::unique_ptr<TStoredObject> CreateObject(int AClassID) override {
        switch (AClassID) {
            case cidPictureLayer:
                return Make<TPictureLayer>();
            case cidLayer:
                return Make<TLayer>();
            case cidShadow:
                return Make<TLayerShadow>();
            case cidLayerList:
                return Make<TLayerList>();
            case cidPage:
                return Make<TPage>();
            case cidPageList:
                return Make<TPageList>();
            case cidSheet:
                return Make<TSheet>();
            case cidSheetList:
                return Make<TSheetList>();
            default:
                return TTestStorage::CreateObject(AClassID);
        }
    }

    void WriteObject(TStream& AStream, TStoredObject* AObject, int& AVersion) override {
        if (!Dispatch(AObject, [&](auto* object) {
                AVersion = std::remove_pointer_t<decltype(object)>::kRecordVersion;
                object->WriteRecord(AStream);
            })) {
            TTestStorage::WriteObject(AStream, AObject, AVersion);
        }
    }

    void ReadObject(TStream& AStream, TStoredObject* AObject, int AVersion) override {
        if (!Dispatch(AObject, [&](auto* object) { object->ReadRecord(AStream, AVersion); })) {
            TTestStorage::ReadObject(AStream, AObject, AVersion);
        }
        if (OnRead) {
            OnRead(AObject);
        }
    }

    bool FreeObjectData(TStoredObject* AObject) override {
        if (auto* sheet = dynamic_cast<TSheet*>(AObject)) {
            sheet->FreeResources();
            return true;
        }
        if (auto* layer = dynamic_cast<TLayer*>(AObject)) {
            layer->FreeResources();
            return true;
        }
        return TTestStorage::FreeObjectData(AObject);
    }

private:
    template <class T>
    std::unique_ptr<TStoredObject> Make() {
        auto object = std::make_unique<T>();
        object->SetOwner(this);
        return object;
    }
    template <class F>
    static bool Dispatch(TStoredObject* AObject, F AAction) {
        if (auto* o = dynamic_cast<TLayer*>(AObject))
            return AAction(o), true;
        if (auto* o = dynamic_cast<TLayerShadow*>(AObject))
            return AAction(o), true;
        if (auto* o = dynamic_cast<TLayerList*>(AObject))
            return AAction(o), true;
        if (auto* o = dynamic_cast<TPage*>(AObject))
            return AAction(o), true;
        if (auto* o = dynamic_cast<TPageList*>(AObject))
            return AAction(o), true;
        if (auto* o = dynamic_cast<TSheet*>(AObject))
            return AAction(o), true;
        if (auto* o = dynamic_cast<TSheetList*>(AObject))
            return AAction(o), true;
        return false;
    }
};

// A store that holds an album: the album's values are set by the test.
class TAlbumTestStorage : public TModelTestStorage, public IAlbumStorage {
public:
    teststore::TTestRecord AlbumObject;
    TSheetList* Sheets = nullptr;
    int ProductID = 0;
    int PixelsPerInch = 254;
    int NumberOfPages = 0;

    TStoredObject* Album() override { return &AlbumObject; }
    TSheetList* AlbumSheets() override { return Sheets; }
    int AlbumProductID() override { return ProductID; }
    int AlbumPixelsPerInch() override { return PixelsPerInch; }
    int AlbumNumberOfPages() override { return NumberOfPages; }
};

// A store on a file of a temporary folder.
template <class TStore>
class StoreTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TStore> Store;

    void SetUp() override { Open(); }
    void Open() {
        Store = std::make_unique<TStore>();
        Store->OpenOrCreate(Dir.filePath(QStringLiteral("album.qrv")));
        Opened();
    }
    virtual void Opened() {}
    void Reopen() {
        Store.reset();
        Open();
    }
    // Commits every change, so that IsModified shows the next one.
    void Commit() { Store->Save(true); }
    bool Modified(TStoredObject* AObject) { return Store->IsModified(AObject); }
    template <class T>
    T* New() {
        return TAlbumObject::Create<T>(Store.get());
    }
};

// The project store on a file of a temporary folder. Its album is made with the file, before any other
// object, at 254 pixels per inch, and comes back with it.
class ProjectStoreTest : public StoreTest<TCustomAlbumStorage> {
protected:
    void Opened() override {
        TAlbum* album = Store->Album();
        if (album->PixelsPerInch() == 0) {
            album->SetPixelsPerInch(254);
        }
    }
};

// A layer kind with its cached bitmap in view.
template <class TKind>
class TProbe : public TKind {
public:
    TIEBitmap& Cache() { return *this->FBitmap; }
};

}  // namespace brv::albumtest
