/*
 * Shows one catalogue node in detail: a paged picture with page dots over it and an HTML
 * description below. A node set on the frame goes to the model, which works out the description
 * and picture list; the frame then loads the current picture from its file and hands the text to
 * the HTML control. A click on the picture or a release on the dots changes the model's index and
 * loads the picture again. The layout has to be set before a picture is loaded, because loading
 * fits the picture to the control's current size and places the dots by the result.
 */
#include "wizard/frames/Assistant.Frames.Item.h"

#include "catalog/Entities.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"
#include "wizard/frames/Assistant.Frames.Catalogue.h"
#include "wizard/frames/Assistant.Frames.Grid.h"
#include "wizard/frames/Assistant.Frames.Layout.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace brv {

// ---------------------------------------------------------------------------------------------------------
// Page dots

int NivoIndexAt(int AX, int ANumberOfItems) {
    // With dots 22 pixels apart, x 30 gives 19 / 22 = 0.86 and so dot 1; x 22 gives exactly 0.5,
    // which rounds to the even 0.
    const int index = static_cast<int>(Round((AX - 11) / 22.0));
    // The inner max keeps the upper bound at 0 when there are no items, since std::clamp needs a
    // range that is not reversed.
    return std::clamp(index, 0, std::max(0, ANumberOfItems - 1));
}

TNivoControl::TNivoControl(QWidget* AParent) : QWidget(AParent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setCursor(Qt::PointingHandCursor);
    TFileResource* picture = GetFileResource(48283);
    FPicture = LoadCataloguePicture(picture->FileName());
}

void TNivoControl::SetNumberOfItems(int AValue) {
    FNumberOfItems = AValue;
    update();
}

void TNivoControl::SetSelectedItem(int AValue) {
    if (AValue != FSelectedItem) {
        FSelectedItem = AValue;
        update();
    }
}

// The selection is stored before OnChange fires because the handler reads it back through
// SelectedItem().
void TNivoControl::ReleaseAt(int AX) {
    SetSelectedItem(NivoIndexAt(AX, FNumberOfItems));
    if (OnChange) {
        OnChange(this);
    }
}

void TNivoControl::mouseReleaseEvent(QMouseEvent* AEvent) {
    QWidget::mouseReleaseEvent(AEvent);
    ReleaseAt(AEvent->position().toPoint().x());
}

void TNivoControl::paintEvent(QPaintEvent*) {
    if (FNumberOfItems == 0 || FPicture.isNull()) {
        return;
    }
    QPainter painter(this);
    for (int i = 0; i < FNumberOfItems; ++i) {
        // The selected dot is drawn 22 pixels higher, so the highlighted lower part of the picture
        // comes into view. For the other dots the widget's own height has to cut that part off;
        // the item frame makes the control 20 pixels high.
        painter.drawImage(QPoint(i * FPicture.width(), i == FSelectedItem ? -22 : 0), FPicture);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Shared controls

TPictureControl::TPictureControl(QWidget* AParent) : QWidget(AParent) {}

void TPictureControl::SetPicture(const QImage& AValue) {
    FPicture = AValue;
    update();
}

void TPictureControl::paintEvent(QPaintEvent*) {
    if (FPicture.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target is worked out at each paint from the current size, so the stored picture is never
    // altered by a resize.
    const TRect target = PictureRect(TRect(0, 0, width(), height()), FPicture.size());
    painter.drawImage(ToQRect(target), FPicture);
}

void TPictureControl::mouseReleaseEvent(QMouseEvent* AEvent) {
    // Qt sends the release to the widget that took the press, even when the mouse has left it; the
    // rect test lets the user cancel a click by dragging away.
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()) && OnClick) {
        OnClick();
    }
}

THTMLStaticText::THTMLStaticText(QWidget* AParent) : QTextBrowser(AParent) {
    setFrameShape(QFrame::NoFrame);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextInteractionFlags(Qt::NoTextInteraction);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
    document()->setDocumentMargin(0);
}

QVariant THTMLStaticText::loadResource(int AType, const QUrl& AName) {
    // Catalogue HTML comes from outside: nothing it names is read, only an inline "data:" picture is drawn.
    // An empty answer is not enough: the document would then read a local file itself, and a picture that
    // cannot be made from the answer is read from its name. A named picture becomes a transparent pixel.
    if (AName.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        // An invalid variant leaves the decoding of the inline data to QTextDocument.
        return QVariant();
    }
    if (AType == QTextDocument::ImageResource) {
        QImage nothing(1, 1, QImage::Format_ARGB32);
        nothing.fill(Qt::transparent);
        return nothing;
    }
    return QVariant(QByteArray());
}

void THTMLStaticText::SetHTMLText(const QString& AHTML) {
    FHTML = AHTML;
    Refresh();
}

void THTMLStaticText::SetTextFont(const QString& AFamily, int APixelHeight, const QColor& AColor,
                                  int ALineSpacing) {
    QFont font(AFamily);
    // QFont accepts only pixel sizes above zero, and a very small frame can scale the height down
    // to 0.
    font.setPixelSize(std::max(1, APixelHeight));
    setFont(font);
    document()->setDefaultFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, AColor);
    setPalette(palette);
    setTextColor(AColor);
    FLineSpacing = ALineSpacing;
    Refresh();
}

