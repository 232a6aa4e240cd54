// The offers of an optional product and of a gift box: texts, prices for the quantity, at most two boxes,
// the box a Yes button gives, and an offer without a picture.
// labels: customize
#include "CheckoutFixture.h"
#include "catalog/Entities.ERP.h"
#include "catalog/Products.h"
#include "checkout/Order.Giftbox.View.h"
#include "checkout/Order.Option.View.h"
#include "core/StringResources.h"
#include "rtl/Format.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Runs the two offer dialogs without a user and checks what they show and what they hand back.
// Each test sets Script, which receives the dialog, reads its widgets or presses a button, and
// returns the modal result. Execute then returns that result and, on Yes, puts the chosen entity
// in its last argument. The constructor fills the catalogue tables and Prices, which the tests
// pass to Execute by address.
class OfferDialogs : public TCheckoutTest {
protected:
    OfferDialogs() {
        Sql(QStringLiteral("INSERT INTO Products (ID, Name) VALUES (925, 'Libro')"));
        Sql(QStringLiteral(
            "INSERT INTO ERPMaterials (ID, ITEMID, ITEMNAME) VALUES (8233, 'CAJA-N', 'Caja negra'),"
            " (8234, 'CAJA-C', 'Caja color'), (9500, 'TAZA', 'Taza')"));
        Sql(
            QStringLiteral("INSERT INTO RelatedMaterials (ID, Product, ERPMaterial, SequenceNumber) VALUES"
                           " (9901, 925, 8234, 1), (9902, 925, 8233, 2), (9903, 925, 9500, 3)"));
        // Prices are in ten-thousandths and count per piece: 25000 for three pieces is 7.5, and
        // 70000 for two boxes is 14.
        Prices = {{QStringLiteral("07103"), 1, 25000, 1},
                  {QStringLiteral("CAJA-N"), 1, 60000, 1},
                  {QStringLiteral("CAJA-C"), 1, 70000, 1}};
    }
    // The colour box comes first, then the black one, then the mug, which has no entry in Prices.
    // The dialog's columns follow this order.
    std::vector<TCustomEntity*> Related() {
        std::vector<TCustomEntity*> items;
        for (int id : {9901, 9902, 9903}) {
            items.push_back(Find<TRelatedMaterial>(id));
        }
        return items;
    }
    static QString Money(double AValue) { return Format(QStringLiteral("%m"), {AValue}); }
    TPriceItemList Prices;
};

TEST_F(OfferDialogs, AnOptionIsOfferedAtItsPriceForTheQuantityEvenWithoutAPicture) {
    QString question, description;
    bool hasPicture = true;
    Script = [&](QDialog& ADialog) {
        auto& offer = dynamic_cast<TOrderOptionView&>(ADialog);
        question = offer.QuestionLabel()->text();
        description = offer.DescriptionLabel()->text();
        hasPicture = !offer.Image1()->pixmap().isNull();
        return int(mrYes);
    };
    TCustomEntity* item = nullptr;
    EXPECT_EQ(TOrderOptionView::Execute({Find<TProductOption>(2)}, 3, &Prices, item), mrYes);
    EXPECT_EQ(item, Find<TProductOption>(2));
    EXPECT_EQ(question, GetResourceString(16468));
    EXPECT_EQ(description, QString(GetResourceString(16463)).replace(QStringLiteral("[PRICE]"), Money(7.5)));
    EXPECT_FALSE(hasPicture) << "the catalogue has no picture for it; the offer shows all the same";

    Script = [](QDialog&) { return int(mrNo); };
    // Cleared again because the Yes above left the option in it; otherwise the null check below
    // would prove nothing.
    item = nullptr;
    EXPECT_EQ(TOrderOptionView::Execute({Find<TProductOption>(2)}, 3, &Prices, item), mrNo);
    EXPECT_EQ(item, nullptr);
}

TEST_F(OfferDialogs, TwoBoxesAtMostAndTheSecondYesGivesTheSecond) {
    int shownBoxes = 0;
    QString description, firstPrice;
    Script = [&](QDialog& ADialog) {
        auto& offer = dynamic_cast<TOrderGiftboxView&>(ADialog);
        // isHidden is true only for a widget hidden on purpose, so this counts the columns even
        // when the dialog itself is not on screen.
        shownBoxes = int(!offer.YesButton(1)->isHidden()) + int(!offer.YesButton(2)->isHidden());
        description = offer.DescriptionLabel()->text();
        firstPrice = offer.PriceLabel(1)->text();
        EXPECT_EQ(offer.Label(1)->text(), QStringLiteral("Caja regalo Brevane color"));
        EXPECT_EQ(offer.Label(2)->text(), QStringLiteral("Caja regalo Brevane negra"));
        // The click sets the dialog's own result, which Script passes on, so the Yes comes from
        // the button and not from the test.
        offer.YesButtonClick(offer.YesButton(2));
        return offer.result();
    };
    TCustomEntity* item = nullptr;
    EXPECT_EQ(TOrderGiftboxView::Execute(Related(), 2, &Prices, item), mrYes);
    EXPECT_EQ(shownBoxes, 2);
    // The offers go in as related materials, but what comes out is the ERP material behind the
    // chosen one: 9902 leads to 8233.
    EXPECT_EQ(item, Find<TERPMaterial>(8233));
    EXPECT_EQ(firstPrice, Money(14));
    EXPECT_EQ(description, QString(GetResourceString(16462)).replace(QStringLiteral("[PRICE]"), Money(12)))
        << "the price of the last box shown";
}

TEST_F(OfferDialogs, OneBoxLeavesNoEmptyColumn) {
    bool secondHidden = false;
    Script = [&](QDialog& ADialog) {
        auto& offer = dynamic_cast<TOrderGiftboxView&>(ADialog);
        secondHidden = offer.YesButton(2)->isHidden() && offer.Label(2)->isHidden();
        return int(mrNo);
    };
    TCustomEntity* item = nullptr;
    // Only the black box is offered, so it takes the first column and the second must lose both
    // its button and its label.
    EXPECT_EQ(TOrderGiftboxView::Execute({Find<TRelatedMaterial>(9902)}, 1, &Prices, item), mrNo);
    EXPECT_TRUE(secondHidden);
    EXPECT_EQ(item, nullptr);
}

}  // namespace
}  // namespace brv
