/*
 * Checks on request for a newer program version and fetches its setup, with a dialog in front of a
 * plain state object. A click in TUpdateDlg hands a TUpdateCheck call to a worker thread; the
 * resulting lines or exception come back through a queued call to WorkDone on the main thread.
 * Search must come before Download, since Compare stores the offer and sets the flag that Download
 * requires. FCheck has no lock: FBusy and the disabled buttons keep a second job from starting
 * while the worker uses it.
 */
#include "mainwindow/Update.h"

#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/DateUtils.h"
#include "rtl/Format.h"
#include "rtl/Threads.h"
#include "skin/TaskDialogEx.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

namespace brv {

// ---------------------------------------------------------------------------------------------------------
// TUpdateCheck

TUpdateCheck::TUpdateCheck(const QString& ARunningVersion)
    : FRunningVersion(ARunningVersion.isEmpty() ? GetApplicationVersion() : ARunningVersion) {}

QStringList TUpdateCheck::Welcome() const {
    return {GetResourceString(5657), QString(), GetResourceString(5658)};
}

QStringList TUpdateCheck::Search() {
    return Compare(RequestUpdateOffer(FRunningVersion, false));
}

// The earlier result is dropped before the offer is judged, so a rejected version leaves Download
// disabled and no verified file behind. An empty version skips the format test and goes straight
// to IsNewerVersion.
QStringList TUpdateCheck::Compare(const TUpdateOffer& AOffer) {
    FOffer = AOffer;
    FDownloadEnabled = false;
    FVerifiedFile.clear();
    if (!AOffer.Version.isEmpty() && !IsVersionText(AOffer.Version)) {
        throw EUpdateVerifyError(QStringLiteral("La versión ofrecida no es válida: %1").arg(AOffer.Version));
    }
    if (!IsNewerVersion(FRunningVersion, AOffer.Version)) {
        return {GetResourceString(5656)};
    }
    FDownloadEnabled = true;
    QString version = GetResourceString(5653);
    try {
        version = Format(version, {AOffer.Version});
    } catch (const Exception&) {
        // A text that does not take the version is shown as it stands.
    }
    return {GetResourceString(5652), QString(), version,
            GetResourceString(5654) + FormatDateTime(GetResourceString(5655), AOffer.CreationDateAndTime)};
}

QStringList TUpdateCheck::Download(const QString& APublicKey) {
    if (!FDownloadEnabled) {
        throw EUpdateVerifyError(GetResourceString(5675));
    }
    // Without a key nothing downloaded could ever be accepted: nothing is fetched.
    if (APublicKey.isEmpty()) {
        throw EUpdateVerifyError(
            QStringLiteral("No hay ninguna clave con la que comprobar la versión nueva; no se descarga."));
    }
    const std::unique_ptr<TUpdateDownload> download = DownloadUpdate(FOffer);
    // Set only once AcceptUpdate returns: if the download or the check throws, FVerifiedFile is
    // still empty from Compare and WorkDone enables the button for another try.
    FVerifiedFile = AcceptUpdate(*download, FOffer, APublicKey);
    return {
        QStringLiteral("La versión %1 está descargada y comprobada en:").arg(FOffer.Version), FVerifiedFile,
        QString(),
        QStringLiteral("El programa no la instala por sí mismo: instálela cuando haya cerrado el programa.")};
}

// ---------------------------------------------------------------------------------------------------------
// TUpdateDlg

TUpdateDlg::TUpdateDlg(QWidget* AParent, const QString& ARunningVersion)
    : TSkinForm(AParent), FCheck(ARunningVersion) {
    setObjectName(QStringLiteral("UpdateDlg"));
    SetClientSize(460, 330);
    Version = MakeLabel(QStringLiteral("Version"), QStringLiteral("Versión:"), QRect(20, 16, 80, 22));
    VersionLbl = MakeLabel(QStringLiteral("VersionLbl"), QString(), QRect(100, 16, 340, 22));
    MinusLbl = MakeLabel(QStringLiteral("MinusLbl"), QString(60, QLatin1Char('-')), QRect(20, 40, 420, 12));
    Info = MakeLabel(QStringLiteral("Info"), QStringLiteral("Actualización del programa"),
                     QRect(20, 56, 420, 22));
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setGeometry(20, 82, 420, 150);
    MinusLbl2 =
        MakeLabel(QStringLiteral("MinusLbl2"), QString(60, QLatin1Char('-')), QRect(20, 236, 420, 12));
    SearchBtn = MakeButton(QStringLiteral("SearchBtn"), QStringLiteral("Buscar"), QRect(20, 254, 120, 32));
    DownloadBtn =
        MakeButton(QStringLiteral("DownloadBtn"), QStringLiteral("Descargar"), QRect(150, 254, 120, 32));
    // The buttons end at y 254 + 32 = 286; the panel takes 290 to 330, the bottom of the client
    // area. OkBtn ends at x 336 + 104 = 440, which keeps the 20-pixel margin.
    NavPanel = new QWidget(this);
    NavPanel->setObjectName(QStringLiteral("NavPanel"));
    NavPanel->setGeometry(0, 290, 460, 40);
    OkBtn = new QPushButton(GetResourceString(6498), NavPanel);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(336, 4, 104, 32);
    SetModalResult(OkBtn, mrOk);
    setWindowTitle(QStringLiteral("Actualizaciones"));
    connect(SearchBtn, &QPushButton::clicked, this, [this] { SearchBtnClick(); });
    connect(DownloadBtn, &QPushButton::clicked, this, [this] { DownloadBtnClick(); });
    LoadSkin();
}

// Destroying a std::thread that is still joinable calls std::terminate, so closing the dialog
// during a request blocks here until the worker ends.
TUpdateDlg::~TUpdateDlg() {
    // The worker never waits on this thread: joining it only waits for its request to end.
    if (FWorker.joinable()) {
        FWorker.join();
    }
}

void TUpdateDlg::LoadSkin() {
    TSkinForm::LoadSkin();
    VersionLbl->setText(FCheck.RunningVersion());
}

void TUpdateDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    // Spontaneous shows come from the window system, such as a restore after minimizing; they keep
    // the memo and the buttons as they are.
    if (AEvent->spontaneous()) {
        return;
    }
    DownloadBtn->setEnabled(false);
    SearchBtn->setFocus();
    SetMemo(FCheck.Welcome());
}

