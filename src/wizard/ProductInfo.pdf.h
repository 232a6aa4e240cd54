// The product information sheet: for customers who design their artwork in another program, a PDF with,
// for each variant (retail code) asked for, an information page (sizes with bleed, open and closed final
// size, resolution, recommendations) and the technical drawings of the product template's front ("ANVERSO")
// and back ("REVERSO") sheet with bleed, cut, safety and fold lines and their measures.
//
// Pages are A4 landscape, drawn at 300 pixels per inch (3508 x 2480) with their texts as text, so that the
// sheet can be searched and read by other programs. Design positions are tenths of a millimetre; measures
// of the template are printed in millimetres rounded to the quarter with the user's decimal separator.
#pragma once

#include "rtl/Types.h"

#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPdfWriter;

namespace brv {

class TAlbum;
class TLeafletFold;
class TLocalProductCode;
class TProduct;
class TSheet;

class TProductInfoPDF {
public:
    TProductInfoPDF();
    ~TProductInfoPDF();
    TProductInfoPDF(const TProductInfoPDF&) = delete;
    TProductInfoPDF& operator=(const TProductInfoPDF&) = delete;

    // Creates the PDF file (A4 landscape).
    void Open(const QString& AFileName);
    // Appends the pages of the code's variant: the information page, the front sheet and, when the template
    // has a second sheet, the back sheet. The code must be given. A product without a template of its own (a
    // photo book, whose sheets the wizard lays out) is drawn from AProject, an open project of that product,
    // which is only read. A failure (no template and no project, a template that cannot be read or has no
    // sheet) frees the template's copy and reaches the caller.
    void Execute(TLocalProductCode* ALocalProductCode, TAlbum* AProject = nullptr);
    // Finishes the file.
    void Close();
    // The pages appended so far.
    int PageCount() const { return FPageCount; }

    // Page geometry: 297 x 210 mm, 3508 x 2480 pixels at 300 pixels per inch.
    static constexpr int HORZSIZE = 297;
    static constexpr int VERTSIZE = 210;
    static constexpr int PHYSICALWIDTH = 3508;
    static constexpr int PHYSICALHEIGHT = 2480;
    static constexpr int PixelsPerInch = 300;

    // A design length (tenths of a millimetre) in page pixels.
    static int ToPixels(double ADesign);
    // A length of sheet pixels at APixelsPerInch in millimetres, rounded to the quarter.
    static double Millimetres(int APixels, int APixelsPerInch);

    // The drawings, on any painter whose device is a page of 3508 x 2480 pixels.
    void DrawInformationPage(QPainter& APainter, TAlbum& AAlbum);
    void DrawSheetPage(QPainter& APainter, TAlbum& AAlbum, TSheet& ASheet, bool AFront);

    TProduct* Product = nullptr;
    TLeafletFold* Fold = nullptr;

private:
    void AddPage(const std::function<void(QPainter&)>& ADraw, int AIndex);
    // The information page and the drawings of the album's first two sheets.
    void AddPages(TAlbum& AAlbum);

    std::unique_ptr<QPdfWriter> PDF;
    std::unique_ptr<QPainter> FPainter;
    QString FFileName;
    int FPageCount = 0;
};

// The file name of a product's sheet: the template's file name with the extension ".pdf", or the product's
// name with ".pdf" added when it has no template; characters that a file name cannot hold, or that would
// name another folder, are replaced.
QString ProductSheetFileName(TProduct& AProduct);
// Makes a name from catalogue text safe as a file name: separators, control characters and the characters
// ':*?"<>|' become "_", leading dots and blanks go; an empty result becomes "producto".
QString SanitizeFileName(const QString& AName);

// Writes the sheet of a product to AFileName: one variant for a product without folds (its default code),
// else one per fold, in the order of the product's folds, with the first of its codes of that fold (a fold
// without a code adds nothing). A failure removes the unfinished file and reaches the caller.
void WriteProductSheet(TProduct& AProduct, const QString& AFileName);

}  // namespace brv
