#include "designer/LayerInfo.h"
#include "designer/ProductTemplateTool.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.ProductMaskBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "core/maindefs.Pictures.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <vector>

namespace brv {

namespace {

// One whole-number field of a model object: its control name, how it is read and written.
template <class T>
struct TIntField {
    const char* Name;
    int (T::*Get)();
    void (T::*Set)(int);
};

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
    std::vector<int> values;
    for (const auto& field : AFields) {
        values.push_back(StrToInt(ATexts.value(QString::fromLatin1(field.Name))));
    }
    return values;
}

template <class T, class O>
void WriteFields(O& AObject, const std::vector<TIntField<T>>& AFields, const std::vector<int>& AValues) {
    for (size_t i = 0; i < AFields.size(); ++i) {
        (AObject.*AFields[i].Set)(AValues[i]);
    }
}

template <class T, class O>
void FillFields(QMap<QString, QString>& ATexts, O& AObject, const std::vector<TIntField<T>>& AFields) {
    for (const auto& field : AFields) {
        ATexts[QString::fromLatin1(field.Name)] = QString::number((AObject.*field.Get)());
    }
}

// Colours as "#AARRGGBB"; read back from that form, "$" hex or a number, an empty text being 0.
QString ColorText(TAlphaColor AColor) {
    return QStringLiteral("#%1")
        .arg(AColor, 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1Char('X'), QLatin1Char('x'));
}

TAlphaColor ParseColor(const QString& AText) {
    const QString text = AText.trimmed();
    if (text.isEmpty()) {
        return 0;
    }
    if (text.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint value = text.mid(1).toUInt(&ok, 16);
        if (!ok) {
            throw EConvertError(Format(QStringLiteral("'%s' is not a valid integer value"), {text}));
        }
        return value;
    }
    return static_cast<TAlphaColor>(StrToInt(text));
}

int PixelFormatItem(TIEPixelFormat AFormat) {
    return AFormat == ie24RGB ? 0 : AFormat == ie8g ? 1 : -1;
}

void CheckPositive(int AValue, const char* AName) {
    if (AValue <= 0) {
        throw EConvertError(QStringLiteral("%1 debe ser mayor que 0").arg(QString::fromLatin1(AName)));
    }
}

}  // namespace

TRect ProductMaskRect(const TSize& APicture, const TRect& ARect, int ASheetWidth, int ASheetHeight) {
    int width = ASheetWidth;
    int height = MulDiv(width, ARect.Height(), ARect.Width());
    if (height > ASheetHeight) {
        height = ASheetHeight;
        width = MulDiv(height, ARect.Width(), ARect.Height());
    }
    return Bounds(MulDiv(-ARect.Left, width, ARect.Width()), MulDiv(-ARect.Top, height, ARect.Height()),
                  MulDiv(APicture.cx, width, ARect.Width()), MulDiv(APicture.cy, height, ARect.Height()));
}

template <class F>
void TLayerInfo::Guarded(F AFill) {
    FLocked = true;
    struct TUnlock {
        bool& Locked;
        ~TUnlock() { Locked = false; }
    } unlock{FLocked};
    AFill();
}

void TLayerInfo::SetAlbum(TAlbum* AValue) {
    Guarded([&] {
        if (AValue != FAlbum) {
            FAlbum = AValue;
            FillAlbum();
        }
    });
}

void TLayerInfo::SetSheet(TSheet* AValue) {
    Guarded([&] {
        if (AValue != FSheet) {
            FSheet = AValue;
            FillSheet();
        }
    });
}

void TLayerInfo::SetPage(TPage* AValue) {
    Guarded([&] {
        FPage = AValue;
        FillPage();
    });
}

void TLayerInfo::SetLayer(TLayer* AValue) {
    Guarded([&] {
        if (AValue != FLayer) {
            FLayer = AValue;
            FillLayer();
        }
    });
}

void TLayerInfo::SetLayers(TLayerList* AValue) {
    Guarded([&] { FLayers = AValue; });
}

void TLayerInfo::FillAlbum() {
    if (FAlbum == nullptr) {
        return;
    }
    Guarded([&] { FillFields(Texts, *FAlbum, AlbumFields()); });
}

