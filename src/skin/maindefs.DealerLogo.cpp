/*
 * Loads a picture on first demand and returns the same bitmap from then on, without looking at the
 * disk again. FreeDealerLogo ends that state.
 */
#include "skin/maindefs.DealerLogo.h"

#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Exceptions.h"
#include "skin/Skin.h"
#include "skin/SkinInterface.h"

#include <QFileInfo>

#include <memory>

namespace brv {

namespace {

std::unique_ptr<TIEBitmap> DealerLogo;

}  // namespace

TIEBitmap* GetDealerLogo() {
    if (DealerLogo) {
        return DealerLogo.get();
    }
    QString fileName = UserDataFolder + QStringLiteral("/DealerLogo.png");
    if (!QFileInfo::exists(fileName)) {
        fileName = InstallFolder + QStringLiteral("/DealerLogo.png");
    }
    // Filled as a local object and moved to DealerLogo only at the end, so an exception or an
    // early return leaves nothing half loaded behind.
    auto logo = std::make_unique<TIEBitmap>();
    if (QFileInfo::exists(fileName)) {
        TImageEnIO io(logo.get());
        io.NativePixelFormat = true;
        if (!io.LoadFromFile(fileName)) {
            throw Exception(io.LastError());
        }
    } else {
        TSkinProperty* resource = SkinInterface != nullptr ? SkinInterface->LoadResourceByID(133) : nullptr;
        const QImage* picture = resource != nullptr ? resource->AsBitMap() : nullptr;
        if (picture == nullptr || picture->isNull()) {
            return nullptr;
        }
        ImageToIEBitmap(*picture, *logo);
    }
    DealerLogo = std::move(logo);
    return DealerLogo.get();
}

void FreeDealerLogo() {
    // The bitmap is destroyed here, so pointers returned earlier must no longer be used.
    DealerLogo.reset();
}

}  // namespace brv
