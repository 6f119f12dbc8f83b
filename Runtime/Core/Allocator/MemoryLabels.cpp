/*
 * Looks up label names in a table generated from the label list.
 */
#include "Runtime/Core/Allocator/MemoryLabels.h"

namespace
{
// The value is dropped, so list entries must run from 0 without gaps.
const char* const kMemLabelNames[kMemLabelCount] =
{
#define MEM_LABEL(value, name) #name,
#include "Runtime/Core/Allocator/MemoryLabels.inc"
#undef MEM_LABEL
};
}

const char* GetMemLabelName(MemLabelIdentifier label)
{
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return kMemLabelNames[label];
}
