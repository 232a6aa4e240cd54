/*
 * Implements a wizard host that writes down what a page asks for instead of carrying it out.
 * Accepted calls append one line of text to Calls in the order they come, and the setters also
 * keep the value they were given, so a page can be checked by its calls or by what it left behind.
 * The moves pass through Current first and leave no line when a page other than the current one
 * asks. No step changes and no choice is reset: a new product leaves a paper size written earlier
 * in place.
 */
#include "wizard/Assistant.Host.h"

#include "catalog/Products.h"

namespace brv {

namespace {

// Needs the complete entity type, which the header only declares. A null entity is recorded as
// "nil", so taking a choice back can be told from making one.
template <class T>
QString IDText(const T* AEntity) {
    return AEntity != nullptr ? QString::number(AEntity->ID()) : QStringLiteral("nil");
}

}  // namespace

void TRecordingAssistantHost::GoNext(QObject* ASender) {
    if (Current(ASender)) {
        Calls << QStringLiteral("GoNext");
    }
}

void TRecordingAssistantHost::GoPrevious(QObject* ASender) {
    if (Current(ASender)) {
        Calls << QStringLiteral("GoPrevious");
    }
}

// The step is written as its position in TAssistantState, counted from 0: SelectStyle gives
// "SetState 13". A step inserted in the enum changes the text of those after it.
void TRecordingAssistantHost::SetState(QObject* ASender, TAssistantState AState) {
    if (Current(ASender)) {
        Calls << QStringLiteral("SetState %1").arg(static_cast<int>(AState));
    }
}

// The commands name no page, so they are recorded whichever page is current.
void TRecordingAssistantHost::Help(int AContext) { Calls << QStringLiteral("Help %1").arg(AContext); }
void TRecordingAssistantHost::VideoTutorials() { Calls << QStringLiteral("VideoTutorials"); }
void TRecordingAssistantHost::DoOpenAlbum() { Calls << QStringLiteral("DoOpenAlbum"); }
void TRecordingAssistantHost::PriceMatrix() { Calls << QStringLiteral("PriceMatrix"); }
void TRecordingAssistantHost::PriceMatrix(TProduct* AProduct) {
    Calls << QStringLiteral("PriceMatrix %1").arg(IDText(AProduct));
}

void TRecordingAssistantHost::SetRoot(TNode* AValue) {
    Root = AValue;
    Calls << QStringLiteral("SetRoot %1").arg(IDText(AValue));
}

void TRecordingAssistantHost::SetProduct(TProduct* AValue) {
    Product = AValue;
    Calls << QStringLiteral("SetProduct %1").arg(IDText(AValue));
}

void TRecordingAssistantHost::SetPaperSize(TProductPaperSize* AValue) {
    PaperSize = AValue;
    Calls << QStringLiteral("SetPaperSize %1").arg(IDText(AValue));
}

void TRecordingAssistantHost::SetCover(TProductCover* AValue) {
    Cover = AValue;
    Calls << QStringLiteral("SetCover %1").arg(IDText(AValue));
}

void TRecordingAssistantHost::SetProductColor(TProductColor* AValue) {
    ProductColor = AValue;
    Calls << QStringLiteral("SetProductColor %1").arg(IDText(AValue));
}

void TRecordingAssistantHost::SetCanvasFrame(TProductCanvasFrame* AValue) {
    CanvasFrame = AValue;
    Calls << QStringLiteral("SetCanvasFrame %1").arg(IDText(AValue));
}

void TRecordingAssistantHost::SetFold(TLeafletFold* AValue) {
    Fold = AValue;
    Calls << QStringLiteral("SetFold %1").arg(IDText(AValue));
}

void TRecordingAssistantHost::SetOptionA(TProductOption* AValue) {
    OptionA = AValue;
    Calls << QStringLiteral("SetOptionA %1").arg(IDText(AValue));
}

void TRecordingAssistantHost::SetNumberOfPages(int AValue) {
    NumberOfPages = AValue;
    Calls << QStringLiteral("SetNumberOfPages %1").arg(AValue);
}

// An empty restriction is recorded too, as the name and a blank with nothing after it.
void TRecordingAssistantHost::SetCovers(const QString& AValue) {
    Covers = AValue;
    Calls << QStringLiteral("SetCovers %1").arg(AValue);
}

void TRecordingAssistantHost::SetColors(const QString& AValue) {
    Colors = AValue;
    Calls << QStringLiteral("SetColors %1").arg(AValue);
}

void TRecordingAssistantHost::SetCanvasFrames(const QString& AValue) {
    CanvasFrames = AValue;
    Calls << QStringLiteral("SetCanvasFrames %1").arg(AValue);
}

void TRecordingAssistantHost::SetStyles(const QString& AValue) {
    Styles = AValue;
    Calls << QStringLiteral("SetStyles %1").arg(AValue);
}

void TRecordingAssistantHost::SetStyle(TProductStyle* AValue) {
    Style = AValue;
    Calls << QStringLiteral("SetStyle %1").arg(IDText(AValue));
}

void TRecordingAssistantHost::SetAuto(bool AValue) {
    Auto = AValue;
    Calls << QStringLiteral("SetAuto %1").arg(AValue ? 1 : 0);
}

}  // namespace brv
