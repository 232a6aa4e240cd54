// The order and its works: the address in three lines, work numbers, shipping, totals and tax, copying
// between kinds of works, the print summary lines, and the order a project gets (BuildOrder).
// labels: ordermodel
#include "zuvo/Order.h"

#include "OrderFixtures.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "zuvo/OrderBuilder.h"

#include <gtest/gtest.h>

using namespace brv;

namespace {

// One row of the wrapping table: the text set as the address and the three lines it must give.
// Name is streamed into each check, so a failure tells which row broke. A QString() stands for an
// empty line; Qt compares null and empty strings as equal, so either passes.
struct TAddressCase {
    const char* Name;
    QString Text;
    QString Line1, Line2, Line3;
};

// Fifty is the last length that stays on one line whatever it holds. Past that, the text breaks
// after the last blank or hyphen that fits, and the break character stays at the end of its line.
// With no usable break the line is left longer than fifty instead of being cut.
TEST(OrderAddress, WrapsAtFiftyColumnsIntoThreeLines) {
    const QString fifty = QString(49, QLatin1Char('a')) + QLatin1Char('b');
    // 51 characters with blanks after the 21st and the 42nd.
    const QString words = QString(20, QLatin1Char('x')) + QLatin1Char(' ') + QString(20, QLatin1Char('y')) +
                          QLatin1Char(' ') + QString(9, QLatin1Char('z'));
    const QString long60 = QString(60, QLatin1Char('x'));
    // This text has 59 characters and plenty of blanks, yet it must stay whole: the quote that
    // opens at column 14 is never closed, and blanks after an open quote do not count as places to
    // break.
    const QString quoted = QStringLiteral("Urbanización 'Los Olivos bloque 4 portal 2 piso 3 puerta B");
    // Lines of 49 characters, the blank that ends each staying at its end; a fourth line "final".
    const QString chunk = QString(48, QLatin1Char('w')) + QLatin1Char(' ');
    // Three chunks of 49 and five more letters make 152 characters. The first three lines take 147
    // of them and "final" has nowhere to go.
    const QString four = chunk + chunk + chunk + QStringLiteral("final");
    const TAddressCase cases[] = {
        {"50 characters stay whole", fifty, fifty, QString(), QString()},
        {"51 characters break after the last blank", words, words.left(42), words.mid(42), QString()},
        {"60 characters without a break", long60, long60, QString(), QString()},
        {"an unclosed quote before column 50", quoted, quoted, QString(), QString()},
        {"a fourth line is lost", four, chunk, chunk, chunk},
        {"hyphens break too",
         QString(40, QLatin1Char('h')) + QStringLiteral("-") + QString(20, QLatin1Char('k')),
         QString(40, QLatin1Char('h')) + QStringLiteral("-"), QString(20, QLatin1Char('k')), QString()},
        {"a line break of the text ends a line",
         QStringLiteral("Calle Mayor 1\r\n") + QString(45, QLatin1Char('p')), QStringLiteral("Calle Mayor 1"),
         QString(45, QLatin1Char('p')), QString()},
    };
    for (const TAddressCase& c : cases) {
        TOrder order;
        order.SetCustomerAddress(c.Text);
        EXPECT_EQ(order.CustomerAddressLine1(), c.Line1) << c.Name;
        EXPECT_EQ(order.CustomerAddressLine2(), c.Line2) << c.Name;
        EXPECT_EQ(order.CustomerAddressLine3(), c.Line3) << c.Name;
        // The shipping work has to wrap exactly as the order does, so its address is compared with
        // the order's result and not with the raw text, which differs once a fourth line is
        // dropped.
        TShippingWork shipping;
        shipping.SetAddress(c.Text);
        EXPECT_EQ(shipping.Address(), order.CustomerAddress()) << c.Name;
    }
    TOrder order;
    order.SetCustomerAddress(words);
    // Reading back joins the lines with nothing between them. That works because the first line
    // keeps its closing blank: 42 characters and 9 give the 51 that were set.
    EXPECT_EQ(order.CustomerAddress(), words) << "a wrapped address reads back as written";
    order.SetCustomerAddress(four);
    EXPECT_EQ(order.CustomerAddress(), chunk + chunk + chunk);
}

// The order holds at most one shipping work, so a second append returns the first and uses up no
// number. Removing it lowers the counter only if its number was the last one handed out; otherwise
// a later work would end up sharing a number with the next one added.
TEST(OrderWorks, ShippingTakesOneNumberAndGivesItBackOnlyWhenLast) {
    TOrder order;
    order.SetTaxType(21);
    TShippingWork* shipping = order.AppendShippingWork();
    EXPECT_EQ(order.AppendShippingWork(), shipping);
    EXPECT_EQ(shipping->WorkNumber(), 1);
    EXPECT_EQ(shipping->WorkType(), 8);
    EXPECT_EQ(shipping->TaxType(), 21.0f);
    EXPECT_EQ(order.WorkNumbersAssigned(), 1);
    order.RemoveShippingWork();
    EXPECT_EQ(order.Shipping(), nullptr);
    EXPECT_EQ(order.WorkNumbersAssigned(), 0);

    // Shipping takes number 1 again and the product sale takes 2. Removing shipping now leaves a
    // gap at 1: the sale keeps its number 2 and the counter stays at 2.
    order.AppendShippingWork();
    AppendProductSaleWork(order, QStringLiteral("03013"));
    order.RemoveShippingWork();
    EXPECT_EQ(order.WorkNumbersAssigned(), 2) << "a number handed out after it is not reused";
    ASSERT_EQ(order.Works().Count(), 1);
    EXPECT_EQ(order.Works()[0]->WorkNumber(), 2);
    order.RemoveShippingWork();  // none left: nothing happens
    EXPECT_EQ(order.Works().Count(), 1);
}

TEST(OrderWorks, RefreshSumsTheOrderLinesAndRoundsTheTaxHalfToEven) {
    // The rate is set outside the order, and Refresh carries it into the order's tax type as well
    // as using it for the amount.
    TaxRate = 21;
    TOrder order;
    auto add = [&](TWorkList& AList, int64_t APrice) {
        auto work = std::make_unique<TProductSaleWork>();
        work->SetPrice({APrice});
        AList.Add(std::move(work));
    };
    add(order.Works(), 100000);
    add(order.Works(), 25000);
    // Frame works detail a work that is already in the order's list, so their prices must stay out
    // of the total. The sum is 100000 + 25000 = 125000, and 21 % of that is 26250.
    add(order.FrameWorks(), 990000);
    order.Refresh();
    EXPECT_EQ(order.Price(), TMoney{125000});
    EXPECT_EQ(order.TaxAmount(), TMoney{26250});
    EXPECT_EQ(order.TaxType(), 21.0f);

    // 0.0005 and 0.0011 at 50 %: 2.5 and 5.5 ten-thousandths go to the even neighbours.
    TaxRate = 50;
    // Each pair is a price and its tax at 50 %. The price 9 gives 4.5 and must become 4, where
    // rounding half up would give 5; the price 11 gives 5.5 and must become 6, where cutting off
    // would give 5.
    const std::pair<int64_t, int64_t> ties[] = {{5, 2}, {11, 6}, {9, 4}};
    for (const auto& [price, tax] : ties) {
        TOrder tie;
        add(tie.Works(), price);
        tie.Refresh();
        EXPECT_EQ(tie.TaxAmount(), TMoney{tax}) << price;
    }
}

// Assign copies only the levels that source and target have in common, so a work can be filled
// from one of another kind. Fields the source's kind lacks keep their value in the target, and the
// parent link is not taken over.
TEST(OrderWorks, AssignCopiesTheLevelsBothKindsShare) {
    TProduct* product = reinterpret_cast<TProduct*>(0x1000);  // a reference, never followed
    TQuorvelWork book;
    book.SetWorkNumber(4);
    book.SetWorkType(84);
    book.SetLocalProductCode(QStringLiteral("L1"));
    book.SetQuantity(2);
    book.SetPrice({300000});
    book.SetTaxType(21);
    book.SetTaxAmount({63000});
    book.SetCouponCode(QStringLiteral("C"));
    book.SetProduct(product);
    book.SetPaperSurface(5);
    book.SetNumberOfPages(24);
    book.SetStyleID(9);
    book.SetQuantityMul(3);
    TWork parent;
    book.SetParent(&parent);

    TServicePrintWork print;
    print.SetPrintLength(152);
    print.Assign(&book);
    EXPECT_EQ(print.WorkNumber(), 4);
    EXPECT_EQ(print.WorkType(), 84);
    EXPECT_EQ(print.LocalProductCode(), QStringLiteral("L1"));
    EXPECT_EQ(print.Price(), TMoney{300000});
    EXPECT_EQ(print.TaxAmount(), TMoney{63000});
    EXPECT_EQ(print.CouponCode(), QStringLiteral("C"));
    EXPECT_EQ(print.Product(), product);
    EXPECT_EQ(print.NumberOfPages(), 24);
    EXPECT_EQ(print.PrintLength(), 152) << "the print level is not the book's";
    EXPECT_EQ(print.Parent(), nullptr);

    TQuorvelWork copy;
    copy.Assign(&book);
    EXPECT_EQ(copy.StyleID(), 9);
    EXPECT_EQ(copy.QuantityMul(), 3);

    TShippingWork shipping;
    shipping.SetCity(QStringLiteral("Vigo"));
    TShippingWork other;
    other.Assign(&book);
    // The book's type replaces the 8 that a shipping work starts with, since the work type belongs
    // to the level every kind here shares.
    EXPECT_EQ(other.WorkType(), 84);
    other.Assign(&shipping);
    EXPECT_EQ(other.City(), QString()) << "the address is not copied";
    TPackagingWork packaging;
    packaging.SetRotation(90);
    TPackagingWork packagingCopy;
    packagingCopy.Assign(&packaging);
    EXPECT_EQ(packagingCopy.Rotation(), 90);
    EXPECT_EQ(packagingCopy.WorkType(), 11);
    // Assigning null is allowed and leaves the target as it was.
    packagingCopy.Assign(nullptr);
    EXPECT_EQ(packagingCopy.Rotation(), 90);
}

// Works with the same number, print size and fill flag are merged into one line, adding up
// quantity, price and tax. A different fill flag alone is enough to start a new line.
TEST(OrderWorks, PrintLinesSumByNumberSizeAndFill) {
    const auto print = [](int AFill, int AQuantity) {
        auto work = std::make_unique<TServicePrintWork>();
        work->SetWorkNumber(1);
        work->SetWorkType(1);
        work->SetPrintWidth(102);
        work->SetPrintLength(152);
        work->SetImageFillFlag(AFill);
        work->SetQuantity(AQuantity);
        work->SetPrice({AQuantity * 2500});
        work->SetTaxAmount({AQuantity * 525});
        return work;
    };
    TSUMServicePrintWork sum;
    // Each work is a temporary that dies at the end of its statement, so the sum has to keep
    // values of its own. The first two merge into 5 prints, 5 x 2500 = 12500 and 5 x 525 = 2625;
    // the third opens a second line.
    sum.Add(*print(1, 2));
    sum.Add(*print(1, 3));
    sum.Add(*print(0, 1));
    ASSERT_EQ(sum.Count(), 2);
    EXPECT_EQ(sum.Get(0)->Quantity, 5);
    EXPECT_EQ(sum.Get(0)->Price, TMoney{12500});
    EXPECT_EQ(sum.Get(0)->TaxAmount, TMoney{2625});
    EXPECT_EQ(sum.Get(1)->ImageFillFlag, 0);
    EXPECT_EQ(sum.Get(1)->Quantity, 1);
    EXPECT_EQ(sum.Get(1)->InputMedia, 0);
}

// ---- BuildOrder ------------------------------------------------------------------------------------------

class BuildOrderTest : public TOrderTest {};

// The order gets one main work with the totals, and in a separate list one frame work per sheet.
// Frames point to the main work as parent and share its number, so only one number is used up.
TEST_F(BuildOrderTest, APrintProductGetsAFrameWorkPerSheet) {
    TAlbum& album = NewAlbum(kPrints);
    album.SetVERTSIZE(102);
    // Surface 3 is set to show that it is overridden: both variants of this product name surface
    // 7, and with a single choice the product decides.
    album.SetPaperSurface(3);
    const int quantities[] = {2, 1, 4};
    // Two prints of 10 x 15 and one of 13 x 18, in pixels at 254 per inch.
    const int widths[] = {1520, 1520, 1780};
    const int heights[] = {1020, 1020, 1270};
    for (int i = 0; i < 3; ++i) {
        TSheet& sheet = AddSheet(widths[i], heights[i]);
        sheet.SetQuantityRequested(quantities[i]);
        sheet.SetImageFillFlag(1);
    }
    TOrder order;
    BuildOrder(order, album, Find<TProduct>(kPrints));
    EXPECT_EQ(order.DealerNumber(), 99);
    EXPECT_EQ(order.PriceCurrency(), QStringLiteral("EUR"));
    EXPECT_EQ(order.TaxType(), 21.0f);
    EXPECT_TRUE(order.TaxIncludedFlag());
    ASSERT_EQ(order.Works().Count(), 1);
    auto* main = dynamic_cast<TServicePrintWork*>(order.Works()[0]);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->WorkNumber(), 1);
    EXPECT_EQ(order.WorkNumbersAssigned(), 1);
    EXPECT_EQ(order.ProcessPriority(), 3);
    EXPECT_EQ(main->PaperSurface(), kSurface) << "the product's only paper surface";
    EXPECT_EQ(main->PrintWidth(), 102);
    // The main work adds up the sheets: 2 + 1 + 4 = 7.
    EXPECT_EQ(main->Quantity(), 7);
    EXPECT_EQ(main->PrintsRequested(), 7);
    ASSERT_EQ(order.FrameWorks().Count(), 3);
    const int lengths[] = {152, 152, 178};
    for (int i = 0; i < 3; ++i) {
        auto* frame = dynamic_cast<TServicePrintWork*>(order.FrameWorks()[i]);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Parent(), main);
        EXPECT_EQ(frame->WorkNumber(), 1);
        // At 254 pixels per inch a pixel is a tenth of a millimetre, so 1520 becomes 152 and 1780
        // becomes 178.
        EXPECT_EQ(frame->PrintLength(), lengths[i]);
        // Each print its own width, not the album's: the bill names the size by it.
        EXPECT_EQ(frame->PrintWidth(), heights[i] / 10);
        EXPECT_EQ(frame->Quantity(), quantities[i]);
        EXPECT_EQ(frame->PaperSize(), Find<TProductPaperSize>(i < 2 ? kPaper15 : kPaper18));
    }
    EXPECT_EQ(main->PaperSize(), Find<TProductPaperSize>(kPaper15))
        << "two sizes on the prints: the default variant's size";
}

