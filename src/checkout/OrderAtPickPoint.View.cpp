/*
 * Shows the details of a chosen pick-up point and writes an order to be delivered there. The
 * constructor adds its labels to the card column of the base picker, and ShowDealerCard fills them
 * for a selected point. SaveOrder combines two sources: the point's number and name from the page,
 * and the recipient's name and address from the order's customer. It ends in QueryPriceShipping,
 * whose answer decides whether the checkout moves on.
 */
#include "checkout/OrderAtPickPoint.View.h"

#include "catalog/Entities.h"
#include "dunmarro/maindefs.h"
#include "skin/SkinInterface.h"
#include "zuvo/Order.h"

#include <QLabel>
#include <QVBoxLayout>

namespace brv {

TOrderAtPickPointView::TOrderAtPickPointView(QWidget* AParent)
    : TOrderAtPickerView(8, false, TOrderAtNavPanel::ocPickPoint, AParent) {
    setObjectName(QStringLiteral("OrderAtPickPointView"));
    Heading()->setText(QStringLiteral("Buscar Punto Pack más cercano"));
    ListHeading()->setText(QStringLiteral("Punto Pack"));
    FInfo = new QLabel(this);
    FInfo->setObjectName(QStringLiteral("HTMLabel1"));
    // Rich text is for the fixed paragraphs below. The two labels with dealer data are set to
    // plain text, so characters such as < in a name appear as they are.
    FInfo->setTextFormat(Qt::RichText);
    FInfo->setWordWrap(true);
    FInfo->setText(QStringLiteral(
        "<p><b>Punto Pack</b></p>"
        "<p>PuntoPack es una red de 2.000 comercios donde puedes recoger tus pedidos.</p>"
        "<p>Recibes un email cuando ya puedes pasar a recoger tu pedido por el comercio.</p>"));
    CardColumn()->addWidget(FInfo);
    FNameLabel = new QLabel(this);
    FNameLabel->setObjectName(QStringLiteral("NameLabel"));
    FNameLabel->setTextFormat(Qt::PlainText);
    QFont name(QStringLiteral("Calibri"));
    name.setPointSize(12);
    name.setBold(true);
    FNameLabel->setFont(name);
    FNameLabel->setStyleSheet(QStringLiteral("color: #CC0000;"));
    CardColumn()->addWidget(FNameLabel);
    FLabel4 = new QLabel(this);
    FLabel4->setObjectName(QStringLiteral("Label4"));
    FLabel4->setTextFormat(Qt::PlainText);
    FLabel4->setWordWrap(true);
    FLabel4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont text(QStringLiteral("Calibri"));
    text.setPointSize(9);
    FLabel4->setFont(text);
    CardColumn()->addWidget(FLabel4, 1);
    // Set up once.
    if (SkinInterface != nullptr) {
        SkinInterface->Load(this);
    }
    setWindowTitle(QStringLiteral("Recogida en un Punto Pack"));
    // Cleared after the skin is loaded, so the card starts empty whatever text the skin may have
    // set.
    FNameLabel->clear();
    FLabel4->clear();
    // A province list left without a choice is marked.
    connect(StateOrProvinceField(), &QComboBox::currentIndexChanged, this, [this](int AIndex) {
        // An index of -1 means no province is chosen and turns the text red; 0 or higher restores
        // the empty style sheet. The signal comes with a change, so an untouched list is not
        // marked.
        StateOrProvinceField()->setStyleSheet(AIndex < 0 ? QStringLiteral("color: red;") : QString());
    });
}

void TOrderAtPickPointView::ShowDealerCard(TDealer* ADealer) {
    // Without a point the labels keep the last one's texts.
    if (ADealer == nullptr) {
        return;
    }
    FNameLabel->setText(ADealer->Name());
    // The second argument is true while no town is selected, that is, when the current index is
    // -1.
    FLabel4->setText(PickPointText(ADealer, CityField()->currentIndex() < 0));
}

bool TOrderAtPickPointView::SaveOrder(const TRequestStarter& AStart) {
    TOrder& order = *Order();
    const QString address = order.CustomerAddressLine1();
    QString line1, line2, line3;
    // The address is split and joined again as a test: if the result differs from the original,
    // the three lines could not hold it all. Doing this first means the exception leaves the
    // envelope number and shipping work untouched.
    SplitAddress(address, line1, line2, line3);
    if (JoinAddress(line1, line2, line3) != address) {
        throw Exception(QStringLiteral("La dirección del cliente es demasiado larga para el envío"));
    }
    order.SetEnvelopeNumber(FEnvelope.Number());
    TShippingWork* work = order.AppendShippingWork();
    // Number and name identify the point, while the address fields below remain the customer's
    // own.
    work->SetDealerNumber(FDealerNumber);
    work->SetDealerName(FDealerName);
    work->SetFirstName(order.CustomerFirstName());
    work->SetLastName(order.CustomerLastName());
    work->SetAddress(address);
    work->SetCity(order.CustomerCity());
    work->SetStateorProvince(order.CustomerStateorProvince());
    work->SetCountryCode(order.CustomerCountryCode());
    work->SetPostalCode(order.CustomerPostalCode());
    work->SetTelephoneNumber(order.CustomerTelephoneNumber());
    // Must be set before the work goes to the price query in the return statement.
    work->SetShippingMethod(FShippingMethod);
    return QueryPriceShipping(*work, AStart);
}

bool TOrderAtPickPointView::QueryPriceShipping(TShippingWork& AWork, const TRequestStarter& AStart) {
    WriteLog(QStringLiteral(">>> TOrderAtPickPointFrm.QueryPriceShipping()"), 0);
    // Asks with the page's country and postal code, not those in the work, which are the
    // customer's. The continuation just returns true because nothing is left to do once the price
    // is in.
    return QueryShippingPrice(AWork, FCountryCode, FPostalCode, FShippingMethod, AStart, [] { return true; });
}

}  // namespace brv
