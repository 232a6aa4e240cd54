// labels: motors
// The calendar motors on their own thread: the running date through the sheets (sheet items, the default
// item, week pages of the weekly product), the layout of a sheet's page numbers, month or categories, the
// calendar pictures (JPEG when opaque, PNG with transparency), photos in the other boxes, and how a run
// ends: without photos, with a bad date rule, with the legacy renderer missing, or destroyed while it runs.
#include "layoutmotor/Assistant.Motor.Calendar.h"

#include "MotorFixture.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Products.h"
#include "layoutmotor/Assistant.Motor.Factory.h"
#include "core/StorageLock.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace brv {
namespace {

using motortest::TMotorTest;

// What the motor asked of its renderer for one picture.
struct TPainted {
    bool Week = false;
    TDateTime Date = 0;
    int Page = 0;
    int ID = 0;
    int Theme = -1;
    int MoonDay = -1;
    int Fortnight = -1;
    TAlphaColor AlphaColor = 0;
    int Width = 0;
    int Height = 0;
};

// The log of a run: one entry per picture, and the sheets' notices between them.
struct TRunLog {
    std::vector<std::vector<TPainted>> Sheets{1};
    void Sheet() { Sheets.emplace_back(); }
};

// Records every picture; paints it with the calendar renderer when given one.
class TRecordingPainter : public TCalendarPainter {
public:
    TRecordingPainter(TRunLog& ALog, std::unique_ptr<TCalendarPainter> AInner)
        : FLog(ALog), FInner(std::move(AInner)) {}

    void SetLanguageID(int AValue) override {
        Pass([&](auto& p) { p.SetLanguageID(AValue); });
    }
    void SetResolution(int AValue) override {
        Pass([&](auto& p) { p.SetResolution(AValue); });
    }
    void LoadFromFile(const QString& AFileName) override {
        Pass([&](auto& p) { p.LoadFromFile(AFileName); });
    }
    void SetDayNames(const THolidayData& AValue) override {
        Pass([&](auto& p) { p.SetDayNames(AValue); });
    }
    void SetResources(TStringResources* AValue) override {
        Pass([&](auto& p) { p.SetResources(AValue); });
    }
    void SetShowMoonDays(bool AValue) override {
        Pass([&](auto& p) { p.SetShowMoonDays(AValue); });
    }
    void SetShowDayNames(bool AValue) override {
        Pass([&](auto& p) { p.SetShowDayNames(AValue); });
    }
    void SetID(int AValue) override {
        FNext = TPainted();
        FNext.ID = AValue;
        Pass([&](auto& p) { p.SetID(AValue); });
    }
    void SetTheme(int AValue) override {
        FNext.Theme = AValue;
        Pass([&](auto& p) { p.SetTheme(AValue); });
    }
    void SetWidth(int AValue) override {
        FNext.Width = AValue;
        Pass([&](auto& p) { p.SetWidth(AValue); });
    }
    void SetHeight(int AValue) override {
        FNext.Height = AValue;
        Pass([&](auto& p) { p.SetHeight(AValue); });
    }
    void SetAlphaColor(TAlphaColor AValue) override {
        FNext.AlphaColor = AValue;
        Pass([&](auto& p) { p.SetAlphaColor(AValue); });
    }
    void SetDate(TDateTime AValue) override {
        FNext.Date = AValue;
        Pass([&](auto& p) { p.SetDate(AValue); });
    }
    void SetMoonDay(int AValue) override {
        FNext.MoonDay = AValue;
        Pass([&](auto& p) { p.SetMoonDay(AValue); });
    }
    void SetFortnight(int AValue) override {
        FNext.Fortnight = AValue;
        Pass([&](auto& p) { p.SetFortnight(AValue); });
    }
    void Paint() override {
        FLog.Sheets.back().push_back(FNext);
        Pass([&](auto& p) { p.Paint(); });
    }
    void PaintWeekCalendar(int APageNumber) override {
        FNext.Week = true;
        FNext.Page = APageNumber;
        FLog.Sheets.back().push_back(FNext);
        Pass([&](auto& p) { p.PaintWeekCalendar(APageNumber); });
    }
    TIEBitmap* Bitmap() override { return FInner ? FInner->Bitmap() : nullptr; }

private:
    template <class F>
    void Pass(F AProc) {
        if (FInner) {
            AProc(*FInner);
        }
    }

    TRunLog& FLog;
    std::unique_ptr<TCalendarPainter> FInner;
    TPainted FNext;
};

class TRecordingCalendar : public TAssistantCalendar {
public:
    TRecordingCalendar(TRunLog& ALog, bool APaint) : FLog(ALog), FPaint(APaint) {}
    ~TRecordingCalendar() override { StopAndWait(); }

protected:
    std::unique_ptr<TCalendarPainter> CreatePainter() override {
        return std::make_unique<TRecordingPainter>(FLog,
                                                   FPaint ? TAssistantCalendar::CreatePainter() : nullptr);
    }

private:
    TRunLog& FLog;
    bool FPaint;
};

// A calendar template box of a layout.
struct TBox {
    enum TKind { Image, Frame, Marker } Kind;
    QString Name;
    TRect Rect;
};

class MotorCalendarTest : public TMotorTest {
protected:
    static constexpr int kTemplateFile = 800;
    static constexpr int kCalendar = 300;
    static constexpr int kWeekly = 19;

