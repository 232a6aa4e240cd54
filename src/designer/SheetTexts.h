// Texts the preview dialogs write under or over a sheet.
#pragma once

#include <QString>

namespace brv {

class TProduct;
class TSheet;

// The page numbers of the sheet's pages as the product writes them (with or without its prefix); without a
// product, the first and the last number ("3-4").
QString SheetPageNumbersText(TSheet& ASheet, TProduct* AProduct, bool APrefix);

}  // namespace brv
