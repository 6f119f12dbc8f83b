/*
 * Implements the input event value type and the queue that hands such events to the GUI. Each
 * event owns a heap copy of its command string, so copying, assigning, re-initialising and
 * destroying all go through CopyString and FreeString. Events enter the queue by copy at the back
 * and leave at the front, and the queue can also be searched or edited by index. SanitizeKeyEvent
 * adjusts character and modifiers of a key event from its key code.
 */
#include "Runtime/Input/InputEvent.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
RuntimeStatic<GUIEventManager> gGUIEventManager(kMemInput, true, "GUIEventManager");

char* CopyString(const char* text)
{
    // Null stays null, so an event without a command differs from one with an empty command.
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(ORVEL_MALLOC(kMemInput, length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

void FreeString(char* text)
{
    if (text != nullptr)
        ORVEL_FREE(kMemInput, text);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Text longer than 255 characters is cut to fit; vsnprintf still ends it with a zero.
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}
}

// The pointer must be null before Init runs, because Init frees whatever it points to.
InputEvent::InputEvent() : m_CommandString(nullptr)
{
    Init(0);
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type)
    , mousePosition(other.mousePosition)
    , delta(other.delta)
    , button(other.button)
    , modifiers(other.modifiers)
    , pressure(other.pressure)
    , clickCount(other.clickCount)
    , character(other.character)
    , keycode(other.keycode)
    , displayIndex(other.displayIndex)
    , m_CommandString(CopyString(other.m_CommandString))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    // The new string is copied before the old one is freed and before any field changes;
    // self-assignment has nothing to do.
    if (this == &other)
        return *this;
    char* copy = CopyString(other.m_CommandString);
    FreeString(m_CommandString);
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keycode = other.keycode;
    displayIndex = other.displayIndex;
    m_CommandString = copy;
    return *this;
}

InputEvent::~InputEvent()
{
    FreeString(m_CommandString);
}

void InputEvent::Init(int display)
{
    type = kIgnore;
    mousePosition = Vector2f(0.0f, 0.0f);
    delta = Vector2f(0.0f, 0.0f);
    button = 0;
    modifiers = 0;
    pressure = 0.0f;
    clickCount = 0;
    character = 0;
    keycode = 0;
    displayIndex = display;
    FreeString(m_CommandString);
    m_CommandString = nullptr;
}

void InputEvent::SetCommandString(const char* text)
{
    // Copying before freeing allows text to be this event's own command string.
    char* copy = CopyString(text);
    FreeString(m_CommandString);
    m_CommandString = copy;
}

InputEvent InputEvent::CommandStringEvent(const char* name, bool execute)
{
    InputEvent event;
    event.Init(0);
    event.type = execute ? kExecuteCommand : kValidateCommand;
    event.SetCommandString(name);
    return event;
}

const char* InputEvent::GetTypeName(uint64_t type)
{
    static const char* const kNames[] = {"kMouseDown", "kMouseUp", "kMouseMove", "kMouseDrag", "kKeyDown", "kKeyUp",
                                         "kScrollWheel", "kRepaint", "kLayout", "kDragUpdated", "kDragPerform",
                                         "kIgnore", "kUsed", "kValidateCommand", "kExecuteCommand", "kContextClick"};
    // The table covers types 0 to 15, so kDragExited (16) gives "<unknown>". The type is unsigned,
    // which leaves no negative index to check.
    return type < sizeof(kNames) / sizeof(kNames[0]) ? kNames[type] : "<unknown>";
}

void InputEvent::Debug() const
{
    std::string text = Format("Event: %s for display %d\n", GetTypeName(type), displayIndex);
    if (type <= kMouseDrag)
    {
        text += Format("  Pos (%f, %f) \t   Delta: (%f, %f)\n", mousePosition.x, mousePosition.y, delta.x, delta.y);
        text += Format("  Button: %d", button);
        text += Format("  Click count: %d", clickCount);
    }
    else if (type >= kKeyDown && type <= kScrollWheel)
    {
        if (character >= 32 && character <= 127)
            text += Format("  character: '%c'\n", (char)character);
        else
            text += Format("  character: code %d\n", (int)character);
        text += Format("  keycode: '%d'\n", (int)keycode);
    }
    text += "  Mod: ";
    static const char* const kModifierWords[] = {"shift ", "ctrl ", "alt ", "cmd ", "num ", "capslock ", "fkey "};
    // Bit n of modifiers selects word n: modifiers 5 (1 + 4) prints "shift alt ".
    for (int bit = 0; bit < 7; ++bit)
    {
        if (modifiers & (1 << bit))
            text += kModifierWords[bit];
    }
    if ((modifiers & 0x7F) == 0)
        text += "none ";
    text += "\n";
    // The text is passed as an argument and not as the format, since a typed '%' may be part of
    // it.
    printf_console("%s", text.c_str());
}

void SanitizeKeyEvent(InputEvent& event)
{
    // A key held with control yields no text.
    if (event.modifiers & InputEvent::kControl)
        event.character = 0;
    // By the key names these codes are the keypad, "[0]" to "equals"; they lose the function-key
    // flag but keep their character.
    if (event.keycode >= 256 && event.keycode <= 272)
        event.modifiers &= ~InputEvent::kFunctionKey;
    // Arrows, home to page down, f1 to f15, backspace and delete count as function keys and carry
    // no character, so the line-end step below is not needed for them. Code 277 is left out.
    if ((event.keycode >= 273 && event.keycode <= 296 && event.keycode != 277) || event.keycode == 8 ||
        event.keycode == 127)
    {
        event.modifiers |= InputEvent::kFunctionKey;
        event.character = 0;
        return;
    }
    // Carriage return becomes newline, so readers need to test for one line end only.
    if (event.character == 13)
        event.character = 10;
}

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kIgnore || event.type == InputEvent::kDragExited)
        return;
    m_Events.push_back(event);
}

bool GUIEventManager::PopEvent(InputEvent& event)
{
    if (m_Events.empty())
        return false;
    // Assignment makes its own copy of the command string, so the result outlives the queue entry
    // removed next.
    event = m_Events.front();
    m_Events.pop_front();
    return true;
}

const InputEvent& GUIEventManager::GetEventAtIndex(int index) const
{
    // Checked only in builds with assertions. The reference survives further QueueEvent calls, but
    // not the removal of that event.
    assert(index >= 0 && index < (int)m_Events.size());
    return m_Events[index];
}

void GUIEventManager::RemoveEventAtIndex(int index)
{
    // The index is not checked: it must be from 0 to the count less one. Later events move down by
    // one, so a loop that removes must not advance past them.
    m_Events.erase(m_Events.begin() + index);
}

const InputEvent* GUIEventManager::GetLastEventForDisplay(int displayIndex) const
{
    // Searches from the newest end. The pointer leads into the queue and ends with the event it
    // points to.
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
    {
        if (it->displayIndex == displayIndex)
            return &*it;
    }
    return nullptr;
}

GUIEventManager& GetGUIEventManager()
{
    return *gGUIEventManager.Get();
}
