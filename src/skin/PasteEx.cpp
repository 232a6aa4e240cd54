/*
 * Builds two layer dialogs in code and turns their ticks and radio choices into plain fields. The
 * constructors make the items with design captions, and LoadSkin then swaps in captions from the
 * string table. In the paste dialog showEvent fills the controls from FFlags, FRange and FPages,
 * the click handlers keep them consistent, and Confirm writes the fields back before closing with
 * mrOk. The alignment dialog sets its two fields in its OK handler.
 */
#include "skin/PasteEx.h"

#include "catalog/PageRangeList.h"
#include "core/StringResources.h"
#include "skin/TaskDialogEx.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace brv {

namespace {

// Fills the disabled page field while nothing has been typed. It is a hint and not a list, so
// typed text is kept apart in FTypedPages.
const QString PagesExample = QStringLiteral("Ej: 2,6,7-10");

// Rows are 24 pixels high and 26 apart: from 28 the sixth starts at 158 and ends at 182, inside a
// group 200 high. Radio buttons exclude one another within one parent, so each group keeps its own
// choice. Names restart at Item0 in each group.
template <class TItem>
std::vector<TItem*> MakeItems(QGroupBox* AGroup, const QStringList& ATexts, int ATop = 28) {
    std::vector<TItem*> items;
    for (int i = 0; i < ATexts.size(); ++i) {
        auto* item = new TItem(ATexts[i], AGroup);
        item->setObjectName(QStringLiteral("Item%1").arg(i));
        item->setGeometry(16, ATop + 26 * i, AGroup->width() - 24, 24);
        items.push_back(item);
    }
    return items;
}

template <class TItem>
void SetTexts(const std::vector<TItem*>& AItems, const QStringList& ATexts) {
    for (size_t i = 0; i < AItems.size() && i < size_t(ATexts.size()); ++i) {
        AItems[i]->setText(ATexts[qsizetype(i)]);
    }
}

QStringList Captions(const auto& AItems) {
    QStringList texts;
    for (const auto* item : AItems) {
        texts << item->text();
    }
    return texts;
}

}  // namespace

// The count must match exactly, since five texts for six items would leave captions on the wrong
// rows. LoadSkin passes the captions now shown as ADesign, so a list that does not fit leaves them
// unchanged.
QStringList ItemTexts(int AKey, const QStringList& ADesign) {
    const QStringList texts = GetResourceString(AKey).split(QLatin1Char(','));
    return texts.size() == ADesign.size() ? texts : ADesign;
}

TPasteExDlg::TPasteExDlg(QWidget* AParent) : TSkinForm(AParent) {
    setWindowTitle(QStringLiteral("Pegado especial"));
    SetClientSize(440, 300);
    FPropertiesGroup = new QGroupBox(this);
    FPropertiesGroup->setObjectName(QStringLiteral("PropertiesGroup"));
    FPropertiesGroup->setGeometry(20, 16, 190, 200);
    FProperties = MakeItems<QCheckBox>(FPropertiesGroup, {QStringLiteral("All"), QStringLiteral("Color"),
                                                          QStringLiteral("Transparency"), QStringLiteral("Frame"),
                                                          QStringLiteral("Color correction"), QStringLiteral("Shadow")});
    FRangeGroup = new QGroupBox(this);
    FRangeGroup->setObjectName(QStringLiteral("RangeGroup"));
    FRangeGroup->setGeometry(230, 16, 190, 120);
    FRanges = MakeItems<QRadioButton>(FRangeGroup, {QStringLiteral("All"), QStringLiteral("Current page"),
                                                    QStringLiteral("Pages")});
    MakeLabel(QStringLiteral("bsSkinLabel1"), QString(), QRect(230, 146, 190, 20));
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("bsSkinEdit1"));
    FEdit->setGeometry(230, 170, 190, 30);
    FEdit->setEnabled(false);
    MakeConfirmButtons(*this, QStringLiteral("OkBtn"), QRect(204, 248, 104, 32), QStringLiteral("CancelBtn"), QRect(316, 248, 104, 32), [this] { Confirm(); });
    for (int i = 0; i < int(FProperties.size()); ++i) {
        connect(FProperties[size_t(i)], &QCheckBox::clicked, this, [this, i] { PropertiesClick(i); });
    }
    for (QRadioButton* range : FRanges) {
        connect(range, &QRadioButton::clicked, this, &TPasteExDlg::RangeClick);
    }
    // Reads the captions of FProperties and FRanges, so both have to be filled before this call.
    LoadSkin();
}

void TPasteExDlg::LoadSkin() {
    TSkinForm::LoadSkin();
    SetTexts(FProperties, ItemTexts(15409, Captions(FProperties)));
    SetTexts(FRanges, ItemTexts(15410, Captions(FRanges)));
}

// Calls nest: the first disables the whole dialog and the last matching Unlock enables it. In
// between the click handlers return at once.
void TPasteExDlg::Lock() {
    if (FLockCount++ == 0) {
        setEnabled(false);
    }
}

void TPasteExDlg::Unlock() {
    if (--FLockCount == 0) {
        setEnabled(true);
    }
}

