#pragma once

#include "Runtime/Objects/Behaviour.h"

/// The terrain component (class 218): draws a terrain asset. Here it only
/// takes the asset's change notifications.
class Terrain : public Behaviour
{
    DECLARE_OBJECT_CLASS(Terrain, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Terrain(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Terrain() override;

    void AddToManager() override {}
    void RemoveFromManager() override {}

    /// Called by the asset when something changed (TerrainData::ChangedFlags).
    void OnTerrainChanged(int /*flags*/) {}
    void OnTreeUpdated(int /*treeIndex*/) {}
    void SetLightmapIndex(int /*lightmapIndex*/, int /*lightmapType*/) {}
};
