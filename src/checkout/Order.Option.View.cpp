/*
 * Works out how an optional product is presented, shows it in a Yes or No dialog, and supplies the
 * helpers and the Prepare step that the gift box dialog uses as well. OptionOffer maps an item to
 * text ids, a picture id and a price; FormShow turns these into the labels' contents through
 * PriceDescription and FileResourceImage. Prepare must run before the dialog is executed, since it
 * stores what FormShow reads. The answer travels back in FItem.
 */
#include "checkout/Order.Option.View.h"

#include "catalog/Entities.ERP.h"
#include "catalog/Products.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"

#include <QImageReader>
#include <QLabel>
#include <QPushButton>

namespace brv {

// The item's class is tried first, then its ID. A null item fails both casts and yields the
// default offer, all zeros, as does a product option other than 2 or 3 or a related material
// without an ERP material.
TOptionOffer OptionOffer(TCustomEntity* AItem, int AQuantity, const TPriceItemList* APriceMatrix) {
    TOptionOffer offer;
    if (auto* option = dynamic_cast<TProductOption*>(AItem)) {
        if (option->ID() == 2 || option->ID() == 3) {
            offer.Question = 16468;
            offer.Picture = 48448;
            offer.Description = 16463;
            // Product options are priced by fixed item codes: ID 2 by 07103, ID 3 by 07165.
            offer.Price = GetItemPrice(option->ID() == 2 ? QStringLiteral("07103") : QStringLiteral("07165"),
                                       AQuantity, APriceMatrix);
        }
    } else if (auto* related = dynamic_cast<TRelatedMaterial*>(AItem)) {
        if (TERPMaterial* material = related->ERPMaterial()) {
            // The row ID picks the texts and picture, while the price is looked up by ITEMID; the
            // two are different keys.
            const int id = material->ID();
            if (id == 3673 || id == 8233 || id == 8234) {
                offer.Question = 16467;
                offer.Picture = 48447;
                offer.Description = 16462;
            }
            offer.Price = GetItemPrice(material->ITEMID(), AQuantity, APriceMatrix);
        }
    }
    return offer;
}

QString PriceDescription(const QString& AText, TCurrency APrice) {
    QString text = AText;
    // The amount is held in ten-thousandths, so 99500 is formatted as 9.95. The replacement works
    // on the local copy and leaves AText as it was.
    return text.replace(QStringLiteral("[PRICE]"),
                        Format(QStringLiteral("%m"), {static_cast<double>(APrice) / 10000.0}));
}

QImage FileResourceImage(int AID) {
    TFileResource* resource = CatalogueManager->Find<TFileResource>(AID);
    if (resource == nullptr) {
        WriteLogFmt(QStringLiteral("No existe el archivo del catálogo %d"), {AID}, 1);
        return QImage();
    }
    QImageReader reader(resource->FileName());
    // Applies the orientation stored in the image's metadata, so a photo taken sideways comes out
    // upright.
    reader.setAutoTransform(true);
    return reader.read();
}

TOrderOptionView::TOrderOptionView(QWidget* AParent) : TOrderOfferDialog(AParent) {
    setObjectName(QStringLiteral("OrderOptionView"));
    setWindowTitle(QStringLiteral("Producto opcional"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetClientSize(520, 380);
    FQuestionLabel =
        MakeLabel(QStringLiteral("QuestionLabel"), QStringLiteral("¿Deseas añadir una Caja para regalo?"),
                  QRect(10, 12, 500, 28));
    FQuestionLabel->setAlignment(Qt::AlignCenter);
    QFont bold = FQuestionLabel->font();
    bold.setBold(true);
    FQuestionLabel->setFont(bold);
    FQuestionLabel->setTextFormat(Qt::PlainText);
    FImage1 = MakeLabel(QStringLiteral("Image1"), QString(), QRect(20, 50, 200, 240));
    FImage1->setAlignment(Qt::AlignCenter);
    FDescriptionLabel = MakeLabel(QStringLiteral("DescriptionLabel"), QString(), QRect(236, 50, 264, 240));
    FDescriptionLabel->setTextFormat(Qt::RichText);
    FDescriptionLabel->setWordWrap(true);
    FDescriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FNoButton = MakeButton(QStringLiteral("NoButton"), QStringLiteral("No, seguir con el envío"),
                           QRect(40, 320, 210, 34));
    FYesButton = MakeButton(QStringLiteral("YesButton"), QStringLiteral("Si, añadir el producto"),
                            QRect(270, 320, 210, 34));
    SetModalResult(FNoButton, mrNo);
    // Yes can close the dialog directly, because FormShow has already settled which item FItem
    // holds.
    SetModalResult(FYesButton, mrYes);
    LoadSkin();
}

int TOrderOptionView::Execute(const std::vector<TCustomEntity*>& AItems, int AQuantity,
                              const TPriceItemList* APriceMatrix, TCustomEntity*& AItem) {
    return ExecuteOffer<TOrderOptionView>(AItems, AQuantity, APriceMatrix, AItem);
}

void TOrderOfferDialog::Prepare(const std::vector<TCustomEntity*>& AItems, int AQuantity,
                                const TPriceItemList* APriceMatrix, TCustomEntity* AItem) {
    FItems = AItems;
    FPriceMatrix = APriceMatrix;
    FQuantity = AQuantity;
    FItem = AItem;
    // Comes last: the override reads the four fields set above, and the option dialog may still
    // replace a null FItem.
    FormShow();
}

void TOrderOptionView::FormShow() {
    if (FItem == nullptr && !FItems.empty()) {
        // Besides choosing what is shown, this sets what Yes returns: a caller that passed a null
        // AItem gets the first item back. When the list is empty too, FItem stays null and the
        // constructor's question remains.
        FItem = FItems.front();
    }
    const TOptionOffer offer = OptionOffer(FItem, FQuantity, FPriceMatrix);
    if (offer.Question != 0) {
        FQuestionLabel->setText(GetResourceString(offer.Question));
    }
    // An item without a picture is offered all the same.
    const QImage picture = offer.Picture != 0 ? FileResourceImage(offer.Picture) : QImage();
    // An empty pixmap clears the label; a real picture is scaled to fit 200 x 240 with its
    // proportions kept.
    FImage1->setPixmap(picture.isNull()
                           ? QPixmap()
                           : QPixmap::fromImage(picture.scaled(FImage1->size(), Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation)));
    if (offer.Description != 0) {
        FDescriptionLabel->setText(PriceDescription(GetResourceString(offer.Description), offer.Price));
    }
}

}  // namespace brv
