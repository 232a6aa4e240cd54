/*
 * Lets the user choose a page background as a colour, a two-colour gradient, a pattern or a
 * picture, and holds the choice until the caller reads it. The kind decides which of four stacked
 * panels is shown. Clicks on thumbnails, colours and buttons end in small handlers that store the
 * choice and redraw through RefreshColors, which does nothing until the dialog is visible, so
 * values set earlier are drawn by showEvent. Backgrounds come from a tree of nodes read through a
 * set of replaceable catalogue functions. An assistant dialog can supply a bitmap in place of a
 * catalogue entry.
 */
#include "dialogs/SelectBackground.h"

#include "catalog/Entities.h"
#include "catalog/maindefs.FileResources.h"
#include "dialogs/DialogParts.h"
#include "dialogs/SelectColor.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brv {

namespace {

// The first four values are also the ids of the radio buttons. kStyle has no button of its own: it
// shares the picture list and panel with kImage, and it is the kind given to a bitmap from the
// assistant.
enum : int { kImage = 1, kColor = 2, kGradient = 3, kPattern = 4, kStyle = 5 };

// The twenty colours of the colour list, in the list's order.
const TColor kListColors[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF,
                                0xFFFF00, 0xFFFFFF, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0};

// A TColor keeps red in its lowest byte and blue in the third, the reverse of the usual RGB
// notation. A TColor of 0xF0CAA6 gives red 0xA6, green 0xCA and blue 0xF0.
QColor ScreenColor(TAlphaColor AColor) {
    const TColor c = AlphaColorToColor(AColor);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The value 0 stands for no colour and is drawn as white with a red diagonal. Opaque black,
// 0xFF000000, is a different value and is filled as black.
QPixmap Swatch(TAlphaColor AColor, int AWidth, int AHeight) {
    QPixmap pixmap(AWidth, AHeight);
    pixmap.fill(AColor == 0 ? QColor(Qt::white) : ScreenColor(AColor));
    if (AColor == 0) {
        QPainter painter(&pixmap);
        painter.setPen(Qt::red);
        // From the bottom left to the top right corner. The painter goes out of scope before the
        // pixmap is returned, as a pixmap should not be copied while it is being painted on.
        painter.drawLine(0, AHeight - 1, AWidth - 1, 0);
    }
    return pixmap;
}

// A null or empty bitmap gives a null pixmap. Otherwise the picture is fitted into the box with
// its proportions kept, and small ones are enlarged: 400 x 200 in a box of 96 x 72 becomes 96 x
// 48.
QPixmap PictureOf(TIEBitmap* ABitmap, const QSize& ABox) {
    if (ABitmap == nullptr || ABitmap->Width() <= 0) {
        return QPixmap();
    }
    return QPixmap::fromImage(
        ABitmap->ToQImage().scaled(ABox, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Used for both the pattern and the picture list. Items cannot be dragged, so the row of an item
// keeps matching its index in FBrushList or FImageList. The grid leaves 8 pixels between icons of
// 96 x 72.
QListWidget* ThumbnailView(QWidget* AParent, const char* AName) {
    auto* view = new QListWidget(AParent);
    view->setObjectName(QLatin1String(AName));
    view->setViewMode(QListView::IconMode);
    view->setIconSize(QSize(96, 72));
    view->setGridSize(QSize(104, 80));
    view->setResizeMode(QListView::Adjust);
    view->setMovement(QListView::Static);
    view->setMouseTracking(true);
    return view;
}

}  // namespace

// The catalogue functions that work on the real entities. The dialog tests Name and Thumbnail
// before it calls them, but calls Members, Kind, FileName and ThumbnailMissing directly, so a
// catalogue built by hand must set those four.
TBackgroundCatalog TBackgroundCatalog::Default() {
    TBackgroundCatalog catalog;
    catalog.Members = [](TNode* ANode) { return ANode->GetEnumerator(); };
    catalog.Kind = [](TBackground* AEntity) { return static_cast<int>(AEntity->Kind()); };
    catalog.FileName = [](TBackground* AEntity) {
        TFileResource* content = AEntity->FileResource();
        return content != nullptr ? content->FileName() : QString();
    };
    // The thumbnail is the content file's twin with the extension ".thumb".
    auto thumbnail = [](TBackground* AEntity) -> TFileResource* {
        TFileResource* content = AEntity->FileResource();
        if (content == nullptr) {
            return nullptr;
        }
        QString name = content->Name();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // A dot counts as the start of an extension only after the last separator of either style.
        // "fondos\mar.jpg" has its dot at 10 and its separator at 6 and becomes
        // "fondos\mar.thumb"; "v1.2/mar" has them at 2 and 4, so nothing is cut and the result is
        // "v1.2/mar.thumb".
        const int slash = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
        if (dot > slash) {
            name.truncate(dot);
        }
        return LocateFileResource(name + QStringLiteral(".thumb"));
    };
    // A thumbnail that is located but still has to be installed counts as missing too.
    // SetBackgrounds leaves such backgrounds out of the lists.
    catalog.ThumbnailMissing = [thumbnail](TBackground* AEntity) {
        TFileResource* file = thumbnail(AEntity);
        return file == nullptr || file->InstallNeeded();
    };
    // The caller owns the bitmap. Null means there is no usable file or that loading it failed,
    // and callers then show no picture.
    catalog.Thumbnail = [thumbnail](TBackground* AEntity) -> std::unique_ptr<TIEBitmap> {
        TFileResource* file = thumbnail(AEntity);
        if (file == nullptr || file->InstallNeeded()) {
            return nullptr;
        }
        auto picture = std::make_unique<TIEBitmap>();
        TImageEnIO io(picture.get());
        io.NativePixelFormat = true;
        if (!io.LoadFromFile(file->FileName())) {
            return nullptr;
        }
        return picture;
    };
    catalog.Name = [](TBackground* AEntity) { return AEntity->GetDisplayText(); };
    return catalog;
}

// Builds the controls with the four panels hidden. The caller sets backgrounds, kind and colours
// after this and before showing the dialog; the first drawing is left to showEvent.
TSelectBackgroundDlg::TSelectBackgroundDlg(QWidget* AParent, const TBackgroundCatalog& ACatalog)
    : TSkinForm(AParent), FCatalog(ACatalog) {
    WriteLog(QStringLiteral("TSelectBackgroundDlg.FormCreate()"), 0);
    setObjectName(QStringLiteral("SelectBackgroundDlg"));
    setWindowTitle(QStringLiteral("Fondo"));
    // With CustomizeWindowHint only the hints named here apply, so the title bar has no close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Pairs of position and colour, from black at 0 to white at 100. RefreshColors and
    // GradientColorPick take front() and back() without a test, so this list must never be empty.
    FGradientColors = {{0, 0xFF000000}, {100, 0xFFFFFFFF}};

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 16, 16, 8);
    body->setSpacing(16);
    root->addLayout(body, 1);

    // The kinds.
    auto* kinds = new QVBoxLayout;
    kinds->setSpacing(8);
    FKindGroup = new QButtonGroup(this);
    const std::pair<const char*, const char*> kindButtons[] = {{"SolidColorChk", "Color"},
                                                               {"GradientChk", "Degradado"},
                                                               {"BrushChk", "Trama"},
                                                               {"ImageChk", "Imagen"}};
    // Runs parallel to kindButtons: entry i is the kind that button i selects, so the two arrays
    // must be reordered together.
    const int kindOf[] = {kColor, kGradient, kPattern, kImage};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(kindButtons[i].second), this);
        button->setObjectName(QLatin1String(kindButtons[i].first));
        FKindGroup->addButton(button, kindOf[i]);
        kinds->addWidget(button);
    }
    kinds->addStretch(1);
    body->addLayout(kinds);
    // idClicked comes from user clicks and not from setChecked, so RefreshColors can tick a button
    // without starting a change of kind.
    connect(FKindGroup, &QButtonGroup::idClicked, this, [this](int AKind) { SetBackgroundKind(AKind); });

    auto* panels = new QVBoxLayout;
    body->addLayout(panels, 1);

    // Colour.
    FSolidColorPanel = new QWidget(this);
    FSolidColorPanel->setObjectName(QStringLiteral("SolidColorPanel"));
    auto* colourGrid = new QGridLayout(FSolidColorPanel);
    FSolidColorEd = new QLabel(FSolidColorPanel);
    FSolidColorEd->setObjectName(QStringLiteral("SolidColorEd"));
    FSolidColorEd->setFixedSize(120, 28);
    FSolidColorEd->setFrameShape(QFrame::Box);
    // A QLabel has no clicked signal; eventFilter turns a mouse release on it into a call of the
    // colour picker.
    FSolidColorEd->installEventFilter(this);
    auto* pick = new QPushButton(QStringLiteral("Otro color..."), FSolidColorPanel);
    pick->setObjectName(QStringLiteral("SelectColorBtn"));
    connect(pick, &QPushButton::clicked, this, [this] { SelectColorBtnClick(); });
    FColorListBox = new QListWidget(FSolidColorPanel);
    FColorListBox->setObjectName(QStringLiteral("ColorListBox"));
    FColorListBox->setViewMode(QListView::IconMode);
    FColorListBox->setIconSize(QSize(28, 20));
    FColorListBox->setGridSize(QSize(34, 26));
    FColorListBox->setMovement(QListView::Static);
    for (TColor colour : kListColors) {
        auto* item = new QListWidgetItem(QIcon(Swatch(ColorToAlphaColor(colour), 28, 20)), QString());
        // The item keeps the plain TColor. ColorListBoxSelect reads it from here and adds the
        // alpha part, so the icon is only for show.
        item->setData(Qt::UserRole, QVariant::fromValue<uint>(colour));
        FColorListBox->addItem(item);
    }
    // Only marks the first entry. The handler hangs on itemClicked, so this does not change the
    // background colour.
    FColorListBox->setCurrentRow(0);
    connect(FColorListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* AItem) { ColorListBoxSelect(FColorListBox->row(AItem)); });
    colourGrid->addWidget(FSolidColorEd, 0, 0);
    colourGrid->addWidget(pick, 0, 1, Qt::AlignLeft);
    colourGrid->addWidget(FColorListBox, 1, 0, 1, 2);
    panels->addWidget(FSolidColorPanel);

