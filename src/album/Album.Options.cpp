// The album's product options: cover and cover size, colour, canvas frame, option A, paper size, fold, the
// dealer logo and the page-count correction. Catalogue lengths are tenths of a millimetre and become pixels
// at the album's resolution with MulDiv.
#include "album/Album.h"
#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Storage.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.h"
#include "catalog/Products.Masks.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/Debug.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace brv {

// Without a catalogue the result is an empty list, so callers can loop over it without a check of
// their own.
std::vector<TProductMask*> GetProductMasks(const QString& AFilter, const TSQLParams& AParams) {
    if (CatalogueManager == nullptr) {
        return {};
    }
    return CatalogueManager->List<TProductMask>(AFilter, AParams);
}

namespace {

// Gives null both without a catalogue and when the lookup finds nothing, so every caller has to
// test the result.
template <class T>
T* FindEntity(int AID) {
    return CatalogueManager != nullptr ? CatalogueManager->Find<T>(AID) : nullptr;
}

// Null becomes 0, the ID the setters below store for "no such option". That lets them compare and
// store a cleared option like any other.
template <class T>
int IDOf(T* AEntity) {
    return AEntity != nullptr ? AEntity->ID() : 0;
}

// A 0 on the mask's side is a wildcard, a 0 on the album's side is not: mask 0 fits album value 7,
// but mask 7 does not fit album value 0.
bool AnyOrEqual(int AValue, int AAlbumValue) {
    return AValue == 0 || AValue == AAlbumValue;
}

// Takes the layers for which ADrop says so out of the list (their slots emptied, the list packed) and frees
// them.
template <class TDrop>
void DropLayers(TLayerList& ALayers, TDrop ADrop) {
    for (int i = 0; i < ALayers.Count(); ++i) {
        TLayer* layer = ALayers.Get(i);
        if (layer != nullptr && ADrop(layer)) {
            // The slot is emptied before the layer is freed, so the list never points at a freed
            // layer. Packing waits until after the loop because it would shift the indices still
            // to be visited.
            ALayers.Put(i, nullptr);
            TAlbumObject::Free(layer);
        }
    }
    ALayers.Pack();
}

// Maps a layer from the old rectangle to the new one. A barcode only moves across. An old rectangle without
// area (a cover that had one page gets two) only moves the layer.
bool MapLayer(TLayer& ALayer, const TRect& O, const TRect& N) {
    if (O == N) {
        return false;
    }
    const double sx = O.Width() > 0 ? double(N.Width()) / O.Width() : 1.0;
    const double sy = O.Height() > 0 ? double(N.Height()) / O.Height() : 1.0;
    TRect r = ALayer.BoundRect();
    // Both edges shift by the same amount, so the barcode keeps its width. Its top and bottom
    // still scale with sy below.
    if (dynamic_cast<TBarCodeBox*>(&ALayer) != nullptr) {
        r.Left += N.Left - O.Left;
        r.Right += N.Left - O.Left;
    } else {
        r.Left = N.Left + static_cast<int>(Trunc((r.Left - O.Left) * sx));
        r.Right = N.Left + static_cast<int>(Trunc((r.Right - O.Left) * sx));
    }
    r.Top = N.Top + static_cast<int>(Trunc((r.Top - O.Top) * sy));
    r.Bottom = N.Top + static_cast<int>(Trunc((r.Bottom - O.Top) * sy));
    ALayer.SetBoundRect(r);
    return true;
}

// Cover pages are found by number, not by position: -1 is the left page and -2 the right one, or
// the only one. Empty slots are skipped.
TPage* PageNumbered(TPageList& APages, int ANumber) {
    for (TPage* page : APages) {
        if (page != nullptr && page->Number() == ANumber) {
            return page;
        }
    }
    return nullptr;
}

// The album layer for a template layer of the kinds a cover takes; nil for the others.
TLayer* CreateLayerFor(TLLayer& ASource, TObjectStorage* AOwner) {
    if (dynamic_cast<TLImageBox*>(&ASource) != nullptr) {
        return TAlbumObject::Create<TImageBox>(AOwner);
    }
    if (dynamic_cast<TLFrameBox*>(&ASource) != nullptr) {
        return TAlbumObject::Create<TFrameBox>(AOwner);
    }
    if (dynamic_cast<TLRTFBox*>(&ASource) != nullptr) {
        return TAlbumObject::Create<TRTFBox>(AOwner);
    }
    if (dynamic_cast<TLBarCodeBox*>(&ASource) != nullptr) {
        return TAlbumObject::Create<TBarCodeBox>(AOwner);
    }
    if (dynamic_cast<TLBrushBox*>(&ASource) != nullptr) {
        return TAlbumObject::Create<TBrushBox>(AOwner);
    }
    return nullptr;
}

// First, coarse choice of the old cover's photos. TakePhotoFor applies the stricter tests when a
// box is to be filled.
bool Reusable(TFrameBox& APhoto) {
    return !APhoto.Locked() && !APhoto.InvalidContent() && !APhoto.Background();
}

// The first of the photos that may fill the new box: with content and free to move, named as the box.
TFrameBox* TakePhotoFor(TFrameBox& ABox, std::vector<TFrameBox*>& APhotos) {
    for (auto it = APhotos.begin(); it != APhotos.end(); ++it) {
        TFrameBox* photo = *it;
        if (photo->Locked() || photo->InvalidContent() || photo->Empty() || !photo->Movable() ||
            !photo->Selectable() || !photo->Resizable()) {
            continue;
        }
        if (ABox.IsNamed() ? photo->Name() == ABox.Name() : !photo->IsNamed()) {
            APhotos.erase(it);
            return photo;
        }
    }
    return nullptr;
}

void AddCoverPage(TSheet& ASheet, TObjectStorage* AOwner, const TRect& ARect, int ACategory, int ANumber) {
    TPage* page = TAlbumObject::Create<TPage>(AOwner);
    page->SetNumber(0);
    page->SetBoundRect(ARect);
    // A margin of 10 mm on each side: 100 tenths give 118 pixels at 300 pixels per inch.
    const int margin = MulDiv(100, ASheet.PixelsPerInch(), 254);
    page->SetMargins(TRect(margin, margin, margin, margin));
    page->SetRotation(0);
    page->SetPageNumberPosition(TPageNumberPosition(0));
    page->SetCategory(ACategory);
    ASheet.Pages()->Add(page);
    page->SetNumber(ANumber);
}

}  // namespace

