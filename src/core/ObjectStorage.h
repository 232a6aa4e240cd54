// The object store: a set of objects kept in one file, each read and written on its own, with every
// completed set of changes a numbered release that can be undone and redone. Every project file is
// one. A subclass supplies the signature, its classes' ids and their serialisation.
// The store owns its catalogue, every catalogue item owns its in-memory object and block records.
// The store does not lock by itself: callers that share it between threads hold Enter/Leave around
// each change and its save. The byte layout and the crash-safety rules are described in the .cpp.
#pragma once

#include "core/ObjectStorage.Types.h"
#include "rtl/SyncObjs.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace brv {

class TStoreHeaderIndex;

// The in-memory copy of one block header. Position is the file offset of the data area; the header
// starts 16 bytes before it. ObjectNumber 0 is a free block.
class TObjectStorageReleaseItem {
public:
    int ObjectNumber = 0;
    int ReleaseNumber = 0;
    int ClassID = 0;
    int Version = 0;
    int64_t Size = 0;
    int64_t Position = 0;
};

// An owning list of block records; entries may be nil until Pack.
class TObjectStorageReleaseList {
public:
    TObjectStorageReleaseItem* Get(int Index) const { return FList[static_cast<size_t>(Index)].get(); }
    void Put(int Index, std::unique_ptr<TObjectStorageReleaseItem> Item) {
        FList[static_cast<size_t>(Index)] = std::move(Item);
    }
    int Count() const { return static_cast<int>(FList.size()); }
    int Add(std::unique_ptr<TObjectStorageReleaseItem> Item);
    // Removes the item without freeing it; nil when the list does not hold it.
    std::unique_ptr<TObjectStorageReleaseItem> Extract(TObjectStorageReleaseItem* Item);
    int IndexOf(const TObjectStorageReleaseItem* Item) const;
    void Pack();
    void Clear() { FList.clear(); }
    void SortByPosition();

private:
    std::vector<std::unique_ptr<TObjectStorageReleaseItem>> FList;
};

// One stored object of the catalogue. Current is one of Release, or nil when the object does not
// exist at the store's current release.
class TObjectStorageItem {
public:
    ~TObjectStorageItem();

    int ObjectNumber = 0;
    int ClassID = 0;
    std::unique_ptr<TStoredObject> ObjectRef;
    TObjectStorageReleaseList Release;
    TObjectStorageReleaseItem* Current = nullptr;
    bool Modified = true;
    bool Loaded = true;
    bool Loading = false;
    bool Destroyed = false;
    int ReleaseNumber = 0;
    // The store's change group when the object was last changed or loaded (SetChangeGroup).
    int Group = 0;
};

// The catalogue, in the order in which objects became known.
class TObjectStorageList {
public:
    class TEnumerator {
    public:
        explicit TEnumerator(const TObjectStorageList& AList) : List(AList) {}
        bool MoveNext() {
            if (Index < List.Count() - 1) {
                ++Index;
                return true;
            }
            return false;
        }
        TObjectStorageItem* Current() const { return List.Get(Index); }

        const TObjectStorageList& List;
        int Index = -1;
    };

    TObjectStorageItem* Get(int AIndex) const { return FList[static_cast<size_t>(AIndex)].get(); }
    void Put(int AIndex, std::unique_ptr<TObjectStorageItem> AItem) {
        FList[static_cast<size_t>(AIndex)] = std::move(AItem);
    }
    int Count() const { return static_cast<int>(FList.size()); }
    int Add(std::unique_ptr<TObjectStorageItem> AItem);
    void Pack();
    void Clear() { FList.clear(); }
    TObjectStorageItem* FindByObjectNumber(int AValue) const;
    TObjectStorageItem* FindByObjectRef(const TStoredObject* AObject) const;
    TEnumerator GetEnumerator() const { return TEnumerator(*this); }

    // Range-for over the items.
    struct iterator {
        const TObjectStorageList* List;
        int Index;
        TObjectStorageItem* operator*() const { return List->Get(Index); }
        iterator& operator++() {
            ++Index;
            return *this;
        }
        bool operator!=(const iterator& other) const { return Index != other.Index; }
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, Count()}; }

private:
    std::vector<std::unique_ptr<TObjectStorageItem>> FList;
};

