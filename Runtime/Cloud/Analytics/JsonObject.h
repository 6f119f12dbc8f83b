#pragma once

// A small JSON model over a RapidJSON document: views on its values that add
// and read members, and compact text.

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

namespace OrvelEngine
{
namespace Analytics
{
class JsonObject;

/// A RapidJSON document with its own pool allocator.
class JsonDocument
{
public:
    typedef rapidjson::Document Document;
    typedef Document::AllocatorType Allocator;

    JsonDocument() {}
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;
    virtual ~JsonDocument() {}

    /// True when the whole text parsed without error.
    bool Parse(const char* text, size_t length);
    bool Parse(const std::string& text) { return ParseClosed(text.c_str(), text.size()); }

    Document& GetDocument() { return m_Document; }
    Allocator& GetAllocator() { return m_Document.GetAllocator(); }

protected:
    bool ParseClosed(const char* text, size_t length);

    Document m_Document;
};

/// A view on one value of a document (the root unless told otherwise).
class JsonBaseObject
{
public:
    explicit JsonBaseObject(JsonDocument& document) : m_Document(&document), m_Value(&document.GetDocument()) {}
    JsonBaseObject(JsonDocument& document, rapidjson::Value* value) : m_Document(&document), m_Value(value) {}

    bool AddKeyValue(const char* key, const std::string& value);
    bool AddKeyValue(const char* key, const char* value) { return AddKeyValue(key, std::string(value ? value : "")); }
    bool AddKeyValue(const char* key, uint64_t value);
    bool AddKeyValue(const char* key, uint32_t value);
    bool AddKeyValue(const char* key, double value);
    bool AddKeyValue(const char* key, bool value);
    /// Moves the object's value in as the member key.
    bool AddMember(const char* key, JsonObject& object);

    /// True when the member is a number that fits the type (then assigned).
    bool GetValue(const char* key, uint32_t& out) const;
    bool GetValue(const char* key, uint64_t& out) const;
    bool GetValue(const char* key, bool& out) const;
    /// True when the member is a string; otherwise out becomes defaultValue.
    bool GetValue(const char* key, const std::string& defaultValue, std::string& out) const;
    /// Moves the member's value into out; the member becomes null.
    bool GetValue(const char* key, JsonObject& out);

    uint32_t GetNumberOfMembers() const;
    uint32_t GetArraySize() const;
    bool IsArrayIndexInRange(uint32_t index) const;
    /// True for an object or array without elements, and for every other value.
    bool IsEmpty() const;

    /// Compact text of the value; a non-finite number is written as 0.
    void ToJsonString(std::string& out) const;

    rapidjson::Value& GetJsonValue() { return *m_Value; }
    const rapidjson::Value& GetJsonValue() const { return *m_Value; }
    JsonDocument& GetJsonDocument() const { return *m_Document; }

protected:
    bool HasMember(const char* key) const;
    const rapidjson::Value* FindMemberValue(const char* key) const;
    bool AddValue(const char* key, rapidjson::Value& value);

    JsonDocument* m_Document;
    rapidjson::Value* m_Value;
};

/// A value of its own (null at creation) that uses the allocator of the
/// document it was made from.
class JsonObject : public JsonBaseObject
{
public:
    explicit JsonObject(JsonDocument& document) : JsonBaseObject(document, nullptr) { m_Value = &m_Own; }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    /// Makes the value an empty object (members can then be added).
    void SetObject() { m_Own.SetObject(); }

private:
    rapidjson::Value m_Own;
};

/// Compact text of any value; non-finite numbers are written as 0.
void WriteCompactJson(const rapidjson::Value& value, std::string& out);
}
}
