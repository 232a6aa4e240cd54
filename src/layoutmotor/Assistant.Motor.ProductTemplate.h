// A product's template project: the product's sheets and pages without photos, from which every new project
// of the product starts (the motors copy it). It is made from the catalogue values of the product (and of
// one of its paper sizes) in one of nine kinds, which differ in the panels per sheet and the page numbers:
//   0 spreads of two panels, the first page alone on the right, the last alone on the left;
//   1 spreads of two panels starting with a two-page cover sheet (when the product has no cover options);
//   2 spreads of two panels between an outside front (page -3) and back (page -4) in a centred bleed box;
//   3..6 one to four panels per sheet;
//   7 one page per sheet, without sheet colour;
//   8 one page with one photo box over the bleed;
//   9 one page per sheet, without sheet colour, each with one photo box over it (the sheet's page photo
//     boxes, which follow the panels a fold lays out).
#pragma once

#include <QString>

namespace brv {

class TProduct;
class TProductPaperSize;

// The kind of template a product without one of its own is given, and that the demo catalogue's products
// have: spreads (0) for a book, neither prints nor a calendar (ACalendar) of more than two pages; one photo
// box over the bleed (8) for a product of one page; a photo box a page (9) for one of two pages, printed
// as a leaflet or a flyer; otherwise a page a sheet (7), as prints and calendars are printed.
int ProductTemplateKind(TProduct& AProduct, bool ACalendar);
// Writes the template of AProduct in AKind (0..9) to AFileName, and the same album written as a template
// to the same folder under the name with "$" in front. APaperSize counts only when it is one of the
// product's paper sizes. An unknown kind raises an assertion failure. Both files are made complete under
// temporary names first; only then do the existing ones move to their names with the extension ".bak" (an
// older file of that name replaced, or deleted when there is no existing file). A failure leaves the
// existing files, their backups included, as they were, and no temporary file.
void CreateProductTemplate(TProduct& AProduct, TProductPaperSize* APaperSize, int AKind,
                           const QString& AFileName);
// Gives the pages of a book template the page categories of the demo photo books' layouts: 3 the first
// page, 5 the last, 4 the pages between.
void SetBookPageCategories(const QString& AFileName);
// The template of a product without one of its own, made from its catalogue values (and APaperSize's) in
// the kind ProductTemplateKind gives, into AFolder as "Product<id>-<paper size>.Qrv", a book's pages
// given their categories; the file's name.
QString MakeProductTemplate(TProduct& AProduct, TProductPaperSize* APaperSize, bool ACalendar,
                            const QString& AFolder);

}  // namespace brv
