// qrvgen: writes a project file from a JSON description, each record in the layout of the version it names
// (5 to 14; the current layouts when none is named), for tests and the fuzz corpus.
//
//   qrvgen <description.json> <out.Qrv>
//   qrvgen --corpus <folder>        writes a few projects of several versions into the folder
//
// Description: {"album": {<album fields>, "Version": v, "sheets": [<sheet>...]}}
//   sheet: {"Width", "Height", "Bleeds": [l, t, r, b], "Flags", "Rotation", "Color" (alpha colour),
//   "Version",
//           "pages": [{"Number", "Rect": [l, t, r, b], "Category", "Flags", "Format", "Version"}],
//           "layers": [{"Name", "Rect": [l, t, r, b], "Rotation", "Color", "Transparency", "Flags",
//           "Version",
//                       "Shadow": {"Color", "Angle", "Distance", "Radius", "Transparency", "Version"}}]}
// Layers are written as calendar layers (class 18), whose record is the common layer part alone.
// Album fields: every int property of the album by its name (ID, HORZSIZE, PixelsPerInch, ...).
#include "album/Album.Storage.h"
#include "core/ObjectStorage.Bitmap.h"
#include "dunmarro/maindefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>

using namespace brv;
using json = nlohmann::ordered_json;

namespace {

// Adds nothing to TLayer; it is the concrete class that both the registration below and the layers
// made in Generate use, so the two have to name the same type.
class TGenLayer : public TLayer {};

// Runs during static initialisation, so the kind is registered before main starts and before
// Generate creates its first layer.
const bool registered = [] {
    RegisterAlbumLayerKind(AlbumLayerKind<TGenLayer>(cidCalendarBox));
    return true;
}();

// Takes the elements in the order left, top, right, bottom. at() throws on an array with fewer
// than four elements and get<int>() on a text, and main reports both; elements after the fourth
// are ignored.
TRect RectOf(const json& AValue) {
    return {AValue.at(0).get<int>(), AValue.at(1).get<int>(), AValue.at(2).get<int>(),
            AValue.at(3).get<int>()};
}

// Swaps the lowest and the third byte, keeps the second and drops the alpha byte. For example
// 0xFF336699 becomes 0x996633: 0x33 moves to the bottom, 0x6600 stays and 0x99 moves up. The alpha
// of a colour is therefore lost in the layouts that use this.
TColor ScreenColor(TAlphaColor AValue) {
    return ((AValue >> 16) & 0xFF) | (AValue & 0xFF00) | ((AValue & 0xFF) << 16);
}

// The record of an object in an older layout, written from the object's values.
class TLegacyWriter {
public:
    TLegacyWriter(TCustomAlbumStorage& AStore) : Store(AStore) {}

    // Each layout method ends here, with its finished record in Stream. The position goes back to
    // 0 so that the store reads the record from its start, and the stream is emptied afterwards
    // because the next record is written into the same one.
    void Put(TStoredObject* AObject, int AVersion) {
        Stream.SetPosition(0);
        Store.AddObjectRelease(AObject, Stream, AVersion);
        Stream.Clear();
    }

