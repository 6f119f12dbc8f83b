/*
 * Opens sockets (TCP connects with a timeout, UDP binds, listeners, multicast groups) and moves
 * stream bytes over them. A plain stream calls the socket directly; a buffered one puts a ring in
 * each direction, so that Send and Recv only copy memory while Poll moves bytes between rings and
 * socket; a threaded one leaves that moving to a reader and a writer thread. Each ring has one
 * writing and one reading side, which meet through atomic positions instead of a lock. After a
 * socket error a buffered stream stays readable until its receive ring is drained, while Shutdown
 * ends it at once.
 */
#include "Runtime/Networking/Sockets/SocketStreams.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
void LogStreamError(const char* text, int identifier = 0)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, 1, 0, identifier);
}

// Doubles up from 1, so 0 gives 1 and 5000 gives 8192. It stops at 0x80000000, since one more
// shift would give 0 and the loop would not end; a larger value gets that size.
uint32_t NextPowerOfTwoAtLeast(size_t value)
{
    uint32_t size = 1;
    while (size < value && size < 0x80000000u)
        size <<= 1;
    return size;
}
} // namespace

// ---- connecting ----

int Socket::ComputeIdentifier(const sockaddr* address)
{
    // In a sockaddr_in, bytes 2 and 3 are the port and bytes 4 to 11 the address and the first
    // half of the padding. The padding must be zeroed, or the same endpoint gets different
    // identifiers.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(address);
    uint32_t crc = CRCFeed(CRCBegin(), bytes + 4, 8);
    crc = CRCFeed(crc, bytes + 2, 2);
    return (int)CRCDone(crc);
}

bool Socket::PollAsyncConnection(int descriptor, int timeoutMs)
{
    // FD_SET with a descriptor outside this range would write outside the set.
    if (descriptor < 0 || descriptor >= FD_SETSIZE)
        return false;
    fd_set writeSet, errorSet;
    FD_ZERO(&writeSet);
    FD_ZERO(&errorSet);
    FD_SET(descriptor, &writeSet);
    FD_SET(descriptor, &errorSet);
    timeval timeout;
    timeout.tv_sec = timeoutMs / 1000;
    // A timeout of 0 still waits 10 microseconds; 1500 becomes 1 second and 500000 microseconds.
    timeout.tv_usec = timeoutMs > 0 ? (timeoutMs % 1000) * 1000 : 10;
    const int ready = select(descriptor + 1, nullptr, &writeSet, &errorSet, &timeout);
    if (ready <= 0)
    {
        // select does not set errno when it times out, so the caller is told here that the
        // connection is still under way.
        errno = ready == 0 ? EINPROGRESS : errno;
        return false;
    }
    // A connect that failed makes the socket writable too, so only SO_ERROR tells the outcome. It
    // is left in errno, from which Connect builds its message.
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return false;
    errno = error;
    return error == 0;
}

int Socket::Connect(const char* address, uint16_t port, int timeoutMs, bool quiet, bool logFailures)
{
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (address == nullptr || inet_pton(AF_INET, address, &target.sin_addr) != 1)
    {
        if (!quiet && logFailures)
            LogStreamError("Socket: connect failed, error: invalid address");
        return -1;
    }
    return Connect(reinterpret_cast<const sockaddr*>(&target), sizeof(target), timeoutMs, quiet, logFailures);
}

// Connects without blocking and waits up to timeoutMs for the outcome. With -1 it doesn't wait:
// the descriptor may still be connecting, and PollAsyncConnection can follow it up. The descriptor
// returned is non-blocking and the caller's to close; on failure it is closed here and -1
// returned.
int Socket::Connect(const sockaddr* address, socklen_t addressLength, int timeoutMs, bool quiet, bool logFailures)
{
    const int identifier = ComputeIdentifier(address);
    const int descriptor = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (CheckError(descriptor, quiet ? nullptr : "failed to create socket", 0, identifier))
        return -1;
    if (!Socket::SetBlocking(descriptor, false))
    {
        if (!quiet)
            LogStreamError("Socket: unable to set blocking mode", identifier);
        close(descriptor);
        return -1;
    }
    // EINPROGRESS is the normal answer of a non-blocking connect and must not end the attempt.
    bool failed = CheckError(connect(descriptor, address, addressLength), nullptr, EINPROGRESS, identifier);
    if (!failed && timeoutMs != -1)
        failed = !PollAsyncConnection(descriptor, timeoutMs);
    if (!failed)
    {
        // With -1 the outcome is not known yet, so an earlier error of this endpoint is left
        // standing.
        if (timeoutMs != -1)
            RemoveErrorWithIdentifierFromConsole(identifier);
        return descriptor;
    }
    if (logFailures && !quiet)
    {
        char text[256];
        std::snprintf(text, sizeof(text), "Socket: connect failed, error: %s(%d)", std::strerror(errno), errno);
        LogStreamError(text, identifier);
    }
    close(descriptor);
    return -1;
}

