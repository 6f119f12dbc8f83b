/*
 * Turns HID reports, polled key state and window-system mouse data into the key, mouse delta and
 * mouse position state of the InputManager. InputInit fills two tables that map virtual key codes
 * and HID usages to key codes, then starts the HID scan; until the tables are filled, the keyboard
 * read finds no keys. The mouse and keyboard reads walk the HID devices under gHIDListMutex and
 * turn to another source when HID gives no movement or misses a key. ResetInput discards pending
 * input and those choices of source, and is also hooked to resolution switches and scene loading.
 */
#include "Runtime/Input/PlatformInput.h"

#include <cstring>

#include "Platform/Carbon/TextInputSources.h"
#include "Platform/Quartz/CGEvent.h"
#include "Runtime/Input/HIDInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputScreenHooks.h"
#include "Runtime/Serialize/SceneLoadHooks.h"

// While true, InputReadKeyboardState ignores the HID queues and copies the polled key map instead.
// Once set there it stays set until ResetInput or InputInit gives HID another chance.
bool gHIDKeyboardIsUnreliable = false;
// Constant-initialized to null slots before any dynamic initializer runs, so a static installer
// elsewhere cannot have its entries wiped by this definition.
InputScreenHooks gInputScreenHooks = {};

namespace
{
// Indexed by virtual key code; 0 means the code has no key. The entries follow the keyboard layout
// where it yields a printable character.
int32_t keymap[256];
int32_t hidkeymap[256];
bool gCocoaKeymapBuilt = false;
bool gHIDKeymapBuilt = false;

struct MouseInput
{
    // Set by the first nonzero HID movement and kept until a reset, so a later frame without
    // movement reads 0 rather than falling back to another source.
    bool hidMouseActive = false;
    // Movement summed by InputProcessMouseMove, already scaled and with y pointing up, waiting for
    // the next InputReadMouseState.
    float deltaX = 0.0f;
    float deltaY = 0.0f;
    EventHandlerRef handler = nullptr;
};
MouseInput gMouseInput;

InputScreenGeometryProvider gScreenGeometryProvider = nullptr;

// Non-ASCII layout characters get the keys 160..255 in the order they are met, so the same
// physical key can have another number under another layout.
const int kFirstWorldKey = 160;
const int kLastWorldKey = 255;
const int kMouseButtonKeyBase = 322; // button 1 is "mouse 0" (323)
const uint32_t kDeviceDependentModifierMask = 0x207F;

// The 8-bit code cannot index past the 256 entries of keymap.
struct KeyEntry
{
    uint8_t code;
    int16_t key;
};

// Fixed entries of the virtual key table.
const KeyEntry kCocoaKeys[] = {
    {0, 'a'}, {1, 's'}, {2, 'd'}, {3, 'f'}, {4, 'h'}, {5, 'g'}, {6, 'z'}, {7, 'x'}, {8, 'c'}, {9, 'v'},
    {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'}, {17, 't'},
    {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {24, '='}, {25, '9'}, {26, '7'}, {27, '-'},
    {28, '8'}, {29, '0'}, {30, ']'}, {31, 'o'}, {32, 'u'}, {33, '['}, {34, 'i'}, {35, 'p'},
    {36, 13}, {37, 'l'}, {38, 'j'}, {39, '\''}, {40, 'k'}, {41, ';'}, {42, '\\'}, {43, ','}, {44, '/'}, {45, 'n'},
    {46, 'm'}, {47, '.'}, {48, 9}, {49, 32}, {50, '`'}, {51, 8}, {53, 27},
    {55, 310}, {56, 304}, {57, 301}, {58, 308}, {59, 306},
    {71, 300}, {96, 286}, {97, 287}, {98, 288}, {99, 284}, {100, 289}, {101, 290},
    {103, 292}, {105, 294}, {107, 295}, {109, 291}, {111, 293}, {113, 296},
    {114, 277}, {115, 278}, {116, 280}, {117, 127}, {118, 285}, {119, 279}, {120, 283}, {121, 281}, {122, 282},
    {123, 276}, {124, 275}, {125, 274}, {126, 273}, {127, 320},
};
// The keypad entries, stored again after the layout pass.
const KeyEntry kCocoaKeypadKeys[] = {
    {65, 266}, {67, 268}, {69, 270}, {75, 267}, {76, 271}, {78, 269}, {81, 272},
    {82, 256}, {83, 257}, {84, 258}, {85, 259}, {86, 260}, {87, 261}, {88, 262}, {89, 263}, {91, 264}, {92, 265},
};

struct HIDKeyEntry
{
    uint8_t usage;
    int16_t key;
};
// The usages outside the consecutive runs that InitHIDScancodeToSDL fills by arithmetic.
const HIDKeyEntry kHIDKeys[] = {
    {40, 13}, {41, 27}, {42, 8}, {43, 9}, {44, 32}, {45, '-'}, {46, '='}, {47, '['}, {48, ']'}, {49, '\\'},
    {51, ';'}, {52, '\''}, {53, '`'}, {54, ','}, {55, '.'}, {56, '/'}, {57, 301},
    {70, 316}, {71, 302}, {72, 19}, {73, 277}, {74, 278}, {75, 280},
    {77, 279}, {78, 281}, {79, 275}, {80, 276}, {81, 274}, {82, 273},
    {83, 300}, {84, 267}, {85, 268}, {86, 269}, {87, 270}, {88, 271},
    {98, 256}, {99, 266}, {102, 320}, {103, 272}, {104, 294}, {105, 295}, {106, 296},
    {224, 306}, {225, 304}, {226, 308}, {227, 310}, {228, 305}, {229, 303}, {230, 307}, {231, 309},
};

void StoreEntries(const KeyEntry* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        keymap[entries[i].code] = entries[i].key;
}

// Drops key 0, the table value for an unmapped code, and does nothing while there is no input
// manager.
void SetKey(InputManager* input, int key, bool down)
{
    if (input != nullptr && key != 0)
        input->SetKeyState(key, down);
}

// Fills only the full-screen flag, height and display origin; the mouse scale and origin keep the
// defaults that GetInputScreenGeometry has just set.
bool DefaultScreenGeometry(InputScreenGeometry& geometry)
{
    bool fullScreen = false;
    int height = 0;
    if (gInputScreenHooks.screenState == nullptr || !gInputScreenHooks.screenState(fullScreen, height))
        return false;
    geometry.fullScreen = fullScreen;
    geometry.height = static_cast<float>(height);
    const CGRect bounds = CGDisplayBounds(CGMainDisplayID());
    geometry.displayOrigin = Vector2f(static_cast<float>(bounds.origin.x), static_cast<float>(bounds.origin.y));
    return true;
}

// Clearing the reference makes repeated calls harmless: ResetInput, InputShutdown and
// CleanupMouseInputHandlers may come in any order.
void RemoveMouseHandler()
{
    if (gMouseInput.handler != nullptr)
    {
        RemoveEventHandler(gMouseInput.handler);
        gMouseInput.handler = nullptr;
    }
}
}

void SetInputScreenGeometryProvider(InputScreenGeometryProvider provider)
{
    gScreenGeometryProvider = provider;
}

bool GetInputScreenGeometry(InputScreenGeometry& geometry)
{
    geometry = InputScreenGeometry();
    return gScreenGeometryProvider != nullptr ? gScreenGeometryProvider(geometry) : DefaultScreenGeometry(geometry);
}

// Builds keymap once, in three passes where the last write wins: fixed entries, characters of the
// current layout, then the keypad again. With a French layout, code 0 starts as 'a' and becomes
// 'q'. A later layout change is not picked up, because the flag stops a second build.
void InitCocoaScancodeToSDL()
{
    if (gCocoaKeymapBuilt)
        return;
    gCocoaKeymapBuilt = true;
    std::memset(keymap, 0, sizeof(keymap));
    StoreEntries(kCocoaKeys, sizeof(kCocoaKeys) / sizeof(kCocoaKeys[0]));
    StoreEntries(kCocoaKeypadKeys, sizeof(kCocoaKeypadKeys) / sizeof(kCocoaKeypadKeys[0]));

    TISInputSourceRef source = TISCopyCurrentASCIICapableKeyboardLayoutInputSource();
    const UCKeyboardLayout* layout =
        static_cast<const UCKeyboardLayout*>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData));
    // Without Unicode layout data the fixed entries stand.
    if (layout != nullptr)
    {
        int worldKey = kFirstWorldKey;
        // Stops at 126, so code 127 keeps its fixed entry 320.
        for (uint16_t code = 0; code <= 126; ++code)
        {
            UniChar text[255];
            unsigned long length = 0;
            uint32_t deadKeyState = 0;
            OSStatus status = UCKeyTranslate(layout, code, kUCKeyActionDown, 0, LMGetKbdType(), 0, &deadKeyState,
                                             255, &length, text);
            // A dead key gives no character of its own, only a pending state. Translating a space
            // with that state yields the bare accent, which then names the key.
            if (status == noErr && deadKeyState != 0)
                status = UCKeyTranslate(layout, kVirtualKeySpace, kUCKeyActionDown, 0, LMGetKbdType(), 0,
                                        &deadKeyState, 255, &length, text);
            if (status != noErr || length == 0)
                continue;
            const UniChar c = text[0];
            // Characters below 32 match neither branch, so keys such as Return and Escape keep
            // their fixed entries.
            if (c >= 128)
            {
                // World keys end at "world 95": later codes keep their fixed
                // entry rather than running into the keypad keys' numbers.
                if (worldKey <= kLastWorldKey)
                    keymap[code] = worldKey++;
            }
            else if (c >= 32)
                keymap[code] = c;
        }
    }
    // The layout pointer came from this source, so the release has to wait until the last
    // translation is done.
    TISReleaseInputSource(source);
    // The layout pass sees keypad digits as plain ones: code 83 gives '1' (49), and this puts back
    // 257 so the keypad stays distinct from the number row.
    StoreEntries(kCocoaKeypadKeys, sizeof(kCocoaKeypadKeys) / sizeof(kCocoaKeypadKeys[0]));
}

