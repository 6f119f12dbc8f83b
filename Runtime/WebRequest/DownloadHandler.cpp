/*
 * Takes response bodies from a request's worker thread and turns them into a byte buffer, a
 * texture, a locked file, script callbacks or an asset bundle. Bytes come in through
 * OnReceiveData, where a return below length fails the transfer, and OnCompleteContent or OnAbort
 * ends the flow. Buffer readers share a mutex with the worker. The script handler instead queues
 * length-prefixed records in a ring that InvokeScript drains on the main thread, and the bundle
 * handler moves through states that decide whether bytes are fed and when GetAssetBundle may
 * integrate.
 */
#include "Runtime/WebRequest/DownloadHandler.h"

#include <algorithm>

#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"

#include <climits>
#include <cstring>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Textures/LoadImageIntoTexture.h"
#include "Runtime/WebRequest/OrvelWebRequestManager.h"

void DownloadHandler::Release()
{
    // fetch_sub returns the count before the drop, so the caller that sees 1 held the last
    // reference. The count starts at 1 for the creator, and the handler must have been allocated
    // under kMemWebRequest.
    if (m_RefCount.fetch_sub(1) == 1)
        ORVEL_DELETE(this, kMemWebRequest);
}

// ---------------------------------------------------------------------------
// Buffer

DownloadBuffer::~DownloadBuffer()
{
    if (m_Data != nullptr)
        ORVEL_FREE(m_Label, m_Data);
}

