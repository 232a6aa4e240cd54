// The check for a newer version of the program, shared by the start-up's thread and the update dialog. The
// version request is posted to URLVersion; an offered version that is newer than the running one has its
// setup downloaded into the folder of updates, a folder of this user's own in the user data folder, under a
// temporary name, reading no more than the size the answer declares, and verified from the file it was
// written to: its size, its SHA-256 and its Ed25519 signature under UpdatePublicKey must all match the
// version answer. Only then is it renamed to "Update <version>" in the same folder. The program never runs
// what it downloaded: a verified setup is left in place and reported, and the user installs it. An offered
// version that is not one to four dot-separated numbers is refused before anything is downloaded.
//
// The version answer: a root element with Version, CreationDateAndTime (XML date and time), URL, and for
// the verification Size (bytes), SHA256 (hex) and Signature (base64 Ed25519 signature of the file's bytes).
#pragma once

#include "rtl/DateUtils.h"
#include "rtl/SyncObjs.h"
#include "rtl/Threads.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace brv {

BRV_DECLARE_EXCEPTION(EUpdateVerifyError, Exception)

// Whether AOffered (dot-separated numbers) is newer than ARunning, part by part as numbers. A part of
// AOffered that is missing counts as 0; a part that is not a number makes it not newer.
bool IsNewerVersion(const QString& ARunning, const QString& AOffered);

// Whether AText is a version: one to four numbers separated by dots (spaces around a number ignored).
bool IsVersionText(const QString& AText);

// The version service's answer.
struct TUpdateOffer {
    QString Version;
    TDateTime CreationDateAndTime = 0;
    QString URL;
    int64_t Size = -1;  // -1 when the answer gives none
    QString SHA256;
    QString Signature;
};

// Posts the version request of ARunningVersion to URLVersion and reads the answer; the request is dumped
// (debug level 0) when ADumpRequest is set, the answer always. A status other than 200 raises
// "Error HTTP %d - %s".
TUpdateOffer RequestUpdateOffer(const QString& ARunningVersion, bool ADumpRequest);

// The folder of updates: "Updates" in the user data folder, which only this user may enter (0700).
QString UpdateFolder();
// Where the verified setup of AVersion is kept: "Update <version>" in the folder of updates. Its download
// arrives first under the same name with ".download" added. Raises EUpdateVerifyError when AVersion is not a
// version.
QString UpdateSetupPath(const QString& AVersion);
QString UpdateDownloadPath(const QString& AVersion);

// A setup downloaded and not yet accepted: its file, created afresh and held open, so that what is verified
// is what was written. The file goes with the object unless it was accepted.
class TUpdateDownload {
public:
    TUpdateDownload(const QString& AFileName, int AHandle) : FFileName(AFileName), FHandle(AHandle) {}
    ~TUpdateDownload();
    TUpdateDownload(const TUpdateDownload&) = delete;
    TUpdateDownload& operator=(const TUpdateDownload&) = delete;

    const QString& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }
    // Its name was given to the verified setup: the file stays.
    void Accepted() { FAccepted = true; }

private:
    QString FFileName;
    int FHandle;
    bool FAccepted = false;
};

// Downloads the offer's setup to UpdateDownloadPath in the folder of updates (made a folder of this user's
// own first; EOSError when it cannot be), replacing an earlier download: the file is created afresh, so that
// nothing that stands at its name is followed. The transfer stops as soon as more than the declared size (at
// most 1 GiB) arrives (EHTTPTooLarge); an offer without a valid size raises EUpdateVerifyError before
// anything is fetched. A failed download is deleted.
std::unique_ptr<TUpdateDownload> DownloadUpdate(const TUpdateOffer& AOffer);

// Verifies the bytes of ADownload's file against the offer and APublicKey and renames the file to
// UpdateSetupPath, which it answers. A download that does not verify is deleted and EUpdateVerifyError
// raised.
QString AcceptUpdate(TUpdateDownload& ADownload, const TUpdateOffer& AOffer, const QString& APublicKey);

// Checks AFile against the expected size, the SHA-256 (hex) and the base64 Ed25519 signature under the
// base64 public key; raises EUpdateVerifyError naming what does not match.
void VerifyUpdate(const QByteArray& AFile, int64_t ASize, const QString& ASHA256, const QString& ASignature,
                  const QString& APublicKey);

class TUpdateThread : public TThread {
public:
    using TOnStatus = std::function<void(int Status, const QString& AMessage)>;
    using TOnError = std::function<void(int Retries, int Status, const QString& AMessage)>;
    using TOnCloseNeeded = std::function<void(bool CloseNeeded)>;

    // Suspended, with an empty version. The creator sets the events, OnTerminate and FreeOnTerminate and
    // starts it. ARunningVersion: the program's version (GetApplicationVersion by default).
    explicit TUpdateThread(const QString& ARunningVersion = QString());
    ~TUpdateThread() override;

    // Run on the main thread (synchronised): the state's text at every change; each failed attempt; and once
    // at the end, whether the program must close (never, since a setup is never started).
    TOnStatus OnStatus;
    TOnError OnError;
    TOnCloseNeeded OnCloseNeeded;

    QString Version() const { return FVersion; }
    // The verified setup, once state 5 passed; empty otherwise.
    QString SetupPath() const { return FVerified ? FSetupPath : QString(); }
    // Milliseconds of the waits of states 0 and 3 (tests shorten them).
    uint32_t WaitMs = 1000;

protected:
    void Execute() override;
    void TerminatedSet() override { FWake.SetEvent(); }

private:
    void SetStatus(int AValue);
    void Finish(bool ACanClose);
    void IncRetries(const QString& AMessage);
    void Wait();
    void RequestVersion();
    void CompareVersion();
    void DownloadSetup();
    void VerifySetup();
    TUpdateOffer Offer() const;

    // The download between its states; gone once verified or refused.
    std::unique_ptr<TUpdateDownload> FDownload;

    QString FRunningVersion;
    QString FVersion;
    TDateTime FCreationDateAndTime = 0;
    QString FURL;
    int64_t FSize = -1;
    QString FSHA256;
    QString FSignature;
    QString FSetupPath;
    bool FVerified = false;
    bool FCanClose = false;
    QString FLastError;
    int FStatus = 0;
    int FRetries = 0;
    TEvent FWake{true, false};
};

}  // namespace brv
