/*
 * Reads an object from bytes laid out by a stored type tree, matching fields by name instead of by
 * order. BeginTransfer looks for the field among the stored children of the current node, finds
 * its byte position by walking over the siblings before it, and pushes it; EndTransfer pops it, so
 * every begin that finds its node needs an end. Arrays keep a second stack with the index of the
 * next element. Differing type names are bridged by converters from a global table. Counts are
 * checked against the readable range, and those that do not fit are reported to the cached reader.
 */
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

#include <climits>
#include <cstring>
#include <map>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/SmallerCString.h"
#include "Runtime/Serialize/TypeTreeQueries.h"

namespace
{
// Stored type name first, requested type name second. The key holds bare pointers, so registered
// names must stay alive as long as the table has them.
typedef std::pair<const char*, const char*> ConverterKey;
typedef std::map<ConverterKey, SafeBinaryRead::ConversionFunction*, smaller_cstring_pair,
                 stl_allocator<std::pair<const ConverterKey, SafeBinaryRead::ConversionFunction*>, kMemSerialization, 16> >
    ConverterFunctions;

// Made on first registration, destroyed by the run-time clean-up.
RuntimeStatic<ConverterFunctions> gConverterFunctions(kMemSerialization, false, "gConverterFunctions");

constexpr int kStackReserve = 64;
constexpr uint32_t kAnyAlignFlags = (uint32_t)kAlignBytesFlag | (uint32_t)kChildAlignsFlag;

// Names that both lie in the common-string buffer are equal only when they are the same string.
inline bool NamesEqual(const char* a, const char* b)
{
    if (a == b)
        return true;
    if (Orvel::CommonString::IsCommonString(a) && Orvel::CommonString::IsCommonString(b))
        return false;
    // Reached when at least one name lies outside the common-string buffer, where equal text can
    // have different addresses.
    return std::strcmp(a, b) == 0;
}

inline bool HasFixedSize(const TypeTreeNode& node)
{
    // A negative size, such as the -1 of array nodes, means the length depends on the data. 0
    // counts as fixed and adds nothing to a position.
    return node.m_ByteSize >= 0;
}

inline int64_t AlignUp4(int64_t position)
{
    // Rounds up to a multiple of 4: 5 becomes 8, while 8 stays 8.
    return (position + 3) & ~(int64_t)3;
}

// Positions are kept in ints; a corrupt layout may point anywhere, which the
// cached reader then reports.
inline int ClampPosition(int64_t position)
{
    // Saturates instead of wrapping: a wrapped sum could land back inside the data and make a
    // wrong field look readable.
    if (position > INT_MAX)
        return INT_MAX;
    if (position < INT_MIN)
        return INT_MIN;
    return (int)position;
}

}

SafeBinaryRead::SafeBinaryRead()
    : m_MemLabel(kMemDefault)
    , m_BaseBytePosition(0)
    , m_BaseByteSize(0)
    , m_PositionStack(kMemTempAlloc)
    , m_ArrayPositionStack(kMemTempAlloc)
    , m_CurrentStackInfo(nullptr)
    , m_CurrentArrayPosition(nullptr)
    , m_DidReadLastProperty(false)
    , m_LookupCount(0)
{
    m_PositionStack.reserve(kStackReserve);
    m_ArrayPositionStack.reserve(kStackReserve);
}

SafeBinaryRead::~SafeBinaryRead()
{
}

CachedReader& SafeBinaryRead::Init(const TypeTreeIterator& oldBase, int byteStart, int byteSize,
                                   TransferInstructionFlags flags, MemLabelIdentifier label)
{
    m_OldBaseType = oldBase;
    m_BaseBytePosition = byteStart;
    m_BaseByteSize = byteSize;
    m_Flags = flags;
    m_MemLabel = label;
    // Dropping leftover entries lets one reader be used again, since an empty stack makes the next
    // BeginTransfer take its node as the root. The cached reader is not touched here; the caller
    // sets it up through the returned reference.
    m_PositionStack.clear();
    m_ArrayPositionStack.clear();
    m_CurrentStackInfo = nullptr;
    m_CurrentArrayPosition = nullptr;
    m_DidReadLastProperty = false;
    m_LookupCount = 0;
    return m_Cache;
}

