// The internal calls of the static NavMesh class: the queries on a filter made
// on the stack (all areas cost 1, the path with the project's costs), the
// project's area costs and names, the triangulation and the crowd settings.

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/AI/NavMesh/NavMeshQuery.h"
#include "Runtime/AI/NavMeshAreas.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/ScriptingBindings/AI/AIScriptingClasses.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/AI/NavMeshPathObject.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

namespace
{
// Bit n of the mask admits area n: -1 has all 32 bits set, 1 admits area 0 alone, and 0 admits
// nothing, so a query with it finds no surface. The filter is returned by value, and the temporary
// made in a call lasts until that query returns.
dtQueryFilter NavMeshScriptFilter(int areaMask)
{
    dtQueryFilter filter; // every area at cost 1
    filter.setIncludeFlags((unsigned int)areaMask);
    return filter;
}

bool NavMesh_CUSTOM_INTERNAL_CALL_Raycast(const Vector3f& source, const Vector3f& target, NavMeshHit* hit, int areaMask)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
    {
        // False alone does not tell a missing mesh from a clear ray, because an unobstructed ray
        // also answers false. Invalidating the hit keeps the script from reading what its variable
        // held before the call.
        InvalidateNavMeshHit(hit);
        return false;
    }
    return manager->Raycast(hit, source, target, NavMeshScriptFilter(areaMask));
}

bool NavMesh_CUSTOM_INTERNAL_CALL_CalculatePathInternal(const Vector3f& source, const Vector3f& target, int areaMask,
                                                        MonoObject* path)
{
    // Must precede the next line, which reads the native pointer from inside the managed object.
    Scripting::RaiseIfNull(path);
    NavMeshPath* native = NativeNavMeshPathOf(path);
    NavMeshManager* manager = GetNavMeshManager();
    // Both are tested before the filter is built. On this early return the path is not touched, so
    // a live handle keeps the polygons and status it had.
    if (native == nullptr || manager == nullptr)
        return false;
    dtQueryFilter filter = NavMeshScriptFilter(areaMask);
    const NavMeshAreas& areas = GetNavMeshAreas();
    // Copies the project's costs for the 32 areas a mask can name. They are read on each call, so
    // a path calculated earlier does not change when a cost does; it has to be calculated again.
    // An area at cost 20 is thus avoided when a short way around exists.
    for (int area = 0; area < 32; ++area)
        filter.setAreaCost(area, areas.GetAreaCost((unsigned)area));
    // The manager answers with a number, and success means more than 0.
    return manager->CalculatePolygonPath(native, source, target, filter) > 0;
}

bool NavMesh_CUSTOM_INTERNAL_CALL_FindClosestEdge(const Vector3f& position, NavMeshHit* hit, int areaMask)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
    {
        // The caller's hit is an output even on failure, so it is marked invalid instead of being
        // left with old contents.
        InvalidateNavMeshHit(hit);
        return false;
    }
    return manager->DistanceToEdge(hit, position, NavMeshScriptFilter(areaMask));
}

bool NavMesh_CUSTOM_INTERNAL_CALL_SamplePosition(const Vector3f& position, NavMeshHit* hit, float maxDistance, int areaMask)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
    {
        // Scripts often reuse one hit for several samples; without this a hit from an earlier
        // success would still look valid.
        InvalidateNavMeshHit(hit);
        return false;
    }
    // The distance comes after the filter here but before the mask in the script's signature. Both
    // are plain numbers, and C++ would convert one to the other without an error if they were
    // swapped.
    return manager->SamplePosition(hit, position, NavMeshScriptFilter(areaMask), maxDistance);
}

void NavMesh_CUSTOM_SetAreaCost(int area, float cost) { GetNavMeshAreas().SetAreaCost((unsigned)area, cost); }
float NavMesh_CUSTOM_GetAreaCost(int area) { return GetNavMeshAreas().GetAreaCost((unsigned)area); }
// Kept as one expression on purpose: a temporary made by the conversion lives until the lookup has
// returned, while a c_str pointer saved in a variable could outlive its text.
int NavMesh_CUSTOM_GetAreaFromName(ICallString name) { return GetNavMeshAreas().GetAreaFromName(OrvelStr(name.AsUTF8().c_str())); }
// The older names reach the same operations.
void NavMesh_CUSTOM_SetLayerCost(int layer, float cost) { NavMesh_CUSTOM_SetAreaCost(layer, cost); }
float NavMesh_CUSTOM_GetLayerCost(int layer) { return NavMesh_CUSTOM_GetAreaCost(layer); }
int NavMesh_CUSTOM_GetNavMeshLayerFromName(ICallString name) { return NavMesh_CUSTOM_GetAreaFromName(name); }

