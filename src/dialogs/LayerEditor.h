// TLayerEditorDlg ("Editar Imagen"): the modal editor of one photo box. A thin view on TLayerEditorModel
// (LayerEditor.Model.h): the preview on the left, the section bar with the panel of the chosen section on
// the right (colour, border, turn and mirror, framing, red eyes, and the four effects), and OK, Cancel, Undo
// and "Aplicar a todas las imágenes" below.
#pragma once

#include <QImage>
#include <QTimer>

#include "dialogs/LayerEditor.Model.h"
#include "skin/RepeatClick.h"
#include "skin/SkinForm.h"

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QSlider;
class QSpinBox;
class QStackedWidget;

namespace brv {

class TColorChooser;
class TColorRows;
class TFrameBox;
class THSVBox;
class TImageView;
class TObjectStorage;

class TLayerEditorDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TLayerEditorDlg(QWidget* AParent = nullptr);
    ~TLayerEditorDlg() override;

    // The editor: the caller sets and reads the values there (LayerEditor.Model.h).
    TLayerEditorModel& Editor() { return FEditor; }

    void LoadSkin() override;
    // Shows the panel of a section (0 to 5) or of an item of the effects section (6 to 9).
    void SetPanel(int APanel);

    TImageView* Image() const { return FImage; }
    QLabel* WaitLbl() const { return FWaitLbl; }
    QListWidget* Options() const { return FOptions; }
    TColorRows* ColorRows() const { return FColorRows; }
    QListWidget* BorderWidthLst() const { return FBorderWidthLst; }
    TColorChooser* BorderColor() const { return FBorderColor; }
    QSpinBox* CustomRotation() const { return FCustomRotation; }
    QSlider* ZoomTrack() const { return FZoomTrack; }
    QTimer& Timer() { return FTimer; }
    // What the resize timer does when it fires: the preview (or the framing view) for the view's size,
    // fitted.
    void RefreshView();

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    QWidget* MakeColorPanel();
    QWidget* MakeBorderPanel();
    QWidget* MakeRotationPanel();
    QWidget* MakeTrimPanel();
    QWidget* MakeRedEyesPanel();
    QWidget* MakeBlurPanel();
    QWidget* MakeMorphingPanel();
    QWidget* MakeBumpMapPanel();
    QWidget* MakePopArtPanel();
    QPushButton* RepeatButton(QWidget* AParent, const QString& AName, const QString& ACaption);
    // The values of the editor into the controls, without their change handlers acting.
    void RefreshControls();
    void ShowPreview();
    // A change of an effect control: the parameters with AChange applied go to the editor.
    void ChangeEffects(const std::function<void(TEffectParams&)>& AChange);

    TLayerEditorModel FEditor;
    TRepeatClick FRepeatClick;
    QTimer FTimer;
    bool FSetMode = false;

    TImageView* FImage = nullptr;
    QLabel* FWaitLbl = nullptr;
    QListWidget* FOptions = nullptr;
    QStackedWidget* FPanels = nullptr;
    TColorRows* FColorRows = nullptr;
    TColorChooser* FBorderColor = nullptr;
    QListWidget* FBorderWidthLst = nullptr;
    QSpinBox* FCustomRotation = nullptr;
    QSlider* FZoomTrack = nullptr;
    QCheckBox* FBlurActive = nullptr;
    QDoubleSpinBox* FRadius = nullptr;
    QCheckBox* FMorphingActive = nullptr;
    QButtonGroup* FMorphType = nullptr;
    QDoubleSpinBox* FMorphSize = nullptr;
    QCheckBox* FBumpMapActive = nullptr;
    QDoubleSpinBox* FLight[4] = {};  // LightX, LightY, LampX, LampY
    QDoubleSpinBox* FPcf = nullptr;
    THSVBox* FLightColor = nullptr;
    QWidget* FLightColorSelected = nullptr;
    QCheckBox* FPopArtActive = nullptr;
    QSlider* FPopTracks[4] = {};
    QLabel* FPopLabels[4] = {};
    QCheckBox* FApplyAllChk = nullptr;
};

// The picture of a border-width entry: 150 x 25 on the list's grey, a black line across the middle as
// thick as the width asks (none for 0), and the entry's text centred.
QImage BorderSizeBitmap(int AValue);
// The thickness of that line: MulDiv(25 - 10, min(v, 25), 20) pixels, none for 0 or less.
int BorderSizeLineThickness(int AValue);

// The editor as the main window runs it on a photo box: the box's size, rotation, picture and values go in
// (the border widths offered are the product's, in tenths of a millimetre, at the album's resolution);
// after OK the picture and the values come back into the box, and a changed picture is stored anew in
// AStore (may be nil), inside ACommit when given (the caller's undo point). Returns whether the user
// confirmed.
using TCommitEdit = std::function<void(const std::function<void()>& AEdit)>;
bool EditFrameBox(TFrameBox& ABox, TObjectStorage* AStore, int ALogPixelsX, const QString& ABorderSizes,
                  QWidget* AParent = nullptr, const TCommitEdit& ACommit = {});

}  // namespace brv
