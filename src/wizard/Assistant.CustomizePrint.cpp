/*
 * Lets the user pick one paper size for a set of prints, and then a border width and colour, on
 * two wizard pages that hand their results to the host when Next is clicked. The size page gets
 * its product and photo list from outside, works out a range of print lengths for a chosen size
 * and redraws its preview from that. The border page reads its widths from the product on the
 * first show, so the product has to be set before then. Either page passes its values to the host
 * before calling GoNext.
 */
#include "wizard/Assistant.CustomizePrint.h"

#include "album/Frames.h"
#include "catalog/Entities.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "core/maindefs.Pictures.h"
#include "dialogs/BorderColorBox.h"
#include "dialogs/SelectColor.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/UIConsts.h"
#include "skin/SkinForm.h"
#include "skin/TaskDialogEx.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace brv {

namespace {

// Numbers of texts fetched with GetResourceString when they are needed, unlike the fixed captions
// set in the constructors.
constexpr int kTextNoPaperSize = 15660;
constexpr int kTextDifferentLengths = 15669;
constexpr int kTextNoColor = 5809;
constexpr int kTextOtherColor = 5810;
constexpr int kTextNoBorder = 6891;
// The sample picture shown when the preview is not of one of the user's photos.
constexpr int kSamplePicture = 43088;
// The width list the form starts with, before the product's replaces it.
const int kFormBorderWidths[] = {0, 4, 5, 6, 8, 10, 14, 16, 18, 20, 25, 30};

// The parent widget owns the label, so a caller that needs no later access can drop the returned
// pointer, as the border page does.
QLabel* MakeLabel(QWidget* AParent, const QString& AName, const QString& AText) {
    auto* result = new QLabel(AText, AParent);
    result->setObjectName(AName);
    result->setWordWrap(true);
    return result;
}

// Puts the panel in the middle of the room between the top panel and the navigation panel.
void CenterPanel(TCatalogStepPage& APage, QWidget& APanel) {
    // A panel that is absent counts as height 0. With a page 1000 by 700, a top panel of 100, a
    // navigation panel of 60 and a content panel of 900 by 470, bottom is 640 and the panel goes
    // to x 50, y 100 + 70 / 2 = 135.
    const int top = APage.TopPanel() != nullptr ? APage.TopPanel()->height() : 0;
    const int bottom = APage.height() - (APage.NavPanel() != nullptr ? APage.NavPanel()->height() : 0);
    APanel.move((APage.width() - APanel.width()) / 2, top + (bottom - top - APanel.height()) / 2);
}

}  // namespace

TPrintPaper PrintPaperOf(const TProductPaperSize& APaperSize) {
    // The values are matched by position, so their order has to follow that of TPrintPaper.
    return {APaperSize.PrintLength(), APaperSize.PrintWidth(), APaperSize.ImageFillFlag(),
            APaperSize.PrintAspectRatioPAR()};
}

// ---------------------------------------------------------------------------------------------------------
// The paper size page

