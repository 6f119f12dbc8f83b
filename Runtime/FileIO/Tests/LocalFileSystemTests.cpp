/*
 * Tests disk access at several layers: FileAccessor for open streams, FileSystemEntry and
 * gFileSystem for paths and listings, and the local handlers called directly. Contents are set up
 * and checked through plain streams and system calls, so a mistake cannot hide by being the same
 * on both sides. An accessor may hold written bytes until it closes, which is why tests close it
 * or let its scope end before they read the file back. HOME, the current directory and the
 * application path belong to the process, so tests that change them undo or clear them afterwards.
 */
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemPosix.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <vector>

using namespace filestest;

namespace
{
// Strips the folder and one separator from each row, so folder must come without a trailing slash:
// with /t/x, the row /t/x/dir becomes dir. A recursive listing would keep the inner part, as in
// dir/inner. A failed enumeration is recorded as a test failure, and the function still goes on to
// return its list.
std::vector<std::string> ListNames(const std::string& folder, FileEnumerationFlag flags, bool recursive = false)
{
    dynamic_array<FileEntryInfo> rows(kMemDynamicArray);
    EXPECT_TRUE(gFileSystem->Enumerate(folder.c_str(), &rows, recursive, flags));
    std::vector<std::string> names;
    for (size_t i = 0; i < rows.size(); ++i)
        names.push_back(std::string(rows[i].path).substr(folder.size() + 1));
    // Folders list in no fixed order, so the expected lists are written in byte order: the dot
    // comes before capitals and capitals before small letters, which puts .hidden before CVS and
    // CVS before a~.
    std::sort(names.begin(), names.end());
    return names;
}
}

TEST(LocalFileSystem, ConvertsErrnoToFileSystemErrors)
{
    // EPERM and EACCES share one result, so callers cannot tell them apart afterwards. EIO has no
    // match of its own and ends as unknown.
    const std::pair<int, FileSystemError> cases[] = {
        { 0, kFileSystemErrorNone },           { EPERM, kFileSystemErrorAccessDenied },
        { EACCES, kFileSystemErrorAccessDenied }, { ENOENT, kFileSystemErrorNotFound },
        { EXDEV, kFileSystemErrorCrossDevice }, { EIO, kFileSystemErrorUnknown },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, ConvertErrnoToFileSystemError(c.first)) << c.first;
}

TEST(LocalFileSystem, OpenPermissions)
{
    TempFolder folder;
    const std::string path = folder / "file";

    FileAccessor reader;
    EXPECT_FALSE(reader.Open(path.c_str(), kReadPermission, 0));
    EXPECT_EQ(kFileSystemErrorNotFound, reader.GetEntry().lastError);
    EXPECT_FALSE(Exists(path));

    {
        FileAccessor readWrite;
        EXPECT_TRUE(readWrite.Open(path.c_str(), kReadWritePermission, 0));
        EXPECT_EQ(kFileSystemErrorNone, readWrite.GetEntry().lastError);
        uint64_t written = 0;
        EXPECT_TRUE(readWrite.Write(5, "hello", &written));
        EXPECT_EQ(5u, written);
        // Switching from writing to reading needs no seek from the caller.
        char back[8] = {};
        uint64_t read = 0;
        EXPECT_TRUE(readWrite.Seek(0, kFileOriginBegin));
        EXPECT_TRUE(readWrite.Read(5, back, &read));
        EXPECT_STREQ("hello", back);
        // Written straight after a read, without a seek: the read left the position at 5, so the
        // mark lands right behind "hello".
        EXPECT_TRUE(readWrite.Write(1, "!", &written));
    }
    EXPECT_EQ("hello!", ReadFile(path));

    {
        FileAccessor append;
        EXPECT_TRUE(append.Open(path.c_str(), kAppendPermission, 0));
        // Appending starts at the end of the 6 bytes already there, not at 0.
        EXPECT_EQ(6u, append.Position());
        uint64_t written = 0;
        EXPECT_TRUE(append.Write(3, "abc", &written));
    }
    EXPECT_EQ("hello!abc", ReadFile(path));

    {
        FileAccessor truncate;
        // Opening for writing is enough to empty the file; nothing is written here.
        EXPECT_TRUE(truncate.Open(path.c_str(), kWritePermission, 0));
    }
    EXPECT_EQ("", ReadFile(path));

    FileAccessor bad;
    EXPECT_FALSE(bad.Open(path.c_str(), (FilePermission)7, 0));
    EXPECT_EQ(kFileSystemErrorUnknown, bad.GetEntry().lastError);
}

