/*
 * Fills a box with a repeated tile, or with its colour when there is no tile, and loads, copies
 * and stores that tile. New tiles from a stream, another box or a template end in Invalidate, so
 * that PaintContent runs again with them. Brush loads the box before handing out the tile;
 * PaintContent and the record reader use FBrush directly.
 */
#include "album/Album.Layers.BrushBox.h"

#include "album/Album.Layers.ImageBox.h"
#include "catalog/Layout.Layers.h"
#include "core/ObjectStorage.Bitmap.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"

#include <algorithm>
#include <cstring>

namespace brv {

TIEBitmap& TBrushBox::Brush() {
    LoadResources();
    return FBrush;
}

bool TBrushBox::LoadFromStream(TStream& AStream) {
    LoadResources();
    try {
        AStream.SetPosition(0);
        // Decoding goes into a local bitmap, and FBrush is replaced only after it and the
        // conversion have succeeded.
        TIEBitmap picture;
        int32_t fileType = 0;
        LoadBitmapFromStream(picture, AStream, OutputProfile, fileType);
        picture.SetPixelFormat(ie24RGB);
        FBrush.Assign(picture);
    } catch (...) {
        return false;
    }
    Invalidate(true);
    return true;
}

bool TBrushBox::LoadFromFile(const QString& AFileName) {
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
    if (!LoadFromStream(stream)) {
        return false;
    }
    // A pattern of the catalogue is named by its catalogue name; any other file leaves the name alone.
    const QString name = CatalogueFileResourceName(AFileName);
    if (!name.isEmpty()) {
        SetName(name);
    }
    SetInvalidContent(false);
    return true;
}

void TBrushBox::PaintContent(TIEBitmap& ABitmap) {
    // This has to come before the loops, whose steps are the tile's width and height: a step of
    // zero would never end.
    if (FBrush.IsEmpty()) {
        ABitmap.Fill(AlphaColorToColor(AlphaColor()));
        return;
    }
    const int w = FBrush.Width();
    const int h = FBrush.Height();
    // Copying whole rows saves many small tile copies: a 128-pixel strip in an area of 300 by 600
    // takes 3 tile copies and 599 row copies instead of 1800 tile copies.
    if (h == 1) {
        for (int x = 0; x < ABitmap.Width(); x += w) {
            FBrush.CopyRectTo(ABitmap, 0, 0, x, 0, w, 1);
        }
        const size_t rowBytes = static_cast<size_t>(ABitmap.Width()) * ABitmap.BytesPerPixel();
        for (int y = 1; y < ABitmap.Height(); ++y) {
            std::memcpy(ABitmap.Scanline(y), ABitmap.Scanline(0), rowBytes);
        }
        return;
    }
    for (int y = 0; y < ABitmap.Height(); y += h) {
        for (int x = 0; x < ABitmap.Width(); x += w) {
            FBrush.CopyRectTo(ABitmap, 0, 0, x, y, w, h);
        }
    }
}

void TBrushBox::Assign(TLayer& ASource) {
    TLayer::Assign(ASource);
    if (auto* source = dynamic_cast<TBrushBox*>(&ASource)) {
        FLOGPIXELSX = source->FLOGPIXELSX;
        FLOGPIXELSY = source->FLOGPIXELSY;
        Brush().Assign(source->Brush());
        Invalidate(true);
    }
}

void TBrushBox::Assign(TLLayer& ASource) {
    TLayer::Assign(ASource);
    if (auto* source = dynamic_cast<TLBrushBox*>(&ASource)) {
        // A template pattern without bytes is the catalogue file of the template layer's name.
        if (LoadCataloguePicture(source->Brush(), source->Name())) {
            SetInvalidContent(source->InvalidContent() || source->Empty());
        }
        // A template without a usable picture clears the tile, and the box is then painted in its
        // plain colour.
        TIEBitmap* tile = source->Empty() ? nullptr : source->Brush().Bitmap();
        if (tile == nullptr) {
            Brush().FreeImage();
        } else {
            Brush().Assign(*tile);
            FBrush.SetPixelFormat(ie24RGB);
        }
        Invalidate(true);
    }
}

void TBrushBox::WriteRecord(TStream& AStream) {
    TLayer::WriteRecord(AStream);
    WriteKindRecord(AStream);
}

void TBrushBox::WriteKindRecord(TStream& AStream) {
    WriteTIEBitmap(AStream, &Brush(), 0);
}

void TBrushBox::ReadRecord(TStream& AStream, int AVersion) {
    TLayer::ReadRecord(AStream, AVersion);
    ReadKindRecord(AStream);
}

void TBrushBox::ReadKindRecord(TStream& AStream) {
    // Reads into FBrush and not through Brush(), which would ask for a load while the box is being
    // read.
    ReadTIEBitmap(AStream, FBrush);
}

}  // namespace brv
