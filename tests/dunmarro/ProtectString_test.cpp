// labels: settings
// Protected texts: authenticated encryption under the user's key, with a key store of the test's own.
#include "dunmarro/ProtectKeys.h"
#include "dunmarro/UserEnvironment.h"
#include "dunmarro/maindefs.h"

#include <gtest/gtest.h>

using namespace brv;

namespace {

// Keeps one key in memory; made on first demand, like the Secret Service's.
class TTestKeyProvider : public TProtectKeyProvider {
public:
    // Without a key and with create false it returns false and leaves the argument alone. Once
    // made, the key stays the same for the provider's life, whatever create says.
    bool GetKey(bool create, QByteArray& key) override {
        if (FKey.isEmpty()) {
            if (!create) {
                return false;
            }
            FKey = QByteArray(ProtectKeySize, '\0');
            for (int i = 0; i < ProtectKeySize; ++i) {
                // Byte i is the seed plus 7 * i, cut to eight bits: seed 1 gives 1, 8, 15 and so
                // on.
                FKey[i] = static_cast<char>(FSeed + 7 * i);
            }
        }
        key = FKey;
        return true;
    }
    // Providers with different seeds make different keys.
    explicit TTestKeyProvider(char seed = 1) : FSeed(seed) {}

private:
    char FSeed;
    QByteArray FKey;
};

class ProtectStringTest : public ::testing::Test {
protected:
    // Only a pointer is handed over and the fixture keeps the provider, so TearDown has to
    // withdraw it before Keys is destroyed.
    void SetUp() override { SetProtectKeyProvider(&Keys); }
    void TearDown() override { SetProtectKeyProvider(nullptr); }
    TTestKeyProvider Keys;
};

TEST_F(ProtectStringTest, RoundTrip) {
    // The empty text has to succeed as well and come back empty, not as a failure.
    for (const QString& text : {QString(), QStringLiteral("secreto"), QStringLiteral("contraseña ñandú €"),
                                QString(5000, QLatin1Char('x'))}) {
        QByteArray data;
        ASSERT_TRUE(ProtectString(text, data));
        // Every byte array contains the empty one, so the search says nothing about the empty text
        // and is left out for it.
        EXPECT_FALSE(data.contains(text.toUtf8()) && !text.isEmpty());
        QString back = "unchanged";
        ASSERT_TRUE(UnprotectString(data, back));
        EXPECT_EQ(back, text);
    }
    QByteArray first;
    QByteArray second;
    ProtectString("igual", first);
    ProtectString("igual", second);
    EXPECT_NE(first, second);  // a fresh nonce every time
}

TEST_F(ProtectStringTest, ChangedOrForeignDataIsRefused) {
    QByteArray data;
    ASSERT_TRUE(ProtectString("contraseña", data));
    // One bit is flipped in each byte in turn, so no part of the data may go unchecked, and the
    // output must stay as it was after every refusal.
    for (qsizetype i = 0; i < data.size(); ++i) {
        QByteArray changed = data;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        QString text = "unchanged";
        EXPECT_FALSE(UnprotectString(changed, text)) << "byte " << i;
        EXPECT_EQ(text, "unchanged");
    }
    QString text = "unchanged";
    // The length counts too: one byte less or one more is refused, as are empty data.
    EXPECT_FALSE(UnprotectString(data.left(data.size() - 1), text));
    EXPECT_FALSE(UnprotectString(data + 'x', text));
    EXPECT_FALSE(UnprotectString(QByteArray(), text));
    EXPECT_FALSE(UnprotectString(QByteArray(40, '\x01'), text));

    TTestKeyProvider otherUser(99);
    SetProtectKeyProvider(&otherUser);
    EXPECT_FALSE(UnprotectString(data, text));
    EXPECT_EQ(text, "unchanged");
}

TEST_F(ProtectStringTest, NoKeyYetMeansNothingToDecrypt) {
    TTestKeyProvider empty;
    SetProtectKeyProvider(&empty);
    QString text = "unchanged";
    EXPECT_FALSE(UnprotectString(QByteArray(60, '\x01'), text));
    EXPECT_EQ(text, "unchanged");
}

// A plain test without the fixture, so no provider of the test's own stands in for the Secret
// Service.
TEST(ProtectStringSecretServiceTest, NoSecretServiceGivesFalse) {
    TUserEnvironment env;
    // The session bus address names a socket inside the test's own folder that nobody listens on,
    // so a desktop's real key store is not reached.
    env.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + env.Path("no-bus"));
    env.Set("DISPLAY", "");
    QByteArray data = "unchanged";
    EXPECT_FALSE(ProtectString("contraseña", data));
    EXPECT_EQ(data, "unchanged");
    QString text = "unchanged";
    EXPECT_FALSE(UnprotectString(QByteArray(60, '\x01'), text));
    EXPECT_EQ(text, "unchanged");
}

}  // namespace
