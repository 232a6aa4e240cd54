#include "zuvo/Works.h"

#include <QStringList>

namespace brv {

namespace {

constexpr int kAddressColumns = 50;

bool IsQuote(QChar c) {
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// The text with a CR LF after the last blank, hyphen or tab of every line that grows beyond the columns.
// Quoted runs (' or ", to the same quote or to the end) are never broken, and a CR LF of the text outside
// them ends a line too. No character is removed; a line without a place to break stays whole.
QString WrapAddress(const QString& AText) {
    QString result;
    qsizetype lineStart = 0;   // where the current line begins in AText
    qsizetype breakAfter = 0;  // the position after the last break opportunity of the current line
    qsizetype copied = 0;      // AText up to here is in result
    QChar quote;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
        } else if (IsQuote(c)) {
            quote = c;
        } else if (c == QLatin1Char('\r') && i + 1 < AText.size() && AText[i + 1] == QLatin1Char('\n')) {
            ++i;
            lineStart = i + 1;
            breakAfter = lineStart;
            continue;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('\t')) {
            breakAfter = i + 1;
        }
        if (quote.isNull() && i + 1 - lineStart > kAddressColumns && breakAfter > lineStart) {
            result += AText.mid(copied, breakAfter - copied) + QStringLiteral("\r\n");
            copied = breakAfter;
            lineStart = breakAfter;
        }
    }
    return result + AText.mid(copied);
}

// The lines of a wrapped text, split at CR and LF outside quoted runs; empty lines are dropped.
QStringList AddressLines(const QString& AText) {
    QStringList lines;
    QString line;
    QChar quote;
    for (const QChar c : AText) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
        } else if (IsQuote(c)) {
            quote = c;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (!line.isEmpty()) {
                lines << line;
            }
            line.clear();
            continue;
        }
        line += c;
    }
    if (!line.isEmpty()) {
        lines << line;
    }
    return lines;
}

}  // namespace

void SplitAddress(const QString& AText, QString& ALine1, QString& ALine2, QString& ALine3) {
    ALine1 = AText;
    ALine2.clear();
    ALine3.clear();
    if (AText.size() <= kAddressColumns) {
        return;
    }
    const QStringList lines = AddressLines(WrapAddress(AText));
    ALine1 = lines.value(0);
    ALine2 = lines.value(1);
    ALine3 = lines.value(2);
}

TWork::~TWork() = default;

void TWork::Assign(const TWork* AObject) {
    if (AObject == nullptr) {
        return;
    }
    FWorkNumber = AObject->FWorkNumber;
    FWorkType = AObject->FWorkType;
    FLocalProductCode = AObject->FLocalProductCode;
    FLocalProductDescription = AObject->FLocalProductDescription;
    FQuantity = AObject->FQuantity;
    FPrice = AObject->FPrice;
    FTaxAmount = AObject->FTaxAmount;
    FTaxType = AObject->FTaxType;
    FPricingModifier = AObject->FPricingModifier;
    FCouponCode = AObject->FCouponCode;
    FCouponDescription = AObject->FCouponDescription;
}

void TCustomAlbumWork::Assign(const TWork* AObject) {
    TWork::Assign(AObject);
    if (const auto* source = dynamic_cast<const TCustomAlbumWork*>(AObject)) {
        FProduct = source->FProduct;
        FPaperSize = source->FPaperSize;
        FCover = source->FCover;
        FColor = source->FColor;
        FCanvasFrame = source->FCanvasFrame;
        FFold = source->FFold;
        FOptionA = source->FOptionA;
        FPaperSurface = source->FPaperSurface;
        FNumberOfPages = source->FNumberOfPages;
    }
}

void TQuorvelWork::Assign(const TWork* AObject) {
    TCustomAlbumWork::Assign(AObject);
    if (const auto* source = dynamic_cast<const TQuorvelWork*>(AObject)) {
        FStyleID = source->FStyleID;
        FQuantityMul = source->FQuantityMul;
    }
}

void TServicePrintWork::Assign(const TWork* AObject) {
    TCustomAlbumWork::Assign(AObject);
    if (const auto* source = dynamic_cast<const TServicePrintWork*>(AObject)) {
        FPrintLength = source->FPrintLength;
        FPrintWidth = source->FPrintWidth;
        FPrintsRequested = source->FPrintsRequested;
        FImageFillFlag = source->FImageFillFlag;
        FPrintAspectRatio = source->FPrintAspectRatio;
    }
}

void TPackagingWork::Assign(const TWork* AObject) {
    TWork::Assign(AObject);
    if (const auto* source = dynamic_cast<const TPackagingWork*>(AObject)) {
        FRotation = source->FRotation;
    }
}

QString TShippingWork::Address() const {
    return JoinAddress(AddressLine1(), AddressLine2(), AddressLine3());
}

void TShippingWork::SetAddress(const QString& AValue) {
    QString line1, line2, line3;
    SplitAddress(AValue, line1, line2, line3);
    SetAddressLine1(line1);
    SetAddressLine2(line2);
    SetAddressLine3(line3);
}

}  // namespace brv
