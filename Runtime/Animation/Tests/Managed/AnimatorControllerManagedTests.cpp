// The animator controller's behaviours by script class and the script form of
// its parameters, with the scripting runtime started.

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

#include <string>
#include <vector>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace
{
// Checks how an animator controller picks its behaviours by script class, and how a parameter
// converts to its script record and back. Behaviour makes scripted objects that the tests put into
// the controller's list themselves; GetBehaviours then filters that list, and IDs turns the result
// into instance IDs to compare. The log is recorded alongside, to tell a silent skip from a
// reported error.
MonoClass* ControllerFixture(const char* name)
{
    return FixtureAssemblyClass(ORVEL_ANIMATION_TEST_SCRIPTS, "ControllerFixtures", name);
}

class AnimatorControllerManagedTest : public ScriptComponentTest
{
protected:
    // The behaviour gets a script but is not added to any game object; the controller's list is
    // its only user here.
    DizoDadurized& Behaviour(const char* className)
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(ControllerFixture(className));
        EXPECT_NE(nullptr, script) << className;
        m_Scripts.push_back(script);
        DizoDadurized* behaviour = NewObject<DizoDadurized>(ClassTraits_DizoDadurized::kClassID);
        behaviour->SetScript(PPtr<MonoScript>(script));
        return *behaviour;
    }
    // Reads the stored IDs without resolving the references, so a dangling entry left in a result
    // would show up in the comparison.
    static std::vector<int> IDs(const StateMachineBehaviourVector& behaviours)
    {
        std::vector<int> ids;
        for (const PPtr<DizoDadurized>& behaviour : behaviours)
            ids.push_back(behaviour.GetInstanceID());
        return ids;
    }
};
}

TEST_F(AnimatorControllerManagedTest, BehavioursAreChosenByClassInListOrderSkippingUnresolvedOnes)
{
    ASSERT_NE(nullptr, ControllerFixture("StepBehaviour"));
    AnimatorController& controller = *NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
    DizoDadurized& step = Behaviour("StepBehaviour");
    DizoDadurized& leap = Behaviour("LeapBehaviour");
    DizoDadurized& again = Behaviour("StepBehaviour");
    PPtr<DizoDadurized> dangling;
    // An ID that belongs to no object, placed between real entries so that skipping it must not
    // disturb the order.
    dangling.SetInstanceID(0x7FFFFE02);
    StateMachineBehaviourVector& list = controller.GetBehavioursForEdit();
    list.push_back(PPtr<DizoDadurized>(&step));
    list.push_back(dangling);
    list.push_back(PPtr<DizoDadurized>(&leap));
    list.push_back(PPtr<DizoDadurized>(&again));

    LogRecorder log;
    const std::vector<int> all = {step.GetInstanceID(), leap.GetInstanceID(), again.GetInstanceID()};
    EXPECT_EQ(all, IDs(controller.GetBehaviours(GetCoreScriptingClasses().stateMachineBehaviour)));
    // Asking for StepBehaviour also returns the LeapBehaviour object, so a class matches those
    // derived from it; asking for LeapBehaviour returns that one alone.
    EXPECT_EQ(all, IDs(controller.GetBehaviours(ControllerFixture("StepBehaviour"))));
    EXPECT_EQ(std::vector<int>{leap.GetInstanceID()}, IDs(controller.GetBehaviours(ControllerFixture("LeapBehaviour"))));
    // The dangling entry is passed over without a message.
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(AnimatorControllerManagedTest, AClassThatIsNoStateMachineBehaviourLogsOnceAndGetsNothing)
{
    AnimatorController& controller = *NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
    DizoDadurized& step = Behaviour("StepBehaviour");
    // With a valid behaviour in the list, an empty result can only come from the class that was
    // asked for.
    controller.GetBehavioursForEdit().push_back(PPtr<DizoDadurized>(&step));
    LogRecorder log;
    EXPECT_TRUE(controller.GetBehaviours(ControllerFixture("Unrelated")).empty());
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("'Unrelated' is not a sub class of 'StateMachineBehaviour'", log.entries()[0].text);
    EXPECT_EQ(1, log.entries()[0].mode);
    EXPECT_EQ(controller.GetInstanceID(), log.entries()[0].instanceID);
}

TEST_F(AnimatorControllerManagedTest, TheScriptFormOfAParameterKeepsItsValuesAndNeverItsController)
{
    AnimatorController& controller = *NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
    AnimatorControllerParameter source;
    source.m_Name = "Höhe";
    source.m_Type = AnimatorControllerParameterTypeTrigger;
    source.m_DefaultFloat = -2.5f;
    source.m_DefaultInt = 9;
    source.m_DefaultBool = true;
    // Linked on purpose, so that the 0 found after the round trip shows the script form does not
    // carry the controller.
    source.SetController(&controller);

    MonoAnimatorControllerParameter script = {};
    AnimatorControllerParameterToMono(source, script);
    ASSERT_NE(nullptr, script.m_Name);
    EXPECT_EQ("Höhe", scripting_cpp_string_for(script.m_Name));
    // This 9 is the number of the trigger type; that the default int is also 9 is a coincidence.
    EXPECT_EQ(9, script.m_Type);
    EXPECT_EQ(1, script.m_DefaultBool);

    AnimatorControllerParameter back;
    AnimatorControllerParameterToCpp(script, back);
    EXPECT_STREQ("Höhe", back.GetName());
    EXPECT_EQ(AnimatorControllerParameterTypeTrigger, back.m_Type);
    EXPECT_EQ(-2.5f, back.m_DefaultFloat);
    EXPECT_EQ(9, back.m_DefaultInt);
    EXPECT_TRUE(back.m_DefaultBool);
    EXPECT_EQ(0, back.m_Controller.GetInstanceID());

    // A null name gives the empty name; the link of the destination stays.
    script.m_Name = nullptr;
    back.SetController(&controller);
    AnimatorControllerParameterToCpp(script, back);
    // back was named by the first conversion, so the empty string shows that a null name replaces
    // the old one.
    EXPECT_STREQ("", back.GetName());
    EXPECT_EQ(controller.GetInstanceID(), back.m_Controller.GetInstanceID());
}
