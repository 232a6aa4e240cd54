/*
 * Draws an album box that shows a photo, optionally cut to shape and decorated by a mask, and
 * keeps the trim, rotation and colour settings that go into the drawing. RenderToBitmap is the
 * main path: RenderRects works out the geometry, Drawing copies the settings into a TPhotoDrawing,
 * PaintPhoto fills FBitmap, and ApplyMask and PlaceInCanvas finish it before the base class draws
 * it to the target. A JPEG still unloaded in the storage can be decoded at reduced size for one
 * drawing, and PlanDecodeAhead with TPhotoDecodeAhead::Decode can do that work beforehand. One
 * renderer is shared between boxes, so it is used under FrameRenderLock and must let go of a photo
 * before that photo is freed. Each finished render also refreshes the low resolution grade and the
 * flag for a crop that reaches beyond the photo.
 */
#include "album/Album.Layers.FrameBox.h"

#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.Internal.h"
#include "album/Errors.h"
#include "album/FrameRender.h"
#include "catalog/Layout.Layers.h"
#include "core/ObjectStorage.Types.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEIOParams.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Math.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace brv {

using namespace albumrecords;

namespace {

int RoundI(double AValue) {
    return static_cast<int>(Round(AValue));
}

// Rounds the four edges, not the size, so rectangles that share an edge still share it afterwards.
// The width can therefore differ from the rounded width: edges 0.4 and 10.6 become 0 and 11, 11
// wide for a true 10.2.
TRect RoundRect(const QRectF& ARect) {
    return {RoundI(ARect.left()), RoundI(ARect.top()), RoundI(ARect.right()), RoundI(ARect.bottom())};
}

QRectF ScaledRect(const TRect& ARect, double sx, double sy) {
    return QRectF(QPointF(ARect.Left * sx, ARect.Top * sy), QPointF(ARect.Right * sx, ARect.Bottom * sy))
        .normalized();
}

// Takes in the position of an empty rectangle too, whereas QRectF::united passes over a null one.
QRectF Union(const QRectF& a, const QRectF& b) {
    const double left = std::min(a.left(), b.left());
    const double top = std::min(a.top(), b.top());
    return QRectF(left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top);
}

}  // namespace

TFrameBox::TFrameBox() = default;

// A box without a storage owns its photo and mask and frees them here; with a storage they are
// left alone. The shared renderer has to drop its pointer to the photo before the delete.
TFrameBox::~TFrameBox() {
    if (FStorage == nullptr) {
        ReleaseSharedFrame(FFrame);
        delete FFrame;
        if (FMask != nullptr) {
            TAlbumObject::Free(FMask);
        }
    }
}

// Releases both objects ahead of the base class's own clean-up. ReleaseObject sets the fields to
// null, so the destructor finds nothing left to delete.
void TFrameBox::BeforeFree() {
    ReleaseObject(FFrame);
    ReleaseObject(FMask);
    TLayer::BeforeFree();
}

void TFrameBox::ReleaseObject(TStoredObject* AObject) {
    if (AObject == nullptr) {
        return;
    }
    // The order renderer may be painting this photo on its thread: the shared renderer lets go of it under
    // its lock before the photo is freed.
    if (AObject == FFrame) {
        ReleaseSharedFrame(FFrame);
    }
    // Which field held the object is noted before the base class releases it, because the pointer
    // is not to be used afterwards. Clearing the field keeps a dangling pointer out of it; an
    // object that is neither photo nor mask, such as the unused copy in ExchangeFrame, changes no
    // field.
    const bool frame = AObject == FFrame;
    const bool mask = AObject == FMask;
    TLayer::ReleaseObject(AObject);
    if (frame) {
        FFrame = nullptr;
    }
    if (mask) {
        FMask = nullptr;
    }
}

// ---- Properties

TLayerImage* TFrameBox::Frame() {
    LoadResources();
    // This goes through LoadOwnedObject, so code that only asks whether there is a photo uses
    // Empty() or FFrame instead and leaves an unloaded photo unloaded.
    LoadOwnedObject(FFrame);
    return FFrame;
}

// Puts AValue in place of the present photo, which is released first. Passing the photo already
// held does nothing at all, so a box that is already empty does not get its trim and flags reset
// by SetFrame(nullptr).
void TFrameBox::SetFrame(TLayerImage* AValue) {
    LoadResources();
    if (AValue == FFrame) {
        return;
    }
    ReleaseObject(FFrame);
    FFrame = AValue;
    // While a record is being loaded only the pointer changes; the name and the other fields come
    // from the record and must not be reset.
    if (IsLoading()) {
        return;
    }
    if (AValue == nullptr) {
        // When IsNamed() is false the name goes with the photo, as it does in AssignFrame and
        // ExchangeFrame, so it is emptied together with it.
        if (!IsNamed()) {
            SetName(QString());
        }
        // These values describe the photo that has just gone. They are written straight to the
        // fields because the single Invalidate below covers them all.
        FTrim = TRect();
        FFrameRotation = 0;
        FRequestImageEnhancement = 0;
        FLowResInfo = 0;
        FTrimInfo = false;
        SetInvalidContent(true);
    }
    Invalidate(true);
}

TFrameBoxMask* TFrameBox::Mask() {
    LoadResources();
    return FMask;
}

void TFrameBox::SetMask(TFrameBoxMask* AValue) {
    LoadResources();
    if (AValue == FMask) {
        return;
    }
    ReleaseObject(FMask);
    FMask = AValue;
    if (IsLoading()) {
        return;
    }
    // A mask takes the place of border and box colour: the border drops to 0 and the colour to
    // opaque white. A border set earlier is lost here, so code that wants both has to set the
    // border after the mask. Removing a mask leaves the two values as they are.
    if (AValue != nullptr) {
        FBorder = 0;
        FAlphaColor = 0xFFFFFFFF;
    }
    Invalidate(true);
}

// Covers the properties that need no rule of their own beyond loading before a read. The generated
// setters do not limit the value; ranges are applied by the correction methods further down, such
// as SetColorCorrection.
#define BRV_FRAME_PROPERTY(Type, Name, Field) \
    Type TFrameBox::Name() {                  \
        LoadResources();                      \
        return Field;                         \
    }                                         \
    void TFrameBox::Set##Name(Type AValue) {  \
        SetPictureField(Field, AValue);       \
    }
BRV_FRAME_PROPERTY(int, Border, FBorder)
BRV_FRAME_PROPERTY(bool, FrameAutoRotate, FFrameAutoRotate)
BRV_FRAME_PROPERTY(int, Red, FRed)
BRV_FRAME_PROPERTY(int, Green, FGreen)
BRV_FRAME_PROPERTY(int, Blue, FBlue)
BRV_FRAME_PROPERTY(int, Contrast, FContrast)
BRV_FRAME_PROPERTY(int, Saturation, FSaturation)
BRV_FRAME_PROPERTY(bool, Monocrome, FMonocrome)
BRV_FRAME_PROPERTY(bool, Negative, FNegative)
#undef BRV_FRAME_PROPERTY

int TFrameBox::ImageFillFlag() {
    LoadResources();
    return FImageFillFlag;
}

void TFrameBox::SetImageFillFlag(int AValue) {
    if (AValue != FImageFillFlag) {
        FImageFillFlag = AValue;
        Invalidate(true);
    }
}

TRect TFrameBox::Trim() {
    return PhotoBound(FTrim);
}

void TFrameBox::SetTrim(const TRect& AValue) {
    // The result is not used: PhotoBound is run on the field first, so that whatever it does to
    // the old value is done before the new one is stored.
    PhotoBound(FTrim);
    SetPictureField(FTrim, AValue);
}

int TFrameBox::FrameRotation() {
    return PhotoBound(FFrameRotation);
}