TEST(LocalFileSystem, ReadsAtTheEnd)
{
    TempFolder folder;
    const std::string path = folder / "file";
    WriteFile(path, "0123456789");

    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), kReadPermission, 0));
    char buffer[16];
    // A count that no read here can give, so the checks prove that the call stored its result,
    // even when that result is 0.
    uint64_t read = 99;
    EXPECT_TRUE(file.Read(8, 4, buffer, &read)); // short read at the end
    EXPECT_EQ(2u, read);
    EXPECT_EQ(10u, file.Position());

    read = 99;
    // What a read of nothing returns depends on the overload: false without a position, true with
    // one, as the next read shows. The false comes with no error in lastError, so callers have to
    // look at the count and the error together to tell the end of the file from a failure.
    EXPECT_FALSE(file.Read(4, buffer, &read)); // at the end without a position
    EXPECT_EQ(0u, read);
    EXPECT_EQ(kFileSystemErrorNone, file.GetEntry().lastError);

    read = 99;
    EXPECT_TRUE(file.Read(10, 4, buffer, &read)); // at the end with a position
    EXPECT_EQ(0u, read);

    uint64_t written = 0;
    EXPECT_FALSE(file.Write(1, "x", &written)); // a read-only stream refuses
    EXPECT_EQ(kFileSystemErrorAccessDenied, file.GetEntry().lastError);

    // In a file of 10 bytes, 3 back from the end is 7 and 1 further is 8; the unknown origin then
    // gives 2, counted from the start.
    EXPECT_TRUE(file.Seek(-3, kFileOriginEnd));
    EXPECT_EQ(7u, file.Position());
    EXPECT_TRUE(file.Seek(1, kFileOriginCurrent));
    EXPECT_EQ(8u, file.Position());
    EXPECT_TRUE(file.Seek(2, (FileOrigin)99)); // anything else counts from the start
    EXPECT_EQ(2u, file.Position());
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close()); // nothing open: true
    EXPECT_EQ(0u, file.Position());
}

