/*
 * Edits the properties of an album, a sheet, a page and a layer by way of string-keyed maps of
 * texts, checks and list indexes, which TLayerInfo holds and TLayerInfoDlg shows. The fill methods
 * copy model values into the maps; the apply methods parse the maps first and write to the model
 * afterwards. In the dialog a command goes through Run: the widgets are read into the maps, the
 * command works on maps and model, then the widgets are filled again. A registered widget's object
 * name is its map key, so field tables, fill code, read code and dialog must agree on the names.
 */
#include "designer/LayerInfo.h"
#include "designer/ProductTemplateTool.h"

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.FrameBoxMask.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.ProductMaskBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "calendar/Album.Layers.Calendar.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"
#include "rtl/AlphaColorText.h"
#include "skin/SkinForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <tuple>
#include <vector>

namespace brv {

namespace {

// One whole-number field of a model object: its control name, how it is read and written.
template <class T>
struct TIntField {
    // Key of the field in Texts and object name of its edit in the dialog; changing it in one
    // place alone cuts the link between the two.
    const char* Name;
    // Points to a getter that is not const, which is why FillFields takes its object by non-const
    // reference.
    int (T::*Get)();
    void (T::*Set)(int);
};

// The order of the rows carries meaning: ApplyAlbum checks rows 3, 4 and 5 by position, and the
// dialog pairs the rows with a parallel array of labels. A row added or moved here has to be
// followed in both places.
const std::vector<TIntField<TAlbum>>& AlbumFields() {
    static const std::vector<TIntField<TAlbum>> fields = {
        {"ID", &TAlbum::ID, &TAlbum::SetID},
        {"HORZSIZE", &TAlbum::HORZSIZE, &TAlbum::SetHORZSIZE},
        {"VERTSIZE", &TAlbum::VERTSIZE, &TAlbum::SetVERTSIZE},
        {"LOGPIXELSX", &TAlbum::PixelsPerInch, &TAlbum::SetPixelsPerInch},
        {"PHYSICALWIDTH", &TAlbum::Width, &TAlbum::SetWidth},
        {"PHYSICALHEIGHT", &TAlbum::Height, &TAlbum::SetHeight},
        {"PageNumberFirst", &TAlbum::PageNumberFirst, &TAlbum::SetPageNumberFirst},
        {"PageNumberLast", &TAlbum::PageNumberLast, &TAlbum::SetPageNumberLast},
        {"NumberOfPagesMin", &TAlbum::NumberOfPagesMin, &TAlbum::SetNumberOfPagesMin},
        {"NumberOfPagesMax", &TAlbum::NumberOfPagesMax, &TAlbum::SetNumberOfPagesMax},
        {"NumberOfPagesMul", &TAlbum::NumberOfPagesMul, &TAlbum::SetNumberOfPagesMul},
        {"StyleID", &TAlbum::StyleID, &TAlbum::SetStyleID},
        {"RequestImageEnhancement", &TAlbum::RequestImageEnhancement, &TAlbum::SetRequestImageEnhancement},
        {"CoverID", &TAlbum::CoverID, &TAlbum::SetCoverID},
        {"ColorID", &TAlbum::ColorID, &TAlbum::SetColorID},
        {"CanvasFrameID", &TAlbum::CanvasFrameID, &TAlbum::SetCanvasFrameID},
        {"FoldID", &TAlbum::FoldID, &TAlbum::SetFoldID},
        {"PaperSize", &TAlbum::PaperSize, &TAlbum::SetPaperSize},
        // The stored count only: no page is added or removed.
        {"NumberOfPages", &TAlbum::NumberOfPages, &TAlbum::StoreNumberOfPages},
        {"PaperSurface", &TAlbum::PaperSurface, &TAlbum::SetPaperSurface},
        {"OptionA", &TAlbum::OptionA, &TAlbum::SetOptionA},
        {"BackSizeField", &TAlbum::BackSize, &TAlbum::SetBackSize},
    };
    return fields;
}

// Rows 0 and 1 have to stay the width and the height, because ApplySheet checks them by position;
// the dialog's sheetLabels follow the same order.
const std::vector<TIntField<TSheet>>& SheetFields() {
    static const std::vector<TIntField<TSheet>> fields = {
        {"SheetWidth", &TSheet::Width, &TSheet::SetWidth},
        {"SheetHeight", &TSheet::Height, &TSheet::SetHeight},
        {"BleedLeft", &TSheet::BleedLeft, &TSheet::SetBleedLeft},
        {"BleedTop", &TSheet::BleedTop, &TSheet::SetBleedTop},
        {"BleedRight", &TSheet::BleedRight, &TSheet::SetBleedRight},
        {"BleedBottom", &TSheet::BleedBottom, &TSheet::SetBleedBottom},
        {"SheetRotation", &TSheet::Rotation, &TSheet::SetRotation},
        {"ImageFillFlag", &TSheet::ImageFillFlag, &TSheet::SetImageFillFlag},
        {"PrintAspectRatio", &TSheet::PrintAspectRatioPAR, &TSheet::SetPrintAspectRatioPAR},
    };
    return fields;
}

// The dialog's pageLabels array runs parallel to these rows, so both change together.
const std::vector<TIntField<TPage>>& PageFields() {
    static const std::vector<TIntField<TPage>> fields = {
        {"PageNumber", &TPage::Number, &TPage::SetNumber},
        {"PageLeft", &TPage::Left, &TPage::SetLeft},
        {"PageTop", &TPage::Top, &TPage::SetTop},
        {"PageRight", &TPage::Right, &TPage::SetRight},
        {"PageBottom", &TPage::Bottom, &TPage::SetBottom},
        {"PageCategory", &TPage::Category, &TPage::SetCategory},
    };
    return fields;
}

// The setters run in this order: the four edges, then width and height, then transparency and
// rotation. The same box is described twice, by edges and by size, so a reordering can change
// which of two conflicting inputs has the last word.
const std::vector<TIntField<TLayer>>& LayerFields() {
    static const std::vector<TIntField<TLayer>> fields = {
        {"LayerLeft", &TLayer::Left, &TLayer::SetLeft},
        {"LayerTop", &TLayer::Top, &TLayer::SetTop},
        {"LayerRight", &TLayer::Right, &TLayer::SetRight},
        {"LayerBottom", &TLayer::Bottom, &TLayer::SetBottom},
        {"LayerWidth", &TLayer::Width, &TLayer::SetWidth},
        {"LayerHeight", &TLayer::Height, &TLayer::SetHeight},
        {"Transparency", &TLayer::Transparency, &TLayer::SetTransparency},
        {"Rotation", &TLayer::Rotation, &TLayer::SetRotation},
    };
    return fields;
}

// The last row has a special place: the dialog makes plain edits for the rows before it and an
// editable list of angles for this one. Its accessors belong to TLayer, which works because a
// pointer to a base class member converts to one of the derived class.
const std::vector<TIntField<TFrameBox>>& FrameBoxFields() {
    static const std::vector<TIntField<TFrameBox>> fields = {
        {"Margin", &TFrameBox::Border, &TFrameBox::SetBorder},
        {"FrameBoxImageFillFlag", &TFrameBox::ImageFillFlag, &TFrameBox::SetImageFillFlag},
        {"Red", &TFrameBox::Red, &TFrameBox::SetRed},
        {"Green", &TFrameBox::Green, &TFrameBox::SetGreen},
        {"Blue", &TFrameBox::Blue, &TFrameBox::SetBlue},
        {"Contrast", &TFrameBox::Contrast, &TFrameBox::SetContrast},
        {"Saturation", &TFrameBox::Saturation, &TFrameBox::SetSaturation},
        // Written after the common part: for a photo box this field decides the rotation.
        {"ImageRotation", &TLayer::Rotation, &TLayer::SetRotation},
    };
    return fields;
}

// The layer flags behind the check boxes of the layer panel.
const std::vector<std::pair<const char*, TLayerFlags>>& LayerChecks() {
    // The dialog's checkLabels array is matched to these pairs by position, while fill and apply
    // go by the name.
    static const std::vector<std::pair<const char*, TLayerFlags>> checks = {
        {"LockedChk", lyLocked},
        {"InvalidContentChk", lyInvalidContent},
        {"SelectableChk", lySelectable},
        {"MovableChk", lyMovable},
        {"ResizableChk", lyResizable},
        {"VisibleChk", lyVisible},
        {"BackgroundChk", lyBackground},
        {"StayOnTopChk", lyStayOnTop},
        {"StayOnBottomChk", lyStayOnBottom},
        {"MaskChk", lyMask},
    };
    return checks;
}

// The values read from a panel's fields, checked before any is written.
template <class T>
std::vector<int> ReadFields(const QMap<QString, QString>& ATexts, const std::vector<TIntField<T>>& AFields) {
    // The result is parallel to AFields: values[i] belongs to AFields[i]. A missing key gives an
    // empty text, which StrToInt refuses like any other text that is not a whole number, so the
    // caller gets either a complete list or an exception.
    std::vector<int> values;
    for (const auto& field : AFields) {
        values.push_back(StrToInt(ATexts.value(QString::fromLatin1(field.Name))));
    }
    return values;
}

// Expects AValues from ReadFields with the same table, as it indexes both lists together without
// comparing their lengths. T and O are separate parameters, so a table of a base class can also
// serve a derived object.
template <class T, class O>
void WriteFields(O& AObject, const std::vector<TIntField<T>>& AFields, const std::vector<int>& AValues) {
    for (size_t i = 0; i < AFields.size(); ++i) {
        (AObject.*AFields[i].Set)(AValues[i]);
    }
}

// The counterpart of WriteFields: it touches just the keys named in the table and leaves the other
// entries of the map as they are.
template <class T, class O>
void FillFields(QMap<QString, QString>& ATexts, O& AObject, const std::vector<TIntField<T>>& AFields) {
    for (const auto& field : AFields) {
        ATexts[QString::fromLatin1(field.Name)] = QString::number((AObject.*field.Get)());
    }
}

// Colours are written in the alpha colour notation (AlphaColorToText) and read back from a name ("White",
// "clWhite", "claWhite"), "#" and 6 or 8 hexadecimal digits, or a number (decimal, "$" or "0x" hexadecimal,
// taken as written); an empty text is 0.
TAlphaColor ParseColor(const QString& AText) {
    const QString text = AText.trimmed();
    // An empty text has to be dealt with before text[0] is read below.
    if (text.isEmpty()) {
        return 0;
    }
    const QChar first = text[0];
    // The digit test also catches the "0x" form, since it begins with 0. The text "255" or "$FF"
    // goes to StrToInt and gives 255, while "#FF0000" or "White" falls through to ReadAlphaColor.
    if (first.isDigit() || first == QLatin1Char('$') || first == QLatin1Char('-') ||
        first == QLatin1Char('+')) {
        return static_cast<TAlphaColor>(StrToInt(text));
    }
    return ReadAlphaColor(text);
}

// The items of the barcode box's lists: the symbologies by their number, the slopes and an empty last item.
const QStringList& BarcodeNames() {
    // The position is the stored symbology number, counted from 0: "11" is 0, "39" is 4 and
    // "EAN13" is 10. Inserting or sorting entries would change the meaning of the numbers in
    // existing layers.
    static const QStringList names = {
        QStringLiteral("11"),      QStringLiteral("128A"),    QStringLiteral("128B"),
        QStringLiteral("128C"),    QStringLiteral("39"),      QStringLiteral("39X"),
        QStringLiteral("93"),      QStringLiteral("93X"),     QStringLiteral("Codabar"),
        QStringLiteral("Custom"),  QStringLiteral("EAN13"),   QStringLiteral("EAN8"),
        QStringLiteral("Ind2of5"), QStringLiteral("Int2of5"), QStringLiteral("ISBN"),
        QStringLiteral("ISSN"),    QStringLiteral("MSI"),     QStringLiteral("OPC"),
        QStringLiteral("Plessey"), QStringLiteral("PostNet"), QStringLiteral("RM4SCC"),
        QStringLiteral("Std2of5"), QStringLiteral("Supp2"),   QStringLiteral("Supp5"),
        QStringLiteral("UPC"),     QStringLiteral("UPCA"),    QStringLiteral("UPCE")};
    return names;
}

// Positions 0 to 4 are the slopes and position 5 is the empty item. Filling accepts all six
// positions, but ReadKind writes back just the first five.
const QStringList& SlopeNames() {
    static const QStringList names = {QStringLiteral("None"),   QStringLiteral("Full"),
                                      QStringLiteral("Half"),   QStringLiteral("Quarter"),
                                      QStringLiteral("Eighth"), QString()};
    return names;
}

// Gives the position in the dialog's two-item list "Color", "B&W", or -1 for a format the list
// doesn't offer. The apply methods write nothing for -1, so such a format survives an Apply.
int PixelFormatItem(TIEPixelFormat AFormat) {
    return AFormat == ie24RGB ? 0 : AFormat == ie8g ? 1 : -1;
}

// Called between reading and writing, so that a zero or negative size raises while the model still
// has its old values.
void CheckPositive(int AValue, const char* AName) {
    if (AValue <= 0) {
        throw EConvertError(QStringLiteral("%1 debe ser mayor que 0").arg(QString::fromLatin1(AName)));
    }
}

}  // namespace

// Places the whole picture so that its part ARect covers the largest area of the same proportions
// that fits the sheet from its top left corner. ARect must have a width and height above 0, as
// both are divisors; AssignProductMask refuses an empty one before calling.
TRect ProductMaskRect(const TSize& APicture, const TRect& ARect, int ASheetWidth, int ASheetHeight) {
    int width = ASheetWidth;
    // Takes the full sheet width first. With ARect (100, 50)-(500, 350), which is 400 x 300, and a
    // sheet of 800 x 800, the height becomes 800 * 300 / 400 = 600, which fits.
    int height = MulDiv(width, ARect.Height(), ARect.Width());
    // When the sheet is too low for that, the height decides instead: on a sheet of 800 x 300 the
    // height is cut to 300 and the width becomes 300 * 400 / 300 = 400.
    if (height > ASheetHeight) {
        height = ASheetHeight;
        width = MulDiv(height, ARect.Width(), ARect.Height());
    }
    // Scales the offset and the size of the picture by the same factors. In the 800 x 800 example
    // the factor is 2, so a picture of 600 x 450 gets left -200, top -100, width 1200 and height
    // 900, and the corner (100, 50) of ARect lands on (0, 0).
    return Bounds(MulDiv(-ARect.Left, width, ARect.Width()), MulDiv(-ARect.Top, height, ARect.Height()),
                  MulDiv(APicture.cx, width, ARect.Width()), MulDiv(APicture.cy, height, ARect.Height()));
}

// Runs AFill with FLocked set. LayerChanged and RequestImageEnhancementLeft return at once while
// it is set, so filling the maps can't be taken for an edit by the user and written back.
template <class F>
void TLayerInfo::Guarded(F AFill) {
    FLocked = true;
    // The destructor clears the flag, which also happens when AFill throws. The flag is a plain
    // bool and not a count: the end of an inner Guarded clears it for the outer one as well, so a
    // nested fill belongs at the end of the outer action.
    struct TUnlock {
        bool& Locked;
        ~TUnlock() { Locked = false; }
    } unlock{FLocked};
    AFill();
}

void TLayerInfo::SetAlbum(TAlbum* AValue) {
    Guarded([&] {
        // Setting the same album again leaves the texts alone, so values typed but not yet applied
        // aren't overwritten in the map. FillAlbum is the way to force a fresh read.
        if (AValue != FAlbum) {
            FAlbum = AValue;
            FillAlbum();
        }
    });
}

// A new sheet also changes the page: FillSheet drops the current page and selects the first page
// of the new sheet.
void TLayerInfo::SetSheet(TSheet* AValue) {
    Guarded([&] {
        if (AValue != FSheet) {
            FSheet = AValue;
            FillSheet();
        }
    });
}

// Unlike the album, sheet and layer setters, this one fills again even for the page already set,
// so choosing the current page in the list reloads its stored values.
void TLayerInfo::SetPage(TPage* AValue) {
    Guarded([&] {
        FPage = AValue;
        FillPage();
    });
}

// With null the texts of the previous layer stay in the map; the dialog disables the layer panel
// then, and LayerChanged returns early.
void TLayerInfo::SetLayer(TLayer* AValue) {
    Guarded([&] {
        if (AValue != FLayer) {
            FLayer = AValue;
            FillLayer();
        }
    });
}

// Changes the list that the chooser and the previous and next commands walk through. The current
// layer stays, even when it isn't in the new list; LayerIndex then gives -1.
void TLayerInfo::SetLayers(TLayerList* AValue) {
    Guarded([&] { FLayers = AValue; });
}

// Reads the stored values again and replaces unapplied texts of the album's fields. The mask file
// and its four edges aren't in the table and keep their texts.
void TLayerInfo::FillAlbum() {
    if (FAlbum == nullptr) {
        return;
    }
    Guarded([&] { FillFields(Texts, *FAlbum, AlbumFields()); });
}

void TLayerInfo::FillSheet() {
    Guarded([&] {
        // Cleared before the null test, so that no page of the former sheet stays selected when
        // the sheet is null or has no pages.
        FPage = nullptr;
        if (FSheet == nullptr) {
            return;
        }
        FillFields(Texts, *FSheet, SheetFields());
        SheetPixelFormat = PixelFormatItem(FSheet->PixelFormat());
        Texts[QStringLiteral("SheetColor")] = AlphaColorToText(FSheet->AlphaColor());
        // The three check boxes are the bits 1, 2 and 4 of the sheet's flags; ApplySheet puts them
        // together again with the same values.
        Checks[QStringLiteral("SheetBackgroundChk")] = (FSheet->Flags() & 1) != 0;
        Checks[QStringLiteral("SheetMoveChk")] = (FSheet->Flags() & 2) != 0;
        Checks[QStringLiteral("SheetDeleteChk")] = (FSheet->Flags() & 4) != 0;
        TPageList* pages = FSheet->Pages();
        // Set directly and not through SetPage; the FillPage that follows returns early when there
        // is no page, leaving the old page texts in the map.
        FPage = pages != nullptr && pages->Count() > 0 ? pages->Get(0) : nullptr;
        FillPage();
    });
}

void TLayerInfo::FillPage() {
    if (FPage == nullptr) {
        return;
    }
    Guarded([&] {
        FillFields(Texts, *FPage, PageFields());
        PagePixelFormat = PixelFormatItem(FPage->ColorSpace());
    });
}

// Copies the common part first and then the part of the layer's class through FillKind. The file
// loading methods call it as well, because they change the layer behind the map and the next Apply
// would otherwise write the old texts back.
void TLayerInfo::FillLayer() {
    if (FLayer == nullptr) {
        return;
    }
    Guarded([&] {
        Texts[QStringLiteral("LayerName")] = FLayer->Name();
        FillFields(Texts, *FLayer, LayerFields());
        for (const auto& [name, flag] : LayerChecks()) {
            Checks[QString::fromLatin1(name)] = (FLayer->Flags() & flag) != 0;
        }
        Texts[QStringLiteral("ColorBtn")] = AlphaColorToText(FLayer->AlphaColor());
        FillKind();
    });
}

void TLayerInfo::ApplyAlbum() {
    if (FAlbum == nullptr) {
        return;
    }
    // Parses the complete table before the first setter runs, so one bad number leaves the album
    // wholly unchanged.
    const std::vector<int> values = ReadFields(Texts, AlbumFields());
    // The indexes are positions in AlbumFields: 3 is the LOGPIXELSX row, 4 PHYSICALWIDTH and 5
    // PHYSICALHEIGHT.
    CheckPositive(values[3], "PixelsPerInch");
    CheckPositive(values[4], "PHYSICALWIDTH");
    CheckPositive(values[5], "PHYSICALHEIGHT");
    WriteFields(*FAlbum, AlbumFields(), values);
    // Does nothing unless a mask file and all four edges are filled in. It runs last, so an error
    // it raises comes when the album's own values are already written.
    AssignProductMask();
}

// Copies a catalogue product into the texts and not into the album; the album changes when
// ApplyAlbum is run afterwards.
void TLayerInfo::LoadProduct() {
    if (FAlbum == nullptr) {
        return;
    }
    // Uses the ID as typed in the field, which can differ from the ID the album has.
    const int id = StrToInt(Texts.value(QStringLiteral("ID")));
    // A missing catalogue is treated like an unknown ID, so both end in the same message and leave
    // the texts untouched.
    TProduct* product = CatalogueManager != nullptr ? CatalogueManager->Find<TProduct>(id) : nullptr;
    if (product == nullptr) {
        throw EConvertError(Format(QStringLiteral("No hay ningún producto con el ID %d"), {id}));
    }
    Guarded([&] {
        // The product's numbers are collected under the key names of AlbumFields, so that
        // ApplyAlbum can read them back like typed input.
        const std::pair<const char*, int> values[] = {
            {"ID", product->ID()},
            {"HORZSIZE", product->HORZSIZE()},
            {"VERTSIZE", product->VERTSIZE()},
            {"LOGPIXELSX", product->PixelsPerInch()},
            {"PHYSICALWIDTH", product->Width()},
            {"PHYSICALHEIGHT", product->Height()},
            {"PageNumberFirst", product->PageNumberFirst()},
            {"PageNumberLast", product->PageNumberLast()},
            {"NumberOfPagesMin", product->NumberOfPagesMin()},
            {"NumberOfPagesMax", product->NumberOfPagesMax()},
            {"NumberOfPagesMul", product->NumberOfPagesMul()},
        };
        for (const auto& [name, value] : values) {
            Texts[QString::fromLatin1(name)] = QString::number(value);
        }
        // The options are the product's defaults again; OptionA and the back size keep their text.
        for (const char* name : {"CoverID", "ColorID", "CanvasFrameID", "FoldID", "PaperSize",
                                 "NumberOfPages", "PaperSurface", "StyleID", "RequestImageEnhancement"}) {
            Texts[QString::fromLatin1(name)] = QStringLiteral("0");
        }
    });
}

void TLayerInfo::ApplySheet() {
    if (FSheet == nullptr) {
        return;
    }
    // Numbers, size checks and colour all come before the first write, because each of them can
    // raise; after a failure the sheet is as it was.
    const std::vector<int> values = ReadFields(Texts, SheetFields());
    CheckPositive(values[0], "Width");
    CheckPositive(values[1], "Height");
    const TAlphaColor color = ParseColor(Texts.value(QStringLiteral("SheetColor")));
    WriteFields(*FSheet, SheetFields(), values);
    // A format outside the two the box offers stays as it is.
    if (SheetPixelFormat == 0 || SheetPixelFormat == 1) {
        FSheet->SetPixelFormat(SheetPixelFormat == 0 ? ie24RGB : ie8g);
    }
    FSheet->SetAlphaColor(color);
    // Clears the three low bits and keeps the others, so flags without a check box survive. With
    // flags 13 and just the Move box checked, 13 & ~7 gives 8 and adding 2 gives 10.
    TSheetFlags flags = FSheet->Flags() & ~TSheetFlags(7);
    flags |= Checks.value(QStringLiteral("SheetBackgroundChk")) ? 1 : 0;
    flags |= Checks.value(QStringLiteral("SheetMoveChk")) ? 2 : 0;
    flags |= Checks.value(QStringLiteral("SheetDeleteChk")) ? 4 : 0;
    FSheet->SetFlags(flags);
}

void TLayerInfo::ApplyPage() {
    if (FPage == nullptr) {
        return;
    }
    const std::vector<int> values = ReadFields(Texts, PageFields());
    WriteFields(*FPage, PageFields(), values);
    // The value -1 means no item is selected, and then the page keeps its colour space.
    if (PagePixelFormat == 0 || PagePixelFormat == 1) {
        FPage->SetColorSpace(PagePixelFormat == 0 ? ie24RGB : ie8g);
    }
}

// Writes the edited values to the current layer in two phases: everything is parsed first, the
// class-specific part through ReadKind, and then written. A value that doesn't parse raises in the
// first phase, before a setter has run.
void TLayerInfo::LayerChanged() {
    if (FLocked || FLayer == nullptr) {
        return;
    }
    const std::vector<int> common = ReadFields(Texts, LayerFields());
    const TAlphaColor color = ParseColor(Texts.value(QStringLiteral("ColorBtn")));
    // Gives back a function that holds the parsed values and writes them later. Calling ReadKind
    // here, and not after the first setter, is what keeps a bad class-specific value from leaving
    // a half-changed layer.
    const std::function<void()> writeKind = ReadKind();
    FLayer->SetName(Texts.value(QStringLiteral("LayerName")));
    WriteFields(*FLayer, LayerFields(), common);
    TLayerFlags flags = FLayer->Flags();
    for (const auto& [name, flag] : LayerChecks()) {
        // Starts from the layer's present flags and sets or clears one named bit per pass, so bits
        // that have no check box are carried over.
        flags = Checks.value(QString::fromLatin1(name)) ? flags | flag : flags & ~flag;
    }
    FLayer->SetFlags(flags);
    FLayer->SetAlphaColor(color);
    // Has to follow the common fields: for a photo box it writes the rotation once more, from
    // ImageRotation, and that value must win over the one in Rotation.
    writeKind();
    FLayer->Invalidate(false);
    LayerUpdated();
}

// The one place that reports a change of the current layer to the owner of this object; without a
// handler it does nothing.
void TLayerInfo::LayerUpdated() {
    if (OnUpdate) {
        OnUpdate(FLayer);
    }
}

namespace {

// The kind panel of a layer: the first class that matches, in this order.
QString KindPanelOf(TLayer* ALayer) {
    // FillKind and ReadKind test the classes in this same order. Should one of the classes derive
    // from another, the derived one has to come first in all three places, or the panel shown and
    // the values read would belong to different classes.
    if (dynamic_cast<TFrameBox*>(ALayer) != nullptr) {
        return QStringLiteral("FrameBoxPnl");
    }
    if (dynamic_cast<TImageBox*>(ALayer) != nullptr) {
        return QStringLiteral("ImageBoxPnl");
    }
    if (dynamic_cast<TRTFBox*>(ALayer) != nullptr) {
        return QStringLiteral("RTFBoxPnl");
    }
    if (dynamic_cast<TBarCodeBox*>(ALayer) != nullptr) {
        return QStringLiteral("BarcodeBoxPnl");
    }
    if (dynamic_cast<TBrushBox*>(ALayer) != nullptr) {
        return QStringLiteral("BrushBoxPnl");
    }
    if (dynamic_cast<TCalendarBox*>(ALayer) != nullptr) {
        return QStringLiteral("CalendarPanel");
    }
    if (dynamic_cast<TProductMaskBox*>(ALayer) != nullptr) {
        return QStringLiteral("ProductMaskBoxPanel");
    }
    // An empty name means a layer without a panel of its own; FillKind treats it specially.
    return QString();
}

const std::vector<TIntField<TRTFBox>>& TextBoxFields() {
    static const std::vector<TIntField<TRTFBox>> fields = {
        {"MarginLeft", &TRTFBox::MarginLeft, &TRTFBox::SetMarginLeft},
        {"MarginTop", &TRTFBox::MarginTop, &TRTFBox::SetMarginTop},
        {"MarginRight", &TRTFBox::MarginRight, &TRTFBox::SetMarginRight},
        {"MarginBottom", &TRTFBox::MarginBottom, &TRTFBox::SetMarginBottom},
    };
    return fields;
}

// Font sizes in points and the font's pixel height on a 96 dpi screen (negative: a character height).
int FontPoints(const TLFont& AFont) {
    // Uses the size of the height without its sign: a height of -16 gives 16 * 72 / 96 = 12
    // points. FontHeight turns 12 points back into -16.
    return MulDiv(std::abs(AFont.Height), 72, 96);
}

int FontHeight(int APoints) {
    return -MulDiv(APoints, 96, 72);
}

// The id of the calendar layer's design; a design that does not read counts as none (0).
int CalendarID(TCalendarBox& ABox) {
    // Without the catch, a design that can't be read would keep the layer's other values from
    // being shown. The 0 also matters in ReadKind, where a typed ID other than 0 then counts as a
    // change and loads a design.
    try {
        return ABox.Calendar()->ID();
    } catch (const std::exception&) {
        return 0;
    }
}

int ReadInt(const QMap<QString, QString>& ATexts, const char* AName) {
    return StrToInt(ATexts.value(QString::fromLatin1(AName)));
}

}  // namespace

// A scalable font, an unknown family and an empty name get the standard list. Just a font that
// exists and isn't smoothly scalable is asked for its own sizes, and if it reports none the
// standard list is used too.
QList<int> FontSizeList(const QString& AFontName) {
    if (!AFontName.isEmpty() && QFontDatabase::hasFamily(AFontName) &&
        !QFontDatabase::isSmoothlyScalable(AFontName)) {
        const QList<int> sizes = QFontDatabase::pointSizes(AFontName);
        if (!sizes.isEmpty()) {
            return sizes;
        }
    }
    return {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
}

// Fills the keys of one class and leaves those of the other classes as they were. That does no
// harm to Apply, since ReadKind reads just the keys of the current layer's class.
void TLayerInfo::FillKind() {
    const QString panel = KindPanelOf(FLayer);
    // A layer without a panel of its own keeps the panel name of the layer before it.
    if (!panel.isEmpty()) {
        FKindPanel = panel;
    }
    if (auto* frame = dynamic_cast<TFrameBox*>(FLayer)) {
        FillFields(Texts, *frame, FrameBoxFields());
        Checks[QStringLiteral("AutoRotateChk")] = frame->FrameAutoRotate();
        Checks[QStringLiteral("MonochromeChk")] = frame->Monocrome();
        Checks[QStringLiteral("NegativeChk")] = frame->Negative();
        // Kept out of FrameBoxFields because Apply doesn't write it: RequestImageEnhancementLeft
        // does, when the user leaves the edit.
        Texts[QStringLiteral("FrameBoxRequestImageEnhancement")] =
            QString::number(frame->RequestImageEnhancement());
        // The mask is shown only.
        TFrameBoxMask* mask = frame->Mask();
        Texts[QStringLiteral("MaskFileName")] = mask != nullptr ? mask->Name() : QString();
        // Turns the angle into a position in the list 0, 90, 180, 270: a rotation of 270 gives
        // item 3. Without a mask it is -1, no selection.
        Items[QStringLiteral("MaskRotation")] = mask != nullptr ? mask->Rotation / 90 : -1;
        Checks[QStringLiteral("MaskHMirrorChk")] = mask != nullptr && mask->HMirror;
        Checks[QStringLiteral("MaskVMirrorChk")] = mask != nullptr && mask->VMirror;
    } else if (auto* image = dynamic_cast<TImageBox*>(FLayer)) {
        Checks[QStringLiteral("ImageBoxHMirrorChk")] = image->HMirror;
        Checks[QStringLiteral("ImageBoxVMirrorChk")] = image->VMirror;
    } else if (auto* text = dynamic_cast<TRTFBox*>(FLayer)) {
        FillFields(Texts, *text, TextBoxFields());
        Checks[QStringLiteral("TextTransparent")] = text->Transparent();
        const TLFont& font = text->Font();
        // A font that isn't among the known names is shown as no selection, and ReadKind takes the
        // empty text as "keep the font's name". Applying another change therefore doesn't replace
        // a font missing on this machine.
        Texts[QStringLiteral("FontNameLst")] = FontNames.contains(font.Name) ? font.Name : QString();
        // FontSizes, when set, takes the place of the system's font list; the dialog's
        // ShowFontSizes makes the same choice, so the list and the selected size fit together.
        const QList<int> sizes = FontSizes ? FontSizes(font.Name) : FontSizeList(font.Name);
        const int points = FontPoints(font);
        // A size that the list lacks also becomes an empty text, which leaves the font's height
        // alone on Apply. A height of -17, for instance, isn't rounded to the nearest size offered
        // when both fields are left as they are.
        Texts[QStringLiteral("FontSizeLst")] = sizes.contains(points) ? QString::number(points) : QString();
        Texts[QStringLiteral("TextColorBtn")] = AlphaColorToText(ColorToAlphaColor(font.Color));
    } else if (auto* barcode = dynamic_cast<TBarCodeBox*>(FLayer)) {
        Texts[QStringLiteral("Angle")] = QString::number(barcode->Angle);
        Texts[QStringLiteral("BackGroundBarcode")] = AlphaColorToText(barcode->AlphaBackground);
        Texts[QStringLiteral("ColorBarBtn")] = AlphaColorToText(barcode->AlphaColorBar);
        Texts[QStringLiteral("BandWidth")] = QString::number(barcode->BandWidth);
        Texts[QStringLiteral("LineWidth")] = QString::number(barcode->LineWidth);
        Texts[QStringLiteral("Ratio")] = FloatToStr(barcode->Ratio);
        Checks[QStringLiteral("TransparentChk")] = barcode->Transparent;
        Checks[QStringLiteral("CheckSumChk")] = barcode->Checksum;
        // A number outside the list gives -1, which selects nothing; ReadKind then leaves the
        // stored number as it is.
        Items[QStringLiteral("Barcode")] =
            barcode->Barcode >= 0 && barcode->Barcode < BarcodeNames().size() ? barcode->Barcode : -1;
        Items[QStringLiteral("Slope")] =
            barcode->Slope >= 0 && barcode->Slope < SlopeNames().size() ? barcode->Slope : -1;
        Texts[QStringLiteral("BarcodeCaption")] = barcode->Value();
    } else if (auto* calendar = dynamic_cast<TCalendarBox*>(FLayer)) {
        // Goes through the helper rather than the design directly, so an unreadable design shows
        // as 0.
        Texts[QStringLiteral("CalendarID")] = QString::number(CalendarID(*calendar));
        Texts[QStringLiteral("CalendarTheme")] = QString::number(calendar->Theme());
        Texts[QStringLiteral("CalendarLanguage")] = QString::number(calendar->Language());
    }
}

// Parses the class-specific texts now and returns the function that writes them. The function
// holds copies of the values and the bare layer pointer, so it has to be called while the layer
// still exists; LayerChanged calls it a few lines later.
std::function<void()> TLayerInfo::ReadKind() {
    if (auto* frame = dynamic_cast<TFrameBox*>(FLayer)) {
        const std::vector<int> values = ReadFields(Texts, FrameBoxFields());
        const bool autoRotate = Checks.value(QStringLiteral("AutoRotateChk"));
        const bool monochrome = Checks.value(QStringLiteral("MonochromeChk"));
        const bool negative = Checks.value(QStringLiteral("NegativeChk"));
        return [=] {
            WriteFields(*frame, FrameBoxFields(), values);
            frame->SetFrameAutoRotate(autoRotate);
            frame->SetMonocrome(monochrome);
            frame->SetNegative(negative);
        };
    }
    if (auto* image = dynamic_cast<TImageBox*>(FLayer)) {
        // A key that isn't in the map reads as false, the default value of a bool in QMap.
        const bool horizontal = Checks.value(QStringLiteral("ImageBoxHMirrorChk"));
        const bool vertical = Checks.value(QStringLiteral("ImageBoxVMirrorChk"));
        return [=] {
            image->HMirror = horizontal;
            image->VMirror = vertical;
        };
    }
    if (auto* text = dynamic_cast<TRTFBox*>(FLayer)) {
        const std::vector<int> margins = ReadFields(Texts, TextBoxFields());
        const bool transparent = Checks.value(QStringLiteral("TextTransparent"));
        // No entry selected keeps the font's name or size.
        const QString name = Texts.value(QStringLiteral("FontNameLst"));
        const QString size = Texts.value(QStringLiteral("FontSizeLst"));
        // Here 0 stands for "no size chosen". A typed or listed size of 0 or less is refused just
        // below, so the two cases can't be mixed up.
        const int points = size.isEmpty() ? 0 : StrToInt(size);
        if (!size.isEmpty() && points <= 0) {
            throw EConvertError(QStringLiteral("El tamaño de la fuente debe ser mayor que 0"));
        }
        // The font stores a TColor while the text is in alpha notation, so the text is parsed
        // first and converted afterwards; FillKind goes the other way with ColorToAlphaColor.
        const TColor color = AlphaColorToColor(ParseColor(Texts.value(QStringLiteral("TextColorBtn"))));
        return [=] {
            WriteFields(*text, TextBoxFields(), margins);
            text->SetTransparent(transparent);
            // A reference to the font inside the box, changed in place; name and height are
            // touched just when a choice was made.
            TLFont& font = text->Font();
            if (!name.isEmpty()) {
                font.Name = name;
            }
            if (points > 0) {
                font.Height = FontHeight(points);
            }
            font.Color = color;
        };
    }
    if (auto* barcode = dynamic_cast<TBarCodeBox*>(FLayer)) {
        const int angle = ReadInt(Texts, "Angle");
        const TAlphaColor background = ParseColor(Texts.value(QStringLiteral("BackGroundBarcode")));
        const TAlphaColor bars = ParseColor(Texts.value(QStringLiteral("ColorBarBtn")));
        const int bandWidth = ReadInt(Texts, "BandWidth");
        const int lineWidth = ReadInt(Texts, "LineWidth");
        // The ratio is the one fraction among these fields. It pairs with FloatToStr in FillKind,
        // and the two must use the same notation for the text to read back.
        const double ratio = StrToFloat(Texts.value(QStringLiteral("Ratio")));
        const bool transparent = Checks.value(QStringLiteral("TransparentChk"));
        const bool checksum = Checks.value(QStringLiteral("CheckSumChk"));
        // The default -1 matters: a missing key would otherwise read as 0 and select the first
        // symbology.
        const int symbology = Items.value(QStringLiteral("Barcode"), -1);
        const int slope = Items.value(QStringLiteral("Slope"), -1);
        const QString value = Texts.value(QStringLiteral("BarcodeCaption"));
        return [=] {
            barcode->Angle = angle;
            barcode->AlphaBackground = background;
            barcode->AlphaColorBar = bars;
            barcode->BandWidth = bandWidth;
            barcode->LineWidth = lineWidth;
            barcode->Ratio = ratio;
            barcode->Transparent = transparent;
            barcode->Checksum = checksum;
            // No item, or the empty last item of the slopes, keeps what the box has.
            if (symbology >= 0 && symbology < BarcodeNames().size()) {
                barcode->Barcode = symbology;
            }
            // The size less one leaves out the empty last item, so 0 to 4 are written and 5 is
            // not.
            if (slope >= 0 && slope < SlopeNames().size() - 1) {
                barcode->Slope = slope;
            }
            barcode->SetValue(value);
            // The plain fields do not redraw the sticker by themselves.
            barcode->Invalidate(true);
        };
    }
    if (auto* calendar = dynamic_cast<TCalendarBox*>(FLayer)) {
        // The three numbers are parsed before the design is loaded, because the load below already
        // changes the layer.
        const int id = ReadInt(Texts, "CalendarID");
        const int theme = ReadInt(Texts, "CalendarTheme");
        const int language = ReadInt(Texts, "CalendarLanguage");
        // Another design from the template file loaded last. This is the last step that can fail, so it is
        // taken while the layer still holds all its old values.
        if (!FStyle.isEmpty() && QFile::exists(FStyle) && id != CalendarID(*calendar) &&
            !calendar->LoadFromFile(FStyle, id)) {
            throw EConvertError(Format(
                QStringLiteral("El fichero %s no tiene ningún calendario con el ID %d"), {FStyle, id}));
        }
        return [=] {
            calendar->SetTheme(theme);
            calendar->SetLanguage(language);
        };
    }
    // Returns a function that does nothing, not an empty std::function: LayerChanged calls the
    // result without a test, and calling an empty one would throw.
    return [] {};
}

void TLayerInfo::LoadCalendar(const QString& AFileName) {
    auto* calendar = dynamic_cast<TCalendarBox*>(FLayer);
    // The file loaded last is skipped when chosen again. To get another design from that same
    // file, the ID is changed and Apply is used, which loads it in ReadKind.
    if (calendar == nullptr || AFileName.isEmpty() || AFileName == FStyle) {
        return;
    }
    // Takes the ID typed in the field, so the wanted design is chosen before the file is.
    const int id = ReadInt(Texts, "CalendarID");
    // A file that does not read, or holds no design of that id, leaves the layer and the file loaded last.
    if (!calendar->LoadFromFile(AFileName, id)) {
        throw EConvertError(
            Format(QStringLiteral("El fichero %s no tiene ningún calendario con el ID %d"), {AFileName, id}));
    }
    // Remembered just after a successful load, as ReadKind later looks for other designs in this
    // file.
    FStyle = AFileName;
    // Reads the new design's values into the map, so that the next Apply doesn't write the former
    // theme and language over them.
    FillLayer();
    LayerUpdated();
}

namespace {

// The picture of a file; raises, before anything is changed, for a file that does not read as a picture.
std::unique_ptr<TIEBitmap> ReadPicture(const QString& AFileName) {
    std::unique_ptr<TIEBitmap> picture;
    // The exception is swallowed on purpose of a single message: a read that throws, one that
    // gives no picture and one that gives an empty picture all end in the same error below.
    try {
        picture = CreateBitmapFromFile(AFileName);
    } catch (const std::exception&) {
    }
    if (picture == nullptr || picture->IsEmpty()) {
        throw EConvertError(Format(QStringLiteral("No se puede leer la imagen %s"), {AFileName}));
    }
    return picture;
}

}  // namespace

// The common end of LoadBrush and LoadImage. It uses FLayer without a null test, as both callers
// have already found it to be a layer of their class.
void TLayerInfo::PictureLoaded() {
    // A mask layer's content waits to be made again from its new picture.
    if ((FLayer->Flags() & lyMask) != 0) {
        FLayer->SetInvalidContent(true);
    }
    FLayer->Invalidate(true);
    FillLayer();
    LayerUpdated();
}

void TLayerInfo::LoadBrush(const QString& AFileName) {
    auto* brush = dynamic_cast<TBrushBox*>(FLayer);
    if (brush == nullptr || AFileName.isEmpty()) {
        return;
    }
    // The result is dropped; the call serves as a test. It raises for an unreadable file before
    // Clear below has thrown away the present pattern.
    ReadPicture(AFileName);
    brush->Clear();
    brush->LoadFromFile(AFileName);
    PictureLoaded();
}

// Replaces the picture and gives the layer the picture's own size in pixels, unrotated, keeping
// its top left corner.
void TLayerInfo::LoadImage(const QString& AFileName) {
    auto* image = dynamic_cast<TImageBox*>(FLayer);
    if (image == nullptr || AFileName.isEmpty()) {
        return;
    }
    const std::unique_ptr<TIEBitmap> picture = ReadPicture(AFileName);
    // The size is taken from the picture read here and not from the layer, so it is known before
    // the layer changes.
    const TSize size(picture->Width(), picture->Height());
    image->Clear();
    image->LoadFromFile(AFileName);
    // A file of the install folder names the layer by its path below that folder.
    const QString folder = QDir::cleanPath(InstallFolder) + QLatin1Char('/');
    // Both paths are cleaned so that they compare in one form, with "/" as separator and no "." or
    // ".." parts.
    const QString file = QDir::cleanPath(AFileName);
    // The folder ends in "/", so a neighbour that merely begins with the same letters doesn't
    // match: with "/opt/app/" the file "/opt/app/art/a.png" is named "art/a.png", while
    // "/opt/app2/a.png" is left alone. An unset install folder would become just "/", which the
    // first test rules out.
    if (!InstallFolder.isEmpty() && file.startsWith(folder)) {
        image->SetName(file.mid(folder.size()));
    }
    image->SetRotation(0);
    image->SetWidth(size.cx);
    image->SetHeight(size.cy);
    // Edges and size are both set and must agree: with left 100, top 40 and a picture of 800 x
    // 600, right becomes 900 and bottom 640.
    image->SetRight(image->Left() + size.cx);
    image->SetBottom(image->Top() + size.cy);
    PictureLoaded();
}

void TLayerInfo::LoadProductMask(const QString& AFileName) {
    auto* mask = dynamic_cast<TProductMaskBox*>(FLayer);
    if (mask == nullptr || AFileName.isEmpty()) {
        return;
    }
    // ReadPicture raises before Assign is reached, so a bad file leaves the mask as it was. The
    // temporary picture lives until the end of this statement, which is long enough for Assign to
    // read from it.
    mask->Assign(*ReadPicture(AFileName));
    mask->Invalidate(true);
}

// Writes this single value when its edit is left, without waiting for Apply. The lock test keeps a
// fill of the fields from writing it back.
void TLayerInfo::RequestImageEnhancementLeft() {
    auto* frame = dynamic_cast<TFrameBox*>(FLayer);
    if (FLocked || frame == nullptr) {
        return;
    }
    frame->SetRequestImageEnhancement(
        StrToInt(Texts.value(QStringLiteral("FrameBoxRequestImageEnhancement"))));
}

void TLayerInfo::DeleteFrameImage() {
    if (auto* frame = dynamic_cast<TFrameBox*>(FLayer)) {
        // Null takes the photo out and leaves the box itself in place.
        frame->SetFrame(nullptr);
        frame->Invalidate(true);
        LayerUpdated();
    }
}

void TLayerInfo::LoadFrameMask(const QString& AFileName) {
    auto* frame = dynamic_cast<TFrameBox*>(FLayer);
    if (frame == nullptr || AFileName.isEmpty() || !QFile::exists(AFileName)) {
        return;
    }
    // Made in the album's storage, or in the box's own when no album is set.
    auto* mask =
        TAlbumObject::Create<TFrameBoxMask>(FAlbum != nullptr ? FAlbum->Storage() : frame->Storage());
    bool loaded = false;
    try {
        // A file that loads without an error but gives a mask of no width or height counts as not
        // loaded.
        loaded = mask->LoadFromFile(AFileName) && mask->Width() > 0 && mask->Height() > 0;
    } catch (const std::exception&) {
    }
    if (!loaded) {
        // Until SetMask is called nothing else refers to the new mask, so it has to be released
        // here before the error is raised; the box keeps its old mask.
        TAlbumObject::Free(mask);
        throw EConvertError(Format(QStringLiteral("No se puede leer la máscara %s"), {AFileName}));
    }
    frame->SetMask(mask);
    frame->Invalidate(true);
    FillLayer();
    LayerUpdated();
}

// Writes the picture under one fixed name in the user's data folder, so each save replaces the one
// before. Nothing is written for an empty image box.
void TLayerInfo::SaveImage() {
    auto* image = dynamic_cast<TImageBox*>(FLayer);
    TLayerImage* picture = image != nullptr ? image->Image() : nullptr;
    if (picture == nullptr || picture->IsEmpty()) {
        return;
    }
    const QString file = QDir(UserDataFolder).filePath(QStringLiteral("layer.png"));
    // QImage::save reports failure through its result and doesn't throw, so it is turned into an
    // exception here for Run to show.
    if (!picture->ToQImage().save(file)) {
        throw EConvertError(Format(QStringLiteral("No se puede guardar %s"), {file}));
    }
}

void TLayerInfo::ClearImage() {
    if (auto* image = dynamic_cast<TImageBox*>(FLayer)) {
        image->SetImage(nullptr);
        image->Invalidate(true);
        LayerUpdated();
    }
}

// One entry per page in the order of the page list, so a position in the result is also what
// ChoosePage takes and PageIndex gives.
QStringList TLayerInfo::PageNumbers() const {
    QStringList numbers;
    TPageList* pages = FSheet != nullptr ? FSheet->Pages() : nullptr;
    for (int i = 0; pages != nullptr && i < pages->Count(); ++i) {
        numbers << QString::number(pages->Get(i)->Number());
    }
    return numbers;
}

// Compares the page objects and not their numbers, so two pages with the same number are told
// apart. Gives -1 when no sheet or page is set.
int TLayerInfo::PageIndex() const {
    TPageList* pages = FSheet != nullptr ? FSheet->Pages() : nullptr;
    for (int i = 0; pages != nullptr && i < pages->Count(); ++i) {
        if (pages->Get(i) == FPage) {
            return i;
        }
    }
    return -1;
}

// An index out of range, such as -1 for no selection, is ignored and the current page stays.
void TLayerInfo::ChoosePage(int AIndex) {
    TPageList* pages = FSheet != nullptr ? FSheet->Pages() : nullptr;
    if (pages != nullptr && AIndex >= 0 && AIndex < pages->Count()) {
        SetPage(pages->Get(AIndex));
    }
}

// The chosen sheet goes first; without one the album's first sheet is used. Gives null when there
// is neither, and both mask methods test for that.
TSheet* TLayerInfo::TargetSheet() const {
    if (FSheet != nullptr) {
        return FSheet;
    }
    TSheetList* sheets = FAlbum != nullptr ? FAlbum->Sheets() : nullptr;
    return sheets != nullptr && sheets->Count() > 0 ? sheets->Get(0) : nullptr;
}

// Puts the picture named in ProductMask on the sheet as a mask layer, so that the part of it given
// by the four edges covers the sheet. Masks placed earlier are replaced.
void TLayerInfo::AssignProductMask() {
    const QString file = Texts.value(QStringLiteral("ProductMask"));
    const QString names[] = {QStringLiteral("MaskLeft"), QStringLiteral("MaskTop"),
                             QStringLiteral("MaskRight"), QStringLiteral("MaskBottom")};
    if (file.isEmpty() || !QFile::exists(file)) {
        return;
    }
    for (const QString& name : names) {
        // One blank edge is enough to skip the mask without an error, which lets ApplyAlbum call
        // this each time. An edge that has text but isn't a number raises further down.
        if (Texts.value(name).trimmed().isEmpty()) {
            return;
        }
    }
    TSheet* sheet = TargetSheet();
    if (sheet == nullptr || sheet->Layers() == nullptr) {
        return;
    }
    const TRect R(StrToInt(Texts.value(names[0])), StrToInt(Texts.value(names[1])),
                  StrToInt(Texts.value(names[2])), StrToInt(Texts.value(names[3])));
    // An empty rectangle can't be used: ProductMaskRect divides by its width and height.
    if (R.IsEmpty()) {
        throw EConvertError(QStringLiteral("El rectángulo de la máscara de producto está vacío."));
    }
    // Read before the old masks are removed, so that a file whose reading raises leaves the
    // sheet's layers as they were.
    std::unique_ptr<TIEBitmap> bitmap = CreateBitmapFromFile(file);
    // The old masks go, and are released.
    TLayerList* layers = sheet->Layers();
    for (int i = 0; i < layers->Count(); ++i) {
        TLayer* layer = layers->Get(i);
        if (layer != nullptr && layer->Name() == QLatin1String("%PRODUCTMASK%")) {
            // The slot is emptied and not deleted, so the indexes stay valid during the loop; Pack
            // closes the gaps afterwards. Emptying it before Free also keeps the list from holding
            // a pointer to a released layer.
            layers->Put(i, nullptr);
            TAlbumObject::Free(layer);
        }
    }
    layers->Pack();
    auto* mask = TAlbumObject::Create<TProductMaskBox>(sheet->Storage());
    try {
        mask->Assign(*bitmap);
        mask->SetName(QStringLiteral("%PRODUCTMASK%"));
        mask->SetBoundRect(
            ProductMaskRect(TSize(bitmap->Width(), bitmap->Height()), R, sheet->Width(), sheet->Height()));
        mask->FixResizeLayer();
        mask->SetAlphaColor(sheet->AlphaColor());
        // Comes before the choice below, because SetFlags takes a whole set of flags, as
        // LayerChanged uses it, and would write over a stay-on-top or stay-on-bottom bit set
        // earlier.
        mask->SetFlags(290);
        // A picture with an alpha channel can lie over the other layers, which show through its
        // clear parts. One without it would hide them, so it goes to the bottom.
        if (bitmap->HasAlphaChannel()) {
            mask->SetStayOnTop(true);
        } else {
            mask->SetStayOnBottom(true);
        }
    } catch (...) {
        // On an error the half-made mask is still put in the sheet's list, so that it has an owner
        // and isn't lost; then the error goes on to the caller.
        layers->Add(mask);
        throw;
    }
    layers->Add(mask);
    mask->Invalidate(false);
    if (OnUpdate) {
        OnUpdate(mask);
    }
    // With the four edges blank again, the next ApplyAlbum skips the mask step and doesn't place
    // the mask a second time.
    for (const QString& name : {QStringLiteral("MaskFileName"), names[0], names[1], names[2], names[3]}) {
        Texts[name].clear();
    }
}

// Takes the canvas frame layer out along with the product mask, and compares the names without
// regard to case.
void TLayerInfo::DeleteProductMask() {
    TSheet* sheet = TargetSheet();
    if (sheet == nullptr || sheet->Layers() == nullptr) {
        return;
    }
    TLayerList* layers = sheet->Layers();
    for (int i = 0; i < layers->Count(); ++i) {
        TLayer* layer = layers->Get(i);
        if (layer != nullptr && (SameText(layer->Name(), QStringLiteral("%PRODUCTMASK%")) ||
                                 SameText(layer->Name(), QStringLiteral("%CANVASFRAME%")))) {
            // Works as in AssignProductMask: empty the slot, release the layer, and pack the list
            // once the loop is over.
            layers->Put(i, nullptr);
            TAlbumObject::Free(layer);
        }
    }
    layers->Pack();
}

QStringList TLayerInfo::LayerNames() const {
    QStringList names;
    for (int i = 0; FLayers != nullptr && i < FLayers->Count(); ++i) {
        TLayer* layer = FLayers->Get(i);
        const QString name = layer != nullptr ? layer->Name() : QString();
        // Empty slots and unnamed layers get an entry too, so that positions match those of the
        // list. The number counts from 0: an unnamed layer in third place is "Layer2".
        names << (name.isEmpty() ? Format(QStringLiteral("Layer%d"), {i}) : name);
    }
    return names;
}

int TLayerInfo::LayerIndex() const {
    return FLayers != nullptr ? FLayers->IndexOf(FLayer) : -1;
}

void TLayerInfo::ChooseLayer(int AIndex) {
    // A slot without a layer can be picked in the chooser, as LayerNames lists it, but it is
    // ignored here.
    if (FLayers != nullptr && AIndex >= 0 && AIndex < FLayers->Count() && FLayers->Get(AIndex) != nullptr) {
        SetLayer(FLayers->Get(AIndex));
    }
}

void TLayerInfo::NextLayer() {
    if (FLayers == nullptr || FLayers->Count() == 0) {
        return;
    }
    const int index = FLayers->IndexOf(FLayer);
    // For a layer that isn't in the list, index is -1 and the step leads to entry 0, the first
    // layer. On the last layer nothing happens; the walk doesn't wrap around.
    if (index < FLayers->Count() - 1) {
        SetLayer(FLayers->Get(index + 1));
    }
}

void TLayerInfo::PreviousLayer() {
    if (FLayers == nullptr || FLayers->Count() == 0) {
        return;
    }
    const int index = FLayers->IndexOf(FLayer);
    // A layer that is not in the list counts as past its end.
    const int from = index < 0 ? FLayers->Count() : index;
    // In a list of five, a layer not in the list counts as position 5 and the step leads to entry
    // 4, the last one. On entry 0 nothing happens.
    if (from > 0) {
        SetLayer(FLayers->Get(from - 1));
    }
}

namespace {

// A list that asks for its entries each time it opens.
class TRefillingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnOpen;
    // The handler must run before the inherited call, since the list opens with the entries it has
    // at that moment.
    void showPopup() override {
        if (OnOpen) {
            OnOpen();
        }
        QComboBox::showPopup();
    }
};

// A picture box whose double-click runs a command.
class TPictureBox : public QLabel {
public:
    explicit TPictureBox(QWidget* AParent) : QLabel(AParent) {
        // The fixed size keeps the box from growing or shrinking with its picture, and gives
        // ShowFields a steady size to scale pictures to.
        setFixedSize(160, 120);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::StyledPanel);
    }
    // May stay unset, as it does for the photo of a photo box; a double-click then does nothing.
    std::function<void()> OnDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override {
        if (OnDoubleClick) {
            OnDoubleClick();
        }
    }
};

QString PictureFilter() {
    return QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)");
}

