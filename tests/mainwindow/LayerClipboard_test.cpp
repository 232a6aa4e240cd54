// The layer clipboard of the main window: copy, cut and paste between sheets (a cut pastes once, a locked
// layer is never lost), the offset of a copy on its own sheet, a background meeting a locked one, the special
// paste onto a range of pages, join, the alignment's offsets, and a clipboard whose layers went away.
// labels: clipboard
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.LayerClipboard.h"
#include "mainwindow/main.View.h"
#include "skin/PasteEx.h"
#include "skin/SkinForm.h"
#include "skin/TipsAndTricks.h"
#include "view/Album.View.h"

#include <QAction>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(AlignOffsets, EachOptionOfEachAxis) {
    // Three boxes 100 wide and 50 high; their union is 400 wide (gap 100) and 300 high (gap 150).
    const std::vector<TRect> rects = {TRect(300, 0, 400, 50), TRect(0, 100, 100, 150),
                                      TRect(120, 250, 220, 300)};
    struct {
        int H, V;
        std::vector<TPoint> Expected;
    } cases[] = {
        {0, 0, {{0, 0}, {0, 0}, {0, 0}}},
        // Left sides at 0, centres at 200 (boxes centred at 350, 50, 170), right sides at 400.
        {1, 0, {{-300, 0}, {0, 0}, {-120, 0}}},
        {2, 0, {{-150, 0}, {150, 0}, {30, 0}}},
        {3, 0, {{0, 0}, {300, 0}, {180, 0}}},
        // Spaced equally: at 0, 150 and 300; the outer ones keep their places.
        {4, 0, {{0, 0}, {0, 0}, {30, 0}}},
        // Tops at 0, centres at 150, bottoms at 300, and spaced equally: 0, 125, 250.
        {0, 1, {{0, 0}, {0, -100}, {0, -250}}},
        {0, 2, {{0, 125}, {0, 25}, {0, -125}}},
        {0, 3, {{0, 250}, {0, 150}, {0, 0}}},
        {0, 4, {{0, 0}, {0, 25}, {0, 0}}},
        {4, 4, {{0, 0}, {0, 25}, {30, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "H=" << c.H << " V=" << c.V);
        EXPECT_EQ(AlignOffsets(rects, c.H, c.V), c.Expected);
    }
    // A gap that does not divide evenly: 101 over two gaps gives 50 (the even neighbour of 50.5), then 51.
    const std::vector<TRect> odd = {TRect(0, 0, 100, 10), TRect(110, 0, 210, 10), TRect(301, 0, 401, 10)};
    EXPECT_EQ(AlignOffsets(odd, 4, 0), (std::vector<TPoint>{{0, 0}, {40, 0}, {0, 0}}));
}

// Six sheets 2000 x 1000 at 254 pixels per inch, each with two pages numbered 2s+1 and 2s+2 and a photo box
// on each page; sheet 0 also has a marked photo box (transparency 100, a shadow at 45 degrees) on its left
// page and a background photo box; sheet 1 has a locked background and a locked photo box.
class LayerClipboardTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TmainView> Window;
    TAlbumViewer* Viewer = nullptr;
    TMessageBoxFlags FSavedFlags = MessageBoxFlags;

    void SetUp() override {
        // The dialogs take their texts from the program's string table.
        StringTable().SetLanguageID(3082);
        StringTable().LoadFromFile(QStringLiteral(BRV_SOURCE_DIR "/data/catalogue/strings.xml"));
        MessageBoxFlags = 0;
        const QString name = Dir.filePath(QStringLiteral("libro.Qrv"));
        {
            TCustomAlbumStorage store(name);
            TAlbum* album = store.Album();
            album->SetPixelsPerInch(254);
            for (int s = 0; s < 6; ++s) {
                TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
                album->Sheets()->Add(sheet);
                sheet->SetWidth(2000);
                sheet->SetHeight(1000);
                for (int p = 0; p < 2; ++p) {
                    TPage* page = TAlbumObject::Create<TPage>(&store);
                    sheet->Pages()->Add(page);
                    page->SetBoundRect(TRect(p * 1000, 0, p * 1000 + 1000, 1000));
                    page->SetNumber(2 * s + p + 1);
                }
                auto add = [&](TLayer* ALayer, const TRect& ABounds, const QString& AName) {
                    sheet->Layers()->Add(ALayer);
                    ALayer->SetBoundRect(ABounds);
                    ALayer->SetName(AName);
                    return ALayer;
                };
                if (s <= 1) {
                    TLayer* background = add(TAlbumObject::Create<TFrameBox>(&store), TRect(0, 0, 2000, 1000),
                                             QStringLiteral("fondo"));
                    background->SetBackground(true);
                    background->SetAlphaColor(s == 0 ? 0xFF112233 : 0xFFFFFFFF);
                    background->SetLocked(s == 1);
                }
                add(TAlbumObject::Create<TFrameBox>(&store), TRect(200, 100, 400, 300),
                    QStringLiteral("izquierda"));
                add(TAlbumObject::Create<TFrameBox>(&store), TRect(1200, 100, 1400, 300),
                    QStringLiteral("derecha"));
                if (s == 0) {
                    TLayer* marked = add(TAlbumObject::Create<TFrameBox>(&store), TRect(600, 600, 700, 700),
                                         QStringLiteral("modelo"));
                    marked->SetTransparency(100);
                    marked->SetShadow(TAlbumObject::Create<TLayerShadow>(&store));
                    marked->Shadow()->SetAngle(45);
                    add(TAlbumObject::Create<TRTFBox>(&store), TRect(600, 800, 700, 900),
                        QStringLiteral("texto"));
                }
                if (s == 1) {
                    add(TAlbumObject::Create<TFrameBox>(&store), TRect(500, 500, 600, 600),
                        QStringLiteral("fija"))
                        ->SetLocked(true);
                }
            }
            store.Save();
        }
        Window = std::make_unique<TmainView>();
        ASSERT_TRUE(Window->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
        Viewer = qobject_cast<TAlbumViewer*>(Window->Canvas()->Widget());
        ASSERT_NE(Viewer, nullptr);
    }
    void TearDown() override {
        Window.reset();
        MessageBoxFlags = FSavedFlags;
    }

    TMainModel& Model() { return Window->Model(); }
    TSheet* Sheet(int AIndex) { return Model().Sheets()->Get(AIndex); }
    // The layers of a sheet named AName, bottom first.
    std::vector<TLayer*> Named(int ASheet, const QString& AName) {
        std::vector<TLayer*> result;
        TLayerList* layers = Sheet(ASheet)->Layers();
        for (int i = 0; i < layers->Count(); ++i) {
            if (layers->Get(i)->Name() == AName) {
                result.push_back(layers->Get(i));
            }
        }
        return result;
    }
    TLayer* One(int ASheet, const QString& AName) {
        const std::vector<TLayer*> found = Named(ASheet, AName);
        EXPECT_EQ(found.size(), 1u) << AName.toStdString();
        return found.empty() ? nullptr : found.front();
    }
    int Count(int ASheet) { return Sheet(ASheet)->Layers()->Count(); }
    QAction* Action(const char* AName) { return Window->FindAction(QLatin1String(AName)); }
    void Show(int ASheet) { Model().SetSheet(Sheet(ASheet)); }
    void Paste() {
        PasteLayers(Model(), [this](TLayer* ALayer) { return Window->DuplicateLayer(ALayer); });
    }
};

TEST_F(LayerClipboardTest, CopiesPasteAgainAndAgainAndKeepTheirPlaceOnAnotherSheet) {
    Show(0);
    Model().SetLayer(One(0, QStringLiteral("izquierda")));
    Viewer->MultiSelectedLayers() = {One(0, QStringLiteral("derecha")), One(0, QStringLiteral("izquierda")),
                                     One(0, QStringLiteral("texto"))};
    Window->SetControlsVisibility();
    // The tip about pasting shows after a copy while its box is switched on.
    MessageBoxFlags = 0x80;
    int tips = 0;
    {
        TScriptedDialogs dialogs([&](QDialog& ADialog) {
            tips += dynamic_cast<TTipsAndTricksDlg*>(&ADialog) != nullptr;
            return int(mrOk);
        });
        Action("ActionLayerCopy")->trigger();
    }
    EXPECT_EQ(tips, 1);
    EXPECT_EQ(Model().ClipboardAction(), TMainModel::caCopy);
    EXPECT_EQ(Model().Clipboard().size(), 3u);

    Show(2);
    const int before = Count(2);
    Window->SetControlsVisibility();
    Action("ActionLayerPaste")->trigger();
    Action("ActionLayerPaste")->trigger();
    EXPECT_EQ(Count(2), before + 6);
    // The copies keep the places of the copied layers, in the order of the selection.
    EXPECT_EQ(Named(2, QStringLiteral("texto")).size(), 2u);
    for (TLayer* copy : Named(2, QStringLiteral("texto"))) {
        EXPECT_EQ(copy->BoundRect(), TRect(600, 800, 700, 900));
    }
    const int top = Count(2) - 1;
    EXPECT_EQ(Sheet(2)->Layers()->Get(top)->Name(), QStringLiteral("texto"));
    EXPECT_EQ(Sheet(2)->Layers()->Get(top - 2)->Name(), QStringLiteral("derecha"));
    // Each paste is one undo point.
    Action("ActionUndo")->trigger();
    EXPECT_EQ(Count(2), before + 3);

    // On its own sheet a copy lies 5 mm (50 pixels at 254 ppi) right and down of the copied layer, at full size
    // (a sheet pixel to a pixel of the screen), where 5 mm is more than the least step a copy makes on the screen.
    Show(0);
    Viewer->SetZoom(100);
    Model().SetLayer(One(0, QStringLiteral("modelo")));
    EXPECT_TRUE(CopyLayers(Model(), false));
    Paste();
    const std::vector<TLayer*> models = Named(0, QStringLiteral("modelo"));
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[1]->BoundRect(), TRect(650, 650, 750, 750));
    EXPECT_EQ(Model().Layer(), models[1]);
}

