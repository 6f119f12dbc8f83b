/*
 * Keeps downloaded bundles on disk in named cache folders: works out entry names, indexes entries
 * by last use, expires and evicts them, and reads and writes the small text files that hold their
 * times. ReadCacheIndex names a Cache and settles its expiration, then a thread fills the index
 * through AddToCache; the cache's mutex guards the entry list and the loaded set, while the byte
 * count and ready flag are atomics. CachingManager owns the current cache, which its constructor
 * sets up through Reset. GlobalCachingManager owns separate Cache objects for the folders under
 * the root, so the current folder can have two objects that meet only on disk.
 */
#include "Runtime/Files/AssetBundles/CachingManager.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Application/ApplicationPaths.h"
#include "Runtime/Core/Hash/GenerateHash.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// The same file name serves caches and entries with different layouts. An entry's file begins with
// -1 and a cache's with its expiration time, so ReadInfoFile refuses a first number that is not
// negative.
const char kCacheInfoFileName[] = "__info";
const char kCacheTempFolderName[] = "Temp";
/// Folders nested deeper than this below an entry are not counted.
const int kCacheMaxFolderDepth = 32;

/// The lines of a text file, empty lines dropped; false when the file does not
/// open or a read fails (a folder by that name opens but cannot be read).
/// Opened and read to its end without asking first whether it exists or how
/// long it is: an entry's info file is read on every load of the entry, and
/// each question is a look-up of the whole path in the kernel.
bool ReadCacheTextLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    FileAccessor file;
    if (!file.Open(path.c_str(), kReadPermission, 0))
        return false;
    std::string text;
    char chunk[4096];
    for (;;)
    {
        uint64_t got = 0;
        file.Read(sizeof(chunk), chunk, &got);
        if (file.GetEntry().lastError != kFileSystemErrorNone)
        {
            file.Close();
            return false;
        }
        // A read shorter than the buffer marks the end of the file. A file of exactly 4096 bytes
        // therefore takes a second read, which gets 0 bytes and ends the loop.
        text.append(chunk, (size_t)got);
        if (got < sizeof(chunk))
            break;
    }
    file.Close();
    size_t start = 0;
    const size_t length = text.size();
    const char* bytes = text.c_str();
    // The loop runs one step past the last byte so that a final line without a line break is kept
    // too: "a\n\nb" gives "a" and "b". Callers' line numbers thus count non-empty lines only.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || bytes[i] == '\n')
        {
            if (i > start)
                lines.push_back(std::string(bytes + start, i - start));
            start = i + 1;
        }
    }
    return true;
}

/// The decimal at the start of the text as a signed 32-bit value (0 when there is none).
int32_t ParseCacheInt32(const std::string& text)
{
    // A number beyond 32 bits keeps its low 32 bits instead of being clamped: "4294967295" gives
    // -1. Callers that need a count or a version must therefore test for negative values.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
}

/// Writes the text as the whole file, flags 2 and 8 set once it is open.
/// An existing file is overwritten in place and cut to the text's length
/// instead of being emptied first: a file emptied and written again is
/// flushed to the disk on close, and an entry's info file is rewritten on
/// every load of the entry.
size_t WriteCacheTextFile(const std::string& path, const std::string& text)
{
    File file;
    if (!file.Open(path, kReadWritePermission))
        return 0;
    SetFileFlags(path, 10, 10);
    const uint64_t oldLength = file.GetFileLength();
    bool written = file.Write(0, text.data(), text.size());
    // Without the cut, a shorter text would leave the tail of the old one behind: 45 bytes written
    // over 60 would keep 15 old bytes, which would read back as extra lines.
    if (written && oldLength > text.size())
        written = file.SetFileLength(text.size());
    const bool closed = file.Close();
    // A failed close counts as a failed write. An empty text also returns 0, so callers that take
    // 0 as failure must pass some text.
    return written && closed ? text.size() : 0;
}

