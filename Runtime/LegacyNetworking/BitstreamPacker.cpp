/*
 * Reads or writes values on a bit stream through one set of Serialize calls, the direction being
 * fixed at construction. Without a new state, values travel in full. With one, each value is
 * compared with the previous record, most types send a flag bit and the value only if it changed,
 * and the resulting value is appended to the new record. Two cursors walk the records in step with
 * the calls, so both ends must serialize the same types in the same order and start from matching
 * previous records.
 */
#include "Runtime/LegacyNetworking/BitstreamPacker.h"

#include <cmath>
#include <cstring>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/StringCompressor.h"

namespace
{
const int kPackerStringLimit = 4096;

template<class T> bool PackerUnchanged(const T& a, const T& b, float) { return a == b; }
template<> bool PackerUnchanged<float>(const float& a, const float& b, float maxDelta)
{
    // The limit itself still counts as unchanged. A NaN on either side makes the comparison false,
    // so such a value is sent again.
    return std::fabs(a - b) <= maxDelta;
}
}

BitstreamPacker::BitstreamPacker(BitStream& stream, std::vector<uint8_t>* newState, uint8_t* prevState, int prevSize, bool reading)
{
    Init(stream, newState, prevState, prevSize, reading);
}

BitstreamPacker::BitstreamPacker(BitStream& stream, bool reading)
{
    Init(stream, nullptr, nullptr, 0, reading);
}

void BitstreamPacker::Init(BitStream& stream, std::vector<uint8_t>* newState, uint8_t* prevState, int prevSize, bool reading)
{
    m_Stream = &stream;
    m_NewState = newState;
    m_PrevState = prevState;
    // A null record or a negative size becomes an empty record, so every read from it yields
    // zeros.
    m_PrevSize = prevState != nullptr && prevSize > 0 ? prevSize : 0;
    m_PrevPos = 0;
    m_NewPos = 0;
    m_Changed = false;
    m_Reading = reading;
    m_ReadOK = true;
}

void BitstreamPacker::ReadRecordBytes(void* out, int size)
{
    // Past the end the value reads as zero and the cursor still advances. A first update without a
    // record is thus a delta against zeros: an integer 0 costs just its flag bit.
    if (m_PrevState != nullptr && m_PrevPos >= 0 && m_PrevPos + size <= m_PrevSize)
        std::memcpy(out, m_PrevState + m_PrevPos, (size_t)size);
    else
        std::memset(out, 0, (size_t)size);
    m_PrevPos += size;
}

void BitstreamPacker::WriteRecordBytes(const void* data, int size)
{
    if (m_NewState == nullptr)
        return;
    // The vector grows but never shrinks here; bytes it already held are overwritten from the
    // start.
    if ((int)m_NewState->size() < m_NewPos + size)
        m_NewState->resize((size_t)(m_NewPos + size));
    std::memcpy(m_NewState->data() + m_NewPos, data, (size_t)size);
    m_NewPos += size;
}

void BitstreamPacker::ReadPackState(bool& value)
{
    unsigned char byte = 0;
    ReadRecordBytes(&byte, 1);
    // Any nonzero byte counts as true, so a bool never takes on an odd bit pattern from the
    // record.
    value = byte != 0;
}
void BitstreamPacker::ReadPackState(unsigned char& value) { ReadRecordBytes(&value, 1); }
void BitstreamPacker::ReadPackState(short& value) { ReadRecordBytes(&value, 2); }
void BitstreamPacker::ReadPackState(unsigned int& value) { ReadRecordBytes(&value, 4); }
void BitstreamPacker::ReadPackState(float& value) { ReadRecordBytes(&value, 4); }
void BitstreamPacker::ReadPackState(NetworkViewID& value)
{
    // Field by field, an ID takes 12 bytes in the record. WritePackState must keep the same order
    // and sizes.
    ReadRecordBytes(&value.m_LevelPrefix, 4);
    ReadRecordBytes(&value.m_ID, 4);
    ReadRecordBytes(&value.m_Type, 4);
}
void BitstreamPacker::ReadPackState(std::string& value)
{
    uint32_t length = 0;
    ReadRecordBytes(&length, 4);
    value.clear();
    if (length == 0)
        return;
    // The sum is done in 64 bits, as a damaged length near 4 billion would wrap in 32 bits and
    // pass the check.
    if (m_PrevState != nullptr && m_PrevPos >= 0 && (long long)m_PrevPos + length <= (long long)m_PrevSize)
    {
        value.assign(reinterpret_cast<const char*>(m_PrevState + m_PrevPos), length);
        m_PrevPos += (int)length;
    }
    else
    {
        m_PrevPos = m_PrevSize; // a damaged record: the rest reads as zeros
    }
}

