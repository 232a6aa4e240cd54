/*
 * Checks an album project before it is ordered and lets the user go on, save, or return to a
 * problem. TProjectCheck::Run turns the storage's error list into counts by kind, counts by
 * severity and text lines, and adds print width notes for products with the print flag.
 * TSummaryDlg::SetStorage runs the check and shows the result, with list rows in the same order as
 * the check's lines. The severity counts then decide what the buttons do, and a clicked row leads
 * back through its error item to a layer.
 */
#include "checkout/Summary.h"

#include "checkout/CustomOrder.View.h"

#include "album/Album.Layers.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Errors.h"
#include "catalog/Products.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "skin/Message.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace brv {

namespace {

constexpr int kPrintProductFlag = 0x40;
// Ratio of sheet width to HORZSIZE above which a sheet counts as too wide, so up to 15 percent
// over is accepted.
constexpr double kTooWide = 1.15;

}  // namespace

// ---- the check --------------------------------------------------------------------------------------------

int TProjectCheck::GetErrorLevel() const {
    if (FFatalError > 0) {
        return 3;
    }
    if (FError > 0) {
        return 2;
    }
    return FWarning > 0 ? 1 : 0;
}

int TProjectCheck::PrintWidthMM(int AWidth, int AHeight, int ARotation, int APixelsPerInch) {
    // Brings negative and large angles into 0 to 359, because % keeps the sign in C++: -90 becomes
    // 270, and 450 becomes 90. At 90 or 270 degrees the sheet lies on its side and its height is
    // the printed width.
    const int rotation = ((ARotation % 360) + 360) % 360;
    const int width = rotation == 90 || rotation == 270 ? AHeight : AWidth;
    // Avoids a division by zero; the width is then reported as 0.
    if (APixelsPerInch <= 0) {
        return 0;
    }
    // Pixels to millimetres by way of tenths: 3000 pixels at 300 per inch give 3000 * 254 / 300 /
    // 10 = 254 mm. The cast comes first so that the product can't overflow an int.
    return static_cast<int>(Round(static_cast<double>(width) * 254.0 / APixelsPerInch / 10.0));
}

// Singular for exactly 1, plural otherwise, including 0. A kind without a text, such as 2, gives
// an empty string.
QString TProjectCheck::KindText(int AKind, int ACount) {
    const bool one = ACount == 1;
    switch (AKind) {
        case 1:
            return one ? QStringLiteral("Marco de foto vacío") : QStringLiteral("Marcos de foto vacíos");
        case 3:
            return one ? QStringLiteral("Foto de calidad insuficiente")
                       : QStringLiteral("Fotos de calidad insuficiente");
        case 4:
            return one ? QStringLiteral("Foto de calidad mejorable")
                       : QStringLiteral("Fotos de calidad mejorable");
        case 5:
            return one ? QStringLiteral("Foto que no cubre su marco")
                       : QStringLiteral("Fotos que no cubren su marco");
        default:
            return QString();
    }
}

// Goes from the layer to its sheet and lets the product turn the sheet's page numbers into text.
// Without a layer, sheet or product the result is empty, so the caller's message still gets built.
QString TProjectCheck::GetPagesText(TLayer* ALayer) const {
    TSheet* sheet = ALayer != nullptr ? ALayer->Parent() : nullptr;
    if (sheet == nullptr || FProduct == nullptr) {
        return QString();
    }
    return FProduct->GetPageNumbersStr(sheet->Pages()->GetPageNumbers(), false);
}

