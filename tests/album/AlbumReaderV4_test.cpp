// labels: albumextras project
// test-main: gui
// The conversion of the oldest project files (version 4, written by tools/mkv4): what the reader makes of
// sheets, pages and each layer kind with its corrections, where the converted project goes, and that a
// refused, failed or cancelled conversion changes no file and leaves none behind.
#include "album/AlbumReaderV4.h"
#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Storage.h"
#include "dunmarro/maindefs.h"

#include "V4Writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace brv {
namespace {

using mkv4::json;

// A sheet of 400 x 300 pixels whose one page covers it all (stored one pixel short).
json PlainSheet(json ALayers) {
    return {{"Width", 400},
            {"Height", 300},
            {"Pages", {{{"Number", 1}, {"Rect", {0, 0, 399, 299}}, {"Category", 1}}}},
            {"Layers", std::move(ALayers)}};
}

json Project(json ASheets, int AProductID = 7, json ABleeds = {0, 0, 0, 0}) {
    return {{"Album",
             {{"ID", AProductID},
              {"HORZSIZE", 400},
              {"VERTSIZE", 300},
              {"PixelsPerInch", 254},
              {"Width", 400},
              {"Height", 300},
              {"NumberOfPages", 2},
              {"Bleeds", std::move(ABleeds)}}},
            {"Sheets", std::move(ASheets)}};
}

json Photo(json APicture, json ATrim, int AFillFlag, bool ALocked = false) {
    return {{"Type", 130},
            {"Rect", {0, 0, 399, 299}},
            {"Trim", std::move(ATrim)},
            {"ImageFillFlag", AFillFlag},
            {"Locked", ALocked},
            {"Picture", std::move(APicture)}};
}

class ReaderV4Test : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString FileName = Dir.filePath(QStringLiteral("old.Qrv"));
    QByteArray Original;
    std::unique_ptr<TCustomAlbumStorage> Store = std::make_unique<TCustomAlbumStorage>();

    void SetUp() override { DebugLevel = 100; }

    void Write(const json& ADescription) {
        Original = mkv4::WriteV4(ADescription);
        QFile file(FileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Original);
    }
    void Import(const json& ADescription) {
        Write(ADescription);
        Store->LoadFromFile(FileName, false);
    }
    QByteArray Bytes(const QString& AFileName) {
        QFile file(AFileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList Files() { return QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    TSheet* Sheet(int AIndex = 0) { return Store->Album()->Sheets()->Get(AIndex); }
    TLayer* Layer(int AIndex = 0, int ASheet = 0) { return Sheet(ASheet)->Layers()->Get(AIndex); }
    // The problems (category, id) in the order they were recorded.
    std::vector<std::pair<int, int>> Problems() {
        std::vector<std::pair<int, int>> result;
        for (int i = 0; i < Store->ErrorList().Count(); ++i) {
            result.emplace_back(Store->ErrorList().Get(i)->Category, Store->ErrorList().Get(i)->ID);
        }
        return result;
    }
    // Nothing changed: the old file as it was, no other file beside it, an empty store.
    void ExpectNothingWritten() {
        EXPECT_EQ(Bytes(FileName), Original);
        EXPECT_EQ(Files(), QStringList{QStringLiteral("old.Qrv")});
        EXPECT_EQ(Store->Catalog().Count(), 0);
    }
};

TEST_F(ReaderV4Test, TheConvertedProjectTakesTheOldFilesPlaceWhichBecomesItsBackup) {
    json sheet = PlainSheet(json::array());
    sheet["Pages"] = {{{"Number", 3}, {"Rect", {10, 20, 999, 499}}, {"Category", 6}}};
    sheet["Width"] = 1000;
    sheet["Color"] = 0x3322FF;  // red in the low byte
    json project = Project({sheet, sheet, sheet}, 2, {11, 12, 13, 14});
    project["Album"]["PageNumberStyle"] = 7;
    project["Album"]["NumberOfPagesMul"] = 2;
    Import(project);

    EXPECT_EQ(Store->FileName(), FileName);
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("old.Qrv"), QStringLiteral("old.bak")}));
    EXPECT_EQ(Bytes(Dir.filePath(QStringLiteral("old.bak"))), Original);
    EXPECT_FALSE(Store->Modified());

