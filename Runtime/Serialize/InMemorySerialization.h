#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Serialize/TransferFlags.h"

class Object;
class TypeTree;

// Serialization of single objects without a file: into and out of byte
// arrays, from one object onto another, and into type trees.

/// Replaces the array's content with the object's streamed image (native byte order).
void WriteObjectToVector(Object& object, dynamic_array<uint8_t>* data,
                         TransferInstructionFlags flags = kNoTransferInstructionFlags);
/// Fills the object from a streamed image of its class. A read past the array
/// is reported by the block reader and yields zero bytes.
template<bool kSwap = false>
void ReadObjectFromVector(Object* object, const dynamic_array<uint8_t>& data,
                          TransferInstructionFlags flags = kNoTransferInstructionFlags);
/// After ReadObjectFromVector: the object's CheckConsistency, then its default AwakeFromLoad.
void CompletedReadObjectFromVector(Object& object);
/// Copies the serialized fields of source onto destination, an object of the
/// same class, without relinking either; the destination is then awoken as
/// created by code.
void CopySerialized(Object& source, Object& destination);
/// Replaces tree with the object's current layout, byte offsets included.
/// Fields of a script component's managed instance get their offset into that
/// instance with the top bit set.
void GenerateTypeTree(Object& object, TypeTree* tree, TransferInstructionFlags flags = kNoTransferInstructionFlags);

/// The managed instance behind a script component: its address and size, or
/// null and 0. The scripting runtime installs the query; null removes it.
typedef void (*ScriptingInstanceQuery)(Object& object, void*& instance, int& size);
void SetScriptingInstanceQuery(ScriptingInstanceQuery query);

/// Appends the characters and a terminating zero byte.
void WriteString(const OrvelStr& text, dynamic_array<uint8_t>& data);
/// Takes the characters up to the next zero byte and moves cursor past it;
/// false, with text and cursor unchanged, when no zero byte lies before end.
bool ReadString(OrvelStr& text, const uint8_t*& cursor, const uint8_t* end);
