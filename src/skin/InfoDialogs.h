// Small information and entry forms: the about box (TAboutDlg), the trimming help box (TTrimInfoDlg) whose
// texts and pictures all come from the skin, and the entry of a custom paper size (TCustomPaperSizeView).
#pragma once

#include "skin/SkinForm.h"

class QLineEdit;

namespace brv {

class TAboutDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TAboutDlg(QWidget* AParent = nullptr);
};

class TTrimInfoDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TTrimInfoDlg(QWidget* AParent = nullptr);
};

class TCustomPaperSizeView : public TSkinForm {
    Q_OBJECT

public:
    explicit TCustomPaperSizeView(QWidget* AParent = nullptr);

    // Out: tenths of a millimetre.
    int FHORZSIZE = 0;
    int FVERTSIZE = 0;
    QLineEdit* HORZSIZE() const { return FHorz; }
    QLineEdit* VERTSIZE() const { return FVert; }
    // OK: a text that is not an integer raises the conversion error and nothing is stored.
    void Confirm();

private:
    QLineEdit* FHorz;
    QLineEdit* FVert;
};

}  // namespace brv
