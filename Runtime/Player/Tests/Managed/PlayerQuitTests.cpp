#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Player/PlayerCleanup.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Settings/PlayerSettings.h"

// The scripts' side of the player's quit that ends the process: the quit
// message, then the passes that destroy the scene's game objects one root at a
// time in the registry's order, with the heaps keeping their blocks; or, when
// no script would run code as its object goes, the scene left to the process's
// end.

namespace
{
MonoClass* QuitFixture(const char* name)
{
    return FixtureAssemblyClass(ORVEL_PLAYER_TEST_SCRIPTS, "PlayerFixtures", name);
}

std::string TakeJournal()
{
    MonoObject* text = CallStaticMonoMethod(QuitFixture("Journal"), "Take");
    return text != nullptr ? scripting_cpp_string_for(reinterpret_cast<MonoString*>(text)) : std::string("<none>");
}

class PlayerQuitTest : public GameObjectTest
{
protected:
    static std::string Journal() { return TakeJournal(); }

    /// A root game object with a script of the class, awoken as loaded.
    Orvel::GameObject& WithScript(const char* name, MonoScript& script)
    {
        Orvel::GameObject& go = NewGameObject(name);
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(
            Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetEnabled(true);
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(&script));
        behaviour->AwakeFromLoad(kDidLoadFromDisk);
        return go;
    }

    /// The quit, with the checks: run in a child process, since it takes every
    /// object and manager of the process down. True when all of it held.
    bool QuitAndCheck()
    {
        PlayerSettings* settings = NewObject<PlayerSettings>(PlayerSettings::GetClassIDStatic());
        settings->usePlayerLog = false;
        SetPlayerSettingsPtr(settings);
        SetInputManagerPtr(NewObject<InputManager>(InputManager::GetClassIDStatic()));
        MonoScript* recorder = CreateMonoScriptFromScriptingType(QuitFixture("QuitRecorder"));
        MonoScript* watcher = CreateMonoScriptFromScriptingType(QuitFixture("QuitWatcher"));
        // Recorders are added until the registry lists some before the
        // watcher and some after it. Its order is the map's, by hashed ID: a
        // watcher that hashes near either end of the table, as the objects
        // made before it decide, takes thousands.
        const int watcherID = WithScript("W", *watcher).GetInstanceID();
        std::vector<int> recorders;
        dynamic_array<int> order(kMemTempAlloc);
        auto position = [&order](int id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
        // One walk of the registry's order, the recorders looked up in a set:
        // thousands of recorders stay quick.
        auto bothSides = [&]() {
            order.clear();
            Object::FindInstanceIDsOfType(ClassTraits_GameObject::kClassID, order, false);
            const std::unordered_set<int> recorderIDs(recorders.begin(), recorders.end());
            bool watcherPassed = false, before = false, after = false;
            for (int id : order)
            {
                if (id == watcherID)
                    watcherPassed = true;
                else if (recorderIDs.count(id) != 0)
                    (watcherPassed ? after : before) = true;
            }
            return before && after;
        };
        while (recorders.size() < 4096 && (recorders.size() < 6 || !bothSides()))
        {
            const std::string name = "R" + std::to_string(recorders.size());
            recorders.push_back(WithScript(name.c_str(), *recorder).GetInstanceID());
        }
        if (!bothSides())
        {
            std::fprintf(stderr, "the watcher has recorders on one side only\n");
            return false;
        }
        TakeJournal();

        // What the passes do, in the registry's order of game objects.
        auto label = [&recorders](int id) {
            return "R" + std::to_string(std::find(recorders.begin(), recorders.end(), id) - recorders.begin());
        };
        std::string expected;
        for (int id : order)
            if (std::find(recorders.begin(), recorders.end(), id) != recorders.end())
                expected += label(id) + ".quit;";
        for (int id : order)
        {
            if (id == watcherID)
            {
                expected += "watcher saw ";
                for (int recorderID : recorders)
                    expected += label(recorderID) + (position(recorderID) < position(watcherID) ? "-" : "+");
                expected += ";";
            }
            else if (std::find(recorders.begin(), recorders.end(), id) != recorders.end())
                expected += label(id) + ".disable;" + label(id) + ".destroy;";
        }

        // The quit as the player's own: the message, then the heaps keep
        // their blocks, then every object goes.
        const bool quitting = NotifyPlayerQuit(false);
        SetPlayerCleanupEndsProcess(true);
        GetMemoryManager().SetLeaveBlocksToProcessExit(true);
        CleanupAllObjects();
        const std::string journal = TakeJournal();
        dynamic_array<int> left(kMemTempAlloc);
        Object::FindInstanceIDsOfType(0, left, false);
        const bool ok = quitting && journal == expected && left.empty();
        if (ok)
            std::fprintf(stderr, "in order\n");
        else
            std::fprintf(stderr, "got      %s\nexpected %s\n%zu objects left\n", journal.c_str(),
                         expected.c_str(), left.size());
        std::fflush(nullptr);
        return ok;
    }
};
}

TEST_F(PlayerQuitTest, CallbacksRunInThePassOrderAndEachDestroyedRootIsGoneForTheNext)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    ASSERT_NE(nullptr, QuitFixture("QuitRecorder"));
    EXPECT_EXIT(_exit(QuitAndCheck() ? 0 : 1), ::testing::ExitedWithCode(0), "in order");
}

