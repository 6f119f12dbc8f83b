#pragma once

// The Core Foundation base types and reference counting, as the engine uses them.

#include <cstdint>

extern "C" {

typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef long CFIndex;
typedef unsigned char Boolean;

/// The default allocator (a null reference, as on the original system).
extern const CFAllocatorRef kCFAllocatorDefault;

/// Adds a reference; returns the object.
CFTypeRef CFRetain(CFTypeRef object);
/// Drops a reference; the last one destroys the object. Null is ignored.
void CFRelease(CFTypeRef object);
/// The object's reference count.
CFIndex CFGetRetainCount(CFTypeRef object);

}
