// Proof printing: the printed-page count and the places, the sheet picture fitted into a place, the
// preview's texts, and a real print to a PDF file read back with the system's PDF tools.
// labels: printing
// test-main: gui
#include "designer/PrintPreview.h"
#include "DesignerFixture.h"
#include "rtl/Math.h"

#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace brv {
namespace {

using designertest::TDesignerProject;

// Runs a system tool and returns its standard output; the tool must be there (scripts/setup installs it).
QString RunTool(const QString& ATool, const QStringList& AArguments) {
    const QString program = QStandardPaths::findExecutable(ATool);
    EXPECT_FALSE(program.isEmpty()) << ATool.toStdString() << " is needed (scripts/setup installs it)";
    // The expectation above only records the failure and runs on, since a fatal assertion cannot
    // be used in a function that returns a value. This return keeps an empty program name from
    // being started.
    if (program.isEmpty()) {
        return QString();
    }
    QProcess process;
    process.start(program, AArguments);
    // The limit is in milliseconds, so a hanging tool fails the test after a minute instead of
    // blocking the run.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Decoded as UTF-8 because the footers compared later contain "á".
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Provides a project that AddSheets fills with sheets of one flat colour each. A test can then
// sample a single pixel in the preview or the printed page and tell from Colour which sheet was
// drawn there.
class PrintPreviewTest : public ::testing::Test {
protected:
    // Runs once before the first test of this fixture; the preview's messages and footers are
    // compared as text below.
    static void SetUpTestSuite() { designertest::LoadProgramTexts(); }

    // ACount sheets of 300 x 200 pixels, each one colour of its own, one page each.
    void AddSheets(int ACount) {
        for (int i = 0; i < ACount; ++i) {
            TSheet* sheet = Project.AddSheet(300, 200);
            Project.AddPage(sheet, TRect(0, 0, 300, 200), i + 1);
            Project.AddColourBox(sheet, TRect(0, 0, 300, 200), Colour(i));
        }
    }
    static QRgb Colour(int AIndex) {
        // For the indices 0 to 8 used here the red parts are at least 22 apart, more than the
        // tolerances of the colour checks, so a sheet drawn in the wrong place is noticed. Sheet
        // 8, for example, gets red 560 % 256 = 48, green 255 - 240 = 15 and blue 920 % 256 = 152.
        return qRgb((AIndex * 70) % 256, 255 - (AIndex * 30) % 256, (AIndex * 110 + 40) % 256);
    }

    TDesignerProject Project;
};

TEST_F(PrintPreviewTest, EightSheetsToAPrintedPage) {
    struct TCase {
        int Sheets;
        int Pages;
        int OnLastPage;
    };
    for (const TCase& c : {TCase{0, 0, 0}, TCase{8, 1, 8}, TCase{9, 2, 1}, TCase{17, 3, 1}}) {
        // A project of its own for each case, as the sheets would otherwise add up from case to
        // case.
        TDesignerProject project;
        for (int i = 0; i < c.Sheets; ++i) {
            project.AddSheet(100, 100);
        }
        TPrintPreview preview;
        preview.SetAlbum(project.Album());
        EXPECT_EQ(preview.PageCount(), c.Pages) << c.Sheets;
        // With no sheets this asks for page -1, which has to give 0 rather than fail. For 17
        // sheets it asks for page 2, which holds 17 - 16 = 1 sheet.
        EXPECT_EQ(preview.SheetsOnPage(c.Pages - 1), c.OnLastPage) << c.Sheets;
    }
}

TEST_F(PrintPreviewTest, SheetPictureFitsThePlace) {
    // A square sheet in a place of 90 x 63: drawn 63 square, centred, white left and right.
    TSheet* square = Project.AddSheet(100, 100);
    Project.AddColourBox(square, TRect(0, 0, 100, 100), qRgb(255, 0, 0));
    QImage picture = SheetPicture(*square, 90, 63);
    ASSERT_EQ(picture.size(), QSize(90, 63));
    // The square leaves 90 - 63 = 27 columns, about 13 on each side, so x = 10 and x = 80 lie just
    // outside it.
    EXPECT_EQ(picture.pixel(10, 31), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(80, 31), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(45, 31), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(45, 1), qRgb(255, 0, 0));

    // A landscape sheet turned by 90 degrees fills the place in the turned direction: 63 high, 32 wide.
    TSheet* turned = Project.AddSheet(200, 100);
    // Turned, the sheet counts as 100 x 200. Without the turn it would be drawn 90 x 45 and leave
    // the rows 2 and 60 white, so those two samples prove the rotation.
    turned->SetRotation(90);
    Project.AddColourBox(turned, TRect(0, 0, 200, 100), qRgb(0, 0, 255));
    picture = SheetPicture(*turned, 90, 63);
    EXPECT_EQ(picture.pixel(45, 2), qRgb(0, 0, 255));
    EXPECT_EQ(picture.pixel(45, 60), qRgb(0, 0, 255));
    EXPECT_EQ(picture.pixel(20, 31), qRgb(255, 255, 255));

    // A decoration (flag bit 8) is drawn even with its content marked invalid; another layer is not.
    TSheet* marked = Project.AddSheet(100, 100);
    Project.AddColourBox(marked, TRect(0, 0, 50, 100), qRgb(0, 255, 0), lyMask)->SetInvalidContent(true);
    Project.AddColourBox(marked, TRect(50, 0, 100, 100), qRgb(255, 0, 0))->SetInvalidContent(true);
    // The picture has the sheet's own size, so the sample points are sheet coordinates: x = 20
    // falls in the decoration and x = 80 in the other box.
    picture = SheetPicture(*marked, 100, 100);
    EXPECT_EQ(picture.pixel(20, 50), qRgb(0, 255, 0));
    EXPECT_EQ(picture.pixel(80, 50), qRgb(255, 255, 255));
}

TEST_F(PrintPreviewTest, EmptyAlbumShowsAndPrintsNothing) {
    TPrintPreviewDlg dialog;
    dialog.SetAlbum(Project.Album());
    dialog.show();
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("PrintBtn"))->isEnabled());
    EXPECT_TRUE(dialog.PagePicture(0).isNull());
    EXPECT_TRUE(dialog.InfoText().contains(QStringLiteral("nada que imprimir")))
        << dialog.InfoText().toStdString();
    int asked = 0;
    // Counts each dialog that opens and accepts it, so a print dialog opened by mistake shows up
    // as a count instead of waiting for input.
    TScriptedDialogs script([&](QDialog&) { return ++asked, int(QDialog::Accepted); });
    // Called directly because a click on the disabled button would not reach the handler; the
    // handler itself must refuse an empty album.
    dialog.PrintBtnClick();
    EXPECT_EQ(asked, 0);
}

