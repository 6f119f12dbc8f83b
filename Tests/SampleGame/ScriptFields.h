#pragma once

// The serialized fields of a script component as the generator stores them
// after the component's own: each field in the order its class declares it
// (base classes first), in the bytes the player's streamed read of script
// fields takes, and, for objects stored with their script's type tree, in the
// nodes the scripting bridge describes the class with. The generator runs no
// scripts, so the list is written beside the C# class and must follow it:
//
//     SampleData::ScriptFields()
//         .Reference("target", "Transform", &box)
//         .Float("speed", 2.5f)
//         .Strings("names", {"left", "right"})
//         .Nested("limits", "DoorLimits", SampleData::ScriptFields().Float("min", -90).Float("max", 0))
//
// A list (List<T>) is stored as an array of the same elements.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class Object;
class ProxyTransfer;
class TypeTree;

namespace SampleData
{
/// Where a reference points from the file being written: the file index
/// (0 the file itself, n its n-th external) and the path ID there; both 0
/// for a null reference.
struct StoredReference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

/// One serialized field of a script class as the player reads it.
struct ClassField
{
    std::string name;
    /// A reference to an engine object (not a collection of them).
    bool isObject = false;
};

/// The serialized fields of the game's script classes, in the order the
/// player reads them: the list the build writes from "Assembly-CSharp.dll"
/// (ScriptFields.cs), one line per class, "<class> <field>:<object|value> ...".
class ScriptClassFields
{
public:
    /// Reads the list at path; false, with what is wrong in error, when it cannot.
    bool Read(const std::string& path, std::string& error);
    /// The fields of className; null for a class the list lacks.
    const std::vector<ClassField>* Find(const std::string& className) const;

private:
    std::map<std::string, std::vector<ClassField> > m_Classes;
};

class ScriptFields
{
public:
    /// A boolean field (one byte, then the stream aligned to 4).
    ScriptFields& Bool(const char* name, bool value);
    ScriptFields& Int(const char* name, int32_t value);
    ScriptFields& Float(const char* name, float value);
    ScriptFields& String(const char* name, const std::string& value);
    /// An enum over a 32-bit integer, stored as its value's number.
    ScriptFields& Enum(const char* name, int32_t value);
    ScriptFields& Vector3(const char* name, const Vector3f& value);
    ScriptFields& Color(const char* name, const ColorRGBAf& value);
    /// A reference to an object of the scene or an asset, null for none;
    /// className is the class the field declares.
    ScriptFields& Reference(const char* name, const char* className, Object* object);
    /// Arrays or lists.
    ScriptFields& Ints(const char* name, const std::vector<int32_t>& values);
    ScriptFields& Floats(const char* name, const std::vector<float>& values);
    ScriptFields& Strings(const char* name, const std::vector<std::string>& values);
    ScriptFields& Vector3s(const char* name, const std::vector<Vector3f>& values);
    ScriptFields& References(const char* name, const char* className, const std::vector<Object*>& objects);
    /// A serializable class or struct of className held by value.
    ScriptFields& Nested(const char* name, const char* className, const ScriptFields& fields);
    /// An array or list of them: layout gives the element class's fields (its
    /// values are not stored), each element its own values.
    ScriptFields& NestedArray(const char* name, const char* className, const ScriptFields& layout,
                              const std::vector<ScriptFields>& elements);

    bool IsEmpty() const { return m_Fields.empty(); }
    /// What is wrong with storing these fields for an object of a class whose
    /// serialized fields are declared; empty when nothing. Read in order
    /// (stored without the class's type tree) they must be all of the class's
    /// fields in its order, or the read takes each field from another's bytes
    /// and runs past the object's; read by name they must keep its order and
    /// may leave fields out, which keep the values the class gives them.
    /// Fields without a name (SetScriptReferences) stand for the class's
    /// object fields at their place.
    std::string CheckAgainst(const std::vector<ClassField>& declared, bool byName) const;
    /// Every object the fields refer to, nested ones included.
    std::vector<Object*> ReferencedObjects() const;

    /// Appends the fields' stored bytes to those of the object they belong
    /// to (bytes holds the object's own fields, from its start: alignment
    /// counts from there); resolve gives each reference's stored form.
    void AppendBytes(dynamic_array<uint8_t>& bytes, const std::function<StoredReference(Object*)>& resolve) const;
    /// Adds the fields' nodes under the root of tree, a type tree of the
    /// component's own fields, as the bridge describes the script class.
    void AppendTypeTree(TypeTree& tree) const;

private:
    enum Kind
    {
        kBool,
        kInt,
        kFloat,
        kString,
        kVector3,
        kColor,
        kReference,
        kInts,
        kFloats,
        kStrings,
        kVector3s,
        kReferences,
        kNested,
        kNestedArray
    };
    struct Field
    {
        Kind kind = kInt;
        std::string name;
        /// The declared class of a reference, a nested object or its elements.
        std::string className;
        int32_t intValue = 0;
        float floatValue = 0.0f;
        std::string text;
        Vector3f vector = Vector3f(0.0f, 0.0f, 0.0f);
        ColorRGBAf color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        std::vector<int32_t> ints;
        std::vector<float> floats;
        std::vector<std::string> texts;
        std::vector<Vector3f> vectors;
        std::vector<Object*> objects;
        /// A nested object: one entry; a nested array: the layout, then the elements.
        std::vector<ScriptFields> nested;
    };
    static Field NewField(Kind kind, const char* name, const char* className);
    ScriptFields& Add(Field field);
    /// The nodes of the fields under the transfer's current node.
    void Describe(ProxyTransfer& transfer) const;

    std::vector<Field> m_Fields;
};
}
