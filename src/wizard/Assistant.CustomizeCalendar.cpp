/*
 * Runs two wizard pages that produce a calendar's list of special days. The first takes a
 * language, a first month and a location picked through up to four nested lists, computes the
 * holidays and hands the host a pointer to them. The second edits such a list in a grid, using
 * floating editors shared by its rows. An edit goes from editor to grid row, then through CheckRow
 * and SaveRow into the vector behind the pointer. Grid rows and TCalendarDays' index list must
 * stay in step, so the current row is saved before another is added, selected or deleted.
 */
#include "wizard/Assistant.CustomizeCalendar.h"

#include "catalog/Entities.h"
#include "catalog/EntityManager.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.Calendar.h"
#include "rtl/DateUtils.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "skin/SkinForm.h"
#include "skin/TaskDialogEx.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace brv {

namespace {

constexpr int kTextNoLocation = 5825;
constexpr int kTextFirstMonthName = 521;
constexpr int kTextNameTooLong = 15788;
constexpr int kTextDeleteDay = 15789;
// Counted in QString units, the limit applies to a changed name; CheckRow lets a longer one pass
// if the day already had it.
constexpr int kMaxNameLength = 15;
// Shown as the first entry of a location list below the root, with data 0; choosing it means
// staying at the list's parent location.
const QString kNone = QStringLiteral("<Ninguno>");

// The parent widget owns the label, so a caller may use the returned pointer for setGeometry and
// then drop it.
QLabel* MakeLabel(QWidget* AParent, const QString& AName, const QString& AText) {
    auto* result = new QLabel(AText, AParent);
    result->setObjectName(AName);
    return result;
}

// Drops the alpha byte and keeps the RGB part: 0xFF22AACC becomes 0x22AACC.
QColor ScreenColor(TAlphaColor AValue) {
    return QColor::fromRgb(AValue & 0xFFFFFF);
}

// Centres the panel in the space between the top bar and the navigation bar, either of which may
// be absent. When the space is too small, the panel sticks to the left edge and to the lower side
// of the top bar, so it overflows to the right and downwards. With a page of 1000 x 700, bars of
// 80 and 60 and a panel of 760 x 400, x is 120 and y is 80 + (640 - 80 - 400) / 2 = 160.
void CenterPanel(TCatalogStepPage& APage, QWidget& APanel) {
    const int top = APage.TopPanel() != nullptr ? APage.TopPanel()->height() : 0;
    const int bottom = APage.height() - (APage.NavPanel() != nullptr ? APage.NavPanel()->height() : 0);
    APanel.move(std::max(0, (APage.width() - APanel.width()) / 2),
                std::max(top, top + (bottom - top - APanel.height()) / 2));
}

}  // namespace

// The position in this array is the DayType value. SetGridRow indexes it by type and the colour
// list box is filled in the same order, its row number being stored as the type, so reordering the
// entries would change the meaning of stored days.
const std::array<TDayKind, 4>& DayKinds() {
    static const std::array<TDayKind, 4> kinds = {
        {{15780, 0xFF000000}, {15781, 0xFFFF0000}, {15782, 0xFF008000}, {15783, 0xFF22AACC}}};
    return kinds;
}

// Formats through the same rtl date functions that ParseShortDate reads with, so the text in the
// date column can be turned back into a date.
QString ShortDateText(const QDate& ADate) {
    return DateToStr(EncodeDate(ADate.year(), ADate.month(), ADate.day()));
}

QDate ParseShortDate(const QString& AText) {
    int year = 0, month = 0, day = 0;
    DecodeDate(StrToDate(AText), year, month, day);
    return QDate(year, month, day);
}

// ---------------------------------------------------------------------------------------------------------
// The days of the grid

