/*
 * Gives sheets a photo, gradient, pattern, style or plain colour as background, and carries out
 * some commands on photo boxes. The methods that take a file resolve its name, read it and pass
 * the content to the matching in-memory setter; bitmaps and styles are encoded as JPEG and end in
 * SetImageBackground like any photo. Background layers sit at index 0 of the sheet's layer list,
 * and the setters do nothing while Locked() is true. Model changes mostly run inside UnderLock,
 * which nests when one command calls another. The window is reached through optional callbacks,
 * each tested before it is called.
 */
#include "mainwindow/main.Backgrounds.h"

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.Gradient.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Layers.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/BackgroundAssistant.Types.h"
#include "album/FrameRender.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Model.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/UIConsts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include <cmath>

namespace brv {

namespace {

// ReplaceBackground and SetImageBackground both give this set to the layer, so gradient, pattern
// and photo backgrounds carry the same flags.
constexpr TLayerFlags kBackgroundFlags = lySelectable | lyVisible | lyBackground;  // 100
// Has the same value as pfPrints in main.Availability.h; the two have to stay equal.
constexpr int kPrintsFlag = 0x40;

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// std::round would give 3 for the first and shift sizes by a unit.
int RoundHalfEven(double AValue) {
    return static_cast<int>(std::nearbyint(AValue));
}

bool TrimmedBackground(TSheet& ASheet) {
    return (ASheet.Flags() & sfBleedBackground) == 0 && ASheet.TrimBox() != ASheet.MediaBox();
}

// A missing attribute and a text that is no integer both end in ADefault.
int ReadIntAttribute(const pugi::xml_node& ANode, const char* AName, int ADefault) {
    const pugi::xml_attribute attribute = ANode.attribute(AName);
    if (!attribute) {
        return ADefault;
    }
    return StrToIntDef(QString::fromUtf8(attribute.value()), ADefault);
}

}  // namespace

// Differs from the gradient rule in one case: with no bleed flag and a trim box equal to the media
// box, a picture still fills the bleed box while a gradient takes the trim box.
TRect PictureBackgroundBounds(TSheet& ASheet) {
    return TrimmedBackground(ASheet) ? ASheet.TrimBox() : ASheet.BleedBox();
}

TRect GradientBackgroundBounds(TSheet& ASheet) {
    return (ASheet.Flags() & sfBleedBackground) != 0 ? ASheet.BleedBox() : ASheet.TrimBox();
}

// Scales pixels from the picture's resolution to the album's, so the tile keeps its physical size.
// A resolution of 0 or 1 counts as unknown and becomes 72: 144 pixels at an album resolution of
// 254 give 144 * 254 / 72 = 508. A tiny picture can round to 0, which the caller has to check.
std::pair<int, int> PatternTileSize(int AWidth, int AHeight, int ADpiX, int ADpiY, int APixelsPerInch) {
    const int dpiX = ADpiX <= 1 ? 72 : ADpiX;
    const int dpiY = ADpiY <= 1 ? 72 : ADpiY;
    return {RoundHalfEven(double(AWidth) * APixelsPerInch / dpiX),
            RoundHalfEven(double(AHeight) * APixelsPerInch / dpiY)};
}

// Grows the box about its centre and gives it the photo's proportions. The width grows first and
// the height follows; if that height falls below the old one, the height grows instead. A 400 x
// 300 box with a 4000 x 3000 photo and a delta of 40 becomes 440 x 330. A 300 x 300 box with a
// delta of 20 would get 320 x 240, so it becomes 427 x 320.
TRect GrownPhotoBox(const TRect& ABox, int APhotoWidth, int APhotoHeight, int ARotation, int ADelta) {
    int aw = APhotoWidth;
    int ah = APhotoHeight;
    // An unknown photo size is taken as 4:3, upright if the box is upright; this also keeps the
    // divisions below from dividing by zero.
    if (aw <= 0 || ah <= 0) {
        aw = 4000;
        ah = 3000;
        if (ABox.Height() > ABox.Width()) {
            std::swap(aw, ah);
        }
    }
    // The remainder of a negative number is negative in C++, so 180 is added before the second
    // remainder: -90 becomes 90 and is recognised as a quarter turn.
    if (((ARotation % 180) + 180) % 180 == 90) {
        std::swap(aw, ah);
    }
    int w = ABox.Width() + ADelta;
    int h = RoundHalfEven(double(w) * ah / aw);
    if (h < ABox.Height()) {
        h = ABox.Height() + ADelta;
        w = RoundHalfEven(double(h) * aw / ah);
    }
    // Sum of the edges minus the new size, halved, keeps the centre: edges 100 and 500 with a
    // width of 440 give 80 and 520. Right and bottom are derived from left and top, so integer
    // division cannot change the size.
    const int left = (ABox.Left + ABox.Right - w) / 2;
    const int top = (ABox.Top + ABox.Bottom - h) / 2;
    return TRect(left, top, left + w, top + h);
}

// Gives a turn relative to the present rotation. A turned sheet goes back to 0; an unturned one
// gets 90 at an even index and 270 at an odd one, so neighbouring sheets turn in opposite
// directions.
int OrientationTurn(int ARotation, int AIndex) {
    if (ARotation != 0) {
        return -ARotation;
    }
    return AIndex % 2 == 0 ? 90 : 270;
}

// Cuts at the last separator of either style, whatever the platform, so both "a/b.jpg" and
// "a\b.jpg" give "b.jpg". Without a separator the index is -1 and the whole name stays. Names that
// denote a folder give an empty string, which ExportFrame takes as nothing to export.
QString ExportFrameBaseName(const QString& ALayerName) {
    QString name = ALayerName;
    const int slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return QString();
    }
    return name;
}

