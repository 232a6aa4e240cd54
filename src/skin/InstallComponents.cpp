/*
 * Shows the installer's questions and progress, and carries the user's answers back over two
 * routes. Clicks go through the FResponse callback once a question has been put; before that,
 * Cancel only sets an atomic flag, which the next InstallProgress call returns to its caller as
 * mrCancel. In the other direction InstallProgress stores text and percentage under FLock and
 * posts an event, and event hands that to Refresh, so widgets are touched only on the dialog's own
 * thread. FTerminated, set by InstallTerminated, is what lets the dialog close.
 */
#include "skin/InstallComponents.h"

#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "skin/SkinInterface.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace brv {

namespace {

constexpr int ClientWidth = 428;
constexpr int ClientHeight = 257;
constexpr int ButtonWidth = 103;
constexpr int ButtonHeight = 32;

}  // namespace

int TInstallComponentsDlg::RefreshEventType() {
    // The static is initialised on the first call, and C++ makes that initialisation thread-safe,
    // which matters because InstallProgress calls this from other threads. Later calls return the
    // same number, so the posted event and the test in event agree.
    static const int type = QEvent::registerEventType();
    return type;
}

TInstallComponentsDlg::TInstallComponentsDlg(std::function<void(int)> AResponse, QWidget* AParent)
    : TSkinForm(AParent), FResponse(std::move(AResponse)) {
    // CustomizeWindowHint drops the default title bar controls, and as no close button is
    // requested, only the title remains.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    SetClientSize(ClientWidth, ClientHeight);
    FIcon = MakeLabel(QStringLiteral("Icon"), QString(), QRect(20, 24, 48, 48));
    FICDLabel1 = MakeLabel(QStringLiteral("ICDLabel1"), QStringLiteral("ICDLabel1\r\nLine2\r\nLine3"),
                           QRect(84, 24, 324, 64));
    FICDLabel1->setWordWrap(true);
    FICDLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FICDLabel2 = MakeLabel(QStringLiteral("ICDLabel2"), QStringLiteral("ICDLabel2"), QRect(84, 96, 324, 20));
    FICDLabel2->setProperty("role", QStringLiteral("secondary"));
    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setGeometry(84, 124, 324, 8);
    FProgressBar->setRange(0, 100);
    FProgressBar->setTextVisible(false);
    FDisableQueryInstall = new QCheckBox(QStringLiteral("No volver a preguntar"), this);
    FDisableQueryInstall->setObjectName(QStringLiteral("DisableQueryInstall"));
    FDisableQueryInstall->setGeometry(84, 148, 324, 24);
    FNavPanel = new QWidget(this);
    FNavPanel->setObjectName(QStringLiteral("NavPanel"));
    FNavPanel->setAttribute(Qt::WA_StyledBackground);
    FNavPanel->setGeometry(0, ClientHeight - 64, ClientWidth, 64);
    // Buttons start hidden at the left edge with only their vertical place final: 16 centres a
    // 32-high button in the 64-high panel. SetMessageStyle later shows the ones in use and moves
    // them sideways.
    auto button = [this](const char* AName) {
        auto* b = new QPushButton(QString::fromLatin1(AName), FNavPanel);
        b->setObjectName(QString::fromLatin1(AName));
        b->setGeometry(0, 16, ButtonWidth, ButtonHeight);
        // A push button in a dialog is auto-default unless told otherwise, and Enter could then
        // press it.
        b->setAutoDefault(false);
        b->hide();
        return b;
    };
    FOkBtn = button("OkBtn");
    FCancelBtn = button("CancelBtn");
    FRetryBtn = button("RetryBtn");
    FIgnoreBtn = button("IgnoreBtn");
    FAbortBtn = button("AbortBtn");
    FNoBtn = button("NoBtn");
    FYesBtn = button("YesBtn");
    connect(FOkBtn, &QPushButton::clicked, this, &TInstallComponentsDlg::OKBtnClick);
    connect(FCancelBtn, &QPushButton::clicked, this, &TInstallComponentsDlg::CancelBtnClick);
    connect(FAbortBtn, &QPushButton::clicked, this, [this] { Answer(TInstaller::mrAbort); });
    connect(FRetryBtn, &QPushButton::clicked, this, [this] { Answer(TInstaller::mrRetry); });
    connect(FIgnoreBtn, &QPushButton::clicked, this, [this] { Answer(TInstaller::mrIgnore); });
    connect(FYesBtn, &QPushButton::clicked, this, [this] { Answer(TInstaller::mrYes); });
    connect(FNoBtn, &QPushButton::clicked, this, [this] { Answer(TInstaller::mrNo); });

    WriteLog(QStringLiteral("TInstallComponentsDlg.FormCreate()"), 0);
    // Must follow the creation of FICDLabel1 and FDisableQueryInstall, which the override below
    // uses. The base constructor could not have reached that override, since virtual calls there
    // stop at the base class.
    LoadSkin();
}

