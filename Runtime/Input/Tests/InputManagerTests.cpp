/*
 * Drives an input manager frame by frame with made-up key, mouse and joystick state and checks the
 * axes, buttons and stored data that result. State is set first, ProcessInput turns it into axis
 * values, and InputEndFrame then clears what lasts for one frame only. Axis speeds depend on the
 * frame time, which the fixture fixes at 1/40 second through its own time manager. Stored axes are
 * read back in full and by type tree, and the separate state record is also read with a damaged
 * key set. The last tests compare float bits, so the sign of zero and NaN count too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Gives each test a new input manager and time manager in the context slots, and puts back
// whatever the slots held before. The axes read the frame time through the context, so both
// managers must be installed.
class InputManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The old managers must be saved before the slots are overwritten, or TearDown would have
        // nothing to restore.
        m_PreviousInput = GetManagerPtrFromContext(ManagerContext::kInputManager);
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        input = static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic()));
        time = static_cast<TimeManager*>(Produce(TimeManager::GetClassIDStatic()));
        SetInputManagerPtr(input);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        // With a rate of 3 per second, a frame of 0.025 s moves a key axis by 0.075. The expected
        // values of the key axis tests rest on this step.
        SetDeltaTime(1.0f / 40.0f);
    }
    void TearDown() override
    {
        // The slots are restored before the base class cleans up, so they no longer name this
        // test's managers by then.
        SetManagerPtrInContext(ManagerContext::kInputManager, m_PreviousInput);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        ObjectModelTest::TearDown();
    }

    void SetDeltaTime(float dt) { time->m_ActiveTime.m_DeltaTime = dt; }
    /// One frame: axes computed, then the frame's events cleared.
    void Frame()
    {
        // The order matters: InputEndFrame drops the key-down and key-up events and the mouse
        // deltas, so running it first would hide them from the axes.
        input->ProcessInput();
        input->InputEndFrame();
    }
    // The reference points into the manager's axis array. Resizing or appending to m_Axes can
    // invalidate it, so take it again afterwards.
    InputAxis& Axis(int index) { return input->m_Axes[index]; }

    InputManager* input = nullptr;
    TimeManager* time = nullptr;
    Object* m_PreviousInput = nullptr;
    Object* m_PreviousTime = nullptr;
};

const int kRight = 275, kLeft = 276, kSpace = 32;

// Forwards the transfer to a manager held by pointer, under the manager's own type name. The
// type-tree reads can thus fill an existing manager, and changing the pointer aims the same
// wrapper at another one.
struct ManagerFields
{
    InputManager* manager;
    static const char* GetTypeString() { return "InputManager"; }
    template<class T>
    void Transfer(T& transfer)
    {
        manager->Transfer(transfer);
    }
};
}

TEST_F(InputManagerTest, KeyNamesAndCodes)
{
    EXPECT_EQ("", KeyToString(570));
    EXPECT_EQ("", KeyToString(-1));
    // Code 0 stands for "no key": the empty name, a wrong case and an unknown name all give it.
    EXPECT_EQ(0, StringToKey(""));
    EXPECT_EQ(32, StringToKey("space"));
    EXPECT_EQ(0, StringToKey("Space"));
    EXPECT_EQ(0, StringToKey("no such key"));
    struct Case
    {
        int code;
        const char* name;
    };
    // The rows sit mostly at the ends of runs of names and in the gaps between them. 160 to 255
    // are the 96 names "world 0" to "world 95", while 37, 65 and 297 are valid codes without a
    // name.
    const Case cases[] = {{8, "backspace"}, {34, "\""}, {36, "$"}, {37, ""}, {38, "&"}, {64, "@"}, {65, ""},
                          {92, "\\"}, {96, "`"}, {97, "a"}, {122, "z"}, {127, "delete"}, {160, "world 0"},
                          {255, "world 95"}, {256, "[0]"}, {266, "[.]"}, {270, "[+]"}, {271, "enter"},
                          {272, "equals"}, {281, "page down"}, {282, "f1"}, {296, "f15"}, {297, ""}, {300, "numlock"},
                          {304, "left shift"}, {322, "undo"}, {323, "mouse 0"}, {329, "mouse 6"},
                          {330, "joystick button 0"}, {349, "joystick button 19"}, {350, "joystick 1 button 0"},
                          {569, "joystick 11 button 19"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.name, KeyToString(c.code)) << c.code;
        // A code without a name cannot be found again, since the empty name gives 0.
        if (c.name[0] != '\0')
        {
            EXPECT_EQ(c.code, StringToKey(c.name)) << c.name;
        }
    }
    // Each joystick has 20 buttons and joystick 0 starts at 330. So button 3 is 330 + 3 = 333, and
    // button 19 of joystick 11 is 330 + 11 * 20 + 19 = 569, the last key. Joystick 12 would start
    // at 570, past the end, and gives 0.
    EXPECT_EQ(333, JoystickButtonToKey(0, 3));
    EXPECT_EQ(569, JoystickButtonToKey(11, 19));
    EXPECT_EQ(0, JoystickButtonToKey(12, 0));
    EXPECT_EQ(10, NormalizeInputCharacter(3));
    EXPECT_EQ(10, NormalizeInputCharacter(13));
    EXPECT_EQ(8, NormalizeInputCharacter(127));
    EXPECT_EQ(65, NormalizeInputCharacter(65));
}

TEST_F(InputManagerTest, DefaultAxesAndDescriptiveNames)
{
    ASSERT_EQ(18u, input->m_Axes.size());
    // Names repeat on purpose in the table: one name can have several axes, and look-ups by name
    // take all of them into account. Later tests rely on index 0 being the keyboard "Horizontal"
    // and index 9 the joystick one.
    const char* const names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y",
                                 "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump",
                                 "Submit", "Submit", "Cancel"};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(names[i], Axis(i).GetName()) << i;
    EXPECT_EQ(kRight, Axis(0).positiveKey);
    EXPECT_EQ(StringToKey("a"), Axis(0).altNegativeKey);
    EXPECT_EQ(StringToKey("mouse 0"), Axis(2).altPositiveKey);
    EXPECT_EQ(1000.0f, Axis(2).sensitivity);
    EXPECT_TRUE(Axis(10).invert);
    EXPECT_EQ(0.19f, Axis(10).dead);
    EXPECT_EQ(StringToKey("joystick button 1"), Axis(17).altPositiveKey);

    EXPECT_EQ("Horizontal (+)", Axis(0).GetDescriptiveName(false));
    EXPECT_EQ("Horizontal (-)", Axis(0).GetDescriptiveName(true));
    EXPECT_EQ("Jump", Axis(5).GetDescriptiveName(false));
    EXPECT_EQ("Jump (-)", Axis(5).GetDescriptiveName(true));
    InputAxis named("x");
    named.descriptiveName = "Move";
    // With a negative key but no negative name, both directions share one name and are told apart
    // by (+) and (-). Once descriptiveNegativeName is set, each side has its own name and the
    // marks go away.
    named.negativeKey = 5;
    EXPECT_EQ("Move (+)", named.GetDescriptiveName(false));
    EXPECT_EQ("Move (-)", named.GetDescriptiveName(true));
    named.descriptiveNegativeName = "Back";
    EXPECT_EQ("Move", named.GetDescriptiveName(false));
    EXPECT_EQ("Back", named.GetDescriptiveName(true));
}

TEST_F(InputManagerTest, KeyAxisRisesClampsAndFalls)
{
    input->SetKeyState(kRight, true);
    Frame();
    // One frame at sensitivity 3 gives 3 * 0.025 = 0.075.
    EXPECT_NEAR(0.075f, input->GetAxis("Horizontal"), 1e-6);
    // Thirteen more frames make 14 in all. 14 * 0.075 = 1.05 is past the limit, while 13 frames
    // would reach only 0.975, so the clamp is what gives exactly 1.
    for (int i = 1; i < 14; ++i)
        Frame();
    EXPECT_EQ(1.0f, input->GetAxis("Horizontal")) << "clamped";
    EXPECT_EQ(1.0f, input->GetAxisRaw("Horizontal"));
    input->SetKeyState(kRight, false);
    Frame();
    EXPECT_NEAR(0.925f, input->GetAxis("Horizontal"), 1e-6);
    // After 14 falling frames, 1 - 1.05 would be -0.05. Gravity must stop at 0 and not carry the
    // value over to the other side.
    for (int i = 1; i < 14; ++i)
        Frame();
    EXPECT_EQ(0.0f, input->GetAxis("Horizontal")) << "gravity stops at exactly 0";

    // Snap: the opposite key jumps to 0 first.
    Axis(0).SetValue(0.5f);
    // From 0.5 the left key first snaps the value to 0, which takes the whole first frame. Only
    // the second frame moves it, by -0.075.
    input->SetKeyState(kLeft, true);
    Frame();
    EXPECT_EQ(0.0f, Axis(0).GetValue());
    Frame();
    EXPECT_NEAR(-0.075f, Axis(0).GetValue(), 1e-6);

    // Both keys: frozen, raw 0.
    input->SetKeyState(kRight, true);
    // Opposite keys cancel out in the raw value, but gravity does not act while they are held, so
    // the smoothed value stays at -0.075 over both frames.
    Frame();
    Frame();
    EXPECT_NEAR(-0.075f, Axis(0).GetValue(), 1e-6);
    EXPECT_EQ(0.0f, Axis(0).GetValueRaw());
}

TEST_F(InputManagerTest, KeyPressedAndReleasedInOneFrameCountsForThatFrame)
{
    // Both changes arrive before any processing. The key is no longer held, yet its down event
    // makes it count as pressed until the frame ends, so short taps are not lost.
    input->SetKeyState(kSpace, true);
    input->SetKeyState(kSpace, false);
    EXPECT_TRUE(input->GetKey(kSpace));
    EXPECT_TRUE(input->GetKeyDown(kSpace));
    EXPECT_TRUE(input->GetKeyUp(kSpace));
    EXPECT_TRUE(input->GetButton("Jump"));
    EXPECT_TRUE(input->GetButtonDown("Jump"));
    EXPECT_TRUE(input->GetButtonUp("Jump"));
    input->ProcessInput();
    EXPECT_GT(input->GetAxis("Jump"), 0.0f);
    input->InputEndFrame();
    EXPECT_FALSE(input->GetKey(kSpace));
    EXPECT_FALSE(input->GetButton("Jump"));

    // A repeated down is one press; an up of a key not held is none.
    input->SetKeyState(kSpace, true);
    input->InputEndFrame();
    // The key is still held from the previous frame, so a second down must not create another down
    // event.
    input->SetKeyState(kSpace, true);
    EXPECT_FALSE(input->GetKeyDown(kSpace));
    input->SetKeyState(kSpace, false);
    input->InputEndFrame();
    // The key went up in the previous frame, so this up changes nothing and must not create an up
    // event.
    input->SetKeyState(kSpace, false);
    EXPECT_FALSE(input->GetKeyUp(kSpace));
    EXPECT_FALSE(input->GetAnyKey());

    // Button-down only for key-type axes; GetButton tests the keys of every type.
    InputAxis mouseAxis("Look");
    mouseAxis.MakeMouse(0);
    mouseAxis.positiveKey = kSpace;
    // The manager stores a copy, so later changes to mouseAxis would not reach it.
    input->m_Axes.push_back(mouseAxis);
    input->SetKeyState(kSpace, true);
    EXPECT_FALSE(input->GetButtonDown("Look"));
    EXPECT_TRUE(input->GetButton("Look"));
    EXPECT_FALSE(input->GetButtonDown("Mouse X"));
    EXPECT_FALSE(input->GetButtonDown("Unknown"));
    EXPECT_FALSE(input->GetButton(""));
    EXPECT_EQ(0.0f, input->GetAxis("Unknown"));
    EXPECT_TRUE(input->HasAxisOrButton("Look"));
}

TEST_F(InputManagerTest, JoystickAxesDeadZoneInvertAndMerge)
{
    struct Case
    {
        float reading;
        float expected;
    };
    // The default dead zone is 0.19 and the rest is stretched back to full range: (0.676 - 0.19) /
    // (1 - 0.19) = 0.486 / 0.81 = 0.6. A reading of 0.1 lies inside the zone and gives 0, 1.5 is
    // clamped to 1, and negative readings mirror the positive ones.
    for (const Case& c : {Case{0.1f, 0.0f}, Case{0.676f, 0.6f}, Case{1.5f, 1.0f}, Case{-0.676f, -0.6f}})
    {
        input->SetJoystickPosition(1, 0, c.reading);
        input->ProcessInput();
        EXPECT_NEAR(c.expected, Axis(9).GetValue(), 1e-6) << c.reading;
        EXPECT_EQ(Axis(9).GetValue(), Axis(9).GetValueRaw()) << "the raw reading of a joystick axis is processed";
    }
    input->SetJoystickPosition(1, 0, 0.0f);
    input->SetJoystickPosition(1, 1, 0.5f);
    input->ProcessInput();
    // This axis is inverted: (0.5 - 0.19) / 0.81 is 0.31 / 0.81, about 0.383, with its sign
    // turned.
    EXPECT_NEAR(-(0.31f / 0.81f), input->GetAxis("Vertical"), 1e-6);

    // Entry 0 merges the other joysticks and takes the reading of largest magnitude with its sign,
    // so -0.7 beats 0.3. The 0.9 written straight into entry 0 is lost, because no joystick
    // reports anything on axis 5.
    input->SetJoystickPosition(2, 3, 0.3f);
    input->SetJoystickPosition(3, 3, -0.7f);
    input->SetJoystickPosition(0, 5, 0.9f);
    input->ProcessInput();
    EXPECT_EQ(-0.7f, input->GetJoystickPosition(0, 3));
    EXPECT_EQ(0.0f, input->GetJoystickPosition(0, 5)) << "entry 0 is rebuilt";
    input->SetJoystickPosition(4, 6, 0.5f);
    input->SetJoystickPosition(5, 6, -0.5f);
    input->ProcessInput();
    EXPECT_EQ(0.5f, input->GetJoystickPosition(0, 6)) << "the lower joystick wins a tie";
    // The last axis: a NaN never wins, a later finite reading still does; a
    // negative zero does not replace the merged zero.
    input->SetJoystickPosition(6, 27, std::numeric_limits<float>::quiet_NaN());
    input->SetJoystickPosition(7, 27, -0.25f);
    input->SetJoystickPosition(8, 26, -0.0f);
    input->ProcessInput();
    EXPECT_EQ(-0.25f, input->GetJoystickPosition(0, 27));
    EXPECT_FALSE(std::signbit(input->GetJoystickPosition(0, 26)));
    input->SetJoystickPosition(7, 27, 0.0f);
    input->ProcessInput();
    EXPECT_EQ(0.0f, input->GetJoystickPosition(0, 27)) << "a NaN alone leaves the merged zero";
    // Frames without a write keep the merge; a write to entry 0 alone is
    // still rebuilt over.
    input->SetJoystickPosition(7, 27, -0.25f);
    // The second call runs with no write in between, so the merged value must survive a frame in
    // which no reading changed.
    input->ProcessInput();
    input->ProcessInput();
    EXPECT_EQ(-0.25f, input->GetJoystickPosition(0, 27));
    // A write to entry 0 must also cause a new merge, or the 0.75 would stay in place of joystick
    // 7's -0.25.
    input->SetJoystickPosition(0, 27, 0.75f);
    input->ProcessInput();
    EXPECT_EQ(-0.25f, input->GetJoystickPosition(0, 27)) << "entry 0 written alone is rebuilt";
    input->SetJoystickPosition(7, 27, 0.0f);

    // Keyboard and joystick "Horizontal" combined: largest magnitude, earlier wins ties.
    input->SetJoystickPosition(1, 0, 0.0f);
    input->ProcessInput();
    // Values are set directly and read without ProcessInput, which would compute them anew. At 0.5
    // against -0.5 the magnitudes tie and the earlier axis wins; at 0.2 against -0.6 the later one
    // does.
    Axis(0).SetValue(0.5f);
    Axis(9).SetValue(-0.5f);
    EXPECT_EQ(0.5f, input->GetAxis("Horizontal"));
    Axis(0).SetValue(0.2f);
    Axis(9).SetValue(-0.6f);
    EXPECT_EQ(-0.6f, input->GetAxis("Horizontal"));
}

TEST_F(InputManagerTest, OutOfRangeInputAndFullDeadZone)
{
    // Valid joysticks are 0 to 11 and valid axes 0 to 27. Writes outside are ignored and reads
    // outside give 0, as do keys from 570 up or below 0.
    input->SetJoystickPosition(12, 0, 1.0f);
    input->SetJoystickPosition(1, 28, 1.0f);
    input->SetJoystickPosition(-1, 0, 1.0f);
    EXPECT_EQ(0.0f, input->GetJoystickPosition(12, 0));
    EXPECT_EQ(0.0f, input->GetJoystickPosition(1, 28));
    EXPECT_EQ(0.0f, input->GetJoystickPosition(0, -1));
    EXPECT_FALSE(input->GetKey(570));
    EXPECT_FALSE(input->GetKey(-3));

    // Here the rescaling would divide 1 - 1 by 1 - 1. The result must be 0, not NaN.
    Axis(9).dead = 1.0f;
    input->SetJoystickPosition(1, 0, 1.0f);
    input->ProcessInput();
    EXPECT_EQ(0.0f, Axis(9).GetValue()) << "a dead zone of 1 leaves nothing";
}

TEST_F(InputManagerTest, ConfigureButtonSkipsTheButtonsOfNoJoystick)
{
    int code = -1;
    EXPECT_FALSE(input->ConfigureButton(code));
    // 345 is 330 + 15, a button in the range that names no particular joystick, so it is passed
    // over. 360 is 350 + 10, button 10 of joystick 1, and is reported.
    input->SetKeyState(345, true);
    input->SetKeyState(360, true);
    ASSERT_TRUE(input->ConfigureButton(code));
    EXPECT_EQ(360, code);
    input->InputEndFrame();
    // Joystick button 400 is set first, but the lower code 20 is the one returned, so the order of
    // presses does not decide.
    input->SetKeyState(400, true);
    input->SetKeyState(20, true);
    ASSERT_TRUE(input->ConfigureButton(code));
    EXPECT_EQ(20, code);
}

TEST_F(InputManagerTest, ResetInputAxesAndEndFrame)
{
    input->SetKeyState(kRight, true);
    input->SetMousePosition(Vector2f(5.0f, 6.0f));
    input->SetMouseDelta(1, 2.0f);
    input->m_InputString = "ab";
    input->SetJoystickPosition(2, 2, 0.4f);
    Frame();
    EXPECT_EQ(0.0f, input->GetMouseDelta(1));
    EXPECT_EQ("", input->m_InputString);
    EXPECT_TRUE(input->GetKey(kRight)) << "held keys stay";
    // CheckConsistency also resets the input: held keys, axis values and joystick readings all go
    // back to rest. Calling it in the middle of play would therefore release every held key.
    input->CheckConsistency();
    EXPECT_FALSE(input->GetKey(kRight));
    EXPECT_EQ(0.0f, Axis(0).GetValue());
    EXPECT_EQ(0.0f, input->GetJoystickPosition(2, 2));
    EXPECT_EQ(Vector2f(5.0f, 6.0f), input->GetMousePosition()) << "the mouse position stays";
}

TEST_F(InputManagerTest, SerializedAxesStoreKeyNames)
{
    // Keeps the first two default axes. The first stays as made, to compare with, and the second
    // gets the unusual values.
    input->m_Axes.resize(2);
    input->m_Axes[1].SetName("Custom");
    input->m_Axes[1].positiveKey = 600; // beyond the table: stored as an empty name
    input->m_Axes[1].type = 2;
    input->m_Axes[1].joyNum = 3;
    input->m_Axes[1].invert = true;
    dynamic_array<uint8_t> bytes = WriteStreamed(*input);

    InputManager* read = static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic()));
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *read));
    ASSERT_EQ(2u, read->m_Axes.size());
    // Keys travel as names: 275 is written as "right" and looked up again on reading. The 600 of
    // the other axis has no name, so it comes back as 0.
    EXPECT_EQ(kRight, read->m_Axes[0].positiveKey);
    EXPECT_EQ(StringToKey("d"), read->m_Axes[0].altPositiveKey);
    EXPECT_EQ("Custom", read->m_Axes[1].GetName());
    EXPECT_EQ(0, read->m_Axes[1].positiveKey);
    EXPECT_EQ(3, read->m_Axes[1].joyNum);
    EXPECT_TRUE(read->m_Axes[1].invert);
    EXPECT_TRUE(read->HasAxisOrButton("Custom"));

    TypeTree tree;
    GenerateTypeTree(*input, &tree);
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
    InputManager* safe = static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic()));
    ManagerFields fields{safe};
    // The type-tree read must also consume every byte, which shows that the tree and the written
    // data agree on the layout.
    EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, fields));
    ASSERT_EQ(2u, safe->m_Axes.size());
    EXPECT_EQ(StringToKey("left"), safe->m_Axes[0].negativeKey);

    // The same axes stored by version 1 gain the GUI axes.
    TypeTree old;
    GenerateTypeTree(*input, &old);
    // Only the version number in the tree changes, while the bytes stay the same. Reading them as
    // version 1 then appends two "Submit" axes and one "Cancel", so 2 + 3 = 5.
    const_cast<TypeTreeNode&>(old.Root().GetNode()).m_Version = 1;
    InputManager* upgraded = static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic()));
    fields.manager = upgraded;
    ReadSafe(old, bytes, fields);
    ASSERT_EQ(5u, upgraded->m_Axes.size());
    EXPECT_EQ("Submit", upgraded->m_Axes[2].GetName());
    EXPECT_EQ("Submit", upgraded->m_Axes[3].GetName());
    EXPECT_EQ("Cancel", upgraded->m_Axes[4].GetName());
}

TEST_F(InputManagerTest, StateRecordRoundTripsAndRefusesOddKeySets)
{
    input->SetKeyState(kRight, true);
    // 569 is the last key, so a set cut short at its end would lose this bit.
    input->SetKeyState(569, true);
    input->SetJoystickPosition(2, 5, 0.25f);
    input->SetMouseDelta(3, 1.5f);
    input->SetMousePosition(Vector2f(7.0f, 8.0f));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
        input->VirtualTransferState(transfer);
        // The cached writer has to be completed before the bytes are read back.
        transfer.GetCachedWriter().CompleteWriting();
    }
    // Returns the position where reading stopped. Comparing it with the size of the data shows
    // whether the whole record was consumed.
    auto read = [](InputManager& target, dynamic_array<uint8_t>& data) {
        MemoryCacheReader source(data);
        StreamedBinaryRead<false> transfer;
        transfer.GetCachedReader().InitRead(source, 0, data.size());
        target.VirtualTransferState(transfer);
        return transfer.GetCachedReader().End();
    };
    InputManager* copy = static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic()));
    EXPECT_EQ(bytes.size(), read(*copy, bytes));
    EXPECT_TRUE(copy->GetKey(kRight));
    EXPECT_TRUE(copy->GetKeyDown(569));
    EXPECT_EQ(0.25f, copy->GetJoystickPosition(2, 5));
    EXPECT_EQ(1.5f, copy->GetMouseDelta(3));
    EXPECT_EQ(Vector2f(7.0f, 8.0f), copy->GetMousePosition());
    // The state record holds no axes, so the new manager keeps its 18 defaults.
    EXPECT_EQ(18u, copy->m_Axes.size());

    // Find the first key set (bit count 570, byte count 72) and claim more bits.
    size_t at = 0;
    // 570 bits need 18 words of 32 bits, which is 72 bytes. That pair of counts marks where a key
    // set begins. The search goes in steps of 4 bytes, and an offset of 0 afterwards means that
    // nothing was found.
    for (size_t i = 0; i + 8 <= bytes.size(); i += 4)
    {
        int32_t pair[2];
        memcpy(pair, &bytes[i], 8);
        if (pair[0] == 570 && pair[1] == 72)
        {
            at = i;
            break;
        }
    }
    ASSERT_NE(0u, at);
    const int32_t bigger = 600;
    // Only the bit count is changed. The byte count still says 72, so the reader can step over the
    // refused set and stay in line with the data after it.
    memcpy(&bytes[at], &bigger, 4);
    InputManager* odd = static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic()));
    // A key already held in the target shows whether the refused set leaves the old state alone or
    // clears it.
    odd->SetKeyState(kSpace, true);
    {
        LogCapture log;
        EXPECT_EQ(bytes.size(), read(*odd, bytes));
        EXPECT_EQ(1, log.Count("unexpected size"));
    }
    EXPECT_TRUE(odd->GetKey(kSpace)) << "the odd set is left as it was";
    EXPECT_FALSE(odd->m_CurrentKeyState.Test(kRight));
    EXPECT_TRUE(odd->GetKeyDown(569)) << "the later sets are still read";
    EXPECT_EQ(Vector2f(7.0f, 8.0f), odd->GetMousePosition());
}

// Key axes with no key held, frame after frame: the value settles by gravity
// (a value of 0 of either sign stays as it is) and the raw value is 0, of the
// sign an inverted axis gives it. Bit for bit, with other keys held or not.
TEST_F(InputManagerTest, KeyAxesWithNoKeyHeldSettleBitForBit)
{
    // Compares bit patterns, because == treats 0 and -0 as equal and never finds NaN equal to
    // itself.
    auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof(b));
        return b;
    };
    const float dt = 1.0f / 40.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        bool invert;
        float gravity;
        float start;
        float afterOne;  // the value after one frame
        float afterTwo;
        float raw;       // the raw value after each frame
    };
    // For "falling", 0.1 - 0.075 leaves 0.025, and the next step would pass 0, so it stops there.
    // The inverted row does the same on the negated value: -0.1 + 0.075 is -0.025, turned back to
    // 0.025, and its final 0 comes out as -0. Without gravity the value does not move, and NaN
    // stays NaN.
    const Case cases[] = {
        {"at 0", false, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"at -0", false, 3.0f, -0.0f, -0.0f, -0.0f, 0.0f},
        {"inverted at 0", true, 3.0f, 0.0f, 0.0f, 0.0f, -0.0f},
        {"inverted at -0", true, 3.0f, -0.0f, -0.0f, -0.0f, -0.0f},
        {"falling", false, 3.0f, 0.1f, 0.1f - 3.0f * dt, 0.0f, 0.0f},
        {"rising from below", false, 3.0f, -0.1f, -0.1f + 3.0f * dt, 0.0f, 0.0f},
        {"inverted falling", true, 3.0f, 0.1f, -(-0.1f + 3.0f * dt), -0.0f, -0.0f},
        {"no gravity", false, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f},
        {"inverted, no gravity", true, 0.0f, -0.5f, -0.5f, -0.5f, -0.0f},
        {"not a number", false, 3.0f, nan, nan, nan, 0.0f},
    };
    for (int otherKeyHeld = 0; otherKeyHeld < 2; ++otherKeyHeld)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (otherKeyHeld ? ", another key held" : ""));
            input->m_Axes.resize(1);
            // Taken after the resize, which may move the axes.
            InputAxis& axis = Axis(0);
            axis.MakeAnalogKey(kRight, kLeft, 0, 0);
            axis.gravity = c.gravity;
            axis.invert = c.invert;
            axis.SetValue(c.start);
            input->SetKeyState(kSpace, otherKeyHeld != 0);
            Frame();
            EXPECT_EQ(bits(c.afterOne), bits(axis.GetValue()));
            EXPECT_EQ(bits(c.raw), bits(axis.GetValueRaw()));
            Frame();
            EXPECT_EQ(bits(c.afterTwo), bits(axis.GetValue()));
            EXPECT_EQ(bits(c.raw), bits(axis.GetValueRaw()));
            input->SetKeyState(kSpace, false);
        }
    }
    // A held key still moves its axis after frames at rest.
    input->SetKeyState(kRight, true);
    // The axis comes out of the last case holding NaN, so the check is on the raw value, which
    // follows from the held key alone.
    Frame();
    EXPECT_EQ(1.0f, Axis(0).GetValueRaw());
}

// Mouse, joystick and other non-key axes take the same update whether a key
// is held or not: a frame with none gives the bits a frame with one gives,
// for every sign, dead zone, sensitivity and reading (NaN and infinities too).
TEST_F(InputManagerTest, NonKeyAxesGiveTheSameBitsWithOrWithoutAKeyHeld)
{
    auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof(b));
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Setup
    {
        int type;
        int axis;
        int joyNum;
        float sensitivity;
        float dead;
        bool invert;
    };
    // Besides ordinary settings, the rows cover dead zones of 1 and 2, where 1 - dead is zero or
    // negative, an axis and joysticks outside the valid ranges, and types 3 and -1, which are
    // neither key, mouse nor joystick.
    const Setup setups[] = {
        {1, 0, 0, 0.1f, 0.0f, false},  {1, 1, 0, 0.1f, 0.0f, true},   {1, 3, 0, -2.0f, 0.0f, false},
        {1, 2, 0, nan, 0.0f, true},    {1, 7, 0, inf, 0.0f, false},   {2, 0, 0, 1.0f, 0.19f, false},
        {2, 1, 0, 1.0f, 0.19f, true},  {2, 0, 1, 3.0f, 0.5f, false},  {2, 0, 0, -1.0f, 0.0f, true},
        {2, 0, 0, 1.0f, 1.0f, false},  {2, 0, 0, 1.0f, 2.0f, true},   {2, 0, 0, nan, 0.1f, false},
        {2, 30, 0, 1.0f, 0.1f, false}, {2, 0, 12, 1.0f, 0.1f, true},  {2, 0, -1, 1.0f, 0.1f, false},
        {3, 0, 0, 1.0f, 0.1f, true},   {-1, 0, 0, 1.0f, 0.1f, false},
    };
    const float readings[] = {0.0f, -0.0f, 0.05f, -0.3f, 0.9f, 1.5f, -7.0f, nan, inf, -inf};
    const float starts[] = {0.0f, -0.0f, 0.4f, nan};
    for (const Setup& setup : setups)
    {
        for (float reading : readings)
        {
            for (float start : starts)
            {
                SCOPED_TRACE(testing::Message() << "type " << setup.type << " axis " << setup.axis << " joystick "
                                                << setup.joyNum << " sensitivity " << setup.sensitivity << " dead "
                                                << setup.dead << " invert " << setup.invert << " reading "
                                                << reading << " start " << start);
                input->m_Axes.resize(1);
                InputAxis& axis = Axis(0);
                axis.type = setup.type;
                axis.axis = setup.axis;
                axis.joyNum = setup.joyNum;
                axis.sensitivity = setup.sensitivity;
                axis.dead = setup.dead;
                axis.invert = setup.invert;
                uint32_t held[2] = {0, 0};
                uint32_t none[2] = {0, 0};
                // The same setup runs twice, first with a key held and then without. The 17
                // setups, 10 readings and 4 start values make 680 pairs.
                for (int keyHeld = 1; keyHeld >= 0; --keyHeld)
                {
                    // Each pass must begin from the same value, since ProcessInput overwrites it
                    // and the first result would otherwise feed into the second.
                    axis.SetValue(start);
                    input->SetKeyState(kSpace, keyHeld != 0);
                    for (int d = 0; d < 4; ++d)
                        input->SetMouseDelta(d, reading);
                    for (int a = 0; a < 2; ++a)
                        input->SetJoystickPosition(1, a, reading);
                    input->ProcessInput();
                    uint32_t* out = keyHeld ? held : none;
                    out[0] = bits(axis.GetValue());
                    out[1] = bits(axis.GetValueRaw());
                }
                // The two passes are compared with each other, not with fixed numbers, so this
                // test shows that they agree and not that the value itself is right.
                EXPECT_EQ(held[0], none[0]);
                EXPECT_EQ(held[1], none[1]);
                input->InputEndFrame();
            }
        }
    }
}

// Any key at all: held or gone down this frame, at either end of the key
// range and in between; none once released and the frame is over.
TEST_F(InputManagerTest, AnyKeyCoversTheWholeKeyRange)
{
    EXPECT_FALSE(input->GetAnyKey());
    // 1 lies near the low end and 569 is the last key. 31 and 32 fall on either side of a 32-bit
    // boundary, and 511 is the last code before another, so a scan that skips a word or stops
    // early is noticed.
    for (const int code : {1, 31, 32, kSpace, kRight, 330, 511, 569})
    {
        SCOPED_TRACE(code);
        input->SetKeyState(code, true);
        EXPECT_TRUE(input->GetAnyKey());
        EXPECT_TRUE(input->GetAnyKeyThisFrame());
        input->InputEndFrame();
        EXPECT_TRUE(input->GetAnyKey()) << "still held";
        // The key is still down, but its down event ended with the frame, so only GetAnyKey keeps
        // reporting it.
        EXPECT_FALSE(input->GetAnyKeyThisFrame());
        input->SetKeyState(code, false);
        input->InputEndFrame();
        EXPECT_FALSE(input->GetAnyKey());
    }
}
