/*
 * Holds the state of keys, mouse and joysticks for a frame and derives the named axes and buttons
 * from it. Platform code reports through SetKeyState and SetJoystickPosition; ProcessInput then
 * merges the joysticks and updates every InputAxis, the queries read the result, and InputEndFrame
 * clears what belongs to one frame only. Keys are codes in memory but names in stored settings, so
 * the name table and its reverse map serve both the defaults and the transfer functions. Stored
 * state and stored settings go through separate transfer paths.
 */
#include "Runtime/Input/InputManager.h"

#include <emmintrin.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Hash/FNVHash.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <type_traits>

namespace
{
const TransferMetaFlags kInputFieldFlag = (TransferMetaFlags)0x800;

/// The name of every key code; "" where a code has none.
struct KeyNameTable
{
    std::string names[kKeyCodeCount];

    // Fills the table in blocks of codes. Codes left out keep an empty name, which KeyToString
    // returns and StringToKey turns into 0.
    KeyNameTable()
    {
        const struct
        {
            int code;
            const char* name;
        } named[] = {{8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"},
                     {32, "space"}, {127, "delete"}};
        for (const auto& entry : named)
            names[entry.code] = entry.name;
        // These names are the characters themselves: code 49 is "1". Code 37 gets no name here.
        for (int c = 33; c <= 64; ++c)
        {
            if (c != 37)
                names[c] = std::string(1, (char)c);
        }
        // Runs from '[' to 'z'. The codes 65 to 90 stay unnamed, so letters are known by their
        // lower-case names only.
        for (int c = 91; c <= 122; ++c)
            names[c] = std::string(1, (char)c);
        for (int n = 0; n < 96; ++n)
            names[160 + n] = "world " + std::to_string(n);
        for (int n = 0; n < 10; ++n)
            names[256 + n] = "[" + std::to_string(n) + "]";
        const char* const keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals", "up", "down", "right",
                                      "left", "insert", "home", "end", "page up", "page down"};
        for (int i = 0; i < 16; ++i)
            names[266 + i] = keypad[i];
        // f1 is code 282 and f15 is 296, directly after "page down" at 281.
        for (int n = 1; n <= 15; ++n)
            names[281 + n] = "f" + std::to_string(n);
        const char* const modifiers[] = {"numlock", "caps lock", "scroll lock", "right shift", "left shift",
                                         "right ctrl", "left ctrl", "right alt", "left alt", "right cmd", "left cmd",
                                         "left super", "right super", "alt gr", "compose", "help", "print screen",
                                         "sys req", "break", "menu", "power", "euro", "undo"};
        for (int i = 0; i < 23; ++i)
            names[300 + i] = modifiers[i];
        for (int n = 0; n < 7; ++n)
            names[kKeyMouseButton0 + n] = "mouse " + std::to_string(n);
        for (int b = 0; b < kJoystickButtonCount; ++b)
            names[kKeyJoystickButton0 + b] = InputManager::GetJoystickButtonName(0, b);
        // Same layout as JoystickButtonKeyCode computes: joystick j starts (j - 1) blocks after
        // the first numbered code. The two must change together, or a pressed button would carry
        // another button's name.
        for (int j = 1; j <= 11; ++j)
        {
            for (int b = 0; b < kJoystickButtonCount; ++b)
                names[kKeyFirstNumberedJoystickButton + kJoystickButtonCount * (j - 1) + b] =
                    InputManager::GetJoystickButtonName(j, b);
        }
    }
};

const KeyNameTable& GetKeyNames()
{
    // Built on first use; the language makes that initialisation happen once even with several
    // threads.
    static const KeyNameTable table;
    return table;
}

typedef std::map<std::string, int> NameToKeyMap;
// Reverse of the name table. SetupKeyNameMapping creates it and InputManager::CleanupClass deletes
// it.
NameToKeyMap* g_NameToKey = nullptr;

/// A key field stored as its name.
template<class TransferFunction>
void TransferKey(TransferFunction& transfer, int& code, const char* name, TransferMetaFlags flags)
{
    // When writing, this is the name to store. When reading, it is replaced by the stored name and
    // turned back into a code; a name without a key becomes 0.
    std::string keyName = KeyToString(code);
    transfer.Transfer(keyName, name, flags);
    if constexpr (TransferFunction::IsReading())
    {
        if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        {
            // Stored data without this field leaves the code as it was.
            if (!transfer.DidReadLastProperty())
                return;
        }
        code = StringToKey(keyName);
    }
}

template<class TransferFunction>
void TransferKeySet(TransferFunction& transfer, KeyBitSet& set)
{
    // The words are preceded by the number of bits and the number of bytes, which lets a reader
    // recognise a set of another size.
    int32_t bits = kKeyCodeCount;
    int32_t bytes = KeyBitSet::kWordCount * 4;
    transfer.TransferBasicData(bits);
    transfer.TransferBasicData(bytes);
    if constexpr (TransferFunction::IsReading())
    {
        CachedReader& reader = transfer.GetCachedReader();
        if (bits != kKeyCodeCount || bytes != (bits + 31) / 32 * 4)
        {
            // A set of another size would be written past our words: skip it.
            ErrorString("Input state record has a key set of an unexpected size; the set was left unchanged.");
            // Rounds up to whole words, so 5 bytes skip 8, and a negative count skips nothing.
            // Skipping keeps the data that follows readable at its right place.
            const size_t skip = bytes < 0 ? 0 : ((size_t)(uint32_t)bytes + 3) & ~(size_t)3;
            if (reader.FitsInReadableRange(skip))
                reader.Skip(skip);
            else
                reader.OutOfBoundsError(reader.GetPosition(), skip);
            return;
        }
        for (int i = 0; i < KeyBitSet::kWordCount; ++i)
            transfer.TransferBasicData(set.Words()[i]);
        // Clears the bits past the last key code, which Any would otherwise count as held keys.
        // The mask needs a kKeyCodeCount that is no multiple of 32: for such a count it would be 0
        // and wipe the whole word.
        set.Words()[KeyBitSet::kWordCount - 1] &= (1u << (kKeyCodeCount % 32)) - 1u;
    }
    else
    {
        for (int i = 0; i < KeyBitSet::kWordCount; ++i)
            transfer.TransferBasicData(set.Words()[i]);
    }
}
}

