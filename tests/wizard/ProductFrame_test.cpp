// The product frame: its option lists and their rules, the quantity rules, and the price asked from the
// chain (its test peer on 127.0.0.1).
// labels: productframe
// test-main: gui
#include "ChainPeer.h"
#include "WizardFixture.h"

#include "skin/AniIcon.h"
#include "skin/QelPanels.h"
#include "skin/SkinForm.h"
#include "skin/TaskDialogEx.h"
#include "wizard/frames/Assistant.Frames.Layout.h"
#include "wizard/frames/Assistant.Frames.Product.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace brv {
namespace {

using TOption = TProductCalculator::TOption;

class ProductFrameTest : public TWizardTest {
protected:
    // Points the price service at the peer.
    void UsePeer(const TChainPeer& APeer) { URLRestService = APeer.URL(QString()); }

    // The messages shown while AAction runs (every box answered with OK).
    QStringList Messages(const std::function<void()>& AAction) {
        QStringList messages;
        TScriptedDialogs dialogs([&messages](QDialog& ADialog) {
            if (auto* box = qobject_cast<TTaskDialogEx*>(&ADialog)) {
                messages << box->Label1()->text();
            }
            return int(mrOk);
        });
        AAction();
        return messages;
    }

    static bool Settled(TAssistantProductFrame& AFrame) { return !AFrame.PriceRequests().Running(); }

    static void WaitForTasks(const std::vector<ITask>& ATasks) {
        for (const ITask& task : ATasks) {
            task->Wait(15000);
        }
    }
};

QJsonObject Prices(const QJsonObject& APrices, const QJsonArray& AFaults = {}) {
    return QJsonObject{{QStringLiteral("prices"), APrices}, {QStringLiteral("faults"), AFaults}};
}

QJsonArray Tier(double AQuantity, qint64 AAmount, double AAmountQuantity) {
    return QJsonArray{QJsonArray{AQuantity, AAmount, AAmountQuantity}};
}

TEST_F(ProductFrameTest, ANewProductAsksForThePriceOfItsDefaultCode) {
    TChainPeer peer(Prices({{QStringLiteral("FOLLETO-TRI"), Tier(1, 25000, 1)}}));
    UsePeer(peer);
    TAssistantProductFrame frame;
    frame.resize(781, 630);
    frame.SetNode(Find<TNode>(2809));
    EXPECT_FALSE(frame.GetPriceBtn()->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return Settled(frame); }));
    // 10 leaflets at 2.50 each.
    EXPECT_EQ(frame.QuantityRequested()->text(), QStringLiteral("10"));
    EXPECT_EQ(frame.PriceString()->text(), QStringLiteral("25,00 €"));
    EXPECT_TRUE(frame.GetPriceBtn()->isEnabled());
    EXPECT_FALSE(frame.AniIcon1()->isVisibleTo(&frame));
    const QJsonArray requests = peer.Requests(QStringLiteral("PriceMatrix"));
    ASSERT_EQ(requests.size(), 1);

    // The node names no pictures of its own: the product's two show, with their dots.
    EXPECT_EQ(frame.Images().size(), 2u);
    EXPECT_EQ(frame.PropertiesPanelTitle()->text(), QStringLiteral("Folleto plegado"));
    // The three folds are offered; the default code's fold is chosen.
    QComboBox* folds = frame.ComboBox(TProductCalculator::coFold);
    EXPECT_EQ(folds->count(), 3);
    EXPECT_EQ(folds->currentText(), QStringLiteral("Tríptico"));
    EXPECT_TRUE(folds->isEnabled());
}

