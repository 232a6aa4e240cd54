// The grid layout designer's rules and its dialog.
#include "designer/GridDesigner.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/ThumbnailCreator.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.Storage.h"
#include "designer/LayoutAssistant.h"
#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"
#include "skin/CreateNewNode.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <set>

namespace brv {

// Starts from a default TRect, which is also what an empty list returns, and widens it by one cell
// at a time.
TRect BoundRect(const TRectList& AList) {
    TRect result;
    for (const TRect& r : AList) {
        UnionRect(result, result, r);
    }
    return result;
}

namespace {

const QString kNoRoom = QStringLiteral(
    "Con estos valores no caben las celdas: revise el tamaño, los márgenes, "
    "las separaciones y el número de filas y columnas.");

// A divisor that must not be 0.
double Div(double ANumerator, double ADenominator) {
    // Only an exact 0 is caught here. A divisor close to 0 gives a huge result, which the 1e7
    // limit in Fit turns into the same message.
    if (ADenominator == 0) {
        throw Exception(kNoRoom);
    }
    return ANumerator / ADenominator;
}

int T(double AValue) {
    return static_cast<int>(Trunc(AValue));
}

// Rows first, cell edges Trunc(k * pitch) .. Trunc((k + 1) * pitch - gap) (M1 and M2).
void AddBlock(TRectList& AList, int ACols, int ARows, double ACellW, double ACellH, int AGapX, int AGapY,
              int AX, int AY) {
    // Edges are computed from the pitch, not by adding up rounded cells, so rounding errors do not
    // build up along a row. With cells 10.5 wide and a gap of 3 the pitch is 13.5: the first cell
    // is 0..10 and the second 13..24. The gap stays exactly 3 and the cell widths vary by one
    // unit. A count of 0 adds nothing.
    const double px = ACellW + AGapX;
    const double py = ACellH + AGapY;
    for (int i = 0; i < ARows; ++i) {
        for (int j = 0; j < ACols; ++j) {
            AList.emplace_back(AX + T(j * px), AY + T(i * py), AX + T((j + 1) * px - AGapX),
                               AY + T((i + 1) * py - AGapY));
        }
    }
}

// The same with edges Trunc(k * pitch) .. Trunc((k + 1) * pitch) - gap (M3 and M4).
void AddBlockTruncFirst(TRectList& AList, int ACols, int ARows, double ACellW, double ACellH, int AGapX,
                        int AGapY, int AX, int AY) {
    // The gaps are whole numbers, so apart from floating-point rounding this gives the same edges
    // as AddBlock unless an edge would be negative: 2.5 - 3 truncates to 0 there, while 2 - 3
    // gives -1 here.
    const double px = ACellW + AGapX;
    const double py = ACellH + AGapY;
    for (int i = 0; i < ARows; ++i) {
        for (int j = 0; j < ACols; ++j) {
            AList.emplace_back(AX + T(j * px), AY + T(i * py), AX + T((j + 1) * px) - AGapX,
                               AY + T((i + 1) * py) - AGapY);
        }
    }
}

}  // namespace

void TGridDesigner::SetSheet(TSheet* ASheet) {
    FSheet = ASheet;
    Margins = TRect(100, 100, 100, 100);
    MedH = 50;
    MedV = 50;
    SetDouble(false);
}

// Takes the working size from the whole sheet or from its first page, and the category text from
// the pages concerned. Without a sheet only the flag changes. A sheet without a first page is
// measured as a whole even when AValue is false.
void TGridDesigner::SetDouble(bool AValue) {
    FDouble = AValue;
    if (FSheet == nullptr) {
        return;
    }
    TPageList* pages = FSheet->Pages();
    TPage* first = pages != nullptr && pages->Count() > 0 ? pages->Get(0) : nullptr;
    if (AValue || first == nullptr) {
        Width = FSheet->Width();
        Height = FSheet->Height();
        QStringList categories;
        std::set<int> seen;
        // Each category is listed once, in the order of its first page: pages with 3, 5, 3 give
        // "3,5".
        for (int i = 0; pages != nullptr && i < pages->Count(); ++i) {
            if (TPage* page = pages->Get(i); page != nullptr && seen.insert(page->Category()).second) {
                categories << QString::number(page->Category());
            }
        }
        Category = categories.join(QLatin1Char(','));
    } else {
        Width = first->Width();
        Height = first->Height();
        Category = QString::number(first->Category());
    }
    // Only a lone 0 becomes an empty category; a 0 within a longer list stays.
    if (Category == QLatin1String("0")) {
        Category.clear();
    }
}

// Finds two units, u and v, for the chosen method and lays out the cells from them: landscape
// cells measure 4u by 3u, portrait cells 3v by 4v. Throws kNoRoom when the values leave no room;
// FList is replaced only at the end, so after a failure the previous cells are still there.
void TGridDesigner::Fit(TGridFit AMethod) {
    int ch = LandscapeCols;
    int rh = LandscapeRows;
    int cv = PortraitCols;
    int rv = PortraitRows;
    // A block without columns or without rows is dropped as a whole, so the formulas below need to
    // test only one of its two counts.
    if (ch <= 0 || rh <= 0) {
        ch = rh = 0;
    }
    if (cv <= 0 || rv <= 0) {
        cv = rv = 0;
    }
    // M4 works with a single portrait column and row, whatever counts were entered.
    if (AMethod == gfM4) {
        cv = rv = 1;
    }
    const double W = Width - Margins.Left - Margins.Right;
    const double H = Height - Margins.Top - Margins.Bottom;
    // MedV is the gap between columns and so goes with widths; MedH is the gap between rows and
    // goes with heights.
    const double G = MedV;
    const double R = MedH;
    double u = 0;
    double v = 0;
    // Solves two conditions at once: the blocks and their gaps together fill W, and both blocks
    // are equally high. With 3x5 landscape, 1x3 portrait, gaps of 50 and W = 1750, u = (1750 - 150
    // - 25) / 15.75 = 100 and v = (1500 + 100) / 12 = 133.33. The widths add up to 1200 + 400 +
    // 150 = 1750, and both blocks are 1700 high. With both blocks dropped, the first branch
    // divides by 0 and throws.
    auto fitWidthSideBySide = [&] {
        if (ch == 0) {
            v = Div(W - G * (cv - 1), 3.0 * cv);
        } else if (cv == 0) {
            u = Div(W - G * (ch - 1), 4.0 * ch);
        } else {
            u = Div(W - G * (ch + cv - 1) - Div(3.0 * cv * (rh - rv) * R, 4.0 * rv),
                    4.0 * ch + Div(9.0 * rh * cv, 4.0 * rv));
            v = Div(3.0 * rh * u + R * (rh - rv), 4.0 * rv);
        }
    };
    // The same idea turned round: the stacked blocks fill H and are equally wide. With the same
    // counts and gaps and H = 7050, u = (7050 - 350 - 400) / 63 = 100 and v = (1200 + 100) / 3 =
    // 433.33; both blocks are then 1300 wide.
    auto fitHeightStacked = [&] {
        if (rh == 0) {
            v = Div(H - R * (rv - 1), 4.0 * rv);
        } else if (rv == 0) {
            u = Div(H - R * (rh - 1), 3.0 * rh);
        } else {
            u = Div(H - R * (rh + rv - 1) - Div(4.0 * rv * (ch - cv) * G, 3.0 * cv),
                    3.0 * rh + Div(16.0 * rv * ch, 3.0 * cv));
            v = Div(4.0 * ch * u + G * (ch - cv), 3.0 * cv);
        }
    };
    switch (AMethod) {
        case gfM1Width:
        case gfM3Width:
            fitWidthSideBySide();
            break;
        case gfM1Height:
            // Each block fills the height by itself, so u and v are independent and the total
            // width is simply what results.
            u = rh > 0 ? Div(H - R * (rh - 1), 3.0 * rh) : 0;
            v = rv > 0 ? Div(H - R * (rv - 1), 4.0 * rv) : 0;
            break;
        case gfM2Width:
            // Each block fills the width by itself; here the total height is what results.
            u = ch > 0 ? Div(W - G * (ch - 1), 4.0 * ch) : 0;
            v = cv > 0 ? Div(W - G * (cv - 1), 3.0 * cv) : 0;
            break;
        case gfM2Height:
        case gfM3Height:
            fitHeightStacked();
            break;
        case gfM4:
            u = Div(Width - ch * G - (3.0 * Height - 3.0 * rh * R) / 4, 4.0 * ch - 9.0 * rh / 4);
            v = (H - rh * R - 3.0 * rh * u) / 4;
            break;
    }
    // Cells need a positive size; anything else means the values leave no room.
    if (!std::isfinite(u) || !std::isfinite(v) || u < 0 || v < 0 || (u == 0 && v == 0) || std::abs(u) > 1e7 ||
        std::abs(v) > 1e7) {
        throw Exception(kNoRoom);
    }
    const int g = MedV;
    const int r = MedH;
    TRectList cells;
    switch (AMethod) {
        case gfM1Width:
        case gfM1Height:
            AddBlock(cells, ch, rh, 4 * u, 3 * u, g, r, 0, 0);
            // Starts after ch whole pitches, so the gap after the last landscape column is
            // included. Without a landscape block this is 0 and the portrait cells start at the
            // left edge.
            AddBlock(cells, cv, rv, 3 * v, 4 * v, g, r, T(ch * (4 * u + G)), 0);
            break;
        case gfM2Width:
        case gfM2Height:
            AddBlock(cells, ch, rh, 4 * u, 3 * u, g, r, 0, 0);
            AddBlock(cells, cv, rv, 3 * v, 4 * v, g, r, 0, T(rh * (3 * u + R)));
            break;
        default: {
            // The landscape block with portrait cells to its right, below it and in the corner.
            AddBlockTruncFirst(cells, ch, rh, 4 * u, 3 * u, g, r, 0, 0);
            // With no landscape block these come out as minus one gap, so bw + g and bh + r below
            // are 0 and the portrait cells start at the origin.
            const int bw = T(ch * 4 * u + G * (ch - 1));
            const int bh = T(rh * 3 * u + R * (rh - 1));
            const int cellW = T(3 * v);
            const int cellH = T(4 * v);
            // Both values are divisors below. M3 without a portrait block has v = 0 and also ends
            // here.
            if (cellW <= 0 || cellH <= 0) {
                throw Exception(kNoRoom);
            }
            // Counts the portrait cells that fit beside the landscape block, leaving gaps out of
            // the count. If none fits, one is still placed when it sticks out by less than a row
            // gap: bh = 280, 4v = 300 and R = 50 give t = 1.
            int t = bh / cellH;
            if (t == 0 && R > 4 * v - bh) {
                t = 1;
            }
            // Two or more cells are spread over the full height of the landscape block, so their
            // gap can differ from MedH. With bh = 1000 and 4v = 300, t is 3 and the gap is (1000 -
            // 900) / 2 = 50.
            const int rowGap = t < 2 ? r : T((bh - t * 4 * v) / (t - 1));
            AddBlockTruncFirst(cells, cv, t, 3 * v, 4 * v, g, rowGap, bw + g, 0);
            // The same for the cells below the landscape block, across its width: bw = 1000 and 3v
            // = 225 give n = 4 and a gap of T(100 / 3) = 33.
            int n = bw / cellW;
            if (n == 0 && G > 3 * v - bw) {
                n = 1;
            }
            const int colGap = n < 2 ? g : T((bw - n * 3 * v) / (n - 1));
            AddBlockTruncFirst(cells, n, rv, 3 * v, 4 * v, colGap, r, 0, bh + r);
            AddBlockTruncFirst(cells, cv, rv, 3 * v, 4 * v, g, r, bw + g, bh + r);
            break;
        }
    }
    FList = std::move(cells);
    Show(false);
}

// Appends a copy of the current block to the composition. FList itself is not changed, so a second
// call adds the same block again.
void TGridDesigner::AddLayers() {
    // Show(true) dereferences FLayers, so it has to exist even when FList is empty.
    if (!FLayers) {
        FLayers.emplace();
    }
    const TRect block = BoundRect(FList);
    // Measured before the new cells are appended; otherwise they would shift their own target
    // position.
    const TRect composition = BoundRect(*FLayers);
    int dx = -block.Left;
    int dy = -block.Top;
    if (!FLayers->empty()) {
        // Centres the block horizontally on the composition. With a composition from 100 to 1100
        // and a block from 50 to 650, dx = 100 + 200 - 50 = 250 and the block lands at 300..900.
        dx = composition.Left + (composition.Width() - block.Width()) / 2 - block.Left;
        dy = composition.Bottom + MedV - block.Top;
    }
    for (const TRect& cell : FList) {
        FLayers->push_back(OffsetRect(cell, dx, dy));
    }
    Show(true);
}

void TGridDesigner::Clear() {
    FLayers.reset();
    FList.clear();
    // Takes the view back to FList, because the composition it may have been showing is gone.
    Show(false);
}

const TRectList& TGridDesigner::Composition() const {
    // Gives callers something to refer to while there is no composition. A reference to the real
    // composition ends with Clear.
    static const TRectList empty;
    return FLayers ? *FLayers : empty;
}

// Moves the cells together so that their bounds are centred in the area inside the margins. With
// Width 2000, margins 300 and 100 and bounds 0..1600, dx = (2000 + 200 - 1600) / 2 = 300.
// Repeating the call moves nothing further. A block larger than the area sticks out on both sides.
void TGridDesigner::Centre(TRectList& AList) const {
    const TRect b = BoundRect(AList);
    const int dx = (Width + Margins.Left - Margins.Right + b.Left - b.Right) / 2 - b.Left;
    const int dy = (Height + Margins.Top - Margins.Bottom + b.Top - b.Bottom) / 2 - b.Top;
    for (TRect& cell : AList) {
        cell.Offset(dx, dy);
    }
}

// AComposition may be true only when FLayers exists.
void TGridDesigner::Show(bool AComposition) {
    FShowsComposition = AComposition;
    Centre(AComposition ? *FLayers : FList);
}

TSize TGridDesigner::ResultSize() const {
    const TRect b = BoundRect(Shown());
    return TSize(b.Width(), b.Height());
}

QImage TGridDesigner::Preview(int AMaxSide) const {
    const int width = std::max(Width, 1);
    const int height = std::max(Height, 1);
    // Large layouts are scaled down to AMaxSide and small ones are not enlarged: 4000 x 3000 with
    // a limit of 400 gives 400 x 300. The lower limits of 1 prevent a division by 0 and an image
    // without pixels.
    const double scale = std::min(1.0, double(AMaxSide) / std::max(width, height));
    QImage image(std::max(1, int(width * scale)), std::max(1, int(height * scale)), QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    // From here on the cells can be drawn in layout units.
    painter.scale(scale, scale);
    for (const TRect& cell : Shown()) {
        painter.fillRect(QRect(cell.Left, cell.Top, cell.Width(), cell.Height()), QColor(127, 127, 127));
    }
    return image;
}

// Makes one frame box per cell at the cell's position on the full working size, so the margins
// show up as empty space. The caller owns the result.
std::unique_ptr<TLayout> TGridDesigner::BuildLayout() const {
    auto layout = std::make_unique<TLayout>();
    layout->SetWidth(Width);
    layout->SetHeight(Height);
    for (const TRect& cell : Cells()) {
        auto box = std::make_unique<TLFrameBox>();
        box->SetBoundRect(cell);
        layout->Layers().Add(std::move(box));
    }
    return layout;
}

void TGridDesigner::SaveLayout(const QString& AFileName) const {
    const std::unique_ptr<TLayout> layout = BuildLayout();
    const QFileInfo file(AFileName);
    // Also succeeds when the folder already exists.
    if (!QDir().mkpath(file.absolutePath())) {
        throw Exception(QStringLiteral("No se puede crear la carpeta %1.").arg(file.absolutePath()));
    }
    TLayoutWriter writer;
    writer.SaveToFile(AFileName, *layout);
    TLayoutThumbnailCreator thumbnail;
    // Only a raw pointer is handed over, so the layout must live until the thumbnail has been
    // rendered and saved.
    thumbnail.SetLayout(layout.get());
    thumbnail.RenderLayout();
    // The thumbnail goes beside the layout, and only the last extension is replaced: "grid.v2.xml"
    // gives "grid.v2.thumb".
    thumbnail.Save(file.absolutePath() + QLatin1Char('/') + file.completeBaseName() +
                   QStringLiteral(".thumb"));
}

// Replaces all layers of the sheet by one frame box per cell. Does nothing without a sheet, a
// layer list or a storage.
void TGridDesigner::ApplyToSheet() const {
    TLayerList* layers = FSheet != nullptr ? FSheet->Layers() : nullptr;
    TObjectStorage* store = FSheet != nullptr ? FSheet->Storage() : nullptr;
    if (layers == nullptr || store == nullptr) {
        return;
    }
    for (int i = 0; i < layers->Count(); ++i) {
        TLayer* layer = layers->Get(i);
        // The slot is emptied before the layer is freed, so the list does not point to a freed
        // layer. Indexes stay put during the loop; Pack removes the empty slots afterwards.
        layers->Put(i, nullptr);
        if (layer != nullptr) {
            TAlbumObject::Free(layer);
        }
    }
    layers->Pack();
    for (const TRect& cell : Cells()) {
        auto* box = TAlbumObject::Create<TFrameBox>(store);
        box->SetBoundRect(cell);
        box->SetWidth(cell.Width());
        box->SetHeight(cell.Height());
        layers->Add(box);
    }
}

// The dialog.

TGridDesignerDlg::TGridDesignerDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("LayoutAssistant2Dlg"));
    setWindowTitle(QStringLiteral("Asistente de plantillas 2"));
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(AddPreviewColumn(this, QStringLiteral("ImageEnView1"), FImage, FError));
    auto* form = new QFormLayout();
    auto edit = [&](const char* AName, const QString& ACaption, const QString& AValue = QString()) {
        auto* e = new QLineEdit(AValue, this);
        e->setObjectName(QString::fromLatin1(AName));
        form->addRow(ACaption, e);
        return e;
    };
    FWidthEd = edit("WidthEd", QStringLiteral("Ancho"));
    FHeightEd = edit("HeightEd", QStringLiteral("Alto"));
    FMarginEd = edit("MarginEd", QStringLiteral("Margen"));
    FMedHEd = edit("MedHEd", QStringLiteral("Separación entre filas"));
    FMedVEd = edit("MedVEd", QStringLiteral("Separación entre columnas"));
    // ReadValues relies on this order: landscape columns and rows, then portrait columns and rows.
    FBlockEds[0] = edit("chEd", QStringLiteral("Horizontal grid: columnas"), QStringLiteral("3"));
    FBlockEds[1] = edit("rhEd", QStringLiteral("Horizontal grid: filas"), QStringLiteral("5"));
    FBlockEds[2] = edit("cvEd", QStringLiteral("Vertical grid: columnas"), QStringLiteral("1"));
    FBlockEds[3] = edit("rvEd", QStringLiteral("Vertical grid: filas"), QStringLiteral("3"));
    FResultWidthEd = edit("ResultWidthEd", QStringLiteral("Ancho resultante"));
    FResultHeightEd = edit("ResultHeightEd", QStringLiteral("Alto resultante"));
    FResultWidthEd->setReadOnly(true);
    FResultHeightEd->setReadOnly(true);
    FDoubleChk = new QCheckBox(QStringLiteral("Doble página"), this);
    FDoubleChk->setObjectName(QStringLiteral("DoubleChk"));
    // clicked is emitted for the user's clicks but not for setChecked, so SetSheet can reset the
    // box without triggering DoubleClick.
    connect(FDoubleChk, &QCheckBox::clicked, this, [this](bool AChecked) { DoubleClick(AChecked); });
    form->addRow(FDoubleChk);
    auto button = [&](const char* AName, const QString& ACaption, const std::function<void()>& AClick) {
        auto* b = new QPushButton(ACaption, this);
        b->setObjectName(QString::fromLatin1(AName));
        connect(b, &QPushButton::clicked, this, AClick);
        form->addRow(b);
    };
    const std::tuple<const char*, const char*, TGridFit> fits[] = {
        {"FitWidthM1Btn", "M1 Fit Width", gfM1Width},
        {"FitHeightM1Btn", "M1 Fit Height", gfM1Height},
        {"FitWidthM2Btn", "M2 Fit Width", gfM2Width},
        {"FitHeightM2Btn", "M2 Fit Height", gfM2Height},
        {"FitWidthM3Btn", "M3 Fit Width", gfM3Width},
        {"FitHeightM3Btn", "M3 Fit Height", gfM3Height},
        {"FitM4Btn", "M4 Fit", gfM4}};
    for (const auto& [name, caption, method] : fits) {
        button(name, QString::fromLatin1(caption), [this, method = method] { FitClick(method); });
    }
    button("AddLayersBtn", QStringLiteral("AddLayers"), [this] { AddLayersClick(); });
    button("ClearBtn", QStringLiteral("Clear"), [this] { ClearClick(); });
    button("SaveBtn", QStringLiteral("Save"), [this] { SaveClick(); });
    button("OkBtn", QStringLiteral("Ok"), [this] { OkClick(); });
    layout->addLayout(form);
}

