// Test albums made of bare sheets: widths, flags and page counts, pages numbered from 1, and optionally one
// unlocked layer with valid content on a sheet.
#pragma once

#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"

#include <vector>

namespace brv::test {

struct TSheetSpec {
    int Width;
    TSheetFlags Flags;
    int Pages;
    bool Content = false;
};

inline void AddSheets(TCustomAlbumStorage& AStore, const std::vector<TSheetSpec>& ASheets) {
    TAlbum* album = AStore.Album();
    int number = 0;
    for (const TSheetSpec& spec : ASheets) {
        TSheet* sheet = TAlbumObject::Create<TSheet>(&AStore);
        album->Sheets()->Add(sheet);
        sheet->SetWidth(spec.Width);
        sheet->SetHeight(500);
        sheet->SetFlags(spec.Flags);
        sheet->Layers();
        for (int p = 0; p < spec.Pages; ++p) {
            TPage* page = TAlbumObject::Create<TPage>(&AStore);
            sheet->Pages()->Add(page);
            page->SetNumber(++number);
        }
        if (spec.Content) {
            TLayer* layer = TAlbumObject::Create<TBrushBox>(&AStore);
            layer->SetFlags(60);
            layer->SetBoundRect(TRect(0, 0, 10, 10));
            layer->FixResizeLayer();
            sheet->Layers()->Add(layer);
        }
    }
    album->StoreNumberOfPages(number);
}

}  // namespace brv::test
