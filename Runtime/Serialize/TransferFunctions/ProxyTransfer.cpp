/*
 * Describes a structure as a type tree while its fields are walked: BeginTransfer adds a node
 * below the current one and makes it current, and EndTransfer folds its size into the parent and
 * steps back up. Sizes flow upwards, -1 meaning unknown, while meta flags flow down, except
 * kChildAlignsFlag, which flows up. Begin and end calls must balance, even below the depth limit,
 * where they are only counted.
 */
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

ProxyTransfer::ProxyTransfer(TypeTree& tree, TransferInstructionFlags flags, void* object, int objectSize)
    : m_TypeTree(tree)
    , m_ObjectPtr(static_cast<const char*>(object))
    , m_ObjectSize(objectSize)
    , m_ScriptingObjectPtr(nullptr)
    , m_ScriptingObjectSize(0)
    , m_Index(0)
    , m_RefusedDepth(0)
{
    m_Flags = flags;
}

// Gives AssignByteOffset a second address range, tried when a field lies outside the first object.
void ProxyTransfer::SetScriptingObject(void* object, int objectSize)
{
    m_ScriptingObjectPtr = static_cast<const char*>(object);
    m_ScriptingObjectSize = objectSize;
}

void ProxyTransfer::AssignByteOffset(const TypeTreeIterator& node, const void* data)
{
    if (data == nullptr)
        return;
    const uintptr_t address = reinterpret_cast<uintptr_t>(data);
    const uintptr_t object = reinterpret_cast<uintptr_t>(m_ObjectPtr);
    // The lower bound is tested first because the unsigned difference would wrap. In a 64-byte
    // object, a field 16 bytes in gets offset 16, and an address 64 bytes in is outside.
    if (m_ObjectPtr != nullptr && address >= object && address - object < (uintptr_t)m_ObjectSize)
    {
        m_TypeTree.AssignByteOffset(node, (uint32_t)(address - object));
        return;
    }
    const uintptr_t script = reinterpret_cast<uintptr_t>(m_ScriptingObjectPtr);
    // The extra bit tells these offsets from those into the first object. Data in neither range,
    // such as a local variable, gets no offset assigned.
    if (m_ScriptingObjectPtr != nullptr && address >= script && address - script < (uintptr_t)m_ScriptingObjectSize)
        m_TypeTree.AssignByteOffset(node, (uint32_t)(address - script) | kCommonStringOffsetBit);
}

void ProxyTransfer::BeginTransfer(const char* name, const char* typeName, const void* data, TransferMetaFlags metaFlags)
{
    // Below the deepest level a tree holds nothing is described; the node at
    // that level stays current until the matching ends.
    if (m_RefusedDepth > 0)
    {
        ++m_RefusedDepth;
        return;
    }
    TypeTreeIterator node;
    uint32_t flags = metaFlags;
    // With no current node the root itself is filled, so one tree takes one top-level transfer.
    if (m_ActiveParent.IsNull())
    {
        node = m_TypeTree.Root();
    }
    else
    {
        // Children inherit the parent's flags. kChildAlignsFlag is masked out because an earlier
        // sibling may have set it on the parent, and it says nothing about this node.
        flags |= m_TypeTree.GetNode(m_ActiveParent.GetIndex()).m_MetaFlag & ~(uint32_t)kChildAlignsFlag;
        node = m_TypeTree.AddChild(m_ActiveParent);
        if (node.IsNull())
        {
            // The deepest node's size is unknown: its fields are missing.
            GetActiveNode().m_ByteSize = -1;
            // Counts the refused transfer itself, so its own EndTransfer brings the count back to
            // 0 and leaves the deepest node current.
            m_RefusedDepth = 1;
            return;
        }
    }

    m_TypeTree.AssignTypeString(node, typeName);
    m_TypeTree.AssignNameString(node, name);
    TypeTreeNode& filled = m_TypeTree.GetNode(node.GetIndex());
    filled.m_MetaFlag = flags;
    filled.m_ByteSize = 0;
    filled.m_Version = 1;
    filled.m_IsArray = 0;
    // The flag is inherited, so everything below an optional node is optional too.
    const bool optional = (flags & kIndexOptionalFlag) != 0 && (m_Flags & kOmitOptionalIndices) != 0;
    // An optional node uses up no number: indices run 0, 1, -1, 2 when the third node is optional.
    filled.m_Index = optional ? -1 : m_Index++;
    AssignByteOffset(node, data);
    m_ActiveParent = node;
}

