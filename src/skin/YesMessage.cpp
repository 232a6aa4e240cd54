/*
 * Shows one message with an icon and a single button, in a window that takes its size from the
 * text. The constructor builds the controls at a default size; SetText then measures the text,
 * sizes the label and the window, and lets PlaceButton move the button panel to the new bottom
 * edge. Execute runs these steps on a dialog of its own.
 */
#include "skin/YesMessage.h"

#include <QLabel>
#include <QPushButton>

namespace brv {

namespace {

constexpr int kLabelLeft = 92;
constexpr int kLabelTop = 20;
constexpr int kLabelMaxWidth = 366;
constexpr int kLabelMaxHeight = 114;
constexpr int kNavPanelHeight = 59;

}  // namespace

TYesMessageDlg::TYesMessageDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("YesMessageDlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    FImage = MakeLabel(QStringLiteral("Image"), QString(), QRect(20, 20, 52, 49));
    const QImage icon = SkinMessageIcon(4);
    if (!icon.isNull()) {
        FImage->setPixmap(QPixmap::fromImage(icon));
    }
    FMessageLbl = MakeLabel(QStringLiteral("MessageLbl"), QString(), QRect(kLabelLeft, kLabelTop, 0, 0));
    FMessageLbl->setWordWrap(true);
    FMessageLbl->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Open Sans, 14 pixels, bold, grey; the label is measured in it.
    FMessageLbl->setStyleSheet(
        QStringLiteral("color: #666666; font-family: \"Open Sans\"; font-size: 14px; font-weight: bold;"));
    // Applies the style sheet now, so that font() already gives the bold 14-pixel font when
    // SetText measures before the window is shown.
    FMessageLbl->ensurePolished();
    FNavPanel = new QWidget(this);
    FNavPanel->setObjectName(QStringLiteral("NavPanel"));
    FOkButton = new QPushButton(QStringLiteral("OkButton"), FNavPanel);
    FOkButton->setObjectName(QStringLiteral("OkButton"));
    FOkButton->resize(103, 30);
    FOkButton->setDefault(true);
    SetModalResult(FOkButton, mrYes);
    SetClientSize(478, 213);
    LoadSkin();
    PlaceButton();
}

int TYesMessageDlg::Execute(const QString& AText) {
    TYesMessageDlg dialog;
    dialog.SetText(AText);
    return Dialogs().Execute(dialog);
}

void TYesMessageDlg::SetText(const QString& AValue) {
    // An empty first text also ends here and leaves the constructor's 478 x 213 window.
    if (AValue == FText) {
        return;
    }
    FText = AValue;
    FMessageLbl->setText(AValue);
    const QFontMetrics metrics(FMessageLbl->font());
    // The height of 100000 leaves the text free to grow downward; the limit of 114 is applied to
    // the label below.
    const QRect needed = metrics.boundingRect(QRect(0, 0, kLabelMaxWidth, 100000),
                                              Qt::TextWordWrap | Qt::AlignHCenter, AValue);
    // A text that has to wrap takes the label's whole width.
    const bool wraps = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, AValue).width() >
                       kLabelMaxWidth;
    FMessageLbl->setGeometry(kLabelLeft, kLabelTop, wraps ? kLabelMaxWidth : std::min(needed.width(), kLabelMaxWidth),
                             std::min(needed.height(), kLabelMaxHeight));
    // A label of 200 x 20 ends at 292 and 40, the icon at 72 and 69, so the window becomes 312 x
    // 148.
    const QRect united = FMessageLbl->geometry().united(FImage->geometry());
    // QRect's right and bottom are inclusive: the edges one past them are the right and bottom edges.
    SetClientSize(united.right() + 1 + 20, united.bottom() + 1 + 79);
    PlaceButton();
}

void TYesMessageDlg::PlaceButton() {
    // Must follow each change of the window size, since the panel is placed from the bottom edge.
    FNavPanel->setGeometry(0, height() - kNavPanelHeight, width(), kNavPanelHeight);
    FOkButton->move((FNavPanel->width() - FOkButton->width()) / 2, 15);
}

}  // namespace brv
