// The main window's panels: the menu bar with its main-menu buttons, the tool bar, the pages panels of
// books and prints, the tools panel beside the canvas and the product information button over it. The
// buttons run the window's actions; the pictures and texts come from the skin (main.View.Skin.cpp).
#include "mainwindow/main.View.Panels.h"

#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"

#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.Sheets.h"
#include "mainwindow/main.Skin.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QBoxLayout>
#include <QDial>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

namespace brv {

namespace {

// The object name is the key under which later code finds the button again through Control, so it
// has to match the names used there. Without a hint, the tip repeats the text.
QToolButton* MakeToolButton(QWidget* AParent, const char* AName, const QString& AText,
                            const QString& AHint = {}) {
    auto* button = new QToolButton(AParent);
    button->setObjectName(QString::fromLatin1(AName));
    button->setText(AText);
    button->setToolTip(AHint.isEmpty() ? AText : AHint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

QLabel* MakeLabel(QWidget* AParent, const char* AName, const QString& AText) {
    auto* label = new QLabel(AText, AParent);
    label->setObjectName(QString::fromLatin1(AName));
    return label;
}

// Gives the widget back with its own type, so that creating, naming and using it fit in one
// expression.
template <class T>
T* Named(T* AWidget, const char* AName) {
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

// The page and prints controls that the pages panels centre as one group.
const char* const kPageGroup[] = {"NumberOfPagesLbl",
                                  "NumberOfPages",
                                  "FirstPageBtn",
                                  "PreviousPageBtn",
                                  "PageNumber",
                                  "NextPageBtn",
                                  "LastPageBtn",
                                  "PaginationLbl",
                                  "PageNumberStyle",
                                  "OrientationLbl",
                                  "Orientation",
                                  "PrintsAddDeleteLbl",
                                  "PrintsAddSheetBtn",
                                  "PrintsDeleteSheetBtn",
                                  "PrintsPageNumberLabel",
                                  "PrintsFormatLbl",
                                  "PrintsSizeBtn",
                                  "PrintsRequestedLbl",
                                  "PrintsQuantityRequested"};

// The controls that move onto the pages panel of the product.
const char* const kNavigationControls[] = {"FirstPageBtn", "PreviousPageBtn", "PageNumber",
                                           "NextPageBtn",  "LastPageBtn",     "DeleteBtn"};

// The rows have to fit this height: a label takes 3 to 17, the control below it 18 to 42, which
// leaves 4 pixels free at the foot.
constexpr int kPagesPanelHeight = 46;
constexpr int kLabelTop = 3;
constexpr int kControlTop = 18;
constexpr int kControlHeight = 24;

// Puts the tools panel on the canvas's left (ASide 0) or right (1) in the canvas's row.
void PlaceToolsPanel(QBoxLayout* ARow, QWidget* ATools, int ASide) {
    // Removed first, so that the count below no longer includes the panel. With only the canvas
    // left in the row, side 1 inserts at index 1, after it. On the first call the panel is not in
    // the row yet and the removal does nothing.
    ARow->removeWidget(ATools);
    ARow->insertWidget(ASide == 1 ? ARow->count() : 0, ATools, 0, Qt::AlignTop);
}

// Lays the tools panel out in AColumns columns: each group's caption across the panel over its buttons,
// then the wheels side by side.
void ArrangeTools(QGridLayout* AGrid, const std::vector<std::vector<QWidget*>>& AGroups,
                  const std::vector<QWidget*>& AWheels, int AColumns) {
    // Deletes only the layout items. The widgets stay children of the panel and are added again
    // below, so the function can run as often as the column count changes.
    while (QLayoutItem* item = AGrid->takeAt(0)) {
        delete item;
    }
    int row = 0;
    for (const std::vector<QWidget*>& group : AGroups) {
        // The caption has to be the first entry of its group, and no group may be empty.
        AGrid->addWidget(group.front(), row++, 0, 1, AColumns);
        for (size_t i = 1; i < group.size(); ++i) {
            // The caption is entry 0, so button i takes cell i - 1. In two columns the six layer
            // buttons fill three rows of two.
            AGrid->addWidget(group[i], row + int(i - 1) / AColumns, int(i - 1) % AColumns);
        }
        // Rounds the number of button rows up: 13 buttons in two columns take (14 - 1 + 2 - 1) / 2
        // = 7 rows, the last one half full.
        row += (int(group.size()) - 1 + AColumns - 1) / AColumns;
    }
    // The wheels take one column each in a single row, so the panel needs at least as many columns
    // as there are wheels.
    for (size_t i = 0; i < AWheels.size(); ++i) {
        AGrid->addWidget(AWheels[i], row, int(i));
    }
}

}  // namespace

// Builds the widgets once, from top to bottom, and connects them to actions and menus that have to
// exist already, as do the viewer and the sheet list. Panels that depend on the project start
// hidden; UpdatePanelsVisibility shows them and LayoutPanels gives them their final places. The
// order matters inside too: a control must be created and named before Control can find it, and
// starting values are set before the signals are connected.
void TmainView::CreatePanels() {
    FPanels = std::make_unique<TPanels>();
    // Ties a button to an action by the action's name, so the command itself is defined in one
    // place for menu and button.
    auto runs = [this](QAbstractButton* AButton, const char* AAction) {
        BindButton(AButton, FindAction(QString::fromLatin1(AAction)));
    };

    // The menu bar and the tool bar along the top.
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("TopPanels"));
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);

    auto* menuBar = Named(new QFrame(top), "MenuBar");
    menuBar->setFixedHeight(28);
    auto* menuRow = new QHBoxLayout(menuBar);
    menuRow->setContentsMargins(8, 0, 8, 0);
    menuRow->setSpacing(5);
    const std::pair<const char*, const char*> mainMenus[] = {{"ArchiveMenuBtn", "ArchivePopupMenu"},
                                                             {"EditionBtn", "EditMenu"},
                                                             {"ViewBtn", "ViewMenu"},
                                                             {"OptionsBtn", "OptionsMenu"},
                                                             {"HelpMenuBtn", "HelpMenu"}};
    // The menu supplies the button's text, so it has to exist and have its title by now.
    auto menuButton = [this](QWidget* AParent, const char* AName, const char* AMenu) {
        QMenu* menu = FindMenu(QString::fromLatin1(AMenu));
        auto* button = MakeToolButton(AParent, AName, menu->title());
        // Takes away the tip that MakeToolButton set, which would only repeat the title.
        button->setToolTip(QString());
        // The button shows pressed while its menu, opened below it, is open.
        button->setMenu(menu);
        // The menu opens on the press itself, without the delay or the separate arrow of the other
        // popup modes.
        button->setPopupMode(QToolButton::InstantPopup);
        BindMenu(button, menu);
        return button;
    };
    for (const auto& [name, menu] : mainMenus) {
        menuRow->addWidget(menuButton(menuBar, name, menu));
    }
    // The stretch takes the free width, which pushes the controls added after it to the right end.
    menuRow->addStretch(1);
    for (const auto& [name, text] : {std::pair{"DecreaseBtn", "-"}, std::pair{"GrowBtn", "+"}}) {
        menuRow->addWidget(MakeToolButton(menuBar, name, QString::fromLatin1(text)));
    }
    auto* grow = Named(new QSpinBox(menuBar), "GrowValue");
    menuRow->addWidget(grow);
    auto* languageImage = MakeLabel(menuBar, "LanguageImage", QString());
    // The label keeps this size whatever picture it is given later; the picture is scaled to fit.
    languageImage->setFixedSize(20, 14);
    languageImage->setScaledContents(true);
    menuRow->addWidget(languageImage);
    menuRow->addWidget(menuButton(menuBar, "LanguageBtn", "LanguageMenu"));
    auto* logo = MakeLabel(menuBar, "Logo", QString());
    logo->setFixedSize(72, 24);
    logo->setAlignment(Qt::AlignCenter);
    menuRow->addWidget(logo);
    topLayout->addWidget(menuBar);

    auto* toolBar = Named(new QFrame(top), "ToolBar");
    toolBar->setFixedHeight(34);
    auto* toolRow = new QHBoxLayout(toolBar);
    toolRow->setContentsMargins(8, 2, 8, 2);
    toolRow->setSpacing(1);
    // A row of the button tables. A null Action means that no action is bound from the table; a
    // null Name, used in the tool bar only, marks the place of the zoom bar.
    struct TButtonDef {
        const char* Name;
        const char* Text;
        const char* Action;
    };
    // The order here is the order on the bar. ZoomInBtn carries the minus sign and gets the tip
    // for reducing further down, ZoomOutBtn the plus sign, so go by the text and not by the name
    // when changing these rows.
    const TButtonDef toolButtons[] = {
        {"NewAlbumBtn", "Nuevo", "ActionNewAlbum"},
        {"OpenAlbumBtn", "Abrir", "ActionOpenAlbum"},
        {"SaveAlbumAsBtn", "Guardar", "ActionSaveAlbum"},
        {"MoveCanvasBtn", "Mover", nullptr},
        {"FitCanvasBtn", "Encajar", "FitCanvasMnu"},
        {"ZoomInBtn", "\u2212", "ZoomIn"},
        {nullptr, nullptr, nullptr},  // the zoom bar
        {"ZoomOutBtn", "+", "ZoomOut"},
        {"PortraitBtn", "Vertical", "ActionPortrait"},
        {"LandscapeBtn", "Horizontal", "ActionLandscape"},
        {"UndoBtn", "Deshacer", "ActionUndo"},
        {"RedroBtn", "Rehacer", "ActionRedro"},
        {"FullScreenButton", "Pantalla completa", "FullScreenMenu"},
    };
    for (const TButtonDef& def : toolButtons) {
        if (def.Name == nullptr) {
            auto* zoom = Named(new QSlider(Qt::Horizontal, toolBar), "ZoomTrackBar");
            zoom->setRange(0, 100);
            // Set before the signal is connected, so the starting position does not change the
            // zoom.
            zoom->setValue(50);
            // Long enough for the hand: every step of the bar's scale has a pixel of travel of its own.
            zoom->setFixedWidth(116);
            BindControl(zoom);
            // The signal also comes when code moves the bar to follow the viewer's zoom. The
            // position then matches the zoom already and nothing happens; without this test the
            // zoom would be set again from the bar's coarser scale. Without a project the bar has
            // no effect.
            connect(zoom, &QSlider::valueChanged, this, [this](int APosition) {
                if (FModel.Project() && APosition != ZoomTrackBarPosition(FViewer->Zoom())) {
                    SetZoomPercent(ZoomOfTrackBarPosition(APosition));
                }
            });
            toolRow->addWidget(zoom);
            continue;
        }
        QToolButton* button = MakeToolButton(toolBar, def.Name, QString::fromUtf8(def.Text));
        if (def.Action != nullptr) {
            runs(button, def.Action);
        }
        toolRow->addWidget(button);
    }
    // Short texts keep the bar within 1024 pixels (until the skin gives the buttons their glyphs); the tips
    // say the whole.
    for (const auto& [name, hint] :
         {std::pair{"MoveCanvasBtn", "Desplazar"}, std::pair{"ZoomInBtn", "Reducir"},
          std::pair{"ZoomOutBtn", "Aumentar"}}) {
        Control<QWidget>(QLatin1String(name))->setToolTip(QString::fromUtf8(hint));
    }
    // Found by name, so this has to come after the loop that creates the tool buttons.
    QToolButton* moveCanvas = Control<QToolButton>(QStringLiteral("MoveCanvasBtn"));
    moveCanvas->setCheckable(true);
    BindControl(moveCanvas);
    // clicked comes from the user's click and not from setChecked, so code can show the button
    // pressed without running the command again.
    connect(moveCanvas, &QToolButton::clicked, this, [this] {
        CommandRan(QStringLiteral("MoveCanvasBtn"));
        Run([this] { SetCurrentTool(ctMoveCanvas); });
    });
    auto* borderPanel = Named(new QFrame(toolBar), "BorderColorOptionsPanel");
    auto* borderRow = new QHBoxLayout(borderPanel);
    borderRow->setContentsMargins(0, 0, 0, 0);
    borderRow->addWidget(Named(new TBorderColorBox(borderPanel), "BorderColor"));
    auto* border = Named(new QComboBox(borderPanel), "Border");
    border->setIconSize(QSize(150, 25));
    borderRow->addWidget(border);
    // While hidden, the panel takes no room in the row.
    borderPanel->hide();
    toolRow->addWidget(borderPanel);
    // The order buttons added after this stretch stand at the right end of the bar.
    toolRow->addStretch(1);
    const TButtonDef orderButtons[] = {{"PreviewAlbumBtn", "Vista previa", "PreviewAlbumMnu"},
                                       {"ExportAlbumBtn", "Grabar CD", "ExportAlbumMnu"},
                                       {"OrderAlbumBtn", "Pedir", "OrderAlbumMnu"},
                                       {"AgentBtn", "Asistente", nullptr}};
    for (const TButtonDef& def : orderButtons) {
        QToolButton* button = MakeToolButton(toolBar, def.Name, QString::fromUtf8(def.Text));
        if (def.Action != nullptr) {
            runs(button, def.Action);
        }
        toolRow->addWidget(button);
    }
    // The agent button has no command.
    Control<QWidget>(QStringLiteral("AgentBtn"))->hide();
    topLayout->addWidget(toolBar);
    // One widget with both bars takes the place of the main window's menu bar, so they span the
    // full width above the central widget.
    setMenuWidget(top);

    // The canvas with the pages panels below it.
    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("CanvasPanel"));
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(1, 1, 0, 0);
    column->setSpacing(0);
    QWidget* canvas = FViewer->Widget();
    // The viewer has its widget already; it only moves into the central panel here.
    canvas->setParent(centre);
    // The canvas's row, where the tools panel stands beside it (below).
    auto* canvasRow = new QHBoxLayout;
    canvasRow->setContentsMargins(0, 0, 0, 0);
    canvasRow->setSpacing(1);
    // The stretch gives the canvas the width that the tools panel leaves free.
    canvasRow->addWidget(canvas, 1);
    column->addLayout(canvasRow, 1);
    // Kept because eventFilter needs the row again when the user moves the tools panel to the
    // other side.
    FPanels->CanvasRow = canvasRow;
    // Both the canvas and its viewport are watched: the resize of the canvas drives the layout,
    // while a scroll area's painting happens on the viewport, which eventFilter looks for to catch
    // the first paint of a sheet.
    canvas->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(canvas)) {
        area->viewport()->installEventFilter(this);
    }

