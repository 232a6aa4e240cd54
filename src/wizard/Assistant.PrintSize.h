// The print lengths of a set of prints: how long each photo's print is on a paper size (a fixed length, or
// one that follows the photo's proportions), whether one length serves every photo, the hint shown for a
// paper size, its preview, and the samples of the border widths.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace brv {

// A paper size's values (lengths in tenths of a millimetre).
struct TPrintPaper {
    int PrintLength = 0;
    int PrintWidth = 0;
    // 0 or 1 a fixed length; 2 the length from the photo's proportions (shorter side across), 3 the same with
    // the longer side across.
    int ImageFillFlag = 0;
    int PrintAspectRatioPAR = 0;
};

// The print length of a photo of AWidth x AHeight pixels; the paper's length for a photo without a size.
int PrintLengthFor(const TPrintPaper& APaper, int AWidth, int AHeight);

struct TPrintLengthRange {
    int Length = 0;  // 0 when the photos get different lengths
    int Min = 0;
    int Max = 0;
};
// The length for all photos of ASizes (photos without a size are left out).
TPrintLengthRange PrintLengthRange(const TPrintPaper& APaper, const std::vector<QSize>& ASizes);

// The string-table id of the paper size's hint; 0 for none.
int PaperSizeHint(const TPrintPaper& APaper);

// Shown when one paper size gives the photos different lengths.
constexpr int kTextVariousLengths = 15705;

// The preview of a paper size: the part of a picture of APicture pixels that a print of AWidth x ALength
// shows (centred, as wide as the picture allows) and where it lies in a box of ABox pixels (as large as the
// box allows, centred). Empty rectangles for a degenerate size.
struct TPrintPreview {
    QRect Source;
    QRect Target;
};
TPrintPreview PrintPreviewRects(const QSize& APicture, int AWidth, int ALength, const QSize& ABox);

// The caption of a border width in tenths of a millimetre: ANoBorder for none, millimetres with one decimal
// when it is not a whole millimetre.
QString BorderSampleCaption(int ATenths, const QString& ANoBorder);
// The sample picture of a border width: a 150 x 25 light-brown strip with a black line of the width's
// thickness across its middle and the caption on top.
QImage BorderSample(int ATenths, const QString& ACaption);
// The line's thickness in pixels on a sample ASampleHeight high.
int BorderSampleLine(int ATenths, int ASampleHeight);

}  // namespace brv