void TCalendarDays::Assign(std::vector<TSpecialDay>* ADays, const QDate& AFirstMonth) {
    // The vector is not copied: SaveRow and DeleteRow change the caller's own data, so it must
    // outlive this object's use of it.
    FDays = ADays;
    FFrom = QDate(AFirstMonth.year(), AFirstMonth.month(), 1);
    // The range is twelve whole months with an open end. A first month of 15 March 2024 gives 1
    // March 2024 up to, but not including, 1 March 2025.
    FTo = FFrom.addMonths(12);
    FList.clear();
    FMaxID = 0;
    if (FDays == nullptr) {
        return;
    }
    // FList holds positions in the vector instead of pointers, because SaveRow's push_back can
    // move the elements. The highest ID is taken over all days, also those left out of the list,
    // so that a new day can't get an ID in use: with 3, 9 and 5 the next is 10. Days of type 0 and
    // days outside the range stay in the vector without being listed.
    for (int i = 0; i < int(FDays->size()); ++i) {
        const TSpecialDay& day = (*FDays)[i];
        FMaxID = std::max(FMaxID, day.ID);
        if (day.DayType > 0 && day.Date >= FFrom && day.Date < FTo) {
            FList.push_back(i);
        }
    }
    // A stable sort keeps days that share a date in their order in the vector.
    std::stable_sort(FList.begin(), FList.end(),
                     [this](int A, int B) { return (*FDays)[A].Date < (*FDays)[B].Date; });
}

// Row i describes the day at FList[i]. A day without a name shows the first name found on another
// entry of the same date, and that search covers the whole vector, including entries that are not
// listed themselves.
std::vector<TCalendarDays::TRow> TCalendarDays::Rows() const {
    std::vector<TRow> result;
    for (int index : FList) {
        const TSpecialDay& day = (*FDays)[index];
        TRow row{ShortDateText(day.Date), day.Name, day.DayType, day.Date};
        if (row.Name.isEmpty()) {
            for (const TSpecialDay& other : *FDays) {
                if (other.Date == day.Date && !other.Name.isEmpty()) {
                    row.Name = other.Name;
                    break;
                }
            }
        }
        result.push_back(row);
    }
    return result;
}

void TCalendarDays::CheckRow(int ARow, const TRow& AValue) const {
    // The parsed date is dropped; the call is there for the failure it can raise on a text that is
    // no date. A row that carries a valid Day needs no such check.
    if (!AValue.Day.isValid()) {
        (void)ParseShortDate(AValue.Date);
    }
    // A row not yet in the list has no earlier name, so it is compared with an empty one and the
    // length limit applies in full.
    const QString previous =
        ARow >= 0 && ARow < int(FList.size()) && FDays != nullptr ? (*FDays)[FList[ARow]].Name : QString();
    if (AValue.Name.size() > kMaxNameLength && AValue.Name != previous) {
        throw Exception(GetResourceString(kTextNameTooLong));
    }
}

// A row number equal to the list's size means a new day, which is appended to both the vector and
// the list; a larger one throws. The list is not sorted again after a new or changed date, so its
// order keeps matching the grid's rows until the next Assign.
void TCalendarDays::SaveRow(int ARow, const TRow& AValue) {
    if (FDays == nullptr || ARow < 0 || ARow > int(FList.size())) {
        throw Exception(QStringLiteral("Invalid row value at SaveRow(ARow:Integer)"));
    }
    // The date value wins over its text, which is parsed just when no valid value came with the
    // row.
    const QDate date = AValue.Day.isValid() ? AValue.Day : ParseShortDate(AValue.Date);
    if (ARow == int(FList.size())) {
        FDays->push_back({++FMaxID, date, AValue.DayType, -1, AValue.Name});
        FList.push_back(int(FDays->size()) - 1);
        return;
    }
    TSpecialDay& day = (*FDays)[FList[ARow]];
    day.Date = date;
    day.Name = AValue.Name;
    day.DayType = AValue.DayType;
    day.Priority = -1;
}

