// Writes store files byte by byte, damaged ones included, for tests, the fuzz corpus and mkstore.
// Blocks are appended with the store's padding rule unless a size is given.
#pragma once

#include "TestStorage.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace brv::teststore {

class TStoreBuilder {
public:
    explicit TStoreBuilder(int FileVersion = 0, int ReleaseNumber = 0, int ReleaseNumbersAssigned = 0,
                           const TObjectStorage::TSignature& Signature = kTestSignature) {
        FBytes.append(reinterpret_cast<const char*>(Signature.data()), 8);
        Int(FileVersion).Int(ReleaseNumber).Int(ReleaseNumbersAssigned);
    }

    // A block with its data padded to the next page end, or to Size when Size >= 0.
    TStoreBuilder& Block(int ObjectNumber, int ReleaseNumber, int ClassID, int Version,
                         const QByteArray& Data, int64_t Size = -1) {
        const int64_t position = FBytes.size() + 16;
        const int64_t size = Size >= 0 ? Size : PaddedBlockSize(position, Data.size());
        Header(ObjectNumber, ReleaseNumber, (Version << 16) | ClassID, static_cast<int32_t>(size));
        FBytes.append(Data.left(static_cast<qsizetype>(size)));
        FBytes.append(QByteArray(static_cast<qsizetype>(size - std::min<int64_t>(size, Data.size())), '\0'));
        return *this;
    }
    TStoreBuilder& Free(int64_t Size) { return Block(0, 0, 0, 0, QByteArray(), Size); }
    // A raw block header, without data.
    TStoreBuilder& Header(int32_t ObjectNumber, int32_t ReleaseNumber, int32_t VersionClassID, int32_t Size) {
        return Int(ObjectNumber).Int(ReleaseNumber).Int(VersionClassID).Int(Size);
    }
    TStoreBuilder& Int(int32_t Value) {
        FBytes.append(reinterpret_cast<const char*>(&Value), 4);
        return *this;
    }
    // Overwrites the int32 at Offset: a damaged header field.
    TStoreBuilder& Patch(int64_t Offset, int32_t Value) {
        std::memcpy(FBytes.data() + Offset, &Value, 4);
        return *this;
    }
    TStoreBuilder& TruncateBy(int Count) {
        FBytes.chop(Count);
        return *this;
    }

    const QByteArray& Bytes() const { return FBytes; }
    int64_t Size() const { return FBytes.size(); }
    bool SaveTo(const QString& FileName) const {
        QFile file(FileName);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(FBytes) == FBytes.size();
    }

    // The data of a stream object: int32 count, then the bytes.
    static QByteArray StreamData(const QByteArray& Content) {
        QByteArray data(4, '\0');
        const int32_t count = static_cast<int32_t>(Content.size());
        std::memcpy(data.data(), &count, 4);
        return data + Content;
    }

private:
    QByteArray FBytes;
};

}  // namespace brv::teststore