void BitstreamPacker::WritePackState(bool value)
{
    const unsigned char byte = value ? 1 : 0;
    WriteRecordBytes(&byte, 1);
}
void BitstreamPacker::WritePackState(unsigned char value) { WriteRecordBytes(&value, 1); }
void BitstreamPacker::WritePackState(short value) { WriteRecordBytes(&value, 2); }
void BitstreamPacker::WritePackState(unsigned int value) { WriteRecordBytes(&value, 4); }
void BitstreamPacker::WritePackState(float value) { WriteRecordBytes(&value, 4); }
void BitstreamPacker::WritePackState(const NetworkViewID& value)
{
    WriteRecordBytes(&value.m_LevelPrefix, 4);
    WriteRecordBytes(&value.m_ID, 4);
    WriteRecordBytes(&value.m_Type, 4);
}
void BitstreamPacker::WritePackState(const std::string& value)
{
    // The length goes first, without a terminator, so strings holding zero bytes survive. "abc"
    // takes 4 + 3 = 7 bytes.
    const uint32_t length = (uint32_t)value.size();
    WriteRecordBytes(&length, 4);
    if (length != 0)
        WriteRecordBytes(value.data(), (int)length);
}

// Full and delta forms of every value but bool and string: readValue(T&) -> bool and
// writeValue(const T&) move the value through the stream, unchanged(a, b) compares.
template<class T, class ReadValue, class WriteValue, class Unchanged>
void BitstreamPacker::SerializeValue(T& value, ReadValue readValue, WriteValue writeValue, Unchanged unchanged)
{
    // The full form has no flag bit, so both ends must agree on which form is used. Each write
    // counts as a change here, as there is nothing to compare with.
    if (m_NewState == nullptr)
    {
        if (m_Reading)
        {
            T read;
            // Reading into a temporary leaves the caller's value alone when the stream runs out.
            if (readValue(read))
                value = read;
            else
                m_ReadOK = false;
        }
        else
        {
            writeValue(value);
            m_Changed = true;
        }
        return;
    }
    T previous;
    // The old value is consumed even if it's then replaced, since the next value's place in the
    // record depends on the cursor.
    ReadPackState(previous);
    if (m_Reading)
    {
        // If the flag or the value can't be read, the previous value stands. It still goes into
        // the new record, which keeps its layout.
        T taken = previous;
        bool changed = false;
        if (!m_Stream->Read(changed))
        {
            m_ReadOK = false;
        }
        else if (changed)
        {
            T read;
            if (readValue(read))
                taken = read;
            else
                m_ReadOK = false;
        }
        WritePackState(taken);
        value = taken;
        return;
    }
    if (unchanged(value, previous))
    {
        m_Stream->Write0();
        // The old value is recorded, not the current one, because the receiver still holds the old
        // one. With a tolerance of 0.1, going from 1.0 to 1.08 sends nothing and keeps 1.0; a
        // later 1.16 differs by 0.16 and is sent. Recording 1.08 would let small steps drift
        // unseen.
        WritePackState(previous);
        return;
    }
    // The flag precedes the value because the reader decides from it whether a value follows.
    m_Stream->Write1();
    writeValue(value);
    WritePackState(value);
    m_Changed = true;
}

template<class T> void BitstreamPacker::SerializeNumber(T& value, float maxDelta)
{
    BitStream& stream = *m_Stream;
    SerializeValue(
        value, [&stream](T& out) { return stream.Read(out); }, [&stream](const T& in) { stream.Write(in); },
        [maxDelta](const T& a, const T& b) { return PackerUnchanged(a, b, maxDelta); });
}