// ---------------------------------------------------------------------------
// Key sets and names

void KeyBitSet::ClearAll()
{
    std::fill(m_Words.begin(), m_Words.end(), 0u);
}

bool KeyBitSet::Any() const
{
    // Asked twice a frame: the words are or-ed together without a branch each.
    uint32_t any = 0;
    for (const uint32_t word : m_Words)
        any |= word;
    return any != 0;
}

void SetupKeyNameMapping()
{
    // The pointer is tested as well as the flag, because CleanupClass deletes the map and a later
    // call must then build it again.
    static bool done = false;
    if (done && g_NameToKey != nullptr)
        return;
    if (g_NameToKey == nullptr)
        g_NameToKey = ORVEL_NEW(NameToKeyMap, kMemResource)();
    const KeyNameTable& table = GetKeyNames();
    // Where codes share a name the highest one stays. That concerns the empty name of unnamed
    // codes, which StringToKey answers before it looks into the map.
    for (int code = 0; code < kKeyCodeCount; ++code)
        (*g_NameToKey)[table.names[code]] = code;
    done = true;
}

int StringToKey(const std::string& name)
{
    if (name.empty())
        return 0;
    // Builds the map on demand, so default axes can be made even before InitializeClass has run.
    if (g_NameToKey == nullptr)
        SetupKeyNameMapping();
    NameToKeyMap::const_iterator it = g_NameToKey->find(name);
    return it != g_NameToKey->end() ? it->second : 0;
}

std::string KeyToString(int code)
{
    // The cast turns a negative code into a very large number, so one comparison rejects both
    // ends.
    if ((unsigned)code >= (unsigned)kKeyCodeCount)
        return std::string();
    return GetKeyNames().names[code];
}

int JoystickButtonToKey(int joystick, int button)
{
    // Goes through the name, so a joystick or button outside the table gives 0.
    return StringToKey(InputManager::GetJoystickButtonName(joystick, button));
}

uint16_t NormalizeInputCharacter(uint16_t character)
{
    // Folds 3 and 13 into newline (10) and 127 into backspace (8), so text input has one code for
    // each.
    if (character == 3 || character == 13)
        return 10;
    if (character == 127)
        return 8;
    return character;
}