class TObjectStorage {
public:
    using TSignature = std::array<uint8_t, 8>;
    using TNotifyEvent = std::function<void(TObjectStorage* Sender)>;
    using TOnLoadFromFileProgress =
        std::function<void(TObjectStorage* Sender, int64_t Position, int64_t Size)>;
    using TOnSaveToFileProgress = TOnLoadFromFileProgress;
    using TObjectChangeNotify = std::function<void(TObjectStorage* Sender, TStoredObject* AObject)>;
    using TNotifyGetObjectRefNil =
        std::function<void(TObjectStorage* Sender, int AObjectNumber, int AClassID)>;
    using TOnQueryCurrentOrLastRelease = std::function<void(TObjectStorage* Sender, int& Action)>;

    static constexpr int64_t kHeaderSize = 20;
    static constexpr int64_t kBlockHeaderSize = 16;
    static constexpr int64_t kPageSize = 4096;

    // A store without a file. The signature is the subclass's, compared byte for byte on opening.
    explicit TObjectStorage(const TSignature& ASignature);
    // The same, then opens AFileName when it exists, else creates it with a header (OpenOrCreate).
    // Virtual operations called from here are the base's: a subclass that overrides LoadFromFile or
    // the header operations constructs without a file and calls OpenOrCreate itself.
    TObjectStorage(const TSignature& ASignature, const QString& AFileName);
    virtual ~TObjectStorage();
    TObjectStorage(const TObjectStorage&) = delete;
    TObjectStorage& operator=(const TObjectStorage&) = delete;

    void OpenOrCreate(const QString& AFileName);

    // ---- the subclass contract
    virtual int GetClassID(TStoredObject* AObject);
    virtual std::unique_ptr<TStoredObject> CreateObject(int AClassID);
    virtual bool CanConvertClassID(int SrcClassID, int DstClassID);
    virtual void WriteHeader(TStream& AStream);
    virtual void ReadHeader(TStream& AStream);
    virtual int GetFileVersion() { return FFileVersion; }
    // Called on opening once the catalogue is built from the block headers, FileVersion being the highest
    // object version found (which the next commit writes into the header as the file's version), and
    // before anything of the file is changed: a storage class raises for objects that it could not take
    // and that a save could make worse. The store takes any.
    virtual void CheckFileObjects();
    virtual void WriteObject(TStream& AStream, TStoredObject* AObject, int& AVersion);
    virtual void ReadObject(TStream& AStream, TStoredObject* AObject, int AVersion);
    virtual bool FreeObjectData(TStoredObject* AObject);
    virtual void LoadFromFile(const QString& AFileName, bool AReadOnly);
    virtual void Cancel();
    virtual void Clear();
    // Registers AObject (the store owns it from now on) and gives it the next object number.
    virtual void AddObject(std::unique_ptr<TStoredObject> AObject);
    // Takes AObject out of the current state and hands it back to the caller.
    virtual std::unique_ptr<TStoredObject> DeleteObject(TStoredObject* AObject);

