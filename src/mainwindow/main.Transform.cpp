/*
 * Turns the open album into one of another product, in a new file built from that product's
 * template. TransformProject first settles everything that can refuse the change, then puts the
 * template in place, fills it sheet by sheet through CopySheet and finally hands the new project
 * to the model. TransformRule picks how the old sheets map to the new ones, and TransformPageCount
 * works out the new length. The model stays locked throughout, and a failure while filling removes
 * the new file and restores the one it replaced.
 */
#include "mainwindow/main.Transform.h"

#include "album/Album.Layers.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Model.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace brv {

namespace {

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double AValue) {
    return static_cast<int>(std::nearbyint(AValue));
}

bool Contains(std::initializer_list<int> AList, int AValue) {
    return std::find(AList.begin(), AList.end(), AValue) != AList.end();
}

// Only the last extension is replaced: "a.b.Qrv" with ".bak" becomes "a.b.bak" in the same folder.
QString WithSuffix(const QString& AFileName, const QString& ASuffix) {
    const QFileInfo info(AFileName);
    return info.dir().filePath(info.completeBaseName() + ASuffix);
}

}  // namespace

// A node decides before the product ids are looked at. The letters are compared by order in
// TransformProject, where 'B' and above need a page count, so a new rule must be placed with that
// in mind. 0 means that no rule fits the pair.
char TransformRule(int ASourceID, int ATargetID, bool AFromNode) {
    if (AFromNode) {
        return 'A';
    }
    if (ASourceID == 2 && Contains({1, 3, 23}, ATargetID)) {
        return 'B';
    }
    if (ASourceID == 205 && Contains({206, 207}, ATargetID)) {
        return 'C';
    }
    if (ASourceID == 1 && ATargetID == 2) {
        return 'D';
    }
    if ((ASourceID == 3 && ATargetID == 23) || (ASourceID == 23 && ATargetID == 3) ||
        (ASourceID == 206 && ATargetID == 207) || (ASourceID == 207 && ATargetID == 206)) {
        return 'E';
    }
    return 0;
}

// The source's first and last page numbers are exchanged for the target's, then the count is
// rounded up to a whole step. With 40 pages, 1 and 1 in the source, 2 and 2 in the target and a
// step of 4, it goes from 42 to 44. The minimum is applied after the rounding and is not rounded
// itself. ANumber is set even when the maximum is exceeded and the result is false.
bool TransformPageCount(int APages, TProduct& ASource, TProduct& ATarget, bool AAddTwo, int& ANumber) {
    int n = APages - ASource.PageNumberLast() - ASource.PageNumberFirst() + ATarget.PageNumberFirst() +
            ATarget.PageNumberLast();
    if (AAddTwo) {
        n += 2;
    }
    const int step = ATarget.NumberOfPagesMul();
    // A step of 0 must not reach the modulo, which would divide by zero.
    if (step > 0 && n % step >= 1) {
        n += step - n % step;
    }
    if (n < ATarget.NumberOfPagesMin()) {
        n = ATarget.NumberOfPagesMin();
    }
    ANumber = n;
    return n <= ATarget.NumberOfPagesMax();
}

