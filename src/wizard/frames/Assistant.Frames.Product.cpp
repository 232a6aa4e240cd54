/*
 * Shows one catalogue product with its pictures, texts and price calculator, and arranges them for
 * the size the frame has. SetNode and SetProduct load the data; a list the user changes goes into
 * FCalculator, whose rules may alter other lists, and ShowCombos copies the outcome back to the
 * widgets. RequestPrice puts the panel into a waiting state, and PriceAnswered ends it with a
 * price or a failure text. ProductFrameLayout computes the rectangles without touching a widget;
 * RealignControls applies them and then fits lists and fonts to their texts. Pictures are scaled
 * to FImage's size, so the geometry must be set before LoadImage runs.
 */
#include "wizard/frames/Assistant.Frames.Product.h"

#include "catalog/Products.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "skin/AniIcon.h"
#include "skin/QelPanels.h"
#include "skin/TaskDialogEx.h"
#include "wizard/frames/Assistant.Frames.Catalogue.h"
#include "wizard/frames/Assistant.Frames.Grid.h"
#include "wizard/frames/Assistant.Frames.Layout.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace brv {

namespace {

using TOption = TProductCalculator::TOption;

// The index is a TOption, so the order here must follow that enumeration. The constructor also
// derives the labels' names from these, which is why they end in "ComboBox".
const char* const kComboNames[TProductCalculator::OptionCount] = {
    "PaperSizeComboBox", "CoverComboBox",        "ColorComboBox",          "CanvasFrameComboBox",
    "FoldComboBox",      "PaperSurfaceComboBox", "NumberOfPagesComboBox", "OptionAComboBox"};

void Trace(const QString& AText) { WriteLog(AText, 0); }

QLabel* MakeLabel(QWidget* AParent, const char* AName, const QString& AText) {
    auto* label = new QLabel(AText, AParent);
    label->setObjectName(QString::fromLatin1(AName));
    return label;
}

// AHeight is a negative height in pixels, as the layout gives it: -14 becomes 14 pixels, and zero
// or a positive value becomes 1. Both text roles are coloured because labels draw with WindowText
// and edit fields with Text.
void SetFont(QWidget* AWidget, const QString& AFamily, int AHeight, const QColor& AColor) {
    QFont font(AFamily);
    font.setPixelSize(std::max(1, -AHeight));
    AWidget->setFont(font);
    QPalette palette = AWidget->palette();
    palette.setColor(QPalette::WindowText, AColor);
    palette.setColor(QPalette::Text, AColor);
    AWidget->setPalette(palette);
}

// Labels and buttons take font and colour from the program's style sheet, which outranks setFont and the
// palette: theirs go into a style sheet of their own. No colour leaves the style sheet's (a button's
// states).
void SetSheetFont(QWidget* AWidget, const QString& AFamily, int AHeight, const QColor& AColor = QColor()) {
    QString sheet = QStringLiteral("font-family: \"%1\"; font-size: %2px;").arg(AFamily).arg(std::max(1, -AHeight));
    if (AColor.isValid()) {
        // QColor::name() gives the form a style sheet reads: QColor(192, 0, 0) becomes "#c00000".
        sheet += QStringLiteral(" color: %1;").arg(AColor.name());
    }
    // A new style sheet makes Qt style the widget again, so an unchanged one is not set.
    // RealignControls comes through here on each resize.
    if (AWidget->styleSheet() != sheet) {
        AWidget->setStyleSheet(sheet);
    }
    // RealignControls measures the button's caption through font(), so the widget's own font must
    // have the same family and size as the sheet.
    QFont font(AFamily);
    font.setPixelSize(std::max(1, -AHeight));
    AWidget->setFont(font);
}

// The amount is a whole number of ten-thousandths: 125000 stands for 12.5.
QString Money(TCurrency AAmount) { return Format(QStringLiteral("%m"), {static_cast<double>(AAmount) / 10000.0}); }

// A panel child's rectangle in a panel of APanelWidth designed at ADesignWidth: stretched children keep their
// left and their distance to the right edge; right-anchored ones their width and that distance; fixed ones
// their design rectangle.
enum class TAnchor { Fixed, Stretched, Right };
// In a 404 wide panel grown to 500, a stretched child with its right edge at 396 ends at 492. In a
// 357 wide panel grown to 457, a right-anchored child moves from left 237 to 337 and keeps its
// width. Only horizontal places change; tops and heights stay as designed.
TRect PanelChild(const TRect& ADesign, int ADesignWidth, int APanelWidth, TAnchor AAnchor) {
    switch (AAnchor) {
        case TAnchor::Fixed: return ADesign;
        case TAnchor::Stretched:
            return TRect(ADesign.Left, ADesign.Top, APanelWidth - (ADesignWidth - ADesign.Right), ADesign.Bottom);
        case TAnchor::Right: {
            const int left = APanelWidth - (ADesignWidth - ADesign.Left);
            return TRect(TPoint(left, ADesign.Top), ADesign.Width(), ADesign.Height());
        }
    }
    return ADesign;
}

// The gap between an option list's label and the list.
constexpr int kLabelGap = 6;
// The room an option list leaves beside its widest entry, for the rounding of the fonts' widths.
constexpr int kAirBesideText = 2;
// The least font of an option list that shrinks to show its entries whole.
constexpr int kLeastListFont = 8;

// The width an option list's box leaves its text.
int ComboRoom(QComboBox* ACombo) {
    // The style is asked for the text part of the box at the list's present size, so the geometry
    // and the style sheet must be in place before this is called.
    QStyleOptionComboBox option;
    option.initFrom(ACombo);
    // initFrom fills only what widgets of any kind share; the frame flag belongs to the list box's
    // own option, and the room is measured for a framed box.
    option.frame = true;
    return ACombo->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, ACombo)
        .width();
}