TAssistantCustomizePrintSizeFrm::TAssistantCustomizePrintSizeFrm(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantCustomizePrintSizeFrm"),
                       QStringLiteral("Formato de papel"), spNav, AParent) {
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("Panel"));
    FPanel->resize(900, 470);
    FTitle =
        MakeLabel(FPanel, QStringLiteral("Title"),
                  QStringLiteral("Seleccione el formato de papel para todas sus imágenes. Posteriormente "
                                 "podrá cambiar el formato en cada una de ellas."));
    FTitle->setGeometry(0, 0, 900, 44);
    for (int i = 0; i < int(FPaperSizes.size()); ++i) {
        auto* button = new QRadioButton(FPanel);
        button->setObjectName(QStringLiteral("PaperSize%1").arg(i + 1));
        // Five rows 40 apart: the tops run from 60 to 220, and the last row ends at 250, above the
        // button at 270.
        button->setGeometry(0, 60 + i * 40, 380, 30);
        // Tag holds the ID of the button's paper size; 0 means the button has none, and
        // UpdateButtons hides it.
        button->setProperty("Tag", 0);
        // The clicked signal is not sent by setChecked, so UpdatePreview can set the buttons
        // without choosing a size again.
        connect(button, &QRadioButton::clicked, this,
                [this, button] { Guarded([this, button] { PaperSizeClick(button); }); });
        FPaperSizes[i] = button;
    }
    FPaperSizeBtn = new QPushButton(QStringLiteral("Ver más formatos"), FPanel);
    FPaperSizeBtn->setObjectName(QStringLiteral("PaperSizeBtn"));
    FPaperSizeBtn->setGeometry(0, 270, 180, 30);
    // The product's other sizes are chosen later, sheet by sheet, in the main window.
    FPaperSizeBtn->setEnabled(false);
    FImage1 = MakeLabel(FPanel, QStringLiteral("Image1"), QString());
    FImage1->setGeometry(420, 60, 480, 320);
    FLabel1 = MakeLabel(FPanel, QStringLiteral("Label1"), QString());
    FLabel1->setGeometry(420, 390, 480, 30);
    FLabel1->setAlignment(Qt::AlignCenter);
    FLabel2 = MakeLabel(FPanel, QStringLiteral("Label2"), QString());
    FLabel2->setGeometry(420, 420, 480, 46);
    FLabel2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

TAssistantCustomizePrintSizeFrm::~TAssistantCustomizePrintSizeFrm() = default;

// Setting the same product again keeps the chosen size. A new one clears it, so the next show
// picks that product's default; VERTSIZE becomes the width that LengthRange calculates with.
void TAssistantCustomizePrintSizeFrm::SetProduct(TProduct* AValue) {
    if (AValue != FProduct) {
        FProduct = AValue;
        FPaperSize = nullptr;
        FPrintWidth = AValue != nullptr ? AValue->VERTSIZE() : 0;
        FPrintLength = 0;
    }
}

void TAssistantCustomizePrintSizeFrm::SetFrames(Frames::TFrameList* AValue) {
    FFrames = AValue;
}

// Changes the stored values but not the screen: a caller on a visible page follows it with
// UpdatePreview and UpdateButtons.
void TAssistantCustomizePrintSizeFrm::SetProductPaperSize(TProductPaperSize* AValue) {
    FPaperSize = AValue;
    if (AValue != nullptr) {
        const TPrintLengthRange range = LengthRange(*AValue);
        FPrintLength = range.Length;
        FPrintLengthMin = range.Min;
        FPrintLengthMax = range.Max;
    } else {
        FPrintLength = 0;
    }
}

void TAssistantCustomizePrintSizeFrm::CollectFrameSizes() {
    // The sizes are gathered once, on first need.
    if (FFrameSizeCollected || FFrames == nullptr) {
        return;
    }
    FFrameSizeCollected = true;
    for (int i = 0; i < FFrames->Count(); ++i) {
        Frames::TFrame& frame = *FFrames->Get(i);
        const QSize size(frame.Width(), frame.Height());
        // Photos of equal size count once, as repeats cannot widen the range of lengths. Two
        // photos of 4000 by 3000 give one entry; one of 3000 by 4000 adds a second, since width
        // and height are compared in order.
        if (std::find(FFrameSize.begin(), FFrameSize.end(), size) == FFrameSize.end()) {
            FFrameSize.push_back(size);
        }
    }
}

TPrintLengthRange TAssistantCustomizePrintSizeFrm::LengthRange(TProductPaperSize& APaperSize) {
    TPrintPaper paper = PrintPaperOf(APaperSize);
    // The product's width replaces the one of the paper size for this calculation.
    paper.PrintWidth = FPrintWidth;
    // The photo sizes are gathered when the flag is 2 or more; with a lower flag the photo list is
    // not walked, and FFrameSize is passed as it stands, possibly empty.
    if (paper.ImageFillFlag >= 2) {
        CollectFrameSizes();
    }
    return PrintLengthRange(paper, FFrameSize);
}

