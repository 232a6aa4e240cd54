#include "dialogs/LayerEditor.Model.h"

#include <algorithm>
#include <cmath>

#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEEffects.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"

namespace brv {

namespace {

// The text of the border-width entry that means no border.
constexpr int kTextNoBorder = 6891;

// The source keeps its own format; only the copy is converted. The effects read rows as 24-bit
// pixels, so the working pictures are made through here.
std::unique_ptr<TIEBitmap> RGBCopy(const TIEBitmap& ASource) {
    auto copy = std::make_unique<TIEBitmap>();
    copy->Assign(ASource);
    if (copy->PixelFormat() != ie24RGB) {
        copy->SetPixelFormat(ie24RGB);
    }
    return copy;
}

// Sine and cosine of an angle in degrees, the radians taken in single precision.
void AngleCosSin(int AAngle, double& c, double& s) {
    const double radians = DegToRadF(AAngle);
    c = std::cos(radians);
    s = std::sin(radians);
}

int RoundInt(double AValue) {
    return static_cast<int>(Round(AValue));
}

// Shared by the preview and by PhotoAsItStands, so that the framing view and the other panels show
// the same colours.
void SetColorCorrections(TFrameRender& ARender, const TColorValues& AColors) {
    ARender.SetRed(AColors.Red);
    ARender.SetGreen(AColors.Green);
    ARender.SetBlue(AColors.Blue);
    ARender.SetContrast(AColors.Contrast);
    ARender.SetSaturation(AColors.Saturation);
    ARender.SetMonocrome(AColors.Monocrome);
    ARender.SetNegative(AColors.Negative);
}

}  // namespace

TLayerEditorModel::TLayerEditorModel() : FReceiver(std::make_unique<QObject>()) {
    FFrameRender.SetImageFillFlag(1);
}

TLayerEditorModel::~TLayerEditorModel() {
    // Pending deliveries go with the receiver; then every thread is stopped and awaited before the
    // pictures and parameters it was given a copy of, and the handlers it calls, go.
    FReceiver.reset();
    // Every thread is told to stop before the first one is awaited, so they wind down side by
    // side. Clearing the list then runs each thread's destructor, which waits for it.
    for (auto& thread : FThreads) {
        thread->Terminate();
    }
    FThreads.clear();
    FFrameRender.SetFrame(nullptr);
}

// ---- The caller's values

void TLayerEditorModel::SetRotation(int AValue) {
    if (AValue != FRotation) {
        FRotation = AValue;
        UpdatePreview();
    }
}

// The caller's picture is kept by pointer, not owned: it must outlive its use here, and Bitmap()
// writes into it. The running computation is dropped first, so that a result made from the
// previous picture no longer matches the generation.
void TLayerEditorModel::SetBitmap(TIEBitmap* AValue) {
    DropComputation();
    FBitmap = AValue;
    if (AValue != nullptr && !AValue->IsEmpty()) {
        FBmpBuffer1 = RGBCopy(*AValue);
        // With no effect on, the full-resolution result is simply the working copy, so the preview
        // has a buffer at once and no thread is needed.
        FHighBuffer = RGBCopy(*FBmpBuffer1);
    } else {
        FBmpBuffer1.reset();
        FHighBuffer.reset();
    }
    FLowBuffer.reset();
    FBuffer = FHighBuffer.get();
    BufferChanged();
    // Comes after the new working copy is in place, because the light is centred from its size.
    ResetEdits();
    UpdatePreview();
}

// Writes the edited pixels into the caller's picture, but only when a flip, a red-eye correction
// or an effect has changed them; trim, colours, border and rotation are not drawn in. The source
// is the working copy or its computed result, never FBitmap itself, so a second call does not
// apply the effects twice.
TIEBitmap* TLayerEditorModel::Bitmap() {
    const bool changed = FModified || FFlip != 0 || FEffects.AnyActive();
    if (!changed || FBitmap == nullptr || FBmpBuffer1 == nullptr) {
        FModified = false;
        return FBitmap;
    }
    if (FHighBuffer != nullptr) {
        FBitmap->Assign(*FHighBuffer);
    } else {
        // No full-resolution result yet: the effects are computed here. The trim is kept with pop art too:
        // the user framed the mosaic he saw.
        FBitmap->Assign(*FBmpBuffer1);
        ApplyEffects(*FBitmap, FEffects);
    }
    FModified = true;
    return FBitmap;
}

void TLayerEditorModel::SetBorderSizes(const QString& AValue) {
    FBorderSizes = AValue;
    FBorderEntries.clear();
    for (const QString& item : AValue.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int value = 0;
        if (!TryStrToInt(item.trimmed(), value)) {
            WriteLog(QStringLiteral("TLayerEditorDlg: border width '%1' is not a number; left out").arg(item),
                     1);
            continue;
        }
        FBorderEntries.push_back({value, BorderEntryText(value)});
    }
    // Widths in the list are tenths of a millimetre, FBorder is in pixels, and 254 tenths make an
    // inch. At 300 pixels per inch the entry 50 (5 mm) becomes 59 pixels, and 59 * 254 / 300
    // rounds back to 50, so the entry is found again. Without a match the index stays -1.
    FBorderIndex = -1;
    for (size_t i = 0; i < FBorderEntries.size(); ++i) {
        if (FBorderEntries[i].Value == MulDiv(FBorder, 254, FLogPixelsX)) {
            FBorderIndex = static_cast<int>(i);
            break;
        }
    }
    RefreshControls();
}

// The value is in tenths of a millimetre: 50 gives "5 mm", 25 gives "2.5 mm", and zero or less
// gives the text for no border.
QString TLayerEditorModel::BorderEntryText(int AValue) {
    if (AValue <= 0) {
        return GetResourceString(kTextNoBorder);
    }
    if (AValue % 10 == 0) {
        return Format(QStringLiteral("%d mm"), {AValue / 10});
    }
    return Format(QStringLiteral("%.1f mm"), {AValue / 10.0});
}

void TLayerEditorModel::SetBorder(int AValue) {
    FBorder = AValue;
    const int tenths = MulDiv(FBorder, 254, FLogPixelsX);
    for (size_t i = 0; i < FBorderEntries.size(); ++i) {
        if (FBorderEntries[i].Value == tenths) {
            FBorderIndex = static_cast<int>(i);
            break;
        }
    }
    Changed();
}

// An index of 0 or less means no border whatever value the first entry holds, so the list is
// expected to begin with that entry. An index past the end changes nothing. Only the preview is
// redrawn; OnRefresh is not raised.
void TLayerEditorModel::SelectBorderEntry(int AIndex) {
    if (AIndex >= static_cast<int>(FBorderEntries.size())) {
        return;
    }
    FBorderIndex = AIndex;
    FBorder = AIndex <= 0 ? 0 : MulDiv(FBorderEntries[AIndex].Value, FLogPixelsX, 254);
    UpdatePreview();
}

void TLayerEditorModel::SetBorderAlphaColor(TAlphaColor AValue) {
    FFrameRender.SetAlphaColor(AValue);
    Changed();
}

void TLayerEditorModel::SetImageFillFlag(int AValue) {
    FImageFillFlag = AValue;
    Changed();
}

void TLayerEditorModel::SetTrim(const TRect& AValue) {
    FTrim = AValue;
    Changed();
}

void TLayerEditorModel::SetAutoRotate(bool AValue) {
    FAutoRotate = AValue;
    Changed();
}

void TLayerEditorModel::SetFrameRotation(int AValue) {
    if (AValue == FFrameRotation) {
        return;
    }
    // The remainder of a negative number is negative in C++, hence the added turn: -90 becomes 270
    // and 450 becomes 90. The flips rely on the angle lying in 0 to 359.
    FFrameRotation = ((AValue % 360) + 360) % 360;
    Changed();
}

void TLayerEditorModel::SetColors(const TColorValues& AValue) {
    FColors = AValue;
    Changed();
}

// Each generated setter stores one field of FColors as given, without limiting it, and then
// refreshes the controls and the preview.
#define BRV_COLOR_SETTER(Name, Type)                 \
    void TLayerEditorModel::Set##Name(Type AValue) { \
        FColors.Name = AValue;                       \
        Changed();                                   \
    }
