// The layer base of the album document: TLayer (everything placed on a sheet), its drop shadow
// TLayerShadow, the z-ordered TLayerList of a sheet and TLayerImage, the picture object of image and
// photo layers. Also the common root of the stored model objects (TAlbumObject) and what those objects
// ask of a project store that holds an album (IAlbumStorage).
//
// Ownership: a model object created with a store as owner is registered with it, and the store owns it
// from then on; its C++ destructor frees only what the object holds outright (the cached bitmap, a font).
// TAlbumObject::Free is the owner's way to get rid of an object: it lets go of what the object holds
// through the store (a layer's shadow, a list's items), takes the object out of the store's catalogue
// and deletes it. Without a store, the creator owns the object and Free deletes it with what it holds.
// A store being destroyed deletes each of its objects alone.
//
// Loading and change notification: every accessor first has the store read the object's record
// (LoadResources); a setter that changes a value tells the store (Invalidate); writing the value already
// held does nothing. Lengths are sheet pixels, angles whole degrees, colours alpha colours.
// Threads: no lock of its own; workers hold the store's critical section around their changes. A loaded
// layer's picture is read from the store's file when first used (TLayerPicture), on any thread that may use
// the layer, without that lock.
#pragma once

#include "core/ObjectStorage.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Exceptions.h"
#include "rtl/Types.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace brv {

class TLLayer;
class TLLayerShadow;
class TLayer;
class TLayerList;
class TSheet;
class TSheetList;

// What the model objects ask of a project store that holds an album. The project store implements it;
// a store without an album does not, and the objects then answer as outside an album.
class IAlbumStorage {
public:
    virtual ~IAlbumStorage() = default;
    // The album object, the parent of every sheet.
    virtual TStoredObject* Album() = 0;
    // The album's sheets in order.
    virtual TSheetList* AlbumSheets() = 0;
    // The album's product id, its resolution and its number of pages.
    virtual int AlbumProductID() = 0;
    virtual int AlbumPixelsPerInch() = 0;
    virtual int AlbumNumberOfPages() = 0;
};

// Degrees as the layer code turns: the angle becomes radians through a single-precision product, sine
// and cosine are taken in double precision, and with ASnap they are rounded to whole numbers at
// multiples of 90 degrees so that quarter turns are exact.
void AngleSinCos(int AAngle, bool ASnap, double& ASin, double& ACos);

// The unturned extent of a box whose turned extent is AExtent, for the turn of sine ASin and cosine ACos:
// AExtent / (|cos| + |sin| x AOther / AOwn), with AOwn and AOther the box's unturned sides along and across.
// A box without area counts as unturned, and the result is finite and within int whatever the sides, so
// that a damaged size can neither divide by zero nor overflow when it is rounded.
double UnturnedExtent(double AExtent, double ASin, double ACos, double AOwn, double AOther);

// The common root of the stored model objects: owner, store, loading and change notification.
class TAlbumObject : public TStoredObject {
public:
    TAlbumObject() = default;
    TAlbumObject(const TAlbumObject&) = delete;
    TAlbumObject& operator=(const TAlbumObject&) = delete;

    // A new object of class T, registered with AOwner when it is a store (the store then owns it); without
    // a store the caller owns it and frees it with Free.
    template <class T>
    static T* Create(TObjectStorage* AOwner) {
        auto object = std::make_unique<T>();
        T* raw = object.get();
        raw->Register(std::move(object), AOwner);
        return raw;
    }
    // Lets go of what the object holds through the store, takes it out of the store's catalogue and
    // deletes it. An object whose store no longer knows it is left alone. Nothing for nil.
    static void Free(TAlbumObject* AObject);

