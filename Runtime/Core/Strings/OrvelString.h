#pragma once

#include <string>

#include "Runtime/Core/Allocator/STLAllocator.h"

/// The engine string: a standard string whose text is a temporary allocation
/// (label 1, alignment 16) on the calling thread's stack, else under label 2.
typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemTempAlloc, 16> > OrvelStr;
