// What the wizard's step pages share: the red top panel with the logo, "Abrir proyecto" and "Ayuda"; the menu
// of the six product families; the navigation panel with "Anterior", "Precios", "Videotutoriales" and
// "Siguiente"; the first-show preparation; the default handlers of those buttons; and the layout of a page
// with a list at the left and a frame at the right.
//
// A page never moves the wizard itself: it writes its choice into the host and asks the host to go on or
// back (IAssistantHost). What a page decides lives in a plain model class beside it; the page wires its
// controls to the model. Main thread only.
#pragma once

#include "rtl/Types.h"
#include "wizard/Assistant.Host.h"
#include "wizard/frames/Assistant.Frames.Layout.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace brv {

class TAssistantGridFrame;
class TCategoryListBox;
class TCustomEntity;

// Runs a handler of the user interface: an exception it raises goes to the application's handler (which
// shows it) and never into Qt's event loop.
void Guarded(const std::function<void()>& AHandler);

// ---------------------------------------------------------------------------------------------------------
// Rows of the list at the left

struct TListRow {
    QString Text;
    int Level = 0;
    TCustomEntity* Data = nullptr;
    friend bool operator==(const TListRow&, const TListRow&) = default;
};
using TListRows = std::vector<TListRow>;

// Empties the list and adds the rows (flags 0), between BeginUpdate and EndUpdate; nothing is selected
// afterwards and the list repaints.
void FillList(TCategoryListBox& AList, const TListRows& ARows);
// Appends the rows of a catalogue tree: the child nodes of ARoot and theirs, depth first, each at its depth
// below ARoot (0 for a child of ARoot). A node that AAccept refuses is left out with all below it. A row's text
// is the node's display text or, for a node without members and without text, ALeafText of the node.
void AddTreeRows(TListRows& ARows, TNode* ARoot, const std::function<bool(TNode*)>& AAccept,
                 const std::function<QString(TNode*)>& ALeafText);
// Shows the page's current choice, the one the host wrote into it (the product frame's, or the one made on
// an earlier visit): the first row of the list and the first tile whose object AIsChosen accepts are
// selected; nothing is where nothing is chosen. Nothing is chosen or reported by it.
void ShowChoice(TCategoryListBox& AList, TAssistantGridFrame& AGrid,
                const std::function<bool(TCustomEntity*)>& AIsChosen);
// The list of the list pages: at (20, 137), 420 wide, APageHeight - 212 high, rows of 35 pixels, "Open Sans"
// of 16 pixels in grey.
TCategoryListBox* CreateCategoryList(QWidget* APage);

// ---------------------------------------------------------------------------------------------------------
// Layout of a page with a list and a frame

// The design of such a page: below the smallest large size the whole block of 1235 x 670 is scaled into the
// room between the top band and the navigation panel; from it on, the frame grows with the page.
struct TListPageDesign {
    int LargeWidth = 1235;
    int LargeHeight = 848;
    int SmallTop = 120;     // the small block lies in (0, SmallTop) to (W, H - SmallBottom)
    int SmallBottom = 58;
    int PictureBottom = 503;  // the frame's picture is fitted into (0, 0, W - 454, H - PictureBottom)
    int BlockTop = 140;       // the large block lies in (20, BlockTop) to (W - 20, H - BlockBottom)
    int BlockBottom = 78;
    TFitRounding Rounding = TFitRounding::MulDiv;
};
// The step pages' design; the product page fits with halves to even.
TListPageDesign CatalogPageDesign(bool AProductPage = false);
// The style page's design (no family menu).
TListPageDesign StylePageDesign();

struct TListPageGeometry {
    bool Small = false;
    TRect List;
    int ListFontHeight = -16;
    int ListRowHeight = 35;
    TRect Frame;
};
TListPageGeometry ListPageLayout(int AWidth, int AHeight, const TListPageDesign& ADesign);
// Places the list (with its font and row height) and the frame, when there is one, of APage by ADesign.
void LayOutListPage(const QWidget& APage, TCategoryListBox& AList, QWidget* AFrame, const TListPageDesign& ADesign);

