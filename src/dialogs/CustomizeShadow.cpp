/*
 * Edits the shadow of a layer while the user watches, through a model that holds a working copy of
 * the values and a dialog that shows them. A typed number or a moved slider is stored in the copy,
 * and the end of the outermost update writes the whole copy to the layer's shadow and calls
 * OnChange. The same lock count silences the widgets: while the dialog fills them it holds an
 * update open, and the model ignores the edits and sliders during that time. Values for a layer
 * without a shadow come from a defaults file or from fixed fallbacks, and OK saves the current
 * values as such a file. Opacity is stored as 0 to 255 but shown as 0 to 100, so it is converted
 * on each way in and out.
 */
#include "dialogs/CustomizeShadow.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <pugixml.hpp>

#include <algorithm>

#include "album/Album.Layers.h"
#include "dialogs/DialogParts.h"
#include "dialogs/SelectColor.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"
#include "skin/YesMessage.h"

namespace brv {

namespace {

// TrackMax is in the units shown, StoredMax in the units the model keeps. They differ for opacity,
// where 100 percent is stored as 255.
struct TFieldDef {
    const char* Edit;
    const char* Track;
    const char* Caption;
    const char* Unit;
    int TrackMax;
    int StoredMax;
};

// Indexed by TField here and by row number in the dialog, so the order has to match the enum's
// values. The Edit and Track texts become object names.
const TFieldDef kFields[4] = {
    {"OpacityEd", "OpacityTrackBar", "Opacity", "%", 100, 255},
    {"AngleEd", "AngleTrackBar", "Angle", "grados", 359, 359},
    {"DistanceEd", "DistanceTrackBar", "Distance", "px", 300, 300},
    {"SizeEd", "SizeTrackBar", "Size", "px", 250, 250},
};

// A missing element or a text that is no number gives 0, and a number outside the range is pulled
// to its edge: with a maximum of 359, "400" becomes 359 and "-5" becomes 0.
int ElementInt(const pugi::xml_node& ARoot, const char* AName, int AMax) {
    const pugi::xml_node node = ARoot.child(AName);
    int value = 0;
    if (node && TryStrToInt(QString::fromUtf8(node.text().get()).trimmed(), value)) {
        return std::clamp(value, 0, AMax);
    }
    return 0;
}

}  // namespace

// ---- TShadowModel

TShadowModel::TShadowModel() {
    // No layer and no callback are set yet, so this just fills the copy.
    Defaults();
}

QString TShadowModel::DefaultFileName() {
    return QDir(UserDataFolder).filePath(QStringLiteral("Shadow/Default.xml"));
}

// The shadow still belongs to the layer; the model keeps a bare pointer to it, which has to stay
// valid while values are edited. Reading the values does not mark them as modified, so choosing a
// layer writes nothing back.
void TShadowModel::SetLayer(TLayer* AValue) {
    FLayer = AValue;
    FShadow = AValue != nullptr ? AValue->Shadow() : nullptr;
    if (FShadow == nullptr) {
        Defaults();
        return;
    }
    FAngle = FShadow->Angle();
    FDistance = FShadow->Distance();
    FRadius = FShadow->Radius();
    FAlphaColor = FShadow->AlphaColor();
    FTransparency = FShadow->Transparency();
    FVisible = FShadow->Visible();
    ShowValues();
}

int TShadowModel::Shown(TField AField) const {
    switch (AField) {
        case sfOpacity:
            // Stored 51 is shown as 20, and stored 255 as 100.
            return MulDiv(100, FTransparency, 255);
        case sfAngle:
            return FAngle;
        case sfDistance:
            return FDistance;
        case sfSize:
            return FRadius;
    }
    return 0;
}

void TShadowModel::Defaults() {
    // A file that loads has already set and shown the values, so the fallbacks below serve when it
    // is missing or unreadable.
    if (LoadFromFile(DefaultFileName())) {
        return;
    }
    BeginUpdate();
    FTransparency = 191;
    FAngle = 120;
    FDistance = 60;
    FRadius = 20;
    FAlphaColor = 0xFF000000;
    // Marks the values so that EndUpdate writes them to a shadow if there is one. Without one the
    // mark is just cleared.
    FModified = true;
    EndUpdate();
    ShowValues();
}

bool TShadowModel::LoadFromFile(const QString& AFileName) {
    // A missing file is an ordinary case and is not logged, unlike a damaged one below.
    if (!QFileInfo::exists(AFileName)) {
        return false;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(QFile::encodeName(AFileName).constData());
    const pugi::xml_node root = document.child("Shadow");
    if (!parsed || !root) {
        // A damaged file must not make the shadow command unusable: the fallback values serve.
        WriteLog(QStringLiteral("TCustomizeShadowDlg: the shadow defaults %1 cannot be read: %2")
                     .arg(AFileName, QString::fromUtf8(parsed ? "no Shadow element" : parsed.description())),
                 1);
        return false;
    }
    // Holds the update open so that the fields reach the shadow together, with one OnChange.
    BeginUpdate();
    TAlphaColor color = 0xFF000000;
    if (const pugi::xml_node node = root.child("Color")) {
        // Read as 64 bits because an opaque colour such as 0xFF000000 is too large for a signed
        // 32-bit number. An unreadable colour leaves opaque black.
        int64_t value = 0;
        if (TryStrToInt64(QString::fromUtf8(node.text().get()).trimmed(), value)) {
            color = static_cast<TAlphaColor>(value);
        }
    }
    FAlphaColor = color;
    // These limits repeat StoredMax from kFields and have to change together with it.
    FAngle = ElementInt(root, "Angle", 359);
    FDistance = ElementInt(root, "Distance", 300);
    FRadius = ElementInt(root, "Radius", 250);
    FTransparency = ElementInt(root, "Transparency", 255);
    // A missing element reads as an empty text and so as not visible.
    FVisible = QString::fromUtf8(root.child("Visible").text().get()).trimmed().compare(
                   QStringLiteral("True"), Qt::CaseInsensitive) == 0;
    FModified = true;
    // Confirm saves back to this file while it exists.
    FFileName = AFileName;
    EndUpdate();
    ShowValues();
    return true;
}

// The element names have to match those LoadFromFile reads. Existing content of the file is
// replaced as a whole, and a failed save throws and leaves FFileName as it was.
void TShadowModel::SaveToFile(const QString& AFileName) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("Shadow");
    // Eight hex digits with leading zeros after a dollar sign, so opaque black is written as
    // "$FF000000".
    const QString color = QStringLiteral("$%1").arg(FAlphaColor, 8, 16, QLatin1Char('0')).toUpper();
    root.append_child("Color").text() = color.toUtf8().constData();
    root.append_child("Angle").text() = FAngle;
    root.append_child("Distance").text() = FDistance;
    root.append_child("Radius").text() = FRadius;
    root.append_child("Transparency").text() = FTransparency;
    root.append_child("Visible").text() = FVisible ? "True" : "False";
    // save_file does not create folders, and the one for the defaults may not exist yet.
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    if (!document.save_file(QFile::encodeName(AFileName).constData(), "  ", pugi::format_indent,
                            pugi::encoding_utf8)) {
        throw Exception(QStringLiteral("No se pudo guardar la sombra predeterminada en %1").arg(AFileName));
    }
    FFileName = AFileName;
}

// Closes one BeginUpdate. Inner calls just lower the count; the call that brings it to zero writes
// the values, and only if something was marked as modified.
void TShadowModel::EndUpdate() {
    if (FLockCount > 0) {
        --FLockCount;
    }
    if (FLockCount != 0 || !FModified) {
        return;
    }
    // Cleared before the setters and OnChange run, so a callback that opens and closes an update
    // of its own does not write the same values again.
    FModified = false;
    if (FShadow != nullptr) {
        FShadow->SetAlphaColor(FAlphaColor);
        FShadow->SetAngle(FAngle);
        FShadow->SetDistance(FDistance);
        FShadow->SetRadius(FRadius);
        FShadow->SetTransparency(FTransparency);
        FShadow->SetVisible(FVisible);
        if (OnChange) {
            OnChange(FLayer);
        }
    }
}

// Turns the shown text into the stored unit, so 20 percent becomes 51. A text that is no number
// makes StrToInt throw, which EditExit relies on.
int TShadowModel::Convert(TField AField, const QString& AText) {
    const int value = StrToInt(AText.trimmed());
    return AField == sfOpacity ? MulDiv(255, value, 100) : value;
}

// Expects the stored unit. An opacity of 101 percent has to be converted first: it then exceeds
// 255 and is refused, while the raw 101 would pass.
bool TShadowModel::InRange(TField AField, int AValue) {
    return AValue >= 0 && AValue <= kFields[AField].StoredMax;
}

int& TShadowModel::FieldRef(TField AField) {
    switch (AField) {
        case sfOpacity:
            return FTransparency;
        case sfAngle:
            return FAngle;
        case sfDistance:
            return FDistance;
        default:
            return FRadius;
    }
}

// Changes the copy alone. The caller has to wrap it in BeginUpdate and EndUpdate for the value to
// reach the shadow.
void TShadowModel::Store(TField AField, int AValue) {
    FieldRef(AField) = AValue;
    FModified = true;
}

void TShadowModel::ShowValues() {
    if (OnShowValues) {
        OnShowValues();
    }
}

// Runs for each edit of the text, so typing 120 as an angle stores 1, 12 and 120 in turn. It
// leaves the widgets alone, since setting the text again would disturb the cursor; the slider
// catches up when the edit is left.
void TShadowModel::EditChanged(TField AField, const QString& AText) {
    if (FLockCount > 0 || AText.trimmed().isEmpty()) {
        return;
    }
    int value = 0;
    if (!TryStrToInt(AText.trimmed(), value)) {
        return;  // not a number (yet): told when the edit is left
    }
    if (AField == sfOpacity) {
        value = MulDiv(255, value, 100);
    }
    // A number out of range is passed over silently here, as more typing may still correct it;
    // EditExit reports it.
    if (value == FieldRef(AField) || !InRange(AField, value)) {
        return;
    }
    BeginUpdate();
    Store(AField, value);
    EndUpdate();
}

void TShadowModel::EditExit(TField AField, const QString& AText) {
    // Whatever the text, the edit shows the stored value afterwards; a refused text stores nothing.
    try {
        // Checks the text without storing it: a valid number was already stored by EditChanged
        // while it was typed.
        if (!InRange(AField, Convert(AField, AText))) {
            throw EShadowValueRange(QStringLiteral("Value out of range"));
        }
    } catch (...) {
        // Shown before the exception travels on. The message box takes the focus, and the edit's
        // second exit then finds the stored value instead of the refused text.
        ShowValues();
        throw;
    }
    ShowValues();
}

void TShadowModel::TrackMoved(TField AField, int APosition) {
    if (FLockCount > 0) {
        return;
    }
    BeginUpdate();
    Store(AField, AField == sfOpacity ? MulDiv(255, APosition, 100) : APosition);
    // Stays inside the update: the dialog's ShowValues opens and closes a nested one, and the
    // shadow is written once by the EndUpdate below.
    ShowValues();
    EndUpdate();
}

// The value is taken as it comes, alpha included; the dialog passes an opaque colour.
void TShadowModel::SetColor(TAlphaColor AValue) {
    BeginUpdate();
    FAlphaColor = AValue;
    FModified = true;
    ShowValues();
    EndUpdate();
}

void TShadowModel::SetVisible(bool AValue) {
    BeginUpdate();
    FVisible = AValue;
    FModified = true;
    EndUpdate();
}

// The layer has received the values during editing, so this just keeps them as defaults. They go
// to the file last loaded or saved if it still exists, otherwise to the default one.
void TShadowModel::Confirm() {
    SaveToFile(!FFileName.isEmpty() && QFileInfo::exists(FFileName) ? FFileName : DefaultFileName());
}

void TShadowModel::DeleteShadow() {
    if (FLayer == nullptr) {
        return;
    }
    FLayer->SetShadow(nullptr);
    // Dropped so that a later EndUpdate does not write to a shadow the layer has given up.
    FShadow = nullptr;
    if (OnChange) {
        OnChange(FLayer);
    }
}

// ---- TCustomizeShadowDlg

TCustomizeShadowDlg::TCustomizeShadowDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("CustomizeShadowDlg"));
    setWindowTitle(QStringLiteral("Sombra"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 18, 20, 14);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    for (int i = 0; i < 4; ++i) {
        const TFieldDef& def = kFields[i];
        // Copied for the lambdas below, which outlive this pass of the loop.
        const auto field = static_cast<TShadowModel::TField>(i);
        grid->addWidget(new QLabel(QLatin1String(def.Caption), this), i, 0);
        FEdits[i] = new QLineEdit(this);
        FEdits[i]->setObjectName(QLatin1String(def.Edit));
        FEdits[i]->setFixedWidth(64);
        // The filter sees the edit lose the focus, whatever its text.
        FEdits[i]->installEventFilter(this);
        grid->addWidget(FEdits[i], i, 1);
        FTracks[i] = new QSlider(Qt::Horizontal, this);
        FTracks[i]->setObjectName(QLatin1String(def.Track));
        FTracks[i]->setRange(0, def.TrackMax);
        FTracks[i]->setMinimumWidth(200);
        grid->addWidget(FTracks[i], i, 2);
        grid->addWidget(new QLabel(QLatin1String(def.Unit), this), i, 3);
        // textEdited fires for typing but not for setText, while the slider's valueChanged fires
        // for setValue too. That is why ShowValues has to hold the model's lock.
        connect(FEdits[i], &QLineEdit::textEdited, this,
                [this, field](const QString& AText) { FModel.EditChanged(field, AText); });
        connect(FEdits[i], &QLineEdit::returnPressed, this, [this, field] { EditExit(field); });
        connect(FTracks[i], &QSlider::valueChanged, this,
                [this, field](int AValue) { FModel.TrackMoved(field, AValue); });
    }
    grid->addWidget(new QLabel(QStringLiteral("Color"), this), 4, 0);
    FColorEd = new QPushButton(this);
    FColorEd->setObjectName(QStringLiteral("ColorEd"));
    FColorEd->setAutoDefault(false);
    FColorEd->setFixedSize(64, 28);
    grid->addWidget(FColorEd, 4, 1);
    FVisibleChk = new QCheckBox(QStringLiteral("Visible"), this);
    FVisibleChk->setObjectName(QStringLiteral("VisibleChk"));
    grid->addWidget(FVisibleChk, 5, 0, 1, 3);
    root->addLayout(grid);
    root->addStretch(1);

    const TNavButtons nav = AddNavButtons(*this, *root, false, QStringLiteral("&Ok"), QStringLiteral("&Cancel"));
    FOkBtn = nav.Ok;
    // Shares the parent of OK because it is inserted into the same button row, at its left end.
    FDeleteBtn = new QPushButton(QStringLiteral("&Delete"), FOkBtn->parentWidget());
    FDeleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    FDeleteBtn->setAutoDefault(false);
    FDeleteBtn->setMinimumWidth(100);
    nav.Layout->insertWidget(0, FDeleteBtn);
    setFixedSize(460, 320);

    connect(FColorEd, &QPushButton::clicked, this, [this] {
        TSelectColorDlg picker(this);
        picker.SetAlphaColor(FModel.AlphaColor());
        // A colour of 0 counts as no choice. Others are made opaque, so 0x00336699 becomes
        // 0xFF336699; how far the shadow shows through is kept apart in the transparency.
        if (Dialogs().Execute(picker) == mrOk && picker.AlphaColor() != 0) {
            FModel.SetColor(picker.AlphaColor() | 0xFF000000);
        }
    });
    // clicked comes from the user alone, so setChecked in ShowValues does not call back into the
    // model.
    connect(FVisibleChk, &QCheckBox::clicked, this, [this](bool AValue) { FModel.SetVisible(AValue); });
    connect(FOkBtn, &QPushButton::clicked, this, [this] {
        try {
            FModel.Confirm();
        } catch (const Exception& e) {
            // A failed save is reported but does not hold the dialog open, as the layer already
            // has its values.
            TYesMessageDlg::Execute(e.Message());
        }
        done(mrOk);
    });
    connect(FDeleteBtn, &QPushButton::clicked, this, [this] {
        FModel.DeleteShadow();
        done(mrOk);
    });
    // Set once the widgets exist, because ShowValues touches all of them.
    FModel.OnShowValues = [this] { ShowValues(); };
    LoadSkin();
    ShowValues();
}