    TObjectStorage* Owner() const { return FOwner; }
    // The owner, and the store when the owner is one. Does not register the object.
    virtual void SetOwner(TObjectStorage* AValue);
    TObjectStorage* Storage() const { return FStorage; }
    // The store is reading this object's record now; False without a store.
    bool IsLoading();

protected:
    // Registers AObject (this object) with AOwner when it is a store, else gives up ownership to the caller.
    void Register(std::unique_ptr<TAlbumObject> AObject, TObjectStorage* AOwner);
    // What Free does before the object leaves the store: release what it holds through the store.
    virtual void BeforeFree() {}
    void LoadResources();
    // Loads the object and stores AValue when it differs from AField; true when it did.
    template <class T, class U>
    bool ChangeField(T& AField, const U& AValue) {
        LoadResources();
        if (AField == AValue) {
            return false;
        }
        AField = AValue;
        return true;
    }
    void StorageInvalidate();
    IAlbumStorage* AlbumStorage() const { return dynamic_cast<IAlbumStorage*>(FStorage); }

    TObjectStorage* FOwner = nullptr;
    TObjectStorage* FStorage = nullptr;
};

// Range-for over a model list: each item through the list's Get, which gives it its parent.
template <class TList, class TItem>
struct TModelListIterator {
    TList* List;
    int Index;
    TItem* operator*() const { return List->Get(Index); }
    TModelListIterator& operator++() {
        ++Index;
        return *this;
    }
    bool operator!=(const TModelListIterator& other) const { return Index != other.Index; }
};

// The picture object of image and photo layers, a stored object of its own.
class TLayerImage : public TIEBitmap, public TStoredObject {};

// The flag bits of a layer.
using TLayerFlags = uint32_t;
enum : uint32_t {
    lyInvalidContent = 0x001,
    lyLocked = 0x002,
    lySelectable = 0x004,
    lyMovable = 0x008,
    lyResizable = 0x010,
    lyVisible = 0x020,
    lyBackground = 0x040,
    lyStayOnTop = 0x080,
    lyMask = 0x100,  // product decoration: kept at the bottom, exempt from the sheet's fixes
    lyStayOnBottom = 0x200,
};
constexpr TLayerFlags kLayerDefaultFlags = 61;

class TLayerShadow : public TAlbumObject {
public:
    static constexpr int kRecordVersion = 13;

    TLayer* Parent() const { return FParent; }
    void SetParent(TLayer* AValue) { FParent = AValue; }

    int Left();
    int Top();
    int Right();
    int Bottom();
    TRect BoundRect();
    // Stores the rectangle without telling anybody.
    void SetBoundRect(const TRect& AValue);
    TAlphaColor AlphaColor();
    void SetAlphaColor(TAlphaColor AValue);
    // Direction of the light, counter-clockwise from the right; the shadow falls the opposite way.
    int Angle();
    void SetAngle(int AValue);
    int Distance();
    void SetDistance(int AValue);
    int Radius();
    void SetRadius(int AValue);
    int Transparency();
    void SetTransparency(int AValue);
    bool Modified() const { return FModified; }
    void SetModified(bool AValue) { FModified = AValue; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    // The offset of the shadow from the layer, computed once until Angle or Distance change.
    int OffsetX();
    int OffsetY();

    void Assign(TLayerShadow& ASource);
    void Assign(const TLLayerShadow& ASource);
    void CopyTo(TLLayerShadow& ATarget);
    // The rectangle the shadow covers for the content rectangle ARect, relative to its top-left corner.
    void Synchronize(const TRect& ARect);
    // Marks the shadow changed and invalidates its layer with its cached picture.
    void Invalidate(bool AFreeImage = true);

    // The stored record: colour as a screen colour, Angle, Distance, Radius, Transparency, Visible.
    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);

private:
    void ComputeOffsets();

    TLayer* FParent = nullptr;
    TRect FRect;
    TAlphaColor FAlphaColor = 0xFF000000;
    int FAngle = 120;
    int FDistance = 60;
    int FRadius = 20;
    int FTransparency = 255;
    bool FModified = false;
    bool FVisible = true;
    int FOffsetX = 0;
    int FOffsetY = 0;
};