void TProjectCheck::Run(TCustomAlbumStorage* AStorage) {
    FStorage = AStorage;
    FAlbum = AStorage != nullptr ? AStorage->Album() : nullptr;
    FProduct = AlbumProduct(FAlbum);
    if (FStorage == nullptr) {
        return;
    }
    // Counts and lines start afresh, so a second run does not add to the first. The error list is
    // refreshed before it is read below.
    FWarning = FError = FFatalError = 0;
    std::fill(FKinds.begin(), FKinds.end(), 0);
    FLines.clear();
    FStorage->RefreshErrorList();
    // Layers read for the walk skip their embedded pictures; the flag goes whatever happens.
    FStorage->SetPreview(true);
    // The destructor switches preview mode off even when an exception ends the walk early.
    struct TPreviewOff {
        TCustomAlbumStorage* Store;
        ~TPreviewOff() { Store->SetPreview(false); }
    } previewOff{FStorage};

    const TErrorList& list = FStorage->ErrorList();
    for (int i = 0; i < list.Count(); ++i) {
        TErrorItem* item = list.Get(i);
        // The ID doubles as the index into FKinds. IDs 6 and 7 produce lines but are not counted
        // by kind.
        if (item->ID >= 1 && item->ID <= 5) {
            ++FKinds[static_cast<size_t>(item->ID)];
        }
        // An empty photo box shows the check (MustShow): its line names the page, so that a click leads
        // there.
        if (item->ID == 1) {
            if (auto* layer = dynamic_cast<TLayer*>(item->ObjectRef)) {
                FLines.push_back(
                    {QStringLiteral("5"), Format(GetResourceString(15429), {GetPagesText(layer)}), item});
            }
        } else if (item->ID == 6) {
            FLines.push_back({QStringLiteral("5"), GetResourceString(5786), item});
        }
        // Severity is counted separately from kind. An item with ID 5 and level 3 raises both
        // FKinds[5] and FError, and adds one line if it refers to a layer.
        switch (item->Level) {
            case 2: ++FWarning; break;
            case 3: ++FError; break;
            case 4: ++FFatalError; break;
            default: break;
        }
        // From here on come the lines shown as errors; items of level 1 or lower get none of them.
        if (item->Level <= 1) {
            continue;
        }
        auto* layer = dynamic_cast<TLayer*>(item->ObjectRef);
        if (layer == nullptr) {
            continue;
        }
        if (item->ID == 5) {
            // The wording depends on whether the photo is a page background or an ordinary layer.
            const int text = (layer->Flags() & lyBackground) != 0 ? 15425 : 15426;
            FLines.push_back({QStringLiteral("6"), Format(GetResourceString(text), {GetPagesText(layer)}), item});
        } else if (item->ID == 7) {
            FLines.push_back(
                {QStringLiteral("6"), Format(GetResourceString(15620), {GetPagesText(layer)}), item});
        }
    }
    if (FProduct != nullptr && (FProduct->Flags() & kPrintProductFlag) != 0) {
        CheckPrintWidths();
    }
    // Preview mode ends before the resources are freed. The guard's destructor repeats the call
    // when the function returns.
    FStorage->SetPreview(false);
    FStorage->FreeResources();
}

// Adds at most two lines: one if the sheets print at different widths, and one with the number of
// sheets that are too wide. Their item is null because they belong to no single layer.
void TProjectCheck::CheckPrintWidths() {
    std::vector<int> widths;
    int tooWide = 0;
    TSheetList* sheets = FAlbum->Sheets();
    for (int i = 0; i < sheets->Count(); ++i) {
        TSheet* sheet = sheets->Get(i);
        const int width =
            PrintWidthMM(sheet->Width(), sheet->Height(), sheet->Rotation(), FAlbum->PixelsPerInch());
        // Keeps one entry per distinct width in whole millimetres, so sheets that round to the
        // same value count as equal.
        if (std::find(widths.begin(), widths.end(), width) == widths.end()) {
            widths.push_back(width);
        }
        // The first test avoids dividing by zero. With a HORZSIZE of 200, a width of 230 is
        // exactly 1.15 and passes, while 231 is counted.
        if (FAlbum->HORZSIZE() > 0 && static_cast<double>(width) / FAlbum->HORZSIZE() > kTooWide) {
            ++tooWide;
        }
    }
    if (widths.size() > 1) {
        FLines.push_back({QStringLiteral("5"), GetResourceString(16512), nullptr});
    }
    if (tooWide > 0) {
        FLines.push_back({QStringLiteral("5"), Format(GetResourceString(16513), {tooWide}), nullptr});
    }
}

