// Three pages of the wizard's automatic path: the sheet page (the background of the sheets and the width
// and colour of the photo borders, within what the style leaves open), the number-of-pages page (a page
// count proposed from the number of photos) and the image-enhancement page (whether the lab enhances the
// photos). The host shows the sheet page when the style leaves something to choose; the other two are made
// with the host and keep their state, but their steps are passed over.
//
// What the pages decide lives in the plain functions below and in the pages' Read/Next routines, which
// tests drive without showing a window. Main thread only.
#pragma once

#include "rtl/UIConsts.h"
#include "wizard/Assistant.Host.h"
#include "wizard/Catalog.StepPage.h"

#include <QImage>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;

namespace brv {

class TCustomAssistant;
class TGradientColorList;
class TProduct;

// The sample of a border width on the sheet page.
QImage BorderWidthBitmap(int AWidth);

// ---------------------------------------------------------------------------------------------------------
// The sheet page

class TAssistantCustomizeSheetFrm : public TCatalogStepPage {
    Q_OBJECT

public:
    // The colour selector: entry 0 automatic, 1..40 fixed colours, 41 "more colours".
    static constexpr int kMoreColors = 41;

    explicit TAssistantCustomizeSheetFrm(IAssistantHost& AHost, QWidget* AParent = nullptr);
    ~TAssistantCustomizeSheetFrm() override;

    TProduct* Product() const { return FProduct; }
    void SetProduct(TProduct* AValue) { FProduct = AValue; }
    TCustomAssistant* Assistant() const { return FAssistant; }
    // Stores the motor and shows its border width and colour.
    void SetAssistant(TCustomAssistant* AValue);
    TBackgroundType BackgroundType() const { return FBackgroundType; }
    void SetBackgroundType(TBackgroundType AValue) { FBackgroundType = AValue; }

    bool ImageAutoUpgrade() const { return FImageAutoUpgrade; }
    int Border() const { return FBorder; }
    TAlphaColor BorderColor() const { return FBorderColor; }
    TAlphaColor BackgroundColor() const { return FBackgroundColor; }
    TGradientColorList& BackgroundGradients() const { return *FBackgroundGradients; }
    int BackgroundGradientDirection() const { return FBackgroundGradientDirection; }
    const QString& FileName() const { return FFileName; }

    QComboBox* BorderLst() const { return FBorderLst; }
    QComboBox* BorderColorLst() const { return FBorderColorLst; }
    QPushButton* LoadImageBtn() const { return FLoadImageBtn; }
    QPushButton* ClearImageBtn() const { return FClearImageBtn; }
    QCheckBox* ImageAutoUpgradeChk() const { return FImageAutoUpgradeChk; }
    QLabel* Preview() const { return FImage; }
    QWidget* Panel() const { return FPanel; }
    // The colour the selector shows.
    TAlphaColor SelectorColor() const;

    // The handlers, as the controls call them.
    void LoadImageBtnClick();
    void ClearImageBtnClick();
    void BorderColorLstSelect(int AIndex);
    void ReadControls();
    void NextButtonClick() override;
    void UpdateControls();
    void UpdatePreview();
    // The thumbnail of a picture file (its ".thumb" beside it); null without one.
    QImage LoadThumbnail(const QString& AFileName);

protected:
    void FormShow() override;
    void FormResize() override;

private:
    void LoadSkin();
    void SetSelectorColor(TAlphaColor AValue);

    TProduct* FProduct = nullptr;
    TCustomAssistant* FAssistant = nullptr;
    bool FImageAutoUpgrade = false;
    int FBorder = 0;
    TAlphaColor FBorderColor = 0xFFFFFFFF;
    TBackgroundType FBackgroundType = TBackgroundType::Color;
    TAlphaColor FBackgroundColor = 0xFFFFFFFF;
    std::unique_ptr<TGradientColorList> FBackgroundGradients;
    int FBackgroundGradientDirection = 0;
    QString FFileName;
    QImage FThumbnail;
    bool FSkinLoaded = false;

