#include "catalog/EntityRegistry.h"

#include "catalog/Entities.ERP.h"
#include "catalog/Entities.h"
#include "catalog/Products.h"

namespace brv {

void InitEntityManager() {
    if (CatalogueManager != nullptr) {
        return;
    }
    // The program frees the manager at its end (the settings unit's finalisation when it still exists).
    CatalogueManager = new TEntityManager();
    try {
        RegisterEntities();
        RegisterERPEntities();
        RegisterProductEntities();
    } catch (...) {
        delete CatalogueManager;
        CatalogueManager = nullptr;
        throw;
    }
}

}  // namespace brv
