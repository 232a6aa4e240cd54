// The colour picker (TSelectColorDlg, "Select Color"): the standard colour list, the HSV colour box, the
// red, green, blue and hue, saturation, value edits and the swatch. The caller sets AlphaColor, shows the
// picker modally and reads AlphaColor after OK. Colours chosen here are opaque, except no colour (0).
#pragma once

#include "platform/imagepack/IETypes.h"
#include "skin/SkinForm.h"

namespace brv {

class TColorChooser;

class TSelectColorDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TSelectColorDlg(QWidget* AParent = nullptr);
    ~TSelectColorDlg() override;

    TAlphaColor AlphaColor() const { return FAlphaColor; }
    // Nothing when AValue is the colour held; otherwise, with the picker locked (disabled), stores and
    // shows it.
    void SetAlphaColor(TAlphaColor AValue);
    int LockCount() const { return FLockCount; }

    TColorChooser* Chooser() const { return FChooser; }

private:
    TColorChooser* FChooser;
    TAlphaColor FAlphaColor = 0;
    int FLockCount = 0;
};

}  // namespace brv
