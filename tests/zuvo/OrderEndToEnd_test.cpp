// Orders from the project to the lab: a print order of three sheets and a photo book with shipping are
// rendered, sent to the lab peer, and compared there: the batch the peer decoded with its own reader holds
// the expected attributes, the pictures it received are byte for byte those rendered, the barcode on the
// book's sheet reads back (zbar) as the order's envelope number, and nothing is left in the batch folders.
// test-main: gui
// labels: orderrender batchsender
#include "OrderFixtures.h"
#include "common/ZbarDecode.h"
#include "platform/imagepack/IEIO.h"
#include "zuvo/OrderBuilder.h"
#include "zuvo/ZuvoRender.h"
#include "zuvo/ZuvoSender.h"

#include <gtest/gtest.h>

using namespace brv;

namespace {

// The leading zeros must survive, so the number is text throughout. The same value is expected
// back from the sender, in the roll description, in the back-print line and, between its start and
// stop letters, in the decoded barcode.
const QString kEnvelope = QStringLiteral("0099123456");
// Expected as the time of the events, of the roll and of the batch description, so the comparisons
// hold only while the whole run works on one fixed clock.
const QString kClock = QStringLiteral("2026-12-14T08:30:05");

// A test builds an order in the store, calls Render, then Send, and at the end compares the peer's
// log with what Render returned. The order of calls matters: Send works from the files Render left
// on disk and expects both folders to be empty afterwards, so the rendered bytes must be taken
// before it runs.
class OrderEndToEndTest : public TOrderTest {
protected:
    // The peer is told to start numbering at 4711. That number comes back as attribute 11 of the
    // batch and inside the sent picture names, as in 0047110010001.jpg, so the expectations must
    // change together with it.
    OrderEndToEndTest()
        : Peer(QStringLiteral("{}"), {QStringLiteral("--first-batch-number"), QStringLiteral("4711")}) {
        // Peer is a member and therefore already constructed when the body runs; the base class is
        // constructed before it and could not be given the peer any earlier.
        UsePeer(Peer);
    }

    // These values are repeated literally in RollDescription; a change here needs the same change
    // there. Both tests call this after BuildOrder and before Refresh.
    void FillCustomer(TOrder& AOrder) {
        AOrder.SetEnvelopeNumber(kEnvelope);
        AOrder.SetCustomerFirstName(QStringLiteral("Lucía"));
        AOrder.SetCustomerLastName(QStringLiteral("Pérez"));
        AOrder.SetCustomerAddress(QStringLiteral("Rúa do Príncipe 12"));
        AOrder.SetCustomerCity(QStringLiteral("Vigo"));
        AOrder.SetCustomerPostalCode(QStringLiteral("36202"));
        AOrder.SetCustomerEmailAddress(QStringLiteral("lucia@example.org"));
    }

    // Renders the order into the batch; the pictures' bytes by file name.
    QMap<QString, QByteArray> Render(TOrder& AOrder) {
        TZuvoRender render;
        Configure(render.BMS());
        render.SetOrder(&AOrder);
        render.SetAlbum(Store->Album());
        std::vector<int> progress;
        render.OnProgress = [&](int AValue) { progress.push_back(AValue); };
        // RunToEnd yields the error text, so an empty string means that the run succeeded.
        EXPECT_EQ(RunToEnd(render), QString());
        // The check for emptiness comes first because back() on an empty vector is undefined; a
        // run that reports no progress then fails the expectation instead of crashing the test.
        EXPECT_TRUE(!progress.empty() && progress.back() == 100);
        EXPECT_EQ(Files(DataFolder()), QStringList{QStringLiteral("000000.b00")});
        // The map sorts by file name, and the names are numbers padded with zeros, so walking it
        // gives the pictures in sheet order. Both tests rely on this when they pair the entries
        // with the received pictures by index.
        QMap<QString, QByteArray> pictures;
        for (const QString& name : Files(PictureFolder())) {
            pictures[name] = ReadFile(QDir(PictureFolder()).filePath(name));
        }
        return pictures;
    }

