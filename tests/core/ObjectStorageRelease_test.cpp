// labels: objectstore
// Stored objects, releases, undo and redo, the commit save, the compact copy and cancellation.
#include "ObjectStorageFixture.h"

#include "dunmarro/maindefs.h"

#include <QDir>
#include <QRegularExpression>

#include <set>

#include <sys/file.h>
#include <sys/stat.h>

namespace brv::teststore {
namespace {

using StoreObjects = StoreFixture;
using StoreReleases = StoreFixture;

// The distinct release numbers that still have blocks in the file. Blocks with object number 0
// belong to no object, so the release number in their header is left out.
std::set<int> ReleasesInFile(const std::vector<TFileBlock>& blocks) {
    std::set<int> releases;
    for (const TFileBlock& b : blocks) {
        if (b.ObjectNumber != 0) {
            releases.insert(b.ReleaseNumber);
        }
    }
    return releases;
}

// ---- objects

TEST_F(StoreObjects, RoundTripAndOlderVersions) {
    Create();
    TTestRecord* record = AddRecord(5, QByteArray("payload"));
    record->Value = 2.5;
    record->Rect = TRect(1, 2, 3, 4);
    record->Font.Name = QStringLiteral("Arial");
    TTestStream* stream = AddStream("stream bytes");
    // The first save writes the three objects while RecordVersion is 1, a layout without Payload.
    // Object 1 alone is then invalidated and written again at version 2, so after reopening it
    // must equal the full record, while object 3 is read from the old layout and has an empty
    // Payload.
    Store->RecordVersion = 1;
    TTestRecord* old = AddRecord(6, QByteArray("lost in version 1"));
    Store->Save(true);
    Store->RecordVersion = 2;
    Store->Invalidate(record);
    Store->Save(true);
    // A copy, because Reopen destroys the store together with the objects it owns, and record
    // would dangle.
    const TTestRecord expected = *record;
    // Numbers are given in the order of AddObject (record 1, stream 2, old 3); the lookups after
    // reopening rely on that.
    ASSERT_EQ(Store->GetObjectNumber(stream), 2);
    Q_UNUSED(old);
    Reopen();
    EXPECT_EQ(*Record(1), expected);
    EXPECT_EQ(Record(3)->Number, 6);
    EXPECT_TRUE(Record(3)->Payload.isEmpty());
    EXPECT_EQ(Store->FileVersion(), 2);
    auto* read = dynamic_cast<TTestStream*>(Store->GetObjectRef(2, 0));
    Store->LoadResources(read);
    EXPECT_EQ(QByteArray(static_cast<const char*>(read->Memory()), read->Size()), QByteArray("stream bytes"));
}

TEST_F(StoreObjects, ReferencesByNumber) {
    Create();
    AddRecord(1);
    Store->Save(true);
    Reopen();
    std::vector<std::pair<int, int>> nilEvents;
    Store->OnGetObjectRefNil = [&](TObjectStorage*, int number, int classID) {
        nilEvents.emplace_back(number, classID);
    };

    // Number 0 is the null reference: it gives nullptr with neither an event nor an exception,
    // even though a class is asked for.
    EXPECT_EQ(Store->GetObjectRef(0, cidRecord), nullptr);
    EXPECT_TRUE(nilEvents.empty());
    // An unknown number raises the event first and then throws. In fail-safe mode the event still
    // comes, but the caller gets nullptr instead of the exception.
    EXPECT_EQ(MessageOf([&] { Store->GetObjectRef(9, 0); }),
              QStringLiteral("OBJECTSTORAGE_GETOBJECTREF_NIL"));
    EXPECT_EQ(nilEvents, (std::vector<std::pair<int, int>>{{9, 0}}));
    Store->SetFailSafe(true);
    EXPECT_EQ(Store->GetObjectRef(9, 1), nullptr);
    EXPECT_EQ(nilEvents.size(), 2u);

    // Fail-safe mode is still on, yet a wrong class throws: it covers unknown numbers, not a
    // conversion to another class. A class of 0, as in the next call, accepts what is stored.
    EXPECT_EQ(MessageOf([&] { Store->GetObjectRef(1, cidStream); }),
              QStringLiteral("Invalid ClassID conversion SrcClassID=1 DstClassID=2"));
    TStoredObject* object = Store->GetObjectRef(1, 0);
    EXPECT_NE(dynamic_cast<TTestRecord*>(object), nullptr);
    // The store keeps one object per number, so a second request gives the same pointer. Getting a
    // reference does not read the object's data; LoadResources does that.
    EXPECT_EQ(Store->GetObjectRef(1, cidRecord), object);
    EXPECT_FALSE(Store->IsLoaded(object));
    EXPECT_EQ(Store->GetObjectNumber(object), 1);
    EXPECT_EQ(Store->GetObjectNumber(nullptr), 0);

    TTestRecord stranger;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Calls with an object the store does not hold must throw with these exact texts, also in
    // fail-safe mode. The last row hands AddObject a second unique_ptr to an object the catalogue
    // already owns, so the refusal has to give up that pointer without deleting the object; the
    // lookup after the loop depends on it.
    const Case cases[] = {
        {[&] { Store->GetObjectNumber(&stranger); }, "OBJECTSTORAGE_GETOBJECTNUMBER_0"},
        {[&] { Store->IsModified(&stranger); }, "TObjectStorage.IsModified() Object not exists"},
        {[&] { Store->IsLoaded(&stranger); }, "TObjectStorage.IsLoaded() Object not exists"},
        {[&] { Store->IsLoading(&stranger); }, "TObjectStorage.IsLoading() Object not exists"},
        {[&] { Store->Invalidate(&stranger); }, "TObjectStorage.Invalidate() Object not exists"},
        {[&] { Store->LoadResources(&stranger); },
         "TObjectStorage.LoadResources() Object TTestRecord not exists"},
        {[&] { Store->FreeResources(&stranger); }, "OBJECTSTORAGE_DORMANT_OBJECTNOTEXISTS"},
        {[&] { Store->DeleteObject(&stranger); }, "TObjectStorage.DeleteObject() Object dont exists"},
        {[&] {
             TMemoryStream s;
             int v;
             Store->GetObjectRelease(&stranger, s, v);
         },
         "TObjectStorage.GetObjectRelease() Object dont exists"},
        {[&] {
             TMemoryStream s;
             Store->AddObjectRelease(&stranger, s, 0);
         },
         "TObjectStorage.AddObjectRelease() Object dont exists"},
        {[&] { Store->AddObject(std::unique_ptr<TStoredObject>(object)); },
         "OBJECTSTORAGE_ADDOBJECTREF_EXISTS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf(c.call), QString::fromLatin1(c.message));
    }
    // The object added twice is still the catalogue's.
    EXPECT_EQ(Store->GetObjectRef(1, 0), object);
}

TEST_F(StoreObjects, NumbersContinueAfterTheHighestNumberFound) {
    Create();
    AddRecord(1);
    TTestRecord* second = AddRecord(2);
    Store->Save(true);
    // DeleteObject hands ownership back to the caller, and reset destroys the object at once. The
    // next save writes a deletion mark that carries number 2, which is why the record added after
    // reopening gets 3 and not 2 again.
    Store->DeleteObject(second).reset();
    Store->Save(true);
    Reopen();
    AddRecord(3);
    EXPECT_EQ(Store->Catalog().Get(Store->Catalog().Count() - 1)->ObjectNumber, 3);
}

TEST_F(StoreObjects, ChangesAreReportedOnlyOutsideReads) {
    Create();
    TTestRecord* record = AddRecord(1);
    Store->Save(true);
    int reports = 0;
    Store->OnModified = [&](TObjectStorage*, TStoredObject*) {
        ++reports;
        // Were this exception to leave Invalidate, the test would stop here; the handler has
        // counted the call before it throws.
        throw Exception(QStringLiteral("handler failures are swallowed"));
    };
    Store->Invalidate(record);
    // An object that is already modified is reported again: the count follows the calls of
    // Invalidate, not the change of state.
    Store->Invalidate(record);
    EXPECT_EQ(reports, 2);
    EXPECT_TRUE(Store->IsModified(record));
    Store->Save(true);

    // A release switch reads nothing and reports nothing; an object that reports a change while it is
    // being read changes nothing.
    Store->OnDeleteObject = [&](TObjectStorage* sender, TStoredObject* object) {
        sender->Invalidate(object);
    };
    Store->OnReleaseLoaded = [&](TObjectStorage* sender, TStoredObject* object) {
        sender->Invalidate(object);
    };
    // The save above completed release 2, so this steps back to release 1. The count must stay at
    // 2 and the store unmodified, even where the two handlers call Invalidate during the switch.
    Store->SetReleaseNumber(1);
    EXPECT_EQ(reports, 2);
    EXPECT_FALSE(Store->Modified());
}

TEST_F(StoreObjects, FirstLoadAfterOpeningRaisesReleaseLoaded) {
    Create();
    AddRecord(1);
    Store->Save(true);
    Reopen();
    std::vector<TStoredObject*> loaded;
    Store->OnReleaseLoaded = [&](TObjectStorage*, TStoredObject* object) { loaded.push_back(object); };
    TTestRecord* record = Record(1);
    // Record has loaded the object already, so this second call must not raise the event again;
    // the comparison wants exactly one entry.
    Store->LoadResources(record);
    EXPECT_EQ(loaded, std::vector<TStoredObject*>{record});
    // Released data is read again from the same release: no event.
    Store->FreeResources();
    EXPECT_FALSE(Store->IsLoaded(record));
    // Freeing resets the fields of the object but keeps the object itself, so the pointer stays
    // usable and can be loaded again.
    EXPECT_EQ(record->Number, 0);
    Store->LoadResources(record);
    EXPECT_EQ(record->Number, 1);
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(StoreObjects, DeletingWritesADeletionMark) {
    // Without a file the object is only detached.
    TTestStorage detached;
    auto owned = std::make_unique<TTestRecord>();
    TTestRecord* raw = owned.get();
    detached.AddObject(std::move(owned));
    EXPECT_EQ(detached.DeleteObject(raw).get(), raw);
    EXPECT_FALSE(detached.Catalog().Get(0)->Destroyed);

    Create();
    TTestRecord* record = AddRecord(1, QByteArray(100, 'x'));
    Store->Save(true);
    std::vector<TStoredObject*> deleted;
    Store->OnDeleteObject = [&](TObjectStorage*, TStoredObject* object) { deleted.push_back(object); };
    // The returned pointer is kept so that the object stays alive while its address is compared
    // with the one the event received.
    std::unique_ptr<TStoredObject> back = Store->DeleteObject(record);
    EXPECT_EQ(back.get(), record);
    EXPECT_EQ(deleted, std::vector<TStoredObject*>{record});
    Store->Save(true);
    const std::vector<TFileBlock> blocks = FileBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].ObjectNumber, 1);
    EXPECT_EQ(blocks[1].ReleaseNumber, 2);
    // Class 0 in a block that has an object number is the deletion mark. It takes a block of its
    // own: 16 bytes of header and 4080 of data make 4096.
    EXPECT_EQ(blocks[1].ClassID, 0);
    EXPECT_EQ(blocks[1].Size, 4080);
    Reopen();
    EXPECT_TRUE(Store->Catalog().Get(0)->Destroyed);
    // The deleted object still takes up room in the file, which a compact copy would win back.
    EXPECT_TRUE(Store->SaveToFileNeeded());
}

TEST_F(StoreObjects, WritingTwiceInOneOpenReleaseKeepsOneBlock) {
    Create();
    TTestRecord* record = AddRecord(1);
    Store->Save(true);
    Change(record, 2);
    // Freeing a modified object must not lose the change, so it is written first, which opens
    // release 2 without completing it.
    Store->FreeResources(record);  // writes into a new open release
    EXPECT_EQ(Store->ReleaseNumber(), 2);
    EXPECT_FALSE(Store->IsLoaded(record));
    Store->LoadResources(record);
    Change(record, 3);
    // The second write of the object falls into the same open release and takes the place of the
    // first, so the catalogue ends with two blocks for it: one of release 1 and one of release 2.
    Store->Save(false);
    int blocksOfRelease2 = 0;
    for (const TFileBlock& b : FileBlocks()) {
        blocksOfRelease2 += b.ReleaseNumber == 2 ? 1 : 0;
    }
    EXPECT_EQ(blocksOfRelease2, 1);
    EXPECT_EQ(Store->Catalog().Get(0)->Release.Count(), 2);
}

TEST_F(StoreObjects, ObjectReleasesAreCopiedBetweenObjects) {
    Create();
    TTestRecord* source = AddRecord(1, "source");
    TTestRecord* target = AddRecord(2);
    Store->Save(true);
    Change(source, 11);  // written first by GetObjectRelease
    int modified = 0;
    // The handler is set after Change, so the one report counted comes from AssignObjectRelease,
    // which marks the target as changed.
    Store->OnModified = [&](TObjectStorage*, TStoredObject*) { ++modified; };
    Store->AssignObjectRelease(source, target);
    EXPECT_EQ(modified, 1);
    EXPECT_TRUE(Store->Modified());
    EXPECT_EQ(target->Number, 2);  // the loaded object keeps its data
    Store->Save(true);
    // The copy went into the stored data of the target and not into the loaded object, so the
    // store is reopened to read it: the 11 also proves that the unsaved change of the source was
    // written before copying.
    Reopen();
    EXPECT_EQ(Record(2)->Number, 11);
    EXPECT_EQ(Record(2)->Payload, QByteArray("source"));

    // Base classes: memory streams and nothing else.
    TTestRecord unknownClass;
    TMemoryStream buffer;
    int version = -1;
    // The qualified name calls the base class method itself, past the override in the test storage
    // that knows TTestRecord.
    EXPECT_EQ(MessageOf([&] { Store->TObjectStorage::WriteObject(buffer, &unknownClass, version); }),
              QStringLiteral("OBJECTSTORAGE_WRITEOBJECT_UNKNOWCLASS TTestRecord"));
    // The base method sets the version to 0 before it throws; the variable started at -1 to make
    // that visible.
    EXPECT_EQ(version, 0);
    EXPECT_EQ(MessageOf([&] { Store->TObjectStorage::ReadObject(buffer, &unknownClass, 0); }),
              QStringLiteral("OBJECTSTORAGE_READOBJECT_UNKNOWCLASS"));
}

// ---- releases

TEST_F(StoreReleases, UndoAndRedoStepThroughReleases) {
    Create();
    TTestRecord* record = AddRecord(1);
    Store->Save(true);
    // The steps are stated relative to the first completed release, which is the lowest one that
    // Undo can reach.
    const int n = Store->ReleaseNumber();
    Change(record, 2);
    Store->Save(true);
    Change(record, 3);
    Store->Save(true);
    EXPECT_EQ(Store->ReleaseNumber(), n + 2);

    struct Step {
        std::function<void()> action;
        int release, number;
        bool canUndo, canRedo;
    };
    const Step steps[] = {
        {[&] { Store->Undo(); }, n + 1, 2, true, true},   {[&] { Store->Undo(); }, n, 1, false, true},
        {[&] { Store->Undo(); }, n, 1, false, true},  // nothing lower
        {[&] { Store->Redro(); }, n + 1, 2, true, true},  {[&] { Store->Redro(); }, n + 2, 3, true, false},
        {[&] { Store->Redro(); }, n + 2, 3, true, false},  // nothing higher
    };
    // The steps run in order and build on each other. Record loads the object again after a step,
    // because a release switch leaves it to be read from the release now current.
    for (const Step& step : steps) {
        step.action();
        EXPECT_EQ(Store->ReleaseNumber(), step.release);
        EXPECT_EQ(Record(1)->Number, step.number);
        EXPECT_EQ(Store->CanUndo(), step.canUndo);
        EXPECT_EQ(Store->CanRedro(), step.canRedo);
    }
}

TEST_F(StoreReleases, ANewWriteAfterUndoDropsTheRedoHistory) {
    Create();
    TTestRecord* record = AddRecord(1);
    TTestRecord* other = AddRecord(2);
    Store->Save(true);
    Change(record, 2);
    Change(other, 20);
    Store->Save(true);
    Store->Undo();
    EXPECT_TRUE(Store->CanRedro());
    // The object is loaded again at release 1 before it is changed, so that the write starts from
    // the data of that release.
    record = Record(1);
    Change(record, 5);
    Store->Save(true);
    EXPECT_FALSE(Store->CanRedro());
    // The new write takes number 2 again instead of going on to 3: the former release 2 is dropped
    // whole. Its change to the other record goes with it, so that record reads 2 and not 20 after
    // reopening.
    EXPECT_EQ(Store->ReleaseNumber(), 2);
    EXPECT_EQ(IntAt(16), 2);
    Reopen();
    EXPECT_EQ(Record(1)->Number, 5);
    EXPECT_EQ(Record(2)->Number, 2);
    EXPECT_EQ(ReleasesInFile(FileBlocks()), (std::set<int>{1, 2}));
}

TEST_F(StoreReleases, OpenReleaseSavesMakeOneRelease) {
    Create();
    TTestRecord* a = AddRecord(1);
    TTestRecord* b = AddRecord(2);
    Store->Save(true);
    int saves = 0;
    Store->OnSave = [&](TObjectStorage*) { ++saves; };
    Change(a, 10);
    Store->Save(false);
    EXPECT_TRUE(Store->Modified());
    // The integer at offset 16 of the file is the last completed release. A save without
    // completing leaves it at 1 although blocks of release 2 are in the file by now.
    EXPECT_EQ(IntAt(16), 1);
    Change(b, 20);
    Store->Save(false);
    Store->Save(true);
    // OnSave is raised by the save that completes the release, not by the two partial ones before
    // it.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(ReleasesInFile(FileBlocks()), (std::set<int>{1, 2}));
    EXPECT_EQ(IntAt(16), 2);
    // One Undo takes back both changes, since the partial saves were gathered in a single release.
    Store->Undo();
    EXPECT_EQ(Record(1)->Number, 1);
    EXPECT_EQ(Record(2)->Number, 2);
}

// Objects changed (or loaded) in a change group are saved and freed with their group and those before it;
// an object belongs to the last group that changed or loaded it.
TEST_F(StoreReleases, AGroupSaveWritesAndFreesOnlyTheObjectsOfItsGroups) {
    Create();
    // Object numbers follow the order of adding, not the numbers put in the records: a is 1,
    // shared 2, loaded 3, b 4 and c 5. The sets and lookups below use these object numbers.
    TTestRecord* a = AddRecord(1);
    TTestRecord* shared = AddRecord(4);
    TTestRecord* loaded = AddRecord(5);
    Store->Save(true);
    // Freed here so that the LoadResources in group 2 is a real read, which moves the object into
    // that group.
    Store->FreeResources(loaded);
    Store->SetChangeGroup(1);
    Change(a, 10);
    TTestRecord* b = AddRecord(2);
    Change(shared, 40);
    Store->SetChangeGroup(2);
    TTestRecord* c = AddRecord(3);
    // The second change moves the object from group 1 to group 2, so SaveGroups(1) must leave it
    // modified, and with it the value 41 rather than 40.
    Change(shared, 41);
    Store->LoadResources(loaded);
    Store->SaveGroups(1);
    EXPECT_FALSE(Store->IsModified(a));
    EXPECT_FALSE(Store->IsModified(b));
    EXPECT_TRUE(Store->IsModified(c));
    EXPECT_TRUE(Store->IsModified(shared));
    std::set<int> release2;
    for (const TFileBlock& block : FileBlocks()) {
        if (block.ReleaseNumber == 2) {
            release2.insert(block.ObjectNumber);
        }
    }
    EXPECT_EQ(release2, (std::set<int>{1, 4}));  // a and b
    {
        // Killed here, the file opens at the release completed before the groups.
        TTestStorage killed;
        killed.LoadFromFile(CopyOfFile(), true);
        // The three objects of release 1: object 4 has been written by now, but in a release that
        // is not completed, so an opening does not count it.
        EXPECT_EQ(killed.Catalog().Count(), 3);
        auto* first = dynamic_cast<TTestRecord*>(killed.GetObjectRef(1, 0));
        ASSERT_NE(first, nullptr);
        killed.LoadResources(first);
        EXPECT_EQ(first->Number, 1);
    }
    // Frees a and b. The objects of group 2 stay in memory, also the one that was just loaded and
    // has no change to save.
    Store->FreeGroupResources(1);
    EXPECT_FALSE(Store->IsLoaded(a));
    EXPECT_FALSE(Store->IsLoaded(b));
    EXPECT_TRUE(Store->IsLoaded(c));
    EXPECT_TRUE(Store->IsLoaded(shared));
    EXPECT_TRUE(Store->IsLoaded(loaded));
    EXPECT_EQ(shared->Number, 41);
    Store->SaveGroups(2);
    // The group saves wrote into the open release; this completes it, and the reopened file shows
    // the changes of both groups.
    Store->Save(true);
    Reopen();
    EXPECT_EQ(Record(1)->Number, 10);
    EXPECT_EQ(Record(2)->Number, 41);
    EXPECT_EQ(Record(3)->Number, 5);
    EXPECT_EQ(Record(4)->Number, 2);
    EXPECT_EQ(Record(5)->Number, 3);
}

// A range over an object's record reads what the record holds, also after other objects were saved into
// the open release meanwhile; it is cut where the record ends.
TEST_F(StoreObjects, ARecordRangeReadsTheRecordWhileOthersAreSaved) {
    Create();
    TTestStream* kept = AddStream("0123456789");
    TTestRecord* other = AddRecord(1, QByteArray(20000, 'x'));
    Store->Save(true);
    TMemoryStream whole;
    int version = 0;
    Store->GetObjectRelease(kept, whole, version);
    const QByteArray record(static_cast<const char*>(whole.Memory()), static_cast<int>(whole.Size()));
    // The ranges below take bytes 2 to 6 and the last 3 of the record, so it must be long enough
    // for both.
    ASSERT_GE(record.size(), 10);
    std::unique_ptr<TFileRangeStream> range = Store->ObjectReleaseRange(kept, 2, 5, version);
    // Asks for 100 bytes where 3 are left; the size of the range becomes 3.
    std::unique_ptr<TFileRangeStream> tail = Store->ObjectReleaseRange(kept, record.size() - 3, 100, version);
    // The payload grows with each round (30000, 35000, 40000 bytes), so the open release needs
    // more room every time and blocks are written and freed around the record that the ranges
    // read.
    for (int i = 0; i < 3; ++i) {
        Change(other, i);
        other->Payload = QByteArray(30000 + 5000 * i, char('a' + i));
        Store->Save(false);
    }
    QByteArray read(5, '\0');
    EXPECT_EQ(range->Read(read.data(), 5), 5);
    EXPECT_EQ(read, record.mid(2, 5));
    EXPECT_EQ(tail->Size(), 3);
    QByteArray last(3, '\0');
    EXPECT_EQ(tail->Read(last.data(), 3), 3);
    EXPECT_EQ(last, record.right(3));
    // A start beyond the end of the record gives an empty range, not an exception.
    EXPECT_EQ(Store->ObjectReleaseRange(kept, record.size() + 8, 4, version)->Size(), 0);
}

TEST_F(StoreReleases, UndoDiscardsUnsavedChangesWithoutSteppingBack) {
    Create();
    TTestRecord* record = AddRecord(1);
    Store->Save(true);
    Change(record, 2);
    Store->Save(true);
    // First the change exists in memory alone, then it has also been written to an open release.
    // Undo must drop it in both cases and stay at the data of release 2.
    for (const bool written : {false, true}) {
        Change(record, 99);
        if (written) {
            Store->FreeResources(record);  // into an open release
        }
        Store->Undo();
        // In the second round the write opened release 3, and the number stays at 3 after Undo
        // although the data is that of release 2. Release 3 is not completed, so the reopened file
        // is back at 2.
        EXPECT_EQ(Store->ReleaseNumber(), written ? 3 : 2);
        EXPECT_FALSE(Store->Modified());
        Store->LoadResources(record);
        EXPECT_EQ(record->Number, 2) << written;
    }
    Reopen();
    EXPECT_EQ(Store->ReleaseNumber(), 2);
    EXPECT_EQ(Record(1)->Number, 2);
}

TEST_F(StoreReleases, SwitchingReleasesDeletesAndRestoresObjects) {
    Create();
    AddRecord(1);
    TTestRecord* doomed = AddRecord(2);
    Store->Save(true);
    Store->DeleteObject(doomed).reset();
    Store->Save(true);
    Store->Undo();
    // The deleted object was destroyed, so the store makes a new one from the block of release 1,
    // under the same number.
    TTestRecord* back = Record(2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Number, 2);
    std::vector<TStoredObject*> deleted;
    Store->OnDeleteObject = [&](TObjectStorage*, TStoredObject* object) { deleted.push_back(object); };
    // Going forward again passes the deletion: the handler is given the object made after Undo.
    // That pointer is compared below but not read, as the store may have let go of the object.
    Store->Redro();
    EXPECT_EQ(deleted, std::vector<TStoredObject*>{back});
    EXPECT_TRUE(Store->Catalog().Get(1)->Destroyed);
}

TEST_F(StoreReleases, CommitKeepsOneBlockPerLivingObject) {
    Create();
    TTestRecord* a = AddRecord(1, QByteArray(6000, 'a'));
    TTestRecord* b = AddRecord(2);
    TTestRecord* c = AddRecord(3);
    Store->Save(true);
    Change(a, 10);
    Store->DeleteObject(b).reset();
    Store->Save(true);
    Change(c, 30);  // the last block of the file, freed by the commit's own release
    Store->Save(true);
    // The first Undo just discards this 31; the second steps from release 3 to 2, where object 1
    // holds 10 and object 3 still holds its first value.
    Change(c, 31);
    Store->Undo();  // redo history: dropped by the commit
    Store->Undo();
    int saves = 0;
    Store->OnSave = [&](TObjectStorage*) { ++saves; };
    Change(Record(1), 12);
    // The change to 12 is completed as a release first, which drops the undone release 3, and then
    // the commit folds what is left into release 1. Object 3 therefore ends with 3 and not 30.
    Store->Save();
    EXPECT_EQ(saves, 2);  // the completing release save and the commit
    EXPECT_EQ(IntAt(12), 1);
    EXPECT_EQ(IntAt(16), 1);
    // A multiset, so that two blocks of one object would show as a duplicate instead of merging.
    std::multiset<int> objects;
    for (const TFileBlock& block : FileBlocks()) {
        if (block.ObjectNumber != 0) {
            objects.insert(block.ObjectNumber);
            EXPECT_EQ(block.ReleaseNumber, 1);
        }
    }
    EXPECT_EQ(objects, (std::multiset<int>{1, 3}));
    // A free block at the end of the file is cut off, so the last block must belong to an object.
    EXPECT_NE(FileBlocks().back().ObjectNumber, 0);
    EXPECT_FALSE(Store->CanUndo());
    EXPECT_FALSE(Store->CanRedro());
    EXPECT_TRUE(Store->SaveToFileNeeded());  // the deleted object stays marked until reopened
    Reopen();
    EXPECT_FALSE(Store->SaveToFileNeeded());
    EXPECT_EQ(Record(1)->Number, 12);
    EXPECT_EQ(Record(3)->Number, 3);
}

TEST_F(StoreReleases, CompactCopyReplacesTheFileAndKeepsABackup) {
    Create();
    TTestRecord* a = AddRecord(1, QByteArray(5000, 'a'));
    TTestRecord* b = AddRecord(2);
    AddRecord(3);
    Store->Save(true);
    Change(a, 10);
    Store->DeleteObject(b).reset();
    Store->Save(true);
    std::vector<std::pair<int64_t, int64_t>> progress;
    Store->OnSaveToFileProgress = [&](TObjectStorage*, int64_t position, int64_t size) {
        progress.emplace_back(position, size);
    };
    // Saving onto the store's own file writes the copy as "project.$$$", turns the old file into
    // "project.bak" and renames the copy into place; the store then goes on with the new file.
    Store->SaveToFile(Path);

    const QString backup = Dir.filePath(QStringLiteral("project.bak"));
    EXPECT_EQ(Store->FileName(), Path);
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("project.$$$"))));
    const std::vector<TFileBlock> blocks = FileBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    // The file header takes 20 bytes and the block header 16, so the data of the first block
    // starts at 36.
    EXPECT_EQ(blocks[0].Position, 36);
    for (const TFileBlock& block : blocks) {
        EXPECT_EQ(block.ReleaseNumber, 1);
        // Blocks are sized to end on a multiple of 4096: a first block of 4060 bytes ends at 36 +
        // 4060 = 4096, for example.
        EXPECT_EQ((block.Position + block.Size) % 4096, 0);
    }
    // From 0 to the data of both living objects; the total counts their headers too.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress.front().first, 0);
    // The position counts data while the total includes the two block headers of 16 bytes, so the
    // last report stays 32 short of the total.
    EXPECT_EQ(progress.back().first + 2 * 16, progress.back().second);
    EXPECT_EQ(IntAt(12), 1);
    EXPECT_EQ(IntAt(16), 1);
    EXPECT_EQ(Record(1)->Number, 10);
    EXPECT_EQ(Record(3)->Number, 3);
    EXPECT_FALSE(Store->SaveToFileNeeded());

    // Save As to a new name: the original stays as its commit left it.
    const QString other = Dir.filePath(QStringLiteral("other.qrv"));
    Store->SaveToFile(other);
    EXPECT_EQ(Store->FileName(), other);
    // A backup is made of a file that is replaced; under this new name there was none.
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("other.bak"))));
}

