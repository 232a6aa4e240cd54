// The program's entry. It sets up what exists so far and says so.
#include "BrevaneVersion.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brevane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRV_VERSION_STRING));
    std::printf("Brevane v%s: run-time library ready; the program has no windows yet.\n", BRV_VERSION_STRING);
    return 0;
}
