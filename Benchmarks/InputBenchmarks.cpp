/*
 * Times axis, button and key queries on an input manager, with a hash map lookup by name as the
 * yardstick. Each benchmark gets its own manager from NewInputManager, which sets up the object
 * model before producing the object. The queries run in the timed loop and the manager is
 * destroyed after it.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
/// An input manager with the 18 default axes, the space bar held.
InputManager* NewInputManager()
{
    EnsureObjectModelForBenchmarks();
    InputManager* input = static_cast<InputManager*>(
        Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    input->SetKeyState(32, true);
    return input;
}

void BM_InputGetAxisHorizontal(benchmark::State& state)
{
    InputManager* input = NewInputManager();
    // Built outside the loop so that constructing the string is not timed.
    const std::string name = "Horizontal";
    for (auto _ : state)
        benchmark::DoNotOptimize(input->GetAxis(name));
    DestroySingleObject(input);
}
BENCHMARK(BM_InputGetAxisHorizontal);

void BM_InputGetButtonFire1(benchmark::State& state)
{
    InputManager* input = NewInputManager();
    const std::string name = "Fire1";
    for (auto _ : state)
        benchmark::DoNotOptimize(input->GetButton(name));
    DestroySingleObject(input);
}
BENCHMARK(BM_InputGetButtonFire1);

/// The baseline: a name looked up in a hash map of the 18 axis names.
void BM_InputUnorderedMapLookup(benchmark::State& state)
{
    InputManager* input = NewInputManager();
    std::unordered_map<std::string, int> byName;
    // emplace keeps the first index when a name repeats.
    for (size_t i = 0; i < input->m_Axes.size(); ++i)
        byName.emplace(input->m_Axes[i].GetName(), (int)i);
    const std::string name = "Horizontal";
    // The iterator is dereferenced directly, so the name must be among the axes.
    for (auto _ : state)
        benchmark::DoNotOptimize(byName.find(name)->second);
    DestroySingleObject(input);
}
BENCHMARK(BM_InputUnorderedMapLookup);

void BM_InputGetKey(benchmark::State& state)
{
    InputManager* input = NewInputManager();
    int code = 32;
    for (auto _ : state)
    {
        // Makes the compiler treat the code as unknown, so it cannot specialise the query for 32.
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(input->GetKey(code));
    }
    DestroySingleObject(input);
}
BENCHMARK(BM_InputGetKey);
}