TEST_F(LayerClipboardTest, ACutPastesOnceAndNeverLosesALayerThatCannotBeCopied) {
    // Cut and paste on the same sheet: the layers stay, the clipboard is emptied.
    Show(2);
    TLayer* left = One(2, QStringLiteral("izquierda"));
    Model().SetLayer(left);
    EXPECT_TRUE(CopyLayers(Model(), true));
    EXPECT_EQ(Model().ClipboardAction(), TMainModel::caCut);
    Paste();
    EXPECT_EQ(One(2, QStringLiteral("izquierda")), left);
    EXPECT_TRUE(Model().ClipboardIds().empty());
    EXPECT_EQ(Model().ClipboardAction(), TMainModel::caNone);

    // Cut on sheet 2 and paste on sheet 3: the layer moves, once.
    Model().SetLayer(left);
    CopyLayers(Model(), true);
    Show(3);
    const int before = Count(3);
    Paste();
    EXPECT_TRUE(Named(2, QStringLiteral("izquierda")).empty());
    EXPECT_EQ(Named(3, QStringLiteral("izquierda")).size(), 2u);
    EXPECT_EQ(Count(3), before + 1);
    Paste();
    EXPECT_EQ(Count(3), before + 1);
    // One undo brings it back to sheet 2.
    Model().UndoRedo(false);
    EXPECT_EQ(Named(2, QStringLiteral("izquierda")).size(), 1u);
    EXPECT_EQ(Named(3, QStringLiteral("izquierda")).size(), 1u);

    // A locked layer is not copied, so a cut of it leaves it where it is.
    Show(1);
    Model().SetLayer(One(1, QStringLiteral("fija")));
    CopyLayers(Model(), true);
    Show(4);
    Paste();
    EXPECT_EQ(Named(1, QStringLiteral("fija")).size(), 1u);
    EXPECT_TRUE(Named(4, QStringLiteral("fija")).empty());
}

