#include "catalog/Entities.h"

#include "core/StringResources.h"

namespace brv {

void TNamedEntity::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FName = ADataSet.FieldByName(QStringLiteral("Name")).AsString();
    FStringResource = ADataSet.FieldByName(QStringLiteral("StringResource")).AsInteger();
}

void TNamedEntity::Assign(const ICustomEntity* AObject) {
    TCustomEntity::Assign(AObject);
    if (const auto* entity = dynamic_cast<const TNamedEntity*>(AObject)) {
        FName = entity->FName;
        FStringResource = entity->FStringResource;
    }
}

QString TNamedEntity::GetDisplayText() const {
    return FStringResource != 0 ? GetResourceString(FStringResource) : FName;
}

}  // namespace brv
