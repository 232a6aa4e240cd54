// The generated project of the benchmarks: 40 spreads of two square pages with six photo boxes each, every
// box with its own photo kept in the project.
#pragma once

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "core/maindefs.Pictures.h"

#include <QString>

namespace brv::bench {

constexpr int kSheets = 40;
constexpr int kBoxesPerSheet = 6;
constexpr int kPage = 2000;  // a square page of 20 cm at 254 pixels per inch

// A photo of 800 x 600 with some texture, so that its JPEG has a realistic size.
inline void WritePhoto(const QString& AFileName, int ASeed) {
    TIEBitmap bitmap(800, 600, ie24RGB);
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.Scanline(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            row[3 * x] = static_cast<uint8_t>(x * 7 + ASeed * 31);
            row[3 * x + 1] = static_cast<uint8_t>(y * 5 + (x ^ y));
            row[3 * x + 2] = static_cast<uint8_t>((x * y + ASeed) >> 3);
        }
    }
    SaveBitmapToFile(bitmap, AFileName);
}

inline TRect BoxRect(int ABox) {
    const int page = ABox / 3;
    const int slot = ABox % 3;
    return {page * kPage + 100, 100 + slot * 620, page * kPage + kPage - 100, 100 + slot * 620 + 560};
}

// The project: 40 sheets of two pages, six photo boxes each with its own photo, thumbnails drawn; with
// ADrawLayers every box has drawn its picture, as the window's commits leave it.
inline void WriteProject(const QString& AFileName, const QString& APhotoFolder, bool ADrawLayers = false) {
    TCustomAlbumStorage store(AFileName);
    TAlbum* album = store.Album();
    album->SetPixelsPerInch(254);
    album->SetWidth(kPage);
    album->SetHeight(kPage);
    int number = 0;
    for (int s = 0; s < kSheets; ++s) {
        TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
        album->Sheets()->Add(sheet);
        sheet->SetWidth(2 * kPage);
        sheet->SetHeight(kPage);
        sheet->SetFlags(s == 0 || s == kSheets - 1 ? 1 : 7);
        for (int p = 0; p < 2; ++p) {
            TPage* page = TAlbumObject::Create<TPage>(&store);
            sheet->Pages()->Add(page);
            page->SetBoundRect(TRect(p * kPage, 0, (p + 1) * kPage, kPage));
            page->SetNumber(++number);
        }
        for (int b = 0; b < kBoxesPerSheet; ++b) {
            const QString photo = APhotoFolder + QStringLiteral("/foto%1.jpg").arg(s * kBoxesPerSheet + b);
            WritePhoto(photo, s * kBoxesPerSheet + b);
            auto* box = TAlbumObject::Create<TFrameBox>(&store);
            box->SetBoundRect(BoxRect(b));
            sheet->Layers()->Add(box);
            if (!box->LoadFromFile(photo)) {
                throw Exception(QStringLiteral("cannot load %1").arg(photo));
            }
            if (ADrawLayers) {
                box->Update();
            }
        }
        sheet->RefreshThumbnail();
        store.Save(true);
        store.FreeResources();
    }
    album->ReNumberPages(0);
    store.Save();
}

}  // namespace brv::bench
