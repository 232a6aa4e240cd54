// A small project for the layer commands' tests: two sheets of 2000 x 1000 pixels at 254 pixels per inch,
// each with a left page (100,50 - 900,450) and a right page (1000,0 - 2000,1000), opened in a main window;
// and photo files of a chosen size.
#pragma once

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "mainwindow/main.View.h"
#include "platform/imagepack/IEIO.h"
#include "skin/SkinForm.h"

#include <QAction>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace brv {

// A project of ASheets sheets 2000 x 1000, each with the pages (100,50 - 900,450) and (1000,0 - 2000,1000),
// written into AFolder and opened in a new main window.
inline std::unique_ptr<TmainView> OpenSheetsWindow(const QString& AFolder, int ASheets, int APixelsPerInch) {
    const QString name = AFolder + QStringLiteral("/libro.Qrv");
    {
        TCustomAlbumStorage store(name);
        TAlbum* album = store.Album();
        album->SetPixelsPerInch(APixelsPerInch);
        for (int s = 0; s < ASheets; ++s) {
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            album->Sheets()->Add(sheet);
            sheet->SetWidth(2000);
            sheet->SetHeight(1000);
            for (const TRect& bounds : {TRect(100, 50, 900, 450), TRect(1000, 0, 2000, 1000)}) {
                TPage* page = TAlbumObject::Create<TPage>(&store);
                sheet->Pages()->Add(page);
                page->SetBoundRect(bounds);
            }
        }
        store.Save();
    }
    auto window = std::make_unique<TmainView>();
    EXPECT_TRUE(window->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
    return window;
}

// The two-sheet project at 254 pixels per inch.
inline std::unique_ptr<TmainView> OpenTwoSheetWindow(const QString& AFolder) {
    return OpenSheetsWindow(AFolder, 2, 254);
}

class LayerWindowTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TmainView> Window;

    void SetUp() override {
        Window = OpenTwoSheetWindow(Dir.path());
        ASSERT_NE(Window->Model().Sheet(), nullptr);
    }
    void TearDown() override { Window.reset(); }

    TMainModel& Model() { return Window->Model(); }
    TLayerList& Layers() { return *Model().Layers(); }
    QAction* Action(const char* AName) { return Window->FindAction(QLatin1String(AName)); }
    void Trigger(const char* AName) {
        QAction* action = Action(AName);
        ASSERT_NE(action, nullptr) << AName;
        action->setEnabled(true);
        action->trigger();
    }
    // Adds a text box by the window's command; the text editor that opens on it is left with Cancel.
    TLayer* AddTextBox() {
        int editors = 0;
        {
            TScriptedDialogs editor([&](QDialog&) {
                ++editors;
                return int(mrCancel);
            });
            Trigger("ActionNewRTFBox");
        }
        EXPECT_EQ(editors, 1);
        return Model().Layer();
    }

    // A photo of AWidth x AHeight in a horizontal grey ramp with a red left column, written as APicture
    // ("foto.png", "foto.jpg") into the test's folder.
    QString Photo(const QString& AName, int AWidth, int AHeight) {
        TIEBitmap bitmap;
        bitmap.Allocate(AWidth, AHeight, ie24RGB);
        for (int y = 0; y < AHeight; ++y) {
            for (int x = 0; x < AWidth; ++x) {
                const auto grey = static_cast<uint8_t>(x * 255 / std::max(1, AWidth - 1));
                bitmap.SetPixel(x, y,
                                x == 0 ? TRGB{0, 0, 255} : TRGB{grey, grey, static_cast<uint8_t>(y % 256)});
            }
        }
        TImageEnIO io(&bitmap);
        const QString file = Dir.filePath(AName);
        io.SaveToFile(file);
        return file;
    }
};

}  // namespace brv