bool DownloadBuffer::Reserve(uint64_t capacity)
{
    // Never shrinks: a request for 100 bytes on a buffer of 4096 succeeds and changes nothing.
    if (capacity <= m_Capacity)
        return true;
    // Besides keeping the size_t cast exact, this bounds m_Capacity so that doubling it in Append
    // cannot overflow 64 bits.
    if (capacity > (uint64_t)SIZE_MAX / 2)
        return false;
    // The result goes into a local first: on failure m_Data still owns the old block and its
    // bytes.
    void* grown = realloc_internal(m_Data, (size_t)capacity, 16, m_Label,
                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (grown == nullptr)
        return false;
    m_Data = (uint8_t*)grown;
    m_Capacity = capacity;
    return true;
}

bool DownloadBuffer::Append(const void* data, size_t length)
{
    uint64_t newLength = m_Length + length;
    if (m_Capacity < newLength)
    {
        // Twice the capacity, else smaller steps down to an eighth of it, never
        // below the new length. Growing by less would copy the whole body again
        // for every piece that arrives, so a buffer that cannot take an eighth
        // more is out of memory.
        bool grown = false;
        uint64_t previous = 0;
        // With a full buffer of 1000 and 100 bytes to add, the tries are 2000, 1500, 1250 and
        // 1125. With 400 to add they are 2000, 1500 and 1400, as the last step falls below the new
        // length.
        for (int shift = 0; shift <= 3 && !grown; ++shift)
        {
            const uint64_t step = m_Capacity + (m_Capacity >> shift);
            const uint64_t capacity = step > newLength ? step : newLength;
            // Steps that are all raised to the new length give the same size, and asking again for
            // what just failed is pointless. An empty buffer therefore makes a single try.
            if (capacity == previous)
                continue;
            previous = capacity;
            grown = Reserve(capacity);
        }
        if (!grown)
            return false;
    }
    // An empty piece may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (length != 0)
        memcpy(m_Data + m_Length, data, length);
    m_Length = newLength;
    return true;
}

DownloadHandlerBuffer::DownloadHandlerBuffer(uint64_t initialCapacity)
{
    // A failed reservation is not reported here: the buffer stays empty and Append asks for memory
    // again when bytes arrive.
    if (initialCapacity != 0)
        m_Buffer.Reserve(initialCapacity);
}

size_t DownloadHandlerBuffer::OnReceiveData(const void* data, size_t length)
{
    Mutex::AutoLock lock(m_BufferMutex);
    if (!m_Buffer.Append(data, length))
    {
        // Set before the short return, so that the flag is already there when the transfer fails
        // on it.
        m_FailedAllocation = true;
        return 0;
    }
    m_ReceivedBytes += length;
    return length;
}

void DownloadHandlerBuffer::OnReceiveContentLength(uint64_t length)
{
    Mutex::AutoLock lock(m_BufferMutex);
    if (m_Buffer.Capacity() >= length)
        return;
    if (length > kMaxAnnouncedReserve)
        return; // grows as the bytes arrive
    if (!m_Buffer.Reserve(length))
        m_FailedAllocation = true;
}

float DownloadHandlerBuffer::GetProgress()
{
    if (m_Done)
        return 1.0f;
    Mutex::AutoLock lock(m_BufferMutex);
    // Nothing is reserved yet, so there is no size to measure against and the middle value stands
    // for unknown.
    if (m_Buffer.Capacity() == 0)
        return 0.5f;
    // Measured against the capacity, not the announced length, so growth can lower the value: a
    // full buffer of 1000 that takes 100 more bytes goes from 1.0 to 1100 / 2000 = 0.55.
    const double progress = (double)m_Buffer.Length() / (double)m_Buffer.Capacity();
    return progress < 1.0 ? (float)progress : 1.0f;
}

void DownloadHandlerBuffer::CopyBytes(std::string& out) const
{
    Mutex::AutoLock lock(m_BufferMutex);
    out.assign(reinterpret_cast<const char*>(m_Buffer.Data()), m_Buffer.Data() != nullptr ? (size_t)m_Buffer.Length() : 0);
}

uint64_t DownloadHandlerBuffer::GetMemorySize() const
{
    Mutex::AutoLock lock(m_BufferMutex);
    return m_Buffer.Capacity();
}

uint64_t DownloadHandlerBuffer::GetLength() const
{
    Mutex::AutoLock lock(m_BufferMutex);
    return m_Buffer.Length();
}

// OnCompleteContent calls this before it sets m_Done, so a thread that sees the handler done also
// sees the final texture pointer. A repeated call keeps the first texture.
void DownloadHandlerTexture::CreateTexture()
{
    const uint8_t* data = nullptr;
    uint64_t length = 0;
    {
        Mutex::AutoLock lock(m_BufferMutex);
        data = m_Buffer.Data();
        length = m_Buffer.Length();
    }
    // The body is complete: nothing writes the buffer any more. Decoding waits
    // for a main-thread job, so no lock that the main thread takes is held.
    if (m_Texture.load() != nullptr || data == nullptr || length == 0 || length > (uint64_t)ULONG_MAX)
        return;
    // Bytes that are no image leave the texture null (no error image).
    m_Texture.store(
        CreateTextureFromBufferOnBackgroundThread(data, (unsigned long)length, m_NonReadable, kLoadImageMaxPixels, true));
}

// ---------------------------------------------------------------------------
// File

bool DownloadHandlerVFS::Init(const char* path)
{
    // The entry and accessor are reused for the new path, so the old file has to be let go while
    // they still refer to it.
    Unlock();
    m_Entry.Set(path);
    m_Locked = m_Entry.Lock(kFileLockExclusive, &m_Accessor);
    return m_Locked;
}

void DownloadHandlerVFS::Unlock()
{
    // Makes the call repeatable: Init, OnCompleteContent and the destructor all come here, whether
    // or not a file is held.
    if (!m_Locked)
        return;
    m_Accessor.Close();
    m_Entry.Lock(kFileLockUnlock, &m_Accessor);
    m_Locked = false;
}

size_t DownloadHandlerVFS::OnReceiveData(const void* data, size_t length)
{
    if (!m_Locked)
        return 0;
    // Starts at 0, so a write that stores nothing counts as nothing taken. A partial write is
    // counted and then fails the transfer by its short return.
    uint64_t written = 0;
    m_Accessor.Write(length, data, &written);
    m_ReceivedBytes += written;
    return (size_t)written;
}

void DownloadHandlerVFS::OnCompleteContent()
{
    // The file is released before m_Done is set, so whoever waits for the handler to be done does
    // not meet its exclusive lock.
    Unlock();
    m_Done = true;
}

float DownloadHandlerVFS::GetProgress()
{
    if (m_Done)
        return 1.0f;
    if (m_ContentLength == 0)
        return 0.5f;
    return (float)((double)GetReceivedBytes() / (double)m_ContentLength);
}

// ---------------------------------------------------------------------------
// Script

DownloadHandlerScript::DownloadHandlerScript()
    : m_Receiver(nullptr)
    , m_PreallocatedArray(nullptr)
    , m_PreallocatedLength(0)
    , m_Ring(ThreadedStreamBuffer::kModeThreaded, kRingSize)
    , m_PendingContentLength(0)
    , m_CompletionFlag(0)
    , m_StopFlag(0)
    , m_Stopped(false)
    , m_WorkerFinished(false)
    , m_Registered(false)
{
}

DownloadHandlerScript::~DownloadHandlerScript()
{
    // The manager's list holds a plain pointer to this handler, which would dangle after
    // destruction.
    if (m_Registered)
        OrvelWebRequestManager::UnregisterDownloadScriptHandler(this);
}

namespace
{
DownloadHandlerScript::ScriptingMethodsFinder gScriptingMethodsFinder = nullptr;
bool gScriptingMethodsFound = false;
}

void DownloadHandlerScript::SetScriptingMethodsFinder(ScriptingMethodsFinder finder)
{
    gScriptingMethodsFinder = finder;
    // A newly installed finder has not run yet, so the next binding must call it even if an
    // earlier one did.
    gScriptingMethodsFound = false;
}

void DownloadHandlerScript::InitializeScriptingMethods(bool force)
{
    // Without a finder the found flag stays false, so one that is installed later still runs at
    // the next binding.
    if ((gScriptingMethodsFound && !force) || gScriptingMethodsFinder == nullptr)
        return;
    gScriptingMethodsFinder();
    gScriptingMethodsFound = true;
}

void DownloadHandlerScript::OnBindScriptingObject(void* receiver)
{
    if (receiver == nullptr)
    {
        DebugStringToFile("DownloadHandlerScript::OnBindScriptingObject - bound to NULL scripting object", 0,
                          __FILE__, __LINE__, 2);
        return;
    }
    InitializeScriptingMethods(false);
    // A cast from void* adjusts nothing: the caller must pass a pointer that was a
    // DownloadHandlerScriptReceiver* when it was converted.
    m_Receiver = (DownloadHandlerScriptReceiver*)receiver;
    m_Receiver->OnBound();
    // The exchange lets a second binding replace the receiver without entering the handler in the
    // manager's list twice.
    if (!m_Registered.exchange(true))
        OrvelWebRequestManager::RegisterDownloadScriptHandler(this);
}

void DownloadHandlerScript::OnUnbindScriptingObject()
{
    // Waits for a delivery running on another thread, so the receiver is not cleared in the middle
    // of its callbacks.
    Mutex::AutoLock lock(m_ScriptMutex);
    m_Receiver = nullptr;
    Stop();
    if (m_Registered.exchange(false))
        OrvelWebRequestManager::UnregisterDownloadScriptHandler(this);
}

void DownloadHandlerScript::Stop()
{
    // The two flags serve different threads. The worker's next OnReceiveData consumes m_StopFlag
    // and returns 0, which fails the transfer; m_Stopped stays set and bars further delivery.
    m_StopFlag = 1;
    m_Stopped = true;
    DiscardReadable();
}

void DownloadHandlerScript::DiscardReadable()
{
    while (m_Ring.HasDataToRead())
    {
        uint32_t length = m_Ring.ReadValueType<uint32_t>();
        // Passes over the bytes without keeping them. Length, alignment and chunk size must match
        // what OnReceiveData wrote, or the next record's length would be read from the wrong
        // place.
        m_Ring.ReadStreamingData(nullptr, length, 4, kChunkSize);
        m_Ring.ReadReleaseData();
        m_PendingRecords.fetch_sub(1);
    }
}

void DownloadHandlerScript::SetPreallocatedBuffer(uint8_t* array, size_t length)
{
    m_PreallocatedArray = array;
    // A null array forces length 0, whatever was passed, and InvokeScript then hands out its own
    // record storage.
    m_PreallocatedLength = array != nullptr ? length : 0;
}

size_t DownloadHandlerScript::OnReceiveData(const void* data, size_t length)
{
    if (m_StopFlag.exchange(0) != 0)
        return 0;
    // The record's header is a 32-bit length, so a piece that does not fit is refused whole
    // instead of being cut.
    if (length > 0xFFFFFFF0u)
        return 0;
    m_PendingRecords.fetch_add(1); // counted before the reader can take it
    m_Ring.WriteValueType<uint32_t>((uint32_t)length);
    m_Ring.WriteStreamingData(data, (uint32_t)length, 4, kChunkSize);
    m_Ring.WriteSubmitData();
    return length;
}

void DownloadHandlerScript::OnReceiveContentLength(uint64_t length)
{
    m_PendingContentLength = (int)(uint32_t)length;
}

void DownloadHandlerScript::OnCompleteContent()
{
    // InvokeScript picks this up on the main thread; the receiver is not called from the worker.
    m_CompletionFlag = 1;
    m_WorkerFinished = true;
}

void DownloadHandlerScript::OnAbort()
{
    m_WorkerFinished = true;
}

bool DownloadHandlerScript::HasPendingData() const
{
    // A stopped handler's leftovers are never delivered: the job need not wait.
    return !m_Stopped.load() && m_PendingRecords.load() > 0;
}

float DownloadHandlerScript::GetProgress()
{
    Mutex::AutoLock lock(m_ScriptMutex);
    if (m_Receiver == nullptr)
        return 0.0f;
    float progress = m_Receiver->GetProgress();
    // Written as a negation so that NaN, which fails every comparison, also gives 0. A script's
    // -0.5 becomes 0 and its 1.5 becomes 1.
    if (!(progress >= 0.0f))
        return 0.0f;
    return progress > 1.0f ? 1.0f : progress;
}

bool DownloadHandlerScript::ReceiverWentAway() const
{
    // A script may dispose of its own handler from inside a callback (the lock
    // is recursive): the unbind clears the receiver and stops the handler, and
    // nothing more may be delivered through it.
    return m_Stopped || m_Receiver == nullptr;
}

bool DownloadHandlerScript::DeliverPendingContentLength()
{
    // The exchange takes a stored length once, even if the worker stores another at the same time.
    // Zero means that nothing is stored, so an announced length of 0 is not delivered.
    const int contentLength = m_PendingContentLength.exchange(0);
    if (contentLength == 0)
        return true;
    if (!m_Receiver->ReceiveContentLength(contentLength))
    {
        Stop();
        return false;
    }
    return !ReceiverWentAway();
}

bool DownloadHandlerScript::InvokeScript()
{
    // Held through the callbacks below, which keeps an unbinding on another thread from dropping
    // the receiver or reading the ring meanwhile.
    Mutex::AutoLock lock(m_ScriptMutex);
    if (m_Stopped || m_Receiver == nullptr)
    {
        // Nothing more is delivered; empty the ring so that a writer waiting
        // for room (and the job waiting for the ring to drain) can finish.
        DiscardReadable();
        return true;
    }
    if (!DeliverPendingContentLength())
        return true;

    // One vector serves all records of this call, so the bytes a receiver gets from it are good
    // only until its callback returns.
    std::vector<uint8_t> record;
    while (m_Ring.HasDataToRead())
    {
        // The worker may have stored a length since the last look, before it
        // wrote this record: the length comes first.
        if (!DeliverPendingContentLength())
            return true;
        uint32_t length = m_Ring.ReadValueType<uint32_t>();
        record.resize(length);
        m_Ring.ReadStreamingData(record.data(), length, 4, kChunkSize);
        // The whole record leaves the ring before the script sees it. The worker gets the room
        // back early, and a callback that stops the handler makes DiscardReadable start at a
        // record boundary.
        m_Ring.ReadReleaseData();
        m_PendingRecords.fetch_sub(1);
        if (m_PreallocatedArray != nullptr && m_PreallocatedLength != 0)
        {
            // Splits a record that is larger than the script's array: 10000 bytes with an array of
            // 4096 arrive as 4096, 4096 and 1808.
            for (uint32_t offset = 0; offset < length;)
            {
                uint32_t n = length - offset;
                if (n > m_PreallocatedLength)
                    n = (uint32_t)m_PreallocatedLength;
                memcpy(m_PreallocatedArray, record.data() + offset, n);
                if (!m_Receiver->ReceiveData(m_PreallocatedArray, (int)n))
                {
                    Stop();
                    return true;
                }
                if (ReceiverWentAway())
                    return true;
                // Counts bytes the script has accepted, not bytes that arrived: data still in the
                // ring or refused by the receiver is left out.
                m_ReceivedBytes += n;
                offset += n;
            }
        }
        else
        {
            if (!m_Receiver->ReceiveData(record.data(), (int)length))
            {
                Stop();
                return true;
            }
            if (ReceiverWentAway())
                return true;
            m_ReceivedBytes += length;
        }
    }
    int expected = 1;
    // Swapping 1 for 0 consumes the completion, so CompleteContent is called once for it. Without
    // a completion the handler stays active and is looked at again next frame.
    if (m_CompletionFlag.compare_exchange_strong(expected, 0))
    {
        // A length stored after the loop's last look must still reach the script before the
        // completion does.
        if (!DeliverPendingContentLength())
            return true;
        m_Receiver->CompleteContent();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// DownloadHandlerAssetBundle

namespace
{
/// Logs prefix with the operation's result text as an error.
void LogBundleError(const char* prefix, const AssetBundleLoadFromStreamAsyncOperation& operation)
{
    const char* text = operation.GetResultStr();
    // A null text is replaced by an empty one, since appending a null char pointer to a
    // std::string is undefined.
    const std::string message = std::string(prefix) + (text != nullptr ? text : "");
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
}
}

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const std::string& url, uint32_t crc)
{
    Init(url, nullptr, crc);
}

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const std::string& url, const Hash128& version, uint32_t crc)
{
    Init(url, &version, crc);
}

void DownloadHandlerAssetBundle::Init(const std::string& url, const Hash128* version, uint32_t crc)
{
    // The constructors leave the operation, bundle and state unset, so Init must assign them
    // before other methods run.
    m_AssetBundle = nullptr;
    m_State = kStateNew;
    m_LoadOperation = ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)(url);
    // The operation starts with two references; this handler holds one.
    m_LoadOperation->Release();
    m_LoadOperation->SetExpectedCRC(crc);
    m_LoadOperation->SetThreadedConversion(true);
    m_PrefersLargeReads = true;
    // A version names the bundle's entry in the bundle cache.
    if (version != nullptr)
        m_LoadOperation->SetCachePath(Cache::URLToPath(url, *version));
}

