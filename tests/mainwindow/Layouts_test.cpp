// Layout templates and the item library: a sheet's area made into a template by the five options, "Save
// Layout As" through the area picker and the save dialog, pictures added to the library, and the refusal
// of every target outside the user data folder (through "..", absolute paths and links) before anything is
// written.
// labels: layouts
#include "common/TestPictures.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Layout.Storage.h"
#include "catalog/Layout.h"
#include "designer/SelectArea.h"
#include "mainwindow/main.Layouts.h"
#include "mainwindow/main.View.h"
#include "platform/imagepack/IEIO.h"
#include "skin/SkinForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Sheet 0 is a spread 2000 x 1000 of two pages (categories 1 and 2). On its right page: the placeholder
// photo box "%LOGO%" with a photo and a mask of its own, the photo box "b.png" named after its photo, the
// locked photo box "fija" with a photo, the text box "texto" with text; the image box "img" reaches from
// the left page into the right one, the photo box "cruza" crosses the pages' border, and the product
// decoration "decor" covers the right page. Sheet 1 has one page and one photo box.
class LayoutsTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Data;  // the user data folder
    std::unique_ptr<TmainView> Window;
    QStringList Messages;

    QString Picture(const QString& AName, int AWidth, int AHeight) {
        return WriteTestJpeg(Dir.path(), AName, AWidth, AHeight);
    }

    void SetUp() override {
        Data = Dir.filePath(QStringLiteral("datos"));
        ASSERT_TRUE(QDir().mkpath(Data));
        const QString name = Dir.filePath(QStringLiteral("libro.Qrv"));
        {
            TCustomAlbumStorage store(name);
            TAlbum* album = store.Album();
            album->SetPixelsPerInch(254);
            TSheet* spread =
                AddSheet(store, 2000, {{TRect(0, 0, 1000, 1000), 1}, {TRect(1000, 0, 2000, 1000), 2}});
            auto add = [&](TSheet* ASheet, TLayer* ALayer, const TRect& ABounds, const QString& AName) {
                ASheet->Layers()->Add(ALayer);
                ALayer->SetBoundRect(ABounds);
                ALayer->SetName(AName);
                return ALayer;
            };
            auto photo = [&](TSheet* ASheet, const TRect& ABounds, const QString& AName,
                             const QString& AFile) {
                auto* box = TAlbumObject::Create<TFrameBox>(&store);
                EXPECT_TRUE(box->LoadFromFile(AFile));
                add(ASheet, box, ABounds, AName);
                box->SetInvalidContent(false);
                return box;
            };
            TFrameBox* logo = photo(spread, TRect(1100, 100, 1400, 400), QStringLiteral("%LOGO%"),
                                    Picture(QStringLiteral("a.png"), 300, 300));
            auto* mask = TAlbumObject::Create<TFrameBoxMask>(&store);
            EXPECT_TRUE(mask->LoadFromFile(Picture(QStringLiteral("mascara.png"), 60, 60)));
            logo->SetMask(mask);
            photo(spread, TRect(1500, 100, 1900, 400), QStringLiteral("b.png"),
                  Picture(QStringLiteral("b.png"), 400, 300));
            photo(spread, TRect(1100, 500, 1400, 900), QStringLiteral("fija"),
                  Picture(QStringLiteral("c.png"), 200, 100))
                ->SetLocked(true);
            auto* text = TAlbumObject::Create<TRTFBox>(&store);
            add(spread, text, TRect(1500, 500, 1900, 700), QStringLiteral("texto"));
            text->SetData(QByteArray("{\\rtf1\\ansi hola}"));
            text->SetInvalidContent(false);
            auto* image = TAlbumObject::Create<TImageBox>(&store);
            EXPECT_TRUE(image->LoadFromFile(Picture(QStringLiteral("d.png"), 300, 150)));
            add(spread, image, TRect(900, 800, 1200, 950), QStringLiteral("img"));
            photo(spread, TRect(800, 100, 1050, 300), QStringLiteral("cruza"),
                  Picture(QStringLiteral("e.png"), 250, 200));
            TLayer* decor = add(spread, TAlbumObject::Create<TFrameBox>(&store), TRect(1000, 0, 2000, 1000),
                                QStringLiteral("decor"));
            decor->SetFlags(decor->Flags() | lyMask);
            TSheet* single = AddSheet(store, 1000, {{TRect(0, 0, 1000, 1000), 3}});
            photo(single, TRect(100, 100, 500, 500), QStringLiteral("sola"),
                  Picture(QStringLiteral("f.png"), 400, 400));
            store.Save();
        }
        Window = std::make_unique<TmainView>();
        ASSERT_TRUE(Window->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
        Commands().UserDataFolder = Data;
        Commands().EditMode = 0;
        Commands().ShowMessage = [this](const QString& AText) { Messages << AText; };
    }
    void TearDown() override { Window.reset(); }

    static TSheet* AddSheet(TCustomAlbumStorage& AStore, int AWidth,
                            const std::vector<std::pair<TRect, int>>& APages) {
        TSheet* sheet = TAlbumObject::Create<TSheet>(&AStore);
        AStore.Album()->Sheets()->Add(sheet);
        sheet->SetWidth(AWidth);
        sheet->SetHeight(1000);
        for (const auto& [bounds, category] : APages) {
            TPage* page = TAlbumObject::Create<TPage>(&AStore);
            sheet->Pages()->Add(page);
            page->SetBoundRect(bounds);
            page->SetCategory(category);
        }
        return sheet;
    }

    TMainModel& Model() { return Window->Model(); }
    TLayoutCommands& Commands() { return Window->LayoutCommands(); }
    TSheet* Sheet(int AIndex) { return Model().Sheets()->Get(AIndex); }

    static QStringList Names(TLayout& ALayout) {
        QStringList result;
        for (const auto& layer : ALayout.Layers()) {
            result << layer->Name();
        }
        return result;
    }
    static TLLayer* Named(TLayout& ALayout, const QString& AName) {
        for (const auto& layer : ALayout.Layers()) {
            if (layer->Name() == AName) {
                return layer.get();
            }
        }
        return nullptr;
    }
    // The files below a folder, relative to it, sorted.
    static QStringList Files(const QString& AFolder) {
        QStringList result;
        const QDir root(AFolder);
        for (const QFileInfo& info : root.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (info.isDir() && !info.isSymLink()) {
                for (const QString& inner : Files(info.filePath())) {
                    result << info.fileName() + QLatin1Char('/') + inner;
                }
            } else {
                result << info.fileName();
            }
        }
        result.sort();
        return result;
    }
};

