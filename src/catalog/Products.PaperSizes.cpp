/*
 * Works out print dimensions for a photo, picks sizes from a product's list and builds their
 * captions. A size with a fill flag below 2 answers with its stored dimensions; with 2 or 3 one
 * side follows the photo's proportions through FollowPhoto, within limits taken from LongestPrint.
 * The list searches return the first match in list order, which Arrange sets by sequence number. A
 * caption is made by filling the sides into the size's text, and PaperSizeAfterName then takes out
 * what a product name already says.
 */
#include "catalog/Products.PaperSizes.h"

#include "catalog/Products.h"
#include "core/StringResources.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace brv {

namespace {

// Text of the caption of a free-length print.
constexpr int sFreeLength = 15668;

// The variable side of a print from the photo's sides, kept between ALow and AHigh (same unit as ASide).
int FollowPhoto(int AFillFlag, int ASide, int AWidth, int AHeight, int ALow, int AHigh) {
    // Sorting the sides makes portrait and landscape photos give the same result. For a fixed side
    // of 102 and a 3000 x 2000 photo, flag 2 gives 102 * 2000 / 3000 = 68 and flag 3 gives 102 *
    // 3000 / 2000 = 153, before the limits apply. The photo's sides must be above 0, as one of
    // them is the divisor.
    const int s = std::min(AWidth, AHeight);
    const int l = std::max(AWidth, AHeight);
    int value = 0;
    if (AFillFlag == 2) {
        value = MulDiv(ASide, s, l);
    } else if (AFillFlag == 3) {
        value = MulDiv(ASide, l, s);
    } else {
        throw Exception(QStringLiteral("Invalid ImageFillFlag %1").arg(AFillFlag));
    }
    return value < ALow ? ALow : (value > AHigh ? AHigh : value);
}

// The longest print in tenths of a millimetre for a paper of that length.
int LongestPrint(int AHORZSIZE) {
    switch (AHORZSIZE) {
        case 102:
        case 114:
        case 127:
            return 3810;
        case 305:
        case 406:
        case 508:
            return 7620;
        default:
            // Also the answer for a free-length size, whose HORZSIZE is 0: 457.2 mm.
            return 4572;
    }
}

}  // namespace

void TProductPaperSize::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FHORZSIZE = IntegerOf(ADataSet, "HORZSIZE");
    FVERTSIZE = IntegerOf(ADataSet, "VERTSIZE");
    FWidth = IntegerOf(ADataSet, "Width");
    FHeight = IntegerOf(ADataSet, "Height");
    FPixelsPerInch = IntegerOf(ADataSet, "PixelsPerInch");
    FImageFillFlag = IntegerOf(ADataSet, "ImageFillFlag");
    FPrintAspectRatioPAR = IntegerOf(ADataSet, "PrintAspectRatioPAR");
    FSequenceNumber = IntegerOf(ADataSet, "SequenceNumber");
    FFlags = IntegerOf(ADataSet, "Flags");
}

// The base part is assigned first; the fields here are copied just when the source is a paper size
// too. A new field has to be added both here and in Read.
void TProductPaperSize::Assign(const ICustomEntity* AObject) {
    TNamedEntity::Assign(AObject);
    if (const auto* source = dynamic_cast<const TProductPaperSize*>(AObject)) {
        FHORZSIZE = source->FHORZSIZE;
        FVERTSIZE = source->FVERTSIZE;
        FWidth = source->FWidth;
        FHeight = source->FHeight;
        FPixelsPerInch = source->FPixelsPerInch;
        FImageFillFlag = source->FImageFillFlag;
        FPrintAspectRatioPAR = source->FPrintAspectRatioPAR;
        FSequenceNumber = source->FSequenceNumber;
        FFlags = source->FFlags;
    }
}