// Replaces the layers of ATarget with scaled copies of those of ASource, which keeps its own. The
// rotation is matched before the sizes are read, so the scales come from the sheet as it stands
// after turning.
void CopySheet(TSheet& ASource, TSheet& ATarget) {
    ATarget.Rotate(ASource.Rotation() - ATarget.Rotation());
    ATarget.SetAlphaColor(ASource.AlphaColor());
    // Each axis has its own scale, so proportions may change. From 1000 to 1500 wide the scale is
    // 1.5 and a left edge of 100 moves to 150; a source size of 0 leaves the values as they are.
    const float sx = ASource.Width() != 0 ? float(ATarget.Width()) / float(ASource.Width()) : 1.0f;
    const float sy = ASource.Height() != 0 ? float(ATarget.Height()) / float(ASource.Height()) : 1.0f;
    TLayerList* layers = ATarget.Layers();
    while (layers->Count() > 0) {
        TLayer* layer = layers->Get(layers->Count() - 1);
        // The layer leaves the list before it is freed, so the list never holds a dead pointer.
        layers->Extract(layer);
        TAlbumObject::Free(layer);
    }
    TObjectStorage* owner = ATarget.Storage();
    for (TLayer* source : *ASource.Layers()) {
        // The copy is created for the target's storage, as the two sheets belong to different
        // projects.
        TLayer* layer = source->CreateInstance(owner);
        layer->Assign(*source);
        layers->Add(layer);
        layer->SetParent(&ATarget);
        const TRect r = source->BoundRect();
        // The edges are scaled one by one instead of position and size, so layers that touch in
        // the source still share an edge after rounding.
        layer->SetBoundRect(TRect(RoundHalfEven(float(r.Left) * sx), RoundHalfEven(float(r.Top) * sy),
                                  RoundHalfEven(float(r.Right) * sx), RoundHalfEven(float(r.Bottom) * sy)));
        layer->FixResizeLayer();
        ATarget.FixLayerBleeds(layer);
        layer->Update();
    }
    if (ASource.Storage() != nullptr) {
        ASource.Storage()->FreeResources();
    }
    // The thumbnail is refreshed only once all layers are in place, and only when the owner is an
    // album storage.
    if (auto* store = dynamic_cast<TCustomAlbumStorage*>(owner)) {
        store->RefreshThumbnail(&ATarget);
        store->FreeResources();
    }
}

TTransformCommand::TTransformCommand(TMainModel& AModel) : FModel(AModel) {}

QString TTransformCommand::GetText(int AKey) {
    // Without a text source the key itself is shown.
    return Text ? Text(AKey) : QString::number(AKey);
}

