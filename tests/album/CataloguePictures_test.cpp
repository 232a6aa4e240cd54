// labels: layers
// Template picture boxes whose picture is a catalogue file: image, photo and brush boxes and photo-box
// masks take the file the installer knows under the template's name when it needs no installation and is
// a picture; a pattern loaded from the catalogue takes its catalogue name.
#include "EntityFixture.h"
#include "PhotoBoxTestPictures.h"
#include "album/Album.Layers.BrushBox.h"
#include "catalog/Installer.h"
#include "catalog/Layout.Layers.h"
#include "catalog/maindefs.FileResources.h"

#include <gtest/gtest.h>

namespace brv::albumtest {
namespace {

class CataloguePicturesTest : public TEntityTest {
protected:
    CataloguePicturesTest() { CreateResourceInstaller(); }
    ~CataloguePicturesTest() override { FreeResourceInstaller(); }

    // A catalogue file; commit 0 ships with the program, any other is downloaded and missing until written.
    QString AddFile(int AID, const QString& AName, int ACommit = 0) {
        Sql(QStringLiteral(
                "INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES (?, ?, 1, ?)"),
            {AID, AName, ACommit});
        return Find<TFileResource>(AID)->FileName();
    }
    static QByteArray Bytes(TIEBitmap& ABitmap, int32_t AFileType) {
        auto stream = Encode(ABitmap, AFileType);
        return stream->ReadBytes(stream->Size());
    }
    template <class T>
    static T* NewBox() {
        T* box = TAlbumObject::Create<T>(nullptr);
        box->SetBoundRect(TRect(0, 0, 300, 200));
        box->FixResizeLayer();
        return box;
    }
};

TEST_F(CataloguePicturesTest, ImageBoxTakesAnInstalledPictureOfTheTemplatesName) {
    TCatalogueFolders::WriteFile(AddFile(960, QStringLiteral("Adornos\\estrella.png")),
                                 Bytes(*Solid(30, 20, RGBToColor(10, 200, 30)), ioPNG));
    TCatalogueFolders::WriteFile(AddFile(961, QStringLiteral("Adornos\\leeme.png")), "no es una imagen");
    AddFile(962, QStringLiteral("Adornos\\nueva.png"), 7);  // still to be downloaded
    TCatalogueFolders::WriteFile(AddFile(963, QStringLiteral("Adornos\\vieja.png"), 8),
                                 Bytes(*Solid(8, 8, RGBToColor(0, 0, 0)), ioPNG));  // another commit
    const struct {
        const char* name;
        bool templateInvalid;
        int width;  // 0: the box stays empty
        bool invalid;
    } cases[] = {
        {"Adornos\\estrella.png", false, 30, false},  // the template's own flag stands
        {"adornos\\ESTRELLA.png", true, 30, true},    // names compare without case
        {"Adornos\\leeme.png", false, 0, true},       // not a picture
        {"Adornos\\nueva.png", false, 0, true},       // to be installed
        {"Adornos\\vieja.png", false, 0, true},       // installed at another commit
        {"Adornos\\otra.png", false, 0, true},        // unknown to the installer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLImageBox templateBox;
        templateBox.SetName(QString::fromUtf8(c.name));
        templateBox.SetInvalidContent(c.templateInvalid);
        auto* box = NewBox<TImageBox>();
        box->Assign(templateBox);
        EXPECT_EQ(templateBox.Empty(), c.width == 0);
        if (c.width == 0) {
            EXPECT_EQ(box->Image(), nullptr);
        } else {
            ASSERT_NE(box->Image(), nullptr);
            EXPECT_EQ(box->Image()->Width(), c.width);
        }
        EXPECT_EQ(box->InvalidContent(), c.invalid);
        TAlbumObject::Free(box);
    }
}

TEST_F(CataloguePicturesTest, PhotoBoxTakesItsPhotoAndMaskFromTheCatalogue) {
    const QByteArray photo = Bytes(*Solid(60, 40, RGBToColor(250, 10, 10)), ioJPEG);
    TCatalogueFolders::WriteFile(AddFile(970, QStringLiteral("Fotos\\playa.jpg")), photo);
    TCatalogueFolders::WriteFile(AddFile(971, QStringLiteral("Fotos\\playa.xml")), photo);
    AddFile(972, QStringLiteral("Fotos\\nueva.jpg"), 9);
    TIEBitmap grey(20, 10, ie8g);
    grey.Fill(RGBToColor(255, 255, 255));
    TCatalogueFolders::WriteFile(AddFile(973, QStringLiteral("Mascaras\\ovalo.png")), Bytes(grey, ioPNG));

    TLFrameBox templateBox;
    templateBox.SetName(QStringLiteral("Fotos\\playa.jpg"));
    templateBox.SetInvalidContent(false);
    templateBox.Mask().SetFileName(QStringLiteral("Mascaras\\ovalo.png"));
    auto* box = NewBox<TFrameBox>();
    box->Assign(templateBox);
    ASSERT_NE(box->Frame(), nullptr);
    EXPECT_EQ(box->Frame()->Width(), 60);
    EXPECT_FALSE(box->InvalidContent());
    ASSERT_NE(box->Mask(), nullptr);
    ASSERT_NE(box->Mask()->Alpha(), nullptr);
    EXPECT_EQ(box->Mask()->Width(), 20);
    EXPECT_FALSE(templateBox.Frame().Empty());
    EXPECT_FALSE(templateBox.Mask().Empty());

    // A description file and a photo still to be installed give no photo; an unknown mask name no mask.
    for (const char* name : {"Fotos\\playa.xml", "Fotos\\nueva.jpg"}) {
        SCOPED_TRACE(name);
        TLFrameBox other;
        other.SetName(QString::fromUtf8(name));
        other.SetInvalidContent(false);
        other.Mask().SetFileName(QStringLiteral("Mascaras\\corazon.png"));
        box->Assign(other);
        EXPECT_EQ(box->FrameRef(), nullptr);
        EXPECT_EQ(box->Mask(), nullptr);
        EXPECT_TRUE(box->InvalidContent());
        EXPECT_TRUE(other.Frame().Empty());
    }
    TAlbumObject::Free(box);
}

TEST_F(CataloguePicturesTest, BrushBoxTileAndNameFromTheCatalogue) {
    TIEBitmap tile(4, 4, ie24RGB);
    tile.Fill(RGBToColor(0, 0, 255));
    const QString fileName = AddFile(980, QStringLiteral("Fondos\\rayas.png"));
    TCatalogueFolders::WriteFile(fileName, Bytes(tile, ioPNG));

    TLBrushBox templateBox;
    templateBox.SetName(QStringLiteral("Fondos\\rayas.png"));
    auto* box = NewBox<TBrushBox>();
    box->Assign(templateBox);
    EXPECT_EQ(box->Brush().Width(), 4);
    EXPECT_FALSE(box->InvalidContent());

    // Loaded by its full path, the pattern takes its catalogue name; a file the installer does not know
    // leaves the name alone.
    box->SetName(QStringLiteral("%FONDO%"));
    ASSERT_TRUE(box->LoadFromFile(fileName));
    EXPECT_EQ(box->Name(), QStringLiteral("Fondos\\rayas.png"));
    const QString outside = F.UserFile(QStringLiteral("mio.png"));
    TCatalogueFolders::WriteFile(outside, Bytes(tile, ioPNG));
    ASSERT_TRUE(box->LoadFromFile(outside));
    EXPECT_EQ(box->Name(), QStringLiteral("Fondos\\rayas.png"));
    TAlbumObject::Free(box);
}

}  // namespace
}  // namespace brv::albumtest
