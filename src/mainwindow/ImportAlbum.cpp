/*
 * Joins the parts of a project recorded on several discs into one file, driven by a state machine
 * that is kept apart from its dialog. TImportAlbum holds the state, the open output file and a
 * view record; SetState queues RunState through Post, and each step fills the view, then either
 * waits for a button or sets the next state. The dialog supplies the callbacks, forwards clicks
 * and edits, and redraws from the view on OnChanged. The discs must come in order from 1, since
 * each part is appended to the same open file. All endings go through Finish, which closes the
 * file and reports the result through OnDone.
 */
#include "mainwindow/ImportAlbum.h"

#include "dunmarro/maindefs.h"
#include "mainwindow/main.Skin.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "skin/Message.h"
#include "skin/YesMessage.h"
#include "wizard/ProductInfo.pdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace brv {

namespace {

// The messages carry accents and « » quotes, so what() is read as UTF-8.
QString ExceptionText(const std::exception& AError) {
    return QString::fromUtf8(AError.what());
}

}  // namespace

TImportAlbum::TImportAlbum(const TVolume& AMediaVolume) : FMediaVolume(AMediaVolume) {}

TImportAlbum::~TImportAlbum() {
    CloseFile();
}

// Returns the first entry that is not a folder, hidden and system files included, or an empty text
// if there is none. The listing is unsorted, so a disc is expected to hold a single file beside
// its folders.
QString TImportAlbum::FindPart(const QString& AFolder) {
    const QDir root(AFolder);
    const QFileInfoList entries = root.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (!entry.isDir()) {
            return entry.absoluteFilePath();
        }
    }
    return QString();
}

// Only the last extension is dropped: a part "album.v2.001" gives the base "album.v2" and, if
// SanitizeFileName leaves that as it is, the proposal "album.v2.Qrv".
QString TImportAlbum::ProposedFileName(const QString& APart, const QString& AProjectsFolder) {
    // Only the base name of the disc's file: a name from the disc never chooses the folder.
    const QString base = SanitizeFileName(QFileInfo(APart).completeBaseName());
    return QDir(AProjectsFolder).filePath(base + QStringLiteral(".Qrv"));
}

void TImportAlbum::Changed() {
    if (OnChanged) {
        OnChanged();
    }
}

// AText picks a window text and AFallback is its default. A text whose placeholders do not fit
// AArgs is shown unformatted, so a bad text cannot stop the import.
void TImportAlbum::Show(int AText, const QString& AFallback, TFormatArgs AArgs) {
    const QString text = WindowText(AText, AFallback);
    try {
        FView.Info = Format(text, AArgs);
    } catch (const EConvertError&) {
        FView.Info = text;
    }
}

// The step is queued, not called, so a running step finishes and its view is drawn before the next
// one starts. The queued call checks FFinished because the import may end while it waits.
void TImportAlbum::SetState(TImportAlbumState AState) {
    FState = AState;
    if (Post) {
        Post([this] {
            if (!FFinished) {
                RunState();
            }
        });
    }
}

// The volumes are asked for again on each call, so a disc changed in the same drive is found with
// its new label. The drive is matched by device, or by cleaned path when the starting volume has
// no device.
bool TImportAlbum::CurrentVolume(TVolume& AVolume) const {
    for (const TVolume& volume : Volumes().Removable()) {
        const bool same = FMediaVolume.Device.isEmpty()
                              ? QDir::cleanPath(volume.Path) == QDir::cleanPath(FMediaVolume.Path)
                              : volume.Device == FMediaVolume.Device;
        if (same) {
            AVolume = volume;
            return true;
        }
    }
    return false;
}

