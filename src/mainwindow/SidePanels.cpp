/*
 * Manages the panels that slide up from a strip of tab buttons, plus a navigator at the side, each
 * either floating or pinned. Hovering reaches eventFilter, which arms FWatcher; its timeout, like
 * a click, leads to ShowPanel, and CloseCheck hides the panel once the pointer has left it.
 * FCurrentPanel is the floating panel and FLockedPanel the pinned stocker panel; LockPanel and
 * UnLockPanel move a panel between the two roles and in or out of the host's layout. Changes of
 * state end in UpdateStockerButtons, which makes tabs and tacks match. The photo stocker exists
 * from construction on, while the catalogue ones come and go.
 */
#include "mainwindow/SidePanels.h"

#include "catalog/Entities.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.ImagesPopUp.h"
#include "mainwindow/main.Skin.h"
#include "openimages/Thumbnails.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"
#include "skin/ProgressDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace brv {

// Centres the row in AClientWidth and spaces the left edges evenly, by the mean width plus a gap
// of 10. Three buttons of 80 in 500 take 260 in all, so the row starts at 120 and the lefts are
// 120, 210 and 300.
std::vector<int> StockerButtonLefts(const std::vector<int>& AWidths, int AClientWidth) {
    std::vector<int> lefts;
    const int n = int(AWidths.size());
    if (n == 0) {
        return lefts;
    }
    int total = 10 * (n - 1);
    for (int width : AWidths) {
        total += width;
    }
    const int left0 = (AClientWidth - total) / 2;
    for (int i = 0; i < n; ++i) {
        lefts.push_back(left0 + int(Round(double(total + 10) * i / n)));
    }
    return lefts;
}

// Takes ownership of the photos and appends, in their order, those whose file name is not yet in
// AList; null entries are skipped. The comparison is with the names present before the call,
// regardless of case. Returns how many were added.
int AddPhotosTo(Frames::TFrameList& AList, std::vector<std::unique_ptr<Frames::TFrame>> APhotos,
                const std::function<void(int)>& AProgress) {
    // The names already loaded, in one letter case, looked up at once.
    QSet<QString> loaded;
    for (int i = 0; i < AList.Count(); ++i) {
        loaded.insert(AList.Get(i)->FileName().toLower());
    }
    const int n = int(APhotos.size());
    int added = 0;
    for (int i = 0; i < n; ++i) {
        if (APhotos[size_t(i)] != nullptr && loaded.contains(APhotos[size_t(i)]->FileName().toLower())) {
            // A duplicate is freed but its slot stays, so the indexes and the progress count still
            // hold; the loop below passes over the empty slots.
            APhotos[size_t(i)].reset();
        }
        // With four photos this reports 0, 25, 50 and 75; the 100 follows after the adding.
        if (AProgress) {
            AProgress(int(Round(i * 100.0 / n)));
        }
    }
    for (auto& photo : APhotos) {
        if (photo != nullptr) {
            AList.Add(std::move(photo));
            ++added;
        }
    }
    if (AProgress) {
        AProgress(100);
    }
    return added;
}

TSidePanels::TSidePanels(QWidget* AHost, QWidget* AStrip, QWidget* ASplitter, QWidget* ANavigatorBar,
                         QWidget* ANavigator, QWidget* AStocker2Button, QObject* AParent)
    : QObject(AParent),
      FHost(AHost),
      FStrip(AStrip),
      FSplitter(ASplitter),
      FNavigatorBar(ANavigatorBar),
      FNavigator(ANavigator),
      FStocker2Button(AStocker2Button) {
    // FTop is the line where floating panels rest their lower edge: the top of the strip, in the
    // host's coordinates.
    FTop = FStrip->y();
    FStrip->installEventFilter(this);
    FLeft = FNavigatorBar != nullptr ? FNavigatorBar->x() : 0;
    if (FNavigatorBar != nullptr) {
        FNavigatorBar->installEventFilter(this);
    }
    if (FSplitter != nullptr) {
        FSplitter->hide();
    }
    if (FNavigator != nullptr) {
        // The navigator starts out as pinned, so the first NavigatorTackClick releases it.
        FNavigator->setProperty("Aligned", true);
    }
    FWatcher.SetTimeOut(100);
    FWatcher.OnTimeOut = [this](QWidget* APanel) { MouseThreadTimeOut(APanel); };
    MoveCursor = [](const QPoint& APoint) { QCursor::setPos(APoint); };
    // The photo stocker is made here because ClearCatalogueStockers and AddPhotoFiles use
    // FFramesStocker without a null check.
    CreateStocker(QStringLiteral("Frames"), WindowText(6815, QStringLiteral("Fotos")));
}

