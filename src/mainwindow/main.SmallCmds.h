// The main window's small routines that decide something, without widgets: the retail code whose product
// information sheet the window writes, the language change, and whether a layer lying across the pages of
// a sheet deserves the advice.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace brv {

class TAlbum;
class TFileResource;
class TLayer;
class TLocalProductCode;
class TProduct;
class TSheet;

// ---- the product information sheet
// The first of the product's retail codes that matches the album's paper size, cover, colour, canvas
// frame, fold, option and page count (a code's empty field matches anything); nullptr for none.
TLocalProductCode* MatchingLocalProductCode(TProduct& AProduct, TAlbum& AAlbum);
// The sheet's file: the name ProductSheetFileName gives it, in ADocumentsFolder.
QString ProductInfoSheetFile(TProduct& AProduct, const QString& ADocumentsFolder);
// Writes the sheet of the album's variant to AFileName (the variant's pages when a code matches, an empty
// sheet otherwise); a product without a template of its own is drawn from the album. Errors of the writer
// reach the caller, and no unfinished file stays.
void WriteProductInfoSheet(TProduct& AProduct, TAlbum& AAlbum, const QString& AFileName);

// ---- the language
// The help pages of the wizard in the language (catalogue files "Assistant\<folder code>\*.html").
std::vector<TFileResource*> LanguageHelpPages(int ALanguage);
// Changes the user's language: nothing when it is the current one; otherwise the language's help pages are
// installed (AInstall), and only when that succeeds the language becomes the user's, the settings are
// saved (ASave) and every open form takes the new texts (AReload). True when the language changed.
bool ChangeUserLanguage(int ALanguage,
                        const std::function<bool(const std::vector<TFileResource*>&)>& AInstall,
                        const std::function<void()>& ASave, const std::function<void()>& AReload);
// Whether the catalogue holds texts in the language (false without a catalogue): a language without
// them would show the texts' numbers.
bool LanguageHasTexts(int ALanguage);
// Every form on the screen loads its skin and texts again.
void ReloadOpenForms();

// ---- layers across pages
// Whether ALayer of ASheet deserves the advice about layers across pages: on the sheets where the album's
// product asks for it, when the layer covers more than one of the sheet's pages.
bool LayerAcrossPagesAdvised(TAlbum& AAlbum, TSheet& ASheet, TLayer& ALayer);

}  // namespace brv
