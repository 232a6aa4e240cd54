/*
 * Holds the main window's fixed tables and the small conversions between model values and what its
 * controls show. The tables are built once and handed out by reference, while the conversions keep
 * no state. Border widths run through several of the functions: a comma-separated list is parsed
 * into tenths of a millimetre, and those numbers are then turned into captions, sample line widths
 * or pixels.
 */
#include "mainwindow/main.Skin.h"

#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "core/StringResources.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "wizard/Assistant.PrintSize.h"

#include <algorithm>
#include <cmath>

namespace brv {

namespace {

// Designer items and the EditMode bits that show them; 0: never shown.
const std::pair<const char*, int> kDesignerItems[] = {
    {"ActionShowLayerInfo", 1},  {"ActionSaveLayoutAs", 1},    {"SaveAsPDFMenu", 1},
    {"SaveAsTemplateMnu", 1},    {"PatronajeConReglasMnu", 1}, {"LayoutAssistant2Mnu", 1},
    {"NewProductMaskBoxMnu", 1}, {"NewCalendarBoxMnu", 1},     {"NewBrushBoxMnu", 1},
    {"NewBarcodeBoxMnu", 1},     {"CheckLayoutsMenuItem", 2},  {"LayerBoxExportFrameMnu", 4},
    {"BurnAlbumMnu", 0},         {"RequestDealerDataMnu", 0},  {"N16", 0},
};

// Tenths of a millimetre, so the list runs from 0 to 10 mm.
const char* const kDefaultBorderWidths = "0,4,6,8,10,15,20,25,30,50,100";

}  // namespace

const std::vector<TButtonGlyph>& ButtonGlyphs() {
    // PortraitBtn and LandscapeBtn share one strip on purpose of the table: both entries must move
    // together if that strip moves. A strip of 104 x 26 gives StateWidth 26, thus four square
    // states.
    static const std::vector<TButtonGlyph> glyphs = {
        {"NewAlbumBtn", 0, 0, 104, 26},
        {"OpenAlbumBtn", 0, 30, 104, 26},
        {"SaveAlbumAsBtn", 0, 60, 104, 26},
        {"MoveCanvasBtn", 0, 90, 104, 26},
        {"FitCanvasBtn", 0, 120, 104, 26},
        {"ZoomInBtn", 0, 150, 104, 26},
        {"ZoomOutBtn", 0, 180, 104, 26},
        {"PortraitBtn", 0, 210, 104, 26},
        {"LandscapeBtn", 0, 210, 104, 26},
        {"UndoBtn", 0, 240, 104, 26},
        {"RedroBtn", 0, 270, 104, 26},
        {"FullScreenButton", 0, 374, 104, 26},
        {"PreviewAlbumBtn", 120, 0, 104, 25},
        {"ExportAlbumBtn", 120, 30, 104, 25},
        {"OrderAlbumBtn", 120, 60, 104, 25},
        {"AgentBtn", 120, 90, 104, 25},
        {"LayerSelectionBtn", 360, 0, 128, 32},
        {"MoveTrimBtn", 360, 40, 128, 32},
        {"InfoBtn", 360, 80, 128, 32},
        {"RotateImage90ACDBtn", 360, 120, 128, 32},
        {"RotateImage90ACBtn", 360, 160, 128, 32},
        {"FreeImageRotationBtn", 360, 200, 128, 32},
        {"EditBackGroundBtn", 360, 240, 128, 32},
        {"ColorCorrectionBtn", 360, 280, 128, 32},
        {"DeleteLayerBtn", 360, 320, 128, 32},
        {"MoveLayerBtn", 500, 0, 128, 32},
        {"NewImageBoxBtn", 500, 40, 128, 32},
        {"NewRTFBoxBtn", 500, 80, 128, 32},
        {"FrameBoxMasksBtn", 500, 120, 128, 32},
        {"TrimInBtn", 500, 160, 128, 32},
        {"TrimOutBtn", 500, 200, 128, 32},
        {"BorderBtn", 500, 240, 128, 32},
        {"ResetLayerBtn", 500, 280, 128, 32},
        {"FillTrimButton", 0, 503, 128, 32},
        {"FitTrimButton", 0, 537, 128, 32},
        {"PrintsAddSheetBtn", 0, 402, 92, 23},
        {"PrintsDeleteSheetBtn", 0, 427, 92, 23},
        {"FirstPageBtn", 120, 150, 92, 23},
        {"PreviousPageBtn", 120, 180, 92, 23},
        {"NextPageBtn", 120, 210, 92, 23},
        {"LastPageBtn", 120, 240, 92, 23},
        {"DeleteBtn", 120, 270, 92, 27},
        {"SheetUpBtn", 240, 303, 64, 22},
        {"SheetDownBtn", 240, 327, 64, 22},
        {"Stocker2SpeedButton", 120, 355, 92, 23},
    };
    return glyphs;
}

const TButtonGlyph& ProductInfoPDFGlyph() {
    static const TButtonGlyph glyph = {"ProductInfoPDFButton", 360, 362, 256, 64};
    return glyph;
}

std::vector<std::pair<QString, bool>> DesignerItemsVisibility(int AEditMode) {
    std::vector<std::pair<QString, bool>> result;
    for (const auto& [name, bits] : kDesignerItems) {
        // One common bit is enough: edit mode 3 shows the items with 1 or 2 and hides those with
        // 4. A mask of 0 gives false in every mode.
        result.emplace_back(QString::fromLatin1(name), (AEditMode & bits) != 0);
    }
    return result;
}

const std::vector<std::pair<QString, int>>& LanguageItems() {
    static const std::vector<std::pair<QString, int>> items = {{QStringLiteral("LanguageESNMnu"), 3082},
                                                               {QStringLiteral("LanguagePTGMnu"), 2070},
                                                               {QStringLiteral("LanguageENUMnu"), 1033},
                                                               {QStringLiteral("LanguageFRAMnu"), 1036},
                                                               {QStringLiteral("LanguageDEUMnu"), 1031}};
    return items;
}

// The longer side becomes 16 and the other follows in proportion: 300 x 200 gives 16 x 11, and 200
// x 300 first gives a height of 24, so it turns into 11 x 16. Very flat or narrow masks keep at
// least one pixel, and a size that is not positive gives the full square, which also avoids a
// division by zero.
QSize MaskThumbnailSize(int AWidth, int AHeight) {
    if (AWidth <= 0 || AHeight <= 0) {
        return QSize(16, 16);
    }
    int width = 16;
    int height = static_cast<int>(Round(16.0 * AHeight / AWidth));
    if (height > 16) {
        height = 16;
        width = static_cast<int>(Round(16.0 * AWidth / AHeight));
    }
    return QSize(std::max(width, 1), std::max(height, 1));
}

// The bar is quadratic, which gives small zooms finer steps: 100 percent is the root of 625,
// position 25. The fraction is cut off, so going there and back may lower the zoom: 50 percent
// gives position 17, which stands for 46.24 percent. AZoom must not be negative, as the root would
// not be a number.
int ZoomTrackBarPosition(double AZoom) {
    return static_cast<int>(Trunc(std::pow(AZoom * 10000 / 1600, 0.5)));
}

double ZoomOfTrackBarPosition(int APosition) {
    return double(APosition) * APosition * 1600 / 10000;
}

// For 0 to 359 degrees the wheel gets -180 to 179, with the sign turned round: 90 becomes -90, 270
// becomes 90 and 180 becomes -180.
int RotationWheelValue(int ARotation) {
    return ARotation <= 180 ? -ARotation : 360 - ARotation;
}

// Order and duplicates are kept, because callers address a width by its index. "0, 4,,x" gives 0
// and 4.
QList<int> ParseBorderWidths(const QString& AList) {
    QList<int> widths;
    for (const QString& item : AList.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = item.trimmed().toInt(&ok);
        if (ok) {
            widths.append(value);
        }
    }
    return widths;
}

// The default list serves only when there is no product; a product with an empty list offers no
// widths.
QList<int> BorderWidths(TProduct* AProduct) {
    return ParseBorderWidths(AProduct != nullptr ? AProduct->Border()
                                                 : QString::fromLatin1(kDefaultBorderWidths));
}

QString BorderWidthText(int ATenths) {
    return BorderSampleCaption(ATenths, ATenths <= 0 ? WindowText(6891) : QString());
}

// The sample line grows by 15 pixels per 20 tenths and stops growing at 25: 20 gives 15, while 25
// and 100 both give 19.
int BorderLineWidth(int ATenths) {
    return static_cast<int>(Round((25 - 10) * std::min(25, ATenths) / 20.0));
}

// An inch has 254 tenths of a millimetre, so width 10 at 300 pixels per inch is 11.8, rounded to
// 12 pixels. Several widths can round to the same pixels at a low resolution, and then the first
// wins: at 96 both 4 and 6 give 2 pixels, and the entry of 4 is returned.
int BorderEntryOf(const QList<int>& AWidths, int ABorderPixels, int APixelsPerInch) {
    for (int i = 0; i < AWidths.size(); ++i) {
        if (Round(double(APixelsPerInch) * AWidths[i] / 254) == ABorderPixels) {
            return i;
        }
    }
    return -1;
}

QString WindowText(int AKey, const QString& AFallback) {
    const QString text = CatalogueManager != nullptr ? GetResourceString(AKey) : QString();
    return text.isEmpty() ? AFallback : text;
}

QString PrintsPageNumberText(const QString& APageText, int ANumberOfPages) {
    return Format(QStringLiteral("%s / %d"), {APageText, ANumberOfPages});
}

}  // namespace brv
