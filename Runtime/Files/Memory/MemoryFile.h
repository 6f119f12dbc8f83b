#pragma once

// Moved to the file-system library, Runtime/Files/IO; this path is kept for
// the includes outside Runtime/Files that still name it.
#include "Runtime/Files/IO/Memory/MemoryFile.h"