int TProductPaperSize::GetWidth(int AWidth, int AHeight) const {
    if (FImageFillFlag < 2) {
        return FWidth;
    }
    // The limits are in tenths of a millimetre, 254 to the inch, and become pixels here. At 300
    // pixels per inch, 889 gives 1050, 1270 gives 1500 and a longest print of 4572 gives 5400.
    const int low = MulDiv(FVERTSIZE >= 127 ? 889 : 1270, FPixelsPerInch, 254);
    const int high = MulDiv(LongestPrint(FHORZSIZE), FPixelsPerInch, 254);
    return FollowPhoto(FImageFillFlag, FHeight, AWidth, AHeight, low, high);
}

int TProductPaperSize::GetPrintLength(int AWidth, int AHeight) const {
    if (FImageFillFlag < 2) {
        return FHORZSIZE;
    }
    // The same limits as in GetWidth, in whole millimetres: 4572 becomes 457. With a VERTSIZE of
    // 152, flag 3 and a 3000 x 2000 photo, the length is 152 * 3000 / 2000 = 228, which lies
    // inside 89 to 457.
    const int low = FVERTSIZE >= 127 ? 89 : 127;
    const int high = LongestPrint(FHORZSIZE) / 10;
    return FollowPhoto(FImageFillFlag, FVERTSIZE, AWidth, AHeight, low, high);
}

QString TProductPaperSizeList::Filter(TSQLParams& AParams) const {
    // The 1 in the query is TLocalProductCode::lpcEnabled written as a number, and has to change
    // along with it. One enabled code is enough for its size to be listed.
    return OwnerFilter<TProduct>(
        QStringLiteral("ID IN (SELECT DISTINCT PaperSize FROM LocalProductCodes WHERE Product=? AND "
                       "Flags & 1!=0)"),
        AParams);
}

void TProductPaperSizeList::Arrange(TItems& AItems) {
    // std::sort is not stable, so sizes with equal sequence numbers come in no particular order.
    std::sort(AItems.begin(), AItems.end(), [](const TProductPaperSize* A, const TProductPaperSize* B) {
        return A->SequenceNumber() < B->SequenceNumber();
    });
}

TProductPaperSize* TProductPaperSizeList::First() {
    return Get(0);
}

TProductPaperSize* TProductPaperSizeList::Default() {
    TProductPaperSize* result = FDefault.load(std::memory_order_acquire);
    if (result != nullptr) {
        return result;
    }
    // The first size is the fallback when none carries psfDefault; of several that do, the first
    // wins. A null result is not remembered, because null in FDefault means that no search has
    // succeeded yet.
    result = First();
    for (TProductPaperSize* size : List()) {
        if ((size->Flags() & TProductPaperSize::psfDefault) != 0) {
            result = size;
            break;
        }
    }
    FDefault.store(result, std::memory_order_release);
    return result;
}

TProductPaperSize* TProductPaperSizeList::Locate(int APrintLength, int, int AImageFillFlag) {
    // A fill flag of 0 is looked up as 1. From 2 upwards the length follows the photo, so the
    // first size with that flag matches whatever APrintLength is; the unnamed second parameter
    // plays no part.
    const int fillFlag = AImageFillFlag == 0 ? 1 : AImageFillFlag;
    for (TProductPaperSize* size : List()) {
        if (size->ImageFillFlag() == fillFlag && (fillFlag > 1 || size->HORZSIZE() == APrintLength)) {
            return size;
        }
    }
    return nullptr;
}

TProductPaperSize* TProductPaperSizeList::Similar(const TProductPaperSize* APaperSize) {
    if (APaperSize == nullptr) {
        return nullptr;
    }
    // A size the list already holds is returned directly. Otherwise an equivalent is sought: both
    // dimensions, the fill flag and the psfSimilar bits must agree, while other flags may differ.
    const int index = IndexOf(APaperSize);
    if (index >= 0) {
        return Get(index);
    }
    for (TProductPaperSize* size : List()) {
        if (size->HORZSIZE() == APaperSize->HORZSIZE() && size->VERTSIZE() == APaperSize->VERTSIZE() &&
            size->ImageFillFlag() == APaperSize->ImageFillFlag() &&
            (size->Flags() & TProductPaperSize::psfSimilar) ==
                (APaperSize->Flags() & TProductPaperSize::psfSimilar)) {
            return size;
        }
    }
    return nullptr;
}