// What the editing canvas notes of its last drawing of a layer (client pixels): where it drew the box
// (XDst, YDst, WidthDst, HeightDst; 0 before the first drawing), the layer's size in sheet pixels
// (WidthSrc, HeightSrc; XSrc = YSrc = 0) and the box's four corners turned by the rotation.
struct TIEDrawingInfo {
    int XDst = 0;
    int YDst = 0;
    int WidthDst = 0;
    int HeightDst = 0;
    int XSrc = 0;
    int YSrc = 0;
    int WidthSrc = 0;
    int HeightSrc = 0;
    TPoint RotatedDest[4];
};

// A layer's cached picture. A layer loaded from its store's file leaves the picture of its record there: the
// picture is read into the bitmap when it is first used (through ->, * or get()), so that reading a layer's
// box, flags and name costs no picture. The bitmap stays the same object throughout.
// Threads: the first use reads the file without the store's lock (its bytes stay where they are while the
// layer stays loaded, TObjectStorage::RecordFilePosition) under a lock of its own, so that threads that may
// read a loaded layer's picture side by side still may; everything else is as for the layer.
class TLayerPicture {
public:
    TLayerPicture();
    ~TLayerPicture();
    TLayerPicture(const TLayerPicture&) = delete;
    TLayerPicture& operator=(const TLayerPicture&) = delete;

    TIEBitmap* get() const {
        if (FStorage.load(std::memory_order_acquire) != nullptr) {
            ReadStored();
        }
        return FBitmap.get();
    }
    TIEBitmap* operator->() const { return get(); }
    TIEBitmap& operator*() const { return *get(); }
    // Another bitmap in its place; a picture still in the file is forgotten.
    TLayerPicture& operator=(std::unique_ptr<TIEBitmap> ABitmap);
    // The bitmap taken out (read first), an empty one left in its place.
    std::unique_ptr<TIEBitmap> Take();
    // The picture is the bitmap field of ASize bytes at AOffset of AStorage's file; the bitmap is emptied
    // until it is read.
    void Defer(TObjectStorage& AStorage, int64_t AOffset, int64_t ASize);
    // Frees the image without reading a picture still in the file, which is forgotten.
    void FreeImage();
    // The picture is still in the file.
    bool Deferred() const { return FStorage.load(std::memory_order_acquire) != nullptr; }

private:
    void ReadStored() const;

    std::unique_ptr<TIEBitmap> FBitmap;
    mutable std::mutex FLock;
    mutable std::atomic<TObjectStorage*> FStorage{nullptr};
    int64_t FOffset = 0;
    int64_t FSize = 0;
    uint64_t FEpoch = 0;  // the store's RecordEpoch when the picture was left in the file
};

#define BRV_LAYER_FLAG_PROPERTY(Name, Bit)                                \
    bool Name() {                                                         \
        return (Flags() & (Bit)) != 0;                                    \
    }                                                                     \
    void Set##Name(bool AValue) {                                         \
        SetFlags(AValue ? Flags() | (Bit) : Flags() & ~TLayerFlags(Bit)); \
    }

class TLayer : public TAlbumObject {
    friend class TLayerPicturesAhead;

public:
    static constexpr int kRecordVersion = 13;

    TLayer();
    ~TLayer() override;

    // The virtual constructor: an empty layer of this layer's own class, registered with AOwner.
    virtual TLayer* CreateInstance(TObjectStorage* AOwner) const { return Create<TLayer>(AOwner); }

    // The sheet that holds the layer; found through the album's sheets when not set.
    TSheet* Parent();
    void SetParent(TSheet* AValue) { FParent = AValue; }

