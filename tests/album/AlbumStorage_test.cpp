// labels: project
// The project store: class ids, records written and read back, the version gate, damaged files, the album's
// page numbering and product-id correction, stored names and kept picture files, the project check.
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.Internal.h"
#include "album/Album.Storage.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEFileFormats.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// A layer kind of the tests: a kind part of one int and one string, and a check that notes each layer
// with its value. Its class id is one that no kind of the program uses.
constexpr int cidTestKind = 122;

// Value and Text are plain fields, so a test can set and compare them directly and assigning them
// runs no code in the store.
class TTestKindLayer : public TLayer {
public:
    int Value = 0;
    QString Text;
};

// The lambda runs while the program's static objects are set up, so the kind is known to the store
// before a test body starts. The constant is there to give the registration a place to run.
const bool registered = [] {
    TAlbumLayerKind kind = AlbumLayerKind<TTestKindLayer>(cidTestKind);
    // The part carries no tags or field names, so ReadPart has to take the values in this same
    // order: the integer, then the string. Swapping them on one side would read a string length as
    // the value.
    kind.WritePart = [](TCustomAlbumStorage&, TStream& AStream, TLayer& ALayer) {
        auto& layer = static_cast<TTestKindLayer&>(ALayer);
        TObjectStorageWriter writer(AStream);
        writer.WriteInteger(layer.Value);
        writer.WriteString(layer.Text);
    };
    // The unnamed int is ignored, so the part has one layout, whatever is passed there.
    kind.ReadPart = [](TCustomAlbumStorage&, TStream& AStream, TLayer& ALayer, int) {
        auto& layer = static_cast<TTestKindLayer&>(ALayer);
        TObjectStorageReader reader(AStream);
        layer.Value = reader.ReadInteger();
        layer.Text = reader.ReadString();
    };
    // The value travels in the error's ID and the bleed in its Level, 3 with bleed and 1 without.
    // A test can thus tell from the error list which layer was checked and with what values.
    kind.Check = [](TCustomAlbumStorage&, TLayer& ALayer, TSheet&, bool ABleed, TErrorList& AErrors) {
        AErrors.Add(std::make_unique<TErrorItem>(1, static_cast<TTestKindLayer&>(ALayer).Value,
                                                 ABleed ? 3 : 1, QString(), &ALayer));
    };
    RegisterAlbumLayerKind(kind);
    return true;
}();

