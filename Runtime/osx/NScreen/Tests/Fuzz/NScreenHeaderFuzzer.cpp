// Fuzz entry of the remote screen's header: the input bytes become the header
// a host wrote (368 bytes, the mutex bytes left to the test host), and the
// bridge runs two frames over it. Properties: no crash or hang; no write
// outside the region; the key event count, reset request and button event end
// in the states the bridge leaves them in.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/osx/NScreen/NScreenBridge.h"

namespace
{
// Reports a valid state and fills each capture with one fixed byte, so the bridge's copy path runs
// without a real back buffer.
class FuzzDevice : public RecordingGfxDevice
{
public:
    bool IsValidState() override { return true; }
    bool CaptureScreenshot(int, int, int width, int height, uint8_t* rgba32) override
    {
        // Widening before the multiplication keeps the byte count out of int arithmetic.
        std::memset(rgba32, 0x5a, (size_t)width * height * 4);
        return true;
    }
};

struct Fixture
{
    std::unique_ptr<NScreenSharedMem> host;
    NScreenBridge* bridge = nullptr;
    InputManager* input = nullptr;
    FuzzDevice device;
};

// Builds the managers, the device, the host region and the bridge on the first call and hands the
// same set to each later input. Nothing in it is rebuilt between inputs, so the entry point has to
// undo what one input leaves behind.
Fixture& GetFixture()
{
    static Fixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    fixture = new Fixture();
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    fixture->input = static_cast<InputManager*>(Object::Produce(13, 0, kMemBaseObject, kCreateObjectDefault));
    fixture->input->Reset();
    SetInputManagerPtr(fixture->input);
    InitScreenManager();
    GetHeadlessScreenManagerPtr()->SetSize(320, 240);
    fixture->device.MakeBackBuffers();
    SetGfxDevice(&fixture->device);
    // Gives ids from 900000 to 999998, so fuzzers running side by side normally use different
    // regions.
    const int clientId = 900000 + (int)(getpid() % 99999);
    fixture->host.reset(new NScreenSharedMem(NScreenBridge::kPixelAreaSize, true, NScreenRegionName(clientId)));
    // The host comes first: the bridge's InitClient refuses a region that nobody has sized.
    if (!fixture->host->Init())
        std::abort();
    // The owner removes the region at exit; a crash leaves it for the system.
    std::atexit([] { fixture->host.reset(); });
    fixture->bridge = static_cast<NScreenBridge*>(
        Object::Produce(NScreenBridge::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (!fixture->bridge->InitClient(clientId))
        std::abort();
    return *fixture;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    NScreenHeader* header = fixture.host->GetHeader();
    // Clearing stops at the mutex, which must stay initialised. A 10-byte input therefore sets
    // width, height and half of unused0, and the other fields up to the mutex are 0.
    std::memset(header, 0, NScreenSharedMem::kMutexOffset);
    std::memcpy(header, data, size < (size_t)NScreenSharedMem::kMutexOffset ? size : (size_t)NScreenSharedMem::kMutexOffset);
    // The previous input may have asked for another view size, so each one starts from 320 x 240
    // again.
    GetHeadlessScreenManagerPtr()->SetSize(320, 240);
    // The first frame may be spent on a size change, which leaves the copy to the second.
    for (int frame = 0; frame < 2; ++frame)
    {
        // Read before Update, which clears the request.
        const bool reset = header->resetRequest != 0;
        fixture.bridge->Update();
        if (header->keyEventCount != 0 || header->resetRequest != 0 || (reset && header->mouseButtonEvent != 2))
            std::abort();
        fixture.input->InputEndFrame();
    }
    // Queued events and key states would otherwise carry over into the next input and make a
    // failure depend on the order of inputs.
    GetGUIEventManager().ClearEvents();
    fixture.input->ResetInputAxes();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    struct Seed
    {
        const char* name;
        NScreenHeader header;
    };
    NScreenHeader frame = {};
    frame.width = 320;
    frame.height = 240;
    frame.mouseButtonEvent = 2;
    NScreenHeader resize = frame;
    resize.width = 800;
    resize.height = 600;
    NScreenHeader keys = frame;
    // Entries 0 and 1 press and release the same key within a single frame.
    keys.keyEventCount = 3;
    keys.keyCodes[0] = 97;
    keys.keyEventTypes[0] = 4;
    keys.keyCodes[1] = 97;
    keys.keyEventTypes[1] = 5;
    keys.keyCodes[2] = 600;
    keys.keyEventTypes[2] = 4;
    NScreenHeader mouse = frame;
    mouse.mouseButton = 1;
    mouse.mouseButtonEvent = 0;
    mouse.mouseX = 10;
    mouse.mouseY = 20;
    NScreenHeader reset = mouse;
    reset.resetRequest = 1;
    // The product of these sizes does not fit in 32 bits, and the count is negative.
    NScreenHeader hostile = frame;
    hostile.width = 0x7fffffff;
    hostile.height = 0x7fffffff;
    hostile.keyEventCount = -7;
    hostile.mouseButton = 0x7fffffff;
    hostile.mouseButtonEvent = 0;
    const Seed seeds[] = {{"frame", frame}, {"resize", resize}, {"keys", keys},
                          {"mouse", mouse}, {"reset", reset}, {"hostile", hostile}};
    // Just the first 296 bytes are written, as many as the entry point copies from an input.
    for (const Seed& seed : seeds)
        FuzzEntrySupport::WriteSeed(folder, seed.name, &seed.header, NScreenSharedMem::kMutexOffset);
}