bool UdpSocket::Open(const char* address, uint16_t port)
{
    if (!Socket::SetBlocking(false))
        return false;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // A null address keeps INADDR_ANY; text that is not a dotted IPv4 address, the empty string
    // included, fails before the bind.
    if (address != nullptr && inet_pton(AF_INET, address, &local.sin_addr) != 1)
        return false;
    if (CheckError(bind(m_SocketHandle, reinterpret_cast<sockaddr*>(&local), sizeof(local)), "bind failed"))
        return false;
    SetFamily(AF_INET);
    return true;
}

// ---- server socket ----

ServerSocket::ServerSocket(int domain, int type, int protocol) : Socket(domain, type, protocol)
{
    // This must come before the bind in StartListening to have an effect: it lets a restarted
    // server take its port while old connections are still in TIME_WAIT.
    SetReuseAddress(true);
}

bool ServerSocket::StartListening(uint16_t port, bool block)
{
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    return StartListening(reinterpret_cast<const sockaddr*>(&local), sizeof(local), block);
}

bool ServerSocket::StartListening(const char* address, uint16_t port, bool block)
{
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (address == nullptr || inet_pton(AF_INET, address, &local.sin_addr) != 1)
    {
        LogStreamError("Socket: bind failed, error: invalid address");
        return false;
    }
    return StartListening(reinterpret_cast<const sockaddr*>(&local), sizeof(local), block);
}

bool ServerSocket::StartListening(const sockaddr* address, socklen_t length, bool block)
{
    if (m_IsListening)
    {
        LogStreamError("already listening");
        return false;
    }
    SetBlocking(block);
    if (CheckError(bind(m_SocketHandle, address, length), "bind failed"))
        return false;
    // Up to about five connections may wait in the kernel for an Accept.
    if (CheckError(listen(m_SocketHandle, 5), "listen failed"))
        return false;
    m_IsListening = true;
    return true;
}

// The bound port in host byte order, or -1. After listening on port 0, this is how to learn the
// port the system chose.
int ServerSocket::GetPort()
{
    sockaddr_in local = {};
    socklen_t length = sizeof(local);
    if (getsockname(m_SocketHandle, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return -1;
    return ntohs(local.sin_port);
}

int ServerSocket::Accept() { return Accept(nullptr, nullptr); }

// Returns a descriptor the caller owns, or -1. On a non-blocking socket EAGAIN only means that no
// client is waiting, so it is passed as the error to expect.
int ServerSocket::Accept(sockaddr* address, socklen_t* length)
{
    const int descriptor = accept(m_SocketHandle, address, length);
    CheckError(descriptor, "accept failed", EAGAIN);
    return descriptor;
}

// ---- multicast ----

MulticastSocket::MulticastSocket() : Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP) { SetReuseAddress(true); }

// Records the group without binding; the bind is left to Join, so a socket that only sends needs
// none. False for a null group or one that is not an IPv4 address.
bool MulticastSocket::Initialize(const char* group, uint16_t port, bool block)
{
    if (!SetBlocking(block))
        return false;
    m_Group = {};
    m_Group.sin_family = AF_INET;
    m_Group.sin_port = htons(port);
    return group != nullptr && inet_pton(AF_INET, group, &m_Group.sin_addr) == 1;
}

bool MulticastSocket::Join()
{
    // A socket can be bound only once, so the flag lets Join be called again after Disband, or
    // after a join that failed past this point.
    if (!m_Bound)
    {
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_port = m_Group.sin_port;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        if (CheckError(bind(m_SocketHandle, reinterpret_cast<sockaddr*>(&local), sizeof(local)), "bind failed"))
            return false;
        m_Bound = true;
    }
    ip_mreq membership = {};
    membership.imr_multiaddr = m_Group.sin_addr;
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    return !CheckError(setsockopt(m_SocketHandle, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)),
                       "unable to join multicast group");
}

