// labels: holidays
// The calendar pages on the demo catalogue: the holidays read from its tables, the first month proposed,
// the location chosen level by level, the special days handed to the wizard, and the days grid's editing.
#include "WizardFixture.h"

#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.Styles.h"
#include "core/StringResources.h"
#include "layoutmotor/Assistant.Motor.Calendar.h"
#include "rtl/DateUtils.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "skin/SkinForm.h"
#include "skin/YesMessage.h"
#include "wizard/Assistant.CustomizeCalendar.h"
#include "wizard/Assistant.Dlg.h"
#include "wizard/Assistant.FillQuorvel.h"
#include "wizard/Assistant.OpenMedia.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>

namespace brv {
namespace {

// Keeps what the calendar pages hand over in plain fields, so a test can compare the values after
// Next. Calls that are not overridden here stay with TRecordingAssistantHost, whose Calls list
// shows whether a page got as far as GoNext.
class TCalendarHost : public TRecordingAssistantHost {
public:
    TDateTime Date = 0;
    int LanguageID = 0;
    int LocationID = 0;
    // The address is kept, not a copy of the days. Tests compare it with the page's list or with
    // their own vector, so it may be read only while that owner lives.
    std::vector<TSpecialDay>* DayNames = nullptr;
    // Starts at -1 so that a 0 handed over for a cleared box can be told from a setter that was
    // not called.
    int ShowMoonDays = -1;
    int ShowDayNames = -1;
    void SetDate(TDateTime AValue) override { Date = AValue; }
    void SetLanguageID(int AValue) override { LanguageID = AValue; }
    void SetLocationID(int AValue) override { LocationID = AValue; }
    void SetDayNames(std::vector<TSpecialDay>* AValue) override { DayNames = AValue; }
    void SetShowMoonDays(int AValue) override { ShowMoonDays = AValue; }
    void SetShowDayNames(int AValue) override { ShowDayNames = AValue; }
};

// Looks for one entry that matches ID, date and name together. The day's kind and priority are not
// compared, so a test that depends on them has to compare a whole TSpecialDay.
bool Has(const std::vector<TSpecialDay>& ADays, int AID, const QDate& ADate, const QString& AName) {
    return std::any_of(ADays.begin(), ADays.end(), [&](const TSpecialDay& ADay) {
        return ADay.ID == AID && ADay.Date == ADate && ADay.Name == AName;
    });
}

// Returns the texts in list order, so a single comparison covers the content, the order and the
// number of entries.
QStringList Items(const QComboBox& ABox) {
    QStringList result;
    for (int i = 0; i < ABox.count(); ++i) {
        result << ABox.itemText(i);
    }
    return result;
}

class TCalendarPagesTest : public TWizardTest {
protected:
    // The name is what the language box shows and the value is what Next hands over as LanguageID,
    // so "Español" in the box becomes 3082 in the host.
    TCalendarPagesTest() { FMotor.Languages().SetValues(QStringLiteral("Español"), QStringLiteral("3082")); }