// Returns the first mask, in the order the catalogue lists them, whose five criteria all fit. The
// colour is a parameter instead of ColorID(), so a colour can be tried before it is set. Null
// means no match or no catalogue.
TProductMask* TAlbum::MatchingProductMask(int AColorID) {
    for (TProductMask* mask : GetProductMasks(QStringLiteral("Product=?"), {ID()})) {
        if (AnyOrEqual(mask->PaperSize(), PaperSize()) && AnyOrEqual(mask->Cover(), CoverID()) &&
            AnyOrEqual(mask->Color(), AColorID) && AnyOrEqual(mask->CanvasFrame(), CanvasFrameID()) &&
            AnyOrEqual(mask->OptionA(), OptionA())) {
            return mask;
        }
    }
    return nullptr;
}

void TAlbum::FixNumberOfPages() {
    if (CheckNumberOfPages()) {
        return;
    }
    // The pages are renumbered before they are counted and compared with the limits.
    ReNumberPages(0);
    int v = std::max(NumberOfPages(), NumberOfPagesMin());
    // Steps are counted from the minimum, not from zero. With a minimum of 20 and a step of 4, 25
    // pages leave a remainder of 1 and become 28. A step of 0 or less means no step and also keeps
    // the modulo from dividing by zero.
    if (NumberOfPagesMul() > 0) {
        const int r = (v - NumberOfPagesMin()) % NumberOfPagesMul();
        if (r > 0) {
            v += NumberOfPagesMul() - r;
        }
    }
    // The maximum is applied last and so has priority over the step.
    v = std::min(v, NumberOfPagesMax());
    if (v != NumberOfPages()) {
        SetNumberOfPages(v);
    }
}

