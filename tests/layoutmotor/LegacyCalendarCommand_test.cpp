// labels: motors legacycalendar wholeprogram
// The headless layout command with the demo calendar style of the older kind ("Calendar" motor) on the
// wall calendar: thirteen sheets, every photo placed once, and every sheet's calendar box painted.
#include "album/Album.Layers.ImageBox.h"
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
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "BrevaneVersion.h"

namespace brv {
namespace {

TEST(LegacyCalendarCommandTest, MakesAThirteenSheetCalendar) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("fotos"));
    // Thirteen photos, landscape and portrait.
    for (int i = 0; i < 13; ++i) {
        TIEBitmap bitmap(i % 3 == 0 ? 40 : 60, i % 3 == 0 ? 60 : 40);
        TImageEnIO io(&bitmap);
        TFileStreamEx file(dir.filePath(QStringLiteral("fotos/foto%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                           fmCreate);
        io.SaveToStream(file, 3);
    }
    QProcess process;
    process.setProgram(QStringLiteral(BRV_LAYOUT_COMMAND));
    process.setArguments({QStringLiteral("--catalogue"), QStringLiteral(BRV_SHARE_DIR),
                          QStringLiteral("--product"), QStringLiteral("5"), QStringLiteral("--style"),
                          QStringLiteral("Styles\\calendario.xml"), QStringLiteral("--photos"),
                          dir.filePath(QStringLiteral("fotos")), QStringLiteral("--out"),
                          dir.filePath(QStringLiteral("calendario.Qrv")), QStringLiteral("--summary"),
                          dir.filePath(QStringLiteral("calendario.json")), QStringLiteral("--seed"),
                          QStringLiteral("4"), QStringLiteral("--template-kind"), QStringLiteral("3"),
                          QStringLiteral("--work"), dir.filePath(QStringLiteral("trabajo"))});
    process.start();
    ASSERT_TRUE(process.waitForFinished(180000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    QFile json(dir.filePath(QStringLiteral("calendario.json")));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject summary = QJsonDocument::fromJson(json.readAll()).object();
    EXPECT_EQ(summary.value(QStringLiteral("motor")).toString(), QStringLiteral("Calendar"));
    EXPECT_EQ(summary.value(QStringLiteral("style")).toString(), QStringLiteral("Calendario sencillo"));
    const QJsonArray sheets = summary.value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(sheets.size(), 13);
    EXPECT_EQ(sheets.first().toObject().value(QStringLiteral("layout")).toString(),
              QStringLiteral("portada"));
    QSet<QString> placed;
    int photos = 0;
    for (const QJsonValue& sheet : sheets) {
        for (const QJsonValue& photo : sheet.toObject().value(QStringLiteral("photos")).toArray()) {
            placed.insert(photo.toString());
            ++photos;
        }
    }
    EXPECT_EQ(photos, 13);
    EXPECT_EQ(placed.size(), 13);
    EXPECT_EQ(summary.value(QStringLiteral("photosUsed")).toInt(), 13);

    // Every sheet's calendar box holds its painted month (the cover's, its year).
    TCustomAlbumStorage project;
    project.LoadFromFile(dir.filePath(QStringLiteral("calendario.Qrv")), true);
    ASSERT_EQ(project.Album()->Sheets()->Count(), 13);
    for (int i = 0; i < 13; ++i) {
        int calendars = 0;
        for (TLayer* layer : *project.Album()->Sheets()->Get(i)->Layers()) {
            auto* image = dynamic_cast<TImageBox*>(layer);
            calendars += image != nullptr && layer->Name() == QStringLiteral("Calendario") &&
                         image->ImageRef() != nullptr;
        }
        EXPECT_EQ(calendars, 1) << "sheet " << i;
    }
}

}  // namespace
}  // namespace brv
