// labels: layercmds
// The main window's layer commands: arranging within the bands of the layer list, the delete rules of a mixed
// selection, mask removal, the rotation and transparency wheels and the page-number styles; and one road a
// user takes through the commands, undone and redone step by step.
#include "LayerFixture.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "catalog/EntityFixture.h"
#include "catalog/Products.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.LayerCommands.h"
#include "view/Album.View.h"

#include <QCryptographicHash>
#include <QDial>
#include <QMenu>

#include <functional>

namespace brv {
namespace {

// Drives the main window's commands on a freshly written two-sheet project and compares the model
// before and after each one. The tests act mostly by action name through Trigger, which enables an
// action before firing it, so they check what a command does and not when it is offered. Layers
// are prepared with Model().Edit, picked through the viewer's multi-selection or the model's
// current layer, and read back as list order, properties or a text snapshot. A second fixture
// needs the product catalogue, for numbering styles and folds. The last test chains eight steps
// and walks the undo history down and up again.
class LayerCommandsTest : public LayerWindowTest {
protected:
    // A layer of class T in ABounds added to the current sheet as one edit.
    template <class T>
    T* Add(const TRect& ABounds, TLayerFlags AFlags = 60) {
        T* layer = nullptr;
        // Creation, placing and flags share one Edit, so a single undo takes the whole layer away
        // and no half-prepared layer becomes a step of its own.
        Model().Edit([&] {
            layer = TAlbumObject::Create<T>(Model().Project());
            Layers().Add(layer);
            layer->SetBoundRect(ABounds);
            layer->SetFlags(AFlags);
            layer->FixResizeLayer();
        });
        return layer;
    }
    void Select(std::vector<TLayer*> ALayers) {
        // Writes straight into the viewer's list, in the order given. That lets a test pass layers
        // in an order other than their stacking order. A failed ASSERT leaves only this helper,
        // not the calling test.
        auto* viewer = Window->findChild<TAlbumViewer*>();
        ASSERT_NE(viewer, nullptr);
        viewer->MultiSelectedLayers() = std::move(ALayers);
    }
    std::vector<TLayer*> Order() {
        // Index 0 is the bottom of the stack. The result holds pointers, so comparing two orders
        // also demands that the same layer objects are still in the list, even after undo and
        // redo.
        std::vector<TLayer*> order;
        for (int i = 0; i < Layers().Count(); ++i) {
            order.push_back(Layers()[i]);
        }
        return order;
    }
};

TEST_F(LayerCommandsTest, ArrangeMovesTheSelectionWithinItsBandInStackingOrder) {
    std::vector<TLayer*> L;
    for (int i = 0; i < 7; ++i) {
        L.push_back(Add<TBrushBox>(TRect(i * 10, 0, i * 10 + 100, 100)));
    }
    // Added last, so it already lies on top at index 7 and its flag does not disturb the starting
    // order. The same goes for the two bottom layers below, already at 0 and 1.
    TLayer* top = Add<TBrushBox>(TRect(0, 0, 50, 50), 60 | lyStayOnTop);
    Model().Edit([&] {
        L[0]->SetStayOnBottom(true);
        L[1]->SetStayOnBottom(true);
    });
    L[4]->SetLocked(true);
    const std::vector<TLayer*> start = Order();

    // To back: above the two StayOnBottom layers, at 2, 3 and 4 as they were stacked; the locked and the
    // StayOnTop layers stay.
    Select({L[6], L[3], top, L[5], L[4]});
    // From 0 1 2 3 4 5 6 top, the movers 3, 5 and 6 leave 2 and 4 behind in the band. They go in
    // at index 2, which pushes 2 and 4 up to indexes 5 and 6. A locked layer is not moved itself,
    // but its index can shift when others pass it.
    Trigger("ActionToBack");
    EXPECT_EQ(Order(), (std::vector<TLayer*>{L[0], L[1], L[3], L[5], L[6], L[2], L[4], top}));
    Trigger("ActionUndo");
    EXPECT_EQ(Order(), start);
    Trigger("ActionRedro");
    EXPECT_EQ(Order(), (std::vector<TLayer*>{L[0], L[1], L[3], L[5], L[6], L[2], L[4], top}));

    // To front: to the top of the band, below the StayOnTop layer, in their stacking order.
    Select({top, L[6], L[3]});
    // Between the bottom pair and top the band now reads 3 5 6 2 4. Taking out 3 and 6 leaves 5 2
    // 4, and they return above it as 3 6, although the selection names 6 first.
    Trigger("ActionToFront");
    EXPECT_EQ(Order(), (std::vector<TLayer*>{L[0], L[1], L[5], L[2], L[4], L[3], L[6], top}));

    // Without a multi-selection the current layer moves.
    Select({});
    Model().SetLayer(L[5]);
    Trigger("ActionToFront");
    EXPECT_EQ(Order(), (std::vector<TLayer*>{L[0], L[1], L[2], L[4], L[3], L[6], L[5], top}));
}

TEST_F(LayerCommandsTest, DeletingAMixedSelectionEmptiesBeforeItRemoves) {
    const QString photo = Photo(QStringLiteral("foto.png"), 64, 48);
    const QString maskFile = Photo(QStringLiteral("marco.png"), 40, 30);
    // The point is the centre of the first sheet's left page, (100,50 - 900,450).
    TFrameBox* frame = Window->NewFrameBoxFromFile({500, 250}, photo, 0);
    ASSERT_NE(frame, nullptr);
    Model().Edit([&] {
        auto* mask = TAlbumObject::Create<TFrameBoxMask>(Model().Project());
        ASSERT_TRUE(mask->LoadFromFile(maskFile));
        frame->SetMask(mask);
    });
    // The locked layer goes into the mixed selection to show that the command passes over it while
    // still treating the others.
    TLayer* locked = Add<TBrushBox>(TRect(0, 0, 100, 100));
    locked->SetLocked(true);
    const QString logoFile = Photo(QStringLiteral("logo.png"), 20, 20);
    TImageBox* logo = Window->NewImageBoxFromFile(logoFile, {100, 100});
    ASSERT_NE(logo, nullptr);
    Model().Edit([&] { logo->SetName(QStringLiteral("%LOGO%")); });
    // Counted after all three layers exist, so the checks below can tell emptying (count
    // unchanged) from removal (count - 1).
    const int count = Layers().Count();

    Select({locked, logo, frame});
    Trigger("ActionDelete");
    // The first delete takes only contents: the named picture box becomes empty and the photo box
    // loses its photo but keeps its mask. The photo box thus needs three deletes: photo, then
    // mask, then the box itself.
    EXPECT_EQ(Layers().Count(), count);
    EXPECT_TRUE(logo->Empty());
    EXPECT_EQ(frame->Frame(), nullptr);
    EXPECT_NE(frame->Mask(), nullptr);
    Select({frame});
    Trigger("ActionDelete");
    EXPECT_EQ(Layers().Count(), count);
    EXPECT_EQ(frame->Mask(), nullptr);
    Select({frame});
    Trigger("ActionDelete");
    EXPECT_EQ(Layers().Count(), count - 1);
    // IndexOf gives a negative value for a layer that is not in the list. The removed box is only
    // looked up by its address here and not dereferenced.
    EXPECT_LT(Layers().IndexOf(frame), 0);
    EXPECT_GE(Layers().IndexOf(locked), 0);
}

TEST_F(LayerCommandsTest, MaskRemovalIsOneUndoPoint) {
    const QString maskFile = Photo(QStringLiteral("marco.png"), 40, 30);
    Trigger("ActionNewImageBox");
    // The command leaves the new box as the current layer, and the later ClearMask works on it
    // without any selection being set.
    auto* frame = dynamic_cast<TFrameBox*>(Model().Layer());
    ASSERT_NE(frame, nullptr);
    Model().Edit([&] {
        auto* mask = TAlbumObject::Create<TFrameBoxMask>(Model().Project());
        ASSERT_TRUE(mask->LoadFromFile(maskFile));
        frame->SetMask(mask);
    });
    Window->ClearMask();
    EXPECT_EQ(frame->Mask(), nullptr);
    Trigger("ActionUndo");
    // Undo may reload the layers as new objects, so the old pointer must not be used. The box was
    // added last and is found again at the top of the list.
    frame = dynamic_cast<TFrameBox*>(Layers()[Layers().Count() - 1]);
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->Mask(), nullptr);
}

TEST_F(LayerCommandsTest, TheWheelsTurnAndFadeTheCurrentLayer) {
    TLayer* box = Add<TBrushBox>(TRect(100, 100, 400, 300));
    Model().SetLayer(box);
    auto* rotation = Window->Control<QDial>(QStringLiteral("RotationWheel"));
    auto* transparency = Window->Control<QDial>(QStringLiteral("TransparencyWheel"));
    // The box is 300 x 200 with its centre at (250,200), which each turn keeps. A quarter turn
    // swaps the sides: 250 ± 100 and 200 ± 150 give (150,50 - 350,350). At 45 degrees both extents
    // are (300 + 200) x 0.7071 = 353.6, taken as 354, so 250 ± 177 and 200 ± 177 give (73,23 -
    // 427,377).
    const struct {
        int Value;
        int Rotation;
        TRect Bounds;
    } cases[] = {
        // The wheel turns the other way: 90 on the wheel is 270 degrees.
        {90, 270, TRect(150, 50, 350, 350)},
        {-90, 90, TRect(150, 50, 350, 350)},
        {-45, 45, TRect(73, 23, 427, 377)},
        // Back to the start: the first size again.
        {0, 0, TRect(100, 100, 400, 300)},
    };
    // The cases run one after another on the same box, so their order matters: the last row shows
    // that rounding at 45 degrees has not crept into the size.
    for (const auto& c : cases) {
        rotation->setValue(c.Value);
        EXPECT_EQ(box->Rotation(), c.Rotation) << c.Value;
        EXPECT_EQ(box->BoundRect(), c.Bounds) << c.Value;
    }
    // QDial clamps a value to its range, so 300 arrives as the maximum, 255.
    transparency->setValue(300);
    EXPECT_EQ(transparency->value(), 255);
    EXPECT_EQ(box->Transparency(), 255);
    transparency->setValue(100);
    EXPECT_EQ(box->Transparency(), 100);
}

TEST_F(LayerCommandsTest, PageNumberingReachesEveryPageButTheCovers) {
    TSheet* first = (*Model().Sheets())[0];
    // Taken once and read after both calls, since numbering changes the pages in place.
    TPage* page = (*first->Pages())[0];
    ApplyPageNumbering(*Model().Album(), pnBottom, pnExternal);
    for (int s = 0; s < 2; ++s) {
        TSheet* sheet = (*Model().Sheets())[s];
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ((*sheet->Pages())[i]->PageNumberPosition(), pnBottom);
            EXPECT_EQ((*sheet->Pages())[i]->PageNumberAlignment(), pnExternal);
        }
    }
    // No numbering keeps the alignment.
    ApplyPageNumbering(*Model().Album(), pnNone, pnCenter);
    // The pnCenter passed along with pnNone is ignored, and the page still has pnExternal from the
    // first call.
    EXPECT_EQ(page->PageNumberPosition(), pnNone);
    EXPECT_EQ(page->PageNumberAlignment(), pnExternal);
}

