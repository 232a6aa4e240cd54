// A project store over a generated catalogue: the shipped catalogue as working copy with the rows of a
// small photo book (product 105) and its options added, their pictures written into the install folder.
// Everything is at 254 pixels per inch, so catalogue lengths (tenths of a millimetre) are sheet pixels.
#pragma once

#include "EntityFixture.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Installer.h"
#include "catalog/Layout.Storage.h"
#include "catalog/Layout.h"
#include "catalog/maindefs.FileResources.h"
#include "core/maindefs.Pictures.h"

#include <QtEndian>

namespace brv {

class TAlbumCatalogueTest : public TEntityTest {
protected:
    enum : int {
        kProduct = 105,
        kPosterProduct = 359,
        kCoverPlain = 10,   // two pages of 2000 x 1500, bleed 30, spine from the back sizes
        kCoverLayout = 11,  // from layout 30
        kCoverNone = 12,    // a choice without a cover sheet
        kCoverSingle = 13,  // one page of 1000 x 1500
        kLayout = 30,
        kColorPicture = 40,  // with its own mask picture
        kColorPlain = 41,    // without: the product mask 50 goes with it
        kProductMask = 50,
        kProductMaskEmpty = 51,  // without its sheet rectangle
        kCanvasFrame = 60,
        kCanvasFrameBare = 61,      // bleed only, no picture
        kCanvasFrameNoBorder = 62,  // a picture without border parts
        kPaperSize = 70,            // 3000 x 2000, fixed
        kPaperSizeAdaptive = 71,
        kFold = 80,
        kFileFrame = 700,
        kFileMask = 701,
        kFileLayout = 702,
        kFileTemplate = 703,
        kFileMark = 52618,
    };

    TAlbumCatalogueTest() {
        CreateResourceInstaller();
        WritePicture(QStringLiteral("Opciones/marco.png"), 200, 100, false);
        WritePicture(QStringLiteral("Opciones/mascara.png"), 120, 80, true);
        WritePicture(QStringLiteral("Opciones/marca.png"), 10, 10, false);
        AddFile(kFileFrame, QStringLiteral("Opciones\\marco.png"));
        AddFile(kFileMask, QStringLiteral("Opciones\\mascara.png"));
        AddFile(kFileMark, QStringLiteral("Opciones\\marca.png"));
        AddFile(kFileLayout, QStringLiteral("Opciones\\tapa.lay"));
        AddFile(kFileTemplate, QStringLiteral("Opciones\\plantilla.Qrv"));
        WriteTemplate();
        WriteCoverLayout();
        Sql(QStringLiteral(
            "INSERT INTO Products (ID, Name, Width, Height, PixelsPerInch, Bleed, PageNumberFirst,"
            " NumberOfPagesMin, NumberOfPagesMax, NumberOfPagesMul, Template) VALUES"
            " (105, 'Libro', 1000, 1500, 254, 30, 1, 4, 40, 2, 703),"
            " (359, 'Póster', 12000, 8000, 254, 0, 1, 1, 1, 0, NULL)"));
        Sql(QStringLiteral(
            "INSERT INTO Covers (ID, Name, Width, Height, Bleed, Layout, Flags, NumberOfPages) VALUES"
            " (10, 'Tapa dura', 2000, 1500, 30, NULL, 2, 2),"
            " (11, 'Tapa diseñada', 2000, 1500, 30, 30, 2, 2),"
            " (12, 'Sin tapa', 0, 0, 0, NULL, 1, 0),"
            " (13, 'Portada', 1000, 1500, 0, NULL, 2, 1)"));
        // Spine widths of the plain cover: 100 at 4 pages, 200 at 8.
        Sql(
            QStringLiteral("INSERT INTO Backsizes (ID, Cover, Product, NumberOfPages, Value) VALUES"
                           " (101, 10, 105, 4, 100), (102, 10, 105, 8, 200), (103, 11, 105, 4, 60)"));
        Sql(QStringLiteral(
            "INSERT INTO Colors (ID, Name, Bitmap, MediaBoxLeft, MediaBoxTop, MediaBoxRight,"
            " MediaBoxBottom) VALUES (40, 'Rojo', 701, 10, 10, 110, 70), (41, 'Azul', NULL, 0, 0, 0, 0)"));
        Sql(QStringLiteral(
            "INSERT INTO ProductMasks (ID, Product, PaperSize, Cover, Color, CanvasFrame, OptionA,"
            " Bitmap, MediaBoxLeft, MediaBoxTop, MediaBoxRight, MediaBoxBottom) VALUES"
            " (49, 105, 0, 0, 99, 0, 0, 701, 0, 0, 120, 80),"
            " (50, 105, 0, 0, 41, 0, 0, 701, 20, 10, 100, 70),"
            " (51, 105, 0, 0, 98, 0, 0, 701, 5, 5, 5, 5)"));
        Sql(QStringLiteral(
            "INSERT INTO CanvasFrames (ID, Name, Bleed, Padding, Margin, Bitmap, BitmapMarginsLeft,"
            " BitmapMarginsTop, BitmapMarginsRight, BitmapMarginsBottom) VALUES"
            " (60, 'Marco', 40, 50, 40, 700, 20, 20, 20, 20),"
            " (61, 'Solo sangrado', 25, 0, 0, NULL, 0, 0, 0, 0),"
            " (62, 'Sin bordes', 10, 0, 20, 700, 0, 0, 0, 0)"));
        Sql(QStringLiteral(
            "INSERT INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE, Width, Height, PixelsPerInch,"
            " ImageFillFlag, PrintAspectRatioPAR) VALUES"
            " (70, '30x20', 300, 200, 3000, 2000, 254, 0, 0),"
            " (71, 'Libre', 0, 152, 0, 1520, 254, 2, 0)"));
    }
    ~TAlbumCatalogueTest() override {
        Store.reset();
        FreeResourceInstaller();
    }

