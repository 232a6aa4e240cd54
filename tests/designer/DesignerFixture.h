// Small projects for the designer tools: a store on a temporary file with sheets of plain pages and
// one-colour picture boxes, and the program's own text table.
#pragma once

#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "core/StringResources.h"

#include <QImage>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace brv::designertest {

// A pixel value by its red, green and blue.
inline TRGB Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return TRGB{b, g, r};
}

class TDesignerProject {
public:
    TDesignerProject()
        : Store(std::make_unique<TCustomAlbumStorage>(Dir.filePath(QStringLiteral("test.Qrv")))) {
        Store->Album()->SetPixelsPerInch(100);
    }

    TAlbum* Album() { return Store->Album(); }

    TSheet* AddSheet(int AWidth, int AHeight, TAlphaColor AColor = 0xFFFFFFFF) {
        TSheet* sheet = TAlbumObject::Create<TSheet>(Store.get());
        Album()->Sheets()->Add(sheet);
        sheet->SetParent(Album());
        sheet->SetWidth(AWidth);
        sheet->SetHeight(AHeight);
        sheet->SetAlphaColor(AColor);
        sheet->Layers();
        sheet->Pages();
        return sheet;
    }

    TPage* AddPage(TSheet* ASheet, const TRect& ARect, int ANumber, int ACategory = 1) {
        TPage* page = TAlbumObject::Create<TPage>(Store.get());
        ASheet->Pages()->Add(page);
        page->SetBoundRect(ARect);
        page->SetNumber(ANumber);
        page->SetCategory(ACategory);
        return page;
    }

    // A picture box filled with one colour (a picture file in the temporary folder, loaded by the box).
    TImageBox* AddColourBox(TSheet* ASheet, const TRect& ARect, QRgb AColour, uint32_t AExtraFlags = 0) {
        QImage image(16, 16, QImage::Format_RGB888);
        image.fill(AColour);
        const QString file = Dir.filePath(QStringLiteral("c%1.png").arg(++FPictures));
        image.save(file);
        TImageBox* box = TAlbumObject::Create<TImageBox>(Store.get());
        EXPECT_TRUE(box->LoadFromFile(file));
        box->SetBoundRect(ARect);
        box->SetWidth(ARect.Width());
        box->SetHeight(ARect.Height());
        box->SetFlags(box->Flags() | AExtraFlags);
        box->SetInvalidContent(false);
        box->SetVisible(true);
        ASheet->Layers()->Add(box);
        return box;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TCustomAlbumStorage> Store;

private:
    int FPictures = 0;
};

// The program's texts, as the shipped table has them.
inline void LoadProgramTexts() {
    SetStringResourceTableReader([](int) { return std::vector<TStringResourceRow>(); });
#ifdef BRV_STRINGS_FILE
    StringTable().SetLanguageID(3082);
    StringTable().LoadFromFile(QStringLiteral(BRV_STRINGS_FILE));
#endif
}

}  // namespace brv::designertest