    auto* pages = Named(new QFrame(centre), "PagesPanel");
    auto* prints = Named(new QFrame(centre), "PrintsPagesPanel");
    // Both panels stand in the same column under the canvas and start hidden;
    // UpdatePanelsVisibility shows at most one of them. Their resize events reach eventFilter,
    // which lays their controls out again.
    for (QFrame* panel : {pages, prints}) {
        panel->setFixedHeight(kPagesPanelHeight);
        panel->installEventFilter(this);
        column->addWidget(panel);
        panel->hide();
    }
    // These panels have no layout object, so their controls stand at fixed coordinates. A label
    // goes in the upper row with a height of 14, a control in the lower one; the same left edge
    // and width put a label right above its control.
    auto place = [](QWidget* AControl, int ALeft, int AWidth, bool ALabel = false) {
        AControl->setGeometry(ALeft, ALabel ? kLabelTop : kControlTop, AWidth, ALabel ? 14 : kControlHeight);
        return AControl;
    };
    place(MakeLabel(pages, "NumberOfPagesLbl", QStringLiteral("NºPÁGINAS")), 0, 80, true);
    auto* numberOfPages = Named(new QComboBox(pages), "NumberOfPages");
    place(numberOfPages, 0, 80);
    FSheetList->NumberOfPagesBox = numberOfPages;
    BindControl(numberOfPages);
    // activated reports a choice of the user only, so filling the list or setting its index in
    // code does not ask for a change of the page count.
    connect(numberOfPages, &QComboBox::activated, this, [this, numberOfPages](int AIndex) {
        // Whatever the answer, the list shows the album's page count again afterwards.
        Run([&] {
            FSheetCommands->SetNumberOfPages(
                numberOfPages->itemText(AIndex).toInt(), WindowText(5602, TSheetCommands::GrowQuestion(0)),
                WindowText(5603, TSheetCommands::ShrinkQuestion()));
        });
        UpdateAlbumControls();
    });
    // This table and the three arrays after it go together by index: entry 0 is the first-page
    // button with its arrow, left edge and width. A change in one needs the same change in the
    // others.
    const std::pair<const char*, const char*> navigation[] = {{"FirstPageBtn", "ActionFirstPage"},
                                                              {"PreviousPageBtn", "ActionPreviousPage"},
                                                              {"NextPageBtn", "ActionNextPage"},
                                                              {"LastPageBtn", "ActionLastPage"}};
    // Characters every font of the window has (until the skin's glyphs take their place).
    const QString arrows[] = {QStringLiteral("|\u25C0"), QStringLiteral("\u25C0"), QStringLiteral("\u25B6"),
                              QStringLiteral("\u25B6|")};
    // The gap between the second and third button, from 162 to 272, holds the page number field at
    // 166 to 268.
    const int navigationLeft[] = {96, 132, 272, 304};
    const int navigationWidth[] = {34, 30, 30, 34};
    for (int i = 0; i < 4; ++i) {
        QToolButton* button = MakeToolButton(pages, navigation[i].first, arrows[i]);
        runs(button, navigation[i].second);
        place(button, navigationLeft[i], navigationWidth[i]);
    }
    auto* pageNumber = Named(new QLineEdit(pages), "PageNumber");
    pageNumber->setAlignment(Qt::AlignCenter);
    place(pageNumber, 166, 102);
    BindControl(pageNumber);
    // Typing alone changes nothing; Enter hands the text to the sheet list, and the field then
    // shows what comes back, which replaces the user's text.
    connect(pageNumber, &QLineEdit::returnPressed, this, [this, pageNumber] {
        Run([&] { pageNumber->setText(FSheetList->PageNumberEnter(pageNumber->text())); });
    });
    place(MakeLabel(pages, "PaginationLbl", QStringLiteral("PÁGINACION")), 350, 160, true);
    place(Named(new QComboBox(pages), "PageNumberStyle"), 350, 160);
    place(MakeLabel(pages, "OrientationLbl", QStringLiteral("ORIENTACIÓN")), 522, 120, true);
    auto* orientation = Named(new QComboBox(pages), "Orientation");
    // The order counts: the handler below takes index 0 as vertical and any other as horizontal.
    orientation->addItems({QStringLiteral("Vertical"), QStringLiteral("Horizontal")});
    place(orientation, 522, 120);
    // Runs the same actions as the tool bar's two orientation buttons, and only on the user's own
    // choice.
    connect(orientation, &QComboBox::activated, this, [this](int AIndex) {
        FindAction(AIndex == 0 ? QStringLiteral("ActionPortrait") : QStringLiteral("ActionLandscape"))
            ->trigger();
    });
    QToolButton* deleteBtn =
        MakeToolButton(pages, "DeleteBtn", QStringLiteral("\u2715"), QStringLiteral("Eliminar"));
    // Only a size and no place: LayoutPanels passes this button to LayoutPagesPanel apart from the
    // centred group.
    deleteBtn->resize(32, 28);
    runs(deleteBtn, "ActionDelete");