void TCalendarDays::DeleteRow(int ARow) {
    if (FDays == nullptr || ARow < 0 || ARow >= int(FList.size())) {
        return;
    }
    const int index = FList[ARow];
    FDays->erase(FDays->begin() + index);
    FList.erase(FList.begin() + ARow);
    // Erasing from the vector moves the later days down by one, so the positions above the erased
    // one must follow. With a list of 4, 2, 7, deleting row 0 erases day 4 and leaves 2, 6.
    for (int& entry : FList) {
        if (entry > index) {
            --entry;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The calendar page

TAssistantCustomizeCalendarFrm::TAssistantCustomizeCalendarFrm(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantCustomizeCalendarFrm"),
                       QStringLiteral("Su calendario"), spNav, AParent) {
    // These are starting values: SetFirstMonth can replace the month before the page is shown, and
    // FormShow builds the year list around whatever year is set by then.
    const QDate proposed = ProposedFirstMonth(QDate::currentDate());
    FYear = proposed.year();
    FMonth = proposed.month();
    FLanguageID = UserLanguage;

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("Panel"));
    FPanel->resize(760, 400);
    MakeLabel(FPanel, QStringLiteral("LanguageLbl"), QStringLiteral("Idioma del calendario"))
        ->setGeometry(0, 0, 300, 24);
    FLanguage = new QComboBox(FPanel);
    FLanguage->setObjectName(QStringLiteral("Language"));
    FLanguage->setGeometry(0, 26, 300, 30);
    MakeLabel(FPanel, QStringLiteral("DateGroup"), QStringLiteral("Seleccione la fecha"))
        ->setGeometry(0, 80, 300, 24);
    FMonthBox = new QComboBox(FPanel);
    FMonthBox->setObjectName(QStringLiteral("Month"));
    FMonthBox->setGeometry(0, 106, 180, 30);
    FYearBox = new QComboBox(FPanel);
    FYearBox->setObjectName(QStringLiteral("Year"));
    FYearBox->setGeometry(190, 106, 110, 30);
    MakeLabel(FPanel, QStringLiteral("LocationGroup"), QStringLiteral("Seleccione la localización"))
        ->setGeometry(400, 0, 360, 24);
    for (int i = 0; i < 4; ++i) {
        FLocationLabels[i] = MakeLabel(FPanel, QStringLiteral("Location%1Lbl").arg(i + 1), QString());
        FLocationLabels[i]->setGeometry(400, 26 + i * 70, 360, 24);
        auto* list = new QComboBox(FPanel);
        list->setObjectName(QStringLiteral("Location%1").arg(i + 1));
        list->setGeometry(400, 52 + i * 70, 360, 30);
        // The activated signal comes from the user's choice and not from setCurrentIndex, so
        // FillLocation can set a list's selection without starting LocationChange again.
        connect(list, &QComboBox::activated, this,
                [this, i](int) { Guarded([this, i] { LocationChange(i); }); });
        FLocations[i] = list;
    }
    // The lists are still empty here, so this hides all four with their labels until FormShow
    // fills the first.
    UpdateLocationVisibility();
}

TAssistantCustomizeCalendarFrm::~TAssistantCustomizeCalendarFrm() = default;

// Reads the languages as name=number pairs from a calendar assistant; another kind of assistant,
// or null, leaves none. Emptying the combo box is what makes the next FormShow fill it again,
// since that tests for a count of zero.
void TAssistantCustomizeCalendarFrm::SetAssistant(TCustomAssistant* AValue) {
    if (AValue == FAssistant) {
        return;
    }
    FAssistant = AValue;
    FLanguages.clear();
    if (auto* calendar = dynamic_cast<TAssistantCalendar*>(AValue)) {
        const TStringList& languages = calendar->Languages();
        for (int i = 0; i < languages.Count(); ++i) {
            FLanguages.emplace_back(languages.Names(i), languages.ValueFromIndex(i).toInt());
        }
    }
    FLanguage->clear();
}

void TAssistantCustomizeCalendarFrm::SetFirstMonth(const QDate& AValue) {
    FYear = AValue.year();
    FMonth = AValue.month();
    // Before the first show the combo boxes are empty and the two fields are enough, because
    // FormShow reads them when it fills the lists.
    if (FListsFilled) {
        FYearBox->setCurrentIndex(FYearBox->findText(QString::number(FYear)));
        FMonthBox->setCurrentIndex(FMonth - 1);
    }
}

void TAssistantCustomizeCalendarFrm::FormShow() {
    if (!FListsFilled) {
        FListsFilled = true;
        // The years run from five before to twenty after the current choice, 26 in all, so index 5
        // is the chosen year: 2025 gives 2020 to 2045.
        for (int year = FYear - 5; year <= FYear + 20; ++year) {
            FYearBox->addItem(QString::number(year));
        }
        FYearBox->setCurrentIndex(5);
        for (int month = 0; month < 12; ++month) {
            // The twelve names have consecutive text ids, 521 to 532, in month order;
            // NextButtonClick relies on that order when it takes the index plus one as the month.
            FMonthBox->addItem(GetResourceString(kTextFirstMonthName + month));
        }
        FMonthBox->setCurrentIndex(FMonth - 1);
    }
    if (FLanguage->count() == 0) {
        for (const auto& [name, id] : FLanguages) {
            FLanguage->addItem(name, id);
        }
        // If no language has this ID, findData gives -1 and nothing is selected, which
        // NextButtonClick then refuses.
        FLanguage->setCurrentIndex(FLanguage->findData(FLanguageID));
    }
    // The catalogue is loaded once; while there is no manager, each later show tries again.
    if (!FCatalogueLoaded && CatalogueManager != nullptr) {
        FCatalogue.Load(*CatalogueManager);
        FCatalogueLoaded = true;
    }
    if (FLocations[0]->count() == 0) {
        FillLocation(0, 0);
    }
    if (VideotutorialButton() != nullptr) {
        VideotutorialButton()->setVisible(HasVideoTutorials());
    }
}

void TAssistantCustomizeCalendarFrm::FormResize() {
    CenterPanel(*this, *FPanel);
}

// Makes ALocationID the current location and offers its children in list AList. No children means
// the choice is complete and the list stays empty; several are listed for the user. FLocationID is
// set first, so the location counts as chosen even if the user picks nothing further down.
void TAssistantCustomizeCalendarFrm::FillLocation(int ALocationID, int AList) {
    WriteLog(QStringLiteral("TAssistantCustomizeCalendarFrm.FillLocation(ALocationID=%1;AControl=%2)")
                 .arg(ALocationID)
                 .arg(FLocations[AList]->objectName()),
             0);
    FLocationID = ALocationID;
    const std::vector<const THolidayCatalogue::TLocation*> children = FCatalogue.Children(ALocationID);
    QComboBox* list = FLocations[AList];
    if (children.empty()) {
        list->clear();
        FListParents[AList] = 0;
    } else if (children.size() == 1) {
        // A single choice is taken without asking, as deep as it goes.
        FillLocation(children.front()->ID, AList);
        return;
    } else {
        // The entries are rebuilt when the parent changes or the list is empty; otherwise they are
        // kept and just the selection is reset. The empty test matters at the root, whose ID 0 is
        // also the value FListParents holds for a cleared list.
        if (FListParents[AList] != ALocationID || list->count() == 0) {
            auto* type = CatalogueManager != nullptr
                             ? CatalogueManager->Find<TLocationType>(children.front()->LocationTypeID)
                             : nullptr;
            FLocationLabels[AList]->setText(type != nullptr ? type->GetDisplayText() : QString());
            FListParents[AList] = ALocationID;
            list->clear();
            if (ALocationID != 0) {
                list->addItem(kNone, 0);
            }
            for (const THolidayCatalogue::TLocation* child : children) {
                list->addItem(child->Name, child->ID);
            }
        }
        // Below the root the "none" entry is preselected, matching FLocationID, which is the
        // parent at this point. The root list has no such entry and starts with no selection.
        list->setCurrentIndex(ALocationID != 0 ? 0 : -1);
    }
    // The lists below this one belong to another choice now.
    for (int i = AList + 1; i < 4; ++i) {
        FLocations[i]->clear();
        FListParents[i] = 0;
    }
    UpdateLocationVisibility();
}

// Picking a location opens the next list through FillLocation, or, in the fourth list, just sets
// the location. Picking "none" goes back to the list's parent and empties the lists below, which
// depended on the choice now withdrawn.
void TAssistantCustomizeCalendarFrm::LocationChange(int AList) {
    QComboBox* list = FLocations[AList];
    WriteLog(
        QStringLiteral("TAssistantCustomizeCalendarFrm.LocationChange(Sender=%1)").arg(list->objectName()),
        0);
    WriteLog(QStringLiteral("ItemIndex=%1").arg(list->currentIndex()), 0);
    if (list->currentIndex() < 0) {
        return;
    }
    const int chosen = list->currentData().toInt();
    if (chosen == 0) {
        FLocationID = FListParents[AList];
        WriteLog(QStringLiteral("LocationID=%1").arg(FLocationID), 0);
        for (int i = AList + 1; i < 4; ++i) {
            FLocations[i]->clear();
            FListParents[i] = 0;
        }
        UpdateLocationVisibility();
        return;
    }
    if (AList < 3) {
        FillLocation(chosen, AList + 1);
    } else {
        FLocationID = chosen;
        UpdateLocationVisibility();
    }
}

void TAssistantCustomizeCalendarFrm::UpdateLocationVisibility() {
    // Visibility is passed down the chain: a list shows if it has entries and the one above it is
    // visible with a real location selected. An empty list or a "none" choice therefore hides
    // everything below it.
    bool above = true;
    for (int i = 0; i < 4; ++i) {
        QComboBox* list = FLocations[i];
        const bool visible = i == 0 ? list->count() > 0 : above && list->count() > 0;
        list->setVisible(visible);
        FLocationLabels[i]->setVisible(visible);
        above = visible && list->currentIndex() >= 0 && list->currentData().toInt() != 0;
    }
}

// Both checks come before the old day names are cleared, so a refused click leaves the earlier
// result as it was.
void TAssistantCustomizeCalendarFrm::NextButtonClick() {
    if (FLanguage->currentIndex() < 0) {
        throw Exception(QStringLiteral("Debe seleccionar un idioma"));
    }
    if (FLocationID == 0) {
        throw Exception(GetResourceString(kTextNoLocation));
    }
    FCustomDayNames.clear();
    FYear = FYearBox->currentText().toInt();
    FMonth = FMonthBox->currentIndex() + 1;
    FLanguageID = FLanguage->currentData().toInt();
    WriteLog(QStringLiteral("TAssistantCustomizeCalendarFrm.GetDayNames() >>>"), 0);
    QElapsedTimer watch;
    watch.start();
    try {
        FCustomDayNames =
            SpecialDays(FCatalogue.Source(FLanguageID), FLocationID, HolidayPeriod(QDate(FYear, FMonth, 1)));
    } catch (...) {
        WriteLogException();
        FCustomDayNames.clear();
        throw;
    }
    WriteLog(QStringLiteral("Lap=%1").arg(watch.elapsed()), 0);
    WriteLog(QStringLiteral("TAssistantCustomizeCalendarFrm.GetDayNames() <<<"), 0);
    FHost.SetDate(EncodeDate(FYear, FMonth, 1));
    FHost.SetLanguageID(FLanguageID);
    FHost.SetLocationID(FLocationID);
    // The host is given the address of this page's member. The list stays owned by the page, and a
    // later click on Next clears and refills the same vector.
    FHost.SetDayNames(&FCustomDayNames);
    FHost.GoNext(this);
}

// ---------------------------------------------------------------------------------------------------------
// The days page

namespace {

// The numbers follow the order of the header labels set in the constructor.
enum : int { kDateColumn = 0, kNameColumn = 1, kKindColumn = 2 };

}  // namespace

// The grid's own editing is switched off. The three editors are hidden children of the panel,
// moved to the clicked cell by OpenEditor and read back by CloseEditors.
TAssistantCustomizeCalendarDaysFrm::TAssistantCustomizeCalendarDaysFrm(IAssistantHost& AHost,
                                                                       QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantCustomizeCalendarDaysFrm"),
                       QStringLiteral("Días especiales"), spNav, AParent) {
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("Panel"));
    FPanel->resize(760, 460);
    auto* info =
        MakeLabel(FPanel, QStringLiteral("HTMLabel"),
                  QStringLiteral("<b>Estos son los días festivos de su calendario.</b> Puede cambiarlos, "
                                 "añadir días propios (cumpleaños, aniversarios...) o quitarlos."));
    info->setWordWrap(true);
    info->setGeometry(0, 0, 760, 44);
    FGrid = new QTableWidget(0, 3, FPanel);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setGeometry(0, 50, 420, 330);
    FGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Fecha"), QStringLiteral("Nombre"), QStringLiteral("Tipo")});
    FGrid->setColumnWidth(kDateColumn, 85);
    FGrid->setColumnWidth(kNameColumn, 225);
    FGrid->setColumnWidth(kKindColumn, 24);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(FGrid, &QTableWidget::cellClicked, this,
            [this](int ARow, int AColumn) { Guarded([this, ARow, AColumn] { OpenEditor(ARow, AColumn); }); });

    FMonthCalendar = new QCalendarWidget(FPanel);
    FMonthCalendar->setObjectName(QStringLiteral("MonthCalendar"));
    FMonthCalendar->setGridVisible(false);
    FMonthCalendar->resize(260, 190);
    FMonthCalendar->hide();
    // A double click or Enter activates the calendar and closes it. A single click just moves its
    // selection, which CloseEditors still picks up if the user goes on to another cell.
    connect(FMonthCalendar, &QCalendarWidget::activated, this,
            [this] { Guarded([this] { CloseEditors(true); }); });
    FMaskEdit = new QLineEdit(FPanel);
    FMaskEdit->setObjectName(QStringLiteral("MaskEdit"));
    FMaskEdit->hide();
    connect(FMaskEdit, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { CloseEditors(true); }); });
    FColorListBox = new QListWidget(FPanel);
    FColorListBox->setObjectName(QStringLiteral("ColorListBox"));
    FColorListBox->hide();
    for (const TDayKind& kind : DayKinds()) {
        auto* item = new QListWidgetItem(GetResourceString(kind.TextID), FColorListBox);
        QPixmap swatch(14, 14);
        swatch.fill(ScreenColor(kind.Color));
        item->setIcon(QIcon(swatch));
    }
    FColorListBox->resize(180, 4 * 22 + 6);
    connect(FColorListBox, &QListWidget::itemClicked, this,
            [this] { Guarded([this] { CloseEditors(true); }); });

    auto* add = new QPushButton(QStringLiteral("+"), FPanel);
    add->setObjectName(QStringLiteral("AddBtn"));
    add->setGeometry(430, 50, 32, 32);
    connect(add, &QPushButton::clicked, this, [this] { Guarded([this] { AddButtonClick(); }); });
    auto* remove = new QPushButton(QStringLiteral("-"), FPanel);
    remove->setObjectName(QStringLiteral("DeleteBtn"));
    remove->setGeometry(430, 88, 32, 32);
    // Square buttons of one sign: the padding of the wider buttons would leave the sign no room.
    for (QPushButton* button : {add, remove}) {
        button->setStyleSheet(QStringLiteral("padding: 0;"));
    }
    connect(remove, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteButtonClick(); }); });

    FMoonBox =
        new QCheckBox(QStringLiteral("Incluir los ciclos lunares en el diseño de mi calendario."), FPanel);
    FMoonBox->setObjectName(QStringLiteral("ShowMoonDaysCheckBox"));
    FMoonBox->setGeometry(0, 392, 760, 26);
    FDayNamesBox =
        new QCheckBox(QStringLiteral("Incluir el santoral completo en el diseño de mi calendario."), FPanel);
    FDayNamesBox->setObjectName(QStringLiteral("ShowDayNamesCheckBox"));
    FDayNamesBox->setGeometry(0, 422, 760, 26);
}

