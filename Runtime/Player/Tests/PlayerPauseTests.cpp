/*
 * Checks how pause, focus, run-in-background and quit requests change the player's state and what
 * they announce. The fixture puts fresh manager objects in the context and registers a pause
 * callback and message handlers, which append to one shared list; comparing that list checks both
 * content and order. Managers, callbacks and the pause state are global, so SetUp resets them and
 * TearDown puts the earlier ones back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
/// What reached the game objects and the pause callbacks, in order.
std::vector<std::string> gEvents;

// The "callback" prefix keeps these entries apart from the "pause true" and "pause false" of the
// message handlers, so the list shows which came first.
void OnPauseChanged(bool paused)
{
    gEvents.push_back(paused ? "callback pause" : "callback resume");
}

// A VR device that insists on running in the background; its frame methods do nothing.
class ForcingVRDevice : public IVRDevice
{
public:
    void BeginFrameGfxThread(unsigned) override {}
    void EndFrameGfxThread(unsigned) override {}
    void EndEyeGfxThread(int) override {}
    bool GetForceRunInbackground() const override { return true; }
};

class PlayerPauseTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gEvents.clear();
        // The earlier managers are saved in this slot order, and TearDown restores them by index
        // from its own list. The two lists must stay in step.
        for (int slot : {ManagerContext::kPlayerSettings, ManagerContext::kInputManager, ManagerContext::kTimeManager,
                         ManagerContext::kBuildSettings})
            m_Previous.push_back(GetManagerPtrFromContext(slot));
        settings = NewObject<PlayerSettings>(PlayerSettings::GetClassIDStatic());
        input = NewObject<InputManager>(InputManager::GetClassIDStatic());
        time = NewObject<TimeManager>(TimeManager::GetClassIDStatic());
        build = NewObject<BuildSettings>(BuildSettings::GetClassIDStatic());
        // Focus messages depend on the content's version: 3.0.0f1 receives them, 2.6.1f3 does not.
        build->m_Version = "3.0.0f1";
        settings->usePlayerLog = false; // log lines stay on the test's output
        SetPlayerSettingsPtr(settings);
        SetInputManagerPtr(input);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        SetBuildSettingsPtr(build);
        gPlayerPause = kPlayerRunning;
        // Whether focus messages are sent is decided once and remembered for the process, so a
        // decision from an earlier test has to be forgotten.
        ResetPlayerFocusMessageSupportForTests();
        GlobalCallbacks::Get().playerPauseChanged.Register(OnPauseChanged);

        // Gives the messages a game object to arrive at; the handlers below are registered for its
        // Transform class.
        NewGameObject("Receiver");
        RebuildMessageTables([]() {
            for (const MessageIdentifier* message : {&kPlayerPause, &kPlayerFocus, &kPlayerQuit})
            {
                Orvel::GameObject::RegisterMessageHandler(
                    ClassTraits_Transform::kClassID, *message,
                    [](void*, int messageID, MessageData& data) {
                        std::string name = messageID == kPlayerPause.messageID   ? "pause"
                                           : messageID == kPlayerFocus.messageID ? "focus"
                                                                                 : "quit";
                        // Pause and focus carry a bool, which is recorded with the name. Quit is
                        // recorded by name alone and its data is not read.
                        if (messageID != kPlayerQuit.messageID)
                            name += data.GetBool() ? " true" : " false";
                        gEvents.push_back(name);
                        // Acts like a script that cancels the quit while handling the message, by
                        // clearing the input manager's flag before NotifyPlayerQuit looks at the
                        // result.
                        if (messageID == kPlayerQuit.messageID && s_CancelQuit)
                            GetInputManager().SetShouldQuit(false);
                    },
                    0);
            }
        });
    }
    void TearDown() override
    {
        // Rebuilds the tables without the recording handlers, so later tests do not write to this
        // list.
        RebuildMessageTables(nullptr);
        GlobalCallbacks::Get().playerPauseChanged.Unregister(OnPauseChanged);
        gPlayerPause = kPlayerRunning;
        // A device set by a test is a local variable there, so the global pointer must not outlive
        // the test.
        SetIVRDevice(nullptr);
        const int slots[] = {ManagerContext::kPlayerSettings, ManagerContext::kInputManager,
                             ManagerContext::kTimeManager, ManagerContext::kBuildSettings};
        for (int i = 0; i < 4; ++i)
            SetManagerPtrInContext(slots[i], m_Previous[i]);
        s_CancelQuit = false;
        GameObjectTest::TearDown();
    }

    PlayerSettings* settings = nullptr;
    InputManager* input = nullptr;
    TimeManager* time = nullptr;
    BuildSettings* build = nullptr;
    std::vector<Object*> m_Previous;
    // Static because the message handler captures nothing and could not reach a member of the test
    // object. TearDown resets it for the same reason: it outlives the test.
    static bool s_CancelQuit;
};

bool PlayerPauseTest::s_CancelQuit = false;
}

TEST_F(PlayerPauseTest, PauseStatesMessagesAndCallbacks)
{
    SetPlayerPause(kPlayerPausing, true);
    EXPECT_EQ(kPlayerPausing, GetPlayerPause());
    // Callbacks run before the game objects get their message.
    EXPECT_EQ((std::vector<std::string>{"callback pause", "pause true"}), gEvents);
    SetPlayerPause(kPlayerPausing, true);
    EXPECT_EQ(2u, gEvents.size()) << "setting 2 twice sends one message";
    SetPlayerPause(kPlayerPaused, true);
    // The state is 2 here, and asking for 1 leaves it there; going back to running is what clears
    // it.
    EXPECT_EQ(kPlayerPausing, GetPlayerPause()) << "a request for 1 does not weaken 2";

    gEvents.clear();
    // Without notify the state still changes, but silently.
    SetPlayerPause(kPlayerRunning, false);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_TRUE(gEvents.empty()) << "no message and no callbacks without notify";

    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
    EXPECT_TRUE(gEvents.empty()) << "a requested pause sends nothing";
    SetPlayerPause(kPlayerRunning, true);
    // The resume is announced even though the requested pause before it was not, so receivers can
    // see a "pause false" with no "pause true" ahead of it.
    EXPECT_EQ((std::vector<std::string>{"callback resume", "pause false"}), gEvents);

    SetBuildSettingsPtr(nullptr);
    SetPlayerPause(kPlayerPausing, true);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause()) << "ignored before the build settings exist";
}

TEST_F(PlayerPauseTest, FocusLossResetsInputFirstAndOldContentGetsNoMessage)
{
    // Holds a key down as a probe: gaining focus must leave it down, losing focus must release it.
    input->SetKeyState(32, true);
    SetPlayerFocus(true);
    EXPECT_TRUE(input->GetKey(32)) << "regaining focus keeps input";
    SetPlayerFocus(false);
    EXPECT_FALSE(input->GetKey(32));
    EXPECT_EQ((std::vector<std::string>{"focus true", "focus false"}), gEvents);

    gEvents.clear();
    // The 3.0.0f1 decision made above would otherwise still apply, and the older version would
    // never be looked at.
    ResetPlayerFocusMessageSupportForTests();
    build->m_Version = "2.6.1f3";
    SetPlayerFocus(true);
    EXPECT_TRUE(gEvents.empty());
    // The version is new enough again, but the call above has already settled on sending nothing,
    // so the change has no effect.
    build->m_Version = "3.0.0f1";
    SetPlayerFocus(true);
    EXPECT_TRUE(gEvents.empty()) << "decided once per process";
}

TEST_F(PlayerPauseTest, RunInBackground)
{
    EXPECT_FALSE(GetPlayerRunInBackground());
    SetPlayerPause(kPlayerPausing, true);
    // Switching the option on also lifts the kPlayerPausing state, since a player that runs in the
    // background has no reason to stay paused.
    SetPlayerRunInBackground(true);
    EXPECT_TRUE(GetPlayerRunInBackground());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause()) << "a focus-loss pause resumes at once";
    SetPlayerPause(kPlayerPausing, true);
    SetPlayerRunInBackground(false);
    EXPECT_EQ(kPlayerPausing, GetPlayerPause()) << "switching it off changes nothing";

    ForcingVRDevice vr;
    SetIVRDevice(&vr);
    LogCapture log;
    // With the forcing device present the request is refused with a message and the stored setting
    // stays as it was.
    SetPlayerRunInBackground(true);
    EXPECT_EQ(1, log.Count("Cannot set Application.runInBackground. runInBackground is always true while Virtual "
                           "Reality is enabled."));
    // Still false from the switch-off above: the getter reports the stored setting, not the
    // device's answer.
    EXPECT_FALSE(GetPlayerRunInBackground());
    SetPlayerSettingsPtr(nullptr);
    SetIVRDevice(nullptr);
    // Without player settings the answer is false; no settings object is needed to ask.
    EXPECT_FALSE(GetPlayerRunInBackground());
}

TEST_F(PlayerPauseTest, QuitCanBeCancelledUnlessForced)
{
    s_CancelQuit = true;
    // The handler clears the quit flag during the message, so the call returns false and
    // ShouldQuit stays false.
    EXPECT_FALSE(NotifyPlayerQuit(false));
    EXPECT_FALSE(input->ShouldQuit());
    EXPECT_EQ((std::vector<std::string>{"quit"}), gEvents);
    // s_CancelQuit is still on, so the handler tries to cancel here too; the forced call returns
    // true regardless.
    EXPECT_TRUE(NotifyPlayerQuit(true)) << "a forced quit goes on";
    s_CancelQuit = false;
    EXPECT_TRUE(NotifyPlayerQuit(false));
    EXPECT_TRUE(input->ShouldQuit());
    // With no player settings the quit is accepted and the message is skipped, which the empty
    // list confirms.
    SetPlayerSettingsPtr(nullptr);
    gEvents.clear();
    EXPECT_TRUE(NotifyPlayerQuit(false)) << "nothing loaded: nothing to announce";
    EXPECT_TRUE(gEvents.empty());
}
