/*
 * Holds a sheet's size, bleeds, pages and layers, and the list that keeps the sheets of an album.
 * Values are read from the store on first use through LoadResources, and changes are reported with
 * StorageInvalidate so that WriteRecord saves them. The geometry rests on a few boxes derived from
 * size, bleeds and pages; the methods that correct a layer refresh the cached boxes first and then
 * snap the layer's edges to them. Rotate turns the layers, pages, margins and bleeds together, so
 * that they keep matching the sheet.
 */
#include "album/Album.Sheets.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.Internal.h"
#include "album/EdgeSnap.h"
#include "catalog/Layout.h"
#include "core/GeoTransform.h"
#include "core/ObjectStorage.Bitmap.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"

#include <cmath>
#include <cstdlib>

namespace brv {

using namespace albumrecords;

// ---- TSheet

TSheet::TSheet() : FThumbnail(std::make_unique<TIEBitmap>()) {}

TSheet::~TSheet() {
    // With a store, the lists are the store's objects; without one the sheet holds them outright.
    if (FStorage == nullptr) {
        BeforeFree();
    }
}

void TSheet::BeforeFree() {
    // The fields are cleared before the lists are freed, so the sheet does not point to a list
    // that is on its way out.
    TPageList* pages = FPages;
    TLayerList* layers = FLayers;
    FPages = nullptr;
    FLayers = nullptr;
    TAlbumObject::Free(pages);
    TAlbumObject::Free(layers);
    FActiveAreas.clear();
}

// Without a parent set, the album of the storage is looked up and kept. The result is null as long
// as there is no album storage.
TStoredObject* TSheet::Parent() {
    if (FParent == nullptr) {
        if (IAlbumStorage* album = AlbumStorage()) {
            FParent = album->Album();
        }
    }
    return FParent;
}

// The cached boxes depend on the size and the bleeds, so the setters of both empty them.
// RefreshWorkingBoxes has to run before the snapping methods read them again.
void TSheet::ClearWorkingBoxes() {
    FMediaBox = TRect();
    FBleedBox = TRect();
    FTrimBox = TRect();
}

int TSheet::Width() {
    LoadResources();
    return FWidth;
}

void TSheet::SetWidth(int AValue) {
    if (ChangeField(FWidth, AValue)) {
        StorageInvalidate();
        ClearWorkingBoxes();
    }
}

int TSheet::Height() {
    LoadResources();
    return FHeight;
}

void TSheet::SetHeight(int AValue) {
    if (ChangeField(FHeight, AValue)) {
        StorageInvalidate();
        ClearWorkingBoxes();
    }
}

int TSheet::PixelsPerInch() {
    LoadResources();
    // Zero stands for "not set": the album's resolution is taken, or 254 if it has none. The value
    // is kept in the field without marking the record as changed.
    if (FPixelsPerInch == 0) {
        IAlbumStorage* album = Parent() != nullptr ? AlbumStorage() : nullptr;
        FPixelsPerInch =
            album != nullptr && album->AlbumPixelsPerInch() > 0 ? album->AlbumPixelsPerInch() : 254;
    }
    return FPixelsPerInch;
}

void TSheet::SetPixelsPerInch(int AValue) {
    // The resolution is part of the stored record: an explicit change is marked so that it is saved.
    if (AValue != PixelsPerInch()) {
        FPixelsPerInch = AValue;
        StorageInvalidate();
    }
}

// The getters made here load the record before they return the field, so a sheet that has not been
// read yet does not answer with its initial values.
#define BRV_SHEET_PROPERTY(Type, Name, Field) \
    Type TSheet::Name() {                     \
        LoadResources();                      \
        return Field;                         \
    }                                         \
    void TSheet::Set##Name(Type AValue) {     \
        Change(Field, AValue);                \
    }
BRV_SHEET_PROPERTY(TIEPixelFormat, PixelFormat, FPixelFormat)
BRV_SHEET_PROPERTY(TAlphaColor, AlphaColor, FAlphaColor)
BRV_SHEET_PROPERTY(TSheetFlags, Flags, FFlags)
BRV_SHEET_PROPERTY(int, QuantityRequested, FQuantityRequested)
BRV_SHEET_PROPERTY(int, ImageFillFlag, FImageFillFlag)
BRV_SHEET_PROPERTY(int, PrintAspectRatioPAR, FPrintAspectRatioPAR)
#undef BRV_SHEET_PROPERTY

#define BRV_SHEET_BLEED(Name, Field)      \
    int TSheet::Name() {                  \
        LoadResources();                  \
        return Field;                     \
    }                                     \
    void TSheet::Set##Name(int AValue) {  \
        if (ChangeField(Field, AValue)) { \
            StorageInvalidate();          \
            ClearWorkingBoxes();          \
        }                                 \
    }
BRV_SHEET_BLEED(BleedLeft, FBleedLeft)
BRV_SHEET_BLEED(BleedTop, FBleedTop)
BRV_SHEET_BLEED(BleedRight, FBleedRight)
BRV_SHEET_BLEED(BleedBottom, FBleedBottom)
#undef BRV_SHEET_BLEED

