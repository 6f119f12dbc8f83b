// The legacy particle renderer's vertex generation for a full emitter (16250
// particles) on the recording device: billboards against a hand-written loop
// writing the same 36-byte vertices with the same corner, uv and colour
// arithmetic into a chunk of the same size; and the sorted billboards, nearly
// sorted and reversed (the exchange sort's quadratic worst case), against
// std::sort of the depths with a gather of the particles, then the same loop.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Benchmarks/OneBlockDynamicVBO.h"
#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
// At four vertices each, these particles fill 65000 vertices. Every benchmark builds its own scene
// with the same particles; the renderer's versions go through Render, while the hand-written ones
// read the emitter's array and the device's view matrix and write to a plain vector.
const int kLegacyDrawParticles = 16250;

class LegacyBenchDevice : public RecordingGfxDevice
{
public:
    // Holds the last view matrix set, identity until then. The hand-written loops read it
    // directly.
    Matrix4x4f view = Matrix4x4f::identity;
    void SetViewMatrix(const Matrix4x4f& matrix) override { view = matrix; }
    const Matrix4x4f& GetViewMatrix() const override { return view; }
    DynamicVBO* CreateDynamicVBO() override { return ORVEL_NEW(OneBlockDynamicVBO, kMemGfxDevice)(); }
    void SetShaderPropertiesShared(const ShaderPropertySheet&) override {}
};

// Position 12 bytes, normal 12, colour 4 and uv 8 make the 36 bytes per vertex. Adding or widening
// a field changes the amount of memory the comparison writes.
struct LegacyBenchVertex
{
    Vector3f position;
    Vector3f normal;
    uint32_t color;
    float u, v;
};

/// One emitter with its renderer in world space, in front of a current camera.
class LegacyDrawScene
{
public:
    // The classes must be registered before objects are created from their names, and the device
    // is made current before the camera and the renderer exist. The screen manager is created only
    // if there is none yet, since several scenes are built in one process.
    LegacyDrawScene()
    {
        EnsureObjectModelForBenchmarks();
        EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_ParticlesLegacy, ClassTraits_ParticleRenderer::kClassID);
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(1024, 768);
        device.MakeBackBuffers();
        SetGfxDevice(&device);
        cameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(cameraObject->QueryComponentImplementation(ClassTraits_Camera::kClassID));
        GetRenderManager().SetCurrentCamera(camera);
        emitterObject = &CreateGameObject("Emitter", "Transform", "EllipsoidParticleEmitter", "ParticleRenderer", nullptr);
        emitter = static_cast<ParticleEmitter*>(emitterObject->QueryComponentImplementation(ClassTraits_ParticleEmitter::kClassID));
        renderer = emitterObject->QueryComponent<ParticleRenderer>();
        // With emission off the emitter adds no particles of its own, so the count stays at the
        // one assigned below.
        emitter->m_Emit = false;
        emitter->GetPrivateInfo().useWorldSpace = true;
        ParticleArray& particles = emitter->GetParticles();
        particles.assign(kLegacyDrawParticles, ZeroParticle());
        for (int i = 0; i < kLegacyDrawParticles; ++i)
        {
            Particle& p = particles[i];
            // A grid 128 wide, from -6.4 to 6.3 in x, with z falling by 0.001 per particle from
            // -10 to about -26.25. The steady fall in z gives the sort a known order to restore.
            p.position = Vector3f((float)(i % 128) * 0.1f - 6.4f, (float)(i / 128) * 0.1f - 6.4f, -10.0f - (float)i * 0.001f);
            p.size = 0.2f;
            p.energy = 1.0f;
            p.startEnergy = 2.0f;
            // The cast wraps, so red repeats every 256 particles.
            p.color = ColorRGBA32((uint8_t)i, 128, 255, 255);
        }
        sorted.assign(particles.begin(), particles.end());
    }
    // The current camera is cleared before its object is destroyed. The device is unset last, so
    // the objects still have a current device while they go away, and before the member itself is
    // destroyed.
    ~LegacyDrawScene()
    {
        GetRenderManager().SetCurrentCamera(nullptr);
        DestroyObjectHighLevel(emitterObject, true);
        DestroyObjectHighLevel(cameraObject, true);
        SetGfxDevice(nullptr);
    }

    /// The particles back to front with every 64th neighbour pair exchanged, or front to back.
    void Arrange(bool reversed)
    {
        ParticleArray& particles = emitter->GetParticles();
        // The particles were made front to back (each a little farther than the last).
        if (reversed)
        {
            particles.assign(sorted.begin(), sorted.end());
            return;
        }
        // Reading the saved copy backwards puts the farthest particle first, which is the order
        // the sorted mode draws in.
        particles.assign(sorted.rbegin(), sorted.rend());
        // Swaps the pairs (0, 1), (64, 65) and so on, 254 in all, so the sort has a little work
        // spread over the whole array.
        for (size_t i = 0; i + 1 < particles.size(); i += 64)
            std::swap(particles[i], particles[i + 1]);
    }

    LegacyBenchDevice device;
    Orvel::GameObject* cameraObject = nullptr;
    Orvel::GameObject* emitterObject = nullptr;
    Camera* camera = nullptr;
    ParticleEmitter* emitter = nullptr;
    ParticleRenderer* renderer = nullptr;
    std::vector<Particle> sorted;
};

