/*
 * Clears up what earlier orders left in the data folder, one batch file at a time. The constructor
 * fills the function members with dialogs, and the flows call only through those members, so a
 * caller may replace any of them afterwards. Offer reads the envelope number of each pending file:
 * a readable batch goes through Ask to Resume or Delete, an unreadable one through
 * DeleteUnreadable to DeleteUnreadableBatch or SetAside. ReportReceived handles the orders
 * recorded as sent instead. File moves and removals that fail are logged, and the flow goes on.
 */
#include "mainwindow/main.Order.h"

#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "checkout/Order.Send.View.h"
#include "checkout/Order.View.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/Threads.h"
#include "skin/Message.h"
#include "skin/TaskDialogEx.h"
#include "zuvo/ZuvoObjects.h"
#include "zuvo/ZuvoRender.h"
#include "zuvo/ZuvoSender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSet>

namespace brv {

namespace {

// The pictures of "DB/Pict" that are the unreadable batch file's own: those named after the batch number its
// file name carries. When another batch file bears the same number they may be that batch's, and none is
// taken; a picture that a readable batch names is never taken.
QStringList PicturesOwnedBy(const QString& ABatchFile) {
    const QString fileName = QFileInfo(ABatchFile).fileName();
    // The first six characters are the batch number, zero padded as in ReportReceived:
    // "000123.b07" gives "000123", and a picture belongs to it only if its name starts the same
    // way.
    const QString number = fileName.left(6);
    QSet<QString> claimed;
    for (const QString& other : PendingZuvoBatches()) {
        const QString otherName = QFileInfo(other).fileName();
        if (otherName == fileName) {
            continue;
        }
        if (otherName.startsWith(number)) {
            return {};
        }
        try {
            TZuvoBatch batch;
            batch.LoadFromFile(other);
            for (const TZuvoRoll* roll : batch.Rolls()) {
                for (const TZuvoFrame* frame : roll->Frames()) {
                    // PictureName reduces a full path to the bare name, the form that entryList
                    // gives below, so the two can be compared.
                    claimed << TPendingBatches::PictureName(frame->ImageID());
                }
            }
        } catch (...) {
            // Another damaged file claims nothing by its contents; its number kept it apart above.
        }
    }
    const QDir folder(ZuvoPictureFolder());
    QStringList result;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        if (IsZuvoPictureName(name) && name.startsWith(number) && !claimed.contains(name)) {
            result << folder.filePath(name);
        }
    }
    return result;
}

// Moves a file into AFolder under its own name, or with ".2", ".3" ... after it when that is taken.
bool MoveInto(const QString& AFileName, const QDir& AFolder) {
    const QString name = QFileInfo(AFileName).fileName();
    QString target = AFolder.filePath(name);
    // With "a.jpg" and "a.jpg.2" already in the folder, the loop ends at "a.jpg.3". QFile::rename
    // does not overwrite an existing file, so a free name has to be found first.
    for (int i = 2; QFileInfo::exists(target); ++i) {
        target = AFolder.filePath(QStringLiteral("%1.%2").arg(name).arg(i));
    }
    return QFile::rename(AFileName, target);
}

// Failure is only logged: the callers have already dealt with the pictures and have nothing to
// undo.
void RemoveBatchFile(const QString& ABatchFile) {
    if (QFile::remove(ABatchFile)) {
        WriteLogFmt(QStringLiteral("Batch deleted: %s"), {ABatchFile}, 0);
    } else {
        WriteLogFmt(QStringLiteral("Cannot delete batch: %s"), {ABatchFile}, 0);
    }
}

}  // namespace