// Adds up file lengths depth first. The entry folder itself has depth 0, so folders down to depth
// 32 are counted and one at depth 33 adds 0. The limit bounds the recursion however deep the tree
// is.
int64_t CacheFolderSize(const std::string& path, int depth)
{
    FileSystemEntry entry(path.c_str());
    if (depth > kCacheMaxFolderDepth || entry.IsSymLink() || !entry.IsDir())
        return 0;
    std::set<std::string> items;
    GetFolderContentsAtPath(path, kEnumerateAll, items);
    int64_t size = 0;
    for (const std::string& item : items)
    {
        FileSystemEntry child(item.c_str());
        if (child.IsSymLink())
            continue;
        if (child.IsDir())
            size += CacheFolderSize(item, depth + 1);
        else
            size += static_cast<int64_t>(GetFileLength(item));
    }
    return size;
}

// A link to a folder is refused, so the callers here neither index, clear nor write an info file
// through a link placed under the caching root.
bool IsPlainFolder(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return !entry.IsSymLink() && entry.IsDir();
}
}

std::string GetPlatformCachePath()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    return AppendPathName(home, "Library/Caches");
}

std::string GetCachingManagerPath(const std::string& name, bool create)
{
    const std::string root = GetPlatformCachePath();
    // Only a caller that does not create gets the root for an empty name. Code that deletes the
    // returned path must refuse an empty name first, as CachingManager::CleanCache does.
    if (name.empty() && !create)
        return root;
    const std::string path = root.empty() ? name : AppendPathName(root, name);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

int64_t GetFolderSizeRecursive(const std::string& path)
{
    return CacheFolderSize(path, 0);
}

bool IsSafeCacheName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound includes the position just past the end, so a trailing slash yields a last empty
    // component: "a/b/" is read as "a", "b" and "" and is refused, while "a/b" passes.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string component = name.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Both slashes separate components, and the kept ones are joined again with "/": "/../a\\b//c",
// with one backslash in the text, gives "a/b/c". The result either passes IsSafeCacheName or is
// empty, when no component was worth keeping; an empty name then makes GetFolder and the info file
// writer refuse.
std::string MakeSafeCacheName(const std::string& name)
{
    std::string safe;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string component = name.substr(start, end - start);
        if (!component.empty() && component != "." && component != "..")
        {
            if (!safe.empty())
                safe += '/';
            safe += component;
        }
        start = end + 1;
    }
    return safe;
}

// ---------------------------------------------------------------------------
// Cache

Cache::Cache()
    : m_ExpirationTime(2147483647)
    , m_BytesUsed(0)
    , m_MaximumDiskSpace(0)
    , m_ExpirationDelay(kMaxExpirationDelay)
    , m_ThreadStarted(false)
    , m_Ready(false)
{
}

Cache::~Cache()
{
    // The index thread tests this flag before each folder, so setting it ends the listing early.
    // The join must follow before any member goes away, because the thread works on this object.
    m_Ready.store(true);
    StopIndexThread();
}

void Cache::StopIndexThread()
{
    if (m_ThreadStarted)
    {
        // The caller must not hold m_Mutex here: the thread takes it in AddToCache and once more
        // before it ends, so joining under the lock would wait forever. The wait can last as long
        // as the sizing of one folder.
        m_Thread.WaitForExit(true);
        m_ThreadStarted = false;
    }
}

std::string Cache::URLToPath(const std::string& url, const Hash128& hash)
{
    // The folders of the URL and its query take no part in the name: "dir/ui.bundle?v=2" counts as
    // "ui.bundle". Two downloads with the same file name and the same hash therefore share one
    // entry, and the hash is what tells versions apart.
    std::string name = GetLastPathNameComponent(url);
    const size_t query = name.find('?');
    if (query != std::string::npos)
        name.resize(query);
    if (hash.hashData.u64[0] != 0 || hash.hashData.u64[1] != 0)
        name += Hash128ToString(hash);
    return GenerateHash(name.data(), name.size());
}

