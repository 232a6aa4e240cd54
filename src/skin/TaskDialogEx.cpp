/*
 * Builds a message box whose size follows its text and whose buttons are picked from a fixed set
 * of twelve. The constructor creates all buttons hidden; SetButtons then selects some of them as
 * the row, and LayoutButtons spreads that row over the width. SetMessage decides the form's size
 * and the buttons' height on it, while LayoutButtons changes only their horizontal place, so the
 * setters can run in any order. ShowTaskDialogEx runs the whole sequence and returns the modal
 * result.
 */
#include "skin/TaskDialogEx.h"

#include "core/StringResources.h"
#include "rtl/Exceptions.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <bit>

namespace brv {

namespace {

constexpr int ButtonHeight = 32;

struct TButtonDef {
    const char* Name;
    const char* Caption;
    int Result;
};

// The order is a contract: entry i belongs to bit i of the button set, and LoadSkin uses the
// indexes 0 to 3 directly. Moving an entry would show the wrong buttons.
const TButtonDef ButtonDefs[12] = {
    {"YesBtn", "Yes", mrYes},           {"NoBtn", "No", mrNo},
    {"OkBtn", "OK", mrOk},              {"CancelBtn", "Cancel", mrCancel},
    {"AbortBtn", "Abort", mrAbort},     {"RetryBtn", "Retry", mrRetry},
    {"IgnoreBtn", "Ignore", mrIgnore},  {"AllBtn", "All", mrAll},
    {"NoToAllBtn", "No to all", mrNoToAll}, {"YesToAllBtn", "Yes to all", mrYesToAll},
    {"HelpBtn", "Help", mrCancel},      {"CloseBtn", "Close", mrClose},
};

}  // namespace

TTaskDialogEx::TTaskDialogEx(QWidget* AParent) : TSkinForm(AParent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setObjectName(QStringLiteral("TaskDialogEx"));
    SetClientSize(610, 137);
    FImage = MakeLabel(QStringLiteral("Image"), QString(), QRect(16, 16, 48, 48));
    FLabel1 = MakeLabel(QStringLiteral("Label1"), QString(), QRect(82, 16, 594, 132));
    FLabel1->setWordWrap(true);
    FLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (const TButtonDef& def : ButtonDefs) {
        QPushButton* button = MakeButton(QString::fromLatin1(def.Name), QString::fromLatin1(def.Caption),
                                         QRect(0, 0, 75, ButtonHeight));
        button->hide();
        SetModalResult(button, def.Result);
        FAll.push_back(button);
    }
    // The icon list: information, error, warning, question.
    for (int kind : {4, 1, 3, 2}) {
        // SetIcon indexes this list by position, so index 1 is the error icon, kind 1.
        FIcons.push_back(SkinMessageIcon(kind));
    }
    // Must come last, because the skin finds the controls by name and the override below measures
    // every button.
    LoadSkin();
}

void TTaskDialogEx::LoadSkin() {
    TSkinForm::LoadSkin();
    // Set after the base call, so these four captions replace those from the skin.
    FAll[2]->setText(GetResourceString(6498));
    FAll[3]->setText(GetResourceString(6499));
    FAll[0]->setText(GetResourceString(6510));
    FAll[1]->setText(GetResourceString(6511));
    // One width for all: the widest caption, rounded up to a multiple of 8, and 40 more.
    int widest = 0;
    for (QPushButton* button : FAll) {
        // Applies the style's font before measuring; otherwise the width could be taken from the
        // wrong font.
        button->ensurePolished();
        widest = std::max(widest, QFontMetrics(button->font()).horizontalAdvance(button->text()));
    }
    // A widest caption of 50 gives 57 / 8 = 7, so 56 + 40 = 96 pixels.
    const int width = (widest + 7) / 8 * 8 + 40;
    for (QPushButton* button : FAll) {
        button->resize(width, ButtonHeight);
    }
}

void TTaskDialogEx::SetMessage(const QString& AText) {
    // Undoes the shrinking and centring left by an earlier message.
    FLabel1->setGeometry(82, 16, 594, 132);
    FLabel1->setText(AText);
    FLabel1->resize(594, std::max(FLabel1->heightForWidth(594), 1));
    if (FLabel1->height() < FImage->height()) {
        FLabel1->move(82, FImage->y() + (FImage->height() - FLabel1->height()) / 2);
    }
    const QRect all = FLabel1->geometry().united(FImage->geometry());
    // The 71 pixels hold a gap of 20, the 32 of the button and 19 below it. For a label 16 high,
    // the icon's lower edge at 64 decides: the form is 135 high and the buttons start at 84.
    const int height = all.bottom() + 1 + 71;
    SetClientSize(all.right() + 1 + 16, height);
    for (QPushButton* button : FAll) {
        button->move(button->x(), height - 19 - ButtonHeight);
    }
    LayoutButtons();
}

void TTaskDialogEx::SetIcon(int AIndex) {
    if (AIndex >= 0 && AIndex < int(FIcons.size()) && !FIcons[size_t(AIndex)].isNull()) {
        FImage->setPixmap(QPixmap::fromImage(FIcons[size_t(AIndex)]));
    } else {
        FImage->setPixmap(QPixmap());
    }
}

void TTaskDialogEx::SetButtons(TMsgDlgButtons AButtons) {
    FButtons.clear();
    for (size_t i = 0; i < FAll.size(); ++i) {
        FAll[i]->hide();
        FAll[i]->setDefault(false);
        if (AButtons & (1u << i)) {
            FButtons.push_back(FAll[i]);
        }
    }
    // Enter answers as OK does, else as Yes, else as Retry, else as the first button of the row.
    QPushButton* answer = FButtons.empty() ? nullptr : FButtons.front();
    // The last match wins, so the list runs from the weakest to the strongest answer.
    for (TMsgDlgButtons bit : {mbRetry, mbYes, mbOK}) {
        if (AButtons & bit) {
            answer = FAll[size_t(std::countr_zero(bit))];
        }
    }
    if (answer != nullptr) {
        answer->setDefault(true);
    }
    LayoutButtons();
}

void TTaskDialogEx::LayoutButtons() {
    const int n = int(FButtons.size());
    if (n == 0) {
        return;
    }
    int sum = 0;
    for (QPushButton* button : FButtons) {
        sum += button->width();
    }
    int client = width();
    int gap;
    if (client < sum + 6 * (n - 1)) {
        client = sum + 6 * (n - 1);
        SetClientSize(client, height());
        gap = 6;
    } else {
        gap = (client - sum) / n;
    }
    // Half a gap remains at each end. Three buttons of 96 on a width of 610 give a gap of 322 / 3
    // = 107 and a left edge of 108 / 2 = 54.
    int left = (client - sum - gap * (n - 1)) / 2;
    for (QPushButton* button : FButtons) {
        button->move(left, button->y());
        button->show();
        left += button->width() + gap;
    }
}

void TTaskDialogEx::showEvent(QShowEvent* AEvent) {
    LayoutButtons();
    TSkinForm::showEvent(AEvent);
}

void TTaskDialogEx::resizeEvent(QResizeEvent* AEvent) {
    TSkinForm::resizeEvent(AEvent);
    LayoutButtons();
}

void MakeConfirmButtons(TSkinForm& AForm, const QString& AOkName, const QRect& AOkGeometry, const QString& ACancelName,
                        const QRect& ACancelGeometry, const std::function<void()>& AConfirm) {
    auto make = [&AForm](const QString& AName, const QString& ACaption, const QRect& AGeometry) {
        auto* button = new QPushButton(ACaption, &AForm);
        button->setObjectName(AName);
        button->setGeometry(AGeometry);
        button->setAutoDefault(false);
        return button;
    };
    QPushButton* ok = make(AOkName, QStringLiteral("OK"), AOkGeometry);
    QPushButton* cancel = make(ACancelName, QStringLiteral("Cancel"), ACancelGeometry);
    ok->setDefault(true);
    TSkinForm::SetModalResult(cancel, mrCancel);
    // OK has no modal result of its own, so closing the form is up to AConfirm. When that raises
    // an Exception, the message is shown and the form stays open for correction.
    QObject::connect(ok, &QPushButton::clicked, &AForm, [AConfirm] {
        try {
            AConfirm();
        } catch (const Exception& e) {
            ShowTaskDialogEx(e.Message(), 1, mbOK);
        }
    });
}

int ShowTaskDialogEx(const QString& AMsg, int AIconIndex, TMsgDlgButtons AButtons, int) {
    TTaskDialogEx dialog;
    dialog.SetMessage(AMsg);
    dialog.SetIcon(AIconIndex);
    dialog.SetButtons(AButtons);
    return Dialogs().Execute(dialog);
}

}  // namespace brv
