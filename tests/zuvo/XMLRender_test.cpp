// The XML export of a project and its order: the decimal and date forms, the document read back with
// pugixml (pictures and sheet elements, page labels, barcode placeholders as data, the order and its works),
// and an export that fails or is stopped leaving nothing behind.
// test-main: gui
// labels: xmlexport
#include "zuvo/XMLRender.h"

#include "OrderFixtures.h"
#include "common/ZbarDecode.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/DateUtils.h"
#include "zuvo/OrderBuilder.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

using namespace brv;

namespace {

TEST(XMLValues, DecimalsMoneyDatesAndText) {
    // The table pins six significant digits: 1234.567 is rounded to 1234.57, and 99999949 loses
    // its last digits and becomes 99999900. The zero before the point is dropped, as in .5. The
    // form turns to an exponent between 0.05 and 0.005 at the small end and between 99999949 and
    // 1e8 at the large end. 10.1f is a float widened to double, so it carries noise after the
    // sixth digit that must not show.
    const std::pair<double, const char*> decimals[] = {
        {0, "0"},       {12.5, "12.5"},        {0.5, ".5"},     {0.05, ".05"},
        {21, "21"},     {1234.567, "1234.57"}, {0.005, "5E-3"}, {1e8, "1.00000E8"},
        {-2.5, "-2.5"}, {100, "100"},          {10.1f, "10.1"}, {99999949, "99999900"},
    };
    for (const auto& [value, text] : decimals) {
        EXPECT_EQ(XMLDecimalText(value), QLatin1String(text)) << value;
    }
    // Money is a whole count of ten-thousandths, so 125000 reads 12.5 and 1 reads 1E-4. Unlike the
    // decimals above, it is not cut to six digits: 1234567891234 stands for 123456789.1234 and
    // keeps its thirteen digits in the exponent form.
    const std::pair<int64_t, const char*> money[] = {
        {125000, "12.5"},
        {5000, ".5"},
        {123456700, "12345.67"},
        {1, "1E-4"},
        {1000000000000, "1.00000E8"},
        {1234567891234, "1.234567891234E8"},
        {-25000, "-2.5"},
    };
    for (const auto& [value, text] : money) {
        EXPECT_EQ(XMLMoneyText({value}), QLatin1String(text)) << value;
    }
    // The clock digits go out as they were encoded, with the milliseconds and a Z behind them and
    // no shift by a time zone.
    EXPECT_EQ(XMLDateTimeText(EncodeDateTime(2026, 12, 14, 8, 30, 5, 120)),
              QStringLiteral("2026-12-14T08:30:05.120Z"));
    // A value with no time of day is written as the bare date.
    EXPECT_EQ(XMLDateTimeText(EncodeDate(2026, 12, 14)), QStringLiteral("2026-12-14"));
    // XML 1.0 does not allow most control characters, U+FFFE or half a surrogate pair, so these
    // are dropped from the text. The tab is allowed and stays.
    EXPECT_EQ(XMLText(QStringLiteral("Ana\x01\x1F Pé\tz") + QChar(0xFFFE) + QChar(0xD800)),
              QStringLiteral("Ana Pé\tz"));
}

// Export returns the error text of the run. It is empty after a good export and also after a
// stopped one, so a test that stops the export has to look at the folder too.
class XMLRenderTest : public TOrderTest {
protected:
    static QString Folder() { return TXMLRender::ExportFolder(); }
    static QStringList Pictures() { return Files(Folder() + QStringLiteral("/Pict")); }

    // The album comes from the store and not from the order, so a test fills the store's album
    // before it calls this. ASetUp runs last before the export starts, which is the place to hook
    // events.
    QString Export(TOrder& AOrder, const std::function<void(TXMLRender&)>& ASetUp = nullptr) {
        TXMLRender render;
        render.SetOrder(&AOrder);
        render.SetAlbum(Store->Album());
        if (ASetUp) {
            ASetUp(render);
        }
        return RunToEnd(render);
    }

