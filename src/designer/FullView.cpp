/*
 * Paints album sheets into bitmaps and presents them in a preview dialog with paging, zoom and
 * saving as PSD. RenderFullView composes one sheet; TFullView keeps the album, the current sheet
 * and its rendered picture; the dialog adds the widgets. Paging ends in SetSheet, which renders,
 * converts for the monitor and calls OnSheetChanged, whereupon the dialog copies the picture and
 * fits the zoom. The monitor profile is fetched when the dialog is first shown, and a picture
 * rendered earlier is converted at that point.
 */
#include "designer/FullView.h"

#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "core/Debug.h"
#include "core/ObjectStorage.h"
#include "core/maindefs.Pictures.h"
#include "designer/SheetTexts.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEIO.h"
#include "qel/CMM.Classes.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace brv {

namespace {

// The rectangle's pixels of a 24-bit picture turned grey, clipped to the picture.
void GreyRect(TIEBitmap& ABitmap, const TRect& ARect) {
    TRect r;
    if (!IntersectRect(r, ARect, TRect(0, 0, ABitmap.Width(), ABitmap.Height()))) {
        return;
    }
    for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = r.Left; x < r.Right; ++x) {
            const TRGB c = ABitmap.Pixel(x, y);
            // The weights add up to 1000 and the 500 rounds to nearest, so the result fits a byte:
            // white gives 255 and pure red (76245 + 500) / 1000 = 76.
            const auto v = static_cast<uint8_t>((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000);
            ABitmap.SetPixel(x, y, TRGB{v, v, v});
        }
    }
}

// A TRect excludes its right and bottom edges while FillRect takes the last pixel, hence the -1: a
// box from 0 to 100 fills pixels 0 to 99.
void FillBox(TIEBitmap& ABitmap, const TRect& ARect, TColor AColor) {
    ABitmap.FillRect(ARect.Left, ARect.Top, ARect.Right - 1, ARect.Bottom - 1, AColor);
}

}  // namespace