    // Hides the Host of TWizardTest, so that the pages built in these tests report to the
    // calendar's recorder.
    TCalendarHost Host;
    TAssistantCalendar FMotor;
};

// January is the special case: 20 January stays with the month already begun, while 3 May moves on
// to 1 June and 15 November skips December for 1 January of the next year.
TEST(CalendarFirstMonth, ProposedFromToday) {
    EXPECT_EQ(ProposedFirstMonth(QDate(2024, 11, 15)), QDate(2025, 1, 1));
    EXPECT_EQ(ProposedFirstMonth(QDate(2025, 1, 20)), QDate(2025, 1, 1));
    EXPECT_EQ(ProposedFirstMonth(QDate(2025, 5, 3)), QDate(2025, 6, 1));
}

TEST_F(TCalendarPagesTest, HolidaysReadFromTheCatalogue) {
    THolidayCatalogue catalogue;
    catalogue.Load(*CatalogueManager);
    // The municipality is below what calendars offer; the places are ordered by name.
    EXPECT_EQ(catalogue.Location(10), nullptr);
    QStringList regions;
    for (const auto* location : catalogue.Children(1)) {
        regions << location->Name;
    }
    EXPECT_EQ(regions, (QStringList{QStringLiteral("Andalucía"), QStringLiteral("Cataluña"),
                                    QStringLiteral("Comunidad de Madrid")}));

    // Madrid in a calendar from January 2022 (1 May 2022 is a Sunday; Easter 2022 is 17 April).
    const std::vector<TSpecialDay> days =
        SpecialDays(catalogue.Source(3082), 5, HolidayPeriod(QDate(2022, 1, 1)));
    EXPECT_TRUE(Has(days, 4, QDate(2022, 5, 1), QStringLiteral("Fiesta del Trabajo")));
    EXPECT_TRUE(Has(days, 14, QDate(2022, 5, 2), QStringLiteral("Traslado 1 mayo")));
    // 2 May now has two entries, the moved holiday 14 and the region's own day 11. The list keeps
    // both instead of merging the days of one date.
    EXPECT_TRUE(Has(days, 11, QDate(2022, 5, 2), QStringLiteral("Fiesta de la Comunidad de Madrid")));
    EXPECT_TRUE(Has(days, 16, QDate(2022, 5, 15), QStringLiteral("San Isidro")));
    // Found from Easter: Good Friday is two days before 17 April, hence the 15th.
    EXPECT_TRUE(Has(days, 3, QDate(2022, 4, 15), QStringLiteral("Viernes Santo")));
    EXPECT_TRUE(Has(days, 2, QDate(2022, 1, 6), QStringLiteral("Reyes")));
    // The first Sunday of May, as defined on 7 May 2000.
    EXPECT_TRUE(Has(days, 15, QDate(2023, 5, 7), QStringLiteral("Día de la Madre")));
    // Catalonia's days are not Madrid's; the period ends before 2024.
    EXPECT_FALSE(std::any_of(days.begin(), days.end(), [](const TSpecialDay& ADay) {
        // The period reaches from six months before the first month to two years after it. For
        // January 2022 that is 1 July 2021 up to, but not including, 1 January 2024. ID 12 is Sant
        // Jordi, which the next test does find for Catalonia.
        return ADay.ID == 12 || ADay.Date >= QDate(2024, 1, 1) || ADay.Date < QDate(2021, 7, 1);
    }));

    const THolidayData table = HolidayTableOf(days);
    // Equal counts mean that days sharing a date, such as the two of 2 May, are not folded into
    // one when the table is built.
    EXPECT_EQ(table->Count(), days.size());
    EXPECT_EQ(table->DayTypeOf(EncodeDate(2022, 5, 15)), 1);
}

TEST_F(TCalendarPagesTest, LocationChosenLevelByLevelAndTheDaysHandedOn) {
    TAssistantCustomizeCalendarFrm page(Host);
    page.SetAssistant(&FMotor);
    page.SetFirstMonth(QDate(2025, 6, 1));
    page.ShowPage();
    // The language comes from the motor's list, so SetAssistant has to come before ShowPage.
    EXPECT_EQ(Items(*page.Language()), QStringList{QStringLiteral("Español")});
    EXPECT_EQ(page.Language()->currentIndex(), 0);
    EXPECT_EQ(page.Month()->count(), 12);
    EXPECT_EQ(page.Month()->currentText(), GetResourceString(526));
    EXPECT_EQ(page.Year()->count(), 26);
    EXPECT_EQ(page.Year()->currentText(), QStringLiteral("2025"));

    // The only country is taken without asking; its regions fill the first list.
    EXPECT_EQ(Items(*page.LocationList(0)),
              (QStringList{QStringLiteral("<Ninguno>"), QStringLiteral("Andalucía"),
                           QStringLiteral("Cataluña"), QStringLiteral("Comunidad de Madrid")}));
    EXPECT_EQ(page.LocationLabel(0)->text(), QStringLiteral("Comunidad autónoma"));
    // With no region chosen yet, the country itself, ID 1, is already the calendar's location.
    EXPECT_EQ(page.LocationID(), 1);
    EXPECT_TRUE(page.LocationList(1)->isHidden());

    // Index 2 is Cataluña, as "<Ninguno>" takes index 0. QComboBox does not emit activated for an
    // index set in code, so calling LocationChange with the level makes the page react in either
    // case.
    page.LocationList(0)->setCurrentIndex(2);
    page.LocationChange(0);
    EXPECT_FALSE(page.LocationList(1)->isHidden());
    EXPECT_EQ(
        Items(*page.LocationList(1)),
        (QStringList{QStringLiteral("<Ninguno>"), QStringLiteral("Barcelona"), QStringLiteral("Girona")}));
    page.LocationList(1)->setCurrentIndex(1);
    page.LocationChange(1);
    // The location is the deepest level chosen: Barcelona's 6 replaces the region's 3.
    EXPECT_EQ(page.LocationID(), 6);
    // "<Ninguno>" makes the region the calendar's place and hides what is below.
    page.LocationList(1)->setCurrentIndex(0);
    page.LocationChange(1);
    EXPECT_EQ(page.LocationID(), 3);
    EXPECT_TRUE(page.LocationList(2)->isHidden());

    page.NextButtonClick();
    EXPECT_EQ(Host.Calls.back(), QStringLiteral("GoNext"));
    EXPECT_EQ(Host.Date, EncodeDate(2025, 6, 1));
    EXPECT_EQ(Host.LanguageID, 3082);
    EXPECT_EQ(Host.LocationID, 3);
    // Compares addresses: the host gets the page's own list. It is an ASSERT because the checks
    // below read through the pointer.
    ASSERT_EQ(Host.DayNames, &page.DayNames());
    // From December 2024 to June 2027: Sant Jordi and the Diada of Catalonia, and Spain's days.
    EXPECT_TRUE(Has(*Host.DayNames, 12, QDate(2025, 4, 23), QStringLiteral("Sant Jordi")));
    EXPECT_TRUE(Has(*Host.DayNames, 13, QDate(2026, 9, 11), QStringLiteral("Diada")));
    EXPECT_TRUE(Has(*Host.DayNames, 3, QDate(2026, 4, 3), QStringLiteral("Viernes Santo")));
    // Lies before the first month, June 2025, but inside the six months ahead of it, which begin
    // on 1 December 2024.
    EXPECT_TRUE(Has(*Host.DayNames, 18, QDate(2024, 12, 26), QStringLiteral("Sant Esteve")));
    EXPECT_FALSE(Has(*Host.DayNames, 1, QDate(2024, 1, 1), QStringLiteral("Año Nuevo")));
}

TEST_F(TCalendarPagesTest, NextRefusesWithoutLanguageOrLocation) {
    // A second country: nothing is chosen until the user chooses.
    Sql(QStringLiteral(
        "INSERT INTO Location (ID, ParentID, Name, LocationTypeID) VALUES (20, 0, 'Portugal', 1)"));
    // Built after the insert, so the page meets both countries whenever it reads the tables.
    TAssistantCustomizeCalendarFrm page(Host);
    page.SetAssistant(&FMotor);
    page.ShowPage();
    // The country list has no "<Ninguno>" entry, unlike the region list, and the location stays 0
    // until a country is taken.
    EXPECT_EQ(Items(*page.LocationList(0)),
              (QStringList{QStringLiteral("España"), QStringLiteral("Portugal")}));
    EXPECT_EQ(page.LocationLabel(0)->text(), QStringLiteral("País"));
    EXPECT_EQ(page.LocationID(), 0);
    try {
        page.NextButtonClick();
        // Reached only if Next did not throw. Without it a page that accepted the missing location
        // would pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), GetResourceString(5825));
    }
    // The location is still missing here, yet the language message is expected: the language is
    // checked first.
    page.Language()->setCurrentIndex(-1);
    try {
        page.NextButtonClick();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Debe seleccionar un idioma"));
    }
    // Both refusals come before anything reaches the host, so not even GoNext is recorded.
    EXPECT_TRUE(Host.Calls.isEmpty());
}

TEST_F(TCalendarPagesTest, DaysGridRowsChecksAndSaving) {
    // Each entry is ID, date, kind, priority and name, deliberately out of date order. By index, 2
    // and 4 drop out of the grid because their kind is 0, and 5 because it falls after the twelve
    // months. The rest sort by date to 1, 0, 3, 6.
    std::vector<TSpecialDay> days = {
        {7, QDate(2025, 3, 19), 1, 2, QStringLiteral("San José")},
        {3, QDate(2025, 1, 6), 1, 1, QStringLiteral("Reyes")},
        {9, QDate(2025, 1, 6), 0, 5, QStringLiteral("Santos del día")},
        {4, QDate(2025, 5, 1), 2, 1, QString()},
        {5, QDate(2025, 5, 1), 0, 1, QStringLiteral("Trabajo")},
        {8, QDate(2026, 1, 6), 1, 1, QStringLiteral("Reyes")},
        {2, QDate(2025, 8, 15), 1, 1, QStringLiteral("Una fiesta de veinte")},
    };
    TCalendarDays grid;
    // The grid works on this vector through the pointer: SaveRow and DeleteRow below change days
    // itself, so it must outlive the grid.
    grid.Assign(&days, QDate(2025, 1, 1));
    EXPECT_EQ(grid.From(), QDate(2025, 1, 1));
    EXPECT_EQ(grid.To(), QDate(2026, 1, 1));
    // The 9 belongs to "Santos del día", which has no row in the grid. The highest ID is taken
    // over the whole list, so a new day cannot reuse the ID of a hidden one.
    EXPECT_EQ(grid.MaxID(), 9);
    // Kinds above 0 of the twelve months, by date; a day without name takes another name of its date.
    EXPECT_EQ(grid.List(), (std::vector<int>{1, 0, 3, 6}));
    const std::vector<TCalendarDays::TRow> rows = grid.Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Date, ShortDateText(QDate(2025, 1, 6)));
    // Row 2 is days[3], whose name is empty. It borrows "Trabajo" from days[4] on the same 1 May
    // but keeps its own kind, 2.
    EXPECT_EQ(rows[2].Name, QStringLiteral("Trabajo"));
    EXPECT_EQ(rows[2].DayType, 2);

