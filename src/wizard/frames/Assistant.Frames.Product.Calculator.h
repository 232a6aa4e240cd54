// The price calculator of the product frame, without its window: the option lists of a product (paper size,
// cover, colour, canvas frame, fold, paper surface, number of pages, option A), the rules that keep a user's
// choices to combinations that exist, the quantity rules, the search for the retail code of a choice, and
// the price request that runs on a worker task.
//
// A price request works on a copy of everything it reads (the code's item codes and options, the bill of
// materials, the prices fetched so far), so a product change or the frame's end while it runs frees
// nothing it uses; its answer reaches the main thread through the main queue bound to a receiver, and only
// the answer of the newest request is shown. Main thread only, except the request's own work.
#pragma once

#include "core/Prices.h"
#include "rtl/Tasks.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace brv {

class TBOM;
class TCustomEntity;
class TLocalProductCode;
class TProduct;

class TProductCalculator {
public:
    // The option combo boxes, in the order of the layout's slots.
    enum TOption : int {
        coPaperSize,
        coCover,
        coColor,
        coCanvasFrame,
        coFold,
        coPaperSurface,
        coNumberOfPages,
        coOptionA,
    };
    static constexpr int OptionCount = 8;

    struct TEntry {
        QString Text;
        TCustomEntity* Object = nullptr;  // none for the number-of-pages entries
    };
    struct TCombo {
        std::vector<TEntry> Entries;
        int ItemIndex = -1;
        bool Visible = false;
        bool Enabled = false;
        // The entity of the selected entry; nullptr without a selection.
        TCustomEntity* Selected() const;
        // Selects the entry of that entity; none when it has no entry.
        void Select(TCustomEntity* AObject);
        int IndexOf(TCustomEntity* AObject) const;
    };

    // Loads a product: its codes (without those of paper sizes whose length follows the photo), its bill of
    // materials, the option lists with their visibility and the default code's choices. The same product
    // again changes nothing.
    void SetProduct(TProduct* AValue);
    TProduct* Product() const { return FProduct; }
    const std::vector<TLocalProductCode*>& LocalProductCodes() const { return FLocalProductCodes; }
    const std::vector<TBOM*>& BOM() const { return FBOM; }
    // The quantity a new product starts with: its least, or its greatest when that is smaller.
    int InitialQuantity() const { return FInitialQuantity; }

    TCombo& Combo(TOption AOption) { return FCombos[static_cast<size_t>(AOption)]; }
    const TCombo& Combo(TOption AOption) const { return FCombos[static_cast<size_t>(AOption)]; }

    // The user chose an entry of AOption's combo box: the lists below it offer what is sold with the choices
    // above them, each keeping its choice while a code sells it, taking the only value such codes carry, or
    // losing its choice.
    void OptionChanged(TOption AOption);
    // What a list chooses for the product loaded, as its label says.
    QString ListCaption(TOption AOption) const;

    // The quantity the edit asks for: its text as a whole number (a text that is not one counts as the
    // least quantity), kept within the product's least and greatest. Multiple is false when it does not
    // follow the product's step (a step of 0 counts as 1); Corrected is then the nearest quantity on the step.
    struct TQuantity {
        int Value = 0;
        bool Multiple = true;
        int Step = 1;
        int Corrected = 0;
    };
    TQuantity CheckQuantity(const QString& AText) const;

    // The choice the lists make: each list's value (0 for a list without a choice); a list that offers
    // nothing stands for the default code's value.
    TPriceOptions Choice() const;
    // The first of the product's codes (all of them) that sells the choice; nullptr when none does.
    // PagesChosen is false when the number-of-pages list shows values but has no choice (then no code is
    // searched).
    TLocalProductCode* FindCode(bool& APagesChosen) const;

private:
    // Fills the lists from AFrom on, each with the values of the codes offered to the customer that sell the
    // choices of the lists above it. AInitial: the lists take AChoice's values; otherwise a list keeps its
    // choice, takes the only value the codes carry, or has none. Then the visibility of every list.
    void FillLists(int AFrom, const TPriceOptions& AChoice, bool AInitial);
    // Whether ACode sells the choices of the lists before ABefore.
    bool SellsChosen(TLocalProductCode* ACode, int ABefore) const;
    // The value chosen in a combo box: its entity's id, for the number of pages the number; 0 for none.
    int SelectedValue(TOption AOption) const;
    // Selects the entry of that value; none for 0 or a value without an entry.
    void SelectValue(TOption AOption, int AValue);

    TProduct* FProduct = nullptr;
    std::vector<TLocalProductCode*> FLocalProductCodes;
    std::vector<TBOM*> FBOM;
    int FInitialQuantity = 0;
    std::array<TCombo, OptionCount> FCombos;
};

// The answer of one price request.
struct TPriceAnswer {
    uint64_t Request = 0;
    TProduct* Product = nullptr;
    // The amount rounded to cents; Fail when fetching or computing the price failed.
    TCurrency Amount = 0;
    bool Fail = false;
    QString Error;
    // The product's prices after the request (fetched items added).
    std::shared_ptr<const TPriceItemList> Prices;
};

// The price requests of one product frame. Each request runs on a task of the default pool; its answer is
// handed to OnAnswer on the main thread unless the receiver (which owns this object) is gone by then. A request made while another
// runs supersedes it: the older answer still brings its prices, but is not the current one.
class TPriceRequests {
public:
    using TAnswerEvent = std::function<void(const TPriceAnswer&)>;

    explicit TPriceRequests(QObject* AReceiver);
    TPriceRequests(const TPriceRequests&) = delete;
    TPriceRequests& operator=(const TPriceRequests&) = delete;

    // A new product: its prices start empty.
    void SetProduct(TProduct* AProduct);
    // Starts the request of ACode for AQuantity units (0 or less counts as 1) and returns its number.
    uint64_t Request(TLocalProductCode* ACode, int AQuantity, const std::vector<TBOM*>& ABOM);
    // A request is running whose answer has not arrived.
    bool Running() const { return FCurrent != 0; }
    uint64_t Current() const { return FCurrent; }
    // The requests made so far.
    uint64_t Count() const { return FNext; }
    const TPriceItemList& Prices() const { return *FPrices; }
    // The tasks started so far, for a caller that must wait until none runs.
    const std::vector<ITask>& Tasks() const { return FTasks; }
    TAnswerEvent OnAnswer;

private:
    void Deliver(const TPriceAnswer& AAnswer);

    QPointer<QObject> FReceiver;
    TProduct* FProduct = nullptr;
    std::shared_ptr<const TPriceItemList> FPrices;
    uint64_t FNext = 0;
    uint64_t FCurrent = 0;
    std::vector<ITask> FTasks;
};

}  // namespace brv
