// The mode page (automatic or manual) and the style page.
// labels: automanual
// test-main: gui
#include "WizardFixture.h"

#include "catalog/Products.Covers.h"
#include "wizard/Assistant.AutoManual.h"
#include "wizard/frames/Assistant.Frames.Item.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace brv {
namespace {

class AutoManualTest : public TWizardTest {
protected:
    static void Release(QWidget* AWidget) {
        const QPointF centre = QRectF(AWidget->rect()).center();
        QMouseEvent release(QEvent::MouseButtonRelease, centre, AWidget->mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(AWidget, &release);
    }

    static QStringList Texts(const TListRows& ARows) {
        QStringList texts;
        for (const TListRow& row : ARows) {
            texts << row.Text;
        }
        return texts;
    }
};

TEST_F(AutoManualTest, PrintsProductsHaveTextsOfTheirOwn) {
    const TAutoManualTexts book = AutoManualTexts(Find<TProduct>(1));
    const TAutoManualTexts prints = AutoManualTexts(Find<TProduct>(4));
    EXPECT_EQ((std::vector<int>{book.Mode, book.AutoTitle, book.ManualTitle, book.AutoText, book.ManualText, book.Button}),
              (std::vector<int>{16619, 16620, 16621, 16622, 16623, 16624}));
    EXPECT_EQ((std::vector<int>{prints.Mode, prints.AutoTitle, prints.ManualTitle, prints.AutoText, prints.ManualText,
                                prints.Button}),
              (std::vector<int>{16625, 16626, 16627, 16628, 16629, 16624}));
    TAssistantAutoManualFrm page(Host);
    page.SetProduct(Find<TProduct>(4));
    page.ShowPage();
    EXPECT_EQ(page.AutoText()->text(), GetResourceString(16628));
    EXPECT_EQ(page.ManualText()->text(), GetResourceString(16629));
    EXPECT_EQ(page.AutoButton()->text(), GetResourceString(16624));
    EXPECT_NE(page.AutoText()->text(), GetResourceString(16622));
    // Every text the page asks for is in the shipped table.
    for (int id = 16619; id <= 16629; ++id) {
        EXPECT_NE(GetResourceString(id), QStringLiteral("{%1}").arg(id));
    }
}

TEST_F(AutoManualTest, AnyPartOfAPanelChoosesItsModeAndGoesOn) {
    TAssistantAutoManualFrm page(Host);
    page.SetProduct(Find<TProduct>(1));
    page.ShowPage();
    EXPECT_FALSE(page.NextButton()->isVisibleTo(&page));
    EXPECT_THROW(page.NextButtonClick(), EAssertionFailed);
    Release(page.AutoTitle());
    Release(page.Label2());
    page.AutoButton()->click();
    Release(page.ManualText());
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetAuto 1"), QStringLiteral("GoNext"), QStringLiteral("SetAuto 1"),
                                       QStringLiteral("GoNext"), QStringLiteral("SetAuto 1"), QStringLiteral("GoNext"),
                                       QStringLiteral("SetAuto 0"), QStringLiteral("GoNext")}));
    EXPECT_EQ(SkinData(page.ManualPanel()), QStringLiteral("panelB"));
    EXPECT_EQ(SkinData(page.AutoPanel()), QStringLiteral("panelA"));
    // Back on the page: the mode is kept, "Siguiente" shows, no panel is checked.
    page.ShowPage();
    EXPECT_EQ(page.Mode(), TAssistantAutoManualFrm::TMode::Manual);
    EXPECT_TRUE(page.NextButton()->isVisibleTo(&page));
    EXPECT_FALSE(page.AutoPanel()->property("checked").toBool());
    EXPECT_FALSE(page.ManualPanel()->property("checked").toBool());
}

TEST(AutoManualLayout, ThePanelsScaleOnlyWhenTheyDoNotFit) {
    // 1024 x 768: the area is 984 x 589; the block of 820 x 430 keeps its size, centred.
    const auto [automatic, manual] = AutoManualPanels(1024, 768);
    EXPECT_EQ(automatic, TRect(TPoint(102, 180), 400, 430));
    EXPECT_EQ(manual, TRect(TPoint(522, 180), 400, 430));
    // 500 wide: the area is 460 wide; the block is scaled by 460 / 820.
    const auto [small, other] = AutoManualPanels(500, 768);
    EXPECT_EQ(small.Width(), 224);
    EXPECT_EQ(other.Left - small.Left, 236);
}

