#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <string>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/WebRequest/WebError.h"

class AssetBundleLoadFromStreamAsyncOperation;
class Object;

/// The destination of a response body. Reference counted like the upload
/// handler; the transport calls the data side on the request's worker thread.
class DownloadHandler
{
public:
    DownloadHandler() : m_ScriptingObjectHandle(0), m_Done(false), m_RefCount(1), m_ReceivedBytes(0) {}
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;
    virtual ~DownloadHandler() {}

    virtual void OnUnbindScriptingObject() {}
    virtual void OnBindScriptingObject(void* scriptingObject) { (void)scriptingObject; }
    /// Takes the bytes: returns how many were taken (fewer fails the transfer).
    virtual size_t OnReceiveData(const void* data, size_t length) = 0;
    virtual void OnReceiveContentLength(uint64_t length) = 0;
    virtual void OnCompleteContent() = 0;
    virtual const uint8_t* GetBytes() const = 0;
    virtual uint64_t GetMemorySize() const = 0;
    virtual uint64_t GetLength() const = 0;
    virtual float GetProgress() = 0;
    virtual WebError Prepare() { return kWebErrorOK; }
    virtual void OnAbort() {}
    virtual bool HasPendingData() const { return false; }
    /// Set when the handler could not make room for the body (the request then
    /// ends with "Out of memory" rather than a write error).
    bool HasFailedAllocation() const { return m_FailedAllocation.load(); }
    /// True for a handler that takes large bodies at their own pace (it
    /// neither hands each piece to a script nor grows a buffer for it): the
    /// transport then receives in larger reads.
    bool PrefersLargeReads() const { return m_PrefersLargeReads; }

    void Retain() { m_RefCount.fetch_add(1); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    bool IsDone() const { return m_Done.load(); }
    uint64_t GetReceivedBytes() const { return m_ReceivedBytes.load(); }
    /// The GC handle on the handler's script object; 0 when none.
    uint32_t GetScriptingObjectHandle() const { return m_ScriptingObjectHandle; }
    void SetScriptingObjectHandle(uint32_t handle) { m_ScriptingObjectHandle = handle; }

protected:
    uint32_t m_ScriptingObjectHandle;
    std::atomic<bool> m_Done;
    std::atomic<int> m_RefCount;
    std::atomic<uint64_t> m_ReceivedBytes;
    std::atomic<bool> m_FailedAllocation{ false };
    bool m_PrefersLargeReads = false;
};

/// The largest announced body a buffer handler reserves at once; larger bodies
/// grow as their bytes arrive (a server cannot make us reserve any size it names).
enum : uint64_t { kMaxAnnouncedReserve = 64ull * 1024 * 1024 };

/// A growable byte buffer under the WebRequest label; the buffer kinds of
/// download handlers keep the body in it.
class DownloadBuffer
{
public:
    explicit DownloadBuffer(MemLabelIdentifier label = kMemWebRequest)
        : m_Data(nullptr), m_Length(0), m_Capacity(0), m_Label(label)
    {
    }
    ~DownloadBuffer();
    DownloadBuffer(const DownloadBuffer&) = delete;
    DownloadBuffer& operator=(const DownloadBuffer&) = delete;

    /// Grows to exactly capacity bytes; false (the buffer unchanged) when no memory.
    bool Reserve(uint64_t capacity);
    /// Appends, growing to the larger of the new length and twice the capacity;
    /// when that does not fit, to 1.5, 1.25 or 1.125 times the capacity. False
    /// (the buffer unchanged) when none of them fits.
    bool Append(const void* data, size_t length);

    const uint8_t* Data() const { return m_Data; }
    uint64_t Length() const { return m_Length; }
    uint64_t Capacity() const { return m_Capacity; }

private:
    uint8_t* m_Data;
    uint64_t m_Length;
    uint64_t m_Capacity;
    MemLabelIdentifier m_Label;
};

/// Keeps the whole body in memory.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    explicit DownloadHandlerBuffer(uint64_t initialCapacity = 0);

