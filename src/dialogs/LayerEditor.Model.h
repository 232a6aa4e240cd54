// TLayerEditorModel: what the image layer editor decides, without a window. It edits a working copy of a
// photo box's picture and the box's presentation values (colour corrections, border, the photo's turn inside
// the box, mirroring, framing, red eyes and four effects), and renders the preview the dialog shows.
//
// The caller sets LayerWidth, LayerHeight and Rotation, then Bitmap (which resets every edit), then the box's
// values; after OK it reads Bitmap first (which finalises the picture in place and sets Modified), then the
// values. Nothing outside the model changes before that.
//
// Pictures: Bitmap is the caller's, changed only by reading Bitmap. The working copy (full resolution) takes
// the mirroring and red-eye removal. The effects are shown at once on a copy reduced to the view (LowBuffer)
// while THiResThread computes them at full resolution (HighBuffer, nil while it runs); the preview draws from
// HighBuffer when present, else from LowBuffer. A delivery is kept only when it comes from the thread of the
// latest computation and the framing panel is not shown; anything else is released at once. Destroying the
// model first drops every pending delivery, then stops and awaits every thread it started.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "album/FrameRender.h"
#include "dialogs/ColorControls.h"
#include "dialogs/LayerEditor.Effects.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Types.h"

namespace brv {

class TLayerEditorModel {
public:
    // The panels, as the section bar chooses them.
    enum TPanel : int {
        lpNone = -1,
        lpColor = 0,
        lpBorder = 1,
        lpRotation = 2,
        lpTrim = 3,
        lpRedEyes = 4,
        lpEffects = 5,
        lpBlur = 6,
        lpMorphing = 7,
        lpBumpMap = 8,
        lpPopArt = 9
    };
    // One entry of the border-width list: its value in tenths of a millimetre and its text.
    struct TBorderEntry {
        int Value = 0;
        QString Text;
    };

    TLayerEditorModel();
    ~TLayerEditorModel();
    TLayerEditorModel(const TLayerEditorModel&) = delete;
    TLayerEditorModel& operator=(const TLayerEditorModel&) = delete;

    // ---- The caller's values
    // The box's own rotation on the page; a change redraws.
    int Rotation() const { return FRotation; }
    void SetRotation(int AValue);
    int LayerWidth() const { return FLayerWidth; }
    void SetLayerWidth(int AValue) { FLayerWidth = AValue; }
    int LayerHeight() const { return FLayerHeight; }
    void SetLayerHeight(int AValue) { FLayerHeight = AValue; }
    // The getter finalises the picture (see the header); the setter makes the working copies and resets
    // every edit. The picture is the caller's.
    TIEBitmap* Bitmap();
    void SetBitmap(TIEBitmap* AValue);
    // The border widths offered, comma-separated tenths of a millimetre; the list is built from them at once.
    // An entry that is not a number is left out.
    const QString& BorderSizes() const { return FBorderSizes; }
    void SetBorderSizes(const QString& AValue);
    // Border width in pixels at LogPixelsX; the setter selects the matching list entry and redraws.
    int Border() const { return FBorder; }
    void SetBorder(int AValue);
    int LogPixelsX() const { return FLogPixelsX; }
    void SetLogPixelsX(int AValue) { FLogPixelsX = AValue; }
    TAlphaColor BorderAlphaColor() const { return FFrameRender.AlphaColor(); }
    void SetBorderAlphaColor(TAlphaColor AValue);
    int ImageFillFlag() const { return FImageFillFlag; }
    void SetImageFillFlag(int AValue);
    // Crop in photo pixels; empty is the whole photo.
    const TRect& Trim() const { return FTrim; }
    void SetTrim(const TRect& AValue);
    bool AutoRotate() const { return FAutoRotate; }
    void SetAutoRotate(bool AValue);
    // The photo's turn inside the box, kept in 0..359; setting the value held does nothing.
    int FrameRotation() const { return FFrameRotation; }
    void SetFrameRotation(int AValue);
    // The colour corrections, without limits.
    const TColorValues& Colors() const { return FColors; }
    void SetColors(const TColorValues& AValue);
    int Red() const { return FColors.Red; }
    void SetRed(int AValue);
    int Green() const { return FColors.Green; }
    void SetGreen(int AValue);
    int Blue() const { return FColors.Blue; }
    void SetBlue(int AValue);
    int Contrast() const { return FColors.Contrast; }
    void SetContrast(int AValue);
    int Saturation() const { return FColors.Saturation; }
    void SetSaturation(int AValue);
    bool Monocrome() const { return FColors.Monocrome; }
    void SetMonocrome(bool AValue);
    bool Negative() const { return FColors.Negative; }
    void SetNegative(bool AValue);
    // Set by red-eye removal; reading Bitmap sets it to whether the picture itself changed.
    bool Modified() const { return FModified; }
    bool ApplyAll() const { return FApplyAll; }
    void SetApplyAll(bool AValue) { FApplyAll = AValue; }