// EXPECT is used since ASSERT cannot stand in a function that returns a value. If the file does
// not open, the failure is noted and a hash is still returned.
QByteArray FileHash(const QString& AFileName) {
    QFile file(AFileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class AlbumStorageTest : public ::testing::Test {
protected:
    // The order of these three members matters. FileName is built from Dir and Store from
    // FileName, and they are destroyed in reverse, so the store is gone before the directory is
    // removed.
    QTemporaryDir Dir;
    QString FileName = Dir.filePath(QStringLiteral("album.Qrv"));
    std::unique_ptr<TCustomAlbumStorage> Store = std::make_unique<TCustomAlbumStorage>(FileName);

    void SetUp() override { DebugLevel = 100; }

    // The old store is destroyed before the new one opens the same file. Object pointers taken
    // from the old store must not be used afterwards; tests fetch them again, by way of Album() or
    // by object number.
    void Reopen() {
        Store.reset();
        Store = std::make_unique<TCustomAlbumStorage>(FileName);
    }
    // The object is created for the current store, and the caller gets a plain pointer that it
    // must not delete.
    template <class T>
    T* New() {
        return TAlbumObject::Create<T>(Store.get());
    }
    // Gives the record's bytes as the store hands them out, with the record's version if AVersion
    // is given. The result can be longer than what was written, so callers compare a prefix or
    // search in it. The version starts at -1, so a version that was not filled in does not pass
    // for 0.
    QByteArray Record(TStoredObject* AObject, int* AVersion = nullptr) {
        TMemoryStream stream;
        int version = -1;
        Store->GetObjectRelease(AObject, stream, version);
        if (AVersion != nullptr) {
            *AVersion = version;
        }
        // The bytes are copied, since the stream's memory ends with this function.
        return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<int>(stream.Size()));
    }
    // An album of one product with a sheet of two pages and two layers (one with a shadow).
    void BuildAlbum() {
        // Apart from the 1 that is used twice, the album's numbers differ from one another, so two
        // fields swapped in the record show up as a wrong value.
        TAlbum* album = Store->Album();
        album->SetID(100);
        album->SetHORZSIZE(2100);
        album->SetVERTSIZE(2970);
        album->SetPixelsPerInch(300);
        album->SetWidth(2480);
        album->SetHeight(3508);
        album->SetPageNumberFirst(3);
        album->SetPageNumberLast(1);
        album->SetNumberOfPagesMin(20);
        album->SetNumberOfPagesMax(60);
        album->SetNumberOfPagesMul(2);
        album->SetStyleID(7);
        album->SetRequestImageEnhancement(1);
        album->SetBackSize(40);
        album->SetPaperSize(71);
        album->SetCoverID(8);
        album->SetColorID(9);
        album->SetCanvasFrameID(10);
        album->SetFoldID(11);
        album->SetOptionA(12);
        album->SetPaperSurface(13);
        // The number is stored as given and not counted: the sheet below has two pages, yet 24 is
        // expected after reopening.
        album->StoreNumberOfPages(24);

        TSheet* sheet = New<TSheet>();
        album->Sheets()->Add(sheet);
        sheet->SetWidth(4960);
        sheet->SetHeight(3508);
        sheet->SetAlphaColor(0xFF112233);
        // Four different widths, so that a mix-up of the sides shows in the bleed box.
        sheet->SetBleedLeft(35);
        sheet->SetBleedTop(36);
        sheet->SetBleedRight(37);
        sheet->SetBleedBottom(38);
        sheet->SetQuantityRequested(2);
        sheet->SetFlags(sfBleedBackground | sfInner);
        for (int i = 0; i < 2; ++i) {
            TPage* page = New<TPage>();
            sheet->Pages()->Add(page);
            page->SetNumber(3 + i);
            // The two pages share out the sheet's width of 4960: the first runs from 0 to 2480,
            // the second from 2480 to 4960.
            page->SetBoundRect({2480 * i, 0, 2480 * (i + 1), 3508});
            page->SetMargins({10, 20, 30, 40});
            // The accented letter makes the stored strings prove their encoding as well as their
            // length.
            page->SetPageNumberFormat(QStringLiteral("Página %1"));
            page->SetCategory(i);
        }
        auto* plain = New<TTestKindLayer>();
        plain->SetName(QStringLiteral("%BACK%"));
        plain->SetBoundRect({100, 200, 900, 700});
        plain->SetAlphaColor(0x80FF0000);
        // Set apart from the alpha of 0x80 in the colour above, to show that the two are kept
        // separately.
        plain->SetTransparency(200);
        plain->Value = 42;
        plain->Text = QStringLiteral("año");
        sheet->Layers()->Add(plain);
        auto* shadowed = New<TTestKindLayer>();
        shadowed->SetName(QStringLiteral("foto.jpg"));
        shadowed->SetBoundRect({1000, 1000, 1500, 1400});
        shadowed->SetRotation(90);
        shadowed->Value = 7;
        // The shadow is a stored object of its own, with its own class id and record; the layer's
        // record holds just its number.
        TLayerShadow* shadow = New<TLayerShadow>();
        shadow->SetAlphaColor(0xFF102030);
        shadow->SetDistance(25);
        shadowed->SetShadow(shadow);
        sheet->Layers()->Add(shadowed);
    }
};

// The ids are written out as numbers here, so a class that gets another id fails this test even if
// the program agrees with itself.
TEST_F(AlbumStorageTest, ClassIdsAndConversions) {
    BuildAlbum();
    TSheet* sheet = Store->Album()->Sheets()->Get(0);
    struct {
        TStoredObject* Object;
        int ClassID;
    } cases[] = {{Store->Album(), 1},
                 {sheet, 2},
                 {sheet->Pages()->Get(0), 3},
                 {Store->Album()->Sheets(), 7},
                 {sheet->Pages(), 8},
                 {sheet->Layers(), 9},
                 {sheet->Layers()->Get(1)->Shadow(), 19},
                 {sheet->Layers()->Get(0), cidTestKind}};
    for (const auto& c : cases) {
        EXPECT_EQ(Store->GetClassID(c.Object), c.ClassID) << c.Object->ClassName().toStdString();
    }
    // This image was never added to the store: the class id follows from the object's type and not
    // from its place in the project.
    TLayerImage image;
    EXPECT_EQ(Store->GetClassID(&image), 10);
    // A bare TLayer belongs to no registered kind, so asking for its id raises instead of giving
    // some default.
    TLayer unknownKind;
    EXPECT_THROW(Store->GetClassID(&unknownKind), Exception);

    // The conversion check has three outcomes: true for an allowed pair or for equal ids, false
    // without an error for 5 to 0, and an exception for a pair such as 10 and 2.
    EXPECT_TRUE(Store->CanConvertClassID(10, 13));
    EXPECT_TRUE(Store->CanConvertClassID(10, 14));
    EXPECT_TRUE(Store->CanConvertClassID(5, 5));
    EXPECT_FALSE(Store->CanConvertClassID(5, 0));
    try {
        Store->CanConvertClassID(10, 2);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid ClassID conversion SrcClassID=10 DstClassID=2"));
    }
    // Id 13 also gives a TLayerImage, which matches the allowed conversion from 10 to 13. An id
    // with no class, here 17, gives a null pointer and no exception.
    EXPECT_NE(dynamic_cast<TLayerImage*>(Store->CreateObject(13).get()), nullptr);
    EXPECT_EQ(Store->CreateObject(17), nullptr);
}

TEST_F(AlbumStorageTest, RecordsAreWrittenInTheirLayoutsAndReadBackWhole) {
    BuildAlbum();
    Store->Save(true);

    TAlbum* album = Store->Album();
    int version = 0;
    // Versions belong to the kind of record and not to the file: the album and sheet have 14,
    // pages 8, the layer list 0, layers and shadows 13. A change of layout that raises one has to
    // be followed here.
    const QByteArray albumRecord = Record(album, &version);
    EXPECT_EQ(version, 14);
    // The block's data area is padded; the record is its first 96 bytes.
    ASSERT_GE(albumRecord.size(), 96);
    // The record is compared as 32-bit integers: 23 values and then the number of the sheet list,
    // which makes 24 * 4 = 96 bytes.
    const auto* ints = reinterpret_cast<const int32_t*>(albumRecord.constData());
    // The values stand in the order of the record. 300 appears twice although BuildAlbum sets the
    // resolution once, as the record has a field for each direction.
    const int32_t expected[23] = {100, 2100, 2970, 300, 300, 2480, 3508, 3,  1,  20, 60, 2,
                                  7,   1,    40,   71,  8,   9,    10,   11, 12, 13, 24};
    for (int i = 0; i < 23; ++i) {
        EXPECT_EQ(ints[i], expected[i]) << "field " << i;
    }
    // Index 23 is byte 92 of the record, the place that the test of damaged records overwrites.
    EXPECT_EQ(ints[23], Store->GetObjectNumber(album->Sheets()));

    TSheet* sheet = album->Sheets()->Get(0);
    Record(sheet, &version);
    EXPECT_EQ(version, 14);
    Record(sheet->Pages()->Get(0), &version);
    EXPECT_EQ(version, 8);
    Record(sheet->Layers(), &version);
    EXPECT_EQ(version, 0);
    TLayer* plain = sheet->Layers()->Get(0);
    const QByteArray layerRecord = Record(plain, &version);
    EXPECT_EQ(version, 13);
    // The common part ends with the flags, the shadow's number (0: none) and Modified; the kind part follows.
    const int flags =
        static_cast<int>(layerRecord.indexOf(QByteArray::fromHex("3d000000"
                                                                 "00000000")));
    // The search looks for the flags 61 (3d000000) followed by a shadow number of 0. It gives -1
    // if they are not found, and 0 would mean that nothing stands before the flags.
    ASSERT_GT(flags, 0);
    // 2a000000 is the value 42 and 03000000 the length of the text. The text takes one byte a
    // character, with ñ as F1, so the length is 3 where UTF-8 would need 4.
    const QByteArray kindPart = QByteArray::fromHex(
                                    "2a000000"
                                    "03000000") +
                                "a\xf1o";
    // The kind part begins 9 bytes after the start of the flags: 4 for the flags, 4 for the
    // shadow's number and 1 for Modified.
    EXPECT_EQ(layerRecord.mid(flags + 9, kindPart.size()), kindPart);
    const QByteArray shadowRecord = Record(sheet->Layers()->Get(1)->Shadow(), &version);
    EXPECT_EQ(version, 13);
    // The shadow's colour 0xFF102030 lies in the record as 10 20 30 00. The alpha is not in these
    // bytes, and yet the colour reads back below with FF.
    EXPECT_EQ(shadowRecord.left(4), QByteArray::fromHex("10203000"));

    // From here on the values come from the file, so a field that is written but not read back, or
    // read in another order, fails below.
    Reopen();
    album = Store->Album();
    EXPECT_EQ(album->ID(), 100);
    EXPECT_EQ(album->HORZSIZE(), 2100);
    EXPECT_EQ(album->VERTSIZE(), 2970);
    EXPECT_EQ(album->PixelsPerInch(), 300);
    EXPECT_EQ(album->Width(), 2480);
    EXPECT_EQ(album->Height(), 3508);
    EXPECT_EQ(album->PageNumberFirst(), 3);
    EXPECT_EQ(album->PageNumberLast(), 1);
    EXPECT_EQ(album->NumberOfPagesMin(), 20);
    EXPECT_EQ(album->NumberOfPagesMax(), 60);
    EXPECT_EQ(album->NumberOfPagesMul(), 2);
    EXPECT_EQ(album->StyleID(), 7);
    EXPECT_EQ(album->RequestImageEnhancement(), 1);
    EXPECT_EQ(album->BackSize(), 40);
    EXPECT_EQ(album->PaperSize(), 71);
    EXPECT_EQ(album->CoverID(), 8);
    EXPECT_EQ(album->ColorID(), 9);
    EXPECT_EQ(album->CanvasFrameID(), 10);
    EXPECT_EQ(album->FoldID(), 11);
    EXPECT_EQ(album->OptionA(), 12);
    EXPECT_EQ(album->PaperSurface(), 13);
    EXPECT_EQ(album->NumberOfPages(), 24);
    ASSERT_EQ(album->Sheets()->Count(), 1);
    sheet = album->Sheets()->Get(0);
    EXPECT_EQ(sheet->Width(), 4960);
    EXPECT_EQ(sheet->Height(), 3508);
    // The resolution was set on the album alone; the sheet gives the same 300.
    EXPECT_EQ(sheet->PixelsPerInch(), 300);
    EXPECT_EQ(sheet->AlphaColor(), 0xFF112233u);
    // The bleed widens the sheet outwards on each side: from (0, 0, 4960, 3508) to (-35, -36,
    // 4997, 3546).
    EXPECT_EQ(sheet->BleedBox(), TRect(-35, -36, 4960 + 37, 3508 + 38));
    EXPECT_EQ(sheet->QuantityRequested(), 2);
    EXPECT_EQ(sheet->Flags(), sfBleedBackground | sfInner);
    ASSERT_EQ(sheet->Pages()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        TPage* page = sheet->Pages()->Get(i);
        EXPECT_EQ(page->Number(), 3 + i);
        EXPECT_EQ(page->BoundRect(), TRect(2480 * i, 0, 2480 * (i + 1), 3508));
        EXPECT_EQ(page->Margins(), TRect(10, 20, 30, 40));
        EXPECT_EQ(page->PageNumberFormat(), QStringLiteral("Página %1"));
        EXPECT_EQ(page->Category(), i);
    }
    ASSERT_EQ(sheet->Layers()->Count(), 2);
    // The cast shows that the class id in the file brought back the registered kind and not a bare
    // TLayer.
    auto* first = dynamic_cast<TTestKindLayer*>(sheet->Layers()->Get(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), QStringLiteral("%BACK%"));
    EXPECT_EQ(first->BoundRect(), TRect(100, 200, 900, 700));
    EXPECT_EQ(first->AlphaColor(), 0x80FF0000u);
    EXPECT_EQ(first->Transparency(), 200);
    EXPECT_EQ(first->Value, 42);
    EXPECT_EQ(first->Text, QStringLiteral("año"));
    // The shadow number 0 in the record reads back as no shadow at all.
    EXPECT_EQ(first->Shadow(), nullptr);
    auto* second = dynamic_cast<TTestKindLayer*>(sheet->Layers()->Get(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Rotation(), 90);
    EXPECT_EQ(second->Value, 7);
    ASSERT_NE(second->Shadow(), nullptr);
    EXPECT_EQ(second->Shadow()->AlphaColor(), 0xFF102030u);
    EXPECT_EQ(second->Shadow()->Distance(), 25);
    // Reading the objects must not count as a change to the project.
    EXPECT_FALSE(Store->Modified());
}

// The first save and the reopening make the built album the state to go back to. The two edits
// that follow are saved together, so a single Undo has to take back both.
TEST_F(AlbumStorageTest, EditsAreUndoneAndRedoneAfterReopening) {
    BuildAlbum();
    Store->Save();
    Reopen();
    TSheet* sheet = Store->Album()->Sheets()->Get(0);
    sheet->Layers()->Get(0)->SetLeft(150);
    Store->Album()->StoreNumberOfPages(26);
    Store->Save(true);
    Store->Undo();
    EXPECT_EQ(Store->Album()->NumberOfPages(), 24);
    // The path is walked again from Store->Album() after an undo or redo; the earlier sheet
    // pointer is not relied on to have survived.
    EXPECT_EQ(Store->Album()->Sheets()->Get(0)->Layers()->Get(0)->Left(), 100);
    Store->Redro();
    EXPECT_EQ(Store->Album()->NumberOfPages(), 26);
    EXPECT_EQ(Store->Album()->Sheets()->Get(0)->Layers()->Get(0)->Left(), 150);
    // The kind's own part must come through undo and redo as well, though the edit touched only
    // the layer's position.
    EXPECT_EQ(dynamic_cast<TTestKindLayer*>(Store->Album()->Sheets()->Get(0)->Layers()->Get(0))->Value, 42);
}

// The header's version is written at offset 8.
void SetFileVersion(const QString& AFileName, int32_t AVersion) {
    QFile file(AFileName);
    // ReadWrite keeps the rest of the file, while opening for writing alone would empty it. The
    // ASSERT leaves this helper only, so the calling test runs on after a failure.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(8);
    file.write(reinterpret_cast<const char*>(&AVersion), 4);
}

TEST_F(AlbumStorageTest, TheVersionGateRefusesFilesItCannotReadAndLeavesThemAlone) {
    BuildAlbum();
    Store->Save();
    // The store is closed before the header is changed behind its back.
    Store.reset();
    struct {
        int Version;
        const char* Message;
    } cases[] = {{16, "FileVersion 16 not supported. Upgrade software."},
                 {1, "Version 1 not implemented"},
                 {3, "Version 3 not implemented"}};
    for (const auto& c : cases) {
        SetFileVersion(FileName, c.Version);
        // The hash is taken after the version was changed, so that it shows only what the refused
        // load does to the file.
        const QByteArray before = FileHash(FileName);
        TCustomAlbumStorage store;
        try {
            store.LoadFromFile(FileName, false);
            // ADD_FAILURE does not leave the test, so the file is still compared and the remaining
            // versions are tried.
            ADD_FAILURE() << c.Version;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
        EXPECT_EQ(FileHash(FileName), before);
    }
    // The same file with nothing changed but its version loads with 15, so the refusals above come
    // from the version alone.
    SetFileVersion(FileName, 15);
    TCustomAlbumStorage store;
    store.LoadFromFile(FileName, true);
    EXPECT_EQ(store.Album()->ID(), 100);
    // Loading a file that is not there raises. The store's constructor differs: the fixture gives
    // it a path where no file exists yet.
    EXPECT_THROW(store.LoadFromFile(Dir.filePath(QStringLiteral("missing.Qrv")), true), Exception);
}

// Damage in one record: the object is named in the message, nothing crashes, and the file is unchanged.
TEST_F(AlbumStorageTest, ADamagedRecordRaisesNamingTheObject) {
    BuildAlbum();
    Store->Save();
    // Object picks the object whose record is damaged, and Read does what must come upon the
    // damage. Both get the store as an argument, since it is a different store each time.
    struct TDamage {
        const char* Name;
        std::function<TStoredObject*(TCustomAlbumStorage&)> Object;
        int Offset;  // from the record's start; negative: from its end
        int32_t Value;
        std::function<void(TCustomAlbumStorage&)> Read;
    };
    const auto sheets = [](TCustomAlbumStorage& s) -> TStoredObject* { return s.Album()->Sheets(); };
    const auto layer = [](TCustomAlbumStorage& s) -> TStoredObject* {
        return s.Album()->Sheets()->Get(0)->Layers()->Get(0);
    };
    // Asking for the name makes the store load the layer, which reads its whole record, the
    // shadow's number included.
    const auto readLayers = [](TCustomAlbumStorage& s) {
        s.Album()->Sheets()->Get(0)->Layers()->Get(0)->Name();
    };
    // Offset 0 is the count in a list's record and the length of the name in a layer's. Offset 92
    // in the album's record is the number of its sheet list; the 0 given as its value is replaced
    // below by the album's own number.
    const TDamage cases[] = {
        {"list count beyond the record", sheets, 0, 1000000,
         [](TCustomAlbumStorage& s) { s.Album()->Sheets()->Count(); }},
        {"negative list count", sheets, 0, -1, [](TCustomAlbumStorage& s) { s.Album()->Sheets()->Count(); }},
        {"album's sheets of another class",
         [](TCustomAlbumStorage& s) -> TStoredObject* { return s.Album(); }, 92, 0,
         [](TCustomAlbumStorage& s) { s.Album()->Sheets(); }},
        {"name length beyond the record", layer, 0, 0x7FFFFFF0, readLayers},
        {"object number of nothing", layer, -1, 99999, readLayers},
    };
    for (const TDamage& c : cases) {
        SCOPED_TRACE(c.Name);
        Reopen();
        TStoredObject* object = c.Object(*Store);
        // The catalog tells where the object's current record lies in the file. Number and
        // position are copied out now, as the item goes with the store.
        const TObjectStorageItem* item = Store->Catalog().FindByObjectRef(object);
        ASSERT_NE(item, nullptr);
        const int number = item->ObjectNumber;
        // -1: the layer's shadow field, after its flags (61).
        const int64_t offset = c.Offset >= 0 ? c.Offset
                                             : Record(object).indexOf(QByteArray::fromHex("3d000000"
                                                                                          "00000000")) +
                                                   4;
        // If the flags are not found, the search gives -1 and the offset becomes 3, which is below
        // 4 and stops the test before a wrong place is overwritten.
        ASSERT_GE(offset, c.Offset >= 0 ? 0 : 4);
        const int64_t at = item->Current->Position + offset;
        int32_t value = c.Value;
        // The row is recognised by its name, so the text here and in the table must stay the same;
        // otherwise 0 would be written.
        if (std::string(c.Name) == "album's sheets of another class") {
            // The album's own number: an album where a sheet list must be.
            value = number;
        }
        const int32_t size = static_cast<int32_t>(item->Current->Size);
        Store.reset();
        QByteArray original;
        {
            QFile file(FileName);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // The sound content is kept, to be put back at the end of the round.
            original = file.readAll();
            file.seek(at);
            file.write(reinterpret_cast<const char*>(&value), 4);
        }
        (void)size;
        const QByteArray damaged = FileHash(FileName);
        {
            TCustomAlbumStorage store;
            // Loading stands outside the try, as it has to succeed: the damage is found when the
            // object is read, not when the project is opened.
            store.LoadFromFile(FileName, true);
            try {
                c.Read(store);
                ADD_FAILURE() << "no error";
            } catch (const EProjectDamaged& e) {
                // The space after the number is part of the search, so that object 1 is not taken
                // for found in a message about object 12.
                EXPECT_TRUE(e.Message().contains(QStringLiteral("objeto %1 ").arg(number)))
                    << e.Message().toStdString();
            }
        }
        // The store is closed by now, so a write made on closing would show as well.
        EXPECT_EQ(FileHash(FileName), damaged);
        // Puts the sound file back, since the next round begins by reopening it and looking up
        // positions in it.
        QFile file(FileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original);
    }
}

TEST_F(AlbumStorageTest, RenumberingSkipsCoverPagesAndCountsTheLastPages) {
    TAlbum* album = Store->Album();
    album->SetPageNumberFirst(1);
    album->SetPageNumberLast(1);
    // One sheet with negative page numbers, one with numbers that have a gap, and one with 0.
    // Renumbering is to change just the middle one, from 5 and 7 to 1 and 2.
    const std::vector<std::vector<int>> numbers = {{-1, -2}, {5, 7}, {0}};
    for (const auto& sheetNumbers : numbers) {
        TSheet* sheet = New<TSheet>();
        album->Sheets()->Add(sheet);
        for (int number : sheetNumbers) {
            TPage* page = New<TPage>();
            page->SetNumber(number);
            sheet->Pages()->Add(page);
        }
    }
    album->SetNumberOfPagesMin(1);
    album->SetNumberOfPagesMax(10);
    // The limits stay the same until the check is repeated below, so it is the renumbering that
    // makes it pass; adding pages is not enough.
    EXPECT_FALSE(album->CheckNumberOfPages());
    album->ReNumberPages(0);
    const std::vector<std::vector<int>> expected = {{-1, -2}, {1, 2}, {0}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < static_cast<int>(expected[i].size()); ++k) {
            EXPECT_EQ(album->Sheets()->Get(i)->Pages()->Get(k)->Number(), expected[i][k]);
        }
    }
    // Five pages give 3 and not 5: the two with negative numbers add nothing to the count.
    EXPECT_EQ(album->NumberOfPages(), 3);
    EXPECT_TRUE(album->CheckNumberOfPages());
    album->SetNumberOfPagesMul(2);
    EXPECT_TRUE(album->CheckNumberOfPages());  // 3 - 1 is a multiple of 2
    // 3 - 1 = 2 is no multiple of 4. The count still lies between 1 and 10, so the check fails for
    // the multiple alone.
    album->SetNumberOfPagesMul(4);
    EXPECT_FALSE(album->CheckNumberOfPages());
}

// The albums here have no store, so Fix1 is tested on the fields alone. In the expected columns a
// paper size of 5 and a 9 for the maximum or the multiple mean unchanged. The fold depends on the
// id found: 291 without a fold gets 3, but 290 becomes 291 with fold 5. A fold already set stays
// for 291 and 442, yet 311 with fold 1 gets 7.
TEST(AlbumFix1, ProductIdsOfOlderProjects) {
    struct {
        int ID, FoldID;
        int NewID, NewPaperSize, NewFoldID, NewMax, NewMul;
    } cases[] = {
        {22, 0, 506, 69, 0, 9, 9},  {53, 0, 506, 70, 0, 9, 9},  {64, 0, 506, 81, 0, 9, 9},
        {256, 0, 506, 82, 0, 9, 9}, {260, 0, 506, 86, 0, 9, 9}, {262, 0, 270, 5, 0, 2, 1},
        {268, 0, 276, 5, 0, 2, 1},  {290, 0, 291, 5, 5, 9, 9},  {445, 0, 446, 5, 5, 9, 9},
        {291, 2, 291, 5, 2, 9, 9},  {291, 0, 291, 5, 3, 9, 9},  {308, 0, 310, 5, 7, 9, 9},
        {311, 1, 313, 5, 7, 9, 9},  {309, 0, 310, 5, 4, 9, 9},  {441, 0, 442, 5, 4, 9, 9},
        {310, 0, 310, 5, 6, 9, 9},  {442, 1, 442, 5, 1, 9, 9},  {100, 0, 100, 5, 0, 9, 9},
        {261, 0, 261, 5, 0, 9, 9},
    };
    for (const auto& c : cases) {
        TAlbum album;
        album.SetID(c.ID);
        album.SetFoldID(c.FoldID);
        album.SetPaperSize(5);
        album.SetNumberOfPagesMax(9);
        album.SetNumberOfPagesMul(9);
        album.Fix1();
        // The id before the correction is added to the message, as it names the row while the new
        // id may be shared by several.
        EXPECT_EQ(album.ID(), c.NewID) << c.ID;
        EXPECT_EQ(album.PaperSize(), c.NewPaperSize) << c.ID;
        EXPECT_EQ(album.FoldID(), c.NewFoldID) << c.ID;
        EXPECT_EQ(album.NumberOfPagesMax(), c.NewMax) << c.ID;
        EXPECT_EQ(album.NumberOfPagesMul(), c.NewMul) << c.ID;
    }
}

TEST_F(AlbumStorageTest, TheProductIdIsCorrectedOnReadingWithoutMarkingTheAlbum) {
    // 262 is one of the ids that Fix1 changes: it becomes 270, with a maximum of 2.
    Store->Album()->SetID(262);
    Store->Save();
    Reopen();
    TAlbum* album = Store->Album();
    EXPECT_EQ(album->ID(), 270);
    EXPECT_EQ(album->NumberOfPagesMax(), 2);
    // The correction is made in memory as the album is read and must not mark it, or just opening
    // an older project would count as an edit.
    EXPECT_FALSE(Store->IsModified(album));
}

TEST_F(AlbumStorageTest, LayerNamesAreReadWithoutLoadingTheLayer) {
    BuildAlbum();
    Store->Save();
    Reopen();
    TLayerList* layers = Store->Album()->Sheets()->Get(0)->Layers();
    TLayer* layer = layers->Get(1);
    // No property of the layer may be asked before the IsLoaded check, since asking for one, such
    // as Name(), would load it.
    EXPECT_EQ(Store->GetLayerName(layer), QStringLiteral("foto.jpg"));
    EXPECT_FALSE(Store->IsLoaded(layer));
    EXPECT_EQ(Store->GetLayerName(layers->Get(0)), QStringLiteral("%BACK%"));
    // A store that does not hold the layer answers with an empty name and raises nothing.
    TCustomAlbumStorage other;
    EXPECT_EQ(other.GetLayerName(layer), QString());
}

TEST_F(AlbumStorageTest, KeptPictureFilesComeBackByteForByte) {
    TLayerImage* image = nullptr;
    {
        auto owned = std::make_unique<TLayerImage>();
        // The plain pointer is taken before the move, which leaves the unique_ptr empty; from then
        // on the store owns the image.
        image = owned.get();
        Store->AddObject(std::move(owned));
    }
    Store->Save(true);
    EXPECT_EQ(Store->GetImageStream(image), nullptr);  // an empty picture field has length 0

    // A PNG signature is enough for the detection.
    TMemoryStream file;
    const QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(100, 'x');
    file.WriteBuffer(bytes.constData(), bytes.size());
    Store->SetImageStream(image, file, 0);
    Store->Save(true);
    Reopen();
    // The image is the one object this test adds, and it is found again under number 1.
    image = dynamic_cast<TLayerImage*>(Store->GetObjectRef(1, 0));
    ASSERT_NE(image, nullptr);
    std::unique_ptr<TMemoryStream> back = Store->GetImageStream(image);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(QByteArray(static_cast<const char*>(back->Memory()), static_cast<int>(back->Size())), bytes);
    TMemoryStream record;
    int version = -1;
    Store->GetObjectRelease(image, record, version);
    EXPECT_EQ(version, 0);
    // The record begins with the detected format code, so the picture's type can be told without
    // decoding it.
    EXPECT_EQ(*static_cast<const int32_t*>(record.Memory()), ftPNG);
}

// Photo files copied straight into the project (as an import copies them) are kept as the stream itself
// would be kept: the format code, the file's size and its bytes. Written behind, a record reads right after
// the call (the read waits for its copy); either way the records come back as the kept files of the unloaded
// pictures. A file that is missing or no longer of the size given is told once the others are copied, and
// its picture gets no record; written behind, its record is kept without a picture and the file is told by
// name and cause, the project going on. A record that claims more bytes than it holds gives no file.
TEST_F(AlbumStorageTest, PictureFilesCopiedIntoTheProjectAreKeptAsTheFilesThemselves) {
    // Longer than the copy's buffer and than a fragment, and not a multiple of either.
    QByteArray bytes(static_cast<qsizetype>(TFragmentMemoryStream::kFragmentSize + 5000), '\0');
    // The low byte of i * 31 repeats after 256 bytes, so i >> 12 is mixed in to change it every
    // 4096: byte 0 is 0, while byte 4096 is 1. A block copied to the wrong place is therefore
    // likely to show.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 31) ^ (i >> 12));
    }
    const QString photo = Dir.filePath(QStringLiteral("foto.jpg"));
    const QString small = Dir.filePath(QStringLiteral("small.png"));
    // The small file is three bytes of the pattern and no real PNG. The format code comes from the
    // caller here and is not detected from the content.
    for (const auto& [name, content] : {std::pair{photo, bytes}, std::pair{small, bytes.left(3)}}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
    // Builds the expected record: format code, size, then the bytes. For the small file that is 4
    // + 4 + 3 = 11 bytes.
    const auto record = [](int32_t AFormat, const QByteArray& ABytes) {
        const int32_t head[2] = {AFormat, static_cast<int32_t>(ABytes.size())};
        return QByteArray(reinterpret_cast<const char*>(head), sizeof head) + ABytes;
    };
    const QByteArray photoRecord = record(ioJPEG, bytes);
    const QByteArray smallRecord = record(ioPNG, bytes.left(3));

    for (const bool inBackground : {false, true}) {
        SCOPED_TRACE(inBackground ? "written behind" : "written at once");
        QFile::remove(FileName);
        Reopen();
        // The setting belongs to the store object, so it has to come after Reopen, and again after
        // the next one.
        Store->SetReleaseInBackground(inBackground);
        std::vector<TLayerImage*> images;
        for (int i = 0; i < 4; ++i) {
            auto owned = std::make_unique<TLayerImage>();
            images.push_back(owned.get());
            Store->AddObject(std::move(owned));
        }
        std::vector<TCustomAlbumStorage::TImageFile> files;
        // The same photo is given for two pictures, and the fourth picture gets no file.
        files.push_back({images[0], ioJPEG, photo, bytes.size()});
        files.push_back({images[1], ioPNG, small, 3});
        files.push_back({images[2], ioJPEG, photo, bytes.size()});
        Store->SetImageFiles(files);
        // A record reads as its block, which may be longer than what was written.
        EXPECT_EQ(Record(images[0]).left(photoRecord.size()), photoRecord);
        EXPECT_EQ(Record(images[1]).left(smallRecord.size()), smallRecord);
        EXPECT_EQ(Record(images[2]).left(photoRecord.size()), photoRecord);
        Store->Save(true);

        // The numbers are collected while the images still exist; after reopening they are the way
        // to find the pictures again.
        std::vector<int> numbers;
        for (TLayerImage* image : images) {
            numbers.push_back(Store->GetObjectNumber(image));
        }
        Reopen();
        for (const int i : {0, 1, 2}) {
            SCOPED_TRACE(i);
            auto* kept = dynamic_cast<TLayerImage*>(Store->GetObjectRef(numbers[static_cast<size_t>(i)], 0));
            ASSERT_NE(kept, nullptr);
            // The picture must still be unloaded here, so that the file is taken from the record
            // and not from an image in memory.
            ASSERT_FALSE(Store->IsLoaded(kept));
            int32_t format = 0;
            std::unique_ptr<TMemoryStream> back = KeptLayerImageFile(Store.get(), kept, format);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(format, i == 1 ? ioPNG : ioJPEG);
            EXPECT_EQ(QByteArray(static_cast<const char*>(back->Memory()), static_cast<int>(back->Size())),
                      i == 1 ? bytes.left(3) : bytes);
        }

        // A missing file, and a file that has grown since its size was taken, between two sound ones.
        Store->SetReleaseInBackground(inBackground);
        std::vector<TLayerImage*> more;
        for (int i = 0; i < 4; ++i) {
            auto owned = std::make_unique<TLayerImage>();
            more.push_back(owned.get());
            Store->AddObject(std::move(owned));
        }
        std::vector<TCustomAlbumStorage::TImageFile> failing;
        // The failing files stand between two sound ones, so giving up at the first failure would
        // leave the last picture without its record. The size given for the photo is one byte
        // short, which looks like a file that has grown.
        failing.push_back({more[0], ioPNG, small, 3});
        failing.push_back({more[1], ioJPEG, Dir.filePath(QStringLiteral("no.jpg")), 10});
        failing.push_back({more[2], ioJPEG, photo, bytes.size() - 1});
        failing.push_back({more[3], ioPNG, small, 3});
        if (!inBackground) {
            // Written at once, the call itself raises, but after going through the whole list: the
            // records of the first and last picture are there right afterwards.
            EXPECT_THROW(Store->SetImageFiles(failing), EReadError);
            EXPECT_EQ(Record(more[0]).left(smallRecord.size()), smallRecord);
            EXPECT_EQ(Record(more[3]).left(smallRecord.size()), smallRecord);
            Store->Save(true);
            for (TLayerImage* image : {more[1], more[2]}) {
                EXPECT_EQ(Store->GetImageStream(image), nullptr);
            }
        } else {
            // Each file that fails is its own record's failure, told by name and cause; the project goes on
            // and its release completes.
            Store->SetImageFiles(failing);
            Store->Save(true);
            std::vector<std::pair<QString, int>> told;
            for (const TFileStreamEx::TCopyFailure& failure : Store->TakeCopyFailures()) {
                told.emplace_back(failure.Source, failure.Error);
            }
            // The failures come in the order of the files. The file that cannot be opened carries
            // the system's ENOENT, and the one of another size the stream's own code
            // kSourceChanged.
            EXPECT_EQ(told,
                      (std::vector<std::pair<QString, int>>{{Dir.filePath(QStringLiteral("no.jpg")), ENOENT},
                                                            {photo, TFileStreamEx::kSourceChanged}}));
            EXPECT_TRUE(Store->TakeCopyFailures().empty()) << "a failure is told once";
            // Noted before reopening, to show that the failed copies did not make the project fall
            // back to an earlier release.
            const int completed = Store->ReleaseNumbersAssigned();
            std::vector<int> failingNumbers;
            for (TLayerImage* image : more) {
                failingNumbers.push_back(Store->GetObjectNumber(image));
            }
            // Reopened, the project is at that release: the sound files whole, the failed ones without a
            // picture.
            Reopen();
            EXPECT_EQ(Store->ReleaseNumbersAssigned(), completed);
            for (size_t i = 0; i < more.size(); ++i) {
                SCOPED_TRACE(i);
                auto* kept = dynamic_cast<TLayerImage*>(Store->GetObjectRef(failingNumbers[i], 0));
                ASSERT_NE(kept, nullptr);
                if (i == 0 || i == 3) {
                    EXPECT_EQ(Record(kept).left(smallRecord.size()), smallRecord);
                } else {
                    // The record of a failed copy keeps its format code, but its size is 0, and so
                    // it gives no picture.
                    EXPECT_EQ(Record(kept).left(8), record(ioJPEG, QByteArray()));
                    EXPECT_EQ(Store->GetImageStream(kept), nullptr);
                }
            }
        }
    }

    Reopen();
    auto owned = std::make_unique<TLayerImage>();
    TLayerImage* short_ = owned.get();
    Store->AddObject(std::move(owned));
    TMemoryStream damaged;
    const int32_t head[2] = {ioJPEG, static_cast<int32_t>(bytes.size())};
    damaged.WriteBuffer(head, sizeof head);
    // The header promises the full photo, but only 100 bytes follow it, 108 in the record as
    // written. The result must be no file at all, neither a shortened one nor an exception.
    damaged.WriteBuffer(bytes.constData(), 100);
    Store->AddObjectRelease(short_, damaged, kLayerImageEncodedVersion);
    Store->Save(true);
    int32_t format = 0;
    EXPECT_EQ(KeptLayerImageFile(Store.get(), short_, format), nullptr);
}

TEST_F(AlbumStorageTest, TheProjectCheckReadsLayersWithoutLoadingThem) {
    BuildAlbum();
    Store->Save();
    Reopen();
    Store->RefreshErrorList();
    TErrorList& errors = Store->ErrorList();
    // One error for each of the two layers, in the order of the list.
    ASSERT_EQ(errors.Count(), 2);
    EXPECT_EQ(errors.Get(0)->ID, 42);
    EXPECT_EQ(errors.Get(0)->Level, 3);  // the sheet has bleed
    EXPECT_EQ(errors.Get(1)->ID, 7);
    TLayerList* layers = Store->Album()->Sheets()->Get(0)->Layers();
    // This has to be checked before Name() is called below, which loads the layer.
    EXPECT_FALSE(Store->IsLoaded(layers->Get(0)));
    EXPECT_FALSE(Store->Preview());
    // A loaded layer is checked as it is in memory.
    layers->Get(0)->Name();
    // The new value is not saved, so the record still says 42; a check that went by the record
    // would miss it.
    dynamic_cast<TTestKindLayer*>(layers->Get(0))->Value = 43;
    Store->RefreshErrorList();
    // The list is built anew on each refresh: had the errors been appended, the first would still
    // be 42.
    EXPECT_EQ(errors.Get(0)->ID, 43);
}

}  // namespace
}  // namespace brv

