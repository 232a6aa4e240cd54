/*
 * Draws an album as proof pages of eight small sheets each and shows or prints them. SheetPicture
 * renders one sheet; DrawPlaces puts those pictures, their captions and a footer on a painter by
 * scaling the A4 reference page to the target, so preview and print share the same drawing code.
 * The dialog reaches it through ShowPage, which keeps finished pages in FBitmapList, and through
 * Print, which draws straight to the printer. SetAlbum has to come first, because it fixes the
 * page count that the other methods rely on.
 */
#include "designer/PrintPreview.h"

#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "core/Debug.h"
#include "core/ObjectStorage.h"
#include "core/StringResources.h"
#include "designer/SheetTexts.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Math.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace brv {

namespace {

// A scaled edge or size of the sheet picture.
int Scale(int AValue, int ATarget, int ASource) {
    return MulDiv(AValue, ATarget, ASource);
}

}  // namespace

// Finds the place's size as seen from the unrotated sheet, renders at that size, then turns the
// result and pads it to the place. For a 900 × 630 place and a 3000 × 2000 sheet turned by 90, l1
// is 630 and l2 is 900, so the sheet is drawn at 630 × 420 and stands 420 × 630 after the turn.
QImage SheetPicture(TSheet& ASheet, int AWidth, int AHeight) {
    const int r = ASheet.Rotation();
    double c;
    double s;
    switch (r) {
        // The right angles get exact factors, because a sine just under 1 could make Trunc below
        // lose a pixel.
        case 90:
            c = 0, s = 1;
            break;
        case 180:
            c = -1, s = 0;
            break;
        case 270:
            c = 0, s = -1;
            break;
        default: {
            const float radians = static_cast<float>(r) * static_cast<float>(M_PI) / 180.0f;
            c = std::cos(double(radians));
            s = std::sin(double(radians));
        }
    }
    // The place turned back to the sheet's own orientation.
    const int l1 = static_cast<int>(Trunc(AWidth * std::abs(c) + AHeight * std::abs(s)));
    const int l2 = static_cast<int>(Trunc(AWidth * std::abs(s) + AHeight * std::abs(c)));
    const int sheetWidth = ASheet.Width();
    const int sheetHeight = ASheet.Height();
    // Leaves before the divisions by the sheet's size. The blank picture is at least 1 × 1, so it
    // is a valid image even for an empty place.
    if (sheetWidth <= 0 || sheetHeight <= 0 || l1 <= 0 || l2 <= 0) {
        QImage blank(std::max(AWidth, 1), std::max(AHeight, 1), QImage::Format_RGB888);
        blank.fill(Qt::white);
        return blank;
    }
    // Tries the full width first and falls back to the full height when that is too tall. A square
    // sheet in 900 × 630 gives h = 900, over 630, so both sides become 630.
    int w = l1;
    int h = MulDiv(w, sheetHeight, sheetWidth);
    if (l2 < h) {
        h = l2;
        w = MulDiv(h, sheetWidth, sheetHeight);
    }
    // A very long, narrow sheet can round to 0 on its short side.
    w = std::max(w, 1);
    h = std::max(h, 1);
    TIEBitmap bitmap(w, h, ie24RGB);
    bitmap.Fill(AlphaColorToColor(ASheet.AlphaColor()));
    const TResampleFilter filter = RenderFilter();
    auto scaled = [&](const TRect& ABox, int& x, int& y, int& dx, int& dy) {
        x = Scale(ABox.Left, w, sheetWidth);
        y = Scale(ABox.Top, h, sheetHeight);
        dx = Scale(ABox.Width(), w, sheetWidth);
        dy = Scale(ABox.Height(), h, sheetHeight);
    };
    if (TLayerList* layers = ASheet.Layers()) {
        for (TLayer* layer : *layers) {
            // A visible layer with invalid content is still drawn when it carries the lyMask flag.
            if (layer == nullptr || !layer->Visible() ||
                (layer->InvalidContent() && (layer->Flags() & lyMask) == 0)) {
                continue;
            }
            // Update goes before BoundRect is read, so the box drawn is the one that holds after
            // the update.
            layer->Update();
            int x, y, dx, dy;
            scaled(layer->BoundRect(), x, y, dx, dy);
            layer->RenderToBitmap(bitmap, TRect(), x, y, dx, dy, true, true, filter);
        }
    }
    // Pages are rendered after the layers and so lie over them.
    if (TPageList* pages = ASheet.Pages()) {
        for (TPage* page : *pages) {
            if (page == nullptr) {
                continue;
            }
            int x, y, dx, dy;
            scaled(page->BoundRect(), x, y, dx, dy);
            page->RenderToBitmap(bitmap, TRect(), x, y, dx, dy, true, true, filter);
        }
    }
    if (r % 360 != 0) {
        RotateBitmapFast(bitmap, -r, true, TRGB{255, 255, 255});
    }
    // Brings the picture to exactly the place's size, so DrawPlaces can draw it at the corner
    // without knowing how the sheet was fitted. A 630 × 630 drawing in a 900 × 630 place gets 135
    // white pixels on each side.
    bitmap.Resize(AWidth, AHeight, 0xFFFFFF, 255, iehCenter, ievCenter);
    QImage result = bitmap.ToQImage().convertToFormat(QImage::Format_RGB888);
    // Printing a large album holds at most one sheet's pictures at a time.
    if (TObjectStorage* store = ASheet.Storage()) {
        store->FreeResources();
    }
    return result;
}

