// What a test program's runtime start-up registers: the calls of the binding
// libraries it links, in the player's order, and no others. This program links
// the core calls alone, so it registers the core groups, the part of the first
// group that the core calls hold (the group's own system-information part is
// the input calls'), its tests' own calls, then the one module whose calls are
// the core's (JSON), as the player orders them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

namespace
{
int LinkedCallsProbe_CUSTOM_Value()
{
    return 1;
}

void ExportLinkedCallsProbeBindings()
{
    scripting_add_internal_call("Bindings.LinkedCallsProbe::Value", ORVEL_ICALL(LinkedCallsProbe_CUSTOM_Value));
}

ManagedTestInternalCalls gRegistration(&ExportLinkedCallsProbeBindings);

std::vector<std::string>& Recorded()
{
    static std::vector<std::string> names;
    return names;
}

void Record(const char* name, const void*)
{
    Recorded().push_back(name);
}

/// Where name was registered first; the count of names when it never was.
size_t PlaceOf(const std::string& name)
{
    return (size_t)(std::find(Recorded().begin(), Recorded().end(), name) - Recorded().begin());
}

bool AnyStartsWith(const std::string& prefix)
{
    return std::any_of(Recorded().begin(), Recorded().end(),
                       [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
}
}

TEST(LinkedInternalCalls, TheCoreCallsAloneInThePlayersOrder)
{
    ASSERT_NE(nullptr, GetScriptingStartupHooks().registerInternalCalls);
    Recorded().clear();
    SetInternalCallObserver(&Record);
    GetScriptingStartupHooks().registerInternalCalls();
    SetInternalCallObserver(nullptr);

    const size_t count = Recorded().size();
    const size_t coroutine = PlaceOf("OrvelEngine.Coroutine::ReleaseCoroutine");
    const size_t behaviour = PlaceOf("OrvelEngine.Behaviour::get_enabled");
    const size_t probe = PlaceOf("Bindings.LinkedCallsProbe::Value");
    const size_t json = PlaceOf("OrvelEngine.JsonUtility::ToJson");
    ASSERT_LT(coroutine, count) << "the first group's part of the core calls";
    ASSERT_LT(behaviour, count);
    ASSERT_LT(probe, count);
    ASSERT_LT(json, count);
    EXPECT_LT(coroutine, behaviour) << "the part stands in its group's place, first";
    EXPECT_LT(behaviour, probe) << "the engine's groups before the tests' own";
    EXPECT_LT(probe, json) << "the tests' own before the modules'";
    EXPECT_FALSE(AnyStartsWith("OrvelEngine.SystemInfo::")) << "the first group's own part is the input calls'";
    EXPECT_FALSE(AnyStartsWith("OrvelEngine.Camera::"));
    EXPECT_FALSE(AnyStartsWith("OrvelEngine.Animator::"));
    Recorded().clear();
}