void TLayerInfo::FillSheet() {
    Guarded([&] {
        FPage = nullptr;
        if (FSheet == nullptr) {
            return;
        }
        FillFields(Texts, *FSheet, SheetFields());
        SheetPixelFormat = PixelFormatItem(FSheet->PixelFormat());
        Texts[QStringLiteral("SheetColor")] = ColorText(FSheet->AlphaColor());
        Checks[QStringLiteral("SheetBackgroundChk")] = (FSheet->Flags() & 1) != 0;
        Checks[QStringLiteral("SheetMoveChk")] = (FSheet->Flags() & 2) != 0;
        Checks[QStringLiteral("SheetDeleteChk")] = (FSheet->Flags() & 4) != 0;
        TPageList* pages = FSheet->Pages();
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
        Texts[QStringLiteral("ColorBtn")] = ColorText(FLayer->AlphaColor());
        if (auto* frame = dynamic_cast<TFrameBox*>(FLayer)) {
            FillFields(Texts, *frame, FrameBoxFields());
            Checks[QStringLiteral("AutoRotateChk")] = frame->FrameAutoRotate();
            Checks[QStringLiteral("MonochromeChk")] = frame->Monocrome();
            Checks[QStringLiteral("NegativeChk")] = frame->Negative();
        } else if (auto* image = dynamic_cast<TImageBox*>(FLayer)) {
            Checks[QStringLiteral("ImageBoxHMirrorChk")] = image->HMirror;
            Checks[QStringLiteral("ImageBoxVMirrorChk")] = image->VMirror;
        }
    });
}

void TLayerInfo::ApplyAlbum() {
    if (FAlbum == nullptr) {
        return;
    }
    const std::vector<int> values = ReadFields(Texts, AlbumFields());
    CheckPositive(values[3], "PixelsPerInch");
    CheckPositive(values[4], "PHYSICALWIDTH");
    CheckPositive(values[5], "PHYSICALHEIGHT");
    WriteFields(*FAlbum, AlbumFields(), values);
    AssignProductMask();
}

void TLayerInfo::ApplySheet() {
    if (FSheet == nullptr) {
        return;
    }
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
    if (PagePixelFormat == 0 || PagePixelFormat == 1) {
        FPage->SetColorSpace(PagePixelFormat == 0 ? ie24RGB : ie8g);
    }
}

void TLayerInfo::LayerChanged() {
    if (FLocked || FLayer == nullptr) {
        return;
    }
    const std::vector<int> common = ReadFields(Texts, LayerFields());
    const TAlphaColor color = ParseColor(Texts.value(QStringLiteral("ColorBtn")));
    auto* frame = dynamic_cast<TFrameBox*>(FLayer);
    const std::vector<int> kind = frame != nullptr ? ReadFields(Texts, FrameBoxFields()) : std::vector<int>();
    FLayer->SetName(Texts.value(QStringLiteral("LayerName")));
    WriteFields(*FLayer, LayerFields(), common);
    TLayerFlags flags = FLayer->Flags();
    for (const auto& [name, flag] : LayerChecks()) {
        flags = Checks.value(QString::fromLatin1(name)) ? flags | flag : flags & ~flag;
    }
    FLayer->SetFlags(flags);
    FLayer->SetAlphaColor(color);
    if (frame != nullptr) {
        WriteFields(*frame, FrameBoxFields(), kind);
        frame->SetFrameAutoRotate(Checks.value(QStringLiteral("AutoRotateChk")));
        frame->SetMonocrome(Checks.value(QStringLiteral("MonochromeChk")));
        frame->SetNegative(Checks.value(QStringLiteral("NegativeChk")));
    } else if (auto* image = dynamic_cast<TImageBox*>(FLayer)) {
        image->HMirror = Checks.value(QStringLiteral("ImageBoxHMirrorChk"));
        image->VMirror = Checks.value(QStringLiteral("ImageBoxVMirrorChk"));
    }
    FLayer->Invalidate(false);
    if (OnUpdate) {
        OnUpdate(FLayer);
    }
}

TSheet* TLayerInfo::TargetSheet() const {
    if (FSheet != nullptr) {
        return FSheet;
    }
    TSheetList* sheets = FAlbum != nullptr ? FAlbum->Sheets() : nullptr;
    return sheets != nullptr && sheets->Count() > 0 ? sheets->Get(0) : nullptr;
}

