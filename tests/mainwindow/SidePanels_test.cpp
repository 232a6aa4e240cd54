// The side panels: the tab layout, opening on a rest, locking and unlocking, the navigator's pin, the close
// check, and adding photos (duplicates once, unreadable files left out with one message).
// labels: panels
#include "album/Frames.h"
#include "mainwindow/SidePanels.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "common/TestPictures.h"

#include <gtest/gtest.h>

namespace brv {
namespace {


// A host 700 wide with a canvas, a tab strip and a navigator at the left.
class SidePanelsTest : public ::testing::Test {
protected:
    SidePanelsTest() {
        FHost.resize(700, 500);
        auto* column = new QVBoxLayout(&FHost);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        FCanvas = new QWidget(&FHost);
        column->addWidget(FCanvas, 1);
        FStrip = new QWidget(&FHost);
        FStrip->setFixedHeight(32);
        column->addWidget(FStrip);
        FSplitter = new QWidget(&FHost);
        FSplitter->setFixedHeight(5);
        FBar = new QWidget(&FHost);
        FBar->setGeometry(0, 0, 8, 468);
        FNavigator = new QWidget(&FHost);
        FNavigator->setGeometry(0, 0, 150, 468);
        FStocker2 = new QWidget(FStrip);
        FStocker2->setGeometry(0, 2, 30, 28);
        FHost.show();
        QApplication::processEvents();
        FPanels = std::make_unique<TSidePanels>(&FHost, FStrip, FSplitter, FBar, FNavigator, FStocker2);
        FPanels->MoveCursor = [this](const QPoint& APoint) { FCursor = APoint; };
        FLayouts = FPanels->CreateStocker(QStringLiteral("Layouts"), QStringLiteral("Plantillas"));
        FCovers = FPanels->CreateStocker(QStringLiteral("Covers"), QStringLiteral("Portadas"));
    }
    QWidget* PanelOf(TCustomStocker* AStocker) { return AStocker->Panel(); }
    std::vector<bool> Tacks() {
        std::vector<bool> tacks;
        for (const auto& stocker : FPanels->Stockers()) {
            tacks.push_back(stocker->Tack()->isChecked());
        }
        return tacks;
    }

