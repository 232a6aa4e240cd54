/*
 * Runs the wizard page on which the photos are collected, together with the arithmetic that
 * relates their number to the pages of the album. Picked files are cleared of duplicates, read on
 * a worker, and moved into FFrames by ImagesRead on the window's side; the rules are then worked
 * out anew and the grid and figures redrawn. A row of the grid is an index into FFrames, so
 * whatever adds, removes or sorts photos must refill the grid. After a change of the photos the
 * rules need PhotosChanged and then SaveControls, because SaveControls only fills in figures that
 * are 0. Next checks the count and hands the list and page numbers to the host.
 */
#include "wizard/Assistant.OpenMedia.h"

#include "album/Frames.h"
#include "catalog/Products.h"
#include "core/RequestTask.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.h"
#include "openimages/OpenImages.h"
#include "openimages/Thumbnails.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"
#include "skin/ProgressDlg.h"
#include "skin/SkinForm.h"
#include "skin/YesMessage.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdint>

namespace brv {

namespace {

constexpr int kTextByDate = 5807;
constexpr int kTextByName = 5808;
constexpr int kTextOptimal = 6354;
constexpr int kTextFixed = 6526;
// The photos that could not be read and were left out.
constexpr int kTextUnreadable = 5766;

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Rules

void TOpenMediaRules::SetStyle(TCustomAssistant* AMotor) {
    // Without a motor every figure becomes 0, which the other methods read as no rule: a style
    // photo count of 0 asks for no exact number, and a Ratio of 0 lets CalcNumberOfPages propose
    // no more than the minimum.
    Ratio = AMotor != nullptr ? AMotor->Ratio() : 0;
    RatioMin = AMotor != nullptr ? AMotor->RatioMin() : 0;
    RatioMax = AMotor != nullptr ? AMotor->RatioMax() : 0;
    RatioPer = AMotor != nullptr ? AMotor->RatioPer() : 0;
    StyleNumberOfPages = AMotor != nullptr ? AMotor->NumberOfPages() : 0;
    StyleNumberOfFrames = AMotor != nullptr ? AMotor->NumberOfFrames() : 0;
    StyleNumberOfFramesH = AMotor != nullptr ? AMotor->NumberOfFramesH() : 0;
    StyleNumberOfFramesV = AMotor != nullptr ? AMotor->NumberOfFramesV() : 0;
    FixNumberOfPages = AMotor != nullptr ? AMotor->FixNumberOfPages() : 0;
    FixNumberOfFrames = AMotor != nullptr ? AMotor->FixNumberOfFrames() : 0;
    PlacesPerPage = AMotor != nullptr ? AMotor->PlacesPerPage() : 0;
}

// A choice of 0 withdraws the earlier one but leaves NumberOfPages standing until PhotosChanged
// resets it.
void TOpenMediaRules::ChoosePages(int APages) {
    ChosenNumberOfPages = APages;
    if (APages != 0) {
        NumberOfPages = APages;
    }
}

// The zeros are orders to recalculate: the next SaveControls counts the photos again and, unless
// the customer chose a page count, proposes a new one. Without this call it would keep the figures
// of the old list.
void TOpenMediaRules::PhotosChanged() {
    NumberOfFrames = 0;
    NumberOfPages = ChosenNumberOfPages;
}

void TOpenMediaRules::Count(Frames::TFrameList& AFrames) {
    NumberOfFrames = AFrames.Count();
    NumberOfFramesH = 0;
    NumberOfFramesV = 0;
    for (int i = 0; i < AFrames.Count(); ++i) {
        Frames::TFrame& frame = *AFrames.Get(i);
        // Width and height are taken before the rotation, and a quarter turn swaps the verdict: a
        // photo of 3000 by 2000 is horizontal at rotation 0 or 180 and vertical at 90 or 270. An
        // unturned square counts as horizontal.
        const bool wide = frame.Width() >= frame.Height();
        const bool quarter = frame.Rotation() % 180 == 90;
        (wide != quarter ? NumberOfFramesH : NumberOfFramesV)++;
    }
}

// Keeps a page count within the product's limits, without rounding it to the page step: with
// limits 24 and 120, 10 becomes 24 and 130 becomes 120.
int TOpenMediaRules::AlbumPages(int APages) const {
    if (NumberOfPagesMax <= 0) {
        return APages;  // no product rule to keep to
    }
    // std::clamp requires its lower bound not to exceed the upper one, hence the inner maximum for
    // a product whose limits are the wrong way round.
    return std::clamp(APages, NumberOfPagesMin, std::max(NumberOfPagesMin, NumberOfPagesMax));
}

// The page count that is certain before any photo is counted. The customer's choice goes before
// the style's, and 0 means that neither settles it.
int TOpenMediaRules::SettledPages() const {
    if (ChosenNumberOfPages != 0) {
        return ChosenNumberOfPages;
    }
    return StyleFixesPages() ? AlbumPages(StyleNumberOfPages) : 0;
}

// Proposes a page count from the number of photos. It is used only while NumberOfPages is 0; a
// count already there is merely kept within the limits by SaveControls.
int TOpenMediaRules::CalcNumberOfPages() const {
    if (StyleFixesPages()) {
        return AlbumPages(StyleNumberOfPages);
    }
    // A product with a single page count gets it even without photos. Leaving here on a step of 0
    // also keeps the remainder below from dividing by zero.
    if (NumberOfPagesMin == NumberOfPagesMax || NumberOfPagesMul == 0) {
        return NumberOfPagesMin;
    }
    // Without photos, or without a ratio to work from, there is no proposal.
    if (NumberOfFrames == 0 || Ratio <= 0) {
        return NumberOfFrames == 0 ? 0 : NumberOfPagesMin;
    }
    // With Ratio 2, one fixed photo and two fixed pages, 65 photos give 64 / 2 + 2 = 34 pages.
    int pages = int(Round((NumberOfFrames - FixNumberOfFrames) / Ratio)) + FixNumberOfPages;
    // Rounds to the nearest step counted from the minimum, a half going up. With a minimum of 20
    // and a step of 4, 34 leaves a rest of 2 and becomes 36, while 33 leaves 1 and becomes 32.
    // Below the minimum the rest is negative or 0, and AlbumPages then lifts the result to the
    // minimum.
    const int rest = (pages - NumberOfPagesMin) % NumberOfPagesMul;
    if (rest != 0) {
        pages = double(rest) / NumberOfPagesMul >= 0.5 ? pages + NumberOfPagesMul - rest : pages - rest;
    }
    return AlbumPages(pages);
}

// Works out the recommended number of photos and the photos per free page for the current
// NumberOfPages, so the page count must be settled first. With 0 pages there is nothing to
// recommend and both figures are cleared.
void TOpenMediaRules::Figures() {
    if (NumberOfPages == 0) {
        OptimalNumberOfFrames = 0;
        FrameRatio = 0;
        return;
    }
    const int freePages = FreePages();
    if (freePages <= 0) {
        // Every page is a fixed one: no ratio, only the fixed photos.
        OptimalNumberOfFrames = StyleNumberOfFrames != 0 ? StyleNumberOfFrames : FixNumberOfFrames;
        FrameRatio = 0;
        return;
    }
    // With 34 free pages, Ratio 2 and one fixed photo, 69 photos are recommended. A style with an
    // exact photo count overrides this.
    OptimalNumberOfFrames =
        StyleNumberOfFrames != 0 ? StyleNumberOfFrames : int(Round(freePages * Ratio)) + FixNumberOfFrames;
    // The fixed photos do not count towards the ratio: 52 photos, one of them fixed, on 34 free
    // pages give 1.5. Fewer photos than fixed ones would give a negative ratio, so it stops at 0.
    FrameRatio = std::max(0.0, double(NumberOfFrames - FixNumberOfFrames) / freePages);
}

// Brings the figures up to date, filling gaps only: photos are counted when NumberOfFrames is 0
// and pages proposed when NumberOfPages is 0. Repeated calls therefore change nothing until
// PhotosChanged or a new choice of pages.
void TOpenMediaRules::SaveControls(Frames::TFrameList* AFrames) {
    if (NumberOfFrames == 0 && AFrames != nullptr) {
        Count(*AFrames);
    }
    // A count handed in (the style's) is the one the album will have.
    NumberOfPages = NumberOfPages == 0 ? CalcNumberOfPages() : AlbumPages(NumberOfPages);
    Figures();
}

// Judges whether the photos fit the album and returns the first thing that is wrong; a Status of 0
// means they fit. It runs SaveControls first, so the verdict rests on a settled page count, and
// leaves the permitted range in NumberOfFramesMin and NumberOfFramesMax.
TOpenMediaRules::TStatus TOpenMediaRules::FrameStatus(Frames::TFrameList* AFrames) {
    SaveControls(AFrames);
    const TPhotoRange range = PhotosFor(NumberOfPages);
    NumberOfFramesMin = range.Min;
    NumberOfFramesMax = range.Max;
    const int photos = NumberOfFrames;
    const int fixed = StyleNumberOfFrames;
    const bool pagesFixed = StyleFixesPages();
    if (fixed != 0) {
        // When the style's horizontal and vertical counts do not add up to its total, orientation
        // is ignored and only the total matters: 27 photos for a style of 30 give status 9 with
        // the values 30 and 3.
        if (StyleNumberOfFramesH + StyleNumberOfFramesV != fixed) {
            if (photos < fixed) {
                return {9, 6543, fixed, fixed - photos};
            }
            if (photos > fixed) {
                return {10, 6542, fixed, photos - fixed};
            }
            return {};
        }
        // Here both orientations must match, which makes the total match as well. For a style of
        // 20 horizontal and 10 vertical photos, 22 and 8 are refused with status 6 and the values
        // 20 and 2, although there are 30 in all.
        if (NumberOfFramesH < StyleNumberOfFramesH) {
            return {5, 9098, StyleNumberOfFramesH, StyleNumberOfFramesH - NumberOfFramesH};
        }
        if (NumberOfFramesH > StyleNumberOfFramesH) {
            return {6, 9097, StyleNumberOfFramesH, NumberOfFramesH - StyleNumberOfFramesH};
        }
        if (NumberOfFramesV < StyleNumberOfFramesV) {
            return {7, 9100, StyleNumberOfFramesV, StyleNumberOfFramesV - NumberOfFramesV};
        }
        if (NumberOfFramesV > StyleNumberOfFramesV) {
            return {8, 9099, StyleNumberOfFramesV, NumberOfFramesV - StyleNumberOfFramesV};
        }
        return {};
    }
    // Status 1 is for a page count that cannot go down, being the minimum or fixed by the style;
    // status 2 is for one that could. The value is the number of photos missing.
    if (photos < NumberOfFramesMin) {
        return NumberOfPages == NumberOfPagesMin || pagesFixed ? TStatus{1, 6770, NumberOfFramesMin - photos}
                                                               : TStatus{2, 6540, NumberOfFramesMin - photos};
    }
    if (photos > NumberOfFramesMax) {
        return TooMany(photos, NumberOfPages, NumberOfFramesMax);
    }
    return {};
}

// Shared by FrameStatus and CountStatus, so the warning before reading and the one at Next use the
// same texts. Status 3 means that the page count cannot grow, status 4 that more pages would make
// room; the value is the surplus of photos.
TOpenMediaRules::TStatus TOpenMediaRules::TooMany(int APhotos, int APages, int AMost) const {
    return APages == NumberOfPagesMax || StyleFixesPages() ? TStatus{3, 6771, APhotos - AMost}
                                                           : TStatus{4, 6541, APhotos - AMost};
}

// The smallest and largest number of photos for a page count. With RatioMin 1, two fixed pages and
// one fixed photo, 20 pages need at least 18 * 1 + 1 = 19 photos.
TOpenMediaRules::TPhotoRange TOpenMediaRules::PhotosFor(int APages) const {
    const int freePages = APages - FixNumberOfPages;
    return {int(Round(freePages * RatioMin + FixNumberOfFrames)), MostFrames(freePages)};
}

// The message for the page. A count that FrameStatus refuses comes first; after it comes advice on
// the ratio, which is shown in red as well but does not stop Next, since Next asks FrameStatus
// alone.
TOpenMediaRules::TInfo TOpenMediaRules::Info(Frames::TFrameList* AFrames) {
    const TStatus status = FrameStatus(AFrames);
    if (status.Status != 0) {
        return {status.TextID, status.P, status.Q, true};
    }
    // A style with an exact photo count leaves the customer no ratio to improve, so a matching
    // count needs no advice.
    if (StyleNumberOfFrames != 0) {
        return {};
    }
    const bool pagesFixed = StyleFixesPages();
    // RatioPer is the tolerated share on either side of Ratio: with Ratio 2 and RatioPer 0.25, any
    // ratio from 1.5 to 2.5 passes without a message. The text depends on whether the page count
    // could still move in the direction that would help.
    if (FrameRatio < Ratio * (1 - RatioPer)) {
        return {NumberOfPages == NumberOfPagesMin || pagesFixed ? 6772 : 6555, 0, 0, true};
    }
    if (FrameRatio > Ratio * (1 + RatioPer)) {
        return {NumberOfPages == NumberOfPagesMax || pagesFixed ? 6773 : 6556, 0, 0, true};
    }
    return {};
}

// While the page count is open, the picker's range runs from what the fewest pages need to what
// the most pages hold, as PickerMax takes the other end. A style's exact count makes both ends
// equal.
int TOpenMediaRules::PickerMin() const {
    if (StyleNumberOfFrames != 0) {
        return StyleNumberOfFrames;
    }
    const int pages = SettledPages();
    return PhotosFor(pages != 0 ? pages : NumberOfPagesMin).Min;
}

// The upper limit has this one source, reached through PhotosFor, so the picker, the check before
// reading and the check at Next cannot disagree for the same page count.
int TOpenMediaRules::MostFrames(int AFreePages) const {
    return MostPhotos(AFreePages, RatioMax, PlacesPerPage, FixNumberOfFrames);
}

int TOpenMediaRules::PickerMax() const {
    if (StyleNumberOfFrames != 0) {
        return StyleNumberOfFrames;
    }
    const int pages = SettledPages();
    return PhotosFor(pages != 0 ? pages : NumberOfPagesMax).Max;
}

// Tests a number of photos before they are read and changes none of the figures, unlike
// FrameStatus. Only too many can be wrong at this stage, as photos may still be added later.
TOpenMediaRules::TStatus TOpenMediaRules::CountStatus(int APhotos) const {
    // A fixed count is told at Next, where its orientation counts are known too.
    const int pages = SettledPages() != 0 ? SettledPages() : NumberOfPagesMax;
    if (StyleNumberOfFrames != 0 || RatioMax <= 0 || pages <= 0) {
        return {};
    }
    // What Next says at the settled page count, or at the most pages there can be.
    const int most = PhotosFor(pages).Max;
    return APhotos > most ? TooMany(APhotos, pages, most) : TStatus{};
}

// The page counts offered in the list, from the minimum in steps: 20 to 30 in steps of 4 gives 20,
// 24 and 28, so the maximum appears only when a step lands on it. A step of 0 or less would keep
// the loop from ending and gives the minimum alone.
std::vector<int> TOpenMediaRules::PageChoices() const {
    std::vector<int> result;
    if (NumberOfPagesMin == NumberOfPagesMax || NumberOfPagesMul <= 0) {
        result.push_back(NumberOfPagesMin);
        return result;
    }
    for (int pages = NumberOfPagesMin; pages <= NumberOfPagesMax; pages += NumberOfPagesMul) {
        result.push_back(pages);
    }
    return result;
}

QString OpenMediaText(int ATextID, int AP, int AQ) {
    return ATextID != 0 ? Format(GetResourceString(ATextID), {AP, AQ}) : QString();
}

// ---------------------------------------------------------------------------------------------------------
// The page

TAssistantOpenMediaFrm::TAssistantOpenMediaFrm(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantOpenMediaFrm"), QStringLiteral("Selección de fotos"),
                       spNav, AParent),
      FFrames(std::make_unique<Frames::TFrameList>()) {
    // The object names matter: FormResize and UpdateButtons find these widgets by name, and most
    // of the labels are kept in no field. A changed name drops its widget from the layout without
    // any error.
    auto label = [this](const QString& AName, const QString& AText) {
        auto* result = new QLabel(AText, this);
        result->setObjectName(AName);
        return result;
    };
    auto box = [this](const QString& AName) {
        auto* result = new QLineEdit(this);
        result->setObjectName(AName);
        result->setReadOnly(true);
        result->setAlignment(Qt::AlignRight);
        return result;
    };
    // The handlers capture nothing and receive the page as an argument; each click runs them
    // inside Guarded.
    auto button = [this](const QString& AName, const QString& AText, auto AHandler) {
        auto* result = new QPushButton(AText, this);
        result->setObjectName(AName);
        connect(result, &QPushButton::clicked, this,
                [this, AHandler] { Guarded([this, AHandler] { AHandler(this); }); });
        return result;
    };
    FThumbnails = new QListWidget(this);
    FThumbnails->setObjectName(QStringLiteral("Thumbnails"));
    FThumbnails->setViewMode(QListView::IconMode);
    FThumbnails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FThumbnails->setResizeMode(QListView::Adjust);
    FThumbnails->setMovement(QListView::Static);
    FThumbnails->setIconSize(QSize(160, 120));
    connect(FThumbnails, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

    label(QStringLiteral("OrderTypeLbl"), QStringLiteral("Ordenar por"))->setGeometry(20, 70, 150, 20);
    FOrderTypeBox = new QComboBox(this);
    FOrderTypeBox->setObjectName(QStringLiteral("OrderType"));
    FOrderTypeBox->addItems({GetResourceString(kTextByDate), GetResourceString(kTextByName)});
    FOrderTypeBox->setGeometry(20, 92, 150, 26);
    // Connected after the items are in: the first item added to an empty box moves its index to 0,
    // which would sort and refill the grid while the page is still being built.
    connect(FOrderTypeBox, &QComboBox::currentIndexChanged, this,
            [this](int AIndex) { Guarded([this, AIndex] { ChangeOrderType(AIndex); }); });

    FAddImagesBtn = button(QStringLiteral("AddImagesBtn"), QStringLiteral("Añadir fotos"),
                           [](TAssistantOpenMediaFrm* APage) { APage->OpenImages(); });
    FAddImagesBtn->setGeometry(190, 90, 130, 30);
    FDeleteImagesBtn = button(QStringLiteral("DeleteImagesBtn"), QStringLiteral("Eliminar"),
                              [](TAssistantOpenMediaFrm* APage) { APage->DeleteSelected(); });
    FDeleteImagesBtn->setGeometry(330, 90, 100, 30);
    // A positive angle turns to the left and a negative one to the right; Rotate and
    // FillThumbnails both rely on this sign.
    FRotateLeftBtn = button(QStringLiteral("RotateLeftBtn"), QStringLiteral("Girar a la izquierda"),
                            [](TAssistantOpenMediaFrm* APage) { APage->Rotate(90); });
    FRotateLeftBtn->setGeometry(440, 90, 150, 30);
    FRotateRightBtn = button(QStringLiteral("RotateRightBtn"), QStringLiteral("Girar a la derecha"),
                             [](TAssistantOpenMediaFrm* APage) { APage->Rotate(-90); });
    FRotateRightBtn->setGeometry(600, 90, 150, 30);

    FThumbSize = new QSlider(Qt::Horizontal, this);
    FThumbSize->setObjectName(QStringLiteral("ThumbSize"));
    FThumbSize->setRange(0, 6);
    FThumbSize->setValue(2);
    FThumbSize->setGeometry(770, 95, 120, 20);
    // Positions 0 to 6 stand for 8 down to 2 columns. At position 2 a viewport 850 wide gives (850
    // - 10) / 6 - 12 = 128, so icons of 128 by 96. The icons are not read again here;
    // FillThumbnails does that at its next run if the kept size no longer fits.
    connect(FThumbSize, &QSlider::valueChanged, this, [this](int APosition) {
        const int columns = 8 - APosition;
        const int width = std::max(40, (FThumbnails->viewport()->width() - 10) / columns - 12);
        FThumbnails->setIconSize(QSize(width, width * 3 / 4));
    });

    label(QStringLiteral("TotalSelectedLbl"), QStringLiteral("Imágenes seleccionadas"));
    FTotalSelected = box(QStringLiteral("TotalSelected"));
    FTotalOptimalLbl =
        label(QStringLiteral("TotalOptimalLbl"), QStringLiteral("Nº de imagenes recomendadas"));
    FTotalOptimal = box(QStringLiteral("TotalOptimal"));
    label(QStringLiteral("RatioLbl"), QStringLiteral("Ratio (Nº de imágenes por página)"));
    FRatio = box(QStringLiteral("Ratio"));
    label(QStringLiteral("NumberOfPagesLbl"), QStringLiteral("Número de páginas"));
    FNumberOfPagesLst = new QComboBox(this);
    FNumberOfPagesLst->setObjectName(QStringLiteral("NumberOfPagesLst"));
    // The activated signal comes only from the customer's own selection, so an index set by
    // SetAssistant or UpdateInfo is not mistaken for a chosen page count.
    connect(FNumberOfPagesLst, &QComboBox::activated, this, [this](int AIndex) {
        Guarded([this, AIndex] { SelectNumberOfPages(FNumberOfPagesLst->itemData(AIndex).toInt()); });
    });
    FInfo = label(QStringLiteral("Info"), QString());
    FInfo->setWordWrap(true);

    // The picker sits in a function member, so it can be replaced without touching OpenImages.
    // Prints pass 0 for both limits, and a dialog closed without OK yields no files.
    RunPicker = [this](TOpenMediaRules& ARules, Frames::TFrameList& AFrames) {
        TOpenImagesDlg picker(this);
        picker.FFrames = &AFrames;
        picker.FNumberOfFramesMin = FPrints ? 0 : ARules.PickerMin();
        picker.FNumberOfFramesMax = FPrints ? 0 : ARules.PickerMax();
        QStringList files;
        if (Dialogs().Execute(picker) == mrOk) {
            files = picker.FFiles;
        }
        return files;
    };
}

TAssistantOpenMediaFrm::~TAssistantOpenMediaFrm() = default;

// Must come before SetAssistant, which fills the page list from the limits stored here; setting a
// product alone does not refresh that list.
void TAssistantOpenMediaFrm::SetProduct(TProduct* AValue) {
    if (AValue != FProduct) {
        FProduct = AValue;
        FRules.NumberOfPagesMin = AValue != nullptr ? AValue->NumberOfPagesMin() : 0;
        FRules.NumberOfPagesMax = AValue != nullptr ? AValue->NumberOfPagesMax() : 0;
        FRules.NumberOfPagesMul = AValue != nullptr ? AValue->NumberOfPagesMul() : 0;
    }
}

void TAssistantOpenMediaFrm::SetAssistant(TCustomAssistant* AValue) {
    FAssistant = AValue;
    FRules.SetStyle(AValue);
    FNumberOfPagesLst->clear();
    for (int pages : FRules.PageChoices()) {
        FNumberOfPagesLst->addItem(QString::number(pages), pages);
    }
    // findData gives -1 when the current page count is not among the choices, and the box then
    // shows none.
    FNumberOfPagesLst->setCurrentIndex(FNumberOfPagesLst->findData(FRules.NumberOfPages));
}

void TAssistantOpenMediaFrm::FormShow() {
    FRules.NumberOfFrames = FFrames->Count();
    FRules.SaveControls(FFrames.get());
    if (FFrames->Count() == 0) {
        // The picker opens once the page is on screen.
        QTimer::singleShot(100, this, [this] {
            // Checked again when the timer fires, because in that tenth of a second the page may
            // have been left or photos may have arrived or begun to be read.
            if (isVisible() && FFrames->Count() == 0 && !FReading) {
                Guarded([this] { OpenImages(); });
            }
        });
    }
    UpdateButtons();
    UpdateInfo();
}

void TAssistantOpenMediaFrm::FormResize() {
    const int w = width();
    const int h = height();
    const int top = 130;
    const int bottom = NavPanel() != nullptr ? h - NavPanel()->height() - 10 : h - 10;
    const int side = 300;
    // The grid takes what the side column leaves, but at least 100 each way: on a page 1000 wide
    // it is 640 wide and ends at 660, and the column starts at 680.
    FThumbnails->setGeometry(20, top, std::max(100, w - side - 60), std::max(100, bottom - top));
    const int x = w - side - 20;
    int y = top;
    for (const char* name : {"TotalSelectedLbl", "TotalSelected", "TotalOptimalLbl", "TotalOptimal",
                             "RatioLbl", "Ratio", "NumberOfPagesLbl", "NumberOfPagesLst"}) {
        if (auto* widget = findChild<QWidget*>(QString::fromLatin1(name))) {
            widget->setGeometry(x, y, side, 24);
            y += 28;
        }
    }
    FInfo->setGeometry(x, y + 10, side, 120);
}

namespace {

// A thumbnail of the grid's size read from the file, turned as its EXIF says; null when it cannot be read.
QImage ReadThumbnail(const QString& AFileName, const QSize& ASize) {
    QImageReader reader(AFileName);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Scaling is set before reading, so that the reader delivers the small picture itself: for a
    // grid of 160 by 120, a photo of 3000 by 4000 comes as 90 by 120. When the size cannot be told
    // beforehand, the picture is read in full.
    if (full.isValid()) {
        reader.setScaledSize(full.scaled(ASize, Qt::KeepAspectRatio));
    }
    return reader.read();
}

}  // namespace

// Defaulted here, where Frames::TFrame is a complete type, as destroying the photo requires.
TPhotoRead::TPhotoRead() = default;
TPhotoRead::TPhotoRead(TPhotoRead&&) noexcept = default;
TPhotoRead& TPhotoRead::operator=(TPhotoRead&&) noexcept = default;
TPhotoRead::~TPhotoRead() = default;

// Reads one file without touching the page, so it can run on the worker. The result holds either a
// photo or a reason in Rejected; a photo whose thumbnail could not be read is still taken.
TPhotoRead ReadPhotoFile(const QString& AFile, const QSize& AThumbnailSize) {
    TPhotoRead read;
    if (ReadablePhotoFiles({AFile}, read.Rejected).isEmpty()) {
        return read;
    }
    auto photo = std::make_unique<Frames::TFrame>(AFile);
    // The date is asked for here for its effect: a file on which it throws is rejected now instead
    // of failing later in the list. Photo is set last, so after an exception it is still null.
    try {
        (void)photo->Date();
        read.Thumbnail = ReadThumbnail(AFile, AThumbnailSize);
        read.Photo = std::move(photo);
    } catch (const std::exception& AError) {
        read.Rejected.append(QFileInfo(AFile).fileName() + QStringLiteral(": ") +
                             QString::fromUtf8(AError.what()));
    }
    return read;
}

// Drops files that are already in the list or named twice, ignoring case and keeping the order.
// With "A.JPG" in the list, "a.jpg", "b.jpg" and "B.JPG" leave only "b.jpg".
QStringList FilesToAdd(const QStringList& AFiles, const Frames::TFrameList& AFrames) {
    // Where each name is, in the list or (past its end) among the files taken: one look-up a file.
    QHash<QString, int> known;
    known.reserve(AFrames.Count() + AFiles.size());
    for (int i = 0; i < AFrames.Count(); ++i) {
        known.insert(UpperCase(AFrames.Get(i)->FileName()), i);
    }
    QStringList result;
    for (const QString& file : AFiles) {
        const QString key = UpperCase(file);
        const auto found = known.constFind(key);
        if (found != known.constEnd()) {
            WriteLog(QStringLiteral("Located at Index %1 %2").arg(*found).arg(file), 0);
            continue;
        }
        known.insert(key, AFrames.Count() + int(result.size()));
        result.append(file);
    }
    return result;
}

// What AppendImages reads, filled by its worker: the photos with their facts loaded (in the order of the
// files), their thumbnails, and the files left out with the reason. The window's thread reads Done while the
// worker runs, the rest once it has ended.
struct TAssistantOpenMediaFrm::TReading {
    // Photos and Thumbnails run in parallel: the worker adds to both together and ImagesRead pairs
    // them by index.
    std::vector<std::unique_ptr<Frames::TFrame>> Photos;
    std::vector<QImage> Thumbnails;
    QStringList Rejected;
    // Atomic because the progress clock reads it while the worker counts. Rejected files count
    // too, so it reaches the number of files when the reading runs to its end.
    std::atomic<int> Done{0};
};

namespace {

QString PageName(bool APrints) {
    return APrints ? QStringLiteral("TAssistantPrintOpenMediaFrm") : QStringLiteral("TAssistantOpenMediaFrm");
}

}  // namespace

// Starts the reading and returns before the photos are in the list; they arrive in ImagesRead.
// Code that needs the new photos belongs there, not after this call.
void TAssistantOpenMediaFrm::AppendImages(const QStringList& AFiles) {
    WriteLog(PageName(FPrints) + QStringLiteral(".AppendImages()"), 0);
    WriteLog(QStringLiteral("AList.Count=%1").arg(AFiles.size()), 0);
    if (FReading) {
        return;  // the page takes the photos being read first
    }
    // Photos already in the list are not read again.
    const QStringList files = FilesToAdd(AFiles, *FFrames);
    auto reading = std::make_shared<TReading>();
    // With nothing to read, the same final step still runs, so the page is refreshed in one way
    // only.
    if (files.isEmpty()) {
        ImagesRead(*reading, nullptr);
        return;
    }
    // The files are read on a worker while the window shows the progress: a file that cannot be read as a
    // photo (damaged, cut short, not a picture) is left out, the others go on, and the files left out are
    // named together once the list is up to date.
    FReading = true;
    setEnabled(false);
    // The worker gets copies of the file list, the icon size and the reading function, all taken
    // on the window's thread, so it uses neither widgets nor members of the page. The results are
    // shared by the worker, the final call and the clock, and live until the last of them lets go.
    auto* task = new TRequestTask(
        this,
        [files, size = FThumbnails->iconSize(), read = ReadPhoto, reading] {
            for (const QString& file : files) {
                if (TRequestTask::Cancelled()) {
                    break;  // the page went, or the customer cancelled: what was read is kept
                }
                TPhotoRead photo = read(file, size);
                if (photo.Photo != nullptr) {
                    reading->Thumbnails.push_back(std::move(photo.Thumbnail));
                    reading->Photos.push_back(std::move(photo.Photo));
                }
                reading->Rejected.append(photo.Rejected);
                ++reading->Done;
            }
        },
        [this, reading](const std::exception_ptr& AError) { ImagesRead(*reading, AError); });
    // The progress shows once the reading has taken a tenth of a second; Cancel keeps what was read.
    auto* clock = new QTimer(task);
    // The clock belongs to the task and goes when the task is deleted. Cancel only sets a flag
    // that the worker looks at between two files, so the file in hand is finished first.
    connect(clock, &QTimer::timeout, this, [this, task, reading, count = int(files.size())] {
        if (FProgress == nullptr) {
            FProgress = new TProgressDlg(this);
            FProgress->setWindowTitle(GetResourceString(5763));
            FProgress->FInfo = GetResourceString(5764);
            FProgress->SetMaxPos(count);
            connect(FProgress->CancelBtn(), &QPushButton::clicked, task, [task] { task->Cancel = true; });
            FProgress->show();
        }
        FProgress->SetPosition(reading->Done);
    });
    clock->start(100);
}

void TAssistantOpenMediaFrm::ImagesRead(TReading& AReading, const std::exception_ptr& AError) {
    delete FProgress;
    // The page is released before anything that can fail, so an error further on cannot leave it
    // disabled or waiting for a reading that has ended.
    FReading = false;
    setEnabled(true);
    Guarded([&] {
        // Each thumbnail goes into the cache under its file name before the grid is refilled,
        // which spares FillThumbnails from reading the files a second time on the window's thread.
        for (size_t i = 0; i < AReading.Photos.size(); ++i) {
            const QString& file = AReading.Photos[i]->FileName();
            WriteLog(PageName(FPrints) + QStringLiteral(".AppendImage(AFileName=%1)").arg(file), 0);
            FThumbnailCache.insert(file, AReading.Thumbnails[i]);
            FFrames->Add(std::move(AReading.Photos[i]));
        }
        WriteLog(QStringLiteral("FFrames.Count=%1").arg(FFrames->Count()), 0);
        FRules.PhotosChanged();
        FRules.SaveControls(FFrames.get());
        // The order is not changed: passing the current one sorts the new photos in among the old
        // and refills the grid.
        ChangeOrderType(FOrderType);
        // The counts behind the message are those of the photos taken.
        UpdateInfo();
        UpdateButtons();
        const QStringList& rejected = AReading.Rejected;
        if (!rejected.isEmpty()) {
            WriteLog(QStringLiteral("Rejected: ") + rejected.join(QStringLiteral("; ")), 3);
            TYesMessageDlg::Execute(GetResourceString(kTextUnreadable) + QLatin1Char('\n') +
                                    rejected.join(QLatin1Char('\n')));
        }
        // Raised last, so the photos read before the failure are already in the list and on
        // screen.
        if (AError) {
            std::rethrow_exception(AError);
        }
    });
}

void TAssistantOpenMediaFrm::OpenImages() {
    if (FReading) {
        return;  // photos are being read: the page waits for them
    }
    // Duplicates are dropped before the limit is tested; otherwise picking photos that are already
    // in the list could be refused as too many.
    const QStringList files = FilesToAdd(RunPicker ? RunPicker(FRules, *FFrames) : QStringList(), *FFrames);
    // Set whether or not files were picked, so the rest of the program finds the install folder as
    // its current directory after the dialog.
    QDir::setCurrent(InstallFolder);
    if (files.isEmpty()) {
        return;
    }
    if (!FPrints) {
        // Too many photos for the most pages are told at once, before any is read, and none is added.
        const TOpenMediaRules::TStatus status = FRules.CountStatus(FFrames->Count() + int(files.size()));
        if (status.Status != 0) {
            TYesMessageDlg::Execute(OpenMediaText(status.TextID, status.P, status.Q));
            return;
        }
    }
    AppendImages(files);
    UpdateInfo();
    UpdateButtons();
}

void TAssistantOpenMediaFrm::DeleteSelected() {
    // The photos are collected before any is removed: each removal shifts the indexes behind it,
    // and the remaining rows would then point at the wrong photos.
    std::vector<Frames::TFrame*> doomed;
    for (QListWidgetItem* item : FThumbnails->selectedItems()) {
        const int index = FThumbnails->row(item);
        if (index >= 0 && index < FFrames->Count()) {
            doomed.push_back(FFrames->Get(index));
        }
    }
    if (doomed.empty()) {
        return;
    }
    for (Frames::TFrame* frame : doomed) {
        (void)FFrames->Extract(frame);
    }
    FRules.PhotosChanged();
    FRules.SaveControls(FFrames.get());
    FillThumbnails();
    UpdateInfo();
    UpdateButtons();
}

// Turns the selected photos or, with none selected, the current one. The angle is added to the
// photo's own, so two turns to the left make 180.
void TAssistantOpenMediaFrm::Rotate(int AAngle) {
    QList<QListWidgetItem*> items = FThumbnails->selectedItems();
    if (items.isEmpty() && FThumbnails->currentItem() != nullptr) {
        items << FThumbnails->currentItem();
    }
    for (QListWidgetItem* item : items) {
        const int index = FThumbnails->row(item);
        if (index < 0 || index >= FFrames->Count()) {
            continue;
        }
        Frames::TFrame& frame = *FFrames->Get(index);
        frame.SetRotation(frame.Rotation() + AAngle);
        // Only the icon is turned, which keeps the selection for a further turn. QTransform turns
        // clockwise on screen for a positive angle, hence the minus sign.
        const QPixmap turned =
            item->icon().pixmap(FThumbnails->iconSize()).transformed(QTransform().rotate(-AAngle));
        item->setIcon(QIcon(turned));
    }
}

void TAssistantOpenMediaFrm::ChangeOrderType(int AValue) {
    FOrderType = AValue;
    if (FOrderTypeBox->currentIndex() != AValue) {
        // Without the blocker, setting the box would call this method again through its signal,
        // and the list would be sorted and the grid filled twice.
        const QSignalBlocker block(FOrderTypeBox);
        FOrderTypeBox->setCurrentIndex(AValue);
    }
    if (FOrderType == 0) {
        FFrames->ByDate();
    } else if (FOrderType == 1) {
        FFrames->ByName();
    }
    // Sorting moves the photos to other indexes, so the rows must be rebuilt before a selection is
    // used again.
    FillThumbnails();
}

// Adds one item for each photo, even when its picture cannot be read, because a missing row would
// shift all those after it against the list. Clearing the grid also drops the selection.
void TAssistantOpenMediaFrm::FillThumbnails() {
    FThumbnails->setUpdatesEnabled(false);
    FThumbnails->clear();
    const QSize size = FThumbnails->iconSize();
    for (int i = 0; i < FFrames->Count(); ++i) {
        Frames::TFrame& frame = *FFrames->Get(i);
        // The thumbnail read with the photo, while the grid keeps that size.
        auto kept = FThumbnailCache.constFind(frame.FileName());
        // A kept thumbnail is used only if it exactly fills the present icon size in one
        // direction: one of 160 by 120 no longer serves once the icons are 200 by 150, and the
        // file is read again.
        QImage image = kept != FThumbnailCache.constEnd() && !kept->isNull() &&
                               kept->size() == kept->size().scaled(size, Qt::KeepAspectRatio)
                           ? *kept
                           : ReadThumbnail(frame.FileName(), size);
        // The cache holds the pictures without the customer's turns, so the photo's whole rotation
        // is applied to the copy each time.
        if (!image.isNull() && frame.Rotation() != 0) {
            image = image.transformed(QTransform().rotate(-frame.Rotation()));
        }
        auto* item =
            new QListWidgetItem(QIcon(QPixmap::fromImage(image)), QFileInfo(frame.FileName()).fileName());
        FThumbnails->addItem(item);
    }
    FThumbnails->setUpdatesEnabled(true);
}

// The choice outlasts later changes to the photos, because PhotosChanged returns to it. A value of
// 0 is ignored: it is what the list offers without a product and what an entry without data gives.
void TAssistantOpenMediaFrm::SelectNumberOfPages(int AValue) {
    if (AValue != 0 && AValue != FRules.NumberOfPages) {
        FRules.ChoosePages(AValue);
        FRules.SaveControls(FFrames.get());
        UpdateInfo();
    }
}

void TAssistantOpenMediaFrm::UpdateButtons() {
    const bool selected = !FThumbnails->selectedItems().isEmpty();
    FNumberOfPagesLst->setEnabled(!FPrints && !FRules.StyleFixesPages());
    FDeleteImagesBtn->setEnabled(selected);
    FRotateLeftBtn->setEnabled(selected);
    FRotateRightBtn->setEnabled(selected);
    if (NextButton() != nullptr) {
        // Prints keep the button in sight and only enable it.
        if (FPrints) {
            NextButton()->setVisible(true);
            NextButton()->setEnabled(FFrames->Count() > 0);
        } else {
            // The album page hides the button until there is a photo, while the count itself is
            // judged only when Next is pressed.
            NextButton()->setEnabled(true);
            NextButton()->setVisible(FFrames->Count() > 0);
        }
    }
    // Prints have no page count, recommended count or ratio.
    for (const char* name : {"TotalSelectedLbl", "TotalSelected", "TotalOptimalLbl", "TotalOptimal", "RatioLbl",
                             "Ratio", "NumberOfPagesLbl", "NumberOfPagesLst", "Info"}) {
        if (auto* widget = findChild<QWidget*>(QString::fromLatin1(name))) {
            widget->setVisible(!FPrints);
        }
    }
    if (VideotutorialButton() != nullptr) {
        VideotutorialButton()->setVisible(HasVideoTutorials());
    }
}

// Shows the figures as they stand. The photo count and ratio are written before Info runs
// SaveControls, so a caller that changed the photos or pages must have run it already.
void TAssistantOpenMediaFrm::UpdateInfo() {
    FTotalSelected->setText(QString::number(FRules.NumberOfFrames));
    FRatio->setText(QString::asprintf("%.2f", FRules.FrameRatio));
    {
        const QSignalBlocker block(FNumberOfPagesLst);
        FNumberOfPagesLst->setCurrentIndex(FNumberOfPagesLst->findData(FRules.NumberOfPages));
    }
    // For prints this stays as created, which gives an empty message and the normal colours.
    TOpenMediaRules::TInfo info;
    if (!FPrints) {
        info = FRules.Info(FFrames.get());
    }
    FInfo->setText(OpenMediaText(info.TextID, info.P, info.Q));
    FRatio->setStyleSheet(info.Red ? QStringLiteral("background: #FF0000; color: white;")
                                   : QStringLiteral("background: white; color: #666666;"));
    if (FRules.StyleNumberOfFrames != 0) {
        FTotalOptimalLbl->setText(GetResourceString(kTextFixed));
        FTotalOptimal->setText(QString::number(FRules.StyleNumberOfFrames));
    } else {
        FTotalOptimalLbl->setText(GetResourceString(kTextOptimal));
        FTotalOptimal->setText(QString::number(FRules.OptimalNumberOfFrames));
    }
}

// Going back hands over the page counts without any check, so an unfinished selection can be left.
// The photos are not passed on here, but they stay in the page's list.
void TAssistantOpenMediaFrm::PreviousButtonClick() {
    FHost.SetChosenNumberOfPages(FRules.ChosenNumberOfPages);
    FHost.SetNumberOfPages(FRules.NumberOfPages);
    FHost.GoPrevious(this);
}

void TAssistantOpenMediaFrm::NextButtonClick() {
    FRules.SaveControls(FFrames.get());
    // Prints have no page count to fit, so only albums can be stopped here; on a refusal nothing
    // has yet been written to the host.
    if (!FPrints) {
        const TOpenMediaRules::TStatus status = FRules.FrameStatus(FFrames.get());
        if (status.Status != 0) {
            TYesMessageDlg::Execute(OpenMediaText(status.TextID, status.P, status.Q));
            return;
        }
    }
    FHost.SetOrderType(FOrderType);
    // The host gets a plain pointer while the list stays with the page, so the page must live as
    // long as the host uses the photos.
    FHost.SetFrames(FFrames.get());
    FHost.SetChosenNumberOfPages(FRules.ChosenNumberOfPages);
    FHost.SetNumberOfPages(FRules.NumberOfPages);
    FHost.GoNext(this);
}

}  // namespace brv