void TFrameBox::SetFrameRotation(int AValue) {
    LoadResources();
    // Brings the angle into 0 to 359. The remainder keeps the sign of the dividend in C++, so 450
    // becomes 90 at once, while -90 stays -90 and needs the 360 added to become 270.
    AValue %= 360;
    if (AValue < 0) {
        AValue += 360;
    }
    if (FFrame == nullptr) {
        FFrameRotation = 0;
    }
    SetPictureField(FFrameRotation, AValue);
}

int TFrameBox::RequestImageEnhancement() {
    return PhotoBound(FRequestImageEnhancement);
}

void TFrameBox::SetRequestImageEnhancement(int AValue) {
    PhotoBound(FRequestImageEnhancement);
    SetPictureField(FRequestImageEnhancement, AValue);
}

int TFrameBox::LowResInfo() {
    return PhotoBound(FLowResInfo);
}

void TFrameBox::SetLowResInfo(int AValue) {
    PhotoBound(FLowResInfo);
    // The grade is a result of rendering and not an input to it, so only the storage is told of a
    // change. UpdateTrimAndLowResInfo calls this at the end of a render, where invalidating the
    // picture would ask for the same drawing again. SetTrimInfo works the same way.
    if (ChangeField(FLowResInfo, AValue)) {
        StorageInvalidate();
    }
}

bool TFrameBox::TrimInfo() {
    return PhotoBound(FTrimInfo);
}

void TFrameBox::SetTrimInfo(bool AValue) {
    PhotoBound(FTrimInfo);
    if (ChangeField(FTrimInfo, AValue)) {
        StorageInvalidate();
    }
}

bool TFrameBox::Empty() {
    LoadResources();
    return FFrame == nullptr;
}

void TFrameBox::SetAlphaColor(TAlphaColor AValue) {
    LoadResources();
    // With a mask the box colour stays opaque white, whatever the caller asks for.
    if (FMask != nullptr) {
        AValue = 0xFFFFFFFF;
    }
    if (AValue == FAlphaColor) {
        return;
    }
    FAlphaColor = AValue;
    // The colour shows only in the border or where the crop reaches past the photo. An empty box,
    // or one with border 0 and no such gap, looks the same in the new colour and gets
    // Invalidate(false); a border of 5 gives Invalidate(true).
    const bool hidden = Empty() || (FBorder == 0 && !FTrimInfo);
    Invalidate(!hidden);
}

TIEBitmap* TFrameBox::Bitmap() {
    return RenderOwnBitmap();
}

// ---- Loading and copying

bool TFrameBox::LoadFromFile(const QString& AFileName) {
    return LoadLayerPictureFile(*this, AFileName,
                                [this](TStream& AStream) { return LoadFromStream(AStream); });
}

bool TFrameBox::LoadFromStream(TStream& AStream) {
    LoadResources();
    // The new image is built before the old photo is touched, so a stream that cannot be read
    // returns false and leaves the box as it was.
    TLayerImage* image = NewLayerImageFromStream(FStorage, AStream);
    if (image == nullptr) {
        return false;
    }
    SetFrame(image);
    return true;
}

// Copies from another box. The photo and mask are set before the trim, rotation and the rest,
// because SetFrame(nullptr) resets those values. For another kind of layer only the base class's
// part is taken over.
void TFrameBox::Assign(TLayer& ASource) {
    TLayer::Assign(ASource);
    auto* source = dynamic_cast<TFrameBox*>(&ASource);
    if (source == nullptr) {
        return;
    }
    SetBorder(source->Border());
    if (TLayerImage* photo = source->Frame()) {
        // The photo is copied out of the source's storage into this box's own, so the two boxes do
        // not share one object.
        SetFrame(CopyLayerImage(FStorage, *photo, source->Storage()));
        SetRequestImageEnhancement(source->RequestImageEnhancement());
    } else {
        SetFrame(nullptr);
        SetRequestImageEnhancement(0);
    }
    if (TFrameBoxMask* mask = source->Mask()) {
        TFrameBoxMask* copy = Create<TFrameBoxMask>(FOwner);
        copy->Assign(*mask);
        SetMask(copy);
    } else {
        SetMask(nullptr);
    }
    SetTrim(source->Trim());
    SetFrameAutoRotate(source->FrameAutoRotate());
    SetFrameRotation(source->FrameRotation());
    SetImageFillFlag(source->ImageFillFlag());
    SetRed(source->Red());
    SetGreen(source->Green());
    SetBlue(source->Blue());
    SetContrast(source->Contrast());
    SetSaturation(source->Saturation());
    SetMonocrome(source->Monocrome());
    SetNegative(source->Negative());
}

void TFrameBox::Assign(TLLayer& ASource) {
    TLayer::Assign(ASource);
    auto* source = dynamic_cast<TLFrameBox*>(&ASource);
    if (source == nullptr) {
        return;
    }
    SetBorder(source->Border);
    // A template photo or mask without bytes is the catalogue file of its name; descriptions (".xml") and
    // pattern containers are no photos.
    if (LoadCataloguePicture(source->Frame(), source->Name(), [](const QString& AFileName, int32_t AFormat) {
            return !AFileName.endsWith(QStringLiteral(".xml")) && AFormat != 0 && AFormat != ioPATT;
        })) {
        SetInvalidContent(source->InvalidContent() || source->Empty());
    }
    // A template whose photo has no bytes, or bytes that cannot be read, leaves the box without a
    // photo; the null test has to come before the stream is dereferenced.
    TMemoryStream* photo = source->Frame().Stream();
    if (photo == nullptr || !LoadFromStream(*photo)) {
        SetFrame(nullptr);
    }
    // The mask is looked up in the catalogue by its own file name, the photo above by the name of
    // the layer.
    LoadCataloguePicture(source->Mask(), source->Mask().FileName());
    if (source->Mask().Empty()) {
        SetMask(nullptr);
    } else {
        TFrameBoxMask* mask = Create<TFrameBoxMask>(FOwner);
        mask->Assign(source->Mask());
        SetMask(mask);
    }
    SetTrim(source->Trim);
    SetFrameAutoRotate(source->AutoRotate);
    SetFrameRotation(source->ImageRotation());
    SetImageFillFlag(source->ImageFillFlag);
    SetRed(source->Red);
    SetGreen(source->Green);
    SetBlue(source->Blue);
    SetContrast(source->Contrast);
    SetSaturation(source->Saturation);
    SetMonocrome(source->Monocrome);
    SetNegative(source->Negative);
    SetRequestImageEnhancement(0);
}

// Adds only the border and the colour settings to the template layer; photo, mask, trim, rotation
// and fill flag are not set here.
void TFrameBox::CopyTo(TLLayer& ATarget) {
    TLayer::CopyTo(ATarget);
    auto* target = dynamic_cast<TLFrameBox*>(&ATarget);
    if (target == nullptr) {
        return;
    }
    target->Border = Border();
    target->Red = Red();
    target->Green = Green();
    target->Blue = Blue();
    target->Contrast = Contrast();
    target->Saturation = Saturation();
    target->Monocrome = Monocrome();
    target->Negative = Negative();
}

void TFrameBox::Clear() {
    TLayer::Clear();
    SetFrame(nullptr);
    // The values below are reset one by one although SetFrame(nullptr) clears some of them,
    // because that call returns early for a box that already has no photo.
    SetMask(nullptr);
    SetBorder(0);
    SetFrameRotation(0);
    SetTrim(TRect());
    SetRed(0);
    SetGreen(0);
    SetBlue(0);
    SetContrast(0);
    SetSaturation(0);
    SetMonocrome(false);
    SetNegative(false);
    SetRequestImageEnhancement(0);
    SetInvalidContent(true);
}

// Drops the loaded data but keeps the objects and pointers, so Frame() can load the photo again.
// Without a storage there is nothing to load it from, and nothing is freed.
void TFrameBox::FreeResources() {
    TLayer::FreeResources();
    if (FStorage == nullptr) {
        return;
    }
    if (FFrame != nullptr && FStorage->ObjectExists(FFrame)) {
        // Not while the shared renderer may still read the pixels.
        std::lock_guard lock(FrameRenderLock());
        FStorage->FreeResources(FFrame);
    }
    // No lock is needed for the mask: the shared renderer is given the photo only, and ApplyMask
    // works on the mask by itself.
    if (FMask != nullptr && FStorage->ObjectExists(FMask)) {
        FStorage->FreeResources(FMask);
    }
}

