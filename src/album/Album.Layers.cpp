/*
 * Implements the base of the album's layers: stored objects, shadows, pictures read on demand, box
 * geometry, drawing and the ordered layer list. Getters load an object's record before they
 * answer; setters store a changed value and pass the change on to the store, and where the look is
 * affected they mark the layer modified or free its cached picture. A shadow reports its changes
 * to its layer. Rendering places the cached picture by xSrc, ySrc, dxSrc and dySrc, which a
 * subclass or PrepareRenderBounds must have set. Thread-local scopes can hold back drawings or
 * supply pictures decoded beforehand.
 */
#include "album/Album.Layers.h"

#include "album/Album.Layers.Internal.h"
#include "album/Album.Sheets.h"
#include "catalog/Layout.Layers.h"
#include "core/ObjectStorage.Bitmap.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "core/StorageLock.h"
#include "rtl/Math.h"
#include "rtl/Parallel.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace brv {

using namespace albumrecords;

void AngleSinCos(int AAngle, bool ASnap, double& ASin, double& ACos) {
    const double radians = DegToRadF(AAngle);
    ASin = std::sin(radians);
    ACos = std::cos(radians);
    // The cosine of 90 degrees comes out near 6e-17 instead of 0. Snapping makes quarter turns
    // exact, so that turned corners fall on whole pixels.
    if (ASnap && AAngle % 90 == 0) {
        ASin = std::nearbyint(ASin);
        ACos = std::nearbyint(ACos);
    }
}

// A turned side spans AExtent = own x |cos| + other x |sin|. With the ratio of the sides known,
// that is solved for own: sides 200 and 100 at 30 degrees span 223.2, the divisor is 0.866 + 0.5 x
// 0.5 = 1.116, and 223.2 / 1.116 gives 200 again.
double UnturnedExtent(double AExtent, double ASin, double ACos, double AOwn, double AOther) {
    const double ratio = AOwn > 0 && AOther > 0 ? AOther / AOwn : 0.0;
    const double divisor = std::abs(ACos) + std::abs(ASin) * ratio;
    double extent = divisor > 0 && std::isfinite(divisor) ? AExtent / divisor : AExtent;
    // NaN passes through clamp unchanged, so it is replaced before the limit is applied.
    if (std::isnan(extent)) {
        extent = 0;
    }
    // A cosine near 0 with no ratio makes the quotient enormous. The limit keeps a later
    // conversion to int defined.
    constexpr double kLimit = std::numeric_limits<int>::max() / 2;
    return std::clamp(extent, -kLimit, kLimit);
}

void RaiseListIndexError(int AIndex) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

// ---- TAlbumObject

void TAlbumObject::Register(std::unique_ptr<TAlbumObject> AObject, TObjectStorage* AOwner) {
    // The owner is set before the object is handed over, so FStorage decides below who holds it.
    SetOwner(AOwner);
    if (FStorage != nullptr) {
        FStorage->AddObject(std::move(AObject));
    } else {
        // Without a store nobody holds the object after this: the caller's raw pointer owns it,
        // and Free deletes it.
        static_cast<void>(AObject.release());
    }
}

void TAlbumObject::Free(TAlbumObject* AObject) {
    if (AObject == nullptr) {
        return;
    }
    TObjectStorage* store = AObject->FStorage;
    // The store has already dropped this object, so there is nothing left to free.
    if (store != nullptr && !store->ObjectExists(AObject)) {
        return;
    }
    // Runs while the object is still registered, so that it can release what it owns through the
    // same store.
    AObject->BeforeFree();
    if (store != nullptr) {
        // DeleteObject hands the object back as an owning pointer; reset then destroys it.
        store->DeleteObject(AObject).reset();
    } else {
        delete AObject;
    }
}

void TAlbumObject::SetOwner(TObjectStorage* AValue) {
    FOwner = AValue;
    FStorage = AValue;
}

void TAlbumObject::LoadResources() {
    if (FStorage != nullptr) {
        FStorage->LoadResources(this);
    }
}

void TAlbumObject::StorageInvalidate() {
    if (FStorage != nullptr) {
        FStorage->Invalidate(this);
    }
}

bool TAlbumObject::IsLoading() {
    // Registration is checked before the loading state is asked for, so an object the store does
    // not hold counts as not loading.
    return FStorage != nullptr && FStorage->ObjectExists(this) && FStorage->IsLoading(this);
}

namespace {

// A point turned by AAngle degrees about (cx, cy), as the layer's corners and hit test turn.
TPoint TurnPoint(int x, int y, int cx, int cy, int AAngle) {
    if (AAngle == 0) {
        return {x, y};
    }
    double s, c;
    AngleSinCos(AAngle, true, s, c);
    const double dx = x - cx;
    const double dy = y - cy;
    // Screen y grows downwards, so a positive angle turns counter-clockwise to the eye: at 90
    // degrees a point 10 to the right of the centre moves to 10 above it.
    return {static_cast<int>(Round(dx * c + dy * s + cx)), static_cast<int>(Round(dy * c - dx * s + cy))};
}

}  // namespace

// ---- TLayerShadow

int TLayerShadow::Left() {
    LoadResources();
    return FRect.Left;
}

int TLayerShadow::Top() {
    LoadResources();
    return FRect.Top;
}

int TLayerShadow::Right() {
    LoadResources();
    return FRect.Right;
}

int TLayerShadow::Bottom() {
    LoadResources();
    return FRect.Bottom;
}

TRect TLayerShadow::BoundRect() {
    LoadResources();
    return FRect;
}

void TLayerShadow::SetBoundRect(const TRect& AValue) {
    LoadResources();
    // No invalidation: the rectangle is derived from angle, distance and radius, and it is not
    // part of the record.
    FRect = AValue;
}

TAlphaColor TLayerShadow::AlphaColor() {
    LoadResources();
    return FAlphaColor;
}

void TLayerShadow::SetAlphaColor(TAlphaColor AValue) {
    if (ChangeField(FAlphaColor, AValue)) {
        Invalidate();
    }
}

int TLayerShadow::Angle() {
    LoadResources();
    return FAngle;
}

void TLayerShadow::SetAngle(int AValue) {
    LoadResources();
    AValue = NormalizeAngle(AValue);
    if (AValue != FAngle) {
        // Offsets of 0 mean "not worked out", so ComputeOffsets derives them again from the new
        // angle.
        FOffsetX = 0;
        FOffsetY = 0;
        FAngle = AValue;
        Invalidate();
    }
}

int TLayerShadow::Distance() {
    LoadResources();
    return FDistance;
}

void TLayerShadow::SetDistance(int AValue) {
    LoadResources();
    if (AValue != FDistance) {
        FOffsetX = 0;
        FOffsetY = 0;
        FDistance = AValue;
        Invalidate();
    }
}

int TLayerShadow::Radius() {
    LoadResources();
    return FRadius;
}

void TLayerShadow::SetRadius(int AValue) {
    if (ChangeField(FRadius, AValue)) {
        Invalidate();
    }
}

int TLayerShadow::Transparency() {
    LoadResources();
    return FTransparency;
}

void TLayerShadow::SetTransparency(int AValue) {
    if (ChangeField(FTransparency, AValue)) {
        Invalidate();
    }
}

void TLayerShadow::SetVisible(bool AValue) {
    if (ChangeField(FVisible, AValue)) {
        Invalidate();
    }
}