// With the shipped catalogue: its page-number styles (1 none, 2 bottom centre, 3 bottom outside, 4 bottom inside,
// 5 top outside) and a fold.
class LayerCatalogueTest : public TEntityTest {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TmainView> Window;

    void SetUp() override { Window = OpenTwoSheetWindow(Dir.path()); }
    // Closes the window while the project's folder still exists; QTemporaryDir deletes it when the
    // fixture is destroyed.
    void TearDown() override { Window.reset(); }
    // Walks from the model at each call, so it stays valid after an undo that replaces sheets or
    // pages. ASheet counts from 0.
    TPage* FirstPage(int ASheet) { return (*(*Window->Model().Sheets())[ASheet]->Pages())[0]; }
    // A menu item carries its style's ID as action data. An item without data reads as 0, so ask
    // for IDs from 1 up; an ID not in the menu gives null.
    QAction* StyleItem(int AID) {
        for (QAction* item : Window->FindMenu(QStringLiteral("PageNumberAssistantMnu"))->actions()) {
            if (item->data().toInt() == AID) {
                return item;
            }
        }
        return nullptr;
    }
};

TEST_F(LayerCatalogueTest, APageNumberStyleNumbersEveryPageAsOneUndoPoint) {
    ASSERT_NE(StyleItem(3), nullptr);
    // Triggering a disabled QAction does nothing, and this test calls trigger directly without
    // enabling the item first.
    ASSERT_TRUE(StyleItem(3)->isEnabled());
    StyleItem(3)->trigger();
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(FirstPage(s)->PageNumberPosition(), pnBottom);
        EXPECT_EQ(FirstPage(s)->PageNumberAlignment(), pnExternal);
    }
    Window->FindAction(QStringLiteral("ActionUndo"))->trigger();
    // Looks at the second sheet, to show that one undo takes back the whole album and not just the
    // sheet in view.
    EXPECT_EQ(FirstPage(1)->PageNumberPosition(), pnNone);
    Window->FindAction(QStringLiteral("ActionRedro"))->trigger();
    EXPECT_EQ(FirstPage(1)->PageNumberPosition(), pnBottom);

    // A numbering no style names gives way to the style chosen.
    FirstPage(0)->SetPageNumberPosition(pnTop);
    FirstPage(0)->SetPageNumberAlignment(pnRight);
    Window->Model().SaveChanges();
    StyleItem(2)->trigger();
    EXPECT_EQ(FirstPage(0)->PageNumberPosition(), pnBottom);
    EXPECT_EQ(FirstPage(1)->PageNumberAlignment(), pnCenter);
}

