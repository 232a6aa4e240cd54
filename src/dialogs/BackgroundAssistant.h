// The background assistant (TBackgroundAssistantDlg): composes a page background from a base colour, a
// background picture, a texture and a back picture, picked from the catalogue's background list file or from
// the user's own pictures, with a live preview in the sheet's proportions. On OK the caller takes the
// composition at the sheet's size (GetBackgroundBitmap); the album is not changed.
#pragma once

#include "platform/imagepack/IETypes.h"
#include "skin/SkinForm.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace brv {

class TBackgroundLayer;
class TIEBitmap;
class TSheet;

// One entry of the list file: its caption and its attributes.
struct TBackgroundListEntry {
    QString Caption;
    QString File;
    QString Type;
    int Flags = 0;
    int Transparency = 255;
    int Bleed = 0;
    // A picture of the user's own (a load button): its File is a local path, never installed.
    bool Local = false;
};

// The four groups of a background list file; a group the file lacks is an empty list. An unreadable or
// malformed file raises.
struct TBackgroundList {
    std::vector<TBackgroundListEntry> Backgrounds;
    std::vector<TBackgroundListEntry> Textures;
    std::vector<TBackgroundListEntry> Backs;
    std::vector<QString> Colors;
    static TBackgroundList Load(const QString& AFileName);
};
// The caption of an entry: "Name" resolved through the string table (a number is a text id, "{n}" is
// expanded), else the file name of "File" without folder and extension.
QString BackgroundEntryCaption(const QString& AName, const QString& AFile);
// A colour written as the colour text of the list file ("clBlack", "$00003399"); black when unreadable.
TColor ColorFromText(const QString& AText);
// The background flags: bit 0 symmetrical (only when the box is enabled and ticked), bits 3 and 2 the
// vertical and horizontal mirrors (only with the symmetrical bit), bit 1 a tiled "Brush" (any case).
uint32_t BackgroundEntryFlags(const QString& AType, bool ASymmetricalEnabled, bool ASymmetrical,
                              bool AMirrorH, bool AMirrorV);
// Whether the symmetry box applies: a background is chosen and its type is not exactly "Brush".
bool SymmetryApplies(bool AChosen, const QString& AType);
// The preview's size in a view of AViewWidth x AViewHeight for a sheet of ASheetWidth x ASheetHeight.
QSize BackgroundPreviewSize(int AViewWidth, int AViewHeight, int ASheetWidth, int ASheetHeight);

class TBackgroundAssistantDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TBackgroundAssistantDlg(QWidget* AParent = nullptr);
    ~TBackgroundAssistantDlg() override;

    TSheet* Sheet() const { return FSheet; }
    void SetSheet(TSheet* AValue) { FSheet = AValue; }
    // The list file's local path (the catalogue's file resource 1 unless set).
    void SetListFile(const QString& AFileName) { FXMLFile = AFileName; }

    // The local path of a catalogue file the lists name, installed first; empty when it is not available.
    std::function<QString(const QString& AName)> ResolveFile;
    // The picture file the user picks for a load button; empty for none.
    std::function<QString()> ChoosePictureFile;

    // The composition at the layer's size (the sheet with its bleed); owned by the dialog's layer.
    TIEBitmap* GetBackgroundBitmap();

    // The handlers, as the controls call them.
    void BackgroundsListSelect(int AIndex);
    void TexturesListSelect(int AIndex);
    void BacksListSelect(int AIndex);
    void LoadButtonClick(int AGroup);
    void ClearButtonClick(int AGroup);
    void UpdateSymmetry();
    void CollectSettings();
    void RenderPreview();

    QComboBox* List(int AGroup) const;
    QSlider* Transparency(int AGroup) const;
    QCheckBox* SymmetricalChk() const { return FSymmetricalChk; }
    QCheckBox* MirrorHChk() const { return FMirrorHChk; }
    QCheckBox* MirrorVChk() const { return FMirrorVChk; }
    QComboBox* TextureRenderOperation() const { return FTextureRenderOperation; }
    QComboBox* ColorList() const { return FColorList; }
    TBackgroundLayer& Layer() { return *FBackgroundObj; }
    const TBackgroundList& Lists() const { return FLists; }
    const TIEBitmap* Preview() const { return FBitmap.get(); }
    QLabel* Image() const { return FImage; }
    uint32_t BackgroundFlags() const { return FBackgroundFlags; }
    uint32_t TextureFlags() const { return FTextureFlags; }
    TAlphaColor Color() const { return FColor; }

    enum TGroup { gBackground, gTexture, gBack };

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool event(QEvent* AEvent) override;

private:
    void LoadLists();
    void RequestRender();
    void Changed();
    QString Resolve(const QString& AName);

    TSheet* FSheet = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    QString FXMLFile;
    TBackgroundList FLists;
    // The chosen entry of each picture group (a copy; Chosen false for none).
    TBackgroundListEntry FEntry[3];
    bool FChosen[3] = {false, false, false};
    TAlphaColor FColor = 0xFFFFFFFF;
    uint32_t FBackgroundFlags = 0;
    uint32_t FTextureFlags = 0;
    std::unique_ptr<TBackgroundLayer> FBackgroundObj;
    std::unique_ptr<TIEBitmap> FBitmap;

    QLabel* FImage = nullptr;
    QComboBox* FColorList = nullptr;
    QComboBox* FLists3[3] = {nullptr, nullptr, nullptr};
    QSlider* FTransparency[3] = {nullptr, nullptr, nullptr};
    QCheckBox* FSymmetricalChk = nullptr;
    QCheckBox* FMirrorHChk = nullptr;
    QCheckBox* FMirrorVChk = nullptr;
    QComboBox* FTextureRenderOperation = nullptr;
    QLabel* FTextureTransparencyLabel = nullptr;
};

}  // namespace brv