TSidePanels::~TSidePanels() {
    // The photo stocker holds a pointer to FFrames, so the stockers are destroyed while that list
    // still exists.
    FStockers.clear();
}

// Builds a stocker, applies the configuration kept under its name, wires its button, tack and grid
// to this object and stores it in FStockers. The returned pointer is not owning: it stays valid
// until ClearCatalogueStockers or the destructor, since growing the vector moves the smart
// pointers and not the stockers.
TCustomStocker* TSidePanels::CreateStocker(const QString& AName, const QString& ACaption) {
    std::unique_ptr<TCustomStocker> stocker;
    if (AName == QLatin1String("Frames")) {
        auto frames = std::make_unique<TFrameStocker>(nullptr, FHost, FStrip);
        FFramesStocker = frames.get();
        frames->SetFrames(&FFrames);
        stocker = std::move(frames);
    } else {
        stocker = std::make_unique<TStocker>(nullptr, FHost, FStrip);
    }
    stocker->SetNames(AName);
    const TStockerConfig config = StockerConfig(AName);
    if (!config.ThumbValues.isEmpty()) {
        stocker->SetThumbValues(config.ThumbValues);
    }
    stocker->SetRatio(config.Ratio);
    stocker->SetStyle(config.Style);
    stocker->InitThumbnails(config.ZoomStep);
    TCustomStocker* raw = stocker.get();
    QFrame* panel = raw->Panel();
    panel->hide();
    raw->Caption()->setText(ACaption);
    panel->installEventFilter(this);
    // The tack does the same as a double click on the panel: it pins, or releases whatever is
    // pinned.
    connect(raw->Tack(), &QCheckBox::clicked, this, [this, raw] { StockerBtnDblClick(raw); });
    QToolButton* button = raw->Button();
    button->setText(ACaption);
    button->adjustSize();
    button->show();
    // Its hover starts with the pointer's first move over it (below).
    button->setMouseTracking(true);
    button->installEventFilter(this);
    connect(button, &QToolButton::clicked, this, [this, raw, button] {
        if (OnCommand) {
            OnCommand(button->objectName());
        }
        // The tab shows its panel's state, not its own clicks.
        UpdateStockerButtons();
        StockerBtnClick(raw);
    });
    if (AName == QLatin1String("Frames")) {
        connect(raw->AddBtn(), &QToolButton::clicked, this, [this] { FramesAddBtnClick(); });
    }
    if (StockerHasImagesPopUp(AName)) {
        TThumbnailGrid* grid = raw->Thumbnails();
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& APoint) {
            if (OpenImagesPopUp) {
                // The position of the request is relative to the grid's viewport, not to its outer
                // frame.
                OpenImagesPopUp(grid->viewport()->mapToGlobal(APoint));
            }
        });
    }
    button->setProperty("StyleName", AName + QStringLiteral("Style"));
    FStockers.push_back(std::move(stocker));
    return raw;
}