// These entries go by usage number alone and ignore the layout. Usage 4 gives 'a' and 29 gives
// 'z'; 58..69 give 282..293; 89..97 give 257..265.
void InitHIDScancodeToSDL()
{
    if (gHIDKeymapBuilt)
        return;
    gHIDKeymapBuilt = true;
    std::memset(hidkeymap, 0, sizeof(hidkeymap));
    for (int usage = 4; usage <= 29; ++usage)
        hidkeymap[usage] = 'a' + (usage - 4);
    for (int usage = 30; usage <= 38; ++usage)
        hidkeymap[usage] = '1' + (usage - 30);
    hidkeymap[39] = '0';
    for (int usage = 58; usage <= 69; ++usage)
        hidkeymap[usage] = 282 + (usage - 58);
    for (int usage = 89; usage <= 97; ++usage)
        hidkeymap[usage] = 257 + (usage - 89);
    for (const HIDKeyEntry& entry : kHIDKeys)
        hidkeymap[entry.usage] = entry.key;
}

// Only drops the flags; the old entries stay readable until the next build clears and refills the
// tables.
void ResetInputKeyTablesForTests()
{
    gCocoaKeymapBuilt = false;
    gHIDKeymapBuilt = false;
}

int MapCocoaScancodeToSDL(int code)
{
    return code >= 0 && code < 256 ? keymap[code] : 0;
}