/// The billboard vertices of the particles, written as the renderer writes them (no rotation, no sheet).
void LegacyHandWrittenBillboards(const ParticleArray& particles, const Matrix4x4f& toView, float maxSizePerDepth,
                                 LegacyBenchVertex* out)
{
    // The output must have room for four vertices per particle, as the pointer moves on by four
    // without a check.
    for (const Particle& p : particles)
    {
        const Vector3f c = toView.MultiplyPoint3(p.position);
        // In view space z is negative in front of the camera and the factor is negative too, so
        // their product is a positive size limit that grows with distance. With a factor of -0.05,
        // a particle of size 0.2 at z = -10 has a limit of 0.5 and keeps h = 0.1; at z = -2 the
        // limit is 0.1 and h shrinks to 0.05.
        const float h = 0.5f * std::min(maxSizePerDepth * c.z, p.size);
        uint32_t color;
        std::memcpy(&color, &p.color, sizeof(color));
        const Vector3f normal(0.0f, 0.0f, 1.0f);
        // The corners run top left, top right, bottom right, bottom left, with v = 1 at the top.
        out[0] = {Vector3f(c.x - h, c.y + h, c.z), normal, color, 0.0f, 1.0f};
        out[1] = {Vector3f(c.x + h, c.y + h, c.z), normal, color, 1.0f, 1.0f};
        out[2] = {Vector3f(c.x + h, c.y - h, c.z), normal, color, 1.0f, 0.0f};
        out[3] = {Vector3f(c.x - h, c.y - h, c.z), normal, color, 0.0f, 0.0f};
        out += 4;
    }
}

float LegacyMaxSizePerDepth(const LegacyDrawScene& scene)
{
    // Far-plane length divided by far distance gives the visible length per unit of depth, and the
    // renderer's maximum size takes a fraction of it. The sign is flipped to suit the negative
    // view z: a length of 20, a fraction of 0.25 and a far distance of 100 give -0.05.
    return -scene.camera->CalculateFarPlaneWorldSpaceLength() * scene.renderer->m_MaxParticleSize / scene.camera->GetFar();
}
}

static void BM_LegacyParticleRendererBillboards(benchmark::State& state)
{
    LegacyDrawScene scene;
    ChannelAssigns channels;
    for (auto _ : state)
    {
        scene.renderer->Render(0, channels);
        // Makes the compiler treat the written vertices as observed, so the stores can't be
        // removed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLegacyDrawParticles);
}
BENCHMARK(BM_LegacyParticleRendererBillboards);

static void BM_LegacyParticleHandWrittenBillboards(benchmark::State& state)
{
    LegacyDrawScene scene;
    const float perDepth = LegacyMaxSizePerDepth(scene);
    // Allocated once outside the loop, so the timing covers the writing of vertices and not the
    // allocation.
    std::vector<LegacyBenchVertex> chunk(4 * kLegacyDrawParticles);
    for (auto _ : state)
    {
        LegacyHandWrittenBillboards(scene.emitter->GetParticles(), scene.device.view, perDepth, chunk.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLegacyDrawParticles);
}
BENCHMARK(BM_LegacyParticleHandWrittenBillboards);

// Argument 0: nearly sorted, 1: reversed. The particles are rearranged outside the timing.
static void BM_LegacyParticleRendererSorted(benchmark::State& state)
{
    LegacyDrawScene scene;
    scene.renderer->m_StretchParticles = kSortedBillboard;
    ChannelAssigns channels;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The order is rebuilt for each iteration, so every render starts from the same
        // arrangement whatever the previous one left behind.
        scene.Arrange(state.range(0) != 0);
        state.ResumeTiming();
        scene.renderer->Render(0, channels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLegacyDrawParticles);
}
BENCHMARK(BM_LegacyParticleRendererSorted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_LegacyParticleStdSortGather(benchmark::State& state)
{
    LegacyDrawScene scene;
    const float perDepth = LegacyMaxSizePerDepth(scene);
    std::vector<LegacyBenchVertex> chunk(4 * kLegacyDrawParticles);
    std::vector<std::pair<float, int> > depths(kLegacyDrawParticles);
    ParticleArray gathered(kLegacyDrawParticles);
    for (auto _ : state)
    {
        state.PauseTiming();
        // The loop below leaves the emitter's array sorted, so without this step later iterations
        // would time an already ordered input.
        scene.Arrange(state.range(0) != 0);
        state.ResumeTiming();
        ParticleArray& particles = scene.emitter->GetParticles();
        const Matrix4x4f& m = scene.device.view;
        for (int i = 0; i < kLegacyDrawParticles; ++i)
        {
            const Vector3f& p = particles[i].position;
            // Only the third row matters for depth. The translation is left out because it adds
            // the same amount to every particle and can't change the order.
            depths[i] = {m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z, i};
        }
        // Ascending view z puts the farthest first, -26 before -10. Equal depths fall back to the
        // index, so ties keep their earlier order.
        std::sort(depths.begin(), depths.end());
        for (int i = 0; i < kLegacyDrawParticles; ++i)
            gathered[i] = particles[depths[i].second];
        // The swap exchanges buffers without copying. Both hold the full count, so gathered can be
        // filled by index again next time, and the reference particles now sees the sorted data.
        particles.swap(gathered);
        LegacyHandWrittenBillboards(particles, m, perDepth, chunk.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLegacyDrawParticles);
}
BENCHMARK(BM_LegacyParticleStdSortGather)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
