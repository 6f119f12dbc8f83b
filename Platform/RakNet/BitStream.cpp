/*
 * Packs and unpacks bits in a byte vector. Reads and writes go through ReadByteBits and
 * WriteByteBits, except raw blocks starting on a byte boundary, which are copied whole. Writes
 * advance m_BitsUsed and reads advance m_ReadOffset, independently over the same data.
 * ReadByteBits does no bounds check, so its callers compare the request with GetNumberOfUnreadBits
 * first.
 */
#include "Platform/RakNet/BitStream.h"

BitStream::BitStream(const unsigned char* data, unsigned int lengthInBytes, bool /*copyData*/)
{
    if (data != nullptr && lengthInBytes != 0)
        m_Data.assign(data, data + lengthInBytes);
    m_BitsUsed = lengthInBytes * 8;
}

// Takes bits from the top of value, so count must be 0 to 8. With 6 bits used, writing 0xA0 with
// count 3 sets mask 0x02 in the current byte, leaves its last bit 0, then adds a byte and sets
// 0x80 there.
void BitStream::WriteByteBits(unsigned char value, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i)
    {
        if ((m_BitsUsed & 7) == 0)
            m_Data.push_back(0);
        if (value & (0x80u >> i))
            m_Data[m_BitsUsed >> 3] |= (unsigned char)(0x80u >> (m_BitsUsed & 7));
        ++m_BitsUsed;
    }
}

unsigned char BitStream::ReadByteBits(unsigned int count)
{
    unsigned char value = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        if (m_Data[m_ReadOffset >> 3] & (0x80u >> (m_ReadOffset & 7)))
            value |= (unsigned char)(0x80u >> i);
        ++m_ReadOffset;
    }
    return value;
}

void BitStream::Write0() { WriteByteBits(0x00, 1); }
void BitStream::Write1() { WriteByteBits(0x80, 1); }

void BitStream::Write(const char* data, unsigned int numberOfBytes)
{
    // On a boundary the next byte to fill is the one past the end of m_Data, so the block can be
    // appended whole.
    if ((m_BitsUsed & 7) == 0)
    {
        m_Data.insert(m_Data.end(), data, data + numberOfBytes);
        m_BitsUsed += numberOfBytes * 8;
        return;
    }
    for (unsigned int i = 0; i < numberOfBytes; ++i)
        WriteByteBits((unsigned char)data[i], 8);
}

void BitStream::Write(const BitStream* other)
{
    if (other == nullptr || other == this)
        return;
    const unsigned int bits = other->m_BitsUsed;
    for (unsigned int i = 0; i < bits / 8; ++i)
        WriteByteBits(other->m_Data[i], 8);
    if (bits & 7)
        WriteByteBits(other->m_Data[bits / 8], bits & 7);
}

void BitStream::WriteBits(const unsigned char* input, unsigned int numberOfBitsToWrite, bool rightAlignedBits)
{
    const unsigned int whole = numberOfBitsToWrite / 8;
    const unsigned int rest = numberOfBitsToWrite & 7;
    for (unsigned int i = 0; i < whole; ++i)
        WriteByteBits(input[i], 8);
    // WriteByteBits wants the leftover bits at the top: 10 right-aligned bits from AB 03 write AB,
    // then the top two bits of 03 << 6 = C0.
    if (rest != 0)
        WriteByteBits(rightAlignedBits ? (unsigned char)(input[whole] << (8 - rest)) : input[whole], rest);
}

bool BitStream::Read(bool& value)
{
    if (GetNumberOfUnreadBits() < 1)
        return false;
    value = ReadByteBits(1) != 0;
    return true;
}

bool BitStream::ReadBit()
{
    bool value = false;
    return Read(value) && value;
}

bool BitStream::Read(char* output, unsigned int numberOfBytes)
{
    // Dividing the unread bits avoids the overflow that numberOfBytes * 8 could have.
    if (GetNumberOfUnreadBits() / 8 < numberOfBytes)
        return false;
    if ((m_ReadOffset & 7) == 0)
    {
        if (numberOfBytes != 0)
            std::memcpy(output, m_Data.data() + m_ReadOffset / 8, numberOfBytes);
        m_ReadOffset += numberOfBytes * 8;
        return true;
    }
    for (unsigned int i = 0; i < numberOfBytes; ++i)
        output[i] = (char)ReadByteBits(8);
    return true;
}

bool BitStream::ReadBits(unsigned char* output, unsigned int numberOfBitsToRead, bool alignBitsToRight)
{
    if (GetNumberOfUnreadBits() < numberOfBitsToRead)
        return false;
    const unsigned int whole = numberOfBitsToRead / 8;
    const unsigned int rest = numberOfBitsToRead & 7;
    for (unsigned int i = 0; i < whole; ++i)
        output[i] = ReadByteBits(8);
    if (rest != 0)
    {
        const unsigned char top = ReadByteBits(rest);
        output[whole] = alignBitsToRight ? (unsigned char)(top >> (8 - rest)) : top;
    }
    return true;
}

void BitStream::IgnoreBits(unsigned int bits)
{
    // Clamping keeps the read position from passing m_BitsUsed, which would wrap the unsigned
    // unread count.
    const unsigned int unread = GetNumberOfUnreadBits();
    m_ReadOffset += bits > unread ? unread : bits;
}

void BitStream::AlignWriteToByteBoundary()
{
    // Bytes are added as 0, so the padding needs no write and only the count moves: 13 becomes 16,
    // and 16 stays.
    m_BitsUsed = (m_BitsUsed + 7) & ~7u;
}