TEST_F(AutoManualTest, TheStylePageOffersTheProductsStylesThatThePageAllows) {
    Sql(QStringLiteral("INSERT INTO Styles (ID, Name, StyleID) VALUES (12, 'Doce', 12), (15, 'Quince', 15), "
                       "(16, 'Dieciséis', 16)"));
    Sql(QStringLiteral("INSERT INTO Products (ID, Name, QuantityMin, QuantityMax, QuantityMul) VALUES "
                       "(44, 'Estilos', 1, 10, 1)"));
    Sql(QStringLiteral("INSERT INTO ProductsStyles (ID, Product, Style) VALUES (440, 44, 12), (441, 44, 16)"));
    Sql(QStringLiteral("INSERT INTO Nodes (ID, Name, Attributes) VALUES (5012, 'Item', 'Style=12;Cover=12'), "
                       "(5015, 'Item', 'Style=15;Cover=15'), (5016, 'Item', 'Style=16;Cover=16')"));
    Sql(QStringLiteral("INSERT INTO NodeMembers (ID, Node, Entity, SequenceNumber) VALUES (5100, 3426, ?, 10), "
                       "(5101, 3426, ?, 11), (5102, 3426, ?, 12)"),
        {Packed(13, 5012), Packed(13, 5015), Packed(13, 5016)});

    TSelectStyleModel model(Host, nullptr);
    model.SetProduct(Find<TProduct>(44));
    model.SetStyles(QStringLiteral("12,15"));
    model.Show();
    EXPECT_EQ(Texts(model.Rows()), QStringList{QStringLiteral("Doce")});
    // The product's first style is chosen; its node's parent is the list's root.
    EXPECT_EQ(model.Style(), Find<TProductStyle>(12));
    EXPECT_EQ(model.Root(), Find<TNode>(3426));
    EXPECT_TRUE(model.NextVisible());
    model.Next();
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetStyle 12"), QStringLiteral("GoNext")}));

    // An empty list drops the chosen style and shows all the product's styles.
    TSelectStyleModel all(Host, nullptr);
    all.SetProduct(Find<TProduct>(44));
    all.SetStyle(Find<TProductStyle>(16));
    all.SetStyles(QString());
    EXPECT_EQ(all.Style(), nullptr);
    all.Show();
    EXPECT_EQ(Texts(all.Rows()), (QStringList{QStringLiteral("Doce"), QStringLiteral("Dieciséis")}));
}

TEST_F(AutoManualTest, ACategoryShowsOnlyWhenAllItsMembersDo) {
    TAssistantSelectStyleFrm page(Host);
    page.SetProduct(Find<TProduct>(5));
    page.ShowPage();
    // The calendar's style lies in the calendars' category, which becomes the root; no row is highlighted.
    EXPECT_EQ(page.Model().Root(), Find<TNode>(3430));
    EXPECT_EQ(page.Model().Style(), Find<TProductStyle>(3));
    EXPECT_EQ(Texts(page.Model().Rows()), QStringList{QStringLiteral("Calendario sencillo")});
    EXPECT_TRUE(page.NextButton()->isVisibleTo(&page));
    // Selecting the category keeps the style.
    page.Model().SelectNode(Find<TNode>(3430));
    EXPECT_EQ(page.Model().Style(), Find<TProductStyle>(3));

    // A member the product does not offer hides the whole category; a leaf without a style is never a row.
    Sql(QStringLiteral("INSERT INTO Nodes (ID, Name, Attributes) VALUES (5020, 'Item', 'Style=1'), (5021, 'Item', NULL)"));
    Sql(QStringLiteral("INSERT INTO NodeMembers (ID, Node, Entity, SequenceNumber) VALUES (5110, 3430, ?, 5), "
                       "(5111, 3426, ?, 20)"),
        {Packed(13, 5020), Packed(13, 5021)});
    FreeResourceInstaller();
    FreeEntityManager();
    InitEntityManager();
    CreateResourceInstaller();
    TSelectStyleModel model(Host, nullptr);
    model.SetProduct(Find<TProduct>(5));
    model.SetRoot(Find<TNode>(3426));
    EXPECT_TRUE(model.Rows().empty());
    EXPECT_FALSE(model.IsVisible(Find<TNode>(3430)));
}


// The style page's picture frame shows the chosen style's node, whose "Cover" names a style: the text of the
// cover with that number (the hard cover's) is not shown for it.
TEST_F(AutoManualTest, TheStylePageShowsNoCoverTextForAStyle) {
    TAssistantSelectStyleFrm page(Host);
    page.resize(1280, 800);
    page.SetProduct(Find<TProduct>(1));
    page.show();
    QApplication::processEvents();
    auto* frame = page.findChild<TAssistantItemFrame*>(QStringLiteral("Frame"));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Node(), nullptr);
    ASSERT_EQ(frame->Node()->ReadAttributeInteger(QStringLiteral("Cover"), 0), 1);
    const QString hardCover = Find<TProductCover>(1)->Description();
    ASSERT_FALSE(hardCover.isEmpty());
    EXPECT_FALSE(frame->Model().Description().contains(hardCover)) << frame->Model().Description().toStdString();
}

}  // namespace
}  // namespace brv