    // A photo book of ten sheets: a cover of two pages numbered below 0, then pages 1, 2-3, ..., 14-15,
    // and a last sheet of the single page 16. The fourth sheet is turned by 90 degrees and carries a
    // barcode placeholder and a barcode without the surrounding "%".
    std::unique_ptr<TOrder> MakeBook() {
        TAlbum& album = NewAlbum(kBook);
        album.StoreNumberOfPages(16);
        album.SetStyleID(kStyle);
        album.SetCoverID(kCover);
        AddArea(AddSheet(300, 100, {-2, -1}), TRect(0, 0, 300, 100), 0xFF2060A0);
        AddSheet(300, 100, {1});
        // The loop starts at 2, 4, ..., 14 and adds seven spreads. With the cover, page 1 and page
        // 16 that makes the ten sheets.
        for (int first = 2; first < 16; first += 2) {
            AddSheet(300, 100, {first, first + 1});
        }
        // Index 3 is the spread of pages 4-5, after the cover, page 1 and pages 2-3. Its picture
        // is therefore 0004.jpg.
        TSheet& turned = *Store->Album()->Sheets()->Get(3);
        turned.SetRotation(90);
        TBarCodeBox& placeholder =
            AddBarcode(turned, QStringLiteral("%ENVELOPENUMBER%"), TRect(0, 0, 300, 100));
        placeholder.LineWidth = 2;
        AddBarcode(turned, QStringLiteral("ENVELOPENUMBER"), TRect(0, 0, 150, 50));
        AddSheet(300, 100, {16});
        auto order = std::make_unique<TOrder>();
        BuildOrder(*order, album, Find<TProduct>(kBook));
        order->SetEnvelopeNumber(QStringLiteral("0099123456"));
        // The control character must be gone from the exported name, which the first test expects
        // to be plain "Ana".
        order->SetCustomerFirstName(QStringLiteral("Ana\x02"));
        // In ten-thousandths this is 12345.67. The shipping work below adds 0.5, which gives the
        // 12346.17 expected as the order's price. Both prices are set before Refresh.
        order->Works()[0]->SetPrice({123456700});
        order->Works()[0]->SetLocalProductCode(QStringLiteral("L1"));
        order->AppendShippingWork()->SetPrice({5000});
        order->Refresh();
        return order;
    }
};

TEST_F(XMLRenderTest, APhotoBookOfTenSheets) {
    std::unique_ptr<TOrder> order = MakeBook();
    EXPECT_EQ(Export(*order), QString());
    const QString document = QDir(Folder()).filePath(QStringLiteral("Album.XML"));
    const QByteArray bytes = ReadFile(document);
    // The document opens with the UTF-8 byte order mark, directly followed by the declaration.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QStringList expectedPictures;
    for (int i = 1; i <= 10; ++i) {
        expectedPictures << QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    }
    EXPECT_EQ(Pictures(), expectedPictures);

    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_buffer(bytes.constData(), size_t(bytes.size())));
    const pugi::xml_node root = xml.child("Root");
    // For a missing element pugixml's child_value gives an empty string, so an absent tag shows up
    // as a failed comparison and not as a crash.
    EXPECT_STREQ(root.child_value("SoftwareVersion"), "Brevane v1.0");
    const pugi::xml_node album = root.child("Album");
    EXPECT_STREQ(album.child_value("ID"), "902");
    EXPECT_STREQ(album.child_value("NumberOfPages"), "16");
    EXPECT_TRUE(album.child("Color").empty()) << "options of 0 are left out";
    QStringList labels;
    QStringList images;
    for (pugi::xml_node sheet : album.child("Sheets").children("Sheet")) {
        labels << QString::fromUtf8(sheet.child_value("PageNumbers"));
        images << QString::fromUtf8(sheet.child_value("ImageID"));
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Tapas"), QStringLiteral("Página 1"),
                                   QStringLiteral("Páginas 2-3"), QStringLiteral("Páginas 4-5"),
                                   QStringLiteral("Páginas 6-7"), QStringLiteral("Páginas 8-9"),
                                   QStringLiteral("Páginas 10-11"), QStringLiteral("Páginas 12-13"),
                                   QStringLiteral("Páginas 14-15"), QStringLiteral("Página 16")}));
    EXPECT_EQ(images.first(), QStringLiteral("Pict/0001.jpg"));

    // The turned sheet: pixels unturned, the turn in the tag, the placeholder as data and not as bars.
    const pugi::xml_node turned = *std::next(album.child("Sheets").children("Sheet").begin(), 3);
    // Width stays 300 although the sheet is turned by 90 degrees: the sides are those of the
    // unturned picture, and whoever reads the document applies the turn.
    EXPECT_STREQ(turned.child_value("Rotation"), "90");
    EXPECT_STREQ(turned.child_value("PixelFormat"), "5");
    EXPECT_STREQ(turned.child_value("Width"), "300");
    int layers = 0;
    for (pugi::xml_node layer : turned.children("Layer")) {
        ++layers;
        EXPECT_STREQ(layer.attribute("Type").value(), "BarCodeBox");
        EXPECT_STREQ(layer.child_value("Name"), "%ENVELOPENUMBER%");
        EXPECT_STREQ(layer.child_value("Barcode"), "8");
        EXPECT_STREQ(layer.child_value("Color"), "$FFFFFFFF");
        EXPECT_STREQ(layer.child_value("Checksum"), "False");
        // The order's envelope number is 0099123456, so finding it here would mean that the
        // placeholder had been filled in too early.
        EXPECT_STREQ(layer.child_value("Value"), "B1234567890C") << "the export fills in no placeholder";
    }
    EXPECT_EQ(layers, 1) << "a barcode named without the surrounding % is not exported";
    TIEBitmap picture;
    TImageEnIO reader(&picture);
    ASSERT_TRUE(reader.LoadFromFile(QDir(Folder()).filePath(QStringLiteral("Pict/0004.jpg"))));
    // The pixels are not turned either. EXIF orientation 6, checked below, tells a viewer to turn
    // the picture 90 degrees clockwise, in step with the Rotation element.
    EXPECT_EQ(picture.Width(), 300);
    EXPECT_TRUE(testzbar::Decode(picture).empty()) << "no barcode drawn";
    EXPECT_EQ(reader.Params().EXIF_Orientation, 6);

    const pugi::xml_node orderNode = root.child("Order");
    EXPECT_STREQ(orderNode.child_value("EnvelopeNumber"), "0099123456");
    EXPECT_STREQ(orderNode.child_value("CustomerFirstName"), "Ana");
    EXPECT_STREQ(orderNode.child_value("Price"), "12346.17") << "money keeps its cents";
    EXPECT_STREQ(orderNode.child_value("TaxType"), "21");
    EXPECT_STREQ(orderNode.child_value("TaxIncludedFlag"), "True");
    const pugi::xml_node book = orderNode.child("Works").child("QuorvelWork");
    EXPECT_STREQ(book.child_value("Price"), "12345.67");
    EXPECT_STREQ(book.child_value("Style"), "903");
    EXPECT_STREQ(book.child_value("StyleID"), "77");
    EXPECT_STREQ(book.child_value("CoverType"), "12");
    EXPECT_STREQ(book.child_value("Cover"), "904");
    EXPECT_STREQ(orderNode.child("Works").child("ShippingWork").child_value("Price"), ".5");
    EXPECT_TRUE(orderNode.child("FrameWorks").first_child().empty());
}