// Works out the cover's measures from the catalogue and passes them to the overload below. The
// back size depends on the number of pages, so the result changes with the page count even when
// the cover stays the same. CoverID() must already hold the new cover, because the lookup starts
// from it. Without a catalogue entry only the back size is cleared.
void TAlbum::SetCoverSize() {
    TProductCover* cover = FindEntity<TProductCover>(CoverID());
    if (cover == nullptr) {
        SetBackSize(0);
        return;
    }
    const int ppi = PixelsPerInch();
    // One bleed serves all four sides; 30 tenths at 300 pixels per inch give 35 pixels.
    const int bleed = MulDiv(cover->Bleed(), ppi, 254);
    SetCoverSize(MulDiv(cover->GetBackSize(ID(), NumberOfPages()), ppi, 254),
                 MulDiv(cover->Width(), ppi, 254), MulDiv(cover->Height(), ppi, 254), bleed, bleed, bleed,
                 bleed);
}

// Resizes the cover in three steps: it notes the old page rectangles, sets the new sheet and page
// sizes, then moves each layer from its old area to the matching new one. The page count stays as
// found and must be one or two, otherwise it throws. All measures are pixels.
void TAlbum::SetCoverSize(int ABackSize, int AWidth, int AHeight, int ABleedLeft, int ABleedTop,
                          int ABleedRight, int ABleedBottom) {
    LoadResources();
    TSheet* cover = Cover();
    if (cover == nullptr) {
        throw Exception(QStringLiteral("Could not change backsize because cover not assigned"));
    }
    TPageList* pages = cover->Pages();
    const int count = pages->Count();
    if (count < 1 || count > 2) {
        throw Exception(
            QStringLiteral("Could not change cover size because %1 not a valid number of pages").arg(count));
    }
    // A back size of 0 means it is not recorded yet, so it is measured as the gap between the two
    // pages. This relies on the left page standing first in the list.
    if (BackSize() == 0) {
        SetBackSize(count == 2 ? pages->Get(1)->Left() - pages->Get(0)->Right() : 0);
    }
    // Two pages of 2000 with a back of 150 make a sheet 4150 wide; a single page ignores the back.
    const int newWidth = count == 1 ? AWidth : 2 * AWidth + ABackSize;
    bool sized = ABackSize == BackSize();
    for (TPage* page : *pages) {
        sized = sized && page->Width() == AWidth && page->Height() == AHeight;
    }
    // Nothing is touched when the back, each page and the bleeds already fit, so repeated calls do
    // not scale the layers again.
    if (sized &&
        cover->BleedBox() == TRect(-ABleedLeft, -ABleedTop, newWidth + ABleedRight, AHeight + ABleedBottom)) {
        return;
    }

    TPage* leftPage = PageNumbered(*pages, -1);
    TPage* rightPage = PageNumbered(*pages, -2);
    // Copies, taken before the pages change below: the layers are mapped from these old
    // rectangles.
    const TRect oldLeft = leftPage != nullptr ? leftPage->BoundRect() : TRect();
    const TRect oldRight = rightPage != nullptr ? rightPage->BoundRect() : TRect();
    const TRect oldSpine =
        count == 2 ? TRect(oldLeft.Right, oldLeft.Top, oldRight.Left, oldRight.Bottom) : TRect();
    // A rectangle left empty stands for a page the cover does not have. The page loop and the
    // layer loop both test for that.
    TRect newLeft, newSpine, newRight;
    if (count == 1) {
        newRight = TRect(0, 0, AWidth, AHeight);
    } else {
        newLeft = TRect(0, 0, AWidth, AHeight);
        newSpine = TRect(newLeft.Right, 0, newLeft.Right + ABackSize, AHeight);
        newRight = TRect(newSpine.Right, 0, newSpine.Right + AWidth, AHeight);
    }

    SetBackSize(ABackSize);
    cover->SetWidth(newWidth);
    cover->SetHeight(AHeight);
    cover->SetBleedLeft(ABleedLeft);
    cover->SetBleedTop(ABleedTop);
    cover->SetBleedRight(ABleedRight);
    cover->SetBleedBottom(ABleedBottom);
    // Brings each of the two page numbers in line with its rectangle: an empty one deletes the
    // page, a filled one moves the page or creates it when missing.
    for (const auto& [number, rect] : {std::pair{-1, newLeft}, std::pair{-2, newRight}}) {
        TPage* page = PageNumbered(*pages, number);
        if (rect.IsEmpty()) {
            if (page != nullptr) {
                pages->Delete(page);
            }
        } else if (page != nullptr) {
            page->SetBoundRect(rect);
        } else {
            page = TAlbumObject::Create<TPage>(FOwner);
            page->SetNumber(number);
            page->SetBoundRect(rect);
            pages->Add(page);
        }
    }

    TLayerList* layers = cover->Layers();
    for (int i = 0; i < layers->Count(); ++i) {
        TLayer* layer = layers->Get(i);
        // Mask layers keep their place here. When the cover changes within the same layout,
        // SetCover drops them after this call and makes them again from the new template.
        if (layer == nullptr || (layer->Flags() & lyMask) != 0) {
            continue;
        }
        bool changed = false;
        bool remove = false;
        if (layer->Background()) {
            // The bleed box is already the new one, since the sheet's size and bleeds were set
            // above.
            const TRect bleedBox = cover->BleedBox();
            changed = layer->BoundRect() != bleedBox;
            layer->SetBoundRect(bleedBox);
        } else if (layer->Right() > oldLeft.Right) {
            // Only a cover of two pages has a spine to lie over.
            if (count == 2 && layer->Left() < oldSpine.Right && layer->Right() > oldSpine.Left) {
                if (newSpine.IsEmpty()) {
                    remove = true;
                } else {
                    // A layer touching the spine follows the spine's centre and keeps its size,
                    // even when it spreads over both pages. A spine moving from 2000-2100 to
                    // 2400-2540 gives dx = (4940 - 4100) / 2 = 420.
                    const int dx = (newSpine.Left + newSpine.Right - oldSpine.Left - oldSpine.Right) / 2;
                    const int dy = (newSpine.Top + newSpine.Bottom - oldSpine.Top - oldSpine.Bottom) / 2;
                    changed = dx != 0 || dy != 0;
                    layer->Offset(dx, dy);
                }
            } else if (newRight.IsEmpty()) {
                remove = true;
            } else {
                changed = MapLayer(*layer, oldRight, newRight);
            }
        } else if (newLeft.IsEmpty()) {
            remove = true;
        } else {
            changed = MapLayer(*layer, oldLeft, newLeft);
        }
        if (remove) {
            // Only the slot is emptied, so i stays in step with the list; Pack after the loop
            // closes the gaps.
            layers->Put(i, nullptr);
            TAlbumObject::Free(layer);
            continue;
        }
        if (changed) {
            // A box scaled to the new page takes the unrotated size of its new rectangle.
            layer->FixResizeLayer();
        }
        // FixResizedLayer stands first in the condition so that it runs for each layer kept, also
        // when the layer has not changed.
        if (cover->FixResizedLayer(layer) || changed) {
            layer->Update();
        }
    }
    layers->Pack();
}

