/*
 * Drives the player from the application's event loop. Launch runs the setup step once, then a
 * repeating timer calls the player loop, at a rate that is checked again on each running tick.
 * Events pass through the application's sendEvent, which may hand them to the delegate; that feeds
 * the GUI event queue and the input manager, and decides whether normal dispatch still follows.
 * Timer, event capture and fullscreen switching all wait for m_DidStart, so setup has to finish
 * first.
 */
#include "Runtime/osx/Application/PlayerAppDelegate.h"

#include <atomic>
#include <unistd.h>

#include "Platform/Carbon/ExitToShell.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Core/Strings/ConvertUTF.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Input/HIDInput.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/Cursors.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/osx/ScreenManager/ScreenManagerOSXStandalone.h"

namespace
{
// Mouse button n is engine key 323 + n.
const int kMouseButtonKeyBase = 323;

// Kept outside the delegate because the termination hook is a plain function with no object to
// ask.
std::atomic<bool> s_PlayerStarted(false);

// A termination signal while the player is still being set up ends the process at once.
void TerminateBeforeStart()
{
    // _exit skips exit handlers and static destructors, which could otherwise run against a
    // half-built player. Once the player has started, this hook does nothing.
    if (!s_PlayerStarted.load())
        _exit(0);
}

// Replaces the first %@ only, and returns a format without one unchanged. "Quit %@" with the name
// Demo gives "Quit Demo".
std::string FormatWithName(const char* format, const std::string& name)
{
    std::string text(format);
    const size_t at = text.find("%@");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

// Null when there is no screen manager or it is of another kind, so callers have to test the
// result.
ScreenManagerOSXStandalone* StandaloneScreen()
{
    return dynamic_cast<ScreenManagerOSXStandalone*>(GetScreenManagerPtr());
}

NSWindow* PlayerWindow()
{
    ScreenManagerOSXStandalone* screen = StandaloneScreen();
    return screen != nullptr ? screen->GetWindow() : nullptr;
}

// Each typed character, normalised, appended as UTF-8.
void AppendTypedCharacters(InputManager& input, const std::u16string& characters)
{
    std::u16string normalised;
    for (char16_t c : characters)
        normalised.push_back((char16_t)NormalizeInputCharacter((uint16_t)c));
    std::string text;
    ConvertUTF16toUTF8(reinterpret_cast<const UTF16*>(normalised.data()), (int)normalised.size(), text);
    // Appended rather than assigned, so that several key presses in a row all keep their
    // characters.
    input.m_InputString += text;
}
} // namespace

PlayerAppDelegate::PlayerAppDelegate() : m_DidStart(false), m_TargetFrameRate(0)
{
    // The steps are stored as callables and the methods below go through them, so a step can be
    // replaced without changing the control flow. These are the defaults.
    m_Steps.setupPlayer = [] { SetupOrvelPlayer(false, s_ArgC, s_ArgV); };
    m_Steps.playerLoop = [] { PlayerLoop(false, true); };
    m_Steps.doQuit = [](bool end) { return DoQuit(end); };
    m_Steps.exitToShell = [] { ExitToShell(); };
    // Installed at construction, so it already covers a signal that arrives before or during
    // setup.
    NSApplication::setSignalTerminationHook(&TerminateBeforeStart);
}

PlayerAppDelegate::~PlayerAppDelegate()
{
    // The update timer's callback holds a bare pointer to this object, so it must be stopped
    // before the object is gone.
    if (m_UpdateTimer)
        m_UpdateTimer->invalidate();
    if (m_ProfilerTickTimer)
        m_ProfilerTickTimer->invalidate();
    s_PlayerStarted.store(false);
}

void PlayerAppDelegate::applicationDidFinishLaunching()
{
    NSDictionary defaults;
    // Registered defaults are only a fallback: a value the user has set still wins. This one keeps
    // the system from restoring windows at the next launch.
    defaults["NSQuitAlwaysKeepsWindows"] = NSNumber::numberWithBool(false);
    NSUserDefaults::standardUserDefaults().registerDefaults(defaults);
    // With this policy the application has no Dock icon and cannot be activated.
    if (HasARGV("nscreenid"))
        NSApplication::sharedApplication()->setActivationPolicy(NSApplicationActivationPolicyProhibited);

    std::string name = MainBundle::Name();
    if (name.empty())
        name = "Orvel Player";
    m_AboutMenuItem.title = FormatWithName("About %@\xE2\x80\xA6", name);
    m_HideMenuItem.title = FormatWithName("Hide %@", name);
    m_QuitMenuItem.title = FormatWithName("Quit %@", name);
    m_AboutBox.title = FormatWithName("About %@", name);

    m_FullscreenMenuItem.enabled = false;
    m_Steps.setupPlayer();
    m_DidStart = true;
    // Set only after setup returns, so a signal during setup still takes the immediate exit.
    s_PlayerStarted.store(true);
    m_FullscreenMenuItem.enabled = true;

    m_UnicodeInputView.reset(new UnicodeInputView(NSRect{{0, 0}, {0, 0}}));
    UpdateTimer();
}

// Rebuilds the timer from the present pause state and frame rate. It runs after launch, on
// activation and when the target rate changes. An active application is first taken out of pause,
// so activation is what starts the ticks again.
void PlayerAppDelegate::UpdateTimer()
{
    if (!m_DidStart)
        return;
    if (NSApplication::sharedApplication()->isActive() && GetPlayerPause() != kPlayerRunning)
        SetPlayerPause(kPlayerRunning, true);
    if (m_UpdateTimer)
        m_UpdateTimer->invalidate();
    m_UpdateTimer.reset();
    // Stored before the clamp below. If a rate of 0 were kept as 1, UpdatePlayer would see a
    // difference and rebuild the timer at every tick.
    m_TargetFrameRate = (int)GetActualTargetFrameRate();
    if (GetPlayerPause() != kPlayerPausing)
    {
        // A rate below 1 would give no finite interval: one frame a second at least.
        const int rate = m_TargetFrameRate >= 1 ? m_TargetFrameRate : 1;
        const float interval = (float)(1.0 / rate);
        m_UpdateTimer = NSTimer::scheduledTimer(interval, [this] { UpdatePlayer(); }, true);
    }
    UpdateProfilerTimer();
}

void PlayerAppDelegate::UpdatePlayer()
{
    Cursors::ResetCursor();
    VRMainLoopProcess();
    if (GetPlayerPause() == kPlayerPausing)
        return;
    NSApplication* app = NSApplication::sharedApplication();
    // Losing activation pauses here, not in applicationDidResignActive, and only when running in
    // the background is off. This tick still goes on to the player loop; later ones return above
    // while the pause lasts.
    if (!app->isActive() && !GetPlayerRunInBackground() && GetPlayerPause() == kPlayerRunning)
        SetPlayerPause(kPlayerPausing, true);
    else
        UpdateSystemActivity(OverallAct);
    if ((float)m_TargetFrameRate != GetActualTargetFrameRate())
        UpdateTimer();
    InputReadMouseState();
    InputReadMousePosition();
    // Joysticks and the keyboard's IME mode are read only while active, but the mouse is read on
    // every running tick.
    if (app->isActive())
    {
        InputReadJoysticks();
        InputGetKeyboardIMEMode();
    }
    m_Steps.playerLoop();
    const InputManager* input = GetInputManagerPtr();
    // A quit requested during the loop is acted on after the loop has returned, not from inside
    // it.
    if (input != nullptr && input->ShouldQuit())
        m_Steps.doQuit(true);
}

NSApplicationTerminateReply PlayerAppDelegate::applicationShouldTerminate()
{
    // Before setup is done the normal quit path is bypassed. The return matters only if the exit
    // step comes back, as a replaced one may.
    if (!m_DidStart)
    {
        m_Steps.exitToShell();
        return NSTerminateNow;
    }
    // A false result from the quit step cancels the termination, and the player keeps running.
    return m_Steps.doQuit(true) ? NSTerminateNow : NSTerminateCancel;
}

void PlayerAppDelegate::applicationDidBecomeActive()
{
    // Comes first, so that a paused player is running again before it is told of its focus.
    UpdateTimer();
    SetPlayerFocus(true);
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetAllowCursorLock(true);
}

void PlayerAppDelegate::applicationDidResignActive()
{
    SetPlayerFocus(false);
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetAllowCursorLock(false);
}

void PlayerAppDelegate::ToggleFullscreen()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    ScreenManager* screen = GetScreenManagerPtr();
    if (!m_DidStart || settings == nullptr || !settings->allowFullscreenSwitch || screen == nullptr)
        return;
    screen->SetIsFullScreenImmediate(!screen->IsFullScreen());
}

