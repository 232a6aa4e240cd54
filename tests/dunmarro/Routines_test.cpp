// labels: settings
// The shared routines of the settings unit: texts, numbers, colours, languages, files and the online check.
#include "dunmarro/OnlineState.h"
#include "dunmarro/UserEnvironment.h"
#include "dunmarro/maindefs.h"

#include <gtest/gtest.h>

using namespace brv;

namespace {

// Checks the shared helper functions by running tables of inputs and expected results through
// them. The tests share no fixture and do not depend on each other's order. Those that touch files
// make a user environment of their own. The route check is fed made-up kernel tables and a made-up
// interface state, so it does not depend on the machine. The online check does use the real
// network, so only the agreement between its result and its log is tested.
TEST(RoutinesTest, NormalizeSearchText) {
    // Accented letters lose their mark but keep their case, while plain letters become small: Á
    // gives A, but A gives a. Setting bit $20 also changes signs: '@' (0x40) becomes '`' (0x60)
    // and a tab (0x09) becomes ')' (0x29). Ñ and å stay as they are.
    const std::pair<QString, QString> cases[] = {
        {"Álbum ÑANDÚ", "Album ÑandU"},
        {"ålbum", "ålbum"},
        {"Çà Ýÿ ×÷ ßÞ", "Ça Ýy ×÷ ßÞ"},
        {"AZ az 09 @[\t", "az az 09 `{)"},  // bit $20 on everything up to 127
        {"€ Ł ĀŻ", "€ Ł ĀŻ"},               // above 255: unchanged
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(NormalizeSearchText(text), expected) << text.toStdString();
    }
}

TEST(RoutinesTest, IntegersAndAngles) {
    // The fraction is dropped first, then an odd result moves one away from zero: 3.7 gives 3 and
    // then 4, -3.2 gives -3 and then -4, but 2.9 gives 2 and stays.
    const std::pair<double, int> truncCases[] = {{3.7, 4}, {-3.2, -4}, {2.9, 2}, {1.0, 2},
                                                 {0.5, 0}, {-1.0, -2}, {0, 0}};
    for (const auto& [value, expected] : truncCases) {
        EXPECT_EQ(TruncToEven(value), expected) << value;
    }
    // Results lie from 0 to 359, for negative angles too: -90 + 360 = 270.
    const std::pair<int, int> angleCases[] = {{-90, 270}, {720, 0},  {359, 359}, {360, 0},
                                              {-360, 0},  {-1, 359}, {450, 90}};
    for (const auto& [angle, expected] : angleCases) {
        EXPECT_EQ(NormalizeAngle(angle), expected) << angle;
    }
    // Whole turns do not matter: 540 is 360 + 180, so not a quarter turn, while -90 is the same as
    // 270.
    const std::pair<int, bool> rotatedCases[] = {{270, true}, {-180, false}, {90, true},
                                                 {0, false},  {-90, true},   {540, false}};
    for (const auto& [angle, expected] : rotatedCases) {
        EXPECT_EQ(IsRotated90(angle), expected) << angle;
    }
    // A square counts as portrait.
    EXPECT_TRUE(IsPortrait(10, 10));
    EXPECT_TRUE(IsPortrait(10, 11));
    EXPECT_FALSE(IsPortrait(11, 10));
    // 30 * 600 / 254 is 70.87, which is rounded to the nearest integer; cutting it off would give
    // 70.
    EXPECT_EQ(MulDiv(30, 600, 254), 71);
}

TEST(RoutinesTest, Colours) {
    // Red and blue change places: 0xFF112233 has red 0x11, which goes to the lowest byte. Only the
    // all-zero value becomes clNone; otherwise the alpha is dropped, so 0x80000000 turns into
    // plain black.
    const std::pair<TAlphaColor, TColor> toColor[] = {
        {0xFF112233, 0x00332211}, {0x00000000, clNone}, {0x00FFFFFF, 0x00FFFFFF}, {0x80000000, 0x00000000}};
    for (const auto& [alpha, color] : toColor) {
        EXPECT_EQ(AlphaColorToColor(alpha), color) << std::hex << alpha;
    }
    // On the way back the alpha is 0xFF for everything but clNone, and the top byte of a plain
    // colour is ignored, as 0x02332211 shows.
    const std::pair<TColor, TAlphaColor> toAlpha[] = {
        {clNone, 0}, {0x00332211, 0xFF112233}, {0x00000000, 0xFF000000}, {0x02332211, 0xFF112233}};
    for (const auto& [color, alpha] : toAlpha) {
        EXPECT_EQ(ColorToAlphaColor(color), alpha) << std::hex << color;
    }
    // A system colour resolves to a plain colour first (the window background, index 5, is white).
    EXPECT_EQ(ResolveColor(0xFF000005), 0x00FFFFFFu);
    EXPECT_EQ(ColorToAlphaColor(0xFF000005), 0xFFFFFFFFu);
    EXPECT_EQ(ResolveColor(0x00123456), 0x00123456u);
}

TEST(RoutinesTest, LanguageCodes) {
    // The web code falls back to "es" for languages other than French and Portuguese, German and
    // English included. The folder code has no such fallback and is empty for 1043 and 1027.
    const std::tuple<int, const char*, const char*> cases[] = {
        {1036, "fr", "FRA"}, {3084, "fr", "FRA"}, {2070, "pt", "PTG"}, {1046, "pt", "PTG"},
        {1031, "es", "DEU"}, {1033, "es", "ENU"}, {3082, "es", "ESN"}, {1034, "es", "ESN"},
        {1043, "es", ""},    {1027, "es", ""},
    };
    for (const auto& [language, web, folder] : cases) {
        EXPECT_EQ(GetWebLanguageCode(language), web) << language;
        EXPECT_EQ(GetLanguageFolderCode(language), folder) << language;
    }
}

TEST(RoutinesTest, FileSizeOf) {
    TUserEnvironment env;
    QFile file(env.Path("sized.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(123457, 'x'));
    // Closed before measuring, so that bytes still in the buffer reach the file.
    file.close();
    EXPECT_EQ(FileSizeOf(file.fileName()), 123457);
    EXPECT_THROW(FileSizeOf(env.Path("missing.bin")), EOSError);
}

TEST(RoutinesTest, DefaultRoute) {
    const QByteArray header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // Addresses are hexadecimal with the bytes reversed: 010200C0 is 192.0.2.1. A default route
    // has both destination and mask zero.
    const QByteArray defaultEth0 = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    const QByteArray subnetOnly = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const QByteArray defaultLo = "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";
    // The destination and mask are those of a default route, but flag 0x200 marks it as one that
    // rejects traffic.
    const QByteArray defaultRejected = "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n";
    const QByteArray v6Default =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     wlan0\n";
    const QByteArray v6Unreachable =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
    struct Case {
        const char* name;
        QByteArray ipv4;
        QByteArray ipv6;
        bool eth0Up;
        bool online;
    } cases[] = {
        {"IPv4 default route on an up interface", header + subnetOnly + defaultEth0, "", true, true},
        {"interface down", header + defaultEth0, "", false, false},
        {"no default route", header + subnetOnly, v6Unreachable, true, false},
        {"loopback only", header + defaultLo, v6Unreachable, true, false},
        {"rejecting route", header + defaultRejected, "", true, false},
        {"IPv6 default route", header, v6Default, true, true},
        {"unreadable tables", "", "", true, false},
        {"garbage", "x\ny z\n", "1 2 3\n", true, false},
    };
    for (const Case& c : cases) {
        const bool eth0Up = c.eth0Up;
        // Stands in for the real interface state: wlan0 is up in every case, eth0 as the case
        // says, and other names are down.
        const auto up = [eth0Up](const QString& name) {
            return name == "wlan0" || (name == "eth0" && eth0Up);
        };
        EXPECT_EQ(HasDefaultRoute(c.ipv4, c.ipv6, up), c.online) << c.name;
    }
}

TEST(RoutinesTest, CheckOnlineTracesItsResult) {
    TUserEnvironment env;
    CreateRunLog(env.Path("online.log"));
    // Lines below DebugLevel are dropped, so it is lowered to 0 for the trace and set back to 1
    // afterwards.
    DebugLevel = 0;
    const bool online = CheckOnline();
    DebugLevel = 1;
    LogStream.reset();
    const QStringList lines = ReadLogLines(env.Path("online.log"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("\tTStartUpFrm.CheckOnline()\t"));
    EXPECT_TRUE(lines[1].endsWith(online ? "\tResult=True\t" : "\tResult=False\t"));
}

}  // namespace