// Copies into a new managed array by plain assignment, so T must have the layout of elementClass
// and must not be a reference type, whose stores would need the collector's write barrier. A count
// of 0 gives an empty array, not null.
template<class T>
MonoArray* NavMeshArrayToScripting(MonoClass* elementClass, const T* source, size_t count)
{
    T* elements = nullptr;
    MonoArray* array = CreateScriptingArray(elementClass, (uint32_t)count, elements);
    for (size_t i = 0; i < count; ++i)
        elements[i] = source[i];
    return array;
}

MonoObject* NavMesh_CUSTOM_TriangulateInternal()
{
    // Starts empty and stays so without a manager. Scripts then get an object with three empty
    // arrays, and null is left to mean that the managed class was not found.
    NavMeshManager::Triangulation triangulation;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->Triangulate(triangulation);
    MonoArray* vertices = NavMeshArrayToScripting(GetCoreScriptingClasses().vector3, triangulation.vertices.data(),
                                                  triangulation.vertices.size());
    MonoArray* indices =
        NavMeshArrayToScripting(mono_get_int32_class(), triangulation.indices.data(), triangulation.indices.size());
    MonoArray* areas =
        NavMeshArrayToScripting(mono_get_int32_class(), triangulation.areas.data(), triangulation.areas.size());
    MonoClass* klass = GetAIScriptingClasses().navMeshTriangulation;
    // The class is an optional entry of the table, so its absence is an expected answer and not an
    // error.
    if (klass == nullptr)
        return nullptr;
    MonoObject* result = scripting_object_new(klass);
    void* iterator = nullptr;
    MonoArray* const values[] = {vertices, indices, areas};
    int next = 0;
    // The three reference fields in declaration order: vertices, indices, areas.
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        // Stops before a fourth field would read past the end of values.
        if (next == 3)
            break;
        // For a reference field Mono takes the object pointer itself, not the address of a
        // variable holding it. Pairing is by position alone: reordering the managed fields, or
        // putting another one first, would place an array in the wrong field without any error.
        mono_field_set_value(result, field, values[next++]);
    }
    return result;
}

void NavMesh_CUSTOM_Triangulate(MonoArray** vertices, MonoArray** indices)
{
    NavMeshManager::Triangulation triangulation;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->Triangulate(triangulation);
    // Either output may be null and is then skipped. The store goes through the write barrier
    // because the target can lie inside a managed object, where the collector must learn of the
    // new reference. Area numbers have no place in this older form.
    if (vertices != nullptr)
        mono_gc_wbarrier_generic_store(vertices, (MonoObject*)NavMeshArrayToScripting(GetCoreScriptingClasses().vector3,
                                                                         triangulation.vertices.data(),
                                                                         triangulation.vertices.size()));
    if (indices != nullptr)
        mono_gc_wbarrier_generic_store(indices, (MonoObject*)NavMeshArrayToScripting(mono_get_int32_class(),
                                                                        triangulation.indices.data(),
                                                                        triangulation.indices.size()));
}

// Links and the mesh are kept by the manager itself: nothing to add or restore.
void NavMesh_CUSTOM_AddOffMeshLinks() {}
void NavMesh_CUSTOM_RestoreNavMesh() {}

// Without a manager the value is dropped, not kept for later, and the matching getter then answers
// 0.
void NavMesh_CUSTOM_SetAvoidancePredictionTime(float t)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->SetAvoidancePredictionTime(t);
}
void NavMesh_CUSTOM_SetPathfindingIterationsPerFrame(int iterations)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->SetPathfindingIterationsPerFrame(iterations);
}
float NavMesh_CUSTOM_GetAvoidancePredictionTime()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager != nullptr ? manager->GetAvoidancePredictionTime() : 0.0f;
}
int NavMesh_CUSTOM_GetPathfindingIterationsPerFrame()
{
    NavMeshManager* manager = GetNavMeshManager();
    // 0 stands for no manager here, as 0.0f does for the prediction time.
    return manager != nullptr ? manager->GetPathfindingIterationsPerFrame() : 0;
}
}

void ExportNavMeshBindings()
{
// This include sits inside the function body, so the registration is expanded in place and needs
// no named arrays, unlike the agent, obstacle and link groups.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/AI/NavMeshBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
