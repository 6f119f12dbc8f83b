#pragma once

// Universally unique identifiers.

#include "Platform/CoreFoundation/CFBase.h"

extern "C" {

typedef const struct __CFUUID* CFUUIDRef;

/// The 16 bytes of a UUID, in their textual order.
typedef struct
{
    uint8_t byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7;
    uint8_t byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15;
} CFUUIDBytes;

/// A new random (version 4) UUID; the caller releases it.
CFUUIDRef CFUUIDCreate(CFAllocatorRef allocator);
CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);

}
