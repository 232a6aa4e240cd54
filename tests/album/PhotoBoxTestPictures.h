// Small pictures for the picture layer kinds: solid pictures, photos, and encoded files of them.
#pragma once

#include "ProjectStoreTest.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Streams.h"

namespace brv::albumtest {

// A picture of one colour.
inline std::unique_ptr<TIEBitmap> Solid(int AWidth, int AHeight, TColor AColor) {
    auto bitmap = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
    bitmap->Fill(AColor);
    return bitmap;
}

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
    stream->SetPosition(0);
    return stream;
}

}  // namespace brv::albumtest
