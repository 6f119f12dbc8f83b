#pragma once

// A managed NavMeshPath holds its native path in its first field, right after
// the object header; its second field (the cached corners) follows.

#include <cstddef>

#include <mono/metadata/object.h>

class NavMeshPath;

constexpr size_t kManagedNavMeshPathPointerOffset = 16;

/// The native path of a managed NavMeshPath (null when it has none).
inline NavMeshPath*& NativeNavMeshPathSlot(MonoObject* path)
{
    return *reinterpret_cast<NavMeshPath**>(reinterpret_cast<char*>(path) + kManagedNavMeshPathPointerOffset);
}
inline NavMeshPath* NativeNavMeshPathOf(MonoObject* path) { return NativeNavMeshPathSlot(path); }