// Gives the product's first sizes to the buttons in product order. With three sizes, the last two
// buttons get Tag 0 and are hidden; sizes beyond the fifth get no button.
void TAssistantCustomizePrintSizeFrm::FillPaperSizes() {
    std::vector<TProductPaperSize*> sizes;
    if (FProduct != nullptr) {
        for (TProductPaperSize* size : FProduct->PaperSizes()) {
            sizes.push_back(size);
        }
    }
    for (int i = 0; i < int(FPaperSizes.size()); ++i) {
        QRadioButton* button = FPaperSizes[i];
        if (i >= int(sizes.size())) {
            button->setProperty("Tag", 0);
            button->hide();
            continue;
        }
        TProductPaperSize& size = *sizes[i];
        button->setProperty("Tag", size.ID());
        button->show();
        QString caption = FormatPaperSizeCaption(size.Name(), size.PrintWidth(), LengthRange(size).Length);
        // The button shows the part before the separator, and UpdatePreview puts the part after it
        // under the picture. A caption "A - B" has its dash at 1 and gives "A" here.
        const int dash = caption.indexOf(QStringLiteral(" - "));
        button->setText(dash >= 0 ? caption.left(dash) : caption);
    }
}

void TAssistantCustomizePrintSizeFrm::FormShow() {
    // The Tags must be set first, because UpdatePreview checks the button whose Tag equals the
    // chosen ID.
    FillPaperSizes();
    // The default is taken when nothing is chosen yet, so coming back to the page keeps the user's
    // choice.
    if (FPaperSize == nullptr && FProduct != nullptr && FProduct->PaperSizes().Count() > 0) {
        SetProductPaperSize(FProduct->PaperSizes().Default());
    }
    UpdatePreview();
    UpdateButtons();
}

void TAssistantCustomizePrintSizeFrm::FormResize() {
    CenterPanel(*this, *FPanel);
}

void TAssistantCustomizePrintSizeFrm::PaperSizeClick(QRadioButton* AButton) {
    // While UpdatePreview holds the lock, a click is ignored.
    if (FLockCount > 0 || AButton == nullptr || FProduct == nullptr) {
        return;
    }
    SetProductPaperSize(FProduct->PaperSizes().Locate(AButton->property("Tag").toInt()));
    UpdatePreview();
    UpdateButtons();
}

void TAssistantCustomizePrintSizeFrm::LoadPreviewPicture() {
    if (FBitmapLoaded) {
        return;
    }
    // Set before the attempt, so a file that is missing or fails to load is not tried again at
    // every preview.
    FBitmapLoaded = true;
    QString file;
    // A single photo is its own preview; with none or several the sample stands in. If the sample
    // is not found either, the file name stays empty and nothing is loaded.
    if (FFrames != nullptr && FFrames->Count() == 1) {
        file = FFrames->Get(0)->FileName();
    } else if (TFileResource* sample = GetFileResource(kSamplePicture)) {
        file = sample->FileName();
    }
    if (!file.isEmpty() && QFile::exists(file)) {
        try {
            if (std::unique_ptr<TIEBitmap> bitmap = CreateBitmapFromFile(file)) {
                FBitmap = bitmap->ToQImage().convertToFormat(QImage::Format_RGB888);
            }
        } catch (const std::exception&) {
            // A picture that does not load leaves the preview grey.
            WriteLogException();
        }
    }
    const int rotation = FFrames != nullptr && FFrames->Count() > 0 ? FFrames->Get(0)->Rotation() : 0;
    if (!FBitmap.isNull() && rotation != 0) {
        // QTransform turns clockwise for positive angles, so the minus sign turns the picture
        // counter-clockwise: at 90, a picture of 400 by 300 becomes 300 by 400.
        QImage turned = FBitmap.transformed(QTransform().rotate(-rotation));
        QImage filled(turned.size(), QImage::Format_RGB888);
        // An angle that is not a multiple of 90 leaves transparent corners around the turned
        // picture; drawing it over white fills them.
        filled.fill(Qt::white);
        QPainter(&filled).drawImage(0, 0, turned);
        FBitmap = filled;
    }
}

