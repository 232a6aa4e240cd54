// Fixtures of the order tests: the shipped catalogue with a few products of each kind added, the dealer's
// settings, and small projects (sheets with pages, coloured areas, photo boxes and barcodes) in a store of
// the test's user data folder.
#pragma once

#include "EntityFixture.h"
#include "SenderFixtures.h"
#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "dunmarro/maindefs.h"
#include "zuvo/Order.h"

#include <QDir>

#include <memory>

namespace brv {

class TOrderTest : public TEntityTest {
protected:
    enum : int {
        kPrints = 900,      // prints: flag $40, 1 to 999 sheets, paper sizes 901 (15 cm) and 902 (18 cm)
        kGift = 901,        // a gift of one sheet, 2 at least
        kBook = 902,        // a photo book, quantity multiplier 3, style row 903 (style number 77)
        kBoxProduct = 332,  // a photo book sold with a gift box by colour
        kPaper15 = 901,
        kPaper18 = 902,
        kSurface = 7,
        kStyle = 903,
        kCover = 904,
    };

    TOrderTest() {
        Sql(QStringLiteral(
            "INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, Width, Height, PixelsPerInch, Bleed,"
            " PageNumberFirst, NumberOfPagesMin, NumberOfPagesMax, NumberOfPagesMul, DefaultLocalProductCode,"
            " QuantityMin, QuantityMax, QuantityMul, WorkType, ProcessPriority, Flags) VALUES"
            " (900, 'Copias', 152, 102, 1520, 1020, 254, 0, 0, 1, 999, 1, 9001, 1, 999, 1, 1, 3, 64),"
            " (901, 'Taza', 200, 85, 2000, 850, 254, 0, 0, 1, 1, 0, NULL, 2, 24, 1, 79, 2, 0),"
            " (902, 'Libro', 400, 200, 4000, 2000, 254, 0, 1, 2, 40, 2, NULL, 1, 99, 3, 84, 5, 0),"
            " (332, 'Libro con caja', 400, 200, 4000, 2000, 254, 0, 1, 2, 40, 2, NULL, 1, 99, 1, 84, 5, 0)"));
        Sql(
            QStringLiteral("INSERT INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE, Width, Height, "
                           "PixelsPerInch, ImageFillFlag,"
                           " PrintAspectRatioPAR, SequenceNumber) VALUES"
                           " (901, '15', 152, 102, 1520, 1020, 254, 1, 0, 1), (902, '18', 178, 127, 1780, "
                           "1270, 254, 1, 0, 2)"));
        Sql(QStringLiteral(
            "INSERT INTO LocalProductCodes (ID, Product, PaperSize, PaperSurface, LocalProductCode, Flags) "
            "VALUES"
            " (9001, 900, 901, 7, 'C15', 3), (9002, 900, 902, 7, 'C18', 1), (9003, 902, NULL, 5, 'L1', 3),"
            " (9004, 902, NULL, 6, 'L2', 1)"));
        Sql(QStringLiteral(
            "INSERT INTO PaperSurfaces (ID, Name) VALUES (5, 'Brillo'), (6, 'Mate'), (7, 'Seda')"));
        Sql(QStringLiteral("INSERT INTO Styles (ID, Name, StyleID) VALUES (903, 'Estilo', 77)"));
        Sql(QStringLiteral("INSERT INTO ProductsStyles (ID, Product, Style) VALUES (903, 902, 903)"));
        Sql(QStringLiteral("INSERT INTO Covers (ID, Name, CoverType, Flags) VALUES (904, 'Tapa', 12, 1)"));
        SetTestOrderSettings();
    }
    ~TOrderTest() override { Store.reset(); }

    // A new project of the product, at 254 pixels per inch (a pixel is a tenth of a millimetre).
    TAlbum& NewAlbum(int AProductID, const QString& AName = QStringLiteral("pedido.Qrv")) {
        Store.reset();
        Store = std::make_unique<TCustomAlbumStorage>(QDir(UserDataFolder).filePath(AName));
        TAlbum* album = Store->Album();
        album->SetID(AProductID);
        album->SetPixelsPerInch(254);
        return *album;
    }

    // A sheet of AWidth x AHeight with one page per entry of APages (numbered as given, side by side).
    TSheet& AddSheet(int AWidth, int AHeight, std::initializer_list<int> APages = {1}) {
        TSheet* sheet = TAlbumObject::Create<TSheet>(Store.get());
        Store->Album()->Sheets()->Add(sheet);
        sheet->SetWidth(AWidth);
        sheet->SetHeight(AHeight);
        sheet->SetPixelsPerInch(254);
        sheet->SetFlags(sfBleedBackground);
        sheet->Layers();
        const int count = static_cast<int>(APages.size());
        int i = 0;
        for (int number : APages) {
            TPage* page = TAlbumObject::Create<TPage>(Store.get());
            sheet->Pages()->Add(page);
            page->SetBoundRect(TRect(AWidth * i / count, 0, AWidth * (i + 1) / count, AHeight));
            page->SetNumber(number);
            ++i;
        }
        return *sheet;
    }

    // A plain area of the colour.
    TBrushBox& AddArea(TSheet& ASheet, const TRect& ARect, TAlphaColor AColor, TLayerFlags AFlags = 60) {
        auto* layer = TAlbumObject::Create<TBrushBox>(Store.get());
        layer->SetBoundRect(ARect);
        layer->SetAlphaColor(AColor);
        layer->SetFlags(AFlags);
        layer->FixResizeLayer();
        ASheet.Layers()->Add(layer);
        return *layer;
    }

    TBarCodeBox& AddBarcode(TSheet& ASheet, const QString& AName, const TRect& ARect) {
        auto* layer = TAlbumObject::Create<TBarCodeBox>(Store.get());
        layer->SetName(AName);
        layer->SetBoundRect(ARect);
        layer->FixResizeLayer();
        ASheet.Layers()->Add(layer);
        return *layer;
    }

    std::unique_ptr<TCustomAlbumStorage> Store;
};

}  // namespace brv
