// The demo project: what the program opens when neither the command line nor the last run names a project
// and no new-project wizard exists yet. It is made once, from the demo catalogue's square photo book, as
// "Proyecto de demostración.Qrv" in the projects folder, and from then on opened like any saved project.
#pragma once

#include <QString>

namespace brv {

// The demo project's file in the projects folder.
QString DemoProjectFileName();
// Writes the demo project to AFileName (replacing nothing: the file must not exist): the square photo book
// (product 1) with its media, paper size, resolution, bleed and page rules from the catalogue (the demo
// catalogue's values when no catalogue is open), as many sheets as the book's least page count needs (a
// first and a last sheet of one page, spreads between them) with photo boxes holding pictures drawn here,
// the sheets' thumbnails drawn (the boxes are drawn when first shown) and the project saved permanently.
void MakeDemoProject(const QString& AFileName);

}  // namespace brv
