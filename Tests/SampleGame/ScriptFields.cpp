/*
 * Collects a script component's field values through chained calls and turns that one list into
 * two matching results: raw bytes, and the type tree nodes that describe those bytes. The builder
 * methods append tagged records to m_Fields; AppendBytes and Describe later walk the records in
 * the same order and switch on the same kinds, so a kind's layout must change in both together.
 * Nested objects carry lists of their own, and both walks recurse into them. Separately, a reader
 * parses the field names of script classes from a text list, and CheckAgainst compares the
 * collected names with one class's entry.
 */
#include "Tests/SampleGame/ScriptFields.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace SampleData
{
namespace
{
// The meta flags of every serialized script field; a boolean adds 0x100.
const TransferMetaFlags kFieldFlags = (TransferMetaFlags)2048;
const TransferMetaFlags kBoolFieldFlags = (TransferMetaFlags)(2048 | 0x100);
// Colours and vectors of script fields carry this flag in their nodes.
const TransferMetaFlags kPlainStructFlag = (TransferMetaFlags)0x200000;

// Copies the value's memory as it stands, in the byte order of the machine running this code.
// Callers pass single numbers rather than whole structs, so no padding between members can slip
// into the stream.
template<class T>
void AppendPlain(dynamic_array<uint8_t>& bytes, const T& value)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// Pads with zero bytes to the next multiple of 4, counted from the start of bytes, not from the
// start of the field. A size of 9 grows to 12; a size of 8 stays as it is.
void Align(dynamic_array<uint8_t>& bytes)
{
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// Stores the length in bytes, then the characters without a terminator, then the padding. The
// length leaves the padding out: from an aligned start "right" takes 4 + 5 bytes and 3 zeros, 12
// in all, with 5 as its length. An empty text is just the four bytes of a zero length.
void AppendText(dynamic_array<uint8_t>& bytes, const std::string& text)
{
    AppendPlain(bytes, (int32_t)text.size());
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(text.data()),
                 reinterpret_cast<const uint8_t*>(text.data()) + text.size());
    Align(bytes);
}

void AppendVector(dynamic_array<uint8_t>& bytes, const Vector3f& value)
{
    AppendPlain(bytes, value.x);
    AppendPlain(bytes, value.y);
    AppendPlain(bytes, value.z);
}

// Takes 12 bytes: a 4-byte file index directly followed by an 8-byte path ID, with no alignment to
// 8 between them. A null object is written as two zeros without calling resolve, so resolve needs
// no case for null.
void AppendReference(dynamic_array<uint8_t>& bytes, Object* object,
                     const std::function<StoredReference(Object*)>& resolve)
{
    const StoredReference stored = object != nullptr ? resolve(object) : StoredReference();
    AppendPlain(bytes, stored.fileID);
    AppendPlain(bytes, stored.pathID);
}

/// A collection's node: the field's node of typeName, "Array" with "size", and
/// one element that element describes.
template<class Element>
void DescribeCollection(ProxyTransfer& transfer, const char* name, const char* typeName, Element element)
{
    transfer.BeginTransfer(name, typeName, nullptr, kFieldFlags);
    // The size is a placeholder that the transfer calls need as an argument. The description has
    // the same shape for an empty collection and a full one, so the real count appears only in the
    // stored bytes.
    int size = 0;
    transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferFlags);
    // Runs once however many elements the field holds, since one element node stands for them all.
    // It must run between the array's begin and end calls to land inside the array node.
    element();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

// Builds the reference's type name from the declared class, so "Transform" gives
// "PPtr<$Transform>". The two children follow the order and widths that AppendReference writes: 32
// bits, then 64.
void DescribeReference(ProxyTransfer& transfer, const char* name, const std::string& className, TransferMetaFlags flags)
{
    const std::string typeName = "PPtr<$" + className + ">";
    transfer.BeginTransfer(name, typeName.c_str(), nullptr, flags);
    int32_t fileID = 0;
    int64_t pathID = 0;
    transfer.Transfer(fileID, "m_FileID", kHiddenFieldFlag);
    transfer.Transfer(pathID, "m_PathID", kHiddenFieldFlag);
    transfer.EndTransfer();
}

// One variable serves the four channels because their names and type are what is described, not
// their values. The order r, g, b, a must stay that of the kColor case in AppendBytes.
void DescribeColor(ProxyTransfer& transfer, const char* name, TransferMetaFlags flags)
{
    float channel = 0.0f;
    transfer.BeginTransfer(name, "ColorRGBA", nullptr, (TransferMetaFlags)(flags | kPlainStructFlag));
    transfer.Transfer(channel, "r");
    transfer.Transfer(channel, "g");
    transfer.Transfer(channel, "b");
    transfer.Transfer(channel, "a");
    transfer.EndTransfer();
}
}

ScriptFields::Field ScriptFields::NewField(Kind kind, const char* name, const char* className)
{
    Field field;
    field.kind = kind;
    field.name = name;
    field.className = className;
    return field;
}

// Appending at the end makes the order of the chained calls the order in the stream and in the
// type tree. Returning the object itself is what lets the calls be chained.
ScriptFields& ScriptFields::Add(Field field)
{
    m_Fields.push_back(std::move(field));
    return *this;
}

ScriptFields& ScriptFields::Bool(const char* name, bool value)
{
    Field field = NewField(kBool, name, "");
    field.intValue = value ? 1 : 0;
    return Add(std::move(field));
}

ScriptFields& ScriptFields::Int(const char* name, int32_t value)
{
    Field field = NewField(kInt, name, "");
    field.intValue = value;
    return Add(std::move(field));
}

// Shares the integer's kind, so neither the bytes nor the nodes tell an enum from a plain 32-bit
// integer.
ScriptFields& ScriptFields::Enum(const char* name, int32_t value)
{
    return Int(name, value);
}

ScriptFields& ScriptFields::Float(const char* name, float value)
{
    Field field = NewField(kFloat, name, "");
    field.floatValue = value;
    return Add(std::move(field));
}

ScriptFields& ScriptFields::String(const char* name, const std::string& value)
{
    Field field = NewField(kString, name, "");
    field.text = value;
    return Add(std::move(field));
}

ScriptFields& ScriptFields::Vector3(const char* name, const Vector3f& value)
{
    Field field = NewField(kVector3, name, "");
    field.vector = value;
    return Add(std::move(field));
}

ScriptFields& ScriptFields::Color(const char* name, const ColorRGBAf& value)
{
    Field field = NewField(kColor, name, "");
    field.color = value;
    return Add(std::move(field));
}

// Pushes an entry even when object is null, so that a kReference field has exactly one object and
// AppendBytes can read objects[0] without a check.
ScriptFields& ScriptFields::Reference(const char* name, const char* className, Object* object)
{
    Field field = NewField(kReference, name, className);
    field.objects.push_back(object);
    return Add(std::move(field));
}

ScriptFields& ScriptFields::Ints(const char* name, const std::vector<int32_t>& values)
{
    Field field = NewField(kInts, name, "");
    field.ints = values;
    return Add(std::move(field));
}

ScriptFields& ScriptFields::Floats(const char* name, const std::vector<float>& values)
{
    Field field = NewField(kFloats, name, "");
    field.floats = values;
    return Add(std::move(field));
}

ScriptFields& ScriptFields::Strings(const char* name, const std::vector<std::string>& values)
{
    Field field = NewField(kStrings, name, "");
    field.texts = values;
    return Add(std::move(field));
}

ScriptFields& ScriptFields::Vector3s(const char* name, const std::vector<Vector3f>& values)
{
    Field field = NewField(kVector3s, name, "");
    field.vectors = values;
    return Add(std::move(field));
}

// Null entries stay in the list and count towards the stored size, so the other elements keep
// their indices.
ScriptFields& ScriptFields::References(const char* name, const char* className, const std::vector<Object*>& objects)
{
    Field field = NewField(kReferences, name, className);
    field.objects = objects;
    return Add(std::move(field));
}

// Stores a copy of fields as they are now; values added to the argument afterwards do not reach
// this field.
ScriptFields& ScriptFields::Nested(const char* name, const char* className, const ScriptFields& fields)
{
    Field field = NewField(kNested, name, className);
    field.nested.push_back(fields);
    return Add(std::move(field));
}

// Entry 0 of nested is the layout and the real elements start at 1, an offset that the walks over
// nested must respect. Keeping the layout lets Describe name the element's fields even when
// elements is empty. The elements should list the same fields as the layout, in its order, since
// their bytes are read against its description; this is not checked here.
ScriptFields& ScriptFields::NestedArray(const char* name, const char* className, const ScriptFields& layout,
                                        const std::vector<ScriptFields>& elements)
{
    Field field = NewField(kNestedArray, name, className);
    field.nested.push_back(layout);
    field.nested.insert(field.nested.end(), elements.begin(), elements.end());
    return Add(std::move(field));
}

// Goes depth first in field order and skips nulls. An object referred to twice appears twice, so a
// caller that needs distinct objects has to remove the repeats.
std::vector<Object*> ScriptFields::ReferencedObjects() const
{
    std::vector<Object*> found;
    for (const Field& field : m_Fields)
    {
        for (Object* object : field.objects)
            if (object != nullptr)
                found.push_back(object);
        // A nested array's layout stores nothing.
        for (size_t i = field.kind == kNestedArray ? 1 : 0; i < field.nested.size(); ++i)
        {
            const std::vector<Object*> inner = field.nested[i].ReferencedObjects();
            found.insert(found.end(), inner.begin(), inner.end());
        }
    }
    return found;
}

// Writes values back to back with no names or tags, so a reader can find a field only by knowing
// the kinds before it. Padding follows booleans and texts alone; the other plain values are 4
// bytes or whole multiples of 4 and keep the stream aligned by themselves.
void ScriptFields::AppendBytes(dynamic_array<uint8_t>& bytes,
                               const std::function<StoredReference(Object*)>& resolve) const
{
    for (const Field& field : m_Fields)
    {
        switch (field.kind)
        {
            case kBool:
                // At offset 8 the flag takes byte 8 and zeros fill 9 to 11, so the next field
                // starts at 12. Without the padding, what follows would shift by three bytes.
                bytes.push_back((uint8_t)field.intValue);
                Align(bytes);
                break;
            case kInt:
                AppendPlain(bytes, field.intValue);
                break;
            case kFloat:
                AppendPlain(bytes, field.floatValue);
                break;
            case kString:
                AppendText(bytes, field.text);
                break;
            case kVector3:
                AppendVector(bytes, field.vector);
                break;
            case kColor:
                AppendPlain(bytes, field.color.r);
                AppendPlain(bytes, field.color.g);
                AppendPlain(bytes, field.color.b);
                AppendPlain(bytes, field.color.a);
                break;
            case kReference:
                AppendReference(bytes, field.objects[0], resolve);
                break;
            case kInts:
                AppendPlain(bytes, (int32_t)field.ints.size());
                for (int32_t value : field.ints)
                    AppendPlain(bytes, value);
                break;
            case kFloats:
                AppendPlain(bytes, (int32_t)field.floats.size());
                for (float value : field.floats)
                    AppendPlain(bytes, value);
                break;
            case kStrings:
                AppendPlain(bytes, (int32_t)field.texts.size());
                for (const std::string& text : field.texts)
                    AppendText(bytes, text);
                break;
            case kVector3s:
                AppendPlain(bytes, (int32_t)field.vectors.size());
                for (const Vector3f& value : field.vectors)
                    AppendVector(bytes, value);
                break;
            case kReferences:
                AppendPlain(bytes, (int32_t)field.objects.size());
                for (Object* object : field.objects)
                    AppendReference(bytes, object, resolve);
                break;
            case kNested:
                // A nested object is written in place, with no count, header or null marker; its
                // fields follow as if they belonged to the outer list.
                field.nested[0].AppendBytes(bytes, resolve);
                break;
            case kNestedArray:
                // The layout in entry 0 is not an element: with a layout and two elements nested
                // holds 3 entries and the stored count is 2. With no elements the count is 0 and
                // the loop does not run.
                AppendPlain(bytes, (int32_t)field.nested.size() - 1);
                for (size_t i = 1; i < field.nested.size(); ++i)
                    field.nested[i].AppendBytes(bytes, resolve);
                break;
        }
    }
}

// The locals below are placeholders: they pick the type of the node, while name and flags supply
// the rest. The stored values are not consulted, so two lists with the same fields and different
// values give the same nodes.
void ScriptFields::Describe(ProxyTransfer& transfer) const
{
    for (const Field& field : m_Fields)
    {
        const char* name = field.name.c_str();
        switch (field.kind)
        {
            case kBool:
            {
                unsigned char value = 0;
                transfer.Transfer(value, name, kBoolFieldFlags);
                // Matches the zero bytes that AppendBytes adds after a boolean. Dropping one of
                // the two would make the description disagree with the stream.
                transfer.Align();
                break;
            }
            case kInt:
            {
                int value = 0;
                transfer.Transfer(value, name, kFieldFlags);
                break;
            }
            case kFloat:
            {
                float value = 0.0f;
                transfer.Transfer(value, name, kFieldFlags);
                break;
            }
            case kString:
            {
                OrvelStr text;
                transfer.Transfer(text, name, kFieldFlags);
                break;
            }
            case kVector3:
            {
                Vector3f value(0.0f, 0.0f, 0.0f);
                transfer.Transfer(value, name, kFieldFlags);
                break;
            }
            case kColor:
                DescribeColor(transfer, name, kFieldFlags);
                break;
            case kReference:
                DescribeReference(transfer, name, field.className, kFieldFlags);
                break;
            case kInts:
                DescribeCollection(transfer, name, "vector", [&] {
                    int element = 0;
                    transfer.Transfer(element, "data");
                });
                break;
            case kFloats:
                DescribeCollection(transfer, name, "vector", [&] {
                    float element = 0.0f;
                    transfer.Transfer(element, "data");
                });
                break;
            case kStrings:
                DescribeCollection(transfer, name, "vector", [&] {
                    OrvelStr element;
                    transfer.Transfer(element, "data");
                });
                break;
            case kVector3s:
                DescribeCollection(transfer, name, "vector", [&] {
                    Vector3f element(0.0f, 0.0f, 0.0f);
                    transfer.Transfer(element, "data");
                });
                break;
            case kReferences:
                // The elements are references named "data" without the field flags, which sit on
                // the collection's own node instead. A single reference carries them itself.
                DescribeCollection(transfer, name, "vector",
                                   [&] { DescribeReference(transfer, "data", field.className, kNoTransferFlags); });
                break;
            case kNested:
                transfer.BeginTransfer(name, field.className.c_str(), nullptr, kFieldFlags);
                field.nested[0].Describe(transfer);
                transfer.EndTransfer();
                break;
            case kNestedArray:
                // Unlike the other collections, the outer node is typed with the element's class
                // name instead of "vector", and the "data" node inside repeats it. Entry 0, the
                // layout, supplies the children, so this works for an array without elements.
                DescribeCollection(transfer, name, field.className.c_str(), [&] {
                    transfer.BeginTransfer("data", field.className.c_str(), nullptr, kNoTransferFlags);
                    field.nested[0].Describe(transfer);
                    transfer.EndTransfer();
                });
                break;
        }
    }
}

void ScriptFields::AppendTypeTree(TypeTree& tree) const
{
    // The fields' nodes under a root of their own, then moved under the
    // component's root after its own fields.
    TypeTree fields(tree.GetMemoryLabel());
    ProxyTransfer transfer(fields, kNoTransferInstructionFlags, nullptr, 0);
    // Describe adds nodes under whichever node is open, so this root has to be opened before it
    // and closed after it, before the children are handed over.
    transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    Describe(transfer);
    transfer.EndTransfer();
    tree.AppendChildren(fields.Root());
}

// Parses one class a line, as in "Door target:object speed:value", which gives Door an object
// field and a value field. If the file cannot be opened, the list read earlier stays; after any
// later failure that list is gone and the lines parsed so far remain, so the result should be used
// only when this returns true.
bool ScriptClassFields::Read(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file)
    {
        error = "the file cannot be read";
        return false;
    }
    m_Classes.clear();
    std::string line;
    // Blank lines are skipped below but still counted, so the number in an error message is the
    // line's place in the file.
    for (int number = 1; std::getline(file, line); ++number)
    {
        std::istringstream words(line);
        std::string className;
        if (!(words >> className))
            continue;
        std::vector<ClassField>& fields = m_Classes[className];
        // A class listed twice keeps the fields of its last line instead of joining both. A line
        // with just a class name leaves an empty list, which is a valid entry.
        fields.clear();
        for (std::string word; words >> word;)
        {
            // Splits at the last colon, so "a:b:value" is a field "a:b" of kind "value". A word
            // without a colon gets an empty kind and fails the test below, as does ":value", whose
            // name would be empty.
            const size_t colon = word.rfind(':');
            const std::string kind = colon == std::string::npos ? std::string() : word.substr(colon + 1);
            if (colon == 0 || (kind != "object" && kind != "value"))
            {
                error = "line " + std::to_string(number) + " holds \"" + word + "\", not <field>:<object|value>";
                return false;
            }
            ClassField field;
            field.name = word.substr(0, colon);
            field.isObject = kind == "object";
            fields.push_back(field);
        }
    }
    // A file that is empty or holds only blank lines counts as a failure, so success means at
    // least one class was found.
    if (m_Classes.empty())
    {
        error = "it lists no class";
        return false;
    }
    return true;
}

