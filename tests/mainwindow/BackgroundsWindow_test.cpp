// The main window's background command and the options browser's photo, through the dialog seam: the
// chooser's colour reaches the sheet as one undo point, Cancel changes nothing, and a photo chosen while a
// text box is current only brings the message.
// labels: backgrounds
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "core/StringResources.h"
#include "dialogs/SelectBackground.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.View.h"
#include "skin/YesMessage.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Saves a two-sheet project into a temporary folder, opens it in a TmainView and calls the
// window's command handlers directly. A TScriptedDialogs must exist before a handler runs, because
// its lambda inspects each dialog and returns the code the dialog closes with. The outcome is then
// read from the window's model. UserDataFolder is a global, so SetUp points it into the temporary
// folder and TearDown restores it once the window is destroyed.
class BackgroundsWindowTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TmainView> Window;
    QString FSavedFolder;

    void SetUp() override {
        // One test compares a message word for word, so the language and its strings are set
        // before a window is built.
        StringTable().SetLanguageID(3082);
        StringTable().LoadFromFile(QStringLiteral(BRV_SOURCE_DIR "/data/catalogue/strings.xml"));
        FSavedFolder = UserDataFolder;
        UserDataFolder = Dir.filePath(QStringLiteral("user"));
        const QString name = Dir.filePath(QStringLiteral("libro.Qrv"));
        {
            // The storage lives only in this block, so it is saved and destroyed before the window
            // opens the same file.
            TCustomAlbumStorage store(name);
            TAlbum* album = store.Album();
            for (int i = 0; i < 2; ++i) {
                TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
                album->Sheets()->Add(sheet);
                sheet->SetWidth(2000);
                sheet->SetHeight(1000);
                sheet->Layers();
            }
            // The project's only layer. The photo test relies on finding it at index 0 of the
            // first sheet, with a count of 1.
            auto* text = TAlbumObject::Create<TRTFBox>(&store);
            album->Sheets()->Get(0)->Layers()->Add(text);
            text->SetBoundRect(TRect(100, 100, 600, 300));
            store.Save();
        }
        Window = std::make_unique<TmainView>();
        ASSERT_TRUE(Window->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
    }
    void TearDown() override {
        Window.reset();
        UserDataFolder = FSavedFolder;
    }
    TMainModel& Model() { return Window->Model(); }
};

TEST_F(BackgroundsWindowTest, TheChoosersColourReachesTheSheetAndCancelChangesNothing) {
    TSheet* sheet = Model().Sheet();
    const TAlphaColor before = sheet->AlphaColor();
    // Captured by reference, so one script cancels the first run and accepts the second.
    int answer = mrCancel;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        auto& chooser = dynamic_cast<TSelectBackgroundDlg&>(ADialog);
        // A sheet without a background layer opens on its own colour.
        EXPECT_EQ(chooser.BackgroundKind(), 2);
        EXPECT_EQ(chooser.BackgroundAlphaColor(), before);
        // The colour is set on the cancelled run too, which makes the unchanged sheet afterwards a
        // real check that Cancel discards a choice.
        chooser.SetBackgroundAlphaColor(0xFF336699);
        return answer;
    });
    Window->ActionEditBackGroundExecute();
    EXPECT_EQ(sheet->AlphaColor(), before);
    answer = mrOk;
    Window->ActionEditBackGroundExecute();
    EXPECT_EQ(sheet->AlphaColor(), 0xFF336699u);
    EXPECT_EQ(Model().Sheets()->Get(1)->AlphaColor(), before) << "only the current sheet";
    ASSERT_TRUE(Model().CanUndo());
    Model().UndoRedo(false);
    // The sheet is fetched from the model again, so the check does not depend on the earlier
    // pointer outliving the undo.
    EXPECT_EQ(Model().Sheets()->Get(0)->AlphaColor(), before);
}

TEST_F(BackgroundsWindowTest, APhotoFromTheOptionsBrowserNeedsAPhotoBox) {
    TLayer* text = Model().Layers()->Get(0);
    Model().SetLayer(text);
    QStringList messages;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        // Other dialogs are accepted without being recorded. A message may hold several labels,
        // hence the search with contains below.
        if (auto* message = dynamic_cast<TYesMessageDlg*>(&ADialog)) {
            for (QLabel* label : message->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    messages << label->text();
                }
            }
        }
        return int(mrOk);
    });
    // The test never creates foto.jpg; the frame carries only a path.
    Frames::TFrame photo(Dir.filePath(QStringLiteral("foto.jpg")));
    Window->Stocker2ItemSelected(nullptr, &photo);
    EXPECT_TRUE(messages.contains(QStringLiteral("Debe seleccionar una capa de imagen para esta funcion")));
    EXPECT_EQ(Model().Layers()->Get(0), text);
    EXPECT_EQ(Model().Layers()->Count(), 1);
}

}  // namespace
}  // namespace brv
