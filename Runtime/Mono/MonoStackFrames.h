#pragma once

struct ManagedStackFrame;

extern "C" {
/// The Mono runtime's description of the managed method whose compiled code
/// holds the address, or null.
char* mono_pmip(void* address);
}

/// Fills frame for an address inside run-time compiled managed code; false when
/// Mono is not running or the address lies in no managed method.
bool TryGetManagedStackFrameDetails(void* address, ManagedStackFrame& frame);
