// The prints and calendar roads of the real program, offscreen, in a fresh home with the demo catalogue:
// started without a project, the wizard shows; the user picks the product, generated photos, the paper
// size, border or calendar settings; the filled project shows in the main window; one photo box is moved,
// the project saved, the program closed and started again; the project reopens with every photo placed
// once and the move kept. Every dialog goes through a script, so nothing waits on a modal loop.
// labels: e2e
#include "FreshProgram.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "app/Program.h"
#include "app/StartUp.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "core/StorageLock.h"
#include "mainwindow/SaveAlbumAs.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.View.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Threads.h"
#include "skin/SkinForm.h"
#include "wizard/Assistant.CustomizeCalendar.h"
#include "wizard/Assistant.CustomizePrint.h"
#include "wizard/Assistant.Dlg.h"
#include "wizard/Assistant.ImageFill.h"
#include "wizard/Assistant.OpenMedia.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace brv {
namespace {

using TRoadProcess = TFreshProgram;

[[maybe_unused]] ::testing::Environment* const kProcess =
    ::testing::AddGlobalTestEnvironment(new TRoadProcess);

// The hue that tells the generated photos apart.
constexpr int kHueStep = 14;

class RoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Script = std::make_unique<TScriptedDialogs>([this](QDialog& ADialog) {
            Dialogs << ADialog.objectName();
            if (auto* name = dynamic_cast<TSaveAlbumAsDlg*>(&ADialog)) {
                name->show();
                name->NameEdit()->setText(SaveName);
                QTest::keyClick(name->NameEdit(), Qt::Key_Return);
                const int result = name->result();
                name->hide();
                return result;
            }
            if (!SaveName.isEmpty() && ADialog.objectName() == QLatin1String("SaveAlbumDlg")) {
                // The save's progress: it runs while the dialog shows and closes it when done. Any other
                // dialog (a failed save's message) is answered at once and shows in the trace.
                ADialog.show();
                EXPECT_TRUE(QTest::qWaitFor([&] { return !ADialog.isVisible(); }, 60000));
                return ADialog.result();
            }
            return int(mrCancel);
        });
        CurrentProject.clear();
        RecentFiles.clear();
        SaveSettings();
    }
    void TearDown() override {
        if (mainView != nullptr) {
            MainViewEntry().DestroyMainView();
        }
        QApplication::processEvents();
        Script.reset();
    }

    // ACount photos, each of its own hue, alternately landscape and portrait.
    QStringList Photos(int ACount) {
        const QString folder = TRoadProcess::Home->Path(QStringLiteral("home/Fotos%1").arg(ACount));
        QDir().mkpath(folder);
        QStringList files;
        for (int i = 0; i < ACount; ++i) {
            const QString file =
                QDir(folder).filePath(QStringLiteral("foto%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            QImage image(i % 2 == 0 ? QSize(600, 400) : QSize(400, 600), QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * kHueStep, 255, 230));
            image.save(file, "JPG", 95);
            files << file;
        }
        return files;
    }

    // The program started as the user starts it; the wizard it shows without a project.
    TAssistantDlg& StartToWizard() {
        const TStartUpResult result =
            TStartUpFrm::Execute(QStringList{QCoreApplication::applicationFilePath()});
        EXPECT_FALSE(result.Terminate);
        QApplication::processEvents();
        if (AssistantDlg == nullptr || !AssistantDlg->isVisible()) {
            ADD_FAILURE() << "no wizard";
        }
        return *AssistantDlg;
    }
    // The product chosen as its page's Next does it.
    static void ChooseProduct(TAssistantDlg& AWizard, int AProductID) {
        AWizard.SetState(AWizard.CurrentForm(), TAssistantState::CatalogProduct);
        AWizard.SetProduct(CatalogueManager->Find<TProduct>(AProductID));
        AWizard.GoNext(AWizard.CurrentForm());
    }
    static void ChoosePhotos(TAssistantDlg& AWizard, const QStringList& AFiles) {
        TAssistantOpenMediaFrm& page = *AWizard.OpenMediaPage();
        page.RunPicker = [AFiles](TOpenMediaRules&, Frames::TFrameList&) { return AFiles; };
        page.OpenImages();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page.Reading(); }, 60000));
        page.NextButtonClick();
    }
    // Waits for the filled project in the main window.
    static bool WaitForProject() {
        QElapsedTimer watch;
        watch.start();
        while (watch.elapsed() < 180000) {
            TThread::CheckSynchronize(10);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (AssistantDlg == nullptr && mainView != nullptr && mainView->Model().Project() != nullptr) {
                return true;
            }
        }
        return false;
    }

    // The photo of each filled box, sheet by sheet: the index of the hue at its centre.
    static std::vector<int> PlacedPhotos(TAlbum& AAlbum, int ACount) {
        std::vector<int> result;
        TSheetList& sheets = *AAlbum.Sheets();
        for (int i = 0; i < sheets.Count(); ++i) {
            for (TLayer* layer : *sheets.Get(i)->Layers()) {
                auto* box = dynamic_cast<TFrameBox*>(layer);
                if (box == nullptr || box->Empty() || box->Frame() == nullptr) {
                    continue;
                }
                const QImage image = box->Frame()->ToQImage();
                const int hue = image.pixelColor(image.width() / 2, image.height() / 2).hsvHue();
                int best = -1;
                for (int p = 0; p < ACount; ++p) {
                    const int d = std::abs(hue - p * kHueStep);
                    if (d <= kHueStep / 3) {
                        best = p;
                    }
                }
                result.push_back(best);
            }
        }
        return result;
    }

    // Moves the first filled box by 40 pixels, saves the project under a name and closes the program's
    // window; the box's new left edge.
    int MoveSaveAndClose(const QString& AName) {
        TMainModel& model = mainView->Model();
        TAlbum& album = *model.Album();
        int left = 0;
        for (int i = 0; i < album.Sheets()->Count() && left == 0; ++i) {
            for (TLayer* layer : *album.Sheets()->Get(i)->Layers()) {
                auto* box = dynamic_cast<TFrameBox*>(layer);
                if (box != nullptr && !box->Empty()) {
                    TStorageLock lock(*model.Project());
                    left = box->Left() + 40;
                    box->SetLeft(left);
                    box->SetRight(box->Right() + 40);
                    break;
                }
            }
        }
        SaveName = AName;
        Saved = QDir(ProjectsFolder).filePath(AName + QStringLiteral(".Qrv"));
        mainView->FindAction(QStringLiteral("ActionSaveAlbumAs"))->trigger();
        SaveName.clear();
        EXPECT_EQ(model.FileName(), Saved) << Dialogs.join(' ').toStdString();
        EXPECT_TRUE(mainView->close());
        QApplication::processEvents();
        return left;
    }
    // The program closed and started again on the saved project.
    TAlbum* Restart() {
        MainViewEntry().DestroyMainView();
        QApplication::processEvents();
        TearDownProgram();
        EXPECT_TRUE(SetUpProgram({QCoreApplication::applicationFilePath()}));
        // The saved project opened from the file manager: its name on the command line.
        const TStartUpResult result =
            TStartUpFrm::Execute(QStringList{QCoreApplication::applicationFilePath(), Saved});
        EXPECT_FALSE(result.Terminate);
        QApplication::processEvents();
        if (mainView == nullptr || mainView->Model().Album() == nullptr) {
            ADD_FAILURE() << "nothing reopened: " << CurrentProject.toStdString() << " "
                          << QFileInfo::exists(Saved) << " wizard " << (AssistantDlg != nullptr) << " "
                          << Dialogs.join(' ').toStdString();
            return nullptr;
        }
        EXPECT_EQ(QFileInfo(mainView->Model().FileName()).canonicalFilePath(),
                  QFileInfo(Saved).canonicalFilePath());
        return mainView->Model().Album();
    }
    static int FirstFilledLeft(TAlbum& AAlbum) {
        for (int i = 0; i < AAlbum.Sheets()->Count(); ++i) {
            for (TLayer* layer : *AAlbum.Sheets()->Get(i)->Layers()) {
                auto* box = dynamic_cast<TFrameBox*>(layer);
                if (box != nullptr && !box->Empty()) {
                    return box->Left();
                }
            }
        }
        return 0;
    }
    static void ExpectEachOnce(const std::vector<int>& APlaced, int ACount) {
        std::map<int, int> seen;
        for (int photo : APlaced) {
            ++seen[photo];
        }
        EXPECT_EQ(seen.count(-1), 0u) << "a box holds no generated photo";
        for (int p = 0; p < ACount; ++p) {
            EXPECT_EQ(seen[p], 1) << "photo " << p;
        }
    }

    std::unique_ptr<TScriptedDialogs> Script;
    QStringList Dialogs;
    QString SaveName;
    QString Saved;
};

