// Pages and page lists: defaults, the product's margin defaults in an album, the number's text, copying,
// and the list's lookups, runs of numbers, categories and contiguity.
#include "ProjectStoreTest.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

namespace brv::albumtest {
namespace {

using PageTest = ProjectStoreTest;
using AlbumPageTest = ProjectStoreTest;

// A page of no store, and so of no album.
TPage* LoosePage() {
    // The caller has to release the page with TAlbumObject::Free, as the tests using it do.
    return TAlbumObject::Create<TPage>(nullptr);
}

TEST_F(PageTest, NewPageDefaults) {
    TPage* page = New<TPage>();
    EXPECT_EQ(page->PageNumberFormat(), QStringLiteral("%1"));
    EXPECT_EQ(page->PageNumberPosition(), pnNone);
    EXPECT_EQ(page->PageNumberAlignment(), pnCenter);
    EXPECT_EQ(page->ColorSpace(), ie24RGB);
    EXPECT_EQ(page->Margins(), TRect(100, 100, 100, 100));
    EXPECT_EQ(page->Font().Name, QStringLiteral("Arial"));
    EXPECT_EQ(page->Font().Size, 10);
    // Negative angles are brought into the positive range: -90 + 360 = 270.
    page->SetRotation(-90);
    EXPECT_EQ(page->Rotation(), 270);
    page->SetNumber(7);
    EXPECT_EQ(page->Name(), QStringLiteral("7"));
    TPage* loose = LoosePage();
    loose->SetMarginLeft(0);
    EXPECT_EQ(loose->MarginLeft(), 0) << "outside an album a margin of 0 stays";
    TAlbumObject::Free(loose);
}

// Inside an album a margin of 0 stands for the product's default, whether it is set through
// SetMargins or for one side. For product 41 a margin of 0 therefore reads back as 40.
TEST_F(AlbumPageTest, MarginDefaultsByProduct) {
    const struct {
        int product, margin;
    } products[] = {{41, 40}, {43, 50}, {44, 50}, {17, 10}, {27, 10}, {45, 10}, {46, 10}, {5, 100}};
    for (const auto& p : products) {
        Store->Album()->SetID(p.product);
        TPage* page = New<TPage>();
        page->SetMargins({0, 0, 0, 0});
        EXPECT_EQ(page->MarginTop(), p.margin) << p.product;
        page->SetMarginLeft(0);
        EXPECT_EQ(page->MarginLeft(), p.margin) << p.product;
        // 7 lies below every default in the table and is still kept, so the default replaces 0 and
        // is not a lower limit.
        page->SetMarginRight(7);
        EXPECT_EQ(page->MarginRight(), 7);
    }
}

TEST_F(AlbumPageTest, NumberTextFillsItsFields) {
    // The second field of the format is filled from the album's page count, so it has to be stored
    // before the text is asked for.
    Store->Album()->StoreNumberOfPages(20);
    TPage* page = New<TPage>();
    page->SetNumber(3);
    page->SetPageNumberFormat(QStringLiteral("%1 / %2"));
    EXPECT_EQ(page->PageNumberText(), QStringLiteral("3 / 20"));
    // A product the catalogue does not hold gives the number itself as the page's name.
    EXPECT_EQ(page->Name(), QStringLiteral("3"));
}

// Without an album there is no page count, and the second field falls back to the page's own
// number.
TEST_F(PageTest, NumberTextOutsideAnAlbum) {
    TPage* page = LoosePage();
    page->SetNumber(3);
    page->SetPageNumberFormat(QStringLiteral("%1 / %2"));
    EXPECT_EQ(page->PageNumberText(), QStringLiteral("3 / 3"));
    TAlbumObject::Free(page);
}

// The source gets values that differ from a new page's defaults, so a field that Assign copies can
// be told from one it leaves alone. Colour space and font must still show the defaults in the
// copy.
TEST_F(PageTest, AssignLeavesColourSpaceAndFont) {
    TPage* source = New<TPage>();
    source->SetNumber(4);
    source->SetBoundRect({10, 20, 30, 40});
    source->SetMargins({1, 2, 3, 4});
    source->SetPageNumberPosition(pnTop);
    source->SetPageNumberAlignment(pnInternal);
    source->SetPageNumberFormat(QStringLiteral("- %1 -"));
    source->SetCategory(9);
    source->SetFlags(5);
    source->SetColorSpace(ie8g);
    TStoredFont font = source->Font();
    font.Name = QStringLiteral("Open Sans");
    source->SetFont(font);
    TPage* copy = New<TPage>();
    copy->Assign(*source);
    EXPECT_EQ(copy->Number(), 4);
    EXPECT_EQ(copy->BoundRect(), TRect(10, 20, 30, 40));
    EXPECT_EQ(copy->Margins(), TRect(1, 2, 3, 4));
    EXPECT_EQ(copy->PageNumberPosition(), pnTop);
    EXPECT_EQ(copy->PageNumberAlignment(), pnInternal);
    EXPECT_EQ(copy->PageNumberFormat(), QStringLiteral("- %1 -"));
    EXPECT_EQ(copy->Category(), 9);
    EXPECT_EQ(copy->Flags(), 5u);
    EXPECT_EQ(copy->ColorSpace(), ie24RGB);
    EXPECT_EQ(copy->Font().Name, QStringLiteral("Arial"));
    // Committing first clears the modified state, so the checks below see just the effect of the
    // calls that follow.
    Commit();
    // Neither a shift by nothing nor setting an equal font may mark the page as modified.
    copy->Offset(0, 0);
    copy->SetFont(copy->Font());
    EXPECT_FALSE(Modified(copy));
    // The box (10, 20, 30, 40) shifted by (5, -5) becomes (15, 15, 35, 35).
    copy->Offset(5, -5);
    EXPECT_EQ(copy->BoundRect(), TRect(15, 15, 35, 35));
    EXPECT_TRUE(Modified(copy));
}

// An attribute given in a format or style must agree with the page, a missing one is ignored, and
// the entry with the most agreeing attributes wins. Format 1 agrees on its value alone and so
// loses to format 2, whose font name matches despite its lower case.
TEST_F(PageTest, CatalogueFormatAndStyleMatching) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<Catalogue>
        <Formats>
          <Format ID="1" Value="%1"/>
          <Format ID="2" Value="%1" FontName="arial" FontSize="10"/>
          <Format ID="3" Value="%1" FontName="Arial" FontSize="12"/>
          <Format ID="4" Value="%1" FontName="Arial" Bold="true"/>
          <Format ID="5" Value="%1 / %2"/>
          <Format ID="6" Value="%1" FontColor="$FF000000" Italic="false"/>
        </Formats>
        <Styles>
          <Style ID="10" Position="2"/>
          <Style ID="11" Position="2" Alignment="1" FormatID="2"/>
          <Style ID="12" Position="1" Alignment="1" FormatID="2"/>
          <Style ID="13" Alignment="1"/>
        </Styles>
      </Catalogue>)"));
    const pugi::xml_node formats = doc.child("Catalogue").child("Formats");
    const pugi::xml_node styles = doc.child("Catalogue").child("Styles");
    TPage* page = New<TPage>();
    // 2 and 6 both match with three attributes; the first wins.
    EXPECT_EQ(page->GetPageNumberFormatID(formats), 2);
    page->SetPageNumberFormat(QStringLiteral("%1 / %2"));
    EXPECT_EQ(page->GetPageNumberFormatID(formats), 5);
    page->SetPageNumberFormat(QStringLiteral("- %1 -"));
    // No format has this value, and the answer for no match is 0. An empty node gives the same.
    EXPECT_EQ(page->GetPageNumberFormatID(formats), 0);
    EXPECT_EQ(page->GetPageNumberFormatID(pugi::xml_node()), 0);

