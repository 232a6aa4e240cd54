#include "wizard/frames/Assistant.Frames.Product.Calculator.h"

#include "catalog/Products.h"
#include "core/HTTPUtils.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"
#include "rtl/StringList.h"
#include "rtl/Threads.h"

#include <algorithm>

namespace brv {

namespace {

using TOption = TProductCalculator::TOption;

// The lists follow the catalogue's order of a code's options.
static_assert(int(TProductCalculator::coPaperSize) == int(TCodeOption::PaperSize) &&
              int(TProductCalculator::coCover) == int(TCodeOption::Cover) &&
              int(TProductCalculator::coColor) == int(TCodeOption::Color) &&
              int(TProductCalculator::coCanvasFrame) == int(TCodeOption::CanvasFrame) &&
              int(TProductCalculator::coFold) == int(TCodeOption::Fold) &&
              int(TProductCalculator::coPaperSurface) == int(TCodeOption::PaperSurface) &&
              int(TProductCalculator::coNumberOfPages) == int(TCodeOption::NumberOfPages) &&
              int(TProductCalculator::coOptionA) == int(TCodeOption::OptionA));

TCodeOption CodeOptionOf(TOption AOption) { return static_cast<TCodeOption>(AOption); }

// The entity a code carries for an option (nullptr for none or an id the catalogue lacks).
TCustomEntity* CodeOption(TLocalProductCode* ACode, TOption AOption) {
    TEntityManager& manager = *CatalogueManager;
    switch (AOption) {
        case TProductCalculator::coPaperSize: return ACode->PaperSize();
        case TProductCalculator::coCover: return manager.Find<TProductCover>(ACode->Cover());
        case TProductCalculator::coColor: return manager.Find<TProductColor>(ACode->Color());
        case TProductCalculator::coCanvasFrame: return manager.Find<TProductCanvasFrame>(ACode->CanvasFrame());
        case TProductCalculator::coFold: return manager.Find<TLeafletFold>(ACode->Fold());
        case TProductCalculator::coPaperSurface: return manager.Find<TProductPaperSurface>(ACode->PaperSurface());
        case TProductCalculator::coOptionA: return manager.Find<TProductOption>(ACode->OptionA());
        case TProductCalculator::coNumberOfPages: return nullptr;
    }
    return nullptr;
}

QString EntryText(TCustomEntity* AEntity, TOption AOption) {
    if (AOption == TProductCalculator::coPaperSize) {
        return GetPaperSizeCaption(static_cast<TProductPaperSize*>(AEntity));
    }
    auto* named = dynamic_cast<IEntityStringResource*>(AEntity);
    return named != nullptr ? named->GetDisplayText() : QString();
}

}  // namespace

TCustomEntity* TProductCalculator::TCombo::Selected() const {
    return ItemIndex >= 0 && ItemIndex < static_cast<int>(Entries.size()) ? Entries[static_cast<size_t>(ItemIndex)].Object
                                                                          : nullptr;
}

int TProductCalculator::TCombo::IndexOf(TCustomEntity* AObject) const {
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (Entries[i].Object == AObject) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TProductCalculator::TCombo::Select(TCustomEntity* AObject) {
    ItemIndex = AObject != nullptr ? IndexOf(AObject) : -1;
}

void TProductCalculator::SetProduct(TProduct* AValue) {
    if (AValue == FProduct) {
        return;
    }
    FProduct = AValue;
    FLocalProductCodes.clear();
    FBOM.clear();
    for (TCombo& combo : FCombos) {
        combo = TCombo();
    }
    if (AValue == nullptr) {
        return;
    }
    for (TLocalProductCode* code : AValue->LocalProductCodes()) {
        const TProductPaperSize* paper = code->PaperSize();
        if (paper == nullptr || (paper->ImageFillFlag() != 2 && paper->ImageFillFlag() != 3)) {
            FLocalProductCodes.push_back(code);
        }
    }
    FBOM = CatalogueManager->List<TBOM>(QStringLiteral("Product=?"), {AValue->ID()});
    FInitialQuantity = std::min(AValue->QuantityMin(), AValue->QuantityMax());

    // The lists start on the default code's choices.
    TLocalProductCode* preferred = AValue->DefaultLocalProductCode();
    FillLists(0, preferred != nullptr ? CodeChoice(*preferred) : TPriceOptions{}, true);
}

QString TProductCalculator::ListCaption(TOption AOption) const {
    // A product of one or two pages in steps of one is a sheet: its pages are its printed sides.
    if (AOption == coNumberOfPages && FProduct != nullptr && FProduct->NumberOfPagesMul() == 1 &&
        FProduct->NumberOfPagesMax() == 2) {
        return QStringLiteral("Caras");
    }
    static const char* const kCaptions[OptionCount] = {"Tamaño",  "Tapa",  "Color",   "Marco",
                                                       "Plegado", "Acabado", "Páginas", "Opción"};
    return QString::fromUtf8(kCaptions[AOption]);
}

bool TProductCalculator::SellsChosen(TLocalProductCode* ACode, int ABefore) const {
    // Each list before ABefore: its choice; a list that offers values but has none chosen asks for a code
    // without that option; a list that offers nothing does not choose.
    for (int option = 0; option < ABefore; ++option) {
        const TCombo& combo = FCombos[static_cast<size_t>(option)];
        if (combo.Entries.empty()) {
            continue;
        }
        const int value = SelectedValue(static_cast<TOption>(option));
        if (option == coNumberOfPages ? ACode->NumberOfPages() != 0 && ACode->NumberOfPages() != value
                                      : CodeValue(*ACode, CodeOptionOf(static_cast<TOption>(option))) != value) {
            return false;
        }
    }
    return true;
}

void TProductCalculator::FillLists(int AFrom, const TPriceOptions& AChoice, bool AInitial) {
    for (int option = AFrom; option < OptionCount; ++option) {
        const auto which = static_cast<TOption>(option);
        TCombo& combo = FCombos[static_cast<size_t>(option)];
        const int before = AInitial ? ChoiceValue(AChoice, CodeOptionOf(which)) : SelectedValue(which);
        combo.Entries.clear();
        combo.ItemIndex = -1;
        // The values of the codes offered to the customer that sell the choices of the lists above; each
        // once. The values such codes carry, none counted, decide a choice the codes no longer sell.
        std::vector<int> carried;
        for (TLocalProductCode* code : FLocalProductCodes) {
            if (!code->Usable() || !SellsChosen(code, option)) {
                continue;
            }
            const int value = which == coNumberOfPages ? code->NumberOfPages() : CodeValue(*code, CodeOptionOf(which));
            if (std::find(carried.begin(), carried.end(), value) == carried.end()) {
                carried.push_back(value);
            }
            if (which == coNumberOfPages) {
                const QString text = QString::number(value);
                if (std::none_of(combo.Entries.begin(), combo.Entries.end(),
                                 [&text](const TEntry& AEntry) { return AEntry.Text == text; })) {
                    combo.Entries.push_back({text, nullptr});
                }
                continue;
            }
            TCustomEntity* entity = CodeOption(code, which);
            if (entity == nullptr || combo.IndexOf(entity) >= 0) {
                continue;
            }
            if (which == coCover && !EnableCover0 &&
                (static_cast<TProductCover*>(entity)->Flags() & TProductCover::cfNone) != 0) {
                continue;
            }
            combo.Entries.push_back({EntryText(entity, which), entity});
        }
        // The list keeps its choice while a code sells it; otherwise it takes the only value the codes carry,
        // or stays without a choice. The default code's choices are taken as they are.
        SelectValue(which, before);
        if (combo.ItemIndex < 0 && !AInitial && carried.size() == 1) {
            SelectValue(which, carried.front());
        }
        if (combo.Entries.size() == 1) {
            combo.ItemIndex = 0;
        }
        combo.Enabled = combo.Entries.size() > 1;
    }

    // Which lists show: option A only while at most two others do.
    int visible = 0;
    const auto show = [&visible](TCombo& ACombo, bool AVisible) {
        ACombo.Visible = AVisible;
        visible += AVisible ? 1 : 0;
    };
    show(Combo(coPaperSize), !Combo(coPaperSize).Entries.empty());
    const TCombo& covers = Combo(coCover);
    show(Combo(coCover), covers.Entries.size() > 1 ||
                             (covers.Entries.size() == 1 &&
                              (static_cast<TProductCover*>(covers.Entries[0].Object)->Flags() & TProductCover::cfVisible) != 0));
    for (TOption option : {coColor, coCanvasFrame, coFold, coPaperSurface}) {
        show(Combo(option), !Combo(option).Entries.empty());
    }
    // A product of a single page (at most one) has no pages to choose.
    const int pagesMul = FProduct->NumberOfPagesMul();
    show(Combo(coNumberOfPages),
         !Combo(coNumberOfPages).Entries.empty() && pagesMul != 0 && FProduct->NumberOfPagesMax() != 1 &&
             !(pagesMul == 1 && FProduct->NumberOfPagesMax() > 2) && (FProduct->Flags() & 0x40) == 0);
    Combo(coOptionA).Visible = !Combo(coOptionA).Entries.empty() && visible <= 2;
}

int TProductCalculator::SelectedValue(TOption AOption) const {
    const TCombo& combo = Combo(AOption);
    if (AOption == coNumberOfPages) {
        return combo.ItemIndex >= 0 ? combo.Entries[static_cast<size_t>(combo.ItemIndex)].Text.toInt() : 0;
    }
    const TCustomEntity* entity = combo.Selected();
    return entity != nullptr ? entity->ID() : 0;
}

void TProductCalculator::SelectValue(TOption AOption, int AValue) {
    TCombo& combo = Combo(AOption);
    combo.ItemIndex = -1;
    if (AValue == 0) {
        return;
    }
    for (size_t i = 0; i < combo.Entries.size(); ++i) {
        const TEntry& entry = combo.Entries[i];
        const int value = AOption == coNumberOfPages ? entry.Text.toInt()
                                                     : (entry.Object != nullptr ? entry.Object->ID() : 0);
        if (value == AValue) {
            combo.ItemIndex = static_cast<int>(i);
            return;
        }
    }
}

void TProductCalculator::OptionChanged(TOption AOption) {
    // The lists below the changed one offer what is sold with it, keeping their choices where they can.
    if (FProduct != nullptr) {
        FillLists(AOption + 1, TPriceOptions{}, false);
    }
}

TProductCalculator::TQuantity TProductCalculator::CheckQuantity(const QString& AText) const {
    TQuantity result;
    const int least = FProduct != nullptr ? FProduct->QuantityMin() : 1;
    const int greatest = FProduct != nullptr ? FProduct->QuantityMax() : least;
    bool ok = false;
    const int typed = AText.trimmed().toInt(&ok);
    result.Value = std::max(least, std::min(ok ? typed : least, greatest));
    result.Step = FProduct != nullptr && FProduct->QuantityMul() > 0 ? FProduct->QuantityMul() : 1;
    result.Multiple = (result.Value - least) % result.Step == 0;
    result.Corrected =
        result.Multiple
            ? result.Value
            : least + result.Step * static_cast<int>(Round(static_cast<double>(result.Value - least) / result.Step));
    return result;
}

TPriceOptions TProductCalculator::Choice() const {
    TPriceOptions choice;
    if (FProduct == nullptr) {
        return choice;
    }
    choice.Product = FProduct->ID();
    // A list that offers nothing (the codes of sizes that follow the photo are not in the lists, nor covers
    // that are none) stands for the default code's value.
    TLocalProductCode* preferred = FProduct->DefaultLocalProductCode();
    for (int option = 0; option < OptionCount; ++option) {
        const auto which = static_cast<TOption>(option);
        const TCombo& combo = Combo(which);
        const int value = combo.ItemIndex >= 0 || !combo.Entries.empty()
                              ? SelectedValue(which)
                              : (preferred != nullptr ? CodeValue(*preferred, CodeOptionOf(which)) : 0);
        SetChoiceValue(choice, CodeOptionOf(which), value);
    }
    return choice;
}

TLocalProductCode* TProductCalculator::FindCode(bool& APagesChosen) const {
    // The number of pages is asked for only where the customer can choose it.
    const TCombo& pages = Combo(coNumberOfPages);
    APagesChosen = pages.ItemIndex >= 0 || !pages.Visible || pages.Entries.empty();
    if (FProduct == nullptr || !APagesChosen) {
        return nullptr;
    }
    return FindLocalProductCode(FProduct->LocalProductCodes(), Choice());
}

// ---------------------------------------------------------------------------------------------------------
// Price requests

TPriceRequests::TPriceRequests(QObject* AReceiver)
    : FReceiver(AReceiver), FPrices(std::make_shared<const TPriceItemList>()) {}

void TPriceRequests::SetProduct(TProduct* AProduct) {
    if (AProduct != FProduct) {
        FProduct = AProduct;
        FPrices = std::make_shared<const TPriceItemList>();
    }
}

uint64_t TPriceRequests::Request(TLocalProductCode* ACode, int AQuantity, const std::vector<TBOM*>& ABOM) {
    Assert(ACode != nullptr && FProduct != nullptr, QStringLiteral("TPriceRequests.Request"));
    const uint64_t request = ++FNext;
    FCurrent = request;
    std::erase_if(FTasks, [](const ITask& ATask) {
        const TTaskStatus status = ATask->Status();
        return status == TTaskStatus::Completed || status == TTaskStatus::Exception;
    });
    // Everything the task reads is copied here, on the main thread.
    struct TJob {
        uint64_t Request;
        TProduct* Product;
        QStringList Codes;
        TPriceCode Code;
        std::vector<TPriceBOMLine> Lines;
        int Quantity;
        TPriceItemList Prices;
    };
    // The items of the bill-of-materials rows that the price adds are fetched too: the frame quotes what the
    // checkout charges for the same choices.
    auto job = std::make_shared<TJob>(TJob{request, FProduct, CodePriceItems(*ACode, FProduct, ABOM),
                                           ACode->PriceCode(FProduct), PriceBOMLines(ABOM),
                                           AQuantity <= 0 ? 1 : AQuantity, *FPrices});
    QPointer<QObject> receiver = FReceiver;
    TPriceRequests* self = this;
    FTasks.push_back(TTask::Run([job, receiver, self] {
        TPriceAnswer answer;
        answer.Request = job->Request;
        answer.Product = job->Product;
        try {
            TStringList codes;
            for (const QString& code : job->Codes) {
                codes.Add(code);
            }
            GetPriceMatrix(codes, &job->Prices);
            const TCurrency amount = GetLocalProductCodePrice(job->Code, job->Quantity, &job->Prices, job->Lines);
            // Money to cents, halves to even.
            answer.Amount = Round(static_cast<double>(amount) / 100.0) * 100;
        } catch (const std::exception& e) {
            answer.Fail = true;
            answer.Error = QString::fromUtf8(e.what());
        }
        answer.Prices = std::make_shared<const TPriceItemList>(std::move(job->Prices));
        // The frame may be gone by now: the main queue then drops the answer.
        TThread::Queue(nullptr, receiver, [self, answer] { self->Deliver(answer); });
    }));
    return request;
}

void TPriceRequests::Deliver(const TPriceAnswer& AAnswer) {
    if (AAnswer.Product == FProduct && AAnswer.Prices && AAnswer.Prices->size() > FPrices->size()) {
        FPrices = AAnswer.Prices;
    }
    if (AAnswer.Request != FCurrent) {
        return;
    }
    FCurrent = 0;
    if (OnAnswer) {
        OnAnswer(AAnswer);
    }
}

}  // namespace brv
