// Creation of the catalogue manager with every entity class registered, and the registration of the
// catalogue's own picture containers with the image pack.
#pragma once

namespace brv {

// Creates CatalogueManager when it does not exist yet and registers the entity classes: the catalogue's
// own, the ERP's and the products'. A second call does nothing. Main thread, at start-up.
void InitEntityManager();
// Frees CatalogueManager when it exists (after the resource installer, which works on its connection).
void FreeEntityManager();

// Registers the program's own picture containers (types 10002 to 10006) with the image pack; a second call
// replaces the entries with equal ones. Main thread, at start-up, before any thread reads pictures.
void RegisterUserFileTypes();

}  // namespace brv