// The right page of the spread by each option: which layers arrive (bottom first), whether the placeholder
// keeps its mask and the text box its text.
TEST_F(LayoutsTest, TheAreaOfASheetBecomesATemplateByTheOptions) {
    struct TCase {
        const char* name;
        TLayoutOptions options;
        bool editMode;
        QStringList layers;
        bool mask;
        bool text;
    };
    const TLayoutOptions all;
    auto with = [&](auto AChange) {
        TLayoutOptions options = all;
        AChange(options);
        return options;
    };
    const QStringList usual = {"%LOGO%", "", "fija", "texto", "img", ""};
    const TCase cases[] = {
        {"all options", all, false, usual, true, false},
        {"image boxes only inside",
         with([](TLayoutOptions& o) { o.IncludeImageBox = false; }),
         false,
         {"%LOGO%", "", "fija", "texto", ""},
         true,
         false},
        {"no image boxes",
         with([](TLayoutOptions& o) { o.SaveImageBox = false; }),
         false,
         {"%LOGO%", "", "fija", "texto", ""},
         true,
         false},
        {"no masks", with([](TLayoutOptions& o) { o.SaveFrameMask = false; }), false, usual, false, false},
        {"texts kept", with([](TLayoutOptions& o) { o.TrimTextBox = false; }), false, usual, true, true},
        // The decoration arrives too, a placeholder without a placeholder's name like the others.
        {"edit mode", all, true, {"%LOGO%", "", "fija", "texto", "img", "", ""}, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TLayout> layout =
            CreateLayout(*Sheet(0), TRect(1000, 0, 2000, 1000), 254, c.options, c.editMode);
        EXPECT_EQ(Names(*layout), c.layers);
        EXPECT_EQ(layout->Width(), 1000);
        EXPECT_EQ(layout->Height(), 1000);
        EXPECT_EQ(layout->Pages(), (std::vector<TRect>{TRect(0, 0, 1000, 1000)}));
        EXPECT_EQ(layout->Categories(), (std::vector<int>{2}));
        auto* logo = dynamic_cast<TLFrameBox*>(Named(*layout, QStringLiteral("%LOGO%")));
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(!logo->Mask().Empty(), c.mask);
        // A placeholder carries no photo; the locked box carries its own.
        EXPECT_TRUE(logo->Frame().Empty());
        auto* locked = dynamic_cast<TLFrameBox*>(Named(*layout, QStringLiteral("fija")));
        ASSERT_NE(locked, nullptr);
        ASSERT_FALSE(locked->Frame().Empty());
        EXPECT_EQ(locked->Frame().Bitmap()->Width(), 200);
        EXPECT_EQ(locked->BoundRect(), TRect(100, 500, 400, 900));
        auto* text = dynamic_cast<TLRTFBox*>(Named(*layout, QStringLiteral("texto")));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(!text->Data.isEmpty(), c.text);
    }
    // A resizable box across the area's edge is clipped to it; an image box is not.
    std::unique_ptr<TLayout> layout = CreateLayout(*Sheet(0), TRect(1000, 0, 2000, 1000), 254, all, false);
    TLLayer* crossing = layout->Layers().Get(5);
    EXPECT_EQ(crossing->BoundRect(), TRect(0, 100, 50, 300));
    EXPECT_EQ(Named(*layout, QStringLiteral("img"))->BoundRect(), TRect(-100, 800, 200, 950));
    TLayoutOptions untrimmed;
    untrimmed.TrimFrameBox = false;
    layout = CreateLayout(*Sheet(0), TRect(1000, 0, 2000, 1000), 254, untrimmed, false);
    EXPECT_EQ(layout->Layers().Get(5)->BoundRect(), TRect(-200, 100, 50, 300));
}

// The picker is asked on a spread, the file name next; the file holds the template of the chosen page. A
// one-page sheet skips the picker; outside the edit mode no thumbnail is written.
TEST_F(LayoutsTest, SaveLayoutAsRunsThroughThePickerAndTheSaveDialog) {
    const QString target = Dir.filePath(QStringLiteral("mia.lay"));
    QStringList shown;
    int pickerAnswer = mrOk;
    TScriptedDialogs script([&](QDialog& ADialog) {
        shown << ADialog.metaObject()->className();
        if (auto* picker = dynamic_cast<TSelectAreaDlg*>(&ADialog)) {
            picker->findChild<QPushButton*>(QStringLiteral("DeselectAllBtn"))->click();
            picker->PageButton(1)->click();
            return pickerAnswer;
        }
        auto* files = dynamic_cast<QFileDialog*>(&ADialog);
        EXPECT_NE(files, nullptr);
        files->selectFile(target);
        return int(QDialog::Accepted);
    });
    QAction* action = Window->FindAction(QStringLiteral("ActionSaveLayoutAs"));
    ASSERT_NE(action, nullptr);
    // The command shows only in the edit mode on products with layout assistants: shown by hand here.
    action->setVisible(true);
    ASSERT_TRUE(action->isEnabled());

    // Cancel in the picker ends the command before the file name is asked.
    pickerAnswer = mrCancel;
    action->trigger();
    EXPECT_EQ(shown, QStringList{"brv::TSelectAreaDlg"});
    EXPECT_FALSE(QFile::exists(target));

    shown.clear();
    pickerAnswer = mrOk;
    action->trigger();
    EXPECT_EQ(shown, (QStringList{"brv::TSelectAreaDlg", "QFileDialog"}));
    ASSERT_TRUE(QFile::exists(target));
    std::unique_ptr<TLayout> saved(TLayoutReader().LoadFromFile(target));
    EXPECT_EQ(saved->Width(), 1000);
    EXPECT_EQ(saved->Categories(), (std::vector<int>{2}));
    EXPECT_EQ(Names(*saved), (QStringList{"%LOGO%", "", "fija", "texto", "img", ""}));
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("mia.thumb"))));

    shown.clear();
    Model().SetSheet(Sheet(1));
    action->trigger();
    EXPECT_EQ(shown, QStringList{"QFileDialog"});
    saved.reset(TLayoutReader().LoadFromFile(target));
    EXPECT_EQ(saved->Width(), 1000);
    EXPECT_EQ(saved->Categories(), (std::vector<int>{3}));
    EXPECT_EQ(Names(*saved), QStringList{""});
    EXPECT_TRUE(Messages.isEmpty());
}

