/*
 * Feeds the bytes through a memory-backed reader into a SafeBinaryRead set up with the caller's
 * tree, which then fills the mesh.
 */
#pragma once

// Reading a mesh from bytes guided by a stored type tree, for tests.

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"

inline void ReadMeshWithTree(const TypeTree& tree, dynamic_array<uint8_t>& bytes, Mesh& mesh,
                             TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    // The returned reader needs its source before the transfer starts and End once it is over.
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), flags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    TransferObjectRoot(mesh, transfer);
    reader.End();
}
