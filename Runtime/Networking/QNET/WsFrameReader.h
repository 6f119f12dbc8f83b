#pragma once

// The frames a WebSocket client sends (RFC 6455, section 5), read from the
// bytes of its connection in whatever pieces they come. The WebSocket host
// reads its connections itself once the library has answered the upgrade, so
// that it sees each frame's header: the library does not refuse a client
// frame that is not masked, which the RFC (section 5.1) makes a protocol error.

#include <cstddef>
#include <cstdint>

namespace QNET
{
/// Reads a client's frames. Data frames (binary, text and their
/// continuations) are handed on piece by piece as their bytes come, unmasked
/// in place; control frames (close, ping, pong) whole. Protocol errors, after
/// which the reader takes nothing more: a frame that is not masked, reserved
/// bits set (no extension is agreed), an opcode without a meaning, a control
/// frame in pieces or longer than 125 bytes, a continuation outside a message
/// or a new message inside one, a length with its 64th bit set, a close frame
/// of one byte. After a close frame the reader takes nothing more either.
class WsFrameReader
{
public:
    /// Where the frames go.
    class Sink
    {
    public:
        virtual ~Sink() {}
        /// A piece of a data frame's payload (length may be 0 for an empty frame); final when it ends the
        /// message; remaining: the bytes of its frame still to come, as the frame's header gave them.
        virtual void Data(const uint8_t* data, size_t length, bool final, uint64_t remaining) = 0;
        /// A ping, with its payload (at most 125 bytes), to be answered with a pong of the same payload.
        virtual void Ping(const uint8_t* payload, size_t length) = 0;
        virtual void Pong() = 0;
        /// A close frame: its payload (empty, or a status code and a reason).
        virtual void Close(const uint8_t* payload, size_t length) = 0;
    };

    /// The status code of the close frame that answers a protocol error.
    static constexpr uint16_t kProtocolError = 1002;

    /// Reads the bytes (unmasking payloads in place); false once a protocol error was met, in these bytes
    /// or before.
    bool Feed(uint8_t* data, size_t length, Sink& sink);
    /// Whether a protocol error was met.
    bool Failed() const { return m_Failed; }
    /// Whether a close frame was read.
    bool Closed() const { return m_Closed; }
    /// Ready for a new connection.
    void Reset() { *this = WsFrameReader(); }

private:
    /// Takes a header byte; false on a protocol error.
    bool HeaderByte(uint8_t byte);
    /// The frame's payload is over: messages and control frames end.
    void EndFrame(Sink& sink);

    enum { kMaxControlPayload = 125, kMaxHeader = 14 };
    uint8_t m_Header[kMaxHeader] = {};
    uint8_t m_HeaderLength = 0;
    uint8_t m_HeaderNeeded = 2;
    bool m_InPayload = false;
    bool m_Final = false;
    uint8_t m_Opcode = 0;
    uint8_t m_Mask[4] = {};
    uint64_t m_PayloadLength = 0;
    uint64_t m_PayloadRead = 0;
    uint8_t m_Control[kMaxControlPayload] = {};
    bool m_InMessage = false;
    bool m_Failed = false;
    bool m_Closed = false;
};
} // namespace QNET