TEST_F(ProductFrameTest, QuantitiesKeepToTheProductsRangeAndStep) {
    TChainPeer peer(Prices({{QStringLiteral("FOLLETO-TRI"), Tier(1, 25000, 1)}}));
    UsePeer(peer);
    TAssistantProductFrame frame;
    frame.SetNode(Find<TNode>(2809));
    ASSERT_TRUE(WaitFor([&] { return Settled(frame); }));
    // The leaflet sells 10 to 100 copies in steps of 5.
    const struct {
        const char* Typed;
        const char* Shown;
        bool Warning;
        bool Priced;
    } cases[] = {
        {"7", "10", false, true},    {"12", "10", true, false}, {"13", "15", true, false},
        {"250", "100", false, true}, {"45", "45", false, true}, {"abc", "10", false, true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.Typed);
        const uint64_t before = frame.PriceRequests().Count();
        frame.QuantityRequested()->setText(QString::fromLatin1(item.Typed));
        const QStringList messages = Messages([&] { frame.GetPriceBtnClick(); });
        EXPECT_EQ(frame.QuantityRequested()->text(), QString::fromLatin1(item.Shown));
        EXPECT_EQ(messages, item.Warning
                                ? QStringList{QStringLiteral("La cantidad debe ser un múltiplo de 5")}
                                : QStringList{});
        EXPECT_EQ(frame.PriceRequests().Count(), before + (item.Priced ? 1 : 0));
        ASSERT_TRUE(WaitFor([&] { return Settled(frame); }));
    }
    // The last priced quantity: 10 copies at 2.50.
    EXPECT_EQ(frame.PriceString()->text(), QStringLiteral("25,00 €"));
}

TEST_F(ProductFrameTest, AFailedPriceShowsThatThePriceIsNotAvailable) {
    TChainPeer peer(
        Prices({{QStringLiteral("FOLLETO-TRI"), Tier(1, 25000, 1)}},
               {QJsonObject{{QStringLiteral("route"), QStringLiteral("PriceMatrix")},
                            {QStringLiteral("action"), QStringLiteral("status")},
                            {QStringLiteral("status"), 500},
                            {QStringLiteral("reason"), QStringLiteral("Internal Server Error")}}}));
    UsePeer(peer);
    TAssistantProductFrame frame;
    frame.SetNode(Find<TNode>(2809));
    ASSERT_TRUE(WaitFor([&] { return Settled(frame); }));
    EXPECT_EQ(frame.PriceString()->text(), TAssistantProductFrame::PriceNotAvailable());
    EXPECT_NE(frame.PriceString()->text(), QStringLiteral("0,00 €"));
    EXPECT_TRUE(frame.GetPriceBtn()->isEnabled());
    // The longer text fits the price's place, at the design size and scaled down.
    for (const QSize size : {QSize(781, 630), QSize(648, 522)}) {
        frame.resize(size);
        const QLabel* price = frame.PriceString();
        EXPECT_LE(QFontMetrics(price->font()).horizontalAdvance(price->text()), price->width())
            << size.width();
        EXPECT_LE(QFontMetrics(price->font()).height(), price->height()) << size.width();
    }
}

TEST_F(ProductFrameTest, TheOptionListsTakeARowEachInsideThePricePanel) {
    // The square photo book offers paper size, cover, paper surface and number of pages.
    TAssistantProductFrame frame;
    frame.SetNode(Find<TNode>(2744));
    WaitFor([&] { return Settled(frame); });
    for (const QSize size : {QSize(648, 522), QSize(781, 630), QSize(1562, 1000)}) {
        SCOPED_TRACE(size.width());
        frame.resize(size);
        std::vector<QRect> lists;
        for (int option = 0; option < TProductCalculator::OptionCount; ++option) {
            if (QComboBox* combo = frame.ComboBox(static_cast<TOption>(option)); combo->isVisibleTo(&frame)) {
                lists.push_back(combo->geometry());
            }
        }
        ASSERT_GE(lists.size(), 4u);
        const QRect panel(QPoint(0, 0), frame.PricePanel()->size());
        for (size_t i = 0; i < lists.size(); ++i) {
            EXPECT_TRUE(panel.contains(lists[i])) << i;
            for (size_t j = i + 1; j < lists.size(); ++j) {
                EXPECT_FALSE(lists[i].intersects(lists[j])) << i << " " << j;
            }
        }
        EXPECT_LE(frame.PricePanel()->geometry().bottom(), size.height() - 1);
        EXPECT_LE(frame.Image()->geometry().bottom(), frame.PricePanel()->geometry().top());
    }
}

