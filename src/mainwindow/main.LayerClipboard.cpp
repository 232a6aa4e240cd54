/*
 * Carries layers between sheets and changes groups of layers, working on the model's clipboard,
 * its current sheet and the canvas's multi-selection. A copy or cut stores a list of layers and an
 * action in the model; a later paste reads both back, and for a cut it frees the moved originals.
 * The special paste uses the single clipboard layer as a pattern and makes each sheet in range
 * current in turn. Changes to sheets run inside AModel.Edit. A layer pointer is dead once
 * RemoveLayer has run, so whatever is needed from a layer, such as its bounds, is read before
 * that.
 */
#include "mainwindow/main.LayerClipboard.h"

#include "album/Album.Layers.FrameBox.FrameBoxMask.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/PageRangeList.h"
#include "core/Debug.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Model.h"
#include "rtl/Math.h"
#include "skin/PasteEx.h"

#include <algorithm>
#include <numeric>
#include <typeinfo>

namespace brv {

namespace {

// The layers of the canvas's multi-selection that lie on the current sheet, in selection order.
std::vector<TLayer*> SelectedLayers(TMainModel& AModel) {
    std::vector<TLayer*> result;
    if (AModel.Canvas == nullptr || AModel.Layers() == nullptr) {
        return result;
    }
    // The canvas may still hold layers that are not in the current sheet's list. They drop out
    // here, so callers can remove or move the result through the current sheet.
    for (TLayer* layer : AModel.Canvas->MultiSelection()) {
        if (layer != nullptr && AModel.Layers()->IndexOf(layer) >= 0) {
            result.push_back(layer);
        }
    }
    return result;
}

// Takes ALayer off its sheet and frees it.
void RemoveLayer(TSheet& ASheet, TLayer* ALayer) {
    // Extracting comes first so that the sheet's list never holds a pointer to a freed layer.
    ASheet.Layers()->Extract(ALayer);
    TAlbumObject::Free(ALayer);
}

// Gives ATarget the shadow settings of ASource while each layer keeps an object of its own: an
// existing shadow is reused, a missing one is created under the target's owner. A source without a
// shadow takes the target's away, so "no shadow" is pasted like any other value.
void CopyShadow(TLayer& ATarget, TLayer& ASource) {
    if (ASource.Shadow() == nullptr) {
        ATarget.SetShadow(nullptr);
        return;
    }
    if (ATarget.Shadow() == nullptr) {
        ATarget.SetShadow(TAlbumObject::Create<TLayerShadow>(ATarget.Owner()));
    }
    ATarget.Shadow()->Assign(*ASource.Shadow());
    ATarget.Shadow()->Invalidate();
}

// The properties of ASource that the flags choose, onto ATarget.
void PasteProperties(TLayer& ATarget, TLayer& ASource, uint32_t AFlags) {
    if ((AFlags & pxColor) != 0) {
        ATarget.SetAlphaColor(ASource.AlphaColor());
    }
    if ((AFlags & pxTransparency) != 0) {
        ATarget.SetTransparency(ASource.Transparency());
    }
    if ((AFlags & pxShadow) != 0) {
        CopyShadow(ATarget, ASource);
    }
    // The frame choice brings the colour along for any kind of layer, even when pxColor is not
    // set; the mask and border follow below for photo boxes.
    if ((AFlags & pxFrame) != 0) {
        ATarget.SetAlphaColor(ASource.AlphaColor());
    }
    auto* target = dynamic_cast<TFrameBox*>(&ATarget);
    auto* source = dynamic_cast<TFrameBox*>(&ASource);
    // The remaining properties exist only between two photo boxes. For any other pair the paste
    // ends with colour, transparency and shadow.
    if (target == nullptr || source == nullptr) {
        return;
    }
    if ((AFlags & pxFrame) != 0) {
        // A new mask resets the border: the mask comes first.
        if (source->Mask() != nullptr) {
            auto* mask = TAlbumObject::Create<TFrameBoxMask>(target->Owner());
            mask->Assign(*source->Mask());
            target->SetMask(mask);
            // Bit 0 of the mask's flags rules out a shadow. The test runs after CopyShadow, so it
            // also removes a shadow that pxShadow has just pasted.
            if ((mask->Flags() & 1) != 0) {
                target->SetShadow(nullptr);
            }
        } else {
            target->SetMask(nullptr);
        }
        target->SetBorder(source->Border());
    }
    if ((AFlags & pxColorCorrection) != 0) {
        target->SetMonocrome(source->Monocrome());
        target->SetNegative(source->Negative());
        target->SetRed(source->Red());
        target->SetGreen(source->Green());
        target->SetBlue(source->Blue());
        target->SetContrast(source->Contrast());
        target->SetSaturation(source->Saturation());
    }
}

// The background of AStore's sheet ASheet takes the properties of the background layer ASource; a
// background of another class is replaced by a new one of the source's class.
void PasteBackground(TCustomAlbumStorage& AStore, TSheet& ASheet, TLayer& ASource) {
    if (!ASource.Background()) {
        return;
    }
    TLayer* background = ASheet.GetBackground();
    // The walk over the sheets can reach the one the source lies on; replacing or assigning the
    // source onto itself is avoided here.
    if (background == &ASource) {
        return;
    }
    // typeid compares exact classes, so even a derived class counts as different and leads to a
    // new background. The old one is freed first, and the new one gets its flags before it enters
    // the list.
    if (background == nullptr || typeid(*background) != typeid(ASource)) {
        if (background != nullptr) {
            RemoveLayer(ASheet, background);
        }
        background = ASource.CreateInstance(&AStore);
        background->SetFlags(ASource.Flags());
        ASheet.Layers()->Add(background);
    }
    background->Assign(ASource);
    background->FixResizeLayer();
    background->Update();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Copy, cut, paste and duplicate

std::vector<TLayer*> LayersToCopy(TMainModel& AModel) {
    const std::vector<TLayer*> selection = SelectedLayers(AModel);
    // Without a current layer the selection is returned even when it is empty, so the result can
    // be empty but never holds a null pointer.
    if (AModel.Layer() == nullptr || !selection.empty()) {
        return selection;
    }
    return {AModel.Layer()};
}

bool CopyLayers(TMainModel& AModel, bool ACut) {
    AModel.SetClipboard(LayersToCopy(AModel));
    // Success is read back from the model after the clipboard was set. An attempt that copies
    // nothing still replaces the former clipboard, and its action becomes caNone.
    const bool copied = !AModel.ClipboardIds().empty();
    AModel.SetClipboardAction(!copied ? TMainModel::caNone : ACut ? TMainModel::caCut : TMainModel::caCopy);
    return copied;
}

void PasteLayers(TMainModel& AModel, const std::function<TLayer*(TLayer*)>& ADuplicate) {
    AModel.CompactClipboard();
    // Without a project or a current sheet nothing is pasted, and a pending cut keeps its entries
    // and its action for a later paste.
    if (AModel.Project() == nullptr || AModel.Sheet() == nullptr) {
        return;
    }
    const std::vector<TLayer*> entries = AModel.Clipboard();
    const bool cut = AModel.ClipboardAction() == TMainModel::caCut;
    TSheet* lastSource = nullptr;
    AModel.Edit([&] {
        for (TLayer* layer : entries) {
            if (!cut) {
                ADuplicate(layer);
                continue;
            }
            TSheet* sheet = layer->Parent();
            if (sheet == nullptr || sheet == AModel.Sheet()) {
                continue;
            }
            // A cut layer leaves its sheet only once its copy exists: a locked layer, or a background
            // that meets a locked one, stays where it is.
            if (ADuplicate(layer) == nullptr) {
                continue;
            }
            RemoveLayer(*sheet, layer);
            // The thumbnail is redrawn after the removal so that it shows the sheet without the
            // moved layer; listeners hear of it only when the refresh answers true.
            if (AModel.Project()->RefreshThumbnail(sheet) && AModel.OnThumbnailRefreshed) {
                AModel.OnThumbnailRefreshed(sheet);
            }
            lastSource = sheet;
        }
        // This happens inside the edit and also when some entries stayed where they were. The
        // moved originals are freed by now, so the clipboard must not go on naming them.
        if (cut) {
            AModel.SetClipboard({});
            AModel.SetClipboardAction(TMainModel::caNone);
        }
    });
    // Resources are released after the edit has closed, for the last sheet that lost a layer.
    if (lastSource != nullptr) {
        lastSource->FreeResources();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Special paste

TLayer* SpecialPasteSource(TMainModel& AModel) {
    AModel.CompactClipboard();
    const std::vector<TLayer*> entries = AModel.Clipboard();
    // Both the layers found and the stored ids must number exactly one, so an id left without its
    // layer beside a valid one also refuses the paste.
    if (entries.size() != 1 || AModel.ClipboardIds().size() != 1) {
        return nullptr;
    }
    TLayer* source = entries.front();
    return source->Background() || dynamic_cast<TFrameBox*>(source) != nullptr ? source : nullptr;
}

void SpecialPaste(TMainModel& AModel, const TPasteExChoice& AChoice,
                  const std::function<void()>& AShowSheet) {
    TLayer* source = SpecialPasteSource(AModel);
    TAlbum* album = AModel.Album();
    TCustomAlbumStorage* store = AModel.Project();
    if (source == nullptr || album == nullptr || store == nullptr || AModel.Sheet() == nullptr) {
        return;
    }
    uint32_t flags = AChoice.Flags;
    // Transparency takes the shadow along, even when the shadow was not chosen; a source without a
    // shadow therefore clears the target's.
    if ((flags & pxTransparency) != 0) {
        flags |= pxShadow;
    }
    QString pages;
    switch (AChoice.Range) {
        case 0:
            // With a first page number of 1 and 20 pages this gives "1 - 20", the same syntax as a
            // typed range, so one parser serves all three cases.
            pages = QStringLiteral("%1 - %2").arg(album->PageNumberFirst()).arg(album->NumberOfPages());
            break;
        case 1:
            pages = AModel.Sheet()->Pages()->GetPageNumbersAsText();
            break;
        default:
            pages = AChoice.Pages;
            break;
    }
    TPageRangeList range;
    range.SetText(pages);
    WriteLog(QStringLiteral("TmainView.ActionPasteExExecute() Pages=") + pages, 0);

    TSheet* remembered = AModel.Sheet();
    TSheet* cover = album->Cover();
    AModel.Edit([&] {
        TSheetList* sheets = AModel.Sheets();
        for (int s = 0; s < sheets->Count(); ++s) {
            TSheet* sheet = sheets->Get(s);
            if (sheet == cover) {
                continue;
            }
            TPageList* sheetPages = sheet->Pages();
            // One page in the range is enough for the sheet to take part; the boxes are tested
            // again below by their own page.
            bool inRange = false;
            for (int p = 0; p < sheetPages->Count() && !inRange; ++p) {
                inRange = range.Found(sheetPages->Get(p)->Number());
            }
            if (!inRange) {
                continue;
            }
            AModel.SetSheet(sheet);
            if (AShowSheet) {
                AShowSheet();
            }
            // A background belongs to the whole sheet, so it is replaced even when only one of the
            // sheet's pages is in the range.
            if (source->Background()) {
                PasteBackground(*store, *sheet, *source);
                continue;
            }
            TLayerList* layers = sheet->Layers();
            for (int i = 0; i < layers->Count(); ++i) {
                TLayer* target = layers->Get(i);
                if (target->Locked() || target == source || target->Background() ||
                    dynamic_cast<TFrameBox*>(target) == nullptr) {
                    continue;
                }
                // The target's page: the first page of the sheet that holds its centre.
                const TPoint centre = target->GetCenter();
                TPage* page = nullptr;
                for (int p = 0; p < sheetPages->Count() && page == nullptr; ++p) {
                    if (sheetPages->Get(p)->BoundRect().Contains(centre)) {
                        page = sheetPages->Get(p);
                    }
                }
                // On a sheet with pages 4 and 5 and the range "5", a box centred on page 4 is left
                // alone. A box whose centre lies on no page is skipped too.
                if (page == nullptr || !range.Found(page->Number())) {
                    continue;
                }
                PasteProperties(*target, *source, flags);
                target->Update();
            }
            if (AModel.Canvas != nullptr) {
                AModel.Canvas->Invalidate();
            }
            if (AShowSheet) {
                AShowSheet();
            }
        }
        AModel.SetSheet(remembered);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Join and align

void JoinLayers(TMainModel& AModel) {
    TLayer* current = AModel.Layer();
    const std::vector<TLayer*> selection = SelectedLayers(AModel);
    if (current == nullptr || selection.size() <= 1) {
        return;
    }
    // The canvas lets go of its current layer before any layer is freed. The selection was copied
    // above, so clearing it on the canvas does not shorten the loop below.
    if (AModel.Canvas != nullptr) {
        AModel.Canvas->SetCurrentLayer(nullptr);
    }
    AModel.Edit([&] {
        TRect bounds = current->BoundRect();
        for (TLayer* layer : selection) {
            if (layer == current) {
                continue;
            }
            // The bounds must be read before RemoveLayer frees the layer. Spans 0 to 100 and 150
            // to 200 join into 0 to 200.
            UnionRect(bounds, bounds, layer->BoundRect());
            RemoveLayer(*AModel.Sheet(), layer);
        }
        current->SetBoundRect(bounds);
        current->FixResizeLayer();
    });
    if (AModel.Canvas != nullptr) {
        AModel.Canvas->SetCurrentLayer(current);
        AModel.Canvas->Invalidate();
    }
}

// Sorts the rectangles along each axis, works out a shift for each and writes it back at the
// rectangle's original index. The two axes do not influence each other, so X can be spaced equally
// while Y is centred.
std::vector<TPoint> AlignOffsets(const std::vector<TRect>& ARects, int AHorizontal, int AVertical) {
    const int n = int(ARects.size());
    std::vector<TPoint> offsets(static_cast<size_t>(n));
    if (n == 0) {
        return offsets;
    }
    TRect u;
    int sumWidth = 0;
    int sumHeight = 0;
    for (const TRect& r : ARects) {
        UnionRect(u, u, r);
        sumWidth += r.Width();
        sumHeight += r.Height();
    }
    // One pass per axis: the low and high sides of the union and of each rectangle, and the option.
    auto pass = [&](int AOption, int ULow, int UHigh, int ASum, auto ALow, auto AHigh, auto AOffset) {
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return ALow(ARects[size_t(a)]) < ALow(ARects[size_t(b)]); });
        // The free space to share out, negative when the rectangles overlap more than they leave
        // open. Spans 0-10, 50-70 and 90-100 have a union of 100 and a sum of 40, so 60 remains.
        int gap = (UHigh - ULow) - ASum;
        int pos = ULow;
        for (int i = 0; i < n; ++i) {
            const TRect& r = ARects[size_t(order[size_t(i)])];
            const int low = ALow(r);
            const int high = AHigh(r);
            int delta = 0;
            switch (AOption) {
                case 1:
                    delta = ULow - low;
                    break;
                case 2:
                    delta = (ULow + UHigh) / 2 - (low + high) / 2;
                    break;
                case 3:
                    delta = UHigh - high;
                    break;
                case 4:
                    delta = pos - low;
                    break;
                default:
                    break;
            }
            AOffset(offsets[size_t(order[size_t(i)])]) = delta;
            // Each step takes its share of what is still left, and the last gap is divided by 1,
            // so rounding errors do not pile up. With 60 left over two gaps the step is 30: the
            // second span 50-70 moves by -10 to 40-60, and the third stays at 90. The test also
            // keeps the divisor above zero.
            if (i < n - 1) {
                const int step = int(Round(double(gap) / double(n - i - 1)));
                pos = high + delta + step;
                gap -= step;
            }
        }
    };
    pass(
        AHorizontal, u.Left, u.Right, sumWidth, [](const TRect& r) { return r.Left; },
        [](const TRect& r) { return r.Right; }, [](TPoint& p) -> int& { return p.X; });
    pass(
        AVertical, u.Top, u.Bottom, sumHeight, [](const TRect& r) { return r.Top; },
        [](const TRect& r) { return r.Bottom; }, [](TPoint& p) -> int& { return p.Y; });
    return offsets;
}

void AlignLayers(TMainModel& AModel, int AHorizontal, int AVertical) {
    const std::vector<TLayer*> selection = SelectedLayers(AModel);
    if (selection.size() <= 1) {
        return;
    }
    AModel.Edit([&] {
        // All rectangles are collected before the first layer moves, because each offset depends
        // on the union of the original positions.
        std::vector<TRect> rects;
        for (TLayer* layer : selection) {
            rects.push_back(layer->BoundRect());
        }
        const std::vector<TPoint> offsets = AlignOffsets(rects, AHorizontal, AVertical);
        for (size_t i = 0; i < selection.size(); ++i) {
            if (offsets[i].X != 0 || offsets[i].Y != 0) {
                selection[i]->Offset(offsets[i].X, offsets[i].Y);
            }
            // The layer's own flag decides here, not the offset, so a layer that did not move but
            // is marked as modified is fixed as well.
            if (selection[i]->Modified()) {
                selection[i]->FixResizeLayer();
            }
        }
    });
}

}  // namespace brv