TEST_F(StoreReleases, ACancelledCopyLeavesNoTemporaryFile) {
    Create();
    for (int i = 0; i < 4; ++i) {
        AddRecord(i);
    }
    Store->Save(true);
    // A cancel outside a running operation is ignored.
    Store->Cancel();
    EXPECT_FALSE(Store->Canceling());
    Store->OnSaveToFileProgress = [&](TObjectStorage* sender, int64_t position, int64_t) {
        // Position 0 is reported before data is copied; waiting for a later one cancels with the
        // temporary file partly written.
        if (position > 0) {
            sender->Cancel();
        }
    };
    const QString copy = Dir.filePath(QStringLiteral("copy.qrv"));
    Store->SaveToFile(copy);
    // Canceled keeps the outcome of the last operation, while Canceling holds just during it. The
    // outcome is cleared by the load further down.
    EXPECT_TRUE(Store->Canceled());
    EXPECT_FALSE(Store->Canceling());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("copy.$$$"))));
    EXPECT_EQ(Store->FileName(), Path);
    EXPECT_EQ(Record(4)->Number, 3);

    // The handler has to go first, or it would cancel the second copy as well.
    Store->OnSaveToFileProgress = nullptr;
    Store->LoadFromFile(Path, false);
    EXPECT_FALSE(Store->Canceled());
    Store->SaveToFile(copy);
    EXPECT_FALSE(Store->Canceled());
    EXPECT_EQ(Store->FileName(), copy);
}