    // A name of 16 characters is refused for a new row; the 20 characters from the catalogue pass.
    const TCalendarDays::TRow longName{ShortDateText(QDate(2025, 2, 2)), QStringLiteral("Dieciséis letras"),
                                       3};
    try {
        // The grid has rows 0 to 3, so row 4, one past the last, stands for a new row.
        grid.CheckRow(4, longName);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), GetResourceString(15788));
    }
    EXPECT_NO_THROW(grid.CheckRow(3, rows[3]));
    EXPECT_THROW(grid.CheckRow(0, {QStringLiteral("32/13/2025"), QString(), 1}), std::exception);

    // A new row: the next ID, priority -1.
    grid.SaveRow(4, {ShortDateText(QDate(2025, 2, 2)), QStringLiteral("Cumpleaños"), 3});
    // The new day goes to the end of the vector although its date falls between the others, and
    // its ID is the old maximum 9 plus 1.
    ASSERT_EQ(days.size(), 8u);
    EXPECT_EQ(days.back(), (TSpecialDay{10, QDate(2025, 2, 2), 3, -1, QStringLiteral("Cumpleaños")}));
    EXPECT_EQ(grid.MaxID(), 10);
    try {
        // There are five rows now, so 5 would be the next new row and 6 is out of range.
        grid.SaveRow(6, rows[0]);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid row value at SaveRow(ARow:Integer)"));
    }
    // Deleting a row moves the rows after it.
    grid.DeleteRow(0);
    EXPECT_EQ(days.size(), 7u);
    // The list was 1, 0, 3, 6, 7. Dropping days[1] shifts the later indices down by one, which
    // gives 0, 2, 5, 6. The day added for 2 February stays last rather than being sorted in by
    // date.
    EXPECT_EQ(grid.List(), (std::vector<int>{0, 2, 5, 6}));
    EXPECT_EQ(days[grid.List()[3]].Name, QStringLiteral("Cumpleaños"));
}