    // Gradient.
    FGradientPanel = new QWidget(this);
    FGradientPanel->setObjectName(QStringLiteral("GradientPanel"));
    auto* gradientGrid = new QGridLayout(FGradientPanel);
    FGradientBar = new QLabel(FGradientPanel);
    FGradientBar->setObjectName(QStringLiteral("GradientBar"));
    FGradientBar->setFixedHeight(32);
    FGradientBar->setMinimumWidth(240);
    gradientGrid->addWidget(FGradientBar, 0, 0, 1, 3);
    auto* stops = new QButtonGroup(this);
    FGradientColor0Btn = new QPushButton(QStringLiteral("Inicio"), FGradientPanel);
    FGradientColor0Btn->setObjectName(QStringLiteral("GradientColor0Btn"));
    FGradientColor1Btn = new QPushButton(QStringLiteral("Fin"), FGradientPanel);
    FGradientColor1Btn->setObjectName(QStringLiteral("GradientColor1Btn"));
    int tag = 0;
    // The group ids 0 and 1 are the values of FGradientIdx. The group is exclusive, so one of the
    // two checkable buttons stays down and shows which stop is being edited.
    for (QPushButton* button : {FGradientColor0Btn, FGradientColor1Btn}) {
        button->setCheckable(true);
        button->setIconSize(QSize(27, 25));
        stops->addButton(button, tag++);
        button->installEventFilter(this);
    }
    FGradientColor0Btn->setChecked(true);
    connect(stops, &QButtonGroup::idClicked, this, [this](int AIndex) { GradientColorBtnClick(AIndex); });
    FGradientColor = new QLabel(FGradientPanel);
    FGradientColor->setObjectName(QStringLiteral("GradientColor"));
    FGradientColor->setFixedSize(60, 28);
    FGradientColor->setFrameShape(QFrame::Box);
    FGradientColor->installEventFilter(this);
    gradientGrid->addWidget(FGradientColor0Btn, 1, 0);
    gradientGrid->addWidget(FGradientColor1Btn, 1, 1);
    gradientGrid->addWidget(FGradientColor, 1, 2);
    gradientGrid->setRowStretch(2, 1);
    panels->addWidget(FGradientPanel);