// Like SetDayNames, this just marks the grid as out of date; the next FormShow rebuilds it, so
// both can be called in either order before the page is shown.
void TAssistantCustomizeCalendarDaysFrm::SetDate(TDateTime AValue) {
    int year = 0, month = 0, day = 0;
    DecodeDate(AValue, year, month, day);
    FDate = QDate(year, month, day);
    FFilled = false;
}

void TAssistantCustomizeCalendarDaysFrm::SetDayNames(std::vector<TSpecialDay>* AValue) {
    FDayNames = AValue;
    FFilled = false;
}

void TAssistantCustomizeCalendarDaysFrm::FormShow() {
    if (!FFilled) {
        FillGrid();
    }
    // This must follow FillGrid, since Assign is what sets the range.
    FMonthCalendar->setDateRange(FDays.From(), FDays.To());
    // A switch is offered to the user when it is 0 or 1; another value hides its box.
    // NextButtonClick uses the same test to decide whether to read the box.
    FMoonBox->setVisible(FShowMoonDays == 0 || FShowMoonDays == 1);
    FMoonBox->setChecked(FShowMoonDays == 1);
    FDayNamesBox->setVisible(FShowDayNames == 0 || FShowDayNames == 1);
    FDayNamesBox->setChecked(FShowDayNames == 1);
    if (VideotutorialButton() != nullptr) {
        VideotutorialButton()->setVisible(HasVideoTutorials());
    }
}

