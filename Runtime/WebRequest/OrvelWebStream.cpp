/*
 * Feeds an arriving download into a streamed asset bundle load and keeps unfinished streams in one
 * linked list that is walked once a frame. The downloading side pushes bytes through
 * FeedDownloadData, which raises m_Finished with the last piece; UpdateProgress then turns that
 * into m_Ready and takes the stream off the list, after which GetAssetBundleInstanceId trades the
 * load operation for the bundle's id. Links and reference counts change under one mutex, while the
 * state flags are atomics that pass between threads. InitializeOrvelWebStreams has to run before a
 * stream is constructed, or that stream is not listed.
 */
#include "Runtime/WebRequest/OrvelWebStream.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/WebRequest/WWW.h"

namespace
{
struct StreamList
{
    OrvelWebStream* first = nullptr;
    OrvelWebStream* last = nullptr;
};

// Created on first use and never deleted, so a stream released while statics are being destroyed
// still finds it. UpdateAllOrvelWebStreams and CleanupOrvelWebStreams hold it while calling
// methods that lock it again, so it has to be a mutex that one thread can lock twice.
Mutex& StreamsMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

StreamList* gStreamList = nullptr;
// The streams in gStreamList, changed under the streams' lock: the per-frame
// update reads it first and takes the lock only when a stream is listed.
std::atomic<size_t> gListedStreams{0};
OrvelWebStream* gCurrentStream = nullptr;

RegisterRuntimeInitializeAndCleanup s_OrvelWebStreamCallbacks(&InitializeOrvelWebStreams, &CleanupOrvelWebStreams, 0);
}

// The reference count starts at 0, so the creator must call Retain itself. Without a global list
// the stream still takes data, but the per-frame update does not reach it: only a direct
// UpdateProgress or WaitForThreadDecompression makes it ready.
OrvelWebStream::OrvelWebStream(const std::string& url, const Hash128& version, uint32_t crc, bool cached)
    : m_Previous(nullptr)
    , m_Next(nullptr)
    , m_Listed(false)
    , m_RefCount(0)
    , m_BytesFed(0)
    , m_Ready(false)
    , m_Finished(false)
    , m_Failed(false)
    , m_Cached(false)
    , m_Download(nullptr)
    , m_LoadOperation(nullptr)
    , m_AssetBundleInstanceID(0)
{
    m_LoadOperation = ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)(url);
    // A cached download is stored as the entry of its URL and version.
    if (cached)
        m_LoadOperation->SetCachePath(Cache::URLToPath(url, version));
    m_LoadOperation->SetExpectedCRC(crc);
    m_LoadOperation->SetThreadedConversion(true);

    Mutex::AutoLock lock(StreamsMutex());
    if (gStreamList != nullptr)
    {
        m_Previous = gStreamList->last;
        if (gStreamList->last != nullptr)
            gStreamList->last->m_Next = this;
        else
            gStreamList->first = this;
        gStreamList->last = this;
        m_Listed = true;
        gListedStreams.fetch_add(1, std::memory_order_release);
    }
}

OrvelWebStream::~OrvelWebStream() {}

void OrvelWebStream::Unlink()
{
    // A finished stream is unlinked by UpdateProgress and again by its last Release; m_Listed
    // turns the second call into nothing, so gListedStreams drops just once.
    if (!m_Listed)
        return;
    if (gStreamList != nullptr)
    {
        // With A, B and C listed, unlinking B joins A to C, and unlinking A makes B the first.
        if (m_Previous != nullptr)
            m_Previous->m_Next = m_Next;
        else
            gStreamList->first = m_Next;
        if (m_Next != nullptr)
            m_Next->m_Previous = m_Previous;
        else
            gStreamList->last = m_Previous;
    }
    m_Previous = nullptr;
    m_Next = nullptr;
    m_Listed = false;
    gListedStreams.fetch_sub(1, std::memory_order_relaxed);
}

void OrvelWebStream::Retain()
{
    Mutex::AutoLock lock(StreamsMutex());
    ++m_RefCount;
}

int OrvelWebStream::GetRefCount() const
{
    Mutex::AutoLock lock(StreamsMutex());
    return m_RefCount;
}

