// Scripts calling the 2D queries in long loops with the collector forced
// between calls: every hit keeps naming the expected collider.

#include "Runtime/ScriptingBindings/Physics2D/Tests/Physics2DCalls/Physics2DCallTestSupport.h"

namespace
{
// Takes all its set-up from the shared base, so the tests below can add colliders and call scripts
// at once.
class Physics2DScriptQueryTest : public Physics2DCallTest
{
};
}

TEST_F(Physics2DScriptQueryTest, TenThousandRoundsWithCollectionsNameTheExpectedColliders)
{
    MonoObject* first = Scripting::ScriptingWrapperFor(&AddBox2D("First", Vector3f(2, 0, 0)));
    MonoObject* second = Scripting::ScriptingWrapperFor(&AddBox2D("Second", Vector3f(4, 0, 0)));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Held in a local because Mono's invoke takes a value type by address, while the two wrappers
    // are passed as the object pointers themselves.
    int rounds = 10000;
    MonoObject* exception = nullptr;
    MonoObject* mismatches =
        InvokeStatic("Physics2DQueryScripts", "Rounds", "CastsAndOverlaps", {&rounds, first, second}, &exception);
    // Checked before the result, since a script that throws returns nothing worth unboxing.
    ASSERT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, mismatches);
    EXPECT_EQ(0, *static_cast<int*>(mono_object_unbox(mismatches)));
}

TEST_F(Physics2DScriptQueryTest, ScriptsReadAllAndNonAllocResults)
{
    AddBox2D("First", Vector3f(2, 0, 0));
    AddBox2D("Second", Vector3f(4, 0, 0));
    // 1500 and 3500 fit the near faces of one-unit boxes in thousandths: 2 - 0.5 = 1.5 and 4 - 0.5
    // = 3.5.
    EXPECT_EQ("2 First 1500 Second 3500; 1 First null null; far 0",
              InvokeStaticString("Physics2DQueryScripts", "Rounds", "AllAndNonAllocForms"));
}
