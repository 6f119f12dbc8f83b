/*
 * Checks the hook table from both sides: what callers get with no runtime installed, and that an
 * installed one receives each call with its arguments in place. FakeRuntime fills every hook with
 * a function that adds a line to the shared text in Calls and returns a fixed handle, or null for
 * the assembly image. The tests make their calls, then compare the whole text, which fixes the
 * order and number of the calls as well as their arguments. The table and the text are both
 * global, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"

namespace
{
// Stand-ins for runtime handles: the hooks only pass them through.
MonoClass* const kClass = reinterpret_cast<MonoClass*>(0x1000);
MonoImage* const kImage = reinterpret_cast<MonoImage*>(0x2000);
MonoMethod* const kMethod = reinterpret_cast<MonoMethod*>(0x3000);
MonoObject* const kWrapper = reinterpret_cast<MonoObject*>(0x4000);
MonoException* const kException = reinterpret_cast<MonoException*>(0x5000);

/// What the fake runtime was asked, one line per call.
std::string& Calls()
{
    // One string for the whole test program, made on first use; it keeps its text between tests
    // until SetUp clears it.
    static std::string calls;
    return calls;
}

// The hooks are plain function pointers, so these lambdas can capture nothing; that is why they
// record through the global Calls.
ScriptingRuntimeHooks FakeRuntime()
{
    ScriptingRuntimeHooks hooks;
    hooks.classWithAssemblyName = [](const char* assembly, const char* nameSpace, const char* name) {
        Calls() += std::string("class ") + assembly + " " + nameSpace + "." + name + "\n";
        return kClass;
    };
    hooks.engineImage = []() {
        Calls() += "engine image\n";
        return kImage;
    };
    hooks.builtinClass = [](const char* name, const char* nameSpace, bool optional) {
        Calls() += std::string("builtin ") + nameSpace + "." + name + (optional ? " optional" : "") + "\n";
        return kClass;
    };
    hooks.staticMethodByClassName = [](const char* className, const char* methodName) {
        Calls() += std::string("static ") + className + "." + methodName + "\n";
        return kMethod;
    };
    hooks.staticMethod = [](const char* nameSpace, const char* className, const char* methodName) {
        Calls() += std::string("static ") + nameSpace + "." + className + "." + methodName + "\n";
        return kMethod;
    };
    hooks.assemblyImageFromMonoPaths = [](const char* assembly) {
        Calls() += std::string("assembly ") + assembly + "\n";
        // The cast gives the lambda the return type MonoImage*; a bare nullptr would make it
        // std::nullptr_t, and the lambda would not convert to the hook's type.
        return static_cast<MonoImage*>(nullptr);
    };
    hooks.wrapperForObject = [](Object*) {
        Calls() += "wrapper\n";
        return kWrapper;
    };
    hooks.logException = [](MonoException* exception, int instanceID, const std::string& prefix) {
        // The comparison prints as 1 when the very exception passed in arrives, otherwise as 0.
        Calls() += "log " + std::to_string(exception == kException) + " " + std::to_string(instanceID) + " " +
                   prefix + "\n";
    };
    return hooks;
}

class ScriptingRuntimeHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A copy, not a reference: the test body replaces the table, and TearDown needs the former
        // one to put back.
        m_Saved = GetScriptingRuntimeHooks();
        Calls().clear();
    }
    void TearDown() override { SetScriptingRuntimeHooks(m_Saved); }

    ScriptingRuntimeHooks m_Saved;
};

TEST_F(ScriptingRuntimeHooksTest, WithoutTheRuntimeEveryLookUpFindsNothingAndNothingIsLogged)
{
    // A default-constructed table has every entry null, which takes away whatever was installed
    // before the test.
    SetScriptingRuntimeHooks(ScriptingRuntimeHooks());
    EXPECT_EQ(nullptr, ScriptingRuntime::ClassWithAssemblyName("OrvelEngine.dll", "OrvelEngine", "Camera"));
    EXPECT_EQ(nullptr, ScriptingRuntime::EngineImage());
    EXPECT_EQ(nullptr, ScriptingRuntime::BuiltinClass("Camera", "OrvelEngine", false));
    EXPECT_EQ(nullptr, ScriptingRuntime::StaticMethod("Camera", "Fire"));
    EXPECT_EQ(nullptr, ScriptingRuntime::StaticMethod("OrvelEngine", "Camera", "Fire"));
    EXPECT_EQ(nullptr, ScriptingRuntime::AssemblyImageFromMonoPaths("Fixtures.dll"));
    EXPECT_EQ(nullptr, ScriptingRuntime::WrapperFor(nullptr));
    ScriptingRuntime::LogException(kException, 7, "prefix ");
    // The backend's look-ups that go through the runtime give null too.
    EXPECT_EQ(nullptr, scripting_class_from_fullname("OrvelEngine.dll", "OrvelEngine", "Camera"));
    EXPECT_EQ(nullptr, GetBuiltinScriptingClass("Camera", false));
    EXPECT_EQ(nullptr, mono_orvel_find_method("Fixtures.dll", "Fixtures", "Base", "Stat"));
    // Only the fake hooks add text, so an empty string shows that none of them was still in place.
    EXPECT_EQ("", Calls());
}

TEST_F(ScriptingRuntimeHooksTest, AnInstalledRuntimeAnswersEachLookUpWithItsArguments)
{
    SetScriptingRuntimeHooks(FakeRuntime());
    EXPECT_EQ(kClass, ScriptingRuntime::ClassWithAssemblyName("OrvelEngine.dll", "OrvelEngine", "Camera"));
    EXPECT_EQ(kImage, ScriptingRuntime::EngineImage());
    EXPECT_EQ(kClass, ScriptingRuntime::BuiltinClass("Camera", "OrvelEngine", true));
    EXPECT_EQ(kMethod, ScriptingRuntime::StaticMethod("Camera", "Fire"));
    EXPECT_EQ(kMethod, ScriptingRuntime::StaticMethod("OrvelEngine", "Camera", "Fire"));
    EXPECT_EQ(nullptr, ScriptingRuntime::AssemblyImageFromMonoPaths("Fixtures.dll"));
    // Null will do as the object, because the fake ignores its argument and returns kWrapper.
    EXPECT_EQ(kWrapper, ScriptingRuntime::WrapperFor(nullptr));
    ScriptingRuntime::LogException(kException, 7, "prefix");
    EXPECT_EQ("class OrvelEngine.dll OrvelEngine.Camera\n"
              "engine image\n"
              "builtin OrvelEngine.Camera optional\n"
              "static Camera.Fire\n"
              "static OrvelEngine.Camera.Fire\n"
              "assembly Fixtures.dll\n"
              "wrapper\n"
              "log 1 7 prefix\n",
              Calls());
}

TEST_F(ScriptingRuntimeHooksTest, TheBackendLooksClassesUpThroughTheInstalledRuntime)
{
    SetScriptingRuntimeHooks(FakeRuntime());
    EXPECT_EQ(kClass, scripting_class_from_fullname("OrvelEngine.dll", "OrvelEngine", "Camera"));
    EXPECT_EQ(kClass, GetBuiltinScriptingClass("Camera", false));
    // An assembly the runtime cannot load has no methods.
    EXPECT_EQ(nullptr, mono_orvel_find_method("Fixtures.dll", "Fixtures", "Base", "Stat"));
    // The builtin line shows that the backend adds the engine namespace itself, and it lacks the
    // word optional because false was passed. Nothing follows the assembly line: after a null
    // image the method look-up asks no further hook.
    EXPECT_EQ("class OrvelEngine.dll OrvelEngine.Camera\n"
              "builtin " + std::string(kEngineNameSpace) + ".Camera\n"
              "assembly Fixtures.dll\n",
              Calls());
}
}
