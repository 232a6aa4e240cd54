// The area picker: the designer picks a run of adjacent pages of a sheet on a sketch of the sheet in which
// every page is a toggle; the chosen pages' united rectangle is handed back on OK. TSelectArea holds the
// rules (which pages are pressed, the area, which buttons are enabled, the sketch's fitting);
// TSelectAreaDlg shows the pages as toggles laid out like the sheet. It changes nothing in the album.
#pragma once

#include "rtl/Types.h"
#include "skin/SkinForm.h"

#include <vector>

class QPushButton;

namespace brv {

class TSheet;

class TSelectArea {
public:
    void SetSheet(TSheet* ASheet);
    int PageCount() const { return static_cast<int>(FPages.size()); }
    const TRect& PageRect(int AIndex) const { return FPages[AIndex]; }
    bool Pressed(int AIndex) const { return FPressed[AIndex]; }
    const TRect& ActiveArea() const { return FActiveArea; }
    const TRect& TrimBox() const { return FTrimBox; }
    bool ContiguosPages() const { return FContiguous; }

    // A click on page AIndex toggles it: a pressed page beside the area joins it, one elsewhere starts a new
    // area alone; a released page is cut off the area where it shares a full side with it, and stays
    // pressed when it cannot be cut off (a page in the middle of the run).
    void Click(int AIndex);
    void SelectAll();
    void DeselectAll();
    bool SelectAllEnabled() const { return FActiveArea != FTrimBox && FContiguous; }
    bool OkEnabled() const { return !FActiveArea.IsEmpty(); }

    // The sheet fitted into a panel of APanel pixels, centred: its outline in panel pixels.
    static TRect FitSheet(const TSize& APanel, int ASheetWidth, int ASheetHeight);

    // The caller's options for making the layout, handed back as given.
    bool SaveFrameMask = true;
    bool SaveImageBox = true;
    bool TrimFrameBox = true;
    bool TrimTextBox = true;
    bool IncludeImageBox = true;

private:
    std::vector<TRect> FPages;
    std::vector<bool> FPressed;
    TRect FTrimBox;
    TRect FActiveArea;
    bool FContiguous = false;
};

class TSelectAreaDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TSelectAreaDlg(QWidget* AParent = nullptr);

    void SetSheet(TSheet* ASheet);
    TSelectArea& Area() { return FArea; }
    TRect ActiveArea() const { return FArea.ActiveArea(); }
    // The toggle of page AIndex.
    QPushButton* PageButton(int AIndex) const { return FButtons[AIndex]; }

private:
    void UpdateButtons();

    TSelectArea FArea;
    QWidget* FHotSpot = nullptr;
    std::vector<QPushButton*> FButtons;
    QPushButton* FOkBtn = nullptr;
    QPushButton* FSelectAllBtn = nullptr;
    QPushButton* FDeselectAllBtn = nullptr;
};

}  // namespace brv
