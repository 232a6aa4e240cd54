// Dropping onto the main window's canvas: the drop rules by item and target, photos into boxes or as new
// boxes (a file that cannot be read changes nothing and says so), a text box made a photo box when the user
// agrees, a photo on the background or, on empty area of a sheet whose background runs to the bleed, the
// pop-up's choice between background and new layer, the options browser's photo, the exchange of two
// boxes' photos, files of the file manager (text/uri-list) placed 5 mm apart as one undo point, and layout
// templates dropped onto a page or a spread.
// labels: drops layouts
#include "BrevaneVersion.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "catalog/Entities.h"
#include "catalog/Layout.h"
#include "core/StringResources.h"
#include "mainwindow/SidePanels.h"
#include "mainwindow/Stockers.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Drops.h"
#include "mainwindow/main.LayerClipboard.h"
#include "mainwindow/main.View.h"
#include "rtl/Exceptions.h"
#include "skin/SkinForm.h"
#include "skin/TaskDialogEx.h"
#include "skin/YesMessage.h"
#include "view/Album.View.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Sheet 0 is a spread 2000 x 1000 of two pages (categories 1 and 2) whose background does not run to the
// bleed; its left page holds the photo box "izquierda" (photo 400 x 300), its right page the photo box
// "derecha" (photo 200 x 100), the placeholder photo box "%BACK%" (photo 300 x 400), a text box, a locked
// photo box and the dealer logo's image box. Sheet 1 (one page of category 1) has a locked background that
// runs to the bleed, sheet 2 (one page of category 0) an unlocked one. 254 pixels per inch.
class DropsTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TmainView> Window;
    QStringList Messages;

    QString Picture(const QString& AName, int AWidth, int AHeight) {
        const QString file = Dir.filePath(AName);
        QImage image(AWidth, AHeight, QImage::Format_RGB32);
        image.fill(QColor(AWidth % 256, AHeight % 256, 90));
        EXPECT_TRUE(image.save(file));
        return file;
    }
    QString Junk(const QString& AName) {
        const QString file = Dir.filePath(AName);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("esto no es una imagen");
        return file;
    }

    void SetUp() override {
        // The question dialog's buttons read their captions from the text table.
        StringTable().SetLanguageID(3082);
        StringTable().LoadFromFile(QStringLiteral(BRV_SOURCE_DIR "/data/catalogue/strings.xml"));
        const QString name = Dir.filePath(QStringLiteral("libro.Qrv"));
        {
            TCustomAlbumStorage store(name);
            TAlbum* album = store.Album();
            album->SetPixelsPerInch(254);
            struct TSheetPlan {
                std::vector<std::pair<TRect, int>> Pages;
                bool Bleed;
            } plans[] = {{{{TRect(0, 0, 1000, 1000), 1}, {TRect(1000, 0, 2000, 1000), 2}}, false},
                         {{{TRect(0, 0, 1000, 1000), 1}}, true},
                         {{{TRect(0, 0, 1000, 1000), 0}}, true}};
            for (int s = 0; s < 3; ++s) {
                TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
                album->Sheets()->Add(sheet);
                sheet->SetWidth(s == 0 ? 2000 : 1000);
                sheet->SetHeight(1000);
                for (const auto& [bounds, category] : plans[s].Pages) {
                    TPage* page = TAlbumObject::Create<TPage>(&store);
                    sheet->Pages()->Add(page);
                    page->SetBoundRect(bounds);
                    page->SetCategory(category);
                }
                auto add = [&](TLayer* ALayer, const TRect& ABounds, const QString& AName) {
                    sheet->Layers()->Add(ALayer);
                    ALayer->SetBoundRect(ABounds);
                    ALayer->SetName(AName);
                    return ALayer;
                };
                auto photo = [&](const TRect& ABounds, const QString& AName, const QString& AFile) {
                    auto* box = TAlbumObject::Create<TFrameBox>(&store);
                    EXPECT_TRUE(box->LoadFromFile(AFile));
                    add(box, ABounds, AName);
                    box->SetInvalidContent(false);
                    return box;
                };
                if (s == 0) {
                    photo(TRect(200, 100, 600, 400), QStringLiteral("izquierda"),
                          Picture(QStringLiteral("a.png"), 400, 300));
                    photo(TRect(1200, 100, 1600, 400), QStringLiteral("derecha"),
                          Picture(QStringLiteral("b.png"), 200, 100));
                    photo(TRect(1200, 500, 1500, 900), QStringLiteral("%BACK%"),
                          Picture(QStringLiteral("c.png"), 300, 400));
                    add(TAlbumObject::Create<TRTFBox>(&store), TRect(1700, 100, 1900, 300),
                        QStringLiteral("texto"));
                    add(TAlbumObject::Create<TFrameBox>(&store), TRect(1700, 500, 1900, 700),
                        QStringLiteral("fija"))
                        ->SetLocked(true);
                    add(TAlbumObject::Create<TImageBox>(&store), TRect(100, 800, 300, 900),
                        QStringLiteral("%LOGO%"));
                } else {
                    sheet->SetFlags(sfBleedBackground);
                    TLayer* background = add(TAlbumObject::Create<TFrameBox>(&store), TRect(0, 0, 1000, 1000),
                                             QStringLiteral("fondo"));
                    background->SetBackground(true);
                    background->SetLocked(s == 1);
                }
            }
            store.Save();
        }
        Window = std::make_unique<TmainView>();
        ASSERT_TRUE(Window->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
        // The rules are tried at sheet points: client points are sheet points here, and the layer at a point
        // is the topmost whose box holds it.
        Drops().ClientToSheet = [](int x, int y) { return TPoint(x, y); };
        Drops().LayerAt = [this](int x, int y) -> TLayer* {
            TLayerList* layers = Model().Layers();
            for (int i = layers->Count() - 1; i >= 0; --i) {
                if (layers->Get(i)->BoundRect().Contains(TPoint(x, y))) {
                    return layers->Get(i);
                }
            }
            return nullptr;
        };
        Drops().ShowMessage = [this](const QString& AText) { Messages << AText; };
        Window->SidePanels()->ShowMessage = [this](const QString& AText) { PhotoMessages << AText; };
        // No real modal dialog ever waits here: a question gets Answer, a message is kept in Said.
        Scripted = std::make_unique<TScriptedDialogs>([this](QDialog& ADialog) {
            if (dynamic_cast<TTaskDialogEx*>(&ADialog) != nullptr) {
                ++Asked;
                return Answer;
            }
            if (dynamic_cast<TYesMessageDlg*>(&ADialog) != nullptr) {
                for (QLabel* label : ADialog.findChildren<QLabel*>()) {
                    if (!label->text().isEmpty()) {
                        Said << label->text();
                    }
                }
            }
            return int(mrOk);
        });
        // A photo loaded into a box names the box after its file, and a freed layer's memory may hold a new
        // one: the layers of the start are told apart by a transparency of their own (200 and up).
        int mark = 200;
        for (int s = 0; s < Model().Sheets()->Count(); ++s) {
            TLayerList* layers = Sheet(s)->Layers();
            for (int i = 0; i < layers->Count(); ++i) {
                layers->Get(i)->SetTransparency(mark);
                Was[layers->Get(i)->Name()] = mark++;
            }
        }
        Model().SaveChanges();
    }
    QStringList PhotoMessages;
    std::unique_ptr<TScriptedDialogs> Scripted;
    int Answer = mrOk;
    int Asked = 0;
    QStringList Said;
    std::map<QString, int> Was;
    void TearDown() override {
        Window.reset();
        Scripted.reset();
    }

    TMainModel& Model() { return Window->Model(); }
    TCanvasDrops& Drops() { return Window->Drops(); }
    TSheet* Sheet(int AIndex) { return Model().Sheets()->Get(AIndex); }
    void Show(int AIndex) { Model().SetSheet(Sheet(AIndex)); }
    std::vector<TLayer*> Named(const QString& AName) {
        std::vector<TLayer*> result;
        for (int i = 0; i < Model().Layers()->Count(); ++i) {
            if (Model().Layers()->Get(i)->Name() == AName) {
                result.push_back(Model().Layers()->Get(i));
            }
        }
        return result;
    }
    TFrameBox* Box(const QString& AName) {
        const std::vector<TLayer*> found = Named(AName);
        return found.size() == 1 ? dynamic_cast<TFrameBox*>(found.front()) : nullptr;
    }
    // The size of a box's photo, 0 x 0 without one.
    static TSize PhotoSize(TFrameBox* ABox) {
        return ABox != nullptr && ABox->Frame() != nullptr
                   ? TSize{ABox->Frame()->Width(), ABox->Frame()->Height()}
                   : TSize{0, 0};
    }
    // The photo boxes of the current sheet that were not there at the start (full transparency), bottom
    // first.
    std::vector<TFrameBox*> NewBoxes() {
        std::vector<TFrameBox*> result;
        for (int i = 0; i < Model().Layers()->Count(); ++i) {
            auto* box = dynamic_cast<TFrameBox*>(Model().Layers()->Get(i));
            if (box != nullptr && box->Transparency() == 255) {
                result.push_back(box);
            }
        }
        return result;
    }
    // A layer of the start by its name then, while it is still on the current sheet; nullptr otherwise.
    TFrameBox* Old(const char* AName) {
        for (int i = 0; i < Model().Layers()->Count(); ++i) {
            if (Model().Layers()->Get(i)->Transparency() == Was[QLatin1String(AName)]) {
                return dynamic_cast<TFrameBox*>(Model().Layers()->Get(i));
            }
        }
        return nullptr;
    }
    // The drops see the sheet through the window's real canvas, shown and fitted.
    TAlbumViewer* UseCanvas() {
        Window->resize(1100, 760);
        Window->show();
        QApplication::processEvents();
        Window->FitCanvas();
        auto* viewer = qobject_cast<TAlbumViewer*>(Window->Canvas()->Widget());
        viewer->Relayout();
        QApplication::processEvents();
        Drops().LayerAt = [this](int x, int y) { return Window->Canvas()->LayerAt(x, y); };
        Drops().ClientToSheet = [this](int x, int y) { return Window->Canvas()->ClientToSheet(x, y); };
        return viewer;
    }
    // Drags AData onto the canvas at the sheet point APoint with the canvas's own drag events; false when
    // the canvas refused it.
    bool DropAt(QMimeData& AData, const TPoint& APoint) {
        auto* viewer = qobject_cast<TAlbumViewer*>(Window->Canvas()->Widget());
        const QPoint client(viewer->XBmp2Scr(APoint.X), viewer->YBmp2Scr(APoint.Y));
        QDragEnterEvent enter(client, Qt::CopyAction, &AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewer->viewport(), &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(QPointF(client), Qt::CopyAction, &AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewer->viewport(), &drop);
        return true;
    }
    // The sheet point that a drop at APoint reaches after the round trip through the canvas's pixels.
    TPoint Reached(const TPoint& APoint) {
        auto* viewer = qobject_cast<TAlbumViewer*>(Window->Canvas()->Widget());
        return Window->Canvas()->ClientToSheet(viewer->XBmp2Scr(APoint.X), viewer->YBmp2Scr(APoint.Y));
    }
    QMenu* ImagesPopUp() { return Window->FindMenu(QStringLiteral("ImagesPopUp")); }
    // The text box "texto" while it is on the current sheet.
    TRTFBox* Text() {
        const std::vector<TLayer*> found = Named(QStringLiteral("texto"));
        return found.size() == 1 ? dynamic_cast<TRTFBox*>(found.front()) : nullptr;
    }
    // The photo box that stands where the text box stood (1700, 100, 1900, 300), or nullptr.
    TFrameBox* BoxInTextsPlace() {
        for (int i = 0; i < Model().Layers()->Count(); ++i) {
            auto* box = dynamic_cast<TFrameBox*>(Model().Layers()->Get(i));
            if (box != nullptr && box->BoundRect() == TRect(1700, 100, 1900, 300)) {
                return box;
            }
        }
        return nullptr;
    }
    static TDragItem Item(TDragItem::TKind AKind, TCustomEntity* AEntity = nullptr,
                          TLayer* ALayer = nullptr) {
        TDragItem item;
        item.Kind = AKind;
        item.Entity = AEntity;
        item.Layer = ALayer;
        return item;
    }
};

TEST_F(DropsTest, TheDropRulesByItemAndTarget) {
    Frames::TFrame photo(Dir.filePath(QStringLiteral("a.png")));
    TDragItem photoItem = Item(TDragItem::dkPhoto);
    photoItem.Photo = &photo;
    TBackground background;
    TFrameMask mask;
    TLayout onePage;
    onePage.Pages() = {TRect(0, 0, 1000, 1000)};
    onePage.Categories() = {2};
    TLayout anyPage;
    anyPage.Pages() = {TRect(0, 0, 1000, 1000)};
    anyPage.Categories() = {0};
    TLayout spread;
    spread.Pages() = {TRect(0, 0, 1000, 1000), TRect(1000, 0, 2000, 1000)};
    spread.Categories() = {1, 0};
    // The background's action belongs to another part of the window: without it a background is refused.
    Drops().ApplyBackground = nullptr;
    EXPECT_FALSE(Drops().DragOver(Item(TDragItem::dkBackground, &background), 500, 500));
    Drops().ApplyBackground = [](TBackground*) {};

    Show(0);
    TLayer* derecha = Old("derecha");
    TMultiSelectedLayerDrag multi;
    multi.Layer = {derecha, Old("izquierda")};
    multi.Count = 2;
    const struct {
        const char* What;
        int Sheet;
        TDragItem Item;
        TPoint At;
        bool Accepted;
    } cases[] = {
        {"a photo over empty area", 0, photoItem, {800, 600}, true},
        {"a photo over a photo box", 0, photoItem, {1300, 200}, true},
        {"a photo over a text box", 0, photoItem, {1800, 200}, true},
        {"a photo over a locked box", 0, photoItem, {1800, 600}, false},
        {"a photo over the dealer logo", 0, photoItem, {200, 850}, false},
        {"a background where it does not run to the bleed",
         0,
         Item(TDragItem::dkBackground, &background),
         {500, 500},
         false},
        {"a background over a locked one", 1, Item(TDragItem::dkBackground, &background), {500, 500}, false},
        {"a background over an unlocked one",
         2,
         Item(TDragItem::dkBackground, &background),
         {500, 500},
         true},
        {"a mask over a photo box", 0, Item(TDragItem::dkFrameMask, &mask), {1300, 200}, true},
        {"a mask over a text box", 0, Item(TDragItem::dkFrameMask, &mask), {1800, 200}, false},
        {"a mask over a locked box", 0, Item(TDragItem::dkFrameMask, &mask), {1800, 600}, false},
        {"a photo box onto another", 0, Item(TDragItem::dkLayer, nullptr, derecha), {300, 200}, true},
        {"a photo box onto a text box", 0, Item(TDragItem::dkLayer, nullptr, derecha), {1800, 200}, true},
        {"a photo box onto a locked box", 0, Item(TDragItem::dkLayer, nullptr, derecha), {1800, 600}, false},
        {"a multi-selection", 0, TDragItem::Of(&multi), {300, 200}, false},
        {"a one-page template on its page", 0, Item(TDragItem::dkLayout, &onePage), {1500, 500}, true},
        {"a one-page template on another category",
         0,
         Item(TDragItem::dkLayout, &onePage),
         {500, 500},
         false},
        {"a template of category 0 on any page", 0, Item(TDragItem::dkLayout, &anyPage), {500, 500}, true},
        {"a template outside every page", 0, Item(TDragItem::dkLayout, &anyPage), {2500, 500}, false},
        {"a spread whose second category is 0", 0, Item(TDragItem::dkLayout, &spread), {500, 500}, true},
        {"a spread on a single page", 2, Item(TDragItem::dkLayout, &spread), {500, 500}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Show(c.Sheet);
        EXPECT_EQ(Drops().DragOver(c.Item, c.At.X, c.At.Y), c.Accepted);
    }
    // A multi-selection drag is nothing the canvas takes.
    EXPECT_EQ(TDragItem::Of(&multi).Kind, TDragItem::dkNone);

    // The side bars show a spread template as usable only where its categories match exactly.
    Show(0);
    EXPECT_FALSE(CheckStockerItem(Model(), nullptr, &spread));
    spread.Categories() = {1, 2};
    EXPECT_TRUE(CheckStockerItem(Model(), nullptr, &spread));
    EXPECT_TRUE(CheckStockerItem(Model(), nullptr, &onePage));
    Show(2);
    EXPECT_FALSE(CheckStockerItem(Model(), nullptr, &onePage));
    EXPECT_TRUE(CheckStockerItem(Model(), nullptr, &anyPage));
}

TEST_F(DropsTest, APhotoGoesIntoTheBoxOrIntoANewOneAndAFailedLoadChangesNothing) {
    Show(0);
    const QString newPhoto = Picture(QStringLiteral("nueva.png"), 400, 300);
    // Onto a photo box: the box takes the photo, turned as the photo list says.
    Drops().PhotoDrop(1300, 200, newPhoto, 90, false);
    EXPECT_EQ(PhotoSize(Old("derecha")), (TSize{400, 300}));
    EXPECT_EQ(Old("derecha")->FrameRotation(), 90);
    EXPECT_EQ(Model().Layer(), Old("derecha"));
    // With Ctrl: a new box instead; the photo of 400 x 300 fits a 50 mm square (500 x 375 at 254 ppi).
    const int count = Model().Layers()->Count();
    Drops().PhotoDrop(300, 200, newPhoto, 0, true);
    EXPECT_EQ(Model().Layers()->Count(), count + 1);
    EXPECT_EQ(PhotoSize(Old("izquierda")), (TSize{400, 300}));
    ASSERT_EQ(NewBoxes().size(), 1u);
    EXPECT_EQ(NewBoxes().front()->BoundRect().Width(), 500);
    EXPECT_EQ(NewBoxes().front()->BoundRect().Height(), 375);
    // On empty area a new box too (the background does not run to the bleed).
    Drops().PhotoDrop(800, 600, newPhoto, 90, false);
    ASSERT_EQ(NewBoxes().size(), 2u);
    EXPECT_EQ(NewBoxes().back()->BoundRect().Width(), 375);
    EXPECT_EQ(NewBoxes().back()->BoundRect().Height(), 500);
    EXPECT_TRUE(Messages.isEmpty());

    // A file that cannot be read leaves the box's photo and says so, once.
    const QString junk = Junk(QStringLiteral("rota.png"));
    Drops().PhotoDrop(300, 200, junk, 0, false);
    EXPECT_EQ(PhotoSize(Old("izquierda")), (TSize{400, 300}));
    EXPECT_EQ(Messages.size(), 1);
    Drops().FilesOntoCanvas({junk}, 1300, 200, false);
    EXPECT_EQ(PhotoSize(Old("derecha")), (TSize{400, 300}));
    EXPECT_EQ(Messages.size(), 2);
    // A locked box takes nothing.
    Drops().PhotoDrop(1800, 600, newPhoto, 0, false);
    EXPECT_EQ(PhotoSize(Old("fija")), (TSize{0, 0}));
}

TEST_F(DropsTest, TwoPhotoBoxesExchangeTheirPhotos) {
    Show(0);
    TFrameBox* left = Old("izquierda");
    TFrameBox* right = Old("derecha");
    Drops().DragDrop(Item(TDragItem::dkLayer, nullptr, right), 300, 200, false);
    EXPECT_EQ(PhotoSize(left), (TSize{200, 100}));
    EXPECT_EQ(PhotoSize(right), (TSize{400, 300}));
    EXPECT_EQ(Model().Layer(), left);
    // Onto itself: nothing.
    Drops().DragDrop(Item(TDragItem::dkLayer, nullptr, right), 1300, 200, false);
    EXPECT_EQ(PhotoSize(right), (TSize{400, 300}));
    Model().UndoRedo(false);
    EXPECT_EQ(PhotoSize(Old("izquierda")), (TSize{400, 300}));
}

TEST_F(DropsTest, FilesFromTheFileManagerArePlacedApartArrangedAndUndoneInOneStep) {
    Show(0);
    const QStringList files = {
        Picture(QStringLiteral("uno.png"), 400, 300), Junk(QStringLiteral("video.mp4")),
        Picture(QStringLiteral("dos.png"), 400, 300), Picture(QStringLiteral("tres.png"), 300, 400)};
    // The drop goes through the real canvas, as the file manager's would.
    Window->resize(1024, 720);
    auto* canvas = qobject_cast<QAbstractScrollArea*>(Window->Canvas()->Widget());
    ASSERT_NE(canvas, nullptr);
    auto* viewer = qobject_cast<TAlbumViewer*>(canvas);
    const TPoint target(1900, 900);
    const QPoint client(viewer->XBmp2Scr(target.X), viewer->YBmp2Scr(target.Y));
    const TPoint at = Window->Canvas()->ClientToSheet(client.x(), client.y());
    Drops().ClientToSheet = [this](int x, int y) { return Window->Canvas()->ClientToSheet(x, y); };
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) {
        urls << QUrl::fromLocalFile(file);
    }
    data.setUrls(urls);
    QDragEnterEvent enter(client, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(client), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &drop);

    // Three pictures, the video left out; each box centred on its point (as far as the page lets it), the
    // points 5 mm (50 pixels) apart and held inside the trim box.
    const std::vector<TFrameBox*> boxes = NewBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    const TRect trim = Sheet(0)->TrimBox();
    const TRect area = Sheet(0)->GetActiveArea(at.X, at.Y);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TPoint point(std::min(at.X + 50 * i, trim.Right), std::min(at.Y + 50 * i, trim.Bottom));
        const TRect r = boxes[size_t(i)]->BoundRect();
        const int width = i < 2 ? 500 : 375;
        const int height = i < 2 ? 375 : 500;
        EXPECT_EQ(r.Width(), width);
        EXPECT_EQ(r.Height(), height);
        // Near the right and bottom edges the box lies flush with the active area.
        EXPECT_EQ(r.Left, std::min(point.X - width / 2, area.Right - width));
        EXPECT_EQ(r.Top, std::min(point.Y - height / 2, area.Bottom - height));
        EXPECT_TRUE(area.Contains(r));
    }
    // The photos joined the project's photo list.
    EXPECT_EQ(Window->SidePanels()->Frames().Count(), 3);

    // Arranged: their left sides together.
    Model().SetLayer(boxes[0]);
    Window->Canvas()->SetCurrentLayer(boxes[0]);
    qobject_cast<TAlbumViewer*>(canvas)->MultiSelectedLayers() = {boxes[0], boxes[1], boxes[2]};
    AlignLayers(Model(), 1, 0);
    const int left = std::min({boxes[0]->Left(), boxes[1]->Left(), boxes[2]->Left()});
    for (TFrameBox* box : boxes) {
        EXPECT_EQ(box->Left(), left);
    }
    const std::vector<TRect> arranged = {boxes[0]->BoundRect(), boxes[1]->BoundRect(), boxes[2]->BoundRect()};

    // Undo all: the arrangement, then the whole drop in one step; redo all.
    Model().UndoRedo(false);
    EXPECT_EQ(NewBoxes().size(), 3u);
    EXPECT_NE(NewBoxes()[2]->Left(), left);
    Model().UndoRedo(false);
    EXPECT_TRUE(NewBoxes().empty());
    Model().UndoRedo(true);
    EXPECT_EQ(NewBoxes().size(), 3u);
    Model().UndoRedo(true);
    ASSERT_EQ(NewBoxes().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(NewBoxes()[i]->BoundRect(), arranged[i]);
    }
}

