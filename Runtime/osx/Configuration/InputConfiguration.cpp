/*
 * Presents the input axes as rows of a table and rebinds a row by capturing the next key press or
 * joystick movement in a modal window. An edit request finds the axis behind the row, blocks in a
 * capture loop that reads input and runs the modal session, then writes the result to the axis
 * and, as text, to PlayerPrefs. LoadUserConfiguredInput() applies those preferences to the axes
 * again. Rows are not stored but worked out from the InputManager's axes on each call, so
 * counting, display and editing must share the same rules for which axes are listed.
 */
#include "Runtime/osx/Configuration/InputConfiguration.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Platform/AppKit/NSModalSession.h"
#include "Platform/AppKit/NSWindow.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringConversions.h"
#include "Runtime/Input/HIDInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Settings/PlayerPrefs.h"

namespace
{
// Compared with InputAxis::type. An axis of another type, such as 1, gets no row, and its bindings
// are neither edited nor loaded here.
enum { kKeyAxis = 0, kJoystickAxis = 2 };

bool IsListed(const InputAxis& axis)
{
    return axis.type == kKeyAxis || axis.type == kJoystickAxis;
}

// An axis with a negative key takes two rows, the positive one first. The alternative negative key
// has no say in this.
int RowsOf(const InputAxis& axis)
{
    return axis.negativeKey != 0 ? 2 : 1;
}

/// The primary column has no identifier; any other editable column is the alternative one.
bool IsAlternativeColumn(const NSTableColumn& column)
{
    return !column.identifier.empty();
}

/// One frame of input read while a capture window is open.
void ReadCaptureInput()
{
    // The previous input frame is closed before new state is read, so that KeyPressedThisFrame()
    // reports on this read and not an earlier one.
    if (InputManager* input = GetInputManagerPtr())
        input->InputEndFrame();
    InputReadMouseState(true);
    InputReadMousePosition();
    InputReadKeyboardState();
    InputReadJoysticks();
}

bool KeyPressedThisFrame(int& code)
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->ConfigureButton(code);
}

/// The capture window: loaded, prompted and modal for the capture's lifetime.
class CaptureWindow
{
public:
    CaptureWindow(const std::string& name, bool isJoystick)
    {
        // A failed load is only logged. The label is then null, so setControlName() returns early
        // and window() yields null.
        if (!NSBundleLoadNibNamed("KeyConfig.nib", m_Config))
            printf_console("Can't show input window\n");
        m_Config.setControlName(name, isJoystick);
        m_Session = NSApplicationBeginModalSessionForWindow(m_Config.window());
    }
    ~CaptureWindow()
    {
        // The session ends before its window is closed. As this is a destructor, it happens on
        // each way out of the capture functions.
        NSApplicationEndModalSession(m_Session);
        if (NSWindow* window = m_Config.window())
            window->close();
    }
    // A copy would end the same modal session a second time.
    CaptureWindow(const CaptureWindow&) = delete;
    CaptureWindow& operator=(const CaptureWindow&) = delete;

    void RunOnce() { NSApplicationRunModalSession(m_Session); }

    /// Reads input once, then again while keys held from the opening click
    /// still count as pressed in this frame.
    static void DrainHeldKeys()
    {
        ReadCaptureInput();
        int code = 0;
        // Gives up after 1000 further reads, so a key that keeps reporting as pressed cannot block
        // the capture for good.
        for (int guard = 0; KeyPressedThisFrame(code) && guard < 1000; ++guard)
            ReadCaptureInput();
    }

private:
    KeyConfig m_Config;
    NSModalSession m_Session = nullptr;
};

// Writes all four bindings even when a single one has changed, so the stored set matches the axis
// as a whole.
void StoreKeyBindings(const InputAxis& axis)
{
    PlayerPrefs::SetString(InputKeyPosPreference(axis.m_Name), KeyToString(axis.positiveKey));
    PlayerPrefs::SetString(InputKeyNegPreference(axis.m_Name), KeyToString(axis.negativeKey));
    PlayerPrefs::SetString(InputKeyAltPosPreference(axis.m_Name), KeyToString(axis.altPositiveKey));
    PlayerPrefs::SetString(InputKeyAltNegPreference(axis.m_Name), KeyToString(axis.altNegativeKey));
}

std::string DecimalText(int value)
{
    // Enough for any 32-bit value: "-2147483648" is 11 characters plus the terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%i", value);
    return text;
}

void LoadNumber(const std::string& key, int& field)
{
    const std::string value = PlayerPrefs::GetString(key, std::string());
    // Text that is not a number leaves the field alone, so the axis keeps the value it already
    // had.
    if (IsStringNumber(value))
        field = StringToInt(value.c_str());
}

