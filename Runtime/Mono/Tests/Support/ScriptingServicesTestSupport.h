#pragma once

// The fixture of the scripting services' tests: game objects with the world
// playing again after each test, script components added to them, and the
// look-ups the tests share (engine classes, their type objects, logged texts,
// the instance IDs of an array of wrappers).

#include <algorithm>
#include <set>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace scriptingservicestests
{
inline MonoClass* Engine(const char* name)
{
    return TestClass("OrvelEngine", name);
}

inline MonoObject* TypeOf(MonoClass* klass)
{
    return reinterpret_cast<MonoObject*>(mono_class_get_object(klass));
}

inline bool Logged(const LogRecorder& log, const std::string& text)
{
    return std::any_of(log.entries().begin(), log.entries().end(),
                       [&](const LogRecorder::Entry& entry) { return entry.text.find(text) != std::string::npos; });
}

inline std::set<int> InstanceIDs(MonoArray* array)
{
    std::set<int> ids;
    for (int64_t i = 0; array != nullptr && i < scripting_array_length(array); ++i)
        ids.insert(Scripting::GetInstanceIDFromScriptingWrapper(Scripting::GetScriptingArrayObjectElementNoRefImpl(array, (int)i)));
    return ids;
}

class ScriptingServicesTest : public GameObjectTest
{
protected:
    void TearDown() override
    {
        GameObjectTest::TearDown();
        SetIsWorldPlaying(true);
    }

    DizoDadurized& AddScript(Orvel::GameObject& go)
    {
        return *static_cast<DizoDadurized*>(AddComponentUnchecked(go, 114, nullptr, nullptr));
    }
};
}
