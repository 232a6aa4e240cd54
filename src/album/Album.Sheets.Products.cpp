// What the customer's product choices do to a sheet: the paper size, the canvas frame, the product colour
// and mask, and the border marks. The pictures they place are product mask boxes, locked, visible and with
// flag bit 8, so that the sheet's fixes leave them alone and the crop box grows to hold them.
#include "album/Album.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ProductMaskBox.h"
#include "catalog/Products.Masks.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "rtl/Math.h"

#include <algorithm>
#include <cmath>

namespace brv {

namespace {

// These names are how a later call finds the layer that an earlier one placed, so changing one
// would leave layers placed under the former name unrecognised. The canvas frame is matched by
// name together with lyMask; the product mask is matched by name alone in SetProductMask.
const QString kCanvasFrameName = QStringLiteral("%CANVASFRAME%");
const QString kProductMaskName = QStringLiteral("%PRODUCTMASK%");
constexpr TLayerFlags kDecorationFlags = 290;  // Locked, Visible, bit 8
constexpr TLayerFlags kBorderMarkFlags = 418;  // the same and StayOnTop

// A null file is passed on as an empty path, so CreateBitmapFromFile decides what happens then.
std::unique_ptr<TIEBitmap> LoadPicture(TFileResource* AFile) {
    return CreateBitmapFromFile(AFile != nullptr ? AFile->FileName() : QString());
}

// Opaque pictures lie below the other layers, pictures with transparency above them.
void PlaceDecoration(TLayer& ALayer, const TIEBitmap& APicture) {
    const bool transparent = APicture.HasAlphaChannel();
    ALayer.SetStayOnTop(transparent);
    ALayer.SetStayOnBottom(!transparent);
}

}  // namespace

// Takes a list collected beforehand, because extracting while walking Layers() would change the
// list under the loop. Each layer leaves the list before it is freed, so the list never holds a
// dead pointer.
void TSheet::FreeLayers(const std::vector<TLayer*>& ALayers) {
    TLayerList* layers = Layers();
    for (TLayer* layer : ALayers) {
        layers->Extract(layer);
        TAlbumObject::Free(layer);
    }
}

// Fits the sheet to a paper size and lets the background photo decide the orientation: a portrait
// photo turns the paper by 90 degrees. Without a photo the present rotation is kept. ABleed is in
// tenths of a millimetre (254 to the inch), so 30 at 300 ppi gives 35 pixels.
void TSheet::SetPaperSize(TProductPaperSize& AValue, int ABleed) {
    int w = AValue.Width();
    int h = AValue.Height();
    const int ppi = AValue.PixelsPerInch();
    const int bleed = MulDiv(ABleed, ppi, 254);
    int turn = 0;
    int photoTurn = 0;
    auto* background = dynamic_cast<TFrameBox*>(GetBackground());
    if (background != nullptr && background->Frame() != nullptr) {
        int iw = background->Frame()->Width();
        int ih = background->Frame()->Height();
        photoTurn = NormalizeAngle(background->Rotation() + background->FrameRotation());
        // The photo is judged as it is seen: 3000 x 2000 turned by 90 counts as 2000 x 3000, hence
        // portrait, and the paper's width and height are swapped below.
        if (photoTurn % 180 != 0) {
            std::swap(iw, ih);
        }
        // For these fill flags the paper width follows from the photo's proportions. This comes
        // before the swap at the quarter turn, while w still means the paper's own width.
        if (AValue.ImageFillFlag() > 1) {
            w = TruncToEven(AValue.GetWidth(iw, ih));
        }
        if (IsPortrait(iw, ih)) {
            turn = 90;
        }
    } else {
        turn = Rotation();
    }
    if (IsRotated90(turn)) {
        std::swap(w, h);
    }
    // Only the difference is turned. The old size is read after this step, so the growth applied
    // to the masks below is measured on the sheet as already turned.
    Rotate(turn - Rotation());
    const int oldWidth = Width();
    const int oldHeight = Height();
    // The fields are written directly from here on, so the sheet must be loaded first and the
    // store told afterwards.
    LoadResources();
    FWidth = w;
    FHeight = h;
    FPixelsPerInch = ppi;
    FImageFillFlag = AValue.ImageFillFlag();
    FPrintAspectRatioPAR = AValue.PrintAspectRatioPAR();
    FBleedLeft = FBleedTop = FBleedRight = FBleedBottom = bleed;
    StorageInvalidate();
    ClearWorkingBoxes();
    if (TPageList* pages = Pages(); pages != nullptr && pages->Count() > 0) {
        pages->First()->SetBoundRect(TRect(0, 0, w, h));
    }
    for (TLayer* layer : *Layers()) {
        if (layer == nullptr) {
            continue;
        }
        // Left and top stay, while right and bottom move by the sheet's growth, which keeps any
        // overhang. When the width goes from 2000 to 2400, a mask from -50 to 2050 becomes -50 to
        // 2450.
        if (dynamic_cast<TProductMaskBox*>(layer) != nullptr) {
            const TRect r = layer->BoundRect();
            layer->SetBoundRect(TRect(r.Left, r.Top, r.Right + w - oldWidth, r.Bottom + h - oldHeight));
        } else if (layer->Background()) {
            auto* photo = dynamic_cast<TFrameBox*>(layer);
            if (photo != nullptr && photo->Frame() != nullptr) {
                // photoTurn is the sum of both rotations taken before the sheet was turned. If the
                // layer's own rotation went from 0 to 90 and the sum was 90, the frame rotation
                // becomes 0.
                photo->SetFrameRotation(photoTurn - photo->Rotation());  // the photo keeps its orientation
            }
            layer->SetBoundRect(BleedBox());
            FixResizedLayer(layer);
            layer->Update();
        }
    }
    RefreshThumbnail();
}

// Replaces the canvas frame and sets all four bleeds from it. Null removes the frame and sets the
// bleeds to 0. Frame boxes are refitted last, once the new bleeds and the new frame are in place.
void TSheet::SetCanvasFrame(TProductCanvasFrame* AValue) {
    FMediaBox = MediaBox();
    // The picture is read before anything changes: a missing file leaves the sheet as it was.
    std::unique_ptr<TIEBitmap> picture;
    if (AValue != nullptr && AValue->Bitmap() != nullptr) {
        picture = LoadPicture(AValue->Bitmap());
    }
    // The earlier frame goes; the sheet's other decorations (the product mask) stay.
    TLayerList* layers = Layers();
    for (TLayer* layer : *layers) {
        if (layer != nullptr && (layer->Flags() & lyMask) != 0 && layer->Name() == kCanvasFrameName) {
            // FreeLayers changes the list being walked, so the loop must end at once; one frame at
            // most is removed per call.
            FreeLayers({layer});
            break;
        }
    }
    LoadResources();
    const int b = AValue != nullptr ? MulDiv(AValue->Bleed(), PixelsPerInch(), 254) : 0;
    FBleedLeft = FBleedTop = FBleedRight = FBleedBottom = b;
    StorageInvalidate();
    ClearWorkingBoxes();
    if (picture) {
        auto* frame = Create<TProductMaskBox>(FOwner);
        try {
            frame->SetName(kCanvasFrameName);
            const int pad = MulDiv(AValue->Padding(), PixelsPerInch(), 254);
            TRect r = MediaBox();
            r.Inflate(pad, pad);
            frame->SetBoundRect(r);
            frame->SetFlags(kDecorationFlags);
            // Unlike PlaceDecoration, an alpha plane that is full counts as opaque here. The
            // question is put to the picture as read, because scaling below marks its alpha as not
            // full.
            if (!picture->HasAlphaChannel() || picture->AlphaChannel()->Full()) {
                frame->SetStayOnBottom(true);
            } else {
                frame->SetStayOnTop(true);
            }
            frame->SetParent(this);
            frame->FixResizeLayer();
            // The picture is scaled so that its two opposite borders together measure twice the
            // wanted margin. With m = 100, side margins of 50 and 50 and a width of 1000, the new
            // width is 1000 * 200 / 100 = 2000. Width and height are scaled independently, and a
            // margin of 0 skips the scaling.
            const int m = MulDiv(AValue->Margin(), PixelsPerInch(), 254);
            const TRect& margins = AValue->BitmapMargins();
            const int across = margins.Left + margins.Right;
            const int down = margins.Top + margins.Bottom;
            // Frame pictures with no border part stay as they are: there is nothing to scale them by.
            if (margins != TRect(m, m, m, m) && across > 0 && down > 0) {
                const int rw = MulDiv(picture->Width(), 2 * m, across);
                const int rh = MulDiv(picture->Height(), 2 * m, down);
                if (rw > 0 && rh > 0) {
                    TIEBitmap resampled(rw, rh, picture->PixelFormat());
                    ResampleBitmap(*picture, resampled, rfLanczos3);
                    if (picture->HasAlphaChannel()) {
                        auto alpha = std::make_unique<TIEBitmap>(rw, rh, ie8g);
                        ResampleBitmap(*picture->AlphaChannel(), *alpha, rfLanczos3);
                        alpha->SetFull(false);
                        resampled.ReplaceAlphaChannel(std::move(alpha));
                    }
                    // The scaled pixels go back into the same picture object, so the Assign below
                    // serves both cases. The alpha plane is handed over separately.
                    picture->FreeImage();
                    picture->RemoveAlphaChannel();
                    picture->MovePixelsFrom(resampled);
                    if (resampled.HasAlphaChannel()) {
                        picture->ReplaceAlphaChannel(resampled.DetachAlphaChannel());
                    }
                }
            }
            frame->Assign(*picture);
            frame->SetBitmapMargins(TRect(m, m, m, m));
            layers->Add(frame);
        } catch (...) {
            // The frame may or may not have reached the list when something throws, so it is
            // extracted before it is freed.
            layers->Extract(frame);
            TAlbumObject::Free(frame);
            throw;
        }
    }
    picture.reset();
    for (TLayer* layer : *layers) {
        if (dynamic_cast<TFrameBox*>(layer) != nullptr && FixResizedLayer(layer)) {
            layer->Update();
        }
    }
}

// A colour with its own picture wins; otherwise the album's mask for the colour's ID is used, with
// ID 0 for a null colour. If neither yields a picture and a non-empty rectangle, the old masks are
// removed and nothing is placed.
void TSheet::SetProductColor(TProductColor* AValue) {
    TFileResource* file = nullptr;
    TRect mr;
    if (AValue != nullptr && AValue->Bitmap() != nullptr) {
        file = AValue->Bitmap();
        mr = AValue->MediaBox();
    } else if (auto* album = dynamic_cast<TAlbum*>(Parent())) {
        if (TProductMask* mask = album->MatchingProductMask(AValue != nullptr ? AValue->ID() : 0)) {
            file = mask->Bitmap();
            mr = mask->MediaBox();
        }
    }
    std::vector<TLayer*> old;
    for (TLayer* layer : *Layers()) {
        // Wider than the search in SetProductMask: layers flagged lyMask go as well, whatever
        // their name.
        if (layer != nullptr && (layer->Name() == kProductMaskName || (layer->Flags() & lyMask) != 0)) {
            old.push_back(layer);
        }
    }
    if (file == nullptr || mr.IsEmpty()) {
        FreeLayers(old);
        return;
    }
    FMediaBox = MediaBox();
    // The new picture is read before the old mask goes: a file that cannot be read leaves the sheet as it
    // was.
    std::unique_ptr<TIEBitmap> picture = LoadPicture(file);
    FreeLayers(old);

    const int rotation = Rotation();
    double s, c;
    AngleSinCos(rotation, true, s, c);
    const auto fs = static_cast<float>(s);
    const auto fc = static_cast<float>(c);
    const auto turnX = [&](float x, float y) { return x * fc - y * fs; };
    const auto turnY = [&](float x, float y) { return x * fs + y * fc; };
    // Two opposite corners describe the turned rectangle only for quarter turns. With s = 1 and c
    // = 0, (100, 50)-(1100, 850) becomes (-50, 100)-(-850, 1100); the swaps restore the order,
    // giving 800 x 1000.
    float left = turnX(mr.Left, mr.Top), top = turnY(mr.Left, mr.Top);
    float right = turnX(mr.Right, mr.Bottom), bottom = turnY(mr.Right, mr.Bottom);
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    const float mrWidth = right - left;
    const float mrHeight = bottom - top;

    auto* layer = Create<TProductMaskBox>(FOwner);
    try {
        layer->SetName(kProductMaskName);
        layer->SetFlags(kDecorationFlags);
        PlaceDecoration(*layer, *picture);
        const TRect media = MediaBox();
        // The mask's media rectangle is fitted into the sheet's, and the whole picture is scaled
        // alike. Unturned, (100, 50)-(1100, 850) on a 2000 x 1200 sheet would need height 1600, so
        // it becomes 1500 x 1200 at factor 1.5. The picture then starts at (-150, -75), which puts
        // its point (100, 50) on the sheet's corner.
        int w = media.Width();
        int h = static_cast<int>(Round(w * mrHeight / mrWidth));
        if (media.Height() < h) {
            h = media.Height();
            w = static_cast<int>(Round(h * mrWidth / mrHeight));
        }
        const float fx = w / mrWidth;
        const float fy = h / mrHeight;
        const int l = static_cast<int>(Round(-left * fx));
        const int t = static_cast<int>(Round(-top * fy));
        layer->SetBoundRect(TRect(l, t, l + static_cast<int>(Round(picture->Width() * fx)),
                                  t + static_cast<int>(Round(picture->Height() * fy))));
        if (rotation != 0) {
            // The picture is turned here once; the layer is then left unturned so that drawing does not
            // turn it a second time.
            std::unique_ptr<TIEBitmap> alpha =
                picture->HasAlphaChannel() ? picture->DetachAlphaChannel() : nullptr;
            RotateBitmapPlain(*picture, rotation, AlphaColorToColor(0xFF000000));
            if (alpha) {
                // The alpha plane is turned by the same angle as the colour so that both still
                // match when they are joined again.
                RotateBitmapPlain(*alpha, rotation, 0);
                alpha->SetFull(false);
                picture->ReplaceAlphaChannel(std::move(alpha));
            }
        }
        layer->Assign(*picture);
        layer->SetRotation(0);
        layer->Invalidate(true);
        Layers()->Add(layer);
    } catch (...) {
        Layers()->Extract(layer);
        TAlbumObject::Free(layer);
        throw;
    }
}

// Uses the album's current colour. Without an album or a matching mask nothing changes, and a mask
// already on the sheet stays.
void TSheet::AppendMask() {
    if (auto* album = dynamic_cast<TAlbum*>(Parent())) {
        if (TProductMask* mask = album->MatchingProductMask(album->ColorID())) {
            SetProductMask(*mask);
        }
    }
}

// Places a mask by the same fit as SetProductColor, but against the sheet's Width and Height, in
// integers and without turning. The picture is read before the old mask is freed, and layers with
// other names stay.
void TSheet::SetProductMask(TProductMask& AValue) {
    const TRect mb = AValue.MediaBox();
    // A mask without its sheet rectangle cannot be placed.
    if (mb.IsEmpty()) {
        return;
    }
    std::unique_ptr<TIEBitmap> picture = LoadPicture(AValue.Bitmap());
    std::vector<TLayer*> old;
    for (TLayer* layer : *Layers()) {
        if (layer != nullptr && layer->Name() == kProductMaskName) {
            old.push_back(layer);
        }
    }
    FreeLayers(old);
    int w = Width();
    int h = MulDiv(w, mb.Height(), mb.Width());
    if (Height() < h) {
        h = Height();
        w = MulDiv(h, mb.Width(), mb.Height());
    }
    // On a 3000 x 3000 sheet, (100, 50)-(1100, 850) gives w = 3000 and h = 2400, so the picture
    // starts at (-300, -150) and one 1200 wide ends at 3300.
    const int l = MulDiv(-mb.Left, w, mb.Width());
    const int t = MulDiv(-mb.Top, h, mb.Height());
    auto* layer = Create<TProductMaskBox>(FOwner);
    try {
        layer->Assign(*picture);
        layer->SetName(kProductMaskName);
        layer->SetBoundRect(TRect(l, t, l + MulDiv(picture->Width(), w, mb.Width()),
                                  t + MulDiv(picture->Height(), h, mb.Height())));
        layer->SetAlphaColor(AlphaColor());
        layer->SetFlags(kDecorationFlags);
        PlaceDecoration(*layer, *picture);
        Layers()->Add(layer);
        layer->Invalidate(true);
    } catch (...) {
        Layers()->Extract(layer);
        TAlbumObject::Free(layer);
        throw;
    }
}

// Lays a ring of marks along the sheet's border. Every TProductMaskBox on the sheet, whatever its
// name, is taken as spare: it is reused as a mark or freed at the end.
void TSheet::xx() {
    std::vector<TLayer*> spare;
    for (TLayer* layer : *Layers()) {
        if (dynamic_cast<TProductMaskBox*>(layer) != nullptr) {
            spare.push_back(layer);
        }
    }
    const int ppi = PixelsPerInch();
    // Counts steps of 50 cm. Rounding to whole centimetres first keeps a sheet a fraction short
    // from losing a step: 11811 pixels at 300 ppi are 99.9998 cm, rounded to 100, so 2 steps.
    const int cols = static_cast<int>(Round(double(Width() * 254) / ppi / 100)) / 50;
    const int rows = static_cast<int>(Round(double(Height() * 254) / ppi / 100)) / 50;
    TRect frame = MediaBox();
    // The marks are centred on a rectangle 15 mm inside the media box and are 10 mm wide: 177 and
    // 118 pixels at 300 ppi.
    const int inset = MulDiv(150, ppi, 254);
    frame.Inflate(-inset, -inset);
    const int size = MulDiv(100, ppi, 254);
    TFileResource* file = GetFileResource(52618);
    std::unique_ptr<TIEBitmap> picture = LoadPicture(file);
    size_t reused = 0;
    for (int j = 0; j <= rows; ++j) {
        for (int k = 0; k <= cols; ++k) {
            // Inner grid points are skipped. With 2 columns and 3 rows of steps, 10 of the 12
            // points get a mark.
            if (j != 0 && j != rows && k != 0 && k != cols) {
                continue;
            }
            const int x = MulDiv(frame.Width(), k, cols) + frame.Left - size / 2;
            const int y = MulDiv(frame.Height(), j, rows) + frame.Top - size / 2;
            TProductMaskBox* mark;
            if (reused < spare.size()) {
                mark = static_cast<TProductMaskBox*>(spare[reused++]);
                // Taken out first so that the Add below does not enter the same layer twice.
                Layers()->Extract(mark);
            } else {
                mark = Create<TProductMaskBox>(FOwner);
            }
            mark->SetBoundRect(TRect(x, y, x + size, y + size));
            mark->SetWidth(size);
            mark->SetHeight(size);
            // A reused layer may still carry a rotation and bitmap margins from its former role.
            mark->SetRotation(0);
            mark->SetFlags(kBorderMarkFlags);
            mark->SetBitmapMargins(TRect());
            mark->Assign(*picture);
            Layers()->Add(mark);
        }
    }
    picture.reset();
    // With 12 spare layers and 10 marks, the last 2 are freed here.
    FreeLayers(std::vector<TLayer*>(spare.begin() + static_cast<ptrdiff_t>(reused), spare.end()));
}

}  // namespace brv
