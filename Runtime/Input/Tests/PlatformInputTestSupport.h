/*
 * Replaces the process-wide services behind the input layer with objects the test controls, and
 * puts the former ones back afterwards. A test adds devices to kit, calls StartInput, queues
 * values and runs Frame or single readers before it checks input. The scan thread works beside the
 * test and reports a finished list through gInputForceReset, which the next joystick read
 * consumes.
 */
#pragma once

// A fixture for the platform input layer: an input manager, a fake HID kit,
// fake Quartz events, a fake keyboard and a fixed screen geometry.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Platform/Carbon/TextInputSources.h"
#include "Platform/IOKitHID/Tests/FakeHIDKit.h"
#include "Platform/Quartz/CGEvent.h"
#include "Runtime/Input/HIDInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

// Tests write the fields and the input layer reads them through the interface; deltaCalls shows
// how often the mouse delta was fetched.
class FakeEventServices : public EventServices
{
public:
    CGPoint PointerLocation() override { return location; }
    void LastMouseDelta(int32_t& dx, int32_t& dy) override
    {
        ++deltaCalls;
        dx = deltaX;
        dy = deltaY;
    }
    CGEventFlags FlagsState(CGEventSourceStateID) override { return flags; }

    CGPoint location{0.0, 0.0};
    int32_t deltaX = 0;
    int32_t deltaY = 0;
    int deltaCalls = 0;
    CGEventFlags flags = 0;
};

// The provider is a plain function without a context argument, so the geometry sits in a static
// that both it and the tests can reach. It outlives each test, which is why SetUp resets it.
inline InputScreenGeometry& TestScreenGeometry()
{
    static InputScreenGeometry geometry;
    return geometry;
}

inline bool ProvideTestScreenGeometry(InputScreenGeometry& geometry)
{
    geometry = TestScreenGeometry();
    return true;
}

class PlatformInputTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        m_PreviousInput = GetManagerPtrFromContext(ManagerContext::kInputManager);
        input = static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic()));
        SetInputManagerPtr(input);
        HIDSetDeviceSource(&kit);
        m_PreviousEvents = SetEventServices(&events);
        m_PreviousKeyboard = SetKeyboardServices(&keyboard);
        TestScreenGeometry() = InputScreenGeometry();
        TestScreenGeometry().height = 300.0f;
        SetInputScreenGeometryProvider(ProvideTestScreenGeometry);
        ResetInputKeyTablesForTests();
    }

    void TearDown() override
    {
        // The shutdown comes first because it ends the scan thread, which works on kit; only then
        // can the device source be taken away.
        InputShutdown();
        CleanupMouseInputHandlers();
        ResetInputKeyTablesForTests();
        SetInputScreenGeometryProvider(nullptr);
        SetKeyboardServices(m_PreviousKeyboard);
        SetEventServices(m_PreviousEvents);
        HIDSetDeviceSource(nullptr);
        gInputForceReset = false;
        SetManagerPtrInContext(ManagerContext::kInputManager, m_PreviousInput);
        ObjectModelTest::TearDown();
    }

    /// Starts input and waits until the scan thread has built the list; the
    /// first joystick read then consumes its reset.
    void StartInput()
    {
        InputInit();
        WaitForRebuild();
        InputReadJoysticks();
    }

    void WaitForRebuild()
    {
        // The flag must be clear on entry, or an earlier rebuild would satisfy the wait. A failed
        // ASSERT leaves only this function, so the caller carries on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!gInputForceReset.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(gInputForceReset.load()) << "the scan thread never built the device list";
    }

    // The keyboard is not read here; tests that need it call InputReadKeyboardState themselves.
    void Frame()
    {
        InputReadMouseState();
        InputReadJoysticks();
        input->InputEndFrame();
    }

    bool Key(int code) const { return input->GetKey(code); }

    FakeHIDKit kit;
    FakeEventServices events;
    FakeKeyboardLayout keyboard;
    InputManager* input = nullptr;

private:
    Object* m_PreviousInput = nullptr;
    EventServices* m_PreviousEvents = nullptr;
    KeyboardServices* m_PreviousKeyboard = nullptr;
};
