// What the resource installer knows of a catalogue file. The catalogue's file resource entity implements it;
// the installer depends on nothing else of the entities, and tests can hand it files of their own.
#pragma once

#include <QByteArray>
#include <QString>

namespace brv {

// A catalogue file as the installer sees it. Name is relative to the file's base folder, folders separated by
// "\". The installer changes CurrentFileCommit only from the task that downloads the file.
class IFileResource {
public:
    virtual int ID() const = 0;
    virtual const QString& Name() const = 0;
    virtual int FileSize() const = 0;
    virtual const QByteArray& Hash() const = 0;  // SHA-256 of the content, 32 bytes
    virtual int ContentFileCommit() const = 0;
    virtual int CurrentFileCommit() const = 0;
    virtual void SetCurrentFileCommit(int AValue) = 0;
    // False when ContentFileCommit is 0; otherwise whether the file is missing or its commit is not current.
    virtual bool InstallNeeded() const = 0;

protected:
    ~IFileResource() = default;
};

}  // namespace brv
