// labels: project
// Records of the older layouts, written field by field as the older versions stored them, read back.
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Storage.h"
#include "core/ObjectStorage.Bitmap.h"
#include "dunmarro/maindefs.h"

#include <QFile>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// A layer kind without a kind part, of a class id that no kind of the program uses.
constexpr int cidPlainKind = 123;
// With no kind part to follow, the tests can look at the layer fields common to the kinds by
// themselves.
class TPlainKindLayer : public TLayer {};
const bool registered = [] {
    RegisterAlbumLayerKind(AlbumLayerKind<TPlainKindLayer>(cidPlainKind));
    return true;
}();

// Builds the bytes of one record.
class TRecord {
public:
    // Values go through the storage's own writer, so strings and fonts are encoded as the reader
    // expects them.
    TRecord& Int(int32_t AValue) {
        Writer.WriteInteger(AValue);
        return *this;
    }
    TRecord& Ints(std::initializer_list<int32_t> AValues) {
        for (int32_t value : AValues) {
            Writer.WriteInteger(value);
        }
        return *this;
    }
    TRecord& Bool(bool AValue) {
        Writer.WriteBoolean(AValue);
        return *this;
    }
    TRecord& String(const QString& AValue) {
        Writer.WriteString(AValue);
        return *this;
    }
    TRecord& Font(const TStoredFont& AValue) {
        Writer.WriteTFont(AValue);
        return *this;
    }
    // Adds the bytes as they are, with no length in front, for data that has its own fixed layout.
    TRecord& Bytes(const QByteArray& AValue) {
        Writer.Write(AValue.constData(), AValue.size());
        return *this;
    }
    // Two zeros stand where a record without a picture would otherwise have one.
    TRecord& NoImage() { return Ints({0, 0}); }

    // Must be declared before Writer, which is constructed on it.
    TMemoryStream Stream;
    TObjectStorageWriter Writer{Stream};
};

class LegacyTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString FileName = Dir.filePath(QStringLiteral("old.Qrv"));
    std::unique_ptr<TCustomAlbumStorage> Store = std::make_unique<TCustomAlbumStorage>(FileName);
    // Album and Sheet point into the current Store. Reopen renews both, but a test must fetch
    // again any page, layer or shadow pointer it took earlier.
    TAlbum* Album = nullptr;
    TSheet* Sheet = nullptr;

    void SetUp() override {
        DebugLevel = 100;
        Album = Store->Album();
        Sheet = TAlbumObject::Create<TSheet>(Store.get());
        Album->Sheets()->Add(Sheet);
        Store->Save();
    }
    // Replaces the object's record by ARecord of version AVersion.
    void Put(TStoredObject* AObject, int AVersion, TRecord& ARecord) {
        // Building the record left the stream at its end.
        ARecord.Stream.SetPosition(0);
        Store->AddObjectRelease(AObject, ARecord.Stream, AVersion);
    }
    // Records refer to other objects by this number, so hand-written ones need it to keep their
    // links.
    int Number(TStoredObject* AObject) { return Store->GetObjectNumber(AObject); }
    // Puts what was written into the file and reads it through a new store, so that the checks do
    // not see objects still in memory. The old store is reset first, so that two are not open on
    // the file at once.
    void Reopen() {
        Store->Save();
        Store.reset();
        Store = std::make_unique<TCustomAlbumStorage>(FileName);
        Album = Store->Album();
        Sheet = Album->Sheets()->Count() > 0 ? Album->Sheets()->Get(0) : nullptr;
    }
    // An album record of a version from 5 to 13: product 5, 300 ppi, page first 2, last 1, 20 to 60 pages by
    // 2, 24 pages, bleeds 11 to 14 and page-number style 7 (5, 6), cover type 0 (6 to 10), spine 40, style -1
    // (8, 10), enhancement 1 (10), style 6 (11 on), cover 8, colour 9, canvas frame 10, fold 11 (12, 13),
    // paper size 71 (13), surface 13.
    void PutAlbum(int AVersion, int AProduct = 5) {
        TRecord r;
        r.Ints({AProduct, 2100, 2970, 300, 300, 2480, 3508});
        // The record replaces the whole album, so it must name the existing sheet list or the
        // reopened album would lose its sheets.
        const int sheets = Number(Album->Sheets());
        // Up to version 10 the page count comes right after the sizes; from 11 on it is the last
        // value before the sheet list, after the surface.
        if (AVersion <= 10) {
            r.Int(24);
            if (AVersion <= 6) {
                r.Bool(true);
            }
            r.Ints({2, 1, 20, 60, 2});
            if (AVersion <= 6) {
                r.Ints({11, 12, 13, 14, 7});
            }
            if (AVersion >= 6) {
                r.Ints({0, 40});
            }
            if (AVersion >= 8) {
                r.Int(-1);
            }
            if (AVersion >= 10) {
                r.Int(1);
            }
        } else {
            // In order: first and last page, smallest, largest and step of the page count, then
            // style, enhancement, spine, cover, colour and canvas frame.
            r.Ints({2, 1, 20, 60, 2, 6, 1, 40, 8, 9, 10});
            if (AVersion >= 12) {
                r.Int(11);
            }
            if (AVersion >= 13) {
                r.Int(71);
            }
            r.Ints({13, 24});
        }
        r.Int(sheets);
        Put(Album, AVersion, r);
    }
};