DownloadHandlerAssetBundle::~DownloadHandlerAssetBundle()
{
    // Unloads only a bundle that an abort gave up; one that was obtained normally outlives the
    // handler.
    UnloadAbandonedBundle();
    ReleaseOperation();
}

void DownloadHandlerAssetBundle::ReleaseOperation()
{
    if (m_LoadOperation != nullptr)
    {
        m_LoadOperation->Release();
        // Clearing the pointer makes a second call harmless, as when an abort is followed by the
        // destructor. The other methods read null as no operation.
        m_LoadOperation = nullptr;
    }
}

WebError DownloadHandlerAssetBundle::Prepare()
{
    // A cached archive skips streaming: the state goes straight to ready, and GetAssetBundle can
    // integrate without a byte received. If it cannot be loaded, the normal download follows.
    if (m_LoadOperation != nullptr && !m_LoadOperation->GetCachePath().empty() && m_LoadOperation->LoadCachedArchive())
    {
        m_State = kStateReadyToIntegrate;
        return kWebErrorNoTransfer;
    }
    m_State = kStateStreaming;
    return kWebErrorOK;
}

size_t DownloadHandlerAssetBundle::OnReceiveData(const void* data, size_t length)
{
    if (m_LoadOperation == nullptr || m_AssetBundle != nullptr || m_State == kStateFailed)
        return 0;
    // Before Prepare, or once the archive is ready, a piece is reported as taken but neither fed
    // nor counted, so the transfer does not fail over it.
    if (m_State != kStateStreaming)
        return length;
    if (!m_LoadOperation->FeedStream(data, length))
    {
        LogBundleError("Error while downloading Asset Bundle: ", *m_LoadOperation);
        m_State = kStateFailed;
        return 0;
    }
    m_ReceivedBytes.fetch_add(length);
    return length;
}