    // What the file holds now reads back in a store of its own.
    Store.reset();
    Store = std::make_unique<TCustomAlbumStorage>();
    Store->LoadFromFile(FileName, true);
    EXPECT_GE(Store->FileVersion(), 5);
    TAlbum* album = Store->Album();
    EXPECT_EQ(album->ID(), 2);
    EXPECT_EQ(album->HORZSIZE(), 400);
    EXPECT_EQ(album->NumberOfPages(), 2);
    EXPECT_EQ(album->NumberOfPagesMul(), 2);
    // Product 2 numbers from page 2 and counts one page after the last number.
    EXPECT_EQ(album->PageNumberFirst(), 2);
    EXPECT_EQ(album->PageNumberLast(), 1);
    ASSERT_EQ(album->Sheets()->Count(), 3);
    const TSheetFlags flags[] = {1, 7, 7};  // product 2: a cover, then repeatable inner sheets
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Sheet(i)->Flags(), flags[i]) << i;
    }
    EXPECT_EQ(Sheet()->Width(), 1000);
    EXPECT_EQ(Sheet()->AlphaColor(), 0xFFFF2233u);
    EXPECT_EQ((std::array{Sheet()->BleedLeft(), Sheet()->BleedTop(), Sheet()->BleedRight(),
                          Sheet()->BleedBottom()}),
              (std::array{11, 12, 13, 14}));
    TPage* page = Sheet()->Pages()->Get(0);
    EXPECT_EQ(page->BoundRect(), TRect(10, 20, 1000, 500));  // right 999 stored for 1000
    EXPECT_EQ(page->Number(), 3);
    EXPECT_EQ(page->Category(), 6);
    // Style 7 is none of the known ones: numbers at the bottom, the alignment of a new page.
    EXPECT_EQ(page->PageNumberPosition(), pnBottom);
    EXPECT_EQ(page->PageNumberAlignment(), pnCenter);
    EXPECT_EQ(page->PageNumberText(), QStringLiteral("3"));
    EXPECT_EQ(page->Font().Name, QStringLiteral("Arial"));
    EXPECT_EQ(page->Font().Style, 1);
}

// Every converted sheet gets its thumbnail drawn afresh at the program's size (160 x 120 for a sheet of
// 4:3), whether the old file kept a smaller one or none; a preview keeps what the file holds.
TEST_F(ReaderV4Test, ConvertedSheetsGetTheirThumbnailsDrawnAfresh) {
    json small = PlainSheet(json::array());
    small["Thumbnail"] = {{"Format", "bmp"}, {"Width", 40}, {"Height", 30}, {"Color", 0x0000FF}};
    const json project = Project({small, PlainSheet(json::array())});
    Write(project);
    Store->SetPreview(true);
    Store->LoadFromFile(FileName, true);
    EXPECT_EQ(Sheet(0)->Thumbnail()->Width(), 40);
    EXPECT_EQ(Sheet(0)->Thumbnail()->Height(), 30);
    EXPECT_TRUE(Sheet(1)->Thumbnail()->IsEmpty());

    Store = std::make_unique<TCustomAlbumStorage>();
    Store->LoadFromFile(FileName, false);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Sheet(i)->Thumbnail()->Width(), 160) << i;
        EXPECT_EQ(Sheet(i)->Thumbnail()->Height(), 120) << i;
    }
}

TEST_F(ReaderV4Test, PageNumberStylesPlaceTheNumbers) {
    const struct {
        int Style;
        TPageNumberPosition Position;
        TPageNumberAlignment Alignment;
    } cases[] = {{0, pnNone, pnCenter},     {1, pnBottom, pnCenter}, {2, pnBottom, pnExternal},
                 {3, pnBottom, pnInternal}, {4, pnBottom, pnLeft},   {5, pnBottom, pnRight}};
    for (const auto& c : cases) {
        TPageNumberPosition position = pnTop;
        TPageNumberAlignment alignment = pnCenter;
        PageNumberPlacement(c.Style, position, alignment);
        EXPECT_EQ(position, c.Position) << c.Style;
        EXPECT_EQ(alignment, c.Alignment) << c.Style;
    }
}

