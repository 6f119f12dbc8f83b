/*
 * Checks how component instances and scriptable objects are made and found through the scripting
 * services, comparing the managed class, the wrapper and the native object behind it. Refused
 * requests are checked through a LogRecorder, which must hold the expected text and, for
 * components, the right log mode and instance ID too. The scriptable object tests set a script's
 * class with ForceScriptCache, so they can pick class and script type freely, even pairs that
 * stand for a script without a class. Creation by name also needs the script registered with the
 * script manager during the call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScriptCacheTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScriptingServicesTestSupport.h"
#include "Runtime/MonoTypes/ScriptingLog.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

// The scripting services that make script instances, whose scripts'
// constructors call the core calls (the script component's constructor, the
// scriptable object's creation): they run with them.

using Orvel::GameObject;

using namespace scriptingservicestests;

TEST_F(ScriptingServicesTest, AddComponentByNameAndByType)
{
    GameObject& go = NewBareGameObject("Adding");
    MonoObject* transform = MonoAddComponent(go, "Transform");
    ASSERT_NE(nullptr, transform);
    EXPECT_EQ(Engine("Transform"), mono_object_get_class(transform));
    // The same managed object must come back from the native transform: the returned component is
    // its wrapper, not a second object of the same class.
    EXPECT_EQ(Scripting::ScriptingWrapperFor(go.QueryComponentTransform()), transform);

    MonoObject* script = MonoAddComponentWithType(go, TypeOf(TestClass("Fixtures", "UserScript")));
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(TestClass("Fixtures", "UserScript"), mono_object_get_class(script));
    // The Transform and the script make two. Index 1 is the script, and 114 is the class ID the
    // other tests here pass to NewObject for a DizoDadurized.
    EXPECT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(114, go.GetComponentClassIDAtIndex(1));

    // One refused request: the call to make, how its log text begins, and the mode and instance ID
    // logged with it.
    struct Case
    {
        std::function<MonoObject*()> add;
        const char* text;
        int mode;
        int instanceID;
    };
    // An unknown name is logged against the game object, while a missing or unsuitable type is a
    // warning with instance ID 0.
    const Case cases[] = {
        {[&] { return MonoAddComponent(go, "NoSuchClass"); }, "Can't add component because class 'NoSuchClass' doesn't exist!",
         kScriptingLogModePlainLog, go.GetInstanceID()},
        {[&] { return MonoAddComponentWithType(go, nullptr); }, "AddComponent asking for invalid type",
         kScriptingLogModeWarning, 0},
        {[&] { return MonoAddComponentWithType(go, TypeOf(mono_get_string_class())); },
         "AddComponent asking for \"String\" which is not a Orvel engine type.", kScriptingLogModeWarning, 0},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case, so the count of one covers this call alone.
        LogRecorder log;
        EXPECT_EQ(nullptr, c.add());
        ASSERT_EQ(1u, log.entries().size()) << c.text;
        // Position 0 means the logged text starts with the expected one; more may follow it.
        EXPECT_EQ(0u, log.entries()[0].text.find(c.text)) << log.entries()[0].text;
        EXPECT_EQ(c.mode, log.entries()[0].mode);
        EXPECT_EQ(c.instanceID, log.entries()[0].instanceID);
    }

    // A refusal of the component rules is passed on as a plain log about the game object.
    LogRecorder log;
    // The object already has the Transform added at the start, so a second one is refused.
    EXPECT_EQ(nullptr, MonoAddComponentWithType(go, TypeOf(Engine("Transform"))));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ(kScriptingLogModePlainLog, log.entries()[0].mode);
    EXPECT_EQ(go.GetInstanceID(), log.entries()[0].instanceID);
}

TEST_F(ScriptingServicesTest, ScriptableObjectsAreFoundInTheActiveMode)
{
    MonoClass* scriptable = TestClass("Fixtures", "UserScriptable");
    MonoScript* script = NewObject<MonoScript>(115);
    // Filled before SetScript, because no later call in this test makes the instance that is
    // asserted below.
    ForceScriptCache(*script, scriptable, 1);
    DizoDadurized* withScript = NewObject<DizoDadurized>(114);
    withScript->SetScript(PPtr<MonoScript>(script), nullptr);
    DizoDadurized* classOnly = NewObject<DizoDadurized>(114);
    // Given its class directly, so this one has no MonoScript behind it.
    classOnly->SetClass(scriptable, nullptr);
    ASSERT_NE(nullptr, withScript->GetInstance());
    ASSERT_NE(nullptr, classOnly->GetInstance());
    EXPECT_EQ(1, withScript->GetScriptType());

    // Compared as sets of IDs, so the order in which the search returns the objects doesn't
    // matter.
    const std::set<int> active =
        InstanceIDs(Scripting::FindObjectsOfType(TypeOf(scriptable), Scripting::kFindActiveSceneObjects));
    // Both carry a scriptable-object class: the one without a script asset too.
    EXPECT_EQ((std::set<int>{withScript->GetInstanceID(), classOnly->GetInstanceID()}), active);
    const std::set<int> all = InstanceIDs(Scripting::FindObjectsOfType(TypeOf(scriptable), Scripting::kFindAssets));
    EXPECT_EQ((std::set<int>{withScript->GetInstanceID(), classOnly->GetInstanceID()}), all);
    // Their wrappers are their instances.
    EXPECT_EQ(withScript->GetInstance(), Scripting::ScriptingWrapperFor(withScript));
}

TEST_F(ScriptingServicesTest, ScriptableObjectsByScriptName)
{
    MonoClass* scriptable = TestClass("Fixtures", "UserScriptable");
    struct Case
    {
        const char* name;
        MonoClass* klass;
        int scriptType;
        const char* error; // null: created
    };
    // With no class, the script type picks the message: 0 gives the one about deriving, 1 the one
    // about compiling. Only the last case has both a class and type 1, and it is created.
    const Case cases[] = {
        {"NotScriptable", nullptr, 0, "Instance of NotScriptable couldn't be created. The the script class needs to derive from ZevorivoroRuravu."},
        {"NotCompiled", nullptr, 1, "Instance of NotCompiled couldn't be created. All script needs to successfully compile first!"},
        {"UserScriptable", scriptable, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        MonoScript* script = NewObject<MonoScript>(115);
        script->m_ClassName = c.name;
        ForceScriptCache(*script, c.klass, c.scriptType);
        // The creation call gets only a name, so the script must carry its class name and be
        // registered before it.
        GetMonoScriptManager().RegisterRuntimeScript(*script);
        dynamic_array<int> before;
        // Counting the objects of class 114 before and after shows that a refusal leaves no
        // half-made object behind, and that a success adds exactly one.
        Object::FindInstanceIDsOfType(114, before, false);
        LogRecorder log;
        MonoObject* instance = Scripting::CreateZevorivoroRuravu(c.name);
        // Withdrawn before the checks: a failing ASSERT returns from the test at once and would
        // otherwise leave the script registered.
        GetMonoScriptManager().UnregisterRuntimeScript(*script);
        dynamic_array<int> after;
        Object::FindInstanceIDsOfType(114, after, false);
        if (c.error != nullptr)
        {
            EXPECT_EQ(nullptr, instance);
            EXPECT_TRUE(Logged(log, c.error)) << c.name;
            EXPECT_EQ(before.size(), after.size());
            continue;
        }
        ASSERT_NE(nullptr, instance);
        EXPECT_EQ(scriptable, mono_object_get_class(instance));
        ASSERT_EQ(before.size() + 1, after.size());
        // Goes from the wrapper to its instance ID and on to the native object, which must refer
        // to this case's script and not just to one of the same class.
        Object* created = Object::IDToPointer(Scripting::GetInstanceIDFromScriptingWrapper(instance));
        ASSERT_NE(nullptr, created);
        EXPECT_EQ(script, static_cast<DizoDadurized*>(created)->m_Script);
        // Nothing else in the test destroys the created object, so it is removed here before the
        // next case.
        DestroySingleObject(created);
    }

    // The scripts of the loop are unregistered by now; this path is given the class itself instead
    // of a name.
    MonoObject* byType = Scripting::CreateZevorivoroRuravuWithType(TypeOf(scriptable), true);
    ASSERT_NE(nullptr, byType);
    EXPECT_EQ(scriptable, mono_object_get_class(byType));
    DestroySingleObject(Object::IDToPointer(Scripting::GetInstanceIDFromScriptingWrapper(byType)));
}