// The index is the place number, running left to right and then down. Rows are 720 apart and a
// place is 630 high, which leaves 90 below each sheet for its caption.
const std::array<TPoint, TPrintPreview::kSheetsPerPage>& TPrintPreview::PrintPos() {
    static const std::array<TPoint, kSheetsPerPage> places = {
        TPoint{100, 90},   TPoint{1100, 90},   TPoint{100, 810},  TPoint{1100, 810},
        TPoint{100, 1530}, TPoint{1100, 1530}, TPoint{100, 2250}, TPoint{1100, 2250}};
    return places;
}

// Rounds up to whole pages: 17 sheets give (17 + 7) / 8 = 3, and no album or no sheet list gives
// 0. The count is stored, so it has to be set again when the number of sheets changes.
void TPrintPreview::SetAlbum(TAlbum* AAlbum) {
    FAlbum = AAlbum;
    const int sheets = FAlbum != nullptr && FAlbum->Sheets() != nullptr ? FAlbum->Sheets()->Count() : 0;
    FPageCount = (sheets + kSheetsPerPage - 1) / kSheetsPerPage;
}

// The last page holds the remainder: with 17 sheets, page 2 has min(8, 17 - 16) = 1. A page out of
// range has none.
int TPrintPreview::SheetsOnPage(int APage) const {
    if (FAlbum == nullptr || APage < 0 || APage >= FPageCount) {
        return 0;
    }
    return std::min(kSheetsPerPage, FAlbum->Sheets()->Count() - APage * kSheetsPerPage);
}

QString TPrintPreview::FooterText(int APage) const {
    return Format(GetResourceString(sidPrintFooter), {APage + 1, FPageCount});
}

void TPrintPreview::DrawPlaces(QPainter& APainter, int APage, int AWidth, int AHeight,
                               const std::function<void(int APlace, int ACount)>& AProgress) {
    // Width and height are scaled separately. On a 1050 × 1485 target a sheet gets 450 × 315
    // pixels, and place 3 at (1100, 810) lands on (550, 405).
    const int thumbWidth = MulDiv(AWidth, kPlaceWidth, kReferenceWidth);
    const int thumbHeight = MulDiv(AHeight, kPlaceHeight, kReferenceHeight);
    QFont font(QStringLiteral("Arial"));
    // The font is sized in pixels from the target's width, so captions keep their proportion to
    // the sheets at any resolution. Qt needs a pixel size above 0, hence the lower limit.
    font.setPixelSize(std::max(1, MulDiv(AWidth, kCaptionHeight, kReferenceWidth)));
    APainter.setFont(font);
    APainter.setPen(Qt::black);
    // Measured for the painter's own device, so that centring also holds on a printer.
    const QFontMetrics metrics(font, APainter.device());
    const int count = SheetsOnPage(APage);
    for (int i = 0; i < count; ++i) {
        if (AProgress) {
            AProgress(i, count);
        }
        TSheet* sheet = FAlbum->Sheets()->Get(APage * kSheetsPerPage + i);
        // A missing sheet leaves its place empty; the sheets after it keep theirs.
        if (sheet == nullptr) {
            continue;
        }
        const int x = MulDiv(AWidth, PrintPos()[i].X, kReferenceWidth);
        const int y = MulDiv(AHeight, PrintPos()[i].Y, kReferenceHeight);
        APainter.drawImage(QPoint(x, y), SheetPicture(*sheet, thumbWidth, thumbHeight));
        const QString caption = SheetPageNumbersText(*sheet, FProduct, true);
        const int textWidth = metrics.horizontalAdvance(caption);
        // drawText takes the baseline, so adding the ascent puts the top of the text right at the
        // sheet's lower edge.
        APainter.drawText(QPoint(x + (thumbWidth - textWidth) / 2, y + thumbHeight + metrics.ascent()),
                          caption);
    }
    const QString footer = FooterText(APage);
    APainter.drawText(QPoint((AWidth - metrics.horizontalAdvance(footer)) / 2,
                             AHeight - metrics.height() + metrics.ascent()),
                      footer);
}