TEST_F(TCalendarPagesTest, DaysPageAddsDeletesAndHandsTheSwitches) {
    std::vector<TSpecialDay> days = {
        {3, QDate(2025, 1, 6), 1, 1, QStringLiteral("Reyes")},
        {7, QDate(2025, 3, 19), 1, 2, QStringLiteral("San José")},
    };
    TAssistantCustomizeCalendarDaysFrm page(Host);
    page.resize(1280, 800);
    page.SetDate(EncodeDate(2025, 1, 1));
    page.SetDayNames(&days);
    // The two switches take different paths: 1 ticks the moon box, while 2 for the day names hides
    // its box altogether.
    page.SetShowMoonDays(1);
    page.SetShowDayNames(2);
    page.ShowPage();
    EXPECT_EQ(page.Grid()->rowCount(), 2);
    EXPECT_EQ(page.Grid()->item(1, 1)->text(), QStringLiteral("San José"));
    EXPECT_EQ(page.Grid()->item(0, 2)->text(), GetResourceString(15781));
    EXPECT_TRUE(page.ShowMoonDaysCheckBox()->isChecked());
    EXPECT_TRUE(page.ShowDayNamesCheckBox()->isHidden());

    // The new row is placed last and starts with the calendar's first day as its date, leaving the
    // name to be typed into the cell.
    page.AddButtonClick();
    ASSERT_EQ(page.Grid()->rowCount(), 3);
    EXPECT_EQ(page.Grid()->item(2, 0)->text(), ShortDateText(QDate(2025, 1, 1)));
    page.Grid()->item(2, 1)->setText(QStringLiteral("Mi día"));

    // Deleting asks; Cancel keeps the row, OK deletes it.
    int asked = 0;
    // Stands in for the user: the first question is answered with Cancel and later ones with OK.
    // The counter also shows that each click on Delete asked once.
    TScriptedDialogs dialogs([&](QDialog&) { return ++asked == 1 ? mrCancel : mrOk; });
    page.SelectRow(0);
    page.DeleteButtonClick();
    EXPECT_EQ(page.Grid()->rowCount(), 3);
    page.DeleteButtonClick();
    EXPECT_EQ(page.Grid()->rowCount(), 2);
    EXPECT_EQ(asked, 2);

    page.ShowMoonDaysCheckBox()->setChecked(false);
    page.NextButtonClick();
    EXPECT_EQ(Host.Calls.back(), QStringLiteral("GoNext"));
    EXPECT_EQ(Host.ShowMoonDays, 0);
    // A hidden box has no say: the 2 set before ShowPage comes back unchanged.
    EXPECT_EQ(Host.ShowDayNames, 2);
    ASSERT_EQ(Host.DayNames, &days);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].Name, QStringLiteral("San José"));
    // The typed name has reached the vector. The ID is 7 plus 1, the date is the default one, the
    // kind is 1 and the priority is -1 as for other added days.
    EXPECT_EQ(days[1], (TSpecialDay{8, QDate(2025, 1, 1), 1, -1, QStringLiteral("Mi día")}));
}

