// labels: printsize
// The pages of the prints road on the demo catalogue: the photo page without page figures, the paper size
// for all photos with its print lengths, preview and questions, and the border page.
#include "WizardFixture.h"

#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "catalog/Products.PaperSizes.h"
#include "common/TraceLines.h"
#include "core/StringResources.h"
#include "dialogs/BorderColorBox.h"
#include "layoutmotor/Assistant.Motor.OneOne.h"
#include "skin/SkinForm.h"
#include "skin/TaskDialogEx.h"
#include "wizard/Assistant.CustomizePrint.h"
#include "wizard/Assistant.Dlg.h"
#include "wizard/Assistant.FillQuorvel.h"
#include "wizard/Assistant.ImageFill.h"
#include "wizard/Assistant.OpenMedia.h"
#include "zuvo/Order.h"
#include "zuvo/OrderBuilder.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace brv {
namespace {

// A recording host that also keeps the border.
class TPrintHost : public TRecordingAssistantHost {
public:
    int Border = -1;
    TAlphaColor BorderColor = 0;
    void SetBorder(int AValue) override { Border = AValue; }
    void SetBorderColor(TAlphaColor AValue) override { BorderColor = AValue; }
};

// Answers the task dialogs in turn and keeps their texts and icons.
struct TAnswers {
    std::vector<int> Results;
    QStringList Texts;
    std::vector<const QImage*> Icons;
    TScriptedDialogs Dialogs{[this](QDialog& ADialog) {
        auto& dialog = dynamic_cast<TTaskDialogEx&>(ADialog);
        Texts << dialog.Label1()->text();
        const int result = Results.empty() ? mrCancel : Results.front();
        if (!Results.empty()) {
            Results.erase(Results.begin());
        }
        return result;
    }};
};

class TPrintPagesTest : public TWizardTest {
protected:
    QString Photo(const QString& AName, int AWidth, int AHeight) {
        const QString file = FPhotos.filePath(AName);
        QImage image(AWidth, AHeight, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        image.save(file, "JPG");
        return file;
    }

    TPrintHost Host;
    QTemporaryDir FPhotos;
};

TEST_F(TPrintPagesTest, PhotoPageForPrintsHasNoPageFiguresAndHandsThePageCount) {
    testsupport::TTraceLines trace;
    TAssistantOpenMediaFrm page(Host);
    page.SetPrints(true);
    page.SetProduct(Find<TProduct>(4));
    page.SetNumberOfPages(0);
    page.SetAssistant(nullptr);
    page.RunPicker = [](TOpenMediaRules&, Frames::TFrameList&) { return QStringList(); };
    page.ShowPage();
    // With no photo Next stays in sight, disabled.
    EXPECT_FALSE(page.NextButton()->isHidden());
    EXPECT_FALSE(page.NextButton()->isEnabled());
    EXPECT_TRUE(page.NumberOfPagesLst()->isHidden());
    EXPECT_TRUE(page.RatioEdit()->isHidden());
    EXPECT_TRUE(page.Info()->isHidden());

    // One print a photo.
    page.Rules().Ratio = 1;
    const QString first = Photo(QStringLiteral("a.jpg"), 400, 300);
    page.AppendImages({first, Photo(QStringLiteral("b.jpg"), 300, 400), first});
    ASSERT_TRUE(WaitFor([&] { return !page.Reading(); }));
    page.UpdateButtons();
    EXPECT_EQ(page.Frames().Count(), 2);
    EXPECT_TRUE(page.NextButton()->isEnabled());
    const QStringList lines = trace.Take();
    EXPECT_TRUE(lines.contains(QStringLiteral("Located at Index 0 %1").arg(first)))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("FFrames.Count=2")));

    page.NextButtonClick();
    // Worked out from the photos where the wizard passed none.
    EXPECT_EQ(Host.NumberOfPages, 2);
    EXPECT_EQ(Host.Calls.back(), QStringLiteral("GoNext"));
}

