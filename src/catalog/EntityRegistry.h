// Creation of the catalogue manager with every entity class registered.
#pragma once

namespace brv {

// Creates CatalogueManager when it does not exist yet and registers the entity classes: the catalogue's
// own, the ERP's and the products'. A second call does nothing. Main thread, at start-up.
void InitEntityManager();

}  // namespace brv