    QWidget FHost;
    QWidget* FCanvas;
    QWidget* FStrip;
    QWidget* FSplitter;
    QWidget* FBar;
    QWidget* FNavigator;
    QWidget* FStocker2;
    std::unique_ptr<TSidePanels> FPanels;
    TCustomStocker* FLayouts;
    TCustomStocker* FCovers;
    QPoint FCursor;
};

TEST_F(SidePanelsTest, TabsAreCentredTenPixelsApart) {
    EXPECT_EQ(StockerButtonLefts({100, 120, 80}, 700), (std::vector<int>{190, 300, 410}));
    EXPECT_EQ(StockerButtonLefts({100}, 700), (std::vector<int>{300}));
    const int widths[] = {100, 120, 80};
    for (size_t i = 0; i < 3; ++i) {
        FPanels->Stockers()[i]->Button()->setFixedWidth(widths[i]);
    }
    FPanels->ArrangeStockerButtons();
    EXPECT_EQ(FPanels->Stockers()[0]->Button()->x(), 190);
    EXPECT_EQ(FPanels->Stockers()[1]->Button()->x(), 300);
    EXPECT_EQ(FPanels->Stockers()[2]->Button()->x(), 410);
    EXPECT_EQ(FStocker2->x(), 140);
    // The photo bar keeps its square thumbnails; a catalogue bar takes 4:3.
    EXPECT_EQ(FPanels->Stockers()[0]->Ratio(), 1.0);
    EXPECT_EQ(FLayouts->Ratio(), double(4.0f / 3.0f));
}

TEST_F(SidePanelsTest, LockingClosesTheOpenPanelAndUnlockingKeepsItsOwnOpen) {
    FPanels->ShowPanel(PanelOf(FLayouts));
    EXPECT_EQ(FPanels->CurrentPanel(), PanelOf(FLayouts));
    EXPECT_EQ(PanelOf(FLayouts)->geometry().bottom() + 1, FPanels->Top());
    EXPECT_TRUE(FLayouts->Button()->isChecked());

    FPanels->LockPanel(PanelOf(FCovers));
    EXPECT_TRUE(PanelOf(FLayouts)->isHidden());
    EXPECT_EQ(FPanels->CurrentPanel(), nullptr);
    EXPECT_EQ(FPanels->LockedPanel(), PanelOf(FCovers));
    EXPECT_FALSE(FSplitter->isHidden());
    EXPECT_EQ(Tacks(), std::vector<bool>({true, true, true}));
    // The canvas gives way to the locked panel.
    QApplication::processEvents();
    EXPECT_LT(FCanvas->height(), 468 - 100);

    // While locked no rest opens a panel; a click on another tab moves the lock.
    FPanels->MouseThreadTimeOut(PanelOf(FLayouts));
    EXPECT_TRUE(PanelOf(FLayouts)->isHidden());
    FPanels->StockerBtnClick(FLayouts);
    EXPECT_EQ(FPanels->LockedPanel(), PanelOf(FLayouts));
    EXPECT_TRUE(PanelOf(FCovers)->isHidden());

    FPanels->UnLockPanel();
    EXPECT_FALSE(FPanels->Locked());
    EXPECT_EQ(FPanels->CurrentPanel(), PanelOf(FLayouts));
    EXPECT_FALSE(PanelOf(FLayouts)->isHidden());
    EXPECT_TRUE(FSplitter->isHidden());
    EXPECT_EQ(Tacks(), std::vector<bool>({false, false, false}));
    QApplication::processEvents();
    EXPECT_EQ(FCanvas->height(), 468);

    // The tack locks and unlocks the same way.
    FLayouts->Tack()->click();
    EXPECT_TRUE(FPanels->Locked());
    FLayouts->Tack()->click();
    EXPECT_FALSE(FPanels->Locked());

    // Unlocked, a click on a tab opens its panel at once, and the click is reported.
    QStringList commands;
    FPanels->OnCommand = [&](const QString& AName) { commands.append(AName); };
    FCovers->Button()->click();
    EXPECT_EQ(FPanels->CurrentPanel(), PanelOf(FCovers));
    EXPECT_TRUE(PanelOf(FLayouts)->isHidden());
    EXPECT_FALSE(FPanels->Locked());
    EXPECT_EQ(commands, QStringList{FCovers->Button()->objectName()});
}

// The tack stands out white on the red caption, pinned or not.
TEST_F(SidePanelsTest, TheTackShowsOnTheRedCaption) {
    for (const bool pinned : {false, true}) {
        QCheckBox* tack = FLayouts->Tack();
        tack->setChecked(pinned);
        const QImage picture = tack->grab().toImage();
        int light = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                light += c.red() > 220 && c.green() > 220 && c.blue() > 220 ? 1 : 0;
            }
        }
        EXPECT_GE(light, 20) << pinned;
    }
}

TEST_F(SidePanelsTest, RestingOnThePhotoTabWithoutPhotosOpensThePicker) {
    TCustomStocker* frames = FPanels->Stockers()[0].get();
    int pickers = 0;
    FPanels->RunPicker = [&](QStringList&) {
        ++pickers;
        return false;
    };
    FPanels->MouseThreadTimeOut(PanelOf(frames));
    EXPECT_EQ(pickers, 1);
    EXPECT_EQ(FPanels->CurrentPanel(), nullptr);

    QTemporaryDir dir;
    const QString photo = WriteTestJpeg(dir.path(), QStringLiteral("uno.jpg"));
    FPanels->RunPicker = [&](QStringList& AFiles) {
        AFiles = {photo};
        return true;
    };
    FPanels->MouseThreadTimeOut(PanelOf(frames));
    EXPECT_EQ(FPanels->Frames().Count(), 1);
    EXPECT_EQ(FPanels->CurrentPanel(), PanelOf(frames));
    EXPECT_EQ(FCursor, frames->Button()->mapToGlobal(frames->Button()->rect().center()));
    // Any other tab just opens.
    FPanels->MouseThreadTimeOut(PanelOf(FCovers));
    EXPECT_EQ(FPanels->CurrentPanel(), PanelOf(FCovers));
    EXPECT_TRUE(PanelOf(frames)->isHidden());
    frames->Thumbnails()->Loader().WaitForDone();
}

