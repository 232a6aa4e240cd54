// labels: pdf
// The designer's copies of a project: the PDF copy (page size, what a page shows, checked with the poppler
// tools), the ruler pattern's ticks and picture, and the project emptied into a template.
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "mainwindow/main.ProjectCopies.h"
#include "platform/imagepack/IEBitmap.h"
#include "skin/Skin.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// A picture box of one colour over ABounds of ASheet.
TImageBox* AddColourBox(TCustomAlbumStorage& AStore, TSheet& ASheet, const TRect& ABounds, QRgb AColour) {
    // One flat colour, so a test can read any point well inside the box without caring how the
    // picture was scaled.
    QImage picture(40, 40, QImage::Format_RGB888);
    picture.fill(AColour);
    auto image = std::make_unique<TLayerImage>();
    ImageToIEBitmap(picture, *image);
    // The storage takes ownership of the image in the next step and leaves the unique_ptr empty,
    // so the plain pointer for the box has to be fetched first.
    TLayerImage* stored = image.get();
    AStore.AddObject(std::move(image));
    auto* box = TAlbumObject::Create<TImageBox>(&AStore);
    ASheet.Layers()->Add(box);
    box->SetImage(stored);
    box->SetBoundRect(ABounds);
    // Marks the box as having content. A box whose content is invalid is left out of the PDF page,
    // which the magenta box below relies on.
    box->SetInvalidContent(false);
    return box;
}

// Appends a sheet with the same bleed on all four sides. At 254 pixels per inch a millimetre is 10
// pixels, so sizes here read as tenths of a millimetre: 2000 is 200 mm.
TSheet* AddSheet(TCustomAlbumStorage& AStore, int AWidth, int AHeight, int ABleed) {
    TSheet* sheet = TAlbumObject::Create<TSheet>(&AStore);
    AStore.Album()->Sheets()->Add(sheet);
    sheet->SetWidth(AWidth);
    sheet->SetHeight(AHeight);
    sheet->SetPixelsPerInch(254);
    sheet->SetBleedLeft(ABleed);
    sheet->SetBleedTop(ABleed);
    sheet->SetBleedRight(ABleed);
    sheet->SetBleedBottom(ABleed);
    sheet->Layers();
    return sheet;
}