    // Pattern.
    FBrushPanel = new QWidget(this);
    FBrushPanel->setObjectName(QStringLiteral("BrushPanel"));
    auto* brushGrid = new QGridLayout(FBrushPanel);
    FBrushThumbnails = ThumbnailView(FBrushPanel, "BrushThumbnails");
    connect(FBrushThumbnails, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* AItem) { BrushThumbnailsImageSelect(FBrushThumbnails->row(AItem)); });
    FBrushView = new QLabel(FBrushPanel);
    FBrushView->setObjectName(QStringLiteral("BrushView"));
    FBrushView->setFixedSize(120, 120);
    FBrushView->setAlignment(Qt::AlignCenter);
    FBrushView->setFrameShape(QFrame::Box);
    // Spans four rows: the preview in row 0 and the three fields in rows 1 to 3 beside it.
    brushGrid->addWidget(FBrushThumbnails, 0, 0, 4, 1);
    brushGrid->addWidget(FBrushView, 0, 1, 1, 2);
    const std::pair<const char*, const char*> brushFields[] = {
        {"BrushFileName", "Archivo"}, {"BrushWidth", "Ancho"}, {"BrushHeight", "Alto"}};
    // Addresses of the members, so that the loop can create each field and store it in its place.
    // The order must match brushFields.
    QLineEdit** edits[] = {&FBrushFileName, &FBrushWidth, &FBrushHeight};
    for (int i = 0; i < 3; ++i) {
        brushGrid->addWidget(new QLabel(QString::fromUtf8(brushFields[i].second), FBrushPanel), i + 1, 1);
        *edits[i] = new QLineEdit(FBrushPanel);
        (*edits[i])->setObjectName(QLatin1String(brushFields[i].first));
        (*edits[i])->setReadOnly(true);
        brushGrid->addWidget(*edits[i], i + 1, 2);
    }
    panels->addWidget(FBrushPanel);

    // Pictures.
    FImagePanel = new QWidget(this);
    FImagePanel->setObjectName(QStringLiteral("ImagePanel"));
    auto* imageGrid = new QGridLayout(FImagePanel);
    FImagesThumbnails = ThumbnailView(FImagePanel, "ImagesThumbnails");
    connect(FImagesThumbnails, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* AItem) { ImagesThumbnailsImageSelect(FImagesThumbnails->row(AItem)); });
    FImagesView = new QLabel(FImagePanel);
    FImagesView->setObjectName(QStringLiteral("ImagesView"));
    FImagesView->setFixedSize(200, 150);
    FImagesView->setAlignment(Qt::AlignCenter);
    FImagesView->setFrameShape(QFrame::Box);
    FBackgroundAssistantBtn = new QPushButton(QStringLiteral("Asistente"), FImagePanel);
    FBackgroundAssistantBtn->setObjectName(QStringLiteral("BackgroundAssistantBtn"));
    connect(FBackgroundAssistantBtn, &QPushButton::clicked, this, [this] { BackgroundAssistantBtnClick(); });
    imageGrid->addWidget(FImagesThumbnails, 0, 0, 2, 1);
    imageGrid->addWidget(FImagesView, 0, 1);
    imageGrid->addWidget(FBackgroundAssistantBtn, 1, 1, Qt::AlignTop | Qt::AlignRight);
    panels->addWidget(FImagePanel);

    FApplyAllChk = new QCheckBox(QStringLiteral("Aplicar a todas las páginas"), this);
    FApplyAllChk->setObjectName(QStringLiteral("ApplyAllChk"));
    auto* applyRow = new QHBoxLayout;
    applyRow->setContentsMargins(16, 0, 16, 4);
    applyRow->addWidget(FApplyAllChk);
    root->addLayout(applyRow);
    const TNavButtons nav = AddNavButtons(*this, *root, false);
    connect(nav.Ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });

    // The panels share one column of the layout, so they start hidden and ShowKindPanel shows one
    // at a time.
    for (QWidget* panel : {FSolidColorPanel, FGradientPanel, FBrushPanel, FImagePanel}) {
        panel->hide();
    }
    setFixedSize(640, 420);
    LoadSkin();
}

