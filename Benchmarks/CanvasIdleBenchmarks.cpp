// The per-frame cost of the canvas hooks of the player loop (sizing, camera
// alignment, will-render, the two emitters and the overlay drawing) over 100
// built canvases of 10 elements each that nothing changes between frames,
// against the same hooks with no canvas at all (the fixed part).

#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIJobs.h"

namespace
{
const int kElementsPerCanvas = 10;

// Builds one game object by hand: the RectTransform goes on first, because parenting works through
// the object's transform, and the given component goes on last. A canvas renderer is thus added to
// an object that already sits below its canvas. A null parent leaves the object a root.
Orvel::GameObject* NewUIGameObject(Orvel::GameObject* parent, int component)
{
    Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
        Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName("UI");
    AddComponentUnchecked(*go, ClassTraits_RectTransform::kClassID, nullptr, nullptr);
    go->AwakeFromLoad(kDefaultAwakeFromLoad);
    go->Activate();
    if (parent != nullptr)
        go->GetComponentTransform().SetParent(&parent->GetComponentTransform(), Transform::kKeepLocalPose);
    AddComponentUnchecked(*go, component, nullptr, nullptr);
    return go;
}

/// Root overlay canvases, each with elements drawing one quad, built once.
struct IdleCanvases
{
    // Installed as the current graphics device for the fixture's lifetime. The destructor body
    // unsets it before this member is destroyed, so the global pointer does not outlive it.
    RecordingGfxDevice device;
    Mesh* quad = nullptr;
    Orvel::Material* material = nullptr;
    // Only the canvas objects are kept here; their elements are reached through the hierarchy.
    std::vector<Orvel::GameObject*> roots;
    // True only when this fixture created the job queue, so the destructor leaves alone a queue
    // that existed before.
    bool ownQueue = false;

    // A count of 0 skips only the canvas loop. Device, mesh, material and the first frame are
    // still set up, which keeps the empty case comparable.
    explicit IdleCanvases(int count)
    {
        EnsureObjectModelForBenchmarks();
        ownQueue = !JobQueueCreated();
        if (ownQueue)
            CreateJobQueueWithWorkerCountForTests(2);
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(1280, 720);
        device.MakeBackBuffers();
        SetGfxDevice(&device);
        quad = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        quad->Reset();
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(0, 10, 0), Vector3f(10, 10, 0), Vector3f(10, 0, 0)};
        quad->SetVertices(positions, 4);
        // Two triangles over a 10 by 10 square, sharing the diagonal from corner 0 to corner 2.
        const uint16_t indices[] = {0, 1, 2, 2, 3, 0};
        quad->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        material = static_cast<Orvel::Material*>(
            Object::Produce(ClassTraits_Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        for (int c = 0; c < count; ++c)
        {
            Orvel::GameObject* root = NewUIGameObject(nullptr, ClassTraits_Canvas::kClassID);
            for (int e = 0; e < kElementsPerCanvas; ++e)
            {
                Orvel::GameObject* element = NewUIGameObject(root, ClassTraits_CanvasRenderer::kClassID);
                // Elements sit 12 units apart with quads 10 wide, so neighbours leave a gap of 2:
                // element 0 covers x 0 to 10, element 1 covers 12 to 22.
                element->GetComponentTransform().SetLocalPosition(Vector3f((float)e * 12.0f, (float)c, 0));
                UI::CanvasRenderer* renderer = static_cast<UI::CanvasRenderer*>(
                    element->QueryComponentExactTypeImplementation(ClassTraits_CanvasRenderer::kClassID));
                renderer->SetMesh(quad);
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(material, 0);
            }
            roots.push_back(root);
        }
        // The first frame does the initial building here, outside any timed loop.
        Frame();
    }
    ~IdleCanvases()
    {
        // The roots go first, since their renderers still refer to the shared quad and material
        // destroyed below.
        for (Orvel::GameObject* root : roots)
            DestroyObjectHighLevel(root, true);
        DestroySingleObject(quad);
        DestroySingleObject(material);
        Orvel::GetRendererScene().ClearIntermediateRenderers();
        SetGfxDevice(nullptr);
        if (ownQueue)
            DestroyJobQueue();
    }

    /// The canvas hooks of one frame, in the player loop's order.
    void Frame()
    {
        CALL_PLAYER_LOOP_HOOK(UpdateCanvasRectTransform);
        CALL_PLAYER_LOOP_HOOK(AlignCanvasRectTransformWithCamera);
        CALL_PLAYER_LOOP_HOOK(WillRenderCanvases);
        CALL_PLAYER_LOOP_HOOK(CanvasManagerEmitWorldGeometry);
        CALL_PLAYER_LOOP_HOOK(CanvasmanagerEmitScreenSpaceCameraGeometry);
        CALL_PLAYER_LOOP_HOOK(CanvasManagerRenderOverlays, 0);
        // The recording device would otherwise gather the calls of each timed frame and grow
        // throughout the run.
        device.calls.clear();
    }
};

void BM_CanvasHooks_IdleCanvases(benchmark::State& state)
{
    IdleCanvases canvases((int)state.range(0));
    // Read after the constructor has run its first frame, so the jobs of the initial build are not
    // counted as rebuilds.
    const int scheduledBefore = UI::GetLastScheduledUIJobs().callCount;
    for (auto _ : state)
        canvases.Frame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Idle: no canvas runs its batching jobs again after the first frame.
    state.counters["rebuilds"] = (double)(UI::GetLastScheduledUIJobs().callCount - scheduledBefore);
    state.counters["canvases"] = (double)state.range(0);
}
}

// The run with 0 canvases gives the fixed part; taking it from the run with 100 leaves the cost of
// 100 canvases, or 1000 elements.
BENCHMARK(BM_CanvasHooks_IdleCanvases)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);