BRV_COLOR_SETTER(Red, int)
BRV_COLOR_SETTER(Green, int)
BRV_COLOR_SETTER(Blue, int)
BRV_COLOR_SETTER(Contrast, int)
BRV_COLOR_SETTER(Saturation, int)
BRV_COLOR_SETTER(Monocrome, bool)
BRV_COLOR_SETTER(Negative, bool)
#undef BRV_COLOR_SETTER

void TLayerEditorModel::Changed() {
    RefreshControls();
    UpdatePreview();
}

void TLayerEditorModel::RefreshControls() {
    if (OnRefresh) {
        OnRefresh();
    }
}

// ---- Panels and the preview

void TLayerEditorModel::SetPanel(int APanel) {
    if (APanel == FPanel) {
        return;
    }
    FPanel = APanel;
    // The selection belongs to the framing view's picture, so it is cleared on every change of
    // panel. Entering the framing panel computes a new one from FTrim; leaving it frees the aspect
    // ratio again.
    FSelection = TRect();
    RefreshControls();
    if (APanel == lpTrim) {
        ShowTrimSelection();
    } else {
        FSelectionAspect = -1;
        UpdatePreview();
    }
}

// Sizes are held at 1 at least because the previews are fitted into them. Nothing is redrawn here:
// the new size counts from the next preview or effects computation.
void TLayerEditorModel::SetViewSize(int AWidth, int AHeight) {
    FViewWidth = std::max(1, AWidth);
    FViewHeight = std::max(1, AHeight);
}

TIEBitmap* TLayerEditorModel::ViewPicture() {
    return FViewPicture.get();
}