// Edges within min(bleed, 3 mm) of a page edge are moved onto it: the page (50, 50, 950, 750) of a sheet
// with bleeds of 20 pixels at 254 pixels per inch pulls a box stored as (45, 100, 939, 399).
TEST_F(ReaderV4Test, LayerEdgesNearThePageEdgesAreMovedOntoThemAndNoted) {
    json sheet = {{"Width", 1000},
                  {"Height", 800},
                  {"Pages", {{{"Number", 1}, {"Rect", {50, 50, 949, 749}}}}},
                  {"Layers",
                   {{{"Type", 129}, {"Rect", {45, 100, 939, 399}}},
                    {{"Type", 129}, {"Rect", {45, 100, 939, 399}}, {"Locked", true}}}}};
    Import(Project({sheet}, 7, {20, 20, 20, 20}));
    TLayer* free = Layer(0);
    TLayer* locked = Layer(1);  // kept on top, and left alone
    EXPECT_EQ(free->BoundRect(), TRect(50, 100, 950, 400));
    EXPECT_EQ(free->Width(), 900);
    EXPECT_EQ(free->Height(), 300);
    EXPECT_TRUE(free->Movable() && free->Resizable() && free->Selectable() && !free->StayOnTop());
    EXPECT_EQ(locked->BoundRect(), TRect(45, 100, 940, 400));
    EXPECT_TRUE(locked->Locked() && locked->StayOnTop() && !locked->Movable() && !locked->Selectable());
    ASSERT_EQ(Problems(), (std::vector<std::pair<int, int>>{{0, 4}}));
    EXPECT_EQ(Store->ErrorList().Get(0)->ObjectRef, free);
    EXPECT_EQ(Store->ErrorList().Get(0)->Level, 0);
}

// The crop of a photo stored turned refers to the photo as stored; it is moved onto the photo as shown.
TEST_F(ReaderV4Test, TheCropOfAnExifTurnedPhotoFollowsThePhotoAsShown) {
    const struct {
        int Orientation, Width, Height;
        TRect Crop, Expected;
        int Rotation;
    } cases[] = {
        {6, 4000, 3000, {100, 200, 1100, 900}, {2100, 100, 2800, 1100}, 90},
        {8, 400, 300, {10, 20, 110, 90}, {20, 290, 90, 390}, 270},
        {3, 400, 300, {10, 20, 110, 90}, {10, 20, 110, 90}, 0},
    };
    json layers = json::array();
    for (const auto& c : cases) {
        layers.push_back(Photo(
            {{"Format", "jpeg"}, {"Width", c.Width}, {"Height", c.Height}, {"Orientation", c.Orientation}},
            {c.Crop.Left, c.Crop.Top, c.Crop.Right, c.Crop.Bottom}, 1));
    }
    Import(Project({PlainSheet(layers)}));
    for (int i = 0; i < 3; ++i) {
        auto* box = dynamic_cast<TFrameBox*>(Layer(i));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Trim(), cases[i].Expected) << cases[i].Orientation;
        EXPECT_EQ(box->FrameRotation(), cases[i].Rotation) << cases[i].Orientation;
        EXPECT_FALSE(box->InvalidContent());
    }
    EXPECT_TRUE(Problems().empty());
}

// A box in fit mode gets the smallest area of its own proportions around the crop, widened to the photo's
// and centred: box 400 x 300, photo 800 x 400, crop (100, 100, 300, 200) -> 200 x 150 -> 300 x 150.
TEST_F(ReaderV4Test, ACropInFitModeIsRefittedAndNoted) {
    const json picture = {{"Format", "png"}, {"Width", 800}, {"Height", 400}};
    Import(
        Project({PlainSheet({Photo(picture, {100, 100, 300, 200}, 0), Photo(picture, {100, 100, 300, 200}, 1),
                             Photo(picture, {100, 100, 300, 200}, 0, true)})}));
    auto* fitted = dynamic_cast<TFrameBox*>(Layer(0));
    auto* filled = dynamic_cast<TFrameBox*>(Layer(1));
    auto* locked = dynamic_cast<TFrameBox*>(Layer(2));
    ASSERT_TRUE(fitted && filled && locked);
    EXPECT_EQ(fitted->Trim(), TRect(50, 75, 350, 225));
    EXPECT_EQ(fitted->ImageFillFlag(), 1);
    EXPECT_EQ(filled->Trim(), TRect(100, 100, 300, 200));
    EXPECT_EQ(locked->Trim(), TRect(100, 100, 300, 200));
    EXPECT_EQ(locked->ImageFillFlag(), 0);
    ASSERT_EQ(Problems(), (std::vector<std::pair<int, int>>{{0, 3}}));
    EXPECT_EQ(Store->ErrorList().Get(0)->ObjectRef, fitted);
}

