// labels: motors
// Motor "v2" on its own thread, on small product templates built here: which sheets are skipped, which
// layout template a sheet gets (density, distribution and orientation rules, the lone candidate, the
// mirrored one-page template), which photo each box takes, the border, the page count reached, the events,
// and the clean ends of unusual runs (no photos, a sheet without area, a failed import).
#include "layoutmotor/Assistant.Motor.V2.h"

#include "layoutmotor/Assistant.Motor.Headless.h"
#include "layoutmotor/Assistant.Motor.Summary.h"

#include "MotorFixture.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "core/StorageLock.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Streams.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <sched.h>
#include <vector>

namespace brv {
namespace {

using motortest::TMotorTest;

// Pages are 1000 x 1000 side by side; boxes are given in sheet coordinates.
constexpr TRect kLandscape{100, 100, 700, 500};
constexpr TRect kPortrait{100, 100, 500, 700};

struct TSheetSpec {
    // Page number and category of each page.
    std::vector<std::pair<int, int>> Pages;
    // Photo boxes of the product template on this sheet.
    std::vector<TRect> Boxes = {};
    int Flags = 7;
    // The width of every page (0: no area).
    int PageWidth = 1000;
};

class MotorV2Test : public TMotorTest {
protected:
    // A product template of these sheets at 254 pixels per inch with the page-count limits given.
    QString ProductTemplate(const std::vector<TSheetSpec>& ASheets, int AMin = 0, int AMax = 0, int AMul = 0,
                            int ABorder = 0, TAlphaColor ABorderColor = 0) {
        const QString name = Dir.filePath(QStringLiteral("Product%1.Qrv").arg(++FTemplates));
        TCustomAlbumStorage store(name);
        TAlbum* album = store.Album();
        album->SetPixelsPerInch(254);
        album->SetPageNumberFirst(1);
        album->SetNumberOfPagesMin(AMin);
        album->SetNumberOfPagesMax(AMax);
        album->SetNumberOfPagesMul(AMul);
        for (const TSheetSpec& spec : ASheets) {
            auto* sheet = TAlbumObject::Create<TSheet>(&store);
            sheet->SetParent(album);
            album->Sheets()->Add(sheet);
            sheet->SetPixelsPerInch(254);
            sheet->SetWidth(1000 * static_cast<int>(spec.Pages.size()));
            sheet->SetHeight(1000);
            sheet->SetFlags(spec.Flags);
            int left = 0;
            for (const auto& [number, category] : spec.Pages) {
                auto* page = TAlbumObject::Create<TPage>(&store);
                page->SetParent(sheet);
                page->SetBoundRect({left, 0, left + spec.PageWidth, 1000});
                page->SetNumber(number);
                page->SetCategory(category);
                sheet->Pages()->Add(page);
                left += 1000;
            }
            for (const TRect& rect : spec.Boxes) {
                auto* box = TAlbumObject::Create<TFrameBox>(&store);
                box->SetBoundRect(rect);
                box->SetBorder(ABorder);
                box->SetAlphaColor(ABorderColor);
                sheet->Layers()->Add(box);
            }
        }
        album->ReNumberPages(0);
        store.Save();
        return name;
    }
    // A layout template file with one 100 x 100 page per category and photo boxes in template pixels,
    // and its catalogue row.
    void Layout(int AID, const QString& AName, const std::vector<int>& ACategories,
                const std::vector<TRect>& ABoxes) {
        AddTemplate(AID, AName, ACategories, 0, 0, true, ABoxes);
    }
    // The style's "Layouts" element for these templates.
    static QString Layouts(const QStringList& ANames) {
        QString items;
        for (const QString& name : ANames) {
            items += QStringLiteral("<Item Name='%1' File='%2'/>").arg(name, LayoutName(name));
        }
        return QStringLiteral("<Layouts>%1</Layouts>").arg(items);
    }
    // Landscape ('L', 30 x 20) and portrait ('P', 20 x 30) photos, named f0.png, f1.png, ...
    void Photos(TAssistantv2& AMotor, const QString& AOrientations) {
        Frames::TFrameList photos;
        for (int i = 0; i < AOrientations.size(); ++i) {
            const bool landscape = AOrientations[i] == u'L';
            TIEBitmap bitmap(landscape ? 30 : 20, landscape ? 20 : 30);
            TImageEnIO io(&bitmap);
            const QString name = Dir.filePath(QStringLiteral("f%1.png").arg(i));
            {
                TFileStreamEx file(name, fmCreate);
                io.SaveToStream(file, 8);
            }
            photos.Add(std::make_unique<Frames::TFrame>(name));
        }
        AMotor.SetFrames(photos);
    }
    // Reads the style, sets the template and runs the motor to its end.
    void Run(TAssistantv2& AMotor, const QString& AStyle, const QString& ATemplate) {
        AMotor.Read(Parse(AStyle.toUtf8().constData()));
        AMotor.SetTemplateFileName(ATemplate);
        AMotor.Start();
        AMotor.WaitFor();
    }
    // The photo file names (without folder) of the sheet's photo boxes, in layer order; "-" for an empty
    // box.
    static QStringList BoxPhotos(TAssistantv2& AMotor, int ASheet) {
        QStringList result;
        TLayerList* layers = AMotor.Album()->Sheets()->Get(ASheet)->Layers();
        for (int i = 0; i < layers->Count(); ++i) {
            if (auto* box = dynamic_cast<TFrameBox*>(layers->Get(i)); box != nullptr && !box->Background()) {
                result << (box->FrameRef() != nullptr ? QFileInfo(box->Name()).fileName()
                                                      : QStringLiteral("-"));
            }
        }
        return result;
    }
    // The seeded "Dorada" run: a first page, ASpreads inner spreads and a last page.
    THeadlessLayout DoradaRun(const QStringList& APhotos, const QString& AOut, int ASpreads = 1);
    QStringList TemporaryProjects() const {
        return QDir(UserDataFolder + QStringLiteral("/tmp"))
            .entryList({QStringLiteral("*.Qrv")}, QDir::Files);
    }