    MotorCalendarTest() {
        // The product template: sheets of one page of 1000 x 700, numbered from 1, category 1.
        Sql(QStringLiteral(
                "INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES (?, ?, 1, 0)"),
            {kTemplateFile, QStringLiteral("Plantillas\\Calendario.Qrv")});
        for (int id : {kCalendar, kWeekly}) {
            Sql(QStringLiteral(
                    "INSERT INTO Products (ID, Name, Width, Height, PixelsPerInch, PageNumberFirst,"
                    " NumberOfPagesMin, NumberOfPagesMax, NumberOfPagesMul, Template) VALUES"
                    " (?, 'Calendario', 1000, 700, 254, 1, 1, 1, 0, ?)"),
                {id, kTemplateFile});
        }
        QDir().mkpath(UserDataFolder + QStringLiteral("/tmp"));
    }
    ~MotorCalendarTest() override {
        Storage.reset();
        for (const QString& name : TemporaryProjects()) {
            QFile::remove(UserDataFolder + QStringLiteral("/tmp/") + name);
        }
    }

    // The template project with ASheets sheets of one page each, for product AProduct.
    void WriteTemplate(int ASheets, int AProduct) {
        const QString path = InstallFolder + QStringLiteral("/Plantillas/Calendario.Qrv");
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        TCustomAlbumStorage store(path);
        TAlbum* album = store.Album();
        album->SetID(AProduct);
        album->SetPixelsPerInch(254);
        album->SetWidth(1000);
        album->SetHeight(700);
        for (int i = 0; i < ASheets; ++i) {
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            album->Sheets()->Add(sheet);
            sheet->SetWidth(1000);
            sheet->SetHeight(700);
            auto* page = TAlbumObject::Create<TPage>(&store);
            sheet->Pages()->Add(page);
            page->SetBoundRect({0, 0, 1000, 700});
            page->SetNumber(i + 1);
            page->SetCategory(1);
        }
        store.Save();
    }

    // A one-page layout template "Layouts\<AName>.lay" (category 1, 100 x 70) with the boxes given, and its
    // catalogue file.
    void AddLayout(int AID, const QString& AName, const std::vector<TBox>& ABoxes, int AScale = 1) {
        TLayout file;
        file.SetWidth(100 * AScale);
        file.SetHeight(70 * AScale);
        file.Pages().push_back({0, 0, 100 * AScale, 70 * AScale});
        file.Categories().push_back(1);
        for (const TBox& box : ABoxes) {
            std::unique_ptr<TLLayer> layer;
            if (box.Kind == TBox::Frame) {
                layer = std::make_unique<TLFrameBox>();
            } else {
                layer = std::make_unique<TLImageBox>();
            }
            layer->SetName(box.Name);
            layer->SetBoundRect({box.Rect.Left * AScale, box.Rect.Top * AScale, box.Rect.Right * AScale,
                                 box.Rect.Bottom * AScale});
            if (box.Kind == TBox::Marker) {
                layer->SetLocked(true);
            }
            file.Layers().Add(std::move(layer));
        }
        const QString path = InstallFolder + QStringLiteral("/Layouts/") + AName + QStringLiteral(".lay");
        QDir().mkpath(QFileInfo(path).path());
        TLayoutWriter().SaveToFile(path, file);
        Sql(QStringLiteral(
                "INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES (?, ?, 1, 0)"),
            {AID, LayoutName(AName)});
    }

    // The style file: the motor, the sheet items, the layouts' items and two calendar designs, 1 opaque
    // and 2 with transparent corners.
    QString WriteStyle(const QString& AMotor, const QString& ASheets, const QString& ALayouts,
                       const QString& AExtra = QString()) {
        const QString text =
            QStringLiteral(
                "<Style><Motor>%1</Motor><Category>1</Category>%4<Layouts>%3</Layouts><Sheets>%2</Sheets>"
                "<Calendars>"
                "<Calendar><ID>1</ID><Align>Client</Align><Shape><Align>Contents</Align><Style>Rectangle</"
                "Style>"
                "<Fill><Style>Color</Style><Color>White</Color></Fill></Shape></Calendar>"
                "<Calendar><ID>2</ID><Align>Client</Align><Shape><Align>Contents</Align><Style>Ellipse</"
                "Style>"
                "<Fill><Style>Color</Style><Color>White</Color></Fill></Shape></Calendar>"
                "</Calendars></Style>")
                .arg(AMotor, ASheets, ALayouts, AExtra);
        const QString name = Dir.filePath(QStringLiteral("estilo%1.xml").arg(++FStyles));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return name;
    }

    // A photo of that size.
    QString Photo(const QString& AName, int AWidth, int AHeight) {
        TIEBitmap bitmap(AWidth, AHeight);
        TImageEnIO io(&bitmap);
        const QString name = Dir.filePath(AName);
        TFileStreamEx file(name, fmCreate);
        io.SaveToStream(file, 3);
        return name;
    }

