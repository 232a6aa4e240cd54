// The background chooser (TSelectBackgroundDlg): a plain colour, a two-colour gradient, a tiled pattern or
// a picture of the catalogue, or a background composed in the background assistant. It only collects the
// choice: the caller sets Backgrounds, Sheet and a starting kind, shows it modally and reads the results.
// Modal results: 12 for OK with "Aplicar a todas las páginas" ticked, 1 for OK, 2 for Cancel.
#pragma once

#include "platform/imagepack/IETypes.h"
#include "skin/SkinForm.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace brv {

class TBackground;
class TCustomEntity;
class TIEBitmap;
class TNode;
class TSheet;

// How the chooser reads the catalogue; the defaults read it through the catalogue manager.
struct TBackgroundCatalog {
    // The members of a node in order.
    std::function<std::vector<TCustomEntity*>(TNode*)> Members;
    // The kind of a background (1 picture, 2 colour, 3 gradient, 4 pattern, 5 style).
    std::function<int(TBackground*)> Kind;
    // The local file of its content.
    std::function<QString(TBackground*)> FileName;
    // Whether its thumbnail file still needs installing (such a background is not offered).
    std::function<bool(TBackground*)> ThumbnailMissing;
    // Its thumbnail picture, or nullptr.
    std::function<std::unique_ptr<TIEBitmap>(TBackground*)> Thumbnail;
    // Its name for the hint.
    std::function<QString(TBackground*)> Name;
    static TBackgroundCatalog Default();
};

class TSelectBackgroundDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TSelectBackgroundDlg(QWidget* AParent = nullptr,
                                  const TBackgroundCatalog& ACatalog = TBackgroundCatalog::Default());
    ~TSelectBackgroundDlg() override;

    TSheet* Sheet() const { return FSheet; }
    void SetSheet(TSheet* AValue) { FSheet = AValue; }
    // Fills the picture and pattern views from the node's subtree; the first picture becomes the choice.
    void SetBackgrounds(TNode* ANode);
    int BackgroundKind() const { return FBackgroundKind; }
    // A different kind forgets the chosen entity, file name and composed picture.
    void SetBackgroundKind(int AValue);
    TAlphaColor BackgroundAlphaColor() const { return FBackgroundAlphaColor; }
    void SetBackgroundAlphaColor(TAlphaColor AValue);
    // The gradient's stops: (position, colour), two of them.
    const std::vector<std::pair<int, TAlphaColor>>& GradientColors() const { return FGradientColors; }
    void SetGradientColors(const std::vector<std::pair<int, TAlphaColor>>& AValue);
    int GradientDirection() const { return FGradientDirection; }
    void SetGradientDirection(int AValue) { FGradientDirection = AValue; }
    TBackground* Background() const { return FBackground; }
    // The assistant's composed picture (owned by the dialog) or nullptr.
    TIEBitmap* Bitmap() const { return FBitmap.get(); }
    const QString& FileName() const { return FFileName; }

    // The "Assistant" button's list file is installed through this (false: the button does nothing); the
    // assistant is made by MakeAssistant (the window's own, or a test's).
    std::function<bool()> InstallAssistantList;
    std::function<std::unique_ptr<QDialog>(QWidget* AOwner, TSheet* ASheet)> MakeAssistant;
    // The composed picture of an assistant closed with OK.
    std::function<std::unique_ptr<TIEBitmap>(QDialog& AAssistant)> TakeAssistantBitmap;

    // The handlers, as the controls call them.
    void ImagesThumbnailsImageSelect(int AIndex);
    void BrushThumbnailsImageSelect(int AIndex);
    void BackgroundAssistantBtnClick();
    void ColorListBoxSelect(int AIndex);
    void SelectColorBtnClick();
    void GradientColorBtnClick(int AIndex);
    void GradientColorPick();
    void OkBtnClick();

    QRadioButton* KindButton(int AKind) const;
    QWidget* VisiblePanel() const;
    QListWidget* ImagesThumbnails() const { return FImagesThumbnails; }
    QListWidget* BrushThumbnails() const { return FBrushThumbnails; }
    QListWidget* ColorListBox() const { return FColorListBox; }
    QCheckBox* ApplyAllChk() const { return FApplyAllChk; }
    QPushButton* BackgroundAssistantBtn() const { return FBackgroundAssistantBtn; }
    const std::vector<TBackground*>& ImageList() const { return FImageList; }
    const std::vector<TBackground*>& BrushList() const { return FBrushList; }
    int GradientIdx() const { return FGradientIdx; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ShowKindPanel();
    void RefreshColors();
    TAlphaColor PickColor(TAlphaColor AColor);
    void ShowPicture(QLabel* AView, TBackground* AEntity);
    QString EntityName(TBackground* AEntity);

    TBackgroundCatalog FCatalog;
    TSheet* FSheet = nullptr;
    int FBackgroundKind = 0;
    TAlphaColor FBackgroundAlphaColor = 0xFFFFFFFF;
    std::vector<std::pair<int, TAlphaColor>> FGradientColors;
    int FGradientDirection = 0;
    std::unique_ptr<TIEBitmap> FBitmap;
    QString FFileName;
    TBackground* FBackground = nullptr;
    int FGradientIdx = 0;
    std::vector<TBackground*> FBrushList;
    std::vector<TBackground*> FImageList;
    int FLockCount = 0;
    TNode* FBackgrounds = nullptr;

    QButtonGroup* FKindGroup = nullptr;
    QWidget* FSolidColorPanel = nullptr;
    QWidget* FGradientPanel = nullptr;
    QWidget* FBrushPanel = nullptr;
    QWidget* FImagePanel = nullptr;
    QLabel* FSolidColorEd = nullptr;
    QListWidget* FColorListBox = nullptr;
    QLabel* FGradientBar = nullptr;
    QPushButton* FGradientColor0Btn = nullptr;
    QPushButton* FGradientColor1Btn = nullptr;
    QLabel* FGradientColor = nullptr;
    QListWidget* FBrushThumbnails = nullptr;
    QLabel* FBrushView = nullptr;
    QLineEdit* FBrushFileName = nullptr;
    QLineEdit* FBrushWidth = nullptr;
    QLineEdit* FBrushHeight = nullptr;
    QListWidget* FImagesThumbnails = nullptr;
    QLabel* FImagesView = nullptr;
    QPushButton* FBackgroundAssistantBtn = nullptr;
    QCheckBox* FApplyAllChk = nullptr;
};

}  // namespace brv