// Also run under AddressSanitizer (the asan preset): the slow answer of the first product must not write
// into the second product's frame, nor into a frame that is gone.
TEST_F(ProductFrameTest, AProductSwitchDuringASlowPriceRequestShowsOnlyTheNewProductsPrice) {
    TChainPeer peer(Prices(
        {{QStringLiteral("FOLLETO-TRI"), Tier(1, 25000, 1)}, {QStringLiteral("FLYER-A5"), Tier(1, 1000, 1)}},
        {QJsonObject{{QStringLiteral("route"), QStringLiteral("PriceMatrix")},
                     {QStringLiteral("nth"), 1},
                     {QStringLiteral("action"), QStringLiteral("delay")},
                     {QStringLiteral("seconds"), 1.5}}}));
    UsePeer(peer);
    std::vector<ITask> tasks;
    {
        TAssistantProductFrame frame;
        frame.SetNode(Find<TNode>(2809));
        ASSERT_TRUE(WaitFor([&] { return peer.Requests(QStringLiteral("PriceMatrix")).size() == 1; }));
        // The flyer's request supersedes the leaflet's, which is still on its way.
        frame.SetNode(Find<TNode>(2810));
        EXPECT_EQ(frame.Product(), Find<TProduct>(13));
        ASSERT_TRUE(WaitFor([&] { return Settled(frame); }));
        EXPECT_EQ(frame.PriceString()->text(), QStringLiteral("2,50 €"));
        tasks = frame.PriceRequests().Tasks();
        WaitForTasks(tasks);
        WaitFor([] { return false; }, 200);
        EXPECT_EQ(frame.PriceString()->text(), QStringLiteral("2,50 €"));
        EXPECT_TRUE(frame.GetPriceBtn()->isEnabled());
        // The flyer's prices hold only the flyer's items.
        for (const TPriceItem& item : frame.PriceRequests().Prices()) {
            EXPECT_EQ(item.Code, QStringLiteral("FLYER-A5"));
        }

        // A frame freed while its request runs.
        auto second = std::make_unique<TAssistantProductFrame>();
        TChainPeer slow(Prices({{QStringLiteral("FOLLETO-TRI"), Tier(1, 25000, 1)}},
                               {QJsonObject{{QStringLiteral("route"), QStringLiteral("PriceMatrix")},
                                            {QStringLiteral("action"), QStringLiteral("delay")},
                                            {QStringLiteral("seconds"), 1.0}}}));
        UsePeer(slow);
        second->SetNode(Find<TNode>(2809));
        tasks = second->PriceRequests().Tasks();
        second.reset();
        WaitForTasks(tasks);
        WaitFor([] { return false; }, 200);
    }
}

TEST_F(ProductFrameTest, TheOptionRulesKeepSwitchOrClearTheColour) {
    // Paper sizes 1, 2 and 9; colours 1 and 2 on sizes 1 and 9, colour 3 only on size 2.
    Sql(QStringLiteral(
        "INSERT INTO Products (ID, Name, QuantityMin, QuantityMax, QuantityMul, NumberOfPagesMul, "
        "DefaultLocalProductCode, Flags) VALUES (40, 'Prueba', 1, 10, 1, 0, 400, 0)"));
    Sql(
        QStringLiteral("INSERT INTO LocalProductCodes (ID, Product, PaperSize, Color, NumberOfPages, "
                       "LocalProductCode, ITEMID, Flags) VALUES (400, 40, 1, 1, 1, 'A', 'A', 3), "
                       "(401, 40, 1, 2, 1, 'B', 'B', 1), (402, 40, 2, 3, 1, 'C', 'C', 1), "
                       "(403, 40, 9, 1, 1, 'D', 'D', 1), (404, 40, 9, 2, 1, 'E', 'E', 1)"));
    TAssistantProductFrame frame;
    frame.SetProduct(Find<TProduct>(40));
    WaitFor([&] { return Settled(frame); });
    QComboBox* paper = frame.ComboBox(TProductCalculator::coPaperSize);
    QComboBox* colour = frame.ComboBox(TProductCalculator::coColor);
    const auto colours = [colour] {
        QStringList texts;
        for (int i = 0; i < colour->count(); ++i) {
            texts << colour->itemText(i);
        }
        return texts;
    };
    const auto text = [this](int AColour) { return Find<TProductColor>(AColour)->GetDisplayText(); };
    ASSERT_EQ(paper->count(), 3);
    // The colour list offers the colours sold with the paper size chosen.
    EXPECT_EQ(colours(), (QStringList{text(1), text(2)}));
    EXPECT_EQ(colour->currentText(), text(1));
    const auto choosePaper = [&](int APaperSize) {
        paper->setCurrentIndex(paper->findText(GetPaperSizeCaption(Find<TProductPaperSize>(APaperSize))));
        frame.ComboBoxChange(TProductCalculator::coPaperSize);
    };
    // Size 9 has colour 1 too: kept.
    choosePaper(9);
    EXPECT_EQ(colour->currentText(), text(1));
    // Size 2 has only colour 3: switched.
    choosePaper(2);
    EXPECT_EQ(colours(), QStringList{text(3)});
    EXPECT_EQ(colour->currentText(), text(3));
    // Back on size 9, colour 3 is not there and two remain: cleared.
    choosePaper(9);
    EXPECT_EQ(colours(), (QStringList{text(1), text(2)}));
    EXPECT_EQ(colour->currentIndex(), -1);

    // A selection the frame makes itself starts no rule.
    colour->setCurrentIndex(colour->findText(text(2)));
    paper->setCurrentIndex(paper->findText(GetPaperSizeCaption(Find<TProductPaperSize>(2))));
    EXPECT_EQ(colour->currentText(), text(2));

    // No code has size 9 without a colour.
    frame.Calculator().Combo(TProductCalculator::coPaperSize).ItemIndex =
        paper->findText(GetPaperSizeCaption(Find<TProductPaperSize>(9)));
    frame.Calculator().Combo(TProductCalculator::coColor).ItemIndex = -1;
    EXPECT_EQ(Messages([&] { frame.GetPriceBtnClick(); }),
              QStringList{QStringLiteral("No existe un localproductcode para esta combinación")});
}