TBackgroundCommands::TBackgroundCommands(TMainModel& AModel) : FModel(AModel) {}

// Commands call each other with the lock already held, as ApplyChoice does with the setters, so
// locks must be able to nest. A return inside AProc leaves only the lambda, and the unlock still
// follows.
void TBackgroundCommands::UnderLock(const std::function<void()>& AProc) {
    FModel.Lock();
    TryFinally(AProc, [&] { FModel.UnLock(); });
}

// ALevel is only handed on to the callback; without a callback the name is used as it is.
QString TBackgroundCommands::Resolve(const QString& AFileName, int ALevel) {
    if (AFileName.isEmpty()) {
        return QString();
    }
    return ResolveFile ? ResolveFile(AFileName, ALevel) : AFileName;
}

void TBackgroundCommands::Message(const QString& AText) {
    if (ShowMessage) {
        ShowMessage(AText);
    }
}

// Also true without a sheet or project, so the setters can use FModel.Sheet() after this one test.
// A sheet that has no background layer is not locked.
bool TBackgroundCommands::Locked() {
    TSheet* sheet = FModel.Sheet();
    if (sheet == nullptr || !FModel.Project()) {
        return true;
    }
    TLayer* background = sheet->GetBackground();
    return background != nullptr && background->Locked();
}

void TBackgroundCommands::SheetChanged() {
    if (FModel.Canvas) {
        FModel.Canvas->Invalidate();
    }
    if (OnSheetChanged) {
        OnSheetChanged(FModel.Sheet());
    }
}

// Clears the references that the model, the canvas and the clipboard may hold before the layer is
// freed; otherwise they would point to a dead object. Accepts nullptr, so callers can pass the
// result of GetBackground() directly.
void TBackgroundCommands::RemoveBackground(TLayer* ALayer) {
    if (ALayer == nullptr) {
        return;
    }
    if (FModel.Layer() == ALayer) {
        FModel.SetLayer(nullptr);
    }
    if (FModel.Canvas) {
        FModel.Canvas->SetCurrentLayer(nullptr);
    }
    // The entry is a reference into the clipboard, so it is blanked in place and the list keeps
    // its length. Readers of the clipboard have to skip nullptr.
    for (TLayer*& entry : FModel.Clipboard()) {
        if (entry == ALayer) {
            entry = nullptr;
        }
    }
    FModel.Sheet()->Layers()->Extract(ALayer);
    TAlbumObject::Free(ALayer);
}

