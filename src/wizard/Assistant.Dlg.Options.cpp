// The wizard's option lists, the catalogue files it installs at the product and style steps, the layout
// motor of the chosen style, and the new empty project of the manual path.
#include "wizard/Assistant.Dlg.h"
#include "wizard/Assistant.Holidays.h"

#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Installer.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.Styles.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.Calendar.h"
#include "layoutmotor/Assistant.Motor.Factory.h"
#include "layoutmotor/Assistant.Motor.ProductTemplate.h"
#include "layoutmotor/TemporaryProjects.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"
#include "skin/ProgressDlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <pugixml.hpp>

namespace brv {

namespace {

// Bits of the product's flags, which only StyleMode reads here.
constexpr int kFlagAutoManual = 0x02;
constexpr int kFlagStyles = 0x04;
// The message shown while the template is copied.
constexpr int kTextCopyTemplate = 5797;

// Many product codes share the same colour, frame or option. The entry is added at its first
// appearance, so the list follows the order of the codes. A null item, as from a catalogue search
// without a result, is dropped.
template <class T>
void AddOnce(std::vector<T*>& AList, T* AItem) {
    if (AItem != nullptr && std::find(AList.begin(), AList.end(), AItem) == AList.end()) {
        AList.push_back(AItem);
    }
}

// An empty list restricts nothing. Whole entries are compared as text: in "1,12" the number 12 is
// found and 2 is not. Blanks are not trimmed, so the list has to be written without them.
bool Listed(const QString& AList, int AID) {
    return AList.isEmpty() || AList.split(QLatin1Char(',')).contains(QString::number(AID));
}

TProductPaperSize* PaperSizeOf(TLocalProductCode* ACode) {
    return ACode->PaperSize();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Option lists

const std::vector<TProductCover*>& TAssistantDlg::CoverList() {
    // The list is built on first use and kept. A null pointer means not built yet, so a change of
    // the product or of FCovers takes effect only after the pointer has been reset. The other
    // lists below work the same way.
    if (!FCoverList) {
        FCoverList = std::make_unique<std::vector<TProductCover*>>();
        if (FProduct != nullptr) {
            for (TProductCover* cover : FProduct->Covers()) {
                // Covers with flag bit 1 need EnableCover0. The rest only have to be admitted by
                // FCovers.
                if (((cover->Flags() & 1) != 0 && !EnableCover0) || !Listed(FCovers, cover->ID())) {
                    continue;
                }
                for (TLocalProductCode* code : FProduct->LocalProductCodes()) {
                    // One usable code is enough to offer the cover, and the break keeps a cover
                    // with several codes from being added more than once.
                    if (code->Usable() && code->Cover() == cover->ID()) {
                        FCoverList->push_back(cover);
                        break;
                    }
                }
            }
        }
    }
    return *FCoverList;
}

const std::vector<TProductColor*>& TAssistantDlg::ColorList() {
    if (!FColorList) {
        FColorList = std::make_unique<std::vector<TProductColor*>>();
        if (FProduct != nullptr) {
            // The colours depend on the paper size and cover already chosen, so this list is out
            // of date when either changes. Without a cover, only codes whose cover is 0 fit.
            const int cover = FCover != nullptr ? FCover->ID() : 0;
            for (TLocalProductCode* code : FProduct->LocalProductCodes()) {
                if (code->Usable() && PaperSizeOf(code) == FPaperSize && code->Cover() == cover) {
                    AddOnce(*FColorList, CatalogueManager->Find<TProductColor>(code->Color()));
                }
            }
            if (!FColors.isEmpty()) {
                // Entries that are not numbers restrict nothing.
                std::vector<int> allowed;
                for (const QString& entry : FColors.split(QLatin1Char(','))) {
                    bool ok = false;
                    // Blanks around a number are accepted: "3, 7,x" allows 3 and 7 and logs the x.
                    const int id = entry.trimmed().toInt(&ok);
                    if (ok) {
                        allowed.push_back(id);
                    } else {
                        WriteLog(QStringLiteral("TAssistantDlg.ColorList: ignored \"%1\"").arg(entry), 1);
                    }
                }
                std::erase_if(*FColorList, [&](TProductColor* AColor) {
                    return std::find(allowed.begin(), allowed.end(), AColor->ID()) == allowed.end();
                });
            }
        }
    }
    return *FColorList;
}

const std::vector<TProductCanvasFrame*>& TAssistantDlg::CanvasFrameList() {
    if (!FCanvasFrameList) {
        FCanvasFrameList = std::make_unique<std::vector<TProductCanvasFrame*>>();
        if (FProduct != nullptr) {
            for (TLocalProductCode* code : FProduct->LocalProductCodes()) {
                // The frames depend on the paper size but not on the cover or the colour. A code
                // whose frame number is unknown to the catalogue adds nothing.
                if (code->Usable() && PaperSizeOf(code) == FPaperSize &&
                    Listed(FCanvasFrames, code->CanvasFrame())) {
                    AddOnce(*FCanvasFrameList,
                            CatalogueManager->Find<TProductCanvasFrame>(code->CanvasFrame()));
                }
            }
        }
    }
    return *FCanvasFrameList;
}

const std::vector<TProductOption*>& TAssistantDlg::OptionAList() {
    if (!FOptionAList) {
        FOptionAList = std::make_unique<std::vector<TProductOption*>>();
        // Belongs to the list and is worked out with it, so it starts again at false when the list
        // is rebuilt.
        FOptionANone = false;
        if (FProduct != nullptr) {
            // The options sold with the choices made so far: the cover and the colour count as well as the
            // paper size and the canvas frame, so that the option taken makes a code with them.
            const int frame = FCanvasFrame != nullptr ? FCanvasFrame->ID() : 0;
            const int cover = FCover != nullptr ? FCover->ID() : 0;
            const int color = FProductColor != nullptr ? FProductColor->ID() : 0;
            for (TLocalProductCode* code : FProduct->LocalProductCodes()) {
                if (PaperSizeOf(code) == FPaperSize && code->CanvasFrame() == frame && code->Cover() == cover &&
                    code->Color() == color) {
                    // A fitting code without a known option sets FOptionANone, which records that
                    // the choices so far can also be bought with no option. The list itself never
                    // holds a null entry.
                    TProductOption* option = CatalogueManager->Find<TProductOption>(code->OptionA());
                    if (option != nullptr) {
                        AddOnce(*FOptionAList, option);
                    } else {
                        FOptionANone = true;
                    }
                }
            }
        }
    }
    return *FOptionAList;
}

const std::vector<TProductStyle*>& TAssistantDlg::StyleList() {
    if (!FStyleList) {
        FStyleList = std::make_unique<std::vector<TProductStyle*>>();
        if (FProduct != nullptr) {
            for (TProductStyle* style : FProduct->Styles()) {
                // The product's own order is kept, whatever the order of the numbers in FStyles.
                if (Listed(FStyles, style->ID())) {
                    FStyleList->push_back(style);
                }
            }
        }
    }
    return *FStyleList;
}

// Returns 0 without styles, 1 when the product has flag 0x02 as well, and 2 otherwise. For
// example, flags 0x06 with styles present give 1. If FStyles also names styles, 0x02 is cleared
// and the result is 2.
int TAssistantDlg::StyleMode() {
    if (FProduct == nullptr) {
        return 0;
    }
    int flags = FProduct->Flags();
    if (!FStyles.isEmpty()) {
        flags &= ~kFlagAutoManual;
    }
    // The list decides this bit, not the product: it is set when there is a style to offer and
    // cleared when there is none.
    flags = StyleList().empty() ? flags & ~kFlagStyles : flags | kFlagStyles;
    if ((flags & kFlagStyles) == 0) {
        return 0;
    }
    return (flags & kFlagAutoManual) != 0 ? 1 : 2;
}

bool TAssistantDlg::StyleListsCover() {
    // The style file is read below, so it must already be in place. A style whose file still needs
    // installing counts as not listing the cover.
    if (FCover == nullptr || FCover->Empty() || FStyle == nullptr || FStyle->FileResource() == nullptr ||
        FStyle->FileResource()->InstallNeeded()) {
        return false;
    }
    pugi::xml_document document;
    const QString file = FStyle->FileResource()->FileName();
    if (!document.load_file(QFile::encodeName(file).constData(), pugi::parse_default, pugi::encoding_utf8)) {
        return false;
    }
    const pugi::xml_node covers = document.document_element().child("Covers");
    for (const pugi::xml_node item : covers.children()) {
        if (QString::fromUtf8(item.name()).compare(QLatin1String("Item"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        // An entry without a Cover attribute, or with 0, holds for any cover. Otherwise the number
        // must be that of the chosen one.
        const int cover = item.attribute("Cover").as_int(0);
        if (cover == 0 || cover == FCover->ID()) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Catalogue files

bool TAssistantDlg::InstallProductResources() {
    TInstaller* installer = ResourceInstaller;
    // Having nothing to install counts as success, so the caller can go on without an installer or
    // a product.
    if (installer == nullptr || FProduct == nullptr) {
        return true;
    }
    // The installer is shared with InstallStyleResources, so entries left from an earlier round
    // have to go before new ones are added.
    installer->Clear();
    if (FProduct->Template() != nullptr) {
        installer->Add(FProduct->Template(), -1);
    }
    for (TProductCover* cover : FProduct->Covers()) {
        if (cover->Thumbnail() != nullptr) {
            installer->Add(cover->Thumbnail(), 0);
        }
        if (cover->Layout() != 0) {
            installer->Add(cover->Layout(), 0);
        }
    }
    for (TProductColor* color : FProduct->Colors()) {
        // Either file may be absent, so both are tested one by one. The canvas frames below are
        // treated in the same way.
        for (TFileResource* file : {color->Thumbnail(), color->Bitmap()}) {
            if (file != nullptr) {
                installer->Add(file, 0);
            }
        }
    }
    for (TProductCanvasFrame* frame : FProduct->CanvasFrames()) {
        for (TFileResource* file : {frame->Thumbnail(), frame->Bitmap()}) {
            if (file != nullptr) {
                installer->Add(file, 0);
            }
        }
    }
    for (TProductStyle* style : FProduct->Styles()) {
        if (style->FileResource() != nullptr) {
            installer->Add(style->FileResource(), 0);
        }
    }
    if (TNode* stockers = FProduct->Stockers()) {
        installer->AddThumbnails(stockers, 0);
    }
    // A single style in mode 2 gets its file added again, this time with -1, the value that
    // InstallStyleResources uses for the chosen style. The call to StyleMode also builds the style
    // list if it did not exist yet.
    if (StyleMode() == 2 && FProduct->Styles().Count() == 1 &&
        (*FProduct->Styles().begin())->FileResource()) {
        installer->Add((*FProduct->Styles().begin())->FileResource(), -1);
    }
    return installer->Install();
}

bool TAssistantDlg::InstallStyleResources() {
    TInstaller* installer = ResourceInstaller;
    if (installer == nullptr || FStyle == nullptr || FStyle->FileResource() == nullptr) {
        return true;
    }
    installer->Clear();
    installer->Add(FStyle->FileResource(), -1);
    return installer->Install();
}

// ---------------------------------------------------------------------------------------------------------
// The style's motor

void TAssistantDlg::SetStyle(TProductStyle* AValue) {
    // Setting the same style again must not reload it, as that would overwrite what the user has
    // changed since with the style's defaults.
    if (AValue == FStyle) {
        return;
    }
    FStyle = AValue;
    // No style, no motor: a motor of an earlier style is never configured and run.
    FAssistant.reset();
    if (AValue == nullptr || AValue->FileResource() == nullptr) {
        return;
    }
    const QString file = AValue->FileResource()->FileName();
    pugi::xml_document document;
    // An unreadable file ends in an exception after the old motor has gone. FAssistant is then
    // null, and InitAssistant answers false.
    if (!document.load_file(QFile::encodeName(file).constData(), pugi::parse_default, pugi::encoding_utf8)) {
        throw Exception(QStringLiteral("No se puede leer el estilo %1").arg(file));
    }
    FAssistant = CreateAssistant(document.document_element(), file);
    if (!FAssistant) {
        // Any other name is the v2 motor's.
        FAssistant = CreateAssistant(QStringLiteral("v2"));
        FAssistant->Read(document.document_element());
        FAssistant->SetFileName(file);
    }
    // The style's count is where a book starts, unless the customer chose his.
    FNumberOfPages = FChosenNumberOfPages != 0 ? FChosenNumberOfPages : FAssistant->NumberOfPages();
    // From here on the motor's values are copied into the dialog's fields as starting values for
    // the pages. InitAssistant later writes the fields, with any changes, back into the motor.
    FImageFillFlag = FAssistant->ImageFillFlag();
    FBorder = FAssistant->Border();
    FBorderColor = FAssistant->BorderColor();
    // Only a calendar motor has these two settings. With any other motor the fields keep their
    // earlier values.
    if (auto* calendar = dynamic_cast<TAssistantCalendar*>(FAssistant.get())) {
        FShowMoonDays = calendar->ShowMoonDays();
        FShowDayNames = calendar->ShowDayNames();
    }
    FBackgroundType = BackgroundTypeOfMotor(FAssistant->BackgroundType(), FBackgroundType);
    FBackgroundColor = FAssistant->BackgroundColor();
    FBackgroundFile = FAssistant->BackgroundFile();
    FCoverLayout = FAssistant->CoverLayout();
    FCoverTitle = FAssistant->CoverTitle();
}

bool TAssistantDlg::InitAssistant() {
    WriteLog(QStringLiteral("TAssistantDlg.InitAssistant() >>>"), 0);
    // The tests run from left to right and stop early, so the file name is asked for only when
    // there is a motor. The installation is tried only with an installer present and a file that
    // FileResourceExists reports.
    bool result = FAssistant != nullptr &&
                  (ResourceInstaller == nullptr || !FileResourceExists(FAssistant->FileName()) ||
                   InstallFileResource(FAssistant->FileName(), -1));
    if (result) {
        TCustomAssistant& motor = *FAssistant;
        // Without a list of photos the motor keeps the frames it has.
        if (FFrames != nullptr) {
            motor.SetFrames(*FFrames);
        }
        motor.SetRequestImageEnhancement(FRequestImageEnhancement);
        motor.SetProduct(FProduct);
        motor.SetProductCover(FCover);
        motor.SetCanvasFrame(FCanvasFrame);
        motor.SetProductColor(FProductColor);
        // The chosen paper size comes first, then the product's default, then null for a product
        // without paper sizes. FProduct is used without a test here, so it must be set before this
        // method is called.
        motor.SetProductPaperSize(FPaperSize != nullptr            ? FPaperSize
                                  : FProduct->PaperSizes().Count() ? FProduct->PaperSizes().Default()
                                                                   : nullptr);
        motor.SetNumberOfPages(FNumberOfPages);
        motor.SetCoverLayout(FCoverLayout);
        motor.SetCoverFrames(FCoverFrames.get());
        motor.SetCoverTitle(FCoverTitle);
        motor.SetImageFillFlag(FImageFillFlag);
        motor.SetBorder(FBorder);
        motor.SetBorderColor(FBorderColor);
        motor.SetBackgroundType(MotorBackgroundType(FBackgroundType));
        // Only the values that go with the chosen type are passed. A gradient, for instance, sends
        // its colours and direction, and the motor's file and plain colour are not touched.
        switch (FBackgroundType) {
            case TBackgroundType::Color:
                motor.SetBackgroundColor(FBackgroundColor);
                break;
            case TBackgroundType::Gradient:
                motor.SetBackgroundGradients(FBackgroundGradients);
                motor.SetBackgroundDirection(FBackgroundGradientDirection);
                break;
            case TBackgroundType::Brush:
            case TBackgroundType::Image:
            case TBackgroundType::Background:
                motor.SetBackgroundFile(FBackgroundFile);
                break;
            default:
                break;
        }
        if (auto* calendar = dynamic_cast<TAssistantCalendar*>(FAssistant.get())) {
            calendar->SetDate(FDate);
            calendar->SetLanguageID(FLanguageID);
            calendar->SetShowMoonDays(FShowMoonDays);
            calendar->SetShowDayNames(FShowDayNames);
            // Without a table of day names the calendar keeps its own.
            if (FDayNames != nullptr) {
                calendar->SetDayNames(HolidayTableOf(*FDayNames));
            }
        }
        // A product without a template of its own gets one made from its catalogue values.
        if (FProduct->Template() == nullptr) {
            motor.SetTemplateFileName(MadeProductTemplate());
        }
    }
    WriteLog(QStringLiteral("TAssistantDlg.InitAssistant() <<< Result=%1").arg(result ? -1 : 0), 0);
    return result;
}

QString TAssistantDlg::MadeProductTemplate() {
    // The same order of preference as in InitAssistant, so the template is made for the paper size
    // that the motor works with.
    TProductPaperSize* paper = FPaperSize != nullptr            ? FPaperSize
                               : FProduct->PaperSizes().Count() ? FProduct->PaperSizes().Default()
                                                                : nullptr;
    // Made in the run's own folder, which goes with the run even when the program dies.
    if (!FRunFolder) {
        FRunFolder = std::make_unique<TRunFolder>(UserDataFolder);
    }
    const QString file = MakeProductTemplate(*FProduct, paper, IsCalendarMotor(), FRunFolder->Path());
    // Three names are recorded for each template: for "a.Qrv" these are "a.Qrv", "a.bak" and
    // "$a.Qrv". The companions are noted whether or not they exist at this point.
    FMadeTemplates << file << ChangeFileExt(file, QStringLiteral(".bak"))
                   << QFileInfo(file).dir().filePath(QLatin1Char('$') + QFileInfo(file).fileName());
    return file;
}

// ---------------------------------------------------------------------------------------------------------
// The new empty project

void TAssistantDlg::NewAlbum() {
    WriteLog(QStringLiteral("TAssistantDlg.NewAlbum() >>>"), 0);
    QElapsedTimer watch;
    watch.start();
    const QString folder = QDir(UserDataFolder).filePath(QStringLiteral("tmp"));
    QDir().mkpath(folder);
    // A new unique identifier in the name keeps projects in the shared folder from overwriting
    // each other.
    const QString fileName =
        QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithBraces) + QStringLiteral(".Qrv"));
    const QString source =
        FProduct->Template() != nullptr ? FProduct->Template()->FileName() : MadeProductTemplate();
    // This stands outside the try block because CopyTemplate removes its own unfinished target
    // when it fails.
    CopyTemplate(source, fileName);
    std::unique_ptr<TCustomAlbumStorage> store;
    try {
        store = std::make_unique<TCustomAlbumStorage>(fileName);
        // The result is not used. The call makes the album load here, where a failure can still be
        // caught and the copy removed.
        store->Album();
    } catch (...) {
        // A copy that cannot be opened is no project: nothing of it stays.
        store.reset();
        QFile::remove(fileName);
        throw;
    }
    // The earlier project is given up only now that the new one has opened. If anything above
    // fails, it is still there.
    DropProject();
    FProject = std::move(store);
    FFileName = fileName;
    // FAlbum points into the storage that FProject owns, so it is valid only as long as that
    // project is.
    FAlbum = FProject->Album();
    TAlbum& album = *FAlbum;
    album.SetNumberOfPagesMin(FProduct->NumberOfPagesMin());
    album.SetNumberOfPagesMax(FProduct->NumberOfPagesMax());
    album.SetNumberOfPagesMul(FProduct->NumberOfPagesMul());
    if (FCover != nullptr) {
        album.SetCover(FCover);
    }
    if (FProductColor != nullptr) {
        album.SetColor(FProductColor);
    }
    if (FCanvasFrame != nullptr) {
        album.SetCanvasFrame(FCanvasFrame);
    }
    // The paper size before the fold: a paper size gives every sheet its own size, which would undo the
    // panels that the fold lays side by side on a sheet.
    if (FPaperSize != nullptr) {
        album.SetPaperSize(FPaperSize);
    }
    if (FFold != nullptr) {
        album.SetFold(FFold);
    }
    if (FOptionA != nullptr) {
        album.SetOptionA(FOptionA);
    }
    // A surface of 0 means there is none to set, and the template's own stays. The same holds for
    // the page count below.
    if (const int surface = SoldPaperSurface()) {
        album.SetPaperSurface(surface);
    }
    if (FNumberOfPages != 0) {
        album.SetNumberOfPages(FNumberOfPages);
    }
    album.SetOrderQuantity(FQuantity);
    album.SetDealerLogo();
    FProject->Save();
    WriteLog(QStringLiteral("TAssistantDlg.NewAlbum() <<< Lap=%1").arg(watch.elapsed()), 0);
}

void TAssistantDlg::CopyTemplate(const QString& ASource, const QString& ATarget) {
    QElapsedTimer watch;
    watch.start();
    // The copy loop processes events, so the dialog is disabled to keep clicks from starting
    // something else in the middle of it.
    setEnabled(false);
    TProgressDlg progress(this);
    progress.SetMaxPos(100);
    progress.FInfo = GetResourceString(kTextCopyTemplate);
    progress.show();
    bool done = false;
    try {
        QFile source(ASource);
        if (!source.open(QIODevice::ReadOnly)) {
            throw EFOpenError(
                QStringLiteral("No se puede abrir el archivo %1: %2").arg(ASource, source.errorString()));
        }
        QFile target(ATarget);
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw EFCreateError(
                QStringLiteral("No se puede crear el archivo %1: %2").arg(ATarget, target.errorString()));
        }
        // The size is read once and ends the loop. An empty template skips the loop, so the
        // percentage never divides by 0.
        const qint64 size = source.size();
        qint64 copied = 0;
        QByteArray block;
        while (copied < size) {
            // A template of 150000 bytes is copied in blocks of 65536, 65536 and 18928, and the
            // progress shows 44, 87 and 100.
            block = source.read(std::min<qint64>(65536, size - copied));
            // An empty read before the full size is reached is an error, not the end of the file,
            // and so is a block written only in part.
            if (block.isEmpty() || target.write(block) != block.size()) {
                throw EInOutError(
                    QStringLiteral("No se puede copiar la plantilla %1: %2")
                        .arg(ASource, block.isEmpty() ? source.errorString() : target.errorString()));
            }
            copied += block.size();
            progress.SetPosition(int(Round(double(copied) * 100 / double(size))));
            // Lets the progress window repaint between blocks, as the copy runs on the same
            // thread.
            QCoreApplication::processEvents();
        }
        // The last bytes may still be in the buffer. Flushing here turns a write error, such as a
        // full disk, into an exception. On closing in the destructor it would go unnoticed.
        if (!target.flush()) {
            throw EInOutError(
                QStringLiteral("No se puede escribir %1: %2").arg(ATarget, target.errorString()));
        }
        done = true;
        WriteLog(QStringLiteral("CopyTemplate Lap:%1 Template:%2").arg(watch.elapsed()).arg(ASource), 0);
    } catch (...) {
        setEnabled(true);
        // Both files were local to the try block and are closed by now, so the target can be
        // removed. Once done is set the copy is complete and stays, even if writing the log fails.
        if (!done) {
            QFile::remove(ATarget);
        }
        throw;
    }
    setEnabled(true);
}

}  // namespace brv
