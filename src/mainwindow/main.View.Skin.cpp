// The main window's skin and product set-up: LoadSkin (glyphs, designer commands, texts, colours and
// pictures of the skin), the border-width list, the page-number lists, the frame masks menu and the set-up
// of the canvas for the current sheet.
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.Glyphs.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.Shop.h"
#include "mainwindow/main.Skin.h"
#include "mainwindow/main.View.Panels.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Exceptions.h"
#include "skin/Skin.h"
#include "skin/SkinInterface.h"
#include "view/Album.View.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace brv {

namespace {

// A skin resource's picture, or a null image.
QImage SkinPicture(int AID) {
    // A resource of another data type counts as missing, so callers have a single case to test:
    // isNull().
    TSkinProperty* resource = SkinInterface != nullptr ? SkinInterface->LoadResourceByID(AID) : nullptr;
    const QImage* picture =
        resource != nullptr && resource->DataType() == sdtBitmap ? resource->AsBitMap() : nullptr;
    return picture != nullptr ? *picture : QImage();
}

// A picture file as a QImage of its own (the bitmap's pixels are copied before the bitmap goes).
QImage PictureOfFile(const QString& AFileName) {
    return CreateBitmapFromFile(AFileName)->ToQImage().copy();
}

// True when every pixel is fully transparent; a single pixel with alpha 1 is enough to make it
// false. An image without pixels counts as blank too. The lines are read as QRgb, so the image
// must have 32 bits per pixel.
bool IsBlank(const QImage& AImage) {
    for (int y = 0; y < AImage.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(AImage.constScanLine(y));
        for (int x = 0; x < AImage.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Gives AButton its glyph strip: the states side by side (normal, hover, pressed, disabled). A strip the
// sheet leaves blank keeps the button's text.
void SetButtonGlyph(QAbstractButton* AButton, const TButtonGlyph& AGlyph) {
    QImage strip;
    try {
        GetSkinGlyph(strip, AGlyph.Rect());
    } catch (const Exception&) {
        // Without a glyph the button stays exactly as it was, and GlyphRect is not set.
        return;
    }
    // Set before the blank test, so a button that keeps its text still records its place in the
    // sheet.
    AButton->setProperty("GlyphRect", QRect(AGlyph.Left, AGlyph.Top, AGlyph.Width, AGlyph.Height));
    if (IsBlank(strip)) {
        return;
    }
    const int width = AGlyph.StateWidth();
    auto state = [&](int AIndex) {
        // A state beyond the end of the strip falls back to the first one. With states 20 wide and
        // a strip of 60, states 0 to 2 start at 0, 20 and 40; state 3 would start at 60 and uses 0
        // instead.
        const int left = width * AIndex < strip.width() ? width * AIndex : 0;
        return QPixmap::fromImage(strip.copy(left, 0, width, strip.height()));
    };
    QIcon icon;
    icon.addPixmap(state(0), QIcon::Normal);
    // Qt has no icon modes named hover and pressed, so the hover picture goes to Active and the
    // pressed one to Selected.
    icon.addPixmap(state(1), QIcon::Active);
    icon.addPixmap(state(2), QIcon::Selected);
    icon.addPixmap(state(3), QIcon::Disabled);
    AButton->setIcon(icon);
    AButton->setIconSize(QSize(width, strip.height()));
    if (auto* tool = qobject_cast<QToolButton*>(AButton)) {
        // A tool button can hide its text by style and keep it; other buttons have no such style,
        // so their text is cleared.
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        AButton->setText(QString());
    }
}

namespace {

// Gives a new bitmap that the caller owns, or nullptr when the skin has no such picture.
std::unique_ptr<TIEBitmap> SkinBitmap(int AID) {
    const QImage picture = SkinPicture(AID);
    if (picture.isNull()) {
        return nullptr;
    }
    auto bitmap = std::make_unique<TIEBitmap>();
    ImageToIEBitmap(picture, *bitmap);
    return bitmap;
}


}  // namespace

// Can run again on an open window, for instance after a change of language, so it refreshes
// existing controls in place. The order matters: the page-number list is rebuilt before the
// current style is selected in it, and the command availability comes last, once the texts, glyphs
// and lists are in place.
void TmainView::LoadSkin() {
    // Both are read on entry, before the skin is given the window, and decide at the end whether
    // the availability is computed.
    const bool visible = isVisible();
    const bool normal = windowState() == Qt::WindowNoState;
    if (SkinInterface != nullptr) {
        SkinInterface->Load(this);
    }
    UpdatePageNumberLists();
    for (const TButtonGlyph& glyph : ButtonGlyphs()) {
        // A glyph whose button is not in the window is skipped.
        if (auto* button = Control<QAbstractButton>(QString::fromLatin1(glyph.Name))) {
            SetButtonGlyph(button, glyph);
        }
    }
    if (auto* stockers = Control<QWidget>(QStringLiteral("Stocker2SpeedButton"))) {
        stockers->setToolTip(WindowText(16493));
    }
    UpdateFlagControls();
    for (const char* name : {"GrowValue", "GrowBtn", "DecreaseBtn"}) {
        Control<QWidget>(QString::fromLatin1(name))->hide();
    }
    // This visible belongs to the menu item and hides the outer one, which keeps the window's
    // state for the test at the end.
    for (const auto& [name, visible] : DesignerItemsVisibility(EditMode)) {
        if (QAction* item = FindAction(name)) {
            item->setVisible(visible);
        }
    }
    auto* languageImage = Control<QLabel>(QStringLiteral("LanguageImage"));
    try {
        TFileResource* flag =
            CatalogueManager != nullptr ? GetLocalizedFileResource(43100, UserLanguage) : nullptr;
        // The flag is shown only if its file is already installed; loading the skin does not start
        // an installation for it. A picture that cannot be read is logged and the rest of the skin
        // still loads.
        if (flag != nullptr && !flag->InstallNeeded()) {
            languageImage->setPixmap(QPixmap::fromImage(PictureOfFile(flag->FileName())));
        }
    } catch (const Exception&) {
        WriteLogException();
    }
    if (QMenu* styles = FindMenu(QStringLiteral("PageNumberAssistantMnu"))) {
        styles->setTitle(WindowText(5974, styles->title()));
    }
    if (auto* colour = Control<QComboBox>(QStringLiteral("BorderColor"))) {
        // The two entries are renamed in place, which keeps the selected colour.
        colour->setItemText(0, WindowText(5809));
        colour->setItemText(TBorderColorBox::kCustomEntry, WindowText(5810));
    }
    RebuildBorderList();
    if (auto* viewer = qobject_cast<TAlbumViewer*>(FViewer->Widget())) {
        const int ids[4] = {9, 10, 24, 281};
        for (int i = 0; i < 4; ++i) {
            // FPanels owns the bitmaps and the canvas gets bare pointers. On a later load this
            // assignment destroys the previous bitmaps, so the setters below must follow before
            // the canvas paints again. The order of the ids is the order of use: two placeholders,
            // the trim handle, the move handle. A missing picture reaches the canvas as nullptr.
            FPanels->ViewerBitmaps[i] = SkinBitmap(ids[i]);
        }
        viewer->SetLoResBmp(1, FPanels->ViewerBitmaps[0].get());
        viewer->SetLoResBmp(2, FPanels->ViewerBitmaps[1].get());
        viewer->SetTrimBmp(FPanels->ViewerBitmaps[2].get());
        viewer->SetGadgetMoveLayerBmp(FPanels->ViewerBitmaps[3].get());
        viewer->SetStringResource(0, WindowText(5754));
        viewer->SetStringResource(1, WindowText(5755));
    }
    // The dealer's logo, else the skin's.
    ShowDealerLogo(*Control<QLabel>(QStringLiteral("Logo")));
    // The sheet navigator: no border, the skin's thumbnail frames, the page text in Verdana of 12 pixels.
    if (FSheetList != nullptr) {
        FSheetList->setFrameShape(QFrame::NoFrame);
        FSheetList->SetThumbnailFrames(SkinPicture(129), SkinPicture(130));
        QFont font(QStringLiteral("Verdana"));
        font.setPixelSize(12);
        FSheetList->setFont(font);
    }
    for (const auto& [name, language] : LanguageItems()) {
        QAction* item = FindAction(name);
        item->setCheckable(true);
        item->setChecked(UserLanguage == language);
    }
    auto* info = Control<QToolButton>(QStringLiteral("ProductInfoPDFButton"));
    SetButtonGlyph(info, ProductInfoPDFGlyph());
    // Puts the button 15 pixels from the top and right edges of the canvas: 79 is its width of 64
    // plus 15. On a canvas 1000 wide it starts at 921 and ends at 985. The position comes from the
    // width at this moment.
    info->setGeometry(FViewer->Widget()->width() - 79, 15, 64, 64);
    if (FModel.Sheet() != nullptr && FSheetList != nullptr) {
        Control<QLineEdit>(QStringLiteral("PageNumber"))
            ->setText(FSheetList->PageNumbersText(FModel.Sheet(), false));
    }
    if (FModel.Album() != nullptr) {
        auto* style = Control<QComboBox>(QStringLiteral("PageNumberStyle"));
        // UpdatePageNumberLists has refilled the box, so the sheet's style is selected again by
        // its pointer. A style that is not in the list gives -1, which leaves nothing selected.
        style->setCurrentIndex(style->findData(QVariant::fromValue<void*>(FPanels->PageNumberStyle)));
        FSheetList->FillSheetList(FSheetList->SelectedIndex());
    }
    // The side bars' tabs and captions in the new language (the spacing of the tabs with them).
    RefreshStockerTexts();
    // Clears the cfLoadSkin bit and keeps the others. The complement is computed as an int, hence
    // the cast back to 16 bits.
    FModel.SetCreationFlags(FModel.CreationFlags() & static_cast<uint16_t>(~TMainModel::cfLoadSkin));
    // Skipped only for a window that is hidden and in its normal state; a minimized or maximized
    // one gets its availability even while hidden.
    if (visible || !normal) {
        SetControlsVisibility();
    }
}

// Renames the items of the assistant menu in place but refills the two boxes. The orientation gets
// its index back here; the page-number style does not, so LoadSkin selects it afterwards.
void TmainView::UpdatePageNumberLists() {
    if (QMenu* menu = FindMenu(QStringLiteral("PageNumberAssistantMnu"))) {
        for (QAction* item : menu->actions()) {
            // An item without data also gives 0 and takes the general text. An item whose style
            // the catalogue does not have keeps its present text.
            const int id = item->data().toInt();
            auto* style = id != 0 && CatalogueManager != nullptr
                              ? CatalogueManager->Find<TPageNumberStyle>(id)
                              : nullptr;
            item->setText(id == 0            ? WindowText(5924, item->text())
                          : style != nullptr ? style->Name()
                                             : item->text());
        }
    }
    auto* styles = Control<QComboBox>(QStringLiteral("PageNumberStyle"));
    // Clearing and refilling change the current index; without the blocker that would look like a
    // choice by the user.
    const QSignalBlocker block(styles);
    styles->clear();
    if (CatalogueManager != nullptr) {
        for (TPageNumberStyle* style : CatalogueManager->List<TPageNumberStyle>()) {
            // The item holds the catalogue's own object as a void pointer, and a later findData
            // must search with the same type to match it.
            styles->addItem(style->Name(), QVariant::fromValue<void*>(style));
        }
    }
    auto* orientation = Control<QComboBox>(QStringLiteral("Orientation"));
    const QSignalBlocker blockOrientation(orientation);
    // Saved because clear() resets it. A box that had no selection gives -1 and goes back to none.
    const int index = orientation->currentIndex();
    orientation->clear();
    orientation->addItems(
        {WindowText(9107, QStringLiteral("Vertical")), WindowText(9108, QStringLiteral("Horizontal"))});
    orientation->setCurrentIndex(index);
    UpdateCaption();
}

// Refills the selector for the current product, or for none. BorderWidths and the entries keep the
// same order, and each entry also carries its width as data. The earlier selection is not
// restored, and no signal tells of the change.
void TmainView::RebuildBorderList() {
    auto* border = Control<QComboBox>(QStringLiteral("Border"));
    const QSignalBlocker block(border);
    FPanels->BorderWidths = BorderWidths(Product());
    border->clear();
    for (int width : FPanels->BorderWidths) {
        border->addItem(QIcon(QPixmap::fromImage(BorderWidthPicture(width, QColor(0xC9, 0xD1, 0xD7)))), QString(), width);
    }
    border->update();
}

// Null masks leave the menu empty. A thumbnail that cannot be read ends the build with an
// exception, which ApplyProduct catches and logs.
void TmainView::BuildFrameBoxMasksMenu(const std::vector<TFrameMask*>* AMasks) {
    QMenu* menu = FindMenu(QStringLiteral("FrameBoxMasksMnu"));
    menu->clear();
    if (AMasks == nullptr) {
        return;
    }
    // The download mark; without an installer nothing is downloaded.
    QImage mark;
    // The mark stays a null image without an installer or while its own file is not installed; the
    // thumbnails below are then drawn without it.
    TFileResource* file = ResourceInstaller != nullptr ? GetFileResource(45012) : nullptr;
    if (file != nullptr && !file->InstallNeeded()) {
        const QImage picture = PictureOfFile(file->FileName());
        if (picture.width() > 0) {
            // The mark is 8 pixels wide and keeps its proportions: a picture of 16 by 12 becomes 8
            // by 6. The width test above prevents a division by zero.
            mark = picture.scaled(8, static_cast<int>(Round(8.0 * picture.height() / picture.width())),
                                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    for (TFrameMask* mask : *AMasks) {
        QAction* item = menu->addAction(mask->GetDisplayText());
        // The item holds a bare pointer, so the menu must be rebuilt before the masks go away.
        item->setData(QVariant::fromValue<void*>(mask));
        connect(item, &QAction::triggered, this, [this, item] { FrameBoxMaskMnuClick(item); });
        TFileResource* thumbnail = mask->Thumbnail();
        // A mask without a thumbnail keeps its item, with text only.
        if (thumbnail == nullptr) {
            continue;
        }
        // A thumbnail that cannot be read raises; the items made so far stay.
        TIEBitmap bitmap;
        TImageEnIO io(&bitmap);
        if (!io.LoadFromFile(thumbnail->FileName())) {
            throw EIEImageError(io.LastError());
        }
        const QImage source = bitmap.ToQImage().convertToFormat(QImage::Format_RGB888);
        QImage picture = source.scaled(MaskThumbnailSize(source.width(), source.height()),
                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        TFileResource* content = mask->FileResource();
        // Marks the masks whose content still has to be installed, in the bottom left corner: on a
        // thumbnail 40 high, a mark of 6 starts at 34. The block ends the painter before the
        // picture is turned into an icon.
        if (!mark.isNull() && content != nullptr && content->InstallNeeded()) {
            QPainter painter(&picture);
            painter.drawImage(0, picture.height() - mark.height(), mark);
        }
        item->setIcon(QIcon(QPixmap::fromImage(picture)));
    }
}

void TmainView::FrameBoxMasksBtnClick() {
    auto* button = Control<QWidget>(QStringLiteral("FrameBoxMasksBtn"));
    // Opens the menu at the button's top right corner, converted to screen coordinates as popup
    // expects.
    FindMenu(QStringLiteral("FrameBoxMasksMnu"))->popup(button->mapToGlobal(QPoint(button->width(), 0)));
}

void TmainView::FrameBoxMaskMnuClick(QAction* AItem) {
    // Reads back the pointer that BuildFrameBoxMasksMenu stored, with the same void pointer type.
    auto* mask = static_cast<TFrameMask*>(AItem->data().value<void*>());
    Run([this, mask] { NewMaskedFrameBox(mask); });
}

// Does nothing unless there are a project, a sheet and a product, so it can be called while the
// window is still empty.
void TmainView::SetupSheetView() {
    if (FModel.Project() == nullptr || FModel.Sheet() == nullptr || Product() == nullptr) {
        return;
    }
    FViewer->SetupView();
}

}  // namespace brv