    // Spans 96 to 338, exactly the width of the navigation controls, from the left edge of the
    // first button to the right edge of the last. UpdatePanelsVisibility moves those controls
    // under this label with their geometry unchanged.
    place(MakeLabel(prints, "PrintsPageNumberLabel", QStringLiteral("IMÁGENES A IMPRIMIR")), 96, 242, true);
    place(MakeLabel(prints, "PrintsAddDeleteLbl", QStringLiteral("AÑADIR / ELIMINAR FOTO")), 350, 150, true);
    place(MakeToolButton(prints, "PrintsAddSheetBtn", QStringLiteral("+"), QStringLiteral("Añadir foto")),
          350, 30);
    QToolButton* deletePrint =
        MakeToolButton(prints, "PrintsDeleteSheetBtn", QStringLiteral("\u2212"), QStringLiteral("Eliminar foto"));
    place(deletePrint, 384, 30);
    BindControl(deletePrint);
    // The sheet is read at the click, so the print deleted is the one that is current then.
    connect(deletePrint, &QToolButton::clicked, this, [this] {
        CommandRan(QStringLiteral("PrintsDeleteSheetBtn"));
        Run([this] { FSheetCommands->DeleteSheet(FModel.Sheet()); });
    });
    place(MakeLabel(prints, "PrintsFormatLbl", QStringLiteral("FORMATOS Y MEDIDAS")), 510, 140, true);
    place(MakeToolButton(prints, "PrintsSizeBtn", QString()), 510, 140);
    place(MakeLabel(prints, "PrintsRequestedLbl", QStringLiteral("COPIAS")), 660, 64, true);
    auto* quantity = Named(new QSpinBox(prints), "PrintsQuantityRequested");
    // Set before the signal is connected: the new minimum lifts the spin box from 0 to 1, and that
    // change must not count as an order for copies.
    quantity->setRange(1, 9999);
    BindControl(quantity);
    place(quantity, 660, 64);
    // valueChanged also comes when code puts another value in the box, not only when the user
    // does.
    connect(quantity, &QSpinBox::valueChanged, this,
            [this](int AValue) { Run([&] { FSheetList->PrintsQuantityRequestedChange(AValue); }); });
    setCentralWidget(centre);