int TSheet::Rotation() {
    LoadResources();
    return FRotation;
}

// Stores the angle and nothing else. Layers, pages and size stay as they are; turning the sheet
// with its content is the work of Rotate.
void TSheet::SetRotation(int AValue) {
    Change(FRotation, NormalizeAngle(AValue));
}

// The length in millimetres along the paper: an inch is 25.4 mm, written as 254 / 10 to stay with
// integers. 3000 pixels at 254 per inch give 300. On a sheet turned by a quarter, the paper's
// length lies along the height.
int TSheet::PrintLenght() {
    const int w = Rotation() % 180 != 0 ? Height() : Width();
    return MulDiv(w, 254, PixelsPerInch() * 10);
}

int TSheet::PrintWidth() {
    const int w = Rotation() % 180 != 0 ? Width() : Height();
    return MulDiv(w, 254, PixelsPerInch() * 10);
}

TPageList* TSheet::Pages() {
    LoadResources();
    // A missing list is made on first use, except while the store is in its fail-safe state. The
    // result can therefore be null, and callers have to test for it.
    if (FPages == nullptr && !(FStorage != nullptr && FStorage->FailSafe())) {
        FPages = Create<TPageList>(FOwner);
        StorageInvalidate();  // the record names the new list from the next save on
    }
    if (FPages != nullptr) {
        FPages->SetParent(this);
    }
    return FPages;
}

// The sheet takes over the new list and frees the old one, so the old pointer must not be used
// afterwards. Setting the same list again does nothing.
void TSheet::SetPages(TPageList* AValue) {
    LoadResources();
    if (AValue != FPages) {
        TPageList* old = FPages;
        FPages = AValue;
        TAlbumObject::Free(old);
        StorageInvalidate();
    }
}

// Follows the same rules as Pages: made on first use, null in the fail-safe state, and given this
// sheet as parent on each call.
TLayerList* TSheet::Layers() {
    LoadResources();
    if (FLayers == nullptr && !(FStorage != nullptr && FStorage->FailSafe())) {
        FLayers = Create<TLayerList>(FOwner);
        StorageInvalidate();  // the record names the new list from the next save on
    }
    if (FLayers != nullptr) {
        FLayers->SetParent(this);
    }
    return FLayers;
}

void TSheet::SetLayers(TLayerList* AValue) {
    LoadResources();
    if (AValue != FLayers) {
        TLayerList* old = FLayers;
        FLayers = AValue;
        TAlbumObject::Free(old);
        StorageInvalidate();
    }
}

TRect TSheet::MediaBox() {
    return {0, 0, Width(), Height()};
}

// Sheet coordinates start at 0 on the trimmed media, so the bleed lies at negative values on the
// left and top: 3000 x 2000 with bleeds of 30 gives -30, -30, 3030, 2030.
TRect TSheet::BleedBox() {
    return {-BleedLeft(), -BleedTop(), Width() + BleedRight(), Height() + BleedBottom()};
}

// The smallest rectangle around the pages, which can be smaller than the sheet. It is empty when
// there are no pages.
TRect TSheet::TrimBox() {
    TRect result;
    TPageList* pages = Pages();
    if (pages == nullptr) {
        return result;
    }
    for (int i = 0; i < pages->Count(); ++i) {
        TPage* page = pages->Get(i);
        if (page == nullptr) {
            continue;
        }
        if (i == 0) {
            result = page->BoundRect();
        } else {
            UnionRect(result, result, page->BoundRect());
        }
    }
    return result;
}

// The sheet, enlarged by the layers flagged lyMask that reach past it. With such a layer starting
// at -50, the box starts at -50 too, and the thumbnail is scaled to this larger area.
TRect TSheet::CropBox() {
    TRect result = MediaBox();
    if (TLayerList* layers = Layers()) {
        for (TLayer* layer : *layers) {
            if (layer != nullptr && (layer->Flags() & lyMask) != 0) {
                UnionRect(result, result, layer->BoundRect());
            }
        }
    }
    return result;
}

void TSheet::Clear() {
    LoadResources();
    FWidth = 0;
    FHeight = 0;
    FAlphaColor = 0xFFFFFFFF;
    FBleedLeft = FBleedTop = FBleedRight = FBleedBottom = 0;
    FRotation = 0;
    FQuantityRequested = 0;
    FThumbnail->FreeImage();
    FFlags = 0;
    ClearWorkingBoxes();
    // The list objects are emptied but kept. They are taken from the fields, since Pages() and
    // Layers() would create missing lists just to clear them.
    if (FPages != nullptr) {
        FPages->Clear();
    }
    if (FLayers != nullptr) {
        FLayers->Clear();
    }
    StorageInvalidate();
}

