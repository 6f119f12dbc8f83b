// One frame of a stereo camera over 500 renderers through the headset device
// on our stand-in runtime, on the GL core device over Mesa's software
// rasteriser (the runtime's frame calls, both eyes rendered into the eye
// textures of the current buffer, the device-view blit of the left eye into
// the back buffer and the frame's fence) against culling and rendering the
// same camera twice in mono into two textures of the eye textures' size
// ("two mono renders").

#include <benchmark/benchmark.h>

#include "Benchmarks/VRBenchScene.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/DynamicLibrary.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/VR/VRDeviceOculus.h"

namespace
{
const int kOculusBenchEyeWidth = 640;
const int kOculusBenchEyeHeight = 480;

void* LoadBenchStandIn(const char*)
{
    return LoadDynamicLibrary(ORVEL_OVRPLUGIN_PATH);
}

void BM_VROculusStereoFrame(benchmark::State& state)
{
    VRBenchScene scene;
    if (!scene.ready)
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    SetVRPluginLoader(&LoadBenchStandIn);
    void* library = LoadDynamicLibrary(ORVEL_OVRPLUGIN_PATH);
    auto setPresent = library != nullptr
                          ? reinterpret_cast<void (*)(int)>(LookupSymbol(library, "ovrpstandin_SetPresent"))
                          : nullptr;
    if (setPresent == nullptr)
    {
        state.SkipWithError("no stand-in runtime");
        return;
    }
    setPresent(1);
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    VRDeviceOculus* oculus = static_cast<VRDeviceOculus*>(CreateOculusVRDevice());
    SetIVRDevice(oculus);
    if (oculus->Initialize())
        oculus->EnterPlayMode();
    SetIVRDevice(nullptr);
    if (!oculus->GetActive() || oculus->GetEyeTextureCount() == 0)
        state.SkipWithError("the headset device did not start");
    else
    {
        scene.DeviceFrame(*oculus);
        scene.Finish();
        for (auto _ : state)
        {
            scene.DeviceFrame(*oculus);
            scene.Finish();
        }
    }
    SetIVRDevice(oculus);
    oculus->ExitPlayMode();
    SetIVRDevice(nullptr);
    ORVEL_DELETE(oculus, kMemVR);
    s_OVRPlugin = OVRPlugin();
    SetVRPluginLoader(nullptr);
    SetIsWorldPlaying(wasPlaying);
}
BENCHMARK(BM_VROculusStereoFrame)->Unit(benchmark::kMillisecond);

void BM_VROculusTwoMonoRenders(benchmark::State& state)
{
    BenchmarkTwoMonoRenders(state, kOculusBenchEyeWidth, kOculusBenchEyeHeight);
}
BENCHMARK(BM_VROculusTwoMonoRenders)->Unit(benchmark::kMillisecond);
}