TEST_F(ProductFrameTest, ThePaddedBookIsQuotedWithItsPaddingAndEveryChoiceHasACode) {
    // The square book: hard cover 19.90, padded cover 24.90 plus the padding, 6.00.
    TChainPeer peer(Prices({{QStringLiteral("FL2020-TD"), Tier(1, 199000, 1)},
                            {QStringLiteral("FL2020-TA"), Tier(1, 249000, 1)},
                            {QStringLiteral("PAG-FL2020"), Tier(1, 5000, 1)},
                            {QStringLiteral("ACOLCHADO"), Tier(1, 60000, 1)}}));
    UsePeer(peer);
    TAssistantProductFrame frame;
    frame.SetProduct(Find<TProduct>(1));
    ASSERT_TRUE(WaitFor([&] { return Settled(frame); }));
    QComboBox* cover = frame.ComboBox(TProductCalculator::coCover);
    QComboBox* colour = frame.ComboBox(TProductCalculator::coColor);
    // The default code, a hard cover, has no colour: none is chosen, and the button prices that code.
    EXPECT_EQ(cover->currentText(), QStringLiteral("Tapa dura"));
    EXPECT_EQ(colour->currentIndex(), -1);
    EXPECT_EQ(frame.PriceString()->text(), QStringLiteral("19,90 €"));
    const auto price = [&] {
        const QStringList messages = Messages([&] { frame.GetPriceBtnClick(); });
        EXPECT_TRUE(WaitFor([&] { return Settled(frame); }));
        return messages.isEmpty() ? frame.PriceString()->text() : messages.join(QLatin1Char('|'));
    };
    EXPECT_EQ(price(), QStringLiteral("19,90 €"));
    // The padded cover takes the only fabric and finish it is sold with; its price holds the padding.
    cover->setCurrentIndex(cover->findText(QStringLiteral("Tapa acolchada")));
    frame.ComboBoxChange(TProductCalculator::coCover);
    EXPECT_EQ(colour->currentText(), QStringLiteral("Lino gris"));
    EXPECT_EQ(price(), QStringLiteral("30,90 €"));
    // Back to the hard cover: the fabric goes.
    cover->setCurrentIndex(cover->findText(QStringLiteral("Tapa dura")));
    frame.ComboBoxChange(TProductCalculator::coCover);
    EXPECT_EQ(colour->currentIndex(), -1);
    EXPECT_EQ(price(), QStringLiteral("19,90 €"));
}

