// Particle start and sub-emitter replay: StartModules over 10 000 new
// particles (main and shape modules on) against plain fills of the same
// attributes, and the replay of 1024 recorded commands against as many direct
// emissions into the target.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/ParticleBenchmarkSetup.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
const int kNewParticles = 10000;
const int kCommands = 1024;

// Returns a component that lives on go, which the caller must destroy. The limit of 100 000 leaves
// ample room for the 10 000 started particles and for the one particle each of the 1024 commands
// asks for.
ParticleSystem& NewBenchmarkSystem(Orvel::GameObject*& go)
{
    EnsureParticleClassesForBenchmarks();
    go = NewBenchmarkGameObject();
    ParticleSystem* system = static_cast<ParticleSystem*>(
        AddComponentUnchecked(*go, ClassTraits_ParticleSystem::kClassID, nullptr, nullptr));
    system->SetMaxNumParticles(100000);
    return *system;
}

void BM_StartModules(benchmark::State& state)
{
    Orvel::GameObject* go;
    ParticleSystem& system = NewBenchmarkSystem(go);
    system.GetShapeModule().enabled = true;
    ParticleSystemParticles& ps = system.GetParticles();
    ParticleSystemEmissionState emission;
    // Spaces the particles evenly over one emission step: 10 000 particles at 1/10000 of the step
    // each.
    emission.m_ParticleSpacing = 1.0f / kNewParticles;
    for (auto _ : state)
    {
        // Without this the store would grow by 10 000 particles an iteration until it met the
        // limit. Emptied, each iteration starts the same range from the first index.
        ps.array_resize(0);
        const size_t first = system.AddNewParticles(ps, kNewParticles);
        ParticleSystem::StartModules(system, system.GetReadOnlyState(), system.GetState(), emission,
                                     Vector3f(1.0f, 0.0f, 0.0f), Matrix4x4f::identity, ps, first, 0.02f, 1.0f,
                                     kNewParticles, 0.0f);
        benchmark::DoNotOptimize(ps.position.data());
    }
    state.SetItemsProcessed(state.iterations() * kNewParticles);
    DestroyObjectHighLevel(go, true);
}
BENCHMARK(BM_StartModules);

void BM_StartPlainFills(benchmark::State& state)
{
    std::vector<Vector3f> position(kNewParticles), velocity(kNewParticles), animated(kNewParticles);
    std::vector<float> age(kNewParticles), invLifetime(kNewParticles), size(kNewParticles), rotation(kNewParticles);
    std::vector<ColorRGBA32> color(kNewParticles);
    std::vector<uint32_t> seed(kNewParticles);
    // The generator state runs on across iterations, so each pass writes new seeds. Each seed
    // needs the one before it, and the unsigned arithmetic wraps by design.
    uint32_t next = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < kNewParticles; ++i)
        {
            // Time since birth within a 0.02 step. Particle 5000 gets 5000 / 10000 * 0.02 = 0.01,
            // hence position (-0.01, 0, 0.01) and an age of 1 percent.
            const float a = (float)i / kNewParticles * 0.02f;
            seed[i] = next = next * 1664525u + 1013904223u;
            velocity[i] = Vector3f(0.0f, 0.0f, 1.0f);
            animated[i] = Vector3f(0.0f, 0.0f, 0.0f);
            position[i] = Vector3f(-a, 0.0f, a);
            age[i] = a * 100.0f;
            invLifetime[i] = 1.0f;
            size[i] = 1.0f;
            rotation[i] = 1.0f;
            color[i] = ColorRGBA32(255, 255, 255, 255);
        }
        benchmark::DoNotOptimize(position.data());
        benchmark::DoNotOptimize(seed.data());
    }
    state.SetItemsProcessed(state.iterations() * kNewParticles);
}
BENCHMARK(BM_StartPlainFills);

// Builds one recorded emission of a single particle. Fields not named below stay zero through the
// empty initialiser, and the index only moves the position along x, so both benchmarks emit from
// identical commands.
SubEmitterEmitCommand DeathCommand(int index)
{
    SubEmitterEmitCommand command = {};
    command.position = Vector3f((float)index, 0.0f, 0.0f);
    command.velocity = Vector3f(0.0f, 1.0f, 0.0f);
    command.subEmitterType = kParticleSystemSubTypeDeath;
    command.emitCount = 1;
    command.deltaTime = 0.0001f;
    command.time = 0.0001f;
    return command;
}

void BM_ReplaySubEmitterCommands(benchmark::State& state)
{
    Orvel::GameObject* sourceObject;
    Orvel::GameObject* targetObject;
    ParticleSystem& source = NewBenchmarkSystem(sourceObject);
    ParticleSystem& target = NewBenchmarkSystem(targetObject);
    // The replay reaches its target through the source's sub module: the commands carry the death
    // type, so the target goes into the death slot and the module has to be on.
    source.GetSubModule().enabled = true;
    source.GetSubModule().subEmitterDeath = &target;
    std::vector<SubEmitterEmitCommand> buffer(kCommands);
    for (int i = 0; i < kCommands; ++i)
        buffer[i] = DeathCommand(i);
    ParticleSystemState& sourceState = source.GetState();
    std::vector<SubEmitterEmitCommand> commands(kCommands);
    for (auto _ : state)
    {
        state.PauseTiming();
        // The replay works on a copy refreshed from buffer, so anything it changes in the commands
        // or their count is undone. Both vectors have the same size, so the assignment need not
        // reallocate, and the refresh is kept out of the measured time.
        commands = buffer;
        sourceState.subEmitterCommandBuffer = commands.data();
        sourceState.subEmitterCommandCapacity = kCommands;
        sourceState.subEmitterCommandCount = kCommands;
        target.GetParticles().array_resize(0);
        state.ResumeTiming();
        ParticleSystem::PlaybackSubEmitterCommandBuffer(source, sourceState, false);
        benchmark::DoNotOptimize(target.GetParticles().position.data());
    }
    // The buffer belongs to the local vector, not to the system. The state drops the pointer
    // before the source is destroyed, so the teardown cannot reach memory it does not own.
    sourceState.subEmitterCommandBuffer = nullptr;
    sourceState.subEmitterCommandCapacity = 0;
    state.SetItemsProcessed(state.iterations() * kCommands);
    // The source goes first because its sub module still points at the target.
    DestroyObjectHighLevel(sourceObject, true);
    DestroyObjectHighLevel(targetObject, true);
}
BENCHMARK(BM_ReplaySubEmitterCommands);

void BM_DirectSubEmitterEmits(benchmark::State& state)
{
    Orvel::GameObject* targetObject;
    ParticleSystem& target = NewBenchmarkSystem(targetObject);
    std::vector<SubEmitterEmitCommand> commands(kCommands);
    for (int i = 0; i < kCommands; ++i)
        commands[i] = DeathCommand(i);
    // No source system or command buffer takes part: the commands are read in place and not
    // changed, so only the target has to be emptied between iterations. The difference from the
    // replay is what the replay adds around the emissions.
    for (auto _ : state)
    {
        state.PauseTiming();
        target.GetParticles().array_resize(0);
        state.ResumeTiming();
        for (const SubEmitterEmitCommand& command : commands)
            ParticleSystem::Emit(target, command, kParticleSystemEMDirect);
        benchmark::DoNotOptimize(target.GetParticles().position.data());
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    DestroyObjectHighLevel(targetObject, true);
}
BENCHMARK(BM_DirectSubEmitterEmits);
}
