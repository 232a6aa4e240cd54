/*
 * Exports an album and its order as one XML document with a folder of sheet pictures beside it.
 * Execute runs the steps in a fixed order: check the inputs, empty the export folder, write the
 * album with its sheets, write the order, wait for the picture writers, and save the document
 * last. The picture writers, the frame and page counters and the data path are shared between
 * these steps and set up anew by every Execute. A stop travels as TStopped and ends quietly, other
 * errors reach the caller, and both remove what was exported so far. The free XML… functions turn
 * numbers, money, dates and text into the form the document uses.
 */
#include "zuvo/XMLRender.h"

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.Styles.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "core/StorageLock.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace brv {

namespace {

// Execute writes the document under this name, and Clear deletes it in any letter case.
constexpr const char* kDocumentName = "Album.XML";

// The image pack's numbers of the pixel formats, as the export names them.
int PixelFormatNumber(TIEPixelFormat AFormat) {
    // A format without a case here is exported as 0 and does not fail the export.
    switch (AFormat) {
        case ie1g:
            return 1;
        case ie8g:
            return 3;
        case ie24RGB:
            return 5;
        case ieCMYK:
            return 7;
        case ie48RGB:
            return 8;
        case ie32RGB:
            return 10;
        default:
            return 0;
    }
}

// The text passes through XMLText first, so characters XML does not allow never reach the
// document; pugixml itself escapes markup such as & and <. The UTF-8 bytes are a temporary, which
// is enough because set copies them. An empty text still gives an element.
void Add(pugi::xml_node& ANode, const char* AName, const QString& AText) {
    ANode.append_child(AName).text().set(XMLText(AText).toUtf8().constData());
}

// A double passed to Add would convert to this overload without an error and lose its fraction, so
// decimals have to go through AddDecimal. A bool would come out as 1 or 0, not as the words
// AddBool writes.
void Add(pugi::xml_node& ANode, const char* AName, int AValue) {
    Add(ANode, AName, QString::number(AValue));
}

void AddBool(pugi::xml_node& ANode, const char* AName, bool AValue) {
    Add(ANode, AName, AValue ? QStringLiteral("True") : QStringLiteral("False"));
}

void AddColor(pugi::xml_node& ANode, const char* AName, TAlphaColor AValue) {
    // A dollar sign and eight upper-case hexadecimal digits, padded with zeros: 0x00FF10A0 becomes
    // "$00FF10A0".
    Add(ANode, AName, QStringLiteral("$%1").arg(AValue, 8, 16, QLatin1Char('0')).toUpper());
}

void AddMoney(pugi::xml_node& ANode, const char* AName, const TMoney& AValue) {
    Add(ANode, AName, XMLMoneyText(AValue));
}

void AddDecimal(pugi::xml_node& ANode, const char* AName, double AValue) {
    Add(ANode, AName, XMLDecimalText(AValue));
}

// "?" without pages; "Tapas" for covers (numbers below 0); "Página %d" or "Páginas %d-%d".
QString PageLabel(TSheet& ASheet) {
    TPageList* pages = ASheet.Pages();
    if (pages == nullptr || pages->Count() == 0) {
        return QStringLiteral("?");
    }
    // Only the first and last entries of the list count: pages 4, 5 and 6 read "Páginas 4-6". The
    // first one alone decides whether the sheet is a cover.
    const int first = pages->Get(0)->Number();
    const int last = pages->Get(pages->Count() - 1)->Number();
    if (first < 0) {
        return QStringLiteral("Tapas");
    }
    if (first == last) {
        return QStringLiteral("Página %1").arg(first);
    }
    return QStringLiteral("Páginas %1-%2").arg(first).arg(last);
}

void WriteBarcodeLayer(pugi::xml_node& ASheet, TBarCodeBox& ALayer) {
    pugi::xml_node layer = ASheet.append_child("Layer");
    layer.append_attribute("Type") = "BarCodeBox";
    // Has to stay ahead of the reads of Angle, Ratio, Space and the other plain fields, although
    // the value is written last. Moved down to its Add, those fields could be exported before they
    // are loaded.
    const QString value = ALayer.Value();  // loads the layer's plain fields
    Add(layer, "Name", ALayer.Name());
    Add(layer, "Left", ALayer.Left());
    Add(layer, "Top", ALayer.Top());
    Add(layer, "Right", ALayer.Right());
    Add(layer, "Bottom", ALayer.Bottom());
    Add(layer, "Rotation", ALayer.Rotation());
    AddColor(layer, "Color", ALayer.AlphaBackground);
    Add(layer, "Transparency", ALayer.Transparency());
    Add(layer, "RenderOperation", static_cast<int>(ALayer.RenderOperation()));
    Add(layer, "Angle", ALayer.Angle);
    Add(layer, "BandWidth", ALayer.BandWidth);
    Add(layer, "Barcode", static_cast<int>(ALayer.Barcode));
    AddBool(layer, "Checksum", ALayer.Checksum);
    AddColor(layer, "ColorBar", ALayer.AlphaColorBar);
    Add(layer, "LineWidth", ALayer.LineWidth);
    AddDecimal(layer, "Ratio", ALayer.Ratio);
    Add(layer, "Slope", static_cast<int>(ALayer.Slope));
    Add(layer, "XSpace", ALayer.Space.X);
    Add(layer, "YSpace", ALayer.Space.Y);
    AddBool(layer, "Transparent", ALayer.Transparent);
    Add(layer, "Value", value);
}

// Writes the common fields first, then the groups the dynamic type of the work calls for. Parent
// is not exported, so a frame work does not name the work it was copied from.
void WriteWork(pugi::xml_node& AList, const TWork& AWork) {
    // The element is named after the class without its "T", so a TGiftWork becomes "GiftWork". A
    // subclass that does not override ClassName would appear under the name of its base.
    pugi::xml_node node = AList.append_child(AWork.ClassName().mid(1).toLatin1().constData());
    Add(node, "WorkNumber", AWork.WorkNumber());
    Add(node, "LocalProductCode", AWork.LocalProductCode());
    Add(node, "LocalProductDescription", AWork.LocalProductDescription());
    Add(node, "WorkType", AWork.WorkType());
    Add(node, "Quantity", AWork.Quantity());
    AddMoney(node, "Price", AWork.Price());
    AddMoney(node, "TaxAmount", AWork.TaxAmount());
    // TaxType is a float, and 0.21 widened to double is about 0.20999999. Rounded to six
    // significant digits it is written as .21 again.
    AddDecimal(node, "TaxType", AWork.TaxType());
    Add(node, "PricingModifier", AWork.PricingModifier());
    Add(node, "CouponCode", AWork.CouponCode());
    Add(node, "CouponDescription", AWork.CouponDescription());
    if (const auto* album = dynamic_cast<const TCustomAlbumWork*>(&AWork)) {
        // The product is written even when none is chosen, as 0, while the cover, colour, canvas
        // frame and fold are left out when they are nil.
        Add(node, "Product", album->Product() != nullptr ? album->Product()->ID() : 0);
        if (album->Cover() != nullptr) {
            Add(node, "Cover", album->Cover()->ID());
        }
        if (album->Color() != nullptr) {
            Add(node, "Color", album->Color()->ID());
        }
        if (album->CanvasFrame() != nullptr) {
            Add(node, "CanvasFrame", album->CanvasFrame()->ID());
        }
        if (album->Fold() != nullptr) {
            Add(node, "Fold", album->Fold()->ID());
        }
        Add(node, "PaperSurface", album->PaperSurface());
        Add(node, "NumberOfPages", album->NumberOfPages());
    }
    // A separate chain from the album block above, because prints and photo books are album works
    // too and get both groups. A gift work matches none of these branches and ends with the album
    // fields.
    if (const auto* print = dynamic_cast<const TServicePrintWork*>(&AWork)) {
        Add(node, "PrintLength", print->PrintLength());
        Add(node, "PrintWidth", print->PrintWidth());
        Add(node, "PrintsRequested", print->PrintsRequested());
        Add(node, "ImageFillFlag", print->ImageFillFlag());
        Add(node, "PrintAspectRatioPAR", print->PrintAspectRatio());
    } else if (const auto* book = dynamic_cast<const TQuorvelWork*>(&AWork)) {
        Add(node, "Style", book->StyleID());
        Add(node, "QuantityMul", book->QuantityMul());
        // "Style" holds the id of the style row, and "StyleID" the number that row itself carries.
        // The second element is missing when the book has no style, no product, or a style its
        // product does not list.
        if (book->StyleID() != 0 && book->Product() != nullptr) {
            if (TProductStyle* style = book->Product()->Styles().Locate(book->StyleID())) {
                Add(node, "StyleID", style->StyleID());
            }
        }
        if (book->Cover() != nullptr) {
            Add(node, "CoverType", book->Cover()->CoverType());
        }
    } else if (const auto* packaging = dynamic_cast<const TPackagingWork*>(&AWork)) {
        Add(node, "RotationInstructions", packaging->Rotation());
    }
}

// Collects what pugixml writes.
class TByteWriter : public pugi::xml_writer {
public:
    // pugixml hands over the document in pieces, so each call appends to what is already there.
    void write(const void* AData, size_t ASize) override {
        Bytes.append(static_cast<const char*>(AData), static_cast<qsizetype>(ASize));
    }
    QByteArray Bytes;
};

}  // namespace

