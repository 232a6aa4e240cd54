/*
 * Builds a page template from a grid of photo frames and margins, shows it in a dialog while the
 * values change, and writes an accepted template back to a sheet as real layers. Values go from
 * the dialog's boxes into TLayoutAssistant in tenths of a millimetre, are turned into pixels in
 * Recalculate, and TPageConfig::CalculateLayout makes the template from them. SetSheet has to come
 * before SetActivePage, which picks the area and triggers the calculation. A failed calculation
 * raises and leaves the last good template in place, so the dialog can show the error beside it.
 * PlaceLayoutOnSheet is a separate step that works on a sheet, a template and an area.
 */
#include "designer/LayoutAssistant.h"

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.h"
#include "core/Debug.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "view/Layout.View.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace brv {

namespace {

// CalculateLayout ends every failure with this one text, so it is also what the dialog's error
// label shows; the particular reason goes to the log.
const QString kLayoutError = QStringLiteral("CalculateLayout(): Error layout create");

// One dimension of the grid: the spans [start, end) of ACount cells over ALength, with the outer margins,
// the gap between cells and, when the cells split evenly over APages pages, a margin on each side of the
// folds. Raises when a cell would have no room.
std::vector<std::pair<int, int>> GridSpans(int ALength, int APages, int ACount, int AStart, int AEnd,
                                           int AGap, int ACenter) {
    // Both counts must be above zero, since each is used as a divisor; CalculateLayout checks this
    // before it calls.
    std::vector<std::pair<int, int>> spans;
    // With one page, or cells that do not divide evenly over the pages, the length is one run and
    // ACenter is not used. Three cells over 1000 with margins of 50 and a gap of 20 are (1000 -
    // 100 - 40) / 3 = 286 wide: 50-336, 356-642 and 662-948. The division drops the rest, so the
    // last cell can end a few pixels short of the margin.
    if (ACount % APages != 0 || APages == 1) {
        const int w = (ALength - AStart - AEnd - (ACount - 1) * AGap) / ACount;
        if (w <= 0) {
            throw Exception(kLayoutError);
        }
        for (int c = 0; c < ACount; ++c) {
            const int from = AStart + c * (w + AGap);
            spans.emplace_back(from, from + w);
        }
        return spans;
    }
    // Each page gets k cells. For 2000 over two pages with four cells, outer margins of 50, a gap
    // of 20 and a centre margin of 30, P is 1000 and w is (1000 - 50 - 30 - 20) / 2 = 450. The
    // first page holds 50-500 and 520-970, the second 1030-1480 and 1500-1950.
    const int k = ACount / APages;
    const int P = ALength / APages;
    for (int i = 0; i < APages; ++i) {
        const int startMargin = i == 0 ? AStart : ACenter;
        const int endMargin = i == APages - 1 ? AEnd : ACenter;
        const int start = i == 0 ? AStart : P * i + ACenter;
        // The width is worked out per page because the margins differ: a middle page has the
        // centre margin on both sides, so its cells may be wider or narrower than those of the
        // outer pages.
        const int w = (P - startMargin - endMargin - (k - 1) * AGap) / k;
        if (w <= 0) {
            throw Exception(kLayoutError);
        }
        for (int j = 0; j < k; ++j) {
            const int from = start + j * (w + AGap);
            spans.emplace_back(from, from + w);
        }
    }
    return spans;
}

// The picture of a box as the template keeps it: TIFF with LZW compression.
void CopyPicture(TIEBitmap* APicture, TBitmapStream& ATarget) {
    // A box without a picture leaves the target stream as it is.
    if (APicture == nullptr || APicture->IsEmpty()) {
        return;
    }
    TMemoryStream tiff;
    TImageEnIO io(APicture);
    io.Params().TIFF_Compression = ioTIFF_LZW;
    io.SaveToStream(tiff, ioTIFF);
    // Saving leaves the position at the end of what was written, so it goes back to the start
    // before the data is read.
    tiff.SetPosition(0);
    ATarget.LoadFromStream(tiff, 0);
}

// The template copy of a locked layer of the sheet, or nullptr for a kind templates do not hold.
std::unique_ptr<TLLayer> CopyLockedLayer(TLayer& ALayer, int ASheetRotation) {
    // CopyTo runs first in each branch, so the values set after it are the ones that hold.
    // Rotations of frames, texts and barcodes are stored relative to the sheet: a text at 90 on a
    // sheet turned by 90 is kept as 0. Brush boxes are among the kinds that give nullptr.
    std::unique_ptr<TLLayer> result;
    if (auto* frame = dynamic_cast<TFrameBox*>(&ALayer)) {
        auto box = std::make_unique<TLFrameBox>();
        frame->CopyTo(*box);
        CopyPicture(frame->Frame(), box->Frame());
        box->ImageFillFlag = frame->ImageFillFlag();
        box->SetImageRotation(frame->FrameRotation() - ASheetRotation);
        box->AutoRotate = frame->FrameAutoRotate();
        result = std::move(box);
    } else if (auto* image = dynamic_cast<TImageBox*>(&ALayer)) {
        auto box = std::make_unique<TLImageBox>();
        image->CopyTo(*box);
        result = std::move(box);
    } else if (auto* text = dynamic_cast<TRTFBox*>(&ALayer)) {
        auto box = std::make_unique<TLRTFBox>();
        text->CopyTo(*box);
        box->SetRotation(text->Rotation() - ASheetRotation);
        result = std::move(box);
    } else if (auto* barcode = dynamic_cast<TBarCodeBox*>(&ALayer)) {
        auto box = std::make_unique<TLBarCodeBox>();
        barcode->CopyTo(*box);
        box->SetRotation(barcode->Rotation() - ASheetRotation);
        result = std::move(box);
    }
    return result;
}

// A rectangle of a sheet turned by AAngle (a multiple of 90) back to the sheet's unturned position; the
// sheet is AWidth x AHeight as it stands now.
TRect TurnBack(const TRect& R, int AWidth, int AHeight, int AAngle) {
    // The double modulo brings negative angles into 0 to 359, so -90 is handled as 270. At 90, on
    // a sheet now 3000 x 4000, the top page (0, 0, 3000, 2000) becomes (0, 0, 2000, 3000), the
    // left half of the unturned 4000 x 3000 sheet.
    switch (((AAngle % 360) + 360) % 360) {
        case 90:
            return TRect(R.Top, AWidth - R.Right, R.Bottom, AWidth - R.Left);
        case 180:
            return TRect(AWidth - R.Right, AHeight - R.Bottom, AWidth - R.Left, AHeight - R.Top);
        case 270:
            return TRect(AHeight - R.Bottom, R.Left, AHeight - R.Top, R.Right);
        default:
            return R;
    }
}

}  // namespace

