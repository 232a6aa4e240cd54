// labels: project
// Saving a project as a template: one release of every object, no rendered pictures, the album's
// enhancement request cleared, and stored pictures kept only when a written object refers to them.
#include "album/Album.Storage.h"
#include "dunmarro/maindefs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

constexpr int cidPhotoKind = 125;  // a kind of these tests only

class TPhotoLayer : public TLayer {
public:
    TLayerImage* Photo = nullptr;
};

const bool registered = [] {
    TAlbumLayerKind kind = AlbumLayerKind<TPhotoLayer>(cidPhotoKind);
    kind.WritePart = [](TCustomAlbumStorage& AStore, TStream& AStream, TLayer& ALayer) {
        auto& layer = static_cast<TPhotoLayer&>(ALayer);
        TObjectStorageWriter(AStream).WriteInteger(
            layer.Photo != nullptr ? AStore.GetObjectNumber(layer.Photo) : 0);
    };
    kind.ReadPart = [](TCustomAlbumStorage& AStore, TStream& AStream, TLayer& ALayer, int) {
        auto& layer = static_cast<TPhotoLayer&>(ALayer);
        layer.Photo = dynamic_cast<TLayerImage*>(
            AStore.GetObjectRef(TObjectStorageReader(AStream).ReadInteger(), cidLayerImage));
    };
    RegisterAlbumLayerKind(kind);
    return true;
}();

TLayerImage* AddPicture(TCustomAlbumStorage& AStore, int AWidth) {
    auto picture = std::make_unique<TLayerImage>();
    picture->Allocate(AWidth, 10, ie24RGB);
    picture->Fill(RGBToColor(10, 20, 30));
    TLayerImage* raw = picture.get();
    AStore.AddObject(std::move(picture));
    return raw;
}

TEST(AlbumTemplate, KeepsReferencedPicturesAndDropsRenderedOnes) {
    DebugLevel = 100;
    QTemporaryDir dir;
    const QString projectName = dir.filePath(QStringLiteral("album.Qrv"));
    const QString templateName = dir.filePath(QStringLiteral("plantilla.Qrv"));
    {
        QFile old(templateName);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    auto project = std::make_unique<TCustomAlbumStorage>(projectName);
    TCustomAlbumStorage& store = *project;
    TAlbum* album = store.Album();
    album->SetID(77);
    album->SetRequestImageEnhancement(1);
    TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
    album->Sheets()->Add(sheet);
    auto* layer = TAlbumObject::Create<TPhotoLayer>(&store);
    layer->SetName(QStringLiteral("foto"));
    layer->Photo = AddPicture(store, 40);
    sheet->Layers()->Add(layer);
    AddPicture(store, 50);  // referred to by nothing
    store.Save();
    // Rendered picture of the layer, as drawing leaves it.
    layer->Bitmap()->Allocate(8, 8, ie24RGB);
    store.Invalidate(layer);
    store.Save();
    // Opened again: the pictures are not in memory when the template is written.
    project.reset();
    TCustomAlbumStorage reopened(projectName);
    reopened.SaveTemplate(templateName);
    EXPECT_FALSE(reopened.SaveAsTemplate());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("plantilla.$$$"))));
    QFile backup(dir.filePath(QStringLiteral("plantilla.bak")));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("old"));
    EXPECT_EQ(reopened.Album()->RequestImageEnhancement(), 1);  // the project itself is unchanged

    TCustomAlbumStorage copy;
    copy.LoadFromFile(templateName, true);
    EXPECT_EQ(copy.FileVersion(), 14);
    EXPECT_EQ(copy.Album()->ID(), 77);
    EXPECT_EQ(copy.Album()->RequestImageEnhancement(), 0);
    auto* back = dynamic_cast<TPhotoLayer*>(copy.Album()->Sheets()->Get(0)->Layers()->Get(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Name(), QStringLiteral("foto"));
    EXPECT_TRUE(back->TLayer::Bitmap()->IsEmpty());
    ASSERT_NE(back->Photo, nullptr);
    copy.LoadResources(back->Photo);
    EXPECT_EQ(back->Photo->Width(), 40);
    int pictures = 0;
    for (TObjectStorageItem* item : copy.Catalog()) {
        pictures += item->ClassID == cidBitmap ? 1 : 0;
    }
    EXPECT_EQ(pictures, 1);
}

}  // namespace
}  // namespace brv
