// The product page: the family's tree as a list, the frame a node needs, the hand-over of a product with its
// restrictions, and the product's information sheet.
// labels: productpage
// test-main: gui
#include "WizardFixture.h"

#include "catalog/Installer.h"
#include "platform/desktop/Desktop.h"
#include "skin/ProductListBox.h"
#include "wizard/Catalog.Product.View.h"
#include "wizard/frames/Assistant.Frames.Grid.h"
#include "wizard/frames/Assistant.Frames.Item.h"
#include "wizard/frames/Assistant.Frames.Product.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QUrl>

namespace brv {
namespace {

class ProductPageTest : public TWizardTest {
protected:
    static QStringList RowTexts(const TCatalogProductModel& AModel) {
        QStringList texts;
        for (const TListRow& row : AModel.Rows()) {
            texts << QStringLiteral("%1:%2").arg(row.Level).arg(row.Text);
        }
        return texts;
    }
};

TEST_F(ProductPageTest, TheListShowsOnlyGroupsAndProductsThatCanBeOrdered) {
    TCatalogProductModel model(Host, nullptr);
    model.SetRoot(Find<TNode>(2742));
    // The mini book is flagged $400: neither its row nor its button.
    EXPECT_EQ(RowTexts(model), (QStringList{QStringLiteral("0:Fotolibros clásicos"),
                                            QStringLiteral("1:Fotolibro cuadrado 20x20"),
                                            QStringLiteral("1:Fotolibro A4 apaisado"),
                                            QStringLiteral("0:Fotolibros especiales")}));
    EXPECT_FALSE(TCatalogProductModel::IsValid(Find<TNode>(2749)));
    EXPECT_TRUE(TCatalogProductModel::IsButtonMenu(Find<TNode>(2746)));

    // A group whose products cannot be ordered goes with its subgroups.
    Find<TProduct>(1)->SetActive(false);
    Find<TProduct>(2)->SetActive(false);
    TCatalogProductModel inactive(Host, nullptr);
    inactive.SetRoot(Find<TNode>(2742));
    EXPECT_TRUE(inactive.Rows().empty());

    // A family node not named "Item" lists nothing; the frame still shows it.
    Sql(QStringLiteral("UPDATE Nodes SET Name='Familia' WHERE ID=2771"));
    TCatalogProductModel other(Host, nullptr);
    const auto request = other.SetRoot(Find<TNode>(2771));
    EXPECT_TRUE(other.Rows().empty());
    EXPECT_EQ(request.Kind, TCatalogProductModel::TFrameKind::Item);
    EXPECT_EQ(request.Node, Find<TNode>(2771));
}

TEST_F(ProductPageTest, NextHandsTheProductAndItsRestrictionsOverInOrder) {
    TCatalogProductView page(Host);
    page.SetRoot(Find<TNode>(2742));
    page.SetNode(Find<TNode>(2744));
    EXPECT_NE(dynamic_cast<TAssistantProductFrame*>(page.Frame()), nullptr);
    page.UpdateButtons();
    EXPECT_TRUE(page.NextButton()->isVisibleTo(&page));
    EXPECT_TRUE(page.PricesButton()->isVisibleTo(&page));
    page.NextButtonClick();
    // Then what the product frame's calculator shows: the default code's choices, 20 pages, one copy.
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetRoot 2742"), QStringLiteral("SetProduct 1"),
                                       QStringLiteral("SetNumberOfPages 0"), QStringLiteral("SetCovers "),
                                       QStringLiteral("SetColors "), QStringLiteral("SetCanvasFrames "),
                                       QStringLiteral("SetStyles 1,2"), QStringLiteral("SetPaperSize 1"),
                                       QStringLiteral("SetCover 1"), QStringLiteral("SetProductColor nil"),
                                       QStringLiteral("SetCanvasFrame nil"), QStringLiteral("SetFold nil"),
                                       QStringLiteral("SetOptionA nil"), QStringLiteral("SetPaperSurface 2"),
                                       QStringLiteral("SetChosenNumberOfPages 0"),
                                       QStringLiteral("SetNumberOfPages 20"), QStringLiteral("SetQuantity 1"),
                                       QStringLiteral("GoNext")}));
    Host.Calls.clear();
    page.PricesButtonClick();
    EXPECT_EQ(Host.Calls, QStringList{QStringLiteral("PriceMatrix 1")});

    // An inactive product is not handed over and "Siguiente" hides.
    Host.Calls.clear();
    Find<TProduct>(2)->SetActive(false);
    page.SetNode(Find<TNode>(2745));
    page.UpdateButtons();
    EXPECT_FALSE(page.NextButton()->isVisibleTo(&page));
    EXPECT_FALSE(page.PricesButton()->isVisibleTo(&page));
    page.NextButtonClick();
    EXPECT_TRUE(Host.Calls.isEmpty());
}

