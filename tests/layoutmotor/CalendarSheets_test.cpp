// labels: motors
// The calendar part of a style: date rules, the sheet entries with their layers, the lookup by sheet with
// the default and cover roles, and the languages list.
#include "layoutmotor/Assistant.Motor.Calendar.Sheets.h"

#include "MotorFixture.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

// TEST_F derives a class from this one for each test, so protected inheritance is enough for the
// bodies to call Parse unqualified.
class CalendarSheetsTest : public ::testing::Test, protected motortest::TStyleDocument {};

// A rule's word picks the start of the year, month or week, and the signed number then moves that
// start by months, whatever the word: "year+2" on 15 May 2024 goes to 1 January, then to 1 March.
// "WEEK-12" on 1 January 2025 goes back to Monday 30 December 2024, then twelve months to 30
// December 2023.
TEST_F(CalendarSheetsTest, DateRules) {
    // The 10:30 shows which rules drop the time: those with a known word give midnight, while
    // "DATE", an empty rule and unknown words return the date with its time intact.
    const TDateTime may15 = EncodeDateTime(2024, 5, 15, 10, 30, 0, 0);
    const TDateTime wednesday = EncodeDateTime(2025, 1, 29, 8, 0, 0, 0);
    const struct {
        const char* rule;
        TDateTime date;
        TDateTime expected;
    } cases[] = {
        {"YEAR", may15, EncodeDate(2024, 1, 1)},
        {"year+2", may15, EncodeDate(2024, 3, 1)},
        {"YEAR-1", may15, EncodeDate(2023, 12, 1)},
        {"Month", may15, EncodeDate(2024, 5, 1)},
        {"MONTH+13", may15, EncodeDate(2025, 6, 1)},
        {"MONTH-5", may15, EncodeDate(2023, 12, 1)},
        {"WEEK", wednesday, EncodeDate(2025, 1, 27)},
        {"week+1", wednesday, EncodeDate(2025, 2, 27)},
        // The Monday 31 March moved by one month is clamped to 30 April.
        {"WEEK+1", EncodeDate(2025, 4, 2), EncodeDate(2025, 4, 30)},
        {"WEEK-12", EncodeDate(2025, 1, 1), EncodeDate(2023, 12, 30)},
        {"DATE", may15, may15},
        {"", may15, may15},
        {"MONTHS", may15, may15},
        {"dia+1", may15, may15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(CalendarRuleDate(QString::fromUtf8(c.rule), c.date), c.expected);
    }
    // After a known word the number must be a whole one, and a sign alone is an error too. An
    // unknown word such as "dia+1" above does not throw, even with a number.
    for (const char* bad : {"YEAR+", "MONTH+x", "WEEK-1.5"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(CalendarRuleDate(QString::fromUtf8(bad), may15), EConvertError);
    }
}

// "MONTH+1" on the default entry, applied to the running date, moves each sheet one month on.
TEST_F(CalendarSheetsTest, DefaultEntryStepsMonthByMonth) {
    TCalendarSheetList sheets;
    sheets.Read(
        Parse(R"(<Sheets><Default Date="MONTH+1"><Layer Name="Mes" CalendarID="3"/></Default></Sheets>)"));
    ASSERT_EQ(sheets.Count(), 1);
    TDateTime date = EncodeDate(2025, 3, 15);
    const TDateTime expected[] = {EncodeDate(2025, 4, 1), EncodeDate(2025, 5, 1), EncodeDate(2025, 6, 1)};
    for (int sheet = 0; sheet < 3; ++sheet) {
        TCalendarSheetItem* item = sheets.Locate(sheet);
        ASSERT_EQ(item, sheets.Default());
        // The result feeds the next turn, so the steps add up: 15 March gives 1 April, which gives
        // 1 May. Starting from the same date each time would give 1 April for all three sheets.
        date = item->GetDate(date, sheet);
        EXPECT_EQ(date, expected[sheet]);
    }
    // The default entry does not stand in for a missing cover.
    EXPECT_EQ(sheets.Cover(), nullptr);
}

TEST_F(CalendarSheetsTest, SheetEntriesLayersAndRoles) {
    TCalendarSheetList sheets;
    // Element names match in any case, as COVER, layer and sheet5 show, and an element in an entry
    // that is not a layer, here Foto, is passed over.
    sheets.Read(Parse(R"(<Sheets>
        <Default/>
        <COVER Date="YEAR"><layer Name="Portada" CalendarID="7" Date="MONTH" MoonDay="2" Fortnight="1"/>
            <Foto Name="no"/></COVER>
        <Sheet0 Date="MONTH+1"><Layer CalendarID="4"/><Layer Name="mes"/></Sheet0>
        <sheet5/>
        <Default Date="MONTH+2"/>
        </Sheets>)"));
    ASSERT_EQ(sheets.Count(), 5);
    // The first Default is an ordinary entry of sheet 0, before Sheet0; the last one holds the role.
    EXPECT_EQ(sheets.Default(), sheets.Get(4));
    EXPECT_EQ(sheets.Locate(0), sheets.Get(0));
    EXPECT_EQ(sheets.Locate(5), sheets.Get(3));
    EXPECT_EQ(sheets.Locate(3), sheets.Get(4));
    // An entry without a Date reads as "DATE", whereas a layer without one keeps an empty rule;
    // both leave the date as it is.
    EXPECT_EQ(sheets.Get(0)->Date(), QStringLiteral("DATE"));
    EXPECT_EQ(sheets.Get(3)->nSheet(), 5);

    TCalendarSheetItem* cover = sheets.Cover();
    ASSERT_EQ(cover, sheets.Get(1));
    EXPECT_EQ(cover->nSheet(), 0);
    ASSERT_EQ(cover->Layers().Count(), 1);
    TCalendarLayerItem* layer = cover->Layers().Locate(QStringLiteral("PORTADA"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->CalendarID(), 7);
    EXPECT_EQ(layer->MoonDay(), 2);
    EXPECT_EQ(layer->Fortnight(), 1);
    // The layer applies its own MONTH, not its entry's YEAR, which would give 1 January.
    EXPECT_EQ(layer->GetDate(EncodeDate(2025, 2, 14)), EncodeDate(2025, 2, 1));
    EXPECT_THROW(cover->Layers().Get(1), EArgumentOutOfRangeException);

    // A layer without a name answers only the empty name.
    TCalendarLayerList& layers = sheets.Get(2)->Layers();
    EXPECT_EQ(layers.Locate(QString()), layers.Get(0));
    EXPECT_EQ(layers.Locate(QStringLiteral("Mes")), layers.Get(1));
    EXPECT_EQ(layers.Locate(QStringLiteral("Foto")), nullptr);
    EXPECT_EQ(layers.Get(0)->Date(), QString());
    EXPECT_EQ(layers.Get(0)->GetDate(EncodeDate(2025, 2, 14)), EncodeDate(2025, 2, 14));
}

TEST_F(CalendarSheetsTest, LookupWithoutDefault) {
    TCalendarSheetList sheets;
    sheets.Read(Parse("<Sheets><Sheet1/><Sheet5/></Sheets>"));
    // The lookup goes by sheet number, not by position: sheet 5 is the second entry.
    EXPECT_EQ(sheets.Locate(5), sheets.Get(1));
    // With no entry for the sheet and no default the result is null, so a caller must check it.
    EXPECT_EQ(sheets.Locate(2), nullptr);
    // Each reading replaces the entries of the one before, so an empty node leaves an empty list.
    sheets.Read(pugi::xml_node());
    EXPECT_EQ(sheets.Count(), 0);
}

TEST_F(CalendarSheetsTest, ABadEntryNameEndsTheReading) {
    TCalendarSheetList sheets;
    try {
        sheets.Read(Parse("<Sheets><Sheet1/><Page2/><Sheet3/></Sheets>"));
        ADD_FAILURE() << "no error";
    } catch (const EConvertError&) {
        ADD_FAILURE() << "wrong error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Page2 is not a valid name at TCalendarSheetItem.Read()"));
    }
    // The entry read before it stays; the bad one is not added.
    EXPECT_EQ(sheets.Count(), 1);
    EXPECT_EQ(sheets.Get(0)->nSheet(), 1);
    // "SheetX" has the right prefix but no number after it, so it fails in the conversion, unlike
    // "Page2".
    EXPECT_THROW(sheets.Read(Parse("<Sheets><SheetX/></Sheets>")), EConvertError);
}

TEST_F(CalendarSheetsTest, Languages) {
    TStringList languages;
    languages.Add(QStringLiteral("Antes=1"));
    // An empty node leaves the list untouched, while a real one clears it first: "Antes=1" is gone
    // after the second call.
    ReadCalendarLanguages(pugi::xml_node(), languages);
    EXPECT_EQ(languages.Count(), 1);
    ReadCalendarLanguages(Parse(R"(<Languages><L Name="Español" ID="3082"/><Idioma Name="Deutsch" ID="1031"/>
        <L Name="Español" ID="1034"/><L Name="Sin"/></Languages>)"),
                          languages);
    ASSERT_EQ(languages.Count(), 3);
    // A repeated name keeps its first place and takes the last ID. The element's own name does not
    // matter, and a missing ID counts as 0.
    EXPECT_EQ(languages[0], QStringLiteral("Español=1034"));
    EXPECT_EQ(languages[1], QStringLiteral("Deutsch=1031"));
    EXPECT_EQ(languages[2], QStringLiteral("Sin=0"));
}

}  // namespace
}  // namespace brv