void TPrintPreview::Print(QPrinter& APrinter, int ACopies,
                          const std::function<void(int APage, int ACount)>& AProgress) {
    if (FPageCount == 0) {
        return;
    }
    // Each copy is printed here, so the printer itself prints one.
    APrinter.setCopyCount(1);
    APrinter.setDocName(QStringLiteral("Brevane"));
    QPainter painter;
    // Ends the print job on every way out, including an exception from the drawing or from
    // AProgress. It is declared after the painter and so is destroyed before it.
    struct TEnd {
        QPainter& Painter;
        ~TEnd() {
            if (Painter.isActive()) {
                Painter.end();
            }
        }
    } end{painter};
    for (int i = 0; i < FPageCount; ++i) {
        if (AProgress) {
            AProgress(i, FPageCount);
        }
        // begin opens the first page itself, so newPage is called only for the later ones. Two
        // printed pages in two copies take one begin and three newPage calls, in the order 1, 1,
        // 2, 2.
        if (i == 0) {
            if (!painter.begin(&APrinter)) {
                throw Exception(QStringLiteral("No se puede imprimir en la impresora elegida."));
            }
        } else {
            APrinter.newPage();
        }
        // The reference page is stretched to the printable area.
        const QRect area = APrinter.pageLayout().paintRectPixels(APrinter.resolution());
        for (int copy = 0; copy < std::max(ACopies, 1); ++copy) {
            if (copy > 0) {
                APrinter.newPage();
            }
            DrawPlaces(painter, i, area.width(), area.height());
        }
    }
}