    // The tools panel beside the canvas, on the side where the user last put it. Standing in the window's
    // layout it never covers the page, takes the size its buttons and wheels need, and stays under every
    // window the program opens.
    auto* tools = Named(new QFrame(centre), "ToolsPanel");
    tools->setFrameShape(QFrame::StyledPanel);
    tools->setAutoFillBackground(true);
    auto* grid = new QGridLayout(tools);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    // Each table becomes one group of the tools panel, filled row by row in this order under its
    // caption. The names have to be unique in the window, as Control looks them up.
    const TButtonDef layerTools[] = {
        {"LayerSelectionBtn", "Seleccionar", "ActionLayerSelection"},
        {"MoveLayerBtn", "Mover capa", "ActionMoveLayer"},
        {"NewImageBoxBtn", "Nueva imagen", "ActionNewImageBox"},
        {"NewRTFBoxBtn", "Nuevo texto", "ActionNewRTFBox"},
        {"DeleteLayerBtn", "Eliminar", "ActionDelete"},
        {"InfoBtn", "Info", "ActionInfo"},
    };
    const TButtonDef imageTools[] = {
        {"MoveTrimBtn", "Mover foto", "ActionMoveTrim"},
        {"FreeImageRotationBtn", "Rotación libre", "ActionFreeImageRotation"},
        {"RotateImage90ACDBtn", "Girar izq.", "ActionRotateImage90ACD"},
        {"RotateImage90ACBtn", "Girar der.", "ActionRotateImage90AC"},
        {"TrimInBtn", "Acercar", "ActionTrimIn"},
        {"TrimOutBtn", "Alejar", "ActionTrimOut"},
        {"FillTrimButton", "Rellenar", nullptr},
        {"FitTrimButton", "Encajar", nullptr},
        {"ResetLayerBtn", "Restaurar", "ActionResetLayer"},
        {"EditBackGroundBtn", "Fondo", "ActionEditBackGround"},
        {"ColorCorrectionBtn", "Color", "ActionColorCorrection"},
        {"BorderBtn", "Borde", "ActionBorderTool"},
        {"FrameBoxMasksBtn", "Máscaras", nullptr},
    };
    // Makes a caption and its buttons and stores them as one group for ArrangeTools, with the
    // caption first, as that function expects. The widgets are not placed here; that waits until
    // both groups and the wheels exist.
    auto addTools = [&](const char* ACaptionName, const QString& ACaption, const auto& AButtons) {
        auto* caption = MakeLabel(tools, ACaptionName, ACaption);
        caption->setAlignment(Qt::AlignCenter);
        // The caption is the handle for dragging the panel. eventFilter recognises it by its
        // object name, so a new group can be dragged only if its caption's name is added there.
        caption->setCursor(Qt::SizeAllCursor);
        caption->installEventFilter(this);
        std::vector<QWidget*> group{caption};
        for (const TButtonDef& def : AButtons) {
            QToolButton* button = MakeToolButton(tools, def.Name, QString::fromUtf8(def.Text));
            // Lets the buttons fill their column, so that those below one another have the same
            // width.
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            if (def.Action != nullptr) {
                runs(button, def.Action);
            }
            group.push_back(button);
        }
        FPanels->ToolGroups.push_back(std::move(group));
    };
    addTools("LayerPanelCaption", QStringLiteral("CAPAS"), layerTools);
    addTools("ImagePanelCaption", QStringLiteral("IMAGEN"), imageTools);
    // These buttons stand for tools that stay chosen, so they can be shown pressed.
    for (const char* name : {"LayerSelectionBtn", "MoveLayerBtn", "MoveTrimBtn", "FreeImageRotationBtn"}) {
        Control<QToolButton>(QString::fromLatin1(name))->setCheckable(true);
    }
    // Holding one of these down repeats its click, so the picture goes on growing or shrinking.
    for (const char* name : {"TrimInBtn", "TrimOutBtn"}) {
        Control<QToolButton>(QString::fromLatin1(name))->setAutoRepeat(true);
    }
    // The frame masks menu (below) opens from the mask button.
    auto* masksButton = Control<QToolButton>(QStringLiteral("FrameBoxMasksBtn"));
    connect(masksButton, &QToolButton::clicked, this, [this] { FrameBoxMasksBtnClick(); });
    // Builds a caption over a dial in a frame of its own. The frame goes into ToolWheels for
    // ArrangeTools; the dial is returned so that the caller can finish setting it up.
    auto wheel = [&](const char* APanel, const QString& ACaption, const char* AName, int AMin, int AMax) {
        auto* panel = Named(new QFrame(tools), APanel);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 2, 0, 0);
        layout->setSpacing(0);
        auto* caption = new QLabel(ACaption, panel);
        caption->setAlignment(Qt::AlignCenter);
        layout->addWidget(caption);
        auto* dial = Named(new QDial(panel), AName);
        dial->setRange(AMin, AMax);
        dial->setFixedHeight(40);
        layout->addWidget(dial);
        FPanels->ToolWheels.push_back(panel);
        return dial;
    };
    // With wrapping, -180 and 180 meet, so the wheel can be turned on past a half turn.
    wheel("RotationPanel", QStringLiteral("Rotation"), "RotationWheel", -180, 180)->setWrapping(true);
    QDial* transparency = wheel("TransparencyPanel", QStringLiteral("Transparency"), "TransparencyWheel", 0, 255);
    // The starting value is set before the connection below, so that it does not reach a layer.
    transparency->setValue(255);
    BindControl(transparency);
    connect(transparency, &QDial::valueChanged, this,
            [this](int AValue) { Run([this, AValue] { SetLayerTransparency(AValue); }); });
    // Its full height where the window has it, but never a taller window: with a side panel locked open on
    // a small screen the panel's foot is cut instead.
    tools->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // First arrangement with the stored number of columns; LayoutPanels chooses again once the
    // canvas's height is known.
    ArrangeTools(grid, FPanels->ToolGroups, FPanels->ToolWheels, FPanels->ToolColumns);
    tools->hide();
    PlaceToolsPanel(canvasRow, tools, ToolsPanelSide);

    // The product information button over the canvas.
    QToolButton* info = MakeToolButton(canvas, "ProductInfoPDFButton", QStringLiteral("Ficha"),
                                       QStringLiteral("Ficha del producto"));
    // The button is a child of the canvas and in no layout, so it floats over the page and
    // LayoutPanels has to place it at each change of size.
    info->resize(64, 64);
    runs(info, "ProductInfoPDFMenu");
    info->hide();

    FindAction(QStringLiteral("ActionTransparent"))->setCheckable(true);

    // The frame masks of the product, under the tools panel's mask button.
    auto* masks = new QMenu(this);
    // The name has to be set before the next line, which uses it as the key in FMenus.
    masks->setObjectName(QStringLiteral("FrameBoxMasksMnu"));
    FMenus.insert(masks->objectName(), masks);
    BindMenu(masksButton, masks);

    // The page-number styles of the catalogue; their command is not part of the window yet.
    if (QMenu* styles = FindMenu(QStringLiteral("PageNumberAssistantMnu")); styles && CatalogueManager) {
        for (TPageNumberStyle* style : CatalogueManager->List<TPageNumberStyle>()) {
            QAction* item = styles->addAction(style->GetDisplayText());
            // The item carries the style's ID, as the display text alone does not identify the
            // style.
            item->setData(style->ID());
            item->setEnabled(false);
        }
    }

    // The canvas shows a sheet with the product's view.
    FViewer->ViewOf = [this](TSheet& ASheet, int AWidth, int AHeight) {
        // Without an album or a product the default values stay, and the view is still computed.
        TSheetViewProduct product;
        TAlbum* album = FModel.Album();
        if (album != nullptr && Product() != nullptr) {
            product.ID = album->ID();
            product.Flags = Product()->Flags();
            product.CanvasFrameID = album->CanvasFrameID();
            product.PixelsPerInch = album->PixelsPerInch();
        }
        return ComputeSheetView(ASheet, ASheet.Layers(), product, AWidth, AHeight);
    };
}

