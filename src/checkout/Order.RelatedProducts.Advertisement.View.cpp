/*
 * Lays out a checkout page with one centred text above a navigation panel, whose two buttons call
 * GoNext and GoPrevious through the page's click handlers.
 */
#include "checkout/Order.RelatedProducts.Advertisement.View.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brv {

TOrderRelatedProductsAdvertisementView::TOrderRelatedProductsAdvertisementView(QWidget* AParent)
    : TOrderStepForm(AParent) {
    setObjectName(QStringLiteral("OrderRelatedProductsAdvertisementView"));
    setWindowTitle(QStringLiteral("Productos complementarios"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    FLabel1 =
        new QLabel(QStringLiteral("Le presentamos otros productos relacionados con su proyecto, que pueden "
                                  "complementarlo y añadirlos en el mismo pedido"),
                   this);
    FLabel1->setObjectName(QStringLiteral("Label1"));
    FLabel1->setWordWrap(true);
    FLabel1->setAlignment(Qt::AlignCenter);
    FLabel1->setContentsMargins(40, 0, 40, 0);
    // The stretch factor of 1 lets the text take the spare height of the page.
    page->addWidget(FLabel1, 1);
    const TNavPanel nav = MakeNavPanel(
        this, QStringLiteral("Continuar"), QStringLiteral("Volver"), [this] { bsSkinButton1Click(); },
        [this] { CancelBtnClick(); });
    // The name is set once the panel exists, since MakeNavPanel creates the button and returns it.
    nav.OkBtn->setObjectName(QStringLiteral("bsSkinButton1"));
}

}  // namespace brv