    // Sends the rendered batch; the last batch description the peer decoded.
    QJsonObject Send() {
        // The sender gets the batch file's name and its configuration but not the order, so what
        // reaches the peer has to come from what Render wrote.
        TZuvoSender sender(TZuvoRender::BatchFileName());
        Configure(sender.BMS());
        EXPECT_EQ(RunToEnd(sender), QString());
        // The sender was never handed the order, so a match shows that the number travelled
        // through the batch file.
        EXPECT_EQ(sender.EnvelopeNumber(), kEnvelope);
        EXPECT_EQ(Files(DataFolder()), QStringList());
        EXPECT_EQ(Files(PictureFolder()), QStringList());
        // A later BD entry overwrites an earlier one. In the print order's command sequence one BD
        // precedes the pictures and another ends the session, and it is the closing one that is
        // returned. Without any BD entry the object stays empty.
        QJsonObject last;
        for (const QJsonValue& entry : Peer.Entries()) {
            if (entry[QLatin1String("command")] == QLatin1String("BD")) {
                last = entry[QLatin1String("batch")].toObject();
            }
        }
        return last;
    }

    // The pictures the peer received, in order: the sent name and the SHA-256 of the bytes.
    QList<QPair<QString, QByteArray>> PicturesReceived() const {
        QList<QPair<QString, QByteArray>> result;
        for (const QJsonValue& entry : Peer.Entries()) {
            if (entry[QLatin1String("command")] == QLatin1String("PD")) {
                // The digest stays in its textual form, as bytes, so that it can be compared
                // directly with the result of Sha256.
                result.append({entry[QLatin1String("keys")][QLatin1String("id")].toString(),
                               entry[QLatin1String("payload_sha256")].toString().toLatin1()});
            }
        }
        return result;
    }

    // ASequence runs on through the batch while AType alternates: the print order expects types 1,
    // 2, 1, 2 with sequence numbers 1 to 4. The values 1099 and 50 appear again in
    // BatchDescription and have to agree with it.
    static QJsonObject Event(int AType, int ASequence, const char* ACode) {
        return QJsonObject{{QStringLiteral("224"), kClock},
                           {QStringLiteral("150"), AType},
                           {QStringLiteral("27"), 1099},
                           {QStringLiteral("19"), 50},
                           {QStringLiteral("288"), QStringLiteral("4.2")},
                           {QStringLiteral("217"), ASequence},
                           {QStringLiteral("53"), QStringLiteral("Brevane v1.0")},
                           {QStringLiteral("250"), QLatin1String(ACode)}};
    }

    // APrice and ATax are texts with a decimal comma and without trailing zeros. The tax is 21
    // percent of the price, the rate given under 12050: 12,5 gives 2,625 and 34,5 gives 7,245.
    static QJsonObject RollDescription(int AFrames, const char* APrice, const char* ATax) {
        return QJsonObject{{QStringLiteral("72"), kClock},
                           {QStringLiteral("5"), QStringLiteral("Foto Núñez")},
                           {QStringLiteral("6"), 99},
                           {QStringLiteral("18"), kEnvelope},
                           {QStringLiteral("30"), AFrames},
                           {QStringLiteral("260"), QStringLiteral("Lucía")},
                           {QStringLiteral("259"), QStringLiteral("Pérez")},
                           {QStringLiteral("261"), QStringLiteral("Rúa do Príncipe 12")},
                           {QStringLiteral("271"), QString()},
                           {QStringLiteral("262"), QStringLiteral("Vigo")},
                           {QStringLiteral("264"), QStringLiteral("36202")},
                           {QStringLiteral("252"), QStringLiteral("lucia@example.org")},
                           {QStringLiteral("300"), QStringLiteral("EUR")},
                           {QStringLiteral("54"), QLatin1String(APrice)},
                           {QStringLiteral("336"), QLatin1String(ATax)},
                           {QStringLiteral("338"), QStringLiteral("IVA")},
                           {QStringLiteral("337"), true},
                           {QStringLiteral("12050"), QStringLiteral("21")},
                           {QStringLiteral("217"), 1}};
    }

