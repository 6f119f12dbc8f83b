#include "Runtime/Serialize/TypeTreeIO.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
const int kMaxChildCount = 5000;
const int kMaxDepth = 50;

class RecursiveTypeTreeReader
{
public:
    RecursiveTypeTreeReader(TypeTree& tree, const uint8_t* cursor, const uint8_t* end, int version, bool swap)
        : m_Tree(tree), m_Cursor(cursor), m_End(end), m_Version(version), m_Swap(swap)
    {
    }

    // Reads the node at index and its children; depth counts the root as 1.
    bool ReadNode(size_t index, int depth)
    {
        const char* type;
        const char* name;
        if (!ReadString(type) || !ReadString(name))
            return false;
        if (strcmp(type, "SInt32") == 0)
            type = Orvel::CommonString::gLiteral_int;
        else if (strcmp(type, "UInt32") == 0)
            type = Orvel::CommonString::gLiteral_unsigned_int;
        m_Tree.GetNode(index).m_TypeStrOffset = m_Tree.CreateString(type);
        m_Tree.GetNode(index).m_NameStrOffset = m_Tree.CreateString(name);

        int32_t byteSize, isArray, version, childCount;
        int32_t nodeIndex = -1, metaFlag = 0, unused;
        if (!ReadInt(byteSize))
            return false;
        if (m_Version == 3)
        {
            if (!ReadInt(isArray) || !ReadInt(version))
                return false;
        }
        else
        {
            if (m_Version == 2 && !ReadInt(unused))
                return false;
            if (!ReadInt(nodeIndex) || !ReadInt(isArray) || !ReadInt(version) || !ReadInt(metaFlag))
                return false;
        }
        if (!ReadInt(childCount))
            return false;

        TypeTreeNode& node = m_Tree.GetNode(index);
        node.m_ByteSize = byteSize;
        node.m_IsArray = (uint8_t)(isArray & 0xFF);
        node.m_Version = (uint16_t)(version & 0xFFFF);
        node.m_Index = nodeIndex;
        node.m_MetaFlag = (uint32_t)metaFlag;

        if (childCount < 0 || childCount > kMaxChildCount || depth > kMaxDepth)
        {
            DebugStringToFile("Fatal error while reading file. Header is invalid!", 0, __FILE__, __LINE__, 1);
            return false;
        }
        for (int32_t i = 0; i < childCount; ++i)
        {
            const size_t child = m_Tree.AddChild(index);
            if (child == TypeTree::kNoNode || !ReadNode(child, depth + 1))
                return false;
        }
        return true;
    }

    const uint8_t* GetCursor() const { return m_Cursor; }

private:
    bool ReadString(const char*& text)
    {
        const void* zero = memchr(m_Cursor, 0, (size_t)(m_End - m_Cursor));
        if (zero == nullptr)
            return false;
        text = reinterpret_cast<const char*>(m_Cursor);
        m_Cursor = static_cast<const uint8_t*>(zero) + 1;
        return true;
    }

    bool ReadInt(int32_t& value)
    {
        if (m_End - m_Cursor < 4)
            return false;
        memcpy(&value, m_Cursor, 4);
        m_Cursor += 4;
        if (m_Swap)
            SwapEndianBytes(value);
        return true;
    }

    TypeTree& m_Tree;
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    int m_Version;
    bool m_Swap;
};

bool ReadRecursiveTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int version, bool swap)
{
    tree.Reset();
    RecursiveTypeTreeReader reader(tree, cursor, end, version, swap);
    if (!reader.ReadNode(0, 1))
        return false;
    cursor = reader.GetCursor();
    return true;
}
}

bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int version, bool swap)
{
    if (cursor == nullptr || end < cursor)
        return false;
    if (version < 12 && version != 10)
        return ReadRecursiveTypeTree(tree, cursor, end, version, swap);
    return tree.BlobRead(cursor, end, version, swap);
}

void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& out, bool swap)
{
    tree.BlobWrite(out, swap);
}

bool ReadVersionedTypeTreeFromVector(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    if (cursor == end)
    {
        tree = TypeTree(kMemTypeTree);
        return false;
    }
    if (cursor != nullptr && end > cursor && end - cursor >= 4)
    {
        int32_t version;
        memcpy(&version, cursor, 4);
        if (swap)
            SwapEndianBytes(version);
        const uint8_t* treeCursor = cursor + 4;
        if (ReadRecursiveTypeTree(tree, treeCursor, end, version, swap))
            cursor = treeCursor;
    }
    return true;
}