void TLayerShadow::ComputeOffsets() {
    LoadResources();
    // The shadow falls away from FAngle, hence the 180 degrees added; the sine is negated because
    // y grows downwards. Angle 45 with distance 10 gives X = -7 and Y = 7, to the left and down. A
    // distance of 0 leaves both at 0.
    if (FOffsetX == 0 && FOffsetY == 0 && FDistance != 0) {
        double s, c;
        AngleSinCos(FAngle + 180, true, s, c);
        FOffsetX = static_cast<int>(Round(FDistance * c));
        FOffsetY = static_cast<int>(Round(FDistance * -s));
    }
}

int TLayerShadow::OffsetX() {
    ComputeOffsets();
    return FOffsetX;
}

int TLayerShadow::OffsetY() {
    ComputeOffsets();
    return FOffsetY;
}

void TLayerShadow::Assign(TLayerShadow& ASource) {
    // The setters compare first, so copying an equal shadow changes nothing and leaves the layer's
    // picture alone.
    SetAlphaColor(ASource.AlphaColor());
    SetAngle(ASource.Angle());
    SetDistance(ASource.Distance());
    SetRadius(ASource.Radius());
    SetTransparency(ASource.Transparency());
    SetVisible(ASource.Visible());
}

void TLayerShadow::Assign(const TLLayerShadow& ASource) {
    SetAlphaColor(ASource.AlphaColor);
    SetAngle(ASource.Angle);
    SetDistance(ASource.Distance);
    SetRadius(ASource.Radius);
    SetTransparency(ASource.Transparency);
    SetVisible(ASource.Visible);
}

void TLayerShadow::CopyTo(TLLayerShadow& ATarget) {
    ATarget.AlphaColor = AlphaColor();
    ATarget.Angle = Angle();
    ATarget.Distance = Distance();
    ATarget.Radius = Radius();
    ATarget.Transparency = Transparency();
    ATarget.Visible = Visible();
}

// The result is relative to the top left corner of ARect. For (100, 100, 200, 150) with radius 4,
// distance 10 and angle 90, the rectangle grows by 10 to (90, 90, 210, 160), moves down by 10, and
// ends as (-10, 0, 110, 70).
void TLayerShadow::Synchronize(const TRect& ARect) {
    LoadResources();
    TRect r = ARect;
    const int grow = static_cast<int>(Round(FRadius * 2.5));
    r.Inflate(grow, grow);
    double s, c;
    AngleSinCos(FAngle + 180, true, s, c);
    r.Offset(static_cast<int>(Round(FDistance * c)), -static_cast<int>(Round(FDistance * s)));
    r.Offset(-ARect.Left, -ARect.Top);
    FRect = r;
}

void TLayerShadow::Invalidate(bool) {
    // Values set during a load come from the record and are no change.
    if (IsLoading()) {
        return;
    }
    FModified = true;
    StorageInvalidate();
    if (FParent != nullptr) {
        // The shadow is painted into the layer's picture, so that picture has to go too.
        FParent->Invalidate(true);
    }
}

void TLayerShadow::WriteRecord(TStream& AStream) {
    TObjectStorageWriter writer(AStream);
    // The colour is stored without its alpha, and ReadRecord makes it opaque again. The strength
    // of the shadow is kept in Transparency.
    writer.WriteTColor(AlphaColorRGBToColor(AlphaColor()));
    writer.WriteInteger(Angle());
    writer.WriteInteger(Distance());
    writer.WriteInteger(Radius());
    writer.WriteInteger(Transparency());
    writer.WriteBoolean(Visible());
}

void TLayerShadow::ReadRecord(TStream& AStream, int AVersion) {
    if (AVersion != kRecordVersion) {
        throw Exception(QStringLiteral("ObjectVersion %1 Invalid").arg(AVersion));
    }
    TObjectStorageReader reader(AStream);
    FAlphaColor = ColorToOpaqueAlphaColor(reader.ReadTColor());
    FAngle = NormalizeAngle(reader.ReadInteger());
    FDistance = reader.ReadInteger();
    FRadius = reader.ReadInteger();
    FTransparency = reader.ReadInteger();
    FVisible = reader.ReadBoolean();
    // Offsets worked out from the previous angle and distance must not outlive them.
    FOffsetX = 0;
    FOffsetY = 0;
}

// ---- TLayerPicture

TLayerPicture::TLayerPicture() : FBitmap(std::make_unique<TIEBitmap>()) {}

TLayerPicture::~TLayerPicture() = default;

TLayerPicture& TLayerPicture::operator=(std::unique_ptr<TIEBitmap> ABitmap) {
    std::lock_guard lock(FLock);
    // Forgets a picture still waiting in the file; a later read would otherwise overwrite the new
    // bitmap.
    FStorage.store(nullptr, std::memory_order_release);
    FBitmap = std::move(ABitmap);
    return *this;
}

std::unique_ptr<TIEBitmap> TLayerPicture::Take() {
    get();
    std::lock_guard lock(FLock);
    // A new empty bitmap takes the place of the one given away, so the holder still has a bitmap
    // afterwards.
    return std::exchange(FBitmap, std::make_unique<TIEBitmap>());
}

void TLayerPicture::Defer(TObjectStorage& AStorage, int64_t AOffset, int64_t ASize) {
    std::lock_guard lock(FLock);
    FBitmap->FreeImage();
    FOffset = AOffset;
    FSize = ASize;
    // The epoch ties the offset to the state of the file at this moment; ReadStored drops the
    // request when the epoch has moved on.
    FEpoch = AStorage.RecordEpoch();
    // Set last and with release order: a thread that sees the storage through an acquiring load
    // also sees offset, size and epoch.
    FStorage.store(&AStorage, std::memory_order_release);
}

void TLayerPicture::FreeImage() {
    std::lock_guard lock(FLock);
    // Freeing also cancels a waiting read, so a freed picture does not come back from the file.
    FStorage.store(nullptr, std::memory_order_release);
    FBitmap->FreeImage();
}

void TLayerPicture::ReadStored() const {
    std::lock_guard lock(FLock);
    // Checked again under the lock, since several threads may have found the picture waiting at
    // the same time.
    TObjectStorage* storage = FStorage.load(std::memory_order_acquire);
    if (storage == nullptr) {
        return;  // another thread read it meanwhile
    }
    // Read once: a picture that cannot be read leaves the bitmap empty and is not tried again.
    FStorage.store(nullptr, std::memory_order_release);
    if (storage->RecordEpoch() != FEpoch) {
        return;  // the record went with an undo: the layer reads its picture again when it is loaded again
    }
    std::unique_ptr<TFileRangeStream> field = storage->FileRange(FOffset, FSize);
    ReadTIEBitmap(*field, *FBitmap);
}

// ---- TLayer

TLayer::TLayer() = default;

TLayer::~TLayer() {
    // With a store, the shadow is the store's; without one, the layer holds it outright.
    if (FStorage == nullptr && FShadow != nullptr) {
        TAlbumObject::Free(FShadow);
    }
}

void TLayer::BeforeFree() {
    // The layer owns its shadow. ReleaseObject also clears FShadow, so the destructor finds
    // nothing left to free.
    ReleaseObject(FShadow);
}

TSheet* TLayer::Parent() {
    // The parent is not stored in the record. TLayerList::Get normally sets it; a layer reached
    // another way is searched for once in the sheets of the album, and the result is kept.
    if (FParent == nullptr) {
        if (IAlbumStorage* album = AlbumStorage()) {
            if (TSheetList* sheets = album->AlbumSheets()) {
                for (int i = 0; i < sheets->Count() && FParent == nullptr; ++i) {
                    TSheet* sheet = sheets->Get(i);
                    if (sheet != nullptr && sheet->Layers() != nullptr &&
                        sheet->Layers()->IndexOf(this) >= 0) {
                        FParent = sheet;
                    }
                }
            }
        }
    }
    return FParent;
}

