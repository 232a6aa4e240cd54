/*
 * Holds the geometry and the single-layer commands of the editor: placing new boxes, changing
 * proportions, rotating, reordering, mirroring, resetting, and numbering pages. The rectangle
 * functions compute from plain numbers and change no layer; commands such as ApplyAspectRatio and
 * TLayerRotation::Rotate feed them a layer's size and write the result back. Commands that may be
 * refused answer false and leave the layer as it was, while impossible sizes raise an exception.
 * Rotation is the one command with memory between calls, since it keeps the rectangle it started
 * from.
 */
#include "mainwindow/main.LayerCommands.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "album/FrameRender.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "core/ObjectStorage.h"
#include "designer/LayoutAssistant.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace brv {

namespace {

// Sizes computed as doubles become pixels here, by the rule of Round; centring uses integer
// division instead.
int RoundInt(double AValue) {
    return static_cast<int>(Round(AValue));
}

// |sin| and |cos| of an angle in degrees, exact for quarter turns.
void AbsSinCos(int AAngle, double& ASin, double& ACos) {
    const auto radians = static_cast<float>(AAngle * M_PI / 180.0);
    ASin = std::sin(radians);
    ACos = std::cos(radians);
    // In floating point the cosine of 90 degrees comes out as a tiny number rather than 0.
    // Rounding at multiples of 90 removes that rest, so a quarter turn swaps width and height
    // exactly.
    if (AAngle % 90 == 0) {
        ASin = std::round(ASin);
        ACos = std::round(ACos);
    }
    ASin = std::fabs(ASin);
    ACos = std::fabs(ACos);
}

// Right and bottom are derived from left and top, so the size stays exact whatever the halving
// drops: a width of 50 in 0 to 101 gives 25 to 75. A box larger than the area sticks out on both
// sides.
TRect CentredIn(const TRect& AArea, int AWidth, int AHeight) {
    const int left = (AArea.Left + AArea.Right - AWidth) / 2;
    const int top = (AArea.Top + AArea.Bottom - AHeight) / 2;
    return {left, top, left + AWidth, top + AHeight};
}

// The layers of ASelection that the arrange commands move, bottom to top as they lie in ALayers.
std::vector<TLayer*> ArrangeOrder(TLayerList& ALayers, std::vector<TLayer*> ASelection) {
    std::erase_if(ASelection, [&](TLayer* ALayer) {
        return ALayer == nullptr || ALayers.IndexOf(ALayer) < 0 || ALayer->Locked() || ALayer->StayOnTop();
    });
    // Sorting by position also brings repeated entries of the same layer together, which
    // std::unique needs in order to drop them.
    std::stable_sort(ASelection.begin(), ASelection.end(),
                     [&](TLayer* A, TLayer* B) { return ALayers.IndexOf(A) < ALayers.IndexOf(B); });
    ASelection.erase(std::unique(ASelection.begin(), ASelection.end()), ASelection.end());
    return ASelection;
}

}  // namespace

// Moves the box without resizing it. A side that crosses the area's edge, or comes closer to the
// sheet's edge than the margin, is set on the area's edge. With an area and sheet of 0 to 1000 and
// a margin of 35, a box at 20 to 220 goes to 0 to 200, and one at 790 to 990 goes to 800 to 1000.
TRect KeepInArea(const TRect& ABox, const TRect& AArea, int ASheetWidth, int ASheetHeight,
                 int APixelsPerInch) {
    const int margin = TenthsToPixels(30, APixelsPerInch);
    const int width = ABox.Width();
    const int height = ABox.Height();
    int left = ABox.Left;
    int top = ABox.Top;
    if (left < std::max(AArea.Left, margin)) {
        left = AArea.Left;
    }
    if (top < std::max(AArea.Top, margin)) {
        top = AArea.Top;
    }
    // The right and bottom tests come last and win: a box wider than the area ends at its right
    // edge and sticks out on the left.
    if (left + width >= std::min(AArea.Right, ASheetWidth - margin)) {
        left = AArea.Right - width;
    }
    if (top + height >= std::min(AArea.Bottom, ASheetHeight - margin)) {
        top = AArea.Bottom - height;
    }
    return {left, top, left + width, top + height};
}

