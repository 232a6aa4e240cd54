// The lab batch: an order as the lab's server reads it. A batch holds its description, works, events and
// rolls; a roll holds its description, works, events and frames (one per picture); a frame holds its
// description and works. Every description, work and event is an attribute record: typed values keyed by
// attribute number, whose types and size limits come from the attribute dictionary "Zuvo_42_Atty.txt".
// The binary file is the lab's wire format (little-endian, magic 0x8000, version 4.2); its layout is
// described at the top of ZuvoObjects.cpp.
//
// Ownership: a batch owns everything in it; lists own their items (Extract hands one back to the caller).
// A batch object belongs to one thread. The dictionary and ZuvoFormatSettings are filled once by
// InitializeZuvoObjects at start-up and only read afterwards, from any thread, without a lock.
#pragma once

#include "rtl/Format.h"
#include "rtl/Money.h"

#include "rtl/Exceptions.h"
#include "rtl/Streams.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace brv {

BRV_DECLARE_EXCEPTION(EInvalidBatchFile, Exception)

// Tags of the sections and records of a batch file.
enum : uint16_t {
    ZUVO_MAGIC = 0x8000,
    ZUVO_BATCH_WORK = 0x8002,
    ZUVO_ROLL_WORK = 0x8004,
    ZUVO_FRAME_WORK = 0x8005,
    ZUVO_BATCH_EVENT = 0x8006,
    ZUVO_ROLL_EVENT = 0x8007,
    ZUVO_BATCH_DESCRIPTION = 0x8020,
    ZUVO_ROLL_DESCRIPTION = 0x8040,
    ZUVO_FRAME_DESCRIPTION = 0x8050,
    ZUVO_BATCH_SECTION = 0x8200,
    ZUVO_ROLL_SECTION = 0x8400,
    ZUVO_FRAME_SECTION = 0x8500,
    ZUVO_BATCH_EVENT_LIST = 0x8600,
    ZUVO_ROLL_EVENT_LIST = 0x8700,
};

// Data types of the dictionary; the number is the type name's position in the dictionary's list.
enum : int {
    ZUVO_TYPE_NONE = 0,
    ZUVO_TYPE_CARDINAL = 1,
    ZUVO_TYPE_INTEGER = 2,
    ZUVO_TYPE_DIGITALSTRING = 3,
    ZUVO_TYPE_STRING = 4,
    ZUVO_TYPE_BOOLEAN = 5,
    ZUVO_TYPE_DATETIME = 6,
    ZUVO_TYPE_POINTER = 7,
    ZUVO_TYPE_BINARY = 8,
    ZUVO_TYPE_ARRAY = 9,
    ZUVO_TYPE_UCS = 10,
    ZUVO_TYPE_UNICODE = 11,
};

// A record's fields total at most this many bytes: the reader takes the record's length as signed.
constexpr int ZUVO_MAX_RECORD_SIZE = 32767;

// Money set into a text field becomes its shortest text with a decimal comma (12.5 -> "12,5", 3 -> "3").
using TZuvoCurrency = TMoney;

// The batch's fixed number format: decimal comma, no thousands separator, whatever the user's locale.
extern const TFormatSettings ZuvoFormatSettings;

// Money in its shortest text through ZuvoFormatSettings: 125000 -> "12,5", -1 -> "-0,0001".
QString ZuvoCurrencyToStr(const TZuvoCurrency& value);

// Forces a folder's entries to disk, after a rename that must survive a crash.
void ZuvoSyncFolder(const QString& folder);

// The zero date (1899-12-30 00:00), which a date-time field stores as seven zero bytes or none.
QDateTime ZuvoZeroDate();

// ---------------------------------------------------------------------------------------------------
// The attribute dictionary.

