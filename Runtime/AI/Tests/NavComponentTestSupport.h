#pragma once

// A fixture for the navigation components: the game-object model with the
// navigation classes' message handlers, a navigation manager, an areas table
// in its manager slot, a time manager with a settable delta, the world
// playing, and helpers that load a NavTestWorld map through the manager and
// build game objects with navigation components.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshAreas.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

class NavComponentTest : public ObjectModelTest
{
protected:
    static void SetUpTestSuite()
    {
        EnsureGameObjectModel();
        RebuildMessageTables([]() {
            NavMeshAgent::InitializeClass();
            NavMeshObstacle::InitializeClass();
            Orvel::GameObject::RegisterMessageHandler(Transform::GetClassIDStatic(), kTransformChanged,
                                                      &HearTransformChanged, MessageData::kInt);
        });
    }
    static void TearDownTestSuite() { RebuildMessageTables(nullptr); }

    /// Every kTransformChanged a transform received: (transform, mask).
    static std::vector<std::pair<Transform*, int> >& HeardTransformChanges()
    {
        static std::vector<std::pair<Transform*, int> > heard;
        return heard;
    }
    static int CountHeard(Transform& transform, int mask = -1)
    {
        int count = 0;
        for (const auto& entry : HeardTransformChanges())
            count += entry.first == &transform && (mask == -1 || entry.second == mask);
        return count;
    }

    void SetUp() override
    {
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_PreviousAreas = GetManagerPtrFromContext(ManagerContext::kNavMeshAreas);
        time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        time->SetDeltaTimeHack(0.1f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        areas = static_cast<NavMeshAreas*>(Produce(NavMeshAreas::GetClassIDStatic()));
        areas->Reset();
        SetManagerPtrInContext(ManagerContext::kNavMeshAreas, areas);
        // The test's own manager stands in for the one class initialisation made.
        CleanupNavMeshManager();
        manager.reset(new NavMeshManager());
        HeardTransformChanges().clear();
        // The transform write-back runs on four workers, as in the player.
        m_OwnJobQueue = !JobQueueCreated();
        if (m_OwnJobQueue)
            CreateJobQueueWithWorkerCountForTests(4);
    }

    void TearDown() override
    {
        for (size_t i = m_GameObjects.size(); i-- > 0;)
            DestroyObjectHighLevel(m_GameObjects[i], true);
        m_GameObjects.clear();
        manager.reset();
        InitializeNavMeshManager();
        if (m_OwnJobQueue)
            DestroyJobQueue();
        SetManagerPtrInContext(ManagerContext::kNavMeshAreas, m_PreviousAreas);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        SetIsWorldPlaying(m_WasPlaying);
        ObjectModelTest::TearDown();
    }

    /// A game object at position, destroyed after the test.
    Orvel::GameObject& NewObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Orvel::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(&go);
        go.GetComponentTransform().SetPosition(position);
        return go;
    }

    template<class T>
    T& Add(Orvel::GameObject& go)
    {
        return *static_cast<T*>(AddComponent(go, T::GetClassIDStatic(), nullptr, nullptr));
    }

    /// Whether MakeData's tiles share vertices between quads, as baked tiles do (carving links by shared vertices).
    bool sharedTileVertices = false;

    /// A navigation data asset with every tile of the map, walkable radius as given.
    NavMeshData& MakeData(const std::vector<std::string>& rows, int tileSize = 0, float walkableRadius = 0.5f)
    {
        size_t size = rows.size();
        for (const std::string& row : rows)
            size = std::max(size, row.size());
        NavTestWorld world(rows, tileSize != 0 ? tileSize : (int)size);
        world.sharedVertices = sharedTileVertices;
        NavMeshData& data = *static_cast<NavMeshData*>(Produce(NavMeshData::GetClassIDStatic()));
        FillNavMeshData(world, data, walkableRadius);
        return data;
    }

    /// Loads the map through the manager (surface 1).
    void LoadMap(const std::vector<std::string>& rows, int tileSize = 0, float walkableRadius = 0.5f)
    {
        ASSERT_EQ(1, manager->LoadData(&MakeData(rows, tileSize, walkableRadius)));
    }

    static Transform& TransformOf(Orvel::Component& component)
    {
        return component.GetGameObject().GetComponentTransform();
    }

    std::unique_ptr<NavMeshManager> manager;
    TimeManager* time = nullptr;
    NavMeshAreas* areas = nullptr;

private:
    static void HearTransformChanged(void* receiver, int, MessageData& data)
    {
        HeardTransformChanges().emplace_back(static_cast<Transform*>(receiver), data.GetInt());
    }

    std::vector<Orvel::GameObject*> m_GameObjects;
    Object* m_PreviousTime = nullptr;
    Object* m_PreviousAreas = nullptr;
    bool m_WasPlaying = false;
    bool m_OwnJobQueue = false;
};

/// An open 8 x 8 room at y 0.
inline const std::vector<std::string> kNavOpenRoom = { "........", "........", "........", "........",
                                                       "........", "........", "........", "........" };
