// labels: entities
// Products, their option lists, local product codes, covers and spine widths, paper sizes and print sizing,
// page-number texts and the page-range list of the styles.
#include "catalog/Products.h"

#include "EntityFixture.h"
#include "catalog/PageRangeList.h"
#include "catalog/Products.Masks.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

namespace brv {
using namespace Qt::Literals::StringLiterals;
namespace {

// Helpers that write catalogue rows directly with SQL, for tests that then read them through Find.
// Tests that use small IDs such as product 1 rely on the demo catalogue instead. The rows they add
// themselves use high IDs to stay clear of it.
class ProductsTest : public TEntityTest {
protected:
    // A product with only the columns a test needs.
    void AddProduct(int AID, const QString& AName, int AFlags = 0, int APagesMin = 1, int APagesMax = 1,
                    const QVariant& ADefaultCode = QVariant(), const QVariant& AStockers = QVariant()) {
        // The default code and the category node are NULL unless given. The page limits default to
        // 1 and 1, which makes a product with a fixed page count.
        Sql(QStringLiteral("INSERT INTO Products (ID, Name, Flags, NumberOfPagesMin, NumberOfPagesMax, "
                           "DefaultLocalProductCode, Stockers) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {AID, AName, AFlags, APagesMin, APagesMax, ADefaultCode, AStockers});
    }
    // One local product code, where a test names just the columns it cares about. Zero means that
    // an option is absent. In Flags, bit 0 marks the code as enabled and bit 1 as a default, so 1
    // is a plain enabled code, 3 an enabled default and 2 a disabled default.
    struct TCode {
        int ID;
        int Sequence = 0;
        int Cover = 0;
        int PaperSize = 0;
        int Color = 0;
        int CanvasFrame = 0;
        int Fold = 0;
        int PaperSurface = 0;
        int Pages = 0;
        int OptionA = 0;
        int Flags = 1;
    };
    void AddCode(int AProduct, const TCode& C) {
        // Absent options are written as NULL rather than 0. The sequence, page count and flags
        // bypass this and are stored as plain numbers, so a code without pages has 0 in its
        // column.
        auto v = [](int AValue) { return AValue == 0 ? QVariant() : QVariant(AValue); };
        Sql(QStringLiteral(
                "INSERT INTO LocalProductCodes (ID, Product, SequenceNumber, Cover, PaperSize, Color, "
                "CanvasFrame, Fold, PaperSurface, NumberOfPages, OptionA, Flags, LocalProductCode) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {C.ID, AProduct, C.Sequence, v(C.Cover), v(C.PaperSize), v(C.Color), v(C.CanvasFrame), v(C.Fold),
             v(C.PaperSurface), C.Pages, v(C.OptionA), C.Flags, QStringLiteral("C%1").arg(C.ID)});
    }
    // HORZSIZE and VERTSIZE are millimetres, while Width and Height are pixels at PixelsPerInch.
    // GetPrintLength is tested with the former and GetWidth with the latter, so most tests can
    // leave the pixel columns at their defaults.
    void AddPaperSize(int AID, int AHORZSIZE, int AVERTSIZE, int AFillFlag = 1, int ASequence = 0,
                      int AFlags = 0, const QString& AName = QStringLiteral("p"), int AWidth = 0,
                      int AHeight = 0, int APixelsPerInch = 300) {
        Sql(QStringLiteral(
                "INSERT INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE, ImageFillFlag, SequenceNumber, "
                "Flags, Width, Height, PixelsPerInch) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {AID, AName, AHORZSIZE, AVERTSIZE, AFillFlag, ASequence, AFlags, AWidth, AHeight,
             APixelsPerInch});
    }
    template <class T>
    static std::vector<int> IDs(T&& AEntities) {
        // IDs are collected in iteration order, so comparing the result checks the order of a list
        // as well as its contents. A null entry shows up as 0 instead of crashing the test.
        std::vector<int> ids;
        for (const auto* entity : AEntities) {
            ids.push_back(entity != nullptr ? entity->ID() : 0);
        }
        return ids;
    }
};

using Ids = std::vector<int>;

// Codes sort by sequence, cover, paper size (missing first, then sequence, area, length, width), colour,
// canvas frame, fold, paper surface and page count; option A takes no part.
TEST_F(ProductsTest, LocalProductCodeOrder) {
    // Sizes 950 and 953 tie on sequence and area (100 x 100 = 40 x 250 = 10000), so the length has
    // to decide between them. 951 has 15000 and follows both, and 952 comes first through its
    // sequence despite being the largest.
    AddPaperSize(950, 100, 100, 1, 1);
    AddPaperSize(951, 50, 300, 1, 1);   // a larger area than 950's
    AddPaperSize(952, 500, 500, 1, 0);  // an earlier sequence than both
    AddPaperSize(953, 40, 250, 1, 1);   // the area of 950, shorter
    AddProduct(910, QStringLiteral("orden"));
    const TCode codes[] = {
        {.ID = 911, .Sequence = 2},
        {.ID = 912, .Sequence = 1, .Cover = 2},
        {.ID = 913, .Sequence = 1, .Cover = 1},
        {.ID = 914, .Sequence = 1, .Cover = 1, .PaperSize = 951},
        {.ID = 915, .Sequence = 1, .Cover = 1, .PaperSize = 950, .Color = 2},
        {.ID = 916, .Sequence = 1, .Cover = 1, .PaperSize = 950, .Color = 1, .CanvasFrame = 1},
        {.ID = 917, .Sequence = 1, .Cover = 1, .PaperSize = 950, .Color = 1, .Fold = 999},
        {.ID = 918, .Sequence = 1, .Cover = 1, .PaperSize = 950, .Color = 1, .Pages = 20, .OptionA = 5},
        {.ID = 919, .Sequence = 1, .Cover = 1, .PaperSize = 952},
        {.ID = 920, .Sequence = 1, .Cover = 1, .PaperSize = 950, .Color = 1, .Pages = 30, .OptionA = 1},
        {.ID = 921, .Sequence = 1, .Cover = 1, .PaperSize = 950, .Color = 1, .PaperSurface = 1, .Pages = 10},
        {.ID = 922, .Sequence = 1, .Cover = 1, .PaperSize = 953},
    };
    for (const TCode& code : codes) {
        AddCode(910, code);
    }
    // Sequence and cover put 912 and 911 last. Within cover 1 the code without paper leads, then
    // the papers follow as 952, 953, 950, 951. On paper 950, colour 2 puts 915 behind the rest,
    // then frame 1 puts 916 behind fold 999 of 917. 921 follows 918 and 920 although it has fewer
    // pages, because the surface is compared first. Sorting by option A would swap 918 and 920.
    EXPECT_EQ(IDs(Find<TProduct>(910)->LocalProductCodes()),
              (Ids{913, 919, 922, 918, 920, 921, 917, 916, 915, 914, 912, 911}));
}

TEST_F(ProductsTest, DefaultLocalProductCodeFallsBack) {
    // The product stores 901 as its default, although that code is last by sequence: the list
    // order is 904, 902, 903, 901. This way a wrong fallback step gives a different answer in the
    // cases below.
    AddProduct(900, QStringLiteral("p"), 0, 1, 1, 901);
    AddCode(900, {.ID = 901, .Sequence = 30, .Flags = 1});
    AddCode(900, {.ID = 902, .Sequence = 10, .Flags = 1});
    AddCode(900, {.ID = 903, .Sequence = 20, .Flags = 3});
    AddCode(900, {.ID = 904, .Sequence = 5, .Flags = 2});  // flagged default but disabled
    TProduct* product = Find<TProduct>(900);
    struct Case {
        Ids inactive;
        int expected;
    };
    // A usable code is both enabled and active. 904 comes first by sequence and carries the
    // default flag, but being disabled it is passed over until no usable code is left. The final
    // case repeats the first one to show that an earlier fallback is not remembered.
    const Case cases[] = {
        {{}, 901},               // the stored code, enabled and active
        {{901}, 903},            // the first usable code flagged default
        {{901, 903}, 902},       // the first usable code
        {{901, 902, 903}, 904},  // none usable: the first code
        {{}, 901},               // activity is looked at on every read
    };
    for (const Case& c : cases) {
        for (const int id : {901, 902, 903, 904}) {
            // All four codes are set in every round, so no case inherits the activity left by the
            // one before it.
            Find<TLocalProductCode>(id)->SetActive(std::find(c.inactive.begin(), c.inactive.end(), id) ==
                                                   c.inactive.end());
        }
        EXPECT_EQ(product->DefaultLocalProductCode()->ID(), c.expected);
    }

    // A product without codes, stored or listed.
    AddProduct(905, QStringLiteral("vacío"), 0, 1, 1, 9999);
    TProduct* empty = Find<TProduct>(905);
    // The stored default 9999 matches no code and there is no first code to fall back on, so the
    // answer is null and callers have to check for it.
    EXPECT_EQ(empty->DefaultLocalProductCode(), nullptr);
    EXPECT_TRUE(empty->CanvasFrames().empty());
    EXPECT_TRUE(empty->PaperSurfaces().empty());
    EXPECT_TRUE(empty->Folds().empty());
    EXPECT_TRUE(empty->OptionsA().empty());
    EXPECT_EQ(empty->Colors().Count(), 0);
    EXPECT_EQ(empty->Styles().Count(), 0);
    // An empty style list answers null for its default, unlike an empty paper size list, whose
    // Default() throws.
    EXPECT_EQ(empty->Styles().Default(), nullptr);
}

TEST_F(ProductsTest, OptionListsOfTheDemoProducts) {
    EXPECT_EQ(IDs(Find<TProduct>(9)->CanvasFrames()), (Ids{2, 1, 3}));  // by sequence
    EXPECT_EQ(IDs(Find<TProduct>(1)->PaperSurfaces()), (Ids{1, 2}));    // first appearance
    // The leaflet's folds in the order of its codes; the desk calendar stands without one.
    EXPECT_EQ(IDs(Find<TProduct>(12)->Folds()), (Ids{22, 21, 23}));
    EXPECT_TRUE(Find<TProduct>(6)->Folds().empty());
    EXPECT_EQ(IDs(Find<TProduct>(9)->OptionsA()), (Ids{2}));
    EXPECT_EQ(IDs(Find<TProduct>(1)->Covers()), (Ids{1, 2, 3}));
    EXPECT_EQ(Find<TProduct>(1)->Covers().FindByCoverType(3), Find<TProductCover>(3));
    EXPECT_EQ(Find<TProduct>(1)->Covers().FindByCoverType(9), nullptr);
    // Locate searches by the ID of the row and within this product's covers alone. Cover 2 exists
    // in the catalogue, yet product 3 does not find it below.
    EXPECT_EQ(Find<TProduct>(1)->Covers().Locate(2), Find<TProductCover>(2));
    EXPECT_EQ(Find<TProduct>(3)->Covers().Locate(2), nullptr);  // a cover the product does not use
    // Product 1 has three covers, so the valid indexes are 0 to 2 and 3 is the first one out of
    // range.
    EXPECT_THROW(Find<TProduct>(1)->Covers().Get(3), EArgumentOutOfRangeException);
    EXPECT_EQ(IDs(Find<TProduct>(7)->Colors()), (Ids{1, 2}));
    EXPECT_EQ(Find<TProduct>(1)->Styles().Default(), Find<TProductStyle>(1));
    // The style ID is a column apart from the row's own ID: style 102 is the entity with ID 2.
    EXPECT_EQ(Find<TProduct>(1)->Styles().FindByStyleID(102), Find<TProductStyle>(2));
    EXPECT_EQ(Find<TProductCover>(1)->Description(), QStringLiteral("Tapa rígida forrada con su foto."));
    EXPECT_EQ(Find<TRelatedMaterial>(1)->Product(), Find<TProduct>(1));
    EXPECT_EQ(Find<TRelatedMaterial>(1)->ERPMaterial()->ITEMID(), QStringLiteral("ESTUCHE"));

    // Unknown option ids are skipped.
    AddProduct(900, QStringLiteral("p"));
    // The frame and option A name no row while the fold does, so one code shows both that unknown
    // options are dropped and that they do not take the valid one with them.
    AddCode(900, {.ID = 901, .CanvasFrame = 999, .Fold = 1, .OptionA = 998});
    EXPECT_TRUE(Find<TProduct>(900)->CanvasFrames().empty());
    EXPECT_TRUE(Find<TProduct>(900)->OptionsA().empty());
    EXPECT_EQ(IDs(Find<TProduct>(900)->Folds()), (Ids{1}));

    // A list whose owner is not a product loads every row.
    TProductColorList all(Find<TProductCover>(1));
    EXPECT_EQ(all.Count(), Scalar(QStringLiteral("SELECT count(*) FROM Colors")).toInt());
}

TEST_F(ProductsTest, FlagsAndOffering) {
    // 0x405 has bits 0, 2 and 10 set. This product has no styles, so bit 2 (value 4) is cleared on
    // reading and 0x401 remains.
    AddProduct(900, QStringLiteral("sin estilos"), 0x405);
    EXPECT_EQ(Find<TProduct>(900)->Flags(), 0x401);  // bit 2 only with styles
    EXPECT_EQ(Find<TProduct>(1)->Flags() & TProduct::pfStyles, TProduct::pfStyles);
    struct Case {
        int product;
        bool active;
        bool offered;
    };
    // Being active is necessary but not sufficient: products 11 and 900 are active and are still
    // not offered, and product 1 stops being offered as soon as it is inactive.
    const Case cases[] = {
        {1, true, true}, {1, false, false}, {11, true, false}, {900, true, false}, {3, true, true}};
    for (const Case& c : cases) {
        TProduct* product = Find<TProduct>(c.product);
        product->SetActive(c.active);
        EXPECT_EQ(product->Offered(), c.offered) << c.product << " " << c.active;
    }
}

TEST_F(ProductsTest, SpineWidthByPageCount) {
    Sql(QStringLiteral(
        "INSERT INTO Covers (ID, Name) VALUES (960, 'tapa'), (961, 'iguales'), (962, 'sin filas')"));
    // Rows are keyed by cover and product together: 961 belongs to the same cover as 960 but to
    // another product, so it must not take part in the spine widths of product 970.
    Sql(
        QStringLiteral("INSERT INTO Backsizes (ID, Cover, Product, NumberOfPages, Value) VALUES "
                       "(960, 960, 970, 20, 10), (961, 960, 971, 30, 99), (962, 960, 970, 40, 14), "
                       "(963, 960, 970, 60, 20), "
                       "(964, 961, 970, 10, 5), (965, 961, 970, 10, 7), (966, 961, 970, 30, 9)"));
    struct Case {
        int cover;
        int product;
        int pages;
        int expected;
    };
    // Between two rows the width is interpolated: 30 pages lie halfway from 20 (10) to 40 (14),
    // giving 10 + 10 x 4 / 20 = 12, and 50 pages give 14 + 10 x 6 / 20 = 17. Outside the rows the
    // nearest one holds, so 10 pages give 10 and 80 give 20. A single row serves any page count,
    // and no row at all gives 0.
    const Case cases[] = {
        {960, 970, 40, 14}, {960, 970, 30, 12}, {960, 970, 50, 17}, {960, 970, 10, 10},
        {960, 970, 80, 20}, {960, 971, 30, 99}, {960, 971, 10, 99}, {960, 972, 30, 0},
        {962, 970, 30, 0},  {961, 970, 20, 7},  // the first of two rows of one page count is the lower one: 5
                                                // + 10*4/20
    };
    for (const Case& c : cases) {
        // Cover 961 has two rows at 10 pages. Starting from the lower one yields 7 at 20 pages,
        // where starting from the other would yield 7 + 10 x 2 / 20 = 8.
        EXPECT_EQ(Find<TProductCover>(c.cover)->GetBackSize(c.product, c.pages), c.expected)
            << c.cover << "/" << c.product << "/" << c.pages;
    }
    EXPECT_EQ(Find<TProductCover>(1)->GetBackSize(1, 30), 120);  // the shipped hard cover: 100 + 10*40/20
}

TEST_F(ProductsTest, PrintSizing) {
    struct Case {
        int fill;
        int horz;
        int vert;
        int w;
        int h;
        int length;
    };
    // Flags 0 and 1 return HORZSIZE whatever the photo. Flag 2 on the 152 size scales by short
    // side over long side, so both orientations of a 3:2 photo give 152 x 2 / 3 = 101, and a 4:1
    // photo gets 89 instead of 38. Flag 3 multiplies by long over short: 102 x 4 = 408 stands for
    // a HORZSIZE of 305 but is cut to 381 for 127. Without photo dimensions it returns HORZSIZE,
    // which also avoids a division by zero.
    const Case cases[] = {
        {2, 203, 152, 3000, 2000, 101}, {2, 203, 152, 2000, 3000, 101}, {2, 203, 152, 4000, 1000, 89},
        {2, 203, 102, 4000, 1000, 127}, {3, 127, 102, 4000, 1000, 381}, {3, 305, 102, 4000, 1000, 408},
        {3, 508, 152, 1000, 9000, 762}, {3, 200, 152, 1000, 9000, 457}, {3, 127, 102, 0, 0, 127},
        {0, 152, 102, 4000, 1000, 152}, {1, 999, 102, 1, 1, 999},
    };
    int id = 900;
    for (const Case& c : cases) {
        // The fill flag and the sizes belong to the row, so each case gets a paper size of its own
        // with the next free ID, starting at 901.
        AddPaperSize(++id, c.horz, c.vert, c.fill);
        EXPECT_EQ(Find<TProductPaperSize>(id)->GetPrintLength(c.w, c.h), c.length)
            << c.fill << " " << c.horz << "x" << c.vert << " photo " << c.w << "x" << c.h;
    }

    // In pixels: the same bounds at the paper's resolution; a fixed size answers Width as it is.
    AddPaperSize(950, 203, 152, 2, 0, 0, QStringLiteral("p"), 0, 1795, 300);
    // 1795 x 2 / 3 = 1196.7 is rounded to 1197. Converting the whole millimetres of GetPrintLength
    // would lose precision: 101 mm at 300 pixels per inch is 1193.
    EXPECT_EQ(Find<TProductPaperSize>(950)->GetWidth(3000, 2000), 1197);
    EXPECT_EQ(Find<TProductPaperSize>(950)->GetWidth(4000, 1000), 1050);  // 88.9 mm at 300 ppi
    AddPaperSize(951, 127, 102, 3, 0, 0, QStringLiteral("p"), 0, 1205, 300);
    // The ratio alone would ask for 1205 x 9 = 10845 pixels. The limit of 381 mm is 15 inches,
    // hence 15 x 300 = 4500.
    EXPECT_EQ(Find<TProductPaperSize>(951)->GetWidth(9000, 1000), 4500);  // 381 mm
    AddPaperSize(952, 152, 102, 0, 0, 0, QStringLiteral("p"), 99999, 1205, 300);
    // With fill flag 0 neither the photo nor the paper's millimetres count, so even a Width far
    // from 152 mm is returned unchanged.
    EXPECT_EQ(Find<TProductPaperSize>(952)->GetWidth(10, 10), 99999);

    AddPaperSize(953, 152, 102, 4);
    // The exception is caught by hand because its text is checked too: it has to name the
    // offending flag. GetWidth must refuse the same flag.
    try {
        Find<TProductPaperSize>(953)->GetPrintLength(10, 10);
        ADD_FAILURE() << "fill flag 4 accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid ImageFillFlag 4"));
    }
    EXPECT_THROW(Find<TProductPaperSize>(953)->GetWidth(10, 10), Exception);
}

TEST_F(ProductsTest, PaperSizeListOfAProduct) {
    AddProduct(980, QStringLiteral("copias"));
    AddPaperSize(981, 152, 102, 1, 2);
    AddPaperSize(982, 178, 127, 1, 1, 2);
    AddPaperSize(983, 127, 102, 3, 3);
    AddPaperSize(984, 152, 102, 1, 4);  // used only by a disabled code
    AddPaperSize(989, 178, 127, 1, 4);  // like 982 but for flag bit 1
    AddCode(980, {.ID = 985, .PaperSize = 981});
    AddCode(980, {.ID = 986, .PaperSize = 982});
    AddCode(980, {.ID = 987, .PaperSize = 983});
    AddCode(980, {.ID = 988, .PaperSize = 984, .Flags = 0});
    // All codes are in place before the list is first asked for. It holds the sizes of enabled
    // codes by sequence, which leaves out 984, whose code has flags 0, and 989, which no code
    // uses.
    TProductPaperSizeList& sizes = Find<TProduct>(980)->PaperSizes();
    EXPECT_EQ(IDs(sizes), (Ids{982, 981, 983}));
    EXPECT_EQ(sizes.First()->ID(), 982);
    EXPECT_EQ(sizes.Default()->ID(), 982);  // none flagged: the first
    // Turns a search without a result into 0, so found and not found can be compared the same way.
    auto located = [&](TProductPaperSize* ASize) { return ASize != nullptr ? ASize->ID() : 0; };
    EXPECT_EQ(located(sizes.Locate(152, 0, 0)), 981);  // fill flag 0 counts as 1
    EXPECT_EQ(located(sizes.Locate(152, 7, 1)), 981);
    // Fill flag 3 marks a free length, so 999 still finds 983, whose own HORZSIZE is 127.
    EXPECT_EQ(located(sizes.Locate(999, 0, 3)), 983);  // a free length ignores the print length
    EXPECT_EQ(located(sizes.Locate(152, 0, 2)), 0);
    // With one argument the search is by ID. Size 984 exists as a row but is not in this product's
    // list, so it is not found.
    EXPECT_EQ(located(sizes.Locate(984)), 0);
    // Similar looks for a listed size with the same measures and kind, which lets a size the
    // product no longer sells be replaced: 984 is 152 x 102 with fill flag 1, like 981.
    EXPECT_EQ(located(sizes.Similar(Find<TProductPaperSize>(984))), 981);
    EXPECT_EQ(located(sizes.Similar(Find<TProductPaperSize>(982))), 982);
    // 989 has the measures and fill flag of 982, but 982 carries flag bit 1 and 989 does not. That
    // difference is enough to keep them apart.
    EXPECT_EQ(located(sizes.Similar(Find<TProductPaperSize>(989))), 0);
    EXPECT_EQ(located(sizes.Similar(nullptr)), 0);

    EXPECT_EQ(Find<TProduct>(3)->PaperSizes().Default()->ID(), 3);  // flagged default
    // A null owner is allowed and means no product filter, so the list loads the whole table.
    TProductPaperSizeList none(nullptr);
    EXPECT_EQ(none.Count(), Scalar(QStringLiteral("SELECT count(*) FROM PaperSizes")).toInt());
    AddProduct(990, QStringLiteral("sin tamaños"));
    // Both calls expect at least one size and throw on an empty list, so code that handles
    // products without sizes has to check the count first.
    EXPECT_THROW(Find<TProduct>(990)->PaperSizes().First(), EArgumentOutOfRangeException);
    EXPECT_THROW(Find<TProduct>(990)->PaperSizes().Default(), EArgumentOutOfRangeException);
}

TEST_F(ProductsTest, PaperSizeCaptions) {
    EXPECT_EQ(GetPaperSizeCaption(Find<TProductPaperSize>(3)), QStringLiteral("Copia 10,2 x 15,2 cm"));
    EXPECT_EQ(GetPaperSizeCaption(Find<TProductPaperSize>(8)), QStringLiteral("Tamaño libre"));
    EXPECT_EQ(GetPaperSizeCaption(Find<TProductPaperSize>(7)),
              QStringLiteral("Panorámica de 10,2 cm de ancho"));
    // The measures are whole millimetres shown in centimetres with Spanish separators: 12345
    // becomes 1.234,5 and 7 becomes 0,7. A placeholder may appear more than once, and a number in
    // braces is replaced by its text.
    EXPECT_EQ(FormatPaperSizeCaption(QStringLiteral("{5646}: %1 / %2 / %1"), 12345, 7),
              QStringLiteral("Pág.: 1.234,5 / 0,7 / 1.234,5"));
}

TEST_F(ProductsTest, PageNumberTexts) {
    AddProduct(900, QStringLiteral("sin nombres"));
    struct Case {
        int product;
        std::vector<int> numbers;
        bool prefix;
        const char* expected;
    };
    // Two different numbers are joined by a dash in the order given, two equal ones collapse into
    // one, and three or more are listed with commas. Product 5 has page names, which are used for
    // one or two pages when the prefix is asked for. One known name is enough to drop the prefix,
    // so 12 and 13 give Diciembre-13, while 13 alone falls back to the numbered form.
    const Case cases[] = {
        {900, {3, 2}, false, "3-2"},
        {900, {2, 3}, true, "Pág. 2-3"},
        {900, {4}, true, "Pág. 4"},
        {900, {4, 4}, false, "4"},
        {900, {1, 2, 3}, false, "1,2,3"},
        {900, {5, 1, 3}, true, "Pág. 5,1,3"},
        {5, {4}, true, "Abril"},
        {5, {3, 1}, true, "Marzo-Enero"},
        {5, {12, 13}, true, "Diciembre-13"},
        {5, {1, 2, 3}, false, "1,2,3"},
        {5, {13}, true, "Pág. 13"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find<TProduct>(c.product)->GetPageNumbersStr(c.numbers, c.prefix),
                  QString::fromUtf8(c.expected));
    }
    // A page name is also given for page 0, the cover, whereas a negative number has no name and
    // is printed as it is.
    EXPECT_EQ(Find<TProduct>(5)->GetPageNumberStr(0), QStringLiteral("Portada"));
    EXPECT_EQ(Find<TProduct>(5)->GetPageNumberStr(-1), QStringLiteral("-1"));
}

TEST_F(ProductsTest, DescriptionFromFields) {
    // The page range decides whether the description mentions pages. 20 to 100 leaves a choice, so
    // the count is written out; 20 to 20 leaves none, so it is omitted.
    AddProduct(940, QStringLiteral("Álbum"), 0, 20, 100);
    AddProduct(944, QStringLiteral("Fijo"), 0, 20, 20);
    AddPaperSize(942, 100, 100, 1, 0, 0, QStringLiteral("A"));
    Sql(QStringLiteral("INSERT INTO PaperSurfaces (ID, Name) VALUES (943, 'B')"));
    AddCode(940, {.ID = 941, .PaperSize = 942, .PaperSurface = 943, .Pages = 40});
    AddCode(944, {.ID = 945, .PaperSize = 942, .PaperSurface = 943, .Pages = 20});
    AddCode(944, {.ID = 946, .PaperSize = 9999, .Color = 1, .Pages = 20});
    EXPECT_EQ(Find<TLocalProductCode>(941)->GetLocalProductDescriptionFromFields(),
              QStringLiteral("Álbum A B 40 pág."));
    EXPECT_EQ(Find<TLocalProductCode>(945)->GetLocalProductDescriptionFromFields(),
              QStringLiteral("Fijo A B"));
    // A paper size ID without a row reads as null, and the description simply skips that part
    // instead of failing. The colour still follows the product's name.
    EXPECT_EQ(Find<TLocalProductCode>(946)->PaperSize(), nullptr);
    EXPECT_EQ(Find<TLocalProductCode>(946)->GetLocalProductDescriptionFromFields(),
              QStringLiteral("Fijo Blanco"));
}

// The price of a code reads its own item, every bill-of-materials line whose non-zero columns all equal the
// code's (each line below spoils one column), the paper size by its entity and the product's flag and width.
TEST_F(ProductsTest, PriceOfALocalProductCode) {
    // Flag 0x40 makes a product large format, which is what lets the paper's length relative to
    // the product's HORZSIZE multiply the price. Both products get HORZSIZE 200, so the flag is
    // the difference that counts.
    AddProduct(960, QStringLiteral("Gran formato"), 0x40);
    AddProduct(965, QStringLiteral("Normal"), 0);
    Sql(QStringLiteral("UPDATE Products SET HORZSIZE=200 WHERE ID IN (960, 965)"));
    // The ratio is the paper's HORZSIZE over the product's: 250 / 200 = 1.25, 230 / 200 = 1.15 and
    // 410 / 200 = 2.05. The middle one sits on the limit, where no factor applies yet.
    AddPaperSize(961, 250, 100);  // ratio 1.25
    AddPaperSize(962, 230, 100);  // ratio exactly 1.15
    AddPaperSize(963, 410, 100);  // ratio 2.05
    // The options shared by all six codes. Each value is different, so a bill line compared
    // against the wrong column cannot match by accident.
    const TCode options{.ID = 0,
                        .Cover = 71,
                        .Color = 72,
                        .CanvasFrame = 73,
                        .Fold = 74,
                        .PaperSurface = 76,
                        .Pages = 40,
                        .OptionA = 75};
    // Each tuple is the code's ID, its product and its paper size. 974 names a size without a row,
    // and 975 repeats the paper of 970 on the product that is not large format.
    for (const auto& [id, product, paperSize] :
         {std::tuple{970, 960, 961}, std::tuple{971, 960, 962}, std::tuple{972, 960, 963},
          std::tuple{973, 960, 0}, std::tuple{974, 960, 9999}, std::tuple{975, 965, 961}}) {
        TCode code = options;
        code.ID = id;
        code.PaperSize = paperSize;
        AddCode(product, code);
    }
    Sql(QStringLiteral("UPDATE LocalProductCodes SET ITEMID='LIBRO' WHERE ID BETWEEN 970 AND 975"));
    Sql(QStringLiteral(
        "INSERT INTO BOM (ID, Product, PaperSize, Cover, Color, CanvasFrame, Fold, OptionA, PaperSurface, "
        "NumberOfPages, ITEMID, Flags) VALUES "
        "(980, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'ENC', 0),"        // any code
        "(981, 960, 0, 0, 0, 0, 0, 0, 0, 40, 'PAG', 0),"     // product 960 with 40 pages
        "(982, 0, 961, 0, 0, 0, 0, 0, 0, 0, 'P961', 0),"     // paper size 961
        "(983, 0, 0, 71, 72, 73, 74, 75, 76, 0, 'OPC', 0),"  // every option of the codes
        "(984, 961, 0, 0, 0, 0, 0, 0, 0, 0, 'NO', 0),"
        "(985, 0, 964, 0, 0, 0, 0, 0, 0, 0, 'NO', 0),"
        "(986, 0, 0, 99, 0, 0, 0, 0, 0, 0, 'NO', 0),"
        "(987, 0, 0, 0, 99, 0, 0, 0, 0, 0, 'NO', 0),"
        "(988, 0, 0, 0, 0, 99, 0, 0, 0, 0, 'NO', 0),"
        "(989, 0, 0, 0, 0, 0, 99, 0, 0, 0, 'NO', 0),"
        "(990, 0, 0, 0, 0, 0, 0, 99, 0, 0, 'NO', 0),"
        "(991, 0, 0, 0, 0, 0, 0, 0, 99, 0, 'NO', 0),"
        "(992, 0, 0, 0, 0, 0, 0, 0, 0, 41, 'NO', 0)"));
    // All 13 rows are handed over, including the nine NO lines that must not match. GetPrice does
    // the filtering, and with NO priced at 99.00 a line let in by mistake changes the total
    // visibly.
    const std::vector<TBOM*> lines = Manager().List<TBOM>(QStringLiteral("ID BETWEEN 980 AND 992"));
    ASSERT_EQ(lines.size(), 13u);
    // Amounts are in ten-thousandths of the currency unit, so 23456 is 2.3456. The uneven ENC
    // price is there to make rounding visible.
    const TPriceItemList prices{
        {QStringLiteral("ENC"), 1, 23456, 1},  {QStringLiteral("LIBRO"), 1, 100000, 1},
        {QStringLiteral("NO"), 1, 990000, 1},  {QStringLiteral("OPC"), 1, 1000, 1},
        {QStringLiteral("P961"), 1, 10000, 1}, {QStringLiteral("PAG"), 1, 5000, 1}};

    // LIBRO 10.00 + ENC 2.3456 + OPC 0.10 = 12.4456; PAG 0.50 for product 960; P961 1.00 on paper 961.
    const struct {
        const char* name;
        int code;
        int product;
        int quantity;
        TCurrency price;
    } cases[] = {
        {"ratio 1.25: x4, rounded down to cents", 970, 960, 1, 557800},  // 13.9456 x 4 = 55.7824
        {"ratio 1.25: x4, rounded up to cents", 970, 960, 3, 1673500},   // 41.8368 x 4 = 167.3472
        {"ratio exactly 1.15: unchanged", 971, 960, 1, 129456},
        {"ratio 2.05: x8", 972, 960, 1, 1035600},  // 12.9456 x 8 = 103.5648
        {"no paper size: no factor", 973, 960, 1, 129456},
        {"paper size without a row: none", 974, 960, 1, 129456},
        {"not large format", 975, 965, 1, 134456},
    };
    // Rounding to cents comes after the quantity: three copies of 970 are 41.8368 x 4 = 167.3472,
    // or 167.35, whereas rounding one copy first would give 3 x 55.78 = 167.34. Without a factor
    // no rounding takes place and 12.9456 stays. Code 975 pays for its paper but not for PAG,
    // which belongs to product 960: 12.4456 + 1.00 = 13.4456.
    for (const auto& c : cases) {
        EXPECT_EQ(
            Find<TLocalProductCode>(c.code)->GetPrice(c.quantity, Find<TProduct>(c.product), &prices, lines),
            c.price)
            << c.name;
    }
    // With no bill lines the code's own item is all that is charged. Without a price list the
    // price is 0 rather than an error, so a zero can mean that no prices were supplied.
    EXPECT_EQ(Find<TLocalProductCode>(973)->GetPrice(1, Find<TProduct>(960), &prices, {}), 100000);
    EXPECT_EQ(Find<TLocalProductCode>(973)->GetPrice(1, Find<TProduct>(960), nullptr, lines), 0);
}

// A mask row for any product keeps its Product column NULL.
TEST_F(ProductsTest, ProductMaskWithoutProductReadsAsZero) {
    Sql(QStringLiteral(
        "INSERT INTO ProductMasks (ID, Product, PaperSize, MediaBoxLeft, MediaBoxTop, MediaBoxRight, "
        "MediaBoxBottom) VALUES (900, NULL, 3, 1, 2, 3, 4)"));
    const TProductMask* mask = Find<TProductMask>(900);
    ASSERT_NE(mask, nullptr);
    // Zero stands for any product, so callers can test for it without handling NULL themselves.
    EXPECT_EQ(mask->Product(), 0);
    EXPECT_EQ(mask->PaperSize(), 3);
    EXPECT_EQ(mask->MediaBox(), TRect(1, 2, 3, 4));
    // Listed too (the shipped catalogue has masks of its own).
    EXPECT_EQ(Manager().List<TProductMask>(QStringLiteral("ID=?"), {900}).size(), 1u);
}

TEST_F(ProductsTest, FrameBoxMasksOfTheCommonNode) {
    Sql(QStringLiteral("INSERT INTO ClipArts (ID, Name) VALUES (900, 'adorno')"));
    // Members are stored as a packed pair of entity type and ID: type 15 is used here for clip
    // art, 16 below for frame masks. Node 222 is the one the masks are taken from.
    Sql(QStringLiteral("INSERT INTO NodeMembers (ID, Node, Entity, SequenceNumber) VALUES (900, 222, ?, 1)"),
        {Packed(15, 900)});
    // The node does have a member, but of another type. The result is a null pointer rather than
    // an empty list, so it must be checked before use.
    EXPECT_EQ(Find<TProduct>(1)->FrameBoxMasks(), nullptr);  // no frame mask among the members

    Sql(QStringLiteral("INSERT INTO FrameMasks (ID, Name) VALUES (901, 'óvalo'), (902, 'corazón')"));
    Sql(QStringLiteral("INSERT INTO NodeMembers (ID, Node, Entity, SequenceNumber) VALUES (901, 222, ?, 3), "
                       "(902, 222, ?, 2)"),
        {Packed(16, 901), Packed(16, 902)});
    // The frame masks were added after product 1 had already answered that there are none, so the
    // second look starts from a restart.
    Restart();
    const std::vector<TFrameMask*>* masks = Find<TProduct>(1)->FrameBoxMasks();
    ASSERT_NE(masks, nullptr);
    // The order follows SequenceNumber, 2 before 3, not the ID. The clip art with sequence 1 is
    // filtered out.
    EXPECT_EQ(IDs(*masks), (Ids{902, 901}));
    ASSERT_NE(Find<TProduct>(3)->FrameBoxMasks(), nullptr);  // the node is the same for every product
    EXPECT_EQ(IDs(*Find<TProduct>(3)->FrameBoxMasks()), (Ids{902, 901}));
}

TEST_F(ProductsTest, StockersMergeTheCommonCategoriesByName) {
    // The common node keeps two of the shipped categories, "Backgrounds" (310) emptied and "ClipArts" (311).
    Sql(QStringLiteral("DELETE FROM NodeMembers WHERE Node = 310 OR (Node = 223 AND Entity NOT IN (?, ?))"),
        {Packed(13, 310), Packed(13, 311)});
    Sql(QStringLiteral("INSERT INTO ClipArts (ID, Name) VALUES (900, 'estrella'), (901, 'sol')"));
    // The product's own category BACKGROUNDS differs from the common one in case alone, so the two
    // count as the same name and must be merged.
    Sql(QStringLiteral("INSERT INTO Nodes (ID, Name) VALUES (990, 'propios'), (991, 'BACKGROUNDS')"));
    Sql(QStringLiteral("INSERT INTO NodeMembers (ID, Node, Entity, SequenceNumber) VALUES "
                       "(900, 990, ?, 1), (901, 991, ?, 1), (902, 310, ?, 1)"),
        {Packed(13, 991), Packed(15, 900), Packed(15, 901)});
    AddProduct(930, QStringLiteral("con categorías"), 0, 1, 1, QVariant(), 990);
    AddProduct(931, QStringLiteral("sin categorías"));
    AddProduct(932, QStringLiteral("mismas categorías"), 0, 1, 1, QVariant(), 990);

    TNode* own = Find<TProduct>(930)->Stockers();
    EXPECT_EQ(own, Find<TNode>(990));
    // Common category 310 is not added beside 991, because their names match; 311 has no
    // counterpart and is appended after the product's own.
    EXPECT_EQ(IDs(own->GetEnumerator()), (Ids{991, 311}));
    // The contents are merged as well: 991 keeps its own clip art 900 first and receives 901 from
    // the common category.
    EXPECT_EQ(IDs(Find<TNode>(991)->GetEnumerator()), (Ids{900, 901}));
    // Asking again returns the same node and must not repeat the merge, which changes the
    // product's node in place.
    EXPECT_EQ(Find<TProduct>(930)->Stockers(), own);

    // A second product on the same node adds nothing twice.
    EXPECT_EQ(Find<TProduct>(932)->Stockers(), own);
    EXPECT_EQ(IDs(own->GetEnumerator()), (Ids{991, 311}));
    EXPECT_EQ(IDs(Find<TNode>(991)->GetEnumerator()), (Ids{900, 901}));

    // Without a node of its own the product gets one that is no stored row, hence ID 0, listing
    // the common categories. 310 appears under its own ID here, unaffected by the merge into 991.
    TNode* common = Find<TProduct>(931)->Stockers();
    EXPECT_EQ(common->ID(), 0);
    EXPECT_EQ(IDs(common->GetEnumerator()), (Ids{310, 311}));
}

TEST_F(ProductsTest, PageRangeList) {
    // An end left open is stored as one of these two bounds, so a range such as 5 - needs no
    // separate marker.
    constexpr int Min = TPageRangeList::OpenMin;
    constexpr int Max = TPageRangeList::OpenMax;
    using Ranges = std::vector<std::pair<int, int>>;
    struct Case {
        const char* text;
        Ranges ranges;
        const char* badItem;  // the item named by the syntax error, or nullptr
    };
    // A blank item becomes a range at the lower bound instead of being skipped, so the items keep
    // their positions. One space between two numbers is tolerated and the second number ignored,
    // but two more numbers are an error. Quotes keep a comma inside an item, which here makes it
    // invalid.
    const Case cases[] = {
        {"3 - 5, 8", {{3, 5}, {8, 8}}, nullptr},
        {"3-5", {{3, 5}}, nullptr},
        {" 7 ", {{7, 7}}, nullptr},
        {"5 -", {{5, Max}}, nullptr},
        {"- 5", {{Min, 5}}, nullptr},
        {"-", {{Min, Max}}, nullptr},
        {"5 6", {{5, 5}}, nullptr},
        {"1,,2", {{1, 1}, {Min, Min}, {2, 2}}, nullptr},
        {"7,", {{7, 7}, {Min, Min}}, nullptr},
        {"\"1,2\",4", {}, "1,2"},
        {"", {}, nullptr},
        {"1 2 3", {}, "1 2 3"},
        {"1-2-3", {}, "1-2-3"},
        {"x", {}, "x"},
        {"2,+5", {{2, 2}}, "+5"},
        {"1,4-b,3", {{1, 1}}, "4-b"},
    };
    // One list serves all cases, so each text also has to clear what the previous one left behind,
    // even when parsing fails on its first item.
    TPageRangeList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.badItem) {
            try {
                list.SetText(QString::fromUtf8(c.text));
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), u"Syntax error at "_s + QString::fromUtf8(c.badItem));
            }
        } else {
            list.SetText(QString::fromUtf8(c.text));
        }
        // The ranges are compared after a syntax error too. Items before the bad one stay in the
        // list and parsing stops there: 1,4-b,3 leaves just 1.
        Ranges ranges;
        for (const TPageRangeList::TItem& range : list.Items()) {
            ranges.emplace_back(range.Min, range.Max);
        }
        EXPECT_EQ(ranges, c.ranges);
    }

    // Both ends of a range are inclusive, and a single number is a range from itself to itself, so
    // 8 is found while 6 falls in the gap.
    list.SetText(u"3 - 5, 8"_s);
    EXPECT_TRUE(list.Found(4));
    EXPECT_FALSE(list.Found(6));
    EXPECT_TRUE(list.Found(8));
    list.SetText(u"-5"_s);
    EXPECT_TRUE(list.Found(-100));
    list.SetText(u"1,,2"_s);
    // The blank item covers the lower bound alone. It must not act as an open range, or every
    // number would be found, 0 included.
    EXPECT_FALSE(list.Found(Min + 1));
    EXPECT_FALSE(list.Found(0));

    // Text() rebuilds the string from the ranges in a normal form: spaces around the dash, none
    // after the comma, and an open end left blank.
    list.SetText(u"3-5,8,10-,-2"_s);
    EXPECT_EQ(list.Text(), u"3 - 5,8,10 -,- 2"_s);
    list.SetText(u"-"_s);
    EXPECT_EQ(list.Text(), u"-"_s);
    // SetItem replaces an existing entry and cannot append. With one range in the list, index 1 is
    // already out of range for reading and for writing.
    list.SetItem(0, {4, 9});
    EXPECT_EQ(list.Item(0), (TPageRangeList::TItem{4, 9}));
    EXPECT_THROW(list.Item(1), EArgumentOutOfRangeException);
    EXPECT_THROW(list.Item(-1), EArgumentOutOfRangeException);
    EXPECT_THROW(list.SetItem(1, {1, 1}), EArgumentOutOfRangeException);
}

