#include "rtl/CodePage.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace brv {
namespace {

TEST(CodePage, EncodesOneBytePerUnit) {
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {u"Año 2024"_s, QByteArray("A\xF1o 2024")},
        {u"12,50 €"_s, QByteArray("12,50 \x80")},
        {u"„Œ™Ÿ…"_s, QByteArray("\x84\x8C\x99\x9F\x85")},
        {u"ā→Ω"_s, QByteArray("???")},               // not in the code page
        {u"😀"_s, QByteArray("??")},                  // each half of the surrogate pair
        {QString(QChar(0x81)), QByteArray("\x81")},  // undefined byte, same code point
        {u""_s, QByteArray()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Win1252Encode(c.text), c.bytes) << c.text.toStdString();
    }
    EXPECT_EQ(Win1252Encode(QString(QChar(0x0080))), QByteArray("?"));  // the C1 control 0x80 has no byte
}

TEST(CodePage, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    const QString text = Win1252Decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x9F], QChar(0x0178));
    for (const int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        EXPECT_EQ(text[undefined], QChar(undefined));
    }
    EXPECT_EQ(text[0xE9], QChar(0xE9));
    EXPECT_EQ(Win1252Encode(text), all);
}

}  // namespace
}  // namespace brv