std::unique_ptr<TIEBitmap> TLayerEditorModel::PhotoAsItStands() const {
    // The effects' result when any is on (the full-resolution one, else the reduced one while the thread
    // works), brought to the working copy's size with the colour corrections.
    const bool effects = FEffects.AnyActive() && FBuffer != nullptr;
    // With no effect on, the working copy itself is used, which already carries the flips and the
    // red-eye corrections. The caller must have made sure that it exists.
    TIEBitmap* source = effects ? FBuffer : FBmpBuffer1.get();
    if (FColors == TColorValues() && source->Width() == PhotoWidth() && source->Height() == PhotoHeight()) {
        return RGBCopy(*source);
    }
    // A renderer of its own, so that the frame, size and trim held by FFrameRender are not
    // disturbed.
    TFrameRender render;
    render.SetFrame(source);
    render.SetImageFillFlag(1);
    render.SetWidth(PhotoWidth());
    render.SetHeight(PhotoHeight());
    render.SetResampleFilter(RenderFilter());
    SetColorCorrections(render, FColors);
    render.Paint();
    return RGBCopy(*render.IEBitmap());
}

int TLayerEditorModel::PhotoWidth() const {
    return FBmpBuffer1 != nullptr ? FBmpBuffer1->Width() : 0;
}

int TLayerEditorModel::PhotoHeight() const {
    return FBmpBuffer1 != nullptr ? FBmpBuffer1->Height() : 0;
}

void TLayerEditorModel::PreviewGeometry(int& ALayerWidth, int& ALayerHeight, int& AAngle) const {
    // The box's own rotation snapped to the nearest quarter turn; a box turned by a quarter exchanges its
    // sides.
    const int r = FRotation % 90;
    // The remainder has the sign of FRotation, so both directions are handled. 100 gives r = 10
    // and a quarter of 90; 50 gives r = 50, and 0 is raised to 90; -50 gives -90; exactly 45 stays
    // at 0. A 300 x 200 box turned by 100 is therefore laid out as 200 x 300, and the remaining 10
    // degrees are left out of the preview.
    int quarter = FRotation - r;
    if (r > 45) {
        quarter += 90;
    } else if (r < -45) {
        quarter -= 90;
    }
    AAngle = FFrameRotation + quarter;
    ALayerWidth = std::max(1, FLayerWidth);
    ALayerHeight = std::max(1, FLayerHeight);
    if (((quarter % 180) + 180) % 180 == 90) {
        std::swap(ALayerWidth, ALayerHeight);
    }
}

// The renderer keeps a pointer to its frame, not a picture of its own. This must follow every
// replacement of FBuffer, so that it does not hold on to a freed picture; the empty frame also
// tells RemoveRedEyes to render again first.
void TLayerEditorModel::BufferChanged() {
    FFrameRender.SetFrame(nullptr);
}

void TLayerEditorModel::UpdatePreview() {
    if (FBmpBuffer1 == nullptr || FBuffer == nullptr) {
        return;
    }
    if (FPanel == lpTrim) {
        ShowTrimSelection();
        return;
    }
    if (OnWait) {
        OnWait(true);
    }
    int lw, lh, angle;
    PreviewGeometry(lw, lh, angle);
    int w, h;
    if (FPanel == lpMorphing || FPanel == lpBumpMap || FPanel == lpRedEyes) {
        // At the photo's resolution, so that the effect's detail (or the eyes) shows.
        w = PhotoWidth();
        h = MulDiv(w, lh, lw);
        if (PhotoHeight() < h) {
            h = PhotoHeight();
            w = MulDiv(h, lw, lh);
        }
    } else {
        // The largest size with the box's proportions that fits the view. A 200 x 300 box in an
        // 800 x 600 view first gets 800 x 1200, which is too high, and then 400 x 600.
        w = FViewWidth;
        h = MulDiv(w, lh, lw);
        if (FViewHeight < h) {
            h = FViewHeight;
            w = MulDiv(h, lw, lh);
        }
    }
    w = std::max(1, w);
    h = std::max(1, h);
    // FTrim is in pixels of the working copy, while FBuffer may be the reduced copy. With a photo
    // 4000 wide and a buffer 800 wide, a left edge of 1000 becomes 200. The width ratio serves
    // both axes because the reduced copy keeps the photo's proportions, up to rounding.
    const int bufferWidth = FBuffer->Width();
    const int photoWidth = std::max(1, PhotoWidth());
    TRect trim(MulDiv(FTrim.Left, bufferWidth, photoWidth), MulDiv(FTrim.Top, bufferWidth, photoWidth),
               MulDiv(FTrim.Right, bufferWidth, photoWidth), MulDiv(FTrim.Bottom, bufferWidth, photoWidth));
    FFrameRender.SetFrame(FBuffer);
    FFrameRender.SetImageFillFlag(1);
    FFrameRender.SetWidth(w);
    FFrameRender.SetHeight(h);
    // The border is in box pixels: on the preview it takes its share of the box's width.
    FFrameRender.SetBorder(MulDiv(FBorder, w, lw));
    FFrameRender.SetTrim(trim);
    FFrameRender.SetRotation(angle);
    // The angle has already been worked out by PreviewGeometry, so the renderer must not choose
    // one itself, whatever FAutoRotate holds.
    FFrameRender.SetAutoRotate(false);
    FFrameRender.SetResampleFilter(RenderFilter());
    SetColorCorrections(FFrameRender, FColors);
    FFrameRender.Paint();
    if (TIEBitmap* output = FFrameRender.IEBitmap()) {
        if (FViewPicture == nullptr) {
            FViewPicture = std::make_unique<TIEBitmap>();
        }
        FViewPicture->Assign(*output);
    }
    if (OnPreview) {
        OnPreview();
    }
    if (OnWait) {
        OnWait(false);
    }
}