void TLayerInfo::AssignProductMask() {
    const QString file = Texts.value(QStringLiteral("ProductMask"));
    const QString names[] = {QStringLiteral("MaskLeft"), QStringLiteral("MaskTop"),
                             QStringLiteral("MaskRight"), QStringLiteral("MaskBottom")};
    if (file.isEmpty() || !QFile::exists(file)) {
        return;
    }
    for (const QString& name : names) {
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
    if (R.IsEmpty()) {
        throw EConvertError(QStringLiteral("El rectángulo de la máscara de producto está vacío."));
    }
    std::unique_ptr<TIEBitmap> bitmap = CreateBitmapFromFile(file);
    // The old masks go, and are released.
    TLayerList* layers = sheet->Layers();
    for (int i = 0; i < layers->Count(); ++i) {
        TLayer* layer = layers->Get(i);
        if (layer != nullptr && layer->Name() == QLatin1String("%PRODUCTMASK%")) {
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
        mask->SetFlags(290);
        if (bitmap->HasAlphaChannel()) {
            mask->SetStayOnTop(true);
        } else {
            mask->SetStayOnBottom(true);
        }
    } catch (...) {
        layers->Add(mask);
        throw;
    }
    layers->Add(mask);
    mask->Invalidate(false);
    if (OnUpdate) {
        OnUpdate(mask);
    }
    for (const QString& name : {QStringLiteral("MaskFileName"), names[0], names[1], names[2], names[3]}) {
        Texts[name].clear();
    }
}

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
        names << (name.isEmpty() ? Format(QStringLiteral("Layer%d"), {i}) : name);
    }
    return names;
}

void TLayerInfo::NextLayer() {
    if (FLayers == nullptr || FLayers->Count() == 0) {
        return;
    }
    const int index = FLayers->IndexOf(FLayer);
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
    if (from > 0) {
        SetLayer(FLayers->Get(from - 1));
    }
}