// The style the list shows is the catalogue's style of the first page's position and alignment, whichever
// alignment a page without numbers keeps; none for a placement no style names.
TEST_F(LayerCatalogueTest, EveryStyleOfTheCatalogueIsFoundOnTheFirstPage) {
    const struct {
        TPageNumberPosition Position;
        TPageNumberAlignment Alignment;
        int Style;
    } cases[] = {
        {pnNone, pnExternal, 1}, {pnBottom, pnCenter, 2}, {pnBottom, pnExternal, 3},
        {pnBottom, pnInternal, 4}, {pnTop, pnExternal, 5}, {pnTop, pnCenter, 0},
    };
    TSheet* sheet = (*Window->Model().Sheets())[0];
    const std::vector<TPageNumberStyle*> styles = CatalogueManager->List<TPageNumberStyle>();
    for (const auto& c : cases) {
        FirstPage(0)->SetPageNumberPosition(c.Position);
        FirstPage(0)->SetPageNumberAlignment(c.Alignment);
        TPageNumberStyle* style = SheetPageNumberStyle(*sheet, styles);
        // No matching style is written as 0, which works because the catalogue's IDs start at 1.
        // Top centre is such a case: the only top style is the outside one.
        EXPECT_EQ(style != nullptr ? style->ID() : 0, c.Style) << c.Position << " " << c.Alignment;
    }
}