// Paints from back to front: background, layers in list order, then pages. Boxes of layers and
// pages are moved by the same dx and dy as the sheet's boxes so that they stay aligned.
std::unique_ptr<TIEBitmap> RenderFullView(TSheet& ASheet) {
    WriteLog(QStringLiteral("TFullViewDlg.PaintSheet()"), 0);
    QElapsedTimer lap;
    lap.start();
    TRect media = ASheet.MediaBox();
    TRect trim = ASheet.TrimBox();
    TRect crop = ASheet.CropBox();
    // True when the sheet's background must stop at the trim box; the strip between trim and media
    // box is then painted white.
    const bool trimBackground = (ASheet.Flags() & sfBleedBackground) == 0 && media != trim;
    // Everything moves so that the crop box starts at (0, 0).
    const int dx = media.Left - crop.Left;
    const int dy = media.Top - crop.Top;
    media.Offset(dx, dy);
    trim.Offset(dx, dy);
    crop.Offset(dx, dy);

    // An empty crop box still gives a bitmap of at least 1 x 1.
    auto picture =
        std::make_unique<TIEBitmap>(std::max(crop.Width(), 1), std::max(crop.Height(), 1), ie24RGB);
    TIEBitmap* alpha = picture->AlphaChannel();
    // The alpha channel marks the media box as opaque. Where the crop box reaches beyond it the
    // picture stays transparent, and the channel is then not flagged as full.
    if (media == crop) {
        alpha->Fill(0xFFFFFF);
        alpha->SetFull(true);
    } else {
        alpha->Fill(0);
        FillBox(*alpha, media, 0xFFFFFF);
        alpha->SetFull(false);
    }
    const bool solidBackground = alpha->Full();
    const TColor sheetColor = AlphaColorToColor(ASheet.AlphaColor());
    if (trimBackground) {
        FillBox(*picture, media, 0xFFFFFF);
        // With 0xFFFFFFFF the trim area keeps the white just painted over the media box.
        if (ASheet.AlphaColor() != 0xFFFFFFFF) {
            FillBox(*picture, trim, sheetColor);
        }
    } else {
        FillBox(*picture, media, sheetColor);
    }

    const TResampleFilter filter = RenderFilter();
    if (TLayerList* layers = ASheet.Layers()) {
        for (TLayer* layer : *layers) {
            if (layer == nullptr || !layer->Visible() || layer->InvalidContent()) {
                continue;
            }
            // Layers are cut at the trim box unless a case below widens the clip: masks reach the
            // crop box and are drawn with rfNone, locked layers reach the media box, and
            // background layers do so only if the background is not confined to the trim box.
            TRect clip = trim;
            TResampleFilter layerFilter = filter;
            if ((layer->Flags() & lyMask) != 0) {
                clip = crop;
                layerFilter = rfNone;
            } else if (layer->Locked() || (layer->Background() && !trimBackground)) {
                clip = media;
            }
            // Update precedes BoundRect so that the box read is that of the updated layer.
            layer->Update();
            TRect box = layer->BoundRect();
            box.Offset(dx, dy);
            layer->RenderToBitmap(*picture, clip, box.Left, box.Top, box.Width(), box.Height(), true,
                                  solidBackground, layerFilter);
        }
    }
    if (TPageList* pages = ASheet.Pages()) {
        const TRect clip = (ASheet.Flags() & sfBleedBackground) != 0 ? media : trim;
        for (TPage* page : *pages) {
            if (page == nullptr) {
                continue;
            }
            TRect box = page->BoundRect();
            box.Offset(dx, dy);
            page->RenderToBitmap(*picture, clip, box.Left, box.Top, box.Width(), box.Height(), true,
                                 solidBackground, filter);
            // A grey page on a sheet of another pixel format is greyed after drawing. This covers
            // its whole box, so layers already painted beneath it turn grey as well.
            if (page->ColorSpace() == ie8g && page->ColorSpace() != ASheet.PixelFormat()) {
                GreyRect(*picture, box);
            }
        }
    }
    WriteLog(Format(QStringLiteral("Lap after Render Layers %d"), {static_cast<int>(lap.elapsed())}), 0);
    // A grey sheet is converted only now, after all painting has been done in 24-bit RGB.
    if (ASheet.PixelFormat() == ie8g && picture->PixelFormat() != ie8g) {
        picture->SetPixelFormat(ie8g);
    }
    WriteLog(Format(QStringLiteral("Lap=%d"), {static_cast<int>(lap.elapsed())}), 0);
    return picture;
}

void TFullView::SetAlbum(TAlbum* AAlbum, TProduct* AProduct) {
    WriteLog(QStringLiteral("TFullViewDlg.SetAlbum()"), 0);
    FAlbum = AAlbum;
    FProduct = AProduct;
    // Clearing FSheet makes the next SetSheet render even if it gets the same sheet as before.
    // OnSheetChanged is not called here.
    FSheet = nullptr;
    FPicture.reset();
    FPageNumberText.clear();
}

int TFullView::SheetCount() const {
    return FAlbum != nullptr && FAlbum->Sheets() != nullptr ? FAlbum->Sheets()->Count() : 0;
}

// Gives -1 without an album, sheet list or current sheet; the paging methods rely on that value.
int TFullView::SheetIndex() const {
    return FAlbum != nullptr && FSheet != nullptr && FAlbum->Sheets() != nullptr
               ? FAlbum->Sheets()->IndexOf(FSheet)
               : -1;
}