TEST_F(StoreReleases, AFailedRenameLeavesTheStoreOnItsFile) {
    Create();
    AddRecord(1);
    Store->Save(true);
    // A backup that cannot be deleted: a folder with something in it.
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("project.bak/inside")));
    // The copy is complete when the old backup turns out to stand in the way. The temporary file
    // is removed and the store stays on its file, still writable, as the change that follows
    // shows.
    EXPECT_THROW(Store->SaveToFile(Path), EOSError);
    EXPECT_EQ(Store->FileName(), Path);
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("project.$$$"))));
    TTestRecord* record = Record(1);
    Change(record, 2);
    Store->Save(true);
    Reopen();
    EXPECT_EQ(Record(1)->Number, 2);
}

// A copy that a killed Save As left beside its target ("<name>.$$$", of the store's kind or cut before its
// header was whole) goes when the target is next opened for writing or saved. A copy still being written
// (its writer holds its lock), or a file of another kind under that name, stays.
TEST_F(StoreReleases, ACopyLeftByAKilledSaveAsGoesAtTheNextOpenOrSave) {
    Create();
    AddRecord(1);
    Store->Save(true);
    const QString leftover = Dir.filePath(QStringLiteral("project.$$$"));
    const auto leave = [&](const QByteArray& ABytes) {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(ABytes) == ABytes.size());
    };
    // At most the first 4196 bytes of the store: the header is whole, so the leftover is
    // recognised as a store even where its data is cut.
    const QByteArray copyStart = FileBytes().left(4096 + 100);

    leave(copyStart);
    Reopen();
    EXPECT_FALSE(QFile::exists(leftover)) << "at opening";
    // Four bytes, shorter than the 20-byte header: this is the copy cut before its header was
    // whole.
    leave(QByteArray("BRVT"));
    Store->Save();
    EXPECT_FALSE(QFile::exists(leftover)) << "at the next save";

    leave(copyStart);
    // The store is closed first, since it holds a lock on the file for as long as it is open.
    Store.reset();
    Open(true);
    EXPECT_TRUE(QFile::exists(leftover)) << "a read-only opening changes nothing";
    Store.reset();
    {
        TFileStreamEx writing(leftover, fmOpenReadWrite);
        // A flock lock belongs to the opened file, not to the process, so the store's own attempt
        // to lock the leftover conflicts with this one although both run in the same test. LOCK_NB
        // fails at once instead of waiting.
        ASSERT_EQ(::flock(writing.Handle(), LOCK_EX | LOCK_NB), 0);
        Open();
        EXPECT_TRUE(QFile::exists(leftover)) << "a copy being written";
        Store.reset();
    }
    leave(QByteArray("another program's file of that name"));
    // The lock is gone with its stream, so here it is the content that keeps the file from being
    // removed.
    Open();
    EXPECT_TRUE(QFile::exists(leftover)) << "a file of another kind";
    EXPECT_EQ(Record(1)->Number, 1);
}

