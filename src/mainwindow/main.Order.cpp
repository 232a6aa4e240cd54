#include "mainwindow/main.Order.h"

#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "checkout/Order.Send.View.h"
#include "checkout/Order.View.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "skin/Message.h"

#include <QLabel>
#include "zuvo/ZuvoObjects.h"
#include "zuvo/ZuvoRender.h"
#include "zuvo/ZuvoSender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brv {

TPendingBatches::TPendingBatches() {
    Ask = [](const QString& AEnvelopeNumber) {
        TQueryResumeSendDlg dialog;
        dialog.SetEnvelopeNumber(AEnvelopeNumber);
        return Dialogs().Execute(dialog);
    };
    ConfirmDelete = [](const QString& AEnvelopeNumber) {
        TMessageDlg dialog;
        dialog.MessageLbl()->setTextFormat(Qt::PlainText);
        dialog.MessageLbl()->setText(
            Format(QStringLiteral("¿Desea eliminar el pedido %s sin enviarlo? No se podrá recuperar."),
                   {AEnvelopeNumber}));
        return Dialogs().Execute(dialog) == mrYes;
    };
    Resume = [](const QString& ABatchFile) {
        TOrderView view;
        view.SetBatchFile(ABatchFile);
        Dialogs().Execute(view);
    };
}

QString TPendingBatches::PictureName(const QString& AImageID) {
    QString name = AImageID;
    if (AImageID.contains(QLatin1Char('/'))) {
        const QFileInfo info(AImageID);
        if (!info.isAbsolute() ||
            QDir::cleanPath(info.path()) != QDir::cleanPath(QFileInfo(ZuvoPictureFolder()).absoluteFilePath())) {
            return QString();
        }
        name = info.fileName();
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        return QString();
    }
    return name;
}

void TPendingBatches::Delete(const QString& ABatchFile) {
    TZuvoBatch batch;
    batch.LoadFromFile(ABatchFile);
    if (const TZuvoRoll* roll = batch.Rolls().First()) {
        for (const TZuvoFrame* frame : roll->Frames()) {
            const QString name = PictureName(frame->ImageID());
            if (name.isEmpty()) {
                WriteLogFmt(QStringLiteral("Invalid image name: %s"), {frame->ImageID()}, 0);
                continue;
            }
            const QString path = QDir(ZuvoPictureFolder()).filePath(name);
            if (QFileInfo::exists(path) && !QFile::remove(path)) {
                WriteLogFmt(QStringLiteral("Cannot delete image: %s"), {path}, 0);
            }
        }
    }
    if (QFile::remove(ABatchFile)) {
        WriteLogFmt(QStringLiteral("Batch deleted: %s"), {ABatchFile}, 0);
    } else {
        WriteLogFmt(QStringLiteral("Cannot delete batch: %s"), {ABatchFile}, 0);
    }
}

void TPendingBatches::Offer() {
    for (const QString& file : PendingZuvoBatches()) {
        const QString envelope = ZuvoBatchEnvelopeNumber(file);
        const int answer = Ask(envelope);
        if (answer == mrYes) {
            Resume(file);
        } else if (answer == mrCancel && ConfirmDelete(envelope)) {
            Delete(file);
        }
    }
}

TSheet* SheetAfterCheckout(TAlbum& AAlbum, TSheet* ACurrent) {
    TSheetList* sheets = AAlbum.Sheets();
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
