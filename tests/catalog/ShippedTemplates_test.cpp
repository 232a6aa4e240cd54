// labels: templates entities
// test-main: gui
// The demo templates and masks the program ships: every catalogue row names a file of the install tree that
// reads, and the rows agree with their files.
#include <gtest/gtest.h>

#include <QTextDocument>

#include <map>

#include "EntityFixture.h"
#include "catalog/Layout.h"
#include "catalog/Products.Masks.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "platform/imagepack/IEIO.h"
#include "platform/richtext/RtfReader.h"

namespace brv {
namespace {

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
        const std::vector<TRect> rowPages = layout->Pages();
        const int rowLayers = layout->NumberOfLayers();
        ASSERT_EQ(layout->Layers().Count(), rowLayers);
        EXPECT_EQ(layout->Pages(), rowPages);
        EXPECT_EQ(layout->PixelsPerInch(), 254);
        for (const auto& box : layout->Layers()) {
            const TRect bounds = box->BoundRect();
            EXPECT_FALSE(bounds.IsEmpty());
            EXPECT_TRUE(TRect(0, 0, layout->Width(), layout->Height()).Contains(bounds));
            if (auto* text = dynamic_cast<TLRTFBox*>(box.get()); text && !text->Empty()) {
                QTextDocument document;
                ReadRtf(text->Data, document);
                EXPECT_FALSE(document.toPlainText().contains(QLatin1Char('\\')));
                if (layout->Name().contains(QStringLiteral("Primera"))) {
                    EXPECT_EQ(document.toPlainText().trimmed(), QStringLiteral("Nuestro álbum"));
                }
            }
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
        EXPECT_EQ(TRect(0, 0, picture.Width(), picture.Height()), productMask->MediaBox());
    }
}

}  // namespace
}  // namespace brv