// Reads and writes at and away from the stream's position, in every order,
// see what was written before them (the stream switches direction on its own).
TEST(LocalFileSystem, MixedReadsAndWritesSeeEachOther)
{
    TempFolder folder;
    const std::string path = folder / "file";
    WriteFile(path, "0123456789");
    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), kReadWritePermission, 0));
    // Mirrors what the file should hold; reads are checked against it, not against the text in
    // their row. The writes take it from 0123456789 to 01ab456789, 01ab45cd89, 01ab45cd8xyz,
    // 0Qab45cd8xyz and at last 0QabZ5cd8xyz.
    std::string model = "0123456789";
    const struct
    {
        char op;          // r: read at, R: read on, w: write at, W: write on, s: seek to
        uint64_t position;
        const char* text; // written, or the count of bytes to read as its length
    } steps[] = {
        {'r', 0, "0123"}, {'r', 4, "45"}, {'R', 0, "67"}, {'w', 2, "ab"}, {'r', 4, "45"},
        {'W', 0, "cd"},   {'R', 0, "89"}, {'w', 9, "xyz"}, {'R', 0, "?"}, {'r', 8, "8xyz"},
        {'s', 1, ""},     {'W', 0, "Q"},  {'r', 0, "0Qab"}, {'r', 0, "0Qab"}, {'W', 0, "Z"},
        {'r', 4, "Z5cd"},
    };
    // Where the stream should stand. The W and R steps have no position of their own and start
    // from here.
    uint64_t cursor = 0;
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        const auto& step = steps[i];
        const size_t length = std::strlen(step.text);
        uint64_t moved = 0;
        char buffer[16] = {};
        if (step.op == 'w' || step.op == 'W')
        {
            const uint64_t at = step.op == 'w' ? step.position : cursor;
            if (step.op == 'w')
                EXPECT_TRUE(file.Write(step.position, length, step.text, &moved)) << i;
            else
                EXPECT_TRUE(file.Write(length, step.text, &moved)) << i;
            // Writing xyz at 9 takes the model from 10 to 12 bytes. The resize comes first because
            // std::string::replace throws when its start lies beyond the end, and a gap in a file
            // reads as zero bytes.
            if (model.size() < at + length)
                model.resize(at + length, '\0');
            model.replace(at, length, step.text);
            cursor = at + length;
        }
        else if (step.op == 's')
        {
            EXPECT_TRUE(file.Seek((int64_t)step.position, kFileOriginBegin)) << i;
            cursor = step.position;
        }
        else
        {
            const uint64_t at = step.op == 'r' ? step.position : cursor;
            // The return value is not checked, as the ? step reads at the end, where a read
            // without a position answers false. The bytes and the count are compared instead.
            if (step.op == 'r')
                file.Read(step.position, length, buffer, &moved);
            else
                file.Read(length, buffer, &moved);
            // substr cuts at the end of the model just as a read does at the end of the file, but
            // it throws for a start beyond it, hence the test in front.
            const std::string expected = at < model.size() ? model.substr(at, length) : std::string();
            EXPECT_EQ(expected, std::string(buffer, (size_t)moved)) << "step " << i;
            // Advances by what was read, not by what was asked for: the ? step wants 1 byte at 12,
            // gets none and stays there.
            cursor = at + moved;
        }
        EXPECT_EQ(cursor, file.Position()) << "step " << i;
    }
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(model, ReadFile(path));

    // A reader at the end sees what another writer appends after it.
    FileAccessor reader;
    ASSERT_TRUE(reader.Open(path.c_str(), kReadPermission, 0));
    char buffer[32] = {};
    uint64_t read = 0;
    // Takes the reader to the end first. Its later read asks for the position it already has, so
    // it must not answer from an end that it saw before the append.
    EXPECT_TRUE(reader.Read(0, model.size(), buffer, &read));
    EXPECT_EQ(model.size(), read);
    {
        FileAccessor append;
        ASSERT_TRUE(append.Open(path.c_str(), kAppendPermission, 0));
        uint64_t written = 0;
        EXPECT_TRUE(append.Write(4, "tail", &written));
    }
    read = 0;
    EXPECT_TRUE(reader.Read(model.size(), 4, buffer, &read));
    EXPECT_EQ("tail", std::string(buffer, (size_t)read));
}