void BitstreamPacker::Serialize(bool& value)
{
    if (m_NewState == nullptr)
    {
        if (m_Reading)
        {
            bool read = false;
            if (m_Stream->Read(read))
                value = read;
            else
                m_ReadOK = false;
        }
        else
        {
            // A bool is a single bit on the stream, so a separate flag would save nothing; the
            // value is sent as it is in both forms.
            m_Stream->Write(value);
            m_Changed = true;
        }
        return;
    }
    bool previous = false;
    ReadPackState(previous);
    if (m_Reading)
    {
        bool read = previous;
        if (!m_Stream->Read(read))
        {
            m_ReadOK = false;
            // A failed read may have altered the variable, so the previous value is put back
            // before it is recorded.
            read = previous;
        }
        WritePackState(read);
        value = read;
        return;
    }
    m_Stream->Write(value);
    WritePackState(value);
    // The bit travels either way, but the packer counts as changed only when it differs from the
    // record.
    if (value != previous)
        m_Changed = true;
}

void BitstreamPacker::Serialize(unsigned char& value) { SerializeNumber(value, 0.0f); }
void BitstreamPacker::Serialize(short& value) { SerializeNumber(value, 0.0f); }
void BitstreamPacker::Serialize(unsigned int& value) { SerializeNumber(value, 0.0f); }
void BitstreamPacker::Serialize(float& value, float maxDelta) { SerializeNumber(value, maxDelta); }

void BitstreamPacker::Serialize(Vector3f& value, float maxDelta)
{
    // Each component has its own flag and tolerance, so moving along one axis sends one float and
    // two flag bits in delta form.
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

void BitstreamPacker::Serialize(Quaternionf& value, float maxDelta)
{
    // Components are treated independently and no normalization takes place, so a partial update
    // can leave the length slightly off 1.
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

void BitstreamPacker::Serialize(NetworkViewID& value)
{
    BitStream& stream = *m_Stream;
    // On the stream the ID uses its own Read and Write, whose format is independent of the 12-byte
    // record form.
    SerializeValue(
        value, [&stream](NetworkViewID& out) { return out.Read(stream); }, [&stream](const NetworkViewID& in) { in.Write(stream); },
        [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; });
}

void BitstreamPacker::Serialize(std::string& value)
{
    StringCompressor* compressor = StringCompressor::Instance();
    if (m_NewState == nullptr)
    {
        if (m_Reading)
        {
            std::string read;
            // In the full form a failed decode gives an empty string; in the delta form below, the
            // previous string is kept.
            if (!compressor->DecodeString(&read, kPackerStringLimit, m_Stream))
                read.clear();
            value = read;
        }
        else
        {
            compressor->EncodeString(value, kPackerStringLimit, m_Stream);
            m_Changed = true;
        }
        return;
    }
    std::string previous;
    ReadPackState(previous);
    if (m_Reading)
    {
        std::string taken = previous;
        bool changed = false;
        if (m_Stream->Read(changed) && changed)
        {
            std::string read;
            if (compressor->DecodeString(&read, kPackerStringLimit, m_Stream))
                taken = read;
        }
        WritePackState(taken);
        value = taken;
        return;
    }
    // What travels is at most 4095 bytes: the record holds what the receivers hold.
    const std::string sent = value.substr(0, kPackerStringLimit - 1);
    // Comparing the shortened text matters for long strings: if a 5000-byte value changes only
    // after byte 4095, the receiver would see no difference, so nothing is sent.
    if (sent == previous)
    {
        m_Stream->Write0();
        WritePackState(previous);
        return;
    }
    m_Stream->Write1();
    compressor->EncodeString(sent, kPackerStringLimit, m_Stream);
    WritePackState(sent);
    m_Changed = true;
}

void BitstreamPacker::Serialize(char* data, int& length)
{
    // Raw bytes bypass the records and have no delta form. The length isn't sent, so the reader
    // must already know it; zero or negative lengths leave the stream untouched.
    if (data == nullptr || length <= 0)
        return;
    if (m_Reading)
    {
        if (!m_Stream->Read(data, (unsigned int)length))
            m_ReadOK = false;
        return;
    }
    m_Stream->Write(data, (unsigned int)length);
    m_Changed = true;
}
