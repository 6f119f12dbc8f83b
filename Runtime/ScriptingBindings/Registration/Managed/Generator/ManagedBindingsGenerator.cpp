// Writes the engine assembly's extern declarations from the tables the native
// side registers its internal calls from, so the two cannot drift apart: every
// line of every table becomes one declaration, in a partial type whose other
// part (fields, wrappers, base class) is written by hand.
// Usage: ManagedBindingsGenerator <output.cs>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char kInternalCall[] = "[MethodImpl(MethodImplOptions.InternalCall)]";

struct BoundType
{
    std::string name;  // "Namespace.Class"
    std::vector<std::string> members;
};

std::vector<BoundType> gTypes;
std::set<std::string> gValueTypes;
/// Setters whose getter no earlier entry declares.
std::vector<std::string> gLoneSetters;

std::vector<std::string>& MembersOf(const char* type)
{
    for (BoundType& bound : gTypes)
        if (bound.name == type)
            return bound.members;
    gTypes.push_back(BoundType{type, {}});
    return gTypes.back().members;
}

// "public static" -> "public static ", "" -> "".
std::string Modifiers(const char* modifiers)
{
    std::string text(modifiers);
    return text.empty() ? text : text + " ";
}

std::string ClassName(const std::string& type)
{
    const size_t dot = type.rfind('.');
    return dot == std::string::npos ? type : type.substr(dot + 1);
}

/// A type written in parentheses in a table, as a type with a comma must be
/// ("(float[,])"), without them.
std::string TableType(const char* text)
{
    std::string type = text;
    if (type.size() >= 2 && type.front() == '(' && type.back() == ')')
        type = type.substr(1, type.size() - 2);
    return type;
}

void AddMethod(const char* type, const char* modifiers, const char* returnType, const char* name, const char* parameters)
{
    MembersOf(type).push_back(std::string(kInternalCall) + " " + Modifiers(modifiers) + "extern " + TableType(returnType) +
                              " " + name + "(" + parameters + ");");
}

void AddConstructor(const char* type, const char* modifiers, const char* parameters)
{
    MembersOf(type).push_back(std::string(kInternalCall) + " " + Modifiers(modifiers) + "extern " + ClassName(type) + "(" +
                              parameters + ");");
}

void AddProperty(const char* type, const char* modifiers, const char* valueType, const char* name, bool settable)
{
    std::string accessors = std::string(kInternalCall) + " get;";
    if (settable)
        accessors += std::string(" ") + kInternalCall + " set;";
    MembersOf(type).push_back(Modifiers(modifiers) + "extern " + valueType + " " + name + " { " + accessors + " }");
}

/// The setter of a property an earlier getter-only entry declared: the
/// property gains the accessor where it stands.
void AddSetter(const char* type, const char* valueType, const char* name)
{
    const std::string declared = std::string("extern ") + valueType + " " + name + " { " + kInternalCall + " get; }";
    for (std::string& member : MembersOf(type))
    {
        const size_t at = member.find(declared);
        if (at != std::string::npos && at + declared.size() == member.size())
        {
            member.insert(member.size() - 1, std::string(kInternalCall) + " set; ");
            return;
        }
    }
    gLoneSetters.push_back(std::string(type) + "::set_" + name);
}

void CollectTables()
{
#define ORVEL_ICALL_METHOD(type, modifiers, returnType, name, function, ...) \
    AddMethod(type, #modifiers, #returnType, #name, #__VA_ARGS__);
#define ORVEL_ICALL_CTOR(type, modifiers, function, ...) AddConstructor(type, #modifiers, #__VA_ARGS__);
#define ORVEL_ICALL_GET(type, modifiers, valueType, name, getter) \
    AddProperty(type, #modifiers, #valueType, #name, false);
#define ORVEL_ICALL_GET_SET(type, modifiers, valueType, name, getter, setter) \
    AddProperty(type, #modifiers, #valueType, #name, true);
#define ORVEL_ICALL_SET(type, modifiers, valueType, name, setter) AddSetter(type, #valueType, #name);
#define ORVEL_MANAGED_VALUE_TYPE(type) gValueTypes.insert(type);
#include "Runtime/ScriptingBindings/Registration/InternalCallTables.inc"
#undef ORVEL_MANAGED_VALUE_TYPE
#undef ORVEL_ICALL_SET
#undef ORVEL_ICALL_GET_SET
#undef ORVEL_ICALL_GET
#undef ORVEL_ICALL_CTOR
#undef ORVEL_ICALL_METHOD
}

void WriteTypes(std::FILE* out)
{
    // One namespace block per run of types of the same namespace, in table order.
    // A nested type ("Namespace.Outer/Inner") is written inside a partial
    // declaration of its outer type.
    std::string openNamespace;
    bool open = false;
    for (const BoundType& bound : gTypes)
    {
        const size_t slash = bound.name.find('/');
        const std::string outer = slash == std::string::npos ? bound.name : bound.name.substr(0, slash);
        const size_t dot = outer.rfind('.');
        const std::string nameSpace = dot == std::string::npos ? std::string() : outer.substr(0, dot);
        if (!open || nameSpace != openNamespace)
        {
            if (open)
                std::fputs("}\n\n", out);
            std::fprintf(out, "namespace %s\n{\n", nameSpace.c_str());
            openNamespace = nameSpace;
            open = true;
        }
        std::string indent = "    ";
        if (slash != std::string::npos)
        {
            const char* outerKind = gValueTypes.count(outer) != 0 ? "struct" : "class";
            std::fprintf(out, "    partial %s %s\n    {\n", outerKind, ClassName(outer).c_str());
            indent += "    ";
        }
        const std::string name = slash == std::string::npos ? ClassName(bound.name) : bound.name.substr(slash + 1);
        const char* kind = gValueTypes.count(bound.name) != 0 ? "struct" : "class";
        std::fprintf(out, "%spartial %s %s\n%s{\n", indent.c_str(), kind, name.c_str(), indent.c_str());
        for (const std::string& member : bound.members)
            std::fprintf(out, "%s    %s\n", indent.c_str(), member.c_str());
        std::fprintf(out, "%s}\n", indent.c_str());
        if (slash != std::string::npos)
            std::fputs("    }\n", out);
    }
    if (open)
        std::fputs("}\n", out);
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output.cs>\n", argv[0]);
        return 2;
    }
    CollectTables();
    for (const std::string& setter : gLoneSetters)
        std::fprintf(stderr, "%s: no getter-only property declared before it\n", setter.c_str());
    if (!gLoneSetters.empty())
        return 1;
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr)
    {
        std::perror(argv[1]);
        return 1;
    }
    std::fputs("// Generated at build time from the native internal-call tables.\n"
               "using System;\n"
               "using System.Collections;\n"
               "using System.Runtime.CompilerServices;\n"
               "using System.Runtime.InteropServices;\n\n",
               out);
    WriteTypes(out);
    bool failed = std::ferror(out) != 0;
    failed |= std::fclose(out) != 0;
    if (failed)
    {
        std::fprintf(stderr, "%s: write failed\n", argv[1]);
        return 1;
    }
    return 0;
}
