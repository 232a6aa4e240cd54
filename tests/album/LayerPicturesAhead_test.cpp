// labels: project orderrender
// The pictures of a sheet's layers read ahead off the store's lock: the layers come out loaded with the
// pictures they were saved with, a layer already in memory keeps its own, and the store is left as it was.
#include "album/Album.Storage.h"
#include "dunmarro/maindefs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

constexpr int cidPlainKind = 126;  // a kind of these tests only

class TPlainLayer : public TLayer {};

const bool registered = [] {
    RegisterAlbumLayerKind(AlbumLayerKind<TPlainLayer>(cidPlainKind));
    return true;
}();

struct TSaved {
    int Width;
    uint8_t Red;
};

// Three layers whose pictures differ in size and colour (the second one large enough for a record of
// several megabytes).
const TSaved kSaved[] = {{40, 200}, {1400, 90}, {7, 15}};

TEST(LayerPicturesAhead, LayersAreLoadedWithTheirSavedPictures) {
    DebugLevel = 100;
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("album.Qrv"));
    {
        TCustomAlbumStorage store(fileName);
        TAlbum* album = store.Album();
        TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
        album->Sheets()->Add(sheet);
        for (const TSaved& saved : kSaved) {
            auto* layer = TAlbumObject::Create<TPlainLayer>(&store);
            layer->SetName(QStringLiteral("capa %1").arg(saved.Width));
            layer->SetRight(saved.Width);
            sheet->Layers()->Add(layer);
        }
        store.Save();
        // The pictures, as drawing leaves them.
        for (int i = 0; i < 3; ++i) {
            TLayer* layer = sheet->Layers()->Get(i);
            layer->Bitmap()->Allocate(kSaved[i].Width, 1000, ie24RGB);
            layer->Bitmap()->Fill(RGBToColor(kSaved[i].Red, 2, 3));
            store.Invalidate(layer);
        }
        store.Save();
    }
    for (const bool firstLoaded : {false, true}) {
        SCOPED_TRACE(firstLoaded ? "first layer already loaded" : "no layer loaded");
        TCustomAlbumStorage store(fileName);
        TSheet* sheet = store.Album()->Sheets()->Get(0);
        TLayerList* layers = sheet->Layers();
        if (firstLoaded) {
            layers->Get(0)->Bitmap()->Fill(RGBToColor(1, 1, 1));  // what is in memory wins
        }
        {
            TLayerPicturesAhead ahead;
            ahead.Read(*sheet, store);
        }
        EXPECT_FALSE(store.Preview());
        ASSERT_EQ(layers->Count(), 3);
        for (int i = 0; i < 3; ++i) {
            TLayer* layer = layers->Get(i);
            EXPECT_TRUE(store.IsLoaded(layer)) << i;
            EXPECT_FALSE(store.IsModified(layer)) << i;
            EXPECT_EQ(layer->Name(), QStringLiteral("capa %1").arg(kSaved[i].Width));
            const TIEBitmap& picture = layer->CachedBitmap();
            ASSERT_EQ(picture.Width(), kSaved[i].Width) << i;
            ASSERT_EQ(picture.Height(), 1000) << i;
            const uint8_t red = firstLoaded && i == 0 ? 1 : kSaved[i].Red;
            for (const auto& [x, y] :
                 {std::pair{0, 0}, {kSaved[i].Width - 1, 999}, {kSaved[i].Width / 2, 500}}) {
                EXPECT_EQ(picture.Pixel(x, y).r, red) << i << " " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace brv