// setHtml builds a new document content and drops earlier block formats, so the line spacing has
// to be merged in again after each call. Merging changes the line height alone and keeps the
// alignment and margins that the HTML sets.
void THTMLStaticText::Refresh() {
    setHtml(FHTML);
    if (FLineSpacing > 0) {
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLineHeight(FLineSpacing, QTextBlockFormat::LineDistanceHeight);
        cursor.mergeBlockFormat(format);
    }
}

QImage LoadFittedPicture(const QString& AFileName, int AWidth, int AHeight) {
    QImage picture = LoadCataloguePicture(AFileName);
    // The strip is painted before scaling, so its 4 pixels are source pixels: fitted into 781 x
    // 345 the factor is about 0.93 and the strip shrinks with the picture. A null picture has size
    // 0 x 0 and never gets a painter.
    if (picture.width() == 567 && picture.height() == 372) {
        QPainter painter(&picture);
        painter.fillRect(QRect(0, 0, 4, picture.height()), Qt::white);
    }
    if (picture.isNull() || AWidth <= 0 || AHeight <= 0) {
        return picture;
    }
    return picture.scaled(AWidth, AHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Fits by width first and falls back to the height when the result is too tall. For bounds of 781
// x 345 and a picture of 567 x 372, the full width would need a height of 512, so the height
// becomes 345, the width 526 and the left margin 255 / 2 = 127.
TRect PictureRect(const TRect& ABounds, const QSize& APictureSize) {
    if (APictureSize.width() <= 0 || APictureSize.height() <= 0) {
        return ABounds;
    }
    int width = ABounds.Width();
    int height =
        static_cast<int>(Round(static_cast<double>(width) * APictureSize.height() / APictureSize.width()));
    if (height > ABounds.Height()) {
        height = ABounds.Height();
        width = static_cast<int>(
            Round(static_cast<double>(height) * APictureSize.width() / APictureSize.height()));
    }
    const int left = ABounds.Left + (ABounds.Width() - width) / 2;
    const int top = ABounds.Top + (ABounds.Height() - height) / 2;
    return TRect(TPoint(left, top), width, height);
}

// ---------------------------------------------------------------------------------------------------------
// The item frame's model

bool TItemFrameModel::SetNode(TNode* AValue) {
    // Nodes are compared by address, so setting the same node again does not read its attributes
    // anew.
    if (AValue == FNode) {
        return false;
    }
    FNode = AValue;
    FDescription.clear();
    FImages.clear();
    FIndex = 0;
    if (AValue == nullptr) {
        return true;
    }
    if (AValue->HasAttribute(QStringLiteral("text"))) {
        FDescription = GetResourceString(AValue->ReadAttributeInteger(QStringLiteral("text"), 0));
    }
    TCustomEntity* entity = CatalogueManager->Find<TProduct>(NodeInteger(AValue, QStringLiteral("Product")));
    // The flag is read only here, so it has to be set before the node; changing it later does not
    // affect the node already shown.
    if (entity == nullptr && !FStyleTree) {
        entity = CatalogueManager->Find<TProductCover>(NodeInteger(AValue, QStringLiteral("Cover")));
    }
    // A cover's own description is only a fallback for a node whose "text" gave nothing; a product
    // found above supplies pictures but no text here.
    if (auto* cover = dynamic_cast<TProductCover*>(entity); cover != nullptr && FDescription.isEmpty()) {
        FDescription = cover->Description();
    }
    // The node's own pictures take precedence; those of the product or cover are asked for only
    // when the node has none.
    FImages = EntityPictures(AValue, eifFrame);
    if (FImages.empty() && entity != nullptr) {
        FImages = EntityPictures(entity, eifFrame);
    }
    // Runs last, so it receives what the node and its entity have already supplied.
    FillFromAssistantPage(AValue, FImages, FDescription);
    return true;
}

void TItemFrameModel::NextImage() {
    // With three pictures the index runs 0, 1, 2, 0; with none it stays 0.
    FIndex = FIndex + 1 >= static_cast<int>(FImages.size()) ? 0 : FIndex + 1;
}

void TItemFrameModel::SelectImage(int AIndex) {
    FIndex = std::clamp(AIndex, 0, std::max(0, static_cast<int>(FImages.size()) - 1));
}

// ---------------------------------------------------------------------------------------------------------
// The item frame

TReferenceLayout ItemFrameLayout(int AWidth, int AHeight) {
    TReferenceLayout layout;
    // Both sides must reach the design size, so a frame of 1000 x 500 takes the small layout.
    if (AWidth >= 781 && AHeight >= 630) {
        layout.Large = true;
        // The 285 pixels kept free are the 7 pixel gap plus the 278 of the description. At the
        // minimum height of 630 this leaves exactly the design's 345 for the picture.
        layout.Picture = FitRect(TRect(0, 0, 781, 345), TRect(0, 0, AWidth, AHeight - 285), 2);
        layout.Description =
            TRect(TPoint(layout.Picture.Left, layout.Picture.Bottom + 7), layout.Picture.Width(), 278);
        layout.ScaleX = layout.Picture.Width() / 781.0;
        // The height of 630 is the whole design: 345 + 7 + 278.
        layout.Fitted =
            TRect(layout.Picture.Left, layout.Picture.Top, layout.Picture.Right, layout.Picture.Top + 630);
        return layout;
    }
    layout.Fitted = FitRect(TRect(0, 0, 781, 630), TRect(0, 0, AWidth, AHeight), 1);
    const TDesignMap map = TDesignMap::Onto(layout.Fitted, 781, 630);
    layout.ScaleX = map.ScaleX;
    layout.ScaleY = map.ScaleY;
    layout.Picture = map.Map(0, 0, 781, 345);
    layout.Description = map.Map(0, 352, 781, 278);
    // Font heights are negative here and truncated towards zero: a scale of 0.8 gives -11.2 and so
    // -11. RealignControls turns the sign round for SetTextFont.
    layout.FontHeight = static_cast<int>(Trunc(-14 * map.ScaleY));
    return layout;
}

TAssistantItemFrame::TAssistantItemFrame(QWidget* AParent)
    : QWidget(AParent),
      FImage(new TPictureControl(this)),
      FDescriptionText(new THTMLStaticText(this)),
      FNivoControl(new TNivoControl(this)) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    FImage->setObjectName(QStringLiteral("Image"));
    FImage->setCursor(Qt::PointingHandCursor);
    FImage->OnClick = [this] { ImageClick(); };
    FDescriptionText->setObjectName(QStringLiteral("DescriptionText"));
    FDescriptionText->SetTextFont(QStringLiteral("Open Sans"), 14, QColor(102, 102, 102), 3);
    FNivoControl->setObjectName(QStringLiteral("NivoControl"));
    FNivoControl->setGeometry(0, 0, 22, 20);
    FNivoControl->SetNumberOfItems(1);
    FNivoControl->OnChange = [this](TNivoControl*) { NivoControlChange(); };
    RealignControls();
}

void TAssistantItemFrame::SetNode(TNode* AValue) {
    // For a null node the model is already cleared at this point, but the controls are left as
    // they are.
    if (!FModel.SetNode(AValue) || AValue == nullptr) {
        return;
    }
    LoadControls();
}

void TAssistantItemFrame::LoadControls() {
    const int count = static_cast<int>(FModel.Images().size());
    FNivoControl->setVisible(count > 1);
    if (count > 1) {
        // The width has to be set before ShowImage, because LoadImage places the dots by their
        // right edge.
        FNivoControl->resize(20 * count, FNivoControl->height());
        FNivoControl->SetNumberOfItems(count);
    }
    ShowImage();
    FDescriptionText->SetHTMLText(FModel.Description());
}

void TAssistantItemFrame::ShowImage() {
    if (!FModel.Images().empty()) {
        LoadImage(FModel.Images()[static_cast<size_t>(FModel.Index())]->FileName());
        return;
    }
    // The size is at least 1 x 1 because a QImage with a zero side is null and could not be
    // filled.
    QImage blank(std::max(1, FImage->width()), std::max(1, FImage->height()), QImage::Format_RGB32);
    blank.fill(Qt::white);
    FImage->SetPicture(blank);
}

void TAssistantItemFrame::LoadImage(const QString& AFileName) {
    ++FLoadCount;
    FImage->SetPicture(LoadFittedPicture(AFileName, FImage->width(), FImage->height()));
    const TRect area = GetImageRect();
    // The dots sit 20 pixels inside the visible picture's corner, not the control's. With a right
    // edge of 653, a bottom of 345 and two dots (40 x 20), they move to 593, 305.
    FNivoControl->move(area.Right - 20 - FNivoControl->width(), area.Bottom - 20 - FNivoControl->height());
    FNivoControl->raise();
    FNivoControl->update();
}

TRect TAssistantItemFrame::GetImageRect() const {
    // geometry() is in the frame's coordinates, which the dots share as a sibling of the picture
    // control.
    return PictureRect(ToTRect(FImage->geometry()), FImage->Picture().size());
}

void TAssistantItemFrame::ImageClick() {
    FModel.NextImage();
    ShowImage();
}

void TAssistantItemFrame::NivoControlChange() {
    FModel.SelectImage(FNivoControl->SelectedItem());
    ShowImage();
}

void TAssistantItemFrame::RealignControls() {
    const TReferenceLayout layout = ItemFrameLayout(width(), height());
    FImage->setGeometry(ToQRect(layout.Picture));
    FDescriptionText->setGeometry(ToQRect(layout.Description));
    FDescriptionText->SetTextFont(QStringLiteral("Open Sans"), -layout.FontHeight, QColor(102, 102, 102), 3);
}

void TAssistantItemFrame::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    // Has to come before ShowImage, which fits the picture to the control's new size. The file is
    // read again on each resize, so a picture is never scaled from an already reduced copy.
    RealignControls();
    // Without a node the model has no pictures, and ShowImage would replace the picture still on
    // show with a white one.
    if (FModel.Node() != nullptr) {
        ShowImage();
    }
}

}  // namespace brv
