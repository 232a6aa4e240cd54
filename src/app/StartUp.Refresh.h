// The start-up steps that bring the local catalogue up to date before the main window opens: verified files
// from the "Import" folder, the catalogue files every run needs, the active flags of the products and of the
// local product codes, the texts from the product service, and the catalogue's fonts.
//
// Each runs on the main thread. AShow puts a text on the splash (and lets it paint); it may be empty.
#pragma once

#include <QString>

#include <functional>

namespace brv {

using TShowText = std::function<void(const QString& AText)>;

// Moves the files of UserDataFolder's "Import" folder whose size and SHA-256 match a catalogue file (with a
// content commit) to that file's install path and records them as installed; deletes the other files and
// removes the emptied sub-folders. Links are neither followed nor deleted, and nothing outside the folder
// is touched. Creates the resource installer (not started) when the folder exists. An error ends the walk
// at that file and is raised; the files left stay for the next start.
void ImportFiles(const TShowText& AShow);

// Creates and starts the resource installer, queues the catalogue files every run needs and installs them.
// Returns whether everything was installed (false: cancelled or failed).
bool CreateComponents(const TShowText& AShow);
// The installation itself, replaceable for tests; by default ResourceInstaller->Install().
extern std::function<bool()> InstallComponents;

// The refreshes from the product service. Each is skipped when its ServiceFlags bit is clear, URLRestService
// is empty or the machine is offline; a failure is logged and never raised.
void RequestProducts(const TShowText& AShow);
void RequestLocalProductCodes(const TShowText& AShow);
// The texts replace "Cache/Strings.xml" only when the service answered 200 with a readable XML document.
void RequestResourceStrings(const TShowText& AShow);

// Registers for this process the installed catalogue fonts whose file name the system fonts folder lacks.
void RegisterCatalogFonts(const TShowText& AShow);

}  // namespace brv