// ---- Colour panel

void TLayerEditorModel::ColorStep(TColorButton AButton) {
    const TColorStep step = ColorStepOf(AButton);
    FColors.Red += step.Red;
    FColors.Green += step.Green;
    FColors.Blue += step.Blue;
    FColors.Contrast += step.Contrast;
    FColors.Saturation += step.Saturation;
    Changed();
}

void TLayerEditorModel::ColorTrackReleased(TColorRow ARow, int AValue) {
    switch (ARow) {
        case crRed:
        case crGreen:
        case crBlue: {
            int& value = ARow == crRed ? FColors.Red : (ARow == crGreen ? FColors.Green : FColors.Blue);
            if (value == AValue) {
                return;
            }
            value = AValue;
            break;
        }
        case crDensity: {
            // The three channels move by the same amount, which keeps the differences between
            // them: raising the density from 5 to 8 adds 3 to each.
            const int difference = AValue - FColors.Density();
            if (difference == 0) {
                return;
            }
            FColors.Red += difference;
            FColors.Green += difference;
            FColors.Blue += difference;
            break;
        }
        case crContrast:
            FColors.Contrast = AValue;
            break;
        case crSaturation:
            FColors.Saturation = AValue;
            break;
    }
    Changed();
}

// Both directions overwrite the colour values: switching sepia off sets them to zero and does not
// bring back what was set before. Negative is left alone either way.
void TLayerEditorModel::SetSepia(bool AValue) {
    if (AValue) {
        FColors.Red = 32;
        FColors.Green = 10;
        FColors.Blue = -12;
        FColors.Contrast = 0;
        FColors.Saturation = 5;
        FColors.Monocrome = true;
    } else {
        FColors.Red = FColors.Green = FColors.Blue = FColors.Contrast = FColors.Saturation = 0;
        FColors.Monocrome = false;
    }
    Changed();
}

// ---- Rotation panel

void TLayerEditorModel::FlipHorizontal() {
    if (FBmpBuffer1 == nullptr) {
        return;
    }
    // The flag is toggled, so two flips cancel out and Bitmap() sees no change from them.
    FFlip ^= 1;
    const int w = FBmpBuffer1->Width();
    if (!FTrim.IsEmpty()) {
        // The edges swap roles so that left stays the smaller one: in a photo 1000 wide, a trim
        // from 100 to 400 becomes 600 to 900.
        FTrim = TRect(w - FTrim.Right, FTrim.Top, w - FTrim.Left, FTrim.Bottom);
    }
    FBmpBuffer1->Flip(fdHorizontal);
    // Mirroring reverses the sense of a turn, so 30 degrees becomes 330; the remainder keeps 0 at
    // 0.
    FFrameRotation = (360 - FFrameRotation) % 360;
    // Needed even with no effect on: FBuffer is still made from the unflipped photo, and the
    // preview in Changed() would show that.
    UpdateEffects();
    Changed();
}

// Mirrors the trim from top to bottom and uses bit 2 of FFlip. The angle is reversed just as for
// the horizontal flip, since either mirroring turns the sense of rotation round.
void TLayerEditorModel::FlipVertical() {
    if (FBmpBuffer1 == nullptr) {
        return;
    }
    FFlip ^= 2;
    const int h = FBmpBuffer1->Height();
    if (!FTrim.IsEmpty()) {
        FTrim = TRect(FTrim.Left, h - FTrim.Bottom, FTrim.Right, h - FTrim.Top);
    }
    FBmpBuffer1->Flip(fdVertical);
    FFrameRotation = (360 - FFrameRotation) % 360;
    UpdateEffects();
    Changed();
}

// ---- Framing panel

void TLayerEditorModel::SetMatrix(double c, double s, int W, int H, int RW, int RH) {
    // Photo point (x, y) to view point (x c + y s + tx, -x s + y c + ty).
    FMatrix = TMatrix();
    FMatrix.m11 = static_cast<float>(c);
    FMatrix.m12 = static_cast<float>(-s);
    FMatrix.m21 = static_cast<float>(s);
    FMatrix.m22 = static_cast<float>(c);
    // The shift puts the photo's centre on the view's centre. For a 400 x 200 photo turned by 90
    // degrees (c = 0, s = 1) in a 200 x 400 view it is (0, 400): the photo's top-left corner lands
    // at the bottom left, its top-right corner at (0, 0).
    FMatrix.m31 = static_cast<float>(RW / 2.0 - (W / 2.0 * c + H / 2.0 * s));
    FMatrix.m32 = static_cast<float>(RH / 2.0 - (-W / 2.0 * s + H / 2.0 * c));
}

