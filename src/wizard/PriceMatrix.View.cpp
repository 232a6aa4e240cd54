/*
 * Shows what a product costs per variant and quantity. The model half keeps the product's codes,
 * collects the options they use into one filter list per field, and gives a table column to a
 * field that has options; header and rows are both laid out by those column numbers. The view half
 * asks for the prices on a pool thread and takes them back on the application's thread. Choosing a
 * product, choosing a filter and the arrival of prices end in Rebuild(), which redraws the grid
 * from the model and places the lists over their columns.
 */
#include "wizard/PriceMatrix.View.h"

#include "catalog/Entities.ERP.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.PaperSurfaces.h"
#include "catalog/Products.h"
#include "core/HTTPUtils.h"
#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "rtl/Threads.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QThreadPool>

#include <algorithm>

namespace brv {

// ---------------------------------------------------------------------------------------------------------
// Model

// The table's fields follow the catalogue's order of a code's options.
static_assert(int(TPriceMatrixModel::fPaperSurface) == int(TCodeOption::PaperSurface) &&
              int(TPriceMatrixModel::fNumberOfPages) == int(TCodeOption::NumberOfPages) &&
              int(TPriceMatrixModel::fOptionA) == int(TCodeOption::OptionA) &&
              int(TPriceMatrixModel::fFold) == int(TCodeOption::Fold) &&
              int(TPriceMatrixModel::fCanvasFrame) == int(TCodeOption::CanvasFrame) &&
              int(TPriceMatrixModel::fColor) == int(TCodeOption::Color) &&
              int(TPriceMatrixModel::fCover) == int(TCodeOption::Cover) &&
              int(TPriceMatrixModel::fPaperSize) == int(TCodeOption::PaperSize));

// The array is indexed by TField, so its order must follow the enum; AField has to be 0 to
// FieldCount - 1.
QString TPriceMatrixModel::FieldCaption(int AField) {
    static const char* const kCaptions[] = {"Tamaño",  "Tapas", "Color",         "Marco",
                                            "Plegado", "Papel", "Nº de Páginas", "OpcionA"};
    return QString::fromUtf8(kCaptions[AField]);
}

namespace {

// Paper size comes straight from the code, the other options are looked up by the value the code
// holds. The number of pages is a plain number without an entity, so that field falls to the
// default and gives null.
TCustomEntity* OptionOf(int AField, TLocalProductCode& ACode) {
    switch (AField) {
        case TPriceMatrixModel::fPaperSize:
            return ACode.PaperSize();
        case TPriceMatrixModel::fCover:
            return CatalogueManager->Find<TProductCover>(ACode.Cover());
        case TPriceMatrixModel::fColor:
            return CatalogueManager->Find<TProductColor>(ACode.Color());
        case TPriceMatrixModel::fCanvasFrame:
            return CatalogueManager->Find<TProductCanvasFrame>(ACode.CanvasFrame());
        case TPriceMatrixModel::fFold:
            return CatalogueManager->Find<TLeafletFold>(ACode.Fold());
        case TPriceMatrixModel::fPaperSurface:
            return CatalogueManager->Find<TProductPaperSurface>(ACode.PaperSurface());
        case TPriceMatrixModel::fOptionA:
            return CatalogueManager->Find<TProductOption>(ACode.OptionA());
        default:
            return nullptr;
    }
}

QString EntityText(int AField, TCustomEntity* AEntity) {
    if (AEntity == nullptr) {
        return QStringLiteral("?");
    }
    // The static cast holds because OptionOf() yields a paper size for this field; a caller must
    // not pair the field with another kind of entity.
    if (AField == TPriceMatrixModel::fPaperSize) {
        return GetPaperSizeCaption(static_cast<TProductPaperSize*>(AEntity));
    }
    if (auto* named = dynamic_cast<IEntityStringResource*>(AEntity)) {
        return named->GetDisplayText();
    }
    return QStringLiteral("?");
}

}  // namespace

// What was derived from the former product is emptied first, so that a null product leaves an
// empty table: no codes, no lists, quantity in column 1 and unit price in column 2.
void TPriceMatrixModel::SetProduct(TProduct* AValue) {
    FProduct = AValue;
    FCodes.clear();
    FBOM.clear();
    for (auto& entries : FEntries) {
        entries.clear();
    }
    FColumns.fill(0);
    Filter.fill(0);
    if (AValue == nullptr) {
        FQuantityColumn = 1;
        return;
    }
    for (TLocalProductCode* code : AValue->LocalProductCodes()) {
        TProductPaperSize* paper = code->PaperSize();
        if (paper != nullptr && paper->ImageFillFlag() >= 2 && paper->ImageFillFlag() <= 3) {
            continue;
        }
        const TProductCover* cover = CatalogueManager->Find<TProductCover>(code->Cover());
        // A cover with the lowest flag bit set drops the code unless EnableCover0 is on; a code
        // whose cover is not found stays.
        if (cover != nullptr && (cover->Flags() & 1) != 0 && !EnableCover0) {
            continue;
        }
        FCodes.push_back(code);
    }
    FBOM = CatalogueManager->List<TBOM>(QStringLiteral("Product=?"), {AValue->ID()});
    for (TLocalProductCode* code : FCodes) {
        // An unusable code adds nothing to the filter lists but stays in FCodes, so ItemIDs()
        // still asks for its items.
        if (!code->Usable()) {
            continue;
        }
        for (int field = 0; field < FieldCount; ++field) {
            std::vector<TEntry>& entries = FEntries[size_t(field)];
            TEntry entry;
            if (field == fNumberOfPages) {
                if (code->NumberOfPages() == 0) {
                    continue;
                }
                entry.Number = code->NumberOfPages();
                entry.Text = QString::number(entry.Number);
            } else {
                entry.Entity = OptionOf(field, *code);
                if (entry.Entity == nullptr) {
                    continue;
                }
                entry.Text = EntityText(field, entry.Entity);
            }
            // Codes share options, so an option is listed once, in the order the codes first bring
            // it. Entity is null in the pages list and Number is 0 in the others, so one
            // comparison serves both.
            const bool known = std::any_of(entries.begin(), entries.end(), [&](const TEntry& AEntry) {
                return AEntry.Entity == entry.Entity && AEntry.Number == entry.Number;
            });
            if (!known) {
                // The blank "all" entry goes in just before the first real option. A field without
                // options therefore keeps an empty list, and a field with n options has n + 1
                // entries, the real ones from index 1.
                if (entries.empty()) {
                    entries.push_back({});
                }
                entries.push_back(entry);
            }
        }
    }
    // Column 0 is the fixed empty one, so 0 can also mean that a field has no column. If only size
    // and colour have options they get columns 1 and 2, the quantity 3 and the unit price 4.
    int column = 1;
    for (int field = 0; field < FieldCount; ++field) {
        FColumns[size_t(field)] = FEntries[size_t(field)].size() >= 2 ? column++ : 0;
    }
    FQuantityColumn = column;
}

QString TPriceMatrixModel::ItemIDs() const {
    // The codes' own items, then those of the bill-of-materials rows that a variant's price adds: the table
    // quotes what the checkout charges.
    QStringList ids;
    for (TLocalProductCode* code : FCodes) {
        for (const QString& id : {code->ITEMID(), code->ITEMID2(), code->ITEMID3(), code->ITEMID4()}) {
            if (!id.isEmpty() && !ids.contains(id)) {
                ids << id;
            }
        }
    }
    for (TLocalProductCode* code : FCodes) {
        for (const QString& id : CodePriceItems(*code, FProduct, FBOM)) {
            if (!ids.contains(id)) {
                ids << id;
            }
        }
    }
    return ids.join(QLatin1Char(','));
}

bool TPriceMatrixModel::Passes(TLocalProductCode& ACode) const {
    // The filters chosen make the choice the code must sell; a list showing all leaves its option open.
    TPriceOptions choice;
    TCodeOptions open = 0;
    for (int field = 0; field < FieldCount; ++field) {
        const auto option = static_cast<TCodeOption>(field);
        const int chosen = Filter[size_t(field)];
        // Index 0 is "all"; an index past the list, as with an empty list, also leaves the option
        // open instead of reading outside the entries.
        if (chosen <= 0 || chosen >= int(FEntries[size_t(field)].size())) {
            open |= CodeOptionBit(option);
            continue;
        }
        const TEntry& entry = FEntries[size_t(field)][size_t(chosen)];
        SetChoiceValue(choice, option, field == fNumberOfPages ? entry.Number : entry.Entity->ID());
    }
    return CodeSells(ACode, choice, open);
}

// A code without pages gets an empty cell, while an option that is not found shows "?" through
// EntityText().
QString TPriceMatrixModel::Cell(int AField, TLocalProductCode& ACode) const {
    if (AField == fNumberOfPages) {
        return ACode.NumberOfPages() != 0 ? QString::number(ACode.NumberOfPages()) : QString();
    }
    return EntityText(AField, OptionOf(AField, ACode));
}

QStringList TPriceMatrixModel::Header() const {
    QStringList result;
    for (int i = 0; i < ColumnCount(); ++i) {
        result << QString();
    }
    for (int field = 0; field < FieldCount; ++field) {
        if (FColumns[size_t(field)] != 0) {
            result[FColumns[size_t(field)]] = FieldCaption(field);
        }
    }
    result[FQuantityColumn] = QStringLiteral("Cantidad");
    result[FQuantityColumn + 1] = QStringLiteral("Precio/ud.");
    return result;
}

std::vector<QStringList> TPriceMatrixModel::Rows(const TPriceItemList& APrices) const {
    std::vector<QStringList> result;
    for (TLocalProductCode* code : FCodes) {
        if (!Passes(*code)) {
            continue;
        }
        std::vector<const TPriceItem*> items;
        // Only the prices of the code's first item make rows, one per quantity break; without such
        // a price the code gets no row. The pointers refer into APrices, so they serve only during
        // this call.
        for (const TPriceItem& item : APrices) {
            if (item.Code == code->ITEMID()) {
                items.push_back(&item);
            }
        }
        std::stable_sort(items.begin(), items.end(),
                         [](const TPriceItem* A, const TPriceItem* B) { return A->Quantity < B->Quantity; });
        for (const TPriceItem* item : items) {
            // Fractions are cut off and the result is at least 1, so 0.5 becomes 1 and the
            // division by quantity below cannot be by zero.
            const int quantity = std::max(1, int(Trunc(item->Quantity)));
            const TCurrency total = code->GetPrice(quantity, FProduct, &APrices, FBOM);
            QStringList row;
            for (int i = 0; i < ColumnCount(); ++i) {
                row << QString();
            }
            for (int field = 0; field < FieldCount; ++field) {
                if (FColumns[size_t(field)] != 0) {
                    row[FColumns[size_t(field)]] = Cell(field, *code);
                }
            }
            row[FQuantityColumn] = QString::number(quantity);
            // Money in ten-thousandths: the unit price rounded to the nearest one, halves to even.
            const int64_t unit = Round(double(total) / quantity);
            // A total of 100000 for 3 pieces gives 33333.33, rounded to 33333 and handed to the
            // format as 3.3333.
            row[FQuantityColumn + 1] = Format(QStringLiteral("%m"), {double(unit) / 10000.0});
            result.push_back(row);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// View

TPriceMatrixView::TPriceMatrixView(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("PriceMatrixView"));
    setWindowTitle(QStringLiteral("Precios"));
    resize(900, AParent != nullptr ? std::max(400, AParent->height() / 2) : 500);
    for (int field = 0; field < TPriceMatrixModel::FieldCount; ++field) {
        static const char* const kNames[] = {"PaperSizes", "Covers",        "Colors",        "CanvasFrames",
                                             "Folds",      "PaperSurfaces", "NumberOfPages", "OptionsA"};
        auto* label = new QLabel(TPriceMatrixModel::FieldCaption(field), this);
        label->setObjectName(QString::fromLatin1(kNames[field]) + QStringLiteral("Label"));
        auto* list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(kNames[field]));
        // The combo reports -1 when it has no current entry; that counts as "all". The filter must
        // be stored before Rebuild() reads it.
        connect(list, &QComboBox::currentIndexChanged, this, [this, field](int AIndex) {
            FModel.Filter[size_t(field)] = std::max(0, AIndex);
            Rebuild();
        });
        FLabels[size_t(field)] = label;
        FLists[size_t(field)] = list;
    }
    FGrid = new QTableWidget(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->verticalHeader()->hide();
    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("StatusLbl"));
    // Can be replaced after construction; SetProduct() copies it when it starts a request, so a
    // change counts from the next product on.
    FetchPrices = [](const QString& AItemIDs) { return GetPriceMatrix(AItemIDs); };
}

TPriceMatrixView::~TPriceMatrixView() = default;

void TPriceMatrixView::SetProduct(TProduct* AValue) {
    if (AValue == FModel.Product()) {
        return;
    }
    FModel.SetProduct(AValue);
    for (int field = 0; field < TPriceMatrixModel::FieldCount; ++field) {
        QComboBox* list = FLists[size_t(field)];
        // Without the blocker, clearing and filling a list would change its index and run
        // Rebuild() while the other lists still show the former product.
        const QSignalBlocker block(list);
        list->clear();
        for (const TPriceMatrixModel::TEntry& entry : FModel.Entries(field)) {
            list->addItem(entry.Text);
        }
        list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    }
    FLoaded = false;
    FPrices.clear();
    FStatus->setText(QStringLiteral("Consultando los precios..."));
    Rebuild();
    // The answer comes back to the view only while it exists.
    const QPointer<TPriceMatrixView> self(this);
    // The IDs and the function are copied here, so the pool thread fetches without touching the
    // model or the view.
    const QString ids = FModel.ItemIDs();
    const auto fetch = FetchPrices;
    QThreadPool::globalInstance()->start([self, ids, fetch] {
        TPriceItemList prices;
        QString error;
        // An exception must not leave the pool's task, so it is turned into a message that travels
        // back with the empty list.
        try {
            prices = fetch(ids);
        } catch (...) {
            error = ExceptionMessage(std::current_exception());
        }
        // With qApp as the receiver the lambda runs in the application's thread, where the view
        // also lives, so the view cannot vanish between the test of self and its use.
        QMetaObject::invokeMethod(
            qApp,
            [self, prices = std::move(prices), error] {
                if (self) {
                    self->PricesArrived(prices, error);
                }
            },
            Qt::QueuedConnection);
    });
}

// A failure is logged and shown but leaves FLoaded false, so the grid stays without prices. On
// success FLoaded has to be set before Rebuild(), which otherwise draws no rows.
void TPriceMatrixView::PricesArrived(TPriceItemList APrices, const QString& AError) {
    if (!AError.isEmpty()) {
        WriteLog(QStringLiteral("TPriceMatrixView.GetPriceMatrix(): %1").arg(AError), 3);
        FStatus->setText(QStringLiteral("Los precios no están disponibles en este momento."));
        return;
    }
    FPrices = std::move(APrices);
    FLoaded = true;
    FStatus->clear();
    Rebuild();
}

void TPriceMatrixView::Rebuild() {
    const QStringList header = FModel.Header();
    FGrid->clear();
    FGrid->setColumnCount(header.size());
    FGrid->setHorizontalHeaderLabels(header);
    const std::vector<QStringList> rows = FLoaded ? FModel.Rows(FPrices) : std::vector<QStringList>();
    // With no prices or no matching variant one empty row remains.
    FGrid->setRowCount(std::max<int>(1, int(rows.size())));
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < rows[size_t(r)].size(); ++c) {
            FGrid->setItem(r, c, new QTableWidgetItem(rows[size_t(r)][c]));
        }
    }
    FGrid->setColumnWidth(0, 24);
    FGrid->resizeColumnsToContents();
    int x = 20 + 24 + 3;
    for (int field = 0; field < TPriceMatrixModel::FieldCount; ++field) {
        const int column = FModel.Column(field);
        FLabels[size_t(field)]->setVisible(column != 0);
        FLists[size_t(field)]->setVisible(column != 0);
        if (column != 0) {
            // Read after the columns were fitted to their contents. A fitted width of 70 is
            // widened to 90; the list above is then 85 wide and x moves on by 91.
            const int w = std::max(90, FGrid->columnWidth(column));
            FGrid->setColumnWidth(column, w);
            FLabels[size_t(field)]->setGeometry(x + 5, 10, w - 10, 20);
            FLists[size_t(field)]->setGeometry(x, 32, w - 5, 26);
            x += w + 1;
        }
    }
    // The lists end at 58 and the grid starts at 64. It ends 36 above the window's bottom, which
    // leaves room for the status line at 30.
    FGrid->setGeometry(20, 64, std::max(300, width() - 40), height() - 100);
    FStatus->setGeometry(20, height() - 30, width() - 40, 20);
}

}  // namespace brv
