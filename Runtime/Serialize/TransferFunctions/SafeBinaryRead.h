#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Serialize/CacheWrap/CachedReader.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class ConstantString;

/// The transfer kind that reads data written with another layout than the
/// class has now. It follows the stored type tree: every field the class's
/// Transfer asks for is looked up by name (or by an old name allowed for the
/// type) among the children of the stored node, the stored children passed on
/// the way are skipped, and the field is then read in place, converted from its
/// stored type, descended into, or reported absent so that the object keeps its
/// value. Values are byte-swapped when the flags hold kSwapByteOrder.
///
/// The caller initialises the reader with the stored root, starts the returned
/// cached reader on the data, runs the object's transfer and ends the reader.
class SafeBinaryRead : public TransferBase
{
public:
    /// Reads the stored field the reader stands on into data, converted to the
    /// requested type; false when nothing was stored.
    typedef bool ConversionFunction(void* data, SafeBinaryRead& transfer);

    /// One node being transferred.
    struct StackedInfo
    {
        /// The stored node.
        TypeTreeIterator type;
        /// The type name the caller asked for; its children's name conversions are looked up under it.
        const char* currentTypeName;
        /// Where the node's data starts.
        int bytePosition;
        /// The version the class declared with SetVersion (1 until then).
        int version;
        /// The child found last and where it starts: the next lookup resumes there.
        TypeTreeIterator lookupCandidate;
        int cachedBytePosition;
    };

    /// One array being transferred.
    struct ArrayPositionInfo
    {
        /// The index of the next element.
        int arrayPosition;
        /// The element reached last by walking, and where it starts.
        int cachedBytePosition;
        int cachedArrayPosition;
    };

    /// Results of BeginTransfer.
    enum
    {
        /// The field is not stored; nothing was pushed.
        kNotFound = 0,
        /// The stored type differs; the slot holds the converter or null.
        kNeedsConversion = -1,
        /// Found: read it through its members or as a plain value.
        kMatchesType = 1,
        /// Found, of fixed size and without alignment: elements may be read by position.
        kFastPathMatchesType = 2
    };

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    /// The byte order is a run-time property of this kind: see ConvertEndianess.
    static constexpr bool IsSwapping() { return false; }
    static constexpr bool NeedsTypeTree() { return true; }

    SafeBinaryRead();
    ~SafeBinaryRead();
    SafeBinaryRead(const SafeBinaryRead&) = delete;
    SafeBinaryRead& operator=(const SafeBinaryRead&) = delete;

    /// Sets up a read of the object stored at [byteStart, byteStart + byteSize)
    /// with the layout oldBase; the caller starts the returned reader there.
    CachedReader& Init(const TypeTreeIterator& oldBase, int byteStart, int byteSize, TransferInstructionFlags flags,
                       MemLabelIdentifier label);
    /// Sets up a read of the node other stands on, over the rest of other's data,
    /// and starts the cached reader on the same source.
    CachedReader& Init(SafeBinaryRead& other);
    /// Replaces the requested type name of the current node (name conversions are looked up under it).
    void OverrideRootTypeName(const char* typeName);

