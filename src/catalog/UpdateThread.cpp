/*
 * Finds, downloads and verifies a newer setup of the program, through free functions that
 * TUpdateThread::Execute drives as a state machine. The states run 0 wait, 1 request, 2 compare, 3
 * wait, 4 download, 5 verify and 10 end; a step moves on by calling SetStatus, and one that throws
 * before that is run again. The offer read in state 1 stays in the thread's fields, and Offer puts
 * it together again for states 4 and 5. The open file passes between those two in FDownload, which
 * deletes it unless AcceptUpdate has renamed it.
 */
#include "catalog/UpdateThread.h"

#include "core/HTTPUtils.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <pugixml.hpp>
#include <sodium.h>

namespace brv {

namespace {

// The setup of a new version is a program, not a catalogue: a generous cap all the same.
constexpr int64_t MaxSetupBytes = int64_t(1) << 30;
// The offer of a new version is a short XML record.
constexpr int64_t MaxOfferAnswer = 64 << 10;

// Gives days since 30 December 1899, the TDateTime count, with the time of day as the fraction:
// 1900-01-01T12:00:00 gives 2.5. A text with only a date counts as its midnight, and one that
// cannot be read gives 0.
TDateTime XMLDateTime(const QString& AText) {
    QDateTime value = QDateTime::fromString(AText, Qt::ISODateWithMs);
    if (!value.isValid()) {
        value = QDateTime::fromString(AText, Qt::ISODate);
    }
    if (!value.isValid()) {
        const QDate date = QDate::fromString(AText, Qt::ISODate);
        if (!date.isValid()) {
            return 0;
        }
        value = QDateTime(date, QTime(0, 0));
    }
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), value.timeSpec());
    return static_cast<double>(epoch.msecsTo(value)) / 86400000.0;
}

}  // namespace

// The first part that differs decides, compared as a number: 1.9.0 against 1.10 finds 1 = 1 and
// then 9 < 10, so the offer is newer, where a comparison of texts would say the opposite. Equal
// versions are not newer.
bool IsNewerVersion(const QString& ARunning, const QString& AOffered) {
    const QStringList running = ARunning.split(QLatin1Char('.'));
    const QStringList offered = AOffered.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < running.size(); ++i) {
        bool okRunning = false;
        bool okOffered = true;
        const int mine = running[i].trimmed().toInt(&okRunning);
        const int theirs = i < offered.size() ? offered[i].trimmed().toInt(&okOffered) : 0;
        if (!okRunning || !okOffered) {
            return false;
        }
        if (mine != theirs) {
            return mine < theirs;
        }
    }
    return false;
}

bool IsVersionText(const QString& AText) {
    const QStringList parts = AText.split(QLatin1Char('.'));
    if (parts.size() > 4) {
        return false;
    }
    for (const QString& part : parts) {
        const QString number = part.trimmed();
        // Nine digits at most keep the number below the int limit of 2147483647, so IsNewerVersion
        // can convert it. An empty part is refused, which covers an empty text as well as 1..2 and
        // a dot at the end.
        if (number.isEmpty() || number.size() > 9 ||
            !std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            return false;
        }
    }
    return true;
}

TUpdateOffer RequestUpdateOffer(const QString& ARunningVersion, bool ADumpRequest) {
    TStringList request;
    request.Add(QStringLiteral("ID=1"));
    request.Add(QStringLiteral("DealerNumber=%1").arg(DealerNumber));
    request.Add(QStringLiteral("MachineNumber=%1").arg(MachineNumber));
    request.Add(QStringLiteral("SoftwareVersion=") + ARunningVersion);
    if (ADumpRequest) {
        WriteDebugDump(QStringLiteral("URLVersion(Request).txt"), RedactedForm(request).toUtf8());
    }
    TBytesStream answer;
    if (HTTPPost(URLVersion, request, answer, MaxOfferAnswer) != 200) {
        RaiseHTTPError();
    }
    const QByteArray bytes = answer.Bytes();
    WriteDebugDump(QStringLiteral("URLVersion(Response).XML"), bytes);
    pugi::xml_document document;
    document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
    const pugi::xml_node root = document.document_element();
    // pugixml answers an absent element with an empty string, so an answer without Version, or
    // without a root, gives an empty version, which CompareVersion takes as nothing to install.
    const auto text = [&root](const char* AName) {
        return QString::fromUtf8(root.child(AName).child_value()).trimmed();
    };
    TUpdateOffer offer;
    offer.Version = text("Version");
    offer.CreationDateAndTime = XMLDateTime(text("CreationDateAndTime"));
    offer.URL = text("URL");
    bool ok = false;
    offer.Size = text("Size").toLongLong(&ok);
    // A failed conversion leaves 0, which would pass for a declared size; -1 makes DownloadUpdate
    // refuse the offer.
    if (!ok) {
        offer.Size = -1;
    }
    offer.SHA256 = text("SHA256");
    offer.Signature = text("Signature");
    return offer;
}