TEST_F(PlayerQuitTest, ScriptsWithNothingToDoAtTheQuitAreLeftToTheProcessEndWithTheirScene)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    ASSERT_NE(nullptr, QuitFixture("QuietTurner"));
    EXPECT_EXIT(
        {
            PlayerSettings* settings = NewObject<PlayerSettings>(PlayerSettings::GetClassIDStatic());
            settings->usePlayerLog = false;
            SetPlayerSettingsPtr(settings);
            SetInputManagerPtr(NewObject<InputManager>(InputManager::GetClassIDStatic()));
            MonoScript* turner = CreateMonoScriptFromScriptingType(QuitFixture("QuietTurner"));
            std::vector<Object*> scene;
            for (const char* name : {"A", "B", "C"})
            {
                Orvel::GameObject& go = WithScript(name, *turner);
                scene.push_back(&go);
                for (int i = 0; i < go.GetComponentCount(); ++i)
                    scene.push_back(go.GetComponentPtrAtIndex(i));
            }
            std::vector<int> ids;
            for (Object* object : scene)
                ids.push_back(object->GetInstanceID());
            // No fixture script answers the 2D joint's message; a recorder
            // alive answers the quit.
            bool ok = !AnyLiveScriptCacheAnswersMessage(kJointBreak2D.messageID);
            MonoScript* recorder = CreateMonoScriptFromScriptingType(QuitFixture("QuitRecorder"));
            const MonoScriptCache* recorderCache = recorder != nullptr ? recorder->GetScriptCache() : nullptr;
            ok = ok && recorderCache != nullptr && AnyLiveScriptCacheAnswersMessage(kPlayerQuit.messageID);

            ok = ok && NotifyPlayerQuit(false);
            SetPlayerCleanupEndsProcess(true);
            GetMemoryManager().SetLeaveBlocksToProcessExit(true);
            CleanupAllObjects();
            for (size_t i = 0; i < scene.size(); ++i)
            {
                ok = ok && Object::IDToPointer(ids[i]) == nullptr;
                if (!kBlocksFromSystemHeap)
                    ok = ok && scene[i]->GetInstanceID() == ids[i];
            }
            ok = ok && Journal().empty();
            std::fprintf(stderr, ok ? "left\n" : "not left\n");
            std::fflush(nullptr);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "left");
}

TEST_F(PlayerQuitTest, AScriptThatOnlySavesAtTheQuitLeavesItsSceneToTheProcessEnd)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    ASSERT_NE(nullptr, QuitFixture("QuitSaver"));
    EXPECT_EXIT(
        {
            PlayerSettings* settings = NewObject<PlayerSettings>(PlayerSettings::GetClassIDStatic());
            settings->usePlayerLog = false;
            SetPlayerSettingsPtr(settings);
            SetInputManagerPtr(NewObject<InputManager>(InputManager::GetClassIDStatic()));
            MonoScript* turner = CreateMonoScriptFromScriptingType(QuitFixture("QuietTurner"));
            MonoScript* saver = CreateMonoScriptFromScriptingType(QuitFixture("QuitSaver"));
            std::vector<Object*> scene;
            for (const char* name : {"A", "B", "Saver"})
            {
                Orvel::GameObject& go = WithScript(name, std::strcmp(name, "Saver") == 0 ? *saver : *turner);
                scene.push_back(&go);
                for (int i = 0; i < go.GetComponentCount(); ++i)
                    scene.push_back(go.GetComponentPtrAtIndex(i));
            }
            std::vector<int> ids;
            for (Object* object : scene)
                ids.push_back(object->GetInstanceID());

            bool ok = NotifyPlayerQuit(false) && Journal() == "saved;";
            SetPlayerCleanupEndsProcess(true);
            GetMemoryManager().SetLeaveBlocksToProcessExit(true);
            CleanupAllObjects();
            for (size_t i = 0; i < scene.size(); ++i)
            {
                ok = ok && Object::IDToPointer(ids[i]) == nullptr;
                if (!kBlocksFromSystemHeap)
                    ok = ok && scene[i]->GetInstanceID() == ids[i];
            }
            // The system heap keeps freeing (for the sanitizers): there the
            // scene is destroyed at the quit instead of left.
            ok = ok && Journal().empty() && AreSceneObjectsLeftToProcessExit() == !kBlocksFromSystemHeap;
            std::fprintf(stderr, ok ? "left\n" : "not left\n");
            std::fflush(nullptr);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "left");
}
