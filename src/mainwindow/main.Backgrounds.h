// The backgrounds of the current sheet and the photo-box commands of the main window, without widgets.
//
// A sheet's background is its plain colour or one layer at the bottom that carries the Background flag: a
// gradient, a pattern (brush box) or a photo box. Every setter acts on the model's current sheet, leaves a
// locked background alone and is one undo point. The window fills in the seams (catalogue files, messages,
// the navigator and the sheet view); tests drive the class directly.
#pragma once

#include "rtl/Types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace brv {

class TFrameBox;
class TGradientColorList;
class TIEBitmap;
class TLayer;
class TMainModel;
class TProductPaperSize;
class TRTFBox;
class TSheet;
class TStream;

using TAlphaColor = uint32_t;

// What the background dialog chose (the kinds of the catalogue's backgrounds: 1 picture, 2 colour,
// 3 gradient, 4 pattern, 5 composed style).
struct TBackgroundChoice {
    int Kind = 0;
    TAlphaColor Color = 0xFFFFFFFF;
    // The gradient's stops (position 0 to 100, colour) and direction.
    std::vector<std::pair<int, TAlphaColor>> Gradient;
    int GradientDirection = 0;
    // The composed picture of kind 5 (not owned), else nullptr.
    const TIEBitmap* Bitmap = nullptr;
    // The local file of a catalogue picture or pattern.
    QString FileName;
};

// The bounds a new background takes on ASheet: pictures and patterns cover the bleed box, or the trim box
// when the background is trimmed (the sheet lacks flag bit 0 and its trim box differs from its media box);
// gradients cover the trim box, or the bleed box when the sheet has flag bit 0.
TRect PictureBackgroundBounds(TSheet& ASheet);
TRect GradientBackgroundBounds(TSheet& ASheet);
// The size a pattern picture of AWidth x AHeight at ADpiX x ADpiY takes on an album of APixelsPerInch:
// each side scaled by ppi / dpi and rounded (halves to even); a resolution of 0 or 1 counts as 72.
std::pair<int, int> PatternTileSize(int AWidth, int AHeight, int ADpiX, int ADpiY, int APixelsPerInch);
// The new bounds of a photo box grown by ADelta pixels (shrunk when negative) keeping its centre and the
// photo's aspect APhotoWidth : APhotoHeight (0 x 0 for an empty box: 4:3, or 3:4 when the box is taller than
// wide), the aspect turned when the box's rotation is a quarter turn.
TRect GrownPhotoBox(const TRect& ABox, int APhotoWidth, int APhotoHeight, int ARotation, int ADelta);
// The angle that turns ASheet (at AIndex among the sheets, less one when the album has a cover) to the
// other orientation: back to 0 when it is turned, else 90 for an even index and 270 for an odd one.
int OrientationTurn(int ARotation, int AIndex);
// The file name under which an exported photo is written: the base name of ALayerName (the last part after
// either slash), or empty when that is empty, "." or "..".
QString ExportFrameBaseName(const QString& ALayerName);

class TBackgroundCommands {
public:
    explicit TBackgroundCommands(TMainModel& AModel);

    // ---- the seams the window (or a test) fills in
    // The local path of a file the commands read: a catalogue file is installed first (to ALevel levels of
    // its dependencies); empty when it is not available. Without the seam the name is taken as it stands.
    std::function<QString(const QString& AFileName, int ALevel)> ResolveFile;
    // A one-button message to the user.
    std::function<void(const QString& AText)> ShowMessage;
    // The question before a text box becomes a photo box (yes or no).
    std::function<bool()> AskConvertTextBox;
    // A sheet's look changed (its navigator entry is drawn again).
    std::function<void(TSheet* ASheet)> OnSheetChanged;
    // The current sheet changed its size or orientation (the sheet view is set up again).
    std::function<void()> OnSheetSizeChanged;
    // The sheet's plain colour changed (the canvas shows it around the layers).
    std::function<void(TAlphaColor AColor)> OnCanvasColor;
    // The controls follow a changed photo box.
    std::function<void()> OnControlsChanged;
    // Pending window messages run between the sheets of a long command.
    std::function<void()> ProcessMessages;
    // The paper size the window applied last (variable-length prints), or nullptr.
    std::function<TProductPaperSize*()> PaperSize;
    // The user data folder's temporary folder, where exported photos go.
    QString TemporaryFolder;

    // The background dialog's choice applied to the current sheet or, with AAllSheets, to every sheet but the
    // cover, as one undo point; sheets whose background is locked are skipped.
    void ApplyChoice(const TBackgroundChoice& AChoice, bool AAllSheets);

    void SetColorBackground(TAlphaColor AColor);
    void SetColorBackgroundFile(const QString& AFileName);
    void SetGradientAsBackground(const std::vector<std::pair<int, TAlphaColor>>& AStops, int ADirection,
                                 const QString& AName);
    void SetGradientBackgroundFile(const QString& AFileName);
    void SetPatternBackgroundFile(const QString& AFileName);
    void SetPatternBackground(const TIEBitmap& ABrush);
    // A photo background from a file or from encoded bytes; the box, or nullptr when the background is locked
    // or the picture did not decode (the old background then stays and the user is told).
    TFrameBox* SetImageBackgroundFile(const QString& AFileName, int ARotation);
    TFrameBox* SetImageBackground(const QString& AName, TStream& AStream, int ARotation);
    TFrameBox* SetBitmapBackground(const QString& AName, const TIEBitmap& ABitmap);
    void SetStyleBackgroundFile(const QString& AFileName);

    // A photo box in place of the text box (after the question); nullptr when it is locked or the user says
    // no.
    TFrameBox* ConvertTextBoxToPhotoBox(TRTFBox* ATextBox);
    // "Mejora de imagen": the current photo box's photo read again from its file with the enhancement asked
    // for; the dialog form only draws the box again.
    void RequestImageEnhancement();
    void AutoImageEnhancement();
    // Writes the stored bytes of the current box's photo into the temporary folder; the file written, or
    // empty when there was nothing to write.
    QString ExportFrame();
    // The current photo box grown (ADelta > 0) or shrunk by ADelta pixels.
    void ResizePhotoBox(int ADelta);
    // Every selected photo box shows its whole photo, as one undo point.
    void FillTrim();

private:
    // The current photo box whose content is valid and whose name is an existing file, or nullptr.
    TFrameBox* EnhanceablePhotoBox();
    // The two enhancement commands; ARereadPhoto stores the photo file again when the box asks for it.
    void Enhance(bool ARereadPhoto);
    bool Locked();
    // Runs AProc under the window's busy lock.
    void UnderLock(const std::function<void()>& AProc);
    // Takes the current sheet's background layer off the sheet and frees it (deselected first).
    void RemoveBackground(TLayer* ALayer);
    template <class T>
    T* ReplaceBackground(const TRect& ABounds);
    void SheetChanged();
    void ApplyToSheet(const TBackgroundChoice& AChoice);
    void Message(const QString& AText);
    QString Resolve(const QString& AFileName, int ALevel);

    TMainModel& FModel;
};

}  // namespace brv