QString GetPaperSizeCaption(const TProductPaperSize* APaperSize) {
    return GetPaperSizeCaption(APaperSize, APaperSize->VERTSIZE(), APaperSize->HORZSIZE());
}

QString GetPaperSizeCaption(const TProductPaperSize* APaperSize, int AWidth, int ALength) {
    // A size without a length of its own gets a fixed text, and the two sides passed in are not
    // used.
    if (APaperSize->ImageFillFlag() >= 2 && APaperSize->HORZSIZE() == 0) {
        return GetResourceString(sFreeLength);
    }
    return FormatPaperSizeCaption(APaperSize->GetDisplayText(), AWidth, ALength);
}

QString FormatPaperSizeCaption(const QString& ATemplate, int AValue1, int AValue2) {
    QString result = ExpandResourceString(ATemplate);
    // The sides come in millimetres and are shown in centimetres with one decimal. For "Lienzo %2
    // x %1 cm", the values 200 and 300 put 20 in place of %1 and 30 in place of %2.
    result = StringReplace(result, QStringLiteral("%1"), Format(QStringLiteral("%.1n"), {AValue1 / 10.0}),
                           rfReplaceAll | rfIgnoreCase);
    result = StringReplace(result, QStringLiteral("%2"), Format(QStringLiteral("%.1n"), {AValue2 / 10.0}),
                           rfReplaceAll | rfIgnoreCase);
    return result;
}

namespace {

// The two sides of a size written "a x b", with either decimal separator.
const QString kSize = QStringLiteral("(\\d+(?:[.,]\\d+)?)\\s*x\\s*(\\d+(?:[.,]\\d+)?)");

double SideOf(const QRegularExpressionMatch& AMatch, int AGroup) {
    return AMatch.captured(AGroup).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// True when AText is nothing but a size in centimetres ("20,0 x 20,0 cm") and AName gives the same two
// sides somewhere ("20x20"), either way round.
bool NameGivesSize(const QString& AName, const QString& AText) {
    // The anchors matter: a caption with a word before its size does not match, so that word is
    // not lost together with the size.
    static const QRegularExpression whole(QStringLiteral("^\\s*") + kSize + QStringLiteral("\\s*cm\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anywhere(kSize, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch size = whole.match(AText);
    if (!size.hasMatch()) {
        return false;
    }
    // Captions carry one decimal, so the tolerance is half of its last step.
    const auto same = [](double A, double B) { return std::abs(A - B) < 0.05; };
    const double a = SideOf(size, 1);
    const double b = SideOf(size, 2);
    for (auto it = anywhere.globalMatch(AName); it.hasNext();) {
        const QRegularExpressionMatch named = it.next();
        const double x = SideOf(named, 1);
        const double y = SideOf(named, 2);
        if ((same(a, x) && same(b, y)) || (same(a, y) && same(b, x))) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString PaperSizeAfterName(const QString& AName, const QString& ACaption) {
    const QStringList named = AName.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The name may use the plural of a caption's word: "Lienzo" counts as said when the name has
    // "Lienzos".
    const auto said = [&named](const QString& AWord) {
        const QString word = AWord.toLower();
        return named.contains(word) || named.contains(word + QLatin1Char('s')) ||
               named.contains(word + QStringLiteral("es"));
    };
    if (NameGivesSize(AName, ACaption)) {
        return {};
    }
    QStringList words = ACaption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Words are removed from the front up to the first one the name lacks; a repeated word further
    // on stays.
    while (!words.isEmpty() && said(words.first())) {
        words.removeFirst();
    }
    const QString rest = words.join(QLatin1Char(' '));
    // The size may stand alone only after the leading words are gone. With the name "Lienzos
    // 20x30" and the caption "Lienzo 30,0 x 20,0 cm", the first test fails, "Lienzo" is removed,
    // and the rest gives the same two sides swapped, so nothing is left to add.
    return NameGivesSize(AName, rest) ? QString() : rest;
}

}  // namespace brv