void OrvelWebStream::Release()
{
    {
        Mutex::AutoLock lock(StreamsMutex());
        // This is the count before the decrement: 2 leaves one holder and returns, 1 goes on to
        // free the stream, and so does 0, a stream that was not retained.
        const int32_t count = m_RefCount--;
        if (count >= 2)
            return;
        Unlink();
    }
    if (m_LoadOperation != nullptr)
    {
        m_LoadOperation->Release();
        m_LoadOperation->Release();
        m_LoadOperation = nullptr;
    }
    if (m_Download != nullptr)
    {
        m_Download->Release();
        m_Download = nullptr;
    }
    // The current stream pointer holds no reference, so it must not outlive the object.
    if (gCurrentStream == this)
        gCurrentStream = nullptr;
    ORVEL_DELETE(this, kMemFile);
}

void OrvelWebStream::RetainDownload(WWW* download)
{
    // Retained before the old one is released: passing the download already held could otherwise
    // drop its last reference and keep a freed object.
    if (download != nullptr)
        download->Retain();
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = download;
}

void OrvelWebStream::FeedDownloadData(const uint8_t* bytes, int32_t count, bool done)
{
    if (m_LoadOperation == nullptr)
        return;
    m_BytesFed += (uint32_t)(count > 0 ? count : 0);
    // Only the first failure sets the text, and m_Error is written before m_Failed so that a
    // thread seeing the flag finds the text complete.
    if (count > 0 && !m_LoadOperation->FeedStream(bytes, (size_t)count) && !m_Failed)
    {
        const char* text = m_LoadOperation->GetResultStr();
        m_Error = text != nullptr ? text : "";
        m_Failed = true;
    }
    if (!m_Failed && done)
    {
        if (!m_LoadOperation->FinalizeStream())
        {
            const char* text = m_LoadOperation->GetResultStr();
            m_Error = text != nullptr ? text : "";
            m_Failed = true;
        }
        else
            m_Cached = !m_LoadOperation->GetCachePath().empty();
    }
    // Raised last, when the finalising and m_Cached are settled, because other threads act on it.
    // A failed stream raises it too, or WaitForThreadDecompression would not return.
    if (done)
        m_Finished = true;
}

void OrvelWebStream::UpdateProgress()
{
    // A failed stream does not become ready and stays listed until its last Release or the
    // clean-up.
    if (!m_Failed && m_LoadOperation != nullptr && m_Finished)
    {
        m_Ready = true;
        Mutex::AutoLock lock(StreamsMutex());
        Unlink();
    }
}

void OrvelWebStream::UpdateAllOrvelWebStreams()
{
    // A stream listed after this read is updated at the next call, as one
    // listed after the lock below would be.
    if (gListedStreams.load(std::memory_order_acquire) == 0)
        return;
    Mutex::AutoLock lock(StreamsMutex());
    if (gStreamList == nullptr)
        return;
    for (OrvelWebStream* stream = gStreamList->first; stream != nullptr;)
    {
        // Read first, because UpdateProgress may unlink the stream and clear its m_Next.
        OrvelWebStream* next = stream->m_Next;
        stream->UpdateProgress();
        stream = next;
    }
}