QString UpdateFolder() {
    // An empty base would otherwise turn the path into /Updates at the root of the file system.
    if (UserDataFolder.isEmpty()) {
        throw EOSError(QStringLiteral("No hay carpeta de datos del usuario para las actualizaciones"));
    }
    return UserDataFolder + QStringLiteral("/Updates");
}

QString UpdateSetupPath(const QString& AVersion) {
    // The version becomes part of a file name. IsVersionText lets through only digits, dots and
    // white space around the numbers, so no path separator can get in.
    if (!IsVersionText(AVersion)) {
        throw EUpdateVerifyError(QStringLiteral("La versión ofrecida no es válida"));
    }
    QStringList parts = AVersion.split(QLatin1Char('.'));
    for (QString& part : parts) {
        part = part.trimmed();
    }
    return QDir(UpdateFolder()).filePath(QStringLiteral("Update %1").arg(parts.join(QLatin1Char('.'))));
}

QString UpdateDownloadPath(const QString& AVersion) {
    return UpdateSetupPath(AVersion) + QStringLiteral(".download");
}

// The object owns the descriptor and closes it in both cases. The name is removed only when the
// download was not accepted, so dropping the object is all a caller does to discard a download.
TUpdateDownload::~TUpdateDownload() {
    ::close(FHandle);
    if (!FAccepted) {
        ::unlink(QFile::encodeName(FFileName).constData());
    }
}

std::unique_ptr<TUpdateDownload> DownloadUpdate(const TUpdateOffer& AOffer) {
    const QString path = UpdateDownloadPath(AOffer.Version);
    if (AOffer.Size < 0 || AOffer.Size > MaxSetupBytes) {
        throw EUpdateVerifyError(QStringLiteral("El tamaño de la actualización no es válido"));
    }
    ForcePrivateFolder(UpdateFolder());
    // An earlier attempt's file goes; the new one is made afresh.
    ::unlink(QFile::encodeName(path).constData());
    // The object takes the new descriptor before the transfer starts, so an exception from HTTPGet
    // or RaiseHTTPError closes and deletes the partial file on the way out.
    auto download = std::make_unique<TUpdateDownload>(path, CreateExclusiveFile(path));
    THandleStream file(download->Handle());
    if (HTTPGet(AOffer.URL, file, AOffer.Size) != 200) {
        RaiseHTTPError();
    }
    return download;
}

QString AcceptUpdate(TUpdateDownload& ADownload, const TUpdateOffer& AOffer, const QString& APublicKey) {
    const QString setup = UpdateSetupPath(AOffer.Version);
    // The bytes verified are read from the file as written, not from whatever its name may hold by now.
    QByteArray content;
    struct stat info {};
    if (::fstat(ADownload.Handle(), &info) != 0) {
        RaiseLastOSError(errno);
    }
    // The file is loaded only when its length matches the offer. Otherwise content stays empty and
    // the -1 passed below makes VerifyUpdate raise its size error.
    if (info.st_size == AOffer.Size) {
        content.resize(static_cast<qsizetype>(info.st_size));
        int64_t done = 0;
        while (done < info.st_size) {
            // pread takes its own offset, so the position the download left in the descriptor does
            // not matter; the loop gathers short reads until the whole file is in.
            const ssize_t count = ::pread(ADownload.Handle(), content.data() + done,
                                          static_cast<size_t>(info.st_size - done), done);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            // A count of 0 means the file ended early and sets no errno, so EIO supplies the text
            // of the message.
            if (count <= 0) {
                throw EReadError(QStringLiteral("No se puede leer el archivo \"%1\": %2")
                                     .arg(ADownload.FileName(), SysErrorMessage(count < 0 ? errno : EIO)));
            }
            done += count;
        }
    }
    // A file that does not verify is never kept where the user might start it (the download goes with it).
    VerifyUpdate(content, info.st_size == AOffer.Size ? AOffer.Size : -1, AOffer.SHA256, AOffer.Signature,
                 APublicKey);
    // Only a verified file takes the setup's name, in the same folder of this user's own; the rename replaces
    // an earlier one at once.
    if (::rename(QFile::encodeName(ADownload.FileName()).constData(), QFile::encodeName(setup).constData()) !=
        0) {
        throw EWriteError(QStringLiteral("No se puede renombrar \"%1\": %2")
                              .arg(ADownload.FileName(), SysErrorMessage(errno)));
    }
    ADownload.Accepted();
    return setup;
}