void TUpdateDlg::SetMemo(const QStringList& ALines) {
    Memo->setPlainText(ALines.join(QLatin1Char('\n')));
}

void TUpdateDlg::SearchBtnClick() {
    SetMemo({GetResourceString(5651)});
    RunInBackground([this] { return FCheck.Search(); });
}

void TUpdateDlg::DownloadBtnClick() {
    SetMemo({Format(GetResourceString(5671), {FCheck.Offer().Version})});
    // The key is copied here, on the main thread, so the worker uses its own copy rather than the
    // global.
    const QString key = UpdatePublicKey;
    RunInBackground([this, key] { return FCheck.Download(key); });
}

void TUpdateDlg::RunInBackground(const std::function<QStringList()>& AWork) {
    if (FBusy) {
        return;
    }
    // A finished thread stays joinable until joined, and assigning over it would call
    // std::terminate. With FBusy false the worker has already posted its result, so this wait is
    // short.
    if (FWorker.joinable()) {
        FWorker.join();
    }
    FBusy = true;
    SearchBtn->setEnabled(false);
    DownloadBtn->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // AWork is captured by value because the reference parameter ends with this call while the
    // thread goes on.
    FWorker = std::thread([this, AWork] {
        QStringList lines;
        std::exception_ptr error;
        try {
            lines = AWork();
        } catch (...) {
            // An exception leaving the thread function would end the process; the pointer carries
            // it to WorkDone instead.
            error = std::current_exception();
        }
        // Delivered on the main thread; dropped when the dialog is gone by then.
        QMetaObject::invokeMethod(
            this, [this, lines, error] { WorkDone(lines, error); }, Qt::QueuedConnection);
    });
}

void TUpdateDlg::WorkDone(const QStringList& ALines, const std::exception_ptr& AError) {
    QApplication::restoreOverrideCursor();
    FBusy = false;
    SearchBtn->setEnabled(true);
    // After a search that found a newer version the button comes on; after a verified download it
    // goes off until another search clears VerifiedFile.
    DownloadBtn->setEnabled(FCheck.DownloadEnabled() && FCheck.VerifiedFile().isEmpty());
    if (AError) {
        WriteLog(QStringLiteral("TUpdateDlg: ") + ExceptionMessage(AError), 3);
        // The technical detail stays in the log; the user reads what happened and what he can do.
        SetMemo({GetResourceString(5660)});
        ShowTaskDialogEx(GetResourceString(5660) + QStringLiteral("\n") + GetResourceString(5658), 1, mbOK);
        return;
    }
    SetMemo(ALines);
}

void ShowUpdateDlg(QWidget* AParent) {
    if (URLVersion.isEmpty()) {
        return;
    }
    TUpdateDlg dialog(AParent);
    Dialogs().Execute(dialog);
}

}  // namespace brv
