// labels: objectstore crash
// Power cuts. The writer's file stream keeps, beside the real file, what the disk holds: the file as of
// the last flush, and every write and cut since. At random moments the test makes the image a power cut
// would leave, opens it and checks it: it must land on a completed release whose objects agree with its
// manifest, no older than the last release whose end was flushed.
//
// The image follows what Linux's journalling file systems give: a page reaches the disk whole, with any
// number of the writes made to it since the last flush (in their order); the file's length is the one
// after some number of those writes and cuts, and a page the file grew into holds at least the writes
// made to it before that length was recorded.
#include "StoreWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace brv::teststore {
namespace {

constexpr int64_t kPage = 4096;

struct TDiskWrite {
    int64_t Offset = 0;
    QByteArray Bytes;
    int64_t Cut = -1;  // a change of length instead of a write

    int64_t End() const { return Cut >= 0 ? Cut : Offset + Bytes.size(); }
    bool Touches(int64_t begin, int64_t end) const {
        return Cut >= 0 ? Cut < end : Offset < end && Offset + Bytes.size() > begin;
    }
    // Applies the write to the part [begin, end) of image, which is at least end bytes long.
    void Apply(QByteArray& image, int64_t begin, int64_t end) const {
        if (Cut >= 0) {
            const int64_t from = std::max(Cut, begin);
            std::memset(image.data() + from, 0, static_cast<size_t>(end - from));
            return;
        }
        const int64_t from = std::max(Offset, begin);
        const int64_t to = std::min<int64_t>(Offset + Bytes.size(), end);
        std::memcpy(image.data() + from, Bytes.constData() + (from - Offset), static_cast<size_t>(to - from));
    }
};

class TDisk {
public:
    QByteArray Durable;
    std::vector<TDiskWrite> Pending;
    std::function<void()> OnChange;

    void Add(TDiskWrite write) {
        Pending.push_back(std::move(write));
        OnChange();
    }

    void Flush() {
        Durable = Apply(Pending.size(), Length(Pending.size()));
        Pending.clear();
    }

    // What the disk holds after a power cut now.
    QByteArray PowerCut(std::mt19937& random) const {
        const size_t recorded = random() % (Pending.size() + 1);
        const int64_t length = Length(recorded);
        QByteArray image = Grown(length);
        for (int64_t begin = 0; begin < length; begin += kPage) {
            const int64_t end = begin + kPage;
            // A recorded cut below the page's end gave it new blocks: zeros, then the writes after the cut.
            // A cut not recorded left the old blocks: the writes after it went elsewhere.
            size_t first = 0;
            size_t stop = Pending.size();
            bool fresh = end > Durable.size();
            for (size_t i = 0; i < Pending.size(); ++i) {
                const TDiskWrite& write = Pending[i];
                if (write.Cut < 0 || write.Cut >= end) {
                    continue;
                }
                if (i >= recorded) {
                    stop = i;
                    break;
                }
                write.Apply(image, begin, end);
                first = i + 1;
                fresh = true;
            }
            std::vector<const TDiskWrite*> touching;
            size_t before = 0;
            for (size_t i = first; i < stop; ++i) {
                if (Pending[i].Cut < 0 && Pending[i].Touches(begin, end)) {
                    touching.push_back(&Pending[i]);
                    before += i < recorded ? 1 : 0;
                }
            }
            // A page the file grew into holds at least the writes made before the length was recorded.
            const size_t least = fresh ? before : 0;
            const size_t taken = least + random() % (touching.size() - least + 1);
            for (size_t i = 0; i < taken; ++i) {
                touching[i]->Apply(image, begin, end);
            }
        }
        image.truncate(static_cast<qsizetype>(length));
        return image;
    }

private:
    int64_t Length(size_t count) const {
        int64_t length = Durable.size();
        for (size_t i = 0; i < count; ++i) {
            length = Pending[i].Cut >= 0 ? Pending[i].Cut : std::max(length, Pending[i].End());
        }
        return length;
    }
    // The durable bytes, zero-extended far enough for every pending write and for length, page-rounded.
    QByteArray Grown(int64_t length) const {
        int64_t size = std::max<int64_t>(Durable.size(), length);
        for (const TDiskWrite& write : Pending) {
            size = std::max(size, write.End());
        }
        size = (size + kPage - 1) / kPage * kPage;
        QByteArray image = Durable;
        image.append(QByteArray(static_cast<qsizetype>(size - Durable.size()), '\0'));
        return image;
    }
    QByteArray Apply(size_t count, int64_t length) const {
        QByteArray image = Grown(length);
        for (size_t i = 0; i < count; ++i) {
            Pending[i].Apply(image, 0, image.size());
        }
        image.truncate(static_cast<qsizetype>(length));
        return image;
    }
};

// The real file goes on as usual; flushes only move the disk's state (the real ones cost time and prove
// nothing here). A background flush may or may not have run when the power goes, so it moves nothing.
class TPowerCutStream : public TFileStreamEx {
public:
    TPowerCutStream(const QString& AFileName, uint16_t Mode, TDisk& ADisk)
        : TFileStreamEx(AFileName, Mode), FDisk(ADisk) {
        QFile file(AFileName);
        if (!file.open(QIODevice::ReadOnly)) {
            throw Exception(QStringLiteral("cannot read %1").arg(AFileName));
        }
        FDisk.Durable = file.readAll();
        FDisk.Pending.clear();
    }
    int64_t Write(const void* Buffer, int64_t Count) override {
        const int64_t at = Position();
        const int64_t written = TFileStreamEx::Write(Buffer, Count);
        FDisk.Add({at, QByteArray(static_cast<const char*>(Buffer), static_cast<qsizetype>(written))});
        return written;
    }
    int WriteAt(int64_t Offset, const void* Buffer, int64_t Count) override {
        const int error = TFileStreamEx::WriteAt(Offset, Buffer, Count);
        if (error == 0) {
            FDisk.Add({Offset, QByteArray(static_cast<const char*>(Buffer), static_cast<qsizetype>(Count))});
        }
        return error;
    }
    void SetSize(int64_t NewSize) override {
        TFileStreamEx::SetSize(NewSize);
        FDisk.Add({0, QByteArray(), NewSize});
    }
    void Flush() override { FDisk.Flush(); }
    void FlushAsync() override {}
    // The background completion in its order: the flush, then the write; its last flush may not have run.
    void WriteAfterFlushAsync(int64_t Offset, const void* Buffer, int Count) override {
        FDisk.Flush();
        const int64_t at = Position();
        Seek(Offset, TSeekOrigin::soBeginning);
        Write(Buffer, Count);
        Seek(at, TSeekOrigin::soBeginning);
    }
    // The writing thread's block in its order: data, zeros, header; when it runs is the disk's business.
    void WriteBehind(int64_t Offset, std::unique_ptr<TFragmentMemoryStream> AData, int64_t AZeros,
                     int64_t AHeaderOffset, const QByteArray& AHeader) override {
        Seek(Offset, TSeekOrigin::soBeginning);
        if (AData) {
            AData->ForEachPart([&](const void* part, int64_t size) { WriteBuffer(part, size); });
        }
        Write(QByteArray(static_cast<qsizetype>(AZeros), '\0').constData(), AZeros);
        Seek(AHeaderOffset, TSeekOrigin::soBeginning);
        Write(AHeader.constData(), AHeader.size());
    }

private:
    TDisk& FDisk;
};

class TPowerCutStorage : public TTestStorage {
public:
    explicit TPowerCutStorage(TDisk& ADisk) : FDisk(ADisk) {}

protected:
    std::unique_ptr<TFileStreamEx> CreateFileStream(const QString& AFileName, uint16_t Mode) override {
        return std::make_unique<TPowerCutStream>(AFileName, Mode, FDisk);
    }

private:
    TDisk& FDisk;
};

// The step of the manifest that an image opens on (read-only, so the image stays as it is).
int OpenedStep(const QString& fileName, const QByteArray& image) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(image) != image.size()) {
        throw Exception(QStringLiteral("cannot write %1").arg(fileName));
    }
    file.close();
    TTestStorage store;
    store.LoadFromFile(fileName, true);
    return TManifest::From(*Load(store, 1)).Step;
}

