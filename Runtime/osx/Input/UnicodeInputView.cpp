/*
 * Translates key presses and input-method answers into queued GUI events. keyDown stores the key
 * code, clears its flags and hands the event to the text system, which calls back into insertText,
 * setMarkedText, unmarkText or doCommandBySelector before returning. Those callbacks report
 * through the flags, and keyDown then decides whether the original key must still be queued, and
 * in what form. The text being composed is held twice, in the view for committing it later and in
 * the input manager for others to read, and both copies are set and cleared together.
 */
#include "Runtime/osx/Input/UnicodeInputView.h"

#include "Platform/AppKit/NSTextInputContext.h"

#include "Runtime/Core/Strings/ConvertUTF.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"

// keyDown clears it before the text system runs and setMarkedText sets it; in this file it only
// decides what becomes of Backspace.
bool gKeyEventHandledByInputManager = false;

namespace
{
// Not owned: whoever sets it must clear it before the view goes away.
UnicodeInputView* gCurrentEventInputView = nullptr;
PlainTextInputSystem gPlainTextSystem;

const uint16_t kBackspace = 8;
const uint16_t kEscape = 27;
}

void PlainTextInputSystem::InterpretKeyEvent(UnicodeInputView& view, const NSEvent& event)
{
    // The candidate window follows the composition cursor.
    if (NSWindow* window = view.window())
        AppKitSetInputSpot(window, view.firstRectForCharacterRange(NSRange{0, 0}));
    // Comes before the character test: a key the method took with no answer must return here, or
    // its letter would be typed as well.
    if (event.inputMethodTookKey || !event.textInput.empty())
    {
        view.replayTextInput(event.textInput);
        return;
    }
    const uint32_t modifiers = ConvertCocoaModifierFlags(event.modifierFlags);
    const bool command = (modifiers & (InputEvent::kCommand | InputEvent::kControl)) != 0;
    // Control characters (Return, Tab, Escape, Backspace, Delete) type nothing.
    const char16_t first = event.characters.empty() ? 0 : event.characters[0];
    // An event without characters gives 0 and becomes a command, as does Return (0x0D); a space
    // (0x20) is the first value that counts as text.
    const bool text = first >= 0x20 && first != 0x7F && !command;
    if (text)
        view.insertText(CocoaFieldsFromNSEvent(event).characters);
    else
        view.doCommandBySelector();
}

UnicodeInputView::UnicodeInputView(NSRect frame) : NSView(frame)
{
}

void UnicodeInputView::setCurrentEventInputView(UnicodeInputView* view)
{
    gCurrentEventInputView = view;
}

UnicodeInputView* UnicodeInputView::getCurrentEventInputView()
{
    return gCurrentEventInputView;
}

bool UnicodeInputView::becomeFirstResponder()
{
    if (InputManager* input = GetInputManagerPtr())
        input->m_TextFieldInput = false;
    return true;
}

bool UnicodeInputView::resignFirstResponder()
{
    abandonMarkedText();
    return true;
}

void UnicodeInputView::windowDidResignKey()
{
    abandonMarkedText();
}

void UnicodeInputView::keyDown(const NSEvent& cocoa)
{
    InputEvent event(&cocoa, this, true);
    // insertText receives only text, so it takes the key code for its leading key event from here.
    m_KeyCode = event.keycode;
    gKeyEventHandledByInputManager = false;
    m_DidGenerateKeyEvent = false;
    m_PassEventDown = false;

    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && input->GetEnableIMEComposition())
    {
        m_KeyEventNotHandledByInputManager = false;
        (m_TextSystem != nullptr ? *m_TextSystem : static_cast<TextInputSystem&>(gPlainTextSystem))
            .InterpretKeyEvent(*this, cocoa);
    }
    else
        m_KeyEventNotHandledByInputManager = true;

    if (!m_KeyEventNotHandledByInputManager)
    {
        const bool backspace = event.keycode == kBackspace;
        // Generated characters mean insertText has already queued the key. Otherwise a function
        // key the text system kept is dropped, while Backspace goes on even with that modifier
        // set.
        if (m_DidGenerateKeyEvent || !(backspace || (event.modifiers & InputEvent::kFunctionKey) == 0))
            return;
        // The text system did not type this character, so only the bare key goes out.
        event.character = 0;
        if (backspace && gKeyEventHandledByInputManager)
            event.keycode = 0;
    }
    // Must run before the key is queued, so that the committed text precedes it. A Backspace that
    // edited the composition has code 0 by now and leaves it alone.
    if (event.keycode == kBackspace || event.keycode == kEscape)
        abandonMarkedText();
    m_PassEventDown = !handleInputEventLikeWindows(event);
}