// A folder that cannot be synced after the rename fails the save, which the new name might not survive:
// the rename is undone, the file under the name is the one it was.
TEST_F(StoreReleases, AFailedFolderSyncFailsTheSave) {
    Create();
    AddRecord(1);
    Store->Save(true);
    const QString copy = Dir.filePath(QStringLiteral("copy.qrv"));
    {
        QFile old(copy);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    Store->Faults.FailDirectorySync = true;
    EXPECT_THROW(Store->SaveToFile(copy), EOSError);
    EXPECT_EQ(Store->FileName(), Path);
    // The three bytes of "old" are back under the name, so the replaced file was restored and not
    // just the copy removed.
    EXPECT_EQ(QFileInfo(copy).size(), 3);
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("copy.$$$"))));
    const QString moved = Dir.filePath(QStringLiteral("moved.qrv"));
    // A move has its rename undone in the same way: the file is back at its old path and the new
    // name does not exist.
    EXPECT_THROW(Store->MoveToFile(moved), EOSError);
    EXPECT_EQ(Store->FileName(), Path);
    EXPECT_TRUE(QFile::exists(Path));
    EXPECT_FALSE(QFile::exists(moved));
    // With the syncs working again, the store must still be able to save to its first file.
    Store->Faults.FailDirectorySync = false;
    Change(Record(1), 2);
    Store->Save(true);
    Reopen();
    EXPECT_EQ(Record(1)->Number, 2);
}

