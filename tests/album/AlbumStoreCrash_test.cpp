// labels: crash project
// A writer process saves edits of a 40-sheet project, each edit a release and every tenth a commit, and is
// killed with SIGKILL at random moments. After every kill the project must open on a completed release:
// every sheet, page, layer and photo readable and holding exactly what the edits up to that release wrote,
// and no release the writer saw completed may be lost. BRV_CRASH_KILLS sets the number of kills (100).
#include "../core/WriterKills.h"
#include "album/Album.Storage.h"
#include "dunmarro/maindefs.h"

#include <QTemporaryDir>

#include <unistd.h>

#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

namespace brv {
namespace {

constexpr const char* kChildEnv = "BRV_ALBUM_CRASH_CHILD";  // "<folder>:<ready pipe fd>"
constexpr int kSheets = 40;
constexpr int cidPhotoKind = 124;  // a kind of these tests only

// A layer showing a photo of the project: its kind part is the photo's object number and a value.
class TPhotoLayer : public TLayer {
public:
    TLayerImage* Photo = nullptr;
    int Value = 0;
};

const bool registered = [] {
    TAlbumLayerKind kind = AlbumLayerKind<TPhotoLayer>(cidPhotoKind);
    kind.WritePart = [](TCustomAlbumStorage& AStore, TStream& AStream, TLayer& ALayer) {
        auto& layer = static_cast<TPhotoLayer&>(ALayer);
        TObjectStorageWriter writer(AStream);
        writer.WriteInteger(layer.Photo != nullptr ? AStore.GetObjectNumber(layer.Photo) : 0);
        writer.WriteInteger(layer.Value);
    };
    kind.ReadPart = [](TCustomAlbumStorage& AStore, TStream& AStream, TLayer& ALayer, int) {
        auto& layer = static_cast<TPhotoLayer&>(ALayer);
        TObjectStorageReader reader(AStream);
        layer.Photo = dynamic_cast<TLayerImage*>(AStore.GetObjectRef(reader.ReadInteger(), cidLayerImage));
        layer.Value = reader.ReadInteger();
    };
    RegisterAlbumLayerKind(kind);
    return true;
}();

QString StorePath(const QString& folder) {
    return folder + QStringLiteral("/album.Qrv");
}
// Step k edits the layer of sheet EditedSheet(k) and the photo of sheet PhotoSheet(k); the album's page
// count is the step.
int EditedSheet(int k) {
    return (k * 7) % kSheets;
}
int PhotoSheet(int k) {
    return (k * 11 + 3) % kSheets;
}
TColor PhotoColour(int k) {
    return RGBToColor(k % 256, (k / 256) % 256, 77);
}
// The step that last wrote a sheet's layer (or photo) by step S: 0 when none did.
int LastEdit(int S, int sheet, int (*AEdited)(int)) {
    for (int k = S; k >= 1; --k) {
        if (AEdited(k) == sheet) {
            return k;
        }
    }
    return 0;
}

TPhotoLayer* PhotoLayer(TCustomAlbumStorage& store, int sheet) {
    auto* layer = dynamic_cast<TPhotoLayer*>(store.Album()->Sheets()->Get(sheet)->Layers()->Get(0));
    if (layer == nullptr) {
        throw Exception(QStringLiteral("sheet %1 has no photo layer").arg(sheet));
    }
    store.LoadResources(layer);  // its kind part holds the photo
    return layer;
}

void CreateProject(const QString& path) {
    TCustomAlbumStorage store(path);
    TAlbum* album = store.Album();
    album->SetID(100);
    for (int i = 0; i < kSheets; ++i) {
        TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
        album->Sheets()->Add(sheet);
        sheet->SetWidth(4000);
        sheet->SetHeight(2000);
        for (int p = 0; p < 2; ++p) {
            TPage* page = TAlbumObject::Create<TPage>(&store);
            sheet->Pages()->Add(page);
            page->SetNumber(2 * i + p + 1);
            page->SetBoundRect({2000 * p, 0, 2000 * (p + 1), 2000});
        }
        auto photo = std::make_unique<TLayerImage>();
        photo->Allocate(64, 48, ie24RGB);
        photo->Fill(PhotoColour(0));
        TLayerImage* raw = photo.get();
        store.AddObject(std::move(photo));
        auto* layer = TAlbumObject::Create<TPhotoLayer>(&store);
        layer->Photo = raw;
        layer->SetBoundRect({100, 100, 1100, 800});
        layer->SetModified(false);
        sheet->Layers()->Add(layer);
    }
    store.Save();
}

// The writer, with the store crash test's set-up: each step one edit, saved.
[[noreturn]] void RunWriter(const QString& folder, int readyFd) {
    DebugLevel = 100;
    int step = 0;
    testkills::RunWriter<TCustomAlbumStorage>(
        folder, StorePath(folder), readyFd,
        [&](TCustomAlbumStorage& store) {
            step = store.Album()->NumberOfPages();
            return step;
        },
        [&](TCustomAlbumStorage& store, std::mt19937& random) {
            ++step;
            TPhotoLayer* layer = PhotoLayer(store, EditedSheet(step));
            layer->SetLeft(step);
            layer->Value = step;
            store.Invalidate(layer);
            TLayerImage* photo = PhotoLayer(store, PhotoSheet(step))->Photo;
            store.LoadResources(photo);
            photo->Fill(PhotoColour(step));
            store.Invalidate(photo);
            store.Album()->StoreNumberOfPages(step);
            if (step % 10 == 0) {
                store.Save();
            } else {
                store.Save(true);
            }
            // Memory given back now and then: changed objects are written as they are let go of.
            if (random() % 8 == 0) {
                store.FreeResources();
            }
            return step;
        });
}

const bool kIsWriter = testkills::RunAsWriter(kChildEnv, RunWriter);

// Opens the project read-only and checks every sheet against the step it holds; returns that step.
int CheckProject(const QString& path, int kill) {
    TCustomAlbumStorage store;
    store.LoadFromFile(path, true);
    const int S = store.Album()->NumberOfPages();
    EXPECT_EQ(store.Album()->Sheets()->Count(), kSheets) << "kill " << kill;
    for (int i = 0; i < kSheets; ++i) {
        TSheet* sheet = store.Album()->Sheets()->Get(i);
        EXPECT_EQ(sheet->Pages()->Count(), 2);
        EXPECT_EQ(sheet->Pages()->Get(1)->Number(), 2 * i + 2);
        TPhotoLayer* layer = PhotoLayer(store, i);
        const int edit = LastEdit(S, i, EditedSheet);
        EXPECT_EQ(layer->Left(), edit == 0 ? 100 : edit) << "kill " << kill << " sheet " << i;
        EXPECT_EQ(layer->Value, edit) << "kill " << kill << " sheet " << i;
        if (layer->Photo == nullptr) {
            ADD_FAILURE() << "kill " << kill << " sheet " << i << ": no photo";
            continue;
        }
        store.LoadResources(layer->Photo);
        EXPECT_EQ(layer->Photo->Width(), 64);
        EXPECT_EQ(layer->Photo->Height(), 48);
        const TColor colour = PhotoColour(LastEdit(S, i, PhotoSheet));
        const TRGB pixel = layer->Photo->Pixel(63, 47);
        EXPECT_EQ(TRGBToColor(pixel), colour) << "kill " << kill << " sheet " << i;
    }
    return S;
}

// The sanitizers slow a writer several times over: its kills are spread over a longer time to the same
// effect.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 5;
#else
constexpr int kSlowdown = 1;
#endif

TEST(AlbumStoreCrash, KilledWritersLeaveACompleteProject) {
    ASSERT_FALSE(kIsWriter);
    DebugLevel = 100;
    const int kills = testkills::KillCount(100);
    QTemporaryDir dir;
    const QString folder = dir.path();
    CreateProject(StorePath(folder));
    std::mt19937 random(4242);
    int step = 0;
    testkills::KillWritersAndCheck(
        kChildEnv, folder, StorePath(folder), QStringLiteral("brv-album-crash-failed.Qrv"), kills, random,
        60000 * kSlowdown, [&](int kill, int completed) {
            step = -1;
            try {
                step = CheckProject(StorePath(folder), kill);
            } catch (const Exception& e) {
                ADD_FAILURE() << "kill " << kill << ": " << e.Message().toStdString();
            }
            EXPECT_TRUE(step == completed || step == completed + 1)
                << "kill " << kill << ": project at step " << step << ", writer saw " << completed;
        });
    if (HasFailure()) {
        return;
    }
    // The writers got on: the kills fell inside saves, not only before the first one.
    EXPECT_GT(step * kSlowdown, kills) << "the writers saved too few edits to test anything";
}

}  // namespace
}  // namespace brv
