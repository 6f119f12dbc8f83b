/*
 * Packs floats, integers and rotations into tight bit streams and unpacks them again. BitWriter
 * and BitReader share one bit order, and the pack and unpack methods of a type must agree on
 * widths and item order, since the stream itself holds no markers. Floats are stored as steps
 * between a start value and a range, integers at the width of the largest one, and rotations in 32
 * bits each. Unpacking checks the remaining bits before it takes an item, so a short stream ends
 * in defaults or untouched output.
 */
#include "Runtime/Meshes/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Math/Quaternion.h"

namespace
{
/// Appends items of a given width to a zero-filled byte stream.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* data) : m_Data(data), m_Bit(0) {}

    // Lowest bit first, and an item may cross bytes: the value 5 in 3 bits at position 6 sets bit
    // 6 of one byte and bit 0 of the next. Bits are only ever set, never cleared, hence the
    // zero-filled stream.
    void Write(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_Bit)
        {
            if ((value >> i) & 1u)
                m_Data[m_Bit >> 3] |= (uint8_t)(1u << (m_Bit & 7));
        }
    }

private:
    uint8_t* m_Data;
    uint64_t m_Bit;
};

/// Reads items of a given width; never past the stream's last byte.
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t size, uint64_t firstBit) : m_Data(data), m_Bits((uint64_t)size * 8), m_Bit(firstBit) {}

    /// Whether bits more bits lie inside the stream.
    bool CanRead(int bits) const { return m_Bit <= m_Bits && m_Bits - m_Bit >= (uint64_t)bits; }

    // Mirrors the order of BitWriter::Write. Bits past the end read as 0, but the position still
    // advances.
    uint32_t Read(int bits)
    {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_Bit)
        {
            if (m_Bit < m_Bits && ((m_Data[m_Bit >> 3] >> (m_Bit & 7)) & 1u))
                value |= 1u << i;
        }
        return value;
    }

private:
    const uint8_t* m_Data;
    uint64_t m_Bits;
    uint64_t m_Bit;
};

inline uint64_t MaxForBits(int bits)
{
    return (bits >= 32 ? 0xFFFFFFFFull : ((1ull << bits) - 1));
}

inline size_t ByteCount(uint64_t items, int bits)
{
    return (size_t)((items * (uint64_t)bits + 7) / 8);
}

inline const float& FloatAt(const float* base, int chunk, int chunkStride, int item)
{
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(base) + (ptrdiff_t)chunk * chunkStride)[item];
}
} // namespace

void PackedFloatVector::PackFloats(const float* data, int itemCountInChunk, int chunkStride, int chunkCount, int bitSize,
                                   bool adjustBitSize)
{
    float smallest = std::numeric_limits<float>::infinity();
    float largest = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < chunkCount; ++c)
    {
        for (int i = 0; i < itemCountInChunk; ++i)
        {
            const float x = FloatAt(data, c, chunkStride, i);
            smallest = std::min(smallest, x);
            largest = std::max(largest, x);
        }
    }

    m_Range = largest - smallest;
    // With adjustment, bitSize is the width for a range of 1, and wider ranges get more bits to
    // keep a similar step. For 10 bits and a range of 5, log2 is about 2.32, rounded up to 3,
    // which gives 13 bits.
    if (adjustBitSize && m_Range > 0.0f)
        bitSize += (int)std::ceil(std::log2(m_Range));
    // Our choice for the lower end: a small range never takes the size below 1 bit.
    bitSize = std::max(1, std::min(32, bitSize));

    m_NumItems = (uint32_t)(std::max(0, chunkCount) * std::max(0, itemCountInChunk));
    m_Start = smallest;
    // Equal values need no stream at all: the width is 0 and UnpackFloats returns m_Start for
    // every item.
    m_BitSize = smallest == largest ? 0 : (uint8_t)bitSize;
    m_Data.clear();
    m_Data.resize_initialized(ByteCount(m_NumItems, m_BitSize), 0);
    if (m_BitSize == 0)
        return;

    // Kept in double because a float cannot hold the 32-bit maximum exactly. Adding 0.5 below
    // rounds to the nearest step: at 8 bits, v = 0.25 gives 64.25 and stores 64.
    const double maxValue = (double)MaxForBits(m_BitSize);
    const float scale = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    BitWriter writer(m_Data.data());
    for (int c = 0; c < chunkCount; ++c)
    {
        for (int i = 0; i < itemCountInChunk; ++i)
        {
            float v = (FloatAt(data, c, chunkStride, i) - m_Start) * scale;
            v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // a NaN becomes 0
            writer.Write((uint32_t)(maxValue * v + 0.5), m_BitSize);
        }
    }
}

