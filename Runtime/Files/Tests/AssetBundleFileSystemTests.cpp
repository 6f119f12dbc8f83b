/*
 * Exercises AssetBundleFileSystem, which serves bundle archives under a root such as "archive:/"
 * by mounting itself as a handler in the global file system. The tests build small archives in
 * memory or on disk, add them, then look at the result through ordinary entries and file
 * accessors, so lookup and reading are checked together. Mounting is global state, so the tests
 * that mount through a local instance remove their archives again and check that it has unmounted.
 */
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/FileIO/Archive/ArchiveFileSystem.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"

#include <memory>
#include <string>

using namespace archivetest;

namespace
{
/// A bundle archive held in memory with its reader, the prefix set as the bundle loader sets it.
class BundleArchive
{
public:
    // The name serves both as file name and as mount prefix, so "CAB-1" becomes readable at
    // "archive:/CAB-1/CAB-1". A failed Initialize is recorded as a test failure but does not stop
    // the constructor.
    BundleArchive(const std::string& name, const std::string& contents)
    {
        ArchiveTestWriter writer;
        writer.AddFile(name, contents);
        m_Bytes = writer.WriteOrvelFS();
        reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
        EXPECT_EQ(0, reader->Initialize(MakeMemoryEntry(m_Bytes)));
        reader->mountPrefix = name + "/";
    }
    ~BundleArchive() { reader->Release(); }

    ArchiveStorageReader* reader;

private:
    // Destroyed only after the destructor body has released the reader, so the archive's bytes
    // outlast it.
    std::string m_Bytes;
};

// Failures come back as marker strings, so a test needs one comparison to tell a missing file from
// a failed read.
std::string ReadAll(const char* path)
{
    FileSystemEntry entry(path);
    FileAccessor file;
    if (!file.Open(entry, kReadPermission, 0))
        return "<missing>";
    std::string out(file.Size(), '\0');
    uint64_t actual = 0;
    // An empty file skips the read and counts as success with zero bytes.
    const bool ok = out.empty() || file.Read(out.size(), &out[0], &actual);
    file.Close();
    // Cutting to the count actually read keeps the zero fill out of the result after a short read.
    return ok ? out.substr(0, actual) : "<failed>";
}

FileSystemHandler* HandlerFor(const char* path)
{
    return GetFileSystem()->GetHandlerForPath(path);
}

const char* EntryHandlerName(const FileSystemEntry& entry)
{
    return entry.handler != nullptr ? entry.handler->Name() : "<none>";
}
}

TEST(AssetBundleFileSystem, ServesNothingBeforeTheFirstBundle)
{
    AssetBundleFileSystem bundles("archive:/");
    EXPECT_STREQ("ArchiveRedirect", bundles.Name());
    EXPECT_FALSE(bundles.IsMountedToGlobal());
    EXPECT_EQ(GetFileSystem()->DefaultHandler(), HandlerFor("archive:/x"));
}

TEST(AssetBundleFileSystem, ABundleArchiveIsReachableUnderTheRootUntilRemoved)
{
    AssetBundleFileSystem bundles("archive:/");
    BundleArchive archive("CAB-77e0", "serialized bytes");
    ASSERT_TRUE(bundles.AddArchive(archive.reader));
    EXPECT_TRUE(bundles.IsMountedToGlobal());
    // The path is the root, then the prefix "CAB-77e0/", then the file name inside the archive.
    EXPECT_EQ(&bundles, HandlerFor("archive:/CAB-77e0/CAB-77e0"));
    EXPECT_EQ("serialized bytes", ReadAll("archive:/CAB-77e0/CAB-77e0"));
    EXPECT_TRUE(FileSystemEntry("archive:/CAB-77e0/CAB-77e0").Exists());

    bundles.RemoveArchive(archive.reader);
    EXPECT_FALSE(bundles.IsMountedToGlobal());
    EXPECT_EQ(GetFileSystem()->DefaultHandler(), HandlerFor("archive:/CAB-77e0/CAB-77e0"));
    EXPECT_EQ("<missing>", ReadAll("archive:/CAB-77e0/CAB-77e0"));
}

TEST(AssetBundleFileSystem, AFailedFirstArchiveLeavesTheFileSystemAsItWas)
{
    filestest::TempFolder folder;
    AssetBundleFileSystem bundles("archive:/");
    // The new temporary folder holds no such file, so this first add fails and must not leave the
    // handler mounted.
    EXPECT_FALSE(bundles.AddArchive((folder / "no-such-bundle").c_str()));
    EXPECT_FALSE(bundles.IsMountedToGlobal());
    EXPECT_EQ(GetFileSystem()->DefaultHandler(), HandlerFor("archive:/x"));
}

