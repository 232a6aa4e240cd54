// What the product of the open project decides in the main window, without widgets: the page counts it
// offers, whether its page controls show, the products a project can be transformed into, the corrections
// older projects of some products get when they are installed, the placeholders of the cover sheet, the
// window caption, and the catalogue files its editing needs.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace brv {

class TAlbum;
class TProduct;
class TSheet;

// The product flag of prints products: their page controls live on the prints panel.
constexpr int kPrintsProductFlag = 64;

// The page counts offered: AMin, then in steps of AMul while at most AMax; AMin alone when AMul is not
// above 0.
QStringList ProductPageCounts(int AMin, int AMax, int AMul);
// The page-count and page controls show unless the product has one fixed page.
bool ProductShowsPageControls(int AMin, int AMul);
// The products a project of AProductID can be transformed into, in menu order.
std::vector<int> ProductTransformTargets(int AProductID);

// The product-specific corrections of an installed project, by the album's product id.
void CorrectProductSettings(TAlbum& AAlbum);
// On the cover sheet of products 1 and 3 the logo box and the back text between the two pages get their
// placeholder names; on the cover of the products with a dealer logo the logo becomes unlocked and
// selectable. Nothing unless ASheet is the album's cover.
void SetCoverPlaceholders(TAlbum& AAlbum, TSheet* ASheet);
// The window caption of a project: product, the album's size (width by height, left out when the product's
// name gives it and for prints, whose sizes are each print's), options, and the file unless it is a
// temporary project.
QString ProjectCaption(TAlbum& AAlbum, TProduct* AProduct, const QString& AFileName, bool AReadOnly);

// Makes sure every catalogue file the product's editing needs is installed (through the resource
// installer, with its progress dialog). False when the user cancelled or a download failed; true without
// an installer.
bool InstallProductFiles(TProduct& AProduct);

}  // namespace brv