bool MulticastSocket::Disband()
{
    // Group and interface must be the ones given in Join for the kernel to find the membership.
    // The socket stays bound.
    ip_mreq membership = {};
    membership.imr_multiaddr = m_Group.sin_addr;
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    return !CheckError(setsockopt(m_SocketHandle, IPPROTO_IP, IP_DROP_MEMBERSHIP, &membership, sizeof(membership)),
                       "unable to disband multicast group");
}

bool MulticastSocket::SetTTL(uint8_t ttl)
{
    return !CheckError(setsockopt(m_SocketHandle, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl)), "failed to set TTL");
}

bool MulticastSocket::SetLoop(bool loop)
{
    const int value = loop ? 1 : 0;
    return !CheckError(setsockopt(m_SocketHandle, IPPROTO_IP, IP_MULTICAST_LOOP, &value, sizeof(value)),
                       "failed to set loop mode");
}

bool MulticastSocket::SetBroadcast(bool broadcast)
{
    const int value = broadcast ? 1 : 0;
    return !CheckError(setsockopt(m_SocketHandle, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value)),
                       "failed to set broadcast mode");
}

int MulticastSocket::Send(const void* data, size_t length)
{
    const SendTarget target = {0, reinterpret_cast<const sockaddr*>(&m_Group), sizeof(m_Group)};
    return Socket::Send(data, length, &target);
}

int MulticastSocket::Recv(void* buffer, size_t length, RecvSource* source) { return Socket::Recv(buffer, length, source); }

// ---- plain stream ----

SocketStream::SocketStream(int descriptor, bool block) : Socket(descriptor), m_IsBlocking(block), m_IsConnected(true)
{
    // On failure the object still exists but is not connected, so callers must ask IsConnected
    // after making one.
    if (!SetBlocking(block))
    {
        LogStreamError("Unable to set blocking mode for socket stream, shutting down socket!");
        Shutdown();
    }
}

SocketStream::~SocketStream() {}

int SocketStream::Send(const void* data, size_t length)
{
    if (length == 0)
        return 0;
    const int sent = Socket::Send(data, length);
    if (sent < 0 && !Socket::WouldBlockError())
        OnSocketError();
    return sent;
}

int SocketStream::Recv(void* buffer, size_t length)
{
    // Asking for nothing must not reach the test below, where 0 bytes received means that the peer
    // has closed.
    if (length == 0)
        return 0;
    const int received = Socket::Recv(buffer, length);
    if (received == 0 || (received < 0 && !Socket::WouldBlockError()))
        OnSocketError();
    return received;
}

// Ends both directions but leaves the descriptor open. A second call does nothing and returns
// true; ENOTCONN is passed as expected, since the peer may have ended the connection first.
bool SocketStream::Shutdown()
{
    if (!m_IsConnected)
        return true;
    const bool failed = CheckError(shutdown(m_SocketHandle, SHUT_RDWR), "failed to shutdown stream", ENOTCONN);
    m_IsConnected = false;
    return !failed;
}

bool SocketStream::Poll(uint64_t) { return IsConnected(); }

void SocketStream::OnSocketError() { Shutdown(); }

// Sends the whole block or returns false, in which case a part may already have gone out. The
// timeout applies to each wait, not to the call: three waits of 900 ms pass with a timeout of
// 1000.
bool SocketStream::SendAll(const void* data, size_t length, uint32_t timeoutMs)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (length > 0)
    {
        // An artificially connected stream has lost its socket and only has received bytes left to
        // read, so nothing can be sent.
        if (!IsConnected() || IsArtificiallyConnected())
            return false;
        if (timeoutMs > 0 && !WaitForAvailableSendBuffer(timeoutMs))
            return false;
        const int sent = Send(bytes, length);
        if (sent < 0)
        {
            if (!WouldBlockError())
                return false;
            if (!Poll(1))
                return false;
            continue;
        }
        bytes += sent;
        length -= (size_t)sent;
    }
    return true;
}

