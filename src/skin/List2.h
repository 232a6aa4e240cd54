// TList3: a list of choices whose rows are drawn from a sheet of row tiles ("AssistantSelectProductListBox.bmp"
// of the install folder): the tile by the row's state, its column by a level that marks the rows before it
// as passed. Each row (TList2Item) has a caption, an optional 16 x 16 glyph, state flags and a data pointer.
// Main thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace brv {

class TList3;

class TList2Item {
public:
    enum : int { stEnabled = 1, stOverlay = 2, stSelected = 4, stEmpty = 8 };

    explicit TList2Item(TList3* AOwner) : FOwner(AOwner) {}

    int Indent() const { return FIndent; }
    void SetIndent(int AValue);
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& AValue);
    // Referenced, not owned.
    const QImage* Glyph() const { return FGlyph; }
    void SetGlyph(const QImage* AValue);
    int State() const { return FState; }
    bool Enabled() const { return FState & stEnabled; }
    void SetEnabled(bool AValue) { SetFlag(stEnabled, AValue); }
    bool Overlay() const { return FState & stOverlay; }
    void SetOverlay(bool AValue) { SetFlag(stOverlay, AValue); }
    bool Selected() const { return FState & stSelected; }
    void SetSelected(bool AValue) { SetFlag(stSelected, AValue); }
    bool Empty() const { return FState & stEmpty; }
    void SetEmpty(bool AValue) { SetFlag(stEmpty, AValue); }
    void* Data() const { return FData; }
    void SetData(void* AValue) { FData = AValue; }

private:
    void SetFlag(int AFlag, bool AValue);
    void Changed();

    TList3* FOwner;
    int FIndent = 0;
    QString FCaption;
    const QImage* FGlyph = nullptr;
    int FState = stEnabled | stEmpty;
    void* FData = nullptr;
};

class TList3 : public QWidget {
    Q_OBJECT

public:
    // Loads the tile sheet; raises EFOpenError when it cannot be read.
    explicit TList3(QWidget* AParent = nullptr);
    ~TList3() override;

    int Count() const { return int(FItems.size()); }
    TList2Item* Items(int AIndex) const { return FItems.at(size_t(AIndex)).get(); }
    TList2Item* Add();
    TList2Item* Insert(int AIndex);
    void Delete(int AIndex);

    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int AValue) { FItemHeight = AValue; }
    int ItemIndex() const { return FItemIndex; }
    // Marks that row selected and every other not.
    void SetItemIndex(int AValue);
    int Level() const { return FLevel; }
    void SetLevel(int AValue) { FLevel = AValue; }
    std::function<void()> OnClick;

    // Called by the owner after filling: a scroll bar while the rows are taller than the client area.
    void UpdateScrollBar();
    QScrollBar* ScrollBar() const { return FScrollBar; }
    int ViewY() const { return FViewY; }
    QRect ListRect() const { return FListRect; }
    // The row at a point of the control, or -1.
    int ItemAt(const QPoint& APoint) const;

    // How a row is drawn: the tile's origin on the sheet, the caption's colour, weight and left inset.
    struct TRowLook {
        QPoint Tile;
        QColor FontColor;
        bool Bold = false;
        int CaptionInset = 10;
        bool LeftGlyph = false;
    };
    TRowLook RowLook(int AIndex) const;

    void Invalidate() { update(); }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;

private:
    void CalcListRect();

    std::vector<std::unique_ptr<TList2Item>> FItems;
    int FItemHeight = 25;
    int FViewY = 0;
    int FItemIndex = -1;
    QImage FPicture;
    int FLevel = 0;
    QRect FListRect;
    QPointer<QScrollBar> FScrollBar;
};

}  // namespace brv
