/*
 * Turns an order into the text rows of its bill. Build walks the order's works once: a shown work
 * gives one priced row, and for an album work the matching local product code and
 * bill-of-materials rows supply the item codes that PriceMatrix prices in one call. Detail rows
 * under a line come from that price list or from the service prints gathered beforehand. The
 * builder's only state is the PriceMatrix callback, which a caller may replace to answer prices
 * from elsewhere. The totals row goes in last and takes its figures from the order, not from a sum
 * of the rows.
 */
#include "checkout/Order.Sumary.Model.h"

#include "catalog/Entities.ERP.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "checkout/Order.Customize.Model.h"
#include "core/HTTPUtils.h"
#include "core/StringResources.h"
#include "rtl/Format.h"
#include "zuvo/Order.h"

namespace brv {

namespace {

constexpr int kPrintProductFlag = 0x40;

bool IsPrintProduct(TProduct* AProduct) {
    // The mask is tested on its own, so flags of 0x41 count as well as 0x40; a null product simply
    // answers false.
    return AProduct != nullptr && (AProduct->Flags() & kPrintProductFlag) != 0;
}

// The amount is held in ten-thousandths, so 123400 becomes 12.34; dividing by a double keeps the
// fraction.
QString MoneyText(TCurrency AValue) {
    return Format(QStringLiteral("%m"), {static_cast<double>(AValue) / 10000.0});
}

QString MoneyText(const TMoney& AValue) {
    return MoneyText(AValue.Value);
}

// Adds the code once to the comma-separated list.
void AddCode(QStringList& ACodes, const QString& ACode) {
    // An empty code would leave a gap between two commas of the joined list. Codes keep the order
    // in which they were added, so the same album gives the same text again, which the summary
    // page relies on when it looks prices up by that text.
    if (!ACode.isEmpty() && !ACodes.contains(ACode)) {
        ACodes << ACode;
    }
}

}  // namespace

// This default asks for the prices in place, so Build waits for the answer. The summary page puts
// in a callback of its own before each build.
TBillBuilder::TBillBuilder() : PriceMatrix([](const QString& ACodes) { return GetPriceMatrix(ACodes); }) {}

TLocalProductCode* TBillBuilder::FindLocalProductCode(TCustomAlbumWork& AWork) {
    if (TProduct* product = AWork.Product()) {
        // The prefix picks the free function, since the plain name would find this member. A work
        // without a product and a product without a matching code both end in the exception below,
        // so callers can use the result without a null check.
        if (TLocalProductCode* code = brv::FindLocalProductCode(product->LocalProductCodes(), WorkChoice(AWork))) {
            return code;
        }
    }
    throw Exception(QStringLiteral("LocalProductCode not exists"));
}

std::vector<TBOM*> TBillBuilder::GetBOMItems(TCustomAlbumWork& AWork) {
    std::vector<TBOM*> result;
    TProduct* product = AWork.Product();
    if (product == nullptr) {
        return result;
    }
    // The query narrows by product only; BOMRowApplies then decides row by row whether the work's
    // own values match.
    for (TBOM* row : CatalogueManager->List<TBOM>(QStringLiteral("Product=?"), {product->ID()})) {
        if (BOMRowApplies(*row, AWork)) {
            result.push_back(row);
        }
    }
    return result;
}

TBill TBillBuilder::Build(TOrder& AOrder) {
    TBill bill;
    bill.CustomerName = AOrder.CustomerFirstName();
    // The space goes in only between two names that are both present, so a customer with a single
    // name gets no stray blank.
    if (!AOrder.CustomerFirstName().isEmpty() && !AOrder.CustomerLastName().isEmpty()) {
        bill.CustomerName += QLatin1Char(' ');
    }
    bill.CustomerName += AOrder.CustomerLastName();
    // An order exported for a shop has no number yet: no number is named.
    if (!AOrder.EnvelopeNumber().isEmpty()) {
        bill.Info = Format(GetResourceString(5767), {AOrder.EnvelopeNumber()});
    }

    // Service prints are held among the frame works, not the works, so they are gathered before
    // the main loop, which picks out those of each line by work number.
    TSUMServicePrintWork prints;
    for (int i = 0; i < AOrder.FrameWorks().Count(); ++i) {
        if (auto* print = dynamic_cast<TServicePrintWork*>(AOrder.FrameWorks().Get(i))) {
            prints.Add(*print);
        }
    }
    const auto row = [&bill](const QString& AText, int AQuantity, const QString& AAmount) {
        bill.Rows.push_back(
            TBillRow{{AText, AQuantity != 0 ? QString::number(AQuantity) : QString(), AAmount}});
    };

    for (int i = 0; i < AOrder.Works().Count(); ++i) {
        TWork* work = AOrder.Works().Get(i);
        // Skipping a work here affects the rows only; the totals are read from the order as they
        // stand.
        if (dynamic_cast<TPrintEnvelopeWork*>(work) != nullptr ||
            dynamic_cast<TManualValidationWork*>(work) != nullptr) {
            continue;
        }
        const QString description = work->LocalProductDescription().isEmpty() ? work->LocalProductCode()
                                                                             : work->LocalProductDescription();
        row(description, work->Quantity(), MoneyText(work->Price()));
        auto* album = dynamic_cast<TCustomAlbumWork*>(work);
        if (album == nullptr) {
            continue;
        }
        // This may throw, which ends the whole build: no partial bill is returned.
        TLocalProductCode* code = FindLocalProductCode(*album);
        const std::vector<TBOM*> bom = GetBOMItems(*album);
        QStringList codes;
        AddCode(codes, code->ITEMID());
        for (const TBOM* item : bom) {
            AddCode(codes, item->ITEMID());
        }
        // The breakdown (only with bill-of-materials rows): the code's own material and those of the priced
        // rows. Their items are asked for too, so that a material whose item differs from its row's is still
        // priced.
        const std::vector<TERPMaterial*> materials =
            bom.empty() ? std::vector<TERPMaterial*>() : ChargedMaterials(*code, bom);
        for (const TERPMaterial* material : materials) {
            AddCode(codes, material->ITEMID());
        }
        // One call for each album line, even when there is no breakdown to price. Codes A, B and A
        // again are asked for as "A,B".
        const TPriceItemList matrix = PriceMatrix(codes.join(QLatin1Char(',')));
        // The breakdown rows are details of the line above (indented, as the print sizes are): each is charged
        // as the work was, so the line holds their sum, and the total counts the line only.
        for (const TERPMaterial* material : materials) {
            const TCurrency price = ChargedMaterialPrice(*material, work->Quantity(), matrix,
                                                         AOrder.TaxIncludedFlag(), work->TaxType());
            row(QStringLiteral("\t") + material->ITEMNAME(), work->Quantity(), MoneyText(price));
        }
        if (IsPrintProduct(album->Product())) {
            for (int p = 0; p < prints.Count(); ++p) {
                const TSUMServicePrintWorkItem* line = prints.Get(p);
                // The gathered prints are those of the whole order, so the ones of other works are
                // passed over.
                if (line->WorkNumber != work->WorkNumber()) {
                    continue;
                }
                TProductPaperSize* size = album->Product()->PaperSizes().Locate(
                    line->PrintLength, line->PrintAspectRatio, line->ImageFillFlag);
                // A paper size's name is a caption template: the line's own sizes fill it in.
                const QString text = size != nullptr
                                         ? GetPaperSizeCaption(size, line->PrintWidth, line->PrintLength)
                                         : FormatPaperSizeCaption(QStringLiteral("%1 x %2 cm"), line->PrintWidth,
                                                                  line->PrintLength);
                // The print's quantity is shown but its amount stays empty, as the price stands on
                // the line above.
                row(QStringLiteral("\t") + text, line->Quantity, QString());
            }
        }
    }
    if (!AOrder.HandlingCharge().IsZero()) {
        row(QStringLiteral("Gastos de manipulacion"), 0, MoneyText(AOrder.HandlingCharge()));
    }
    // With tax included, only the right-hand cell is filled. Otherwise the cells hold the price,
    // the tax and their sum: 100 and 21 give 121. Nothing may be added after this row, because the
    // page treats the last row as the totals.
    if (AOrder.TaxIncludedFlag()) {
        bill.Rows.push_back(
            TBillRow{{QString(), QString(), Format(GetResourceString(5768), {AOrder.Price().ToDouble()})}});
    } else {
        bill.Rows.push_back(TBillRow{
            {Format(GetResourceString(5769), {AOrder.Price().ToDouble()}),
             Format(GetResourceString(5770), {AOrder.TaxDescription(), AOrder.TaxAmount().ToDouble()}),
             Format(GetResourceString(5771), {(AOrder.Price() + AOrder.TaxAmount()).ToDouble()})}});
    }
    return bill;
}

}  // namespace brv