    CachedReader& GetCachedReader() { return m_Cache; }
    MemLabelIdentifier GetMemoryLabel() const { return m_MemLabel; }
    /// Whether stored values are byte-swapped while they are read.
    bool ConvertEndianess() const { return (m_Flags & kSwapByteOrder) != 0; }
    /// Whether the field transferred last was found; cleared by BeginTransfer.
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }
    /// How many fields were looked up by name below the root since Init.
    int GetLookupCount() const { return m_LookupCount; }

    /// Looks up the field name among the stored children of the current node and
    /// pushes it: kNotFound, kNeedsConversion, kMatchesType or kFastPathMatchesType.
    /// With skipTypeCheck a stored node of another type name is accepted. Every
    /// result but kNotFound must be ended with EndTransfer.
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter, bool skipTypeCheck);
    void EndTransfer();
    /// Looks up an array field and reads its stored element count into size
    /// (unchanged when no count is stored); false when the field is absent.
    bool BeginArrayTransfer(const char* name, const char* typeName, int& size);
    void EndArrayTransfer();

    /// Advances bytePosition past the stored data of a node.
    void Walk(const TypeTreeIterator& type, int& bytePosition);

    /// The current node; only valid between BeginTransfer and EndTransfer.
    StackedInfo& GetCurrentStackInfo() { return *m_CurrentStackInfo; }
    /// Where the current node's data starts.
    int GetCurrentBytePosition() const { return m_CurrentStackInfo->bytePosition; }
    /// The nodes being transferred, the root first.
    const dynamic_array<StackedInfo>& GetPositionStack() const { return m_PositionStack; }
    /// The array being transferred; only valid between BeginArrayTransfer and EndArrayTransfer.
    ArrayPositionInfo& GetCurrentArrayPosition() { return *m_CurrentArrayPosition; }
    /// The arrays being transferred, the outermost first.
    const dynamic_array<ArrayPositionInfo>& GetArrayStack() const { return m_ArrayPositionStack; }

    /// Reads size raw bytes at an absolute position of the stored data; outside
    /// the readable range the reader reports the error and data gets zero bytes.
    void ReadStoredBytes(int64_t position, void* data, size_t size);

    void SetVersion(int version);
    /// Whether count elements of the current array's stored element fit in the
    /// stored data after the count; otherwise reports an out-of-bounds read.
    bool CheckStoredArrayCount(int count);
    /// Whether the stored version of the current node equals the one the class set.
    bool IsCurrentVersion() const;
    bool IsOldVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;

    /// A basic value: checked against its stored type and converted when it
    /// differs; a class: matched by name, its members inside the stored node.
    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    /// An interned name: read as a temporary string and interned when it was stored.
    void Transfer(ConstantString& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    /// Reads a basic value at the current node's position.
    template<class T>
    void TransferBasicData(T& data);
    /// A container: resized to the stored count and read element by element,
    /// by position alone when the stored elements have a fixed size.
    template<class T>
    void TransferSTLStyleArray(T& data, TransferMetaFlags metaFlags = kNoTransferFlags);
    /// A map: emptied, then filled with the stored pairs.
    template<class T>
    void TransferSTLStyleMap(T& data, TransferMetaFlags metaFlags = kNoTransferFlags);

    /// The stored byte count of a typeless field (0 when it is absent); the
    /// cached reader is left just after the count.
    void TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    /// Reads byteSize bytes at the cached reader's place; nothing for 0 bytes or no destination.
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags metaFlags = kNoTransferFlags);
    /// Reads the StreamingInfo stored under name; data and size are not used.
    void TransferResourceImage(ActiveResourceImage image, const char* name, StreamingInfo& info, void* data,
                               unsigned size);
    /// Positions come from the stored tree, so alignment needs no step here.
    void Align() {}
    /// Raw bytes at the cached reader's place, never swapped.
    void ReadDirect(void* data, int byteSize);

    // The converter table, shared by every reader.

    /// Stores or replaces the converter of (stored type, requested type); the names are kept as given.
    static void RegisterConverter(const char* storedType, const char* requestedType, ConversionFunction* converter);
    /// The converter of exactly that pair, or null.
    static ConversionFunction* FindConverter(const char* storedType, const char* requestedType);
    static void CleanupConverterTable();

private:
    // Basic values and strings are read only from a stored node of their own
    // type name (or converted); classes and containers are matched by name alone.
    template<class T>
    struct IsTypeChecked
        : std::integral_constant<bool, std::is_arithmetic<T>::value || std::is_same<T, ConstantString>::value> {};
    template<class Tr, class A>
    struct IsTypeChecked<std::basic_string<char, Tr, A> > : std::true_type {};
    template<class T>
    struct IsBasicType : std::integral_constant<bool, std::is_arithmetic<T>::value> {};

    template<class T>
    struct IsContiguousContainer : std::false_type {};
    template<class T, class A>
    struct IsContiguousContainer<std::vector<T, A> > : std::integral_constant<bool, !std::is_same<T, bool>::value> {};
    template<class C, class Tr, class A>
    struct IsContiguousContainer<std::basic_string<C, Tr, A> > : std::true_type {};
    template<class T, size_t A>
    struct IsContiguousContainer<dynamic_array<T, A> > : std::true_type {};

    void PushStack(const StackedInfo& info);
    void PopStack();
    // Whether count elements of a stored node fit between position and the readable end.
    bool FitsStoredElements(int64_t position, int64_t count, const TypeTreeIterator& element);
    int32_t ReadStoredCount(int64_t position);

    CachedReader m_Cache;
    MemLabelIdentifier m_MemLabel;
    TypeTreeIterator m_OldBaseType;
    int m_BaseBytePosition;
    int m_BaseByteSize;
    dynamic_array<StackedInfo> m_PositionStack;
    dynamic_array<ArrayPositionInfo> m_ArrayPositionStack;
    StackedInfo* m_CurrentStackInfo;
    ArrayPositionInfo* m_CurrentArrayPosition;
    bool m_DidReadLastProperty;
    int m_LookupCount;
};

