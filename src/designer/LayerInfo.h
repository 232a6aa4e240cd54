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
#include <vector>

class QComboBox;
class QLineEdit;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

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
    // Item indexes of the lists written as indexes ("Barcode", "Slope"), by control name; -1 shows no item.
    QMap<QString, int> Items;
    // The entries of the text box's font name list (the window gives the installed fonts) and the sizes its
    // size list offers for a font name. An entry text of "" in Texts means no entry is selected.
    QStringList FontNames;
    std::function<QList<int>(const QString& AFontName)> FontSizes;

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
    // The kind panel of the layer shown ("FrameBoxPnl", "ImageBoxPnl", "RTFBoxPnl", "BarcodeBoxPnl",
    // "BrushBoxPnl", "CalendarPanel", "ProductMaskBoxPanel"); a layer of another kind leaves it as it was.
    QString KindPanel() const { return FKindPanel; }
    // The calendar template file loaded last.
    QString Style() const { return FStyle; }

    void FillAlbum();
    void FillSheet();
    void FillPage();
    void FillLayer();

    // "Apply Changes in Album": the album's values, then the product mask when one is named.
    void ApplyAlbum();
    // "Load": the album fields from the catalogue product whose id is in ID; nothing is written to the album.
    void LoadProduct();
    void ApplySheet();
    void ApplyPage();
    // The change handler of the layer panel: writes the whole layer back unless the guard is set.
    void LayerChanged();
    // "LoadCalendarBtn" with the chosen template file: the calendar layer shown loads the design whose id is
    // in CalendarID from it. Choosing the file loaded last again does nothing.
    void LoadCalendar(const QString& AFileName);
    // A new tile for the pattern box shown, from a picture file.
    void LoadBrush(const QString& AFileName);
    // A new picture for the image box shown (a double-click on its picture), and "X" beside the picture.
    void LoadImage(const QString& AFileName);
    void ClearImage();
    // "Save" beside the picture: a copy of the image box's picture as layer.png in the user data folder.
    void SaveImage();
    // The photo box's image enhancement field, written when it is left; "X" beside the photo; a new mask from
    // a file (a double-click on the mask's picture).
    void RequestImageEnhancementLeft();
    void DeleteFrameImage();
    void LoadFrameMask(const QString& AFileName);
    // The product mask box shown takes the picture of the file.
    void LoadProductMask(const QString& AFileName);
    // The page list of the sheet panel: the pages' numbers in list order, the index of the page shown, and
    // the list's choice.
    QStringList PageNumbers() const;
    int PageIndex() const;
    void ChoosePage(int AIndex);
    // "Delete ProductMask": the product mask and canvas frame layers of the sheet shown (or the first).
    void DeleteProductMask();

    // The layer names of the chooser: the name, or "Layer%d" with the index when empty.
    QStringList LayerNames() const;
    // The index of the layer shown in the layer list (-1 when it is not in it), and the chooser's choice.
    int LayerIndex() const;
    void ChooseLayer(int AIndex);
    void NextLayer();
    void PreviousLayer();

    std::function<void(TLayer* ALayer)> OnUpdate;

private:
    template <class F>
    void Guarded(F AFill);
    TSheet* TargetSheet() const;
    void AssignProductMask();
    void FillKind();
    // Reads and checks the kind part of the layer panel; the result writes it.
    std::function<void()> ReadKind();
    void LayerUpdated();
    // The end of loading a picture into the layer shown.
    void PictureLoaded();

    TAlbum* FAlbum = nullptr;
    TSheet* FSheet = nullptr;
    TPage* FPage = nullptr;
    TLayer* FLayer = nullptr;
    TLayerList* FLayers = nullptr;
    bool FLocked = false;
    QString FKindPanel;
    QString FStyle;
};

// The sizes the font size list offers for a font: the font's own sizes for a font drawn from fixed sizes,
// the usual series from 8 to 72 for one that scales.
QList<int> FontSizeList(const QString& AFontName);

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
    // Shows the panel of the button "Album" (0), "Sheet" (1) or "Layer" (2).
    void ShowPanel(int AIndex);
    // The last error of a command, shown at the foot of the window.
    QString ErrorText() const;

private:
    void ShowFields();
    void ReadFields();
    void Run(const std::function<void()>& ACommand);
    // A file chosen in the file dialog (through the dialog seam); empty when cancelled.
    QString ChooseFile(const QString& AFilter);
    void ShowFontSizes(const QString& AFontName);
    void ShowLayerNames();

    TLayerInfo FInfo;
    QMap<QString, QLineEdit*> FEdits;
    QMap<QString, QCheckBox*> FChecks;
    // Lists shown and read as item indexes, and lists whose selected entry (or typed text) is the value.
    QMap<QString, QComboBox*> FIndexLists;
    QMap<QString, QComboBox*> FTextLists;
    QMap<QString, QWidget*> FKindPanels;
    QComboBox* FSheetPixelFormat = nullptr;
    QComboBox* FPagePixelFormat = nullptr;
    QStackedWidget* FPanels = nullptr;
    QWidget* FLayerPanel = nullptr;
    QLabel* FBrushImage = nullptr;
    QLabel* FImageImage = nullptr;
    QLabel* FFrameImage = nullptr;
    QLabel* FFrameMask = nullptr;
    QComboBox* FPages = nullptr;
    QComboBox* FChooser = nullptr;
    std::vector<QPushButton*> FPanelButtons;
    QLineEdit* FError = nullptr;
};

}  // namespace brv
