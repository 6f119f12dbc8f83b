/*
 * Packs a view id into 16 or 32 bits of a stream, unpacks it again and formats it for log
 * messages. Write picks the shortest form that holds the id, and the leading bits tell Read first
 * the length and then the type. The two must agree on field order and widths, since nothing else
 * in the stream marks them.
 */
#include "Runtime/LegacyNetworking/NetworkViewID.h"

#include <cstdio>

#include "Platform/RakNet/BitStream.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogTypes.h"

namespace
{
void WriteViewIDField(BitStream& stream, uint32_t value, unsigned int bits)
{
    // The field's little-endian bytes, right-aligned (this platform's layout).
    stream.WriteBits(reinterpret_cast<const unsigned char*>(&value), bits, true);
}

uint32_t ReadViewIDField(BitStream& stream, unsigned int bits)
{
    uint32_t value = 0;
    stream.ReadBits(reinterpret_cast<unsigned char*>(&value), bits, true);
    return value;
}
}

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (m_Type == 1)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", m_ID);
    return text;
}

void NetworkViewID::Write(BitStream& stream) const
{
    // Scene id 5 with prefix 2 fits here: two 0 bits, 4 bits of prefix and 10 of id make 16. Id
    // 1024 or prefix 16 falls through to the 32-bit form with its wider fields.
    if (m_Type == 1 && m_ID <= 1023 && m_LevelPrefix <= 15)
    {
        stream.Write0();
        stream.Write0();
        WriteViewIDField(stream, m_LevelPrefix, 4);
        WriteViewIDField(stream, m_ID, 10);
    }
    else if (m_Type == 1 && m_ID <= 16383 && m_LevelPrefix <= 32767)
    {
        stream.Write1();
        stream.Write0();
        stream.Write0();
        WriteViewIDField(stream, m_LevelPrefix, 15);
        WriteViewIDField(stream, m_ID, 14);
    }
    else if (m_Type != 1 && m_ID <= 16383)
    {
        stream.Write0();
        stream.Write1();
        WriteViewIDField(stream, m_ID, 14);
    }
    else if (m_Type != 1 && m_ID <= 536870911u)
    {
        stream.Write1();
        stream.Write0();
        stream.Write1();
        WriteViewIDField(stream, m_ID, 29);
    }
    else
    {
        std::string message = "Network view id " + ToString() + " cannot be encoded; the unassigned id is sent instead";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0);
        // The default id is type 0 with number 0, which the 14-bit allocated form holds, so this
        // nested call ends there.
        NetworkViewID().Write(stream);
    }
}

bool NetworkViewID::Read(BitStream& stream)
{
    *this = NetworkViewID();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    unsigned int length = 16;
    if (stream.ReadBit())
    {
        length = stream.ReadBit() ? 64 : 32;
        // Two bits of the length are already consumed, so the 32-bit form needs 30 more.
        if (stream.GetNumberOfUnreadBits() < length - 2)
            return false;
    }
    const bool allocated = stream.ReadBit();
    m_Type = allocated ? 0 : 1;
    if (length == 64)
        return true; // reserved: nothing more is carried
    if (allocated)
    {
        m_ID = ReadViewIDField(stream, length == 16 ? 14 : 29);
    }
    else if (length == 16)
    {
        m_LevelPrefix = ReadViewIDField(stream, 4);
        m_ID = ReadViewIDField(stream, 10);
    }
    else
    {
        m_LevelPrefix = ReadViewIDField(stream, 15);
        m_ID = ReadViewIDField(stream, 14);
    }
    return true;
}
