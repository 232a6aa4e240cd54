// The send page of the online checkout, its completion page and the question that offers an unsent batch.
//
// TOrderSendView sends every batch waiting for this checkout: the one to resume (the checkout's BatchFile),
// then a fresh "000000.b00" of the renderer, one sender (TZuvoSender) after the other, showing the picture
// being sent, a sheet counter and the total progress; when nothing is left it moves on. A refused picture is
// retried by the sender; meanwhile Cancel stops it and the batch keeps its step for a later resumption.
//
// TOrderTerminatedView confirms the order with its envelope number; "Finalizar" ends the checkout. Once it
// has shown, the records that the lab received the orders sent are done with: an order whose completion page
// a cut kept from showing is told at the next start instead (TPendingBatches::ReportReceived).
// TQueryResumeSendDlg asks whether to resume an unsent batch (Yes), leave it (No) or delete it.
//
// Main thread only.
#pragma once

#include "checkout/CustomOrder.View.h"
#include "skin/SkinForm.h"

#include <QPointer>

class QLabel;
class QProgressBar;

namespace brv {

class TThread;
class TZuvoFrame;
class TZuvoSender;

class TOrderSendView : public TOrderStepForm {
    Q_OBJECT

public:
    explicit TOrderSendView(QWidget* AParent = nullptr);
    ~TOrderSendView() override;

    void SetOrder(TOrder* AOrder) override;
    QString EnvelopeNumber() const override { return FEnvelopeNumber; }
    void FormShow() override;

    // Sets up each sender before it starts (tests shorten its time-outs).
    std::function<void(TZuvoSender&)> OnSenderCreated;
    bool Running() const { return FThread != nullptr; }
    QLabel* ImageLabel() const { return FImageLabel; }
    QLabel* ProgressLabel() const { return FProgressLabel; }
    QProgressBar* ProgressBar() const { return FProgressBar; }
    QLabel* Image() const { return FImage; }
    const TNavPanel& Nav() const { return FNav; }
    // The last refusal the sender reported, shown while it waits to try again.
    QLabel* ErrorLabel() const { return FErrorLabel; }

    // Forgets the records of the orders this page sent whole (ZuvoSender.h): the completion page does, once
    // it tells the customer.
    void ForgetSentOrders();

    // Draws the picture fitted into the image area inside a frame with a soft shadow.
    void ShowPicture(const QString& AFileName);
    // The progress in percent of ASent bytes of ATotal (0 when there is nothing to send).
    static int Percent(int64_t ASent, int64_t ATotal);
    // The page's heading at APercent of the batch sent: sending, or sent once all of it is.
    static QString SendingText(int APercent);

protected:
    bool event(QEvent* AEvent) override;

private:
    // The batch to send next: the checkout's BatchFile when it exists, else a fresh "000000.b00"; empty when
    // there is none.
    QString PrepareSender();
    void SendNext();
    void CancelBtnClick();
    void OnSenderFrame(TZuvoSender& ASender, TZuvoFrame* AFrame);
    void OnSenderError(const QString& AText);
    void OnSenderTerminate(TThread* ASender);

    QString FEnvelopeNumber;
    QStringList FSentRecords;
    TZuvoSender* FThread = nullptr;
    bool FCancel = false;
    QLabel* FImage;
    QLabel* FLabel1;
    QLabel* FImageLabel;
    QLabel* FProgressLabel;
    QLabel* FErrorLabel;
    QProgressBar* FProgressBar;
    TNavPanel FNav;
};

class TOrderTerminatedView : public TOrderStepForm {
    Q_OBJECT

public:
    explicit TOrderTerminatedView(QWidget* AParent = nullptr);
    ~TOrderTerminatedView() override;

    QString EnvelopeNumber() const override { return FEnvelopeNumber; }
    void SetEnvelopeNumber(const QString& AValue) override { FEnvelopeNumber = AValue; }
    void FormShow() override;
    // After the send the order is at the lab: Escape ends the checkout as "Finalizar" does.
    bool Escape() override;
    void OkBtnClick();
    QLabel* Label1() const { return FLabel1; }
    QLabel* Label3() const { return FLabel3; }
    QLabel* Image() const { return FImage; }
    const TNavPanel& Nav() const { return FNav; }

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    // The customer has been told of the orders the send recorded as received: their records go.
    void ForgetSentOrders();

    QString FEnvelopeNumber;
    QLabel* FImage;
    QLabel* FLabel1;
    QLabel* FLabel3;
    TNavPanel FNav;
    bool FActivated = false;
};

class TQueryResumeSendDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TQueryResumeSendDlg(QWidget* AParent = nullptr);
    void SetEnvelopeNumber(const QString& AValue);
    const QString& EnvelopeNumber() const { return FEnvelopeNumber; }
    QLabel* Info() const { return FInfo; }
    QPushButton* YesBtn() const { return FYesBtn; }
    QPushButton* NoBtn() const { return FNoBtn; }
    QPushButton* CancelBtn() const { return FCancelBtn; }

private:
    QString FEnvelopeNumber;
    QLabel* FInfo;
    QPushButton* FYesBtn;
    QPushButton* FNoBtn;
    QPushButton* FCancelBtn;
};

}  // namespace brv
