// labels: motors
// The headless layout command end to end on the demo catalogue of the build: a photo book of the demo
// style "Clásico" from generated photos, the same again with the same seed, and the failures it reports.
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
