/*
 * Copies the exported order to a removable drive in steps. FormShow notes the drives already
 * present, starts a one-second timer and sets the first state. Each state's work runs in OnState
 * and picks the next state through SetState, which queues it. The timer calls CheckVolumes, which
 * turns changes in the drive list into MediaArrived and MediaRemoved, and the arrival of a drive
 * moves the page out of its waiting state. FMediaVolume holds the chosen drive, FFiles the list
 * that ScanFiles makes and Save copies, and FCancel carries a failure from Save back to OnState.
 */
#include "checkout/Order.XML.Save.View.h"

#include "checkout/Order.XML.View.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "skin/Message.h"
#include "zuvo/XMLRender.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace brv {

namespace {

// Lets the label and bar repaint while Save holds the event loop. User input is held back, so no
// click is handled in the middle of a step, but timers still fire.
void ProcessMessages() {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

TOrderXMLSaveView::TOrderXMLSaveView(QWidget* AParent) : TOrderStepForm(AParent) {
    setObjectName(QStringLiteral("OrderXMLSaveView"));
    setWindowTitle(QStringLiteral("Grabar el pedido"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(60, 60, 60, 0);
    FProgressLbl = new QLabel(this);
    FProgressLbl->setObjectName(QStringLiteral("ProgressLbl"));
    FProgressLbl->setTextFormat(Qt::PlainText);
    FProgressLbl->setWordWrap(true);
    QFont bold = FProgressLbl->font();
    bold.setBold(true);
    FProgressLbl->setFont(bold);
    page->addWidget(FProgressLbl);
    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setRange(0, 100);
    page->addWidget(FProgressBar);
    page->addStretch(1);
    FNav = MakeNavPanel(this, GetResourceString(6490), GetResourceString(6491), [this] { OkBtnClick(); },
                        [this] { CancelBtnClick(); });
    FWatch = new QTimer(this);
    FWatch->setInterval(1000);
    connect(FWatch, &QTimer::timeout, this, [this] { CheckVolumes(); });
}

// FSeen must be filled before the timer starts, or the first tick would report every drive present
// as an arrival. The emptied label matters too: the waiting state writes its prompt only over an
// empty label or the verification text.
void TOrderXMLSaveView::FormShow() {
    FCancel = false;
    FProgressBar->setValue(0);
    FProgressLbl->clear();
    // The drives inserted now are taken only after they were removed and inserted again.
    FSeen.clear();
    for (const TVolume& volume : Volumes().Removable()) {
        FSeen.push_back(volume.Path);
    }
    FMediaVolume.clear();
    FWatch->start();
    SetState(TSaveOrderXMLState::STATE_START);
}

// FState changes at once, but its work runs on a later turn of the event loop and reads FState
// then. Ask for one state per step: two calls in a row would run the second state's work twice.
void TOrderXMLSaveView::SetState(TSaveOrderXMLState AState) {
    FState = AState;
    QMetaObject::invokeMethod(this, &TOrderXMLSaveView::OnState, Qt::QueuedConnection);
}

// The timer can fire inside this call and clear FMediaVolume, so callers look at the drive after
// showing a text, not before.
void TOrderXMLSaveView::ShowText(const QString& AText) {
    FProgressLbl->setText(AText);
    if (OnProgress) {
        OnProgress(AText, FProgressBar->value());
    }
    ProcessMessages();
}

void TOrderXMLSaveView::CheckVolumes() {
    std::vector<QString> now;
    for (const TVolume& volume : Volumes().Removable()) {
        now.push_back(volume.Path);
    }
    // Removals are told before arrivals. If the chosen E:/ is swapped for F:/ between two checks,
    // FMediaVolume is cleared first and F:/ can be taken; the other way round F:/ would be ignored
    // and already count as seen.
    for (const QString& root : FSeen) {
        if (std::find(now.begin(), now.end(), root) == now.end()) {
            MediaRemoved(root);
        }
    }
    const std::vector<QString> seen = FSeen;
    FSeen = now;
    for (const QString& root : now) {
        if (std::find(seen.begin(), seen.end(), root) == seen.end()) {
            MediaArrived(root);
        }
    }
}

// Takes the first drive that arrives while the page waits. SetState changes FState at once, so a
// second drive in the same check is ignored.
void TOrderXMLSaveView::MediaArrived(const QString& ARoot) {
    if (FMediaVolume.isEmpty() && FState == TSaveOrderXMLState::STATE_InsertRemovableMedia) {
        FMediaVolume = ARoot;
        SetState(TSaveOrderXMLState::STATE_VerifyRemovableMedia);
    }
}

// Only forgets the drive. The running step finds out through VolumeMounted and picks the next
// state itself.
void TOrderXMLSaveView::MediaRemoved(const QString& ARoot) {
    if (FMediaVolume == ARoot) {
        FMediaVolume.clear();
    }
}

// Asks for the volumes again instead of using FSeen, which can be as old as the last check.
bool TOrderXMLSaveView::VolumeMounted() const {
    if (FMediaVolume.isEmpty()) {
        return false;
    }
    for (const TVolume& volume : Volumes().Removable()) {
        if (volume.Path == FMediaVolume) {
            return true;
        }
    }
    return false;
}

// Appends to FFiles and calls itself for each subfolder, so the caller empties the list first.
// Links are skipped before the folder test, because isDir follows them and they could lead out of
// the export or round in a circle.
int64_t TOrderXMLSaveView::ScanFiles(const QString& AFolder, int64_t ABlockSize) {
    int64_t size = 0;
    const QDir folder(FPath + AFolder);
    for (const QFileInfo& entry :
         folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (entry.isSymLink()) {
            continue;
        }
        if (entry.isDir()) {
            size += ScanFiles(AFolder + entry.fileName() + QLatin1Char('/'), ABlockSize);
        } else if (entry.isFile()) {
            FFiles << AFolder + entry.fileName();
            // Rounds up to whole blocks, as a file takes them on the drive: 5000 bytes with blocks
            // of 4096 give 2 blocks, 8192 bytes; an empty file gives 0. ABlockSize must be above
            // zero.
            const int64_t blocks = (entry.size() + ABlockSize - 1) / ABlockSize;
            size += blocks * ABlockSize;
        }
    }
    return size;
}

void TOrderXMLSaveView::OnState() {
    switch (FState) {
        case TSaveOrderXMLState::STATE_START:
            FNav.CancelBtn->setEnabled(true);
            FNav.OkBtn->setEnabled(false);
            FPath = TXMLRender::ExportFolder() + QLatin1Char('/');
            SetState(TSaveOrderXMLState::STATE_InsertRemovableMedia);
            break;
        case TSaveOrderXMLState::STATE_InsertRemovableMedia:
            FNav.CancelBtn->setEnabled(true);
            FNav.OkBtn->setEnabled(false);
            // A refusal text from the free-space step is left standing, so the customer can read
            // why the drive was not taken.
            if (FProgressLbl->text().isEmpty() || FProgressLbl->text() == GetResourceString(15482)) {
                ShowText(GetResourceString(15481));
            }
            break;
        case TSaveOrderXMLState::STATE_VerifyRemovableMedia:
            FNav.CancelBtn->setEnabled(true);
            FNav.OkBtn->setEnabled(false);
            ShowText(GetResourceString(15482));
            SetState(VolumeMounted() ? TSaveOrderXMLState::STATE_CheckFreeSpace
                                     : TSaveOrderXMLState::STATE_InsertRemovableMedia);
            break;
        case TSaveOrderXMLState::STATE_CheckFreeSpace: {
            const TVolumeSpace space = Volumes().Space(FMediaVolume);
            // A block size of zero would make ScanFiles divide by zero. FMediaVolume keeps a
            // refused drive, so another is taken only after this one is removed.
            if (!space.Valid || space.BlockSize <= 0) {
                ShowText(GetResourceString(15481) + QStringLiteral("\nNo se puede leer el espacio libre de la "
                                                                   "unidad: inserte otra."));
                SetState(TSaveOrderXMLState::STATE_InsertRemovableMedia);
                break;
            }
            FFiles.clear();
            const int64_t needed = ScanFiles(QString(), space.BlockSize);
            if (space.Free < needed) {
                // The size is shown in whole megabytes, rounded up: one missing byte over 3 MB is
                // told as 4 MB.
                ShowText(GetResourceString(15481) +
                         Format(QStringLiteral("\nLa unidad no tiene espacio suficiente (hacen falta %d MB): "
                                               "retírela e inserte otra."),
                                {static_cast<int64_t>((needed + (1 << 20) - 1) >> 20)}));
                SetState(TSaveOrderXMLState::STATE_InsertRemovableMedia);
                break;
            }
            if (QFileInfo::exists(QDir(FMediaVolume).filePath(QStringLiteral("Album.XML")))) {
                TMessageDlg question;
                question.MessageLbl()->setTextFormat(Qt::PlainText);
                question.MessageLbl()->setText(QStringLiteral(
                    "La unidad ya contiene un pedido para la tienda. ¿Desea reemplazarlo por este?"));
                if (Dialogs().Execute(question) != mrYes) {
                    ShowText(GetResourceString(15481));
                    SetState(TSaveOrderXMLState::STATE_InsertRemovableMedia);
                    break;
                }
            }
            SetState(TSaveOrderXMLState::STATE_Save);
            break;
        }
        case TSaveOrderXMLState::STATE_Save:
            Save();
            // Save returns nothing; FCancel is its only sign of failure.
            SetState(FCancel ? TSaveOrderXMLState::STATE_Error : TSaveOrderXMLState::STATE_End);
            break;
        case TSaveOrderXMLState::STATE_End:
            FWatch->stop();
            FNav.OkBtn->setEnabled(true);
            FNav.CancelBtn->setEnabled(false);
            ShowText(GetResourceString(15485));
            break;
        case TSaveOrderXMLState::STATE_Error:
            FCancel = true;
            FNav.OkBtn->setEnabled(false);
            FNav.CancelBtn->setEnabled(true);
            break;
    }
}

void TOrderXMLSaveView::Save() {
    const int count = static_cast<int>(FFiles.size());
    for (int i = 0; i < count && !FCancel; ++i) {
        const QString& entry = FFiles[i];
        ShowText(Format(GetResourceString(15483), {entry}));
        // A drive removed meanwhile (or its mount point gone) stops the copy: nothing is written elsewhere.
        CheckVolumes();
        // With no drive the path is empty and would resolve to the program's working folder, so
        // the copy depends on VolumeMounted being true.
        const QString root = FMediaVolume;
        bool copied = VolumeMounted();
        if (copied) {
            const QString target = QDir(root).filePath(entry);
            // QFile::copy neither makes folders nor overwrites, hence the path is made and an old
            // file removed first. The first part that fails stops the rest.
            copied = QDir().mkpath(QFileInfo(target).path()) &&
                     (!QFileInfo::exists(target) || QFile::remove(target)) && QFile::copy(FPath + entry, target);
        }
        if (!copied) {
            FCancel = true;
            ShowText(Format(GetResourceString(15484), {entry}));
            break;
        }
        // With three files the bar goes 33, 67, 100. OnProgress is called directly because
        // ShowText reported this file's text with the earlier value.
        FProgressBar->setValue(static_cast<int>(Round((i + 1) * 100.0 / count)));
        if (OnProgress) {
            OnProgress(FProgressLbl->text(), FProgressBar->value());
        }
    }
}

void TOrderXMLSaveView::OkBtnClick() {
    if (FState == TSaveOrderXMLState::STATE_End) {
        GoNext();
    }
}

// The timer is stopped before the host is told, so no drive starts a new step while the checkout
// closes.
void TOrderXMLSaveView::CancelBtnClick() {
    FCancel = true;
    FWatch->stop();
    if (TCustomOrderView* host = Host()) {
        host->Cancel();
    }
}

}  // namespace brv