TEST_F(TPrintPagesTest, PaperSizeWithLengthsFromThePhotos) {
    // A print width of 10 cm: on the free-length paper (fill flag 2) a 4:3 photo gives 7.5 cm and a square
    // one 10 cm.
    Sql(QStringLiteral("UPDATE Products SET VERTSIZE = 1000 WHERE ID = 4"));
    TProduct& product = *Find<TProduct>(4);
    TProductPaperSize* panoramic = Find<TProductPaperSize>(7);
    TProductPaperSize* free = Find<TProductPaperSize>(8);
    Frames::TFrameList frames;
    frames.Add(std::make_unique<Frames::TFrame>(Photo(QStringLiteral("wide.jpg"), 400, 300)));
    frames.Add(std::make_unique<Frames::TFrame>(Photo(QStringLiteral("square.jpg"), 300, 300)));

    TAssistantCustomizePrintSizeFrm page(Host);
    page.resize(1280, 800);
    page.SetProduct(&product);
    page.SetAssistant(nullptr);
    page.SetFrames(&frames);
    page.ShowPage();
    // Shown with the product's default paper size chosen; two sizes, two buttons.
    ASSERT_EQ(page.ProductPaperSize(), panoramic);
    EXPECT_TRUE(page.PaperSizeButton(0)->isChecked());
    EXPECT_FALSE(page.PaperSizeButton(1)->isHidden());
    EXPECT_TRUE(page.PaperSizeButton(2)->isHidden());
    EXPECT_TRUE(page.PaperSizeBtn()->isHidden());
    // With two photos the preview is the sample picture.
    EXPECT_FALSE(page.PreviewPicture().isNull());
    EXPECT_NE(page.PreviewPicture().size(), QSize(400, 300));

    page.PaperSizeClick(page.PaperSizeButton(1));
    ASSERT_EQ(page.ProductPaperSize(), free);
    EXPECT_EQ(page.PrintLength(), 0);
    EXPECT_EQ(page.PrintLengthMin(), 750);
    EXPECT_EQ(page.PrintLengthMax(), 1000);
    EXPECT_EQ(page.Label1()->text(), GetResourceString(15705));
    EXPECT_EQ(page.Label2()->text(), GetResourceString(15700));

    // Different lengths ask; No clears the choice and keeps the page.
    TAnswers answers;
    answers.Results = {mrNo};
    page.NextButtonClick();
    EXPECT_EQ(answers.Texts, QStringList{GetResourceString(15669)});
    EXPECT_EQ(page.ProductPaperSize(), nullptr);
    EXPECT_FALSE(page.PaperSizeButton(1)->isChecked());
    EXPECT_TRUE(page.Image1()->isHidden());
    EXPECT_TRUE(Host.Calls.isEmpty());
    // Nothing chosen: the error and the page stays.
    answers.Results = {mrYes};
    page.NextButtonClick();
    EXPECT_EQ(answers.Texts.back(), GetResourceString(15660));
    EXPECT_TRUE(Host.Calls.isEmpty());
    // Yes goes on with the paper size.
    page.PaperSizeClick(page.PaperSizeButton(1));
    answers.Results = {mrYes};
    page.NextButtonClick();
    EXPECT_EQ(Host.PaperSize, free);
    EXPECT_EQ(Host.Calls.back(), QStringLiteral("GoNext"));
}

