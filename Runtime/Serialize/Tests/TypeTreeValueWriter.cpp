#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/TransferFlags.h"

namespace
{
// The width of a basic type in the stream; 0 for a type name that is not basic.
size_t BasicWidth(const char* type)
{
    static const struct
    {
        const char* name;
        size_t width;
    } kWidths[] = {
        {"bool", 1},   {"char", 1},  {"SInt8", 1},        {"UInt8", 1},  {"SInt16", 2},
        {"UInt16", 2}, {"int", 4},   {"unsigned int", 4}, {"SInt32", 4}, {"UInt32", 4},
        {"float", 4},  {"SInt64", 8}, {"UInt64", 8},      {"double", 8},
    };
    for (const auto& entry : kWidths)
    {
        if (std::strcmp(entry.name, type) == 0)
            return entry.width;
    }
    return 0;
}

// The integer a real value stands for in an integer field: truncated, the
// ends of the range beyond it, 0 for NaN (a conversion of those would be undefined).
int64_t IntegerOf(double value)
{
    if (value != value)
        return 0;
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return (int64_t)value;
}
}

void SetTypeTreeRoot(TypeTree& tree, const char* typeName, const char* name, int version)
{
    const TypeTreeIterator root = tree.Root();
    tree.AssignTypeString(root, typeName);
    tree.AssignNameString(root, name);
    tree.GetNode(root.GetIndex()).m_Version = (uint16_t)version;
}

TypeTreeIterator AddTypeTreeNode(TypeTree& tree, const TypeTreeIterator& parent, const char* typeName,
                                 const char* name, int byteSize, uint32_t metaFlags, bool isArray, int version)
{
    const TypeTreeIterator node = tree.AddChild(parent);
    tree.AssignTypeString(node, typeName);
    tree.AssignNameString(node, name);
    TypeTreeNode& fields = tree.GetNode(node.GetIndex());
    fields.m_ByteSize = byteSize;
    fields.m_MetaFlag = metaFlags;
    fields.m_IsArray = isArray ? 1 : 0;
    fields.m_Version = (uint16_t)version;
    return node;
}

TypeTreeIterator AddStringNode(TypeTree& tree, const TypeTreeIterator& parent, const char* name)
{
    const TypeTreeIterator node = AddTypeTreeNode(tree, parent, "string", name, -1, kChildAlignsFlag);
    const TypeTreeIterator array =
        AddTypeTreeNode(tree, node, "Array", "Array", -1, kHiddenFieldFlag | kAlignBytesFlag, true);
    AddTypeTreeNode(tree, array, "int", "size", 4);
    AddTypeTreeNode(tree, array, "char", "data", 1);
    return node;
}

TypeTreeIterator AddArrayNode(TypeTree& tree, const TypeTreeIterator& parent, const char* name,
                              const char* containerType, const char* elementType, int elementSize,
                              uint32_t arrayMetaFlags)
{
    const TypeTreeIterator node = AddTypeTreeNode(tree, parent, containerType, name, -1);
    const TypeTreeIterator array = AddTypeTreeNode(tree, node, "Array", "Array", -1, arrayMetaFlags, true);
    AddTypeTreeNode(tree, array, "int", "size", 4);
    return AddTypeTreeNode(tree, array, elementType, "data", elementSize);
}

void FinishTypeTree(TypeTree& tree)
{
    int index = 0;
    RecalculateTypeTreeByteSize(tree, tree.Root(), index);
}

TypeTreeValueWriter& TypeTreeValueWriter::Set(const std::string& path, int64_t value)
{
    m_Values[path] = Value{false, value, (double)value};
    return *this;
}

TypeTreeValueWriter& TypeTreeValueWriter::Set(const std::string& path, double value)
{
    m_Values[path] = Value{true, IntegerOf(value), value};
    return *this;
}

TypeTreeValueWriter& TypeTreeValueWriter::SetArraySize(const std::string& path, int count)
{
    m_Counts[ArrayPath(path)] = count;
    return *this;
}

TypeTreeValueWriter& TypeTreeValueWriter::SetString(const std::string& path, const std::string& text)
{
    const std::string array = ArrayPath(path);
    m_Counts[array] = (int)text.size();
    for (size_t i = 0; i < text.size(); ++i)
        Set(array + "[" + std::to_string(i) + "]", (int64_t)(int8_t)text[i]);
    return *this;
}