void ProxyTransfer::EndTransfer()
{
    if (m_RefusedDepth > 0)
    {
        --m_RefusedDepth;
        return;
    }
    if (m_ActiveParent.IsNull())
        return;
    const TypeTreeIterator ended = m_ActiveParent;
    m_ActiveParent = ended.Father();
    if (m_ActiveParent.IsNull())
        return;
    const TypeTreeNode& child = m_TypeTree.GetNode(ended.GetIndex());
    TypeTreeNode& parent = m_TypeTree.GetNode(m_ActiveParent.GetIndex());
    // Children of 4 and 8 bytes make 12; one child of -1 makes the parent -1, and each ancestor in
    // turn as its nodes end. Padding is not counted.
    if (parent.m_ByteSize != -1 && child.m_ByteSize != -1)
        parent.m_ByteSize += child.m_ByteSize;
    else
        parent.m_ByteSize = -1;
    if ((child.m_MetaFlag & kChildAlignsFlag) != 0)
        parent.m_MetaFlag |= kChildAlignsFlag;
}

// Leaves the array node current with its size child closed, so the caller can add the element as
// the second child, where AddLastArrayElementMetaFlags looks for it.
void ProxyTransfer::BeginArrayTransfer(const char* name, const char* typeName, int& size, TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    GetActiveNode().m_IsArray = 1;
    BeginTransfer(Orvel::CommonString::gLiteral_size, Orvel::CommonString::gLiteral_int, &size, kNoTransferFlags);
    GetActiveNode().m_ByteSize = 4;
    EndTransfer();
}

void ProxyTransfer::EndArrayTransfer()
{
    // Replaces the sum of the size field and one element, since the count varies. It must precede
    // EndTransfer, which passes the value up.
    GetActiveNode().m_ByteSize = -1;
    EndTransfer();
}

// Applies to the current node, so it belongs after that node's BeginTransfer, which sets version
// 1.
void ProxyTransfer::SetVersion(int version)
{
    GetActiveNode().m_Version = (uint16_t)version;
}

void ProxyTransfer::Align()
{
    if (m_ActiveParent.IsNull() || m_RefusedDepth > 0)
        return;
    const TypeTreeIterator firstChild = m_ActiveParent.Children();
    if (firstChild.IsNull())
        return;
    // Alignment follows the data of the child declared last, so that child carries the flag; the
    // current node only records that something in it aligns.
    m_TypeTree.GetNode(firstChild.Last().GetIndex()).m_MetaFlag |= kAlignBytesFlag;
    GetActiveNode().m_MetaFlag |= kChildAlignsFlag;
}

void ProxyTransfer::TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags)
{
    BeginTransfer(name, Orvel::CommonString::gLiteral_TypelessData, nullptr, kNoTransferFlags);
    GetActiveNode().m_IsArray = 1;
    BeginTransfer(Orvel::CommonString::gLiteral_size, Orvel::CommonString::gLiteral_int, byteSize, kNoTransferFlags);
    GetActiveNode().m_ByteSize = 4;
    EndTransfer();
    // The caller's meta flags go to the byte element alone, not to the outer node.
    BeginTransfer(Orvel::CommonString::gLiteral_data, Orvel::CommonString::gLiteral_UInt8, nullptr, metaFlags);
    GetActiveNode().m_ByteSize = 1;
    EndTransfer();
    GetActiveNode().m_ByteSize = -1;
    EndTransfer();
    // Called after the node has ended, so the flag lands on the typeless node itself, as its
    // parent's last child.
    Align();
}

void ProxyTransfer::TransferResourceImage(ActiveResourceImage /*image*/, const char* name, StreamingInfo& info,
                                          void* /*data*/, unsigned /*size*/)
{
    // Only the streaming information enters the tree, not the image's bytes or their size.
    Transfer(info, name);
}

// Checks that the leaves under the current node add up to expectedSize: three 4-byte floats match
// 12.
bool ProxyTransfer::AssertOptimizeTransfer(int expectedSize) const
{
    if (m_ActiveParent.IsNull())
        return false;
    const int level = m_ActiveParent.GetNode().m_Level;
    int sum = 0;
    for (size_t i = m_ActiveParent.GetIndex(); i < m_TypeTree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = m_TypeTree.GetNode(i);
        // The subtree is taken as one run of nodes, ended by the first one at the same level or
        // above.
        if (i != m_ActiveParent.GetIndex() && node.m_Level <= level)
            break;
        const bool leaf = TypeTreeIterator(&m_TypeTree, i).Children().IsNull();
        // Inner nodes already hold their children's sum and would count twice; leaves of unknown
        // size add nothing.
        if (leaf && node.m_ByteSize > 0)
            sum += node.m_ByteSize;
    }
    return sum == expectedSize;
}