// Blocks for up to 60 seconds and returns what the program wrote to standard output. A program
// that does not start gives an empty string, which the callers notice in their own checks of the
// text or of the file it should have written.
QString RunProgram(const QString& AProgram, const QStringList& AArguments) {
    QProcess process;
    process.start(AProgram, AArguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The largest difference in any one colour channel, with alpha ignored. For example, (0, 0, 255)
// against (3, 1, 250) gives 5.
int Distance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The directory is declared before the storage and so outlives it. The storage is held by pointer
// because the template test replaces it for each product.
class ProjectCopiesTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TCustomAlbumStorage> Store;

    ProjectCopiesTest() {
        Store = std::make_unique<TCustomAlbumStorage>(Dir.filePath(QStringLiteral("libro.Qrv")));
        Store->Album()->SetPixelsPerInch(254);
    }
};

// Sheet 1: 2000 x 1000 with 30 pixels of bleed in light blue, a blue box, a hidden red one, a green product
// decoration and a magenta box without content. Sheet 2: smaller, white and turned.
TEST_F(ProjectCopiesTest, EveryPageIsItsSheetsBleedBoxWith2mmInTheSheetsColourWithOnlyVisibleContent) {
    TSheet* first = AddSheet(*Store, 2000, 1000, 30);
    first->SetAlphaColor(0xFF80C0FF);
    AddColourBox(*Store, *first, TRect(100, 100, 1000, 600), qRgb(0, 0, 255));
    AddColourBox(*Store, *first, TRect(1100, 100, 1900, 600), qRgb(255, 0, 0))->SetVisible(false);
    TImageBox* mask = AddColourBox(*Store, *first, TRect(100, 700, 1000, 950), qRgb(0, 255, 0));
    // The flag is added to the ones the box already has, so lyMask is the only thing that sets
    // this box apart from the blue one.
    mask->SetFlags(mask->Flags() | lyMask);
    AddColourBox(*Store, *first, TRect(1100, 700, 1900, 950), qRgb(255, 0, 255))->SetInvalidContent(true);
    TSheet* second = AddSheet(*Store, 1000, 800, 0);
    AddColourBox(*Store, *second, TRect(0, 0, 100, 100), qRgb(0, 0, 255));
    second->SetRotation(90);

    // 2000 + 2 x 30 bleed + 2 x 20 (2 mm at 254 ppi) = 2100 pixels: 595.3 points; 1100 pixels: 311.8.
    EXPECT_EQ(PDFPageArea(*first, 254), TRect(-50, -50, 2050, 1050));
    // The red, green and blue bytes of the first sheet's colour 0xFF80C0FF, whose leading FF is
    // the alpha.
    const QRgb sheetColour = qRgb(0x80, 0xC0, 0xFF);
    TIEBitmap page;
    RenderPDFPage(*first, 254, page);
    ASSERT_EQ(page.Width(), 2100);
    ASSERT_EQ(page.Height(), 1100);
    // The paper size is rounded to whole points: 2100 / 254 x 72 = 595.3 becomes 595, and 1100 /
    // 254 x 72 = 311.8 becomes 312.
    EXPECT_EQ(PDFPaperSize(page, 254), QSizeF(595, 312));
    const QImage picture = page.ToQImage();
    EXPECT_EQ(picture.pixel(10, 10), sheetColour) << "the sheet's colour where nothing covers the page";
    // The page starts at (-50, -50) of the sheet, so a sheet point lies 50 pixels further right
    // and down in the picture. Pixel (600, 400) is sheet point (550, 350), inside the blue box.
    // The next three points fall in the same way inside the red, green and magenta boxes, which
    // must not show.
    EXPECT_LE(Distance(picture.pixel(600, 400), qRgb(0, 0, 255)), 2) << "the blue box, moved by the area";
    EXPECT_EQ(picture.pixel(1550, 400), sheetColour) << "a hidden layer";
    EXPECT_EQ(picture.pixel(600, 875), sheetColour) << "a product decoration";
    EXPECT_EQ(picture.pixel(1550, 875), sheetColour) << "a layer without content";

    // The second sheet's own area, 1000 + 2 x 20 by 800 + 2 x 20, turned back (a quarter clockwise): its
    // top-left box ends at the top right of an upright page of 840 x 1040 pixels (238.1 x 294.8 points).
    EXPECT_EQ(PDFPageArea(*second, 254), TRect(-20, -20, 1020, 820));
    TIEBitmap turned;
    RenderPDFPage(*second, 254, turned);
    ASSERT_EQ(turned.Width(), 840);
    ASSERT_EQ(turned.Height(), 1040);
    EXPECT_EQ(PDFPaperSize(turned, 254), QSizeF(238, 295));
    const QImage upright = turned.ToQImage();
    // Before the turn the box covers 20 to 120 in both directions. A quarter clockwise on a page
    // 840 pixels wide moves it to 720 to 820 across and 20 to 120 down, so (780, 60) is inside it.
    EXPECT_LE(Distance(upright.pixel(840 - 20 - 40, 20 + 40), qRgb(0, 0, 255)), 2);
    // The top left corner, where the box would be without the turn, must show the plain white
    // sheet.
    EXPECT_EQ(upright.pixel(20 + 40, 20 + 40), qRgb(255, 255, 255));

    const QString pdf = PDFFileNameOf(Store->FileName());
    EXPECT_EQ(pdf, Dir.filePath(QStringLiteral("libro.pdf")));
    SaveAlbumAsPDF(*Store->Album(), pdf);

    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // Only the checks of the finished file need the tools. The page pictures have been compared
    // and the PDF has been written by now, so a skip loses none of that.
    if (pdfinfo.isEmpty() || pdftoppm.isEmpty()) {
        GTEST_SKIP() << "poppler-utils is not installed (scripts/setup installs it)";
    }
    // With a page range pdfinfo prints a size line for each page, and the two expressions for the
    // sizes look for those lines.
    const QString info = RunProgram(
        pdfinfo, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595 x 312 pts"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+238 x 295 pts"))))
        << info.toStdString();

    // The first page rasterised at 36 dots per inch against the page picture scaled to the same size.
    const QString prefix = Dir.filePath(QStringLiteral("page"));
    // With -singlefile pdftoppm adds no page number to the name, so the result is the prefix with
    // ".png".
    RunProgram(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("36"),
                          QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                          QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, prefix});
    const QImage raster = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(raster.isNull());
    // The page picture is forced to the raster's exact size, because the rounding of the paper
    // size may change the proportions slightly and the loop compares pixel by pixel.
    const QImage expected = picture.convertToFormat(QImage::Format_RGB32)
                                .scaled(raster.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int64_t total = 0;
    for (int y = 0; y < raster.height(); ++y) {
        for (int x = 0; x < raster.width(); ++x) {
            total += Distance(raster.pixel(x, y), expected.pixel(x, y));
        }
    }
    // An average over the whole page tolerates blurred edges but not a shifted, turned or missing
    // box. The 64-bit sum is converted before the division so that the fraction is kept.
    const double mean = double(total) / (raster.width() * raster.height());
    EXPECT_LT(mean, 6.0);
    // The point (600, 400) of the 2100 x 1100 page in raster coordinates. On a raster of 298 x 156
    // that is (85, 56).
    const QPoint blue(raster.width() * 600 / 2100, raster.height() * 400 / 1100);
    EXPECT_LE(Distance(raster.pixel(blue), qRgb(0, 0, 255)), 8);
}

