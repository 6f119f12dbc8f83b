/*
 * Checks two places where native objects meet managed code: the lookup of built-in resources by
 * managed type and name, and the call that rect transforms make into scripts. The fixture
 * registers two objects under one name but different class IDs, so that the type passed in decides
 * which wrapper comes back. Both tests work on global state, the resource table and the manager
 * context, and put it back in order before they end. Managed results are read through mono calls,
 * so the runtime has to be started first.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBuiltinResource.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"

// Built-in resources and rect transforms as scripts see them (the runtime is started).

namespace
{
// Builds the System.Type object that a script's typeof would yield, which is the form the resource
// lookup takes. An unknown class gives null.
MonoObject* TypeOf(const char* className)
{
    MonoClass* klass = TestClass("OrvelEngine", className);
    return klass != nullptr ? reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)))
                            : nullptr;
}

class BuiltinResourceScriptTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        font = NewObject(128);
        texture = NewObject(28);
        ASSERT_NE(nullptr, font);
        ASSERT_NE(nullptr, texture);
        // Both rows use the name "Arial.ttf", so a lookup that ignored the class would return the
        // wrong object for one of them.
        GetBuiltinResourceManager().RegisterResource(128, "Arial.ttf", font->GetInstanceID());
        GetBuiltinResourceManager().RegisterResource(28, "Arial.ttf", texture->GetInstanceID());
    }
    void TearDown() override
    {
        // Registers the same two keys with instance ID 0, so that the table no longer names this
        // test's objects. It uses no member pointer and so also works when SetUp stopped at a
        // failed assertion.
        GetBuiltinResourceManager().RegisterResource(128, "Arial.ttf", 0);
        GetBuiltinResourceManager().RegisterResource(28, "Arial.ttf", 0);
        GameObjectTest::TearDown();
    }

    Object* font = nullptr;
    Object* texture = nullptr;
};

TEST_F(BuiltinResourceScriptTest, ScriptsGetResourcesOfTheirTypeOnly)
{
    MonoObject* asFont = GetScriptingBuiltinResource(TypeOf("Font"), "Arial.ttf");
    ASSERT_NE(nullptr, asFont);
    EXPECT_EQ(font->GetInstanceID(), Scripting::GetInstanceIDFromScriptingWrapper(asFont));
    MonoObject* asTexture2D = GetScriptingBuiltinResource(TypeOf("Texture2D"), "Arial.ttf");
    ASSERT_NE(nullptr, asTexture2D);
    EXPECT_EQ(texture->GetInstanceID(), Scripting::GetInstanceIDFromScriptingWrapper(asTexture2D));

    LogRecorder log;
    // The rows have classes 128 and 28, so a request for Texture matches neither: the result is
    // null plus one logged error, not an exception.
    EXPECT_EQ(nullptr, GetScriptingBuiltinResource(TypeOf("Texture"), "Arial.ttf")) << "no row has class 27";
    EXPECT_EQ(std::vector<std::string>{"The resource Arial.ttf could not be loaded from the resource file!"},
              log.texts());

    std::string raised;
    try
    {
        // An empty path, unlike an unknown resource, raises a managed exception, which reaches
        // native code as a C++ one. If nothing were thrown, raised would stay empty and the
        // comparison below would fail.
        GetScriptingBuiltinResource(TypeOf("Font"), "");
    }
    catch (const Scripting::ManagedExceptionRaise& raise)
    {
        // Release hands over the GC handle, so the catching code has to free it, and only after
        // the message has been copied into raised.
        const ScriptingGCHandle handle = raise.Release();
        MonoObject* exception = scripting_gchandle_get_target(handle);
        MonoObject* message = InvokeInstance(exception, "get_Message");
        raised = scripting_cpp_string_for(reinterpret_cast<MonoString*>(message));
        scripting_gchandle_free(handle);
    }
    EXPECT_EQ("Invalid path", raised);
}

TEST_F(BuiltinResourceScriptTest, RectTransformsAskScriptsToReapplyDrivenPropertiesWhenScriptingRuns)
{
    // The counter lives in a managed static and may include earlier calls, so the test compares
    // differences and not absolute values.
    auto count = []() { return *static_cast<int*>(mono_object_unbox(InvokeStatic("OrvelEngine", "RectTransform", "GetReapplyCount"))); };
    UI::RectTransform* rect = NewObject<UI::RectTransform>(ClassTraits_RectTransform::kClassID);
    rect->Reset();

    Object* previous = GetManagerPtrFromContext(ManagerContext::kMonoManager);
    // Only the context pointer is cleared; the mono runtime keeps running, which is why count()
    // can still be called.
    SetManagerPtrInContext(ManagerContext::kMonoManager, nullptr);
    const int before = count();
    rect->Deactivate(Orvel::kNormalDeactivate);
    EXPECT_EQ(before, count()) << "no scripting manager, no call";

    SetManagerPtrInContext(ManagerContext::kMonoManager, TestEnvironmentMonoManager());
    rect->Deactivate(Orvel::kNormalDeactivate);
    rect->AwakeFromLoad(kDefaultAwakeFromLoad);
    // One call comes from Deactivate and one from AwakeFromLoad: with before at 3, the count must
    // be 5.
    EXPECT_EQ(before + 2, count());
    SetManagerPtrInContext(ManagerContext::kMonoManager, previous);
}
}
