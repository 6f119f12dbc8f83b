/*
 * Mirrors the player into a shared memory region and takes its input from there. Start-up creates
 * one bridge when the nscreenid argument is present and hooks it into the player loop and the quit
 * callback. Each update holds the region's lock while it copies the frame out or adopts the
 * requested resolution, then feeds mouse, keys and reset requests to the input manager.
 * SendGUIEvents turns that input state into queued mouse events by comparing it with the button
 * states last sent. Those states are file-wide, so all display indices share them.
 */
#include "Runtime/osx/NScreen/NScreenBridge.h"

#include <cfloat>
#include <string>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Strings/StringConversions.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"

// Set by InitializeModule_NScreen and cleared by CleanupModule_NScreen; the callbacks below test
// it because they can run after clean-up.
NScreenBridge* g_NScreenBridge = nullptr;

namespace
{
// The kButton values are read from mouseButtonEvent and the kEvent values from keyEventTypes in
// the shared header; the two sets are not interchangeable.
enum
{
    kButtonDown = 0,
    kButtonUp = 1,
    kButtonNoChange = 2,
    kEventKeyDown = 4,
    kEventKeyUp = 5,
    kHideAndDontSave = 61
};

// The button states as last queued, not as currently held; SimulateInputEvents sends a press or
// release only when they differ.
bool gSentButton0Down = false;
bool gSentButton1Down = false;

bool IsKeyCode(int code)
{
    // 0 is "none": no key to press.
    return code > 0 && code < kKeyCodeCount;
}

void UpdateBridge()
{
    if (g_NScreenBridge != nullptr)
        g_NScreenBridge->Update();
}

void ShutdownBridge()
{
    if (g_NScreenBridge != nullptr)
        g_NScreenBridge->Shutdown();
}
}

std::string NScreenRegionName(int clientId)
{
    return "OrvelRemoteGameNScreen" + std::to_string(clientId);
}

NScreenBridge::NScreenBridge(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode)
{
}

// Shutdown may already have run from the quit callback or the module clean-up; repeating it
// changes nothing.
NScreenBridge::~NScreenBridge()
{
    Shutdown();
}

// On failure the id returns to -1 and the region is released, so later updates return at once.
bool NScreenBridge::InitClient(int clientId)
{
    m_ClientId = clientId;
    m_SharedMem.reset(new NScreenSharedMem(kPixelAreaSize, false, NScreenRegionName(clientId)));
    if (m_SharedMem->Init())
        return true;
    Shutdown();
    return false;
}

void NScreenBridge::Update()
{
    if (m_ClientId < 0)
        return;
    UpdateClient();
}

