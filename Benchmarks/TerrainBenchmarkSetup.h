#pragma once

// The start of the terrain benchmarks: the object model with the terrain
// module's classes, a headless 1024 x 768 screen and the given recording
// device with its back buffers as the graphics device.

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Terrain/TerrainData.h"

void RegisterModuleClasses_Terrain();

inline void SetUpTerrainBenchmark(RecordingGfxDevice& device)
{
    EnsureObjectModelForBenchmarks();
    EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_Terrain, TerrainData::GetClassIDStatic());
    if (GetScreenManagerPtr() == nullptr)
        InitScreenManager();
    GetHeadlessScreenManagerPtr()->SetSize(1024, 768);
    device.MakeBackBuffers();
    SetGfxDevice(&device);
}