void TAssistantCustomizePrintSizeFrm::UpdatePreview() {
    if (FLockCount > 0) {
        return;
    }
    // The count keeps the method from running inside itself. It has to drop on the exception path
    // too, or later previews and clicks would be ignored for good.
    ++FLockCount;
    try {
        LoadPreviewPicture();
        // Exclusive radio buttons cannot all be unchecked: the group lets go while they are set.
        for (QRadioButton* button : FPaperSizes) {
            button->setAutoExclusive(false);
            button->setChecked(FPaperSize != nullptr && button->property("Tag").toInt() == FPaperSize->ID());
            button->setAutoExclusive(true);
        }
        if (FPaperSize != nullptr) {
            const int width = FPaperSize->PrintWidth();
            Frames::TFrame* first = FFrames != nullptr && FFrames->Count() > 0 ? FFrames->Get(0) : nullptr;
            // This is the length for the first photo, or for a size of 0 by 0 without photos,
            // whereas FPrintLength stands for the whole list.
            const int length = PrintLengthFor(PrintPaperOf(*FPaperSize), first ? first->Width() : 0,
                                              first ? first->Height() : 0);
            QImage preview(FImage1->size(), QImage::Format_RGB888);
            preview.fill(QColor(0xF1, 0xF1, 0xF1));
            const TPrintPreview rects = PrintPreviewRects(FBitmap.size(), width, length, preview.size());
            // Without a loaded picture or with an empty rectangle there is nothing to draw, and
            // the plain grey canvas is shown.
            if (!rects.Source.isEmpty() && !rects.Target.isEmpty()) {
                QPainter painter(&preview);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(rects.Target, FBitmap, rects.Source);
            }
            FImage1->setPixmap(QPixmap::fromImage(preview));
            const QString caption = FormatPaperSizeCaption(FPaperSize->Name(), width, length);
            const int dash = caption.indexOf(QStringLiteral(" - "));
            // When the shortest and longest lengths differ, the first photo's length would
            // mislead, so a general text replaces it.
            if (FPaperSize->ImageFillFlag() > 1 && FPrintLengthMin != FPrintLengthMax) {
                FLabel1->setText(GetResourceString(kTextVariousLengths));
            } else {
                // Skips the three characters of the separator: in "A - B" the dash is at 1, so the
                // text starts at 4 and gives "B".
                FLabel1->setText(dash >= 0 ? caption.mid(dash + 3) : caption);
            }
            const int hint = PaperSizeHint(PrintPaperOf(*FPaperSize));
            FLabel2->setText(hint != 0 ? GetResourceString(hint) : QString());
        }
    } catch (...) {
        --FLockCount;
        throw;
    }
    --FLockCount;
}

void TAssistantCustomizePrintSizeFrm::UpdateButtons() {
    for (QRadioButton* button : FPaperSizes) {
        button->setVisible(button->property("Tag").toInt() != 0);
    }
    FImage1->setVisible(FPaperSize != nullptr);
    FLabel1->setVisible(FPaperSize != nullptr);
    FLabel2->setVisible(FPaperSize != nullptr);
    // Appears from the sixth size on, when the five buttons cannot show the whole list.
    FPaperSizeBtn->setVisible(FProduct != nullptr &&
                              FProduct->PaperSizes().Count() > int(FPaperSizes.size()));
    if (VideotutorialButton() != nullptr) {
        VideotutorialButton()->setVisible(HasVideoTutorials());
    }
}

