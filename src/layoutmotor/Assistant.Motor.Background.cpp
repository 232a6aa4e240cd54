// The backgrounds of the motor's current sheet (picture, colour, gradient, pattern, composed, or a file of
// any of these kinds) and the cover title written into a text box.
//
// Locks: SetImageBackground (and so the picture and composed operations), SetGradientBackground and
// SetBrushBackgroundFromFile take the store's lock themselves; SetColorBackground and SetRTFText rely on
// the calling motor. Everything runs on the motor's thread.
#include "layoutmotor/Assistant.Motor.h"

#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.Gradient.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/BackgroundAssistant.Types.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "core/StorageLock.h"
#include "layoutmotor/Assistant.Motor.Xml.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "platform/richtext/RichTextEditing.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "rtl/Math.h"
#include "rtl/Streams.h"

#include <QFileInfo>
#include <QTextDocument>

#include <algorithm>

namespace brv {

using namespace AssistantMotorXml;

namespace {

constexpr TLayerFlags kBackgroundFlags = lySelectable | lyVisible | lyBackground;  // 100

// The sheet's background when it is a T. A background of another kind is taken out of the layer list and
// freed; AIndex is the place a new background takes: the old one's, else the bottom.
template <class T>
T* KeepBackground(TSheet& ASheet, TLayerList& ALayers, int& AIndex) {
    AIndex = 0;
    TLayer* background = ASheet.GetBackground();
    if (background == nullptr) {
        return nullptr;
    }
    if (auto* own = dynamic_cast<T*>(background)) {
        return own;
    }
    AIndex = std::max(0, ALayers.IndexOf(background));
    ALayers.Extract(background);
    TAlbumObject::Free(background);
    return nullptr;
}

template <class T>
T* NewBackground(TObjectStorage* AStorage, TLayerList& ALayers, int AIndex, const TRect& ARect) {
    T* box = TAlbumObject::Create<T>(AStorage);
    box->SetFlags(kBackgroundFlags);
    box->SetBoundRect(ARect);
    ALayers.Insert(std::min(AIndex, ALayers.Count()), box);
    return box;
}

bool HasPages(TSheet& ASheet) {
    return ASheet.Pages() != nullptr && ASheet.Pages()->Count() > 0;
}

// Whether the sheet takes a background read from a colour, gradient, pattern or style file: one that
// runs to the bleed, on a sheet with pages.
bool TakesFileBackground(TSheet& ASheet) {
    return (ASheet.Flags() & sfBleedBackground) != 0 && HasPages(ASheet);
}

// The root element of an XML file; an empty node when the file does not read as XML.
pugi::xml_node LoadRoot(pugi::xml_document& ADocument, const QString& AFileName) {
    if (!ADocument.load_file(AFileName.toStdString().c_str())) {
        return {};
    }
    return ADocument.document_element();
}

}  // namespace

bool TCustomAssistant::CurrentBackgroundFits() {
    return FCurrentBackgroundStream != nullptr &&
           FCurrentBackgroundWidth == FSheet->Width() + FSheet->BleedLeft() + FSheet->BleedRight() &&
           FCurrentBackgroundHeight == FSheet->Height() + FSheet->BleedTop() + FSheet->BleedBottom();
}

TLayer* TCustomAssistant::SetBackgroundFromFile(const QString& AName) {
    const QString fileName = GetFileResourceFileName(AName);
    // The extension is compared without case, as file names are everywhere else.
    if (!fileName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
        if (IEFileFormatGetInfoByName(fileName).has_value()) {
            return SetImageBackgroundFromFile(fileName);
        }
        return nullptr;
    }
    pugi::xml_document document;
    const QString type = ReadText(LoadRoot(document, fileName), "Type");
    if (type == QLatin1String("Color")) {
        return SetColorBackgroundFromFile(fileName);
    }
    if (type == QLatin1String("Gradient")) {
        return SetGradientBackgroundFromFile(fileName);
    }
    if (type == QLatin1String("Brush")) {
        return SetBrushBackgroundFromFile(fileName);
    }
    if (type == QLatin1String("Background")) {
        return SetComposedBackgroundFromFile(fileName);
    }
    if (type == QLatin1String("Image")) {
        return SetImageBackgroundFromFile(fileName);
    }
    return nullptr;
}

TLayer* TCustomAssistant::SetImageBackgroundFromFile(const QString& AFileName) {
    if (!QFileInfo::exists(AFileName)) {
        return FSheet->GetBackground();
    }
    TFileStream file(AFileName, fmOpenRead | fmShareDenyWrite);
    return SetImageBackground(AFileName, file);
}

TLayer* TCustomAssistant::SetImageBackground(const QString& AFileName, TStream& AStream) {
    TStorageLock lock(*FStorage);
    if (!HasPages(*FSheet)) {
        return FSheet->GetBackground();
    }
    // Without a place for a new picture the sheet keeps the background it has.
    const TRect r =
        (FSheet->Flags() & sfBleedBackground) != 0 ? FSheet->BleedBox() : FSheet->GetFirstActiveArea();
    auto* box = dynamic_cast<TFrameBox*>(FSheet->GetBackground());
    if (box == nullptr) {
        if (r.IsEmpty()) {
            return FSheet->GetBackground();
        }
        int index;
        KeepBackground<TFrameBox>(*FSheet, *FLayers, index);
        box = NewBackground<TFrameBox>(FStorage, *FLayers, index, r);
    }
    box->SetName(AFileName);
    // A file the image pack cannot read ends the run like every reader's error, rather than leaving a
    // background without picture.
    if (!box->LoadFromStream(AStream)) {
        throw EIEImageError(QStringLiteral("Formato de imagen no reconocido"));
    }
    box->SetInvalidContent(false);
    box->Update();
    return box;
}

TLayer* TCustomAssistant::SetColorBackgroundFromFile(const QString& AFileName) {
    if (!TakesFileBackground(*FSheet)) {
        return nullptr;
    }
    pugi::xml_document document;
    return SetColorBackground(ReadColor(LoadRoot(document, AFileName), "Value", 0xFF000000));
}

TLayer* TCustomAssistant::SetColorBackground(TAlphaColor AColor) {
    int index;
    KeepBackground<TFrameBox>(*FSheet, *FLayers, index);
    if (AColor != 0) {
        const TAlphaColor old = FSheet->AlphaColor();
        for (TLayer* layer : *FLayers) {
            if (layer != nullptr && layer->AlphaColor() == old) {
                layer->SetAlphaColor(AColor);
            }
        }
        FSheet->SetAlphaColor(AColor);
    }
    return dynamic_cast<TFrameBox*>(FSheet->GetBackground());
}

TLayer* TCustomAssistant::SetGradientBackgroundFromFile(const QString& AFileName) {
    if (!TakesFileBackground(*FSheet)) {
        return nullptr;
    }
    TGradientColorList stops;
    stops.LoadFromFile(AFileName);
    pugi::xml_document document;
    const int direction = ReadInteger(LoadRoot(document, AFileName), "Direction", 0);
    return SetGradientBackground(stops, direction, AFileName);
}

TLayer* TCustomAssistant::SetGradientBackground(TGradientColorList& AList, int ADirection,
                                                const QString& AName) {
    TStorageLock lock(*FStorage);
    int index;
    auto* box = KeepBackground<TGradientBox>(*FSheet, *FLayers, index);
    if (box == nullptr) {
        box = NewBackground<TGradientBox>(
            FStorage, *FLayers, index,
            (FSheet->Flags() & sfBleedBackground) != 0 ? FSheet->BleedBox() : FSheet->TrimBox());
    } else {
        box->SetFlags(kBackgroundFlags);
    }
    box->SetName(AName);
    box->Colors().Assign(AList);
    box->SetDirection(ADirection);
    box->SetInvalidContent(false);
    box->Update();
    return box;
}

TLayer* TCustomAssistant::SetBrushBackgroundFromFile(const QString& AFileName) {
    if (!TakesFileBackground(*FSheet) || !QFileInfo::exists(AFileName)) {
        return FSheet->GetBackground();
    }
    TStorageLock lock(*FStorage);
    TIEBitmap tile;
    LoadBrushTile(AFileName, FPixelsPerInch, RenderFilter(), tile);

    int index;
    auto* box = KeepBackground<TBrushBox>(*FSheet, *FLayers, index);
    if (box == nullptr) {
        box = NewBackground<TBrushBox>(FStorage, *FLayers, index, FSheet->BleedBox());
        box->SetName(AFileName);
    }
    box->Brush().Assign(tile);
    box->Invalidate(true);
    box->SetInvalidContent(false);
    box->Update();
    return box;
}

TLayer* TCustomAssistant::SetComposedBackgroundFromFile(const QString& AFileName) {
    if (!TakesFileBackground(*FSheet) || !QFileInfo::exists(AFileName)) {
        return FSheet->GetBackground();
    }
    TStorageLock lock(*FStorage);
    if (FCurrentBackgroundFile != AFileName || !CurrentBackgroundFits()) {
        const TRect rect(-FSheet->BleedLeft(), -FSheet->BleedTop(), FSheet->Width() + FSheet->BleedRight(),
                         FSheet->Height() + FSheet->BleedBottom());
        FCurrentBackgroundStream =
            ComposeBackgroundJpeg(AFileName, rect, FPixelsPerInch, FCurrentBackgroundWidth, FCurrentBackgroundHeight);
        FCurrentBackgroundFile = AFileName;
    }
    return SetImageBackground(AFileName, *FCurrentBackgroundStream);
}

void TCustomAssistant::SetRTFText(TRTFBox& ABox, const QString& AText) { SetBoxTitle(ABox, AText); }

void LoadBrushTile(const QString& AFileName, int APixelsPerInch, TResampleFilter AFilter, TIEBitmap& ATile) {
    TIEBitmap picture;
    TImageEnIO io(&picture);
    if (!io.LoadFromFile(AFileName) || picture.Width() <= 0 || picture.Height() <= 0) {
        throw EIEImageError(QStringLiteral("Formato de imagen no reconocido"));
    }
    const TIOParams& params = io.Params();
    const bool gif = params.FileType == ioGIF;
    const int dpiX = gif || params.DpiX <= 1 ? 72 : params.DpiX;
    const int dpiY = gif || params.DpiY <= 1 ? 72 : params.DpiY;
    // An absurd resolution in the file would scale the tile to nothing (or past 32 bits, where MulDiv
    // answers -1): the tile keeps at least one pixel a side.
    const int width = std::max(1, MulDiv(picture.Width(), APixelsPerInch, dpiX));
    const int height = std::max(1, MulDiv(picture.Height(), APixelsPerInch, dpiY));
    ATile.Allocate(width, height, picture.PixelFormat());
    ResampleBitmap(picture, ATile, AFilter);
}

std::unique_ptr<TMemoryStream> ComposeBackgroundJpeg(const QString& AFileName, const TRect& ARect,
                                                     int APixelsPerInch, int& AWidth, int& AHeight) {
    TBackgroundLayer composer;
    composer.SetLeft(ARect.Left);
    composer.SetTop(ARect.Top);
    composer.SetRight(ARect.Right);
    composer.SetBottom(ARect.Bottom);
    composer.LoadStyle(AFileName);
    TIEBitmap* picture = composer.Bitmap();
    TImageEnIO io(picture);
    TIOParams& params = io.Params();
    params.DpiX = APixelsPerInch;
    params.DpiY = APixelsPerInch;
    params.JPEG_ColorSpace = ioJPEG_YCbCr;
    params.JPEG_Quality = 96;
    params.JPEG_DCTMethod = ioJPEG_ISLOW;
    params.JPEG_CromaSubsampling = ioJPEG_MEDIUM;
    auto jpeg = std::make_unique<TMemoryStream>();
    io.SaveToStream(*jpeg, ioJPEG);
    AWidth = picture->Width();
    AHeight = picture->Height();
    return jpeg;
}

void SetBoxTitle(TRTFBox& ABox, const QString& AText) {
    const QByteArray data = ABox.Data();
    if (!data.isEmpty()) {
        QTextDocument document;
        LoadRichText(data, document);
        SetFirstParagraphText(document, AText);
        ABox.SetData(WriteRtf(document));
    } else {
        // A box without text has no format to keep. The title goes in as UTF-8, which the text reader
        // recognises, so that no letter depends on a code page.
        ABox.SetData(AText.toUtf8());
    }
    ABox.SetInvalidContent(false);
    ABox.Update();
}

}  // namespace brv
