// A whole motor run on small fixtures made by the test: a product with its template project (sheets of
// square 1000-pixel pages at 254 pixels per inch), layout templates with photo boxes of given places,
// photo files of given sizes, and a summary of the album the run hands over.
#pragma once

#include "MotorFixture.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "layoutmotor/Assistant.Motor.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Streams.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace brv::motortest {

// A sheet of the product template: one page per category (numbered on from the sheet before), and frame
// boxes at the given places; ALocked boxes are locked.
struct TSheetSpec {
    std::vector<int> Categories;
    std::vector<TRect> Boxes;
    std::vector<TRect> Locked = {};
    TSheetFlags Flags = 0;
};

// What a run left in the album: per sheet its layers and the photo boxes that show a photo.
struct TSheetSummary {
    int Layers = 0;
    int Photos = 0;
    bool operator==(const TSheetSummary&) const = default;
};

inline std::ostream& operator<<(std::ostream& AStream, const TSheetSummary& ASummary) {
    return AStream << "{layers " << ASummary.Layers << ", photos " << ASummary.Photos << "}";
}

// Template boxes on a 100 x 100 page: a landscape one and a portrait one.
inline const TRect kWide{10, 10, 60, 40};
inline const TRect kTall{10, 50, 40, 95};

// A new sheet at the end of the album: one APageSize square page per category, side by side, numbered
// from ANumber on (which is left on the next number).
inline TSheet* AddSheet(TCustomAlbumStorage& AStore, const std::vector<int>& ACategories, int APageSize,
                        int& ANumber) {
    TAlbum* album = AStore.Album();
    auto* sheet = TAlbumObject::Create<TSheet>(&AStore);
    album->Sheets()->Add(sheet);
    sheet->SetPixelsPerInch(254);
    sheet->SetWidth(APageSize * static_cast<int>(ACategories.size()));
    sheet->SetHeight(APageSize);
    int left = 0;
    for (int category : ACategories) {
        auto* page = TAlbumObject::Create<TPage>(&AStore);
        page->SetBoundRect({left, 0, left + APageSize, APageSize});
        page->SetCategory(category);
        page->SetNumber(ANumber++);
        sheet->Pages()->Add(page);
        left += APageSize;
    }
    return sheet;
}

class TMotorRunTest : public TMotorTest {
protected:
    static constexpr int kPage = 1000;

    ~TMotorRunTest() override = default;

    // A JPEG photo of that size.
    QString Photo(const QString& AName, int AWidth, int AHeight) {
        TIEBitmap bitmap(AWidth, AHeight);
        TImageEnIO io(&bitmap);
        const QString name = Dir.filePath(AName);
        TFileStreamEx file(name, fmCreate);
        io.SaveToStream(file, 3);
        return name;
    }
    // Photos "pN.jpg", landscape (40 x 30) or portrait (30 x 40) as the letters of AOrientations say.
    Frames::TFrameList Photos(const char* AOrientations) {
        Frames::TFrameList result;
        for (int i = 0; AOrientations[i] != 0; ++i) {
            const bool landscape = AOrientations[i] == 'L';
            result.Add(std::make_unique<Frames::TFrame>(
                Photo(QStringLiteral("p%1.jpg").arg(i), landscape ? 40 : 30, landscape ? 30 : 40)));
        }
        return result;
    }

    // A catalogue file row of the install folder (always installed) and its path.
    QString AddFile(int AID, const QString& AName) {
        Sql(QStringLiteral(
                "INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES (?, ?, 1, 0)"),
            {AID, AName});
        const QString path = InstallFolder + QLatin1Char('/') + QString(AName).replace(u'\\', u'/');
        QDir().mkpath(QFileInfo(path).path());
        return path;
    }

