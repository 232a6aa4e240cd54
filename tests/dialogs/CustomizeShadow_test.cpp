// The shadow dialog: the edits and track bars and their ranges (refused values store nothing), the
// defaults file (fallbacks, missing elements, a damaged file, OK writing it) and removing the shadow.
// labels: shadowdlg
// test-main: gui
#include "dialogs/CustomizeShadow.h"

#include "album/Album.Layers.h"
#include "dunmarro/maindefs.h"
#include "skin/YesMessage.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// A user data folder of the test's own, and a layer with or without a shadow.
class ShadowDialog : public ::testing::Test {
protected:
    void SetUp() override {
        FSavedFolder = UserDataFolder;
        UserDataFolder = FFolder.path();
    }
    void TearDown() override {
        TAlbumObject::Free(FLayer);
        UserDataFolder = FSavedFolder;
    }

    TLayer* LayerWithShadow(int AAngle, int ADistance, int ARadius, int ATransparency) {
        FLayer = TAlbumObject::Create<TLayer>(nullptr);
        auto* shadow = TAlbumObject::Create<TLayerShadow>(nullptr);
        shadow->SetAngle(AAngle);
        shadow->SetDistance(ADistance);
        shadow->SetRadius(ARadius);
        shadow->SetTransparency(ATransparency);
        shadow->SetAlphaColor(0xFF102030);
        FLayer->SetShadow(shadow);
        return FLayer;
    }

    void WriteDefaults(const QByteArray& AContent) {
        QDir().mkpath(FFolder.filePath(QStringLiteral("Shadow")));
        QFile file(TShadowModel::DefaultFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
    }

    QTemporaryDir FFolder;
    QString FSavedFolder;
    TLayer* FLayer = nullptr;
};

// Typing 50 per cent stores 128 (MulDiv(255, 50, 100)); the track bar shows 50 (MulDiv(100, 128, 255))
// once the edit is left.
TEST_F(ShadowDialog, OpacityInPerCentIsStoredOutOf255) {
    TLayer* layer = LayerWithShadow(120, 60, 10, 255);
    TCustomizeShadowDlg dialog;
    int changes = 0;
    dialog.Model().OnChange = [&](TLayer* ALayer) {
        EXPECT_EQ(ALayer, layer);
        ++changes;
    };
    dialog.SetLayer(layer);
    QLineEdit* opacity = dialog.Edit(TShadowModel::sfOpacity);
    opacity->setText(QStringLiteral("50"));
    dialog.Model().EditChanged(TShadowModel::sfOpacity, opacity->text());
    EXPECT_EQ(dialog.Model().Transparency(), 128);
    EXPECT_EQ(layer->Shadow()->Transparency(), 128);
    EXPECT_EQ(changes, 1);
    dialog.EditExit(TShadowModel::sfOpacity);
    EXPECT_EQ(dialog.TrackBar(TShadowModel::sfOpacity)->value(), 50);
    EXPECT_EQ(opacity->text(), QStringLiteral("50"));
    // A track bar stores at once.
    dialog.TrackBar(TShadowModel::sfDistance)->setValue(200);
    EXPECT_EQ(layer->Shadow()->Distance(), 200);
    EXPECT_EQ(dialog.Edit(TShadowModel::sfDistance)->text(), QStringLiteral("200"));
}

// A value out of range is ignored while typed and refused with "Value out of range" when the edit is left;
// nothing is stored, the shadow is not touched, and the edit shows the value held.
TEST_F(ShadowDialog, AValueOutOfRangeIsRefusedWithNothingAssigned) {
    struct TCase {
        TShadowModel::TField Field;
        const char* Text;
        bool Accepted;
    } cases[] = {
        {TShadowModel::sfAngle, "360", false},    {TShadowModel::sfAngle, "359", true},
        {TShadowModel::sfAngle, "-1", false},     {TShadowModel::sfDistance, "300", true},
        {TShadowModel::sfDistance, "301", false}, {TShadowModel::sfSize, "250", true},
        {TShadowModel::sfSize, "251", false},     {TShadowModel::sfOpacity, "100", true},
        {TShadowModel::sfOpacity, "101", false},  {TShadowModel::sfAngle, "12a", false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Text);
        TLayer* layer = LayerWithShadow(120, 60, 10, 200);
        std::vector<QString> messages;
        TScriptedDialogs script([&](QDialog& ADialog) {
            messages.push_back(dynamic_cast<TYesMessageDlg&>(ADialog).Text());
            return mrYes;
        });
        TCustomizeShadowDlg dialog;
        int changes = 0;
        dialog.Model().OnChange = [&](TLayer*) { ++changes; };
        dialog.SetLayer(layer);
        QLineEdit* edit = dialog.Edit(test.Field);
        const QString before = edit->text();
        edit->setText(QString::fromLatin1(test.Text));
        dialog.Model().EditChanged(test.Field, edit->text());
        dialog.EditExit(test.Field);
        if (test.Accepted) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(changes, 1);
            EXPECT_EQ(edit->text(), QString::fromLatin1(test.Text));
        } else {
            ASSERT_EQ(messages.size(), 1u);
            if (QString::fromLatin1(test.Text) != QStringLiteral("12a")) {
                EXPECT_EQ(messages[0], QStringLiteral("Value out of range"));
            }
            EXPECT_EQ(changes, 0);
            EXPECT_EQ(edit->text(), before);
            EXPECT_EQ(dialog.Model().Angle(), 120);
            EXPECT_EQ(dialog.Model().Distance(), 60);
            EXPECT_EQ(dialog.Model().Radius(), 10);
            EXPECT_EQ(dialog.Model().Transparency(), 200);
            EXPECT_EQ(layer->Shadow()->Angle(), 120);
            EXPECT_EQ(layer->Shadow()->Transparency(), 200);
        }
        TAlbumObject::Free(FLayer);
        FLayer = nullptr;
    }
}

