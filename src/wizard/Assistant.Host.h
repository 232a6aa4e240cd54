// What the wizard's step pages ask of the wizard host: moving on or back (the host alone decides which step
// comes), the commands of the common buttons, and the properties in which a page leaves its choice.
//
// Every move names the page that asks; the host acts only for its current page. Pages write the product
// before its options. TRecordingAssistantHost stands in for the host where pages run on their own (tests,
// screenshots): it records every call and keeps the values written.
#pragma once

#include "rtl/DateUtils.h"
#include "rtl/UIConsts.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace brv {

class TAlbum;
class TFileResource;
class TGradientColorList;
class TLeafletFold;
class TNode;
class TProduct;
class TProductCanvasFrame;
class TProductColor;
class TProductCover;
class TProductOption;
class TProductPaperSize;
class TProductStyle;
struct TSpecialDay;
namespace Frames {
class TFrameList;
}

// The background kind of the new project's sheets.
enum class TBackgroundType : uint8_t { None, Color, Gradient, Brush, Image, Background, Random };

// The steps of the wizard that the pages name.
enum class TAssistantState {
    CatalogProductFamily,
    CatalogProduct,
    CatalogPaperSize,
    CatalogCover,
    CatalogColor,
    CatalogCanvasFrame,
    CatalogLeafletFold,
    CatalogOptionA,
    CatalogNumberOfPages,
    CatalogPixelFormat,
    AutoManual,
    stManual,
    Auto,
    SelectStyle,
    Exit,
};

class IAssistantHost {
public:
    virtual ~IAssistantHost() = default;

    // Moves: the host acts only when ASender is its current page.
    virtual void GoNext(QObject* ASender) = 0;
    virtual void GoPrevious(QObject* ASender) = 0;
    virtual void SetState(QObject* ASender, TAssistantState AState) = 0;

    // The common buttons: the help (the context is not used), the video tutorials, closing the wizard to
    // open an existing project, the price table of the host's product or of a given one (nothing for none).
    virtual void Help(int AContext) = 0;
    virtual void VideoTutorials() = 0;
    virtual void DoOpenAlbum() = 0;
    virtual void PriceMatrix() = 0;
    virtual void PriceMatrix(TProduct* AProduct) = 0;

    // The choices. Writing the product the host has changes nothing; a new one resets the other choices.
    virtual void SetRoot(TNode* AValue) = 0;
    virtual void SetProduct(TProduct* AValue) = 0;
    virtual void SetPaperSize(TProductPaperSize* AValue) = 0;
    virtual void SetCover(TProductCover* AValue) = 0;
    virtual void SetProductColor(TProductColor* AValue) = 0;
    virtual void SetCanvasFrame(TProductCanvasFrame* AValue) = 0;
    virtual void SetFold(TLeafletFold* AValue) = 0;
    virtual void SetOptionA(TProductOption* AValue) = 0;
    virtual void SetNumberOfPages(int AValue) = 0;
    // Comma-separated row IDs restricting the covers, colours, canvas frames and styles; empty for none.
    virtual void SetCovers(const QString& AValue) = 0;
    virtual void SetColors(const QString& AValue) = 0;
    virtual void SetCanvasFrames(const QString& AValue) = 0;
    virtual void SetStyles(const QString& AValue) = 0;
    virtual void SetStyle(TProductStyle* AValue) = 0;
    // The paper and surface pair chosen (its row ID, 0 for none) and the quantity the customer means to
    // order (0 for none), where the product frame's calculator chose them.
    virtual void SetPaperSurface(int AValue) { (void)AValue; }
    virtual void SetQuantity(int AValue) { (void)AValue; }
    // The number of pages the customer chose (in the product frame or the photo page's list; 0 for none):
    // it is the book's count from then on, in place of a style's and of the one the photos would make.
    virtual void SetChosenNumberOfPages(int AValue) { (void)AValue; }
    // Whether the new project is composed automatically.
    virtual void SetAuto(bool AValue) = 0;
    // The photo pages' choices: their photo list (the page's own) and its order (0 by date, 1 by name).
    virtual void SetFrames(Frames::TFrameList* AValue) { (void)AValue; }
    virtual void SetOrderType(int AValue) { (void)AValue; }
    // The filling page's result: the filled album, whose store the host takes.
    virtual void SetAlbum(TAlbum* AValue) { (void)AValue; }
    // The sheet page's choices: photo border and sheet background (the gradient list stays the page's).
    virtual void SetBorder(int AValue) { (void)AValue; }
    virtual void SetBorderColor(TAlphaColor AValue) { (void)AValue; }
    virtual void SetBackgroundType(TBackgroundType AValue) { (void)AValue; }
    virtual void SetBackgroundColor(TAlphaColor AValue) { (void)AValue; }
    virtual void SetBackgroundGradients(TGradientColorList* AValue) { (void)AValue; }
    virtual void SetBackgroundGradientDirection(int AValue) { (void)AValue; }
    virtual void SetBackgroundFile(const QString& AValue) { (void)AValue; }
    // 0 undecided, 1 no, 3 yes.
    virtual void SetRequestImageEnhancement(int AValue) { (void)AValue; }
    // How prints take their photos: 0 fitted whole, 1 filling the print.
    virtual void SetImageFillFlag(int AValue) { (void)AValue; }
    // The cover page's choices.
    virtual void SetCoverLayout(TFileResource* AValue) { (void)AValue; }
    virtual void SetCoverTitle(const QString& AValue) { (void)AValue; }
    // The calendar pages' choices: the first month, the language of the texts, the location of the holidays,
    // the special days (the calendar page's own list) and the moon and day-name switches (0 off, 1 on).
    virtual void SetDate(TDateTime AValue) { (void)AValue; }
    virtual void SetLanguageID(int AValue) { (void)AValue; }
    virtual void SetLocationID(int AValue) { (void)AValue; }
    virtual void SetDayNames(std::vector<TSpecialDay>* AValue) { (void)AValue; }
    virtual void SetShowMoonDays(int AValue) { (void)AValue; }
    virtual void SetShowDayNames(int AValue) { (void)AValue; }
};