TEST_F(LayerCatalogueTest, AFoldAppliesToTheAlbumAsOneUndoPoint) {
    TAlbum* album = Window->Model().Album();
    ASSERT_NE(Find<TLeafletFold>(1), nullptr);
    Window->ApplyFold(1);
    EXPECT_EQ(album->FoldID(), 1);
    Window->FindAction(QStringLiteral("ActionUndo"))->trigger();
    // The album is asked for again because undo may have replaced the object that the local
    // pointer names.
    EXPECT_EQ(Window->Model().Album()->FoldID(), 0);
    // An unknown fold changes nothing.
    Window->ApplyFold(999);
    EXPECT_EQ(Window->Model().Album()->FoldID(), 0);
}

// What the road compares after each step: every layer's kind, place, turns, border, colour, flags and
// photo pixels.
QString Snapshot(TLayerList& ALayers) {
    // Builds one line of values per layer, bottom first, with no pointers in it, so states stay
    // comparable when undo or redo recreates the layers.
    QStringList lines;
    for (int i = 0; i < ALayers.Count(); ++i) {
        TLayer* layer = ALayers[i];
        QString line = QStringLiteral("%1 %2,%3,%4,%5 r%6 t%7 f%8 c%9")
                           .arg(layer->ClassName())
                           .arg(layer->Left())
                           .arg(layer->Top())
                           .arg(layer->Right())
                           .arg(layer->Bottom())
                           .arg(layer->Rotation())
                           .arg(layer->Transparency())
                           .arg(layer->Flags())
                           .arg(layer->AlphaColor(), 8, 16);
        if (auto* box = dynamic_cast<TFrameBox*>(layer)) {
            line += QStringLiteral(" fr%1 b%2").arg(box->FrameRotation()).arg(box->Border());
            // A box without a photo gets no size or hash, so filling it changes its line.
            if (TLayerImage* photo = box->Frame()) {
                QCryptographicHash hash(QCryptographicHash::Sha1);
                // Hashes row by row over Width x BytesPerPixel bytes, which keeps any padding at
                // the end of a scanline out of the result.
                for (int y = 0; y < photo->Height(); ++y) {
                    hash.addData(QByteArrayView(reinterpret_cast<const char*>(photo->Scanline(y)),
                                                photo->Width() * photo->BytesPerPixel()));
                }
                line += QStringLiteral(" %1x%2 %3")
                            .arg(photo->Width())
                            .arg(photo->Height())
                            .arg(QString::fromLatin1(hash.result().toHex().left(12)));
            }
        }
        lines.append(line);
    }
    return lines.join(u'\n');
}