void TPasteExDlg::showEvent(QShowEvent* AEvent) {
    Lock();
    const uint32_t all = pxColor | pxTransparency | pxFrame | pxColorCorrection | pxShadow;
    FProperties[0]->setChecked((FFlags & all) == all);
    // Item i shows bit i - 1: item 3, the frame, tests 1 << 2 = 0x04 = pxFrame.
    for (int i = 1; i <= 5; ++i) {
        FProperties[size_t(i)]->setChecked(FFlags & (1u << (i - 1)));
    }
    FAllWasTicked = FProperties[0]->isChecked();
    if (FRange >= 0 && FRange < int(FRanges.size())) {
        FRanges[size_t(FRange)]->setChecked(true);
    }
    FEdit->setEnabled(FRange == 2);
    // Lock has disabled the dialog, so isEnabled would be false here; isEnabledTo(this) leaves the
    // dialog's own state out. FPages is used for range 2 only, because after another choice
    // Confirm may have stored the example in it.
    FEdit->setText(FEdit->isEnabledTo(this) ? FPages : PagesExample);
    FTypedPages = FRange == 2 ? FPages : QString();
    FPropertiesGroup->setEnabled(!FBackgroundLayer);
    Unlock();
    TSkinForm::showEvent(AEvent);
}

// Qt has changed the tick before this runs. Ticking item 0 ticks the other five; then item 0 is
// set to whether all five are ticked. Unticking Shadow therefore clears item 0, while a click on a
// ticked item 0 just ticks it again.
void TPasteExDlg::PropertiesClick(int AIndex) {
    if (FLockCount > 0) {
        return;
    }
    Lock();
    if (AIndex == 0 && FProperties[0]->isChecked() && !FAllWasTicked) {
        for (int i = 1; i <= 5; ++i) {
            FProperties[size_t(i)]->setChecked(true);
        }
    }
    bool every = true;
    for (int i = 1; i <= 5; ++i) {
        every = every && FProperties[size_t(i)]->isChecked();
    }
    FProperties[0]->setChecked(every);
    FAllWasTicked = every;
    Unlock();
}

void TPasteExDlg::RangeClick() {
    if (FLockCount > 0) {
        return;
    }
    Lock();
    // The field's state still belongs to the range before the click. Saving after setEnabled could
    // store the example as typed text.
    if (FEdit->isEnabledTo(this)) {
        FTypedPages = FEdit->text();
    }
    FEdit->setEnabled(FRanges[2]->isChecked());
    if (FEdit->isEnabledTo(this)) {
        FEdit->setText(FTypedPages);
    } else if (FTypedPages.isEmpty()) {
        FEdit->setText(PagesExample);
    }
    Unlock();
}

void TPasteExDlg::Confirm() {
    if (FEdit->isEnabledTo(this)) {
        FTypedPages = FEdit->text();
    }
    int range = 0;
    for (int i = 0; i < int(FRanges.size()); ++i) {
        if (FRanges[size_t(i)]->isChecked()) {
            range = i;
        }
    }
    if (range == 2) {
        // Parsed only for the error it may raise, so it has to come before the fields below
        // change.
        TPageRangeList ranges;
        ranges.SetText(FTypedPages);
    }
    for (int i = 1; i <= 5; ++i) {
        const uint32_t bit = 1u << (i - 1);
        // Only the low five bits change: 0xFFFFFFFF with Shadow unticked becomes 0xFFFFFFEF.
        FFlags = FProperties[size_t(i)]->isChecked() ? (FFlags | bit) : (FFlags & ~bit);
    }
    FRange = range;
    // With range 0 or 1 this can be the example text, so read FPages only when FRange is 2.
    FPages = FEdit->text();
    done(mrOk);
}

TAlignLayersDlg::TAlignLayersDlg(QWidget* AParent) : TSkinForm(AParent) {
    setWindowTitle(QStringLiteral("Alignment"));
    SetClientSize(440, 250);
    auto group = [this](const char* AName, int ALeft) {
        auto* box = new QGroupBox(this);
        box->setObjectName(QString::fromLatin1(AName));
        box->setGeometry(ALeft, 16, 190, 170);
        return box;
    };
    QGroupBox* horizontal = group("HorizontalAlignmentGroup", 20);
    QGroupBox* vertical = group("VerticalAlignmentGroup", 230);
    FHorizontal = MakeItems<QRadioButton>(horizontal, {QStringLiteral("&No change"), QStringLiteral("&Left sides"),
                                                       QStringLiteral("&Centers"), QStringLiteral("&Right sides"),
                                                       QStringLiteral("&Space equaly")}, 20);
    FVertical = MakeItems<QRadioButton>(vertical, {QStringLiteral("No chan&ge"), QStringLiteral("&Tops"),
                                                   QStringLiteral("C&enters"), QStringLiteral("&Bottoms"),
                                                   QStringLiteral("Space e&qually")}, 20);
    QPushButton* ok = MakeButton(QStringLiteral("OkBtn"), QStringLiteral("OK"), QRect(204, 198, 104, 32));
    QPushButton* help = MakeButton(QStringLiteral("HelpBtn"), QStringLiteral("Help"), QRect(20, 198, 104, 32));
    QPushButton* cancel = MakeButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), QRect(316, 198, 104, 32));
    ok->setDefault(true);
    SetModalResult(cancel, mrCancel);
    // The results are item positions, 0 for no change up to 4 for equal spacing, or -1 for a group
    // with nothing checked.
    connect(ok, &QPushButton::clicked, this, [this] {
        auto chosen = [](const std::vector<QRadioButton*>& AItems) {
            for (size_t i = 0; i < AItems.size(); ++i) {
                if (AItems[i]->isChecked()) {
                    return int(i);
                }
            }
            return -1;
        };
        FHorizontalAlignment = chosen(FHorizontal);
        FVerticalAlignment = chosen(FVertical);
        done(mrOk);
    });
    LoadSkin();
    help->hide();
}

void TAlignLayersDlg::LoadSkin() {
    TSkinForm::LoadSkin();
    SetTexts(FHorizontal, ItemTexts(15411, Captions(FHorizontal)));
    SetTexts(FVertical, ItemTexts(15412, Captions(FVertical)));
}

}  // namespace brv
