#pragma once

// Counters of the allocation requests (Allocate and Reallocate, every route)
// the calling thread has made, by memory label: tests read one before and
// after a path that may allocate only under certain labels. Every custom label
// shares one counter.

#include <cstdint>

#include "Runtime/Core/Allocator/MemoryLabels.h"

uint64_t GetThreadAllocationRequestCountOfLabel(MemLabelIdentifier label);
