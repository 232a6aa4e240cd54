// The main window tests' project (two spreads of a photo box each, saved) and their end.
#pragma once

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "app/StartUp.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.View.h"
#include "skin/SkinForm.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace brv {

// A saved project of two spreads (2000 x 1000, two pages each) with one photo box each at 200,200-800,600.
// The boxes were never drawn: the first paint draws them.
inline void MakeSpreadsProject(const QString& AFileName, const QString& APhotoFolder) {
    const QString photo = APhotoFolder + QStringLiteral("/foto.jpg");
    QImage picture(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, qRgb(x / 3, y / 2, (x + y) % 256));
        }
    }
    ASSERT_TRUE(picture.save(photo, "JPEG"));
    TCustomAlbumStorage store(AFileName);
    TAlbum* album = store.Album();
    album->SetPixelsPerInch(254);
    album->SetWidth(1000);
    album->SetHeight(1000);
    for (int s = 0; s < 2; ++s) {
        TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
        album->Sheets()->Add(sheet);
        sheet->SetWidth(2000);
        sheet->SetHeight(1000);
        sheet->SetPixelsPerInch(254);
        for (int p = 0; p < 2; ++p) {
            TPage* page = TAlbumObject::Create<TPage>(&store);
            sheet->Pages()->Add(page);
            page->SetBoundRect(TRect(p * 1000, 0, (p + 1) * 1000, 1000));
            page->SetNumber(2 * s + p + 1);
        }
        auto* box = TAlbumObject::Create<TFrameBox>(&store);
        box->SetBoundRect(TRect(200, 200, 800, 600));
        sheet->Layers()->Add(box);
        ASSERT_TRUE(box->LoadFromFile(photo));
    }
    store.Save();
}

// Closes the main window without saving and gives the settings back the folders they had.
inline void EndMainWindowTest(const QString& ASavedUserData, const QString& ASavedProjects) {
    if (mainView != nullptr) {
        TScriptedDialogs dialogs([](QDialog&) { return int(mrNo); });
        MainViewEntry().DestroyMainView();
    }
    UserDataFolder = ASavedUserData;
    ProjectsFolder = ASavedProjects;
    CurrentProject.clear();
    RecentFiles.clear();
}

}  // namespace brv