QString TLayer::Name() {
    LoadResources();
    return FName;
}

void TLayer::SetName(const QString& AValue) {
    if (ChangeField(FName, AValue)) {
        StorageInvalidate();
    }
}

// A moved edge marks the layer modified but keeps its picture, unlike SetWidth and SetHeight,
// which free it. A subclass decides at the next render whether the picture still suits the new
// box.
#define BRV_LAYER_EDGE(Name, Field)       \
    int TLayer::Name() {                  \
        LoadResources();                  \
        return Field;                     \
    }                                     \
    void TLayer::Set##Name(int AValue) {  \
        if (ChangeField(Field, AValue)) { \
            Invalidate(false);            \
        }                                 \
    }
BRV_LAYER_EDGE(Left, FLeft)
BRV_LAYER_EDGE(Top, FTop)
BRV_LAYER_EDGE(Right, FRight)
BRV_LAYER_EDGE(Bottom, FBottom)
#undef BRV_LAYER_EDGE

TRect TLayer::BoundRect() {
    LoadResources();
    return {FLeft, FTop, FRight, FBottom};
}

void TLayer::SetBoundRect(const TRect& AValue) {
    LoadResources();
    // The four edges change together, so the layer is invalidated once and not once per edge.
    if (AValue != TRect(FLeft, FTop, FRight, FBottom)) {
        FLeft = AValue.Left;
        FTop = AValue.Top;
        FRight = AValue.Right;
        FBottom = AValue.Bottom;
        Invalidate(false);
    }
}

int TLayer::Width() {
    LoadResources();
    // 0 means the size before turning is not known yet; FixResizeLayer derives it from the box and
    // the angle. During a load it does nothing, and the 0 is returned.
    if (FWidth == 0) {
        FixResizeLayer();
    }
    return FWidth;
}

void TLayer::SetWidth(int AValue) {
    if (ChangeField(FWidth, AValue)) {
        Invalidate(true);
    }
}

int TLayer::Height() {
    LoadResources();
    if (FHeight == 0) {
        FixResizeLayer();
    }
    return FHeight;
}

void TLayer::SetHeight(int AValue) {
    if (ChangeField(FHeight, AValue)) {
        Invalidate(true);
    }
}

int TLayer::Rotation() {
    LoadResources();
    return FRotation;
}

void TLayer::SetRotation(int AValue) {
    LoadResources();
    AValue = NormalizeAngle(AValue);
    if (AValue != FRotation) {
        // The picture contains the turned content, so another angle makes it useless.
        FRotation = AValue;
        Invalidate(true);
    }
}

TAlphaColor TLayer::AlphaColor() {
    LoadResources();
    return FAlphaColor;
}

void TLayer::SetAlphaColor(TAlphaColor AValue) {
    if (ChangeField(FAlphaColor, AValue)) {
        Invalidate(true);
    }
}

int TLayer::Transparency() {
    LoadResources();
    return FTransparency;
}

void TLayer::SetTransparency(int AValue) {
    if (ChangeField(FTransparency, AValue)) {
        // Transparency is applied when the picture is drawn onto a target, so the cached picture
        // stays valid and only the record changes. The same holds for the render operation.
        StorageInvalidate();
    }
}

TIERenderOperation TLayer::RenderOperation() {
    LoadResources();
    return FRenderOperation;
}

void TLayer::SetRenderOperation(TIERenderOperation AValue) {
    if (ChangeField(FRenderOperation, AValue)) {
        StorageInvalidate();
    }
}

TIEBitmap* TLayer::Bitmap() {
    LoadResources();
    // In the base class the bitmap is the content, so handing it out leaves nothing to render.
    FModified = false;
    return FBitmap.get();
}

TLayerFlags TLayer::Flags() {
    LoadResources();
    return FFlags;
}

void TLayer::SetFlags(TLayerFlags AValue) {
    LoadResources();
    // A background always stays at the bottom. The flag is added before the comparison, so setting
    // the same flags again is no change.
    if ((AValue & lyBackground) != 0) {
        AValue |= lyStayOnBottom;
    }
    if (AValue != FFlags) {
        FFlags = AValue;
        StorageInvalidate();
    }
}

TLayerShadow* TLayer::Shadow() {
    LoadResources();
    if (FShadow != nullptr) {
        // The shadow's record does not name its layer, so the link is renewed on each access.
        // Without it a changed shadow would not free this layer's picture.
        FShadow->SetParent(this);
    }
    return FShadow;
}

void TLayer::SetShadow(TLayerShadow* AValue) {
    LoadResources();
    if (AValue != FShadow) {
        // The old shadow is freed, and the layer takes over the new one. Callers must not keep
        // using the old pointer.
        ReleaseObject(FShadow);
        FShadow = AValue;
        if (FShadow != nullptr) {
            FShadow->SetParent(this);
        }
        Invalidate(true);
    }
}

bool TLayer::Modified() {
    LoadResources();
    return FModified;
}

bool TLayer::Empty() {
    LoadResources();
    return false;
}

void TLayer::Offset(int dx, int dy) {
    if (dx == 0 && dy == 0) {
        return;
    }
    LoadResources();
    FLeft += dx;
    FRight += dx;
    FTop += dy;
    FBottom += dy;
    Invalidate(false);
}

bool TLayer::InRect(const TRect& ARect) {
    LoadResources();
    return FLeft >= ARect.Left && FTop >= ARect.Top && FRight <= ARect.Right && FBottom <= ARect.Bottom;
}

TPoint TLayer::GetCenter() {
    FixResizeLayer();
    return {(Left() + Right()) / 2, (Top() + Bottom()) / 2};
}

// The unturned rectangle is centred on the box. A 200 x 100 layer turned by 90 degrees in the box
// (0, 0, 100, 200) gives (-50, 50, 150, 150), which reaches beyond the box.
TRect TLayer::GetClientRect() {
    FixResizeLayer();
    const int w = Width();
    const int h = Height();
    const int left = (Left() + Right() - w) / 2;
    const int top = (Top() + Bottom() - h) / 2;
    return {left, top, left + w, top + h};
}

void TLayer::GetRotatedPoints(std::vector<TPoint>& APoints) {
    const TRect r = GetClientRect();
    const TPoint center = GetCenter();
    const int angle = Rotation();
    // The corners run clockwise from the top left of the unturned rectangle; after turning, the
    // first one need no longer be the top left.
    APoints = {TurnPoint(r.Left, r.Top, center.X, center.Y, angle),
               TurnPoint(r.Right, r.Top, center.X, center.Y, angle),
               TurnPoint(r.Right, r.Bottom, center.X, center.Y, angle),
               TurnPoint(r.Left, r.Bottom, center.X, center.Y, angle)};
}

bool TLayer::LayerAt(int x, int y) {
    const TPoint center = GetCenter();
    // Turning the point back is simpler than testing against a tilted rectangle: the unturned
    // client rectangle can then be asked directly.
    return GetClientRect().Contains(TurnPoint(x, y, center.X, center.Y, -Rotation()));
}

void TLayer::ClearModified() {
    if (FBitmap->IsEmpty()) {
        FModified = false;
    }
}

// A name between percent signs marks a named place. Clear keeps such names and wipes the others.
bool TLayer::IsNamed() {
    const QString name = Name();
    return name.startsWith(QLatin1Char('%')) && name.endsWith(QLatin1Char('%'));
}

