/*
 * Answers questions about catalogue files through one process-wide installer and turns the
 * interface pointers it gives back into entities. CreateResourceInstaller must run first, because
 * the lookups and installations reach the installer through Installer(), which asserts that it
 * exists. Lookups go straight to the installer's index, while the three InstallFileResource forms
 * share one sequence of emptying the queue, adding and installing.
 */
#include "catalog/maindefs.FileResources.h"

#include "catalog/CatalogueDatabase.h"
#include "catalog/Entities.h"
#include "catalog/Installer.h"

#include <memory>

namespace brv {

TInstaller* ResourceInstaller = nullptr;
std::function<std::unique_ptr<IInstallView>(TInstaller&)> InstallViewFactory;

namespace {

// The installer's catalogue side; it lives exactly as long as ResourceInstaller.
std::unique_ptr<TInstallerCatalogue>& InstallerCatalogue() {
    static std::unique_ptr<TInstallerCatalogue> catalogue;
    return catalogue;
}

TInstaller& Installer() {
    Assert(ResourceInstaller != nullptr, QStringLiteral("ResourceInstaller"));
    return *ResourceInstaller;
}

// The installer's index holds the catalogue's file resource entities only.
TFileResource* Entity(IFileResource* AFileResource) {
    // A lookup that found nothing passes through as nullptr, since dynamic_cast of a null pointer
    // is null.
    return dynamic_cast<TFileResource*>(AFileResource);
}

// Runs one installation of what AQueue adds.
template <class TQueue>
bool InstallQueued(TQueue AQueue) {
    TInstaller& installer = Installer();
    // What an earlier call left in the queue would otherwise be installed along with this file.
    installer.Clear();
    AQueue(installer);
    return installer.Install();
}

}  // namespace

void CreateResourceInstaller() {
    if (ResourceInstaller != nullptr) {
        return;
    }
    Assert(CatalogueManager != nullptr, QStringLiteral("CatalogueManager"));
    auto catalogue = std::make_unique<TInstallerCatalogue>(CatalogueManager->Connection(), [] {
        std::vector<IFileResource*> files;
        for (TFileResource* file : CatalogueManager->List<TFileResource>()) {
            files.push_back(file);
        }
        return files;
    });
    ResourceInstaller = new TInstaller(*catalogue);
    // Copied once: an InstallViewFactory set after this point does not reach the installer that
    // already exists.
    ResourceInstaller->ViewFactory = InstallViewFactory;
    // Moving the pointer changes the owner, not the object's address, so the reference given to
    // the installer above stays valid.
    InstallerCatalogue() = std::move(catalogue);
}

void FreeResourceInstaller() {
    TInstaller* installer = ResourceInstaller;
    // Cleared before the wait, so nobody picks up the pointer of an installer that is ending. The
    // catalogue side goes last because the installer was built on it.
    ResourceInstaller = nullptr;
    // The installer's destructor tells the thread to end and waits for it.
    delete installer;
    InstallerCatalogue().reset();
}

void RemoveResourceFonts() {
    for (TFileResource* file :
         CatalogueManager->List<TFileResource>(QStringLiteral("Name LIKE ?"), {QStringLiteral("Fonts\\%")})) {
        // The try stands inside the loop so that one refused name does not keep the remaining
        // fonts registered.
        try {
            RemovePrivateFont(file->FileName());
        } catch (const ECatalogueFileName&) {
            // Refused and logged where the name was turned into a path: no font was registered from it.
        }
    }
}

bool FileResourceExists(const QString& AFileName) {
    // The empty test comes first, so an empty name is answered even while there is no installer.
    return !AFileName.isEmpty() && Installer().Locate(AFileName) != nullptr;
}

TFileResource* LocateFileResource(const QString& AFileName) {
    return Entity(Installer().Locate(AFileName));
}

TFileResource* GetFileResource(int AID) {
    if (AID == 0) {
        return nullptr;
    }
    TFileResource* result = Entity(Installer().Locate(AID));
    if (result == nullptr) {
        RaiseUnknownFileResource(QString::number(AID));
    }
    return result;
}

TFileResource* GetFileResource(const QString& AFileName) {
    if (AFileName.isEmpty()) {
        return nullptr;
    }
    TFileResource* result = Entity(Installer().Locate(AFileName));
    if (result == nullptr) {
        RaiseUnknownFileResource(AFileName);
    }
    return result;
}

QString GetFileResourceFileName(const QString& AFileName) {
    // The result needs no null check: GetFileResource gives nullptr only for an empty name, which
    // is handled before the call.
    return AFileName.isEmpty() ? QString() : GetFileResource(AFileName)->FileName();
}

TFileResource* GetLocalizedFileResource(int AID, int ALanguageID) {
    return Entity(Installer().GetLocalizedFileResource(AID, ALanguageID));
}

TFileResource* GetLocalizedFileResource(const QString& AFileName, int ALanguageID) {
    return GetLocalizedFileResource(GetFileResource(AFileName), ALanguageID);
}

TFileResource* GetLocalizedFileResource(TFileResource* AFileResource, int ALanguageID) {
    return Entity(Installer().GetLocalizedFileResource(AFileResource, ALanguageID));
}

bool InstallFileResource(TFileResource* AItem, int ALevel) {
    return InstallQueued([&](TInstaller& AInstaller) { AInstaller.Add(AItem, ALevel); });
}

bool InstallFileResource(int AID, int ALevel) {
    return InstallQueued([&](TInstaller& AInstaller) { AInstaller.Add(AID, ALevel); });
}

bool InstallFileResource(const QString& AFileName, int ALevel) {
    return InstallQueued([&](TInstaller& AInstaller) { AInstaller.Add(AFileName, ALevel); });
}

}  // namespace brv