TEST_F(TPrintPagesTest, FixedPaperSizesPassAndMoreThanFiveShowTheButton) {
    // Product 3 gets a fifth and a sixth paper size.
    Sql(
        QStringLiteral("INSERT INTO LocalProductCodes (ID, Product, PaperSize, PaperSurface, NumberOfPages, "
                       "SequenceNumber, LocalProductCode, Flags) VALUES (90, 3, 9, 1, 1, 10, 'X1', 1), "
                       "(91, 3, 10, 1, 1, 10, 'X2', 1)"));
    TProduct& product = *Find<TProduct>(3);
    ASSERT_EQ(product.PaperSizes().Count(), 6);
    Frames::TFrameList frames;
    const QString file = Photo(QStringLiteral("one.jpg"), 400, 300);
    frames.Add(std::make_unique<Frames::TFrame>(file));

    TAssistantCustomizePrintSizeFrm page(Host);
    page.resize(1280, 800);
    page.SetProduct(&product);
    page.SetFrames(&frames);
    page.ShowPage();
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(page.PaperSizeButton(i)->isHidden()) << i;
    }
    EXPECT_FALSE(page.PaperSizeBtn()->isHidden());
    // The 10 x 15 print: "Copia %1 x %2 cm" with the width and length in centimetres.
    EXPECT_EQ(page.ProductPaperSize()->ID(), 3);
    QStringList checked;
    for (int i = 0; i < 5; ++i) {
        if (page.PaperSizeButton(i)->isChecked()) {
            checked << page.PaperSizeButton(i)->text();
        }
    }
    EXPECT_EQ(checked, QStringList{QStringLiteral("Copia 10,2 x 15,2 cm")});
    // One photo: the preview is that photo.
    EXPECT_EQ(page.PreviewPicture().size(), QSize(400, 300));
    EXPECT_EQ(page.PrintLength(), 152);
    TAnswers answers;
    page.NextButtonClick();
    EXPECT_TRUE(answers.Texts.isEmpty());
    EXPECT_EQ(Host.PaperSize, page.ProductPaperSize());
}

TEST(PrintPreview, CutsThePictureToThePaperAndFitsTheBox) {
    struct TCase {
        QSize Picture;
        int Width, Length;
        QRect Source, Target;
    };
    const TCase cases[] = {
        // 10 x 15 on a 4:3 picture: the full width, 267 rows in the middle; 480 x 320 fills the box.
        {{400, 300}, 1000, 1500, {0, 16, 400, 267}, {0, 0, 480, 320}},
        // Square paper: the full height, 300 columns in the middle; a square box in the middle.
        {{400, 300}, 1000, 1000, {50, 0, 300, 300}, {80, 0, 320, 320}},
        {{400, 300}, 0, 1000, {}, {}},
    };
    for (const TCase& c : cases) {
        const TPrintPreview preview = PrintPreviewRects(c.Picture, c.Width, c.Length, {480, 320});
        EXPECT_EQ(preview.Source, c.Source) << c.Width << "x" << c.Length;
        EXPECT_EQ(preview.Target, c.Target) << c.Width << "x" << c.Length;
    }
}

TEST_F(TPrintPagesTest, BorderSamplesAndCaptions) {
    EXPECT_EQ(BorderSampleCaption(15, QStringLiteral("Sin borde")), QStringLiteral("1,5 mm"));
    EXPECT_EQ(BorderSampleCaption(20, QStringLiteral("Sin borde")), QStringLiteral("2 mm"));
    EXPECT_EQ(BorderSampleCaption(0, QStringLiteral("Sin borde")), QStringLiteral("Sin borde"));
    // On a sample 25 high: (25 - 10) * width / 20, the width counted up to 25.
    EXPECT_EQ(BorderSampleLine(20, 25), 15);
    EXPECT_EQ(BorderSampleLine(40, 25), 19);
    const QImage sample = BorderSample(20, QString());
    EXPECT_EQ(sample.size(), QSize(150, 25));
    EXPECT_EQ(sample.pixelColor(2, 12), QColor(Qt::black));
    EXPECT_EQ(sample.pixelColor(2, 2), QColor(0xD7, 0xD1, 0xC9));
    EXPECT_EQ(BorderSample(0, QString()).pixelColor(2, 12), QColor(0xD7, 0xD1, 0xC9));
}