// The directory "missing" is not there, and saving must raise an error and not create it.
TEST_F(ProjectCopiesTest, APdfThatCannotBeCreatedRaisesAndWritesNothing) {
    AddSheet(*Store, 200, 100, 0);
    const QString pdf = Dir.filePath(QStringLiteral("missing/libro.pdf"));
    EXPECT_ANY_THROW(SaveAlbumAsPDF(*Store->Album(), pdf));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(RulerPattern, TicksAtFineAndCoarseResolutions) {
    // Position is the distance from the centre in tenths of a millimetre, so 30 is 3 mm. Length
    // uses the same unit, and its sign chooses the side of the ruler line. In the picture test
    // below, positive ticks go down from the horizontal line and negative ones go up.
    struct {
        int Position, PixelsPerInch, Length;
        bool Red;
    } cases[] = {
        // Millimetres and their multiples, at any resolution.
        {0, 254, 100, false},
        {100, 254, 100, false},
        {-50, 254, 50, false},
        {30, 254, 10, false},
        {30, 150, 10, false},
        // 10 pixels a millimetre: 0.2, 0.4, 0.6, 0.8 mm red, 0.5 mm black, the rest no tick.
        {2, 254, -10, true},
        {4, 254, 10, true},
        {5, 254, -10, false},
        {6, 254, 10, true},
        {8, 254, -10, true},
        {-2, 254, -10, true},
        {-16, 254, 10, true},
        {1, 254, 0, false},
        {3, 254, 0, false},
        {7, 254, 0, false},
        {9, 254, 0, false},
        // 5 pixels a millimetre: only the half millimetre.
        {5, 150, -10, false},
        {-15, 150, -10, false},
        {2, 150, 0, false},
        {4, 150, 0, false},
        {8, 150, 0, false},
    };
    for (const auto& c : cases) {
        // Set again for every case, so a red tick cannot carry over into a case where the function
        // leaves the flag alone.
        bool red = false;
        EXPECT_EQ(RulerTickLength(c.Position, c.PixelsPerInch, red), c.Length)
            << c.Position << " " << c.PixelsPerInch;
        EXPECT_EQ(red, c.Red) << c.Position << " " << c.PixelsPerInch;
    }
}

TEST_F(ProjectCopiesTest, ThePatternPictureHasItsFrameTrimAreaAndRulers) {
    // The picture covers the bleeds: 1000 + 2 x 20 = 1040 by 600 + 2 x 20 = 640. The rulers cross
    // in its middle, (520, 320).
    TSheet* sheet = AddSheet(*Store, 1000, 600, 20);
    const QImage picture = RulerPatternPicture(*sheet, 1);
    ASSERT_EQ(picture.size(), QSize(1040, 640));
    const int cx = 520;
    const int cy = 320;
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 0)) << "the frame";
    EXPECT_EQ(picture.pixel(5, 5), qRgb(255, 0, 0)) << "the bleed";
    // A point above the centre line, since the long centimetre ticks run downwards from it and
    // would cover the white.
    EXPECT_EQ(picture.pixel(cx + 300, cy - 100), qRgb(255, 255, 255)) << "the trim area";
    EXPECT_EQ(picture.pixel(cx + 300, cy), qRgb(0, 0, 0)) << "the horizontal centre line";
    // At 10 pixels a millimetre: 0.2 mm up in red, 0.4 mm down in red, 0.5 mm up in black, 0.1 mm none.
    EXPECT_EQ(picture.pixel(cx + 2, cy - 1), qRgb(255, 0, 0));
    // Position 4 has a positive tick length, so its tick is below the line, while those for 2 and
    // 5 are above it.
    EXPECT_EQ(picture.pixel(cx + 4, cy + 1), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(cx + 5, cy - 1), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(cx + 1, cy - 1), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(cx + 1, cy + 1), qRgb(255, 255, 255));
    // A whole millimetre reaches 1 mm down; a centimetre 10 mm.
    EXPECT_EQ(picture.pixel(cx + 10, cy + 9), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(cx + 10, cy + 11), qRgb(255, 255, 255));
    // 100 pixels are 10 mm, a whole centimetre, whose tick is 100 pixels long and so still covers
    // 95.
    EXPECT_EQ(picture.pixel(cx + 100, cy + 95), qRgb(0, 0, 0));
    // The vertical ruler: 0.2 mm to the left in red.
    EXPECT_EQ(picture.pixel(cx - 1, cy + 2), qRgb(255, 0, 0));

    // At 150 pixels an inch only the half millimetre shows between the millimetres.
    sheet->SetPixelsPerInch(150);
    // Only the resolution changed, not the sheet's size in pixels, so the centre used below stays
    // the same. A millimetre is now 5.9 pixels, and a 0.2 mm step would be just 1.2.
    const QImage coarse = RulerPatternPicture(*sheet, 1);
    EXPECT_EQ(coarse.pixel(cx + 3, cy - 1), qRgb(0, 0, 0));        // 0.5 mm = 2.95 pixels
    EXPECT_EQ(coarse.pixel(cx + 1, cy - 1), qRgb(255, 255, 255));  // no 0.2 mm tick
    EXPECT_EQ(coarse.pixel(cx + 2, cy + 1), qRgb(255, 255, 255));  // no 0.4 mm tick
}

