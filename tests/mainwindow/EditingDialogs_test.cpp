// The main window's editing dialogs: "Editar capa" opens the layer editor for a photo box and the text
// editor for a text box, each confirmed edit one undo point; the shadow command applies live, puts the
// layer back on Cancel and gives the other selected layers the same shadow on OK; the colour-correction
// tool shows the colour window on the current photo box; the tool bar's border selectors set the colour
// (any colour through the colour picker) and the width of the selected photo boxes.
// labels: layereditor shadowdlg colortool
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "core/StringResources.h"
#include "dialogs/CustomizeShadow.h"
#include "dialogs/EditColor.h"
#include "dialogs/EditTextBox.h"
#include "dialogs/LayerEditor.h"
#include "dialogs/SelectColor.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.View.h"
#include "skin/SkinForm.h"
#include "view/Album.View.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace brv {
namespace {

// One sheet 2000 x 1000 with a photo box holding a picture, a text box, an image box and a product
// decoration (an image box with the mask flag).
class EditingDialogsTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TmainView> Window;
    TAlbumViewer* Viewer = nullptr;
    QString FSavedFolder;

    void SetUp() override {
        StringTable().SetLanguageID(3082);
        StringTable().LoadFromFile(QStringLiteral(BRV_SOURCE_DIR "/data/catalogue/strings.xml"));
        FSavedFolder = UserDataFolder;
        UserDataFolder = Dir.filePath(QStringLiteral("user"));
        const QString photo = Dir.filePath(QStringLiteral("foto.png"));
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(QColor(200, 120, 40));
        ASSERT_TRUE(picture.save(photo));
        const QString name = Dir.filePath(QStringLiteral("libro.Qrv"));
        {
            TCustomAlbumStorage store(name);
            TAlbum* album = store.Album();
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            album->Sheets()->Add(sheet);
            sheet->SetWidth(2000);
            sheet->SetHeight(1000);
            auto add = [&](TLayer* ALayer, const TRect& ABounds) {
                sheet->Layers()->Add(ALayer);
                ALayer->SetBoundRect(ABounds);
            };
            auto* frame = TAlbumObject::Create<TFrameBox>(&store);
            add(frame, TRect(200, 100, 500, 300));
            ASSERT_TRUE(frame->LoadFromFile(photo));
            frame->SetInvalidContent(false);
            add(TAlbumObject::Create<TRTFBox>(&store), TRect(1200, 100, 1700, 300));
            add(TAlbumObject::Create<TImageBox>(&store), TRect(600, 500, 800, 700));
            auto* decoration = TAlbumObject::Create<TImageBox>(&store);
            add(decoration, TRect(0, 0, 100, 100));
            decoration->SetFlags(decoration->Flags() | lyMask);
            store.Save();
        }
        Window = std::make_unique<TmainView>();
        ASSERT_TRUE(Window->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
        Viewer = qobject_cast<TAlbumViewer*>(Window->Canvas()->Widget());
        ASSERT_NE(Viewer, nullptr);
    }
    void TearDown() override {
        Window.reset();
        UserDataFolder = FSavedFolder;
    }

    TMainModel& Model() { return Window->Model(); }
    TLayer* Find(const std::function<bool(TLayer*)>& AKind) {
        for (int i = 0; i < Model().Layers()->Count(); ++i) {
            if (AKind(Model().Layers()->Get(i))) {
                return Model().Layers()->Get(i);
            }
        }
        return nullptr;
    }
    TFrameBox* Photo() {
        return static_cast<TFrameBox*>(
            Find([](TLayer* L) { return dynamic_cast<TFrameBox*>(L) != nullptr; }));
    }
    TRTFBox* Text() {
        return static_cast<TRTFBox*>(Find([](TLayer* L) { return dynamic_cast<TRTFBox*>(L) != nullptr; }));
    }
    TLayer* Image(bool AMask) {
        return Find([&](TLayer* L) {
            return dynamic_cast<TImageBox*>(L) != nullptr && ((L->Flags() & lyMask) != 0) == AMask;
        });
    }
    QAction* Action(const char* AName) { return Window->FindAction(QLatin1String(AName)); }
};

TEST_F(EditingDialogsTest, EditLayerRunsTheEditorOfTheLayersKindAsOneUndoPoint) {
    Model().SetLayer(Photo());
    std::vector<std::string> shown;
    TScriptedDialogs editor([&](QDialog& ADialog) {
        if (auto* dialog = dynamic_cast<TLayerEditorDlg*>(&ADialog)) {
            shown.push_back("layer editor");
            dialog->Editor().SetRed(30);
            dialog->Editor().SetFrameRotation(-90);
            dialog->Editor().WaitForThreads();
            return int(mrOk);
        }
        if (auto* dialog = dynamic_cast<TEditTextBoxDlg*>(&ADialog)) {
            shown.push_back("text editor");
            dialog->Editor()->setPlainText(QStringLiteral("Hola"));
            dialog->OkBtnClick();
            return dialog->result();
        }
        return int(mrCancel);
    });
    Action("ActionEditLayer")->trigger();
    EXPECT_EQ(Photo()->Red(), 30);
    EXPECT_EQ(Photo()->FrameRotation(), 270);

    Model().SetLayer(Text());
    Action("ActionEditLayer")->trigger();
    EXPECT_FALSE(Text()->InvalidContent());
    EXPECT_FALSE(Text()->Data().isEmpty());
    EXPECT_EQ(shown, (std::vector<std::string>{"layer editor", "text editor"}));

    // Each confirmed edit undoes in one step.
    Action("ActionUndo")->trigger();
    EXPECT_TRUE(Text()->Data().isEmpty());
    EXPECT_EQ(Photo()->Red(), 30);
    Action("ActionUndo")->trigger();
    EXPECT_EQ(Photo()->Red(), 0);
    EXPECT_EQ(Photo()->FrameRotation(), 0);
}

TEST_F(EditingDialogsTest, TheShadowIsPutBackOnCancelAndSharedWithTheSelectionOnOk) {
    // An edit committed before the dialog runs.
    Model().SetLayer(Photo());
    Model().Edit([&] { Photo()->SetTransparency(100); });
    // A layer without a shadow gets the defaults while the dialog shows, each change applied at once;
    // Cancel takes the shadow away again and touches nothing committed before.
    TLayer* photo = Photo();
    int changes = 0;
    {
        TScriptedDialogs cancel([&](QDialog& ADialog) {
            auto& dialog = dynamic_cast<TCustomizeShadowDlg&>(ADialog);
            EXPECT_NE(photo->Shadow(), nullptr);
            EXPECT_EQ(photo->Shadow()->Transparency(), 191);
            EXPECT_EQ(photo->Shadow()->Angle(), 120);
            dialog.Model().EditChanged(TShadowModel::sfDistance, QStringLiteral("200"));
            changes += photo->Shadow()->Distance() == 200;
            return int(mrCancel);
        });
        Action("ActionShadow")->trigger();
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(photo->Shadow(), nullptr);
    EXPECT_EQ(photo->Transparency(), 100);
    // The cancelled run left no undo point of its own: one undo takes back the earlier edit.
    Action("ActionUndo")->trigger();
    EXPECT_EQ(Photo()->Transparency(), 255);
    EXPECT_EQ(Photo()->Shadow(), nullptr);

    // OK: the shadow is kept and the other selected layers take a copy; one undo point.
    photo = Photo();
    Model().SetLayer(photo);
    TLayer* text = Text();
    Viewer->MultiSelectedLayers() = {photo, text};
    {
        TScriptedDialogs ok([&](QDialog& ADialog) {
            auto& dialog = dynamic_cast<TCustomizeShadowDlg&>(ADialog);
            dialog.Model().EditChanged(TShadowModel::sfAngle, QStringLiteral("45"));
            return int(mrOk);
        });
        Action("ActionShadow")->trigger();
    }
    ASSERT_NE(photo->Shadow(), nullptr);
    ASSERT_NE(text->Shadow(), nullptr);
    EXPECT_NE(text->Shadow(), photo->Shadow());
    EXPECT_EQ(text->Shadow()->Angle(), 45);
    EXPECT_EQ(text->Shadow()->Transparency(), 191);

    // Cancel on a layer with a shadow restores its values.
    {
        TScriptedDialogs cancel([&](QDialog& ADialog) {
            dynamic_cast<TCustomizeShadowDlg&>(ADialog).Model().EditChanged(TShadowModel::sfAngle,
                                                                            QStringLiteral("300"));
            EXPECT_EQ(photo->Shadow()->Angle(), 300);
            return int(mrCancel);
        });
        Action("ActionShadow")->trigger();
    }
    EXPECT_EQ(Photo()->Shadow()->Angle(), 45);
    // Cancel without a change leaves the committed shadows alone.
    {
        TScriptedDialogs cancel([](QDialog&) { return int(mrCancel); });
        Action("ActionShadow")->trigger();
    }
    photo = Photo();
    text = Text();
    ASSERT_NE(photo->Shadow(), nullptr);
    ASSERT_NE(text->Shadow(), nullptr);
    EXPECT_EQ(text->Shadow()->Angle(), 45);

    // Delete takes the shadow from every selected layer.
    Model().SetLayer(photo);
    Viewer->MultiSelectedLayers() = {photo, text};
    {
        TScriptedDialogs remove([&](QDialog& ADialog) {
            dynamic_cast<TCustomizeShadowDlg&>(ADialog).Model().DeleteShadow();
            return int(mrOk);
        });
        Action("ActionShadow")->trigger();
    }
    EXPECT_EQ(photo->Shadow(), nullptr);
    EXPECT_EQ(text->Shadow(), nullptr);
    Action("ActionUndo")->trigger();
    ASSERT_NE(Photo()->Shadow(), nullptr);
    EXPECT_EQ(Photo()->Shadow()->Angle(), 45);
}

TEST_F(EditingDialogsTest, TheShadowCommandTakesNoProductDecoration) {
    Model().SetLayer(Image(true));
    int shown = 0;
    TScriptedDialogs dialogs([&](QDialog&) {
        ++shown;
        return int(mrCancel);
    });
    Window->ActionShadowExecute();
    Model().SetLayer(Image(false));
    Window->ActionShadowExecute();
    EXPECT_EQ(shown, 1);
}

TEST_F(EditingDialogsTest, TheBorderSelectorsSetTheSelectedPhotoBoxesAsOneUndoPoint) {
    auto* colour = Window->findChild<QComboBox*>(QStringLiteral("BorderColor"));
    auto* width = Window->findChild<QComboBox*>(QStringLiteral("Border"));
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(width, nullptr);
    ASSERT_EQ(colour->count(), 42);
    // The user picks an entry: the selector's own signal, as a click gives it.
    auto pick = [](QComboBox* ABox, int AIndex) {
        ABox->setCurrentIndex(AIndex);
        emit ABox->activated(AIndex);
    };
    Model().SetLayer(Photo());
    Model().Edit([&] { Model().Album()->SetPixelsPerInch(300); });
    const TAlphaColor before = Photo()->AlphaColor();
    int shown = 0;
    int answer = mrCancel;
    TScriptedDialogs picker([&](QDialog& ADialog) {
        ++shown;
        dynamic_cast<TSelectColorDlg&>(ADialog).SetAlphaColor(0xFF123456);
        return answer;
    });
    // "Mas Colores...": Cancel changes nothing, OK takes the picker's colour, opaque.
    pick(colour, 41);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Photo()->AlphaColor(), before);
    answer = mrOk;
    pick(colour, 41);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Photo()->AlphaColor(), 0xFF123456u);
    EXPECT_EQ(colour->currentIndex(), 41);
    // Entry 17 is red; entry 0 ("Automatico") is black.
    pick(colour, 17);
    EXPECT_EQ(Photo()->AlphaColor(), 0xFFFF0000u);
    pick(colour, 0);
    EXPECT_EQ(Photo()->AlphaColor(), 0xFF000000u);
    EXPECT_EQ(shown, 2);