// Fills the whole buffer or returns false; the bytes received before a failure are in the buffer,
// but their number is not reported.
bool SocketStream::RecvAll(void* buffer, size_t length, uint32_t timeoutMs)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    while (length > 0)
    {
        if (!IsConnected())
            return false;
        // Once the stream is artificially connected, what is left lies in the receive ring, and
        // waiting on the socket would be pointless.
        if (timeoutMs > 0 && !IsArtificiallyConnected() && !WaitForAvailableRecvData(timeoutMs))
            return false;
        const int received = Recv(bytes, length);
        if (received < 0)
        {
            if (!WouldBlockError())
                return false;
            // The result can be ignored because the top of the loop asks IsConnected again.
            Poll(1);
            continue;
        }
        if (received == 0)
            return false;
        bytes += received;
        length -= (size_t)received;
    }
    return true;
}

// ---- growing ring ----

GrowingSocketRing::GrowingSocketRing(uint32_t maxSize, uint32_t firstBlockSize) : m_MaxSize(maxSize)
{
    m_ReaderWake.Create();
    m_WriterWake.Create();
    // The first block is held between 1 and maxSize, then rounded up: a maxSize of 5000 with a
    // first block of 8000 gives 8192 bytes. The block may thus exceed maxSize; WritePointer
    // enforces the limit through the bytes in use.
    Block* first = NewBlock(NextPowerOfTwoAtLeast(std::max<uint32_t>(1, std::min(firstBlockSize, std::max(maxSize, 1u)))));
    m_First.store(first);
    m_Last = first;
}

GrowingSocketRing::~GrowingSocketRing()
{
    // Blocks are freed without regard to either side, so both must have finished with the ring by
    // now.
    Block* block = m_First.load();
    while (block != nullptr)
    {
        Block* next = block->next.load();
        FreeBlock(block);
        block = next;
    }
    m_ReaderWake.Destroy();
    m_WriterWake.Destroy();
}

// The size must be a power of two, because positions are turned into offsets by masking with size
// - 1.
GrowingSocketRing::Block* GrowingSocketRing::NewBlock(uint32_t size)
{
    Block* block = new Block();
    block->data = static_cast<uint8_t*>(malloc_internal(size, 16, kMemNetwork, 0, __FILE__, __LINE__));
    block->size = size;
    m_Capacity.fetch_add(size);
    return block;
}

void GrowingSocketRing::FreeBlock(Block* block)
{
    m_Capacity.fetch_sub(block->size);
    free_alloc_internal(block->data, kMemNetwork);
    delete block;
}

// Writing side only. Positions count up and are never wrapped, so write - read is the number of
// bytes held. The new block is as large as all present blocks together: a full 4096 block gets
// another 4096, and if that fills while the first is still held, the next has 8192.
void GrowingSocketRing::GrowIfFull()
{
    Block* block = m_Last;
    if (block->write.load(std::memory_order_relaxed) - block->read.load(std::memory_order_acquire) == block->size &&
        InUse() < m_MaxSize)
    {
        Block* grown = NewBlock(NextPowerOfTwoAtLeast(Capacity()));
        // The release store publishes the finished block to the reader's acquire load. From here
        // on nothing is written into the old block, which ReadPointer relies on before freeing it.
        block->next.store(grown, std::memory_order_release);
        m_Last = grown;
    }
}

// Gives the writing side one contiguous span and its length in room, 0 when nothing can be
// written. Bytes put there reach the reader only through WriteCommit, whose count must not exceed
// room.
uint8_t* GrowingSocketRing::WritePointer(size_t& room)
{
    // A full last block gets a successor once the reader has made room.
    GrowIfFull();
    Block* block = m_Last;
    const uint64_t write = block->write.load(std::memory_order_relaxed);
    const uint64_t read = block->read.load(std::memory_order_acquire);
    // With size 8, write 13 and read 10, 5 bytes are free from offset 5, but only 3 lie before the
    // block's end; the next call goes on at offset 0.
    const size_t free = block->size - (size_t)(write - read);
    const size_t offset = (size_t)(write & (block->size - 1));
    // Only the writing side raises the bytes in use, so the second look can't be higher than the
    // first and the subtraction can't wrap.
    const size_t limit = m_MaxSize > InUse() ? m_MaxSize - InUse() : 0;
    room = std::min(std::min(free, block->size - offset), limit);
    return block->data + offset;
}

void GrowingSocketRing::WriteCommit(size_t count)
{
    Block* block = m_Last;
    const uint64_t write = block->write.load(std::memory_order_relaxed) + count;
    // The release order makes the copied bytes visible to a reader that sees the new position.
    block->write.store(write, std::memory_order_release);
    m_InUse.fetch_add(count, std::memory_order_acq_rel);
    (void)write;
    GrowIfFull();
    // The signal is spared unless the reader has announced in WaitForData that it is about to
    // sleep.
    if (!m_ReaderAwake.load())
        m_ReaderWake.Signal();
}

