// The fixtures of the start-up's forms: the splash during its first step and the shop choice.
#include "Fixtures.h"

#include "app/RequestDealerData.h"
#include "app/StartUp.h"
#include "dunmarro/maindefs.h"

#include <QLabel>
#include <QLineEdit>

namespace brv::shoot {

namespace {

// Registered before main; the registry is a function-local static, so the order of units does not matter.
[[maybe_unused]] const bool registered = [] {
    RegisterFixture(QStringLiteral("splash"), [] {
        // Not shown: showing the splash would start the start-up itself.
        auto splash = std::make_unique<TStartUpFrm>(QStringList{});
        splash->LoadSkin();
        splash->SoftwareVersionLabel()->setText(QStringLiteral("Versión ") + GetApplicationVersion());
        splash->MessageTextLbl()->setText(QStringLiteral("Iniciando el programa"));
        return std::unique_ptr<QWidget>(std::move(splash));
    });
    RegisterFixture(QStringLiteral("shop"), [] {
        auto dialog = std::make_unique<TRequestDealerDataDlg>();
        dialog->Alias()->setText(QStringLiteral("fotosol"));
        dialog->show();
        return std::unique_ptr<QWidget>(std::move(dialog));
    });
    return true;
}();

}  // namespace

}  // namespace brv::shoot
