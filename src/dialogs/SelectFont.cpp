/*
 * Provides two list pickers, one for font families and one for font sizes, on a shared form that
 * holds the list, four scroll buttons and the navigation buttons. Each derived constructor fills
 * the list and then loads the skin. A click on an entry goes through the same setter the caller
 * uses, which stores the value and moves the list to the matching row. The stored value, not the
 * current row, is the result, and the two can differ when a value is not listed.
 */
#include "dialogs/SelectFont.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "dialogs/DialogParts.h"
#include "dunmarro/maindefs.h"

namespace brv {

QStringList ScalableFontFamilies() {
    QStringList families;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isSmoothlyScalable(family) && !QFontDatabase::isPrivateFamily(family)) {
            families << family;
        }
    }
    // Sorting ignores case; removing duplicates afterwards keeps the first of each equal name, so
    // the order holds.
    families.sort(Qt::CaseInsensitive);
    families.removeDuplicates();
    return families;
}

// Built once on the first call and shared afterwards. Steps of 2 give 23 sizes from 6 to 50, steps
// of 4 give 20 from 54 to 130, so 52 is not an entry.
const QList<int>& FontSizeEntries() {
    static const QList<int> sizes = [] {
        QList<int> list;
        for (int size = 6; size <= 50; size += 2) {
            list << size;
        }
        for (int size = 54; size <= 130; size += 4) {
            list << size;
        }
        return list;
    }();
    return sizes;
}

TPickerListForm::TPickerListForm(QWidget* AParent, const QString& AName, const QString& ACaption,
                                 const QString& AListName)
    : TSkinForm(AParent) {
    setObjectName(AName);
    setWindowTitle(ACaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 16, 16, 12);
    FList = new QListWidget(this);
    FList->setObjectName(AListName);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    body->addWidget(FList, 1);
    auto* scroll = new QVBoxLayout;
    const char* names[4] = {"LineUpBtn", "PageUpBtn", "LineDownBtn", "PageDownBtn"};
    const char* glyphs[4] = {"▲", "⏶", "▼", "⏷"};
    // The names, glyphs and actions are matched by index, so a reordering must be made in all
    // three arrays.
    const QAbstractSlider::SliderAction actions[4] = {
        QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderPageStepSub,
        QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderPageStepAdd};
    for (int i = 0; i < 4; ++i) {
        FScroll[i] = new QPushButton(QString::fromUtf8(glyphs[i]), this);
        FScroll[i]->setObjectName(QLatin1String(names[i]));
        FScroll[i]->setAutoDefault(false);
        FScroll[i]->setFocusPolicy(Qt::NoFocus);
        FScroll[i]->setFixedSize(40, 36);
        QPushButton* button = FScroll[i];
        const QAbstractSlider::SliderAction action = actions[i];
        BindRepeatClick(FRepeatClick, button);
        // The action is captured by value because the loop variable is gone by the time of the
        // click. It moves only the scroll bar, leaving the current entry as it was.
        connect(button, &QPushButton::clicked, this,
                [this, action] { FList->verticalScrollBar()->triggerAction(action); });
        scroll->addWidget(button);
        // The stretch after the second button keeps the up pair at the top and pushes the down
        // pair to the bottom.
        if (i == 1) {
            scroll->addStretch(1);
        }
    }
    body->addLayout(scroll);
    root->addLayout(body, 1);
    AddNavButtons(*this, *root);
    setFixedSize(340, 420);
}

void TPickerListForm::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    if (StartAtFirstEntry() && FList->count() > 0) {
        // NoUpdate makes the first row current without selecting it or changing an existing
        // selection.
        FList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        FList->scrollToTop();
    }
}

TSelectFontDlg::TSelectFontDlg(QWidget* AParent)
    : TPickerListForm(AParent, QStringLiteral("SelectFontDlg"), QStringLiteral("Select Font"),
                      QStringLiteral("FontLst")) {
    WriteLog(QStringLiteral("TSelectFontDlg.FormCreate()"), 0);
    FList->addItems(ScalableFontFamilies());
    connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem* AItem) { SetFontName(AItem->text()); });
    LoadSkin();
}

TSelectFontDlg::~TSelectFontDlg() {
    WriteLog(QStringLiteral("TSelectFontDlg.FormDestroy()"), 0);
}

// Keeps the name even when no family matches, and the list then stays where it was. Matching
// ignores case, so "arial" finds "Arial" while the stored name remains "arial".
void TSelectFontDlg::SetFontName(const QString& AValue) {
    FFontName = AValue;
    const QList<QListWidgetItem*> found = FList->findItems(AValue, Qt::MatchFixedString);
    if (!found.isEmpty()) {
        FList->setCurrentItem(found.first());
        FList->scrollToItem(found.first(), QAbstractItemView::PositionAtCenter);
    }
}

TSelectFontSizeDlg::TSelectFontSizeDlg(QWidget* AParent)
    : TPickerListForm(AParent, QStringLiteral("SelectFontSizeDlg"), QStringLiteral("Select Font size"),
                      QStringLiteral("FontSizeLst")) {
    WriteLog(QStringLiteral("TSelectFontSizeDlg.FormCreate()"), 0);
    for (int size : FontSizeEntries()) {
        FList->addItem(QString::number(size));
    }
    connect(FList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* AItem) { SetFontSize(AItem->text().toInt()); });
    LoadSkin();
}

TSelectFontSizeDlg::~TSelectFontSizeDlg() {
    WriteLog(QStringLiteral("TSelectFontSizeDlg.FormDestroy()"), 0);
}

void TSelectFontSizeDlg::SetFontSize(int AValue) {
    FFontSize = AValue;
    // An exact match is needed so that 6 does not also find 16 or 60.
    const QList<QListWidgetItem*> found = FList->findItems(QString::number(AValue), Qt::MatchExactly);
    // An unlisted size falls back to the first row: 52 stays stored as 52 while the list stands on
    // 6.
    FList->setCurrentItem(found.isEmpty() ? FList->item(0) : found.first());
}

}  // namespace brv
