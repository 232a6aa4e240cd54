// brevane-sheetpdf: writes the information sheet of a product as a PDF, as the wizard's product page does.
//
//   brevane-sheetpdf --catalogue <install folder> --product <id> --out <file.pdf> [--locale <name>]
//
// The catalogue folder holds the catalogue database (Brevane.db) and its files, as the program's install
// folder does (the product's template among them). Measures are written with the decimal separator of the
// locale (the user's by default, "es_ES" for instance). An existing file is replaced.
//
// Exit status: 0 written, 1 the sheet could not be written (the message on standard error), 2 wrong
// arguments.
#include "catalog/EntityRegistry.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "platform/richtext/PrivateFonts.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "wizard/ProductInfo.pdf.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace brv;

void Fail(const QString& AText) { std::fprintf(stderr, "brevane-sheetpdf: %s\n", qPrintable(AText)); }

int Run(QCommandLineParser& AArgs) {
    const QString catalogue = QDir(AArgs.value(QStringLiteral("catalogue"))).absolutePath();
    bool ok = false;
    const int productID = AArgs.value(QStringLiteral("product")).toInt(&ok);
    if (!ok || !QFile::exists(catalogue + QStringLiteral("/Brevane.db"))) {
        Fail(QStringLiteral("a catalogue folder with Brevane.db and a product id are needed"));
        return 2;
    }
    FormatSettings = AArgs.isSet(QStringLiteral("locale"))
                         ? TFormatSettings::Create(AArgs.value(QStringLiteral("locale")))
                         : TFormatSettings::Create();
    QTemporaryDir work;
    InstallFolder = catalogue;
    UserDataFolder = work.path();
    RegisterPrivateFonts(catalogue + QStringLiteral("/Fonts"));
    InitEntityManager();
    CreateResourceInstaller();
    const auto cleanup = qScopeGuard([] {
        FreeResourceInstaller();
        FreeEntityManager();
    });
    UserLanguage = 3082;
    TProduct* product = CatalogueManager->Find<TProduct>(productID);
    if (product == nullptr) {
        Fail(QStringLiteral("the catalogue has no product %1").arg(productID));
        return 2;
    }
    WriteProductSheet(*product, AArgs.value(QStringLiteral("out")));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Ficha técnica de un producto en PDF"));
    args.addHelpOption();
    for (const char* name : {"catalogue", "product", "out", "locale"}) {
        args.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    }
    args.process(arguments);
    for (const char* name : {"catalogue", "product", "out"}) {
        if (!args.isSet(QString::fromLatin1(name))) {
            Fail(QStringLiteral("--%1 is needed").arg(QString::fromLatin1(name)));
            return 2;
        }
    }
    try {
        return Run(args);
    } catch (const Exception& AError) {
        Fail(AError.Message());
    } catch (const std::exception& AError) {
        Fail(QString::fromUtf8(AError.what()));
    }
    return 1;
}