TPendingBatches::TPendingBatches() {
    Ask = [](const QString& AEnvelopeNumber) {
        TQueryResumeSendDlg dialog;
        dialog.SetEnvelopeNumber(AEnvelopeNumber);
        return Dialogs().Execute(dialog);
    };
    ConfirmDelete = [](const QString& AEnvelopeNumber) {
        TMessageDlg dialog;
        // QLabel guesses the text format by default; plain text keeps characters of an inserted
        // number or file name from being read as markup. The other dialogs here do the same.
        dialog.MessageLbl()->setTextFormat(Qt::PlainText);
        dialog.MessageLbl()->setText(
            Format(QStringLiteral("¿Desea eliminar el pedido %s sin enviarlo? No se podrá recuperar."),
                   {AEnvelopeNumber}));
        // Any answer but Yes, closing the box included, keeps the batch.
        return Dialogs().Execute(dialog) == mrYes;
    };
    Resume = [](const QString& ABatchFile) {
        TOrderView view;
        view.SetBatchFile(ABatchFile);
        Dialogs().Execute(view);
    };
    TellReceived = [](const QString& AEnvelopeNumber) {
        TTaskDialogEx dialog;
        dialog.Label1()->setTextFormat(Qt::PlainText);
        const QString order = AEnvelopeNumber.isEmpty() ? QStringLiteral("Su último pedido")
                                                        : QStringLiteral("Su pedido ") + AEnvelopeNumber;
        dialog.SetMessage(order +
                          QStringLiteral(" se envió completo y el laboratorio lo ha recibido, aunque el "
                                         "programa se cerró antes de confirmárselo. No es necesario "
                                         "volver a pedirlo."));
        dialog.SetIcon(0);
        dialog.SetButtons(mbOK);
        Dialogs().Execute(dialog);
    };
    DeleteUnreadable = [](const QString& ABatchName) {
        TTaskDialogEx dialog;
        dialog.Label1()->setTextFormat(Qt::PlainText);
        dialog.SetMessage(Format(
            QStringLiteral(
                "El pedido pendiente \"%s\" no se puede leer: el archivo está dañado y el pedido no se "
                "podrá enviar. Puede apartarlo (se guardará con sus imágenes en la carpeta \"%s\") o "
                "eliminarlo. Después se seguirá con el pedido nuevo."),
            {ABatchName, AsideFolder()}));
        dialog.SetIcon(2);
        dialog.SetButtons(mbAbort | mbIgnore);
        // The positions 4 and 6 must stay those of the abort and ignore buttons chosen above,
        // because the result is judged by mrAbort and not by the caption.
        QPushButton* remove = dialog.AllButtons()[4];
        QPushButton* aside = dialog.AllButtons()[6];
        remove->setText(QStringLiteral("Eliminar"));
        aside->setText(QStringLiteral("Apartar"));
        // The default button is the one that loses nothing, and every result other than mrAbort
        // also means setting aside.
        aside->setDefault(true);
        return Dialogs().Execute(dialog) == mrAbort;
    };
}

QString TPendingBatches::AsideFolder() {
    return QDir(ZuvoDataFolder()).filePath(QStringLiteral("Apartados"));
}

// Decides which file a frame's image ID may reach when pictures are deleted. "a.jpg" is returned
// as it is, a full path to "a.jpg" directly in the picture folder gives "a.jpg", and "sub/a.jpg"
// gives an empty string because it is relative. Callers must treat empty as "no file".
QString TPendingBatches::PictureName(const QString& AImageID) {
    QString name = AImageID;
    if (AImageID.contains(QLatin1Char('/'))) {
        const QFileInfo info(AImageID);
        // Both sides are cleaned before they are compared, so a path that climbs out with ".."
        // resolves to another folder and is refused.
        if (!info.isAbsolute() ||
            QDir::cleanPath(info.path()) != QDir::cleanPath(QFileInfo(ZuvoPictureFolder()).absoluteFilePath())) {
            return QString();
        }
        name = info.fileName();
    }
    // Runs for both forms: a path ending in "/" has an empty file name, and a backslash, which is
    // a separator on Windows, gets past the test for "/" above.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        return QString();
    }
    return name;
}

void TPendingBatches::Delete(const QString& ABatchFile) {
    TZuvoBatch batch;
    // Loading comes before any removal, so an exception here leaves the pictures and the batch
    // file in place.
    batch.LoadFromFile(ABatchFile);
    if (const TZuvoRoll* roll = batch.Rolls().First()) {
        for (const TZuvoFrame* frame : roll->Frames()) {
            const QString name = PictureName(frame->ImageID());
            if (name.isEmpty()) {
                WriteLogFmt(QStringLiteral("Invalid image name: %s"), {frame->ImageID()}, 0);
                continue;
            }
            const QString path = QDir(ZuvoPictureFolder()).filePath(name);
            // A picture that is already gone is no error, so a deletion that was cut short can be
            // repeated.
            if (QFileInfo::exists(path) && !QFile::remove(path)) {
                WriteLogFmt(QStringLiteral("Cannot delete image: %s"), {path}, 0);
            }
        }
    }
    // The batch file goes last because it is the only list of its pictures; removed earlier, an
    // interruption would leave pictures that nothing names.
    RemoveBatchFile(ABatchFile);
}

