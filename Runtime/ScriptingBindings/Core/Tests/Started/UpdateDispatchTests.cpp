#include <gtest/gtest.h>

#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

// The per-frame call of script components keeps what it found per script
// class (the method's direct entry) and reads the rest in place: these tests
// change what it relies on between and during passes and check that the next
// call follows.

namespace
{
void UpdatePass_DestroyNow(int instanceID)
{
    DestroyObjectHighLevel(Object::IDToPointer(instanceID), true);
}

void ExportUpdatePassBindings()
{
    scripting_add_internal_call("Dispatch.DestroysOther::DestroyNow", ORVEL_ICALL(UpdatePass_DestroyNow));
    scripting_add_internal_call("Dispatch.DestroysItselfAndThrows::DestroyNow", ORVEL_ICALL(UpdatePass_DestroyNow));
}

ManagedTestInternalCalls gUpdatePassRegistration(&ExportUpdatePassBindings);

void SetIntField(DizoDadurized& behaviour, const char* name, int value)
{
    MonoObject* instance = behaviour.GetInstance();
    mono_field_set_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), name), &value);
}

void UpdatePass()
{
    GetBehaviourManager().Update();
}

class UpdateDispatchTest : public ScriptComponentTest
{
};

// Each step changes the behaviour's script (or drops and rebuilds its
// instance); the next call runs the Update of the class it has then, and a
// class without one is not called through the previous class's entry.
TEST_F(UpdateDispatchTest, ACallFollowsTheScriptTheBehaviourHasNow)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& behaviour = Loaded(go, "Frames", true, "Dispatch");
    TakeJournal();
    UpdatePass();
    EXPECT_EQ("Start,Update", TakeJournal());

    struct Step
    {
        const char* className;
        bool inPass;
        const char* journal;
    };
    const Step steps[] = {
        {"BaseFrames", true, "base Update"},
        {"MainAndStart", false, ""},
        {"DerivedFrames", true, "derived Update"},
        {"Frames", true, "Update"},
    };
    for (const Step& step : steps)
    {
        behaviour.SetScript(PPtr<MonoScript>(&Script(step.className, "Dispatch")));
        TakeJournal();
        EXPECT_EQ(step.inPass, behaviour.GetUpdateNode().IsInList()) << step.className;
        UpdatePass();
        EXPECT_EQ(step.journal, TakeJournal()) << "pass after switching to " << step.className;
        behaviour.Update();
        EXPECT_EQ(step.journal, TakeJournal()) << "direct call after switching to " << step.className;
    }

    behaviour.ReleaseMonoInstance();
    behaviour.Update();
    EXPECT_EQ("", TakeJournal()) << "no instance, no call";
    behaviour.RebuildMonoInstance();
    behaviour.Update();
    EXPECT_EQ("Update", TakeJournal()) << "the rebuilt instance of the same class runs again";
}

// Disabled in its own Update, a behaviour is left out of the passes that
// follow, while the others of the pass run; enabled again, it runs after them.
TEST_F(UpdateDispatchTest, ABehaviourThatDisablesItselfIsSkippedFromTheNextPass)
{
    GameObject& first = NewGameObject("First");
    GameObject& second = NewGameObject("Second");
    DizoDadurized& disabling = Loaded(first, "DisablesItself", true, "Dispatch");
    DizoDadurized& frames = Loaded(second, "Frames", true, "Dispatch");
    TakeJournal();
    UpdatePass();
    EXPECT_EQ("DisablesItself,Start,Update", TakeJournal());
    EXPECT_FALSE(disabling.GetEnabled());
    EXPECT_FALSE(disabling.GetUpdateNode().IsInList());
    UpdatePass();
    EXPECT_EQ("Update", TakeJournal());

    disabling.SetEnabled(true);
    UpdatePass();
    EXPECT_EQ("Update,DisablesItself", TakeJournal()) << "registered again, it joins the end of the list";
    UpdatePass();
    EXPECT_EQ("Update", TakeJournal());
    (void)frames;
}