// An inch is 254 tenths of a millimetre, so 50 tenths at 300 pixels per inch are 59.06, rounded to
// 59. The double keeps the fraction for the rounding and avoids an integer overflow in the
// product.
int TenthsToPixels(int ATenths, int APixelsPerInch) {
    return static_cast<int>(Round(double(ATenths) * APixelsPerInch / 254));
}

// The template's origin is the top left corner of AActiveArea, so whatever is taken from the sheet
// is moved by that corner. Width and Height of this object are overwritten with the size of the
// area, even when the call then raises. The caller owns the result.
std::unique_ptr<TLayout> TPageConfig::CalculateLayout(TSheet& ASheet, const TRect& AActiveArea) {
    try {
        auto layout = std::make_unique<TLayout>();
        Width = AActiveArea.Width();
        Height = AActiveArea.Height();
        layout->SetWidth(Width);
        layout->SetHeight(Height);
        layout->SetPixelsPerInch(PixelsPerInch);
        layout->SetRotation(ASheet.Rotation() % 180);
        layout->SetAutoRotate(false);
        TPageList* pages = ASheet.Pages();
        if (Width <= 0 || Height <= 0 || pages == nullptr || pages->Count() == 0 ||
            pages->Get(0) == nullptr) {
            throw Exception(kLayoutError);
        }
        // A zero in either count means no grid: the template then holds just the copied locked
        // layers, without frames, page rectangles or categories.
        const bool grid = RowCount != 0 && ColCount != 0;
        std::vector<std::unique_ptr<TLLayer>> frames;
        if (grid) {
            if (RowCount < 0 || ColCount < 0) {
                throw Exception(kLayoutError);
            }
            // Pages across and down; an area smaller than the first page has none.
            const int across = Width / std::max(pages->Get(0)->Width(), 1);
            // The first page's size stands for all pages. The lower bound of 1 prevents a division
            // by zero, and a partial page is dropped: an area of 2900 over pages of 1000 counts as
            // 2.
            const int down = Height / std::max(pages->Get(0)->Height(), 1);
            if (across <= 0 || down <= 0) {
                throw Exception(kLayoutError);
            }
            const auto columns =
                GridSpans(Width, across, ColCount, LeftMargin, RightMargin, HzMargin, CenterMargin);
            const auto rows =
                GridSpans(Height, down, RowCount, TopMargin, BottomMargin, VtMargin, CenterMargin);
            // Frames are made row by row, from left to right, and enter the template in that
            // order.
            for (int r = 0; r < RowCount; ++r) {
                for (int c = 0; c < ColCount; ++c) {
                    auto frame = std::make_unique<TLFrameBox>();
                    frame->SetBoundRect(
                        TRect(columns[c].first, rows[r].first, columns[c].second, rows[r].second));
                    frame->FixResizeLayer();
                    frames.push_back(std::move(frame));
                }
            }
        }
        // Locked layers: backgrounds before everything (each new one first), the others after the grid.
        std::vector<std::unique_ptr<TLLayer>> backgrounds;
        std::vector<std::unique_ptr<TLLayer>> others;
        if (TLayerList* layers = ASheet.Layers()) {
            for (TLayer* layer : *layers) {
                // Touching the area is enough: a locked layer that lies partly outside it is
                // copied whole, not clipped.
                if (layer == nullptr || !layer->Locked() || !layer->BoundRect().IntersectsWith(AActiveArea)) {
                    continue;
                }
                std::unique_ptr<TLLayer> copy;
                try {
                    copy = CopyLockedLayer(*layer, ASheet.Rotation());
                } catch (const std::exception&) {
                    // The text of the inner error is replaced here, and the outer handler replaces
                    // this one in turn, so this text reaches the log and not the caller.
                    throw Exception(QStringLiteral("CreateLayer(): Error layer create"));
                }
                if (copy == nullptr) {
                    continue;
                }
                // From sheet to template coordinates: with an area starting at 1000, a layer at
                // 1200 ends up at 200.
                copy->Offset(-AActiveArea.Left, -AActiveArea.Top);
                (copy->Background() ? backgrounds : others).push_back(std::move(copy));
            }
        }
        // Backgrounds found as A, then B are put in as B, A.
        std::reverse(backgrounds.begin(), backgrounds.end());
        // The braces hold pointers to the lists because an initializer list of the vectors
        // themselves would copy them, and their unique_ptr elements can only be moved.
        for (auto* list : {&backgrounds, &frames, &others}) {
            for (auto& layer : *list) {
                layout->Layers().Add(std::move(layer));
            }
        }
        // Rectangles and categories are added in pairs, so the same index in both lists belongs to
        // the same page. Keep them in step when the filter changes.
        if (grid) {
            for (TPage* page : *pages) {
                if (page != nullptr && page->BoundRect().IntersectsWith(AActiveArea)) {
                    layout->Pages().push_back(
                        OffsetRect(page->BoundRect(), -AActiveArea.Left, -AActiveArea.Top));
                    layout->Categories().push_back(page->Category());
                }
            }
        }
        return layout;
    } catch (const std::exception& e) {
        // Errors raised above, those from the grid included, end here: the cause is logged and the
        // caller sees one uniform exception.
        WriteLog(QStringLiteral("TPageConfig.CalculateLayout(): %1").arg(QString::fromUtf8(e.what())), 1);
        throw Exception(kLayoutError);
    }
}

