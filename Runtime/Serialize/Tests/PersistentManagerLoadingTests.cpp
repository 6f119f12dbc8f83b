/*
 * Runs the file-backed persistent manager against small serialized files that each test writes
 * first. A path and a local ID are turned into an instance ID, the object is loaded by a direct
 * read, a threaded load or a whole-file load, and the journal then shows which read and awake
 * steps ran and in what order. Threaded loads leave objects waiting, unregistered, until a read or
 * an integration call takes them over, so several tests end by integrating what is left. The last
 * test needs no fixture and checks the file note used in log lines.
 */
#include <cstring>

#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/Objects/GlobalGameManagerLoading.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/ObjectFileNote.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Tests/ObjectsInNamedFiles.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

namespace
{
class PersistentManagerLoadingTest : public SerializedFileTest
{
protected:
    // Reads through the free function, as engine code does, not through the fixture's manager
    // pointer. The cast is unchecked, so the ID must belong to a FileTestObject or to nothing, in
    // which case null comes back.
    FileTestObject* Read(int instanceID)
    {
        LoadedID(instanceID);
        return static_cast<FileTestObject*>(ReadObjectFromPersistentManager(instanceID));
    }
};

TEST_F(PersistentManagerLoadingTest, ReadObjectCreatesFillsRegistersAndAwakesWithMode3)
{
    const std::string path = WriteChain("single.assets", 1, false);
    const int instanceID = ID(path, 1);
    FileTestObject* object = Read(instanceID);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(object, Object::IDToPointer(instanceID));
    EXPECT_EQ(instanceID, object->GetInstanceID());
    EXPECT_EQ(1, object->number);
    EXPECT_EQ("o1", object->text);
    EXPECT_TRUE(object->IsPersistent());
    // Each journal entry is a step followed by the object's number. The data is read first and the
    // awake call comes after it, with its mode as part of the name.
    const std::vector<std::string> expected = {"threaded 1", "awake3 1"};
    EXPECT_EQ(expected, Journal());
    EXPECT_FALSE(manager->HasThreadedObjectsToIntegrate());

    // A live object is returned as it is.
    Journal().clear();
    EXPECT_EQ(object, manager->ReadObject(instanceID, kDefaultAwakeFromLoadInvalid));
    EXPECT_TRUE(Journal().empty());
}

TEST_F(PersistentManagerLoadingTest, ReferencesInsideTheFileArePreallocatedThenIntegrated)
{
    const std::string path = WriteChain("chain.assets", 3, true);
    // Only the first object is requested. The other two can arrive only because object 1 links to
    // 2 and 2 links to 3.
    FileTestObject* first = Read(ID(path, 1));
    LoadedID(ID(path, 2));
    LoadedID(ID(path, 3));
    ASSERT_NE(nullptr, first);
    // Looked up by pointer, not with Read, which would load a missing object and hide a reference
    // that was not followed.
    FileTestObject* second = static_cast<FileTestObject*>(Object::IDToPointer(ID(path, 2)));
    FileTestObject* third = static_cast<FileTestObject*>(Object::IDToPointer(ID(path, 3)));
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(ID(path, 2), first->link.GetInstanceID());
    EXPECT_EQ(ID(path, 3), second->link.GetInstanceID());
    EXPECT_EQ(3, third->number);
    // Three of each call for three objects: following the links neither reads nor awakes an object
    // twice.
    EXPECT_EQ(3u, Calls("awake3").size());
    EXPECT_EQ(3u, Calls("threaded").size());
    EXPECT_FALSE(manager->HasThreadedObjectsToIntegrate());
}

TEST_F(PersistentManagerLoadingTest, AnObjectTheLoadingThreadCompletedIsIntegratedWithoutReadingAgain)
{
    // The objects are not linked, so integrating the first gives no reason to bring in the second.
    const std::string path = WriteChain("waiting.assets", 2, false);
    int ids[] = {ID(path, 1), ID(path, 2)};
    LoadedID(ids[0]);
    LoadedID(ids[1]);
    LoadProgress progress;
    manager->LoadObjectsThreaded(ids, 2, progress);
    EXPECT_TRUE(manager->HasThreadedObjectsToIntegrate());
    EXPECT_EQ(nullptr, Object::IDToPointer(ids[0])) << "not registered by the loading thread";
    // Until integration the object is reachable only through the manager, and both lookups have to
    // give the same pointer.
    Object* waiting = manager->GetPartiallyLoadedObject(ids[0]);
    ASSERT_NE(nullptr, waiting);
    EXPECT_EQ(waiting, manager->GetFromActivationQueue(ids[0]));
    Journal().clear();

    EXPECT_EQ(waiting, manager->ReadObject(ids[0], kDefaultAwakeFromLoadInvalid));
    EXPECT_EQ(waiting, Object::IDToPointer(ids[0]));
    EXPECT_EQ(std::vector<std::string>({"awake3 1"}), Journal()) << "integrated alone, not read again";
    // Reading one ID integrates that object only; the second still waits for the call below.
    EXPECT_NE(nullptr, manager->GetPartiallyLoadedObject(ids[1]));
    manager->IntegrateAllThreadedObjects();
    EXPECT_NE(nullptr, Object::IDToPointer(ids[1]));
    EXPECT_FALSE(manager->HasThreadedObjectsToIntegrate());
}

TEST_F(PersistentManagerLoadingTest, ReadingFromInsideAReadIsRefused)
{
    const std::string path = WriteChain("recursive.assets", 2, false);
    const int other = ID(path, 2);
    LoadedID(other);
    // A non-null marker that is never dereferenced. The later check for null passes only if the
    // hook ran and its nested read returned null.
    Object* fromInside = reinterpret_cast<Object*>(1);
    // The hook can compare the number because that field is already filled when it runs. Testing
    // for 1 keeps the nested read to the outer object.
    FileTestObject::OnRead() = [&](FileTestObject& object) {
        if (object.number == 1)
            fromInside = ReadObjectFromPersistentManager(other);
    };
    LogRecorder log;
    FileTestObject* object = Read(ID(path, 1));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(nullptr, fromInside);
    EXPECT_EQ("o1", object->text) << "the read in progress continues";
    int recursions = 0;
    // A match at position 0 adds one, so text after the expected sentence is tolerated but text
    // before it is not.
    for (const std::string& text : log.texts())
        recursions += text.find("Recursive Serialization is not supported. You can't dereference a PPtr while loading.") == 0;
    EXPECT_EQ(1, recursions);
    // The refused read left nothing registered, so the object can still be loaded later.
    EXPECT_EQ(nullptr, Object::IDToPointer(other));
}

TEST_F(PersistentManagerLoadingTest, LoadObjectsThreadedSkipsLiveAndWaitingObjectsButCountsThem)
{
    const std::string path = WriteChain("list.assets", 4, false);
    // One entry for each case: ids[0] will be live, ids[1] waiting, then the null ID, two objects
    // that really need reading, and a local ID the file does not contain.
    int ids[] = {ID(path, 1), ID(path, 2), 0, ID(path, 3), ID(path, 4), ID(path, 99)};
    for (int id : ids)
        LoadedID(id);
    ASSERT_NE(nullptr, Read(ids[0]));
    int waiting[] = {ids[1]};
    LoadProgress first;
    manager->LoadObjectsThreaded(waiting, 1, first);
    Journal().clear();

    // Starts at a value that no progress fraction produces, so a missing write to the output would
    // show.
    std::atomic<float> output(-1.0f);
    LoadProgress progress;
    progress.progress = &output;
    // The output is scaled to this limit: 6 of 6 items done gives 6 / 6 * 0.5 = 0.5.
    progress.maximum = 0.5f;
    progress.totalItems = 6;
    std::vector<int> called;
    // The callback is a plain function pointer with a user pointer, so the lambda captures nothing
    // and receives the vector through the second argument.
    progress.callbacks.push_back(std::make_pair(
        [](Object& object, void* user) { static_cast<std::vector<int>*>(user)->push_back(object.GetInstanceID()); },
        (void*)&called));
    manager->LoadObjectsThreaded(ids, 6, progress);
    EXPECT_EQ(6.0f, progress.itemsDone);
    EXPECT_FLOAT_EQ(0.5f, output.load());
    // All six entries advance itemsDone, but the callback runs only for the two objects this call
    // read.
    EXPECT_EQ(std::vector<int>({ids[3], ids[4]}), called);
    EXPECT_EQ(std::vector<std::string>({"threaded 3", "threaded 4"}), Journal());
    EXPECT_EQ(ID(path, 1), ids[0]) << "the caller's list is not changed";
    manager->IntegrateAllThreadedObjects();

    // With totalItems left at its default there is nothing to divide by. The output goes straight
    // to 1 and itemsDone stays 0, although the list holds one ID.
    LoadProgress empty;
    empty.progress = &output;
    int one[] = {ids[0]};
    manager->LoadObjectsThreaded(one, 1, empty);
    EXPECT_EQ(1.0f, output.load()) << "no total: the output becomes 1";
    EXPECT_EQ(0.0f, empty.itemsDone);
}

TEST_F(PersistentManagerLoadingTest, ASceneLoadUsesAPreallocatedRangeThatEndsWithTheLoad)
{
    const std::string path = WriteChain("scene.unity", 3, true);
    // Has to be taken before the load, because the scene's instance IDs are computed from it
    // below.
    const int before = manager->GetHighestInstanceID();
    LoadProgress progress;
    ASSERT_EQ(0, manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, true, progress));
    // The test never sets the total; the load fills it in from the file's three objects.
    EXPECT_EQ(3.0f, progress.totalItems);
    std::vector<int> ids;
    for (int64_t local = 1; local <= 3; ++local)
    {
        // The IDs advance in steps of two: if the highest was 100 before the load, local IDs 1, 2
        // and 3 become 104, 106 and 108.
        ids.push_back(before + 2 + 2 * (int)local);
        LoadedID(ids.back());
    }
    for (int id : ids)
    {
        FileTestObject* object = static_cast<FileTestObject*>(manager->GetPartiallyLoadedObject(id));
        ASSERT_NE(nullptr, object) << id;
        EXPECT_FALSE(object->IsPersistent()) << "scene objects are not tied to their file";
        SerializedObjectIdentifier identifier;
        // The range no longer maps back to the file once the load has returned, even though the
        // objects are still waiting for integration.
        EXPECT_FALSE(manager->InstanceIDToSerializedObjectIdentifier(id, identifier));
    }
    // Links inside the scene resolve within the same range, so object 1 points at the ID computed
    // for object 2.
    EXPECT_EQ(ids[1], static_cast<FileTestObject*>(manager->GetPartiallyLoadedObject(ids[0]))->link.GetInstanceID());
    manager->IntegrateAllThreadedObjects();
    EXPECT_EQ(3u, Calls("awake3").size());