// Takes one of three ways: no cover, a cover built from a catalogue layout, or a plain cover built
// from its measures alone. The cover sheet is inserted as the first of the album. Setting the
// cover already in place does nothing.
void TAlbum::SetCover(TProductCover* AValue) {
    const int id = IDOf(AValue);
    if (CoverID() == id) {
        return;
    }
    TSheetList* sheets = Sheets();
    TSheet* old = Cover();
    // A cover flagged cfNone also removes the sheet, but its own ID is still recorded, unlike
    // null, which records 0.
    if (AValue == nullptr || (AValue->Flags() & TProductCover::cfNone) != 0) {
        if (old != nullptr) {
            sheets->Extract(old);
            TAlbumObject::Free(old);
        }
        SetCoverID(0);
        SetBackSize(0);
        SetCoverID(id);
        StorageInvalidate();
        return;
    }
    // A layout the catalogue cannot find is treated like no layout, and the plain way below is
    // taken.
    TLayout* layout = AValue->Layout() != 0 ? FindEntity<TLayout>(AValue->Layout()) : nullptr;
    if (layout != nullptr) {
        // Copies the template's layers onto the sheet and offers each fillable photo box one of
        // APhotos. With AMasksOnly the layers that are not masks are passed over.
        const auto createLayers = [&](TSheet& ASheet, std::vector<TFrameBox*>& APhotos, bool AMasksOnly) {
            TLLayerList& source = layout->Layers();
            for (int i = 0; i < source.Count(); ++i) {
                TLLayer& item = *source.Get(i);
                if (AMasksOnly && (item.Flags() & lyMask) == 0) {
                    continue;
                }
                TLayer* layer = CreateLayerFor(item, FOwner);
                if (layer == nullptr) {
                    continue;
                }
                layer->Assign(item);
                ASheet.Layers()->Add(layer);
                auto* photoBox = dynamic_cast<TFrameBox*>(layer);
                // A box that is locked, or does not report invalid content, keeps what the
                // template gave it and takes no photo.
                if (photoBox != nullptr && (photoBox->Locked() || !photoBox->InvalidContent())) {
                    continue;
                }
                if (photoBox != nullptr) {
                    if (TFrameBox* photo = TakePhotoFor(*photoBox, APhotos)) {
                        photoBox->AssignFrame(photo);
                    }
                }
                layer->FixResizeLayer();
            }
        };
        if (old != nullptr && old->ValidLayout(*layout)) {
            // The existing sheet fits the new layout, so it stays with its layers and is only
            // resized. The ID has to be set first, because SetCoverSize() looks the cover up by
            // it.
            SetCoverID(id);
            SetCoverSize();
            DropLayers(*old->Layers(), [](TLayer* ALayer) { return (ALayer->Flags() & lyMask) != 0; });
            std::vector<TFrameBox*> none;
            createLayers(*old, none, true);
        } else {
            // These photos still belong to the old sheet, which must therefore live until
            // createLayers has copied from them; it is freed only after that.
            std::vector<TFrameBox*> photos;
            if (old != nullptr) {
                for (TLayer* layer : *old->Layers()) {
                    auto* photo = dynamic_cast<TFrameBox*>(layer);
                    if (photo != nullptr && Reusable(*photo)) {
                        photos.push_back(photo);
                    }
                }
            }
            TSheet* sheet = Create<TSheet>(FOwner);
            sheet->SetParent(this);
            sheet->SetWidth(layout->Width());
            sheet->SetHeight(layout->Height());
            sheet->SetAlphaColor(layout->AlphaColor());
            sheet->SetRotation(layout->Rotation());
            sheet->SetFlags(sfBleedBackground);
            const std::vector<TRect>& rects = layout->Pages();
            const std::vector<int>& categories = layout->Categories();
            for (size_t i = 0; i < rects.size(); ++i) {
                const int category = i < categories.size() ? categories[i] : 0;
                // Category 2 marks the left page, numbered -1. Any other category, also one
                // missing from the list, gives -2.
                AddCoverPage(*sheet, FOwner, rects[i], category, category == 2 ? -1 : -2);
            }
            createLayers(*sheet, photos, false);
            // Runs after createLayers, since it searches the sheet's layers for the logo box.
            SetDealerLogo(sheet);
            if (old != nullptr) {
                sheets->Extract(old);
                TAlbumObject::Free(old);
            }
            sheets->Insert(0, sheet);
            SetCoverID(id);
            // The 0 makes SetCoverSize measure the back from the template's pages before it scales
            // them to the real cover. The sheet and the ID must be in place by then.
            SetBackSize(0);
            SetCoverSize();
        }
    } else {
        if (old != nullptr) {
            // The old sheet only leaves the list here and is freed at the end of this branch. Its
            // photos are not carried over.
            sheets->Extract(old);
            SetCoverID(0);
            SetBackSize(0);
        }
        const int ppi = PixelsPerInch();
        const int w = MulDiv(AValue->Width(), ppi, 254);
        const int h = MulDiv(AValue->Height(), ppi, 254);
        const int b = MulDiv(AValue->GetBackSize(ID(), NumberOfPages()), ppi, 254);
        const int bleed = MulDiv(AValue->Bleed(), ppi, 254);
        TSheet* sheet = Create<TSheet>(FOwner);
        sheet->SetParent(this);
        sheet->SetWidth(w * AValue->NumberOfPages() + b);
        sheet->SetHeight(h);
        sheet->SetBleedLeft(bleed);
        sheet->SetBleedTop(bleed);
        sheet->SetBleedRight(bleed);
        sheet->SetBleedBottom(bleed);
        sheet->SetFlags(sfBleedBackground);
        sheets->Insert(0, sheet);
        if (AValue->NumberOfPages() == 1) {
            AddCoverPage(*sheet, FOwner, TRect(0, 0, w, h), 1, -2);
        } else if (AValue->NumberOfPages() == 2) {
            AddCoverPage(*sheet, FOwner, TRect(0, 0, w, h), 2, -1);
            // The right page is set from the sheet's right edge, which leaves the back as the gap:
            // with w = 2000 and b = 150 the sheet is 4150 wide and the page runs from 2150 to
            // 4150.
            AddCoverPage(*sheet, FOwner, TRect(sheet->Width() - w, 0, sheet->Width(), h), 1, -2);
        }
        SetCoverID(id);
        SetBackSize(b);
        TAlbumObject::Free(old);
    }
    if (TSheet* cover = Cover()) {
        cover->AppendMask();
        StorageInvalidate();
        cover->RefreshThumbnail();
    } else {
        StorageInvalidate();
    }
}

