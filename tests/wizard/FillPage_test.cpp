// labels: fillpages wizardhost
// The automatic road of the wizard on the demo catalogue: the photos chosen, the style's motor filling the
// book with its progress on the filling page, and the filled project handed over; a failed run offers the
// way back to the photos and leaves no temporary project.
#include "WizardFixture.h"

#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.Styles.h"
#include "core/StringResources.h"
#include "layoutmotor/Assistant.Motor.h"
#include "wizard/Assistant.Dlg.h"
#include "wizard/Assistant.CustomizeSheet.h"
#include "wizard/Assistant.FillQuorvel.h"
#include "wizard/Assistant.OpenMedia.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

namespace brv {
namespace {

using TState = TAssistantDlg::TState;

class TFillPageTest : public TWizardTest {
protected:
    TFillPageTest() {
        Exits.HandOver = [this](std::unique_ptr<TCustomAlbumStorage> AProject, Frames::TFrameList* AFrames) {
            Handed = std::move(AProject);
            HandedFrames = AFrames != nullptr ? AFrames->Count() : -1;
        };
        Exits.MainViewHasProject = [] { return false; };
    }
    ~TFillPageTest() override {
        delete Dlg.data();
        Handed.reset();
    }

    QStringList MakePhotos(int ACount) {
        QStringList result;
        for (int i = 0; i < ACount; ++i) {
            const QString file =
                FPhotos.filePath(QStringLiteral("foto%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            QImage image(i % 3 == 0 ? QSize(200, 300) : QSize(300, 200), QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 6 % 360, 200, 200));
            image.save(file, "JPG");
            result << file;
        }
        return result;
    }

    // The wizard on the photo page of the square photo book with the classic style.
    void ToPhotos() {
        Dlg = new TAssistantDlg(Exits);
        Dlg->resize(1280, 800);
        Dlg->show();
        Dlg->SetState(Dlg->CurrentForm(), TAssistantState::CatalogProduct);
        Dlg->SetProduct(Find<TProduct>(1));
        Dlg->GoNext(Dlg->CurrentForm());
        Dlg->SetCover(Find<TProductCover>(1));
        Dlg->GoNext(Dlg->CurrentForm());
        ASSERT_EQ(Dlg->State(), TState::SelectStyle);
        Dlg->SetStyle(Find<TProductStyle>(1));
        Dlg->GoNext(Dlg->CurrentForm());
        ASSERT_EQ(Dlg->State(), TState::stAlbumSelectCoverBackground);
        Dlg->GoNext(Dlg->CurrentForm());
        ASSERT_EQ(Dlg->State(), TState::stAlbumOpenMedia);
    }
    QStringList TemporaryProjects() const {
        return QDir(QDir(UserDataFolder).filePath(QStringLiteral("tmp")))
            .entryList({QStringLiteral("{*}.Qrv")}, QDir::Files);
    }

    TAssistantExits Exits;
    QPointer<TAssistantDlg> Dlg;
    std::unique_ptr<TCustomAlbumStorage> Handed;
    int HandedFrames = -1;
    QTemporaryDir FPhotos;
};

TEST_F(TFillPageTest, PhotoBookIsFilledAndHandedOver) {
    ToPhotos();
    TAssistantOpenMediaFrm& photos = *Dlg->OpenMediaPage();
    photos.RunPicker = [&](TOpenMediaRules&, Frames::TFrameList&) { return MakePhotos(36); };
    photos.OpenImages();
    EXPECT_EQ(photos.Frames().Count(), 36);
    // Adding the same files again adds nothing.
    photos.AppendImages({photos.Frames().Get(0)->FileName()});
    EXPECT_EQ(photos.Frames().Count(), 36);
    photos.NextButtonClick();
    // The style leaves the border open: the sheet page comes before the filling.
    ASSERT_EQ(Dlg->State(), TState::stAlbumCustomizeSheet);
    Dlg->SheetPage()->NextButtonClick();
    ASSERT_EQ(Dlg->State(), TState::stFillQuorvel);
    EXPECT_EQ(Dlg->CurrentForm(), Dlg->FillPage());
    TAssistantFillQuorvelFrm& fill = *Dlg->FillPage();
    ASSERT_TRUE(WaitFor([&] { return Handed != nullptr || fill.Label1()->text() == GetResourceString(8218); },
                        120000));
    ASSERT_NE(Handed, nullptr) << fill.Label1()->text().toStdString() << " "
                               << fill.Label2()->text().toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Dlg.isNull());
    EXPECT_EQ(HandedFrames, 36);
    EXPECT_EQ(Handed->Album()->ID(), 1);
    EXPECT_GE(Handed->Album()->NumberOfPages(), 20);
}

TEST_F(TFillPageTest, FailedRunOffersTheWayBackAndLeavesNoProject) {
    ToPhotos();
    TAssistantOpenMediaFrm& photos = *Dlg->OpenMediaPage();
    // The photos go before the run imports them.
    const QStringList files = MakePhotos(30);
    photos.AppendImages(files);
    for (const QString& file : files) {
        QFile::remove(file);
    }
    Dlg->SetCoverTitle(QStringLiteral("Mi viaje"));
    photos.NextButtonClick();
    Dlg->SheetPage()->BorderLst()->setCurrentIndex(Dlg->SheetPage()->BorderLst()->findData(15));
    Dlg->SheetPage()->NextButtonClick();
    ASSERT_EQ(Dlg->State(), TState::stFillQuorvel);
    TAssistantFillQuorvelFrm& fill = *Dlg->FillPage();
    ASSERT_TRUE(WaitFor([&] { return fill.Label1()->text() == GetResourceString(8218); }, 60000));
    EXPECT_FALSE(fill.Label2()->text().isEmpty());
    EXPECT_TRUE(fill.PreviousButton()->isVisibleTo(&fill));
    EXPECT_EQ(Handed, nullptr);

    fill.PreviousButtonClick();
    // Back leads to the step before the filling, the sheet page, and on to the photos; the cover's title and
    // the border chosen stay.
    EXPECT_EQ(Dlg->State(), TState::stAlbumCustomizeSheet);
    EXPECT_EQ(Dlg->CoverTitle(), QStringLiteral("Mi viaje"));
    EXPECT_EQ(Dlg->Border(), 15);
    Dlg->SheetPage()->PreviousButtonClick();
    EXPECT_EQ(Dlg->State(), TState::stAlbumOpenMedia);
    EXPECT_EQ(Dlg->CurrentForm(), Dlg->OpenMediaPage());
    ASSERT_NE(Dlg->Assistant(), nullptr);
    EXPECT_FALSE(Dlg->Assistant()->Started());
    EXPECT_TRUE(TemporaryProjects().isEmpty());
    EXPECT_EQ(photos.Frames().Count(), 30);
}

TEST(FillPagePreview, FitsWideAndTallSheets) {
    // A box of 410 x 210 leaves 400 x 200 inside the margins.
    EXPECT_EQ(SheetPreviewSize(4000, 1000, 410, 210), QSize(400, 100));
    EXPECT_EQ(SheetPreviewSize(1000, 4000, 410, 210), QSize(50, 200));
    EXPECT_EQ(SheetPreviewSize(0, 100, 410, 210), QSize());
}

}  // namespace
}  // namespace brv
