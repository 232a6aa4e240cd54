// labels: mainwindow popup
// The canvas's layer menu through the window: a right click on a layer makes it current and opens the menu,
// whose items show and are enabled by the command rules for each kind of layer; its items run the window's
// commands as one undo point each; a locked layer or an empty spot opens nothing; and the menu's picture.
#include "Fixtures.h"
#include "GoldenPicture.h"
#include "LayerFixture.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "mainwindow/main.Canvas.h"
#include "view/Album.View.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

namespace brv {
namespace {

class LayerPopupTest : public LayerWindowTest {
protected:
    TAlbumViewer* Viewer = nullptr;
    TFrameBox* PhotoBox = nullptr;
    TImageBox* Picture = nullptr;
    TRTFBox* Text = nullptr;

    void SetUp() override {
        LayerWindowTest::SetUp();
        Window->show();
        Window->resize(1100, 760);
        QApplication::processEvents();
        Viewer = qobject_cast<TAlbumViewer*>(Window->Canvas()->Widget());
        ASSERT_NE(Viewer, nullptr);
        // A photo box on the left page, a picture and a text box on the right one, made by the window.
        PhotoBox = Window->NewFrameBoxFromFile({500, 250}, Photo(QStringLiteral("foto.png"), 400, 300), 0);
        ASSERT_NE(PhotoBox, nullptr);
        Picture = Window->NewImageBoxFromFile(Photo(QStringLiteral("adorno.png"), 200, 100), {1300, 300});
        ASSERT_NE(Picture, nullptr);
        AddTextBox();
        Text = dynamic_cast<TRTFBox*>(Model().Layer());
        ASSERT_NE(Text, nullptr);
        Model().Edit([&] {
            Text->SetBoundRect(TRect(1300, 600, 1800, 900));
            Text->FixResizeLayer();
        });
        Model().SetLayer(nullptr);
        Window->FitCanvas();
        Viewer->Relayout();
        QApplication::processEvents();
    }
    void TearDown() override {
        Menu()->hide();
        LayerWindowTest::TearDown();
    }

