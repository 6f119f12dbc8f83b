/*
 * Runs the liveness calculation over a small graph of managed nodes and checks which objects it
 * reports, in which batches, and that the world is stopped before and started after. The callbacks
 * write to two globals, which the fixture clears before beginning a calculation for each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace
{
// Keeps the order of callbacks, while the set beside it keeps the objects and hides duplicates.
std::vector<std::string> gEvents;
std::set<void*> gReported;

void Register(void** objects, int count, void*)
{
    gEvents.push_back("batch " + std::to_string(count));
    for (int i = 0; i < count; ++i)
        gReported.insert(objects[i]);
}
void Stopped() { gEvents.push_back("stopped"); }
void Started() { gEvents.push_back("started"); }

class LivenessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gEvents.clear();
        gReported.clear();
        m_Second = InvokeStatic("Fixtures", "Roots", "Build");
        // Only Node objects are asked for, at most 2 per batch. This small limit makes the
        // splitting visible: 6 nodes arrive as 2, 2, 2 and 3 nodes as 2, 1.
        m_State = scripting_liveness_calculation_begin(TestClass("Fixtures", "Node"), 2, &Register, nullptr, &Stopped,
                                                       &Started);
    }
    void TearDown() override { scripting_liveness_calculation_end(m_State); }

    MonoObject* m_Second = nullptr;
    MonoLivenessState* m_State = nullptr;
};

MonoObject* gWrapperToReport = nullptr;
// Stands in for the list of live wrappers and visits exactly one object, which must be set
// beforehand.
void EnumerateWrappers(void (*visit)(MonoObject*, void*), void* user)
{
    visit(gWrapperToReport, user);
}
}

TEST_F(LivenessTest, FromStaticsFollowsFieldsValueTypesAndArrays)
{
    scripting_liveness_calculation_from_statics(m_State);
    // Six nodes: the root, what it references, through a value-type field, an
    // array element and a static value-type field.
    EXPECT_EQ(6u, gReported.size());
    EXPECT_EQ(1u, gReported.count(m_Second));
    EXPECT_EQ((std::vector<std::string>{"stopped", "batch 2", "batch 2", "batch 2", "started"}), gEvents);
}

TEST_F(LivenessTest, FromARootReportsWhatItReaches)
{
    scripting_liveness_calculation_from_root(m_Second, m_State);
    EXPECT_EQ(3u, gReported.size()); // the second node, its pair's node and its array's node
    EXPECT_EQ((std::vector<std::string>{"stopped", "batch 2", "batch 1", "started"}), gEvents);
}

TEST_F(LivenessTest, FallbackReportsTheLiveWrappersInstead)
{
    gWrapperToReport = m_Second;
    MonoLivenessSetFallback(true, &EnumerateWrappers);
    scripting_liveness_calculation_from_statics(m_State);
    // The fallback outlives the calculation, so it is switched off before the result is checked.
    MonoLivenessSetFallback(false, nullptr);
    EXPECT_EQ(std::set<void*>{m_Second}, gReported);
}