std::string Cache::GetFolder(const std::string& name, bool create) const
{
    // Both names are checked because both become part of a path. Before ReadCacheIndex has named
    // the cache, m_Name is empty and every request gets an empty path.
    if (!IsSafeCacheName(m_Name) || !IsSafeCacheName(name))
        return std::string();
    const std::string folder = GetCachingManagerPath(m_Name, false);
    const std::string path = folder.empty() ? name : AppendPathName(folder, name);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

bool Cache::ReadCacheIndex(const std::string& name, bool threaded)
{
    // The previous thread reads m_Name and fills the entry list, so it has to be gone before
    // either is replaced.
    StopIndexThread();
    m_Name = name;
    // A cache without a readable info file counts as just used and expires one full delay from
    // now. ReadCacheIndices relies on this to keep folders under the root that carry no info file
    // of this kind.
    m_ExpirationTime = CachingManager::GenerateTimeStamp() + m_ExpirationDelay;
    int64_t expiration = 0, oldest = 0;
    if (IsSafeCacheName(m_Name) && ReadCacheInfoFile(GetCachingManagerPath(m_Name, false), &expiration, &oldest))
        m_ExpirationTime = expiration;
    if (!threaded)
    {
        m_Ready.store(true);
        return true;
    }
    // This must be cleared before the thread starts, because the thread takes a set flag as the
    // order to stop. SetCurrentCache reads unthreaded first, which leaves the flag set; without
    // this line the following threaded read would list nothing.
    m_Ready.store(false);
    {
        Mutex::AutoLock lock(m_Mutex);
        m_BytesUsed.store(0);
        m_Entries.clear();
    }
    m_Thread.SetName("ReadCacheIndex");
    m_Thread.Run(&Cache::ReadCacheIndexThreaded, this, 0, -1);
    m_ThreadStarted = true;
    return true;
}

void* Cache::ReadCacheIndexThreaded(void* userData)
{
    Cache& cache = *static_cast<Cache*>(userData);
    {
        // The folder list is gone before the cache is marked ready: whoever waits for that finds
        // this thread holding no memory of its own.
        std::set<std::string> items;
        if (IsSafeCacheName(cache.m_Name))
        {
            const std::string folder = GetCachingManagerPath(cache.m_Name, false);
            if (IsPlainFolder(folder))
                GetFolderContentsAtPath(folder, kEnumerateAll, items);
        }
        for (const std::string& item : items)
        {
            if (cache.m_Ready.load() || cache.m_Thread.IsQuitSignaled())
                break;
            // Plain files in the cache folder, its own info file among them, are passed over here.
            // The size is worked out before AddToCache takes the lock, so a large folder does not
            // hold up other callers.
            if (IsPlainFolder(item))
                cache.AddToCache(item, GetFolderSizeRecursive(item));
        }
    }
    // The info file is written again because the oldest entry is known only now; the expiration
    // stays as it was. The ready flag is set last and under the lock, so a caller that sees it and
    // then takes the mutex finds the listing ended.
    Mutex::AutoLock lock(cache.m_Mutex);
    cache.WriteCacheInfoFileLocked(false);
    cache.m_Ready.store(true);
    return nullptr;
}

void Cache::AddToCache(const std::string& path, int64_t size)
{
    int64_t timeStamp = 0;
    if (!CachingManager::ReadInfoFile(path, &timeStamp, nullptr))
        timeStamp = 0;
    // With the default delay of 12960000 seconds and a clock at 1700000000, stamps below
    // 1687040000 are expired. A stamp of 0 stands for an unreadable info file: such an entry is
    // not deleted here, but it sorts first and so is the first candidate for eviction.
    if (timeStamp > 0 && timeStamp < CachingManager::GenerateTimeStamp() - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(path);
        return;
    }
    Mutex::AutoLock lock(m_Mutex);
    // A folder indexed again (a replaced entry, or one the index thread also
    // found) keeps one record, so its bytes count once.
    for (Entries::iterator it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->path == path)
        {
            m_BytesUsed.store(m_BytesUsed.load() - it->size);
            m_Entries.erase(it);
            break;
        }
    }
    m_BytesUsed.store(m_BytesUsed.load() + size);
    CachedFile entry;
    entry.path = path;
    entry.size = size;
    entry.timeStamp = timeStamp;
    m_Entries.insert(entry);
}

