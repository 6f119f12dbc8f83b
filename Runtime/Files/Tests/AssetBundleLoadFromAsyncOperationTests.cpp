/*
 * Drives an asynchronous bundle load stage by stage: a result is recorded, an archive's storage is
 * opened from disk, and the bundle object is integrated at once or through the preload manager. A
 * typical test writes an archive to its own folder, calls InitializeAssetBundleStorage, integrates
 * when that returned 0 and looks the bundle up in the global manager. References are balanced by
 * hand with Retain, Release and Finish. Mounts and the manager are process-wide, so a test that
 * loads a bundle also unloads it.
 */
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Serialize/PreloadManager.h"

using namespace bundlefixture;
using namespace bundletest;
using namespace filestest;

namespace
{
// The asset has local ID 2 because object 1 is the bundle itself. Its preload slice names just
// itself, and mainAsset 0 is its index in assets, not an ID.
BundleLayout OneAssetBundle(const std::string& cab, const std::string& name)
{
    BundleLayout layout;
    layout.cab = cab;
    layout.bundleName = name;
    layout.assets = { { "assets/lamp.txt", 2, { 2 } } };
    layout.mainAsset = 0;
    return layout;
}

// The new operation carries two references, the creator's and the one for the work, and lives
// until both are dropped. Result messages quote the name.
AssetBundleLoadFromAsyncOperation* NewOperation(const std::string& name)
{
    return ORVEL_NEW(AssetBundleLoadFromAsyncOperation, kMemFile)(name);
}

/// Creator's and work reference both dropped.
void Finish(AssetBundleLoadFromAsyncOperation* operation)
{
    operation->Release();
    operation->Release();
}

uint32_t StreamCrc(const std::string& stream)
{
    return CRCDone(CRCFeed(CRCBegin(), reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
}

// Puts each archive in a folder of its own, because an operation can be told to delete the folder
// that holds its file.
class AssetBundleLoadOperationTest : public AssetBundleTest
{
protected:
    /// The archive written to a file of its own folder; the file's path.
    std::string WriteArchive(const std::string& folder, const std::string& bytes)
    {
        const std::string path = m_Temp / folder;
        EXPECT_TRUE(CreateDirectory(path));
        EXPECT_TRUE(archivetest::WriteArchiveFile(path + "/__data", bytes));
        return path + "/__data";
    }

    TempFolder m_Temp;
};

TEST(AssetBundleLoadResult, EachCodeHasItsMessageAndTheFirstResultWins)
{
    AssetBundleLoadFromAsyncOperation* operation = NewOperation("bundles/a");
    // Entries 0 to 10 sit at the index equal to their code, so messages[5] can stand for code 5
    // below. The entry for -3 shows that an unknown code gets the text of code 10.
    const struct
    {
        int code;
        const char* message;
    } messages[] = {
        { 0, "" },
        { 1, "Cancelled loading AssetBundle 'bundles/a'." },
        { 2, "AssetBundle 'bundles/a' has invalid crc!" },
        { 3, "Failed to initialize cache for the AssetBundle 'bundles/a'." },
        { 4, "The 'bundles/a' file is not a valid AssetBundle." },
        { 5, "The AssetBundle 'bundles/a' can't be loaded because it doesn't have serialized data." },
        { 6, "The AssetBundle 'bundles/a' can't be loaded because it was not built with the right version or build "
             "target." },
        { 7, "The AssetBundle 'bundles/a' can't be loaded because another AssetBundle with the same files is already "
             "loaded." },
        { 8, "Failed to read data for the AssetBundle 'bundles/a'." },
        { 9, "Failed to decompress data for the AssetBundle 'bundles/a'." },
        { 10, "The AssetBundle 'bundles/a' can't be loaded because of internal error." },
        { -3, "The AssetBundle 'bundles/a' can't be loaded because of internal error." },
    };
    for (const auto& entry : messages)
        EXPECT_EQ(entry.message,
                  operation->GetResultStr((AssetBundleLoadFromAsyncOperation::AssetBundleLoadResult)entry.code))
            << entry.code;

    // Asking for the text of a given code, as the loop did, must not record that code as the
    // result.
    EXPECT_EQ(nullptr, operation->GetResultStr());
    {
        LogCapture log;
        // The success leaves the operation open for a result, code 5 takes the place, and code 6
        // and the cancellation come too late. That leaves one message in the log.
        operation->SetResult(AssetBundleLoadFromAsyncOperation::kAssetBundleLoadSuccess);
        EXPECT_EQ(nullptr, operation->GetResultStr()) << "a success records nothing";
        operation->SetResult(AssetBundleLoadFromAsyncOperation::kAssetBundleLoadNoSerializedData);
        operation->SetResult(AssetBundleLoadFromAsyncOperation::kAssetBundleLoadIncompatible, "later");
        operation->Cancel();
        EXPECT_EQ(5, operation->GetResult());
        EXPECT_STREQ(messages[5].message, operation->GetResultStr());
        ASSERT_EQ(1u, log.messages.size()) << "only the recorded result is logged";
        EXPECT_TRUE(log.HasMessage(messages[5].message, kLogModeError));
    }
    Finish(operation);
}

TEST(AssetBundleLoadResult, ACancellationIsNotLoggedAndStaysAgainstLaterFailures)
{
    AssetBundleLoadFromAsyncOperation* operation = NewOperation("bundles/b");
    LogCapture log;
    // The cancellation is recorded first, as code 1, so the CRC failure that follows changes
    // neither code nor text and isn't logged either.
    operation->Cancel();
    operation->SetResult(AssetBundleLoadFromAsyncOperation::kAssetBundleLoadInvalidCrc, "CRC Mismatch.");
    EXPECT_EQ(AssetBundleLoadFromAsyncOperation::kAssetBundleLoadCancelled, operation->GetResult());
    EXPECT_STREQ("Cancelled loading AssetBundle 'bundles/b'.", operation->GetResultStr());
    EXPECT_TRUE(log.messages.empty());
    // Integration of a cancelled operation makes nothing.
    EXPECT_FALSE(operation->TryToLoadAndInitializeAssetBundle());
    EXPECT_EQ(0, operation->GetAssetBundleInstanceID());
    Finish(operation);
}

TEST(AssetBundleLoadResult, ThreadsRacingForTheResultRecordExactlyOne)
{
    // A race may not show in one run, hence the rounds, each with a fresh operation and log. Codes
    // 2 to 9 make eight threads; 0 and 1 are left out because a success isn't recorded and a
    // cancellation isn't logged.
    for (int round = 0; round < 20; ++round)
    {
        AssetBundleLoadFromAsyncOperation* operation = NewOperation("race");
        LogCapture log;
        std::vector<std::thread> threads;
        for (int code = 2; code <= 9; ++code)
            threads.emplace_back([operation, code]() {
                operation->SetResult((AssetBundleLoadFromAsyncOperation::AssetBundleLoadResult)code);
            });
        for (std::thread& thread : threads)
            thread.join();
        const int result = operation->GetResult();
        ASSERT_GE(result, 2);
        // Code and text must belong together; they would differ if one thread had stored the code
        // and another the message.
        EXPECT_EQ(operation->GetResultStr((AssetBundleLoadFromAsyncOperation::AssetBundleLoadResult)result),
                  operation->GetResultStr());
        EXPECT_EQ(1u, log.messages.size());
        Finish(operation);
    }
}

TEST(AssetBundleLoadStorage, DirectoriesAreValidWithASerializedFile)
{
    // One serialized node is enough, whatever its position. The last case sets another bit beside
    // kSerializedFileNode, so the flag has to be tested as a bit and not by equality.
    const struct
    {
        std::vector<uint32_t> flags;
        bool valid;
    } cases[] = {
        { {}, false },
        { { 0 }, false },
        { { ArchiveStorageHeader::kDirectoryNode, 0 }, false },
        { { 0, ArchiveStorageHeader::kSerializedFileNode }, true },
        { { ArchiveStorageHeader::kSerializedFileNode | 1 }, true },
    };
    for (const auto& c : cases)
    {
        ArchiveStorageHeader::DirectoryInfo directory;
        for (uint32_t flags : c.flags)
        {
            ArchiveStorageHeader::Node node;
            node.flags = flags;
            directory.nodes.push_back(node);
        }
        EXPECT_EQ(c.valid, AssetBundleLoadFromAsyncOperation::IsDirectoryInfoValid(directory)) << c.flags.size();
    }
}

TEST_F(AssetBundleLoadOperationTest, StorageIsReadyInPlaceOrMustBeConvertedOrUnusable)
{
    archivetest::ArchiveTestWriter writer;
    writer.AddFile("CAB-31/CAB-31", std::string(3000, 'x'));
    archivetest::ArchiveTestWriter streamed = writer;
    streamed.SetBlocks({ { kCompressionLzma, 0, true } });
    // The expected return value is 0 for an archive that can be read in place, 1 for one that must
    // be converted first and -1 for one that can't be used.
    const struct
    {
        const char* name;
        std::string bytes;
        int expected;
    } cases[] = {
        { "in place", writer.WriteOrvelFS(), 0 },
        { "web form", writer.WriteOrvelWeb(), 1 },
        { "raw form", writer.WriteOrvelRaw(), 1 },
        { "streamed block", streamed.WriteOrvelFS(), 1 },
        { "not an archive", std::string(200, 'z'), -1 },
    };
    for (const auto& c : cases)
    {
        AssetBundleLoadFromAsyncOperation* operation = NewOperation(c.name);
        const std::string path = WriteArchive(std::string("case-") + std::to_string(&c - cases), c.bytes);
        EXPECT_EQ(c.expected, operation->InitializeAssetBundleStorage(path, false)) << c.name;
        // Neither 1 nor -1 records a result here, so callers must look at the return value:
        // GetResult alone would still read as success.
        EXPECT_EQ(0, operation->GetResult()) << c.name << ": no result for an archive that is not ready";
        Finish(operation);
    }
    AssetBundleLoadFromAsyncOperation* missing = NewOperation("missing");
    EXPECT_EQ(-1, missing->InitializeAssetBundleStorage(m_Temp / "nothing/__data", false));
    Finish(missing);
}

TEST_F(AssetBundleLoadOperationTest, TheCrcCoversTheDataOfEveryBlock)
{
    archivetest::ArchiveTestWriter writer;
    // The data is 70003 bytes long, which makes two blocks of 32768 and a third of 4467. The text
    // "end" lies in the third, so a CRC that stopped after an earlier block would not match.
    writer.AddFile("CAB-32/CAB-32", std::string(70000, 'q') + "end");
    writer.SetUniformBlocks(kCompressionLz4, 32768);
    const std::string path = WriteArchive("crc", writer.WriteOrvelFS());
    const uint32_t crc = StreamCrc(writer.Stream());

    // An expected CRC of 0 turns the check off, the true value passes, and 0x1234 makes the
    // initialization fail.
    const struct
    {
        uint32_t expected;
        int ready;
    } cases[] = { { 0, 0 }, { crc, 0 }, { 0x1234, -1 } };
    for (const auto& c : cases)
    {
        AssetBundleLoadFromAsyncOperation* operation = NewOperation("bundles/crc");
        operation->SetExpectedCRC(c.expected);
        LogCapture log;
        EXPECT_EQ(c.ready, operation->InitializeAssetBundleStorage(path, false)) << c.expected;
        if (c.ready == 0)
            EXPECT_EQ(nullptr, operation->GetResultStr());
        else
        {
            // Unlike an unusable archive, a mismatch also records a result, code 2. Its detailed
            // text replaces the standard message for that code, and both values are printed in
            // hexadecimal without a prefix, so 0x1234 appears as 1234.
            char expectedText[200];
            snprintf(expectedText, sizeof(expectedText),
                     "CRC Mismatch. Provided 1234, calculated %x from data. Will not load AssetBundle 'bundles/crc'",
                     crc);
            EXPECT_EQ(2, operation->GetResult());
            EXPECT_STREQ(expectedText, operation->GetResultStr());
            EXPECT_TRUE(log.HasMessage(expectedText, kLogModeError));
        }
        Finish(operation);
    }
}

TEST_F(AssetBundleLoadOperationTest, AnOperationDestroyedBeforeHandOverDeletesItsFolder)
{
    const std::string path = WriteArchive("handover", WriteBundleArchive(OneAssetBundle("CAB-33", "handover")));
    AssetBundleLoadFromAsyncOperation* operation = NewOperation("handover");
    // Passing true makes the operation responsible for the folder. Initializing must leave it in
    // place; dropping the last reference, with no bundle to take over, deletes it.
    ASSERT_EQ(0, operation->InitializeAssetBundleStorage(path, true));
    EXPECT_TRUE(IsFolder(m_Temp / "handover"));
    Finish(operation);
    EXPECT_FALSE(Exists(m_Temp / "handover"));
}

TEST_F(AssetBundleLoadOperationTest, ABundleTakesTheReaderAndTheFolderToDeleteOnUnload)
{
    const std::string path = WriteArchive("taken", WriteBundleArchive(OneAssetBundle("CAB-34", "taken")));
    AssetBundleLoadFromAsyncOperation* operation = NewOperation("taken");
    ASSERT_EQ(0, operation->InitializeAssetBundleStorage(path, true));
    // The extra reference keeps the operation readable after the integration, which gives up the
    // work reference, and leaves Finish two references to drop.
    operation->Retain();
    operation->IntegrateImmediately();
    const int id = operation->GetAssetBundleInstanceID();
    EXPECT_EQ(0, operation->GetResult());
    Finish(operation);
    ASSERT_NE(0, id);
    EXPECT_TRUE(IsFolder(m_Temp / "taken")) << "the bundle keeps the folder while it is loaded";
    // The operation is gone by now, so the reader and the folder depend on the bundle alone.
    AssetBundle* bundle = GetAssetBundleManager()->FindAssetBundle("taken");
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(id, bundle->GetInstanceID());
    UnloadAssetBundle(bundle, true);
    EXPECT_FALSE(Exists(m_Temp / "taken"));
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMountedToGlobal());
}

TEST_F(AssetBundleLoadOperationTest, FailedIntegrationsLeaveNothingMounted)
{
    // This layout differs from a loadable one only in runtimeCompatibility, 0 instead of 1, and so
    // fails with code 6.
    BundleLayout old = OneAssetBundle("CAB-35", "old");
    old.runtimeCompatibility = 0;
    // Two ways of having no serialized data: a node whose flags are 0, and a directory without
    // nodes.
    archivetest::ArchiveTestWriter noFiles;
    noFiles.AddFile("CAB-36.resS", "resource only", 0);
    archivetest::ArchiveTestWriter noNodes;
    const struct
    {
        const char* name;
        std::string bytes;
        int result;
    } cases[] = {
        { "old", WriteBundleArchive(old), 6 },
        { "no serialized file", noFiles.WriteOrvelFS(), 5 },
        { "no node", noNodes.WriteOrvelFS(), 5 },
    };
    for (const auto& c : cases)
    {
        const std::string path = WriteArchive(std::string("fail-") + std::to_string(c.result) + c.name, c.bytes);
        AssetBundleLoadFromAsyncOperation* operation = NewOperation(c.name);
        // The failure may come from the initialization or from the integration. Retain is taken
        // only before integrating, so Finish has two references to drop either way.
        if (operation->InitializeAssetBundleStorage(path, false) == 0)
        {
            operation->Retain();
            operation->IntegrateImmediately();
        }
        EXPECT_EQ(c.result, operation->GetResult()) << c.name;
        EXPECT_EQ(0, operation->GetAssetBundleInstanceID()) << c.name;
        EXPECT_FALSE(GetAssetBundleFileSystem()->IsMountedToGlobal()) << c.name;
        EXPECT_EQ(nullptr, GetAssetBundleManager()->FindAssetBundle("old"));
        Finish(operation);
    }
}

TEST_F(AssetBundleLoadOperationTest, TheSameFilesLoadOnlyOnceAtATime)
{
    // Both files hold the same bytes in different folders, so the clash can't come from the path.
    const std::string bytes = WriteBundleArchive(OneAssetBundle("CAB-37", "twice"));
    std::vector<AssetBundleLoadFromAsyncOperation*> operations;
    for (const char* name : { "first", "second" })
    {
        AssetBundleLoadFromAsyncOperation* operation = NewOperation(name);
        // Opening the storage succeeds for both operations; the clash shows at integration, while
        // the first bundle is loaded.
        ASSERT_EQ(0, operation->InitializeAssetBundleStorage(WriteArchive(name, bytes), false));
        operation->Retain();
        operation->IntegrateImmediately();
        operations.push_back(operation);
    }
    EXPECT_NE(0, operations[0]->GetAssetBundleInstanceID());
    EXPECT_EQ(7, operations[1]->GetResult());
    EXPECT_EQ(0, operations[1]->GetAssetBundleInstanceID());
    // The manager knows the bundle by its own name, not by the operation names "first" and
    // "second".
    AssetBundle* bundle = GetAssetBundleManager()->FindAssetBundle("twice");
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(operations[0]->GetAssetBundleInstanceID(), bundle->GetInstanceID());
    for (AssetBundleLoadFromAsyncOperation* operation : operations)
        Finish(operation);
    UnloadAssetBundle(bundle, true);
}

TEST_F(AssetBundleLoadOperationTest, AQueuedOperationIsDoneAfterTheMainThreadIntegration)
{
    const std::string path = WriteArchive("queued", WriteBundleArchive(OneAssetBundle("CAB-38", "queued")));
    AssetBundleLoadFromAsyncOperation* operation = NewOperation("queued");
    ASSERT_EQ(0, operation->InitializeAssetBundleStorage(path, false));
    EXPECT_FALSE(operation->IsDone());
    operation->IntegrateWithPreloadManager();
    // This thread has to keep calling UpdatePreloading for the integration to happen. The limit of
    // 30 seconds turns a stuck operation into a failure instead of a hang, and a steady clock is
    // not moved by changes to the system time.
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!operation->IsDone() && std::chrono::steady_clock::now() < deadline)
    {
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(operation->IsDone());
    // The work reference was dropped along the way, so one Release follows instead of Finish,
    // which would release once too often.
    EXPECT_EQ(1, operation->GetRefCount()) << "only the creator's reference is left";
    AssetBundle* bundle = GetAssetBundleManager()->FindAssetBundle("queued");
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(operation->GetAssetBundleInstanceID(), bundle->GetInstanceID());
    operation->Release();
    ReleasePreloadManager();
    UnloadAssetBundle(bundle, true);
}
}