    size_t OnReceiveData(const void* data, size_t length) override;
    void OnReceiveContentLength(uint64_t length) override;
    void OnCompleteContent() override { m_Done = true; }
    /// The buffer itself: only for a completed body (nothing writes it any more).
    const uint8_t* GetBytes() const override { return m_Buffer.Data(); }
    /// A copy of the body so far, taken under the buffer lock (any time, any thread).
    void CopyBytes(std::string& out) const;
    uint64_t GetMemorySize() const override;
    uint64_t GetLength() const override;
    float GetProgress() override;

protected:
    DownloadBuffer m_Buffer;
    /// Taken by the worker while the buffer grows and by every reader of its
    /// size, so that a read during a transfer sees one consistent state.
    mutable Mutex m_BufferMutex;
};

class Texture2D;

/// Keeps the body in memory for an image decoded on completion (on the
/// request's worker; the texture gets its ID and upload in a main-thread job).
/// A body that is not an image leaves the texture null.
class DownloadHandlerTexture : public DownloadHandlerBuffer
{
public:
    explicit DownloadHandlerTexture(bool nonReadable) : m_Texture(nullptr), m_NonReadable(nonReadable) {}
    void OnCompleteContent() override
    {
        CreateTexture();
        m_Done = true;
    }
    /// Decodes the buffer when no texture exists yet.
    void CreateTexture();
    Texture2D* GetTexture() const { return m_Texture.load(); }
    bool IsNonReadable() const { return m_NonReadable; }

private:
    std::atomic<Texture2D*> m_Texture;
    bool m_NonReadable;
};

/// Writes the body to a file of the virtual file system.
class DownloadHandlerVFS : public DownloadHandler
{
public:
    DownloadHandlerVFS() : m_Locked(false), m_ContentLength(0) {}
    ~DownloadHandlerVFS() override { Unlock(); }

    /// Locks path for writing (releasing any file held before); false when it cannot.
    bool Init(const char* path);
    size_t OnReceiveData(const void* data, size_t length) override;
    void OnReceiveContentLength(uint64_t length) override { m_ContentLength = length; }
    void OnCompleteContent() override;
    const uint8_t* GetBytes() const override { return nullptr; }
    uint64_t GetMemorySize() const override { return GetReceivedBytes(); }
    uint64_t GetLength() const override { return GetReceivedBytes(); }
    float GetProgress() override;

private:
    void Unlock();

    FileSystemEntry m_Entry;
    FileAccessor m_Accessor;
    bool m_Locked;
    uint64_t m_ContentLength;
};

/// Streams the body into an asset bundle load operation; the bundle is made on
/// the main thread when asked for. States: 0 new, 1 streaming, 2 ready to
/// integrate, 3 bundle obtained, -1 failed.
class DownloadHandlerAssetBundle : public DownloadHandler
{
public:
    enum State
    {
        kStateFailed = -1,
        kStateNew = 0,
        kStateStreaming = 1,
        kStateReadyToIntegrate = 2,
        kStateBundleObtained = 3
    };

    DownloadHandlerAssetBundle(const std::string& url, uint32_t crc);
    /// With a version: the bundle's cache entry (when there is a bundle cache).
    DownloadHandlerAssetBundle(const std::string& url, const Hash128& version, uint32_t crc);
    ~DownloadHandlerAssetBundle() override;

    /// 1 (no exchange) when the bundle is read from its cache entry, else 0.
    WebError Prepare() override;
    size_t OnReceiveData(const void* data, size_t length) override;
    void OnReceiveContentLength(uint64_t) override {}
    void OnCompleteContent() override;
    const uint8_t* GetBytes() const override { return nullptr; }
    uint64_t GetMemorySize() const override;
    uint64_t GetLength() const override;
    float GetProgress() override;
    void OnAbort() override;

    /// Main thread: makes the bundle once it is ready; later calls give the same one.
    Object* GetAssetBundle();
    bool ShouldDiscardOperation() const;
    int GetState() const { return m_State.load(); }
    /// Main thread: unloads a bundle that an abort gave up (its next use of
    /// the handler, its destruction or the web request manager's frame update).
    void UnloadAbandonedBundle();

private:
    void Init(const std::string& url, const Hash128* version, uint32_t crc);
    void ReleaseOperation();