    // ---- objects
    void Invalidate(TStoredObject* AObject);
    void LoadResources(TStoredObject* AObject);
    void FreeResources(TStoredObject* AObject);
    void FreeResources();
    TStoredObject* GetObjectRef(int AObjectNumber, int AClassID);
    int GetObjectNumber(TStoredObject* AObject);
    bool ObjectExists(TStoredObject* AObject) const { return FCatalog.FindByObjectRef(AObject) != nullptr; }
    bool IsModified(TStoredObject* AObject);
    bool IsLoaded(TStoredObject* AObject);
    bool IsLoading(TStoredObject* AObject);
    void GetObjectRelease(TStoredObject* AObject, TStream& AStream, int& AVersion);
    void GetObjectRelease(int AObjectNumber, TStream& AStream, int& AVersion);
    void AddObjectRelease(TStoredObject* AObject, TStream& AStream, int AVersion);
    void AddObjectRelease(int AObjectNumber, TStream& AStream, int AVersion);
    // A new release of an object made of a few bytes of its own and the bytes of a file.
    struct TFileRelease {
        TStoredObject* Object = nullptr;
        QByteArray Prefix;  // the record's first bytes
        QString Source;     // the file, of Size bytes
        int64_t Size = 0;
        int Version = 0;
        // What the record holds instead when the file cannot be read as it is copied behind (Prefix's
        // counterpart for no file).
        QByteArray Instead;
        int Error = 0;  // after the call: 0, or the errno (or kSourceChanged) of a copy that failed
    };
    // Adds each object its release, placed in the order given as one AddObjectRelease after the other would
    // place them, the file copied straight into the store's file (never held in memory) and the block
    // written data first and header last. With ReleaseInBackground the stream's thread copies the files,
    // in order with the other blocks it writes; a read of such a record waits for its copy, and a file that
    // cannot be read leaves its record holding Instead, and is told by TakeCopyFailures. Otherwise the files
    // are copied here, and one that cannot be read leaves its object as it was, with Error set; the others
    // are added all the same. A file whose size is no longer Size cannot be read. A write to the store's file
    // that fails is raised (EFileWriteError).
    void AddObjectReleasesFromFiles(std::vector<TFileRelease>& AReleases);
    // The files copied behind that could not be read since the last call (TFileStreamEx::TakeCopyFailures).
    std::vector<TFileStreamEx::TCopyFailure> TakeCopyFailures() {
        return FStream ? FStream->TakeCopyFailures() : std::vector<TFileStreamEx::TCopyFailure>();
    }
    // Reads up to ACount bytes from AOffset of the object's record, as GetObjectRelease gives it, straight
    // into ABuffer in one read of the file; gives the count read (less where the record ends) and the
    // record's version.
    int64_t ReadObjectRelease(TStoredObject* AObject, int64_t AOffset, void* ABuffer, int64_t ACount,
                              int& AVersion);
    void AssignObjectRelease(TStoredObject* ASrc, TStoredObject* ADst);
    void AssignObjectRelease(int srcObjectNumber, int dstObjectNumber);

    // A stream over the object's current record from AOffset on (ACount bytes at most), read as ReadFileAt
    // reads it; a changed object is saved first. The record stays where it is until the object changes
    // again or the store commits, undoes, moves to another file or closes: a save of other objects writes
    // elsewhere. So the stream may be read without the lock while the holder of the lock goes on changing
    // and saving other objects, the object itself left unchanged meanwhile.
    std::unique_ptr<TFileRangeStream> ObjectReleaseRange(TStoredObject* AObject, int64_t AOffset,
                                                         int64_t ACount, int& AVersion);

    // ---- change groups
    // Every change an object takes, and its loading, counts in the store's current change group (0 unless
    // set). A caller that works on several sets of objects at once, each set its group in turn, saves and
    // frees the sets one by one: what the store writes of a set is then what it would write had the set been
    // worked on alone. An object changed or loaded in several groups belongs to the last of them.
    void SetChangeGroup(int AGroup) { FChangeGroup = AGroup; }
    // Save(False) of the objects changed in groups up to AGroup; the others stay changed in memory.
    void SaveGroups(int AGroup);
    // FreeResources() of the objects of groups up to AGroup.
    void FreeGroupResources(int AGroup);

    // ---- releases
    void Save(bool ARelease);
    // The commit save: the current state becomes release 1 and all history is dropped.
    void Save();
    // The compact copy to AFileName, which then becomes the store's file.
    void SaveToFile(const QString& AFileName);
    // The commit save, then the store's own file takes the name AFileName in place of a copy: it is forced
    // to disk whole and renamed over AFileName (a file there is kept as its ".bak", as by SaveToFile), and
    // the folder is synced. The store goes on working on it, durable. On failure the file keeps its name.
    void MoveToFile(const QString& AFileName);
    void Undo();
    void Redro();
    bool CanUndo() const;
    bool CanRedro() const;
    bool SaveToFileNeeded() const;
    // Reads the file at AOffset without moving its position; the count read. It may run without the lock
    // for a block that nothing writes meanwhile: a current record's, read while the store is not saved.
    int64_t ReadFileAt(int64_t AOffset, void* ABuffer, int64_t ACount) {
        return Stream().ReadAt(AOffset, ABuffer, ACount);
    }
    // A stream over the file's bytes [AOffset, AOffset + ASize), read as ReadFileAt reads them.
    std::unique_ptr<TFileRangeStream> FileRange(int64_t AOffset, int64_t ASize) {
        return std::make_unique<TFileRangeStream>(Stream(), AOffset, ASize);
    }
    // While ReadObject reads an object's record from the file (the object being loaded): where the record's
    // first byte lies in the file when ARecord is the stream it reads, else -1 (a record given from memory, a
    // converted one). A reader may leave a large part of such a record, a picture, unread and read it from
    // the file on first use (FileRange): the bytes stay where they are while the record is the object's
    // current one and the object stays loaded. Saving the object anew, a switch of release and closing the
    // file load it again or free its data first, so its writer must have read such a part before it writes.
    int64_t RecordFilePosition(const TStream& ARecord) const {
        return &ARecord == FRecordStream ? FRecordPosition : -1;
    }
    // Changes whenever loaded objects are marked unloaded without freeing their data (an undo that drops
    // unfinished work, whose blocks are freed): a part left in the file before such a change may be gone.
    // Safe to read on any thread.
    uint64_t RecordEpoch() const { return FRecordEpoch.load(std::memory_order_acquire); }
    // For a file about to be thrown away: drops the blocks the stream's thread has not started writing
    // (TFileStreamEx::AbandonWrites). The store writes nothing more.
    void AbandonWrites() {
        if (FStream) {
            FStream->AbandonWrites();
        }
    }
    void Enter() { FCriticalSection.Enter(); }
    void Leave() { FCriticalSection.Leave(); }

