#pragma once

// Test support: hand-built type trees and the bytes of field values laid out
// by them, as a serialized file stores an object.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/TypeTree.h"

/// Names the root of a hand-built tree (field name "Base" unless given).
void SetTypeTreeRoot(TypeTree& tree, const char* typeName, const char* name = "Base", int version = 1);
/// Appends a child of parent; children must be added in pre-order. byteSize
/// -1 leaves the size to FinishTypeTree.
TypeTreeIterator AddTypeTreeNode(TypeTree& tree, const TypeTreeIterator& parent, const char* typeName,
                                 const char* name, int byteSize, uint32_t metaFlags = 0, bool isArray = false,
                                 int version = 1);
/// A string field as type trees describe it: "string", under it "Array"
/// (array, aligned) with "size" (int) and "data" (char).
TypeTreeIterator AddStringNode(TypeTree& tree, const TypeTreeIterator& parent, const char* name);
/// A container field: containerType, under it "Array" with "size" (int) and
/// "data" of elementType. Returns the "data" node, for adding an element's members.
TypeTreeIterator AddArrayNode(TypeTree& tree, const TypeTreeIterator& parent, const char* name,
                              const char* containerType, const char* elementType, int elementSize,
                              uint32_t arrayMetaFlags = 0);
/// Sums byte sizes upwards (arrays and what holds them become -1) and numbers the nodes.
void FinishTypeTree(TypeTree& tree);

/// Writes field values in the layout of a stored type tree: the leaves in
/// pre-order at their natural widths without padding, arrays as a signed 32-bit
/// count and the elements, zero padding to a multiple of 4 after every node
/// flagged kAlignBytesFlag, every value of 2, 4 or 8 bytes reversed when
/// swapping. Fields without a value are written as zero, arrays without a
/// count as empty.
///
/// A field is named by the field names from the root's children joined with
/// '.'; an element of an array node by the array node's path and "[index]":
/// "m_Points.Array[2].x".
class TypeTreeValueWriter
{
public:
    explicit TypeTreeValueWriter(const TypeTree& tree, bool swap = false) : m_Tree(tree), m_Swap(swap) {}

    /// The value of a basic field, converted to the field's stored type.
    TypeTreeValueWriter& Set(const std::string& path, int64_t value);
    TypeTreeValueWriter& Set(const std::string& path, double value);
    TypeTreeValueWriter& Set(const std::string& path, int value) { return Set(path, (int64_t)value); }
    TypeTreeValueWriter& Set(const std::string& path, uint64_t value) { return Set(path, (int64_t)value); }
    TypeTreeValueWriter& Set(const std::string& path, float value) { return Set(path, (double)value); }
    /// The element count of an array node (or of the array under a container node).
    TypeTreeValueWriter& SetArraySize(const std::string& path, int count);
    /// The characters of a string (or any array of 1-byte elements): count and elements.
    TypeTreeValueWriter& SetString(const std::string& path, const std::string& text);
    /// The elements of an array of basic values: count and elements.
    TypeTreeValueWriter& SetArray(const std::string& path, const std::vector<double>& values);
    TypeTreeValueWriter& SetArray(const std::string& path, const std::vector<int64_t>& values);

    /// Appends the object's bytes to out; alignment counts from base + out's size.
    void Write(dynamic_array<uint8_t>& out, size_t base = 0) const;
    /// The object's bytes alone, starting at an aligned position.
    dynamic_array<uint8_t> Write() const;

private:
    struct Value
    {
        bool isFloat;
        int64_t integer;
        double real;
    };

    // The array node a path names: the node itself, or the array under a container.
    std::string ArrayPath(const std::string& path) const;
    TypeTreeIterator Find(const std::string& path) const;
    void WriteNode(const TypeTreeIterator& node, const std::string& path, dynamic_array<uint8_t>& out,
                   size_t base) const;
    void WriteBytes(dynamic_array<uint8_t>& out, const void* data, size_t size) const;

    const TypeTree& m_Tree;
    bool m_Swap;
    std::map<std::string, Value> m_Values;
    std::map<std::string, int> m_Counts;
};
