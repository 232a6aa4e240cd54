#include "wizard/Assistant.PrintSize.h"

#include "rtl/Math.h"

#include <algorithm>
#include <cstdlib>

namespace brv {

int PrintLengthFor(const TPrintPaper& APaper, int AWidth, int AHeight) {
    const int shorter = std::min(AWidth, AHeight);
    const int longer = std::max(AWidth, AHeight);
    if (shorter <= 0) {
        return APaper.PrintLength;
    }
    switch (APaper.ImageFillFlag) {
        case 2:
            return MulDiv(APaper.PrintWidth, shorter, longer);
        case 3:
            return MulDiv(APaper.PrintWidth, longer, shorter);
        default:
            return APaper.PrintLength;
    }
}

TPrintLengthRange PrintLengthRange(const TPrintPaper& APaper, const std::vector<QSize>& ASizes) {
    if (APaper.ImageFillFlag < 2) {
        return {APaper.PrintLength, APaper.PrintLength, APaper.PrintLength};
    }
    TPrintLengthRange result;
    int last = APaper.PrintLength;
    for (const QSize& size : ASizes) {
        // A photo of unknown size has no length of its own.
        if (size.width() <= 0 || size.height() <= 0) {
            continue;
        }
        last = PrintLengthFor(APaper, size.width(), size.height());
        result.Min = result.Min == 0 ? last : std::min(result.Min, last);
        result.Max = result.Max == 0 ? last : std::max(result.Max, last);
    }
    result.Length = result.Min != result.Max ? 0 : last;
    return result;
}

int PaperSizeHint(const TPrintPaper& APaper) {
    switch (APaper.PrintAspectRatioPAR) {
        case 0:
            if (APaper.ImageFillFlag > 1) {
                return 15700;
            }
            return APaper.PrintLength > APaper.PrintWidth &&
                           std::abs(APaper.PrintLength - MulDiv(APaper.PrintWidth, 4, 3)) <
                               MulDiv(APaper.PrintWidth, 5, 100)
                       ? 15701
                       : 0;
        case 1:
            return 15702;
        case 2:
            return 15703;
        case 3:
            return 15704;
        default:
            return 0;
    }
}

}  // namespace brv