    QTemporaryDir Dir;

private:
    int FTemplates = 0;
    bool FDoradaLayouts = false;
};

// A style whose Category lists 4 (inner pages) and whose ratio is given.
QString Style(const QString& AMore = QString()) {
    return QStringLiteral("<Estilo><Motor>v2</Motor><Category>4</Category>%1</Estilo>").arg(AMore);
}

// Box k takes the first photo of its orientation among the next m - k photos, else the first one; a
// photo it passes stays for the next box or sheet.
TEST_F(MotorV2Test, EachBoxTakesAPhotoOfItsOrientationFromTheNextOnes) {
    const struct {
        const char* name;
        std::vector<TRect> boxes;
        const char* photos;
        QStringList sheet0;
        QStringList sheet1;
    } cases[] = {
        // P, L, L boxes and L, L, P photos: the first box scans all three and takes the portrait one.
        {"portrait-first", {kPortrait, kLandscape, kLandscape}, "LLP", {"f2.png", "f0.png", "f1.png"}, {}},
        // Two portrait boxes and L, L, P: the first box scans two photos, finds no portrait one and takes
        // the first; the portrait photo waits for the next sheet.
        {"scan-bound", {kPortrait, kPortrait}, "LLP", {"f0.png", "f1.png"}, {"f2.png", "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString product = ProductTemplate({{{{1, 4}}, c.boxes}, {{{2, 4}}, c.boxes}});
        TAssistantv2 motor;
        Photos(motor, QString::fromLatin1(c.photos));
        Run(motor, Style(), product);
        ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
        EXPECT_EQ(BoxPhotos(motor, 0), c.sheet0);
        if (!c.sheet1.isEmpty()) {
            EXPECT_EQ(BoxPhotos(motor, 1), c.sheet1);
        }
    }
}

// A photo cut short while it is copied into the project is left out as a damaged photo is: its box takes it
// by name with no picture, the run says which photo and why, and the rest of the book is made.
TEST_F(MotorV2Test, APhotoCutShortAsItIsCopiedIsLeftOutAndTheBookIsMade) {
    const QString product = ProductTemplate({{{{1, 4}}, {kLandscape, kLandscape, kLandscape}}});
    TAssistantv2 motor;
    Photos(motor, QStringLiteral("LLL"));
    const QString cut = Dir.filePath(QStringLiteral("f1.png"));
    motor.OnImportFrames = [&](TCustomAssistant*, int APercent) {
        // Its report comes once its size is taken and before it is copied.
        if (APercent == 67) {
            QFile::resize(cut, 10);
        }
    };
    Run(motor, Style(), product);
    ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
    EXPECT_EQ(BoxPhotos(motor, 0), (QStringList{"f0.png", "f1.png", "f2.png"}));
    EXPECT_EQ(motor.Message(),
              QStringLiteral("La foto «%1» no se ha podido leer y queda fuera del libro: el archivo "
                             "ha cambiado mientras se copiaba (se ha acortado o se ha sustituido "
                             "por otro).")
                  .arg(QDir::toNativeSeparators(cut)));
    TLayerList* layers = motor.Album()->Sheets()->Get(0)->Layers();
    std::vector<bool> pictured;
    for (int i = 0; i < layers->Count(); ++i) {
        if (auto* box = dynamic_cast<TFrameBox*>(layers->Get(i)); box != nullptr && !box->Background()) {
            pictured.push_back(box->Frame() != nullptr && !box->Frame()->IsEmpty());
        }
    }
    EXPECT_EQ(pictured, (std::vector<bool>{true, false, true}));
}

// The choice among several templates follows the rules; a lone candidate is taken unexamined.
TEST_F(MotorV2Test, TemplateChoiceFollowsTheRules) {
    Layout(7001, QStringLiteral("dos-apaisadas"), {4}, {{10, 10, 60, 40}, {10, 50, 60, 80}});
    Layout(7002, QStringLiteral("tres-verticales"), {4},
           {{10, 10, 30, 50}, {40, 10, 60, 50}, {70, 10, 90, 50}});
    Layout(7003, QStringLiteral("una"), {4}, {{10, 10, 60, 40}});
    Layout(7004, QStringLiteral("doble"), {4, 4}, {{10, 10, 60, 40}, {110, 10, 160, 40}, {110, 50, 160, 90}});
    Layout(7005, QStringLiteral("cruzada"), {4, 4},
           {{10, 10, 90, 90}, {110, 10, 190, 40}, {80, 50, 120, 90}});
    const struct {
        const char* name;
        QStringList layouts;
        const char* more;
        std::vector<std::pair<int, int>> pages;
        const char* photos;
        // The template the only sheet (the album's last) gets; empty for none.
        const char* chosen;
        int boxes;
    } cases[] = {
        // The last sheet needs as many boxes as photos left (3 boxes fail for 2 photos); with R3 the two
        // landscape boxes do not suit two portrait photos either: no template, and the run fails with the
        // two photos left out.
        {"r3-rejects", {"dos-apaisadas", "tres-verticales"}, "", {{1, 4}}, "PP", "", 0},
        {"r3-off-accepts",
         {"dos-apaisadas", "tres-verticales"},
         "<R3>0</R3>",
         {{1, 4}},
         "PP",
         "dos-apaisadas",
         2},
        // A lone template is taken whatever the rules say.
        {"lone-candidate", {"tres-verticales"}, "", {{1, 4}}, "PP", "tres-verticales", 3},
        // A two-page template never suits a one-page sheet.
        {"two-pages-on-one", {"doble", "una"}, "", {{1, 4}}, "L", "una", 1},
        // A one-page template on a two-page sheet counts its boxes twice and is mirrored.
        {"one-page-mirrored", {"doble", "una"}, "", {{1, 4}, {2, 4}}, "LL", "una", 2},
        // A box over both pages of a template would put a photo across the fold: the template that the
        // other rules take for three photos is not offered, and the mirrored one of two boxes is too few.
        {"across-the-fold", {"cruzada", "una"}, "", {{1, 4}, {2, 4}}, "LLL", "", 0},
        // Density: at most RatioMax boxes per page on a listed sheet.
        {"density", {"dos-apaisadas", "una"}, "<RatioMax>1</RatioMax><R3>0</R3>", {{1, 4}}, "L", "una", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAssistantv2 motor;
        motor.SetSeed(7);
        Photos(motor, QString::fromLatin1(c.photos));
        Run(motor, Style(QString::fromLatin1(c.more) + Layouts(c.layouts)), ProductTemplate({{c.pages}}));
        const auto applied = motor.AppliedLayouts();
        EXPECT_EQ(applied.count(0) ? applied.at(0) : QString(), QString::fromLatin1(c.chosen));
        if (c.boxes == 0) {
            EXPECT_EQ(
                motor.FatalExceptionMessage(),
                QStringLiteral("No se han podido colocar %1 de las %1 fotos: la maquetación no se ha hecho.")
                    .arg(std::strlen(c.photos)));
            continue;
        }
        ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
        EXPECT_EQ(BoxPhotos(motor, 0).size(), c.boxes);
    }
}

// With Pages 1, a one-page sheet of another page number is left alone: no layout, no photos, no notice;
// two-page sheets are always filled. Each placed photo and each filled sheet is reported in order, the
// sheet with the store's lock let go.
TEST_F(MotorV2Test, PagesListSkipsOtherOnePageSheetsAndEventsFollowThePlacing) {
    Layout(7101, QStringLiteral("una"), {4}, {{10, 10, 60, 40}});
    const QString product = ProductTemplate({{{{1, 4}}, {kLandscape}},
                                             {{{2, 4}}, {kLandscape}},
                                             {{{3, 4}, {4, 4}}, {kLandscape}},
                                             {{{5, 4}}, {}}});
    TAssistantv2 motor;
    Photos(motor, QStringLiteral("LLL"));
    std::vector<int> current;
    std::vector<int> totals;
    std::vector<int> sheets;
    motor.OnImage = [&](const QString&, int ACurrent, int ATotal) {
        current.push_back(ACurrent);
        totals.push_back(ATotal);
    };
    motor.OnSheet = [&](TCustomAssistant* ASender, TSheet* ASheet) {
        // The handler may take the store's lock (to draw the sheet): the motor has let go of it.
        TStorageLock lock(*ASender->Storage());
        sheets.push_back(static_cast<TAssistantv2*>(ASender)->Album()->Sheets()->IndexOf(ASheet));
    };
    Run(motor, Style(QStringLiteral("<Pages>1</Pages>") + Layouts({QStringLiteral("una")})), product);
    ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
    EXPECT_EQ(sheets, (std::vector<int>{0, 2}));
    EXPECT_EQ(BoxPhotos(motor, 0), QStringList{QStringLiteral("f0.png")});
    EXPECT_EQ(BoxPhotos(motor, 1), QStringList{QStringLiteral("-")});
    EXPECT_EQ(BoxPhotos(motor, 2), (QStringList{QStringLiteral("f1.png"), QStringLiteral("f2.png")}));
    EXPECT_EQ(motor.AppliedLayouts().count(1), 0u);
    EXPECT_EQ(current, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(totals, (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(motor.PlacedFrames(), 3);
}

TEST_F(MotorV2Test, BorderOnlyWithABorderColour) {
    const struct {
        const char* style;
        int border;
        TAlphaColor color;
    } cases[] = {
        {"<Border>30</Border>", 7, 0xFFFF0000},                                     // the template's stays
        {"<Border>30</Border><BorderColor>#FFFFFF</BorderColor>", 30, 0xFFFFFFFF},  // 3 mm at 254 ppi
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const QString product = ProductTemplate({{{{1, 4}}, {kLandscape}}}, 0, 0, 0, 7, 0xFFFF0000);
        TAssistantv2 motor;
        Photos(motor, QStringLiteral("L"));
        Run(motor, Style(QString::fromLatin1(c.style)), product);
        ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
        auto* box = dynamic_cast<TFrameBox*>(motor.Album()->Sheets()->Get(0)->Layers()->Get(0));
        ASSERT_NE(box, nullptr);
        EXPECT_NE(box->FrameRef(), nullptr);
        EXPECT_EQ(box->Border(), c.border);
        EXPECT_EQ(box->AlphaColor(), c.color);
    }
}

// Photos used up on the third sheet with a free page count: the count is the last page of that sheet,
// at least NumberOfPagesMin and raised to a multiple of NumberOfPagesMul; the album follows. The run starts
// the album at the pages the photos need at RatioMax per page (20 at the default 10; 32 at 0.1, grown from
// the template's 30 by one more sheet of its last kind).
TEST_F(MotorV2Test, PageCountReachedSetsTheAlbum) {
    const auto sheets = [](const std::vector<int>& ASizes) {
        std::vector<TSheetSpec> result;
        int number = 1;
        for (int size : ASizes) {
            TSheetSpec spec;
            for (int i = 0; i < size; ++i) {
                spec.Pages.push_back({number++, 4});
            }
            spec.Boxes = {kLandscape};
            result.push_back(spec);
        }
        return result;
    };
    const struct {
        const char* name;
        std::vector<int> sheetPages;
        int min, max, mul;
        const char* style;
        int expected;
    } cases[] = {
        {"up-to-the-least", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 20, 60, 4, "", 20},
        {"next-multiple", {10, 10, 2, 2, 2, 2, 2}, 20, 60, 4, "<RatioMax>0,1</RatioMax>", 24},
        {"fixed-count", {2, 2, 2, 2, 2}, 10, 10, 2, "", 10},
        {"no-step", {2, 2, 2, 2, 2}, 2, 60, 0, "", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAssistantv2 motor;
        Photos(motor, QStringLiteral("LLL"));
        Run(motor, Style(QString::fromLatin1(c.style)),
            ProductTemplate(sheets(c.sheetPages), c.min, c.max, c.mul));
        ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
        EXPECT_EQ(motor.Album()->NumberOfPages(), c.expected);
    }
}

// A free page count grows by the product's step until the sheets take every photo: a book of 4 to 10 pages
// in steps of 2 whose sheets hold 1, 2, 2, 2, 2 and 1 boxes takes 4 photos on 4 pages (1 + 2 + 1), 7 on 8
// (1 + 2 + 2 + 2 and the last page's box empty) and 10 on 10; 11 are more than its largest count holds, and
// the run names the photo left out.
TEST_F(MotorV2Test, AFreePageCountGrowsUntilEveryPhotoIsPlaced) {
    // The spreads are the inner sheets that the page count adds and removes.
    std::vector<TSheetSpec> sheets = {{{{1, 4}}, {kLandscape}, sfBleedBackground}};
    for (int number = 2; number < 10; number += 2) {
        sheets.push_back({{{number, 4}, {number + 1, 4}}, {kLandscape, {1100, 100, 1700, 500}}});
    }
    sheets.push_back({{{10, 4}}, {kLandscape}, sfBleedBackground});
    const QString product = ProductTemplate(sheets, 4, 10, 2);
    const struct {
        int Photos;
        int Pages;  // 0: the run fails
        int Placed;
    } cases[] = {{4, 4, 4}, {7, 8, 7}, {10, 10, 10}, {11, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Photos);
        TAssistantv2 motor;
        Photos(motor, QString(c.Photos, u'L'));
        Run(motor, Style(), product);
        if (c.Pages == 0) {
            EXPECT_EQ(
                motor.FatalExceptionMessage(),
                QStringLiteral("No se han podido colocar 1 de las %1 fotos: la maquetación no se ha hecho.")
                    .arg(c.Photos));
            continue;
        }
        ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
        EXPECT_EQ(motor.Album()->NumberOfPages(), c.Pages);
        QStringList placed;
        for (int i = 0; i < motor.Album()->Sheets()->Count(); ++i) {
            placed << BoxPhotos(motor, i);
        }
        placed.removeAll(QStringLiteral("-"));
        EXPECT_EQ(placed.size(), c.Placed);
    }
}

// A book of a first page (category 3), inner spreads (category 4, counted) and a last page (category 5), the
// first and last page with a template of one box each; the spreads' templates take 4 (two boxes a page,
// mirrored), 8 (four a page, mirrored), 5 and 6 photos. The style plans APages pages, the two alone not
// counted.
class MotorV2BookTest : public MotorV2Test {
protected:
    MotorV2BookTest() {
        const TRect a{5, 5, 45, 45}, b{55, 5, 95, 45}, c{5, 55, 45, 95}, d{55, 55, 95, 95};
        // The same place on the template's second page.
        const auto right = [](const TRect& ARect) {
            return TRect{ARect.Left + 100, ARect.Top, ARect.Right + 100, ARect.Bottom};
        };
        Layout(501, QStringLiteral("primera"), {3}, {{20, 20, 80, 80}});
        Layout(502, QStringLiteral("ultima"), {5}, {{20, 20, 80, 80}});
        Layout(503, QStringLiteral("dos"), {4}, {a, b});
        Layout(504, QStringLiteral("cuatro"), {4}, {a, b, c, d});
        Layout(505, QStringLiteral("cinco"), {4, 4},
               {{10, 10, 90, 90}, right(a), right(b), right(c), right(d)});
        Layout(506, QStringLiteral("seis"), {4, 4}, {a, b, c, right(a), right(b), right(c)});
    }
    static QString BookStyle(int APages) {
        return Style(
            QStringLiteral("<RatioMin>1</RatioMin><RatioMax>4</RatioMax><NumberOfPages>%1</NumberOfPages>"
                           "<FixNumberOfPages>2</FixNumberOfPages><FixNumberOfFrames>2</FixNumberOfFrames>"
                           "<R3>false</R3>")
                .arg(APages) +
            Layouts({QStringLiteral("primera"), QStringLiteral("ultima"), QStringLiteral("dos"),
                     QStringLiteral("cuatro"), QStringLiteral("cinco"), QStringLiteral("seis")}));
    }
    // The product's template: the first page, ASpreads spreads and the last page, without photo boxes of
    // their own; its page count runs from AMin to AMax in steps of AMul.
    QString Book(int ASpreads, int AMin = 0, int AMax = 0, int AMul = 0) {
        std::vector<TSheetSpec> sheets{{{{1, 3}}}};
        for (int i = 0; i < ASpreads; ++i) {
            sheets.push_back({{{2 + 2 * i, 4}, {3 + 2 * i, 4}}});
        }
        sheets.push_back({{{2 + 2 * ASpreads, 5}}});
        return ProductTemplate(sheets, AMin, AMax, AMul);
    }
    // Runs the motor on the book of APages pages with APhotos landscape photos; the photos are given after
    // the style is read, as the wizard gives them.
    void RunBook(TAssistantv2& AMotor, int APages, int APhotos, const QString& ATemplate) {
        AMotor.Read(Parse(BookStyle(APages).toUtf8().constData()));
        Photos(AMotor, QString(APhotos, u'L'));
        AMotor.SetTemplateFileName(ATemplate);
        AMotor.Start();
        AMotor.WaitFor();
    }
    // The pages ("2 y 3") of the sheets that show no photo.
    static QStringList WithoutPhotos(TAssistantv2& AMotor) {
        QStringList result;
        for (int i = 0; i < AMotor.Album()->Sheets()->Count(); ++i) {
            QStringList photos = BoxPhotos(AMotor, i);
            photos.removeAll(QStringLiteral("-"));
            if (photos.isEmpty()) {
                TPageList* pages = AMotor.Album()->Sheets()->Get(i)->Pages();
                result << QStringLiteral("%1 y %2").arg(pages->Get(0)->Number()).arg(pages->Last()->Number());
            }
        }
        return result;
    }
};

// 41 photos in 24 pages: the 39 of the eleven spreads fill nine of them at most (ten take 40 at the least),
// so two spreads stay without photos, no more, and the run names them; the other photos are all placed.
// Choosing each spread by the rules alone used to leave a third one empty, and say nothing.
TEST_F(MotorV2BookTest, TheFewestSpreadsStayWithoutPhotosAndTheRunNamesThem) {
    const QString product = Book(11);
    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        TAssistantv2 motor;
        motor.SetSeed(seed);
        RunBook(motor, 24, 41, product);
        ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
        const QStringList without = WithoutPhotos(motor);
        EXPECT_EQ(without.size(), 2) << without.join(QStringLiteral(", ")).toStdString();
        for (const QString& pages : without) {
            EXPECT_TRUE(
                motor.Message().contains(QStringLiteral("Las páginas %1 se quedan sin fotos").arg(pages)))
                << motor.Message().toStdString();
        }
        EXPECT_EQ(motor.Message().count(QStringLiteral("sin fotos")), 2) << motor.Message().toStdString();
        EXPECT_EQ(motor.PlacedFrames(), 41);
    }
}

// The style asks for 4 pages; the product takes no fewer than 6, so the album has two spreads and the rules
// plan the 8 photos between the first and the last page for both: 4 and 4. Planned for the style's 4 pages,
// the first spread took all 8 and the second stayed empty before the last page's photo.
TEST_F(MotorV2BookTest, AFixedPageCountThatTheProductRaisesIsPlannedForTheAlbumsPages) {
    TAssistantv2 motor;
    motor.SetSeed(7);
    RunBook(motor, 4, 10, Book(2, 6, 10, 2));
    ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
    EXPECT_EQ(motor.Album()->NumberOfPages(), 6);
    EXPECT_TRUE(WithoutPhotos(motor).isEmpty())
        << WithoutPhotos(motor).join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(BoxPhotos(motor, 1).size(), 4);
    EXPECT_EQ(BoxPhotos(motor, 2).size(), 4);
    EXPECT_EQ(motor.PlacedFrames(), 10);
}

// More photos than the book's places: 10 pages, 8 of them free with at most 4 photos a page, and one photo on
// each outer page: 34 places, so 50 photos are 16 too many, and the failed run says so, however many it had
// left when it gave up.
TEST_F(MotorV2BookTest, AFailedRunCountsThePhotosThatDoNotFit) {
    TAssistantv2 motor;
    motor.SetSeed(7);
    RunBook(motor, 10, 50, Book(4));
    EXPECT_EQ(motor.FatalExceptionMessage(),
              QStringLiteral("No se han podido colocar 16 de las 50 fotos: la maquetación no se ha hecho."));
}

// The most photos a page takes, from the style's templates: "cuatro" holds 4 on its one page; a spread of
// "cinco" or "seis" holds 5 or 6 over its two pages (3 a page at most), "dos" 2 and the outer pages 1 each.
TEST_F(MotorV2BookTest, PlacesPerPageComeFromTheTemplates) {
    TAssistantv2 motor;
    motor.Read(Parse(BookStyle(24).toUtf8().constData()));
    EXPECT_EQ(motor.PlacesPerPage(), 4);
}

// Unusual runs end cleanly, with a message for the caller; a failed run leaves no temporary project.
TEST_F(MotorV2Test, UnusualRunsEndCleanly) {
    {
        SCOPED_TRACE("no photos");
        TAssistantv2 motor;
        Photos(motor, QString());
        int sheets = 0;
        motor.OnSheet = [&](TCustomAssistant*, TSheet*) { ++sheets; };
        Run(motor, Style(), ProductTemplate({{{{1, 4}}, {kLandscape}}, {{{2, 4}}, {kLandscape}}}, 2, 10, 1));
        ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
        EXPECT_FALSE(motor.Message().isEmpty());
        EXPECT_EQ(sheets, 0);
        EXPECT_EQ(motor.Album()->NumberOfPages(), 2);
    }
    {
        SCOPED_TRACE("page without area");
        Layout(7201, QStringLiteral("una"), {4}, {{10, 10, 60, 40}});
        TSheetSpec narrow{{{1, 4}}, {kLandscape}};
        narrow.PageWidth = 0;
        TAssistantv2 motor;
        Photos(motor, QStringLiteral("L"));
        Run(motor, Style(Layouts({QStringLiteral("una")})), ProductTemplate({narrow}));
        ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
        EXPECT_FALSE(motor.Message().isEmpty());
        EXPECT_EQ(motor.AppliedLayouts().size(), 0u);
        EXPECT_EQ(BoxPhotos(motor, 0), QStringList{QStringLiteral("f0.png")});
    }
    {
        SCOPED_TRACE("photo gone");
        TAssistantv2 motor;
        Photos(motor, QStringLiteral("LL"));
        QFile::remove(Dir.filePath(QStringLiteral("f1.png")));
        Run(motor, Style(), ProductTemplate({{{{1, 4}}, {kLandscape}}}));
        EXPECT_TRUE(motor.FatalException());
        EXPECT_EQ(motor.Album(), nullptr);
        EXPECT_TRUE(TemporaryProjects().isEmpty());
    }
}

// The seeded run of the golden summary below: a first page, one spread and a last page, three templates
// of one or two boxes for the spread and one for each outer page, product 3 with a fixed page count of 4.
THeadlessLayout MotorV2Test::DoradaRun(const QStringList& APhotos, const QString& AOut, int ASpreads) {
    const int pageCount = 2 + 2 * ASpreads;
    const QString style = Dir.filePath(
        ASpreads == 1 ? QStringLiteral("dorada.xml") : QStringLiteral("dorada%1.xml").arg(pageCount));
    THeadlessLayout run;
    run.Product = 3;
    run.Style = style;
    run.Photos = APhotos;
    run.Out = AOut;
    run.Seed = 42;
    std::vector<TSheetSpec> sheets{{{{1, 3}}}};
    for (int i = 0; i < ASpreads; ++i) {
        sheets.push_back({{{2 + 2 * i, 4}, {3 + 2 * i, 4}}});
    }
    sheets.push_back({{{pageCount, 5}}});
    run.Template = ProductTemplate(sheets, pageCount, pageCount, 2);
    if (QFile::exists(style)) {
        return run;
    }
    if (!FDoradaLayouts) {
        FDoradaLayouts = true;
        Layout(7301, QStringLiteral("primera"), {3}, {{10, 10, 60, 40}});
        Layout(7302, QStringLiteral("ultima"), {5}, {{10, 10, 40, 60}});
        Layout(7303, QStringLiteral("dos"), {4}, {{10, 10, 60, 40}, {10, 50, 60, 80}});
        Layout(7304, QStringLiteral("una"), {4}, {{10, 10, 60, 40}});
        Layout(7305, QStringLiteral("panoramica"), {4, 4}, {{10, 10, 190, 90}});
    }
    {
        QFile file(style);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral("<Estilo><Name>Dorada</Name><Motor>v2</Motor><Category>4</Category>"
                           "<RatioMin>1</RatioMin><RatioMax>4</RatioMax><NumberOfPages>%2</NumberOfPages>"
                           "<FixNumberOfPages>2</FixNumberOfPages><FixNumberOfFrames>2</FixNumberOfFrames>"
                           "%1</Estilo>")
                .arg(Layouts({QStringLiteral("primera"), QStringLiteral("ultima"), QStringLiteral("dos"),
                              QStringLiteral("una"), QStringLiteral("panoramica")}))
                .arg(pageCount)
                .toUtf8());
    }
    return run;
}

// Each sheet has exactly one template the rules accept, so the summary follows from the rules alone:
//   sheet 0 (category 3): "primera" is the only candidate; its landscape box takes f0;
//   sheet 1 (categories 4, 4; 5 photos left, 4 expected over the 2 counted pages): "dos" (two landscape
//     boxes, mirrored: 4) gives exactly the 4 expected photos, all landscape; "una" (2) falls short of
//     them and "panoramica" (1 box on 2 pages) of the density; the four boxes take f1..f4 in layer order;
//   sheet 2 (category 5): "ultima" is the only candidate; its portrait box takes f5.
// Product 3 has a fixed page count, so the album keeps the template's 4 pages.
TEST_F(MotorV2Test, SeededRunMatchesTheGoldenSummary) {
    TAssistantv2 photos;
    Photos(photos, QStringLiteral("LLLLLP"));
    QStringList files;
    for (const auto& frame : photos.Frames()) {
        files << frame->FileName();
    }
    const QJsonObject summary =
        RunHeadlessLayout(DoradaRun(files, Dir.filePath(QStringLiteral("dorada.Qrv"))));
    QFile golden(QStringLiteral(BRV_LAYOUT_GOLDEN "/motor_v2_seed42.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QJsonObject expected = QJsonDocument::fromJson(golden.readAll()).object();
    EXPECT_EQ(summary, expected) << QJsonDocument(summary).toJson().toStdString();
    EXPECT_TRUE(TemporaryProjects().isEmpty());
}

// The boxes are drawn side by side, the next sheets are laid out while a sheet is drawn and each commit is
// written behind the run: the project must not depend on that. The seeded run on one processor and on every
// processor gives the same file, byte for byte, with textured photos that are scaled both down and up into
// their boxes; once on the short book, once on a book of more sheets than are laid out ahead of their
// drawing, so that sheets are drawn and committed while later ones are laid out.
TEST_F(MotorV2Test, TheProjectDoesNotDependOnTheProcessorsAndItsSummaryReadsNoPictures) {
    // Landscape photos but for the last page's: the sixth of the short book and the last of the long one.
    QStringList files;
    for (int i = 0; i < 27; ++i) {
        const bool landscape = i != 5 && i != 26;
        const int scale = i % 2 == 0 ? 24 : 3;  // larger and smaller than the boxes
        TIEBitmap picture(landscape ? 50 * scale : 30 * scale, landscape ? 30 * scale : 50 * scale, ie24RGB);
        uint32_t seed = 977u * (i + 1);
        for (int y = 0; y < picture.Height(); ++y) {
            uint8_t* row = picture.Scanline(y);
            for (int x = 0; x < 3 * picture.Width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                row[x] = uint8_t((x / 7 + y / 5 + (seed >> 27)) & 0xFF);
            }
        }
        TImageEnIO io(&picture);
        files << Dir.filePath(QStringLiteral("t%1.jpg").arg(i));
        TFileStreamEx file(files.back(), fmCreate);
        io.SaveToStream(file, 3);
    }
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    const auto project = [&](const cpu_set_t& AProcessors, const QStringList& APhotos, int ASpreads,
                             const QString& AName) {
        sched_setaffinity(0, sizeof AProcessors, &AProcessors);
        const QString out = Dir.filePath(AName);
        RunHeadlessLayout(DoradaRun(APhotos, out, ASpreads));
        sched_setaffinity(0, sizeof all, &all);
        QFile file(out);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const QStringList six = files.mid(0, 6);
    const QByteArray alone = project(one, six, 1, QStringLiteral("uno.Qrv"));
    const QByteArray every = project(all, six, 1, QStringLiteral("todos.Qrv"));
    EXPECT_TRUE(alone == every) << "1 processor: " << alone.size() << " bytes, " << CPU_COUNT(&all)
                                << " processors: " << every.size() << " bytes";
    {
        QStringList book = files;
        book.removeAt(5);
        const QByteArray bookAlone = project(one, book, 12, QStringLiteral("libro-uno.Qrv"));
        const QByteArray bookEvery = project(all, book, 12, QStringLiteral("libro-todos.Qrv"));
        EXPECT_TRUE(bookAlone == bookEvery) << "1 processor: " << bookAlone.size() << " bytes, "
                                            << CPU_COUNT(&all) << " processors: " << bookEvery.size() << " bytes";
        EXPECT_GT(bookAlone.size(), alone.size());  // the book was made, with more photos
        QFile::remove(Dir.filePath(QStringLiteral("libro-uno.Qrv")));
        QFile::remove(Dir.filePath(QStringLiteral("libro-todos.Qrv")));
    }
    files = six;

    // The summary reads the boxes' places and photos from the project, not their pictures, which are most
    // of the file.
    const auto bytesRead = [] {
        QFile io(QStringLiteral("/proc/self/io"));
        EXPECT_TRUE(io.open(QIODevice::ReadOnly));
        for (const QByteArray& line : io.readAll().split('\n')) {
            if (line.startsWith("rchar:")) {
                return line.mid(6).trimmed().toLongLong();
            }
        }
        return -1LL;
    };
    TLayoutRun run;
    run.Photos = files;
    const qint64 before = bytesRead();
    const QJsonObject summary = LayoutSummary(Dir.filePath(QStringLiteral("uno.Qrv")), run);
    const qint64 read = bytesRead() - before;
    EXPECT_EQ(summary.value(QStringLiteral("photosUsed")).toInt(), 6);
    EXPECT_GT(alone.size(), 6 * 400 * 200 * 3);
    EXPECT_LT(read, alone.size() / 4) << read << " of " << alone.size() << " bytes read";
}

}  // namespace
}  // namespace brv