namespace brv {
namespace {

// Version 4 sets the flags and version 5 leaves them, as the two rows for product 1 with four
// sheets show: {1, 0, 7, 0} against four times 9. Product 5 is left alone even with version 4, and
// product 4 has only its first two sheets set.
TEST_F(AlbumStorageTest, ImportedProjectsGetTheirSheetFlagsByProduct) {
    struct {
        int ID, Sheets, Version;
        std::vector<uint32_t> Flags;  // 9: left as it was
    } cases[] = {
        {1, 4, 4, {1, 0, 7, 0}}, {2, 3, 4, {1, 7, 7}}, {3, 5, 4, {1, 1, 7, 7, 1}},
        {4, 4, 4, {1, 0, 9, 9}}, {5, 3, 4, {9, 9, 9}}, {1, 4, 5, {9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        // The store is closed before its file is removed, so each row starts with an empty
        // project.
        Store.reset();
        QFile::remove(FileName);
        Store = std::make_unique<TCustomAlbumStorage>(FileName);
        Store->Album()->SetID(c.ID);
        for (int i = 0; i < c.Sheets; ++i) {
            TSheet* sheet = New<TSheet>();
            // 9 is none of the values that SetSheetFlags gives in these rows (0, 1 and 7), so a
            // sheet it did not touch can be recognised.
            sheet->SetFlags(9);
            Store->Album()->Sheets()->Add(sheet);
        }
        Store->SetSheetFlags(c.Version);
        for (int i = 0; i < c.Sheets; ++i) {
            EXPECT_EQ(Store->Album()->Sheets()->Get(i)->Flags(), c.Flags[static_cast<size_t>(i)])
                << "product " << c.ID << " sheet " << i;
        }
    }
}

TEST_F(AlbumStorageTest, APageCountCheckThatFailsRenumbersAndNotesIt) {
    TAlbum* album = Store->Album();
    album->SetNumberOfPagesMin(2);
    album->SetNumberOfPagesMax(10);
    album->SetNumberOfPagesMul(2);
    // 7 is stored although the album gets two sheets of two pages. The check has to fail on it and
    // put the counted 4 in its place.
    album->StoreNumberOfPages(7);
    for (int i = 0; i < 2; ++i) {
        TSheet* sheet = New<TSheet>();
        album->Sheets()->Add(sheet);
        for (int p = 0; p < 2; ++p) {
            TPage* page = New<TPage>();
            // A number above 0 makes these pages ones that renumbering changes, unlike those with
            // 0 or a negative number.
            page->SetNumber(9);
            sheet->Pages()->Add(page);
        }
    }
    Store->CheckNumberOfPages(14);
    EXPECT_EQ(album->NumberOfPages(), 4);
    ASSERT_EQ(Store->ErrorList().Count(), 1);
    EXPECT_EQ(Store->ErrorList().Get(0)->Category, 0);
    EXPECT_EQ(Store->ErrorList().Get(0)->ID, 1);
    EXPECT_EQ(Store->ErrorList().Get(0)->Level, 0);
    // A sound album is left alone.
    Store->ErrorList().Clear();
    Store->CheckNumberOfPages(14);
    EXPECT_EQ(Store->ErrorList().Count(), 0);
}

}  // namespace
}  // namespace brv