    // ---- Panels and the view
    int Panel() const { return FPanel; }
    // Nothing when APanel is shown already; otherwise refreshes the controls and shows the framing
    // selection (panel 3) or redraws.
    void SetPanel(int APanel);
    // The size of the view the preview is drawn for; a change does not redraw.
    void SetViewSize(int AWidth, int AHeight);
    int ViewWidth() const { return FViewWidth; }
    int ViewHeight() const { return FViewHeight; }
    // The picture the view shows: the preview (at the photo's resolution for red eyes, morphing and bump
    // map), or in the framing panel the photo with its colours and effects, turned. nil before the first
    // drawing.
    TIEBitmap* ViewPicture();
    // Draws the preview again (or, in the framing panel, the framing view).
    void UpdatePreview();

    // ---- Colour panel
    void ColorStep(TColorButton AButton);
    // A track let go: the row's value (the brightness row moves the three colours by the difference to the
    // density shown).
    void ColorTrackReleased(TColorRow ARow, int AValue);
    // Sepia sets its fixed values and black and white; off clears all five values and black and white.
    void SetSepia(bool AValue);
    // The mean of Red, Green and Blue the brightness row shows.
    int Density() const { return FColors.Density(); }

    // ---- Border panel
    const std::vector<TBorderEntry>& BorderEntries() const { return FBorderEntries; }
    // The selected entry, -1 for none.
    int BorderIndex() const { return FBorderIndex; }
    // Index 0 (or below) means no border; another entry sets its width at LogPixelsX.
    void SelectBorderEntry(int AIndex);
    // The entry text of a width in tenths of a millimetre: the no-border text for 0 or less, "%d mm" for
    // whole millimetres, "%.1f mm" with the user's decimal separator otherwise.
    static QString BorderEntryText(int AValue);

    // ---- Rotation panel
    int Flip() const { return FFlip; }  // bit 0 left-right, bit 1 top-bottom
    void FlipHorizontal();
    void FlipVertical();

    // ---- Framing panel
    // The selection on the framing view that shows the trim, its aspect (height / width), and the view
    // transform (photo point to view point).
    const TRect& Selection() const { return FSelection; }
    double SelectionAspect() const { return FSelectionAspect; }
    const TMatrix& Matrix() const { return FMatrix; }
    void ShowTrimSelection();
    // The user changed the selection: the trim follows. Only in the framing panel.
    void SelectionChange(const TRect& ASelection);
    // View point to photo point, rounded.
    TPoint ViewToImage(const QPointF& APoint) const;
    // The move buttons: the frame moves by one screen pixel (AScreenPixel view-picture pixels, at least one
    // pixel of the photo) in the direction (dx, dy), as a whole and no further than the view's picture; the
    // trim follows.
    void MoveTrim(int dx, int dy, double AScreenPixel);
    // The centre button: the whole photo.
    void CenterTrim();
    // The zoom buttons: the trim grows (AGrow) or shrinks by one screen pixel on each side. A shrink that
    // would leave nothing is refused.
    void ZoomTrim(bool AGrow, double AScreenPixel);

    // ---- Red eyes
    // Removes red eyes inside AArea of the view's picture (the box at the photo's resolution): the working
    // copy is changed where that area shows it.
    void RemoveRedEyes(const TRect& AArea);

    // ---- Effects
    // The effects' switches and parameters. Setting them recomputes the effects when a switch changed or
    // a parameter of an active effect changed; anything else is only stored.
    const TEffectParams& Effects() const { return FEffects; }
    void SetEffects(const TEffectParams& AValue);

