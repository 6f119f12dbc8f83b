#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/Json/JSONAllocator.h"
#include "Runtime/Serialize/Json/JSONSerializeTraits.h"
#include "Runtime/Serialize/Json/TextTransferMetaFlags.h"

class AllowNameConversions;

/// What a reader from a text document tree shares with every such reader: the
/// flags, the label of the arrays it fills, the type name and current node of
/// the value being read, the found-key flag, the meta stack with its data
/// versions, the nodes saved by meta groups, and the named read that every
/// value goes through. Derived provides the key lookup
/// (GetValueForKeyWithNameConversion), the array read and the leaf conversions
/// (TransferBasicData).
template<class Derived>
class TextDOMTransferReadBase
{
public:
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    MemLabelIdentifier GetMemLabel() const { return m_MemLabel; }
    /// The meta flags of the value being read: its own ORed with those of every enclosing value.
    TransferMetaFlags GetMetaFlags() const { return (TransferMetaFlags)m_MetaStack.back().metaFlags; }
    /// Pushes {-1, top flags OR flags}; callers pop by shrinking the stack by one.
    void PushMetaFlag(int flags)
    {
        MetaEntry entry;
        entry.dataVersion = -1;
        entry.metaFlags = m_MetaStack.back().metaFlags | (uint32_t)flags;
        m_MetaStack.push_back(entry);
    }
    size_t GetMetaStackDepth() const { return m_MetaStack.size(); }

    /// Whether the last named read found its key.
    bool DidReadLastProperty() const { return m_DidReadKey; }
    JSONValue* GetCurrentNode() const { return m_CurrentNode; }
    const char* GetCurrentTypeName() const { return m_CurrentTypeName; }
    /// The reader's own table of older field names (null: only the global table); the caller keeps it.
    void SetNameConversions(AllowNameConversions* conversions) { m_NameConversions = conversions; }

    /// The named read: looks name up in the current node (under older names
    /// too) and converts what it finds into data; a missing name, or metaFlags
    /// holding kSkipInTextTransfersFlag, leaves data unchanged.
    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags, bool = false)
    {
        m_DidReadKey = false;
        if (metaFlags & kSkipInTextTransfersFlag)
            return;
        JSONValue* savedNode = m_CurrentNode;
        m_CurrentNode = Self().GetValueForKeyWithNameConversion(savedNode, name);
        const char* savedTypeName = m_CurrentTypeName;
        m_CurrentTypeName = JSONSerializeTraits<T>::GetTypeString(data);
        if (m_CurrentNode != nullptr)
        {
            PushMetaFlag(metaFlags);
            JSONSerializeTraits<T>::Transfer(data, Self());
            m_DidReadKey = true;
            m_MetaStack.pop_back();
        }
        m_CurrentNode = savedNode;
        m_CurrentTypeName = savedTypeName;
    }

    /// The named read of a string field (the string rule).
    template<class String>
    void TransferStringData(String& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags, bool = false)
    {
        Transfer(data, name, metaFlags);
    }

    /// Versions are not read back as members; see GetDataVersion.
    void SetVersion(int) {}
    /// Text has no alignment.
    void Align() {}

protected:
    struct MetaEntry
    {
        /// -1 until GetDataVersion looked it up.
        int dataVersion;
        uint32_t metaFlags;
    };

    TextDOMTransferReadBase()
        : m_Flags(kNoTransferInstructionFlags), m_MemLabel(kMemDefault), m_CurrentTypeName(nullptr),
          m_DidReadKey(false), m_CurrentNode(nullptr), m_MetaStack(kMemTempAlloc), m_NodeStack(kMemTempAlloc),
          m_NameConversions(nullptr) {}

    TextDOMTransferReadBase(const TextDOMTransferReadBase&) = delete;
    TextDOMTransferReadBase& operator=(const TextDOMTransferReadBase&) = delete;

    /// The stacks under TempAlloc with 64 entries reserved; the meta stack holds {-1, 0}.
    void InitArrays()
    {
        m_MetaStack.clear_dealloc();
        m_NodeStack.clear_dealloc();
        m_MetaStack.set_memory_label(kMemTempAlloc);
        m_NodeStack.set_memory_label(kMemTempAlloc);
        m_MetaStack.reserve(64);
        m_NodeStack.reserve(64);
        MetaEntry first;
        first.dataVersion = -1;
        first.metaFlags = 0;
        m_MetaStack.push_back(first);
    }

    Derived& Self() { return *static_cast<Derived*>(this); }

    TransferInstructionFlags m_Flags;
    MemLabelIdentifier m_MemLabel;
    const char* m_CurrentTypeName;
    bool m_DidReadKey;
    JSONValue* m_CurrentNode;
    dynamic_array<MetaEntry> m_MetaStack;
    dynamic_array<JSONValue*> m_NodeStack;
    AllowNameConversions* m_NameConversions;
};