    QStringList TemporaryProjects() const {
        return QDir(UserDataFolder + QStringLiteral("/tmp"))
            .entryList({QStringLiteral("*.Qrv")}, QDir::Files);
    }

    // Runs the motor to its end; a finished album is taken over (Storage), a failure's message kept.
    void Run(TAssistantCalendar& AMotor, const QString& AStyle, int AProduct, TDateTime ADate,
             const std::vector<QString>& APhotos = {}) {
        AMotor.Load(AStyle);
        AMotor.SetProduct(Find<TProduct>(AProduct));
        AMotor.SetDate(ADate);
        AMotor.SetSeed(Seed);
        Frames::TFrameList photos;
        for (const QString& photo : APhotos) {
            photos.Add(std::make_unique<Frames::TFrame>(photo));
        }
        AMotor.SetFrames(photos);
        AMotor.OnSheet = [this, &AMotor](TCustomAssistant*, TSheet*) {
            // The motor does not hold the store's lock while the handler runs.
            TStorageLock lock(*AMotor.Storage());
            Log.Sheet();
        };
        AMotor.OnTerminate = [&](TThread* AThread) {
            Failure = AThread->FatalException() ? AThread->FatalExceptionMessage() : QString();
            if (!AThread->FatalException()) {
                Storage.reset(AMotor.Storage());
                Album = AMotor.Album();
                AMotor.SetAlbum(nullptr);
            }
        };
        AMotor.Start();
        AMotor.WaitFor();
    }

    // The months (or week days) painted on each sheet, "2025-04-01" per picture, pictures joined by "+".
    QStringList PaintedDates() const {
        QStringList result;
        for (size_t i = 0; i + 1 < Log.Sheets.size(); ++i) {
            QStringList pictures;
            for (const TPainted& p : Log.Sheets[i]) {
                pictures << FormatDateTime(QStringLiteral("yyyy-mm-dd"), p.Date);
            }
            result << pictures.join(u'+');
        }
        return result;
    }

    QTemporaryDir Dir;
    TRunLog Log;
    uint32_t Seed = 7;
    std::unique_ptr<TCustomAlbumStorage> Storage;
    TAlbum* Album = nullptr;
    QString Failure;

private:
    int FStyles = 0;
};

const TRect kCalendarRect{0, 40, 100, 70};

std::string Text(const QStringList& AList) {
    return AList.join(QStringLiteral(" / ")).toStdString();
}

TEST_F(MotorCalendarTest, RunningDateThroughTheSheets) {
    const QString layouts = QStringLiteral("<Item File=\"Layouts\\mes.lay\"/>");
    const struct {
        const char* title;
        int product;
        const char* sheets;
        std::vector<TBox> boxes;
        TDateTime start;
        QStringList expected;
    } cases[] = {
        // The default item moves the running date of the previous sheet: 15 March starts on 1 March.
        {"default month+1",
         kCalendar,
         R"(<Default Date="MONTH+1"><Layer Name="Mes" CalendarID="1"/></Default>)",
         {{TBox::Image, "Mes", kCalendarRect}},
         EncodeDate(2025, 3, 15),
         {"2025-04-01", "2025-05-01", "2025-06-01"}},
        {"own first sheet",
         kCalendar,
         R"(<Sheet0 Date="MONTH"><Layer Name="mes" CalendarID="1"/></Sheet0>
            <Default Date="MONTH+1"><Layer Name="Mes" CalendarID="1"/></Default>)",
         {{TBox::Image, "Mes", kCalendarRect}},
         EncodeDate(2025, 3, 15),
         {"2025-03-01", "2025-04-01", "2025-05-01"}},
        // Sheets without an item keep the date and paint nothing.
        {"no default",
         kCalendar,
         R"(<Sheet1 Date="MONTH+2"><Layer Name="Mes" CalendarID="1"/></Sheet1>)",
         {{TBox::Image, "Mes", kCalendarRect}},
         EncodeDate(2025, 3, 15),
         {"", "2025-05-01", ""}},
        // A layer's own rule applies to its picture only.
        {"layer rule",
         kCalendar,
         R"(<Default Date="MONTH+1"><Layer Name="Mes" CalendarID="1"/><Layer Name="Otro" CalendarID="1" Date="MONTH+1"/></Default>)",
         {{TBox::Image, "Mes", kCalendarRect}, {TBox::Image, "Otro", {0, 0, 100, 30}}},
         EncodeDate(2025, 12, 31),
         {"2026-01-01+2026-02-01", "2026-02-01+2026-03-01", "2026-03-01+2026-04-01"}},
        // The weekly product: each week page moves the running date on by a week. 1 March 2025 is a
        // Saturday, so the first week starts on Monday 24 February.
        {"weeks",
         kWeekly,
         R"(<Default><Layer Name="%WEEK%" CalendarID="1" Date="WEEK"/></Default>)",
         {{TBox::Image, "%WEEK%", kCalendarRect}},
         EncodeDate(2025, 3, 15),
         {"2025-02-24", "2025-03-03", "2025-03-10"}},
        {"two weeks a sheet",
         kWeekly,
         R"(<Default><Layer Name="%WEEK%" CalendarID="1" Date="WEEK"/></Default>)",
         {{TBox::Image, "%WEEK%", kCalendarRect}, {TBox::Image, "%WEEK%", {0, 0, 100, 30}}},
         EncodeDate(2025, 3, 15),
         {"2025-02-24+2025-03-03", "2025-03-10+2025-03-17", "2025-03-24+2025-03-31"}},
        // Another product paints "%WEEK%" as a month.
        {"week layer elsewhere",
         kCalendar,
         R"(<Default><Layer Name="%WEEK%" CalendarID="1" Date="WEEK"/></Default>)",
         {{TBox::Image, "%WEEK%", kCalendarRect}},
         EncodeDate(2025, 3, 15),
         {"2025-02-24", "2025-02-24", "2025-02-24"}},
    };
    int id = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Sql(QStringLiteral("DELETE FROM FileResources WHERE ID >= 900"));
        AddLayout(++id, QStringLiteral("mes"), c.boxes);
        WriteTemplate(3, c.product);
        Log = TRunLog();
        TRecordingCalendar motor(Log, false);
        Run(motor, WriteStyle(QStringLiteral("Calendar2"), QString::fromUtf8(c.sheets), layouts), c.product,
            c.start);
        ASSERT_TRUE(Failure.isEmpty()) << Failure.toStdString();
        EXPECT_EQ(Text(PaintedDates()), Text(c.expected));
        if (c.product == kWeekly) {
            // Week pages are numbered after the page under the layer.
            for (size_t i = 0; i < 3; ++i) {
                for (const TPainted& p : Log.Sheets[i]) {
                    EXPECT_TRUE(p.Week);
                    EXPECT_EQ(p.Page, static_cast<int>(i) + 1);
                    EXPECT_EQ(p.Fortnight, 0);
                }
            }
        } else {
            for (const auto& sheet : Log.Sheets) {
                for (const TPainted& p : sheet) {
                    EXPECT_FALSE(p.Week);
                }
            }
        }
        Storage.reset();
    }
}