    // AWorkNumbersAssigned counts the works of the order: 1 for the prints alone, 2 for the book
    // with its shipping. The priority differs as well, 3 for the prints and 5 for the book.
    static QJsonObject BatchDescription(int AProcessPriority, int AWorkNumbersAssigned) {
        return QJsonObject{{QStringLiteral("11"), 4711},
                           {QStringLiteral("72"), kClock},
                           {QStringLiteral("74"), 3},
                           {QStringLiteral("32"), 1},
                           {QStringLiteral("79"), AProcessPriority},
                           {QStringLiteral("223"), 0},
                           {QStringLiteral("217"), 1},
                           {QStringLiteral("340"), 1099},
                           {QStringLiteral("346"), 50},
                           {QStringLiteral("125"), AWorkNumbersAssigned}};
    }

    // The test framework builds a new fixture for each test, so the log holds the commands of one
    // test and the batch number starts again at 4711.
    TLabPeer Peer;
};

TEST_F(OrderEndToEndTest, APrintOrderOfThreeSheets) {
    TAlbum& album = NewAlbum(kPrints);
    album.SetVERTSIZE(102);
    // Three different quantities, so that a mix-up between frames shows. Their sum, 2 + 1 + 3 = 6,
    // is expected on the roll's work.
    const int quantities[] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        TSheet& sheet = AddSheet(1520, 1020);
        sheet.SetQuantityRequested(quantities[i]);
        // The area fills the sheet with a colour of its own: 0x203040, 0x406080 and 0x6090C0, with
        // the opaque alpha added. No channel overflows into the next one up to the factor 3.
        // Different pictures have different digests, so exchanged pictures would be noticed.
        AddArea(sheet, TRect(0, 0, 1520, 1020), 0xFF000000u | uint32_t(0x203040 * (i + 1)));
    }
    // Index 1 is the second sheet; the other two stay unturned, so both orientations occur in one
    // order.
    Store->Album()->Sheets()->Get(1)->SetRotation(90);
    TOrder order;
    BuildOrder(order, album, Find<TProduct>(kPrints));
    FillCustomer(order);
    order.Works()[0]->SetLocalProductCode(QStringLiteral("C15"));
    // The amount carries four implied decimals: 125000 is 12.5 and is expected as "12,5".
    order.Works()[0]->SetPrice({125000});
    // Refresh follows the last change to the works and precedes rendering, so the order that is
    // rendered includes the price and product code set above.
    order.Refresh();

    const QMap<QString, QByteArray> rendered = Render(order);
    // An assertion that stops the test, because the later loop uses one received picture for each
    // rendered one.
    ASSERT_EQ(rendered.keys(),
              (QStringList{QStringLiteral("0000000000001.jpg"), QStringLiteral("0000000000002.jpg"),
                           QStringLiteral("0000000000003.jpg")}));
    const QJsonObject batch = Send();

