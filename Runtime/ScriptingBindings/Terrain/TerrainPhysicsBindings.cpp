/*
 * Lets scripts read and set the terrain asset of a terrain collider. A read wraps the asset the
 * collider holds and a write passes it on as a PPtr; the export function registers both from a
 * table expanded here, where the unnamed namespace is visible.
 */
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"

namespace
{
MonoObject* TerrainCollider_Get_Custom_PropTerrainData(MonoObject* self)
{
    return Wrap(Self<TerrainCollider>(self).GetTerrainData());
}

void TerrainCollider_Set_Custom_PropTerrainData(MonoObject* self, MonoObject* value)
{
    TerrainCollider& collider = Self<TerrainCollider>(self);
    collider.SetTerrainData(PPtrFromScriptingWrapper<TerrainData>(value));
}
}

void ExportTerrainPhysicsBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Terrain/TerrainPhysicsBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
