#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

/// The source of a request body. Reference counted (the script object and each
/// request that uses it hold one reference each); the transport calls it on the
/// request's worker thread.
class UploadHandler
{
public:
    enum : uint32_t { SIGNAL_ABORT = 0xFFFFFFFFu };

    UploadHandler() : m_RefCount(1), m_ScriptingObjectHandle(0) {}
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;
    virtual ~UploadHandler() {}

    virtual void OnUnbindScriptingObject() {}
    virtual void OnBindScriptingObject(void* scriptingObject) { (void)scriptingObject; }
    virtual void Reset() = 0;
    /// Copies up to size*count bytes into buffer: the count, 0 at the end, or SIGNAL_ABORT.
    virtual uint32_t TransmitBytes(void* buffer, size_t size, size_t count) = 0;
    virtual uint64_t GetNumBytesLeft() const = 0;
    virtual const uint8_t* GetBytes() const = 0;
    virtual uint64_t GetBytesSent() const = 0;
    virtual float GetProgress() const = 0;
    virtual void OnSentData(size_t byteCount) { (void)byteCount; }

    void Retain() { m_RefCount.fetch_add(1); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    const std::string& GetContentType() const { return m_ContentType; }
    void SetContentType(const std::string& type) { m_ContentType = type; }
    /// The GC handle on the handler's script object; 0 when none.
    uint32_t GetScriptingObjectHandle() const { return m_ScriptingObjectHandle; }
    void SetScriptingObjectHandle(uint32_t handle) { m_ScriptingObjectHandle = handle; }

private:
    std::atomic<int> m_RefCount;
    uint32_t m_ScriptingObjectHandle;
    std::string m_ContentType;
};

/// A body held in memory (a private copy of the payload).
class UploadHandlerRaw : public UploadHandler
{
public:
    UploadHandlerRaw();
    UploadHandlerRaw(const void* data, uint64_t length);
    ~UploadHandlerRaw() override;

    void Reset() override { m_BytesSent = 0; }
    uint32_t TransmitBytes(void* buffer, size_t size, size_t count) override;
    uint64_t GetNumBytesLeft() const override;
    const uint8_t* GetBytes() const override { return m_Data; }
    uint64_t GetBytesSent() const override { return m_BytesSent; }
    float GetProgress() const override;

private:
    uint8_t* m_Data;
    uint64_t m_Length;
    uint64_t m_BytesSent;
};