// The first sheet receives the colour itself, the album only its ID. Null clears both and is
// stored as 0.
void TAlbum::SetColor(TProductColor* AValue) {
    if (ColorID() == IDOf(AValue)) {
        return;
    }
    if (Sheets()->Count() > 0) {
        Sheets()->First()->SetProductColor(AValue);
    }
    SetColorID(IDOf(AValue));
}

// Works like SetColor. SetPaperSize later reads the ID stored here to choose the bleed.
void TAlbum::SetCanvasFrame(TProductCanvasFrame* AValue) {
    if (CanvasFrameID() == IDOf(AValue)) {
        return;
    }
    if (Sheets()->Count() > 0) {
        Sheets()->First()->SetCanvasFrame(AValue);
    }
    SetCanvasFrameID(IDOf(AValue));
}

void TAlbum::SetOptionA(TProductOption* AValue) {
    SetOptionA(IDOf(AValue));
}

// All checks come before the first setter, so an exception leaves the album as it was. The album
// takes size and resolution first, then each sheet is given the paper and the bleed.
void TAlbum::SetPaperSize(TProductPaperSize* AValue) {
    if (AValue == nullptr) {
        throw Exception(QStringLiteral("Falta el tamaño de papel"));
    }
    TProduct* product = FindEntity<TProduct>(ID());
    TProductCanvasFrame* frame = FindEntity<TProductCanvasFrame>(CanvasFrameID());
    if (product == nullptr && frame == nullptr) {
        throw Exception(QStringLiteral("El producto %1 no existe en el catálogo").arg(ID()));
    }
    // The canvas frame's bleed goes before the product's. When there is no frame, the check above
    // has made sure of a product.
    const int bleed = frame != nullptr ? frame->Bleed() : product->Bleed();
    SetHORZSIZE(AValue->HORZSIZE());
    SetVERTSIZE(AValue->VERTSIZE());
    SetWidth(AValue->Width());
    SetHeight(AValue->Height());
    SetPixelsPerInch(AValue->PixelsPerInch());
    SetPaperSize(AValue->ID());
    for (TSheet* sheet : *Sheets()) {
        sheet->SetPaperSize(*AValue, bleed);
    }
    if (ID() == 359 && Sheets()->Count() > 0) {
        Sheets()->First()->xx();
    }
}