// An option list's font, in its own style sheet: the program's style sheet outranks setFont (a dialog's
// font reaches the list).
void SetComboFont(QComboBox* ACombo, int APixelSize) {
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(std::max(1, APixelSize));
    const QString sheet =
        QStringLiteral("font-family: \"%1\"; font-size: %2px;").arg(font.family()).arg(font.pixelSize());
    if (ACombo->styleSheet() != sheet) {
        ACombo->setStyleSheet(sheet);
    }
    ACombo->setFont(font);
    // Makes the new style sheet take effect at once. WidestEntry reads the list's font metrics
    // right after this and would otherwise measure an outdated font.
    ACombo->ensurePolished();
}

// The width of an option list's widest entry in its font.
int WidestEntry(QComboBox* ACombo) {
    const QFontMetrics metrics = ACombo->fontMetrics();
    // An empty list gives 0, so any box with room for kAirBesideText fits it without shrinking the
    // font.
    int widest = 0;
    for (int i = 0; i < ACombo->count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(ACombo->itemText(i)));
    }
    return widest;
}

// An option list's font of APixelSize gets smaller, to kLeastListFont at the least, until its widest entry
// fits the box.
void FitComboFont(QComboBox* ACombo, int APixelSize) {
    // The size is applied before it is tested, because both widths are measured on the list
    // itself. From 14 the sizes go 14, 13 and so on down to 8, where the loop stops even if the
    // text still does not fit. A start below 8 is used as it is.
    for (int size = std::max(1, APixelSize);; --size) {
        SetComboFont(ACombo, size);
        if (size <= kLeastListFont || WidestEntry(ACombo) + kAirBesideText <= ComboRoom(ACombo)) {
            break;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Layout

TProductFrameLayout ProductFrameLayout(int AWidth, int AHeight, int AOptionLists) {
    // One row of the table ties a field of the result to its rectangle inside its panel.
    // PanelWidth is the design width of that panel and also tells which one it is: 404 is the
    // properties panel, 357 the price panel.
    struct TChild {
        TRect TProductFrameLayout::*Field;
        TRect Design;
        int PanelWidth;
        TAnchor Anchor;
    };
    static const TChild children[] = {
        {&TProductFrameLayout::PropertiesPanelTitle, TRect(TPoint(8, 2), 388, 26), 404, TAnchor::Stretched},
        {&TProductFrameLayout::PropertiesText, TRect(TPoint(8, 43), 388, 122), 404, TAnchor::Stretched},
        {&TProductFrameLayout::PricePanelTitle, TRect(TPoint(8, 2), 341, 26), 357, TAnchor::Stretched},
        {&TProductFrameLayout::QuantityRequestedLabel, TRect(TPoint(8, 47), 61, 19), 357, TAnchor::Fixed},
        {&TProductFrameLayout::QuantityRequested, TRect(TPoint(94, 45), 114, 25), 357, TAnchor::Fixed},
        {&TProductFrameLayout::CoverComboBox, TRect(TPoint(8, 75), 200, 27), 357, TAnchor::Stretched},
        {&TProductFrameLayout::CalculatorImage, TRect(TPoint(305, 45), 44, 60), 357, TAnchor::Right},
        {&TProductFrameLayout::GetPriceBtn, TRect(TPoint(237, 108), 111, 27), 357, TAnchor::Right},
        {&TProductFrameLayout::PriceString, TRect(TPoint(214, 134), 134, 41), 357, TAnchor::Right},
        {&TProductFrameLayout::AniIcon1, TRect(TPoint(316, 134), 31, 31), 357, TAnchor::Right},
    };
    // The panels hold three rows of option lists; every further list adds a row to both panels, and the
    // picture gives up the height.
    const int extra = kOptionRowPitch * std::max(0, AOptionLists - 3);
    // 453 down to the top of the panels plus 177 for the panels themselves.
    const int designHeight = 630 + extra;
    const int panelHeight = 177 + extra;
    TProductFrameLayout layout;
    // With room for the whole design, only the picture grows in height. The 285 pixels taken off
    // AHeight are what the design needs below its 345 high picture (630 - 345), and the extra rows
    // come off as well.
    if (AWidth >= 781 && AHeight >= designHeight) {
        layout.Large = true;
        const TRect R = FitRect(TRect(0, 0, 781, 345), TRect(0, 0, AWidth, AHeight - 285 - extra), 2);
        const double s = R.Width() / 781.0;
        // Widths follow the picture's scale while heights stay as designed. The vertical offset
        // ties the rest to the picture's bottom edge: the description, at 352 in the design,
        // starts 7 pixels below it.
        const TDesignMap map{s, 1.0, static_cast<double>(R.Left), static_cast<double>(R.Bottom - 345)};
        layout.Image = R;
        layout.Description = map.Map(0, 352, 781, 94);
        layout.PropertiesPanel = map.Map(0, 453, 404, panelHeight);
        layout.PricePanel = map.Map(424, 453, 357, panelHeight);
        for (const TChild& child : children) {
            const int panelWidth = child.PanelWidth == 404 ? layout.PropertiesPanel.Width() : layout.PricePanel.Width();
            layout.*child.Field = PanelChild(child.Design, child.PanelWidth, panelWidth, child.Anchor);
        }
        // The table describes a panel with three rows. The panel grew by extra, and the properties
        // text takes up that height; the other children keep their design heights.
        layout.PropertiesText.Bottom += extra;
        return layout;
    }
    // Below the design size one map scales the whole frame, fonts included, so the anchors are not
    // used here: the children shrink together with their panels.
    const TRect fitted = FitRect(TRect(0, 0, 781, designHeight), TRect(0, 0, AWidth, AHeight), 1);
    const TDesignMap map = TDesignMap::Onto(fitted, 781, designHeight);
    layout.Image = map.Map(0, 0, 781, 345);
    layout.Description = map.Map(0, 352, 781, 94);
    layout.PropertiesPanel = map.Map(0, 453, 404, panelHeight);
    layout.PricePanel = map.Map(424, 453, 357, panelHeight);
    for (const TChild& child : children) {
        // Comparing the member pointers picks out the one child whose height grows with the extra
        // rows, as the large layout does after its loop.
        const int height = child.Field == &TProductFrameLayout::PropertiesText ? child.Design.Height() + extra
                                                                                : child.Design.Height();
        // These rectangles are relative to the panel, not to the frame, since the widgets are
        // children of the panels.
        layout.*child.Field = map.Map(child.Design.Left, child.Design.Top, child.Design.Width(), height, false);
    }
    // Font heights are negative pixel sizes, and Trunc cuts towards zero, so a size is not rounded
    // up: at a scale of 0.75 the text gets -10 (from -10.5), the title -13 and the price -21.
    layout.DescriptionFont = static_cast<int>(Trunc(-14 * map.ScaleY));
    layout.TextFont = layout.DescriptionFont;
    layout.TitleFont = static_cast<int>(Trunc(-18 * map.ScaleY));
    layout.PriceFont = static_cast<int>(Trunc(-28 * map.ScaleY));
    layout.LineSpacing = static_cast<int>(Trunc(4 * map.ScaleY));
    return layout;
}

// ATop is the first row's top after scaling. It is 75 in the design, so ATop / 75 is the scale,
// and the row pitch is scaled with it. An ATop of 75 gives 75 plus ARow pitches; an ATop of 50
// gives two thirds of that.
int ProductFrameRowTop(int ATop, int ARow) {
    return static_cast<int>(Round(ATop * (75.0 + kOptionRowPitch * ARow) / 75));
}

// Starts at the font's pixel size and goes down one pixel at a time until the text fits both the
// width and the height of the box. The result is at least 1, even where the text does not fit at
// that size. A font whose size was set in points reports a pixel size of -1 and so gives 1.
int FittingFontSize(const QFont& AFont, const QString& AText, const QSize& ABox) {
    QFont font = AFont;
    int size = std::max(1, font.pixelSize());
    for (; size > 1; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(AText) <= ABox.width() && metrics.height() <= ABox.height()) {
            break;
        }
    }
    return size;
}

// ---------------------------------------------------------------------------------------------------------
// The frame

QString TAssistantProductFrame::PriceNotAvailable() { return QStringLiteral("Precio no disponible"); }

// Builds the widgets once; later calls change only their texts, states and places. The frame or
// one of its panels is the Qt parent of each widget and deletes it, so the destructor has nothing
// to do.
TAssistantProductFrame::TAssistantProductFrame(QWidget* AParent)
    : QWidget(AParent),
      FPriceRequests(this),
      FImage(new TPictureControl(this)),
      FDescriptionText(new THTMLStaticText(this)),
      FPropertiesPanel(new TQelPanel(this)),
      FPropertiesPanelTitle(nullptr),
      FPropertiesText(nullptr),
      FPricePanel(new TQelPanel(this)),
      FNivoControl(new TNivoControl(this)) {
    // Without this the white of the palette's Window role would not be painted behind the
    // children.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    const QColor grey(102, 102, 102);

    FImage->setObjectName(QStringLiteral("Image"));
    FImage->setCursor(Qt::PointingHandCursor);
    FImage->OnClick = [this] { ImageClick(); };
    FDescriptionText->setObjectName(QStringLiteral("DescriptionText"));
    FDescriptionText->SetTextFont(QStringLiteral("Open Sans"), 14, grey, 0);
    for (TQelPanel* panel : {FPropertiesPanel, FPricePanel}) {
        panel->SetColor(0xF9F9F9);
        panel->SetBorderColor(0xE9E9E9);
        panel->SetBorderWidth(1);
    }
    FPropertiesPanel->setObjectName(QStringLiteral("PropertiesPanel"));
    FPricePanel->setObjectName(QStringLiteral("PricePanel"));
    FPropertiesPanelTitle = MakeLabel(FPropertiesPanel, "PropertiesPanelTitle", QStringLiteral("Características"));
    FPropertiesText = new THTMLStaticText(FPropertiesPanel);
    FPropertiesText->setObjectName(QStringLiteral("PropertiesText"));
    FPricePanelTitle = MakeLabel(FPricePanel, "PricePanelTitle", QStringLiteral("Calculadora de precios"));
    FQuantityRequestedLabel = MakeLabel(FPricePanel, "QuantityRequestedLabel", QStringLiteral("Cantidad"));
    FQuantityRequested = new QLineEdit(QStringLiteral("0"), FPricePanel);
    FQuantityRequested->setObjectName(QStringLiteral("QuantityRequested"));
    FCalculatorImage = MakeLabel(FPricePanel, "CalculatorImage", QString());
    FCalculatorImage->hide();
    FGetPriceBtn = new QPushButton(QStringLiteral("Calcular Precio"), FPricePanel);
    FGetPriceBtn->setObjectName(QStringLiteral("GetPriceBtn"));
    FGetPriceBtn->setProperty("accent", true);
    FGetPriceBtn->setCursor(Qt::PointingHandCursor);
    connect(FGetPriceBtn, &QPushButton::clicked, this, [this] { GetPriceBtnClick(); });
    FPriceString = MakeLabel(FPricePanel, "PriceString", Money(0));
    FPriceString->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // FCombos and FComboLabels share the TOption index, so a list and its label are found with the
    // same number.
    for (int option = 0; option < TProductCalculator::OptionCount; ++option) {
        QString name = QString::fromLatin1(kComboNames[option]);
        auto* label = MakeLabel(FPricePanel, "", FCalculator.ListCaption(static_cast<TOption>(option)));
        // "FoldComboBox" gives the label the name "FoldLabel".
        label->setObjectName(name.replace(QLatin1String("ComboBox"), QLatin1String("Label")));
        label->hide();
        FComboLabels[static_cast<size_t>(option)] = label;
        auto* combo = new QComboBox(FPricePanel);
        combo->setObjectName(QString::fromLatin1(kComboNames[option]));
        // Only a starting place: the RealignControls call at the end of the constructor replaces
        // it.
        combo->setGeometry(94, 75, 114, 27);
        // The entries show whole in the open list, however narrow the closed box.
        combo->view()->setTextElideMode(Qt::ElideNone);
        // Only a choice of the user starts the rules; the frame's own selections do not.
        connect(combo, &QComboBox::activated, this,
                [this, option](int) { ComboBoxChange(static_cast<TOption>(option)); });
        FCombos[static_cast<size_t>(option)] = combo;
    }
    FAniIcon1 = new TAniIcon(FPricePanel);
    FAniIcon1->setObjectName(QStringLiteral("AniIcon1"));
    FAniIcon1->setGeometry(316, 134, 31, 31);
    FAniIcon1->AniFile().LoadFromFile(InstallFolder + QStringLiteral("/Resources/Loading2.ani"));
    FAniIcon1->hide();

    FNivoControl->setObjectName(QStringLiteral("NivoControl"));
    FNivoControl->setGeometry(0, 0, 22, 20);
    FNivoControl->SetNumberOfItems(1);
    FNivoControl->OnChange = [this](TNivoControl*) { NivoControlChange(); };

    FPriceRequests.OnAnswer = [this](const TPriceAnswer& AAnswer) { PriceAnswered(AAnswer); };
    // Must come last, because it places widgets created throughout the constructor. It also sets
    // FListFont and FPriceFont, which ShowCombos and PriceAnswered use later.
    RealignControls();
}

TAssistantProductFrame::~TAssistantProductFrame() = default;

// Collects the node's data first and shows it at the end through LoadControls. A null node empties
// the stored texts and pictures and returns before anything is loaded into the controls.
void TAssistantProductFrame::SetNode(TNode* AValue) {
    Trace(QStringLiteral("TAssistantProductFrame.SetNode() >>>"));
    if (AValue != nullptr) {
        Trace(QStringLiteral("ID=%1").arg(AValue->ID()));
    }
    // Setting the same node again changes nothing, so the user's choices in the calculator and the
    // picture on show are kept.
    if (AValue == FNode) {
        Trace(QStringLiteral("TAssistantProductFrame.SetNode() <<<"));
        return;
    }
    QElapsedTimer watch;
    watch.start();
    FNode = AValue;
    FDescription.clear();
    FProperties.clear();
    FImages.clear();
    FIndex = 0;
    if (AValue == nullptr) {
        Trace(QStringLiteral("TAssistantProductFrame.SetNode() <<<"));
        return;
    }
    TProduct* product = CatalogueManager->Find<TProduct>(NodeInteger(AValue, QStringLiteral("Product")));
    FPropertiesPanelTitle->setText(product != nullptr ? product->GetDisplayText() : QString());
    FImages = EntityPictures(AValue, eifFrame);
    if (product != nullptr) {
        SetProduct(product);
    }
    // Runs after SetProduct, so whatever the assistant page writes into the pictures and texts
    // replaces what came from the product.
    FillFromAssistantPage(AValue, FImages, FDescription, &FProperties);
    // The texts and pictures gathered so far are only stored in fields; this call puts them into
    // the widgets.
    LoadControls();
    Trace(QStringLiteral("Lap = %1 ms").arg(watch.nsecsElapsed() / 1e6));
    Trace(QStringLiteral("TAssistantProductFrame.SetNode() <<<"));
}

// Switches the calculator and the price requests to another product and asks for a first price.
// The description, properties and pictures are only stored here; SetNode shows them afterwards
// through LoadControls.
void TAssistantProductFrame::SetProduct(TProduct* AValue) {
    Trace(QStringLiteral("TAssistantProductFrame.SetProduct() >>>"));
    if (AValue != nullptr) {
        Trace(QStringLiteral("Product= %1:%2").arg(AValue->ID()).arg(AValue->Name()));
    }
    // The frame keeps no product pointer of its own: the calculator's is the current one.
    if (AValue == FCalculator.Product()) {
        Trace(QStringLiteral("TAssistantProductFrame.SetProduct() <<<"));
        return;
    }
    QElapsedTimer watch;
    watch.start();
    // Both must change before ShowCombos and RequestPrice below: the lists are read from the
    // calculator, and the request goes out through FPriceRequests.
    FCalculator.SetProduct(AValue);
    FPriceRequests.SetProduct(AValue);
    if (AValue == nullptr) {
        Trace(QStringLiteral("TAssistantProductFrame.SetProduct() <<<"));
        return;
    }
    FQuantityRequested->setText(QString::number(AValue->QuantityMin()));
    FDescription = GetResourceString(AValue->Description());
    FProperties = GetResourceString(AValue->Properties());
    FIndex = 0;
    ShowCombos();
    FImages = EntityPictures(AValue, eifFrame, true);
    FQuantityRequested->setText(QString::number(FCalculator.InitialQuantity()));
    // A product without retail codes cannot be priced: the calculator does not show.
    TLocalProductCode* code = AValue->DefaultLocalProductCode();
    FPricePanel->setVisible(code != nullptr);
    if (code != nullptr) {
        // The first price is asked for without a click. Its number is not kept in FClickedRequest,
        // so a failure shows in the label but opens no dialog.
        RequestPrice(code, FCalculator.InitialQuantity());
    }
    // The new product may show another number of lists, which changes the height of both panels
    // and the size of the picture.
    RealignControls();
    Trace(QStringLiteral("Lap=%1 ms").arg(watch.nsecsElapsed() / 1e6));
    Trace(QStringLiteral("TAssistantProductFrame.SetProduct() <<<"));
}

// Makes the widgets match the calculator's model: entries, selection, visibility, state and
// caption. FFilling is set meanwhile, so that ComboBoxChange does not take these changes for the
// user's and write them back into the model.
void TAssistantProductFrame::ShowCombos() {
    FFilling = true;
    for (int option = 0; option < TProductCalculator::OptionCount; ++option) {
        const TProductCalculator::TCombo& model = FCalculator.Combo(static_cast<TOption>(option));
        QComboBox* combo = FCombos[static_cast<size_t>(option)];
        // With the same number of entries the items stay and only their texts are replaced;
        // otherwise the list is emptied and built again.
        if (combo->count() != static_cast<int>(model.Entries.size())) {
            combo->clear();
            for (const TProductCalculator::TEntry& entry : model.Entries) {
                combo->addItem(entry.Text);
            }
        } else {
            for (int i = 0; i < combo->count(); ++i) {
                combo->setItemText(i, model.Entries[static_cast<size_t>(i)].Text);
            }
        }
        // Must follow the filling: Qt selects the first item by itself when one is added to an
        // empty list. An ItemIndex of -1 leaves nothing selected.
        combo->setCurrentIndex(model.ItemIndex);
        combo->setVisible(model.Visible);
        combo->setEnabled(model.Enabled);
        // Read after the selection is set. It shows the whole choice where the closed box cuts it
        // off.
        combo->setToolTip(combo->currentText());
        // The open list is as wide as its longest entry.
        int widest = 0;
        for (int i = 0; i < combo->count(); ++i) {
            widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
        }
        combo->view()->setMinimumWidth(widest + 30);
        // FListFont is the size in pixels from the last RealignControls, and it is 0 in a tiny
        // frame: at a scale of 0.05, Trunc(-14 * 0.05) is 0. The fit starts again from the full
        // size, because new texts may be shorter than the ones the font was reduced for.
        if (model.Visible && FListFont > 0) {
            FitComboFont(combo, FListFont);
        }
        FComboLabels[static_cast<size_t>(option)]->setText(
            FCalculator.ListCaption(static_cast<TOption>(option)));
        FComboLabels[static_cast<size_t>(option)]->setVisible(model.Visible);
    }
    FFilling = false;
}

// Stores the user's choice in the model, lets the rules adapt the other options and shows the
// result. No price is requested here; that waits for the button.
void TAssistantProductFrame::ComboBoxChange(TOption AOption) {
    if (FFilling) {
        return;
    }
    // The model must hold the new index before OptionChanged applies the rules.
    FCalculator.Combo(AOption).ItemIndex = FCombos[static_cast<size_t>(AOption)]->currentIndex();
    FCalculator.OptionChanged(AOption);
    ShowCombos();
    // A list that shows or hides changes the rows of the calculator and with them the picture's place.
    if (VisibleOptionLists() != FOptionLists) {
        RealignControls();
        LoadImage();
    }
}

// Gives the number as CheckQuantity reads it from the field, without looking at whether it is a
// multiple of the step.
int TAssistantProductFrame::Quantity() const {
    return FCalculator.CheckQuantity(FQuantityRequested->text()).Value;
}

// Checks the quantity, then the page count, then whether a code exists for the combination. The
// first check that fails shows its message and ends the click without a request.
void TAssistantProductFrame::GetPriceBtnClick() {
    if (FCalculator.Product() == nullptr) {
        return;
    }
    const TProductCalculator::TQuantity quantity = FCalculator.CheckQuantity(FQuantityRequested->text());
    // Shows the number that is really used: if the value read is 7, a typed "007" turns into "7".
    if (FQuantityRequested->text() != QString::number(quantity.Value)) {
        FQuantityRequested->setText(QString::number(quantity.Value));
    }
    // The corrected quantity is put into the field but not priced, so the user sees it and has to
    // click again.
    if (!quantity.Multiple) {
        ShowTaskDialogEx(Format(QStringLiteral("La cantidad debe ser un múltiplo de %d"), {quantity.Step}), 2, mbOK);
        FQuantityRequested->setText(QString::number(quantity.Corrected));
        return;
    }
    bool pagesChosen = false;
    TLocalProductCode* code = FCalculator.FindCode(pagesChosen);
    // Tested before the code, so that a missing page count gets its own message and not the one
    // for a combination without a code.
    if (!pagesChosen) {
        ShowTaskDialogEx(QStringLiteral("Elija el número de páginas para calcular el precio."), 0, mbOK);
        return;
    }
    if (code == nullptr) {
        ShowTaskDialogEx(QStringLiteral("No existe un localproductcode para esta combinación"), 0, mbOK);
        return;
    }
    // The text is taken at the click, because the lists stay usable while the answer is awaited
    // and may show another choice by then.
    FClickedChoice = ChoiceText();
    FClickedRequest = RequestPrice(code, quantity.Value);
}

// Replaces the price with the animated icon and locks the button, so no second click can be made
// while a price is pending. PriceAnswered undoes these steps; without an answer the button would
// stay locked. The returned number lets the caller recognise its own answer.
uint64_t TAssistantProductFrame::RequestPrice(TLocalProductCode* ACode, int AQuantity) {
    FGetPriceBtn->setEnabled(false);
    FPriceString->hide();
    FAniIcon1->show();
    FAniIcon1->SetAnimated(true);
    return FPriceRequests.Request(ACode, AQuantity, FCalculator.BOM());
}

// Joins the product's name and the chosen entries with commas, for the message about a failed
// price. It asks isHidden(), which looks at the list's own state, so the result does not depend on
// whether the frame itself is on screen.
QString TAssistantProductFrame::ChoiceText() const {
    QStringList parts;
    if (FCalculator.Product() != nullptr) {
        parts << FCalculator.Product()->GetDisplayText();
    }
    for (const QComboBox* combo : FCombos) {
        // A disabled list holds the product's only value: the product's name says it already.
        if (!combo->isHidden() && combo->isEnabled() && !combo->currentText().isEmpty()) {
            parts << combo->currentText();
        }
    }
    return parts.join(QStringLiteral(", "));
}

// Handles both the first price of a product and the ones asked for by click, and ends the waiting
// state whether or not a price came.
void TAssistantProductFrame::PriceAnswered(const TPriceAnswer& AAnswer) {
    if (AAnswer.Fail) {
        WriteLog(QStringLiteral("TAssistantProductFrame: the price could not be had: %1").arg(AAnswer.Error), 3);
    }
    FPriceString->setText(AAnswer.Fail ? PriceNotAvailable() : Money(AAnswer.Amount));
    // The fit depends on the text, so it comes after setText: the text for a missing price is
    // longer than most amounts and may need a smaller font.
    FitPriceFont();
    FAniIcon1->SetAnimated(false);
    FAniIcon1->hide();
    FPriceString->show();
    FGetPriceBtn->setEnabled(true);
    // The label reads the same for every choice whose price cannot be had: a price the customer asked for
    // gets its own answer, naming what it was for.
    if (AAnswer.Fail && AAnswer.Request == FClickedRequest) {
        // Cleared before the dialog opens, so the same request is reported only once.
        FClickedRequest = 0;
        ShowTaskDialogEx(
            QStringLiteral("No se ha podido obtener del servicio de precios el precio de %1. Compruebe "
                           "su conexión a Internet y vuelva a pulsar \"Calcular Precio\".")
                .arg(FClickedChoice),
            1, mbOK);
    }
}

void TAssistantProductFrame::LoadControls() {
    Trace(QStringLiteral("TAssistantProductFrame.LoadControls() >>>"));
    const int count = static_cast<int>(FImages.size());
    FNivoControl->setVisible(count > 1);
    if (count > 1) {
        // The selector takes 20 pixels per picture, 60 for three. This comes before LoadImage,
        // which uses the selector's width to place it.
        FNivoControl->resize(20 * count, FNivoControl->height());
        FNivoControl->SetNumberOfItems(count);
    }
    LoadImage();
    FDescriptionText->SetHTMLText(FDescription);
    FPropertiesText->SetHTMLText(FProperties);
    Trace(QStringLiteral("TAssistantProductFrame.LoadControls() <<<"));
}

// Shows the picture at FIndex, or hides the control when there are none. FPictureFlag keeps a call
// that arrives during a load from starting another one; such a call is dropped, not queued.
void TAssistantProductFrame::LoadImage() {
    Trace(QStringLiteral("TAssistantProductFrame.LoadImage() >>>"));
    if (FImages.empty()) {
        FImage->hide();
    } else if (FPictureFlag) {
        Trace(QStringLiteral("LoadImage request in progress"));
    } else {
        FPictureFlag = true;
        try {
            LoadImage(FImages[static_cast<size_t>(FIndex)]->FileName());
        } catch (...) {
            // The flag must also be released when loading throws, or no picture would load after
            // that.
            FPictureFlag = false;
            throw;
        }
        FPictureFlag = false;
    }
    Trace(QStringLiteral("TAssistantProductFrame.LoadImage() <<<"));
}

void TAssistantProductFrame::LoadImage(const QString& AFileName) {
    Trace(QStringLiteral("TAssistantProductFrame.LoadImage(AFileName=%1) >>>").arg(AFileName));
    if (isVisible()) {
        // The stored picture is already scaled, so it is valid only for the same file at the same
        // control size. After a resize the file is read and scaled again.
        if (AFileName == FCache.FileName && FImage->width() == FCache.Width && FImage->height() == FCache.Height) {
            Trace(QStringLiteral("Current loaded image is valid"));
        } else {
            QElapsedTimer watch;
            watch.start();
            Trace(QStringLiteral("Image.Width=%1 Image.Height=%2").arg(FImage->width()).arg(FImage->height()));
            ++FLoadCount;
            const QImage picture = LoadCataloguePicture(AFileName);
            // The proportions are kept: a square picture in a 781 by 345 control becomes 345 by
            // 345. An empty picture is passed on unscaled, and the sizes are at least 1 for a
            // control that has no area yet.
            FImage->SetPicture(picture.isNull() ? picture
                                                : picture.scaled(std::max(1, FImage->width()), std::max(1, FImage->height()),
                                                                 Qt::KeepAspectRatio, Qt::SmoothTransformation));
            // Recorded even when the picture came back empty, so a file that cannot be read is not
            // tried again at the same size.
            FCache.FileName = AFileName;
            FCache.Width = FImage->width();
            FCache.Height = FImage->height();
            FImage->show();
            FImage->repaint();
            const TRect area = GetImageRect();
            // Puts the selector 20 pixels inside the lower right corner of the picture as drawn,
            // not of the control: with a right edge at 781 and a width of 60, its left is 701.
            // GetImageRect needs the new picture, so this follows SetPicture.
            FNivoControl->move(area.Right - 20 - FNivoControl->width(), area.Bottom - 20 - FNivoControl->height());
            // The selector and the picture are siblings in the frame, so the selector has to be
            // raised to stay on top.
            FNivoControl->raise();
            FNivoControl->update();
            Trace(QStringLiteral("Lap=%1 ms").arg(watch.nsecsElapsed() / 1e6));
        }
    }
    Trace(QStringLiteral("TAssistantProductFrame.LoadImage(AFileName=%1) <<<").arg(AFileName));
}

// FImage's geometry is in the frame's coordinates, which are also the ones the selector is moved
// in.
TRect TAssistantProductFrame::GetImageRect() const {
    return PictureRect(ToTRect(FImage->geometry()), FImage->Picture().size());
}

void TAssistantProductFrame::ImageClick() {
    if (FImages.empty()) {
        return;
    }
    // Goes on to the next picture and back to the first after the last: with three pictures 0, 1,
    // 2, 0.
    FIndex = FIndex + 1 >= static_cast<int>(FImages.size()) ? 0 : FIndex + 1;
    LoadImage();
}

void TAssistantProductFrame::NivoControlChange() {
    // Without pictures the upper bound is 0 and not -1, so the clamp stays valid; LoadImage then
    // deals with the empty list.
    FIndex = std::clamp(FNivoControl->SelectedItem(), 0, std::max(0, static_cast<int>(FImages.size()) - 1));
    LoadImage();
}

// Counts in the model and not on the widgets, since isVisible() is false for all of them while the
// frame is hidden.
int TAssistantProductFrame::VisibleOptionLists() const {
    int count = 0;
    for (int option = 0; option < TProductCalculator::OptionCount; ++option) {
        count += FCalculator.Combo(static_cast<TOption>(option)).Visible ? 1 : 0;
    }
    return count;
}

// Places everything for the current size and the lists now visible. The order matters: fonts are
// set before texts are measured, and the button's final left edge is known before the lists are
// widened towards it.
void TAssistantProductFrame::RealignControls() {
    Trace(QStringLiteral("TAssistantProductFrame.RealignControls() >>>"));
    QElapsedTimer watch;
    watch.start();
    // Kept so that ComboBoxChange can tell whether the number of rows has changed since the last
    // layout.
    FOptionLists = VisibleOptionLists();
    const TProductFrameLayout layout = ProductFrameLayout(width(), height(), FOptionLists);
    const QColor grey(102, 102, 102);
    FImage->setGeometry(ToQRect(layout.Image));
    FDescriptionText->setGeometry(ToQRect(layout.Description));
    // The layout's heights are negative while SetTextFont takes positive pixels, hence the minus.
    FDescriptionText->SetTextFont(QStringLiteral("Open Sans"), -layout.DescriptionFont, grey, 0);
    FPropertiesPanel->setGeometry(ToQRect(layout.PropertiesPanel));
    FPricePanel->setGeometry(ToQRect(layout.PricePanel));
    FPropertiesPanelTitle->setGeometry(ToQRect(layout.PropertiesPanelTitle));
    SetSheetFont(FPropertiesPanelTitle, QStringLiteral("Oswald"), layout.TitleFont, grey);
    FPropertiesText->setGeometry(ToQRect(layout.PropertiesText));
    FPropertiesText->SetTextFont(QStringLiteral("Open Sans"), -layout.TextFont, grey, layout.LineSpacing);
    FPricePanelTitle->setGeometry(ToQRect(layout.PricePanelTitle));
    SetSheetFont(FPricePanelTitle, QStringLiteral("Oswald"), layout.TitleFont, grey);
    FQuantityRequestedLabel->setGeometry(ToQRect(layout.QuantityRequestedLabel));
    SetSheetFont(FQuantityRequestedLabel, QStringLiteral("Open Sans"), layout.TextFont, grey);
    FQuantityRequested->setGeometry(ToQRect(layout.QuantityRequested));
    SetFont(FQuantityRequested, QStringLiteral("Open Sans"), layout.TextFont, grey);
    FCalculatorImage->setGeometry(ToQRect(layout.CalculatorImage));
    SetSheetFont(FGetPriceBtn, QStringLiteral("Open Sans"), layout.TextFont);
    // The button keeps its right edge and grows to the left where its caption needs more room (the border
    // and the padding of its style beside the text).
    QRect priceButton = ToQRect(layout.GetPriceBtn);
    const int captionWidth = QFontMetrics(FGetPriceBtn->font()).horizontalAdvance(FGetPriceBtn->text()) + 16;
    if (captionWidth > priceButton.width()) {
        // QRect::right() is the last pixel inside, hence the + 1: with left 237 and width 111 it
        // is 347, and a caption of 131 moves the left to 217.
        priceButton.setLeft(priceButton.right() + 1 - captionWidth);
    }
    FGetPriceBtn->setGeometry(priceButton);
    FPriceString->setGeometry(ToQRect(layout.PriceString));
    // Kept for PriceAnswered, whose text may need another size without a new layout. The fit
    // follows setGeometry because it measures against the label's size.
    FPriceFont = layout.PriceFont;
    FitPriceFont();
    FAniIcon1->setGeometry(ToQRect(layout.AniIcon1));

    // The option lists stack under the cover list's place, one row each, with their labels in the quantity
    // label's column and the lists in the quantity's. The labels' column is as wide as their texts need (a
    // small frame's design leaves them more than that), and the lists and the quantity take the rest.
    const TRect cover = layout.CoverComboBox;
    FListFont = -layout.TextFont;
    // Measured with a font of its own, because the option labels get theirs only in the loop
    // further down.
    QFont labelFont(QStringLiteral("Open Sans"));
    labelFont.setPixelSize(std::max(1, -layout.TextFont));
    const QFontMetrics labelMetrics(labelFont);
    int labelWidth = labelMetrics.horizontalAdvance(FQuantityRequestedLabel->text());
    for (int option = 0; option < TProductCalculator::OptionCount; ++option) {
        if (FCalculator.Combo(static_cast<TOption>(option)).Visible) {
            labelWidth =
                std::max(labelWidth,
                         labelMetrics.horizontalAdvance(FComboLabels[static_cast<size_t>(option)]->text()));
        }
    }
    // In the design the cover list starts at 8 and the quantity at 94. Labels 60 wide put the
    // lists at 8 + 60 + 6 = 74; labels 100 wide would need 114, but the lists stay at 94.
    const int listLeft = std::min(layout.QuantityRequested.Left, cover.Left + labelWidth + kLabelGap);
    QRect quantity = ToQRect(layout.QuantityRequested);
    // setLeft keeps the right edge, so the field gets wider and does not move.
    quantity.setLeft(listLeft);
    FQuantityRequested->setGeometry(quantity);
    FQuantityRequestedLabel->setGeometry(cover.Left, FQuantityRequestedLabel->y(), listLeft - cover.Left - 2,
                                         FQuantityRequestedLabel->height());
    const TRect list(listLeft, cover.Top, cover.Right, cover.Bottom);
    // Hidden lists get the first row's box too. ShowCombos fits the font of a list that has just
    // appeared before RealignControls gives it its row, and needs a usable width for that.
    for (QComboBox* combo : FCombos) {
        combo->setGeometry(ToQRect(list));
    }
    // Counts visible lists only, so a hidden one leaves no empty row.
    int slot = 0;
    for (int option = 0; option < TProductCalculator::OptionCount; ++option) {
        QComboBox* combo = FCombos[static_cast<size_t>(option)];
        QLabel* label = FComboLabels[static_cast<size_t>(option)];
        if (!FCalculator.Combo(static_cast<TOption>(option)).Visible) {
            continue;
        }
        const int top = ProductFrameRowTop(cover.Top, slot);
        SetFont(combo, QStringLiteral("Open Sans"), layout.TextFont, grey);
        // Back to the full size first: an earlier fit may have reduced this list's font, and the
        // width it needs is measured with the full one.
        SetComboFont(combo, FListFont);
        // The plain box must be set before ComboRoom is asked. The difference between its width
        // and its room is the part the frame and arrow take: a box of 134 with room for 110 loses
        // 24, so entries 150 wide need 150 + 2 + 24 = 176.
        combo->setGeometry(list.Left, top, list.Width(), list.Height());
        // A list whose entries need more room takes it up to the price button's column (a row above the
        // button up to the panel's edge), then a smaller font.
        const int needed = WidestEntry(combo) + kAirBesideText + list.Width() - ComboRoom(combo);
        // At the design's size the first row ends at 102, above the button's top at 108, and may
        // reach 357 - 8 = 349. A row that comes down to the button has to stop at 237 - 6 = 231.
        const int right = top + list.Height() < priceButton.top() ? FPricePanel->width() - cover.Left
                                                                  : priceButton.left() - kLabelGap;
        // A long caption can push the button's left edge into the lists' column. The limit is then
        // the plain width, because std::clamp needs an upper bound not below the lower one.
        const int widest = std::max(list.Width(), right - list.Left);
        combo->resize(std::clamp(needed, list.Width(), widest), list.Height());
        // Comes after the resize, so the font shrinks only where even the wider box is too narrow.
        FitComboFont(combo, FListFont);
        SetSheetFont(label, QStringLiteral("Open Sans"), layout.TextFont, grey);
        label->setGeometry(cover.Left, top, listLeft - cover.Left - 2, cover.Height());
        ++slot;
    }
    Trace(QStringLiteral("Lap=%1").arg(watch.nsecsElapsed() / 1e6));
    Trace(QStringLiteral("TAssistantProductFrame.RealignControls() <<<"));
}

// Depends on the label's text and its size, so it has to run after either changes. FPriceFont
// itself is not reduced, so a short amount after a long text gets the full size back.
void TAssistantProductFrame::FitPriceFont() {
    // The price keeps the layout's size while it fits its label; a longer text (no price) gets smaller.
    QFont font(QStringLiteral("Oswald"));
    font.setPixelSize(std::max(1, -FPriceFont));
    const int size = FittingFontSize(font, FPriceString->text(), FPriceString->size());
    // SetSheetFont takes negative heights: a fitted size of 20 is passed as -20 and becomes
    // "20px".
    SetSheetFont(FPriceString, QStringLiteral("Oswald"), -size, QColor(192, 0, 0));
}

void TAssistantProductFrame::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    Trace(QStringLiteral("TAssistantProductFrame.FrameResize() >>>"));
    // Comes before LoadImage, which scales the picture to the size FImage gets here.
    RealignControls();
    LoadImage();
    Trace(QStringLiteral("TAssistantProductFrame.FrameResize() <<<"));
}

// Qt already reports the frame as visible during this event, so the isVisible() test in LoadImage
// passes. A picture loaded earlier at the same size is not read again.
void TAssistantProductFrame::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    // A hidden frame loads no picture: the one it owes comes now.
    LoadImage();
}

}  // namespace brv