    page->SetPageNumberFormat(QStringLiteral("%1"));
    page->SetPageNumberPosition(pnBottom);
    page->SetPageNumberAlignment(pnExternal);
    // The page's format resolves to 2 again, so style 11 agrees in position, alignment and format.
    // It beats styles 10 and 13, which agree in one attribute each.
    EXPECT_EQ(page->GetPageNumberStyleID(styles, formats), 11);
    page->SetPageNumberAlignment(pnLeft);
    // With another alignment styles 11 and 13 drop out, leaving style 10, which names just the
    // position.
    EXPECT_EQ(page->GetPageNumberStyleID(styles, formats), 10);
    EXPECT_EQ(page->GetPageNumberStyleID(pugi::xml_node(), formats), 0);
}

// A format's font colour is an alpha colour as written in every XML file: "#" digits as they stand, "$"
// digits with red and blue exchanged, or a colour name.
TEST_F(PageTest, CatalogueFormatFontColor) {
    TPage* page = New<TPage>();
    TStoredFont font = page->Font();
    font.Color = 0x0000FF;  // red, blue in the high byte
    page->SetFont(font);
    const struct {
        const char* color;
        int id;
    } cases[] = {
        {"#FF0000", 7}, {"#FFFF0000", 7}, {"$0000FF", 7}, {"$FF0000FF", 7}, {"Red", 7},
        {"claRed", 7},  {"#0000FF", 0},   {"$FF0000", 0}, {"Blue", 0},      {"#FF00", 0},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        // The value matches a new page's format, so the colour alone decides between 7 and 0. The
        // eight-digit colours put FF before the same six digits and must match as well.
        const std::string xml =
            std::string(R"(<Formats><Format ID="7" Value="%1" FontColor=")") + c.color + R"("/></Formats>)";
        ASSERT_TRUE(doc.load_string(xml.c_str()));
        EXPECT_EQ(page->GetPageNumberFormatID(doc.child("Formats")), c.id) << c.color;
    }
}

class PageListTest : public PageTest {
protected:
    // Builds a list in the given order. Pages beyond the end of ACategories get category 0, so
    // tests that don't care about categories can leave them out.
    TPageList* Pages(const std::vector<std::pair<int, TRect>>& APages,
                     const std::vector<int>& ACategories = {}) {
        TPageList* list = New<TPageList>();
        for (size_t i = 0; i < APages.size(); ++i) {
            TPage* page = New<TPage>();
            page->SetNumber(APages[i].first);
            page->SetBoundRect(APages[i].second);
            page->SetCategory(i < ACategories.size() ? ACategories[i] : 0);
            list->Add(page);
        }
        return list;
    }
};

TEST_F(PageListTest, NumbersAsRunsAndCategories) {
    // Consecutive numbers are joined into one run and a gap starts a new entry: 1, 2, 3, 7 becomes
    // a run from 1 to 3, then 7.
    EXPECT_EQ(Pages({{1, {}}, {2, {}}, {3, {}}, {7, {}}})->GetPageNumbersAsText(), QStringLiteral("1 - 3,7"));
    EXPECT_EQ(Pages({{5, {}}})->GetPageNumbersAsText(), QStringLiteral("5"));
    EXPECT_EQ(Pages({})->GetPageNumbersAsText(), QString());
    // A repeated category is listed once, in order of first appearance: 2, 1, 2 gives 2,1.
    EXPECT_EQ(Pages({{1, {}}, {2, {}}, {3, {}}}, {2, 1, 2})->GetCategories(), QStringLiteral("2,1"));
    TPageList* list = Pages({{4, {}}, {9, {}}});
    EXPECT_EQ(list->GetPageNumbers(), (std::vector<int>{4, 9}));
    // Locate searches by page number, while Get takes an index: page 9 is at index 1.
    EXPECT_EQ(list->Locate(9), list->Get(1));
    EXPECT_EQ(list->Locate(5), nullptr);
    EXPECT_EQ(Pages({})->First(), nullptr);
    EXPECT_EQ(Pages({})->Last(), nullptr);
}

TEST_F(PageListTest, ContiguityAndHitTest) {
    const TRect left{0, 0, 100, 200};
    const TRect right{100, 0, 200, 200};
    EXPECT_TRUE(Pages({{1, left}, {2, right}})->Contiguous());
    EXPECT_TRUE(Pages({{1, left}})->Contiguous());
    EXPECT_FALSE(Pages({})->Contiguous());
    // The pages touch at x = 100, but one is 200 high and the other 150, so they do not share a
    // whole edge.
    EXPECT_FALSE(Pages({{1, left}, {2, {100, 0, 200, 150}}})->Contiguous());
    EXPECT_TRUE(Pages({{1, left}, {2, {0, 200, 100, 300}}})->Contiguous());
    TPageList* spread = Pages({{1, left}, {2, right}}, {3, 4});
    // Right and bottom edges are exclusive, so x = 100 already belongs to the second page and x =
    // 200 to none.
    EXPECT_EQ(spread->PageAtPt(100, 10), spread->Get(1));
    EXPECT_EQ(spread->PageAtPt(QPointF(99.4, 10)), spread->Get(0));
    EXPECT_EQ(spread->PageAtPt(200, 10), nullptr);
    EXPECT_EQ(spread->CategoryAtPt(150, 10), 4);
    // y = 200 lies just below both pages; where there is no page the category is 0.
    EXPECT_EQ(spread->CategoryAtPt(150, 200), 0);
}

TEST_F(PageListTest, DeleteFreesAlsoAPageNotInTheList) {
    TPageList* list = Pages({{1, {}}});
    TPage* stranger = New<TPage>();
    Commit();
    // The page is freed although the list never held it, and the list itself must not count as
    // modified.
    list->Delete(stranger);
    EXPECT_FALSE(Store->ObjectExists(stranger));
    EXPECT_FALSE(Modified(list));
    TPage* first = list->Get(0);
    list->Delete(first);
    // The pointer is used here just to ask the store about it; the page it pointed to is already
    // gone.
    EXPECT_FALSE(Store->ObjectExists(first));
    EXPECT_EQ(list->Count(), 0);
    // Get throws for an index out of range, whereas First and Last return null on an empty list.
    EXPECT_THROW(list->Get(0), EListError);
}

}  // namespace
}  // namespace brv::albumtest