// Empties this sheet and then copies the source's values, pages and layers. Pages and layers are
// duplicated, so the two sheets share none of them. The setters are used so that cached boxes and
// the changed mark follow along.
void TSheet::Assign(TSheet& ASource) {
    LoadResources();
    Pages();
    Layers();
    Clear();
    SetWidth(ASource.Width());
    SetHeight(ASource.Height());
    SetAlphaColor(ASource.AlphaColor());
    SetBleedLeft(ASource.BleedLeft());
    SetBleedTop(ASource.BleedTop());
    SetBleedRight(ASource.BleedRight());
    SetBleedBottom(ASource.BleedBottom());
    SetRotation(ASource.Rotation());
    SetQuantityRequested(ASource.QuantityRequested());
    FThumbnail->Assign(*ASource.Thumbnail());
    SetFlags(ASource.Flags());
    if (TPageList* pages = ASource.Pages()) {
        for (TPage* page : *pages) {
            TPage* copy = Create<TPage>(FOwner);
            copy->SetParent(this);
            copy->Assign(*page);
            Pages()->Add(copy);
        }
    }
    if (TLayerList* layers = ASource.Layers()) {
        for (TLayer* layer : *layers) {
            // The new layer comes from the source layer itself, so a frame box is copied as a
            // frame box and a text box as a text box.
            TLayer* copy = layer->CreateInstance(FOwner);
            try {
                copy->Assign(*layer);
            } catch (...) {
                // A copy that could not take everything over still takes its place on the sheet.
            }
            Layers()->Add(copy);
        }
    }
}

void TSheet::Assign(TLayout&) {
    Clear();
}

void TSheet::FreeResources() {
    FThumbnail->FreeImage();
}

// Starts with one area for each page and joins neighbours of the same category until no pair fits
// any more. The areas belong to the cache: references and pointers into it hold until the pages
// change or the sheet is rotated.
const std::vector<std::unique_ptr<TActiveArea>>& TSheet::ActiveAreas() {
    LoadResources();
    // The cache follows the pages it was built from: pages added, moved or recategorised rebuild it.
    std::vector<std::pair<TRect, int>> key;
    if (TPageList* pages = Pages()) {
        for (TPage* page : *pages) {
            key.emplace_back(page->BoundRect(), page->Category());
        }
    }
    if (FActiveAreasBuilt && key == FActiveAreasKey) {
        return FActiveAreas;
    }
    FActiveAreas.clear();
    for (const auto& [bounds, category] : key) {
        auto area = std::make_unique<TActiveArea>();
        area->SetBounds(bounds);
        area->SetCategory(category);
        FActiveAreas.push_back(std::move(area));
    }
    // Tells whether two spans share some length. Meeting in a single point is not enough: 0 to 100
    // and 100 to 200 give false, so areas that touch at a corner stay separate.
    auto overlap = [](int p1, int p2, int q1, int q2) {
        return (p1 >= q1 && p1 < q2) || (p2 > q1 && p2 <= q2) || (q1 >= p1 && q1 < p2) ||
               (q2 > p1 && q2 <= p2);
    };
    // Neighbours must have exactly the same edge coordinate; a gap of one pixel keeps them apart.
    auto touch = [&](const TRect& a, const TRect& b) {
        return ((a.Left == b.Right || a.Right == b.Left) && overlap(a.Top, a.Bottom, b.Top, b.Bottom)) ||
               ((a.Top == b.Bottom || a.Bottom == b.Top) && overlap(a.Left, a.Right, b.Left, b.Right));
    };
    bool merged = true;
    // The search starts over after each join, because a grown area can reach one it did not touch
    // before. Pages at 0-100, 100-200 and 200-300 become 0-200 in the first round and 0-300 in the
    // second. The result is the surrounding rectangle, so with pages of different heights it
    // covers more than the pages.
    while (merged) {
        merged = false;
        for (size_t i = 0; i < FActiveAreas.size() && !merged; ++i) {
            for (size_t j = i + 1; j < FActiveAreas.size() && !merged; ++j) {
                TActiveArea& a = *FActiveAreas[i];
                const TActiveArea& b = *FActiveAreas[j];
                if (a.Category() == b.Category() && touch(a.Bounds(), b.Bounds())) {
                    TRect u;
                    UnionRect(u, a.Bounds(), b.Bounds());
                    a.SetBounds(u);
                    // Since j is greater than i, a keeps its place. The reference b ends with this
                    // erase, and setting merged leaves both loops before it could be read again.
                    FActiveAreas.erase(FActiveAreas.begin() + static_cast<ptrdiff_t>(j));
                    merged = true;
                }
            }
        }
    }
    FActiveAreasKey = std::move(key);
    FActiveAreasBuilt = true;
    return FActiveAreas;
}

