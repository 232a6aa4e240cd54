/*
 * Points fontconfig at the program's own configuration through environment variables and adds the
 * font files of a folder to Qt's font database for this process.
 */
#include "platform/richtext/PrivateFonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>

namespace brv {

void UseFontConfiguration(const QString& folder) {
    // An absolute path still holds if the working directory changes later.
    const QString absolute = QDir(folder).absolutePath();
    // FONTCONFIG_PATH lets the configuration include the files beside it by their bare names.
    qputenv("FONTCONFIG_PATH", QFile::encodeName(absolute));
    qputenv("FONTCONFIG_FILE", QFile::encodeName(QDir(absolute).filePath(QStringLiteral("fonts.conf"))));
}

QStringList RegisterPrivateFonts(const QString& folder) {
    QStringList families;
    const QDir dir(folder);
    // Sorted by name, so the families come back in the same order each time.
    const QStringList files = dir.entryList(
        {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.TTF"), QStringLiteral("*.OTF")},
        QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        // addApplicationFont answers -1 for a file it cannot load.
        if (id < 0) {
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family)) {
                families.append(family);
            }
        }
    }
    return families;
}

}  // namespace brv
