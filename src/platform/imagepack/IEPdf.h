// A PDF file of page pictures: each page shows one bitmap over the whole page, stored as a JPEG picture
// with the caller's JPEG parameters (the picture's bytes go into the file unchanged). Pages are written to
// the file as they are added, so that a long document never holds more than one page in memory.
#pragma once

#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIOParams.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace brv {

class TIEPdfWriter {
public:
    // Creates the file; EFCreateError when it cannot be created.
    explicit TIEPdfWriter(const QString& AFileName);
    // Closes the file when Close was not called (errors are not raised then).
    ~TIEPdfWriter();
    TIEPdfWriter(const TIEPdfWriter&) = delete;
    TIEPdfWriter& operator=(const TIEPdfWriter&) = delete;

    // The size of the pages added from now on, in points (1/72 inch).
    void SetPaperSize(double AWidth, double AHeight);
    // Appends a page showing ABitmap stretched over the whole page, encoded as JPEG with AParams (quality,
    // colour space, DCT method, chroma subsampling ...). EWriteError when the file cannot be written.
    void AddPage(const TIEBitmap& ABitmap, const TIOParams& AParams);
    // Writes the page tree, the cross-reference table and the trailer, and closes the file.
    void Close();
    int PageCount() const { return static_cast<int>(FPages.size()); }

private:
    // Starts object ANumber at the current position.
    void BeginObject(int ANumber);
    void Write(const QByteArray& ABytes);
    int NewObject() { return FNextObject++; }

    QFile FFile;
    bool FClosed = false;
    double FWidth = 595;
    double FHeight = 842;
    int FNextObject = 3;  // 1 is the catalogue, 2 the page tree
    std::vector<int64_t> FOffsets;
    std::vector<int> FPages;
};

}  // namespace brv
