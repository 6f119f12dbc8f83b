/*
 * Checks the input page from the click on a table cell to the changed axis and its stored
 * preference, and the way back from preferences to axes. A test adds axes, opens the dialog so
 * that the table is connected, scripts key or joystick changes for numbered session passes and
 * then clicks or calls the capture directly. The capture runs inside that call, so the script must
 * be set beforehand and the results can be checked right after it. Input states and the pass
 * counter carry over from one capture to the next within a test, so they are reset or released in
 * between.
 */
#include "Runtime/osx/Configuration/Tests/ConfigurationTestSupport.h"

#include "Runtime/Core/Tests/TestHelpers.h"

namespace
{
class InputConfigurationTest : public ConfigurationTest
{
protected:
    void SetUp() override
    {
        ConfigurationTest::SetUp();
        // Removes the axes that are there by default, so row numbers depend only on what a test
        // adds.
        input->m_Axes.clear();
        escape = StringToKey("escape");
        mouse0 = StringToKey("mouse 0");
    }
    /// Loads the dialog so that the input table is connected to its owner.
    void OpenDialog()
    {
        // Call it after adding the axes: reloadData makes the table count its rows from them.
        m_Owner.reset(new ScreenSelector());
        ASSERT_TRUE(NSBundleLoadNibNamed("ScreenSelector.nib", *m_Owner));
        selectorNib->input.reloadData();
    }
    // Valid only after OpenDialog, since the scripted nib does not exist before.
    NSTableView& Table() { return selectorNib->input; }
    /// Clicks a cell of the input table (columns: 0 name, 1 primary, 2 alternative).
    bool Click(int column, int row) { return Table().editColumn(column, row); }
    /// Each session pass runs `press` once, on the given pass.
    void PressOnPass(int pass, std::function<void()> press)
    {
        // Both values are captured by copy, because the callback runs after this function has
        // returned. The pass is compared with runner.passes, so a second capture in a test needs
        // that counter back at 0.
        runner.onPass = [pass, press](int n) {
            if (n == pass)
                press();
        };
    }