// ---- durability

// A work file that is not durable is never forced to disk while it is worked on, whatever runs on it; it
// still reads back as written. Made durable, it is forced once (with its folder), then saves flush again.
TEST_F(StoreReleases, ATemporaryStoreSyncsOnlyWhenItBecomesDurable) {
    Create();
    Store->SetDurable(false);
    // Creating the file may have flushed before the store was made non-durable, so counting starts
    // here.
    Store->Faults.Flushes = 0;
    TTestRecord* a = AddRecord(1, QByteArray(9000, 'a'));
    TTestRecord* b = AddRecord(2);
    Store->Save(false);
    Store->Save(true);
    Change(a, 10);
    Store->DeleteObject(b).reset();
    // Runs through the other paths that write: freeing writes the changed object, the save
    // completes the release, Undo throws away the 11, and the final Save commits.
    Store->FreeResources();
    Store->Save(true);
    Change(Record(1), 11);
    Store->Undo();
    AddRecord(3);
    Store->Save();
    EXPECT_EQ(Store->Faults.Flushes, 0);
    EXPECT_EQ(Store->Faults.DirectorySyncs, 0);
    EXPECT_FALSE(Store->Durable());

    Store->SetDurable(true);
    EXPECT_EQ(Store->Faults.Flushes, 1);
    EXPECT_EQ(Store->Faults.DirectorySyncs, 1);
    Change(Record(3), 30);
    Store->Save(true);
    // One flush came from SetDurable, so a second one must come from the save.
    EXPECT_GE(Store->Faults.Flushes, 2);

    Reopen();
    // Durability is not kept in the file: an opened store starts durable.
    EXPECT_TRUE(Store->Durable());
    EXPECT_EQ(Record(1)->Number, 10);
    // The commit dropped object 2 together with its deletion mark, so its number is unknown after
    // reopening and not merely marked as deleted.
    EXPECT_THROW(Store->GetObjectRef(2, 0), Exception);
    EXPECT_EQ(Record(3)->Number, 30);
}