TEST_F(LayerClipboardTest, APastedBackgroundReplacesAnUnlockedOneOnly) {
    Show(0);
    TLayer* background = One(0, QStringLiteral("fondo"));
    Model().SetLayer(background);
    CopyLayers(Model(), false);
    // Not onto its own sheet.
    Paste();
    EXPECT_EQ(Named(0, QStringLiteral("fondo")).size(), 1u);
    // Not over a locked background.
    Show(1);
    Paste();
    EXPECT_EQ(One(1, QStringLiteral("fondo"))->AlphaColor(), 0xFFFFFFFFu);
    // A sheet without a background takes it, at the bottom.
    Show(3);
    Paste();
    TLayer* pasted = One(3, QStringLiteral("fondo"));
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(pasted->Background());
    EXPECT_EQ(pasted->AlphaColor(), 0xFF112233u);
    EXPECT_EQ(Sheet(3)->Layers()->IndexOf(pasted), 0);
}

TEST_F(LayerClipboardTest, TheSpecialPasteTouchesOnlyTheLayersOfThePagesInTheRange) {
    Show(0);
    Model().SetLayer(One(0, QStringLiteral("modelo")));
    CopyLayers(Model(), false);
    ASSERT_NE(SpecialPasteSource(Model()), nullptr);
    Show(1);
    int shown = 0;
    // Transparency alone brings the shadow along.
    SpecialPaste(Model(), {pxTransparency, 2, QStringLiteral("2,6,7-10")}, [&] { ++shown; });
    EXPECT_EQ(Model().Sheet(), Sheet(1));
    EXPECT_GT(shown, 0);
    // Pages 2, 6, 7, 8, 9 and 10: the right page of sheets 0 and 2, both pages of sheets 3 and 4.
    const struct {
        int Sheet;
        const char* Name;
        bool Changed;
    } expected[] = {{0, "izquierda", false}, {0, "derecha", true},    {1, "izquierda", false},
                    {1, "derecha", false},   {2, "izquierda", false}, {2, "derecha", true},
                    {3, "izquierda", true},  {3, "derecha", true},    {4, "izquierda", true},
                    {4, "derecha", true},    {5, "izquierda", false}, {5, "derecha", false}};
    for (const auto& e : expected) {
        SCOPED_TRACE(testing::Message() << e.Sheet << " " << e.Name);
        TLayer* layer = One(e.Sheet, QLatin1String(e.Name));
        EXPECT_EQ(layer->Transparency(), e.Changed ? 100 : 255);
        ASSERT_EQ(layer->Shadow() != nullptr, e.Changed);
        if (e.Changed) {
            EXPECT_EQ(layer->Shadow()->Angle(), 45);
        }
    }
    // Text boxes, backgrounds and the source itself are left alone; the colour was not chosen.
    EXPECT_EQ(One(0, QStringLiteral("texto"))->Transparency(), 255);
    EXPECT_EQ(One(0, QStringLiteral("fondo"))->Transparency(), 255);
    EXPECT_EQ(One(0, QStringLiteral("derecha"))->AlphaColor(), 0xFFFFFFFFu);
    // The whole special paste is one undo point.
    Model().UndoRedo(false);
    EXPECT_EQ(One(3, QStringLiteral("izquierda"))->Transparency(), 255);
    EXPECT_EQ(One(0, QStringLiteral("derecha"))->Shadow(), nullptr);

    // A malformed page text changes nothing.
    EXPECT_ANY_THROW(SpecialPaste(Model(), {pxTransparency, 2, QStringLiteral("2-3-4")}));
    EXPECT_EQ(One(0, QStringLiteral("derecha"))->Transparency(), 255);
}

