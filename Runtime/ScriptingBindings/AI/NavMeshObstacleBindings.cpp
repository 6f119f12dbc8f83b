// The internal calls of NavMeshObstacle: fields read directly, setters through
// the obstacle; the size scripts see is twice the stored extents.

#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

namespace
{
// Resolves the wrapper for the calls below, as AgentOf does for agents; they go through it so that
// the test for a destroyed object is made in one place.
NavMeshObstacle& ObstacleOf(MonoObject* self) { return Self<NavMeshObstacle>(self); }

// Height is the y extent as stored, without doubling. For an obstacle whose size reads (4, 2, 4)
// the extents are (2, 1, 2), so height reads 1 and radius reads 2.
float NavMeshObstacle_Get_Custom_PropHeight(MonoObject* self) { return ObstacleOf(self).m_Extents.y; }
void NavMeshObstacle_Set_Custom_PropHeight(MonoObject* self, float value) { ObstacleOf(self).SetHeight(value); }
// Reads the x extent alone; z takes no part in the radius, even for an obstacle whose x and z
// extents differ.
float NavMeshObstacle_Get_Custom_PropRadius(MonoObject* self) { return ObstacleOf(self).m_Extents.x; }
void NavMeshObstacle_Set_Custom_PropRadius(MonoObject* self, float value) { ObstacleOf(self).SetRadius(value); }
void NavMeshObstacle_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = ObstacleOf(self).GetVelocity(); }
void NavMeshObstacle_CUSTOM_INTERNAL_set_velocity(MonoObject* self, const Vector3f& value) { ObstacleOf(self).SetVelocity(value); }
bool NavMeshObstacle_Get_Custom_PropCarving(MonoObject* self) { return ObstacleOf(self).m_Carve; }
// The byte of a managed bool is reduced to true or false before it reaches the obstacle.
void NavMeshObstacle_Set_Custom_PropCarving(MonoObject* self, unsigned char value) { ObstacleOf(self).SetCarving(value != 0); }
bool NavMeshObstacle_Get_Custom_PropCarveOnlyStationary(MonoObject* self) { return ObstacleOf(self).m_CarveOnlyStationary; }
void NavMeshObstacle_Set_Custom_PropCarveOnlyStationary(MonoObject* self, unsigned char value)
{
    ObstacleOf(self).SetCarveOnlyStationary(value != 0);
}
float NavMeshObstacle_Get_Custom_PropCarvingMoveThreshold(MonoObject* self) { return ObstacleOf(self).m_MoveThreshold; }
void NavMeshObstacle_Set_Custom_PropCarvingMoveThreshold(MonoObject* self, float value)
{
    ObstacleOf(self).SetMoveThreshold(value);
}
float NavMeshObstacle_Get_Custom_PropCarvingTimeToStationary(MonoObject* self) { return ObstacleOf(self).m_TimeToStationary; }
void NavMeshObstacle_Set_Custom_PropCarvingTimeToStationary(MonoObject* self, float value)
{
    ObstacleOf(self).SetTimeToStationary(value);
}
// Shape crosses as a plain int in both directions, so the numbers of the managed enum have to
// agree with the native ones.
int NavMeshObstacle_Get_Custom_PropShape(MonoObject* self) { return ObstacleOf(self).m_Shape; }
void NavMeshObstacle_Set_Custom_PropShape(MonoObject* self, int value) { ObstacleOf(self).SetShape(value); }
void NavMeshObstacle_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value) { *value = ObstacleOf(self).m_Center; }
void NavMeshObstacle_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value) { ObstacleOf(self).SetCenter(value); }
// Must stay the exact inverse of the setter below: extents (0.5, 1, 0.5) read as size (1, 2, 1).
// Changing one factor alone would make the obstacle grow or shrink each time a script reads its
// size and writes it back.
void NavMeshObstacle_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f* value) { *value = ObstacleOf(self).m_Extents * 2.0f; }
void NavMeshObstacle_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f& value)
{
    // Halved before it reaches the obstacle, so SetExtents and the stored field deal in half sizes
    // only: a size of (4, 2, 4) becomes (2, 1, 2).
    ObstacleOf(self).SetExtents(value * 0.5f);
}
void NavMeshObstacle_CUSTOM_FitExtents(MonoObject* self) { ObstacleOf(self).FitExtents(); }
}

// Forms part of the names s_NavMeshObstacle_IcallNames, s_NavMeshObstacle_IcallFuncs and
// kNavMeshObstacle_IcallCount used below.
#define ORVEL_ICALL_GROUP NavMeshObstacle
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/AI/NavMeshObstacleBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportNavMeshObstacleBindings()
{
    // The count covers both arrays, which pair name and function by index.
    RegisterInternalCallTable(s_NavMeshObstacle_IcallNames, s_NavMeshObstacle_IcallFuncs, kNavMeshObstacle_IcallCount);
}