CachedReader& SafeBinaryRead::Init(SafeBinaryRead& other)
{
    // Before the other reader has begun its root, that root is where it stands.
    const TypeTreeIterator type = other.m_CurrentStackInfo != nullptr ? other.m_CurrentStackInfo->type : other.m_OldBaseType;
    const int start = other.m_CurrentStackInfo != nullptr ? other.m_CurrentStackInfo->bytePosition : other.m_BaseBytePosition;
    // The range runs from the other reader's current node to the end of its whole range, not of
    // that node: base 100 with size 60 and a node at 130 leaves 30 bytes. A node past the end
    // gives a negative result, which is used as 0.
    const int size = ClampPosition((int64_t)other.m_BaseBytePosition + other.m_BaseByteSize - start);
    Init(type, start, size < 0 ? 0 : size, other.m_Flags, other.m_MemLabel);
    if (other.m_Cache.GetCacheReader() != nullptr)
        m_Cache.InitRead(*other.m_Cache.GetCacheReader(), (size_t)start, (size_t)(size < 0 ? 0 : size));
    return m_Cache;
}

void SafeBinaryRead::OverrideRootTypeName(const char* typeName)
{
    // Affects only the type name under which old field names are looked up for this node's
    // children; the stored type stays as it is.
    if (m_CurrentStackInfo != nullptr)
        m_CurrentStackInfo->currentTypeName = typeName;
}

void SafeBinaryRead::PushStack(const StackedInfo& info)
{
    m_PositionStack.push_back(info);
    // Growing the stack can move its entries, so the pointer is taken anew after each push.
    // References to entries must not be used across a push.
    m_CurrentStackInfo = &m_PositionStack.back();
}

void SafeBinaryRead::PopStack()
{
    // An end without its begin changes nothing.
    if (m_PositionStack.empty())
        return;
    m_PositionStack.pop_back();
    m_CurrentStackInfo = m_PositionStack.empty() ? nullptr : &m_PositionStack.back();
}

int SafeBinaryRead::BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter,
                                  bool skipTypeCheck)
{
    if (converter != nullptr)
        *converter = nullptr;
    // Stays false when the field is not found, because no end follows to set it.
    m_DidReadLastProperty = false;

    // The object's root.
    if (m_PositionStack.empty())
    {
        if (m_OldBaseType.IsNull())
            return kNotFound;
        // A different root name is only logged. The stored root is used either way and its type
        // name is not compared, so no converter is offered for it.
        if (!NamesEqual(name, m_OldBaseType.Name()))
            DebugStringToFile("name != m_OldBaseType.Name ()", 0, __FILE__, __LINE__, 1);
        StackedInfo root;
        root.type = m_OldBaseType;
        root.currentTypeName = typeName;
        root.bytePosition = m_BaseBytePosition;
        root.version = 1;
        root.lookupCandidate = m_OldBaseType.Children();
        root.cachedBytePosition = m_BaseBytePosition;
        PushStack(root);
        return kMatchesType;
    }

    ++m_LookupCount;
    StackedInfo& info = *m_CurrentStackInfo;
    TypeTreeIterator found;
    // The search includes the last match itself, so asking for "data" again in an array finds the
    // same child. Fields requested in stored order need only the walk from one to the next.
    int position = info.cachedBytePosition;

    // First pass: from the child found last, by the requested name only.
    for (TypeTreeIterator child = info.lookupCandidate; !child.IsNull(); child = child.Next())
    {
        if (NamesEqual(child.Name(), name))
        {
            found = child;
            break;
        }
        Walk(child, position);
    }

    // Second pass: every child from the first, also under the old names allowed for the type.
    if (found.IsNull())
    {
        const AllowNameConversions::OldNames* oldNames =
            GetAllowNameConversions(GetGlobalAllowNameConversions(), info.currentTypeName, name);
        // Children before the last match were not seen by the first pass, so the search starts
        // over at the node's first byte. Only the local position moves, so a miss leaves the
        // cached place intact for the next lookup.
        position = info.bytePosition;
        for (TypeTreeIterator child = info.type.Children(); !child.IsNull(); child = child.Next())
        {
            if (NamesEqual(child.Name(), name) || (oldNames != nullptr && oldNames->count(child.Name()) != 0))
            {
                found = child;
                break;
            }
            Walk(child, position);
        }
        if (found.IsNull())
            return kNotFound;
    }

    // Both are stored before the push below, which can move the entry that info refers to. In an
    // array the cached position is that of element 0, because the index is applied afterwards.
    info.lookupCandidate = found;
    info.cachedBytePosition = position;

    // An array element: its place comes from the element index.
    if (info.type.GetNode().m_IsArray && found != info.type.Children() && m_CurrentArrayPosition != nullptr)
    {
        // The first child, the count, is excluded by the condition above. Otherwise reading an
        // inner array's count would advance the index of the array around it.
        ArrayPositionInfo& array = *m_CurrentArrayPosition;
        const TypeTreeNode& element = found.GetNode();
        const int index = array.arrayPosition;
        // Elements of fixed size without alignment are reached by multiplication: with element 0
        // at 104 and 12 bytes each, index 3 lies at 104 + 36 = 140.
        if (HasFixedSize(element) && (element.m_MetaFlag & kAnyAlignFlags) == 0)
        {
            position = ClampPosition((int64_t)position + (int64_t)index * element.m_ByteSize);
        }
        else
        {
            int walked = 0;
            // Other elements are walked from the last known start: once index 2 has been found,
            // index 3 needs one step from its cached position. The initial INT_MAX fails this
            // test, so the first lookup starts at element 0.
            if (array.cachedArrayPosition <= index)
            {
                walked = array.cachedArrayPosition;
                position = array.cachedBytePosition;
            }
            for (; walked < index; ++walked)
                Walk(found, position);
            array.cachedArrayPosition = index;
            array.cachedBytePosition = position;
        }
        array.arrayPosition++;
    }

    StackedInfo child;
    child.type = found;
    child.currentTypeName = typeName;
    child.bytePosition = position;
    child.version = 1;
    child.lookupCandidate = found.Children();
    child.cachedBytePosition = position;
    PushStack(child);

    // The child is already pushed at this point, so kNeedsConversion needs an EndTransfer too,
    // even when no converter exists.
    if (!skipTypeCheck && !NamesEqual(found.Type(), typeName))
    {
        if (converter != nullptr)
            *converter = FindConverter(found.Type(), typeName);
        return kNeedsConversion;
    }

    const TypeTreeNode& node = found.GetNode();
    // The fast path is left to nodes of fixed size without any alignment, whose stored bytes
    // follow each other without padding.
    if (!HasFixedSize(node) || (node.m_MetaFlag & kAnyAlignFlags) != 0)
        return kMatchesType;
    return kFastPathMatchesType;
}