TRect NewPhotoBoxRect(int APhotoWidth, int APhotoHeight, int ARotation, const TPoint& ACentre,
                      const TRect& AArea, int ASheetWidth, int ASheetHeight, int APixelsPerInch) {
    if (APhotoWidth <= 0 || APhotoHeight <= 0) {
        throw Exception(
            QStringLiteral("La foto no tiene tamaño (%1 x %2).").arg(APhotoWidth).arg(APhotoHeight));
    }
    int w = APhotoWidth;
    int h = APhotoHeight;
    // At 90 or 270 degrees the photo lies on its side, so the box takes its proportions with width
    // and height exchanged.
    if (ARotation % 180 != 0) {
        std::swap(w, h);
    }
    const int side = TenthsToPixels(500, APixelsPerInch);
    int width = side;
    int height = RoundInt(static_cast<double>(side) * h / w);
    // The longer side gets the full length. With a side of 500, a 4000 x 3000 photo gives 500 x
    // 375; a 3000 x 4000 one would be 667 high, so it becomes 375 x 500.
    if (side < height) {
        height = side;
        width = RoundInt(static_cast<double>(side) * w / h);
    }
    const int left = ACentre.X - width / 2;
    const int top = ACentre.Y - height / 2;
    return KeepInArea({left, top, left + width, top + height}, AArea, ASheetWidth, ASheetHeight,
                      APixelsPerInch);
}

TRect NewMaskedBoxRect(int AMaskWidth, int AMaskHeight, int AMaskDpi, const TRect& AArea, int ASheetWidth,
                       int ASheetHeight, int APixelsPerInch) {
    if (AMaskWidth <= 0 || AMaskHeight <= 0) {
        throw Exception(
            QStringLiteral("La máscara no tiene tamaño (%1 x %2).").arg(AMaskWidth).arg(AMaskHeight));
    }
    const int dpi = AMaskDpi > 0 ? AMaskDpi : 254;
    // The mask's natural size at the album's resolution, limited to half the area on each axis. A
    // 600 x 900 mask at 300 dpi and 96 pixels per inch is 192 x 288; in an area 1000 x 400 the
    // height is cut to 200 and the width follows as 133.
    int width = std::min(RoundInt(static_cast<double>(AMaskWidth) * APixelsPerInch / dpi), AArea.Width() / 2);
    int height = RoundInt(static_cast<double>(width) * AMaskHeight / AMaskWidth);
    if (height > AArea.Height() / 2) {
        height = AArea.Height() / 2;
        width = RoundInt(static_cast<double>(height) * AMaskWidth / AMaskHeight);
    }
    return KeepInArea(CentredIn(AArea, width, height), AArea, ASheetWidth, ASheetHeight, APixelsPerInch);
}

TRect AspectRatioBounds(const TRect& ABounds, int ARotation, double AA, double AB, int& AWidth,
                        int& AHeight) {
    if (AA <= 0 || AB <= 0) {
        throw Exception(QStringLiteral("Proporción no válida (%1:%2).").arg(AA).arg(AB));
    }
    double s = 0;
    double c = 0;
    AbsSinCos(ARotation, s, c);
    // Looks for the largest box of proportion AA:AB whose rotated outline fits a square on the
    // longer side of ABounds. It solves for the outline's width first, then for its height if that
    // overflows. For 4:3 in 400 x 200, no rotation gives 400 x 300. At 90 degrees the first try is
    // 533 x 400, whose outline is 533 high, so the box becomes 400 x 300 with an outline of 300 x
    // 400.
    const int m = std::max(ABounds.Width(), ABounds.Height());
    int w = RoundInt(m / (c + (AB / AA) * s));
    int h = RoundInt(w * AB / AA);
    int boundsWidth = m;
    int boundsHeight = RoundInt(w * s + h * c);
    if (boundsHeight > m) {
        h = RoundInt(m / ((AA / AB) * s + c));
        w = RoundInt(h * AA / AB);
        boundsWidth = RoundInt(w * c + h * s);
        boundsHeight = m;
    }
    AWidth = w;
    AHeight = h;
    return CentredIn(ABounds, boundsWidth, boundsHeight);
}