TRect TSheet::GetActiveArea(int x, int y) {
    TPageList* pages = Pages();
    if (pages == nullptr || pages->Count() == 0) {
        return TRect();
    }
    TPage* hit = pages->PageAtPt(x, y);
    if (hit == nullptr) {
        return TRect();
    }
    TRect r = hit->BoundRect();
    for (TPage* page : *pages) {
        const TRect s = page->BoundRect();
        if (s.Right == r.Left) {
            r.Left = s.Left;
        }
        if (r.Right == s.Left) {
            r.Right = s.Right;
        }
        if (s.Bottom == r.Top) {
            r.Top = s.Top;
        }
        if (r.Bottom == s.Top) {
            r.Bottom = s.Bottom;
        }
    }
    // A side that lies on the sheet's edge or beyond it is moved out to the bleed: on a sheet 3000
    // wide with a right bleed of 30, a right side of 3000 becomes 3030. Sides inside the sheet
    // stay.
    if (r.Left <= 0) {
        r.Left = -BleedLeft();
    }
    if (r.Top <= 0) {
        r.Top = -BleedTop();
    }
    if (r.Right >= Width()) {
        r.Right = Width() + BleedRight();
    }
    if (r.Bottom >= Height()) {
        r.Bottom = Height() + BleedBottom();
    }
    return r;
}

// Returns the first area in list order that shares some surface with the rectangle, or null. The
// pointer belongs to the cache of ActiveAreas and must not be freed.
TActiveArea* TSheet::GetActiveArea(const TRect& ARect) {
    for (const auto& area : ActiveAreas()) {
        TRect common;
        if (IntersectRect(common, area->Bounds(), ARect)) {
            return area.get();
        }
    }
    return nullptr;
}

TRect TSheet::GetFirstActiveArea() {
    TPageList* pages = Pages();
    if (pages == nullptr || pages->Count() == 0) {
        return TRect();
    }
    TPage* first = pages->First();
    return GetActiveArea(first->Left(), first->Top());
}

TLayer* TSheet::GetBackground() {
    if (TLayerList* layers = Layers()) {
        for (TLayer* layer : *layers) {
            if (layer != nullptr && layer->Background()) {
                return layer;
            }
        }
    }
    return nullptr;
}

bool TSheet::BleedEmpty() {
    return BleedLeft() == 0 && BleedTop() == 0 && BleedRight() == 0 && BleedBottom() == 0;
}

// Turns the sheet by the given angle, on top of the rotation it already has. Everything is turned
// within the old size w x h, and the new size is stored at the end.
void TSheet::Rotate(int ARotation) {
    const int a = NormalizeAngle(ARotation);
    if (a == 0) {
        return;
    }
    LoadResources();
    // These calls make the lists exist; the code below then reads the fields directly and still
    // tests them, as both can stay null in the fail-safe state.
    Pages();
    Layers();
    SetRotation(Rotation() + a);
    double s, c;
    AngleSinCos(a, true, s, c);
    const int w = FWidth;
    const int h = FHeight;
    // The size of the upright rectangle around the turned sheet. For a quarter turn the sine
    // counts 1 and the cosine 0, so 3000 x 2000 becomes 2000 x 3000.
    const int w1 = static_cast<int>(Trunc(w * std::abs(c) + h * std::abs(s)));
    const int h1 = static_cast<int>(Trunc(w * std::abs(s) + h * std::abs(c)));
    if (FLayers != nullptr) {
        for (TLayer* layer : *FLayers) {
            if (layer == nullptr) {
                continue;
            }
            layer->SetBoundRect(TGeoTransform().TranslateRect(layer->BoundRect(), w, h, a));
            layer->SetRotation(layer->Rotation() + a);
            layer->Update();
        }
    }
    if (FPages != nullptr) {
        for (TPage* page : *FPages) {
            if (page == nullptr) {
                continue;
            }
            // Margins cannot be turned as numbers, because a left margin becomes a top or bottom
            // one on a quarter turn. The area inside the margins is turned instead, and the new
            // margins are its distances from the turned page. It must be read before the page gets
            // its new bounds.
            const TRect content(page->Left() + page->MarginLeft(), page->Top() + page->MarginTop(),
                                page->Right() - page->MarginRight(), page->Bottom() - page->MarginBottom());
            const TRect turnedContent = TGeoTransform().TranslateRect(content, w, h, a);
            // A page takes the sheet's total angle, whereas a layer above adds the turn to an
            // angle of its own.
            page->SetRotation(FRotation);
            const TRect turned = TGeoTransform().TranslateRect(page->BoundRect(), w, h, a);
            page->SetBoundRect(turned);
            page->SetMarginLeft(turnedContent.Left - turned.Left);
            page->SetMarginTop(turnedContent.Top - turned.Top);
            page->SetMarginRight(turned.Right - turnedContent.Right);
            page->SetMarginBottom(turned.Bottom - turnedContent.Bottom);
        }
    }
    // The bleeds go round with the sheet whenever there are any: a bleed on one axis only moves to the
    // other axis on a quarter turn like any other.
    if (!BleedEmpty()) {
        // The bleed box is turned as one rectangle and the bleeds are read back from it. A 3000 x
        // 2000 sheet with 30 left and right turns from -30, 0, 3030, 2000 into 0, -30, 2000, 3030:
        // 30 at the top, and 3030 - 3000 = 30 at the bottom.
        const TRect b = TGeoTransform().TranslateRect(
            TRect(-FBleedLeft, -FBleedTop, w + FBleedRight, h + FBleedBottom), w, h, a);
        FBleedLeft = -b.Left;
        FBleedTop = -b.Top;
        FBleedRight = b.Right - w1;
        FBleedBottom = b.Bottom - h1;
    }
    FWidth = w1;
    FHeight = h1;
    ClearWorkingBoxes();
    StorageInvalidate();
    FActiveAreas.clear();
    FActiveAreasBuilt = false;
}

