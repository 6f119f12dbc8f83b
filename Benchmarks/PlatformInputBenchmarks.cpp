#include <benchmark/benchmark.h>

#include "Benchmarks/ObjectModelSetup.h"
#include "Platform/IOKitHID/Tests/FakeHIDKit.h"
#include "Runtime/Input/HIDInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
// Two mice and two game pads with 25 values each per frame (100 in all).
struct FourDevices
{
    FourDevices()
    {
        EnsureObjectModelForBenchmarks();
        input = static_cast<InputManager*>(
            Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetInputManagerPtr(input);
        for (uint32_t i = 0; i < 2; ++i)
        {
            HIDDeviceInfo mouse = FakeHIDKit::Device(kHIDUsage_GD_Mouse, 1 + i, "Mouse");
            mouse.elements = {FakeHIDKit::Button(1), FakeHIDKit::Axis(kHIDUsage_GD_X, -127, 127),
                              FakeHIDKit::Axis(kHIDUsage_GD_Y, -127, 127)};
            ids.push_back(kit.AddDevice(mouse));
            HIDDeviceInfo pad = FakeHIDKit::Device(kHIDUsage_GD_GamePad, 3 + i, "Pad");
            pad.elements = {FakeHIDKit::Button(1), FakeHIDKit::Button(2), FakeHIDKit::Hat(),
                            FakeHIDKit::Axis(0x30, 0, 255), FakeHIDKit::Axis(0x31, 0, 255)};
            ids.push_back(kit.AddDevice(pad));
        }
        HIDSetDeviceSource(&kit);
        RebuildHIDDeviceList(nullptr, nullptr);
        gInputForceReset = false;
    }
    ~FourDevices()
    {
        {
            Mutex::AutoLock lock(gHIDListMutex);
            gHIDDevices.clear();
        }
        HIDReleaseDeviceList();
        HIDSetDeviceSource(nullptr);
        SetInputManagerPtr(nullptr);
        DestroySingleObject(input);
    }
    // Axis values only: no button changes.
    void Queue(int frame)
    {
        for (int v = 0; v < 25; ++v)
        {
            kit.PushValue(ids[0], 1 + v % 2, (frame + v) % 7 - 3);
            kit.PushValue(ids[2], 1 + v % 2, (frame + v) % 5 - 2);
            kit.PushValue(ids[1], 3 + v % 2, (frame * 3 + v) % 256);
            kit.PushValue(ids[3], 3 + v % 2, (frame * 5 + v) % 256);
        }
    }

    FakeHIDKit kit;
    std::vector<int> ids;
    InputManager* input = nullptr;
};

void BM_InputReadMouseAndJoysticks(benchmark::State& state)
{
    FourDevices devices;
    int frame = 0;
    for (auto _ : state)
    {
        devices.Queue(frame++);
        InputReadMouseState();
        InputReadJoysticks();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_InputReadMouseAndJoysticks);

/// The baseline: the same queues drained by a plain loop with the same linear
/// element look-up, without the list lock and the per-kind dispatch.
void BM_InputDrainQueuesByHand(benchmark::State& state)
{
    FourDevices devices;
    int frame = 0;
    float sink = 0.0f;
    for (auto _ : state)
    {
        devices.Queue(frame++);
        for (tHIDDevice& device : gHIDDevices)
        {
            IOHIDValueRef value = nullptr;
            while (HIDGetEvent(device.device, &value))
            {
                tHIDElement* record = FindHIDElement(device, IOHIDValueGetElement(value));
                if (record != nullptr)
                    sink += static_cast<float>(IOHIDValueGetIntegerValue(value));
            }
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_InputDrainQueuesByHand);
}
