// The grid layout designer: compositions of photo cells in the proportions 4 : 3 (a landscape block of
// columns x rows) and 3 : 4 (a portrait block), fitted to the width or height of a page by one of four
// methods and stacked block under block. A composition is saved as a layout template in the user's item
// library or replaces the sheet's layers with photo boxes. TGridDesigner holds the rules; TGridDesignerDlg
// shows them with a grey-on-white preview.
#pragma once

#include "catalog/Layout.h"
#include "rtl/Types.h"
#include "skin/SkinForm.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace brv {

class TProduct;
class TSheet;

using TRectList = std::vector<TRect>;

// The union of the rectangles; empty for an empty list.
TRect BoundRect(const TRectList& AList);

enum TGridFit { gfM1Width, gfM1Height, gfM2Width, gfM2Height, gfM3Width, gfM3Height, gfM4 };

// All lengths in sheet pixels.
class TGridDesigner {
public:
    // The target is the first page (its size and category), margins 100, gaps 50.
    void SetSheet(TSheet* ASheet);
    TSheet* Sheet() const { return FSheet; }
    // Checked: the whole sheet and the categories of all its pages; unchecked: the first page again.
    void SetDouble(bool AValue);
    bool Double() const { return FDouble; }

    int Width = 0;
    int Height = 0;
    TRect Margins{100, 100, 100, 100};  // left, top, right, bottom
    int MedH = 50;                      // between rows
    int MedV = 50;                      // between columns
    QString Category;
    // The landscape block (columns x rows) and the portrait block.
    int LandscapeCols = 3;
    int LandscapeRows = 5;
    int PortraitCols = 1;
    int PortraitRows = 3;

    // Computes the cells of AMethod and centres them inside the margins. Raises an error, leaving the
    // cells as they were, when the values leave no room for them.
    void Fit(TGridFit AMethod);
    // Puts the cells of the last fit centred under the composition, MedV below it, and centres the
    // composition.
    void AddLayers();
    // Drops the composition and the cells of the last fit.
    void Clear();

    const TRectList& List() const { return FList; }
    bool HasComposition() const { return FLayers.has_value(); }
    const TRectList& Composition() const;
    // What Save and Apply use: the composition, or the last fit once the composition is dropped.
    const TRectList& Cells() const { return FLayers ? *FLayers : FList; }
    // The list last shown, and its bounding size.
    const TRectList& Shown() const { return FShowsComposition && FLayers ? *FLayers : FList; }
    TSize ResultSize() const;
    // Width x Height, white, every shown cell grey; scaled down to AMaxSide pixels on the longer side, so
    // that a mistyped size cannot ask for a huge picture.
    QImage Preview(int AMaxSide = 4000) const;

    // A template of Width x Height with one photo box per cell.
    std::unique_ptr<TLayout> BuildLayout() const;
    // Writes the template to AFileName (its folder created) and its thumbnail beside it as ".thumb".
    void SaveLayout(const QString& AFileName) const;
    // Replaces every layer of the sheet with one photo box per cell.
    void ApplyToSheet() const;

private:
    void Centre(TRectList& AList) const;
    void Show(bool AComposition);

    TSheet* FSheet = nullptr;
    bool FDouble = false;
    TRectList FList;
    std::optional<TRectList> FLayers = TRectList();
    bool FShowsComposition = false;
};

class TGridDesignerDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TGridDesignerDlg(QWidget* AParent = nullptr);

    TProduct* Product = nullptr;
    void SetSheet(TSheet* ASheet);
    TGridDesigner& Designer() { return FDesigner; }
    // The last error, shown under the preview; empty after a success.
    QString ErrorText() const;

    // The buttons' handlers.
    void FitClick(TGridFit AMethod);
    void AddLayersClick();
    void ClearClick();
    void DoubleClick(bool AChecked);
    void SaveClick();
    // Closes with mrOk; the caller applies the cells to the sheet.
    void OkClick();

private:
    // Reads the edits in order; a value that is not a number raises, keeping those read before it.
    void ReadValues();
    void ShowValues();
    void ShowCells();
    void Run(const std::function<void()>& AAction);

    TGridDesigner FDesigner;
    QLabel* FImage = nullptr;
    QLabel* FError = nullptr;
    QLineEdit* FWidthEd = nullptr;
    QLineEdit* FHeightEd = nullptr;
    QLineEdit* FMarginEd = nullptr;
    QLineEdit* FMedHEd = nullptr;
    QLineEdit* FMedVEd = nullptr;
    QLineEdit* FBlockEds[4] = {};  // landscape columns, rows; portrait columns, rows
    QLineEdit* FResultWidthEd = nullptr;
    QLineEdit* FResultHeightEd = nullptr;
    QCheckBox* FDoubleChk = nullptr;
};

}  // namespace brv