TLayoutAssistant::TLayoutAssistant() = default;
TLayoutAssistant::~TLayoutAssistant() = default;

// Null pages are left out, so an index into the result need not match the sheet's page list. The
// sheet's size must already be stored, as TurnBack needs it.
std::vector<TRect> TLayoutAssistant::PageRects() const {
    std::vector<TRect> result;
    if (FSheet == nullptr || FSheet->Pages() == nullptr) {
        return result;
    }
    for (TPage* page : *FSheet->Pages()) {
        if (page == nullptr) {
            continue;
        }
        TRect r = page->BoundRect();
        // The page's own rotation decides whether its rectangle is turned back; the angle comes
        // from the sheet.
        if (page->Rotation() != 0) {
            r = TurnBack(r, FSheetWidth, FSheetHeight, FSheet->Rotation());
        }
        result.push_back(r);
    }
    return result;
}

// Chooses the starting page but calculates nothing: the active area and the template stay those of
// before until SetActivePage is called. The resolution comes from the album when the sheet's
// parent is one, otherwise from the sheet.
void TLayoutAssistant::SetSheet(TSheet* ASheet) {
    FSheet = ASheet;
    if (FSheet == nullptr) {
        return;
    }
    TAlbum* album = dynamic_cast<TAlbum*>(FSheet->Parent());
    FPixelsPerInch = album != nullptr ? album->PixelsPerInch() : FSheet->PixelsPerInch();
    FSheetWidth = FSheet->Width();
    FSheetHeight = FSheet->Height();
    // Size and sheet have to be set before this call, which reads both.
    const std::vector<TRect> pages = PageRects();
    const bool rotated = FSheet->Rotation() % 180 != 0;
    if (pages.size() == 2) {
        // Two pages that meet, such as 0-1000 and 1000-2000, start as a spread; with a space
        // between them the first one is chosen alone.
        FActivePage = pages[0].Right == pages[1].Left ? ALLPAGE : (rotated ? TOPPAGE : LEFTPAGE);
    } else if (pages.size() == 1) {
        if (pages[0].Width() == FSheetWidth) {
            FActivePage = ALLPAGE;
        } else if (rotated) {
            FActivePage = pages[0].Left != 0 ? BOTTOMPAGE : TOPPAGE;
        } else {
            FActivePage = pages[0].Left == 0 ? LEFTPAGE : RIGHTPAGE;
        }
    } else {
        FActivePage = TOPPAGE;
    }
}

