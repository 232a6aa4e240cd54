// The background chooser and the background assistant: the catalogue backgrounds offered (each once, only
// with its thumbnail installed), the kind and what it forgets, the results of the buttons, the assistant's
// picture, and the assistant's lists, captions, flags and preview.
// labels: bgchooser
// test-main: gui
#include "catalog/EntityFixture.h"

#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/BackgroundAssistant.Types.h"
#include "dialogs/BackgroundAssistant.h"
#include "dialogs/SelectBackground.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEBitmap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// A sheet of 2000 x 1000 pixels in a project of its own.
struct SheetHolder {
    SheetHolder() {
        Store = std::make_unique<TCustomAlbumStorage>(Dir.filePath(QStringLiteral("hoja.Qrv")));
        Store->Album()->SetPixelsPerInch(254);
        Sheet = TAlbumObject::Create<TSheet>(Store.get());
        Store->Album()->Sheets()->Add(Sheet);
        Sheet->SetWidth(2000);
        Sheet->SetHeight(1000);
    }
    QTemporaryDir Dir;
    std::unique_ptr<TCustomAlbumStorage> Store;
    TSheet* Sheet = nullptr;
};

class BackgroundChooserTest : public TEntityTest {
protected:
    // The node's members: a picture, a pattern, a sub-node, the picture again, a colour; the sub-node holds
    // a second picture and one whose thumbnail is not installed.
    TBackgroundCatalog Catalog() {
        TBackgroundCatalog catalog = TBackgroundCatalog::Default();
        catalog.Members = [this](TNode* ANode) -> std::vector<TCustomEntity*> {
            if (ANode == Root()) {
                return {Find<TBackground>(111), Find<TBackground>(108), Sub(), Find<TBackground>(111),
                        Find<TBackground>(100)};
            }
            if (ANode == Sub()) {
                return {Find<TBackground>(112), Find<TBackground>(113)};
            }
            return {};
        };
        catalog.ThumbnailMissing = [this](TBackground* AEntity) { return AEntity == Find<TBackground>(113); };
        catalog.Thumbnail = [](TBackground*) {
            auto picture = std::make_unique<TIEBitmap>(16, 12, ie24RGB);
            picture->Fill(0x808080);
            return picture;
        };
        catalog.FileName = [](TBackground* AEntity) {
            return QStringLiteral("/fondos/%1.back").arg(AEntity->ID());
        };
        return catalog;
    }
    TNode* Root() { return Find<TNode>(310); }
    TNode* Sub() { return Find<TNode>(311); }
    static std::vector<int> Ids(const std::vector<TBackground*>& AList) {
        std::vector<int> ids;
        for (TBackground* entity : AList) {
            ids.push_back(entity->ID());
        }
        return ids;
    }
};

TEST_F(BackgroundChooserTest,
       CatalogueBackgroundsAreOfferedOnceWithTheirThumbnailsAndTheFirstPictureIsChosen) {
    TSelectBackgroundDlg dialog(nullptr, Catalog());
    dialog.SetBackgroundKind(2);
    dialog.SetBackgrounds(Root());
    EXPECT_EQ(Ids(dialog.ImageList()), (std::vector<int>{111, 112}));
    EXPECT_EQ(Ids(dialog.BrushList()), (std::vector<int>{108}));
    EXPECT_EQ(dialog.ImagesThumbnails()->count(), 2);
    EXPECT_EQ(dialog.BrushThumbnails()->currentRow(), 0) << "the first pattern is marked, not chosen";
    ASSERT_EQ(dialog.Background(), Find<TBackground>(111));
    EXPECT_EQ(dialog.BackgroundKind(), 1);
    EXPECT_EQ(dialog.FileName(), QStringLiteral("/fondos/111.back"));
    // A caller that then asks for a colour forgets the picture.
    dialog.SetBackgroundKind(2);
    EXPECT_EQ(dialog.Background(), nullptr);
    EXPECT_TRUE(dialog.FileName().isEmpty());
    // Choosing a pattern.
    dialog.BrushThumbnailsImageSelect(0);
    EXPECT_EQ(dialog.Background(), Find<TBackground>(108));
    EXPECT_EQ(dialog.BackgroundKind(), 4);
    // A node without backgrounds leaves the views empty and the kind as it was.
    TSelectBackgroundDlg empty(nullptr, Catalog());
    empty.SetBackgroundKind(3);
    empty.SetBackgrounds(Find<TNode>(300));
    EXPECT_EQ(empty.ImagesThumbnails()->count(), 0);
    EXPECT_EQ(empty.BackgroundKind(), 3);
}

