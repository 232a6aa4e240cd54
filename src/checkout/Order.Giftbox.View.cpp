/*
 * Builds and runs a dialog with two columns for gift boxes and hands the chosen one back to the
 * caller. Execute goes through ExecuteOffer, which creates the dialog, has Prepare store the
 * items, quantity and prices and call FormShow, and then runs it. FormShow fills a column for each
 * related material it accepts and keeps the material's row ID in that column's Yes button.
 * YesButtonClick turns this ID back into a material in FItem, which ExecuteOffer copies to the
 * caller's AItem when the result is mrYes.
 */
#include "checkout/Order.Giftbox.View.h"

#include "catalog/Entities.ERP.h"
#include "catalog/Products.h"
#include "checkout/Order.Option.View.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"

#include <QLabel>
#include <QPushButton>

namespace brv {

namespace {

// Links a Yes button to its material: FormShow writes this property and YesButtonClick reads it,
// so both must use the same name.
const char* const TagProperty = "Tag";

}  // namespace

TOrderGiftboxView::TOrderGiftboxView(QWidget* AParent) : TOrderOfferDialog(AParent) {
    setObjectName(QStringLiteral("OrderGiftboxView"));
    setWindowTitle(QStringLiteral("Producto opcional"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetClientSize(560, 470);
    FQuestionLabel = MakeLabel(QStringLiteral("QuestionLabel"), QString(), QRect(10, 12, 540, 28));
    FQuestionLabel->setAlignment(Qt::AlignCenter);
    FQuestionLabel->setTextFormat(Qt::PlainText);
    QFont bold = FQuestionLabel->font();
    bold.setBold(true);
    FQuestionLabel->setFont(bold);
    const QString names[] = {QStringLiteral("Caja regalo Brevane color"),
                             QStringLiteral("Caja regalo Brevane negra")};
    for (int i = 0; i < 2; ++i) {
        // The columns start at x = 30 and 290 and are 240 wide, so the second ends at 530 in the
        // 560 wide window.
        const int left = 30 + i * 260;
        const QString n = QString::number(i + 1);
        FImage[i] = MakeLabel(QStringLiteral("Image") + n, QString(), QRect(left, 50, 240, 200));
        FImage[i]->setAlignment(Qt::AlignCenter);
        FLabel[i] = MakeLabel(QStringLiteral("Label") + n, names[i], QRect(left, 256, 240, 22));
        FLabel[i]->setTextFormat(Qt::PlainText);
        FPriceLabel[i] = MakeLabel(QStringLiteral("PriceLabel") + n, QString(), QRect(left, 280, 240, 22));
        FPriceLabel[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FYesButton[i] = MakeButton(QStringLiteral("YesButton") + n, QStringLiteral("Si, añadir el producto"),
                                   QRect(left + 20, 308, 200, 32));
        FYesButton[i]->setProperty(TagProperty, 0);
        QPushButton* button = FYesButton[i];
        connect(button, &QPushButton::clicked, this, [this, button] { YesButtonClick(button); });
    }
    FDescriptionLabel = MakeLabel(QStringLiteral("DescriptionLabel"), QString(), QRect(30, 350, 500, 56));
    FDescriptionLabel->setTextFormat(Qt::RichText);
    FDescriptionLabel->setWordWrap(true);
    FNoButton = MakeButton(QStringLiteral("NoButton"), QStringLiteral("No, seguir con el envío"),
                           QRect(175, 420, 210, 34));
    // No can close the dialog with a preset result; a Yes has to set FItem first, so its button
    // goes through YesButtonClick instead.
    SetModalResult(FNoButton, mrNo);
    LoadSkin();
}

int TOrderGiftboxView::Execute(const std::vector<TCustomEntity*>& AItems, int AQuantity,
                               const TPriceItemList* APriceMatrix, TCustomEntity*& AItem) {
    return ExecuteOffer<TOrderGiftboxView>(AItems, AQuantity, APriceMatrix, AItem);
}

void TOrderGiftboxView::FormShow() {
    FQuestionLabel->setText(GetResourceString(16467));
    int shown = 0;
    TCurrency lastPrice = 0;
    for (TCustomEntity* item : FItems) {
        auto* related = dynamic_cast<TRelatedMaterial*>(item);
        // An item that is no related material takes up no column; once both columns are filled,
        // the remaining items are passed over.
        if (related == nullptr || shown == 2) {
            continue;
        }
        TERPMaterial* material = related->ERPMaterial();
        // The column is the count before the increment: 0 for the first box, 1 for the second. A
        // related material without an ERP material takes a column too, keeping the name set in the
        // constructor.
        const int box = shown++;
        const TCurrency price =
            material != nullptr ? GetItemPrice(material->ITEMID(), FQuantity, FPriceMatrix) : 0;
        lastPrice = price;
        QImage picture;
        if (material != nullptr) {
            const std::vector<TEntityImage*> images = CatalogueManager->List<TEntityImage>(
                QStringLiteral("Entity=? AND (Flags & 2)<>0"), {CatalogueManager->GetEntityID(material)});
            if (!images.empty() && images.front()->FileResource() != nullptr) {
                picture = FileResourceImage(images.front()->FileResource()->ID());
            }
            // The chain's two branded boxes by their names; any other box by its material's name, as the bill
            // names the line it adds.
            if (material->ID() == 8233) {
                FLabel[box]->setText(QStringLiteral("Caja regalo Brevane negra"));
            } else if (material->ID() == 8234) {
                FLabel[box]->setText(QStringLiteral("Caja regalo Brevane color"));
            } else {
                FLabel[box]->setText(material->ITEMNAME());
            }
        }
        // The picture is fitted into the label without distortion: 480 x 400 becomes 240 x 200,
        // 480 x 200 becomes 240 x 100.
        FImage[box]->setPixmap(
            picture.isNull() ? QPixmap()
                             : QPixmap::fromImage(picture.scaled(FImage[box]->size(), Qt::KeepAspectRatio,
                                                                 Qt::SmoothTransformation)));
        FPriceLabel[box]->setText(Format(QStringLiteral("%m"), {static_cast<double>(price) / 10000.0}));
        FYesButton[box]->setProperty(TagProperty, material != nullptr ? material->ID() : 0);
    }
    // A column without a box is not shown: its Yes would add nothing.
    for (int box = 0; box < 2; ++box) {
        // With one box, shown is 1: column 0 is visible and column 1 hidden.
        const bool used = box < shown;
        FImage[box]->setVisible(used);
        FLabel[box]->setVisible(used);
        FPriceLabel[box]->setVisible(used);
        FYesButton[box]->setVisible(used);
    }
    // One text serves both columns and takes the price of the last one filled: after boxes at
    // 120000 and 150000 it shows the amount for 150000.
    FDescriptionLabel->setText(PriceDescription(GetResourceString(16462), lastPrice));
}

// FItem must be set before done, because ExecuteOffer reads it once the dialog has ended with
// mrYes.
void TOrderGiftboxView::YesButtonClick(QPushButton* AButton) {
    FItem = CatalogueManager->Find<TERPMaterial>(AButton->property(TagProperty).toInt());
    done(mrYes);
}

}  // namespace brv