int MapHIDScancodeToSDL(int usage)
{
    return usage >= 0 && usage < 256 ? hidkeymap[usage] : 0;
}

void InputInit()
{
    // The X server's keyboard unless another keyboard was installed (none
    // without a display: the key table keeps its fixed entries).
    if (GetKeyboardServices() == nullptr)
        SetKeyboardServices(GetXKeyboardServices());
    InitCocoaScancodeToSDL();
    InitHIDScancodeToSDL();
    gMouseInput.hidMouseActive = false;
    gMouseInput.deltaX = gMouseInput.deltaY = 0.0f;
    // A resolution switch can change the full-screen flag, which decides whether ResetInput
    // installs the mouse handler, so the switch runs it again.
    if (gInputScreenHooks.setResolutionSwitchCallback != nullptr)
        gInputScreenHooks.setResolutionSwitchCallback(ResetInput);
    gHIDKeyboardIsUnreliable = false;
    StartHIDDeviceScan();
}

void InputShutdown()
{
    RemoveMouseHandler();
    StopHIDDeviceScan();
    if (gInputScreenHooks.setResolutionSwitchCallback != nullptr)
        gInputScreenHooks.setResolutionSwitchCallback(nullptr);
}

// Removes the handler before possibly installing one. Otherwise a second full-screen reset would
// overwrite the only reference to the first handler, which could then no longer be removed.
void ResetInput()
{
    RemoveMouseHandler();
    InputScreenGeometry geometry;
    if (GetInputScreenGeometry(geometry) && geometry.fullScreen)
    {
        const EventTypeSpec events[] = {{kEventClassMouse, kEventMouseDown}, {kEventClassMouse, kEventMouseUp}};
        InstallEventHandler(GetApplicationEventTarget(), CarbonMouseDownHandler, 2, events, nullptr, &gMouseInput.handler);
    }
    gMouseInput.hidMouseActive = false;
    gMouseInput.deltaX = gMouseInput.deltaY = 0.0f;
    // Drains the queues so that events from before the reset are not read afterwards as new input.
    ClearInputEvents();
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
    gHIDKeyboardIsUnreliable = false;
}