void NScreenBridge::UpdateClient()
{
    if (m_SharedMem == nullptr || !m_SharedMem->IsMapped())
        return;
    ScreenManager* screen = GetScreenManagerPtr();
    const int width = screen != nullptr ? screen->GetWidth() : 0;
    const int height = screen != nullptr ? screen->GetHeight() : 0;
    NScreenSharedMem& region = *m_SharedMem;
    NScreenHeader& header = *region.GetHeader();
    // Held until the end of the function. There is no return in between, and a new one would have
    // to unlock first.
    region.Lock();

    // The frame, made opaque, into the shared pixels; or the view size the host asks for.
    if (header.width > 0 && header.height > 0)
    {
        // The frame is copied only when the sizes agree; after a resolution change the pixels are
        // left as they are until a later update finds them equal.
        if (header.width == width && header.height == height)
        {
            // Widened before multiplying, because a 32-bit product can overflow. A 1920 x 1080
            // frame takes 8294400 bytes, and one larger than the pixel area is not captured.
            const uint64_t bytes = (uint64_t)width * (uint64_t)height * 4;
            if (bytes <= region.GetPixelAreaSize() && IsGfxDevice() && GetGfxDevice().IsValidState())
            {
                uint8_t* pixels = region.GetPixels();
                GetGfxDevice().CaptureScreenshot(0, 0, width, height, pixels);
                // Starts at the fourth byte, the alpha of the first pixel, and steps one pixel at
                // a time.
                for (uint64_t i = 3; i < bytes; i += 4)
                    pixels[i] = 255;
            }
        }
        else if (screen != nullptr)
        {
            screen->SetResolutionImmediate(header.width, header.height, false, 0);
        }
    }

    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
    {
        // The mouse button; a held button is reported again each frame.
        const int button = header.mouseButton;
        // The upper bound keeps buttonCode below kKeyCodeCount, the limit IsKeyCode also sets for
        // keys.
        if (button >= 0 && button < kKeyCodeCount - kKeyMouseButton0)
        {
            const int buttonCode = kKeyMouseButton0 + button;
            if (header.mouseButtonEvent == kButtonUp)
                input->SetKeyState(buttonCode, false);
            else if (header.mouseButtonEvent == kButtonDown)
                input->SetKeyState(buttonCode, true);
        }

        // Key events.
        int count = header.keyEventCount;
        // The count comes from shared memory and indexes fixed arrays: -5 becomes 0, and anything
        // above kMaxKeyEvents is cut to it.
        count = count < 0 ? 0 : (count > NScreenHeader::kMaxKeyEvents ? NScreenHeader::kMaxKeyEvents : count);
        for (int i = 0; i < count; ++i)
        {
            const int code = header.keyCodes[i];
            if (!IsKeyCode(code))
                continue;
            if (header.keyEventTypes[i] == kEventKeyUp)
                input->SetKeyState(code, false);
            else if (header.keyEventTypes[i] == kEventKeyDown)
                input->SetKeyState(code, true);
        }
        // Marks the events as consumed while the lock is held; otherwise the next update would
        // apply them again.
        header.keyEventCount = 0;

        // The mouse position and its movement since the last frame.
        const float x = (float)header.mouseX;
        const float y = (float)header.mouseY;
        input->SetMousePosition(Vector2f(x, y));
        // Both differences need the old position, so it is replaced only afterwards.
        input->SetMouseDelta(0, x - m_PreviousMouseX);
        input->SetMouseDelta(1, y - m_PreviousMouseY);
        // SimulateInputEvents sums all four deltas, so a stale value here would count as movement.
        input->SetMouseDelta(2, 0.0f);
        input->SetMouseDelta(3, 0.0f);
        m_PreviousMouseX = x;
        m_PreviousMouseY = y;

        // A reset request.
        if (header.resetRequest != 0)
        {
            // Comes after the events above, so the reset also discards what this update just
            // applied. Setting the button event to no change keeps a held button from being
            // pressed again by the next update.
            input->ResetInputAxes();
            input->Reset();
            header.mouseButtonEvent = kButtonNoChange;
            header.keyEventCount = 0;
            header.resetRequest = 0;
        }

        // GUI events for the main display.
        SendGUIEvents(0);
    }
    region.Unlock();
}

void NScreenBridge::Shutdown()
{
    m_ClientId = -1;
    m_SharedMem.reset();
}

// Input positions count from the bottom and GUI positions from the top: with height 600, y 100
// becomes 500. The input manager must exist, which UpdateClient checks before it gets here.
void CaptureEventMousePosition(int displayIndex, InputEvent& event)
{
    event.Init(displayIndex);
    const InputManager& input = GetInputManager();
    ScreenManager* screen = GetScreenManagerPtr();
    const float height = screen != nullptr ? (float)screen->GetHeight() : 0.0f;
    event.mousePosition = Vector2f(input.GetMousePosition().x, height - input.GetMousePosition().y);
    event.delta = Vector2f(input.GetMouseDelta(0), input.GetMouseDelta(1));
    event.pressure = 1.0f;
    event.clickCount = 1;
}