TEST_F(LegacyTest, AlbumRecordsOfEveryVersion) {
    struct {
        int Version;
        int StyleID, Enhancement, BackSize, ColorID, FoldID, PaperSize, PaperSurface;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},    {5, 0, 0, 0, 0, 0, 0, 0},     {6, 0, 0, 40, 0, 0, 0, 0},
        {7, 0, 0, 40, 0, 0, 0, 0},   {8, -1, 0, 40, 0, 0, 0, 0},   {10, -1, 1, 40, 0, 0, 0, 0},
        {11, 6, 1, 40, 9, 0, 0, 13}, {12, 6, 1, 40, 9, 11, 0, 13}, {13, 6, 1, 40, 9, 11, 71, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        PutAlbum(c.Version);
        Reopen();
        EXPECT_EQ(Album->ID(), 5);
        EXPECT_EQ(Album->PixelsPerInch(), 300);
        EXPECT_EQ(Album->Height(), 3508);
        EXPECT_EQ(Album->PageNumberFirst(), 2);
        EXPECT_EQ(Album->PageNumberLast(), 1);
        EXPECT_EQ(Album->NumberOfPagesMax(), 60);
        EXPECT_EQ(Album->NumberOfPagesMul(), 2);
        EXPECT_EQ(Album->NumberOfPages(), 24);
        EXPECT_EQ(Album->StyleID(), c.StyleID);
        EXPECT_EQ(Album->RequestImageEnhancement(), c.Enhancement);
        EXPECT_EQ(Album->BackSize(), c.BackSize);
        EXPECT_EQ(Album->CoverID(), c.Version >= 11 ? 8 : 0);  // cover type 0 of product 5: none
        EXPECT_EQ(Album->ColorID(), c.ColorID);
        EXPECT_EQ(Album->CanvasFrameID(), c.Version >= 11 ? 10 : 0);
        EXPECT_EQ(Album->FoldID(), c.FoldID);
        EXPECT_EQ(Album->PaperSize(), c.PaperSize);
        EXPECT_EQ(Album->PaperSurface(), c.PaperSurface);
        EXPECT_EQ(Album->OptionA(), 0);
        ASSERT_EQ(Album->Sheets()->Count(), 1);
    }
}

TEST_F(LegacyTest, OlderAlbumsGetTheirProductIdCorrectedAndUnknownProductsNoCover) {
    // Product 262 must be read as 270, and the largest page count follows the corrected product:
    // the record says 60 but 2 is expected.
    PutAlbum(7, 262);
    Reopen();
    EXPECT_EQ(Album->ID(), 270);
    EXPECT_EQ(Album->NumberOfPagesMax(), 2);
    // Product 8 takes its cover from the catalogue, which has no such product here.
    PutAlbum(6, 8);
    Reopen();
    EXPECT_EQ(Album->CoverID(), 0);
}