// Shows the controls that suit the project and lends the navigation controls to the panel in use.
// The steps depend on each other: changing the parent comes first, because it hides a widget, then
// the visibility is set, and the layout comes last, because it asks which panels are shown.
void TmainView::UpdatePanelsVisibility() {
    const bool open = FModel.Project() != nullptr;
    const bool printsPanel = open && PrintsPagesPanelVisible();
    auto* pages = Control<QWidget>(QStringLiteral("PagesPanel"));
    auto* prints = Control<QWidget>(QStringLiteral("PrintsPagesPanel"));
    // Without a project the controls go to the pages panel, which is then hidden as well.
    QWidget* host = printsPanel ? prints : pages;
    for (const char* name : kNavigationControls) {
        auto* control = Control<QWidget>(QString::fromLatin1(name));
        // Nothing is done when the control is on the right panel already, so repeated calls do not
        // make it flicker.
        if (control->parentWidget() != host) {
            // A change of parent moves a widget to the corner of its new parent, so its place is
            // kept and set again.
            const QRect geometry = control->geometry();
            control->setParent(host);
            control->setGeometry(geometry);
        }
    }
    const bool pageControls = open && PageControlsVisible();
    // The list includes all the navigation controls, so those hidden by the change of parent are
    // shown again here when they should be.
    for (const char* name :
         {"NumberOfPagesLbl", "NumberOfPages", "FirstPageBtn", "PreviousPageBtn", "PageNumber", "NextPageBtn",
          "LastPageBtn", "PaginationLbl", "PageNumberStyle", "DeleteBtn"}) {
        Control<QWidget>(QString::fromLatin1(name))->setVisible(pageControls);
    }
    prints->setVisible(printsPanel);
    // Exactly one of the two panels is shown while a project is open, and neither of them
    // otherwise.
    pages->setVisible(open && !printsPanel);
    // A project may be open with no current sheet, and then there is nothing for the tools to work
    // on.
    Control<QWidget>(QStringLiteral("ToolsPanel"))->setVisible(open && FModel.Sheet() != nullptr);
    LayoutPanels();
}