void SafeBinaryRead::EndTransfer()
{
    PopStack();
    m_DidReadLastProperty = true;
}

// On false nothing has been begun, so EndArrayTransfer must not be called. On true the array node
// is current; size keeps the caller's value if the count is missing or has no converter.
bool SafeBinaryRead::BeginArrayTransfer(const char* name, const char* typeName, int& size)
{
    // A stored array node of another type name is still read as the array.
    if (BeginTransfer(name, typeName, nullptr, false) == kNotFound)
        return false;

    ConversionFunction* converter;
    const int result = BeginTransfer(Orvel::CommonString::gLiteral_size, Orvel::CommonString::gLiteral_int,
                                     &converter, false);
    if (result > 0)
    {
        int32_t count;
        ReadStoredBytes(m_CurrentStackInfo->bytePosition, &count, sizeof(count));
        if (ConvertEndianess())
            SwapEndianBytes(count);
        size = count;
    }
    else if (result < 0 && converter != nullptr)
    {
        // The "size" node is still current while the converter runs, which is why its end comes
        // afterwards.
        converter(&size, *this);
    }
    if (result != kNotFound)
        EndTransfer();

    ArrayPositionInfo array;
    array.arrayPosition = 0;
    array.cachedBytePosition = -1;
    array.cachedArrayPosition = INT_MAX;
    m_ArrayPositionStack.push_back(array);
    m_CurrentArrayPosition = &m_ArrayPositionStack.back();
    return true;
}

void SafeBinaryRead::EndArrayTransfer()
{
    if (!m_ArrayPositionStack.empty())
        m_ArrayPositionStack.pop_back();
    // The enclosing array becomes current again with its index intact, so its next element follows
    // on.
    m_CurrentArrayPosition = m_ArrayPositionStack.empty() ? nullptr : &m_ArrayPositionStack.back();
    PopStack();
    m_DidReadLastProperty = true;
}

