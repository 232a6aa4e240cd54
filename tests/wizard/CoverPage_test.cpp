// labels: coverpage
// The cover page on a style of its own in the catalogue's working copy: which designs it offers for a cover,
// the title written into every title box, the cover photos put, moved and cleared, the photos a design switch
// keeps, and what stops Next.
#include "WizardFixture.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.Storage.h"
#include "catalog/Layout.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.Styles.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "platform/richtext/RtfReader.h"
#include "rtl/StringList.h"
#include "skin/SkinForm.h"
#include "skin/YesMessage.h"
#include "wizard/Assistant.SelectCover.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

namespace brv {
namespace {

// Gives style 1 a set of small designs made here, so the expected boxes, names and photos do not
// depend on the demo designs. Files are written below UserDataFolder and registered in the
// catalogue, since the page finds designs by their catalogue names.
class TCoverPageTest : public TWizardTest {
protected:
    // AddLayout uses the given ID for the design and the next one for its thumbnail, so designs
    // are numbered two apart: 93001, 93003, 93005. A new design must leave that gap and keep clear
    // of 93010 to 93012, used for single files.
    TCoverPageTest() {
        // Design A: two title boxes, two cover photo boxes and a background; design B: one photo box.
        AddLayout(93001, QStringLiteral("a"),
                  {{QStringLiteral("%BACK%"), 'T'},
                   {QStringLiteral("%Title%"), 'T'},
                   {QStringLiteral("%COVERFRAME1%"), 'F'},
                   {QStringLiteral("%COVERFRAME2%"), 'F'},
                   {QStringLiteral("fondo"), 'B'}});
        AddLayout(93003, QStringLiteral("b"), {{QStringLiteral("%COVERFRAME1%"), 'F'}});
        // Design C: backgrounds named after catalogue files: a picture, and a description of kind "Brush"
        // that names no picture of its own.
        AddLayout(93005, QStringLiteral("c"),
                  {{QStringLiteral("Prueba\\fondo.png"), 'B'}, {QStringLiteral("Prueba\\trama.xml"), 'B'}});
        WriteFile(93011, QStringLiteral("trama.xml"), "<Background Type='Brush'/>");
        QImage ground(40, 20, QImage::Format_RGB32);
        ground.fill(Qt::darkGreen);
        QBuffer png;
        // QImage can write to the buffer only once it is open; the picture is encoded in memory
        // because WriteFile takes bytes.
        png.open(QIODevice::WriteOnly);
        ground.save(&png, "PNG");
        WriteFile(93012, QStringLiteral("fondo.png"), png.data());
        // A design the catalogue lacks is not offered (and raises nothing).
        WriteFile(93010, QStringLiteral("estilo.xml"),
                  "<Estilo><Motor>v2</Motor><Covers>"
                  "<Item File='Prueba\\a.lay'/>"
                  "<Item Cover='1' File='Prueba\\b.lay'/>"
                  "<Item Cover='3' File='Prueba\\b.lay'/>"
                  "<Item File='Prueba\\falta.lay'/>"
                  "</Covers></Estilo>");
        // Style 1 now reads its covers from the list above. An Item without Cover counts for every
        // cover, so covers 1 and 3 both get design a from the first Item and design b from their
        // own.
        Sql(QStringLiteral("UPDATE Styles SET FileResource = 93010 WHERE ID = 1"));
        // The list holds one "name=path" text per photo box, for example "%COVERFRAME1%=" followed
        // by the file, and a test below compares such a text in full.
        Frames.SetNameValueSeparator(QLatin1Char('='));
        for (int i = 0; i < 2; ++i) {
            Photos << FFolder.filePath(QStringLiteral("foto%1.png").arg(i));
            QImage photo(60, 40, QImage::Format_RGB32);
            photo.fill(i == 0 ? Qt::red : Qt::blue);
            photo.save(Photos.back());
        }
    }

