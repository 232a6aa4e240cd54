// The grid layout assistant: a layout template for a part of the current sheet (a page, the pair of pages
// of a spread), made of a regular grid of photo boxes with chosen rows, columns, margins and gaps, plus
// copies of the sheet's locked layers. TPageConfig computes the template; TLayoutAssistant holds the
// dialog's state and rules (the active page, the values in tenths of a millimetre, which fields are
// enabled); TLayoutAssistantDlg shows it with a preview of the template. On OK the caller drops the
// template on the sheet (PlaceLayoutOnSheet).
#pragma once

#include "catalog/Layout.h"
#include "rtl/Types.h"
#include "skin/SkinForm.h"

#include <QString>

#include <memory>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace brv {

class TLayoutView;
class TProduct;
class TSheet;

enum TActivePage { TOPPAGE, BOTTOMPAGE, RIGHTPAGE, LEFTPAGE, ALLPAGE };

// The grid in sheet pixels.
class TPageConfig {
public:
    int Width = 0;  // the active area's, set by CalculateLayout
    int Height = 0;
    int PixelsPerInch = 0;
    int RowCount = 1;
    int ColCount = 1;
    int HzMargin = 0;  // between columns
    int VtMargin = 0;  // between rows
    int LeftMargin = 0;
    int TopMargin = 0;
    int RightMargin = 0;
    int BottomMargin = 0;
    int CenterMargin = 0;  // on each side of the fold between two pages

    // A new template for the area: the grid (when both counts are non-zero), the sheet's locked layers
    // that reach into the area and the pages it touches, all relative to the area's corner. Raises
    // "CalculateLayout(): Error layout create" when it cannot be made: no pages, an area smaller than the
    // sheet's first page, or margins and gaps that leave no room for the boxes.
    std::unique_ptr<TLayout> CalculateLayout(TSheet& ASheet, const TRect& AActiveArea);
};

// Tenths of a millimetre to pixels at APixelsPerInch, rounded (halves to even).
int TenthsToPixels(int ATenths, int APixelsPerInch);

class TLayoutAssistant {
public:
    TLayoutAssistant();
    ~TLayoutAssistant();

    // The sheet: resolution, size, the start page chosen from the pages.
    void SetSheet(TSheet* ASheet);
    TSheet* Sheet() const { return FSheet; }
    TActivePage ActivePage() const { return FActivePage; }
    // Chooses the part of the sheet and recomputes the template.
    void SetActivePage(TActivePage AValue);
    const TRect& ActiveArea() const { return FActiveArea; }

    // The values: counts, margins and gaps in tenths of a millimetre.
    int Rows = 1;
    int Cols = 1;
    int VtMargin = 60;
    int HzMargin = 60;
    int LeftMargin = 60;
    int RightMargin = 60;
    int TopMargin = 60;
    int BottomMargin = 60;
    int CenterMargin = 80;

    // Recomputes the template from the values. On a failure the previous template stays and the error
    // passes on.
    void Recalculate();
    TLayout* Layout() const { return FLayout.get(); }
    // Hands the template over to the caller.
    std::unique_ptr<TLayout> TakeLayout();
    const TPageConfig& Config() const { return FConfig; }

    // Which page buttons are offered, and which fields are enabled.
    bool PageEnabled(TActivePage APage) const;
    bool PageVisible(TActivePage APage) const;
    bool CenterMarginEnabled() const { return FActivePage == ALLPAGE && Cols % 2 == 0; }
    bool HMarginEnabled() const { return Cols > 1; }
    bool VMarginEnabled() const { return Rows > 1; }

private:
    // The pages with their own rotation turned back by the sheet's.
    std::vector<TRect> PageRects() const;

    TSheet* FSheet = nullptr;
    int FPixelsPerInch = 0;
    int FSheetWidth = 0;
    int FSheetHeight = 0;
    TActivePage FActivePage = TOPPAGE;
    TRect FActiveArea;
    TPageConfig FConfig;
    std::unique_ptr<TLayout> FLayout;
};

// Drops a template on the sheet as the main window does after the assistant: at the top-left corner of the
// first page that meets AActiveArea. The sheet's unlocked layers are replaced by the template's boxes.
void PlaceLayoutOnSheet(TSheet& ASheet, TLayout& ALayout, const TRect& AActiveArea);

// The left column of the layout dialogs: a 420 x 300 preview named AImageName over a red error line.
QVBoxLayout* AddPreviewColumn(QWidget* AOwner, const QString& AImageName, QLabel*& AImage, QLabel*& AError);

class TLayoutAssistantDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TLayoutAssistantDlg(QWidget* AParent = nullptr);
    ~TLayoutAssistantDlg() override;

    TProduct* Product = nullptr;
    void SetSheet(TSheet* ASheet);
    TLayoutAssistant& Assistant() { return FAssistant; }
    TRect ActiveArea() const { return FAssistant.ActiveArea(); }
    std::unique_ptr<TLayout> TakeLayout() { return FAssistant.TakeLayout(); }
    // The last error of a recomputation, shown under the preview; empty when the template is current.
    QString ErrorText() const;

    // Reads the fields back into the assistant and recomputes (the fields' change handler).
    void OnValueChange();
    void ChoosePage(TActivePage APage);

private:
    void ShowValues();
    void UpdateEnabling();
    void Refresh();

    TLayoutAssistant FAssistant;
    std::unique_ptr<TLayoutView> FViewer;
    int FLockCount = 0;
    QLabel* FImage = nullptr;
    QLabel* FError = nullptr;
    QLineEdit* FLayoutWidthEdit = nullptr;
    QLineEdit* FLayoutHeightEdit = nullptr;
    QSpinBox* FRowCountValue = nullptr;
    QSpinBox* FColCountValue = nullptr;
    QDoubleSpinBox* FHMarginValue = nullptr;
    QDoubleSpinBox* FVMarginValue = nullptr;
    QDoubleSpinBox* FLeftMarginValue = nullptr;
    QDoubleSpinBox* FRightMarginValue = nullptr;
    QDoubleSpinBox* FTopMarginValue = nullptr;
    QDoubleSpinBox* FBottomMarginValue = nullptr;
    QDoubleSpinBox* FCenterMarginValue = nullptr;
    QRadioButton* FPageButtons[5] = {};
};

}  // namespace brv