// Builds the text from the rounded digits and the decimal exponent. Small and large values get an
// exponent, the range between is written plainly, and a value below one has no zero before the
// point. With six digits 1234.5 stays "1234.5", 0.05 becomes ".05" and 0.00125 becomes "1.25E-3".
QString XMLDecimalText(double AValue, int ADigits) {
    // Infinity and NaN have no digits and exponent to take apart below, so they are written as
    // zero. A negative zero loses its sign here as well.
    if (AValue == 0 || !std::isfinite(AValue)) {
        return QStringLiteral("0");
    }
    const QString sign = AValue < 0 ? QStringLiteral("-") : QString();
    // "d.ddddde+XX": the digits rounded to ADigits significant ones, and the exponent.
    const QString scientific = QString::number(std::fabs(AValue), 'e', ADigits - 1);
    // The exponent is read from the rounded text, not computed from the value, because rounding
    // can raise it: 999999.7 at six digits is "1.00000e+06" and ends as "1000000".
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    const int exponent = scientific.mid(e + 1).toInt();
    QString digits = scientific.left(e);
    digits.remove(QLatin1Char('.'));
    // Handled before the trailing zeros are cut, so the large form keeps them: 250000000 at six
    // digits gives "2.50000E8".
    if (exponent >= 8) {
        return sign + digits.left(1) + QLatin1Char('.') + digits.mid(1) + QLatin1Char('E') +
               QString::number(exponent);
    }
    // At least one digit stays, since the branches below need a leading digit.
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) {
        digits.chop(1);
    }
    if (exponent < -2) {
        const QString fraction = digits.mid(1);
        return sign + digits.left(1) + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction) +
               QLatin1Char('E') + QString::number(exponent);
    }
    // Only exponents -1 and -2 get here. The zeros fill the places between the point and the first
    // digit: none for 0.5, giving ".5", and one for 0.05.
    if (exponent < 0) {
        return sign + QLatin1Char('.') + QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    // All digits lie before the point, so the cut zeros are put back: 1200 has the digits "12" and
    // exponent 3, and two zeros are added.
    if (digits.size() <= exponent + 1) {
        return sign + digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
    }
    return sign + digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
}

