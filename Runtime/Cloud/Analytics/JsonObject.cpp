/*
 * Implements the JSON views: each add goes through AddValue and each read through FindMemberValue,
 * so the rules on keys and types sit in those two. Adding refuses a key that is already there, and
 * a typed read leaves its output alone on a mismatch, except for strings, which fall back to a
 * default. Strings and keys are copied into the document's allocator, so values must stay within
 * the document they were made for.
 */
#include "Runtime/Cloud/Analytics/JsonObject.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace OrvelEngine
{
namespace Analytics
{
namespace
{
// The stock writer stops at a non-finite number and leaves cut text behind;
// a value that cannot be written as JSON is written as 0 instead.
class FiniteJsonWriter : public rapidjson::Writer<rapidjson::StringBuffer>
{
public:
    explicit FiniteJsonWriter(rapidjson::StringBuffer& buffer) : rapidjson::Writer<rapidjson::StringBuffer>(buffer) {}
    // Hides the writer's Double rather than overriding it. This works because Accept is a template
    // on the handler's type, so the writer must be passed as a FiniteJsonWriter.
    bool Double(double value) { return rapidjson::Writer<rapidjson::StringBuffer>::Double(std::isfinite(value) ? value : 0.0); }
};
}

void WriteCompactJson(const rapidjson::Value& value, std::string& out)
{
    rapidjson::StringBuffer buffer;
    FiniteJsonWriter writer(buffer);
    value.Accept(writer);
    out.assign(buffer.GetString(), buffer.GetSize());
}

// Needs a zero at text[length], because the reader below is given no length. Both Parse overloads
// provide it.
bool JsonDocument::ParseClosed(const char* text, size_t length)
{
    // The reader stops at a zero, which would pass the text before it as the
    // whole: text holding a zero is no JSON text.
    if (memchr(text, 0, length) != nullptr)
    {
        m_Document.SetNull();
        return false;
    }
    m_Document.Parse(text);
    return !m_Document.HasParseError();
}

bool JsonDocument::Parse(const char* text, size_t length)
{
    if (text == nullptr)
        return false;
    // The reader wants the text closed by a zero.
    const std::string closed(text, length);
    return ParseClosed(closed.c_str(), closed.size());
}

const rapidjson::Value* JsonBaseObject::FindMemberValue(const char* key) const
{
    // FindMember may only be called on an object, so any other value counts as having no members.
    // With a repeated key the first one is found: {"a":1,"a":2} gives 1.
    if (key == nullptr || !m_Value->IsObject())
        return nullptr;
    rapidjson::Value::ConstMemberIterator it = m_Value->FindMember(key);
    return it == m_Value->MemberEnd() ? nullptr : &it->value;
}

bool JsonBaseObject::HasMember(const char* key) const
{
    return FindMemberValue(key) != nullptr;
}

bool JsonBaseObject::AddValue(const char* key, rapidjson::Value& value)
{
    if (key == nullptr || HasMember(key))
        return false;
    // A null value becomes an object at its first member; an array, number or string is refused
    // and stays as it is.
    if (!m_Value->IsObject())
    {
        if (!m_Value->IsNull())
            return false;
        m_Value->SetObject();
    }
    JsonDocument::Allocator& allocator = m_Document->GetAllocator();
    rapidjson::Value name(key, allocator);
    // AddMember moves the value and leaves the caller's null. The key was copied above, so the
    // caller's text need not live on.
    m_Value->AddMember(name, value, allocator);
    return true;
}

bool JsonBaseObject::AddKeyValue(const char* key, const std::string& value)
{
    // The length is passed along, so a zero inside the string does not cut it short.
    rapidjson::Value text(value.data(), (rapidjson::SizeType)value.size(), m_Document->GetAllocator());
    return AddValue(key, text);
}

bool JsonBaseObject::AddKeyValue(const char* key, uint64_t value)
{
    rapidjson::Value number((uint64_t)value);
    return AddValue(key, number);
}

bool JsonBaseObject::AddKeyValue(const char* key, uint32_t value)
{
    rapidjson::Value number((unsigned)value);
    return AddValue(key, number);
}

bool JsonBaseObject::AddKeyValue(const char* key, double value)
{
    rapidjson::Value number(value);
    return AddValue(key, number);
}

bool JsonBaseObject::AddKeyValue(const char* key, bool value)
{
    rapidjson::Value flag(value);
    return AddValue(key, flag);
}

bool JsonBaseObject::AddMember(const char* key, JsonObject& object)
{
    // On success the object is left null; if the key is refused it keeps its value.
    return AddValue(key, object.GetJsonValue());
}

bool JsonBaseObject::GetValue(const char* key, uint32_t& out) const
{
    const rapidjson::Value* value = FindMemberValue(key);
    // IsUint tests how the number is stored as well as its range: 5 passes, while -1, 5.0 and
    // 4294967296 do not.
    if (value == nullptr || !value->IsUint())
        return false;
    out = value->GetUint();
    return true;
}

bool JsonBaseObject::GetValue(const char* key, uint64_t& out) const
{
    const rapidjson::Value* value = FindMemberValue(key);
    if (value == nullptr || !value->IsUint64())
        return false;
    out = value->GetUint64();
    return true;
}

bool JsonBaseObject::GetValue(const char* key, bool& out) const
{
    const rapidjson::Value* value = FindMemberValue(key);
    if (value == nullptr || !value->IsBool())
        return false;
    out = value->GetBool();
    return true;
}

bool JsonBaseObject::GetValue(const char* key, const std::string& defaultValue, std::string& out) const
{
    const rapidjson::Value* value = FindMemberValue(key);
    if (value == nullptr || !value->IsString())
    {
        // Callers may pass one string as both default and output to keep its present text.
        if (&out != &defaultValue)
            out = defaultValue;
        return false;
    }
    out.assign(value->GetString(), value->GetStringLength());
    return true;
}

// Accepts any type, so callers check what they got. A second read of the same key still returns
// true but yields null.
bool JsonBaseObject::GetValue(const char* key, JsonObject& out)
{
    rapidjson::Value* value = const_cast<rapidjson::Value*>(FindMemberValue(key));
    if (value == nullptr)
        return false;
    // Moving leaves the member null.
    out.GetJsonValue() = *value;
    return true;
}

uint32_t JsonBaseObject::GetNumberOfMembers() const
{
    return m_Value->IsObject() ? (uint32_t)m_Value->MemberCount() : 0;
}

uint32_t JsonBaseObject::GetArraySize() const
{
    return m_Value->IsArray() ? (uint32_t)m_Value->Size() : 0;
}

bool JsonBaseObject::IsArrayIndexInRange(uint32_t index) const
{
    // Also false for a value that is no array, so callers can use it as the one check before
    // indexing.
    return m_Value->IsArray() && index < m_Value->Size();
}

bool JsonBaseObject::IsEmpty() const
{
    if (m_Value->IsObject())
        return m_Value->MemberCount() == 0;
    if (m_Value->IsArray())
        return m_Value->Empty();
    return true;
}

void JsonBaseObject::ToJsonString(std::string& out) const
{
    WriteCompactJson(*m_Value, out);
}
}
}
