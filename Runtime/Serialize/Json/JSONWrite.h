#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Serialize/Json/TextDOMTransferWriteBase.h"

class CachedWriter;

/// The transfer kind that turns the fields of an object into a JSON document:
/// every value is handed over as a named value (Transfer), the writer builds a
/// tree of document values and prints it at the end, compact or indented. All
/// of its memory comes from the creating thread's TempAlloc.
///
/// Non-finite floats and doubles are written as 0, so that the text is always
/// complete and readable by the strict reader.
class JSONWrite : public TextDOMTransferWriteBase<JSONWrite>
{
public:
    /// The root is an empty object and the current node. unused is ignored (callers pass null).
    explicit JSONWrite(TransferInstructionFlags flags, const std::string* unused = nullptr);
    ~JSONWrite();

    /// A new null node of the pool; it keeps its address for the writer's lifetime.
    JSONValue* CreateNode();
    /// A new pool node holding a copy of text.
    JSONValue* CreateNode(const char* text);
    /// The current node; when there is none, a new pool node, an empty object, becomes current.
    JSONValue* GetNode();
    /// Moves value into parent: as the member name of an object, as the next
    /// element of an array (name ignored). Any other parent (null included) logs
    /// "Unexpected node type." as an error and appends nothing.
    void AppendToNode(JSONValue* parent, const char* name, JSONValue* value);
    /// The current node (made as in GetNode) becomes a copy of text up to its first zero byte.
    void TransferStringToCurrentNode(const char* text);
    /// Adds "serializedVersion" with the decimal text of version, as a string, to the current node.
    void SetVersion(int version);
    /// Opens a nested object that EndMetaGroup appends to the current node under name.
    void BeginMetaGroup(const char* name);
    /// Closes the latest open group, appending its object (also when empty).
    void EndMetaGroup();
    /// The current node becomes an empty array with room for count elements.
    void StartSequence(int count);

    /// Replaces text with the printed document: compact, or indented by four spaces.
    void OutputToString(OrvelStr& text, bool pretty = false) const;
    /// Prints the document compact, handing every byte to the cached writer.
    void OutputToCachedWriter(CachedWriter* writer) const;

    /// The leaf write of a number or boolean into a fresh current node. 64-bit
    /// integers are hexadecimal text under kTransferInt64AsHexFlag.
    template<class T>
    void TransferBasicData(T& data)
    {
        static_assert(std::is_arithmetic<T>::value, "a leaf is a number or a boolean");
        JSONValue& node = *GetNode();
        if constexpr (std::is_same<T, bool>::value)
            node.SetBool(data);
        else if constexpr (std::is_floating_point<T>::value)
            SetFiniteDouble(node, (double)data);
        else if constexpr (sizeof(T) == 8)
            SetInt64(node, (uint64_t)data, std::is_signed<T>::value);
        else if constexpr (std::is_signed<T>::value)
            node.SetInt((int)data);
        else
            node.SetUint((unsigned)data);
    }

    /// The leaf write of a string.
    template<class Traits, class Allocator>
    void TransferBasicData(std::basic_string<char, Traits, Allocator>& data)
    {
        TransferStringToCurrentNode(data.c_str());
    }

    JSONAllocator& GetAllocator() { return m_Allocator; }
    const JSONDocument& GetDocument() const { return m_Document; }

private:
    void SetFiniteDouble(JSONValue& node, double value);
    void SetInt64(JSONValue& node, uint64_t bits, bool isSigned);

    /// Pool storage: blocks of nodes that never move.
    dynamic_array<JSONValue*> m_NodePool;
    size_t m_NodesInLastBlock;
    JSONAllocator m_Allocator;
    JSONDocument m_Document;
};