void Cache::UpdateTimestamp(const std::string& path, int64_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    for (Entries::iterator it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->path == path)
        {
            // The set is ordered by time stamp and its elements are constant, so the entry is
            // copied out, erased and inserted again to land in its new place. A path that is not
            // indexed changes nothing.
            CachedFile entry = *it;
            m_Entries.erase(it);
            entry.timeStamp = time;
            m_Entries.insert(entry);
            return;
        }
    }
}

// Walks from the oldest stamp and stops as soon as the request fits. With a maximum of 100, 90
// used and 30 asked, evicting entries of 15 and then 10 bytes leaves 35 free and ends the walk.
bool Cache::FreeSpace(int64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    Entries::iterator it = m_Entries.begin();
    while (m_MaximumDiskSpace - m_BytesUsed.load() < bytes && it != m_Entries.end())
    {
        FileSystemEntry folder(it->path.c_str());
        const bool passOver = !folder.Exists() || IsFileOrDirectoryInUse(it->path) || m_Loaded.count(it->path) != 0;
        if (!passOver && DeleteFileOrDirectory(it->path))
        {
            // The size has to be taken from the entry before the erase, which ends the iterator;
            // erase then hands back the next entry.
            m_BytesUsed.store(m_BytesUsed.load() - it->size);
            it = m_Entries.erase(it);
        }
        else
            ++it;
    }
    // Tested again because the walk may have run out of entries. A request larger than the maximum
    // evicts all it can and still gets false, and what was deleted stays deleted.
    return m_MaximumDiskSpace - m_BytesUsed.load() >= bytes;
}

bool Cache::CleanCache()
{
    // The thread is joined before the lock is taken, since it needs that lock to finish. A cache
    // that is ready has no listing left to stop.
    if (!m_Ready.load())
        StopIndexThread();
    Mutex::AutoLock lock(m_Mutex);
    // This cache may belong to the index that the cleaning (or the caching
    // manager's first start-up) drops: the index holds it back.
    GlobalCachingManager& index = GetGlobalCachingManager();
    index.SetCleaningCache(this);
    const bool cleaned = GetCachingManager().CleanCache(m_Name);
    // Cleared before the early return, so on both outcomes. Left set, the next Dispose would hold
    // this cache back again instead of deleting it.
    index.SetCleaningCache(nullptr);
    if (!cleaned)
        return false;
    m_BytesUsed.store(0);
    m_Entries.clear();
    return true;
}

void Cache::SetExpirationDelay(int seconds)
{
    m_ExpirationDelay = seconds;
    if (seconds > kMaxExpirationDelay)
    {
        ErrorString(Format("Cache expiration may not be higher then %d", kMaxExpirationDelay));
        m_ExpirationDelay = kMaxExpirationDelay;
    }
    // Only the resulting expiration time is stored, not the delay, so the refresh is what makes a
    // new delay count on disk.
    WriteCacheInfoFile(true);
}

bool Cache::WriteCacheInfoFile(bool refreshExpiration)
{
    Mutex::AutoLock lock(m_Mutex);
    return WriteCacheInfoFileLocked(refreshExpiration);
}

// The caller holds m_Mutex, as the entry list is read here. The lines are the expiration time, a 1
// that ReadCacheInfoFile checks, and the stamp of the oldest entry, which is the first in the set,
// or 0 without entries. No folder is created for the file.
bool Cache::WriteCacheInfoFileLocked(bool refreshExpiration)
{
    if (!IsSafeCacheName(m_Name))
        return false;
    const std::string folder = GetCachingManagerPath(m_Name, false);
    if (!IsPlainFolder(folder))
        return false;
    if (refreshExpiration)
        m_ExpirationTime = CachingManager::GenerateTimeStamp() + m_ExpirationDelay;
    const int64_t oldest = m_Entries.empty() ? 0 : m_Entries.begin()->timeStamp;
    const std::string text = Format("%llu\n%d\n%llu\n", (unsigned long long)m_ExpirationTime, 1, (unsigned long long)oldest);
    return WriteCacheTextFile(AppendPathName(folder, kCacheInfoFileName), text) != 0;
}