// Tells whether the sheet's pages allow the choice. SetActivePage does not ask this itself; the
// dialog uses it to enable its buttons.
bool TLayoutAssistant::PageEnabled(TActivePage APage) const {
    const std::vector<TRect> pages = PageRects();
    if (pages.empty()) {
        return false;
    }
    const bool rotated = FSheet->Rotation() % 180 != 0;
    const TRect& p0 = pages[0];
    switch (APage) {
        case ALLPAGE:
            return (pages.size() == 2 && p0.Right == pages[1].Left) ||
                   (pages.size() == 1 && p0.Width() == FSheetWidth);
        case LEFTPAGE:
        case TOPPAGE:
            // One comparison serves both names: it holds for TOPPAGE on a turned sheet and for
            // LEFTPAGE on an unturned one. A sheet with two pages has both sides; a single page
            // must start at the left edge and be narrower than the sheet.
            return rotated == (APage == TOPPAGE) &&
                   (pages.size() == 2 || (p0.Left == 0 && p0.Width() < FSheetWidth));
        case RIGHTPAGE:
        case BOTTOMPAGE:
            // A single page counts as the second side when it starts exactly at half the sheet's
            // width, 1000 on a sheet of 2000.
            return rotated == (APage == BOTTOMPAGE) &&
                   (pages.size() == 2 || (p0.Left == FSheetWidth / 2 && p0.Width() < FSheetWidth));
    }
    return false;
}

bool TLayoutAssistant::PageVisible(TActivePage APage) const {
    const bool rotated = FSheet != nullptr && FSheet->Rotation() % 180 != 0;
    switch (APage) {
        case LEFTPAGE:
        case RIGHTPAGE:
            return !rotated;
        case TOPPAGE:
        case BOTTOMPAGE:
            return rotated;
        default:
            return true;
    }
}

