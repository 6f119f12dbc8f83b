// The internal calls of NavMeshPath: a managed handle owning a native path
// (its first field), the corners computed on demand and the path's status.
// A handle whose path was destroyed answers empty results.

#include <new>

#include <mono/metadata/object.h>

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/AI/NavMeshPathObject.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
// The cached corners follow the native pointer directly: 16 + 8 = 24 on a 64-bit platform. The
// managed class has to keep these two fields first and in this order.
constexpr size_t kManagedNavMeshPathCornersOffset = kManagedNavMeshPathPointerOffset + sizeof(void*);

// Runs as the managed constructor. The handle owns the path made here until DestroyNavMeshPath
// deletes it, so calling this twice on one object would lose the first path.
void NavMeshPath_CUSTOM_NavMeshPath(MonoObject* self)
{
    NativeNavMeshPathSlot(self) = new NavMeshPath();
    *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(self) + kManagedNavMeshPathCornersOffset) = nullptr;
}

void NavMeshPath_CUSTOM_DestroyNavMeshPath(MonoObject* self)
{
    // A reference to the field inside the managed object, not a copy, so that clearing it below is
    // seen by later calls.
    NavMeshPath*& slot = NativeNavMeshPathSlot(self);
    delete slot;
    slot = nullptr; // a second destruction, or a call after it, finds no path
}

int NavMeshPath_CUSTOM_GetCornersNonAlloc(MonoObject* self, MonoArray* results)
{
    const NavMeshPath* path = NativeNavMeshPathOf(self);
    NavMeshManager* manager = GetNavMeshManager();
    ScriptingArrayView<Vector3f> corners(results);
    if (path == nullptr || manager == nullptr || corners.data == nullptr)
        return 0;
    // Writes straight into the script's array and returns how many corners it holds. The tests get
    // 0 for an array of length 1, since two end points do not fit, and 2 for a straight path with
    // room to spare.
    return manager->CalculatePathCorners(corners.data, (int)corners.length, *path);
}

MonoArray* NavMeshPath_CUSTOM_CalculateCornersInternal(MonoObject* self)
{
    const NavMeshPath* path = NativeNavMeshPathOf(self);
    NavMeshManager* manager = GetNavMeshManager();
    int count = 0;
    Vector3f* copied = nullptr;
    MonoArray* result = nullptr;
    if (path != nullptr && manager != nullptr)
    {
        // Two more than the polygons, so that even a path with none leaves room for a start and an
        // end.
        const int capacity = path->GetPolygonCount() + 2;
        const size_t bytes = sizeof(Vector3f) * (size_t)capacity;
        // With 12-byte vectors the stack buffer holds 2000 / 12 = 166 corners. A capacity of 166
        // needs 1992 bytes and stays on the stack; 167 needs 2004 and is allocated.
        const bool onStack = bytes < 2000;
        Vector3f stackCorners[2000 / sizeof(Vector3f)];
        Vector3f* corners = onStack ? stackCorners : static_cast<Vector3f*>(ORVEL_MALLOC(kMemTempAlloc, bytes));
        count = manager->CalculatePathCorners(corners, capacity, *path);
        // Created only once the count is known, so the script's array has exactly that length and
        // no unused tail.
        result = CreateScriptingArray(GetCoreScriptingClasses().vector3, (uint32_t)count, copied);
        for (int i = 0; i < count; ++i)
            copied[i] = corners[i];
        // Only the allocated buffer may be freed, and not before the copy above has finished.
        if (!onStack)
            ORVEL_FREE(kMemTempAlloc, corners);
        return result;
    }
    // No path or no manager gives an empty array, so scripts can read its length without a null
    // test.
    return CreateScriptingArray(GetCoreScriptingClasses().vector3, 0, copied);
}

// Drops the polygons, after which the corners come out empty. The native path itself stays alive,
// and the managed field of cached corners is not touched here.
void NavMeshPath_CUSTOM_ClearCornersInternal(MonoObject* self)
{
    if (NavMeshPath* path = NativeNavMeshPathOf(self))
        path->m_Polygons.resize_uninitialized(0);
}

int NavMeshPath_Get_Custom_PropStatus(MonoObject* self)
{
    const NavMeshPath* path = NativeNavMeshPathOf(self);
    return path != nullptr ? path->GetStatus() : kPathInvalid;
}
}

void ExportNavMeshPathBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/AI/NavMeshPathBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