std::string InputManager::GetJoystickButtonName(int joystick, int button)
{
    char buffer[100];
    if (joystick == 0)
        snprintf(buffer, sizeof(buffer), "joystick button %d", button);
    else
        snprintf(buffer, sizeof(buffer), "joystick %d button %d", joystick, button);
    return buffer;
}

// ---------------------------------------------------------------------------
// InputAxis

InputAxis::InputAxis(const std::string& name)
    : type(0)
    , snap(false)
    , invert(false)
    , m_Value(0.0f)
    , m_RawValue(0.0f)
    , axis(0)
    , joyNum(0)
    , sensitivity(0.1f)
    , dead(0.001f)
    , gravity(0.0f)
    , positiveKey(0)
    , negativeKey(0)
    , altPositiveKey(0)
    , altNegativeKey(0)
    , m_NameHash(FNVHash(name.c_str()))
    , m_Name(name)
{
}

void InputAxis::SetName(const std::string& name)
{
    // The hash must follow the name: ForEachMatching compares it first, and an axis with an old
    // hash would not be found.
    m_Name = name;
    UpdateNameHash();
}

void InputAxis::UpdateNameHash()
{
    m_NameHash = FNVHash(m_Name.c_str());
}

void InputAxis::MakeAnalogKey(int positive, int negative, int altPositive, int altNegative)
{
    // Type 0 is an axis driven by keys. Sensitivity 3 means 3 units a second: with steps of 0.02 s
    // the value grows by 0.06 and reaches 1 on the 17th step. Gravity takes it back at the same
    // rate.
    positiveKey = positive;
    negativeKey = negative;
    altPositiveKey = altPositive;
    altNegativeKey = altNegative;
    type = 0;
    sensitivity = 3.0f;
    gravity = 3.0f;
    snap = true;
}

void InputAxis::MakeButton(int positive, int altPositive)
{
    // The rates are so high that one step does it: at 0.016 s the value would grow by 16 and is
    // clamped to 1. Releasing the key drops it to 0 just as fast.
    positiveKey = positive;
    altPositiveKey = altPositive;
    negativeKey = 0;
    altNegativeKey = 0;
    type = 0;
    sensitivity = 1000.0f;
    gravity = 1000.0f;
    snap = false;
}

void InputAxis::MakeMouse(int mouseAxis)
{
    // Type 1 reads the mouse movement of the frame: a movement of 5 gives 0.5.
    type = 1;
    axis = mouseAxis;
    dead = 0.0f;
    sensitivity = 0.1f;
}

void InputAxis::MakeJoystick(int joystickAxis)
{
    // Type 2 reads a joystick position. The caller sets joyNum, where 0 means the merged
    // joysticks.
    type = 2;
    axis = joystickAxis;
    sensitivity = 1.0f;
    dead = 0.19f;
    gravity = 0.0f;
    snap = false;
}

void InputAxis::DoGravity(float time)
{
    if (gravity == 0.0f)
        return;
    // Moves the value towards 0 and stops there instead of crossing. With gravity 3 and steps of
    // 0.1 s, 0.5 becomes 0.2 and then 0.
    if (m_Value > 0.0f)
    {
        m_Value -= gravity * time;
        if (m_Value < 0.0f)
            m_Value = 0.0f;
    }
    else if (m_Value < 0.0f)
    {
        m_Value += gravity * time;
        if (m_Value > 0.0f)
            m_Value = 0.0f;
    }
}

void InputAxis::Update()
{
    // For updating a single axis. ProcessInput calls UpdateFrom itself, to look up the managers
    // once for all axes.
    const InputManager* manager = GetInputManagerPtr();
    if (manager == nullptr)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    UpdateFrom(*manager, time != nullptr ? time->GetDeltaTime() : 0.0f);
}