    // Puts a file in place and makes it known to the catalogue. The disk path uses a slash, while
    // the registered name uses a backslash, the form in which styles and layers refer to it.
    void WriteFile(int AID, const QString& AName, const QByteArray& AContent) {
        const QString path = QDir(UserDataFolder).filePath(QStringLiteral("Prueba/") + AName);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failure leaves only this function, before Register, so the catalogue gets no row for a
        // file that was not written.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
        file.close();
        Register(AID, AName);
    }
    // Adds the row by which a file is found. The size and both commit columns are a fixed 1, so
    // FileSize says nothing about the real length.
    void Register(int AID, const QString& AName) {
        Sql(QStringLiteral("INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit, CurrentFileCommit) "
                           "VALUES (?, ?, 1, 1, 1)"),
            {AID, QStringLiteral("Prueba\\") + AName});
    }

    // Kind picks the layer class in AddLayout: T becomes a text box, F and B both become frame
    // boxes, and B is also marked as background and spans the whole design.
    struct TBox {
        QString Name;
        char Kind;  // T title text, F photo, B background photo
    };
    // A 400 x 200 design with its thumbnail (resource AID + 1).
    void AddLayout(int AID, const QString& AName, const std::vector<TBox>& ABoxes) {
        TLayout layout;
        layout.SetWidth(400);
        layout.SetHeight(200);
        // At 254 pixels per inch a pixel is a tenth of a millimetre, so the design measures 40 x
        // 20 mm.
        layout.SetPixelsPerInch(254);
        layout.Pages().push_back({0, 0, 400, 200});
        layout.Categories().push_back(1);
        // Boxes stand side by side, 70 wide with a gap of 10: 0 to 70, 80 to 150 and so on.
        // Backgrounds do not advance it. Five boxes fit, the fifth ending at 390; a sixth would
        // pass the width of 400.
        int left = 0;
        for (const TBox& box : ABoxes) {
            std::unique_ptr<TLLayer> layer;
            if (box.Kind == 'T') {
                auto text = std::make_unique<TLRTFBox>();
                // Two paragraphs on purpose: a title that replaced only the first would leave
                // "Segunda" behind and show up in Titles.
                text->Data = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40\\b Primera\\par Segunda\\par}";
                layer = std::move(text);
            } else {
                layer = std::make_unique<TLFrameBox>();
            }
            layer->SetName(box.Name);
            if (box.Kind == 'B') {
                layer->SetBoundRect({0, 0, 400, 200});
                layer->SetBackground(true);
            } else {
                layer->SetBoundRect({left, 20, left + 70, 90});
                left += 80;
            }
            // The layer moves into the layout here, so its name, bounds and background flag have
            // to be set before this.
            layout.Layers().Add(std::move(layer));
        }
        const QString path = QDir(UserDataFolder).filePath(QStringLiteral("Prueba/") + AName + QStringLiteral(".lay"));
        QDir().mkpath(QFileInfo(path).path());
        TLayoutWriter().SaveToFile(path, layout);
        Register(AID, AName + QStringLiteral(".lay"));
        QImage thumb(52, 26, QImage::Format_RGB32);
        thumb.fill(Qt::gray);
        // The format must be named, because QImage cannot tell it from the ending .thumb.
        thumb.save(QDir(UserDataFolder).filePath(QStringLiteral("Prueba/") + AName + QStringLiteral(".thumb")), "PNG");
        Register(AID + 1, AName + QStringLiteral(".thumb"));
    }