TEST_F(LayerClipboardTest, ASpecialPasteOfABackgroundReachesEverySheetOfTheRange) {
    Show(0);
    Model().SetLayer(One(0, QStringLiteral("fondo")));
    CopyLayers(Model(), false);
    // Range 0: every page of the album.
    Model().Album()->SetPageNumberFirst(1);
    Model().Album()->StoreNumberOfPages(12);
    SpecialPaste(Model(), {pxColor, 0, QString()});
    for (int s : {2, 3, 4, 5}) {
        TLayer* background = Sheet(s)->GetBackground();
        ASSERT_NE(background, nullptr) << s;
        EXPECT_EQ(background->AlphaColor(), 0xFF112233u) << s;
    }
    EXPECT_EQ(One(0, QStringLiteral("fondo"))->AlphaColor(), 0xFF112233u);
}

TEST_F(LayerClipboardTest, JoinKeepsTheCurrentLayerGrownOverTheOthers) {
    Show(2);
    TLayer* left = One(2, QStringLiteral("izquierda"));
    TLayer* right = One(2, QStringLiteral("derecha"));
    Model().SetLayer(right);
    Viewer->MultiSelectedLayers() = {left, right};
    Window->SetControlsVisibility();
    Action("ActionJoinLayers")->trigger();
    EXPECT_TRUE(Named(2, QStringLiteral("izquierda")).empty());
    EXPECT_EQ(One(2, QStringLiteral("derecha"))->BoundRect(), TRect(200, 100, 1400, 300));
    Model().UndoRedo(false);
    EXPECT_EQ(One(2, QStringLiteral("izquierda"))->BoundRect(), TRect(200, 100, 400, 300));
    EXPECT_EQ(One(2, QStringLiteral("derecha"))->BoundRect(), TRect(1200, 100, 1400, 300));
}

