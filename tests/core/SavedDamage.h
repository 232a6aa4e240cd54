// A damaged store file opened as the program opens it, edited once, saved and opened again. Where a
// read-only opening shows objects, a writable opening either is refused with the file left as it was, or
// its save (done, or refused for what the damage keeps it from reading) leaves a file that opens again and
// still shows every one of those objects with the record it had (but the objects the edit or the opening
// changed). The damage tests of the store and of the project
// file run it on every flipped header bit of their files.
#pragma once

#include "core/ObjectStorage.h"

#include <QFile>

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace brv::teststore {

using TShownObjects = std::map<int, QByteArray>;

inline void ShowObject(TObjectStorage& AStore, const TObjectStorageItem& AItem, TShownObjects& AShown) {
    if (AItem.Destroyed || AItem.Current == nullptr || AItem.Current->ClassID == 0) {
        return;
    }
    const int number = AItem.ObjectNumber;
    try {
        AStore.LoadResources(AStore.GetObjectRef(number, 0));
        TMemoryStream record;
        int version = 0;
        AStore.GetObjectRelease(number, record, version);
        AShown[number] = QByteArray::number(version) + ':' +
                         QByteArray(static_cast<const char*>(record.Memory()), record.Size());
    } catch (const Exception&) {
    }
}

// Every catalogue object of the store that loads, with its record's version and bytes.
inline TShownObjects ShownObjects(TObjectStorage& AStore) {
    TShownObjects shown;
    // Reading an object may add objects to the catalogue: those have no record yet.
    for (int i = 0; i < AStore.Catalog().Count(); ++i) {
        ShowObject(AStore, *AStore.Catalog().Get(i), shown);
    }
    return shown;
}

// The objects that loading ARoot's objects reaches through the objects they refer to, which the store
// makes when their referrer is read; the same for each.
template <class TStore, class TRoot>
TShownObjects ReachedObjects(TStore& AStore, TRoot&& ARoot) {
    TShownObjects shown;
    try {
        ARoot(AStore);
    } catch (const Exception&) {
        return shown;
    }
    for (bool more = true; more;) {
        more = false;
        for (int i = 0; i < AStore.Catalog().Count(); ++i) {
            const TObjectStorageItem* item = AStore.Catalog().Get(i);
            if (item->ObjectRef && shown.count(item->ObjectNumber) == 0) {
                const size_t before = shown.size();
                ShowObject(AStore, *item, shown);
                more = more || shown.size() > before;
            }
        }
    }
    return shown;
}

inline QByteArray FileBytes(const QString& AFileName) {
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file at AFileName holds the damaged bytes. AEdit changes an opened store (it may raise where the
// damage keeps it from its objects); AShow gives the objects a store shows; TStore is the store class.
// Counts in ASaved the files that opened for writing and opened again after the save.
template <class TStore, class TEdit, class TShow>
void CheckEditedAndSaved(const QString& AFileName, const std::string& AName, TEdit&& AEdit, TShow&& AShow,
                         int& ASaved) {
    const QByteArray damaged = FileBytes(AFileName);
    TShownObjects shown;
    {
        TStore readOnly;
        try {
            readOnly.LoadFromFile(AFileName, true);
            shown = AShow(readOnly);
        } catch (const Exception&) {
        }
    }
    std::set<int> changed;
    {
        TStore store;
        try {
            store.LoadFromFile(AFileName, false);
        } catch (const Exception& e) {
            EXPECT_TRUE(FileBytes(AFileName) == damaged)
                << AName << ": refused (" << e.Message().toStdString() << ") after changing the file";
            return;
        }
        // What is written here need not reach the disk: the next opening reads it all the same.
        store.SetDurable(false);
        try {
            AEdit(store);
        } catch (const Exception&) {
        }
        for (const TObjectStorageItem* item : store.Catalog()) {
            if (item->Modified) {
                changed.insert(item->ObjectNumber);
            }
        }
        // A save may refuse to write what the damage keeps it from reading (a picture of a moved layer,
        // say); the file must then still show what it showed.
        try {
            store.Save();
        } catch (const Exception&) {
        }
    }
    TStore again;
    try {
        again.LoadFromFile(AFileName, true);
    } catch (const Exception& e) {
        ADD_FAILURE() << AName << ": the saved file does not open: " << e.Message().toStdString();
        return;
    }
    ++ASaved;
    const TShownObjects after = AShow(again);
    for (const auto& [number, record] : shown) {
        if (changed.count(number) != 0) {
            continue;
        }
        const auto found = after.find(number);
        if (found == after.end()) {
            ADD_FAILURE() << AName << ": object " << number << " is lost";
        } else if (found->second != record) {
            ADD_FAILURE() << AName << ": object " << number << " changed";
        }
    }
}

}  // namespace brv::teststore
