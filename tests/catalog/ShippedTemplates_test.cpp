// labels: templates entities
// test-main: gui
// The demo templates, masks and backgrounds the program ships: every catalogue row names a file of the
// install tree that reads, the rows agree with their files, every item the side bars show has a thumbnail,
// and every product has its side-bar tree.
#include <gtest/gtest.h>

#include <QTextDocument>

#include <cmath>
#include <map>

#include "EntityFixture.h"
#include "catalog/Entities.h"
#include "catalog/Layout.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.Masks.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "platform/imagepack/IEIO.h"
#include "platform/richtext/RtfReader.h"

namespace brv {
namespace {

// Opens the files behind the catalogue's rows and compares what they hold with what the rows say.
// The fixture points InstallFolder at the build's share directory in its constructor body, after
// TEntityTest is built and before a test runs, so file names are resolved there. The tests then
// walk the entity lists of Manager(), and ReadThumbnail serves the thumbnail test by turning an
// absent or unreadable picture into null. Lower bounds on the main lists keep a loop over an
// almost empty catalogue from passing unnoticed.
class ShippedTemplatesTest : public TEntityTest {
protected:
    // The files themselves are in the build's install tree.
    ShippedTemplatesTest() { InstallFolder = QStringLiteral(BRV_SHARE_DIR); }
};

TEST_F(ShippedTemplatesTest, EveryLayoutReadsAndAgreesWithItsRow) {
    const std::vector<TLayout*> layouts = Manager().List<TLayout>();
    ASSERT_GE(layouts.size(), 50u);
    std::map<int, int> perCategory;
    for (TLayout* layout : layouts) {
        SCOPED_TRACE(layout->Name().toStdString());
        // The row's pages and layer count are read before Layers() is first called in this pass,
        // so the comparisons after it would show a file that disagrees with its row.
        const std::vector<TRect> rowPages = layout->Pages();
        const int rowLayers = layout->NumberOfLayers();
        ASSERT_EQ(layout->Layers().Count(), rowLayers);
        EXPECT_EQ(layout->Pages(), rowPages);
        EXPECT_EQ(layout->PixelsPerInch(), 254);
        for (const auto& box : layout->Layers()) {
            const TRect bounds = box->BoundRect();
            EXPECT_FALSE(bounds.IsEmpty());
            // The page starts at (0, 0), so a box with a negative edge or one past the width or
            // height fails.
            EXPECT_TRUE(TRect(0, 0, layout->Width(), layout->Height()).Contains(bounds));
            // The cast gives null for other kinds of box, and a text box without text has nothing
            // to parse.
            if (auto* text = dynamic_cast<TLRTFBox*>(box.get()); text && !text->Empty()) {
                QTextDocument document;
                ReadRtf(text->Data, document);
                // A backslash left in the plain text means that an RTF control word came through
                // as text instead of being interpreted.
                EXPECT_FALSE(document.toPlainText().contains(QLatin1Char('\\')));
                if (layout->Name().contains(QStringLiteral("Primera"))) {
                    // trimmed() drops the paragraph breaks around the title before the comparison,
                    // which also proves that the accented letter was decoded.
                    EXPECT_EQ(document.toPlainText().trimmed(), QStringLiteral("Nuestro álbum"));
                }
            }
            // Only a frame that carries a mask is decoded; the mask must then yield a shape, since
            // Alpha() is null for a container without one.
            if (auto* photo = dynamic_cast<TLFrameBox*>(box.get()); photo && !photo->Mask().Empty()) {
                TLayerMask mask;
                mask.Read(*photo->Mask().Stream());
                EXPECT_NE(mask.Alpha(), nullptr);
            }
        }
        for (int category : layout->Categories()) {
            ++perCategory[category];
        }
    }
    // Several templates for each page category, covers included.
    for (int category : {0, 1, 2, 3, 4, 5}) {
        // operator[] creates a missing category with the count 0, so a category without layouts
        // fails here too.
        EXPECT_GE(perCategory[category], 3) << "category " << category;
    }
}

TEST_F(ShippedTemplatesTest, FrameAndProductMasksRead) {
    const std::vector<TFrameMask*> frameMasks = Manager().List<TFrameMask>();
    ASSERT_GE(frameMasks.size(), 5u);
    for (TFrameMask* frameMask : frameMasks) {
        SCOPED_TRACE(frameMask->Name().toStdString());
        TFileStream file(frameMask->GetFileResource()->FileName(), fmOpenRead);
        TLayerMask mask;
        mask.Read(file);
        EXPECT_EQ(mask.Width(), frameMask->Width());
        EXPECT_EQ(mask.Height(), frameMask->Height());
        // Stops the test here because the next line dereferences the shape.
        ASSERT_NE(mask.Alpha(), nullptr);
        EXPECT_EQ(mask.Alpha()->Width(), mask.Width());
    }
    const std::vector<TProductMask*> productMasks = Manager().List<TProductMask>();
    ASSERT_GE(productMasks.size(), 3u);
    for (TProductMask* productMask : productMasks) {
        TIEBitmap picture;
        TImageEnIO io(&picture);
        ASSERT_TRUE(io.LoadFromFile(productMask->Bitmap()->FileName())) << io.LastError().toStdString();
        EXPECT_TRUE(picture.HasAlphaChannel());
        // The media box counts in the picture's own pixels, from (0, 0).
        EXPECT_EQ(TRect(0, 0, picture.Width(), picture.Height()), productMask->MediaBox());
    }
}

// The picture of a thumbnail file, or a null picture.
TIEBitmap* ReadThumbnail(TFileResource* AFile, TIEBitmap& APicture) {
    if (AFile == nullptr || !QFileInfo::exists(AFile->FileName())) {
        return nullptr;
    }
    TImageEnIO io(&APicture);
    // The pointer returned is the caller's own picture, so it carries no ownership and is valid as
    // long as that picture is.
    return io.LoadFromFile(AFile->FileName()) ? &APicture : nullptr;
}

TEST_F(ShippedTemplatesTest, EveryTemplateMaskAndBackgroundHasAThumbnail) {
    for (TLayout* layout : Manager().List<TLayout>()) {
        SCOPED_TRACE(layout->Name().toStdString());
        TIEBitmap picture;
        ASSERT_NE(ReadThumbnail(layout->GetThumbnail(), picture), nullptr);
        // Fitted into 156 x 117: full width, or full height when that is too high.
        int w = 156;
        // A 2000 x 1000 page gives 156 x 78 and stays; a 1000 x 1000 page gives a height of 156,
        // above 117, and becomes 117 x 117.
        int h = int(std::lround(156.0 * layout->Height() / layout->Width()));
        if (h > 117) {
            h = 117;
            w = int(std::lround(117.0 * layout->Width() / layout->Height()));
        }
        EXPECT_EQ(picture.Width(), w);
        EXPECT_EQ(picture.Height(), h);
    }
    std::vector<IEntityThumbnail*> items;
    for (TFrameMask* mask : Manager().List<TFrameMask>()) {
        items.push_back(mask);
    }
    const std::vector<TBackground*> backgrounds = Manager().List<TBackground>();
    ASSERT_GE(backgrounds.size(), 12u);
    std::map<TBackgroundKind, int> kinds;
    for (TBackground* background : backgrounds) {
        items.push_back(background);
        ++kinds[background->Kind()];
        EXPECT_TRUE(QFileInfo::exists(background->GetFileResource()->FileName()));
    }
    for (auto kind : {TBackgroundKind::Image, TBackgroundKind::Color, TBackgroundKind::Gradient,
                      TBackgroundKind::Pattern}) {
        EXPECT_GE(kinds[kind], 3) << int(kind);
    }
    // The covers' and colours' pictures are the wizard's tiles: they only have to be there.
    TIEBitmap tile;
    for (TProductCover* cover : Manager().List<TProductCover>()) {
        EXPECT_NE(ReadThumbnail(cover->GetThumbnail(), tile), nullptr) << cover->Name().toStdString();
    }
    for (TProductColor* colour : Manager().List<TProductColor>()) {
        EXPECT_NE(ReadThumbnail(colour->GetThumbnail(), tile), nullptr) << colour->Name().toStdString();
    }
    for (IEntityThumbnail* item : items) {
        // The cast crosses from the interface to the named entity, so whatever is pushed into
        // items has to be a TNamedEntity as well.
        SCOPED_TRACE(dynamic_cast<TNamedEntity*>(item)->Name().toStdString());
        TIEBitmap picture;
        ASSERT_NE(ReadThumbnail(item->GetThumbnail(), picture), nullptr);
        EXPECT_LE(picture.Width(), 256);
        EXPECT_LE(picture.Height(), 192);
        // One side must come near the 256 x 192 box: 256 x 144 passes by its width, 120 x 192 by
        // its height, and 170 x 170 fails.
        EXPECT_TRUE(picture.Width() >= 180 || picture.Height() >= 180);
    }
}

TEST_F(ShippedTemplatesTest, EveryProductHasItsSideBars) {
    for (TProduct* product : Manager().List<TProduct>()) {
        SCOPED_TRACE(product->Name().toStdString());
        if (product->ID() > 11) {
            continue; // the leaflet and the flyer come without templates of their own
        }
        TNode* tree = product->Stockers();
        ASSERT_NE(tree, nullptr);
        TNode* layouts = tree->NodeByName(QStringLiteral("Layouts"));
        ASSERT_NE(layouts, nullptr);
        EXPECT_GT(layouts->Count(), 0);
        // The common categories: backgrounds in four categories, the masks.
        TNode* backgrounds = tree->NodeByName(QStringLiteral("Backgrounds"));
        ASSERT_NE(backgrounds, nullptr);
        ASSERT_EQ(backgrounds->Count(), 4);
        for (TCustomEntity* category : backgrounds->GetEnumerator()) {
            auto* node = dynamic_cast<TNode*>(category);
            ASSERT_NE(node, nullptr);
            // The categories share one name, so a lookup by name could not tell them apart; the
            // loop goes through them instead.
            EXPECT_EQ(node->Name(), QStringLiteral("Node"));
            EXPECT_GE(node->Count(), 3);
        }
        TNode* masks = tree->NodeByName(QStringLiteral("Masks"));
        ASSERT_NE(masks, nullptr);
        // Every frame mask of the catalogue is offered to every product checked, so the counts
        // must be equal.
        EXPECT_EQ(masks->Count(), int(Manager().List<TFrameMask>().size()));
    }
    // The square photo book: its templates by kind of page, its covers and its colours.
    TNode* book = Manager().Find<TProduct>(1)->Stockers();
    EXPECT_EQ(book->NodeByName(QStringLiteral("Layouts"))->Count(), 4);
    EXPECT_EQ(book->NodeByName(QStringLiteral("Covers"))->Count(), 3);
    EXPECT_EQ(book->NodeByName(QStringLiteral("Colors"))->Count(), 2);
}

}  // namespace
}  // namespace brv
