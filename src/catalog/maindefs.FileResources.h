// The settings unit's catalogue-file routines: the one resource installer of the process, its creation on
// the catalogue manager and its end, and the routines through which the rest of the program finds, localises
// and installs catalogue files. They live beside the catalogue because the settings unit itself sits below
// it; the installer is a variable of this unit for the same reason (only the catalogue and what stands on it
// can use it).
//
// Threads: CreateResourceInstaller, FreeResourceInstaller, RemoveResourceFonts and InstallFileResource run
// on the main thread; the lookups may run on any thread (the installer locks its index), but not on the
// main thread while an installation runs.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace brv {

class IInstallView;
class TFileResource;
class TInstaller;

// The resource installer, from CreateResourceInstaller to FreeResourceInstaller; nullptr otherwise.
extern TInstaller* ResourceInstaller;
// The view that CreateResourceInstaller gives the installer (its ViewFactory); the skinned UI kit sets its
// dialog here at start-up.
extern std::function<std::unique_ptr<IInstallView>(TInstaller&)> InstallViewFactory;

// Creates ResourceInstaller (suspended) with its catalogue side on CatalogueManager's connection and file
// resources, when it does not exist yet; the caller starts it. CatalogueManager must exist and outlive it.
void CreateResourceInstaller();
// Tells the installer to end, waits for it and frees it with its catalogue side; before CatalogueManager
// goes. Nothing to do when there is none.
void FreeResourceInstaller();

// Removes the process registration of the catalogue's fonts (files named "Fonts\..."). The install
// folder's own fonts stay until the process ends.
void RemoveResourceFonts();

// False for an empty name; else whether the installer knows a file of that name (a relative catalogue name,
// or a full path inside the install or user data folder).
bool FileResourceExists(const QString& AFileName);
// The file of that name, or nullptr.
TFileResource* LocateFileResource(const QString& AFileName);
// nullptr for 0 or an empty name; an id or name the installer does not know fails an assertion.
TFileResource* GetFileResource(int AID);
TFileResource* GetFileResource(const QString& AFileName);
// The full local path of the file of that name (GetFileResource: an unknown name fails the assertion); empty
// for an empty name.
QString GetFileResourceFileName(const QString& AFileName);

// The variant of the file in the language folder of ALanguageID (see TInstaller); the file itself when there
// is none. By name: nullptr for an empty name, an unknown name fails an assertion.
TFileResource* GetLocalizedFileResource(int AID, int ALanguageID);
TFileResource* GetLocalizedFileResource(const QString& AFileName, int ALanguageID);
TFileResource* GetLocalizedFileResource(TFileResource* AFileResource, int ALanguageID);

// Empties the installer's queue, queues the file with its dependencies down to ALevel levels (negative: all)
// and installs them, answering whether that succeeded (true when nothing was needed). The installer thread
// must be running.
bool InstallFileResource(TFileResource* AItem, int ALevel);
bool InstallFileResource(int AID, int ALevel);
bool InstallFileResource(const QString& AFileName, int ALevel);

}  // namespace brv