TEST_F(BuildOrderTest, GiftsAndPhotoBooks) {
    TAlbum& gift = NewAlbum(kGift);
    // No quantity is requested on these sheets, so each frame gets the product's minimum of 2 and
    // the main work 3 x 2 = 6.
    for (int i = 0; i < 3; ++i) {
        AddSheet(2000, 850);
    }
    TOrder giftOrder;
    BuildOrder(giftOrder, gift, Find<TProduct>(kGift));
    ASSERT_EQ(giftOrder.FrameWorks().Count(), 3);
    EXPECT_EQ(giftOrder.Works()[0]->Quantity(), 6);
    EXPECT_EQ(giftOrder.FrameWorks()[2]->Quantity(), 2);
    EXPECT_NE(dynamic_cast<TGiftWork*>(giftOrder.FrameWorks()[2]), nullptr);

    // NewAlbum replaces the store, so the gift album and its sheets must not be used from here on.
    TAlbum& book = NewAlbum(kBook, QStringLiteral("libro.Qrv"));
    book.SetStyleID(kStyle);
    book.SetCoverID(kCover);
    // The only sheet added has two pages, so the 24 expected below can come only from this stored
    // count.
    book.StoreNumberOfPages(24);
    AddSheet(4000, 2000, {2, 3});
    TOrder bookOrder;
    BuildOrder(bookOrder, book, Find<TProduct>(kBook));
    auto* work = dynamic_cast<TQuorvelWork*>(bookOrder.Works()[0]);
    ASSERT_NE(work, nullptr);
    // The work carries the ID of the style row, 903, and not the style number 77 held in that row.
    EXPECT_EQ(work->StyleID(), kStyle);
    EXPECT_EQ(work->QuantityMul(), 3);
    EXPECT_EQ(work->NumberOfPages(), 24);
    EXPECT_EQ(work->Cover(), Find<TProductCover>(kCover));
    EXPECT_EQ(work->PaperSurface(), 0) << "two surfaces: the album's own";
    EXPECT_EQ(bookOrder.FrameWorks().Count(), 0);
}

