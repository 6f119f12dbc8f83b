// The canvas renderer's sync of a colour change into its instruction, per
// renderer, against a plain loop writing the same colours into the same
// instructions.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIInstruction.h"

namespace
{
const int kRenderers = 10000;

void EnsureClasses()
{
    static bool initialized = false;
    if (initialized)
        return;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Classes may already be registered by other code in the same process; registering is done
    // only if this class has no type information yet.
    if (Object::ClassIDToRTTI(ClassTraits_CanvasRenderer::kClassID) == nullptr)
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }
    initialized = true;
}

/// Renderers without game objects, each attached to data; the inactive-object
/// gate of the sync is passed with kSyncEvenIfInactive.
struct AttachedRenderers
{
    // Outlives the renderers attached to it: the destructor body destroys them before the members
    // go.
    UI::CanvasData data;
    std::vector<UI::CanvasRenderer*> renderers;

    AttachedRenderers()
    {
        for (int i = 0; i < kRenderers; ++i)
        {
            UI::CanvasRenderer* renderer = static_cast<UI::CanvasRenderer*>(
                Object::Produce(ClassTraits_CanvasRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            // Ties the renderer's main handle to the shared data. The plain loop later follows
            // that handle to find the renderer's instruction.
            UI::AddCanvasRendererToCanvas(&renderer->m_MainHandle, data);
            renderers.push_back(renderer);
        }
    }
    ~AttachedRenderers()
    {
        for (UI::CanvasRenderer* renderer : renderers)
            DestroySingleObject(renderer);
    }
};

// Red varies with the renderer and green with the round, so a renderer gets a new colour in each
// successive round. Both wrap at 256: index 300 gives 300 & 255 = 44, a red of about 0.17.
ColorRGBAf ColorFor(int i, int64_t round)
{
    return ColorRGBAf((float)(i & 255) / 255.0f, (float)(round & 255) / 255.0f, 0.5f, 1.0f);
}

void BM_CanvasRenderer_SyncColor(benchmark::State& state)
{
    EnsureClasses();
    AttachedRenderers set;
    int64_t round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kRenderers; ++i)
        {
            // Setting the colour and marking the renderer dirty stay outside the timing, so only
            // the sync itself is measured. Without fresh marks each round, later iterations would
            // have no new change to sync.
            set.renderers[i]->SetColor(ColorFor(i, round));
            set.renderers[i]->DirtySyncTypeFlagPreservingBatch(UI::CanvasRenderer::kSyncEvenIfInactive);
        }
        ++round;
        state.ResumeTiming();
        for (UI::CanvasRenderer* renderer : set.renderers)
            renderer->SyncDirtyElements();
        benchmark::DoNotOptimize(set.data.instructions.data());
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

void BM_CanvasRenderer_PlainColorWrite(benchmark::State& state)
{
    EnsureClasses();
    AttachedRenderers set;
    int64_t round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The colours are computed before timing resumes, so the timed loop holds just the handle
        // lookup, the colour write and the flag.
        std::vector<ColorRGBAf> colors;
        colors.reserve(kRenderers);
        for (int i = 0; i < kRenderers; ++i)
            colors.push_back(ColorFor(i, round));
        ++round;
        state.ResumeTiming();
        for (int i = 0; i < kRenderers; ++i)
        {
            const UI::CanvasHandle& handle = set.renderers[i]->m_MainHandle;
            handle.canvasData->instructions[handle.instructionIndex].color = colors[i];
            // Marks the batches dirty for each renderer, so that the baseline includes the flag
            // update as well as the colour.
            handle.canvasData->dirtyFlags |= UI::CanvasData::kBatchesDirty;
        }
        benchmark::DoNotOptimize(set.data.instructions.data());
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
}

BENCHMARK(BM_CanvasRenderer_SyncColor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasRenderer_PlainColorWrite)->Unit(benchmark::kMicrosecond);