    // A file that cannot be found is reported by the return value 1, where a successful load
    // returns 0.
    EXPECT_EQ(1, manager->LoadFileCompletelyThreaded(folder.File("missing"), nullptr, nullptr, -1, true, progress));
}

TEST_F(PersistentManagerLoadingTest, LoadFileCompletelyLoadsEveryObjectPersistently)
{
    const std::string path = WriteChain("whole.assets", 3, false);
    ASSERT_EQ(0, manager->LoadFileCompletely(path));
    for (int64_t local = 1; local <= 3; ++local)
    {
        // A whole-file load registers its objects before returning, so no integration call is
        // needed here, unlike after the threaded scene load.
        Object* object = Object::IDToPointer(ID(path, local));
        LoadedID(ID(path, local));
        ASSERT_NE(nullptr, object);
        EXPECT_TRUE(object->IsPersistent());
    }
    Journal().clear();
    ASSERT_EQ(0, manager->LoadFileCompletely(path));
    EXPECT_TRUE(Journal().empty()) << "live objects are not read again";
}

TEST_F(PersistentManagerLoadingTest, ExtractingAListSkipsIDsThatAreNotWaiting)
{
    const std::string path = WriteChain("extract.assets", 3, false);
    int ids[] = {ID(path, 1), ID(path, 2), ID(path, 3)};
    for (int id : ids)
        LoadedID(id);
    LoadProgress progress;
    // The count is 2 for an array of three, so ids[2] has a valid mapping but is never loaded.
    manager->LoadObjectsThreaded(ids, 2, progress);

    AwakeFromLoadQueue queue(kMemTempAlloc);
    // One waiting ID, one that is mapped but not loaded, and one number that did not come from the
    // file. Only the first can be extracted.
    const int wanted[] = {ids[0], ids[2], 12345};
    manager->ExtractAwakeFromLoadQueue(wanted, 3, queue);
    dynamic_array<PPtr<Object> > extracted;
    queue.ExtractAllObjects(extracted);
    ASSERT_EQ(1u, extracted.size());
    EXPECT_EQ(ids[0], extracted[0].GetInstanceID());
    EXPECT_NE(nullptr, manager->GetFromActivationQueue(ids[1])) << "the other entry stays";
    EXPECT_EQ(nullptr, manager->GetFromActivationQueue(ids[0]));
    // Extraction took the object out of the manager before it was registered, so the queue has to
    // finish the job: first register the instance IDs, then awake.
    queue.RegisterObjectInstanceIDs();
    queue.PersistentManagerAwakeFromLoad();

    // Only ids[1] is listed, because ids[0] already left with the queue above.
    dynamic_array<int> timeSliced;
    manager->ExtractTimeSliceAwakeFromLoadQueue(timeSliced);
    EXPECT_EQ(std::vector<int>({ids[1]}), std::vector<int>(timeSliced.begin(), timeSliced.end()));
    EXPECT_TRUE(manager->HasThreadedObjectsToIntegrate()) << "time slicing leaves the map as it is";
    manager->IntegrateAllThreadedObjects();
}

