// The main window's own state behind its panels: the pictures it gives the canvas, the border widths of
// the border selector, and the page-number style of the current sheet. Private to the window's sources.
#pragma once

#include "dialogs/BorderColorBox.h"
#include "mainwindow/main.View.h"
#include "platform/imagepack/IEBitmap.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QList>

#include <array>
#include <memory>
#include <vector>

namespace brv {

class TPageNumberStyle;
struct TButtonGlyph;

// Gives AButton its glyph strip of the skin's glyph sheet (main.View.Skin.cpp).
void SetButtonGlyph(QAbstractButton* AButton, const TButtonGlyph& AGlyph);

struct TmainView::TPanels {
    // The canvas's two low-resolution placeholders, its trim handle and its move handle.
    std::array<std::unique_ptr<TIEBitmap>, 4> ViewerBitmaps;
    // The widths of the border selector's entries, in tenths of a millimetre.
    QList<int> BorderWidths;
    // The canvas's row, which holds the tools panel on one side of the canvas.
    QBoxLayout* CanvasRow = nullptr;
    // The tools panel is being dragged by one of its captions.
    bool ToolsDragging = false;
    // The tools panel's groups (each a caption and its buttons) and wheels, laid out in ToolColumns columns;
    // the panel's height in 2, 3 and 4 columns, measured when first needed.
    std::vector<std::vector<QWidget*>> ToolGroups;
    std::vector<QWidget*> ToolWheels;
    int ToolColumns = 2;
    std::array<int, 5> ToolsHeights{};
    // The page-number style of the current sheet (not owned), or nullptr.
    TPageNumberStyle* PageNumberStyle = nullptr;
    // The canvas has painted a sheet of a project (the first such paint is written to the run log).
    bool SheetPainted = false;
};

}  // namespace brv
