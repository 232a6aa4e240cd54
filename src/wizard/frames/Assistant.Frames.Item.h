// The item frame of the catalogue steps: one catalogue node in detail, its pictures paged with page dots
// and its HTML description, laid out on the reference design of 781 x 630 pixels. Also the page dots
// (TNivoControl), the picture control and the HTML text control that the product frame shares.
//
// TItemFrameModel decides what the frame shows for a node; the frame only draws it. Main thread only.
#pragma once

#include "rtl/Types.h"

#include <QImage>
#include <QTextBrowser>
#include <QWidget>

#include <functional>
#include <vector>

namespace brv {

class TCustomEntity;
class TFileResource;
class TNode;

// ---------------------------------------------------------------------------------------------------------
// Page dots

// The dot whose picture lies under a release at x AX: (AX - 11) / 22 rounded, halves to even, kept within
// 0 to ANumberOfItems - 1 (a release beyond the dots picks the nearest dot).
int NivoIndexAt(int AX, int ANumberOfItems);

class TNivoControl : public QWidget {
    Q_OBJECT

public:
    // Loads the dot picture, catalogue file 48283 (an unknown file fails the assertion): a normal dot in its
    // upper part and the highlighted dot 22 pixels lower.
    explicit TNivoControl(QWidget* AParent = nullptr);

    int NumberOfItems() const { return FNumberOfItems; }
    void SetNumberOfItems(int AValue);
    int SelectedItem() const { return FSelectedItem; }
    void SetSelectedItem(int AValue);
    // Fired on every release of the mouse over the control, also when the selection did not change.
    std::function<void(TNivoControl*)> OnChange;
    // The release at x AX, as the mouse does it.
    void ReleaseAt(int AX);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    QImage FPicture;
    int FNumberOfItems = 0;
    int FSelectedItem = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Shared controls

// A picture control: shows its picture centred, scaled down proportionally when it is larger.
class TPictureControl : public QWidget {
    Q_OBJECT

public:
    explicit TPictureControl(QWidget* AParent = nullptr);
    const QImage& Picture() const { return FPicture; }
    void SetPicture(const QImage& AValue);
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    QImage FPicture;
};

// A read-only HTML text: the catalogue's HTML shown as it stands, with links inert and no picture or other
// resource fetched from anywhere.
class THTMLStaticText : public QTextBrowser {
    Q_OBJECT

public:
    explicit THTMLStaticText(QWidget* AParent = nullptr);
    void SetHTMLText(const QString& AHTML);
    const QString& HTMLText() const { return FHTML; }
    // Pixel height of the font (positive), grey text, extra spacing between lines in pixels.
    void SetTextFont(const QString& AFamily, int APixelHeight, const QColor& AColor, int ALineSpacing);

protected:
    QVariant loadResource(int AType, const QUrl& AName) override;

private:
    void Refresh();
    QString FHTML;
    int FLineSpacing = 0;
};

// The picture read from a catalogue file and fitted into AWidth x AHeight keeping its proportions (enlarged
// or reduced); a picture of exactly 567 x 372 pixels first gets a white strip 4 pixels wide over its left
// edge. A file that cannot be read raises.
QImage LoadFittedPicture(const QString& AFileName, int AWidth, int AHeight);
// Where a picture of APictureSize shows in a control of ABounds (centred, fitted keeping its proportions);
// ABounds itself for a picture without width or height.
TRect PictureRect(const TRect& ABounds, const QSize& APictureSize);

// ---------------------------------------------------------------------------------------------------------
// The item frame

class TItemFrameModel {
public:
    // Shows a node: false when it is the node already shown (nothing changes). Without a node the state is
    // cleared but what was shown stays.
    bool SetNode(TNode* AValue);
    TNode* Node() const { return FNode; }
    const QString& Description() const { return FDescription; }
    const std::vector<TFileResource*>& Images() const { return FImages; }
    int Index() const { return FIndex; }
    // The next picture, back to the first after the last.
    void NextImage();
    // The picture the page dots chose; an index beyond the pictures is kept within them.
    void SelectImage(int AIndex);
    // In the style tree a node's "Cover" names a style, not a cover: no cover's text is shown for it.
    void SetStyleTree(bool AValue) { FStyleTree = AValue; }

private:
    bool FStyleTree = false;
    TNode* FNode = nullptr;
    QString FDescription;
    std::vector<TFileResource*> FImages;
    int FIndex = 0;
};

class TAssistantItemFrame : public QWidget {
    Q_OBJECT

public:
    explicit TAssistantItemFrame(QWidget* AParent = nullptr);

    void SetNode(TNode* AValue);
    TNode* Node() const { return FModel.Node(); }
    const TItemFrameModel& Model() const { return FModel; }
    void SetStyleTree(bool AValue) { FModel.SetStyleTree(AValue); }

    TPictureControl* Image() const { return FImage; }
    THTMLStaticText* DescriptionText() const { return FDescriptionText; }
    TNivoControl* NivoControl() const { return FNivoControl; }
    // How many pictures were read from their files, for tests of the frame's economy.
    int LoadCount() const { return FLoadCount; }

    void ImageClick();
    void NivoControlChange();

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void LoadControls();
    void ShowImage();
    void LoadImage(const QString& AFileName);
    TRect GetImageRect() const;
    void RealignControls();

    TItemFrameModel FModel;
    TPictureControl* FImage;
    THTMLStaticText* FDescriptionText;
    TNivoControl* FNivoControl;
    int FLoadCount = 0;
};

// The reference layout of the item and product frames: the design of 781 x 630 pixels fitted into a frame
// of AWidth x AHeight. Large is set when the frame is at least 781 x 630.
struct TReferenceLayout {
    bool Large = false;
    TRect Picture;         // the picture control
    TRect Description;     // the description (item frame: its area; product frame: 94 high)
    int FontHeight = -14;  // of the description
    double ScaleX = 1;     // small layout: the fitted scales; large: the picture's width / 781 and 1
    double ScaleY = 1;
    TRect Fitted;  // small layout: where the whole design lies
};
TReferenceLayout ItemFrameLayout(int AWidth, int AHeight);

}  // namespace brv