    QString Name();
    void SetName(const QString& AValue);
    int Left();
    void SetLeft(int AValue);
    int Top();
    void SetTop(int AValue);
    int Right();
    void SetRight(int AValue);
    int Bottom();
    void SetBottom(int AValue);
    TRect BoundRect();
    void SetBoundRect(const TRect& AValue);
    // The unrotated content size; a stored 0 is derived from the box first.
    int Width();
    void SetWidth(int AValue);
    int Height();
    void SetHeight(int AValue);
    int Rotation();
    void SetRotation(int AValue);
    TAlphaColor AlphaColor();
    virtual void SetAlphaColor(TAlphaColor AValue);
    int Transparency();
    void SetTransparency(int AValue);
    TIERenderOperation RenderOperation();
    void SetRenderOperation(TIERenderOperation AValue);
    // The cached picture; kinds rebuild it first when Modified.
    virtual TIEBitmap* Bitmap();
    // The cached picture as it stands, never rebuilt.
    const TIEBitmap& CachedBitmap() const { return *FBitmap; }
    TLayerFlags Flags();
    // Setting Background always sets StayOnBottom as well.
    void SetFlags(TLayerFlags AValue);
    TLayerShadow* Shadow();
    void SetShadow(TLayerShadow* AValue);
    BRV_LAYER_FLAG_PROPERTY(InvalidContent, lyInvalidContent)
    BRV_LAYER_FLAG_PROPERTY(Locked, lyLocked)
    BRV_LAYER_FLAG_PROPERTY(Selectable, lySelectable)
    BRV_LAYER_FLAG_PROPERTY(Movable, lyMovable)
    BRV_LAYER_FLAG_PROPERTY(Resizable, lyResizable)
    BRV_LAYER_FLAG_PROPERTY(Visible, lyVisible)
    BRV_LAYER_FLAG_PROPERTY(Background, lyBackground)
    BRV_LAYER_FLAG_PROPERTY(StayOnTop, lyStayOnTop)
    BRV_LAYER_FLAG_PROPERTY(StayOnBottom, lyStayOnBottom)
    bool Modified();
    void SetModified(bool AValue) { FModified = AValue; }
    virtual bool Empty();

    void Offset(int dx, int dy);
    bool InRect(const TRect& ARect);
    TPoint GetCenter();
    TPoint GetRotationCenter() { return GetCenter(); }
    // The unrotated content rectangle centred in the box.
    TRect GetClientRect();
    // The corners of the client rectangle turned by Rotation about the centre.
    void GetRotatedPoints(std::vector<TPoint>& APoints);
    bool LayerAt(int x, int y);
    void ClearModified();
    // The name is a placeholder: it begins and ends with "%".
    bool IsNamed();
    // Places the layer in ARect with the aspect AWidth : AHeight, or fills ARect when the aspect is off
    // by at most AThreshold per cent.
    void Fit(const TRect& ARect, int AWidth, int AHeight, int AThreshold);
    // The same with the aspect of the layer's own box.
    virtual void Fit(const TRect& ARect, int AThreshold);
    // Upgrade after reading an older file: a mask layer in neither band joins the bottom group.
    void Fix1();

    virtual void Rotate(int AValue);
    virtual void FixResizeLayer();
    // Draws the layer at its place into a sheet-sized bitmap.
    virtual void RenderToBitmap(TIEBitmap& ABitmap);
    // Draws the cached picture so that the content covers (xDst, yDst, dxDst, dyDst), clipped to AROI (the
    // whole target when empty). Kinds bring the cache up to date and then call this.
    virtual void RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst,
                                int dyDst, bool EnableAlpha, bool SolidBackground, TResampleFilter Filter);
    virtual void Assign(TLayer& ASource);
    virtual void Assign(TLLayer& ASource);
    virtual void CopyTo(TLLayer& ATarget);
    virtual void Clear();
    virtual void FreeResources();
    virtual void Invalidate(bool AFreeImage);
    virtual void Update();

    // The render geometry of the cached picture.
    int XSrc() const { return xSrc; }
    int YSrc() const { return ySrc; }
    int DxSrc() const { return dxSrc; }
    int DySrc() const { return dySrc; }
    const QRectF& BoundsRectF() const { return FBoundsRectF; }

    // The common part of the stored record; a kind writes its own part after it. ABitmapFileType is the
    // file type of the picture field; AEmptyBitmap writes the field without a picture (templates).
    void WriteRecord(TStream& AStream, int32_t ABitmapFileType = 0, bool AEmptyBitmap = false);
    void ReadRecord(TStream& AStream, int AVersion);

    // Set and read by the sheet viewer: the layer's rectangle in client coordinates, and its last drawing.
    TRect ClientAreaBox;
    TIEDrawingInfo DrawingInfo;
    double RotateCenterX = 0;
    double RotateCenterY = 0;