TEST_F(RoadTest, TwentyFourPanoramicPrints) {
    TAssistantDlg& wizard = StartToWizard();
    ChooseProduct(wizard, 4);
    ASSERT_EQ(wizard.State(), TAssistantDlg::TState::stPrintsOpenMedia);
    ChoosePhotos(wizard, Photos(24));
    ASSERT_EQ(wizard.State(), TAssistantDlg::TState::PrintsPaperSize);
    wizard.PrintSizePage()->NextButtonClick();
    ASSERT_EQ(wizard.State(), TAssistantDlg::TState::PrintsImageFillFlag);
    wizard.ImageFillPage()->ImageFillFlag0()->click();
    wizard.ImageFillPage()->NextButtonClick();
    ASSERT_EQ(wizard.State(), TAssistantDlg::TState::stPrintsCustomizePrint);
    wizard.CustomizePrintPage()->NextButtonClick();
    ASSERT_TRUE(WaitForProject()) << Dialogs.join(' ').toStdString();

    TAlbum& album = *mainView->Model().Album();
    EXPECT_EQ(album.ID(), 4);
    EXPECT_EQ(album.Sheets()->Count(), 24);
    ExpectEachOnce(PlacedPhotos(album, 24), 24);

    const int left = MoveSaveAndClose(QStringLiteral("Mis copias"));
    TAlbum* reopened = Restart();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->Sheets()->Count(), 24);
    ExpectEachOnce(PlacedPhotos(*reopened, 24), 24);
    EXPECT_EQ(FirstFilledLeft(*reopened), left);
}

