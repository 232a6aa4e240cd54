// Fuzz target: opens any bytes as a project file (read-only), then reads the album, every sheet with its
// pages and layers, every other object of the catalogue, the stored layer names and the project check.
// Files of the oldest format are converted on opening, which renders their text boxes: hence the
// application.
// Only the program's own exceptions are expected; anything else (a crash, a sanitizer report, another
// exception) is a finding.
#include "FuzzApplication.h"
#include "album/Album.Storage.h"
#include "calendar/Album.Layers.Calendar.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEFileFormats.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

using namespace brv;

namespace {

// Kinds whose libraries are not linked here are read as their common layer part.
class TCommonPartLayer : public TLayer {};

template <class F>
void Try(F&& AAction) {
    try {
        AAction();
    } catch (const Exception&) {
    }
}

void Exercise(const QString& path, bool failSafe) {
    TCustomAlbumStorage store;
    store.SetFailSafe(failSafe);
    try {
        store.LoadFromFile(path, true);
    } catch (const Exception&) {
        return;
    }
    Try([&] {
        TAlbum* album = store.Album();
        album->ID();
        TSheetList* sheets = album->Sheets();
        for (int i = 0; sheets != nullptr && i < sheets->Count(); ++i) {
            TSheet* sheet = sheets->Get(i);
            Try([&] {
                sheet->Width();
                sheet->TrimBox();
                if (TPageList* pages = sheet->Pages()) {
                    for (TPage* page : *pages) {
                        Try([&] { page->Font(); });
                    }
                }
                if (TLayerList* layers = sheet->Layers()) {
                    for (TLayer* layer : *layers) {
                        Try([&] { store.GetLayerName(layer); });
                        Try([&] {
                            layer->Name();
                            layer->Shadow();
                        });
                    }
                }
            });
        }
        album->CheckNumberOfPages();
    });
    Try([&] { store.RefreshErrorList(); });
    for (int i = 0; i < store.Catalog().Count(); ++i) {
        Try([&] {
            TStoredObject* object = store.GetObjectRef(store.Catalog().Get(i)->ObjectNumber, 0);
            store.LoadResources(object);
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::EnsureApplication();
        DebugLevel = 100;  // no trace or error lines
        // Pictures and layers of 65536 pixels at most, as the other template and picture targets take them:
        // every layer of a converted file is drawn at its size, and the time goes into drawing, not reading.
        IESetPixelLimit(1 << 16);
        RegisterCalendarBoxKind();
        for (int id : {cidFrameBox, cidRTFBox, cidBarCodeBox, cidImageBox, cidGradientBox, cidBrushBox,
                       cidCalendarBox, cidProductMaskBox}) {
            if (FindAlbumLayerKind(id) == nullptr) {
                RegisterAlbumLayerKind(AlbumLayerKind<TCommonPartLayer>(id));
            }
        }
        return true;
    }();
    (void)ready;
    if (size > (1 << 20)) {
        return 0;
    }
    const int fd = ::memfd_create("project", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    if (::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size)) {
        // A file of the oldest format is converted with fail-safe reading off either way, into a sound
        // project: a second conversion would find nothing the first did not.
        int32_t version = 0;
        if (size >= 12) {
            std::memcpy(&version, data + 8, 4);
        }
        for (const bool failSafe : {false, true}) {
            Exercise(path, failSafe);
            if (version == 4) {
                break;
            }
        }
    }
    ::close(fd);
    return 0;
}