// A behaviour destroyed by an earlier one's Update is not called in the same
// pass, and the ones after it still are. A behaviour that destroys its own
// game object in Update is gone before the next pass.
TEST_F(UpdateDispatchTest, ABehaviourDestroyedDuringThePassIsNotCalled)
{
    GameObject& a = NewGameObject("A");
    GameObject& b = NewGameObject("B");
    GameObject& c = NewGameObject("C");
    DizoDadurized& destroying = Loaded(a, "DestroysOther", true, "Dispatch");
    DizoDadurized& victim = Loaded(b, "Frames", true, "Dispatch");
    Loaded(c, "BaseFrames", true, "Dispatch");
    const int victimID = victim.GetInstanceID();
    SetIntField(destroying, "targetID", victimID);
    TakeJournal();
    UpdatePass();
    EXPECT_EQ("DestroysOther,base Update", TakeJournal());
    EXPECT_EQ(nullptr, Object::IDToPointer(victimID));

    SetIntField(destroying, "targetID", a.GetInstanceID());
    const int destroyingID = destroying.GetInstanceID();
    UpdatePass();
    EXPECT_EQ("DestroysOther,base Update", TakeJournal());
    EXPECT_EQ(nullptr, Object::IDToPointer(destroyingID));
    UpdatePass();
    EXPECT_EQ("base Update", TakeJournal());
}

// Deactivating the game object takes its behaviours out of the pass; a
// behaviour whose game object is inactive is not called directly either.
TEST_F(UpdateDispatchTest, AnInactiveGameObjectStopsTheCalls)
{
    GameObject& go = NewGameObject("Go");
    DizoDadurized& frames = Loaded(go, "Frames", true, "Dispatch");
    TakeJournal();
    UpdatePass();
    EXPECT_EQ("Start,Update", TakeJournal());
    go.Deactivate(Orvel::kNormalDeactivate);
    UpdatePass();
    frames.Update();
    EXPECT_EQ("", TakeJournal());
    go.Activate();
    UpdatePass();
    EXPECT_EQ("Update", TakeJournal());
}

// The activity the call goes by is the game object's in its hierarchy, also
// when the game object has not worked it out since its parents changed: a
// behaviour moved under an inactive parent is not called, and is again once
// it is moved back out.
TEST_F(UpdateDispatchTest, AGameObjectUnderAnInactiveParentStopsTheCalls)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& go = NewGameObject("Go");
    DizoDadurized& frames = Loaded(go, "Frames", true, "Dispatch");
    TakeJournal();
    UpdatePass();
    EXPECT_EQ("Start,Update", TakeJournal());
    parent.Deactivate(Orvel::kNormalDeactivate);
    go.GetComponentTransform().SetParent(&parent.GetComponentTransform(), Transform::kKeepLocalPose);
    frames.Update();
    EXPECT_FALSE(go.IsActive());
    EXPECT_EQ("", TakeJournal());
    go.GetComponentTransform().SetParent(nullptr, Transform::kKeepLocalPose);
    frames.Update();
    EXPECT_EQ("Update", TakeJournal());
    EXPECT_TRUE(go.IsActive());
}

// A script that destroys its own behaviour and then throws has what it threw
// reported against the ID the behaviour had: from Start and from Update.
TEST_F(UpdateDispatchTest, WhatAScriptThrowsAfterDestroyingItsBehaviourIsReportedAgainstIt)
{
    struct Case
    {
        int inStart;
        const char* journal;
        const char* message;
    };
    const Case cases[] = {
        {1, "Start", "InvalidOperationException: start after destroying itself"},
        {0, "Update", "InvalidOperationException: update after destroying itself"},
    };
    for (const Case& c : cases)
    {
        GameObject& go = NewGameObject("Go");
        DizoDadurized& behaviour = Loaded(go, "DestroysItselfAndThrows", true, "Dispatch");
        const int selfID = behaviour.GetInstanceID();
        SetIntField(behaviour, "selfID", selfID);
        SetIntField(behaviour, "inStart", c.inStart);
        if (c.inStart == 0)
            behaviour.SetDidStart(true);
        TakeJournal();
        LogRecorder log;
        behaviour.Update();
        EXPECT_EQ(c.journal, TakeJournal());
        EXPECT_EQ(nullptr, Object::IDToPointer(selfID));
        int reported = 0;
        for (const LogRecorder::Entry& entry : log.entries())
            reported += entry.text.find(c.message) != std::string::npos && entry.instanceID == selfID;
        EXPECT_EQ(1, reported) << c.journal;
    }
}
}