// Splits the label at spaces: word 1 is the identifier, word 2 the disc's index, word 3 the number
// of discs; word 0 is not checked. "X 77 2 3" gives "77", 2 and 3. With a null ACount three words
// are enough. The outputs are assigned after the checks, so a throw leaves them unchanged.
void TImportAlbum::ReadLabel(QString& AIdentifier, int& AIndex, int* ACount) const {
    TVolume volume;
    if (!CurrentVolume(volume)) {
        throw EConvertError(QStringLiteral("No hay ningún disco en la unidad."));
    }
    const QStringList words = volume.Label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool indexOk = false;
    bool countOk = ACount == nullptr;
    // value() gives an empty text for a missing word, which toInt refuses, so a short label needs
    // no test before this line.
    const int index = words.value(2).toInt(&indexOk, 10);
    const int count = ACount != nullptr ? words.value(3).toInt(&countOk, 10) : 0;
    if (words.size() < (ACount != nullptr ? 4 : 3) || !indexOk || !countOk) {
        throw EConvertError(Format(
            QStringLiteral("La etiqueta del disco «%s» no es la de un proyecto grabado en varios discos."),
            {volume.Label}));
    }
    AIdentifier = words[1];
    AIndex = index;
    if (ACount != nullptr) {
        *ACount = count;
    }
}

void TImportAlbum::CloseFile() {
    if (FStream) {
        FStream->close();
        FStream.reset();
    }
}

// Only the first call has an effect. FFinished is set before OnDone runs, so a cancel or a queued
// step arriving later does nothing.
void TImportAlbum::Finish(int AResult) {
    if (FFinished) {
        return;
    }
    FFinished = true;
    // Closed before the removal below, as Windows does not delete a file that is still open.
    // FFileCreated limits that removal to a file this import opened; cancelling earlier leaves an
    // existing file of that name alone.
    CloseFile();
    // A joined file that did not complete is of no use, and it must not pass for a project.
    if (AResult != mrOk && FFileCreated) {
        QFile::remove(FDstFilename);
    }
    FState = STATE_END;
    if (OnDone) {
        OnDone(AResult);
    }
}

void TImportAlbum::FormShow() {
    SetState(STATE_START);
}

