// The project check before an order or an export: the project's problems counted by kind and by level, the
// serious ones and the empty photo boxes listed with the pages they lie on, and for print products the sheets
// of different widths and the sheets too wide for the paper. An error (level 3) or a fatal error (level 4)
// stops the customer, and a photo box left without a photo is shown to him before anything is sent, though
// he may go on: MustShow tells the main window whether the dialog must be shown at all.
//
// TProjectCheck is the check itself; TSummaryDlg shows it with the buttons "Siguiente" (OK), "Guardar"
// (result 12, only without a fatal error and while the project needs saving) and "Volver al proyecto"
// (Cancel); a click on a problem line closes it with Cancel and remembers the line's layer.
//
// Main thread only.
#pragma once

#include "skin/SkinForm.h"

#include <QString>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace brv {

class TAlbum;
class TCustomAlbumStorage;
class TErrorItem;
class TLayer;
class TProduct;

// The dialog's result for "Guardar".
constexpr int mrSaveAs = 12;

class TProjectCheck {
public:
    struct TLine {
        QString Picture;  // "5" a notice, "6" an error
        QString Text;
        TErrorItem* Item = nullptr;
    };

    // Rebuilds everything from the store's problem list and the sheets; nothing accumulates between runs.
    // A failure of the rebuild leaves what was reached and passes on.
    void Run(TCustomAlbumStorage* AStorage);

    // 3 with a fatal error, else 2 with an error, else 1 with a warning, else 0.
    int GetErrorLevel() const;
    // The customer is to see the check: it found an error or a fatal error, or an empty photo box, which
    // would reach the paper empty.
    bool MustShow() const { return GetErrorLevel() > 1 || KindCount(1) > 0; }
    int Warning() const { return FWarning; }
    int Error() const { return FError; }
    int FatalError() const { return FFatalError; }
    // The problems counted for kinds 1 to 5 (index 0 unused).
    int KindCount(int AKind) const { return FKinds[static_cast<size_t>(AKind)]; }
    const std::vector<TLine>& Lines() const { return FLines; }
    TAlbum* Album() const { return FAlbum; }
    TProduct* Product() const { return FProduct; }

    // What the counter of a kind (1, 3, 4 or 5) counts, in the number of ACount.
    static QString KindText(int AKind, int ACount);
    // The pages of the sheet that holds the layer, as text; empty when its parent is not a sheet.
    QString GetPagesText(TLayer* ALayer) const;
    // The width of a print sheet in whole millimetres (turned sheets measured by their height).
    static int PrintWidthMM(int AWidth, int AHeight, int ARotation, int APixelsPerInch);

private:
    void CheckPrintWidths();

    TCustomAlbumStorage* FStorage = nullptr;
    TAlbum* FAlbum = nullptr;
    TProduct* FProduct = nullptr;
    int FWarning = 0;
    int FError = 0;
    int FFatalError = 0;
    std::vector<int> FKinds = std::vector<int>(6, 0);
    std::vector<TLine> FLines;
};

class TSummaryDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TSummaryDlg(QWidget* AParent = nullptr);

    // Runs the check on the store and fills the dialog.
    void SetStorage(TCustomAlbumStorage* AValue);
    int GetErrorLevel() const { return FCheck.GetErrorLevel(); }
    bool MustShow() const { return FCheck.MustShow(); }
    TAlbum* Album() const { return FCheck.Album(); }
    // The layer of the problem line the user clicked, or nullptr.
    TLayer* Layer() const { return FLayer; }
    const TProjectCheck& Check() const { return FCheck; }

    void OKBtnClick();
    void SaveAsBtnClick() { done(mrSaveAs); }
    void CancelBtnClick() { done(mrCancel); }
    void MemoClick(int ARow);

    QListWidget* Memo() const { return FMemo; }
    QPushButton* OkBtn() const { return FOkBtn; }
    QPushButton* SaveAsBtn() const { return FSaveAsBtn; }
    QPushButton* CancelBtn() const { return FCancelBtn; }
    QLabel* CountLabel(int AKind) const;
    // The text beside the counter of a kind.
    QLabel* KindLabel(int AKind) const;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    TProjectCheck FCheck;
    TCustomAlbumStorage* FStorage = nullptr;
    TLayer* FLayer = nullptr;
    QListWidget* FMemo;
    QLabel* FNoImageCount;
    QLabel* FPoorQualityCount;
    QLabel* FMediumQualityCount;
    QLabel* FTrimCount;
    QLabel* FNoImageLbl;
    QLabel* FPoorQualityLbl;
    QLabel* FMediumQualityLbl;
    QLabel* FTrimLbl;
    QPushButton* FOkBtn;
    QPushButton* FSaveAsBtn;
    QPushButton* FCancelBtn;
};

}  // namespace brv
