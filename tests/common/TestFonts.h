// Text layout in tests must not depend on the machine's fonts: fontconfig reads a configuration that knows
// no font folder, only the program's name replacements (Arial, Times New Roman, Verdana), before the
// application object exists; the tests then register the fonts they may use: the program's own and the
// free stand-ins.
#pragma once

#include "platform/richtext/PrivateFonts.h"

#include "BrevaneVersion.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace brv::testfonts {

inline const QString FontsFolder = QStringLiteral(BRV_SHARE_DIR "/Fonts");

// Points fontconfig at the configuration; a test file calls it from a static initialiser.
inline QTemporaryDir* UseProgramFontNamesOnly() {
    auto* dir = new QTemporaryDir;
    QFile file(dir->filePath("fonts.conf"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                  "  <include>%1/aliases.conf</include>\n"
                                  "  <cachedir>%2/cache</cachedir>\n</fontconfig>\n")
                       .arg(FontsFolder, dir->path())
                       .toUtf8());
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(file.fileName()));
    return dir;
}

// Registers the program's fonts and the stand-ins; answers the families of the program's own.
inline QStringList RegisterTestFonts() {
    const QStringList families = RegisterPrivateFonts(FontsFolder);
    RegisterPrivateFonts("/usr/share/fonts/truetype/liberation2");
    RegisterPrivateFonts("/usr/share/fonts/truetype/dejavu");
    return families;
}

}  // namespace brv::testfonts