// Fits the proportions AWidth : AHeight into ARect. A 400 x 200 picture in a 300 x 200 rectangle
// gives 300 x 150, which is 100 and 75 percent of the sides. A threshold of 25 or more stretches
// it over the whole rectangle; below that it is centred with 25 free above and below.
void TLayer::Fit(const TRect& ARect, int AWidth, int AHeight, int AThreshold) {
    const int rw = ARect.Width();
    const int rh = ARect.Height();
    int w = rw;
    int h = MulDiv(w, AHeight, AWidth);
    if (h > rh) {
        h = rh;
        w = MulDiv(h, AWidth, AHeight);
    }
    // The free space is made even, so that halving it leaves the same margin on both sides.
    w = rw - TruncToEven(rw - w);
    h = rh - TruncToEven(rh - h);
    if (std::abs(100 - MulDiv(100, w, rw)) <= AThreshold &&
        std::abs(100 - MulDiv(100, h, rh)) <= AThreshold) {
        SetBoundRect(ARect);
    } else {
        const int left = (ARect.Left + ARect.Right - w) / 2;
        const int top = (ARect.Top + ARect.Bottom - h) / 2;
        SetBoundRect({left, top, left + w, top + h});
    }
}

void TLayer::Fit(const TRect& ARect, int AThreshold) {
    Fit(ARect, Right() - Left(), Bottom() - Top(), AThreshold);
}

void TLayer::Fix1() {
    if ((FFlags & lyMask) != 0 && (FFlags & (lyStayOnTop | lyStayOnBottom)) == 0) {
        // Written to the field without telling the store; the record changes only when something
        // else invalidates the layer.
        FFlags |= lyStayOnBottom;
    }
}

void TLayer::Rotate(int AValue) {
    if (AValue == 0) {
        return;
    }
    LoadResources();
    // The turned box is a different size in general, so a layer must be both movable and
    // resizable.
    if (!Movable() || !Resizable()) {
        return;
    }
    SetRotation(Rotation() + AValue);
    // A background keeps its box, and only the angle changes.
    if (Background()) {
        return;
    }
    double s, c;
    AngleSinCos(Rotation(), false, s, c);
    const int w = Width();
    const int h = Height();
    // The new box encloses the turned content about the old centre: a 200 x 100 layer at 90
    // degrees gets a box 100 wide and 200 high.
    const int g = static_cast<int>(Round(std::abs(c) * w + std::abs(s) * h));
    const int k = static_cast<int>(Round(std::abs(s) * w + std::abs(c) * h));
    const int left = (Left() + Right() - g) / 2;
    const int top = (Top() + Bottom() - k) / 2;
    SetBoundRect({left, top, left + g, top + k});
}

// Works back from the box to the size before turning. The box alone settles it except near 45
// degrees, where another rule has to choose.
void TLayer::FixResizeLayer() {
    if (IsLoading()) {
        return;
    }
    LoadResources();
    const int w0 = FRight - FLeft;
    const int h0 = FBottom - FTop;
    double s, c;
    AngleSinCos(FRotation, true, s, c);
    const double ac = std::abs(c);
    const double as = std::abs(s);
    const int r = FRotation % 90;
    // The 45-degree rules: the stored ratio of the sides holds, or a square fits the smaller extent.
    auto diagonal = [&](int& w, int& h) {
        // At 45 degrees both box sides equal (w + h) x 0.707, so the box alone cannot tell w from
        // h. With the old sides 200 x 100, a 212 x 212 box gives 212 / 1.061 = 200 and 212 / 2.121
        // = 100. Without old sides, a 100 x 100 box gives a square of 71.
        if (FWidth != 0 && FHeight != 0) {
            w = static_cast<int>(Round(w0 / (ac + as * FHeight / FWidth)));
            h = static_cast<int>(Round(h0 / (ac + as * FWidth / FHeight)));
        } else {
            const double half = std::min(w0, h0) / 2;
            w = h = static_cast<int>(Round(std::sqrt(2 * half * half)));
        }
    };
    int w = 0;
    int h = 0;
    if (r == 0) {
        w = w0;
        h = h0;
        // At 90 and 270 degrees the width of the box is the height of the content.
        if (FRotation % 180 == 90) {
            std::swap(w, h);
        }
    } else if (r == 45) {
        diagonal(w, h);
    } else {
        // Solves W0 = w|c| + h|s|, H0 = w|s| + h|c|. A box that no turned rectangle of this angle fills
        // (the solution is not positive) takes the 45-degree rule instead of a negative size.
        bool solved = false;
        // Dividing by the larger of |cos| and |sin| keeps t at or below 1. A 200 x 100 layer at 30
        // degrees has a box of 223 x 187; t = 0.577 and d = 0.577 give 199 x 101, as the box was
        // rounded to whole pixels.
        if (ac > as) {
            const double t = as / ac;
            const double d = ac - t * as;
            if (d > 1e-9) {
                w = static_cast<int>(Round((w0 - t * h0) / d));
                h = static_cast<int>(Round((h0 - t * w0) / d));
                solved = w > 0 && h > 0;
            }
        } else {
            // Nearer to a quarter turn the sides change roles: the box width now depends mostly on
            // h, so h is solved from it.
            const double t = ac / as;
            const double d = as - t * ac;
            if (d > 1e-9) {
                h = static_cast<int>(Round((w0 - t * h0) / d));
                w = static_cast<int>(Round((h0 - t * w0) / d));
                solved = w > 0 && h > 0;
            }
        }
        // A 200 x 50 box at 30 degrees would need a negative height, for example.
        if (!solved) {
            diagonal(w, h);
            // A size of 0 would read as "not worked out" in Width and Height.
            w = std::max(w, 1);
            h = std::max(h, 1);
        }
    }
    // The setters free the picture only when the size really changes, so calling this again with
    // the same result costs no new render.
    SetWidth(w);
    SetHeight(h);
}

void TLayer::RenderToBitmap(TIEBitmap& ABitmap) {
    // Draws at the layer's own place on the sheet with an empty region, which means the whole
    // target. The call is virtual, so a subclass renders its content here.
    RenderToBitmap(ABitmap, TRect(), Left(), Top(), Right() - Left(), Bottom() - Top(), true, true,
                   RenderFilter());
}