    // ---- Undo: every edit back to its neutral value and a fresh working copy (the caller's values are not
    // restored).
    void Undo();

    // ---- The pictures and the effect thread, for the dialog and the tests
    TIEBitmap* WorkingCopy() const { return FBmpBuffer1.get(); }
    TIEBitmap* HighBuffer() const { return FHighBuffer.get(); }
    TIEBitmap* LowBuffer() const { return FLowBuffer.get(); }
    TIEBitmap* Buffer() const { return FBuffer; }
    // The thread of the latest computation while it runs, else nil.
    THiResThread* HiResThread() const { return FHiResThread; }
    // The generation of the latest computation.
    int Generation() const { return FGeneration; }
    // The delivery of a thread (on the main thread): kept when AGeneration is the latest and the framing
    // panel is not shown; released otherwise.
    void HiResImageReady(std::unique_ptr<TIEBitmap> AImage, int AGeneration);
    // Waits, running the main thread's calls, until no thread of the model runs (tests and shutdown).
    void WaitForThreads();

    // ---- Events for the dialog
    // The values changed: the controls show them again.
    std::function<void()> OnRefresh;
    // The view's picture or the selection changed.
    std::function<void()> OnPreview;
    // Work begins (true) or ends (false): the dialog shows or hides its wait label.
    std::function<void(bool)> OnWait;

private:
    void RefreshControls();
    void ResetEdits();
    // Recomputes the reduced effects and starts the full-resolution thread.
    void UpdateEffects();
    void StartHiResThread();
    void HiResThreadTerminate(TThread* ASender);
    // Forgets the running computation: its delivery will be dropped.
    void DropComputation();
    void ReapThreads(bool AAll);
    // The box's size and the preview's angle with the box's rotation snapped to a quarter turn.
    void PreviewGeometry(int& ALayerWidth, int& ALayerHeight, int& AAngle) const;
    // The working copy with the effects and colour corrections of the session, at the working copy's size.
    std::unique_ptr<TIEBitmap> PhotoAsItStands() const;
    int PhotoWidth() const;
    int PhotoHeight() const;
    void SetMatrix(double c, double s, int W, int H, int RW, int RH);
    void TrimToSelection();
    // The picture the preview draws from changed: the renderer lets go of it.
    void BufferChanged();
    // Every value change ends the same way: the controls show the values, the preview is drawn again.
    void Changed();

    TIEBitmap* FBitmap = nullptr;
    std::unique_ptr<TIEBitmap> FBmpBuffer1;
    std::unique_ptr<TIEBitmap> FHighBuffer;
    std::unique_ptr<TIEBitmap> FLowBuffer;
    TIEBitmap* FBuffer = nullptr;
    std::unique_ptr<TIEBitmap> FViewPicture;

    TRect FTrim;
    QString FBorderSizes;
    std::vector<TBorderEntry> FBorderEntries;
    int FBorderIndex = -1;
    int FBorder = 0;
    int FLogPixelsX = 254;
    int FRotation = 0;
    int FFrameRotation = 0;
    int FLayerWidth = 0;
    int FLayerHeight = 0;
    bool FModified = false;
    bool FApplyAll = false;
    int FImageFillFlag = 1;
    bool FAutoRotate = false;
    TColorValues FColors;
    TFrameRender FFrameRender;
    int FFlip = 0;
    int FPanel = lpNone;
    int FViewWidth = 640;
    int FViewHeight = 480;
    TEffectParams FEffects;

    // Framing.
    TRect FSelection;
    double FSelectionAspect = -1;
    TMatrix FMatrix;
    int FTurnedWidth = 0;  // RW x RH, the turned picture of the framing view
    int FTurnedHeight = 0;

    // The effect threads: every one started and not yet reaped, the current one, and the generation.
    std::vector<std::unique_ptr<THiResThread>> FThreads;
    THiResThread* FHiResThread = nullptr;
    int FGeneration = 0;
    // Deliveries are bound to this object: destroying it first drops every pending one.
    std::unique_ptr<QObject> FReceiver;
};

}  // namespace brv