// Takes over the other box's photo with what belongs to it: trim, rotation, enhancement request,
// invalid flag and, where the name follows the photo, the name. Border, mask and colour settings
// stay those of this box. An exception in any step is turned into false.
bool TFrameBox::AssignFrame(TFrameBox* ALayer) {
    try {
        TLayerImage* photo = ALayer->Frame();
        SetFrame(photo != nullptr ? CopyLayerImage(FStorage, *photo, ALayer->Storage()) : nullptr);
        if (!IsNamed()) {
            // A name of the source's own is not passed on; this box's name is then left empty.
            SetName(ALayer->IsNamed() ? QString() : ALayer->Name());
        }
        FTrim = ALayer->Trim();
        FFrameRotation = ALayer->FrameRotation();
        SetRequestImageEnhancement(ALayer->RequestImageEnhancement());
        SetInvalidContent(ALayer->InvalidContent());
        Invalidate(true);
        return true;
    } catch (...) {
        return false;
    }
}

// Swaps the photos of two boxes. This box's photo is copied and its values are noted first, since
// AssignFrame then overwrites them with those of the other box.
bool TFrameBox::ExchangeFrame(TFrameBox* ALayer) {
    try {
        TLayerImage* photo = Frame();
        // The copy is made in the other box's storage, where it is to end up, and is null when
        // this box has no photo.
        TLayerImage* copy = photo != nullptr ? CopyLayerImage(ALayer->Storage(), *photo, FStorage) : nullptr;
        const QString name = IsNamed() ? QString() : Name();
        const TRect trim = Trim();
        const int rotation = FrameRotation();
        const bool invalid = InvalidContent();
        if (!AssignFrame(ALayer)) {
            // The copy is in neither box's field at this point, so nothing else would release it.
            // A null copy is accepted.
            ReleaseObject(copy);
            return false;
        }
        // The photo goes in before trim and rotation, because setting a null photo resets both.
        ALayer->SetFrame(copy);
        if (!ALayer->IsNamed()) {
            ALayer->SetName(name);
        }
        ALayer->SetTrim(trim);
        ALayer->SetFrameRotation(rotation);
        ALayer->SetInvalidContent(invalid);
        return true;
    } catch (...) {
        return false;
    }
}

bool TFrameBox::AssignMask(const QString& AFileName) {
    if (Mask() == nullptr) {
        // SetMask also clears the border and sets the box colour to white, so a box that gets its
        // first mask here loses both even if the load below fails.
        SetMask(Create<TFrameBoxMask>(FStorage));
    }
    try {
        FMask->LoadFromFile(AFileName);
        FMask->Width();  // decodes the new release now, so that a bad file fails here
    } catch (...) {
        // The file was loaded into the mask object itself, so a failure removes the mask
        // altogether, including one the box had before.
        SetMask(nullptr);
        return false;
    }
    Invalidate(true);
    Update();
    return true;
}

// Adds steps to the present values and keeps each channel within -100 to 100. What is cut off is
// not remembered: from 90, a step of +20 gives 100, and -20 after that gives 80.
void TFrameBox::SetColorCorrection(int r, int g, int b) {
    SetRed(std::clamp(Red() + r, -100, 100));
    SetGreen(std::clamp(Green() + g, -100, 100));
    SetBlue(std::clamp(Blue() + b, -100, 100));
}

void TFrameBox::SetContrastCorrection(int AValue) {
    // Contrast and saturation keep to -50 to 50, half the range of the colour channels.
    SetContrast(std::clamp(Contrast() + AValue, -50, 50));
}

void TFrameBox::SetSaturationCorrection(int AValue) {
    SetSaturation(std::clamp(Saturation() + AValue, -50, 50));
}

void TFrameBox::Fit(const TRect& ARect, int AThreshold) {
    const int rotation = Rotation();
    const int frameRotation = FrameRotation();
    TLayerImage* photo = Frame();
    // Only quarter turns leave the photo with upright sides whose ratio can be fitted; at other
    // angles, or without a usable photo, the base class fits the box by its own rules.
    if (rotation % 90 != 0 || frameRotation % 90 != 0 || photo == nullptr || photo->IsEmpty()) {
        TLayer::Fit(ARect, AThreshold);
        return;
    }
    int w = photo->Width();
    int h = photo->Height();
    // The turns of box and photo add up. A 4000 x 3000 photo in a box turned by 90 counts as 3000
    // x 4000; if the photo is turned by 90 as well, the sum is 180 and the sides stay as they are.
    if ((rotation + frameRotation) % 180 != 0) {
        std::swap(w, h);
    }
    TLayer::Fit(ARect, w, h, AThreshold);
}

// ---- Rendering

void TFrameBox::PrepareRender(int a, int b) {
    // Takes the size a x b of the box as drawn and sets the geometry for it: FLayerRectF,
    // FMaskRectF and FFrameRectF for the box, mask image and photo window before turning, then
    // FBoundsRectF for everything drawn. RenderRects rounds the results.
    LoadResources();
    double s, c;
    AngleSinCos(Rotation(), true, s, c);
    const double width = Width();
    const double height = Height();
    const int w = RoundI(UnturnedExtent(a, s, c, width, height));
    const int h = RoundI(UnturnedExtent(b, s, c, height, width));
    FLayerRectF = FMaskRectF = FFrameRectF = QRectF(0, 0, w, h);
    TFrameBoxMask* mask = Mask();
    const TRect maskBounds = mask != nullptr ? mask->BoundsRect() : TRect();
    // Without a usable mask the three rectangles stay the plain box and the base class finds the
    // bounds. The test also keeps the divisions below away from zero.
    if (maskBounds.Width() <= 0 || maskBounds.Height() <= 0) {
        PrepareRenderBounds(a, b);
        return;
    }
    // The scale fits the mask's bounds, not its whole image, to the box. Bounds of (100, 50, 600,
    // 450) in a 600 x 500 image and a box of 250 x 200 give 0.5 both ways: the mask image becomes
    // 300 x 250 with the box part at (50, 25, 300, 225).
    const double sx = double(w) / maskBounds.Width();
    const double sy = double(h) / maskBounds.Height();
    FMaskRectF = ScaledRect(TRect(0, 0, mask->Width(), mask->Height()), sx, sy);
    FLayerRectF = ScaledRect(maskBounds, sx, sy);
    FFrameRectF = ScaledRect(mask->FrameRect(), sx, sy);
    // The mask image placed with the box part on the render centre, turned about it: a decoration that
    // overhangs the box widens the render bounds.
    const QPointF centre(a / 2.0, b / 2.0);
    // Moves the mask so that its box part sits on the centre of the render. In the example above
    // the box part is centred at (175, 125) and the image at (150, 125), so with a render centre
    // of (125, 100) the mask centre lands on (100, 100).
    const QPointF maskCentre = FMaskRectF.center() + (centre - FLayerRectF.center());
    const double dx = maskCentre.x() - centre.x();
    const double dy = maskCentre.y() - centre.y();
    // Turns the offset between the centres with the box: for s = 1 and c = 0 an offset of (-25, 0)
    // becomes (0, 25).
    const QPointF turned(centre.x() + dx * c + dy * s, centre.y() + dy * c - dx * s);
    // Width and height of the upright rectangle that encloses the turned mask image; 300 x 250 at
    // a quarter turn needs 250 x 300.
    const double tw = std::abs(FMaskRectF.width() * c) + std::abs(FMaskRectF.height() * s);
    const double th = std::abs(FMaskRectF.width() * s) + std::abs(FMaskRectF.height() * c);
    xSrc = 0;
    ySrc = 0;
    dxSrc = a;
    dySrc = b;
    FBoundsRectF = Union(QRectF(0, 0, a, b), QRectF(turned.x() - tw / 2, turned.y() - th / 2, tw, th));
    TLayerShadow* shadow = Shadow();
    if (shadow != nullptr && shadow->Visible()) {
        // The shadow is given the bounds already widened by the mask, so this has to come after
        // the union above; the shadow's own rectangle then widens them once more.
        shadow->Synchronize(RoundRect(FBoundsRectF));
        const TRect r = shadow->BoundRect();
        if (!r.IsEmpty()) {
            FBoundsRectF = Union(FBoundsRectF, QRectF(r.Left, r.Top, r.Width(), r.Height()));
        }
    }
    // The bounds are measured from the corner of the box, so an overhang makes them negative. In
    // the unturned example they start at (-50, -25), and the box begins 50 to the right and 25
    // down in the finished picture.
    xSrc = -RoundI(FBoundsRectF.left());
    ySrc = -RoundI(FBoundsRectF.top());
}