// The matrix is a pure rotation with a shift, so undoing the shift and applying the transposed
// rotation inverts it. It is valid only after SetMatrix, and the result may lie outside the photo.
TPoint TLayerEditorModel::ViewToImage(const QPointF& APoint) const {
    const double x = APoint.x() - FMatrix.m31;
    const double y = APoint.y() - FMatrix.m32;
    const double c = FMatrix.m11;
    const double s = FMatrix.m21;
    return {RoundInt(x * c - y * s), RoundInt(x * s + y * c)};
}

// Builds the framing view from FTrim: the turned photo as the picture, and the box as an upright
// selection on it. FTrim itself is not changed. The turned size and the matrix stored here are
// what SelectionChange, MoveTrim and TrimToSelection work with, so this must have run before them.
void TLayerEditorModel::ShowTrimSelection() {
    if (FBmpBuffer1 == nullptr) {
        return;
    }
    if (OnWait) {
        OnWait(true);
    }
    int lw, lh, angle;
    PreviewGeometry(lw, lh, angle);
    const int W = PhotoWidth();
    const int H = PhotoHeight();
    const TRect t = FTrim.IsEmpty() ? TRect(0, 0, W, H) : FTrim;
    double c, s;
    AngleCosSin(angle, c, s);
    const double ac = std::fabs(c), as = std::fabs(s);
    // The turned box's bounding box, and the part of the trim with its proportions.
    const int bw = std::max(1, RoundInt(lw * ac + lh * as));
    const int bh = std::max(1, RoundInt(lw * as + lh * ac));
    // The full width is tried first: a 1000 x 1000 trim with a bounding box of 200 x 100 gives
    // 1000 x 500. With 100 x 200 the height would be 2000, so it is held at 1000 and the width
    // becomes 500.
    int sw = t.Width();
    int sh = MulDiv(t.Width(), bh, bw);
    if (sh > t.Height()) {
        sh = t.Height();
        sw = MulDiv(t.Height(), bw, bh);
    }
    // Solves selW * ac + selH * as = sw with selH / selW = lh / lw, and the same for the height.
    // For a 300 x 200 box turned by 90 degrees and a part of 1000 x 1500 this gives 1500 x 1000,
    // the box's proportions again.
    const int selW = RoundInt(sw / (ac + as * lh / lw));
    const int selH = RoundInt(sh / (ac + as * lw / lh));
    // The view shows the photo as the steps before the framing left it (colours, effects), turned by the
    // preview's angle on the border colour.
    const TColor border = AlphaColorToColor(FFrameRender.AlphaColor());
    FViewPicture = PhotoAsItStands();
    // Without a border colour, the corners left open by the turn are white.
    const TColor background = border == clNone ? TColor(0xFFFFFF) : border;
    RotateBitmapFast(*FViewPicture, angle, true,
                     TRGB{ColorBlue(background), ColorGreen(background), ColorRed(background)});
    FTurnedWidth = FViewPicture->Width();
    FTurnedHeight = FViewPicture->Height();
    // The offset of the trim's centre from the photo's centre is turned with the photo and then
    // taken from the centre of the turned picture.
    const int dx = (t.Left + t.Right) / 2 - W / 2;
    const int dy = (t.Top + t.Bottom) / 2 - H / 2;
    const int cx = RoundInt(FTurnedWidth / 2 + dx * c + dy * s);
    const int cy = RoundInt(FTurnedHeight / 2 + dy * c - dx * s);
    FSelection = Bounds(cx - selW / 2, cy - selH / 2, selW, selH);
    SetMatrix(c, s, W, H, FTurnedWidth, FTurnedHeight);
    FSelectionAspect = double(lh) / lw;
    if (OnPreview) {
        OnPreview();
    }
    if (OnWait) {
        OnWait(false);
    }
}

// The way back from ShowTrimSelection: takes a rectangle on the turned picture and stores the trim
// it stands for. It neither redraws nor reports anything, so a caller that moves the selection
// itself must raise OnPreview.
void TLayerEditorModel::SelectionChange(const TRect& ASelection) {
    if (FPanel != lpTrim || FBmpBuffer1 == nullptr || ASelection.IsEmpty()) {
        return;
    }
    int lw, lh, angle;
    PreviewGeometry(lw, lh, angle);
    const int W = PhotoWidth();
    const int H = PhotoHeight();
    double c, s;
    // The negated angle turns the selection's size and offset back to the photo's axes.
    AngleCosSin(-angle, c, s);
    const int sw = ASelection.Width();
    const int sh = ASelection.Height();
    const int bw = RoundInt(sw * std::fabs(c) + sh * std::fabs(s));
    const int bh = RoundInt(sw * std::fabs(s) + sh * std::fabs(c));
    // The trim takes the photo's proportions around the selected part.
    int tw = bw;
    // In a 3000 x 2000 photo, a selected part of 600 x 600 first gives 600 x 400, which is too
    // low, so the trim becomes 900 x 600.
    int th = MulDiv(tw, H, W);
    if (th < bh) {
        th = bh;
        tw = MulDiv(th, W, H);
    }
    const int ox = (ASelection.Left + ASelection.Right) / 2 - FTurnedWidth / 2;
    const int oy = (ASelection.Top + ASelection.Bottom) / 2 - FTurnedHeight / 2;
    // The trim is placed around the photo's centre and shifted by the offset turned back. It is
    // not held inside the photo.
    const int left = RoundInt((W - tw) / 2.0 + ox * c + oy * s);
    const int top = RoundInt((H - th) / 2.0 + oy * c - ox * s);
    FSelection = ASelection;
    FTrim = Bounds(left, top, tw, th);
}

