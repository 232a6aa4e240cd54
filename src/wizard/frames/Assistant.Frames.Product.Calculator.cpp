#include "wizard/frames/Assistant.Frames.Product.Calculator.h"

#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"
#include "rtl/StringList.h"
#include "rtl/Threads.h"

#include <algorithm>

namespace brv {

namespace {

using TOption = TProductCalculator::TOption;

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

// The value a code has for an option as the rules compare it: the id of its entity (0 for none), for the
// number of pages the number.
int CodeValue(TLocalProductCode* ACode, TOption AOption) {
    if (AOption == TProductCalculator::coNumberOfPages) {
        return ACode->NumberOfPages();
    }
    const TCustomEntity* entity = CodeOption(ACode, AOption);
    return entity != nullptr ? entity->ID() : 0;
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

    // The options of the enabled, active codes, each entity once.
    for (TLocalProductCode* code : FLocalProductCodes) {
        if (!code->IsEnabled() || !code->Active()) {
            continue;
        }
        for (int option = 0; option < OptionCount; ++option) {
            TCombo& combo = FCombos[static_cast<size_t>(option)];
            if (option == coNumberOfPages) {
                const QString text = QString::number(code->NumberOfPages());
                const bool listed = std::any_of(combo.Entries.begin(), combo.Entries.end(),
                                                [&text](const TEntry& AEntry) { return AEntry.Text == text; });
                if (!listed) {
                    combo.Entries.push_back({text, nullptr});
                }
                continue;
            }
            TCustomEntity* entity = CodeOption(code, static_cast<TOption>(option));
            if (entity == nullptr || combo.IndexOf(entity) >= 0) {
                continue;
            }
            if (option == coCover && !EnableCover0 &&
                (static_cast<TProductCover*>(entity)->Flags() & TProductCover::cfNone) != 0) {
                continue;
            }
            combo.Entries.push_back({EntryText(entity, static_cast<TOption>(option)), entity});
        }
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
    const int pagesMul = AValue->NumberOfPagesMul();
    show(Combo(coNumberOfPages), pagesMul != 0 && !(pagesMul == 1 && AValue->NumberOfPagesMax() > 2) &&
                                     (AValue->Flags() & 0x40) == 0);
    Combo(coOptionA).Visible = !Combo(coOptionA).Entries.empty() && visible <= 2;
    for (TCombo& combo : FCombos) {
        combo.Enabled = combo.Entries.size() > 1;
        if (combo.Entries.size() == 1) {
            combo.ItemIndex = 0;
        }
    }

    // The choices of the default code; an option it has no value for is left without a choice, so that the
    // lists start on a combination that exists.
    if (TLocalProductCode* code = AValue->DefaultLocalProductCode()) {
        for (int option = 0; option < OptionCount; ++option) {
            // A code of no particular number of pages leaves that list as it is.
            if (option != coNumberOfPages || code->NumberOfPages() > 0) {
                SelectValue(static_cast<TOption>(option), CodeValue(code, static_cast<TOption>(option)));
            }
        }
    }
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
    // Every list takes part, and only the codes the lists offer, so that no choice leads to a combination
    // that is not sold.
    const int value = SelectedValue(AOption);
    std::vector<TLocalProductCode*> codes;
    for (TLocalProductCode* code : FLocalProductCodes) {
        if (code->IsEnabled() && code->Active() && CodeValue(code, AOption) == value) {
            codes.push_back(code);
        }
    }
    for (TOption other : {coPaperSize, coCover, coCanvasFrame, coColor, coFold, coOptionA, coPaperSurface,
                          coNumberOfPages}) {
        if (other == AOption) {
            continue;
        }
        const int selected = SelectedValue(other);
        const bool kept = std::any_of(codes.begin(), codes.end(),
                                      [&](TLocalProductCode* ACode) { return CodeValue(ACode, other) == selected; });
        if (kept) {
            continue;
        }
        std::vector<int> values;
        for (TLocalProductCode* code : codes) {
            const int carried = CodeValue(code, other);
            if (std::find(values.begin(), values.end(), carried) == values.end()) {
                values.push_back(carried);
            }
        }
        SelectValue(other, values.size() == 1 ? values.front() : 0);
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

TLocalProductCode* TProductCalculator::FindCode(bool& APagesChosen) const {
    const TCombo& pages = Combo(coNumberOfPages);
    APagesChosen = pages.ItemIndex >= 0;
    if (FProduct == nullptr || !APagesChosen) {
        return nullptr;
    }
    const int numberOfPages = pages.Entries[static_cast<size_t>(pages.ItemIndex)].Text.toInt();
    for (TLocalProductCode* code : FProduct->LocalProductCodes()) {
        bool match = code->NumberOfPages() == numberOfPages;
        for (int option = 0; match && option < OptionCount; ++option) {
            if (option != coNumberOfPages) {
                match = CodeOption(code, static_cast<TOption>(option)) == FCombos[static_cast<size_t>(option)].Selected();
            }
        }
        if (match) {
            return code;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Price requests

QStringList PriceItemCodes(const TLocalProductCode& ACode) {
    QStringList codes;
    for (const QString& code : {ACode.ITEMID(), ACode.ITEMID2(), ACode.ITEMID3(), ACode.ITEMID4()}) {
        if (!code.isEmpty() && !codes.contains(code)) {
            codes << code;
        }
    }
    return codes;
}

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
    auto job = std::make_shared<TJob>(TJob{request, FProduct, PriceItemCodes(*ACode), ACode->PriceCode(FProduct),
                                           PriceBOMLines(ABOM), AQuantity <= 0 ? 1 : AQuantity, *FPrices});
    // The items of the bill-of-materials rows that the price adds are fetched too: the frame quotes what the
    // checkout charges for the same choices.
    for (const QString& item : PricedItemCodes(job->Code, job->Lines)) {
        if (!job->Codes.contains(item)) {
            job->Codes << item;
        }
    }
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
