// The program's texts for the dialogs' tests, read from the sources as the program ships them.
#pragma once

#include "core/StringResources.h"

namespace brv::dialogtest {

inline void LoadTexts() {
    StringTable().SetLanguageID(3082);
    StringTable().LoadFromFile(QStringLiteral(BRV_SOURCE_DIR "/data/catalogue/strings.xml"));
}

}  // namespace brv::dialogtest
