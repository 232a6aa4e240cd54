// Products of the chain's catalogue (photo books, prints, calendars, gifts, wall decoration), the small
// entities that belong to them, and the registration of every product entity class.
//
// A product's option lists are derived from the catalogue on first read and kept for the run. The main
// thread, the layout motors and the order export read them, so each is built once under the product's
// lock; later reads take no lock.
#pragma once

#include "catalog/Entities.ERP.h"
#include "catalog/Entities.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.PaperSurfaces.h"
#include "catalog/Products.Styles.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace brv {

// A named page of a product: shows a page number as a name.
class TProductPage : public TNamedEntity {
public:
    void Read(TDataSet& ADataSet) override;
    int Product() const { return FProduct; }
    int Number() const { return FNumber; }

private:
    int FProduct = 0;
    int FNumber = 0;
};

// A fold of leaflets; the album applies Value's bytes sheet by sheet.
class TLeafletFold : public TNamedEntity, public IEntityThumbnail {
public:
    void Read(TDataSet& ADataSet) override;
    TFileResource* Thumbnail() { return FThumbnail.Value(); }
    TFileResource* GetThumbnail() override { return Thumbnail(); }
    const QByteArray& Value() const { return FValue; }

private:
    TProxy<TFileResource> FThumbnail;
    QByteArray FValue;
};

// The option-A choice of a product's codes.
class TProductOption : public TNamedEntity {
public:
    void Read(TDataSet& ADataSet) override;
    // Text key of the option's description.
    int Description() const { return FDescription; }

private:
    int FDescription = 0;
};

class TProduct : public TNamedEntity {
public:
    // Flag bits that this unit gives a meaning to.
    enum : int { pfStyles = 0x4, pfHidden = 0x400 };
    // Catalogue nodes every product shares: the frame-box masks and the common side-bar categories.
    static constexpr int FrameBoxMasksNode = 222;
    static constexpr int CommonStockersNode = 223;

    TProduct() = default;
    ~TProduct() override;

    void Read(TDataSet& ADataSet) override;