// Runs the step of FState. Both buttons start hidden and a state shows those it accepts; a state
// that shows none passes on by itself through SetState. The cases that end the import return
// without Changed, as OnDone has already been called.
void TImportAlbum::RunState() {
    FView.OkVisible = false;
    FView.CancelVisible = false;
    switch (FState) {
        case STATE_START:
            Show(5731,
                 QStringLiteral("Este asistente une en un proyecto las partes grabadas en varios discos. "
                                "Pulse Aceptar para empezar."));
            FView.OkVisible = true;
            FView.CancelVisible = true;
            FView.FileNamePanel = false;
            FView.ProgressPanel = false;
            FVolumeIdentifier.clear();
            FExpectedIndex = 1;
            FCancelImport = false;
            break;
        case STATE_Select_FileName: {
            Show(5732, QStringLiteral("Elija el nombre del proyecto que se va a crear."));
            FView.FileNamePanel = true;
            FView.CancelVisible = true;
            TVolume volume;
            // Without a readable part the last chosen name stays; if there is none, OK remains
            // hidden until a name is typed or picked.
            const QString part = CurrentVolume(volume) ? FindPart(volume.Path) : QString();
            if (!part.isEmpty()) {
                FDstFilename = ProposedFileName(part, ProjectsFolder);
            }
            FView.FileName = FDstFilename;
            FView.OkVisible = !FView.FileName.isEmpty();
            break;
        }
        case STATE_Create_File: {
            Show(5733, QStringLiteral("Creando el proyecto..."));
            FView.FileNamePanel = false;
            FView.ProgressPanel = false;
            CloseFile();
            auto file = std::make_unique<QFile>(FDstFilename);
            // Truncate empties an existing file, which is why OkBtnClick asks before entering this
            // state. On failure FFileCreated stays as it was and the user returns to the name.
            if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                if (ShowError) {
                    ShowError(Format(QStringLiteral("No se puede crear el archivo «%s»: %s"),
                                     {QDir::toNativeSeparators(FDstFilename), file->errorString()}));
                }
                SetState(STATE_Select_FileName);
                break;
            }
            FFileCreated = true;
            // The stream stays open across all the discs, so each CopyPart continues where the
            // previous one ended.
            FStream = std::move(file);
            SetState(STATE_Get_Import_Values);
            break;
        }
        case STATE_Get_Import_Values:
            Show(5734, QStringLiteral("Leyendo los datos del disco..."));
            try {
                // The identifier and the count are fixed here for the whole set, even when the
                // disc is not number 1. Starting with disc 2 of 3 keeps its identifier and then
                // asks for disc 1.
                ReadLabel(FVolumeIdentifier, FMultiMediaIndex, &FMultiMediaCount);
            } catch (const std::exception& e) {
                // The user may only leave: without the set's values the import cannot go on.
                FView.Info = ExceptionText(e);
                FView.CancelVisible = true;
                if (ShowError) {
                    ShowError(ExceptionText(e));
                }
                break;
            }
            SetState(FMultiMediaIndex == FExpectedIndex ? STATE_Check_Disk : STATE_Disk_Number_Error);
            break;
        case STATE_Check_Disk:
            Show(5735, QStringLiteral("Comprobando el disco..."));
            try {
                // Only the identifier and index are read again; the count remains that of the
                // first label.
                ReadLabel(FTmpVolume, FMultiMediaIndex, nullptr);
            } catch (const std::exception&) {
                // An identifier from ReadLabel is never empty, so clearing this one makes an
                // unreadable label end as the wrong volume, where the user can try another disc.
                FTmpVolume.clear();
            }
            if (FTmpVolume != FVolumeIdentifier) {
                SetState(STATE_Disk_Volume_Error);
            } else {
                SetState(FMultiMediaIndex == FExpectedIndex ? STATE_Import_Album : STATE_Disk_Number_Error);
            }
            break;
        case STATE_Import_Album:
            FView.CancelVisible = true;
            FView.ProgressPanel = true;
            FView.Progress = 0;
            Show(5736, QStringLiteral("Copiando el disco %d de %d..."), {FExpectedIndex, FMultiMediaCount});
            // The view is drawn now because the copy runs inside this step, and the Changed at the
            // end would come only after it.
            Changed();
            try {
                CopyPart();
            } catch (const std::exception& e) {
                if (ShowError) {
                    ShowError(ExceptionText(e));
                }
                // A failed copy ends the whole import: the file already holds part of this disc,
                // so reading the disc again would append it twice.
                Finish(mrCancel);
                return;
            }
            // CopyPart returns normally when cancelled, so the flag must be tested before the part
            // counts as copied.
            if (FCancelImport) {
                Finish(mrCancel);
                return;
            }
            SetState(STATE_Next_Disk);
            break;
        case STATE_Next_Disk:
            FView.ProgressPanel = false;
            Show(5737, QStringLiteral("Disco copiado."));
            // With 3 discs, after disc 1 the expected index becomes 2 and the step waits for OK;
            // after disc 3 nothing is left and the import goes to STATE_END. The increment belongs
            // here alone, so a wrong disc never advances the count.
            if (FMultiMediaIndex < FMultiMediaCount) {
                ++FExpectedIndex;
                Show(5738, QStringLiteral("Introduzca el disco %d de %d y pulse Aceptar."),
                     {FExpectedIndex, FMultiMediaCount});
                FView.OkVisible = true;
                FView.CancelVisible = true;
            } else {
                SetState(STATE_END);
            }
            break;
        case STATE_Disk_Number_Error:
            Show(5739,
                 QStringLiteral("Este no es el disco esperado. Introduzca el disco %d y pulse Aceptar."),
                 {FExpectedIndex});
            FView.OkVisible = true;
            FView.CancelVisible = true;
            break;
        case STATE_Disk_Volume_Error:
            Show(5740,
                 QStringLiteral(
                     "Este disco no es del proyecto. Introduzca el disco %d de «%s» y pulse Aceptar."),
                 {FExpectedIndex, FVolumeIdentifier});
            FView.OkVisible = true;
            FView.CancelVisible = true;
            break;
        // mrOk makes Finish keep the joined file.
        case STATE_END:
            CloseFile();
            Finish(mrOk);
            return;
    }
    Changed();
}

