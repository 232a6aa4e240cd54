// The program's entry: the fonts configuration, the application object, then the program block.
#include "BrevaneVersion.h"
#include "app/Program.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/richtext/PrivateFonts.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    brv::KeepPictureMemoryForReuse();
    // Font names map through our own fontconfig file, which fontconfig reads once: before the application.
    const QString programFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    brv::UseFontConfiguration(programFolder + QStringLiteral("/../share/brevane/Fonts"));
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brevane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRV_VERSION_STRING));
    return brv::RunProgram(QCoreApplication::arguments());
}