// Keeps an existing background of class T and replaces one of another class. A kept layer still
// has its old content, so the caller must overwrite that, as SetGradientAsBackground does by
// clearing the colours. A new layer goes in at index 0, where backgrounds are kept.
template <class T>
T* TBackgroundCommands::ReplaceBackground(const TRect& ABounds) {
    TSheet* sheet = FModel.Sheet();
    TLayer* old = sheet->GetBackground();
    auto* layer = dynamic_cast<T*>(old);
    if (old != nullptr && layer == nullptr) {
        RemoveBackground(old);
    }
    if (layer == nullptr) {
        layer = TAlbumObject::Create<T>(FModel.Project());
        sheet->Layers()->Insert(0, layer);
    }
    layer->SetName(QStringLiteral("Background"));
    layer->SetBoundRect(ABounds);
    layer->SetFlags(kBackgroundFlags);
    return layer;
}

// ---------------------------------------------------------------------------------------------------------
// The background dialog

void TBackgroundCommands::ApplyChoice(const TBackgroundChoice& AChoice, bool AAllSheets) {
    if (!FModel.Project() || FModel.Sheet() == nullptr) {
        return;
    }
    UnderLock([&] {
        FModel.SaveChanges();
        // Remembered because the loop over all sheets changes the model's current sheet, and both
        // are put back at the end.
        TSheet* sheet = FModel.Sheet();
        TLayer* layer = FModel.Layer();
        FModel.Edit([&] {
            if (AAllSheets) {
                TAlbum* album = FModel.Album();
                TSheet* cover = album->Cover();
                // The pointers are copied first, so the loop does not walk the model's own list
                // while it switches sheets and runs callbacks.
                std::vector<TSheet*> sheets;
                for (TSheet* each : *FModel.Sheets()) {
                    sheets.push_back(each);
                }
                for (TSheet* each : sheets) {
                    // The cover is left out of a run over all sheets; it changes only when it is
                    // the current sheet and AAllSheets is false.
                    if (each != cover) {
                        FModel.SetSheet(each);
                        ApplyToSheet(AChoice);
                    }
                }
            } else {
                ApplyToSheet(AChoice);
            }
        });
        // The remembered layer may have been the old background and be freed by now. Only its
        // address is compared here, so the test does not read the object, and a removed layer is
        // not selected again.
        if (layer != nullptr && (sheet->Layers()->IndexOf(layer) < 0)) {
            layer = nullptr;
        }
        FModel.SetSheet(sheet);
        FModel.SetLayer(layer);
    });
}

