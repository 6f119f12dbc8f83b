#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <type_traits>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheWrap/ResourceImage.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

struct StreamingInfo;

/// The platform a build is made for, as a signed number; -2 is no target.
typedef int BuildTargetPlatform;

/// Whether offset pointers in blobs for the platform are 8 bytes wide (else 4).
bool IsBuildTarget64BitBlob(BuildTargetPlatform platform);
/// Whether the flags allow relocatable blobs; the platform is not consulted.
bool DoesBuildTargetSupportBlobification(BuildTargetPlatform platform, TransferInstructionFlags flags);

/// What one offset-pointer transfer leaves for the reduce-copy step: where the
/// pointer lies in the blob, where its target was placed and the blob's size
/// before the target was appended (all kNullReduceCopy for a null pointer).
struct ReduceCopyData
{
    static constexpr size_t kNullReduceCopy = 0xFFFFF;

    size_t ptrPosition = kNullReduceCopy;
    size_t targetDataPosition = kNullReduceCopy;
    size_t blobDataStart = kNullReduceCopy;
};

/// Counts the bytes a structure takes in a blob of a given pointer width:
/// values at their natural alignment, offset pointers at 8-byte boundaries, a
/// structure rounded up to its alignment. Reads and writes nothing.
class BlobSize : public TransferBase
{
public:
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsSwapping() { return false; }
    static constexpr bool NeedsTypeTree() { return false; }

    explicit BlobSize(size_t pointerSize) : m_PointerSize(pointerSize), m_Size(0) {}

    size_t GetSize() const { return m_Size; }