    void AddFile(int AID, const QString& AName) {
        Sql(QStringLiteral("INSERT INTO FileResources (ID, Name, FileSize) VALUES (?, ?, 1)"), {AID, AName});
    }
    // A picture of one colour; with AAlpha its left half is transparent.
    static void WritePicture(const QString& AName, int AWidth, int AHeight, bool AAlpha) {
        TIEBitmap bitmap(AWidth, AHeight, ie24RGB);
        bitmap.Fill(0x2040C0);
        if (AAlpha) {
            TIEBitmap* alpha = bitmap.AlphaChannel();
            alpha->Fill(0xFFFFFF);
            alpha->FillRect(0, 0, AWidth / 2 - 1, AHeight - 1, 0);
            alpha->SetFull(false);
        }
        QDir().mkpath(QFileInfo(InstallFolder + QLatin1Char('/') + AName).path());
        SaveBitmapToFile(bitmap, InstallFolder + QLatin1Char('/') + AName);
    }
    // Layout 30: two pages of 1800 x 1200 with a 200 spine (left category 2, right 1), a named photo box on
    // the right page, an unnamed one on the left, a spine text and a mask decoration.
    void WriteCoverLayout() {
        TLayout layout;
        layout.SetWidth(3800);
        layout.SetHeight(1200);
        layout.Pages() = {TRect(0, 0, 1800, 1200), TRect(2000, 0, 3800, 1200)};
        layout.Categories() = {2, 1};
        auto addBox = [&](std::unique_ptr<TLLayer> ABox, const QString& AName, const TRect& ARect,
                          TLLayerFlags AFlags) {
            ABox->SetName(AName);
            ABox->SetBoundRect(ARect);
            ABox->SetFlags(AFlags);
            layout.Layers().Add(std::move(ABox));
        };
        addBox(std::make_unique<TLFrameBox>(), QStringLiteral("%FOTO%"), TRect(2200, 200, 3600, 1000),
               61 | 1);
        addBox(std::make_unique<TLFrameBox>(), QString(), TRect(200, 200, 1600, 1000), 61 | 1);
        addBox(std::make_unique<TLRTFBox>(), QStringLiteral("Lomo"), TRect(1950, 100, 2050, 1100), 61);
        addBox(std::make_unique<TLImageBox>(), QStringLiteral("Decoración"), TRect(0, 0, 3800, 1200), 290);
        TLayoutWriter().SaveToFile(InstallFolder + QStringLiteral("/Opciones/tapa.lay"), layout);
        QByteArray pages, categories;
        for (const TRect& r : layout.Pages()) {
            for (int v : {r.Left, r.Top, r.Right, r.Bottom}) {
                pages.append(Int32(v));
            }
        }
        for (int c : layout.Categories()) {
            categories.append(Int32(c));
        }
        Sql(QStringLiteral("INSERT INTO Layouts (ID, Name, FileResource, Width, Height, PixelsPerInch, Color,"
                           " Rotation, NumberOfPages, NumberOfLayers, Pages, Categories) VALUES"
                           " (30, 'Tapa', 702, 3800, 1200, 254, ?, 0, 2, 4, ?, ?)"),
            {int(0xFFFFFFFF), pages, categories});
    }
    // The product's template project: a first sheet and two inner sheets of two pages each (marked by
    // their widths 2001 and 2002), no cover.
    static void WriteTemplate() {
        TCustomAlbumStorage store(InstallFolder + QStringLiteral("/Opciones/plantilla.Qrv"));
        store.Album();
        int number = 0;
        for (const auto& [width, flags] : {std::pair{1000, 1u}, std::pair{2001, 7u}, std::pair{2002, 7u}}) {
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            store.Album()->Sheets()->Add(sheet);
            sheet->SetWidth(width);
            sheet->SetHeight(1500);
            sheet->SetFlags(flags);
            for (int p = 0; p < (width == 1000 ? 1 : 2); ++p) {
                TPage* page = TAlbumObject::Create<TPage>(&store);
                sheet->Pages()->Add(page);
                page->SetBoundRect(TRect(1000 * p, 0, 1000 * (p + 1), 1500));
                page->SetNumber(++number);
            }
        }
        store.Save();
    }
    static QByteArray Int32(int AValue) {
        QByteArray bytes(4, '\0');
        qToLittleEndian<qint32>(AValue, bytes.data());
        return bytes;
    }