void TFullView::SetSheet(TSheet* ASheet) {
    // The current sheet is not rendered again, so edits made to it meanwhile do not appear through
    // this call.
    if (ASheet == FSheet) {
        return;
    }
    WriteLog(QStringLiteral("TFullViewDlg.SetSheet()"), 0);
    FSheet = ASheet;
    // The old picture is freed before the new one is rendered, so the two are not held in memory
    // together.
    FPicture.reset();
    FPageNumberText.clear();
    if (FSheet != nullptr) {
        // Only the shown sheet's pictures stay loaded.
        if (TObjectStorage* store = FSheet->Storage()) {
            store->FreeResources();
        }
        FPicture = RenderFullView(*FSheet);
        // The conversion changes the pixels in place and must run once per rendered picture; a
        // second run would shift the colours again.
        ConvertForMonitor();
        FPageNumberText = SheetPageNumbersText(*FSheet, FProduct, false);
    }
    // Also called when the sheet became null, so the handler has to cope with a missing picture.
    if (OnSheetChanged) {
        OnSheetChanged();
    }
}

void TFullView::SetMonitorProfile(std::unique_ptr<TColorProfile> AMonitor) {
    // Once a transform exists the picture may already be converted, so a later profile is ignored.
    if (FColorTransform != nullptr) {
        return;
    }
    FMonitorProfile = std::move(AMonitor);
    // An sRGB monitor, or one with the output profile, shows the pixels as they are.
    if (FMonitorProfile == nullptr || FMonitorProfile->IsSRGB() || OutputProfile == nullptr ||
        OutputProfile->IsEqual(FMonitorProfile.get())) {
        return;
    }
    try {
        FColorTransform = TColorTransform::Create(OutputProfile, FMonitorProfile.get(),
                                                  TRenderIntent::AbsoluteColorimetric, 8);
        // A profile the engine cannot read, or not of RGB pixels, fails here rather than on a sheet.
        TIEBitmap probe(1, 1, ie24RGB);
        FColorTransform->TranslateBitmap(probe, ie24RGB);
        // A sheet rendered before the transform existed is converted here; later ones are
        // converted in SetSheet.
        if (FPicture != nullptr) {
            ConvertForMonitor();
        }
    } catch (const Exception&) {
        WriteLogException();
        // The transform goes before the monitor profile it was created from. With both gone,
        // pictures are shown unconverted.
        FColorTransform.reset();
        FMonitorProfile.reset();
    }
}

void TFullView::ConvertForMonitor() {
    if (FColorTransform == nullptr || FPicture == nullptr) {
        return;
    }
    // Sheets rendered as ie8g are widened first, because the transform is run on 24-bit RGB.
    if (FPicture->PixelFormat() != ie24RGB) {
        FPicture->SetPixelFormat(ie24RGB);
    }
    FColorTransform->TranslateBitmap(*FPicture, ie24RGB);
}

void TFullView::FirstPage() {
    WriteLog(QStringLiteral("TFullViewDlg.FirstPage()"), 0);
    if (SheetIndex() > 0) {
        SetSheet(FAlbum->Sheets()->Get(0));
    }
}

void TFullView::PreviousPage() {
    WriteLog(QStringLiteral("TFullViewDlg.PreviosPage()"), 0);
    if (SheetIndex() > 0) {
        SetSheet(FAlbum->Sheets()->Get(SheetIndex() - 1));
    }
}

void TFullView::NextPage() {
    WriteLog(QStringLiteral("TFullViewDlg.NextPage()"), 0);
    const int index = SheetIndex();
    // The test for index >= 0 matters: with no current sheet, -1 + 1 = 0 would pass the second
    // test and open the first sheet. At index 4 of 5 sheets, 5 < 5 stops.
    if (index >= 0 && index + 1 < SheetCount()) {
        SetSheet(FAlbum->Sheets()->Get(index + 1));
    }
}

void TFullView::LastPage() {
    WriteLog(QStringLiteral("TFullViewDlg.LastPage()"), 0);
    const int count = SheetCount();
    // Unlike the other paging methods, this also works without a current sheet: -1 differs from
    // the last index, so the last sheet opens.
    if (count > 0 && SheetIndex() != count - 1) {
        SetSheet(FAlbum->Sheets()->Get(count - 1));
    }
}