// A host that records the calls ("GoNext", "SetProduct 12", ...) and keeps the values written. Moves are
// recorded only for the page set as current (all pages when none is set).
class TRecordingAssistantHost : public IAssistantHost {
public:
    QStringList Calls;
    QObject* CurrentPage = nullptr;

    TNode* Root = nullptr;
    TProduct* Product = nullptr;
    TProductPaperSize* PaperSize = nullptr;
    TProductCover* Cover = nullptr;
    TProductColor* ProductColor = nullptr;
    TProductCanvasFrame* CanvasFrame = nullptr;
    TLeafletFold* Fold = nullptr;
    TProductOption* OptionA = nullptr;
    int NumberOfPages = 0;
    int PaperSurface = 0;
    int Quantity = 0;
    int ChosenNumberOfPages = 0;
    QString Covers, Colors, CanvasFrames, Styles;
    TProductStyle* Style = nullptr;
    bool Auto = false;
    int Border = -1;
    TAlphaColor BorderColor = 0;
    TBackgroundType BackgroundType = TBackgroundType::None;
    TAlphaColor BackgroundColor = 0;
    TGradientColorList* BackgroundGradients = nullptr;
    int BackgroundGradientDirection = 0;
    QString BackgroundFile;
    int RequestImageEnhancement = -1;
    int ImageFillFlag = -1;
    TFileResource* CoverLayout = nullptr;
    QString CoverTitle;

    void GoNext(QObject* ASender) override;
    void GoPrevious(QObject* ASender) override;
    void SetState(QObject* ASender, TAssistantState AState) override;
    void Help(int AContext) override;
    void VideoTutorials() override;
    void DoOpenAlbum() override;
    void PriceMatrix() override;
    void PriceMatrix(TProduct* AProduct) override;
    void SetRoot(TNode* AValue) override;
    void SetProduct(TProduct* AValue) override;
    void SetPaperSize(TProductPaperSize* AValue) override;
    void SetCover(TProductCover* AValue) override;
    void SetProductColor(TProductColor* AValue) override;
    void SetCanvasFrame(TProductCanvasFrame* AValue) override;
    void SetFold(TLeafletFold* AValue) override;
    void SetOptionA(TProductOption* AValue) override;
    void SetNumberOfPages(int AValue) override;
    void SetCovers(const QString& AValue) override;
    void SetColors(const QString& AValue) override;
    void SetCanvasFrames(const QString& AValue) override;
    void SetStyles(const QString& AValue) override;
    void SetStyle(TProductStyle* AValue) override;
    void SetAuto(bool AValue) override;
    void SetPaperSurface(int AValue) override {
        PaperSurface = AValue;
        Calls << QStringLiteral("SetPaperSurface %1").arg(AValue);
    }
    void SetQuantity(int AValue) override {
        Quantity = AValue;
        Calls << QStringLiteral("SetQuantity %1").arg(AValue);
    }
    void SetChosenNumberOfPages(int AValue) override {
        ChosenNumberOfPages = AValue;
        Calls << QStringLiteral("SetChosenNumberOfPages %1").arg(AValue);
    }
    void SetBorder(int AValue) override { Border = AValue; }
    void SetBorderColor(TAlphaColor AValue) override { BorderColor = AValue; }
    void SetBackgroundType(TBackgroundType AValue) override { BackgroundType = AValue; }
    void SetBackgroundColor(TAlphaColor AValue) override { BackgroundColor = AValue; }
    void SetBackgroundGradients(TGradientColorList* AValue) override { BackgroundGradients = AValue; }
    void SetBackgroundGradientDirection(int AValue) override { BackgroundGradientDirection = AValue; }
    void SetBackgroundFile(const QString& AValue) override { BackgroundFile = AValue; }
    void SetRequestImageEnhancement(int AValue) override { RequestImageEnhancement = AValue; }
    void SetImageFillFlag(int AValue) override {
        ImageFillFlag = AValue;
        Calls << QStringLiteral("SetImageFillFlag %1").arg(AValue);
    }
    void SetCoverLayout(TFileResource* AValue) override { CoverLayout = AValue; }
    void SetCoverTitle(const QString& AValue) override { CoverTitle = AValue; }

private:
    bool Current(QObject* ASender) const { return CurrentPage == nullptr || ASender == CurrentPage; }
};

}  // namespace brv