// Five sheets of a seeded run: page-number layouts before month layouts before category layouts, the least
// used of two category layouts in turn, the calendar pictures stored as JPEG or PNG, photos of the boxes'
// orientation in list order, and calendars painted after the photos ran out.
TEST_F(MotorCalendarTest, GoldenRun) {
    const TRect wide{0, 0, 60, 30};
    const TRect tall{60, 0, 90, 40};
    AddLayout(901, QStringLiteral("noviembre"),
              {{TBox::Marker, "noviembre", {95, 65, 100, 70}},
               {TBox::Image, "Mes", kCalendarRect},
               {TBox::Frame, "", wide}});
    AddLayout(902, QStringLiteral("diciembre"),
              {{TBox::Marker, "diciembre", {95, 65, 100, 70}},
               {TBox::Image, "Mes", kCalendarRect},
               {TBox::Image, "Luna", {90, 0, 100, 10}},
               {TBox::Frame, "", tall},
               {TBox::Frame, "", wide}});
    AddLayout(903, QStringLiteral("general-a"),
              {{TBox::Marker, "general-a", {95, 65, 100, 70}},
               {TBox::Image, "Mes", kCalendarRect},
               {TBox::Frame, "", tall}});
    AddLayout(904, QStringLiteral("general-b"),
              {{TBox::Marker, "general-b", {95, 65, 100, 70}},
               {TBox::Image, "Mes", kCalendarRect},
               {TBox::Frame, "", tall}});
    AddLayout(905, QStringLiteral("pagina5"),
              {{TBox::Marker, "pagina5", {95, 65, 100, 70}},
               {TBox::Image, "Mes", kCalendarRect},
               {TBox::Frame, "", wide},
               {TBox::Frame, "", {0, 0, 50, 20}}});
    WriteTemplate(5, kCalendar);
    const QString style = WriteStyle(
        QStringLiteral("Calendar2"),
        QStringLiteral(R"(<Sheet0 Date="MONTH"><Layer Name="Mes" CalendarID="1"/></Sheet0>
            <Default Date="MONTH+1"><Layer Name="Mes" CalendarID="1"/><Layer Name="Luna" CalendarID="2"/></Default>)"),
        QStringLiteral(
            R"(<Item File="Layouts\noviembre.lay" Month="11"/><Item File="Layouts\diciembre.lay" Month="12"/>
            <Item File="Layouts\general-a.lay" Theme="3"/><Item File="Layouts\general-b.lay" Theme="3"/>
            <Item File="Layouts\pagina5.lay" PageNumber="5"/>)"));
    // Landscape, portrait, landscape, portrait, landscape.
    const std::vector<QString> photos{
        Photo(QStringLiteral("f1.jpg"), 60, 40), Photo(QStringLiteral("f2.jpg"), 40, 60),
        Photo(QStringLiteral("f3.jpg"), 60, 40), Photo(QStringLiteral("f4.jpg"), 40, 60),
        Photo(QStringLiteral("f5.jpg"), 60, 40)};
    TRecordingCalendar motor(Log, true);
    std::vector<std::pair<int, int>> images;
    motor.OnImage = [&](const QString&, int ACurrent, int ATotal) { images.emplace_back(ACurrent, ATotal); };
    Run(motor, style, kCalendar, EncodeDate(2025, 11, 15), photos);
    ASSERT_TRUE(Failure.isEmpty()) << Failure.toStdString();
    ASSERT_NE(Album, nullptr);

    // The first category layout is drawn among two unused ones; the next sheet takes the other one, the
    // less used.
    std::mt19937 engine(Seed);
    const bool aFirst = engine() % 2 == 0;
    const QString first = aFirst ? QStringLiteral("general-a") : QStringLiteral("general-b");
    const QString second = aFirst ? QStringLiteral("general-b") : QStringLiteral("general-a");
    const QStringList expected{
        QStringLiteral("noviembre | 2025-11-01 | f1.jpg"),
        QStringLiteral("diciembre | 2025-12-01+2025-12-01 | f2.jpg f3.jpg"),
        first + QStringLiteral(" | 2026-01-01 | f4.jpg"),
        second + QStringLiteral(" | 2026-02-01 | f5.jpg"),
        QStringLiteral("pagina5 | 2026-03-01 | - -"),
    };
    const QStringList dates = PaintedDates();
    ASSERT_EQ(Album->Sheets()->Count(), 5);
    QStringList summary;
    TCustomAlbumStorage* store = Storage.get();
    for (int i = 0; i < Album->Sheets()->Count(); ++i) {
        TSheet* sheet = Album->Sheets()->Get(i);
        QString marker;
        QStringList boxes;
        for (TLayer* layer : *sheet->Layers()) {
            if (layer->Locked()) {
                marker = layer->Name();
            } else if (auto* box = dynamic_cast<TFrameBox*>(layer)) {
                boxes << (box->FrameRef() != nullptr ? QFileInfo(box->Name()).fileName()
                                                     : QStringLiteral("-"));
            } else if (auto* image = dynamic_cast<TImageBox*>(layer)) {
                // The opaque design is stored as JPEG, the one with transparent corners as PNG.
                SCOPED_TRACE(layer->Name().toStdString());
                ASSERT_NE(image->ImageRef(), nullptr);
                TMemoryStream record;
                int version = -1;
                store->GetObjectRelease(image->ImageRef(), record, version);
                record.SetPosition(0);
                int32_t type = 0;
                record.ReadBuffer(&type, 4);
                const bool png = layer->Name() == QLatin1String("Luna");
                EXPECT_EQ(type, png ? 8 : 3);
                int32_t length = 0;
                record.ReadBuffer(&length, 4);
                TMemoryStream stored;
                stored.CopyFrom(record, length);
                stored.SetPosition(0);
                TImageEnIO io;
                ASSERT_TRUE(io.ParamsFromStream(stored));
                // At the layer's size and the album's resolution; a JPEG at quality 96 without chroma
                // subsampling.
                EXPECT_EQ(io.Params().Width, png ? 100 : 1000);
                EXPECT_EQ(io.Params().DpiX, 254);
                EXPECT_EQ(io.Params().DpiY, 254);
                if (!png) {
                    EXPECT_EQ(io.Params().JPEG_Quality, 96);
                    EXPECT_EQ(io.Params().JPEG_CromaSubsampling, ioJPEG_NONE);
                }
                EXPECT_FALSE(layer->InvalidContent());
            }
        }
        summary << QStringLiteral("%1 | %2 | %3").arg(marker, dates.value(i), boxes.join(u' '));
    }
    EXPECT_EQ(Text(summary), Text(expected));
    // The calendars are painted at the layers' size: the template's 100 x 30 on a page of 1000 x 700.
    ASSERT_FALSE(Log.Sheets[0].empty());
    EXPECT_EQ(Log.Sheets[0][0].Width, 1000);
    EXPECT_EQ(Log.Sheets[0][0].Height, 300);
    // The category layouts' theme reaches the renderer; the month layouts have none.
    EXPECT_EQ(Log.Sheets[0][0].Theme, 0);
    EXPECT_EQ(Log.Sheets[2][0].Theme, 3);
    // Five photos placed, counted from one, of the five given; five sheets noticed.
    EXPECT_EQ(images, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    EXPECT_EQ(Log.Sheets.size(), 6u);
}

// Without photos every sheet still gets its layout and calendar, and the run ends as a success.
TEST_F(MotorCalendarTest, NoPhotos) {
    AddLayout(901, QStringLiteral("mes"),
              {{TBox::Image, "Mes", kCalendarRect}, {TBox::Frame, "", {0, 0, 60, 30}}});
    WriteTemplate(2, kCalendar);
    TRecordingCalendar motor(Log, false);
    int images = 0;
    motor.OnImage = [&](const QString&, int, int) { ++images; };
    Run(motor,
        WriteStyle(QStringLiteral("Calendar2"),
                   QStringLiteral(R"(<Default Date="MONTH+1"><Layer Name="Mes" CalendarID="1"/></Default>)"),
                   QStringLiteral(R"(<Item File="Layouts\mes.lay"/>)")),
        kCalendar, EncodeDate(2025, 1, 10));
    ASSERT_TRUE(Failure.isEmpty()) << Failure.toStdString();
    EXPECT_EQ(Text(PaintedDates()), "2025-02-01 / 2025-03-01");
    EXPECT_EQ(images, 0);
    for (TSheet* sheet : *Album->Sheets()) {
        int frames = 0;
        for (TLayer* layer : *sheet->Layers()) {
            if (auto* box = dynamic_cast<TFrameBox*>(layer)) {
                ++frames;
                EXPECT_EQ(box->FrameRef(), nullptr);
            }
        }
        EXPECT_EQ(frames, 1);
    }
}

// A run that fails (here a date rule whose offset is no number) reports the error and leaves no
// temporary project behind.
TEST_F(MotorCalendarTest, FailedRunClosesItsProject) {
    AddLayout(901, QStringLiteral("mes"), {{TBox::Image, "Mes", kCalendarRect}});
    WriteTemplate(2, kCalendar);
    TRecordingCalendar motor(Log, false);
    Run(motor,
        WriteStyle(QStringLiteral("Calendar2"), QStringLiteral(R"(<Default Date="MONTH+x"/>)"),
                   QStringLiteral(R"(<Item File="Layouts\mes.lay"/>)")),
        kCalendar, EncodeDate(2025, 1, 10));
    EXPECT_TRUE(Failure.contains(QLatin1String("is not a valid integer value"))) << Failure.toStdString();
    EXPECT_EQ(motor.Album(), nullptr);
    EXPECT_TRUE(TemporaryProjects().isEmpty());
}

// Destroying a motor while it runs stops it at its next sheet or photo and waits for it; its project
// goes with it and no handler is called after that.
TEST_F(MotorCalendarTest, DestroyingARunningMotor) {
    AddLayout(901, QStringLiteral("mes"), {{TBox::Image, "Mes", kCalendarRect}});
    WriteTemplate(40, kCalendar);
    const QString style =
        WriteStyle(QStringLiteral("Calendar2"),
                   QStringLiteral(R"(<Default Date="MONTH+1"><Layer Name="Mes" CalendarID="1"/></Default>)"),
                   QStringLiteral(R"(<Item File="Layouts\mes.lay"/>)"));
    std::atomic<int> terminated{0};
    {
        auto motor = std::make_unique<TRecordingCalendar>(Log, true);
        motor->Load(style);
        motor->SetProduct(Find<TProduct>(kCalendar));
        motor->SetDate(EncodeDate(2025, 1, 1));
        motor->OnTerminate = [&](TThread*) { ++terminated; };
        motor->Start();
        motor.reset();
    }
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(TemporaryProjects().isEmpty());
    // Stopped long before its fortieth sheet.
    size_t painted = 0;
    for (const auto& sheet : Log.Sheets) {
        painted += sheet.size();
    }
    EXPECT_LT(painted, 40u);
}

// The legacy motor: the legacy renderer (or the one a factory supplies), the layer's colour instead of
// theme, moon day and fortnight.
TEST_F(MotorCalendarTest, LegacyMotor) {
    AddLayout(901, QStringLiteral("mes"), {{TBox::Image, "Mes", kCalendarRect}});
    WriteTemplate(2, kCalendar);
    const QString style = WriteStyle(
        QStringLiteral("Calendar"),
        QStringLiteral(
            R"(<Default Date="MONTH+1"><Layer Name="Mes" CalendarID="4" MoonDay="2" Fortnight="1"/></Default>)"),
        QStringLiteral(R"(<Item File="Layouts\mes.lay" Theme="5"/>)"), QStringLiteral("<R3>nada</R3>"));
    {
        // The style holds no design 4: the legacy renderer paints its first design into every layer "Mes".
        TLegacyAssistantCalendar::SetRenderFactory(nullptr);
        TLegacyAssistantCalendar motor;
        Run(motor, style, kCalendar, EncodeDate(2025, 1, 10));
        ASSERT_TRUE(Failure.isEmpty()) << Failure.toStdString();
        int pictures = 0;
        for (TSheet* sheet : *Album->Sheets()) {
            for (TLayer* layer : *sheet->Layers()) {
                auto* image = dynamic_cast<TImageBox*>(layer);
                pictures += image != nullptr && layer->Name() == QStringLiteral("Mes") &&
                            image->ImageRef() != nullptr;
            }
        }
        EXPECT_EQ(pictures, 2);
        Storage.reset();
        Log = TRunLog();
    }
    TLegacyAssistantCalendar::SetRenderFactory(
        [this] { return std::make_unique<TRecordingPainter>(Log, nullptr); });
    TLegacyAssistantCalendar motor;
    // The legacy motor reads no "R3": its bad text does not matter.
    Run(motor, style, kCalendar, EncodeDate(2025, 1, 10));
    TLegacyAssistantCalendar::SetRenderFactory(nullptr);
    ASSERT_TRUE(Failure.isEmpty()) << Failure.toStdString();
    EXPECT_EQ(Text(PaintedDates()), "2025-02-01 / 2025-03-01");
    const TPainted& p = Log.Sheets[0][0];
    EXPECT_EQ(p.ID, 4);
    EXPECT_EQ(p.Theme, -1);
    EXPECT_EQ(p.MoonDay, -1);
    EXPECT_EQ(p.Fortnight, -1);
    EXPECT_EQ(p.AlphaColor, 0xFFFFFFFFu);
    EXPECT_EQ(p.Width, 1000);
}

// The weekly product's layouts pass the ratio rules: the orientation rule (unless "R3" is false) and, on
// the last sheet, exactly the photos left. Other products take every candidate at once, here the one that
// the seeded random choice draws among the two unused ones.
TEST_F(MotorCalendarTest, WeeklyProductValidatesLayouts) {
    AddLayout(901, QStringLiteral("retratos"),
              {{TBox::Marker, "retratos", {95, 65, 100, 70}},
               {TBox::Frame, "", {0, 0, 20, 40}},
               {TBox::Frame, "", {30, 0, 50, 40}}});
    AddLayout(902, QStringLiteral("paisajes"),
              {{TBox::Marker, "paisajes", {95, 65, 100, 70}},
               {TBox::Frame, "", {0, 0, 40, 20}},
               {TBox::Frame, "", {0, 30, 40, 50}}});
    const QString layouts =
        QStringLiteral(R"(<Item File="Layouts\retratos.lay"/><Item File="Layouts\paisajes.lay"/>)");
    const std::vector<QString> photos{Photo(QStringLiteral("a.jpg"), 60, 40),
                                      Photo(QStringLiteral("b.jpg"), 60, 40)};
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 engine(seed);
        const QString drawn = engine() % 2 == 0 ? QStringLiteral("retratos") : QStringLiteral("paisajes");
        const struct {
            int product;
            const char* r3;
            QString expected;
        } cases[] = {
            {kWeekly, "true", QStringLiteral("paisajes")},
            {kWeekly, "false", drawn},
            {kCalendar, "true", drawn},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " product " << c.product << " R3 " << c.r3);
            WriteTemplate(1, c.product);
            Seed = seed;
            TRecordingCalendar motor(Log, false);
            Run(motor,
                WriteStyle(QStringLiteral("Calendar2"), QString(), layouts,
                           QStringLiteral("<R3>%1</R3>").arg(QLatin1String(c.r3))),
                c.product, EncodeDate(2025, 1, 1), photos);
            ASSERT_TRUE(Failure.isEmpty()) << Failure.toStdString();
            QString marker;
            for (TLayer* layer : *Album->Sheets()->Get(0)->Layers()) {
                if (layer->Locked()) {
                    marker = layer->Name();
                }
            }
            EXPECT_EQ(marker, c.expected);
            Storage.reset();
        }
    }
}

