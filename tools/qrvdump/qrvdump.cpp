// qrvdump: prints a project file's header and, for every object of the current release, its number, class
// id, record version and size, then the values read from it (or the error that reading gave).
//
//   qrvdump <file.Qrv>
#include "album/Album.Storage.h"
#include "dunmarro/maindefs.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace brv;

namespace {

QString RectText(const TRect& r) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

// Pads to eight lowercase hex digits, so colours line up and a zero alpha byte stays visible:
// 0xFF336699 gives "$ff336699" and 0 gives "$00000000".
QString Hex(uint32_t AValue) {
    return QStringLiteral("$%1").arg(AValue, 8, 16, QLatin1Char('0'));
}

// "Name=value" pairs joined by spaces; values are inserted as they are (a "%" in a text stays).
QString Fields(std::initializer_list<std::pair<const char*, QString>> AFields) {
    QStringList parts;
    for (const auto& [name, value] : AFields) {
        parts << QLatin1String(name) + QLatin1Char('=') + value;
    }
    return parts.join(QLatin1Char(' '));
}

// Widening to int64_t lets one helper print signed, unsigned and boolean getters: an unsigned
// 32-bit value with its top bit set stays positive, and a bool comes out as 0 or 1.
QString N(int64_t AValue) {
    return QString::number(AValue);
}

// A reference is printed as the number of the object it leads to, which can be looked up under "#"
// in the same dump. A null reference gives 0 without asking the store.
int NumberOf(TCustomAlbumStorage& AStore, TStoredObject* AObject) {
    return AObject != nullptr ? AStore.GetObjectNumber(AObject) : 0;
}

// Tries one class after another and formats the first that matches, so the order of the tests
// matters where one class derives from another. AObject must not be null, since the last line
// calls it without a test; main checks that. Referenced objects appear as numbers and lists as
// counts, so nothing here descends into children.
QString Describe(TCustomAlbumStorage& AStore, TStoredObject* AObject) {
    if (auto* a = dynamic_cast<TAlbum*>(AObject)) {
        return Fields({{"ID", N(a->ID())},
                       {"HORZSIZE", N(a->HORZSIZE())},
                       {"VERTSIZE", N(a->VERTSIZE())},
                       {"PixelsPerInch", N(a->PixelsPerInch())},
                       {"Width", N(a->Width())},
                       {"Height", N(a->Height())},
                       {"PageNumberFirst", N(a->PageNumberFirst())},
                       {"PageNumberLast", N(a->PageNumberLast())},
                       {"NumberOfPagesMin", N(a->NumberOfPagesMin())},
                       {"NumberOfPagesMax", N(a->NumberOfPagesMax())},
                       {"NumberOfPagesMul", N(a->NumberOfPagesMul())},
                       {"StyleID", N(a->StyleID())},
                       {"RequestImageEnhancement", N(a->RequestImageEnhancement())},
                       {"BackSize", N(a->BackSize())},
                       {"PaperSize", N(a->PaperSize())},
                       {"CoverID", N(a->CoverID())},
                       {"ColorID", N(a->ColorID())},
                       {"CanvasFrameID", N(a->CanvasFrameID())},
                       {"FoldID", N(a->FoldID())},
                       {"OptionA", N(a->OptionA())},
                       {"PaperSurface", N(a->PaperSurface())},
                       {"NumberOfPages", N(a->NumberOfPages())},
                       {"Sheets", N(NumberOf(AStore, a->Sheets()))}});
    }
    if (auto* s = dynamic_cast<TSheet*>(AObject)) {
        return Fields(
            {{"Width", N(s->Width())},
             {"Height", N(s->Height())},
             {"PixelsPerInch", N(s->PixelsPerInch())},
             {"AlphaColor", Hex(s->AlphaColor())},
             {"Bleeds", RectText({s->BleedLeft(), s->BleedTop(), s->BleedRight(), s->BleedBottom()})},
             {"Rotation", N(s->Rotation())},
             {"Flags", N(s->Flags())},
             {"QuantityRequested", N(s->QuantityRequested())},
             {"Pages", N(NumberOf(AStore, s->Pages()))},
             {"Layers", N(NumberOf(AStore, s->Layers()))}});
    }
    if (auto* p = dynamic_cast<TPage*>(AObject)) {
        return Fields({{"Number", N(p->Number())},
                       {"Rect", RectText(p->BoundRect())},
                       {"Margins", RectText(p->Margins())},
                       {"Rotation", N(p->Rotation())},
                       {"Format", QLatin1Char('"') + p->PageNumberFormat() + QLatin1Char('"')},
                       {"Font", p->Font().Name + QLatin1Char(' ') + N(p->Font().Size)},
                       {"Category", N(p->Category())},
                       {"Flags", N(p->Flags())}});
    }
    // The kinds that main registers as TCommonPartLayer derive from TLayer and end here too,
    // showing the common layer fields.
    if (auto* l = dynamic_cast<TLayer*>(AObject)) {
        return Fields({{"Name", QLatin1Char('"') + l->Name() + QLatin1Char('"')},
                       {"Rect", RectText(l->BoundRect())},
                       {"Size", N(l->Width()) + QLatin1Char('x') + N(l->Height())},
                       {"Rotation", N(l->Rotation())},
                       {"AlphaColor", Hex(l->AlphaColor())},
                       {"Transparency", N(l->Transparency())},
                       {"Flags", N(l->Flags())},
                       {"Shadow", N(NumberOf(AStore, l->Shadow()))}});
    }
    if (auto* h = dynamic_cast<TLayerShadow*>(AObject)) {
        return Fields({{"AlphaColor", Hex(h->AlphaColor())},
                       {"Angle", N(h->Angle())},
                       {"Distance", N(h->Distance())},
                       {"Radius", N(h->Radius())},
                       {"Transparency", N(h->Transparency())},
                       {"Visible", N(h->Visible())}});
    }
    if (auto* s = dynamic_cast<TSheetList*>(AObject)) {
        return Fields({{"Count", N(s->Count())}});
    }
    if (auto* p = dynamic_cast<TPageList*>(AObject)) {
        return Fields({{"Count", N(p->Count())}});
    }
    if (auto* l = dynamic_cast<TLayerList*>(AObject)) {
        return Fields({{"Count", N(l->Count())}});
    }
    // Reached only by objects that matched none of the classes above. The resources are loaded
    // before the picture's size is asked for; an Exception thrown here passes to the handler in
    // main, which reports it on this object's line.
    AStore.LoadResources(AObject);
    if (auto* i = dynamic_cast<TLayerImage*>(AObject)) {
        return Fields({{"Picture", N(i->Width()) + QLatin1Char('x') + N(i->Height())}});
    }
    return AObject->ClassName();
}

// Kinds whose library the dump does not link are read as their common layer part.
class TCommonPartLayer : public TLayer {};

}  // namespace