// Gives the reading side one contiguous span, with available 0 when the ring is empty. Drained
// blocks are freed on the way, so a pointer from an earlier call must not be used after this one.
const uint8_t* GrowingSocketRing::ReadPointer(size_t& available)
{
    Block* block = m_First.load(std::memory_order_acquire);
    uint64_t read = block->read.load(std::memory_order_relaxed);
    uint64_t write = block->write.load(std::memory_order_acquire);
    // A block read empty before the writer gave it its successor: nothing more is written into it.
    while (read == write)
    {
        Block* next = block->next.load(std::memory_order_acquire);
        // The write position is looked at again after the successor is seen: the writer may have
        // filled this block and linked the next since the first look, and those bytes would be
        // freed unread.
        if (next == nullptr || block->write.load(std::memory_order_acquire) != read)
            break;
        m_First.store(next, std::memory_order_release);
        FreeBlock(block);
        block = next;
        read = block->read.load(std::memory_order_relaxed);
        write = block->write.load(std::memory_order_acquire);
    }
    const size_t offset = (size_t)(read & (block->size - 1));
    available = std::min((size_t)(write - read), block->size - offset);
    return block->data + offset;
}

// Gives back count bytes, at most what ReadPointer offered, and frees the block if that drained it
// and a successor exists. The last block is kept, since the writer still uses it.
void GrowingSocketRing::ReadCommit(size_t count)
{
    Block* block = m_First.load(std::memory_order_acquire);
    const uint64_t read = block->read.load(std::memory_order_relaxed) + count;
    // The release order ensures that the reader has finished copying before the writer sees the
    // space as free.
    block->read.store(read, std::memory_order_release);
    m_InUse.fetch_sub(count, std::memory_order_acq_rel);
    Block* next = block->next.load(std::memory_order_acquire);
    if (next != nullptr && read == block->write.load(std::memory_order_acquire))
    {
        m_First.store(next, std::memory_order_release);
        FreeBlock(block);
    }
    if (!m_WriterAwake.load())
        m_WriterWake.Signal();
}

// Returns when data has come or the ring was woken for good, so callers must look at the ring
// again afterwards.
void GrowingSocketRing::WaitForData()
{
    if (m_Woken.load())
        return;
    // The flag goes down before Empty is asked. The other way round, a commit between the two
    // steps would find the reader marked awake and send no signal, and the reader would sleep on
    // data.
    m_ReaderAwake.store(false);
    if (Empty() && !m_Woken.load())
        m_ReaderWake.WaitForSignal();
    m_ReaderAwake.store(true);
}

void GrowingSocketRing::WaitForRoom()
{
    if (m_Woken.load())
        return;
    // The same order as in WaitForData, here against a ReadCommit that makes room between the two
    // steps.
    m_WriterAwake.store(false);
    if (Full() && !m_Woken.load())
        m_WriterWake.WaitForSignal();
    m_WriterAwake.store(true);
}

void GrowingSocketRing::WakeAll()
{
    // Set before the signals, so that a thread woken by them finds it and does not sleep again.
    // Once it is set, both waits return at once.
    m_Woken.store(true);
    m_ReaderAwake.store(true);
    m_WriterAwake.store(true);
    m_ReaderWake.Signal();
    m_WriterWake.Signal();
}

// ---- buffered stream ----

BufferedSocketStream::BufferedSocketStream(int descriptor, uint32_t sendBufferSize, uint32_t receiveBufferSize,
                                           bool block)
    : SocketStream(descriptor, false), m_BlockingRings(block), m_SendRing(sendBufferSize),
      m_ReceiveRing(receiveBufferSize)
{
}

BufferedSocketStream::~BufferedSocketStream() {}

// Stays true after the socket has failed while received bytes are still unread, so that a reader
// does not lose the end of the data.
bool BufferedSocketStream::IsConnected() const
{
    return m_IsConnected || (m_IsArtificiallyConnected && !m_ReceiveRing.Empty());
}

bool BufferedSocketStream::CanSendNonblocking(size_t length)
{
    return m_SendRing.MaxSize() - m_SendRing.InUse() >= length;
}

