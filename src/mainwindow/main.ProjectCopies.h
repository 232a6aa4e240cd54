// What the designer's file commands make of the open project, without widgets: the PDF copy (every sheet a
// page picture of its own bleed box with 2 mm around it), the project emptied into a product
// template, and the measuring pattern with rulers that replaces every sheet's content.
#pragma once

#include "rtl/Types.h"

#include <QImage>
#include <QSizeF>
#include <QString>

namespace brv {

class TAlbum;
class TCustomAlbumStorage;
class TIEBitmap;
class TSheet;

// ---- the PDF copy
// A sheet's page area: its bleed box grown by 2 mm at APixelsPerInch on every side.
TRect PDFPageArea(TSheet& ASheet, int APixelsPerInch);
// A page picture's size in points.
QSizeF PDFPaperSize(const TIEBitmap& APage, int APixelsPerInch);
// The page picture of ASheet: its page area in the sheet's colour where no layer covers it, with every
// visible layer that has content and is no product decoration, turned back by the sheet's rotation. The
// result is 24-bit.
void RenderPDFPage(TSheet& ASheet, int APixelsPerInch, TIEBitmap& ABitmap);
// Writes every sheet of AAlbum as one page of AFileName, each page of its sheet's size.
void SaveAlbumAsPDF(TAlbum& AAlbum, const QString& AFileName);
// The PDF copy's name: the project's, with the extension ".pdf".
QString PDFFileNameOf(const QString& AProjectFileName);

// ---- the project template
// The template's name: "$" and the project's file name, in AProjectsFolder.
QString TemplateFileNameOf(const QString& AProjectFileName, const QString& AProjectsFolder);
// Empties the user's content of the project in memory (nothing is committed) and writes it as a template
// to AFileName.
void SaveAlbumAsTemplate(TCustomAlbumStorage& AStore, const QString& AFileName);

// ---- the ruler pattern
// The tick of the rulers at APosition (tenths of a millimetre from the centre) at APixelsPerInch: its
// length in tenths of a millimetre (negative: drawn the other way), 0 for no tick; ARed tells a fine tick
// drawn in red.
int RulerTickLength(int APosition, int APixelsPerInch, bool& ARed);
// The pattern picture of ASheet: its size with the bleeds, red, the trim area white, centre lines, the two
// rulers and the sheet's number (ANumber) in the top-left quarter.
QImage RulerPatternPicture(TSheet& ASheet, int ANumber);
// Replaces the content of every sheet by its pattern: one picture box over the sheet and its bleeds. The
// changes are saved into the store's current release (the caller makes the undo point).
void ApplyRulerPattern(TCustomAlbumStorage& AStore);

}  // namespace brv
