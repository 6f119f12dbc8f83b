#pragma once

// The slots of the built-in shader values the camera sets, found by name in
// the device's tables.

/// The slot of a built-in vector or matrix; -1 for an unknown name.
int GetBuiltinVectorSlot(const char* name);
int GetBuiltinMatrixSlot(const char* name);