    AssetBundleLoadFromStreamAsyncOperation* m_LoadOperation;

    Object* m_AssetBundle;
    /// Set by an abort (on the request's worker) once a bundle was obtained.
    std::atomic<bool> m_UnloadPending{false};
    std::atomic<int> m_State;
};

/// The receiver of a script download handler's data on the main thread: the
/// four script methods that a script handler overrides.
class DownloadHandlerScriptReceiver
{
public:
    virtual ~DownloadHandlerScriptReceiver() {}
    /// At binding, once the handlers' script methods are found: the receiver
    /// looks up its own overrides of them.
    virtual void OnBound() {}
    /// One chunk of the body in array[0, length); false stops the transfer.
    virtual bool ReceiveData(uint8_t* array, int length) = 0;
    virtual float GetProgress() { return 0.0f; }
    /// False when the script raised: the handler stops.
    virtual bool ReceiveContentLength(int length)
    {
        (void)length;
        return true;
    }
    virtual void CompleteContent() {}
};

/// Streams the body to its receiver on the main thread through a 65536-byte
/// ring; the worker waits when the ring is full.
class DownloadHandlerScript : public DownloadHandler
{
public:
    enum { kRingSize = 65536, kChunkSize = 16384 };

    DownloadHandlerScript();
    ~DownloadHandlerScript() override;

    /// Binding: the receiver (null logs a warning and does nothing).
    void OnBindScriptingObject(void* receiver) override;
    void OnUnbindScriptingObject() override;

    size_t OnReceiveData(const void* data, size_t length) override;
    void OnReceiveContentLength(uint64_t length) override;
    void OnCompleteContent() override;
    const uint8_t* GetBytes() const override { return nullptr; }
    uint64_t GetMemorySize() const override { return 0; }
    uint64_t GetLength() const override { return GetReceivedBytes(); }
    float GetProgress() override;
    void OnAbort() override;
    bool HasPendingData() const override;

    /// The array each chunk is copied into (null: one new array per record).
    void SetPreallocatedBuffer(uint8_t* array, size_t length);
    /// Main thread, once a frame: delivers what the ring holds. True when the
    /// handler is finished and leaves the manager's active list.
    bool InvokeScript();
    /// Finds the script methods that receivers override; the scripting side
    /// installs it (a process without scripts has none).
    typedef void (*ScriptingMethodsFinder)();
    static void SetScriptingMethodsFinder(ScriptingMethodsFinder finder);
    /// Main thread: runs the finder unless it ran already and force is false
    /// (the web request manager forces it after a script domain reload).
    static void InitializeScriptingMethods(bool force);
    /// The manager took the handler off its active list.
    void ForgetRegistration() { m_Registered = false; }

private:
    void Stop();
    void DiscardReadable();
    bool ReceiverWentAway() const;
    /// Hands a stored content length to the receiver; false when the delivery
    /// must end (the script raised, or the receiver went away).
    bool DeliverPendingContentLength();

    // Held by the main thread's delivery and by an unbinding, which a script
    // finaliser may run on a thread of its own: the receiver is never dropped
    // nor the ring read during a delivery.
    mutable Mutex m_ScriptMutex;
    DownloadHandlerScriptReceiver* m_Receiver;
    uint8_t* m_PreallocatedArray;
    size_t m_PreallocatedLength;
    ThreadedStreamBuffer m_Ring;
    std::atomic<int> m_PendingContentLength;
    std::atomic<int> m_CompletionFlag;
    std::atomic<int> m_StopFlag;
    // Main-thread knowledge that the receiver gets nothing more; the ring is
    // then emptied without delivery so a waiting writer can finish.
    std::atomic<bool> m_Stopped;
    // Records written and not yet taken; the writer's view of the ring (the
    // ring's own read state belongs to the reading thread).
    std::atomic<int> m_PendingRecords{ 0 };
    std::atomic<bool> m_WorkerFinished;
    std::atomic<bool> m_Registered;
};
