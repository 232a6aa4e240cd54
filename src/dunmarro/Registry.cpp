/*
 * Reads and writes typed values in one INI file through QSettings. OpenKey sets a group that Path
 * puts before each name, so the reads and writes that follow depend on that shared state until the
 * key is changed again. Readers check the form of the stored value and raise ERegistryException
 * when it does not fit; writers first pass CheckWritable. Flush pushes the changes to the file and
 * reports a failure.
 */
#include "dunmarro/Registry.h"

#include <QSettings>
#include <QVariant>

namespace brv {

namespace {

[[noreturn]] void RaiseInvalidType(const QString& name) {
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

// Texts and numbers: what the file holds as plain text (values written in this process may still be cached
// with their own type). Byte arrays, lists and missing values are not.
bool IsScalar(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
    }
}

}  // namespace

TRegistry::TRegistry(const QString& fileName, bool readOnly)
    : FFileName(fileName),
      FReadOnly(readOnly),
      FSettings(std::make_unique<QSettings>(fileName, QSettings::IniFormat)) {}

// Defined here because QSettings is an incomplete type in the header, where unique_ptr could not
// delete it.
TRegistry::~TRegistry() = default;

void TRegistry::OpenKey(const QString& key) {
    FKey = key;
}

// With the key "RecentFileList" the name "file1" becomes "RecentFileList/file1"; with an empty key
// the name stands alone.
QString TRegistry::Path(const QString& name) const {
    return FKey.isEmpty() ? name : FKey + QLatin1Char('/') + name;
}

void TRegistry::CheckWritable() const {
    if (FReadOnly) {
        throw ERegistryException(QStringLiteral("No se puede escribir en \"%1\"").arg(FFileName));
    }
}

bool TRegistry::ValueExists(const QString& name) const {
    return FSettings->contains(Path(name));
}

// Any number other than 0 is true; the text "true" is not a number and raises.
bool TRegistry::ReadBool(const QString& name) const {
    return ReadInteger(name) != 0;
}

int TRegistry::ReadInteger(const QString& name) const {
    const QVariant value = FSettings->value(Path(name));
    if (!IsScalar(value)) {
        RaiseInvalidType(name);
    }
    // A double word: any value that fits 32 bits, written signed or unsigned.
    bool ok = false;
    const qlonglong number = value.toString().trimmed().toLongLong(&ok);
    if (!ok || number < -2147483648LL || number > 4294967295LL) {
        RaiseInvalidType(name);
    }
    // Wraps the unsigned upper half into int: 4294967295 returns -1 and 2147483648 returns
    // -2147483648.
    return static_cast<int>(static_cast<uint32_t>(number));
}

QString TRegistry::ReadString(const QString& name) const {
    const QVariant value = FSettings->value(Path(name));
    if (value.typeId() == QMetaType::QStringList) {
        // An unquoted text with commas reads back as a list; it is one text.
        return value.toStringList().join(QLatin1Char(','));
    }
    if (!IsScalar(value)) {
        RaiseInvalidType(name);
    }
    return value.toString();
}

QByteArray TRegistry::ReadBinaryData(const QString& name) const {
    const QVariant value = FSettings->value(Path(name));
    if (value.typeId() != QMetaType::QByteArray) {
        RaiseInvalidType(name);
    }
    return value.toByteArray();
}

void TRegistry::WriteBool(const QString& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteInteger(const QString& name, int value) {
    CheckWritable();
    // Stored as text so that the value has the same form before and after a trip through the file.
    FSettings->setValue(Path(name), QString::number(value));
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    CheckWritable();
    FSettings->setValue(Path(name), value);
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value) {
    CheckWritable();
    FSettings->setValue(Path(name), value);
}

void TRegistry::DeleteValue(const QString& name) {
    CheckWritable();
    FSettings->remove(Path(name));
}

void TRegistry::RenameValue(const QString& oldName, const QString& newName) {
    if (!ValueExists(oldName)) {
        return;
    }
    // Checked after the existence test, so renaming a missing value does nothing even in a
    // read-only store.
    CheckWritable();
    const QVariant value = FSettings->value(Path(oldName));
    FSettings->setValue(Path(newName), value);
    FSettings->remove(Path(oldName));
}

void TRegistry::Flush() {
    if (FReadOnly) {
        return;
    }
    // status can tell about the write only after sync has attempted it.
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError) {
        throw ERegistryException(
            QStringLiteral("No se puede guardar la configuración en \"%1\"").arg(FFileName));
    }
}

}  // namespace brv
