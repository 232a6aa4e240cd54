/*
 * Keeps a choice of neighbouring pages on a sheet and shows it as toggles on a scaled sketch.
 * SetSheet copies the page rectangles once; after that a click runs from the button's slot into
 * TSelectArea::Click, which updates the pressed flags and the united area, and UpdateButtons
 * copies that state back to the widgets. FPages, FPressed and the dialog's FButtons share one
 * index, so the dialog's SetSheet renews all of them together.
 */
#include "designer/SelectArea.h"

#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "core/Helpers.h"
#include "rtl/Math.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace brv {

namespace {

// Whether APage lies beside AArea: the same top and bottom with a shared vertical edge, or the same left
// and right with a shared horizontal edge.
bool Beside(const TRect& APage, const TRect& AArea) {
    // Edges must match exactly, so that page and area unite into a rectangle without gaps: a page
    // at 200..400 beside an area at 0..200, with equal top and bottom, gives 0..400.
    if (APage.Top == AArea.Top && APage.Bottom == AArea.Bottom) {
        return APage.Left == AArea.Right || APage.Right == AArea.Left;
    }
    if (APage.Left == AArea.Left && APage.Right == AArea.Right) {
        return APage.Top == AArea.Bottom || APage.Bottom == AArea.Top;
    }
    return false;
}

}  // namespace

void TSelectArea::SetSheet(TSheet* ASheet) {
    // Everything is reset before the null check, so a null sheet leaves no pages and an empty
    // area.
    FPages.clear();
    FPressed.clear();
    FActiveArea = TRect();
    FTrimBox = ASheet != nullptr ? ASheet->TrimBox() : TRect();
    FContiguous = false;
    if (ASheet == nullptr || ASheet->Pages() == nullptr) {
        return;
    }
    FContiguous = ASheet->Pages()->Contiguous();
    for (TPage* page : *ASheet->Pages()) {
        // Null pages are skipped, so an index counts the pages present and can be lower than the
        // position in the sheet's list.
        if (page != nullptr) {
            FPages.push_back(page->BoundRect());
        }
    }
    FPressed.assign(FPages.size(), false);
}

void TSelectArea::Click(int AIndex) {
    if (AIndex < 0 || AIndex >= PageCount()) {
        return;
    }
    const TRect& page = FPages[AIndex];
    FPressed[AIndex] = !FPressed[AIndex];
    if (FPressed[AIndex]) {
        if (FActiveArea.IsEmpty()) {
            FActiveArea = page;
        } else if (Beside(page, FActiveArea)) {
            UnionRect(FActiveArea, FActiveArea, page);
        } else {
            // A rectangle around two distant pages would take in what lies between them, so the
            // old run is dropped.
            FPressed.assign(FPages.size(), false);
            FPressed[AIndex] = true;
            FActiveArea = page;
        }
        return;
    }
    const TRect before = FActiveArea;
    ExcludeRect(FActiveArea, page);
    // A page that cannot be cut off (the middle of a run) stays part of the area, and its toggle shows it.
    TRect common;
    // With pages at 0..100, 100..200 and 200..300, releasing the middle one leaves the area at
    // 0..300 and the overlap equals the page, so its flag returns to true.
    if (FActiveArea == before && IntersectRect(common, FActiveArea, page) && common == page) {
        FPressed[AIndex] = true;
    }
}

void TSelectArea::SelectAll() {
    FActiveArea = TRect();
    for (size_t i = 0; i < FPages.size(); ++i) {
        FPressed[i] = true;
        UnionRect(FActiveArea, FActiveArea, FPages[i]);
    }
}

void TSelectArea::DeselectAll() {
    FPressed.assign(FPages.size(), false);
    FActiveArea = TRect();
}

TRect TSelectArea::FitSheet(const TSize& APanel, int ASheetWidth, int ASheetHeight) {
    if (ASheetWidth <= 0 || ASheetHeight <= 0) {
        return TRect();
    }
    // Tries the full panel width first and falls back to the full height. In a 770 x 451 panel a
    // 600 x 300 sheet becomes 770 x 385 at y 33; a 400 x 300 sheet would need a height of about
    // 578, so it becomes 601 x 451 at x 84.
    int w = APanel.cx;
    int h = static_cast<int>(Round(double(ASheetHeight) * w / ASheetWidth));
    if (APanel.cy < h) {
        h = APanel.cy;
        w = static_cast<int>(Round(double(ASheetWidth) * h / ASheetHeight));
    }
    const int x0 = (APanel.cx - w) / 2;
    const int y0 = (APanel.cy - h) / 2;
    return Bounds(x0, y0, w, h);
}

