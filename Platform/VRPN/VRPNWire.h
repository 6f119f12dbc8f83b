#pragma once

// The datagrams between our device remotes and our device servers: each one
// holds records of the form
//   u32 length (of what follows), u8 kind, u16 device-name length, the name,
//   then the kind's fields,
// every integer and double little-endian. A remote subscribes to a device by
// name; the server answers with a hello and then sends that device's reports.
// This is the layer's own format; it does not talk to other device servers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vrpn_wire
{
enum RecordKind : uint8_t
{
    kSubscribe = 1,
    kHello = 2,
    kAnalogReport = 3,
    kButtonReport = 4,
    kTrackerReport = 5,
};

/// The most channels one analog report carries to a handler.
const int kMaxAnalogChannels = 128;

/// One record as read from a datagram; only the kind's fields are meaningful.
struct Record
{
    RecordKind kind = kSubscribe;
    std::string device;
    int channelCount = 0;
    double channels[kMaxAnalogChannels] = {};
    int32_t button = 0;
    int32_t state = 0;
    int32_t sensor = 0;
    double position[3] = {};
    double rotation[4] = {};
};

void AppendSubscribe(std::vector<uint8_t>& out, const std::string& device);
void AppendHello(std::vector<uint8_t>& out, const std::string& device);
void AppendAnalog(std::vector<uint8_t>& out, const std::string& device, const double* channels, uint32_t count);
void AppendButton(std::vector<uint8_t>& out, const std::string& device, int32_t button, int32_t state);
void AppendTracker(std::vector<uint8_t>& out, const std::string& device, int32_t sensor, const double position[3],
                   const double rotation[4]);

/// Calls visit for every well-formed record of the datagram, in order. A record
/// shorter than its fields, of an unknown kind, or whose channel count exceeds
/// the doubles it holds is skipped; a length beyond the datagram ends the reading.
/// An analog report of more than kMaxAnalogChannels channels hands on the first ones.
template<class Visitor>
void ReadDatagram(const uint8_t* data, size_t size, Visitor&& visit);

/// Reads one record body (what follows its length field); false when malformed.
bool ReadRecord(const uint8_t* body, size_t length, Record& record);
} // namespace vrpn_wire

template<class Visitor>
void vrpn_wire::ReadDatagram(const uint8_t* data, size_t size, Visitor&& visit)
{
    size_t position = 0;
    Record record;
    while (size - position >= 4)
    {
        const uint32_t length = (uint32_t)data[position] | ((uint32_t)data[position + 1] << 8) |
                                ((uint32_t)data[position + 2] << 16) | ((uint32_t)data[position + 3] << 24);
        position += 4;
        if (length > size - position)
            return;
        if (ReadRecord(data + position, length, record))
            visit(record);
        position += length;
    }
}