void TAssistantCustomizeCalendarDaysFrm::FormResize() {
    CenterPanel(*this, *FPanel);
}

void TAssistantCustomizeCalendarDaysFrm::FillGrid() {
    FFilled = true;
    // An open editor belongs to the old rows, so it is closed without writing its value.
    CloseEditors(false);
    FDays.Assign(FDayNames, FDate.isValid() ? FDate : QDate::currentDate());
    const std::vector<TCalendarDays::TRow> rows = FDays.Rows();
    FGrid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        SetGridRow(i, rows[i]);
    }
    FRow = rows.empty() ? -1 : 0;
}

void TAssistantCustomizeCalendarDaysFrm::SetGridRow(int ARow, const TCalendarDays::TRow& AValue) {
    auto* date = new QTableWidgetItem(AValue.Date);
    // The date itself is kept beside its text, so GridRow can return it without parsing.
    date->setData(Qt::UserRole, AValue.Day);
    FGrid->setItem(ARow, kDateColumn, date);
    FGrid->setItem(ARow, kNameColumn, new QTableWidgetItem(AValue.Name));
    // The clamped kind is also what the cell stores: a day of type 7 shows as kind 3 and, once its
    // row is saved, has type 3.
    const int kind = std::clamp(AValue.DayType, 0, 3);
    auto* cell = new QTableWidgetItem(GetResourceString(DayKinds()[kind].TextID));
    cell->setData(Qt::UserRole, kind);
    // The kind's colour covers its text.
    cell->setBackground(ScreenColor(DayKinds()[kind].Color));
    cell->setForeground(ScreenColor(DayKinds()[kind].Color));
    FGrid->setItem(ARow, kKindColumn, cell);
}

