#include "Runtime/Serialize/TypeTree.h"

#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/ConvertUTF.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Objects/Strings/CommonStringTable.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFlags.h"

namespace
{
TypeTreeNode MakeRootNode()
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = 0;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

void SwapNode(TypeTreeNode& node)
{
    SwapEndianBytes(node.m_Version);
    SwapEndianBytes(node.m_TypeStrOffset);
    SwapEndianBytes(node.m_NameStrOffset);
    SwapEndianBytes(node.m_ByteSize);
    SwapEndianBytes(node.m_Index);
    SwapEndianBytes(node.m_MetaFlag);
}

const char* FindCommon(const char* text)
{
    if (const CommonStringTable* table = GetCommonStringTablePtr())
        return table->FindCommonString(text);
    return Orvel::CommonString::IsCommonString(text) ? text : nullptr;
}

const size_t kCommonBufferSize = sizeof(Orvel::CommonString::gStringBuffer);

/// The stored width of a basic value's type name, or 0 for any other type.
/// The names the transfers give basic values, and the names older writers
/// used for the same widths.
size_t BasicTypeSize(const char* type)
{
    static const struct
    {
        const char* name;
        size_t size;
    } kBasicTypes[] = {
#define BASIC_SERIALIZE_TYPE(type, literal) {Orvel::CommonString::gLiteral_##literal, sizeof(type)},
#include "Runtime/Serialize/TransferFunctions/BasicSerializeTypes.inc"
#undef BASIC_SERIALIZE_TYPE
        {"SInt32", 4}, {"UInt32", 4}, {"short", 2}, {"unsigned short", 2}, {"long long", 8}, {"unsigned long long", 8},
    };
    for (const auto& basic : kBasicTypes)
    {
        if (strcmp(basic.name, type) == 0)
            return basic.size;
    }
    return 0;
}

/// For each byte of a tree's own strings (which end with a zero byte): whether
/// a node may name it. The writer appends whole strings and reuses only whole
/// ones, so a name starts at 0 or just after a zero byte. And names are
/// identifiers of C++ and C# code, which may hold letters of any script but
/// are always valid UTF-8 and hold no control character; bytes that break
/// that are damage, and a damaged name would match no field.
std::vector<bool> NameStarts(const dynamic_array<char>& buffer)
{
    std::vector<bool> starts(buffer.size(), false);
    const UTF8* const bytes = reinterpret_cast<const UTF8*>(buffer.data());
    dynamic_array<UTF16> scratch{MemLabel(kMemTypeTree)};
    size_t start = 0;
    while (start < buffer.size())
    {
        const size_t length = strnlen(buffer.data() + start, buffer.size() - start);
        bool named = true;
        for (size_t i = start; i < start + length && named; ++i)
            named = bytes[i] >= 0x20 && bytes[i] != 0x7F;
        if (named && length != 0)
        {
            scratch.resize_uninitialized(length);
            const UTF8* source = bytes + start;
            UTF16* target = scratch.data();
            named = scratch.size() == length && ConvertUTF8toUTF16(&source, bytes + start + length, &target,
                                                                   target + length, strictConversion) == conversionOK;
        }
        starts[start] = named;
        start += length + 1;
    }
    return starts;
}

bool OffsetNamesAString(uint32_t offset, const std::vector<bool>& ownNameStarts)
{
    if ((offset & kCommonStringOffsetBit) != 0)
        return (offset & ~kCommonStringOffsetBit) < kCommonBufferSize;
    // A node never named keeps offset 0, also in a tree without strings of its own.
    return offset < ownNameStarts.size() ? ownNameStarts[offset] : offset == 0;
}
}

// ---------------------------------------------------------------------------
// TypeTreeIterator

const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->GetNode(m_Index);
}

const char* TypeTreeIterator::Name() const
{
    return m_Tree->GetString(GetNode().m_NameStrOffset);
}

const char* TypeTreeIterator::Type() const
{
    return m_Tree->GetString(GetNode().m_TypeStrOffset);
}

uint32_t TypeTreeIterator::ByteOffset() const
{
    const dynamic_array<uint32_t>& offsets = m_Tree->GetByteOffsets();
    return m_Index < offsets.size() ? offsets[m_Index] : kUnknownByteOffset;
}

