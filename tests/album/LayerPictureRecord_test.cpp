// labels: project
// The picture in a layer's record. Read: a layer loaded from its project reads its box, flags and name
// without its picture, which stays in the file until it is first used; then it reads as it was saved: at
// once, after the layer was changed and saved (in the same store and after reopening), after an undo of that
// change and after an undo of unfinished work. Written: the record holds the picture's raw dump byte for
// byte as laid out below, whether the store writes its blocks at once or behind, on its writing thread.
#include "album/Album.Storage.h"
#include "core/ObjectStorage.Types.h"
#include "dunmarro/maindefs.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace brv {
namespace {

constexpr int cidPictureKind = 127;  // a kind of these tests only

class TPlainLayer : public TLayer {};

const bool registered = [] {
    RegisterAlbumLayerKind(AlbumLayerKind<TPlainLayer>(cidPictureKind));
    return true;
}();

struct TSaved {
    const char* Name;
    TRect Box;
    TLayerFlags Flags;
    uint8_t Red;
};

constexpr int kWidth = 700;
constexpr int kHeight = 1000;
constexpr int64_t kPictureBytes = int64_t(kWidth) * kHeight * 3;  // each picture's pixels, 2.1 MB
const TSaved kSaved[] = {{"arriba", {10, 20, 710, 1020}, 0x3D, 200},
                         {"centro", {800, 20, 1500, 1020}, 0x25, 90},
                         {"abajo", {10, 1100, 710, 2100}, 0x2D, 15}};

// What the process has read from files so far (the kernel's count).
int64_t BytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) {
            return line.mid(6).trimmed().toLongLong();
        }
    }
    return -1;
}

class LayerPictureInFile : public ::testing::Test {
protected:
    void SetUp() override {
        DebugLevel = 100;
        FileName = Dir.filePath(QStringLiteral("album.Qrv"));
        TCustomAlbumStorage store(FileName);
        TAlbum* album = store.Album();
        TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
        album->Sheets()->Add(sheet);
        for (const TSaved& saved : kSaved) {
            auto* layer = TAlbumObject::Create<TPlainLayer>(&store);
            layer->SetName(QString::fromLatin1(saved.Name));
            layer->SetBoundRect(saved.Box);
            layer->SetWidth(saved.Box.Right - saved.Box.Left);
            layer->SetHeight(saved.Box.Bottom - saved.Box.Top);
            layer->SetFlags(saved.Flags);
            sheet->Layers()->Add(layer);
            layer->Bitmap()->Allocate(kWidth, kHeight, ie24RGB);
            layer->Bitmap()->Fill(RGBToColor(saved.Red, 2, 3));
        }
        store.Save();
    }

    // The layer's picture is the one saved for the ASaved-th layer.
    static void ExpectPicture(TLayer* ALayer, int ASaved) {
        const TIEBitmap& picture = *ALayer->Bitmap();
        ASSERT_EQ(picture.Width(), kWidth) << ASaved;
        ASSERT_EQ(picture.Height(), kHeight) << ASaved;
        for (const auto& [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {kWidth / 2, kHeight / 2}}) {
            const TRGB pixel = picture.Pixel(x, y);
            EXPECT_EQ(pixel.r, kSaved[ASaved].Red) << ASaved;
            EXPECT_EQ(pixel.g, 2) << ASaved;
            EXPECT_EQ(pixel.b, 3) << ASaved;
        }
    }

    QTemporaryDir Dir;
    QString FileName;
};

TEST_F(LayerPictureInFile, TheBoxIsReadWithoutThePictureWhichReadsRightWhenUsed) {
    TCustomAlbumStorage store(FileName);
    TLayerList* layers = store.Album()->Sheets()->Get(0)->Layers();
    ASSERT_EQ(layers->Count(), 3);
    const int64_t before = BytesRead();
    ASSERT_GE(before, 0);
    for (int i = 0; i < 3; ++i) {
        TLayer* layer = layers->Get(i);
        EXPECT_EQ(layer->Name(), QString::fromLatin1(kSaved[i].Name));
        EXPECT_EQ(layer->BoundRect(), kSaved[i].Box);
        EXPECT_EQ(layer->Flags(), kSaved[i].Flags);
        EXPECT_TRUE(store.IsLoaded(layer));
    }
    // Three records of 2.1 MB each were loaded; not one picture's worth was read.
    EXPECT_LT(BytesRead() - before, kPictureBytes / 4);
    for (int i = 0; i < 3; ++i) {
        ExpectPicture(layers->Get(i), i);
    }
    EXPECT_FALSE(store.IsModified(layers->Get(0)));
}

TEST_F(LayerPictureInFile, ThePictureReadsRightAfterTheLayerIsChangedSavedAndUndone) {
    {
        TCustomAlbumStorage store(FileName);
        TLayerList* layers = store.Album()->Sheets()->Get(0)->Layers();
        // Changed before the picture was ever used: the save writes the picture it read from the file.
        layers->Get(0)->SetName(QStringLiteral("otro"));
        layers->Get(1)->Offset(5, 0);
        store.Save(true);
        ExpectPicture(layers->Get(0), 0);
        // The earlier records, read again by an undo and by a redo.
        store.Undo();
        EXPECT_EQ(layers->Get(0)->Name(), QStringLiteral("arriba"));
        EXPECT_EQ(layers->Get(1)->BoundRect(), kSaved[1].Box);
        ExpectPicture(layers->Get(1), 1);
        store.Redro();
        EXPECT_EQ(layers->Get(1)->Left(), kSaved[1].Box.Left + 5);
        // Unfinished work that an undo drops, with the records the layers were loaded from.
        layers->Get(2)->SetName(QStringLiteral("a medias"));
        store.Save(false);
        store.Undo();
        EXPECT_EQ(layers->Get(2)->Name(), QStringLiteral("abajo"));
        ExpectPicture(layers->Get(2), 2);
        store.Save();
    }
    TCustomAlbumStorage store(FileName);
    TLayerList* layers = store.Album()->Sheets()->Get(0)->Layers();
    EXPECT_EQ(layers->Get(0)->Name(), QStringLiteral("otro"));
    for (int i = 0; i < 3; ++i) {
        ExpectPicture(layers->Get(i), i);
    }
}