// An empty picture block marks the box's content invalid; bytes that are no picture leave the box without
// photo as it was stored.
TEST_F(ReaderV4Test, APhotoBoxWithoutAReadablePhotoStaysEmpty) {
    Import(Project(
        {PlainSheet({Photo(json(), {1, 1, 5, 5}, 0), Photo({{"Bytes", "no picture"}}, {1, 1, 5, 5}, 1)})}));
    auto* none = dynamic_cast<TFrameBox*>(Layer(0));
    auto* unreadable = dynamic_cast<TFrameBox*>(Layer(1));
    ASSERT_TRUE(none && unreadable);
    EXPECT_TRUE(none->Empty());
    EXPECT_TRUE(none->InvalidContent());
    EXPECT_TRUE(unreadable->Empty());
    EXPECT_FALSE(unreadable->InvalidContent());
}

// A picture with a mask was a decoration: it becomes a locked image box showing the picture through the
// mask's grey levels, and the photo box's crop rules do not touch it.
TEST_F(ReaderV4Test, ADecorationBecomesALockedImageBoxWithTransparency) {
    json decoration =
        Photo({{"Format", "png"}, {"Width", 40}, {"Height", 20}, {"Color", 0x0000FF}}, {1, 1, 10, 10}, 0);
    decoration["Mask"] = {{"Format", "bmp"}, {"Width", 40}, {"Height", 20},
                          {"Grey", true},    {"Color", 0},  {"RightColor", 0xFFFFFF}};
    Import(Project({PlainSheet({decoration})}));
    ASSERT_EQ(Sheet()->Layers()->Count(), 1);
    auto* box = dynamic_cast<TImageBox*>(Layer());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Flags(), 162u);
    EXPECT_FALSE(box->Modified());
    TIEBitmap* bitmap = box->Bitmap();
    ASSERT_EQ(bitmap->Width(), 40);
    ASSERT_TRUE(bitmap->HasAlphaChannel());
    EXPECT_FALSE(bitmap->AlphaChannel()->Full());
    EXPECT_EQ(bitmap->AlphaChannel()->Pixel(5, 10).r, 0);
    EXPECT_EQ(bitmap->AlphaChannel()->Pixel(35, 10).r, 255);
    EXPECT_EQ(bitmap->Pixel(35, 10), (TRGB{0, 0, 255}));
    EXPECT_TRUE(Problems().empty());

    // The converted project keeps it so.
    Store.reset();
    Store = std::make_unique<TCustomAlbumStorage>();
    Store->LoadFromFile(FileName, true);
    auto* reread = dynamic_cast<TImageBox*>(Layer());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->Flags(), 162u);
}

// A text stored turned comes in turned by 90 degrees, laid out in the box turned back; on the first
// sheet of products 1 and 3 it is the spine text.
TEST_F(ReaderV4Test, ATurnedTextOnTheFirstCoverSheetBecomesTheSpineText) {
    const json text = {{"Type", 131},           {"Rect", {100, 10, 139, 189}},
                       {"Turned", 1},           {"Data", "{\\rtf1\\ansi Lomo}"},
                       {"FontName", "Verdana"}, {"FontHeight", -20},
                       {"FontStyle", 3},        {"FontColor", 0x0000FF}};
    const json empty = {{"Type", 131}, {"Rect", {200, 10, 239, 189}}};
    for (int product : {1, 3, 7}) {
        Store = std::make_unique<TCustomAlbumStorage>();
        QFile::remove(Dir.filePath(QStringLiteral("old.bak")));
        Import(Project({PlainSheet({text, empty}), PlainSheet({text})}, product));
        // A spine text is kept on top, above the other text.
        TRTFBox* spine = nullptr;
        TRTFBox* blank = nullptr;
        for (TLayer* layer : *Sheet()->Layers()) {
            (layer->Rotation() == 90 ? spine : blank) = dynamic_cast<TRTFBox*>(layer);
        }
        auto* second = dynamic_cast<TRTFBox*>(Layer(0, 1));
        ASSERT_TRUE(spine && blank && second);
        EXPECT_EQ(spine->Rotation(), 90);
        EXPECT_EQ(spine->Width(), 180);
        EXPECT_EQ(spine->Height(), 40);
        EXPECT_EQ(spine->Font().Name, QStringLiteral("Verdana"));
        EXPECT_EQ(spine->Font().Height, -20);
        EXPECT_EQ(spine->Font().Style, 3);
        EXPECT_EQ(spine->Font().Color, 0x0000FFu);
        const bool cover = product != 7;
        EXPECT_EQ(spine->Name(), cover ? QStringLiteral("%BACK%") : QString()) << product;
        EXPECT_EQ(spine->Transparent(), cover) << product;
        EXPECT_EQ(spine->Movable(), !cover) << product;
        EXPECT_EQ(spine->StayOnTop(), cover) << product;
        EXPECT_EQ(second->Name(), QString()) << product;
        EXPECT_FALSE(second->Transparent()) << product;
        EXPECT_FALSE(spine->InvalidContent());
        EXPECT_TRUE(blank->InvalidContent()) << product;
        Store.reset();
    }
}