// Page and area are stored before the calculation, so they keep the new choice even when
// Recalculate raises. A sheet without pages gives an empty area, which CalculateLayout refuses.
void TLayoutAssistant::SetActivePage(TActivePage AValue) {
    FActivePage = AValue;
    FActiveArea = TRect();
    // The first page is taken unconditionally, because comparing with the empty rectangle would
    // mislead: a lone page at Left 1000 would fail 1000 <= 0 and never be chosen.
    bool first = true;
    for (const TRect& page : PageRects()) {
        bool take = false;
        switch (AValue) {
            case TOPPAGE:
                // Each side keeps the outermost page seen so far, and on a tie the later page
                // wins. For RIGHTPAGE with pages ending at 1000 and 2000, the second replaces the
                // first.
                take = first || page.Top <= FActiveArea.Top;
                break;
            case BOTTOMPAGE:
                take = first || page.Bottom >= FActiveArea.Bottom;
                break;
            case RIGHTPAGE:
                take = first || page.Right >= FActiveArea.Right;
                break;
            case LEFTPAGE:
                take = first || page.Left <= FActiveArea.Left;
                break;
            case ALLPAGE:
                // The union is built up in place, so take stays false here; otherwise the last
                // page would overwrite it.
                UnionRect(FActiveArea, FActiveArea, page);
                break;
        }
        if (take) {
            FActiveArea = page;
        }
        first = false;
    }
    Recalculate();
}

void TLayoutAssistant::Recalculate() {
    if (FSheet == nullptr) {
        return;
    }
    // The public margins stay in tenths of a millimetre and just this copy is in pixels, so
    // repeated calls do not add up rounding errors.
    TPageConfig config = FConfig;
    config.PixelsPerInch = FPixelsPerInch;
    config.RowCount = Rows;
    config.ColCount = Cols;
    config.HzMargin = TenthsToPixels(HzMargin, FPixelsPerInch);
    config.VtMargin = TenthsToPixels(VtMargin, FPixelsPerInch);
    config.LeftMargin = TenthsToPixels(LeftMargin, FPixelsPerInch);
    config.RightMargin = TenthsToPixels(RightMargin, FPixelsPerInch);
    config.TopMargin = TenthsToPixels(TopMargin, FPixelsPerInch);
    config.BottomMargin = TenthsToPixels(BottomMargin, FPixelsPerInch);
    config.CenterMargin = TenthsToPixels(CenterMargin, FPixelsPerInch);
    FConfig = config;
    // The previous template stays when this one cannot be made.
    FLayout = FConfig.CalculateLayout(*FSheet, FActiveArea);
}

// Hands the template over to the caller; the assistant has none until the next successful
// calculation.
std::unique_ptr<TLayout> TLayoutAssistant::TakeLayout() {
    return std::move(FLayout);
}

// Does nothing when the sheet lacks pages, layers or storage, or when no page overlaps the area.
// These checks come before the first change, so in those cases the sheet keeps its layers.
void PlaceLayoutOnSheet(TSheet& ASheet, TLayout& ALayout, const TRect& AActiveArea) {
    TPageList* pages = ASheet.Pages();
    TLayerList* layers = ASheet.Layers();
    TObjectStorage* store = ASheet.Storage();
    if (pages == nullptr || layers == nullptr || store == nullptr) {
        return;
    }
    // Receives the part of the area covered by the first overlapping page in list order. Its top
    // left corner is where the template's origin is placed.
    TRect corner;
    for (TPage* page : *pages) {
        if (page != nullptr && IntersectRect(corner, page->BoundRect(), AActiveArea)) {
            break;
        }
    }
    if (corner.IsEmpty()) {
        return;
    }
    // The unlocked layers of the area give way to the template's boxes; the locked ones are the sheet's
    // own and stay.
    for (int i = 0; i < layers->Count(); ++i) {
        TLayer* layer = layers->Get(i);
        if (layer != nullptr && !layer->Locked() && layer->BoundRect().IntersectsWith(AActiveArea)) {
            // The slot is emptied instead of removed, so the indexes do not shift during the loop,
            // and it is emptied before the layer is freed so that the list does not keep a
            // dangling pointer.
            layers->Put(i, nullptr);
            TAlbumObject::Free(layer);
        }
    }
    // Drops the emptied slots; until then the list contains null entries.
    layers->Pack();
    for (const auto& item : ALayout.Layers()) {
        TLLayer& box = *item;
        // CalculateLayout copies locked layers from the sheet, and the loop above left those in
        // place, so adding their boxes would double them.
        if (box.Locked()) {
            continue;
        }
        TLayer* layer = nullptr;
        if (dynamic_cast<TLFrameBox*>(&box) != nullptr) {
            layer = TAlbumObject::Create<TFrameBox>(store);
        } else if (dynamic_cast<TLImageBox*>(&box) != nullptr) {
            layer = TAlbumObject::Create<TImageBox>(store);
        } else if (dynamic_cast<TLRTFBox*>(&box) != nullptr) {
            layer = TAlbumObject::Create<TRTFBox>(store);
        } else if (dynamic_cast<TLBarCodeBox*>(&box) != nullptr) {
            layer = TAlbumObject::Create<TBarCodeBox>(store);
        } else if (dynamic_cast<TLBrushBox*>(&box) != nullptr) {
            layer = TAlbumObject::Create<TBrushBox>(store);
        } else {
            // A box of another kind is passed over before anything has been created in the storage
            // for it.
            continue;
        }
        // The offset has to follow Assign, as it is added to the position taken from the box: a
        // box at 59 with the corner at 1000 lands at 1059.
        layer->Assign(box);
        layer->Offset(corner.Left, corner.Top);
        layer->FixResizeLayer();
        layers->Add(layer);
    }
    ASheet.Invalidate();
}

