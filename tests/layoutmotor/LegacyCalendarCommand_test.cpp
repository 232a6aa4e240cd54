// labels: motors legacycalendar wholeprogram
// test-main: gui
// The headless layout command with the demo calendar style of the older kind ("Calendar" motor) on the
// wall and the desk calendar: thirteen sheets, every photo placed once, every sheet's calendar box painted
// and named by its month, and the desk calendar's short day cells each showing its day number.
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "calendar/CalendarRenderLegacy.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"

#include <QDir>
#include <QFile>
#include <QImage>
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

constexpr int kWallCalendar = 5;
constexpr int kDeskCalendar = 6;

// A calendar of the demo style made by the headless command, thirteen photos, landscape and portrait.
class LegacyCalendarCommandTest : public ::testing::Test {
protected:
    // Runs the command for the product; false (with a failure) when it did not end well.
    bool Make(int AProduct) {
        QDir(Dir.path()).mkpath(QStringLiteral("fotos"));
        for (int i = 0; i < 13; ++i) {
            TIEBitmap bitmap(i % 3 == 0 ? 40 : 60, i % 3 == 0 ? 60 : 40);
            TImageEnIO io(&bitmap);
            TFileStreamEx file(
                Dir.filePath(QStringLiteral("fotos/foto%1.jpg").arg(i, 2, 10, QLatin1Char('0'))), fmCreate);
            io.SaveToStream(file, 3);
        }
        // The command starts the calendar with the coming January.
        Year = YearOf(Date()) + 1;
        QProcess process;
        process.setProgram(QStringLiteral(BRV_LAYOUT_COMMAND));
        process.setArguments(
            {QStringLiteral("--catalogue"), QStringLiteral(BRV_SHARE_DIR), QStringLiteral("--product"),
             QString::number(AProduct), QStringLiteral("--style"), QStringLiteral("Styles\\calendario.xml"),
             QStringLiteral("--photos"), Dir.filePath(QStringLiteral("fotos")), QStringLiteral("--out"),
             Project(), QStringLiteral("--summary"), Dir.filePath(QStringLiteral("calendario.json")),
             QStringLiteral("--seed"), QStringLiteral("4"), QStringLiteral("--template-kind"),
             QStringLiteral("3"), QStringLiteral("--work"), Dir.filePath(QStringLiteral("trabajo"))});
        process.start();
        EXPECT_TRUE(process.waitForFinished(180000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(YearOf(Date()) + 1, Year) << "the year turned during the run";
        return process.exitCode() == 0 && YearOf(Date()) + 1 == Year;
    }

    QString Project() const { return Dir.filePath(QStringLiteral("calendario.Qrv")); }

    QJsonObject Summary() const {
        QFile json(Dir.filePath(QStringLiteral("calendario.json")));
        EXPECT_TRUE(json.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(json.readAll()).object();
    }

    // The painted month of a sheet: its calendar box's picture, with the box's place on the sheet.
    static QImage CalendarPicture(TSheet& ASheet, TRect& ABounds) {
        for (TLayer* layer : *ASheet.Layers()) {
            auto* image = dynamic_cast<TImageBox*>(layer);
            if (image != nullptr && layer->Name() == QStringLiteral("Calendario") &&
                image->Image() != nullptr) {
                ABounds = layer->BoundRect();
                return image->Image()->ToQImage().convertToFormat(QImage::Format_RGB32);
            }
        }
        return QImage();
    }

    QTemporaryDir Dir;
    int Year = 0;
};

TEST_F(LegacyCalendarCommandTest, MakesAThirteenSheetCalendar) {
    for (const int product : {kWallCalendar, kDeskCalendar}) {
        SCOPED_TRACE(product);
        ASSERT_TRUE(Make(product));
        const QJsonObject summary = Summary();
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
        project.LoadFromFile(Project(), true);
        ASSERT_EQ(project.Album()->Sheets()->Count(), 13);
        for (int i = 0; i < 13; ++i) {
            TRect bounds;
            EXPECT_FALSE(CalendarPicture(*project.Album()->Sheets()->Get(i), bounds).isNull())
                << "sheet " << i;
        }
    }
}

// A calendar's sheets are named as its product names their pages: the cover "Portada", then the months.
// These names are what the sheet navigator shows and what the lab's pictures are labelled with.
TEST_F(LegacyCalendarCommandTest, SheetsAreNamedByTheirMonths) {
    const QStringList names = {
        QStringLiteral("Portada"),    QStringLiteral("Enero"),   QStringLiteral("Febrero"),
        QStringLiteral("Marzo"),      QStringLiteral("Abril"),   QStringLiteral("Mayo"),
        QStringLiteral("Junio"),      QStringLiteral("Julio"),   QStringLiteral("Agosto"),
        QStringLiteral("Septiembre"), QStringLiteral("Octubre"), QStringLiteral("Noviembre"),
        QStringLiteral("Diciembre")};
    // The catalogue as the command reads it, with a working copy of its own.
    QDir(Dir.path()).mkpath(QStringLiteral("catalogo"));
    InstallFolder = QStringLiteral(BRV_SHARE_DIR);
    UserDataFolder = Dir.filePath(QStringLiteral("catalogo"));
    InitEntityManager();
    for (const int product : {kWallCalendar, kDeskCalendar}) {
        SCOPED_TRACE(product);
        ASSERT_TRUE(Make(product));
        TProduct* entity = CatalogueManager->Find<TProduct>(product);
        ASSERT_NE(entity, nullptr);
        TCustomAlbumStorage project;
        project.LoadFromFile(Project(), true);
        QStringList labels;
        for (int i = 0; i < project.Album()->Sheets()->Count(); ++i) {
            labels << entity->GetPageNumbersStr(project.Album()->Sheets()->Get(i)->Pages()->GetPageNumbers(),
                                                true);
        }
        EXPECT_EQ(labels.join(QStringLiteral(", ")).toStdString(),
                  names.join(QStringLiteral(", ")).toStdString());
    }
    FreeEntityManager();
    UserDataFolder.clear();
    InstallFolder.clear();
}

// The desk calendar's month is short: 10 cm for photo and month. Every day of January, as the calendar
// engine lays the design out on the calendar box, shows its number in the box the engine gives it; the
// holiday names take only what the number leaves, so painting the month with holidays draws every number
// where and as it was drawn without them.
TEST_F(LegacyCalendarCommandTest, DeskCalendarMonthShowsEveryDayNumber) {
    ASSERT_TRUE(Make(kDeskCalendar));
    TCustomAlbumStorage project;
    project.LoadFromFile(Project(), true);
    TRect bounds;
    // Sheet 1 is the first month.
    const QImage picture = CalendarPicture(*project.Album()->Sheets()->Get(1), bounds);
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.size(), QSize(bounds.Width(), bounds.Height()));

    // The engine, set up as the motor sets it up for the album.
    TLegacyCalendarRender render;
    render.SetLOGPIXELSX(project.Album()->PixelsPerInch());
    render.SetLOGPIXELSY(project.Album()->PixelsPerInch());
    render.LoadFromFile(QStringLiteral(BRV_SHARE_DIR "/Styles/calendario.xml"));
    render.SetShowMoonDays(true);
    render.SetShowDayNames(true);
    render.SetID(1);
    render.SetWidth(bounds.Width());
    render.SetHeight(bounds.Height());
    render.SetDate(EncodeDate(Year, 1, 1));
    const std::vector<TLegacyDayCell> days = render.DayCells();
    ASSERT_EQ(days.size(), 31u);

    // The same month with the year's first holidays, painted at the same size.
    render.SetDayNames(std::make_shared<const THolidayTable>(std::vector<THolidayRecord>{
        {EncodeDate(Year, 1, 1), QStringLiteral("A\u00F1o Nuevo"), 1, 1},
        {EncodeDate(Year, 1, 6), QStringLiteral("Epifan\u00EDa del Se\u00F1or"), 1, 1},
        {EncodeDate(Year, 1, 17), QStringLiteral("San Antonio Abad"), 0, 5}}));
    render.Paint();
    const QImage named = render.Bitmap()->ToQImage().convertToFormat(QImage::Format_RGB32);

    // A pixel of the number: far from the cell's light grey (the numbers are dark grey or red).
    const QColor cellColour(0xEC, 0xEF, 0xF1);
    auto inkOf = [&](const QImage& AImage, const TRect& ABox) {
        int l = ABox.Right, t = ABox.Bottom, r = ABox.Left - 1, b = ABox.Top - 1, n = 0;
        for (int y = ABox.Top; y < ABox.Bottom; ++y) {
            for (int x = ABox.Left; x < ABox.Right; ++x) {
                const QColor c = QColor::fromRgb(AImage.pixel(x, y));
                if (std::abs(c.red() - cellColour.red()) + std::abs(c.green() - cellColour.green()) +
                        std::abs(c.blue() - cellColour.blue()) >
                    240) {
                    l = std::min(l, x);
                    r = std::max(r, x);
                    t = std::min(t, y);
                    b = std::max(b, y);
                    ++n;
                }
            }
        }
        return std::pair{n, r < l ? TRect() : TRect(l, t, r + 1, b + 1)};
    };
    const TRect page(0, 0, picture.width(), picture.height());
    for (int day = 1; day <= 31; ++day) {
        SCOPED_TRACE(day);
        const TLegacyDayCell& cell = days[day - 1];
        EXPECT_EQ(cell.Date, EncodeDate(Year, 1, day));
        TRect inside;
        ASSERT_TRUE(IntersectRect(inside, cell.Cell, page) && inside == cell.Cell);
        // The number's box lies in its cell, clear of the name area, and is at least a line of digits high.
        ASSERT_FALSE(cell.Number.IsEmpty());
        EXPECT_TRUE(IntersectRect(inside, cell.Number, cell.Cell) && inside == cell.Number);
        EXPECT_FALSE(IntersectRect(inside, cell.Number, cell.Names));
        EXPECT_GE(cell.Number.Height(), 12);
        // The number is there, in the picture of the project and in the one with the holidays.
        const auto [pixels, ink] = inkOf(picture, cell.Number);
        EXPECT_GT(pixels, 15) << "no number in the project's picture";
        const auto [namedPixels, namedInk] = inkOf(named, cell.Number);
        EXPECT_GT(namedPixels, 15) << "no number beside the holiday names";
        EXPECT_NEAR(namedInk.Left, ink.Left, 1);
        EXPECT_NEAR(namedInk.Top, ink.Top, 1);
        EXPECT_NEAR(namedInk.Right, ink.Right, 1);
        EXPECT_NEAR(namedInk.Bottom, ink.Bottom, 1);
    }
}

}  // namespace
}  // namespace brv