// Derives the selection from FTrim after the trim was changed directly, without rebuilding the
// turned picture. It relies on the size ShowTrimSelection stored.
void TLayerEditorModel::TrimToSelection() {
    if (FBmpBuffer1 == nullptr) {
        return;
    }
    int lw, lh, angle;
    PreviewGeometry(lw, lh, angle);
    // The corners of the box, as the renderer places the trimmed photo in it, in photo pixels.
    FFrameRender.SetFrame(FBmpBuffer1.get());
    FFrameRender.SetImageFillFlag(1);
    FFrameRender.SetWidth(lw);
    FFrameRender.SetHeight(lh);
    FFrameRender.SetBorder(0);
    FFrameRender.SetTrim(FTrim);
    FFrameRender.SetRotation(angle);
    FFrameRender.SetAutoRotate(false);
    const TPoint p0 = FFrameRender.BmpToImg(TPoint(0, 0));
    const TPoint p1 = FFrameRender.BmpToImg(TPoint(lw, lh));
    // The renderer now has the box's size and no border, which does not match the preview.
    // Dropping the frame makes the next user of its geometry render again.
    FFrameRender.SetFrame(nullptr);
    FSelectionAspect = double(lh) / lw;
    double c, s;
    AngleCosSin(angle, c, s);
    SetMatrix(c, s, PhotoWidth(), PhotoHeight(), FTurnedWidth, FTurnedHeight);
    // The forward direction of ViewToImage: photo pixels to view pixels.
    auto map = [this](const TPoint& p) {
        return TPoint(RoundInt(p.X * FMatrix.m11 + p.Y * FMatrix.m21 + FMatrix.m31),
                      RoundInt(p.X * FMatrix.m12 + p.Y * FMatrix.m22 + FMatrix.m32));
    };
    const TPoint q0 = map(p0);
    const TPoint q1 = map(p1);
    // After a turn the two corners may have changed sides, so the edges are sorted before
    // clipping.
    TRect selection(std::min(q0.X, q1.X), std::min(q0.Y, q1.Y), std::max(q0.X, q1.X), std::max(q0.Y, q1.Y));
    IntersectRect(selection, selection, TRect(0, 0, FTurnedWidth, FTurnedHeight));
    FSelection = selection;
    if (OnPreview) {
        OnPreview();
    }
}

void TLayerEditorModel::MoveTrim(int dx, int dy, double AScreenPixel) {
    if (FBmpBuffer1 == nullptr || FPanel != lpTrim || FSelection.IsEmpty()) {
        return;
    }
    // One screen pixel in the button's direction, as a step of the photo: at least one photo pixel that way.
    const QPointF corner(FSelection.Left, FSelection.Top);
    const TPoint p0 = ViewToImage(corner);
    const TPoint p1 = ViewToImage(corner + QPointF(dx * AScreenPixel, dy * AScreenPixel));
    int px = p1.X - p0.X;
    int py = p1.Y - p0.Y;
    if (dx != 0 && px == 0) {
        px = dx;
    }
    if (dy != 0 && py == 0) {
        py = dy;
    }
    // The step back on the view, where the frame moves as a whole and stays on the view's picture, as a
    // drag moves it, so that the box shows the part of the photo the frame stands on; the trim follows.
    const double c = FMatrix.m11;
    const double s = FMatrix.m21;
    const int vx = RoundInt(px * c + py * s);
    const int vy = RoundInt(-px * s + py * c);
    // Both ranges always contain 0, so the lower limit never exceeds the upper one. A frame with
    // its left edge at 5 can go 5 pixels left at most; one already past an edge cannot go further
    // out but can still come back.
    const int mx = std::clamp(vx, std::min(0, -FSelection.Left), std::max(0, FTurnedWidth - FSelection.Right));
    const int my = std::clamp(vy, std::min(0, -FSelection.Top), std::max(0, FTurnedHeight - FSelection.Bottom));
    if (mx == 0 && my == 0) {
        return;
    }
    TRect selection = FSelection;
    selection.Offset(mx, my);
    SelectionChange(selection);
    if (OnPreview) {
        OnPreview();
    }
}

void TLayerEditorModel::CenterTrim() {
    if (FBmpBuffer1 == nullptr) {
        return;
    }
    // The whole photo becomes the trim; the size of the previous one is not kept.
    FTrim = TRect(0, 0, PhotoWidth(), PhotoHeight());
    TrimToSelection();
}