    int escape = 0;
    int mouse0 = 0;

private:
    // Destroyed before the base fixture's members, so its destructor can still reach the scripted
    // input table to clear the delegate.
    std::unique_ptr<ScreenSelector> m_Owner;
};

// Horizontal has a negative key and takes rows 0 and 1, Fire1 has none and takes row 2, the mouse
// axis of type 1 is skipped, and Steer lands on row 3. Four axes thus give four rows, but row and
// axis index agree only by chance at the end.
TEST_F(InputConfigurationTest, RowsAndCellTexts)
{
    InputAxis& horizontal = AddKeyAxis("Horizontal", StringToKey("right"), StringToKey("left"), 'd', 'a');
    horizontal.descriptiveName = "Go right";
    horizontal.descriptiveNegativeName = "Go left";
    AddKeyAxis("Fire1", StringToKey("mouse 0"), 0, StringToKey("left ctrl"));
    input->m_Axes.emplace_back("Mouse X");
    input->m_Axes.back().type = 1;
    AddJoystickAxis("Steer", 2, 3);
    OpenDialog();

    ASSERT_EQ(4, Table().numberOfRows());
    // Starts as true so that the first call has to clear it.
    bool negative = true;
    EXPECT_EQ(&input->m_Axes[0], GetRowAxis(0, negative));
    EXPECT_FALSE(negative);
    EXPECT_EQ(&input->m_Axes[0], GetRowAxis(1, negative));
    EXPECT_TRUE(negative);
    EXPECT_EQ(&input->m_Axes[1], GetRowAxis(2, negative));
    EXPECT_FALSE(negative);
    EXPECT_EQ(&input->m_Axes[3], GetRowAxis(3, negative)) << "the mouse axis is not listed";
    EXPECT_EQ(nullptr, GetRowAxis(4, negative));
    EXPECT_EQ(nullptr, GetRowAxis(-1, negative));

    // Rows 4 and 9 lie past the list and read "null", while the empty alternative cell of the
    // joystick axis in row 3 reads "".
    const struct
    {
        int column, row;
        std::string text;
    } cells[] = {
        {0, 0, "Go right"},   {1, 0, "right"},      {2, 0, "d"},      {0, 1, "Go left"}, {1, 1, "left"},
        {2, 1, "a"},          {1, 2, "Left Mouse"}, {2, 2, "left ctrl"}, {0, 3, input->m_Axes[3].GetDescriptiveName(false)},
        {1, 3, GetJoystickAxisName(2, 3)}, {2, 3, ""}, {1, 4, "null"}, {0, 9, "null"},
    };
    for (const auto& cell : cells)
        EXPECT_EQ(cell.text, Table().textOfCell(cell.column, cell.row)) << cell.column << ", " << cell.row;
    // Compares with a literal, because the table above takes its expectation from
    // GetJoystickAxisName itself.
    EXPECT_EQ("joystick 2 axis 3", Table().textOfCell(1, 3));
}

TEST_F(InputConfigurationTest, CapturingAKeyRebindsAndStoresAllFourKeys)
{
    InputAxis& horizontal = AddKeyAxis("Horizontal", StringToKey("right"), StringToKey("left"), 'd', 0);
    OpenDialog();
    // Row 1 is the negative half of Horizontal, so the key pressed on pass 3 must land in
    // negativeKey and leave positiveKey alone.
    PressOnPass(3, [this] { input->SetKeyState('a', true); });
    EXPECT_FALSE(Click(1, 1)) << "the table never opens an editor";
    EXPECT_EQ(97, horizontal.negativeKey);
    EXPECT_EQ(StringToKey("right"), horizontal.positiveKey);
    EXPECT_EQ("a", PlayerPrefs::GetString("__Input Key NegHorizontal"));
    EXPECT_EQ("right", PlayerPrefs::GetString("__Input Key PosHorizontal"));
    EXPECT_EQ("d", PlayerPrefs::GetString("__Input Key Alt PosHorizontal"));
    EXPECT_TRUE(PlayerPrefs::HasKey("__Input Key Alt NegHorizontal"));
    // A binding without a key is stored too, as the text of code 0. The "unset" fallback would
    // show up if nothing had been stored.
    EXPECT_EQ(KeyToString(0), PlayerPrefs::GetString("__Input Key Alt NegHorizontal", "unset"));
    EXPECT_EQ("a", Table().textOfCell(1, 1));

    // The window: prompt, animation, one session begun and ended, closed.
    ASSERT_NE(nullptr, keyNib);
    EXPECT_EQ("Press the button or key for \"" + horizontal.GetDescriptiveName(true) + "\"", keyNib->label.stringValue());
    EXPECT_TRUE(keyNib->progress.isAnimating());
    EXPECT_EQ(1, runner.sessionsBegun);
    EXPECT_EQ(1, runner.sessionsEnded);
    // The capture ends in the very pass that brings the key.
    EXPECT_EQ(3, runner.passes);

    // The alternative column of the positive row.
    runner.passes = 0;
    // Uses a new key, because 'a' is still down from the first capture, and keys down at the
    // opening are passed over.
    PressOnPass(1, [this] { input->SetKeyState('e', true); });
    Click(2, 0);
    EXPECT_EQ('e', horizontal.altPositiveKey);
    EXPECT_EQ("e", PlayerPrefs::GetString("__Input Key Alt PosHorizontal"));
    EXPECT_FALSE(Click(0, 0)) << "the name column is not editable";
    // Still 1 from the capture before, so the click on the name column ran no session.
    EXPECT_EQ(1, runner.passes);
}

// In a key capture escape and the left button are bindings like any other, unlike in a joystick
// capture, where they cancel. The stored text is the key's own name, "mouse 0", while the cell
// shows the display name "Left Mouse".
TEST_F(InputConfigurationTest, EscapeAndMouseClicksAreCapturedAsKeys)
{
    InputAxis& fire = AddKeyAxis("Fire1", 'x', 0);
    OpenDialog();
    struct Case
    {
        int code;
        const char* stored;
        const char* shown;
    } cases[] = {{StringToKey("escape"), "escape", "escape"}, {StringToKey("mouse 0"), "mouse 0", "Left Mouse"}};
    for (const Case& c : cases)
    {
        runner.passes = 0;
        const int code = c.code;
        PressOnPass(1, [this, code] { input->SetKeyState(code, true); });
        Click(1, 0);
        EXPECT_EQ(code, fire.positiveKey);
        EXPECT_EQ(c.stored, PlayerPrefs::GetString("__Input Key PosFire1"));
        EXPECT_EQ(c.shown, Table().textOfCell(1, 0));
        // Released so that the key is not already down when a later capture opens.
        input->SetKeyState(code, false);
    }
}

TEST_F(InputConfigurationTest, KeysOfTheOpeningFrameAndAnyJoystickButtonsAreNotCaptured)
{
    // A key down when the window opens (the click's frame), and a button of
    // "any joystick" pressed during the capture, are passed over.
    runner.onPass = [this](int pass) {
        if (pass == 1)
            input->SetKeyState(kKeyJoystickButton0 + 2, true);
        if (pass == 2)
            input->SetKeyState('k', true);
    };
    input->SetKeyState('b', true);
    // 'b' was down at the opening and the joystick button of pass 1 belongs to no numbered
    // joystick, so 'k' on pass 2 is the first key that counts.
    EXPECT_EQ('k', GetConfigureButton("Jump"));
    EXPECT_EQ(2, runner.passes);

    // A key held by the HID keyboard from the opening frame is drained.
    const int keys = kit.AddDevice([] {
        HIDDeviceInfo keyboardInfo = FakeHIDKit::Device(kHIDUsage_GD_Keyboard, 1, "Keys");
        keyboardInfo.elements = {FakeHIDKit::Key(4), FakeHIDKit::Key(5)};
        return keyboardInfo;
    }());
    StartInput();
    // Releases what the first half left down, so the only "b" in the second half comes from the
    // HID keyboard.
    input->SetKeyState('b', false);
    input->SetKeyState('k', false);
    kit.PushValue(keys, 1, 1, 1); // "b" pressed in the opening frame
    runner.passes = 0;
    runner.onPass = [this](int pass) {
        if (pass == 2)
            input->SetKeyState('n', true);
    };
    EXPECT_EQ('n', GetConfigureButton("Jump"));
    // Proves that the event was taken in and passed over, not simply left unread.
    EXPECT_TRUE(input->GetKey('b')) << "the held key was read";
}

TEST_F(InputConfigurationTest, MissingKeyConfigNibIsReportedAndTheCaptureGoesOn)
{
    loadKeyConfig = false;
    testhelpers::ConsoleCapture console;
    PressOnPass(1, [this] { input->SetKeyState('q', true); });
    EXPECT_EQ('q', GetConfigureButton("Jump"));
    EXPECT_NE(std::string::npos, console.Text().find("Can't show input window\n"));
    // The session is still begun and ended in order, although there is no window to show.
    EXPECT_EQ(1, runner.sessionsEnded);
}

TEST_F(InputConfigurationTest, JoystickAxisCapture)
{
    InputAxis& steer = AddJoystickAxis("Steer", 0, 0);
    OpenDialog();
    // A move of 0.2 and a move on slot 0 are not taken; 0.5 on joystick 2 axis 1 is.
    runner.onPass = [this](int pass) {
        // The move of 0.2 stays below the threshold of 0.3. The full move on slot 0 is ignored
        // because results count joysticks from 1.
        if (pass == 1)
        {
            input->SetJoystickPosition(3, 4, 0.2f);
            input->SetJoystickPosition(0, 2, 1.0f);
        }
        if (pass == 3)
            input->SetJoystickPosition(2, 1, 0.5f);
    };
    EXPECT_FALSE(Click(1, 0));
    EXPECT_EQ(2, steer.joyNum);
    EXPECT_EQ(1, steer.axis);
    // Joystick numbers and axes are stored as decimal text, the form in which
    // LoadUserConfiguredInput accepts them.
    EXPECT_EQ("2", PlayerPrefs::GetString("__Input Joystick Number Steer"));
    EXPECT_EQ("1", PlayerPrefs::GetString("__Input Joystick Axis Steer"));
    EXPECT_EQ(3, runner.passes);
    ASSERT_NE(nullptr, keyNib);
    EXPECT_EQ("Move the Joystick Axis for \"Steer\" or press escape.", keyNib->label.stringValue());
    EXPECT_EQ(1, runner.sessionsEnded);

    // A move against the snapshot taken when the capture opened, not against 0.
    int joystick = 0, axis = 0;
    runner.passes = 0;
    runner.onPass = [this](int pass) {
        // The axis stood at 0.5 when this capture opened, so 0.7 is a move of only 0.2; measured
        // from 0 it would have been taken.
        if (pass == 1)
            input->SetJoystickPosition(2, 1, 0.7f);
        // The size of the move counts, not its direction: from 0 to -0.4 is 0.4, above 0.3.
        if (pass == 2)
            input->SetJoystickPosition(5, 0, -0.4f);
    };
    EXPECT_TRUE(GetConfigureJoyAxis("Steer", joystick, axis));
    EXPECT_EQ(5, joystick);
    EXPECT_EQ(0, axis);
}

TEST_F(InputConfigurationTest, EscapeOrALeftClickCancelsAJoystickCapture)
{
    InputAxis& steer = AddJoystickAxis("Steer", 1, 4);
    OpenDialog();
    for (int cancel : {escape, mouse0})
    {
        runner.passes = 0;
        PressOnPass(2, [this, cancel] { input->SetKeyState(cancel, true); });
        EXPECT_FALSE(Click(1, 0));
        EXPECT_EQ(1, steer.joyNum);
        EXPECT_EQ(4, steer.axis);
        // A cancelled capture writes nothing, so the axis keeps its settings and no preference
        // appears.
        EXPECT_FALSE(PlayerPrefs::HasKey("__Input Joystick Number Steer"));
        EXPECT_FALSE(PlayerPrefs::HasKey("__Input Joystick Axis Steer"));
        EXPECT_EQ(2, runner.passes);
        // Releases the cancelling input, so that the second round is ended by its own press on
        // pass 2.
        input->SetKeyState(cancel, false);
    }
    int joystick = -1, axis = -1;
    runner.passes = 0;
    runner.onPass = [this](int pass) {
        if (pass == 1)
            input->SetKeyState('z', true);
        if (pass == 2)
            input->SetKeyState(escape, true);
    };
    EXPECT_FALSE(GetConfigureJoyAxis("Steer", joystick, axis)) << "other keys do not end it";
    EXPECT_EQ(2, runner.passes);
}

TEST_F(InputConfigurationTest, NiceKeyNames)
{
    HIDElementInfo fireA = FakeHIDKit::Button(1), fireB = FakeHIDKit::Button(2);
    // The display name is built from the element's name and the product's, so "Fire B" on "Pad"
    // gives "Fire B Pad".
    fireA.hasName = fireB.hasName = true;
    fireA.name = "Fire A";
    fireB.name = "Fire B";
    HIDDeviceInfo pad = FakeHIDKit::Device(kHIDUsage_GD_GamePad, 1, "Pad");
    pad.elements = {fireA, fireB};
    kit.AddDevice(pad);
    StartInput();
    const struct
    {
        int code;
        std::string name;
    } cases[] = {
        {351, "Fire B Pad"},
        {350, "Fire A Pad"},
        {352, KeyToString(352)},
        {371, KeyToString(371)},
        {331, KeyToString(331)},
        {323, "Left Mouse"},
        {324, "Right Mouse"},
        {325, "Middle Mouse"},
        {326, KeyToString(326)},
        {97, "a"},
        {0, KeyToString(0)},
        {-4, ""},
        {570, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name, GetNiceKeyname(c.code)) << c.code;
    EXPECT_EQ("joystick 1 button 2", GetNiceKeyname(352));
}

// Each stored entry is judged alone: the unknown name leaves the positive key at 'd', while the
// valid negative key beside it still becomes 'b'. An empty text leaves the alternative key at 0,
// and "x3" is not a number, so the axis stays 0.
TEST_F(InputConfigurationTest, LoadingStoredBindings)
{
    InputAxis& horizontal = AddKeyAxis("Horizontal", 'd', 'a', 0, 0);
    InputAxis& steer = AddJoystickAxis("Steer", 1, 0);
    InputAxis& other = AddJoystickAxis("Throttle", 1, 0);
    input->m_Axes.emplace_back("Mouse X");
    InputAxis& mouse = input->m_Axes.back();
    mouse.type = 1;
    // The stored "q" would replace this key if bindings were applied to axes of type 1.
    mouse.positiveKey = 'm';

    PlayerPrefs::SetString("__Input Key PosHorizontal", "no such key");
    PlayerPrefs::SetString("__Input Key NegHorizontal", "b");
    PlayerPrefs::SetString("__Input Key Alt PosHorizontal", "");
    PlayerPrefs::SetString("__Input Key Alt NegHorizontal", "left");
    PlayerPrefs::SetString("__Input Joystick Number Steer", "3");
    PlayerPrefs::SetString("__Input Joystick Axis Steer", "3");
    PlayerPrefs::SetString("__Input Joystick Axis Throttle", "x3");
    PlayerPrefs::SetInt("__Input Joystick Number Throttle", 4);
    PlayerPrefs::SetString("__Input Key PosMouse X", "q");
    LoadUserConfiguredInput();

    EXPECT_EQ('d', horizontal.positiveKey);
    EXPECT_EQ('b', horizontal.negativeKey);
    EXPECT_EQ(0, horizontal.altPositiveKey);
    EXPECT_EQ(StringToKey("left"), horizontal.altNegativeKey);
    EXPECT_EQ(3, steer.joyNum);
    EXPECT_EQ(3, steer.axis);
    EXPECT_EQ(1, other.joyNum) << "an integer preference is no text";
    EXPECT_EQ(0, other.axis);
    EXPECT_EQ('m', mouse.positiveKey) << "other types are left alone";
}

// Fixes the exact spelling, because other strings would no longer find bindings already stored.
// The key prefixes run straight into the axis name, while the two joystick prefixes end with a
// space.
TEST(InputConfigurationKeys, PreferenceKeysJoinPrefixAndName)
{
    EXPECT_EQ("__Input Key PosFire1", InputKeyPosPreference("Fire1"));
    EXPECT_EQ("__Input Key NegFire1", InputKeyNegPreference("Fire1"));
    EXPECT_EQ("__Input Key Alt PosFire1", InputKeyAltPosPreference("Fire1"));
    EXPECT_EQ("__Input Key Alt NegFire1", InputKeyAltNegPreference("Fire1"));
    EXPECT_EQ("__Input Joystick Number Fire1", InputJoystickNumberPreference("Fire1"));
    EXPECT_EQ("__Input Joystick Axis Fire1", InputJoystickAxisPreference("Fire1"));
}
}