// The pointer leads into the map and stays valid until a later Read clears it. Null means the
// class is not listed, which differs from a listed class whose field vector is empty.
const std::vector<ClassField>* ScriptClassFields::Find(const std::string& className) const
{
    std::map<std::string, std::vector<ClassField> >::const_iterator found = m_Classes.find(className);
    return found != m_Classes.end() ? &found->second : nullptr;
}

namespace
{
// Joins names for a message, as in "(target, speed)"; an empty list gives "()". Nameless entries
// are spelled out, as they would otherwise leave a gap between commas.
std::string Names(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + (name.empty() ? std::string("(a reference by place)") : name);
    return "(" + text + ")";
}
}

// Compares the fields at this level only: what nested objects contain is not looked at, and a
// named field's kind is not compared with the declared one.
std::string ScriptFields::CheckAgainst(const std::vector<ClassField>& declared, bool byName) const
{
    std::vector<std::string> stored;
    for (const Field& field : m_Fields)
        stored.push_back(field.name);
    std::vector<std::string> classOrder;
    for (const ClassField& field : declared)
        classOrder.push_back(field.name);
    const std::string mismatch = "the fields stored " + Names(stored) + " are not the class's serialized fields " +
                                 Names(classOrder) + (byName ? " in its order" : ", all of them in its order");
    if (!byName)
    {
        // Equal counts come first because the loop below indexes declared with positions of
        // m_Fields; this also rejects a list that is merely a correct beginning of the class's
        // fields.
        if (m_Fields.size() != declared.size())
            return mismatch;
        for (size_t i = 0; i < m_Fields.size(); ++i)
        {
            const bool byPlace = m_Fields[i].name.empty();
            // A nameless field fits only where the class declares an object and a single reference
            // is stored; a collection of references does not pass. A named field must equal the
            // name declared at the same position.
            if (byPlace ? !(declared[i].isObject && m_Fields[i].kind == kReference) : m_Fields[i].name != declared[i].name)
                return mismatch;
        }
        return std::string();
    }
    // By name: each stored field found after the one before it.
    size_t next = 0;
    // One forward pass is enough because next does not move back. With a, b, c declared, storing
    // a, c passes by stepping over b, while c, a fails: after c, next is 3 and nothing is left to
    // match a. An empty stored list passes.
    for (const Field& field : m_Fields)
    {
        while (next < declared.size() && declared[next].name != field.name)
            ++next;
        if (next == declared.size())
            return mismatch;
        // Steps past the match so that the same declared field cannot serve twice; a name stored
        // twice fails unless it is also declared twice.
        ++next;
    }
    return std::string();
}
}