TEST_F(PersistentManagerLoadingTest, PreallocatedObjectsAreLoadedOnRequest)
{
    const std::string path = WriteChain("prealloc.assets", 2, false);
    const int id = ID(path, 2);
    LoadedID(id);
    // Preallocation expects the caller to hold the manager's lock; the end of this test shows what
    // happens without it.
    manager->Lock();
    Object* preallocated = manager->PreallocateObjectThreaded(id);
    manager->Unlock();
    ASSERT_NE(nullptr, preallocated);
    EXPECT_TRUE(manager->HasPreallocatedObjects());
    EXPECT_EQ(nullptr, manager->GetPartiallyLoadedObject(id)) << "not read yet";
    EXPECT_TRUE(Journal().empty());

    // Fills the object that was handed out earlier and does not create a second one, so pointers
    // taken at preallocation stay valid.
    manager->LoadAndIntegrateAllPreallocatedObjects();
    EXPECT_FALSE(manager->HasPreallocatedObjects());
    EXPECT_EQ(preallocated, Object::IDToPointer(id));
    EXPECT_EQ(std::vector<std::string>({"threaded 2", "awake3 2"}), Journal());
    manager->Lock();
    EXPECT_EQ(preallocated, manager->PreallocateObjectThreaded(id)) << "live objects are returned";
    manager->Unlock();

    // Only reads, which hold the main mutex, may preallocate: any other caller is reported.
    LogRecorder log;
    // The missing lock is only reported: the live object is still returned.
    EXPECT_EQ(preallocated, manager->PreallocateObjectThreaded(id));
    EXPECT_EQ(std::vector<std::string>({"PreallocateObjectThreaded is called without the persistent manager's lock."}),
              log.texts());
}