void ResetInputAfterPause()
{
    ResetInput();
}

// Maps buttons 1..6 to keys 323..328; other numbers are ignored. The result is always
// eventNotHandledErr, so the event still travels on to other handlers.
OSStatus CarbonMouseDownHandler(EventHandlerCallRef, EventRef event, void*)
{
    EventMouseButton button = 0;
    if (GetEventParameter(event, kEventParamMouseButton, typeMouseButton, nullptr, sizeof(button), nullptr, &button) == noErr &&
        button >= 1 && button <= 6)
        SetKey(GetInputManagerPtr(), kMouseButtonKeyBase + button, GetEventKind(event) == kEventMouseDown);
    return eventNotHandledErr;
}

void CleanupMouseInputHandlers()
{
    RemoveMouseHandler();
}

void ClearInputEvents()
{
    Mutex::AutoLock lock(gHIDListMutex);
    for (tHIDDevice& device : gHIDDevices)
    {
        IOHIDValueRef value = nullptr;
        while (HIDGetEvent(device.device, &value))
        {
        }
    }
}

void InputReadMouseState()
{
    InputReadMouseState(false);
}

// Picks one source for the delta: HID once a HID mouse has moved, else the movement summed from
// window events, else the system's last delta. Buttons are written only on request.
void InputReadMouseState(bool readButtons)
{
    InputManager* input = GetInputManagerPtr();
    float hidX = 0.0f, hidY = 0.0f;
    {
        Mutex::AutoLock lock(gHIDListMutex);
        for (tHIDDevice& device : gHIDDevices)
        {
            if (GetHIDDeviceUsage(device.device) != kHIDUsage_GD_Mouse)
                continue;
            ReadQueuedHIDValues(device, [&](tHIDElement& record) {
                const int32_t v = record.lastValue;
                const uint32_t usage = IOHIDElementGetUsage(record.element);
                if (IOHIDElementGetUsagePage(record.element) == kHIDPage_GenericDesktop && v != 0)
                {
                    if (usage == kHIDUsage_GD_X)
                    {
                        // Movements of all mice add up. A report of x 10 and y 10 adds 5 to x and
                        // -5 to y, since HID counts y downwards.
                        hidX += static_cast<float>(v) * 0.5f;
                        gMouseInput.hidMouseActive = true;
                    }
                    else if (usage == kHIDUsage_GD_Y)
                    {
                        hidY += static_cast<float>(v) * -0.5f;
                        gMouseInput.hidMouseActive = true;
                    }
                }
                // Unlike movement, a value of 0 matters here: it is the release. Usages 1..3
                // become keys 323..325.
                if (readButtons && IOHIDElementGetType(record.element) == kIOHIDElementTypeInput_Button &&
                    usage >= 1 && usage <= 3)
                    SetKey(input, kMouseButtonKeyBase + static_cast<int>(usage), v != 0);
            });
        }
    }

    float dx, dy;
    if (gMouseInput.hidMouseActive)
    {
        dx = hidX;
        dy = hidY;
    }
    else if (gMouseInput.deltaX != 0.0f || gMouseInput.deltaY != 0.0f)
    {
        dx = gMouseInput.deltaX;
        dy = gMouseInput.deltaY;
        // Consumed, so the same movement is not reported again next time.
        gMouseInput.deltaX = gMouseInput.deltaY = 0.0f;
    }
    else
    {
        int32_t systemX = 0, systemY = 0;
        CGGetLastMouseDelta(&systemX, &systemY);
        dx = static_cast<float>(systemX) * 0.25f;
        dy = -static_cast<float>(systemY) * 0.25f;
    }
    if (input != nullptr)
    {
        input->SetMouseDelta(0, dx);
        input->SetMouseDelta(1, dy);
    }
    CGGetLastMouseDelta(nullptr, nullptr);
}