TEST_F(ReaderV4Test, ABarcodeBoxKeepsTheSampleValue) {
    Import(Project({PlainSheet({{{"Type", 132},
                                 {"Rect", {10, 10, 209, 69}},
                                 {"Name", "%ENVELOPENUMBER%"},
                                 {"Barcode", 0x108},
                                 {"Ratio", 2.5},
                                 {"LineWidth", 3},
                                 {"Checksum", true},
                                 {"Slope", 0x201},
                                 {"Background", 0x00FF00}}})}));
    auto* box = dynamic_cast<TBarCodeBox*>(Layer());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Name(), QStringLiteral("%ENVELOPENUMBER%"));
    EXPECT_EQ(box->Value(), QStringLiteral("B1234567890C"));
    EXPECT_EQ(box->Barcode, 8);
    EXPECT_EQ(box->Slope, 1);
    EXPECT_EQ(box->Ratio, 2.5);
    EXPECT_EQ(box->LineWidth, 3);
    EXPECT_TRUE(box->Checksum);
    EXPECT_EQ(box->AlphaBackground, 0xFF00FF00u);
}

// A file that cannot be read to its end is refused with the byte where reading stopped; nothing is
// written, beside the old file or into it.
TEST_F(ReaderV4Test, AnUnknownLayerTypeOrACutFileIsRefusedAndNothingIsWritten) {
    // The first layer's type byte of a sheet without thumbnail and pages lies at 20 (header) + 69 (album)
    // + 16 (sheet) + 4 (thumbnail) + 4 (pages) + 4 (layers) = 117.
    json sheet = PlainSheet({{{"Type", 133}}});
    sheet["Pages"] = json::array();
    Write(Project({sheet}));
    try {
        Store->LoadFromFile(FileName, false);
        ADD_FAILURE();
    } catch (const EProjectDamaged& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("tipo de capa 133"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("byte 117"))) << e.Message().toStdString();
    }
    ExpectNothingWritten();

    // A layer box or a photo's crop beyond the reach of any sheet or photo (sums of such coordinates would
    // overflow when the box is drawn), or a box within reach but larger than any picture (drawn as it is
    // read, it would take a terabyte): refused where the rectangle starts, the box right after its type byte.
    const struct {
        json Layer;
        const char* Where;
    } farOut[] = {
        {{{"Type", 129}, {"Rect", {-1987207673, 0, 1987207729, 10}}}, "byte 118"},
        {{{"Type", 132}, {"Rect", {0, 0, 999999, 999999}}}, "byte 118"},
        {Photo({{"Format", "png"}, {"Width", 64}, {"Height", 64}}, {0, 0, 1987207729, 10}, 1), "byte "},
    };
    for (const auto& c : farOut) {
        json far = PlainSheet({c.Layer});
        far["Pages"] = json::array();
        Write(Project({far}));
        try {
            Store->LoadFromFile(FileName, false);
            ADD_FAILURE() << c.Layer.dump();
        } catch (const EProjectDamaged& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("rectángulo fuera de rango")))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.Where))) << e.Message().toStdString();
        }
        ExpectNothingWritten();
    }

    // A whole file, then cut inside the album, a page, a layer and the photo's picture block.
    const json photo = Photo({{"Format", "png"}, {"Width", 64}, {"Height", 64}}, {0, 0, 10, 10}, 1);
    Write(Project({PlainSheet({photo})}));
    const QByteArray whole = Original;
    for (const int cut : {40, 100, 130, 150, static_cast<int>(whole.size()) - 30}) {
        Original = whole.left(cut);
        QFile file(FileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Original);
        file.close();
        EXPECT_THROW(Store->LoadFromFile(FileName, false), EProjectDamaged) << cut;
        ExpectNothingWritten();
    }
}