TEST_F(PersistentManagerLoadingTest, UnavailableObjectsGiveNullWithoutALog)
{
    SerializedFileBuilder builder(15, false);
    // Object 1 has a class ID that cannot be produced. Object 2 is of an ordinary class and is
    // removed from its file below.
    builder.SetTypeTreesPresent(false).AddObject(1, 299, TestObjectBytes(1, 0, "", false));
    builder.AddObject(2, FileTestObject::kClassID, TestObjectBytes(2, 0, "", false));
    const std::string path = Write(builder, "unavailable.assets");
    const int unknownClass = ID(path, 1);
    const int destroyed = ID(path, 2);
    manager->MakeObjectUnpersistent(destroyed, kDestroyFromFile);

    LogRecorder log;
    // Five silent cases follow: a local ID the file lacks, a missing file, an object destroyed in
    // its file, a number not obtained from a path, and the null ID.
    EXPECT_EQ(nullptr, Read(ID(path, 7)));
    EXPECT_EQ(nullptr, Read(ID(folder.File("missing"), 1)));
    EXPECT_EQ(nullptr, Read(ID(path, 2)));
    EXPECT_EQ(nullptr, Read(4242));
    EXPECT_EQ(nullptr, Read(0));
    EXPECT_TRUE(log.texts().empty());

    // The log was empty up to this point, so the single line comes from this read. Here the file
    // does list the object, but its class cannot be created.
    EXPECT_EQ(nullptr, Read(unknownClass));
    EXPECT_EQ(std::vector<std::string>({"Could not produce class with ID 299."}), log.texts());
}

