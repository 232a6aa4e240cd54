// The shop choice: the customer types the alias of the shop, the chain's dealer-group service answers with
// the shop's dealer settings and the address of its logo.
#pragma once

#include "skin/SkinForm.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;
class QWidget;

namespace brv {

// The dealer settings of one shop, read whole from the service's answer.
struct TDealerData {
    int DealerNumber = 0;
    QString DealerName;
    QString BMSHost;
    int BMSPort = 0;
    int MachineNumber = 0;
    int MachineType = 0;
    QString MachineName;
    QString PriceCurrency;
    float TaxRate = 0;
    QString TaxDescription;
    bool TaxIncludedFlag = false;
    bool OrderAtHome = false;
    bool OrderAtShop = false;
    bool ExportAlbum = false;
    bool OrderAlbum = false;
    QString DealerLogo;  // address of the logo picture
};

// Reads the service's answer (UTF-8 XML). A root without child elements gives nothing (no shop has that
// alias). A missing element, a value of the wrong form, a port outside 1 to 65535, a host name that is not
// one, or a logo address that is not http or https raises EReadError: nothing of the answer is used then.
std::optional<TDealerData> ParseDealerData(const QByteArray& AAnswer);

// Replaces the dealer settings of the run with AData: ServiceFlags keeps its bits 0 to 3 and takes bits 4
// to 7 from the ordering flags.
void ApplyDealerData(const TDealerData& AData);

// The query and the update: posts the alias to URLDealerGroup, reads the answer whole, fetches the logo into
// a temporary file and only then replaces the settings and "DealerLogoHiRes.png" of the user data folder.
// False, after the message "Shop not exists", when no shop has the alias. A transport or HTTP failure, a
// bad answer or a logo that cannot be read raises and changes nothing.
bool QueryShop(const QString& AShopName);

// Makes this dialog the main window's "Cambiar de tienda".
void InstallShopDialog();

class TRequestDealerDataDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TRequestDealerDataDlg(QWidget* AParent = nullptr);

    void LoadSkin() override;
    QLineEdit* Alias() const { return FAlias; }

    // OK: QueryShop with the alias; on success saves the settings, reloads the dealer logo and closes with
    // OK; otherwise the dialog stays open (an error is shown).
    void OkBtnClick();

private:
    QLabel* FInfoLbl;
    QLineEdit* FAlias;
    QWidget* FNavPanel;
};

}  // namespace brv
