/*
 * Builds the program's question and advice boxes and decides whether some of them appear at all.
 * Plain questions end through the modal result of the clicked button. Advice boxes and the full
 * screen message depend on bits of the shared MessageBoxFlags, where a set bit means the box is
 * still shown and a cleared bit suppresses it. Their static Execute methods test the bit before a
 * form is built, and accepting the box with its check ticked clears the bit for the next time.
 */
#include "skin/Message.h"

#include "core/StringResources.h"
#include "dunmarro/maindefs.Glyphs.h"
#include "dunmarro/maindefs.h"
#include "skin/TaskDialogEx.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace brv {

namespace {

constexpr int FormWidth = 460;
constexpr int ButtonWidth = 104;
constexpr int ButtonHeight = 32;

// A picture label showing one of the skin's message icons.
QLabel* Icon(QWidget* AParent, int AKind) {
    auto* image = new QLabel(AParent);
    image->setObjectName(QStringLiteral("Image"));
    image->setGeometry(20, 20, 48, 48);
    const QImage icon = SkinMessageIcon(AKind);
    if (!icon.isNull()) {
        image->setPixmap(QPixmap::fromImage(icon));
    }
    return image;
}

QLabel* Text(QLabel* ALabel, bool ASecondary = false) {
    // The label is returned so that a call can wrap MakeLabel directly.
    ALabel->setWordWrap(true);
    ALabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (ASecondary) {
        ALabel->setProperty("role", QStringLiteral("secondary"));
    }
    return ALabel;
}

// The right-aligned row of buttons at the form's bottom, the last one rightmost.
QRect ButtonSlot(int AHeight, int AFromRight, int AWidth = FormWidth) {
    // AFromRight counts from 0 at the right edge, in steps of 112 pixels. On a form 460 wide and
    // 150 high, slot 0 is at x 336 and slot 1 at 224, both at y 98.
    return QRect(AWidth - 20 - ButtonWidth - AFromRight * (ButtonWidth + 8), AHeight - 20 - ButtonHeight,
                 ButtonWidth, ButtonHeight);
}

}  // namespace

TMessageDlg::TMessageDlg(QWidget* AParent) : TSkinForm(AParent) {
    const int height = 150;
    SetClientSize(FormWidth, height);
    Icon(this, 2);
    FMessageLbl = Text(MakeLabel(QStringLiteral("MessageLbl"), QString(), QRect(88, 22, FormWidth - 108, 60)));
    QPushButton* yes = MakeButton(QStringLiteral("YesBtn"), QStringLiteral("Yes"), ButtonSlot(height, 1));
    QPushButton* no = MakeButton(QStringLiteral("NoBtn"), QStringLiteral("No"), ButtonSlot(height, 0));
    // Enter answers Yes.
    yes->setDefault(true);
    SetModalResult(yes, mrYes);
    SetModalResult(no, mrNo);
    LoadSkin();
}

TExitAdviceDlg::TExitAdviceDlg(QWidget* AParent) : TSkinForm(AParent) {
    setWindowTitle(QStringLiteral("Salir del programa"));
    const int height = 140;
    SetClientSize(FormWidth, height);
    Icon(this, 2);
    FInfo = MakeLabel(QStringLiteral("Info"), QStringLiteral("¿Desea guardar los cambios antes de salir del programa?"),
                      QRect(88, 22, FormWidth - 108, 48));
    Text(FInfo);
    QPushButton* yes = MakeButton(QStringLiteral("YesBtn"), QStringLiteral("Yes"), ButtonSlot(height, 2));
    QPushButton* no = MakeButton(QStringLiteral("NoBtn"), QStringLiteral("No"), ButtonSlot(height, 1));
    QPushButton* cancel = MakeButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), ButtonSlot(height, 0));
    yes->setDefault(true);
    SetModalResult(yes, mrYes);
    SetModalResult(no, mrNo);
    SetModalResult(cancel, mrCancel);
    LoadSkin();
}

void TExitAdviceDlg::SetQuestion(const QString& AQuestion, const QString& ATitle) {
    // Replaces the texts set by the constructor, so the same three buttons and results can serve
    // another question.
    FInfo->setText(AQuestion);
    setWindowTitle(ATitle);
}