TPhotoDecodeAhead::TPhotoDecodeAhead() = default;
TPhotoDecodeAhead::~TPhotoDecodeAhead() = default;

// Fills File, Picture and Drawn in turn, each from the one before, using the plan's own copies and
// never the box. Any stage may stay empty: ReduceKeptPhoto takes what is there, and the box makes
// the rest itself.
void TPhotoDecodeAhead::Decode() {
    if (File == nullptr && Source != nullptr) {
        File = ReadKeptFile(*Source);
        Source.reset();
    }
    if (File == nullptr) {
        return;  // the box reads and decodes the photo itself
    }
    auto picture = std::make_unique<TIEBitmap>();
    try {
        int32_t format = Format;
        if (LoadBitmapFromStream(*picture, *File, OutputProfile, format, Reduction)) {
            // Handed over only after a successful decode, so a half-decoded bitmap never shows up
            // in Picture; Drawn below is treated alike.
            Picture = std::move(picture);
        }
    } catch (const Exception&) {
        // The drawing decodes the file itself and reports what is wrong with it.
    }
    // A reduction of n divides the sides by 2 to the power n, rounded up: width 4001 at reduction
    // 2 gives (4001 + 3) / 4 = 1001. A picture of another size was not reduced as planned and is
    // not drawn from; ReduceKeptPhoto makes the same check.
    const int scale = 1 << Reduction;
    if (!Drawing || Picture == nullptr || Picture->Width() != (Width + scale - 1) / scale ||
        Picture->Height() != (Height + scale - 1) / scale) {
        return;  // the box's drawing takes it from here
    }
    try {
        TFrameRender render;
        Drawing->Setup(render);
        // The full size goes along with the reduced picture because the trim is measured in pixels
        // of the full photo.
        render.SetReducedFrame(Picture.get(), Width, Height);
        if (Picture->PixelFormat() != ie24RGB) {
            Picture->SetPixelFormat(ie24RGB);
        }
        auto drawn = std::make_unique<TIEBitmap>();
        Drawing->Paint(*drawn, *Picture, render, true);
        Drawn = std::move(drawn);
    } catch (const Exception&) {
        // The box draws the photo itself.
    }
}

// Estimates the memory for the results from the plan alone, so it can be asked before Decode runs.
// A 4000 x 3000 photo at reduction 1 counts 2000 x 1500 x 3 = 9,000,000 bytes; a drawing with M
// and F of 1000 x 800 adds 3,200,000 and 4,800,000. The factors are widened to 64 bits before
// multiplying so that large sizes do not overflow.
uint64_t TPhotoDecodeAhead::Bytes() const {
    const int scale = 1 << Reduction;
    uint64_t bytes = uint64_t((Width + scale - 1) / scale) * uint64_t((Height + scale - 1) / scale) * 3;
    if (Drawing) {
        // The drawing's bitmap with its alpha channel, and the renderer's working bitmaps of about its size.
        bytes += uint64_t(std::max(0, Drawing->M.Width())) * uint64_t(std::max(0, Drawing->M.Height())) * 4 +
                 uint64_t(std::max(0, Drawing->F.Width())) * uint64_t(std::max(0, Drawing->F.Height())) * 6;
    }
    return bytes;
}

uint64_t TPhotoDecodeAhead::FileBytes() const {
    // The size is that of the file in memory once it is read, that of the unread source before,
    // and 0 when the plan has neither.
    return static_cast<uint64_t>(File != nullptr ? File->Size() : Source != nullptr ? Source->Size() : 0);
}

TFrameBox::TRenderRects TFrameBox::RenderRects(int dxDst, int dyDst) {
    // Comes before the sides are read, so that the sizes below are the settled ones.
    FixResizeLayer();
    const int boxWidth = Right() - Left();
    const int boxHeight = Bottom() - Top();
    // The render is never larger than the box itself: a box 800 wide shown at 1600 is rendered at
    // 800, and the enlargement is left to the final draw.
    PrepareRender(std::min(boxWidth, dxDst), std::min(boxHeight, dyDst));
    TRenderRects r;
    r.d = RoundRect(FBoundsRectF);
    // The border shrinks with the render: 10 in a box 800 wide is 5 when rendered at 400. A box
    // without width gets 0 in place of a division by zero.
    r.border = boxWidth > 0 ? RoundI(double(Border()) * dxSrc / boxWidth) : 0;
    r.M = RoundRect(FMaskRectF);
    r.F = RoundRect(FFrameRectF);
    // R2 is the part of the photo window that lies on the mask image, in the window's own
    // coordinates. With F = (20, -10, 220, 190) and M = (0, 0, 300, 150) the overlap is (20, 0,
    // 220, 150), and R2 becomes (0, 10, 200, 160).
    IntersectRect(r.R2, r.F, r.M);
    r.R2.Offset(-r.F.Left, -r.F.Top);
    return r;
}

// Gathers all that decides how the photo looks into a plain value. It can then be painted without
// the box, and compared with a drawing made ahead to see whether that one still fits.
TPhotoDrawing TFrameBox::Drawing(const TRenderRects& ARects, TResampleFilter AFilter, bool AAntiAlias) {
    TPhotoDrawing drawing;
    drawing.M = ARects.M;
    drawing.F = ARects.F;
    drawing.R2 = ARects.R2;
    drawing.Border = ARects.border;
    drawing.AlphaColor = AlphaColor();
    drawing.Trim = Trim();
    drawing.AutoRotate = FrameAutoRotate();
    drawing.Rotation = FrameRotation();
    drawing.ImageFillFlag = ImageFillFlag();
    drawing.Red = Red();
    drawing.Green = Green();
    drawing.Blue = Blue();
    drawing.Contrast = Contrast();
    drawing.Saturation = Saturation();
    drawing.Monocrome = Monocrome();
    drawing.Negative = Negative();
    drawing.Filter = AFilter;
    drawing.AntiAlias = AAntiAlias;
    return drawing;
}

// Passes on every setting except the photo; the caller adds it with SetFrame or SetReducedFrame.
// The renderer works at the size of the photo window F and draws its part R2.
void TPhotoDrawing::Setup(TFrameRender& ARender) const {
    ARender.SetWidth(F.Width());
    ARender.SetHeight(F.Height());
    ARender.SetAlphaColor(AlphaColor);
    ARender.SetBorder(Border);
    ARender.SetTrim(Trim);
    ARender.SetAutoRotate(AutoRotate);
    ARender.SetRotation(Rotation);
    ARender.SetImageFillFlag(ImageFillFlag);
    ARender.SetRed(Red);
    ARender.SetGreen(Green);
    ARender.SetBlue(Blue);
    ARender.SetContrast(Contrast);
    ARender.SetSaturation(Saturation);
    ARender.SetMonocrome(Monocrome);
    ARender.SetNegative(Negative);
    ARender.SetUpdRect(R2);
    ARender.SetResampleFilter(Filter);
    ARender.SetAntiAlias(AntiAlias);
}

