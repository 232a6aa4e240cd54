// The price table of a product: one row per sellable variant and quantity break with the variant's options,
// the quantity and the unit price at that quantity, and a list above each option column that filters the
// rows. The prices come from the chain's price service, fetched on a pool thread; TPriceMatrixModel holds
// what the table shows.
#pragma once

#include "core/Prices.h"
#include "skin/SkinForm.h"

#include <QPointer>
#include <QStringList>

#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QTableWidget;

namespace brv {

class TBOM;
class TCustomEntity;
class TLocalProductCode;
class TProduct;

class TPriceMatrixModel {
public:
    // The option fields in column order; quantity and unit price follow them.
    enum TField { fPaperSize, fCover, fColor, fCanvasFrame, fFold, fPaperSurface, fNumberOfPages, fOptionA };
    static constexpr int FieldCount = 8;
    static QString FieldCaption(int AField);

    // A filter entry: an option entity, or a number of pages; the first entry of each list (none) is "all".
    struct TEntry {
        QString Text;
        TCustomEntity* Entity = nullptr;
        int Number = 0;
    };

    // Keeps the variants (not those of a paper size whose length follows the photo, nor those of a cover
    // offered only with the setting), fills the filter lists and assigns the columns.
    void SetProduct(TProduct* AValue);
    TProduct* Product() const { return FProduct; }
    const std::vector<TLocalProductCode*>& Codes() const { return FCodes; }
    // The item IDs the prices are asked for, comma-joined.
    QString ItemIDs() const;
    // The entries of a field's list (the first is "all"), and the column of each field (0 none).
    const std::vector<TEntry>& Entries(int AField) const { return FEntries[size_t(AField)]; }
    int Column(int AField) const { return FColumns[size_t(AField)]; }
    int QuantityColumn() const { return FQuantityColumn; }
    int ColumnCount() const { return FQuantityColumn + 2; }
    // The chosen entry of each list (0 all).
    std::array<int, FieldCount> Filter{};

    // The table's rows for the prices (one cell per column, the fixed first one empty).
    std::vector<QStringList> Rows(const TPriceItemList& APrices) const;
    QStringList Header() const;

private:
    bool Passes(TLocalProductCode& ACode) const;
    QString Cell(int AField, TLocalProductCode& ACode) const;

    TProduct* FProduct = nullptr;
    std::vector<TLocalProductCode*> FCodes;
    std::vector<TBOM*> FBOM;
    std::array<std::vector<TEntry>, FieldCount> FEntries;
    std::array<int, FieldCount> FColumns{};
    int FQuantityColumn = 1;
};

class TPriceMatrixView : public TSkinForm {
    Q_OBJECT

public:
    explicit TPriceMatrixView(QWidget* AParent = nullptr);
    ~TPriceMatrixView() override;

    // Builds the lists and starts the price request.
    void SetProduct(TProduct* AValue);
    TPriceMatrixModel& Model() { return FModel; }
    // How the prices are fetched (on a pool thread): the comma-joined item IDs in, the prices out; the
    // chain's price service by default.
    std::function<TPriceItemList(const QString& AItemIDs)> FetchPrices;
    bool PricesLoaded() const { return FLoaded; }
    QTableWidget* Grid() const { return FGrid; }
    QComboBox* List(int AField) const { return FLists[size_t(AField)]; }
    QLabel* Status() const { return FStatus; }
    void Rebuild();

private:
    void PricesArrived(TPriceItemList APrices, const QString& AError);

    TPriceMatrixModel FModel;
    TPriceItemList FPrices;
    bool FLoaded = false;
    QTableWidget* FGrid;
    std::array<QLabel*, TPriceMatrixModel::FieldCount> FLabels{};
    std::array<QComboBox*, TPriceMatrixModel::FieldCount> FLists{};
    QLabel* FStatus;
};

}  // namespace brv