TEST_F(BuildOrderTest, TwoProductsComeWithTheirGiftBoxByColour) {
    // The album has no sheets: the box depends on the product and the colour alone.
    TAlbum& album = NewAlbum(kBoxProduct);
    album.SetColorID(2);
    TOrder order;
    BuildOrder(order, album, Find<TProduct>(kBoxProduct));
    ASSERT_EQ(order.Works().Count(), 2);
    auto* sale = dynamic_cast<TProductSaleWork*>(order.Works()[1]);
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->LocalProductCode(), QStringLiteral("03015"));
    EXPECT_EQ(sale->WorkNumber(), 2);
    EXPECT_EQ(sale->WorkType(), 102);
    EXPECT_EQ(sale->TaxType(), 21.0f);
    // The box is a work of its own with the next number, tied to the book through its parent.
    EXPECT_EQ(sale->Parent(), order.Works()[0]);
    EXPECT_EQ(order.WorkNumbersAssigned(), 2);

    TOrder other;
    // Same album and product with another colour: no box is added and the book stands alone.
    album.SetColorID(3);
    BuildOrder(other, album, Find<TProduct>(kBoxProduct));
    EXPECT_EQ(other.Works().Count(), 1);
}

TEST_F(BuildOrderTest, APrintWorkWhoseProductsPageCountsDoNotSuitItIsRefused) {
    // Prints with a fixed page count; a product of print work without the prints flag whose count may change.
    const char* updates[] = {"UPDATE Products SET NumberOfPagesMax=1 WHERE ID=900",
                             "UPDATE Products SET Flags=0 WHERE ID=900"};
    for (const char* update : updates) {
        Sql(QLatin1String(update));
        Restart();
        TAlbum& album = NewAlbum(kPrints);
        AddSheet(1520, 1020);
        // The order is declared outside the throwing call so that its state can be checked
        // afterwards. The refusal comes after the main work was added and does not undo it, so a
        // caller that catches the exception holds a partly filled order.
        TOrder order;
        EXPECT_THROW(BuildOrder(order, album, Find<TProduct>(kPrints)), EInvalidProduct) << update;
        EXPECT_EQ(order.Works().Count(), 1) << "the main work stays with the order";
    }
}

}  // namespace