TSelectBackgroundDlg::~TSelectBackgroundDlg() {
    WriteLog(QStringLiteral("TSelectBackgroundDlg.FormDestroy()"), 0);
}

// While the dialog is hidden RefreshColors returns at once, so what was set before is brought to
// the screen here. The base class runs first.
void TSelectBackgroundDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    RefreshColors();
    ShowKindPanel();
}

// Null for a kind without a button, such as kStyle. RefreshColors uses the result untested, but
// asks only for kColor and kGradient.
QRadioButton* TSelectBackgroundDlg::KindButton(int AKind) const {
    return qobject_cast<QRadioButton*>(FKindGroup->button(AKind));
}

// isHidden tells whether the panel itself was hidden, so the answer is also right before the
// dialog is shown, when isVisible would be false for the four of them. Null means that no panel
// has been chosen yet.
QWidget* TSelectBackgroundDlg::VisiblePanel() const {
    for (QWidget* panel : {FSolidColorPanel, FGradientPanel, FBrushPanel, FImagePanel}) {
        if (!panel->isHidden()) {
            return panel;
        }
    }
    return nullptr;
}

QString TSelectBackgroundDlg::EntityName(TBackground* AEntity) {
    return FCatalog.Name ? FCatalog.Name(AEntity) : QString();
}

