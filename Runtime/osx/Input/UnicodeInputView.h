#pragma once

// The view that turns keys and input-method traffic into GUI events: each key
// down goes through the text input system (dead keys, input methods), key and
// character events are queued like a Windows message loop (a key event, then
// a character event), and the text being composed is published to the input
// manager.

#include <string>

#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSWindow.h"
#include "Runtime/osx/Input/CocoaInputEvents.h"

class InputEvent;
class UnicodeInputView;

/// The text input system behind interpretKeyEvents: it answers through the
/// view's text-input methods (insertText, setMarkedText, unmarkText,
/// doCommandBySelector).
class TextInputSystem
{
public:
    virtual ~TextInputSystem() = default;
    virtual void InterpretKeyEvent(UnicodeInputView& view, const NSEvent& event) = 0;
    /// The view abandoned its composition.
    virtual void MarkedTextAbandoned(UnicodeInputView&) {}
};

/// The window system's: what the input method answered to the key (text
/// being composed, its end, committed text) is replayed; a key the method took
/// without an answer does nothing more. Other keys: the typed text is
/// inserted; keys without text, function keys and keys with Command or
/// Control become commands.
class PlainTextInputSystem : public TextInputSystem
{
public:
    void InterpretKeyEvent(UnicodeInputView& view, const NSEvent& event) override;
};

struct NSRange
{
    unsigned long location;
    unsigned long length;
};
const unsigned long NSNotFound = 0x7FFFFFFFFFFFFFFFul;

class UnicodeInputView : public NSView
{
public:
    explicit UnicodeInputView(NSRect frame);

    /// The text system keys go through (null: the plain one).
    void setTextInputSystem(TextInputSystem* system) { m_TextSystem = system; }

    static void setCurrentEventInputView(UnicodeInputView* view);
    static UnicodeInputView* getCurrentEventInputView();

    bool acceptsFirstResponder() const { return true; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    void windowDidResignKey();

    void keyDown(const NSEvent& event) override;
    void keyUp(const NSEvent& event) override;
    /// Text the input method committed outside a key: inserted as typed.
    void inputMethodCommitted(const std::vector<NSTextInputAction>& actions) override;
    /// Replays an input method's answers through the text input protocol.
    void replayTextInput(const std::vector<NSTextInputAction>& actions);
    bool sendInputEvent(const InputEvent& event);
    bool handleInputEventLikeWindows(InputEvent& event);
    /// None in the player (no forwarding window).
    UnicodeInputView* getTextInputResponder() const { return nullptr; }

    // The text input protocol.
    void insertText(const std::string& text);
    void setMarkedText(const std::string& text, NSRange selectedRange);
    void unmarkText();
    bool hasMarkedText() const;
    NSRange markedRange() const { return NSRange{NSNotFound, 0}; }
    NSRange selectedRange() const { return NSRange{NSNotFound, 0}; }
    unsigned long characterIndexForPoint(CGPoint) const { return NSNotFound; }
    const void* conversationIdentifier() const { return this; }
    void doCommandBySelector();
    /// The candidate window's place: below the composition cursor, in window
    /// coordinates offset by the window's frame origin; size 0 x 0.
    NSRect firstRectForCharacterRange(NSRange range) const;
    void abandonMarkedText();

    bool m_KeyEventNotHandledByInputManager = false;
    bool m_DidGenerateKeyEvent = false;
    bool m_PassEventDown = false;
    int32_t m_KeyCode = 0;
    bool m_HasMarkedText = false;
    std::string m_MarkedText;
    void* m_TextInputForwardingWindow = nullptr;

private:
    TextInputSystem* m_TextSystem = nullptr;
};

/// Set while the input method takes the current key into its composition.
extern bool gKeyEventHandledByInputManager;
