/*
 * Builds the catalogue manager and takes it down. The picture containers are registered before the
 * manager is created, the entity classes after it. A registration that throws takes the
 * half-filled manager with it, so CatalogueManager is null again and a later call can start over.
 */
#include "catalog/EntityRegistry.h"

#include "catalog/Entities.ERP.h"
#include "catalog/Entities.h"
#include "catalog/Layout.h"
#include "catalog/Products.h"
#include "catalog/UserFileTypes.back.h"
#include "catalog/UserFileTypes.clip.h"
#include "catalog/UserFileTypes.map.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "catalog/UserFileTypes.patt.h"

namespace brv {

void RegisterUserFileTypes() {
    RegisterPattFileType();
    RegisterMaskFileType();
    RegisterBackFileType();
    RegisterClipFileType();
    RegisterMapFileType();
}

void InitEntityManager() {
    if (CatalogueManager != nullptr) {
        return;
    }
    RegisterUserFileTypes();
    // The program frees the manager at its end (the settings unit's finalisation when it still exists).
    CatalogueManager = new TEntityManager();
    try {
        RegisterEntities();
        RegisterERPEntities();
        RegisterProductEntities();
        RegisterLayoutEntity();
    } catch (...) {
        delete CatalogueManager;
        CatalogueManager = nullptr;
        throw;
    }
}

void FreeEntityManager() {
    TEntityManager* manager = CatalogueManager;
    // Cleared before the delete, so the global pointer never names a manager under destruction.
    CatalogueManager = nullptr;
    delete manager;
}

}  // namespace brv
