// The customisation step: the lists a product offers and how they show, the price shown for the choices, the
// quantity's step, the price of large prints, the optional product, the gift-box line, a changed photo book
// handed to the checkout window, and the choices that select no sellable code.
// labels: customize
#include "CheckoutFixture.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.ERP.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "checkout/Order.Customize.View.h"
#include "checkout/Order.Giftbox.View.h"
#include "checkout/Order.Option.View.h"
#include "checkout/Order.Sumary.Model.h"
#include "core/StringResources.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "zuvo/OrderBuilder.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

#include <map>

namespace brv {
namespace {

struct TCode {
    int ID;
    int Product;
    int Cover = 0, Color = 0, PaperSize = 0, OptionA = 0, PaperSurface = 0;
    const char* Code = "";
    const char* ItemID = "";
    int ERPMaterial = 0;
    int Flags = 1;  // enabled
};

// The model loaded as the page loads it, the product's prices asked for here.
void Load(TOrderCustomize& AModel, TOrder* AOrder) {
    AModel.SetOrder(AOrder);
    if (const std::optional<QString> items = AModel.ProductPriceItems()) {
        AModel.TakeProductPrices(GetPriceMatrix(*items));
    }
}
// The tiers of AMissing asked for here and handed to the model.
void AskPrices(TOrderCustomize& AModel, const TStringList& AMissing) {
    if (AMissing.Count() > 0) {
        TPriceItemList prices = AModel.PriceMatrix();
        GetPriceMatrix(AMissing, &prices);
        AModel.TakePriceMatrix(std::move(prices));
    }
}
// The price the page shows, the tiers it lacks asked for first.
std::optional<TCurrency> Price(TOrderCustomize& AModel) {
    TStringList missing;
    AModel.DisplayedPrice(&missing);
    AskPrices(AModel, missing);
    return AModel.DisplayedPrice();
}
// The work priced as OK prices it, the tiers it lacks asked for first.
void PriceWork(TOrderCustomize& AModel) {
    AskPrices(AModel, AModel.WorkPricesMissing());
    AModel.PriceWork();
}

class Customize : public TCheckoutTest {
protected:
    Customize() {
        Sql(QStringLiteral(
            "INSERT INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE) VALUES (950, 'A4', 297, 210), "
            "(951, 'A3', 420, 297)"));
        Sql(
            QStringLiteral("INSERT INTO ERPMaterials (ID, ITEMID, ITEMNAME) VALUES (9410, 'COPIA', 'Copia'),"
                           " (9420, 'LIBRO', 'Libro'), (9430, '07103', 'Barniz'), (8233, 'CAJA-N', 'Caja "
                           "negra'), (8234, 'CAJA-C', 'Caja color')"));
        Store = std::make_unique<TCustomAlbumStorage>(QDir(UserDataFolder).filePath(QStringLiteral("c.Qrv")));
    }
    ~Customize() override {
        View.reset();
        Host.reset();
        Order.reset();
    }

    void AddProduct(int AID, int AWorkType, int AFlags, int AMin, int AMax, int AMul, int AHorz = 200) {
        Sql(QStringLiteral(
                "INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, NumberOfPagesMin, NumberOfPagesMax,"
                " NumberOfPagesMul, QuantityMin, QuantityMax, QuantityMul, WorkType, Flags) VALUES"
                " (?, 'P', ?, 100, 1, 1, 0, ?, ?, ?, ?, ?)"),
            {AID, AHorz, AMin, AMax, AMul, AWorkType, AFlags});
    }
    void AddCode(const TCode& ACode) {
        const auto null0 = [](int AValue) { return AValue == 0 ? QVariant() : QVariant(AValue); };
        Sql(QStringLiteral(
                "INSERT INTO LocalProductCodes (ID, Product, Cover, Color, PaperSize, OptionA, PaperSurface,"
                " SequenceNumber, LocalProductCode, LocalProductDescription, ERPMaterial, ITEMID, Flags)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'Descripción', ?, ?, ?)"),
            {ACode.ID, ACode.Product, null0(ACode.Cover), null0(ACode.Color), null0(ACode.PaperSize),
             null0(ACode.OptionA), null0(ACode.PaperSurface), ACode.ID, QString::fromLatin1(ACode.Code),
             null0(ACode.ERPMaterial), QString::fromLatin1(ACode.ItemID), ACode.Flags});
    }
    // A new order whose product work is AWork (numbered 1, 21 % tax, prices with tax).
    template <class T>
    T* NewOrder(int AProduct) {
        Order = std::make_unique<TOrder>();
        Order->SetDealerNumber(99);
        Order->SetTaxType(21);
        Order->SetTaxIncludedFlag(true);
        auto work = std::make_unique<T>();
        work->SetWorkNumber(1);
        work->SetWorkType(84);
        work->SetTaxType(21);
        work->SetQuantity(1);
        work->SetProduct(Find<TProduct>(AProduct));
        T* result = static_cast<T*>(Order->Works().Add(std::move(work)));
        Order->SetWorkNumbersAssigned(1);
        return result;
    }
    // The page in a checkout window, loaded and shown.
    TOrderCustomizeView& Show() {
        Host = std::make_unique<TRecordingHost>(Store->Album());
        Host->resize(640, 480);
        auto* view = new TOrderCustomizeView(Host.get());
        view->SetOrder(Order.get());
        WaitForRequests();
        Host->show();
        Host->ShowForm(view);
        WaitForRequests();
        return *view;
    }
    QString Money(double AValue) { return Format(QStringLiteral("%m"), {AValue}); }
    // The demo's square book of 20 pages with the padded cover in grey linen, on glossy paper.
    TQuorvelWork* PaddedBookOrder() {
        auto* work = NewOrder<TQuorvelWork>(1);
        work->SetPaperSize(Find<TProductPaperSize>(1));
        work->SetCover(Find<TProductCover>(3));
        work->SetColor(Find<TProductColor>(3));
        work->SetPaperSurface(1);
        work->SetNumberOfPages(20);
        return work;
    }
    // The order's work priced as OK prices it, after the page's checks.
    void PriceThroughThePage(TOrderCustomize& AModel) {
        EXPECT_TRUE(AModel.Check()) << ShownTexts().join(QLatin1Char('|')).toStdString();
        AModel.ApplyChoices();
        PriceWork(AModel);
    }

