// The program's own fonts and font names: the install tree's Fonts folder holds the font files the
// program ships (registered for this process only, never installed on the machine) and the fontconfig
// configuration that maps the font names texts use to the free fonts that stand in for them.
#pragma once

#include <QString>
#include <QStringList>

namespace brv {

// Makes fontconfig read the configuration fonts.conf of folder, which includes the machine's own
// configuration and the files beside it. Must run before the application object is created: fontconfig
// reads its configuration once.
void UseFontConfiguration(const QString& folder);

// Registers every TrueType and OpenType file of folder with the process's font database and answers the
// families they added, each once. Files that are not fonts are passed over.
QStringList RegisterPrivateFonts(const QString& folder);

}  // namespace brv
