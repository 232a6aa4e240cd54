// The related-products page: a place for tiles of products related to the order, and the tile itself. The
// page only moves the checkout; nothing fills it with tiles.
#pragma once

#include "checkout/CustomOrder.View.h"

#include <QImage>

#include <vector>

class QLabel;

namespace brv {

namespace OrderRelatedProductsView {

// A tile of one related product, 285 x 310 pixels: picture, title and text, drawn darker while the mouse is
// over it.
class TCustomControl : public QWidget {
    Q_OBJECT

public:
    explicit TCustomControl(QWidget* AParent = nullptr);

    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& AValue) { FTitle = AValue; }
    const QString& Text() const { return FText; }
    void SetText(const QString& AValue) { FText = AValue; }
    // A copy of the picture.
    void SetImage(const QImage& AValue) { FImage = AValue; }
    bool IsOver() const { return FIsOver; }
    // A change repaints the tile at once.
    void SetIsOver(bool AValue);

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QString FTitle;
    QString FText;
    QImage FImage;
    bool FIsOver = false;
};

}  // namespace OrderRelatedProductsView

class TOrderRelatedProductsView : public TOrderStepForm {
    Q_OBJECT

public:
    explicit TOrderRelatedProductsView(QWidget* AParent = nullptr);

    void OkBtnClick() { GoNext(); }
    void CancelBtnClick() { GoPrevious(); }
    void ItemMouseEnter(OrderRelatedProductsView::TCustomControl* ASender) { ASender->SetIsOver(true); }
    void ItemMouseLeave(OrderRelatedProductsView::TCustomControl* ASender) { ASender->SetIsOver(false); }
    QWidget* Frame() const { return FFrame.get(); }

private:
    QLabel* FInfoLbl;
    // Owned by the page and never shown.
    std::unique_ptr<QWidget> FFrame;
    std::vector<OrderRelatedProductsView::TCustomControl*> FItems;
};

}  // namespace brv