TInstallComponentsDlg::~TInstallComponentsDlg() {
    const bool query = !FDisableQueryInstall->isChecked();
    // The brv:: prefix is needed because the method QueryInstall hides the global setting of the
    // same name inside this class.
    if (query != brv::QueryInstall) {
        brv::QueryInstall = query;
        try {
            SaveSettings();
        } catch (const Exception&) {
            // An exception leaving a destructor would end the program, so a failed save is only
            // logged.
            WriteLogException();
        }
    }
}

void TInstallComponentsDlg::LoadSkin() {
    // The base goes first so that the text set below is the one that stays. The check holds the
    // inverse of the setting: ticked means do not ask.
    TSkinForm::LoadSkin();
    FICDLabel1->setText(GetResourceString(6349));
    FDisableQueryInstall->setChecked(!brv::QueryInstall);
}

void TInstallComponentsDlg::Execute() {
    // If the end was reported before the dialog was shown, showing it now would leave it waiting
    // for a close that has already happened.
    if (!FTerminated) {
        Dialogs().Execute(*this);
    }
}

void TInstallComponentsDlg::QueryInstall() {
    FICDLabel1->setText(GetResourceString(6348));
    FICDLabel2->clear();
    FProgressBar->hide();
    // Enabled before the style is applied, because a style change disables Cancel again when a
    // cancel request is already pending.
    FCancelBtn->setEnabled(true);
    // 0x31 is button set 1, Cancel on the left and OK on the right, with icon 3.
    SetMessageStyle(0x31);
    // From here on a click is passed to FResponse.
    FRequestResponse = true;
}

void TInstallComponentsDlg::InstallStart() {
    FICDLabel1->setText(GetResourceString(6351));
    FICDLabel2->clear();
    FProgressBar->setValue(0);
    FProgressBar->show();
    FCancelBtn->setEnabled(true);
    // 0x36 keeps icon 3 and leaves Cancel as the one button, centred.
    SetMessageStyle(0x36);
}

void TInstallComponentsDlg::QueryInstallFail() {
    FICDLabel1->setText(GetResourceString(6350));
    FICDLabel2->clear();
    FProgressBar->hide();
    // 0x10 is button set 0, OK alone, with icon 1.
    SetMessageStyle(0x10);
    FRequestResponse = true;
}

void TInstallComponentsDlg::InstallTerminated() {
    WriteLog(QStringLiteral("TInstallComponentsDlg.InstallTerminated()"), 0);
    // Set before done, so that reject, closeEvent and a late Execute all see the run as over.
    FTerminated = true;
    done(mrOk);
}

int TInstallComponentsDlg::InstallProgress(const QString& AText, int AProgress) {
    // The flag is atomic, so it is read without the lock. It is not reset, so after a cancel every
    // later report gets mrCancel too.
    if (FCancel.load()) {
        return TInstaller::mrCancel;
    }
    try {
        std::lock_guard lock(FLock);
        FICDLabel2Text = AText;
        FProgress = AProgress;
        // One event is enough for a burst. If 10, 11 and 12 arrive before the event is handled,
        // the first posts it, the others only overwrite the stored values, and the bar goes
        // straight to 12. postEvent may be called from any thread and takes ownership of the
        // event.
        if (!FModified) {
            FModified = true;
            QCoreApplication::postEvent(this, new QEvent(QEvent::Type(RefreshEventType())));
        }
        return TInstaller::mrOk;
    } catch (...) {
        // A failure to store or post becomes a return code instead of an exception in the
        // reporting thread.
        return TInstaller::mrNone;
    }
}

bool TInstallComponentsDlg::event(QEvent* AEvent) {
    if (AEvent->type() == RefreshEventType()) {
        Refresh();
        return true;
    }
    return TSkinForm::event(AEvent);
}

void TInstallComponentsDlg::Refresh() {
    // Held to the end so that text and percentage come from the same report. FModified is cleared
    // under the same lock: a report arrives either before it and is shown now, or after it and
    // posts a new event.
    std::lock_guard lock(FLock);
    if (FICDLabel2->text() != FICDLabel2Text) {
        FICDLabel2->setText(FICDLabel2Text);
    }
    if (FProgressBar->value() != FProgress) {
        FProgressBar->setValue(FProgress);
    }
    FModified = false;
}

