// The full view: one sheet of the album at a time, rendered in full from its layers and pages as it will
// be printed, with paging through the album and the preview zoom. It never changes the album. In edit
// mode the rendered sheet can be saved as a Photoshop file.
//
// TFullView holds what the dialog decides (the album, the sheet shown, its picture, the page numbers, the
// zoom); TFullViewDlg is the window over it. Main thread only.
#pragma once

#include "designer/ZoomScheme.h"
#include "platform/imagepack/IEBitmap.h"
#include "qel/CMM.Classes.h"
#include "rtl/Types.h"
#include "skin/SkinForm.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class QSlider;

namespace brv {

class TAlbum;
class TProduct;
class TSheet;

// The sheet rendered at full resolution over its crop box (the media box grown by the layers with flag
// bit 8): outside the media box the picture is transparent. Grey pages and grey sheets come out grey.
std::unique_ptr<TIEBitmap> RenderFullView(TSheet& ASheet);

class TFullView {
public:
    // The album and its product (for the page-number texts; may be nullptr). Clears the sheet shown.
    void SetAlbum(TAlbum* AAlbum, TProduct* AProduct);
    TAlbum* Album() const { return FAlbum; }
    TSheet* Sheet() const { return FSheet; }
    // Shows ASheet: the store lets go of its loaded pictures first, then the sheet is rendered. Nothing when
    // it is the sheet shown.
    void SetSheet(TSheet* ASheet);
    int SheetIndex() const;
    int SheetCount() const;
    // Paging; each is a no-op at its end of the album.
    void FirstPage();
    void PreviousPage();
    void NextPage();
    void LastPage();
    // The rendered sheet; nullptr without a sheet.
    TIEBitmap* Picture() const { return FPicture.get(); }
    // The page numbers of the sheet shown, without prefix.
    QString PageNumberText() const { return FPageNumberText; }
    // "Sheet%d.psd" with the sheet's index in the album, from 0.
    QString PictureFileName() const;
    // Writes the picture as a Photoshop file; raises when it cannot be written.
    void SavePicture(const QString& AFileName);

    // Colour management for the monitor, set up once: unless AMonitor (nullptr for none) says it is sRGB or
    // is the output profile itself, the sheets are converted from the output profile into it from now on,
    // the one shown included. A profile that gives no transform leaves the view without one. Nothing when
    // a transform exists already.
    void SetMonitorProfile(std::unique_ptr<TColorProfile> AMonitor);
    TColorTransform* ColorTransform() const { return FColorTransform.get(); }

    TZoomScheme Zoom;
    // After every change of sheet.
    std::function<void()> OnSheetChanged;

private:
    void ConvertForMonitor();

    TAlbum* FAlbum = nullptr;
    TProduct* FProduct = nullptr;
    TSheet* FSheet = nullptr;
    std::unique_ptr<TIEBitmap> FPicture;
    QString FPageNumberText;
    std::unique_ptr<TColorProfile> FMonitorProfile;
    std::unique_ptr<TColorTransform> FColorTransform;  // freed before the profile it converts into
};

class TFullViewDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TFullViewDlg(QWidget* AParent = nullptr);

    void SetAlbum(TAlbum* AAlbum, TProduct* AProduct) { FView.SetAlbum(AAlbum, AProduct); }
    TSheet* Sheet() const { return FView.Sheet(); }
    void SetSheet(TSheet* ASheet) { FView.SetSheet(ASheet); }
    TFullView& View() { return FView; }

    // The zoom that fits the picture into the view.
    double IdealZoom() const;
    void SetZoom(double AValue);
    void SaveBtnClick();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void SetupColorManagement();
    void ShowPicture();
    void ShowZoom();

    TFullView FView;
    QScrollArea* FScroll = nullptr;
    QLabel* FImage = nullptr;
    QLineEdit* FPageNumber = nullptr;
    QSlider* FZoomTrackBar = nullptr;
    QLabel* FZoomLbl = nullptr;
    QImage FShown;
    bool FColorManaged = false;
};

}  // namespace brv
