// Materials and prices of the chain's ERP.
#pragma once

#include "catalog/Entities.h"

namespace brv {

class TERPMaterial : public TCustomEntity {
public:
    void Read(TDataSet& ADataSet) override;
    // The ERP item code and its name.
    const QString& ITEMID() const { return FITEMID; }
    const QString& ITEMNAME() const { return FITEMNAME; }

private:
    QString FITEMID;
    QString FITEMNAME;
};

class TERPPrice : public TCustomEntity {};

// Registers the ERP classes with the catalogue manager: ids 29 and 30.
void RegisterERPEntities();

}  // namespace brv