// Appends the current disc's part to FStream in chunks and reports progress after each. Failures
// are thrown for RunState to show; a cancel just leaves the loop. FStream must already be open.
void TImportAlbum::CopyPart() {
    TVolume volume;
    if (!CurrentVolume(volume)) {
        throw EFOpenError(QStringLiteral("No hay ningún disco en la unidad."));
    }
    FSrcFilename = FindPart(volume.Path);
    if (FSrcFilename.isEmpty()) {
        throw EFOpenError(QStringLiteral("El disco no contiene ninguna parte del proyecto."));
    }
    QFile part(FSrcFilename);
    if (!part.open(QIODevice::ReadOnly)) {
        throw EFOpenError(Format(QStringLiteral("No se puede abrir «%s»: %s"),
                                 {QDir::toNativeSeparators(FSrcFilename), part.errorString()}));
    }
    const int64_t size = part.size();
    // A part two and a half times kBufferSize takes three passes, the last one half full. An empty
    // part skips the loop, so the division by size is never reached with 0.
    const int64_t buffer = std::min(size, kBufferSize);
    int64_t position = 0;
    FChunksRead = 0;
    const QString progressText = WindowText(5741, QStringLiteral("Copiados %.1f de %.1f MB"));
    while (position < size && !FCancelImport) {
        const int64_t count = std::min(buffer, size - position);
        const QByteArray data = part.read(count);
        // A short read counts as an error, since going on would leave a gap in the joined file.
        if (data.size() != count) {
            throw EReadError(Format(QStringLiteral("No se puede leer «%s»: %s"),
                                    {QDir::toNativeSeparators(FSrcFilename), part.errorString()}));
        }
        if (FStream->write(data) != count) {
            throw EWriteError(Format(QStringLiteral("No se puede escribir «%s»: %s"),
                                     {QDir::toNativeSeparators(FDstFilename), FStream->errorString()}));
        }
        ++FChunksRead;
        position += count;
        // Calculated in floating point: 1 MB of 4 gives 25.
        FView.Progress = static_cast<int>(Round(position * 100.0 / size));
        QString text;
        try {
            text = Format(progressText, {position / 1048576.0, size / 1048576.0});
        } catch (const EConvertError&) {
            text = progressText;
        }
        if (text != FView.ProgressText) {
            FView.ProgressText = text;
        }
        Changed();
        // Lets clicks through during the copy; this is how CancelBtnClick gets to set
        // FCancelImport, which the loop tests before the next chunk.
        if (ProcessMessages) {
            ProcessMessages();
        }
    }
    // QFile buffers its writes, so a full disk may show only here. It must be known before the
    // user is told to change the disc.
    if (!FStream->flush()) {
        throw EWriteError(
            Format(QStringLiteral("No se puede escribir «%s»"), {QDir::toNativeSeparators(FDstFilename)}));
    }
}

// The meaning of OK depends on the state. In states that are working rather than waiting, the
// click is ignored.
void TImportAlbum::OkBtnClick() {
    switch (FState) {
        case STATE_START:
            SetState(STATE_Select_FileName);
            break;
        case STATE_Select_FileName: {
            // The name comes from the view, which also holds typed text; FDstFilename takes it
            // only once it is accepted.
            const QString name = FView.FileName.trimmed();
            if (name.isEmpty()) {
                break;
            }
            // An existing file (perhaps another project) is replaced only when the user says so.
            if (QFileInfo::exists(name) && !(AskOverwrite && AskOverwrite(name))) {
                break;
            }
            FDstFilename = name;
            SetState(STATE_Create_File);
            break;
        }
        case STATE_Next_Disk:
        case STATE_Disk_Number_Error:
        case STATE_Disk_Volume_Error:
            SetState(STATE_Check_Disk);
            break;
        default:
            break;
    }
}

