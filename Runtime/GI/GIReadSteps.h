#pragma once
// Counted data from a GI file read in bounded steps, so that a count the file
// cannot back costs no more memory than the bytes the file holds plus one step.

#include <cstdint>

#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace Geo
{
class IGeoStream;
}

namespace GIReadSteps
{
const uint64_t kStepBytes = 1024 * 1024;

// Reads totalBytes (whole items of itemSize) into one block of the label and
// alignment that grows with each step and ends at exactly totalBytes. block
// receives the block on success and failure alike (null when nothing was
// allocated); the caller frees it. False on a short read or failed allocation.
bool ReadGrowing(Geo::IGeoStream& stream, uint64_t totalBytes, uint64_t itemSize, MemLabelIdentifier label, int align, void*& block);
} // namespace GIReadSteps