// Brings the cached boxes up to date. SnapH, SnapV and CenterClamp read the fields without
// checking them, so the methods that correct a layer call this first.
void TSheet::RefreshWorkingBoxes() {
    FBleedBox = BleedBox();
    FMediaBox = MediaBox();
    FTrimBox = TrimBox();
    // The safety distance is 30 pixels at 254 per inch, which is 3 mm, scaled to the sheet's
    // resolution: 35 pixels at 300.
    FInnerBox = SafetyBox(FMediaBox, FBleedBox, FTrimBox, MulDiv(30, PixelsPerInch(), 254));
}

// An edge snaps over at most 3 mm, and not further than the bleed on its side is wide. At 254 per
// inch a bleed of 50 gives 30, a bleed of 20 gives 20, and no bleed gives 0.
int TSheet::Tolerance(int ABleed) {
    return std::min(ABleed, MulDiv(30, PixelsPerInch(), 254));
}

// The lines of both sides are offered, so a layer's left edge can also catch on a line at the
// right of the sheet.
int TSheet::SnapH(int AValue, int ATolerance) const {
    return TEdgeSnap{AValue, AValue, ATolerance}.Run(FTrimBox.Left, FMediaBox.Left, FInnerBox.Left,
                                                     FBleedBox.Left, FTrimBox.Right, FMediaBox.Right,
                                                     FInnerBox.Right, FBleedBox.Right);
}

int TSheet::SnapV(int AValue, int ATolerance) const {
    return TEdgeSnap{AValue, AValue, ATolerance}.Run(FTrimBox.Top, FMediaBox.Top, FInnerBox.Top,
                                                     FBleedBox.Top, FTrimBox.Bottom, FMediaBox.Bottom,
                                                     FInnerBox.Bottom, FBleedBox.Bottom);
}

// Each edge is snapped on its own with the tolerance of its side, so the result can differ from r
// in size as well as in position.
TRect TSheet::SnapEdges(const TRect& r) {
    return {SnapH(r.Left, Tolerance(BleedLeft())), SnapV(r.Top, Tolerance(BleedTop())),
            SnapH(r.Right, Tolerance(BleedRight())), SnapV(r.Bottom, Tolerance(BleedBottom()))};
}

// Shifts a movable layer so that its centre lies within the pages, keeping its size. With pages
// from 0 to 1000, a layer from -300 to 100 has its centre at -100 and moves to -200 to 200. The
// result tells whether it was moved.
bool TSheet::CenterClamp(TLayer* ALayer) {
    if (ALayer == nullptr || !ALayer->Movable()) {
        return false;
    }
    TRect r = ALayer->BoundRect();
    const int cx = (r.Left + r.Right) / 2;
    const int cy = (r.Top + r.Bottom) / 2;
    r.Offset(std::min(std::max(cx, FTrimBox.Left), FTrimBox.Right) - cx,
             std::min(std::max(cy, FTrimBox.Top), FTrimBox.Bottom) - cy);
    if (r == ALayer->BoundRect()) {
        return false;
    }
    ALayer->SetBoundRect(r);
    return true;
}

bool TSheet::FixResizedLayer(TLayer* ALayer) {
    if (ALayer->Locked() || (ALayer->Flags() & lyMask) != 0) {
        return false;
    }
    RefreshWorkingBoxes();
    // A background is not snapped but gets its rectangle from the sheet: the bleed box or the
    // pages, with sides that coincide with the sheet's edge extended to the bleed so that no white
    // strip is left there after cutting.
    if (ALayer->Background()) {
        TRect r = (Flags() & sfBleedBackground) != 0 ? FBleedBox : FTrimBox;
        if (r.Left == FMediaBox.Left) {
            r.Left = FBleedBox.Left;
        }
        if (r.Top == FMediaBox.Top) {
            r.Top = FBleedBox.Top;
        }
        if (r.Right == FMediaBox.Right) {
            r.Right = FBleedBox.Right;
        }
        if (r.Bottom == FMediaBox.Bottom) {
            r.Bottom = FBleedBox.Bottom;
        }
        // A photo background keeps its photo's proportions when the sheet fits rather than fills.
        auto* photoBox = dynamic_cast<TFrameBox*>(ALayer);
        if (ImageFillFlag() > 1 && photoBox != nullptr && photoBox->Frame() != nullptr) {
            photoBox->Fit(r, 5);
            photoBox->FixResizeLayer();
            return false;
        }
        if (ALayer->BoundRect() == r) {
            return false;
        }
        ALayer->SetBoundRect(r);
        ALayer->FixResizeLayer();
        return true;
    }
    if (!ALayer->Movable() && !ALayer->Resizable()) {
        return false;
    }
    // The result is kept because the layer may have been moved here even if no edge snaps
    // afterwards; the caller then still learns of the change.
    const bool clamped = CenterClamp(ALayer);
    if (!ALayer->Resizable()) {
        return clamped;
    }
    const TRect snapped = SnapEdges(ALayer->BoundRect());
    if (snapped == ALayer->BoundRect()) {
        return clamped;
    }
    ALayer->SetBoundRect(snapped);
    ALayer->FixResizeLayer();
    return true;
}

