// labels: motors
// The motor's operations on its current sheet: a layout template applied to the sheet (rotation, page
// counts and categories, the mirrored one-page template, the product's set-aside layers, colours),
// clearing the unlocked layers and the page under a layer.
#include "layoutmotor/Assistant.Motor.h"

#include "MotorFixture.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace brv {
namespace {

using motortest::TMotorTest;

// A motor that is never started: the test works on its current sheet directly.
class TSheetMotor : public TCustomAssistant {
public:
    using TCustomAssistant::AssignLayout;
    using TCustomAssistant::ClearUnlockedLayers;
    using TCustomAssistant::PageOfLayer;

    // The album of an in-memory store with one sheet of 1000 x 500 per page, pages side by side with the
    // given categories; the sheet becomes the current one.
    TSheet* NewSheet(const std::vector<int>& ACategories) {
        delete FStorage;
        auto* store = new TCustomAlbumStorage();
        TAlbum* album = store->Album();
        album->SetPixelsPerInch(254);
        SetAlbum(album);
        FSheet = TAlbumObject::Create<TSheet>(store);
        album->Sheets()->Add(FSheet);
        FSheet->SetWidth(1000 * static_cast<int>(ACategories.size()));
        FSheet->SetHeight(500);
        int left = 0;
        for (int category : ACategories) {
            auto* page = TAlbumObject::Create<TPage>(store);
            page->SetBoundRect({left, 0, left + 1000, 500});
            page->SetCategory(category);
            FSheet->Pages()->Add(page);
            left += 1000;
        }
        FLayers = FSheet->Layers();
        return FSheet;
    }
    // A frame box of the sheet.
    TLayer* AddLayer(const QString& AName, const TRect& ARect, bool ALocked = false) {
        auto* layer = TAlbumObject::Create<TFrameBox>(FStorage);
        layer->SetName(AName);
        layer->SetBoundRect(ARect);
        layer->SetLocked(ALocked);
        FLayers->Add(layer);
        return layer;
    }

protected:
    void Execute() override {}
};

// A template of one 100 x 100 page per category, side by side, with one frame box per name.
std::unique_ptr<TLayout> Template(const std::vector<int>& ACategories, const std::vector<QString>& ANames) {
    auto layout = std::make_unique<TLayout>();
    layout->SetWidth(100 * static_cast<int>(ACategories.size()));
    layout->SetHeight(100);
    int left = 0;
    for (int category : ACategories) {
        layout->Pages().push_back({left, 0, left + 100, 100});
        layout->Categories().push_back(category);
        left += 100;
    }
    int top = 10;
    for (const QString& name : ANames) {
        auto box = std::make_unique<TLFrameBox>();
        box->SetName(name);
        box->SetBoundRect({10, top, 40, top + 20});
        layout->Layers().Add(std::move(box));
        top += 30;
    }
    return layout;
}

std::vector<TLayer*> LayersOf(TSheet& ASheet) {
    std::vector<TLayer*> result;
    for (TLayer* layer : *ASheet.Layers()) {
        result.push_back(layer);
    }
    return result;
}

QStringList NamesOf(TSheet& ASheet) {
    QStringList result;
    for (TLayer* layer : *ASheet.Layers()) {
        result << layer->Name();
    }
    return result;
}

class MotorSheetTest : public TMotorTest {
protected:
    TSheetMotor Motor;
};

TEST_F(MotorSheetTest, TemplateAppliedOnlyWhenPagesAndRotationSuit) {
    const struct {
        const char* name;
        std::vector<int> sheet;
        std::vector<int> layout;
        bool autoRotate;
        int layoutRotation;
        bool applied;
        int sheetRotation;  // after the operation
    } cases[] = {
        {"same categories", {1, 2}, {1, 2}, true, 0, true, 0},
        {"category 0 matches any page", {1, 2}, {0, 2}, true, 0, true, 0},
        {"other category", {1, 2}, {1, 3}, true, 0, false, 0},
        {"one page on two of its category", {3, 3}, {3}, true, 0, true, 0},
        {"one page, second page differs", {3, 4}, {3}, true, 0, false, 0},
        {"one page, first page differs", {4, 3}, {3}, true, 0, false, 0},
        {"one page of category 0 is no wildcard on two", {1, 1}, {0}, true, 0, false, 0},
        {"two pages on a one-page sheet", {1}, {1, 1}, true, 0, false, 0},
        {"AutoRotate, other rotation", {1}, {1}, true, 90, false, 0},
        {"no AutoRotate turns the sheet", {1}, {1}, false, 90, true, 90},
        // A template that does not suit the pages leaves the sheet unturned.
        {"no AutoRotate, pages do not suit", {1}, {2}, false, 90, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSheet* sheet = Motor.NewSheet(c.sheet);
        TLayer* old = Motor.AddLayer(QStringLiteral("old"), {100, 100, 200, 200});
        auto layout = Template(c.layout, {QStringLiteral("a"), QStringLiteral("b")});
        layout->SetAutoRotate(c.autoRotate);
        layout->SetRotation(c.layoutRotation);
        Motor.AssignLayout(*layout);
        EXPECT_EQ(sheet->Rotation(), c.sheetRotation);
        if (c.applied) {
            const int copies = c.layout.size() < c.sheet.size() ? 2 : 1;
            EXPECT_EQ(sheet->Layers()->Count(), 2 * copies);
            EXPECT_FALSE(NamesOf(*sheet).contains(QStringLiteral("old")));
        } else {
            EXPECT_EQ(LayersOf(*sheet), std::vector<TLayer*>{old});
        }
        // The caller's template is not changed by the placement.
        EXPECT_EQ(layout->Layers().Get(0)->BoundRect(), (TRect{10, 10, 40, 30}));
        EXPECT_EQ(layout->Rotation(), c.layoutRotation);
    }
}

TEST_F(MotorSheetTest, OnePageTemplateIsMirroredOntoTheSecondPage) {
    TSheet* sheet = Motor.NewSheet({5, 5});
    auto layout = Template({5}, {QStringLiteral("a"), QStringLiteral("b")});
    Motor.AssignLayout(*layout);
    ASSERT_EQ(sheet->Layers()->Count(), 4);
    const int width = sheet->Width();
    for (int i = 0; i < 4; i += 2) {
        SCOPED_TRACE(i);
        const TRect first = sheet->Layers()->Get(i)->BoundRect();
        const TRect copy = sheet->Layers()->Get(i + 1)->BoundRect();
        EXPECT_EQ(sheet->Layers()->Get(i)->Name(), sheet->Layers()->Get(i + 1)->Name());
        EXPECT_LE(first.Right, 1000);  // on the first page
        EXPECT_EQ(copy.Left, width - first.Right);
        EXPECT_EQ(copy.Right, width - first.Left);
        EXPECT_EQ(copy.Top, first.Top);
        EXPECT_EQ(copy.Bottom, first.Bottom);
        EXPECT_EQ(Motor.PageOfLayer(sheet->Layers()->Get(i + 1)), sheet->Pages()->Get(1));
    }
}

TEST_F(MotorSheetTest, SetAsideLayersStayOnTopUnlessTheTemplateReplacesThem) {
    const struct {
        const char* name;
        QString templateLayer;
        QStringList expected;  // bottom to top
    } cases[] = {
        {"kept above the new layers", QStringLiteral("a"), {"a", "%PRODUCTMASK%"}},
        {"replaced whatever the case", QStringLiteral("%productmask%"), {"%productmask%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSheet* sheet = Motor.NewSheet({1});
        Motor.AddLayer(QStringLiteral("%PRODUCTMASK%"), {0, 0, 1000, 500});
        // The set-aside names are compared with case: this one is an ordinary layer and goes.
        Motor.AddLayer(QStringLiteral("%ProductMask%"), {0, 0, 1000, 500});
        auto layout = Template({1}, {c.templateLayer});
        Motor.AssignLayout(*layout);
        EXPECT_EQ(NamesOf(*sheet), c.expected);
        // The kept layer is the sheet's own, covering the whole page; a template layer is smaller.
        EXPECT_EQ(LayersOf(*sheet).back()->BoundRect() == (TRect{0, 0, 1000, 500}),
                  c.expected.back() == QStringLiteral("%PRODUCTMASK%"));
    }
}

TEST_F(MotorSheetTest, TemplateColoursFollowTheSheet) {
    const TAlphaColor sheetColour = 0xFF112233;
    const TAlphaColor templateColour = 0xFF445566;
    const TAlphaColor otherColour = 0xFF778899;
    const struct {
        const char* name;
        bool transparent;
        TAlphaColor sheetAfter;
    } cases[] = {
        {"transparent template keeps the sheet's colour", true, sheetColour},
        {"opaque template gives the sheet its colour", false, templateColour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSheet* sheet = Motor.NewSheet({1});
        sheet->SetAlphaColor(sheetColour);
        auto layout = Template({1}, {QStringLiteral("like"), QStringLiteral("other")});
        layout->SetAlphaColor(templateColour);
        layout->SetTransparent(c.transparent);
        layout->Layers().Get(0)->SetAlphaColor(templateColour);
        layout->Layers().Get(1)->SetAlphaColor(otherColour);
        Motor.AssignLayout(*layout);
        EXPECT_EQ(sheet->AlphaColor(), c.sheetAfter);
        ASSERT_EQ(sheet->Layers()->Count(), 2);
        EXPECT_EQ(sheet->Layers()->Get(0)->AlphaColor(), c.sheetAfter);
        EXPECT_EQ(sheet->Layers()->Get(1)->AlphaColor(), otherColour);
    }
}

TEST_F(MotorSheetTest, ClearUnlockedLayersKeepsTheLockedInOrder) {
    TSheet* sheet = Motor.NewSheet({1});
    TLayer* locked1 = Motor.AddLayer(QStringLiteral("l1"), {0, 0, 10, 10}, true);
    Motor.AddLayer(QStringLiteral("u1"), {0, 0, 10, 10});
    TLayer* locked2 = Motor.AddLayer(QStringLiteral("l2"), {0, 0, 10, 10}, true);
    Motor.AddLayer(QStringLiteral("u2"), {0, 0, 10, 10});
    Motor.ClearUnlockedLayers();
    EXPECT_EQ(LayersOf(*sheet), (std::vector<TLayer*>{locked1, locked2}));
}

TEST_F(MotorSheetTest, PageOfLayerByTheCentre) {
    TSheet* sheet = Motor.NewSheet({1, 2});
    const struct {
        TRect rect;
        int page;  // -1: none
    } cases[] = {
        {{100, 100, 300, 300}, 0},
        {{1500, 0, 1700, 100}, 1},
        {{900, 100, 1100, 300}, 1},  // centre on the shared edge: the right page holds it
        {{100, 600, 300, 700}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        TLayer* layer = Motor.AddLayer(QStringLiteral("x"), c.rect);
        EXPECT_EQ(Motor.PageOfLayer(layer), c.page < 0 ? nullptr : sheet->Pages()->Get(c.page));
    }
}

}  // namespace
}  // namespace brv
