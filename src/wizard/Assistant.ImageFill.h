// The prints' image fill page: whether the photos are fitted whole into the prints ("Encajar", 0) or fill
// them ("Estándar", 1), with an illustration and an explanation of the chosen way. The page refuses to go on
// without a choice and hands it to the host. Main thread only.
#pragma once

#include "wizard/Catalog.StepPage.h"

class QLabel;
class QRadioButton;

namespace brv {

class TProductPaperSize;
namespace Frames {
class TFrameList;
}

// What the page shows for a choice (-1 none, 0 fit, 1 fill): the explanation's text id (0 for none) and the
// illustration's file resource id (0 for the plain picture).
struct TImageFillView {
    int TextID;
    int PictureID;
};
TImageFillView ImageFillView(int AFlag);

class TAssistantCustomizeImageFillFlagView : public TCatalogStepPage {
    Q_OBJECT

public:
    // The plain picture's colour.
    static constexpr QRgb kPlainColor = 0xFFD1EAE7;

    explicit TAssistantCustomizeImageFillFlagView(IAssistantHost& AHost, QWidget* AParent = nullptr);

    int ImageFillFlag() const { return FImageFillFlag; }
    void SetImageFillFlag(int AValue) { FImageFillFlag = AValue; }
    void SetFrames(Frames::TFrameList* AValue) { FFrames = AValue; }
    void SetProductPaperSize(TProductPaperSize* AValue) { FPaperSize = AValue; }

    QRadioButton* ImageFillFlag0() const { return FFlag0; }
    QRadioButton* ImageFillFlag1() const { return FFlag1; }
    QLabel* Label1() const { return FLabel1; }
    QLabel* Label2() const { return FLabel2; }
    QLabel* Image1() const { return FImage1; }

    void ImageFillFlagClick(int AFlag);
    void UpdatePreview();
    // Without a choice: text 16637 and the page stays; else the choice into the host and on.
    void NextButtonClick() override;
    void HelpButtonClick() override {}

protected:
    void FormShow() override;
    void FormResize() override;

private:
    void Lock();
    void Unlock();

    int FImageFillFlag = -1;
    Frames::TFrameList* FFrames = nullptr;
    TProductPaperSize* FPaperSize = nullptr;
    int FLockCount = 0;
    QWidget* FPanel;
    QRadioButton* FFlag0;
    QRadioButton* FFlag1;
    QLabel* FImage1;
    QLabel* FLabel1;
    QLabel* FLabel2;
};

}  // namespace brv
