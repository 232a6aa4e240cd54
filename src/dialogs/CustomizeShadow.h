// The shadow dialog (TCustomizeShadowDlg) and the shadow defaults.
//
// The dialog sets the drop shadow of one layer: colour, opacity, angle, distance, blur size and visibility,
// or removes it. Every change is applied to the layer's TLayerShadow at the end of the outermost update and
// announced through OnChange, so the page shows it live. The user's preferred shadow is kept in
// "Shadow/Default.xml" under the user data folder: read when a layer without a shadow is given, written on
// OK. A value outside its range is never stored: while typing it is ignored, on leaving the edit it is
// refused with "Value out of range" and the edit shows the stored value again.
//
// TShadowModel holds what the dialog decides, without the window.
#pragma once

#include <QString>

#include <functional>

#include "platform/imagepack/IETypes.h"
#include "rtl/Exceptions.h"
#include "skin/SkinForm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace brv {

class TLayer;
class TLayerShadow;

// A value typed into a shadow edit that lies outside its range, on leaving the edit.
BRV_DECLARE_EXCEPTION(EShadowValueRange, Exception)

class TShadowModel {
public:
    // The four numeric values, as their edits and track bars show them.
    enum TField { sfOpacity, sfAngle, sfDistance, sfSize };

    TShadowModel();

    TLayer* Layer() const { return FLayer; }
    // Without a shadow the defaults are read; with one its values are taken, nothing applied.
    void SetLayer(TLayer* AValue);

    TAlphaColor AlphaColor() const { return FAlphaColor; }
    int Angle() const { return FAngle; }
    int Distance() const { return FDistance; }
    int Radius() const { return FRadius; }
    int Transparency() const { return FTransparency; }  // 0..255, 255 opaque
    bool Visible() const { return FVisible; }
    // What the edit and track bar of a field show: the opacity in per cent, the others as stored.
    int Shown(TField AField) const;

    // The defaults: the file read, or, without one, the fallback values (Transparency 191, Angle 120,
    // Distance 60, Radius 20, black; Visible as it is), applied to the shadow when there is one. A file that
    // cannot be read is logged and the fallback values serve.
    void Defaults();
    // False when the file does not exist. Missing elements give black, 0 and False; values outside their
    // ranges are held at their ends.
    bool LoadFromFile(const QString& AFileName);
    // Writes the six values, creating the folder; raises when the file cannot be written.
    void SaveToFile(const QString& AFileName);
    const QString& FileName() const { return FFileName; }
    static QString DefaultFileName();

    void BeginUpdate() { ++FLockCount; }
    // The outermost end applies changed values to the shadow and raises OnChange.
    void EndUpdate();
    int LockCount() const { return FLockCount; }

    // Typing in an edit: a number within the field's range that differs from the value is stored and
    // applied; anything else is ignored. Nothing while an update runs.
    void EditChanged(TField AField, const QString& AText);
    // Leaving an edit: a number outside the range raises EShadowValueRange, a text that is no number the
    // conversion error; nothing is stored then.
    void EditExit(TField AField, const QString& AText);
    // A track bar moved (the opacity in per cent). Nothing while an update runs.
    void TrackMoved(TField AField, int APosition);
    void SetColor(TAlphaColor AValue);
    void SetVisible(bool AValue);

    // OK: the values become the defaults (the file read last when it still exists, else the user's file).
    void Confirm();
    // Delete: the layer's shadow is removed and OnChange raised; the defaults are not written.
    void DeleteShadow();

    // Raised with the layer after values reached its shadow, and after the shadow was removed.
    std::function<void(TLayer* ALayer)> OnChange;
    // The values changed: the controls show them again.
    std::function<void()> OnShowValues;

private:
    // The stored value a typed text gives for AField (the opacity converted to 0..255); raises the
    // conversion error for a text that is no number.
    static int Convert(TField AField, const QString& AText);
    static bool InRange(TField AField, int AValue);
    int& FieldRef(TField AField);
    void Store(TField AField, int AValue);
    void ShowValues();

    TLayer* FLayer = nullptr;
    TLayerShadow* FShadow = nullptr;
    int FAngle = 120;
    int FDistance = 60;
    int FRadius = 10;
    int FTransparency = 255;
    TAlphaColor FAlphaColor = 0xFF000000;
    bool FVisible = true;
    bool FModified = false;
    int FLockCount = 0;
    QString FFileName;
};

class TCustomizeShadowDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TCustomizeShadowDlg(QWidget* AParent = nullptr);

    TShadowModel& Model() { return FModel; }
    void SetLayer(TLayer* AValue) { FModel.SetLayer(AValue); }
    void Defaults() { FModel.Defaults(); }

    QLineEdit* Edit(TShadowModel::TField AField) const { return FEdits[AField]; }
    QSlider* TrackBar(TShadowModel::TField AField) const { return FTracks[AField]; }
    QPushButton* ColorEd() const { return FColorEd; }
    QCheckBox* VisibleChk() const { return FVisibleChk; }
    QPushButton* OkBtn() const { return FOkBtn; }
    QPushButton* DeleteBtn() const { return FDeleteBtn; }

    // Leaving an edit, as its focus-out does: a refused value is told with the message box.
    void EditExit(TShadowModel::TField AField);

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ShowValues();

    TShadowModel FModel;
    QLineEdit* FEdits[4] = {};
    QSlider* FTracks[4] = {};
    QPushButton* FColorEd = nullptr;
    QCheckBox* FVisibleChk = nullptr;
    QPushButton* FOkBtn = nullptr;
    QPushButton* FDeleteBtn = nullptr;
    bool FShowing = false;
};

}  // namespace brv
