/*
 * Turns a list of photo files into print sheets, one background photo box per sheet. AddPrints
 * first settles everything that can stop it (template, enhancement question), sorts out unreadable
 * files and cuts the list to the product's maximum, and only then changes the sheets inside one
 * FModel.Edit. In there the album grows to the expected number of sheets, each file fills the next
 * one, and sheets left over are removed. The navigator callback and the messages come after the
 * edit has closed.
 */
#include "mainwindow/main.Prints.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Model.h"
#include "rtl/Streams.h"

#include <QFileInfo>

namespace brv {

namespace {

// The bit of the product's flags that makes AddPrints put the image-enhancement question.
constexpr int kAsksImageEnhancement = 0x100;
// A photo box that is the print's background: InvalidContent, Selectable, Visible, Background.
constexpr TLayerFlags kPrintBoxFlags = lyInvalidContent | lySelectable | lyVisible | lyBackground;

// The picture's size from its header, or false when the file is not a picture that can be read.
bool ReadablePicture(const QString& AFileName, int& AWidth, int& AHeight) {
    // Folders and missing paths are refused here, before a stream is opened.
    if (!QFileInfo(AFileName).isFile()) {
        return false;
    }
    try {
        TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
        int32_t type = 0;
        return PictureSizeFromStream(stream, type, AWidth, AHeight) && AWidth > 0 && AHeight > 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

TPrintsCommands::TPrintsCommands(TMainModel& AModel) : FModel(AModel) {}

// The seam may be left unset; the text is then dropped.
void TPrintsCommands::Message(const QString& AText) {
    if (ShowMessage) {
        ShowMessage(AText);
    }
}

// All early returns come before FModel.Edit, so a command that is stopped leaves the sheets as
// they were and makes no undo point.
int TPrintsCommands::AddPrints(const QStringList& AFiles) {
    TAlbum* album = FModel.Album();
    TProduct* product = FModel.Product();
    if (album == nullptr || product == nullptr || AFiles.isEmpty()) {
        return 0;
    }
    const QString templateFile = InstallTemplate ? InstallTemplate() : QString();
    if (templateFile.isEmpty()) {
        return 0;
    }
    // Default is asked for only when the product has paper sizes; with a null paper the sheets
    // keep the size they already have.
    TProductPaperSize* paper = product->PaperSizes().Count() > 0 ? product->PaperSizes().Default() : nullptr;
    // The question is put only while the album's stored answer is 0. A remembered answer is stored
    // as 3 for yes or 1 for no, so it is not asked again.
    if ((product->Flags() & kAsksImageEnhancement) != 0 && album->RequestImageEnhancement() == 0) {
        bool yes = true;
        bool remember = false;
        if (!AskImageEnhancement || !AskImageEnhancement(yes, remember)) {
            return 0;
        }
        if (remember) {
            album->SetRequestImageEnhancement(yes ? 3 : 1);
        }
    }

    // Files that cannot be read are left out before any sheet is made for them.
    QStringList files;
    QStringList unreadable;
    for (const QString& file : AFiles) {
        int w = 0;
        int h = 0;
        (ReadablePicture(file, w, h) ? files : unreadable) << file;
    }
    TSheetList* sheets = FModel.Sheets();
    // Index of the first sheet to fill. With 5 sheets and the last one empty it becomes 4, so 3
    // files ask the album for 7 sheets, not 8.
    int first = sheets->Count();
    const bool reuseLast = first > 0 && sheets->Get(first - 1)->IsEmpty();
    if (reuseLast) {
        --first;
    }
    // No more prints than the product allows.
    const int maximum = album->NumberOfPagesMax();
    QStringList left;
    // A maximum of 0 means no limit. With a maximum of 10, first at 8 and 5 files, room is 2 and 3
    // files are reported as left out. An album already beyond its maximum gives room 0, not a
    // negative count.
    if (maximum > 0 && first + files.size() > maximum) {
        const int room = std::max(0, maximum - first);
        left = files.mid(room);
        files = files.mid(0, room);
    }
    int added = 0;
    if (!files.isEmpty()) {
        FModel.Edit([&] {
            // The model lets go of the sheet before its contents are replaced; the same is done
            // below before a sheet is emptied or freed.
            if (reuseLast && FModel.Sheet() == sheets->Get(first)) {
                FModel.ClearSheet();
            }
            album->SetNumberOfPages(first + int(files.size()), templateFile);
            if (OnProgress) {
                OnProgress(0, int(files.size()));
            }
            TSheet* current = nullptr;
            // i counts the files and added the prints that worked. With first at 4 and the second
            // of three files bad, files 1 and 3 land on sheets 4 and 5, and sheet 6 is removed at
            // the end. The test against Count also covers an album that made fewer sheets than
            // asked.
            for (int i = 0; i < files.size() && first + added < sheets->Count(); ++i) {
                TSheet* sheet = sheets->Get(first + added);
                if (sheet == FModel.Sheet()) {
                    FModel.ClearSheet();
                }
                TLayerList* layers = sheet->Layers();
                while (layers->Count() > 0) {
                    TLayer* layer = layers->Get(layers->Count() - 1);
                    // Taken out of the list before it is freed, so the list does not hold a dead
                    // pointer.
                    layers->Extract(layer);
                    TAlbumObject::Free(layer);
                }
                if (paper != nullptr) {
                    // Must come before the box is made, because the box takes its bounds from the
                    // sheet's bleed box.
                    sheet->SetPaperSize(*paper, product->Bleed());
                }
                auto* box = TAlbumObject::Create<TFrameBox>(FModel.Project());
                box->SetBoundRect(sheet->BleedBox());
                box->SetFlags(kPrintBoxFlags);
                layers->Add(box);
                if (!box->LoadFromFile(files[i])) {
                    // Decoding failed after a good header: the sheet is used for the next file.
                    unreadable << files[i];
                    layers->Extract(box);
                    TAlbumObject::Free(box);
                } else {
                    box->SetRequestImageEnhancement(1);
                    TLayerImage* photo = box->Frame();
                    // A 3000x2000 photo on a portrait sheet turns the sheet, not the photo. The
                    // rotations are set to 0 only afterwards, so box and photo end unrotated
                    // whatever the turn did to them.
                    if (IsPortrait(photo->Width(), photo->Height()) != sheet->Portrait()) {
                        sheet->Rotate(90);
                    }
                    box->SetName(files[i]);
                    box->SetRotation(0);
                    box->SetFrameRotation(0);
                    // Clears the mark that kPrintBoxFlags set, now that the box holds a real
                    // photo.
                    box->SetInvalidContent(false);
                    box->Update();
                    box->FixResizeLayer();
                    sheet->FixResizedLayer(box);
                    ++added;
                    current = sheet;
                }
                if (OnProgress) {
                    // Counts files tried, including those that failed, so the progress reaches its
                    // end.
                    OnProgress(i + 1, int(files.size()));
                }
            }
            // Sheets made for files that did not load go again; the reused sheet stays.
            const int keep = std::max(first + added, first + (reuseLast ? 1 : 0));
            while (sheets->Count() > keep) {
                TSheet* unused = sheets->Get(sheets->Count() - 1);
                if (unused == FModel.Sheet()) {
                    FModel.ClearSheet();
                }
                sheets->Extract(unused);
                TAlbumObject::Free(unused);
            }
            album->ReNumberPages(0);
            if (current != nullptr) {
                // The last print that worked becomes the current sheet. If none did and the
                // current sheet was let go above, the last remaining one takes its place.
                FModel.SetSheet(current);
            } else if (FModel.Sheet() == nullptr && sheets->Count() > 0) {
                FModel.SetSheet(sheets->Get(sheets->Count() - 1));
            }
        });
        // Called even when no file loaded, since the edit may still have emptied or replaced
        // sheets.
        if (OnSheetsChanged) {
            OnSheetsChanged(sheets->Count() - 1);
        }
    }
    if (!left.isEmpty()) {
        Message(QStringLiteral("Este producto admite como máximo %1 fotos: no se han añadido %2.")
                    .arg(maximum)
                    .arg(left.size()));
    }
    if (!unreadable.isEmpty()) {
        QStringList names;
        for (const QString& file : unreadable) {
            names << QFileInfo(file).fileName();
        }
        Message(QStringLiteral("No se han podido leer estas fotos:\n%1").arg(names.join(QLatin1Char('\n'))));
    }
    return added;
}

}  // namespace brv
