#pragma once

#include <string>

struct ManagedStackFrame;

extern "C" {
/// The Mono runtime's description of the managed method whose compiled code
/// holds the address, or null; the runtime exports it without a prototype.
/// Only valid while the runtime runs.
char* mono_pmip(void* address);
}

/// The runtime's description of the managed method at the address; false when
/// the runtime is not running or the address lies in no managed method.
bool DescribeManagedAddress(void* address, std::string& description);

/// Fills frame for an address inside run-time compiled managed code; false when
/// Mono is not running or the address lies in no managed method.
bool TryGetManagedStackFrameDetails(void* address, ManagedStackFrame& frame);