void OrvelWebStream::WaitForThreadDecompression()
{
    // Must not run on the thread that feeds the stream: the wait ends only with the last piece,
    // not with a failure alone.
    while (!m_Finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    UpdateProgress();
}

float OrvelWebStream::GetProgressForScene(int /*sceneIndex*/) const
{
    return GetProgressUntilLoadable();
}

float OrvelWebStream::GetProgressUntilLoadable() const
{
    // The operation reports 0 again once its stream is finalised: a stream finished without failure is complete.
    if (m_LoadOperation != nullptr && (!m_Finished || m_Failed))
        return m_LoadOperation->GetProgress();
    return m_Finished ? 1.0f : 0.0f;
}

uint32_t OrvelWebStream::GetEstimatedDownloadSize() const
{
    return m_LoadOperation != nullptr ? (uint32_t)m_LoadOperation->GetExpectedStreamSize() : 0;
}

void OrvelWebStream::SetDecompressionPriority(ThreadPriority priority)
{
    if (m_LoadOperation != nullptr)
        m_LoadOperation->SetPriority(priority);
}

// The load operation is given up whatever the outcome, so a try that finds no object leaves 0 for
// later calls as well. Call it after the last data, since FeedDownloadData ignores bytes once the
// operation is gone.
int OrvelWebStream::GetAssetBundleInstanceId()
{
    if (m_AssetBundleInstanceID != 0)
        return m_AssetBundleInstanceID;
    if (m_Failed || m_LoadOperation == nullptr)
        return 0;
    m_LoadOperation->IntegrateImmediately();
    const int id = m_LoadOperation->GetAssetBundleInstanceID();
    if (id != 0)
    {
        if (Object::IDToPointer(id) != nullptr || ReadObjectFromPersistentManager(id) != nullptr)
            m_AssetBundleInstanceID = id;
    }
    m_LoadOperation->Release();
    m_LoadOperation = nullptr;
    return m_AssetBundleInstanceID;
}

void InitializeOrvelWebStreams(void*)
{
    StreamsMutex();
    Mutex::AutoLock lock(StreamsMutex());
    if (gStreamList == nullptr)
        gStreamList = ORVEL_NEW(StreamList, kMemFile)();
}

void CleanupOrvelWebStreams(void*)
{
    Mutex::AutoLock lock(StreamsMutex());
    if (gStreamList == nullptr)
        return;
    for (OrvelWebStream* stream = gStreamList->first; stream != nullptr;)
    {
        OrvelWebStream* next = stream->m_Next;
        stream->Release();
        stream = next;
    }
    // Streams with another holder are still linked here. They are detached before the list is
    // deleted, and with m_Listed false their later Release does not take gListedStreams below the
    // 0 stored at the end.
    for (OrvelWebStream* stream = gStreamList->first; stream != nullptr;)
    {
        OrvelWebStream* next = stream->m_Next;
        stream->m_Previous = nullptr;
        stream->m_Next = nullptr;
        stream->m_Listed = false;
        stream = next;
    }
    ORVEL_DELETE(gStreamList, kMemFile);
    gStreamList = nullptr;
    gListedStreams.store(0, std::memory_order_relaxed);
}

size_t GetListedOrvelWebStreamCount()
{
    Mutex::AutoLock lock(StreamsMutex());
    size_t count = 0;
    if (gStreamList != nullptr)
    {
        for (OrvelWebStream* stream = gStreamList->first; stream != nullptr; stream = stream->m_Next)
            ++count;
    }
    return count;
}

OrvelWebStream* GetOrvelWebStream()
{
    if (gCurrentStream == nullptr)
        printf_console("Web Stream is Null\n");
    return gCurrentStream;
}

void SetOrvelWebStream(OrvelWebStream* stream)
{
    gCurrentStream = stream;
}

namespace OrvelWebStream_Static
{
// The highest byte goes first whatever the host's byte order: 0x01020304 is appended as 1, 2, 3,
// 4.
void WriteBigEndian(dynamic_array<uint8_t>& out, uint32_t value)
{
    out.push_back((uint8_t)(value >> 24));
    out.push_back((uint8_t)(value >> 16));
    out.push_back((uint8_t)(value >> 8));
    out.push_back((uint8_t)value);
}

// The zero marks the end for ReadString, so a zero inside the text would cut it short when read
// back.
void WriteString(dynamic_array<uint8_t>& out, const std::string& text)
{
    for (char c : text)
        out.push_back((uint8_t)c);
    out.push_back(0);
}

bool ReadBigEndian(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (cursor == nullptr || end - cursor < 4)
        return false;
    // The casts come before the shifts because a byte of 0x80 or more moved up by 24 would
    // overflow a signed int. Bytes 0, 0, 1, 2 give 258.
    value = ((uint32_t)cursor[0] << 24) | ((uint32_t)cursor[1] << 16) | ((uint32_t)cursor[2] << 8) | cursor[3];
    cursor += 4;
    return true;
}

// From the bytes a, b, 0, c it gives "ab" and leaves the cursor on c. A null out skips the string.
bool ReadString(const uint8_t*& cursor, const uint8_t* end, std::string* out)
{
    if (cursor == nullptr)
        return false;
    for (const uint8_t* p = cursor; p < end; ++p)
    {
        if (*p == 0)
        {
            if (out != nullptr)
                out->assign(reinterpret_cast<const char*>(cursor), (size_t)(p - cursor));
            cursor = p + 1;
            return true;
        }
    }
    return false;
}
}

