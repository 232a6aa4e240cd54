// labels: albumextras
// test-main: gui
// The calendar layer: its design taken from a template file, its settings kept in the project file (and
// the older record without them), its drawing before and after reopening, rotation and the small rules of
// its values.
#include "album/Album.Storage.h"
#include "calendar/Album.Layers.Calendar.h"
#include "common/TestFonts.h"

#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace brv {
namespace {

QTemporaryDir* const FontConfigDir = testfonts::UseProgramFontNamesOnly();

const QString kDemoDesigns = QStringLiteral(BRV_CALENDAR_DATA_DIR "/Calendars/Mensual.xml");
constexpr TRGB kGreen{0, 255, 0};
constexpr TRGB kRed{0, 0, 255};  // blue, green, red
constexpr TRGB kBlue{255, 0, 0};

// Three designs: 1 red, the upper-case element 2 blue, one without ID green; a root "FormatSettings" that
// the layer must not take, design 1's own one that it must, and a themed item that stays as it is.
const char* const kDesigns = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <Calendars>
    <FormatSettings><ShortDayNames Value="R1,R2,R3,R4,R5,R6,R7"/></FormatSettings>
    <Calendar>
      <ID>1</ID>
      <Align>Client</Align>
      <FormatSettings><LongMonthNames Value="Uno,Dos,Tres,Cuatro,Cinco,Seis,Siete,Ocho,Nueve,Diez,Once,Doce"/></FormatSettings>
      <Shape><Align>Contents</Align><Fill><Style>Color</Style><Color>#FF0000</Color></Fill></Shape>
      <Layers>
        <MonthName Theme="2"><Height>30</Height><Caption>mmmm</Caption></MonthName>
      </Layers>
    </Calendar>
    <CALENDAR>
      <ID>2</ID>
      <Align>Client</Align>
      <Shape><Align>Contents</Align><Fill><Style>Color</Style><Color>#0000FF</Color></Fill></Shape>
    </CALENDAR>
    <Calendar>
      <Align>Client</Align>
      <Shape><Align>Contents</Align><Fill><Style>Color</Style><Color>#00FF00</Color></Fill></Shape>
    </Calendar>
  </Calendars>
</Root>
)";

// Pixels at which two pictures of the same size differ.
int Differences(const TIEBitmap& A, const TIEBitmap& B) {
    EXPECT_EQ(A.Width(), B.Width());
    EXPECT_EQ(A.Height(), B.Height());
    int count = 0;
    for (int y = 0; y < std::min(A.Height(), B.Height()); ++y) {
        for (int x = 0; x < std::min(A.Width(), B.Width()); ++x) {
            count += A.Pixel(x, y) == B.Pixel(x, y) ? 0 : 1;
        }
    }
    return count;
}

// A sheet as the tests' sheets are before anything is drawn on it.
std::unique_ptr<TIEBitmap> GreenSheet() {
    auto sheet = std::make_unique<TIEBitmap>(1000, 800, ie24RGB);
    sheet->Fill(TRGBToColor(kGreen));
    return sheet;
}

// The calendar part a kind registered by a test writes in place of the layer's own.
QByteArray ForgedPart;

class CalendarBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testfonts::RegisterTestFonts();
        RegisterCalendarBoxKind();
    }
    void TearDown() override { RegisterCalendarBoxKind(); }

    QTemporaryDir Dir;
    QString FileName = Dir.filePath(QStringLiteral("album.Qrv"));
    QString DesignFile = Dir.filePath(QStringLiteral("designs.xml"));
    std::unique_ptr<TCustomAlbumStorage> Store = std::make_unique<TCustomAlbumStorage>(FileName);

    CalendarBoxTest() {
        QFile file(DesignFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kDesigns);
    }
    void Reopen() {
        Store.reset();
        Store = std::make_unique<TCustomAlbumStorage>(FileName);
    }
    // A calendar layer in ABox on a new sheet of 1000 x 800 pixels at 300 pixels per inch.
    TCalendarBox* AddCalendar(const TRect& ABox) {
        TAlbum* album = Store->Album();
        album->SetPixelsPerInch(300);
        TSheet* sheet = TAlbumObject::Create<TSheet>(Store.get());
        album->Sheets()->Add(sheet);
        sheet->SetWidth(1000);
        sheet->SetHeight(800);
        auto* layer = TAlbumObject::Create<TCalendarBox>(Store.get());
        layer->SetBoundRect(ABox);
        layer->FixResizeLayer();
        sheet->Layers()->Add(layer);
        return layer;
    }
    TLayer* StoredLayer() { return Store->Album()->Sheets()->Get(0)->Layers()->Get(0); }
    // The layer drawn at its place on a green sheet.
    static std::unique_ptr<TIEBitmap> Sheet(TLayer& ALayer) {
        auto sheet = GreenSheet();
        ALayer.RenderToBitmap(*sheet);
        return sheet;
    }
    int StoredVersion(TStoredObject* AObject) {
        return Store->Catalog().FindByObjectRef(AObject)->Current->Version;
    }
};

