#include "Runtime/Serialize/Json/JSONRead.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Strings/HexString.h"
#include "Runtime/Core/Strings/StringConversions.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/Json/JSONCacheStreams.h"

namespace
{
// Iterative parsing: the recursive parser would follow the nesting of the text on the native stack.
// Full precision: the digits the writer prints for a double read back as that very double.
const unsigned kParseFlags =
    rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;

/// The low 64 bits of the integer that value truncates to (toward zero), for
/// any finite value; 0 for NaN and infinities.
uint64_t TruncatedLowBits(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double magnitude = std::fmod(std::trunc(std::fabs(value)), 18446744073709551616.0);
    const uint64_t bits = (uint64_t)magnitude;
    return value < 0 ? (uint64_t)0 - bits : bits;
}

/// Frees a document tree without recursion: containers are taken out of their
/// parents into a work list before the parents go, so every destructor that
/// runs sees only leaves below it.
void DestroyIteratively(JSONValue& root)
{
    if (!root.IsArray() && !root.IsObject())
        return;
    std::vector<JSONValue, stl_allocator<JSONValue, kMemTempAlloc, 16> > pending;
    pending.emplace_back();
    pending.back() = root; // moves; root is null afterwards
    while (!pending.empty())
    {
        JSONValue value;
        value = pending.back(); // moves
        pending.pop_back();
        if (value.IsArray())
        {
            for (JSONValue* element = value.Begin(); element != value.End(); ++element)
            {
                if ((element->IsArray() && !element->Empty()) || (element->IsObject() && !element->ObjectEmpty()))
                {
                    pending.emplace_back();
                    pending.back() = *element;
                }
            }
        }
        else if (value.IsObject())
        {
            for (JSONValue::MemberIterator member = value.MemberBegin(); member != value.MemberEnd(); ++member)
            {
                JSONValue& child = member->value;
                if ((child.IsArray() && !child.Empty()) || (child.IsObject() && !child.ObjectEmpty()))
                {
                    pending.emplace_back();
                    pending.back() = child;
                }
            }
        }
    }
}
}

JSONRead::JSONRead(const char* text, TransferInstructionFlags flags, MemLabelIdentifier label, bool inPlace,
                   const std::string* /*unused*/, int /*unusedInt*/)
    : m_Document(&m_Allocator, 1024, &m_Allocator), m_ArrayCursorStack(kMemTempAlloc)
{
    Init(flags, label);
    if (text == nullptr)
        m_Document.Parse<kParseFlags>("");
    else if (inPlace)
        m_Document.ParseInsitu<kParseFlags>(const_cast<char*>(text));
    else
        m_Document.Parse<kParseFlags>(text);
    m_CurrentNode = &m_Document;
}

JSONRead::JSONRead(CacheReaderBase* reader, size_t begin, size_t end, TransferInstructionFlags flags,
                   MemLabelIdentifier label, const std::string* /*unused*/, int /*unusedInt*/)
    : m_Document(&m_Allocator, 1024, &m_Allocator), m_ArrayCursorStack(kMemTempAlloc)
{
    Init(flags, label);
    if (reader != nullptr)
    {
        CacheReaderWrapper stream(*reader, begin, end);
        m_Document.ParseStream<kParseFlags>(stream);
    }
    else
    {
        m_Document.Parse<kParseFlags>("");
    }
    m_CurrentNode = &m_Document;
}

JSONRead::~JSONRead()
{
    DestroyIteratively(m_Document);
}

void JSONRead::Init(TransferInstructionFlags flags, MemLabelIdentifier label)
{
    m_Flags = flags;
    m_MemLabel = label;
    m_CurrentTypeName = nullptr;
    m_DidReadKey = false;
    m_CurrentNode = nullptr;
    m_NameConversions = nullptr;
    InitArrays();
    m_ArrayCursorStack.clear_dealloc();
    m_ArrayCursorStack.set_memory_label(kMemTempAlloc);
    m_ArrayCursorStack.push_back(0);
}

JSONValue* JSONRead::GetValueForKey(JSONValue* node, const char* key)
{
    if (node == nullptr || !node->IsObject() || key == nullptr)
        return nullptr;
    JSONValue::MemberIterator member = node->FindMember(key);
    return member != node->MemberEnd() ? &member->value : nullptr;
}

JSONValue* JSONRead::GetValueForKeyWithNameConversion(JSONValue* node, const char* key)
{
    if (node == nullptr)
        return nullptr;
    if (node->IsArray())
    {
        uint32_t& cursor = m_ArrayCursorStack.back();
        if (cursor >= node->Size())
            return nullptr;
        return &(*node)[cursor++];
    }
    if (JSONValue* value = GetValueForKey(node, key))
        return value;
    // Older names are registered per type; the root has none.
    if (m_CurrentTypeName == nullptr || !node->IsObject() || key == nullptr)
        return nullptr;
    const AllowNameConversions* tables[2] = {m_NameConversions, GetGlobalAllowNameConversions()};
    for (const AllowNameConversions* table : tables)
    {
        const AllowNameConversions::OldNames* oldNames = GetAllowNameConversions(table, m_CurrentTypeName, key);
        if (oldNames == nullptr)
            continue;
        for (const char* oldName : *oldNames)
        {
            if (JSONValue* value = GetValueForKey(node, oldName))
                return value;
        }
    }
    return nullptr;
}

