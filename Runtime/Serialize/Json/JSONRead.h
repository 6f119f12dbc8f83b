#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/Json/TextDOMTransferReadBase.h"

class CacheReaderBase;

/// The transfer kind that fills the fields of an object from a JSON document.
/// Every field asks for a named value (Transfer); the reader looks the name up
/// in the current JSON object, converts what it finds into the field's type and
/// leaves the field untouched when the name is missing. Parse errors are not
/// reported here: the owner checks GetDocument().HasParseError() (and that the
/// root is an object) before running a transfer. All memory comes from the
/// creating thread's TempAlloc; the document's values from the reader's own
/// pool, given back as a whole with the reader (a value moved into the
/// document from another one is not freed with it).
///
/// Parsing is strict (no comments, no trailing commas, no NaN, one root value);
/// deeply nested text cannot exhaust the native stack (beyond a shallow depth
/// the parse is iterative), and a number reads as the nearest double (or as an
/// integer where it is one that fits 64 bits), so the digits the writer prints
/// read back as that very double.
class JSONRead : public TextDOMTransferReadBase<JSONRead>
{
public:
    /// Parses the zero-terminated text. In place, the parser writes into the
    /// text and the document's strings point into it: the text must be writable
    /// and outlive the reader. Otherwise strings are copies (in a copy of the
    /// text that the reader keeps). The last two arguments are not used.
    JSONRead(const char* text, TransferInstructionFlags flags, MemLabelIdentifier label, bool inPlace = false,
             const std::string* unused = nullptr, int unusedInt = 0);
    /// Parses the bytes [begin, end) of a cache reader, strings copied.
    JSONRead(CacheReaderBase* reader, size_t begin, size_t end, TransferInstructionFlags flags,
             MemLabelIdentifier label, const std::string* unused = nullptr, int unusedInt = 0);
    ~JSONRead();

    /// Clears the state, stores flags and label, InitArrays and one array cursor 0.
    void Init(TransferInstructionFlags flags, MemLabelIdentifier label);

    /// The first member of node named key, or null (also when node is not an object).
    static JSONValue* GetValueForKey(JSONValue* node, const char* key);
    /// GetValueForKey on the current node.
    JSONValue* GetValueNodeForKey(const char* key) { return GetValueForKey(m_CurrentNode, key); }
    /// The value a named read finds in node: the element at the array cursor
    /// (advancing it) when node is an array; else the member key; else, below
    /// the root, the first member under an older name of the field, from the
    /// reader's own table and then from the global one.
    JSONValue* GetValueForKeyWithNameConversion(JSONValue* node, const char* key);
    /// The version of the value being read: "serializedVersion" of the current
    /// node or of the newest saved node that has one, looked up once per meta
    /// entry; 1 when none has one.
    int GetDataVersion();

    /// Saves the current node; its member name becomes current (null when absent); a fresh array cursor.
    void BeginMetaGroup(const char* name);
    /// Closes the latest open group.
    void EndMetaGroup();
    /// The element count when the current node is an array, else 0.
    int StartSequence();
    /// Appends count bytes to the std::string at user; returns 1.
    static int StringOutputHandler(void* user, const char* bytes, size_t count);

    /// The array read: null empties the container, an array resizes it to the
    /// element count and converts each element, any other value logs
    /// "Unexpected node type." and leaves it as it was.
    template<class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags, bool = false)
    {
        JSONValue* node = m_CurrentNode;
        if (node == nullptr)
            return;
        if (node->IsNull())
        {
            ResizeJSONReadArray(data, 0, m_MemLabel);
            return;
        }
        if (!node->IsArray())
        {
            DebugStringToFile("Unexpected node type.", 0, __FILE__, __LINE__, 1);
            return;
        }
        typedef typename std::remove_reference<decltype(*data.begin())>::type Element;
        const rapidjson::SizeType count = node->Size();
        ResizeJSONReadArray(data, count, m_MemLabel);
        if (data.size() != count)
            return; // out of memory, already reported
        const char* savedTypeName = m_CurrentTypeName;
        rapidjson::SizeType index = 0;
        for (Element& element : data)
        {
            m_CurrentNode = &(*node)[index++];
            m_CurrentTypeName = JSONSerializeTraits<Element>::GetTypeString(element);
            JSONSerializeTraits<Element>::Transfer(element, *this);
        }
        m_CurrentNode = node;
        m_CurrentTypeName = savedTypeName;
    }

    /// The leaf conversion of the current node into a number or boolean.
    template<class T>
    void TransferBasicData(T& data)
    {
        static_assert(std::is_arithmetic<T>::value, "a leaf is a number or a boolean");
        const JSONValue& node = *m_CurrentNode;
        if constexpr (std::is_same<T, bool>::value)
            data = ReadBool(node);
        else if constexpr (std::is_same<T, float>::value)
            data = ReadFloat(node);
        else if constexpr (std::is_floating_point<T>::value)
            data = (T)ReadDouble(node);
        else if constexpr (sizeof(T) == 8)
            data = (T)ReadInt64(node);
        else
            data = (T)ReadInteger(node, std::is_signed<T>::value);
    }

    /// The leaf conversion of the current node into a string.
    template<class Traits, class Allocator>
    void TransferBasicData(std::basic_string<char, Traits, Allocator>& data)
    {
        const char* text;
        size_t length;
        std::string converted;
        ReadString(*m_CurrentNode, converted, text, length);
        data.assign(text, length);
    }

    const JSONDocument& GetDocument() const { return m_Document; }
    JSONDocument& GetDocument() { return m_Document; }

private:
    /// The integer rule: the value's low 64 bits; the caller keeps 8, 16 or 32 of them.
    static uint64_t ReadInteger(const JSONValue& node, bool isSigned);
    /// The 64-bit rule.
    uint64_t ReadInt64(const JSONValue& node) const;
    static bool ReadBool(const JSONValue& node);
    static float ReadFloat(const JSONValue& node);
    static double ReadDouble(const JSONValue& node);
    /// The string rule: text and length of the result, pointing into the node
    /// or into converted.
    static void ReadString(const JSONValue& node, std::string& converted, const char*& text, size_t& length);

    // Parsing (see JSONRead.cpp): in place on the caller's text, or on a copy
    // of the reader's own; quick (recursive, shallow text only) and else full.
    void ParseInPlace(char* text);
    void ParseOwnText(const char* text, size_t length);
    /// False when the text is not parsed and the full parse must run (the text is then written into).
    bool QuickParse(char* text);
    void FullParse(char* text);

    /// The document's values; its parse stacks come from m_StackAllocator.
    JSONValuePool m_Pool;
    JSONAllocator m_Allocator;
    JSONAllocator m_StackAllocator;
    JSONDocument m_Document;
    dynamic_array<uint32_t> m_ArrayCursorStack;
    /// The reader's own copy of a text parsed without writing into the caller's (TempAlloc).
    char* m_OwnText;
};
