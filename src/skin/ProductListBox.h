// TCategoryListBox: a drill-down list of a category tree. Rows are added in tree order with their level;
// the list shows only the path to the current choice: with nothing chosen the top level; a chosen row with
// sub-rows shows its ancestors, itself and its direct sub-rows; a chosen leaf shows its ancestors, itself
// and its siblings. Clicking an open ancestor goes back up. Rows are grey bars by level, with an arrow for
// rows that have sub-rows and up to six flag dots. Main thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>



namespace brv {

class TCategoryListBox : public QWidget {
    Q_OBJECT

public:
    struct TItem {
        QString Text;
        int Category = 0;
        void* Data = nullptr;
        TItem* Parent = nullptr;  // computed: the nearest earlier row of a smaller level
        int Count = 0;            // computed: the rows of its subtree below it
        QRect BoundsRect;         // where it was last painted
        int Flags = 0;            // bits 0 to 5: flag dots
    };
    using TChangeEvent = std::function<void(QObject* ASender, void* AData)>;

    // Loads the arrow sheet "skin/Resources/Lisbox.bmp" of the install folder; raises EFOpenError when it
    // cannot be read.
    explicit TCategoryListBox(QWidget* AParent = nullptr);
    ~TCategoryListBox() override;

    const std::vector<std::unique_ptr<TItem>>& Items() const { return FItems; }
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int AValue) { FItemHeight = AValue; }
    int ItemIndex() const { return FItemIndex; }
    // Repaints when the value changes; fires no event.
    void SetItemIndex(int AValue);
    TChangeEvent OnChage;

    void AddItem(const QString& AText, int ACategory, void* AData, int AFlags = 0);
    void Clear();
    void BeginUpdate() { ++FLockCount; }
    void EndUpdate() { --FLockCount; }
    void ScrollBy(int) {}
    // Repaints unless an update is running.
    void Invalidate();

    // Parent and Count of every row (done before each paint).
    void RecalcItems();
    // The indexes of the rows shown, top to bottom.
    std::vector<int> ShownItems();
    // The index of the painted row at the point, or -1.
    int ItemAt(const QPoint& APoint) const;
    // What a press on the row AHit (an index of Items) does.
    void ClickItem(int AHit);

    QScrollBar* ScrollBar() const { return FScrollBar; }
    int ScrollMaximum() const { return FScrollMax; }
    int ScrollPage() const { return FScrollPage; }
    const QImage& Buffer() const { return FBuffer; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void moveEvent(QMoveEvent* AEvent) override;
    bool event(QEvent* AEvent) override;

private:
    int Subtree(int AIndex);
    void DrawItem(QPainter& APainter, const TItem& AItem, const QRect& ARect, bool AHot);
    void PlaceScrollBar();
    void UpdateScrollBar();

    std::vector<std::unique_ptr<TItem>> FItems;
    std::vector<TItem*> FList;
    int FItemHeight = 35;
    int FItemIndex = -1;
    int FItemOver = -1;
    bool FRecalcItems = true;
    QPoint FMousePos{-1, -1};
    QPointer<QScrollBar> FScrollBar;
    int FScrollMax = 0;
    int FScrollPage = 0;
    QImage FResources;
    int FLockCount = 0;
    QImage FBuffer;
};

}  // namespace brv
