// To be replaced by the settings unit (dunmarro/maindefs.h), which has every other settings variable the
// catalogue uses: the catalogue manager, created at start-up and freed at program end.
#pragma once

#include "dunmarro/maindefs.h"

namespace brv {

class TEntityManager;

inline TEntityManager* CatalogueManager = nullptr;

}  // namespace brv