// ---- the dialog -------------------------------------------------------------------------------------------

TSummaryDlg::TSummaryDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("SummaryDlg"));
    setWindowTitle(QStringLiteral("Revisión del proyecto"));
    SetClientSize(560, 420);
    MakeLabel(QStringLiteral("Title1"), QStringLiteral("Antes de hacer el pedido, revise su proyecto"),
              QRect(20, 14, 520, 24));
    // Each row ties a kind to the two member pointers that the loop below fills, so CountLabel and
    // KindLabel can return them later.
    const struct {
        const char* Name;
        int Kind;
        QLabel** Count;
        QLabel** Text;
    } counts[] = {
        {"NoImageLbl", 1, &FNoImageCount, &FNoImageLbl},
        {"PoorQualityLbl", 3, &FPoorQualityCount, &FPoorQualityLbl},
        {"MediumQualityLbl", 4, &FMediumQualityCount, &FMediumQualityLbl},
        {"TrimLbl", 5, &FTrimCount, &FTrimLbl},
    };
    int top = 48;
    for (const auto& c : counts) {
        *c.Text = MakeLabel(QString::fromLatin1(c.Name), TProjectCheck::KindText(c.Kind, 0),
                            QRect(60, top, 360, 22));
        // The count label's object name is derived from the text label's: "NoImageLbl" gives
        // "NoImageCount".
        QString countName = QString::fromLatin1(c.Name);
        countName.replace(QStringLiteral("Lbl"), QStringLiteral("Count"));
        *c.Count = MakeLabel(countName, QStringLiteral("0"), QRect(20, top, 36, 22));
        (*c.Count)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        top += 26;
    }
    MakeLabel(QStringLiteral("Info"), QStringLiteral("Pulse sobre un problema para ir a su página."),
              QRect(20, top + 4, 520, 22));
    FMemo = new QListWidget(this);
    FMemo->setObjectName(QStringLiteral("Memo"));
    // Four rows of 26 from 48 leave top at 152, so the list starts at 182 and is 178 high. It ends
    // at 360, just above the buttons at 372.
    FMemo->setGeometry(20, top + 30, 520, 420 - (top + 30) - 60);
    FMemo->setWordWrap(true);
    connect(FMemo, &QListWidget::itemClicked, this, [this](QListWidgetItem* AItem) { MemoClick(FMemo->row(AItem)); });
    FCancelBtn = MakeButton(QStringLiteral("CancelBtn"), QStringLiteral("Volver al proyecto"),
                            QRect(20, 372, 160, 30));
    FSaveAsBtn = MakeButton(QStringLiteral("SaveAsBtn"), QStringLiteral("Guardar"), QRect(250, 372, 130, 30));
    FOkBtn = MakeButton(QStringLiteral("OkBtn"), QStringLiteral("Siguiente"), QRect(400, 372, 140, 30));
    connect(FOkBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(FSaveAsBtn, &QPushButton::clicked, this, [this] { SaveAsBtnClick(); });
    connect(FCancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    LoadSkin();
}

// Gives null for a kind without a row. SetStorage uses the result unchecked, so its list of kinds
// must stay within the cases here and in KindLabel.
QLabel* TSummaryDlg::CountLabel(int AKind) const {
    switch (AKind) {
        case 1: return FNoImageCount;
        case 3: return FPoorQualityCount;
        case 4: return FMediumQualityCount;
        case 5: return FTrimCount;
        default: return nullptr;
    }
}

QLabel* TSummaryDlg::KindLabel(int AKind) const {
    switch (AKind) {
        case 1:
            return FNoImageLbl;
        case 3:
            return FPoorQualityLbl;
        case 4:
            return FMediumQualityLbl;
        case 5:
            return FTrimLbl;
        default:
            return nullptr;
    }
}

void TSummaryDlg::SetStorage(TCustomAlbumStorage* AValue) {
    FStorage = AValue;
    // Forgets the layer chosen for an earlier project, so that a caller can't be led to it.
    FLayer = nullptr;
    FMemo->clear();
    FCheck.Run(AValue);
    const QIcon notice = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    const QIcon error = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    for (const TProjectCheck::TLine& line : FCheck.Lines()) {
        // Picture "6" gets the critical icon and any other value the information icon. One row is
        // added per line, in order, because MemoClick uses the row as an index into the lines.
        FMemo->addItem(new QListWidgetItem(line.Picture == QLatin1String("6") ? error : notice, line.Text));
    }
    for (int kind : {1, 3, 4, 5}) {
        CountLabel(kind)->setText(QString::number(FCheck.KindCount(kind)));
        KindLabel(kind)->setText(TProjectCheck::KindText(kind, FCheck.KindCount(kind)));
    }
    // Saving is offered for a project without fatal errors that has something to save. The null
    // test must stand before the call on AValue.
    FSaveAsBtn->setEnabled(FCheck.FatalError() == 0 && AValue != nullptr && AValue->SaveToFileNeeded());
}

void TSummaryDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    if (FOkBtn->isEnabled()) {
        FOkBtn->setFocus();
    }
}