// On the weekly product's last sheet only a layout with as many photo boxes as photos are left will do;
// a layout for more photos than the next pages should take is refused earlier.
TEST_F(MotorCalendarTest, WeeklyLastSheetTakesThePhotosLeft) {
    AddLayout(901, QStringLiteral("una"),
              {{TBox::Marker, "una", {95, 65, 100, 70}}, {TBox::Frame, "", {0, 0, 40, 20}}});
    AddLayout(902, QStringLiteral("dos"),
              {{TBox::Marker, "dos", {95, 65, 100, 70}},
               {TBox::Frame, "", {0, 0, 40, 20}},
               {TBox::Frame, "", {0, 30, 40, 50}}});
    AddLayout(903, QStringLiteral("tres"),
              {{TBox::Marker, "tres", {95, 65, 100, 70}},
               {TBox::Frame, "", {0, 0, 40, 20}},
               {TBox::Frame, "", {0, 30, 40, 50}},
               {TBox::Frame, "", {50, 0, 90, 20}}});
    const QString layouts = QStringLiteral(
        R"(<Item File="Layouts\una.lay"/><Item File="Layouts\dos.lay"/><Item File="Layouts\tres.lay"/>)");
    const std::vector<QString> photos{Photo(QStringLiteral("a.jpg"), 60, 40),
                                      Photo(QStringLiteral("b.jpg"), 60, 40),
                                      Photo(QStringLiteral("c.jpg"), 60, 40)};
    WriteTemplate(2, kWeekly);
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        Seed = seed;
        TRecordingCalendar motor(Log, false);
        // Two pages to fill with three photos: one page may take at most what the expected share allows.
        Run(motor,
            WriteStyle(QStringLiteral("Calendar2"), QString(), layouts,
                       QStringLiteral("<NumberOfPages>2</NumberOfPages>")),
            kWeekly, EncodeDate(2025, 1, 1), photos);
        ASSERT_TRUE(Failure.isEmpty()) << Failure.toStdString();
        QStringList markers;
        int placed = 0;
        for (int i = 0; i < Album->Sheets()->Count(); ++i) {
            for (TLayer* layer : *Album->Sheets()->Get(i)->Layers()) {
                if (layer->Locked()) {
                    markers << layer->Name();
                } else if (auto* box = dynamic_cast<TFrameBox*>(layer)) {
                    placed += box->FrameRef() != nullptr ? 1 : 0;
                }
            }
        }
        EXPECT_TRUE(markers == QStringList({"una", "dos"}) || markers == QStringList({"dos", "una"}))
            << Text(markers);
        EXPECT_EQ(placed, 3);
        Storage.reset();
    }
}

