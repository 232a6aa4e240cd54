// The designer's inspector of the document model: the raw values of the album, of one sheet and one of its
// pages, and of the current layer, as texts and check marks that are written straight back into the model.
// TLayerInfo holds the values by field name and the rules (fill, apply, the refresh guard, the product
// mask); TLayerInfoDlg is the small window over it, not modal and on top of the main window. It sets no
// undo point: after a layer change it calls OnUpdate with the layer.
//
// Apply reads and checks every field of its panel before it writes any, so that a field that is not a
// number changes nothing.
#pragma once

#include "rtl/Types.h"

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QCheckBox;

namespace brv {

class TAlbum;
class TLayer;
class TLayerList;
class TPage;
class TSheet;

class TLayerInfo {
public:
    // Texts of the edits and states of the check boxes, by control name ("PHYSICALWIDTH", "LockedChk").
    QMap<QString, QString> Texts;
    QMap<QString, bool> Checks;
    // Item indexes of the pixel-format boxes: 0 colour, 1 grey, -1 none.
    int SheetPixelFormat = -1;
    int PagePixelFormat = -1;

    void SetAlbum(TAlbum* AValue);
    void SetSheet(TSheet* AValue);
    void SetPage(TPage* AValue);
    void SetLayer(TLayer* AValue);
    void SetLayers(TLayerList* AValue);
    TAlbum* Album() const { return FAlbum; }
    TSheet* Sheet() const { return FSheet; }
    TPage* Page() const { return FPage; }
    TLayer* Layer() const { return FLayer; }
    bool Locked() const { return FLocked; }

    void FillAlbum();
    void FillSheet();
    void FillPage();
    void FillLayer();

    // "Apply Changes in Album": the album's values, then the product mask when one is named.
    void ApplyAlbum();
    void ApplySheet();
    void ApplyPage();
    // The change handler of the layer panel: writes the whole layer back unless the guard is set.
    void LayerChanged();
    // "Delete ProductMask": the product mask and canvas frame layers of the sheet shown (or the first).
    void DeleteProductMask();

    // The layer names of the chooser: the name, or "Layer%d" with the index when empty.
    QStringList LayerNames() const;
    void NextLayer();
    void PreviousLayer();

    std::function<void(TLayer* ALayer)> OnUpdate;

private:
    template <class F>
    void Guarded(F AFill);
    TSheet* TargetSheet() const;
    void AssignProductMask();

    TAlbum* FAlbum = nullptr;
    TSheet* FSheet = nullptr;
    TPage* FPage = nullptr;
    TLayer* FLayer = nullptr;
    TLayerList* FLayers = nullptr;
    bool FLocked = false;
};

// The product mask's place on a sheet: the part ARect of a picture of APicture's size corresponds to the
// sheet; the picture is scaled so that that part fits the sheet's width (or its height when it would be too
// high).
TRect ProductMaskRect(const TSize& APicture, const TRect& ARect, int ASheetWidth, int ASheetHeight);

class TLayerInfoDlg : public QWidget {
    Q_OBJECT

public:
    explicit TLayerInfoDlg(QWidget* AParent = nullptr);

    TLayerInfo& Info() { return FInfo; }
    void SetAlbum(TAlbum* AValue);
    void SetSheet(TSheet* AValue);
    void SetLayer(TLayer* AValue);
    void SetLayers(TLayerList* AValue) { FInfo.SetLayers(AValue); }
    // The last error of an Apply, shown at the foot of the window.
    QString ErrorText() const;

private:
    void ShowFields();
    void ReadFields();
    void Run(const std::function<void()>& ACommand);

    TLayerInfo FInfo;
    QMap<QString, QLineEdit*> FEdits;
    QMap<QString, QCheckBox*> FChecks;
    QComboBox* FSheetPixelFormat = nullptr;
    QComboBox* FPagePixelFormat = nullptr;
    QLineEdit* FError = nullptr;
    bool FShowing = false;
};

}  // namespace brv