// Chooses the precision from the amount itself, because a fixed six digits would round larger
// sums: 12345678 would be written as 12345700. Trailing zeros of the stored integer are not
// significant and do not count.
QString XMLMoneyText(const TMoney& AValue) {
    // As many significant digits as the amount has (at least the six of every decimal).
    uint64_t count = AValue.Value < 0 ? uint64_t{0} - static_cast<uint64_t>(AValue.Value)
                                      : static_cast<uint64_t>(AValue.Value);
    // The magnitude is taken in unsigned arithmetic above because the most negative 64-bit value
    // has no positive counterpart. The zero test ends the loop, which would otherwise divide zero
    // forever.
    while (count != 0 && count % 10 == 0) {
        count /= 10;
    }
    const int digits = count == 0 ? 1 : static_cast<int>(QString::number(count).size());
    // Seventeen significant digits are enough to identify any double, so more would add nothing.
    return XMLDecimalText(AValue.ToDouble(), std::clamp(digits, 6, 17));
}

QString XMLDateTimeText(TDateTime AValue) {
    int year, month, day, hour, minute, second, millisecond;
    DecodeDateTime(AValue, year, month, day, hour, minute, second, millisecond);
    // A moment exactly at midnight cannot be told from a plain date and is written without a time.
    // One second past midnight already gives the long form, ending in "T00:00:01.000Z".
    if (hour == 0 && minute == 0 && second == 0 && millisecond == 0) {
        return QString::asprintf("%.4d-%.2d-%.2d", year, month, day);
    }
    return QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", year, month, day, hour, minute, second,
                             millisecond);
}

