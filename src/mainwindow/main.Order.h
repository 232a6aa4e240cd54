// What the main window's order and export commands decide, apart from the window: the batches an earlier
// order left unsent (offered for resumption, kept or deleted), and where the window goes after a checkout
// changed the project.
//
// Main thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace brv {

class TAlbum;
class TSheet;

class TPendingBatches {
public:
    // The answer for one batch: mrYes resume, mrCancel delete, anything else keep (the resume question by
    // default).
    std::function<int(const QString& AEnvelopeNumber)> Ask;
    // Whether the customer confirms the deletion of the batch (a question by default).
    std::function<bool(const QString& AEnvelopeNumber)> ConfirmDelete;
    // Resumes the send of one batch (the online checkout on that batch by default).
    std::function<void(const QString& ABatchFile)> Resume;
    // The answer for a batch file that cannot be read, named by its file name: true deletes it, false keeps
    // it aside (a question by default; closing it keeps the batch aside).
    std::function<bool(const QString& ABatchName)> DeleteUnreadable;

    // Tells the customer that the lab has received the order of that envelope number (an information box by
    // default).
    std::function<void(const QString& AEnvelopeNumber)> TellReceived;

    TPendingBatches();
    // At the start: tells of every order the lab received whole whose completion page never showed (the
    // program ended first), finishes the removal of its batch, and forgets the record.
    void ReportReceived();
    // Asks about every batch file of "DB/Data", one after the other, with its envelope number. A batch that
    // cannot be read is named to the customer, kept aside or deleted as he answers, and the offer goes on.
    void Offer();

    // Deletes the pictures the first roll's frames name in "DB/Pict" and then the batch file, logging what
    // cannot be deleted. A picture name that is not a plain file name of that folder is logged and skipped.
    static void Delete(const QString& ABatchFile);
    // A batch that cannot be read, and its own pictures: those named after its batch number, unless another
    // batch file bears that number too or a readable batch names them. SetAside moves them into the folder
    // AsideFolder beside it (never over another file), DeleteUnreadableBatch deletes them.
    static void SetAside(const QString& ABatchFile);
    static void DeleteUnreadableBatch(const QString& ABatchFile);
    // "DB/Data/Apartados": the batches kept aside, with their pictures.
    static QString AsideFolder();
    // The plain file name of a picture a frame names: a bare name, or a full path inside "DB/Pict"; empty for
    // anything else (separators, "..", another folder).
    static QString PictureName(const QString& AImageID);
};

// The sheet the window shows after a checkout that changed the album: the cover when the album has one, else
// the current sheet when it is still in the album, else the first sheet; nullptr for an album without sheets.
TSheet* SheetAfterCheckout(TAlbum& AAlbum, TSheet* ACurrent);

}  // namespace brv