// One sheet starts with two boxes and the other with none, and both must end with exactly one. The
// sheets are changed in place, so the pointers taken before the call are used again after it.
TEST_F(ProjectCopiesTest, ThePatternReplacesEverySheetsContentByOnePictureOverTheBleeds) {
    TSheet* first = AddSheet(*Store, 1000, 600, 20);
    AddColourBox(*Store, *first, TRect(0, 0, 100, 100), qRgb(0, 0, 255));
    AddColourBox(*Store, *first, TRect(200, 0, 300, 100), qRgb(0, 0, 255));
    TSheet* second = AddSheet(*Store, 800, 800, 0);
    Store->Save(true);
    ApplyRulerPattern(*Store);
    for (TSheet* sheet : {first, second}) {
        ASSERT_EQ(sheet->Layers()->Count(), 1);
        auto* box = dynamic_cast<TImageBox*>(sheet->Layers()->Get(0));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->BoundRect(), sheet->BleedBox());
        EXPECT_FALSE(box->InvalidContent());
        EXPECT_EQ(sheet->AlphaColor(), 0xFFA0A0A0u);
        ASSERT_NE(box->Image(), nullptr);
        // The picture is as wide as the box in pixels, so it is drawn unscaled: 1000 + 2 x 20 =
        // 1040 for the first sheet and 800 for the second, which has no bleed.
        EXPECT_EQ(box->Image()->Width(), sheet->BleedBox().Width());
    }
}

