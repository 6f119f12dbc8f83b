#pragma once

#include <cstdint>
#include <deque>

#include "Runtime/Math/Vector2.h"

struct NSEvent;
class NSView;

/// One input occurrence as the immediate-mode GUI and scripts see it.
class InputEvent
{
public:
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        kIgnore = 11,
        kUsed = 12,
        kValidateCommand = 13,
        kExecuteCommand = 14,
        kContextClick = 15,
        kDragExited = 16
    };

    enum Modifiers
    {
        kShift = 1,
        kControl = 2,
        kAlt = 4,
        kCommand = 8,
        kNumeric = 16,
        kCapsLock = 32,
        kFunctionKey = 64
    };

    InputEvent();
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    /// An empty event ("kIgnore", every number 0) for the display.
    void Init(int displayIndex);
    /// A validate (or, with execute, an execute) command event named name.
    static InputEvent CommandStringEvent(const char* name, bool execute);

    // Events of the application layer (defined with the Cocoa input events,
    // Runtime/osx/Input): the first form has no view and ignores a mouse down
    // above the screen's top; the second is located in view.
    explicit InputEvent(const NSEvent* event);
    InputEvent(const NSEvent* event, NSView* view, bool filterMouseDown);
    void Init(const NSEvent* event, NSView* view, bool filterMouseDown);
    /// The input manager's mouse position flipped by the view's height (the
    /// screen's without a view); clears button, pressure, delta, click count,
    /// command string and display index.
    void GetImmediateMousePosition(const NSEvent* event, NSView* view);
    /// A repaint event from the current event of the view's window.
    static InputEvent RepaintEvent(NSView* view);
    /// A command event at the immediate mouse position of the view.
    static InputEvent CommandStringEvent(const char* name, bool execute, NSView* view);
    /// Prints the event's description to the console.
    void Debug() const;
    /// The text Debug prints.
    static const char* GetTypeName(uint64_t type);

    const char* GetCommandString() const { return m_CommandString; }
    void SetCommandString(const char* text);

    uint64_t type;
    Vector2f mousePosition;
    Vector2f delta;
    int button;
    int modifiers;
    float pressure;
    int clickCount;
    uint16_t character;
    uint16_t keycode;
    int displayIndex;

private:
    char* m_CommandString;
};

/// Normalises a key event after its character, key code and modifiers are set.
void SanitizeKeyEvent(InputEvent& event);

/// Handlers of drags; nothing in the player implements it.
class InputInterface
{
public:
    virtual ~InputInterface() {}
    virtual bool ProcessEvent(InputEvent& event) = 0;
    virtual bool PerformDrag(InputEvent&) { return false; }
    virtual bool UpdateDrag(InputEvent&) { return false; }
};

/// The frame's queue of GUI events, oldest first.
class GUIEventManager
{
public:
    /// Appends a copy unless the event is "kIgnore" or type 16.
    void QueueEvent(const InputEvent& event);
    /// Moves the oldest event into event; false (event untouched) when empty.
    bool PopEvent(InputEvent& event);
    int GetEventCount() const { return (int)m_Events.size(); }
    /// The event at index (0 the oldest); the caller keeps index below the count.
    const InputEvent& GetEventAtIndex(int index) const;
    void RemoveEventAtIndex(int index);
    /// The newest event of the display, or null.
    const InputEvent* GetLastEventForDisplay(int displayIndex) const;
    void ClearEvents()
    {
        if (!m_Events.empty())
            m_Events.clear();
    }

private:
    std::deque<InputEvent> m_Events;
};

GUIEventManager& GetGUIEventManager();
