/*
 * Exercises the bookkeeping behind threaded rendering: a registry that moves client devices
 * between a reserved and a released state, a worker that follows a command into a second queue and
 * back, and two small checks on a bare client device and on the vertex declaration cache. The
 * registry is global and its release call depends on the calling thread, so the fixture empties it
 * around each test and a helper thread does the releasing. In the queue test the worker's own
 * thread does that release.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ReservedClientDevices.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"

namespace
{
// Joining before returning means the release has finished, so the caller can check the counts at
// once without a race.
void ReleaseOnAnotherThread(GfxDevice* device)
{
    std::thread([device] { ReleaseClientDevice(device); }).join();
}

struct RegistryTest : ::testing::Test
{
    void SetUp() override
    {
        // The tests compare exact counts, so nothing reserved or released earlier may remain.
        ReleaseThreadedDevices();
        threadingMode = GetGfxThreadingMode();
    }
    void TearDown() override
    {
        // The registry lets go of the devices first; the fixture then deletes them itself, as the
        // registry's release does not.
        ReleaseThreadedDevices();
        for (GfxDevice* device : made)
            ORVEL_DELETE(device, kMemGfxDevice);
        // Making a client device set the process's threading mode to the client's.
        SetGfxThreadingMode(threadingMode);
    }
    GfxDevice* Reserve()
    {
        GfxDevice* device = ReserveClientDevice();
        // A released device can come back as the same pointer. Recording it once keeps TearDown
        // from deleting it twice.
        if (std::find(made.begin(), made.end(), device) == made.end())
            made.push_back(device);
        return device;
    }
    std::vector<GfxDevice*> made;
    GfxThreadingMode threadingMode = kGfxThreadingModeDirect;
};
}

TEST_F(RegistryTest, ReleasedDevicesAreReusedAndOnlyReleasedOffTheMainThread)
{
    GfxDevice* first = Reserve();
    GfxDevice* second = Reserve();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(first, second);
    EXPECT_NE(nullptr, dynamic_cast<GfxDeviceClient*>(first));
    // Reserving alone attaches no worker to the client.
    EXPECT_EQ(nullptr, static_cast<GfxDeviceClient*>(first)->GetGfxDeviceWorker());

    ReleaseClientDevice(first); // the main thread releases nothing
    RecordingGfxDevice stranger;
    ReleaseOnAnotherThread(&stranger); // nor a device that was never reserved
    EXPECT_EQ(2, GetReservedClientDeviceCount());
    EXPECT_EQ(0, GetReleasedClientDeviceCount());

    // Released in the order second, first, so the two reservations below must return first, then
    // second.
    ReleaseOnAnotherThread(second);
    ReleaseOnAnotherThread(first);
    EXPECT_EQ(0, GetReservedClientDeviceCount());
    EXPECT_EQ(2, GetReleasedClientDeviceCount());
    EXPECT_EQ(first, Reserve()); // the last released comes back first
    EXPECT_EQ(second, Reserve());
    // Still two, because both later reservations returned pointers already recorded.
    EXPECT_EQ(2u, made.size());
}

TEST_F(RegistryTest, TheWorkerSwitchesToAReservedQueueAndReturnsToItsMainStream)
{
    GfxDevice* reserved = Reserve();
    ASSERT_NE(nullptr, reserved);
    RecordingGfxDevice device;
    ThreadedStreamBuffer main(ThreadedStreamBuffer::kModeThreaded, 64 * 1024);
    ThreadedStreamBuffer side(ThreadedStreamBuffer::kModeThreaded, 64 * 1024);
    GfxDeviceWorker worker(4, &main);
    worker.StartReplayThread(nullptr, &device);

    // Pads to 8 bytes before the pointer: a 4-byte command written at offset 0 leaves the writer
    // at 4, and the pointer then starts at 8. The worker has to skip the same padding when it
    // reads.
    auto pointer = [](ThreadedStreamBuffer& q, const void* value) {
        q.AlignWriter(8);
        q.WriteValueType(value);
    };
    // A null queue leaves the main stream current.
    main.WriteValueType<uint32_t>(kGfxCmd_SwitchQueue);
    pointer(main, nullptr);
    main.WriteValueType<uint32_t>(kGfxCmd_BeginFrame);
    main.WriteValueType<uint32_t>(kGfxCmd_SwitchQueue);
    pointer(main, &side);
    main.WriteValueType<uint32_t>(kGfxCmd_EndFrame); // read after the side queue returns
    main.WriteValueType<uint32_t>(kGfxCmd_FinishRendering);
    // Submitted before the side queue holds anything, so the worker may switch early and has to
    // wait there for data.
    main.WriteSubmitData();
    side.WriteValueType<uint32_t>(kGfxCmd_DisableScissor);
    side.WriteValueType<uint32_t>(kGfxCmd_ReturnFromQueue);
    // The return command carries the reserved device. The worker releases it off the main thread,
    // which is why the counts below become 0 and 1.
    pointer(side, reserved);
    side.WriteSubmitData();
    // The worker thread appends to device.calls, so the list is read only after this wait.
    worker.WaitForSignal();

    const std::vector<std::string> expected = { "BeginFrame", "DisableScissor", "EndFrame", "FinishRendering" };
    // Compares just the last four calls, so earlier ones don't matter: with six recorded, it
    // starts at index 2. The min keeps the iterator in range when fewer than four arrived.
    std::vector<std::string> seen(device.calls.end() - std::min(device.calls.size(), expected.size()),
                                  device.calls.end());
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(main.GetBuffer(), worker.GetCurrentStream()->GetBuffer());
    EXPECT_EQ(0, GetReservedClientDeviceCount());
    EXPECT_EQ(1, GetReleasedClientDeviceCount());

    // The worker uses local streams and a local device, so its thread is told to quit before they
    // go out of scope.
    main.WriteValueType<uint32_t>(kGfxCmd_Quit);
    main.WriteSubmitData();
    worker.WaitForSignal();
}

TEST(GfxDeviceClientLevel, WithoutARealDeviceTheLevelIsZero)
{
    GfxDeviceClient client(false, kGfxCreateNoWorker);
    EXPECT_EQ(0, client.GetDeviceLevel());
}

TEST(ThreadedVertexDeclarationCache, NewDeclarationsWaitForTheirRealOneAndNullFreesNothing)
{
    ThreadedVertexDeclarationCache cache;
    VertexChannelsInfo layout;
    // Gives every byte of the lookup key a defined value.
    std::memset(&layout, 0, sizeof(layout));
    ThreadedVertexDeclaration* declaration = cache.CreateVertexDeclaration(layout);
    ASSERT_NE(nullptr, declaration);
    EXPECT_EQ(nullptr, declaration->realDeclaration);
    EXPECT_FALSE(declaration->initialized);
    EXPECT_EQ(0u, cache.GetCount()); // made, not kept
    cache.DestroyVertexDeclaration(declaration);
    cache.DestroyVertexDeclaration(nullptr);
    // Unlike CreateVertexDeclaration, this lookup stores its result, so equal layouts share one
    // declaration and the count stays at 1.
    EXPECT_EQ(cache.GetVertexDecl(layout), cache.GetVertexDecl(layout));
    EXPECT_EQ(1u, cache.GetCount());
}
