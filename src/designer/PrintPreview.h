// Proof printing: the whole album on the user's own printer, eight sheets to a printed page laid out on an
// A4 portrait reference page (2100 × 2970 tenths of a millimetre), each sheet drawn small with its page
// numbers below it and the printed page's number at the foot. The dialog previews the printed pages one at
// a time and sends them all to the printer chosen in the print dialog (a PDF file where no printer is set
// up). It changes nothing in the album.
//
// TPrintPreview holds the layout and the drawing that the preview and the printer share; TPrintPreviewDlg
// is the window over it. Main thread only.
#pragma once

#include "designer/ZoomScheme.h"
#include "rtl/Types.h"
#include "skin/SkinForm.h"

#include <QImage>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;

namespace brv {

class TAlbum;
class TProduct;
class TSheet;

// Texts of the print preview, by their numbers in the text table.
enum : int {
    sidPreviewPageStart = 5748,
    sidPreviewPageSheet = 5749,
    sidPrintStart = 5750,
    sidPrintPage = 5751,
    sidPreviewPageNumber = 5752,
    sidPrintFooter = 5790,
};

// The picture of one sheet fitted into AWidth × AHeight pixels: the sheet drawn at the largest size that
// fits the place turned back to the sheet's own orientation, turned by its rotation, and centred on white.
QImage SheetPicture(TSheet& ASheet, int AWidth, int AHeight);

class TPrintPreview {
public:
    static constexpr int kReferenceWidth = 2100;
    static constexpr int kReferenceHeight = 2970;
    static constexpr int kPlaceWidth = 900;
    static constexpr int kPlaceHeight = 630;
    static constexpr int kCaptionHeight = 35;
    static constexpr int kSheetsPerPage = 8;
    // Top-left corners of the eight sheet places, in tenths of a millimetre of the reference page.
    static const std::array<TPoint, kSheetsPerPage>& PrintPos();

    void SetAlbum(TAlbum* AAlbum);
    TAlbum* Album() const { return FAlbum; }
    TProduct* Product() const { return FProduct; }
    void SetProduct(TProduct* AValue) { FProduct = AValue; }
    int PageCount() const { return FPageCount; }
    // The sheets that printed page APage holds.
    int SheetsOnPage(int APage) const;

    // Draws printed page APage on a target of AWidth × AHeight pixels. AProgress, when set, is told the
    // place (from 0) and the number of sheets on the page before each sheet.
    void DrawPlaces(QPainter& APainter, int APage, int AWidth, int AHeight,
                    const std::function<void(int APlace, int ACount)>& AProgress = {});
    // The footer of printed page APage, from 0: text 5790 with the page from 1 and the page count.
    QString FooterText(int APage) const;

    // Prints every printed page ACopies times, one after the other, on APrinter (which prints each page
    // once). AProgress is told the printed page (from 0) and the page count before each page. Nothing is
    // printed for an album without sheets.
    void Print(QPrinter& APrinter, int ACopies,
               const std::function<void(int APage, int ACount)>& AProgress = {});

private:
    TAlbum* FAlbum = nullptr;
    TProduct* FProduct = nullptr;
    int FPageCount = 0;
};

class TPrintPreviewDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TPrintPreviewDlg(QWidget* AParent = nullptr);

    void SetAlbum(TAlbum* AAlbum);
    void SetProduct(TProduct* AValue) { FPreview.SetProduct(AValue); }
    TPrintPreview& Preview() { return FPreview; }

    int PageIdx() const { return FPageIdx; }
    // Shows printed page APage, building its preview first when it is not built yet.
    void ShowPage(int APage);
    // The preview picture of a page; null until built.
    QImage PagePicture(int APage) const;
    void SetZoom(double AValue);
    // Asks for the printer through the print dialog (a PDF file in the projects folder when no printer is set
    // up) and prints the album; nothing when the dialog is cancelled.
    void PrintBtnClick();
    QString InfoText() const;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void SetBusy(bool ABusy);
    void ShowZoom();
    double IdealZoom() const;

    TPrintPreview FPreview;
    int FPageIdx = 0;
    std::vector<QImage> FBitmapList;
    TZoomScheme FZoom;
    QScrollArea* FScroll = nullptr;
    QLabel* FImage = nullptr;
    QWidget* FProgressPnl = nullptr;
    QLabel* FInfoLbl = nullptr;
    QProgressBar* FProgress = nullptr;
    QLineEdit* FPageNumber = nullptr;
    QSlider* FZoomTrackBar = nullptr;
    QLabel* FZoomLbl = nullptr;
    std::vector<QPushButton*> FBusyButtons;
    QPushButton* FPrintBtn = nullptr;
};

}  // namespace brv