TEST_F(BackgroundChooserTest, TheButtonsResultsAndTheValuesPassedThrough) {
    struct {
        bool ApplyAll;
        bool Ok;
        int Result;
    } cases[] = {{false, true, 1}, {true, true, 12}, {true, false, 2}};
    for (const auto& c : cases) {
        TSelectBackgroundDlg dialog(nullptr, Catalog());
        dialog.SetBackgroundKind(3);
        dialog.SetGradientDirection(7);
        dialog.SetGradientColors({{0, 0xFF112233}, {100, 0xFF445566}});
        TScriptedDialogs dialogs([&](QDialog& ADialog) {
            auto& chooser = static_cast<TSelectBackgroundDlg&>(ADialog);
            chooser.show();
            EXPECT_TRUE(chooser.KindButton(3)->isChecked());
            EXPECT_EQ(chooser.VisiblePanel()->objectName(), QStringLiteral("GradientPanel"));
            // A shape button or another kind's click of the current kind changes nothing.
            chooser.KindButton(3)->click();
            chooser.ApplyAllChk()->setChecked(c.ApplyAll);
            if (c.Ok) {
                chooser.OkBtnClick();
            } else {
                chooser.reject();
            }
            chooser.hide();
            return chooser.result() == QDialog::Rejected ? int(mrCancel) : chooser.result();
        });
        EXPECT_EQ(Dialogs().Execute(dialog), c.Result);
        EXPECT_EQ(dialog.GradientDirection(), 7);
        EXPECT_EQ(dialog.GradientColors().back().second, 0xFF445566u);
        EXPECT_EQ(dialog.BackgroundKind(), 3);
    }
}

TEST_F(BackgroundChooserTest, TheAssistantsPictureBecomesAComposedBackgroundOnThePicturePanel) {
    TSelectBackgroundDlg dialog(nullptr, Catalog());
    dialog.SetBackgrounds(Root());
    dialog.show();
    bool listInstalled = false;
    dialog.InstallAssistantList = [&] { return listInstalled; };
    int made = 0;
    dialog.MakeAssistant = [&](QWidget*, TSheet*) {
        ++made;
        return std::make_unique<QDialog>();
    };
    dialog.TakeAssistantBitmap = [](QDialog&) { return std::make_unique<TIEBitmap>(30, 20, ie24RGB); };
    int answer = mrOk;
    TScriptedDialogs dialogs([&](QDialog&) { return answer; });
    // Without the list file the button does nothing.
    dialog.BackgroundAssistantBtnClick();
    EXPECT_EQ(made, 0);
    listInstalled = true;
    answer = mrCancel;
    dialog.BackgroundAssistantBtnClick();
    EXPECT_EQ(dialog.Bitmap(), nullptr);
    answer = mrOk;
    dialog.BackgroundAssistantBtnClick();
    ASSERT_NE(dialog.Bitmap(), nullptr);
    EXPECT_EQ(dialog.Bitmap()->Width(), 30);
    EXPECT_EQ(dialog.BackgroundKind(), 5);
    EXPECT_TRUE(dialog.FileName().isEmpty());
    EXPECT_EQ(dialog.VisiblePanel()->objectName(), QStringLiteral("ImagePanel"));
    EXPECT_TRUE(dialog.isEnabled());
}