bool ApplyAspectRatio(TLayer* ALayer, TAspectRatio ARatio) {
    auto* box = dynamic_cast<TFrameBox*>(ALayer);
    if (box == nullptr || box->Locked()) {
        return false;
    }
    double a = 0;
    double b = 0;
    switch (ARatio) {
        case arOptimal: {
            TLayerImage* photo = box->Frame();
            if (photo == nullptr) {
                return false;
            }
            if (photo->Width() <= 0 || photo->Height() <= 0) {
                throw Exception(QStringLiteral("La foto no tiene tamaño."));
            }
            double s = 0;
            double c = 0;
            AbsSinCos(box->FrameRotation(), s, c);
            // The proportion of the photo as it is turned inside the box: 4000 x 3000 at 90
            // degrees counts as 3000:4000.
            a = RoundInt(photo->Width() * c + photo->Height() * s);
            b = RoundInt(photo->Height() * c + photo->Width() * s);
            break;
        }
        case arTV:
            a = 4;
            b = 3;
            break;
        case arHDTV:
            a = 16;
            b = 9;
            break;
        case arClassic:
            a = 3;
            b = 2;
            break;
    }
    // Fixed proportions follow the box's orientation, so 16:9 becomes 9:16 in an upright box. The
    // optimal one already has the photo's own orientation.
    if (ARatio != arOptimal && box->Width() < box->Height()) {
        std::swap(a, b);
    }
    int width = 0;
    int height = 0;
    const TRect bounds = AspectRatioBounds(box->BoundRect(), box->Rotation(), a, b, width, height);
    // The bounds describe the rotated outline, while width and height are those of the box before
    // rotation; they differ as soon as the box is turned.
    box->SetBoundRect(bounds);
    box->SetWidth(width);
    box->SetHeight(height);
    box->Update();
    box->FixResizeLayer();
    return true;
}

// The size of the upright rectangle around a rotated box: 300 x 200 gives 200 x 300 at 90 degrees
// and 354 x 354 at 45.
TSize RotatedBoxSize(int AWidth, int AHeight, int AAngle) {
    double s = 0;
    double c = 0;
    AbsSinCos(AAngle, s, c);
    return {RoundInt(AWidth * c + AHeight * s), RoundInt(AWidth * s + AHeight * c)};
}

void TLayerRotation::Rotate(TLayer& ALayer, int ADelta) {
    if (ADelta == 0) {
        return;
    }
    const int angle = ALayer.Rotation() + ADelta;
    if (ALayer.Background()) {
        ALayer.SetRotation(angle);
        return;
    }
    // The rectangle is taken at the first turn of a layer and reused while the same layer goes on
    // turning. Two turns of 45 degrees on 300 x 200 thus end at 200 x 300; starting the second
    // from the 354 x 354 outline would make the box grow with each step.
    if (FLayer != &ALayer) {
        FLayer = &ALayer;
        FRect = ALayer.GetClientRect();
    }
    const TSize size = RotatedBoxSize(FRect.Width(), FRect.Height(), angle);
    ALayer.SetRotation(angle);
    const int left = (FRect.Left + FRect.Right - size.cx) / 2;
    const int top = (FRect.Top + FRect.Bottom - size.cy) / 2;
    ALayer.SetBoundRect({left, top, left + size.cx, top + size.cy});
}