// Rebuilds both thumbnail lists in two passes: the tree is first flattened into gathered, then
// each background goes to the list of its kind. Row n of a view must always be entry n of its
// vector, because the click handlers pass the row on as an index. A null node leaves both lists
// empty.
void TSelectBackgroundDlg::SetBackgrounds(TNode* ANode) {
    FBackgrounds = ANode;
    FBrushList.clear();
    FImageList.clear();
    FBrushThumbnails->clear();
    FImagesThumbnails->clear();
    if (ANode == nullptr) {
        return;
    }
    // Every background of the subtree once, in the order the members are met (sub-nodes at their place).
    std::vector<TBackground*> gathered;
    // The nodes on the path from the root to the current one, not those already finished. If A
    // holds B and B holds A, the second A is found here and the recursion ends.
    std::vector<TNode*> visiting;
    // A std::function captured by reference, because a lambda cannot call itself by name. Members
    // that are neither nodes nor backgrounds are ignored.
    std::function<void(TNode*)> gather = [&](TNode* ANodeToWalk) {
        if (std::find(visiting.begin(), visiting.end(), ANodeToWalk) != visiting.end()) {
            return;  // a node that contains itself is walked once
        }
        visiting.push_back(ANodeToWalk);
        for (TCustomEntity* member : FCatalog.Members(ANodeToWalk)) {
            if (auto* node = dynamic_cast<TNode*>(member)) {
                gather(node);
            } else if (auto* background = dynamic_cast<TBackground*>(member)) {
                if (std::find(gathered.begin(), gathered.end(), background) == gathered.end()) {
                    gathered.push_back(background);
                }
            }
        }
        // Takes the node off the path again, so a node that hangs in two branches is walked twice.
        // The search in gathered keeps its backgrounds from being listed twice.
        visiting.pop_back();
    };
    gather(ANode);
    for (TBackground* background : gathered) {
        if (FCatalog.ThumbnailMissing(background)) {
            continue;
        }
        const int kind = FCatalog.Kind(background);
        std::vector<TBackground*>* list = nullptr;
        QListWidget* view = nullptr;
        // Styles are listed among the pictures. The select handler therefore asks the catalogue
        // for the kind again instead of assuming kImage.
        if (kind == kImage || kind == kStyle) {
            list = &FImageList;
            view = FImagesThumbnails;
        } else if (kind == kPattern) {
            list = &FBrushList;
            view = FBrushThumbnails;
        } else {
            // Colours and gradients have no thumbnail list; their panels set the values directly.
            continue;
        }
        if (std::find(list->begin(), list->end(), background) != list->end()) {
            continue;
        }
        auto* item = new QListWidgetItem;
        // If there is no picture the item is still added, without an icon, so that rows and vector
        // entries stay in step.
        std::unique_ptr<TIEBitmap> thumbnail = FCatalog.Thumbnail ? FCatalog.Thumbnail(background) : nullptr;
        if (thumbnail) {
            item->setIcon(QIcon(PictureOf(thumbnail.get(), view->iconSize())));
        }
        item->setToolTip(EntityName(background));
        // The view takes ownership of the item; the vector only points to the background.
        view->addItem(item);
        list->push_back(background);
    }
    if (!FBrushList.empty()) {
        // Only marks the row. Unlike the first picture below, the first pattern is not chosen
        // until the user clicks it.
        FBrushThumbnails->setCurrentRow(0);
    }
    if (!FImageList.empty()) {
        FImagesThumbnails->setCurrentRow(0);
        // Makes the first picture the current choice, with its kind and file name. When there are
        // pictures this replaces a kind set earlier, so a caller that wants another kind must set
        // it after SetBackgrounds.
        ImagesThumbnailsImageSelect(0);
    }
}