protected:
    void BeforeFree() override;
    // Sets the render geometry for a content size: the cache is the content united with the shadow.
    virtual void PrepareRenderBounds(int AWidth, int AHeight);
    // Lets go of an object the layer holds through the store (its shadow, its pictures).
    virtual void ReleaseObject(TStoredObject* AObject);
    // Turns a freshly rendered content bitmap by the layer's rotation.
    void RotateBitmap(TIEBitmap& ABitmap, bool ASmooth);
    // Has the store read an object the layer holds (a photo); nothing without a store.
    void LoadOwnedObject(TStoredObject* AObject);
    // The Bitmap read of the kinds that render their own content: a modified layer renders into its own
    // bitmap at full size (or, without content, frees its pixels), is no longer modified and tells the
    // store; an unmodified one answers its cached bitmap.
    TIEBitmap* RenderOwnBitmap();

    TSheet* FParent = nullptr;
    QString FName;
    int FLeft = 0;
    int FTop = 0;
    int FRight = 0;
    int FBottom = 0;
    int FWidth = 0;
    int FHeight = 0;
    TAlphaColor FAlphaColor = 0xFFFFFFFF;
    int FTransparency = 255;
    int FRotation = 0;
    TIERenderOperation FRenderOperation = ielNormal;
    TLayerPicture FBitmap;
    TLayerFlags FFlags = kLayerDefaultFlags;
    TLayerShadow* FShadow = nullptr;
    bool FModified = true;
    int xSrc = 0;
    int ySrc = 0;
    int dxSrc = 0;
    int dySrc = 0;
    QRectF FBoundsRectF;
};

#undef BRV_LAYER_FLAG_PROPERTY

// The pictures of a sheet's layers read from the store ahead of the layers themselves: their records are
// found under the store's lock, then read from the file and their pictures decoded without it (while other
// threads do the same for other sheets), so that loading the layers afterwards (under the lock) only takes
// them over. While one lives on a thread, a layer that the store loads on that thread takes its picture from
// it in place of decoding its stored one again.
class TLayerPicturesAhead {
public:
    TLayerPicturesAhead();
    ~TLayerPicturesAhead();
    TLayerPicturesAhead(const TLayerPicturesAhead&) = delete;
    TLayerPicturesAhead& operator=(const TLayerPicturesAhead&) = delete;

    // Reads the pictures of the sheet's layers that the store has not loaded.
    void Read(TSheet& ASheet, TObjectStorage& AStorage);
    // The picture read ahead for the layer when its stored record has ARecordSize bytes (and so is the one
    // read), taken over; nil otherwise.
    static std::unique_ptr<TIEBitmap> Take(const TLayer* ALayer, int64_t ARecordSize);

private:
    struct TPicture {
        std::unique_ptr<TIEBitmap> Bitmap;
        int64_t Size = 0;
    };
    // The picture of a layer's stored record, read from the file without the store's lock; none when the
    // record cannot be read (the layer is then loaded as usual, which reports it).
    static TPicture ReadPicture(TObjectStorage& AStorage, const TObjectStorageReleaseItem& ABlock);
    // Under the store's lock: the layers of FPictures loaded with their pictures; FPictures is emptied.
    void LoadWithPictures(TObjectStorage& AStorage);

    std::vector<std::pair<const TLayer*, TPicture>> FPictures;
    TLayerPicturesAhead* FOuter;
};