    // ---- block management
    std::unique_ptr<TObjectStorageReleaseItem> GetFreeBlock(int64_t Size);
    void WriteFreeBlock(TObjectStorageReleaseItem* ARelease);
    void FreeReleaseItem(std::unique_ptr<TObjectStorageReleaseItem> ARelease);
    // Joins neighbouring free blocks and cuts free space at the end of the file. A failure is logged,
    // leaves the store usable and is raised at the end of the save or undo that ran it.
    void PackFreeBlocks();

    // ---- properties
    const QString& FileName() const { return FFileName; }
    int64_t FileSize() const { return FFileSize; }
    int64_t GetFileSize() const;
    const TObjectStorageList& Catalog() const { return FCatalog; }
    const TObjectStorageReleaseList& FreeBlocks() const { return FFreeBlocks; }
    int FileVersion() { return GetFileVersion(); }
    int ReleaseNumber() const { return FReleaseNumber; }
    void SetReleaseNumber(int Value) { SetRelease(Value); }
    int ReleaseNumbersAssigned() const { return FReleaseNumbersAssigned; }
    bool Modified() const { return FModified; }
    bool Canceling() const { return FCanceling; }
    bool Canceled() const { return FCanceled; }
    bool ReadOnly() const { return FReadOnly; }
    bool FailSafe() const { return FFailSafe; }
    void SetFailSafe(bool Value) { FFailSafe = Value; }
    bool Preview() const { return FPreview; }
    void SetPreview(bool Value) { FPreview = Value; }
    // Whether the store forces its writes to disk as it goes, in the order that keeps the file sound
    // through a power cut (the default for every file it opens). A work file that is deleted unless it
    // is handed over (a layout motor's project) is not durable: its writes stay in the system's cache
    // until it becomes the user's file. Making it durable again forces the whole file to disk at once,
    // which leaves it as safe as a file that was durable all along. Closing the file (Clear, and so
    // opening another, SaveToFile among them) makes the store durable.
    bool Durable() const { return FDurable; }
    void SetDurable(bool Value);
    // Whether the writes of a release save (an editing window's, which must not wait for the disk at
    // every edit) run on the file stream's writing thread: the blocks that Save writes are copied into the
    // file there, and a completing save (Save (True)) of a durable store leaves the release's flush and the
    // header that names it completed to the same thread, which keeps their order: blocks, flush, header.
    // A power cut still finds a sound file. A completing save waits until the thread has written the
    // header of the release before it, so a process that ends before the thread has written a header loses
    // that one release, as if it had stopped during its save; the blocks of the next release may queue
    // behind that header meanwhile. Reading a block still to be written, a commit, a flush and closing
    // wait for the thread. A completing save of a store that is not durable (a motor's work file) waits
    // until the thread has written its blocks, so that a block that did not reach the file fails it. Off
    // by default.
    bool ReleaseInBackground() const { return FReleaseInBackground; }
    void SetReleaseInBackground(bool Value) { FReleaseInBackground = Value; }

