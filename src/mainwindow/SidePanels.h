// The side panels of the main window: the strip of side-bar tabs below the canvas, the side bars' panels
// that open over the canvas when the mouse rests on a tab and close when it leaves, a panel locked open
// above the strip, and the photos the user loaded for the project (the photo side bar's list). The window
// owns one TSidePanels; tests drive it with plain widgets.
#pragma once

#include "album/Frames.h"
#include "mainwindow/Stockers.h"
#include "openimages/Thumbnails.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QTimer;
class QWidget;

namespace brv {

class TNode;

// The lefts of the tab buttons of widths AWidths centred on a strip AClientWidth wide, 10 pixels apart.
std::vector<int> StockerButtonLefts(const std::vector<int>& AWidths, int AClientWidth);

// Adds photos to AList: each new photo whose file name is already in the list (in any letter case) is
// dropped; the others are appended in order. AProgress(percent) is told as it goes. Answers how many were
// added.
int AddPhotosTo(Frames::TFrameList& AList, std::vector<std::unique_ptr<Frames::TFrame>> APhotos,
                const std::function<void(int)>& AProgress = {});

class TSidePanels : public QObject {
    Q_OBJECT

public:
    // AHost: the widget over which the panels open (its layout, a QVBoxLayout, takes a locked panel above
    // AStrip); AStrip: the tab strip; ASplitter: the bar above a locked panel; ANavigatorBar and
    // ANavigator: the navigator's thin bar and panel (may be nullptr); AStocker2Button: the product options
    // button on the strip (may be nullptr).
    TSidePanels(QWidget* AHost, QWidget* AStrip, QWidget* ASplitter, QWidget* ANavigatorBar, QWidget* ANavigator,
                QWidget* AStocker2Button, QObject* AParent = nullptr);
    ~TSidePanels() override;

    // Creates and registers a side bar ("Frames" makes the photo side bar).
    TCustomStocker* CreateStocker(const QString& AName, const QString& ACaption);
    // The side bar of a catalogue node.
    TCustomStocker* CreateStockerForNode(TNode* ANode);
    // Frees every side bar but the photo side bar.
    void ClearCatalogueStockers();
    const std::vector<std::unique_ptr<TCustomStocker>>& Stockers() const { return FStockers; }
    TFrameStocker* FramesStocker() const { return FFramesStocker; }
    Frames::TFrameList& Frames() { return FFrames; }

    void ArrangeStockerButtons();
    void UpdateStockerButtons();
    void ShowPanel(QWidget* APanel);
    void HidePanel(QWidget* APanel);
    void LockPanel(QWidget* APanel);
    void UnLockPanel();
    void PinNavigator();
    void UnpinNavigator();
    // The navigator's tack: unpins a pinned navigator, pins any other. Checked while it is pinned.
    void NavigatorTackClick();
    void SetNavigatorTack(QAbstractButton* ATack);
    bool NavigatorPinned() const;
    // Docks the navigator at the left of the window (true) or takes it out so that it opens over the canvas
    // (false); the window sets it. Without it only the navigator's "Aligned" property changes.
    std::function<void(bool)> AlignNavigator;
    void MouseThreadTimeOut(QWidget* APanel);
    // A tab clicked: while a panel is locked, the clicked side bar's panel becomes the locked one; otherwise
    // it opens as after a rest on the tab.
    void StockerBtnClick(TCustomStocker* AStocker);
    // The tack or a double click on a panel's caption: unlocks, or locks that panel.
    void StockerBtnDblClick(TCustomStocker* AStocker);
    // The close check of the open panel (every 500 ms): closes it when the cursor (screen point) has left it
    // and the strip, inside the window, without a captured mouse or a pop-up menu, or when a drag out of it
    // has started.
    void CloseCheck(const QPoint& ACursor, bool AMouseCaptured, bool APopupOpen, bool ABusy);

    QWidget* CurrentPanel() const { return FCurrentPanel; }
    QWidget* LockedPanel() const { return FLockedPanel; }
    bool Locked() const { return FLocked; }
    int Top() const { return FTop; }
    void SetTop(int ATop) { FTop = ATop; }
    TStockerBarWatcher& Watcher() { return FWatcher; }
    TCustomStocker* StockerOfPanel(QWidget* APanel) const;

    // The photo picker and adding photos.
    std::function<bool(QStringList& AFiles)> RunPicker;
    QString FCurrentImagesPath;
    void FramesAddBtnClick();
    // Adds the files as photos; unreadable ones are left out with one message (ShowMessage).
    void AddPhotoFiles(const QStringList& AFiles);
    std::function<void(const QString&)> ShowMessage;
    // Told of every tab click, with the tab's name.
    std::function<void(const QString&)> OnCommand;
    // Runs on the main thread after the current event: the window lays out the canvas again.
    std::function<void()> OnResize;
    // The album option a side bar shows (covers, colours ...): its entity, or nullptr.
    std::function<TCustomEntity*(TCustomStocker*)> AlbumChoice;
    // Item filter of the catalogue side bars.
    std::function<bool(TCustomEntity*)> CheckItem;
    // A right click on the grid of the photos or the maps: the window opens its photo pop-up there.
    std::function<void(const QPoint& AScreenPoint)> OpenImagesPopUp;
    // Moves the mouse pointer to a screen point (tests replace it).
    std::function<void(const QPoint&)> MoveCursor;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void PutBack(QWidget* APanel);
    void QueueResize();
    bool IsNavigator(QWidget* APanel) const { return APanel != nullptr && APanel == FNavigator; }
    void SetAligned(QWidget* APanel, bool AAligned);

    QPointer<QWidget> FHost;
    QPointer<QWidget> FStrip;
    QPointer<QWidget> FSplitter;
    QPointer<QWidget> FNavigatorBar;
    QPointer<QWidget> FNavigator;
    QPointer<QWidget> FStocker2Button;
    QPointer<QAbstractButton> FNavigatorTack;
    std::vector<std::unique_ptr<TCustomStocker>> FStockers;
    TFrameStocker* FFramesStocker = nullptr;
    Frames::TFrameList FFrames;
    QWidget* FCurrentPanel = nullptr;
    QWidget* FLockedPanel = nullptr;
    bool FLocked = false;
    int FTop = 0;
    int FLeft = 0;
    TStockerBarWatcher FWatcher;
    // Where the pointer entered a side bar's button.
    QPoint FEnteredAt;
};

}  // namespace brv
