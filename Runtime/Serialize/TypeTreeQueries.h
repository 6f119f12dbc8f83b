#pragma once

// Comparisons of type trees and look-ups in them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Serialize/TypeTree.h"

/// Whether data laid out by a can be read with b's layout by the streamed
/// reader: equal byte sizes, versions, field and type names and 0x4000 bits,
/// and pairwise compatible children of the same count. Other meta-flag bits and
/// the array flag are not compared.
bool IsStreamedBinaryCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b);
/// IsStreamedBinaryCompatible that also requires equal node indices.
bool IsStreamedBinaryCompatibleAndIndices(const TypeTreeIterator& a, const TypeTreeIterator& b);

/// The fewest bytes a node's data can take in a stream: its fixed size, 4 for
/// an array (its count), or the sum over its children (alignment not counted).
int64_t MinimumStoredSize(const TypeTreeIterator& node);
/// The number of children.
int GetTypeChildrenCount(const TypeTreeIterator& node);
/// For a container node ("vector", "string", ...): the "data" node beside
/// "size" under its "Array", or null.
TypeTreeIterator GetContainerElementType(const TypeTreeIterator& container);
/// The unsigned 32-bit element count stored at data.
uint32_t GetContainerArraySize(const TypeTreeIterator& container, const void* data);
/// The number of characters before the first '.', or the length.
size_t FindTypeTreeSeperator(const char* path);
/// Follows a '.'-separated path of field names from node's children (exact
/// names); null when a component is missing. An array node is not entered.
TypeTreeIterator FindAttributeInTypeTreeNoArrays(const TypeTreeIterator& node, const char* path);
/// "Material" for a node of type "PPtr<Material>"; "" for "PPtr<>", "PPtr<$X>"
/// or any other type name.
std::string ExtractPPtrClassName(const TypeTreeIterator& node);
/// "Enemy" for a node of type "PPtr<$Enemy>"; "" otherwise.
std::string ExtractMonoPPtrClassName(const TypeTreeIterator& node);
/// Appends " -> " and the parent's path when there is a parent, then
/// "name(Type) ".
void GetTypePath(const TypeTreeIterator& node, std::string& out);