TEST_F(XMLRenderTest, AnExportThatFailsOrStopsLeavesNothing) {
    std::unique_ptr<TOrder> order = MakeBook();
    // An earlier export's document and pictures go first.
    QDir().mkpath(Folder() + QStringLiteral("/Pict"));
    // The temporary QFile creates an empty file and closes it at the end of the statement. The
    // name is in lower case while the export writes Album.XML, so clearing the folder has to find
    // the old document in this spelling too.
    QFile(QDir(Folder()).filePath(QStringLiteral("album.xml"))).open(QIODevice::WriteOnly);
    QFile(QDir(Folder()).filePath(QStringLiteral("Pict/0042.jpg"))).open(QIODevice::WriteOnly);
    // The third picture cannot be written: a folder has its name.
    QDir().mkpath(Folder() + QStringLiteral("/Pict/0003.jpg"));
    // The failure comes at the third sheet, so the pictures of the first two must be gone as well
    // as the earlier export's files. The blocking folder itself may remain, since the lists below
    // hold files.
    EXPECT_NE(Export(*order), QString());
    EXPECT_EQ(Files(Folder()), QStringList());
    EXPECT_EQ(Pictures(), QStringList());
    // Without this the folder would still be in the way and the next export could end by an error
    // instead of by the stop.
    QDir(Folder() + QStringLiteral("/Pict")).rmdir(QStringLiteral("0003.jpg"));

    int frames = 0;
    const QString failure = Export(*order, [&](TXMLRender& ARender) {
        ARender.OnFrame = [&](const TIEBitmap&) {
            if (++frames == 2) {
                ARender.Terminate();
            }
        };
    });
    EXPECT_EQ(failure, QString()) << "a stop is not a failure";
    // Terminate is called from inside the second frame's event. The count staying at 2 of ten
    // sheets shows that no further frame was reported after it.
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(Files(Folder()), QStringList());
    EXPECT_EQ(Pictures(), QStringList());
}

TEST_F(XMLRenderTest, PrintsGetThePhotoPrintColourRuleAndFrameWorks) {
    TAlbum& album = NewAlbum(kPrints);
    // The sheet's sides, 1520 by 1020, have the same ratio as the 152 expected as PrintLength and
    // this 102.
    album.SetVERTSIZE(102);
    AddArea(AddSheet(1520, 1020), TRect(0, 0, 1520, 1020), 0xFF336699);
    TOrder order;
    BuildOrder(order, album, Find<TProduct>(kPrints));
    EXPECT_EQ(Export(order), QString());
    const QByteArray jpeg = ReadFile(QDir(Folder()).filePath(QStringLiteral("Pict/0001.jpg")));
    // YCbCr with 2x1 luma: the frame's first component samples 0x21.
    const QByteArray sof = JpegSegment(jpeg, 0xC0);
    // Index 7 must exist before it is read. In a baseline frame header the precision takes one
    // byte, height and width two each, the component count one and the first component's id one,
    // which puts its sampling factors at index 7. In 0x21 the high half is the horizontal factor 2
    // and the low half the vertical factor 1.
    ASSERT_GE(sof.size(), 8);
    EXPECT_EQ(uint8_t(sof[7]), 0x21);
    pugi::xml_document xml;
    const QByteArray bytes = ReadFile(QDir(Folder()).filePath(QStringLiteral("Album.XML")));
    ASSERT_TRUE(xml.load_buffer(bytes.constData(), size_t(bytes.size())));
    const pugi::xml_node frame =
        xml.child("Root").child("Order").child("FrameWorks").child("ServicePrintWork");
    EXPECT_STREQ(frame.child_value("PrintLength"), "152");
    EXPECT_STREQ(frame.child_value("PaperSurface"), "7");
    EXPECT_STREQ(frame.child_value("PrintAspectRatioPAR"), "0");
}

}  // namespace