// Corrects a layer after a move. Unlike FixResizedLayer it keeps the size: the snapped edges serve
// only to work out a shift.
bool TSheet::FixMovedLayer(TLayer* ALayer) {
    if (ALayer->Locked() || (ALayer->Flags() & lyMask) != 0) {
        return false;
    }
    RefreshWorkingBoxes();
    bool result = CenterClamp(ALayer);
    if (ALayer->Movable()) {
        const TRect r = ALayer->BoundRect();
        TRect s = SnapEdges(r);
        // A snap counts if it ends outside the pages. Edges that would land on the page border or
        // inside it go back to their old place, so layers can be put freely within the pages.
        if (s.Left >= FTrimBox.Left) {
            s.Left = r.Left;
        }
        if (s.Top >= FTrimBox.Top) {
            s.Top = r.Top;
        }
        if (s.Right <= FTrimBox.Right) {
            s.Right = r.Right;
        }
        if (s.Bottom <= FTrimBox.Bottom) {
            s.Bottom = r.Bottom;
        }
        // The corrections of opposite edges are added up. A left edge snapping from -25 to -30
        // moves the whole layer by -5; if the right edge asks for +5 at the same time, the sum is
        // 0 and the layer stays.
        const int dx = (s.Left - r.Left) + (s.Right - r.Right);
        const int dy = (s.Top - r.Top) + (s.Bottom - r.Bottom);
        if (dx != 0 || dy != 0) {
            ALayer->Offset(dx, dy);
            result = true;
        }
    }
    return result;
}

// Takes over the edges that snapped to the bleed or the safety line and leaves the others where
// they were. The layer can change its size here, and locked layers are handled too.
bool TSheet::FixLayerBleeds(TLayer* ALayer) {
    if ((ALayer->Flags() & lyMask) != 0) {
        return false;
    }
    RefreshWorkingBoxes();
    const TRect r = ALayer->BoundRect();
    TRect s = SnapEdges(r);
    if (s.Left != FBleedBox.Left && s.Left != FInnerBox.Left) {
        s.Left = r.Left;
    }
    if (s.Top != FBleedBox.Top && s.Top != FInnerBox.Top) {
        s.Top = r.Top;
    }
    if (s.Right != FBleedBox.Right && s.Right != FInnerBox.Right) {
        s.Right = r.Right;
    }
    if (s.Bottom != FBleedBox.Bottom && s.Bottom != FInnerBox.Bottom) {
        s.Bottom = r.Bottom;
    }
    if (s == r) {
        return false;
    }
    ALayer->SetBoundRect(s);
    ALayer->FixResizeLayer();
    return true;
}

// A layout fits when the rotation, the number of pages and the category of each page agree. Pages
// are compared by position, and a position without a category in the layout counts as category 0.
bool TSheet::ValidLayout(TLayout& ALayout) {
    TPageList* pages = Pages();
    const int count = pages != nullptr ? pages->Count() : 0;
    if (ALayout.Rotation() != Rotation() || static_cast<int>(ALayout.Pages().size()) != count) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const std::vector<int>& categories = ALayout.Categories();
        const int category = i < static_cast<int>(categories.size()) ? categories[static_cast<size_t>(i)] : 0;
        if (pages->Get(i)->Category() != category) {
            return false;
        }
    }
    return true;
}

bool TSheet::IsEmpty() {
    TLayerList* layers = Layers();
    if (layers == nullptr) {
        return true;
    }
    for (TLayer* layer : *layers) {
        if (layer == nullptr) {
            continue;
        }
        // Locked layers and layers without valid content do not make a sheet count as filled. The
        // answer is worked out before the layer's resources are released below, since asking for
        // it needs them.
        const bool content = !layer->Locked() && !layer->Empty() && !layer->InvalidContent();
        // Looking through an album for an empty sheet must not keep every picture it passes in memory.
        if (FStorage != nullptr && FStorage->ObjectExists(layer)) {
            FStorage->FreeResources(layer);
        }
        if (content) {
            return false;
        }
    }
    return true;
}