// AOwner owns both labels, which come back through the reference parameters. The column itself has
// no parent until the caller puts it into a layout.
QVBoxLayout* AddPreviewColumn(QWidget* AOwner, const QString& AImageName, QLabel*& AImage, QLabel*& AError) {
    auto* column = new QVBoxLayout();
    AImage = new QLabel(AOwner);
    AImage->setObjectName(AImageName);
    AImage->setFixedSize(420, 300);
    AImage->setAlignment(Qt::AlignCenter);
    column->addWidget(AImage);
    AError = new QLabel(AOwner);
    AError->setObjectName(QStringLiteral("ErrorLbl"));
    AError->setWordWrap(true);
    AError->setStyleSheet(QStringLiteral("color: #b00000"));
    column->addWidget(AError);
    return column;
}

TLayoutAssistantDlg::TLayoutAssistantDlg(QWidget* AParent)
    : TSkinForm(AParent), FViewer(std::make_unique<TLayoutView>()) {
    setObjectName(QStringLiteral("LayoutAssistantDlg"));
    setWindowTitle(QStringLiteral("Asistente de plantillas"));
    auto* layout = new QHBoxLayout(this);
    QVBoxLayout* left = AddPreviewColumn(this, QStringLiteral("Image"), FImage, FError);
    auto* pagesRow = new QHBoxLayout();
    const std::pair<TActivePage, const char*> buttons[] = {{TOPPAGE, "TopBtn"},
                                                           {BOTTOMPAGE, "BottomBtn"},
                                                           {RIGHTPAGE, "RightBtn"},
                                                           {LEFTPAGE, "LeftBtn"},
                                                           {ALLPAGE, "AllBtn"}};
    // Indexed by the value of TActivePage, not by the position in the buttons table, so the order
    // here must follow the enumeration.
    const QString captions[] = {QStringLiteral("Arriba"), QStringLiteral("Abajo"), QStringLiteral("Derecha"),
                                QStringLiteral("Izquierda"), QStringLiteral("Las dos páginas")};
    for (const auto& [page, name] : buttons) {
        auto* b = new QRadioButton(captions[page], this);
        b->setObjectName(QString::fromLatin1(name));
        // The clicked signal comes from the user and not from setChecked, so ChoosePage can set
        // the buttons without calling itself again. The capture makes a copy because a structured
        // binding cannot be captured directly before C++20.
        connect(b, &QRadioButton::clicked, this, [this, page = page] { ChoosePage(page); });
        FPageButtons[page] = b;
        pagesRow->addWidget(b);
    }
    left->addLayout(pagesRow);
    layout->addLayout(left);

    auto* form = new QFormLayout();
    auto readOnly = [this](const char* AName) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(AName));
        e->setReadOnly(true);
        return e;
    };
    FLayoutWidthEdit = readOnly("LayoutWidthEdit");
    FLayoutHeightEdit = readOnly("LayoutHeightEdit");
    form->addRow(QStringLiteral("Ancho"), FLayoutWidthEdit);
    form->addRow(QStringLiteral("Alto"), FLayoutHeightEdit);
    auto count = [this](const char* AName) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(AName));
        s->setRange(0, 100);
        // Unlike clicked, valueChanged also fires when the program sets a value; FLockCount exists
        // to hold back those calls. The margin boxes are connected in the same way.
        connect(s, &QSpinBox::valueChanged, this, [this] { OnValueChange(); });
        return s;
    };
    auto margin = [this](const char* AName) {
        auto* s = new QDoubleSpinBox(this);
        s->setObjectName(QString::fromLatin1(AName));
        s->setRange(0, 100);
        s->setDecimals(1);
        s->setSingleStep(0.1);
        s->setSuffix(QStringLiteral(" mm"));
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { OnValueChange(); });
        return s;
    };
    FRowCountValue = count("RowCountValue");
    FColCountValue = count("ColCountValue");
    FHMarginValue = margin("HMarginValue");
    FVMarginValue = margin("VMarginValue");
    FLeftMarginValue = margin("LeftMarginValue");
    FRightMarginValue = margin("RightMarginValue");
    FTopMarginValue = margin("TopMarginValue");
    FBottomMarginValue = margin("BottomMarginValue");
    FCenterMarginValue = margin("CenterMarginValue");
    form->addRow(QStringLiteral("Filas"), FRowCountValue);
    form->addRow(QStringLiteral("Columnas"), FColCountValue);
    form->addRow(QStringLiteral("Separación horizontal"), FHMarginValue);
    form->addRow(QStringLiteral("Separación vertical"), FVMarginValue);
    form->addRow(QStringLiteral("Margen izquierdo"), FLeftMarginValue);
    form->addRow(QStringLiteral("Margen derecho"), FRightMarginValue);
    form->addRow(QStringLiteral("Margen superior"), FTopMarginValue);
    form->addRow(QStringLiteral("Margen inferior"), FBottomMarginValue);
    form->addRow(QStringLiteral("Margen central"), FCenterMarginValue);
    auto* nav = new QHBoxLayout();
    auto* ok = new QPushButton(QStringLiteral("Aceptar"), this);
    ok->setObjectName(QStringLiteral("OkBtn"));
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    SetModalResult(ok, mrOk);
    SetModalResult(cancel, mrCancel);
    nav->addWidget(ok);
    nav->addWidget(cancel);
    auto* right = new QVBoxLayout();
    right->addLayout(form);
    right->addStretch();
    right->addLayout(nav);
    layout->addLayout(right);

    FViewer->SetResampleFilter(rfFastLinear);
    FViewer->SetDesignMode(true);
    FViewer->SetRenderCanvas(FImage);
}