// A click on any of the six families opens its page with something on the right beside the list: the
// family's description or pictures, never an empty side.
TEST_F(ProductPageTest, EveryFamilyShowsItsDescriptionBesideTheList) {
    for (int family : {2742, 2771, 2805, 2954, 3171, 7866}) {
        SCOPED_TRACE(family);
        TCatalogProductView page(Host);
        page.SetRoot(Find<TNode>(family));
        auto* item = dynamic_cast<TAssistantItemFrame*>(page.Frame());
        ASSERT_NE(item, nullptr);
        // Its picture above its text, as every family has: none is left blank beside the list.
        EXPECT_FALSE(item->DescriptionText()->HTMLText().trimmed().isEmpty());
        ASSERT_FALSE(item->Model().Images().empty());
        EXPECT_FALSE(LoadCataloguePicture(item->Model().Images().front()->FileName()).isNull());
    }
}

// On a screen of 1024 x 768 the product frame's lists show every entry whole, and their labels theirs,
// whatever the product.
TEST_F(ProductPageTest, OnTheSmallestScreenTheCalculatorsTextsShowWhole) {
    // The page in the wizard's dialog, under the program's style sheet, as the customer sees it.
    QFile sheet(InstallFolder + QStringLiteral("/skin/Brevane.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    QDialog wizard;
    wizard.resize(1024, 768);
    TCatalogProductView page(Host, &wizard);
    page.resize(1024, 768);
    page.SetRoot(Find<TNode>(2742));
    page.SetNode(Find<TNode>(2744));
    wizard.show();
    QApplication::processEvents();
    auto* frame = dynamic_cast<TAssistantProductFrame*>(page.Frame());
    ASSERT_NE(frame, nullptr);
    for (int product = 1; product <= 13; ++product) {
        SCOPED_TRACE(product);
        frame->SetProduct(Find<TProduct>(product));
        for (int option = 0; option < TProductCalculator::OptionCount; ++option) {
            QComboBox* combo = frame->ComboBox(static_cast<TProductCalculator::TOption>(option));
            if (!combo->isVisibleTo(frame)) {
                continue;
            }
            QStyleOptionComboBox style;
            style.initFrom(combo);
            style.frame = true;
            const int room =
                combo->style()
                    ->subControlRect(QStyle::CC_ComboBox, &style, QStyle::SC_ComboBoxEditField, combo)
                    .width();
            for (int i = 0; i < combo->count(); ++i) {
                EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->itemText(i)), room)
                    << combo->itemText(i).toStdString();
            }
            const QString labelName =
                combo->objectName().replace(QLatin1String("ComboBox"), QLatin1String("Label"));
            auto* label = frame->findChild<QLabel*>(labelName);
            ASSERT_NE(label, nullptr);
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << label->text().toStdString();
        }
    }
    qApp->setStyleSheet(QString());
}

TEST_F(ProductPageTest, AButtonMenuShowsItsDescriptionThenItsTiles) {
    TCatalogProductView page(Host);
    page.SetRoot(Find<TNode>(2742));
    page.SetNode(Find<TNode>(2746));
    EXPECT_NE(dynamic_cast<TAssistantItemFrame*>(page.Frame()), nullptr);
    page.UpdateButtons();
    EXPECT_TRUE(page.NextButton()->isVisibleTo(&page));
    page.NextButtonClick();
    auto* grid = dynamic_cast<TAssistantGridFrame*>(page.Frame());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(Host.Calls.isEmpty());
    // The mini book's button is not a tile.
    ASSERT_EQ(grid->Items().size(), 2u);
    grid->Items()[0]->Click();
    EXPECT_EQ(page.Model().Node(), Find<TNode>(2747));
    EXPECT_EQ(page.Model().Product(), Find<TProduct>(1));
    // The button's node is not named "Item": the tiles stay.
    EXPECT_EQ(page.Frame(), grid);
    page.NextButtonClick();
    // The tiles show, not a product frame: no calculator's choice is handed over.
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetRoot 2742"), QStringLiteral("SetProduct 1"),
                                       QStringLiteral("SetNumberOfPages 0"), QStringLiteral("SetCovers 3"),
                                       QStringLiteral("SetColors 3,4"), QStringLiteral("SetCanvasFrames "),
                                       QStringLiteral("SetStyles "), QStringLiteral("GoNext")}));
}

