/*
 * Applies what the catalogue says about a product to an open album: page counts, fixed settings
 * per product ID, the window caption and the resource files to install. Catalogue lookups go
 * through FindEntity, which gives nullptr for an ID of 0 or an unknown entity, so each use tests
 * the result. The TMainModel methods split the change of product into steps: PrepareProduct checks
 * and installs without touching the model's product, ApplyProjectProduct stores it, and
 * CorrectProject then brings the album into line with the stored product.
 */
#include "mainwindow/main.Product.h"

#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Installer.h"
#include "catalog/Layout.h"
#include "catalog/Products.Masks.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Model.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

namespace brv {

namespace {

bool IsOneOf(int AValue, std::initializer_list<int> AValues) {
    return std::find(AValues.begin(), AValues.end(), AValue) != AValues.end();
}

// An ID of 0 means that nothing is chosen. Without a CatalogueManager the result is also nullptr,
// so the code here runs without a catalogue.
template <class T>
T* FindEntity(int AID) {
    return AID != 0 && CatalogueManager ? CatalogueManager->Find<T>(AID) : nullptr;
}

}  // namespace

// AMin is listed even when it lies above AMax, so the list has at least one entry. 20, 25 and 2
// give 20, 22, 24; a step of 0 or less gives 20 alone.
QStringList ProductPageCounts(int AMin, int AMax, int AMul) {
    QStringList result;
    // 64 bits: a step near the top of the range must end the list, not wrap around.
    for (int64_t count = AMin;;) {
        result.append(QString::number(count));
        if (AMul <= 0) {
            break;
        }
        count += AMul;
        if (count > AMax) {
            break;
        }
    }
    return result;
}

// Only a minimum of 1 together with a step of 0 hides the controls, since there is then just one
// page count to choose.
bool ProductShowsPageControls(int AMin, int AMul) {
    return AMin != 1 || AMul != 0;
}

// The relation is not symmetric: 2 leads to 3, but 3 leads only to 23, and 205 leads to 206 and
// 207 while neither leads back. An empty list means the product cannot be transformed.
std::vector<int> ProductTransformTargets(int AProductID) {
    switch (AProductID) {
        case 1:
            // A book of product 1 has a way to copy its pages only into product 2: the other books would be
            // an empty template in place of the user's project.
            return {2};
        case 2:
            return {1, 3, 23};
        case 3:
            return {23};
        case 23:
            return {3};
        case 205:
            return {206, 207};
        case 206:
            return {207};
        case 207:
            return {206};
        default:
            return {};
    }
}

// One branch at most runs, chosen by the album's ID; other products are left alone. Each branch
// checks the number of sheets or pages before it takes one by index.
void CorrectProductSettings(TAlbum& AAlbum) {
    const int id = AAlbum.ID();
    TSheetList& sheets = *AAlbum.Sheets();
    const int count = sheets.Count();
    if (IsOneOf(id, {198, 253, 471}) || (id >= 394 && id <= 401)) {
        for (TSheet* sheet : sheets) {
            sheet->SetPixelFormat(ie8g);
            for (TPage* page : *sheet->Pages()) {
                page->SetColorSpace(sheet->PixelFormat());
            }
        }
    } else if (id == 280) {
        // The fold is set only when the album has none, so a fold chosen earlier survives.
        if (AAlbum.FoldID() == 0) {
            if (auto* fold = FindEntity<TLeafletFold>(2)) {
                AAlbum.SetFold(fold);
            }
        }
    } else if (id == 41 || id == 43) {
        // Index 0 is excluded. With 2 sheets both entries are 1 and the flag is cleared twice,
        // which does no harm; with 1 sheet neither entry passes the test.
        for (int index : {1, count - 1}) {
            if (index >= 1 && index < count) {
                sheets.Get(index)->SetFlags(sheets.Get(index)->Flags() & ~TSheetFlags(1));
            }
        }
    } else if (id == 44) {
        for (int i = 1; i < count; ++i) {
            // 6 sets the bits 2 and 4 and keeps the other flags; the first sheet is skipped.
            sheets.Get(i)->SetFlags(sheets.Get(i)->Flags() | 6);
        }
    } else if (id == 1) {
        // A cover takes index 0, so the first inner sheet is then 1.
        const int first = AAlbum.Cover() ? 1 : 0;
        if (first < count && sheets.Get(first)->Pages()->Count() > 0) {
            TSheet* sheet = sheets.Get(first);
            // The first inner sheet's page begins at the middle and the last sheet's page ends
            // there: on a sheet 4000 wide, Left becomes 2000 on the one and Right 2000 on the
            // other.
            sheet->Pages()->Get(0)->SetLeft(sheet->Width() / 2);
        }
        if (count > 0 && sheets.Get(count - 1)->Pages()->Count() > 0) {
            TSheet* sheet = sheets.Get(count - 1);
            sheet->Pages()->Get(0)->SetRight(sheet->Width() / 2);
        }
    } else if (id == 19) {
        for (TSheet* sheet : sheets) {
            for (TPage* page : *sheet->Pages()) {
                if (page->Category() == 5 || page->Category() == 6) {
                    page->SetColorSpace(ie8g);
                }
            }
        }
    }
}

void SetCoverPlaceholders(TAlbum& AAlbum, TSheet* ASheet) {
    // Only the album's own cover sheet is treated; any other sheet, or null, is ignored.
    if (!ASheet || AAlbum.Cover() != ASheet) {
        return;
    }
    const int id = AAlbum.ID();
    TLayerList& layers = *ASheet->Layers();
    if ((id == 1 || id == 3) && ASheet->Pages()->Count() >= 2) {
        // The strip between the first two pages, widened by 30 on each side. With page edges at
        // 2000 and 2100 it runs from 1970 to 2130, and a layer from 1980 to 2120 lies within it. A
        // left edge exactly at 1970 is outside, a right edge exactly at 2130 still inside.
        const int from = ASheet->Pages()->Get(0)->BoundRect().Right - 30;
        const int to = ASheet->Pages()->Get(1)->BoundRect().Left + 30;
        for (TLayer* layer : layers) {
            const TRect bounds = layer->BoundRect();
            if (bounds.Left <= from || bounds.Right > to) {
                continue;
            }
            if (dynamic_cast<TImageBox*>(layer)) {
                layer->SetName(QStringLiteral("%LOGO%"));
            } else if (dynamic_cast<TRTFBox*>(layer)) {
                layer->SetName(QStringLiteral("%BACK%"));
            }
        }
    }
    // Must follow the naming above, because it finds the logo by its name, whether that was just
    // given or came with the layer.
    if (IsOneOf(id, {1, 3, 7, 8, 9, 11, 41})) {
        for (TLayer* layer : layers) {
            if (layer->Name() == QStringLiteral("%LOGO%")) {
                layer->SetFlags((layer->Flags() & ~TLayerFlags(lyLocked)) | lySelectable);
            }
        }
    }
}

// Builds the caption in a fixed order: product name, size, the chosen cover, colour, frame, fold
// and option, then the file name and the read-only mark. A part that is not set adds nothing, not
// even its comma.
QString ProjectCaption(TAlbum& AAlbum, TProduct* AProduct, const QString& AFileName, bool AReadOnly) {
    QString caption = AProduct ? AProduct->GetDisplayText() : QString();
    // The album's size, width by height, unless the product's name gives it; prints have no size of the
    // album (every print has its own, which the navigator and the size button show).
    const bool prints = AProduct != nullptr && (AProduct->Flags() & kPrintsProductFlag) != 0;
    if (FindEntity<TProductPaperSize>(AAlbum.PaperSize()) && !prints) {
        // The album's size divided by 10 is centimetres, and %g drops needless decimals: 300 by
        // 297 reads "30x29.7 cm".
        const double width = AAlbum.HORZSIZE() / 10.0;
        const double height = AAlbum.VERTSIZE() / 10.0;
        const QString size = PaperSizeAfterName(caption, Format(QStringLiteral("%gx%g cm"), {width, height}));
        // A name that gives the product's size ("Fotolibro cuadrado 20x20") is not followed by a second one,
        // neither the same nor the spread's.
        static const QRegularExpression namedSize(QStringLiteral("\\d\\s*x\\s*\\d"),
                                                  QRegularExpression::CaseInsensitiveOption);
        if (!size.isEmpty() && !namedSize.match(caption).hasMatch()) {
            caption += QLatin1Char(' ') + size;
        }
        // This product gets a size in any case, even after a name that has one. The indexed
        // placeholders swap the order, so 300 by 200 is written "20x30 cm".
        if (AAlbum.ID() == 359) {
            caption += QLatin1Char(' ') + Format(QStringLiteral("%1:gx%0:g cm"), {width, height});
        }
    }
    auto append = [&](const TNamedEntity* AEntity) {
        if (AEntity && !AEntity->Name().isEmpty()) {
            caption += QStringLiteral(", ") + AEntity->Name();
        }
    };
    append(FindEntity<TProductCover>(AAlbum.CoverID()));
    append(FindEntity<TProductColor>(AAlbum.ColorID()));
    append(FindEntity<TProductCanvasFrame>(AAlbum.CanvasFrameID()));
    append(FindEntity<TLeafletFold>(AAlbum.FoldID()));
    append(FindEntity<TProductOption>(AAlbum.OptionA()));
    // A temporary project has no name the user gave it, so its file name is not shown.
    if (!IsTemporaryProject(AFileName)) {
        caption += QStringLiteral(" - ") + AFileName;
    }
    if (AReadOnly) {
        caption += QStringLiteral(" (ReadOnly)");
    }
    return caption;
}

// Collects the product's resources in the shared installer and installs them in one run at the
// end. Without an installer there is nothing to do, and that counts as success.
bool InstallProductFiles(TProduct& AProduct) {
    TInstaller* installer = ResourceInstaller;
    if (!installer) {
        return true;
    }
    // The installer is shared, so entries from an earlier use must go before this product's are
    // added.
    installer->Clear();
    // Many resources are optional; a null one is skipped here so that the loops need no test of
    // their own.
    auto add = [installer](TFileResource* AFile) {
        if (AFile) {
            installer->Add(AFile, 0);
        }
    };
    add(AProduct.Template());
    for (TProductCover* cover : AProduct.Covers()) {
        add(cover->Thumbnail());
        if (auto* layout = FindEntity<TLayout>(cover->Layout())) {
            add(layout->GetThumbnail());
            add(layout->GetFileResource());
        }
    }
    for (TProductColor* color : AProduct.Colors()) {
        add(color->Thumbnail());
        add(color->Bitmap());
    }
    for (TProductCanvasFrame* frame : AProduct.CanvasFrames()) {
        add(frame->Thumbnail());
        add(frame->Bitmap());
    }
    for (TLeafletFold* fold : AProduct.Folds()) {
        add(fold->Thumbnail());
    }
    for (TProductStyle* style : AProduct.Styles()) {
        add(style->FileResource());
    }
    // The mask list itself may be null, unlike the other collections, which are walked directly.
    if (const auto* masks = AProduct.FrameBoxMasks()) {
        for (TFrameMask* mask : *masks) {
            add(mask->Thumbnail());
        }
    }
    for (TProductMask* mask : GetProductMasks(QStringLiteral("Product=?"), {AProduct.ID()})) {
        add(mask->Bitmap());
    }
    installer->AddThumbnails(AProduct.Stockers(), 0);
    return installer->Install();
}

}  // namespace brv

