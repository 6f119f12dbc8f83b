// The renderer scene's per-frame upkeep: the update pass plus the dirty-bounds
// recalculation when a tenth of 100,000 renderers moved, against recomputing
// every renderer's world bounds each frame; 10,000 turning mesh renderers (the
// sample game's spinners without their scripts); and 100,000 random additions
// and removals with swap-back against erasing from a vector and fixing the
// handles of everything behind.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RendererScene.h"

namespace
{
const int kRendererCount = 100000;

// Owns 100,000 game objects for the length of one benchmark. The two vectors run in parallel:
// renderers[i] belongs to objects[i].
struct SceneOfRenderers
{
    std::vector<Orvel::GameObject*> objects;
    std::vector<Renderer*> renderers;

    SceneOfRenderers()
    {
        EnsureObjectModelForBenchmarks();
        // Clears what an earlier benchmark left in the global scene before the new renderers are
        // created.
        Orvel::GetRendererScene().ResetForTests();
        for (int i = 0; i < kRendererCount; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("R", "Transform", "MeshRenderer", nullptr);
            // A grid 1,000 wide: object 12,345 is placed at (345, 12, 0).
            go.GetComponentTransform().SetLocalPosition(Vector3f((float)(i % 1000), (float)(i / 1000), 0.0f));
            objects.push_back(&go);
            renderers.push_back(
                static_cast<Renderer*>(go.QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID)));
        }
        // Works off the updates and bounds that creation left pending, so the first timed frame
        // handles just the tenth that moved.
        Renderer::UpdateAllRenderersInternal(true);
        Orvel::GetRendererScene().RecalculateDirtyBounds();
    }
    // The vectors hold plain pointers, so each object has to be destroyed explicitly. The scene is
    // reset after that, when the renderers are gone.
    ~SceneOfRenderers()
    {
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        Orvel::GetRendererScene().ResetForTests();
    }

    /// Moves every tenth renderer's game object.
    void MoveTenth(int frame)
    {
        // The start index shifts with the frame: frame 23 moves objects 3, 13, 23 and so on,
        // 10,000 in total, and ten frames in a row reach every object once. The frame number is
        // part of the position, so an object's next move is a real change.
        for (size_t i = (size_t)(frame % 10); i < objects.size(); i += 10)
            objects[i]->GetComponentTransform().SetLocalPosition(Vector3f((float)frame, (float)i, 1.0f));
    }
};

void BM_RendererScene_UpdateAndRecalculateDirtyBounds(benchmark::State& state)
{
    SceneOfRenderers scene;
    int frame = 0;
    for (auto _ : state)
    {
        scene.MoveTenth(++frame);
        // The update pass comes first so that the recalculation sees the bounds of the renderers
        // that have just moved.
        Renderer::UpdateAllRenderersInternal(true);
        Orvel::GetRendererScene().RecalculateDirtyBounds();
    }
    // Counts all renderers and not just the moved tenth, which keeps the rate comparable with the
    // baseline.
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_RendererScene_UpdateAndRecalculateDirtyBounds)->Unit(benchmark::kMillisecond);

