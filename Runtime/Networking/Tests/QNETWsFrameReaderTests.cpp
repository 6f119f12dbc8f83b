// The reader of a WebSocket client's frames: data in pieces, control frames
// whole, and the frames RFC 6455 makes protocol errors, each fed whole and
// byte by byte.

#include "Runtime/Networking/QNET/WsFrameReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
typedef std::vector<uint8_t> WsFrameBytes;

/// A frame as a client writes it: the first byte (final bit, reserved bits, opcode), masked unless told
/// otherwise, with the length in its shortest form unless a wider one is asked (2 or 8 bytes).
WsFrameBytes ClientFrame(uint8_t first, const WsFrameBytes& payload, bool masked = true, int lengthBytes = 0)
{
    WsFrameBytes frame{first};
    const uint8_t maskBit = masked ? 0x80 : 0;
    const size_t length = payload.size();
    if (lengthBytes == 0)
        lengthBytes = length < 126 ? 0 : length < 65536 ? 2 : 8;
    if (lengthBytes == 0)
        frame.push_back((uint8_t)(maskBit | length));
    else
    {
        frame.push_back((uint8_t)(maskBit | (lengthBytes == 2 ? 126 : 127)));
        for (int shift = 8 * (lengthBytes - 1); shift >= 0; shift -= 8)
            frame.push_back((uint8_t)((uint64_t)length >> shift));
    }
    const uint8_t mask[4] = {0xA1, 0x07, 0x5C, 0xE3};
    if (masked)
        frame.insert(frame.end(), mask, mask + 4);
    for (size_t i = 0; i < length; ++i)
        frame.push_back(masked ? (uint8_t)(payload[i] ^ mask[i % 4]) : payload[i]);
    return frame;
}

WsFrameBytes Bytes(size_t count, uint8_t first = 0)
{
    WsFrameBytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = (uint8_t)(first + i * 7);
    return bytes;
}