TPrintPreviewDlg::TPrintPreviewDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("PrintPreviewDlg"));
    setWindowTitle(QStringLiteral("Imprimir"));
    resize(700, 860);
    auto* layout = new QVBoxLayout(this);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("Image"));
    FScroll->setAlignment(Qt::AlignCenter);
    FImage = new QLabel(FScroll);
    FScroll->setWidget(FImage);
    layout->addWidget(FScroll, 1);

    FProgressPnl = new QWidget(this);
    FProgressPnl->setObjectName(QStringLiteral("ProgressPnl"));
    auto* progressRow = new QHBoxLayout(FProgressPnl);
    FInfoLbl = new QLabel(FProgressPnl);
    FInfoLbl->setObjectName(QStringLiteral("InfoLbl"));
    FProgress = new QProgressBar(FProgressPnl);
    FProgress->setObjectName(QStringLiteral("Progress"));
    FProgress->setRange(0, 100);
    progressRow->addWidget(FInfoLbl, 1);
    progressRow->addWidget(FProgress, 1);
    FProgressPnl->hide();
    layout->addWidget(FProgressPnl);

    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("ControlsPnl"));
    auto* row = new QHBoxLayout(controls);
    // Errors from a click are caught here and shown in the info line instead of escaping into Qt's
    // event loop. The panel is shown again because SetBusy(false), run while the exception
    // unwinds, has just hidden it.
    auto button = [&](const char* AName, const QString& ACaption, const std::function<void()>& AClick) {
        auto* b = new QPushButton(ACaption, controls);
        b->setObjectName(QString::fromLatin1(AName));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, AClick] {
            try {
                AClick();
            } catch (const std::exception& e) {
                FInfoLbl->setText(QString::fromUtf8(e.what()));
                FProgressPnl->show();
            }
        });
        row->addWidget(b);
        return b;
    };
    FBusyButtons.push_back(button("FirstPageBtn", QStringLiteral("|<"), [this] { ShowPage(0); }));
    FBusyButtons.push_back(button("PreviousPageBtn", QStringLiteral("<"), [this] {
        if (FPageIdx > 0) {
            ShowPage(FPageIdx - 1);
        }
    }));
    auto* pageLbl = new QLabel(QStringLiteral("Página"), controls);
    pageLbl->setObjectName(QStringLiteral("PageNumberLbl"));
    row->addWidget(pageLbl);
    FPageNumber = new QLineEdit(controls);
    FPageNumber->setObjectName(QStringLiteral("PageNumber"));
    FPageNumber->setMaxLength(10);
    FPageNumber->setReadOnly(true);
    FPageNumber->setFixedWidth(70);
    row->addWidget(FPageNumber);
    FBusyButtons.push_back(button("NextPageBtn", QStringLiteral(">"), [this] {
        if (FPageIdx + 1 < FPreview.PageCount()) {
            ShowPage(FPageIdx + 1);
        }
    }));
    // With no pages this passes -1, which ShowPage never uses because it returns first.
    FBusyButtons.push_back(
        button("LastPageBtn", QStringLiteral(">|"), [this] { ShowPage(FPreview.PageCount() - 1); }));
    row->addStretch();
    FBusyButtons.push_back(
        button("LessZoomBtn", QStringLiteral("Lupa-"), [this] { SetZoom(FZoom.LessZoom()); }));
    FZoomTrackBar = new QSlider(Qt::Horizontal, controls);
    FZoomTrackBar->setObjectName(QStringLiteral("ZoomTrackBar"));
    FZoomTrackBar->setRange(0, 100);
    FZoomTrackBar->setFixedWidth(120);
    row->addWidget(FZoomTrackBar);
    FBusyButtons.push_back(
        button("MoreZoomBtn", QStringLiteral("Lupa+"), [this] { SetZoom(FZoom.MoreZoom()); }));
    FZoomLbl = new QLabel(controls);
    FZoomLbl->setObjectName(QStringLiteral("ZoomLbl"));
    row->addWidget(FZoomLbl);
    FPrintBtn = button("PrintBtn", QStringLiteral("Imprimir"), [this] { PrintBtnClick(); });
    FBusyButtons.push_back(FPrintBtn);
    // The click handler is empty, since the modal result set below does the closing.
    QPushButton* close = button("CloseBtn", QStringLiteral("Cerrar"), [] {});
    SetModalResult(close, mrOk);
    layout->addWidget(controls);
    // Reacts only when the position differs from the one that belongs to the current zoom.
    // Otherwise moving the slider to reflect a zoom lying between two positions would round that
    // zoom.
    connect(FZoomTrackBar, &QSlider::valueChanged, this, [this](int APosition) {
        if (TZoomScheme::TrackPosition(FZoom.Zoom()) != APosition) {
            SetZoom(TZoomScheme::ZoomOfPosition(APosition));
        }
    });
    ShowZoom();
}

// Null images mark pages not built yet, so pictures of the previous album are dropped here.
// Nothing is drawn until ShowPage runs.
void TPrintPreviewDlg::SetAlbum(TAlbum* AAlbum) {
    FPreview.SetAlbum(AAlbum);
    FBitmapList.assign(FPreview.PageCount(), QImage());
    FPageIdx = 0;
    FPrintBtn->setEnabled(FPreview.PageCount() > 0);
}

QImage TPrintPreviewDlg::PagePicture(int APage) const {
    return APage >= 0 && APage < static_cast<int>(FBitmapList.size()) ? FBitmapList[APage] : QImage();
}

QString TPrintPreviewDlg::InfoText() const {
    return FInfoLbl->text();
}

void TPrintPreviewDlg::SetBusy(bool ABusy) {
    for (QPushButton* b : FBusyButtons) {
        b->setEnabled(!ABusy);
    }
    // The loop above also enables the print button, which has to stay off for an album without
    // pages.
    if (!ABusy) {
        FPrintBtn->setEnabled(FPreview.PageCount() > 0);
    }
    FProgress->setValue(ABusy ? 0 : 100);
    FProgressPnl->setVisible(ABusy);
}

