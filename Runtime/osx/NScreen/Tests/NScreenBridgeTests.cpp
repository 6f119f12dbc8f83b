/*
 * Runs the bridge against a real shared-memory region while the test itself plays the host. SetUp
 * installs the managers, a 1024 x 768 headless screen and a counting capture device, then creates
 * an owned region under a fresh client id. A typical test attaches with InitClient, writes header
 * fields, calls Update and checks the screen size, the pixels, the input manager or the GUI queue.
 * InputEndFrame has to close each simulated frame, because key-down and key-up states last for one
 * frame. TearDown detaches the bridge before the region goes and puts the earlier managers back.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/osx/NScreen/NScreenBridge.h"

namespace
{
/// Captures fill the area with one colour whose alpha is 0, so the bridge's
/// alpha fix shows.
class CaptureDevice : public RecordingGfxDevice
{
public:
    bool IsValidState() override { return true; }
    bool CaptureScreenshot(int, int, int width, int height, uint8_t* rgba32) override
    {
        ++captures;
        for (int i = 0; i < width * height; ++i)
        {
            rgba32[i * 4 + 0] = 10;
            rgba32[i * 4 + 1] = 20;
            rgba32[i * 4 + 2] = 30;
            rgba32[i * 4 + 3] = 0;
        }
        return true;
    }
    // Lets a test tell a frame that was copied from one that was skipped.
    int captures = 0;
};

// Process 12345 gets 1234501, then 1234502 and so on, so test processes running at the same time
// keep to different regions for their first 99 ids.
int UniqueClientId()
{
    static int counter = 0;
    return (int)(getpid() % 100000) * 100 + ++counter;
}

class NScreenBridgeTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // Kept so that TearDown can put back whatever managers were installed before this test.
        m_PreviousInput = GetManagerPtrFromContext(ManagerContext::kInputManager);
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        input = static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic()));
        input->Reset();
        SetInputManagerPtr(input);
        TimeManager* time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        // Noted before InitScreenManager, so that TearDown releases the screen manager only if
        // this fixture brought it into being.
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(1024, 768);
        device.MakeBackBuffers();
        SetGfxDevice(&device);
        GetGUIEventManager().ClearEvents();
        // The last sent button states outlive a test; a press left over from an earlier one would
        // change which events come next.
        ResetSentGUIButtonStates();

        clientId = UniqueClientId();
        // Created as owner, so Init sizes the region and sets up its mutex before a bridge tries
        // to attach.
        host.reset(new NScreenSharedMem(NScreenBridge::kPixelAreaSize, true, NScreenRegionName(clientId)));
        ASSERT_TRUE(host->Init());
        // Clearing further than the mutex offset would wipe the mutex that Init has just set up.
        std::memset(host->GetHeader(), 0, NScreenSharedMem::kMutexOffset);
        header = host->GetHeader();
        // The cleared value 0 would mean that button 0 goes down; 2 stands for no change.
        header->mouseButtonEvent = 2;
        bridge = static_cast<NScreenBridge*>(Produce(NScreenBridge::GetClassIDStatic()));
    }
    void TearDown() override
    {
        // Detaching comes before the host destroys the mutex and unlinks the region.
        bridge->Shutdown();
        host.reset(); // the owner removes the region
        // The device is a member of this fixture, so the global pointer must not outlive it.
        SetGfxDevice(nullptr);
        if (m_OwnScreen)
            ReleaseScreenManager();
        GetGUIEventManager().ClearEvents();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_PreviousInput);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        ObjectModelTest::TearDown();
    }

    /// One player frame: the bridge's exchange, then the input manager's end of frame.
    void Frame()
    {
        bridge->Update();
        input->InputEndFrame();
    }
    // Empties the GUI queue in order, so two calls in one test return separate batches of events.
    std::vector<InputEvent> TakeEvents()
    {
        std::vector<InputEvent> events;
        InputEvent event;
        while (GetGUIEventManager().PopEvent(event))
            events.push_back(event);
        return events;
    }

    CaptureDevice device;
    InputManager* input = nullptr;
    NScreenBridge* bridge = nullptr;
    std::unique_ptr<NScreenSharedMem> host;
    NScreenHeader* header = nullptr;
    int clientId = 0;

private:
    Object* m_PreviousInput = nullptr;
    Object* m_PreviousTime = nullptr;
    bool m_OwnScreen = false;
};

// The first Update finds 1024 x 768 where the host wants 800 x 600 and only changes the size; the
// second finds them equal and copies.
TEST_F(NScreenBridgeTest, TheHostsViewSizeIsRequestedThenItsFramesCopiedWithOpaqueAlpha)
{
    ASSERT_TRUE(bridge->InitClient(clientId));
    EXPECT_EQ(clientId, bridge->GetClientId());
    header->width = 800;
    header->height = 600;
    // The frame takes 800 x 600 x 4 = 1920000 bytes. The 8 bytes after it are cleared too, so that
    // a write past its end would show.
    std::memset(host->GetPixels(), 0, 800 * 600 * 4 + 8);

    Frame();
    EXPECT_EQ(800, GetScreenManager().GetWidth());
    EXPECT_EQ(600, GetScreenManager().GetHeight());
    EXPECT_FALSE(GetScreenManager().IsFullScreen());
    EXPECT_EQ(0, device.captures) << "no copy in the frame that changes the size";

    Frame();
    EXPECT_EQ(1, device.captures);
    const uint8_t* pixels = host->GetPixels();
    int opaque = 0;
    // The device delivers alpha 0, so a 255 here can only come from the bridge, and the red value
    // 10 shows that the colours came through.
    for (int i = 0; i < 800 * 600; ++i)
        opaque += pixels[i * 4 + 3] == 255 && pixels[i * 4] == 10 ? 1 : 0;
    EXPECT_EQ(480000, opaque);
    EXPECT_EQ(0, pixels[800 * 600 * 4]) << "nothing written past the frame";
}

// A zero or negative side leaves the screen as it is, while a positive size is requested even if
// its frame will not fit the pixel area.
TEST_F(NScreenBridgeTest, HeaderSizesThatCannotBeTakenAreIgnored)
{
    ASSERT_TRUE(bridge->InitClient(clientId));
    struct Case
    {
        int width, height;
        bool requested;
    };
    for (const Case& c : {Case{0, 600, false}, Case{-5, 10, false}, Case{1920, 1080, true}})
    {
        // Put back for each case, so that a size taken by an earlier case cannot hide a wrong
        // result.
        GetHeadlessScreenManagerPtr()->SetSize(1024, 768);
        header->width = c.width;
        header->height = c.height;
        Frame();
        EXPECT_EQ(c.requested ? c.width : 1024, GetScreenManager().GetWidth()) << c.width;
    }
    // 1920 x 1080 is larger than the pixel area: the frame is not copied.
    Frame();
    // That frame would need 8294400 bytes, and the area holds 1280 x 720 x 4 = 3686400.
    EXPECT_EQ(0, device.captures);
}

// The host leaves its button event at 0 for three frames, as it would for a held button, and the
// bridge must turn that into a single press.
TEST_F(NScreenBridgeTest, AHeldButtonGoesDownOnceAndUpOnceWithTheGUIEvents)
{
    ASSERT_TRUE(bridge->InitClient(clientId));
    header->width = 1024;
    header->height = 768;
    header->mouseButton = 1;
    header->mouseButtonEvent = 0;
    int downs = 0, ups = 0;
    std::vector<InputEvent> events;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Update is called directly instead of through Frame, because GetKeyDown has to be read
        // before InputEndFrame ends the frame. Key 324 is button 1.
        bridge->Update();
        downs += input->GetKeyDown(324) ? 1 : 0;
        for (const InputEvent& e : TakeEvents())
            events.push_back(e);
        input->InputEndFrame();
    }
    header->mouseButtonEvent = 1;
    bridge->Update();
    ups += input->GetKeyUp(324) ? 1 : 0;
    for (const InputEvent& e : TakeEvents())
        events.push_back(e);
    input->InputEndFrame();

    EXPECT_EQ(1, downs);
    EXPECT_EQ(1, ups);
    // The mouse stays at (0, 0), where the bridge starts, so no move event is mixed in. The
    // release produces two events: one for the button and a second at FLT_MAX, a position no real
    // pointer has.
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(InputEvent::kMouseDown, (int)events[0].type);
    EXPECT_EQ(1, events[0].button);
    EXPECT_EQ(InputEvent::kMouseUp, (int)events[1].type);
    EXPECT_EQ(1, events[1].button);
    EXPECT_EQ(InputEvent::kMouseUp, (int)events[2].type);
    EXPECT_EQ(FLT_MAX, events[2].mousePosition.x);
    EXPECT_EQ(FLT_MAX, events[2].mousePosition.y);
}

// The header's width and height stay 0 here, which the bridge ignores, so the screen keeps its
// height of 768 for the flip.
TEST_F(NScreenBridgeTest, MovingWithButtonZeroHeldDragsAndPositionsAreFlipped)
{
    ASSERT_TRUE(bridge->InitClient(clientId));
    header->mouseButton = 0;
    header->mouseButtonEvent = 0;
    header->mouseX = 100;
    header->mouseY = 68;
    bridge->Update();
    std::vector<InputEvent> first = TakeEvents();
    input->InputEndFrame();
    header->mouseX = 110;
    header->mouseY = 70;
    bridge->Update();
    std::vector<InputEvent> second = TakeEvents();

    // The input manager keeps the host's own coordinates, unflipped, and its deltas are plain
    // differences: 110 - 100 = 10 and 70 - 68 = 2.
    EXPECT_EQ(Vector2f(110, 70), input->GetMousePosition());
    EXPECT_EQ(10.0f, input->GetMouseDelta(0));
    EXPECT_EQ(2.0f, input->GetMouseDelta(1));
    ASSERT_EQ(2u, first.size()) << "a move from (0, 0), then the button going down";
    EXPECT_EQ(InputEvent::kMouseMove, (int)first[0].type);
    EXPECT_EQ(InputEvent::kMouseDown, (int)first[1].type);
    EXPECT_EQ(700.0f, first[1].mousePosition.y) << "768 - 68: top-left origin";
    ASSERT_EQ(1u, second.size());
    // The same kind of movement was a move in the first frame; it becomes a drag because the
    // button is now held.
    EXPECT_EQ(InputEvent::kMouseDrag, (int)second[0].type);
    EXPECT_EQ(0, second[0].button);
    EXPECT_EQ(Vector2f(10, 2), second[0].delta);
    EXPECT_EQ(1.0f, second[0].pressure);
    EXPECT_EQ(1, second[0].clickCount);
}

// Checks a press and release that arrive in one frame, then batches with a bad count, code or
// type, which must be dropped without stopping the exchange.
TEST_F(NScreenBridgeTest, KeyEventsAreTakenAndCountsAndCodesChecked)
{
    ASSERT_TRUE(bridge->InitClient(clientId));
    header->keyEventCount = 2;
    header->keyCodes[0] = 97;
    header->keyEventTypes[0] = 4;
    header->keyCodes[1] = 97;
    header->keyEventTypes[1] = 5;
    bridge->Update();
    EXPECT_TRUE(input->GetKeyDown(97));
    EXPECT_TRUE(input->GetKeyUp(97));
    EXPECT_FALSE(input->GetKey(97) && !input->GetKeyDown(97));
    // The bridge sets the count back to 0 once it has taken the batch, so the same keys are not
    // read again in the next frame.
    EXPECT_EQ(0, header->keyEventCount);
    input->InputEndFrame();

    // Counts beyond the arrays, codes outside the key space and unknown types.
    struct Case
    {
        int count, code, type;
        bool pressed;
    };
    // A count of 40 is cut to the 32 entries that exist, so key 98 is still pressed; a count of -3
    // reads none. The other cases have a usable count and fail on the code or on the type.
    for (const Case& c : {Case{40, 98, 4, true}, Case{-3, 99, 4, false}, Case{1, 570, 4, false},
                          Case{1, 0, 4, false}, Case{1, 100, 7, false}, Case{1, -1, 4, false}})
    {
        header->keyEventCount = c.count;
        // All 32 entries carry the case's values, so the result does not depend on which of them
        // the bridge reads.
        for (int i = 0; i < NScreenHeader::kMaxKeyEvents; ++i)
        {
            header->keyCodes[i] = c.code;
            header->keyEventTypes[i] = c.type;
        }
        bridge->Update();
        // Codes outside the key space are not passed to GetKey; for those only the cleared count
        // is checked.
        if (c.code > 0 && c.code < kKeyCodeCount)
        {
            EXPECT_EQ(c.pressed, input->GetKey(c.code)) << c.count << " " << c.code;
        }
        EXPECT_EQ(0, header->keyEventCount);
        input->InputEndFrame();
    }
    // A button whose key code falls outside the key space.
    header->mouseButton = 300;
    // Button 1 is key 324, so counting on to button 300 would give 623.
    header->mouseButtonEvent = 0;
    bridge->Update();
    EXPECT_FALSE(input->GetAnyKeyThisFrame());
}

// The axes are emptied, a key is held and the button event is set to 0 beforehand, so each effect
// of the reset shows as a change.
TEST_F(NScreenBridgeTest, AResetRequestResetsInputAndTheHeader)
{
    ASSERT_TRUE(bridge->InitClient(clientId));
    input->m_Axes.clear();
    input->SetKeyState(97, true);
    header->mouseButtonEvent = 0;
    header->keyEventCount = 0;
    header->resetRequest = 1;
    bridge->Update();
    EXPECT_FALSE(input->m_Axes.empty()) << "the default axes are back";
    EXPECT_FALSE(input->GetKey(97));
    EXPECT_EQ(2, header->mouseButtonEvent);
    EXPECT_EQ(0, header->resetRequest);
    EXPECT_EQ(0, header->keyEventCount);
}

// Attaching opens the region with create-if-absent, finds its size too small and gives up, which
// must leave the client id at -1 and make Update and repeated Shutdown calls harmless.
TEST_F(NScreenBridgeTest, ARegionNoHostSizedLeavesTheBridgeInactive)
{
    NScreenBridge* other = static_cast<NScreenBridge*>(Produce(NScreenBridge::GetClassIDStatic()));
    const int unknown = UniqueClientId();
    EXPECT_FALSE(other->InitClient(unknown));
    EXPECT_EQ(-1, other->GetClientId());
    other->Update(); // touches nothing
    other->Shutdown();
    other->Shutdown();
    // Create-if-absent left an empty object behind, as the host side expects.
    const std::string name = "/" + NScreenRegionName(unknown);
    // A result of 0 proves that the empty object existed, and removes it so that the test leaves
    // nothing behind.
    EXPECT_EQ(0, shm_unlink(name.c_str()));
}

// Detaching belongs to the client's side alone: neither Shutdown nor a later Update may touch the
// shared bytes.
TEST_F(NScreenBridgeTest, QuittingLeavesTheRegionAndItsBytes)
{
    ASSERT_TRUE(bridge->InitClient(clientId));
    header->width = 1024;
    header->height = 768;
    bridge->Update();
    // Takes the 368 header bytes and the first 64 pixel bytes, 432 in all, through the host's own
    // mapping, which stays valid after the bridge unmaps its view.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(header), reinterpret_cast<uint8_t*>(header) + 368 + 64);
    bridge->Shutdown();
    bridge->Update();
    EXPECT_EQ(-1, bridge->GetClientId());
    std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(header), reinterpret_cast<uint8_t*>(header) + 368 + 64);
    EXPECT_EQ(before, after);
    // The region still exists: a second client can attach.
    NScreenSharedMem again(NScreenBridge::kPixelAreaSize, false, NScreenRegionName(clientId));
    // This object is not the owner, so its destructor closes its view and leaves the name to the
    // host.
    EXPECT_TRUE(again.Init());
}

// Without the option no bridge and no frame callback may appear; with it, the callback drives a
// frame and the quit event detaches the bridge.
TEST_F(NScreenBridgeTest, TheModuleStartsOnlyWithTheOption)
{
    PlayerLoopCallbacks saved = gPlayerLoopCallbacks;
    // Set to null so that a callback found later must have been installed by the module.
    gPlayerLoopCallbacks.NScreenUpdate = nullptr;
    {
        const char* argv[] = {"player", "-batchmode"};
        SetupArgv(2, argv);
        InitializeModule_NScreen();
        EXPECT_EQ(nullptr, g_NScreenBridge);
        EXPECT_EQ(nullptr, gPlayerLoopCallbacks.NScreenUpdate);
    }
    {
        const std::string id = std::to_string(clientId);
        const char* argv[] = {"player", "-nscreenid", id.c_str()};
        SetupArgv(3, argv);
        InitializeModule_NScreen();
        ASSERT_NE(nullptr, g_NScreenBridge);
        EXPECT_EQ(clientId, g_NScreenBridge->GetClientId());
        ASSERT_NE(nullptr, gPlayerLoopCallbacks.NScreenUpdate);
        // Matching the current screen size lets the very first frame be copied instead of being
        // spent on a size change.
        header->width = 1024;
        header->height = 768;
        gPlayerLoopCallbacks.NScreenUpdate();
        EXPECT_EQ(1, device.captures);
        // Quitting only detaches: the bridge object still exists with id -1 until
        // CleanupModule_NScreen removes it.
        GlobalCallbacks::Get().playerQuit.Invoke();
        EXPECT_EQ(-1, g_NScreenBridge->GetClientId());
        CleanupModule_NScreen();
        EXPECT_EQ(nullptr, g_NScreenBridge);
    }
    // The quit list is global, so entries added during this test must not reach later ones.
    GlobalCallbacks::Get().playerQuit.Clear();
    const char* none[] = {"player"};
    SetupArgv(1, none);
    gPlayerLoopCallbacks = saved;
}
} // namespace
