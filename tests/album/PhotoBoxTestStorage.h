// The album test store extended by the picture layer kinds, their pictures and masks, and small encoded
// pictures for them.
#pragma once

#include "AlbumTestStorage.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Streams.h"

namespace brv::albumtest {

// Lets an album store save, recreate and release image boxes, photo boxes, their masks and layer
// images, and builds small pictures to put in them. An object's type gives its class id, and that
// id later gives an empty object of the same type, whose record is then read back with the version
// noted at writing. Whatever is none of these four types goes to the base store. The ids must stay
// distinct from the base store's, because the switch here takes them first.
enum : int { cidImageBox = 130, cidFrameBox = 131, cidFrameBoxMask = 132, cidLayerImage = 133 };

class TPhotoBoxTestStorage : public TAlbumTestStorage {
public:
    int GetClassID(TStoredObject* AObject) override {
        if (dynamic_cast<TImageBox*>(AObject))
            return cidImageBox;
        if (dynamic_cast<TFrameBox*>(AObject))
            return cidFrameBox;
        if (dynamic_cast<TFrameBoxMask*>(AObject))
            return cidFrameBoxMask;
        if (dynamic_cast<TLayerImage*>(AObject))
            return cidLayerImage;
        return TAlbumTestStorage::GetClassID(AObject);
    }
    // Inverse of GetClassID: a kind added to one needs its case in the other, or its id falls
    // through to the base store. Boxes and masks get this store as owner through Make; a layer
    // image is created without that step.
    std::unique_ptr<TStoredObject> CreateObject(int AClassID) override {
        switch (AClassID) {
            case cidImageBox:
                return Make<TImageBox>();
            case cidFrameBox:
                return Make<TFrameBox>();
            case cidFrameBoxMask:
                return Make<TFrameBoxMask>();
            case cidLayerImage:
                return std::make_unique<TLayerImage>();
            default:
                return TAlbumTestStorage::CreateObject(AClassID);
        }
    }
    void WriteObject(TStream& AStream, TStoredObject* AObject, int& AVersion) override {
        if (!Kind(AObject, [&](auto* o) {
                // The generic lambda receives the concrete pointer type, so stripping the pointer
                // reaches that class's own version constant; a TFrameBox record carries
                // TFrameBox::kRecordVersion.
                AVersion = std::remove_pointer_t<decltype(o)>::kRecordVersion;
                o->WriteRecord(AStream);
            })) {
            if (auto* image = dynamic_cast<TLayerImage*>(AObject)) {
                WriteLayerImageRecord(AStream, *image, AVersion);
            } else {
                TAlbumTestStorage::WriteObject(AStream, AObject, AVersion);
            }
        }
    }
    void ReadObject(TStream& AStream, TStoredObject* AObject, int AVersion) override {
        // Must pick the same branch as WriteObject for a given type, or the bytes would be parsed
        // in another layout.
        if (!Kind(AObject, [&](auto* o) { o->ReadRecord(AStream, AVersion); })) {
            if (auto* image = dynamic_cast<TLayerImage*>(AObject)) {
                ReadLayerImageRecord(AStream, *image, AVersion);
            } else {
                TAlbumTestStorage::ReadObject(AStream, AObject, AVersion);
            }
        }
    }
    // Returns true once the pixels or mask resources are released; the object itself stays alive.
    // Boxes take the base path.
    bool FreeObjectData(TStoredObject* AObject) override {
        if (auto* image = dynamic_cast<TLayerImage*>(AObject)) {
            image->FreeImage();
            return true;
        }
        if (auto* mask = dynamic_cast<TFrameBoxMask*>(AObject)) {
            mask->FreeResources();
            return true;
        }
        return TAlbumTestStorage::FreeObjectData(AObject);
    }

private:
    template <class T>
    std::unique_ptr<TStoredObject> Make() {
        auto object = std::make_unique<T>();
        object->SetOwner(this);
        return object;
    }
    // Runs the action on the first matching type and returns true through the comma operator,
    // whatever the action returns. Layer images and null match nothing and give false, leaving the
    // choice to the caller.
    template <class F>
    static bool Kind(TStoredObject* AObject, F AAction) {
        if (auto* o = dynamic_cast<TImageBox*>(AObject))
            return AAction(o), true;
        if (auto* o = dynamic_cast<TFrameBox*>(AObject))
            return AAction(o), true;
        if (auto* o = dynamic_cast<TFrameBoxMask*>(AObject))
            return AAction(o), true;
        return false;
    }
};

// A picture of one colour, and with the left half in a second colour.
inline std::unique_ptr<TIEBitmap> Solid(int AWidth, int AHeight, TColor AColor) {
    auto bitmap = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
    bitmap->Fill(AColor);
    return bitmap;
}

// Returns a raw owning pointer, so the caller must hand the photo to an owner or delete it.
inline TLayerImage* NewPhoto(int AWidth, int AHeight, TColor AColor = RGBToColor(200, 100, 50)) {
    auto* photo = new TLayerImage();
    photo->Allocate(AWidth, AHeight, ie24RGB);
    photo->Fill(AColor);
    return photo;
}

inline std::unique_ptr<TMemoryStream> Encode(TIEBitmap& ABitmap, int32_t AFileType) {
    auto stream = std::make_unique<TMemoryStream>();
    TImageEnIO io(&ABitmap);
    io.Params().JPEG_Quality = 90;
    io.SaveToStream(*stream, AFileType);
    // Saving leaves the position behind the written bytes; rewinding lets a reader start at the
    // first one.
    stream->SetPosition(0);
    return stream;
}

}  // namespace brv::albumtest