// A failure to force the work file to disk is reported, and the store is durable all the same: its next
// save forces what the failed flush left.
TEST_F(StoreReleases, AFailedFlushWhenMadeDurableLeavesTheStoreDurable) {
    Create();
    Store->SetDurable(false);
    TTestRecord* a = AddRecord(1);
    Store->Save(true);
    // Clears the counters, so that FailFlushAt = 1 means the very next flush, the one asked by
    // SetDurable.
    Store->Faults = TFaults();
    Store->Faults.FailFlushAt = 1;
    EXPECT_THROW(Store->SetDurable(true), EOSError);
    EXPECT_TRUE(Store->Durable());
    Change(a, 2);
    Store->Save(true);
    // The failed attempt counts as the first flush, so two or more show that the save tried again.
    EXPECT_GE(Store->Faults.Flushes, 2);
    Reopen();
    EXPECT_EQ(Record(1)->Number, 2);
}

// Moving a work file into place forces it to disk before the rename, then syncs the folder of its new
// name; the store goes on with it, durable. The compact copy of a work file is synced the same way.
TEST_F(StoreReleases, MovingATemporaryStoreIntoPlaceSyncsItBeforeTheRename) {
    Create();
    Store->SetDurable(false);
    TTestRecord* a = AddRecord(1, QByteArray(5000, 'a'));
    AddRecord(2);
    Store->Save(true);
    Change(a, 10);
    // Leaves the change in an open release; reading 10 after the reopening below shows that the
    // move completed it.
    Store->Save(false);
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("out")));
    const QString target = Dir.filePath(QStringLiteral("out/book.qrv"));
    std::vector<std::pair<QString, bool>> flushes;  // the file flushed, and whether target existed then
    Store->Faults.OnFlush = [&](const QString& name) { flushes.emplace_back(name, QFile::exists(target)); };
    Store->MoveToFile(target);
    ASSERT_EQ(flushes.size(), 1u);
    // The flush was asked under the old name while the target did not exist yet, so the data was
    // on disk before the rename.
    EXPECT_EQ(flushes[0], std::make_pair(Path, false));
    EXPECT_EQ(Store->Faults.DirectorySyncs, 1);
    EXPECT_FALSE(QFile::exists(Path));
    EXPECT_EQ(Store->FileName(), target);
    EXPECT_TRUE(Store->Durable());
    EXPECT_FALSE(Store->SaveToFileNeeded());
    Change(Record(2), 20);
    Store->Save(true);
    EXPECT_GE(flushes.size(), 2u);

    // Reopen uses Path, which must follow the file to its new place. It also makes a new storage
    // with fresh counters and no OnFlush handler, which is why the handler is set again below.
    Path = target;
    Reopen();
    EXPECT_EQ(Record(1)->Number, 10);
    EXPECT_EQ(Record(2)->Number, 20);

    // The compact copy: only the copy is flushed, then the folder synced after its rename.
    Store->SetDurable(false);
    // Saved without a flush, as the store is not durable here; the one flush expected afterwards
    // is that of the copy.
    Change(Record(2), 21);
    Store->Save(true);
    flushes.clear();
    Store->Faults.OnFlush = [&](const QString& name) { flushes.emplace_back(name, false); };
    const QString copy = Dir.filePath(QStringLiteral("copy.qrv"));
    Store->SaveToFile(copy);
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes[0].first, Dir.filePath(QStringLiteral("copy.$$$")));
    EXPECT_EQ(Store->Faults.DirectorySyncs, 1);
    EXPECT_TRUE(Store->Durable());
    EXPECT_EQ(Record(2)->Number, 21);
}

