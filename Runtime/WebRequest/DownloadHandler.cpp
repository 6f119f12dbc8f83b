#include "Runtime/WebRequest/DownloadHandler.h"

#include <cstring>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/WebRequest/OrvelWebRequestManager.h"

void DownloadHandler::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        ORVEL_DELETE(this, kMemWebRequest);
}

// ---------------------------------------------------------------------------
// Buffer

DownloadBuffer::~DownloadBuffer()
{
    if (m_Data != nullptr)
        ORVEL_FREE(kMemWebRequest, m_Data);
}

bool DownloadBuffer::Reserve(uint64_t capacity)
{
    if (capacity <= m_Capacity)
        return true;
    if (capacity > (uint64_t)SIZE_MAX / 2)
        return false;
    void* grown = realloc_internal(m_Data, (size_t)capacity, 16, kMemWebRequest,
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
        uint64_t grown = m_Capacity * 2;
        if (!Reserve(newLength > grown ? newLength : grown) && !Reserve(newLength))
            return false;
    }
    if (length != 0)
        memcpy(m_Data + m_Length, data, length);
    m_Length = newLength;
    return true;
}

DownloadHandlerBuffer::DownloadHandlerBuffer(uint64_t initialCapacity)
{
    if (initialCapacity != 0)
        m_Buffer.Reserve(initialCapacity);
}

size_t DownloadHandlerBuffer::OnReceiveData(const void* data, size_t length)
{
    if (!m_Buffer.Append(data, length))
    {
        m_FailedAllocation = true;
        return 0;
    }
    m_ReceivedBytes += length;
    return length;
}

void DownloadHandlerBuffer::OnReceiveContentLength(uint64_t length)
{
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
    if (m_Buffer.Capacity() == 0)
        return 0.5f;
    return (float)((double)m_Buffer.Length() / (double)m_Buffer.Capacity());
}

// ---------------------------------------------------------------------------
// File

bool DownloadHandlerVFS::Init(const char* path)
{
    Unlock();
    m_Entry.Set(path);
    m_Locked = m_Entry.Lock(kFileLockExclusive, &m_Accessor);
    return m_Locked;
}

void DownloadHandlerVFS::Unlock()
{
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
    uint64_t written = 0;
    m_Accessor.Write(length, data, &written);
    m_ReceivedBytes += written;
    return (size_t)written;
}

void DownloadHandlerVFS::OnCompleteContent()
{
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
    if (m_Registered)
        OrvelWebRequestManager::UnregisterDownloadScriptHandler(this);
}

void DownloadHandlerScript::InitializeScriptingMethods(bool force)
{
    // The script methods are resolved by the script bindings; the native
    // receiver needs no look-up.
    (void)force;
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
    m_Receiver = (DownloadHandlerScriptReceiver*)receiver;
    if (!m_Registered.exchange(true))
        OrvelWebRequestManager::RegisterDownloadScriptHandler(this);
}

void DownloadHandlerScript::OnUnbindScriptingObject()
{
    m_Receiver = nullptr;
    Stop();
    if (m_Registered.exchange(false))
        OrvelWebRequestManager::UnregisterDownloadScriptHandler(this);
}

void DownloadHandlerScript::Stop()
{
    m_StopFlag = 1;
    m_Stopped = true;
    DiscardReadable();
}

void DownloadHandlerScript::DiscardReadable()
{
    while (m_Ring.HasDataToRead())
    {
        uint32_t length = m_Ring.ReadValueType<uint32_t>();
        m_Ring.ReadStreamingData(nullptr, length, 4, kChunkSize);
        m_Ring.ReadReleaseData();
        m_PendingRecords.fetch_sub(1);
    }
}

void DownloadHandlerScript::SetPreallocatedBuffer(uint8_t* array, size_t length)
{
    m_PreallocatedArray = array;
    m_PreallocatedLength = array != nullptr ? length : 0;
}

size_t DownloadHandlerScript::OnReceiveData(const void* data, size_t length)
{
    if (m_StopFlag.exchange(0) != 0)
        return 0;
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
    if (m_Receiver == nullptr)
        return 0.0f;
    float progress = m_Receiver->GetProgress();
    if (!(progress >= 0.0f))
        return 0.0f;
    return progress > 1.0f ? 1.0f : progress;
}

bool DownloadHandlerScript::InvokeScript()
{
    if (m_Stopped || m_Receiver == nullptr)
    {
        // Nothing more is delivered; empty the ring so that a writer waiting
        // for room (and the job waiting for the ring to drain) can finish.
        DiscardReadable();
        return true;
    }
    int contentLength = m_PendingContentLength.exchange(0);
    if (contentLength != 0)
        m_Receiver->ReceiveContentLength(contentLength);

    std::vector<uint8_t> record;
    while (m_Ring.HasDataToRead())
    {
        uint32_t length = m_Ring.ReadValueType<uint32_t>();
        record.resize(length);
        m_Ring.ReadStreamingData(record.data(), length, 4, kChunkSize);
        m_Ring.ReadReleaseData();
        m_PendingRecords.fetch_sub(1);
        if (m_PreallocatedArray != nullptr && m_PreallocatedLength != 0)
        {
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
            m_ReceivedBytes += length;
        }
    }
    int expected = 1;
    if (m_CompletionFlag.compare_exchange_strong(expected, 0))
    {
        m_Receiver->CompleteContent();
        return true;
    }
    return false;
}
