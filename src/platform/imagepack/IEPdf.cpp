/*
 * Streams a PDF to disk object by object, keeping in FOffsets the byte position of each object,
 * indexed by object number. The constructor writes the header, AddPage appends a picture, its
 * drawing commands and a page object, and Close adds the catalogue and page tree, whose numbers 1
 * and 2 are fixed beforehand so that pages can name their parent early. The cross-reference table
 * comes last, built from the collected offsets.
 */
#include "platform/imagepack/IEPdf.h"

#include "platform/imagepack/IEIO.h"
#include "rtl/Exceptions.h"

namespace brv {

namespace {

// Numbers as PDF writes them: no exponent, at most four decimals, no trailing zeros.
QByteArray Number(double AValue) {
    QByteArray text = QByteArray::number(AValue, 'f', 4);
    if (text.contains('.')) {
        // 595 gives "595.0000", which shrinks to "595." and then to "595"; 841.89 keeps its two
        // decimals.
        while (text.endsWith('0')) {
            text.chop(1);
        }
        if (text.endsWith('.')) {
            text.chop(1);
        }
    }
    return text;
}

}  // namespace

TIEPdfWriter::TIEPdfWriter(const QString& AFileName) : FFile(AFileName) {
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw EFCreateError(
            QStringLiteral("No se puede crear el archivo %1: %2").arg(AFileName, FFile.errorString()));
    }
    // The binary comment tells file transfers that the file holds binary data.
    Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Slot 0 stands for the free entry; slots 1 and 2 wait for Close to fill them.
    FOffsets.assign(3, 0);
}

TIEPdfWriter::~TIEPdfWriter() {
    if (!FClosed) {
        // An exception leaving a destructor would end the program.
        try {
            Close();
        } catch (...) {
        }
    }
}

void TIEPdfWriter::SetPaperSize(double AWidth, double AHeight) {
    FWidth = AWidth;
    FHeight = AHeight;
}

void TIEPdfWriter::Write(const QByteArray& ABytes) {
    if (FFile.write(ABytes) != ABytes.size()) {
        throw EWriteError(QStringLiteral("No se puede escribir el archivo %1: %2")
                              .arg(FFile.fileName(), FFile.errorString()));
    }
}

void TIEPdfWriter::BeginObject(int ANumber) {
    if (static_cast<int>(FOffsets.size()) <= ANumber) {
        FOffsets.resize(ANumber + 1, 0);
    }
    // Taken before the object's header is written, because the table must point at the object
    // number itself.
    FOffsets[ANumber] = FFile.pos();
    Write(QByteArray::number(ANumber) + " 0 obj\n");
}

void TIEPdfWriter::AddPage(const TIEBitmap& ABitmap, const TIOParams& AParams) {
    // The picture in memory first: a picture that cannot be encoded leaves the file as it was.
    TMemoryStream jpeg;
    TImageEnIO io(const_cast<TIEBitmap*>(&ABitmap));
    io.Params() = AParams;
    io.SaveToStream(jpeg, ioJPEG);
    const bool grey = ABitmap.PixelFormat() == ie8g || AParams.JPEG_ColorSpace == ioJPEG_GRAYLEV;
    const bool cmyk = AParams.JPEG_ColorSpace == ioJPEG_CMYK || AParams.JPEG_ColorSpace == ioJPEG_YCbCrK;

    const int image = NewObject();
    BeginObject(image);
    Write("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(ABitmap.Width()) + " /Height " +
          QByteArray::number(ABitmap.Height()) + " /ColorSpace " +
          (grey   ? QByteArray("/DeviceGray")
           : cmyk ? QByteArray("/DeviceCMYK")
                  : QByteArray("/DeviceRGB")) +
          " /BitsPerComponent 8 /Filter /DCTDecode /Length " + QByteArray::number(jpeg.Size()) +
          " >>\nstream\n");
    // Wraps the stream's memory without copying it, so jpeg has to outlive this write.
    Write(QByteArray::fromRawData(static_cast<const char*>(jpeg.Memory()),
                                  static_cast<qsizetype>(jpeg.Size())));
    Write("\nendstream\nendobj\n");

    // A PDF image fills a unit square, which the matrix scales to the page: "q 595 0 0 842 0 0 cm
    // /Im0 Do Q" by default.
    const QByteArray content = "q " + Number(FWidth) + " 0 0 " + Number(FHeight) + " 0 0 cm /Im0 Do Q\n";
    const int contents = NewObject();
    BeginObject(contents);
    Write("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
          "endstream\nendobj\n");

    const int page = NewObject();
    BeginObject(page);
    Write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(FWidth) + " " + Number(FHeight) +
          "] /Resources << /XObject << /Im0 " + QByteArray::number(image) + " 0 R >> >> /Contents " +
          QByteArray::number(contents) + " 0 R >>\nendobj\n");
    // Listed only once all its objects are written, so a page that failed midway stays out of the
    // page tree.
    FPages.push_back(page);
}

void TIEPdfWriter::Close() {
    if (FClosed) {
        return;
    }
    // Set before writing, so that the destructor does not try again after a failure here.
    FClosed = true;
    BeginObject(1);
    Write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    QByteArray kids;
    for (int page : FPages) {
        kids += QByteArray::number(page) + " 0 R ";
    }
    BeginObject(2);
    Write("<< /Type /Pages /Kids [ " + kids + "] /Count " + QByteArray::number(FPages.size()) +
          " >>\nendobj\n");
    const int64_t xref = FFile.pos();
    // Entries are exactly 20 bytes each: the first page's picture, right after the 15-byte header,
    // gives "0000000015 00000 n " and a line feed.
    QByteArray table = "xref\n0 " + QByteArray::number(FOffsets.size()) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < FOffsets.size(); ++i) {
        table += QByteArray::number(FOffsets[i]).rightJustified(10, '0') + " 00000 n \n";
    }
    Write(table);
    Write("trailer\n<< /Size " + QByteArray::number(FOffsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
          QByteArray::number(xref) + "\n%%EOF\n");
    // QFile buffers its writes, so a full disk may show only here.
    if (!FFile.flush()) {
        throw EWriteError(QStringLiteral("No se puede escribir el archivo %1").arg(FFile.fileName()));
    }
    FFile.close();
}

}  // namespace brv
