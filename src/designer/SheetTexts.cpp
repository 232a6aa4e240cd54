/*
 * Builds the page number text of a sheet by collecting its pages' numbers in list order and
 * leaving the wording to the product when there is one.
 */
#include "designer/SheetTexts.h"

#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "catalog/Products.h"

#include <vector>

namespace brv {

QString SheetPageNumbersText(TSheet& ASheet, TProduct* AProduct, bool APrefix) {
    std::vector<int> numbers;
    if (TPageList* pages = ASheet.Pages()) {
        for (TPage* page : *pages) {
            if (page != nullptr) {
                numbers.push_back(page->Number());
            }
        }
    }
    if (AProduct != nullptr) {
        return AProduct->GetPageNumbersStr(numbers, APrefix);
    }
    if (numbers.empty()) {
        return QString();
    }
    // First and last in list order, not smallest and largest; a single page gives just "3".
    const int low = numbers.front();
    const int high = numbers.back();
    return low == high ? QString::number(low) : QStringLiteral("%1-%2").arg(low).arg(high);
}

}  // namespace brv
