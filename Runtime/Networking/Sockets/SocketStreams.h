#pragma once

// The stream half of the socket kit: a listening server socket, an IPv4
// multicast socket, and streams over a connected descriptor: the plain
// SocketStream, the BufferedSocketStream with growing send and receive rings
// pumped by Poll, and the ThreadedSocketStream whose reader and writer
// threads pump them in the background. With a few word-array helpers for
// building messages. No subsystem of the player uses them.

#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class ServerSocket : public Socket
{
public:
    ServerSocket(int domain = AF_INET, int type = SOCK_STREAM, int protocol = IPPROTO_TCP);

    /// Listens on every interface at port.
    bool StartListening(uint16_t port, bool block);
    bool StartListening(const char* address, uint16_t port, bool block);
    bool StartListening(const sockaddr* address, socklen_t length, bool block);
    bool IsListening() const { return m_IsListening; }
    /// The bound port, -1 when it cannot be read.
    int GetPort();
    /// A connected descriptor, or -1 ("accept failed" unless nothing was waiting).
    int Accept();
    int Accept(sockaddr* address, socklen_t* length);

private:
    bool m_IsListening = false;
};

class MulticastSocket : public Socket
{
public:
    MulticastSocket();

    bool Initialize(const char* group, uint16_t port, bool block);
    bool Join();
    bool Disband();
    bool SetTTL(uint8_t ttl);
    bool SetLoop(bool loop);
    bool SetBroadcast(bool broadcast);
    int Send(const void* data, size_t length);
    int Recv(void* buffer, size_t length, RecvSource* source = nullptr);

private:
    bool m_Bound = false;
    sockaddr_in m_Group = {};
};

class SocketStream : public Socket
{
public:
    SocketStream(int descriptor, bool block);
    ~SocketStream() override;

    virtual int Send(const void* data, size_t length);
    virtual int Recv(void* buffer, size_t length);
    virtual bool IsBlocking() const { return m_IsBlocking; }
    virtual bool IsConnected() const { return m_IsConnected; }
    virtual bool IsArtificiallyConnected() const { return false; }
    virtual bool WouldBlockError() { return Socket::WouldBlockError(); }
    virtual bool InterruptedError() { return Socket::InterruptedError(); }
    virtual bool Shutdown();
    virtual bool CanSendNonblocking(size_t) { return true; }
    virtual bool Poll(uint64_t timeoutMs = 0);
    virtual void OnSocketError();

    /// Sends every byte, each wait within timeoutMs (0: no wait); false when it cannot.
    bool SendAll(const void* data, size_t length, uint32_t timeoutMs = 0);
    /// Receives exactly length bytes, each wait within timeoutMs; false when they do not come.
    bool RecvAll(void* buffer, size_t length, uint32_t timeoutMs = 0);

protected:
    bool m_IsBlocking;
    std::atomic<bool> m_IsConnected;
};

/// A ring of power-of-two blocks that grows up to a maximum: one writer and
/// one reader, each woken through its semaphore when the other moves.
class GrowingSocketRing
{
public:
    explicit GrowingSocketRing(uint32_t maxSize, uint32_t firstBlockSize = 1024);
    ~GrowingSocketRing();
    GrowingSocketRing(const GrowingSocketRing&) = delete;
    GrowingSocketRing& operator=(const GrowingSocketRing&) = delete;

    /// Writer: the contiguous room to write into (its size in room).
    uint8_t* WritePointer(size_t& room);
    void WriteCommit(size_t count);
    /// Reader: the contiguous bytes to read (their count in available).
    const uint8_t* ReadPointer(size_t& available);
    void ReadCommit(size_t count);

    size_t InUse() const { return m_InUse.load(std::memory_order_acquire); }
    size_t Capacity() const { return m_Capacity.load(std::memory_order_acquire); }
    size_t MaxSize() const { return m_MaxSize; }
    bool Full() const { return InUse() >= m_MaxSize; }
    bool Empty() const { return InUse() == 0; }

    /// Sleeps until the reader (or writer) is signalled; the caller checks again.
    void WaitForData();
    void WaitForRoom();
    /// Wakes both sides for good (shutdown).
    void WakeAll();

private:
    struct Block
    {
        uint8_t* data;
        uint32_t size;
        std::atomic<uint64_t> read{0};
        std::atomic<uint64_t> write{0};
        std::atomic<Block*> next{nullptr};
    };
    Block* NewBlock(uint32_t size);
    /// Appends a block of the next power of two not below the capacity when the last one is full.
    void GrowIfFull();
    void FreeBlock(Block* block);

    uint32_t m_MaxSize;
    std::atomic<size_t> m_Capacity{0};
    std::atomic<size_t> m_InUse{0};
    std::atomic<Block*> m_First{nullptr};
    Block* m_Last = nullptr;
    PlatformSemaphore m_ReaderWake;
    PlatformSemaphore m_WriterWake;
    std::atomic<bool> m_ReaderAwake{true};
    std::atomic<bool> m_WriterAwake{true};
    std::atomic<bool> m_Woken{false};
};

class BufferedSocketStream : public SocketStream
{
public:
    BufferedSocketStream(int descriptor, uint32_t sendBufferSize, uint32_t receiveBufferSize, bool block = false);
    ~BufferedSocketStream() override;

    int Send(const void* data, size_t length) override;
    int Recv(void* buffer, size_t length) override;
    bool IsBlocking() const override { return false; }
    bool IsConnected() const override;
    bool IsArtificiallyConnected() const override { return m_IsArtificiallyConnected; }
    bool WouldBlockError() override { return IsConnected(); }
    bool Shutdown() override;
    bool CanSendNonblocking(size_t length) override;
    bool Poll(uint64_t timeoutMs = 0) override;
    void OnSocketError() override;

    /// Receives into the receive ring; true when bytes came.
    bool FillRecvbuffer();
    /// Sends from the send ring; true when bytes went.
    bool FlushSendbuffer();

    GrowingSocketRing& SendRing() { return m_SendRing; }
    GrowingSocketRing& ReceiveRing() { return m_ReceiveRing; }

protected:
    bool m_BlockingRings;
    std::atomic<bool> m_IsArtificiallyConnected{false};
    GrowingSocketRing m_SendRing;
    GrowingSocketRing m_ReceiveRing;
    std::mutex m_PollMutex;
};

class ThreadedSocketStream : public BufferedSocketStream
{
public:
    ThreadedSocketStream(int descriptor, uint32_t sendBufferSize, uint32_t receiveBufferSize);
    ~ThreadedSocketStream() override;

    bool Poll(uint64_t timeoutMs = 0) override;
    void ReaderLoop();
    void WriterLoop();

private:
    static void* ReaderThread(void* self);
    static void* WriterThread(void* self);
    Thread m_Reader;
    Thread m_Writer;
};

/// The text of a socket error number.
const char* GetSocketErrorMsg(int error);
/// The memory manager's total allocated bytes.
size_t GetUsedHeapSize();
/// Appends text zero-padded to strlen / 4 + 1 words at cursor; the cursor after them.
uint32_t* WriteString(uint32_t* cursor, const char* text);
/// Appends count words at cursor; the cursor after them.
uint32_t* WriteIntArray(uint32_t* cursor, const uint32_t* values, size_t count);
/// Copies count words from cursor into destination and moves the cursor past them.
void ReadIntArray(const uint32_t*& cursor, uint32_t* destination, size_t count);