void TBackgroundCommands::ApplyToSheet(const TBackgroundChoice& AChoice) {
    // A locked sheet is passed over without a message, so a run over all sheets carries on with
    // the next one.
    if (Locked()) {
        return;
    }
    if (ProcessMessages) {
        ProcessMessages();
    }
    // Kind also tells which fields of the choice are read: a file name for 1 and 4, the colour for
    // 2, stops and direction for 3. Other values change nothing.
    switch (AChoice.Kind) {
        case 1:
            SetImageBackgroundFile(AChoice.FileName, 0);
            break;
        case 2:
            SetColorBackground(AChoice.Color);
            break;
        case 3:
            SetGradientAsBackground(AChoice.Gradient, AChoice.GradientDirection,
                                    QStringLiteral("Background"));
            break;
        case 4:
            SetPatternBackgroundFile(AChoice.FileName);
            break;
        case 5:
            // A bitmap that is already there takes precedence over the style file, which then is
            // not loaded.
            if (AChoice.Bitmap != nullptr) {
                SetBitmapBackground(QStringLiteral("Background"), *AChoice.Bitmap);
            } else {
                SetStyleBackgroundFile(AChoice.FileName);
            }
            break;
        default:
            break;
    }
    if (ProcessMessages) {
        ProcessMessages();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Colour and gradient

void TBackgroundCommands::SetColorBackground(TAlphaColor AColor) {
    if (Locked()) {
        return;
    }
    UnderLock([&] {
        TSheet* sheet = FModel.Sheet();
        // A plain colour is a property of the sheet and not a layer, so a background layer lying
        // over it has to go even if the colour stays the same.
        RemoveBackground(sheet->GetBackground());
        // Read before the sheet gets its new colour, since the loop compares each layer with the
        // old one.
        const TAlphaColor old = sheet->AlphaColor();
        if (AColor != old) {
            // Layers that wore the sheet's colour follow it; barcodes keep theirs (they must scan).
            for (TLayer* layer : *sheet->Layers()) {
                if (dynamic_cast<TBarCodeBox*>(layer) == nullptr && layer->AlphaColor() == old) {
                    layer->SetAlphaColor(AColor);
                }
            }
            sheet->SetAlphaColor(AColor);
        }
        // The view shows the change in either case: a removed background layer must go from the screen.
        FModel.SaveChanges();
        if (OnCanvasColor) {
            OnCanvasColor(AColor);
        }
        SheetChanged();
    });
}

void TBackgroundCommands::SetColorBackgroundFile(const QString& AFileName) {
    const QString file = Resolve(AFileName, 0);
    if (file.isEmpty()) {
        return;
    }
    pugi::xml_document document;
    // Opaque black remains if the file does not parse, has no Value attribute or holds a text that
    // ReadAlphaColor rejects.
    TAlphaColor colour = 0xFF000000;
    if (document.load_file(QFile::encodeName(file).constData())) {
        const pugi::xml_attribute value = document.document_element().attribute("Value");
        if (value) {
            // Colour files write "#AARRGGBB" (or a colour name) as the XML colour reader takes it; a plain
            // decimal number is the colour's value itself.
            const QString text = QString::fromUtf8(value.value()).trimmed();
            bool decimal = false;
            // The number is read as signed, so opaque colours appear as negative values: -16777216
            // becomes 0xFF000000.
            const int parsed = text.toInt(&decimal, 10);
            if (decimal) {
                colour = static_cast<TAlphaColor>(parsed);
            } else {
                try {
                    colour = ReadAlphaColor(text);
                } catch (const Exception&) {
                    colour = 0xFF000000;
                }
            }
        }
    }
    SetColorBackground(colour);
}

void TBackgroundCommands::SetGradientAsBackground(const std::vector<std::pair<int, TAlphaColor>>& AStops,
                                                  int ADirection, const QString& AName) {
    if (Locked()) {
        return;
    }
    UnderLock([&] {
        TSheet* sheet = FModel.Sheet();
        auto* box = ReplaceBackground<TGradientBox>(GradientBackgroundBounds(*sheet));
        // Replaces the "Background" name that ReplaceBackground has just set; for gradients from a
        // file it is the file name.
        box->SetName(AName);
        // A reused gradient box still holds its former stops, and the new ones would be added to
        // them.
        box->Colors().Clear();
        for (const auto& [position, colour] : AStops) {
            box->Colors().Add(position, colour);
        }
        box->SetDirection(ADirection);
        sheet->FixResizedLayer(box);
        box->FixResizeLayer();
        box->Update();
        FModel.SaveChanges();
        SheetChanged();
    });
}

void TBackgroundCommands::SetGradientBackgroundFile(const QString& AFileName) {
    const QString file = Resolve(AFileName, 0);
    if (file.isEmpty()) {
        return;
    }
    // The file is read twice: the colour list loads the stops, and the XML document supplies the
    // direction from the root element. Without a readable direction it is 0.
    TGradientColorList stops;
    stops.LoadFromFile(file);
    pugi::xml_document document;
    int direction = 0;
    if (document.load_file(QFile::encodeName(file).constData())) {
        direction = ReadIntAttribute(document.document_element(), "Direction", 0);
    }
    std::vector<std::pair<int, TAlphaColor>> list;
    for (int i = 0; i < stops.Count(); ++i) {
        list.emplace_back(stops.GetPosition(i), stops.GetAlphaColor(i));
    }
    // The layer is named after the file name as given, not after the resolved path.
    SetGradientAsBackground(list, direction, AFileName);
}

// ---------------------------------------------------------------------------------------------------------
// Pattern

void TBackgroundCommands::SetPatternBackgroundFile(const QString& AFileName) {
    const QString file = Resolve(AFileName, 0);
    if (file.isEmpty() || Locked()) {
        return;
    }
    UnderLock([&] {
        TIEBitmap picture;
        TImageEnIO io(&picture);
        if (!io.LoadFromFile(file) || picture.Width() <= 0 || picture.Height() <= 0) {
            Message(QStringLiteral("No se puede leer el archivo %1").arg(QFileInfo(file).fileName()));
            // Leaves only the lambda; the old background is still in place because nothing has
            // been replaced yet.
            return;
        }
        // The resolution stored with a GIF is ignored in favour of 72, so 100 pixels at an album
        // resolution of 254 become 353.
        const bool gif = FindFileFormat(file) == ioGIF;
        const auto [w, h] = PatternTileSize(picture.Width(), picture.Height(), gif ? 72 : io.Params().DpiX,
                                            gif ? 72 : io.Params().DpiY, FModel.Album()->PixelsPerInch());
        // A very small picture of high resolution can round to a tile without pixels.
        if (w <= 0 || h <= 0) {
            return;
        }
        // 8-bit grey stays grey; every other pixel format becomes 24-bit RGB.
        TIEBitmap tile(w, h, picture.PixelFormat() == ie8g ? ie8g : ie24RGB);
        ResampleBitmapOwn(picture, tile, RenderFilter());
        SetPatternBackground(tile);
    });
}

// Expects a tile already scaled to the album's resolution, as SetPatternBackgroundFile prepares
// it, and copies it into the layer's brush.
void TBackgroundCommands::SetPatternBackground(const TIEBitmap& ABrush) {
    if (Locked()) {
        return;
    }
    UnderLock([&] {
        TSheet* sheet = FModel.Sheet();
        auto* box = ReplaceBackground<TBrushBox>(PictureBackgroundBounds(*sheet));
        box->Brush().Assign(ABrush);
        box->Invalidate(true);
        sheet->FixResizedLayer(box);
        box->Update();
        FModel.SaveChanges();
        SheetChanged();
    });
}

// ---------------------------------------------------------------------------------------------------------
// Photo backgrounds

TFrameBox* TBackgroundCommands::SetImageBackgroundFile(const QString& AFileName, int ARotation) {
    // The resolved path also becomes the layer's name. EnhanceablePhotoBox later checks that name
    // as a file, so enhancement works only while the path stays valid.
    const QString file = Resolve(AFileName, 0);
    if (file.isEmpty() || Locked()) {
        return nullptr;
    }
    TFrameBox* box = nullptr;
    UnderLock([&] {
        FModel.Edit([&] {
            TFileStream stream(file, fmOpenRead | fmShareDenyWrite);
            box = SetImageBackground(file, stream, ARotation);
            // A reused box may still carry an earlier enhancement request. Setting it to 0 keeps
            // Enhance, which acts on 3, from reading the photo again.
            if (box != nullptr) {
                box->SetRequestImageEnhancement(0);
            }
        });
    });
    return box;
}

// Expects the stream to stand at the start of the picture. Decodes it, places the box at index 0,
// turns or resizes the sheet where product and paper call for it, and fits the box last. Returns
// nullptr if the background is locked or the picture cannot be decoded.
TFrameBox* TBackgroundCommands::SetImageBackground(const QString& AName, TStream& AStream, int ARotation) {
    if (Locked()) {
        return nullptr;
    }
    TSheet* sheet = FModel.Sheet();
    const int oldWidth = sheet->Width();
    const int oldHeight = sheet->Height();
    TFrameBox* result = nullptr;
    bool sizeChanged = false;
    UnderLock([&] {
        FModel.Edit([&] {
            // The picture is decoded before anything changes: a file that does not decode leaves the old
            // background as it was.
            const int64_t start = AStream.Position();
            int32_t type = 0;
            int pictureWidth = 0;
            int pictureHeight = 0;
            const bool header = PictureSizeFromStream(AStream, type, pictureWidth, pictureHeight);
            // Reading the header moved the stream. The saved position is used rather than 0,
            // because the picture need not begin at the start of the stream.
            AStream.SetPosition(start);
            TLayer* old = sheet->GetBackground();
            auto* box = dynamic_cast<TFrameBox*>(old);
            // A new box stays outside the sheet until its picture is loaded, while an existing
            // photo background loads into itself.
            const bool fresh = box == nullptr;
            if (fresh) {
                box = TAlbumObject::Create<TFrameBox>(FModel.Project());
            }
            if (!header || !box->LoadFromStream(AStream)) {
                // Only the box created here is freed; a reused one still belongs to the sheet.
                if (fresh) {
                    TAlbumObject::Free(box);
                }
                Message(QStringLiteral("No se puede leer la imagen %1").arg(QFileInfo(AName).fileName()));
                return;
            }
            if (fresh) {
                RemoveBackground(old);
                sheet->Layers()->Insert(0, box);
            }
            result = box;
            // A single photo on a print or a one-page poster turns the sheet to the photo's orientation.
            TProduct* product = FModel.Product();
            TAlbum* album = FModel.Album();
            // Either the product carries the prints flag, or the album has one page and its limits
            // allow no other number.
            const bool singlePage =
                (product != nullptr && (product->Flags() & kPrintsFlag) != 0) ||
                (album->NumberOfPages() == 1 && album->NumberOfPagesMin() == album->NumberOfPagesMax());
            // Other layers would be laid out for the old orientation, so the sheet turns only when
            // the photo is its sole layer.
            if (sheet->Layers()->Count() == 1 && sheet->CropBox() == sheet->MediaBox() && singlePage) {
                // PictureSizeFromStream gives the size already turned by the EXIF orientation.
                int w = pictureWidth;
                int h = pictureHeight;
                // A quarter turn exchanges the sides: 4000 x 3000 turned by 90 is judged as 3000 x
                // 4000, hence portrait.
                if (ARotation % 180 != 0) {
                    std::swap(w, h);
                }
                if (IsPortrait(w, h) != sheet->Portrait()) {
                    // The cover is not counted, so the sheet at list index 1 behind a cover has
                    // index 0 and OrientationTurn gives it 90.
                    const int index = FModel.Sheets()->IndexOf(sheet) - (album->Cover() != nullptr ? 1 : 0);
                    sheet->Rotate(OrientationTurn(sheet->Rotation(), index));
                }
                box->SetRotation(0);
            }
            // Has to come after the possible turn, because the sheet's boxes are read at this
            // moment.
            box->SetBoundRect(PictureBackgroundBounds(*sheet));
            box->SetFlags(kBackgroundFlags);
            box->SetName(AName);
            box->SetTrim(TRect());
            // Box and frame rotation add up to the requested one: with a box at 90 and ARotation
            // 90 the frame gets 0.
            box->SetFrameRotation(ARotation - box->Rotation());
            box->SetInvalidContent(false);
            // Variable-length papers take the length the photo's proportions give.
            TProductPaperSize* paper = PaperSize ? PaperSize() : nullptr;
            // Only papers with a fill flag above 1 adapt their length. Without a PaperSize
            // callback the sheet keeps its size.
            if (paper != nullptr && paper->ImageFillFlag() > 1 && box->Frame() != nullptr) {
                int pw = box->Frame()->Width();
                int ph = box->Frame()->Height();
                const int total = box->Rotation() + box->FrameRotation();
                if (total % 180 != 0) {
                    std::swap(pw, ph);
                }
                int paperHeight = paper->Height();
                int paperLength = paper->GetWidth(pw, ph);
                // A photo alone on the sheet whose orientation differs from the paper's turns the
                // sheet to 90; otherwise the present rotation is kept.
                const int target = sheet->Layers()->Count() == 1 &&
                                           IsPortrait(paperLength, paperHeight) != IsPortrait(pw, ph)
                                       ? 90
                                       : sheet->Rotation();
                if (target % 180 != 0) {
                    // Width and height are set on the turned sheet, so for a quarter turn length
                    // and height change places.
                    std::swap(paperLength, paperHeight);
                }
                // Rotate takes the difference from the present rotation: from 0 to 90 it is 90,
                // and with nothing to turn it is 0.
                sheet->Rotate(target - sheet->Rotation());
                sheet->SetWidth(paperLength);
                sheet->SetHeight(paperHeight);
                if (sheet->Pages()->Count() > 0) {
                    // The first page has to cover the new sheet size, since it was laid out for
                    // the old one.
                    sheet->Pages()->Get(0)->SetBoundRect(TRect(0, 0, sheet->Width(), sheet->Height()));
                }
                // The whole rotation moves to the frame: the box goes to 0 and the frame takes the
                // former sum, so the photo's total turn stays as it was.
                box->SetRotation(0);
                box->SetFrameRotation(total);
                box->Fit(sheet->BleedBox(), pw, ph, 5);
            }
            sheet->FixResizedLayer(box);
            box->Update();
        });
        // Compared with the size noted at the start, so OnSheetSizeChanged is called only for a
        // real change and after the redraw.
        sizeChanged = sheet->Width() != oldWidth || sheet->Height() != oldHeight;
        SheetChanged();
        if (sizeChanged && OnSheetSizeChanged) {
            OnSheetSizeChanged();
        }
    });
    return result;
}

// Encodes a copy of the bitmap as JPEG in memory, so that it takes the same way as a photo file.
// The caller's bitmap is not touched.
TFrameBox* TBackgroundCommands::SetBitmapBackground(const QString& AName, const TIEBitmap& ABitmap) {
    TIEBitmap copy;
    copy.Assign(ABitmap);
    TImageEnIO io(&copy);
    // The image is tagged with the album's resolution, or 254 if no album is open.
    const int ppi = FModel.Album() ? FModel.Album()->PixelsPerInch() : 254;
    io.Params().DpiX = ppi;
    io.Params().DpiY = ppi;
    io.Params().JPEG_ColorSpace = ioJPEG_YCbCr;
    io.Params().JPEG_Quality = 96;
    io.Params().JPEG_DCTMethod = ioJPEG_ISLOW;
    io.Params().JPEG_CromaSubsampling = ioJPEG_MEDIUM;
    TMemoryStream stream;
    io.SaveToStream(stream, ioJPEG);
    // Saving leaves the position behind the last byte, and SetImageBackground reads from the
    // current position.
    stream.SetPosition(0);
    return SetImageBackground(AName, stream, 0);
}

void TBackgroundCommands::SetStyleBackgroundFile(const QString& AFileName) {
    const QString file = Resolve(AFileName, -1);
    if (file.isEmpty() || Locked()) {
        return;
    }
    UnderLock([&] {
        TSheet* sheet = FModel.Sheet();
        TBackgroundLayer style;
        // The style is drawn over the sheet plus its bleed: a width of 3000 with 30 of bleed on
        // each side runs from -30 to 3030.
        style.SetLeft(-sheet->BleedLeft());
        style.SetTop(-sheet->BleedTop());
        style.SetRight(sheet->Width() + sheet->BleedRight());
        style.SetBottom(sheet->Height() + sheet->BleedBottom());
        style.LoadStyle(file);
        // A style that yields no bitmap leaves the present background alone.
        if (TIEBitmap* bitmap = style.Bitmap()) {
            SetBitmapBackground(AFileName, *bitmap);
        }
    });
}

// ---------------------------------------------------------------------------------------------------------
// Photo-box commands

TFrameBox* TBackgroundCommands::ConvertTextBoxToPhotoBox(TRTFBox* ATextBox) {
    if (ATextBox == nullptr || ATextBox->Locked() || !FModel.Project()) {
        return nullptr;
    }
    // Without a callback to ask, the answer counts as no and the text box stays.
    if (!AskConvertTextBox || !AskConvertTextBox()) {
        return nullptr;
    }
    TSheet* sheet = ATextBox->Parent();
    if (sheet == nullptr) {
        return nullptr;
    }
    // The text box is freed below, so it must first stop being the current layer of model and
    // canvas; the clipboard entries are blanked for the same reason.
    if (FModel.Layer() == ATextBox) {
        FModel.SetLayer(nullptr);
        if (FModel.Canvas) {
            FModel.Canvas->SetCurrentLayer(nullptr);
        }
    }
    auto* box = TAlbumObject::Create<TFrameBox>(FModel.Project());
    try {
        // The position has to be copied while the text box still exists.
        box->SetBoundRect(ATextBox->BoundRect());
        for (TLayer*& entry : FModel.Clipboard()) {
            if (entry == ATextBox) {
                entry = nullptr;
            }
        }
        sheet->Layers()->Extract(ATextBox);
        TAlbumObject::Free(ATextBox);
        box->Update();
        sheet->Layers()->Add(box);
    } catch (...) {
        // The exception may come before or after the new box joined the sheet. It is taken out of
        // the list first if needed, so that the list keeps no pointer to a freed box.
        if (sheet->Layers()->IndexOf(box) >= 0) {
            sheet->Layers()->Extract(box);
        }
        TAlbumObject::Free(box);
        throw;
    }
    return box;
}

// Returns the current layer only if it is a photo box with valid content, a loaded frame and a
// name that is an existing file; Enhance does nothing on nullptr.
TFrameBox* TBackgroundCommands::EnhanceablePhotoBox() {
    auto* box = dynamic_cast<TFrameBox*>(FModel.Layer());
    if (box == nullptr || box->InvalidContent() || box->Frame() == nullptr) {
        return nullptr;
    }
    // The name comes from the project file: only an existing regular file is read.
    const QFileInfo file(box->Name());
    return file.isFile() ? box : nullptr;
}

void TBackgroundCommands::Enhance(bool ARereadPhoto) {
    TFrameBox* box = EnhanceablePhotoBox();
    if (box == nullptr) {
        return;
    }
    UnderLock([&] {
        FModel.SaveChanges();
        // Only a request value of 3 reads the file again, and it then drops to 1, so calling the
        // command a second time does not repeat the reading.
        if (ARereadPhoto && box->RequestImageEnhancement() == 3) {
            TLayerImage* photo = box->Frame();
            FModel.Project()->SetImageStream(photo, box->Name(), FindFileFormat(box->Name()));
            box->SetRequestImageEnhancement(1);
            // Read again from the bytes just stored.
            FModel.Project()->FreeResources(photo);
            box->Invalidate(true);
        }
        // Runs with or without reading the photo again, so both commands end in a fresh rendering.
        InvalidateFrameRender();
        FModel.SaveChanges();
        if (OnControlsChanged) {
            OnControlsChanged();
        }
        SheetChanged();
    });
}

void TBackgroundCommands::RequestImageEnhancement() {
    Enhance(true);
}

void TBackgroundCommands::AutoImageEnhancement() {
    Enhance(false);
}

// Writes the stored image bytes unchanged into the temporary folder and returns the path. An empty
// result means there was nothing to export; a file that cannot be written raises an exception.
QString TBackgroundCommands::ExportFrame() {
    auto* box = dynamic_cast<TFrameBox*>(FModel.Layer());
    if (box == nullptr || box->Frame() == nullptr || TemporaryFolder.isEmpty()) {
        return QString();
    }
    // The layer's name comes from the project file: only its base name is used, inside the folder.
    const QString name = ExportFrameBaseName(box->Name());
    if (name.isEmpty()) {
        return QString();
    }
    std::unique_ptr<TMemoryStream> bytes = FModel.Project()->GetImageStream(box->Frame());
    if (!bytes) {
        return QString();
    }
    QDir().mkpath(TemporaryFolder);
    const QString target = QDir(TemporaryFolder).filePath(name);
    const QFileInfo existing(target);
    // A folder or a link under that name is refused, whereas an ordinary file is overwritten.
    if (existing.exists() && (!existing.isFile() || existing.isSymLink())) {
        throw Exception(QStringLiteral("No se puede escribir %1").arg(target));
    }
    QFile file(target);
    // write returns the number of bytes written, so an incomplete write is treated as a failure as
    // well.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(bytes->Memory()), bytes->Size()) != bytes->Size()) {
        throw Exception(QStringLiteral("No se puede escribir %1").arg(target));
    }
    return target;
}

void TBackgroundCommands::ResizePhotoBox(int ADelta) {
    auto* box = dynamic_cast<TFrameBox*>(FModel.Layer());
    if (box == nullptr) {
        return;
    }
    int w = 0;
    int h = 0;
    // Without a loaded photo both sizes stay 0 and GrownPhotoBox falls back to 4:3.
    if (TLayerImage* photo = box->Frame()) {
        w = photo->Width();
        h = photo->Height();
    }
    FModel.Edit([&] { box->SetBoundRect(GrownPhotoBox(box->BoundRect(), w, h, box->Rotation(), ADelta)); });
}

void TBackgroundCommands::FillTrim() {
    FModel.ProcessSelectedLayers([](TLayer* ALayer) {
        // Selected layers of other kinds are passed over.
        if (auto* box = dynamic_cast<TFrameBox*>(ALayer)) {
            box->DoFillTrim();
        }
    });
}

}  // namespace brv