// Called after a change of visibility and from eventFilter at a resize, so it has to cope with
// being run again and again: measured heights are kept, and the grid is rebuilt only if needed.
void TmainView::LayoutPanels() {
    // The tools panel takes as few columns as the canvas's row has the height for (two at least): with a
    // side panel locked open on a small screen its wheels stay in sight.
    auto* tools = Control<QWidget>(QStringLiteral("ToolsPanel"));
    // isHidden tells whether the panel itself was hidden, so the columns are also chosen while the
    // window is not on the screen yet.
    if (tools != nullptr && !tools->isHidden()) {
        auto* grid = static_cast<QGridLayout*>(tools->layout());
        // The panel stands in the same row as the canvas, so the canvas's height is the room it
        // has.
        const int room = FViewer->Widget()->height();
        bool measured = false;
        // Gives the panel's height with that many columns. ToolsHeights is indexed by the number
        // of columns, and 0 means not measured yet. Measuring really arranges the grid and reads
        // its size hint, which is why measured is noted for the step after the loop.
        auto heightIn = [&](int AColumns) {
            int& height = FPanels->ToolsHeights[AColumns];
            if (height == 0) {
                ArrangeTools(grid, FPanels->ToolGroups, FPanels->ToolWheels, AColumns);
                height = tools->sizeHint().height();
                measured = true;
            }
            return height;
        };
        // With a room of 500 and heights of 620 in two columns and 480 in three, the loop stops at
        // three. The largest count the array has an entry for is taken without measuring, as there
        // is no further choice.
        int columns = 2;
        while (columns + 1 < int(FPanels->ToolsHeights.size()) && heightIn(columns) > room) {
            ++columns;
        }
        // Measuring lays the panel out too: it takes the chosen columns again.
        if (columns != FPanels->ToolColumns || measured) {
            // Stored so that the next call can tell whether the grid already has the right
            // columns.
            FPanels->ToolColumns = columns;
            ArrangeTools(grid, FPanels->ToolGroups, FPanels->ToolWheels, columns);
        }
    }
    auto* prints = Control<QWidget>(QStringLiteral("PrintsPagesPanel"));
    QWidget* host = prints->isVisible() ? prints : Control<QWidget>(QStringLiteral("PagesPanel"));
    // The names cover controls of both panels; the host tells LayoutPagesPanel which panel is
    // being laid out.
    std::vector<QWidget*> group;
    for (const char* name : kPageGroup) {
        group.push_back(Control<QWidget>(QString::fromLatin1(name)));
    }
    LayoutPagesPanel(host, group, Control<QWidget>(QStringLiteral("DeleteBtn")));
    QWidget* canvas = FViewer->Widget();
    if (auto* info = Control<QWidget>(QStringLiteral("ProductInfoPDFButton"))) {
        // 79 is the button's 64 plus a margin of 15, the same as at the top: on a canvas 800 wide
        // it runs from 721 to 785.
        info->setGeometry(canvas->width() - 79, 15, 64, 64);
    }
}