// Key ups bypass the text system and leave the composition and the flags alone.
void UnicodeInputView::keyUp(const NSEvent& cocoa)
{
    InputEvent event(&cocoa, this, true);
    handleInputEventLikeWindows(event);
}

void UnicodeInputView::replayTextInput(const std::vector<NSTextInputAction>& actions)
{
    for (const NSTextInputAction& action : actions)
    {
        if (action.kind == NSTextInputAction::kSetMarkedText)
            setMarkedText(action.text, NSRange{static_cast<unsigned long>(action.caret), 0});
        else if (action.kind == NSTextInputAction::kUnmarkText)
            unmarkText();
        else
            insertText(action.text);
    }
}

void UnicodeInputView::inputMethodCommitted(const std::vector<NSTextInputAction>& actions)
{
    replayTextInput(actions);
}

bool UnicodeInputView::sendInputEvent(const InputEvent& event)
{
    GetGUIEventManager().QueueEvent(event);
    return true;
}

// Splits a key down of (120, 'x') into (120, 0) and (0, 'x'). Key ups and keys with Command lose
// their character. The caller's event is modified.
bool UnicodeInputView::handleInputEventLikeWindows(InputEvent& event)
{
    if (event.character == 0 || event.keycode == 0)
        return sendInputEvent(event);
    if (event.type == InputEvent::kKeyDown && (event.modifiers & InputEvent::kCommand) == 0)
    {
        InputEvent key(event);
        key.character = 0;
        const bool sentKey = sendInputEvent(key);
        event.keycode = 0;
        const bool sentCharacter = sendInputEvent(event);
        return sentKey || sentCharacter;
    }
    event.character = 0;
    return sendInputEvent(event);
}

void UnicodeInputView::insertText(const std::string& text)
{
    InputEvent key;
    key.Init(0);
    key.type = InputEvent::kKeyDown;
    key.keycode = static_cast<uint16_t>(m_KeyCode);
    key.character = 0;
    // The key event goes out first, even when the text is empty.
    bool sent = sendInputEvent(key);

    dynamic_array<UTF16> units;
    ConvertUTF8toUTF16(text, units);
    InputEvent character(key);
    character.keycode = 0;
    // One event per UTF-16 unit: a character above U+FFFF arrives as two events, high surrogate
    // first.
    for (UTF16 unit : units)
    {
        m_DidGenerateKeyEvent = true;
        character.character = unit;
        sent = sendInputEvent(character) || sent;
    }
    m_PassEventDown = !sent;
    unmarkText();
}

void UnicodeInputView::setMarkedText(const std::string& text, NSRange)
{
    gKeyEventHandledByInputManager = true;
    if (InputManager* input = GetInputManagerPtr())
        input->m_CompositionString = text;
    m_HasMarkedText = true;
    m_MarkedText = text;
}

void UnicodeInputView::unmarkText()
{
    if (InputManager* input = GetInputManagerPtr())
        input->m_CompositionString.clear();
    m_HasMarkedText = false;
    m_MarkedText.clear();
}

// Answers from the input manager's string, not from m_HasMarkedText, so it is false without a
// manager or with an empty composition.
bool UnicodeInputView::hasMarkedText() const
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && !input->m_CompositionString.empty();
}

// Makes keyDown queue the original event with its character instead of the stripped one.
void UnicodeInputView::doCommandBySelector()
{
    m_KeyEventNotHandledByInputManager = true;
}

NSRect UnicodeInputView::firstRectForCharacterRange(NSRange) const
{
    Vector2f cursor(0.0f, 0.0f);
    if (InputManager* input = GetInputManagerPtr())
        cursor = input->m_CompositionCursorPos;
    NSRect rect;
    rect.origin.x = cursor.x + frame().origin.x;
    // The cursor is measured from the top and the rectangle from the bottom: height 600 and cursor
    // y 100 give 485, plus the frame origins.
    rect.origin.y = frame().size.height - 15.0 - cursor.y + frame().origin.y;
    if (NSWindow* owner = window())
    {
        rect.origin.x += owner->frame().origin.x;
        rect.origin.y += owner->frame().origin.y;
    }
    rect.size.width = 0;
    rect.size.height = 0;
    return rect;
}

void UnicodeInputView::abandonMarkedText()
{
    if (m_HasMarkedText)
    {
        // insertText clears m_MarkedText through unmarkText, so it is given a copy and not a
        // reference to the member.
        const std::string text = m_MarkedText;
        insertText(text);
    }
    (m_TextSystem != nullptr ? *m_TextSystem : static_cast<TextInputSystem&>(gPlainTextSystem)).MarkedTextAbandoned(*this);
    // insertText has not run when nothing was marked, and the text system may have touched the
    // composition in the call above.
    unmarkText();
}
