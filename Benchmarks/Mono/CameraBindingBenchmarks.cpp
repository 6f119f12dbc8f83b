/*
 * Times two script loops, one that converts points through a camera and one that calls an empty
 * native function, so the gap between them is the cost of the conversion beyond the bare
 * transition. main builds the whole world once, before the benchmarks run: the script runtime, the
 * screen, a recording graphics device, the settings objects and a game object with a camera. It
 * leaves the camera's managed wrapper in gCamera, which the conversion benchmark passes to its
 * loop, so that must be set first. Lookup and argument setup stay outside the timed loops.
 */
#include <benchmark/benchmark.h>

#include <cstdio>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"

// A camera conversion called from C# against an empty internal call, each
// in a managed loop of 1,000 calls (the items are single calls).
namespace
{
const int kCallsPerLoop = 1000;
MonoObject* gCamera = nullptr;

void TestProbe_CUSTOM_Empty() {}

// The parameter count is part of the lookup: 2 for the loop that takes a camera and a count, 1 for
// the loop that takes only a count.
MonoMethod* CallsMethod(const char* name, int parameters)
{
    return mono_class_get_method_from_name(TestClass("CameraLightCalls", "Calls"), name, parameters);
}

void CameraWorldToScreenPoint(benchmark::State& state)
{
    MonoMethod* loop = CallsMethod("WorldToScreenMany", 2);
    int count = kCallsPerLoop;
    void* arguments[] = {gCamera, &count};
    for (auto _ : state)
        mono_runtime_invoke(loop, nullptr, arguments, nullptr);
    // One iteration is 1,000 calls, so 50 iterations count as 50,000 items.
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(CameraWorldToScreenPoint);

void EmptyInternalCall(benchmark::State& state)
{
    MonoMethod* loop = CallsMethod("EmptyCallMany", 1);
    int count = kCallsPerLoop;
    void* arguments[] = {&count};
    for (auto _ : state)
        mono_runtime_invoke(loop, nullptr, arguments, nullptr);
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(EmptyInternalCall);
}

int main(int argc, char** argv)
{
    if (!StartManagedTestRuntime())
    {
        fprintf(stderr, "the scripting runtime did not start\n");
        return 1;
    }
    scripting_add_internal_call("OrvelEngine.TestProbe::Empty", ORVEL_ICALL(TestProbe_CUSTOM_Empty));
    EnsureGameObjectModel();
    InitScreenManager();
    GetHeadlessScreenManagerPtr()->SetSize(1024, 768);
    // SetGfxDevice is given this object's address, so it is static and outlives the benchmark run.
    static RecordingGfxDevice device;
    device.MakeBackBuffers();
    SetGfxDevice(&device);
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    SetQualitySettingsPtr(quality);
    PlayerSettings* player = static_cast<PlayerSettings*>(
        Object::Produce(PlayerSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    player->Reset();
    // Changed after Reset, which could otherwise overwrite it, and before the settings are
    // published.
    player->usePlayerLog = false;
    SetPlayerSettingsPtr(player);

    Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
        Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName("Camera");
    // The object gets its transform before it is awakened and activated. The camera is then added
    // to an object that is already active.
    AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, nullptr, nullptr);
    go->AwakeFromLoad(kDefaultAwakeFromLoad);
    go->Activate();
    Object* camera = AddComponentUnchecked(*go, ClassTraits_Camera::kClassID, nullptr, nullptr);
    gCamera = Scripting::ScriptingWrapperFor(camera);
    if (gCamera == nullptr)
    {
        fprintf(stderr, "no camera\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
