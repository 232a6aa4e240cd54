/*
 * Creates problem entries stamped with their creation time and appends them to the list that owns
 * them; Add returns the new entry's zero-based index.
 */
#include "album/Errors.h"

namespace brv {

TErrorItem::TErrorItem() : DateTime(Now()) {}

TErrorItem::TErrorItem(int ACategory, int AID, int ALevel, const QString& ADescription,
                       TStoredObject* AObjectRef)
    : TErrorItem() {
    Category = ACategory;
    ID = AID;
    Level = ALevel;
    Description = ADescription;
    ObjectRef = AObjectRef;
}

int TErrorList::Add(std::unique_ptr<TErrorItem> AItem) {
    FItems.push_back(std::move(AItem));
    return Count() - 1;
}

}  // namespace brv
