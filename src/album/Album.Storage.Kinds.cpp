// The layer kinds of the project file: one entry per kind, in the order in which a layer is matched
// against them. A kind in a library above the album's registers itself with RegisterAlbumLayerKind.
#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.Gradient.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.ProductMaskBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Storage.h"

namespace brv {

namespace {

// The kind entry of T whose kind part is written and read by T's own kind record methods.
template <class T>
TAlbumLayerKind KindWithPart(int AClassID) {
    TAlbumLayerKind kind = AlbumLayerKind<T>(AClassID);
    kind.WritePart = [](TCustomAlbumStorage&, TStream& AStream, TLayer& ALayer) {
        static_cast<T&>(ALayer).WriteKindRecord(AStream);
    };
    kind.ReadPart = [](TCustomAlbumStorage&, TStream& AStream, TLayer& ALayer, int) {
        static_cast<T&>(ALayer).ReadKindRecord(AStream);
    };
    return kind;
}

TAlbumLayerKind FrameBoxKind() {
    TAlbumLayerKind kind = AlbumLayerKind<TFrameBox>(cidFrameBox);
    kind.WritePart = [](TCustomAlbumStorage& AStorage, TStream& AStream, TLayer& ALayer) {
        static_cast<TFrameBox&>(ALayer).WriteKindRecord(AStream, AStorage.SaveAsTemplate());
    };
    kind.ReadPart = [](TCustomAlbumStorage&, TStream& AStream, TLayer& ALayer, int) {
        static_cast<TFrameBox&>(ALayer).ReadKindRecord(AStream, cidLayerImage, cidFrameBoxMask);
    };
    kind.Check = [](TCustomAlbumStorage&, TLayer& ALayer, TSheet& ASheet, bool ABleed, TErrorList& AErrors) {
        static_cast<TFrameBox&>(ALayer).AddProblems(AErrors, ABleed, ASheet.BoundRect());
    };
    return kind;
}

TAlbumLayerKind ImageBoxKind() {
    TAlbumLayerKind kind = KindWithPart<TImageBox>(cidImageBox);
    kind.ReadPart = [](TCustomAlbumStorage&, TStream& AStream, TLayer& ALayer, int) {
        static_cast<TImageBox&>(ALayer).ReadKindRecord(AStream, cidLayerImage);
    };
    kind.BitmapFileType = 1;
    return kind;
}

TAlbumLayerKind TextBoxKind() {
    TAlbumLayerKind kind = KindWithPart<TRTFBox>(cidRTFBox);
    // The text does not fit its box; the cover's spine text is still empty.
    kind.Check = [](TCustomAlbumStorage&, TLayer& ALayer, TSheet&, bool, TErrorList& AErrors) {
        auto& text = static_cast<TRTFBox&>(ALayer);
        if (text.PageCount() > 1) {
            AErrors.Add(std::make_unique<TErrorItem>(1, 7, 4, QString(), &text));
        }
        if (text.Name() == QStringLiteral("%BACK%") && (text.Empty() || text.InvalidContent())) {
            AErrors.Add(std::make_unique<TErrorItem>(1, 6, 1, QString(), &text));
        }
    };
    return kind;
}

TAlbumLayerKind ProductMaskKind() {
    TAlbumLayerKind kind = KindWithPart<TProductMaskBox>(cidProductMaskBox);
    kind.BitmapFileType = 1;
    kind.KeepBitmapInTemplate = true;
    return kind;
}

}  // namespace

std::vector<TAlbumLayerKind> BuiltInAlbumLayerKinds() {
    // The order of the writers: a kind derived from another must come before it.
    return {
        FrameBoxKind(),
        ImageBoxKind(),
        KindWithPart<TBarCodeBox>(cidBarCodeBox),
        TextBoxKind(),
        KindWithPart<TGradientBox>(cidGradientBox),
        KindWithPart<TBrushBox>(cidBrushBox),
        ProductMaskKind(),
    };
}

}  // namespace brv
