// New layers from the main window: the empty photo, brush and barcode boxes.
#include "mainwindow/main.View.Layers.h"

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.View.h"
#include "rtl/Math.h"

#include <QAction>

#include <functional>
#include <utility>

namespace brv {

namespace {

// Empty boxes: InvalidContent, Selectable, Movable, Resizable, Visible.
constexpr TLayerFlags kEmptyBoxFlags = 61;

}  // namespace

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
    for (const auto& [name, execute] : commands) {
        QAction* action = FindAction(QLatin1String(name));
        action->setEnabled(true);
        BindCommand(action, execute);
    }
}

}  // namespace brv
