// The last page of the offline checkout: it waits for a removable drive, checks that the drive has room for
// the export of "tmp/CD-DVD", copies every file of it to the drive's root (keeping "Pict") with a progress
// bar, and then lets the customer finish.
//
// The page learns of drives from the removable volumes (Volumes()): it compares the mounted ones with those
// it saw before, so a drive that was already inserted when the page started waiting is taken only after it
// was removed and inserted again. Its steps run one at a time from the event loop.
//
// A drive without room, or whose room cannot be read, is refused with a message: the page waits for another
// drive. A drive removed while files are copied stops the copy in the error state; nothing is ever written
// anywhere but on the chosen drive. An export already on the drive is replaced only when the customer agrees.
//
// Main thread only.
#pragma once

#include "checkout/CustomOrder.View.h"
#include "platform/desktop/Desktop.h"

#include <QStringList>

class QLabel;
class QProgressBar;
class QTimer;

namespace brv {

enum class TSaveOrderXMLState {
    STATE_START,
    STATE_InsertRemovableMedia,
    STATE_VerifyRemovableMedia,
    STATE_CheckFreeSpace,
    STATE_Save,
    STATE_End,
    STATE_Error
};

class TOrderXMLSaveView : public TOrderStepForm {
    Q_OBJECT

public:
    explicit TOrderXMLSaveView(QWidget* AParent = nullptr);

    void FormShow() override;
    void OkBtnClick();
    void CancelBtnClick();

    // Compares the removable volumes with those seen before and reports the arrivals and removals (a timer
    // does it every second; tests call it after changing the fake volumes).
    void CheckVolumes();
    void MediaArrived(const QString& ARoot);
    void MediaRemoved(const QString& ARoot);

    TSaveOrderXMLState State() const { return FState; }
    const QString& MediaVolume() const { return FMediaVolume; }
    const QStringList& Files() const { return FFiles; }
    QProgressBar* ProgressBar() const { return FProgressBar; }
    QLabel* ProgressLbl() const { return FProgressLbl; }
    const TNavPanel& Nav() const { return FNav; }
    // Told of every text and progress value the page shows, in order (tests read the whole sequence).
    std::function<void(const QString& AText, int AProgress)> OnProgress;

    // The export's files below AFolder (relative to the export folder) and the room they need on a volume
    // with blocks of ABlockSize bytes.
    int64_t ScanFiles(const QString& AFolder, int64_t ABlockSize);

private:
    void SetState(TSaveOrderXMLState AState);
    void OnState();
    void ShowText(const QString& AText);
    void Save();
    bool VolumeMounted() const;

    TSaveOrderXMLState FState = TSaveOrderXMLState::STATE_START;
    QString FPath;
    QStringList FFiles;
    QString FMediaVolume;
    bool FCancel = false;
    std::vector<QString> FSeen;
    QProgressBar* FProgressBar;
    QLabel* FProgressLbl;
    QTimer* FWatch;
    TNavPanel FNav;
};

}  // namespace brv