// ---------------------------------------------------------------------------------------------------------
// The page

class TCatalogStepPage : public QWidget {
    Q_OBJECT

public:
    // The panels a page has.
    enum : int { spMenu = 1, spNav = 2 };
    // The six product families: node ID, button name and caption.
    struct TFamily {
        int NodeID;
        const char* ButtonName;
        QString Caption;
    };
    static const std::array<TFamily, 6>& Families();

    // AName is the form's name; ACaption the window title the host takes over.
    TCatalogStepPage(IAssistantHost& AHost, const QString& AName, const QString& ACaption, int APanels,
                     QWidget* AParent = nullptr);

    IAssistantHost& Host() const { return FHost; }
    bool Activated() const { return FActivated; }

    QWidget* TopPanel() const { return FTopPanel; }
    QLabel* Logo() const { return FLogo; }
    QPushButton* OpenProjectButton() const { return FOpenProjectButton; }
    QPushButton* HelpButton() const { return FHelpButton; }
    QWidget* MenuPanel() const { return FMenuPanel; }
    const std::vector<QPushButton*>& MenuButtons() const { return FMenuButtons; }
    QWidget* NavPanel() const { return FNavPanel; }
    QPushButton* PreviousButton() const { return FPreviousButton; }
    QPushButton* PricesButton() const { return FPricesButton; }
    QPushButton* VideotutorialButton() const { return FVideotutorialButton; }
    QPushButton* NextButton() const { return FNextButton; }

    // The handlers of the common buttons; pages change those that do something else.
    virtual void NextButtonClick() {}
    virtual void PreviousButtonClick();
    virtual void PricesButtonClick();
    virtual void HelpButtonClick();
    // Pages without video help leave it doing nothing.
    virtual void VideotutorialButtonClick();
    virtual void OpenProjectButtonClick();
    // A family button: its node becomes the host's root and the product page opens on it.
    virtual void MenuButtonClick(int ANodeID);
    // Shows or hides the buttons as the page's choice allows.
    virtual void UpdateButtons() {}

    // Runs the show as the host does when it shows the page (also for a page that is not on screen).
    void ShowPage();

protected:
    // On every show, after the first-show preparation.
    virtual void FormShow() {}
    // On every resize, after the two button groups are centred.
    virtual void FormResize() {}
    // Cuts the glyphs of the buttons from the skin's glyph sheet.
    void LoadGlyphs();
    // The first show: the skin, the glyphs, the buttons.
    void Prepare();
    // Whether the video tutorials address is set (the help buttons are shown only then on most pages).
    static bool HasVideoTutorials();

    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

    IAssistantHost& FHost;
    bool FActivated = false;
    bool FVideoHandler = true;

private:
    void CenterButtonGroups();

    QWidget* FTopPanel;
    QLabel* FLogo;
    QPushButton* FOpenProjectButton;
    QPushButton* FHelpButton;
    QWidget* FMenuPanel = nullptr;
    std::vector<QPushButton*> FMenuButtons;
    QWidget* FNavPanel = nullptr;
    QPushButton* FPreviousButton = nullptr;
    QPushButton* FPricesButton = nullptr;
    QPushButton* FVideotutorialButton = nullptr;
    QPushButton* FNextButton = nullptr;
};

// The skin data name of a panel or button, which the style sheet styles; setting it again applies the skin.
void SetSkinData(QWidget* AWidget, const QString& AName);
QString SkinData(const QWidget* AWidget);
// Moves APanel so that its centre is the centre of the room between the page's top panel and its navigation
// panel (the page's bottom without one).
void CenterContentPanel(const TCatalogStepPage& APage, QWidget& APanel);

}  // namespace brv