// Converts a point with y growing downwards to one measured from the bottom. In a window with
// mouse origin (100, 50) and height 600, the point (300, 200) becomes (200, 450). Full screen
// subtracts the display origin and scales instead. Without a screen the result is (0, 0).
Vector2f MacOSLocalPointToMousePos(const Vector2f& point)
{
    InputScreenGeometry geometry;
    if (!GetInputScreenGeometry(geometry))
        return Vector2f(0.0f, 0.0f);
    Vector2f local;
    if (geometry.fullScreen)
        local = Vector2f((point.x - geometry.displayOrigin.x) * geometry.mouseScale.x,
                         (point.y - geometry.displayOrigin.y) * geometry.mouseScale.y);
    else
        local = Vector2f(point.x - geometry.mouseOrigin.x, point.y - geometry.mouseOrigin.y);
    return Vector2f(local.x, geometry.height - local.y);
}

Vector2f MacOSGlobalPointToLocal(Point point)
{
    return MacOSLocalPointToMousePos(Vector2f(static_cast<float>(point.h), static_cast<float>(point.v)));
}

Vector2f GetGlobalMousePos()
{
    // An event created from no source carries the current pointer location.
    CGEventRef event = CGEventCreate(nullptr);
    const CGPoint location = CGEventGetLocation(event);
    CGEventRelease(event);
    return Vector2f(static_cast<float>(location.x), static_cast<float>(location.y));
}

void InputReadMousePosition()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    input->SetMousePosition(MacOSLocalPointToMousePos(GetGlobalMousePos()));
}

// Adds up, so several moves between two reads all count. A move of dx 8, dy 4 adds 2 to x and
// takes 1 from y.
void InputProcessMouseMove(float dx, float dy)
{
    gMouseInput.deltaX += dx * 0.25f;
    gMouseInput.deltaY -= dy * 0.25f;
}

void GetKeyStateFromFlagsChangedEvent(uint32_t flags)
{
    // None of these bits means the flags do not tell left from right, so the system's current
    // state is merged in.
    if ((flags & kDeviceDependentModifierMask) == 0)
        flags |= static_cast<uint32_t>(CGEventSourceFlagsState(kCGEventSourceStateHIDSystemState));
    // Still no side known: the left key stands for the modifier. A bare shift flag presses 304 and
    // leaves 303 up.
    if ((flags & kDeviceDependentModifierMask) == 0)
    {
        if (flags & kCGEventFlagMaskShift)
            flags |= kCGEventFlagMaskLeftShift;
        if (flags & kCGEventFlagMaskControl)
            flags |= kCGEventFlagMaskLeftControl;
        if (flags & kCGEventFlagMaskAlternate)
            flags |= kCGEventFlagMaskLeftAlternate;
        if (flags & kCGEventFlagMaskCommand)
            flags |= kCGEventFlagMaskLeftCommand;
    }
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const struct { int key; uint32_t bit; } kModifierKeys[] = {
        {306, kCGEventFlagMaskLeftControl}, {305, kCGEventFlagMaskRightControl},
        {308, kCGEventFlagMaskLeftAlternate}, {307, kCGEventFlagMaskRightAlternate},
        {310, kCGEventFlagMaskLeftCommand}, {309, kCGEventFlagMaskRightCommand},
        {304, kCGEventFlagMaskLeftShift}, {303, kCGEventFlagMaskRightShift},
    };
    // Writes all eight keys, so a modifier whose bit is missing is released.
    for (const auto& modifier : kModifierKeys)
        input->SetKeyState(modifier.key, (flags & modifier.bit) != 0);
}

void InputGetKeyboardIMEMode()
{
    TISInputSourceRef source = TISCopyCurrentKeyboardInputSource();
    const void* type = TISGetInputSourceProperty(source, kTISPropertyInputSourceType);
    TISReleaseInputSource(source);
    // Anything other than a plain keyboard layout counts as an IME. The type is only compared as a
    // pointer, so using it after the release reads no freed memory.
    if (InputManager* input = GetInputManagerPtr())
        input->m_IMEIsSelected = type != kTISTypeKeyboardLayout;
}