TEST_F(RoadTest, TwelveMonthCalendar) {
    TAssistantDlg& wizard = StartToWizard();
    ChooseProduct(wizard, 5);
    while (wizard.State() < TAssistantDlg::TState::stCalendarOpenMedia) {
        wizard.GoNext(wizard.CurrentForm());
    }
    ASSERT_EQ(wizard.State(), TAssistantDlg::TState::stCalendarOpenMedia);
    ChoosePhotos(wizard, Photos(13));
    ASSERT_EQ(wizard.State(), TAssistantDlg::TState::stCalendarCustomize);
    TAssistantCustomizeCalendarFrm& calendar = *wizard.CalendarPage();
    calendar.Year()->setCurrentText(QStringLiteral("2027"));
    calendar.Month()->setCurrentIndex(0);
    calendar.NextButtonClick();
    ASSERT_EQ(wizard.State(), TAssistantDlg::TState::stCalendarCustomizeDays);
    wizard.CalendarDaysPage()->NextButtonClick();
    ASSERT_TRUE(WaitForProject()) << Dialogs.join(' ').toStdString();

    TAlbum& album = *mainView->Model().Album();
    EXPECT_EQ(album.ID(), 5);
    EXPECT_EQ(album.Sheets()->Count(), 13);
    const std::vector<int> placed = PlacedPhotos(album, 13);
    ExpectEachOnce(placed, 13);

    const int left = MoveSaveAndClose(QStringLiteral("Mi calendario"));
    TAlbum* reopened = Restart();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(PlacedPhotos(*reopened, 13), placed);
    EXPECT_EQ(FirstFilledLeft(*reopened), left);
}

}  // namespace
}  // namespace brv
