// The settings store in place of a registry key: one INI file (QSettings) per key, with typed values.
// Integers and Booleans are stored as decimal text, texts as text, binary values as byte arrays. A value of
// the wrong form for the type asked for raises ERegistryException, as a registry's type check would.
// A read-only store never writes its file. Main thread only.
#pragma once

#include "rtl/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QSettings;

namespace brv {

BRV_DECLARE_EXCEPTION(ERegistryException, Exception)

class TRegistry {
public:
    TRegistry(const QString& fileName, bool readOnly);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    const QString& FileName() const { return FFileName; }

    // Makes key (a subkey name, or empty for the file's main key) the key that values are read from and
    // written to. Keys exist as soon as they hold a value.
    void OpenKey(const QString& key);

    bool ValueExists(const QString& name) const;
    bool ReadBool(const QString& name) const;
    int ReadInteger(const QString& name) const;
    QString ReadString(const QString& name) const;
    QByteArray ReadBinaryData(const QString& name) const;

    void WriteBool(const QString& name, bool value);
    void WriteInteger(const QString& name, int value);
    void WriteString(const QString& name, const QString& value);
    void WriteBinaryData(const QString& name, const QByteArray& value);
    void DeleteValue(const QString& name);
    // Gives the value oldName the name newName (replacing a value of that name); nothing when it is missing.
    void RenameValue(const QString& oldName, const QString& newName);

    // Writes pending changes to the file; raises ERegistryException when the file cannot be written.
    void Flush();

private:
    QString Path(const QString& name) const;
    void CheckWritable() const;

    QString FFileName;
    bool FReadOnly;
    QString FKey;
    std::unique_ptr<QSettings> FSettings;
};

}  // namespace brv
