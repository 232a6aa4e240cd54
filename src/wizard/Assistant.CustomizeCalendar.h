// The two settings pages of a new calendar. TAssistantCustomizeCalendarFrm: the language of the calendar's
// texts, its first month and the location whose public holidays it shows (chosen level by level: country,
// region, province), from which it works out the special days of the calendar's period
// (Assistant.Holidays.h). TAssistantCustomizeCalendarDaysFrm: the special days of the first twelve months in
// a grid where the user edits, adds and deletes them (TCalendarDays decides), and the moon-phase and
// day-name switches. Main thread only.
#pragma once

#include "wizard/Assistant.Holidays.h"
#include "wizard/Catalog.StepPage.h"

#include <QDate>

#include <array>
#include <memory>
#include <vector>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace brv {

class TCustomAssistant;

// The kinds of special day: their text and colour.
struct TDayKind {
    int TextID;
    TAlphaColor Color;
};
const std::array<TDayKind, 4>& DayKinds();

// The rows of the days grid over the special-day list: which days of the first twelve months it shows (by
// date), the checks and the saving of an edited row, new rows and deletion.
class TCalendarDays {
public:
    struct TRow {
        QString Date;  // short date text
        QString Name;
        int DayType = 1;
        // The day itself when it was picked, not typed; the text counts when it is not valid.
        QDate Day;
    };

    // AFirstMonth's twelve months of ADays (not owned).
    void Assign(std::vector<TSpecialDay>* ADays, const QDate& AFirstMonth);
    QDate From() const { return FFrom; }
    QDate To() const { return FTo; }
    // The grid's rows, in row order; each is the index of its day in the list.
    const std::vector<int>& List() const { return FList; }
    int MaxID() const { return FMaxID; }
    // The grid's rows as texts: a day without name takes the first name of another day of that date.
    std::vector<TRow> Rows() const;

    // Raises when the date does not parse, or for a changed name longer than 15 characters.
    void CheckRow(int ARow, const TRow& AValue) const;
    // Writes the row into its day (a row just past the last makes a new day with the next ID); priority -1.
    // A row further on raises.
    void SaveRow(int ARow, const TRow& AValue);
    void DeleteRow(int ARow);

private:
    std::vector<TSpecialDay>* FDays = nullptr;
    QDate FFrom;
    QDate FTo;
    std::vector<int> FList;
    int FMaxID = 0;
};

// Date texts of the user's locale.
QString ShortDateText(const QDate& ADate);
QDate ParseShortDate(const QString& AText);

class TAssistantCustomizeCalendarFrm : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TAssistantCustomizeCalendarFrm(IAssistantHost& AHost, QWidget* AParent = nullptr);
    ~TAssistantCustomizeCalendarFrm() override;

    // A different motor brings its languages; the list is refilled on the next show.
    void SetAssistant(TCustomAssistant* AValue);
    QDate FirstMonth() const { return QDate(FYear, FMonth, 1); }
    void SetFirstMonth(const QDate& AValue);
    int LocationID() const { return FLocationID; }
    std::vector<TSpecialDay>& DayNames() { return FCustomDayNames; }
    const THolidayCatalogue& Catalogue() const { return FCatalogue; }

    QComboBox* Language() const { return FLanguage; }
    QComboBox* Year() const { return FYearBox; }
    QComboBox* Month() const { return FMonthBox; }
    QComboBox* LocationList(int AIndex) const { return FLocations.at(AIndex); }
    QLabel* LocationLabel(int AIndex) const { return FLocationLabels.at(AIndex); }

    void FillLocation(int ALocationID, int AList);
    void LocationChange(int AList);
    void NextButtonClick() override;

protected:
    void FormShow() override;
    void FormResize() override;

private:
    void UpdateLocationVisibility();

    TCustomAssistant* FAssistant = nullptr;
    std::vector<std::pair<QString, int>> FLanguages;
    THolidayCatalogue FCatalogue;
    bool FCatalogueLoaded = false;
    bool FListsFilled = false;
    int FYear = 0;
    int FMonth = 0;
    int FLanguageID = 0;
    int FLocationID = 0;
    std::vector<TSpecialDay> FCustomDayNames;

    QWidget* FPanel;
    QComboBox* FLanguage;
    QComboBox* FYearBox;
    QComboBox* FMonthBox;
    std::array<QComboBox*, 4> FLocations{};
    std::array<QLabel*, 4> FLocationLabels{};
    // The location each list lists the children of.
    std::array<int, 4> FListParents{};
};

class TAssistantCustomizeCalendarDaysFrm : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TAssistantCustomizeCalendarDaysFrm(IAssistantHost& AHost, QWidget* AParent = nullptr);

    void SetLanguageID(int AValue) { FLanguageID = AValue; }
    void SetLocationID(int AValue) { FLocationID = AValue; }
    // The first month; the grid shows twelve months from it.
    void SetDate(TDateTime AValue);
    // The special days (not owned); the grid is filled again on the next show.
    void SetDayNames(std::vector<TSpecialDay>* AValue);
    void SetShowMoonDays(int AValue) { FShowMoonDays = AValue; }
    void SetShowDayNames(int AValue) { FShowDayNames = AValue; }
    int ShowMoonDays() const { return FShowMoonDays; }
    int ShowDayNames() const { return FShowDayNames; }
    TCalendarDays& Days() { return FDays; }

    QTableWidget* Grid() const { return FGrid; }
    QCheckBox* ShowMoonDaysCheckBox() const { return FMoonBox; }
    QCheckBox* ShowDayNamesCheckBox() const { return FDayNamesBox; }

    // Checks and saves the row being edited; raises when its check fails.
    void SaveCurrentRow();
    // Makes ARow the row being edited (the current one saved first).
    void SelectRow(int ARow);
    void AddButtonClick();
    void DeleteButtonClick();
    void NextButtonClick() override;

protected:
    void FormShow() override;
    void FormResize() override;

private:
    void FillGrid();
    void SetGridRow(int ARow, const TCalendarDays::TRow& AValue);
    TCalendarDays::TRow GridRow(int ARow) const;
    void OpenEditor(int ARow, int AColumn);
    void CloseEditors(bool AWrite);

    TCalendarDays FDays;
    std::vector<TSpecialDay>* FDayNames = nullptr;
    QDate FDate;
    bool FFilled = false;
    int FLanguageID = 0;
    int FLocationID = 0;
    int FShowMoonDays = 1;
    int FShowDayNames = 1;
    int FRow = -1;
    int FEditColumn = -1;

    QWidget* FPanel;
    QTableWidget* FGrid;
    QCalendarWidget* FMonthCalendar;
    QLineEdit* FMaskEdit;
    QListWidget* FColorListBox;
    QCheckBox* FMoonBox;
    QCheckBox* FDayNamesBox;
};

}  // namespace brv