TEST_F(TPrintPagesTest, BorderPageTakesTheProductsWidthsAndTheMotorsChoice) {
    TAssistantOneOne motor;
    motor.SetBorder(6);
    motor.SetBorderColor(0xFFFF0000);
    TAssistantCustomizePrintFrm page(Host);
    page.SetProduct(Find<TProduct>(3));
    page.SetAssistant(&motor);
    page.ShowPage();
    // "0,4,6,8,10": five widths, each with its sample.
    ASSERT_EQ(page.BorderLst()->count(), 5);
    EXPECT_FALSE(page.BorderLst()->itemIcon(0).isNull());
    EXPECT_EQ(page.BorderLst()->currentData().toInt(), 6);
    EXPECT_EQ(page.BorderColorLst()->SelectedColor(), QColor(Qt::red));
    EXPECT_EQ(page.BorderColorLst()->itemText(0), GetResourceString(5809));
    page.BorderLst()->setCurrentIndex(4);
    page.NextButtonClick();
    EXPECT_EQ(Host.Border, 10);
    EXPECT_EQ(Host.BorderColor, 0xFFFF0000u);
    EXPECT_EQ(Host.Calls.back(), QStringLiteral("GoNext"));
    // A motor without border colour: the first entry, no colour.
    motor.SetBorderColor(0);
    page.SetAssistant(nullptr);
    page.SetAssistant(&motor);
    EXPECT_EQ(page.BorderColorLst()->currentIndex(), 0);
    page.NextButtonClick();
    EXPECT_EQ(Host.BorderColor, 0u);
}

TEST_F(TPrintPagesTest, ProductWithoutBorderWidthsGivesNoBorder) {
    Sql(QStringLiteral("UPDATE Products SET Border = '' WHERE ID = 8"));
    TAssistantCustomizePrintFrm page(Host);
    page.SetProduct(Find<TProduct>(8));
    page.ShowPage();
    EXPECT_EQ(page.BorderLst()->count(), 0);
    page.NextButtonClick();
    EXPECT_EQ(Host.Border, 0);
    EXPECT_EQ(Host.BorderColor, 0xFFFFFFFFu);
}

