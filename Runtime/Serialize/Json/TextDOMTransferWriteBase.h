#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/Json/JSONAllocator.h"
#include "Runtime/Serialize/Json/JSONSerializeTraits.h"
#include "Runtime/Serialize/Json/TextTransferMetaFlags.h"

/// What a writer into a text document tree shares with every such writer: the
/// flags, the stack of open meta groups, the stack of inherited meta flags, the
/// current node, and the two steps that every value goes through, the named
/// value and the array. Derived provides the node store: GetNode,
/// AppendToNode and the leaf writes (TransferBasicData).
template<class Derived>
class TextDOMTransferWriteBase
{
public:
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    /// The meta flags of the value being written: its own ORed with those of every enclosing value.
    TransferMetaFlags GetMetaFlags() const { return (TransferMetaFlags)m_MetaFlagStack.back(); }
    /// Pushes the top of the meta-flag stack ORed with flags; callers pop by shrinking the stack by one.
    void PushMetaFlag(int flags) { m_MetaFlagStack.push_back(m_MetaFlagStack.back() | (uint32_t)flags); }
    /// The number of entries of the meta-flag stack (1 outside any value).
    size_t GetMetaFlagDepth() const { return m_MetaFlagStack.size(); }
    /// The number of open meta groups.
    size_t GetMetaGroupDepth() const { return m_MetaGroupStack.size(); }
    JSONValue* GetCurrentNode() const { return m_CurrentNode; }

    /// The named-value step: writes data under name into the current node,
    /// unless metaFlags hold kSkipInTextTransfersFlag. A composite that writes
    /// no member leaves no key.
    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if (metaFlags & kSkipInTextTransfersFlag)
            return;
        PushMetaFlag(metaFlags);
        JSONValue* parent = Self().GetNode();
        m_CurrentNode = nullptr;
        JSONSerializeTraits<T>::Transfer(data, Self());
        if (m_CurrentNode != nullptr)
            Self().AppendToNode(parent, name, m_CurrentNode);
        m_MetaFlagStack.pop_back();
        m_CurrentNode = parent;
    }

    /// The array step: the current node becomes an array of the elements, each
    /// written by the named-value step under "data" with the array's meta flags.
    template<class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        JSONValue* node = Self().GetNode();
        node->SetArray();
        if (data.empty() || (metaFlags & kSkipInTextTransfersFlag))
            return;
        node->Reserve((rapidjson::SizeType)data.size(), Self().GetAllocator());
        for (auto& element : data)
            Transfer(element, "data", metaFlags);
    }

    /// Text has no alignment.
    void Align() {}

protected:
    /// An open meta group: the node it is appended to and the member name (a
    /// TempAlloc copy that the entry owns).
    struct MetaGroup
    {
        JSONValue* parent;
        char* name;
    };

    explicit TextDOMTransferWriteBase(TransferInstructionFlags flags)
        : m_Flags(flags), m_MetaGroupStack(kMemTempAlloc), m_MetaFlagStack(kMemTempAlloc), m_CurrentNode(nullptr)
    {
        m_MetaGroupStack.reserve(64);
        m_MetaFlagStack.reserve(64);
        m_MetaFlagStack.push_back(0);
    }

    ~TextDOMTransferWriteBase()
    {
        for (MetaGroup& group : m_MetaGroupStack)
            free_alloc_internal(group.name, kMemTempAlloc);
    }

    TextDOMTransferWriteBase(const TextDOMTransferWriteBase&) = delete;
    TextDOMTransferWriteBase& operator=(const TextDOMTransferWriteBase&) = delete;

    Derived& Self() { return *static_cast<Derived*>(this); }

    TransferInstructionFlags m_Flags;
    dynamic_array<MetaGroup> m_MetaGroupStack;
    dynamic_array<uint32_t> m_MetaFlagStack;
    JSONValue* m_CurrentNode;
};