// Copies into the send ring only; FlushSendbuffer passes the bytes to the socket later. Returns
// how many fitted, which may be fewer than length or 0, and -1 once the socket is down.
int BufferedSocketStream::Send(const void* data, size_t length)
{
    if (!m_IsConnected)
        return -1;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    // One span may end at a block's end or at the start of a grown block, so a single copy is not
    // enough.
    while (done < length)
    {
        size_t room = 0;
        uint8_t* target = m_SendRing.WritePointer(room);
        if (room == 0)
            break;
        const size_t count = std::min(room, length - done);
        std::memcpy(target, bytes + done, count);
        m_SendRing.WriteCommit(count);
        done += count;
    }
    return (int)done;
}

// Takes bytes from the receive ring without touching the socket. An empty ring gives -1 with
// EAGAIN while connected and 0 once the connection is over, the same answers a non-blocking socket
// gives.
int BufferedSocketStream::Recv(void* buffer, size_t length)
{
    if (!m_IsConnected && !m_IsArtificiallyConnected)
        return 0;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length)
    {
        size_t available = 0;
        const uint8_t* source = m_ReceiveRing.ReadPointer(available);
        if (available == 0)
            break;
        const size_t count = std::min(available, length - done);
        std::memcpy(bytes + done, source, count);
        m_ReceiveRing.ReadCommit(count);
        done += count;
    }
    if (done != 0)
        return (int)done;
    // The socket failed earlier and its last bytes have now been read, so the end that was put off
    // is carried out.
    if (m_IsArtificiallyConnected)
    {
        Shutdown();
        return 0;
    }
    errno = EAGAIN;
    return -1;
}

// Receives straight into the ring, as the receive ring's writing side. True only when bytes came
// in, which Poll takes as progress.
bool BufferedSocketStream::FillRecvbuffer()
{
    if (m_ReceiveRing.Full())
    {
        if (!m_BlockingRings)
            return false;
        m_ReceiveRing.WaitForRoom();
        // The wait can also end through WakeAll, with the ring as full as before.
        if (m_ReceiveRing.Full())
            return false;
    }
    size_t room = 0;
    uint8_t* target = m_ReceiveRing.WritePointer(room);
    if (room == 0)
        return false;
    const int received = Socket::Recv(target, room);
    if (received > 0)
    {
        m_ReceiveRing.WriteCommit((size_t)received);
        return true;
    }
    if (received < 0 && Socket::WouldBlockError())
        return false;
    // Reached both when the peer has closed (0 bytes) and on a real error.
    OnSocketError();
    return false;
}

// Sends one contiguous span, as the send ring's reading side; bytes beyond a block's end need
// another call.
bool BufferedSocketStream::FlushSendbuffer()
{
    if (m_SendRing.Empty())
    {
        if (!m_BlockingRings)
            return false;
        m_SendRing.WaitForData();
        if (m_SendRing.Empty())
            return false;
    }
    size_t available = 0;
    const uint8_t* source = m_SendRing.ReadPointer(available);
    if (available == 0)
        return false;
    const int sent = Socket::Send(source, available);
    if (sent < 0)
    {
        if (!Socket::WouldBlockError())
            OnSocketError();
        return false;
    }
    // The socket may take fewer bytes than offered; only those are given back, and the rest goes
    // out with the next flush.
    m_SendRing.ReadCommit((size_t)sent);
    return true;
}

// Moves bytes both ways until a round makes no progress or the time is over. The timeout limits
// how long a busy stream is served and is not a time to wait for data; even with 0 one round is
// run.
bool BufferedSocketStream::Poll(uint64_t timeoutMs)
{
    if (!IsConnected())
        return false;
    // Two threads polling at once would be two readers of the send ring and two writers of the
    // receive ring, while each ring allows one of either.
    std::lock_guard<std::mutex> lock(m_PollMutex);
    const uint64_t start = GetAbsoluteTime();
    for (;;)
    {
        bool progress = false;
        if (m_IsConnected)
            progress |= FlushSendbuffer();
        // Asked again because the flush may just have met an error and shut the socket down.
        if (m_IsConnected)
            progress |= FillRecvbuffer();
        if (!m_IsConnected || !progress || TimeToNanoseconds(GetAbsoluteTime() - start) >= timeoutMs * 1000000ull)
            break;
    }
    return IsConnected();
}

