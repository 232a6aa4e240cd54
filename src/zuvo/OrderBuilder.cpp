/*
 * Turns an album and its product into the works of an order. BuildOrder copies the dealer's
 * settings, adds one main work picked by work type, fills it from the album and, for prints and
 * gifts, derives a frame work from it for each sheet while summing the quantities back into the
 * main work. The order of steps matters: the main work must be filled before it is copied, and the
 * work counter must be raised before an extra sale work asks for the next number. Nothing here
 * sets prices or calls Refresh.
 */
#include "zuvo/OrderBuilder.h"

#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"

namespace brv {

namespace {

// Product flag: one frame work and one quantity per print.
constexpr int kPrintsProduct = 0x40;

// Turns an ID stored in the album into the catalogue's object. CatalogueManager is used unchecked,
// so it must exist before an order is built.
template <class T>
T* Entity(int AID) {
    return CatalogueManager->Find<T>(AID);
}

void FillAlbumWork(TCustomAlbumWork& AWork, TAlbum& AAlbum, TProduct& AProduct) {
    AWork.SetProduct(&AProduct);
    AWork.SetPaperSize(Entity<TProductPaperSize>(AAlbum.PaperSize()));
    AWork.SetCover(Entity<TProductCover>(AAlbum.CoverID()));
    AWork.SetColor(Entity<TProductColor>(AAlbum.ColorID()));
    AWork.SetCanvasFrame(Entity<TProductCanvasFrame>(AAlbum.CanvasFrameID()));
    AWork.SetFold(Entity<TLeafletFold>(AAlbum.FoldID()));
    AWork.SetOptionA(Entity<TProductOption>(AAlbum.OptionA()));
    // A product with exactly one surface imposes it: if that surface has ID 4, the work gets 4
    // even when the album says 2. With none or several, the album's choice stands.
    const auto& surfaces = AProduct.PaperSurfaces();
    AWork.SetPaperSurface(surfaces.size() == 1 && surfaces.front() != nullptr ? surfaces.front()->ID()
                                                                              : AAlbum.PaperSurface());
    AWork.SetNumberOfPages(AAlbum.NumberOfPages());
}

void InvalidProduct() {
    throw EInvalidProduct(QStringLiteral("Invalid product"));
}

// Makes one frame work per sheet as a copy of AMain, then overwrites what differs by sheet.
// AMain's quantity grows during the loop, so each copy's quantity is set after Assign and before
// it is added to the sum.
void AddPrintFrameWorks(TOrder& AOrder, TServicePrintWork& AMain, TAlbum& AAlbum, TProduct& AProduct) {
    const bool prints = (AProduct.Flags() & kPrintsProduct) != 0;
    TSheetList* sheets = AAlbum.Sheets();
    for (int i = 0; i < sheets->Count(); ++i) {
        TSheet* sheet = sheets->Get(i);
        auto owned = std::make_unique<TServicePrintWork>();
        TServicePrintWork& work = *owned;
        work.SetParent(&AMain);
        work.Assign(&AMain);
        work.SetPrintLength(sheet->PrintLenght());
        // The list owns the work from here on, and the reference stays usable because only the
        // pointer moved. If the page check below raises, this work remains in FrameWorks.
        AOrder.FrameWorks().Add(std::move(owned));
        if (prints) {
            // Prints need a variable page count in steps of one: 1 to 100 with step 1 passes,
            // while 10 to 10 or a step of 2 raises.
            if (AProduct.NumberOfPagesMin() == AProduct.NumberOfPagesMax() ||
                AProduct.NumberOfPagesMul() != 1) {
                InvalidProduct();
            }
            work.SetQuantity(sheet->QuantityRequested());
            work.SetPrintsRequested(sheet->QuantityRequested());
            // The print's own width: each sheet of a prints product has its own paper, which need not be
            // the album's (whose width the main work keeps).
            work.SetPrintWidth(sheet->PrintWidth());
            work.SetImageFillFlag(sheet->ImageFillFlag());
            work.SetPrintAspectRatio(sheet->PrintAspectRatioPAR());
            work.SetPaperSize(AProduct.PaperSizes().Locate(sheet->PrintLenght(), sheet->PrintAspectRatioPAR(),
                                                           sheet->ImageFillFlag()));
        } else {
            // Here the page count must be fixed and the step 0, the opposite of a prints product.
            if (AProduct.NumberOfPagesMin() != AProduct.NumberOfPagesMax() ||
                AProduct.NumberOfPagesMul() != 0) {
                InvalidProduct();
            }
            // A product fixed at one page counts 1 for each sheet. With a fixed count of 12, each
            // sheet adds 0 to the quantity and 1 to the prints requested.
            work.SetQuantity(AProduct.NumberOfPagesMin() == 1 ? 1 : 0);
            work.SetImageFillFlag(1);
            work.SetPrintAspectRatio(0);
            work.SetPrintsRequested(1);
            work.SetPaperSize(AMain.PaperSize());
        }
        // Sheets asking for 2 and 3 prints add 5 to the main work.
        AMain.SetQuantity(AMain.Quantity() + work.Quantity());
        AMain.SetPrintsRequested(AMain.PrintsRequested() + work.PrintsRequested());
    }
    if (!prints) {
        return;
    }
    // One paper size on every print becomes the main work's; without one, the product's default variant's.
    TProductPaperSize* common = nullptr;
    // Each size is compared with the one before it. A missing size clears the flag for good, so it
    // does not matter that the next size then has nothing to be compared with. The cast in the
    // loop is unchecked: FrameWorks may hold only print works, as it does when the order is new.
    bool same = AOrder.FrameWorks().Count() > 0;
    for (TWork* frame : AOrder.FrameWorks()) {
        TProductPaperSize* size = static_cast<TServicePrintWork*>(frame)->PaperSize();
        if (size == nullptr || (common != nullptr && size != common)) {
            same = false;
        }
        common = size;
    }
    if (same && common != nullptr) {
        AMain.SetPaperSize(common);
    }
    // When the prints differ in size, a size already found from the album stays; the default
    // variant only fills a gap.
    if (AMain.PaperSize() == nullptr) {
        if (TLocalProductCode* code = AProduct.DefaultLocalProductCode()) {
            AMain.SetPaperSize(code->PaperSize());
        }
    }
}

// Every sheet gets the full quantity: two sheets with an order quantity of 3 add 6 to the main
// work.
void AddGiftFrameWorks(TOrder& AOrder, TGiftWork& AMain, TAlbum& AAlbum, TProduct& AProduct) {
    TSheetList* sheets = AAlbum.Sheets();
    for (int i = 0; i < sheets->Count(); ++i) {
        auto work = std::make_unique<TGiftWork>();
        work->SetParent(&AMain);
        work->Assign(&AMain);
        // The quantity the customer chose with the product, or the least the product sells.
        work->SetQuantity(AAlbum.OrderQuantity() > 0 ? AAlbum.OrderQuantity() : AProduct.QuantityMin());
        // Summed before the work is moved into the list, because the pointer is empty afterwards.
        AMain.SetQuantity(AMain.Quantity() + work->Quantity());
        AOrder.FrameWorks().Add(std::move(work));
    }
}

// The gift boxes sold with two products, by colour.
QString ExtraSaleCode(int AProductID, int AColorID) {
    // The codes are text, which keeps their leading zero. An empty result means no extra sale, as
    // for any other product or colour.
    if (AProductID == 332) {
        return AColorID == 1 ? QStringLiteral("03013") : AColorID == 2 ? QStringLiteral("03015") : QString();
    }
    if (AProductID == 333) {
        return AColorID == 1 ? QStringLiteral("03011") : AColorID == 2 ? QStringLiteral("03012") : QString();
    }
    return QString();
}

}  // namespace

void BuildOrder(TOrder& AOrder, TAlbum& AAlbum, TProduct* AProduct) {
    TOrder* order = &AOrder;
    order->SetDealerNumber(DealerNumber);
    order->SetDealerName(DealerName);
    order->SetCreationDateAndTime(Now());
    order->SetPriceCurrency(PriceCurrency);
    order->SetTaxType(TaxRate);
    order->SetTaxDescription(TaxDescription);
    order->SetTaxIncludedFlag(TaxIncludedFlag);
    // Without a product the order keeps the dealer's settings and gets no works.
    if (AProduct == nullptr) {
        return;
    }
    std::unique_ptr<TCustomAlbumWork> owned;
    switch (AProduct->WorkType()) {
        case wtServicePrint:
            owned = std::make_unique<TServicePrintWork>();
            break;
        case wtGift:
            owned = std::make_unique<TGiftWork>();
            break;
        case wtQuorvel:
            owned = std::make_unique<TQuorvelWork>();
            break;
        default:
            break;
    }
    // Taken before ownership moves to Works, and valid as long as the list keeps the work. It is
    // null for any other work type, which skips the main work but not the extra sale below.
    TCustomAlbumWork* main = owned.get();
    if (main != nullptr) {
        main->SetWorkNumber(order->WorkNumbersAssigned() + 1);
        main->SetWorkType(AProduct->WorkType());
        main->SetTaxType(TaxRate);
        order->Works().Add(std::move(owned));
        FillAlbumWork(*main, AAlbum, *AProduct);
        if (auto* book = dynamic_cast<TQuorvelWork*>(main)) {
            book->SetStyleID(AAlbum.StyleID());
            book->SetQuantityMul(AProduct->QuantityMul());
            // The quantity the customer chose with the product (the options page keeps it to the product's
            // limits).
            book->SetQuantity(AAlbum.OrderQuantity());
        } else if (auto* print = dynamic_cast<TServicePrintWork*>(main)) {
            // Set before the frame works are copied from this work, since only those of a prints
            // product get a width of their own.
            print->SetPrintWidth(AAlbum.VERTSIZE());
            AddPrintFrameWorks(*order, *print, AAlbum, *AProduct);
        } else if (auto* gift = dynamic_cast<TGiftWork*>(main)) {
            AddGiftFrameWorks(*order, *gift, AAlbum, *AProduct);
        }
        // Raised only after the frame works succeed, so a failed build leaves the counter
        // unchanged. It must precede the extra sale: in a new order the main work is 1 and the
        // gift box 2.
        order->SetWorkNumbersAssigned(main->WorkNumber());
        order->SetProcessPriority(AProduct->ProcessPriority());
    }
    const QString extra = ExtraSaleCode(AProduct->ID(), AAlbum.ColorID());
    if (!extra.isEmpty()) {
        AppendProductSaleWork(*order, extra)->SetParent(main);
    }
}

// The returned pointer belongs to the order's list. The counter is raised from the work's own
// number before the work is moved away.
TProductSaleWork* AppendProductSaleWork(TOrder& AOrder, const QString& ALocalProductCode) {
    auto work = std::make_unique<TProductSaleWork>();
    work->SetWorkNumber(AOrder.WorkNumbersAssigned() + 1);
    work->SetLocalProductCode(ALocalProductCode);
    work->SetTaxType(TaxRate);
    AOrder.SetWorkNumbersAssigned(work->WorkNumber());
    return static_cast<TProductSaleWork*>(AOrder.Works().Add(std::move(work)));
}

}  // namespace brv