TEST_F(PrintPreviewTest, PreviewPageShowsItsPositionAndFooter) {
    AddSheets(9);
    TPrintPreviewDlg dialog;
    dialog.SetAlbum(Project.Album());
    dialog.resize(600, 800);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("PageNumber"))->text(), QStringLiteral("1 / 2"));
    EXPECT_FALSE(dialog.PagePicture(0).isNull());
    EXPECT_TRUE(dialog.PagePicture(1).isNull());  // built when first shown
    dialog.findChild<QPushButton*>(QStringLiteral("LastPageBtn"))->click();
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("PageNumber"))->text(), QStringLiteral("2 / 2"));
    // The page index counts from 0, while the footer and the page field count from 1.
    EXPECT_EQ(dialog.Preview().FooterText(1), QStringLiteral("Página 2 de 2"));
    // Place 0 of page 2 holds sheet 8; place 1 stays white.
    const QImage page = dialog.PagePicture(1);
    const int w = page.width();
    const int h = page.height();
    // Places are laid out on an A4 page in tenths of a millimetre, 2100 x 2970. Half a place, 450
    // x 315, is added to its corner to sample the centre. On a picture 420 wide, place 0 is
    // sampled at 420 * 550 / 2100 = 110.
    const QPoint place0(MulDiv(w, 100 + 450, 2100), MulDiv(h, 90 + 315, 2970));
    const QPoint place1(MulDiv(w, 1100 + 450, 2100), MulDiv(h, 90 + 315, 2970));
    const QColor expected(Colour(8));
    const QColor got(page.pixel(place0));
    EXPECT_NEAR(got.red(), expected.red(), 3);
    EXPECT_NEAR(got.green(), expected.green(), 3);
    EXPECT_NEAR(got.blue(), expected.blue(), 3);
    EXPECT_EQ(page.pixel(place1), qRgb(255, 255, 255));
}

