// The last pages of the online checkout and the question that opens a resumed send.
//
// TOrderRenderView runs the order renderer (TZuvoRender) on the project and shows its progress under a
// picture that changes every 5 seconds; Cancel stops the renderer and returns to the bill. The offline export
// page (TOrderXMLRenderView) works the same way with the XML exporter.
//
// The workers free themselves; their handlers reach the page through a guarded pointer, so a page destroyed
// while a worker runs is never called back (it asks the worker to stop).
//
// Main thread only.
#pragma once

#include "checkout/CustomOrder.View.h"

#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

namespace brv {

class TAlbum;
class TCustomOrderRender;
class TProduct;
class TThread;

// The render page and the base of the export page: the picture animation, the progress and the worker's end.
class TCustomRenderView : public TOrderStepForm {
    Q_OBJECT

public:
    explicit TCustomRenderView(QWidget* AParent = nullptr);
    ~TCustomRenderView() override;

    void SetAlbum(TAlbum* AValue) override;
    void FormShow() override;
    // Starts the worker on the order and the album; nothing without an order.
    void Render() override;
    void CancelBtnClick();
    void OkBtnClick();

    // Makes the worker (created suspended; the page sets its handlers, lets it free itself and starts it).
    std::function<TCustomOrderRender*()> CreateWorker;
    bool Running() const { return FThread != nullptr; }
    QProgressBar* ProgressBar() const { return FProgressBar; }
    QLabel* ProgressLabel() const { return FProgressLabel; }
    QLabel* Image1() const { return FImage1; }
    QTimer* Timer1() const { return FTimer1; }
    const TNavPanel& Nav() const { return FNav; }
    int ImageIndex() const { return FIndex; }
    // The next picture of the animation.
    void ShowNextImage();

protected:
    // What follows the worker's end: the fault told in the customer's words and the checkout closed, the
    // stop the customer asked for, or the next step.
    void Failed(const std::exception_ptr& AError);
    virtual void Stopped() = 0;
    virtual void Done() = 0;

    TAlbum* FAlbum = nullptr;
    TProduct* FProduct = nullptr;

private:
    void OnRenderProgress(int AValue);
    void OnRenderTerminate(TThread* ASender);

    TCustomOrderRender* FThread = nullptr;
    bool FCancel = false;
    int FIndex = 0;
    QLabel* FImage1;
    QLabel* FProgressLabel;
    QProgressBar* FProgressBar;
    QTimer* FTimer1;
    TNavPanel FNav;
};

class TOrderRenderView : public TCustomRenderView {
    Q_OBJECT

public:
    explicit TOrderRenderView(QWidget* AParent = nullptr);

protected:
    void Stopped() override;
    void Done() override;
};

// The thin red progress bar of the render, export and send pages (0 to 100).
QProgressBar* MakeOrderProgressBar(QWidget* AParent);

// The pictures shown in turn while an order is rendered or exported (catalogue files).
extern const int RenderImages[4];

}  // namespace brv