TAdviceBoxDlg::TAdviceBoxDlg(uint32_t ABit, QWidget* AParent) : TSkinForm(AParent), FBit(ABit) {
    const int height = 200;
    SetClientSize(FormWidth, height);
    Icon(this, 4);
    Text(MakeLabel(QStringLiteral("Info"), QString(), QRect(88, 20, FormWidth - 108, 44)));
    Text(MakeLabel(QStringLiteral("MoreInfo"), QString(), QRect(88, 68, FormWidth - 108, 44)), true);
    auto* url = MakeLabel(QStringLiteral("URLLbl"), QString(), QRect(88, 114, FormWidth - 108, 20));
    url->setOpenExternalLinks(true);
    FVerificationText = new QCheckBox(QStringLiteral("No volver a mostrar este mensaje"), this);
    FVerificationText->setObjectName(QStringLiteral("VerificationText"));
    FVerificationText->setGeometry(20, height - 20 - ButtonHeight, FormWidth - 60 - ButtonWidth, ButtonHeight);
    // A zero bit means the box has no memory of being dismissed, so the check is hidden and stays
    // unticked.
    FVerificationText->setVisible(ABit != 0);
    // The check is the inverse of the bit. With flags 0x012, a box for bit 0x010 opens unticked
    // and one for 0x020 opens ticked.
    FVerificationText->setChecked(ABit != 0 && (MessageBoxFlags & ABit) == 0);
    QPushButton* ok = MakeButton(QStringLiteral("OkBtn"), QStringLiteral("OK"), ButtonSlot(height, 0));
    ok->setDefault(true);
    // OK has a handler instead of a plain modal result, because the flags must be stored before
    // the form ends.
    connect(ok, &QPushButton::clicked, this, &TAdviceBoxDlg::OkBtnClick);
}

void TAdviceBoxDlg::OkBtnClick() {
    if (FBit != 0) {
        // A tick clears only this box's bit: 0x012 with bit 0x010 becomes 0x002. Ending the box in
        // another way does not pass here and leaves the flags alone.
        if (FVerificationText->isChecked()) {
            MessageBoxFlags &= ~FBit;
        } else {
            MessageBoxFlags |= FBit;
        }
        SaveSettings();
    }
    done(mrOk);
}

// A suppressed box is never constructed and the caller gets 0. ABit must be the bit that the box's
// constructor passes to TAdviceBoxDlg; otherwise OK would change a different bit from the one
// tested here.
template <class TBox>
int TAdviceBoxDlg::ExecuteBox(uint32_t ABit) {
    if (ABit != 0 && (MessageBoxFlags & ABit) == 0) {
        return 0;
    }
    TBox box;
    return Dialogs().Execute(box);
}

int TMessageBox1Dlg::Execute() {
    return ExecuteBox<TMessageBox1Dlg>(0x002);
}

int TMessageBox2Dlg::Execute() {
    // With no bit the test is skipped, so this box is shown on every call.
    return ExecuteBox<TMessageBox2Dlg>(0);
}

int TMessageBox3Dlg::Execute() {
    return ExecuteBox<TMessageBox3Dlg>(0);
}

int TMessageBox4Dlg::Execute() {
    return ExecuteBox<TMessageBox4Dlg>(0x010);
}

int TMessageBox5Dlg::Execute() {
    return ExecuteBox<TMessageBox5Dlg>(0x020);
}

TMessageBox7Dlg::TMessageBox7Dlg(QWidget* AParent) : TSkinForm(AParent) {
    const int width = 540;
    const int height = 252;
    SetClientSize(width, height);
    Icon(this, 2);
    Text(MakeLabel(QStringLiteral("Info"), QString(), QRect(88, 20, width - 108, 44)));
    Text(MakeLabel(QStringLiteral("MoreInfo"), QString(), QRect(88, 66, width - 108, 40)), true);
    FYesRadio = new QRadioButton(QStringLiteral("Si (Recomendado)"), this);
    FYesRadio->setObjectName(QStringLiteral("YesRadio"));
    FYesRadio->setGeometry(88, 108, 300, 24);
    FNoRadio = new QRadioButton(QStringLiteral("No"), this);
    FNoRadio->setObjectName(QStringLiteral("NoRadio"));
    FNoRadio->setGeometry(88, 132, 300, 24);
    FDefaulValueCheck = new QCheckBox(QStringLiteral("Establecer como valor predeterminado en este proyecto"), this);
    FDefaulValueCheck->setObjectName(QStringLiteral("DefaulValueCheck"));
    FDefaulValueCheck->setGeometry(88, 164, width - 108, 24);
    QPushButton* ok = MakeButton(QStringLiteral("OkBtn"), QStringLiteral("OK"), ButtonSlot(height, 1, width));
    QPushButton* cancel = MakeButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), ButtonSlot(height, 0, width));
    ok->setDefault(true);
    // Cancel ends the form at once, while OK goes through OkBtnClick, which can refuse.
    SetModalResult(cancel, mrCancel);
    connect(ok, &QPushButton::clicked, this, &TMessageBox7Dlg::OkBtnClick);
    // toggled also fires for the radio that is switched off, hence the test of AOn. Choosing Yes
    // ticks the default check and choosing No clears it, and the user can still change the check
    // afterwards.
    connect(FYesRadio, &QRadioButton::toggled, this, [this](bool AOn) {
        if (AOn && FLockCount == 0) {
            FDefaulValueCheck->setChecked(true);
        }
    });
    connect(FNoRadio, &QRadioButton::toggled, this, [this](bool AOn) {
        if (AOn && FLockCount == 0) {
            FDefaulValueCheck->setChecked(false);
        }
    });
    LoadSkin();
    // While the count is above zero the handlers above leave the check alone, so it is set from
    // the stored value only. A value of 1 opens with No chosen and the check ticked, a pair that a
    // click on No would not give; 0 opens with neither radio chosen and the check clear.
    ++FLockCount;
    FYesRadio->setChecked(RequestImageEnhancement == 3);
    FNoRadio->setChecked(RequestImageEnhancement == 1);
    FDefaulValueCheck->setChecked(RequestImageEnhancement != 0);
    --FLockCount;
}

