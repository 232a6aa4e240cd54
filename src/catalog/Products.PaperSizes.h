// Paper sizes: the printed formats of product variants, fixed or with a length that follows the photo, and
// a product's list of the sizes its enabled codes use.
//
// HORZSIZE is the print length and VERTSIZE the print width, in millimetres. ImageFillFlag 0 and 1 are
// fixed sizes; 2 makes the length follow the photo's proportions below the fixed side, 3 above it.
#pragma once

#include "catalog/Entities.h"

namespace brv {

class TProductPaperSize : public TNamedEntity {
public:
    enum : int { psfDefault = 1, psfSimilar = 2 };

    void Read(TDataSet& ADataSet) override;
    void Assign(const ICustomEntity* AObject) override;

    int HORZSIZE() const { return FHORZSIZE; }
    void SetHORZSIZE(int AValue) { FHORZSIZE = AValue; }
    int VERTSIZE() const { return FVERTSIZE; }
    void SetVERTSIZE(int AValue) { FVERTSIZE = AValue; }
    int PrintLength() const { return FHORZSIZE; }
    int PrintWidth() const { return FVERTSIZE; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    int ImageFillFlag() const { return FImageFillFlag; }
    int PrintAspectRatioPAR() const { return FPrintAspectRatioPAR; }
    void SetPrintAspectRatioPAR(int AValue) { FPrintAspectRatioPAR = AValue; }
    int SequenceNumber() const { return FSequenceNumber; }
    int Flags() const { return FFlags; }

    // The print's variable side in pixels for a photo of AWidth x AHeight: Width for a fixed size, else
    // the length the photo's proportions give, kept between 88.9 or 127 mm and 381, 457.2 or 762 mm.
    // Raises "Invalid ImageFillFlag <n>" for a fill flag above 3.
    int GetWidth(int AWidth, int AHeight) const;
    // The same in millimetres.
    int GetPrintLength(int AWidth, int AHeight) const;

private:
    int FHORZSIZE = 0;
    int FVERTSIZE = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FPixelsPerInch = 0;
    int FImageFillFlag = 0;
    int FPrintAspectRatioPAR = 0;
    int FSequenceNumber = 0;
    int FFlags = 0;
};

// The paper sizes used by a product's enabled local product codes (every size when the owner is not a
// product), by SequenceNumber.
class TProductPaperSizeList : public TEntityList<TProductPaperSize> {
public:
    using TEntityList::TEntityList;

    // Raise EArgumentOutOfRangeException on an empty list.
    TProductPaperSize* First();
    // The first size flagged as default, else the first; kept once found.
    TProductPaperSize* Default();
    using TEntityList::Locate;
    // The first size of that fill flag (0 counts as 1) and, for a fixed size, that print length.
    TProductPaperSize* Locate(int APrintLength, int APrintAspectRatioPAR, int AImageFillFlag);
    // The size itself when listed, else the first listed size of the same dimensions, fill flag and flag
    // bit 1; nullptr for none.
    TProductPaperSize* Similar(const TProductPaperSize* APaperSize);

protected:
    QString Filter(TSQLParams& AParams) const override;
    void Arrange(TItems& AItems) override;

private:
    std::atomic<TProductPaperSize*> FDefault{nullptr};
};

// The caption of a paper size: text 15668 for a free length without a length; otherwise its display text
// with "%1" and "%2" as its width (VERTSIZE) and length (HORZSIZE) in centimetres. The catalogue's name
// says which way round the customer reads the size: a print by its width and length ("Copia %1 x %2 cm"),
// a product laid out as a sheet by the sheet's width and height ("Puzzle %2 x %1 cm").
QString GetPaperSizeCaption(const TProductPaperSize* APaperSize);
// The same caption for a print or a sheet of this paper whose own width and length (millimetres) may
// differ from the paper's: a length that follows the photo, a sheet of a prints product.
QString GetPaperSizeCaption(const TProductPaperSize* APaperSize, int AWidth, int ALength);
// Expands the text keys of ATemplate, then puts AValue1 / 10 for "%1" and AValue2 / 10 for "%2", each with
// one decimal in the user's number format.
QString FormatPaperSizeCaption(const QString& ATemplate, int AValue1, int AValue2);
// What a text that starts with a product's name (a description, the window's title) says of its paper
// size: the caption without the words at its start that the name already says (a word, or the name has it
// in the plural), and nothing when the name says it all or the rest is only a size the name gives
// ("Fotolibro cuadrado 20x20" with "Cuadrado 20,0 x 20,0 cm"). So "Lienzo" with "Lienzo 40,0 x 30,0 cm"
// reads "40,0 x 30,0 cm".
QString PaperSizeAfterName(const QString& AName, const QString& ACaption);

}  // namespace brv
