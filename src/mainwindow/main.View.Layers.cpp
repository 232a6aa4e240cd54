// New layers from the main window: the empty photo, brush and barcode boxes, and where a new text box goes.
#include "mainwindow/main.View.Layers.h"

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/EdgeSnap.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.View.h"
#include "rtl/Math.h"

#include <QAction>

#include <algorithm>
#include <functional>
#include <utility>

namespace brv {

namespace {

// Empty boxes: InvalidContent, Selectable, Movable, Resizable, Visible.
constexpr TLayerFlags kEmptyBoxFlags = 61;

}  // namespace

// The width leads at first and the height follows from it; when that height passes its own limit,
// the roles swap. An area of 2000 x 500 at the origin gives 400 x 300, but the height limit is
// 100, so the box becomes 133 x 100 with its corner at 933, 200.
TRect NewEmptyBoxRect(const TRect& AArea) {
    const int areaWidth = AArea.Right - AArea.Left;
    const int areaHeight = AArea.Bottom - AArea.Top;
    auto width = static_cast<int>(Round(areaWidth * 2 / 10.0));
    auto height = static_cast<int>(Round(width * 3 / 4.0));
    const auto heightLimit = static_cast<int>(Round(areaHeight * 2 / 10.0));
    if (heightLimit < height) {
        height = heightLimit;
        width = static_cast<int>(Round(height * 4 / 3.0));
    }
    const int left = (AArea.Left + AArea.Right - width) / 2;
    const int top = (AArea.Top + AArea.Bottom - height) / 2;
    return {left, top, left + width, top + height};
}

TNewTextBox NewTextBoxPlace(TSheet& ASheet, TLayer* ACurrent, const TFontDef& AFont) {
    constexpr int kBoxWidth = 600;
    constexpr int kBoxHeight = 800;
    constexpr double kBookPageSide = 2480;
    TPageList* pages = ASheet.Pages();
    TPage* page = nullptr;
    // A current layer that is not in this sheet's list must not choose the page, since its centre
    // says nothing about this sheet.
    if (ACurrent != nullptr && ASheet.Layers()->IndexOf(ACurrent) >= 0) {
        page = pages->PageAtPt(ACurrent->GetCenter());
    }
    if (page == nullptr && pages->Count() > 0) {
        page = pages->First();
    }
    // A sheet without pages is treated as one single page.
    const TRect pageRect = page != nullptr ? page->BoundRect() : ASheet.BoundRect();
    TRect area;
    // The distance passed to SafetyBox is 30/254 of an inch, that is 3 mm: about 35 pixels at 300
    // pixels per inch.
    if (!IntersectRect(area, pageRect,
                       SafetyBox(ASheet.MediaBox(), ASheet.BleedBox(), ASheet.TrimBox(),
                                 MulDiv(30, ASheet.PixelsPerInch(), 254)))) {
        // With no overlap between the page and the safety box, the whole page serves, so the text
        // box still has a place.
        area = pageRect;
    }
    // A page of 4960 x 7016 gives 2 and so a box of 1200 x 1600. The lower bound of 1 keeps a
    // small page from shrinking the text.
    const double scale = std::max(1.0, std::min(pageRect.Width(), pageRect.Height()) / kBookPageSide);
    TNewTextBox result;
    const TRect wanted(area.Left, area.Top, area.Left + static_cast<int>(Round(kBoxWidth * scale)),
                       area.Top + static_cast<int>(Round(kBoxHeight * scale)));
    IntersectRect(result.Bounds, wanted, area);
    result.Font.Name = AFont.Name;
    // The box font's height is a screen's pixel height at 96 dots per inch.
    result.Font.Height = -static_cast<int>(Round(AFont.Size * scale * 96 / 72));
    result.Font.Style = AFont.Style;
    result.Font.Color = AFont.Color;
    return result;
}

// The template's body stands in this file, so the table in CreateLayerActions is what instantiates
// it for each box type.
template <class T>
void TmainView::NewEmptyBox() {
    TSheet* sheet = FModel.Sheet();
    if (FModel.Project() == nullptr || sheet == nullptr || sheet->Pages()->Count() == 0) {
        return;
    }
    T* box = nullptr;
    FModel.Edit([&] {
        TRect area;
        IntersectRect(area, sheet->BoundRect(), (*sheet->Pages())[0]->BoundRect());
        box = TAlbumObject::Create<T>(FModel.Project());
        sheet->Layers()->Add(box);
        box->SetBoundRect(NewEmptyBoxRect(area));
        box->SetAlphaColor(sheet->AlphaColor());
        box->SetFlags(kEmptyBoxFlags);
        box->Update();
    });
    // The edit above fills in box, so the selection has to come after it. With the move tool on,
    // the user can drag the new box at once.
    FModel.SetLayer(box);
    SetCurrentTool(ctMoveLayer);
    FViewer->Invalidate();
}

void TmainView::CreateLayerActions() {
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"ActionNewImageBox", [this] { NewEmptyBox<TFrameBox>(); }},
        {"NewImageBoxMnu", [this] { NewEmptyBox<TFrameBox>(); }},
        {"NewBrushBoxMnu", [this] { NewEmptyBox<TBrushBox>(); }},
        {"NewBarcodeBoxMnu", [this] { NewEmptyBox<TBarCodeBox>(); }},
    };
    // The named actions have to exist before this runs, because the result of FindAction is used
    // straight away.
    for (const auto& [name, execute] : commands) {
        QAction* action = FindAction(QLatin1String(name));
        action->setEnabled(true);
        BindCommand(action, execute);
    }
}

}  // namespace brv