void TLayerEditorModel::ZoomTrim(bool AGrow, double AScreenPixel) {
    if (FBmpBuffer1 == nullptr) {
        return;
    }
    const QPointF corner(FSelection.Left, FSelection.Top);
    const TPoint p0 = ViewToImage(corner);
    const TPoint p1 = ViewToImage(corner + QPointF(AScreenPixel, AScreenPixel));
    // The step is one screen pixel measured in photo pixels, at least 1, so that every press has
    // an effect. In an unturned view at 50 per cent it is 2, and since the trim changes on both
    // sides, its width and height change by 4.
    int e = std::abs(p1.X - p0.X);
    if (e == 0) {
        e = 1;
    }
    int g = std::abs(p1.Y - p0.Y);
    if (g == 0) {
        g = e;
    }
    TRect trim = FTrim.IsEmpty() ? TRect(0, 0, PhotoWidth(), PhotoHeight()) : FTrim;
    if (AGrow) {
        trim.Inflate(e, g);
    } else {
        trim.Inflate(-e, -g);
        if (trim.IsEmpty()) {
            return;  // nothing left to show
        }
    }
    FTrim = trim;
    TrimToSelection();
}

// ---- Red eyes

void TLayerEditorModel::RemoveRedEyes(const TRect& AArea) {
    if (FBmpBuffer1 == nullptr || FBuffer == nullptr || AArea.IsEmpty()) {
        return;
    }
    // BmpToImg answers for the last rendering, so the renderer must hold the current buffer with
    // the preview's geometry.
    if (FFrameRender.Frame() != FBuffer) {
        UpdatePreview();
    }
    // The view shows the box: its corners go back through the renderer to the picture it drew from, and
    // from there to the working copy.
    const double scale = double(PhotoWidth()) / std::max(1, FBuffer->Width());
    TRect area;
    bool first = true;
    // All four corners are taken because a turned box maps to a slanted area, whose bounds two
    // corners would not give. The first one starts the rectangle, so that the point (0, 0) is not
    // drawn in.
    for (const TPoint corner : {TPoint(AArea.Left, AArea.Top), TPoint(AArea.Right, AArea.Top),
                                TPoint(AArea.Left, AArea.Bottom), TPoint(AArea.Right, AArea.Bottom)}) {
        const TPoint p = FFrameRender.BmpToImg(corner);
        const TPoint q(RoundInt(p.X * scale), RoundInt(p.Y * scale));
        area = first ? TRect(q.X, q.Y, q.X, q.Y)
                     : TRect(std::min(area.Left, q.X), std::min(area.Top, q.Y), std::max(area.Right, q.X),
                             std::max(area.Bottom, q.Y));
        first = false;
    }
    IntersectRect(area, area, TRect(0, 0, PhotoWidth(), PhotoHeight()));
    if (area.IsEmpty()) {
        return;
    }
    ::brv::RemoveRedEyes(*FBmpBuffer1, area);
    // The correction exists only in the working copy's pixels; without this flag Bitmap() would
    // see no change.
    FModified = true;
    UpdateEffects();
    UpdatePreview();
}

// ---- Effects

void TLayerEditorModel::SetEffects(const TEffectParams& AValue) {
    // A reference to the stored values, so all comparisons must come before FEffects is
    // overwritten. Parameters of an effect that is off are stored without recomputing: a new blur
    // radius counts once blur is switched on.
    const TEffectParams& old = FEffects;
    const bool switched = AValue.Blur != old.Blur || AValue.Morphing != old.Morphing ||
                          AValue.BumpMap != old.BumpMap || AValue.PopArt != old.PopArt;
    const bool recompute =
        switched || (AValue.Blur && AValue.BlurRadius != old.BlurRadius) ||
        (AValue.Morphing && (AValue.MorphType != old.MorphType || AValue.MorphSize != old.MorphSize)) ||
        (AValue.BumpMap &&
         (AValue.LightX != old.LightX || AValue.LightY != old.LightY || AValue.LampX != old.LampX ||
          AValue.LampY != old.LampY || AValue.Pcf != old.Pcf || !(AValue.LightColor == old.LightColor))) ||
        (AValue.PopArt && AValue.PopHues != old.PopHues);
    FEffects = AValue;
    RefreshControls();
    if (recompute) {
        UpdateEffects();
        UpdatePreview();
    }
}

void TLayerEditorModel::UpdateEffects() {
    if (FBmpBuffer1 == nullptr) {
        return;
    }
    if (OnWait) {
        OnWait(true);
    }
    // Raises the generation before the new thread takes it over, and stops the thread working on
    // outdated input.
    DropComputation();
    // An empty FHighBuffer tells Bitmap() that there is no full-resolution result. Until FBuffer
    // is set again below, it may point at the picture freed here, so nothing in between may draw
    // the preview.
    FHighBuffer.reset();
    // The reduced copy, the size of the view, without a filter.
    const int pw = PhotoWidth();
    const int ph = PhotoHeight();
    int w = FViewWidth;
    // A 4000 x 3000 photo in an 800 x 500 view first gives a height of 600, then 667 x 500. A blur
    // radius of 10 is scaled to about 1.67 on that copy.
    int h = RoundInt(double(ph) / pw * w);
    if (FViewHeight < h) {
        h = FViewHeight;
        w = RoundInt(double(pw) / ph * h);
    }
    FLowBuffer = std::make_unique<TIEBitmap>(std::max(1, w), std::max(1, h), ie24RGB);
    ResampleBitmapOwn(*FBmpBuffer1, *FLowBuffer, rfNone);
    ApplyEffects(*FLowBuffer, FEffects.ScaledTo(FLowBuffer->Width(), pw));
    FBuffer = FLowBuffer.get();
    BufferChanged();
    // Started even when no effect is on: the thread then delivers a plain full-resolution copy to
    // replace the reduced one.
    StartHiResThread();
    if (OnWait) {
        OnWait(false);
    }
}