void TMessageBox7Dlg::OkBtnClick() {
    // The form can open with neither radio chosen, and OK then shows a message and keeps it open
    // until there is an answer.
    if (FYesRadio->isChecked() || FNoRadio->isChecked()) {
        done(mrOk);
        return;
    }
    ShowTaskDialogEx(GetResourceString(15772), 1, mbYes);
}

int TMessageBox7Dlg::Execute() {
    TMessageBox7Dlg box;
    return Dialogs().Execute(box);
}

namespace {

// A button picture cut from the skin's glyph sheet; none without the sheet.
void SetGlyph(QPushButton* AButton, const TRect& ARect) {
    try {
        QImage glyph;
        GetSkinGlyph(glyph, ARect);
        AButton->setIcon(QIcon(QPixmap::fromImage(glyph)));
        // The icon size follows the picture, since a button otherwise shrinks icons larger than
        // its style's default. The rectangles used below are 23 by 17 for OK and 17 by 17 for
        // Cancel.
        AButton->setIconSize(glyph.size());
    } catch (const Exception&) {
    }
}

}  // namespace

TFullScreenMessageView::TFullScreenMessageView(QWidget* AParent) : TSkinForm(AParent) {
    const int height = 170;
    SetClientSize(FormWidth, height);
    setWindowTitle(GetResourceString(16511));
    Icon(this, 4);
    Text(MakeLabel(QStringLiteral("Label1"),
                   QStringLiteral("En el Modo de pantalla completa los paneles superiores desaparecen. Puede alternar "
                                  "con el Modo de pantalla estándar con solo pulsar F11."),
                   QRect(88, 20, FormWidth - 108, 64)));
    FCheckBox1 = new QCheckBox(QStringLiteral("No volver a mostrar este mensaje"), this);
    FCheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    FCheckBox1->setGeometry(88, 90, FormWidth - 108, 24);
    QPushButton* ok = MakeButton(QStringLiteral("OkBtn"), GetResourceString(6498), ButtonSlot(height, 1));
    QPushButton* cancel = MakeButton(QStringLiteral("CancelBtn"), GetResourceString(6499), ButtonSlot(height, 0));
    // Both pictures are optional: if the sheet cannot be read, SetGlyph swallows the exception and
    // the button keeps its text alone.
    SetGlyph(ok, TRect(196, 334, 219, 351));
    SetGlyph(cancel, TRect(221, 334, 238, 351));
    ok->setDefault(true);
    SetModalResult(ok, mrOk);
    SetModalResult(cancel, mrCancel);
}

bool TFullScreenMessageView::Execute() {
    // A suppressed message counts as accepted, so the caller proceeds just as it would after OK.
    if ((MessageBoxFlags & 0x100) == 0) {
        return true;
    }
    TFullScreenMessageView view;
    const bool ok = Dialogs().Execute(view) == mrOk;
    // The tick counts only together with OK. After Cancel the bit stays set and the message
    // appears again next time.
    if (ok && view.CheckBox1()->isChecked()) {
        MessageBoxFlags &= ~uint32_t(0x100);
    }
    return ok;
}

}  // namespace brv