TEST_F(LayerClipboardTest, AlignMovesTheSelectedLayersAsOneUndoPoint) {
    Show(2);
    TLayer* left = One(2, QStringLiteral("izquierda"));
    TLayer* right = One(2, QStringLiteral("derecha"));
    Model().SetLayer(left);
    Viewer->MultiSelectedLayers() = {right, left};
    Window->SetControlsVisibility();
    int asked = 0;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        auto* dialog = dynamic_cast<TAlignLayersDlg*>(&ADialog);
        if (dialog == nullptr) {
            ADD_FAILURE() << ADialog.metaObject()->className();
            return int(mrCancel);
        }
        ++asked;
        dialog->FHorizontalAlignment = 3;
        dialog->FVerticalAlignment = 0;
        return int(mrOk);
    });
    Action("ActionAlignLayers")->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(left->BoundRect(), TRect(1200, 100, 1400, 300));
    EXPECT_EQ(right->BoundRect(), TRect(1200, 100, 1400, 300));
    Model().UndoRedo(false);
    EXPECT_EQ(One(2, QStringLiteral("izquierda"))->BoundRect(), TRect(200, 100, 400, 300));
}

TEST_F(LayerClipboardTest, TheClipboardForgetsLayersThatWentAwayWithTheirSheetOrAnUndo) {
    // A layer made and copied, then undone: the clipboard finds nothing and paste pastes nothing.
    Show(2);
    TFrameBox* added = nullptr;
    Model().Edit([&] {
        added = TAlbumObject::Create<TFrameBox>(Model().Project());
        Model().Layers()->Add(added);
        added->SetBoundRect(TRect(0, 0, 50, 50));
        added->SetName(QStringLiteral("nueva"));
    });
    Model().SetLayer(added);
    CopyLayers(Model(), false);
    TLayer* kept = One(2, QStringLiteral("derecha"));
    Model().SetClipboard({added, kept});
    Model().UndoRedo(false);
    EXPECT_EQ(Model().Clipboard(), std::vector<TLayer*>{kept});
    Show(4);
    const int before = Count(4);
    Paste();
    EXPECT_EQ(Count(4), before + 1);
    EXPECT_TRUE(Named(4, QStringLiteral("nueva")).empty());

    // A sheet that leaves the album takes its layers out of the clipboard.
    Show(5);
    Model().SetLayer(One(5, QStringLiteral("izquierda")));
    CopyLayers(Model(), true);
    Show(3);
    Model().Edit([&] { Model().Sheets()->Delete(5); });
    EXPECT_TRUE(Model().Clipboard().empty());
    const int onThree = Count(3);
    Paste();
    EXPECT_EQ(Count(3), onThree);
}

}  // namespace
}  // namespace brv