    template<class T>
    void Transfer(T& data, const char* /*name*/ = nullptr, TransferMetaFlags /*metaFlags*/ = kNoTransferFlags)
    {
        if constexpr (std::is_arithmetic<T>::value)
        {
            TransferBasicData(data);
        }
        else
        {
            m_Size = AlignUp(m_Size, alignof(T));
            const size_t start = m_Size;
            SerializeTraits<T>::Transfer(data, *this);
            m_Size = start + AlignUp(m_Size - start, alignof(T));
        }
    }
    template<class T>
    void TransferBasicData(T&)
    {
        m_Size = AlignUp(m_Size, sizeof(T)) + sizeof(T);
    }
    /// An offset pointer: its width at the next 8-byte boundary; the target is not counted.
    template<class T>
    void TransferOffsetPtr(T*)
    {
        m_Size = AlignUp(m_Size, 8) + m_PointerSize;
    }
    /// An array behind an offset pointer: the pointer only.
    template<class T>
    void TransferSTLStyleArray(T&, TransferMetaFlags = kNoTransferFlags)
    {
        m_Size = AlignUp(m_Size, 8) + m_PointerSize;
    }
    template<class T>
    void TransferSTLStyleMap(T&, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypeless(unsigned*, const char*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypelessData(unsigned, void*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferResourceImage(ActiveResourceImage, const char*, StreamingInfo&, void*, unsigned) {}
    void Align() {}

    static size_t AlignUp(size_t value, size_t alignment)
    {
        return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
    }

private:
    size_t m_PointerSize;
    size_t m_Size;
};

/// The transfer kind that writes a relocatable blob: every structure handed to
/// it is laid out in one byte array with the target's alignment, pointer width
/// and byte order, and every offset pointer is stored as the distance from its
/// own location to its target, which is appended right after (depth first).
class BlobWrite : public TransferBase
{
public:
    /// One structure being written: its region in the blob, the write position
    /// inside it, the source structure and the region's size.
    struct TypeContext
    {
        uint64_t offset;
        uint64_t position;
        const void* source;
        uint64_t size;
    };

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    /// The byte order is a run-time property of this kind: see ConvertEndianess.
    static constexpr bool IsSwapping() { return false; }
    static constexpr bool NeedsTypeTree() { return false; }

    BlobWrite(dynamic_array<uint8_t, 16>& blob, TransferInstructionFlags flags, BuildTargetPlatform platform);

    bool ConvertEndianess() const { return (m_Flags & kSwapByteOrder) != 0; }
    BuildTargetPlatform GetBuildTargetPlatform() const { return m_Platform; }
    /// The width of offset pointers: 8 or 4.
    size_t GetPointerSize() const { return m_PointerSize; }
    /// Shares identical targets (off unless set).
    void SetReduceCopy(bool reduceCopy) { m_ReduceCopy = reduceCopy; }
    bool GetReduceCopy() const { return m_ReduceCopy; }
    /// Whether the next structure gets a region of its own at the end of the blob.
    bool IsPushPending() const { return m_PushPending || m_Context.empty(); }
    const std::deque<TypeContext>& GetContextStack() const { return m_Context; }

    /// Opens a region for a structure: the blob's end rounded up to alignment,
    /// grown by size zero bytes (the gap included).
    void Push(size_t size, const void* source, size_t alignment);
    /// Closes the region opened last.
    void Pop();
    /// Moves the write position so that the blob offset is a multiple of alignment.
    void AlignPosition(size_t alignment);
    /// Writes an offset pointer at the write position: the distance to where a
    /// target of that alignment will be appended, or 0 for a null pointer.
    void TransferPtrImpl(bool isValidPtr, ReduceCopyData* data, size_t alignment);
    /// When reduce-copy is on, replaces a just-written target by an identical
    /// earlier run of bytes and cuts the blob back.
    void ReduceCopyImpl(const ReduceCopyData& data, size_t alignment);
    /// Writes a pointer-wide value at a blob offset (the low 32 bits for 4-byte pointers).
    void WritePtrValueAtLocation(size_t location, int64_t value);

    bool HasOffsetPtrWithDebugPtr() const { return false; }
    bool AllowDataLayoutValidation() const { return m_PointerSize == 8; }
    void ValidateSerializedLayout(const void*, const char*) {}

    /// A basic value at its natural alignment, or a structure through its own
    /// Transfer (in a region of its own when a push is pending).
    template<class T>
    void Transfer(T& data, const char* name = nullptr, TransferMetaFlags metaFlags = kNoTransferFlags);
    template<class T>
    void TransferBasicData(T& data);
    /// An offset pointer at the next 8-byte boundary, then its target (when not null).
    template<class T>
    void TransferOffsetPtr(T* target);
    /// An array behind an offset pointer (see BlobWriteTransferSTLStyleArrayImpl).
    template<class T>
    void TransferSTLStyleArray(T& data, TransferMetaFlags metaFlags = kNoTransferFlags);
    /// The bytes structure T takes in this blob's layout.
    template<class T>
    size_t GetTargetSize(T& data) const;

    // Nothing of these is part of a blob.
    template<class T>
    void TransferSTLStyleMap(T&, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypeless(unsigned*, const char*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypelessData(unsigned, void*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferResourceImage(ActiveResourceImage, const char*, StreamingInfo&, void*, unsigned) {}
    void Align() {}

private:
    TypeContext& Top() { return m_Context.back(); }
    // Copies size bytes to a blob offset, reversed when swapping and asked to.
    void WriteAt(size_t location, const void* data, size_t size, bool swappable);

    dynamic_array<uint8_t, 16>& m_Data;
    BuildTargetPlatform m_Platform;
    size_t m_PointerSize;
    bool m_PushPending;
    bool m_ReduceCopy;
    std::deque<TypeContext> m_Context;
};

/// Writes the array of an offset-pointer array transfer (anything with
/// value_type, size() and begin()): the pointer, then, unless the array is
/// empty, one region of count elements at the element alignment, each element
/// at its aligned place in it.
template<class ArrayTransfer>
void BlobWriteTransferSTLStyleArrayImpl(BlobWrite& transfer, ArrayTransfer& array, TransferMetaFlags)
{
    typedef typename ArrayTransfer::value_type Element;
    const size_t count = (size_t)array.size();
    const bool pushed = transfer.IsPushPending();
    if (pushed)
        transfer.Push(8, &array, 8);
    transfer.AlignPosition(8);

    ReduceCopyData reduce;
    transfer.TransferPtrImpl(count != 0, &reduce, alignof(Element));
    if (count != 0)
    {
        Element* elements = &*array.begin();
        const size_t stride = BlobSize::AlignUp(transfer.GetTargetSize(elements[0]), alignof(Element));
        transfer.Push(count * stride, elements, alignof(Element));
        for (size_t i = 0; i < count; ++i)
            transfer.Transfer(elements[i], "data");
        transfer.Pop();
    }
    transfer.ReduceCopyImpl(reduce, alignof(Element));
    if (pushed)
        transfer.Pop();
}

template<class T>
size_t BlobWrite::GetTargetSize(T& data) const
{
    if constexpr (std::is_arithmetic<T>::value)
    {
        return sizeof(T);
    }
    else
    {
        BlobSize size(m_PointerSize);
        size.Transfer(data);
        return size.GetSize();
    }
}

template<class T>
void BlobWrite::Transfer(T& data, const char*, TransferMetaFlags)
{
    if constexpr (std::is_arithmetic<T>::value)
    {
        TransferBasicData(data);
    }
    else
    {
        const size_t size = GetTargetSize(data);
        const bool pushed = IsPushPending();
        if (pushed)
            Push(size, &data, alignof(T));
        AlignPosition(alignof(T));
        const uint64_t start = Top().position;
        SerializeTraits<T>::Transfer(data, *this);
        if (pushed)
            Pop();
        else
            Top().position = start + size; // past the structure's tail padding, as in memory
    }
}

template<class T>
void BlobWrite::TransferBasicData(T& data)
{
    const bool pushed = IsPushPending();
    if (pushed)
        Push(sizeof(T), &data, sizeof(T));
    AlignPosition(sizeof(T));
    TypeContext& context = Top();
    if constexpr (std::is_same<T, bool>::value)
    {
        const uint8_t byte = data ? 1 : 0;
        WriteAt((size_t)(context.offset + context.position), &byte, 1, false);
    }
    else
    {
        WriteAt((size_t)(context.offset + context.position), &data, sizeof(T), true);
    }
    context.position += sizeof(T);
    if (pushed)
        Pop();
}

template<class T>
void BlobWrite::TransferOffsetPtr(T* target)
{
    const bool pushed = IsPushPending();
    if (pushed)
        Push(8, target, 8);
    AlignPosition(8);

    ReduceCopyData reduce;
    TransferPtrImpl(target != nullptr, &reduce, alignof(T));
    if (target != nullptr)
        Transfer(*target, "data");
    ReduceCopyImpl(reduce, alignof(T));
    if (pushed)
        Pop();
}

template<class T>
void BlobWrite::TransferSTLStyleArray(T& data, TransferMetaFlags metaFlags)
{
    BlobWriteTransferSTLStyleArrayImpl(*this, data, metaFlags);
}