bool Cache::ReadCacheInfoFile(const std::string& folder, int64_t* expiration, int64_t* oldest)
{
    std::vector<std::string> lines;
    if (!ReadCacheTextLines(AppendPathName(folder, kCacheInfoFileName), lines) || lines.empty())
        return false;
    // The expiration is stored before the other lines are checked, so it may be set even when the
    // answer is false; callers use it only on true. A file of a single line is accepted and leaves
    // oldest untouched.
    if (expiration != nullptr)
        *expiration = ParseCacheInt32(lines[0]);
    if (lines.size() == 1)
        return true;
    if (ParseCacheInt32(lines[1]) < 1 || lines.size() < 3)
        return false;
    if (oldest != nullptr)
        *oldest = std::strtoll(lines[2].c_str(), nullptr, 10);
    return true;
}

void Cache::DidLoadAssetBundle(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    // FreeSpace compares this text with the entry's path, so it must be spelled exactly as the
    // index has it, as GetFolder gives it.
    m_Loaded.insert(path);
}

void Cache::DidUnloadAssetBundle(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Loaded.erase(path);
}

std::vector<Cache::CachedFile> Cache::GetEntries() const
{
    // The copy is made under the lock, so the caller can walk it while the index thread is still
    // adding entries.
    Mutex::AutoLock lock(m_Mutex);
    return std::vector<CachedFile>(m_Entries.begin(), m_Entries.end());
}

// ---------------------------------------------------------------------------
// CachingManager

namespace
{
/// The manager once made (it lives until the process ends).
CachingManager* gMadeCachingManager = nullptr;
// Exchanged by the first manager made, so the exit handler is registered once however many
// managers a process makes.
std::atomic<bool> gJoinedAtExit(false);
}

// The pointer is stored before Reset because Reset starts an index thread, which the exit handler
// must be able to find and join.
CachingManager::CachingManager() : m_CurrentCache(nullptr), m_Enabled(false), m_CompressionEnabled(true)
{
    gMadeCachingManager = this;
    // A program that never stops the manager (a test program, a fuzz replay)
    // still joins its index threads as it exits.
    if (!gJoinedAtExit.exchange(true))
        std::atexit(&StopCachingManagerThreads);
    Reset();
}

CachingManager::~CachingManager()
{
    Dispose();
    // Compared first, so that destroying one manager does not hide another made after it.
    if (gMadeCachingManager == this)
        gMadeCachingManager = nullptr;
}

void CachingManager::StopIndexThreads()
{
    // Disposed, the manager has no current cache.
    if (m_CurrentCache != nullptr)
        m_CurrentCache->StopIndexThread();
    GetGlobalCachingManager().StopIndexThreads();
}

void StopCachingManagerThreads()
{
    if (gMadeCachingManager != nullptr)
        gMadeCachingManager->StopIndexThreads();
}

void CachingManager::Reset()
{
    Dispose();
    // A player without a bundle identifier keeps its cache under its company and product names.
    std::string name = MakeSafeCacheName(GetDefaultApplicationIdentifierForCache());
    if (name.empty())
        name = MakeSafeCacheName(GetDefaultApplicationIdentifierForCacheForVersion(kPathVersion0));
    // This has to come before the expired caches are swept: it moves the expiration of the
    // application's own existing cache forward, and otherwise the sweep could delete that cache
    // after a long pause.
    SetCurrentCache(name, INT64_MAX);
    // The list is read only for its side effect, the deletion of expired cache folders.
    // Unthreaded, these objects list no entries and can be dropped at once.
    std::vector<Cache*> scratch;
    GlobalCachingManager::ReadCacheIndices(scratch, false);
    for (Cache* cache : scratch)
        ORVEL_DELETE(cache, kMemFile);
    ClearTempFolder();
    m_Enabled = true;
    m_CompressionEnabled = true;
}