TEST_F(TPrintPagesTest, PrintsRoadThroughTheWizard) {
    // Both prints of the demo: one style, automatic; the photo page, the paper size, the border, the
    // filling; the project that comes out is ordered as one print a photo at the paper size chosen.
    const struct {
        int Product;
        int PaperSize;  // the default, whose length is the same for both orientations: no question
        int Length;     // of every print, in millimetres
    } cases[] = {{4, 7, 136}, {3, 3, 152}};  // panoramic: 102 mm wide, 4:3 photos give 102 x 4 / 3
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Product);
        std::unique_ptr<TCustomAlbumStorage> handed;
        int handedFrames = -1;
        TAssistantExits exits;
        exits.HandOver = [&](std::unique_ptr<TCustomAlbumStorage> AProject, Frames::TFrameList* AFrames) {
            handed = std::move(AProject);
            handedFrames = AFrames != nullptr ? AFrames->Count() : -1;
        };
        exits.MainViewHasProject = [] { return false; };
        QPointer<TAssistantDlg> dlg = new TAssistantDlg(exits);
        dlg->resize(1280, 800);
        dlg->show();
        dlg->SetState(dlg->CurrentForm(), TAssistantState::CatalogProduct);
        dlg->SetProduct(Find<TProduct>(c.Product));
        dlg->GoNext(dlg->CurrentForm());
        ASSERT_EQ(dlg->State(), TAssistantDlg::TState::stPrintsOpenMedia);
        TAssistantOpenMediaFrm& photos = *dlg->OpenMediaPage();
        QStringList files;
        for (int i = 0; i < 6; ++i) {
            files << Photo(QStringLiteral("p%1-%2.jpg").arg(c.Product).arg(i), i % 2 == 0 ? 400 : 300,
                           i % 2 == 0 ? 300 : 400);
        }
        photos.AppendImages(files);
        ASSERT_TRUE(WaitFor([&] { return !photos.Reading(); }));
        photos.NextButtonClick();

        ASSERT_EQ(dlg->State(), TAssistantDlg::TState::PrintsPaperSize);
        ASSERT_EQ(dlg->CurrentForm(), dlg->PrintSizePage());
        TAssistantCustomizePrintSizeFrm& size = *dlg->PrintSizePage();
        EXPECT_EQ(size.ProductPaperSize(), Find<TProductPaperSize>(c.PaperSize));
        size.NextButtonClick();
        EXPECT_EQ(dlg->PaperSize(), Find<TProductPaperSize>(c.PaperSize));

        // The filling page opens with the style's choice, "Estándar", its explanation and its picture, and
        // speaks to the customer as the rest of the program does.
        ASSERT_EQ(dlg->State(), TAssistantDlg::TState::PrintsImageFillFlag);
        TAssistantCustomizeImageFillFlagView& filling = *dlg->ImageFillPage();
        EXPECT_TRUE(filling.ImageFillFlag1()->isChecked());
        EXPECT_FALSE(filling.ImageFillFlag0()->isChecked());
        EXPECT_EQ(filling.Label2()->text(), GetResourceString(16631));
        const QImage preview = filling.Image1()->pixmap().toImage();
        ASSERT_FALSE(preview.isNull());
        int plain = 0;
        for (int y = 0; y < preview.height(); y += 10) {
            for (int x = 0; x < preview.width(); x += 10) {
                plain += preview.pixelColor(x, y) == QColor(209, 234, 231) ? 1 : 0;
            }
        }
        EXPECT_LT(plain, 10) << "the preview is the plain colour";
        const QString title = filling.findChild<QLabel*>(QStringLiteral("TitleLbl"))->text();
        for (const char* familiar : {"Elige", " tus ", "Podrás", " quieres"}) {
            EXPECT_FALSE(title.contains(QString::fromUtf8(familiar))) << title.toStdString();
        }
        // The photos are fitted whole on their prints.
        dlg->ImageFillPage()->ImageFillFlag0()->click();
        dlg->ImageFillPage()->NextButtonClick();
        EXPECT_EQ(dlg->ImageFillFlag(), 0);

        ASSERT_EQ(dlg->State(), TAssistantDlg::TState::stPrintsCustomizePrint);
        TAssistantCustomizePrintFrm& border = *dlg->CustomizePrintPage();
        ASSERT_EQ(border.BorderLst()->count(), 5);
        border.BorderLst()->setCurrentIndex(1);
        border.NextButtonClick();
        EXPECT_EQ(dlg->Border(), 4);

        ASSERT_EQ(dlg->State(), TAssistantDlg::TState::stFillQuorvel);
        EXPECT_EQ(dlg->NumberOfPages(), 6);
        TAssistantFillQuorvelFrm& fill = *dlg->FillPage();
        ASSERT_TRUE(WaitFor(
            [&] { return handed != nullptr || fill.Label1()->text() == GetResourceString(8218); }, 120000));
        ASSERT_NE(handed, nullptr) << fill.Label2()->text().toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(handedFrames, 6);
        // One print a photo.
        TAlbum& album = *handed->Album();
        EXPECT_EQ(album.Sheets()->Count(), 6);

        // Ordered: one frame work a print, and for the bill one line of six prints of the size.
        TOrder order;
        ASSERT_NO_THROW(BuildOrder(order, album, Find<TProduct>(c.Product)));
        ASSERT_EQ(order.FrameWorks().Count(), 6);
        TSUMServicePrintWork lines;
        for (TWork* frame : order.FrameWorks()) {
            lines.Add(*static_cast<TServicePrintWork*>(frame));
        }
        ASSERT_EQ(lines.Count(), 1);
        EXPECT_EQ(lines.Get(0)->Quantity, 6);
        EXPECT_EQ(lines.Get(0)->PrintLength, c.Length);
        auto* main = static_cast<TServicePrintWork*>(order.Works()[0]);
        EXPECT_EQ(main->Quantity(), 6);
        EXPECT_EQ(main->PaperSize(), Find<TProductPaperSize>(c.PaperSize));
        delete dlg.data();
    }
}

}  // namespace
}  // namespace brv