// The order of the values is the format: ReadRecord reads them back in the same sequence, so both
// must change together. The getters load the sheet first, so an unread sheet is not saved with
// initial values.
void TSheet::WriteRecord(TStream& AStream) {
    TObjectStorageWriter writer(AStream);
    writer.WriteInteger(Width());
    writer.WriteInteger(Height());
    // Written through the getter, which replaces an unset 0, so the resolution in use is fixed in
    // the record.
    writer.WriteInteger(PixelsPerInch());
    writer.WriteInteger(PixelFormat());
    writer.WriteTAlphaColor(AlphaColor());
    writer.WriteInteger(BleedLeft());
    writer.WriteInteger(BleedTop());
    writer.WriteInteger(BleedRight());
    writer.WriteInteger(BleedBottom());
    writer.WriteInteger(Rotation());
    writer.WriteInteger(QuantityRequested());
    writer.WriteInteger(ImageFillFlag());
    writer.WriteInteger(PrintAspectRatioPAR());
    WriteTIEBitmap(AStream, FThumbnail.get(), 0);
    writer.WriteInteger(static_cast<int32_t>(Flags()));
    // No list is made while the store writes (it would not be written in the same save): a missing list is
    // 0 and made on first use after reading.
    writer.WriteInteger(ObjectNumberOf(FStorage, FPages));
    writer.WriteInteger(ObjectNumberOf(FStorage, FLayers));
}

void TSheet::ReadRecord(TStream& AStream, int AVersion) {
    // The version is tested before anything is read, so a record of another version throws and
    // leaves the fields untouched.
    if (AVersion != kRecordVersion) {
        throw Exception(QStringLiteral("ObjectVersion %1 Invalid").arg(AVersion));
    }
    TObjectStorageReader reader(AStream);
    FWidth = reader.ReadInteger();
    FHeight = reader.ReadInteger();
    FPixelsPerInch = reader.ReadInteger();
    FPixelFormat = static_cast<TIEPixelFormat>(reader.ReadInteger());
    FAlphaColor = reader.ReadTAlphaColor();
    FBleedLeft = reader.ReadInteger();
    FBleedTop = reader.ReadInteger();
    FBleedRight = reader.ReadInteger();
    FBleedBottom = reader.ReadInteger();
    FRotation = NormalizeAngle(reader.ReadInteger());
    FQuantityRequested = reader.ReadInteger();
    FImageFillFlag = reader.ReadInteger();
    FPrintAspectRatioPAR = reader.ReadInteger();
    ReadTIEBitmap(AStream, *FThumbnail);
    FFlags = static_cast<TSheetFlags>(reader.ReadInteger());
    // The lists are stored as object numbers and resolved through the store.
    FPages = ObjectRefAs<TPageList>(FStorage, reader.ReadInteger());
    FLayers = ObjectRefAs<TLayerList>(FStorage, reader.ReadInteger());
    ClearWorkingBoxes();
}

// ---- TSheetList

TSheetList::~TSheetList() {
    if (FStorage == nullptr) {
        BeforeFree();
    }
}

void TSheetList::BeforeFree() {
    Clear();
}

void TSheetList::CheckIndex(int AIndex) const {
    if (AIndex < 0 || AIndex >= static_cast<int>(FList.size())) {
        RaiseListIndexError(AIndex);
    }
}

int TSheetList::Count() {
    LoadResources();
    return static_cast<int>(FList.size());
}

TSheet* TSheetList::Get(int AIndex) {
    LoadResources();
    CheckIndex(AIndex);
    return FList[static_cast<size_t>(AIndex)];
}

// The sheet that was at this position is replaced but not freed; whoever calls this has to look
// after it.
void TSheetList::Put(int AIndex, TSheet* AItem) {
    LoadResources();
    CheckIndex(AIndex);
    if (FList[static_cast<size_t>(AIndex)] != AItem) {
        FList[static_cast<size_t>(AIndex)] = AItem;
        StorageInvalidate();
    }
}

int TSheetList::Add(TSheet* AItem) {
    LoadResources();
    FList.push_back(AItem);
    StorageInvalidate();
    return static_cast<int>(FList.size()) - 1;
}

void TSheetList::Insert(int AIndex, TSheet* AItem) {
    LoadResources();
    // An index equal to the count is allowed and appends, which is why CheckIndex cannot be used
    // here.
    if (AIndex < 0 || AIndex > static_cast<int>(FList.size())) {
        RaiseListIndexError(AIndex);
    }
    FList.insert(FList.begin() + AIndex, AItem);
    StorageInvalidate();
}

void TSheetList::Delete(int AIndex) {
    LoadResources();
    CheckIndex(AIndex);
    // The sheet leaves the list before it is freed, so the list does not hold a pointer to a freed
    // object.
    TSheet* sheet = FList[static_cast<size_t>(AIndex)];
    FList.erase(FList.begin() + AIndex);
    TAlbumObject::Free(sheet);
    StorageInvalidate();
}

// Takes the sheet out without freeing it, in contrast to Delete; it is up to the caller from then
// on.
void TSheetList::Extract(TSheet* AItem) {
    LoadResources();
    auto it = std::find(FList.begin(), FList.end(), AItem);
    if (it != FList.end()) {
        FList.erase(it);
    }
    StorageInvalidate();
}