// Afterwards there is no current cache, and the methods that go through it do not test for that.
// SetCurrentCache must run before the manager is used again.
void CachingManager::Dispose()
{
    GetGlobalCachingManager().Dispose();
    if (m_CurrentCache != nullptr)
    {
        ORVEL_DELETE(m_CurrentCache, kMemFile);
        m_CurrentCache = nullptr;
    }
}

void CachingManager::SetCurrentCache(const std::string& name, int64_t maximumDiskSpace)
{
    if (m_CurrentCache != nullptr)
    {
        ORVEL_DELETE(m_CurrentCache, kMemFile);
        m_CurrentCache = nullptr;
    }
    Cache* cache = ORVEL_NEW(Cache, kMemFile)();
    m_CurrentCache = cache;
    const std::string safe = MakeSafeCacheName(name);
    // The first read only names the cache, which the info file writer needs. An existing folder
    // then gets a fresh expiration, with 0 as the oldest stamp for now, and the threaded read
    // picks that expiration up, lists the entries and writes the true oldest stamp. A folder that
    // does not exist yet is not created.
    cache->ReadCacheIndex(safe, false);
    if (IsPlainFolder(GetCachingManagerPath(safe, false)))
        cache->WriteCacheInfoFile(true);
    cache->SetMaximumDiskSpaceAvailable(maximumDiskSpace);
    cache->ReadCacheIndex(safe, true);
}

bool CachingManager::IsCached(const std::string& url, const Hash128& hash)
{
    const std::string folder = m_CurrentCache->GetFolder(Cache::URLToPath(url, hash), false);
    if (folder.empty())
        return false;
    // The list itself is not used; asking for it makes ReadInfoFile check the file names as well.
    // The named files are not looked up on disk.
    std::vector<std::string> files;
    return ReadInfoFile(folder, nullptr, &files);
}

bool CachingManager::MarkAsUsed(const std::string& url, const Hash128& hash)
{
    const std::string folder = m_CurrentCache->GetFolder(Cache::URLToPath(url, hash), false);
    if (folder.empty())
        return false;
    std::vector<std::string> files;
    if (!ReadInfoFile(folder, nullptr, &files))
        return false;
    // One time goes to both the disk and the index so that their orders agree. An entry the index
    // thread has not reached yet is missing from the index, and gets its time from the info file
    // when it is added.
    const int64_t now = GenerateTimeStamp();
    WriteInfoFile(folder, files, now);
    m_CurrentCache->UpdateTimestamp(folder, now);
    return true;
}

bool CachingManager::ReadInfoFile(const std::string& folder, int64_t* timestamp, std::vector<std::string>* files)
{
    std::vector<std::string> lines;
    if (!ReadCacheTextLines(AppendPathName(folder, kCacheInfoFileName), lines) || lines.empty())
        return false;
    if (ParseCacheInt32(lines[0]) >= 0 || lines.size() < 3)
        return false;
    if (timestamp != nullptr)
        *timestamp = ParseCacheInt32(lines[1]);
    if (files == nullptr)
        return true;
    const int32_t count = ParseCacheInt32(lines[2]);
    // The count is checked against the lines there are before the list is made.
    if (count < 0 || lines.size() < 4 || static_cast<size_t>(count) > lines.size() - 3)
        return false;
    files->assign(static_cast<size_t>(count), std::string());
    for (int32_t i = 0; i < count; ++i)
        (*files)[i] = lines[3 + i];
    return true;
}

size_t CachingManager::WriteInfoFile(const std::string& folder, const std::vector<std::string>& files)
{
    return WriteInfoFile(folder, files, GenerateTimeStamp());
}