QString TFullView::PictureFileName() const {
    // The number is the zero-based index, so the third sheet is offered as "Sheet2.psd"; without a
    // sheet it is 0.
    return Format(QStringLiteral("Sheet%d.psd"), {std::max(SheetIndex(), 0)});
}

void TFullView::SavePicture(const QString& AFileName) {
    if (FPicture == nullptr) {
        throw Exception(QStringLiteral("No hay ninguna hoja que guardar."));
    }
    TImageEnIO io(FPicture.get());
    // The format is fixed to PSD whatever extension the name carries.
    io.SaveToFile(AFileName, ioPSD);
}

TFullViewDlg::TFullViewDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("FullViewDlg"));
    setWindowTitle(QStringLiteral("Previsualizar"));
    resize(900, 700);
    auto* layout = new QVBoxLayout(this);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("Image"));
    FScroll->setAlignment(Qt::AlignCenter);
    FScroll->setBackgroundRole(QPalette::Dark);
    FImage = new QLabel(FScroll);
    FImage->setAlignment(Qt::AlignCenter);
    FScroll->setWidget(FImage);
    // The label keeps its own size instead of following the viewport, so a picture zoomed beyond
    // it can be scrolled.
    FScroll->setWidgetResizable(false);
    layout->addWidget(FScroll, 1);

    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("ControlsPanel"));
    auto* row = new QHBoxLayout(controls);
    auto button = [&](const char* AName, const QString& ACaption, const std::function<void()>& AClick) {
        auto* b = new QPushButton(ACaption, controls);
        b->setObjectName(QString::fromLatin1(AName));
        // Keeps the Enter key from pressing a button that merely has the dialog's automatic
        // default.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, AClick);
        row->addWidget(b);
        return b;
    };
    button("FirstPageBtn", QStringLiteral("|<"), [this] { FView.FirstPage(); });
    button("PreviousPageBtn", QStringLiteral("<"), [this] { FView.PreviousPage(); });
    auto* pageLbl = new QLabel(QStringLiteral("Páginas"), controls);
    pageLbl->setObjectName(QStringLiteral("PageNumberLbl"));
    row->addWidget(pageLbl);
    FPageNumber = new QLineEdit(controls);
    FPageNumber->setObjectName(QStringLiteral("PageNumber"));
    FPageNumber->setMaxLength(10);
    FPageNumber->setReadOnly(true);
    FPageNumber->setFixedWidth(90);
    row->addWidget(FPageNumber);
    button("NextPageBtn", QStringLiteral(">"), [this] { FView.NextPage(); });
    button("LastPageBtn", QStringLiteral(">|"), [this] { FView.LastPage(); });
    row->addStretch();
    button("LessZoomBtn", QStringLiteral("Lupa-"), [this] { SetZoom(FView.Zoom.LessZoom()); });
    FZoomTrackBar = new QSlider(Qt::Horizontal, controls);
    FZoomTrackBar->setObjectName(QStringLiteral("ZoomTrackBar"));
    FZoomTrackBar->setRange(0, 100);
    FZoomTrackBar->setFixedWidth(160);
    row->addWidget(FZoomTrackBar);
    button("MoreZoomBtn", QStringLiteral("Lupa+"), [this] { SetZoom(FView.Zoom.MoreZoom()); });
    FZoomLbl = new QLabel(controls);
    FZoomLbl->setObjectName(QStringLiteral("ZoomLbl"));
    row->addWidget(FZoomLbl);
    QPushButton* save = button("SaveBtn", QStringLiteral("Save"), [this] { SaveBtnClick(); });
    // Saving a sheet picture is a designer function.
    save->setVisible((EditMode & 1) != 0);
    layout->addWidget(controls);

    connect(FZoomTrackBar, &QSlider::valueChanged, this, [this](int APosition) {
        // A slider position that already matches the zoom is not written back. Otherwise moving
        // the slider to mirror an exact zoom would replace that zoom by the one its whole-number
        // position stands for.
        if (TZoomScheme::TrackPosition(FView.Zoom.Zoom()) != APosition) {
            SetZoom(TZoomScheme::ZoomOfPosition(APosition));
        }
    });
    FView.OnSheetChanged = [this] {
        FPageNumber->setText(FView.PageNumberText());
        ShowPicture();
    };
    ShowZoom();
}