void DownloadHandlerAssetBundle::OnCompleteContent()
{
    // The state check also keeps a failed stream failed: completion cannot turn it into one that
    // is ready.
    if (m_LoadOperation == nullptr || m_AssetBundle != nullptr || m_State != kStateStreaming)
        return;
    if (!m_LoadOperation->FinalizeStream())
    {
        LogBundleError("Error while downloading Asset Bundle: ", *m_LoadOperation);
        m_State = kStateFailed;
        return;
    }
    // Set only after the stream is finalised, because this state is what lets GetAssetBundle start
    // integrating.
    m_State = kStateReadyToIntegrate;
}

uint64_t DownloadHandlerAssetBundle::GetMemorySize() const
{
    // The operation states the archive's size while it converts, and 0 once it is done: then what was received counts.
    const uint64_t stated = m_LoadOperation != nullptr ? m_LoadOperation->GetDownloadedBytes() : 0;
    // With 0 stated and 5000 bytes received the answer is 5000. After an abort has released the
    // operation it is 0, whatever had arrived.
    return m_LoadOperation != nullptr ? std::max<uint64_t>(stated, m_ReceivedBytes.load()) : 0;
}

uint64_t DownloadHandlerAssetBundle::GetLength() const
{
    return GetMemorySize();
}

float DownloadHandlerAssetBundle::GetProgress()
{
    // The operation reports 0 again once its stream is finalised; the handler's download is complete then.
    if (m_State == kStateReadyToIntegrate || m_State == kStateBundleObtained)
        return 1.0f;
    return m_LoadOperation != nullptr ? m_LoadOperation->GetProgress() : 0.0f;
}

