// The store of the album tests: the project store itself on a file of a temporary folder, its album made
// with the file at 254 pixels per inch. Two layer kinds of the tests are registered with it: the layer
// base class alone, and the picture layer of PictureLayer.h, whose reading calls a hook of the tests.
#pragma once

#include "PictureLayer.h"
#include "album/Album.Layers.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"

#include <QTemporaryDir>

#include <functional>
#include <typeinfo>

#include <gtest/gtest.h>

namespace brv::albumtest {

// Class ids that no kind of the program uses.
enum : int { cidPlainLayer = 125, cidPictureLayer = 126 };

// Called while the store creates a picture layer for a record that refers to it (before the layer is
// read), and while it reads one (after its common part): hooks into the store's reading.
inline std::function<void()> OnPictureLayerMade;
inline std::function<void(TLayer& ALayer)> OnPictureLayerRead;

inline const bool kTestLayerKinds = [] {
    TAlbumLayerKind plain = AlbumLayerKind<TLayer>(cidPlainLayer);
    plain.Is = [](TLayer* ALayer) { return typeid(*ALayer) == typeid(TLayer); };
    RegisterAlbumLayerKind(plain);
    TAlbumLayerKind picture = AlbumLayerKind<TPictureLayer>(cidPictureLayer);
    picture.Create = []() -> std::unique_ptr<TLayer> {
        if (OnPictureLayerMade) {
            OnPictureLayerMade();
        }
        return std::make_unique<TPictureLayer>();
    };
    picture.ReadPart = [](TCustomAlbumStorage&, TStream&, TLayer& ALayer, int) {
        if (OnPictureLayerRead) {
            OnPictureLayerRead(ALayer);
        }
    };
    RegisterAlbumLayerKind(picture);
    return true;
}();

// The project store on a file of a temporary folder. Its album is made with the file, before any other
// object, at 254 pixels per inch, and comes back with it.
class ProjectStoreTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TCustomAlbumStorage> Store;

    void SetUp() override { Open(); }
    void TearDown() override {
        OnPictureLayerMade = nullptr;
        OnPictureLayerRead = nullptr;
    }
    void Open() {
        Store = std::make_unique<TCustomAlbumStorage>(Dir.filePath(QStringLiteral("album.qrv")));
        TAlbum* album = Store->Album();
        if (album->PixelsPerInch() == 0) {
            album->SetPixelsPerInch(254);
        }
    }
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

// A layer kind with its cached bitmap in view.
template <class TKind>
class TProbe : public TKind {
public:
    TIEBitmap& Cache() { return *this->FBitmap; }
};

}  // namespace brv::albumtest