// Both set the value and the raw value whatever they were.
inline void InputAxis::UpdateJoystick(const InputManager& input)
{
    // The raw value is the reading without sensitivity and dead zone. The rest is stretched so
    // that it starts at 0 at the edge of the dead zone: with sensitivity 1 and dead 0.19, a
    // reading of 0.6 gives 0.41 / 0.81, about 0.506, and 1 still gives 1.
    const float reading = input.GetJoystickPosition(joyNum, axis);
    m_RawValue = reading;
    const float v = reading * sensitivity;
    if (v > 1.0f)
        m_Value = 1.0f;
    else if (v < -1.0f)
        m_Value = -1.0f;
    else if (-dead < v && v < dead)
        m_Value = 0.0f;
    else if (dead >= 1.0f)
        m_Value = 0.0f; // no range is left outside the dead zone
    else if (v > 0.0f)
        m_Value = (v - dead) / (1.0f - dead);
    else
        m_Value = -((-v - dead) / (1.0f - dead));
}

inline void InputAxis::UpdateMouse(const InputManager& input)
{
    float movement;
    // The axis number is not the array index: axis 3 reads entry 2, and every number besides 0, 1
    // and 3 reads entry 3, among them the 2 of the default scroll wheel.
    switch (axis)
    {
        case 0: movement = input.m_MouseDelta[0]; break;
        case 1: movement = input.m_MouseDelta[1]; break;
        case 3: movement = input.m_MouseDelta[2]; break;
        default: movement = input.m_MouseDelta[3]; break;
    }
    m_RawValue = movement;
    m_Value = movement * sensitivity;
}