// The cover, built last when a product cover is chosen: its layout from the cover repository, its own
// date from the style's "Cover" item with its calendar layer, the caller's photo in its named box, and
// the cover's id on the album.
TEST_F(MotorCalendarTest, CoverWithItsCalendar) {
    Sql(QStringLiteral(
        "INSERT INTO Covers (ID, Name, Width, Height, Bleed, Layout, Flags, NumberOfPages) VALUES"
        " (13, 'Portada', 1000, 700, 0, NULL, 2, 1)"));
    AddLayout(901, QStringLiteral("mes"), {{TBox::Image, "Mes", kCalendarRect}});
    AddLayout(902, QStringLiteral("portada"),
              {{TBox::Image, "Año", kCalendarRect}, {TBox::Frame, "Foto", {0, 0, 60, 30}}}, 10);
    WriteTemplate(2, kCalendar);
    const QString style = WriteStyle(
        QStringLiteral("Calendar2"),
        QStringLiteral(R"(<Default Date="MONTH+1"><Layer Name="Mes" CalendarID="1"/></Default>
            <Cover Date="YEAR"><Layer Name="año" CalendarID="2"/></Cover>)"),
        QStringLiteral(R"(<Item File="Layouts\mes.lay"/>)"),
        QStringLiteral(
            R"(<CoverLayout>Layouts\portada.lay</CoverLayout><Covers><Item File="Layouts\portada.lay"/></Covers>)"));
    const QString photo = Photo(QStringLiteral("portada.jpg"), 60, 40);
    TStringList coverFrames;
    coverFrames.Add(QStringLiteral("foto=") + photo);
    TRecordingCalendar motor(Log, true);
    motor.SetProductCover(Find<TProductCover>(13));
    motor.SetCoverFrames(&coverFrames);
    Run(motor, style, kCalendar, EncodeDate(2025, 6, 20));
    ASSERT_TRUE(Failure.isEmpty()) << Failure.toStdString();
    EXPECT_EQ(Album->CoverID(), 13);
    ASSERT_EQ(Album->Sheets()->Count(), 3);
    TSheet* cover = Album->Cover();
    ASSERT_NE(cover, nullptr);
    // The cover's calendar comes after the two sheets' notices, for 1 January of the start's year.
    ASSERT_EQ(Log.Sheets.size(), 3u);
    ASSERT_EQ(Log.Sheets[2].size(), 1u);
    EXPECT_EQ(Log.Sheets[2][0].Date, EncodeDate(2025, 1, 1));
    EXPECT_EQ(Log.Sheets[2][0].ID, 2);
    EXPECT_EQ(Log.Sheets[2][0].Theme, 0);
    EXPECT_EQ(Text(PaintedDates()), "2025-07-01 / 2025-08-01");
    int calendars = 0;
    int photos = 0;
    for (TLayer* layer : *cover->Layers()) {
        if (auto* image = dynamic_cast<TImageBox*>(layer);
            image != nullptr && layer->Name() == QStringLiteral("Año")) {
            calendars += image->ImageRef() != nullptr ? 1 : 0;
        }
        // The box takes the photo file's name as it loads it.
        if (auto* box = dynamic_cast<TFrameBox*>(layer); box != nullptr && box->FrameRef() != nullptr) {
            EXPECT_EQ(QFileInfo(box->Name()).fileName(), QStringLiteral("portada.jpg"));
            EXPECT_FALSE(box->InvalidContent());
            ++photos;
        }
    }
    EXPECT_EQ(calendars, 1);
    EXPECT_EQ(photos, 1);
}

// The calendar styles split their page categories at commas and blanks; the other motors only at commas.
// The factory makes the calendar motors by their names.
TEST_F(MotorCalendarTest, CategoriesAndMotorNames) {
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"1 2", {"1", "2"}},
        {"1, 2", {"1", "2"}},
        {"  3,4", {"3", "4"}},
        {"5", {"5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TAssistantCalendar motor;
        motor.Read(Parse(QStringLiteral("<Style><Category>%1</Category></Style>")
                             .arg(QString::fromUtf8(c.text))
                             .toUtf8()
                             .constData()));
        QStringList entries;
        for (int i = 0; i < motor.Category().Count(); ++i) {
            entries << motor.Category()[i];
        }
        EXPECT_EQ(entries, c.expected);
    }
    EXPECT_NE(dynamic_cast<TAssistantCalendar*>(CreateAssistant(QStringLiteral("Calendar2")).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<TLegacyAssistantCalendar*>(CreateAssistant(QStringLiteral("Calendar")).get()),
              nullptr);
    EXPECT_EQ(
        dynamic_cast<TLegacyAssistantCalendar*>(CreateAssistant(QStringLiteral("Calendar2")).get()),
        nullptr);
}

}  // namespace
}  // namespace brv