// Targets by where they lead: the user data folder is /datos; "fuera" lies beside it, "dentro" in it; the
// link "datos/enlace" leads outside, "datos/interno" inside, "datos/roto" nowhere; "alias" is a link to the
// data folder itself.
TEST_F(LayoutsTest, OnlyTargetsInsideTheUserDataFolderCount) {
    const QString outside = Dir.filePath(QStringLiteral("fuera"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(Data + QStringLiteral("/dentro")));
    ASSERT_TRUE(QFile::link(outside, Data + QStringLiteral("/enlace")));
    ASSERT_TRUE(QFile::link(Data + QStringLiteral("/dentro"), Data + QStringLiteral("/interno")));
    ASSERT_TRUE(QFile::link(Dir.filePath(QStringLiteral("no-existe")), Data + QStringLiteral("/roto")));
    ASSERT_TRUE(QFile::link(Data, Dir.filePath(QStringLiteral("alias"))));
    const struct {
        QString path;
        bool inside;
    } cases[] = {
        {Data + "/Layouts/a.lay", true},
        {Data + "/dentro/../dentro/a.lay", true},
        {Data + "/interno/a.lay", true},
        {Dir.filePath("alias") + "/Masks/a.dat", true},
        {Data + "/../fuera/a.lay", false},
        {Data + "/dentro/../../fuera/a.lay", false},
        {outside + "/a.lay", false},
        {"/tmp/a.lay", false},
        {Data + "/enlace/a.lay", false},
        {Data + "/enlace", false},
        {Data + "/roto", false},
        {Data + "/roto/a.lay", false},
        {Data, false},
        {Data + "/", false},
        {Data + "x/a.lay", false},
        {"a.lay", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathInsideFolder(Data, c.path), c.inside) << c.path.toStdString();
    }
}

// The library's target and the edit mode's layout file are refused outside the user data folder, with a
// message and before anything is written; inside, the picture is copied with its thumbnail beside it.
TEST_F(LayoutsTest, TheLibraryWritesOnlyInsideTheUserDataFolder) {
    const QString outside = Dir.filePath(QStringLiteral("fuera"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(outside, Data + QStringLiteral("/enlace")));
    const QString picture = Picture(QStringLiteral("clip.png"), 1210, 181);
    QString target;
    Commands().AskPictureFile = [&] { return picture; };
    Commands().AskItemFileName = [&](TKindItem) { return target; };
    for (const QString& refused :
         {Data + QStringLiteral("/../fuera/x.dat"), outside + QStringLiteral("/x.dat"),
          Data + QStringLiteral("/enlace/x.dat")}) {
        SCOPED_TRACE(refused.toStdString());
        Messages.clear();
        target = refused;
        EXPECT_FALSE(Commands().SaveItemAs(kiClipart));
        EXPECT_EQ(Messages, QStringList{TLayoutCommands::OutsideText()});
    }
    EXPECT_TRUE(Files(outside).isEmpty());

    Messages.clear();
    target = Data + QStringLiteral("/ClipArts/{A}.dat");
    EXPECT_TRUE(Commands().SaveItemAs(kiClipart));
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(Files(Data), (QStringList{"ClipArts/{A}.dat", "ClipArts/{A}.thumb", "enlace"}));
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile original(picture);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    // 1210 x 181 fits 242 x 181 at a fifth of its size.
    TIEBitmap thumbnail;
    ASSERT_TRUE(TImageEnIO(&thumbnail).LoadFromFile(Data + QStringLiteral("/ClipArts/{A}.thumb")));
    EXPECT_EQ(thumbnail.Width(), 242);
    EXPECT_EQ(thumbnail.Height(), 36);

    // A file that is no picture is refused before anything is written.
    const QString junk = Dir.filePath(QStringLiteral("junk.png"));
    {
        QFile out(junk);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("esto no es una imagen");
    }
    Commands().AskPictureFile = [&] { return junk; };
    target = Data + QStringLiteral("/Masks/{B}.dat");
    Messages.clear();
    EXPECT_FALSE(Commands().SaveItemAs(kiMask));
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_FALSE(QFile::exists(target));

    // In the edit mode a layout file outside is refused before it is written.
    Commands().EditMode = 1;
    Commands().AskLayoutFileName = [&] { return Data + QStringLiteral("/enlace/mia.lay"); };
    Model().SetSheet(Sheet(1));
    Messages.clear();
    EXPECT_FALSE(Commands().SaveLayoutAs());
    EXPECT_EQ(Messages, QStringList{TLayoutCommands::OutsideText()});
    EXPECT_TRUE(Files(outside).isEmpty());
}

}  // namespace
}  // namespace brv