TypeTreeIterator TypeTreeIterator::Children() const
{
    const size_t child = m_Index + 1;
    if (child < m_Tree->GetNodeCount() && m_Tree->GetNode(child).m_Level == GetNode().m_Level + 1)
        return TypeTreeIterator(m_Tree, child);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    const int level = GetNode().m_Level;
    for (size_t i = m_Index + 1; i < m_Tree->GetNodeCount(); ++i)
    {
        const int other = m_Tree->GetNode(i).m_Level;
        if (other > level)
            continue;
        return other == level ? TypeTreeIterator(m_Tree, i) : TypeTreeIterator();
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Father() const
{
    const int level = GetNode().m_Level;
    for (size_t i = m_Index; i-- > 0;)
    {
        if (m_Tree->GetNode(i).m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

void TypeTreeIterator::DebugPrint(std::string& out, int indentation) const
{
    const TypeTreeNode& node = GetNode();
    out.append((size_t)indentation, '\t');
    out += Name();
    out += " Type:";
    out += Type();
    out += " ByteSize:" + std::to_string(node.m_ByteSize);
    out += " MetaFlag:" + std::to_string(node.m_MetaFlag);
    if (node.m_IsArray)
        out += " IsArray";
    out += " (node index: " + std::to_string(m_Index) + ")\n";
    for (TypeTreeIterator child = Children(); !child.IsNull(); child = child.Next())
        child.DebugPrint(out, indentation + 1);
}

// ---------------------------------------------------------------------------
// TypeTree

TypeTree::TypeTree(MemLabelIdentifier label) : m_Nodes(MemLabel(label)), m_StringBuffer(MemLabel(label)), m_ByteOffsets(MemLabel(label))
{
    m_Nodes.push_back(MakeRootNode());
}

TypeTree::TypeTree(const TypeTree& other)
    : m_Nodes(other.m_Nodes), m_StringBuffer(other.m_StringBuffer), m_ByteOffsets(other.m_ByteOffsets)
{
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    m_Nodes = other.m_Nodes;
    m_StringBuffer = other.m_StringBuffer;
    m_ByteOffsets = other.m_ByteOffsets;
    return *this;
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_Nodes.push_back(MakeRootNode());
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
}

const char* TypeTree::GetString(uint32_t offset) const
{
    if ((offset & kCommonStringOffsetBit) != 0)
    {
        const size_t common = offset & ~kCommonStringOffsetBit;
        return common < kCommonBufferSize ? Orvel::CommonString::BufferBegin + common : "";
    }
    // The buffer ends with a zero byte, so every offset inside it names a whole string.
    return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : "";
}

uint32_t TypeTree::CreateString(const char* text)
{
    if (const char* common = FindCommon(text))
        return (uint32_t)(common - Orvel::CommonString::BufferBegin) | kCommonStringOffsetBit;

    const size_t length = strlen(text);
    size_t start = 0;
    while (start < m_StringBuffer.size())
    {
        const char* existing = m_StringBuffer.data() + start;
        const size_t existingLength = strnlen(existing, m_StringBuffer.size() - start);
        if (existingLength == length && memcmp(existing, text, length) == 0)
            return (uint32_t)start;
        start += existingLength + 1;
    }

    const uint32_t offset = (uint32_t)m_StringBuffer.size();
    m_StringBuffer.insert(m_StringBuffer.end(), text, text + length + 1);
    return offset;
}

TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    // A null iterator, or one of another tree, names no node of this tree.
    const size_t index = AddChild(parent.GetTree() == this ? parent.GetIndex() : kNoNode);
    return index != kNoNode ? TypeTreeIterator(this, index) : TypeTreeIterator();
}

size_t TypeTree::AddChild(size_t parentIndex)
{
    if (parentIndex >= m_Nodes.size())
    {
        // kNoNode, the answer of a refused AddChild, lands here too.
        DebugStringToFile("Type tree has no node to add a child to", 0, __FILE__, __LINE__, 1);
        return kNoNode;
    }
    if (m_Nodes[parentIndex].m_Level == kMaxLevel)
    {
        // The level is one byte: a deeper node would wrap to the root's level.
        DebugStringToFile("Type tree is too deep: a node at level 255 cannot have children", 0, __FILE__, __LINE__, 1);
        return kNoNode;
    }
    TypeTreeNode node = MakeRootNode();
    node.m_Level = (uint8_t)(m_Nodes[parentIndex].m_Level + 1);
    m_Nodes.push_back(node);
    return m_Nodes.size() - 1;
}

void TypeTree::AssignTypeString(const TypeTreeIterator& node, const char* text)
{
    const uint32_t offset = CreateString(text);
    m_Nodes[node.GetIndex()].m_TypeStrOffset = offset;
}

void TypeTree::AssignNameString(const TypeTreeIterator& node, const char* text)
{
    const uint32_t offset = CreateString(text);
    m_Nodes[node.GetIndex()].m_NameStrOffset = offset;
}

void TypeTree::AssignByteOffset(const TypeTreeIterator& node, uint32_t offset)
{
    const size_t index = node.GetIndex();
    if (m_ByteOffsets.size() <= index)
        m_ByteOffsets.resize_initialized(index + 1, kUnknownByteOffset, true);
    if (m_ByteOffsets.size() > index)
        m_ByteOffsets[index] = offset;
}

void TypeTree::AppendChildren(const TypeTreeIterator& source)
{
    AppendChildrenRange(source, 0, (size_t)-1, false);
}

void TypeTree::AppendChildrenRange(const TypeTreeIterator& source, size_t from, size_t to, bool copyRoot)
{
    if (copyRoot)
    {
        const TypeTreeNode& sourceNode = source.GetNode();
        TypeTreeNode& root = m_Nodes[0];
        root.m_TypeStrOffset = CreateString(source.Type());
        root.m_NameStrOffset = CreateString(source.Name());
        root.m_ByteSize = sourceNode.m_ByteSize;
        root.m_Index = sourceNode.m_Index;
        root.m_IsArray = sourceNode.m_IsArray;
        root.m_Version = sourceNode.m_Version;
        root.m_MetaFlag = sourceNode.m_MetaFlag;
    }

    size_t position = 0;
    for (TypeTreeIterator child = source.Children(); !child.IsNull(); child = child.Next(), ++position)
    {
        if (position >= from && position < to)
            RecurseCopy(child, 0);
    }

    m_Nodes[0].m_ByteSize = -1;
    int indexCounter = 0;
    RecalculateTypeTreeByteSize(*this, Root(), indexCounter);
}

void TypeTree::RecurseCopy(const TypeTreeIterator& source, size_t parentIndex)
{
    // Strings first: the source may be this very tree, whose buffer may move.
    const std::string type = source.Type();
    const std::string name = source.Name();
    const TypeTreeNode sourceNode = source.GetNode();

    const size_t index = AddChild(parentIndex);
    if (index == kNoNode)
        return;
    TypeTreeNode& node = m_Nodes[index];
    node.m_Version = sourceNode.m_Version;
    node.m_IsArray = sourceNode.m_IsArray;
    node.m_ByteSize = sourceNode.m_ByteSize;
    node.m_Index = sourceNode.m_Index;
    node.m_MetaFlag = sourceNode.m_MetaFlag;
    const uint32_t typeOffset = CreateString(type.c_str());
    const uint32_t nameOffset = CreateString(name.c_str());
    m_Nodes[index].m_TypeStrOffset = typeOffset;
    m_Nodes[index].m_NameStrOffset = nameOffset;

    for (TypeTreeIterator child = source.Children(); !child.IsNull(); child = child.Next())
        RecurseCopy(child, index);
}

void TypeTree::BlobWrite(dynamic_array<uint8_t>& out, bool swap) const
{
    uint32_t counts[2] = {(uint32_t)m_Nodes.size(), (uint32_t)m_StringBuffer.size()};
    if (swap)
    {
        SwapEndianBytes(counts[0]);
        SwapEndianBytes(counts[1]);
    }
    const uint8_t* countBytes = reinterpret_cast<const uint8_t*>(counts);
    out.insert(out.end(), countBytes, countBytes + sizeof(counts));
    for (TypeTreeNode node : m_Nodes)
    {
        if (swap)
            SwapNode(node);
        const uint8_t* nodeBytes = reinterpret_cast<const uint8_t*>(&node);
        out.insert(out.end(), nodeBytes, nodeBytes + sizeof(node));
    }
    const uint8_t* strings = reinterpret_cast<const uint8_t*>(m_StringBuffer.data());
    out.insert(out.end(), strings, strings + m_StringBuffer.size());
}

bool TypeTree::BlobRead(const uint8_t*& cursor, const uint8_t* end, int /*version*/, bool swap)
{
    if (end < cursor || (size_t)(end - cursor) < 8)
        return false;
    uint32_t nodeCount;
    uint32_t stringSize;
    memcpy(&nodeCount, cursor, 4);
    memcpy(&stringSize, cursor + 4, 4);
    if (swap)
    {
        SwapEndianBytes(nodeCount);
        SwapEndianBytes(stringSize);
    }
    const uint64_t needed = (uint64_t)nodeCount * sizeof(TypeTreeNode) + stringSize;
    const uint8_t* data = cursor + 8;
    if (needed > (uint64_t)(end - data))
        return false;
    const uint8_t* strings = data + (size_t)nodeCount * sizeof(TypeTreeNode);
    // Every string must end inside the buffer.
    if (stringSize != 0 && strings[stringSize - 1] != 0)
        return false;

    m_Nodes.resize_uninitialized(nodeCount);
    m_StringBuffer.resize_uninitialized(stringSize);
    if (m_Nodes.size() != nodeCount || m_StringBuffer.size() != stringSize)
    {
        Reset();
        return false;
    }
    if (nodeCount != 0)
        memcpy((void*)m_Nodes.data(), data, (size_t)nodeCount * sizeof(TypeTreeNode));
    if (stringSize != 0)
        memcpy(m_StringBuffer.data(), strings, stringSize);
    if (swap)
    {
        for (TypeTreeNode& node : m_Nodes)
            SwapNode(node);
    }
    m_ByteOffsets.clear();
    // A damaged tree would still read: names outside the buffers match no
    // field, and wrong levels or sizes misplace every field after them, so
    // the objects of its type would keep their defaults without a word.
    if (!KeepsWrittenTreeRules(*this))
    {
        DebugStringToFile("Fatal error while reading file. Header is invalid!", 0, __FILE__, __LINE__, 1);
        Reset();
        return false;
    }
    cursor = strings + stringSize;
    return true;
}

void TypeTree::DumpToConsole() const
{
    if (m_Nodes.empty())
        return;
    std::string text;
    Root().DebugPrint(text);
    printf_console("%s\n", text.c_str());
}

// ---------------------------------------------------------------------------

bool KeepsWrittenTreeRules(const TypeTree& tree)
{
    const size_t count = tree.GetNodeCount();
    const std::vector<bool> ownNameStarts = NameStarts(tree.GetStringBuffer());

    // The open ancestors of the node being read, the root first: the stack's
    // depth is the level the next child would have. Each parent adds up its
    // children's stored sizes, which are checked in turn, so the sum equals
    // what RecalculateTypeTreeByteSize would give.
    struct OpenParent
    {
        size_t index;
        int64_t sum;
        bool hasChildren;
        bool varies;
        bool childAligns;
    };
    std::vector<OpenParent> open;
    open.reserve(16);
    const auto close = [&](const OpenParent& parent) {
        const TypeTreeNode& node = tree.GetNode(parent.index);
        // The flag that some descendant aligns is only ever set by aligning
        // after a child or passed up from a child that has it: readers follow
        // it into the node's children, so on a leaf or above children that do
        // not align it misplaces every field after it.
        if ((node.m_MetaFlag & kChildAlignsFlag) != 0 && !parent.childAligns)
            return false;
        if (!parent.hasChildren)
        {
            const size_t basic = BasicTypeSize(tree.GetString(node.m_TypeStrOffset));
            return basic == 0 || node.m_ByteSize == (int)basic;
        }
        const int64_t expected = node.m_IsArray || parent.varies ? -1 : parent.sum;
        return node.m_ByteSize == expected;
    };

    for (size_t i = 0; i < count; ++i)
    {
        const TypeTreeNode& node = tree.GetNode(i);
        // Only the first node is a root, and a node lies at most one level below the one before it.
        if (i == 0 ? node.m_Level != 0 : (node.m_Level == 0 || node.m_Level > tree.GetNode(i - 1).m_Level + 1))
            return false;
        if (!OffsetNamesAString(node.m_TypeStrOffset, ownNameStarts) || !OffsetNamesAString(node.m_NameStrOffset, ownNameStarts))
            return false;
        while (open.size() > node.m_Level)
        {
            if (!close(open.back()))
                return false;
            open.pop_back();
        }
        if (!open.empty())
        {
            OpenParent& parent = open.back();
            parent.hasChildren = true;
            if (node.m_ByteSize == -1)
                parent.varies = true;
            else
                parent.sum += node.m_ByteSize;
            if ((node.m_MetaFlag & (kAlignBytesFlag | kChildAlignsFlag)) != 0)
                parent.childAligns = true;
        }
        open.push_back({i, 0, false, false, false});
    }
    for (; !open.empty(); open.pop_back())
    {
        if (!close(open.back()))
            return false;
    }
    return true;
}

void RecalculateTypeTreeByteSize(TypeTree& tree, const TypeTreeIterator& node, int& indexCounter)
{
    const size_t index = node.GetIndex();
    tree.GetNode(index).m_Index = indexCounter++;

    TypeTreeIterator child = node.Children();
    if (child.IsNull())
        return;

    int size = 0;
    for (; !child.IsNull(); child = child.Next())
    {
        RecalculateTypeTreeByteSize(tree, child, indexCounter);
        const int childSize = tree.GetNode(child.GetIndex()).m_ByteSize;
        if (size != -1)
            size = childSize == -1 ? -1 : size + childSize;
    }
    if (tree.GetNode(index).m_IsArray)
        size = -1;
    tree.GetNode(index).m_ByteSize = size;
}
