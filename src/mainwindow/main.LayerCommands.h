// What the main window's layer commands do to the sheet and its layers, without widgets: where new boxes go,
// the aspect ratios of photo boxes, arranging, turning and mirroring layers, turning the mask of a photo box,
// the orientation of a sheet, the reset and border of a photo box and the page-number styles. The window
// (main.View.LayerCmds.cpp) runs them inside its edit transaction; tests call them directly.
#pragma once

#include "album/Album.Pages.h"
#include "rtl/Types.h"

#include <vector>

namespace brv {

class TAlbum;
class TFrameBox;
class TLayer;
class TLayerList;
class TObjectStorage;
class TSheet;

// The margin rule of new boxes: a box that starts within 3 mm of the sheet's left (top) edge, or of AArea's,
// goes flush with AArea's left (top) edge; one that reaches within 3 mm of the sheet's right (bottom) edge,
// or beyond AArea, goes flush with AArea's right (bottom) edge.
TRect KeepInArea(const TRect& ABox, const TRect& AArea, int ASheetWidth, int ASheetHeight,
                 int APixelsPerInch);

// The box of a photo of APhotoWidth x APhotoHeight pixels turned by ARotation, dropped at ACentre: its shape
// fitted into a 50 mm square, centred on the point and kept in AArea by the margin rule. Raises for a photo
// without pixels.
TRect NewPhotoBoxRect(int APhotoWidth, int APhotoHeight, int ARotation, const TPoint& ACentre,
                      const TRect& AArea, int ASheetWidth, int ASheetHeight, int APixelsPerInch);

// The box of a mask of AMaskWidth x AMaskHeight pixels stored at AMaskDpi: its printed size, at most half of
// AArea's width and height, centred in AArea and kept there by the margin rule. Raises for a mask without
// pixels.
TRect NewMaskedBoxRect(int AMaskWidth, int AMaskHeight, int AMaskDpi, const TRect& AArea, int ASheetWidth,
                       int ASheetHeight, int APixelsPerInch);

// The aspect ratios of the layer menu's "Aspect ratio" items.
enum TAspectRatio { arOptimal, arTV, arHDTV, arClassic };
// Gives an unlocked photo box the aspect ratio (Optimal: its photo's, after the photo's turn; only for a box
// with a photo). The box keeps its centre; the larger side of its bounds stays. True when it changed.
bool ApplyAspectRatio(TLayer* ALayer, TAspectRatio ARatio);
// The new bounds of a box with bounds ABounds turned by ARotation for the ratio AA : AB; AWidth and AHeight
// receive the unturned size. Raises for a zero term.
TRect AspectRatioBounds(const TRect& ABounds, int ARotation, double AA, double AB, int& AWidth, int& AHeight);

// The size of a box of AWidth x AHeight turned by AAngle degrees: the bounds of the turned rectangle.
TSize RotatedBoxSize(int AWidth, int AHeight, int AAngle);

// The turn of a layer by the rotation commands and the rotation wheel. A gesture starts with the first turn
// of a layer and remembers its unturned rectangle; every later turn of the same layer is applied to that
// rectangle, so that small turns back and forth do not let the box grow. Forget ends the gesture (another
// layer became current, the layer was moved or resized, or the project reloaded it).
class TLayerRotation {
public:
    void Forget() { FLayer = nullptr; }
    // Turns ALayer by ADelta degrees: a background layer only takes the angle, any other layer the bounds of
    // the remembered rectangle turned, around its centre.
    void Rotate(TLayer& ALayer, int ADelta);

private:
    TLayer* FLayer = nullptr;
    TRect FRect;
};

// To front: each of ASelection (not locked, not StayOnTop) goes to the top of its band, in the order they
// were stacked. To back: each goes just above the last StayOnBottom layer, the lowest first.
void ArrangeToFront(TLayerList& ALayers, std::vector<TLayer*> ASelection);
void ArrangeToBack(TLayerList& ALayers, std::vector<TLayer*> ASelection);

// Mirrors the picture of an unlocked photo box with a valid photo, or of an unlocked image box with a
// picture, left to right (AHorizontal) or top to bottom; an image box toggles its mirror flag. True when the
// layer changed.
bool MirrorLayer(TLayer* ALayer, bool AHorizontal);

// Turns by ARotation degrees and mirrors the mask of a photo box, in its stored picture and in its fields.
// The stored data is read and transformed first; the new release and the fields change together. An unknown
// stored version raises "Unknow TFrameBoxMask object version" and changes nothing.
void TransformFrameMask(TObjectStorage& AStore, TFrameBox& ABox, int ARotation, bool AHMirror, bool AVMirror);

// The rotation a sheet takes to change its orientation: back to 0 when it is turned, else 90 for an even
// index (counted without the cover) and 270 for an odd one.
int SheetTargetRotation(int ASheetRotation, int AIndex);

// A photo box back to its plain state: the sheet's colour, no mask, no border, filled, no crop, no turn, no
// colour correction, opaque. Re-rendered and fitted to its photo.
void ResetFrameBox(TFrameBox& ABox, TAlphaColor ASheetColor);
// "Añadir Borde": a 10-pixel border, black on a white sheet and white elsewhere, for an unlocked photo box
// with content and no border yet. True when it was added.
bool AddBorder(TLayer* ALayer, TAlphaColor ASheetColor);

// The style of AStyles that the sheet's first page shows: the first one of the page's position and, unless
// that position is none, of its alignment. Nil for a numbering no style names or a sheet without pages.
TPageNumberStyle* SheetPageNumberStyle(TSheet& ASheet, const std::vector<TPageNumberStyle*>& AStyles);
// Numbers every page of every sheet but the cover at APosition (with AAlignment unless the position is none).
void ApplyPageNumbering(TAlbum& AAlbum, TPageNumberPosition APosition, TPageNumberAlignment AAlignment);

}  // namespace brv
