/*
 * Lets the user compose a sheet background from a base colour and up to three pictures
 * (background, texture, back) and shows a preview. The lists come from an XML file read on show. A
 * choice is stored in FEntry and FChosen under its group index; Changed then has CollectSettings
 * write all choices and control values into the layer FBackgroundObj, and posts an event that
 * makes RenderPreview draw that layer. The free functions hold the rules for captions, colours,
 * flags and sizes apart from the widgets.
 */
#include "dialogs/BackgroundAssistant.h"

#include "album/Album.Sheets.h"
#include "album/BackgroundAssistant.Types.h"
#include "catalog/Entities.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "dialogs/DialogParts.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <pugixml.hpp>

#include <cstring>

namespace brv {

namespace {

// The texture's blend operations, by ordinal, with the text ids of their captions.
const int kBlendTexts[38] = {5885, 5886, 5887, 5911, 5888, 5904, 5905, 5906, 5889, 5890, 5908, 5891, 5909,
                             5892, 5893, 5894, 5895, 5910, 5896, 5897, 5912, 5913, 5914, 5915, 5916, 5917,
                             5918, 5919, 5898, 5907, 5899, 5920, 5921, 5922, 5900, 5901, 5902, 5903};

// Registered at run time so that the number does not clash with other event types registered in
// the program.
const QEvent::Type kRenderEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The render request the dialog posts to itself; it names the control to render.
class TRenderEvent : public QEvent {
public:
    explicit TRenderEvent(QObject* ATarget) : QEvent(kRenderEvent), Target(ATarget) {}
    // Only compared with FImage when the event arrives, never dereferenced.
    QObject* Target;
};

QString Attribute(const pugi::xml_node& ANode, const char* AName) {
    // A missing attribute reads as an empty string, because pugixml returns an empty value for a
    // null attribute.
    return QString::fromUtf8(ANode.attribute(AName).value());
}

int IntAttribute(const pugi::xml_node& ANode, const char* AName, int ADefault) {
    const pugi::xml_attribute attribute = ANode.attribute(AName);
    // The default serves both a missing attribute and one that is not a number: Transparency="abc"
    // gives 255, like no Transparency at all.
    return attribute ? StrToIntDef(QString::fromUtf8(attribute.value()), ADefault) : ADefault;
}

std::vector<TBackgroundListEntry> Entries(const pugi::xml_node& AGroup) {
    std::vector<TBackgroundListEntry> entries;
    for (const pugi::xml_node& child : AGroup.children()) {
        // Text between the elements is also a child node and would otherwise become an empty
        // entry.
        if (child.type() != pugi::node_element) {
            continue;
        }
        TBackgroundListEntry entry;
        entry.File = Attribute(child, "File");
        entry.Caption = BackgroundEntryCaption(Attribute(child, "Name"), entry.File);
        entry.Type = Attribute(child, "Type");
        entry.Flags = IntAttribute(child, "Flags", 0);
        entry.Transparency = IntAttribute(child, "Transparency", 255);
        entry.Bleed = IntAttribute(child, "Bleed", 0);
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

TBackgroundList TBackgroundList::Load(const QString& AFileName) {
    pugi::xml_document document;
    // The path goes through encodeName because load_file takes a narrow string in the file
    // system's encoding.
    const pugi::xml_parse_result parsed = document.load_file(QFile::encodeName(AFileName).constData());
    if (!parsed) {
        throw Exception(QStringLiteral("%1: %2").arg(QFileInfo(AFileName).fileName(),
                                                     QString::fromUtf8(parsed.description())));
    }
    // The later of two groups of one name counts; a missing group is an empty list.
    pugi::xml_node groups[4];
    // The order here fixes the indexes used on groups below. Names are compared with case.
    const char* names[4] = {"Backgrounds", "Textures", "Backs", "Colors"};
    for (const pugi::xml_node& child : document.document_element().children()) {
        for (int i = 0; i < 4; ++i) {
            if (child.type() == pugi::node_element && std::strcmp(child.name(), names[i]) == 0) {
                groups[i] = child;
            }
        }
    }
    TBackgroundList list;
    list.Backgrounds = Entries(groups[0]);
    list.Textures = Entries(groups[1]);
    list.Backs = Entries(groups[2]);
    for (const pugi::xml_node& child : groups[3].children()) {
        if (child.type() == pugi::node_element) {
            // Colours stay as text here; ColorFromText turns them into values when the combo box
            // is filled and when one is picked. The strings are copies, so the list outlives the
            // XML document.
            list.Colors.push_back(Attribute(child, "Value"));
        }
    }
    return list;
}

QString BackgroundEntryCaption(const QString& AName, const QString& AFile) {
    if (!AName.isEmpty()) {
        return ResolveResourceString(AName);
    }
    // Both kinds of slash are accepted. Without one, both searches give -1 and the name starts at
    // 0; "textures\sand.jpg" becomes "sand.jpg" and then "sand".
    QString name =
        AFile.mid(std::max(AFile.lastIndexOf(QLatin1Char('\\')), AFile.lastIndexOf(QLatin1Char('/'))) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the first character cuts the extension, so ".jpg" stays whole instead of
    // becoming an empty caption.
    return dot > 0 ? name.left(dot) : name;
}

TColor ColorFromText(const QString& AText) {
    // Values have red in the lowest byte and blue in the third, so clRed is 0x0000FF and clBlue
    // 0xFF0000.
    static const std::pair<const char*, TColor> names[] = {
        {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
        {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0}};
    const QString text = AText.trimmed();
    for (const auto& [name, colour] : names) {
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            return colour;
        }
    }
    int value = 0;
    // A number is cut to its 24 colour bits, so "255" is red. Text that is neither a name nor a
    // number gives 0, the same as clBlack.
    return TryStrToInt(text, value) ? TColor(value) & 0xFFFFFF : 0;
}

uint32_t BackgroundEntryFlags(const QString& AType, bool ASymmetricalEnabled, bool ASymmetrical,
                              bool AMirrorH, bool AMirrorV) {
    // The flags are a bit set: 1 symmetrical, 2 brush, 4 mirrored horizontally, 8 mirrored
    // vertically. The mirror bits count only together with symmetry, so symmetry with a horizontal
    // mirror gives 5, while a mirror tick without symmetry adds nothing.
    uint32_t flags = 0;
    if (ASymmetricalEnabled && ASymmetrical) {
        flags |= 1;
        if (AMirrorV) {
            flags |= 8;
        }
        if (AMirrorH) {
            flags |= 4;
        }
    }
    if (AType.compare(QLatin1String("Brush"), Qt::CaseInsensitive) == 0) {
        flags |= 2;
    }
    return flags;
}

bool SymmetryApplies(bool AChosen, const QString& AType) {
    return AChosen && AType != QLatin1String("Brush");
}

QSize BackgroundPreviewSize(int AViewWidth, int AViewHeight, int ASheetWidth, int ASheetHeight) {
    // Without a sheet size there are no proportions to keep, and the whole view is used.
    if (ASheetWidth <= 0 || ASheetHeight <= 0) {
        return QSize(AViewWidth, AViewHeight);
    }
    int w = AViewWidth;
    // Takes the full width first, then the full height if that is too tall. In a 318 x 318 view a
    // 600 x 300 sheet gives 318 x 159; a 300 x 600 sheet would need a height of 636, so it gives
    // 159 x 318.
    int h = MulDiv(w, ASheetHeight, ASheetWidth);
    if (AViewHeight < h) {
        h = AViewHeight;
        w = MulDiv(h, ASheetWidth, ASheetHeight);
    }
    return QSize(w, h);
}

TBackgroundAssistantDlg::TBackgroundAssistantDlg(QWidget* AParent) : TSkinForm(AParent) {
    WriteLog(QStringLiteral("TBackgroundAssistantDlg.FormCreate()"), 0);
    setObjectName(QStringLiteral("BackgroundAssistantDlg"));
    setWindowTitle(QStringLiteral("Asistente de fondos"));
    // The window gets a title bar but no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    FBackgroundObj = std::make_unique<TBackgroundLayer>();
    FBitmap = std::make_unique<TIEBitmap>();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 16, 16, 8);
    body->setSpacing(16);
    root->addLayout(body, 1);
    FImage = new QLabel(this);
    FImage->setObjectName(QStringLiteral("Image"));
    FImage->setFixedSize(320, 320);
    FImage->setAlignment(Qt::AlignCenter);
    FImage->setFrameShape(QFrame::Box);
    // A grey ground around the preview shows the sheet's proportions.
    FImage->setStyleSheet(QStringLiteral("QLabel#Image { background: #c8c8c8; border: 1px solid #808080; }"));
    body->addWidget(FImage, 0, Qt::AlignTop);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(4);
    body->addLayout(grid, 1);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Color de base"), this), row++, 0, 1, 4);
    FColorList = new QComboBox(this);
    FColorList->setObjectName(QStringLiteral("ColorList"));
    grid->addWidget(FColorList, row++, 0, 1, 4);
    // activated fires only on a user's choice, so filling the list or setting its index in code
    // does not start a render. The combo boxes below depend on the same behaviour.
    connect(FColorList, &QComboBox::activated, this, [this](int AIndex) {
        if (AIndex >= 0 && AIndex < int(FLists.Colors.size())) {
            FColor = ColorToAlphaColor(ColorFromText(FLists.Colors[size_t(AIndex)]));
        }
        Changed();
    });
    // The position in these arrays is the group index g, which is compared with gBackground and
    // gTexture and indexes FLists3, FTransparency, FEntry and FChosen. LoadLists lists the groups
    // in the same order.
    const char* groupNames[3] = {"Backgrounds", "Textures", "Backs"};
    const char* groupCaptions[3] = {"Fondo", "Textura", "Imagen trasera"};
    const char* loadNames[3] = {"LoadBackgroundBtn", "LoadTextureBtn", "LoadBackBtn"};
    const char* clearNames[3] = {"ClearBackgroundBtn", "ClearTextureBtn", "ClearBackBtn"};
    const char* transparencyNames[3] = {"BackgroundTransparency", "TextureTransparency", "BackTransparency"};
    for (int g = 0; g < 3; ++g) {
        grid->addWidget(new QLabel(QString::fromUtf8(groupCaptions[g]), this), row++, 0, 1, 4);
        FLists3[g] = new QComboBox(this);
        FLists3[g]->setObjectName(QLatin1String(groupNames[g]) + QStringLiteral("List"));
        grid->addWidget(FLists3[g], row, 0, 1, 2);
        auto* load = new QPushButton(QStringLiteral("o"), this);
        load->setObjectName(QLatin1String(loadNames[g]));
        load->setToolTip(QStringLiteral("Abrir una imagen propia"));
        load->setFixedWidth(36);
        auto* clear = new QPushButton(QStringLiteral("x"), this);
        clear->setObjectName(QLatin1String(clearNames[g]));
        clear->setToolTip(QStringLiteral("Quitar"));
        clear->setFixedWidth(36);
        grid->addWidget(load, row, 2);
        grid->addWidget(clear, row++, 3);
        FTransparency[g] = new QSlider(Qt::Horizontal, this);
        FTransparency[g]->setObjectName(QLatin1String(transparencyNames[g]));
        FTransparency[g]->setRange(0, 255);
        FTransparency[g]->setValue(255);
        grid->addWidget(FTransparency[g], row++, 0, 1, 4);
        connect(FLists3[g], &QComboBox::activated, this, [this, g](int AIndex) {
            if (g == gBackground) {
                BackgroundsListSelect(AIndex);
            } else if (g == gTexture) {
                TexturesListSelect(AIndex);
            } else {
                BacksListSelect(AIndex);
            }
        });
        connect(load, &QPushButton::clicked, this, [this, g] { LoadButtonClick(g); });
        connect(clear, &QPushButton::clicked, this, [this, g] { ClearButtonClick(g); });
        // The opacity takes effect when the slider is let go.
        connect(FTransparency[g], &QSlider::sliderReleased, this, [this] { Changed(); });
        if (g == gBackground) {
            auto* symmetry = new QHBoxLayout;
            FSymmetricalChk = new QCheckBox(QStringLiteral("Simétrico"), this);
            FSymmetricalChk->setObjectName(QStringLiteral("SymmetricalChk"));
            FMirrorHChk = new QCheckBox(QStringLiteral("Espejo horizontal"), this);
            FMirrorHChk->setObjectName(QStringLiteral("MirrorHChk"));
            FMirrorVChk = new QCheckBox(QStringLiteral("Espejo vertical"), this);
            FMirrorVChk->setObjectName(QStringLiteral("MirrorVChk"));
            for (QCheckBox* box : {FSymmetricalChk, FMirrorHChk, FMirrorVChk}) {
                symmetry->addWidget(box);
                // clicked, unlike toggled, is not emitted by setChecked, so LoadLists can reset
                // the boxes without starting a render. UpdateSymmetry comes first because
                // CollectSettings reads whether the symmetry box is enabled.
                connect(box, &QCheckBox::clicked, this, [this] {
                    UpdateSymmetry();
                    Changed();
                });
            }
            grid->addLayout(symmetry, row++, 0, 1, 4);
        }
        if (g == gTexture) {
            FTextureTransparencyLabel = new QLabel(this);
            FTextureTransparencyLabel->setObjectName(QStringLiteral("TextureTransparencyLabel"));
            connect(FTransparency[g], &QSlider::valueChanged, FTextureTransparencyLabel,
                    [this](int AValue) { FTextureTransparencyLabel->setText(QString::number(AValue)); });
            // The slider got its 255 before the connection above existed, so the first text has to
            // be set by hand.
            FTextureTransparencyLabel->setText(QStringLiteral("255"));
            grid->addWidget(FTextureTransparencyLabel, row++, 0, 1, 4);
            FTextureRenderOperation = new QComboBox(this);
            FTextureRenderOperation->setObjectName(QStringLiteral("TextureRenderOperation"));
            grid->addWidget(FTextureRenderOperation, row++, 0, 1, 4);
            connect(FTextureRenderOperation, &QComboBox::activated, this, [this] { Changed(); });
        }
    }
    grid->setRowStretch(row, 1);
    AddNavButtons(*this, *root);
    setFixedSize(780, 440);
    LoadSkin();
    // The item index is cast straight to TIERenderOperation in CollectSettings, so the captions
    // must be added in the order of the operations' ordinals, with none left out or sorted.
    for (int key : kBlendTexts) {
        FTextureRenderOperation->addItem(GetResourceString(key));
    }
    FTextureRenderOperation->setCurrentIndex(ielMul);
}

TBackgroundAssistantDlg::~TBackgroundAssistantDlg() {
    WriteLog(QStringLiteral("TBackgroundAssistantDlg.FormDestroy()"), 0);
}

QComboBox* TBackgroundAssistantDlg::List(int AGroup) const {
    return FLists3[AGroup];
}

QSlider* TBackgroundAssistantDlg::Transparency(int AGroup) const {
    return FTransparency[AGroup];
}

QString TBackgroundAssistantDlg::Resolve(const QString& AName) {
    // A resolver set by the caller replaces the whole lookup. Otherwise the resource must exist
    // and be installed before its file name is asked for; an empty result means the picture cannot
    // be used, and the list handlers then leave the choice as it was.
    if (ResolveFile) {
        return ResolveFile(AName);
    }
    if (!FileResourceExists(AName) || !InstallFileResource(AName, 0)) {
        return QString();
    }
    return GetFileResourceFileName(AName);
}

void TBackgroundAssistantDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    // The size must be set before RenderPreview, which takes the proportions from it, and the
    // lists must be loaded before CollectSettings, which reads the controls LoadLists resets.
    if (FSheet != nullptr) {
        FWidth = FSheet->Width();
        FHeight = FSheet->Height();
    }
    LoadLists();
    CollectSettings();
    RenderPreview();
}

void TBackgroundAssistantDlg::LoadLists() {
    for (QCheckBox* box : {FSymmetricalChk, FMirrorVChk, FMirrorHChk}) {
        box->setChecked(false);
        box->setEnabled(false);
    }
    // A file name set earlier is kept; only an empty one is filled from file resource 1, and later
    // shows then reuse it.
    if (FXMLFile.isEmpty()) {
        if (TFileResource* list = GetFileResource(1)) {
            FXMLFile = list->FileName();
        }
    }
    FLists = TBackgroundList::Load(FXMLFile);
    FColorList->clear();
    for (const QString& value : FLists.Colors) {
        const TColor c = ColorFromText(value);
        QPixmap swatch(24, 14);
        // QColor takes red, green and blue in turn, so the lowest byte of the TColor goes first.
        swatch.fill(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        FColorList->addItem(QIcon(swatch), value);
    }
    const std::vector<TBackgroundListEntry>* groups[3] = {&FLists.Backgrounds, &FLists.Textures,
                                                          &FLists.Backs};
    for (int g = 0; g < 3; ++g) {
        FLists3[g]->clear();
        for (const TBackgroundListEntry& entry : *groups[g]) {
            FLists3[g]->addItem(entry.Caption);
        }
        // A filled combo box selects its first item by itself; -1 shows that nothing has been
        // picked from this list.
        FLists3[g]->setCurrentIndex(-1);
    }
    const bool designer = DebugLevel == 0;
    FTextureTransparencyLabel->setVisible(designer);
    FTextureRenderOperation->setVisible(designer);
    // CollectSettings reads this index even while the box is hidden, so it is put back to ielMul
    // on each load.
    FTextureRenderOperation->setCurrentIndex(ielMul);
}

void TBackgroundAssistantDlg::UpdateSymmetry() {
    // The symmetry box is settled first, since the mirror boxes depend on its new state. A
    // disabled box keeps its tick, but BackgroundEntryFlags also asks whether it is enabled, so
    // the tick has no effect until then.
    FSymmetricalChk->setEnabled(SymmetryApplies(FChosen[gBackground], FEntry[gBackground].Type));
    const bool mirrors = FSymmetricalChk->isEnabled() && FSymmetricalChk->isChecked();
    FMirrorVChk->setEnabled(mirrors);
    FMirrorHChk->setEnabled(mirrors);
}

void TBackgroundAssistantDlg::CollectSettings() {
    FBackgroundFlags = 0;
    FTextureFlags = 0;
    TBackgroundLayer& layer = *FBackgroundObj;
    // A group without a choice keeps an empty name here, and that empty name is passed to the
    // layer below.
    QString files[3];
    for (int g = 0; g < 3; ++g) {
        if (FChosen[g]) {
            // The layer opens the installed file; a picture of the user's own is opened where it is.
            files[g] = FEntry[g].Local ? FEntry[g].File : Resolve(FEntry[g].File);
        }
    }
    if (FChosen[gBackground]) {
        FBackgroundFlags = BackgroundEntryFlags(FEntry[gBackground].Type, FSymmetricalChk->isEnabled(),
                                                FSymmetricalChk->isChecked(), FMirrorHChk->isChecked(),
                                                FMirrorVChk->isChecked());
    }
    if (FChosen[gTexture]) {
        // A texture starts from the flags of its list entry and gets bit 1 for a brush, whereas
        // the background's flags are worked out from the check boxes and use bit 2 for a brush.
        FTextureFlags = uint32_t(FEntry[gTexture].Flags);
        if (FEntry[gTexture].Type.compare(QLatin1String("Brush"), Qt::CaseInsensitive) == 0) {
            FTextureFlags |= 1;
        }
    }
    if (FSheet != nullptr) {
        // The layer covers the sheet with its bleed, measured from the sheet's top left corner: a
        // width of 2000 with a bleed of 30 on both sides runs from -30 to 2030. Without a sheet
        // the bounds stay as they are.
        layer.SetLeft(-FSheet->BleedLeft());
        layer.SetTop(-FSheet->BleedTop());
        layer.SetRight(FWidth + FSheet->BleedRight());
        layer.SetBottom(FHeight + FSheet->BleedBottom());
    }
    layer.SetColor(FColor);
    layer.SetBackgroundFileName(files[gBackground]);
    layer.SetBackgroundTransparency(FTransparency[gBackground]->value());
    layer.SetBackgroundFlags(FBackgroundFlags);
    layer.SetTextureFileName(files[gTexture]);
    layer.SetTextureTransparency(FTransparency[gTexture]->value());
    layer.SetTextureFlags(FTextureFlags);
    const int operation = FTextureRenderOperation->currentIndex();
    // A combo box without a current item reports -1, which is no valid operation, so ielMul stands
    // in.
    layer.SetTextureRenderOperation(static_cast<TIERenderOperation>(operation < 0 ? ielMul : operation));
    layer.SetBackFileName(files[gBack]);
    layer.SetBackBleed(FChosen[gBack] ? FEntry[gBack].Bleed : 0);
    layer.SetBackTransparency(FTransparency[gBack]->value());
}

void TBackgroundAssistantDlg::RenderPreview() {
    // The 2 allows for the one-pixel frame on both sides of the label.
    const QSize size = BackgroundPreviewSize(FImage->width() - 2, FImage->height() - 2, FWidth, FHeight);
    // A very long, narrow sheet can round to a side of 0 pixels; the last preview then stays.
    if (size.width() <= 0 || size.height() <= 0) {
        return;
    }
    FBitmap = std::make_unique<TIEBitmap>(size.width(), size.height(), ie24RGB);
    // The base colour is laid down first, so it shows even when the layer has no area, as without
    // a sheet, and nothing is rendered over it.
    FBitmap->Fill(AlphaColorToColor(FColor));
    if (FBackgroundObj->Width() > 0 && FBackgroundObj->Height() > 0) {
        FBackgroundObj->RenderToBitmap(*FBitmap, TRect(), 0, 0, size.width(), size.height(), true, true,
                                       rfNone);
    }
    FImage->setPixmap(QPixmap::fromImage(FBitmap->ToQImage()));
}

void TBackgroundAssistantDlg::RequestRender() {
    // Qt takes over a posted event and deletes it after delivery, so it must come from new.
    // Posting lets the handler that made the change return before the drawing starts.
    QCoreApplication::postEvent(this, new TRenderEvent(FImage));
}

bool TBackgroundAssistantDlg::event(QEvent* AEvent) {
    if (AEvent->type() == kRenderEvent) {
        // The cast is sound because kRenderEvent is the type given to TRenderEvent in its
        // constructor. The event counts as handled even when it names another target.
        if (static_cast<TRenderEvent*>(AEvent)->Target == FImage) {
            RenderPreview();
        }
        return true;
    }
    return TSkinForm::event(AEvent);
}

void TBackgroundAssistantDlg::Changed() {
    // The layer is updated at once and only the drawing waits, so a render always uses the latest
    // settings, even when several requests are queued.
    CollectSettings();
    RequestRender();
}

void TBackgroundAssistantDlg::BackgroundsListSelect(int AIndex) {
    if (AIndex >= 0 && AIndex < int(FLists.Backgrounds.size())) {
        const TBackgroundListEntry& entry = FLists.Backgrounds[size_t(AIndex)];
        // The picture is resolved before anything is stored, so one that cannot be found or
        // installed leaves the former background in force. The entry is copied, so it stays valid
        // when LoadLists replaces FLists.
        if (!Resolve(entry.File).isEmpty()) {
            FEntry[gBackground] = entry;
            FChosen[gBackground] = true;
            UpdateSymmetry();
        }
    }
    Changed();
}

void TBackgroundAssistantDlg::TexturesListSelect(int AIndex) {
    if (AIndex >= 0 && AIndex < int(FLists.Textures.size())) {
        const TBackgroundListEntry& entry = FLists.Textures[size_t(AIndex)];
        if (!Resolve(entry.File).isEmpty()) {
            FEntry[gTexture] = entry;
            FChosen[gTexture] = true;
            // A texture brings its own opacity from the list. Setting the slider updates the
            // number label through valueChanged but not sliderReleased, so the preview is
            // requested only by Changed below.
            FTransparency[gTexture]->setValue(entry.Transparency);
        }
    }
    Changed();
}

void TBackgroundAssistantDlg::BacksListSelect(int AIndex) {
    if (AIndex >= 0 && AIndex < int(FLists.Backs.size())) {
        const TBackgroundListEntry& entry = FLists.Backs[size_t(AIndex)];
        // FEntry also carries the Bleed of the entry, which CollectSettings hands to the layer for
        // this group alone.
        if (!Resolve(entry.File).isEmpty()) {
            FEntry[gBack] = entry;
            FChosen[gBack] = true;
        }
    }
    Changed();
}

void TBackgroundAssistantDlg::LoadButtonClick(int AGroup) {
    // Without a callback, or when it returns an empty name, the current choice stays.
    const QString file = ChoosePictureFile ? ChoosePictureFile() : QString();
    if (!file.isEmpty()) {
        TBackgroundListEntry entry;
        entry.Caption = file;
        entry.File = file;
        // Local makes CollectSettings use the path as it stands instead of looking it up with
        // Resolve.
        entry.Local = true;
        // A texture taken from a file is always tiled.
        if (AGroup == gTexture) {
            entry.Type = QStringLiteral("Brush");
        }
        FEntry[AGroup] = entry;
        FChosen[AGroup] = true;
        FLists3[AGroup]->setCurrentIndex(-1);
        FLists3[AGroup]->setEditable(true);
        FLists3[AGroup]->setEditText(file);
        FLists3[AGroup]->setEditable(false);
        if (AGroup == gBackground) {
            // A picture of the user's own has no Type in this group, so symmetry becomes available
            // for it.
            UpdateSymmetry();
        }
    }
    Changed();
}

void TBackgroundAssistantDlg::ClearButtonClick(int AGroup) {
    FChosen[AGroup] = false;
    // Emptying the entry drops its type, flags and bleed as well; the opacity slider keeps its
    // position.
    FEntry[AGroup] = TBackgroundListEntry();
    FLists3[AGroup]->setCurrentIndex(-1);
    if (AGroup == gBackground) {
        UpdateSymmetry();
    }
    Changed();
}

TIEBitmap* TBackgroundAssistantDlg::GetBackgroundBitmap() {
    // This is the layer's bitmap, not FBitmap, which holds only the preview scaled to the label.
    return FBackgroundObj->Bitmap();
}

}  // namespace brv
