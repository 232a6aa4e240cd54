// Every page of the checkout against its golden picture in tests/checkout/golden, rendered from the fixtures
// of tools/shoot at 1024 x 768 and at 1600 x 1000. A failing comparison writes <name>.actual.png and
// <name>.diff.png into golden-out/ beside the test programs; after a deliberate change of look, renew the
// pictures with BRV_UPDATE_GOLDEN=1 build/tests/checkout_CheckoutGolden_test.
// labels: checkoutflow
// test-main: gui
#include "Fixtures.h"
#include "GoldenPicture.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(CheckoutGolden, EveryPageLooksAsRecorded) {
    shoot::PrepareEnvironment();
    // The windows at the screen's size are looked at on a real screen (scripts/look-at-windows).
    QStringList names = shoot::FixtureNames().filter(QStringLiteral("checkout-"));
    names.removeIf([](const QString& AName) { return AName.endsWith(QLatin1String("-screen")); });
    ASSERT_EQ(names.size(), 24);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        auto form = shoot::MakeFixture(name);
        ASSERT_NE(form, nullptr);
        viewtest::ExpectGoldenPicture(shoot::Shoot(*form), name);
        EXPECT_EQ(shoot::LookAtWindow(*form).join(QLatin1Char('\n')).toStdString(), "");
    }
}

}  // namespace
}  // namespace brv