// A stream's first transfer, at the start or away from it, in each mode,
// lands where it asks (a stream not moved since it was opened is known to be
// at its start without asking it), and an open entry's size is its file's.
TEST(LocalFileSystem, AFreshStreamsFirstTransferLandsWhereItAsks)
{
    TempFolder folder;
    const std::string path = folder / "file";
    const struct
    {
        FilePermission permission;
        char op; // r: read at, w: write at
        uint64_t position;
        const char* text; // written, or as many bytes read
        // A std::string because one case expects zero bytes: writing 2 bytes at 2 of a truncated
        // file leaves a gap in front, and a C string would stop at the first zero.
        std::string file; // the file after the transfer and a close
        // For append this counts from the old end, whatever position was asked for: 10 + 2 = 12.
        uint64_t after;   // the position after it
    } cases[] = {
        { kReadPermission, 'r', 0, "012", "0123456789", 3 },
        { kReadPermission, 'r', 4, "456", "0123456789", 7 },
        { kReadWritePermission, 'r', 0, "01", "0123456789", 2 },
        { kReadWritePermission, 'w', 0, "ab", "ab23456789", 2 },
        { kReadWritePermission, 'w', 3, "ab", "012ab56789", 5 },
        { kWritePermission, 'w', 0, "ab", "ab", 2 },
        { kWritePermission, 'w', 2, "ab", std::string("\0\0ab", 4), 4 },
        { kAppendPermission, 'w', 0, "ab", "0123456789ab", 12 },
    };
    for (const auto& c : cases)
    {
        // Restores the ten bytes for each case, and the accessor is a new one too, since the first
        // transfer of a stream is what is under test.
        WriteFile(path, "0123456789");
        FileAccessor file;
        ASSERT_TRUE(file.Open(path.c_str(), c.permission, 0));
        const size_t length = std::strlen(c.text);
        uint64_t moved = 0;
        char buffer[16] = {};
        if (c.op == 'r')
        {
            EXPECT_TRUE(file.Read(c.position, length, buffer, &moved));
            EXPECT_EQ(std::string(c.text), std::string(buffer, (size_t)moved)) << c.position;
        }
        else
        {
            EXPECT_TRUE(file.Write(c.position, length, c.text, &moved));
            EXPECT_EQ(length, moved);
        }
        // Asked before the close, as a closed accessor reports 0.
        EXPECT_EQ(c.after, file.Position()) << c.file;
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(c.file, ReadFile(path));
    }

    // The size of an open entry is its file's, without the bytes its stream still holds.
    WriteFile(path, "0123456789");
    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), kReadWritePermission, 0));
    EXPECT_EQ(10u, file.Size());
    uint64_t written = 0;
    EXPECT_TRUE(file.Write(10, 2, "ab", &written));
    EXPECT_EQ(10u, file.Size());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(12u, FileSystemEntry(path.c_str()).Size());
}

TEST(LocalFileSystem, SizesAndLengths)
{
    TempFolder folder;
    const std::string path = folder / "file";
    WriteFile(path, "0123456789");
    FileSystemEntry entry(path.c_str());
    EXPECT_EQ(10u, entry.Size());
    // A missing file has size 0 like an empty one, so the size cannot serve as a test for
    // existence.
    EXPECT_EQ(0u, FileSystemEntry((folder / "missing").c_str()).Size());

    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kReadWritePermission, 0));
    // Unlike bytes that were written, a new length shows in Size at once, before the close.
    EXPECT_TRUE(file.SetLength(4));
    EXPECT_EQ(4u, file.Size());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ("0123", ReadFile(path));
}

TEST(LocalFileSystem, ExclusiveLockDoesNotWait)
{
    TempFolder folder;
    const std::string path = folder / "locked";
    WriteFile(path, "data");

    // A second open of the file, which flock treats as another owner even within this process. A
    // Lock call that waited would hang the test, as the release comes later on this same thread.
    const int other = open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(0, flock(other, LOCK_EX));

    FileSystemEntry entry(path.c_str());
    EXPECT_FALSE(entry.Lock(kFileLockExclusive));
    EXPECT_EQ(nullptr, entry.handlerData); // the stream it opened is closed again
    EXPECT_TRUE(entry.IsLocked());
    EXPECT_TRUE(FileSystemEntry(folder.Path().c_str()).IsLocked()); // a folder is in use when an item is

    flock(other, LOCK_UN);
    close(other);
    EXPECT_FALSE(entry.IsLocked());

    // Locked with an accessor: the accessor writes through the entry's stream.
    {
        FileAccessor accessor;
        // The accessor borrows the entry's stream, so WasOpened is false and the unlock, which
        // clears handlerData, ends the stream for both. The write therefore has to come before the
        // unlock.
        ASSERT_TRUE(entry.Lock(kFileLockExclusive, &accessor));
        EXPECT_FALSE(accessor.WasOpened());
        EXPECT_TRUE(FileSystemEntry(path.c_str()).IsLocked());
        uint64_t written = 0;
        EXPECT_TRUE(accessor.Write(0, 4, "DATA", &written));
        EXPECT_TRUE(entry.Lock(kFileLockUnlock));
        EXPECT_EQ(nullptr, entry.handlerData);
    }
    EXPECT_FALSE(FileSystemEntry(path.c_str()).IsLocked());
    EXPECT_EQ("DATA", ReadFile(path));
    EXPECT_FALSE(entry.Lock(kFileLockUnlock)); // nothing left to unlock

    // Locking a missing file creates it.
    FileSystemEntry fresh((folder / "fresh").c_str());
    EXPECT_TRUE(fresh.Lock(kFileLockExclusive));
    EXPECT_TRUE(fresh.Lock(kFileLockUnlock));
    EXPECT_TRUE(Exists(folder / "fresh"));
    EXPECT_FALSE(FileSystemEntry((folder / "missing").c_str()).IsLocked());
}