// Drops the characters XML 1.0 does not allow, such as most control characters, U+FFFE and U+FFFF.
// Without this a single stray control character in a customer's name would make the whole document
// unreadable to a strict parser.
QString XMLText(const QString& AValue) {
    QString result;
    result.reserve(AValue.size());
    for (qsizetype i = 0; i < AValue.size(); ++i) {
        const QChar c = AValue[i];
        // Surrogates are kept only as a complete pair. A lone half falls through to the range test
        // below, which leaves out D800 to DFFF, and is dropped.
        if (c.isHighSurrogate() && i + 1 < AValue.size() && AValue[i + 1].isLowSurrogate()) {
            result += c;  // a character beyond the first plane, allowed whole
            result += AValue[++i];
            continue;
        }
        const char16_t u = c.unicode();
        if (u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD)) {
            result += c;
        }
    }
    return result;
}

// ---- TXMLRender -----------------------------------------------------------------------------------------

TXMLRender::TXMLRender() = default;

TXMLRender::~TXMLRender() {
    // Has to happen in this destructor: once a base destructor runs, the overrides and members of
    // this class that a running export uses are already gone.
    StopAndWait();
}

// One fixed folder below the user data, so every export replaces the one before it.
QString TXMLRender::ExportFolder() {
    return QDir(UserDataFolder).filePath(QStringLiteral("tmp/CD-DVD"));
}

// Removes the pictures and the document but leaves other files in the export folder alone. A
// folder that does not exist simply lists no files, so this can be called at any time before or
// after an export.
void TXMLRender::Clear() {
    QDir folder(ExportFolder());
    QDir pictures(folder.filePath(QStringLiteral("Pict")));
    for (const QString& name : pictures.entryList(QDir::Files | QDir::Hidden)) {
        pictures.remove(name);
    }
    // Works only on an empty folder, so it has to follow the loop. A subfolder inside Pict would
    // keep Pict in place.
    folder.rmdir(QStringLiteral("Pict"));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (SameText(name, QLatin1String(kDocumentName))) {
            folder.remove(name);
        }
    }
}

// Remembers the first album work of the order, which WriteSheet asks whether the pictures are
// photo prints. FWork is reset first, so it stays nil for no order or for one without an album
// work and never points into the previous order.
void TXMLRender::SetOrder(TOrder* AValue) {
    TCustomOrderRender::SetOrder(AValue);
    FWork = nullptr;
    if (AValue == nullptr) {
        return;
    }
    for (TWork* work : AValue->Works()) {
        if (dynamic_cast<TCustomAlbumWork*>(work) != nullptr) {
            FWork = work;
            break;
        }
    }
}