    // A template of AWidth x AHeight with those pages (each with its category) and photo boxes at those
    // places, named as given.
    static void BuildLayout(TLayout& ALayout, int AWidth, int AHeight, const std::vector<std::pair<TRect, int>>& APages,
                            const std::vector<std::pair<QString, TRect>>& ABoxes) {
        ALayout.SetWidth(AWidth);
        ALayout.SetHeight(AHeight);
        ALayout.SetTransparent(true);
        for (const auto& [rect, category] : APages) {
            ALayout.Pages().push_back(rect);
            ALayout.Categories().push_back(category);
        }
        for (const auto& [name, place] : ABoxes) {
            auto box = std::make_unique<TLFrameBox>();
            box->SetName(name);
            box->SetBoundRect(place);
            box->SetFlags(lfInvalidContent | lfSelectable | lfMovable | lfResizable | lfVisible);
            ALayout.Layers().Add(std::move(box));
        }
    }

    // A template of one 100 x 100 page per category side by side, with a frame box at each place.
    static std::unique_ptr<TLayout> PageLayout(const std::vector<int>& ACategories, const std::vector<TRect>& ABoxes) {
        std::vector<std::pair<TRect, int>> pages;
        for (int category : ACategories) {
            const int left = 100 * static_cast<int>(pages.size());
            pages.push_back({{left, 0, left + 100, 100}, category});
        }
        std::vector<std::pair<QString, TRect>> boxes;
        for (const TRect& place : ABoxes) {
            boxes.push_back({QString(), place});
        }
        auto layout = std::make_unique<TLayout>();
        BuildLayout(*layout, 100 * static_cast<int>(ACategories.size()), 100, pages, boxes);
        return layout;
    }
    // That template as the file "Layouts\<AName>.lay" of the catalogue.
    QString AddLayout(int AID, const QString& AName, const std::vector<int>& ACategories,
                      const std::vector<TRect>& ABoxes) {
        const QString name = QStringLiteral("Layouts\\") + AName + QStringLiteral(".lay");
        TLayoutWriter().SaveToFile(AddFile(AID, name), *PageLayout(ACategories, ABoxes));
        return name;
    }

    // The cover layout "Covers\Tapa.lay": one page AWidth x 1000 of ACategory, the photo boxes, and a text
    // box "%TITLE%" at ATitle.
    void AddCover(int AID, int AWidth, int ACategory, const std::vector<std::pair<QString, TRect>>& ABoxes,
                  const TRect& ATitle) {
        TLayout cover;
        BuildLayout(cover, AWidth, 1000, {{{0, 0, AWidth, 1000}, ACategory}}, ABoxes);
        auto title = std::make_unique<TLRTFBox>();
        title->SetName(QStringLiteral("%TITLE%"));
        title->SetBoundRect(ATitle);
        title->SetFlags(lfSelectable | lfVisible);
        cover.Layers().Add(std::move(title));
        TLayoutWriter().SaveToFile(AddFile(AID, QStringLiteral("Covers\\Tapa.lay")), cover);
    }
    // The style's elements for that cover layout and title.
    static QString CoverElements(const QString& ATitle) {
        return QStringLiteral("<CoverLayout>Covers\\Tapa.lay</CoverLayout><CoverTitle>%1</CoverTitle>"
                              "<Covers><Item File=\"Covers\\Tapa.lay\"/></Covers>")
            .arg(ATitle);
    }
    // The "Layouts" element of those templates.
    static QString LayoutElements(const QStringList& ANames, bool ARandom = true) {
        QString result = QStringLiteral("<Layouts Random=\"%1\">").arg(ARandom ? "True" : "False");
        for (const QString& name : ANames) {
            result += QStringLiteral("<Item File=\"%1\"/>").arg(name);
        }
        return result + QStringLiteral("</Layouts>");
    }
    // The root of a style of that motor with AExtra's elements.
    pugi::xml_node Style(const QString& AMotor, const QString& AExtra) {
        const QByteArray text =
            (QStringLiteral("<Style><Motor>") + AMotor + QStringLiteral("</Motor>") + AExtra + QStringLiteral("</Style>"))
                .toUtf8();
        return Parse(text.constData());
    }

