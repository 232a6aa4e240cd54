// The catalogue database file: where it lives, how the catalogue manager opens it, the check of its version
// and its replacement by the shipped copy ("upgrade").
//
// Files: "Brevane.db" in the install folder is the shipped copy; "Brevane.db" in the user data folder is
// the working copy the program reads and writes; "Brevane.$$$" there is the new working copy while an
// upgrade builds it, and "Brevane.bak" keeps the copy that the last upgrade replaced. The swap never leaves
// a moment without a complete working copy: the old copy gets its ".bak" name as a second link, then the new
// copy is renamed over the working copy's name. "Brevane.damaged" keeps the last working copy found damaged
// at start.
//
// Catalogue file names ("Fonts\OpenSans.ttf") are backslash paths relative to the user data or install
// folder; CatalogueFilePath is the one place that turns them into paths and refuses those that would leave
// the folder.
#pragma once

#include "rtl/Exceptions.h"

#include <QString>

#include <memory>

namespace brv {

class TEntityManager;
class TSQLiteDatabase;

// The catalogue version this program reads.
constexpr int RequiredModelVersion = 24;
constexpr int RequiredReleaseNumber = 145;

// A catalogue file name that would lead out of its folder.
BRV_DECLARE_EXCEPTION(ECatalogueFileName, Exception)

// The path of a catalogue file name under AFolder: the name's "\" (or "/") separated parts joined to the
// folder. An empty name, an absolute name, a drive, or a part ".." or "." raises ECatalogueFileName and
// writes the refusal to the run log.
QString CatalogueFilePath(const QString& AFolder, const QString& AName);

// The working copy in the user data folder, copied from the install folder when it does not exist yet,
// with its connection open. A working copy that is empty or fails SQLite's quick check is first put aside
// as "Brevane.damaged" (with its journal or write-ahead log) and the fact logged; a fresh copy takes its
// place.
std::unique_ptr<TSQLiteDatabase> OpenWorkingCopy();

// Reads the version record of the database behind AConnection into the manager's model version and release
// number (0 and 0 without a table "Params") and answers whether they are the required ones.
bool CheckModelVersion(TEntityManager& AManager, TSQLiteDatabase& AConnection);

// Replaces a working copy that fails the check by the shipped copy, carrying customers and installed
// catalogue files over. Plain-text passwords of an old copy do not survive in its ".bak".
void UpgradeDatabase(TEntityManager& AManager);

// The two carry-over steps of an upgrade, from the current working copy to "Brevane.$$$".
void CopyCustomers(TEntityManager& AManager, TSQLiteDatabase& AOld, TSQLiteDatabase& ANew);
void CopyFileResources(TEntityManager& AManager, TSQLiteDatabase& AOld, TSQLiteDatabase& ANew);

}  // namespace brv
