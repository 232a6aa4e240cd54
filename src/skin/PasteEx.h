// Layer dialogs of the editing commands: the special paste of layer properties (TPasteExDlg) and the
// alignment of several layers (TAlignLayersDlg). The caller reads the results from the public fields after
// an OK (modal result 1).
#pragma once

#include "skin/SkinForm.h"

#include <cstdint>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace brv {

// Bits of the properties a special paste copies.
enum : uint32_t { pxColor = 0x01, pxTransparency = 0x02, pxFrame = 0x04, pxColorCorrection = 0x08, pxShadow = 0x10 };

class TPasteExDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TPasteExDlg(QWidget* AParent = nullptr);

    // In: whether the copied layer is a background layer (its properties cannot be chosen then).
    bool FBackgroundLayer = false;
    // Out (in as well: the choices shown at the next showing).
    uint32_t FFlags = 0xFFFFFFFF;
    int FRange = 0;  // 0 all pages, 1 the current page, 2 the pages typed
    QString FPages;

    QCheckBox* PropertyItem(int AIndex) const { return FProperties.at(size_t(AIndex)); }
    QRadioButton* RangeItem(int AIndex) const { return FRanges.at(size_t(AIndex)); }
    QLineEdit* PagesEdit() const { return FEdit; }
    QGroupBox* PropertiesGroup() const { return FPropertiesGroup; }

    void LoadSkin() override;
    // OK: a malformed page list raises the page-range parser's error and nothing is stored.
    void Confirm();

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void Lock();
    void Unlock();
    void PropertiesClick(int AIndex);
    void RangeClick();

    QGroupBox* FPropertiesGroup;
    QGroupBox* FRangeGroup;
    std::vector<QCheckBox*> FProperties;
    std::vector<QRadioButton*> FRanges;
    QLineEdit* FEdit;
    QString FTypedPages;
    bool FAllWasTicked = false;
    int FLockCount = 0;
};

class TAlignLayersDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TAlignLayersDlg(QWidget* AParent = nullptr);

    int FHorizontalAlignment = -1;
    int FVerticalAlignment = -1;

    QRadioButton* HorizontalItem(int AIndex) const { return FHorizontal.at(size_t(AIndex)); }
    QRadioButton* VerticalItem(int AIndex) const { return FVertical.at(size_t(AIndex)); }

    void LoadSkin() override;

private:
    std::vector<QRadioButton*> FHorizontal;
    std::vector<QRadioButton*> FVertical;
};

// The texts of a comma list of the string table (only commas separate), or ADesign when the table has no
// list of that many items.
QStringList ItemTexts(int AKey, const QStringList& ADesign);

}  // namespace brv