class TZuvoAtty {
public:
    int ID() const { return FID; }
    const QString& Name() const { return FName; }
    int DataType() const { return FDataType; }
    int Size() const { return FSize; }
    // The default value: the default column as text, or for "-" the type's own empty value (0, "0", false,
    // the current date and time, an empty text; nothing for type 0).
    QVariant Value() const;
    QString DataTypeName() const;

private:
    friend class TZuvoAttyList;
    int FID = 0;
    QString FName;
    int FDataType = ZUVO_TYPE_NONE;
    int FSize = 0;
    QString FValues;  // kept, never used
    QString FDefaultValue;
};

class TZuvoAttyList {
public:
    // Reads the dictionary lines (tab-separated: number, name, type name, size, values, default); empty
    // lines, comments ("#") and lines that do not parse are skipped. Replaces the current entries.
    void LoadFromFile(const QString& fileName);
    void LoadFromBytes(const QByteArray& bytes);

    const TZuvoAtty* GetByID(int id) const;
    const TZuvoAtty* GetByName(const QString& name) const;
    const TZuvoAtty* Get(int index) const { return FList.at(static_cast<size_t>(index)).get(); }
    int Count() const { return static_cast<int>(FList.size()); }
    static QString GetDataTypeName(int dataType);

private:
    std::vector<std::unique_ptr<TZuvoAtty>> FList;
    QHash<int, const TZuvoAtty*> FByID;  // first entry of each number
};

// The dictionary of the run (empty until InitializeZuvoObjects has read it).
TZuvoAttyList& AttributeDictionary();

// The unit's start-up: reads "Zuvo_42_Atty.txt" of the install folder into AttributeDictionary. A missing
// or unreadable file raises the file error, which stops the program's start.
void InitializeZuvoObjects(const QString& installFolder);

// ---------------------------------------------------------------------------------------------------
// Records and fields.

class TZuvoField {
public:
    TZuvoField();
    // Type, limit and default value from the dictionary; an unknown number fails an assertion.
    explicit TZuvoField(int atty);
    TZuvoField(int atty, int dataType, int maxSize, const QVariant& value);

    int ID() const { return FID; }
    // Gives the field another attribute number, re-typing the value when the dictionary's type differs.
    void SetID(int atty);
    int DataType() const { return FDataType; }
    // Bytes written to the file: the data, at most 255 for digit strings and at most FMaxSize otherwise.
    int Size() const;
    int MaxSize() const { return FMaxSize; }
    const QByteArray& Data() const { return FData; }
    QVariant Value() const;
    void SetValue(const QVariant& value);
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    bool Manual() const { return FManual; }
    void SetManual(bool value) { FManual = value; }
    bool OverrideFlag() const { return FOverride; }
    void SetOverrideFlag(bool value) { FOverride = value; }

    void Assign(const TZuvoField& field);
    bool EqualField(const TZuvoField& field) const;
    void SaveToStream(TStream& stream) const;
    // Reads flags, length and data, which must end by limit; the caller has read the number.
    void LoadFromStream(TStream& stream, int64_t limit);

private:
    friend class TZuvoRecord;  // sets the number it has read before the field reads the rest
    void StoreBytes(const QByteArray& bytes);

    int FID = 0;
    int FDataType = ZUVO_TYPE_NONE;
    QByteArray FData;
    bool FModified = true;
    bool FManual = false;
    bool FOverride = false;
    int FMaxSize = 0;
};

class TZuvoRecord {
public:
    explicit TZuvoRecord(uint16_t id = 0) : FID(id) {}
    virtual ~TZuvoRecord();
    TZuvoRecord(const TZuvoRecord&) = delete;
    TZuvoRecord& operator=(const TZuvoRecord&) = delete;

    uint16_t ID() const { return FID; }
    int Count() const { return static_cast<int>(FList.size()); }
    int Size() const { return FSize; }
    bool Modified() const { return FModified; }
    void SetModified(bool value);
    int RecordSequenceNumber() const;
    void SetRecordSequenceNumber(int value);