void DownloadHandlerAssetBundle::OnAbort()
{
    // Runs on the request's worker: objects are never destroyed here. An
    // obtained bundle is unloaded by the main thread's next use of the handler.
    if (m_AssetBundle != nullptr && !m_UnloadPending.exchange(true))
        OrvelWebRequestManager::QueueAbandonedBundleUnload(this);
    ReleaseOperation();
}

void DownloadHandlerAssetBundle::UnloadAbandonedBundle()
{
    // Taking the flag claims the unload. The manager's queue, GetAssetBundle and the destructor
    // can each get here, and those that find it clear do nothing.
    if (!m_UnloadPending.exchange(false))
        return;
    Object* object = m_AssetBundle;
    m_AssetBundle = nullptr;
    // The pointer came from an instance ID lookup typed as Object, so its class is checked before
    // the static cast.
    if (object != nullptr && object->IsDerivedFrom(ClassTraits_AssetBundle::kClassID))
        UnloadAssetBundle(static_cast<AssetBundle*>(object), false);
}

Object* DownloadHandlerAssetBundle::GetAssetBundle()
{
    UnloadAbandonedBundle();
    // Before the archive is ready this gives null. Integration leaves the ready state on success
    // and failure alike, so it is not run twice.
    if (m_LoadOperation == nullptr || m_AssetBundle != nullptr || m_State != kStateReadyToIntegrate)
        return m_AssetBundle;
    // Integration drops one reference: hold one more so the result can be read.
    m_LoadOperation->Retain();
    m_LoadOperation->IntegrateImmediately();
    const int id = m_LoadOperation->GetAssetBundleInstanceID();
    if (id != 0)
    {
        // An object already in memory is preferred; the persistent manager reads it only when the
        // lookup finds none.
        m_AssetBundle = Object::IDToPointer(id);
        if (m_AssetBundle == nullptr)
            m_AssetBundle = ReadObjectFromPersistentManager(id);
    }
    if (m_LoadOperation->GetResult() != 0)
    {
        m_State = kStateFailed;
        LogBundleError("Error while getting Asset Bundle: ", *m_LoadOperation);
    }
    else
        m_State = kStateBundleObtained;
    return m_AssetBundle;
}

bool DownloadHandlerAssetBundle::ShouldDiscardOperation() const
{
    // The same conditions under which OnReceiveData refuses bytes: no operation, a bundle already
    // made, or a failure.
    return m_LoadOperation == nullptr || m_AssetBundle != nullptr || m_State == kStateFailed;
}