// The layer's record as its layout gives it: the common part with the picture's raw dump (marker, version,
// width, height, pixel format, row length, palette 0, 39 reserved bytes, the rows, 1 and the alpha rows with
// their full flag), then flags, no shadow and not modified.
QByteArray ExpectedRecord(const QString& AName, const TRect& ABox, TIEBitmap& APicture) {
    TBytesStream out;
    TObjectStorageWriter w(out);
    w.WriteString(AName);
    for (int value : {ABox.Left, ABox.Top, ABox.Right, ABox.Bottom, ABox.Right - ABox.Left, ABox.Bottom - ABox.Top,
                      0}) {
        w.WriteInteger(value);
    }
    w.WriteTAlphaColor(0xFFFFFFFF);
    w.WriteInteger(255);
    w.WriteInteger(ielNormal);
    const int64_t rowLen = (int64_t(APicture.Width()) * 3 + 3) / 4 * 4;
    const int64_t alphaRowLen = (int64_t(APicture.Width()) + 3) / 4 * 4;
    const int64_t rows = rowLen * APicture.Height();
    const int64_t alphaRows = alphaRowLen * APicture.Height();
    w.WriteInteger(10001);
    w.WriteInteger(int32_t(76 + rows + alphaRows + 1));
    w.Write("TIEBITMAPRAW", 12);
    for (int value : {1, APicture.Width(), APicture.Height(), int(ie24RGB), int(rowLen), 0}) {
        w.WriteInteger(value);
    }
    const char reserved[39] = {};
    w.Write(reserved, sizeof reserved);
    w.Write(APicture.Bits(), rows);
    w.WriteBoolean(true);
    w.Write(APicture.AlphaChannel()->Bits(), alphaRows);
    w.WriteBoolean(false);
    w.WriteInteger(int32_t(kLayerDefaultFlags));
    w.WriteInteger(0);
    w.WriteBoolean(false);
    return out.Bytes();
}

TEST(LayerPictureRecord, TheRecordHoldsThePictureByteForByteWrittenAtOnceOrBehind) {
    DebugLevel = 100;
    const struct {
        const char* Title;
        bool Behind;
        bool Durable;
    } modes[] = {{"at once", false, true}, {"behind, durable", true, true}, {"behind, work file", true, false}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.Title);
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("album.Qrv"));
        const TRect box(10, 20, 811, 647);
        QByteArray expected;
        {
            TCustomAlbumStorage store(fileName);
            store.SetDurable(mode.Durable);
            store.SetReleaseInBackground(mode.Behind);
            TAlbum* album = store.Album();
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            album->Sheets()->Add(sheet);
            store.Save(true);  // a completed release: the next blocks may go behind
            auto* layer = TAlbumObject::Create<TPlainLayer>(&store);
            layer->SetName(QStringLiteral("capa"));
            layer->SetBoundRect(box);
            layer->SetWidth(box.Right - box.Left);
            layer->SetHeight(box.Bottom - box.Top);
            sheet->Layers()->Add(layer);
            // Odd width: rows with padding; an alpha channel that is not full.
            TIEBitmap& picture = *layer->Bitmap();
            picture.Allocate(801, 627, ie24RGB);
            for (int y = 0; y < picture.Height(); ++y) {
                uint8_t* row = picture.Scanline(y);
                for (int x = 0; x < picture.Width() * 3; ++x) {
                    row[x] = uint8_t(x * 7 + y * 13);
                }
                std::memset(picture.AlphaChannel()->Scanline(y), y % 256, size_t(picture.Width()));
            }
            picture.AlphaChannel()->SetFull(false);
            store.Invalidate(layer);
            expected = ExpectedRecord(QStringLiteral("capa"), box, picture);
            store.Save(true);
            TMemoryStream stored;
            int version = 0;
            store.GetObjectRelease(layer, stored, version);
            EXPECT_EQ(version, TLayer::kRecordVersion);
            ASSERT_GE(stored.Size(), expected.size());
            const QByteArray record(static_cast<const char*>(stored.Memory()), qsizetype(stored.Size()));
            EXPECT_TRUE(record.left(expected.size()) == expected);
            EXPECT_EQ(record.mid(expected.size()).count('\0'), record.size() - expected.size());
            store.Save();
        }
        // And so it reads back from the file.
        TCustomAlbumStorage store(fileName);
        TLayer* layer = store.Album()->Sheets()->Get(0)->Layers()->Get(0);
        TMemoryStream stored;
        int version = 0;
        store.GetObjectRelease(layer, stored, version);
        EXPECT_TRUE(QByteArray(static_cast<const char*>(stored.Memory()), expected.size()) == expected);
        EXPECT_EQ(layer->Bitmap()->Width(), 801);
        EXPECT_EQ(layer->Bitmap()->Scanline(600)[300], uint8_t(300 * 7 + 600 * 13));
    }
}

}  // namespace
}  // namespace brv