TypeTreeValueWriter& TypeTreeValueWriter::SetArray(const std::string& path, const std::vector<double>& values)
{
    const std::string array = ArrayPath(path);
    m_Counts[array] = (int)values.size();
    for (size_t i = 0; i < values.size(); ++i)
        Set(array + "[" + std::to_string(i) + "]", values[i]);
    return *this;
}

TypeTreeValueWriter& TypeTreeValueWriter::SetArray(const std::string& path, const std::vector<int64_t>& values)
{
    const std::string array = ArrayPath(path);
    m_Counts[array] = (int)values.size();
    for (size_t i = 0; i < values.size(); ++i)
        Set(array + "[" + std::to_string(i) + "]", values[i]);
    return *this;
}

std::string TypeTreeValueWriter::ArrayPath(const std::string& path) const
{
    const TypeTreeIterator node = Find(path);
    if (node.IsNull() || node.GetNode().m_IsArray)
        return path;
    const TypeTreeIterator child = node.Children();
    if (!child.IsNull() && child.GetNode().m_IsArray)
        return path + "." + child.Name();
    return path;
}

TypeTreeIterator TypeTreeValueWriter::Find(const std::string& path) const
{
    TypeTreeIterator node = m_Tree.Root();
    size_t start = 0;
    while (!node.IsNull() && start < path.size())
    {
        size_t end = path.find('.', start);
        if (end == std::string::npos)
            end = path.size();
        std::string name = path.substr(start, end - start);
        bool element = false;
        const size_t bracket = name.find('[');
        if (bracket != std::string::npos)
        {
            name.resize(bracket);
            element = true;
        }
        TypeTreeIterator child = node.Children();
        while (!child.IsNull() && name != child.Name())
            child = child.Next();
        node = child;
        if (element && !node.IsNull())
        {
            const TypeTreeIterator size = node.Children();
            node = size.IsNull() ? TypeTreeIterator() : size.Next();
        }
        start = end + 1;
    }
    return node;
}

void TypeTreeValueWriter::WriteBytes(dynamic_array<uint8_t>& out, const void* data, size_t size) const
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        out.push_back(m_Swap ? bytes[size - 1 - i] : bytes[i]);
}

void TypeTreeValueWriter::WriteNode(const TypeTreeIterator& node, const std::string& path,
                                    dynamic_array<uint8_t>& out, size_t base) const
{
    const TypeTreeNode& fields = node.GetNode();
    if (fields.m_IsArray)
    {
        auto count = m_Counts.find(path);
        const int32_t elements = count != m_Counts.end() ? count->second : 0;
        WriteBytes(out, &elements, 4);
        const TypeTreeIterator size = node.Children();
        const TypeTreeIterator element = size.IsNull() ? TypeTreeIterator() : size.Next();
        for (int32_t i = 0; i < elements && !element.IsNull(); ++i)
            WriteNode(element, path + "[" + std::to_string(i) + "]", out, base);
    }
    else if (node.Children().IsNull())
    {
        auto found = m_Values.find(path);
        const Value value = found != m_Values.end() ? found->second : Value{false, 0, 0.0};
        const char* type = node.Type();
        const size_t width = BasicWidth(type);
        if (std::strcmp(type, "float") == 0)
        {
            const float real = value.isFloat ? (float)value.real : (float)value.integer;
            WriteBytes(out, &real, 4);
        }
        else if (std::strcmp(type, "double") == 0)
        {
            const double real = value.isFloat ? value.real : (double)value.integer;
            WriteBytes(out, &real, 8);
        }
        else if (width != 0)
        {
            // Little-endian machine: the low bytes of the integer are the value of any narrower type.
            const int64_t integer = value.integer;
            WriteBytes(out, &integer, width);
        }
        else
        {
            for (int i = 0; i < fields.m_ByteSize; ++i)
                out.push_back(0);
        }
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            WriteNode(child, path.empty() ? std::string(child.Name()) : path + "." + child.Name(), out, base);
    }

    if ((fields.m_MetaFlag & kAlignBytesFlag) != 0)
    {
        while ((base + out.size()) % 4 != 0)
            out.push_back(0);
    }
}

void TypeTreeValueWriter::Write(dynamic_array<uint8_t>& out, size_t base) const
{
    if (!m_Tree.Root().IsNull())
        WriteNode(m_Tree.Root(), std::string(), out, base);
}

dynamic_array<uint8_t> TypeTreeValueWriter::Write() const
{
    dynamic_array<uint8_t> out;
    Write(out, 0);
    return out;
}
