// Projects of test products installed in the main window's model, on a working copy of the shipped
// catalogue: each sheet 1000 x 800 pixels at 254 per inch with one page, and a canvas that counts its
// repaints. The catalogue rows the tests need are added with Sql.
#pragma once

#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityFixture.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Model.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace brv::test {

class TCountingCanvas : public ISheetCanvas {
public:
    QWidget* Widget() override { return nullptr; }
    void SetSheet(TSheet* ASheet) override { Sheet = ASheet; }
    void SetCurrentLayer(TLayer* ALayer) override { Layer = ALayer; }
    void Invalidate() override { ++Repaints; }
    void Fit() override {}
    double Zoom() const override { return 100; }
    void SetZoom(double) override {}
    TSheet* Sheet = nullptr;
    TLayer* Layer = nullptr;
    int Repaints = 0;
};

class TCommandsTest : public TEntityTest {
protected:
    TCommandsTest() {
        ProjectsFolder = F.UserFile(QStringLiteral("projects"));
        QDir().mkpath(ProjectsFolder);
        QDir().mkpath(F.UserFile(QStringLiteral("tmp")));
        Model.Canvas = &Canvas;
        Model.InstallProductFiles = [](TProduct&) { return true; };
    }
    ~TCommandsTest() override {
        Model.ReleaseProject();
        Model.Canvas = nullptr;
        ProjectsFolder.clear();
    }

    QString Project(const QString& AName) const { return ProjectsFolder + QLatin1Char('/') + AName; }

    // A project of AProduct with ASheets sheets (flags of each), saved, then installed in the model.
    // ASetUp runs on the album before the save.
    void Open(int AProduct, const std::vector<TSheetFlags>& ASheets,
              const std::function<void(TCustomAlbumStorage&)>& ASetUp = {}, const QString& AName = {}) {
        const QString name =
            Project(AName.isEmpty() ? QStringLiteral("proyecto%1.Qrv").arg(++Projects) : AName);
        QFile::remove(name);
        {
            TCustomAlbumStorage store(name);
            TAlbum* album = store.Album();
            album->SetID(AProduct);
            album->SetPixelsPerInch(254);
            album->SetPageNumberFirst(1);
            int number = 0;
            for (TSheetFlags flags : ASheets) {
                TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
                album->Sheets()->Add(sheet);
                sheet->SetWidth(1000);
                sheet->SetHeight(800);
                sheet->SetPixelsPerInch(254);
                sheet->SetFlags(flags);
                sheet->Layers();
                TPage* page = TAlbumObject::Create<TPage>(&store);
                sheet->Pages()->Add(page);
                page->SetBoundRect(TRect(0, 0, 1000, 800));
                page->SetNumber(++number);
            }
            album->StoreNumberOfPages(number);
            if (ASetUp) {
                ASetUp(store);
            }
            store.Save();
        }
        Model.ReleaseProject();
        ASSERT_TRUE(Model.SetProject(std::make_unique<TCustomAlbumStorage>(name)));
    }
    TSheet* Sheet(int AIndex) { return Model.Sheets()->Get(AIndex); }

    // A picture file of AWidth x AHeight in the format of its extension, in a folder of the test.
    QString Picture(const QString& AName, int AWidth, int AHeight, TColor AColor = 0x3080C0) {
        TIEBitmap bitmap(AWidth, AHeight, ie24RGB);
        bitmap.Fill(AColor);
        TImageEnIO io(&bitmap);
        const QString file = F.UserFile(QStringLiteral("pictures/") + AName);
        QDir().mkpath(F.UserFile(QStringLiteral("pictures")));
        io.SaveToFile(file);
        return file;
    }
    // A file that is no picture.
    QString Broken(const QString& AName) {
        const QString file = F.UserFile(QStringLiteral("pictures/") + AName);
        QDir().mkpath(F.UserFile(QStringLiteral("pictures")));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write("\xFF\xD8\xFF\xE0 esto no es una foto");
        return file;
    }

    TMainModel Model;
    TCountingCanvas Canvas;
    int Projects = 0;
};

}  // namespace brv::test