TEST(BackgroundAssistant, CaptionsFlagsAndPreviewSize) {
    struct {
        const char* Name;
        const char* File;
        const char* Caption;
    } captions[] = {{"Flores", "Fondos\\flores.jpg", "Flores"},
                    {"", "Fondos\\Texturas\\lino.png", "lino"},
                    {"", "papel", "papel"}};
    for (const auto& c : captions) {
        EXPECT_EQ(BackgroundEntryCaption(QString::fromUtf8(c.Name), QString::fromUtf8(c.File)),
                  QString::fromUtf8(c.Caption));
    }
    struct {
        const char* Type;
        bool Enabled, Symmetrical, MirrorH, MirrorV;
        uint32_t Flags;
    } flags[] = {{"", true, true, true, true, 1 | 4 | 8},
                 {"", true, false, true, true, 0},  // the mirrors count only with the symmetry
                 {"", false, true, true, false, 0},
                 {"Brush", false, false, false, false, 2},
                 {"brush", true, true, false, true, 1 | 2 | 8}};
    for (const auto& f : flags) {
        EXPECT_EQ(
            BackgroundEntryFlags(QString::fromUtf8(f.Type), f.Enabled, f.Symmetrical, f.MirrorH, f.MirrorV),
            f.Flags)
            << f.Type << f.Enabled << f.Symmetrical;
    }
    // "Brush" (exactly) leaves the symmetry box disabled; "brush" does not.
    EXPECT_FALSE(SymmetryApplies(true, QStringLiteral("Brush")));
    EXPECT_TRUE(SymmetryApplies(true, QStringLiteral("brush")));
    EXPECT_FALSE(SymmetryApplies(false, QString()));
    // A sheet twice as wide as high in a square view: the full width, half the height.
    EXPECT_EQ(BackgroundPreviewSize(300, 300, 2000, 1000), QSize(300, 150));
    EXPECT_EQ(BackgroundPreviewSize(300, 300, 1000, 2000), QSize(150, 300));
    EXPECT_EQ(ColorFromText(QStringLiteral("clRed")), 0x0000FFu);
    EXPECT_EQ(ColorFromText(QStringLiteral("$00003399")), 0x003399u);
}

TEST_F(BackgroundChooserTest, TheAssistantsListsTextureOpacityAndAPreviewOfTheBaseColourOnly) {
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("fondos.xml"));
    {
        QFile file(list);
        file.open(QIODevice::WriteOnly);
        // No "Backs" group; "Textures" twice (the later counts).
        file.write(
            "<?xml version=\"1.0\"?><Lists>"
            "<Backgrounds><Item Name=\"Flores\" File=\"flores.jpg\"/><Item File=\"a\\rayas.png\" "
            "Type=\"Brush\"/></Backgrounds>"
            "<Textures><Item File=\"viejo.png\"/></Textures>"
            "<Textures><Item File=\"lino.png\" Transparency=\"120\" Flags=\"2\"/><Item "
            "File=\"papel.png\"/></Textures>"
            "<Colors><Item Value=\"clWhite\"/><Item Value=\"$000000FF\"/></Colors></Lists>");
    }
    TBackgroundAssistantDlg dialog;
    SheetHolder holder;
    dialog.SetSheet(holder.Sheet);
    dialog.SetListFile(list);
    dialog.ResolveFile = [](const QString& AName) {
        return AName == QLatin1String("papel.png") ? QString() : AName;
    };
    dialog.show();
    EXPECT_EQ(dialog.Lists().Backgrounds.size(), 2u);
    EXPECT_EQ(dialog.Lists().Textures.size(), 2u);
    EXPECT_TRUE(dialog.Lists().Backs.empty());
    EXPECT_EQ(dialog.List(TBackgroundAssistantDlg::gBackground)->itemText(1), QStringLiteral("rayas"));
    EXPECT_EQ(dialog.ColorList()->count(), 2);
    EXPECT_FALSE(dialog.SymmetricalChk()->isEnabled());

    // Choosing a texture moves its opacity to the entry's; one that cannot be installed changes nothing.
    dialog.TexturesListSelect(0);
    EXPECT_EQ(dialog.Transparency(TBackgroundAssistantDlg::gTexture)->value(), 120);
    EXPECT_EQ(dialog.TextureFlags(), 2u);
    dialog.TexturesListSelect(1);
    EXPECT_EQ(dialog.Layer().TextureFileName(), QStringLiteral("lino.png"));
    // A tiled background keeps the symmetry boxes disabled and sets its bit.
    dialog.BackgroundsListSelect(1);
    EXPECT_FALSE(dialog.SymmetricalChk()->isEnabled());
    EXPECT_EQ(dialog.BackgroundFlags(), 2u);
    dialog.BackgroundsListSelect(0);
    EXPECT_TRUE(dialog.SymmetricalChk()->isEnabled());

    // Without pictures the preview is the base colour, in the sheet's proportions (2:1).
    for (int g = 0; g < 3; ++g) {
        dialog.ClearButtonClick(g);
    }
    dialog.RenderPreview();
    const TIEBitmap* preview = dialog.Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Width(), 2 * preview->Height());
    const uint8_t* middle = preview->Scanline(preview->Height() / 2) + 3 * (preview->Width() / 2);
    EXPECT_EQ(middle[0] + middle[1] + middle[2], 3 * 255);
    dialog.hide();
}

}  // namespace
}  // namespace brv
