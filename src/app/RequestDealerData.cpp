/*
 * Lets the customer pick a shop by its alias and makes that shop's settings those of the program.
 * The alias is posted, the XML answer becomes a complete TDealerData or is refused, the logo is
 * downloaded beside the old one and renamed over it, and then the global settings are overwritten.
 * The order matters: parsing, download and rename come before the first global changes, so an
 * error in them leaves the old shop in force. Errors travel as exceptions up to the dialog's
 * command, while an unknown alias is an ordinary false result.
 */
#include "app/RequestDealerData.h"

#include "app/AppSupport.h"
#include "mainwindow/main.Shop.h"
#include "core/HTTPUtils.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Exceptions.h"
#include "skin/SkinInterface.h"
#include "skin/TaskDialogEx.h"
#include "skin/maindefs.DealerLogo.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include <pugixml.hpp>

#include <cstdio>

namespace brv {

namespace {

// The logo is a picture of a shop sign, not a photograph.
constexpr int64_t MaxLogoBytes = 16 * 1024 * 1024;
// The shop's data is a short XML record.
constexpr int64_t MaxDealerDataAnswer = 64 << 10;

// Only a missing element raises. An empty one gives an empty string, so the text fields may be
// blank, while Integer and Boolean refuse a blank in their own checks.
QString Text(const pugi::xml_node& ARoot, const char* AName) {
    const pugi::xml_node node = ARoot.child(AName);
    if (!node) {
        throw EReadError(QStringLiteral("Falta el elemento \"%1\" en los datos de la tienda").arg(QLatin1String(AName)));
    }
    return QString::fromUtf8(node.child_value()).trimmed();
}

// toInt also fails on a number beyond the range of int, so 99999999999 raises just as "abc" does.
int Integer(const pugi::xml_node& ARoot, const char* AName) {
    bool ok = false;
    const int value = Text(ARoot, AName).toInt(&ok);
    if (!ok) {
        throw EReadError(QStringLiteral("El elemento \"%1\" de los datos de la tienda no es un número").arg(QLatin1String(AName)));
    }
    return value;
}

bool Boolean(const pugi::xml_node& ARoot, const char* AName) {
    const QString value = Text(ARoot, AName).toLower();
    if (value == QLatin1String("true") || value == QLatin1String("1")) {
        return true;
    }
    if (value == QLatin1String("false") || value == QLatin1String("0")) {
        return false;
    }
    throw EReadError(QStringLiteral("El elemento \"%1\" de los datos de la tienda no es un valor lógico").arg(QLatin1String(AName)));
}

// The lookahead limits the whole name to 253 characters; each label has 1 to 63 (1 + 61 + 1) and
// neither starts nor ends with a hyphen. "shop-1.example" passes; "shop-.example", "a..b" and a
// name with a port such as "shop:80" do not.
bool IsHostName(const QString& AHost) {
    static const QRegularExpression host(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return host.match(AHost).hasMatch();
}

QString DealerLogoFileName() {
    return UserDataFolder + QStringLiteral("/DealerLogoHiRes.png");
}

// Fetches and decodes the logo and writes it as PNG to AFileName.
void FetchLogo(const QString& AURL, const QString& AFileName) {
    TBytesStream answer;
    // The transfer stops as soon as the logo passes the limit: a larger answer is never held.
    try {
        if (HTTPGet(AURL, answer, MaxLogoBytes) != 200) {
            RaiseHTTPError();
        }
    } catch (const EHTTPTooLarge&) {
        throw EReadError(QStringLiteral("El logotipo de la tienda es demasiado grande"));
    }
    TIEBitmap logo;
    TImageEnIO io(&logo);
    io.NativePixelFormat = true;
    // Decoding has to start at the first byte of the answer, so the stream is rewound after the
    // download.
    answer.SetPosition(0);
    if (!io.LoadFromStream(answer)) {
        throw EReadError(QStringLiteral("El logotipo de la tienda no se puede leer: %1").arg(io.LastError()));
    }
    // PNG is lossless: filter and compression level affect the file's size and the time to write
    // it, not the pixels.
    io.Params().PNG_Filter = ioPNG_FILTER_PAETH;
    io.Params().PNG_Compression = 9;
    // The format is given outright because the caller's file name ends in ".$$$", which says
    // nothing about it.
    io.SaveToFile(AFileName, ioPNG);
}

}  // namespace

std::optional<TDealerData> ParseDealerData(const QByteArray& AAnswer) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(AAnswer.constData(), static_cast<size_t>(AAnswer.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        throw EReadError(QStringLiteral("Los datos de la tienda no se pueden leer: %1").arg(QString::fromUtf8(parsed.description())));
    }
    const pugi::xml_node root = document.document_element();
    // Only child elements count: a root such as <Dealer/> or <Dealer>text</Dealer> means no shop.
    // One child element is enough to make every field below compulsory.
    if (!root.find_child([](const pugi::xml_node& ANode) { return ANode.type() == pugi::node_element; })) {
        return std::nullopt;
    }
    // The record is local until it is returned, so a field that raises halfway leaves no partly
    // filled settings behind.
    TDealerData data;
    data.DealerNumber = Integer(root, "DealerNumber");
    data.DealerName = Text(root, "DealerName");
    data.BMSHost = Text(root, "BMSHost");
    data.BMSPort = Integer(root, "BMSPort");
    data.MachineNumber = Integer(root, "MachineNumber");
    data.MachineType = Integer(root, "MachineType");
    data.MachineName = Text(root, "MachineName");
    data.PriceCurrency = Text(root, "PriceCurrency");
    data.TaxRate = static_cast<float>(Integer(root, "TaxType"));
    data.TaxDescription = Text(root, "TaxDescription");
    data.TaxIncludedFlag = Boolean(root, "TaxIncludedFlag");
    data.OrderAtHome = Boolean(root, "OrderAtHome");
    data.OrderAtShop = Boolean(root, "OrderAtShop");
    data.ExportAlbum = Boolean(root, "ExportAlbum");
    data.OrderAlbum = Boolean(root, "OrderAlbum");
    data.DealerLogo = Text(root, "DealerLogo");
    if (data.BMSPort < 1 || data.BMSPort > 65535) {
        throw EReadError(QStringLiteral("El puerto del servidor de pedidos no es válido: %1").arg(data.BMSPort));
    }
    if (!IsHostName(data.BMSHost)) {
        throw EReadError(QStringLiteral("El servidor de pedidos no es válido: %1").arg(data.BMSHost));
    }
    const QUrl logo(data.DealerLogo, QUrl::StrictMode);
    const QString scheme = logo.scheme().toLower();
    if (!logo.isValid() || logo.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        throw EReadError(QStringLiteral("La dirección del logotipo no es válida: %1").arg(data.DealerLogo));
    }
    return data;
}

void ApplyDealerData(const TDealerData& AData) {
    DealerNumber = AData.DealerNumber;
    DealerName = AData.DealerName;
    BMSHost = AData.BMSHost;
    BMSPort = AData.BMSPort;
    MachineNumber = AData.MachineNumber;
    MachineType = AData.MachineType;
    MachineName = AData.MachineName;
    PriceCurrency = AData.PriceCurrency;
    TaxRate = AData.TaxRate;
    TaxDescription = AData.TaxDescription;
    TaxIncludedFlag = AData.TaxIncludedFlag;
    // The mask drops the old ordering bits, so a service the new shop lacks does not linger from
    // the previous one. With ServiceFlags 0x27 and a shop that has only OrderAtShop and
    // OrderAlbum, 0x07 is kept and the result is 0x07 + 0x10 + 0x80 = 0x97.
    int flags = ServiceFlags & 0x0F;
    flags |= AData.OrderAtHome ? 0x20 : 0;
    flags |= AData.OrderAtShop ? 0x10 : 0;
    flags |= AData.ExportAlbum ? 0x40 : 0;
    flags |= AData.OrderAlbum ? 0x80 : 0;
    ServiceFlags = flags;
}

bool QueryShop(const QString& AShopName) {
    WriteLogFmt(QStringLiteral("QueryShop(ShopName='%s')"), {AShopName}, 0);
    TStringList request;
    request.Add(QStringLiteral("Alias=") + AShopName);
    TBytesStream answer;
    if (HTTPPost(URLDealerGroup, request, answer, MaxDealerDataAnswer) != 200) {
        RaiseHTTPError();
    }
    // Dumped before parsing, so that an answer the parser refuses can still be examined.
    WriteDebugDump(QStringLiteral("URLDealerGroup(Response).XML"), answer.Bytes());
    const std::optional<TDealerData> data = ParseDealerData(answer.Bytes());
    if (!data) {
        ShowTaskDialogEx(QStringLiteral("Shop not exists"), 0, mbOK);
        return false;
    }
    // The new logo is complete on disk before anything is replaced; the settings and the file change
    // together.
    const QString target = DealerLogoFileName();
    // In the same folder as the target, so the rename stays within one file system and replaces
    // the old logo in one step.
    const QString temporary = target + QStringLiteral(".$$$");
    try {
        FetchLogo(data->DealerLogo, temporary);
    } catch (...) {
        // A failed download or save may leave part of a file behind; it goes before the error
        // travels on.
        QFile::remove(temporary);
        throw;
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        // errno is kept first because removing the file can change it.
        const int error = errno;
        QFile::remove(temporary);
        RaiseLastOSError(error);
    }
    ApplyDealerData(*data);
    // The logo held so far belongs to the previous shop; it is dropped here and loaded again by
    // GetDealerLogo in OkBtnClick.
    FreeDealerLogo();
    return true;
}

TRequestDealerDataDlg::TRequestDealerDataDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("RequestDealerDataDlg"));
    setWindowTitle(QStringLiteral("Seleccionar tienda"));
    SetClientSize(360, 150);
    FInfoLbl = MakeLabel(QStringLiteral("InfoLbl"), QStringLiteral("Introduzca el código de su tienda:"),
                         QRect(16, 16, 328, 40));
    FInfoLbl->setWordWrap(true);
    FAlias = new QLineEdit(this);
    FAlias->setObjectName(QStringLiteral("Alias"));
    FAlias->setGeometry(16, 60, 328, 24);
    FNavPanel = new QWidget(this);
    FNavPanel->setObjectName(QStringLiteral("NavPanel"));
    FNavPanel->setGeometry(0, 100, 360, 50);
    auto* ok = new QPushButton(QStringLiteral("Aceptar"), FNavPanel);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setGeometry(164, 10, 86, 28);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), FNavPanel);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(258, 10, 86, 28);
    SetModalResult(cancel, mrCancel);
    // Unlike Cancel, OK gets no modal result: the dialog must stay open when the shop is unknown
    // or the query fails, so OkBtnClick closes it itself.
    connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    // Called last, when the controls exist. A virtual call in a constructor runs this class's
    // version, so an override in a subclass would not be reached from here.
    LoadSkin();
}

void TRequestDealerDataDlg::LoadSkin() {
    TSkinForm::LoadSkin();
}

void TRequestDealerDataDlg::OkBtnClick() {
    // An exception from any step skips done, so the dialog closes with mrOk only after the
    // settings are saved and the logo is loaded.
    RunCommand([this] {
        if (!QueryShop(FAlias->text())) {
            return;
        }
        SaveSettings();
        GetDealerLogo();
        done(mrOk);
    });
}

// Only the factory is stored: each call makes a fresh dialog, owned by the caller through the
// unique_ptr.
void InstallShopDialog() {
    ShopDialog = [](QWidget* AOwner) -> std::unique_ptr<QDialog> {
        return std::make_unique<TRequestDealerDataDlg>(AOwner);
    };
}

}  // namespace brv