// A rename cannot cross file systems: the compact copy takes its place, and the old file stays for its
// owner to delete.
TEST_F(StoreReleases, MovingToAnotherFileSystemCopies) {
    QTemporaryDir other(QStringLiteral("/dev/shm/brv-store-XXXXXX"));
    struct stat here;
    struct stat there;
    // Two folders are on the same file system when their device numbers are equal. Then a plain
    // rename would work and the copying path would not run, so the test is skipped.
    if (!other.isValid() || ::stat(QFile::encodeName(Dir.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system at hand";
    }
    Create();
    Store->SetDurable(false);
    AddRecord(1);
    Store->Save(true);
    const QString target = other.filePath(QStringLiteral("book.qrv"));
    Store->MoveToFile(target);
    EXPECT_EQ(Store->FileName(), target);
    EXPECT_TRUE(Store->Durable());
    // The source is left in place, unlike after a rename, where the old path is gone.
    EXPECT_TRUE(QFile::exists(Path));
    EXPECT_EQ(Record(1)->Number, 1);
}

TEST_F(StoreReleases, AFailedMoveLeavesTheStoreOnItsFile) {
    Create();
    Store->SetDurable(false);
    AddRecord(1);
    Store->Save(true);
    // A file already under the name, and a backup that cannot be deleted: a folder with something in it.
    const QString target = Dir.filePath(QStringLiteral("book.qrv"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("book.bak/inside")));
    // The old backup cannot make way, so the file under the target name cannot be set aside. It
    // keeps its three bytes, and the store stays on its own file and can still save.
    EXPECT_THROW(Store->MoveToFile(target), EOSError);
    EXPECT_TRUE(QFile::exists(Path));
    EXPECT_EQ(QFileInfo(target).size(), 3);
    EXPECT_EQ(Store->FileName(), Path);
    Change(Record(1), 2);
    Store->Save(true);
    Reopen();
    EXPECT_EQ(Record(1)->Number, 2);
}

}  // namespace
}  // namespace brv::teststore