// Puts the rendered photo into a bitmap of the mask image's size M. ARenderDone says that the
// renderer belongs to the caller alone and its result is not wanted afterwards, so its pixels may
// be taken away; the shared renderer is passed without it.
void TPhotoDrawing::Paint(TIEBitmap& ATarget, const TIEBitmap& APhoto, TFrameRender& ARender,
                          bool ARenderDone) const {
    if (ARenderDone && M == F) {
        ARender.SetDisposable(true);
        ARender.Paint();
        TIEBitmap* output = ARender.IEBitmap();
        // The pixels can be moved over only if the output is already the exact target: same size,
        // same origin, 24 bit and without alpha. Any difference falls through to the copying way
        // below.
        if (output != nullptr && !output->HasAlphaChannel() && output->PixelFormat() == ie24RGB &&
            F.Left + R2.Left == 0 && F.Top + R2.Top == 0 && R2 == TRect(0, 0, M.Width(), M.Height()) &&
            output->Width() == M.Width() && output->Height() == M.Height()) {
            ATarget.MovePixelsFrom(*output);
            ATarget.RemoveAlphaChannel();
            return;
        }
    }
    // Around the photo window the mask image leaves an area the photo does not reach; it starts
    // out fully transparent.
    if (M != F) {
        ATarget.Allocate(M.Width(), M.Height(), ie24RGB);
        ATarget.AlphaChannel()->Fill(0);
    } else {
        // The photo window is the whole bitmap: the render below writes every pixel.
        ATarget.AllocateForOverwrite(M.Width(), M.Height(), ie24RGB);
    }
    ARender.Paint();
    TIEBitmap* output = ARender.IEBitmap();
    // Leads from window coordinates back to the target. With the rectangles from the RenderRects
    // example, 20 + 0 = 20 and -10 + 10 = 0.
    const int x = F.Left + R2.Left;
    const int y = F.Top + R2.Top;
    if (output != nullptr && output->Width() < R2.Right) {
        // The adaptive placement renders narrower than the window: the rest shows the box colour.
        ATarget.FillRect(x, y, x + R2.Width() - 1, y + R2.Height() - 1, AlphaColorToColor(AlphaColor));
    }
    // Transparency is taken over only when the photo has it and the renderer kept it. Otherwise
    // the window is made opaque, since the alpha channel was filled with 0 above.
    if (APhoto.HasAlphaChannel() && output != nullptr && output->HasAlphaChannel()) {
        CopyRectInBands(*output->AlphaChannel(), *ATarget.AlphaChannel(), R2.Left, R2.Top, x, y, R2.Width(),
                        R2.Height());
    } else if (ATarget.HasAlphaChannel()) {
        ATarget.AlphaChannel()->FillRect(x, y, x + R2.Width(), y + R2.Height(), RGBToColor(255, 255, 255));
    }
    if (output != nullptr) {
        CopyRectInBands(*output, ATarget, R2.Left, R2.Top, x, y, R2.Width(), R2.Height());
    } else if (M == F) {
        // The bitmap was allocated without clearing and nothing was rendered into it, so it has to
        // be filled here.
        ATarget.Fill(0);
    }
}

// Looks only at the pointer and the storage and loads nothing, so LoadResources has to come first.
// False also covers a box with no photo or no storage.
bool TFrameBox::PhotoKeptUnloaded() {
    return FFrame != nullptr && FStorage != nullptr && FStorage->ObjectExists(FFrame) &&
           !FStorage->IsLoaded(FFrame);
}

std::unique_ptr<TMemoryStream> TFrameBox::KeptJpegFile(int& AWidth, int& AHeight) {
    std::unique_ptr<TStream> source = KeptJpegSource(AWidth, AHeight);
    return source != nullptr ? ReadKeptFile(*source) : nullptr;
}

// Returns the stored JPEG file, set to its start, along with the photo's full size. The result is
// null when the store gives no file, the photo is in another format, or its size cannot be read.
std::unique_ptr<TStream> TFrameBox::KeptJpegSource(int& AWidth, int& AHeight) {
    // The part of a JPEG file read for its size: the markers ahead of the picture, its metadata among them,
    // fit in it as cameras write them; a file whose markers reach further is read whole for it.
    constexpr int64_t kHeadBytes = 256 << 10;
    int32_t format = 0;
    std::unique_ptr<TStream> file = KeptLayerImageSource(FStorage, FFrame, format);
    if (file == nullptr || format != ioJPEG) {
        return nullptr;
    }
    bool known = false;
    // A file of up to 256 KB skips the detour and is read for its size directly below.
    if (file->Size() > kHeadBytes) {
        TMemoryStream head;
        head.SetSize(kHeadBytes);
        file->ReadBuffer(head.Memory(), kHeadBytes);
        head.SetPosition(0);
        try {
            known = PictureSizeFromStream(head, format, AWidth, AHeight);
        } catch (const Exception&) {
            known = false;  // cut before the markers end
        }
        file->SetPosition(0);
    }
    // Also reached when the head did not hold all the markers; the size is then looked for in the
    // complete file.
    if (!known && !PictureSizeFromStream(*file, format, AWidth, AHeight)) {
        return nullptr;
    }
    file->SetPosition(0);
    return file;
}

std::unique_ptr<TPhotoDecodeAhead> TFrameBox::PlanDecodeAhead(bool AWithDrawing, bool AReadInDecode) {
    LoadResources();
    // The own picture is drawn (RenderOwnBitmap) only when modified and not empty. A turned box is left to
    // its drawing: fixing its size once more here could move it.
    if (!FModified || Empty() || Rotation() != 0 || !PhotoKeptUnloaded()) {
        return nullptr;
    }
    auto plan = std::make_unique<TPhotoDecodeAhead>();
    // With AReadInDecode the reading is left to Decode as well, and only the size is fetched now;
    // otherwise the whole file is read here.
    if (AReadInDecode) {
        plan->Source = KeptJpegSource(plan->Width, plan->Height);
    } else {
        plan->File = KeptJpegFile(plan->Width, plan->Height);
    }
    if (plan->File == nullptr && plan->Source == nullptr) {
        return nullptr;
    }
    // Uses the size, filter and anti-aliasing of the box's own picture, since the finished drawing
    // is accepted later only if it equals the one the box asks for.
    const TRenderRects rects = RenderRects(Right() - Left(), Bottom() - Top());
    const TPhotoDrawing drawing = Drawing(rects, RenderFilter(), true);
    TFrameRender render;
    drawing.Setup(render);
    // The photo's size without a picture is enough for the renderer to tell how far the decoder
    // may reduce.
    render.SetReducedFrame(nullptr, plan->Width, plan->Height);
    plan->Reduction = render.PhotoReduction();
    // Serves only to recognise the photo later: a plan made for a photo that has since been
    // replaced is not used.
    plan->Photo = FFrame;
    plan->Format = ioJPEG;
    if (AWithDrawing) {
        plan->Drawing = drawing;
    }
    return plan;
}

void TFrameBox::SetDecodedAhead(std::unique_ptr<TPhotoDecodeAhead> ADecode) {
    // Holds one plan, and a new one replaces it. The next rendering of the box's own bitmap takes
    // it out, used or not.
    FDecodedAhead = std::move(ADecode);
}

// A photo reduced for one drawing: decoded from the JPEG file the store keeps, or taken from the decode ahead.
struct TFrameBox::TReducedPhoto {
    std::unique_ptr<TFrameRender> Render;  // draws from Picture; nil when no reduced picture serves
    TIEBitmap Own;                          // the reduced picture decoded here
    // By default this points into the same struct, so the struct is passed on by reference and
    // must not be copied.
    TIEBitmap* Picture = &Own;              // Own, or the picture decoded ahead
    std::unique_ptr<TIEBitmap> Drawn;       // the drawing made ahead, when it is this drawing
    int Width = 0;                          // the photo's full size
    int Height = 0;
};

