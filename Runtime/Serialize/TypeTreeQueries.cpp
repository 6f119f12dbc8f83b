/*
 * Walks type trees through iterators, going down with Children and sideways with Next until an
 * iterator is null. Both compatibility tests share one recursive comparison that stops at the
 * first difference. The look-ups answer a null iterator when nothing fits, and the name extractors
 * an empty string. No state is kept between calls.
 */
#include "Runtime/Serialize/TypeTreeQueries.h"

#include <cstring>

#include "Runtime/Serialize/TransferFlags.h"

namespace
{
bool SameString(const TypeTreeIterator& a, uint32_t offsetA, const TypeTreeIterator& b, uint32_t offsetB)
{
    // Two common strings are equal exactly when their positions are.
    if ((offsetA & kCommonStringOffsetBit) != 0 && (offsetB & kCommonStringOffsetBit) != 0)
        return offsetA == offsetB;
    // An offset has meaning only within its own tree, so each is resolved there and the characters
    // are compared.
    return strcmp(a.GetTree()->GetString(offsetA), b.GetTree()->GetString(offsetB)) == 0;
}

bool IsCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b, bool compareIndices)
{
    const TypeTreeNode& nodeA = a.GetNode();
    const TypeTreeNode& nodeB = b.GetNode();
    if (nodeA.m_ByteSize != nodeB.m_ByteSize || nodeA.m_Version != nodeB.m_Version)
        return false;
    if (compareIndices && nodeA.m_Index != nodeB.m_Index)
        return false;
    if (!SameString(a, nodeA.m_NameStrOffset, b, nodeB.m_NameStrOffset) ||
        !SameString(a, nodeA.m_TypeStrOffset, b, nodeB.m_TypeStrOffset))
        return false;
    // The XOR leaves the bits that differ and the mask keeps one: 0x4001 against 0x0001 fails,
    // 0x4001 against 0x4000 passes.
    if (((nodeA.m_MetaFlag ^ nodeB.m_MetaFlag) & kAlignBytesFlag) != 0)
        return false;

    TypeTreeIterator childA = a.Children();
    TypeTreeIterator childB = b.Children();
    for (; !childA.IsNull() && !childB.IsNull(); childA = childA.Next(), childB = childB.Next())
    {
        if (!IsCompatible(childA, childB, compareIndices))
            return false;
    }
    // Both lists must run out together. With three children against two, the loop ends after two
    // good pairs and the third makes this false.
    return childA.IsNull() && childB.IsNull();
}

std::string ExtractClassName(const TypeTreeIterator& node, const char* prefix)
{
    const char* type = node.Type();
    const size_t prefixLength = strlen(prefix);
    const size_t length = strlen(type);
    if (strncmp(type, prefix, prefixLength) != 0)
        return std::string();
    const char first = type[prefixLength];
    // The character after the prefix must exist, must not be '$' and must not be the last one.
    if (first == '\0' || first == '$' || prefixLength == length - 1)
        return std::string();
    // Drops the prefix and the closing character: "PPtr<Material>" has 14 characters, so 14 - 5 -
    // 1 = 8 remain.
    return std::string(type + prefixLength, length - prefixLength - 1);
}
}

bool IsStreamedBinaryCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    return IsCompatible(a, b, false);
}

bool IsStreamedBinaryCompatibleAndIndices(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    return IsCompatible(a, b, true);
}

int64_t MinimumStoredSize(const TypeTreeIterator& node)
{
    const TypeTreeNode& stored = node.GetNode();
    // A negative size means the node has no fixed one. This test comes first, so an array with a
    // fixed size answers that size, not 4.
    if (stored.m_ByteSize >= 0)
        return stored.m_ByteSize;
    if (stored.m_IsArray)
        return 4;
    int64_t size = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        size += MinimumStoredSize(child);
    return size;
}

int GetTypeChildrenCount(const TypeTreeIterator& node)
{
    int count = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ++count;
    return count;
}

// Goes by position, not by name: the second child of the container's first child.
TypeTreeIterator GetContainerElementType(const TypeTreeIterator& container)
{
    const TypeTreeIterator array = container.Children();
    if (array.IsNull())
        return TypeTreeIterator();
    const TypeTreeIterator size = array.Children();
    return size.IsNull() ? TypeTreeIterator() : size.Next();
}

uint32_t GetContainerArraySize(const TypeTreeIterator& /*container*/, const void* data)
{
    uint32_t size;
    // Copying the bytes allows data at any alignment. They are taken in the machine's own byte
    // order, and four must be readable.
    memcpy(&size, data, sizeof(size));
    return size;
}

size_t FindTypeTreeSeperator(const char* path)
{
    const char* dot = strchr(path, '.');
    return dot != nullptr ? (size_t)(dot - path) : strlen(path);
}

TypeTreeIterator FindAttributeInTypeTreeNoArrays(const TypeTreeIterator& node, const char* path)
{
    const size_t length = FindTypeTreeSeperator(path);
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        const char* name = child.Name();
        // Equal leading characters are not enough: for "m_Pos.x" the field "m_Position" matches
        // five, but its next character is 'i', so the search goes on.
        if (strncmp(name, path, length) != 0 || name[length] != '\0')
            continue;
        // Tested before the array check, so a path may end at an array but not lead through one.
        if (path[length] == '\0')
            return child;
        if (child.GetNode().m_IsArray)
            return TypeTreeIterator();
        // The first child with the right name decides; later siblings are not tried. The 1 skips
        // the dot.
        return FindAttributeInTypeTreeNoArrays(child, path + length + 1);
    }
    return TypeTreeIterator();
}

std::string ExtractPPtrClassName(const TypeTreeIterator& node)
{
    return ExtractClassName(node, "PPtr<");
}

std::string ExtractMonoPPtrClassName(const TypeTreeIterator& node)
{
    return ExtractClassName(node, "PPtr<$");
}

// Adds to out without clearing it. The recursion ends at the root, whose father is null, so names
// appear from the root down.
void GetTypePath(const TypeTreeIterator& node, std::string& out)
{
    const TypeTreeIterator father = node.Father();
    if (!father.IsNull())
    {
        out += " -> ";
        GetTypePath(father, out);
    }
    out += node.Name();
    out += "(";
    out += node.Type();
    out += ") ";
}