void TXMLRender::Execute() {
    // Stands outside the try, so an exception from here does not run the cleanup and leaves the
    // files of an earlier export in place.
    CheckInputs();
    // The slash belongs to the path, because file names are appended to it directly.
    FDataPath = ExportFolder() + QLatin1Char('/');
    FFrameNumber = 0;
    FWriters = std::make_unique<TPictureWriters>();
    // The writers go before the files: one still at work could put a picture back into the folder
    // after Clear had emptied it.
    const auto discard = [this] {
        FWriters->Abandon();
        FWriters.reset();
        Clear();
    };
    try {
        pugi::xml_document document;
        pugi::xml_node declaration = document.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        pugi::xml_node root = document.append_child("Root");
        if (!QDir().mkpath(ExportFolder())) {
            throw EFCreateError(QStringLiteral("No se puede crear la carpeta \"%1\"").arg(ExportFolder()));
        }
        // Clear removes the Pict folder too, which is why it is created only after this call.
        Clear();
        if (!QDir().mkpath(FDataPath + QStringLiteral("Pict"))) {
            throw EFCreateError(QStringLiteral("No se puede crear la carpeta \"%1Pict\"").arg(FDataPath));
        }
        {
            // The braces end the lock right after the version is read. WriteAlbum takes its own.
            TStorageLock lock(*FStorage);
            Add(root, "FileVersion", FStorage->FileVersion());
        }
        Add(root, "SoftwareVersion", AppTitle);
        pugi::xml_node album = root.append_child("Album");
        WriteAlbum(album);
        pugi::xml_node order = root.append_child("Order");
        WriteOrder(order);
        FStage = {4, 0};
        // The document names the pictures, so it is saved only after the writers have been joined.
        // An exception from the join goes to the cleanup and no document is written.
        FWriters->Join();
        TByteWriter bytes;
        // Written to memory first, without indentation and with a byte order mark, so that the
        // file is saved from the finished bytes in one call.
        document.save(bytes, "", pugi::format_raw | pugi::format_write_bom, pugi::encoding_utf8);
        SaveFileDurably(FDataPath + QLatin1String(kDocumentName), bytes.Bytes.constData(),
                        bytes.Bytes.size());
        FWriters.reset();
    } catch (const TStopped&) {
        discard();  // a stopped export leaves nothing half done
    } catch (...) {
        discard();
        // Other failures go on to the caller after the cleanup, whereas a stop lets Execute return
        // normally.
        throw;
    }
}

void TXMLRender::WriteAlbum(pugi::xml_node& AAlbum) {
    int count = 0;
    {
        // Covers the album's own fields and the sheet count only. It is released before the loop,
        // so the storage is not held locked by this method while all the sheets are drawn.
        TStorageLock lock(*FStorage);
        TAlbum& a = *FAlbum;
        Add(AAlbum, "ID", a.ID());
        Add(AAlbum, "HORZSIZE", a.HORZSIZE());
        Add(AAlbum, "VERTSIZE", a.VERTSIZE());
        Add(AAlbum, "Width", a.Width());
        Add(AAlbum, "Height", a.Height());
        Add(AAlbum, "PixelsPerInch", a.PixelsPerInch());
        Add(AAlbum, "StyleID", a.StyleID());
        if (TSheet* cover = a.Cover()) {
            pugi::xml_node node = AAlbum.append_child("Cover");
            Add(node, "ID", a.CoverID());
            Add(node, "BackSize", a.BackSize());
            Add(node, "BleedLeft", cover->BleedLeft());
            Add(node, "BleedTop", cover->BleedTop());
            Add(node, "BleedRight", cover->BleedRight());
            Add(node, "BleedBottom", cover->BleedBottom());
        }
        const std::pair<const char*, int> options[] = {{"PaperSize", a.PaperSize()},
                                                       {"Color", a.ColorID()},
                                                       {"CanvasFrame", a.CanvasFrameID()},
                                                       {"Fold", a.FoldID()},
                                                       {"OptionA", a.OptionA()}};
        // An id of 0 means the option is not set, and its element is left out.
        for (const auto& [name, value] : options) {
            if (value != 0) {
                Add(AAlbum, name, value);
            }
        }
        Add(AAlbum, "NumberOfPages", a.NumberOfPages());
        // Kept for WriteSheet, which measures the progress against it.
        FNumberOfPages = a.NumberOfPages();
        count = a.Sheets()->Count();
    }
    // Restarts the page count for this export. DrawSheet receives the address of this counter, and
    // WriteSheet reads it afterwards for the progress.
    FPageNumber = -1;
    Progress(0);
    pugi::xml_node sheets = AAlbum.append_child("Sheets");
    for (int i = 0; i < count; ++i) {
        WriteSheet(sheets, i);
        // Tested after each sheet, so a stop also discards an export whose last sheet was just
        // written.
        if (Terminated()) {
            throw TStopped();
        }
    }
    Progress(100);
}