    // A new project store with the album of product 105 and sheets of the given flags and page counts, the
    // pages 1000 x 1500 side by side and numbered from 1.
    TAlbum* NewAlbum(const std::vector<std::pair<TSheetFlags, int>>& ASheets) {
        Store.reset();
        QFile::remove(F.UserFile(QStringLiteral("album.Qrv")));
        Store = std::make_unique<TCustomAlbumStorage>(F.UserFile(QStringLiteral("album.Qrv")));
        TAlbum* album = Store->Album();
        album->SetID(kProduct);
        album->SetPixelsPerInch(254);
        album->SetWidth(1000);
        album->SetHeight(1500);
        album->SetNumberOfPagesMin(4);
        album->SetNumberOfPagesMax(40);
        album->SetNumberOfPagesMul(2);
        int number = 0;
        for (const auto& [flags, pages] : ASheets) {
            TSheet* sheet = NewSheet(1000 * pages, 1500);
            sheet->SetFlags(flags);
            album->Sheets()->Add(sheet);
            for (int p = 0; p < pages; ++p) {
                AddPage(*sheet, TRect(1000 * p, 0, 1000 * (p + 1), 1500), ++number);
            }
        }
        album->ReNumberPages(0);
        return album;
    }
    TSheet* NewSheet(int AWidth, int AHeight) {
        if (!Store) {
            Store = std::make_unique<TCustomAlbumStorage>(F.UserFile(QStringLiteral("album.Qrv")));
        }
        TSheet* sheet = TAlbumObject::Create<TSheet>(Store.get());
        sheet->SetWidth(AWidth);
        sheet->SetHeight(AHeight);
        sheet->SetPixelsPerInch(254);
        return sheet;
    }
    TPage* AddPage(TSheet& ASheet, const TRect& ARect, int ANumber) {
        TPage* page = TAlbumObject::Create<TPage>(Store.get());
        ASheet.Pages()->Add(page);
        page->SetBoundRect(ARect);
        page->SetNumber(ANumber);
        return page;
    }
    template <class T>
    T* AddLayer(TSheet& ASheet, const TRect& ARect, const QString& AName = QString()) {
        T* layer = TAlbumObject::Create<T>(Store.get());
        layer->SetName(AName);
        layer->SetBoundRect(ARect);
        ASheet.Layers()->Add(layer);
        return layer;
    }
    // A photo of AWidth x AHeight written to the user folder and loaded into a new photo box.
    TFrameBox* AddPhoto(TSheet& ASheet, const TRect& ARect, int AWidth, int AHeight, const QString& AName) {
        const QString file = F.UserFile(AName);
        TIEBitmap bitmap(AWidth, AHeight, ie24RGB);
        bitmap.Fill(0x808080);
        SaveBitmapToFile(bitmap, file);
        auto* box = AddLayer<TFrameBox>(ASheet, ARect);
        EXPECT_TRUE(box->LoadFromFile(file));
        return box;
    }
    static std::vector<TRect> PageRects(TSheet& ASheet) {
        std::vector<TRect> result;
        for (TPage* page : *ASheet.Pages()) {
            result.push_back(page->BoundRect());
        }
        return result;
    }
    static std::vector<int> PageNumbers(TSheet& ASheet) {
        std::vector<int> result;
        for (TPage* page : *ASheet.Pages()) {
            result.push_back(page->Number());
        }
        return result;
    }
    static std::vector<TLayer*> Named(TSheet& ASheet, const QString& AName) {
        std::vector<TLayer*> result;
        for (TLayer* layer : *ASheet.Layers()) {
            if (layer->Name() == AName) {
                result.push_back(layer);
            }
        }
        return result;
    }

    std::unique_ptr<TCustomAlbumStorage> Store;
};

}  // namespace brv
