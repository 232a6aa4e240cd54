// The commands that act on several layers at once or carry layers between sheets, without a window: copy,
// cut and paste of layers within the open project, duplicating a layer, the special paste (chosen
// properties of one layer copied onto the like layers of a range of pages), joining and aligning the
// selected layers. Each changing command is one undo point of the model. The window (main.View.Clipboard.cpp)
// asks its questions through the dialogs and calls these.
#pragma once

#include "rtl/Types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace brv {

class TLayer;
class TMainModel;

// The layers a copy or cut takes: the multi-selection in selection order when there is one or when there is
// no current layer, else the current layer alone.
std::vector<TLayer*> LayersToCopy(TMainModel& AModel);
// Copy (ACut false) or cut: the clipboard becomes LayersToCopy and its action copy or cut (none when it is
// empty). Answers whether something was copied.
bool CopyLayers(TMainModel& AModel, bool ACut);

// Paste: every layer of the clipboard copied onto the current sheet by ADuplicate (the window's copy of a
// layer: the copy, or nullptr when none was made), in order. A cut layer moves: it leaves its sheet once its
// copy exists (a cut layer of the current sheet stays where it is), and the clipboard is emptied (a cut
// pastes once). One undo point.
void PasteLayers(TMainModel& AModel, const std::function<TLayer*(TLayer*)>& ADuplicate);

// What the special paste copies (bits of TPasteExDlg: pxColor .. pxShadow) and onto which pages: Range 0 all
// pages, 1 the current sheet's pages, 2 the pages typed in Pages ("2,6,7-10").
struct TPasteExChoice {
    uint32_t Flags = 0;
    int Range = 0;
    QString Pages;
};
// The source of a special paste: the one layer of the clipboard when it is a background or a photo box;
// nullptr otherwise.
TLayer* SpecialPasteSource(TMainModel& AModel);
// The special paste from the clipboard's source (SpecialPasteSource) onto every sheet but the cover that has
// a page in the range; AShowSheet runs after each such sheet became current (the window lets it paint). One
// undo point; the current sheet is current again afterwards. A malformed page text raises before anything
// changes.
void SpecialPaste(TMainModel& AModel, const TPasteExChoice& AChoice,
                  const std::function<void()>& AShowSheet = {});

// Join: the current layer grows to cover every multi-selected layer, and the others leave the sheet. Needs a
// current layer and more than one selected layer; one undo point.
void JoinLayers(TMainModel& AModel);

// Alignment options of each axis: 0 no change, 1 left sides (tops), 2 centres, 3 right sides (bottoms),
// 4 space equally.
// The offsets that align ARects (one per layer, in any order) within their union: one point per rectangle,
// in the order given.
std::vector<TPoint> AlignOffsets(const std::vector<TRect>& ARects, int AHorizontal, int AVertical);
// Aligns the multi-selected layers (more than one) by the two options; one undo point, also when nothing
// moves.
void AlignLayers(TMainModel& AModel, int AHorizontal, int AVertical);

}  // namespace brv