TEST_F(CalendarBoxTest, ReopenedLayerDrawsTheSamePixels) {
    TCalendarBox* layer = AddCalendar(TRect(50, 40, 950, 740));
    ASSERT_TRUE(layer->LoadFromFile(kDemoDesigns, 1));
    const QByteArray data = layer->Data();
    layer->SetTheme(3);
    layer->SetLanguage(1031);
    const TDateTime date = EncodeDateTime(2026, 2, 11, 15, 30, 0, 0);
    layer->SetDate(date);
    const auto before = Sheet(*layer);

    // The calendar is drawn inside its box and nowhere else.
    int ink = 0;
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 1000; ++x) {
            const bool inBox = x >= 50 && x < 950 && y >= 40 && y < 740;
            if (!inBox) {
                ASSERT_EQ(before->Pixel(x, y), kGreen) << x << ", " << y;
            } else if (before->Pixel(x, y) != kGreen && before->Pixel(x, y) != TRGB{255, 255, 255}) {
                ++ink;
            }
        }
    }
    EXPECT_GT(ink, 1000);

    Store->Save();
    EXPECT_EQ(StoredVersion(layer), kCalendarRecordVersion);
    Reopen();
    auto* back = dynamic_cast<TCalendarBox*>(StoredLayer());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Data(), data);
    EXPECT_EQ(back->Theme(), 3);
    EXPECT_EQ(back->Language(), 1031);
    EXPECT_EQ(back->Date(), date);
    // Drawn anew from the kept design, not from the picture stored with the layer.
    back->FreeResources();
    EXPECT_EQ(Differences(*Sheet(*back), *before), 0);

    // The month is part of what is compared: another one draws otherwise.
    back->SetDate(IncMonth(date, 1));
    EXPECT_GT(Differences(*Sheet(*back), *before), 1000);
}

