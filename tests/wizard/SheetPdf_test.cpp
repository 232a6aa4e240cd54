// The product information sheet: its measures, its pages per variant, its file name, and the tool
// brevane-sheetpdf on the demo catalogue read back with pdfinfo and pdftotext.
// labels: productpage sheetpdf
// test-main: gui
#include "WizardFixture.h"

#include "album/Album.Storage.h"
#include "album/Album.h"
#include "wizard/ProductInfo.pdf.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace brv {
namespace {

// Checks product sheets from two sides: in process through the measuring, naming and writing
// functions, and from outside by running the command-line tool. Both ways end in a PDF on disk
// that pdfinfo counts and pdftotext turns into searchable text, so both programs must be
// installed. The fixture tests write into the temporary user data folder and may change the
// working catalogue, while the tool test runs without the fixture and passes catalogue and locale
// as arguments.
class SheetPdfTest : public TWizardTest {};

// The output of a program, or empty when it cannot run.
QString RunProgram(const QString& AProgram, const QStringList& AArguments, int* AExitCode = nullptr,
                   const QProcessEnvironment& AEnvironment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(AEnvironment);
    process.start(AProgram, AArguments);
    // False covers both a program that did not start and one still running after 120 seconds.
    // AExitCode is then left untouched, so callers must preset it to a value they do not expect.
    if (!process.waitForFinished(120000)) {
        return QString();
    }
    if (AExitCode != nullptr) {
        *AExitCode = process.exitCode();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfPages(const QString& AFile) {
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                              .match(RunProgram(QStringLiteral("pdfinfo"), {AFile}));
    // Without a "Pages:" line, as when pdfinfo cannot run or the PDF is missing, the result is -1,
    // which matches no expected page count.
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// 2482 / 300 * 25.4 is 210.143; times 4 is 840.57, which rounds to 841 quarters, or 210.25. 2480
// pixels give 209.97 and so 210.0.
TEST(SheetPdfMeasures, MillimetresAreRoundedToTheQuarter) {
    // 2482 pixels at 300 pixels per inch are 210.14 mm: printed 210.25.
    EXPECT_DOUBLE_EQ(TProductInfoPDF::Millimetres(2482, 300), 210.25);
    EXPECT_DOUBLE_EQ(TProductInfoPDF::Millimetres(2480, 300), 210.0);
    EXPECT_DOUBLE_EQ(TProductInfoPDF::Millimetres(1169, 300), 99.0);
    EXPECT_EQ(Format(QStringLiteral("%f"), {TProductInfoPDF::Millimetres(2482, 300)},
                     TFormatSettings::Create(QStringLiteral("es_ES"))),
              QStringLiteral("210,25"));
    // Design tenths of a millimetre at 300 pixels per inch.
    EXPECT_EQ(TProductInfoPDF::ToPixels(2645), 3124);
    // 40 tenths are 4 mm: 4 / 25.4 * 300 = 47.24, so 47 whole pixels.
    EXPECT_EQ(TProductInfoPDF::ToPixels(40), 47);
}

TEST(SheetPdfNames, NamesFromTheCatalogueAreSafeFileNames) {
    const struct {
        const char* Name;
        const char* File;
    } names[] = {
        {"Folleto plegado.pdf", "Folleto plegado.pdf"},
        {"../../etc/passwd.pdf", "_.._etc_passwd.pdf"},
        {"a/b\\c:d*e?f\"g<h>i|j.pdf", "a_b_c_d_e_f_g_h_i_j.pdf"},
        {"...", "producto"},
        {"", "producto"},
    };
    // Each forbidden character becomes one underscore and leading dots go, so "../../etc" ends as
    // "_.._etc". A name with nothing left falls back to "producto".
    for (const auto& name : names) {
        EXPECT_EQ(SanitizeFileName(QString::fromUtf8(name.Name)), QString::fromUtf8(name.File)) << name.Name;
    }
}

TEST_F(SheetPdfTest, AFoldedProductGivesThreePagesPerFoldAndASingleSheetTemplateTwo) {
    TProduct* leaflet = Find<TProduct>(12);
    EXPECT_EQ(ProductSheetFileName(*leaflet), QStringLiteral("Product0012.pdf"));
    const QString file = UserDataFolder + QStringLiteral("/folleto.pdf");
    WriteProductSheet(*leaflet, file);
    // Three folds of three pages each: information, front and back.
    EXPECT_EQ(PdfPages(file), 9);
    const QString text = RunProgram(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    // The folds in the product's order, each on its information page.
    const qsizetype tri = text.indexOf(QStringLiteral("Folleto plegado, Tríptico"));
    const qsizetype di = text.indexOf(QStringLiteral("Folleto plegado, Díptico"));
    const qsizetype cua = text.indexOf(QStringLiteral("Folleto plegado, Cuadríptico"));
    // indexOf gives -1 for a missing text, so this check anchors the chain: a missing later fold
    // also fails its comparison.
    EXPECT_GE(tri, 0);
    EXPECT_GT(di, tri);
    EXPECT_GT(cua, di);
    EXPECT_EQ(text.count(QStringLiteral("ANVERSO")), 3);
    EXPECT_EQ(text.count(QStringLiteral("REVERSO")), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("210,25 mm"))) << text.left(2000).toStdString();

    // A template of a single sheet has no back: the information page and the front.
    QFile::copy(leaflet->Template()->FileName(), UserDataFolder + QStringLiteral("/uno.Qrv"));
    // QFile::copy carries the source's permissions over, so a read-only template would give a copy
    // that Save could not write.
    QFile::setPermissions(UserDataFolder + QStringLiteral("/uno.Qrv"), QFile::ReadOwner | QFile::WriteOwner);
    {
        TCustomAlbumStorage store(UserDataFolder + QStringLiteral("/uno.Qrv"));
        TSheetList* sheets = store.Album()->Sheets();
        sheets->Delete(1);
        store.Save();
    }
    Sql(
        QStringLiteral("INSERT INTO FileResources (ID, Name, ContentFileCommit, CurrentFileCommit) VALUES "
                       "(990, 'uno.Qrv', 1, 1)"));
    Sql(QStringLiteral("UPDATE Products SET Template=990 WHERE ID=13"));
    // Entities already read would keep their old values, so the manager is rebuilt after the SQL,
    // which itself needs the old manager's connection. The installer goes first and comes back
    // last, as in the fixture. Look entities up again afterwards, as is done for product 13,
    // instead of reusing leaflet.
    FreeResourceInstaller();
    FreeEntityManager();
    InitEntityManager();
    CreateResourceInstaller();
    const QString single = UserDataFolder + QStringLiteral("/flyer.pdf");
    WriteProductSheet(*Find<TProduct>(13), single);
    EXPECT_EQ(PdfPages(single), 2);
}

TEST_F(SheetPdfTest, AFailedSheetLeavesNoFile) {
    // The mug's template is gone: nothing is written, and what was begun is removed.
    QFile::remove(UserDataFolder + QStringLiteral("/taza.pdf"));
    // The change must precede the first Find of product 8, or the entity could still hold its
    // template.
    Sql(QStringLiteral("UPDATE Products SET Template=NULL WHERE ID=8"));
    const QString file = UserDataFolder + QStringLiteral("/puzzle.pdf");
    EXPECT_ANY_THROW(WriteProductSheet(*Find<TProduct>(8), file));
    EXPECT_FALSE(QFile::exists(file));
}

TEST(SheetPdfTool, TheDemoLeafletReadsBackWithTheSpanishDecimalComma) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("folleto.pdf"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the tool run on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Preset to -1 so that a tool that never ran fails the check for 0.
    int exitCode = -1;
    RunProgram(QStringLiteral(BRV_SHEETPDF),
               {QStringLiteral("--catalogue"), QStringLiteral(BRV_SHARE_DIR), QStringLiteral("--product"),
                QStringLiteral("12"), QStringLiteral("--out"), file, QStringLiteral("--locale"),
                QStringLiteral("es_ES")},
               &exitCode, environment);
    ASSERT_EQ(exitCode, 0);
    EXPECT_EQ(PdfPages(file), 9);
    const QString text = RunProgram(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("210,25"))) << text.left(2000).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Tamaño final cerrado: 99,00 x 210,25 mm.")))
        << text.left(2000).toStdString();
    // An unknown product is refused.
    RunProgram(QStringLiteral(BRV_SHEETPDF),
               {QStringLiteral("--catalogue"), QStringLiteral(BRV_SHARE_DIR), QStringLiteral("--product"),
                QStringLiteral("999"), QStringLiteral("--out"), file},
               &exitCode, environment);
    // exitCode still holds 0 from the first run, so a 2 can only come from this one.
    EXPECT_EQ(exitCode, 2);
}

}  // namespace
}  // namespace brv