TEST_F(LegacyTest, VersionsWithoutALayoutAreRefusedOrLeftUnread) {
    TPage* page = TAlbumObject::Create<TPage>(Store.get());
    Sheet->Pages()->Add(page);
    // Saved as 4 and then overlaid with a record full of nines, so a result of 0 shows that
    // neither the earlier number nor the unreadable record was used.
    page->SetNumber(4);
    Store->Save();
    TRecord r;
    r.Ints({9, 9, 9, 9, 9});
    Put(page, 9, r);
    Reopen();
    page = Sheet->Pages()->Get(0);
    EXPECT_EQ(page->Number(), 0);  // a new page's

    // PutAlbum writes the same bytes for version 3 as for 5, so the refusal can come from the
    // version number alone. Reopen is not used here, because it asks the album for its sheets
    // outside the try block.
    PutAlbum(3);
    Store->Save();
    Store.reset();
    Store = std::make_unique<TCustomAlbumStorage>(FileName);
    try {
        Store->Album()->ID();
        FAIL();
    } catch (const EProjectDamaged& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ObjectVersion 3 Invalid")))
            << e.Message().toStdString();
    }
}

TEST_F(LegacyTest, SheetsTakeBleedsFlagsAndColoursByVersion) {
    // Sheets of version 5 store no bleeds and take the album's, so the album is first written in a
    // layout that has them: 11, 12, 13, 14.
    PutAlbum(5);
    struct {
        int Version;
        uint32_t StoredFlags, Flags;
        TRect Bleeds;
        int Rotation, Quantity;
    } cases[] = {
        {5, 4, 0, {11, 12, 13, 14}, 0, 1}, {6, 4 | 2, 6, {1, 2, 3, 4}, 0, 1}, {7, 4, 0, {1, 2, 3, 4}, 90, 1},
        {8, 4, 0, {1, 2, 3, 4}, 90, 1},    {10, 4, 4, {1, 2, 3, 4}, 90, 3},   {10, 2, 6, {1, 2, 3, 4}, 90, 3},
        {11, 2, 2, {1, 2, 3, 4}, 90, 3},   {13, 4, 4, {1, 2, 3, 4}, 90, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        TRecord r;
        r.Ints({4000, 3000});
        if (c.Version >= 8) {
            r.Int(ie24RGB);
        }
        // Version 13 stores the colour with alpha on top and red above green and blue; earlier
        // ones have red in the low byte and no alpha. Both must read as 0xFFFF0000.
        r.Int(c.Version >= 13 ? static_cast<int32_t>(0xFFFF0000u) : 0x000000FF);  // red either way
        if (c.Version <= 7) {
            r.Int(0);
        }
        if (c.Version >= 6) {
            r.Ints({1, 2, 3, 4});
        }
        if (c.Version >= 7) {
            r.Int(90);
        }
        // The first of the three is the requested quantity; sheets from before version 10 must
        // report 1.
        if (c.Version >= 10) {
            r.Ints({3, 1, 0});
        }
        // The page and layer lists are named by number so that the sheet keeps them. The numbers
        // are asked for in each round because Reopen has replaced Sheet.
        r.NoImage()
            .Int(static_cast<int32_t>(c.StoredFlags))
            .Ints({Number(Sheet->Pages()), Number(Sheet->Layers())});
        Put(Sheet, c.Version, r);
        Reopen();
        EXPECT_EQ(Sheet->Width(), 4000);
        EXPECT_EQ(Sheet->AlphaColor(), 0xFFFF0000u);
        EXPECT_EQ(Sheet->Flags(), c.Flags);
        EXPECT_EQ(TRect(Sheet->BleedLeft(), Sheet->BleedTop(), Sheet->BleedRight(), Sheet->BleedBottom()),
                  c.Bleeds);
        EXPECT_EQ(Sheet->Rotation(), c.Rotation);
        EXPECT_EQ(Sheet->QuantityRequested(), c.Quantity);
        EXPECT_EQ(Sheet->PixelsPerInch(), 300);  // the album's
    }
}

TEST_F(LegacyTest, PagesOfVersionFiveTakeTheAlbumsPageNumberStyle) {
    TPage* page = TAlbumObject::Create<TPage>(Store.get());
    Sheet->Pages()->Add(page);
    Store->Save();
    // The album's single style number is split into a position and an alignment: 0 gives no
    // number, 2 bottom and external, 5 bottom and right, 7 bottom and centre.
    struct {
        int Style;
        TPageNumberPosition Position;
        TPageNumberAlignment Alignment;
    } cases[] = {
        {0, pnNone, pnCenter}, {2, pnBottom, pnExternal}, {5, pnBottom, pnRight}, {7, pnBottom, pnCenter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Style);
        // Written out instead of calling PutAlbum, whose style is fixed at 7.
        TRecord a;
        a.Ints({5, 2100, 2970, 300, 300, 2480, 3508, 24})
            .Bool(false)
            .Ints({1, 0, 20, 60, 2, 0, 0, 0, 0, c.Style});
        a.Int(Number(Album->Sheets()));
        Put(Album, 5, a);
        TRecord r;
        // Number 3, the bounds, category 1 and a closing 0. Nothing about page numbering is
        // stored, so the format and the font checked below are the defaults.
        r.Ints({3, 0, 0, 2480, 3508, 1, 0});
        Put(page, 5, r);
        Reopen();
        page = Sheet->Pages()->Get(0);
        EXPECT_EQ(page->Number(), 3);
        EXPECT_EQ(page->Category(), 1);
        EXPECT_EQ(page->PageNumberPosition(), c.Position);
        EXPECT_EQ(page->PageNumberAlignment(), c.Alignment);
        EXPECT_EQ(page->PageNumberFormat(), QStringLiteral("%1"));
        EXPECT_EQ(page->Font().Name, QStringLiteral("Arial"));
        EXPECT_EQ(page->Font().Size, 10);
    }
}

TEST_F(LegacyTest, PagesOfVersionSevenReadEitherFontForm) {
    TPage* page = TAlbumObject::Create<TPage>(Store.get());
    Sheet->Pages()->Add(page);
    Store->Save();
    // A LOGFONTA of 16 pixels (12 points at 96 per inch), "Verdana".
    QByteArray logFont(60, '\0');
    const int32_t height = -16;
    std::memcpy(logFont.data(), &height, 4);
    std::memcpy(logFont.data() + 28, "Verdana", 7);
    TStoredFont field;
    field.Name = QStringLiteral("Oswald");
    field.Size = 14;
    // Both forms are stored under version 7, so the reader has to tell them apart by the bytes and
    // not by the version.
    for (bool logFontForm : {true, false}) {
        SCOPED_TRACE(logFontForm);
        TRecord r;
        r.Ints({3, 0, 0, 100, 100, 90, pnTop, pnLeft}).String(QStringLiteral("- %1 -"));
        if (logFontForm) {
            r.Bytes(logFont);
        } else {
            r.Font(field);
        }
        // The category follows the font directly, so reading it back as 2 also shows that exactly
        // the font's bytes were consumed in either form.
        r.Ints({2, 0});
        Put(page, 7, r);
        Reopen();
        page = Sheet->Pages()->Get(0);
        EXPECT_EQ(page->Rotation(), 90);
        EXPECT_EQ(page->PageNumberPosition(), pnTop);
        EXPECT_EQ(page->PageNumberAlignment(), pnLeft);
        EXPECT_EQ(page->PageNumberFormat(), QStringLiteral("- %1 -"));
        EXPECT_EQ(page->Font().Name, logFontForm ? QStringLiteral("Verdana") : QStringLiteral("Oswald"));
        EXPECT_EQ(page->Font().Size, logFontForm ? 12 : 14);
        EXPECT_EQ(page->Category(), 2);
    }
}

TEST_F(LegacyTest, LayersOfOlderVersions) {
    auto* layer = TAlbumObject::Create<TPlainKindLayer>(Store.get());
    Sheet->Layers()->Add(layer);
    TLayerShadow* shadow = TAlbumObject::Create<TLayerShadow>(Store.get());
    layer->SetShadow(shadow);
    Store->Save();
    // Taken once before the loop: the pointer does not outlive Reopen, but the number still names
    // the shadow in the file when the version 9 record refers to it.
    const int shadowNumber = Number(shadow);
    struct {
        int Version;
        int Rotation;
        int Width, Height;
        bool Shadow;
    } cases[] = {{5, 90, 50, 100, false},
                 {6, 0, 100, 50, false},
                 {8, 90, 7, 8, false},
                 {9, 0, 7, 8, true},
                 {11, 0, 7, 8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        TRecord r;
        r.String(QStringLiteral("capa")).Ints({10, 20, 110, 70});
        if (c.Version >= 7) {
            r.Ints({7, 8});
        }
        r.Ints({c.Rotation, 0x00FF0000 /* blue */, 128, 0}).NoImage().Int(61);
        if (c.Version >= 9) {
            r.Int(shadowNumber);
        }
        r.Bool(false);
        // The layer is fetched from Sheet because the pointer from before the loop belongs to a
        // store that Reopen has replaced.
        Put(Sheet->Layers()->Get(0), c.Version, r);
        Reopen();
        TLayer* back = Sheet->Layers()->Get(0);
        EXPECT_EQ(back->Name(), QStringLiteral("capa"));
        EXPECT_EQ(back->BoundRect(), TRect(10, 20, 110, 70));
        EXPECT_EQ(back->Rotation(), c.Rotation);
        EXPECT_EQ(back->Width(), c.Width);
        EXPECT_EQ(back->Height(), c.Height);
        EXPECT_EQ(back->AlphaColor(), 0xFF0000FFu);
        EXPECT_EQ(back->Transparency(), 128);
        EXPECT_EQ(back->Shadow() != nullptr, c.Shadow);
    }
    // Version 12 has no layer layout: the layer is not read.
    TRecord r;
    r.String(QStringLiteral("doce"));
    Put(Sheet->Layers()->Get(0), 12, r);
    Reopen();
    EXPECT_EQ(Sheet->Layers()->Get(0)->Name(), QString());
}

TEST_F(LegacyTest, ShadowColoursAreScreenColoursInEveryVersion) {
    auto* layer = TAlbumObject::Create<TPlainKindLayer>(Store.get());
    Sheet->Layers()->Add(layer);
    TLayerShadow* shadow = TAlbumObject::Create<TLayerShadow>(Store.get());
    layer->SetShadow(shadow);
    Store->Save();
    // Unlike a layer's or a sheet's colour, the shadow's still has red in the low byte in version
    // 13, so 0x000000FF must become opaque red in both rounds.
    for (int version : {9, 13}) {
        TRecord r;
        r.Ints({0x000000FF, 45, 10, 5, 100}).Bool(true);
        Put(shadow, version, r);
        Reopen();
        // Renewed for the checks and also for the Put of the next round.
        shadow = Sheet->Layers()->Get(0)->Shadow();
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->AlphaColor(), 0xFFFF0000u);
        EXPECT_EQ(shadow->Angle(), 45);
        EXPECT_EQ(shadow->Transparency(), 100);
    }
}

// Image boxes of versions 5 and 6 kept their picture only as the layer's rendered picture. Read back, the
// box holds it as a picture of its own, which any redraw draws again; the next save writes both in the
// current layout, and until then (read-only too) the file stays as it is.
TEST_F(LegacyTest, ImageBoxesOfTheFirstLayoutsTakeTheirRenderedPictureAsTheirOwn) {
    constexpr TRGB kRed{0, 0, 255};  // blue, green, red
    constexpr TRGB kBlue{255, 0, 0};
    const auto expectPicture = [&](const TIEBitmap& APicture, const char* AWhat) {
        ASSERT_EQ(APicture.Width(), 100) << AWhat;
        ASSERT_EQ(APicture.Height(), 50) << AWhat;
        // One point well inside each half, away from the edge at x = 50, so a lost, mirrored or
        // single-coloured picture is noticed.
        EXPECT_EQ(APicture.Pixel(20, 25), kRed) << AWhat;
        EXPECT_EQ(APicture.Pixel(80, 25), kBlue) << AWhat;
    };
    for (int version : {5, 6}) {
        SCOPED_TRACE(version);
        TSheet* sheet = TAlbumObject::Create<TSheet>(Store.get());
        Album->Sheets()->Add(sheet);
        // The box is found again by its sheet's index, since the stores opened below each have
        // objects of their own.
        const int index = Album->Sheets()->Count() - 1;
        const auto boxOf = [&](TCustomAlbumStorage& AStore) {
            return dynamic_cast<TImageBox*>(AStore.Album()->Sheets()->Get(index)->Layers()->Get(0));
        };
        auto* box = TAlbumObject::Create<TImageBox>(Store.get());
        sheet->Layers()->Add(box);
        Store->Save();
        // As large as the bounds 10, 20, 110, 70, with the left half red and the right half blue.
        TIEBitmap picture(100, 50, ie24RGB);
        picture.FillRect(0, 0, 49, 49, RGBToColor(255, 0, 0));
        picture.FillRect(50, 0, 99, 49, RGBToColor(0, 0, 255));
        TRecord r;
        r.String(QStringLiteral("logo")).Ints({10, 20, 110, 70}).Ints({0, 0x00FFFFFF, 255, 0});
        // The picture goes where other records here have the two zeros of NoImage. These versions
        // have neither a width and height nor a shadow number, and no kind part is added.
        WriteTIEBitmap(r.Stream, &picture, 10001);
        r.Int(61).Bool(false);
        Put(box, version, r);
        Store->Save();
        Store.reset();

        QFile file(FileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Kept to prove later that opening, drawing and moving the box leave the file untouched.
        const QByteArray stored = file.readAll();
        file.close();
        {
            // The inner block ends this store before the file is opened for writing again.
            TCustomAlbumStorage readOnly;
            readOnly.LoadFromFile(FileName, true);
            TImageBox* seen = boxOf(readOnly);
            ASSERT_NE(seen, nullptr);
            ASSERT_NE(seen->Image(), nullptr);
            // The box's own picture must still be there after the resources are freed.
            readOnly.FreeResources();
            expectPicture(*seen->Image(), "read-only");
        }

        Store = std::make_unique<TCustomAlbumStorage>(FileName);
        TImageBox* back = boxOf(*Store);
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(back->Empty());
        ASSERT_NE(back->Image(), nullptr);
        expectPicture(*back->Image(), "picture");
        // Taking over the picture while reading must not count as a change to the project.
        EXPECT_FALSE(Store->Modified());
        // Moved, the box draws its picture again.
        back->Offset(5, 0);
        // Redraws into the layer's bitmap, which would come out without the two colours if the box
        // had no picture of its own.
        back->Update();
        expectPicture(*back->Bitmap(), "drawn after a move");

        // Closed without saving, so the move above is dropped.
        Store.reset();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared inside EXPECT_TRUE so that a failure does not print both files in full.
        EXPECT_TRUE(file.readAll() == stored) << "the file changed without a save";
        file.close();
        Store = std::make_unique<TCustomAlbumStorage>(FileName);
        Album = Store->Album();
        back = boxOf(*Store);
        back->Offset(5, 0);
        Store->Save(true);
        // The box was changed and saved, so its current record must now have the version that the
        // class writes.
        EXPECT_EQ(Store->Catalog().FindByObjectRef(back)->Current->Version, TImageBox::kRecordVersion);
        Reopen();
        back = boxOf(*Store);
        // 10 + 5: the first move was never saved, otherwise this would be 20.
        EXPECT_EQ(back->Left(), 15);
        ASSERT_NE(back->Image(), nullptr);
        expectPicture(*back->Image(), "saved");
    }
}

}  // namespace
}  // namespace brv