    // The record has no field names, so the order of the writes is the layout and a field moved or
    // left out shifts what follows it. There are two families: up to version 10, and from 11 on.
    // Version 8, for example, is the ID, the six sizes, the page count, five page-number values, a
    // zero, BackSize, the reduced StyleID and the number of the sheet list.
    void Album(TAlbum& A, int V) {
        W.WriteInteger(A.ID());
        // PixelsPerInch stands twice on purpose: the record has two consecutive fields for it, and
        // the album has one value for both.
        for (int value :
             {A.HORZSIZE(), A.VERTSIZE(), A.PixelsPerInch(), A.PixelsPerInch(), A.Width(), A.Height()}) {
            W.WriteInteger(value);
        }
        // The sheet list is stored by its object number, which goes last in both families.
        const int sheets = Store.GetObjectNumber(A.Sheets());
        // In this family the page count comes before the page-number values; from version 11 on it
        // is the last value before the sheet list. CoverID, ColorID and the other ids of the newer
        // family have no field here, so those values of a description are not carried over.
        if (V <= 10) {
            W.WriteInteger(A.NumberOfPages());
            if (V <= 6) {
                W.WriteBoolean(false);
            }
            for (int value : {A.PageNumberFirst(), A.PageNumberLast(), A.NumberOfPagesMin(),
                              A.NumberOfPagesMax(), A.NumberOfPagesMul()}) {
                W.WriteInteger(value);
            }
            if (V <= 6) {
                for (int i = 0; i < 5; ++i) {  // album bleeds and page-number style
                    W.WriteInteger(0);
                }
            }
            // Version 6 meets this test and the one above, so its record holds the five zeros and
            // then these two values; version 5 has only the zeros, and 7 to 10 only these two.
            if (V >= 6) {
                W.WriteInteger(0);  // cover type
                W.WriteInteger(A.BackSize());
            }
            if (V >= 8) {
                // These versions keep just the difference between -1 and anything else: a StyleID
                // of 3 is written as 0, while -1 stays -1.
                W.WriteInteger(A.StyleID() == -1 ? -1 : 0);
            }
            if (V >= 10) {
                W.WriteInteger(A.RequestImageEnhancement());
            }
        } else {
            for (int value :
                 {A.PageNumberFirst(), A.PageNumberLast(), A.NumberOfPagesMin(), A.NumberOfPagesMax(),
                  A.NumberOfPagesMul(), A.StyleID(), A.RequestImageEnhancement(), A.BackSize(), A.CoverID(),
                  A.ColorID(), A.CanvasFrameID()}) {
                W.WriteInteger(value);
            }
            // FoldID comes in with version 12 and PaperSize with 13, both ahead of PaperSurface.
            // Version 11 goes straight from CanvasFrameID to PaperSurface. OptionA is written in
            // none of these layouts.
            if (V >= 12) {
                W.WriteInteger(A.FoldID());
            }
            if (V >= 13) {
                W.WriteInteger(A.PaperSize());
            }
            W.WriteInteger(A.PaperSurface());
            W.WriteInteger(A.NumberOfPages());
        }
        W.WriteInteger(sheets);
        Put(&A, V);
    }

    // Fields come and go with the version while the order of the others stays. Version 5 is the
    // shortest: no pixel format, no bleeds, no rotation and none of the three values added at 10.
    void Sheet(TSheet& S, int V) {
        W.WriteInteger(S.Width());
        W.WriteInteger(S.Height());
        if (V >= 8) {
            W.WriteInteger(S.PixelFormat());
        }
        // From version 13 the colour keeps its alpha byte; before that it goes through
        // ScreenColor, which drops it.
        if (V >= 13) {
            W.WriteTAlphaColor(S.AlphaColor());
        } else {
            W.WriteTColor(ScreenColor(S.AlphaColor()));
        }
        if (V <= 7) {
            W.WriteInteger(0);
        }
        if (V >= 6) {
            for (int value : {S.BleedLeft(), S.BleedTop(), S.BleedRight(), S.BleedBottom()}) {
                W.WriteInteger(value);
            }
        }
        if (V >= 7) {
            W.WriteInteger(S.Rotation());
        }
        if (V >= 10) {
            for (int value : {S.QuantityRequested(), S.ImageFillFlag(), S.PrintAspectRatioPAR()}) {
                W.WriteInteger(value);
            }
        }
        // This writes directly to Stream, the same stream W writes to, so the thumbnail falls
        // between the fields before and after it.
        WriteTIEBitmap(Stream, S.Thumbnail(), 0);
        W.WriteInteger(static_cast<int32_t>(S.Flags()));
        // Pages and layers are not nested in the sheet's record. It holds the numbers of the two
        // lists, so the store must know both lists by now.
        W.WriteInteger(Store.GetObjectNumber(S.Pages()));
        W.WriteInteger(Store.GetObjectNumber(S.Layers()));
        Put(&S, V);
    }

    // Versions 5 and 6 consist of the number, the rectangle, the category and the flags. From 7
    // on, the rotation and the page-number settings with their font stand between the rectangle
    // and the category.
    void Page(TPage& P, int V) {
        for (int value : {P.Number(), P.Left(), P.Top(), P.Right(), P.Bottom()}) {
            W.WriteInteger(value);
        }
        if (V >= 7) {
            W.WriteInteger(P.Rotation());
            W.WriteInteger(P.PageNumberPosition());
            W.WriteInteger(P.PageNumberAlignment());
            W.WriteString(P.PageNumberFormat());
            W.WriteTFont(P.Font());
        }
        W.WriteInteger(P.Category());
        W.WriteInteger(static_cast<int32_t>(P.Flags()));
        Put(&P, V);
    }

