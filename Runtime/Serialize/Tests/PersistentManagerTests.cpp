/*
 * Checks how the persistent manager turns paths into file indices, (file index, local ID) pairs
 * into instance IDs, and paths into opened serialized files. Tests build small files with
 * SerializedFileBuilder, write them to disk and query the fixture's manager, whose path table, ID
 * map and open streams carry over from one step of a test to the next. Order therefore matters:
 * exact instance IDs depend on how many were handed out earlier in the test, and references inside
 * a file resolve only against the file made active with SetActiveNameSpace for reading or writing.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

namespace
{
class PersistentManagerTest : public SerializedFileTest
{
protected:
    // Passing true registers an unknown path, so this serves both to add a path and to look one
    // up. With false an unknown path gives -1 and nothing is added.
    int FileIndex(const std::string& path) { return manager->InsertPathNameInternal(path, true); }
};

TEST_F(PersistentManagerTest, PathsFoldOnlyASCIILettersAndKeepTheFirstSpelling)
{
    const int index = FileIndex("Assets/Level.Scene");
    EXPECT_EQ(index, FileIndex("assets/level.scene"));
    EXPECT_EQ(index, manager->InsertPathNameInternal("ASSETS/LEVEL.SCENE", false));
    EXPECT_EQ("Assets/Level.Scene", manager->PathIDToPathNameInternal(index));
    // The accented letters are bytes outside A to Z, so a spelling that differs in one of them
    // gets a file index of its own.
    EXPECT_NE(index, FileIndex("Assets/Lével.Scene"));
    EXPECT_NE(FileIndex("Assets/LÉvel.Scene"), FileIndex("Assets/Lével.Scene")) << "only A to Z fold";
    EXPECT_EQ(-1, manager->InsertPathNameInternal("never/registered", false));
    // An empty path is refused with -1 even though registration was asked for.
    EXPECT_EQ(-1, manager->InsertPathNameInternal("", true));
    EXPECT_EQ("", manager->PathIDToPathNameInternal(999));

    // The identifier's path matches a registered one apart from case, so it gets the existing
    // index. Its guid is not merged into the stored entry, which still reads back with guid 0 and
    // the first spelling.
    FileIdentifier external;
    external.pathName = "ASSETS/level.scene";
    external.guid[0] = 7;
    EXPECT_EQ(index, manager->InsertFileIdentifierInternal(external, true));
    const FileIdentifier back = manager->PathIDToFileIdentifierInternal(index);
    EXPECT_EQ("Assets/Level.Scene", back.pathName);
    EXPECT_EQ(0u, back.guid[0]);
}

TEST_F(PersistentManagerTest, InstanceIDsCountUpByTwoAndJumpTo10000AfterTheManagers)
{
    const int file = FileIndex("ids");
    // The first ID is 2. Asking again for the same pair returns the same ID and uses up no new
    // one, and a negative file index gives the null ID 0.
    EXPECT_EQ(2, manager->SerializedObjectIdentifierToInstanceID(SerializedObjectIdentifier(file, 1)));
    EXPECT_EQ(2, manager->SerializedObjectIdentifierToInstanceID(SerializedObjectIdentifier(file, 1)));
    EXPECT_EQ(0, manager->SerializedObjectIdentifierToInstanceID(SerializedObjectIdentifier(-1, 1)));
    // Local ID 1 already holds instance ID 2, so each new local ID n gets 2 * n, and the loop ends
    // after local ID 4999 received 9998.
    for (int64_t local = 2; manager->GetHighestInstanceID() < 9998; ++local)
        manager->SerializedObjectIdentifierToInstanceID(SerializedObjectIdentifier(file, local));
    ASSERT_EQ(9998, manager->GetHighestInstanceID());
    manager->DoneLoadingManagers();
    // Finishing the managers lifts the highest ID from 9998 to 10000, so the next new object gets
    // 10002.
    EXPECT_EQ(10002, manager->GetInstanceIDFromPathAndFileID("ids", 100000));

    // This manager has already passed 10000 when its managers are done. The highest ID must not be
    // moved back, or IDs would be handed out twice: 10500 is followed by 10502. The negative local
    // ID is as valid a key as a positive one.
    PathNamePersistentManager later(2);
    const int otherFile = later.InsertPathNameInternal("later", true);
    for (int64_t local = 1; later.GetHighestInstanceID() < 10500; ++local)
        later.SerializedObjectIdentifierToInstanceID(SerializedObjectIdentifier(otherFile, local));
    later.DoneLoadingManagers();
    EXPECT_EQ(10502, later.GetInstanceIDFromPathAndFileID("later", -5));
    EXPECT_EQ(0, later.GetInstanceIDFromPathAndFileID("", 1));
}

TEST_F(PersistentManagerTest, APreallocatedRangeMapsWithoutMapEntries)
{
    // Indices 0 and 3 are written as literals below, so the manager must start without paths and
    // the four files must be registered in this order.
    for (int i = 0; i < 4; ++i)
        FileIndex("file" + std::to_string(i));
    for (int64_t local = 1; local <= 50; ++local)
        manager->SerializedObjectIdentifierToInstanceID(SerializedObjectIdentifier(0, local));
    ASSERT_EQ(100, manager->GetHighestInstanceID());

    // The range begins right after the highest ID, 100, and reserves a slot for local ID 0 too.
    // Local ID n of file 3 maps to 102 + 2 * n, so 5 gives 112 and the last one, 10, gives 122,
    // the new highest ID.
    manager->SetPreallocatedRange(3, 10);
    EXPECT_EQ(122, manager->GetHighestInstanceID());
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(manager->InstanceIDToSerializedObjectIdentifier(112, identifier));
    EXPECT_EQ(3, identifier.serializedFileIndex);
    EXPECT_EQ(5, identifier.localIdentifierInFile);
    // The opposite direction uses the same arithmetic. The reference names no other file, so it is
    // taken to lie in the active file, 3.
    manager->SetActiveNameSpace(3, kReadingNameSpace);
    LocalSerializedObjectIdentifier local;
    local.localIdentifierInFile = 5;
    int instanceID = -1;
    LocalSerializedObjectIdentifierToInstanceID(local, instanceID);
    EXPECT_EQ(112, instanceID);
    manager->ClearActiveNameSpace(kReadingNameSpace);

    // IDs inside the range were computed and never stored, so they stop resolving once the range
    // is cleared. The failed lookup also overwrites the identifier left from the earlier success.
    manager->ClearPreallocatedRange();
    EXPECT_FALSE(manager->InstanceIDToSerializedObjectIdentifier(112, identifier)) << "no map entry was made";
    EXPECT_EQ(-1, identifier.serializedFileIndex);
}

TEST_F(PersistentManagerTest, ReferencesResolveThroughTheFilesExternals)
{
    SerializedFileBuilder builder = TestFile(15, false, {1});
    builder.AddExternal("shared/other.assets");
    const std::string path = Write(builder, "main.assets");
    // The list of externals belongs to the opened file, so the file is opened before references
    // are resolved through it.
    ASSERT_NE(nullptr, manager->GetSerializedFileInternal(path));
    const int file = FileIndex(path);
    const int other = FileIndex("shared/other.assets");

    manager->SetActiveNameSpace(file, kReadingNameSpace);
    struct Case
    {
        int fileID;
        int64_t pathID;
        SerializedObjectIdentifier expected;
    };
    // File ID 0 means the file itself and 1 its first external; 2 is past the end of a one-entry
    // list. Path ID 0 is a null reference whatever the file ID. Path IDs 4 and 9 resolve although
    // the file holds just object 1, because mapping an ID does not check that the object exists.
    const Case cases[] = {
        {0, 0, SerializedObjectIdentifier(-1, 0)},
        {1, 0, SerializedObjectIdentifier(-1, 0)},
        {0, 4, SerializedObjectIdentifier(file, 4)},
        {1, 9, SerializedObjectIdentifier(other, 9)},
        {2, 9, SerializedObjectIdentifier(-1, 0)},
        {-3, 9, SerializedObjectIdentifier(-1, 0)},
    };
    for (const Case& c : cases)
    {
        LocalSerializedObjectIdentifier local;
        local.localSerializedFileIndex = c.fileID;
        local.localIdentifierInFile = c.pathID;
        // Starting from -1 tells a null result that was written as 0 apart from an output that was
        // left untouched.
        int instanceID = -1;
        LocalSerializedObjectIdentifierToInstanceID(local, instanceID);
        SerializedObjectIdentifier global;
        if (c.expected.serializedFileIndex == -1)
        {
            EXPECT_EQ(0, instanceID) << c.fileID << " " << c.pathID;
            continue;
        }
        ASSERT_TRUE(manager->InstanceIDToSerializedObjectIdentifier(instanceID, global));
        EXPECT_EQ(c.expected, global) << c.fileID << " " << c.pathID;
    }
    manager->ClearActiveNameSpace(kReadingNameSpace);

    // Writing: the file's own objects are local index 0, other files get external entries.
    manager->SetActiveNameSpace(file, kWritingNameSpace);
    LocalSerializedObjectIdentifier local;
    InstanceIDToLocalSerializedObjectIdentifier(manager->GetInstanceIDFromPathAndFileID(path, 4), local);
    EXPECT_EQ(0, local.localSerializedFileIndex);
    EXPECT_EQ(4, local.localIdentifierInFile);
    // The file has one external so far, so the new path is appended as the second. Local file
    // index n stands for entry n - 1 of the external list, which is why index 2 is found at [1].
    InstanceIDToLocalSerializedObjectIdentifier(manager->GetInstanceIDFromPathAndFileID("brand/new", 3), local);
    EXPECT_EQ(2, local.localSerializedFileIndex);
    EXPECT_EQ(3, local.localIdentifierInFile);
    EXPECT_EQ("brand/new", manager->GetSerializedFileInternal(path)->GetExternalRefs()[1].pathName);
    // A null instance ID is written as the pair 0, 0, the same pair that reads back as null above.
    InstanceIDToLocalSerializedObjectIdentifier(0, local);
    EXPECT_EQ(0, local.localSerializedFileIndex);
    EXPECT_EQ(0, local.localIdentifierInFile);
    manager->ClearActiveNameSpace(kWritingNameSpace);
}

TEST_F(PersistentManagerTest, AnExternalNamingTheFileItselfIsLocalIndexZero)
{
    // The path is needed before the file is written, since the file lists itself as its own
    // external.
    const std::string path = folder.File("self.assets");
    SerializedFileBuilder builder = TestFile(15, false, {1});
    builder.AddExternal(path);
    ASSERT_TRUE(builder.WriteToFile(path));
    ASSERT_NE(nullptr, manager->GetSerializedFileInternal(path));
    manager->SetActiveNameSpace(FileIndex(path), kWritingNameSpace);
    LocalSerializedObjectIdentifier local;
    InstanceIDToLocalSerializedObjectIdentifier(manager->GetInstanceIDFromPathAndFileID(path, 1), local);
    // The entry at local index 1 names this same file, yet its own objects must still be written
    // with index 0.
    EXPECT_EQ(0, local.localSerializedFileIndex);
    manager->ClearActiveNameSpace(kWritingNameSpace);
}

TEST_F(PersistentManagerTest, InstanceIDsSurviveUnloadingAndReopening)
{
    const std::string path = Write(TestFile(15, false, {1, 2}), "kept.assets");
    const int first = manager->GetInstanceIDFromPathAndFileID(path, 2);
    ASSERT_TRUE(manager->IsObjectAvailable(first));
    EXPECT_TRUE(manager->IsStreamLoaded(path));
    manager->UnloadStream(path);
    EXPECT_FALSE(manager->IsStreamLoaded(path));
    // Unloading closes the stream but keeps the ID map, so the same pair still gives the same
    // instance ID, and the availability check can look in the file again.
    EXPECT_EQ(first, manager->GetInstanceIDFromPathAndFileID(path, 2));
    EXPECT_TRUE(manager->IsObjectAvailable(first));
    EXPECT_EQ(2, manager->GetLocalFileID(first));
    EXPECT_EQ(path, manager->GetPathName(first));
    EXPECT_EQ(FileTestObject::kClassID, manager->GetSerializedClassID(first));
    EXPECT_EQ(FileTestObject::kClassID, GetClassIDWithoutLoadingObject(first));
    // The file holds local IDs 1 and 2, so 3 has no class. The null instance ID gives -1 as well.
    EXPECT_EQ(-1, manager->GetClassIDFromPathAndFileID(path, 3));
    EXPECT_EQ(-1, GetClassIDWithoutLoadingObject(0));

    // Unlike unloading, this drops the mapping itself, so the ID is unknown even to the check that
    // leaves the file alone. A path that was never registered gives false.
    EXPECT_TRUE(manager->RemoveObjectsFromPath(path));
    EXPECT_FALSE(manager->IsObjectAvailableDontCheckActualFile(first));
    EXPECT_FALSE(manager->RemoveObjectsFromPath("never/registered"));
}

TEST_F(PersistentManagerTest, PathRemapsKeepTheFirstTargetAndAnEmptyOneRemoves)
{
    manager->SetPathRemap("Library/Orvel Default Resources", "/data/first");
    // Remap keys ignore case, so this is the same key as before and the second target is ignored.
    // To change a target, remove it first with an empty one, after which the path resolves as an
    // ordinary path again.
    manager->SetPathRemap("library/orvel default resources", "/data/second");
    EXPECT_EQ("/data/first", manager->RemapToAbsolutePath("LIBRARY/orvel default resources"));
    manager->SetPathRemap("library/ORVEL default resources", "");
    EXPECT_EQ(PathToAbsolutePath("library/orvel default resources"),
              manager->RemapToAbsolutePath("library/orvel default resources"));
}

TEST_F(PersistentManagerTest, RemappedBuiltinResourcesOpenWithTheirFlagAndSideFiles)
{
    SerializedFileBuilder builder = TestFile(15, false, {1});
    // Without type trees, a file from another build is normally refused, as the last check of this
    // test shows.
    builder.SetTypeTreesPresent(false).SetVersionString("some other build");
    const std::string path = Write(builder, "builtin");
    // The side files are found by adding a suffix to the remapped path. They have different sizes,
    // 4 and 2 bytes, so that the checks can tell which one ended up in which image slot.
    ASSERT_TRUE(SerializedFileBuilder::WriteBytesToFile(path + ".resG", {1, 2, 3, 4}));
    ASSERT_TRUE(SerializedFileBuilder::WriteBytesToFile(path + ".res", {5, 6}));
    manager->SetPathRemap("library/orvel default resources", path);

    SerializedFile* file = manager->GetSerializedFileInternal("Library/Orvel Default Resources");
    ASSERT_NE(nullptr, file) << "a version mismatch is accepted for the built-in resources";
    EXPECT_NE(0, file->GetOptions() & kBuiltinResourceFile);
    const ResourceImageGroup& images = file->GetResourceImages();
    ASSERT_NE(nullptr, images.resourceImages[kResourceImage0]);
    ASSERT_NE(nullptr, images.resourceImages[kResourceImage1]);
    EXPECT_EQ(4u, images.resourceImages[kResourceImage0]->GetSize());
    EXPECT_EQ(2u, images.resourceImages[kResourceImage1]->GetSize());
    // No side file was written for this slot, so it stays null without making the load fail.
    EXPECT_EQ(nullptr, images.resourceImages[kResourceImage2]);

    // The same file under its own name is checked.
    EXPECT_EQ(nullptr, manager->GetSerializedFileInternal(path));
}

TEST_F(PersistentManagerTest, LoadErrorMessages)
{
    SerializedFileBuilder newer = TestFile(15, false, {1});
    newer.PatchHeader(SerializedFileBuilder::kHeaderVersion, 16);
    const std::string newerPath = Write(newer, "newer");
    SerializedFileBuilder broken = TestFile(15, false, {1});
    broken.PatchByteOrderByte(7);
    const std::string brokenPath = Write(broken, "broken");
    const std::string goodPath = Write(TestFile(15, false, {1}), "good");

    EXPECT_EQ("Failed to load '" + newerPath +
                  "' because its serialized file version is higher than what this version of Orvel supports.",
              manager->GetLoadErrorMessageFromPath(newerPath));
    EXPECT_EQ("Unknown error occurred while loading '" + brokenPath + "'.",
              manager->GetLoadErrorMessageFromPath(brokenPath));
    // A missing file gives the same empty message as a good one, so an empty message does not
    // prove that the file exists.
    EXPECT_EQ("", manager->GetLoadErrorMessageFromPath(goodPath));
    EXPECT_EQ("", manager->GetLoadErrorMessageFromPath(folder.File("missing")));
    // The error code stays in the stream entry after the failed load; a missing file leaves it at
    // 0.
    EXPECT_EQ(1, manager->GetStreamEntry(FileIndex(newerPath))->loadError);
    EXPECT_EQ(0, manager->GetStreamEntry(FileIndex(folder.File("missing")))->loadError);
}

TEST_F(PersistentManagerTest, StreamsLoadedByNameAreMemoryStreams)
{
    const std::string path = Write(TestFile(15, false, {1}), "bundle.data");
    // The stream is registered under a name that differs from the path its data is read from, and
    // later calls must use that name.
    EXPECT_TRUE(manager->LoadFileStream("archive:/cab/file", path, kNoTransferInstructionFlags));
    EXPECT_TRUE(manager->HasMemoryOrCachedSerializedFile("archive:/cab/file"));
    EXPECT_FALSE(manager->HasMemoryOrCachedSerializedFile("ARCHIVE:/cab/file")) << "compared exactly";
    {
        LogRecorder log;
        EXPECT_FALSE(manager->LoadFileStream("archive:/cab/file", path, kNoTransferInstructionFlags));
        EXPECT_TRUE(Logged(log, "Tryng to load a stream which is already loaded."));
    }
    EXPECT_FALSE(manager->LoadFileStream("archive:/cab/missing", folder.File("missing"), kNoTransferInstructionFlags));

    testhelpers::ConsoleCapture console;
    // These streams survive the general unload and go away only with the call meant for them.
    manager->UnloadNonDirtyStreams();
    EXPECT_TRUE(manager->IsStreamLoaded("archive:/cab/file")) << "memory streams stay";
    manager->UnloadMemoryStreams();
    EXPECT_FALSE(manager->IsStreamLoaded("archive:/cab/file"));
    EXPECT_FALSE(manager->HasMemoryOrCachedSerializedFile("archive:/cab/file"));
}

TEST_F(PersistentManagerTest, DestroyedObjectsKeepTheirFileOpenAndAreLeftOut)
{
    const std::string dirty = Write(TestFile(15, false, {1, 2, 3}), "dirty.assets");
    const std::string clean = Write(TestFile(15, false, {1}), "clean.assets");
    const int destroyed = manager->GetInstanceIDFromPathAndFileID(dirty, 2);
    const int dropped = manager->GetInstanceIDFromPathAndFileID(dirty, 3);
    ASSERT_NE(nullptr, manager->GetSerializedFileInternal(clean));

    // Both calls drop the instance ID, but kDestroyFromFile also marks local ID 2 as destroyed in
    // the file. Local ID 3 is merely disconnected, so it is still listed among the file's IDs.
    manager->MakeObjectUnpersistent(destroyed, kDestroyFromFile);
    manager->MakeObjectUnpersistent(dropped, kDontDestroyFromFile);
    EXPECT_FALSE(manager->IsObjectAvailable(destroyed));
    EXPECT_FALSE(manager->IsObjectAvailableDontCheckActualFile(dropped));
    dynamic_array<int64_t> ids;
    manager->GetAllFileIDs(dirty, ids);
    EXPECT_EQ(std::vector<int64_t>({1, 3}), std::vector<int64_t>(ids.begin(), ids.end()));
    const int again = manager->GetInstanceIDFromPathAndFileID(dirty, 2);
    // The old mapping is gone, so the same local ID gets a fresh instance ID, though the object
    // behind it stays unavailable.
    EXPECT_NE(destroyed, again);
    EXPECT_FALSE(manager->IsObjectAvailable(again)) << "a destroyed local ID is never read again";

    testhelpers::ConsoleCapture console;
    manager->UnloadNonDirtyStreams();
    // The clean file is the one unloaded. The other has a pending destroyed object, and closing it
    // would lose that record, so one file remains loaded.
    EXPECT_NE(std::string::npos, console.Text().find("Unloading 1 Unused Serialized files (Serialized files now loaded: 1)"))
        << console.Text();
    EXPECT_TRUE(manager->IsStreamLoaded(dirty));
    EXPECT_FALSE(manager->IsStreamLoaded(clean));
    // The file on disk was never rewritten, so object 2 is still in it and can be read once the
    // record of its destruction is gone.
    manager->UnloadStream(dirty, true);
    EXPECT_TRUE(manager->IsObjectAvailable(manager->GetInstanceIDFromPathAndFileID(dirty, 2)))
        << "forgetting the destroyed list makes the object available again";
}

TEST_F(PersistentManagerTest, QueriesOverTheInstanceIDsOfAPath)
{
    const std::string path = Write(TestFile(15, false, {1, 4}), "query.assets");
    dynamic_array<int64_t> ids;
    dynamic_array<int> classIDs;
    manager->GetAllFileIDsAndClassIDsFromPath(path, ids, classIDs);
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(FileTestObject::kClassID, classIDs[1]);
    // No instance ID was requested by this test, yet both objects are counted.
    EXPECT_EQ(2, manager->CountInstanceIDsAtPath(path));
    std::vector<int> instanceIDs;
    manager->GetInstanceIDsAtPath(path, instanceIDs);
    ASSERT_EQ(2u, instanceIDs.size());
    EXPECT_LT(instanceIDs[0], instanceIDs[1]);
    std::set<int> loaded;
    manager->GetLoadedInstanceIDsAtPath(path, loaded);
    // Having an instance ID does not make an object loaded. Only the one read below enters the
    // set; its neighbour in the file stays out.
    EXPECT_TRUE(loaded.empty());
    LoadedID(instanceIDs[0]);
    ASSERT_NE(nullptr, ReadObjectFromPersistentManager(instanceIDs[0]));
    manager->GetLoadedInstanceIDsAtPath(path, loaded);
    EXPECT_EQ(std::set<int>({instanceIDs[0]}), loaded);
}
}