void VerifyUpdate(const QByteArray& AFile, int64_t ASize, const QString& ASHA256, const QString& ASignature,
                  const QString& APublicKey) {
    if (ASize < 0 || AFile.size() != ASize) {
        throw EUpdateVerifyError(QStringLiteral("El tamaño de la actualización no coincide"));
    }
    const QByteArray digest = QCryptographicHash::hash(AFile, QCryptographicHash::Sha256);
    if (digest.toHex() != ASHA256.trimmed().toLower().toLatin1()) {
        throw EUpdateVerifyError(QStringLiteral("La suma SHA-256 de la actualización no coincide"));
    }
    const QByteArray key = QByteArray::fromBase64(APublicKey.trimmed().toLatin1());
    const QByteArray signature = QByteArray::fromBase64(ASignature.trimmed().toLatin1());
    // crypto_sign_verify_detached takes no lengths for the key and the signature, so both are
    // checked before it reads their 32 and 64 bytes. sodium_init gives 1 when the library is
    // already set up; only a negative result is a failure.
    if (key.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES || sodium_init() < 0 ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    reinterpret_cast<const unsigned char*>(AFile.constData()),
                                    static_cast<unsigned long long>(AFile.size()),
                                    reinterpret_cast<const unsigned char*>(key.constData())) != 0) {
        throw EUpdateVerifyError(QStringLiteral("La firma de la actualización no es válida"));
    }
}

TUpdateThread::TUpdateThread(const QString& ARunningVersion)
    : FRunningVersion(ARunningVersion.isEmpty() ? GetApplicationVersion() : ARunningVersion) {}

// Execute uses this class's fields, which are destroyed right after this body, so the destructor
// must wait for a running thread to finish.
TUpdateThread::~TUpdateThread() {
    Terminate();
    if (Started() && !Finished()) {
        WaitFor();
    }
}

void TUpdateThread::SetStatus(int AValue) {
    // The retry count belongs to one state, so each change of state starts it again from 0.
    FStatus = AValue;
    FRetries = 0;
    if (!OnStatus) {
        return;
    }
    // The texts come from the catalogue: one that does not fit its argument is shown as it stands.
    const auto format = [](int AKey, const QString& AArgument) {
        const QString pattern = GetResourceString(AKey);
        try {
            return Format(pattern, {AArgument});
        } catch (const Exception&) {
            return pattern;
        }
    };
    QString text;
    switch (AValue) {
    case 0: text = format(5667, FRunningVersion); break;
    case 1: text = GetResourceString(5668); break;
    case 2: text = GetResourceString(5669); break;
    case 3: text = format(5670, FVersion); break;
    case 4: text = format(5671, FVersion); break;
    case 5: text = GetResourceString(5672); break;
    default: break;
    }
    Synchronize([this, AValue, text] {
        if (OnStatus) {  // the receiver may have let go meanwhile (main thread both)
            OnStatus(AValue, text);
        }
    });
}

void TUpdateThread::Finish(bool ACanClose) {
    SetStatus(10);
    FCanClose = ACanClose;
}

void TUpdateThread::IncRetries(const QString& AMessage) {
    WriteLogFmt(QStringLiteral("TUpdateThread.IncRetries(AMessage=%s)"), {AMessage}, 0);
    ++FRetries;
    WriteLogFmt(QStringLiteral("Retries=%d"), {FRetries}, 0);
    FLastError = AMessage;
}

