#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Player/Tests/RecordingPlayerServices.h"

// The end of a frame ends the dynamic geometry's frame too: the loop's own
// swap takes the frame that ends from DynamicVBO::NextFrame and hands its low
// 16 bits to the device's dynamic buffer, so handles of that frame expire.
TEST(PlayerLoopDynamicBuffer, AFrameEndsTheDynamicGeometrysFrameAndSwapsTheDevicesBuffer)
{
    RecordingPlayerServices::Install();
    gPlayerLoopCallbacks = PlayerLoopCallbacks();
    RecordingPlayerServices::Injected().SwapDynamicBuffers = PlayerServices::Defaults().SwapDynamicBuffers;
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    // A frame number past 16 bits, to see the cut.
    DynamicVBO::s_FrameIndex = 0x12345;
    const DynamicVBOChunkHandle handle = device.GetDynamicVBO().AllocateHandle();
    ASSERT_TRUE(device.GetDynamicVBO().IsHandleValid(handle));

    PlayerLoop(true, true);
    const RecordingDynamicVBO& vbo = static_cast<const RecordingDynamicVBO&>(device.GetDynamicVBO());
    EXPECT_EQ(vbo.swappedFrames, std::vector<uint32_t>({0x2345u}));
    EXPECT_EQ(DynamicVBO::s_FrameIndex, 0x12346u);
    EXPECT_EQ(DynamicVBO::s_CurrentChunkId.load(), 0u);
    EXPECT_FALSE(device.GetDynamicVBO().IsHandleValid(handle)) << "a handle of the frame that ended";

    SetGfxDevice(nullptr);
    RecordingPlayerServices::Uninstall();
    gPlayerLoopCallbacks = PlayerLoopCallbacks();
}