// The drawings of layers' pictures into one target bitmap, kept instead of done while an object of this class
// is open on the thread: the layers are brought up to date where the store is read, under its lock, and
// their pictures are blended into the target afterwards without it. A kept drawing refers to the layer's own
// picture, which must stay as it is until Draw (nothing else may update or free the layers meanwhile).
class TLayerDrawings {
public:
    explicit TLayerDrawings(const TIEBitmap& ATarget);
    ~TLayerDrawings();
    TLayerDrawings(const TLayerDrawings&) = delete;
    TLayerDrawings& operator=(const TLayerDrawings&) = delete;

    // The drawings kept on this thread for ATarget, or nil.
    static TLayerDrawings* For(const TIEBitmap& ATarget);
    // Stops keeping drawings on this thread (the destructor does too).
    void Close();
    // Blends the kept drawings into the target, in the order they were kept.
    void Draw(TIEBitmap& ATarget) const;
    // Whether the first drawing writes every pixel of a target of AWidth x AHeight opaquely (no alpha, no
    // transparency, the normal operation, over and clipped to no less than the whole target): a target it
    // is drawn into needs no clearing first.
    bool FirstCoversWhole(int AWidth, int AHeight) const;

    struct TDrawing {
        const TIEBitmap* Picture;
        int X, Y, Width, Height;
        bool EnableAlpha, SolidBackground;
        int Transparency;
        TResampleFilter Filter;
        TIERenderOperation Operation;
        TRect Clip;
    };
    void Add(const TDrawing& ADrawing) { FDrawings.push_back(ADrawing); }

private:
    const TIEBitmap* FTarget;
    TLayerDrawings* FOuter;
    bool FOpen = true;
    std::vector<TDrawing> FDrawings;
};

// The layers of one sheet, index 0 at the bottom. Added layers go into their band: mask layers at the
// bottom, then background layers, normal layers, and StayOnTop layers at the top.
class TLayerList : public TAlbumObject {
public:
    static constexpr int kRecordVersion = 0;

    ~TLayerList() override;

    TSheet* Parent() const { return FParent; }
    void SetParent(TSheet* AValue) { FParent = AValue; }
    int Count();
    // The layer at the index, which gets the list's sheet as parent; EListError for a bad index.
    TLayer* Get(int AIndex);
    void Put(int AIndex, TLayer* AItem);
    TLayer* operator[](int AIndex) { return Get(AIndex); }
    int Add(TLayer* AItem);
    void Insert(int AIndex, TLayer* ALayer);
    TLayer* Extract(TLayer* AItem);
    void Exchange(int AIndex1, int AIndex2);
    int IndexOf(TLayer* AItem);
    // From the end when AFromEnd.
    int IndexOfItem(TLayer* AItem, bool AFromEnd);
    // The layers whose name is one of ANames (any case) and whose flags hold every bit of AFlags.
    std::vector<TLayer*> Find(const QStringList& ANames, TLayerFlags AFlags) const;
    TLayer* FindFirst(const QStringList& ANames, TLayerFlags AFlags) const;
    void Clear();
    void Pack();
    void FreeResources();
    // ABottomEnd: just above the highest mask or background layer below the first StayOnTop layer;
    // ATopStart: the first StayOnTop layer (Count when none).
    void GetBands(int& ABottomEnd, int& ATopStart);

    // The stored record: a count, then the layers' object numbers bottom to top.
    void WriteRecord(TStream& AStream);
    // Merges the stored order into the layers in memory.
    void ReadRecord(TStream& AStream, int AVersion);

    using iterator = TModelListIterator<TLayerList, TLayer>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, Count()}; }

protected:
    void BeforeFree() override;

private:
    void CheckIndex(int AIndex) const;

    TSheet* FParent = nullptr;
    std::vector<TLayer*> FList;
};

// The list index error of the run-time library: "List index out of bounds (%d)".
BRV_DECLARE_EXCEPTION(EListError, Exception)
[[noreturn]] void RaiseListIndexError(int AIndex);
// A stored object of another class where a model class is required: "Invalid class typecast".
BRV_DECLARE_EXCEPTION(EInvalidCast, Exception)

}  // namespace brv