bool PlayerAppDelegate::ShouldCaptureEvent(const NSEvent& event) const
{
    if (!m_DidStart)
        return false;
    // Without native fullscreen, or when fullscreen has to change the resolution, every event is
    // offered to DidSendEvent.
    if (!SupportsLionFullscreen() || MustSwitchResolutionForFullscreenMode())
        return true;
    NSWindow* window = PlayerWindow();
    NSApplication* app = NSApplication::sharedApplication();
    // AppKit does not deliver key-up events to the key window while Command is held, so these are
    // picked up here; otherwise such a key would stay down. A sheet on the window keeps its own
    // events.
    return event.type == NSEventTypeKeyUp && (event.modifierFlags & NSEventModifierFlagCommand) != 0 && window != nullptr &&
           app->keyWindow() == window && !app->hasSheet(window);
}

// True means the event is used up and sendEvent stops there; false lets normal dispatch follow,
// even where input state was already updated.
bool PlayerAppDelegate::DidSendEvent(const NSEvent& event)
{
    InputManager* input = GetInputManagerPtr();
    if (gIsConfiguring)
    {
        if (event.isMouseButtonEvent() && input != nullptr)
            input->SetKeyState(kMouseButtonKeyBase + event.buttonNumber, event.isMouseDown());
        return false;
    }
    if (!m_DidStart || input == nullptr)
        return false;

    NSWindow* playerWindow = PlayerWindow();
    switch (event.type)
    {
        case NSEventTypeLeftMouseDown: case NSEventTypeRightMouseDown: case NSEventTypeOtherMouseDown:
        case NSEventTypeLeftMouseUp: case NSEventTypeRightMouseUp: case NSEventTypeOtherMouseUp:
            if (event.isMouseDown())
                ResetUnicodeInput();
            GetGUIEventManager().QueueEvent(InputEvent(&event));
            // The GUI queue gets clicks from any window, but only those in the player's window
            // change the button state. Button 1 sets key 324.
            if (event.window != nullptr && event.window == playerWindow)
                input->SetKeyState(kMouseButtonKeyBase + event.buttonNumber, event.isMouseDown());
            return false;
        case NSEventTypeMouseMoved: case NSEventTypeLeftMouseDragged: case NSEventTypeRightMouseDragged:
        case NSEventTypeOtherMouseDragged:
            GetGUIEventManager().QueueEvent(InputEvent(&event));
            InputProcessMouseMove((float)event.deltaX, (float)event.deltaY);
            return false;
        case NSEventTypeScrollWheel:
            GetGUIEventManager().QueueEvent(InputEvent(&event));
            // Added up, so several scroll events between two reads are not lost.
            input->m_MouseDelta[2] += (float)event.deltaX;
            input->m_MouseDelta[3] += (float)event.deltaY;
            return false;
        default:
            break;
    }

    // While a text field has the focus and this option is on, key states are left unchanged, but
    // typed characters are still collected below.
    const bool eat = input->m_TextFieldInput && input->m_EatKeyPressOnTextFieldFocus;
    if (event.type == NSEventTypeFlagsChanged)
    {
        GetGUIEventManager().QueueEvent(InputEvent(&event));
        if (!eat)
            GetKeyStateFromFlagsChangedEvent(event.modifierFlags);
        return false;
    }
    if (event.type == NSEventTypeKeyUp)
    {
        if (m_UnicodeInputView)
            m_UnicodeInputView->keyUp(event);
        const int key = MapCocoaScancodeToSDL(event.keyCode);
        // Key 0 stands for a scancode without a mapping and is never set.
        if (!eat && key != 0)
            input->SetKeyState(key, false);
        return false;
    }
    if (event.type == NSEventTypeKeyDown)
    {
        if (m_UnicodeInputView)
            m_UnicodeInputView->keyDown(event);
        const int key = MapCocoaScancodeToSDL(event.keyCode);
        if (!eat && key != 0)
            input->SetKeyState(key, true);
        if ((event.modifierFlags & NSEventModifierFlagCommand) != 0)
        {
            const char16_t first = event.characters.empty() ? 0 : event.characters[0];
            // Command shortcuts normally return false so that the application can act on them. In
            // a text field, Command with a, c or v goes on as typed text instead: Command-C is
            // collected, while Command-Q is passed on.
            const bool editing = input->m_TextFieldInput && (first == u'a' || first == u'c' || first == u'v');
            if (!editing)
                return false;
        }
        if (playerWindow != nullptr && event.window != playerWindow)
            return true;
        AppendTypedCharacters(*input, event.characters);
        return true;
    }
    return false;
}

void PlayerApplication::sendEvent(const NSEvent& event)
{
    PlayerAppDelegate* player = dynamic_cast<PlayerAppDelegate*>(delegate());
    // The order matters: DidSendEvent changes input state, so it may run only after
    // ShouldCaptureEvent has agreed.
    if (player != nullptr && player->ShouldCaptureEvent(event) && player->DidSendEvent(event))
        return;
    NSApplication::sendEvent(event);
}

namespace
{
ScreenManager* MakeStandaloneScreenManager()
{
    return new ScreenManagerOSXStandalone();
}
} // namespace

// Only factories and providers are installed here. It has to run before the application, its
// delegate and the screen manager are first created, or they would be made without these classes.
void InstallPlayerApplication()
{
    NSApplication::setPrincipalClassFactory([] { return new PlayerApplication(); });
    NSApplicationSetMainDelegateFactory([] { return new PlayerAppDelegate(); });
    InstallPlayerWindowClasses();
    SetScreenManagerFactory(&MakeStandaloneScreenManager);
    // The mouse position is read in the window's content, scaled to the frame.
    SetInputScreenGeometryProvider(&StandaloneInputScreenGeometry);
}