    TOnLoadFromFileProgress OnLoadFromFileProgress;
    TOnSaveToFileProgress OnSaveToFileProgress;
    TNotifyEvent OnSave;
    TNotifyEvent OnLoadFromFile;
    TNotifyEvent OnSaveToFile;
    TOnQueryCurrentOrLastRelease OnQueryCurrentOrLastRelease;
    TObjectChangeNotify OnModified;
    TObjectChangeNotify OnDeleteObject;
    TObjectChangeNotify OnReleaseLoaded;
    TNotifyGetObjectRefNil OnGetObjectRefNil;

protected:
    // Every file the store opens or creates comes from here, so that tests can put a failing stream
    // under the store.
    virtual std::unique_ptr<TFileStreamEx> CreateFileStream(const QString& AFileName, uint16_t Mode);

    // Marks a cancellable operation for its lifetime: Cancel stops only what runs inside one.
    class TCancelScope {
    public:
        explicit TCancelScope(TObjectStorage& store) : FStore(store) {
            if (FStore.FCancelLevel == 0) {
                FStore.FCanceled = false;
            }
            ++FStore.FCancelLevel;
        }
        ~TCancelScope() {
            if (--FStore.FCancelLevel == 0) {
                FStore.FCanceling = false;
            }
        }
        TCancelScope(const TCancelScope&) = delete;
        TCancelScope& operator=(const TCancelScope&) = delete;

    private:
        TObjectStorage& FStore;
    };
    // Gives the complete file ATempName the name AFileName; a file already there is kept as its ".bak"
    // (an older backup removed first), and no moment leaves the name without a complete file where hard
    // links work. On failure the temporary file is removed and the name keeps what it held.
    void ReplaceFile(const QString& AFileName, const QString& ATempName);
    // Forces the entry of AFileName in its folder to disk, after a rename that must survive a crash.
    virtual void SyncDirectory(const QString& AFileName);
    // Closes the file. A store that opened or created it leaves the header index of the file as it is now in
    // the user's cache, so that the next opening reads that in place of every block header of the file.
    void CloseFile();
    // For ReadObject: the object being read was brought from an older record into its present form, which
    // the next save of the store's changes writes, as it writes a changed object. Until then the file
    // keeps the older record, which the next opening converts again; the store itself does not count as
    // changed by it.
    void KeepConverted(TStoredObject* AObject);