TEST(LocalFileSystem, EnumerationFilters)
{
    TempFolder folder;
    // Gives the filters something to tell apart: a plain file, a dot file, an ignored name and a
    // temporary name in capitals, next to folders that are plain, hidden and ignored.
    for (const char* file : { "file", ".hidden", "a~", "x.TMP" })
        WriteFile(folder / file, "");
    for (const char* sub : { "dir", ".git", "CVS" })
        ASSERT_EQ(0, mkdir((folder / sub).c_str(), 0755));
    WriteFile(folder / "dir/inner", "");

    typedef std::vector<std::string> Names;
    EXPECT_EQ((Names{ ".git", ".hidden", "CVS", "a~", "dir", "file", "x.TMP" }), ListNames(folder.Path(), kEnumerateAll));
    // This combination leaves the folders, hidden and visible, and drops the files.
    EXPECT_EQ((Names{ ".git", "CVS", "dir" }), ListNames(folder.Path(), (FileEnumerationFlag)10));
    EXPECT_EQ((Names{ "dir", "file", "x.TMP" }), ListNames(folder.Path(), kEnumerateSkipIgnoredNames));
    EXPECT_EQ((Names{ ".git", ".hidden", "CVS", "a~", "dir", "file" }), ListNames(folder.Path(), kEnumerateSkipTempFiles));
    // Files and folders are filtered apart: this drops .hidden but keeps .git, and the next call
    // does the reverse.
    EXPECT_EQ((Names{ ".git", "CVS", "a~", "dir", "file", "x.TMP" }), ListNames(folder.Path(), kEnumerateSkipHiddenFiles));
    EXPECT_EQ((Names{ ".hidden", "CVS", "a~", "dir", "file", "x.TMP" }),
              ListNames(folder.Path(), kEnumerateSkipHiddenDirectories));
    EXPECT_EQ((Names{ ".git", ".hidden" }),
              ListNames(folder.Path(), kEnumerateSkipVisibleFiles | kEnumerateSkipVisibleDirectories));

    // A folder's descendants come right after its own row.
    dynamic_array<FileEntryInfo> rows(kMemDynamicArray);
    // A trailing slash on the folder is accepted and not doubled in the rows. Seven items at the
    // top and dir/inner below make 8.
    ASSERT_TRUE(gFileSystem->Enumerate((folder.Path() + "/").c_str(), &rows, true, kEnumerateAll));
    ASSERT_EQ(8u, rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (std::string(rows[i].path) == folder / "dir")
        {
            ASSERT_LT(i + 1, rows.size());
            EXPECT_EQ(folder / "dir/inner", rows[i + 1].path);
            EXPECT_TRUE(rows[i].isDirectory);
        }
        EXPECT_FALSE(rows[i].isSymLink);
        // The character after the folder and its separator starts the top-level name. For
        // dir/inner that is the d of dir, which still agrees, since neither part is hidden.
        EXPECT_EQ(rows[i].path[folder.Path().size() + 1] == '.', rows[i].isHidden) << rows[i].path;
    }
    EXPECT_FALSE(gFileSystem->Enumerate((folder / "missing").c_str(), &rows, false, kEnumerateAll));
}