// Lays each sheet out as a grid of r x c panels, one page per panel. The fold is checked before
// anything changes. Null passes only when no fold is set; otherwise it yields no integers and ends
// in the exception.
void TAlbum::SetFold(TLeafletFold* AValue) {
    if (FoldID() == IDOf(AValue)) {
        return;
    }
    // The fold's integers: columns c, rows r, c column and r row reductions (tenths of a millimetre), then
    // the page numbers of even and of odd sheets, r x c each, row by row.
    std::vector<int> value;
    if (AValue != nullptr) {
        const QByteArray& bytes = AValue->Value();
        // Leftover bytes that do not fill a whole integer are ignored.
        for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
            value.push_back(qFromLittleEndian<qint32>(bytes.constData() + i));
        }
    }
    const int c = value.size() >= 2 ? value[0] : 0;
    const int r = value.size() >= 2 ? value[1] : 0;
    // The range tests come first, so the size is worked out only from small positive numbers.
    // Three columns and two rows need 2 + 3 + 2 + 12 = 19 integers.
    if (c <= 0 || r <= 0 || c > 64 || r > 64 || value.size() < size_t(2 + c + r + 2 * r * c)) {
        throw Exception(QStringLiteral("El plegado %1 no tiene una disposición válida").arg(IDOf(AValue)));
    }
    SetFoldID(AValue->ID());
    const int ppi = PixelsPerInch();
    // These point into value, which must not change from here on. For c = 3 and r = 2 the column
    // reductions start at index 2, the row reductions at 5, the even numbers at 7 and the odd ones
    // at 13.
    const int* columnReductions = value.data() + 2;
    const int* rowReductions = columnReductions + c;
    const int* evenNumbers = rowReductions + r;
    const int* oddNumbers = evenNumbers + r * c;
    // A side with its bleeds brought to the nearest half millimetre, less the bleeds.
    const auto sideWithBleeds = [&](int ABleed1, double ASide, int ABleed2) {
        // An inch has 50.8 half millimetres. At 300 pixels per inch a side of 3508 with bleeds of
        // 35 makes 3578 pixels, or 606 half millimetres; that is 3579 pixels again, and 3509
        // without the bleeds.
        const int h1 = static_cast<int>(Round((ABleed1 + ASide + ABleed2) * 50.8 / ppi));
        const int h2 = static_cast<int>(Round(double(h1) * 5 * ppi / 254));
        return h2 - (ABleed1 + ABleed2);
    };
    // Reductions in pixels, as real numbers: the pitch and every panel take the same, so that the panels of a
    // row add up to the sheet and the last one ends on its edge.
    const auto pixels = [ppi](int ATenths) { return static_cast<float>(ATenths * double(ppi) / 254); };
    float columnSum = 0;
    for (int k = 0; k < c; ++k) {
        columnSum += pixels(columnReductions[k]);
    }
    float rowSum = 0;
    for (int j = 0; j < r; ++j) {
        rowSum += pixels(rowReductions[j]);
    }
    TSheetList* sheets = Sheets();
    for (int i = 0; i < sheets->Count(); ++i) {
        TSheet* sheet = sheets->Get(i);
        // The sheet is the album's page times the columns and the rows: a narrower panel gives its
        // reduction to the pitch of the others.
        const int W = sideWithBleeds(sheet->BleedLeft(), double(Width()) * c, sheet->BleedRight());
        const int H = sideWithBleeds(sheet->BleedTop(), double(Height()) * r, sheet->BleedBottom());
        // The sum of the reductions is added before dividing, so the panels still fill the sheet.
        // With W = 3000 and reductions of 0, 0 and 30 pixels the pitch is 1010 and the panels are
        // 1010, 1010 and 980.
        const float columnPitch = (W + columnSum) / c;
        const float rowPitch = (H + rowSum) / r;
        TPageList* pages = sheet->Pages();
        // Pages already there are reused and surplus ones are deleted from the end, until there is
        // one for each panel.
        while (pages->Count() < r * c) {
            pages->Add(Create<TPage>(FOwner));
        }
        while (pages->Count() > r * c) {
            pages->Delete(pages->Get(pages->Count() - 1));
        }
        sheet->SetWidth(W);
        sheet->SetHeight(H);
        const int* numbers = i % 2 == 0 ? evenNumbers : oddNumbers;
        float y0 = 0;
        for (int j = 0; j < r; ++j) {
            const float y1 = y0 + rowPitch - pixels(rowReductions[j]);
            float x0 = 0;
            for (int k = 0; k < c; ++k) {
                const float x1 = x0 + columnPitch - pixels(columnReductions[k]);
                TPage* page = pages->Get(j * c + k);
                page->SetNumber(numbers[j * c + k]);
                // The edges are rounded, not the widths. Neighbours share the same real edge and
                // so the same pixel, without gap or overlap.
                const int X0 = static_cast<int>(Round(x0));
                const int Y0 = static_cast<int>(Round(y0));
                const int X1 = static_cast<int>(Round(x1));
                const int Y1 = static_cast<int>(Round(y1));
                // Sheets at odd indices are mirrored left to right: with W = 3000 a panel from 0
                // to 1010 lies from 1990 to 3000.
                page->SetBoundRect(i % 2 == 0 ? TRect(X0, Y0, X1, Y1) : TRect(W - X1, Y0, W - X0, Y1));
                x0 = x1;
            }
            y0 = y1;
        }
        // Needs the final page rectangles, so it follows the panel loops.
        sheet->FitPagePhotoBoxes(false);
        sheet->RefreshThumbnail();
    }
}