// The picture is kept 4 pixels smaller than the label to leave room for the frame: 196 x 146 in
// the picture view. Without a thumbnail the label is cleared, so the previous choice does not stay
// on view.
void TSelectBackgroundDlg::ShowPicture(QLabel* AView, TBackground* AEntity) {
    std::unique_ptr<TIEBitmap> thumbnail = FCatalog.Thumbnail ? FCatalog.Thumbnail(AEntity) : nullptr;
    if (thumbnail) {
        AView->setPixmap(PictureOf(thumbnail.get(), AView->size() - QSize(4, 4)));
    } else {
        AView->clear();
    }
}

// An index outside the list, such as -1, changes nothing.
void TSelectBackgroundDlg::ImagesThumbnailsImageSelect(int AIndex) {
    if (AIndex < 0 || AIndex >= int(FImageList.size())) {
        return;
    }
    FBackground = FImageList[size_t(AIndex)];
    FBackgroundKind = FCatalog.Kind(FBackground);
    FFileName = FCatalog.FileName(FBackground);
    // A catalogue entry and an assistant bitmap exclude each other, so choosing an entry drops the
    // bitmap.
    FBitmap.reset();
    ShowPicture(FImagesView, FBackground);
}

void TSelectBackgroundDlg::BrushThumbnailsImageSelect(int AIndex) {
    if (AIndex < 0 || AIndex >= int(FBrushList.size())) {
        return;
    }
    FBackground = FBrushList[size_t(AIndex)];
    FBackgroundKind = FCatalog.Kind(FBackground);
    FFileName = FCatalog.FileName(FBackground);
    FBitmap.reset();
    // Shows the name without its folder. In "C:/fondos/trama.png" the last separator is at 9, so
    // the text starts at 10; with no separator, -1 + 1 gives 0 and the whole name is shown.
    FBrushFileName->setText(FFileName.mid(
        std::max(FFileName.lastIndexOf(QLatin1Char('/')), FFileName.lastIndexOf(QLatin1Char('\\'))) + 1));
    FBrushWidth->setText(QString::number(FBackground->Width()));
    FBrushHeight->setText(QString::number(FBackground->Height()));
    ShowPicture(FBrushView, FBackground);
}