// Tries to supply a reduced picture with a renderer set up for it. Success shows in
// AReduced.Render; when that is null, RenderToBitmap loads the whole photo through Frame().
void TFrameBox::ReduceKeptPhoto(TPhotoDecodeAhead* AAhead, const TPhotoDrawing& ADrawing, TReducedPhoto& AReduced) {
    std::unique_ptr<TMemoryStream> file;
    if (AAhead != nullptr && AAhead->Photo == FFrame && AAhead->File != nullptr) {
        // The file read for the decode ahead: the photo is read out of the store once.
        file = std::move(AAhead->File);
        file->SetPosition(0);
        AReduced.Width = AAhead->Width;
        AReduced.Height = AAhead->Height;
    } else {
        file = KeptJpegFile(AReduced.Width, AReduced.Height);
    }
    if (file == nullptr) {
        return;
    }
    AReduced.Render = std::make_unique<TFrameRender>();
    ADrawing.Setup(*AReduced.Render);
    AReduced.Render->SetReducedFrame(nullptr, AReduced.Width, AReduced.Height);
    const int reduction = AReduced.Render->PhotoReduction();
    const int scale = 1 << reduction;
    bool decoded = false;
    // The box may have changed since the plan was made. If it now allows another reduction than
    // planned, the picture is decoded afresh from the file.
    if (AAhead != nullptr && AAhead->Photo == FFrame && AAhead->Reduction == reduction &&
        AAhead->Width == AReduced.Width && AAhead->Height == AReduced.Height && AAhead->Picture != nullptr) {
        // The picture still belongs to AAhead, which therefore has to live until the painting is
        // over.
        AReduced.Picture = AAhead->Picture.get();  // the very decode below, made ahead
        decoded = true;
        if (AAhead->Drawn != nullptr && AAhead->Drawing == ADrawing) {
            AReduced.Drawn = std::move(AAhead->Drawn);  // and the very drawing below
        }
    } else {
        try {
            int32_t format = ioJPEG;
            // At reduction 0 a separate decode would save nothing, so the photo is loaded the
            // ordinary way.
            decoded = reduction > 0 && LoadBitmapFromStream(AReduced.Own, *file, OutputProfile, format, reduction);
        } catch (const Exception&) {
            decoded = false;  // the full load reports what is wrong with the file
        }
    }
    if (decoded && AReduced.Picture->Width() == (AReduced.Width + scale - 1) / scale &&
        AReduced.Picture->Height() == (AReduced.Height + scale - 1) / scale) {
        AReduced.Render->SetReducedFrame(AReduced.Picture, AReduced.Width, AReduced.Height);
    } else {
        // Everything is put back to the starting state, so that no finished drawing or partial
        // picture is used beside the fully loaded photo.
        AReduced.Render.reset();
        AReduced.Drawn.reset();
        AReduced.Own.FreeImage();
        AReduced.Picture = &AReduced.Own;
    }
}

void TFrameBox::PaintPhoto(const TPhotoDrawing& ADrawing, TIEBitmap& APhoto, TReducedPhoto& AReduced) {
    if (APhoto.PixelFormat() != ie24RGB) {
        APhoto.SetPixelFormat(ie24RGB);
    }
    // Three sources are tried, cheapest first: the drawing made ahead, the private renderer for
    // the reduced picture, and the shared renderer for the loaded photo.
    if (AReduced.Drawn != nullptr) {
        FBitmap->MovePixelsFrom(*AReduced.Drawn);
        if (AReduced.Drawn->HasAlphaChannel()) {
            // The alpha channel is handed over apart from the pixels. If the new drawing has none,
            // one left from an earlier render must go.
            FBitmap->ReplaceAlphaChannel(AReduced.Drawn->DetachAlphaChannel());
        } else {
            FBitmap->RemoveAlphaChannel();
        }
        AReduced.Drawn.reset();
    } else if (AReduced.Render) {
        ADrawing.Paint(*FBitmap, APhoto, *AReduced.Render, true);
    } else {
        // The lock covers settings, photo and painting together, because another thread could
        // otherwise change the shared renderer between them. The renderer still points to the
        // photo afterwards, which is why ReleaseObject makes it let go.
        std::lock_guard lock(FrameRenderLock());
        TFrameRender& render = SharedFrameRender();
        ADrawing.Setup(render);
        render.SetFrame(&APhoto);
        ADrawing.Paint(*FBitmap, APhoto, render);
    }
}

void TFrameBox::ApplyMask(const TRect& M, TResampleFilter AFilter) {
    TFrameBoxMask* mask = Mask();
    if (mask == nullptr) {
        return;
    }
    TIEBitmap* shape = mask->Alpha();
    if (shape != nullptr && !shape->IsEmpty() && !M.IsEmpty()) {
        // The shape is turned grey in a copy, so the mask's own image stays as it is, and is then
        // resampled to the size of M as the new alpha channel. It replaces the transparency the
        // photo brought along.
        TIEBitmap grey;
        grey.Assign(*shape);
        grey.RemoveAlphaChannel();
        grey.SetPixelFormat(ie8g);
        auto alpha = std::make_unique<TIEBitmap>(M.Width(), M.Height(), ie8g);
        ResampleBitmap(grey, *alpha, AFilter);
        alpha->SetFull(false);
        FBitmap->ReplaceAlphaChannel(std::move(alpha));
    }
    // The decoration is drawn last, over the already shaped photo and across the full size of M.
    TIEBitmap* decoration = mask->Bitmap();
    if (decoration != nullptr && !decoration->IsEmpty() && !M.IsEmpty()) {
        decoration->RenderToTIEBitmap(*FBitmap, 0, 0, M.Width(), M.Height(), 0, 0, decoration->Width(),
                                      decoration->Height(), true, false, 255, AFilter, ielNormal, 1.0,
                                      TRect(0, 0, M.Width() - 1, M.Height() - 1));
    }
}

void TFrameBox::PlaceInCanvas(const TRect& d, int ABoxWidth, int ABoxHeight, TResampleFilter AFilter) {
    // The bitmap is turned first and then placed in a canvas of the size of d, with the offsets
    // from PrepareRender making room for overhang and shadow.
    RotateBitmap(*FBitmap, AFilter != rfNone);
    TLayerShadow* shadow = Shadow();
    if (shadow != nullptr && shadow->Visible() && ABoxWidth > 0 && ABoxHeight > 0) {
        TLayerShadowParams params;
        // Shadow measures belong to the full box and shrink with the render: an offset of 20 in a
        // box 800 wide is 10 at 400. The radius keeps its fraction.
        params.OffsetX = RoundI(double(shadow->OffsetX()) * dxSrc / ABoxWidth);
        params.OffsetY = RoundI(double(shadow->OffsetY()) * dySrc / ABoxHeight);
        params.Radius = double(shadow->Radius()) * dxSrc / ABoxWidth;
        // Converts 0 to 255 into 0 to 100; 128 gives 50.
        params.Intensity = RoundI(shadow->Transparency() * 100.0 / 255);
        params.Color = AlphaColorRGBToColor(shadow->AlphaColor());
        PlaceInLayerCanvas(*FBitmap, d.Width(), d.Height(), xSrc, ySrc, &params);
    } else {
        PlaceInLayerCanvas(*FBitmap, d.Width(), d.Height(), xSrc, ySrc, nullptr);
    }
}