// Moves bytePosition past one stored value without filling any object. Fixed sizes are added,
// arrays are measured by their stored count, and other nodes are walked child by child.
void SafeBinaryRead::Walk(const TypeTreeIterator& type, int& bytePosition)
{
    const TypeTreeNode& node = type.GetNode();
    int64_t position = bytePosition;
    // ProxyTransfer adds up byte sizes without padding, so a node whose children align can take
    // more bytes than m_ByteSize says and has to be walked.
    if (HasFixedSize(node) && (node.m_MetaFlag & kChildAlignsFlag) == 0)
    {
        position += node.m_ByteSize;
        if ((node.m_MetaFlag & kAlignBytesFlag) != 0)
            position = AlignUp4(position);
        bytePosition = ClampPosition(position);
        return;
    }

    if (node.m_IsArray)
    {
        const int32_t count = ReadStoredCount(position);
        position += 4;
        const TypeTreeIterator sizeNode = type.Children();
        const TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
        // A count that does not fit is reported and its elements are skipped, leaving the position
        // just after the 4-byte count.
        if (!element.IsNull() && count != 0 && FitsStoredElements(position, count, element))
        {
            const TypeTreeNode& elementNode = element.GetNode();
            if (HasFixedSize(elementNode) && (elementNode.m_MetaFlag & kAnyAlignFlags) == 0)
            {
                // Three 2-byte elements whose count is at 20 end at 24 + 6 = 30; kAlignBytesFlag
                // on the array then moves that to 32.
                position += (int64_t)count * elementNode.m_ByteSize;
            }
            else
            {
                int elementPosition = ClampPosition(position);
                for (int32_t i = 0; i < count; ++i)
                    Walk(element, elementPosition);
                position = elementPosition;
            }
        }
    }
    else
    {
        int childPosition = ClampPosition(position);
        for (TypeTreeIterator child = type.Children(); !child.IsNull(); child = child.Next())
            Walk(child, childPosition);
        position = childPosition;
    }

    if ((node.m_MetaFlag & kAlignBytesFlag) != 0)
        position = AlignUp4(position);
    bytePosition = ClampPosition(position);
}

int32_t SafeBinaryRead::ReadStoredCount(int64_t position)
{
    int32_t count;
    ReadStoredBytes(position, &count, sizeof(count));
    if (ConvertEndianess())
        SwapEndianBytes(count);
    return count;
}

bool SafeBinaryRead::FitsStoredElements(int64_t position, int64_t count, const TypeTreeIterator& element)
{
    // Every element takes at least one byte, so a corrupt count cannot make a walk run long.
    int64_t elementSize = MinimumStoredSize(element);
    if (elementSize < 1)
        elementSize = 1;
    // Dividing the bytes left avoids overflow in the test: with 60 bytes left and 8 per element,
    // 60 / 8 = 7, so a count of 7 passes and 8 is reported. A negative count is reported with the
    // largest size.
    const int64_t end = (int64_t)m_Cache.GetReadableEnd();
    if (count >= 0 && position <= end && count <= (end - position) / elementSize)
        return true;
    m_Cache.OutOfBoundsError(position < 0 ? 0 : (size_t)position,
                             count < 0 ? (size_t)-1 : (size_t)count * (size_t)elementSize);
    return false;
}

bool SafeBinaryRead::CheckStoredArrayCount(int count)
{
    // The array node must be current, as it is after BeginArrayTransfer and before an element is
    // begun. Its elements start 4 bytes in, after the count.
    const StackedInfo& array = *m_CurrentStackInfo;
    const TypeTreeIterator sizeNode = array.type.Children();
    const TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
    if (element.IsNull())
    {
        // A stored array without an element node holds no elements.
        if (count == 0)
            return true;
        m_Cache.OutOfBoundsError((size_t)array.bytePosition, (size_t)-1);
        return false;
    }
    return FitsStoredElements((int64_t)array.bytePosition + 4, count, element);
}

// Fills data in every case: a range that is not fully readable yields zeros, so a count read from
// there becomes 0. The error is reported only if a cache reader is set.
void SafeBinaryRead::ReadStoredBytes(int64_t position, void* data, size_t size)
{
    const int64_t start = (int64_t)m_Cache.GetReadableStart();
    const int64_t end = (int64_t)m_Cache.GetReadableEnd();
    if (m_Cache.GetCacheReader() == nullptr || position < start || position > end || (int64_t)size > end - position)
    {
        if (m_Cache.GetCacheReader() != nullptr)
            m_Cache.OutOfBoundsError(position < 0 ? 0 : (size_t)position, size);
        std::memset(data, 0, size);
        return;
    }
    // Fields read in stored order follow each other: the cursor is already there.
    if (m_Cache.GetPosition() != (size_t)position)
        m_Cache.SetPosition((size_t)position);
    m_Cache.Read(data, size);
}

