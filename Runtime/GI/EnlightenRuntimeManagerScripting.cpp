// The runtime manager's operations that scripts reach. They queue work for the
// per-frame update, which does not run in this player yet: until it does,
// each call is accepted and leaves the solver's inputs as they are.

#include "Runtime/GI/EnlightenRuntimeManager.h"

void EnlightenRuntimeManager::FastUpdateEmissive(Renderer*, const ColorRGBAf&)
{
}

void EnlightenRuntimeManager::ScheduleMaterialUpdate(int)
{
}

void EnlightenRuntimeManager::UpdateAllMaterials()
{
}

void EnlightenRuntimeManager::ScheduleTerrainMaterialUpdate(int, const Rectf&)
{
}

void EnlightenRuntimeManager::ScheduleEnvironmentUpdate()
{
}

void EnlightenRuntimeManager::ClearAlbedoAndEmissiveInputs()
{
}
