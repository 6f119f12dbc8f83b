#pragma once

// The terrain physics module: registers the terrain collider and gives new
// terrain game objects their collider (ITerrainPhysics).

#include "Runtime/Settings/ModuleInterfaces.h"

class TerrainPhysicsModule : public ITerrainPhysics
{
public:
    void AttachTerrainCollider(Orvel::GameObject* gameObject, TerrainData* terrainData) override;
};

void SetupTerrainPhysicsModule();
void CleanupTerrainPhysicsModule();
