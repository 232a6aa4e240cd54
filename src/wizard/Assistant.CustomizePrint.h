// The two settings pages of a set of prints: the paper size for all photos (TAssistantCustomizePrintSizeFrm),
// with the print length each size gives the photos and a preview cut to the paper's proportions, and the
// border around the prints (TAssistantCustomizePrintFrm), its width from the product's list and its colour.
// The arithmetic lives in Assistant.PrintSize.h. Main thread only.
#pragma once

#include "rtl/Types.h"
#include "wizard/Assistant.PrintSize.h"
#include "wizard/Catalog.StepPage.h"

#include <QImage>

#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QRadioButton;

namespace brv {

class TBorderColorBox;
class TCustomAssistant;
class TProduct;
class TProductPaperSize;
namespace Frames {
class TFrameList;
}

// The values of a catalogue paper size that the print lengths use.
TPrintPaper PrintPaperOf(const TProductPaperSize& APaperSize);

class TAssistantCustomizePrintSizeFrm : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TAssistantCustomizePrintSizeFrm(IAssistantHost& AHost, QWidget* AParent = nullptr);
    ~TAssistantCustomizePrintSizeFrm() override;

    // A different product clears the chosen paper size.
    void SetProduct(TProduct* AValue);
    void SetAssistant(TCustomAssistant* AValue) { FAssistant = AValue; }
    // The wizard's photo list (not owned).
    void SetFrames(Frames::TFrameList* AValue);
    TProductPaperSize* ProductPaperSize() const { return FPaperSize; }
    // Chooses a paper size and works out the print length of the photos on it.
    void SetProductPaperSize(TProductPaperSize* AValue);
    // The length for all photos (0 when they differ or nothing is chosen) and the shortest and longest.
    int PrintLength() const { return FPrintLength; }
    int PrintLengthMin() const { return FPrintLengthMin; }
    int PrintLengthMax() const { return FPrintLengthMax; }

    QRadioButton* PaperSizeButton(int AIndex) const { return FPaperSizes.at(AIndex); }
    QPushButton* PaperSizeBtn() const { return FPaperSizeBtn; }
    QLabel* Image1() const { return FImage1; }
    QLabel* Label1() const { return FLabel1; }
    QLabel* Label2() const { return FLabel2; }
    // The preview picture before cutting (loaded once).
    const QImage& PreviewPicture() const { return FBitmap; }

    void PaperSizeClick(QRadioButton* AButton);
    // Whether Next may go on; asks where the photos get different lengths.
    bool Validate();
    void NextButtonClick() override;
    void UpdatePreview();
    void UpdateButtons() override;

protected:
    void FormShow() override;
    void FormResize() override;

private:
    void CollectFrameSizes();
    TPrintLengthRange LengthRange(TProductPaperSize& APaperSize);
    void FillPaperSizes();
    void LoadPreviewPicture();

    TProduct* FProduct = nullptr;
    TProductPaperSize* FPaperSize = nullptr;
    TCustomAssistant* FAssistant = nullptr;
    Frames::TFrameList* FFrames = nullptr;
    std::vector<QSize> FFrameSize;
    bool FFrameSizeCollected = false;
    QImage FBitmap;
    bool FBitmapLoaded = false;
    int FPrintWidth = 0;
    int FPrintLength = 0;
    int FPrintLengthMin = 0;
    int FPrintLengthMax = 0;
    int FLockCount = 0;

    QWidget* FPanel;
    QLabel* FTitle;
    std::array<QRadioButton*, 5> FPaperSizes{};
    QPushButton* FPaperSizeBtn;
    QLabel* FImage1;
    QLabel* FLabel1;
    QLabel* FLabel2;
};

class TAssistantCustomizePrintFrm : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TAssistantCustomizePrintFrm(IAssistantHost& AHost, QWidget* AParent = nullptr);

    void SetProduct(TProduct* AValue) { FProduct = AValue; }
    // Selects the motor's border width (when listed) and its colour.
    void SetAssistant(TCustomAssistant* AValue);
    int Border() const { return FBorder; }
    TAlphaColor BorderColor() const { return FBorderColor; }

    QComboBox* BorderLst() const { return FBorderLst; }
    TBorderColorBox* BorderColorLst() const { return FBorderColorLst; }

    // Fills the width list from the product (the first show).
    void LoadSkin();
    void SaveControls();
    void NextButtonClick() override;
    void UpdateButtons() override;

protected:
    void FormShow() override;
    void FormResize() override;

private:
    void BorderColorSelect(int AIndex);

    TProduct* FProduct = nullptr;
    TCustomAssistant* FAssistant = nullptr;
    int FBorder = 0;
    TAlphaColor FBorderColor = 0xFFFFFFFF;
    bool FLoaded = false;

    QWidget* FPanel;
    QComboBox* FBorderLst;
    TBorderColorBox* FBorderColorLst;
};

}  // namespace brv