void ArrangeToFront(TLayerList& ALayers, std::vector<TLayer*> ASelection) {
    // Going from bottom to top and adding each layer again in turn keeps the moved layers in their
    // order among themselves.
    for (TLayer* layer : ArrangeOrder(ALayers, std::move(ASelection))) {
        ALayers.Extract(layer);
        ALayers.Add(layer);
    }
}

void ArrangeToBack(TLayerList& ALayers, std::vector<TLayer*> ASelection) {
    const std::vector<TLayer*> order = ArrangeOrder(ALayers, std::move(ASelection));
    // The position of the topmost layer that stays on the bottom, or -1 when there is none, which
    // makes the first insertion land at 0. Afterwards it follows the layer placed last: in B, X,
    // Y, Z with B fixed, sending Y and Z back gives B, Y, Z, X.
    int index = -1;
    for (int i = ALayers.Count() - 1; i >= 0; --i) {
        if (ALayers[i]->StayOnBottom()) {
            index = i;
            break;
        }
    }
    for (TLayer* layer : order) {
        // A layer that lay below the insertion point moves the point down as it leaves.
        if (ALayers.IndexOf(layer) <= index) {
            --index;
        }
        ALayers.Extract(layer);
        ALayers.Insert(index + 1, layer);
        ++index;
    }
}

bool MirrorLayer(TLayer* ALayer, bool AHorizontal) {
    if (ALayer == nullptr || ALayer->Locked() || ALayer->Empty()) {
        return false;
    }
    const TFlipDir direction = AHorizontal ? fdHorizontal : fdVertical;
    if (auto* box = dynamic_cast<TFrameBox*>(ALayer)) {
        if (box->InvalidContent() || box->Frame() == nullptr) {
            return false;
        }
        TLayerImage* photo = box->Frame();
        photo->Flip(direction);
        InvalidateFrameRender();
        if (TObjectStorage* store = box->Storage()) {
            store->Invalidate(photo);
        }
    } else if (auto* image = dynamic_cast<TImageBox*>(ALayer)) {
        if (image->Image() == nullptr) {
            return false;
        }
        // The flag is toggled together with the picture, so a second mirroring in the same
        // direction restores both.
        bool& flag = AHorizontal ? image->HMirror : image->VMirror;
        flag = !flag;
        TLayerImage* picture = image->Image();
        picture->Flip(direction);
        if (TObjectStorage* store = image->Storage()) {
            store->Invalidate(picture);
        }
    } else {
        return false;
    }
    ALayer->Invalidate(false);
    return true;
}

// Rewrites the mask's stored picture in its turned and mirrored form, then brings the mask's own
// fields in line. Reading and transforming come before AddObjectRelease, so a record that raises
// an exception there leaves the store and the mask unchanged.
void TransformFrameMask(TObjectStorage& AStore, TFrameBox& ABox, int ARotation, bool AHMirror,
                        bool AVMirror) {
    TFrameBoxMask* mask = ABox.Mask();
    if (mask == nullptr) {
        return;
    }
    TMemoryStream stored;
    int version = 0;
    AStore.GetObjectRelease(mask, stored, version);
    stored.SetPosition(0);
    TObjectStorageReader reader(stored);
    QString name;
    // Only records of version 10 start with a name; versions 0 and 5 begin directly with the
    // format, and the name is then written back empty.
    if (version == 10) {
        name = reader.ReadString();
    } else if (version != 0 && version != 5) {
        throw Exception(QStringLiteral("Unknow TFrameBoxMask object version"));
    }
    const int32_t format = reader.ReadInteger();
    const int32_t size = reader.ReadInteger();
    CheckStreamRemaining(stored, size);
    auto picture = std::make_unique<TMemoryStream>();
    if (size > 0) {
        picture->CopyFrom(stored, size);
    }
    picture->SetPosition(0);
    TransformImageStream(picture, ARotation, AHMirror, AVMirror);

    TMemoryStream data;
    TObjectStorageWriter writer(data);
    writer.WriteString(name);
    writer.WriteInteger(format);
    // The size is taken from the transformed picture, since its byte count can differ from the one
    // read.
    writer.WriteInteger(static_cast<int32_t>(picture->Size()));
    picture->SetPosition(0);
    if (picture->Size() > 0) {
        data.CopyFrom(*picture, picture->Size());
    }
    AStore.AddObjectRelease(mask, data, TFrameBoxMask::kRecordVersion);
    mask->Rotation = NormaliseAngle(mask->Rotation + ARotation);
    // Comparing two bools with != works as an exclusive or: mirroring a mask that is already
    // mirrored clears the flag.
    mask->HMirror = mask->HMirror != AHMirror;
    mask->VMirror = mask->VMirror != AVMirror;
    // The mask reads its pictures back from the new release.
    AStore.FreeResources(mask);
    ABox.Invalidate(true);
}