// Does not wait: the thread stays in FThreads until it is reaped. The raised generation also turns
// away a result that was finished before the stop request reached it.
void TLayerEditorModel::DropComputation() {
    if (FHiResThread != nullptr) {
        FHiResThread->Terminate();
        FHiResThread = nullptr;
    }
    ++FGeneration;
}

void TLayerEditorModel::ReapThreads(bool AAll) {
    // A finished thread is awaited and freed; with AAll every thread is (they have been told to stop).
    for (auto it = FThreads.begin(); it != FThreads.end();) {
        if (AAll || (*it)->Finished()) {
            std::unique_ptr<THiResThread> thread = std::move(*it);
            it = FThreads.erase(it);
            thread.reset();
        } else {
            ++it;
        }
    }
}

void TLayerEditorModel::StartHiResThread() {
    // Only finished threads are freed here, so starting a new computation does not wait for one
    // still winding down.
    ReapThreads(false);
    auto thread = std::make_unique<THiResThread>();
    thread->FlipVertical = (FFlip & 2) != 0;
    thread->FlipHorizontal = (FFlip & 1) != 0;
    thread->Params = FEffects;
    thread->Generation = FGeneration;
    thread->Receiver = FReceiver.get();
    thread->OnImageReady = [this](std::unique_ptr<TIEBitmap> AImage, int AGeneration) {
        HiResImageReady(std::move(AImage), AGeneration);
    };
    thread->OnTerminate = [this](TThread* ASender) { HiResThreadTerminate(ASender); };
    // The thread gets its own copy, so the working copy may be changed while it runs. Everything
    // must be set before Start, including FHiResThread, which HiResThreadTerminate compares with.
    thread->SetBitmap(*FBmpBuffer1);
    FHiResThread = thread.get();
    FThreads.push_back(std::move(thread));
    FHiResThread->Start();
}

void TLayerEditorModel::HiResImageReady(std::unique_ptr<TIEBitmap> AImage, int AGeneration) {
    // A result of an older computation, or one arriving while the framing view is shown, is not kept.
    if (AImage == nullptr || AGeneration != FGeneration || FPanel == lpTrim || FBmpBuffer1 == nullptr) {
        return;
    }
    // Ownership passes to the model, and the preview switches from the reduced copy to the full
    // result. When a result is turned away, FHighBuffer stays as it is, and if that is empty
    // Bitmap() computes the effects itself.
    FHighBuffer = std::move(AImage);
    FBuffer = FHighBuffer.get();
    BufferChanged();
    UpdatePreview();
}

void TLayerEditorModel::HiResThreadTerminate(TThread* ASender) {
    // A dropped thread may end after its successor has started; it must not clear the successor's
    // pointer.
    if (ASender == FHiResThread) {
        FHiResThread = nullptr;
    }
}

// Requests no stop, unlike the destructor: computations still wanted run to their end before the
// threads are freed.
void TLayerEditorModel::WaitForThreads() {
    for (auto& thread : FThreads) {
        if (thread->Started()) {
            thread->WaitFor();
        }
    }
    ReapThreads(true);
}

// ---- Reset and undo

void TLayerEditorModel::ResetEdits() {
    // Resets the parameters only. Flips and red-eye corrections already in the working copy's
    // pixels stay there, so the caller has to renew that copy, as SetBitmap and Undo do.
    FModified = false;
    FImageFillFlag = 1;
    FTrim = TRect();
    FFrameRender.SetTrim(TRect());
    FAutoRotate = false;
    FFrameRotation = 0;
    FColors = TColorValues();
    FFrameRender.SetBorder(0);
    FFrameRender.SetAlphaColor(0xFFFFFFFF);
    FFrameRender.SetWidth(FLayerWidth);
    FFrameRender.SetHeight(FLayerHeight);
    FFlip = 0;
    TEffectParams effects;
    effects.LightX = PhotoWidth() / 2;
    effects.LightY = PhotoHeight() / 2;
    effects.LampX = PhotoWidth() / 2;
    effects.LampY = PhotoHeight() / 2;
    FEffects = effects;
    RefreshControls();
}

// Goes back to the pixels of FBitmap as they are now, so whatever Bitmap() has already written
// into it is part of the starting point.
void TLayerEditorModel::Undo() {
    DropComputation();
    ResetEdits();
    if (FBitmap != nullptr && !FBitmap->IsEmpty()) {
        FBmpBuffer1 = RGBCopy(*FBitmap);
        // The preview must not keep showing effects that are gone.
        FHighBuffer = RGBCopy(*FBmpBuffer1);
        FLowBuffer.reset();
        FBuffer = FHighBuffer.get();
        BufferChanged();
    }
    UpdatePreview();
}

}  // namespace brv