namespace brv::teststore {
namespace {

// The trace lines of a whole working session: every line is written, one log line each.
TEST_F(StoreReleases, TraceLinesAtTraceLevel) {
    // The level is global to the process: the old value is kept and put back once the log is
    // closed, so that other tests log as before.
    const int level = DebugLevel.exchange(0);
    const QString logName = Dir.filePath(QStringLiteral("run.log"));
    CreateRunLog(logName);
    Create();
    TTestRecord* record = AddRecord(1);
    AddRecord(2);
    Store->Save(true);
    Change(record, 2);
    Store->Save(false);
    Store->Save(true);
    Store->Undo();
    Store->Redro();
    Store->Save();
    Store->SaveToFile(Path);
    Store->GetObjectRef(1, 0);
    // Closing the log gets its last lines into the file before it is read.
    LogStream.reset();
    DebugLevel = level;
    QFile file(logName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A log line is "<thread>\t<date and time>\t<message>\t\r\n": keep only the messages, one a line.
    QString log = QString::fromUtf8(file.readAll());
    log.replace(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}\t[^\t]*\t"), QRegularExpression::MultilineOption),
        QString());
    log.replace(QLatin1String("\t\r\n"), QLatin1String("\n"));
    // With a newline in front, a text that starts with a newline also matches the first line of
    // the log.
    log.prepend(QLatin1Char('\n'));
    // Texts with a newline at both ends must match a whole line; the others leave an end open,
    // where times or sizes differ from run to run. The block at 36 with 4060 bytes ends at 4096.
    for (const char* line :
         {"TObjectStorage.Save(ARelease=True) >>>", "TObjectStorage.Save(ARelease=False) <<< Lap=",
          "TObjectStorage.GetFreeBlock(Size=", "\nARelease.Size=4060, ARelease.Position=36\n",
          "\nObjectNumber=1 ClassID=1 <TTestRecord>\n", "\nTObjectStorage.Undo() <<<\n",
          "\nTObjectStorage.SetRelease(1) >>>\n",
          "\nTObjectStorage.PackFreeBlocks() <<< Lap=", "\nTObjectStorage.SaveToFile(", "UnAlignedBlocks\n",
          "\nTObjectStorage.GetObjectRef(AObjectNumber=1;AClassID=0) <<<\n"}) {
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
    }
}

}  // namespace
}  // namespace brv::teststore