void LoadKey(const std::string& key, int& field)
{
    const int code = StringToKey(PlayerPrefs::GetString(key, std::string()));
    // A name that maps to no key yields 0 and is ignored, which keeps the axis's existing key.
    if (code != 0)
        field = code;
}
}

// These strings are the storage format, so changing one cuts users off from their saved bindings.
// The axis name is appended as it is: "Fire1" gives "__Input Key PosFire1". Axes with equal names
// share their entries.
std::string InputKeyPosPreference(const std::string& axisName) { return "__Input Key Pos" + axisName; }
std::string InputKeyNegPreference(const std::string& axisName) { return "__Input Key Neg" + axisName; }
std::string InputKeyAltPosPreference(const std::string& axisName) { return "__Input Key Alt Pos" + axisName; }
std::string InputKeyAltNegPreference(const std::string& axisName) { return "__Input Key Alt Neg" + axisName; }
std::string InputJoystickNumberPreference(const std::string& axisName) { return "__Input Joystick Number " + axisName; }
std::string InputJoystickAxisPreference(const std::string& axisName) { return "__Input Joystick Axis " + axisName; }

// Walks the axes while tracking the first row of each. With axis A having a negative key, B
// unlisted and C having none, rows 0 and 1 are A, row 2 is C and row 3 gives null. The result
// points into m_Axes, so it must not be kept across changes to that container.
InputAxis* GetRowAxis(int row, bool& negative)
{
    negative = false;
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || row < 0)
        return nullptr;
    int first = 0;
    for (InputAxis& axis : input->m_Axes)
    {
        if (!IsListed(axis))
            continue;
        const int rows = RowsOf(axis);
        if (row < first + rows)
        {
            // The difference is 0 for the positive row and 1 for the negative one.
            negative = row - first == 1;
            return &axis;
        }
        first += rows;
    }
    return nullptr;
}

// Uses the same filter and row sizes as GetRowAxis(), so rows 0 to count - 1 are exactly those it
// can resolve.
int GetInputRowCount()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return 0;
    int rows = 0;
    for (const InputAxis& axis : input->m_Axes)
        if (IsListed(axis))
            rows += RowsOf(axis);
    return rows;
}

std::string GetInputCellText(const NSTableColumn& column, int row)
{
    bool negative = false;
    const InputAxis* axis = GetRowAxis(row, negative);
    if (axis == nullptr)
        return "null";
    if (!column.editable)
        return axis->GetDescriptiveName(negative);
    const bool alternative = IsAlternativeColumn(column);
    if (axis->type == kKeyAxis)
    {
        if (alternative)
            return GetNiceKeyname(negative ? axis->altNegativeKey : axis->altPositiveKey);
        return GetNiceKeyname(negative ? axis->negativeKey : axis->positiveKey);
    }
    // A joystick axis has just one binding, so its alternative cell stays empty.
    if (axis->type == kJoystickAxis)
        return alternative ? std::string() : GetJoystickAxisName(axis->joyNum, axis->axis);
    return "null";
}

// The capture runs inside this call, which returns only when it is over. The result is false on
// every path, so the table never opens its own text editor.
bool InputListDelegate::tableViewShouldEditTableColumn(NSTableView& table, const NSTableColumn& column, int row)
{
    if (table.tag() != 1 || !column.editable)
        return false;
    bool negative = false;
    InputAxis* axis = GetRowAxis(row, negative);
    if (axis == nullptr)
        return false;
    if (axis->type == kKeyAxis)
    {
        const int code = GetConfigureButton(axis->GetDescriptiveName(negative));
        // Picks one of four fields. The second row of an axis in the alternative column, for
        // instance, writes altNegativeKey.
        if (IsAlternativeColumn(column))
            (negative ? axis->altNegativeKey : axis->altPositiveKey) = code;
        else
            (negative ? axis->negativeKey : axis->positiveKey) = code;
        StoreKeyBindings(*axis);
    }
    else if (axis->type == kJoystickAxis)
    {
        // Captured into locals first, so a cancelled capture changes neither the axis nor the
        // preferences.
        int joystick = 0, joystickAxis = 0;
        if (GetConfigureJoyAxis(axis->m_Name, joystick, joystickAxis))
        {
            axis->joyNum = joystick;
            axis->axis = joystickAxis;
            PlayerPrefs::SetString(InputJoystickNumberPreference(axis->m_Name), DecimalText(joystick));
            PlayerPrefs::SetString(InputJoystickAxisPreference(axis->m_Name), DecimalText(joystickAxis));
        }
    }
    return false;
}

void KeyConfig::awakeFromNib()
{
    if (m_Progress != nullptr)
        m_Progress->startAnimation();
}

void KeyConfig::setControlName(const std::string& name, bool isJoystick)
{
    if (m_KeyLabel == nullptr)
        return;
    const std::string prompt = isJoystick ? "Move the Joystick Axis for \"" + name + "\" or press escape."
                                          : "Press the button or key for \"" + name + "\"";
    m_KeyLabel->setStringValue(prompt);
    if (NSWindow* w = window())
        w->makeKeyAndOrderFront();
}

