// The XML export of a project and its order, for an order taken to a shop on removable media: every sheet
// as a picture "Pict/NNNN.jpg" (".png" with transparency) and the document "Album.XML" (UTF-8 with a
// byte-order mark) describing the album, its sheets (barcode placeholders as data, not pixels), the order
// and its works, all in "tmp/CD-DVD" of the user data folder.
//
// The folder is emptied first. An export that fails or is stopped leaves neither the document nor any
// picture. Money is written exactly (up to four decimals); other decimals with six significant digits.
//
// Threads: as the order renderer (ZuvoRender.h): created suspended, Order and Album set before Start,
// OnProgress and OnFrame on the main thread through Synchronize, sheets drawn under the store's lock and
// their pictures written on writer threads.
#pragma once

#include "zuvo/SheetPicture.h"

namespace pugi {
class xml_node;
}

namespace brv {

// A decimal as the export writes it: "0"; rounded to ADigits significant digits with trailing zeros dropped;
// no digit before the point below 1 (".5"); below 0.01 or from 100,000,000 on a mantissa with one digit
// before the point and "E" with the exponent ("5E-3", "1.00000E8", whose digits are all kept).
QString XMLDecimalText(double AValue, int ADigits = 6);
// Money in the same form with every digit it has (12345.67 stays 12345.67).
QString XMLMoneyText(const TMoney& AValue);
// "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ" of the value's own clock time; only the date without a time of day.
QString XMLDateTimeText(TDateTime AValue);
// The text without the characters XML 1.0 cannot hold.
QString XMLText(const QString& AValue);

class TXMLRender : public TCustomOrderRender {
public:
    TXMLRender();
    ~TXMLRender() override;

    // "tmp/CD-DVD" of the user data folder.
    static QString ExportFolder();
    // Deletes the pictures of "Pict", the folder, and the document (any letter case); failures are ignored.
    static void Clear();

    // Also takes the order's first album work, whose type decides the photo-print colour rule.
    void SetOrder(TOrder* AValue) override;
    // The numbered pages exported so far (from -1) and the album's number of pages.
    int PageNumber() const { return FPageNumber; }
    int NumberOfPages() const { return FNumberOfPages; }

protected:
    void Execute() override;

private:
    struct TStopped {};

    void WriteAlbum(pugi::xml_node& ARoot);
    void WriteSheet(pugi::xml_node& ASheets, int AIndex);
    void WriteOrder(pugi::xml_node& ARoot);

    int FPageNumber = -1;
    QString FDataPath;
    int FFrameNumber = 0;
    TWork* FWork = nullptr;
};

}  // namespace brv