// Makes the stocker of a catalogue node, captioned with its display text or, if that is empty, its
// name. The node's address is also kept on the button as a property, so the node has to outlive
// the button's use of it.
TCustomStocker* TSidePanels::CreateStockerForNode(TNode* ANode) {
    const QString text = ANode->GetDisplayText();
    TCustomStocker* stocker = CreateStocker(ANode->Name(), text.isEmpty() ? ANode->Name() : text);
    stocker->Button()->setProperty("Node", QVariant::fromValue<void*>(ANode));
    stocker->OnCheckItem = CheckItem;
    for (TCustomEntity* member : stocker->Catalog.Members(ANode)) {
        // A single member node named "Node", in any letter case, is enough to override the
        // configured style with 0.
        if (auto* node = dynamic_cast<TNode*>(member);
            node != nullptr && node->Name().compare(QLatin1String("Node"), Qt::CaseInsensitive) == 0) {
            stocker->SetStyle(0);
            break;
        }
    }
    stocker->SetRoot(ANode);
    return stocker;
}

// Removes every stocker except the photo one. Pointers to their panels are dropped first, because
// FCurrentPanel, FLockedPanel and the watcher would otherwise still refer to stockers that are
// gone.
void TSidePanels::ClearCatalogueStockers() {
    if (FCurrentPanel != nullptr && FCurrentPanel != FFramesStocker->Panel() && !IsNavigator(FCurrentPanel)) {
        FCurrentPanel = nullptr;
    }
    if (FLockedPanel != nullptr && FLockedPanel != FFramesStocker->Panel()) {
        UnLockPanel();
        // UnLockPanel turns a visible panel into the current one, so the pointer has to be cleared
        // again here.
        FCurrentPanel = nullptr;
    }
    FWatcher.SetPanel(nullptr);
    FStockers.erase(std::remove_if(FStockers.begin(), FStockers.end(),
                                   [this](const auto& AStocker) { return AStocker.get() != FFramesStocker; }),
                    FStockers.end());
}

// Gives null for the navigator and for a panel whose stocker has been removed; callers use that to
// tell stocker panels apart.
TCustomStocker* TSidePanels::StockerOfPanel(QWidget* APanel) const {
    for (const auto& stocker : FStockers) {
        if (stocker->Panel() == APanel) {
            return stocker.get();
        }
    }
    return nullptr;
}

void TSidePanels::ArrangeStockerButtons() {
    std::vector<TCustomStocker*> shown;
    std::vector<int> widths;
    for (const auto& stocker : FStockers) {
        // isHidden asks about the button itself, so buttons still count while their window has not
        // been shown, which isVisible would deny.
        if (!stocker->Button()->isHidden()) {
            shown.push_back(stocker.get());
            widths.push_back(stocker->Button()->width());
        }
    }
    const std::vector<int> lefts = StockerButtonLefts(widths, FStrip->contentsRect().width());
    for (size_t i = 0; i < shown.size(); ++i) {
        QToolButton* button = shown[i]->Button();
        // Buttons keep their size and stand on the lower edge of the strip.
        button->setGeometry(lefts[i], FStrip->contentsRect().height() - button->height(), button->width(),
                            button->height());
    }
    // The extra button follows the row, 50 pixels to the left of its first button; with no button
    // shown it stays where it is.
    if (FStocker2Button != nullptr && !lefts.empty()) {
        FStocker2Button->move(lefts.front() - 50, FStocker2Button->y());
    }
}

// Brings tabs, tacks and the grid selection in line with FCurrentPanel, FLockedPanel and FLocked.
// It has to run after those fields are set, which is why the methods that change them call it near
// their end.
void TSidePanels::UpdateStockerButtons() {
    if (FNavigatorTack != nullptr) {
        // The state is being copied to the tack, not chosen by the user, so its signals are held
        // back.
        const QSignalBlocker block(FNavigatorTack);
        FNavigatorTack->setChecked(NavigatorPinned());
    }
    TCustomStocker* open = nullptr;
    for (const auto& stocker : FStockers) {
        // Two tabs can be down at once, one for a floating panel and one for the pinned panel.
        const bool down = stocker->Panel() == FCurrentPanel || stocker->Panel() == FLockedPanel;
        stocker->Button()->setChecked(down);
        const QSignalBlocker block(stocker->Tack());
        stocker->Tack()->setChecked(FLocked);
        if (down && open == nullptr) {
            open = stocker.get();
        }
    }
    // With no panel open, the last stocker receives the selection instead.
    if (open == nullptr && !FStockers.empty()) {
        open = FStockers.back().get();
    }
    if (open != nullptr && AlbumChoice) {
        if (TCustomEntity* choice = AlbumChoice(open)) {
            // The index stays -1 when the chosen entity is not among the items. A null choice
            // leaves the grid as it was.
            int index = -1;
            for (size_t i = 0; i < open->Items().size(); ++i) {
                if (open->Items()[i].Entity == choice) {
                    index = int(i);
                    break;
                }
            }
            open->Thumbnails()->SetSelectedIndex(index);
            open->Thumbnails()->CenterOn(index);
        }
    }
}