    // The page on the style for the cover, with the list and the title.
    void Show(TAssistantSelectCoverBackgroundFrm& APage, int ACover, const QString& ATitle) {
        APage.resize(1024, 768);
        APage.SetStyle(Find<TProductStyle>(1));
        APage.SetCover(Find<TProductCover>(ACover));
        // Handed over by address: the page writes its photo changes into this list, which is where
        // the tests read them.
        APage.SetCoverFrames(&Frames);
        APage.SetCoverTitle(ATitle);
        // Comes last because showing the page already loads the first design, with the style,
        // cover, photos and title set above.
        APage.ShowPage();
    }
    std::vector<QString> CoverNames(TAssistantSelectCoverBackgroundFrm& APage) {
        std::vector<QString> names;
        for (TFileResource* file : APage.Covers()) {
            names.push_back(file->Name());
        }
        return names;
    }
    // The paragraphs of every title box.
    std::vector<QStringList> Titles(TAssistantSelectCoverBackgroundFrm& APage) {
        std::vector<QStringList> titles;
        for (int i = 0; i < APage.Layers()->Count(); ++i) {
            // Frame boxes fail the cast and are skipped, so the result has one entry per text box,
            // in layer order.
            if (auto* text = dynamic_cast<TRTFBox*>(APage.Layers()->Get(i))) {
                QTextDocument document;
                // Reads the rich text back into a document, so that the words are compared and not
                // the RTF codes around them.
                LoadRichText(text->Data(), document);
                QStringList paragraphs;
                for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                    paragraphs << block.text();
                }
                titles.push_back(paragraphs);
            }
        }
        return titles;
    }
    // Finds a frame box by name, or returns null if there is none; a text box with that name does
    // not count. The box belongs to the design now loaded, so it has to be looked up again after a
    // switch.
    TFrameBox* Box(TAssistantSelectCoverBackgroundFrm& APage, const QString& AName) {
        for (int i = 0; i < APage.Layers()->Count(); ++i) {
            if (auto* box = dynamic_cast<TFrameBox*>(APage.Layers()->Get(i)); box != nullptr && box->Name() == AName) {
                return box;
            }
        }
        return nullptr;
    }

    // Must outlive the page, which holds its address. Tests build their pages as local variables,
    // so these go before the fixture does.
    TStringList Frames;
    QStringList Photos;
    QTemporaryDir FFolder;
};

TEST_F(TCoverPageTest, OffersTheDesignsOfTheCoverAndWritesTheTitle) {
    {
        // The inner scope ends this page before the next one is built for another cover.
        TAssistantSelectCoverBackgroundFrm page(Host);
        Show(page, 3, QString());
        EXPECT_EQ(CoverNames(page), (std::vector<QString>{QStringLiteral("Prueba\\a.lay"), QStringLiteral("Prueba\\b.lay")}));
    }
    TAssistantSelectCoverBackgroundFrm page(Host);
    Show(page, 1, QStringLiteral("Verano"));
    ASSERT_EQ(page.Covers().size(), 2u);
    EXPECT_EQ(page.Thumbnails()->count(), 2);
    // The first design is loaded on show; the background box is not selectable.
    ASSERT_NE(page.CoverLayout(), nullptr);
    EXPECT_EQ(page.CoverLayout()->Name(), QStringLiteral("Prueba\\a.lay"));
    EXPECT_EQ(page.Thumbnails()->currentRow(), 0);
    // %BACK% counts as a title box just like %Title%, although its name does not say so.
    EXPECT_EQ(page.TitleBoxCount(), 2);
    EXPECT_EQ(page.CoverFrameBoxCount(), 2);
    EXPECT_FALSE(Box(page, QStringLiteral("fondo"))->Selectable());
    // Asks whether the field would show with its page, so the answer does not depend on the page
    // being on screen.
    EXPECT_TRUE(page.Tittle()->isVisibleTo(&page));
    EXPECT_EQ(page.Tittle()->text(), QStringLiteral("Verano"));
    // Each box started with "Primera" and "Segunda"; both paragraphs have given way to the single
    // title.
    EXPECT_EQ(Titles(page), (std::vector<QStringList>{{QStringLiteral("Verano")}, {QStringLiteral("Verano")}}));

    // Typing changes every title box at once, one paragraph each.
    page.Tittle()->setText(QStringLiteral("Otoño 2026"));
    EXPECT_EQ(page.CoverTitle(), QStringLiteral("Otoño 2026"));
    EXPECT_EQ(Titles(page),
              (std::vector<QStringList>{{QStringLiteral("Otoño 2026")}, {QStringLiteral("Otoño 2026")}}));

    // Next hands the design and the title to the host.
    Host.Calls.clear();
    page.NextButtonClick();
    EXPECT_EQ(Host.CoverLayout, page.CoverLayout());
    EXPECT_EQ(Host.CoverTitle, QStringLiteral("Otoño 2026"));
    EXPECT_EQ(Host.Calls, QStringList{QStringLiteral("GoNext")});
}