    // The product AProductID with its template project; its page count runs from AMin to AMax in steps of
    // AMul. AEdit changes the template's album before it is saved.
    void AddProduct(int AProductID, const std::vector<TSheetSpec>& ASheets, int AFlags = 0, int AMin = 0,
                    int AMax = 0, int AMul = 0, const std::function<void(TAlbum&)>& AEdit = {}) {
        const int fileID = 900000 + AProductID;
        const QString path = AddFile(fileID, QStringLiteral("Templates\\Product%1.Qrv").arg(AProductID));
        Sql(QStringLiteral("INSERT OR REPLACE INTO Products (ID, Name, NumberOfPagesMin, NumberOfPagesMax, "
                           "NumberOfPagesMul, Template, Flags, PixelsPerInch) VALUES (?, 'Prueba', ?, ?, ?, ?, ?, 254)"),
            {AProductID, AMin, AMax, AMul, fileID, AFlags});
        TCustomAlbumStorage store(path);
        TAlbum* album = store.Album();
        album->SetID(AProductID);
        album->SetPixelsPerInch(254);
        int number = 1;
        for (const TSheetSpec& spec : ASheets) {
            TSheet* sheet = AddSheet(store, spec.Categories, kPage, number);
            sheet->SetFlags(spec.Flags);
            const auto addBox = [&](const TRect& APlace, bool ALocked) {
                auto* box = TAlbumObject::Create<TFrameBox>(&store);
                box->SetBoundRect(APlace);
                box->SetFlags(lyInvalidContent | lySelectable | lyMovable | lyResizable | lyVisible |
                              (ALocked ? int(lyLocked) : 0));
                sheet->Layers()->Add(box);
            };
            for (const TRect& place : spec.Boxes) {
                addBox(place, false);
            }
            for (const TRect& place : spec.Locked) {
                addBox(place, true);
            }
        }
        if (AEdit) {
            AEdit(*album);
        }
        store.Save();
    }

    // Runs the motor to its end, serving its calls to the main thread; the album it hands over is kept in
    // Storage (nil after a failed run).
    void Run(TCustomAssistant& AMotor) {
        AMotor.OnTerminate = [this, &AMotor](TThread* AThread) {
            if (AThread->FatalException()) {
                return;
            }
            Storage.reset(AMotor.Storage());
            AMotor.SetAlbum(nullptr);
        };
        AMotor.Start();
        AMotor.WaitFor();
    }
    static std::string Failure(TCustomAssistant& AMotor) { return AMotor.FatalExceptionMessage().toStdString(); }

public:
    // The album the run handed over, for the checks of case tables.
    TAlbum& Album() { return *Storage->Album(); }
    TSheet& Sheet(int AIndex) { return *Album().Sheets()->Get(AIndex); }
    static TFrameBox* Box(TSheet& ASheet, int AIndex) { return dynamic_cast<TFrameBox*>(ASheet.Layers()->Get(AIndex)); }
    static bool ShowsPhoto(TLayer* ALayer) {
        auto* box = dynamic_cast<TFrameBox*>(ALayer);
        return box != nullptr && box->Frame() != nullptr;
    }
    std::vector<TSheetSummary> Summary() {
        std::vector<TSheetSummary> result;
        for (TSheet* sheet : *Album().Sheets()) {
            TSheetSummary item;
            for (TLayer* layer : *sheet->Layers()) {
                ++item.Layers;
                item.Photos += ShowsPhoto(layer) ? 1 : 0;
            }
            result.push_back(item);
        }
        return result;
    }
protected:
    // The run's temporary projects still on disk.
    static QStringList TemporaryProjects() {
        return QDir(UserDataFolder + QStringLiteral("/tmp")).entryList({QStringLiteral("*.Qrv")}, QDir::Files);
    }

    QTemporaryDir Dir;
    std::unique_ptr<TCustomAlbumStorage> Storage;
};

}  // namespace brv::motortest