TLayerInfoDlg::TLayerInfoDlg(QWidget* AParent) : QWidget(AParent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("LayerInfoDlg"));
    setWindowTitle(QStringLiteral("Detalles"));
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    auto* content = new QWidget(scroll);
    auto* form = new QFormLayout(content);
    auto section = [&](const QString& ATitle) {
        auto* label = new QLabel(QStringLiteral("<b>%1</b>").arg(ATitle), content);
        form->addRow(label);
    };
    auto edit = [&](const char* AName, const char* ALabel) {
        auto* e = new QLineEdit(content);
        e->setObjectName(QString::fromLatin1(AName));
        form->addRow(QString::fromLatin1(ALabel), e);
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
    auto button = [&](const char* AName, const char* ACaption, const std::function<void()>& AClick) {
        auto* b = new QPushButton(QString::fromLatin1(ACaption), content);
        b->setObjectName(QString::fromLatin1(AName));
        connect(b, &QPushButton::clicked, this, [this, AClick] { Run(AClick); });
        form->addRow(b);
    };
    section(QStringLiteral("Album"));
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
    button("ApplyAlbumBtn", "Apply Changes in Album", [this] { FInfo.ApplyAlbum(); });
    button("DeleteProductMaskBtn", "Delete ProductMask", [this] { FInfo.DeleteProductMask(); });
    button("RefreshAlbumBtn", "Refresh", [this] { FInfo.FillAlbum(); });
    auto* kinds = new QComboBox(content);
    kinds->setObjectName(QStringLiteral("ProductTemplate"));
    kinds->addItems(TProductTemplateTool::KindCaptions());
    kinds->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Template"), kinds);
    button("CreateTemplateBtn", "Create Template", [this, kinds] {
        TProductTemplateTool::Create(FEdits.value(QStringLiteral("ID"))->text(),
                                     FEdits.value(QStringLiteral("PaperSize"))->text(), kinds->currentIndex());
    });

    section(QStringLiteral("Sheet"));
    const char* sheetLabels[] = {"Width",       "Height",   "BleedLeft",     "BleedTop",        "BleedRight",
                                 "BleedBottom", "Rotation", "ImageFillFlag", "PrintAspectRatio"};
    for (size_t i = 0; i < SheetFields().size(); ++i) {
        edit(SheetFields()[i].Name, sheetLabels[i]);
    }
    FSheetPixelFormat = new QComboBox(content);
    FSheetPixelFormat->setObjectName(QStringLiteral("SheetPixelFormat"));
    FSheetPixelFormat->addItems({QStringLiteral("Color"), QStringLiteral("B&W")});
    form->addRow(QStringLiteral("PixelFormat"), FSheetPixelFormat);
    edit("SheetColor", "Color");
    check("SheetBackgroundChk", "Background");
    check("SheetMoveChk", "Move");
    check("SheetDeleteChk", "Delete");
    button("ApplySheetBtn", "Apply", [this] { FInfo.ApplySheet(); });
    const char* pageLabels[] = {"PageNumber", "Page Left",   "Page Top",
                                "Page Right", "Page Bottom", "Category"};
    for (size_t i = 0; i < PageFields().size(); ++i) {
        edit(PageFields()[i].Name, pageLabels[i]);
    }
    FPagePixelFormat = new QComboBox(content);
    FPagePixelFormat->setObjectName(QStringLiteral("PagePixelFormat"));
    FPagePixelFormat->addItems({QStringLiteral("Color"), QStringLiteral("B&W")});
    form->addRow(QStringLiteral("PixelFormat"), FPagePixelFormat);
    button("ApplyToSheetPagesBtn", "Apply", [this] { FInfo.ApplyPage(); });

    section(QStringLiteral("Layer"));
    auto* previous = new QPushButton(QStringLiteral("<"), content);
    previous->setObjectName(QStringLiteral("SpeedButton1"));
    auto* next = new QPushButton(QStringLiteral(">"), content);
    next->setObjectName(QStringLiteral("SpeedButton2"));
    form->addRow(previous, next);
    connect(previous, &QPushButton::clicked, this, [this] { Run([this] { FInfo.PreviousLayer(); }); });
    connect(next, &QPushButton::clicked, this, [this] { Run([this] { FInfo.NextLayer(); }); });
    edit("LayerName", "Name");
    const char* layerLabels[] = {"Left",  "Top",    "Right",        "Bottom",
                                 "Width", "Height", "Transparency", "Rotation"};
    for (size_t i = 0; i < LayerFields().size(); ++i) {
        edit(LayerFields()[i].Name, layerLabels[i]);
    }
    edit("ColorBtn", "Color");
    for (const auto& [name, flag] : LayerChecks()) {
        check(name, name);
    }
    const char* frameLabels[] = {"Margin", "Image Fill Flag", "Red",        "Green",
                                 "Blue",   "Constrast",       "Saturation", "Rotation"};
    for (size_t i = 0; i < FrameBoxFields().size(); ++i) {
        edit(FrameBoxFields()[i].Name, frameLabels[i]);
    }
    check("AutoRotateChk", "AutoRotate");
    check("MonochromeChk", "Monochrome");
    check("NegativeChk", "Negative");
    check("ImageBoxHMirrorChk", "Mirror H");
    check("ImageBoxVMirrorChk", "Mirror V");
    button("ApplyLayerBtn", "Apply", [this] { FInfo.LayerChanged(); });
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 1);
    FError = new QLineEdit(this);
    FError->setObjectName(QStringLiteral("ErrorLbl"));
    FError->setReadOnly(true);
    outer->addWidget(FError);
    resize(360, 640);
    ShowFields();
}

QString TLayerInfoDlg::ErrorText() const {
    return FError->text();
}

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

void TLayerInfoDlg::ShowFields() {
    FShowing = true;
    for (auto it = FEdits.begin(); it != FEdits.end(); ++it) {
        it.value()->setText(FInfo.Texts.value(it.key()));
    }
    for (auto it = FChecks.begin(); it != FChecks.end(); ++it) {
        it.value()->setChecked(FInfo.Checks.value(it.key()));
    }
    FSheetPixelFormat->setCurrentIndex(FInfo.SheetPixelFormat);
    FPagePixelFormat->setCurrentIndex(FInfo.PagePixelFormat);
    FShowing = false;
}

void TLayerInfoDlg::ReadFields() {
    for (auto it = FEdits.begin(); it != FEdits.end(); ++it) {
        FInfo.Texts[it.key()] = it.value()->text();
    }
    for (auto it = FChecks.begin(); it != FChecks.end(); ++it) {
        FInfo.Checks[it.key()] = it.value()->isChecked();
    }
    FInfo.SheetPixelFormat = FSheetPixelFormat->currentIndex();
    FInfo.PagePixelFormat = FPagePixelFormat->currentIndex();
}

void TLayerInfoDlg::Run(const std::function<void()>& ACommand) {
    FError->clear();
    ReadFields();
    try {
        ACommand();
    } catch (const std::exception& e) {
        FError->setText(QString::fromUtf8(e.what()));
    }
    ShowFields();
}

}  // namespace brv