    QMenu* Menu() { return Window->FindMenu(QStringLiteral("LayerBoxPop")); }
    QPoint OnScreen(const TPoint& ASheet) const {
        const TPoint p = Viewer->Bmp2Scr(ASheet);
        return {p.X, p.Y};
    }
    // A right click in the middle of ALayer; true when the layer menu opened.
    bool RightClick(const TPoint& ASheet) {
        Menu()->hide();
        QTest::mousePress(Viewer->viewport(), Qt::RightButton, Qt::NoModifier, OnScreen(ASheet));
        QApplication::processEvents();
        return Menu()->isVisible();
    }
    bool RightClick(TLayer* ALayer) { return RightClick(ALayer->BoundRect().CenterPoint()); }
    // The menu's items as they show: the name of each visible item, marked "-" when it is disabled.
    static std::vector<std::string> Offered(QMenu* AMenu) {
        std::vector<std::string> items;
        for (QAction* item : AMenu->actions()) {
            if (item->isSeparator() || !item->isVisible()) {
                continue;
            }
            items.push_back((item->isEnabled() ? "" : "-") + item->objectName().toStdString());
        }
        return items;
    }
    // The item named AName of AMenu or one of its sub-menus.
    static QAction* Item(QMenu* AMenu, const char* AName) {
        for (QAction* item : AMenu->actions()) {
            if (item->objectName() == QLatin1String(AName)) {
                return item;
            }
            if (item->menu() != nullptr) {
                if (QAction* found = Item(item->menu(), AName)) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    QAction* Item(const char* AName) { return Item(Menu(), AName); }
    // The sheet's layers as values (pointers change when an undo reloads them).
    struct TLayerState {
        std::string Kind;
        TRect Bounds;
        int Rotation;
        bool Masked;
        bool Background;
        bool operator==(const TLayerState&) const = default;
    };
    std::vector<TLayerState> Sheet() {
        std::vector<TLayerState> states;
        for (int i = 0; i < Layers().Count(); ++i) {
            TLayer* layer = Layers()[i];
            auto* frame = dynamic_cast<TFrameBox*>(layer);
            states.push_back({typeid(*layer).name(), layer->BoundRect(), layer->Rotation(),
                              frame != nullptr && frame->Mask() != nullptr, layer->Background()});
        }
        return states;
    }
};

TEST_F(LayerPopupTest, ARightClickOpensTheMenuOfTheLayerWithTheItemsOfItsKind) {
    // The rules of the window without a product, outside edit mode, on a sheet whose background does not
    // run to the bleed, with an empty clipboard and no multi-selection.
    // Each item in menu order with its state for a photo box, a picture and an (empty) text box: E enabled,
    // D disabled, . hidden.
    const std::pair<const char*, const char*> rows[] = {
        {"ActionEditLayer", "E.E"},
        {"LayerBoxEditImageMnu", "EE."},
        {"LayerBoxRequestImageEnhancementMnu", "EEE"},
        {"ActionAutoImageEnhancement", "EEE"},
        {"LayerBoxMaskMnu", "D.."},
        {"LayerBoxAspectRatioMnu", "E.."},
        {"LayerBoxRotateLayerMnu", "EEE"},
        {"LayerBoxRotateCanvasMnu", "DDD"},
        {"ActionLayerCut", "EEE"},
        {"ActionLayerCopy", "EEE"},
        {"ActionLayerPaste", "DDD"},
        {"ActionPasteEx", "DDD"},
        {"LayerBoxDuplicateLayerMnu", "EEE"},
        {"ActionJoinLayers", "D.."},
        {"ActionAlignLayers", "D.."},
        {"LayerBoxShadowMnu", "EEE"},
        {"ActionToFront", "EEE"},
        {"ActionToBack", "EEE"},
        {"ActionTransparent", "..D"},
        {"LayerBoxAsBackgroundMnu", "D.."},
        {"ActionSaveLayoutAs", "..."},
        {"ActionShowLayerInfo", "..."},
        {"LayerBoxExportFrameMnu", "..."},
        {"ActionDelete", "EEE"},
    };
    auto expected = [&](int AKind) {
        std::vector<std::string> items;
        for (const auto& [name, states] : rows) {
            if (states[AKind] != '.') {
                items.push_back((states[AKind] == 'D' ? "-" : "") + std::string(name));
            }
        }
        return items;
    };
    const std::pair<TLayer*, int> cases[] = {{PhotoBox, 0}, {Picture, 1}, {Text, 2}, {PhotoBox, 0}};
    for (const auto& [layer, kind] : cases) {
        SCOPED_TRACE(typeid(*layer).name());
        ASSERT_TRUE(RightClick(layer));
        EXPECT_EQ(Model().Layer(), layer);
        EXPECT_EQ(Offered(Menu()), expected(kind));
    }

    // The photo box's sub-menus: its mirrors, the four aspect ratios and the three turns. Shown through
    // their items, none of them pops up by itself.
    ASSERT_TRUE(RightClick(PhotoBox));
    for (const char* name : {"LayerBoxEditImageMnu", "LayerBoxMaskMnu", "LayerBoxAspectRatioMnu",
                             "LayerBoxRotateLayerMnu", "LayerBoxRotateCanvasMnu"}) {
        EXPECT_FALSE(Window->FindMenu(QLatin1String(name))->isVisible()) << name;
    }
    EXPECT_EQ(Offered(Window->FindMenu(QStringLiteral("LayerBoxEditImageMnu"))),
              (std::vector<std::string>{"ActionVMirrow", "ActionHMirrow"}));
    EXPECT_EQ(
        Offered(Window->FindMenu(QStringLiteral("LayerBoxAspectRatioMnu"))),
        (std::vector<std::string>{"FrameBoxSetAspectRatioOptimalMnu", "FrameBoxSetAspectRatioTVMnu",
                                  "FrameBoxSetAspectRatioHDTVMnu", "FrameBoxSetAspectRatioClassicMnu"}));
    EXPECT_EQ(Offered(Window->FindMenu(QStringLiteral("LayerBoxRotateLayerMnu"))),
              (std::vector<std::string>{"ActionRotateLayer90ACD", "ActionRotateLayer90AC",
                                        "ActionRotateLayer180"}));

    // A masked photo box: the mask menu with its removal, turns and mirrors; its mask lets a shadow fall.
    const QString maskFile = Photo(QStringLiteral("marco.png"), 40, 30);
    Model().Edit([&] {
        auto* mask = TAlbumObject::Create<TFrameBoxMask>(Model().Project());
        ASSERT_TRUE(mask->LoadFromFile(maskFile));
        PhotoBox->SetMask(mask);
    });
    ASSERT_TRUE(RightClick(PhotoBox));
    EXPECT_TRUE(Item("LayerBoxMaskMnu")->isEnabled());
    EXPECT_TRUE(Item("LayerBoxShadowMnu")->isEnabled());
    EXPECT_EQ(
        Offered(Window->FindMenu(QStringLiteral("LayerBoxMaskMnu"))),
        (std::vector<std::string>{"FrameBoxClearMaskMnu", "ActionRotateMask90ACD", "ActionRotateMask90AC",
                                  "ActionRotateMask180", "ActionHMirrorMask", "ActionVMirrorMask"}));
}

TEST_F(LayerPopupTest, ALockedLayerOrAnEmptySpotOpensNoMenu) {
    Model().Edit([&] { Text->SetLocked(true); });
    Model().SetLayer(PhotoBox);
    EXPECT_FALSE(RightClick(Text));
    EXPECT_EQ(Model().Layer(), PhotoBox);
    EXPECT_FALSE(RightClick(TPoint{950, 980}));
    EXPECT_EQ(Model().Layer(), PhotoBox);
    // In the designer's edit mode even a locked layer has its menu.
    const int saved = EditMode;
    EditMode = 1;
    EXPECT_TRUE(RightClick(Text));
    EditMode = saved;
    EXPECT_EQ(Model().Layer(), Text);
}

// Each item runs its command on the layer clicked, as one undo point: undo gives the sheet back as it was
// and redo the command's result.
TEST_F(LayerPopupTest, TheMenuItemsRunTheirCommandsAsOneUndoPointEach) {
    // The sheet's background may be made from a layer.
    Model().Edit([&] { Model().Sheet()->SetFlags(Model().Sheet()->Flags() | 1); });
    const QString maskFile = Photo(QStringLiteral("marco.png"), 40, 30);
    Model().Edit([&] {
        auto* mask = TAlbumObject::Create<TFrameBoxMask>(Model().Project());
        ASSERT_TRUE(mask->LoadFromFile(maskFile));
        PhotoBox->SetMask(mask);
    });
    const TPoint photoAt = PhotoBox->BoundRect().CenterPoint();
    const TRect photoBounds = PhotoBox->BoundRect();
    // HDTV 16:9 on the unturned landscape box: its larger side M stays the width, the height becomes
    // M x 9 / 16, and the box keeps its centre.
    ASSERT_GE(photoBounds.Width(), photoBounds.Height());
    const int m = photoBounds.Width();
    const int h = static_cast<int>(std::lround(m * 9.0 / 16.0));
    const int top = (photoBounds.Bottom + photoBounds.Top - h) / 2;
    const TRect hdtv(photoBounds.Left, top, photoBounds.Right, top + h);
    struct TCase {
        const char* Item;
        std::function<void()> Check;
    };
    const TCase cases[] = {
        {"FrameBoxSetAspectRatioHDTVMnu", [&] { EXPECT_EQ(Model().Layer()->BoundRect(), hdtv); }},
        {"FrameBoxClearMaskMnu",
         [&] { EXPECT_EQ(dynamic_cast<TFrameBox*>(Model().Layer())->Mask(), nullptr); }},
        {"LayerBoxDuplicateLayerMnu",
         [&] {
             // The copy lies 5 mm (50 pixels at 254 ppi) to the right and down, or 20 pixels of the screen
             // when 5 mm shows as less at the canvas's zoom.
             const int d = std::max(50, static_cast<int>(std::ceil(20 / (Viewer->Zoom() / 100))));
             EXPECT_EQ(Layers()[Layers().Count() - 1]->BoundRect(),
                       TRect(photoBounds.Left + d, photoBounds.Top + d, photoBounds.Right + d,
                             photoBounds.Bottom + d));
         }},
        {"LayerBoxAsBackgroundMnu",
         [&] {
             // The box stays; the sheet gets a background photo box under every other layer.
             auto* background = dynamic_cast<TFrameBox*>(Layers()[0]);
             ASSERT_NE(background, nullptr);
             EXPECT_TRUE(background->Background());
             EXPECT_NE(background->Frame(), nullptr);
         }},
        {"ActionRotateLayer180", [&] { EXPECT_EQ(Model().Layer()->Rotation(), 180); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Item);
        const std::vector<TLayerState> before = Sheet();
        TLayer* photo = Viewer->FindLayerAt(OnScreen(photoAt).x(), OnScreen(photoAt).y());
        ASSERT_NE(dynamic_cast<TFrameBox*>(photo), nullptr);
        ASSERT_TRUE(RightClick(photoAt));
        QAction* item = Item(c.Item);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled() && item->isVisible());
        if (Menu()->actions().contains(item)) {
            QTest::mouseClick(Menu(), Qt::LeftButton, Qt::NoModifier, Menu()->actionGeometry(item).center());
        } else {
            item->trigger();
            Menu()->hide();
        }
        QApplication::processEvents();
        c.Check();
        const std::vector<TLayerState> after = Sheet();
        EXPECT_NE(after, before);
        Trigger("ActionUndo");
        EXPECT_EQ(Sheet(), before);
        Trigger("ActionRedro");
        EXPECT_EQ(Sheet(), after);
        Trigger("ActionUndo");
        ASSERT_EQ(Sheet(), before);
    }
}

TEST_F(LayerPopupTest, TheMenuOfAPhotoBoxLooksAsRecorded) {
    shoot::PrepareEnvironment();
    Window->LoadSkin();
    ASSERT_TRUE(RightClick(PhotoBox));
    viewtest::ExpectGoldenPicture(Menu()->grab().toImage().convertToFormat(QImage::Format_RGB32),
                                  QStringLiteral("layer-menu-photo-box"));
}

}  // namespace
}  // namespace brv