void TPendingBatches::SetAside(const QString& ABatchFile) {
    const QDir aside(AsideFolder());
    const QStringList pictures = PicturesOwnedBy(ABatchFile);
    // The batch file moves first, and if that fails the pictures stay where they are, so the two
    // are not separated.
    if (!aside.mkpath(QStringLiteral(".")) || !MoveInto(ABatchFile, aside)) {
        WriteLogFmt(QStringLiteral("Cannot set batch aside: %s"), {ABatchFile}, 3);
        return;
    }
    WriteLogFmt(QStringLiteral("Batch set aside: %s"), {ABatchFile}, 0);
    for (const QString& picture : pictures) {
        // One picture that cannot be moved is logged and the rest still follow the batch.
        if (!MoveInto(picture, aside)) {
            WriteLogFmt(QStringLiteral("Cannot set image aside: %s"), {picture}, 3);
        }
    }
}

void TPendingBatches::DeleteUnreadableBatch(const QString& ABatchFile) {
    for (const QString& picture : PicturesOwnedBy(ABatchFile)) {
        if (!QFile::remove(picture)) {
            WriteLogFmt(QStringLiteral("Cannot delete image: %s"), {picture}, 0);
        }
    }
    RemoveBatchFile(ABatchFile);
}

void TPendingBatches::ReportReceived() {
    for (const TSentZuvoOrder& order : SentZuvoOrders()) {
        // What the cut left of the batch goes: the lab has all of it.
        const QString rest =
            QDir(ZuvoDataFolder()).filePath(QString::asprintf("%06d.b07", order.BatchNumber));
        // A failed removal is logged and must not keep the customer from hearing that the order
        // arrived.
        try {
            if (QFileInfo::exists(rest)) {
                DiscardZuvoBatch(rest);
            }
        } catch (...) {
            WriteLogException();
        }
        WriteLogFmt(QStringLiteral("Order received by the lab: %s"), {order.EnvelopeNumber}, 0);
        TellReceived(order.EnvelopeNumber);
        // The record is forgotten only after the message was shown. If the program ends before
        // this, the next start tells the customer again, which is better than not at all.
        ForgetSentZuvoOrder(order.Record);
    }
}

void TPendingBatches::Offer() {
    // The list is fetched once, before the loop, so batches deleted or moved on the way do not
    // disturb the iteration.
    for (const QString& file : PendingZuvoBatches()) {
        QString envelope;
        try {
            envelope = ZuvoBatchEnvelopeNumber(file);
        } catch (...) {
            // One damaged file must not block every order: the customer decides what becomes of it.
            WriteLogFmt(QStringLiteral("Unreadable batch: %s (%s)"),
                        {file, ExceptionMessage(std::current_exception())}, 3);
            if (DeleteUnreadable(QFileInfo(file).fileName())) {
                DeleteUnreadableBatch(file);
            } else {
                SetAside(file);
            }
            // Without an envelope number there is nothing to ask about, and the file has just been
            // moved or deleted.
            continue;
        }
        const int answer = Ask(envelope);
        if (answer == mrYes) {
            // The confirmation appears only after mrCancel. Declining it, or any other answer to
            // Ask, leaves the batch for the next offer.
            Resume(file);
        } else if (answer == mrCancel && ConfirmDelete(envelope)) {
            Delete(file);
        }
    }
}

TSheet* SheetAfterCheckout(TAlbum& AAlbum, TSheet* ACurrent) {
    TSheetList* sheets = AAlbum.Sheets();
    // The checkout may have removed and freed the sheet, so ACurrent is only looked up by its
    // pointer and not dereferenced.
    if (ACurrent != nullptr && sheets->IndexOf(ACurrent) < 0) {
        ACurrent = nullptr;
    }
    if (TSheet* cover = AAlbum.Cover()) {
        return cover;
    }
    if (ACurrent == nullptr && sheets->Count() > 0) {
        return sheets->Get(0);
    }
    return ACurrent;
}

}  // namespace brv