int SheetTargetRotation(int ASheetRotation, int AIndex) {
    if (ASheetRotation != 0) {
        return 0;
    }
    // Sheets without rotation alternate by index: 0 gives 90, 1 gives 270, 2 gives 90 again. A
    // sheet that is already rotated goes back to 0.
    return AIndex % 2 == 0 ? 90 : 270;
}

void ResetFrameBox(TFrameBox& ABox, TAlphaColor ASheetColor) {
    // The mask goes first because changing it can reset the border, which is set after it.
    ABox.SetMask(nullptr);
    ABox.SetAlphaColor(ASheetColor);
    ABox.SetBorder(0);
    ABox.SetImageFillFlag(1);
    ABox.SetTrim(TRect());
    ABox.SetFrameAutoRotate(false);
    ABox.SetFrameRotation(0);
    ABox.SetRed(0);
    ABox.SetGreen(0);
    ABox.SetBlue(0);
    ABox.SetContrast(0);
    ABox.SetSaturation(0);
    ABox.SetMonocrome(false);
    ABox.SetNegative(false);
    ABox.SetTransparency(255);
    ABox.Update();
    ABox.FixResizeLayer();
}

bool AddBorder(TLayer* ALayer, TAlphaColor ASheetColor) {
    auto* box = dynamic_cast<TFrameBox*>(ALayer);
    if (box == nullptr || box->Locked() || box->Empty() || box->Border() != 0) {
        return false;
    }
    box->SetBorder(10);
    // The border must stand out from the sheet: black on an opaque white sheet, white on any other
    // colour.
    box->SetAlphaColor(ASheetColor == 0xFFFFFFFF ? 0xFF000000 : 0xFFFFFFFF);
    box->Update();
    return true;
}

TPageNumberStyle* SheetPageNumberStyle(TSheet& ASheet, const std::vector<TPageNumberStyle*>& AStyles) {
    if (ASheet.Pages()->Count() == 0) {
        return nullptr;
    }
    // The first page stands for the whole sheet. Its alignment counts only when a number is shown,
    // because ApplyPageNumbering leaves the old alignment in place for pnNone.
    TPage* page = (*ASheet.Pages())[0];
    for (TPageNumberStyle* style : AStyles) {
        if (style != nullptr && style->Position() == page->PageNumberPosition() &&
            (style->Position() == pnNone || style->Alignment() == page->PageNumberAlignment())) {
            return style;
        }
    }
    return nullptr;
}

void ApplyPageNumbering(TAlbum& AAlbum, TPageNumberPosition APosition, TPageNumberAlignment AAlignment) {
    TSheet* cover = AAlbum.Cover();
    TSheetList* sheets = AAlbum.Sheets();
    for (int i = 0; i < sheets->Count(); ++i) {
        TSheet* sheet = (*sheets)[i];
        if (sheet == cover) {
            continue;
        }
        for (int p = 0; p < sheet->Pages()->Count(); ++p) {
            TPage* page = (*sheet->Pages())[p];
            page->SetPageNumberPosition(APosition);
            if (APosition != pnNone) {
                page->SetPageNumberAlignment(AAlignment);
            }
        }
    }
}

}  // namespace brv
