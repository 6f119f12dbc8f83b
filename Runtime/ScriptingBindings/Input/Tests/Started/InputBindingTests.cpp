/*
 * Drives the input calls of scripts through managed wrapper methods and compares the strings they
 * return with state written straight into a native InputManager. The fixture puts a newly made
 * manager into the global context for a test and restores the earlier one afterwards, so bits set
 * by one test don't reach the next. A script exception comes back as text in the form "Type:
 * message", which lets answers and refusals be compared in the same way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

namespace
{
MonoString* Text(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

class InputBindingTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        SetupKeyNameMapping();
        // The earlier manager has to be read before SetInputManagerPtr replaces it, because
        // TearDown finds it nowhere else.
        m_Previous = GetManagerPtrFromContext(ManagerContext::kInputManager);
        input = static_cast<InputManager*>(Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetInputManagerPtr(input);
    }
    void TearDown() override
    {
        // The context gets its earlier manager back before the test's one is destroyed, so it
        // never points at a dead object.
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Previous);
        DestroySingleObject(input);
        ScriptComponentTest::TearDown();
    }

    std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        return InvokeStaticString("InputCalls", "Calls", method, arguments);
    }
    // A number is passed by the address of the parameter, which stays alive until Call returns; a
    // string is passed as the object pointer itself.
    std::string WithInt(const char* method, int value) { return Call(method, {&value}); }
    std::string WithText(const char* method, const char* text) { return Call(method, {Text(text)}); }

    InputManager* input = nullptr;

private:
    Object* m_Previous = nullptr;
};
}

TEST_F(InputBindingTest, KeyCodesAreCheckedBeforeAnyLookUp)
{
    struct Case
    {
        const char* method;
        int code;
        const char* answer;
    };
    // The rows sit on the edges of the ranges: key code 569 is still accepted and 570 is refused,
    // and mouse button 7 is the first one past the end. Code 0 is accepted and reads as not
    // pressed. Index 0 is already out of bounds for touches and accelerations, since the new
    // manager holds none.
    const Case cases[] = {
        {"Key", 0, "False"},
        {"KeyDown", 0, "False"},
        {"KeyUp", 0, "False"},
        {"Key", 570, "ArgumentException: Invalid KeyCode enum."},
        {"Key", -1, "ArgumentException: Invalid KeyCode enum."},
        {"KeyDown", 570, "ArgumentException: Invalid KeyCode enum."},
        {"KeyUp", -5, "ArgumentException: Invalid KeyCode enum."},
        {"Key", 569, "False"},
        {"Mouse", 7, "ArgumentException: Invalid mouse button index."},
        {"Mouse", -1, "ArgumentException: Invalid mouse button index."},
        {"MouseDown", 7, "ArgumentException: Invalid mouse button index."},
        {"TouchAt", 0, "ArgumentException: Index out of bounds."},
        {"TouchAt", -1, "ArgumentException: Index out of bounds."},
        {"AccelerationAt", 0, "ArgumentException: Index out of bounds."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, WithInt(c.method, c.code)) << c.method << " " << c.code;
}

TEST_F(InputBindingTest, KeysReadTheManagersBitSets)
{
    // Pressed and released within one frame: the held bit is clear, the went-down bit set.
    input->m_ThisFrameKeyDown.Set(97);
    EXPECT_EQ("True", WithInt("Key", 97));
    EXPECT_EQ("True", WithInt("KeyDown", 97));
    EXPECT_EQ("False", WithInt("KeyUp", 97));
    input->m_ThisFrameKeyUp.Set(98);
    EXPECT_EQ("True", WithInt("KeyUp", 98));
    EXPECT_EQ("False", WithInt("Key", 98));

    // A key held from an earlier frame has its held bit but no went-down bit, so the first call
    // answers True and the second False.
    input->m_CurrentKeyState.Set(32);
    EXPECT_EQ("True", WithText("KeyNamed", "space"));
    EXPECT_EQ("False", WithText("KeyDownNamed", "space"));
    // Names are matched with their case, and an empty name is refused like an unknown one, which
    // leaves two spaces in the message.
    EXPECT_EQ("ArgumentException: Input Key named: Space is unknown", WithText("KeyNamed", "Space"));
    EXPECT_EQ("ArgumentException: Input Key named:  is unknown", WithText("KeyNamed", ""));

    EXPECT_EQ("False", WithInt("Mouse", 0));
    input->m_CurrentKeyState.Set(kKeyMouseButton0);
    EXPECT_EQ("True", WithInt("Mouse", 0)) << "button 0 is key code 323";
    // Button 6 is the last valid one, at key code 323 + 6 = 329.
    input->m_ThisFrameKeyDown.Set(kKeyMouseButton0 + 6);
    EXPECT_EQ("True", WithInt("MouseDown", 6));
}

TEST_F(InputBindingTest, MouseTextAndImeFields)
{
    input->SetMousePosition(Vector2f(12.0f, 34.0f));
    input->SetMouseDelta(2, 1.5f);
    input->SetMouseDelta(3, -2.0f);
    input->m_InputString = "ab";
    input->m_CompositionString = "kana";
    input->m_IMECompositionMode = 1;
    input->m_IMEIsSelected = true;
    input->m_EatKeyPressOnTextFieldFocus = true;
    input->m_SimulateMouseWithTouches = false;
    // Positions and deltas are printed as hundredths, so 12.0 reads 1200 and -2.0 reads -200.
    EXPECT_EQ("1200,3400,0 150,-200 False False ab kana 1 True True False", Call("State"));
    EXPECT_EQ("400,500", Call("Write"));
    EXPECT_EQ(2, input->m_IMECompositionMode);
    EXPECT_FALSE(input->m_EatKeyPressOnTextFieldFocus);
    EXPECT_TRUE(input->m_SimulateMouseWithTouches);
    input->m_CurrentKeyState.Set(100);
    EXPECT_NE(std::string::npos, Call("State").find(" True False ab")) << "any key held, none went down";
}

TEST_F(InputBindingTest, AxesAndTheInputReset)
{
    // The default axes must exist before m_Axes[0] is used.
    input->MakeDefault();
    EXPECT_EQ("0 0 False", WithText("Axes", "no such axis")) << "an unknown axis reads 0 without an exception";
    input->m_Axes[0].SetValue(0.5f);
    const std::string name = input->m_Axes[0].GetName();
    EXPECT_EQ("50 0 False", WithText("Axes", name.c_str())) << "a key axis: value, raw value and button of the manager";
    Call("Reset");
    EXPECT_EQ(0.0f, input->m_Axes[0].GetValue()) << "ResetInputAxes goes through the input reset";
}

TEST_F(InputBindingTest, DesktopSensorsAndLocation)
{
    EXPECT_EQ("0 0 True False False False 0,0,0 0,0,0,100 0 0 0 False True 0", Call("Desktop"));
    // The capture spans the one call and must end before the checks, so that console holds nothing
    // but what the query printed. With the service off, the query returns zeros and logs a line
    // instead of throwing.
    testing::internal::CaptureStdout();
    const std::string zeros = Call("LastLocation");
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ("0 0 0 0 0 0", zeros);
    EXPECT_NE(std::string::npos,
              console.find("Location service updates are not enabled. Check LocationService.status before querying last location."))
        << console;
}