    // Writes the common layer part. The size, separate from the rectangle, joins at version 7, the
    // shadow at 9 and the colour with alpha at 13.
    void Layer(TLayer& L, int V) {
        W.WriteString(L.Name());
        for (int value : {L.Left(), L.Top(), L.Right(), L.Bottom()}) {
            W.WriteInteger(value);
        }
        if (V >= 7) {
            W.WriteInteger(L.Width());
            W.WriteInteger(L.Height());
        }
        W.WriteInteger(L.Rotation());
        if (V >= 13) {
            W.WriteTAlphaColor(L.AlphaColor());
        } else {
            W.WriteTColor(ScreenColor(L.AlphaColor()));
        }
        W.WriteInteger(L.Transparency());
        W.WriteInteger(L.RenderOperation());
        // The layout has a bitmap at this place, so one is written even though there is none to
        // store; leaving the call out would shift the flags and the shadow number.
        WriteTIEBitmap(Stream, nullptr, 0);
        W.WriteInteger(static_cast<int32_t>(L.Flags()));
        if (V >= 9) {
            // 0 stands for a layer without a shadow. Versions below 9 have no field for it, so a
            // shadow given to such a layer is not linked from this record.
            W.WriteInteger(L.Shadow() != nullptr ? Store.GetObjectNumber(L.Shadow()) : 0);
        }
        W.WriteBoolean(false);
        Put(&L, V);
    }