TCalendarDays::TRow TAssistantCustomizeCalendarDaysFrm::GridRow(int ARow) const {
    TCalendarDays::TRow result;
    if (QTableWidgetItem* item = FGrid->item(ARow, kDateColumn)) {
        result.Date = item->text();
        result.Day = item->data(Qt::UserRole).toDate();
    }
    if (QTableWidgetItem* item = FGrid->item(ARow, kNameColumn)) {
        result.Name = item->text();
    }
    if (QTableWidgetItem* item = FGrid->item(ARow, kKindColumn)) {
        result.DayType = item->data(Qt::UserRole).toInt();
    }
    return result;
}

// Closing the editor first brings a pending value into the grid row that is read next. CheckRow
// throws before SaveRow changes anything, so a refused row leaves the data untouched.
void TAssistantCustomizeCalendarDaysFrm::SaveCurrentRow() {
    CloseEditors(true);
    if (FRow < 0 || FRow >= FGrid->rowCount()) {
        return;
    }
    const TCalendarDays::TRow row = GridRow(FRow);
    FDays.CheckRow(FRow, row);
    FDays.SaveRow(FRow, row);
}

void TAssistantCustomizeCalendarDaysFrm::SelectRow(int ARow) {
    if (ARow != FRow) {
        // If saving throws, FRow is not changed and the refused row stays current.
        SaveCurrentRow();
        FRow = ARow;
    }
}

