/*
 * Shows the card of a chosen shop and saves an order that is collected there. The base picker
 * handles the choice, and this class adds a picture and an HTML card and supplies the saving step.
 * Since nothing is shipped, SaveOrder removes the shipping work and asks for no price.
 */
#include "checkout/OrderAtShop.h"

#include "checkout/Order.Option.View.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "skin/SkinInterface.h"
#include "zuvo/Order.h"

#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace brv {

TOrderAtShopView::TOrderAtShopView(QWidget* AParent)
    : TOrderAtPickerView(0, true, TOrderAtNavPanel::ocShop, AParent) {
    setObjectName(QStringLiteral("OrderAtShopView"));
    WriteLog(QStringLiteral("TOrderAtShopDlg.FormCreate()"), 0);
    Heading()->setText(QStringLiteral("Buscar tienda más cercana"));
    ListHeading()->setText(QStringLiteral("Tiendas Dunmarro"));
    FImage1 = new QLabel(this);
    FImage1->setObjectName(QStringLiteral("Image1"));
    FImage1->setAlignment(Qt::AlignCenter);
    FImage1->setFixedHeight(90);
    CardColumn()->addWidget(FImage1);
    FTimeTable = new QTextBrowser(this);
    FTimeTable->setObjectName(QStringLiteral("TimeTable"));
    FTimeTable->setReadOnly(true);
    // Keeps a clicked link from replacing the card with another document.
    FTimeTable->setOpenLinks(false);
    FTimeTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CardColumn()->addWidget(FTimeTable, 1);
    // Set up once.
    if (SkinInterface != nullptr) {
        SkinInterface->Load(this);
    }
    setWindowTitle(QStringLiteral("Recogida en tienda"));
    const QImage picture = FileResourceImage(59914);
    // If the picture can't be loaded the label stays blank. Otherwise it is scaled to the label's
    // fixed height with its proportions kept: 300 x 180 becomes 150 x 90.
    if (!picture.isNull()) {
        FImage1->setPixmap(QPixmap::fromImage(picture.scaledToHeight(90, Qt::SmoothTransformation)));
    }
}

TOrderAtShopView::~TOrderAtShopView() {
    WriteLog(QStringLiteral("TOrderAtShopDlg.FormDestroy()"), 0);
}

void TOrderAtShopView::ShowDealerCard(TDealer* ADealer) {
    if (ADealer == nullptr) {
        // With no shop selected the card is emptied, whereas the pick-up point page keeps its last
        // texts.
        FTimeTable->clear();
        return;
    }
    FTimeTable->setHtml(ShopCardHTML(ADealer, CityField()->currentIndex() < 0));
}

bool TOrderAtShopView::SaveOrder(const TRequestStarter&) {
    TOrder& order = *Order();
    order.SetEnvelopeNumber(FEnvelope.Number());
    // The home or pick-up point page may have appended a shipping work earlier in the same
    // checkout; left in place, it would still mark the order for delivery.
    order.RemoveShippingWork();
    order.Refresh();
    // No request is started, so the starter goes unused and the checkout can move on at once.
    return true;
}

}  // namespace brv