void TSummaryDlg::OKBtnClick() {
    // Fatal errors end the dialog with mrCancel once the message is closed, so the order can't go
    // on from here.
    if (FCheck.FatalError() > 0) {
        TMessageDlg dialog(this);
        dialog.MessageLbl()->setTextFormat(Qt::PlainText);
        dialog.MessageLbl()->setText(FCheck.FatalError() == 1
                                         ? GetResourceString(15617)
                                         : Format(GetResourceString(15618), {FCheck.FatalError()}));
        // This message is a notice with a single answer, so the No button is hidden and Yes is
        // centred: in a parent 400 wide, a button of 100 moves to x = 150.
        if (auto* no = dialog.findChild<QPushButton*>(QStringLiteral("NoBtn"))) {
            no->hide();
        }
        if (auto* yes = dialog.findChild<QPushButton*>(QStringLiteral("YesBtn"))) {
            yes->show();
            yes->move(yes->parentWidget()->width() / 2 - yes->width() / 2, yes->y());
        }
        Dialogs().Execute(dialog);
        done(mrCancel);
        return;
    }
    if (FCheck.Error() > 0) {
        TMessageDlg dialog(this);
        dialog.MessageLbl()->setTextFormat(Qt::PlainText);
        dialog.MessageLbl()->setText(FCheck.Error() == 1 ? GetResourceString(15427)
                                                         : Format(GetResourceString(15428), {FCheck.Error()}));
        // Answering No accepts the project despite its errors and closes with mrOk. Another answer
        // leaves this dialog open, so the user can pick a problem from the list.
        if (Dialogs().Execute(dialog) == mrNo) {
            done(mrOk);
        }
        return;
    }
    // Reached without errors or fatal errors; warnings alone do not hold the user back.
    done(mrOk);
}

void TSummaryDlg::MemoClick(int ARow) {
    if (ARow < 0 || ARow >= static_cast<int>(FCheck.Lines().size())) {
        return;
    }
    TErrorItem* item = FCheck.Lines()[static_cast<size_t>(ARow)].Item;
    // The print width lines have no item, so clicking them leaves the dialog open.
    if (item == nullptr) {
        return;
    }
    if (auto* layer = dynamic_cast<TLayer*>(item->ObjectRef)) {
        FLayer = layer;
    }
    // Returns to the project even if the item refers to no layer; FLayer then stays null and names
    // no place to go.
    done(mrCancel);
}

}  // namespace brv