void ResetUnicodeInput()
{
}

// Applies HID events first, then checks them against the polled key map. The latch marks an
// element whose value has been taken. If a key goes down and up between two reads, this read
// passes on the press and the next one the release, so the tap is not lost.
void InputReadKeyboardState()
{
    InputManager* input = GetInputManagerPtr();
    // While a text field takes the keys, the queues are still emptied and the latches updated, but
    // no key state is written.
    const bool eat = input != nullptr && input->m_TextFieldInput && input->m_EatKeyPressOnTextFieldFocus;
    KeyMapByteArray keys;
    GetKeys(keys);
    {
        Mutex::AutoLock lock(gHIDListMutex);
        if (!gHIDKeyboardIsUnreliable)
        {
            for (tHIDDevice& device : gHIDDevices)
            {
                if (GetHIDDeviceUsage(device.device) != kHIDUsage_GD_Keyboard)
                    continue;
                for (tHIDElement& record : device.elements)
                {
                    // Only a latched element that has since gone to 0 is released. This pass must
                    // precede the queue read, or a tap's release would follow its press within the
                    // same read.
                    if (record.latch == 0 || record.lastValue != 0)
                        continue;
                    record.latch = 0;
                    const uint32_t usage = IOHIDElementGetUsage(record.element);
                    if (usage < 256 && hidkeymap[usage] != 0 && !eat)
                        SetKey(input, hidkeymap[usage], false);
                }
            }
            for (tHIDDevice& device : gHIDDevices)
            {
                if (GetHIDDeviceUsage(device.device) != kHIDUsage_GD_Keyboard)
                    continue;
                ReadQueuedHIDValues(device, [&](tHIDElement& record) {
                    // Only the first value of an unlatched element is passed on; later ones just
                    // change lastValue, which the next read's release pass examines.
                    if (record.latch == 0)
                    {
                        const uint32_t usage = IOHIDElementGetUsage(record.element);
                        if (usage < 256 && hidkeymap[usage] != 0 && !eat)
                            SetKey(input, hidkeymap[usage], record.lastValue != 0);
                    }
                    record.latch = 1;
                });
            }
        }
    }
    if (eat || input == nullptr)
        return;

    // The polled map holds 128 bits, eight codes to a byte: code 49 is bit 1 of byte 6.
    for (int code = 0; code < 128; ++code)
    {
        const int key = keymap[code];
        if (key == 0)
            continue;
        const bool down = ((keys[code / 8] >> (code % 8)) & 1) != 0;
        if (gHIDKeyboardIsUnreliable)
        {
            input->SetKeyState(key, down);
            continue;
        }
        // The system sees a key down that HID did not deliver. This also happens when the layout
        // moves letters: the HID table reports 'q' where keymap holds 'a'.
        if (down && !input->m_CurrentKeyState.Test(key) && !input->m_ThisFrameKeyDown.Test(key))
        {
            // Only keys 9..127 and 256..276 are taken as proof against HID. The codes after this
            // one are then copied from the polled map in this same read. Any other missed key,
            // such as shift (304), ends the check without switching.
            if ((key >= 9 && key <= 127) || (key >= 256 && key <= 276))
            {
                gHIDKeyboardIsUnreliable = true;
                input->SetKeyState(key, true);
            }
            else
                return;
        }
    }
}

Vector3f GetAcceleration()
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

int GetTouchCount()
{
    return 0;
}

// The touch argument is left unwritten, so callers must not read it after this result.
bool GetTouch(int, Touch&)
{
    return false;
}

bool IsTouchPressureSupported()
{
    return false;
}

bool IsStylusTouchSupported()
{
    return false;
}

bool IsMultiTouchEnabled()
{
    return false;
}

void SetMultiTouchEnabled(bool)
{
}

bool GetMousePresent()
{
    return true;
}

namespace
{
// The comma expression stores the hook during static initialization; the bool exists only to give
// that assignment a place to run.
[[maybe_unused]] const bool gSceneLoadInputHookInstalled = (gSceneLoadHooks.resetInput = &ResetInput, true);
}
