#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

class TypeTree;

/// One field of a type tree; the same 24 bytes in memory and in the blob form.
struct TypeTreeNode
{
    /// The version the class declared for the field's type (1 when none).
    uint16_t m_Version;
    /// Depth in the tree; the root has level 0.
    uint8_t m_Level;
    /// Nonzero for an array node (children "size" and "data").
    uint8_t m_IsArray;
    /// Bit 31 set: offset into the common-string buffer; else into the tree's own strings.
    uint32_t m_TypeStrOffset;
    uint32_t m_NameStrOffset;
    /// Size in the stream, or -1 when it varies.
    int32_t m_ByteSize;
    /// Position in visiting order when the tree was built, or -1.
    int32_t m_Index;
    /// The field's TransferMetaFlags.
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "type-tree nodes are 24 bytes in files");

/// Bit 31 of a string offset: the offset points into the common-string buffer.
constexpr uint32_t kCommonStringOffsetBit = 0x80000000u;
/// The byte offset of a node whose place in the object is unknown.
constexpr uint32_t kUnknownByteOffset = 0xFFFFFFFFu;

/// A (tree, node index) pair. An iterator without a tree is the null iterator,
/// which the navigation functions return when they find nothing. Appending
/// nodes does not invalidate the index, only references to nodes.
class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Index(0) {}
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetIndex() const { return m_Index; }
    const TypeTreeNode& GetNode() const;
    /// The field name.
    const char* Name() const;
    /// The type name.
    const char* Type() const;
    /// Where the field lives in the object, or kUnknownByteOffset.
    uint32_t ByteOffset() const;

    /// The first child, or null.
    TypeTreeIterator Children() const;
    /// The next sibling, or null.
    TypeTreeIterator Next() const;
    /// The parent, or null for the root.
    TypeTreeIterator Father() const;
    /// The last sibling reachable with Next (the node itself when it has none).
    TypeTreeIterator Last() const;

    /// Appends one line per node of this subtree: indentation tabs, then
    /// "name Type:T ByteSize:n MetaFlag:m[ IsArray] (node index: i)".
    void DebugPrint(std::string& out, int indentation = 0) const;

    bool operator==(const TypeTreeIterator& other) const { return m_Tree == other.m_Tree && m_Index == other.m_Index; }
    bool operator!=(const TypeTreeIterator& other) const { return !(*this == other); }

private:
    const TypeTree* m_Tree;
    size_t m_Index;
};

/// The serialized layout of a class: its fields as a flat array of nodes in
/// pre-order (a node's children follow it, each subtree complete before the
/// next sibling), the strings the nodes name and the byte offset of each field.
class TypeTree
{
public:
    /// A tree holding one root node: version 1, level 0, byte size -1, index -1.
    explicit TypeTree(MemLabelIdentifier label = kMemTypeTree);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    /// The root, or null for a tree without nodes.
    TypeTreeIterator Root() const { return m_Nodes.empty() ? TypeTreeIterator() : TypeTreeIterator(this, 0); }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    const TypeTreeNode& GetNode(size_t index) const { return m_Nodes[index]; }
    TypeTreeNode& GetNode(size_t index) { return m_Nodes[index]; }
    const dynamic_array<TypeTreeNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<char>& GetStringBuffer() const { return m_StringBuffer; }
    const dynamic_array<uint32_t>& GetByteOffsets() const { return m_ByteOffsets; }
    MemLabelIdentifier GetMemoryLabel() const { return m_Nodes.get_memory_label(); }

    /// The string an offset names: in the common buffer or in this tree's
    /// buffer; "" for an offset outside either.
    const char* GetString(uint32_t offset) const;

    /// Makes this a tree with one new root node again.
    void Reset();

    /// The deepest level a node can have.
    static constexpr int kMaxLevel = 255;
    /// What AddChild gives when it adds nothing.
    static constexpr size_t kNoNode = (size_t)-1;

    /// Appends a node at the end, one level below parent, with the defaults of
    /// a new root. Children must therefore be added in pre-order. Below a node
    /// at level 255, or below a parent that is no node of this tree (a null
    /// iterator, another tree's node, an index past the end such as kNoNode),
    /// nothing is added: the error is logged and the result is null.
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);
    /// The same by the parent's index; returns the new node's index, or kNoNode.
    size_t AddChild(size_t parentIndex);

    /// Sets a node's type or field name through CreateString.
    void AssignTypeString(const TypeTreeIterator& node, const char* text);
    void AssignNameString(const TypeTreeIterator& node, const char* text);
    /// Records where the node's field lives, growing the offsets with kUnknownByteOffset.
    void AssignByteOffset(const TypeTreeIterator& node, uint32_t offset);
    /// The offset that names text: a common string (bit 31 set), an equal string
    /// already in this tree's buffer, or text appended to the buffer.
    uint32_t CreateString(const char* text);

    /// AppendChildrenRange over all children of source, without copying its root.
    void AppendChildren(const TypeTreeIterator& source);
    /// Copies source's children whose position among their siblings is in
    /// [from, to), with their subtrees, under this tree's root (and source's own
    /// fields into the root when copyRoot is set), then recalculates byte sizes
    /// and indices of the whole tree.
    void AppendChildrenRange(const TypeTreeIterator& source, size_t from, size_t to, bool copyRoot);

    /// Appends the blob form: node count, string size, nodes, strings.
    void BlobWrite(dynamic_array<uint8_t>& out, bool swap) const;
    /// Replaces nodes and strings with a stored blob and advances cursor past
    /// it; false, with cursor and tree unchanged, when the blob is cut short or
    /// its strings do not end with a zero byte. A blob that breaks the rules of
    /// KeepsWrittenTreeRules is reported as an invalid header, the tree left a
    /// new single root and the cursor unchanged. The version is not used.
    bool BlobRead(const uint8_t*& cursor, const uint8_t* end, int version, bool swap);

    /// Prints the whole tree through printf_console.
    void DumpToConsole() const;

private:
    void RecurseCopy(const TypeTreeIterator& source, size_t parentIndex);

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<uint32_t> m_ByteOffsets;
};

/// Whether a stored tree keeps the rules every written tree keeps: the first
/// node (only) at level 0 and each later one at most one level below the one
/// before; every type and field name offset inside the common buffer or at
/// the start of one of the tree's own strings (at 0 or just after a zero
/// byte; or 0, the name of a node never named, in a tree without strings of
/// its own), and every own string a node names valid UTF-8 without control
/// characters (bytes below 0x20 and 0x7F); a node with children of the size RecalculateTypeTreeByteSize
/// gives it (-1 for an array or when a child is -1, else the children's sum);
/// a leaf of a basic type of that type's width. A tree without nodes keeps
/// them, and so does a leaf of any other type (a class without fields is a
/// leaf of size 0).
bool KeepsWrittenTreeRules(const TypeTree& tree);

/// Numbers the subtree's nodes in pre-order from indexCounter and recomputes
/// byte sizes: a leaf keeps its size; a parent is the sum of its children, or
/// -1 when it is an array or any child is -1 (alignment is not counted).
void RecalculateTypeTreeByteSize(TypeTree& tree, const TypeTreeIterator& node, int& indexCounter);