    TCustomAlbumStorage& Store;
    TMemoryStream Stream;
    // Built on Stream, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    TObjectStorageWriter W{Stream};
};

// Remembers which layout an object was asked for until the whole project has been built and saved
// once. The object is not owned. Kind decides which unchecked cast Generate uses, so it must agree
// with the class of Object.
struct TPending {
    TStoredObject* Object;
    int Version;
    int Kind;  // 0 album, 1 sheet, 2 page, 3 layer, 4 shadow
};

// Matches the JSON key exactly, including its case, and returns at the first hit. A name that
// matches nothing throws, which stops the generation instead of silently dropping a misspelt
// field.
void SetAlbumField(TAlbum& A, const std::string& AName, int AValue) {
// #Name turns the argument into a text and Set##Name into the setter: FIELD(ID) becomes a test for
// "ID" followed by A.SetID(AValue). A new int property therefore needs one more FIELD line,
// provided its setter follows that pattern.
#define FIELD(Name)          \
    if (AName == #Name) {    \
        A.Set##Name(AValue); \
        return;              \
    }
    FIELD(ID)
    FIELD(HORZSIZE)
    FIELD(VERTSIZE) FIELD(Width) FIELD(Height) FIELD(PixelsPerInch) FIELD(PageNumberFirst)
        FIELD(PageNumberLast) FIELD(NumberOfPagesMin) FIELD(NumberOfPagesMax) FIELD(NumberOfPagesMul)
            FIELD(StyleID) FIELD(RequestImageEnhancement) FIELD(BackSize) FIELD(PaperSize) FIELD(CoverID)
                FIELD(ColorID) FIELD(CanvasFrameID) FIELD(FoldID) FIELD(OptionA) FIELD(PaperSurface)
#undef FIELD
                    if (AName == "NumberOfPages") {
        // Handled outside the macro because the value is stored through StoreNumberOfPages, a name
        // the pattern cannot form.
        A.StoreNumberOfPages(AValue);
        return;
    }
    throw Exception(QStringLiteral("unknown album field %1").arg(QString::fromStdString(AName)));
}

// Works in two passes. The first builds the objects with their current classes and saves them; the
// second goes through the pending list and adds a record in an older layout for each object that
// asked for one, then saves again.
void Generate(const json& ADescription, const QString& AFileName) {
    // An existing file is removed first, so the new project does not build on the objects of an
    // earlier run.
    QFile::remove(AFileName);
    TCustomAlbumStorage store(AFileName);
    std::vector<TPending> pending;
    const json& a = ADescription.at("album");
    TAlbum* album = store.Album();
    for (const auto& [key, value] : a.items()) {
        // Version is a setting of this tool and not an album property, so it must not reach
        // SetAlbumField, which would reject it. Values that are not integers, such as the "sheets"
        // array, are passed over as well.
        if (value.is_number_integer() && key != "Version") {
            SetAlbumField(*album, key, value.get<int>());
        }
    }
    // The default is the current version, 14 for the album and sheets, 8 for pages and 13 for
    // layers and shadows. The switch below compares with the same numbers to see whether an older
    // record is needed, so the two places must change together.
    pending.push_back({album, a.value("Version", 14), 0});
    for (const json& s : a.value("sheets", json::array())) {
        TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
        album->Sheets()->Add(sheet);
        sheet->SetWidth(s.value("Width", 2000));
        sheet->SetHeight(s.value("Height", 1000));
        if (s.contains("Bleeds")) {
            const TRect b = RectOf(s["Bleeds"]);
            sheet->SetBleedLeft(b.Left);
            sheet->SetBleedTop(b.Top);
            sheet->SetBleedRight(b.Right);
            sheet->SetBleedBottom(b.Bottom);
        }
        // The type of the default is also the type that is read: the unsigned 0u, like the colour
        // defaults with their u suffix, lets values above 0x7FFFFFFF through unchanged.
        sheet->SetFlags(s.value("Flags", 0u));
        sheet->SetRotation(s.value("Rotation", 0));
        sheet->SetAlphaColor(s.value("Color", 0xFFFFFFFFu));
        pending.push_back({sheet, s.value("Version", 14), 1});
        for (const json& p : s.value("pages", json::array())) {
            TPage* page = TAlbumObject::Create<TPage>(&store);
            sheet->Pages()->Add(page);
            page->SetNumber(p.value("Number", 0));
            page->SetBoundRect(RectOf(p.value("Rect", json::array({0, 0, 1000, 1000}))));
            page->SetCategory(p.value("Category", 0));
            page->SetFlags(p.value("Flags", 0u));
            page->SetPageNumberFormat(QString::fromStdString(p.value("Format", std::string("%1"))));
            pending.push_back({page, p.value("Version", 8), 2});
        }
        for (const json& l : s.value("layers", json::array())) {
            TLayer* layer = TAlbumObject::Create<TGenLayer>(&store);
            sheet->Layers()->Add(layer);
            layer->SetName(QString::fromStdString(l.value("Name", std::string())));
            layer->SetBoundRect(RectOf(l.value("Rect", json::array({0, 0, 100, 100}))));
            layer->SetRotation(l.value("Rotation", 0));
            layer->SetAlphaColor(l.value("Color", 0xFFFFFFFFu));
            layer->SetTransparency(l.value("Transparency", 255));
            layer->SetFlags(l.value("Flags", kLayerDefaultFlags));
            layer->SetModified(false);
            // A shadow object is made only when the description has the key, so other layers write
            // 0 as their shadow number.
            if (l.contains("Shadow")) {
                const json& h = l["Shadow"];
                TLayerShadow* shadow = TAlbumObject::Create<TLayerShadow>(&store);
                shadow->SetAlphaColor(h.value("Color", 0xFF000000u));
                shadow->SetAngle(h.value("Angle", 120));
                shadow->SetDistance(h.value("Distance", 60));
                shadow->SetRadius(h.value("Radius", 20));
                shadow->SetTransparency(h.value("Transparency", 255));
                layer->SetShadow(shadow);
                pending.push_back({shadow, h.value("Version", 13), 4});
            }
            pending.push_back({layer, l.value("Version", 13), 3});
        }
    }
    // This comes before the older records because they are added as releases of objects the store
    // already holds, and they refer to lists and shadows by object number.
    store.Save();
    TLegacyWriter legacy(store);
    for (const TPending& p : pending) {
        // Objects in their current version have nothing more to do: the save above has already
        // written them.
        switch (p.Kind) {
            case 0:
                if (p.Version != 14) {
                    legacy.Album(*static_cast<TAlbum*>(p.Object), p.Version);
                }
                break;
            case 1:
                if (p.Version != 14) {
                    legacy.Sheet(*static_cast<TSheet*>(p.Object), p.Version);
                }
                break;
            case 2:
                if (p.Version != 8) {
                    legacy.Page(*static_cast<TPage*>(p.Object), p.Version);
                }
                break;
            case 3:
                if (p.Version != 13) {
                    legacy.Layer(*static_cast<TLayer*>(p.Object), p.Version);
                }
                break;
            case 4:
                if (p.Version != 13) {
                    // One layout for every version: only the version in the block header changes.
                    TMemoryStream record;
                    static_cast<TLayerShadow*>(p.Object)->WriteRecord(record);
                    // WriteRecord leaves the position at the end of what it wrote, and the store
                    // has to read from the start.
                    record.SetPosition(0);
                    store.AddObjectRelease(p.Object, record, p.Version);
                }
                break;
        }
    }
    store.Save();
}

// One project of each older album and sheet version, with pages, layers and shadows of matching versions.
void WriteCorpus(const QDir& ADir) {
    const int versions[] = {5, 6, 7, 8, 10, 11, 12, 13, 14};
    for (int v : versions) {
        // Maps the album's version to a page version that existed beside it: 5 and 6 use page
        // version 5, 7 uses 7, and from 8 on it is 8.
        const int page = v >= 8 ? 8 : (v >= 7 ? 7 : 5);
        // Layers follow the album's version except at 12, which uses layer version 11, and at 14,
        // which uses 13.
        const int layer = v >= 13 ? 13 : (v == 12 ? 11 : v);
        // A braced list of pairs that begin with a text becomes a JSON object, while a list of
        // plain numbers, like the bleeds and rectangles below, becomes an array. The empty
        // "sheets" array is spelled out so that push_back has an array to add to. The IDs run from
        // 105 to 114.
        json d = {{"album",
                   {{"ID", 100 + v},
                    {"PixelsPerInch", 254},
                    {"Width", 2000},
                    {"Height", 1000},
                    {"NumberOfPages", 2},
                    {"PageNumberFirst", 1},
                    {"NumberOfPagesMin", 2},
                    {"NumberOfPagesMax", 40},
                    {"NumberOfPagesMul", 2},
                    {"Version", v},
                    {"sheets", json::array()}}}};
        for (int i = 0; i < 2; ++i) {
            // Sheets have no version of their own for album version 12 and use 11 there.
            json sheet = {{"Width", 4000},
                          {"Height", 2000},
                          {"Bleeds", {30, 30, 30, 30}},
                          {"Flags", 7},
                          {"Version", v == 12 ? 11 : v},
                          {"pages", json::array()},
                          {"layers", json::array()}};
            // The two pages split the 4000 wide sheet into halves of 2000. Their numbers go on
            // from sheet to sheet: 1 and 2 on the first, 3 and 4 on the second.
            sheet["pages"].push_back(
                {{"Number", 2 * i + 1}, {"Rect", {0, 0, 2000, 2000}}, {"Version", page}});
            sheet["pages"].push_back(
                {{"Number", 2 * i + 2}, {"Rect", {2000, 0, 4000, 2000}}, {"Version", page}});
            json l = {
                {"Name", "capa"}, {"Rect", {100, 100, 900, 700}}, {"Color", 0xFF336699u}, {"Version", layer}};
            // Layer records carry a shadow number only from version 9 on, so older projects get no
            // shadow.
            if (layer >= 9) {
                l["Shadow"] = {{"Color", 0xFF102030u}, {"Version", layer >= 13 ? 13 : 9}};
            }
            sheet["layers"].push_back(l);
            d["album"]["sheets"].push_back(sheet);
        }
        Generate(d, ADir.filePath(QStringLiteral("v%1.Qrv").arg(v)));
    }
}

}  // namespace