double TFullViewDlg::IdealZoom() const {
    const TIEBitmap* picture = FView.Picture();
    return picture != nullptr
               ? FitZoom(FScroll->viewport()->size(), QSize(picture->Width(), picture->Height()))
               : 100;
}

void TFullViewDlg::SetZoom(double AValue) {
    if (FView.Zoom.SetZoom(AValue)) {
        ShowZoom();
    }
}

void TFullViewDlg::ShowZoom() {
    ShowZoomedPicture(FView.Zoom.Zoom(), *FZoomTrackBar, *FZoomLbl, *FImage, FShown);
}

void TFullViewDlg::ShowPicture() {
    TIEBitmap* picture = FView.Picture();
    // The copy has pixels of its own, so FShown stays valid after TFullView frees or replaces its
    // bitmap.
    FShown = picture != nullptr ? picture->ToQImage().copy() : QImage();
    FView.Zoom.SetZoom(IdealZoom());
    // Called even if the fitted zoom equals the old one, because the new picture still has to be
    // drawn.
    ShowZoom();
}

void TFullViewDlg::SetupColorManagement() {
    if (FColorManaged) {
        return;
    }
    // Set before the attempt, so a failure is not retried each time the dialog is shown.
    FColorManaged = true;
    // The profile of the monitor that holds the middle of the dialog; sRGB when the monitor has none.
    std::unique_ptr<TColorProfile> monitor;
    // Falls back in steps: the monitor's profile, then sRGB, then none. With either fallback
    // SetMonitorProfile creates no transform.
    try {
        monitor = TColorProfile::Create();
        const QPoint centre = mapToGlobal(rect().center());
        monitor->GetMonitorProfile(TPoint{centre.x(), centre.y()});
    } catch (const Exception&) {
        try {
            monitor = TColorProfile::sRGB();
        } catch (const Exception&) {
            WriteLogException();
            monitor.reset();
        }
    }
    FView.SetMonitorProfile(std::move(monitor));
}

void TFullViewDlg::showEvent(QShowEvent* AEvent) {
    WriteLog(QStringLiteral("TFullViewDlg.FormShow()"), 0);
    TSkinForm::showEvent(AEvent);
    // Runs before a sheet is set below, so that sheet is converted as part of its rendering.
    SetupColorManagement();
    // A sheet chosen before the dialog was shown is fitted again to the present viewport.
    // Otherwise the first sheet is set, and OnSheetChanged leads to ShowPicture.
    if (FView.Sheet() != nullptr) {
        ShowPicture();
    } else if (FView.SheetCount() > 0) {
        FView.SetSheet(FView.Album()->Sheets()->Get(0));
    }
}

void TFullViewDlg::resizeEvent(QResizeEvent* AEvent) {
    TSkinForm::resizeEvent(AEvent);
    WriteLog(QStringLiteral("TFullViewDlg.FormResize()"), 0);
    // Each resize of the visible dialog returns to the fitted zoom, replacing one the user chose.
    // Before that there is nothing to fit, and showEvent does it.
    if (isVisible() && !FShown.isNull()) {
        FView.Zoom.SetZoom(IdealZoom());
        ShowZoom();
    }
}

void TFullViewDlg::SaveBtnClick() {
    // Returning here keeps SavePicture from raising its exception for a missing picture.
    if (FView.Picture() == nullptr) {
        return;
    }
    QFileDialog dialog(this, QStringLiteral("Guardar la hoja"),
                       QDir(ProjectsFolder).filePath(FView.PictureFileName()),
                       QStringLiteral("Photoshop (*.psd)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (Dialogs().Execute(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    FView.SavePicture(dialog.selectedFiles().front());
}

}  // namespace brv
