// The wizard's filling page: it starts the layout motor the wizard configured, shows its progress while it
// imports the photos and lays out the sheets, with a preview of each finished sheet, and when the motor has
// ended either hands the filled project to the wizard or shows the failure with a way back.
#pragma once

#include "wizard/Catalog.StepPage.h"

class QLabel;
class QProgressBar;

namespace brv {

class TCustomAssistant;
class TSheet;

// The size of a sheet's preview of ASheetWidth x ASheetHeight in a box of ABoxWidth x ABoxHeight with a
// margin of 5 pixels on each side: as wide as the box allows, else as high.
QSize SheetPreviewSize(int ASheetWidth, int ASheetHeight, int ABoxWidth, int ABoxHeight);

class TAssistantFillQuorvelFrm : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TAssistantFillQuorvelFrm(IAssistantHost& AHost, QWidget* AParent = nullptr);
    ~TAssistantFillQuorvelFrm() override;

    // Binds the motor's events to the page; the motor stays the host's.
    void SetAssistant(TCustomAssistant* AValue);
    TCustomAssistant* Assistant() const { return FAssistant; }
    // After a failure: the host's way back (the failed run and its project go).
    std::function<void()> OnBack;

    QLabel* Title() const { return FTitle; }
    QLabel* Label1() const { return FLabel1; }
    QLabel* Label2() const { return FLabel2; }
    QProgressBar* Progress() const { return FProgress; }
    QLabel* Preview() const { return FImage2; }
    int TitleStringResource() const { return FTitleStringResource; }

    // The motor's events (main thread).
    void ImportFrames(int APercent);
    void Image(const QString& AFileName, int ACurrent, int ACount);
    void PaintSheet(TSheet* ASheet);
    void Terminated();

    void PreviousButtonClick() override;

protected:
    void FormShow() override;
    void FormResize() override;

private:
    void SetTitle(int AID);

    TCustomAssistant* FAssistant = nullptr;
    int FTitleStringResource = 0;
    QLabel* FImage1;
    QLabel* FTitle;
    QProgressBar* FProgress;
    QLabel* FLabel1;
    QLabel* FLabel2;
    QLabel* FImage2;
};

}  // namespace brv