TEST_F(PersistentManagerLoadingTest, ReloadFromDiskReadsTheSameObjectAgain)
{
    const std::string path = WriteChain("reload.assets", 1, false);
    FileTestObject* object = Read(ID(path, 1));
    ASSERT_NE(nullptr, object);
    // Changed in memory only, so the value returning to 1 proves that the stored data was read
    // into this same object.
    object->number = 99;
    Journal().clear();
    EXPECT_TRUE(manager->ReloadFromDisk(*object));
    EXPECT_EQ(1, object->number);
    EXPECT_EQ(std::vector<std::string>({"threaded 1", "awake3 1"}), Journal());

    // Produced without an ID from any file, which leads to the first of the two error messages.
    FileTestObject* loose = static_cast<FileTestObject*>(
        Object::Produce(FileTestObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Loaded(loose);
    LogRecorder log;
    EXPECT_FALSE(manager->ReloadFromDisk(*loose));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Trying to reload asset from disk that is not stored on disk", log.entries()[0].text);
    EXPECT_EQ(loose->GetInstanceID(), log.entries()[0].instanceID);

    manager->MakeObjectUnpersistent(object->GetInstanceID(), kDontDestroyFromFile);
    log.clear();
    // This ID is mapped to a path, but the file does not exist. That separates the second message,
    // for data that cannot be found, from the first, for an object with no file at all.
    const int mapped = ID(folder.File("gone"), 1);
    FileTestObject* orphan = static_cast<FileTestObject*>(
        Object::Produce(FileTestObject::kClassID, mapped, kMemBaseObject, kCreateObjectDefault));
    Loaded(orphan);
    EXPECT_FALSE(manager->ReloadFromDisk(*orphan));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Trying to reload asset but can't find object on disk", log.entries()[0].text);
}

TEST_F(PersistentManagerLoadingTest, AQueuedObjectThatIsNotLoadedIsLoadedFromItsFileFirst)
{
    const std::string path = WriteChain("queued.assets", 2, false);
    FileTestObject* first = Read(ID(path, 1));
    ASSERT_NE(nullptr, first);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*first);
    // The object leaves memory but stays in its file.
    FileTestObject* unloaded = Read(ID(path, 2));
    ASSERT_NE(nullptr, unloaded);
    queue.Add(*unloaded);
    // Deletion is done under the object creation lock. The queue entry outlives the object, since
    // the queue can still load it by its instance ID afterwards.
    LockObjectCreation();
    delete_object_internal(unloaded);
    UnlockObjectCreation();
    Journal().clear();

    queue.AwakeFromLoad(kActivateAwakeFromLoad, false);
    // The first object is live and gets only the queue's awake call, mode 8. The second is read
    // again, which brings its own mode 3 awake, and only then receives mode 8.
    EXPECT_EQ(std::vector<std::string>({"awake8 1", "threaded 2", "awake3 2", "awake8 2"}), Journal());
    EXPECT_NE(nullptr, Object::IDToPointer(ID(path, 2)));
}
}

