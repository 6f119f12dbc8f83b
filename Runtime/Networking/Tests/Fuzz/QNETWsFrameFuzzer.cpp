// Input: byte 0 gives the sizes of the pieces (1 to 64 bytes, cycling through
// the multiples of its low six bits plus one), the rest is what a WebSocket
// client sent on its connection. The stream is read whole and in those
// pieces by the host's frame reader. Properties: no crash or sanitizer
// report; both readings hand on the same messages, pings, pongs and close and
// end with the same verdict; no control payload is longer than 125 bytes; a
// piece's remaining bytes never grow within a frame, and a final piece has none.

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Networking/QNET/WsFrameReader.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Outcome : QNET::WsFrameReader::Sink
{
    void Data(const uint8_t* data, size_t length, bool final, uint64_t remaining) override
    {
        if ((m_InFrame && remaining > m_Remaining) || (final && remaining != 0))
            abort();
        m_InFrame = remaining != 0;
        m_Remaining = remaining;
        message.insert(message.end(), data, data + length);
        if (final)
        {
            log += "data " + std::to_string(message.size()) + ":" + std::string(message.begin(), message.end()) + "\n";
            message.clear();
        }
    }
    void Ping(const uint8_t* payload, size_t length) override
    {
        if (length > 125)
            abort();
        log += "ping " + std::string(payload, payload + length) + "\n";
    }
    void Pong() override { log += "pong\n"; }
    void Close(const uint8_t* payload, size_t length) override
    {
        if (length > 125 || length == 1)
            abort();
        log += "close " + std::string(payload, payload + length) + "\n";
    }

    std::string log;
    std::vector<uint8_t> message;

private:
    bool m_InFrame = false;
    uint64_t m_Remaining = 0;
};

std::string Read(std::vector<uint8_t> stream, uint8_t pieces, bool& ok)
{
    QNET::WsFrameReader reader;
    Outcome out;
    size_t at = 0;
    ok = true;
    for (int turn = 1; at < stream.size(); ++turn)
    {
        const size_t size = pieces == 0 ? stream.size() : 1 + (size_t)((turn * (pieces & 63)) % 64);
        const size_t step = std::min(size, stream.size() - at);
        const bool fed = reader.Feed(stream.data() + at, step, out);
        if (!ok && fed)
            abort();  // a reader that failed stays failed
        ok = fed;
        at += step;
    }
    return out.log + (ok ? "ok" : "failed") + (reader.Closed() ? " closed" : "") + "|" +
           std::string(out.message.begin(), out.message.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size == 0)
        return 0;
    const std::vector<uint8_t> stream(data + 1, data + size);
    bool wholeOk = false, piecesOk = false;
    const std::string whole = Read(stream, 0, wholeOk);
    const std::string pieces = Read(stream, (uint8_t)(data[0] | 1), piecesOk);
    if (whole != pieces || wholeOk != piecesOk)
        abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    int index = 0;
    auto frame = [](uint8_t first, std::vector<uint8_t> payload, bool masked = true) {
        std::vector<uint8_t> bytes{first};
        const uint8_t maskBit = masked ? 0x80 : 0;
        if (payload.size() < 126)
            bytes.push_back((uint8_t)(maskBit | payload.size()));
        else
        {
            bytes.push_back((uint8_t)(maskBit | 126));
            bytes.push_back((uint8_t)(payload.size() >> 8));
            bytes.push_back((uint8_t)payload.size());
        }
        const uint8_t mask[4] = {0x3C, 0x91, 0x02, 0xFE};
        if (masked)
            bytes.insert(bytes.end(), mask, mask + 4);
        for (size_t i = 0; i < payload.size(); ++i)
            bytes.push_back(masked ? (uint8_t)(payload[i] ^ mask[i % 4]) : payload[i]);
        return bytes;
    };
    auto write = [&](uint8_t pieces, std::initializer_list<std::vector<uint8_t>> frames) {
        std::vector<uint8_t> seed{pieces};
        for (const std::vector<uint8_t>& f : frames)
            seed.insert(seed.end(), f.begin(), f.end());
        FuzzEntrySupport::WriteSeed(folder, "seed-" + std::to_string(index++), seed.data(), seed.size());
    };
    write(1, {frame(0x82, {3, 1, 2, 3}), frame(0x89, {7}), frame(0x8A, {}), frame(0x88, {0x03, 0xE8})});
    write(5, {frame(0x02, std::vector<uint8_t>(300, 9)), frame(0x89, {}), frame(0x80, {1, 2})});
    write(9, {frame(0x81, {'h', 'i'}), frame(0x82, {}), frame(0x82, {4, 4}, false)});
    write(13, {frame(0xC2, {1}), frame(0x83, {}), frame(0x09, {}), frame(0x88, {3})});
}