// During the copy the import must not finish at once, because CopyPart is still on the stack and
// using FStream.
void TImportAlbum::CancelBtnClick() {
    if (FState == STATE_Import_Album && !FFinished) {
        // The copy stops after the chunk in hand and then ends the import.
        FCancelImport = true;
        return;
    }
    Finish(mrCancel);
}

void TImportAlbum::SelectFileNameBtnClick() {
    if (!AskFileName) {
        return;
    }
    const QString name = AskFileName(FDstFilename);
    // A cancelled save dialog leaves the choice as it was.
    if (name.isEmpty()) {
        return;
    }
    FDstFilename = name;
    FView.FileName = name;
    FView.OkVisible = true;
    Changed();
}

// OK follows the text only while the name is being chosen, so an edit cannot bring the button up
// in another state.
void TImportAlbum::FileNameEdited(const QString& AText) {
    FView.FileName = AText;
    if (FState == STATE_Select_FileName) {
        FView.OkVisible = !AText.trimmed().isEmpty();
    }
    Changed();
}

// ---------------------------------------------------------------------------------------------------------
// The dialog

TImportAlbumDlg::TImportAlbumDlg(const TVolume& AMediaVolume, QWidget* AParent)
    : TSkinForm(AParent), FImport(std::make_unique<TImportAlbum>(AMediaVolume)) {
    setObjectName(QStringLiteral("ImportAlbumDlg"));
    setWindowTitle(QStringLiteral("Importar proyecto"));
    SetClientSize(440, 220);
    FInfoLbl = MakeLabel(QStringLiteral("InfoLbl"), QString(), QRect(16, 12, 408, 64));
    FInfoLbl->setWordWrap(true);
    FPanel1 = new QWidget(this);
    FPanel1->setObjectName(QStringLiteral("Panel1"));
    FPanel1->setGeometry(16, 84, 408, 36);
    FFileNameEdt = new QLineEdit(FPanel1);
    FFileNameEdt->setObjectName(QStringLiteral("FileNameEdt"));
    FFileNameEdt->setGeometry(0, 6, 360, 24);
    FSelectFileNameBtn = new QToolButton(FPanel1);
    FSelectFileNameBtn->setObjectName(QStringLiteral("SelectFileNameBtn"));
    FSelectFileNameBtn->setText(QStringLiteral(" ... "));
    FSelectFileNameBtn->setGeometry(366, 5, 42, 26);
    FPanel2 = new QWidget(this);
    FPanel2->setObjectName(QStringLiteral("Panel2"));
    FPanel2->setGeometry(16, 84, 408, 56);
    FProgress = new QProgressBar(FPanel2);
    FProgress->setObjectName(QStringLiteral("Progress"));
    FProgress->setGeometry(0, 4, 408, 20);
    FProgress->setRange(0, 100);
    FProgressLbl = new QLabel(FPanel2);
    FProgressLbl->setObjectName(QStringLiteral("ProgressLbl"));
    FProgressLbl->setGeometry(0, 30, 408, 20);
    auto* navPanel = new QWidget(this);
    navPanel->setObjectName(QStringLiteral("NavPanel"));
    navPanel->setGeometry(0, 170, 440, 50);
    FOkBtn = new QPushButton(QStringLiteral("Aceptar"), navPanel);
    FOkBtn->setObjectName(QStringLiteral("OkBtn"));
    FOkBtn->setGeometry(244, 10, 86, 28);
    FCancelBtn = new QPushButton(QStringLiteral("Cancelar"), navPanel);
    FCancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    FCancelBtn->setGeometry(338, 10, 86, 28);

    TImportAlbum& import = *FImport;
    import.Post = [this](std::function<void()> AStep) { QTimer::singleShot(0, this, std::move(AStep));
};
import.ProcessMessages = [] { QCoreApplication::processEvents();
};  // namespace brv
import.AskFileName = [this](const QString& AFileName) {
    QFileDialog dialog(this, QStringLiteral("Guardar proyecto"),
                       AFileName.isEmpty() ? ProjectsFolder : AFileName, QStringLiteral("Proyectos (*.Qrv)"));
dialog.setOption(QFileDialog::DontUseNativeDialog);
dialog.setAcceptMode(QFileDialog::AcceptSave);
dialog.setDefaultSuffix(QStringLiteral("Qrv"));
// The import asks itself before it replaces a file.
dialog.setOption(QFileDialog::DontConfirmOverwrite);
// An empty result tells SelectFileNameBtnClick that nothing was chosen.
if (Dialogs().Execute(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return QString();
}
return dialog.selectedFiles().constFirst();
}
;
import.AskOverwrite = [](const QString& AFileName) { TMessageDlg question;
// Plain text keeps characters such as < or & in a file name from being read as markup.
question.MessageLbl()->setTextFormat(Qt::PlainText);
question.MessageLbl()->setText(Format(QStringLiteral("El archivo «%s» ya existe. ¿Desea reemplazarlo?"),
                                      {QDir::toNativeSeparators(AFileName)}));
return Dialogs().Execute(question) == mrYes;
}
;
import.ShowError = [](const QString& AText) { TYesMessageDlg::Execute(AText);
}
;
import.OnChanged = [this] { UpdateView();
}
;
import.OnDone = [this](int AResult) { done(AResult);
}
;
connect(FOkBtn, &QPushButton::clicked, this, [this] { FImport->OkBtnClick(); });
connect(FCancelBtn, &QPushButton::clicked, this, [this] { FImport->CancelBtnClick(); });
connect(FSelectFileNameBtn, &QToolButton::clicked, this, [this] { FImport->SelectFileNameBtnClick(); });
// textEdited fires for the user's typing but not for setText, so UpdateView does not feed its own
// change back into the import.
connect(FFileNameEdt, &QLineEdit::textEdited, this,
        [this](const QString& AText) { FImport->FileNameEdited(AText); });
LoadSkin();
UpdateView();
}

TImportAlbumDlg::~TImportAlbumDlg() = default;

// Showing the dialog again after the first step has moved on does not restart the import.
void TImportAlbumDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    if (FImport->State() == STATE_START && !FImport->Finished()) {
        FImport->FormShow();
    }
}

