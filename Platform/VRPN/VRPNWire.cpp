#include "Platform/VRPN/VRPNWire.h"

#include <cstring>

namespace
{
void VrpnPutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)(value >> (8 * i)));
}

void VrpnPutDouble(std::vector<uint8_t>& out, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; ++i)
        out.push_back((uint8_t)(bits >> (8 * i)));
}

/// Starts a record; returns where its length field sits, filled in by VrpnEndRecord.
size_t VrpnBeginRecord(std::vector<uint8_t>& out, vrpn_wire::RecordKind kind, const std::string& device)
{
    const size_t start = out.size();
    VrpnPutU32(out, 0);
    out.push_back(kind);
    const uint16_t nameLength = (uint16_t)(device.size() > 0xFFFF ? 0xFFFF : device.size());
    out.push_back((uint8_t)nameLength);
    out.push_back((uint8_t)(nameLength >> 8));
    out.insert(out.end(), device.begin(), device.begin() + nameLength);
    return start;
}

void VrpnEndRecord(std::vector<uint8_t>& out, size_t start)
{
    const uint32_t length = (uint32_t)(out.size() - start - 4);
    for (int i = 0; i < 4; ++i)
        out[start + i] = (uint8_t)(length >> (8 * i));
}

/// A bounds-checked cursor over one record body.
class VrpnBodyReader
{
public:
    VrpnBodyReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    size_t Left() const { return m_Size - m_Position; }
    bool U8(uint8_t& value)
    {
        if (Left() < 1)
            return false;
        value = m_Data[m_Position++];
        return true;
    }
    bool U16(uint16_t& value)
    {
        if (Left() < 2)
            return false;
        value = (uint16_t)(m_Data[m_Position] | (m_Data[m_Position + 1] << 8));
        m_Position += 2;
        return true;
    }
    bool U32(uint32_t& value)
    {
        if (Left() < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= (uint32_t)m_Data[m_Position + i] << (8 * i);
        m_Position += 4;
        return true;
    }
    bool I32(int32_t& value)
    {
        uint32_t bits;
        if (!U32(bits))
            return false;
        value = (int32_t)bits;
        return true;
    }
    bool Double(double& value)
    {
        if (Left() < 8)
            return false;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= (uint64_t)m_Data[m_Position + i] << (8 * i);
        m_Position += 8;
        memcpy(&value, &bits, sizeof(value));
        return true;
    }
    bool Text(size_t length, std::string& text)
    {
        if (Left() < length)
            return false;
        text.assign((const char*)m_Data + m_Position, length);
        m_Position += length;
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};
} // namespace

void vrpn_wire::AppendSubscribe(std::vector<uint8_t>& out, const std::string& device)
{
    VrpnEndRecord(out, VrpnBeginRecord(out, kSubscribe, device));
}

void vrpn_wire::AppendHello(std::vector<uint8_t>& out, const std::string& device)
{
    VrpnEndRecord(out, VrpnBeginRecord(out, kHello, device));
}

void vrpn_wire::AppendAnalog(std::vector<uint8_t>& out, const std::string& device, const double* channels,
                             uint32_t count)
{
    const size_t start = VrpnBeginRecord(out, kAnalogReport, device);
    VrpnPutU32(out, count);
    for (uint32_t i = 0; i < count; ++i)
        VrpnPutDouble(out, channels[i]);
    VrpnEndRecord(out, start);
}

void vrpn_wire::AppendButton(std::vector<uint8_t>& out, const std::string& device, int32_t button, int32_t state)
{
    const size_t start = VrpnBeginRecord(out, kButtonReport, device);
    VrpnPutU32(out, (uint32_t)button);
    VrpnPutU32(out, (uint32_t)state);
    VrpnEndRecord(out, start);
}

void vrpn_wire::AppendTracker(std::vector<uint8_t>& out, const std::string& device, int32_t sensor,
                              const double position[3], const double rotation[4])
{
    const size_t start = VrpnBeginRecord(out, kTrackerReport, device);
    VrpnPutU32(out, (uint32_t)sensor);
    for (int i = 0; i < 3; ++i)
        VrpnPutDouble(out, position[i]);
    for (int i = 0; i < 4; ++i)
        VrpnPutDouble(out, rotation[i]);
    VrpnEndRecord(out, start);
}

bool vrpn_wire::ReadRecord(const uint8_t* body, size_t length, Record& record)
{
    VrpnBodyReader reader(body, length);
    uint8_t kind = 0;
    uint16_t nameLength = 0;
    if (!reader.U8(kind) || !reader.U16(nameLength) || !reader.Text(nameLength, record.device))
        return false;
    record.kind = (RecordKind)kind;
    switch (kind)
    {
        case kSubscribe:
        case kHello:
            return true;
        case kAnalogReport:
        {
            uint32_t count = 0;
            if (!reader.U32(count) || count > reader.Left() / 8)
                return false;
            record.channelCount = count > (uint32_t)kMaxAnalogChannels ? kMaxAnalogChannels : (int)count;
            for (int i = 0; i < record.channelCount; ++i)
                reader.Double(record.channels[i]);
            return true;
        }
        case kButtonReport:
            return reader.I32(record.button) && reader.I32(record.state);
        case kTrackerReport:
            if (!reader.I32(record.sensor))
                return false;
            for (double& value : record.position)
                if (!reader.Double(value))
                    return false;
            for (double& value : record.rotation)
                if (!reader.Double(value))
                    return false;
            return true;
        default:
            return false;
    }
}
