#include "platform/imagepack/IEBarcode.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Format.h"
#include "rtl/Math.h"

namespace brv {

namespace {

struct TSymbologyInfo {
    const char* Name;  // shown in messages
    int Zint;          // 0: zint has no such symbology
    bool TwoWidths;    // bars and spaces are either narrow or wide
};

// Indexed by TIEABarcodeType. 128A and 128B both use zint's Code 128 without set C (zint picks set A or B
// per character; a reader gets the same text), 128C the automatic Code 128 (set C for runs of digits).
// EAN-8, EAN-13 and the 2- and 5-digit add-ons are all zint's EAN, which tells them apart by the length.
// An ISSN is drawn as its EAN-13 (prefix 977).
constexpr TSymbologyInfo kSymbologies[] = {
    {"Code 11", BARCODE_CODE11, true},
    {"Code 128 A", BARCODE_CODE128B, false},
    {"Code 128 B", BARCODE_CODE128B, false},
    {"Code 128 C", BARCODE_CODE128, false},
    {"Code 39", BARCODE_CODE39, true},
    {"Code 39 extendido", BARCODE_EXCODE39, true},
    {"Code 93", BARCODE_CODE93, false},
    {"Code 93 extendido", BARCODE_CODE93, false},
    {"Codabar", BARCODE_CODABAR, true},
    {"personalizado", 0, false},
    {"EAN-13", BARCODE_EANX, false},
    {"EAN-8", BARCODE_EANX, false},
    {"2 de 5 industrial", BARCODE_C25IND, true},
    {"2 de 5 intercalado", BARCODE_C25INTER, true},
    {"ISBN", BARCODE_ISBNX, false},
    {"ISSN", BARCODE_EANX, false},
    {"MSI", BARCODE_MSI_PLESSEY, true},
    {"OPC", 0, false},
    {"Plessey", BARCODE_PLESSEY, true},
    {"PostNet", BARCODE_POSTNET, false},
    {"RM4SCC", BARCODE_RM4SCC, false},
    {"2 de 5 estándar", BARCODE_C25STANDARD, true},
    {"suplemento de 2 dígitos", BARCODE_EANX, false},
    {"suplemento de 5 dígitos", BARCODE_EANX, false},
    {"UPC", BARCODE_UPCA, false},
    {"UPC-A", BARCODE_UPCA, false},
    {"UPC-E", BARCODE_UPCE, false},
};
constexpr int kSymbologyCount = static_cast<int>(std::size(kSymbologies));

const TSymbologyInfo* InfoOf(int32_t ABarcode) {
    return ABarcode >= 0 && ABarcode < kSymbologyCount ? &kSymbologies[ABarcode] : nullptr;
}

// An ISSN (7 digits, or 8 with its own check digit, hyphens allowed) becomes the 12 digits of its EAN-13
// without the check digit, which zint adds: 977, the 7 digits, issue 00. Anything else is passed through.
QString IssnToEan(const QString& AValue) {
    QString digits;
    for (qsizetype i = 0; i < AValue.size(); ++i) {
        const QChar c = AValue[i];
        if (c >= u'0' && c <= u'9') {
            digits += c;
        } else if (c.toUpper() == u'X' && i == AValue.size() - 1 && digits.size() == 7) {
            digits += u'X';  // the ISSN's own check character; the EAN has its own
        } else if (c != u'-' && c != u' ') {
            return AValue;
        }
    }
    if (digits.size() != 7 && digits.size() != 8) {
        return AValue;
    }
    return QStringLiteral("977") + digits.left(7) + QStringLiteral("00");
}

// The optional check character, where zint offers it as option_2.
int CheckOption(int AZint, bool AChecksum) {
    switch (AZint) {
        case BARCODE_CODE11:
            return AChecksum ? 1 : 2;  // zint adds two check digits by default
        case BARCODE_CODE39:
        case BARCODE_EXCODE39:
        case BARCODE_CODABAR:
        case BARCODE_C25STANDARD:
        case BARCODE_C25INTER:
        case BARCODE_C25IND:
        case BARCODE_MSI_PLESSEY:
            return AChecksum ? 1 : 0;
        default:
            return 0;
    }
}

class TZintSymbol {
public:
    TZintSymbol() : FSymbol(ZBarcode_Create()) {
        if (FSymbol == nullptr) {
            throw EOutOfMemory(QStringLiteral("Sin memoria para el código de barras"));
        }
    }
    ~TZintSymbol() { ZBarcode_Delete(FSymbol); }
    TZintSymbol(const TZintSymbol&) = delete;
    TZintSymbol& operator=(const TZintSymbol&) = delete;
    zint_symbol* operator->() const { return FSymbol; }
    zint_symbol* Get() const { return FSymbol; }

private:
    zint_symbol* FSymbol;
};

// The module pattern of the symbol: one byte per module and row, 1 for a bar. Rows are zint's raster
// rows at one pixel per module; their count gives the proportions of multi-row (postal) symbols.
struct TModules {
    int Width = 0;
    int Rows = 0;
    std::vector<uint8_t> Bars;
    bool Bar(int x, int y) const { return Bars[static_cast<size_t>(y) * Width + x] != 0; }
};

TModules Encode(const TSymbologyInfo& AInfo, int32_t ABarcode, const QString& AValue, bool AChecksum) {
    TZintSymbol symbol;
    symbol->symbology = AInfo.Zint;
    symbol->scale = 0.5f;  // one pixel per module
    symbol->height = 50;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->whitespace_height = 0;
    symbol->output_options |= BARCODE_NO_QUIET_ZONES;
    symbol->guard_descent = 0;
    symbol->option_2 = CheckOption(AInfo.Zint, AChecksum);
    const QByteArray data = (ABarcode == ieaBarcodeISSN ? IssnToEan(AValue) : AValue).toUtf8();
    const int result =
        ZBarcode_Encode_and_Buffer(symbol.Get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                   static_cast<int>(data.size()), 0);
    if (result >= ZINT_ERROR || symbol->bitmap == nullptr || symbol->bitmap_width <= 0 ||
        symbol->bitmap_height <= 0) {
        throw EIEBarcodeError(
            Format(QStringLiteral("No se puede codificar \"%s\" como %s: %s"),
                   {AValue, QString::fromUtf8(AInfo.Name), QString::fromUtf8(symbol->errtxt)}));
    }
    // zint may end a symbol with a blank module (Codabar's last character gap): the pattern is cut to the
    // columns from the first bar to the last, so that the spacing alone makes the margin.
    const int w = symbol->bitmap_width;
    const int rows = symbol->bitmap_height;
    const unsigned char* rgb = symbol->bitmap;
    const auto dark = [&](int x, int y) { return rgb[(static_cast<size_t>(y) * w + x) * 3] < 128; };
    int first = w;
    int last = -1;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < w; ++x) {
            if (dark(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    TModules modules;
    modules.Width = std::max(0, last - first + 1);
    modules.Rows = rows;
    modules.Bars.resize(static_cast<size_t>(modules.Width) * rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < modules.Width; ++x) {
            modules.Bars[static_cast<size_t>(y) * modules.Width + x] = dark(first + x, y) ? 1 : 0;
        }
    }
    return modules;
}

// A sticker is drawn whole before it is fitted into its box: one longer than this, or larger than the largest
// picture the program takes (IEPixelLimit; a damaged line width, say), is refused rather than allocated.
constexpr int64_t kMaxStickerSide = 1 << 20;

// Pixel columns of the modules of a row: where each module starts, plus the end. Two-width symbologies
// with a Ratio from 2 to 3 give every run of more than one module (a wide bar or space) the wide width.
std::vector<int> ModuleColumns(const TModules& AModules, int ALineWidth, bool ATwoWidths, double ARatio) {
    std::vector<int> columns(static_cast<size_t>(AModules.Width) + 1);
    const bool ownRatio = ATwoWidths && ARatio >= 2.0 && ARatio <= 3.0 && AModules.Rows > 0;
    const int64_t wide = ownRatio ? Round(ARatio * ALineWidth) : 0;
    int x = 0;
    int64_t pixel = 0;
    while (x < AModules.Width) {
        int run = 1;
        while (x + run < AModules.Width && AModules.Bar(x + run, 0) == AModules.Bar(x, 0)) {
            ++run;
        }
        // A run's modules share its pixels evenly.
        const int64_t runPixels = ownRatio && run > 1 ? wide : int64_t{run} * ALineWidth;
        if (pixel + runPixels > kMaxStickerSide) {
            throw EIEBarcodeError(QStringLiteral("El código de barras es demasiado grande"));
        }
        for (int i = 0; i < run; ++i) {
            columns[static_cast<size_t>(x + i)] = static_cast<int>(pixel + runPixels * i / run);
        }
        pixel += runPixels;
        x += run;
    }
    columns[static_cast<size_t>(AModules.Width)] = static_cast<int>(pixel);
    return columns;
}

}  // namespace

int ZintSymbologyOf(int32_t ABarcode) {
    const TSymbologyInfo* info = InfoOf(ABarcode);
    return info != nullptr ? info->Zint : 0;
}

std::unique_ptr<TIEBitmap> TIEABarcode::Sticker(const QString& AValue) const {
    const TSymbologyInfo* info = InfoOf(Barcode);
    if (info == nullptr || info->Zint == 0) {
        throw EIEBarcodeError(
            Format(QStringLiteral("El tipo de código de barras %s no está disponible"),
                   {info != nullptr ? QString::fromUtf8(info->Name) : QString::number(Barcode)}));
    }
    const int lineWidth = std::max(1, LineWidth);
    const int barHeight = std::max(1, Height);
    const TModules modules = Encode(*info, Barcode, AValue, Checksum);
    const std::vector<int> columns = ModuleColumns(modules, lineWidth, info->TwoWidths, Ratio);

    const int64_t marginX = static_cast<int64_t>(std::max(0, Spacing.X)) * lineWidth;
    const int64_t marginY = static_cast<int64_t>(std::max(0, Spacing.Y)) * lineWidth;
    const int64_t width = columns.back() + 2 * marginX;
    const int64_t height = barHeight + 2 * marginY;
    if (width > kMaxStickerSide || height > kMaxStickerSide || width * height > IEPixelLimit()) {
        throw EIEBarcodeError(QStringLiteral("El código de barras es demasiado grande"));
    }
    auto sticker = std::make_unique<TIEBitmap>(static_cast<int>(width), static_cast<int>(height), ie24RGB);
    sticker->Fill(Background);
    for (int y = 0; y < barHeight; ++y) {
        // The module row that this pixel row shows, in proportion.
        const int row = static_cast<int>(static_cast<int64_t>(y) * modules.Rows / barHeight);
        const int py = static_cast<int>(marginY) + y;
        for (int x = 0; x < modules.Width; ++x) {
            if (modules.Bar(x, row)) {
                const int px = static_cast<int>(marginX) + columns[static_cast<size_t>(x)];
                const int pw = columns[static_cast<size_t>(x) + 1] - columns[static_cast<size_t>(x)];
                sticker->FillRect(px, py, px + pw - 1, py, BarColor);
            }
        }
    }
    const int angle = ((Angle % 360) + 360) % 360;
    if (angle != 0) {
        RotateBitmapOwn(*sticker, angle, angle % 90 != 0, Background);
    }
    return sticker;
}

}  // namespace brv