    // The field's value; when absent, the dictionary's default (nothing when the dictionary lacks it too).
    QVariant GetValue(int atty) const;
    QVariant GetValue(int atty, const QVariant& defaultValue) const;
    // A null value deletes the field; otherwise the field is found or created from the dictionary and set.
    void SetValue(int atty, const QVariant& value);
    // As above, but a value equal to defaultValue deletes the field.
    void SetValue(int atty, const QVariant& value, const QVariant& defaultValue);
    void DeleteValue(int atty);
    void DeleteValue(int atty, const QVariant& value);

    TZuvoField* GetAtty(int atty) const;
    TZuvoField* Get(int index) const { return FList.at(static_cast<size_t>(index)).get(); }
    void Put(int index, std::unique_ptr<TZuvoField> field);
    TZuvoField* Add(std::unique_ptr<TZuvoField> field);
    std::unique_ptr<TZuvoField> Extract(TZuvoField* field);
    void Clear();
    void Pack();
    void Sort();
    void Assign(const TZuvoRecord& record);
    void Append(const TZuvoRecord& record);

    // Sorts the fields, then writes tag, length and fields; a record longer than ZUVO_MAX_RECORD_SIZE could
    // not be read back and raises EWriteError instead.
    void SaveToStream(TStream& stream);
    void LoadFromStream(TStream& stream, int64_t limit);
    void LoadFromStream(TStream& stream) { LoadFromStream(stream, stream.Size()); }

protected:
    int GetInteger(int atty) const;
    bool GetBoolean(int atty) const;
    QDateTime GetDateTime(int atty) const;
    QString GetText(int atty) const;

private:
    uint16_t FID;
    int FSize = 0;
    std::vector<std::unique_ptr<TZuvoField>> FList;
    bool FModified = false;
};

class TZuvoWork : public TZuvoRecord {
public:
    using TZuvoRecord::TZuvoRecord;
    int WorkNumber() const { return GetInteger(124); }
    void SetWorkNumber(int value) { SetValue(124, value); }
    int WorkType() const { return GetInteger(216); }
    void SetWorkType(int value) { SetValue(216, value); }
    bool WorkCompletionFlag() const { return GetBoolean(82); }
    // Clearing the flag also removes the completion time.
    void SetWorkCompletionFlag(bool value);
    QDateTime WorkCompletedDateAndTime() const { return GetDateTime(352); }
    // The zero date removes the completion time instead of storing it.
    void SetWorkCompletedDateAndTime(const QDateTime& value);
    int MakeoverRejectIndicatorFlag() const { return GetInteger(195); }
    void SetMakeoverRejectIndicatorFlag(int value) { SetValue(195, value); }
};

class TZuvoBatchWork : public TZuvoWork {
public:
    TZuvoBatchWork() : TZuvoWork(ZUVO_BATCH_WORK) {}
};
class TZuvoRollWork : public TZuvoWork {
public:
    TZuvoRollWork() : TZuvoWork(ZUVO_ROLL_WORK) {}
};
class TZuvoFrameWork : public TZuvoWork {
public:
    TZuvoFrameWork() : TZuvoWork(ZUVO_FRAME_WORK) {}
};

class TZuvoEvent : public TZuvoRecord {
public:
    using TZuvoRecord::TZuvoRecord;
    int EventType() const { return GetInteger(150); }
    void SetEventType(int value) { SetValue(150, value); }
    QDateTime EventDateAndTime() const { return GetDateTime(224); }
    void SetEventDateAndTime(const QDateTime& value) { SetValue(224, value); }
};

class TZuvoBatchEvent : public TZuvoEvent {
public:
    TZuvoBatchEvent() : TZuvoEvent(ZUVO_BATCH_EVENT) {}
};
class TZuvoRollEvent : public TZuvoEvent {
public:
    TZuvoRollEvent() : TZuvoEvent(ZUVO_ROLL_EVENT) {}
};

// ---------------------------------------------------------------------------------------------------
// Owning lists.