void TInstallComponentsDlg::closeEvent(QCloseEvent* AEvent) {
    if (FTerminated) {
        TSkinForm::closeEvent(AEvent);
    } else {
        AEvent->ignore();
    }
}

void TInstallComponentsDlg::reject() {
    // Escape and the window's close come here: only the installer's end closes the dialog.
    if (FTerminated) {
        TSkinForm::reject();
    }
}

void TInstallComponentsDlg::SetMessageStyle(uint32_t AFlags) {
    AFlags &= 0xFFF;
    if (AFlags == FMessageBoxFlags) {
        return;
    }
    FMessageBoxFlags = AFlags;
    switch (AFlags & 0xF) {
        case 0: FButton = {FOkBtn}; break;
        case 1: FButton = {FCancelBtn, FOkBtn}; break;
        case 2: FButton = {FAbortBtn, FIgnoreBtn, FRetryBtn}; break;
        case 3: FButton = {FCancelBtn, FNoBtn, FYesBtn}; break;
        case 4: FButton = {FNoBtn, FYesBtn}; break;
        case 5: FButton = {FCancelBtn, FRetryBtn}; break;
        // Sets 0 to 5 hold the same buttons as the Windows styles, but 6 is Cancel alone here, not
        // Cancel, Try Again and Continue.
        case 6: FButton = {FCancelBtn}; break;
        // Other values keep the previous style's buttons.
        default: break;
    }
    for (QPushButton* b : {FOkBtn, FCancelBtn, FRetryBtn, FIgnoreBtn, FAbortBtn, FNoBtn, FYesBtn}) {
        b->setVisible(std::find(FButton.begin(), FButton.end(), b) != FButton.end());
    }
    // A cancel request cannot be withdrawn, so Cancel stays disabled under a new style as well.
    if (FCancel.load()) {
        FCancelBtn->setEnabled(false);
    }
    // With a panel 428 wide and buttons 103 wide, one button sits at 162, two at 20 and 305, and
    // three at 20, 162 and 305.
    const int W = FNavPanel->width();
    auto place = [](QPushButton* AButton, int ALeft) { AButton->move(ALeft, AButton->y()); };
    if (FButton.size() == 1) {
        place(FButton[0], (W - FButton[0]->width()) / 2);
    } else if (FButton.size() == 2) {
        place(FButton[0], 20);
        place(FButton[1], W - FButton[1]->width() - 20);
    } else if (FButton.size() == 3) {
        place(FButton[0], 20);
        place(FButton[1], (W - FButton[1]->width()) / 2);
        place(FButton[2], W - FButton[2]->width() - 20);
    }
    const QImage icon = SkinMessageIcon(int((AFlags >> 4) & 0xF));
    FIcon->setPixmap(icon.isNull() ? QPixmap() : QPixmap::fromImage(icon));
}

void TInstallComponentsDlg::Answer(int AResponse) {
    // Clicks made before the first question are dropped, as no answer is awaited.
    if (FRequestResponse) {
        FResponse(AResponse);
    }
}

void TInstallComponentsDlg::OKBtnClick() {
    // The setting is updated before the answer goes out, so it is current when the installer
    // continues. isHidden looks at the check's own state, not at whether its window is on screen.
    if (!FDisableQueryInstall->isHidden()) {
        brv::QueryInstall = !FDisableQueryInstall->isChecked();
    }
    Answer(TInstaller::mrOk);
}

void TInstallComponentsDlg::CancelBtnClick() {
    if (FRequestResponse) {
        FResponse(TInstaller::mrCancel);
    } else {
        // No question has been put yet, so the wish is left for the next InstallProgress call to
        // pick up. The disabled button shows that it was taken.
        FCancel = true;
        FCancelBtn->setEnabled(false);
    }
}

namespace {

std::unique_ptr<IInstallView> MakeInstallComponentsDlg(TInstaller& AOwner) {
    // The lambda keeps a reference to the installer, which must therefore outlive the dialog.
    return std::make_unique<TInstallComponentsDlg>([&AOwner](int AResponse) { AOwner.SetResponse(AResponse); });
}

}  // namespace

void UseInstallComponentsDlg(TInstaller& AInstaller) {
    AInstaller.ViewFactory = MakeInstallComponentsDlg;
}

void RegisterInstallComponentsDlg() {
    InstallViewFactory = MakeInstallComponentsDlg;
    // An installer may already exist at this point, so its own factory is set as well; with none,
    // only the global one is.
    if (ResourceInstaller != nullptr) {
        UseInstallComponentsDlg(*ResourceInstaller);
    }
}

}  // namespace brv