namespace
{
TEST_F(PersistentManagerLoadingTest, TheEngineStartInstallsTheFileBackedManagerForTheManagerLoader)
{
    const std::string path = WriteChain("globalgamemanagers", 3, false);
    // Replaces the fixture's manager as the installed one. The fixture's own pointer still refers
    // to the old one, which is put back at the end.
    InitPathNamePersistentManager();
    PathNamePersistentManager* engineManager = GetPathNamePersistentManagerPtr();
    ASSERT_NE(nullptr, engineManager);
    EXPECT_EQ(engineManager, GetPersistentManagerPtr());
    EXPECT_NE(manager, engineManager);

    Object* loaded = LoadManager(path, 1);
    ASSERT_NE(nullptr, loaded);
    LoadedID(loaded->GetInstanceID());
    // The loader counts from zero while local IDs start at 1: index 1 gives the object with local
    // ID 2, whose number is 2. Index 7 is past the three objects and gives null.
    EXPECT_EQ(2, static_cast<FileTestObject*>(loaded)->number);
    EXPECT_EQ(loaded, LoadManager(path, 1)) << "taken from the instance-ID map the second time";
    EXPECT_EQ(nullptr, LoadManager(path, 7));

    CleanupPersistentManager();
    EXPECT_EQ(nullptr, GetPersistentManagerPtr());
    EXPECT_EQ(nullptr, GetAsyncReadManager()) << "the file reads end with the manager";
    // Cleanup also ended the asynchronous reads, so both global services are restored here for the
    // fixture and the tests that follow.
    InitializeAsyncReadManager();
    SetPersistentManager(manager);
}
// A stored reference names the file itself (file index 0) or one of its
// external references (1 to their count). Flipped bytes leave -1 or a huge
// index: the reference reads as null and the file is named once as damaged.
TEST_F(PersistentManagerLoadingTest, AReferencePastTheFilesExternalsReadsAsNullAndNamesTheFileOnce)
{
    // One stored reference: the file index, which is signed, and the local ID of the object within
    // that file.
    struct Link
    {
        int32_t fileID;
        int64_t pathID;
    };
    // Writes a file with two externals, so 0, 1 and 2 are its valid file indices. Object i + 1
    // carries links[i], which lets a result be matched to its link by position.
    auto writeLinks = [&](const std::string& name, const std::vector<Link>& links) {
        SerializedFileBuilder builder(15, false);
        const TypeTree tree = TestObjectTree();
        builder.AddType(FileTestObject::kClassID, &tree);
        builder.AddExternal("shared/first.assets");
        builder.AddExternal("shared/second.assets");
        for (size_t i = 0; i < links.size(); ++i)
            builder.AddObject((int64_t)i + 1, FileTestObject::kClassID,
                              TestObjectBytes((int)i + 1, 0.25f, "o", false, links[i].fileID, links[i].pathID));
        return Write(builder, name);
    };
    // Starts directly after the file name, so the same text can be counted for any file or, with a
    // path put in front, for one file.
    const std::string corruptedLine = "' is corrupted! Remove it and launch orvel again!\n[Reference past the "
                                      "file's external references!]";

    {
        // Every external, the file itself, an object the file does not list
        // (stripped or deleted: legal), and the null reference.
        const std::vector<Link> links = {{0, 2}, {1, 9}, {2, 9}, {0, 77}, {5, 0}, {0, 0}};
        const std::string path = writeLinks("valid.assets", links);
        LogCapture log;
        std::vector<int> read;
        for (size_t i = 0; i < links.size(); ++i)
        {
            FileTestObject* object = Read(ID(path, (int64_t)i + 1));
            ASSERT_NE(nullptr, object) << i;
            read.push_back(object->link.GetInstanceID());
        }
        EXPECT_EQ(0, log.Count("is corrupted"));
        EXPECT_FALSE(manager->HasDamagedReferences(path));
        EXPECT_EQ(ID(path, 2), read[0]);
        EXPECT_EQ(ID("shared/first.assets", 9), read[1]);
        EXPECT_EQ(ID("shared/second.assets", 9), read[2]);
        // The reference gets an instance ID although the file has no object 77: translating it
        // checks the file index, not whether the object exists.
        EXPECT_EQ(ID(path, 77), read[3]);
        // File index 5 is past the two externals, but a local ID of 0 makes the reference null,
        // and it is not counted as damage.
        EXPECT_EQ(0, read[4]);
        EXPECT_EQ(0, read[5]);
    }
    {
        // -1 is what a flip leaves of 0; 3 is one past the two externals; the
        // others are flips of small indices.
        const std::vector<Link> links = {{-1, 5}, {3, 5}, {(int32_t)0xFFFFFFFE, 5}, {0x7FFFFFFF, 5}, {1, 9}};
        // As signed values the indices are -1, 3, -2 and 2147483647, so both ends of the range are
        // tested. The last link is valid and shows that damage elsewhere in the file does not
        // affect it.
        const std::string path = writeLinks("damaged.assets", links);
        LogCapture log;
        std::vector<int> read;
        for (size_t i = 0; i < links.size(); ++i)
        {
            FileTestObject* object = Read(ID(path, (int64_t)i + 1));
            ASSERT_NE(nullptr, object) << i;
            read.push_back(object->link.GetInstanceID());
        }
        const std::vector<int> expected = {0, 0, 0, 0, ID("shared/first.assets", 9)};
        EXPECT_EQ(expected, read);
        // Four damaged references, spread over four objects and read one at a time, still give a
        // single line.
        EXPECT_EQ(1, log.Count(corruptedLine)) << "named once";
        EXPECT_EQ(1, log.Count("The file '" + path + corruptedLine));
        EXPECT_TRUE(manager->HasDamagedReferences(path));
        // Unloading the stream drops the damage mark kept for the path.
        manager->UnloadStream(path);
        EXPECT_FALSE(manager->HasDamagedReferences(path)) << "a file opened again is judged again";
    }
}
}