inline void InputAxis::UpdateWithNoKeyHeld(const InputManager& input, float dt)
{
    // A mouse or joystick axis overwrites its value: the inverting of the
    // value it had before makes no difference and is left out.
    if (type == 0 && m_Value == 0.0f)
    {
        m_RawValue = invert ? -0.0f : 0.0f;
        return;
    }
    if (type == 1)
        UpdateMouse(input);
    else if (type == 2)
        UpdateJoystick(input);
    else
    {
        // A key axis still on its way back to 0 needs the gravity step. UpdateFrom inverts by
        // itself, so the inverting below must not run too.
        UpdateFrom(input, dt);
        return;
    }
    if (invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

void InputAxis::UpdateFrom(const InputManager& input, float dt)
{
    // The stored value is already inverted, so it is turned back for the arithmetic below and
    // inverted again at the end. A stored -0.4 with the positive key held becomes 0.4, grows to
    // 0.46 and is stored as -0.46.
    if (invert)
        m_Value = -m_Value;

    if (type == 2)
        UpdateJoystick(input);
    else if (type == 1)
        UpdateMouse(input);
    else if (type == 0)
    {
        // Code 0 means that no key is assigned, and the range test keeps odd codes from stored
        // settings out of the key set.
        auto down = [&input](int code) { return code > 0 && code < kKeyCodeCount && input.GetKey(code); };
        const bool pos = down(positiveKey) || down(altPositiveKey);
        const bool neg = down(negativeKey) || down(altNegativeKey);
        m_RawValue = 0.0f;
        // Opposite keys cancel out: the raw value is 0 and the smoothed value stays where it is,
        // without gravity.
        if (pos && neg)
        {
        }
        else if (pos)
        {
            // With snap, reversing the direction first puts the value at 0 for this step; it
            // starts to grow on the next one.
            if (snap && m_Value < 0.0f)
            {
                m_Value = 0.0f;
            }
            else
            {
                // Without snap a value on the other side is helped along by gravity: from -0.5
                // with both rates at 3 and a step of 0.1 s it goes to -0.2 and then to 0.1.
                m_Value += sensitivity * dt;
                if (m_Value < 0.0f)
                    m_Value += gravity * dt;
                m_Value = m_Value < 1.0f ? m_Value : 1.0f;
            }
            m_RawValue = 1.0f;
        }
        else if (neg)
        {
            // Mirror image of the positive branch, clamped at -1.
            if (snap && m_Value > 0.0f)
            {
                m_Value = 0.0f;
            }
            else
            {
                m_Value -= sensitivity * dt;
                if (m_Value > 0.0f)
                    m_Value -= gravity * dt;
                m_Value = m_Value > -1.0f ? m_Value : -1.0f;
            }
            m_RawValue = -1.0f;
        }
        else
        {
            DoGravity(dt);
        }
    }

    if (invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

std::string InputAxis::GetDescriptiveName(bool negative) const
{
    // The sign is added only where the two directions would otherwise read alike. An axis
    // "Horizontal" with a negative key gives "Horizontal (+)" and "Horizontal (-)", while "Jump"
    // without one stays "Jump". A descriptive negative name is used as it is and also spares the
    // positive one its suffix.
    if (negative)
    {
        if (!descriptiveNegativeName.empty())
            return descriptiveNegativeName;
        if (!descriptiveName.empty())
            return descriptiveName + " (-)";
        return m_Name + " (-)";
    }
    if (descriptiveName.empty())
        return negativeKey == 0 ? m_Name : m_Name + " (+)";
    if (negativeKey != 0 && descriptiveNegativeName.empty())
        return descriptiveName + " (+)";
    return descriptiveName;
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    // A pass that only remaps object references finds none here, so no field is visited.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        UpdateNameHash();
        return;
    }
    // Reading and writing share this sequence, so the order, names and types of the fields are the
    // stored format. Reading sets m_Name directly, past SetName, hence the hash update after it.
    transfer.Transfer(m_Name, "m_Name");
    UpdateNameHash();
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKey(transfer, negativeKey, "negativeButton", kInputFieldFlag);
    TransferKey(transfer, positiveKey, "positiveButton", kInputFieldFlag);
    TransferKey(transfer, altNegativeKey, "altNegativeButton", kInputFieldFlag);
    TransferKey(transfer, altPositiveKey, "altPositiveButton", kInputFieldFlag);
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", kInputFieldFlag);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    // The two bools before it take a byte each; this brings the integers that follow back to their
    // alignment.
    transfer.Align();
    transfer.Transfer(type, "type", kInputFieldFlag);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

// ---------------------------------------------------------------------------
// InputManager

InputManager::InputManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_MousePosition(0.0f, 0.0f)
    , m_JoystickPos(kJoystickEntryCount, std::vector<float>(kJoystickAxisCount, 0.0f))
    , m_CompositionCursorPos(0.0f, 0.0f)
    , m_TextFieldInput(false)
    , m_EatKeyPressOnTextFieldFocus(true)
    , m_IMECompositionMode(0)
    , m_IMEIsSelected(false)
    , m_ShouldQuit(false)
    , m_SimulateMouseWithTouches(true)
{
    std::fill(m_MouseDelta, m_MouseDelta + 4, 0.0f);
    // The members it relies on are already set up; it appends the default axes to the still empty
    // list.
    MakeDefault();
}

InputManager::~InputManager()
{
    // The look-up must not answer with this manager's address once another object may take it.
    InputManagerDetail::gLookUp.Forget(this);
}

void InputManager::InitializeClass()
{
    SetupKeyNameMapping();
}

void InputManager::CleanupClass()
{
    if (g_NameToKey != nullptr)
    {
        // Resetting the pointer to null is what lets SetupKeyNameMapping and StringToKey build the
        // map again later.
        ORVEL_DELETE(g_NameToKey, kMemResource);
        g_NameToKey = nullptr;
    }
}

void InputManager::Reset()
{
    Super::Reset();
    // MakeDefault appends, so without this the default axes would be in the list twice.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefault();
}

void InputManager::MakeDefault()
{
    // Keys are given by name; an empty name gives 0, which means no key.
    auto analog = [this](const char* name, const char* pos, const char* neg, const char* altPos, const char* altNeg) {
        InputAxis axis(name);
        axis.MakeAnalogKey(StringToKey(pos), StringToKey(neg), StringToKey(altPos), StringToKey(altNeg));
        m_Axes.push_back(axis);
    };
    auto button = [this](const char* name, const char* pos, const char* altPos) {
        InputAxis axis(name);
        axis.MakeButton(StringToKey(pos), StringToKey(altPos));
        m_Axes.push_back(axis);
    };
    auto mouse = [this](const char* name, int index) {
        InputAxis axis(name);
        axis.MakeMouse(index);
        m_Axes.push_back(axis);
    };
    auto joystick = [this](const char* name, int index, bool inverted) {
        InputAxis axis(name);
        axis.MakeJoystick(index);
        axis.joyNum = 0;
        axis.invert = inverted;
        m_Axes.push_back(axis);
    };
    // Several names appear twice, once for keys and once for a joystick. The queries combine all
    // axes of a name, so either device can drive it.
    analog("Horizontal", "right", "left", "d", "a");
    analog("Vertical", "up", "down", "w", "s");
    button("Fire1", "left ctrl", "mouse 0");
    button("Fire2", "left alt", "mouse 1");
    button("Fire3", "left shift", "mouse 2");
    button("Jump", "space", "");
    mouse("Mouse X", 0);
    mouse("Mouse Y", 1);
    mouse("Mouse ScrollWheel", 2);
    joystick("Horizontal", 0, false);
    // Inverted because up on a joystick reads as negative: a reading of -1 gives a value of 1.
    joystick("Vertical", 1, true);
    button("Fire1", "joystick button 0", "");
    button("Fire2", "joystick button 1", "");
    button("Fire3", "joystick button 2", "");
    button("Jump", "joystick button 3", "");
    AddGUIAxes(m_Axes);
}

void InputManager::AddGUIAxes(std::vector<InputAxis>& axes)
{
    // "Submit" takes two entries, since one button axis holds only a key and an alternative. The
    // entries are appended without looking for existing ones, so call this once per list.
    const char* const buttons[3][3] = {
        {"Submit", "return", "joystick button 0"}, {"Submit", "enter", "space"}, {"Cancel", "escape", "joystick button 1"}};
    for (const auto& entry : buttons)
    {
        InputAxis axis(entry[0]);
        axis.MakeButton(StringToKey(entry[1]), StringToKey(entry[2]));
        axes.push_back(axis);
    }
}

template<class Visit>
void InputManager::ForEachMatching(const std::string& name, Visit visit) const
{
    const uint32_t hash = FNVHash(name.c_str());
    for (const InputAxis& axis : m_Axes)
    {
        // The hash rules out most axes cheaply; the name is compared as well because different
        // names can share a hash.
        if (axis.GetNameHash() == hash && axis.GetName() == name)
            visit(axis);
    }
}

float InputManager::GetAxis(const std::string& name) const
{
    // The axis furthest from 0 wins, with its sign: 0.3 from the keys and -0.8 from a stick give
    // -0.8. On a tie the earlier axis stays, and an unknown name gives 0.
    float result = 0.0f;
    ForEachMatching(name, [&result](const InputAxis& axis) {
        if (std::fabs(axis.GetValue()) > std::fabs(result))
            result = axis.GetValue();
    });
    return result;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    float result = 0.0f;
    ForEachMatching(name, [&result](const InputAxis& axis) {
        if (std::fabs(axis.GetValueRaw()) > std::fabs(result))
            result = axis.GetValueRaw();
    });
    return result;
}

bool InputManager::GetButton(const std::string& name) const
{
    bool result = false;
    ForEachMatching(name, [this, &result](const InputAxis& axis) {
        result = result || IsDown(axis.positiveKey) || IsDown(axis.negativeKey) || IsDown(axis.altPositiveKey) ||
                 IsDown(axis.altNegativeKey);
    });
    return result;
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    bool result = false;
    ForEachMatching(name, [this, &result](const InputAxis& axis) {
        // Only key axes can report a press, and code 0 is skipped as no key.
        if (axis.type == 0)
        {
            for (int code : {axis.positiveKey, axis.negativeKey, axis.altPositiveKey, axis.altNegativeKey})
                result = result || (code > 0 && GetKeyDown(code));
        }
    });
    return result;
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    bool result = false;
    ForEachMatching(name, [this, &result](const InputAxis& axis) {
        if (axis.type == 0)
        {
            for (int code : {axis.positiveKey, axis.negativeKey, axis.altPositiveKey, axis.altNegativeKey})
                result = result || (code > 0 && GetKeyUp(code));
        }
    });
    return result;
}

bool InputManager::HasAxisOrButton(const std::string& name) const
{
    // Lets a caller tell an unknown name from an axis at rest, since GetAxis gives 0 for both.
    bool found = false;
    ForEachMatching(name, [&found](const InputAxis&) { found = true; });
    return found;
}

void InputManager::SetKeyState(int code, bool down)
{
    if (!InRange(code))
        return;
    if (down)
    {
        // Only a change from up to down counts as a press, so repeated reports of a held key add
        // nothing. A key pressed and released within one frame is in both frame sets although it
        // is no longer held.
        if (!m_CurrentKeyState.Test(code))
            m_ThisFrameKeyDown.Set(code);
        m_CurrentKeyState.Set(code);
    }
    else
    {
        if (m_CurrentKeyState.Test(code))
            m_ThisFrameKeyUp.Set(code);
        m_CurrentKeyState.Clear(code);
    }
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    // Outside the table the answer is 0, so an axis set to a joystick or axis number that does not
    // exist simply rests.
    if (joystick < 0 || joystick >= (int)m_JoystickPos.size() || axis < 0 || axis >= (int)m_JoystickPos[joystick].size())
        return 0.0f;
    return m_JoystickPos[joystick][axis];
}

void InputManager::SetJoystickPosition(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= (int)m_JoystickPos.size() || axis < 0 || axis >= (int)m_JoystickPos[joystick].size())
        return;
    // Meant for joysticks from 1 on: entry 0 is rebuilt by ProcessInput, which replaces a value
    // written there. The flag tells it that there is something new to merge.
    m_JoystickPos[joystick][axis] = value;
    m_JoystickPosWritten = true;
}

void InputManager::ProcessInput()
{
    // Entry 0 becomes the combination of all joysticks, which axes with joyNum 0 read. It starts
    // from 0 each time, so that a released stick does not leave its old value. If joystick 1 reads
    // 0.3 and joystick 2 reads -0.7, the result is -0.7. Without new writes the previous result
    // still holds.
    if (!m_JoystickPos.empty() && m_JoystickPosWritten)
    {
        m_JoystickPosWritten = false;
        std::vector<float>& merged = m_JoystickPos[0];
        std::fill(merged.begin(), merged.end(), 0.0f);
        for (size_t j = 1; j < m_JoystickPos.size(); ++j)
        {
            const std::vector<float>& entry = m_JoystickPos[j];
            const size_t count = std::min(entry.size(), merged.size());
            // The larger magnitude wins, the merged value on a tie (or a NaN),
            // four axes at a time: |kept| < |value| is false for a NaN as
            // |value| > |kept| is, and the selection copies the bits.
            const float* in = entry.data();
            float* out = merged.data();
            // Keeps all bits but the sign, which gives the absolute value as std::fabs does.
            const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
            size_t a = 0;
            for (; a + 4 <= count; a += 4)
            {
                const __m128 value = _mm_loadu_ps(in + a);
                const __m128 kept = _mm_loadu_ps(out + a);
                const __m128 wins = _mm_cmplt_ps(_mm_and_ps(kept, magnitude), _mm_and_ps(value, magnitude));
                // Takes value where wins is all ones and kept where it is all zeros. The loads and
                // the store accept unaligned addresses, which a vector of floats may have.
                _mm_storeu_ps(out + a, _mm_or_ps(_mm_and_ps(wins, value), _mm_andnot_ps(wins, kept)));
            }
            // The axes left over when the count is no multiple of four: with 30, the loop above
            // handles 0 to 27 and this one 28 and 29.
            for (; a < count; ++a)
            {
                if (std::fabs(in[a]) > std::fabs(out[a]))
                    out[a] = in[a];
            }
        }
    }
    // Every axis reads the same managers: they are looked up once for the pass.
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Most frames hold no key: the key axes at rest then read none of theirs.
    if (input->GetAnyKey())
    {
        // Runs after the merge, because a joystick axis may read entry 0.
        for (InputAxis& axis : m_Axes)
            axis.UpdateFrom(*input, dt);
    }
    else
    {
        for (InputAxis& axis : m_Axes)
            axis.UpdateWithNoKeyHeld(*input, dt);
    }
}

void InputManager::InputEndFrame()
{
    // Call it after everything that reads the frame: presses, releases, mouse movement and typed
    // text are gone afterwards. Held keys and joystick positions stay, as they last until a new
    // report changes them.
    m_ThisFrameKeyDown.ClearAll();
    m_ThisFrameKeyUp.ClearAll();
    std::fill(m_MouseDelta, m_MouseDelta + 4, 0.0f);
    m_InputString.clear();
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValues();
    // Cleared directly and not through SetKeyState, so keys held until now report no release. If
    // such a key is reported down again, it counts as a new press.
    m_CurrentKeyState.ClearAll();
    m_ThisFrameKeyDown.ClearAll();
    m_ThisFrameKeyUp.ClearAll();
    for (std::vector<float>& entry : m_JoystickPos)
        std::fill(entry.begin(), entry.end(), 0.0f);
    // The positions were changed without SetJoystickPosition, so the flag is set by hand and the
    // next pass merges again.
    m_JoystickPosWritten = true;
    std::fill(m_MouseDelta, m_MouseDelta + 4, 0.0f);
}

bool InputManager::ConfigureButton(int& code) const
{
    for (int c = 0; c < kKeyCodeCount; ++c)
    {
        // Jumps over the codes for any joystick. A joystick button sets that code along with its
        // own, and the lower shared code would be found first and hide which joystick it was.
        if (c == kKeyJoystickButton0)
            c = kKeyFirstNumberedJoystickButton;
        if (m_ThisFrameKeyDown.Test(c))
        {
            code = c;
            return true;
        }
    }
    return false;
}

bool InputManager::GetEnableIMEComposition() const
{
    // Mode 0 follows whether a text field has the input, 1 turns composition on, and other modes
    // turn it off.
    if (m_IMECompositionMode == 0)
        return m_TextFieldInput;
    return m_IMECompositionMode == 1;
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes", kInputFieldFlag);
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Settings stored as version 1 get the submit and cancel axes appended after their own;
        // newer ones are taken as stored.
        if (transfer.IsVersionSmallerOrEqual(1))
            AddGUIAxes(m_Axes);
    }
}

template<class TransferFunction>
void InputManager::TransferState(TransferFunction& transfer)
{
    // Writing and reading both run through here, so the order of these calls is the layout of the
    // record and must stay the same on both sides.
    transfer.Transfer(m_Axes, "m_Axes");

    // The joystick table: read into a copy, kept only where it fits ours.
    std::vector<std::vector<float> > joysticks = m_JoystickPos;
    transfer.Transfer(joysticks, "m_JoystickPos");
    if constexpr (TransferFunction::IsReading())
    {
        for (size_t j = 0; j < m_JoystickPos.size() && j < joysticks.size(); ++j)
        {
            // A record with fewer joysticks or axes changes only the part it covers, and extra
            // values are dropped. The table keeps its own size, on which the bounds checks and the
            // merge rely.
            const size_t count = std::min(m_JoystickPos[j].size(), joysticks[j].size());
            std::copy(joysticks[j].begin(), joysticks[j].begin() + count, m_JoystickPos[j].begin());
        }
        // The copy above bypasses SetJoystickPosition, so entry 0 has to be marked for a new
        // merge.
        m_JoystickPosWritten = true;
    }

    TransferKeySet(transfer, m_CurrentKeyState);
    TransferKeySet(transfer, m_ThisFrameKeyDown);
    TransferKeySet(transfer, m_ThisFrameKeyUp);
    for (float& delta : m_MouseDelta)
        transfer.TransferBasicData(delta);
    transfer.TransferBasicData(m_MousePosition.x);
    transfer.TransferBasicData(m_MousePosition.y);
    // Two integers that are written as 0 and dropped when read. They are part of the layout, so a
    // record stays the same length only while they are kept.
    int32_t reserved[2] = {0, 0};
    transfer.TransferBasicData(reserved[0]);
    transfer.TransferBasicData(reserved[1]);
}

void InputManager::VirtualTransferState(StreamedBinaryWrite<false>& transfer)
{
    // Virtual functions cannot be templates, so one overload for writing and one for reading lead
    // to the shared template.
    TransferState(transfer);
}

void InputManager::VirtualTransferState(StreamedBinaryRead<false>& transfer)
{
    TransferState(transfer);
}

// Kept look-up of the current manager. The destructor makes it forget its object, so it cannot
// return the address of a destroyed manager.
KeptManagerLookUp<InputManager, ManagerContext::kInputManager> InputManagerDetail::gLookUp;

void SetInputManagerPtr(InputManager* manager)
{
    SetManagerPtrInContext(ManagerContext::kInputManager, manager);
}

IMPLEMENT_OBJECT_CLASS(InputManager, InputManager)
IMPLEMENT_OBJECT_SERIALIZE(InputManager)