TEST_F(PrintPreviewTest, TwoCopiesToPdfPrintEachPageTwiceInTurn) {
    AddSheets(9);
    TPrintPreviewDlg dialog;
    dialog.SetAlbum(Project.Album());
    const QString file = Project.Dir.filePath(QStringLiteral("proof.pdf"));
    // Stands in for the user in the print dialog: output goes to a PDF file with two copies, and
    // the dialog is accepted. The settings are made on the dialog's own printer, which is the one
    // the print uses.
    TScriptedDialogs script([&](QDialog& ADialog) {
        auto* print = dynamic_cast<QPrintDialog*>(&ADialog);
        EXPECT_NE(print, nullptr);
        QPrinter* printer = print->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        printer->setCopyCount(2);
        return int(QDialog::Accepted);
    });
    dialog.PrintBtnClick();
    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    // Nine sheets make two pages, and two copies make four. The word boundary keeps a count such
    // as 40 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\b")))) << info.toStdString();
    // The copies of a page follow each other, 1 1 2 2, and not the whole set twice, 1 2 1 2.
    const QString expectedFooters[] = {QStringLiteral("Página 1 de 2"), QStringLiteral("Página 1 de 2"),
                                       QStringLiteral("Página 2 de 2"), QStringLiteral("Página 2 de 2")};
    for (int page = 1; page <= 4; ++page) {
        // The tool counts pages from 1; the same number as first and last page extracts just that
        // one, and "-" sends the text to standard output.
        const QString text = RunTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                      QString::number(page), file, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(expectedFooters[page - 1])) << page << ": " << text.toStdString();
    }
    // The first printed page rasterised: each place shows its sheet's colour.
    const QString prefix = Project.Dir.filePath(QStringLiteral("page"));
    // The tool writes its picture to a file named after the prefix and the page number, so the
    // returned text is not needed.
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
             QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), file, prefix});
    QImage raster(prefix + QStringLiteral("-1.png"));
    ASSERT_FALSE(raster.isNull());
    // Used only for its page geometry, at the same 40 dots per inch as the raster. The print is
    // laid out within the printable area, so the places below are scaled to that area and shifted
    // by its corner, not measured from the paper's edge.
    QPrinter a4;
    a4.setPageSize(QPageSize(QPageSize::A4));
    a4.setResolution(40);
    const QRect area = a4.pageLayout().paintRectPixels(40);
    // The first printed page is full, so place n shows sheet n.
    for (int place = 0; place < 8; ++place) {
        const TPoint corner = TPrintPreview::PrintPos()[place];
        const QPoint centre(area.left() + MulDiv(area.width(), corner.X + 450, 2100),
                            area.top() + MulDiv(area.height(), corner.Y + 315, 2970));
        const QColor got(raster.pixel(centre));
        const QColor expected(Colour(place));
        // Wider than the tolerance of 3 in the preview test, since the colour has gone through the
        // PDF and a coarse raster, but still below the gap of 24 between the red parts of these
        // eight sheets.
        EXPECT_NEAR(got.red(), expected.red(), 12) << place;
        EXPECT_NEAR(got.green(), expected.green(), 12) << place;
        EXPECT_NEAR(got.blue(), expected.blue(), 12) << place;
    }
}

}  // namespace
}  // namespace brv