// The inherited reject is not called: the dialog closes through OnDone, so a cancel during the
// copy leaves it open until the copy has stopped.
void TImportAlbumDlg::reject() {
    // Escape and the window's close button cancel as the Cancel button does.
    FImport->CancelBtnClick();
}

void TImportAlbumDlg::UpdateView() {
    const TImportAlbumView& view = FImport->View();
    FInfoLbl->setText(view.Info);
    FOkBtn->setVisible(view.OkVisible);
    FCancelBtn->setVisible(view.CancelVisible);
    FPanel1->setVisible(view.FileNamePanel);
    // Both panels start at the same place, so the file name panel wins when both are wanted.
    FPanel2->setVisible(view.ProgressPanel && !view.FileNamePanel);
    // Setting the same text again would move the cursor to the end while the user types in the
    // middle of the name.
    if (FFileNameEdt->text() != view.FileName) {
        FFileNameEdt->setText(view.FileName);
    }
    FProgress->setValue(view.Progress);
    if (FProgressLbl->text() != view.ProgressText) {
        FProgressLbl->setText(view.ProgressText);
    }
}

// Runs the dialog until it closes and returns the joined file's name, or an empty text if the
// import was cancelled or failed.
QString ExecuteImportAlbum(const TVolume& AVolume, QWidget* AParent) {
    TImportAlbumDlg dialog(AVolume, AParent);
    return Dialogs().Execute(dialog) == mrOk ? dialog.FDstFilename() : QString();
}

}  // namespace brv