void TAssistantCustomizeCalendarDaysFrm::OpenEditor(int ARow, int AColumn) {
    WriteLog(QStringLiteral("GridSelectCell(ACol=%1, ARow=%2)").arg(AColumn + 1).arg(ARow + 1), 0);
    SelectRow(ARow);
    // SelectRow does nothing when the click is in the same row, so an editor open on another
    // column is written and closed here. FEditColumn has to be set after this call, which resets
    // it to -1.
    CloseEditors(true);
    FEditColumn = AColumn;
    const QRect cell = FGrid->visualItemRect(FGrid->item(ARow, AColumn));
    // The cell's rectangle is relative to the grid's viewport, while the editors are children of
    // the panel, so the corner is converted.
    const QPoint origin = FGrid->viewport()->mapTo(FPanel, cell.topLeft());
    auto place = [&](QWidget* AEditor) {
        // The editor is centred on the cell's height and then kept inside the panel, starting at
        // the cell's middle in x. For the 190 high calendar and a 30 high cell at y 75, 75 + 15 -
        // 95 = -5 becomes 0.
        int y = origin.y() + cell.height() / 2 - AEditor->height() / 2;
        y = std::clamp(y, 0, std::max(0, FPanel->height() - AEditor->height()));
        AEditor->move(origin.x() + cell.width() / 2, y);
        AEditor->show();
        AEditor->raise();
        AEditor->setFocus();
    };
    const TCalendarDays::TRow row = GridRow(ARow);
    switch (AColumn) {
        case kDateColumn:
            FMonthCalendar->setSelectedDate(row.Day.isValid() ? row.Day : FDays.From());
            place(FMonthCalendar);
            break;
        case kNameColumn:
            FMaskEdit->setText(row.Name);
            FMaskEdit->setGeometry(QRect(origin, cell.size()));
            FMaskEdit->show();
            FMaskEdit->setFocus();
            break;
        case kKindColumn:
            WriteLog(QStringLiteral("ColorListBoxGetColors()"), 0);
            FColorListBox->setCurrentRow(std::clamp(row.DayType, 0, 3));
            place(FColorListBox);
            break;
        default:
            FEditColumn = -1;
            break;
    }
}

