// labels: project
// timeout: 900
// Damaged project files: every bit of every header flipped in a project with history, each damaged file
// opened for writing, edited once, saved and opened again (SavedDamage.h of the store's damage test): a
// save never turns a project that opens into one that does not, nor loses an object it showed.
#include "../core/SavedDamage.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.Gradient.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Storage.h"
#include "dunmarro/maindefs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace brv {
namespace {

TLayerImage* NewPicture(TCustomAlbumStorage& AStore, int AWidth, int AHeight, TColor AColor) {
    auto picture = std::make_unique<TLayerImage>();
    picture->Allocate(AWidth, AHeight, ie24RGB);
    picture->Fill(AColor);
    TLayerImage* raw = picture.get();
    AStore.AddObject(std::move(picture));
    return raw;
}

template <class T>
T* AddLayer(TCustomAlbumStorage& AStore, TSheet* ASheet, const TRect& ABox) {
    auto* layer = TAlbumObject::Create<T>(&AStore);
    layer->SetBoundRect(ABox);
    ASheet->Layers()->Add(layer);
    return layer;
}

TLayer* FirstLayer(TCustomAlbumStorage& AStore, int ASheet) {
    return AStore.Album()->Sheets()->Get(ASheet)->Layers()->Get(0);
}

// Two sheets of two pages with a photo, a picture and a gradient, committed; then edits as releases (a
// sheet added, layers moved, a photo replaced, a layer deleted, one edit undone and written over).
void WriteProject(const QString& AFileName) {
    TCustomAlbumStorage store(AFileName);
    TAlbum* album = store.Album();
    album->SetID(100);
    album->SetPixelsPerInch(254);
    album->StoreNumberOfPages(4);
    const auto addSheet = [&](int AIndex) {
        TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
        album->Sheets()->Add(sheet);
        sheet->SetWidth(800);
        sheet->SetHeight(400);
        for (int p = 0; p < 2; ++p) {
            TPage* page = TAlbumObject::Create<TPage>(&store);
            sheet->Pages()->Add(page);
            page->SetNumber(2 * AIndex + p + 1);
            page->SetBoundRect({400 * p, 0, 400 * (p + 1), 400});
        }
        auto* photo = AddLayer<TFrameBox>(store, sheet, TRect(20, 20, 180, 140));
        photo->SetFrame(NewPicture(store, 64, 48, RGBToColor(200, 40 * AIndex, 10)));
        auto* picture = AddLayer<TImageBox>(store, sheet, TRect(420, 20, 520, 100));
        picture->SetImage(NewPicture(store, 40, 32, RGBToColor(10, 90, 200)));
        auto* gradient = AddLayer<TGradientBox>(store, sheet, TRect(0, 300, 800, 400));
        gradient->Colors().Add(0, 0xFF000000);
        gradient->Colors().Add(100, 0xFFFFFFFF);
    };
    addSheet(0);
    addSheet(1);
    store.Save();
    FirstLayer(store, 0)->Offset(10, 0);
    store.Save(true);
    addSheet(2);
    album->StoreNumberOfPages(6);
    store.Save(true);
    dynamic_cast<TFrameBox*>(FirstLayer(store, 1))->SetFrame(NewPicture(store, 64, 48, RGBToColor(0, 0, 0)));
    store.Save(true);
    FirstLayer(store, 2)->Offset(0, 5);
    store.Save(true);
    store.Undo();
    TSheet* sheet = album->Sheets()->Get(1);
    TLayer* gradient = sheet->Layers()->Get(2);
    sheet->Layers()->Extract(gradient);
    TAlbumObject::Free(gradient);
    store.Save(true);
}

// One edit as the main window commits one: a layer moved.
void Edit(TCustomAlbumStorage& AStore) {
    FirstLayer(AStore, 0)->Offset(1, 1);
}

// What the project shows: the album and everything it leads to. (A stray old state of a layer that a
// damaged object number keeps, say, may refer to a picture that the save's commit drops as deleted.)
teststore::TShownObjects Shown(TCustomAlbumStorage& AStore) {
    return teststore::ReachedObjects(AStore, [](TCustomAlbumStorage& AShown) { AShown.Album(); });
}

std::vector<int64_t> HeaderBytes(const QByteArray& ABytes) {
    std::vector<int64_t> bytes;
    for (int64_t i = 0; i < 20; ++i) {
        bytes.push_back(i);
    }
    for (int64_t p = 20; p + 16 <= ABytes.size();) {
        for (int64_t i = 0; i < 16; ++i) {
            bytes.push_back(p + i);
        }
        int32_t size = 0;
        std::memcpy(&size, ABytes.constData() + p + 12, 4);
        p += 16 + size;
    }
    return bytes;
}

void Put(const QString& AFileName, const QByteArray& ABytes) {
    QFile::remove(AFileName);
    QFile file(AFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(ABytes), ABytes.size());
}

TEST(ProjectDamage, EveryFlippedHeaderBitOpensAndSavesSafelyOrIsRefused) {
    DebugLevel = 100;
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.Qrv"));
    WriteProject(original);
    const QByteArray project = teststore::FileBytes(original);
    const std::vector<int64_t> headers = HeaderBytes(project);
    ASSERT_GT(headers.size(), 20u + 16 * 30) << "a project of at least 30 blocks";
    {
        TCustomAlbumStorage store;
        store.LoadFromFile(original, true);
        ASSERT_GT(store.ReleaseNumbersAssigned(), 3) << "a project with history";
    }
    const QString path = dir.filePath(QStringLiteral("damaged.Qrv"));
    int saved = 0;
    QElapsedTimer timer;
    timer.start();
    for (int64_t at : headers) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray damaged = project;
            damaged[static_cast<qsizetype>(at)] ^= static_cast<char>(1 << bit);
            Put(path, damaged);
            teststore::CheckEditedAndSaved<TCustomAlbumStorage>(
                path, "byte " + std::to_string(at) + " bit " + std::to_string(bit), Edit, Shown, saved);
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
    std::printf("%zu flipped bits, %d saved and reopened, in %lld ms\n", headers.size() * 8, saved,
                static_cast<long long>(timer.elapsed()));
    EXPECT_GT(saved, 100);
}

// A record version flipped from 0 to 32 (the sheet list's, at byte 8202): the next commit would write 32 as
// the file's version, which no opening takes. Refused from the start, the file stays as it is.
TEST(ProjectDamage, ARecordVersionTheProgramCannotWriteBackIsRefused) {
    DebugLevel = 100;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flipped.Qrv"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRV_ALBUM_FIXTURES_DIR "/block-version-flipped.Qrv"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray bytes = teststore::FileBytes(path);
    for (const bool readOnly : {true, false}) {
        TCustomAlbumStorage store;
        try {
            store.LoadFromFile(path, readOnly);
            ADD_FAILURE() << "opened";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("FileVersion 32 not supported. Upgrade software."));
        }
    }
    EXPECT_TRUE(teststore::FileBytes(path) == bytes);
    int saved = 0;
    teststore::CheckEditedAndSaved<TCustomAlbumStorage>(path, "flipped", Edit, Shown, saved);
}

}  // namespace
}  // namespace brv
