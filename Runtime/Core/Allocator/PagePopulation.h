#pragma once

#include <cstddef>

/// Makes the pages of [p, p + size) resident and writable in one call where the
/// system can (Linux 5.14 and later), instead of one page fault per page as they
/// are first written; elsewhere, or when the system refuses, it does nothing and
/// the pages fault in as before. The range's first and last pages must lie in
/// memory the caller owns (a pool, a block). Only for memory about to be written
/// whole: the pages stay resident until freed.
void PopulateForWrite(void* p, size_t size);
