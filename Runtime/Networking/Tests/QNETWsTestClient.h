/*
 * Connects and sends the upgrade request in the constructor, then makes progress when the test
 * calls Pump between the host's steps. Pump drains the socket into m_In, strips the HTTP response
 * header once it is whole, and leaves the rest to ParseFrames, which sorts complete frames into
 * the public fields a test inspects. SendMessage builds on SendFrame, which ends in Write, as do
 * the pong replies sent from inside ParseFrames. There is no locking, so one thread must do both
 * the pumping and the sending.
 */
#pragma once

// A WebSocket client for the WebSocket host's tests, over a non-blocking TCP
// socket on 127.0.0.1: the upgrade with protocol "orvelgame", masked frames
// out, frames in (pings answered unless told not to), and a free port.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qnettests
{
/// A TCP port of 127.0.0.1 free a moment ago.
inline uint16_t FreeTcpPort()
{
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, so the kernel picks a free one; getsockname then reads back which.
    bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    // Released before returning, so that the host under test can bind the same port.
    close(descriptor);
    return ntohs(address.sin_port);
}

/// A WebSocket client over a non-blocking TCP socket; every call does what
/// it can at once, the test steps the manager in between.
class TestWsClient
{
public:
    explicit TestWsClient(uint16_t port)
    {
        m_Socket = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_Socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Connecting while the socket still blocks needs no accept from the host: the kernel
        // completes the handshake for a listening socket, so one thread can run both ends.
        // Non-blocking mode is set only afterwards.
        m_Connected = connect(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        fcntl(m_Socket, F_SETFL, fcntl(m_Socket, F_GETFL) | O_NONBLOCK);
        const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                                    "Sec-WebSocket-Protocol: orvelgame\r\n\r\n";
        Write(reinterpret_cast<const uint8_t*>(request.data()), request.size());
    }
    ~TestWsClient() { Close(); }

    void Close()
    {
        // The descriptor becomes -1 once closed, so a test may call this early and the
        // destructor's call does nothing.
        if (m_Socket >= 0)
            close(m_Socket);
        m_Socket = -1;
    }
    /// Reads what has come; false once the server closed the connection.
    bool Pump()
    {
        if (m_Socket < 0)
            return false;
        uint8_t chunk[65536];
        // Reads until the socket would block, so one call takes everything that has arrived,
        // however many chunks it fills.
        for (;;)
        {
            const ssize_t got = recv(m_Socket, chunk, sizeof(chunk), 0);
            if (got > 0)
            {
                m_In.insert(m_In.end(), chunk, chunk + got);
                continue;
            }
            // Zero means the server ended the stream, and an error other than "would block" counts
            // as the end too. The loop is left without returning, so bytes received before the end
            // are still parsed below.
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                m_Closed = true;
            break;
        }
        if (!m_Upgraded)
        {
            const std::string text(m_In.begin(), m_In.end());
            const size_t end = text.find("\r\n\r\n");
            // The header can arrive in pieces; it stays in m_In and is searched again from its
            // start on the next call.
            if (end == std::string::npos)
                return !m_Closed;
            m_Status = text.substr(0, text.find("\r\n"));
            m_Upgraded = m_Status.find(" 101") != std::string::npos;
            // Only the header and its blank line (4 bytes) go. Frames the server sent right behind
            // it stay in m_In for ParseFrames.
            m_In.erase(m_In.begin(), m_In.begin() + (std::ptrdiff_t)(end + 4));
        }
        ParseFrames();
        return !m_Closed;
    }
    bool Upgraded() const { return m_Upgraded; }
    /// The client's socket (for a reader of its own once upgraded).
    int Descriptor() const { return m_Socket; }
    // True from the server's close frame on, while Pump goes on returning true until the TCP
    // connection itself ends.
    bool Closed() const { return m_Closed || m_CloseFrame; }

    /// A frame of the opcode (2 binary, 9 ping, 10 pong, 8 close); not final for a fragment. Masked, as a
    /// client's must be, unless told otherwise.
    void SendFrame(uint8_t opcode, const std::vector<uint8_t>& payload, bool final = true, bool masked = true)
    {
        std::vector<uint8_t> frame;
        frame.push_back((uint8_t)((final ? 0x80 : 0) | opcode));
        const size_t length = payload.size();
        const uint8_t maskBit = masked ? 0x80 : 0;
        if (length < 126)
            frame.push_back((uint8_t)(maskBit | length));
        else if (length < 65536)
        {
            // The length follows in two bytes, high byte first: 300 masked is written 0xFE, 0x01,
            // 0x2C.
            frame.push_back(maskBit | 126);
            frame.push_back((uint8_t)(length >> 8));
            frame.push_back((uint8_t)length);
        }
        else
        {
            frame.push_back(maskBit | 127);
            for (int shift = 56; shift >= 0; shift -= 8)
                frame.push_back((uint8_t)((uint64_t)length >> shift));
        }
        // A fixed key keeps the bytes on the wire the same from run to run. Byte i is XORed with
        // key byte i % 4, so the reader undoes it with the same operation.
        const uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
        if (masked)
            frame.insert(frame.end(), mask, mask + 4);
        for (size_t i = 0; i < length; ++i)
            frame.push_back(masked ? payload[i] ^ mask[i % 4] : payload[i]);
        Write(frame.data(), frame.size());
    }
    void SendMessage(uint8_t channel, const std::vector<uint8_t>& message)
    {
        // The channel travels as the first payload byte, so an empty message still makes a payload
        // of one byte.
        std::vector<uint8_t> payload(message.size() + 1);
        payload[0] = channel;
        if (!message.empty())
            std::memcpy(payload.data() + 1, message.data(), message.size());
        SendFrame(2, payload);
    }

    // Payloads of the server's binary frames in order of arrival, whole: a leading channel byte is
    // not split off.
    std::vector<std::vector<uint8_t>> m_Binary;
    /// The status code of the server's close frame (0 without one, or one with no code).
    int m_CloseStatus = 0;
    /// The payloads of the server's pongs.
    std::vector<std::vector<uint8_t>> m_Pongs;
    int m_Pings = 0;
    // When false, pings are still counted in m_Pings but get no pong, which lets a test play a
    // silent client.
    bool m_AnswerPings = true;
    bool m_Reading = true;
    std::string m_Status;

private:
    void Write(const uint8_t* bytes, size_t length)
    {
        size_t done = 0;
        // A full send buffer is retried at once, and the cap on tries keeps a server that stopped
        // reading from hanging the test. What is unsent after that is dropped.
        for (int tries = 0; done < length && tries < 100000; ++tries)
        {
            const ssize_t sent = send(m_Socket, bytes + done, length - done, MSG_NOSIGNAL);
            if (sent > 0)
                done += (size_t)sent;
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                return;
        }
    }
    void ParseFrames()
    {
        for (;;)
        {
            // Nothing is removed from m_In until a frame is complete, so each early return leaves
            // a partial frame to be parsed anew after the next read.
            if (m_In.size() < 2)
                return;
            const uint8_t opcode = m_In[0] & 0x0F;
            uint64_t length = m_In[1] & 0x7F;
            size_t at = 2;
            if (length == 126)
            {
                if (m_In.size() < 4)
                    return;
                // The 16-bit length is big-endian: bytes 0x01, 0x2C give 300, and the payload then
                // starts at offset 4.
                length = ((uint64_t)m_In[2] << 8) | m_In[3];
                at = 4;
            }
            else if (length == 127)
            {
                if (m_In.size() < 10)
                    return;
                length = 0;
                for (int i = 0; i < 8; ++i)
                    length = (length << 8) | m_In[2 + (size_t)i];
                at = 10;
            }
            if (m_In.size() < at + length)
                return;
            std::vector<uint8_t> payload(m_In.begin() + (std::ptrdiff_t)at,
                                         m_In.begin() + (std::ptrdiff_t)(at + length));
            // Erased before the frame is acted on; payload is a copy, so it stays valid for the
            // pong.
            m_In.erase(m_In.begin(), m_In.begin() + (std::ptrdiff_t)(at + length));
            if (opcode == 2)
                m_Binary.push_back(payload);
            else if (opcode == 10)
                m_Pongs.push_back(payload);
            else if (opcode == 9)
            {
                ++m_Pings;
                if (m_AnswerPings)
                    SendFrame(10, payload);
            }
            else if (opcode == 8)
            {
                m_CloseFrame = true;
                // A close frame may carry no code. With one, 0x03, 0xE8 gives 1000.
                if (payload.size() >= 2)
                    m_CloseStatus = (payload[0] << 8) | payload[1];
            }
        }
    }

    int m_Socket = -1;
    bool m_Connected = false;
    bool m_Upgraded = false;
    bool m_Closed = false;
    bool m_CloseFrame = false;
    // Bytes received but not yet consumed: the HTTP response at first, later the start of an
    // unfinished frame.
    std::vector<uint8_t> m_In;
};
}
