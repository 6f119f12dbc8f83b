#pragma once
// A maze of cells x cells (in tiles of tileCells a side) loaded as one data set
// into the player's navigation manager for the life of one benchmark, with a
// filter of every area but one and its far corners.

#include <benchmark/benchmark.h>

#include "Benchmarks/NavBenchmarkData.h"
#include "Benchmarks/NavMazeMap.h"
#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/AI/NavMesh/NavMeshQuery.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Objects/ObjectDestruction.h"

void RegisterModuleClasses_AI();

/// The maze loaded into the player's navigation manager for the life of one benchmark.
struct ManagerMaze
{
    ManagerMaze(int cells, int tileCells) : end{ cells - 1.5f, 0.0f, cells - 1.5f }
    {
        EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_AI, ClassTraits_NavMeshData::kClassID);
        // The class initialisation that makes the player's manager ran before the module's classes were added.
        if (GetNavMeshManager() == nullptr)
            InitializeNavMeshManager();
        manager = GetNavMeshManager();
        const NavTestWorld world(NavBenchmarkMaze(cells), tileCells);
        data = static_cast<NavMeshData*>(
            Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        FillNavBenchmarkData(*data, world, cells, tileCells, 0.4f);
        surfaceID = manager != nullptr ? manager->LoadData(data) : 0;
        filter.setIncludeFlags(~(1u << 9));
    }
    ~ManagerMaze()
    {
        if (surfaceID != 0)
            manager->UnloadData(surfaceID);
        DestroySingleObject(data);
    }
    bool Ready(benchmark::State& state) const
    {
        if (surfaceID == 0)
            state.SkipWithError("the maze did not load");
        return surfaceID != 0;
    }

    NavMeshManager* manager = nullptr;
    NavMeshData* data = nullptr;
    int surfaceID = 0;
    dtQueryFilter filter;
    Vector3f start{ 0.5f, 0.0f, 0.5f };
    Vector3f end;
};