TSelectAreaDlg::TSelectAreaDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("SelectAreaDlg"));
    setWindowTitle(QStringLiteral("Elegir las páginas"));
    auto* layout = new QVBoxLayout(this);
    FHotSpot = new QWidget(this);
    FHotSpot->setObjectName(QStringLiteral("HotSpot"));
    // The fixed size is known before the dialog is shown, and SetSheet scales the sketch from it.
    FHotSpot->setFixedSize(770, 451);
    FHotSpot->setAutoFillBackground(true);
    QPalette palette = FHotSpot->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    FHotSpot->setPalette(palette);
    layout->addWidget(FHotSpot);
    auto* nav = new QHBoxLayout();
    auto button = [&](const char* AName, const QString& ACaption) {
        auto* b = new QPushButton(ACaption, this);
        b->setObjectName(QString::fromLatin1(AName));
        b->setAutoDefault(false);
        nav->addWidget(b);
        return b;
    };
    FSelectAllBtn = button("SelectAllBtn", QStringLiteral("Todas"));
    FDeselectAllBtn = button("DeselectAllBtn", QStringLiteral("Ninguna"));
    nav->addStretch();
    FOkBtn = button("OkBtn", QStringLiteral("Aceptar"));
    QPushButton* cancel = button("CancelBtn", QStringLiteral("Cancelar"));
    SetModalResult(FOkBtn, mrOk);
    SetModalResult(cancel, mrCancel);
    layout->addLayout(nav);
    connect(FSelectAllBtn, &QPushButton::clicked, this, [this] {
        FArea.SelectAll();
        UpdateButtons();
    });
    connect(FDeselectAllBtn, &QPushButton::clicked, this, [this] {
        FArea.DeselectAll();
        UpdateButtons();
    });
    UpdateButtons();
}

void TSelectAreaDlg::SetSheet(TSheet* ASheet) {
    FArea.SetSheet(ASheet);
    for (QPushButton* b : FButtons) {
        delete b;
    }
    // UpdateButtons walks this list, so the deleted toggles must be gone from it before then.
    FButtons.clear();
    if (ASheet != nullptr) {
        const TRect outline = TSelectArea::FitSheet(TSize(FHotSpot->width(), FHotSpot->height()),
                                                    ASheet->Width(), ASheet->Height());
        // The 2 keeps one pixel free on each side of the outline, matching the + 1 in the
        // positions below.
        const double sx = double(outline.Width() - 2) / std::max(ASheet->Width(), 1);
        const double sy = double(outline.Height() - 2) / std::max(ASheet->Height(), 1);
        for (int i = 0; i < FArea.PageCount(); ++i) {
            const TRect& page = FArea.PageRect(i);
            auto* b = new QPushButton(QString::number(i + 1), FHotSpot);
            b->setObjectName(QStringLiteral("Page%1").arg(i + 1));
            b->setCheckable(true);
            const int left = outline.Left + 1 + static_cast<int>(Round(page.Left * sx));
            const int top = outline.Top + 1 + static_cast<int>(Round(page.Top * sy));
            b->setGeometry(left, top, std::max(1, static_cast<int>(Round(page.Width() * sx))),
                           std::max(1, static_cast<int>(Round(page.Height() * sy))));
            connect(b, &QPushButton::clicked, this, [this, i] {
                FArea.Click(i);
                UpdateButtons();
            });
            FButtons.push_back(b);
        }
    }
    UpdateButtons();
}

void TSelectAreaDlg::UpdateButtons() {
    for (int i = 0; i < static_cast<int>(FButtons.size()); ++i) {
        // Qt flips a checkable button by itself on a click, even where Click keeps the page
        // pressed or releases others, so each toggle is set from the flags. setChecked does not
        // emit clicked, so this starts no further click.
        FButtons[i]->setChecked(FArea.Pressed(i));
    }
    FSelectAllBtn->setEnabled(FArea.SelectAllEnabled());
    FDeselectAllBtn->setEnabled(FArea.OkEnabled());
    FOkBtn->setEnabled(FArea.OkEnabled());
}

}  // namespace brv