// Returns after WaitMs, or at once when TerminatedSet signals FWake, so ending the thread does not
// sit out the pause.
void TUpdateThread::Wait() {
    FWake.WaitFor(WaitMs);
}

void TUpdateThread::Execute() {
    FStatus = 0;
    FRetries = 0;
    FCanClose = false;
    SetStatus(0);
    while (FStatus != 10) {
        // A state gets four attempts: the fourth failure in a row raises FRetries to 4, and the
        // next turn ends the thread. Termination is looked for here as well, once before each
        // step.
        if (Terminated() || FRetries > 3) {
            Finish(false);
            break;
        }
        try {
            switch (FStatus) {
            case 0: Wait(); SetStatus(1); break;
            case 1: RequestVersion(); break;
            case 2: CompareVersion(); break;
            case 3: Wait(); SetStatus(4); break;
            case 4: DownloadSetup(); break;
            case 5: VerifySetup(); break;
            default: Finish(false); break;
            }
        } catch (...) {
            WriteLogException();
            const QString message = ExceptionMessage(std::current_exception());
            IncRetries(message);
            if (FRetries > 0 && !Terminated() && OnError) {
                const int retries = FRetries;
                const int status = FStatus;
                Synchronize([this, retries, status, message] {
                    if (OnError) {
                        OnError(retries, status, message);
                    }
                });
            }
        }
    }
    if (OnCloseNeeded) {
        const bool canClose = FCanClose;
        Synchronize([this, canClose] {
            if (OnCloseNeeded) {
                OnCloseNeeded(canClose);
            }
        });
    }
}

void TUpdateThread::RequestVersion() {
    const TUpdateOffer offer = RequestUpdateOffer(FRunningVersion, true);
    FVersion = offer.Version;
    FCreationDateAndTime = offer.CreationDateAndTime;
    FURL = offer.URL;
    FSize = offer.Size;
    FSHA256 = offer.SHA256;
    FSignature = offer.Signature;
    SetStatus(2);
}

TUpdateOffer TUpdateThread::Offer() const {
    // The values are matched by position, so this list must keep the order of TUpdateOffer's
    // fields.
    return {FVersion, FCreationDateAndTime, FURL, FSize, FSHA256, FSignature};
}

void TUpdateThread::CompareVersion() {
    if (!FVersion.isEmpty() && !IsVersionText(FVersion)) {
        WriteLogFmt(QStringLiteral("TUpdateThread: the offered version \"%s\" is refused"), {FVersion}, 2);
        Finish(false);
        return;
    }
    if (FVersion.isEmpty() || !IsNewerVersion(FRunningVersion, FVersion)) {
        Finish(false);
        return;
    }
    // Without a key nothing downloaded could ever be accepted.
    if (UpdatePublicKey.isEmpty()) {
        WriteLog(QStringLiteral("TUpdateThread: no key to verify updates with; the update is not fetched"), 2);
        Finish(false);
        return;
    }
    SetStatus(3);
}

void TUpdateThread::DownloadSetup() {
    FSetupPath = UpdateSetupPath(FVersion);
    // The old download goes before the new one is made. Left to the assignment below, its
    // destructor would run after DownloadUpdate had created the new file under the same name, and
    // would delete that file.
    FDownload.reset();
    FDownload = DownloadUpdate(Offer());
    SetStatus(5);
}

void TUpdateThread::VerifySetup() {
    if (!FDownload) {
        SetStatus(4);
        return;
    }
    // A refused setup is not tried again: its exception is caught here and ends the thread, while
    // other errors pass to Execute, which repeats this step with the same open file.
    try {
        FSetupPath = AcceptUpdate(*FDownload, Offer(), UpdatePublicKey);
    } catch (const EUpdateVerifyError&) {
        WriteLogException();
        FDownload.reset();
        Finish(false);
        return;
    }
    FDownload.reset();
    FVerified = true;
    WriteLogFmt(QStringLiteral("TUpdateThread: version %s verified in %s"), {FVersion, FSetupPath}, 2);
    Finish(false);
}

}  // namespace brv
