#include <gtest/gtest.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectDestruction.h"

// The manager's unloading of script components told to a scriptable object:
// its script's constructor calls the core calls (the scriptable object's
// creation), so it runs with them.

TEST(MonoManagerLife, UnloadingScriptableObjectsLeaveTheirManagers)
{
    MonoScript* script = CreateMonoScriptFromScriptingType(TestClass("Lifecycle", "Asset"));
    ASSERT_NE(nullptr, script);
    DizoDadurized* scriptable =
        static_cast<DizoDadurized*>(Object::Produce(114, 0, kMemBaseObject, kCreateObjectDefault));
    scriptable->SetScript(PPtr<MonoScript>(script));
    InvokeStaticString("Lifecycle", "Journal", "Take");
    dynamic_array<int> ids;
    ids.push_back(0);
    ids.push_back(scriptable->GetInstanceID());
    ids.push_back(987654321); // neither loaded nor loadable
    TestEnvironmentMonoManager()->RemoveBehavioursFromManager(ids);
    // Not in any manager: it is told that it unloads.
    EXPECT_EQ("OnDisable,OnDestroy", InvokeStaticString("Lifecycle", "Journal", "Take"));
    DestroySingleObject(scriptable);
    DestroySingleObject(script);
}