// Moves a stocker panel into the host's vertical layout or out of it. The Aligned property is set
// in either case, but for the navigator nothing more happens here, as its placing is left to
// AlignNavigator.
void TSidePanels::SetAligned(QWidget* APanel, bool AAligned) {
    APanel->setProperty("Aligned", AAligned);
    auto* layout = FHost != nullptr ? qobject_cast<QVBoxLayout*>(FHost->layout()) : nullptr;
    if (layout == nullptr || IsNavigator(APanel)) {
        return;
    }
    if (AAligned) {
        // The splitter pushes the strip down by one. With the strip at 2, the splitter takes 2 and
        // the panel 3, leaving the strip at 4, so the order is splitter, panel, strip.
        const int strip = layout->indexOf(FStrip);
        if (FSplitter != nullptr) {
            layout->insertWidget(strip, FSplitter);
        }
        layout->insertWidget(strip + 1, APanel);
        // The fixed height keeps the layout from stretching or squeezing the panel; the other
        // branch lifts the limits again.
        APanel->setFixedHeight(APanel->height());
    } else {
        layout->removeWidget(APanel);
        if (FSplitter != nullptr) {
            layout->removeWidget(FSplitter);
        }
        APanel->setMinimumHeight(0);
        APanel->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

// Floats APanel over the host and makes it the current panel, hiding the previous one, so at most
// one panel is tracked as floating. A pinned stocker panel is not touched.
void TSidePanels::ShowPanel(QWidget* APanel) {
    if (FCurrentPanel != nullptr && FCurrentPanel != APanel) {
        FCurrentPanel->hide();
        FCurrentPanel = nullptr;
    }
    QElapsedTimer lap;
    lap.start();
    WriteLog(QStringLiteral("RollOut >>>"), 1);
    FCurrentPanel = APanel;
    if (IsNavigator(APanel)) {
        // The navigator covers its bar: same top and height, with its own width.
        APanel->setGeometry(FLeft, FNavigatorBar != nullptr ? FNavigatorBar->y() : 0, APanel->width(),
                            FNavigatorBar != nullptr ? FNavigatorBar->height() : APanel->height());
        APanel->show();
    } else {
        const int width = FHost->width();
        if (APanel->isHidden()) {
            APanel->setGeometry(0, FTop, width, APanel->height());
            APanel->show();
        }
        // The panel ends up with its lower edge on FTop: with FTop at 700 and a height of 180, its
        // top is at 520.
        APanel->setGeometry(0, FTop - APanel->height(), width, APanel->height());
    }
    // A floating panel is outside the layout and overlaps its siblings, so it must be on top of
    // them.
    APanel->raise();
    WriteLog(QStringLiteral("RollOut <<< LapTime=%1").arg(lap.elapsed()), 1);
    UpdateStockerButtons();
}

void TSidePanels::HidePanel(QWidget* APanel) {
    WriteLog(QStringLiteral("RollIn >>>"), 1);
    if (IsNavigator(APanel)) {
        APanel->move(FLeft, APanel->y());
    } else {
        APanel->move(0, FTop);
    }
    APanel->hide();
    // The current panel is cleared whichever panel was passed, so callers should pass the current
    // one.
    FCurrentPanel = nullptr;
    WriteLog(QStringLiteral("RollIn <<<"), 1);
    UpdateStockerButtons();
}

// Returns a stocker panel to its hidden resting place, taking it out of the layout if needed.
// FCurrentPanel and FLockedPanel are left for the caller to update.
void TSidePanels::PutBack(QWidget* APanel) {
    if (APanel->property("Aligned").toBool()) {
        SetAligned(APanel, false);
    }
    APanel->move(0, FTop);
    APanel->hide();
}

// Pins APanel above the strip, replacing any stocker panel that floats or is pinned, so only one
// is pinned at a time. A floating navigator stays open. Calling it for the panel already pinned
// keeps that panel in the layout.
void TSidePanels::LockPanel(QWidget* APanel) {
    if (FCurrentPanel != nullptr && !IsNavigator(FCurrentPanel)) {
        if (FCurrentPanel != APanel) {
            PutBack(FCurrentPanel);
        }
        FCurrentPanel = nullptr;
    }
    if (FLocked && FLockedPanel != nullptr) {
        if (FLockedPanel != APanel) {
            PutBack(FLockedPanel);
        }
        FLockedPanel = nullptr;
    }
    FLocked = true;
    FLockedPanel = APanel;
    // The size is set before SetAligned, which freezes the height the panel has at that moment.
    APanel->setGeometry(0, FTop - APanel->height(), FHost->width(), APanel->height());
    APanel->show();
    if (!APanel->property("Aligned").toBool()) {
        SetAligned(APanel, true);
    }
    if (FSplitter != nullptr) {
        FSplitter->setGeometry(0, APanel->y() - 1 - FSplitter->height(), FHost->width(), FSplitter->height());
        FSplitter->show();
    }
    UpdateStockerButtons();
    QueueResize();
}

// Releases the pinned panel, which goes on as a floating one if it was visible. Does nothing when
// no panel is pinned.
void TSidePanels::UnLockPanel() {
    if (!FLocked || FLockedPanel == nullptr) {
        return;
    }
    if (FCurrentPanel != nullptr && FCurrentPanel != FLockedPanel && !IsNavigator(FCurrentPanel)) {
        FCurrentPanel->hide();
    }
    FCurrentPanel = nullptr;
    if (FSplitter != nullptr) {
        FSplitter->hide();
    }
    QWidget* panel = FLockedPanel;
    SetAligned(panel, false);
    // FTop is not updated while a panel is pinned, so it is read again here before the panel is
    // placed by it.
    FTop = FStrip->y();
    const bool visible = !panel->isHidden();
    panel->setGeometry(0, visible ? FTop - panel->height() : FTop, FHost->width(), panel->height());
    FLocked = false;
    FLockedPanel = nullptr;
    if (visible) {
        // As the current panel it is again subject to CloseCheck, which ignores pinned panels.
        FCurrentPanel = panel;
        panel->raise();
    }
    UpdateStockerButtons();
    QueueResize();
}

bool TSidePanels::NavigatorPinned() const {
    // Aligned alone is not enough: a hidden navigator keeps the property but does not count as
    // pinned.
    return FNavigator != nullptr && !FNavigator->isHidden() && FNavigator->property("Aligned").toBool();
}

void TSidePanels::SetNavigatorTack(QAbstractButton* ATack) {
    FNavigatorTack = ATack;
    // The tack may arrive after the state is settled, so it is given the right state at once.
    UpdateStockerButtons();
}

void TSidePanels::NavigatorTackClick() {
    if (FNavigator != nullptr && FNavigator->property("Aligned").toBool()) {
        UnpinNavigator();
    } else {
        PinNavigator();
    }
}

// Fixes the navigator in place of its bar. Aligned is set before AlignNavigator runs, so the
// callback already sees the new state.
void TSidePanels::PinNavigator() {
    if (FNavigator == nullptr) {
        return;
    }
    if (FNavigatorBar != nullptr) {
        FNavigatorBar->hide();
    }
    FNavigator->setProperty("Aligned", true);
    if (AlignNavigator) {
        AlignNavigator(true);
    }
    FNavigator->show();
    if (FCurrentPanel == FNavigator) {
        // A pinned navigator must not remain the current panel, or CloseCheck would hide it when
        // the pointer leaves.
        FCurrentPanel = nullptr;
    }
    UpdateStockerButtons();
}

// Lets the navigator float over its bar again and makes it the current panel, so that CloseCheck
// can close it. If it already floats, nothing changes.
void TSidePanels::UnpinNavigator() {
    if (FNavigator == nullptr || FCurrentPanel == FNavigator) {
        return;
    }
    FCurrentPanel = FNavigator;
    if (FNavigatorBar != nullptr) {
        FNavigatorBar->show();
    }
    if (!FNavigator->isHidden()) {
        FNavigator->setProperty("Aligned", false);
        if (AlignNavigator) {
            AlignNavigator(false);
        }
        FNavigator->setGeometry(FLeft, FNavigatorBar != nullptr ? FNavigatorBar->y() : FNavigator->y(),
                                FNavigator->width(),
                                FNavigatorBar != nullptr ? FNavigatorBar->height() : FNavigator->height());
        FNavigator->show();
        FNavigator->raise();
    }
    UpdateStockerButtons();
}

// Opens the panel whose tab was hovered or clicked. While a panel is pinned nothing opens this
// way; StockerBtnClick swaps the pinned panel itself.
void TSidePanels::MouseThreadTimeOut(QWidget* APanel) {
    WriteLog(QStringLiteral("TmainView.MouseThreadTimeOut()"), 1);
    if (FLocked) {
        return;
    }
    TCustomStocker* stocker = StockerOfPanel(APanel);
    if (stocker == nullptr) {
        return;
    }
    // An empty photo panel is not worth showing, so the picker comes first, and if no photo was
    // added the panel stays closed.
    if (stocker == FFramesStocker && FFramesStocker->Thumbnails()->Count() == 0) {
        FramesAddBtnClick();
        if (FFramesStocker->Thumbnails()->Count() == 0) {
            return;
        }
        QToolButton* button = stocker->Button();
        // The picker may have left the pointer elsewhere in the window, where CloseCheck would
        // close the panel; putting it on the tab keeps it open.
        MoveCursor(button->mapToGlobal(button->rect().center()));
    }
    ShowPanel(APanel);
}

void TSidePanels::StockerBtnClick(TCustomStocker* AStocker) {
    if (FLocked) {
        LockPanel(AStocker->Panel());
    } else {
        // A click opens the panel at once, as resting on the tab does.
        MouseThreadTimeOut(AStocker->Panel());
    }
}

// Toggles pinning. While something is pinned it is released, even if AStocker is a different
// stocker.
void TSidePanels::StockerBtnDblClick(TCustomStocker* AStocker) {
    if (FLocked) {
        UnLockPanel();
    } else {
        LockPanel(AStocker->Panel());
    }
}

// Hides the floating panel once the pointer is in the window but away from both strip and panel,
// unless the mouse is captured or a popup is open. A pointer outside the window does not count as
// having left. A pinned panel is not the current one and is not affected.
void TSidePanels::CloseCheck(const QPoint& ACursor, bool AMouseCaptured, bool APopupOpen, bool ABusy) {
    if (FCurrentPanel == nullptr || ABusy) {
        return;
    }
    QWidget* window = FHost->window();
    auto inside = [&](QWidget* AWidget) {
        // A null or invisible widget contains no point, so callers need not check for it.
        return AWidget != nullptr && AWidget->isVisible() &&
               AWidget->rect().contains(AWidget->mapFromGlobal(ACursor));
    };
    bool close = inside(window) && !AMouseCaptured && !inside(FStrip) && !inside(FCurrentPanel) && !APopupOpen;
    if (!close) {
        TCustomStocker* stocker = StockerOfPanel(FCurrentPanel);
        // Even when those conditions hold the panel open, its stocker can ask for it to close at
        // this pointer position.
        close = stocker != nullptr && stocker->IsDragMouseAware(ACursor);
    }
    if (close) {
        WriteLog(QStringLiteral("TimeOut close CurrentPanel"), 0);
        HidePanel(FCurrentPanel);
    }
}

void TSidePanels::FramesAddBtnClick() {
    QStringList files;
    if (RunPicker && RunPicker(files)) {
        AddPhotoFiles(files);
    }
}

// Loads the files that can be read, adds those not yet in FFrames and refreshes the photo grid.
// Unreadable files are gathered in one message at the end; duplicates are left out without a
// message.
void TSidePanels::AddPhotoFiles(const QStringList& AFiles) {
    if (AFiles.isEmpty()) {
        return;
    }
    QStringList rejected;
    const QStringList readable = ReadablePhotoFiles(AFiles, rejected);
    std::vector<std::unique_ptr<Frames::TFrame>> photos;
    for (const QString& file : readable) {
        photos.push_back(std::make_unique<Frames::TFrame>(file));
    }
    {
        // The inner block destroys the progress box before the grid is refreshed and any message
        // appears.
        TProgressDlg progress(FHost != nullptr ? FHost->window() : nullptr);
        progress.setWindowTitle(WindowText(5763, QStringLiteral("Añadir fotos")));
        progress.FInfo = WindowText(5764, QStringLiteral("Comprobando las fotos..."));
        progress.SetMaxPos(100);
        progress.SetPosition(0);
        progress.show();
        // Lets the box paint itself before the work starts, while clicks and keys wait, so the
        // user cannot start another action in between.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        AddPhotosTo(FFrames, std::move(photos), [&](int APercent) {
            progress.SetPosition(APercent);
            if (APercent == 100) {
                progress.InfoLbl()->setText(WindowText(5765, QStringLiteral("Preparando las miniaturas...")));
            }
        });
    }
    FFramesStocker->Refresh();
    if (!rejected.isEmpty() && ShowMessage) {
        ShowMessage(WindowText(5766, QStringLiteral("No se pudieron leer estas fotos, que no se han añadido:")) +
                    QStringLiteral("\n") + rejected.join(QLatin1Char('\n')));
    }
}

