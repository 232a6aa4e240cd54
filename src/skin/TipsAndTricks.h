// The tips viewer: rich-text tips from catalogue files, one at a time, with a check that switches the tips
// off (bit $001 of MessageBoxFlags for tips 1 to 3, bit $080 for tip 4).
#pragma once

#include "skin/SkinForm.h"

#include <QStringList>

#include <cstdint>

class QCheckBox;
class QPushButton;
class QTextBrowser;

namespace brv {

class TTipsAndTricksDlg : public TSkinForm {
    Q_OBJECT

public:
    // The tips are the catalogue files 9938, 9943, 9946 and 9945 in the user's language.
    explicit TTipsAndTricksDlg(QWidget* AParent = nullptr);
    // Shows tip AIndex alone (no Next button) and returns the modal result. A tip without text is not shown
    // (Cancel), except the tip after a copy (3), which then has words of its own.
    static int Execute(int AIndex);

    QStringList& Tips() { return FTips; }
    int Index() const { return FIndex; }
    // Shows tip AIndex, wrapping at both ends.
    void ShowTip(int AIndex);
    QTextBrowser* Editor() const { return FEditor; }
    QCheckBox* ShowDialog() const { return FShowDialog; }
    QPushButton* NextBtn() const { return FNextBtn; }

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void StoreCheck();

    QTextBrowser* FEditor;
    QCheckBox* FShowDialog;
    QPushButton* FNextBtn;
    QStringList FTips;
    int FIndex = -1;
    uint32_t FMessageBoxFlags;
    int FFlag = 0;
};

}  // namespace brv
