#pragma once
// A growable stream of bits. Bits go most significant first within a byte;
// multi-byte values written with Write are big-endian; WriteBits takes the
// whole bytes of a field in memory order and then the low bits of a final
// partial byte, and ReadBits is its exact inverse. Reads never go past the
// bits written: a read that would returns false and leaves the read position.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

class BitStream
{
public:
    BitStream() {}
    /// A stream over a copy of the bytes given, positioned at the start.
    BitStream(const unsigned char* data, unsigned int lengthInBytes, bool copyData);

    void Reset() { m_Data.clear(); m_BitsUsed = 0; m_ReadOffset = 0; }
    void ResetReadPointer() { m_ReadOffset = 0; }
    void ResetWritePointer() { m_Data.clear(); m_BitsUsed = 0; }

    void Write0();
    void Write1();
    void Write(bool value) { value ? Write1() : Write0(); }
    /// Writes an integer or float big-endian, all of its bits.
    template<class T> void Write(T value)
    {
        static_assert(std::is_arithmetic<T>::value, "numbers only");
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            WriteByteBits(bytes[sizeof(T) - 1 - i], 8);
    }
    /// Appends raw bytes (at the current bit position).
    void Write(const char* data, unsigned int numberOfBytes);
    /// Appends every bit written into another stream.
    void Write(const BitStream* other);
    void Write(const BitStream& other) { Write(&other); }
    /// See the file comment for the layout of rightAlignedBits fields.
    void WriteBits(const unsigned char* input, unsigned int numberOfBitsToWrite, bool rightAlignedBits = true);

    bool Read(bool& value);
    template<class T> bool Read(T& value)
    {
        static_assert(std::is_arithmetic<T>::value, "numbers only");
        if (GetNumberOfUnreadBits() < sizeof(T) * 8)
            return false;
        unsigned char bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[sizeof(T) - 1 - i] = ReadByteBits(8);
        std::memcpy(&value, bytes, sizeof(T));
        return true;
    }
    bool Read(char* output, unsigned int numberOfBytes);
    bool ReadBits(unsigned char* output, unsigned int numberOfBitsToRead, bool alignBitsToRight = true);
    /// The next bit (false when none is left).
    bool ReadBit();

    void IgnoreBits(unsigned int bits);
    void IgnoreBytes(unsigned int bytes) { IgnoreBits(bytes * 8); }
    void SetReadOffset(unsigned int bitOffset) { m_ReadOffset = bitOffset > m_BitsUsed ? m_BitsUsed : bitOffset; }
    unsigned int GetReadOffset() const { return m_ReadOffset; }
    void AlignReadToByteBoundary() { IgnoreBits((8 - (m_ReadOffset & 7)) & 7); }
    void AlignWriteToByteBoundary();

    unsigned int GetNumberOfBitsUsed() const { return m_BitsUsed; }
    unsigned int GetWriteOffset() const { return m_BitsUsed; }
    unsigned int GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    unsigned int GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    unsigned char* GetData() { return m_Data.data(); }
    const unsigned char* GetData() const { return m_Data.data(); }

private:
    void WriteByteBits(unsigned char value, unsigned int count); // the top `count` bits of value
    unsigned char ReadByteBits(unsigned int count);               // into the top `count` bits

    std::vector<unsigned char> m_Data;
    unsigned int m_BitsUsed = 0;
    unsigned int m_ReadOffset = 0;
};