TEST_F(TCalendarPagesTest, CalendarRoadThroughTheWizard) {
    std::unique_ptr<TCustomAlbumStorage> handed;
    TAssistantExits exits;
    // Takes ownership of the finished project. A non-null handed is also the sign that the filling
    // is done.
    exits.HandOver = [&](std::unique_ptr<TCustomAlbumStorage> AProject, Frames::TFrameList*) {
        handed = std::move(AProject);
    };
    exits.MainViewHasProject = [] { return false; };
    // A QPointer turns null if the dialog is deleted along the way, which the closing delete
    // relies on.
    QPointer<TAssistantDlg> dlg = new TAssistantDlg(exits);
    dlg->resize(1280, 800);
    dlg->show();
    // Jumps straight to the state after a product is chosen, so the product has to be set by hand
    // before GoNext.
    dlg->SetState(dlg->CurrentForm(), TAssistantState::CatalogProduct);
    dlg->SetProduct(Find<TProduct>(5));
    dlg->GoNext(dlg->CurrentForm());
    // Pages of the calendar group that come before the photos go on as they are.
    while (dlg->State() != TAssistantDlg::TState::stCalendarOpenMedia &&
           dlg->State() != TAssistantDlg::TState::Exit && dlg->CurrentForm() != nullptr &&
           dlg->State() < TAssistantDlg::TState::stCalendarOpenMedia) {
        // Relies on the order of TState: the loop also ends on a state past the photo page, on
        // Exit or without a form, and the ASSERT below then reports where the wizard stopped.
        dlg->GoNext(dlg->CurrentForm());
    }
    ASSERT_EQ(dlg->State(), TAssistantDlg::TState::stCalendarOpenMedia);
    // The calendar takes a photo a sheet, the cover's and a month's each: the page offers exactly that.
    TAssistantOpenMediaFrm& photos = *dlg->OpenMediaPage();
    EXPECT_EQ(photos.Rules().PickerMin(), 13);
    EXPECT_EQ(photos.Rules().PickerMax(), 13);
    // The folder is deleted with this object, so it has to stay in scope until the project has
    // been filled from the files.
    QTemporaryDir folder;
    QStringList files;
    for (int i = 0; i < 39; ++i) {
        const QString file = folder.filePath(QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        QImage image(300, 200, QImage::Format_RGB32);
        // Steps of 9 degrees give every photo a hue of its own; the last, 38 * 9 = 342, is still
        // below the 360 that QColor does not take.
        image.fill(QColor::fromHsv(i * 9, 200, 200));
        image.save(file, "JPG");
        files << file;
    }
    QStringList told;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        // The cast to a reference throws on any other kind of dialog, so an unexpected one is not
        // quietly confirmed.
        told << dynamic_cast<TYesMessageDlg&>(ADialog).Text();
        return mrOk;
    });
    // 39 photos are 26 more than the sheets take: the page says so and stays, with the ratio box red.
    photos.AppendImages(files);
    // The photos are read after AppendImages has returned. Next judges the number of frames, so
    // the reading must be over first.
    ASSERT_TRUE(WaitFor([&] { return !photos.Reading(); }));
    photos.NextButtonClick();
    EXPECT_EQ(dlg->State(), TAssistantDlg::TState::stCalendarOpenMedia);
    EXPECT_EQ(told, QStringList{OpenMediaText(6771, 26, 0)});
    EXPECT_TRUE(photos.Rules().Info(&photos.Frames()).Red);
    // 13 photos: white box, no text, and the page goes on.
    for (int row = 13; row < photos.Thumbnails()->count(); ++row) {
        // Adds rows 13 to 38 to the selection, 26 photos, so that DeleteSelected leaves the first
        // 13.
        photos.Thumbnails()->item(row)->setSelected(true);
    }
    photos.DeleteSelected();
    ASSERT_EQ(photos.Frames().Count(), 13);
    const TOpenMediaRules::TInfo info = photos.Rules().Info(&photos.Frames());
    EXPECT_FALSE(info.Red);
    EXPECT_EQ(info.TextID, 0);
    EXPECT_EQ(photos.Info()->text(), QString());
    photos.NextButtonClick();
    // Still only the message about the 39 photos: the second Next raised none.
    EXPECT_EQ(told.size(), 1);

    ASSERT_EQ(dlg->State(), TAssistantDlg::TState::stCalendarCustomize);
    TAssistantCustomizeCalendarFrm& calendar = *dlg->CalendarPage();
    calendar.Year()->setCurrentText(QStringLiteral("2027"));
    calendar.Month()->setCurrentIndex(0);
    // The region of Madrid, then the province.
    calendar.LocationList(0)->setCurrentIndex(
        calendar.LocationList(0)->findText(QStringLiteral("Comunidad de Madrid")));
    calendar.LocationChange(0);
    EXPECT_EQ(calendar.LocationID(), 5);
    calendar.NextButtonClick();
    EXPECT_EQ(dlg->Date(), EncodeDate(2027, 1, 1));
    EXPECT_EQ(dlg->LocationID(), 5);

    ASSERT_EQ(dlg->State(), TAssistantDlg::TState::stCalendarCustomizeDays);
    TAssistantCustomizeCalendarDaysFrm& days = *dlg->CalendarDaysPage();
    // San Isidro is in the grid of 2027.
    bool isidro = false;
    // The row depends on how many holidays come earlier in the year, so all rows are searched, and
    // name and date must match in the same one.
    for (int row = 0; row < days.Grid()->rowCount(); ++row) {
        isidro |= days.Grid()->item(row, 1)->text() == QStringLiteral("San Isidro") &&
                  days.Grid()->item(row, 0)->text() == ShortDateText(QDate(2027, 5, 15));
    }
    EXPECT_TRUE(isidro);
    days.NextButtonClick();

    ASSERT_EQ(dlg->State(), TAssistantDlg::TState::stFillQuorvel);
    auto* motor = dynamic_cast<TAssistantCalendar*>(dlg->Assistant());
    ASSERT_NE(motor, nullptr);
    ASSERT_NE(motor->DayNames(), nullptr);
    // Shows that the day chosen through the location travelled from the page through the dialog
    // into the motor's own table.
    EXPECT_EQ(motor->DayNames()->DayTypeOf(EncodeDate(2027, 5, 15)), 1);
    EXPECT_EQ(motor->Date(), EncodeDate(2027, 1, 1));
    TAssistantFillQuorvelFrm& fill = *dlg->FillPage();
    // Ends on success or on text 8218, so a filling that stops without a project does not have to
    // use up the whole waiting time.
    ASSERT_TRUE(WaitFor([&] { return handed != nullptr || fill.Label1()->text() == GetResourceString(8218); },
                        120000));
    ASSERT_NE(handed, nullptr) << fill.Label2()->text().toStdString();
    // Objects released with deleteLater go only when their deferred event is handled; this does it
    // now instead of waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The cover and a sheet a month.
    EXPECT_EQ(handed->Album()->Sheets()->Count(), 13);
    // If the dialog went with the deferred deletes, the pointer is null and the delete does
    // nothing.
    delete dlg.data();
}

}  // namespace
}  // namespace brv
