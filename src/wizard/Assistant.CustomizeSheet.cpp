/*
 * Builds three wizard pages in code and carries their choices to the host. The owner sets the
 * product first and the motor after it, because the motor setters fill the lists from the product.
 * Showing a page then brings its controls in line with its fields. On the sheet page the border
 * colour, background type, file name and thumbnail are shared state that the handlers change and
 * the preview redraws from. Leaving a page writes its values into the host before the host is
 * asked to move. The page-count page also keeps a cached proposal and a lock counter, so that
 * filling its list by program asks the user nothing.
 */
#include "wizard/Assistant.CustomizeSheet.h"

#include "dialogs/BorderColorBox.h"

#include "album/Album.Layers.Gradient.Types.h"
#include "catalog/Entities.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "dialogs/BorderColorBox.h"
#include "dialogs/SelectBackground.h"
#include "dialogs/SelectColor.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"
#include "skin/BorderWidths.h"
#include "skin/Message.h"
#include "skin/YesMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace brv {

namespace {

// Numbers of string resources. Texts 5816, 5817 and 5818 go through Format, so their placeholders
// must fit the arguments: two floating-point values for 5816, one integer for each of the other
// two.
constexpr int kTextAutomaticColor = 5809;
constexpr int kTextMoreColors = 5810;
constexpr int kTextOtherCount = 5816;
constexpr int kTextPhotoCount = 5817;
constexpr int kTextProposal = 5818;
constexpr int kTextDecideEnhancement = 15772;

// The mask drops the alpha byte, so the result is opaque: 0xFFD7D1C9 and 0x00D7D1C9 both give the
// colour D7D1C9.
QColor ToQColor(TAlphaColor AValue) {
    return QColor::fromRgb(AValue & 0xFFFFFF);
}

QIcon Swatch(TAlphaColor AValue) {
    QPixmap pixmap(16, 16);
    pixmap.fill(ToQColor(AValue));
    return QIcon(pixmap);
}

// The panel has a fixed size and its children use fixed coordinates within it. Only its place on
// the page changes, in the page's FormResize.
QWidget* MakeCentrePanel(QWidget* AParent, const QSize& ASize) {
    auto* panel = new QWidget(AParent);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->resize(ASize);
    return panel;
}

// The label belongs to its parent, which deletes it. Word wrap keeps a long text inside the fixed
// width, but the height does not grow with it, so the rectangle needs room for the wrapped lines.
QLabel* MakeText(QWidget* AParent, const QString& AName, const QRect& AGeometry, const QString& AText = {}) {
    auto* label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    label->setGeometry(AGeometry);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Border widths

QImage BorderWidthBitmap(int AWidth) {
    // The sample has a fixed colour, so the pictures in the width list do not follow the border
    // colour chosen on the page.
    return BorderWidthPicture(AWidth, QColor(0xD7, 0xD1, 0xC9));
}

// ---------------------------------------------------------------------------------------------------------
// The sheet page

TAssistantCustomizeSheetFrm::TAssistantCustomizeSheetFrm(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantCustomizeSheetFrm"),
                       QStringLiteral("Nuevo proyecto: hojas"), spNav, AParent),
      FBackgroundGradients(std::make_unique<TGradientColorList>()) {
    // The panel and its controls belong to their Qt parents, so the raw pointers in the class are
    // never deleted by hand. The gradient list is no widget and has its own unique_ptr.
    FPanel = MakeCentrePanel(this, QSize(640, 420));
    FInfoLbl = MakeText(FPanel, QStringLiteral("InfoLbl"), QRect(0, 0, 640, 30),
                        QStringLiteral("Personalice las hojas de su proyecto"));
    QFont title = FInfoLbl->font();
    title.setPixelSize(20);
    FInfoLbl->setFont(title);
    FInfo2Lbl = MakeText(FPanel, QStringLiteral("Info2Lbl"), QRect(0, 36, 640, 40),
                         QStringLiteral("Elija el fondo de las hojas y el borde de las fotos."));
    FImage = new QLabel(FPanel);
    FImage->setObjectName(QStringLiteral("Image"));
    FImage->setGeometry(0, 90, 300, 225);
    FImage->setFrameShape(QFrame::Box);
    FImage->setAlignment(Qt::AlignCenter);
    FLoadImageBtn = new QPushButton(QStringLiteral("Elegir fondo"), FPanel);
    FLoadImageBtn->setObjectName(QStringLiteral("LoadImageBtn"));
    FLoadImageBtn->setGeometry(0, 325, 145, 32);
    FClearImageBtn = new QPushButton(QStringLiteral("Quitar fondo"), FPanel);
    FClearImageBtn->setObjectName(QStringLiteral("ClearImageBtn"));
    FClearImageBtn->setGeometry(155, 325, 145, 32);
    FImageAutoUpgradeChk = new QCheckBox(QStringLiteral("Mejora Automática de imagen"), FPanel);
    FImageAutoUpgradeChk->setObjectName(QStringLiteral("ImageAutoUpgradeChk"));
    FImageAutoUpgradeChk->setGeometry(0, 370, 300, 24);
    MakeText(FPanel, QStringLiteral("BorderLbl"), QRect(340, 90, 300, 22),
             QStringLiteral("Grosor del borde"));
    FBorderLst = new QComboBox(FPanel);
    FBorderLst->setObjectName(QStringLiteral("BorderLst"));
    FBorderLst->setGeometry(340, 116, 190, 32);
    FBorderLst->setIconSize(QSize(150, 25));
    MakeText(FPanel, QStringLiteral("BorderColorLbl"), QRect(340, 170, 300, 22),
             QStringLiteral("Color del borde"));
    FBorderColorLst = new QComboBox(FPanel);
    FBorderColorLst->setObjectName(QStringLiteral("BorderColorLst"));
    FBorderColorLst->setGeometry(340, 196, 190, 32);
    // The white stored here is a placeholder. SetAssistant replaces it with the style's own border
    // colour, which is what choosing the automatic entry then yields.
    FBorderColorLst->addItem(QStringLiteral("Automático"), QVariant::fromValue<uint>(0xFFFFFFFF));
    // The table has to supply 40 colours. With the automatic entry at 0 they take 1 to 40, and the
    // entry added after the loop lands on kMoreColors, 41, the index that the rest of the page
    // relies on.
    for (const QRgb rgb : BorderColorTable()) {
        // The alpha byte is set because SetSelectorColor compares all 32 bits. A stored 0x00FF8000
        // would never match a border colour of 0xFFFF8000.
        const TAlphaColor colour = 0xFF000000u | rgb;
        FBorderColorLst->addItem(Swatch(colour),
                                 QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper(),
                                 QVariant::fromValue<uint>(colour));
    }
    FBorderColorLst->addItem(QStringLiteral("Más colores..."), QVariant::fromValue<uint>(0xFFFFFFFF));

    connect(FLoadImageBtn, &QPushButton::clicked, this, [this] { Guarded([this] { LoadImageBtnClick(); }); });
    connect(FClearImageBtn, &QPushButton::clicked, this,
            [this] { Guarded([this] { ClearImageBtnClick(); }); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so
    // SetSelectorColor can move the list without calling the handler again. It also comes when the
    // current entry is picked once more, which lets the user reopen the colour picker from the
    // last entry.
    connect(FBorderColorLst, &QComboBox::activated, this,
            [this](int AIndex) { Guarded([this, AIndex] { BorderColorLstSelect(AIndex); }); });
}

// Defined here, where TGradientColorList is a complete type. The header only declares it, and the
// unique_ptr could not delete it there.
TAssistantCustomizeSheetFrm::~TAssistantCustomizeSheetFrm() = default;

// Runs once for the life of the page, from SetAssistant or from the first show, whichever comes
// first. The product must be set before that, since a later SetProduct does not rebuild the width
// list.
void TAssistantCustomizeSheetFrm::LoadSkin() {
    if (FSkinLoaded) {
        return;
    }
    FSkinLoaded = true;
    FBorderLst->clear();
    // The entries carry a picture and no text. The width itself is the item data, which
    // SetAssistant searches and ReadControls reads back.
    for (const int width : ParseBorderWidths(FProduct != nullptr ? FProduct->Border() : QString())) {
        FBorderLst->addItem(QIcon(QPixmap::fromImage(BorderWidthBitmap(width))), QString(), width);
    }
    FBorderColorLst->setItemText(0, GetResourceString(kTextAutomaticColor));
    FBorderColorLst->setItemText(kMoreColors, GetResourceString(kTextMoreColors));
}

// A null motor is only stored: the lists and the border colour keep what they had.
void TAssistantCustomizeSheetFrm::SetAssistant(TCustomAssistant* AValue) {
    FAssistant = AValue;
    if (AValue == nullptr) {
        return;
    }
    // The widths come from the product: the motor's width is then selected from the very first show.
    LoadSkin();
    // findData gives -1 when the product does not offer the motor's width. The list then has no
    // selection, and ReadControls reports a border of 0.
    FBorderLst->setCurrentIndex(FBorderLst->findData(AValue->Border()));
    // The style's colour is the page's until the user picks another (the preview shows the page's).
    FBorderColor = AValue->BorderColor();
    // Entry 0 gets the colour before the selector is set. The search in SetSelectorColor starts at
    // 0, so it stops there and the automatic entry is shown, even when one of the fixed colours is
    // the same.
    FBorderColorLst->setItemData(0, QVariant::fromValue<uint>(FBorderColor));
    SetSelectorColor(FBorderColor);
}

TAlphaColor TAssistantCustomizeSheetFrm::SelectorColor() const {
    return FBorderColorLst->currentData().toUInt();
}

void TAssistantCustomizeSheetFrm::SetSelectorColor(TAlphaColor AValue) {
    // The last entry is left out of the search, because its data is whatever own colour was shown
    // there before. A colour found in 0 to 40 selects its entry, and the first match wins.
    for (int i = 0; i < kMoreColors; ++i) {
        if (FBorderColorLst->itemData(i).toUInt() == AValue) {
            FBorderColorLst->setCurrentIndex(i);
            return;
        }
    }
    // A colour of its own shows on the last entry.
    FBorderColorLst->setItemData(kMoreColors, QVariant::fromValue<uint>(AValue));
    FBorderColorLst->setItemIcon(kMoreColors, Swatch(AValue));
    FBorderColorLst->setCurrentIndex(kMoreColors);
}

void TAssistantCustomizeSheetFrm::FormShow() {
    LoadSkin();
    UpdateControls();
    UpdatePreview();
}

void TAssistantCustomizeSheetFrm::FormResize() {
    CenterContentPanel(*this, *FPanel);
}

// Without a motor the border lists stay open, while the background buttons are off. A motor with a
// single background leaves nothing to pick, so the buttons need a count of 2 or more.
void TAssistantCustomizeSheetFrm::UpdateControls() {
    FBorderLst->setEnabled(FAssistant == nullptr || !FAssistant->LockBorder());
    FBorderColorLst->setEnabled(FAssistant == nullptr || !FAssistant->LockBorderColor());
    const bool backgrounds = FAssistant != nullptr && FAssistant->BackgroundCount() > 1;
    FLoadImageBtn->setEnabled(backgrounds);
    FClearImageBtn->setEnabled(backgrounds);
    HelpButton()->setVisible(HasVideoTutorials());
}

// The file name, the thumbnail and the gradient colours stay in their fields. The None type makes
// UpdatePreview pass over them and clear the picture.
void TAssistantCustomizeSheetFrm::ClearImageBtnClick() {
    FBackgroundType = TBackgroundType::None;
    FBackgroundColor = 0xFFFFFFFF;
    UpdatePreview();
}

void TAssistantCustomizeSheetFrm::LoadImageBtnClick() {
    TSelectBackgroundDlg dialog(this);
    dialog.SetBackgrounds(FProduct != nullptr && FProduct->Stockers() != nullptr
                              ? FProduct->Stockers()->NodeByName(QStringLiteral("Backgrounds"))
                              : nullptr);
    // With no background chosen yet, the dialog opens on kind 2, the plain colour in the switch
    // below, with white preset.
    if (FBackgroundType == TBackgroundType::None) {
        dialog.SetBackgroundKind(2);
        dialog.SetBackgroundAlphaColor(0xFFFFFFFF);
    }
    dialog.BackgroundAssistantBtn()->setEnabled(false);
    // The box is ticked and disabled, so the user sees that the choice goes to all but cannot
    // change it. Its state is not read afterwards.
    dialog.ApplyAllChk()->setChecked(true);
    dialog.ApplyAllChk()->setEnabled(false);
    // Any result other than 12 leaves the page's fields and the preview as they were.
    if (Dialogs().Execute(dialog) != 12) {
        return;
    }
    // Shared by the kinds that come from a file. When the installation fails, the earlier type and
    // file name remain. FFileName is set here because LoadThumbnail returns before storing the
    // name when there is no ".thumb" beside the file.
    const auto install = [&](TBackgroundType AType) {
        if (ResourceInstaller == nullptr || InstallFileResource(dialog.FileName(), 0)) {
            FBackgroundType = AType;
            FFileName = dialog.FileName();
            LoadThumbnail(FFileName);
        }
    };
    switch (dialog.BackgroundKind()) {
        case 1:
            install(TBackgroundType::Image);
            break;
        case 2:
            FBackgroundType = TBackgroundType::Color;
            FBackgroundColor = dialog.BackgroundAlphaColor();
            break;
        case 3:
            FBackgroundType = TBackgroundType::Gradient;
            // The old colours go first, otherwise each visit to the dialog would add to them. The
            // order of adding matters too: the preview takes the first and last entries as its two
            // ends.
            FBackgroundGradients->Clear();
            for (const auto& [position, color] : dialog.GradientColors()) {
                FBackgroundGradients->Add(position, color);
            }
            FBackgroundGradientDirection = dialog.GradientDirection();
            break;
        case 4:
            install(TBackgroundType::Brush);
            break;
        case 5:
            if (dialog.Bitmap() != nullptr) {
                FBackgroundType = TBackgroundType::None;
            } else {
                install(TBackgroundType::Background);
            }
            break;
        default:
            break;
    }
    UpdatePreview();
}

// Cancelling the picker needs no undo. FBorderColor is unchanged, and UpdatePreview moves the
// selector back to its entry: with colour 5 in use, opening the last entry and cancelling ends on
// 5 again.
void TAssistantCustomizeSheetFrm::BorderColorLstSelect(int AIndex) {
    if (AIndex == kMoreColors) {
        TSelectColorDlg picker(this);
        picker.SetAlphaColor(FBorderColor);
        if (Dialogs().Execute(picker) == mrOk) {
            FBorderColor = picker.AlphaColor();
        }
    } else if (AIndex >= 0) {
        FBorderColor = FBorderColorLst->itemData(AIndex).toUInt();
    }
    UpdatePreview();
}

QImage TAssistantCustomizeSheetFrm::LoadThumbnail(const QString& AFileName) {
    // Emptied first, so that a missing or unreadable thumbnail leaves a null image and not the
    // picture of the file chosen before.
    FThumbnail = QImage();
    // The extension is replaced, not appended: "sea.jpg" has its thumbnail in "sea.thumb".
    const QString thumb = ChangeFileExt(AFileName, QStringLiteral(".thumb"));
    if (!QFileInfo::exists(thumb)) {
        return {};
    }
    // The image pack reads both the common formats and the catalogue's own bitmap stream.
    TIEBitmap bitmap;
    TImageEnIO io(&bitmap);
    io.NativePixelFormat = true;
    if (io.LoadFromFile(thumb)) {
        FThumbnail = bitmap.ToQImage();
    }
    FFileName = AFileName;
    return FThumbnail;
}

void TAssistantCustomizeSheetFrm::UpdatePreview() {
    // The selector always follows FBorderColor, which is why the handlers change the field and
    // then call this method.
    SetSelectorColor(FBorderColor);
    const QSize size = FImage->size();
    QImage picture;
    switch (FBackgroundType) {
        case TBackgroundType::None:
            break;
        case TBackgroundType::Color:
            picture = QImage(size, QImage::Format_RGB32);
            picture.fill(ToQColor(FBackgroundColor));
            break;
        case TBackgroundType::Gradient: {
            picture = QImage(size, QImage::Format_RGB32);
            picture.fill(Qt::white);
            if (FBackgroundGradients->Count() > 0) {
                // A direction of 90 runs the gradient from top to bottom, and any other value runs
                // it from left to right. On the 300 by 225 frame the end point is (0, 225) or
                // (300, 0).
                const bool vertical = FBackgroundGradientDirection == 90;
                QLinearGradient gradient(0, 0, vertical ? 0 : size.width(), vertical ? size.height() : 0);
                // The preview uses the first and last colours and leaves out those between them.
                // With one colour, Count() - 1 is 0 and both ends are the same. With none, the
                // picture stays white.
                gradient.setColorAt(0, ToQColor(FBackgroundGradients->GetAlphaColor(0)));
                gradient.setColorAt(
                    1, ToQColor(FBackgroundGradients->GetAlphaColor(FBackgroundGradients->Count() - 1)));
                // The painter is a temporary that ends with this statement, so the picture is no
                // longer being painted on when it is scaled below.
                QPainter(&picture).fillRect(picture.rect(), gradient);
            }
            break;
        }
        case TBackgroundType::Brush:
        case TBackgroundType::Background:
            picture = FThumbnail;
            break;
        case TBackgroundType::Image:
            // Only this type falls back to the full file when there is no thumbnail. If that
            // cannot be read either, the image is null and the frame is cleared.
            picture = FThumbnail.isNull() ? QImage(FFileName) : FThumbnail;
            break;
        default:
            break;
    }
    if (picture.isNull()) {
        FImage->clear();
    } else {
        // Scaling keeps the proportions: a picture of 600 by 300 becomes 300 by 150 in the 300 by
        // 225 frame, and the label's alignment centres it.
        FImage->setPixmap(
            QPixmap::fromImage(picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    FImage->repaint();
}

// Takes both border values from the lists. With no width selected the colour selector is not
// consulted: the border is 0 and its colour goes back to 0xFFFFFFFF.
void TAssistantCustomizeSheetFrm::ReadControls() {
    FImageAutoUpgrade = FImageAutoUpgradeChk->isChecked();
    if (FBorderLst->currentIndex() < 0) {
        FBorder = 0;
        FBorderColor = 0xFFFFFFFF;
    } else {
        FBorder = FBorderLst->currentData().toInt();
        FBorderColor = SelectorColor();
    }
}

// The controls are read first and GoNext comes last, so the host holds the whole choice before it
// moves on. The gradient list is passed as a plain pointer and the page keeps ownership of it.
void TAssistantCustomizeSheetFrm::NextButtonClick() {
    ReadControls();
    Host().SetBorder(FBorder);
    Host().SetBorderColor(FBorderColor);
    Host().SetBackgroundType(FBackgroundType);
    Host().SetBackgroundColor(FBackgroundColor);
    Host().SetBackgroundGradients(FBackgroundGradients.get());
    Host().SetBackgroundGradientDirection(FBackgroundGradientDirection);
    Host().SetBackgroundFile(FFileName);
    Host().GoNext(this);
}

// ---------------------------------------------------------------------------------------------------------
// The number-of-pages page

int OptimalNumberOfPages(int AFrames, double ARatio, int AMin, int AMax, int AMul) {
    // Worked example: 100 photos at a ratio of 3 give 33.3, so 33. With a step of 4, 33 / 4 is
    // 8.25, which rounds to 8 and gives 32. With limits of 40 and 60 the result is 40, because the
    // limits are applied last and win over the step.
    if (ARatio <= 0) {
        return 0;
    }
    int n = static_cast<int>(Round(AFrames / ARatio));
    if (AMul > 0) {
        // The division is done in floating point. Integer division would always go down: 35 / 4
        // would give 8 and 32 pages, where 8.75 rounds to 9 and gives 36.
        n = AMul * static_cast<int>(Round(static_cast<double>(n) / AMul));
    }
    if (n < AMin) {
        n = AMin;
    } else if (n > AMax) {
        n = AMax;
    }
    return n;
}

std::vector<int> NumberOfPagesChoices(int AMin, int AMax, int AMul) {
    std::vector<int> choices{AMin};
    // A step of 0 or less must stop here, since the loop below would never reach the maximum with
    // it.
    if (AMin == AMax || AMul <= 0) {
        return choices;
    }
    // The maximum is offered only when the steps hit it: 24 to 50 in steps of 8 gives 24, 32, 40
    // and 48. With a maximum below the minimum the loop does not run and the minimum stands alone.
    for (int n = AMin + AMul; n <= AMax; n += AMul) {
        choices.push_back(n);
    }
    return choices;
}

TAssistantCustomizeNumberOfPagesFrm::TAssistantCustomizeNumberOfPagesFrm(IAssistantHost& AHost,
                                                                         QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantCustomizeNumberOfPagesFrm"),
                       QStringLiteral("Nuevo proyecto: número de páginas"), spNav, AParent) {
    FPanel = MakeCentrePanel(this, QSize(560, 260));
    FInfoLbl = MakeText(FPanel, QStringLiteral("InfoLbl"), QRect(0, 0, 560, 40));
    FInfo2Lbl = MakeText(FPanel, QStringLiteral("Info2Lbl"), QRect(0, 50, 560, 40));
    FInfo3Lbl = MakeText(FPanel, QStringLiteral("Info3Lbl"), QRect(0, 100, 560, 40),
                         QStringLiteral("Número de páginas:"));
    FNumberOfPagesLst = new QComboBox(FPanel);
    FNumberOfPagesLst->setObjectName(QStringLiteral("NumberOfPagesLst"));
    FNumberOfPagesLst->setGeometry(0, 150, 200, 32);
    // The filter catches the focus entering the list, which sets the position that a refused
    // change goes back to.
    FNumberOfPagesLst->installEventFilter(this);
    // This signal also comes when the program moves the index. Code that fills or sets the list
    // therefore raises FLockCount around it.
    connect(FNumberOfPagesLst, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { NumberOfPagesLstChange(); }); });
    // The page's own Previous and Next do nothing: its steps are passed over.
    disconnect(NextButton(), nullptr, this, nullptr);
    disconnect(PreviousButton(), nullptr, this, nullptr);
}

// Call this before SetAssistant, which builds the list from the three limits read here. The 0
// makes the next request compute the proposal again.
void TAssistantCustomizeNumberOfPagesFrm::SetProduct(TProduct* AValue) {
    FProduct = AValue;
    FNumberOfPagesMin = AValue != nullptr ? AValue->NumberOfPagesMin() : 0;
    FNumberOfPagesMax = AValue != nullptr ? AValue->NumberOfPagesMax() : 0;
    FNumberOfPagesMul = AValue != nullptr ? AValue->NumberOfPagesMul() : 0;
    FOptimalNumberOfPages = 0;
}

void TAssistantCustomizeNumberOfPagesFrm::SetNumberOfFrames(int AValue) {
    if (AValue != FNumberOfFrames) {
        FNumberOfFrames = AValue;
        FOptimalNumberOfPages = 0;
    }
}

void TAssistantCustomizeNumberOfPagesFrm::SetNumberOfPages(int AValue) {
    if (AValue != FNumberOfPages) {
        FNumberOfPages = AValue;
        FOptimalNumberOfPages = 0;
    }
}

void TAssistantCustomizeNumberOfPagesFrm::SetAssistant(TCustomAssistant* AValue) {
    FAssistant = AValue;
    if (AValue == nullptr) {
        return;
    }
    FOptimalRatio = AValue->Ratio();
    FNumberOfPages = AValue->NumberOfPages();
    // A motor with a page count of its own fixes it, so the list is closed. A count of 0 leaves
    // the choice to the user.
    FNumberOfPagesLst->setEnabled(AValue->NumberOfPages() == 0);
    // Clearing the list and adding its first entry both move the current index. Without the lock
    // that would reach NumberOfPagesLstChange and could put the question to the user.
    ++FLockCount;
    FNumberOfPagesLst->clear();
    for (const int n : NumberOfPagesChoices(FNumberOfPagesMin, FNumberOfPagesMax, FNumberOfPagesMul)) {
        FNumberOfPagesLst->addItem(QString::number(n), n);
    }
    FNumberOfPagesLst->setCurrentIndex(FNumberOfPagesLst->findData(FNumberOfPages));
    --FLockCount;
}

int TAssistantCustomizeNumberOfPagesFrm::OptimalNumberOfPages() {
    // 0 means not computed yet. The prefix brv:: is needed because this method hides the free
    // function of the same name.
    if (FOptimalNumberOfPages == 0) {
        FOptimalNumberOfPages = brv::OptimalNumberOfPages(FNumberOfFrames, FOptimalRatio, FNumberOfPagesMin,
                                                          FNumberOfPagesMax, FNumberOfPagesMul);
    }
    return FOptimalNumberOfPages;
}

void TAssistantCustomizeNumberOfPagesFrm::FormShow() {
    FInfoLbl->setText(Format(GetResourceString(kTextPhotoCount), {FNumberOfFrames}));
    FInfo2Lbl->setText(Format(GetResourceString(kTextProposal), {OptimalNumberOfPages()}));
    ++FLockCount;
    // A count of 0 leaves the list without a selection, so the page suggests the proposal in its
    // text but does not pick it for the user.
    FNumberOfPagesLst->setCurrentIndex(FNumberOfPages != 0 ? FNumberOfPagesLst->findData(FNumberOfPages)
                                                           : -1);
    --FLockCount;
    HelpButton()->setVisible(HasVideoTutorials());
}

void TAssistantCustomizeNumberOfPagesFrm::FormResize() {
    CenterContentPanel(*this, *FPanel);
}

int TAssistantCustomizeNumberOfPagesFrm::SelectedNumber() const {
    return FNumberOfPagesLst->currentIndex() >= 0 ? FNumberOfPagesLst->currentData().toInt() : 0;
}

bool TAssistantCustomizeNumberOfPagesFrm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FNumberOfPagesLst && AEvent->type() == QEvent::FocusIn) {
        NumberOfPagesLstEnter();
    }
    // The event is only observed. Returning true would keep the focus event from the list itself.
    return false;
}

void TAssistantCustomizeNumberOfPagesFrm::NumberOfPagesLstEnter() {
    FEnteredIndex = FNumberOfPagesLst->currentIndex();
}

void TAssistantCustomizeNumberOfPagesFrm::NumberOfPagesLstChange() {
    const int index = FNumberOfPagesLst->currentIndex();
    // Passes over changes made by the program, a return to the starting entry and an empty
    // selection.
    if (FLockCount > 0 || index == FEnteredIndex || index < 0) {
        return;
    }
    const int n = SelectedNumber();
    // The proposal is accepted without a question. The test for n above 0 also protects the
    // division below: with 100 photos, a ratio of 3 and 20 pages chosen, the text gets 3 and 5.
    if (n != OptimalNumberOfPages() && n > 0) {
        TMessageDlg question(this);
        question.MessageLbl()->setText(Format(GetResourceString(kTextOtherCount),
                                              {FOptimalRatio, static_cast<double>(FNumberOfFrames) / n}));
        if (Dialogs().Execute(question) != mrYes) {
            // The refused entry is taken back under the lock, so the reset does not start the
            // handler's question again.
            ++FLockCount;
            FNumberOfPagesLst->setCurrentIndex(FEnteredIndex);
            --FLockCount;
            return;
        }
    }
    // An accepted count becomes the new starting point, so a further change while the focus stays
    // in the list is measured from it.
    FEnteredIndex = index;
}

void TAssistantCustomizeNumberOfPagesFrm::GoNextWithChoice() {
    // Going on needs a selection and raises an error without one. GoPreviousWithChoice has no such
    // test and hands the host 0 when nothing is selected.
    if (FNumberOfPagesLst->currentIndex() < 0) {
        throw Exception(QStringLiteral("Seleccione el numero de páginas"));
    }
    Host().SetNumberOfPages(SelectedNumber());
    Host().GoNext(this);
}

void TAssistantCustomizeNumberOfPagesFrm::GoPreviousWithChoice() {
    Host().SetNumberOfPages(SelectedNumber());
    Host().GoPrevious(this);
}

// ---------------------------------------------------------------------------------------------------------
// The image-enhancement page

TAssistantRequestImageEnhancementFrm::TAssistantRequestImageEnhancementFrm(IAssistantHost& AHost,
                                                                           QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantRequestImageEnhancementFrm"),
                       QStringLiteral("Nuevo proyecto: mejora de imagen"), spNav, AParent) {
    FPanel = MakeCentrePanel(this, QSize(640, 300));
    MakeText(FPanel, QStringLiteral("Infotitle"), QRect(0, 0, 640, 60),
             QStringLiteral(
                 "Con nuestro software dispones de la mejor corrección automática de imágenes de la mano "
                 "de Perfectly Clear."));
    MakeText(FPanel, QStringLiteral("Info"), QRect(0, 70, 640, 60),
             QStringLiteral(
                 "Posteriormente puedes activar o desactivar esta mejora y corrección para cada una de tus "
                 "imágenes pulsando el botón derecho del ratón."));
    FCheck = new QCheckBox(QStringLiteral("Aplicar mejora automática a sus imágenes"), FPanel);
    FCheck->setObjectName(QStringLiteral("RequestImageEnhancementChk"));
    // The third state stands for undecided, so the page can tell a user who has not answered from
    // one who said no.
    FCheck->setTristate(true);
    FCheck->setGeometry(0, 150, 640, 28);
    MakeText(FPanel, QStringLiteral("InfoBottom"), QRect(0, 220, 640, 60),
             QStringLiteral("Perfectly Clear y su logotipo son marcas de sus respectivos titulares."));
    connect(FCheck, &QCheckBox::clicked, this, [this] { Guarded([this] { CheckClick(); }); });
}

// Shows the stored value: 0 as partly checked, 3 as checked, and any other value, such as 1, as
// unchecked.
void TAssistantRequestImageEnhancementFrm::FormShow() {
    ++FLockCount;
    FCheck->setCheckState(FRequestImageEnhancement == 0   ? Qt::PartiallyChecked
                          : FRequestImageEnhancement == 3 ? Qt::Checked
                                                          : Qt::Unchecked);
    --FLockCount;
}

void TAssistantRequestImageEnhancementFrm::FormResize() {
    CenterContentPanel(*this, *FPanel);
}

void TAssistantRequestImageEnhancementFrm::CheckClick() {
    if (FLockCount > 0) {
        return;
    }
    // Once decided, the box goes between yes and no.
    if (FCheck->checkState() == Qt::PartiallyChecked) {
        FCheck->setCheckState(Qt::Checked);
    }
    FRequestImageEnhancement = FCheck->checkState() == Qt::Checked ? 3 : 1;
}

void TAssistantRequestImageEnhancementFrm::NextButtonClick() {
    // The answer is read from the box and not from the field, because a state set by program sends
    // no clicked signal and so would not have reached CheckClick.
    switch (FCheck->checkState()) {
        case Qt::PartiallyChecked:
            FRequestImageEnhancement = 0;
            TYesMessageDlg::Execute(GetResourceString(kTextDecideEnhancement));
            return;
        case Qt::Unchecked:
            FRequestImageEnhancement = 1;
            break;
        default:
            FRequestImageEnhancement = 3;
            break;
    }
    Host().SetRequestImageEnhancement(FRequestImageEnhancement);
    Host().GoNext(this);
}

}  // namespace brv