TEST(LocalFileSystem, EnumerationLeavesOutPathsThatDoNotFit)
{
    TempFolder folder;
    // A folder 980 bytes deep: a short name still fits a row, a name of 100 does not.
    std::string deep = folder.Path();
    // Builds the depth in steps, as a single name has a length limit. From a start of 40 bytes,
    // 201 at a time give 241, 442, 643 and 844; one more would pass 960. The last name then fills
    // up to 980 with 135 letters. For other starts up to 960 bytes it has between 19 and 219.
    while (deep.size() + 201 <= 960)
    {
        deep += "/" + std::string(200, 'n');
        ASSERT_EQ(0, mkdir(deep.c_str(), 0755));
    }
    deep += "/" + std::string(980 - deep.size() - 1, 'm');
    ASSERT_EQ(0, mkdir(deep.c_str(), 0755));
    ASSERT_EQ(980u, deep.size());
    // This path has 986 bytes and the next one 1081, on either side of the 1040 that the rows are
    // checked against.
    const std::string fits = deep + "/short";
    const std::string tooLong = deep + "/" + std::string(100, 'x');
    WriteFile(fits, "");
    ASSERT_EQ(0, mkdir(tooLong.c_str(), 0755));
    WriteFile(tooLong + "/inside", "");

    dynamic_array<FileEntryInfo> rows(kMemDynamicArray);
    ASSERT_TRUE(gFileSystem->Enumerate(folder.Path().c_str(), &rows, true, kEnumerateAll));
    bool sawShort = false;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_LT(std::strlen(rows[i].path), 1040u);
        EXPECT_EQ(std::string::npos, std::string(rows[i].path).find(std::string(100, 'x'))) << "skipped, not cut";
        sawShort = sawShort || fits == rows[i].path;
    }
    EXPECT_TRUE(sawShort);

    // A recursive delete still clears whatever it can list and reports the rest.
    EXPECT_FALSE(FileSystemEntry(folder.Path().c_str()).Delete(true));
    // The folder left out of the listing keeps its file, and a folder that is not empty cannot be
    // removed, so its parents stay too and the delete returns false. The short file was listed and
    // is gone.
    EXPECT_TRUE(Exists(tooLong + "/inside"));
    EXPECT_FALSE(Exists(fits));
}

TEST(LocalFileSystem, DeleteFilesFoldersAndLinks)
{
    TempFolder folder;
    ASSERT_EQ(0, mkdir((folder / "tree").c_str(), 0755));
    ASSERT_EQ(0, mkdir((folder / "tree/sub").c_str(), 0755));
    WriteFile(folder / "tree/sub/file", "x");
    ASSERT_EQ(0, mkdir((folder / "target").c_str(), 0755));
    WriteFile(folder / "target/kept", "x");
    ASSERT_EQ(0, symlink((folder / "target").c_str(), (folder / "link").c_str()));

    FileSystemEntry tree((folder / "tree").c_str());
    EXPECT_FALSE(tree.Delete(false));
    EXPECT_TRUE(Exists(folder / "tree/sub/file"));
    EXPECT_TRUE(tree.Delete(true));
    EXPECT_FALSE(Exists(folder / "tree"));

    FileSystemEntry link((folder / "link").c_str());
    EXPECT_TRUE(link.IsSymLink());
    // The folder check follows the link, so a link to a folder counts as both. A recursive delete
    // has to treat it as a link, or it would empty the target; here the link goes and target/kept
    // survives.
    EXPECT_TRUE(link.IsDir());
    EXPECT_TRUE(link.Delete(true));
    EXPECT_FALSE(Exists(folder / "link"));
    EXPECT_TRUE(Exists(folder / "target/kept"));

    FileSystemEntry missing((folder / "missing").c_str());
    EXPECT_FALSE(missing.Delete(false));
}

