// The photo viewer: one photo of a list at a time, large and converted for the monitor's colour profile,
// with buttons to the first, previous, next and last photo. The photo side bar opens it on a double click.
#pragma once

#include "skin/SkinForm.h"

#include <QImage>
#include <QPoint>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

namespace brv {

class TColorProfile;
class TColorTransform;

namespace Frames {
class TFrame;
}

// Loads into AProfile the profile of the monitor at APoint (TColorProfile::GetMonitorProfile). False when
// there is none.
bool LoadMonitorProfile(TColorProfile& AProfile, const QPoint& APoint);

class TZoomImageDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TZoomImageDlg(QWidget* AParent = nullptr);
    ~TZoomImageDlg() override;

    void Add(Frames::TFrame* AFrame) { FFrames.push_back(AFrame); }
    void Clear();
    Frames::TFrame* Frame() const { return FFrame; }
    // Makes a photo current; while the dialog is visible it is shown at once.
    void SetFrame(Frames::TFrame* AFrame);
    void First();
    void Previous();
    void Next();
    void Last();

    QPushButton* FirstBtn() const { return FFirstBtn; }
    QPushButton* PreviousBtn() const { return FPreviousBtn; }
    QPushButton* NextBtn() const { return FNextBtn; }
    QPushButton* LastBtn() const { return FLastBtn; }
    // The picture shown (null when none) and how many times a photo was read.
    const QImage& Picture() const { return FPicture; }
    int LoadCount() const { return FLoadCount; }
    // Whether the monitor's own profile was found (else the picture is shown for sRGB).
    bool HasMonitorProfile() const { return FHasMonitorProfile; }

    // Shows the current photo and the buttons (also when the dialog is shown).
    void ShowFrame();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    int IndexOf(Frames::TFrame* AFrame) const;
    void UpdateButtons();
    void Go(int AIndex);

    std::vector<Frames::TFrame*> FFrames;
    Frames::TFrame* FFrame = nullptr;
    std::unique_ptr<TColorProfile> FMonitorProfile;
    std::unique_ptr<TColorTransform> FColorTransform;
    bool FHasMonitorProfile = false;
    QWidget* FImage = nullptr;
    QLabel* FNameImageLbl = nullptr;
    QWidget* FControlsPanel = nullptr;
    QPushButton* FFirstBtn = nullptr;
    QPushButton* FPreviousBtn = nullptr;
    QPushButton* FNextBtn = nullptr;
    QPushButton* FLastBtn = nullptr;
    QImage FPicture;
    int FLoadCount = 0;
};

}  // namespace brv
