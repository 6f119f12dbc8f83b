// One frame of a stereo camera over 500 renderers through the split VR device
// on the GL core device over Mesa's software rasteriser (one shared cull, both
// eyes rendered into the device's eye textures, both composed into the back
// buffer) against culling and rendering the same camera twice in mono into
// two textures of the eye textures' size ("two mono renders").

#include <benchmark/benchmark.h>

#include "Benchmarks/VRBenchScene.h"
#include "Runtime/VR/VRDevices.h"

namespace
{
void BM_VRSplitStereoFrame(benchmark::State& state)
{
    VRBenchScene scene;
    if (!scene.ready)
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    VRDeviceSplit split;
    scene.DeviceFrame(split);
    scene.Finish();
    for (auto _ : state)
    {
        scene.DeviceFrame(split);
        scene.Finish();
    }
}
BENCHMARK(BM_VRSplitStereoFrame)->Unit(benchmark::kMillisecond);

void BM_VRSplitTwoMonoRenders(benchmark::State& state)
{
    BenchmarkTwoMonoRenders(state, kVRBenchWindowSize, kVRBenchWindowSize);
}
BENCHMARK(BM_VRSplitTwoMonoRenders)->Unit(benchmark::kMillisecond);
}