template<class T>
void SafeBinaryRead::Transfer(T& data, const char* name, TransferMetaFlags)
{
    ConversionFunction* converter;
    const int result =
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(&data), &converter, !IsTypeChecked<T>::value);
    if (result == kNotFound)
        return;
    if (result > 0)
        SerializeTraits<T>::Transfer(data, *this);
    else if (converter != nullptr)
        converter(&data, *this);
    EndTransfer();
}

template<class T>
void SafeBinaryRead::TransferBasicData(T& data)
{
    if constexpr (std::is_same<T, bool>::value)
    {
        uint8_t byte;
        ReadStoredBytes(m_CurrentStackInfo->bytePosition, &byte, 1);
        data = byte != 0;
    }
    else
    {
        ReadStoredBytes(m_CurrentStackInfo->bytePosition, &data, sizeof(T));
        if (ConvertEndianess())
            SwapEndianBytes(data);
    }
}

template<class T>
void SafeBinaryRead::TransferSTLStyleArray(T& data, TransferMetaFlags)
{
    typedef typename T::value_type Element;
    int size = (int)data.size();
    if (!BeginArrayTransfer(Orvel::CommonString::gLiteral_Array, Orvel::CommonString::gLiteral_Array, size))
        return;
    if (!CheckStoredArrayCount(size))
    {
        data.clear();
        EndArrayTransfer();
        return;
    }

    SerializeTraits<T>::ResizeSTLStyleArray(data, size, m_MemLabel);
    if (data.size() != (size_t)size)
    {
        // The container could not take the stored count (out of memory, already reported).
        EndArrayTransfer();
        return;
    }
    if (size != 0)
    {
        // Probe the first element: stored elements of a fixed size are read by position alone.
        const int probe = BeginTransfer(Orvel::CommonString::gLiteral_data,
                                        SerializeTraits<Element>::GetTypeString(&*data.begin()), nullptr,
                                        !IsTypeChecked<Element>::value);
        m_CurrentArrayPosition->arrayPosition = 0;
        if (probe == kFastPathMatchesType)
        {
            const size_t probeIndex = m_PositionStack.size() - 1;
            const int firstPosition = m_CurrentStackInfo->bytePosition;
            const int elementSize = m_CurrentStackInfo->type.GetNode().m_ByteSize;
            if constexpr (IsBasicType<Element>::value && !std::is_same<Element, bool>::value &&
                          IsContiguousContainer<T>::value)
            {
                if ((size_t)elementSize == sizeof(Element))
                {
                    // The same bytes as element by element, in one read.
                    Element* elements = &*data.begin();
                    ReadStoredBytes(firstPosition, elements, (size_t)size * sizeof(Element));
                    if (ConvertEndianess())
                    {
                        for (int i = 0; i < size; ++i)
                            SwapEndianBytes(elements[i]);
                    }
                    m_CurrentArrayPosition->arrayPosition = size;
                    EndTransfer();
                    EndArrayTransfer();
                    return;
                }
            }
            int index = 0;
            for (auto it = data.begin(); it != data.end(); ++it, ++index)
            {
                StackedInfo& element = m_PositionStack[probeIndex];
                element.bytePosition = firstPosition + index * elementSize;
                element.cachedBytePosition = element.bytePosition;
                element.lookupCandidate = element.type.Children();
                m_CurrentArrayPosition->arrayPosition++;
                SerializeTraits<Element>::Transfer(*it, *this);
            }
            EndTransfer();
        }
        else
        {
            if (probe != kNotFound)
                EndTransfer();
            for (auto it = data.begin(); it != data.end(); ++it)
                Transfer(*it, Orvel::CommonString::gLiteral_data);
        }
    }
    EndArrayTransfer();
}

template<class T>
void SafeBinaryRead::TransferSTLStyleMap(T& data, TransferMetaFlags)
{
    typedef std::pair<typename T::key_type, typename T::mapped_type> Pair;
    int size = (int)data.size();
    if (!BeginArrayTransfer(Orvel::CommonString::gLiteral_Array, Orvel::CommonString::gLiteral_Array, size))
        return;
    data.clear();
    if (CheckStoredArrayCount(size))
    {
        for (int i = 0; i < size; ++i)
        {
            Pair pair;
            Transfer(pair, Orvel::CommonString::gLiteral_data);
            data.insert(std::move(pair));
        }
    }
    EndArrayTransfer();
}