TLayoutAssistantDlg::~TLayoutAssistantDlg() = default;

QString TLayoutAssistantDlg::ErrorText() const {
    return FError->text();
}

// The assistant picks the starting page first, and ChoosePage then activates it, which calculates
// and shows the first template.
void TLayoutAssistantDlg::SetSheet(TSheet* ASheet) {
    FAssistant.SetSheet(ASheet);
    if (ASheet != nullptr) {
        FViewer->SetAlphaColor(ASheet->AlphaColor());
    }
    ChoosePage(FAssistant.ActivePage());
}

// An error is shown but does not stop the update: buttons, values and preview are refreshed either
// way, with the assistant already on the new page.
void TLayoutAssistantDlg::ChoosePage(TActivePage APage) {
    FError->clear();
    try {
        FAssistant.SetActivePage(APage);
    } catch (const std::exception& e) {
        FError->setText(QString::fromUtf8(e.what()));
    }
    // Relies on TOPPAGE being the first and ALLPAGE the last of consecutive values.
    for (int page = TOPPAGE; page <= ALLPAGE; ++page) {
        const auto p = static_cast<TActivePage>(page);
        FPageButtons[page]->setEnabled(FAssistant.PageEnabled(p));
        FPageButtons[page]->setVisible(FAssistant.PageVisible(p));
        // Qt ignores unchecking the checked button of an exclusive group; the choice moves when
        // the active page's button is checked, which clears the others.
        FPageButtons[page]->setChecked(p == FAssistant.ActivePage());
    }
    UpdateEnabling();
    ShowValues();
    Refresh();
}