// Draws one sheet, queues its picture and describes it in the document. Picture and element are
// both made inside the callback handed to DrawSheet, so each Sheet element names a picture that
// has been given to the writers.
void TXMLRender::WriteSheet(pugi::xml_node& ASheets, int AIndex) {
    std::shared_ptr<TIEBitmap> bitmap;
    try {
        TRenderSheetOptions render;
        render.Variant = TSheetPictureVariant::Export;
        render.NumberedPages = &FPageNumber;
        bool enhancement = false;
        // The flag goes to DrawSheet and is also captured by reference, so the callback writes the
        // value it has at the moment of the call, not the false it starts with.
        bitmap = DrawSheet(AIndex, render, enhancement, [&](const std::shared_ptr<TIEBitmap>& ABitmap) {
            TSheet& sheet = *FSheet;
            FStage = {4, 0};
            // Frames count from 0 and files from 1, so the first picture is asked for as
            // Pict/0001.jpg. The bitmap also has a say in the final name, which is why ImageID is
            // taken from the result and not from this pattern.
            const QString fileName =
                PictureFileName(FDataPath + QString::asprintf("Pict/%.4d.jpg", FFrameNumber + 1), *ABitmap);
            pugi::xml_node node = ASheets.append_child("Sheet");
            Add(node, "ImageID", QStringLiteral("Pict/") + QFileInfo(fileName).fileName());
            TPictureOptions picture;
            picture.Variant = TSheetPictureVariant::Export;
            picture.Rotation = sheet.Rotation();
            picture.PixelsPerInch = FAlbum->PixelsPerInch();
            // Without an album work in the order the picture is not treated as a photo print.
            picture.PhotoPrint = FWork != nullptr && IsPhotoPrint(FWork->WorkType(), FAlbum->VERTSIZE());
            // The writer shares ownership of the bitmap, which is still needed by Frame at the end
            // of this method.
            FWriters->Add(ABitmap, fileName, picture);
            ++FFrameNumber;
            Add(node, "Width", sheet.Width());
            Add(node, "Height", sheet.Height());
            Add(node, "PixelFormat", PixelFormatNumber(sheet.PixelFormat()));
            Add(node, "BleedLeft", sheet.BleedLeft());
            Add(node, "BleedTop", sheet.BleedTop());
            Add(node, "BleedRight", sheet.BleedRight());
            Add(node, "BleedBottom", sheet.BleedBottom());
            Add(node, "Rotation", sheet.Rotation());
            Add(node, "QuantityRequested", sheet.QuantityRequested());
            Add(node, "ImageFillFlag", sheet.ImageFillFlag());
            Add(node, "PrintAspectRatioPAR", sheet.PrintAspectRatioPAR());
            Add(node, "PageNumbers", PageLabel(sheet));
            Add(node, "RequestImageEnhancement", enhancement ? 1 : 0);
            TLayerList* layers = sheet.Layers();
            for (int i = 0; layers != nullptr && i < layers->Count(); ++i) {
                auto* barcode = dynamic_cast<TBarCodeBox*>(layers->Get(i));
                // Only barcode boxes that have a name are described as layers; other layers get no
                // element of their own.
                if (barcode != nullptr && barcode->IsNamed()) {
                    WriteBarcodeLayer(node, *barcode);
                }
            }
        });
        // DrawSheet returning no bitmap counts as a stop, not as an error, and so is not logged.
        if (bitmap == nullptr) {
            throw TStopped();
        }
        FreeStoreData();
    } catch (const TStopped&) {
        // Passed on ahead of the general handler, so that a stop leaves no entry in the log.
        throw;
    } catch (...) {
        WriteLog(ExceptionMessage(std::current_exception()), 3);
        FStage.LogFailure();
        throw;
    }
    FStage = {6, 0};
    // The counter starts at -1 and an album may report no pages, hence the lower bound on the
    // divisor and the clamp. Page 6 of 24 gives 25.
    Progress(std::clamp(MulDiv(100, FPageNumber, std::max(FNumberOfPages, 1)), 0, 100));
    Frame(*bitmap);
}