TEST_F(TCoverPageTest, PhotosArePutMovedClearedAndKeptAcrossDesigns) {
    TAssistantSelectCoverBackgroundFrm page(Host);
    Show(page, 1, QStringLiteral("Verano"));
    QStringList messages;
    // Notes the text of message dialogs only, but answers every dialog with Yes, so none can hold
    // up the test.
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        if (auto* message = dynamic_cast<TYesMessageDlg*>(&ADialog)) {
            messages << message->Text();
        }
        return int(mrYes);
    });
    QString chosen = Photos[0];
    // Takes the place of the file dialog. It captures chosen by reference, so assigning another
    // path later changes what the next LoadFrame gets.
    page.ChooseImageFile = [&] { return chosen; };

    // Without a box selected: text 8244.
    page.LoadFrame();
    EXPECT_EQ(messages, QStringList{GetResourceString(8244)});
    // The missing box is noticed before a photo is stored, so the list has no value for either
    // name.
    EXPECT_EQ(Frames.Values(QStringLiteral("%COVERFRAME1%")), QString());

    TFrameBox* one = Box(page, QStringLiteral("%COVERFRAME1%"));
    TFrameBox* two = Box(page, QStringLiteral("%COVERFRAME2%"));
    page.SelectLayer(one);
    // The clear button follows the selected box: disabled while it is empty, enabled once
    // LoadFrame has filled it.
    EXPECT_FALSE(page.ClearFrameBtn()->isEnabled());
    page.LoadFrame();
    EXPECT_EQ(Frames.Values(QStringLiteral("%COVERFRAME1%")), Photos[0]);
    EXPECT_FALSE(one->Empty());
    EXPECT_TRUE(page.ClearFrameBtn()->isEnabled());
    // A file the image pack does not know is ignored.
    chosen = FFolder.filePath(QStringLiteral("nota.txt"));
    QFile note(chosen);
    // The text file really exists, so it is turned down for what it is and not for being missing.
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("no es una imagen");
    note.close();
    page.LoadFrame();
    EXPECT_EQ(Frames.Values(QStringLiteral("%COVERFRAME1%")), Photos[0]);

    // Onto itself: nothing; onto the empty box: the photo moves.
    page.DropOnLayer(one, one);
    EXPECT_EQ(Frames.Values(QStringLiteral("%COVERFRAME1%")), Photos[0]);
    // A background takes no photo from another box, although it is a frame box as well.
    EXPECT_FALSE(page.AcceptsDrop(one, Box(page, QStringLiteral("fondo"))));
    ASSERT_TRUE(page.AcceptsDrop(one, two));
    page.DropOnLayer(one, two);
    EXPECT_EQ(Frames.Values(QStringLiteral("%COVERFRAME2%")), Photos[0]);
    // The box that gave its photo away loses its value in the list too, so the list and the boxes
    // agree.
    EXPECT_EQ(Frames.Values(QStringLiteral("%COVERFRAME1%")), QString());
    EXPECT_TRUE(one->Empty());
    EXPECT_FALSE(two->Empty());
    // Two photos swap.
    chosen = Photos[1];
    page.SelectLayer(one);
    page.LoadFrame();
    // Before the drop, box one holds the second photo and box two the first; afterwards each has
    // the other's.
    page.DropOnLayer(one, two);
    EXPECT_EQ(Frames.Values(QStringLiteral("%COVERFRAME1%")), Photos[0]);
    EXPECT_EQ(Frames.Values(QStringLiteral("%COVERFRAME2%")), Photos[1]);
    // Dropped on the bin: the selected box is cleared, its name stays.
    page.SelectLayer(two);
    page.DropOnDelete(two);
    // An empty value alone would not tell a cleared entry from a missing one, so the name is
    // looked up as well.
    EXPECT_EQ(Frames.IndexOfName(QStringLiteral("%COVERFRAME2%")) >= 0, true);
    EXPECT_EQ(Frames.Values(QStringLiteral("%COVERFRAME2%")), QString());
    EXPECT_TRUE(two->Empty());

    // Design B shares only the first box: its photo stays, the other name goes; it asks for no title.
    page.Thumbnails()->setCurrentRow(1);
    // Changing the row loads the other design. The pointers one and two came from design A, so the
    // box is fetched by name from here on.
    ASSERT_EQ(page.CoverLayout()->Name(), QStringLiteral("Prueba\\b.lay"));
    // The entry for %COVERFRAME2% is dropped although its value was already empty: design B has no
    // box of that name.
    ASSERT_EQ(Frames.Count(), 1);
    EXPECT_EQ(Frames[0].toStdString(), (QStringLiteral("%COVERFRAME1%=") + Photos[0]).toStdString());
    EXPECT_FALSE(Box(page, QStringLiteral("%COVERFRAME1%"))->Empty());
    EXPECT_FALSE(page.Tittle()->isVisibleTo(&page));
    page.SetCoverTitle(QString());
    // An empty title passes here because design B has no title box; the same title on design A
    // stops Next in the last test.
    EXPECT_EQ(page.Validate(), 0);
}