    // Media size in millimetres; sheet size in pixels at PixelsPerInch; bleed in tenths of a millimetre.
    int HORZSIZE() const { return FHORZSIZE; }
    int VERTSIZE() const { return FVERTSIZE; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    int Bleed() const { return FBleed; }
    int PageNumberFirst() const { return FPageNumberFirst; }
    int PageNumberLast() const { return FPageNumberLast; }
    int NumberOfPagesMin() const { return FNumberOfPagesMin; }
    int NumberOfPagesMax() const { return FNumberOfPagesMax; }
    int NumberOfPagesMul() const { return FNumberOfPagesMul; }
    int QuantityMin() const { return FQuantityMin; }
    int QuantityMax() const { return FQuantityMax; }
    int QuantityMul() const { return FQuantityMul; }
    int WorkType() const { return FWorkType; }
    int ProcessPriority() const { return FProcessPriority; }
    // The stored flags, without bit 2 when the product has no styles.
    int Flags();
    // Comma-separated border sizes offered for the product.
    const QString& Border() const { return FBorder; }
    // Text keys of the description and of the properties text.
    int Description() const { return FDescription; }
    int Properties() const { return FProperties; }

    // True until the start-up service says otherwise.
    bool Active() const { return FActive.load(std::memory_order_acquire); }
    void SetActive(bool AValue) { FActive.store(AValue, std::memory_order_release); }
    // Shown in the catalogue pages: flag bit 10 clear and active.
    bool Offered() const { return (FFlags & pfHidden) == 0 && Active(); }

    // The file of the product's template project; nullptr for none.
    TFileResource* Template() { return FTemplate.Value(); }
    // The preferred variant: the stored code when enabled and active, else the first enabled, active code
    // flagged default, else the first enabled and active code, else the first code; nullptr without codes.
    TLocalProductCode* DefaultLocalProductCode();

    // Option lists, built on first read.
    const std::vector<TLocalProductCode*>& LocalProductCodes();
    TProductPaperSizeList& PaperSizes();
    TProductCoverList& Covers();
    TProductColorList& Colors();
    TProductStyleList& Styles();
    const std::vector<TProductCanvasFrame*>& CanvasFrames();
    const std::vector<TProductPaperSurface*>& PaperSurfaces();
    const std::vector<TLeafletFold*>& Folds();
    const std::vector<TProductOption*>& OptionsA();
    const std::vector<TProductPage*>& Pages();
    // The frame masks of catalogue node 222, in node order; nullptr when it has none (or does not exist).
    const std::vector<TFrameMask*>* FrameBoxMasks();
    // The product's side-bar categories with those of catalogue node 223 merged in by name.
    TNode* Stockers();

    // The name of the page with that number, else the number.
    QString GetPageNumberStr(int ANumber);
    // "low-high" (or one text) of one or two pages, names used; three or more pages joined by commas. With
    // APrefix the word for pages goes before plain numbers.
    QString GetPageNumbersStr(const std::vector<int>& APageNumbers, bool APrefix);

private:
    template <class T>
    using TDistinctList = std::vector<T*>;
    // The distinct entities of one option id of the codes, in the codes' order.
    template <class T, class TGetID>
    std::unique_ptr<TDistinctList<T>> DistinctOptions(TGetID AGetID);

    int FHORZSIZE = 0;
    int FVERTSIZE = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FPixelsPerInch = 0;
    int FBleed = 0;
    int FPageNumberFirst = 0;
    int FPageNumberLast = 0;
    int FNumberOfPagesMin = 0;
    int FNumberOfPagesMax = 0;
    int FNumberOfPagesMul = 0;
    TProxy<TFileResource> FTemplate;
    TProxy<TLocalProductCode> FDefaultLocalProductCode;
    int FQuantityMin = 0;
    int FQuantityMax = 0;
    int FQuantityMul = 0;
    int FWorkType = 0;
    int FProcessPriority = 0;
    int FFlags = 0;
    int FStockersID = 0;
    QString FBorder;
    int FDescription = 0;
    int FProperties = 0;
    std::atomic<bool> FActive{true};

    std::recursive_mutex FLock;
    TLazy<std::vector<TLocalProductCode*>> FLocalProductCodes;
    TLazy<TProductPaperSizeList> FPaperSizes;
    TLazy<TProductCoverList> FCovers;
    TLazy<TProductColorList> FColors;
    TLazy<TProductStyleList> FStyles;
    TLazy<TDistinctList<TProductCanvasFrame>> FCanvasFrames;
    TLazy<TDistinctList<TProductPaperSurface>> FPaperSurfaces;
    TLazy<TDistinctList<TLeafletFold>> FFolds;
    TLazy<TDistinctList<TProductOption>> FOptionsA;
    TLazy<std::vector<TProductPage*>> FPages;
    // Set once the frame masks were found (FFrameBoxMasks nullptr: none).
    std::atomic<bool> FFrameBoxMasksResolved{false};
    std::unique_ptr<std::vector<TFrameMask*>> FFrameBoxMasks;
    std::atomic<TNode*> FStockers{nullptr};
    // The product's own side-bar node when its row names none.
    std::unique_ptr<TNode> FOwnStockers;
};

// An extra sellable material offered with a product.
class TRelatedMaterial : public TCustomEntity {
public:
    void Read(TDataSet& ADataSet) override;
    TProduct* Product() { return FProduct.Value(); }
    TERPMaterial* ERPMaterial() { return FERPMaterial.Value(); }
    int SequenceNumber() const { return FSequenceNumber; }

private:
    TProxy<TProduct> FProduct;
    TProxy<TERPMaterial> FERPMaterial;
    int FSequenceNumber = 0;
};

// Registers the product entity classes with the catalogue manager: ids 1 to 12, 25, 27, 31, 32, 33.
void RegisterProductEntities();

}  // namespace brv