int TSheetList::IndexOf(TSheet* AItem) {
    LoadResources();
    auto it = std::find(FList.begin(), FList.end(), AItem);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TSheetList::Exchange(int AIndex1, int AIndex2) {
    LoadResources();
    CheckIndex(AIndex1);
    CheckIndex(AIndex2);
    std::swap(FList[static_cast<size_t>(AIndex1)], FList[static_cast<size_t>(AIndex2)]);
    StorageInvalidate();
}

TSheet* TSheetList::First() {
    return Get(0);
}

TSheet* TSheetList::Last() {
    // On an empty list this asks for index -1, which raises the list's index error instead of
    // returning null.
    return Get(Count() - 1);
}

void TSheetList::Clear() {
    LoadResources();
    if (FList.empty()) {
        return;
    }
    FreeListItems(FStorage, FList);
    StorageInvalidate();
}

void TSheetList::Pack() {
    LoadResources();
    if (PackList(FList)) {
        StorageInvalidate();
    }
}

TSheet* TSheetList::LocateEmptySheet(TSheet* ASheet) {
    // A sheet that is not in the list gets index -1, for which the other overload returns null.
    return ASheet == nullptr ? nullptr : LocateEmptySheet(IndexOf(ASheet));
}

// Looks for an empty sheet among the one at AIndex and the unbroken run of repeatable sheets
// behind it. The search goes backwards, so the last empty one wins: with AIndex 3 and sheets 4 and
// 5 repeatable, the order is 5, 4, 3.
TSheet* TSheetList::LocateEmptySheet(int AIndex) {
    if (AIndex < 0 || AIndex >= Count()) {
        return nullptr;
    }
    int j = AIndex + 1;
    while (j < Count() && (Get(j)->Flags() & sfRepeatable) == sfRepeatable) {
        ++j;
    }
    for (int k = j - 1; k >= AIndex; --k) {
        if (Get(k)->IsEmpty()) {
            return Get(k);
        }
    }
    return nullptr;
}

void TSheetList::WriteRecord(TStream& AStream) {
    LoadResources();
    WriteObjectList(FStorage, FList, AStream);
}

void TSheetList::ReadRecord(TStream& AStream, int) {
    MergeStoredList(FStorage, FList, AStream);
}

// Lays one photo box over each page, matching boxes and pages by their order. AMake matters when
// the sheet has no such boxes yet: without it nothing happens then. Once there is at least one,
// missing boxes are made in either case.
void TSheet::FitPagePhotoBoxes(bool AMake) {
    constexpr TLayerFlags kPageBox = lyInvalidContent | lySelectable | lyVisible | lyStayOnBottom;
    TLayerList* layers = Layers();
    TPageList* pages = Pages();
    if (layers == nullptr || pages == nullptr) {
        return;
    }
    std::vector<TFrameBox*> boxes;
    for (TLayer* layer : *layers) {
        auto* box = dynamic_cast<TFrameBox*>(layer);
        // A page box stays on the bottom but is neither a background nor a mask; comparing against
        // the three flags together rules the other two out.
        if (box != nullptr && (box->Flags() & (lyStayOnBottom | lyBackground | lyMask)) == lyStayOnBottom) {
            boxes.push_back(box);
        }
    }
    if (boxes.empty() && !AMake) {
        return;
    }
    const TRect media = MediaBox();
    const TRect bleed = BleedBox();
    for (int i = 0; i < pages->Count(); ++i) {
        TRect r = pages->Get(i)->BoundRect();
        // Page edges on the sheet's border move out to the bleed, so that the photo reaches past
        // the cut; edges between pages stay where the pages meet.
        r.Left = r.Left <= media.Left ? bleed.Left : r.Left;
        r.Top = r.Top <= media.Top ? bleed.Top : r.Top;
        r.Right = r.Right >= media.Right ? bleed.Right : r.Right;
        r.Bottom = r.Bottom >= media.Bottom ? bleed.Bottom : r.Bottom;
        TFrameBox* box = nullptr;
        if (size_t(i) < boxes.size()) {
            box = boxes[size_t(i)];
        } else {
            box = TAlbumObject::Create<TFrameBox>(Owner());
            box->SetFlags(kPageBox);
            // The number of boxes so far is the index, which puts a new box behind the earlier
            // ones near the bottom of the stack: with two boxes present it goes to index 2. The
            // limit keeps the index within the list.
            layers->Insert(std::min<int>(int(boxes.size()), layers->Count()), box);
            boxes.push_back(box);
        }
        box->SetBoundRect(r);
        box->Update();
    }
    for (size_t i = size_t(pages->Count()); i < boxes.size(); ++i) {
        // Boxes beyond the last page are removed if they are empty. One that holds a photo stays,
        // so fewer pages do not cost the customer a picture.
        if (boxes[i]->Empty()) {
            TAlbumObject::Free(layers->Extract(boxes[i]));
        }
    }
}

}  // namespace brv