// Setting the current kind again does nothing, so a click on the button already ticked keeps the
// chosen entry. A real change clears entry, file name and bitmap, since they belong to the former
// kind.
void TSelectBackgroundDlg::SetBackgroundKind(int AValue) {
    if (AValue == FBackgroundKind) {
        return;
    }
    FBackground = nullptr;
    FBackgroundKind = AValue;
    FFileName.clear();
    FBitmap.reset();
    RefreshColors();
    ShowKindPanel();
}

void TSelectBackgroundDlg::SetBackgroundAlphaColor(TAlphaColor AValue) {
    FBackgroundAlphaColor = AValue;
    // Drawn here as well because RefreshColors skips the field while the dialog is hidden or
    // another kind is current. The 2 pixels taken off leave room for the frame.
    FSolidColorEd->setPixmap(Swatch(AValue, FSolidColorEd->width() - 2, FSolidColorEd->height() - 2));
    RefreshColors();
}

// A list with fewer than two stops is ignored and the former gradient stays. This keeps front()
// and back() valid and distinct entries.
void TSelectBackgroundDlg::SetGradientColors(const std::vector<std::pair<int, TAlphaColor>>& AValue) {
    if (AValue.size() >= 2) {
        FGradientColors = AValue;
    }
    RefreshColors();
}

void TSelectBackgroundDlg::ShowKindPanel() {
    QWidget* shown = nullptr;
    switch (FBackgroundKind) {
        case kImage:
        case kStyle:
            shown = FImagePanel;
            break;
        case kColor:
            shown = FSolidColorPanel;
            break;
        case kGradient:
            shown = FGradientPanel;
            break;
        case kPattern:
            shown = FBrushPanel;
            break;
        default:
            // An unknown kind leaves the panels as they are.
            return;
    }
    for (QWidget* panel : {FSolidColorPanel, FGradientPanel, FBrushPanel, FImagePanel}) {
        panel->setVisible(panel == shown);
    }
    RefreshColors();
}

// Draws only the controls of the current kind. Pictures and patterns need nothing here, as their
// select handlers fill the previews.
void TSelectBackgroundDlg::RefreshColors() {
    if (!isVisible()) {
        return;
    }
    if (FBackgroundKind == kColor) {
        KindButton(kColor)->setChecked(true);
        FSolidColorEd->setPixmap(
            Swatch(FBackgroundAlphaColor, FSolidColorEd->width() - 2, FSolidColorEd->height() - 2));
    } else if (FBackgroundKind == kGradient) {
        KindButton(kGradient)->setChecked(true);
        // The bar uses only the first and the last stop. Stops between them stay in
        // FGradientColors but are not drawn, and the positions are not read.
        const TAlphaColor first = FGradientColors.front().second;
        const TAlphaColor last = FGradientColors.back().second;
        // At least 1 x 1, because a painter cannot start on a null pixmap.
        QPixmap bar(std::max(1, FGradientBar->width()), std::max(1, FGradientBar->height()));
        QPainter painter(&bar);
        QLinearGradient gradient(0, 0, bar.width(), 0);
        gradient.setColorAt(0, ScreenColor(first));
        gradient.setColorAt(1, ScreenColor(last));
        painter.fillRect(bar.rect(), gradient);
        // The painter must be finished before the label takes a copy of the pixmap.
        painter.end();
        FGradientBar->setPixmap(bar);
        FGradientColor0Btn->setIcon(QIcon(Swatch(first, 27, 25)));
        FGradientColor1Btn->setIcon(QIcon(Swatch(last, 27, 25)));
        // The field shows the stop that FGradientIdx selects, in 58 x 26 so that it fits inside
        // the frame of the 60 x 28 label.
        FGradientColor->setPixmap(Swatch(FGradientIdx == 0 ? first : last, 58, 26));
    }
}

void TSelectBackgroundDlg::ColorListBoxSelect(int AIndex) {
    if (AIndex < 0 || AIndex >= FColorListBox->count()) {
        return;
    }
    FBackgroundAlphaColor = ColorToAlphaColor(FColorListBox->item(AIndex)->data(Qt::UserRole).toUInt());
    RefreshColors();
}