TEST_F(TCoverPageTest, BackgroundsComeFromTheirPicturesOnly) {
    TAssistantSelectCoverBackgroundFrm page(Host);
    page.resize(1024, 768);
    // Loaded directly by its catalogue name, because design C is not in the style's list and the
    // page would not offer it.
    ASSERT_TRUE(page.LoadCoverLayout(LocateFileResource(QStringLiteral("Prueba\\c.lay"))));
    TFrameBox* picture = Box(page, QStringLiteral("Prueba\\fondo.png"));
    TFrameBox* description = Box(page, QStringLiteral("Prueba\\trama.xml"));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(description, nullptr);
    EXPECT_FALSE(picture->Empty());
    EXPECT_TRUE(picture->Background());
    EXPECT_FALSE(picture->Selectable());
    // The file trama.xml is in the catalogue, but being found is not enough: without a picture to
    // load, the box stays empty.
    EXPECT_TRUE(description->Empty());
}

TEST_F(TCoverPageTest, NextNeedsADesignAndATitle) {
    TAssistantSelectCoverBackgroundFrm page(Host);
    QStringList messages;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        if (auto* message = dynamic_cast<TYesMessageDlg*>(&ADialog)) {
            messages << message->Text();
        }
        return int(mrYes);
    });
    // A style without covers offers nothing; Next shows 6889 and stays.
    page.SetStyle(Find<TProductStyle>(3));
    page.SetCover(Find<TProductCover>(1));
    page.ShowPage();
    EXPECT_TRUE(page.Covers().empty());
    page.NextButtonClick();
    // The same page gets style 1, whose first design has title boxes, so this time the empty title
    // is what stops Next.
    Show(page, 1, QString());
    page.NextButtonClick();
    // One message per click, in order: first for the missing design, then for the missing title.
    EXPECT_EQ(messages, (QStringList{GetResourceString(6889), GetResourceString(6890)}));
    EXPECT_TRUE(Host.Calls.isEmpty());
}

}  // namespace
}  // namespace brv
