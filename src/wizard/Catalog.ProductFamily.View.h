// The first step of the new-project wizard: the six product families as large picture panels with a title
// and a short text, repeated as the family menu. A click on a family (its panel, picture, labels or menu
// button) writes the family's catalogue node into the host's root and asks the host to go on.
#pragma once

#include "wizard/Catalog.StepPage.h"

#include <array>

namespace brv {

class TNode;

// Where the family page puts its six panels and their labels in a client area of AWidth x AHeight: a block
// of 1660 x 880 scaled (both ways alike) into the page below a band of 120 pixels. Label rectangles are
// relative to their panel.
struct TFamilyLayout {
    int BlockWidth = 0;
    int BlockHeight = 0;
    std::array<TRect, 6> Panels;  // albums, prints, digital printing, gifts, calendars, wall decoration
    std::array<TRect, 6> Titles;
    std::array<TRect, 6> Texts;
    std::array<int, 6> TitleFonts{};
    std::array<int, 6> TextFonts{};
};
TFamilyLayout FamilyLayout(int AWidth, int AHeight);

class TCatalogProductFamilyView : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TCatalogProductFamilyView(IAssistantHost& AHost, QWidget* AParent = nullptr);

    void SetRoot(TNode* AValue) {
        if (AValue != FRoot) {
            FRoot = AValue;
        }
    }
    TNode* Root() const { return FRoot; }

    // A family's panel with its picture and labels.
    struct TFamilyPanel {
        int NodeID = 0;
        QWidget* Panel = nullptr;
        class QLabel* Image = nullptr;
        class QLabel* Title = nullptr;
        class QLabel* Text = nullptr;
    };
    const std::array<TFamilyPanel, 6>& Panels() const { return FPanels; }
    QWidget* Current() const { return FCurrent; }

    // A click on a family: its node becomes the host's root and the host goes on; an absent node does
    // nothing.
    void FamilyClick(int ANodeID);
    void MenuButtonClick(int ANodeID) override { FamilyClick(ANodeID); }
    // The mouse entered a family's panel or one of its controls; left one, with the mouse now at AMouse in
    // the page's client coordinates.
    void PanelMouseEnter(QWidget* ASender);
    void PanelMouseLeave(QWidget* ASender, const QPoint& AMouse);

protected:
    void FormShow() override;
    void FormResize() override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QWidget* FamilyPanelOf(QWidget* ASender) const;
    void HighlightOff(QWidget* APanel);

    TNode* FRoot = nullptr;
    QWidget* FCurrent = nullptr;
    QString FCurrentPanelStyle;
    std::array<TFamilyPanel, 6> FPanels;
};

}  // namespace brv
