// labels: motors
// The headless layout command end to end on the demo catalogue of the build: a photo book of the demo
// style "Clásico" from generated photos, the same again with the same seed, the same style run by the other
// photo-book motors, and the failures it reports.
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Streams.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "BrevaneVersion.h"

namespace brv {
namespace {

class LayoutCommandTest : public ::testing::Test {
protected:
    LayoutCommandTest() {
        QDir(Dir.path()).mkpath(QStringLiteral("fotos"));
        // Landscape and portrait photos, four of five landscape.
        for (int i = 0; i < 30; ++i) {
            const bool landscape = i % 5 != 4;
            TIEBitmap bitmap(landscape ? 60 : 40, landscape ? 40 : 60);
            TImageEnIO io(&bitmap);
            TFileStreamEx file(Dir.filePath(QStringLiteral("fotos/foto%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                               fmCreate);
            io.SaveToStream(file, 3);
        }
    }

    // Runs the command with these arguments after the catalogue's; answers the exit code.
    int Run(const QStringList& AArguments, QString* AErrors = nullptr) {
        QProcess process;
        process.setProgram(QStringLiteral(BRV_LAYOUT_COMMAND));
        process.setArguments(QStringList{QStringLiteral("--catalogue"), QStringLiteral(BRV_SHARE_DIR)} +
                             AArguments);
        process.start();
        EXPECT_TRUE(process.waitForFinished(120000));
        if (AErrors != nullptr) {
            *AErrors = QString::fromUtf8(process.readAllStandardError());
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QStringList Book(const QString& AName, const QString& ASeed) {
        return {QStringLiteral("--product"), QStringLiteral("1"),
                QStringLiteral("--style"),   QStringLiteral("Styles\\clasico.xml"),
                QStringLiteral("--photos"),  Dir.filePath(QStringLiteral("fotos")),
                QStringLiteral("--out"),     Dir.filePath(AName + QStringLiteral(".Qrv")),
                QStringLiteral("--summary"), Dir.filePath(AName + QStringLiteral(".json")),
                QStringLiteral("--seed"),    ASeed,
                QStringLiteral("--work"),    Dir.filePath(QStringLiteral("trabajo"))};
    }
    QJsonObject Summary(const QString& AName) {
        QFile file(Dir.filePath(AName + QStringLiteral(".json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir Dir;
};

// The style fixes 20 pages: the first page, nine spreads and the last page, laid out from the photos.
TEST_F(LayoutCommandTest, MakesABookOfTheDemoStyleTheSameForTheSameSeed) {
    QString errors;
    ASSERT_EQ(Run(Book(QStringLiteral("a"), QStringLiteral("5")), &errors), 0) << errors.toStdString();
    ASSERT_EQ(Run(Book(QStringLiteral("b"), QStringLiteral("5")), &errors), 0) << errors.toStdString();
    const QJsonObject a = Summary(QStringLiteral("a"));
    EXPECT_EQ(a, Summary(QStringLiteral("b")));
    EXPECT_EQ(a.value(QStringLiteral("motor")).toString(), QStringLiteral("v2"));
    EXPECT_EQ(a.value(QStringLiteral("seed")).toInt(), 5);
    EXPECT_EQ(a.value(QStringLiteral("style")).toString(), QStringLiteral("Clásico"));
    EXPECT_EQ(a.value(QStringLiteral("numberOfPages")).toInt(), 20);
    EXPECT_EQ(a.value(QStringLiteral("photos")).toInt(), 30);
    const QJsonArray sheets = a.value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(sheets.size(), 11);
    EXPECT_EQ(sheets.first().toObject().value(QStringLiteral("layout")).toString(), QStringLiteral("primera-pagina"));
    EXPECT_EQ(sheets.last().toObject().value(QStringLiteral("layout")).toString(), QStringLiteral("ultima-pagina"));
    int used = 0;
    for (const QJsonValue& sheet : sheets) {
        used += static_cast<int>(sheet.toObject().value(QStringLiteral("photos")).toArray().size());
    }
    EXPECT_EQ(used, a.value(QStringLiteral("photosUsed")).toInt());
    EXPECT_GT(used, 20);

    // The project opens with the sheets the summary describes.
    TCustomAlbumStorage project;
    project.LoadFromFile(Dir.filePath(QStringLiteral("a.Qrv")), true);
    EXPECT_EQ(project.Album()->Sheets()->Count(), 11);
    EXPECT_EQ(project.Album()->ID(), 1);
    // Nothing of the run stays in the work folder's temporary projects.
    EXPECT_TRUE(QDir(Dir.filePath(QStringLiteral("trabajo/tmp"))).entryList(QDir::Files).isEmpty());
}

// The demo style with its "Motor" set to another motor, as a style file of the test folder.
TEST_F(LayoutCommandTest, RunsTheOtherPhotoBookMotorsOnTheProductsSheets) {
    QFile demo(QStringLiteral(BRV_SHARE_DIR "/Styles/clasico.xml"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QByteArray style = demo.readAll();
    ASSERT_TRUE(style.contains("<Motor>v2</Motor>"));
    // The product takes 20 to 100 pages in steps of 2, laid on the first page alone, spreads, and the last
    // page alone: N pages make N / 2 + 1 sheets. The style asks for 20 pages; --pages overrides it.
    struct TCase {
        const char* Motor;
        const char* Pages;
        int NumberOfPages;
    };
    for (const TCase& c : {TCase{"v1", nullptr, 20}, TCase{"OneOne", nullptr, 20}, TCase{"OneOne", "24", 24},
                           TCase{"v1", "28", 28}}) {
        const QString name = QStringLiteral("%1-%2").arg(QLatin1String(c.Motor)).arg(c.NumberOfPages);
        SCOPED_TRACE(name.toStdString());
        const QString styleFile = Dir.filePath(name + QStringLiteral(".xml"));
        QFile file(styleFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(style).replace("<Motor>v2</Motor>", "<Motor>" + QByteArray(c.Motor) + "</Motor>"));
        file.close();
        QStringList args = Book(name, QStringLiteral("3"));
        args[3] = styleFile;
        if (c.Pages != nullptr) {
            args << QStringLiteral("--pages") << QLatin1String(c.Pages);
        }
        QString errors;
        ASSERT_EQ(Run(args, &errors), 0) << errors.toStdString();
        const QJsonObject summary = Summary(name);
        EXPECT_EQ(summary.value(QStringLiteral("motor")).toString(), QLatin1String(c.Motor));
        EXPECT_EQ(summary.value(QStringLiteral("numberOfPages")).toInt(), c.NumberOfPages);
        const QJsonArray sheets = summary.value(QStringLiteral("sheets")).toArray();
        ASSERT_EQ(sheets.size(), c.NumberOfPages / 2 + 1);
        int pages = 0;
        int laidOut = 0;
        for (const QJsonValue& sheet : sheets) {
            pages += static_cast<int>(sheet.toObject().value(QStringLiteral("pages")).toArray().size());
            laidOut += sheet.toObject().value(QStringLiteral("layout")).isString() ? 1 : 0;
        }
        EXPECT_EQ(pages, c.NumberOfPages);
        EXPECT_EQ(sheets.first().toObject().value(QStringLiteral("pages")).toArray().size(), 1);
        EXPECT_EQ(sheets.last().toObject().value(QStringLiteral("pages")).toArray().size(), 1);
        // The motors report the templates they applied.
        EXPECT_GT(laidOut, 0);
        EXPECT_GT(summary.value(QStringLiteral("photosUsed")).toInt(), 0);
    }
}

TEST_F(LayoutCommandTest, ReportsFailures) {
    QString errors;
    QStringList args = Book(QStringLiteral("c"), QStringLiteral("1"));
    args[1] = QStringLiteral("999");
    EXPECT_EQ(Run(args, &errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("999"))) << errors.toStdString();
    EXPECT_EQ(Run({QStringLiteral("--product"), QStringLiteral("1")}, &errors), 2);
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("c.json"))));
}

}  // namespace
}  // namespace brv
