// The wizard's photo page: the user gathers the photos of the new photo book, calendar or set of prints
// with the photo picker, sorts, turns and deletes them, and sees how many pages they make and whether the
// chosen design style accepts that many. TOpenMediaRules holds the arithmetic of pages and photos.
#pragma once

#include "wizard/Catalog.StepPage.h"

#include <QHash>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;

namespace brv {

class TCustomAssistant;
class TOpenImagesDlg;
class TProduct;
class TProgressDlg;
namespace Frames {
class TFrame;
class TFrameList;
}

// Pages and photos of a new project: the product's page rule, the style's ratio of photos per page and its
// fixed counts, and the photos with their orientation.
class TOpenMediaRules {
public:
    // The product's rule.
    int NumberOfPagesMin = 0;
    int NumberOfPagesMax = 0;
    int NumberOfPagesMul = 0;
    // The style's values.
    double Ratio = 0;
    double RatioMin = 0;
    double RatioMax = 0;
    double RatioPer = 0;
    int StyleNumberOfPages = 0;
    int StyleNumberOfFrames = 0;
    int StyleNumberOfFramesH = 0;
    int StyleNumberOfFramesV = 0;
    int FixNumberOfPages = 0;
    int FixNumberOfFrames = 0;
    // The most photos a page takes in the style's templates; 0 when the style does not say. A count of
    // photos that the pages' boxes cannot hold is too many, whatever the ratio would allow.
    int PlacesPerPage = 0;
    // The count the customer chose, 0 for none: the pages keep it whatever the style fixes, and photos added
    // or deleted leave it.
    int ChosenNumberOfPages = 0;

    // The figures; 0 pages or photos means to be worked out.
    int NumberOfFrames = 0;
    int NumberOfFramesH = 0;
    int NumberOfFramesV = 0;
    int NumberOfPages = 0;
    int OptimalNumberOfFrames = 0;
    double FrameRatio = 0;
    int NumberOfFramesMin = 0;
    int NumberOfFramesMax = 0;

    // Takes the style's values from a motor (all 0 without one).
    void SetStyle(TCustomAssistant* AMotor);
    // The customer chooses APages (0 for none).
    void ChoosePages(int APages);
    // Photos were added or deleted: they are counted again, and the pages worked out again unless chosen.
    void PhotosChanged();
    // Whether the style fixes the pages: it does unless the customer chose them.
    bool StyleFixesPages() const { return StyleNumberOfPages != 0 && ChosenNumberOfPages == 0; }
    // Counts the photos: horizontal when (width >= height) differs from (a quarter turn).
    void Count(Frames::TFrameList& AFrames);
    // A page count as the album takes it: raised to the product's smallest count, lowered to its largest.
    int AlbumPages(int APages) const;
    // The page count the photos are judged by before they are counted: the customer's, else the style's
    // fixed one (as the album takes it); 0 while the photos decide it.
    int SettledPages() const;
    // The pages the photos make under the product's and the style's rules.
    int CalcNumberOfPages() const;
    // Counts (with AFrames) and computes where the figures are 0, then the recommended count and the ratio.
    void SaveControls(Frames::TFrameList* AFrames);

    struct TStatus {
        int Status = 0;  // 0 passes, 1 to 10 as below
        int TextID = 0;
        int P = 0;
        int Q = 0;
    };
    // Whether the photos suit the style: 9/10 too few/many for a fixed count, 5..8 the orientation counts
    // of a fixed count, 1..4 too few/many for the page range.
    TStatus FrameStatus(Frames::TFrameList* AFrames);
    // The information line's text id (0 none) and whether the ratio shows red.
    struct TInfo {
        int TextID = 0;
        int P = 0;
        int Q = 0;
        bool Red = false;
    };
    TInfo Info(Frames::TFrameList* AFrames);
    // The photos APages pages take: at least by RatioMin, at most by RatioMax and the templates' places. The
    // status at Next, the picker's range and the count told up front all come from it.
    struct TPhotoRange {
        int Min = 0;
        int Max = 0;
    };
    TPhotoRange PhotosFor(int APages) const;
    // The range of photos offered to the picker: that of the settled page count, else from the product's
    // smallest count to its largest.
    int PickerMin() const;
    int PickerMax() const;
    // The status of APhotos photos known by their count alone, before any is read: too many for the most
    // pages the product allows (status 3 with the surplus), else 0. Orientation counts need the photos and
    // wait for Next.
    TStatus CountStatus(int APhotos) const;
    // The entries of the number-of-pages list.
    std::vector<int> PageChoices() const;

private:
    int FreePages() const { return NumberOfPages - FixNumberOfPages; }
    // Too many photos for APages pages that take AMost: status 3 at the largest count or a fixed one, else 4.
    TStatus TooMany(int APhotos, int APages, int AMost) const;
    // The most photos AFreePages free pages take: by the ratio, and no more than the templates' boxes hold.
    int MostFrames(int AFreePages) const;
    void Figures();
};

// The text of a status or information line (empty for none).
QString OpenMediaText(int ATextID, int AP, int AQ);

// What reading one chosen file gives: the photo with its facts loaded and its thumbnail, or no photo and the
// reasons the file was left out.
struct TPhotoRead {
    std::unique_ptr<Frames::TFrame> Photo;
    QImage Thumbnail;
    QStringList Rejected;