void SafeBinaryRead::SetVersion(int version)
{
    if (m_CurrentStackInfo != nullptr)
        m_CurrentStackInfo->version = version;
}

namespace
{
// The stored 16-bit version is signed.
inline int StoredVersion(const SafeBinaryRead::StackedInfo& info)
{
    return (int)(int16_t)info.type.GetNode().m_Version;
}
}

bool SafeBinaryRead::IsCurrentVersion() const
{
    // Compares with the version given to SetVersion, or 1 if it was not called, so a class must
    // set its version first. After SetVersion(2), a stored 1 is not current. With no node open,
    // all three version queries return false.
    return m_CurrentStackInfo != nullptr && StoredVersion(*m_CurrentStackInfo) == m_CurrentStackInfo->version;
}

bool SafeBinaryRead::IsOldVersion(int version) const
{
    return m_CurrentStackInfo != nullptr && StoredVersion(*m_CurrentStackInfo) == version;
}

bool SafeBinaryRead::IsVersionSmallerOrEqual(int version) const
{
    return m_CurrentStackInfo != nullptr && StoredVersion(*m_CurrentStackInfo) <= version;
}

// Leaves the cursor behind the count, where TransferTypelessData picks up the bytes. Nothing may
// read in between. A missing field or a size that does not fit gives 0, which makes that second
// call do nothing.
void SafeBinaryRead::TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags)
{
    int size = (int)*byteSize;
    if (!BeginArrayTransfer(name, Orvel::CommonString::gLiteral_TypelessData, size))
    {
        *byteSize = 0;
        return;
    }
    // The raw bytes follow the count; a count they cannot fill is a read out of bounds.
    if (size < 0 || !m_Cache.FitsInReadableRange((size_t)size))
    {
        m_Cache.OutOfBoundsError(m_Cache.GetPosition(), size < 0 ? (size_t)-1 : (size_t)size);
        size = 0;
    }
    *byteSize = (unsigned)size;
    EndArrayTransfer();
}

void SafeBinaryRead::TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags)
{
    if (byteSize == 0 || data == nullptr)
        return;
    m_Cache.Read(data, byteSize);
}

void SafeBinaryRead::TransferResourceImage(ActiveResourceImage, const char* name, StreamingInfo& info, void*, unsigned)
{
    // The type check is skipped, so a stored node of this name is read whatever its type name. If
    // it is missing, info keeps its values.
    if (BeginTransfer(name, "StreamingInfo", nullptr, true) == kNotFound)
        return;
    info.Transfer(*this);
    EndTransfer();
}

void SafeBinaryRead::ReadDirect(void* data, int byteSize)
{
    // Reads from wherever the cursor stands, without seeking, so the caller must have positioned
    // it.
    if (byteSize > 0)
        m_Cache.Read(data, (size_t)byteSize);
}

void SafeBinaryRead::RegisterConverter(const char* storedType, const char* requestedType, ConversionFunction* converter)
{
    (*gConverterFunctions.Get())[ConverterKey(storedType, requestedType)] = converter;
}

// The direction counts: a converter registered from one type to another is not found for the
// reverse. Before the first registration there is no table, and looking up does not create one.
SafeBinaryRead::ConversionFunction* SafeBinaryRead::FindConverter(const char* storedType, const char* requestedType)
{
    const ConverterFunctions* table = gConverterFunctions.GetIfCreated();
    if (table == nullptr)
        return nullptr;
    auto found = table->find(ConverterKey(storedType, requestedType));
    return found != table->end() ? found->second : nullptr;
}

void SafeBinaryRead::CleanupConverterTable()
{
    // Empties the table but keeps it, so later lookups find nothing until converters are
    // registered again.
    if (ConverterFunctions* table = gConverterFunctions.GetIfCreated())
        table->clear();
}

void SafeBinaryRead::Transfer(ConstantString& data, const char* name, TransferMetaFlags metaFlags)
{
    TransferConstantString(data, name, metaFlags, kMemString, *this);
}
