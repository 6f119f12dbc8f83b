#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/KeptManagerLookUp.h"

template<bool kSwap>
class StreamedBinaryWrite;
template<bool kSwap>
class StreamedBinaryRead;

/// The key-code space: keyboard keys, mouse buttons 323..329 and joystick
/// buttons 330..569. Code 0 is no key.
enum
{
    kKeyCodeCount = 570,
    kKeyMouseButton0 = 323,
    kKeyJoystickButton0 = 330,
    kKeyFirstNumberedJoystickButton = 350,
    kJoystickEntryCount = 12,
    kJoystickAxisCount = 28,
    kJoystickButtonCount = 20
};

/// 570 key bits in 18 words; bit k is bit k % 32 of word k / 32.
class KeyBitSet
{
public:
    enum { kWordCount = (kKeyCodeCount + 31) / 32 };
    KeyBitSet() : m_Words(kMemDefault) { m_Words.resize_initialized(kWordCount, 0u); }

    bool Test(int code) const { return (m_Words[code >> 5] >> (code & 31)) & 1u; }
    void Set(int code) { m_Words[code >> 5] |= 1u << (code & 31); }
    void Clear(int code) { m_Words[code >> 5] &= ~(1u << (code & 31)); }
    void ClearAll();
    bool Any() const;
    uint32_t* Words() { return m_Words.data(); }
    const uint32_t* Words() const { return m_Words.data(); }

private:
    dynamic_array<uint32_t> m_Words;
};

class InputManager;

/// One named virtual axis: keys, mouse movement or a joystick axis.
class InputAxis
{
public:
    explicit InputAxis(const std::string& name = std::string());
    virtual ~InputAxis() {}

    /// Computes this frame's value from the input manager's state.
    virtual void Update();
    /// Update with the input manager and the frame's delta time already looked up.
    void UpdateFrom(const InputManager& input, float dt);

    /// UpdateFrom for a frame in which no key at all is held: a key axis at
    /// 0 (of either sign) stays there and only its raw value is set (0, of the
    /// sign inverting gives it), bit for bit what UpdateFrom computes; a mouse
    /// or joystick axis takes its reading in line; every other axis takes the
    /// whole update. For the input manager's pass over its axes.
    inline void UpdateWithNoKeyHeld(const InputManager& input, float dt);

    /// Moves a key axis toward 0 by gravity * time without crossing it.
    void DoGravity(float time);
    /// The raw value for key axes, the value otherwise.
    float GetValueRaw() const { return type == 0 ? m_RawValue : m_Value; }
    float GetValue() const { return m_Value; }
    void SetValue(float value) { m_Value = value; }
    void ResetValues() { m_Value = 0.0f; m_RawValue = 0.0f; }
    std::string GetDescriptiveName(bool negative) const;

    void MakeAnalogKey(int positive, int negative, int altPositive, int altNegative);
    void MakeButton(int positive, int altPositive);
    void MakeMouse(int mouseAxis);
    void MakeJoystick(int joystickAxis);

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name);
    uint32_t GetNameHash() const { return m_NameHash; }
    void UpdateNameHash();

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // What a frame's update reads of every axis comes first, in the axis's
    // first cache line: the pass over the axes reads one line of each.
    int type;
    bool snap;
    bool invert;

private:
    float m_Value;
    float m_RawValue;

public:
    int axis;
    int joyNum;
    float sensitivity;
    float dead;
    float gravity;
    int positiveKey;
    int negativeKey;
    int altPositiveKey;
    int altNegativeKey;

private:
    uint32_t m_NameHash;

public:
    std::string m_Name;
    std::string descriptiveName;
    std::string descriptiveNegativeName;

private:
    /// The reading of a mouse or joystick axis, before inverting.
    inline void UpdateMouse(const InputManager& input);
    inline void UpdateJoystick(const InputManager& input);
};