TEST_F(DropsTest, FilesDroppedOnThePhotoSideBarJoinThePhotosOnly) {
    Show(0);
    const int layers = Model().Layers()->Count();
    Drops().ShellDrop({Picture(QStringLiteral("uno.png"), 40, 30), Junk(QStringLiteral("video.mp4"))}, 0, 0,
                      false, true, false);
    EXPECT_EQ(Window->SidePanels()->Frames().Count(), 1);
    EXPECT_EQ(Model().Layers()->Count(), layers);
    // Anywhere else: nothing.
    Drops().ShellDrop({Picture(QStringLiteral("dos.png"), 40, 30)}, 0, 0, false, false, false);
    EXPECT_EQ(Window->SidePanels()->Frames().Count(), 1);
}

TEST_F(DropsTest, APhotoOnATextBoxAsksAndTheConversionWithThePhotoIsOneUndoPoint) {
    Show(0);
    const QString newPhoto = Picture(QStringLiteral("nueva.png"), 400, 300);
    Frames::TFrame photo(newPhoto);
    photo.SetRotation(90);
    enum TSource { sPhoto, sFile, sBox };
    // The drag of each source, made again for every drop (an undo reloads the layers).
    auto drag = [&](TSource ASource) {
        switch (ASource) {
            case sPhoto: {
                TDragItem item = Item(TDragItem::dkPhoto);
                item.Photo = &photo;
                return item;
            }
            case sFile: {
                TDragItem item = Item(TDragItem::dkFiles);
                item.Files = {newPhoto};
                return item;
            }
            case sBox:
                break;
        }
        return Item(TDragItem::dkLayer, nullptr, Old("derecha"));
    };
    const struct {
        const char* What;
        TSource Source;
        TSize Photo;  // the photo of the box in the text box's place
        int Rotation;
    } cases[] = {
        {"a photo of the photo list, turned as the list says", sPhoto, {400, 300}, 90},
        {"a file of the file manager", sFile, {400, 300}, 0},
        {"the photo box \"derecha\" exchanging its photo", sBox, {200, 100}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // No: the text box stays.
        Answer = mrNo;
        Asked = 0;
        Drops().DragDrop(drag(c.Source), 1800, 200, false);
        EXPECT_EQ(Asked, 1);
        EXPECT_NE(Text(), nullptr);
        EXPECT_EQ(BoxInTextsPlace(), nullptr);
        // Yes: a photo box in its place holds the photo.
        Answer = mrYes;
        Drops().DragDrop(drag(c.Source), 1800, 200, false);
        EXPECT_EQ(Asked, 2);
        EXPECT_EQ(Text(), nullptr);
        TFrameBox* box = BoxInTextsPlace();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(PhotoSize(box), c.Photo);
        EXPECT_EQ(box->FrameRotation(), c.Rotation);
        EXPECT_EQ(PhotoSize(Old("derecha")), (c.Source == sBox ? TSize{0, 0} : TSize{200, 100}));
        // One undo takes back the photo and the conversion together.
        Model().UndoRedo(false);
        EXPECT_NE(Text(), nullptr);
        EXPECT_EQ(BoxInTextsPlace(), nullptr);
        EXPECT_EQ(PhotoSize(Old("derecha")), (TSize{200, 100}));
    }

    // A file that cannot be read leaves the text box without asking, and says so.
    Asked = 0;
    const QString junk = Junk(QStringLiteral("rota.png"));
    Drops().PhotoDrop(1800, 200, junk, 0, false);
    Drops().FilesOntoCanvas({junk}, 1800, 200, false);
    EXPECT_EQ(Asked, 0);
    EXPECT_NE(Text(), nullptr);
    EXPECT_EQ(BoxInTextsPlace(), nullptr);
    EXPECT_EQ(Messages, QStringList(2, QStringLiteral("No se ha podido cargar la imagen ") + junk));
}

TEST_F(DropsTest, APhotoOnTheBackgroundBecomesTheBackgroundAndOneThatDoesNotDecodeKeepsIt) {
    Show(2);
    const QString file = Picture(QStringLiteral("nueva.png"), 400, 300);
    Drops().PhotoDrop(500, 500, file, 90, false);
    auto* background = dynamic_cast<TFrameBox*>(Sheet(2)->GetBackground());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(Model().Layers()->Get(0), background);
    EXPECT_EQ(Model().Layers()->Count(), 1);
    EXPECT_EQ(PhotoSize(background), (TSize{400, 300}));
    EXPECT_EQ(background->Rotation() + background->FrameRotation(), 90);
    // One undo point: the empty background is back.
    Model().UndoRedo(false);
    ASSERT_NE(Sheet(2)->GetBackground(), nullptr);
    EXPECT_EQ(PhotoSize(dynamic_cast<TFrameBox*>(Sheet(2)->GetBackground())), (TSize{0, 0}));

    // A file that does not decode leaves the background as it was and says so.
    Drops().PhotoDrop(500, 500, Junk(QStringLiteral("rota.png")), 0, false);
    ASSERT_NE(Sheet(2)->GetBackground(), nullptr);
    EXPECT_EQ(PhotoSize(dynamic_cast<TFrameBox*>(Sheet(2)->GetBackground())), (TSize{0, 0}));
    EXPECT_EQ(Model().Layers()->Count(), 1);
    EXPECT_TRUE(Said.contains(QStringLiteral("No se puede leer la imagen rota.png")))
        << Said.join(u'|').toStdString();
}

TEST_F(DropsTest, APhotoOnEmptyAreaOfASheetWithABleedBackgroundOffersBackgroundOrNewLayer) {
    Show(0);
    Model().Edit([&] { Sheet(0)->SetFlags(TSheetFlags(Sheet(0)->Flags() | sfBleedBackground)); });
    UseCanvas();
    const QString file = Picture(QStringLiteral("nueva.png"), 400, 300);
    Frames::TFrame photo(file);
    photo.SetRotation(90);
    TDragEntityObject fromList;
    fromList.FFrame = &photo;
    fromList.setData(TDragEntityObject::MimeType(), QByteArray());
    QMimeData fromFiles;
    fromFiles.setUrls({QUrl::fromLocalFile(file)});
    const TPoint at(700, 650);  // empty area of the left page
    enum TChoice { cBackground, cNewLayer, cClose };
    const struct {
        const char* What;
        QMimeData* Data;
        TChoice Choice;
        int Rotation;
    } cases[] = {
        {"a photo of the list as the background", &fromList, cBackground, 90},
        {"a photo of the list as a new layer", &fromList, cNewLayer, 90},
        {"a file of the file manager as a new layer", &fromFiles, cNewLayer, 0},
        {"the pop-up closed without a choice", &fromList, cClose, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const int layers = Model().Layers()->Count();
        ASSERT_TRUE(DropAt(*c.Data, at));
        // The drop itself changes nothing: the pop-up offers its two items.
        ASSERT_TRUE(ImagesPopUp()->isVisible());
        EXPECT_EQ(Model().Layers()->Count(), layers);
        QStringList offered;
        for (QAction* item : ImagesPopUp()->actions()) {
            if (item->isVisible() && item->isEnabled()) {
                offered << item->text();
            }
        }
        EXPECT_EQ(offered,
                  (QStringList{QStringLiteral("Usar como fondo"), QStringLiteral("Nueva capa de imagen")}));
        if (c.Choice == cClose) {
            ImagesPopUp()->hide();
            QApplication::processEvents();
            EXPECT_EQ(Model().Layers()->Count(), layers);
            EXPECT_EQ(Sheet(0)->GetBackground(), nullptr);
            EXPECT_TRUE(NewBoxes().empty());
            continue;
        }
        Window
            ->FindAction(QLatin1String(c.Choice == cBackground ? "ImageAsBackgroundMnu" : "NewImageBox2Mnu"))
            ->trigger();
        ImagesPopUp()->hide();
        ASSERT_EQ(Model().Layers()->Count(), layers + 1);
        if (c.Choice == cBackground) {
            auto* background = dynamic_cast<TFrameBox*>(Sheet(0)->GetBackground());
            ASSERT_NE(background, nullptr);
            EXPECT_EQ(Model().Layers()->Get(0), background);
            EXPECT_EQ(PhotoSize(background), (TSize{400, 300}));
            EXPECT_EQ(background->Rotation() + background->FrameRotation(), c.Rotation);
        } else {
            // A photo of 400 x 300 fits a 50 mm square (500 x 375 at 254 ppi, turned 375 x 500), centred on
            // the point where the pop-up opened.
            ASSERT_EQ(NewBoxes().size(), 1u);
            TFrameBox* box = NewBoxes().front();
            const int width = c.Rotation == 90 ? 375 : 500;
            const int height = c.Rotation == 90 ? 500 : 375;
            const TPoint point = Reached(at);
            EXPECT_EQ(box->BoundRect(), TRect(point.X - width / 2, point.Y - height / 2,
                                              point.X - width / 2 + width, point.Y - height / 2 + height));
            EXPECT_EQ(box->FrameRotation(), c.Rotation);
            EXPECT_EQ(PhotoSize(box), (TSize{400, 300}));
        }
        // One undo point takes the choice back.
        Model().UndoRedo(false);
        EXPECT_EQ(Model().Layers()->Count(), layers);
        EXPECT_EQ(Sheet(0)->GetBackground(), nullptr);
        EXPECT_TRUE(NewBoxes().empty());
    }
}

TEST_F(DropsTest, APhotoChosenInTheOptionsBrowserIsDroppedInTheMiddleOfTheCurrentBox) {
    Show(0);
    UseCanvas();
    Model().SetLayer(Old("derecha"));
    Frames::TFrame photo(Picture(QStringLiteral("nueva.png"), 400, 300));
    photo.SetRotation(90);
    Window->Stocker2ItemSelected(nullptr, &photo);
    // The box takes the photo turned as the photo list says, as a drop onto it would.
    EXPECT_EQ(PhotoSize(Old("derecha")), (TSize{400, 300}));
    EXPECT_EQ(Old("derecha")->FrameRotation(), 90);
    EXPECT_EQ(Model().Layer(), Old("derecha"));
    Model().UndoRedo(false);
    EXPECT_EQ(PhotoSize(Old("derecha")), (TSize{200, 100}));
    EXPECT_EQ(Old("derecha")->FrameRotation(), 0);
}

// ---- layout templates

// A template of one page 1000 x 1000 with two empty photo boxes, the second one named APlaceholder when
// given.
std::unique_ptr<TLayout> Template(int ACategory, int ARotation, const QString& APlaceholder = QString()) {
    auto layout = std::make_unique<TLayout>();
    layout->SetWidth(1000);
    layout->SetHeight(1000);
    layout->SetRotation(ARotation);
    layout->SetAutoRotate(false);
    layout->Pages() = {TRect(0, 0, 1000, 1000)};
    layout->Categories() = {ACategory};
    const TRect boxes[] = {TRect(100, 100, 400, 400), TRect(500, 500, 900, 900)};
    for (int i = 0; i < 2; ++i) {
        auto box = std::make_unique<TLFrameBox>();
        box->SetBoundRect(boxes[i]);
        if (i == 1) {
            box->SetName(APlaceholder);
        }
        layout->Layers().Add(std::move(box));
    }
    return layout;
}

TEST_F(DropsTest, AOnePageTemplateOnTheRightPageOfASpreadTakesItsPhotosInOrder) {
    Show(0);
    const std::unique_ptr<TLayout> layout = Template(2, 0);
    const int before = Model().Layers()->Count();
    Drops().DropLayout(TPoint(1500, 500), layout.get(), false);
    // The left page keeps its layers; on the right page the template's two boxes replace the four layers
    // there, the first box with the first reusable photo (the placeholder's photo is not reusable).
    TFrameBox* left = Old("izquierda");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->BoundRect(), TRect(200, 100, 600, 400));
    for (const char* gone : {"derecha", "%BACK%", "fija"}) {
        EXPECT_EQ(Old(gone), nullptr) << gone;
    }
    EXPECT_TRUE(Named(QStringLiteral("texto")).empty());
    EXPECT_EQ(Named(QStringLiteral("%LOGO%")).size(), 1u);
    const std::vector<TFrameBox*> boxes = NewBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_GE(boxes[0]->Left(), 1000);
    EXPECT_GE(boxes[1]->Left(), 1000);
    EXPECT_EQ(PhotoSize(boxes[0]), (TSize{200, 100}));
    EXPECT_EQ(PhotoSize(boxes[1]), (TSize{0, 0}));
    EXPECT_EQ(Model().Layers()->Count(), before - 4 + 2);
    // One undo point.
    Model().UndoRedo(false);
    EXPECT_EQ(Model().Layers()->Count(), before);
    EXPECT_EQ(PhotoSize(Old("derecha")), (TSize{200, 100}));
}

TEST_F(DropsTest, APlaceholderBoxTakesOnlyThePhotoOfItsNamesake) {
    Show(0);
    const std::unique_ptr<TLayout> layout = Template(0, 0, QStringLiteral("%BACK%"));
    Drops().DropLayout(TPoint(1500, 500), layout.get(), false);
    const std::vector<TFrameBox*> boxes = NewBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(PhotoSize(boxes[0]), (TSize{200, 100}));
    EXPECT_EQ(boxes[1]->Name(), QStringLiteral("%BACK%"));
    EXPECT_EQ(PhotoSize(boxes[1]), (TSize{300, 400}));
}

TEST_F(DropsTest, TheTemplatesTurnAndColourRules) {
    // A template turned 180 is refused with its message and changes nothing.
    Show(0);
    const int before = Model().Layers()->Count();
    const std::unique_ptr<TLayout> turned = Template(0, 180);
    try {
        Drops().DropLayout(TPoint(1500, 500), turned.get(), false);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Invalid rotation value 180 at Layout")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(Model().Layers()->Count(), before);
    EXPECT_EQ(Model().LockCount(), 0);

    // On the second sheet of a two-page product with a fixed page count, 90 becomes 270.
    Model().Album()->StoreNumberOfPages(2);
    Model().Album()->SetNumberOfPagesMin(2);
    Model().Album()->SetNumberOfPagesMax(2);
    Model().Album()->SetNumberOfPagesMul(0);
    Show(1);
    const std::unique_ptr<TLayout> upright = Template(0, 90);
    Drops().DropLayout(TPoint(500, 500), upright.get(), false);
    EXPECT_EQ(Sheet(1)->Rotation(), 270);

    // A template that is not transparent gives the sheet its colour and takes the old background away.
    Show(2);
    const std::unique_ptr<TLayout> coloured = Template(0, 0);
    coloured->SetTransparent(false);
    coloured->SetAlphaColor(0xFF336699);
    Drops().DropLayout(TPoint(500, 500), coloured.get(), false);
    EXPECT_EQ(Sheet(2)->AlphaColor(), 0xFF336699u);
    EXPECT_EQ(Sheet(2)->GetBackground(), nullptr);
    EXPECT_EQ(NewBoxes().size(), 2u);
}

}  // namespace
}  // namespace brv