// Two files "a" and "b" at 1700000000 give the lines -1, 1700000000, 2, a and b. An empty name, or
// one holding a line break, would not read back as one line and would upset the count.
size_t CachingManager::WriteInfoFile(const std::string& folder, const std::vector<std::string>& files, int64_t timestamp)
{
    std::string text = Format("-1\n%d\n%d\n", static_cast<int32_t>(timestamp), static_cast<int>(files.size()));
    for (const std::string& file : files)
        text += file + "\n";
    return WriteCacheTextFile(AppendPathName(folder, kCacheInfoFileName), text);
}

bool CachingManager::CleanCache(const std::string& name)
{
    // This also refuses the empty name, for which GetCachingManagerPath would return the caching
    // root and the deletion below would take every cache.
    if (!IsSafeCacheName(name))
        return false;
    const std::string folder = GetCachingManagerPath(name, false);
    if (IsFileOrDirectoryInUse(folder))
        return false;
    // Deleting the indexed caches joins their threads, which might still be reading or writing in
    // this folder. References got from GetCacheIndices are invalid from here on.
    GetGlobalCachingManager().Dispose();
    return DeleteFileOrDirectory(folder);
}

std::string CachingManager::GetTempFolder()
{
    const std::string temp = GetCachingManagerPath(kCacheTempFolderName, true);
    if (temp.empty())
    {
        ErrorString("Failed to get Caching Temp directory!");
        return std::string();
    }
    const std::string folder = CreateUniqueTempDirectory(temp + "/", 100);
    // The closing slash lets callers append a file name directly. A failure has to stay empty,
    // since adding the slash would turn it into the root of the file system.
    return folder.empty() ? folder : folder + "/";
}

bool CachingManager::MoveTempFolder(const std::string& from, const std::string& to)
{
    FileSystemEntry target(to.c_str());
    // An existing entry is never merged with or replaced, so the caller has to remove an old one
    // first. A link is refused whatever it points to.
    if (target.Exists() || target.IsSymLink())
    {
        ErrorString(Format("Unable to move cache folder '%s' to '%s': destination exists", from.c_str(), to.c_str()));
        return false;
    }
    FileSystemEntry source(from.c_str());
    if (source.Move(target, kCopyMoveNone))
    {
        SetFileFlags(to, 1, 0);
        return true;
    }
    ErrorString(Format("Unable to move cache folder '%s' to '%s': error code - %d", from.c_str(), to.c_str(),
                       static_cast<int>(source.lastError)));
    return false;
}

void CachingManager::ClearTempFolder()
{
    const std::string temp = GetCachingManagerPath(kCacheTempFolderName, false);
    if (temp.empty() || !IsPlainFolder(temp))
        return;
    std::set<std::string> items;
    GetFolderContentsAtPath(temp, kEnumerateAll, items);
    for (const std::string& item : items)
    {
        // A "__lock" file alone does not keep a folder: it must also be in use, so one left by a
        // download that ended early is deleted.
        if (IsFileCreated(AppendPathName(item, "__lock")) && IsFileOrDirectoryInUse(item))
            continue;
        DeleteFileOrDirectory(item);
    }
}

int64_t CachingManager::GenerateTimeStamp()
{
    return static_cast<int64_t>(std::time(nullptr));
}

int64_t CachingManager::GetCachingDiskSpaceFree() const
{
    // Lowering the maximum evicts nothing by itself, so more can be used than is allowed: a
    // maximum of 100 with 130 used gives 0 instead of -30.
    const int64_t free = m_CurrentCache->GetMaximumDiskSpace() - m_CurrentCache->GetBytesUsed();
    return free > 0 ? free : 0;
}

// ---------------------------------------------------------------------------
// GlobalCachingManager

