#pragma once

// Packed bit vectors: floats quantised to a few bits over the range they span,
// small unsigned integers in as many bits as their largest value needs, and
// unit quaternions in 32 bits each. Items follow one another in a byte stream
// with no padding, bit 0 of an item first; the bytes are stored as they are,
// never byte-swapped. Compressed meshes and compressed rotation curves use them.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Serialize/TransferFlags.h"

class Quaternionf;

/// A byte array stored as a "vector" whose "Array" node pads the stream to 4
/// bytes after the last byte; transferred in place of the array it names.
struct AlignedByteArray
{
    dynamic_array<uint8_t>& bytes;

    static const char* GetTypeString() { return Orvel::CommonString::gLiteral_vector; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(bytes);
        transfer.Align();
    }
};

template<class TransferFunction>
void TransferAlignedBytes(TransferFunction& transfer, dynamic_array<uint8_t>& bytes, const char* name,
                          TransferMetaFlags metaFlags = kNoTransferFlags)
{
    AlignedByteArray wrapper{bytes};
    transfer.Transfer(wrapper, name, metaFlags);
}


/// Floats quantised to m_BitSize bits over [m_Start, m_Start + m_Range].
struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    /// Packs chunkCount chunks of itemCountInChunk floats, the chunks chunkStride
    /// bytes apart, in bitSize bits (grown or shrunk by the range's log2 when
    /// adjustBitSize is set; at most 32). Packs into an empty vector.
    void PackFloats(const float* data, int itemCountInChunk, int chunkStride, int chunkCount, int bitSize,
                    bool adjustBitSize);
    /// Writes itemCountInChunk floats at the start of each of chunkCount chunks
    /// chunkStride bytes apart, from item start on; chunkCount -1: all items.
    /// Items whose bits lie past the stored bytes are not written.
    void UnpackFloats(float* data, int itemCountInChunk, int chunkStride, int start = 0, int chunkCount = -1) const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        TransferAlignedBytes(transfer, m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

/// Unsigned integers packed in m_BitSize bits each.
struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    /// Packs count values in as many bits as the largest needs. Instantiated for
    /// uint16_t and uint32_t.
    template<class T>
    void PackInts(const T* data, int count);
    /// Writes all m_NumItems values; a value whose bits lie past the stored
    /// bytes is 0.
    template<class T>
    void UnpackInts(T* data) const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        TransferAlignedBytes(transfer, m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

/// Unit quaternions in 32 bits: 3 flag bits (index of the largest component,
/// bit 2 its sign), then the other three components in 9 or 10 bits.
struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;

    void PackQuats(const Quaternionf* data, int count);
    /// Writes m_NumItems quaternions; those whose bits lie past the stored
    /// bytes are the identity.
    void UnpackQuats(Quaternionf* data) const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        TransferAlignedBytes(transfer, m_Data, "m_Data", kAlignBytesFlag);
    }
};