void TAlbum::SetDealerLogo() {
    for (TSheet* sheet : *Sheets()) {
        SetDealerLogo(sheet);
    }
}

void TAlbum::SetDealerLogo(TSheet* ASheet) {
    for (TLayer* layer : *ASheet->Layers()) {
        SetDealerLogo(layer);
    }
}

// Only an image box whose layer name is %LOGO% is touched, so this can be called for any layer,
// null included.
void TAlbum::SetDealerLogo(TLayer* ALayer) {
    auto* box = dynamic_cast<TImageBox*>(ALayer);
    auto* store = dynamic_cast<TCustomAlbumStorage*>(FStorage);
    if (box == nullptr || store == nullptr || store->GetLayerName(box) != QStringLiteral("%LOGO%")) {
        return;
    }
    // The user's own logo file goes before the catalogue's. When neither exists, the name passed
    // on is empty.
    QString fileName = UserDataFolder + QStringLiteral("/DealerLogoHiRes.png");
    if (!QFileInfo::exists(fileName)) {
        TFileResource* file = GetFileResource(9512);
        fileName = file != nullptr ? file->FileName() : QString();
    }
    static const std::initializer_list<int> kTurned = {1, 3, 7, 8, 9, 11, 26, 31, 41, 43};
    // Only an unturned box is turned, so calling this again does not turn it further.
    if (std::find(kTurned.begin(), kTurned.end(), ID()) != kTurned.end() && box->Rotation() == 0) {
        box->SetRotation(90);
        box->FixResizeLayer();
    }
    box->LoadFromFile(fileName);
}

}  // namespace brv
