/*
 * Drives the view with made-up key events and compares the GUI events it queues and the
 * composition string it publishes. The fixture installs a fresh input manager and a scripted text
 * system, whose lambdas call back into the view while keyDown is still running. Expected values
 * are (key code, character) pairs in queue order, and each Queued call drains the queue, so a
 * check covers only what happened since the previous one. The event queue, key tables and input
 * manager are global, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/osx/Input/UnicodeInputView.h"

namespace
{
// An input method driven by a script: per virtual key code what it does with
// the key; keys without a script go to the plain text system.
class ScriptedInputMethod : public TextInputSystem
{
public:
    // The script is looked up by virtual key code, not by character, so a test can replace one key
    // and leave the others to the plain system.
    void InterpretKeyEvent(UnicodeInputView& view, const NSEvent& event) override
    {
        std::map<int, std::function<void(UnicodeInputView&)> >::iterator it = script.find(event.keyCode);
        if (it != script.end())
            it->second(view);
        else
            plain.InterpretKeyEvent(view, event);
    }
    void MarkedTextAbandoned(UnicodeInputView&) override { ++abandoned; }

    std::map<int, std::function<void(UnicodeInputView&)> > script;
    PlainTextInputSystem plain;
    int abandoned = 0;
};

typedef std::vector<std::pair<int, int> > Events; // (key code, character)

class UnicodeInputViewTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // Kept so that TearDown can put back the manager that was installed before the test.
        m_PreviousInput = GetManagerPtrFromContext(ManagerContext::kInputManager);
        input = static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic()));
        SetInputManagerPtr(input);
        // Mode 1 sends keys through the text system, which the scripts depend on; TypingALetter
        // switches to 2 to go round it.
        input->m_IMECompositionMode = 1;
        ResetInputKeyTablesForTests();
        InitCocoaScancodeToSDL();
        // Events left over in the shared queue would show up in the first Queued call.
        GetGUIEventManager().ClearEvents();
        view.setTextInputSystem(&method);
    }
    void TearDown() override
    {
        GetGUIEventManager().ClearEvents();
        ResetInputKeyTablesForTests();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_PreviousInput);
        ObjectModelTest::TearDown();
    }

    static NSEvent Key(uint16_t keyCode, const char* characters, uint32_t flags = 0)
    {
        NSEvent event;
        event.type = NSEventTypeKeyDown;
        event.keyCode = keyCode;
        // The step through unsigned char keeps bytes above 0x7F from being sign-extended into
        // wrong UTF-16 units.
        for (const char* c = characters; *c != 0; ++c)
            event.characters.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
        event.modifierFlags = flags;
        return event;
    }

    // Empties the queue. Type 4 is a key down, the type insertText gives its character events as
    // well, so key ups must be popped by hand.
    Events Queued()
    {
        Events events;
        InputEvent event;
        while (GetGUIEventManager().PopEvent(event))
        {
            EXPECT_EQ(4u, event.type);
            events.emplace_back(event.keycode, event.character);
        }
        return events;
    }

    InputManager* input = nullptr;
    ScriptedInputMethod method;
    UnicodeInputView view{NSRect{{0, 0}, {400, 300}}};

private:
    Object* m_PreviousInput = nullptr;
};
}

TEST_F(UnicodeInputViewTest, TypingALetter)
{
    view.keyDown(Key(7, "x"));
    EXPECT_EQ((Events{{120, 0}, {0, 'x'}}), Queued());
    input->m_IMECompositionMode = 2;
    // Here keyDown skips the text system and handleInputEventLikeWindows splits the event, giving
    // the same pair that insertText queued above.
    view.keyDown(Key(7, "x"));
    EXPECT_EQ((Events{{120, 0}, {0, 'x'}}), Queued()) << "without the text system";
}

TEST_F(UnicodeInputViewTest, CommandsArePlainKeys)
{
    view.keyDown(Key(125, ""));
    EXPECT_EQ((Events{{274, 0}}), Queued());
    // 0x100000 is the Command flag. The key becomes a command, and with Command held its character
    // is dropped instead of being queued as a second event.
    view.keyDown(Key(7, "x", 0x100000));
    EXPECT_EQ((Events{{120, 0}}), Queued());
    view.keyDown(Key(51, "\x7F"));
    EXPECT_EQ((Events{{8, 0}}), Queued()) << "Backspace outside a composition";
}

TEST_F(UnicodeInputViewTest, CompositionCommitsAsOneKeyAndItsCharacters)
{
    // The scripts pass U+304B, then U+304B U+306A: each setMarkedText call replaces the whole
    // composition, it does not append.
    method.script[40] = [](UnicodeInputView& v) { v.setMarkedText("\xE3\x81\x8B", NSRange{0, 1}); };
    method.script[45] = [](UnicodeInputView& v) { v.setMarkedText("\xE3\x81\x8B\xE3\x81\xAA", NSRange{0, 2}); };
    method.script[36] = [](UnicodeInputView& v) { v.insertText("\xE3\x81\x8B\xE3\x81\xAA"); };
    view.keyDown(Key(40, "k"));
    view.keyDown(Key(45, "n"));
    EXPECT_TRUE(view.hasMarkedText());
    EXPECT_EQ("\xE3\x81\x8B\xE3\x81\xAA", input->m_CompositionString);
    EXPECT_EQ((Events{{'k', 0}, {'n', 0}}), Queued()) << "keys the input method composes go out without characters";
    // insertText queues key 13 from the stored key code and then one event per character; since
    // characters were generated, keyDown returns without queuing Return again.
    view.keyDown(Key(36, "\r"));
    EXPECT_EQ((Events{{13, 0}, {0, 0x304B}, {0, 0x306A}}), Queued());
    EXPECT_FALSE(view.hasMarkedText());
    EXPECT_EQ("", input->m_CompositionString);
}

TEST_F(UnicodeInputViewTest, BackspaceAndEscapeWhileComposing)
{
    view.setMarkedText("\xE3\x81\x8B\xE3\x81\xAA", NSRange{0, 2});
    method.script[51] = [](UnicodeInputView& v) { v.setMarkedText("\xE3\x81\x8B", NSRange{0, 1}); };
    view.keyDown(Key(51, "\x7F"));
    // The composition used the Backspace, so its key code is sent as 0 and a text field has
    // nothing to delete. With code 0 the abandon step is skipped too.
    EXPECT_EQ((Events{{0, 0}}), Queued());
    EXPECT_EQ("\xE3\x81\x8B", input->m_CompositionString) << "the composition stays";

    view.setMarkedText("\xE3\x81\x8B\xE3\x81\xAA", NSRange{0, 2});
    method.script[53] = [](UnicodeInputView& v) { v.doCommandBySelector(); };
    view.keyDown(Key(53, "\x1B"));
    // The command leaves Escape to the view. Abandoning commits the text first, as {27, 0} and two
    // characters; then the Escape event itself is split into {27, 0} and {0, 27}.
    EXPECT_EQ((Events{{27, 0}, {0, 0x304B}, {0, 0x306A}, {27, 0}, {0, 27}}), Queued());
    EXPECT_EQ("", input->m_CompositionString);
    // Only Escape abandoned a composition; the Backspace above did not.
    EXPECT_EQ(1, method.abandoned);
}

TEST_F(UnicodeInputViewTest, LosingFocusCommitsTheComposition)
{
    view.setMarkedText("ab", NSRange{0, 2});
    EXPECT_TRUE(view.resignFirstResponder());
    // No keyDown has run on this view, so the key event ahead of the committed text carries code
    // 0.
    EXPECT_EQ((Events{{0, 0}, {0, 'a'}, {0, 'b'}}), Queued());
    input->m_TextFieldInput = true;
    EXPECT_TRUE(view.becomeFirstResponder());
    EXPECT_FALSE(input->m_TextFieldInput);
}

TEST_F(UnicodeInputViewTest, KeyUpKeepsOnlyItsKeyCode)
{
    NSEvent up = Key(0, "a");
    up.type = NSEventTypeKeyUp;
    view.keyUp(up);
    InputEvent event;
    ASSERT_TRUE(GetGUIEventManager().PopEvent(event));
    EXPECT_EQ(5u, event.type);
    // Virtual key 0 is the A key, hence 97. Only key downs are split, so a key up gives one event.
    EXPECT_EQ(97, event.keycode);
    EXPECT_EQ(0, event.character);
    EXPECT_FALSE(GetGUIEventManager().PopEvent(event));
}

TEST_F(UnicodeInputViewTest, CandidateWindowPlace)
{
    input->m_CompositionCursorPos = Vector2f(10, 20);
    const NSRect rect = view.firstRectForCharacterRange(NSRange{0, 0});
    EXPECT_EQ(10.0, rect.origin.x);
    // Frame height 300, less 15, less the cursor's y of 20, gives 265. The view has no window, so
    // no window origin is added.
    EXPECT_EQ(265.0, rect.origin.y);
    EXPECT_EQ(0.0, rect.size.width);
    EXPECT_EQ(0.0, rect.size.height);
    EXPECT_EQ(NSNotFound, view.markedRange().location);
    UnicodeInputView::setCurrentEventInputView(&view);
    EXPECT_EQ(&view, UnicodeInputView::getCurrentEventInputView());
    // The pointer is static and would outlive this view.
    UnicodeInputView::setCurrentEventInputView(nullptr);
}

// The window system's answers travel with the key events: a key the input
// method takes into its composition, then the key that commits it.
TEST_F(UnicodeInputViewTest, InputMethodAnswersAreReplayed)
{
    // Key 40 has no script here, so the plain system gets it and replays the answers stored in the
    // event.
    NSEvent k = Key(40, "");
    k.inputMethodTookKey = true;
    k.textInput.push_back({NSTextInputAction::kSetMarkedText, "\xE3\x81\x8B", 1});
    view.keyDown(k);
    EXPECT_TRUE(view.hasMarkedText());
    EXPECT_EQ("\xE3\x81\x8B", input->m_CompositionString);
    EXPECT_EQ((Events{{'k', 0}}), Queued()) << "the composing key goes out without a character";

    NSEvent commit = Key(36, "");
    commit.inputMethodTookKey = true;
    // The composition ends before the final text arrives; insertText must therefore work with
    // nothing marked.
    commit.textInput.push_back({NSTextInputAction::kUnmarkText, "", 0});
    commit.textInput.push_back({NSTextInputAction::kInsertText, "\xE3\x81\x8B\xE3\x81\xAA", 0});
    view.keyDown(commit);
    EXPECT_EQ((Events{{13, 0}, {0, 0x304B}, {0, 0x306A}}), Queued());
    EXPECT_FALSE(view.hasMarkedText());

    NSEvent dead = Key(33, "");
    dead.inputMethodTookKey = true; // taken without an answer (a dead key)
    // Replaying an empty list touches no flag, so keyDown clears the character and queues the bare
    // key.
    view.keyDown(dead);
    EXPECT_EQ((Events{{'[', 0}}), Queued());

    // Text committed outside a key goes in as typed after the last key.
    view.inputMethodCommitted({{NSTextInputAction::kInsertText, "\xC3\xA9", 0}});
    // The stored key code is still that of the bracket key, so insertText sends it again ahead of
    // U+00E9.
    EXPECT_EQ((Events{{'[', 0}, {0, 0xE9}}), Queued());
}
