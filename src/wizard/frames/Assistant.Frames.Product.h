// The product frame of the wizard's product page: a product node's pictures with page dots, its HTML
// description and characteristics, and the price calculator (option lists, quantity, "Calcular Precio" and
// the price). What it decides lives in TProductCalculator and TPriceRequests; the frame wires its controls
// to them. Main thread only.
#pragma once

#include "wizard/frames/Assistant.Frames.Item.h"
#include "wizard/frames/Assistant.Frames.Product.Calculator.h"

#include <QFont>
#include <QSize>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brv {

class TAniIcon;
class TNode;
class TQelPanel;

class TAssistantProductFrame : public QWidget {
    Q_OBJECT

public:
    explicit TAssistantProductFrame(QWidget* AParent = nullptr);
    ~TAssistantProductFrame() override;

    // Shows a product node; the node already shown changes nothing.
    void SetNode(TNode* AValue);
    TNode* Node() const { return FNode; }
    // Loads a product into the calculator and asks for the price of its default code.
    void SetProduct(TProduct* AValue);
    TProduct* Product() const { return FCalculator.Product(); }

    const QString& Description() const { return FDescription; }
    const QString& Properties() const { return FProperties; }
    const std::vector<TFileResource*>& Images() const { return FImages; }
    int Index() const { return FIndex; }
    TProductCalculator& Calculator() { return FCalculator; }
    TPriceRequests& PriceRequests() { return FPriceRequests; }

    // The controls, by their names.
    TPictureControl* Image() const { return FImage; }
    THTMLStaticText* DescriptionText() const { return FDescriptionText; }
    TQelPanel* PropertiesPanel() const { return FPropertiesPanel; }
    QLabel* PropertiesPanelTitle() const { return FPropertiesPanelTitle; }
    THTMLStaticText* PropertiesText() const { return FPropertiesText; }
    TQelPanel* PricePanel() const { return FPricePanel; }
    QLineEdit* QuantityRequested() const { return FQuantityRequested; }
    QPushButton* GetPriceBtn() const { return FGetPriceBtn; }
    QLabel* PriceString() const { return FPriceString; }
    TAniIcon* AniIcon1() const { return FAniIcon1; }
    QComboBox* ComboBox(TProductCalculator::TOption AOption) const { return FCombos[static_cast<size_t>(AOption)]; }
    // The quantity the edit asks for, kept within the product's least and greatest.
    int Quantity() const;
    TNivoControl* NivoControl() const { return FNivoControl; }
    int LoadCount() const { return FLoadCount; }

    // The handlers of the form.
    void GetPriceBtnClick();
    void ImageClick();
    void NivoControlChange();
    // The user chose an entry of an option list.
    void ComboBoxChange(TProductCalculator::TOption AOption);

    // The text the price shows when it could not be had.
    static QString PriceNotAvailable();

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    uint64_t RequestPrice(TLocalProductCode* ACode, int AQuantity);
    // The product and the choices of the lists the customer can change, as he reads them.
    QString ChoiceText() const;
    void PriceAnswered(const TPriceAnswer& AAnswer);
    void ShowCombos();
    void LoadControls();
    void LoadImage();
    void LoadImage(const QString& AFileName);
    TRect GetImageRect() const;
    void RealignControls();
    int VisibleOptionLists() const;
    void FitPriceFont();

    TNode* FNode = nullptr;
    QString FDescription;
    QString FProperties;
    std::vector<TFileResource*> FImages;
    int FIndex = 0;
    struct {
        QString FileName;
        int Width = 0;
        int Height = 0;
    } FCache;
    bool FPictureFlag = false;
    bool FFilling = false;
    int FLoadCount = 0;
    int FOptionLists = 0;  // the visible option lists the layout was made for
    int FListFont = 0;     // the option lists' font in pixels, before one shrinks to show its entries
    int FPriceFont = -28;  // the price's font height by the layout, before it is fitted to its text
    uint64_t FClickedRequest = 0;  // the request the customer asked for with the button
    QString FClickedChoice;        // what that request prices

    TProductCalculator FCalculator;
    TPriceRequests FPriceRequests;

    TPictureControl* FImage;
    THTMLStaticText* FDescriptionText;
    TQelPanel* FPropertiesPanel;
    QLabel* FPropertiesPanelTitle;
    THTMLStaticText* FPropertiesText;
    TQelPanel* FPricePanel;
    QLabel* FPricePanelTitle;
    QLabel* FQuantityRequestedLabel;
    QLineEdit* FQuantityRequested;
    QLabel* FCalculatorImage;
    QPushButton* FGetPriceBtn;
    QLabel* FPriceString;
    TAniIcon* FAniIcon1;
    std::array<QComboBox*, TProductCalculator::OptionCount> FCombos{};
    std::array<QLabel*, TProductCalculator::OptionCount> FComboLabels{};
    TNivoControl* FNivoControl;
};

// Where the product frame puts its controls in a frame of AWidth x AHeight (rectangles of the panel
// children relative to their panel), before the option lists are stacked.
struct TProductFrameLayout {
    bool Large = false;
    TRect Image, Description, PropertiesPanel, PricePanel;
    TRect PropertiesPanelTitle, PropertiesText, PricePanelTitle, QuantityRequestedLabel, QuantityRequested,
        CoverComboBox, CalculatorImage, GetPriceBtn, PriceString, AniIcon1;
    int DescriptionFont = -14, TextFont = -14, TitleFont = -18, PriceFont = -28;
    int LineSpacing = 4;
};
// The panels are designed for three rows of option lists; with AOptionLists visible lists beyond three, each
// further list makes both panels one row (kOptionRowPitch design pixels) higher, and the picture lower.
constexpr int kOptionRowPitch = 32;
TProductFrameLayout ProductFrameLayout(int AWidth, int AHeight, int AOptionLists = 0);
// The top of the option lists' row ARow (0 the cover list's own row) under the cover list's top ATop: the
// design's 75, 107, 139, ... scaled with ATop.
int ProductFrameRowTop(int ATop, int ARow);
// The largest pixel size, at most AFont's, at which AText fits into ABox on one line.
int FittingFontSize(const QFont& AFont, const QString& AText, const QSize& ABox);

}  // namespace brv
