// "Cambiar de tienda" from the main window: the program's shop dialog, and what the window takes from the
// new shop (its logo, its ordering commands, the logo in the album's logo layers).
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QWidget;

namespace brv {

class TmainView;

// The program's shop dialog, made with AOwner as its owner; without one "Cambiar de tienda" does nothing.
extern std::function<std::unique_ptr<QDialog>(QWidget* AOwner)> ShopDialog;

// The dealer's logo, fitted into ALogo; ALogo keeps its picture when there is none or it cannot be read.
void ShowDealerLogo(QLabel& ALogo);

// Shows the shop dialog; only on OK the window shows the new shop's logo and its ordering commands, the logo
// layers of the open album take the new logo (one undo step) and the canvas is drawn again.
void ChangeShop(TmainView& AView);

}  // namespace brv