void TPrintPreviewDlg::ShowPage(int APage) {
    if (FPreview.PageCount() == 0) {
        // An album without sheets has nothing to show or print.
        FImage->clear();
        FPageNumber->clear();
        FInfoLbl->setText(QStringLiteral("El proyecto no tiene hojas: no hay nada que imprimir."));
        FProgress->hide();
        FProgressPnl->show();
        FPrintBtn->setEnabled(false);
        return;
    }
    // Needs at least one page, which the return above ensures: std::clamp is undefined when its
    // upper limit is below the lower one.
    APage = std::clamp(APage, 0, FPreview.PageCount() - 1);
    FPageIdx = APage;
    if (FBitmapList[APage].isNull()) {
        // The page is built to the viewport's height at that moment and kept at that size. A
        // height of 800 gives a width of 566.
        const int height = std::max(FScroll->viewport()->height(), 100);
        const int width = MulDiv(height, TPrintPreview::kReferenceWidth, TPrintPreview::kReferenceHeight);
        QImage page(width, height, QImage::Format_RGB888);
        page.fill(Qt::white);
        FInfoLbl->setText(GetResourceString(sidPreviewPageStart));
        SetBusy(true);
        // Ends the busy state even when drawing throws. The page is then not stored, so the next
        // ShowPage builds it again.
        struct TDone {
            TPrintPreviewDlg& Dlg;
            ~TDone() { Dlg.SetBusy(false); }
        } done{*this};
        QPainter painter(&page);
        FPreview.DrawPlaces(painter, APage, width, height, [this](int APlace, int ACount) {
            FProgress->setValue(MulDiv(100, APlace, TPrintPreview::kSheetsPerPage));
            FInfoLbl->setText(Format(GetResourceString(sidPreviewPageSheet), {APlace + 1, ACount}));
            // Lets the progress repaint while holding back clicks and keys, which could otherwise
            // start another ShowPage in the middle of this one.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        // Ended before the image is stored, so that it is not shared while a painter is still
        // active on it.
        painter.end();
        FBitmapList[APage] = page;
    }
    FPageNumber->setText(Format(GetResourceString(sidPreviewPageNumber), {APage + 1, FPreview.PageCount()}));
    // Each page shown goes back to the fitting zoom. ShowZoom is called directly because SetZoom
    // below refreshes only when the zoom changes, and here the picture may be new at the same
    // zoom.
    FZoom.SetZoom(IdealZoom());
    ShowZoom();
}

double TPrintPreviewDlg::IdealZoom() const {
    return FitZoom(FScroll->viewport()->size(), PagePicture(FPageIdx).size());
}

void TPrintPreviewDlg::SetZoom(double AValue) {
    if (FZoom.SetZoom(AValue)) {
        ShowZoom();
    }
}

void TPrintPreviewDlg::ShowZoom() {
    ShowZoomedPicture(FZoom.Zoom(), *FZoomTrackBar, *FZoomLbl, *FImage, PagePicture(FPageIdx));
}

void TPrintPreviewDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    ShowPage(0);
}

void TPrintPreviewDlg::PrintBtnClick() {
    if (FPreview.PageCount() == 0) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer is set up: the proof goes to a PDF file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(ProjectsFolder).filePath(QStringLiteral("Prueba de impresión.pdf")));
    }
    // Set before the dialog opens, so A4 portrait is what it starts from.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    QPrintDialog dialog(&printer, this);
    if (Dialogs().Execute(dialog) != QDialog::Accepted) {
        return;
    }
    // Read before Print, which sets the printer's own copy count to 1.
    const int copies = std::max(printer.copyCount(), 1);
    // Also applies when PDF output is chosen in the dialog. The resolution has to be set before
    // Print begins painting; 200 dpi makes an A4 page about 1654 pixels wide.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // A proof file needs no printer resolution.
        printer.setResolution(200);
    }
    FInfoLbl->setText(GetResourceString(sidPrintStart));
    SetBusy(true);
    struct TDone {
        TPrintPreviewDlg& Dlg;
        ~TDone() { Dlg.SetBusy(false); }
    } done{*this};
    FPreview.Print(printer, copies, [this](int APage, int ACount) {
        FInfoLbl->setText(Format(GetResourceString(sidPrintPage), {APage + 1, ACount}));
        // Counts the pages already finished: page index 1 of 4 shows 25.
        FProgress->setValue(MulDiv(100, APage, ACount));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

}  // namespace brv