namespace
{
// A line about an object's stored data names the file the object belongs to,
// and nothing for an object of no file or without a persistent manager.
TEST(ObjectFileNote, NamesTheFileOfTheObjectOrNothing)
{
    // No fixture restores the manager here. The check between removing it and putting it back is
    // an EXPECT, which continues on failure; an ASSERT would return and leave the process without
    // a manager.
    PersistentManager* const previous = GetPersistentManagerPtr();
    SetPersistentManager(nullptr);
    EXPECT_EQ("", FileNoteOfObject(7));
    SetPersistentManager(previous);

    // Created only after the original manager is back, so that this is the one it saves and
    // reinstalls.
    ObjectsInNamedFiles files;
    // The file need not exist: asking for the ID is enough to tie it to the path.
    const int inFile = files.InstanceIDIn("level9", 3);
    EXPECT_EQ("level9", GetPathNameOfObject(inFile));
    // The note starts with a space so that it can be appended directly to a message, and an object
    // without a file adds nothing.
    EXPECT_EQ(" (file \"level9\")", FileNoteOfObject(inFile));
    EXPECT_EQ("", FileNoteOfObject(0));
    // An instance ID the manager never gave (an object made at run time).
    EXPECT_EQ("", FileNoteOfObject(inFile + 1000001));
}
}