// A picture fitted into a picture box; empty for no picture.
QPixmap Fitted(TIEBitmap* ABitmap, const QSize& ASize) {
    // The empty pixmap is a usable result: setting it on a box clears the picture shown before.
    if (ABitmap == nullptr || ABitmap->IsEmpty()) {
        return QPixmap();
    }
    return QPixmap::fromImage(ABitmap->ToQImage())
        .scaled(ASize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// One page of the window: a scrolled column of labelled rows.
struct TPanelBuilder {
    QWidget* Panel;
    QFormLayout* Form;
};

// The album and sheet panels are made without a parent; they get one when Scrolled puts them into
// a scroll area.
TPanelBuilder MakePanel(QWidget* AParent, const char* AName) {
    auto* panel = new QWidget(AParent);
    panel->setObjectName(QString::fromLatin1(AName));
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(4, 4, 4, 4);
    form->setVerticalSpacing(3);
    return {panel, form};
}

// Made without a parent; the stacked widget becomes the owner when the area is added to it, and
// the area in turn owns APanel.
QScrollArea* Scrolled(QWidget* APanel) {
    auto* scroll = new QScrollArea();
    scroll->setWidget(APanel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

}  // namespace

// Builds the whole window from small helper lambdas that add a labelled widget to the current
// panel and register it by name. The registers are what ShowFields and ReadFields walk through, so
// a widget left out of them is neither filled nor read.
TLayerInfoDlg::TLayerInfoDlg(QWidget* AParent) : QWidget(AParent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("LayerInfoDlg"));
    setWindowTitle(QStringLiteral("Detalles"));
    // Has to be set before the font list is built below, and FillKind compares a layer's font with
    // the same names.
    FInfo.FontNames = QFontDatabase::families();
    FInfo.FontNames.sort(Qt::CaseInsensitive);
    QFormLayout* form = nullptr;
    QWidget* content = nullptr;
    // Makes a panel the current one: the helpers below capture content and form by reference, so
    // what they add goes to the panel named last.
    auto use = [&](const TPanelBuilder& APanel) {
        content = APanel.Panel;
        form = APanel.Form;
    };
    auto edit = [&](const char* AName, const char* ALabel) {
        auto* e = new QLineEdit(content);
        e->setObjectName(QString::fromLatin1(AName));
        form->addRow(QString::fromLatin1(ALabel), e);
        // Registering under the object name links the edit with the entry of the same name in the
        // Texts map.
        FEdits.insert(e->objectName(), e);
        return e;
    };
    auto check = [&](const char* AName, const char* ALabel) {
        auto* c = new QCheckBox(QString::fromLatin1(ALabel), content);
        c->setObjectName(QString::fromLatin1(AName));
        form->addRow(c);
        FChecks.insert(c->objectName(), c);
        return c;
    };
    // Unlike edit and check, this one doesn't register its widget. The caller decides whether the
    // list stands for a text (FTextLists), a position (FIndexLists) or neither.
    auto list = [&](const char* AName, const char* ALabel, const QStringList& AItems, bool AEditable) {
        auto* l = new QComboBox(content);
        l->setObjectName(QString::fromLatin1(AName));
        l->addItems(AItems);
        l->setEditable(AEditable);
        form->addRow(QString::fromLatin1(ALabel), l);
        return l;
    };
    auto button = [&](const char* AName, const char* ACaption, const std::function<void()>& AClick) {
        auto* b = new QPushButton(QString::fromLatin1(ACaption), content);
        b->setObjectName(QString::fromLatin1(AName));
        // AClick is captured by value, because the click comes long after this constructor and its
        // locals are gone. Going through Run gives each button the same reading, error display and
        // refresh.
        connect(b, &QPushButton::clicked, this, [this, AClick] { Run(AClick); });
        form->addRow(b);
        return b;
    };
    const QStringList angles = {QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"),
                                QStringLiteral("270")};

    // The album.
    const TPanelBuilder album = MakePanel(nullptr, "AlbumPanel");
    use(album);
    // Matched to AlbumFields by position, so it needs a label for each row there, in the same
    // order.
    const char* albumLabels[] = {"ID",
                                 "HORZSIZE",
                                 "VERTSIZE",
                                 "PixelsPerInch",
                                 "PHYSICALWIDTH",
                                 "PHYSICALHEIGHT",
                                 "PageNumberFirst",
                                 "PageNumberLast",
                                 "NumberOfPagesMin",
                                 "NumberOfPagesMax",
                                 "NumberOfPagesMul",
                                 "FStyleID",
                                 "RequestImageEnhancement",
                                 "CoverID",
                                 "ColorID",
                                 "CanvasFrameID",
                                 "FoldID",
                                 "PaperSize",
                                 "NumberOfPages",
                                 "PaperSurface",
                                 "OptionA",
                                 "BackSize"};
    for (size_t i = 0; i < AlbumFields().size(); ++i) {
        edit(AlbumFields()[i].Name, albumLabels[i]);
    }
    edit("ProductMask", "ProductMask");
    edit("MaskLeft", "MaskLeft");
    edit("MaskTop", "MaskTop");
    edit("MaskRight", "MaskRight");
    edit("MaskBottom", "MaskBottom");
    // Stores just the file's name; the mask itself is placed by "Apply Changes in Album" once the
    // four edges are filled in as well.
    button("AssignProductMaskBtn", "Assign ProductMask", [this] {
        const QString file = ChooseFile(QStringLiteral("PNG files only (*.png)"));
        if (!file.isEmpty() && QFile::exists(file)) {
            FInfo.Texts[QStringLiteral("ProductMask")] = file;
        }
    });
    button("ApplyAlbumBtn", "Apply Changes in Album", [this] { FInfo.ApplyAlbum(); });
    button("DeleteProductMaskBtn", "Delete ProductMask", [this] { FInfo.DeleteProductMask(); });
    // Run has just copied the typed texts into the map, and FillAlbum replaces those of the
    // album's fields with the stored values, so unapplied edits are dropped.
    button("RefreshAlbumBtn", "Refresh", [this] { FInfo.FillAlbum(); });
    button("LoadProductBtn", "Load", [this] { FInfo.LoadProduct(); });
    auto* templateKinds = new QComboBox(content);
    templateKinds->setObjectName(QStringLiteral("ProductTemplate"));
    templateKinds->addItems(TProductTemplateTool::KindCaptions());
    // Starts without a selection, so the index handed to Create can be -1.
    templateKinds->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Template"), templateKinds);
    button("CreateTemplateBtn", "Create Template", [this, templateKinds] {
        TProductTemplateTool::Create(FEdits.value(QStringLiteral("ID"))->text(),
                                     FEdits.value(QStringLiteral("PaperSize"))->text(), templateKinds->currentIndex());
    });

    // The sheet and its page.
    const TPanelBuilder sheet = MakePanel(nullptr, "SheetPanel");
    use(sheet);
    const char* sheetLabels[] = {"Width",       "Height",   "BleedLeft",     "BleedTop",        "BleedRight",
                                 "BleedBottom", "Rotation", "ImageFillFlag", "PrintAspectRatio"};
    for (size_t i = 0; i < SheetFields().size(); ++i) {
        edit(SheetFields()[i].Name, sheetLabels[i]);
    }
    const QStringList pixelFormats = {QStringLiteral("Color"), QStringLiteral("B&W")};
    FSheetPixelFormat = list("SheetPixelFormat", "PixelFormat", pixelFormats, false);
    edit("SheetColor", "Color");
    check("SheetBackgroundChk", "Background");
    check("SheetMoveChk", "Move");
    check("SheetDeleteChk", "Delete");
    button("ApplySheetBtn", "Apply", [this] { FInfo.ApplySheet(); });
    FPages = list("Pages", "Pages", {}, false);
    // The signal activated comes from a choice by the user and not from setCurrentIndex in code,
    // so refreshing the list doesn't choose a page.
    connect(FPages, &QComboBox::activated, this,
            [this](int AIndex) { Run([this, AIndex] { FInfo.ChoosePage(AIndex); }); });
    const char* pageLabels[] = {"PageNumber", "Page Left",   "Page Top",
                                "Page Right", "Page Bottom", "Category"};
    for (size_t i = 0; i < PageFields().size(); ++i) {
        edit(PageFields()[i].Name, pageLabels[i]);
    }
    FPagePixelFormat = list("PagePixelFormat", "PixelFormat", pixelFormats, false);
    button("ApplyToSheetPagesBtn", "Apply", [this] { FInfo.ApplyPage(); });

    // The layer: the chooser, the common part and beside it the panel of the layer's kind.
    auto* layerPanel = new QWidget();
    layerPanel->setObjectName(QStringLiteral("LayerPanel"));
    FLayerPanel = layerPanel;
    auto* layerColumn = new QVBoxLayout(layerPanel);
    auto* chooser = new TRefillingComboBox(layerPanel);
    chooser->setObjectName(QStringLiteral("ComboBox1"));
    // The names are read again when the list is opened, so layers added, removed or renamed
    // elsewhere since the last refresh show up.
    chooser->OnOpen = [this] { ShowLayerNames(); };
    FChooser = chooser;
    connect(chooser, &QComboBox::activated, this,
            [this](int AIndex) { Run([this, AIndex] { FInfo.ChooseLayer(AIndex); }); });
    auto* previous = new QPushButton(QStringLiteral("<"), layerPanel);
    previous->setObjectName(QStringLiteral("SpeedButton1"));
    auto* next = new QPushButton(QStringLiteral(">"), layerPanel);
    next->setObjectName(QStringLiteral("SpeedButton2"));
    auto* navigation = new QHBoxLayout();
    navigation->addWidget(chooser, 1);
    navigation->addWidget(previous);
    navigation->addWidget(next);
    layerColumn->addLayout(navigation);
    connect(previous, &QPushButton::clicked, this, [this] { Run([this] { FInfo.PreviousLayer(); }); });
    connect(next, &QPushButton::clicked, this, [this] { Run([this] { FInfo.NextLayer(); }); });
    auto* columns = new QHBoxLayout();
    layerColumn->addLayout(columns);
    const TPanelBuilder layer = MakePanel(layerPanel, "LayerCommonPnl");
    columns->addWidget(layer.Panel, 1, Qt::AlignTop);
    auto* kinds = new QWidget(layerPanel);
    auto* kindColumn = new QVBoxLayout(kinds);
    kindColumn->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(kinds, 1);
    use(layer);
    edit("LayerName", "Name");
    const char* layerLabels[] = {"Left",  "Top",    "Right",        "Bottom",
                                 "Width", "Height", "Transparency", "Rotation"};
    for (size_t i = 0; i < LayerFields().size(); ++i) {
        edit(LayerFields()[i].Name, layerLabels[i]);
    }
    edit("ColorBtn", "Color");
    const char* checkLabels[] = {"Locked",  "Invalid Content", "Selectable",  "Movable",        "Resizable",
                                 "Visible", "Background",      "Stay On Top", "Stay On Bottom", "Mask"};
    for (size_t i = 0; i < LayerChecks().size(); ++i) {
        check(LayerChecks()[i].first, checkLabels[i]);
    }
    // Makes a hidden panel under the name that KindPanelOf returns for the class, and makes it
    // current for the widgets that follow. ShowFields shows the one whose name matches.
    auto kind = [&](const char* AName) {
        const TPanelBuilder panel = MakePanel(kinds, AName);
        panel.Panel->hide();
        kindColumn->addWidget(panel.Panel);
        FKindPanels.insert(panel.Panel->objectName(), panel.Panel);
        use(panel);
    };
    kind("FrameBoxPnl");
    const char* frameLabels[] = {"Margin", "Image Fill Flag", "Red",        "Green",
                                 "Blue",   "Constrast",       "Saturation", "Rotation"};
    // Stops one row early: the last row, ImageRotation, gets an editable list of angles instead of
    // an edit just below.
    for (size_t i = 0; i + 1 < FrameBoxFields().size(); ++i) {
        edit(FrameBoxFields()[i].Name, frameLabels[i]);
    }
    FTextLists.insert(QStringLiteral("ImageRotation"), list("ImageRotation", "Rotation", angles, true));
    check("AutoRotateChk", "AutoRotate");
    check("MonochromeChk", "Monochrome");
    check("NegativeChk", "Negative");
    QLineEdit* enhancement = edit("FrameBoxRequestImageEnhancement", "RequestImageEnhancement");
    // The signal editingFinished comes on Enter and when the focus leaves the edit, so the value
    // is written without Apply.
    connect(enhancement, &QLineEdit::editingFinished, this,
            [this] { Run([this] { FInfo.RequestImageEnhancementLeft(); }); });
    auto* frameImage = new TPictureBox(content);
    frameImage->setObjectName(QStringLiteral("FrameBoxImage"));
    form->addRow(frameImage);
    FFrameImage = frameImage;
    button("DeleteImageBtn", "X", [this] { FInfo.DeleteFrameImage(); });
    auto* frameMask = new TPictureBox(content);
    frameMask->setObjectName(QStringLiteral("FrameBoxMask"));
    // A cancelled dialog gives an empty file name, which LoadFrameMask ignores, so no separate
    // test is needed here.
    frameMask->OnDoubleClick = [this] { Run([this] { FInfo.LoadFrameMask(ChooseFile(PictureFilter())); }); };
    form->addRow(frameMask);
    FFrameMask = frameMask;
    // The mask's values are shown only.
    QComboBox* maskRotation = list("MaskRotation", "Mask Rotation", angles, false);
    maskRotation->setEnabled(false);
    FIndexLists.insert(QStringLiteral("MaskRotation"), maskRotation);
    // Read-only but still registered, so that ShowFields fills it with the mask's name.
    edit("MaskFileName", "Mask")->setReadOnly(true);
    check("MaskHMirrorChk", "Mirror H")->setEnabled(false);
    check("MaskVMirrorChk", "Mirror V")->setEnabled(false);
    kind("ImageBoxPnl");
    auto* image = new TPictureBox(content);
    image->setObjectName(QStringLiteral("ImageBoxImage"));
    image->OnDoubleClick = [this] { Run([this] { FInfo.LoadImage(ChooseFile(PictureFilter())); }); };
    form->addRow(image);
    FImageImage = image;
    button("ImageBoxSaveBtn", "Save", [this] { FInfo.SaveImage(); });
    button("ImageBoxClearBtn", "X", [this] { FInfo.ClearImage(); });
    check("ImageBoxHMirrorChk", "Mirror H");
    check("ImageBoxVMirrorChk", "Mirror V");
    kind("RTFBoxPnl");
    for (const auto& [name, label] :
         {std::pair{"MarginLeft", "Margin Left"}, std::pair{"MarginTop", "Margin Top"},
          std::pair{"MarginRight", "Margin Right"}, std::pair{"MarginBottom", "Margin Bottom"}}) {
        edit(name, label);
    }
    check("TextTransparent", "Transparent");
    QComboBox* fontNames = list("FontNameLst", "Font Name", FInfo.FontNames, false);
    FTextLists.insert(QStringLiteral("FontNameLst"), fontNames);
    // Registered before the signal below is connected, as ShowFontSizes looks this list up by its
    // name.
    FTextLists.insert(QStringLiteral("FontSizeLst"), list("FontSizeLst", "Font Size", {}, false));
    connect(fontNames, &QComboBox::currentTextChanged, this,
            [this](const QString& AName) { ShowFontSizes(AName); });
    edit("TextColorBtn", "Color");
    // Shown as the form has it; the text's rotation is the layer's.
    list("TextRotation", "Rotation", angles, true);
    kind("BarcodeBoxPnl");
    FTextLists.insert(QStringLiteral("Angle"), list("Angle", "Angle", angles, true));
    edit("BackGroundBarcode", "Background");
    edit("ColorBarBtn", "ColorBar");
    edit("BandWidth", "Band Width");
    edit("LineWidth", "Line Width");
    edit("Ratio", "Ratio");
    check("TransparentChk", "Transparent");
    check("CheckSumChk", "CheckSum");
    // Registered by position, because the position in BarcodeNames is the number the box stores.
    FIndexLists.insert(QStringLiteral("Barcode"), list("Barcode", "Barcode", BarcodeNames(), false));
    FIndexLists.insert(QStringLiteral("Slope"), list("Slope", "Slope", SlopeNames(), false));
    edit("BarcodeCaption", "Caption");
    kind("BrushBoxPnl");
    auto* brushImage = new TPictureBox(content);
    brushImage->setObjectName(QStringLiteral("BrushBoxImage"));
    brushImage->OnDoubleClick = [this] { Run([this] { FInfo.LoadBrush(ChooseFile(PictureFilter())); }); };
    form->addRow(brushImage);
    FBrushImage = brushImage;
    // The mirror boxes of a pattern are shown only.
    for (const auto& [name, label] :
         {std::pair{"BrushBoxHMirrorChk", "Mirror H"}, std::pair{"BrushBoxVMirrorChk", "Mirror V"}}) {
        // Made by hand and not with check, so these boxes stay out of FChecks and are neither
        // filled nor read.
        auto* c = new QCheckBox(QString::fromLatin1(label), content);
        c->setObjectName(QString::fromLatin1(name));
        form->addRow(c);
    }
    kind("CalendarPanel");
    edit("CalendarID", "ID");
    edit("CalendarTheme", "Theme");
    edit("CalendarLanguage", "Language");
    button("LoadCalendarBtn", "Load Calendar",
           [this] { FInfo.LoadCalendar(ChooseFile(QStringLiteral("Calendarios (*.xml)"))); });
    kind("ProductMaskBoxPanel");
    button("Button1", "Load", [this] { FInfo.LoadProductMask(ChooseFile(QStringLiteral("PNG (*.png)"))); });
    kindColumn->addStretch(1);
    auto* apply = new QPushButton(QStringLiteral("Apply"), layerPanel);
    apply->setObjectName(QStringLiteral("ApplyLayerBtn"));
    // Typed layer values reach the layer here: Run copies them into the map and LayerChanged
    // writes them.
    connect(apply, &QPushButton::clicked, this, [this] { Run([this] { FInfo.LayerChanged(); }); });
    layerColumn->addWidget(apply);
    layerColumn->addStretch(1);

    // The three panels at one place, shown by their buttons.
    auto* outer = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout();
    FPanels = new QStackedWidget(this);
    int index = 0;
    // The order of the entries is the order of the pages in the stack and of FPanelButtons;
    // ShowPanel uses one index for both.
    for (const auto& [name, caption, panel] :
         {std::tuple{"AlbumBtn", "Album", album.Panel}, std::tuple{"SheetBtn", "Sheet", sheet.Panel},
          std::tuple{"LayerBtn", "Layer", layerPanel}}) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setChecked(index == 0);
        FPanelButtons.push_back(b);
        // Captures index by value, so each button keeps its own number though the variable goes on
        // counting.
        connect(b, &QPushButton::clicked, this, [this, index] { ShowPanel(index); });
        buttons->addWidget(b);
        FPanels->addWidget(Scrolled(panel));
        ++index;
    }
    outer->addLayout(buttons);
    outer->addWidget(FPanels, 1);
    FError = new QLineEdit(this);
    FError->setObjectName(QStringLiteral("ErrorLbl"));
    // A read-only edit, not a label, so a long message can be scrolled and copied.
    FError->setReadOnly(true);
    FError->setFrame(false);
    QPalette palette = FError->palette();
    palette.setColor(QPalette::Text, QColor(180, 0, 0));
    FError->setPalette(palette);
    outer->addWidget(FError);
    resize(640, 720);
    // Must come last: it uses the lists, picture boxes and panels made above.
    ShowFields();
}

QString TLayerInfoDlg::ErrorText() const {
    return FError->text();
}

void TLayerInfoDlg::ShowPanel(int AIndex) {
    FPanels->setCurrentIndex(AIndex);
    FPanelButtons[AIndex]->setChecked(true);
}

// Fills the chooser anew and selects the current layer, or nothing when that isn't in the list.
// The blocker keeps the change of entries from sending signals.
void TLayerInfoDlg::ShowLayerNames() {
    const QSignalBlocker blocker(FChooser);
    FChooser->clear();
    FChooser->addItems(FInfo.LayerNames());
    FChooser->setCurrentIndex(FInfo.LayerIndex());
}

// The edits aren't read first, so text typed since the last command is replaced by what the maps
// hold. SetSheet and SetLayer work the same way.
void TLayerInfoDlg::SetAlbum(TAlbum* AValue) {
    FInfo.SetAlbum(AValue);
    ShowFields();
}

void TLayerInfoDlg::SetSheet(TSheet* AValue) {
    FInfo.SetSheet(AValue);
    ShowFields();
}

void TLayerInfoDlg::SetLayer(TLayer* AValue) {
    FInfo.SetLayer(AValue);
    ShowFields();
}

QString TLayerInfoDlg::ChooseFile(const QString& AFilter) {
    QFileDialog dialog(this, QString(), InstallFolder, AFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is run through Dialogs() and not directly; a cancelled dialog or an empty
    // selection gives an empty name, which the callers take as "do nothing".
    if (Dialogs().Execute(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().front();
}

void TLayerInfoDlg::ShowFontSizes(const QString& AFontName) {
    QComboBox* sizes = FTextLists.value(QStringLiteral("FontSizeLst"));
    // Remembered before the list is cleared, so the same size can be selected again in the new
    // list. If the new font lacks it, findText gives -1 and no size is selected, which on Apply
    // keeps the font's height.
    const QString current = sizes->currentText();
    const QSignalBlocker blocker(sizes);
    sizes->clear();
    for (int size : FInfo.FontSizes ? FInfo.FontSizes(AFontName) : FontSizeList(AFontName)) {
        sizes->addItem(QString::number(size));
    }
    sizes->setCurrentIndex(sizes->findText(current));
}

void TLayerInfoDlg::ShowFields() {
    for (auto it = FEdits.begin(); it != FEdits.end(); ++it) {
        it.value()->setText(FInfo.Texts.value(it.key()));
    }
    for (auto it = FChecks.begin(); it != FChecks.end(); ++it) {
        it.value()->setChecked(FInfo.Checks.value(it.key()));
    }
    for (auto it = FIndexLists.begin(); it != FIndexLists.end(); ++it) {
        it.value()->setCurrentIndex(FInfo.Items.value(it.key(), -1));
    }
    // The font's sizes are those of the font name shown.
    QComboBox* fontNames = FTextLists.value(QStringLiteral("FontNameLst"));
    // When this changes the name shown, the connected signal already fills the sizes. The direct
    // call below covers the case where the name stays the same and no signal comes.
    fontNames->setCurrentIndex(fontNames->findText(FInfo.Texts.value(QStringLiteral("FontNameLst"))));
    ShowFontSizes(FInfo.Texts.value(QStringLiteral("FontNameLst")));
    // Runs after the sizes were filled, since the size can be selected just when it is already in
    // its list.
    for (auto it = FTextLists.begin(); it != FTextLists.end(); ++it) {
        const QString text = FInfo.Texts.value(it.key());
        if (it.value()->isEditable()) {
            const int item = it.value()->findText(text);
            it.value()->setCurrentIndex(item);
            // An editable list can hold a value outside its items: an angle of 45 isn't among 0,
            // 90, 180 and 270 and is put in as free text.
            if (item < 0) {
                it.value()->setEditText(text);
            }
        } else {
            it.value()->setCurrentIndex(it.value()->findText(text));
        }
    }
    FSheetPixelFormat->setCurrentIndex(FInfo.SheetPixelFormat);
    FPagePixelFormat->setCurrentIndex(FInfo.PagePixelFormat);
    FLayerPanel->setEnabled(FInfo.Layer() != nullptr);
    ShowLayerNames();
    // At most one panel matches, as the names are the keys of the map; with an empty KindPanel all
    // of them are hidden.
    for (auto it = FKindPanels.begin(); it != FKindPanels.end(); ++it) {
        it.value()->setVisible(it.key() == FInfo.KindPanel());
    }
    QPixmap brush;
    if (auto* box = dynamic_cast<TBrushBox*>(FInfo.Layer()); box != nullptr && !box->Brush().IsEmpty()) {
        brush = Fitted(&box->Brush(), FBrushImage->size());
    }
    // Set also when the layer isn't a pattern, so the picture of the layer before it doesn't stay;
    // the other picture boxes do the same.
    FBrushImage->setPixmap(brush);
    auto* frame = dynamic_cast<TFrameBox*>(FInfo.Layer());
    FFrameImage->setPixmap(frame != nullptr ? Fitted(frame->Frame(), FFrameImage->size()) : QPixmap());
    FFrameMask->setPixmap(frame != nullptr && frame->Mask() != nullptr
                              ? Fitted(frame->Mask()->Bitmap(), FFrameMask->size())
                              : QPixmap());
    QPixmap picture;
    if (auto* box = dynamic_cast<TImageBox*>(FInfo.Layer()); box != nullptr && box->Image() != nullptr) {
        picture = Fitted(box->Bitmap(), FImageImage->size());
    }
    FImageImage->setPixmap(picture);
    // Holds until the end of the method, covering the clearing, the new entries and the selection.
    const QSignalBlocker blocker(FPages);
    FPages->clear();
    FPages->addItems(FInfo.PageNumbers());
    FPages->setCurrentIndex(FInfo.PageIndex());
}

void TLayerInfoDlg::ReadFields() {
    for (auto it = FEdits.begin(); it != FEdits.end(); ++it) {
        FInfo.Texts[it.key()] = it.value()->text();
    }
    for (auto it = FChecks.begin(); it != FChecks.end(); ++it) {
        FInfo.Checks[it.key()] = it.value()->isChecked();
    }
    for (auto it = FIndexLists.begin(); it != FIndexLists.end(); ++it) {
        FInfo.Items[it.key()] = it.value()->currentIndex();
    }
    for (auto it = FTextLists.begin(); it != FTextLists.end(); ++it) {
        QComboBox* box = it.value();
        // A fixed list without a selection gives an empty text, which ReadKind reads as "keep"; an
        // editable one gives what is typed in it, whether or not it is an item.
        FInfo.Texts[it.key()] =
            box->isEditable() || box->currentIndex() >= 0 ? box->currentText() : QString();
    }
    FInfo.SheetPixelFormat = FSheetPixelFormat->currentIndex();
    FInfo.PagePixelFormat = FPagePixelFormat->currentIndex();
}

// The way from a click to the model. An error from the command is shown in the line at the bottom
// and goes no further.
void TLayerInfoDlg::Run(const std::function<void()>& ACommand) {
    FError->clear();
    // Has to come before the command, which works on the maps and would otherwise use the values
    // of the last refresh.
    ReadFields();
    try {
        ACommand();
    } catch (const std::exception& e) {
        FError->setText(QString::fromUtf8(e.what()));
    }
    // Runs after a failure too. The maps then still hold what was typed, so a refused value stays
    // in its field to be corrected, while changes the command did make are shown.
    ShowFields();
}

}  // namespace brv