void TCustomizeShadowDlg::ShowValues() {
    // While the lock is held, the valueChanged signals raised by setValue below end at once in
    // TrackMoved. Without it, filling the sliders would store values and start ShowValues again.
    FModel.BeginUpdate();
    for (int i = 0; i < 4; ++i) {
        const int value = FModel.Shown(static_cast<TShadowModel::TField>(i));
        FEdits[i]->setText(QString::number(value));
        FTracks[i]->setValue(value);
    }
    QPixmap swatch(40, 16);
    swatch.fill(QColor::fromRgb(FModel.AlphaColor() & 0xFFFFFF));
    FColorEd->setIcon(QIcon(swatch));
    FColorEd->setIconSize(swatch.size());
    FVisibleChk->setChecked(FModel.Visible());
    FModel.EndUpdate();
}

void TCustomizeShadowDlg::EditExit(TShadowModel::TField AField) {
    // Runs from signals and from the event filter, and Qt does not support exceptions leaving its
    // handlers, so the error becomes a message here.
    try {
        FModel.EditExit(AField, FEdits[AField]->text());
    } catch (const Exception& e) {
        TYesMessageDlg::Execute(e.Message());
    }
}

void TCustomizeShadowDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    ShowValues();
}

bool TCustomizeShadowDlg::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::FocusOut) {
        for (int i = 0; i < 4; ++i) {
            if (AWatched == FEdits[i]) {
                EditExit(static_cast<TShadowModel::TField>(i));
            }
        }
    }
    // The event is passed on, as the edit needs the loss of focus for its own handling, such as
    // hiding the cursor.
    return TSkinForm::eventFilter(AWatched, AEvent);
}

}  // namespace brv