WsFrameBytes Joined(std::initializer_list<WsFrameBytes> parts)
{
    WsFrameBytes all;
    for (const WsFrameBytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

/// What the reader handed on, as text: "data <bytes> final <0|1>" per message, "ping <n>", "pong", "close <n>".
struct Recorded : QNET::WsFrameReader::Sink
{
    void Data(const uint8_t* data, size_t length, bool final, uint64_t remaining) override
    {
        message.insert(message.end(), data, data + length);
        remainders.push_back(remaining);
        if (final)
        {
            messages.push_back(message);
            message.clear();
        }
    }
    void Ping(const uint8_t* payload, size_t length) override { pings.emplace_back(payload, payload + length); }
    void Pong() override { ++pongs; }
    void Close(const uint8_t* payload, size_t length) override { closes.emplace_back(payload, payload + length); }

    std::vector<WsFrameBytes> messages;
    WsFrameBytes message;
    std::vector<uint64_t> remainders;
    std::vector<WsFrameBytes> pings;
    int pongs = 0;
    std::vector<WsFrameBytes> closes;
};

/// Feeds the stream whole, or one byte at a time; whether the reader took it all without a protocol error.
bool Read(WsFrameBytes stream, Recorded& out, bool byteByByte)
{
    QNET::WsFrameReader reader;
    bool ok = true;
    if (!byteByByte)
        return reader.Feed(stream.data(), stream.size(), out);
    for (uint8_t& byte : stream)
        ok = reader.Feed(&byte, 1, out) && ok;
    EXPECT_EQ(!ok, reader.Failed());
    return ok;
}
} // namespace

TEST(QNETWsFrameReader, DataFramesArriveUnmaskedInPiecesAndMessagesEndAtTheirFinalFrame)
{
    const WsFrameBytes big = Bytes(70000, 3);
    const WsFrameBytes stream = Joined({
        ClientFrame(0x82, Bytes(10, 1)),
        ClientFrame(0x82, {}),                           // an empty message
        ClientFrame(0x02, Bytes(300, 2)),                // a message in three frames,
        ClientFrame(0x89, Bytes(4, 9)),                  // a ping between its frames,
        ClientFrame(0x00, Bytes(5, 4)),
        ClientFrame(0x80, {}),                           // ended by an empty frame
        ClientFrame(0x81, Bytes(3, 5)),                  // text is data too
        ClientFrame(0x82, big),                          // a 64-bit length
        ClientFrame(0x82, Bytes(20, 6), true, 8),        // a wider length form than needed
        ClientFrame(0x8A, {}),
    });
    for (const bool byteByByte : {false, true})
    {
        Recorded out;
        EXPECT_TRUE(Read(stream, out, byteByByte)) << byteByByte;
        WsFrameBytes three = Bytes(300, 2);
        const WsFrameBytes rest = Bytes(5, 4);
        three.insert(three.end(), rest.begin(), rest.end());
        const std::vector<WsFrameBytes> expected = {Bytes(10, 1), {}, three, Bytes(3, 5), big, Bytes(20, 6)};
        EXPECT_EQ(expected, out.messages) << byteByByte;
        EXPECT_TRUE(out.message.empty()) << byteByByte;
        EXPECT_EQ(std::vector<WsFrameBytes>{Bytes(4, 9)}, out.pings) << byteByByte;
        EXPECT_EQ(1, out.pongs) << byteByByte;
        EXPECT_TRUE(out.closes.empty()) << byteByByte;
    }
    // Fed byte by byte, each piece tells what of its frame is still to come.
    Recorded out;
    EXPECT_TRUE(Read(ClientFrame(0x82, Bytes(3)), out, true));
    EXPECT_EQ((std::vector<uint64_t>{2, 1, 0}), out.remainders);
}

TEST(QNETWsFrameReader, ACloseFrameEndsTheReading)
{
    for (const bool byteByByte : {false, true})
    {
        Recorded out;
        const WsFrameBytes status = {0x03, 0xE9, 'b', 'y', 'e'};
        EXPECT_TRUE(Read(Joined({ClientFrame(0x88, status), ClientFrame(0x82, Bytes(4))}), out, byteByByte));
        EXPECT_EQ(std::vector<WsFrameBytes>{status}, out.closes) << byteByByte;
        EXPECT_TRUE(out.messages.empty()) << "nothing is taken after the close";
    }
    Recorded empty;
    EXPECT_TRUE(Read(ClientFrame(0x88, {}), empty, false));
    EXPECT_EQ(std::vector<WsFrameBytes>{WsFrameBytes()}, empty.closes);
}

TEST(QNETWsFrameReader, ProtocolErrorsStopTheReaderBeforeAnyOfTheFrameIsHandedOn)
{
    const struct
    {
        const char* what;
        WsFrameBytes frame;
    } cases[] = {
        {"a binary frame not masked", ClientFrame(0x82, Bytes(10), false)},
        {"an empty frame not masked", ClientFrame(0x82, {}, false)},
        {"a frame of a 16-bit length not masked", ClientFrame(0x82, Bytes(300), false)},
        {"a ping not masked", ClientFrame(0x89, Bytes(2), false)},
        {"a close not masked", ClientFrame(0x88, {0x03, 0xE8}, false)},
        {"a reserved bit", ClientFrame(0xC2, Bytes(3))},
        {"the third reserved bit", ClientFrame(0x92, Bytes(3))},
        {"opcode 3", ClientFrame(0x83, Bytes(3))},
        {"opcode 11", ClientFrame(0x8B, Bytes(3))},
        {"a ping in pieces", ClientFrame(0x09, Bytes(3))},
        {"a ping of 126 bytes", ClientFrame(0x89, Bytes(126))},
        {"a close of one byte", ClientFrame(0x88, {0x03})},
        {"a continuation outside a message", ClientFrame(0x80, Bytes(3))},
        {"a message inside a message", Joined({ClientFrame(0x02, Bytes(3)), ClientFrame(0x82, Bytes(3))})},
        {"a length with its 64th bit", WsFrameBytes{0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4}},
    };
    for (const auto& c : cases)
    {
        for (const bool byteByByte : {false, true})
        {
            Recorded out;
            // A good message before it arrives; nothing of the bad frame, nor of what follows it.
            const WsFrameBytes stream = Joined({ClientFrame(0x82, Bytes(2, 8)), c.frame, ClientFrame(0x82, Bytes(5))});
            EXPECT_FALSE(Read(stream, out, byteByByte)) << c.what << " " << byteByByte;
            EXPECT_EQ(std::vector<WsFrameBytes>{Bytes(2, 8)}, out.messages) << c.what << " " << byteByByte;
            if (std::string(c.what) != "a message inside a message")
            {
                EXPECT_TRUE(out.message.empty()) << c.what << " " << byteByByte;
            }
            EXPECT_TRUE(out.pings.empty() && out.closes.empty()) << c.what;
        }
    }
}