int JSONRead::GetDataVersion()
{
    MetaEntry& top = m_MetaStack.back();
    if (top.dataVersion != -1)
        return top.dataVersion;

    int version = 1;
    auto findVersion = [&version](const JSONValue* node) {
        if (node == nullptr || !node->IsObject())
            return false;
        JSONValue::ConstMemberIterator member = node->FindMember("serializedVersion");
        if (member == node->MemberEnd())
            return false;
        const JSONValue& value = member->value;
        if (value.IsNumber())
            version = (int)ReadInteger(value, true);
        else if (value.IsString())
            version = StringToInt(value.GetString());
        else
            return false;
        return true;
    };
    if (!findVersion(m_CurrentNode))
    {
        for (size_t i = m_NodeStack.size(); i-- > 0;)
        {
            if (m_NodeStack[i] == nullptr || findVersion(m_NodeStack[i]))
                break;
        }
    }
    top.dataVersion = version;
    return version;
}

void JSONRead::BeginMetaGroup(const char* name)
{
    m_NodeStack.push_back(m_CurrentNode);
    m_CurrentNode = GetValueForKey(m_CurrentNode, name);
    m_ArrayCursorStack.push_back(0);
}

void JSONRead::EndMetaGroup()
{
    if (m_NodeStack.empty())
        return;
    if (m_ArrayCursorStack.size() > 1)
        m_ArrayCursorStack.pop_back();
    m_CurrentNode = m_NodeStack.back();
    m_NodeStack.pop_back();
}

int JSONRead::StartSequence()
{
    if (m_CurrentNode == nullptr || !m_CurrentNode->IsArray())
        return 0;
    return (int)m_CurrentNode->Size();
}

int JSONRead::StringOutputHandler(void* user, const char* bytes, size_t count)
{
    static_cast<std::string*>(user)->append(bytes, count);
    return 1;
}

uint64_t JSONRead::ReadInteger(const JSONValue& node, bool isSigned)
{
    if (isSigned && node.IsInt())
        return (uint64_t)(int64_t)node.GetInt();
    if (!isSigned && node.IsUint())
        return node.GetUint();
    if (node.IsNumber())
        return TruncatedLowBits(node.GetDouble());
    if (node.IsString())
        return (uint64_t)(int64_t)StringToInt(node.GetString());
    return 0;
}

uint64_t JSONRead::ReadInt64(const JSONValue& node) const
{
    if (node.IsString() && (GetMetaFlags() & kTransferInt64AsHexFlag))
    {
        // At most 16 digits and never past the string's end: a shorter string
        // is completed with '0' digits (bytes of higher order read as 0).
        char digits[16];
        memset(digits, '0', sizeof(digits));
        const size_t length = node.GetStringLength();
        memcpy(digits, node.GetString(), length < sizeof(digits) ? length : sizeof(digits));
        uint64_t bits = 0;
        HexStringToBytes(digits, sizeof(bits), &bits);
        return bits;
    }
    if (node.IsInt64())
        return (uint64_t)node.GetInt64();
    if (node.IsUint64())
        return node.GetUint64();
    if (node.IsNumber())
        return TruncatedLowBits(node.GetDouble());
    return 0;
}

bool JSONRead::ReadBool(const JSONValue& node)
{
    if (node.IsBool())
        return node.GetBool();
    if (node.IsString())
        return node.GetStringLength() == 4 && StrNICmp(node.GetString(), "true", 4) == 0;
    if (node.IsNumber())
        return node.GetDouble() != 0.0;
    return false;
}

float JSONRead::ReadFloat(const JSONValue& node)
{
    if (node.IsNumber())
        return (float)node.GetDouble();
    if (node.IsString())
        return SimpleStringToFloat(node.GetString());
    return 0.0f;
}

double JSONRead::ReadDouble(const JSONValue& node)
{
    if (node.IsNumber())
        return node.GetDouble();
    if (node.IsString())
        return SimpleStringToFloat(node.GetString());
    return 0.0;
}

void JSONRead::ReadString(const JSONValue& node, std::string& converted, const char*& text, size_t& length)
{
    if (node.IsString())
    {
        text = node.GetString();
        length = node.GetStringLength();
        return;
    }
    if (node.IsBool())
        converted = node.GetBool() ? "true" : "false";
    else if (node.IsInt())
        converted = IntToString(node.GetInt());
    else if (node.IsUint())
        converted = UnsignedIntToString(node.GetUint());
    else if (node.IsInt64())
        converted = Int64ToString(node.GetInt64());
    else if (node.IsUint64())
        converted = UnsignedInt64ToString(node.GetUint64());
    else if (node.IsDouble())
        converted = DoubleToString(node.GetDouble());
    text = converted.c_str();
    length = converted.size();
}