TEST_F(ProductFrameTest, ProductsWithOneCodeNoCodeOrNoStep) {
    // One code: every list has at most one entry, chosen and disabled.
    TAssistantProductFrame frame;
    frame.SetProduct(Find<TProduct>(10));
    WaitFor([&] { return Settled(frame); });
    for (int option = 0; option < TProductCalculator::OptionCount; ++option) {
        QComboBox* combo = frame.ComboBox(static_cast<TOption>(option));
        EXPECT_LE(combo->count(), 1) << option;
        EXPECT_FALSE(combo->isEnabled()) << option;
        if (combo->count() == 1) {
            EXPECT_EQ(combo->currentIndex(), 0) << option;
        }
    }
    // A product without codes has no calculator and asks for no price.
    Sql(
        QStringLiteral("INSERT INTO Products (ID, Name, QuantityMin, QuantityMax, QuantityMul) VALUES "
                       "(41, 'Sin variantes', 1, 10, 0)"));
    frame.SetProduct(Find<TProduct>(41));
    EXPECT_FALSE(frame.PricePanel()->isVisibleTo(&frame));
    EXPECT_FALSE(frame.PriceRequests().Running());
    // Codes of 0 and of 40 pages, the default one of 0: no number of pages is chosen, and the button asks
    // for one instead of pricing.
    Sql(QStringLiteral(
        "INSERT INTO Products (ID, Name, QuantityMin, QuantityMax, QuantityMul, NumberOfPagesMul, "
        "DefaultLocalProductCode, Flags) VALUES (43, 'Sin páginas', 1, 10, 1, 2, 430, 0)"));
    Sql(QStringLiteral(
        "INSERT INTO LocalProductCodes (ID, Product, PaperSize, NumberOfPages, LocalProductCode, "
        "ITEMID, Flags) VALUES (430, 43, 1, 0, 'P0', 'P0', 3), (431, 43, 1, 40, 'P40', 'P40', 1)"));
    frame.SetProduct(Find<TProduct>(43));
    WaitFor([&] { return Settled(frame); });
    EXPECT_EQ(frame.ComboBox(TProductCalculator::coNumberOfPages)->count(), 2);
    EXPECT_EQ(frame.ComboBox(TProductCalculator::coNumberOfPages)->currentIndex(), -1);
    const uint64_t requests = frame.PriceRequests().Count();
    EXPECT_EQ(Messages([&] { frame.GetPriceBtnClick(); }),
              QStringList{QStringLiteral("Elija el número de páginas para calcular el precio.")});
    EXPECT_EQ(frame.PriceRequests().Count(), requests);
    // A step of 0 counts as 1.
    TProductCalculator calculator;
    Sql(
        QStringLiteral("INSERT INTO Products (ID, Name, QuantityMin, QuantityMax, QuantityMul) VALUES "
                       "(42, 'Sin paso', 3, 10, 0)"));
    calculator.SetProduct(Find<TProduct>(42));
    const TProductCalculator::TQuantity quantity = calculator.CheckQuantity(QStringLiteral("7"));
    EXPECT_TRUE(quantity.Multiple);
    EXPECT_EQ(quantity.Value, 7);
}

TEST_F(ProductFrameTest, PanoramicPrintsArePricedForAnyNumberOfCopies) {
    // The panoramic prints' sizes follow the photo: the frame lists none of them and no page count, and
    // prices the default code's size. Three copies at 1.15.
    TChainPeer peer(Prices({{QStringLiteral("CPAN10"), Tier(1, 11500, 1)}}));
    UsePeer(peer);
    TAssistantProductFrame frame;
    frame.SetProduct(Find<TProduct>(4));
    ASSERT_TRUE(WaitFor([&] { return Settled(frame); }));
    EXPECT_EQ(frame.PriceString()->text(), QStringLiteral("1,15 €"));
    frame.QuantityRequested()->setText(QStringLiteral("3"));
    EXPECT_EQ(Messages([&] { frame.GetPriceBtnClick(); }), QStringList());
    ASSERT_TRUE(WaitFor([&] { return Settled(frame); }));
    EXPECT_EQ(frame.PriceString()->text(), QStringLiteral("3,45 €"));
}