// Records of version 13 hold the common part alone: the layer comes back without a design, drawing the
// picture it was stored with until it is changed. A damaged calendar part names the object.
TEST_F(CalendarBoxTest, OlderAndDamagedRecords) {
    struct TCase {
        const char* Name;
        int Version;
        QByteArray Part;  // written after the common part
        bool Damaged;
    };
    auto part = [](int32_t ALength, const QByteArray& AData, double ADate) {
        QByteArray bytes(8, '\0');  // Theme and Language
        bytes.append(reinterpret_cast<const char*>(&ALength), 4);
        bytes.append(AData);
        bytes.append(reinterpret_cast<const char*>(&ADate), 8);
        return bytes;
    };
    const TCase cases[] = {
        {"version 13", 13, QByteArray(), false},
        {"length beyond the record", 15, part(1000000, "<Calendar/>", 46000), true},
        {"date not a number", 15, part(11, "<Calendar/>", std::numeric_limits<double>::quiet_NaN()), true},
        {"date past 9999", 15, part(11, "<Calendar/>", 3.0e6), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Store.reset();
        QFile::remove(FileName);
        Store = std::make_unique<TCustomAlbumStorage>(FileName);
        ForgedPart = c.Part;
        TAlbumLayerKind forged = AlbumLayerKind<TCalendarBox>(cidCalendarBox);
        forged.RecordVersion = c.Version;
        forged.WritePart = [](TCustomAlbumStorage&, TStream& AStream, TLayer&) {
            AStream.Write(ForgedPart.constData(), ForgedPart.size());
        };
        RegisterAlbumLayerKind(forged);
        TCalendarBox* layer = AddCalendar(TRect(0, 0, 300, 200));
        ASSERT_TRUE(layer->LoadFromFile(DesignFile, 1));
        layer->SetTheme(4);
        const auto drawn = Sheet(*layer);
        ASSERT_GT(Differences(*drawn, *GreenSheet()), 1000);
        Store->Save();
        RegisterCalendarBoxKind();
        Reopen();
        if (c.Damaged) {
            EXPECT_THROW(dynamic_cast<TCalendarBox&>(*StoredLayer()).Data(), EProjectDamaged);
            continue;
        }
        auto* back = dynamic_cast<TCalendarBox*>(StoredLayer());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(StoredVersion(back), 13);
        EXPECT_TRUE(back->Empty());
        EXPECT_EQ(back->Theme(), 0);
        EXPECT_EQ(Differences(*Sheet(*back), *drawn), 0);
        Store->FreeResources(back);  // and read again
        EXPECT_EQ(Differences(*Sheet(*back), *drawn), 0);
        // Changed, it has no design to draw; saved again, it gains the calendar part.
        back->SetTheme(5);
        EXPECT_EQ(Differences(*Sheet(*back), *GreenSheet()), 0);
        Store->Save();
        EXPECT_EQ(StoredVersion(back), kCalendarRecordVersion);
    }
}

TEST_F(CalendarBoxTest, TakingADesignFromATemplateFile) {
    TCalendarBox* layer = AddCalendar(TRect(0, 0, 300, 200));

    ASSERT_TRUE(layer->LoadFromFile(DesignFile, 1));
    // The element alone, unchanged: its themed item is not split off.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(layer->Data().constData(), layer->Data().size()));
    EXPECT_STREQ(doc.document_element().name(), "Calendar");
    EXPECT_STREQ(doc.document_element().child("Layers").child("MonthName").attribute("Theme").value(), "2");
    // Its own names apply, those of the file's root do not.
    TCalendar* calendar = layer->Calendar();
    EXPECT_EQ(calendar->FormatSettings().LongMonthNames[0], QStringLiteral("Uno"));
    EXPECT_EQ(calendar->FormatSettings().ShortDayNames[0], FormatSettingsOfLanguage(0).ShortDayNames[0]);
    EXPECT_EQ(Sheet(*layer)->Pixel(150, 100), kRed);

    // The upper-case element is found; a new design drops the calendar of the old one.
    ASSERT_TRUE(layer->LoadFromFile(DesignFile, 2));
    EXPECT_EQ(layer->Calendar()->ID(), 2);
    EXPECT_EQ(Sheet(*layer)->Pixel(150, 100), kBlue);
    // Without ID it is design 0.
    ASSERT_TRUE(layer->LoadFromFile(DesignFile, 0));
    EXPECT_EQ(Sheet(*layer)->Pixel(150, 100), kGreen);

    // An ID the file lacks, a file without "Calendars" and one that does not parse change nothing.
    ASSERT_TRUE(layer->LoadFromFile(DesignFile, 2));
    const QByteArray kept = layer->Data();
    EXPECT_FALSE(layer->LoadFromFile(DesignFile, 7));
    const QString other = Dir.filePath(QStringLiteral("other.xml"));
    for (const char* text : {"<Root><Calendar><ID>2</ID></Calendar></Root>", "<Root><Calendars>"}) {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        if (QByteArray(text).endsWith("</Root>")) {
            EXPECT_FALSE(layer->LoadFromFile(other, 2));
        } else {
            EXPECT_THROW(layer->LoadFromFile(other, 2), Exception);
        }
    }
    EXPECT_EQ(layer->Data(), kept);
    EXPECT_EQ(layer->Calendar()->ID(), 2);

    // Data that does not parse raises from the calendar read once, then the layer has an empty calendar
    // and draws nothing of the old design.
    layer->SetData("<Calendar>");
    EXPECT_THROW(layer->Calendar(), Exception);
    ASSERT_NE(layer->Calendar(), nullptr);
    EXPECT_EQ(layer->Calendar()->Layers(), nullptr);
    EXPECT_EQ(Sheet(*layer)->Pixel(150, 100), kGreen);
}

// A quarter turn: the calendar is laid out at the unrotated 600 x 400 and the picture turned
// counter-clockwise into the 400 x 600 box.
TEST_F(CalendarBoxTest, TurnedLayerTurnsTheUnrotatedCalendar) {
    TCalendarBox* layer = AddCalendar(TRect(0, 0, 400, 600));
    layer->SetRotation(90);
    layer->FixResizeLayer();
    ASSERT_EQ(layer->Width(), 600);
    ASSERT_EQ(layer->Height(), 400);
    ASSERT_TRUE(layer->LoadFromFile(kDemoDesigns, 1));
    const TDateTime date = EncodeDate(2026, 5, 1);
    layer->SetDate(date);
    const TIEBitmap& turned = *layer->Bitmap();
    ASSERT_EQ(turned.Width(), 400);
    ASSERT_EQ(turned.Height(), 600);

    TCalendar upright;
    upright.ResourceFolder = layer->Calendar()->ResourceFolder;
    upright.Load(layer->Data());
    TIEBitmap expected;
    CalendarBitmaps::NewTransparent(expected, 600, 400);
    expected.Fill(RGBToColor(255, 255, 255));
    TRect area(0, 0, 600, 400);
    upright.Realign(area);
    upright.SetDate(date);
    upright.RenderToBitmap(expected);
    int differences = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) {
            differences += expected.Pixel(x, y) == turned.Pixel(y, 599 - x) ? 0 : 1;
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST_F(CalendarBoxTest, ValuesAndTheirInvalidation) {
    TCalendarBox* layer = AddCalendar(TRect(100, 100, 400, 300));
    EXPECT_EQ(layer->Date(), StartOfTheMonth(brv::Date()));
    layer->SetAlphaColor(0xFF123456);
    EXPECT_EQ(layer->AlphaColor(), 0xFFFFFFFFu);

    // Without design: empty, and nothing drawn, with a visible shadow too.
    layer->SetShadow(TAlbumObject::Create<TLayerShadow>(Store.get()));
    ASSERT_TRUE(layer->Shadow()->Visible());
    EXPECT_TRUE(layer->Empty());
    EXPECT_EQ(Differences(*Sheet(*layer), *GreenSheet()), 0);
    EXPECT_TRUE(layer->Bitmap()->IsEmpty());

    // With a design and its shadow, the calendar still covers its own box.
    ASSERT_TRUE(layer->LoadFromFile(DesignFile, 2));
    const auto sheet = Sheet(*layer);
    EXPECT_EQ(sheet->Pixel(100, 100), kBlue);
    EXPECT_EQ(sheet->Pixel(399, 299), kBlue);
    EXPECT_EQ(sheet->Pixel(99, 150), kGreen);
    EXPECT_EQ(sheet->Pixel(400, 150), kGreen);

    // Writing the value held keeps the picture; another value frees it.
    const TDateTime date = layer->Date();
    ASSERT_FALSE(layer->Modified());
    layer->SetDate(date);
    layer->SetTheme(0);
    layer->SetData(layer->Data());
    EXPECT_FALSE(layer->Modified());
    EXPECT_FALSE(layer->Bitmap()->IsEmpty());
    layer->SetDate(date + 1);
    EXPECT_TRUE(layer->Modified());

    // A copy takes the design, its choices and the month.
    layer->SetTheme(2);
    layer->SetLanguage(3082);
    auto* copy = TAlbumObject::Create<TCalendarBox>(Store.get());
    copy->Assign(*layer);
    EXPECT_EQ(copy->Data(), layer->Data());
    EXPECT_EQ(copy->Theme(), 2);
    EXPECT_EQ(copy->Language(), 3082);
    EXPECT_EQ(copy->Date(), date + 1);
}

}  // namespace
}  // namespace brv