TEST_F(ProjectCopiesTest, TheTemplateKeepsLockedBackgroundAndPlaceholderLayersOrEmptiesEverySheet) {
    EXPECT_EQ(TemplateFileNameOf(Store->FileName(), QStringLiteral("/p")), QStringLiteral("/p/$libro.Qrv"));
    // The product's ID selects the treatment: with 5 every layer goes, with 500 the layers stay
    // and only their contents are cleared.
    for (int product : {5, 500}) {
        Store =
            std::make_unique<TCustomAlbumStorage>(Dir.filePath(QStringLiteral("libro%1.Qrv").arg(product)));
        Store->Album()->SetID(product);
        TSheet* sheet = AddSheet(*Store, 1000, 600, 0);
        auto add = [&](const QString& AName, TLayerFlags AFlags) {
            auto* box = TAlbumObject::Create<TFrameBox>(Store.get());
            sheet->Layers()->Add(box);
            box->SetBoundRect(TRect(0, 0, 100, 100));
            box->SetName(AName);
            // Adds to the box's default flags. Together with the border of 30 set next, this shows
            // later which boxes were cleared and which were left alone.
            box->SetFlags(box->Flags() | AFlags);
            box->SetBorder(30);
            return box;
        };
        TFrameBox* photo = add(QStringLiteral("playa.jpg"), 0);
        TFrameBox* placeholder = add(QStringLiteral("%FOTO%"), 0);
        TFrameBox* locked = add(QStringLiteral("marco.jpg"), lyLocked);
        TFrameBox* background = add(QStringLiteral("fondo.jpg"), lyBackground);
        Store->Save(true);
        const QString file = Dir.filePath(QStringLiteral("$libro%1.Qrv").arg(product));
        // The open project itself is emptied as well as written to the new file, so the checks
        // below read the same sheet.
        SaveAlbumAsTemplate(*Store, file);
        EXPECT_TRUE(QFile::exists(file)) << product;
        if (product == 5) {
            EXPECT_EQ(sheet->Layers()->Count(), 0);
            // The sheet has no layers left, so the four box pointers must not be used for this
            // product.
            continue;
        }
        ASSERT_EQ(sheet->Layers()->Count(), 4);
        // An ordinary photo loses its name and border. The %FOTO% placeholder keeps its name but
        // loses its border. The locked and the background box keep theirs.
        EXPECT_EQ(photo->Name(), QString());
        EXPECT_EQ(photo->Border(), 0);
        EXPECT_EQ(placeholder->Name(), QStringLiteral("%FOTO%"));
        EXPECT_EQ(placeholder->Border(), 0);
        EXPECT_EQ(locked->Name(), QStringLiteral("marco.jpg"));
        EXPECT_EQ(locked->Border(), 30);
        EXPECT_EQ(background->Border(), 30);
    }
}

}  // namespace
}  // namespace brv