void GenerateAndSendInputDownUpEvent(int displayIndex, int mouseButton, bool down)
{
    InputEvent event;
    CaptureEventMousePosition(displayIndex, event);
    event.type = down ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    event.button = mouseButton;
    GetGUIEventManager().QueueEvent(event);
    // A release queues two mouse ups: the real one, then one at FLT_MAX, far outside any screen.
    if (!down)
    {
        InputEvent away;
        away.Init(displayIndex);
        away.type = InputEvent::kMouseUp;
        away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
        GetGUIEventManager().QueueEvent(away);
    }
}

// Queues the movement first and button changes after it. In the update that presses a button the
// movement is still a plain move, since the press has not been sent; it becomes a drag from the
// next update on.
void SimulateInputEvents(int displayIndex, bool button0Down, bool button1Down)
{
    const InputManager& input = GetInputManager();
    float moved = 0.0f;
    for (int i = 0; i < 4; ++i)
        moved += input.GetMouseDelta(i) * input.GetMouseDelta(i);
    // Compares a sum of squares, so a total movement of about 0.001 or less queues nothing.
    if (moved > 1e-6f)
    {
        InputEvent event;
        CaptureEventMousePosition(displayIndex, event);
        event.type = InputEvent::kMouseMove;
        event.button = 0;
        if (button0Down && gSentButton0Down)
            event.type = InputEvent::kMouseDrag;
        // Runs second, so button 1 wins when both buttons are dragging.
        if (button1Down && gSentButton1Down)
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        GetGUIEventManager().QueueEvent(event);
    }
    if (button0Down != gSentButton0Down)
    {
        GenerateAndSendInputDownUpEvent(displayIndex, 0, button0Down);
        gSentButton0Down = button0Down;
    }
    if (button1Down != gSentButton1Down)
    {
        GenerateAndSendInputDownUpEvent(displayIndex, 1, button1Down);
        gSentButton1Down = button1Down;
    }
}

void SendGUIEvents(int displayIndex)
{
    const InputManager& input = GetInputManager();
    const int button0 = kKeyMouseButton0;
    const int button1 = kKeyMouseButton0 + 1;
    // The this-frame bit catches a click shorter than a frame: pressed and released between two
    // calls, it still reads as down now, and the release follows on the next call.
    const bool down0 = input.m_CurrentKeyState.Test(button0) || input.m_ThisFrameKeyDown.Test(button0);
    const bool down1 = input.m_CurrentKeyState.Test(button1) || input.m_ThisFrameKeyDown.Test(button1);
    SimulateInputEvents(displayIndex, down0, down1);
}

// Forgets what was sent without queuing releases; a button still held is then sent as a new press.
void ResetSentGUIButtonStates()
{
    gSentButton0Down = false;
    gSentButton1Down = false;
}

void InitializeModule_NScreen()
{
    if (!HasARGV("nscreenid"))
        return;
    const int clientId = StringToInt(GetFirstValueForARGV("nscreenid").c_str());
    NScreenBridge* bridge = static_cast<NScreenBridge*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(NScreenBridge, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault)));
    bridge->Reset();
    bridge->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    bridge->SetHideFlags(kHideAndDontSave);
    // The bridge stays installed even if InitClient fails; its negative id then makes each update
    // a no-op.
    g_NScreenBridge = bridge;
    bridge->InitClient(clientId);
    gPlayerLoopCallbacks.NScreenUpdate = &UpdateBridge;
    GlobalCallbacks::Get().playerQuit.Register(&ShutdownBridge);
}

// The region is released before the object is destroyed. The callbacks stay registered, so the
// pointer must be cleared for them to do nothing.
void CleanupModule_NScreen()
{
    if (g_NScreenBridge == nullptr)
        return;
    g_NScreenBridge->Shutdown();
    DestroySingleObject(g_NScreenBridge);
    g_NScreenBridge = nullptr;
}

IMPLEMENT_OBJECT_CLASS(NScreenBridge, NScreenBridge)
