/*
 * Reads the code and name of an ERP item from its row and registers the two ERP classes, which
 * needs CatalogueManager set first.
 */
#include "catalog/Entities.ERP.h"

namespace brv {

void TERPMaterial::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FITEMID = ADataSet.FieldByName(QStringLiteral("ITEMID")).AsString();
    FITEMNAME = ADataSet.FieldByName(QStringLiteral("ITEMNAME")).AsString();
}

void RegisterERPEntities() {
    CatalogueManager->RegisterClass<TERPMaterial>(29, QStringLiteral("ERPMaterials"));
    CatalogueManager->RegisterClass<TERPPrice>(30, QStringLiteral("ERPPrices"));
}

}  // namespace brv