TEST_F(ReaderV4Test, ADeclinedCancelledReadOnlyOrPreviewConversionChangesNoFile) {
    const json project =
        Project({PlainSheet({Photo({{"Format", "png"}, {"Width", 80}, {"Height", 60}}, {0, 0, 40, 30}, 1)}),
                 PlainSheet(json::array())});
    Write(project);

    Store->OnUpgrade = [](TCustomAlbumStorage*, bool& Cancel) { Cancel = true; };
    Store->LoadFromFile(FileName, false);
    ExpectNothingWritten();
    Store->OnUpgrade = nullptr;

    Store->OnLoadFromFileProgress = [this](TObjectStorage*, int64_t APosition, int64_t) {
        if (APosition > 100) {
            Store->Cancel();
        }
    };
    Store->LoadFromFile(FileName, false);
    EXPECT_TRUE(Store->Canceled());
    ExpectNothingWritten();
    Store->OnLoadFromFileProgress = nullptr;

    // Read-only: the conversion is there to look at, and goes with the store.
    Store->LoadFromFile(FileName, true);
    EXPECT_TRUE(Store->ReadOnly());
    EXPECT_EQ(Store->Album()->Sheets()->Count(), 2);
    EXPECT_FALSE(dynamic_cast<TFrameBox*>(Layer())->Empty());
    EXPECT_EQ(Bytes(FileName), Original);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("old.Qrv")});

    // A preview reads no pictures.
    Store = std::make_unique<TCustomAlbumStorage>();
    Store->SetPreview(true);
    Store->LoadFromFile(FileName, false);
    EXPECT_EQ(Store->Album()->Sheets()->Count(), 2);
    EXPECT_TRUE(dynamic_cast<TFrameBox*>(Layer())->Empty());
    EXPECT_EQ(Bytes(FileName), Original);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("old.Qrv")});
}

// The read-only conversion's temporary store is made in a folder made for it, which only this user may
// enter: never straight in the shared temporary folder, where another user could have planted its name.
TEST_F(ReaderV4Test, AConversionAsideIsMadeInAFolderOfItsOwn) {
    Write(Project({PlainSheet(json::array())}));
    QTemporaryDir shared;
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    QString folder;
    unsigned folderMode = 0;
    Store->OnLoadFromFileProgress = [&](TObjectStorage*, int64_t, int64_t) {
        if (folder.isEmpty()) {
            folder = QFileInfo(Store->FileName()).path();
            struct stat info {};
            folderMode = ::lstat(QFile::encodeName(folder).constData(), &info) == 0 ? info.st_mode : 0u;
        }
    };
    Store->LoadFromFile(FileName, true);
    if (savedTemp.isEmpty()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", savedTemp);
    }
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QFileInfo(folder).path(), shared.path()) << folder.toStdString();
    EXPECT_TRUE(S_ISDIR(folderMode));
    EXPECT_EQ(folderMode & 07777, 0700u);
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList())
        << "nothing left in the shared folder";
    EXPECT_EQ(Store->Album()->Sheets()->Count(), 1);
}

// A file that cannot be replaced (a read-only medium) is converted into the projects folder.
TEST_F(ReaderV4Test, AWriteProtectedFileIsConvertedIntoTheProjectsFolder) {
    const QString projects = Dir.filePath(QStringLiteral("projects"));
    ASSERT_TRUE(QDir().mkpath(projects));
    const QString saved = ProjectsFolder;
    ProjectsFolder = projects;
    Write(Project({PlainSheet(json::array())}, 5));
    ASSERT_EQ(::chmod(FileName.toLocal8Bit().constData(), 0444), 0);
    Store->LoadFromFile(FileName, false);
    ProjectsFolder = saved;
    EXPECT_EQ(Store->FileName(), QDir(projects).filePath(QStringLiteral("old.Qrv")));
    EXPECT_FALSE(Store->ReadOnly());
    EXPECT_EQ(Bytes(FileName), Original);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("old.Qrv")});
    EXPECT_EQ(QDir(projects).entryList(QDir::Files), QStringList{QStringLiteral("old.Qrv")});
    EXPECT_EQ(Store->Album()->ID(), 5);
}

}  // namespace
}  // namespace brv
