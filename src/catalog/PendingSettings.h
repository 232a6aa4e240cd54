// To be replaced by the settings unit (dunmarro/maindefs.h): the settings variables and routines the
// catalogue uses, under the names the settings unit gives them, until that unit provides them. Header only,
// so that the text table in core/ can read them too.
#pragma once

#include <QByteArray>
#include <QString>

namespace brv {

class TEntityManager;

// The user's data folder and the program's install folder (no trailing separator).
inline QString UserDataFolder;
inline QString InstallFolder;
// The language of the texts and of the localised catalogue files (3082: Spanish).
inline int UserLanguage = 3082;
// The catalogue manager, created at start-up and freed at program end.
inline TEntityManager* CatalogueManager = nullptr;

// Protects a text for the current user (the remembered password); false when it cannot be protected.
// Until the secret store exists, nothing can be protected, so nothing is remembered.
using TProtectStringFunc = bool (*)(const QString& AText, QByteArray& AData);
inline TProtectStringFunc ProtectStringFunc = nullptr;
inline bool ProtectString(const QString& AText, QByteArray& AData) {
    return ProtectStringFunc != nullptr && ProtectStringFunc(AText, AData);
}

}  // namespace brv
