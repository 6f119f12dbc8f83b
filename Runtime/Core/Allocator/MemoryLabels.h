#pragma once

/// The memory label every allocation names. 0..120 are built in; from 121 on
/// a label names a custom allocator (121 + slot).
typedef int MemLabelIdentifier;

enum : MemLabelIdentifier
{
#define MEM_LABEL(value, name) kMem##name = value,
#include "Runtime/Core/Allocator/MemoryLabels.inc"
#undef MEM_LABEL
    kMemLabelCount = 121,
    kMemFirstCustomLabel = kMemLabelCount,
    kMaxCustomAllocators = 512
};

/// Name of a built-in label; "Custom" for any label at or above 121 (and below 0).
const char* GetMemLabelName(MemLabelIdentifier label);
