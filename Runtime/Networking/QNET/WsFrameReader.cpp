/*
 * Turns a connection's bytes into frames with two alternating states: header bytes are gathered
 * one at a time until the masking key is in, then payload is taken in the largest steps the input
 * allows. Feed drives both states, HeaderByte checks and decodes the header, and EndFrame hands on
 * whole control frames and goes back to the header state. The state lasts between calls, so a
 * frame may be split at any byte.
 */
#include "Runtime/Networking/QNET/WsFrameReader.h"

#include <algorithm>
#include <cstring>

namespace QNET
{
namespace
{
enum WsOpcode : uint8_t
{
    kOpcodeContinuation = 0,
    kOpcodeText = 1,
    kOpcodeBinary = 2,
    kOpcodeClose = 8,
    kOpcodePing = 9,
    kOpcodePong = 10,
};

bool IsControl(uint8_t opcode) { return (opcode & 8) != 0; }

/// Unmasks length bytes that begin at offset into their frame's payload: eight at a time, then the rest.
void Unmask(uint8_t* data, size_t length, const uint8_t mask[4], uint64_t offset)
{
    uint8_t pattern[8];
    // Starting at the payload offset lets a piece begin in the middle of the key: at offset 5 the
    // first byte takes mask[1].
    for (int i = 0; i < 8; ++i)
        pattern[i] = mask[(offset + (uint64_t)i) & 3];
    // Eight is a multiple of the key's four bytes, so one word fits every step and the tail can go
    // on with pattern[i & 7].
    uint64_t wide;
    std::memcpy(&wide, pattern, sizeof(wide));
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof(word));
        word ^= wide;
        std::memcpy(data + i, &word, sizeof(word));
    }
    for (; i < length; ++i)
        data[i] ^= pattern[i & 7];
}
} // namespace

bool WsFrameReader::HeaderByte(uint8_t byte)
{
    m_Header[m_HeaderLength++] = byte;
    if (m_HeaderLength == 1)
    {
        m_Final = (byte & 0x80) != 0;
        m_Opcode = byte & 0x0F;
        if ((byte & 0x70) != 0)
            return false;
        if (m_Opcode != kOpcodeContinuation && m_Opcode != kOpcodeText && m_Opcode != kOpcodeBinary && m_Opcode != kOpcodeClose &&
            m_Opcode != kOpcodePing && m_Opcode != kOpcodePong)
            return false;
        // Control frames may come between the pieces of a message, so m_InMessage is neither asked
        // nor changed for them.
        if (IsControl(m_Opcode))
            return m_Final;
        return m_Opcode == kOpcodeContinuation ? m_InMessage : !m_InMessage;
    }
    if (m_HeaderLength == 2)
    {
        // A client masks every frame it sends.
        if ((byte & 0x80) == 0)
            return false;
        const uint8_t length = byte & 0x7F;
        if (IsControl(m_Opcode) && length > kMaxControlPayload)
            return false;
        // Length fields up to 125 make a header of 6 bytes, 126 makes 8 and 127 makes 14, which
        // just fills m_Header.
        m_HeaderNeeded = (uint8_t)(2 + (length == 126 ? 2 : length == 127 ? 8 : 0) + 4);
        return true;
    }
    if (m_HeaderLength < m_HeaderNeeded)
        return true;
    // The header is whole: its length, then its masking key.
    const uint8_t shortLength = m_Header[1] & 0x7F;
    if (shortLength == 126)
        m_PayloadLength = ((uint64_t)m_Header[2] << 8) | m_Header[3];
    else if (shortLength == 127)
    {
        if (m_Header[2] & 0x80)
            return false;
        m_PayloadLength = 0;
        for (int i = 2; i < 10; ++i)
            m_PayloadLength = (m_PayloadLength << 8) | m_Header[i];
    }
    else
        m_PayloadLength = shortLength;
    std::memcpy(m_Mask, m_Header + m_HeaderNeeded - 4, 4);
    m_PayloadRead = 0;
    m_InPayload = true;
    return true;
}

void WsFrameReader::EndFrame(Sink& sink)
{
    m_InPayload = false;
    m_HeaderLength = 0;
    m_HeaderNeeded = 2;
    const size_t length = (size_t)m_PayloadLength;
    switch (m_Opcode)
    {
        case kOpcodePing:
            sink.Ping(m_Control, length);
            return;
        case kOpcodePong:
            sink.Pong();
            return;
        case kOpcodeClose:
            // A close frame's payload, when there is one, begins with a two-byte status code.
            if (length == 1)
            {
                m_Failed = true;
                return;
            }
            m_Closed = true;
            sink.Close(m_Control, length);
            return;
        default:
            m_InMessage = !m_Final;
            return;
    }
}

bool WsFrameReader::Feed(uint8_t* data, size_t length, Sink& sink)
{
    size_t at = 0;
    while (at < length && !m_Failed && !m_Closed)
    {
        if (!m_InPayload)
        {
            if (!HeaderByte(data[at++]))
            {
                m_Failed = true;
                break;
            }
            // With no payload to come, the branch below would never end this frame. An empty data
            // frame is still handed on, because it may be the one that ends a message.
            if (m_InPayload && m_PayloadLength == 0)
            {
                if (!IsControl(m_Opcode))
                    sink.Data(data + at, 0, m_Final, 0);
                EndFrame(sink);
            }
            continue;
        }
        const size_t step = (size_t)std::min<uint64_t>(length - at, m_PayloadLength - m_PayloadRead);
        Unmask(data + at, step, m_Mask, m_PayloadRead);
        m_PayloadRead += step;
        // m_PayloadRead has already moved past this piece, hence the subtraction. HeaderByte has
        // held the length to 125, so the copy stays inside m_Control.
        if (IsControl(m_Opcode))
            std::memcpy(m_Control + (m_PayloadRead - step), data + at, step);
        else
            sink.Data(data + at, step, m_Final && m_PayloadRead == m_PayloadLength, m_PayloadLength - m_PayloadRead);
        at += step;
        if (m_PayloadRead == m_PayloadLength)
            EndFrame(sink);
    }
    return !m_Failed;
}
} // namespace QNET
