// The sheet: defaults, print boxes, the snapping of layer edges to the bleed, the layer fixes, turning
// with layers, pages and bleeds, active areas and emptiness; and the sheet list with its search for an
// empty sheet and the merge of a stored order.
#include "ProjectStoreTest.h"

#include "catalog/Layout.h"

#include <gtest/gtest.h>

namespace brv::albumtest {
namespace {

// Drives the album's sheets, sheet lists and the album itself through a test store, and compares
// exact boxes, flags and stored state. The fixture builds the sheets: PrintSheet gives one
// covering page with bleeds, and Spread starts from it and swaps that page for two halves. Boxes
// are written left, top, right, bottom, in pixels. Tests about change marks call Commit first, so
// that marks left by the setup are gone before they look at Modified. The list tests derive from
// the sheet fixture to reuse AddLayer, while the album test needs only the store.
class SheetTest : public ProjectStoreTest {
protected:
    TPage* AddPage(TSheet* ASheet, const TRect& ABox, int ACategory = 0) {
        TPage* page = New<TPage>();
        page->SetBoundRect(ABox);
        page->SetCategory(ACategory);
        ASheet->Pages()->Add(page);
        return page;
    }
    // The default flags are 61 with bit 0 cleared, that is 60: IsEmpty counts such a layer as
    // content, while 61 is a placeholder. FixResizeLayer runs before the layer joins the sheet, so
    // the sheet's own fixes are left for each test to call.
    TLayer* AddLayer(TSheet* ASheet, const TRect& ABox, TLayerFlags AFlags = 61 & ~1u) {
        TLayer* layer = New<TLayer>();
        layer->SetFlags(AFlags);
        layer->SetBoundRect(ABox);
        layer->FixResizeLayer();
        ASheet->Layers()->Add(layer);
        return layer;
    }
    // 3000 x 2000 at 254 pixels per inch, bleeds of 30 (3 mm), one page covering it.
    TSheet* PrintSheet() {
        TSheet* sheet = New<TSheet>();
        sheet->SetWidth(3000);
        sheet->SetHeight(2000);
        // The four setters share one signature, so a list of member pointers gives every side the
        // same bleed.
        for (auto setter :
             {&TSheet::SetBleedLeft, &TSheet::SetBleedTop, &TSheet::SetBleedRight, &TSheet::SetBleedBottom}) {
            (sheet->*setter)(30);
        }
        AddPage(sheet, {0, 0, 3000, 2000});
        return sheet;
    }
    // A two-page spread of 3000 x 2000 with bleeds of 30.
    TSheet* Spread(int ALeftCategory, int ARightCategory) {
        // Size and bleeds come from PrintSheet. Its single page has to go first, or it would
        // overlap both halves and change the trim box and the active areas. The new pages meet at
        // x = 1500 without a gap.
        TSheet* sheet = PrintSheet();
        sheet->Pages()->Clear();
        AddPage(sheet, {0, 0, 1500, 2000}, ALeftCategory);
        AddPage(sheet, {1500, 0, 3000, 2000}, ARightCategory);
        return sheet;
    }
};

TEST_F(SheetTest, NewSheetDefaultsAndRotationNumber) {
    TSheet* sheet = New<TSheet>();
    EXPECT_EQ(sheet->Width(), 0);
    EXPECT_EQ(sheet->Height(), 0);
    EXPECT_EQ(sheet->AlphaColor(), 0xFFFFFFFFu);
    EXPECT_EQ(sheet->QuantityRequested(), 1);
    EXPECT_EQ(sheet->ImageFillFlag(), 1);
    EXPECT_EQ(sheet->PixelFormat(), ie24RGB);
    EXPECT_EQ(sheet->PixelsPerInch(), 254);
    EXPECT_EQ(sheet->TrimBox(), TRect());
    // Rotation is kept within one turn: -90 + 360 = 270, and 450 - 360 = 90.
    sheet->SetRotation(-90);
    EXPECT_EQ(sheet->Rotation(), 270);
    sheet->SetRotation(450);
    EXPECT_EQ(sheet->Rotation(), 90);
    Commit();
    // The value is already 90, so setting it again must not mark the sheet as changed.
    sheet->SetRotation(90);
    EXPECT_FALSE(Modified(sheet));
    // The resolution is stored with the sheet: an explicit change is saved.
    sheet->SetPixelsPerInch(300);
    EXPECT_TRUE(Modified(sheet));
}

TEST_F(SheetTest, PrintBoxes) {
    TSheet* sheet = PrintSheet();
    EXPECT_EQ(sheet->MediaBox(), TRect(0, 0, 3000, 2000));
    EXPECT_EQ(sheet->BleedBox(), TRect(-30, -30, 3030, 2030));
    EXPECT_EQ(sheet->CropBox(), sheet->MediaBox());
    // At 254 pixels per inch a millimetre is 10 pixels, so 3000 x 2000 pixels print as 300 x 200
    // mm.
    EXPECT_EQ(sheet->PrintLenght(), 300);
    EXPECT_EQ(sheet->PrintWidth(), 200);
    // A decoration layer that wraps round the sheet widens the crop box; other layers do not.
    AddLayer(sheet, {-100, 50, 200, 300});
    // Flags 290 make this the decoration layer. It surrounds the sheet on all four sides, so the
    // crop box grows to its edges, even past the bleed of 30. The ordinary layer above reaches out
    // to -100 and yet leaves no trace in the result.
    AddLayer(sheet, {-60, -40, 3060, 2040}, 290);
    EXPECT_EQ(sheet->CropBox(), TRect(-60, -40, 3060, 2040));
    TSheet* spread = Spread(1, 1);
    EXPECT_EQ(spread->TrimBox(), TRect(0, 0, 3000, 2000));
    // The trim box is the union of the page boxes. The right page now ends at 2800 and is shorter,
    // but the left page still spans 0 to 2000, so only the right edge moves.
    spread->Pages()->Get(1)->SetBoundRect({1500, 100, 2800, 1900});
    EXPECT_EQ(spread->TrimBox(), TRect(0, 0, 2800, 2000));
}

// An edge within half a bleed of the trim edge, here 15 pixels inside, jumps out to the bleed at
// -30; so 15 snaps and 16 stays. An edge beyond the bleed, such as -45, is pulled back to it. The
// return value tells whether the box changed, which is why -30 and 25 expect false.
TEST_F(SheetTest, ResizedLayerEdgesSnapToTheBleed) {
    const struct {
        int left, snapped;
    } cases[] = {{12, -30}, {25, 25}, {-45, -30}, {-30, -30}, {15, -30}, {16, 16}};
    for (const auto& c : cases) {
        TSheet* sheet = PrintSheet();
        TLayer* layer = AddLayer(sheet, {c.left, 500, 1000, 1000});
        EXPECT_EQ(sheet->FixResizedLayer(layer), c.left != c.snapped) << c.left;
        EXPECT_EQ(layer->BoundRect(), TRect(c.snapped, 500, 1000, 1000)) << c.left;
    }
    // The far edges too: 2990 lies past the middle of the safety band, 1995 likewise.
    TSheet* sheet = PrintSheet();
    TLayer* layer = AddLayer(sheet, {100, 100, 2990, 1995});
    EXPECT_TRUE(sheet->FixResizedLayer(layer));
    EXPECT_EQ(layer->BoundRect(), TRect(100, 100, 3030, 2030));
}

TEST_F(SheetTest, FixesLeaveLockedAndDecorationLayersAlone) {
    TSheet* sheet = PrintSheet();
    // Bit 0x2 locks a layer. A left edge at 12 would snap to -30 on a free layer, so an unchanged
    // box proves that the layer was skipped.
    TLayer* locked = AddLayer(sheet, {12, 500, 1000, 1000}, 61 | 0x2);
    TLayer* mask = AddLayer(sheet, {12, 500, 1000, 1000}, 290);
    for (TLayer* layer : {locked, mask}) {
        EXPECT_FALSE(sheet->FixResizedLayer(layer));
        EXPECT_FALSE(sheet->FixMovedLayer(layer));
        EXPECT_EQ(layer->BoundRect(), TRect(12, 500, 1000, 1000));
    }
    // FixLayerBleeds ignores the lock but still spares decoration. The value 290 contains bit 0x2
    // as well, so it is not the lock that protects the mask here.
    EXPECT_FALSE(sheet->FixLayerBleeds(mask));
    EXPECT_TRUE(sheet->FixLayerBleeds(locked));
    EXPECT_EQ(locked->BoundRect(), TRect(-30, 500, 1000, 1000));
}

TEST_F(SheetTest, MovedLayersKeepTheirSize) {
    TSheet* sheet = PrintSheet();
    // The left and top edges at 5 lie within the snapping range and go to -30, a shift of -35. The
    // far edges take the same shift, 505 to 470 and 405 to 370, so the layer stays 500 x 400.
    TLayer* nearCorner = AddLayer(sheet, {5, 5, 505, 405});
    EXPECT_TRUE(sheet->FixMovedLayer(nearCorner));
    EXPECT_EQ(nearCorner->BoundRect(), TRect(-30, -30, 470, 370));
    // A centre left of the trim box comes back onto its edge.
    TLayer* outside = AddLayer(sheet, {-500, 100, -100, 300});
    EXPECT_TRUE(sheet->FixMovedLayer(outside));
    EXPECT_EQ(outside->BoundRect(), TRect(-200, 100, 200, 300));
    TLayer* inside = AddLayer(sheet, {400, 400, 800, 800});
    EXPECT_FALSE(sheet->FixMovedLayer(inside));
}

TEST_F(SheetTest, BackgroundLayersFillTheTrimBoxIntoTheBleed) {
    TSheet* sheet = Spread(1, 1);
    // The right page stops 200 pixels short of the sheet edge, which tells a trim edge on the
    // sheet border from one inside the sheet.
    sheet->Pages()->Get(1)->SetBoundRect({1500, 0, 2800, 2000});
    TLayer* background = AddLayer(sheet, {0, 0, 10, 10}, 61 | 0x40);
    // The layer's own box of 10 x 10 does not matter: a background layer (0x40) takes the trim
    // box. Sides on the sheet border extend by the bleed of 30, but the right side at 2800 is
    // inside the sheet and gets none.
    EXPECT_TRUE(sheet->FixResizedLayer(background));
    EXPECT_EQ(background->BoundRect(), TRect(-30, -30, 2800, 2030));
    // With this flag the background fills the whole bleed box, so the right side goes from 2800 to
    // 3030. A repeated call finds nothing to change and returns false.
    sheet->SetFlags(sfBleedBackground);
    EXPECT_TRUE(sheet->FixResizedLayer(background));
    EXPECT_EQ(background->BoundRect(), TRect(-30, -30, 3030, 2030));
    EXPECT_FALSE(sheet->FixResizedLayer(background));
}

TEST_F(SheetTest, RotateTurnsLayersPagesAndBleeds) {
    TSheet* sheet = New<TSheet>();
    sheet->SetWidth(3000);
    sheet->SetHeight(2000);
    sheet->SetBleedLeft(10);
    sheet->SetBleedTop(20);
    sheet->SetBleedRight(30);
    sheet->SetBleedBottom(40);
    TPage* page = AddPage(sheet, {0, 0, 1500, 2000});
    // The margins use the same four numbers as the sheet's bleeds, so both must come out in the
    // same new order.
    page->SetMargins({10, 20, 30, 40});
    TLayer* layer = AddLayer(sheet, {0, 0, 100, 50});
    // No turn and a full turn must leave the sheet as it is; otherwise the sizes and boxes checked
    // after the quarter turn would be off.
    sheet->Rotate(0);
    sheet->Rotate(360);
    EXPECT_EQ(sheet->Width(), 3000);
    sheet->Rotate(90);
    EXPECT_EQ(sheet->Width(), 2000);
    EXPECT_EQ(sheet->Height(), 3000);
    EXPECT_EQ(sheet->Rotation(), 90);
    // Turned counter-clockwise: the top goes left, the right goes up, the bottom right, the left down.
    EXPECT_EQ((TRect{sheet->BleedLeft(), sheet->BleedTop(), sheet->BleedRight(), sheet->BleedBottom()}),
              TRect(20, 30, 40, 10));
    // A point (x, y) goes to (y, 3000 - x), with the old width as the base. The layer's x range 0
    // to 100 becomes the y range 2900 to 3000, and its y range 0 to 50 becomes the x range.
    EXPECT_EQ(layer->BoundRect(), TRect(0, 2900, 50, 3000));
    EXPECT_EQ(layer->Rotation(), 90);
    EXPECT_EQ(page->BoundRect(), TRect(0, 1500, 2000, 3000));
    EXPECT_EQ(page->Margins(), TRect(20, 30, 40, 10));
    EXPECT_EQ(page->Rotation(), 90);

    // Bleeds on one axis only go round as well.
    TSheet* strip = New<TSheet>();
    strip->SetWidth(3000);
    strip->SetHeight(2000);
    strip->SetBleedTop(30);
    strip->SetBleedBottom(30);
    // The turn goes the other way and the top and bottom bleeds land on the left and right. The
    // sheet's rotation is again stored as a positive angle, 270.
    strip->Rotate(-90);
    EXPECT_EQ((TRect{strip->BleedLeft(), strip->BleedTop(), strip->BleedRight(), strip->BleedBottom()}),
              TRect(30, 0, 30, 0));
    EXPECT_EQ(strip->Rotation(), 270);
}

// Neighbouring pages of one category join into a single area. GetActiveArea and GetFirstActiveArea
// return it widened by the bleeds, whereas Bounds gives the bare pages. The point (-5, 1000) lies
// in the bleed but on no page, so the result is an empty box.
TEST_F(SheetTest, ActiveAreas) {
    TSheet* spread = Spread(1, 1);
    EXPECT_EQ(spread->GetActiveArea(2000, 1000), TRect(-30, -30, 3030, 2030));
    EXPECT_EQ(spread->GetActiveArea(-5, 1000), TRect());
    EXPECT_EQ(spread->GetFirstActiveArea(), TRect(-30, -30, 3030, 2030));
    ASSERT_EQ(spread->ActiveAreas().size(), 1u);
    EXPECT_EQ(spread->ActiveAreas()[0]->Bounds(), TRect(0, 0, 3000, 2000));
    EXPECT_EQ(spread->GetActiveArea(TRect(10, 10, 20, 20)), spread->ActiveAreas()[0].get());
    // The cache follows the pages: a page of another category splits the spread again.
    spread->Pages()->Get(1)->SetCategory(2);
    EXPECT_EQ(spread->ActiveAreas().size(), 2u);
    EXPECT_EQ(Spread(1, 2)->ActiveAreas().size(), 2u);
    // A sheet without pages has no active area, and asking for one gives an empty box.
    EXPECT_EQ(New<TSheet>()->GetActiveArea(0, 0), TRect());
}

// Assign makes a deep copy: pages and layers are new objects with equal values, so a later change
// to one sheet does not reach the other. The picture layer shows that the copy keeps the derived
// class.
TEST_F(SheetTest, AssignCopiesOrEmpties) {
    TSheet* source = Spread(1, 2);
    source->SetAlphaColor(0xFF112233);
    source->SetQuantityRequested(3);
    auto* picture = New<TPictureLayer>();
    picture->SetBoundRect({10, 10, 110, 60});
    source->Layers()->Add(picture);
    TSheet* copy = New<TSheet>();
    copy->Assign(*source);
    EXPECT_EQ(copy->Width(), 3000);
    EXPECT_EQ(copy->BleedBottom(), 30);
    EXPECT_EQ(copy->AlphaColor(), 0xFF112233u);
    EXPECT_EQ(copy->QuantityRequested(), 3);
    ASSERT_EQ(copy->Pages()->Count(), 2);
    EXPECT_NE(copy->Pages()->Get(1), source->Pages()->Get(1));
    EXPECT_EQ(copy->Pages()->Get(1)->Category(), 2);
    ASSERT_EQ(copy->Layers()->Count(), 1);
    EXPECT_NE(dynamic_cast<TPictureLayer*>(copy->Layers()->Get(0)), nullptr)
        << "a copy of the layer's own class";
    EXPECT_EQ(copy->Layers()->Get(0)->BoundRect(), TRect(10, 10, 110, 60));

    TLayout layout;
    // A layout in place of a sheet leaves the copy empty. The quantity drops to 0, not to the 1 a
    // new sheet starts with.
    copy->Assign(layout);
    EXPECT_EQ(copy->Width(), 0);
    EXPECT_EQ(copy->Pages()->Count(), 0);
    EXPECT_EQ(copy->Layers()->Count(), 0);
    EXPECT_EQ(copy->QuantityRequested(), 0);
}

TEST_F(SheetTest, PlaceholdersAndLockedLayersAreNoContent) {
    TSheet* sheet = PrintSheet();
    EXPECT_TRUE(sheet->IsEmpty());
    AddLayer(sheet, {0, 0, 10, 10}, 61);        // a placeholder
    AddLayer(sheet, {0, 0, 10, 10}, 60 | 0x2);  // locked
    EXPECT_TRUE(sheet->IsEmpty());
    AddLayer(sheet, {0, 0, 10, 10}, 60);
    EXPECT_FALSE(sheet->IsEmpty());
}

TEST_F(SheetTest, RecordsComeBackAfterReopening) {
    TSheet* sheet = Spread(4, 5);
    sheet->SetRotation(90);
    sheet->SetFlags(sfRepeatable);
    sheet->Thumbnail()->Allocate(16, 12, ie24RGB);
    AddLayer(sheet, {1, 2, 3, 4});
    Commit();
    // The number is the handle that outlives the reopening; the old sheet pointer is not used
    // after it.
    const int number = Store->GetObjectNumber(sheet);
    Reopen();
    auto* back = dynamic_cast<TSheet*>(Store->GetObjectRef(number, 0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width(), 3000);
    EXPECT_EQ(back->BleedRight(), 30);
    EXPECT_EQ(back->Rotation(), 90);
    EXPECT_EQ(back->Flags(), sfRepeatable);
    EXPECT_EQ(back->Thumbnail()->Width(), 16);
    ASSERT_EQ(back->Pages()->Count(), 2);
    EXPECT_EQ(back->Pages()->GetCategories(), QStringLiteral("4,5"));
    EXPECT_EQ(back->Pages()->Get(0)->Parent(), back);
    ASSERT_EQ(back->Layers()->Count(), 1);
    EXPECT_EQ(back->Layers()->Get(0)->BoundRect(), TRect(1, 2, 3, 4));
    EXPECT_EQ(back->Layers()->Get(0)->Parent(), back);
    // Its data released, the sheet reads them again on the next use.
    TLayer* layer = back->Layers()->Get(0);
    // Releasing the data must not replace the layer objects: the pointer taken before still equals
    // the one the list gives after reloading.
    Store->FreeResources(back);
    EXPECT_EQ(back->Thumbnail()->Width(), 16);
    EXPECT_EQ(back->Layers()->Get(0), layer);
}

// ---- the sheet list

class SheetListTest : public SheetTest {
protected:
    // The sheets have no pages and no layers, so they count as empty until a test adds content.
    TSheetList* List(int ACount) {
        TSheetList* list = New<TSheetList>();
        for (int i = 0; i < ACount; ++i) {
            list->Add(New<TSheet>());
        }
        return list;
    }
};

TEST_F(SheetListTest, ChangesMarkTheListOnlyWhenSomethingHappens) {
    TSheetList* list = List(0);
    Commit();
    // Clearing or packing an empty list changes nothing, so it must not cause a save.
    list->Clear();
    list->Pack();
    EXPECT_FALSE(Modified(list));
    int loops = 0;
    for (TSheet* sheet : *list) {
        static_cast<void>(sheet);
        ++loops;
    }
    EXPECT_EQ(loops, 0);
    EXPECT_THROW(list->First(), EListError);
    TSheet* stranger = New<TSheet>();
    Commit();
    // Extract marks the list even though it does not hold this sheet. The Commit just before makes
    // sure that the mark comes from this call.
    list->Extract(stranger);
    EXPECT_TRUE(Modified(list));

    TSheetList* full = List(3);
    TSheet* second = full->Get(1);
    // Delete also removes the sheet from the store, and Clear does the same for the rest.
    full->Delete(1);
    EXPECT_FALSE(Store->ObjectExists(second));
    full->Exchange(0, 1);
    // Two sheets are left after Delete, so index 2 equals the count and appends. With three
    // sheets, index 5 is past the end and throws.
    full->Insert(2, stranger);
    EXPECT_EQ(full->Last(), stranger);
    EXPECT_THROW(full->Insert(5, stranger), EListError);
    TSheet* first = full->First();
    full->Clear();
    EXPECT_FALSE(Store->ObjectExists(first));
}

TEST_F(SheetListTest, LocateEmptySheetPrefersTheLatestRepeatable) {
    TSheetList* list = List(6);
    for (int i : {0, 1, 2}) {
        AddLayer(list->Get(i), {0, 0, 10, 10}, 60);  // content
    }
    list->Get(3)->SetFlags(6);
    list->Get(4)->SetFlags(6);
    // Starting from sheet 2, the search passes 3 and takes 4, the later of the two flagged sheets,
    // ahead of the unflagged sheet 5. Starting from 5 it returns that sheet itself. From 1 it
    // finds nothing, although empty sheets lie beyond sheet 2, which has content. An index outside
    // 0 to 5, a sheet from elsewhere and a null pointer all give null.
    EXPECT_EQ(list->LocateEmptySheet(2), list->Get(4));
    EXPECT_EQ(list->LocateEmptySheet(list->Get(2)), list->Get(4));
    EXPECT_EQ(list->LocateEmptySheet(5), list->Get(5));
    EXPECT_EQ(list->LocateEmptySheet(1), nullptr);
    EXPECT_EQ(list->LocateEmptySheet(-1), nullptr);
    EXPECT_EQ(list->LocateEmptySheet(6), nullptr);
    EXPECT_EQ(list->LocateEmptySheet(New<TSheet>()), nullptr);
    EXPECT_EQ(list->LocateEmptySheet(static_cast<TSheet*>(nullptr)), nullptr);
}

TEST_F(SheetListTest, ReadingMergesTheStoredOrder) {
    TSheetList* list = List(3);
    TSheet* a = list->Get(0);
    TSheet* b = list->Get(1);
    TSheet* c = list->Get(2);
    TMemoryStream record;
    TObjectStorageWriter writer(record);
    // The record is a count followed by that many object numbers, here b before a, with c left
    // out.
    writer.WriteInteger(2);
    writer.WriteInteger(Store->GetObjectNumber(b));
    writer.WriteInteger(Store->GetObjectNumber(a));
    // Writing leaves the stream at its end, so it must go back to the start before the list reads
    // it.
    record.SetPosition(0);
    list->ReadRecord(record, 0);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Get(0), b);
    EXPECT_EQ(list->Get(1), a);
    // A sheet the record does not name is deleted from the store, not just dropped from the list;
    // the named ones keep their objects and take the stored order.
    EXPECT_FALSE(Store->ObjectExists(c));
}

// ---- inside an album

class AlbumSheetTest : public ProjectStoreTest {};

TEST_F(AlbumSheetTest, SheetsAndLayersFindTheirAlbum) {
    Store->Album()->SetPixelsPerInch(300);
    TSheetList* sheets = Store->Album()->Sheets();
    TSheet* sheet = New<TSheet>();
    sheets->Add(sheet);
    // The sheet takes the album's resolution; outside an album a new sheet reports 254.
    EXPECT_EQ(sheet->PixelsPerInch(), 300);
    EXPECT_EQ(sheet->Parent(), Store->Album());
    TLayer* layer = New<TLayer>();
    sheet->Layers()->Add(layer);
    // Clearing the parent does not detach the layer: Parent must still find the sheet whose list
    // holds it.
    layer->SetParent(nullptr);
    EXPECT_EQ(layer->Parent(), sheet);
}

}  // namespace
}  // namespace brv::albumtest