    std::unique_ptr<TCustomAlbumStorage> Store;
    std::unique_ptr<TOrder> Order;
    std::unique_ptr<TRecordingHost> Host;
    std::unique_ptr<TOrderCustomizeView> View;
};

TEST_F(Customize, OneSizeOneColourAndNoCoverCloseUpTheRows) {
    StartPeer({});
    AddProduct(920, 84, 0, 1, 99, 1);
    AddCode({.ID = 9201, .Product = 920, .Color = 1, .PaperSize = 950, .PaperSurface = 1, .Code = "L1"});
    // Not enabled: its colour is not offered, as it is not the work's.
    AddCode({.ID = 9202,
             .Product = 920,
             .Color = 2,
             .PaperSize = 951,
             .PaperSurface = 1,
             .Code = "L2",
             .Flags = 0});
    auto* work = NewOrder<TQuorvelWork>(920);
    work->SetColor(Find<TProductColor>(1));
    work->SetPaperSize(Find<TProductPaperSize>(950));
    work->SetPaperSurface(1);
    TOrderCustomizeView& view = Show();
    using L = TOrderCustomize;
    const struct {
        L::TList List;
        int Count;
        bool Visible, Enabled;
    } lists[] = {{L::lsPaperSizes, 1, true, false},    {L::lsCovers, 0, false, false},
                 {L::lsCanvasFrames, 0, false, false}, {L::lsColors, 1, true, false},
                 {L::lsFolds, 0, false, false},        {L::lsOptions, 0, false, false},
                 {L::lsPapers, 1, true, false},        {L::lsSurfaces, 1, true, false},
                 {L::lsPaperSurfaces, 0, false, false}};
    int top = 36;
    for (const auto& l : lists) {
        SCOPED_TRACE(l.List);
        EXPECT_EQ(view.Field(l.List)->count(), l.Count);
        EXPECT_EQ(view.Field(l.List)->isVisible(), l.Visible);
        EXPECT_EQ(view.FieldLabel(l.List)->isVisible(), l.Visible);
        EXPECT_EQ(view.Field(l.List)->isEnabled(), l.Enabled);
        if (l.Visible) {
            EXPECT_EQ(view.Field(l.List)->y(), top);
            EXPECT_EQ(view.FieldLabel(l.List)->y(), top);
            EXPECT_EQ(view.Field(l.List)->currentIndex(), 0) << "the work's choice is selected";
            top += 45;
        }
    }
    EXPECT_EQ(view.QuantityRequestedField()->y(), top);
    EXPECT_EQ(view.Panel1()->x(), (view.Panel1()->parentWidget()->width() - view.Panel1()->width()) / 2);
    EXPECT_EQ(Host->windowTitle(), GetResourceString(6482));
}

TEST_F(Customize, ThePriceShownIsTheSmallestPriceAboveZero) {
    const struct {
        const char* Name;
        QJsonObject Prices;
        double Shown;
    } cases[] = {
        {"5, 0 and 3",
         QJsonObject{{"P5", QJsonArray{QJsonArray{1, 50000, 1}}},
                     {"P3", QJsonArray{QJsonArray{1, 30000, 1}}}},
         3},
        {"all zero", QJsonObject{}, 0},
    };
    AddProduct(930, 79, 0, 1, 99, 1);
    AddCode({.ID = 9301, .Product = 930, .Code = "T5", .ItemID = "P5"});
    AddCode({.ID = 9302, .Product = 930, .Code = "T0", .ItemID = "P0"});
    AddCode({.ID = 9303, .Product = 930, .Code = "T3", .ItemID = "P3"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        StartPeer(QJsonObject{{"prices", c.Prices}});
        NewOrder<TGiftWork>(930);
        TOrderCustomizeView& view = Show();
        EXPECT_EQ(view.PriceField()->text(), Money(c.Shown));
        const QJsonArray requests = Peer->Requests(QStringLiteral("PriceMatrix"));
        ASSERT_EQ(requests.size(), 1);
    }
    // A price service that fails leaves the field empty.
    StartPeer(QJsonObject{{"faults", QJsonArray{QJsonObject{
                                         {"route", "PriceMatrix"}, {"action", "status"}, {"status", 500}}}}});
    NewOrder<TGiftWork>(930);
    EXPECT_EQ(Show().PriceField()->text(), QString());
}

// The product's prices, the price shown and the prices OK needs drip: each asking returns at once with the
// busy row shown, no event loop runs inside another, the window answers meanwhile and "Cancelar" ends the
// request at once. A cancelled load is said to its caller, a cancelled price leaves the field empty, a
// cancelled OK stays on the page and says so.
TEST_F(Customize, ASlowPriceAnswerKeepsTheWindowAnsweringAndCancelEndsIt) {
    AddProduct(932, 79, 0, 1, 99, 1);
    AddCode({.ID = 9321, .Product = 932, .Code = "T", .ItemID = "P", .ERPMaterial = 9420});
    StartPeer(QJsonObject{{"faults", QJsonArray{Drip(QStringLiteral("PriceMatrix"), QString(), 1),
                                                Drip(QStringLiteral("PriceMatrix"), QString(), 3),
                                                Drip(QStringLiteral("PriceMatrix"), QString(), 4)}},
                          {"prices", QJsonObject{{"LIBRO", QJsonArray{QJsonArray{1, 40000, 1}}},
                                                 {"P", QJsonArray{QJsonArray{1, 10000, 1}}}}}});
    auto* work = NewOrder<TGiftWork>(932);
    Host = std::make_unique<TRecordingHost>(Store->Album());
    Host->show();
    auto* view = new TOrderCustomizeView(Host.get());
    const auto asked = [this](const std::function<void()>& AAsk) {
        TLoopDepth depth;
        ExpectAnsweringAndCancelled(*Host, [&] {
            AAsk();
            EXPECT_TRUE(Host->BusyRow()->isVisible()) << "the asking waited for the answer";
        });
        EXPECT_EQ(depth.Deepest(), depth.Level()) << "an event loop ran inside another";
    };
    {
        SCOPED_TRACE("the product's prices");
        std::optional<std::exception_ptr> loaded;
        asked([&] {
            view->StartOrder(Order.get(), [&](const std::exception_ptr& AError) { loaded = AError; });
        });
        ASSERT_TRUE(loaded.has_value());
        EXPECT_TRUE(IsCancelled(*loaded));
    }
    std::optional<std::exception_ptr> loaded;
    view->StartOrder(Order.get(), [&](const std::exception_ptr& AError) { loaded = AError; });
    WaitForRequests();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, nullptr);
    {
        SCOPED_TRACE("the price shown");
        asked([&] { Host->ShowForm(view); });
    }
    EXPECT_EQ(view->PriceField()->text(), QString());
    EXPECT_TRUE(view->isEnabled());
    {
        SCOPED_TRACE("OK");
        asked([&] { view->OkBtnClick(); });
        EXPECT_TRUE(Host->Moves.isEmpty());
        EXPECT_EQ(ShownTexts(),
                  QStringList{QStringLiteral(
                      "Ha cancelado la consulta. No se ha perdido nada de lo que había escrito.")});
        EXPECT_TRUE(view->OkBtn()->isEnabled());
        EXPECT_EQ(work->Price().Value, 0) << "nothing priced without its prices";
    }
    EXPECT_EQ(Peer->Requests(QStringLiteral("PriceMatrix")).size(), 4);
    // Asked again, the price comes.
    view->RefreshPrice();
    WaitForRequests();
    EXPECT_EQ(view->PriceField()->text(), Money(1));
}

TEST_F(Customize, TheQuantityMovesByItsStep) {
    StartPeer({});
    AddProduct(931, 79, 0, 10, 1000, 10);
    AddCode({.ID = 9311, .Product = 931, .Code = "Q"});
    NewOrder<TGiftWork>(931)->SetQuantity(25);
    TOrderCustomizeView& view = Show();
    TQuantitySpinBox* field = view.QuantityRequestedField();
    ASSERT_EQ(field->value(), 25);
    field->stepBy(1);
    EXPECT_EQ(field->value(), 30);
    field->setValue(25);
    field->stepBy(-1);
    EXPECT_EQ(field->value(), 20);
    field->setValue(25);
    view.OkBtnClick();
    EXPECT_EQ(ShownTexts(), QStringList{Format(GetResourceString(5691), {10})});
    EXPECT_EQ(field->value(), 20);
    EXPECT_TRUE(Host->Moves.isEmpty());

    Shown.clear();
    TOrderCustomize& model = view.Model();
    model.SetQuantity(5);
    EXPECT_FALSE(model.Check());
    EXPECT_EQ(model.Quantity(), 10);
    model.SetQuantity(1001);
    EXPECT_FALSE(model.Check());
    EXPECT_EQ(model.Quantity(), 1000);
    EXPECT_EQ(ShownTexts(),
              (QStringList{Format(GetResourceString(5689), {10}), Format(GetResourceString(5690), {1000})}));
    EXPECT_EQ(TOrderCustomize::QuantityUp(7, 0), 7) << "a step of 0 counts as 1";
}

// The demo's prints: a 10x15 (152 mm, the product's 152 mm) at 0.29, a 13x18 (178 mm, 1.17 times the
// product's) at 0.41, a 20x30 (305 mm, 2.01 times) at 1.95. Each print costs the price of its own size's code
// for its own copies, with the large-format rule: a 13x18 four times, a 20x30 eight times its item's price.
class DemoPrints : public Customize {
protected:
    DemoPrints() {
        const auto price = [](qint64 ACents) { return QJsonArray{QJsonArray{1, ACents * 100, 1}}; };
        StartPeer(QJsonObject{{"prices", QJsonObject{{"C10X15", price(29)}, {"C13X18", price(41)},
                                                     {"C15X20", price(58)}, {"C20X30", price(195)}}}});
    }
    // A prints order of the demo's prints product: per print its paper size and copies.
    TServicePrintWork* PrintsOrder(const std::vector<std::pair<int, int>>& APrints) {
        auto* work = NewOrder<TServicePrintWork>(3);
        work->SetWorkType(1);
        work->SetPaperSize(Find<TProductPaperSize>(3));
        work->SetPaperSurface(1);
        work->SetNumberOfPages(static_cast<int>(APrints.size()));
        work->SetQuantity(0);
        for (const auto& [paperSize, copies] : APrints) {
            auto frame = std::make_unique<TServicePrintWork>();
            frame->Assign(work);
            frame->SetParent(work);
            frame->SetPaperSize(Find<TProductPaperSize>(paperSize));
            frame->SetPrintLength(Find<TProductPaperSize>(paperSize)->HORZSIZE());
            frame->SetQuantity(copies);
            frame->SetPrintsRequested(copies);
            work->SetQuantity(work->Quantity() + copies);
            Order->FrameWorks().Add(std::move(frame));
        }
        return work;
    }
    // What the order's work is charged, after the page's checks; the prints' own prices in APrices.
    TCurrency Charged(TOrderCustomize& AModel, std::vector<TCurrency>* APrices = nullptr) {
        Load(AModel, Order.get());
        PriceThroughThePage(AModel);
        for (int i = 0; APrices != nullptr && i < Order->FrameWorks().Count(); ++i) {
            APrices->push_back(Order->FrameWorks().Get(i)->Price().Value);
        }
        return Order->Works().Get(0)->Price().Value;
    }
    // The amount of the bill's line of the work.
    QString BillLine() {
        const TBill bill = TBillBuilder().Build(*Order);
        return bill.Rows.empty() ? QString() : bill.Rows.front().Cells[2];
    }
};

TEST_F(DemoPrints, PrintsOfTwoSizesCostEachItsOwnSizeForItsOwnCopies) {
    // Six 10x15 (2, 2, 1, 1, 1, 1 copies) and three 13x18 (3, 1, 1): 8 x 0.29 + 4 x (3 + 1 + 1) x 0.41 =
    // 2.32 + 8.20 = 10.52.
    PrintsOrder({{3, 2}, {3, 2}, {3, 1}, {3, 1}, {3, 1}, {3, 1}, {4, 3}, {4, 1}, {4, 1}});
    TOrderCustomize model;
    Load(model, Order.get());
    EXPECT_EQ(Price(model), std::optional<TCurrency>(105200));
    std::vector<TCurrency> prints;
    EXPECT_EQ(Charged(model, &prints), 105200);
    EXPECT_EQ(prints, (std::vector<TCurrency>{5800, 5800, 2900, 2900, 2900, 2900, 49200, 16400, 16400}));
    EXPECT_EQ(Order->Price().Value, 105200);
    EXPECT_EQ(BillLine(), Money(10.52));
    // The line names both sizes it charges, and the code of the first print's.
    EXPECT_EQ(Order->Works().Get(0)->LocalProductCode(), QStringLiteral("C10X15-B"));
    EXPECT_EQ(Order->Works().Get(0)->LocalProductDescription(),
              QStringLiteral("Copias fotográficas 10,2 x 15,2 cm y 12,7 x 17,8 cm Fotográfico brillo"));
    // The product frame's price of each size, by the same rule: 2 x 0.29, and 3 x 0.41 x 4.
    const std::vector<TBOM*> bom;
    EXPECT_EQ(Find<TLocalProductCode>(9)->GetPrice(2, Find<TProduct>(3), &model.PriceMatrix(), bom), 5800);
    EXPECT_EQ(Find<TLocalProductCode>(11)->GetPrice(3, Find<TProduct>(3), &model.PriceMatrix(), bom), 49200);
}

TEST_F(DemoPrints, LargePrintsAreChargedWhatTheyAreShown) {
    const struct {
        int PaperSize, Copies, Code;
        TCurrency Price;
        double Shown;
    } cases[] = {
        {4, 1, 11, 16400, 1.64},      // 1 x 0.41 x 4
        {6, 20, 13, 3120000, 312.00},  // 20 x 1.95 x 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Copies);
        PrintsOrder({{c.PaperSize, c.Copies}});
        TOrderCustomize model;
        Load(model, Order.get());
        ASSERT_TRUE(model.QuantityEnabled()) << "one print: its copies are the quantity";
        ASSERT_EQ(model.Quantity(), c.Copies);
        EXPECT_EQ(Price(model), std::optional<TCurrency>(c.Price));
        EXPECT_EQ(Find<TLocalProductCode>(c.Code)->GetPrice(c.Copies, Find<TProduct>(3), &model.PriceMatrix(), {}),
                  c.Price);
        EXPECT_EQ(Charged(model), c.Price);
        EXPECT_EQ(Order->Price().Value, c.Price);
        EXPECT_EQ(BillLine(), Money(c.Shown));
        // Prints of one size, not the work's 10x15: the line is named by their own size's code.
        EXPECT_EQ(Order->Works().Get(0)->LocalProductCode(), Find<TLocalProductCode>(c.Code)->LocalProductCode());
        EXPECT_EQ(Order->Works().Get(0)->LocalProductDescription(),
                  Find<TLocalProductCode>(c.Code)->GetLocalProductDescriptionFromFields());
    }
}

// A dealer whose prices exclude tax: the order holds each material's price without tax, rounded to the cent,
// and the order's tax on their sum.
TEST_F(Customize, WithoutTaxEachMaterialIsChargedWithoutItsTaxToTheCent) {
    const QJsonArray quoted{QJsonArray{1, 30800, 1}};
    StartPeer(
        QJsonObject{{"prices", QJsonObject{{"TAZA", quoted}, {"ESTUCHE-TAZA", QJsonArray{QJsonArray{1, 12100, 1}}}}}});
    auto* work = NewOrder<TGiftWork>(7);
    Order->SetTaxIncludedFlag(false);
    work->SetNumberOfPages(1);
    work->SetPaperSize(Find<TProductPaperSize>(12));
    work->SetColor(Find<TProductColor>(1));
    TOrderCustomize model;
    Load(model, Order.get());
    EXPECT_EQ(Price(model), std::optional<TCurrency>(30800));
    ASSERT_TRUE(model.Check());
    model.ApplyChoices();
    PriceWork(model);
    // 3.08 / 1.21 = 2.54545..., to the cent 2.55; its 21 % is 0.5355.
    EXPECT_EQ(work->Price().Value, 25500);
    EXPECT_EQ(Order->TaxAmount().Value, 5355);
    const TBill bill = TBillBuilder().Build(*Order);
    ASSERT_FALSE(bill.Rows.empty());
    EXPECT_EQ(bill.Rows.back().Cells[0], Format(GetResourceString(5769), {2.55}));
    // The mug's case is charged as the work is: 1.21 with tax is 1.00 without.
    model.SetGiftboxLine(Find<TERPMaterial>(6));
    EXPECT_EQ(Order->Works().Get(1)->Price().Value, 10000);
}

TEST_F(Customize, ThePaperListLeadsToTheSurfacesSoldWithIt) {
    // The A4 book with a hard cover is sold on photographic paper with a glossy finish, and on coated paper
    // with a silk one: silk on photographic paper is sold by no code.
    StartPeer({});
    auto* work = NewOrder<TQuorvelWork>(2);
    work->SetPaperSize(Find<TProductPaperSize>(2));
    work->SetCover(Find<TProductCover>(4));
    work->SetNumberOfPages(24);
    TOrderCustomizeView& view = Show();
    QComboBox* papers = view.Field(TOrderCustomize::lsPapers);
    QComboBox* surfaces = view.Field(TOrderCustomize::lsSurfaces);
    ASSERT_EQ(papers->count(), 2);
    const auto offered = [surfaces] {
        QStringList texts;
        for (int i = 0; i < surfaces->count(); ++i) {
            texts << surfaces->itemText(i);
        }
        return texts;
    };
    const struct {
        const char* Paper;
        const char* Surface;
    } cases[] = {{"Papel fotográfico", "Brillo"}, {"Papel estucado", "Seda"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Paper);
        papers->setCurrentIndex(papers->findText(QString::fromUtf8(c.Paper)));
        EXPECT_EQ(offered(), QStringList{QString::fromUtf8(c.Surface)});
        EXPECT_EQ(surfaces->currentText(), QString::fromUtf8(c.Surface));
    }
}

TEST_F(Customize, TheQuantityChosenWithTheProductIsTheOrdersQuantity) {
    StartPeer({});
    TAlbum& album = *Store->Album();
    // The square book (1 to 99 copies) and the leaflet (10 to 100 in steps of 5).
    const struct {
        int Product, PaperSize, Cover, Fold, Quantity;
    } cases[] = {{1, 1, 1, 0, 3}, {12, 17, 0, 22, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Product);
        album.SetID(c.Product);
        album.SetPaperSize(c.PaperSize);
        album.SetCoverID(c.Cover);
        album.SetFoldID(c.Fold);
        album.SetOrderQuantity(c.Quantity);
        Order = std::make_unique<TOrder>();
        BuildOrder(*Order, album, Find<TProduct>(c.Product));
        ASSERT_GT(Order->Works().Count(), 0);
        EXPECT_EQ(Order->Works().Get(0)->Quantity(), c.Quantity);
        TOrderCustomize model;
        Load(model, Order.get());
        EXPECT_EQ(model.Quantity(), c.Quantity);
    }
}

TEST_F(Customize, TheDemoPrintsFindTheCodeTheBillFinds) {
    // A prints work counts no pages: the panoramic prints of twelve sheets and the prints of two are sold
    // by their paper size's code, the one the bill looks up.
    StartPeer(QJsonObject{{"prices", QJsonObject{{"CPAN10", QJsonArray{QJsonArray{1, 15000, 1}}},
                                                 {"C10X15", QJsonArray{QJsonArray{1, 3500, 1}}}}}});
    Sql(
        QStringLiteral("INSERT OR IGNORE INTO ERPMaterials (ID, ITEMID, ITEMNAME) VALUES (2011, 'CPAN10', "
                       "'Panorámica'), (2001, 'C10X15', 'Copia 10x15')"));
    const struct {
        int Product, PaperSize, Sheets, Length;
        QString Code;
    } cases[] = {{4, 7, 12, 127, QStringLiteral("CPAN10-B")}, {3, 3, 2, 152, QStringLiteral("C10X15-B")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Product);
        auto* work = NewOrder<TServicePrintWork>(c.Product);
        work->SetWorkType(1);
        work->SetPaperSize(Find<TProductPaperSize>(c.PaperSize));
        work->SetPaperSurface(1);
        work->SetNumberOfPages(c.Sheets);
        work->SetQuantity(c.Sheets);
        for (int i = 0; i < c.Sheets; ++i) {
            auto frame = std::make_unique<TServicePrintWork>();
            frame->Assign(work);
            frame->SetParent(work);
            frame->SetPrintLength(c.Length);
            frame->SetQuantity(1);
            frame->SetPrintsRequested(1);
            Order->FrameWorks().Add(std::move(frame));
        }
        TOrderCustomize model;
        Load(model, Order.get());
        ASSERT_TRUE(model.Check());
        model.ApplyChoices();
        ASSERT_NO_THROW(PriceWork(model));
        EXPECT_EQ(work->LocalProductCode(), c.Code);
        EXPECT_EQ(TBillBuilder::FindLocalProductCode(*work)->LocalProductCode(), c.Code);
    }
    // A prints code that carries a page count suits no prints work, here as on the bill, not even one of a
    // single sheet.
    AddProduct(945, 1, 0x40, 1, 999, 1);
    AddCode({.ID = 9451, .Product = 945, .Code = "C1"});
    Sql(QStringLiteral("UPDATE LocalProductCodes SET NumberOfPages = 1 WHERE ID = 9451"));
    auto* one = NewOrder<TServicePrintWork>(945);
    one->SetWorkType(1);
    one->SetNumberOfPages(1);
    TOrderCustomize model;
    Load(model, Order.get());
    ASSERT_TRUE(model.Check());
    model.ApplyChoices();
    EXPECT_THROW(PriceWork(model), Exception);
    EXPECT_THROW(TBillBuilder::FindLocalProductCode(*one), Exception);
}

TEST_F(Customize, WithoutAnOptionTheOptionalProductIsOfferedAndTaken) {
    StartPeer(QJsonObject{{"prices", QJsonObject{{"07103", QJsonArray{QJsonArray{1, 20000, 1}}}}}});
    AddProduct(921, 84, 0, 1, 99, 1);
    AddCode({.ID = 9211, .Product = 921, .OptionA = 1, .Code = "SIN"});
    AddCode({.ID = 9212, .Product = 921, .OptionA = 2, .Code = "BARNIZ", .ERPMaterial = 9430});
    auto* work = NewOrder<TQuorvelWork>(921);
    work->SetOptionA(Find<TProductOption>(1));
    TOrderCustomizeView& view = Show();
    QString description;
    Script = [&description](QDialog& ADialog) {
        auto* offer = qobject_cast<TOrderOptionView*>(&ADialog);
        EXPECT_NE(offer, nullptr);
        if (offer == nullptr) {
            return int(mrCancel);
        }
        description = offer->DescriptionLabel()->text();
        return int(mrYes);
    };
    view.OkBtnClick();
    EXPECT_EQ(Host->Moves, QStringList{QStringLiteral("next")});
    EXPECT_EQ(work->OptionA(), Find<TProductOption>(2));
    EXPECT_EQ(work->LocalProductCode(), QStringLiteral("BARNIZ")) << "the code of the option taken";
    EXPECT_TRUE(description.contains(Money(2))) << description.toStdString();
    EXPECT_EQ(view.Field(TOrderCustomize::lsOptions)->currentText(),
              Find<TProductOption>(2)->GetDisplayText());
}

TEST_F(Customize, TheGiftBoxLineIsAddedUpdatedAndRemoved) {
    StartPeer(QJsonObject{{"prices", QJsonObject{{"CAJA-N", QJsonArray{QJsonArray{1, 60500, 1}}},
                                                 {"CAJA-C", QJsonArray{QJsonArray{1, 121000, 1}}},
                                                 {"LIBRO", QJsonArray{QJsonArray{1, 100000, 1}}}}}});
    AddProduct(922, 84, 0, 1, 99, 1);
    AddCode({.ID = 9221, .Product = 922, .Code = "LIBRO", .ItemID = "LIBRO", .ERPMaterial = 9420});
    Sql(
        QStringLiteral("INSERT INTO RelatedMaterials (ID, Product, ERPMaterial, SequenceNumber) VALUES"
                       " (9901, 922, 8234, 2), (9902, 922, 8233, 1)"));
    NewOrder<TQuorvelWork>(922);
    // The line the order was built with for this product.
    auto sale = std::make_unique<TProductSaleWork>();
    sale->SetWorkNumber(2);
    sale->SetLocalProductCode(QStringLiteral("03015"));
    Order->Works().Add(std::move(sale));
    Order->SetWorkNumbersAssigned(2);
    TOrderCustomizeView& view = Show();

    const auto saleLines = [this] {
        std::vector<TProductSaleWork*> lines;
        for (int i = 0; i < Order->Works().Count(); ++i) {
            if (auto* line = dynamic_cast<TProductSaleWork*>(Order->Works().Get(i))) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    for (const auto& [box, code, price] : {std::tuple{1, "CAJA-N", 60500}, std::tuple{2, "CAJA-C", 121000}}) {
        SCOPED_TRACE(code);
        Script = [box = box](QDialog& ADialog) {
            auto* offer = qobject_cast<TOrderGiftboxView*>(&ADialog);
            EXPECT_NE(offer, nullptr);
            if (offer != nullptr) {
                offer->YesButtonClick(offer->YesButton(box));
            }
            return ADialog.result();
        };
        view.OkBtnClick();
        const auto lines = saleLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->LocalProductCode(), QLatin1String(code));
        EXPECT_EQ(lines[0]->WorkNumber(), 2);
        // The box's price as the offer showed it, the dealer's prices including tax: 6.05 and 12.10.
        EXPECT_EQ(lines[0]->Price().Value, price);
        EXPECT_EQ(lines[0]->Quantity(), 1);
    }
    EXPECT_EQ(saleLines()[0]->LocalProductDescription(), QStringLiteral("Caja color"));
    Script = nullptr;
    Answers = {mrNo};
    view.OkBtnClick();
    EXPECT_TRUE(saleLines().empty());
    EXPECT_EQ(Order->WorkNumbersAssigned(), 1);
    EXPECT_EQ(Host->Moves.size(), 3);
}

// The demo's black mug: the mug and its colour, 9.95 + 11.85 = 21.80, and no case of its own; its case, 3.25,
// is the one box offered, taken once and named on the offer as on the bill.
TEST_F(Customize, TheDemosMugCaseIsOfferedOnceByItsName) {
    const auto price = [](qint64 ACents) { return QJsonArray{QJsonArray{1, ACents * 100, 1}}; };
    StartPeer(QJsonObject{{"prices", QJsonObject{{"TAZA", price(995)}, {"TAZA-NEGRA", price(1185)},
                                                 {"ESTUCHE-TAZA", price(325)}, {"ESTUCHE", price(950)}}}});
    auto* work = NewOrder<TGiftWork>(7);
    work->SetNumberOfPages(1);
    work->SetPaperSize(Find<TProductPaperSize>(12));
    work->SetColor(Find<TProductColor>(2));
    TOrderCustomizeView& view = Show();
    EXPECT_EQ(view.PriceField()->text(), Money(21.80));
    QStringList offered;
    Script = [&offered](QDialog& ADialog) {
        auto* offer = qobject_cast<TOrderGiftboxView*>(&ADialog);
        EXPECT_NE(offer, nullptr);
        if (offer == nullptr) {
            return int(mrNo);
        }
        for (int box = 1; box <= 2; ++box) {
            if (!offer->YesButton(box)->isHidden()) {
                offered << offer->Label(box)->text() + QLatin1Char('|') + offer->PriceLabel(box)->text();
            }
        }
        offer->YesButtonClick(offer->YesButton(1));
        return offer->result();
    };
    view.OkBtnClick();
    WaitForRequests();
    ASSERT_EQ(Host->Moves, QStringList{QStringLiteral("next")});
    EXPECT_EQ(offered, QStringList{QStringLiteral("Estuche de regalo para taza|") + Money(3.25)});
    EXPECT_EQ(work->Price().Value, 218000);
    EXPECT_EQ(Order->Price().Value, 250500);
    QStringList cases;
    for (const TBillRow& row : TBillBuilder().Build(*Order).Rows) {
        if (row.Cells[0].contains(QStringLiteral("Estuche"), Qt::CaseInsensitive) ||
            row.Cells[0].contains(QStringLiteral("Caja"), Qt::CaseInsensitive)) {
            cases << row.Cells[0] + QLatin1Char('|') + row.Cells[2];
        }
    }
    EXPECT_EQ(cases, offered) << "one case, named and priced as offered";
}

TEST_F(Customize, WithoutRelatedMaterialsTheSaleLineGoes) {
    StartPeer(QJsonObject{{"prices", QJsonObject{{"LIBRO", QJsonArray{QJsonArray{1, 100000, 1}}}}}});
    AddProduct(923, 84, 0, 1, 99, 1);
    AddCode({.ID = 9231, .Product = 923, .Code = "LIBRO", .ItemID = "LIBRO", .ERPMaterial = 9420});
    NewOrder<TQuorvelWork>(923);
    AppendProductSaleWork(*Order, QStringLiteral("03013"));
    TOrderCustomizeView& view = Show();
    view.OkBtnClick();
    EXPECT_TRUE(Shown.empty()) << "no gift box is offered";
    EXPECT_EQ(Order->Works().Count(), 1);
    EXPECT_EQ(Host->Moves, QStringList{QStringLiteral("next")});
}

TEST_F(Customize, AnotherCoverOfAPhotoBookIsAskedAndHandedToTheWindow) {
    StartPeer({});
    AddProduct(924, 84, 0, 1, 99, 1);
    AddCode({.ID = 9241, .Product = 924, .Cover = 1, .Code = "TD"});
    AddCode({.ID = 9242, .Product = 924, .Cover = 2, .Code = "TB"});
    auto* work = NewOrder<TQuorvelWork>(924);
    work->SetCover(Find<TProductCover>(1));
    TOrderCustomizeView& view = Show();
    QComboBox* covers = view.Field(TOrderCustomize::lsCovers);
    ASSERT_TRUE(covers->isEnabled());
    covers->setCurrentIndex(1);
    Answers = {mrNo};
    view.OkBtnClick();
    EXPECT_EQ(ShownTexts(), QStringList{GetResourceString(6353)});
    EXPECT_EQ(covers->currentIndex(), 0) << "No puts the list back";
    EXPECT_TRUE(Host->Moves.isEmpty());
    EXPECT_EQ(Host->ExitCode(), 0);

    covers->setCurrentIndex(1);
    Answers = {mrYes};
    view.OkBtnClick();
    EXPECT_EQ(Host->ExitCode(), 1);
    EXPECT_EQ(Store->Album()->CoverID(), 2);
    EXPECT_TRUE(Host->Moves.isEmpty()) << "the window closes to rebuild the album";
}

// A gift's colour changed and then declined: the list goes back, and so does the price shown.
TEST_F(Customize, AChoicePutBackShowsItsOwnPrice) {
    const auto price = [](qint64 ACents) { return QJsonArray{QJsonArray{1, ACents * 100, 1}}; };
    StartPeer(QJsonObject{{"prices", QJsonObject{{"BL", price(995)}, {"NE", price(2505)}}}});
    AddProduct(935, 79, 0, 1, 99, 1);
    AddCode({.ID = 9351, .Product = 935, .Color = 1, .Code = "BLANCA", .ItemID = "BL"});
    AddCode({.ID = 9352, .Product = 935, .Color = 2, .Code = "NEGRA", .ItemID = "NE"});
    NewOrder<TGiftWork>(935)->SetColor(Find<TProductColor>(1));
    TOrderCustomizeView& view = Show();
    QComboBox* colors = view.Field(TOrderCustomize::lsColors);
    ASSERT_EQ(colors->count(), 2);
    ASSERT_EQ(colors->currentIndex(), 0);
    EXPECT_EQ(view.PriceField()->text(), Money(9.95));
    colors->setCurrentIndex(1);
    WaitForRequests();
    EXPECT_EQ(view.PriceField()->text(), Money(25.05));
    Answers = {mrNo};
    view.OkBtnClick();
    WaitForRequests();
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("¿Modificar el color del producto?")});
    EXPECT_EQ(colors->currentIndex(), 0) << "No puts the list back";
    EXPECT_EQ(view.PriceField()->text(), Money(9.95)) << "the price of the colour shown";
    EXPECT_TRUE(Host->Moves.isEmpty());
}

TEST_F(Customize, AChoiceThatCannotChangeIsToldAndPutBack) {
    StartPeer({});
    AddProduct(932, 79, 0, 1, 99, 1);
    AddCode({.ID = 9321, .Product = 932, .Cover = 1, .Code = "G1"});
    AddCode({.ID = 9322, .Product = 932, .Cover = 2, .Code = "G2"});
    NewOrder<TGiftWork>(932)->SetCover(Find<TProductCover>(1));
    TOrderCustomizeView& view = Show();
    view.Field(TOrderCustomize::lsCovers)->setCurrentIndex(1);
    view.OkBtnClick();
    EXPECT_EQ(ShownTexts(),
              QStringList{QStringLiteral("Esta opción no se puede cambiar para este producto.")});
    EXPECT_EQ(view.Field(TOrderCustomize::lsCovers)->currentIndex(), 0);
    EXPECT_TRUE(Host->Moves.isEmpty());
}

TEST_F(Customize, ChoicesWithoutASellableCodeStayOnThePage) {
    StartPeer({});
    // Product 933 sells white with cover 1 and black with cover 2 only; product 934 has black with cover 1,
    // but not for sale.
    AddProduct(933, 84, 0, 1, 99, 1);
    AddCode({.ID = 9331, .Product = 933, .Cover = 1, .Color = 1, .Code = "TD-BLANCO"});
    AddCode({.ID = 9333, .Product = 933, .Cover = 2, .Color = 2, .Code = "TB-NEGRO"});
    AddProduct(934, 84, 0, 1, 99, 1);
    AddCode({.ID = 9341, .Product = 934, .Cover = 1, .Color = 1, .Code = "TD-BLANCO"});
    AddCode({.ID = 9342, .Product = 934, .Cover = 1, .Color = 2, .Code = "TD-NEGRO", .Flags = 0});
    const struct {
        int Product;
        int Color;        // the work's
        int ChosenColor;  // list index chosen, -1 for none
        QString Error;
    } cases[] = {
        // The page offers no colour the cover is not sold with, but a project may hold one.
        {933, 2, -1,
         QStringLiteral(
             "Este producto no existe para esta selección, por favor seleccione una combinación valida.")},
        {934, 2, -1, QStringLiteral("Este producto no está disponible")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Product);
        Errors.clear();
        auto* work = NewOrder<TQuorvelWork>(c.Product);
        work->SetCover(Find<TProductCover>(1));
        work->SetColor(Find<TProductColor>(c.Color));
        work->SetPrice(TMoney{777});
        TOrderCustomizeView& view = Show();
        if (c.ChosenColor >= 0) {
            view.Field(TOrderCustomize::lsColors)->setCurrentIndex(c.ChosenColor);
            Answers = {mrYes};
        }
        view.OkBtnClick();
        EXPECT_EQ(Errors, QStringList{c.Error});
        EXPECT_TRUE(Host->Moves.isEmpty());
        EXPECT_EQ(work->Price().Value, 777);
        EXPECT_EQ(work->LocalProductCode(), QString());
        EXPECT_TRUE(view.OkBtn()->isEnabled());
    }
}

TEST_F(Customize, APriceThatCannotBeFoundIsToldAndNeverTakenAsZero) {
    StartPeer(QJsonObject{{"prices", QJsonObject{{"LIBRO", QJsonArray{QJsonArray{5, 100000, 1}}}}}});
    AddProduct(935, 84, 0, 1, 99, 1);
    // The material of the first code is not in the catalogue; the second one's item has a price only from
    // five units on.
    AddCode({.ID = 9351, .Product = 935, .Cover = 1, .Code = "SIN-MATERIAL", .ItemID = "LIBRO", .ERPMaterial = 9999});
    AddCode({.ID = 9352, .Product = 935, .Cover = 2, .Code = "SIN-PRECIO", .ItemID = "LIBRO", .ERPMaterial = 9420});
    const struct {
        int Cover;
        QString Error;
    } cases[] = {
        {1, QStringLiteral("No se encuentra el material 9999 en el catálogo.")},
        {2, QStringLiteral("No hay precio para Libro (LIBRO).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cover);
        Errors.clear();
        auto* work = NewOrder<TQuorvelWork>(935);
        work->SetCover(Find<TProductCover>(c.Cover));
        TOrderCustomizeView& view = Show();
        view.OkBtnClick();
        EXPECT_EQ(Errors, QStringList{c.Error});
        EXPECT_TRUE(Host->Moves.isEmpty()) << "the order does not go on";
        EXPECT_EQ(Order->Price().Value, 0);
    }
}

// A price answer that makes no sense is no price: a negative amount, or an amount paid for by a count of
// units below zero or so large that the price vanishes. The product's prices cannot be had, which the page
// says (the checkout shows it and ends), and nothing is priced at them.
TEST_F(Customize, ANegativeOrVanishingPriceIsNoPrice) {
    AddProduct(936, 79, 0, 1, 99, 1);
    AddCode({.ID = 9361, .Product = 936, .Code = "TAZA", .ItemID = "LIBRO", .ERPMaterial = 9420});
    const struct {
        const char* Name;
        QJsonArray Tier;  // quantity, amount in 1/10000, units the amount pays for
    } cases[] = {
        {"-9,95 each", QJsonArray{1, -99500, 1}},
        {"9,95 for -1 units", QJsonArray{1, 99500, -1}},
        {"9,95 for 3e38 units", QJsonArray{1, 99500, 3e38}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        StartPeer(QJsonObject{{"prices", QJsonObject{{"LIBRO", QJsonArray{c.Tier}}}}});
        NewOrder<TGiftWork>(936);
        Host = std::make_unique<TRecordingHost>(Store->Album());
        auto* view = new TOrderCustomizeView(Host.get());
        std::optional<std::exception_ptr> loaded;
        view->StartOrder(Order.get(), [&](const std::exception_ptr& AError) { loaded = AError; });
        WaitForRequests();
        ASSERT_TRUE(loaded.has_value());
        ASSERT_NE(*loaded, nullptr) << "priced";
        EXPECT_TRUE(ExceptionMessage(*loaded).startsWith(QStringLiteral("No se puede obtener el precio")))
            << ExceptionMessage(*loaded).toStdString();
        EXPECT_TRUE(Host->Moves.isEmpty()) << "the order does not go on";
        EXPECT_EQ(Order->Price().Value, 0);
    }
}

TEST_F(Customize, TheDemosPaddedBookCostsOnTheBillWhatTheOptionsPageOffered) {
    // The book 24.90, its padded cover 6.00: 30.90 on the options page, on the order's line and on the bill,
    // whose breakdown names the book and the padding.
    const auto price = [](double AAmount) { return QJsonArray{QJsonArray{1, qRound64(AAmount * 10000), 1}}; };
    StartPeer(QJsonObject{{"prices", QJsonObject{{"FL2020-TA", price(24.90)},
                                                 {"PAG-FL2020", price(0.50)},
                                                 {"ACOLCHADO", price(6.00)}}}});
    auto* work = PaddedBookOrder();
    TOrderCustomize model;
    Load(model, Order.get());
    EXPECT_EQ(Price(model), std::optional<TCurrency>(309000));
    PriceThroughThePage(model);
    EXPECT_EQ(work->Price().Value, 309000);
    EXPECT_EQ(Order->Price().Value, 309000);

    const TBill bill = TBillBuilder().Build(*Order);
    QStringList rows;
    for (const TBillRow& row : bill.Rows) {
        rows << QStringList{row.Cells.begin(), row.Cells.end()}.join(QLatin1Char('|'));
    }
    ASSERT_EQ(rows.size(), 4) << rows.join(QLatin1Char('\n')).toStdString();
    // The book's description names each choice once: the product's name gives its size.
    EXPECT_TRUE(rows[0].startsWith(
        QStringLiteral("Fotolibro cuadrado 20x20 Tapa acolchada Lino gris Fotográfico brillo 20 pág.|")))
        << rows[0].toStdString();
    EXPECT_FALSE(rows[0].contains(QLatin1Char('%'))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("|1|") + Money(30.90))) << rows[0].toStdString();
    EXPECT_EQ(rows.mid(1), (QStringList{QStringLiteral("\tFotolibro 20x20 tapa acolchada|1|") + Money(24.90),
                                        QStringLiteral("\tAcolchado de tapa|1|") + Money(6.00),
                                        QStringLiteral("||") + Format(GetResourceString(5768), {30.90})}));
}

// Without tax, the demo's padded book at 3.08 and its padding at 3.08: each is 3.08 / 1.21 = 2.5454... = 2.55
// to the cent, and the book's line is their sum, 5.10, so that the bill's rows add up to it.
TEST_F(Customize, WithoutTaxTheBillsRowsAddUpToTheirLine) {
    const auto price = [](qint64 ACents) { return QJsonArray{QJsonArray{1, ACents * 100, 1}}; };
    StartPeer(QJsonObject{{"prices", QJsonObject{{"FL2020-TA", price(308)}, {"ACOLCHADO", price(308)}}}});
    auto* work = PaddedBookOrder();
    Order->SetTaxIncludedFlag(false);
    TOrderCustomize model;
    Load(model, Order.get());
    PriceThroughThePage(model);
    EXPECT_EQ(work->Price().Value, 51000);
    const TBill bill = TBillBuilder().Build(*Order);
    QStringList amounts;
    for (const TBillRow& row : bill.Rows) {
        amounts << row.Cells[2];
    }
    ASSERT_EQ(amounts.size(), 4);
    EXPECT_EQ(amounts.mid(0, 3), (QStringList{Money(5.10), Money(2.55), Money(2.55)}));
}

TEST_F(Customize, TheDemosProductsPassThePageWithTheWizardsChoices) {
    // Every item of the catalogue at 1.00.
    QJsonObject prices;
    const auto items = Manager().Connection().Query(QStringLiteral(
        "SELECT ITEMID FROM LocalProductCodes UNION SELECT ITEMID FROM BOM UNION SELECT ITEMID FROM ERPMaterials"));
    for (items->First(); !items->Eof(); items->Next()) {
        prices[items->FieldByName(QStringLiteral("ITEMID")).AsString()] = QJsonArray{QJsonArray{1, 10000, 1}};
    }
    StartPeer(QJsonObject{{"prices", prices}});
    // The works the wizard makes (the paper surface is chosen on the page unless the product has one), and
    // the code each one orders when the customer takes the first entry of every list left to choose.
    const struct {
        const char* Name;
        int Product, PaperSize, Cover, CanvasFrame, PaperSurface, Pages;
        const char* Code;
    } cases[] = {
        {"square, hard cover", 1, 1, 1, 0, 0, 20, "FL2020-TD-B-20"},
        {"square, soft cover", 1, 1, 2, 0, 0, 20, "FL2020-TB-B-20"},
        {"square, hard cover, 40 pages", 1, 1, 1, 0, 0, 40, "FL2020-TD-B-40"},
        {"A4, hard cover", 2, 2, 4, 0, 0, 24, "FLA4-TD-B-24"},
        {"A4, soft cover", 2, 2, 5, 0, 0, 24, "FLA4-TB-B-24"},
        {"canvas", 9, 14, 0, 1, 4, 1, "LZ3040-2"},
        {"desk calendar", 6, 11, 0, 0, 3, 13, "CALMESA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Shown.clear();
        TCustomAlbumWork* work = Find<TProduct>(c.Product)->WorkType() == 79
                                     ? static_cast<TCustomAlbumWork*>(NewOrder<TGiftWork>(c.Product))
                                     : NewOrder<TQuorvelWork>(c.Product);
        work->SetPaperSize(Find<TProductPaperSize>(c.PaperSize));
        work->SetCover(Find<TProductCover>(c.Cover));
        work->SetCanvasFrame(Find<TProductCanvasFrame>(c.CanvasFrame));
        work->SetPaperSurface(c.PaperSurface);
        work->SetNumberOfPages(c.Pages);
        TOrderCustomize model;
        Load(model, Order.get());
        for (int i = 0; i < TOrderCustomize::lsCount; ++i) {
            TChoiceList& list = model.List(TOrderCustomize::TList(i));
            // A list without a choice that the customer cannot change would keep the order on the page.
            EXPECT_FALSE(list.Selected < 0 && list.Count() == 1 && !list.NoneAllowed) << "list " << i;
            if (list.Selected < 0 && list.Count() > 1) {
                list.Selected = 0;
            }
        }
        ASSERT_TRUE(model.Check()) << ShownTexts().join(QLatin1Char('|')).toStdString();
        model.ApplyChoices();
        PriceWork(model);
        EXPECT_EQ(work->LocalProductCode(), QLatin1String(c.Code));
        EXPECT_EQ(Price(model), std::optional<TCurrency>(work->Price().Value));
    }
}

TEST_F(Customize, TheLeafletAndTheFlyerHaveAWorkToCustomise) {
    StartPeer({});
    for (const int product : {12, 13}) {
        SCOPED_TRACE(product);
        Order = std::make_unique<TOrder>();
        Store->Album()->SetID(product);
        BuildOrder(*Order, *Store->Album(), Find<TProduct>(product));
        ASSERT_GT(Order->Works().Count(), 0);
        EXPECT_NE(dynamic_cast<TCustomAlbumWork*>(Order->Works().Get(0)), nullptr);
        TOrderCustomize model;
        EXPECT_NO_THROW(Load(model, Order.get()));
    }
}

// The choices the wizard can make for a product, by its rules: each paper size; each cover a sold code has;
// the colours sold with the paper size and cover; the canvas frames sold with the paper size; each fold;
// the options of the codes with these choices (none where a code has none and there is one option only, or
// no option at all). A list without entries leaves its choice empty. The row IDs, 0 for none.
struct TWizardChoice {
    int PaperSize, Cover, Color, CanvasFrame, Fold, OptionA;
};

std::vector<TWizardChoice> WizardChoices(TProduct& AProduct) {
    const auto usable = [&AProduct]() {
        std::vector<TLocalProductCode*> codes;
        for (TLocalProductCode* code : AProduct.LocalProductCodes()) {
            if (code->Usable()) {
                codes.push_back(code);
            }
        }
        return codes;
    }();
    const auto values = [](std::vector<int> AValues) {
        std::sort(AValues.begin(), AValues.end());
        AValues.erase(std::unique(AValues.begin(), AValues.end()), AValues.end());
        return AValues.empty() ? std::vector<int>{0} : AValues;
    };
    std::vector<int> papers;
    for (TProductPaperSize* size : AProduct.PaperSizes()) {
        papers.push_back(size->ID());
    }
    std::vector<TWizardChoice> result;
    for (const int paper : values(papers)) {
        std::vector<int> covers;
        for (TLocalProductCode* code : usable) {
            TProductCover* cover = CatalogueManager->Find<TProductCover>(code->Cover());
            if (cover != nullptr && (cover->Flags() & TProductCover::cfNone) == 0) {
                covers.push_back(cover->ID());
            }
        }
        for (const int cover : values(covers)) {
            std::vector<int> colors, frames;
            for (TLocalProductCode* code : usable) {
                if (code->PaperSizeID() == paper && code->Cover() == cover && code->Color() != 0) {
                    colors.push_back(code->Color());
                }
                if (code->PaperSizeID() == paper && code->CanvasFrame() != 0) {
                    frames.push_back(code->CanvasFrame());
                }
            }
            std::vector<int> folds;
            for (TLeafletFold* fold : AProduct.Folds()) {
                folds.push_back(fold->ID());
            }
            for (const int color : values(colors)) {
                for (const int frame : values(frames)) {
                    for (const int fold : values(folds)) {
                        std::vector<int> options;
                        bool none = false;
                        for (TLocalProductCode* code : AProduct.LocalProductCodes()) {
                            if (code->PaperSizeID() == paper && code->CanvasFrame() == frame &&
                                code->Cover() == cover && code->Color() == color) {
                                (code->OptionA() != 0 ? options.push_back(code->OptionA()) : void(none = true));
                            }
                        }
                        options = values(options);
                        if (none && options.size() == 1) {
                            options = {0};
                        }
                        for (const int option : options) {
                            result.push_back({paper, cover, color, frame, fold, option});
                        }
                    }
                }
            }
        }
    }
    return result;
}

TEST_F(Customize, EveryChoiceTheWizardMakesForTheDemoIsSoldAtThePriceOfItsItems) {
    // Every item of the catalogue has a price of its own: the n-th costs n euros and n cents.
    std::map<QString, TCurrency> plan;
    QJsonObject prices;
    const auto items = Manager().Connection().Query(QStringLiteral(
        "SELECT ITEMID FROM LocalProductCodes UNION SELECT ITEMID FROM BOM UNION SELECT ITEMID FROM "
        "ERPMaterials ORDER BY 1"));
    for (items->First(); !items->Eof(); items->Next()) {
        const QString item = items->FieldByName(QStringLiteral("ITEMID")).AsString();
        if (!item.isEmpty()) {
            const TCurrency amount = TCurrency(plan.size() + 1) * 10100;
            plan[item] = amount;
            prices[item] = QJsonArray{QJsonArray{1, qint64(amount), 1}};
        }
    }
    StartPeer(QJsonObject{{"prices", prices}});
    int walked = 0;
    const auto products = Manager().Connection().Query(QStringLiteral("SELECT ID FROM Products ORDER BY ID"));
    for (products->First(); !products->Eof(); products->Next()) {
        TProduct* product = Find<TProduct>(products->FieldByName(QStringLiteral("ID")).AsInteger());
        // Prints are ordered print by print, not by these choices.
        if (product->WorkType() == 1) {
            continue;
        }
        // The smallest, the next and the largest page count the product allows: a filled book takes
        // whatever count its photos need.
        std::vector<int> pageCounts{product->NumberOfPagesMin()};
        if (product->NumberOfPagesMul() > 0 && product->NumberOfPagesMax() > product->NumberOfPagesMin()) {
            pageCounts.push_back(std::min(product->NumberOfPagesMin() + product->NumberOfPagesMul(),
                                          product->NumberOfPagesMax()));
            pageCounts.push_back(product->NumberOfPagesMax());
        }
        pageCounts.erase(std::unique(pageCounts.begin(), pageCounts.end()), pageCounts.end());
        for (const int pages : pageCounts) {
            for (const TWizardChoice& choice : WizardChoices(*product)) {
                SCOPED_TRACE(
                    QStringLiteral("%1 paper %2 cover %3 colour %4 frame %5 fold %6 option %7 pages %8")
                        .arg(product->Name())
                        .arg(choice.PaperSize)
                        .arg(choice.Cover)
                        .arg(choice.Color)
                        .arg(choice.CanvasFrame)
                        .arg(choice.Fold)
                        .arg(choice.OptionA)
                        .arg(pages)
                        .toStdString());
                ++walked;
                Shown.clear();
                Errors.clear();
                // The order the checkout builds from a project with these choices.
                TAlbum& album = *Store->Album();
                album.SetID(product->ID());
                album.SetPaperSize(choice.PaperSize);
                album.SetCoverID(choice.Cover);
                album.SetColorID(choice.Color);
                album.SetCanvasFrameID(choice.CanvasFrame);
                album.SetFoldID(choice.Fold);
                album.SetOptionA(choice.OptionA);
                album.SetPaperSurface(0);
                Order = std::make_unique<TOrder>();
                BuildOrder(*Order, album, product);
                ASSERT_GT(Order->Works().Count(), 0) << "no main work";
                auto* work = dynamic_cast<TCustomAlbumWork*>(Order->Works().Get(0));
                ASSERT_NE(work, nullptr) << "no main work";
                work->SetNumberOfPages(pages);
                TOrderCustomize model;
                Load(model, Order.get());
                // The customer takes the first entry of every list left to choose.
                for (int i = 0; i < TOrderCustomize::lsCount; ++i) {
                    TChoiceList& list = model.List(TOrderCustomize::TList(i));
                    if (list.Selected < 0 && list.Count() > 0 && !list.NoneAllowed) {
                        list.Selected = 0;
                    }
                }
                ASSERT_TRUE(model.Check()) << ShownTexts().join(QLatin1Char('|')).toStdString();
                model.ApplyChoices();
                EXPECT_NO_THROW(PriceWork(model));
                TLocalProductCode* code = model.LocalProductCode();
                ASSERT_NE(code, nullptr) << "no local product code";
                ASSERT_EQ(work->LocalProductCode(), code->LocalProductCode());
                // The bill finds the very code the options page priced.
                EXPECT_EQ(TBillBuilder::FindLocalProductCode(*work), code);
                // The plan's sum: the code's own item and every bill-of-materials row of the product that
                // names nothing the work does not have.
                TCurrency expected = plan.at(code->ITEMID());
                const auto rows = Manager().Connection().Query(
                    QStringLiteral(
                        "SELECT ITEMID FROM BOM WHERE Product=? AND IFNULL(PaperSize,0) IN (0,?) AND "
                        "IFNULL(Cover,0) IN (0,?) AND IFNULL(Color,0) IN (0,?) AND IFNULL(CanvasFrame,0) "
                        "IN (0,?) AND IFNULL(Fold,0) IN (0,?) AND IFNULL(OptionA,0) IN (0,?) AND "
                        "IFNULL(PaperSurface,0) IN (0,?) AND IFNULL(NumberOfPages,0) IN (0,?)"),
                    {product->ID(), code->PaperSizeID(), code->Cover(), code->Color(), code->CanvasFrame(),
                     code->Fold(), code->OptionA(), code->PaperSurface(), work->NumberOfPages()});
                for (rows->First(); !rows->Eof(); rows->Next()) {
                    expected += plan.at(rows->FieldByName(QStringLiteral("ITEMID")).AsString());
                }
                EXPECT_EQ(work->Price().Value, expected * work->Quantity());
                EXPECT_EQ(Price(model), std::optional<TCurrency>(work->Price().Value));
                // A page count where the customer chooses one: a book, never a product that may be a
                // single page (prints count photos, a flyer sides).
                const bool book = product->NumberOfPagesMin() != product->NumberOfPagesMax() &&
                                  product->NumberOfPagesMin() > 1;
                if (code->LocalProductDescription().isEmpty()) {
                    EXPECT_EQ(work->LocalProductDescription().contains(QStringLiteral(" pág.")), book)
                        << work->LocalProductDescription().toStdString();
                }
                if (book && code->LocalProductDescription().isEmpty()) {
                    EXPECT_TRUE(
                        work->LocalProductDescription().endsWith(QStringLiteral(" %1 pág.").arg(pages)))
                        << work->LocalProductDescription().toStdString();
                }
            }
        }
    }
    EXPECT_GE(walked, 11);
}

}  // namespace
}  // namespace brv