template <typename T>
class TZuvoOwningList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    T* Get(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
    void Put(int index, std::unique_ptr<T> item) { FItems.at(static_cast<size_t>(index)) = std::move(item); }
    T* operator[](int index) const { return Get(index); }
    T* Add(std::unique_ptr<T> item) {
        FItems.push_back(std::move(item));
        return FItems.back().get();
    }
    std::unique_ptr<T> Extract(T* item) {
        const int index = IndexOf(item);
        if (index < 0) {
            return nullptr;
        }
        std::unique_ptr<T> result = std::move(FItems[static_cast<size_t>(index)]);
        FItems.erase(FItems.begin() + index);
        return result;
    }
    int IndexOf(const T* item) const {
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (FItems[i].get() == item) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    void Delete(int index) { FItems.erase(FItems.begin() + index); }
    void Clear() { FItems.clear(); }
    // Removes the empty places that Put with no item leaves.
    void Pack() { FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end()); }
    T* First() const { return FItems.empty() ? nullptr : FItems.front().get(); }
    T* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
    // Deep copy; every item type has Assign.
    void Assign(const TZuvoOwningList& other) {
        Clear();
        for (const auto& item : other.FItems) {
            auto copy = std::make_unique<T>();
            copy->Assign(*item);
            FItems.push_back(std::move(copy));
        }
    }

    // Range-for over the items as plain pointers.
    class Iterator {
    public:
        explicit Iterator(typename std::vector<std::unique_ptr<T>>::const_iterator at) : FAt(at) {}
        T* operator*() const { return FAt->get(); }
        Iterator& operator++() {
            ++FAt;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return FAt != other.FAt; }

    private:
        typename std::vector<std::unique_ptr<T>>::const_iterator FAt;
    };
    Iterator begin() const { return Iterator(FItems.begin()); }
    Iterator end() const { return Iterator(FItems.end()); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

class TZuvoWorkList : public TZuvoOwningList<TZuvoWork> {
public:
    TZuvoWork* FindBy(int atty, const QVariant& value) const;
    TZuvoWork* FindByWorkType(const QVariant& value) const { return FindBy(216, value); }
    TZuvoWork* FindByWorkNumber(const QVariant& value) const { return FindBy(124, value); }
    // Whether work may be done now: values lists work types in the order they must be done.
    bool WorkFlow(const QString& values, const TZuvoWork* work) const;
};

// ---------------------------------------------------------------------------------------------------
// Sections.

class TZuvoSection {
public:
    explicit TZuvoSection(uint16_t id) : FID(id) {}
    virtual ~TZuvoSection();
    TZuvoSection(const TZuvoSection&) = delete;
    TZuvoSection& operator=(const TZuvoSection&) = delete;

    uint16_t ID() const { return FID; }
    int Size() const { return FSize; }

    // Writes tag, length and items; a section without contents writes nothing.
    virtual void SaveToStream(TStream& stream);
    virtual void LoadFromStream(TStream& stream) { LoadSection(stream, stream.Size()); }
    // Reads the section, which must end by limit.
    void LoadSection(TStream& stream, int64_t limit);

protected:
    // Reads one item whose tag the stream holds next; the item must end by sectionEnd. The base skips the
    // rest of the section.
    virtual void ReadItem(TStream& stream, uint16_t tag, int64_t sectionEnd);
    virtual void WriteItems(TStream& stream) = 0;

    uint16_t FID;
    int FSize = 0;
};

class TZuvoEventList : public TZuvoSection, public TZuvoOwningList<TZuvoEvent> {
public:
    explicit TZuvoEventList(uint16_t id = ZUVO_BATCH_EVENT_LIST) : TZuvoSection(id) {}
    using TZuvoOwningList<TZuvoEvent>::Count;

protected:
    void ReadItem(TStream& stream, uint16_t tag, int64_t sectionEnd) override;
    void WriteItems(TStream& stream) override;
};

class TZuvoFrame : public TZuvoSection {
public:
    TZuvoFrame();
    TZuvoRecord& Description() { return FDescription; }
    const TZuvoRecord& Description() const { return FDescription; }
    void SetDescription(const TZuvoRecord& record) { FDescription.Assign(record); }
    TZuvoWorkList& Works() { return FWorkList; }
    const TZuvoWorkList& Works() const { return FWorkList; }
    QString ImageID() const;
    void SetImageID(const QString& value);
    QString CustomerImageName() const;

    void Assign(const TZuvoFrame& frame);
    bool WorkAtFrameLevel(int workNumber) const;
    bool SyncWorkCompletionFlag(int workNumber) const;

protected:
    void ReadItem(TStream& stream, uint16_t tag, int64_t sectionEnd) override;
    void WriteItems(TStream& stream) override;

private:
    TZuvoRecord FDescription;
    TZuvoWorkList FWorkList;
};

using TZuvoFrameList = TZuvoOwningList<TZuvoFrame>;

class TZuvoRoll : public TZuvoSection {
public:
    TZuvoRoll();
    TZuvoRecord& Description() { return FDescription; }
    const TZuvoRecord& Description() const { return FDescription; }
    TZuvoFrameList& Frames() { return FFrameList; }
    const TZuvoFrameList& Frames() const { return FFrameList; }
    TZuvoWorkList& Works() { return FWorkList; }
    const TZuvoWorkList& Works() const { return FWorkList; }
    TZuvoEventList& Events() { return FEventList; }
    const TZuvoEventList& Events() const { return FEventList; }

    void Assign(const TZuvoRoll& roll);
    bool WorkAtRollLevel(int workNumber) const;
    bool WorkAtFrameLevel(int workNumber) const;
    bool SyncWorkCompletionFlag(int workNumber);

protected:
    void ReadItem(TStream& stream, uint16_t tag, int64_t sectionEnd) override;
    void WriteItems(TStream& stream) override;

private:
    TZuvoRecord FDescription;
    TZuvoFrameList FFrameList;
    TZuvoWorkList FWorkList;
    TZuvoEventList FEventList;
};

class TZuvoRollList : public TZuvoOwningList<TZuvoRoll> {
public:
    std::vector<TZuvoRoll*> ToArray() const;
};

class TZuvoBatch : public TZuvoSection {
public:
    TZuvoBatch();

    uint8_t Major() const { return FMajor; }
    uint8_t Minor() const { return FMinor; }
    TZuvoRecord& Description() { return FDescription; }
    const TZuvoRecord& Description() const { return FDescription; }
    TZuvoRollList& Rolls() { return FRollList; }
    const TZuvoRollList& Rolls() const { return FRollList; }
    TZuvoWorkList& Works() { return FWorkList; }
    const TZuvoWorkList& Works() const { return FWorkList; }
    TZuvoEventList& Events() { return FEventList; }
    const TZuvoEventList& Events() const { return FEventList; }
    int BatchNumber() const;

    // The whole file image: magic, version, batch section.
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;
    // Writes "<name>.$$$", syncs it and renames it over the file, so a complete batch exists at every
    // moment; a failure leaves the old file as it was.
    void SaveToFile(const QString& fileName);
    void LoadFromFile(const QString& fileName);
    QByteArray GetBytes();
    void SaveToBytes(QByteArray& bytes) { bytes = GetBytes(); }
    void LoadFromBytes(const QByteArray& bytes);

    void Clear();
    void Assign(const TZuvoBatch& batch);
    bool WorkAtRollLevel(int workNumber) const;
    bool SyncWorkCompletionFlag(int workNumber);
    bool SyncWorkCompletionFlag();

protected:
    void ReadItem(TStream& stream, uint16_t tag, int64_t sectionEnd) override;
    void WriteItems(TStream& stream) override;

private:
    uint8_t FMajor = 4;
    uint8_t FMinor = 2;
    TZuvoRecord FDescription;
    TZuvoRollList FRollList;
    TZuvoWorkList FWorkList;
    TZuvoEventList FEventList;
};

}  // namespace brv
