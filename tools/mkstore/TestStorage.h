// A storage class for tests and fixtures: a record class of its own (two object versions) and the
// memory streams that the base store serialises itself. Header-only, so that tests, the fuzz target,
// the crash test and mkstore share it without a library of their own.
#pragma once

#include "core/ObjectStorage.h"

#include <memory>

namespace brv::teststore {

inline constexpr TObjectStorage::TSignature kTestSignature = {'B', 'R', 'V', 'T', 'E', 'S', 'T', '1'};

enum : int { cidRecord = 1, cidStream = 2 };

// Version 1 holds Number, Text, Value, Rect and Font; version 2 adds Payload.
class TTestRecord : public TStoredObject {
public:
    int32_t Number = 0;
    QString Text;
    double Value = 0;
    TRect Rect;
    TStoredFont Font;
    QByteArray Payload;

    bool operator==(const TTestRecord& other) const {
        return Number == other.Number && Text == other.Text && Value == other.Value && Rect == other.Rect &&
               Font == other.Font && Payload == other.Payload;
    }
};

class TTestStream : public TStoredMemoryStream {};

class TTestStorage : public TObjectStorage {
public:
    TTestStorage() : TObjectStorage(kTestSignature) {}
    explicit TTestStorage(const QString& AFileName) : TObjectStorage(kTestSignature, AFileName) {}

    // The version WriteObject gives records: 2, or 1 to write the older form.
    int RecordVersion = 2;

    int GetClassID(TStoredObject* AObject) override {
        if (dynamic_cast<TTestRecord*>(AObject) != nullptr) {
            return cidRecord;
        }
        if (dynamic_cast<TTestStream*>(AObject) != nullptr) {
            return cidStream;
        }
        return TObjectStorage::GetClassID(AObject);
    }

    std::unique_ptr<TStoredObject> CreateObject(int AClassID) override {
        switch (AClassID) {
            case cidRecord: return std::make_unique<TTestRecord>();
            case cidStream: return std::make_unique<TTestStream>();
            default: return TObjectStorage::CreateObject(AClassID);
        }
    }

    void WriteObject(TStream& AStream, TStoredObject* AObject, int& AVersion) override {
        auto* record = dynamic_cast<TTestRecord*>(AObject);
        if (record == nullptr) {
            TObjectStorage::WriteObject(AStream, AObject, AVersion);
            return;
        }
        AVersion = RecordVersion;
        TObjectStorageWriter writer(AStream);
        writer.WriteInteger(record->Number);
        writer.WriteString(record->Text);
        writer.WriteDouble(record->Value);
        writer.WriteTRect(record->Rect);
        writer.WriteTFont(record->Font);
        if (AVersion >= 2) {
            writer.WriteBytes(record->Payload);
        }
    }

    void ReadObject(TStream& AStream, TStoredObject* AObject, int AVersion) override {
        auto* record = dynamic_cast<TTestRecord*>(AObject);
        if (record == nullptr) {
            TObjectStorage::ReadObject(AStream, AObject, AVersion);
            return;
        }
        TObjectStorageReader reader(AStream);
        TTestRecord read;
        read.Number = reader.ReadInteger();
        read.Text = reader.ReadString();
        read.Value = reader.ReadDouble();
        read.Rect = reader.ReadTRect();
        reader.ReadTFont(read.Font);
        if (AVersion >= 2) {
            read.Payload = reader.ReadBytes();
        }
        *record = read;
    }

    bool FreeObjectData(TStoredObject* AObject) override {
        if (auto* record = dynamic_cast<TTestRecord*>(AObject)) {
            *record = TTestRecord();
            return true;
        }
        return TObjectStorage::FreeObjectData(AObject);
    }
};

}  // namespace brv::teststore
