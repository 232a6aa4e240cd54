// The problem list of a project: TErrorItem, one problem or automatic correction, and TErrorList, the list
// that the project storage owns. Items carry numeric codes only; the texts shown for them come from the
// catalogue's string table.
//   Category 0: corrections made (levels 0): 1 pages renumbered, 2 page count changed (no layer); 3 the crop
//               of a photo box re-fitted, 4 a layer corrected by the sheet's fix (that layer).
//   Category 1: problems found by the project check: 1 photo box without photo, 2 to 4 resolution classes
//               0 to 2, 5 photo not covering its box (level 1, or 3 when it reaches outside a sheet with
//               bleed), 6 empty or invalid spine text, 7 overflowing text box (level 4).
// Levels: 0 correction, 1 notice, 2 warning, 3 error, 4 fatal error.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "core/ObjectStorage.Types.h"
#include "rtl/DateUtils.h"

namespace brv {

class TErrorItem {
public:
    // DateTime is the local time of creation.
    TErrorItem();
    TErrorItem(int ACategory, int AID, int ALevel, const QString& ADescription, TStoredObject* AObjectRef);

    TDateTime DateTime = 0;
    int Category = 0;
    int ID = 0;
    int Level = 0;
    QString Description;
    // The layer concerned, or nil; not owned.
    TStoredObject* ObjectRef = nullptr;
};

// Owns its items, in the order they were added.
class TErrorList {
public:
    int Add(std::unique_ptr<TErrorItem> AItem);
    TErrorItem* Get(int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)).get(); }
    // Frees the items; the layers they name are not touched.
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }

private:
    std::vector<std::unique_ptr<TErrorItem>> FItems;
};

}  // namespace brv
