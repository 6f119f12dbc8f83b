#pragma once

// The two stored forms of a type tree: the blob form (files of version 10 and
// of version 12 and later) and the older recursive form (read only).

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class TypeTree;

/// Reads a stored tree into tree: the recursive form for versions below 12
/// other than 10, else the blob form. Advances cursor; false when the data is
/// cut short, a string has no terminating zero, or (reported) a node has a
/// child count outside 0 to 5000 or lies deeper than 50 levels.
bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int version, bool swap);
/// Appends the blob form.
void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& out, bool swap);
/// A 32-bit version, then the recursive form of that version. With no bytes at
/// all the tree becomes a new single root and the answer is false; otherwise
/// true, whether or not the tree could be read.
bool ReadVersionedTypeTreeFromVector(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swap);