TEST(LocalFileSystem, ParentsAndNames)
{
    LocalFileSystemHandler& local = *gFileSystem->LocalFileSystem();
    struct Case
    {
        const char* path;
        bool found;
        // Not compared when found is false: the output must then keep its earlier text. An empty
        // parent with found set is a success, as for /a.
        const char* parent;
    };
    // Separators at the end are skipped before the last part is cut off, so /a/b/ gives /a and
    // a/b// gives a. A backslash separates as well.
    const Case cases[] = {
        { "/a/b/", true, "/a" }, { "/a", true, "" }, { "a", false, "" }, { "a\\b", true, "a" }, { "a/b//", true, "a" },
    };
    for (const Case& c : cases)
    {
        FileSystemEntry entry(c.path, local);
        std::string parent = "untouched";
        EXPECT_EQ(c.found, local.Parent(entry, parent)) << c.path;
        EXPECT_EQ(c.found ? std::string(c.parent) : std::string("untouched"), parent) << c.path;
    }
    FileEntryData raw;
    raw.CopyPath("x\\y.txt");
    EXPECT_STREQ("y.txt", local.Filename(raw));
    raw.CopyPath("plain");
    EXPECT_STREQ("plain", local.Filename(raw));

    FileSystemEntry child("/tmp/x");
    FileSystemEntry parent;
    EXPECT_TRUE(child.Parent(&parent));
    EXPECT_STREQ("/tmp", parent.Path());
}

TEST(LocalFileSystem, AbsolutePathsAndHome)
{
    ScopedEnv home("HOME", "/u");
    // Made after HOME is set, so the test does not depend on when the handler reads it.
    LocalFileSystemPosix local;
    const std::string previous = FileSystem::SetCurrentDirectory("/d");
    EXPECT_EQ("/u/x", local.ToAbsolute("~/x"));
    EXPECT_EQ("/d/x", local.ToAbsolute("x"));
    EXPECT_EQ("/x", local.ToAbsolute("/x"));
    EXPECT_EQ("/u", local.GetHomeDirectoryPath());
    FileSystem::SetCurrentDirectory(previous);

    // Without HOME the handler must find the folder by other means. The result depends on the
    // account running the test, so it is just checked for not being empty.
    ScopedEnv noHome("HOME", nullptr);
    LocalFileSystemPosix fromPasswordDatabase;
    EXPECT_FALSE(fromPasswordDatabase.GetHomeDirectoryPath().empty());
}

TEST(LocalFileSystem, AtomicMoveRecordsTheError)
{
    TempFolder folder;
    WriteFile(folder / "a", "A");
    FileSystemEntry from((folder / "a").c_str());
    FileSystemEntry to((folder / "b").c_str());
    EXPECT_TRUE(from.AtomicMove(to));
    EXPECT_EQ(kFileSystemErrorNone, from.lastError);
    EXPECT_EQ("A", ReadFile(folder / "b"));
    // The entry still names a, which the first move took away, so the same call now fails and
    // lastError goes from none to not found.
    EXPECT_FALSE(from.AtomicMove(to));
    EXPECT_EQ(kFileSystemErrorNotFound, from.lastError);
}