// Two threads read the option lists of the same products for the first time at once: each list is built
// once and both threads get the same objects.
TEST_F(ProductsTest, OptionListsBuiltOnceForConcurrentReaders) {
    constexpr int Rounds = 4;
    for (int round = 0; round < Rounds; ++round) {
        // The race is about the first read, so every round starts afresh. Several rounds give the
        // two threads more chances to overlap.
        Restart();
        std::vector<TProduct*> products;
        // The products are looked up before the threads start, which leaves the lists as the thing
        // being contended for. Each product here needs at least one paper size, because Default()
        // throws on an empty list and an exception leaving a thread ends the whole program.
        for (const int id : {1, 2, 3, 5, 7, 9}) {
            products.push_back(Find<TProduct>(id));
        }
        // What one thread saw: addresses to prove that both got the same objects, and values to
        // catch a list read while half built.
        struct Seen {
            std::vector<const void*> lists;
            std::vector<int> counts;
        };
        Seen seen[2];
        // Holds both threads until the second has arrived. Without it the first could finish all
        // its reads before the other starts, and nothing would be tested.
        std::barrier start(2);
        auto reader = [&](Seen& ASeen) {
            start.arrive_and_wait();
            for (TProduct* product : products) {
                ASeen.lists.push_back(&product->LocalProductCodes());
                ASeen.lists.push_back(&product->PaperSizes());
                ASeen.lists.push_back(&product->Covers());
                ASeen.lists.push_back(&product->Colors());
                ASeen.lists.push_back(&product->Styles());
                ASeen.lists.push_back(&product->CanvasFrames());
                ASeen.lists.push_back(&product->PaperSurfaces());
                ASeen.lists.push_back(&product->Folds());
                ASeen.lists.push_back(&product->OptionsA());
                ASeen.lists.push_back(&product->Pages());
                ASeen.lists.push_back(product->DefaultLocalProductCode());
                ASeen.counts.push_back(product->PaperSizes().Count());
                ASeen.counts.push_back(product->Covers().Count());
                ASeen.counts.push_back(product->Flags());
                ASeen.counts.push_back(product->PaperSizes().Default()->ID());
                // Reading the spine widths here makes both threads go through the rows behind each
                // cover as well as the product's own lists.
                for (TProductCover* cover : product->Covers()) {
                    ASeen.counts.push_back(cover->GetBackSize(product->ID(), product->NumberOfPagesMin()));
                }
                ASeen.counts.push_back(product->GetPageNumbersStr({1, 2}, true).size());
            }
        };
        // std::thread copies its arguments, so std::ref is needed for the results to reach these
        // two objects. Each thread writes to its own one, and no lock is required.
        std::thread first(reader, std::ref(seen[0]));
        std::thread second(reader, std::ref(seen[1]));
        // Both threads must have ended before the results are compared, and before the products
        // and the barrier they refer to go out of scope.
        first.join();
        second.join();
        EXPECT_EQ(seen[0].lists, seen[1].lists);
        EXPECT_EQ(seen[0].counts, seen[1].counts);
    }
}

}  // namespace
}  // namespace brv