void TLayer::RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst, int dyDst,
                            bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) {
    // A bitmap is not drawn onto itself. Subclasses that fill their own cache end here.
    if (&ABitmap == FBitmap.get()) {
        return;
    }
    // A cache that was never rendered has no geometry to scale by: nothing to draw.
    if (FBitmap->IsEmpty() || dxSrc <= 0 || dySrc <= 0 || dxDst <= 0 || dyDst <= 0) {
        return;
    }
    TRect r = AROI;
    if (r.IsEmpty()) {
        r = TRect(0, 0, ABitmap.Width(), ABitmap.Height());
    }
    // The box part of the picture must land on the target rectangle, and a shadow around it spills
    // over. With xSrc 5, dxSrc 100, a picture 120 wide, xDst 50 and dxDst 200, the picture is
    // drawn from x = 40 with width 240.
    const int x = xDst + MulDiv(-xSrc, dxDst, dxSrc);
    const int y = yDst + MulDiv(-ySrc, dyDst, dySrc);
    const int w = MulDiv(FBitmap->Width(), dxDst, dxSrc);
    const int h = MulDiv(FBitmap->Height(), dyDst, dySrc);
    // The clip includes its right and bottom edges, while TRect ends one past them.
    const TRect clip(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
    // While a TLayerDrawings is open for this target, the drawing is noted and not done. The note
    // holds a bare pointer to the layer's bitmap, which must stay alive and unchanged until Draw.
    if (TLayerDrawings* kept = TLayerDrawings::For(ABitmap)) {
        kept->Add({FBitmap.get(), x, y, w, h, EnableAlpha, SolidBackground, Transparency(), Filter,
                   RenderOperation(), clip});
        return;
    }
    FBitmap->RenderToTIEBitmap(ABitmap, x, y, w, h, 0, 0, FBitmap->Width(), FBitmap->Height(), EnableAlpha,
                               SolidBackground, Transparency(), Filter, RenderOperation(), 1.0, clip);
}

namespace {

// Each thread has its own innermost scope, and FOuter links it to the enclosing ones. Threads
// therefore never see each other's scopes.
thread_local TLayerDrawings* tLayerDrawings = nullptr;
thread_local TLayerPicturesAhead* tLayerPicturesAhead = nullptr;

}  // namespace

TLayerPicturesAhead::TLayerPicturesAhead() : FOuter(tLayerPicturesAhead) {
    tLayerPicturesAhead = this;
}

TLayerPicturesAhead::~TLayerPicturesAhead() {
    // Scopes must end in the reverse order of their creation, or this would restore the wrong one.
    tLayerPicturesAhead = FOuter;
}

namespace {

// The block of a layer's stored record when it holds the layer's picture: not for a loaded layer (it has its
// picture), a changed one (its record is not what it holds) nor a record of another version (converted on
// reading). Under the store's lock.
bool StoredPictureBlock(TObjectStorage& AStorage, TLayer* ALayer, TObjectStorageReleaseItem& ABlock) {
    const TObjectStorageItem* item = ALayer != nullptr ? AStorage.Catalog().FindByObjectRef(ALayer) : nullptr;
    if (item == nullptr || item->Loaded || item->Modified || item->Current == nullptr ||
        item->Current->Version != TLayer::kRecordVersion) {
        return false;
    }
    // The block is copied, so it can be used after the lock is released and compared with the
    // catalogue later.
    ABlock = *item->Current;
    return true;
}

}  // namespace

// Works in three steps: note the stored records under the lock, decode them in parallel without
// it, then take the lock again, keep what is still current and load the layers with it.
void TLayerPicturesAhead::Read(TSheet& ASheet, TObjectStorage& AStorage) {
    struct TRecord {
        TLayer* Layer = nullptr;
        TObjectStorageReleaseItem Block;
        TPicture Picture;
    };
    std::vector<TRecord> records;
    {
        TStorageLock lock(AStorage);
        TLayerList* layers = ASheet.Layers();
        for (int i = 0; layers != nullptr && i < layers->Count(); ++i) {
            TRecord record;
            record.Layer = layers->Get(i);
            if (StoredPictureBlock(AStorage, record.Layer, record.Block)) {
                records.push_back(std::move(record));
            }
        }
    }
    // The records are read and their pictures decoded side by side without the lock (other threads read
    // other sheets meanwhile).
    TParallel::For(0, int(records.size()) - 1, [&](int AIndex) {
        // Each index touches only its own record, so the workers need no lock among themselves.
        TRecord& record = records[size_t(AIndex)];
        record.Picture = ReadPicture(AStorage, record.Block);
    });
    // A record that changed meanwhile is loaded as usual.
    TStorageLock lock(AStorage);
    // The same position and size mean the record is still the one that was decoded.
    for (TRecord& record : records) {
        TObjectStorageReleaseItem block;
        if (record.Picture.Bitmap != nullptr && StoredPictureBlock(AStorage, record.Layer, block) &&
            block.Position == record.Block.Position && block.Size == record.Block.Size) {
            FPictures.emplace_back(record.Layer, std::move(record.Picture));
        }
    }
    LoadWithPictures(AStorage);
}

TLayerPicturesAhead::TPicture TLayerPicturesAhead::ReadPicture(TObjectStorage& AStorage,
                                                               const TObjectStorageReleaseItem& ABlock) {
    // Read from the file as the record is parsed: the picture goes straight into its bitmap.
    std::unique_ptr<TFileRangeStream> stream = AStorage.FileRange(ABlock.Position, ABlock.Size);
    // A layer of no store reads the common part of the record as it stands, picture included.
    TLayer scratch;
    try {
        // Without a store the scratch layer can neither postpone its picture nor resolve its
        // shadow, so the picture is decoded right here on the worker thread.
        scratch.ReadRecord(*stream, TLayer::kRecordVersion);
    } catch (const Exception&) {
        return {};  // loaded as usual
    }
    TPicture picture;
    picture.Bitmap = scratch.FBitmap.Take();
    // The record size travels with the picture, so that Take can check it against the record being
    // loaded.
    picture.Size = ABlock.Size;
    return picture;
}

void TLayerPicturesAhead::LoadWithPictures(TObjectStorage& AStorage) {
    // The store reads no more of the layers' records than the fields around the picture (as for a preview).
    const bool preview = AStorage.Preview();
    // Loading a layer runs TLayer::ReadRecord, which finds its picture through Take. In preview
    // mode, a layer that finds none there skips its picture instead of reading it.
    AStorage.SetPreview(true);
    try {
        for (auto& [layer, picture] : FPictures) {
            AStorage.LoadResources(const_cast<TLayer*>(layer));
        }
    } catch (...) {
        // The preview mode belongs to the store as a whole, so it is restored on failure as well.
        AStorage.SetPreview(preview);
        FPictures.clear();
        throw;
    }
    AStorage.SetPreview(preview);
    // A layer that did not take its picture is loaded again, with it, when next used.
    for (auto& [layer, picture] : FPictures) {
        // A bitmap still held here was not taken, so its layer was loaded without a picture.
        // Dropping the layer's loaded state stops it from staying that way.
        if (picture.Bitmap != nullptr) {
            AStorage.FreeResources(const_cast<TLayer*>(layer));
        }
    }
    FPictures.clear();
}

std::unique_ptr<TIEBitmap> TLayerPicturesAhead::Take(const TLayer* ALayer, int64_t ARecordSize) {
    // The search runs from the innermost scope outwards. A taken bitmap leaves a null pointer
    // behind, so each picture is given out once.
    for (TLayerPicturesAhead* ahead = tLayerPicturesAhead; ahead != nullptr; ahead = ahead->FOuter) {
        for (auto& [layer, picture] : ahead->FPictures) {
            if (layer == ALayer && picture.Bitmap != nullptr) {
                // A record of another size is not the one that was decoded, so nothing is returned
                // and the caller reads the picture itself.
                return picture.Size == ARecordSize ? std::move(picture.Bitmap) : nullptr;
            }
        }
    }
    return nullptr;
}

TLayerDrawings::TLayerDrawings(const TIEBitmap& ATarget) : FTarget(&ATarget), FOuter(tLayerDrawings) {
    // From here on, drawings of this thread into ATarget are collected, until Close or the end of
    // the scope.
    tLayerDrawings = this;
}

TLayerDrawings::~TLayerDrawings() {
    Close();
}

TLayerDrawings* TLayerDrawings::For(const TIEBitmap& ATarget) {
    for (TLayerDrawings* kept = tLayerDrawings; kept != nullptr; kept = kept->FOuter) {
        // A closed scope is passed over, so the target can be drawn to directly again.
        if (kept->FOpen && kept->FTarget == &ATarget) {
            return kept;
        }
    }
    return nullptr;
}

void TLayerDrawings::Close() {
    // Only the innermost scope is unlinked here, so nested scopes must be closed from the inside
    // out. Closing twice does no harm, since FOpen is already false.
    if (FOpen && tLayerDrawings == this) {
        tLayerDrawings = FOuter;
    }
    FOpen = false;
}

void TLayerDrawings::Draw(TIEBitmap& ATarget) const {
    // The order of the notes is the stacking order, so later layers cover earlier ones.
    for (const TDrawing& d : FDrawings) {
        d.Picture->RenderToTIEBitmap(ATarget, d.X, d.Y, d.Width, d.Height, 0, 0, d.Picture->Width(),
                                     d.Picture->Height(), d.EnableAlpha, d.SolidBackground, d.Transparency,
                                     d.Filter, d.Operation, 1.0, d.Clip);
    }
}

// True when the first drawing hides everything beneath it: fully opaque, normal operation, no
// partial alpha, and reaching every edge of the area with both its rectangle and its clip. The
// sums are done in 64 bits, so large positions cannot overflow.
bool TLayerDrawings::FirstCoversWhole(int AWidth, int AHeight) const {
    if (FDrawings.empty()) {
        return false;
    }
    const TDrawing& d = FDrawings.front();
    const TIEBitmap& picture = *d.Picture;
    if (picture.IsEmpty() || d.Transparency < 255 || d.Operation != ielNormal) {
        return false;
    }
    if (d.EnableAlpha && picture.HasAlphaChannel() && !const_cast<TIEBitmap&>(picture).AlphaChannel()->Full()) {
        return false;
    }
    // The clip is inclusive of its right and bottom edges.
    return d.X <= 0 && d.Y <= 0 && int64_t(d.X) + d.Width >= AWidth && int64_t(d.Y) + d.Height >= AHeight &&
           d.Clip.Left <= 0 && d.Clip.Top <= 0 && int64_t(d.Clip.Right) + 1 >= AWidth &&
           int64_t(d.Clip.Bottom) + 1 >= AHeight;
}

// Sets the source geometry for content of AWidth x AHeight. With 100 x 50 and a shadow at (-10, 0,
// 110, 70), the bounds become 120 x 70 starting at -10, so the content begins at xSrc 10 and ySrc
// 0.
void TLayer::PrepareRenderBounds(int AWidth, int AHeight) {
    LoadResources();
    xSrc = 0;
    ySrc = 0;
    dxSrc = AWidth;
    dySrc = AHeight;
    FBoundsRectF = QRectF(0, 0, AWidth, AHeight);
    TLayerShadow* shadow = Shadow();
    if (shadow != nullptr && shadow->Visible()) {
        shadow->Synchronize(TRect(0, 0, AWidth, AHeight));
        const TRect s = shadow->BoundRect();
        if (!s.IsEmpty()) {
            const double left = std::min(FBoundsRectF.left(), double(s.Left));
            const double top = std::min(FBoundsRectF.top(), double(s.Top));
            const double right = std::max(FBoundsRectF.right(), double(s.Right));
            const double bottom = std::max(FBoundsRectF.bottom(), double(s.Bottom));
            FBoundsRectF = QRectF(left, top, right - left, bottom - top);
        }
    }
    xSrc = -static_cast<int>(Round(FBoundsRectF.left()));
    ySrc = -static_cast<int>(Round(FBoundsRectF.top()));
}

void TLayer::ReleaseObject(TStoredObject* AObject) {
    if (AObject == nullptr || AObject == this) {
        return;
    }
    // The field is cleared before the object goes, so nothing can reach a freed shadow through
    // this layer.
    if (AObject == FShadow) {
        FShadow = nullptr;
    }
    if (auto* model = dynamic_cast<TAlbumObject*>(AObject)) {
        // Model objects go through Free, which lets them release their own parts first. Other
        // stored objects are simply deleted, through the store if there is one.
        TAlbumObject::Free(model);
    } else if (FStorage != nullptr) {
        if (FStorage->ObjectExists(AObject)) {
            FStorage->DeleteObject(AObject).reset();
        }
    } else {
        delete AObject;
    }
}

void TLayer::LoadOwnedObject(TStoredObject* AObject) {
    if (FStorage != nullptr && AObject != nullptr) {
        FStorage->LoadResources(AObject);
    }
}

TIEBitmap* TLayer::RenderOwnBitmap() {
    LoadResources();
    if (FModified) {
        if (!Empty()) {
            // A virtual call with the layer's own bitmap as target; a subclass fills its cache
            // there.
            RenderToBitmap(*FBitmap);
        } else {
            FBitmap->FreeImage();
        }
        // Cleared after the render, because rendering itself may set it again, for example through
        // FixResizeLayer. The store is told because the record contains the picture.
        FModified = false;
        StorageInvalidate();
    }
    return FBitmap.get();
}

void TLayer::RotateBitmap(TIEBitmap& ABitmap, bool ASmooth) {
    const int rotation = Rotation();
    if (rotation == 0) {
        return;
    }
    // Quarter turns only move whole pixels, so smoothing would gain nothing.
    if (rotation % 90 == 0) {
        ASmooth = false;
    } else {
        // Other angles leave empty corners. Asking for the alpha channel provides one to keep them
        // transparent.
        ABitmap.AlphaChannel()->SetFull(false);
    }
    // Alpha is turned apart from the colours because the empty corners need different fills: 0 in
    // the alpha, and the layer's colour in the picture, so that smoothed edges blend towards that
    // colour.
    std::unique_ptr<TIEBitmap> alpha = ABitmap.DetachAlphaChannel();
    const TColor background = AlphaColorToColor(AlphaColor());
    if (!ASmooth) {
        if (alpha) {
            RotateBitmapPlain(*alpha, rotation, 0);
        }
        RotateBitmapPlain(ABitmap, rotation, background);
    } else if (ABitmap.PixelFormat() == ie24RGB) {
        if (alpha) {
            RotateAlphaSmooth(*alpha, rotation, 0, 3);
        }
        RotateBitmapSmooth(ABitmap, rotation, background, 3);
    } else {
        if (alpha) {
            RotateAlphaFast(*alpha, rotation, true, 0);
        }
        RotateBitmapFast(ABitmap, rotation, true, ColorToRGB(background));
    }
    if (alpha) {
        alpha->SetFull(false);
        ABitmap.ReplaceAlphaChannel(std::move(alpha));
    }
}

// Copies the common properties through the setters, so only real differences invalidate. The
// picture is not copied.
void TLayer::Assign(TLayer& ASource) {
    SetName(ASource.Name());
    SetLeft(ASource.Left());
    SetTop(ASource.Top());
    SetRight(ASource.Right());
    SetBottom(ASource.Bottom());
    SetWidth(ASource.Width());
    SetHeight(ASource.Height());
    SetAlphaColor(ASource.AlphaColor());
    SetTransparency(ASource.Transparency());
    SetRotation(ASource.Rotation());
    SetRenderOperation(ASource.RenderOperation());
    SetFlags(ASource.Flags());
    TLayerShadow* shadow = ASource.Shadow();
    if (shadow == nullptr) {
        SetShadow(nullptr);
        return;
    }
    if (Shadow() == nullptr) {
        // A shadow of its own in this layer's store: the two layers never share one.
        SetShadow(Create<TLayerShadow>(FOwner));
    }
    FShadow->Assign(*shadow);
    // A shadow with changes not yet stored means the picture must be drawn again with it.
    if (FStorage != nullptr && FStorage->ObjectExists(FShadow) && FStorage->IsModified(FShadow)) {
        Invalidate(true);
    }
}

void TLayer::Assign(TLLayer& ASource) {
    SetName(ASource.Name());
    SetLeft(ASource.Left());
    SetTop(ASource.Top());
    SetRight(ASource.Right());
    SetBottom(ASource.Bottom());
    SetWidth(ASource.Width());
    SetHeight(ASource.Height());
    SetAlphaColor(ASource.AlphaColor());
    SetTransparency(ASource.Transparency());
    SetRotation(ASource.Rotation());
    // The operation is not taken from a catalogue layer; it becomes the normal one.
    SetRenderOperation(ielNormal);
    SetInvalidContent(ASource.InvalidContent() || ASource.Empty());
    SetLocked(ASource.Locked());
    SetSelectable(ASource.Selectable());
    SetMovable(ASource.Movable());
    SetResizable(ASource.Resizable());
    SetVisible(ASource.Visible());
    SetBackground(ASource.Background());
    SetStayOnTop(ASource.StayOnTop());
    SetStayOnBottom(ASource.StayOnBottom());
    const bool mask = (ASource.Flags() & lyMask) != 0;
    // The mask flag is copied both ways, so a layer that was a mask before can lose it.
    SetFlags(mask ? Flags() | lyMask : Flags() & ~TLayerFlags(lyMask));
    if (mask) {
        // A mask from the catalogue has no valid content yet, whatever its source says.
        SetInvalidContent(true);
    }
    const TLLayerShadow* shadow = ASource.Shadow();
    if (shadow == nullptr) {
        SetShadow(nullptr);
        return;
    }
    if (Shadow() == nullptr) {
        SetShadow(Create<TLayerShadow>(FOwner));
    }
    FShadow->Assign(*shadow);
    if (FStorage != nullptr && FStorage->ObjectExists(FShadow) && FStorage->IsModified(FShadow)) {
        Invalidate(true);
    }
}

void TLayer::CopyTo(TLLayer& ATarget) {
    ATarget.SetName(Name());
    ATarget.SetLeft(Left());
    ATarget.SetTop(Top());
    ATarget.SetRight(Right());
    ATarget.SetBottom(Bottom());
    ATarget.SetWidth(Width());
    ATarget.SetHeight(Height());
    ATarget.SetAlphaColor(AlphaColor());
    ATarget.SetTransparency(Transparency());
    ATarget.SetRotation(Rotation());
    ATarget.SetFlags(Flags());
    if (TLayerShadow* shadow = Shadow()) {
        if (ATarget.Shadow() == nullptr) {
            // The target gets its own shadow object when it has none, and loses it when this layer
            // has none.
            ATarget.SetShadow(std::make_unique<TLLayerShadow>());
        }
        shadow->CopyTo(*ATarget.Shadow());
    } else {
        ATarget.SetShadow(nullptr);
    }
}

void TLayer::Clear() {
    LoadResources();
    if (!IsNamed()) {
        SetName(QString());
    }
    SetTransparency(255);
    // Goes through the virtual Bitmap, so a subclass clears the bitmap that it really uses.
    Bitmap()->FreeImage();
    SetInvalidContent(true);
}

void TLayer::FreeResources() {
    // The dot calls the holder and not the bitmap, so a picture still waiting in the file is
    // cancelled rather than read just to be freed.
    FBitmap.FreeImage();
}

void TLayer::Invalidate(bool AFreeImage) {
    // Fields set while the record is read are no change and must not mark it modified.
    if (IsLoading()) {
        return;
    }
    FModified = true;
    if (AFreeImage) {
        FBitmap.FreeImage();
    }
    StorageInvalidate();
}

void TLayer::Update() {
    LoadResources();
    // A layer with content but no picture counts as modified, so that Bitmap renders it below.
    if (!Empty() && FBitmap->IsEmpty()) {
        Invalidate(true);
    }
    if (FModified) {
        Bitmap();
    }
}

void TLayer::WriteRecord(TStream& AStream, int32_t ABitmapFileType, bool AEmptyBitmap) {
    TObjectStorageWriter writer(AStream);
    // The order of the fields is the stored format and must match ReadRecord. Subclasses append
    // their own fields after these.
    writer.WriteString(Name());
    writer.WriteInteger(Left());
    writer.WriteInteger(Top());
    writer.WriteInteger(Right());
    writer.WriteInteger(Bottom());
    writer.WriteInteger(Width());
    writer.WriteInteger(Height());
    writer.WriteInteger(Rotation());
    writer.WriteTAlphaColor(AlphaColor());
    writer.WriteInteger(Transparency());
    writer.WriteInteger(RenderOperation());
    WriteTIEBitmap(AStream, AEmptyBitmap ? nullptr : FBitmap.get(), ABitmapFileType);
    writer.WriteInteger(static_cast<int32_t>(Flags()));
    writer.WriteInteger(ObjectNumberOf(FStorage, Shadow()));
    writer.WriteBoolean(Modified());
}

void TLayer::ReadRecord(TStream& AStream, int AVersion) {
    // Checked before any field is read, so a record of another layout leaves the layer untouched.
    if (AVersion != kRecordVersion) {
        throw Exception(QStringLiteral("ObjectVersion %1 Invalid").arg(AVersion));
    }
    TObjectStorageReader reader(AStream);
    FName = reader.ReadString();
    FLeft = reader.ReadInteger();
    FTop = reader.ReadInteger();
    FRight = reader.ReadInteger();
    FBottom = reader.ReadInteger();
    FWidth = reader.ReadInteger();
    FHeight = reader.ReadInteger();
    FRotation = NormalizeAngle(reader.ReadInteger());
    FAlphaColor = reader.ReadTAlphaColor();
    FTransparency = reader.ReadInteger();
    FRenderOperation = static_cast<TIERenderOperation>(reader.ReadInteger());
    // Start of the picture field: two integers, the second being the byte count, then the data. A
    // field at 60 with 1000 bytes of data ends at 1068, so 1008 bytes are noted for later reading.
    const int64_t picture = AStream.Position();
    reader.ReadInteger();
    const int32_t size = reader.ReadInteger();
    // The size is used to move the stream, so a damaged value must be caught before that.
    if (size < 0 || size > AStream.Size() - AStream.Position()) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    // The picture comes from one of four places: decoded ahead, skipped in a preview, left in the
    // file for later, or read now. Each way must leave the stream just behind the field, where the
    // flags begin.
    if (std::unique_ptr<TIEBitmap> ahead = TLayerPicturesAhead::Take(this, AStream.Size())) {
        FBitmap = std::move(ahead);
        AStream.Seek(size, TSeekOrigin::soCurrent);
    } else if (FStorage != nullptr && FStorage->Preview()) {
        // A preview reads no pictures: the field is passed over.
        AStream.Seek(size, TSeekOrigin::soCurrent);
    } else if (const int64_t record = FStorage != nullptr ? FStorage->RecordFilePosition(AStream) : -1;
               record >= 0 && size > 0) {
        // The picture stays in the file until it is used: the box, flags and name are read without it.
        FBitmap.Defer(*FStorage, record + picture, AStream.Position() + size - picture);
        AStream.Seek(size, TSeekOrigin::soCurrent);
    } else {
        // Back to the start of the field, because ReadTIEBitmap reads the two integers itself.
        AStream.SetPosition(picture);
        ReadTIEBitmap(AStream, *FBitmap);
    }
    FFlags = static_cast<TLayerFlags>(reader.ReadInteger());
    // Number 0 gives no shadow. An object of another class raises an error.
    FShadow = ObjectRefAs<TLayerShadow>(FStorage, reader.ReadInteger());
    if (FShadow != nullptr) {
        FShadow->SetParent(this);
    }
    FModified = reader.ReadBoolean();
    // The picture just read (another release's, after an undo or redo) has no render geometry yet: the
    // geometry of the picture it replaced must not place it. Its next drawing works the geometry out.
    xSrc = 0;
    ySrc = 0;
    dxSrc = 0;
    dySrc = 0;
    FBoundsRectF = QRectF();
}

// ---- TLayerList

TLayerList::~TLayerList() {
    // Without a store the list itself must free its layers. After Free the list is already empty,
    // and a second Clear finds nothing to do.
    if (FStorage == nullptr) {
        BeforeFree();
    }
}

void TLayerList::BeforeFree() {
    Clear();
}

void TLayerList::CheckIndex(int AIndex) const {
    if (AIndex < 0 || AIndex >= static_cast<int>(FList.size())) {
        RaiseListIndexError(AIndex);
    }
}

int TLayerList::Count() {
    LoadResources();
    return static_cast<int>(FList.size());
}

TLayer* TLayerList::Get(int AIndex) {
    LoadResources();
    CheckIndex(AIndex);
    TLayer* layer = FList[static_cast<size_t>(AIndex)];
    if (layer != nullptr) {
        // Each access renews the link to the sheet, which spares TLayer::Parent its search.
        layer->SetParent(FParent);
    }
    return layer;
}

void TLayerList::Put(int AIndex, TLayer* AItem) {
    LoadResources();
    CheckIndex(AIndex);
    if (FList[static_cast<size_t>(AIndex)] != AItem) {
        // The replaced layer is not freed; the caller has to look after it.
        FList[static_cast<size_t>(AIndex)] = AItem;
        StorageInvalidate();
    }
}

// The list runs from bottom to top in three bands: masks and backgrounds, ordinary layers, layers
// that stay on top. For mask, background, photo, text, top layer the results are 2 and 4.
// lyStayOnBottom alone does not place a layer in the bottom band.
void TLayerList::GetBands(int& ABottomEnd, int& ATopStart) {
    LoadResources();
    ABottomEnd = 0;
    ATopStart = static_cast<int>(FList.size());
    for (int i = 0; i < static_cast<int>(FList.size()); ++i) {
        TLayer* layer = FList[static_cast<size_t>(i)];
        if (layer == nullptr) {
            continue;
        }
        const TLayerFlags flags = layer->Flags();
        if (((flags & lyMask) != 0 && (flags & lyStayOnTop) == 0) || (flags & lyBackground) != 0) {
            ABottomEnd = i + 1;
        } else if ((flags & lyStayOnTop) != 0) {
            ATopStart = i;
            break;
        }
    }
}

int TLayerList::Add(TLayer* AItem) {
    LoadResources();
    int index;
    // During a load the stored order counts, so a layer is appended as it comes.
    if (IsLoading() || AItem->StayOnTop() || FList.empty()) {
        index = static_cast<int>(FList.size());
    } else {
        int bottomEnd, topStart;
        GetBands(bottomEnd, topStart);
        if ((AItem->Flags() & lyMask) != 0) {
            // A mask goes below everything else, a background to the end of the bottom band, and
            // an ordinary layer just under the first one that stays on top.
            index = 0;
        } else if (AItem->Background()) {
            index = bottomEnd;
        } else {
            index = topStart;
        }
    }
    FList.insert(FList.begin() + index, AItem);
    StorageInvalidate();
    return index;
}

void TLayerList::Insert(int AIndex, TLayer* ALayer) {
    LoadResources();
    int index;
    if (ALayer->StayOnTop() || FList.empty()) {
        index = static_cast<int>(FList.size());
    } else {
        int bottomEnd, topStart;
        GetBands(bottomEnd, topStart);
        // An ordinary layer stays within the middle band: with bounds 2 and 4, index 0 becomes 2
        // and index 9 becomes 4. The bounds are in order, since GetBands stops at the first top
        // layer.
        index = std::clamp(AIndex, bottomEnd, topStart);
        if ((ALayer->Flags() & lyMask) != 0) {
            index = 0;
        } else if (ALayer->Background()) {
            index = bottomEnd;
        }
    }
    FList.insert(FList.begin() + index, ALayer);
    StorageInvalidate();
}

// Takes the layer out without freeing it, so the caller owns it from then on. A layer that is not
// in the list gives nil.
TLayer* TLayerList::Extract(TLayer* AItem) {
    LoadResources();
    TLayer* result = nullptr;
    auto it = std::find(FList.begin(), FList.end(), AItem);
    if (it != FList.end()) {
        result = *it;
        FList.erase(it);
    }
    StorageInvalidate();
    return result;
}

void TLayerList::Exchange(int AIndex1, int AIndex2) {
    LoadResources();
    CheckIndex(AIndex1);
    CheckIndex(AIndex2);
    // The bands are not checked here; the caller is responsible for the resulting order.
    std::swap(FList[static_cast<size_t>(AIndex1)], FList[static_cast<size_t>(AIndex2)]);
    StorageInvalidate();
}

int TLayerList::IndexOf(TLayer* AItem) {
    return IndexOfItem(AItem, false);
}

int TLayerList::IndexOfItem(TLayer* AItem, bool AFromEnd) {
    LoadResources();
    const int n = static_cast<int>(FList.size());
    for (int k = 0; k < n; ++k) {
        // Counting from the end finds the last place of a layer, otherwise the first.
        const int i = AFromEnd ? n - 1 - k : k;
        if (FList[static_cast<size_t>(i)] == AItem) {
            return i;
        }
    }
    return -1;
}

std::vector<TLayer*> TLayerList::Find(const QStringList& ANames, TLayerFlags AFlags) const {
    std::vector<TLayer*> result;
    for (TLayer* layer : FList) {
        // A layer must have every flag asked for; with no flags given, each layer qualifies. Names
        // are compared without regard to case.
        if (layer == nullptr || (layer->Flags() & AFlags) != AFlags) {
            continue;
        }
        const QString name = layer->Name();
        if (std::any_of(ANames.begin(), ANames.end(),
                        [&](const QString& n) { return AnsiSameText(n, name); })) {
            result.push_back(layer);
        }
    }
    return result;
}

TLayer* TLayerList::FindFirst(const QStringList& ANames, TLayerFlags AFlags) const {
    const std::vector<TLayer*> found = Find(ANames, AFlags);
    return found.empty() ? nullptr : found.front();
}

void TLayerList::Clear() {
    LoadResources();
    // The list owns its layers, so clearing frees them along with the entries.
    FreeListItems(FStorage, FList);
    StorageInvalidate();
}

void TLayerList::Pack() {
    LoadResources();
    if (PackList(FList)) {
        StorageInvalidate();
    }
}

void TLayerList::FreeResources() {
    // A list that is not loaded has no layers in memory to release, and loading it for that would
    // be wasted work.
    if (FStorage == nullptr || !FStorage->ObjectExists(this) || !FStorage->IsLoaded(this)) {
        return;
    }
    for (TLayer* layer : FList) {
        if (layer != nullptr && FStorage->ObjectExists(layer)) {
            // Only the layers' loaded data is released; the layers stay in the list and load again
            // when next used.
            FStorage->FreeResources(layer);
        }
    }
}

void TLayerList::WriteRecord(TStream& AStream) {
    LoadResources();
    WriteObjectList(FStorage, FList, AStream);
}

void TLayerList::ReadRecord(TStream& AStream, int) {
    // Layers present both before and after the read keep their objects, so pointers to them stay
    // valid. Layers missing from the record are freed.
    MergeStoredList(FStorage, FList, AStream);
}

}  // namespace brv