// Watches the two captions for dragging the tools panel, the viewport for the first paint, and the
// watched widgets for changes of size. Only the drag's press and release are consumed by returning
// true; other events go on to the base class and then to their widget.
bool TmainView::eventFilter(QObject* AWatched, QEvent* AEvent) {
    const QString name = AWatched->objectName();
    if (name == QLatin1String("LayerPanelCaption") || name == QLatin1String("ImagePanelCaption")) {
        auto* tools = Control<QWidget>(QStringLiteral("ToolsPanel"));
        // The cast is made before the type is known, so mouse may be read only in the mouse cases
        // below.
        const auto* mouse = static_cast<QMouseEvent*>(AEvent);
        switch (AEvent->type()) {
            case QEvent::MouseButtonPress:
                if (mouse->button() == Qt::LeftButton) {
                    // Only marks the start of the drag; the panel does not follow the mouse. Qt
                    // sends the release to the widget that was pressed, so the caption hears of it
                    // wherever the mouse has gone.
                    FPanels->ToolsDragging = true;
                    return true;
                }
                break;
            case QEvent::MouseButtonRelease:
                // Dropped on the other half of the canvas, the panel goes to that side, for this and the
                // next starts.
                if (FPanels->ToolsDragging) {
                    FPanels->ToolsDragging = false;
                    QWidget* canvas = FViewer->Widget();
                    // The release may happen far from the caption, so the point goes through
                    // screen coordinates into those of the canvas.
                    const QPoint drop = canvas->mapFromGlobal(mouse->globalPosition().toPoint());
                    // On a canvas 1000 wide, 501 is the right side and 500 the left. Points beyond
                    // the canvas count too: a negative x means left.
                    const int side = drop.x() > canvas->width() / 2 ? 1 : 0;
                    // A click on the caption or a drop on the same side neither moves the panel
                    // nor writes the settings.
                    if (side != ToolsPanelSide) {
                        ToolsPanelSide = side;
                        PlaceToolsPanel(FPanels->CanvasRow, tools, side);
                        if (MainDefs) {
                            Run([] { SaveSettings(); });
                        }
                    }
                    return true;
                }
                break;
            default:
                break;
        }
    }
    // The first paint of a sheet: the moment a user first sees the project (start-up measurements look for
    // this line, written at the default log level so that every run's log holds it).
    if (AEvent->type() == QEvent::Paint && !FPanels->SheetPainted && FModel.Sheet() != nullptr) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(FViewer->Widget());
            area && AWatched == area->viewport()) {
            // Set before the message is queued, so that later paints do not write the line again.
            FPanels->SheetPainted = true;
            // After this paint, as the event loop goes on.
            QMetaObject::invokeMethod(
                this, [] { WriteLog(QStringLiteral("TmainView.FirstSheetPaint()"), 1); },
                Qt::QueuedConnection);
        }
    }
    if (AEvent->type() == QEvent::Resize && AWatched->isWidgetType()) {
        // The resize event comes when the widget already has its new size, so the layout reads the
        // right values.
        LayoutPanels();
        // Only the canvas's own size affects how the sheet is shown; a resize of the pages panels
        // needs just the layout.
        if (AWatched == FViewer->Widget()) {
            SetupSheetView();
        }
    }
    return QMainWindow::eventFilter(AWatched, AEvent);
}

}  // namespace brv