// Returns 0 on success, 1 when the work failed and 2 for wrong usage. Errors go to stderr.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    DebugLevel = 100;
    try {
        // Tested before the general case, because "--corpus <folder>" also makes three arguments
        // and would otherwise be taken for a description file and an output file.
        if (argc == 3 && std::string(argv[1]) == "--corpus") {
            const QDir dir(QString::fromLocal8Bit(argv[2]));
            // The path "." makes the folder itself, with missing parents; a folder that already
            // exists counts as success.
            if (!dir.mkpath(QStringLiteral("."))) {
                std::fprintf(stderr, "qrvgen: cannot create %s\n", argv[2]);
                return 1;
            }
            WriteCorpus(dir);
            return 0;
        }
        if (argc != 3) {
            std::fprintf(stderr, "usage: qrvgen <description.json> <out.Qrv> | qrvgen --corpus <folder>\n");
            return 2;
        }
        std::ifstream in(argv[1]);
        // A file that cannot be opened leaves the stream without data, so parse() throws and the
        // handler for std::exception reports it. Parsing ends before Generate removes the old
        // output, so malformed JSON leaves an existing project file in place.
        const json description = json::parse(in);
        Generate(description, QString::fromLocal8Bit(argv[2]));
    } catch (const Exception& e) {
        std::fprintf(stderr, "qrvgen: %s\n", e.Message().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qrvgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