bool TAssistantCustomizePrintSizeFrm::Validate() {
    // This check comes first because a length of 0 also occurs with no size chosen; past it, 0
    // means that the photos get different lengths.
    if (FPaperSize == nullptr) {
        ShowTaskDialogEx(GetResourceString(kTextNoPaperSize), 1, mbYes);
        return false;
    }
    if (FPrintLength != 0) {
        return true;
    }
    if (ShowTaskDialogEx(GetResourceString(kTextDifferentLengths), 3, mbYes | mbNo) == mrYes) {
        return true;
    }
    // Answering No drops the choice, so the buttons are unchecked and the user has to pick a size
    // before Next goes on.
    SetProductPaperSize(nullptr);
    UpdatePreview();
    UpdateButtons();
    return false;
}

void TAssistantCustomizePrintSizeFrm::NextButtonClick() {
    if (Validate()) {
        FHost.SetPaperSize(FPaperSize);
        FHost.GoNext(this);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The border page

TAssistantCustomizePrintFrm::TAssistantCustomizePrintFrm(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantCustomizePrintFrm"),
                       QStringLiteral("Borde de las copias"), spNav, AParent) {
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("Panel"));
    FPanel->resize(520, 220);
    MakeLabel(FPanel, QStringLiteral("Info2Lbl"),
              QStringLiteral("Si lo desea, añada un borde alrededor de sus copias."))
        ->setGeometry(0, 0, 520, 40);
    MakeLabel(FPanel, QStringLiteral("BorderLbl"), QStringLiteral("Grosor del borde"))
        ->setGeometry(0, 60, 200, 24);
    FBorderLst = new QComboBox(FPanel);
    FBorderLst->setObjectName(QStringLiteral("BorderLst"));
    FBorderLst->setGeometry(220, 56, 200, 32);
    FBorderLst->setIconSize(QSize(150, 25));
    for (int width : kFormBorderWidths) {
        // The width is kept as item data, which is where SetAssistant and SaveControls read it;
        // the entries made by LoadSkin have no text at all.
        FBorderLst->addItem(QString::number(width), width);
    }
    MakeLabel(FPanel, QStringLiteral("BorderColorLbl"), QStringLiteral("Color del borde"))
        ->setGeometry(0, 120, 200, 24);
    FBorderColorLst = new TBorderColorBox(FPanel);
    FBorderColorLst->setObjectName(QStringLiteral("BorderColorLst"));
    FBorderColorLst->setGeometry(220, 116, 200, 32);
    // Qt sends activated on a user's choice, even of the entry already selected, so the colour
    // dialog can be opened again; setting the index from code does not open it.
    connect(FBorderColorLst, &QComboBox::activated, this,
            [this](int AIndex) { Guarded([this, AIndex] { BorderColorSelect(AIndex); }); });
}

// Null leaves the lists as they are, and a border width that is not listed leaves the width
// selection alone.
void TAssistantCustomizePrintFrm::SetAssistant(TCustomAssistant* AValue) {
    FAssistant = AValue;
    if (AValue == nullptr) {
        return;
    }
    for (int i = 0; i < FBorderLst->count(); ++i) {
        if (FBorderLst->itemData(i).toInt() == AValue->Border()) {
            FBorderLst->setCurrentIndex(i);
            break;
        }
    }
    // A colour without alpha is no colour: the first entry.
    if ((AValue->BorderColor() >> 24) == 0) {
        FBorderColorLst->setCurrentIndex(0);
    } else {
        // Drops the alpha byte: 0xFF336699 becomes 0x336699.
        FBorderColorLst->SetSelectedColor(QColor::fromRgb(AValue->BorderColor() & 0xFFFFFF));
    }
}

void TAssistantCustomizePrintFrm::LoadSkin() {
    FLoaded = true;
    // Read from the motor before the list is cleared, as clearing loses the selection; -1 stands
    // for no motor.
    const int motorBorder = FAssistant != nullptr ? FAssistant->Border() : -1;
    FBorderLst->clear();
    // The product's widths are a comma-separated text. "0, 5,,x,10" gives 0, 5 and 10: spaces are
    // trimmed, empty parts are dropped and what is not a whole number is skipped.
    for (const QString& item :
         (FProduct != nullptr ? FProduct->Border() : QString()).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int width = item.trimmed().toInt(&ok);
        if (!ok) {
            continue;
        }
        FBorderLst->addItem(QIcon(QPixmap::fromImage(BorderSample(
                                width, BorderSampleCaption(width, GetResourceString(kTextNoBorder))))),
                            QString(), width);
    }
    // The motor's width stays chosen when the product lists it; else the product's first width.
    const int entry = FBorderLst->findData(motorBorder);
    // With widths 0, 5 and 10, a motor border of 5 selects index 1, and one of 7 is not found and
    // selects index 0. An empty list keeps -1, which SaveControls handles.
    FBorderLst->setCurrentIndex(entry >= 0 || FBorderLst->count() == 0 ? entry : 0);
    FBorderColorLst->setItemText(0, GetResourceString(kTextNoColor));
    FBorderColorLst->setItemText(TBorderColorBox::kCustomEntry, GetResourceString(kTextOtherColor));
}

void TAssistantCustomizePrintFrm::FormShow() {
    if (!FLoaded) {
        LoadSkin();
    }
    UpdateButtons();
}

void TAssistantCustomizePrintFrm::FormResize() {
    CenterPanel(*this, *FPanel);
}

void TAssistantCustomizePrintFrm::UpdateButtons() {
    // The motor can lock width and colour separately; without a motor both can be changed.
    FBorderLst->setEnabled(FAssistant == nullptr || !FAssistant->LockBorder());
    FBorderColorLst->setEnabled(FAssistant == nullptr || !FAssistant->LockBorderColor());
    if (VideotutorialButton() != nullptr) {
        VideotutorialButton()->setVisible(HasVideoTutorials());
    }
}

void TAssistantCustomizePrintFrm::BorderColorSelect(int AIndex) {
    // Other entries need no step here, since SaveControls reads the box's colour when Next is
    // clicked.
    if (AIndex != TBorderColorBox::kCustomEntry) {
        return;
    }
    TSelectColorDlg dialog(this);
    // The dialog works with an alpha value, so the box's colour is passed as fully opaque:
    // 0x336699 becomes 0xFF336699.
    dialog.SetAlphaColor(0xFF000000 | (FBorderColorLst->SelectedColor().rgb() & 0xFFFFFF));
    if (Dialogs().Execute(dialog) == mrOk) {
        FBorderColorLst->SetSelectedColor(QColor::fromRgb(dialog.AlphaColor() & 0xFFFFFF));
    }
}

void TAssistantCustomizePrintFrm::SaveControls() {
    // No width is selected, as with a product that lists none: the result is border 0 in opaque
    // white, the same values the fields start with.
    if (FBorderLst->currentIndex() < 0) {
        FBorder = 0;
        FBorderColor = 0xFFFFFFFF;
        return;
    }
    FBorder = FBorderLst->currentData().toInt();
    const QColor colour = FBorderColorLst->SelectedColor();
    // A valid colour is stored opaque and no colour as 0, which matches SetAssistant, where an
    // alpha of 0 selects the first entry.
    FBorderColor = colour.isValid() ? 0xFF000000 | (colour.rgb() & 0xFFFFFF) : 0;
}

void TAssistantCustomizePrintFrm::NextButtonClick() {
    // Must come first, because the host is given the fields and not the controls.
    SaveControls();
    FHost.SetBorder(FBorder);
    FHost.SetBorderColor(FBorderColor);
    FHost.GoNext(this);
}

}  // namespace brv