TEST(LocalFileSystem, PosixCopyTargetAndDefaults)
{
    TempFolder folder;
    LocalFileSystemPosix posix;
    std::string big(100000, 'b');
    // A different last byte in a large file catches a copy that stops early or repeats a block.
    big[99999] = 'e';
    WriteFile(folder / "big", big);
    WriteFile(folder / "empty", "");
    ASSERT_EQ(0, symlink("big", (folder / "link").c_str()));

    FileSystemEntry from((folder / "big").c_str(), posix);
    FileSystemEntry to((folder / "copy").c_str(), posix);
    EXPECT_TRUE(posix.Copy(from, to));
    EXPECT_EQ(big, ReadFile(folder / "copy"));
    FileSystemEntry empty((folder / "empty").c_str(), posix);
    // Copying over an existing file must also shorten it: 100000 bytes give way to 0.
    EXPECT_TRUE(posix.Copy(empty, to));
    EXPECT_EQ("", ReadFile(folder / "copy"));
    FileSystemEntry missing((folder / "missing").c_str(), posix);
    EXPECT_FALSE(posix.Copy(missing, to));

    // The link text, as stored in the link.
    FileSystemEntry link((folder / "link").c_str(), posix);
    FileSystemEntry target;
    EXPECT_TRUE(posix.Target(link, target));
    EXPECT_STREQ("big", target.Path());
    EXPECT_TRUE(posix.Target(from, target));
    EXPECT_EQ(folder / "big", target.Path());

    EXPECT_FALSE(posix.IsHidden(from));
    EXPECT_TRUE(posix.SetFlags(from, 16, 16));
    EXPECT_FALSE(posix.Touch(from));
    EXPECT_EQ(kFileSystemErrorNotSupported, from.lastError);
    EXPECT_TRUE(posix.MakeLocal(from, false));
    EXPECT_FALSE(posix.MakeLocal(from, true));
    EXPECT_TRUE(posix.MoveToTrash(to)); // the default: a recursive delete
    EXPECT_FALSE(Exists(folder / "copy"));
    // The failed Touch left its error in the entry; the handler's own last error is still 0 with
    // an empty message.
    EXPECT_TRUE(posix.LastErrorMessage().empty());
    EXPECT_EQ(0, posix.LastError());
}

TEST(LocalFileSystem, PosixUserFolders)
{
    TempFolder folder;
    ASSERT_EQ(0, mkdir((folder / ".config").c_str(), 0755));
    {
        ScopedEnv home("HOME", folder.Path().c_str());
        LocalFileSystemPosix posix;
        LogCapture log;
        EXPECT_EQ(folder / ".config/orvel3d", posix.GetUserConfigFolder());
        EXPECT_TRUE(log.HasConsoleText("Creating user config folder: " + (folder / ".config/orvel3d") + "\n"));
        struct stat info;
        ASSERT_EQ(0, stat((folder / ".config/orvel3d").c_str(), &info));
        EXPECT_EQ(0700u, info.st_mode & 0777);

        // Drops the first announcement, so the check below sees just what the second call prints.
        log.consoleLines.clear();
        EXPECT_EQ(folder / ".config/orvel3d", posix.GetUserAppDataFolder());
        EXPECT_TRUE(log.consoleLines.empty()); // exists now: nothing announced
        EXPECT_EQ(folder / ".config/orvel3d/Caches", posix.GetUserAppCacheFolder());
        EXPECT_TRUE(IsFolder(folder / ".config/orvel3d/Caches"));
    }
    {
        // One level only: without ".config" the folder is announced but not made.
        TempFolder bare;
        ScopedEnv home("HOME", bare.Path().c_str());
        LocalFileSystemPosix posix;
        LogCapture log;
        // The path is returned even though the folder could not be made, so getting one does not
        // prove that it exists.
        EXPECT_EQ(bare / ".config/orvel3d", posix.GetUserConfigFolder());
        EXPECT_FALSE(Exists(bare / ".config"));
    }
    // An unset and an empty HOME both give no folder at all, not a path starting at the root. The
    // cast gives the two list items one type, which the braced list needs.
    for (const char* value : { (const char*)nullptr, "" })
    {
        ScopedEnv home("HOME", value);
        LocalFileSystemPosix posix;
        EXPECT_EQ("", posix.GetUserConfigFolder());
        EXPECT_EQ("", posix.GetUserAppCacheFolder());
    }

    FileSystem::SetApplicationPath("/apps/Game/Player");
    LocalFileSystemPosix posix;
    EXPECT_EQ("/apps/Game/Player", posix.GetApplicationPath());
    EXPECT_EQ("/apps/Game", posix.GetApplicationFolder());
    EXPECT_EQ("/apps/Game/Data", posix.GetApplicationContentsPath());
    EXPECT_EQ("/apps/Game/Data/Managed", posix.GetApplicationManagedPath());
    // Held for the whole process, so it is cleared for the tests that follow.
    FileSystem::SetApplicationPath("");
}