void TLayoutAssistantDlg::ShowValues() {
    // Each setValue below may fire OnValueChange, which reads all the boxes. Without the lock, the
    // first changed box would write the old contents of the others over the assistant's values.
    ++FLockCount;
    const TRect& area = FAssistant.ActiveArea();
    FLayoutWidthEdit->setText(QString::number(area.Width() / 10));
    FLayoutHeightEdit->setText(QString::number(area.Height() / 10));
    FRowCountValue->setValue(FAssistant.Rows);
    FColCountValue->setValue(FAssistant.Cols);
    FHMarginValue->setValue(FAssistant.HzMargin / 10.0);
    FVMarginValue->setValue(FAssistant.VtMargin / 10.0);
    FLeftMarginValue->setValue(FAssistant.LeftMargin / 10.0);
    FRightMarginValue->setValue(FAssistant.RightMargin / 10.0);
    FTopMarginValue->setValue(FAssistant.TopMargin / 10.0);
    FBottomMarginValue->setValue(FAssistant.BottomMargin / 10.0);
    // The centre margin is shown and read back just for the spread, so its value survives while a
    // single page is chosen.
    if (FAssistant.ActivePage() == ALLPAGE) {
        FCenterMarginValue->setValue(FAssistant.CenterMargin / 10.0);
    }
    --FLockCount;
}

void TLayoutAssistantDlg::UpdateEnabling() {
    FCenterMarginValue->setEnabled(FAssistant.CenterMarginEnabled());
    FHMarginValue->setEnabled(FAssistant.HMarginEnabled());
    FVMarginValue->setEnabled(FAssistant.VMarginEnabled());
}

void TLayoutAssistantDlg::OnValueChange() {
    if (FLockCount > 0) {
        return;
    }
    // Rounds instead of casting alone, since a product that falls just under a whole number would
    // lose a tenth; 1.2 mm is stored as 12.
    auto tenths = [](QDoubleSpinBox* ABox) { return static_cast<int>(Round(ABox->value() * 10)); };
    FAssistant.Rows = FRowCountValue->value();
    FAssistant.Cols = FColCountValue->value();
    FAssistant.HzMargin = tenths(FHMarginValue);
    FAssistant.VtMargin = tenths(FVMarginValue);
    FAssistant.LeftMargin = tenths(FLeftMarginValue);
    FAssistant.RightMargin = tenths(FRightMarginValue);
    FAssistant.TopMargin = tenths(FTopMarginValue);
    FAssistant.BottomMargin = tenths(FBottomMarginValue);
    if (FAssistant.ActivePage() == ALLPAGE) {
        FAssistant.CenterMargin = tenths(FCenterMarginValue);
    }
    // Done before the calculation, so the boxes are enabled according to the new counts even when
    // it raises.
    UpdateEnabling();
    FError->clear();
    try {
        FAssistant.Recalculate();
    } catch (const std::exception& e) {
        // The previous template stays on show.
        FError->setText(QString::fromUtf8(e.what()));
    }
    Refresh();
}

// The viewer holds a plain pointer into the assistant's template, which a successful calculation
// replaces and destroys. This must therefore run after each one, before the viewer draws again.
void TLayoutAssistantDlg::Refresh() {
    TLayout* layout = FAssistant.Layout();
    FViewer->Layers = layout != nullptr ? &layout->Layers() : nullptr;
    const TRect& area = FAssistant.ActiveArea();
    // An empty area is given a size of 1, so that Fit does not work with a zero width or height.
    FViewer->PHYSICALWIDTH = std::max(area.Width(), 1);
    FViewer->PHYSICALHEIGHT = std::max(area.Height(), 1);
    FViewer->Fit();
    FViewer->Invalidate();
}

}  // namespace brv