TEST(AssetBundleFileSystem, TheHandlerStaysUntilTheLastArchiveGoes)
{
    AssetBundleFileSystem bundles("archive:/");
    BundleArchive first("CAB-1", "one");
    BundleArchive second("CAB-2", "two");
    ASSERT_TRUE(bundles.AddArchive(first.reader));
    ASSERT_TRUE(bundles.AddArchive(second.reader));
    bundles.RemoveArchive(first.reader);
    EXPECT_TRUE(bundles.IsMountedToGlobal());
    EXPECT_EQ("<missing>", ReadAll("archive:/CAB-1/CAB-1"));
    EXPECT_EQ("two", ReadAll("archive:/CAB-2/CAB-2"));
    bundles.RemoveArchive(second.reader);
    EXPECT_FALSE(bundles.IsMountedToGlobal());
}

TEST(AssetBundleFileSystem, ArchivesOpenedByPathAreServedToo)
{
    filestest::TempFolder folder;
    ArchiveTestWriter writer;
    // The name carries its own folder, because this test has no reader on which to set
    // mountPrefix.
    writer.AddFile("CAB-9/CAB-9", "from disk");
    ASSERT_TRUE(WriteArchiveFile(folder / "bundle", writer.WriteOrvelFS()));
    AssetBundleFileSystem bundles("archive:/");
    ASSERT_TRUE(bundles.AddArchive((folder / "bundle").c_str()));
    EXPECT_EQ("from disk", ReadAll("archive:/CAB-9/CAB-9"));
    bundles.RemoveArchive((folder / "bundle").c_str());
    EXPECT_FALSE(bundles.IsMountedToGlobal());
}

TEST(AssetBundleFileSystem, RedirectsHandEntriesToTheirTarget)
{
    AssetBundleFileSystem bundles("archive:/");
    // A redirect may be keyed by full path or relative to the root; both forms must affect
    // "archive:/a".
    for (const char* path : { "archive:/a", "a" })
    {
        bundles.AddPath(path, "/srv/b");
        // A new entry is built after each change, so the check reflects the current redirects.
        FileSystemEntry redirected("archive:/a");
        EXPECT_STREQ("/srv/b", redirected.Path()) << path;
        EXPECT_STREQ("Local", EntryHandlerName(redirected)) << path;

        // Without an archive file system the entry goes to the local handler with its own path.
        bundles.RemovePath(path);
        FileSystemEntry local("archive:/a");
        EXPECT_STREQ("archive:/a", local.Path()) << path;
        EXPECT_STREQ("Local", EntryHandlerName(local)) << path;
        // Redirects alone never unmount the handler.
        EXPECT_TRUE(bundles.IsMountedToGlobal()) << path;
    }

    BundleArchive archive("CAB-3", "three");
    ASSERT_TRUE(bundles.AddArchive(archive.reader));
    bundles.AddPath("archive:/a", "/srv/b");
    bundles.RemovePath("archive:/a");
    // The archive holds no "a", yet the entry gets the archive handler: an added archive is
    // enough, whether or not the file exists.
    FileSystemEntry fromArchive("archive:/a");
    EXPECT_STREQ("archive:/a", fromArchive.Path());
    EXPECT_STREQ("Archive", EntryHandlerName(fromArchive));
    bundles.RemoveArchive(archive.reader);
    EXPECT_FALSE(bundles.IsMountedToGlobal());
}

TEST(AssetBundleFileSystem, OnlyPathsUnderTheWholeRootAreHandled)
{
    AssetBundleFileSystem bundles("archive:/");
    EXPECT_TRUE(bundles.CanHandle("archive:/CAB-1/CAB-1"));
    // The slash belongs to the root, so a path that stops at the colon or continues without a
    // slash is refused.
    EXPECT_FALSE(bundles.CanHandle("archive:"));
    EXPECT_FALSE(bundles.CanHandle("archive:CAB-1"));
    EXPECT_FALSE(bundles.IsAbsoluteFilePath("CAB-1/CAB-1"));
    EXPECT_EQ("archive:/CAB-77e0/CAB-77e0", bundles.ToAbsolute("CAB-77e0/CAB-77e0"));
    EXPECT_EQ("archive:/x", bundles.ToAbsolute("archive:/x"));
    // The extra slash after the root is dropped too.
    EXPECT_STREQ("CAB-1/x", bundles.GetRelativeFileSystemPath("archive://CAB-1/x"));
}

TEST(AssetBundleFileSystem, TheProcessWideHandlerIsMadeOnceAndDestroyedAtCleanUp)
{
    AssetBundleFileSystem* first = GetAssetBundleFileSystem();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, GetAssetBundleFileSystem());
    EXPECT_EQ("archive:/CAB-1", first->ToAbsolute("CAB-1"));
    ArchiveRedirectFileSystemStaticDestroy(nullptr);
    // Only non-null is checked, since a new instance may be given the old address.
    AssetBundleFileSystem* second = GetAssetBundleFileSystem();
    ASSERT_NE(nullptr, second);
    ArchiveRedirectFileSystemStaticDestroy(nullptr);
}