TEST_F(ShadowDialog, DefaultsWithoutAFileAndFromAFile) {
    // No file: the fallback values.
    FLayer = TAlbumObject::Create<TLayer>(nullptr);
    TShadowModel model;
    model.SetLayer(FLayer);
    EXPECT_EQ(model.Transparency(), 191);
    EXPECT_EQ(model.Angle(), 120);
    EXPECT_EQ(model.Distance(), 60);
    EXPECT_EQ(model.Radius(), 20);
    EXPECT_EQ(model.AlphaColor(), 0xFF000000u);

    // A file without Radius gives 0 there; values beyond their ranges are held at their ends.
    WriteDefaults("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Shadow><Color>$80112233</Color><Angle>45</Angle>"
                  "<Distance>999</Distance><Transparency>100</Transparency><Visible>True</Visible></Shadow>");
    model.Defaults();
    EXPECT_EQ(model.AlphaColor(), 0x80112233u);
    EXPECT_EQ(model.Angle(), 45);
    EXPECT_EQ(model.Distance(), 300);
    EXPECT_EQ(model.Radius(), 0);
    EXPECT_EQ(model.Transparency(), 100);
    EXPECT_TRUE(model.Visible());
    EXPECT_EQ(model.FileName(), TShadowModel::DefaultFileName());

    // A damaged file does not stop the dialog: the fallback values serve.
    WriteDefaults("<Shadow><Angle>45</Ang");
    model.Defaults();
    EXPECT_EQ(model.Angle(), 120);
    EXPECT_EQ(model.Transparency(), 191);
}

// OK on a run that changed nothing writes the defaults with the values held; Delete removes the shadow and
// writes nothing.
TEST_F(ShadowDialog, OkWritesTheDefaultsAndDeleteRemovesTheShadow) {
    TLayer* layer = LayerWithShadow(30, 40, 50, 255);
    layer->Shadow()->SetVisible(false);
    {
        TCustomizeShadowDlg dialog;
        int changes = 0;
        dialog.Model().OnChange = [&](TLayer*) { ++changes; };
        dialog.SetLayer(layer);
        EXPECT_EQ(changes, 0);  // taking the shadow's values applies nothing
        dialog.OkBtn()->click();
        EXPECT_EQ(dialog.result(), mrOk);
    }
    QFile file(TShadowModel::DefaultFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    for (const char* element : {"<Color>$FF102030</Color>", "<Angle>30</Angle>", "<Distance>40</Distance>",
                                "<Radius>50</Radius>", "<Transparency>255</Transparency>", "<Visible>False</Visible>"}) {
        EXPECT_TRUE(text.contains(QLatin1String(element))) << element;
    }
    file.close();
    QFile::remove(TShadowModel::DefaultFileName());

    TCustomizeShadowDlg dialog;
    TLayer* changed = nullptr;
    dialog.Model().OnChange = [&](TLayer* ALayer) { changed = ALayer; };
    dialog.SetLayer(layer);
    dialog.DeleteBtn()->click();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(layer->Shadow(), nullptr);
    EXPECT_EQ(changed, layer);
    EXPECT_FALSE(QFile::exists(TShadowModel::DefaultFileName()));
}

}  // namespace
}  // namespace brv