// Runs the picker modally. Cancelling returns the colour passed in, so callers can store the
// result without asking how the dialog ended.
TAlphaColor TSelectBackgroundDlg::PickColor(TAlphaColor AColor) {
    TSelectColorDlg picker(this);
    picker.SetAlphaColor(AColor);
    if (Dialogs().Execute(picker) == mrOk) {
        return picker.AlphaColor();
    }
    return AColor;
}

void TSelectBackgroundDlg::SelectColorBtnClick() {
    SetBackgroundAlphaColor(PickColor(FBackgroundAlphaColor));
}

// Only selects the stop to edit and shows its colour. The picker opens from GradientColorPick.
void TSelectBackgroundDlg::GradientColorBtnClick(int AIndex) {
    FGradientIdx = AIndex == 0 ? 0 : 1;
    RefreshColors();
}

void TSelectBackgroundDlg::GradientColorPick() {
    // A reference into FGradientColors, held while the picker is open; the list must not be
    // replaced in that time.
    auto& stop = FGradientIdx == 0 ? FGradientColors.front() : FGradientColors.back();
    stop.second = PickColor(stop.second);
    RefreshColors();
}

// Each step can end the run with the former choice untouched: the list is not installed, no
// assistant can be made, the user cancels, or no picture comes back. An unset InstallAssistantList
// counts as nothing to install.
void TSelectBackgroundDlg::BackgroundAssistantBtnClick() {
    if (InstallAssistantList && !InstallAssistantList()) {
        return;
    }
    if (!MakeAssistant) {
        return;
    }
    std::unique_ptr<QDialog> assistant = MakeAssistant(this, FSheet);
    if (!assistant || Dialogs().Execute(*assistant) != mrOk) {
        return;
    }
    // The dialog is disabled while the bitmap is fetched, so the user cannot change the choice
    // meanwhile. The counter lets it be enabled again only when the last lock is released.
    ++FLockCount;
    setEnabled(false);
    std::unique_ptr<TIEBitmap> picture;
    try {
        picture = TakeAssistantBitmap ? TakeAssistantBitmap(*assistant) : nullptr;
    } catch (...) {
        // Releases the lock before passing the exception on; otherwise the dialog would stay
        // disabled.
        --FLockCount;
        setEnabled(true);
        throw;
    }
    if (--FLockCount == 0) {
        setEnabled(true);
    }
    // The assistant must live until TakeAssistantBitmap has read from it, and is no longer needed
    // after that.
    assistant.reset();
    if (picture) {
        // The bitmap now is the background, so the file name is emptied. SetBackgroundKind would
        // not do for the kind below: on a change it resets FBitmap, which has just been stored.
        FBitmap = std::move(picture);
        FFileName.clear();
        // Stored directly: the panel and the chosen entity stay as they are.
        FBackgroundKind = kStyle;
        RefreshColors();
    }
}

void TSelectBackgroundDlg::OkBtnClick() {
    // Two results mean confirmed: 12 with the box for the whole set of pages ticked, mrOk without
    // it. A caller that tests for mrOk alone misses the first.
    done(FApplyAllChk->isChecked() ? 12 : mrOk);
}

bool TSelectBackgroundDlg::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // A click on the colour field or on the stop's colour, a double click on a stop button: the picker.
    const bool click = AEvent->type() == QEvent::MouseButtonRelease;
    const bool doubleClick = AEvent->type() == QEvent::MouseButtonDblClick;
    if (AWatched == FSolidColorEd && click) {
        SelectColorBtnClick();
        return true;
    }
    if ((AWatched == FGradientColor && click) ||
        (doubleClick && (AWatched == FGradientColor0Btn || AWatched == FGradientColor1Btn))) {
        // The first click of a double click has already reached the button and set FGradientIdx,
        // so the picker edits the stop that was double-clicked.
        GradientColorPick();
        return true;
    }
    // Single clicks on the stop buttons must get through here, or the buttons would neither toggle
    // nor report to GradientColorBtnClick.
    return TSkinForm::eventFilter(AWatched, AEvent);
}

}  // namespace brv