TEST_F(LayerCommandsTest, AUserRoadUndoesAndRedoesStepByStep) {
    const QString photo = Photo(QStringLiteral("foto.png"), 64, 48);
    // Entry 0 is the sheet before the first step and entry i the sheet after step i, so eight
    // steps give nine states.
    std::vector<QString> states{Snapshot(Layers())};
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"add a photo box", [&] { Trigger("ActionNewImageBox"); }},
        {"fill it from a file",
         [&] {
             // Relies on the step before having made the new box current; the steps cannot be
             // reordered freely.
             auto* box = dynamic_cast<TFrameBox*>(Model().Layer());
             ASSERT_NE(box, nullptr);
             Model().Edit([&] {
                 ASSERT_TRUE(box->LoadFromFile(photo));
                 box->SetInvalidContent(false);
             });
         }},
        {"turn the photo", [&] { Trigger("ActionRotateImage90ACD"); }},
        {"turn the box", [&] { Trigger("ActionRotateLayer90AC"); }},
        {"mirror it", [&] { Trigger("ActionHMirrow"); }},
        {"add a border", [&] { Trigger("BorderMnu"); }},
        {"duplicate it", [&] { Trigger("ActionDuplicateLayer"); }},
        {"send it to the back", [&] { Trigger("ActionToBack"); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        states.push_back(Snapshot(Layers()));
        // A step that changed nothing visible would let the undo and redo checks below pass
        // without proving anything.
        EXPECT_NE(states.back(), states[states.size() - 2]);
    }
    // Each step showed: the photo turned by 90, the box by 270, a border and a copy 50 pixels away.
    EXPECT_TRUE(states[3].contains(QStringLiteral(" fr90 "))) << states[3].toStdString();
    EXPECT_TRUE(states[4].contains(QStringLiteral(" r270 "))) << states[4].toStdString();
    EXPECT_TRUE(states[6].contains(QStringLiteral(" b10"))) << states[6].toStdString();
    // Starts at the state before the last step, 7 of 0 to 8, and runs down to 0. The index is
    // signed because an unsigned one could never drop below 0 and end the loop.
    for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
        Trigger("ActionUndo");
        EXPECT_EQ(Snapshot(Layers()), states[static_cast<size_t>(i)]) << "undo to step " << i;
    }
    // Begins with everything undone. No edit may come between the two loops, as the redo steps are
    // expected to be still there.
    for (size_t i = 1; i < states.size(); ++i) {
        Trigger("ActionRedro");
        EXPECT_EQ(Snapshot(Layers()), states[i]) << "redo of step " << i;
    }
}

}  // namespace
}  // namespace brv