namespace brv {

// Runs before the model takes the product over: an exception from the paper size check or the
// installation leaves FProduct as it was. The result is nullptr when the catalogue does not know
// the album's ID.
TProduct* TMainModel::PrepareProduct(TCustomAlbumStorage& AProject) {
    TAlbum& album = *AProject.Album();
    TProduct* product = FindEntity<TProduct>(album.ID());
    if (album.PaperSize() != 0) {
        AssertInput(FindEntity<TProductPaperSize>(album.PaperSize()) != nullptr,
                    QStringLiteral("Paper size %1 not found").arg(album.PaperSize()));
    }
    // The files of the product already in use are not installed again.
    if (product && product != FProduct) {
        // Inside the class the plain name means the model's replaceable function member; the brv::
        // prefix is needed to reach the function above when that member is unset.
        const bool installed =
            InstallProductFiles ? InstallProductFiles(*product) : brv::InstallProductFiles(*product);
        if (!installed) {
            throw Exception(QStringLiteral("Error install needed files for product"));
        }
    }
    return product;
}

void TMainModel::ApplyProjectProduct(TProduct* AProduct) {
    if (AProduct == FProduct) {
        return;
    }
    // Stored before the callback, so a handler that asks the model sees the new product. AProduct
    // may be null, and the handler must cope with that.
    FProduct = AProduct;
    if (OnApplyProduct) {
        OnApplyProduct(AProduct);
    }
}

// Needs an album in FAlbum, and the new product already stored, because limits and size are taken
// from FProduct.
void TMainModel::CorrectProject() {
    TAlbum& album = *FAlbum;
    if (FProduct) {
        album.SetNumberOfPagesMin(FProduct->NumberOfPagesMin());
        album.SetNumberOfPagesMax(FProduct->NumberOfPagesMax());
        album.SetNumberOfPagesMul(FProduct->NumberOfPagesMul());
        // Only an album without a chosen paper size is brought back to the product's size;
        // otherwise a differing size is legitimate.
        if (album.PaperSize() == 0 &&
            (album.HORZSIZE() != FProduct->HORZSIZE() || album.VERTSIZE() != FProduct->VERTSIZE())) {
            if (ShowMessage) {
                ShowMessage(
                    QStringLiteral("La media del producto difiere de la configuracion predeterminada"));
            }
            album.SetHORZSIZE(FProduct->HORZSIZE());
            album.SetVERTSIZE(FProduct->VERTSIZE());
        }
    }
    // Runs without a product too, since it goes by the album's ID alone.
    CorrectProductSettings(album);
}

}  // namespace brv