    // ---- the store's state
    TCriticalSection FCriticalSection;
    QString FFileName;
    int64_t FFileSize = 0;
    std::unique_ptr<TFileStreamEx> FStream;
    TObjectStorageList FCatalog;
    TObjectStorageReleaseList FFreeBlocks;
    TSignature FSignature;
    int FFileVersion = 0;
    int FReleaseNumber = 0;
    int FObjectNumbersAssigned = 0;
    int FReleaseNumbersAssigned = 0;
    TObjectStorageItem* FCurrentObject = nullptr;
    int FLoading = 0;
    bool FModified = false;
    bool FCanceling = false;
    bool FCanceled = false;
    int FCancelLevel = 0;
    bool FReadOnly = false;
    bool FFailSafe = false;
    bool FPreview = false;
    bool FDurable = true;
    bool FReleaseInBackground = false;
    int FChangeGroup = 0;

private:
    void SetRelease(int Value);
    // Saves the objects changed in groups up to AGroup, then completes the release when asked.
    void SaveRelease(bool ARelease, int AGroup = std::numeric_limits<int>::max());
    void OpenRelease();
    void FreeReleaseFromEx(int ARelease);
    void SaveObject(TObjectStorageItem* AItem, int ARelease);
    void LoadObject(TObjectStorageItem* AItem);
    // The item's current block, its changes saved first; raises for a missing item.
    const TObjectStorageReleaseItem& SavedBlock(TObjectStorageItem* AItem);
    // What a block is written from: an object's data (Data; with Owner, the owner of Data, its bytes may be
    // handed to the stream's writing thread), or a file's release (File: its prefix, then the file).
    struct TBlockData {
        TStream* Data = nullptr;
        std::unique_ptr<TFragmentMemoryStream>* Owner = nullptr;
        TFileRelease* File = nullptr;
        int64_t Size() const;
    };
    // Writes AData as the item's block of ARelease, data first and header last, on this thread or, with
    // ReleaseInBackground, on the stream's threads. A block that fails here is freed and the failure raised.
    void WriteBlock(TObjectStorageItem* AItem, int ARelease, int AClassID, int AVersion,
                    const TBlockData& AData);
    // Writes the block on this thread: AData, zeros up to the block's size, then the 16 header bytes.
    void WriteBlockNow(TFileStreamEx& AStream, const TObjectStorageReleaseItem& ABlock,
                       const TBlockData& AData, const void* AHeader);
    void ReplaceBlocksOfRelease(TObjectStorageItem* AItem, int ARelease);
    // Makes a block written (or handed to the writing thread) the item's current one, of its release.
    void SetCurrentBlock(TObjectStorageItem* AItem, std::unique_ptr<TObjectStorageReleaseItem> ABlock);
    // While no release is completed, opening keeps every block: each block then reaches the disk data
    // first and header last, with a flush after each. Afterwards only the release's end is flushed.
    bool OrderEveryWrite() const { return FReleaseNumbersAssigned == 0; }
    // AAppended: the block was added at the end of the file, past every byte queued for the stream's thread.
    void WriteFreeHeader(TObjectStorageReleaseItem* ARelease, bool AFlush, bool AAppended = false);
    // The store's own file to disk: at once, or started in the background; neither when not Durable.
    void SyncFile();
    void SyncFileAsync();
    // ReplaceFile, with the complete file ASource removed on failure only when asked.
    void PutInPlace(const QString& AFileName, const QString& ASource, bool ARemoveSourceOnFailure);
    void FreeBlocksInOrder(std::vector<std::unique_ptr<TObjectStorageReleaseItem>> ABlocks);
    void WriteHeaderField(int64_t AOffset, int32_t AValue);
    void CopyBlockData(const TObjectStorageReleaseItem& ABlock, TStream& ATarget);
    void RaisePackFailure();
    static void LockFile(TFileStreamEx& AStream, bool AShared);
    void NotifyModified(TStoredObject* AObject);
    TObjectStorageItem* FindItem(TStoredObject* AObject, bool ARemember);
    TObjectStorageItem* ItemOrRaise(TStoredObject* AObject, const QString& AMessage);
    TFileStreamEx& Stream();
    // Opening, LoadFromFile: the file opened for reading, and for writing unless it is read-only, locked,
    // and FFileName, FReadOnly, FStream and FFileSize set.
    void OpenFile(const QString& AFileName, bool AReadOnly);
    // The header read from the file, or from the header index that describes it (AIndexHeader).
    void ReadOpenedHeader(const std::array<char, kHeaderSize>* AIndexHeader);
    // What a crash during a save left, mended once every block header has been read and checked: the blocks
    // of releases above the last completed one (ACompleted) freed, a last block the file does not reach cut
    // off at ACutAt (-1: none), and the header naming the highest release found, AMaxRelease.
    void RepairInterruptedSave(const std::vector<TObjectStorageReleaseItem*>& AUncompleted, int64_t ACutAt,
                               int ACompleted, int AMaxRelease);
    // Writes the compact copy to ATempName and hands it over still open, holding the file's lock.
    std::unique_ptr<TFileStreamEx> CompactCopy(const QString& ATempName);
    // Removes the "<name>.$$$" that a killed compact copy to AFileName left behind: a file of this
    // storage class (or one killed before its header was whole) that no copy in progress holds.
    void RemoveLeftoverCopy(const QString& AFileName);

    // Writes the header index of the open file, read from the file itself; a failure is only traced.
    void WriteHeaderIndex() noexcept;

    std::exception_ptr FPackFailure;
    // The record LoadObject hands to ReadObject, and its place in the file (RecordFilePosition).
    const TStream* FRecordStream = nullptr;
    int64_t FRecordPosition = -1;
    std::atomic<uint64_t> FRecordEpoch{0};
    // Whether closing the file writes its header index: it was opened or created, and no index that still
    // describes it exists (a read-only store opened through one leaves it).
    bool FIndexOnClose = false;
    // The index a writable store was opened through: closing writes it back as it is when the file has not
    // changed since, instead of reading the headers again.
    std::unique_ptr<TStoreHeaderIndex> FOpenedIndex;
};

// The padded size of a data area of N bytes that starts at file offset P: the smallest M >= N for which
// P + M is a multiple of 4096.
int64_t PaddedBlockSize(int64_t P, int64_t N);

}  // namespace brv