TEST_F(SidePanelsTest, TheNavigatorPinsAndOpens) {
    // The window starts with the navigator pinned and its tack checked.
    FNavigator->setProperty("Aligned", true);
    std::vector<bool> aligned;
    FPanels->AlignNavigator = [&](bool AAligned) { aligned.push_back(AAligned); };
    auto* tack = new QCheckBox(FNavigator);
    FPanels->SetNavigatorTack(tack);
    EXPECT_TRUE(tack->isChecked());
    // The tack unpins it: it stays open over the canvas, at the bar's left and as high as the bar.
    FPanels->NavigatorTackClick();
    EXPECT_EQ(FPanels->CurrentPanel(), FNavigator);
    EXPECT_FALSE(FBar->isHidden());
    EXPECT_FALSE(FNavigator->isHidden());
    EXPECT_FALSE(FNavigator->property("Aligned").toBool());
    EXPECT_FALSE(tack->isChecked());
    EXPECT_EQ(FNavigator->geometry(), QRect(0, 0, 150, 468));
    FPanels->HidePanel(FNavigator);
    EXPECT_TRUE(FNavigator->isHidden());
    // The mouse entering the bar opens it again.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(FBar, &enter);
    EXPECT_FALSE(FNavigator->isHidden());
    EXPECT_EQ(FPanels->CurrentPanel(), FNavigator);
    // The tack pins it back: docked, the bar hidden, no longer the open panel.
    FPanels->NavigatorTackClick();
    EXPECT_TRUE(FBar->isHidden());
    EXPECT_EQ(FPanels->CurrentPanel(), nullptr);
    EXPECT_TRUE(FNavigator->property("Aligned").toBool());
    EXPECT_TRUE(tack->isChecked());
    EXPECT_EQ(aligned, (std::vector<bool>{false, true}));
}

TEST_F(SidePanelsTest, TheOpenPanelClosesWhenTheCursorLeavesIt) {
    FPanels->ShowPanel(PanelOf(FLayouts));
    QWidget* panel = PanelOf(FLayouts);
    const QPoint overPanel = panel->mapToGlobal(panel->rect().center());
    const QPoint overCanvas = FHost.mapToGlobal(QPoint(350, 20));
    FPanels->CloseCheck(overPanel, false, false, false);
    EXPECT_EQ(FPanels->CurrentPanel(), panel);
    // A pop-up menu, a captured mouse or a busy window keep it.
    FPanels->CloseCheck(overCanvas, false, true, false);
    FPanels->CloseCheck(overCanvas, true, false, false);
    FPanels->CloseCheck(overCanvas, false, false, true);
    EXPECT_EQ(FPanels->CurrentPanel(), panel);
    FPanels->CloseCheck(overCanvas, false, false, false);
    EXPECT_EQ(FPanels->CurrentPanel(), nullptr);
    EXPECT_TRUE(panel->isHidden());
}

TEST(AddPhotosTest, NamesAlreadyLoadedInAnyCaseAreAddedOnce) {
    Frames::TFrameList list;
    list.Add(std::make_unique<Frames::TFrame>(QStringLiteral("/fotos/Playa.JPG")));
    std::vector<std::unique_ptr<Frames::TFrame>> photos;
    for (const char* name : {"/fotos/playa.jpg", "/fotos/PLAYA.jpg", "/fotos/x.jpg", "/fotos/x.jpg"}) {
        photos.push_back(std::make_unique<Frames::TFrame>(QString::fromLatin1(name)));
    }
    std::vector<int> progress;
    EXPECT_EQ(AddPhotosTo(list, std::move(photos), [&](int APercent) { progress.push_back(APercent); }), 2);
    ASSERT_EQ(list.Count(), 3);
    // Two equal names in one batch are both added.
    EXPECT_EQ(list.Get(1)->FileName(), QStringLiteral("/fotos/x.jpg"));
    EXPECT_EQ(list.Get(2)->FileName(), QStringLiteral("/fotos/x.jpg"));
    EXPECT_EQ(progress, (std::vector<int>{0, 25, 50, 75, 100}));
}

TEST_F(SidePanelsTest, UnreadablePhotosAreLeftOutWithOneMessage) {
    QTemporaryDir dir;
    const QString good = WriteTestJpeg(dir.path(), QStringLiteral("buena.jpg"));
    const QString bad = dir.path() + QStringLiteral("/rota.jpg");
    QFile file(bad);
    file.open(QIODevice::WriteOnly);
    file.write("esto no es una foto");
    file.close();
    QStringList messages;
    FPanels->ShowMessage = [&](const QString& AText) { messages.append(AText); };
    FPanels->AddPhotoFiles({bad, good, dir.path() + QStringLiteral("/falta.jpg")});
    ASSERT_EQ(FPanels->Frames().Count(), 1);
    EXPECT_EQ(FPanels->Frames().Get(0)->FileName(), good);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("rota.jpg")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("falta.jpg")));
    FPanels->Stockers()[0]->Thumbnails()->Loader().WaitForDone();
}

}  // namespace
}  // namespace brv