void TGridDesignerDlg::SetSheet(TSheet* ASheet) {
    FDesigner.SetSheet(ASheet);
    FDoubleChk->setChecked(false);
    ShowValues();
    ShowCells();
}

QString TGridDesignerDlg::ErrorText() const {
    return FError->text();
}

// Runs an action and shows its error in the dialog. The old message is cleared only after a
// success. Exception is caught first so that its own message text is used.
void TGridDesignerDlg::Run(const std::function<void()>& AAction) {
    try {
        AAction();
        FError->clear();
    } catch (const Exception& e) {
        FError->setText(e.Message());
    } catch (const std::exception& e) {
        FError->setText(QString::fromUtf8(e.what()));
    }
}

// Called only from FitClick, so edited values take effect with the next fit. The fields are
// assigned one by one; if a conversion throws, those before it keep their new values.
void TGridDesignerDlg::ReadValues() {
    FDesigner.Width = StrToInt(FWidthEd->text());
    FDesigner.Height = StrToInt(FHeightEd->text());
    const int margin = StrToInt(FMarginEd->text());
    FDesigner.Margins = TRect(margin, margin, margin, margin);
    FDesigner.MedH = StrToInt(FMedHEd->text());
    FDesigner.MedV = StrToInt(FMedVEd->text());
    FDesigner.LandscapeCols = StrToInt(FBlockEds[0]->text());
    FDesigner.LandscapeRows = StrToInt(FBlockEds[1]->text());
    FDesigner.PortraitCols = StrToInt(FBlockEds[2]->text());
    FDesigner.PortraitRows = StrToInt(FBlockEds[3]->text());
}