// Exit codes are 0 when no object failed, 1 when the file could not be loaded or at least one
// object gave an error, and 2 for a wrong number of arguments.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    DebugLevel = 100;
    QTextStream out(stdout);
    if (argc != 2) {
        out << "usage: qrvdump <file.Qrv>\n";
        return 2;
    }
    // Done before the store is loaded, so that the kinds are known when objects are read. A kind
    // that is already registered keeps its own class, and only the remaining ids fall back to the
    // common part.
    for (int id : {cidFrameBox, cidRTFBox, cidBarCodeBox, cidImageBox, cidGradientBox, cidBrushBox,
                   cidCalendarBox, cidProductMaskBox}) {
        if (FindAlbumLayerKind(id) == nullptr) {
            RegisterAlbumLayerKind(AlbumLayerKind<TCommonPartLayer>(id));
        }
    }
    TCustomAlbumStorage store;
    try {
        // A failure here ends the run, because there is no catalogue to walk; failures of single
        // objects are handled in the loop below.
        store.LoadFromFile(QString::fromLocal8Bit(argv[1]), true);
    } catch (const Exception& e) {
        out << "error: " << e.Message() << "\n";
        return 1;
    }
    out << "FileVersion=" << store.FileVersion() << " ReleaseNumber=" << store.ReleaseNumber()
        << " Objects=" << store.Catalog().Count() << "\n";
    int failures = 0;
    for (TObjectStorageItem* item : store.Catalog()) {
        // Besides leaving out destroyed objects, this protects the lines below, which read through
        // Current. The "Objects=" count above is taken without this filter, so it can be larger
        // than the number of lines that follow.
        if (item->Current == nullptr || item->Destroyed) {
            continue;
        }
        // Written before the object is read, so that an error message lands on the same line as
        // the number, class and size it belongs to.
        out << "#" << item->ObjectNumber << " class=" << item->ClassID
            << " version=" << item->Current->Version << " size=" << item->Current->Size << ": ";
        // Each object has its own handler: a record that cannot be read costs one line and the
        // loop goes on with the next.
        try {
            TStoredObject* object = store.GetObjectRef(item->ObjectNumber, 0);
            // A null object is reported as an unknown class but not counted in failures, so it
            // leaves the exit code at 0.
            out << (object != nullptr ? Describe(store, object) : QStringLiteral("(unknown class)")) << "\n";
        } catch (const Exception& e) {
            out << "error: " << e.Message() << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
