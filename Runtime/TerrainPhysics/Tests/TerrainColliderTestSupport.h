/*
 * Lets tests build terrain colliders against the real modules. SetUp saves the current interfaces
 * before the modules replace them, and TearDown puts them back last. A test makes an asset, adds
 * trees to its database and then binds a collider; for tree actors the world has to be playing
 * when the collider's Create runs. The two classes at the end only choose the physics behind the
 * same helpers.
 */
#pragma once

// A fixture with physics (fake or Bullet), the physics, terrain and terrain
// physics modules started, and helpers that make terrain assets, terrain game
// objects with their collider, and tree prefabs.

#include <memory>
#include <vector>

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"
#include "Runtime/TerrainPhysics/TerrainPhysicsModule.h"

class TerrainColliderTestBase : public PhysicsTestBase
{
protected:
    explicit TerrainColliderTestBase(bool fake) : PhysicsTestBase(fake) {}

    void SetUp() override
    {
        PhysicsTestBase::SetUp();
        SetGfxDevice(&m_Device);
        // Read before the modules start, because starting them installs their own interfaces.
        m_PreviousPhysics = GetIPhysics();
        m_PreviousTerrains = GetITerrainManager();
        m_PreviousTerrainPhysics = GetITerrainPhysics();
        InitializePhysicsModule();
        InitializeModule_Terrain();
        SetupTerrainPhysicsModule();
        // Colliders start without tree actors; a test turns playing on before the Create that
        // should build them.
        SetIsWorldPlaying(false);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        // The base goes down while the modules still run, so what it destroys can still reach
        // them. The modules then stop in the reverse of their starting order.
        PhysicsTestBase::TearDown();
        CleanupTerrainPhysicsModule();
        CleanupModule_Terrain();
        CleanupPhysicsModule();
        // Has to follow the module cleanups: CleanupTerrainPhysicsModule sets its interface to
        // null and would overwrite an earlier restore.
        SetIPhysics(m_PreviousPhysics);
        SetITerrainManager(m_PreviousTerrains);
        SetITerrainPhysics(m_PreviousTerrainPhysics);
        SetGfxDevice(nullptr);
    }

    TerrainData& NewAsset(int resolution = 33, const Vector3f& size = Vector3f(64, 10, 64))
    {
        TerrainData& data = *NewObject<TerrainData>(TerrainData::GetClassIDStatic());
        data.GetHeightmap().SetResolution(resolution);
        data.GetHeightmap().SetSize(size);
        return data;
    }

    /// A game object "Terrain" at position with a Terrain drawing data and a collider bound to it.
    TerrainCollider& NewTerrainCollider(TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Orvel::GameObject& go = NewGameObject("Terrain");
        // Set before the collider exists, so its first shape is already built at this position.
        go.QueryComponentTransform()->SetPosition(position);
        Terrain& terrain = *static_cast<Terrain*>(AddComponentUnchecked(go, Terrain::GetClassIDStatic(), nullptr, nullptr));
        if (data != nullptr)
            terrain.SetTerrainData(PPtr<TerrainData>(data));
        TerrainCollider& collider = *static_cast<TerrainCollider*>(
            AddComponentUnchecked(go, ClassTraits_TerrainCollider::kClassID, nullptr, nullptr));
        if (data != nullptr)
            collider.SetTerrainData(PPtr<TerrainData>(data));
        return collider;
    }

    /// A tree prefab far from the terrain with one collider of classID on a
    /// child at local position offset, on layer.
    Orvel::GameObject& NewTreePrefab(int classID, const Vector3f& offset, int layer)
    {
        Orvel::GameObject& root = NewGameObject("Tree Prefab");
        // Collider poses are taken relative to this root, so the 5000 must not show up in the
        // place of a tree shape.
        root.QueryComponentTransform()->SetPosition(Vector3f(5000, 5000, 5000));
        Orvel::GameObject& child = NewGameObject("Trunk");
        Attach(child, root);
        // Follows Attach, so the offset is measured from the prefab root.
        child.QueryComponentTransform()->SetLocalPosition(offset);
        child.SetLayer(layer);
        AddComponentUnchecked(child, classID, nullptr, nullptr);
        return root;
    }

    // Adds one prototype and points all given trees at it, whatever index they had: the first call
    // on an empty database assigns 0, the second 1. No collider is told, so the trees appear at
    // its next Create.
    static void AddTree(TerrainData& data, Orvel::GameObject* prefab, const std::vector<TreeInstance>& trees)
    {
        TreeDatabase& database = data.GetTreeDatabase();
        TreePrototype prototype;
        prototype.prefab = PPtr<Orvel::GameObject>(prefab);
        database.m_TreePrototypes.push_back(prototype);
        for (TreeInstance tree : trees)
        {
            tree.index = (int)database.m_TreePrototypes.size() - 1;
            database.m_Instances.push_back(tree);
        }
    }

    // The position is normalised, so 0.5 is the middle of the terrain on that axis. The index is
    // left to AddTree.
    static TreeInstance Tree(const Vector3f& position, float width = 1.0f, float height = 1.0f)
    {
        TreeInstance tree;
        tree.position = position;
        tree.widthScale = width;
        tree.heightScale = height;
        return tree;
    }

private:
    // SetUp installs its address as the graphics device, so TearDown has to clear that before the
    // fixture is destroyed.
    RecordingGfxDevice m_Device;
    IPhysics* m_PreviousPhysics = nullptr;
    ITerrainManager* m_PreviousTerrains = nullptr;
    ITerrainPhysics* m_PreviousTerrainPhysics = nullptr;
};

class TerrainColliderTest : public TerrainColliderTestBase
{
protected:
    TerrainColliderTest() : TerrainColliderTestBase(true) {}
};

class TerrainColliderBulletTest : public TerrainColliderTestBase
{
protected:
    TerrainColliderBulletTest() : TerrainColliderTestBase(false) {}
};