void TAssistantCustomizeCalendarDaysFrm::CloseEditors(bool AWrite) {
    // The column is reset before anything is hidden, because hiding the line edit takes its focus
    // and can emit editingFinished, which calls this method again. The nested call then finds -1
    // and writes nothing.
    const int column = FEditColumn;
    FEditColumn = -1;
    if (column < 0 || FRow < 0 || FRow >= FGrid->rowCount()) {
        FMonthCalendar->hide();
        FMaskEdit->hide();
        FColorListBox->hide();
        return;
    }
    // The values are read while the editor is still visible, since that is tested too; hiding has
    // to come afterwards.
    if (AWrite) {
        TCalendarDays::TRow row = GridRow(FRow);
        if (column == kDateColumn && FMonthCalendar->isVisible()) {
            row.Day = FMonthCalendar->selectedDate();
            row.Date = ShortDateText(row.Day);
        } else if (column == kNameColumn && FMaskEdit->isVisible()) {
            row.Name = FMaskEdit->text();
        } else if (column == kKindColumn && FColorListBox->isVisible() && FColorListBox->currentRow() >= 0) {
            row.DayType = FColorListBox->currentRow();
        }
        SetGridRow(FRow, row);
    }
    FMonthCalendar->hide();
    FMaskEdit->hide();
    FColorListBox->hide();
}

void TAssistantCustomizeCalendarDaysFrm::AddButtonClick() {
    // An earlier added row must reach the list first. A new row exists just in the grid until it
    // is saved, and SaveRow accepts at most one row beyond the list's end.
    SaveCurrentRow();
    const int row = FGrid->rowCount();
    FGrid->setRowCount(row + 1);
    SetGridRow(row, {ShortDateText(FDays.From()), QString(), 1, FDays.From()});
    // The new row is made current directly, so the SelectRow inside OpenEditor finds no change and
    // does not save it yet.
    FRow = row;
    FGrid->setCurrentCell(row, kDateColumn);
    OpenEditor(row, kDateColumn);
}

void TAssistantCustomizeCalendarDaysFrm::DeleteButtonClick() {
    // Saving first gives a freshly added row its entry in the list, so that DeleteRow and
    // removeRow below act on the same day. It also means pending edits are kept if the user
    // cancels.
    SaveCurrentRow();
    if (FRow < 0 || FRow >= FGrid->rowCount()) {
        return;
    }
    if (ShowTaskDialogEx(GetResourceString(kTextDeleteDay), 3, mbOK | mbCancel) != mrOk) {
        return;
    }
    FDays.DeleteRow(FRow);
    FGrid->removeRow(FRow);
    // FRow now points at the row that moved up. After deleting the last one it steps back, from 4
    // to 3 in a grid of five, and becomes -1 when the grid is empty.
    if (FRow >= FGrid->rowCount()) {
        FRow = FGrid->rowCount() - 1;
    }
    if (FRow >= 0) {
        FGrid->setCurrentCell(FRow, kDateColumn);
    }
}

void TAssistantCustomizeCalendarDaysFrm::NextButtonClick() {
    // A row that is refused throws here, before the switches are read or the host is told
    // anything.
    SaveCurrentRow();
    // A switch whose box is hidden keeps its value.
    if (FShowMoonDays == 0 || FShowMoonDays == 1) {
        FShowMoonDays = FMoonBox->isChecked() ? 1 : 0;
    }
    if (FShowDayNames == 0 || FShowDayNames == 1) {
        FShowDayNames = FDayNamesBox->isChecked() ? 1 : 0;
    }
    FHost.SetDayNames(FDayNames);
    FHost.SetShowMoonDays(FShowMoonDays);
    FHost.SetShowDayNames(FShowDayNames);
    FHost.GoNext(this);
}

}  // namespace brv