// Writes the order's fields, then its two lists of works in their own order. The address lines go
// out one by one as stored and are not joined.
void TXMLRender::WriteOrder(pugi::xml_node& AOrder) {
    const TOrder& o = *FOrder;
    Add(AOrder, "DealerNumber", o.DealerNumber());
    Add(AOrder, "DealerName", o.DealerName());
    Add(AOrder, "EnvelopeNumber", o.EnvelopeNumber());
    Add(AOrder, "CreationDateAndTime", XMLDateTimeText(o.CreationDateAndTime()));
    Add(AOrder, "CustomerLanguage", o.CustomerLanguage());
    Add(AOrder, "CustomerNumberPhotofinisher", o.CustomerNumberPhotofinisher());
    Add(AOrder, "CustomerFirstName", o.CustomerFirstName());
    Add(AOrder, "CustomerLastName", o.CustomerLastName());
    Add(AOrder, "CustomerAddressLine1", o.CustomerAddressLine1());
    Add(AOrder, "CustomerAddressLine2", o.CustomerAddressLine2());
    Add(AOrder, "CustomerAddressLine3", o.CustomerAddressLine3());
    Add(AOrder, "CustomerCity", o.CustomerCity());
    Add(AOrder, "CustomerStateorProvince", o.CustomerStateorProvince());
    Add(AOrder, "CustomerPostalCode", o.CustomerPostalCode());
    Add(AOrder, "CustomerCountryCode", o.CustomerCountryCode());
    Add(AOrder, "CustomerTelephoneNumber", o.CustomerTelephoneNumber());
    Add(AOrder, "CustomerEmailAddress", o.CustomerEmailAddress());
    Add(AOrder, "CustomerTaxID", o.CustomerTaxID());
    AddMoney(AOrder, "HandlingCharge", o.HandlingCharge());
    Add(AOrder, "CouponCode", o.CouponCode());
    Add(AOrder, "CouponDescription", o.CouponDescription());
    Add(AOrder, "PricingModifier", o.PricingModifier());
    AddMoney(AOrder, "Price", o.Price());
    Add(AOrder, "PriceCurrency", o.PriceCurrency());
    AddMoney(AOrder, "TaxAmount", o.TaxAmount());
    Add(AOrder, "TaxDescription", o.TaxDescription());
    AddBool(AOrder, "TaxIncludedFlag", o.TaxIncludedFlag());
    AddDecimal(AOrder, "TaxType", o.TaxType());
    Add(AOrder, "WorkNumbersAssigned", o.WorkNumbersAssigned());
    Add(AOrder, "ProcessPriority", o.ProcessPriority());
    pugi::xml_node works = AOrder.append_child("Works");
    for (const TWork* work : o.Works()) {
        WriteWork(works, *work);
    }
    // Frame works use the same elements as the works above, so only the enclosing list tells them
    // apart.
    pugi::xml_node frameWorks = AOrder.append_child("FrameWorks");
    for (const TWork* work : o.FrameWorks()) {
        WriteWork(frameWorks, *work);
    }
}

}  // namespace brv