TEST_F(ProductPageTest, NextHandsWhatTheCustomerChoseInTheProductFrame) {
    TCatalogProductView page(Host);
    const auto choose = [&page](TProductCalculator::TOption AOption, const QString& AText) {
        auto* frame = dynamic_cast<TAssistantProductFrame*>(page.Frame());
        ASSERT_NE(frame, nullptr);
        QComboBox* combo = frame->ComboBox(AOption);
        const int index = combo->findText(AText);
        ASSERT_GE(index, 0) << AText.toStdString();
        combo->setCurrentIndex(index);
        frame->ComboBoxChange(AOption);
    };
    const auto handed = [this](const QString& ACall) { return Host.Calls.contains(ACall); };
    // The canvas of 50 x 70 in the black wooden frame, which comes varnished, two of them.
    page.SetRoot(Find<TNode>(7866));
    page.SetNode(Find<TNode>(7867));
    choose(TProductCalculator::coPaperSize, GetPaperSizeCaption(Find<TProductPaperSize>(15)));
    choose(TProductCalculator::coCanvasFrame, QStringLiteral("Marco de madera negro"));
    static_cast<TAssistantProductFrame*>(page.Frame())->QuantityRequested()->setText(QStringLiteral("2"));
    page.NextButtonClick();
    for (const char* call : {"SetPaperSize 15", "SetCanvasFrame 3", "SetOptionA 2", "SetPaperSurface 4",
                             "SetQuantity 2"}) {
        EXPECT_TRUE(handed(QLatin1String(call))) << call << ": " << Host.Calls.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(Host.Calls.last(), QStringLiteral("GoNext"));
    // The black mug.
    Host.Calls.clear();
    page.SetRoot(Find<TNode>(2954));
    page.SetNode(Find<TNode>(2955));
    choose(TProductCalculator::coColor, QStringLiteral("Negro"));
    page.NextButtonClick();
    EXPECT_TRUE(handed(QStringLiteral("SetProductColor 2"))) << Host.Calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(handed(QStringLiteral("SetOptionA 1")))
        << "no case comes with a colour: " << Host.Calls.join(QLatin1Char(' ')).toStdString();
    // The square book on glossy photographic paper, of 60 pages.
    Host.Calls.clear();
    page.SetRoot(Find<TNode>(2742));
    page.SetNode(Find<TNode>(2744));
    choose(TProductCalculator::coPaperSurface, QStringLiteral("Fotográfico brillo"));
    choose(TProductCalculator::coNumberOfPages, QStringLiteral("60"));
    page.NextButtonClick();
    for (const char* call : {"SetPaperSurface 1", "SetChosenNumberOfPages 60"}) {
        EXPECT_TRUE(handed(QLatin1String(call))) << call << ": " << Host.Calls.join(QLatin1Char(' ')).toStdString();
    }
    // Back on the frame, the customer goes back to the book's 20 pages: the 60 chosen before go.
    Host.Calls.clear();
    choose(TProductCalculator::coNumberOfPages, QStringLiteral("20"));
    page.NextButtonClick();
    EXPECT_EQ(Host.Calls.filter(QStringLiteral("NumberOfPages")),
              (QStringList{QStringLiteral("SetNumberOfPages 0"), QStringLiteral("SetChosenNumberOfPages 0"),
                           QStringLiteral("SetNumberOfPages 20")}));
    // The flyer's node names one side; printed on both in the frame, it is ordered with two.
    Host.Calls.clear();
    page.SetRoot(Find<TNode>(2805));
    page.SetNode(Find<TNode>(2810));
    choose(TProductCalculator::coNumberOfPages, QStringLiteral("2"));
    page.NextButtonClick();
    EXPECT_EQ(Host.Calls.filter(QStringLiteral("NumberOfPages")),
              (QStringList{QStringLiteral("SetNumberOfPages 1"), QStringLiteral("SetChosenNumberOfPages 2")}));
}

TEST_F(ProductPageTest, AProductNodeNamedOtherwiseKeepsTheFrameAndAFamilyButtonStaysOnThePage) {
    Sql(QStringLiteral("UPDATE Nodes SET Name='item' WHERE ID=2745"));
    TCatalogProductView page(Host);
    page.SetRoot(Find<TNode>(2742));
    // "item" is a row (the list compares without case) ...
    EXPECT_EQ(page.Model().Rows().size(), 4u);
    page.SetNode(Find<TNode>(2744));
    QWidget* frame = page.Frame();
    // ... but not a product frame's node.
    page.SetNode(Find<TNode>(2745));
    EXPECT_EQ(page.Frame(), frame);
    EXPECT_EQ(static_cast<TAssistantProductFrame*>(frame)->Node(), Find<TNode>(2744));
    EXPECT_EQ(page.Model().Product(), Find<TProduct>(2));
    EXPECT_EQ(page.Model().Covers(), QStringLiteral("4,5"));

    page.MenuButtonClick(2771);
    EXPECT_TRUE(Host.Calls.isEmpty());
    EXPECT_EQ(page.Model().Root(), Find<TNode>(2771));
    EXPECT_EQ(page.ListBox()->Items().size(), 2u);
}

TEST_F(ProductPageTest, TheInformationButtonWritesAndOpensTheInformationSheet) {
    ResourceInstaller->Start();
    TRecordingShell shell;
    QDir().mkpath(DocumentsFolder);
    TCatalogProductView page(Host);
    page.SetRoot(Find<TNode>(2805));
    page.SetNode(Find<TNode>(2806));
    const QString file = page.InformationSheet(Find<TNode>(2807));
    EXPECT_EQ(file, QDir(DocumentsFolder).filePath(QStringLiteral("Product0012.pdf")));
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(shell.Opened.size(), 1u);
    EXPECT_EQ(shell.Opened[0], QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
    EXPECT_EQ(page.Model().Node(), Find<TNode>(2807));
}

}  // namespace
}  // namespace brv
