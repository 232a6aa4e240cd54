// The order of a project, as the online and the offline checkout build it when a project is given to them:
// the dealer's price settings, one main work chosen by the product's work type (prints, gift or photo
// book), the per-sheet frame works of prints and gifts, and the fixed extra sale works of two products.
// Plain functions for the main thread; they read the settings (dealer, tax) as they are at the call.
#pragma once

#include "zuvo/Order.h"

namespace brv {

class TAlbum;
class TProduct;

BRV_DECLARE_EXCEPTION(EInvalidProduct, Exception)

// Fills AOrder, a new order, for the album of AProduct. The main work is appended to Works before it is
// filled, so that a build that fails leaves it in the caller's order. Raises EInvalidProduct "Invalid
// product" for a print or gift product whose page counts do not suit its kind.
void BuildOrder(TOrder& AOrder, TAlbum& AAlbum, TProduct* AProduct);

// A product-sale work of the code with the next work number and the dealer's tax rate, appended to Works.
TProductSaleWork* AppendProductSaleWork(TOrder& AOrder, const QString& ALocalProductCode);

}  // namespace brv