    // Widths are tenths of a millimetre: without a product the list is 0,4,6,8,10,...; 10 at 300 pixels per
    // inch is 11.8, so 12 pixels; 4 is 4.7, so 5.
    pick(width, 4);
    EXPECT_EQ(Photo()->Border(), 12);
    pick(width, 1);
    EXPECT_EQ(Photo()->Border(), 5);

    // Each choice is one undo point.
    Action("ActionUndo")->trigger();
    EXPECT_EQ(Photo()->Border(), 12);
    Action("ActionUndo")->trigger();
    EXPECT_EQ(Photo()->Border(), 0);
    EXPECT_EQ(Photo()->AlphaColor(), 0xFF000000u);
    Action("ActionUndo")->trigger();
    EXPECT_EQ(Photo()->AlphaColor(), 0xFFFF0000u);

    // A selection that holds anything but photo boxes with a photo takes neither selector.
    TLayer* photo = Photo();
    Model().SetLayer(photo);
    Viewer->MultiSelectedLayers() = {photo, Text()};
    pick(colour, 41);
    pick(colour, 1);
    pick(width, 4);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Photo()->AlphaColor(), 0xFFFF0000u);
    EXPECT_EQ(Photo()->Border(), 0);
}

TEST_F(EditingDialogsTest, TheColourToolShowsTheColourWindowOnThePhotoBox) {
    TEditColorDlg* colour = Window->EditColorDlg();
    ASSERT_NE(colour, nullptr);
    Model().SetLayer(Photo());
    Action("ActionColorCorrection")->trigger();
    EXPECT_TRUE(colour->isVisible());
    EXPECT_EQ(colour->Layer(), Photo());
    Model().SetLayer(Text());
    Window->UpdateControls();
    EXPECT_EQ(colour->Layer(), nullptr);
    Action("ActionLayerSelection")->trigger();
    EXPECT_FALSE(colour->isVisible());
    // Closing the window goes back to the layer-selection tool.
    Action("ActionColorCorrection")->trigger();
    ASSERT_TRUE(colour->isVisible());
    colour->close();
    EXPECT_TRUE(Action("ActionLayerSelection")->isChecked());
    EXPECT_FALSE(Action("ActionColorCorrection")->isChecked());
}

}  // namespace
}  // namespace brv