TEST_F(ProductFrameTest, EveryListIsLabelledAndOffersWhatTheCodesSell) {
    TAssistantProductFrame frame;
    frame.resize(781, 630);
    frame.SetProduct(Find<TProduct>(1));
    WaitFor([&] { return Settled(frame); });
    const auto label = [&frame](const char* AName) { return frame.findChild<QLabel*>(QLatin1String(AName)); };
    const auto shown = [&frame](QWidget* AWidget) { return AWidget != nullptr && AWidget->isVisibleTo(&frame); };
    // The square book with its default hard cover: size, cover, finish and pages, each beside its label in
    // the row of its list. A hard cover has no fabric: no colour list.
    const struct {
        TOption Option;
        const char* Label;
        const char* Text;
        bool Shown;
    } lists[] = {{TProductCalculator::coPaperSize, "PaperSizeLabel", "Tamaño", true},
                 {TProductCalculator::coCover, "CoverLabel", "Tapa", true},
                 {TProductCalculator::coColor, "ColorLabel", "Color", false},
                 {TProductCalculator::coPaperSurface, "PaperSurfaceLabel", "Acabado", true},
                 {TProductCalculator::coNumberOfPages, "NumberOfPagesLabel", "Páginas", true}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.Label);
        QLabel* caption = label(l.Label);
        ASSERT_NE(caption, nullptr);
        QComboBox* combo = frame.ComboBox(l.Option);
        EXPECT_EQ(shown(combo), l.Shown);
        EXPECT_EQ(shown(caption), l.Shown);
        EXPECT_EQ(caption->text(), QString::fromUtf8(l.Text));
        if (l.Shown) {
            EXPECT_EQ(caption->y(), combo->y());
            EXPECT_LE(caption->geometry().right(), combo->x());
        }
    }
    // A page count of every step from 20 to 100, the default's 20 chosen.
    QComboBox* pages = frame.ComboBox(TProductCalculator::coNumberOfPages);
    ASSERT_EQ(pages->count(), 41);
    EXPECT_EQ(pages->itemText(0), QStringLiteral("20"));
    EXPECT_EQ(pages->itemText(40), QStringLiteral("100"));
    EXPECT_EQ(pages->currentText(), QStringLiteral("20"));
    EXPECT_TRUE(pages->isEnabled());
    // The padded cover is sold in one fabric: the colour list shows it, chosen, with its label.
    QComboBox* cover = frame.ComboBox(TProductCalculator::coCover);
    cover->setCurrentIndex(cover->findText(QStringLiteral("Tapa acolchada")));
    frame.ComboBoxChange(TProductCalculator::coCover);
    EXPECT_TRUE(shown(frame.ComboBox(TProductCalculator::coColor)));
    EXPECT_TRUE(shown(label("ColorLabel")));
    EXPECT_EQ(frame.ComboBox(TProductCalculator::coColor)->currentText(), QStringLiteral("Lino gris"));
    // The flyer's pages are its sides, and its list says so.
    frame.SetProduct(Find<TProduct>(13));
    WaitFor([&] { return Settled(frame); });
    EXPECT_TRUE(shown(label("NumberOfPagesLabel")));
    EXPECT_EQ(label("NumberOfPagesLabel")->text(), QStringLiteral("Caras"));
    EXPECT_EQ(frame.ComboBox(TProductCalculator::coNumberOfPages)->count(), 2);
    // The mug, the puzzle, the canvas and the aluminium print are one page: no page list.
    for (const int product : {7, 8, 9, 10}) {
        frame.SetProduct(Find<TProduct>(product));
        WaitFor([&] { return Settled(frame); });
        EXPECT_FALSE(shown(frame.ComboBox(TProductCalculator::coNumberOfPages))) << product;
        EXPECT_FALSE(shown(label("NumberOfPagesLabel"))) << product;
    }
    // Back on a book, its list is labelled with pages again.
    frame.SetProduct(Find<TProduct>(1));
    WaitFor([&] { return Settled(frame); });
    EXPECT_EQ(label("NumberOfPagesLabel")->text(), QStringLiteral("Páginas"));
}