// Besides the writer's steps: undo (sometimes followed by redo) and blocks written into the open release
// before it completes. Background: the releases complete as an editing window's do.
void CutPowerAtRandom(bool background) {
    QTemporaryDir dir;
    const QString storeName = dir.filePath(QStringLiteral("store.qrv"));
    const QString cutName = dir.filePath(QStringLiteral("cut.qrv"));
    const QString durableName = dir.filePath(QStringLiteral("durable.qrv"));
    CreateInitialStore(storeName);

    TDisk disk;
    TPowerCutStorage store(disk);
    std::mt19937 random(20261214);
    TManifest manifest;
    int latest = 0;           // the highest step written so far
    int movedTo = INT32_MAX;  // after an undo or redo: the step of the release moved to
    QByteArray flushedImage;  // the disk at the last cut, and the step it opens on
    int flushed = 0;
    int cuts = 0;
    int round = 0;
    disk.OnChange = [&] {
        if (random() % 6 != 0 || ::testing::Test::HasFailure()) {
            return;
        }
        if (!flushedImage.isSharedWith(disk.Durable)) {
            flushedImage = disk.Durable;
            flushed = OpenedStep(durableName, flushedImage);
        }
        QFile image(cutName);
        ASSERT_TRUE(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
        image.write(disk.PowerCut(random));
        image.close();
        const std::string where = "cut " + std::to_string(++cuts) + " in round " + std::to_string(round);
        const int found = CheckStore(cutName, where);
        if (found >= 0) {
            // A write after an undo drops the releases above the one moved to, on purpose.
            EXPECT_GE(found, std::min(flushed, movedTo)) << where << ": a flushed release was lost";
            EXPECT_LE(found, std::max(latest, manifest.Step)) << where;
        }
    };

    store.LoadFromFile(storeName, false);
    store.SetReleaseInBackground(background);
    manifest = TManifest::From(*Load(store, 1));
    for (round = 0; round < 600 && !::testing::Test::HasFailure(); ++round) {
        const unsigned op = random() % 20;
        if (op == 0) {
            store.Undo();
            if (random() % 2 == 0) {
                store.Redro();
            }
            manifest = TManifest::From(*Load(store, 1));
            movedTo = std::min(movedTo, manifest.Step);
        } else if (op == 1) {
            const size_t k = random() % manifest.Generations.size();
            if (manifest.Generations[k] >= 0) {
                TTestRecord* record = Load(store, static_cast<int>(k) + 2);
                *record = Expected(static_cast<int>(k) + 2, ++manifest.Generations[k]);
                store.Invalidate(record);
                manifest.Store(*Load(store, 1));
                store.Invalidate(Load(store, 1));
                store.Save(false);
            }
        } else {
            WriterStep(store, manifest, random, QString());
            latest = std::max(latest, manifest.Step);
            movedTo = INT32_MAX;
        }
    }
    EXPECT_GT(cuts, 500);
}

TEST(StorePowerCut, EveryCutOpensOnACompletedRelease) {
    CutPowerAtRandom(false);
}

TEST(StorePowerCut, EveryCutOpensOnACompletedReleaseWhenReleasesCompleteInTheBackground) {
    CutPowerAtRandom(true);
}

}  // namespace
}  // namespace brv::teststore