void BM_RendererScene_RecomputeEveryBoundsBaseline(benchmark::State& state)
{
    SceneOfRenderers scene;
    std::vector<AABB> bounds(kRendererCount);
    int frame = 0;
    for (auto _ : state)
    {
        scene.MoveTenth(++frame);
        for (size_t i = 0; i < scene.renderers.size(); ++i)
        {
            // Set on every renderer, moved or not, so that the next call has to work out the box
            // and can't return the one from the frame before.
            scene.renderers[i]->m_TransformDirty = true;
            scene.renderers[i]->GetWorldAABB(bounds[i]);
        }
        benchmark::DoNotOptimize(bounds.data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_RendererScene_RecomputeEveryBoundsBaseline)->Unit(benchmark::kMillisecond);

// The sample's spinners without their scripts: 10,000 mesh renderers whose
// transforms turn about the vertical axis every frame. The writes alone (the
// rotation, its change notification and the renderer marking its bounds), then
// the writes and the scene's recalculation of the moved renderers' bounds.
const int kSpinnerCount = 10000;

// Owns 10,000 game objects laid out 100 by 100 on x and z. The transforms are kept beside them so
// that a timed turn goes straight to the writes without looking up components.
struct Spinners
{
    std::vector<Orvel::GameObject*> objects;
    std::vector<Transform*> transforms;
    float angle = 0.0f;

    Spinners()
    {
        EnsureObjectModelForBenchmarks();
        Orvel::GetRendererScene().ResetForTests();
        for (int i = 0; i < kSpinnerCount; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Spinner", "Transform", "MeshRenderer", nullptr);
            go.GetComponentTransform().SetLocalPosition(Vector3f((float)(i % 100), 0.5f, (float)(i / 100)));
            objects.push_back(&go);
            transforms.push_back(&go.GetComponentTransform());
        }
        // As in the larger scene, pending work is finished here so that timing starts from clean
        // bounds.
        Renderer::UpdateAllRenderersInternal(true);
        Orvel::GetRendererScene().RecalculateDirtyBounds();
    }
    ~Spinners()
    {
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        Orvel::GetRendererScene().ResetForTests();
    }

    // Gives every transform the same angle, 0.9 degrees further than on the last call, so a full
    // turn takes about 400 calls. One subtraction is enough to wrap, since a step is far smaller
    // than 360.
    void Turn()
    {
        angle += 0.9f;
        if (angle >= 360.0f)
            angle -= 360.0f;
        for (Transform* transform : transforms)
            transform->SetLocalEulerAngles(Vector3f(0.0f, angle, 0.0f), math::kOrderZXY);
    }

    /// Each transform at an angle of its own (a tenth of a degree apart), so
    /// that no write repeats the one before it.
    void TurnEachItsOwnWay()
    {
        angle += 0.9f;
        if (angle >= 360.0f)
            angle -= 360.0f;
        // The offset runs from 0 to 99.9 degrees and repeats every 1,000 transforms, so objects 0
        // and 1,000 share an angle while neighbours in the write order differ. The sum isn't
        // wrapped and can pass 360, which is still a valid rotation.
        for (size_t i = 0; i < transforms.size(); ++i)
            transforms[i]->SetLocalEulerAngles(Vector3f(0.0f, angle + 0.1f * (float)(i % 1000), 0.0f),
                                               math::kOrderZXY);
    }
};

// The turn's cost alone: the bounds the turn leaves dirty are recalculated
// outside the timing.
template <void (Spinners::*kTurn)()>
void TurnTenThousandMeshRenderers(benchmark::State& state)
{
    Spinners spinners;
    for (auto _ : state)
    {
        (spinners.*kTurn)();
        // The bounds are cleaned between turns; if they stayed dirty, later turns would be marking
        // renderers that are already marked.
        state.PauseTiming();
        Orvel::GetRendererScene().RecalculateDirtyBounds();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSpinnerCount);
}

void BM_RendererScene_TurnTenThousandMeshRenderers(benchmark::State& state)
{
    TurnTenThousandMeshRenderers<&Spinners::Turn>(state);
}
BENCHMARK(BM_RendererScene_TurnTenThousandMeshRenderers)->Unit(benchmark::kMicrosecond);

void BM_RendererScene_TurnTenThousandMeshRenderersEachItsOwnWay(benchmark::State& state)
{
    TurnTenThousandMeshRenderers<&Spinners::TurnEachItsOwnWay>(state);
}
BENCHMARK(BM_RendererScene_TurnTenThousandMeshRenderersEachItsOwnWay)->Unit(benchmark::kMicrosecond);

void BM_RendererScene_TurnTenThousandMeshRenderersAndRecalculateBounds(benchmark::State& state)
{
    Spinners spinners;
    for (auto _ : state)
    {
        spinners.Turn();
        Orvel::GetRendererScene().RecalculateDirtyBounds();
    }
    state.SetItemsProcessed(state.iterations() * kSpinnerCount);
}
BENCHMARK(BM_RendererScene_TurnTenThousandMeshRenderersAndRecalculateBounds)->Unit(benchmark::kMicrosecond);

const int kOperationCount = 100000;

void BM_RendererScene_RandomAddRemove(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    for (auto _ : state)
    {
        // Each iteration starts from an empty scene and the same seed, so it repeats the same
        // sequence of operations.
        scene.ResetForTests();
        std::mt19937 random(7);
        for (int op = 0; op < kOperationCount; ++op)
        {
            // An empty scene takes the add branch without drawing a number, which also keeps the
            // modulo below from dividing by zero. The vector baseline draws in the same pattern
            // from the same seed, so both perform the same additions and removals.
            if (scene.GetNodeCount() == 0 || random() % 2 == 0)
                scene.AddRendererInternal(nullptr, 0, box);
            else
                scene.RemoveRenderer((int)(random() % scene.GetNodeCount()));
        }
        benchmark::DoNotOptimize(scene.GetNodeCount());
    }
    // Removes the nodes that were added with a null renderer, so that later users of the global
    // scene don't meet them.
    scene.ResetForTests();
    state.SetItemsProcessed(state.iterations() * kOperationCount);
}
BENCHMARK(BM_RendererScene_RandomAddRemove)->Unit(benchmark::kMillisecond);

void BM_RendererScene_VectorEraseBaseline(benchmark::State& state)
{
    struct Node
    {
        int owner;
        AABB bounds;
    };
    for (auto _ : state)
    {
        std::vector<Node> nodes;
        // Maps an owner to the position of its node, or -1 once removed. It gains an entry with
        // each addition and never shrinks, so owner numbers are not reused.
        std::vector<int> handles; // per owner
        std::mt19937 random(7);
        for (int op = 0; op < kOperationCount; ++op)
        {
            if (nodes.empty() || random() % 2 == 0)
            {
                // The handle is pushed first, so the new owner's number is handles.size() - 1 on
                // the next line. With 3 handles and 2 nodes, the new owner is 3 and its handle is
                // 2.
                handles.push_back((int)nodes.size());
                nodes.push_back(Node{ (int)handles.size() - 1, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)) });
            }
            else
            {
                const size_t index = random() % nodes.size();
                // Must come before the erase, after which this index refers to the following node
                // or to none.
                handles[nodes[index].owner] = -1;
                nodes.erase(nodes.begin() + (long)index);
                // Every node behind the gap moved down by one. Removing index 1 of 5 puts the
                // former nodes 2, 3 and 4 at 1, 2 and 3, and their handles are rewritten to match.
                for (size_t i = index; i < nodes.size(); ++i)
                    handles[nodes[i].owner] = (int)i;
            }
        }
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * kOperationCount);
}
BENCHMARK(BM_RendererScene_VectorEraseBaseline)->Unit(benchmark::kMillisecond);
}