/// The project's named axes and the raw input state of keys, mouse and
/// joysticks (class 13, manager-context slot 1).
class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    InputManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~InputManager() override;

    static void InitializeClass();
    static void CleanupClass();

    void CheckConsistency() override { ResetInputAxes(); }
    void Reset() override;

    /// Appends the default axes, then the GUI axes.
    void MakeDefault();
    static void AddGUIAxes(std::vector<InputAxis>& axes);

    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;
    bool HasAxisOrButton(const std::string& name) const;

    bool GetKey(int code) const { return InRange(code) && (m_CurrentKeyState.Test(code) || m_ThisFrameKeyDown.Test(code)); }
    bool GetKeyDown(int code) const { return InRange(code) && m_ThisFrameKeyDown.Test(code); }
    bool GetKeyUp(int code) const { return InRange(code) && m_ThisFrameKeyUp.Test(code); }
    bool GetMouseButton(int button) const { return GetKey(kKeyMouseButton0 + button); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(kKeyMouseButton0 + button); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(kKeyMouseButton0 + button); }
    bool GetAnyKey() const { return m_CurrentKeyState.Any() || m_ThisFrameKeyDown.Any(); }
    bool GetAnyKeyThisFrame() const { return m_ThisFrameKeyDown.Any(); }
    void SetKeyState(int code, bool down);

    float GetJoystickPosition(int joystick, int axis) const;
    void SetJoystickPosition(int joystick, int axis, float value);

    /// Merges the joysticks into entry 0 and updates every axis.
    void ProcessInput();
    void InputEndFrame();
    void ResetInputAxes();
    /// The first key pressed this frame (330..349 skipped); false when none.
    bool ConfigureButton(int& code) const;

    bool GetEnableIMEComposition() const;

    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    float GetMouseDelta(int index) const { return m_MouseDelta[index]; }
    void SetMouseDelta(int index, float value) { m_MouseDelta[index] = value; }
    bool ShouldQuit() const { return m_ShouldQuit; }
    void SetShouldQuit(bool quit) { m_ShouldQuit = quit; }
    /// A GUI text field takes the keyboard's text this frame.
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool value) { m_TextFieldInput = value; }

    static std::string GetJoystickButtonName(int joystick, int button);

    void VirtualTransferState(StreamedBinaryWrite<false>& transfer);
    void VirtualTransferState(StreamedBinaryRead<false>& transfer);
    template<class TransferFunction>
    void TransferState(TransferFunction& transfer);

    std::vector<InputAxis> m_Axes;
    KeyBitSet m_CurrentKeyState;
    KeyBitSet m_ThisFrameKeyDown;
    KeyBitSet m_ThisFrameKeyUp;
    float m_MouseDelta[4];
    Vector2f m_MousePosition;
    std::vector<std::vector<float> > m_JoystickPos;
    // Whether a joystick entry was written since the last merge into entry 0:
    // without a write the merge would give what entry 0 holds already.
    bool m_JoystickPosWritten = true;
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_TextFieldInput;
    bool m_EatKeyPressOnTextFieldFocus;
    int m_IMECompositionMode;
    bool m_IMEIsSelected;
    bool m_ShouldQuit;
    bool m_SimulateMouseWithTouches;

private:
    static bool InRange(int code) { return code >= 0 && code < kKeyCodeCount; }
    bool IsDown(int code) const { return code > 0 && GetKey(code); }
    template<class Visit>
    void ForEachMatching(const std::string& name, Visit visit) const;
};

namespace InputManagerDetail
{
/// The input manager's look-up, about ten times a frame.
extern KeptManagerLookUp<InputManager, ManagerContext::kInputManager> gLookUp;
}

inline InputManager* GetInputManagerPtr()
{
    return InputManagerDetail::gLookUp.Get();
}
inline InputManager& GetInputManager()
{
    return *GetInputManagerPtr();
}
void SetInputManagerPtr(InputManager* manager);

/// 0 for the empty or an unknown name, else the name's key code (exact match).
int StringToKey(const std::string& name);
/// The code's name; "" outside 0..569.
std::string KeyToString(int code);
/// The key of a joystick's button (joystick 0: any joystick); 0 outside the table.
int JoystickButtonToKey(int joystick, int button);
/// 3 and 13 become 10, 127 becomes 8.
uint16_t NormalizeInputCharacter(uint16_t character);
/// Builds the name-to-key map once per process.
void SetupKeyNameMapping();