// Reached through the label, so it is null until the label is connected.
NSWindow* KeyConfig::window() const
{
    return m_KeyLabel != nullptr ? m_KeyLabel->window() : nullptr;
}

int GetConfigureButton(const std::string& name)
{
    CaptureWindow capture(name, false);
    // Without this, the click that opened the window could be taken as the new binding.
    CaptureWindow::DrainHeldKeys();
    int code = 0;
    while (!KeyPressedThisFrame(code))
    {
        ReadCaptureInput();
        capture.RunOnce();
    }
    return code;
}

bool GetConfigureJoyAxis(const std::string& name, int& joystick, int& axis)
{
    CaptureWindow capture(name, true);
    CaptureWindow::DrainHeldKeys();
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return false;
    // Movement is measured from the positions at the start, since an axis may rest away from zero.
    // One resting at -1 is not picked while still, but is at -0.6, a change of 0.4 against the 0.3
    // threshold.
    std::vector<float> snapshot(kJoystickEntryCount * kJoystickAxisCount);
    for (int slot = 0; slot < kJoystickEntryCount; ++slot)
        for (int a = 0; a < kJoystickAxisCount; ++a)
            snapshot[slot * kJoystickAxisCount + a] = input->GetJoystickPosition(slot, a);
    const int escape = StringToKey("escape");
    const int mouse0 = StringToKey("mouse 0");
    for (;;)
    {
        // Slot 0 is left out, so a captured joystick number is at least 1. GetNiceKeyname()
        // likewise matches no device for joystick 0.
        for (int slot = 1; slot < kJoystickEntryCount; ++slot)
        {
            for (int a = 0; a < kJoystickAxisCount; ++a)
            {
                if (std::fabs(input->GetJoystickPosition(slot, a) - snapshot[slot * kJoystickAxisCount + a]) > 0.3f)
                {
                    joystick = slot;
                    axis = a;
                    return true;
                }
            }
        }
        ReadCaptureInput();
        capture.RunOnce();
        // Checked straight after the read, so a cancel beats a movement seen in the same read. The
        // output arguments are then left unwritten.
        if (input->GetKeyDown(escape) || input->GetKeyDown(mouse0))
            return false;
    }
}

std::string GetNiceKeyname(int code)
{
    if (code >= kKeyJoystickButton0 && code < kKeyCodeCount)
    {
        // Button codes lie in blocks of kJoystickButtonCount, one for each joystick. An offset of
        // two blocks plus 3 gives joystick 2, button 3.
        const int joystick = (code - kKeyJoystickButton0) / kJoystickButtonCount;
        const int button = (code - kKeyJoystickButton0) - kJoystickButtonCount * joystick;
        // Held until the names have been copied into the returned string, because both pointers
        // come from entries of the shared device list.
        Mutex::AutoLock lock(gHIDListMutex);
        for (const tHIDDevice& device : gHIDDevices)
        {
            if (joystick == 0 || device.joystickNumber != joystick)
                continue;
            for (const tHIDElement& element : device.elements)
            {
                if (element.buttonNumber != button)
                    continue;
                const char* elementName = IOHIDElementGetName(element.element);
                const char* product = IOHIDDevice_GetProduct(device.device);
                return std::string(elementName != nullptr ? elementName : "") + " " + (product != nullptr ? product : "");
            }
        }
        // Reached for joystick 0 and when no listed device has the button, for example because it
        // is not connected.
        return KeyToString(code);
    }
    switch (code)
    {
        case kKeyMouseButton0: return "Left Mouse";
        case kKeyMouseButton0 + 1: return "Right Mouse";
        case kKeyMouseButton0 + 2: return "Middle Mouse";
        default: return KeyToString(code);
    }
}

// Expects the axes to be in the InputManager already, and overrides only the fields for which a
// usable preference exists.
void LoadUserConfiguredInput()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    for (InputAxis& axis : input->m_Axes)
    {
        if (axis.type == kJoystickAxis)
        {
            LoadNumber(InputJoystickNumberPreference(axis.m_Name), axis.joyNum);
            LoadNumber(InputJoystickAxisPreference(axis.m_Name), axis.axis);
        }
        else if (axis.type == kKeyAxis)
        {
            LoadKey(InputKeyPosPreference(axis.m_Name), axis.positiveKey);
            LoadKey(InputKeyNegPreference(axis.m_Name), axis.negativeKey);
            LoadKey(InputKeyAltPosPreference(axis.m_Name), axis.altPositiveKey);
            LoadKey(InputKeyAltNegPreference(axis.m_Name), axis.altNegativeKey);
        }
    }
}