// Up to the installation of the template each refusal simply returns, and the chosen file is not
// yet touched. After that, failures are thrown, once the files have been put back. ANode, when
// given, selects rule 'A' and supplies the canvas frame.
void TTransformCommand::TransformProject(int ATargetID, TNode* ANode) {
    TCustomAlbumStorage* project = FModel.Project();
    TProduct* source = FModel.Product();
    if (project == nullptr || source == nullptr) {
        return;
    }
    FModel.Lock();
    // Every way out releases the busy lock.
    struct TUnlock {
        TMainModel& Model;
        // An exception leaving a destructor would end the program, so one from UnLock is
        // swallowed.
        ~TUnlock() {
            try {
                Model.UnLock();
            } catch (...) {
            }
        }
    } unlock{FModel};
    {
        FModel.SaveChanges();
        TAlbum* album = FModel.Album();
        TProduct* target = CatalogueManager->Find<TProduct>(ATargetID);
        AssertInput(target != nullptr, QStringLiteral("Product %1 not found").arg(ATargetID));
        TProductCover* cover =
            album->CoverID() != 0 ? CatalogueManager->Find<TProductCover>(album->CoverID()) : nullptr;
        TProductPaperSize* paper =
            album->PaperSize() != 0 ? CatalogueManager->Find<TProductPaperSize>(album->PaperSize()) : nullptr;
        if (InstallProductFiles && !InstallProductFiles(*target)) {
            return;
        }
        // This only shows the text; the caller has to return by itself.
        auto stop = [&](const std::function<void(const QString&)>& AShow, const QString& AText) {
            if (AShow) {
                AShow(AText);
            }
        };
        if (cover != nullptr) {
            const auto& covers = target->Covers().GetEnumerator();
            // Covers are compared as objects, so this relies on the catalogue giving one object
            // per cover. An album without a cover passes.
            if (std::find(covers.begin(), covers.end(), cover) == covers.end()) {
                stop(ShowMessage, QStringLiteral("Esta tapa no existe en el producto de destino"));
                return;
            }
        }
        if (paper != nullptr) {
            // From here on paper is the target's own size, which rule 'A' sets in the new album.
            paper = target->PaperSizes().Similar(paper);
            if (paper == nullptr) {
                stop(ShowMessage, QStringLiteral("Esta medida no existe en el producto de destino"));
                return;
            }
        }
        if (IsTemporaryProject(project->FileName())) {
            stop(ShowMessage, GetText(16243));
            return;
        }
        // The rule and the new page count are settled before any file is touched.
        const char rule = TransformRule(album->ID(), ATargetID, ANode != nullptr);
        int pages = 0;
        if (rule >= 'B' &&
            !TransformPageCount(album->NumberOfPages(), *source, *target, rule == 'D', pages)) {
            stop(ShowError, GetText(16247));
            return;
        }
        // The open project is saved before the file name is asked for, so cancelling there does
        // not undo the save.
        project->Save();
        QString fileName = AskFileName ? AskFileName(project->FileName()) : QString();
        if (fileName.isEmpty()) {
            return;
        }
        fileName = WithSuffix(fileName, QStringLiteral(".Qrv"));
        // The second test catches the same file reached by another path. Without both, the open
        // project's own file could be renamed to ".bak" below.
        if (fileName.compare(project->FileName(), Qt::CaseInsensitive) == 0 ||
            QFileInfo(fileName) == QFileInfo(project->FileName())) {
            stop(ShowError, GetText(16244));
            return;
        }
        // Without AskReplace an existing file is kept and the command ends.
        if (QFileInfo::exists(fileName) && !(AskReplace && AskReplace(GetText(16245)))) {
            return;
        }
        if (OnProgress) {
            OnProgress(GetText(16246), 0);
        }
        const QString templateFile = InstallTemplate ? InstallTemplate(*target) : QString();
        if (templateFile.isEmpty()) {
            return;
        }
        // The new file: the template under a temporary name, an existing file kept as ".bak", then renamed.
        const QString work = WithSuffix(fileName, QStringLiteral(".$$$"));
        const QString backup = WithSuffix(fileName, QStringLiteral(".bak"));
        // QFile::copy does not overwrite, so a leftover work file would make it fail. The backup
        // is removed before its rename for the same reason.
        QFile::remove(work);
        if (!QFile::copy(templateFile, work)) {
            throw Exception(QStringLiteral("No se puede crear %1").arg(QDir::toNativeSeparators(work)));
        }
        // The copy takes over the template's permissions, and a read-only template would give a
        // project that cannot be saved.
        QFile(work).setPermissions(QFile(work).permissions() | QFileDevice::WriteOwner);
        bool backedUp = false;
        if (QFileInfo::exists(fileName)) {
            QFile::remove(backup);
            if (!QFile::rename(fileName, backup)) {
                QFile::remove(work);
                throw Exception(
                    QStringLiteral("No se puede sustituir %1").arg(QDir::toNativeSeparators(fileName)));
            }
            backedUp = true;
        }
        // If this fails, the replaced file gets its name back before the error is thrown. After a
        // success the ".bak" file stays.
        if (!QFile::rename(work, fileName)) {
            QFile::remove(work);
            if (backedUp) {
                QFile::rename(backup, fileName);
            }
            throw Exception(QStringLiteral("No se puede crear %1").arg(QDir::toNativeSeparators(fileName)));
        }
        std::unique_ptr<TCustomAlbumStorage> store;
        try {
            store = std::make_unique<TCustomAlbumStorage>(fileName);
            TAlbum* next = store->Album();
            TSheetList* from = album->Sheets();
            TSheetList* to = next->Sheets();
            const int n = from->Count();
            // The divisor is the last index of the loop where index 0 is skipped, so the bar can
            // reach 100: with 20 sheets, index 19 gives 100 and index 5 gives 26. A divisor of 0
            // counts as finished.
            auto progress = [&](int AIndex, int ADivisor) {
                if (OnProgress) {
                    OnProgress(Format(GetText(16248), {AIndex, n}),
                               ADivisor > 0 ? RoundHalfEven(double(AIndex) * 100 / ADivisor) : 100);
                }
            };
            auto copy = [&](int AFrom, int ATo) {
                // Sheets without a counterpart are skipped without an error, so the new album must
                // have its page count before copying starts.
                if (AFrom >= 0 && AFrom < from->Count() && ATo >= 0 && ATo < to->Count()) {
                    CopySheet(*from->Get(AFrom), *to->Get(ATo));
                }
            };
            switch (rule) {
                case 'A': {
                    const int frameID = ANode->ReadAttributeInteger(QStringLiteral("CanvasFrame"), 0);
                    TProductCanvasFrame* frame = CatalogueManager->Find<TProductCanvasFrame>(frameID);
                    // The paper size is set ahead of the copying because CopySheet scales to the
                    // size the target sheet has at that moment.
                    if (paper != nullptr) {
                        next->SetPaperSize(paper);
                    }
                    for (int i = 0; i < n; ++i) {
                        progress(i, n);
                        copy(i, i);
                    }
                    next->SetCanvasFrame(frame);
                    break;
                }
                case 'B':
                    next->SetCover(CatalogueManager->Find<TProductCover>(5));
                    next->SetBackSize(0);
                    if (next->Cover() != nullptr && n > 0) {
                        // The first sheet of the source becomes the new cover, and the others move
                        // up by one: with 4 sheets, 1, 2 and 3 go to 2, 3 and 4. Index 1 keeps
                        // what the new album had there.
                        next->Cover()->Assign(*from->Get(0));
                    }
                    next->SetNumberOfPages(pages, templateFile);
                    for (int i = 1; i < n; ++i) {
                        progress(i, n - 1);
                        copy(i, i + 1);
                    }
                    break;
                case 'C':
                    if (cover != nullptr) {
                        next->SetCover(cover);
                        next->SetBackSize(album->BackSize());
                        if (next->Cover() != nullptr && album->Cover() != nullptr) {
                            next->Cover()->Assign(*album->Cover());
                        }
                    }
                    next->SetNumberOfPages(pages, templateFile);
                    // The inner sheets keep their index, while the last one goes to the end
                    // whatever the new length: with 10 sheets going into 12, 1 to 8 stay and 9
                    // becomes 11.
                    for (int i = 1; i <= n - 2; ++i) {
                        progress(i, n - 1);
                        copy(i, i);
                    }
                    if (OnProgress) {
                        OnProgress(Format(GetText(16248), {n - 1, n}), 100);
                    }
                    copy(n - 1, to->Count() - 1);
                    break;
                case 'D':
                    next->SetNumberOfPages(pages, templateFile);
                    // The loop starts at 1, so sheet 0 of the new album keeps the template's
                    // content. The two added pages were already counted by TransformPageCount.
                    for (int i = 1; i < n; ++i) {
                        progress(i, n - 1);
                        copy(i, i);
                    }
                    break;
                case 'E': {
                    const auto& covers = target->Covers().GetEnumerator();
                    const bool sameCover = std::any_of(covers.begin(), covers.end(), [&](TProductCover* c) {
                        return c->ID() == album->CoverID();
                    });
                    // The cover's content is taken only when the target offers the same cover by
                    // id; otherwise the template's cover stays.
                    if (sameCover) {
                        next->SetBackSize(album->BackSize());
                        if (next->Cover() != nullptr && album->Cover() != nullptr) {
                            next->Cover()->Assign(*album->Cover());
                        }
                    }
                    next->SetNumberOfPages(pages, templateFile);
                    for (int i = 1; i < n; ++i) {
                        progress(i, n - 1);
                        copy(i, i);
                    }
                    break;
                }
                default:
                    break;
            }
            store->Save();
        } catch (...) {
            // Nothing half-made stays: the new file goes and a replaced file comes back.
            store.reset();
            // The store must be gone by now, since Windows does not remove a file that is still
            // held open. The backup can only take the name back once it is free.
            QFile::remove(fileName);
            if (backedUp) {
                QFile::rename(backup, fileName);
            }
            throw;
        }
        if (OnProgress) {
            OnProgress(QString(), -2);
        }
        FModel.SaveChanges();
        // Ownership of the new project passes to the model. The pointers taken from the old one,
        // such as project and album, must not be used after this.
        FModel.SetProject(std::move(store));
    }
}

}  // namespace brv
