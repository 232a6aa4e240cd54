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

TEST(CodePage, LettersTheCodePageLacksKeepTheirBaseLetter) {
    const struct {
        QString text;
        QString fallback;
        QString unmappable;  // the first character that cannot go even so
    } cases[] = {
        {u"Dvořák"_s, u"Dvorák"_s, u""_s},
        {u"Şenol Ćosić"_s, u"Senol Cosic"_s, u""_s},
        {u"Łukasz Wałęsa, İzmir, Đorđe"_s, u"Lukasz Walesa, Izmir, Dorde"_s, u""_s},
        {u"ǘ ǖ"_s, u"ü ü"_s, u""_s},              // the marks the code page has in one letter stay
        {u"ﬁn ①"_s, u"fin 1"_s, u""_s},           // compatibility forms
        {u"Peña 5€ Œ"_s, u"Peña 5€ Œ"_s, u""_s},  // all in the code page already
        {u"Иван Ñ"_s, u"Иван Ñ"_s, u"И"_s},
        {u"ŕ東京"_s, u"r東京"_s, u"東"_s},
        {u"a😀"_s, u"a😀"_s, u"😀"_s},  // a whole surrogate pair
        {u""_s, u""_s, u""_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Win1252Fallback(c.text), c.fallback) << c.text.toStdString();
        EXPECT_EQ(Win1252Unmappable(c.text), c.unmappable) << c.text.toStdString();
    }
    EXPECT_EQ(Win1252Encode(Win1252Fallback(u"Dvořák"_s)), QByteArray("Dvor\xE1k"));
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