void TGridDesignerDlg::ShowValues() {
    FWidthEd->setText(QString::number(FDesigner.Width));
    FHeightEd->setText(QString::number(FDesigner.Height));
    // One field stands for all four margins, as in ReadValues.
    FMarginEd->setText(QString::number(FDesigner.Margins.Left));
    FMedHEd->setText(QString::number(FDesigner.MedH));
    FMedVEd->setText(QString::number(FDesigner.MedV));
}

void TGridDesignerDlg::ShowCells() {
    const QImage preview = FDesigner.Preview();
    FImage->setPixmap(
        QPixmap::fromImage(preview.scaled(FImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    const TSize size = FDesigner.ResultSize();
    FResultWidthEd->setText(QString::number(size.cx));
    FResultHeightEd->setText(QString::number(size.cy));
}

void TGridDesignerDlg::FitClick(TGridFit AMethod) {
    Run([&] {
        ReadValues();
        FDesigner.Fit(AMethod);
        ShowCells();
    });
}

void TGridDesignerDlg::AddLayersClick() {
    FDesigner.AddLayers();
    ShowCells();
}

void TGridDesignerDlg::ClearClick() {
    FDesigner.Clear();
    ShowCells();
}

// Refills the fields from the designer, which discards typed values that no fit has read yet. The
// cells shown stay as they are until the next fit.
void TGridDesignerDlg::DoubleClick(bool AChecked) {
    FDesigner.SetDouble(AChecked);
    ShowValues();
}

void TGridDesignerDlg::SaveClick() {
    TSaveItemAsDlg dialog(this);
    dialog.Product = Product;
    dialog.Category = FDesigner.Category;
    dialog.KindItem = kiLayout;
    dialog.XMLFile = UserDataFolder + QStringLiteral("/Biblioteca.xml");
    dialog.ParentName = QStringLiteral("Biblioteca");
    QDir().mkpath(UserDataFolder);
    Run([&] {
        // A cancelled dialog or an empty file name saves nothing. Errors while saving end up in
        // the error label, and the designer stays open.
        if (dialog.Execute() == mrOk && !dialog.FileName().isEmpty()) {
            FDesigner.SaveLayout(dialog.FileName());
        }
    });
}

void TGridDesignerDlg::OkClick() {
    // Only closes the dialog with mrOk; the sheet is not changed here.
    done(mrOk);
}

}  // namespace brv