void PackedFloatVector::UnpackFloats(float* data, int itemCountInChunk, int chunkStride, int start, int chunkCount) const
{
    if (itemCountInChunk <= 0 || start < 0)
        return;
    const int bits = m_BitSize > 32 ? 32 : m_BitSize;
    if (chunkCount == -1)
        chunkCount = (int)(m_NumItems / (uint32_t)itemCountInChunk);
    // A width of 0 would divide by zero here; the step then has no effect, because the reader
    // returns 0.
    const double step = bits == 0 ? (double)m_Range : (double)m_Range / (double)MaxForBits(bits);
    BitReader reader(m_Data.data(), m_Data.size(), (uint64_t)start * bits);
    uint64_t item = (uint64_t)start;
    for (int c = 0; c < chunkCount; ++c)
    {
        float* chunk = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(data) + (ptrdiff_t)c * chunkStride);
        for (int i = 0; i < itemCountInChunk; ++i, ++item)
        {
            // The rest of the output stays untouched after this return. The item test is needed
            // for width 0, where CanRead(0) cannot signal the end.
            if (item >= m_NumItems || !reader.CanRead(bits))
                return;
            chunk[i] = (float)((double)m_Start + (double)reader.Read(bits) * step);
        }
    }
}

template<class T>
void PackedIntVector::PackInts(const T* data, int count)
{
    T largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, data[i]);

    m_NumItems = count > 0 ? (uint32_t)count : 0;
    int bits = 0;
    if (count > 0)
    {
        // Counts the bits of the largest value: 9 takes 4 bits. If all values are 0 the width is 0
        // and no bytes are stored.
        for (uint64_t v = largest; v != 0; v >>= 1)
            ++bits;
    }
    m_BitSize = (uint8_t)bits;
    m_Data.clear();
    m_Data.resize_initialized(ByteCount(m_NumItems, bits), 0);
    BitWriter writer(m_Data.data());
    for (uint32_t i = 0; i < m_NumItems && bits != 0; ++i)
        writer.Write((uint32_t)data[i], bits);
}

template<class T>
void PackedIntVector::UnpackInts(T* data) const
{
    const int bits = m_BitSize > 32 ? 32 : m_BitSize;
    BitReader reader(m_Data.data(), m_Data.size(), 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        data[i] = reader.CanRead(bits) ? (T)(reader.Read(bits) & MaxForBits(bits)) : (T)0;
}

// The template bodies live in this source file, so other files can link only to the types
// instantiated here.
template void PackedIntVector::PackInts<uint16_t>(const uint16_t*, int);
template void PackedIntVector::PackInts<uint32_t>(const uint32_t*, int);
template void PackedIntVector::UnpackInts<uint16_t>(uint16_t*) const;
template void PackedIntVector::UnpackInts<uint32_t>(uint32_t*) const;

// Stores which component is largest and its sign in 3 bits, then the other three in 9 + 10 + 10
// bits. The largest is left out because unit length gives it back, so the input must be
// normalized. The component after the largest, wrapping round, gets the 9 bits: with w largest
// that is x.
void PackedQuatVector::PackQuats(const Quaternionf* data, int count)
{
    m_NumItems = count > 0 ? (uint32_t)count : 0;
    m_Data.clear();
    m_Data.resize_initialized((size_t)m_NumItems * 4, 0);
    BitWriter writer(m_Data.data());
    for (uint32_t q = 0; q < m_NumItems; ++q)
    {
        const float c[4] = {data[q].x, data[q].y, data[q].z, data[q].w};
        int largest = 0;
        for (int i = 1; i < 4; ++i)
        {
            if (std::fabs(c[i]) > std::fabs(c[largest]))
                largest = i;
        }
        writer.Write((uint32_t)largest | (c[largest] < 0.0f ? 4u : 0u), 3);
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            const int bits = i == (largest + 1) % 4 ? 9 : 10;
            float v = (c[i] + 1.0f) * 0.5f;
            v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
            // Rounds down, so 0 does not come back exactly: at 9 bits it stores 255, which unpacks
            // to 255 / 255.5 - 1, about -0.002.
            writer.Write((uint32_t)((float)MaxForBits(bits) * v), bits);
        }
    }
}

void PackedQuatVector::UnpackQuats(Quaternionf* data) const
{
    BitReader reader(m_Data.data(), m_Data.size(), 0);
    for (uint32_t q = 0; q < m_NumItems; ++q)
    {
        // A missing item becomes a default Quaternionf, so the output still gets all m_NumItems
        // entries.
        if (!reader.CanRead(32))
        {
            data[q] = Quaternionf();
            continue;
        }
        const uint32_t flags = reader.Read(3);
        const int largest = (int)(flags & 3u);
        float c[4];
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            const int bits = i == (largest + 1) % 4 ? 9 : 10;
            c[i] = (float)((double)reader.Read(bits) / ((double)MaxForBits(bits) * 0.5) - 1.0);
            sum += c[i] * c[i];
        }
        // Rounding can push the sum of squares above 1; the clamp keeps the square root from
        // returning NaN.
        c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if (flags & 4u)
            c[largest] = -c[largest];
        data[q] = Quaternionf(c[0], c[1], c[2], c[3]);
    }
}