bool TSidePanels::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FNavigatorBar && AEvent->type() == QEvent::Enter && FNavigator != nullptr) {
        // The navigator opens as soon as the pointer enters its bar, without the watcher's delay.
        ShowPanel(FNavigator);
        return false;
    }
    if (AWatched == FStrip && (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::Move)) {
        // While a panel is pinned FTop is left alone; UnLockPanel reads the strip's position
        // again.
        if (!FLocked) {
            FTop = FStrip->y();
        }
        ArrangeStockerButtons();
        return false;
    }
    for (const auto& stocker : FStockers) {
        if (AWatched == stocker->Button()) {
            // A hover is the pointer moving over the button: a list or menu closing over it leaves the
            // pointer there with an Enter and no move, and opens nothing.
            if (AEvent->type() == QEvent::Enter) {
                FEnteredAt = static_cast<QEnterEvent*>(AEvent)->globalPosition().toPoint();
            } else if (AEvent->type() == QEvent::MouseMove &&
                       static_cast<QMouseEvent*>(AEvent)->globalPosition().toPoint() != FEnteredAt) {
                // The watcher is told which panel to open and calls MouseThreadTimeOut when its
                // time is up.
                FWatcher.SetPanel(stocker->Panel());
            } else if (AEvent->type() == QEvent::Leave && FWatcher.Panel() == stocker->Panel()) {
                FWatcher.SetPanel(nullptr);
            }
            break;
        }
        if (AWatched == stocker->Panel() && AEvent->type() == QEvent::MouseButtonDblClick) {
            StockerBtnDblClick(stocker.get());
            // Returning true ends the handling of the double click here; the other events are only
            // observed and still reach their widgets.
            return true;
        }
    }
    return QObject::eventFilter(AWatched, AEvent);
}

// Calls OnResize from the event loop, after the current change of panels has finished. The handler
// is tested again because it may have been cleared meanwhile, and having this object as the
// timer's context drops the call if the object is destroyed first.
void TSidePanels::QueueResize() {
    if (OnResize) {
        QTimer::singleShot(0, this, [this] {
            if (OnResize) {
                OnResize();
            }
        });
    }
}

}  // namespace brv
