#include "Runtime/Serialize/Json/JSONRead.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Strings/HexString.h"
#include "Runtime/Core/Strings/StringConversions.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/Json/JSONCacheStreams.h"

namespace
{
// Every text is parsed in place: the caller's when the reader may write into
// it, else a copy of the reader's own, which its strings then point into.
// Numbers are handed over as their text and converted here, exactly
// (NumberFromText); RapidJSON's full-precision conversion both misses the
// nearest double in a few corners and reads outside its tables on some of them.
//
// The quick parse is recursive, and stops at nesting deeper than
// kQuickParseDepth. A text that it does not finish (an error, or deeper
// nesting) is parsed again, iteratively, from the text as given: so that
// hostile nesting cannot exhaust the native stack, and errors are those of the
// strict parse.
const unsigned kQuickParseFlags =
    rapidjson::kParseDefaultFlags | rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
const unsigned kFullParseFlags = kQuickParseFlags | rapidjson::kParseIterativeFlag;
// Each level of the recursive parser takes a few hundred bytes of the native
// stack; this keeps the deepest quick parse within a few tens of KiB.
const int kQuickParseDepth = 100;
// The first block of a reader's value pool; the next ones double.
const size_t kFirstPoolChunkBytes = 4096;

/// The powers of ten that a double holds exactly.
const double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// Whether the 8 bytes of chunk (in text order) are all decimal digits.
inline bool IsEightDigits(uint64_t chunk)
{
    return ((chunk & 0xF0F0F0F0F0F0F0F0ull) | (((chunk + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
           0x3333333333333333ull;
}

/// The value of 8 decimal digits loaded in text order into a little-endian
/// word: pairs of digits, then pairs of pairs, in three multiplications.
inline uint64_t EightDigitsValue(uint64_t chunk)
{
    chunk -= 0x3030303030303030ull;
    chunk = chunk * 10 + (chunk >> 8);
    return ((chunk & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
            ((chunk >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
           32;
}

/// Appends the decimal digits from c on to significand (which wraps past 19
/// digits: count then tells) and counts them; returns where they end.
inline const char* AppendDigits(const char* c, const char* end, uint64_t& significand, size_t& count)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (end - c >= 8)
    {
        uint64_t chunk;
        memcpy(&chunk, c, 8);
        if (!IsEightDigits(chunk))
            break;
        significand = significand * 100000000u + EightDigitsValue(chunk);
        count += 8;
        c += 8;
    }
#endif
    for (; c < end && (unsigned)(*c - '0') <= 9u; ++c)
    {
        significand = significand * 10 + (uint64_t)(*c - '0');
        ++count;
    }
    return c;
}

/// Hands the number that text spells (of the JSON grammar, which the parser
/// checked) to sink as RapidJSON's parse types it: an integer that fits 32 or
/// 64 bits (signed when negative) as one, anything else as the nearest double.
///
/// The digits are read once into one significand. An integer of at most 19
/// digits is that significand; a number whose digits make an integer of at
/// most 2^53 and whose power of ten is within 10^22 either way is the
/// significand times or divided by that power: both are exact doubles, so the
/// one operation rounds the value once, to the nearest. Everything else goes
/// to std::from_chars.
template<class Sink>
bool NumberFromText(const char* text, size_t length, Sink& sink)
{
    const char* end = text + length;
    const bool minus = *text == '-';
    const char* digits = text + (minus ? 1 : 0);
    uint64_t significand = 0;
    size_t count = 0;
    const char* c = AppendDigits(digits, end, significand, count);
    if (c == end)
    {
        uint64_t value = significand;
        if (count <= 19 || std::from_chars(digits, end, value).ec == std::errc())
        {
            if (!minus && value <= 0xFFFFFFFFull)
                return sink.Uint((unsigned)value);
            if (!minus)
                return sink.Uint64(value);
            if (value <= 0x80000000ull)
                return sink.Int((int)(0u - (unsigned)value));
            if (value <= 0x8000000000000000ull)
                return sink.Int64((int64_t)(0 - value));
        }
    }
    double value;
    int power = 0;
    if (c < end && *c == '.')
    {
        const size_t integerDigits = count;
        c = AppendDigits(c + 1, end, significand, count);
        power = -(int)(count - integerDigits);
    }
    bool exact = count <= 19 && significand <= ((uint64_t)1 << 53);
    if (exact && c < end)
    {
        // An exponent: e or E, a sign, at most three digits here.
        ++c;
        const bool negative = c < end && *c == '-';
        if (c < end && (*c == '-' || *c == '+'))
            ++c;
        if (end - c > 3)
        {
            exact = false;
        }
        else
        {
            int written = 0;
            for (; c < end; ++c)
                written = written * 10 + (*c - '0');
            power += negative ? -written : written;
        }
    }
    if (exact && power >= -22 && power <= 22)
    {
        value = power >= 0 ? (double)significand * kExactPowersOfTen[power]
                           : (double)significand / kExactPowersOfTen[-power];
        return sink.Double(minus ? -value : value);
    }
    if (std::from_chars(text, end, value).ec != std::errc())
    {
        // Beyond the doubles: infinite when the first digit that is not 0 stands
        // at a positive decimal exponent, else 0.
        long exponent = -1;
        const char* c = digits;
        while (c < end && *c == '0')
            ++c;
        for (; c < end && *c >= '0' && *c <= '9'; ++c)
            ++exponent;
        if (exponent < 0 && c < end && *c == '.')
        {
            for (++c; c < end && *c == '0'; ++c)
                --exponent;
        }
        while (c < end && *c != 'e' && *c != 'E')
            ++c;
        if (c < end)
        {
            const char* power = c + 1;
            const bool negative = power < end && *power == '-';
            if (power < end && (*power == '-' || *power == '+'))
                ++power;
            long written = 0;
            if (std::from_chars(power, end, written).ec != std::errc())
                written = std::numeric_limits<int>::max(); // far beyond any double either way
            exponent += negative ? -written : written;
        }
        value = exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (minus)
            value = -value;
    }
    return sink.Double(value);
}

/// The document's handler behind the quick parse: stops at nesting deeper than
/// kQuickParseDepth and converts numbers as it goes.
class QuickParseHandler
{
public:
    explicit QuickParseHandler(JSONDocument& document) : m_Document(document), m_Depth(0) {}

    bool Null() { return m_Document.Null(); }
    bool Bool(bool b) { return m_Document.Bool(b); }
    bool Int(int i) { return m_Document.Int(i); }
    bool Uint(unsigned u) { return m_Document.Uint(u); }
    bool Int64(int64_t i) { return m_Document.Int64(i); }
    bool Uint64(uint64_t u) { return m_Document.Uint64(u); }
    bool Double(double d) { return m_Document.Double(d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) { return NumberFromText(text, length, m_Document); }
    bool String(const char* text, rapidjson::SizeType length, bool copy) { return m_Document.String(text, length, copy); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return m_Document.Key(text, length, copy); }
    bool StartObject() { return ++m_Depth <= kQuickParseDepth && m_Document.StartObject(); }
    bool EndObject(rapidjson::SizeType members)
    {
        --m_Depth;
        return m_Document.EndObject(members);
    }
    bool StartArray() { return ++m_Depth <= kQuickParseDepth && m_Document.StartArray(); }
    bool EndArray(rapidjson::SizeType elements)
    {
        --m_Depth;
        return m_Document.EndArray(elements);
    }

private:
    JSONDocument& m_Document;
    int m_Depth;
};

/// Sets a value to a number (NumberFromText's sink after a full parse).
struct NumberIntoValue
{
    JSONValue& value;
    bool Int(int i) { value.SetInt(i); return true; }
    bool Uint(unsigned u) { value.SetUint(u); return true; }
    bool Int64(int64_t i) { value.SetInt64(i); return true; }
    bool Uint64(uint64_t u) { value.SetUint64(u); return true; }
    bool Double(double d) { value.SetDouble(d); return true; }
};

/// After the full parse, in place on text, numbers are strings that point at
/// their text; a parsed string points right after its opening quote. Turns
/// every number of the document into its value, without recursion.
void ConvertNumbers(JSONValue& root, const char* text)
{
    std::vector<JSONValue*, stl_allocator<JSONValue*, kMemTempAlloc, 16> > pending(1, &root);
    while (!pending.empty())
    {
        JSONValue& value = *pending.back();
        pending.pop_back();
        if (value.IsString())
        {
            const char* at = value.GetString();
            if (at == text || at[-1] != '"')
            {
                NumberIntoValue sink{value};
                NumberFromText(at, value.GetStringLength(), sink);
            }
        }
        else if (value.IsArray())
        {
            for (JSONValue* element = value.Begin(); element != value.End(); ++element)
                pending.push_back(element);
        }
        else if (value.IsObject())
        {
            for (JSONValue::MemberIterator member = value.MemberBegin(); member != value.MemberEnd(); ++member)
                pending.push_back(&member->value);
        }
    }
}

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
}

JSONRead::JSONRead(const char* text, TransferInstructionFlags flags, MemLabelIdentifier label, bool inPlace,
                   const std::string* /*unused*/, int /*unusedInt*/)
    : m_Pool(kFirstPoolChunkBytes)
    , m_Allocator(&m_Pool)
    , m_Document(&m_Allocator, 1024, &m_StackAllocator)
    , m_ArrayCursorStack(kMemTempAlloc)
    , m_OwnText(nullptr)
{
    Init(flags, label);
    if (text == nullptr)
        ParseOwnText("", 0);
    else if (inPlace)
        ParseInPlace(const_cast<char*>(text));
    else
        ParseOwnText(text, strlen(text));
    m_CurrentNode = &m_Document;
}

JSONRead::JSONRead(CacheReaderBase* reader, size_t begin, size_t end, TransferInstructionFlags flags,
                   MemLabelIdentifier label, const std::string* /*unused*/, int /*unusedInt*/)
    : m_Pool(kFirstPoolChunkBytes)
    , m_Allocator(&m_Pool)
    , m_Document(&m_Allocator, 1024, &m_StackAllocator)
    , m_ArrayCursorStack(kMemTempAlloc)
    , m_OwnText(nullptr)
{
    Init(flags, label);
    if (reader != nullptr)
    {
        // The bytes the stream reads, up to the first zero byte (where the stream's
        // reader would stop as well).
        CacheReaderWrapper stream(*reader, begin, end);
        dynamic_array<char> bytes(kMemTempAlloc);
        for (char c = stream.Take(); c != '\0'; c = stream.Take())
            bytes.push_back(c);
        ParseOwnText(bytes.data() != nullptr ? bytes.data() : "", bytes.size());
    }
    else
    {
        ParseOwnText("", 0);
    }
    m_CurrentNode = &m_Document;
}

bool JSONRead::QuickParse(char* text)
{
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JSONAllocator> parser(&m_StackAllocator);
    bool finished = false;
    auto generate = [&](JSONDocument& document) {
        rapidjson::GenericInsituStringStream<rapidjson::UTF8<>> stream(text);
        QuickParseHandler handler(document);
        finished = !parser.Parse<kQuickParseFlags>(stream, handler).IsError();
        return finished;
    };
    m_Document.Populate(generate);
    return finished;
}

void JSONRead::FullParse(char* text)
{
    m_Document.ParseInsitu<kFullParseFlags>(text);
    if (!m_Document.HasParseError())
        ConvertNumbers(m_Document, text);
}

void JSONRead::ParseInPlace(char* text)
{
    // The quick parse writes into the text as it goes: a copy restores it should
    // the full parse have to run.
    const size_t size = strlen(text) + 1;
    char* copy = (char*)malloc_internal(size, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                        __LINE__);
    if (copy == nullptr)
    {
        FullParse(text); // out of memory (reported): no quick parse without the copy
        return;
    }
    memcpy(copy, text, size);
    if (!QuickParse(text))
    {
        memcpy(text, copy, size);
        FullParse(text);
    }
    free_alloc_internal(copy, kMemTempAlloc);
}

void JSONRead::ParseOwnText(const char* text, size_t length)
{
    m_OwnText = (char*)malloc_internal(length + 1, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                                       __FILE__, __LINE__);
    if (m_OwnText == nullptr)
    {
        // Out of memory (reported): no document, but a clear error for the owner.
        char nothing[1] = {'\0'};
        m_Document.ParseInsitu<kFullParseFlags>(nothing);
        return;
    }
    memcpy(m_OwnText, text, length);
    m_OwnText[length] = '\0';
    if (QuickParse(m_OwnText))
        return;
    memcpy(m_OwnText, text, length);
    FullParse(m_OwnText);
}

JSONRead::~JSONRead()
{
    // Every block of the tree is the pool's, which gives them back at once:
    // the root is dropped without a walk (and so without recursion however
    // deep the text nested).
    new (static_cast<JSONValue*>(&m_Document)) JSONValue();
    free_alloc_internal(m_OwnText, kMemTempAlloc);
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
    // FindMember's search, with the first byte compared before the rest.
    const size_t length = strlen(key);
    for (JSONValue::MemberIterator member = node->MemberBegin(); member != node->MemberEnd(); ++member)
    {
        const JSONValue& name = member->name;
        if (name.GetStringLength() != length)
            continue;
        const char* text = name.GetString();
        if (length == 0 || (text[0] == key[0] && memcmp(text + 1, key + 1, length - 1) == 0))
            return &member->value;
    }
    return nullptr;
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