    QWidget* FPanel;
    QLabel* FInfoLbl;
    QLabel* FInfo2Lbl;
    QLabel* FImage;
    QPushButton* FLoadImageBtn;
    QPushButton* FClearImageBtn;
    QCheckBox* FImageAutoUpgradeChk;
    QComboBox* FBorderLst;
    QComboBox* FBorderColorLst;
};

// ---------------------------------------------------------------------------------------------------------
// The number-of-pages page

// The proposed page count: photos / ratio and then to a multiple of the step, both rounded half to even,
// kept within [min, max]. A ratio of 0 or less makes no proposal (0); a step of 0 or less keeps the count.
int OptimalNumberOfPages(int AFrames, double ARatio, int AMin, int AMax, int AMul);
// The page counts offered: from min up to max in steps of mul; only min when they are equal or the step is 0.
std::vector<int> NumberOfPagesChoices(int AMin, int AMax, int AMul);

class TAssistantCustomizeNumberOfPagesFrm : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TAssistantCustomizeNumberOfPagesFrm(IAssistantHost& AHost, QWidget* AParent = nullptr);

    void SetProduct(TProduct* AValue);
    void SetAssistant(TCustomAssistant* AValue);
    void SetNumberOfFrames(int AValue);
    void SetNumberOfPages(int AValue);
    int NumberOfPages() const { return FNumberOfPages; }
    int OptimalNumberOfPages();

    QComboBox* NumberOfPagesLst() const { return FNumberOfPagesLst; }
    QLabel* InfoLbl() const { return FInfoLbl; }
    QLabel* Info2Lbl() const { return FInfo2Lbl; }

    // Entering the list remembers its position; a change to a count other than the proposal asks first.
    void NumberOfPagesLstEnter();
    void NumberOfPagesLstChange();
    // The routines that no button calls: the chosen count into the host, then on or back.
    void GoNextWithChoice();
    void GoPreviousWithChoice();

protected:
    void FormShow() override;
    void FormResize() override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    int SelectedNumber() const;

    TProduct* FProduct = nullptr;
    TCustomAssistant* FAssistant = nullptr;
    int FNumberOfPagesMin = 0;
    int FNumberOfPagesMax = 0;
    int FNumberOfPagesMul = 0;
    int FOptimalNumberOfPages = 0;
    int FNumberOfPages = 0;
    int FNumberOfFrames = 0;
    double FOptimalRatio = 0;
    int FEnteredIndex = -1;
    int FLockCount = 0;

    QWidget* FPanel;
    QLabel* FInfoLbl;
    QLabel* FInfo2Lbl;
    QLabel* FInfo3Lbl;
    QComboBox* FNumberOfPagesLst;
};

// ---------------------------------------------------------------------------------------------------------
// The image-enhancement page

class TAssistantRequestImageEnhancementFrm : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TAssistantRequestImageEnhancementFrm(IAssistantHost& AHost, QWidget* AParent = nullptr);

    void SetProduct(TProduct* AValue) { FProduct = AValue; }
    void SetAssistant(TCustomAssistant* AValue) { FAssistant = AValue; }
    // 0 undecided, 1 no, 3 yes.
    int RequestImageEnhancement() const { return FRequestImageEnhancement; }
    void SetRequestImageEnhancement(int AValue) { FRequestImageEnhancement = AValue; }
    QCheckBox* RequestImageEnhancementChk() const { return FCheck; }

    void CheckClick();
    // Undecided: text 15772 and the page stays; else the choice into the host and on.
    void NextButtonClick() override;

protected:
    void FormShow() override;
    void FormResize() override;

private:
    TProduct* FProduct = nullptr;
    TCustomAssistant* FAssistant = nullptr;
    int FRequestImageEnhancement = 0;
    int FLockCount = 0;
    QWidget* FPanel;
    QCheckBox* FCheck;
};

}  // namespace brv