    TPhotoRead();
    TPhotoRead(TPhotoRead&&) noexcept;
    TPhotoRead& operator=(TPhotoRead&&) noexcept;
    ~TPhotoRead();
};
// Reads AFile as a photo with a thumbnail that fits AThumbnailSize, on any thread: a file that cannot be read
// as a photo (damaged, cut short, not a picture) is left out with the reason.
TPhotoRead ReadPhotoFile(const QString& AFile, const QSize& AThumbnailSize);
// The files of AFiles that AFrames does not hold, each once, in their order: file names are the same in any
// ASCII case, as the photo list compares them.
QStringList FilesToAdd(const QStringList& AFiles, const Frames::TFrameList& AFrames);

class TAssistantOpenMediaFrm : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TAssistantOpenMediaFrm(IAssistantHost& AHost, QWidget* AParent = nullptr);
    ~TAssistantOpenMediaFrm() override;

    void SetProduct(TProduct* AValue);
    TProduct* Product() const { return FProduct; }
    void SetNumberOfPages(int AValue) { FRules.NumberOfPages = AValue; }
    void SetChosenNumberOfPages(int AValue) { FRules.ChoosePages(AValue); }
    int NumberOfPages() const { return FRules.NumberOfPages; }
    void SetAssistant(TCustomAssistant* AValue);
    // The prints road: no page count, no style range.
    void SetPrints(bool AValue) { FPrints = AValue; }
    Frames::TFrameList& Frames() { return *FFrames; }
    TOpenMediaRules& Rules() { return FRules; }
    int OrderType() const { return FOrderType; }

    // Where the picker comes from (tests give their own); it returns the chosen files, empty when cancelled.
    std::function<QStringList(TOpenMediaRules& ARules, Frames::TFrameList& AFrames)> RunPicker;
    // How a chosen file is read, on the worker that reads the photos (tests give their own to watch them).
    std::function<TPhotoRead(const QString& AFile, const QSize& AThumbnailSize)> ReadPhoto = ReadPhotoFile;

    QListWidget* Thumbnails() const { return FThumbnails; }
    QComboBox* NumberOfPagesLst() const { return FNumberOfPagesLst; }
    QLabel* Info() const { return FInfo; }
    QLineEdit* RatioEdit() const { return FRatio; }

    // Adds photo files (duplicates skipped) and sorts the list by the order type. The files are read on a
    // worker: this returns at once, the page taking no input until they are read (Reading), and the photos
    // are added from the window's event loop, the files left out named then.
    void AppendImages(const QStringList& AFiles);
    bool Reading() const { return FReading; }
    void OpenImages();
    void DeleteSelected();
    void Rotate(int AAngle);
    void ChangeOrderType(int AValue);
    void SelectNumberOfPages(int AValue);
    void NextButtonClick() override;
    void PreviousButtonClick() override;
    void UpdateButtons() override;
    void UpdateInfo();

protected:
    void FormShow() override;
    void FormResize() override;

private:
    struct TReading;
    // The photos read by AppendImages (and the files left out) join the list; AError is the reader's failure.
    void ImagesRead(TReading& AReading, const std::exception_ptr& AError);
    void FillThumbnails();

    TProduct* FProduct = nullptr;
    TCustomAssistant* FAssistant = nullptr;
    std::unique_ptr<Frames::TFrameList> FFrames;
    // Thumbnails of the grid's size read with the photos, by file name.
    QHash<QString, QImage> FThumbnailCache;
    // Photos being read off the window's thread, and the progress shown meanwhile (the page owns it).
    bool FReading = false;
    QPointer<TProgressDlg> FProgress;
    TOpenMediaRules FRules;
    int FOrderType = 0;
    bool FPrints = false;
    QListWidget* FThumbnails;
    QComboBox* FOrderTypeBox;
    QComboBox* FNumberOfPagesLst;
    QLabel* FInfo;
    QLineEdit* FTotalSelected;
    QLineEdit* FTotalOptimal;
    QLabel* FTotalOptimalLbl;
    QLineEdit* FRatio;
    QPushButton* FAddImagesBtn;
    QPushButton* FDeleteImagesBtn;
    QPushButton* FRotateLeftBtn;
    QPushButton* FRotateRightBtn;
    QSlider* FThumbSize;
};

}  // namespace brv