void BufferedSocketStream::OnSocketError()
{
    // Noted before the socket goes down, so that IsConnected holds while unread bytes remain. The
    // base class's Shutdown is called by name because this class's own would clear the flag again.
    m_IsArtificiallyConnected = !m_ReceiveRing.Empty();
    if (m_IsConnected)
        SocketStream::Shutdown();
}

// Gives up unread bytes as well and wakes whoever waits on either ring. The connected flag falls
// before the wake, so that the threads' loops find it down and end.
bool BufferedSocketStream::Shutdown()
{
    const bool result = SocketStream::Shutdown();
    m_IsArtificiallyConnected = false;
    m_SendRing.WakeAll();
    m_ReceiveRing.WakeAll();
    return result;
}

// ---- threaded stream ----

ThreadedSocketStream::ThreadedSocketStream(int descriptor, uint32_t sendBufferSize, uint32_t receiveBufferSize)
    : BufferedSocketStream(descriptor, sendBufferSize, receiveBufferSize, false)
{
    m_Reader.SetName("OrvelSocketReader");
    m_Writer.SetName("OrvelSocketWriter");
    // The base was told not to block on its rings, because the two loops do their own waiting.
    // Everything they use in the base is constructed by now.
    m_Reader.Run(&ThreadedSocketStream::ReaderThread, this);
    m_Writer.Run(&ThreadedSocketStream::WriterThread, this);
}

// Both threads must have ended before the rings and the socket they use are destroyed. Shutdown
// comes first, since a thread asleep on a ring would otherwise never return to its loop condition.
ThreadedSocketStream::~ThreadedSocketStream()
{
    Shutdown();
    m_Reader.WaitForExit(true);
    m_Writer.WaitForExit(true);
}

// The threads move the bytes, so there is nothing to do here; running the base's Poll would put a
// second user on their sides of the rings.
bool ThreadedSocketStream::Poll(uint64_t) { return IsConnected(); }

void* ThreadedSocketStream::ReaderThread(void* self)
{
    static_cast<ThreadedSocketStream*>(self)->ReaderLoop();
    return nullptr;
}

void* ThreadedSocketStream::WriterThread(void* self)
{
    static_cast<ThreadedSocketStream*>(self)->WriterLoop();
    return nullptr;
}

// The receive ring's only writer. The wait on the socket is kept short so that the loop soon
// notices a Shutdown from another thread.
void ThreadedSocketStream::ReaderLoop()
{
    while (m_IsConnected)
    {
        if (m_ReceiveRing.Full())
        {
            // A full ring is waited out before the socket is asked, for waiting data would end the
            // socket's wait at once and the loop would spin. The continue tests the connection
            // again, as WakeAll ends this wait too.
            m_ReceiveRing.WaitForRoom();
            continue;
        }
        if (WaitForAvailableRecvData(10))
            FillRecvbuffer();
    }
}

// The send ring's only reader. It sleeps on an empty ring and asks the socket for room only when
// there is something to send, since an idle socket is nearly always writable.
void ThreadedSocketStream::WriterLoop()
{
    while (m_IsConnected)
    {
        if (m_SendRing.Empty())
        {
            m_SendRing.WaitForData();
            continue;
        }
        if (WaitForAvailableSendBuffer(10))
            FlushSendbuffer();
    }
}

// ---- helpers ----

const char* GetSocketErrorMsg(int error) { return std::strerror(error); }

size_t GetUsedHeapSize() { return GetMemoryManager().GetTotalAllocatedMemory(); }

// Writes the text padded with zeros to whole words and returns the word after it. There is at
// least one zero byte: "abc" takes one word, "abcd" two. The caller must have length / 4 + 1 words
// free.
uint32_t* WriteString(uint32_t* cursor, const char* text)
{
    const size_t length = std::strlen(text);
    const size_t words = length / 4 + 1;
    std::memset(cursor, 0, words * 4);
    std::memcpy(cursor, text, length);
    return cursor + words;
}

// count is in words of four bytes, copied in the machine's own byte order.
uint32_t* WriteIntArray(uint32_t* cursor, const uint32_t* values, size_t count)
{
    std::memcpy(cursor, values, count * 4);
    return cursor + count;
}

// Moves the caller's cursor past the words read, so that calls can follow one another. Nothing is
// checked here: count words must lie ahead of the cursor.
void ReadIntArray(const uint32_t*& cursor, uint32_t* destination, size_t count)
{
    std::memcpy(destination, cursor, count * 4);
    cursor += count;
}