    // The whole conversation is fixed, including its order: one PD for each of the three pictures,
    // between the two batch descriptions.
    EXPECT_EQ(Peer.Commands(), QStringLiteral("ER RT RT RT ER RT ER RT RI BD PD PD PD RT BD"));
    QJsonArray frames;
    // The sheet of 1520 x 1020 pixels has a height of 102, which makes 10 pixels a unit and a
    // width of 152.
    const int lengths[][2] = {{152, 102}, {102, 152}, {152, 102}};  // the turned sheet's are exchanged
    for (int i = 0; i < 3; ++i) {
        // The name is the batch number in six digits, 001, and the frame number in four: the first
        // frame gives 0047110010001.jpg. The file names on disk are different, so sending renames
        // the pictures.
        const QString name = QStringLiteral("004711001%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'));
        // The back-print line shows the frame among all three of the roll.
        const QString backPrint =
            QStringLiteral("Foto Núñ 0099123456  1/ 1 ..............  %1/  3 ").arg(i + 1);
        // The frame number, counted from 1, stands under 98, 99 and 217, and the sheet's own
        // quantity under both 43 and 247. The back-print line holds the shop's name cut to eight
        // characters, "Foto Núñ", while the roll description keeps it whole.
        frames.append(QJsonObject{
            {QStringLiteral("description"), QJsonObject{{QStringLiteral("48"), name},
                                                        {QStringLiteral("98"), i + 1},
                                                        {QStringLiteral("99"), i + 1},
                                                        {QStringLiteral("217"), i + 1},
                                                        {QStringLiteral("11015"), 0}}},
            {QStringLiteral("works"), QJsonArray{QJsonObject{{QStringLiteral("124"), 1},
                                                             {QStringLiteral("216"), 1},
                                                             {QStringLiteral("82"), false},
                                                             {QStringLiteral("217"), 1},
                                                             {QStringLiteral("39"), 7},
                                                             {QStringLiteral("40"), lengths[i][0]},
                                                             {QStringLiteral("41"), lengths[i][1]},
                                                             {QStringLiteral("43"), quantities[i]},
                                                             {QStringLiteral("11007"), 1},
                                                             {QStringLiteral("9"), 0},
                                                             {QStringLiteral("91"), backPrint},
                                                             {QStringLiteral("247"), quantities[i]}}}}});
    }
    // The work's price is the roll's price here because there is no other work. The tax of 2,625
    // is expected on the roll, while the work's own 336 is "0". Quantities are summed on the
    // roll's work and stay separate on the frames.
    const QJsonObject expected{
        {QStringLiteral("description"), BatchDescription(3, 1)},
        {QStringLiteral("events"), QJsonArray{Event(1, 1, "PHARE01"), Event(2, 2, "PHARE02"),
                                              Event(1, 3, "PHASE01"), Event(2, 4, "PHASE02")}},
        {QStringLiteral("works"), QJsonArray{QJsonObject{{QStringLiteral("82"), false},
                                                         {QStringLiteral("124"), 1},
                                                         {QStringLiteral("216"), 1},
                                                         {QStringLiteral("217"), 1},
                                                         {QStringLiteral("39"), 7},
                                                         {QStringLiteral("41"), 102}}}},
        {QStringLiteral("rolls"),
         QJsonArray{QJsonObject{
             {QStringLiteral("description"), RollDescription(3, "12,5", "2,625")},
             {QStringLiteral("works"), QJsonArray{QJsonObject{{QStringLiteral("82"), false},
                                                              {QStringLiteral("124"), 1},
                                                              {QStringLiteral("216"), 1},
                                                              {QStringLiteral("217"), 1},
                                                              {QStringLiteral("26"), QStringLiteral("C15")},
                                                              {QStringLiteral("349"), QString()},
                                                              {QStringLiteral("54"), QStringLiteral("12,5")},
                                                              {QStringLiteral("336"), QStringLiteral("0")},
                                                              {QStringLiteral("12050"), QStringLiteral("21")},
                                                              {QStringLiteral("280"), QString()},
                                                              {QStringLiteral("122"), QString()},
                                                              {QStringLiteral("63"), QString()},
                                                              {QStringLiteral("247"), 6},
                                                              {QStringLiteral("39"), 7},
                                                              {QStringLiteral("41"), 102},
                                                              {QStringLiteral("43"), 6}}}},
             {QStringLiteral("frames"), frames}}}}};
    ExpectSubset(batch, expected);

    const auto received = PicturesReceived();
    // Stops the test on a wrong count, since the loop below indexes the list without a further
    // check.
    ASSERT_EQ(received.size(), 3);
    int i = 0;
    // The map's key order is the frame order, so the iterator and the index move together.
    for (auto it = rendered.begin(); it != rendered.end(); ++it, ++i) {
        EXPECT_EQ(received[i].first, QStringLiteral("004711001%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
        EXPECT_EQ(received[i].second, Sha256(it.value())) << "picture " << i + 1 << " byte for byte";
    }
}

TEST_F(OrderEndToEndTest, APhotoBookWithShipping) {
    TAlbum& album = NewAlbum(kBook);
    album.SetStyleID(kStyle);
    // Four pages make three sheets: page 1 alone, pages 2 and 3 side by side, page 4 alone. Both
    // numbers are expected on the roll's work, 4 under 12061 and 3 under 12062.
    album.StoreNumberOfPages(4);
    TSheet& first = AddSheet(800, 300, {1});
    AddArea(first, TRect(0, 0, 800, 300), 0xFFE0E0FF);
    // The placeholder is filled in with the envelope number during rendering. The barcode goes on
    // the first sheet, whose picture is the one decoded below.
    TBarCodeBox& barcode = AddBarcode(first, QStringLiteral("%envelopenumber%"), TRect(100, 50, 700, 250));
    barcode.LineWidth = 2;
    // Codabar encloses the digits in start and stop letters, which is why the decoded text is
    // B0099123456C and not the bare number.
    barcode.Barcode = ieaBarcodeCodabar;
    AddSheet(800, 300, {2, 3});
    TSheet& last = AddSheet(800, 300, {4});
    // The half-transparent sheet colour needs an alpha channel, which JPEG lacks; this sheet is
    // therefore expected as a PNG while the other two are JPEGs.
    last.SetAlphaColor(0x80FFFFFF);
    TOrder order;
    BuildOrder(order, album, Find<TProduct>(kBook));
    FillCustomer(order);
    TWork& book = *order.Works()[0];
    book.SetLocalProductCode(QStringLiteral("L1"));
    book.SetQuantity(1);
    book.SetPrice({300000});
    // The shipping is appended after the book and so becomes work number 2 in the batch and on the
    // roll.
    TShippingWork* shipping = order.AppendShippingWork();
    shipping->SetShippingMethod(1);
    shipping->SetShippingMethodDescription(QStringLiteral("Envío a domicilio"));
    // 45000 is 4,5. Together with the book's 300000 it makes 345000, the 34,5 expected as the
    // roll's price.
    shipping->SetPrice({45000});
    // The recipient differs from the customer on purpose of the comparison: the shipping work must
    // carry Ana in Lugo, while the roll description keeps Lucía in Vigo.
    shipping->SetFirstName(QStringLiteral("Ana"));
    shipping->SetAddress(QStringLiteral("Avenida de Madrid 5"));
    shipping->SetCity(QStringLiteral("Lugo"));
    order.Refresh();

    const QMap<QString, QByteArray> rendered = Render(order);
    ASSERT_EQ(rendered.keys(),
              (QStringList{QStringLiteral("0000000000001.jpg"), QStringLiteral("0000000000002.jpg"),
                           QStringLiteral("0000000000003.png")}));
    EXPECT_EQ(barcode.Value(), QStringLiteral("B1234567890C"))
        << "the number is the picture's, not the project's";
    TIEBitmap picture;
    TImageEnIO reader(&picture);
    // The first key of the sorted map is sheet 1, the one with the barcode.
    TBytesStream stream(rendered.first());
    ASSERT_TRUE(reader.LoadFromStream(stream));
    const std::vector<testzbar::TDecoded> found = testzbar::Decode(picture);
    // Exactly one symbol must be found; the assertion also protects the access to found[0] below.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Type, zbar::ZBAR_CODABAR);
    EXPECT_EQ(found[0].Data, "B0099123456C");

    const QJsonObject batch = Send();
    TProduct* product = Find<TProduct>(kBook);
    // The labels are built from the product's own page texts plus the picture's extension, so the
    // last one ends in .png like its file.
    const QString labels[] = {product->GetPageNumbersStr({1}, true) + QStringLiteral(".jpg"),
                              product->GetPageNumbersStr({2, 3}, true) + QStringLiteral(".jpg"),
                              product->GetPageNumbersStr({4}, true) + QStringLiteral(".png")};
    QJsonArray frames;
    // Unlike the frames of the print order, those of the book list no works; the quantity is
    // expected on the roll's work instead.
    for (int i = 0; i < 3; ++i) {
        frames.append(QJsonObject{
            {QStringLiteral("description"),
             QJsonObject{
                 {QStringLiteral("48"), QStringLiteral("0047110010%1.%2")
                                            .arg(i + 1, 3, 10, QLatin1Char('0'))
                                            .arg(i == 2 ? QStringLiteral("png") : QStringLiteral("jpg"))},
                 {QStringLiteral("98"), i + 1},
                 {QStringLiteral("344"), labels[i]}}},
            {QStringLiteral("works"), QJsonArray()}});
    }
    // Two works of different kinds share one roll. The book's price stands under 54 and the
    // shipping's under 303, and the roll's 34,5 with its tax of 7,245 covers both.
    const QJsonObject expected{
        {QStringLiteral("description"), BatchDescription(5, 2)},
        {QStringLiteral("works"),
         QJsonArray{
             QJsonObject{{QStringLiteral("124"), 1}, {QStringLiteral("216"), 84}, {QStringLiteral("217"), 1}},
             QJsonObject{
                 {QStringLiteral("124"), 2}, {QStringLiteral("216"), 8}, {QStringLiteral("217"), 2}}}},
        {QStringLiteral("rolls"),
         QJsonArray{QJsonObject{
             {QStringLiteral("description"), RollDescription(3, "34,5", "7,245")},
             {QStringLiteral("works"),
              QJsonArray{QJsonObject{{QStringLiteral("124"), 1},
                                     {QStringLiteral("216"), 84},
                                     {QStringLiteral("217"), 1},
                                     {QStringLiteral("26"), QStringLiteral("L1")},
                                     {QStringLiteral("54"), QStringLiteral("30")},
                                     {QStringLiteral("247"), 1},
                                     {QStringLiteral("12061"), 4},
                                     {QStringLiteral("12062"), 3},
                                     {QStringLiteral("12100"), kStyle},
                                     {QStringLiteral("12068"), 77}},
                         QJsonObject{{QStringLiteral("124"), 2},
                                     {QStringLiteral("216"), 8},
                                     {QStringLiteral("217"), 2},
                                     {QStringLiteral("301"), 1},
                                     {QStringLiteral("302"), QStringLiteral("Envío a domicilio")},
                                     {QStringLiteral("303"), QStringLiteral("4,5")},
                                     {QStringLiteral("353"), QString()},
                                     {QStringLiteral("260"), QStringLiteral("Ana")},
                                     {QStringLiteral("261"), QStringLiteral("Avenida de Madrid 5")},
                                     {QStringLiteral("262"), QStringLiteral("Lugo")},
                                     {QStringLiteral("270"), QString()}}}},
             {QStringLiteral("frames"), frames}}}}};
    ExpectSubset(batch, expected);
    const QJsonObject bookWork = batch[QLatin1String("rolls")][0][QLatin1String("works")][0].toObject();
    // The subset comparison covers the attributes it is given, so an attribute that must be absent
    // needs a check of its own. The print order, in contrast, expects 39 and 41 on its works.
    EXPECT_FALSE(bookWork.contains(QLatin1String("39"))) << "no paper surface chosen";
    EXPECT_FALSE(batch[QLatin1String("works")][0].toObject().contains(QLatin1String("41")));

    const auto received = PicturesReceived();
    ASSERT_EQ(received.size(), 3);
    // The values come in key order, which is the order in which the pictures are expected at the
    // peer. The PNG stays last because the number in the name decides before the extension does.
    const QList<QByteArray> bytes = rendered.values();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(received[i].second, Sha256(bytes[i])) << "picture " << i + 1;
    }
}

}  // namespace
