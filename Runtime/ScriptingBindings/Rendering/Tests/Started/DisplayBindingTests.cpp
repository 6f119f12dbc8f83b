/*
 * Replaces the native display list with made-up devices and checks what managed display objects
 * report, whether activation succeeds, and whether the update event reaches a listener. Changing
 * the native list does not refresh the managed one: OrvelDisplayManager_InitScripting has to
 * follow each change, as it does in the tests and in TearDown. The main display stays at index 0
 * even when the list is empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/GfxDevice/DisplayManager.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

namespace
{
class DisplayBindingTest : public ScriptComponentTest
{
protected:
    void TearDown() override
    {
        SetOrvelDisplayDevicesForTests({});
        OrvelDisplayManager_InitScripting();
        ScriptComponentTest::TearDown();
    }
    std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        return InvokeStaticString("DisplayCalls", "Calls", method, arguments);
    }
    MonoObject* Invoke(const char* method, std::vector<void*> arguments = {})
    {
        return InvokeStatic("DisplayCalls", "Calls", method, arguments);
    }
};
}

TEST_F(DisplayBindingTest, ScriptsSeeEveryDisplayWithItsSize)
{
    SetOrvelDisplayDevicesForTests({OrvelDisplayDevice(1024, 768, false), OrvelDisplayDevice(800, 600, false)});
    // The listed devices come after the main display, so 1024x768 is at index 1 and 800x600 at
    // index 2.
    OrvelDisplayDevice* second = OrvelDisplayManager_GetDisplayDeviceAt(2);
    ASSERT_NE(second, nullptr);
    second->width = 400; // a rendering size of its own: the bindings report the system size
    int w = 0, h = 0;
    OrvelDisplayManager_DisplaySystemResolution(0, &w, &h);
    // The main display's size is read at run time because it is not one of the devices set up
    // here.
    const std::string first = std::to_string(w) + "x" + std::to_string(h);

    OrvelDisplayManager_InitScripting();
    EXPECT_EQ("3 " + first + "/" + first + " 1024x768/1024x768 800x600/800x600 main True", Call("Describe"));

    // A display kept across a smaller list: its handle is out of range, the sizes stay as the script set them.
    int two = 2;
    Invoke("Keep", {&two});
    SetOrvelDisplayDevicesForTests({});
    OrvelDisplayManager_InitScripting();
    EXPECT_EQ("1 " + first + "/" + first + " main True", Call("Describe"));
    EXPECT_EQ("0x0", Call("KeptSize"));
}

TEST_F(DisplayBindingTest, ActivationAndTheMouse)
{
    SetOrvelDisplayDevicesForTests({OrvelDisplayDevice(1024, 768, false)});
    OrvelDisplayManager_InitScripting();
    // Mono takes value-type arguments by address, so the index needs a variable that lives through
    // the call.
    int one = 1;
    // No screen manager to enter multi-display output: nothing opens.
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(Invoke("Activate", {&one}))));
    EXPECT_FALSE(OrvelDisplayManager_DisplayActive(1)) << "the active flag is unchanged";
    float x = 100, y = 50;
    EXPECT_EQ("0 0 0", Call("MouseAt", {&x, &y}));
}

TEST_F(DisplayBindingTest, DisplaysUpdatedReachesListeners)
{
    Invoke("Listen");
    CoreScriptingClasses* classes = GetCoreScriptingClassesPtr();
    ASSERT_NE(classes, nullptr);
    ASSERT_FALSE(classes->display_FireDisplaysUpdated.IsNull());
    // Fires the event through the core class entry instead of a managed call, so the looked-up
    // method is tested too.
    ScriptingInvocation(classes->display_FireDisplaysUpdated).Invoke();
    EXPECT_EQ(1, *static_cast<int*>(mono_object_unbox(Invoke("Updates"))));
    // Detaches the listener, so an event fired later does not reach it.
    Invoke("StopListening");
}
