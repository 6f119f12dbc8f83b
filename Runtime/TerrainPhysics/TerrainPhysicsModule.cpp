/*
 * Plugs the terrain collider into the engine through two hooks, the ITerrainPhysics service and
 * the inverse-size query. Setup installs both and cleanup clears both, so neither is left pointing
 * at a module that has stopped.
 */
#include "Runtime/TerrainPhysics/TerrainPhysicsModule.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"

ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(TerrainPhysics)

namespace
{
TerrainPhysicsModule* s_TerrainPhysicsModule = nullptr;

// Returns false and leaves invSize untouched for other collider classes; the class check is what
// makes the cast valid.
bool TerrainColliderInvSize(const Collider& collider, Vector3f& invSize)
{
    if (!collider.IsDerivedFrom(ClassTraits_TerrainCollider::kClassID))
        return false;
    invSize = static_cast<const TerrainCollider&>(collider).GetCachedInvSize();
    return true;
}
}

void TerrainPhysicsModule::AttachTerrainCollider(Orvel::GameObject* gameObject, TerrainData* terrainData)
{
    if (gameObject == nullptr)
        return;
    Orvel::Component* added = AddComponent(*gameObject, "TerrainCollider", nullptr);
    // The shape is built by SetTerrainData, so with a null asset the collider is added but stays
    // empty.
    if (added != nullptr && terrainData != nullptr)
        static_cast<TerrainCollider*>(added)->SetTerrainData(PPtr<TerrainData>(terrainData));
}

void SetupTerrainPhysicsModule()
{
    // A second call keeps the existing object and only installs the hooks again.
    if (s_TerrainPhysicsModule == nullptr)
        s_TerrainPhysicsModule = ORVEL_NEW(TerrainPhysicsModule, kMemTerrainPhysics)();
    SetITerrainPhysics(s_TerrainPhysicsModule);
    SetTerrainColliderInvSizeQuery(&TerrainColliderInvSize);
}

void CleanupTerrainPhysicsModule()
{
    if (s_TerrainPhysicsModule != nullptr)
        ORVEL_DELETE(s_TerrainPhysicsModule, kMemTerrainPhysics);
    s_TerrainPhysicsModule = nullptr;
    SetITerrainPhysics(nullptr);
    SetTerrainColliderInvSizeQuery(nullptr);
}

void InitializeModule_TerrainPhysics()
{
    SetupTerrainPhysicsModule();
}

void CleanupModule_TerrainPhysics()
{
    CleanupTerrainPhysicsModule();
}