void GlobalCachingManager::ReadCacheIndices(std::vector<Cache*>& caches, bool threaded)
{
    caches.clear();
    const std::string root = GetPlatformCachePath();
    if (root.empty() || !IsPlainFolder(root))
        return;
    std::set<std::string> items;
    GetFolderContentsAtPath(root, kEnumerateAll, items);
    for (const std::string& item : items)
    {
        const std::string name = GetLastPathNameComponent(item);
        if (name == kCacheTempFolderName || !IsPlainFolder(item) || !IsSafeCacheName(name))
            continue;
        Cache* cache = ORVEL_NEW(Cache, kMemFile)();
        cache->ReadCacheIndex(name, threaded);
        // ReadCacheIndex settles the expiration on this thread before it starts the index thread,
        // which does not change it, so it can be read here without waiting or locking. The caller
        // owns the caches that are put in the list.
        if (cache->GetExpirationTime() >= CachingManager::GenerateTimeStamp())
            caches.push_back(cache);
        else
        {
            // The object goes first because its destructor joins the index thread, which could
            // otherwise write into the folder while it is being deleted.
            ORVEL_DELETE(cache, kMemFile);
            DeleteFileOrDirectory(item);
        }
    }
}

std::vector<Cache*>& GlobalCachingManager::GetCacheIndices()
{
    // Built on the first request and again after a Dispose. The reference and the caches in it
    // last only until the next Dispose.
    if (m_Caches == nullptr)
    {
        m_Caches = ORVEL_NEW(std::vector<Cache*>, kMemFile)();
        ReadCacheIndices(*m_Caches, true);
    }
    return *m_Caches;
}

void GlobalCachingManager::StopIndexThreads()
{
    if (m_Caches != nullptr)
        for (Cache* cache : *m_Caches)
            cache->StopIndexThread();
    for (Cache* cache : m_Retired)
        cache->StopIndexThread();
}

void GlobalCachingManager::Dispose()
{
    std::vector<Cache*> dropped;
    // The old held-back caches are moved out first so that the loop can fill m_Retired anew. With
    // A and B indexed and B cleaning, A is deleted and B is held; a Dispose after the cleaning
    // deletes B.
    dropped.swap(m_Retired);
    if (m_Caches != nullptr)
    {
        dropped.insert(dropped.end(), m_Caches->begin(), m_Caches->end());
        ORVEL_DELETE(m_Caches, kMemFile);
        m_Caches = nullptr;
    }
    for (Cache* cache : dropped)
    {
        if (cache == m_Cleaning)
            m_Retired.push_back(cache);
        else
            ORVEL_DELETE(cache, kMemFile);
    }
}

void GlobalCachingManager::ClearAllExpiredCaches()
{
    std::vector<Cache*> scratch;
    ReadCacheIndices(scratch, false);
    for (Cache* cache : scratch)
        ORVEL_DELETE(cache, kMemFile);
}

namespace
{
/// The one manager of its kind, made on first use under a lock of its own:
/// the bundle conversion asks for the caching manager from a job worker, and
/// the cache index thread for the global one, maybe while the main thread asks
/// for the first time; each caller must get the same manager. Never
/// destroyed: both live until the process ends.
template<class Manager>
Manager& TheManagerMadeOnce()
{
    // Each manager type has its own pointer and lock, so the CachingManager constructor can ask
    // for the global manager while its own lock is held. It must not ask for the caching manager,
    // whose pointer is not stored until the constructor returns.
    static std::atomic<Manager*> s_Manager(nullptr);
    // Held by pointer, so no static destructor ends the lock while a thread may still ask for a
    // manager during exit.
    static Mutex* s_Creation = new Mutex();
    Manager* manager = s_Manager.load(std::memory_order_acquire);
    if (manager != nullptr)
        return *manager;
    Mutex::AutoLock lock(*s_Creation);
    // Looked at again under the lock, because another thread may have made the manager while this
    // one waited. The release store pairs with the acquire load above, so a caller that skips the
    // lock sees a fully built manager.
    manager = s_Manager.load(std::memory_order_acquire);
    if (manager == nullptr)
    {
        manager = ORVEL_NEW(Manager, kMemFile)();
        s_Manager.store(manager, std::memory_order_release);
    }
    return *manager;
}
}

CachingManager& GetCachingManager()
{
    return TheManagerMadeOnce<CachingManager>();
}

GlobalCachingManager& GetGlobalCachingManager()
{
    return TheManagerMadeOnce<GlobalCachingManager>();
}