// Brings FBitmap up to date where needed and lets the base class draw it into ABitmap. An empty
// box or photo frees FBitmap first, so that no old picture shows.
void TFrameBox::RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst,
                               int dyDst, bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) {
    LoadResources();
    std::unique_ptr<TPhotoDecodeAhead> ahead;
    // Only the rendering of the box's own bitmap uses up the plan; a paint to some other target
    // leaves it for later.
    if (&ABitmap == FBitmap.get()) {
        ahead = std::move(FDecodedAhead);
    }
    const int boxWidth = Right() - Left();
    const int boxHeight = Bottom() - Top();
    auto drawCache = [&] {
        TLayer::RenderToBitmap(ABitmap, AROI, xDst, yDst, dxDst, dyDst, EnableAlpha, SolidBackground, Filter);
    };
    // FBitmap is still valid, so only the geometry is worked out again, for the full box size.
    if (!FModified) {
        PrepareRender(boxWidth, boxHeight);
        drawCache();
        return;
    }
    const TRenderRects rects = RenderRects(dxDst, dyDst);
    const TRect& d = rects.d;
    if (FFrame == nullptr) {
        FBitmap->FreeImage();
        drawCache();
        return;
    }
    const TPhotoDrawing drawing = Drawing(rects, Filter, &ABitmap == FBitmap.get() || Filter != rfNone);
    // A paint within 2 pixels of the last render size draws the bitmap it has.
    const auto nearCache = [&] {
        // Sizes 400 x 300 and 402 x 298 count as near, 403 x 300 does not. Rendering into the
        // box's own bitmap is excluded, or a change of settings would never get into it.
        return &ABitmap != FBitmap.get() && !FBitmap->IsEmpty() &&
               std::abs(d.Width() - FBitmap->Width()) < 3 && std::abs(d.Height() - FBitmap->Height()) < 3;
    };
    // Has to be asked before Frame(), which would load the photo and change the answer.
    const bool inMemory = !PhotoKeptUnloaded();
    if (!inMemory && nearCache()) {
        // The photo that drew the bitmap is not loaded again to draw it.
        drawCache();
        return;
    }
    // A photo the store keeps as an encoded JPEG and has not loaded is decoded for this picture alone,
    // reduced in the decoder as far as the picture allows; the photo object stays unloaded.
    TReducedPhoto reduced;
    if (!inMemory) {
        ReduceKeptPhoto(ahead.get(), drawing, reduced);
    }
    TIEBitmap* photo = reduced.Picture;
    int photoWidth = reduced.Width;
    int photoHeight = reduced.Height;
    if (!reduced.Render) {
        photo = Frame();
        if (photo == nullptr || photo->IsEmpty()) {
            FBitmap->FreeImage();
            drawCache();
            return;
        }
        photoWidth = photo->Width();
        photoHeight = photo->Height();
    }
    // For a photo in memory the check waits until here, so that an empty photo has dropped the old
    // bitmap first.
    if (nearCache()) {
        drawCache();
        return;
    }
    QElapsedTimer lap;
    lap.start();
    PaintPhoto(drawing, *photo, reduced);
    if (reduced.Render) {
        // The renderer goes before the picture it draws from, and the plan goes last because the
        // picture may belong to it.
        reduced.Render.reset();
        reduced.Own.FreeImage();
        ahead.reset();
    }
    ApplyMask(rects.M, Filter);
    PlaceInCanvas(d, boxWidth, boxHeight, Filter);
    // Gets the full size of the photo, also when a reduced picture was drawn; otherwise the
    // resolution would be graded too low.
    UpdateTrimAndLowResInfo(photoWidth, photoHeight);
    WriteLogFmt(QStringLiteral("TFrameBox.RenderToBitmap(xDst=%d,yDst=%d,dxDst=%d,dyDst=%d) Lap=%d"),
                {xDst, yDst, dxDst, dyDst, static_cast<int>(lap.elapsed())}, 0);
    drawCache();
}

void TFrameBox::UpdateTrimAndLowResInfo(int pw, int ph) {
    WriteLog(QStringLiteral("TFrameBox.UpdateTrimAndLowResInfo()"), 0);
    LoadResources();
    if (FFrame == nullptr) {
        FTrimInfo = false;
        FLowResInfo = 0;
        FTrim = TRect();
        return;
    }
    const int W = Width() - 2 * FBorder;
    const int H = Height() - 2 * FBorder;
    const TRect T = FTrim.IsEmpty() ? TRect(0, 0, pw, ph) : FTrim;
    if (W <= 0 || H <= 0 || T.Width() <= 0 || T.Height() <= 0) {
        // The border leaves no photo window: nothing of the photo shows.
        SetTrimInfo(false);
        SetLowResInfo(0);
        return;
    }
    // With automatic rotation the photo is turned by 90 when box and crop do not lie the same way:
    // a 600 x 400 window and a 3000 x 4000 crop give 90.
    const int turn = FFrameAutoRotate ? ((W > H) != (T.Width() > T.Height()) ? 90 : 0) : FFrameRotation;
    double s, c;
    AngleSinCos(turn, false, s, c);
    const double ac = std::abs(c);
    const double as = std::abs(s);
    // The window measured along the photo's own axes; 600 x 400 at a turn of 90 becomes 400 x 600.
    const int len = static_cast<int>(std::trunc(ac * W + as * H));
    const int len2 = static_cast<int>(std::trunc(as * W + ac * H));
    if (len <= 0 || len2 <= 0) {
        SetTrimInfo(false);
        SetLowResInfo(0);
        return;
    }
    int cw = T.Width();
    int ch = T.Height();
    // Fits the crop to the window's proportions: flag 0 enlarges it so that all of it shows, flag
    // 1 reduces it so that the window is filled, and other values keep it. For a 4000 x 3000 crop
    // and a square window, flag 0 gives 4000 x 4000 and flag 1 gives 3000 x 3000.
    if (FImageFillFlag == 0 || FImageFillFlag == 1) {
        ch = RoundI(double(T.Width()) * len2 / len);
        if (FImageFillFlag == 0 ? ch < T.Height() : ch > T.Height()) {
            ch = T.Height();
            cw = RoundI(double(T.Height()) * len / len2);
        }
    }
    // The fitted crop stays centred on the old one. In the flag 0 example y is (0 + 3000 - 4000) /
    // 2 = -500, which lies outside the photo and sets the trim flag.
    const int x = (T.Left + T.Right - cw) / 2;
    const int y = (T.Top + T.Bottom - ch) / 2;
    WriteLogFmt(QStringLiteral("CropBound=(%d,%d,%d,%d)"), {x, y, x + cw, y + ch}, 0);
    SetTrimInfo(x < 0 || x + cw > pw || y < 0 || y + ch > ph);
    const int w = static_cast<int>(std::trunc(UnturnedExtent(cw, as, ac, W, H)));
    const int h = static_cast<int>(std::trunc(UnturnedExtent(ch, as, ac, H, W)));
    WriteLogFmt(QStringLiteral("w=%d h=%d"), {w, h}, 0);
    const IAlbumStorage* album = AlbumStorage();
    const int ppi = album != nullptr ? const_cast<IAlbumStorage*>(album)->AlbumPixelsPerInch() : 254;
    // Photo pixels per inch along the longer side of the window. With 254 units to the inch, 400
    // photo pixels over 1000 units give 101.6, rounded to 102, which is grade 2. Grade 4 starts at
    // 180 and grade 1 lies below 96; 0 means that nothing was measured.
    const int64_t e = W > H ? Round(double(ppi) * w / W) : Round(double(ppi) * h / H);
    SetLowResInfo(e >= 180 ? 4 : e >= 120 ? 3 : e >= 96 ? 2 : 1);
}

// ---- Cropping

