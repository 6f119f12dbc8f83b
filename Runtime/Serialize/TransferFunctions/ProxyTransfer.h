#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Serialize/CacheWrap/ResourceImage.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

/// The transfer kind that reads and writes nothing: run through a class's
/// Transfer, it records every visited field as a type-tree node with its type
/// and field names, byte size, version, meta flags, index and byte offset in
/// the object.
class ProxyTransfer : public TransferBase
{
public:
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsSwapping() { return false; }
    static constexpr bool NeedsTypeTree() { return true; }

    /// tree holds only its root, which the first BeginTransfer fills. Byte
    /// offsets are recorded for fields inside [object, object + objectSize).
    ProxyTransfer(TypeTree& tree, TransferInstructionFlags flags, void* object, int objectSize);

    /// The managed instance whose fields get byte offsets with bit 31 set.
    void SetScriptingObject(void* object, int objectSize);

    /// Adds a node under the current one (or fills the root) and makes it current.
    void BeginTransfer(const char* name, const char* typeName, const void* data, TransferMetaFlags metaFlags);
    /// Makes the parent current, adding the node's byte size to it (-1 wins)
    /// and passing kChildAlignsFlag up.
    void EndTransfer();
    /// Begins an array node with its "size" child; the caller transfers one
    /// element named "data" and calls EndArrayTransfer.
    void BeginArrayTransfer(const char* name, const char* typeName, int& size, TransferMetaFlags metaFlags);
    /// Ends the array node with byte size -1.
    void EndArrayTransfer();
    /// Stores the version in the current node.
    void SetVersion(int version);
    /// Gives the current node's last child kAlignBytesFlag and the current node kChildAlignsFlag.
    void Align();

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(&data), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template<class T>
    void TransferBasicData(T&)
    {
        GetActiveNode().m_ByteSize = (int32_t)sizeof(T);
    }

    /// "Array" with "size" and one "data" element described from a default element.
    template<class T>
    void TransferSTLStyleArray(T&, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename T::value_type Element;
        int size = 0;
        BeginArrayTransfer(Orvel::CommonString::gLiteral_Array, Orvel::CommonString::gLiteral_Array, size, metaFlags);
        Element element = Element();
        Transfer(element, Orvel::CommonString::gLiteral_data);
        EndArrayTransfer();
    }

    /// "Array" with "size" and one "data" element of type "pair".
    template<class T>
    void TransferSTLStyleMap(T&, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef std::pair<typename T::key_type, typename T::mapped_type> Pair;
        int size = 0;
        BeginArrayTransfer(Orvel::CommonString::gLiteral_Array, Orvel::CommonString::gLiteral_Array, size, metaFlags);
        Pair element = Pair();
        Transfer(element, Orvel::CommonString::gLiteral_data);
        EndArrayTransfer();
    }

    /// A "TypelessData" array node of size -1 with "size" (int) and "data"
    /// (UInt8, with metaFlags), followed by alignment.
    void TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    /// Records nothing.
    void TransferTypelessData(unsigned, void*, TransferMetaFlags = kNoTransferFlags) {}
    /// A "StreamingInfo" node with "offset", "size" and "path"; no alignment follows.
    void TransferResourceImage(ActiveResourceImage image, const char* name, StreamingInfo& info, void* data,
                               unsigned size);

    /// Whether the byte sizes of the current subtree's leaves add up to expectedSize; changes nothing.
    bool AssertOptimizeTransfer(int expectedSize) const;
    /// Visits a subtree; changes nothing.
    void AssertContainsNoPPtr(const TypeTreeIterator&) const {}

    /// The node being filled, for Transfer bodies that set its byte size themselves.
    /// Below the deepest level, a scratch node that is in no tree.
    TypeTreeNode& GetActiveNode()
    {
        return m_RefusedDepth > 0 ? m_RefusedNode : m_TypeTree.GetNode(m_ActiveParent.GetIndex());
    }
    TypeTreeIterator GetActiveIterator() const { return m_ActiveParent; }
    TypeTree& GetTypeTree() { return m_TypeTree; }

private:
    void AssignByteOffset(const TypeTreeIterator& node, const void* data);

    TypeTree& m_TypeTree;
    TypeTreeIterator m_ActiveParent;
    const char* m_ObjectPtr;
    int m_ObjectSize;
    const char* m_ScriptingObjectPtr;
    int m_ScriptingObjectSize;
    int m_Index;
    // How many begun nodes lie below the deepest level (none of them is in the tree).
    int m_RefusedDepth;
    TypeTreeNode m_RefusedNode;
};