TEST(ProductFrameLayout, TheFrameScalesBelowItsDesignAndStretchesAbove) {
    // Above the design: the picture fills the width, the panels follow at their design heights.
    const TProductFrameLayout large = ProductFrameLayout(1562, 1000);
    EXPECT_TRUE(large.Large);
    EXPECT_EQ(large.Image, FitRect(TRect(0, 0, 781, 345), TRect(0, 0, 1562, 715), 2));
    EXPECT_EQ(large.Description.Top, large.Image.Bottom + 7);
    EXPECT_EQ(large.PropertiesPanel.Top, large.Image.Bottom + 108);
    EXPECT_EQ(large.PricePanel.Height(), 177);
    // The price panel of 357 * s: a right-anchored button keeps its width and its distance to the edge.
    const int panel = large.PricePanel.Width();
    EXPECT_EQ(large.GetPriceBtn.Width(), 111);
    EXPECT_EQ(large.GetPriceBtn.Left, panel - (357 - 237));
    EXPECT_EQ(large.CoverComboBox.Right, panel - (357 - 208));
    EXPECT_EQ(large.QuantityRequested, TRect(TPoint(94, 45), 114, 25));
    // Half the design: every rectangle halved and the fonts with it.
    const TProductFrameLayout small = ProductFrameLayout(390, 315);
    EXPECT_FALSE(small.Large);
    EXPECT_EQ(small.PricePanel.Top, 226);
    EXPECT_EQ(small.PriceFont, -14);
    EXPECT_EQ(small.LineSpacing, 2);
    // The option lists stack under the cover list: 75, 107 and 139 at the design size, and scaled with it.
    for (const auto& [top, row, expected] :
         {std::tuple{75, 0, 75}, {75, 1, 107}, {75, 2, 139}, {75, 3, 171}, {75, 4, 203}, {60, 2, 111}}) {
        EXPECT_EQ(ProductFrameRowTop(top, row), expected) << top << " " << row;
    }
}

TEST(ProductFrameLayout, EveryListBeyondThreeAddsARowToBothPanels) {
    // Three lists fit the design; a fourth and a fifth take 32 pixels each from the picture.
    const TProductFrameLayout three = ProductFrameLayout(1562, 1000, 3);
    const TProductFrameLayout five = ProductFrameLayout(1562, 1000, 5);
    EXPECT_EQ(three.PricePanel.Height(), 177);
    EXPECT_EQ(five.PricePanel.Height(), 177 + 64);
    EXPECT_EQ(five.PropertiesPanel.Height(), 177 + 64);
    EXPECT_EQ(five.Image, FitRect(TRect(0, 0, 781, 345), TRect(0, 0, 1562, 1000 - 285 - 64), 2));
    EXPECT_EQ(five.PricePanel.Top, five.Image.Bottom + 108);
    EXPECT_LE(five.PricePanel.Bottom, 1000);
    // The fifth list's row (139 + 2 * 32 = 203, 27 high) ends inside the panel.
    EXPECT_LE(ProductFrameRowTop(five.CoverComboBox.Top, 4) + five.CoverComboBox.Height(),
              five.PricePanel.Height());

    // Below the taller design the whole of it scales: 781 x 694 into 781 x 630.
    const TProductFrameLayout small = ProductFrameLayout(781, 630, 5);
    EXPECT_FALSE(small.Large);
    EXPECT_EQ(small.PricePanel.Bottom, 630);
    const int top = small.CoverComboBox.Top;
    EXPECT_LE(ProductFrameRowTop(top, 4) + small.CoverComboBox.Height(), small.PricePanel.Height());
    EXPECT_GE(ProductFrameRowTop(top, 4) - ProductFrameRowTop(top, 3), small.CoverComboBox.Height());
}

TEST(ProductFrameLayout, ATextTooLongForItsLabelGetsASmallerFont) {
    QFont font(QStringLiteral("Oswald"));
    font.setPixelSize(28);
    EXPECT_EQ(FittingFontSize(font, QStringLiteral("9"), QSize(134, 41)), 28);
    const QString text = QStringLiteral("Precio no disponible");
    const int size = FittingFontSize(font, text, QSize(134, 41));
    ASSERT_LT(size, 28);
    font.setPixelSize(size);
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(text), 134);
    font.setPixelSize(size + 1);
    EXPECT_GT(QFontMetrics(font).horizontalAdvance(text), 134);
}

}  // namespace
}  // namespace brv