void TFrameBox::DoFitTrim() {
    TLayerImage* photo = Frame();
    if (photo == nullptr || photo->IsEmpty()) {
        return;
    }
    if (Modified()) {
        Update();
    }
    const double pw = photo->Width();
    const double ph = photo->Height();
    const double W = Width();
    const double H = Height();
    double s, c;
    AngleSinCos(FrameRotation(), false, s, c);
    // The photo turned and fitted into the box, centred; the box then measured in photo pixels.
    const double bw = std::abs(pw * c) + std::abs(ph * s);
    const double bh = std::abs(pw * s) + std::abs(ph * c);
    double ratio = 1;
    if (W > 0 && H > 0) {
        // Photo pixels per box unit, taken from the tighter side so that the whole photo fits. A
        // 4000 x 3000 photo in a 1000 x 1000 box gives 4 and 3, so 4 is used and the box measures
        // 4000 x 4000 photo pixels.
        ratio = bw / W > bh / H ? bw / W : bh / H;
    }
    const double fw = (std::abs(W * c) + std::abs(H * s)) * ratio;
    const double fh = (std::abs(W * s) + std::abs(H * c)) * ratio;
    const TRect R(RoundI(pw / 2 - fw / 2), RoundI(ph / 2 - fh / 2), RoundI(pw / 2 + fw / 2),
                  RoundI(ph / 2 + fh / 2));
    // Grows the box rectangle to the photo's proportions without cutting into it. In the example
    // 4000 x 3000 is too low, so it becomes 5333 x 4000, and the trim is (-666, -500, 4667, 3500).
    int tw = R.Width();
    int th = RoundI(R.Width() * ph / pw);
    if (th < R.Height()) {
        th = R.Height();
        tw = RoundI(R.Height() * pw / ph);
    }
    const int cx = (R.Left + R.Right) / 2 - tw / 2;
    const int cy = (R.Top + R.Bottom) / 2 - th / 2;
    SetTrim(TRect(cx, cy, cx + tw, cy + th));
}

void TFrameBox::DoFillTrim() {
    // An empty trim stands for the whole photo, as UpdateTrimAndLowResInfo reads it.
    SetTrim(TRect());
}

// Prepares the shared renderer for trim calculations. The caller must hold FrameRenderLock and
// have called Frame(), so that FFrame is loaded. If the renderer already has this photo, only the
// trim is handed over.
void TFrameBox::LoadSharedRender() {
    TFrameRender& render = SharedFrameRender();
    if (render.Frame() != FFrame) {
        render.SetWidth(Width());
        render.SetHeight(Height());
        render.SetAlphaColor(AlphaColor());
        render.SetFrame(FFrame);
        render.SetBorder(Border());
        render.SetAutoRotate(FrameAutoRotate());
        render.SetRotation(FrameRotation());
        render.SetImageFillFlag(ImageFillFlag());
        render.SetRed(Red());
        render.SetGreen(Green());
        render.SetBlue(Blue());
        render.SetContrast(Contrast());
        render.SetSaturation(Saturation());
        render.SetMonocrome(Monocrome());
        render.SetNegative(Negative());
        render.SetUpdRect(TRect());
        render.SetResampleFilter(rfNone);
        render.SetAntiAlias(false);
    }
    render.SetTrim(Trim());
}

void TFrameBox::MoveTrim(int dxSrc, int dySrc) {
    TLayerImage* photo = Frame();
    // A box the canvas never drew has no scale from screen to box pixels.
    if (photo == nullptr || DrawingInfo.WidthDst == 0 || DrawingInfo.HeightDst == 0) {
        return;
    }
    std::lock_guard lock(FrameRenderLock());
    LoadSharedRender();
    TFrameRender& render = SharedFrameRender();
    double s, c;
    AngleSinCos(-Rotation(), false, s, c);
    // The sides of the upright rectangle around the turned render, the counterpart of the size
    // drawn on screen.
    const double fx = Round(render.Width() * std::abs(c) + render.Height() * std::abs(s));
    const double fy = Round(render.Width() * std::abs(s) + render.Height() * std::abs(c));
    // Turns a drag on the screen into box pixels. The sign flips because moving the photo right
    // moves the crop left: 50 screen pixels at a drawn width of 500 and fx = 1000 give -100. The
    // parameters hide the members of the same names.
    const double mx = Round(-dxSrc * fx / DrawingInfo.WidthDst);
    const double my = Round(-dySrc * fy / DrawingInfo.HeightDst);
    // The movement is turned back by the box's rotation, since the renderer knows nothing of it.
    SetTrim(render.MoveTrim(RoundI(mx * c + my * s), RoundI(my * c - mx * s)));
}

void TFrameBox::ZoomTrim(int v) {
    if (Frame() == nullptr) {
        return;
    }
    std::lock_guard lock(FrameRenderLock());
    LoadSharedRender();
    SetTrim(SharedFrameRender().ZoomTrim(v));
}

// ---- Problems and the record

void TFrameBox::AddProblems(TErrorList& AList, bool ASheetHasBleed, const TRect& ASheetRect) {
    if (Empty()) {
        AList.Add(std::make_unique<TErrorItem>(1, 1, 1, QString(), this));
        return;
    }
    const int lowRes = LowResInfo();
    // Grades 0 to 2 are reported under the numbers 2 to 4, so a box whose resolution was never
    // measured is listed as well.
    if (lowRes <= 2) {
        AList.Add(std::make_unique<TErrorItem>(1, 2 + lowRes, 1, QString(), this));
    }
    if (TrimInfo()) {
        const bool outside = Left() < ASheetRect.Left || Top() < ASheetRect.Top ||
                             Right() > ASheetRect.Right || Bottom() > ASheetRect.Bottom;
        // A gap beside the photo gets level 3 only when the sheet has bleed, the box reaches over
        // the sheet's edge and no mask is set; otherwise it gets level 1.
        const int level = ASheetHasBleed && outside && Mask() == nullptr ? 3 : 1;
        AList.Add(std::make_unique<TErrorItem>(1, 5, level, QString(), this));
    }
}

void TFrameBox::WriteRecord(TStream& AStream) {
    TLayer::WriteRecord(AStream);
    WriteKindRecord(AStream);
}

// The fields carry no tags, so their order and types are the format: a change here has to be
// matched in ReadKindRecord. Photo and mask are written as object numbers.
void TFrameBox::WriteKindRecord(TStream& AStream, bool ASaveAsTemplate) {
    TObjectStorageWriter writer(AStream);
    writer.WriteInteger(ObjectNumberOf(FStorage, FrameRef()));
    writer.WriteInteger(ObjectNumberOf(FStorage, Mask()));
    writer.WriteInteger(Border());
    writer.WriteTRect(Trim());
    writer.WriteBoolean(FrameAutoRotate());
    writer.WriteInteger(FrameRotation());
    writer.WriteInteger(ImageFillFlag());
    writer.WriteInteger(Red());
    writer.WriteInteger(Green());
    writer.WriteInteger(Blue());
    writer.WriteInteger(Contrast());
    writer.WriteInteger(Saturation());
    writer.WriteBoolean(Monocrome());
    writer.WriteBoolean(Negative());
    // An empty box saved as a template has no photo to enhance, so 0 is written.
    writer.WriteInteger(ASaveAsTemplate && Empty() ? 0 : RequestImageEnhancement());
    writer.WriteInteger(LowResInfo());
    writer.WriteBoolean(TrimInfo());
}

void TFrameBox::ReadRecord(TStream& AStream, int AVersion) {
    TLayer::ReadRecord(AStream, AVersion);
    ReadKindRecord(AStream);
}

void TFrameBox::ReadKindRecord(TStream& AStream, int APhotoClassID, int AMaskClassID) {
    TObjectStorageReader reader(AStream);
    // Photo and mask come first and through their setters, which release what the box held. The
    // other fields are written directly afterwards, so the resets in SetFrame and SetMask cannot
    // wipe out a value just read, such as the border.
    SetFrame(ObjectRefAs<TLayerImage>(FStorage, reader.ReadInteger(), APhotoClassID));
    SetMask(ObjectRefAs<TFrameBoxMask>(FStorage, reader.ReadInteger(), AMaskClassID));
    FBorder = reader.ReadInteger();
    FTrim = reader.ReadTRect();
    FFrameAutoRotate = reader.ReadBoolean();
    FFrameRotation = reader.ReadInteger();
    FImageFillFlag = reader.ReadInteger();
    FRed = reader.ReadInteger();
    FGreen = reader.ReadInteger();
    FBlue = reader.ReadInteger();
    FContrast = reader.ReadInteger();
    FSaturation = reader.ReadInteger();
    FMonocrome = reader.ReadBoolean();
    FNegative = reader.ReadBoolean();
    FRequestImageEnhancement = reader.ReadInteger();
    FLowResInfo = reader.ReadInteger();
    FTrimInfo = reader.ReadBoolean();
}

}  // namespace brv
