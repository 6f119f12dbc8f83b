#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Player/Tests/RecordingPlayerServices.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"

// The frame's mouse events in batch mode, where no pointer reaches the player:
// the test sets the input manager's mouse position and left button, the frame
// calls the engine assembly's mouse events, which cast a ray from the camera
// under the mouse and send the messages to the game object it hits.

namespace
{
MonoClass* MouseFixture(const char* name)
{
    return FixtureAssemblyClass(ORVEL_PLAYER_TEST_SCRIPTS, "PlayerFixtures", name);
}

std::string TakeMouseJournal()
{
    MonoObject* text = CallStaticMonoMethod(MouseFixture("Journal"), "Take");
    return text != nullptr ? scripting_cpp_string_for(reinterpret_cast<MonoString*>(text)) : std::string("<none>");
}

/// The collider under every ray is the one the test names (none: the ray hits nothing).
class MouseRaycast : public IRaycast
{
public:
    bool Raycast(const Ray& ray, float, int, int, RaycastHit&) override
    {
        origins.push_back(ray.GetOrigin());
        return hit != nullptr;
    }
    Orvel::GameObject* GetGameObjectForRaycastHit(const RaycastHit&) override { return hit; }
    bool HoldsNothingToHit() override { return empty; }
    Orvel::GameObject* hit = nullptr;
    /// The world holds no collider (hit must then be null).
    bool empty = false;
    /// Where each ray cast started, in order.
    std::vector<Vector3f> origins;
};

class MouseEventsTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        m_PreviousInput = GetInputManagerPtr();
        m_PreviousBuild = GetManagerPtrFromContext(ManagerContext::kBuildSettings);
        m_Input = NewObject<InputManager>(InputManager::GetClassIDStatic());
        SetInputManagerPtr(m_Input);
        m_Build = NewObject<BuildSettings>(BuildSettings::GetClassIDStatic());
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
        // The start-up's raycaster is put back after the test.
        m_PreviousRaycast = GetRaycastInterface();
        SetRaycastInterface(&raycast);
        // The frame runs its own mouse events and input end; everything else is recorded.
        RecordingPlayerServices::Install();
        gPlayerLoopCallbacks = PlayerLoopCallbacks();
        PlayerServices& injected = RecordingPlayerServices::Injected();
        injected.IsWorldPlaying = [] { return true; };
        injected.UsesOnMouseEvents = PlayerServices::Defaults().UsesOnMouseEvents;
        injected.SendMouseEvents = PlayerServices::Defaults().SendMouseEvents;
        injected.InputEndFrame = PlayerServices::Defaults().InputEndFrame;
        TakeMouseJournal();
    }
    void TearDown() override
    {
        RecordingPlayerServices::Uninstall();
        SetRaycastInterface(m_PreviousRaycast);
        SetInputManagerPtr(m_PreviousInput);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_PreviousBuild);
        CameraTest::TearDown();
    }

    /// A root game object with the scripts, in that order, awoken as loaded.
    Orvel::GameObject& WithScripts(const char* name, std::initializer_list<const char*> classes)
    {
        Orvel::GameObject& go = NewGameObject(name);
        for (const char* klass : classes)
        {
            DizoDadurized* behaviour = static_cast<DizoDadurized*>(
                Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            behaviour->SetEnabled(true);
            go.AddComponentInternal(behaviour);
            behaviour->SetScript(PPtr<MonoScript>(CreateMonoScriptFromScriptingType(MouseFixture(klass))));
            behaviour->AwakeFromLoad(kDidLoadFromDisk);
        }
        return go;
    }

    /// One frame with the mouse over hit (or nothing) and the left button as given;
    /// what the scripts wrote into the journal.
    std::string Frame(Orvel::GameObject* hit, bool press = false, bool release = false)
    {
        raycast.hit = hit;
        if (press || release)
            m_Input->SetKeyState(kKeyMouseButton0, press);
        PlayerLoop(true, false);
        return TakeMouseJournal();
    }

    MouseRaycast raycast;
    InputManager* m_Input = nullptr;
    BuildSettings* m_Build = nullptr;

private:
    InputManager* m_PreviousInput = nullptr;
    Object* m_PreviousBuild = nullptr;
    IRaycast* m_PreviousRaycast = nullptr;
};
}

TEST_F(MouseEventsTest, TheFrameSendsEnterOverDownUpAndExitToTheGameObjectUnderTheMouse)
{
    NewCamera(Vector3f(0, 0, -10));
    // The thrower comes first on the box: its throw is logged and the recorder still gets the click.
    Orvel::GameObject& box = WithScripts("Box", {"MouseDownThrower", "MouseRecorder"});
    m_Input->SetMousePosition(Vector2f(512, 384));
    LogCapture log;

    EXPECT_EQ("", Frame(nullptr)) << "over no collider nothing is sent";
    EXPECT_EQ("enter;over;", Frame(&box));
    EXPECT_EQ("over;", Frame(&box));
    EXPECT_EQ("over;down;", Frame(&box, true));
    EXPECT_EQ(1, log.Count("the thrower refuses the click"));
    EXPECT_EQ("over;", Frame(&box)) << "held";
    EXPECT_EQ("over;up;", Frame(&box, false, true));
    EXPECT_EQ("exit;", Frame(nullptr));
    EXPECT_EQ("", Frame(nullptr));

    // Pressed over the box, released elsewhere: the box hears the release.
    EXPECT_EQ("enter;over;down;", Frame(&box, true));
    EXPECT_EQ("exit;", Frame(nullptr));
    EXPECT_EQ("up;", Frame(nullptr, false, true));
}

TEST_F(MouseEventsTest, NothingIsSentWithoutTheBuildSettingsFlagOrOutsideTheCamera)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    Orvel::GameObject& box = WithScripts("Box", {"MouseRecorder"});
    m_Input->SetMousePosition(Vector2f(512, 384));
    m_Build->usesOnMouseEvents = false;
    EXPECT_EQ("", Frame(&box, true)) << "the build uses no mouse events";
    m_Build->usesOnMouseEvents = true;
    EXPECT_EQ("", Frame(nullptr, false, true));

    // The camera covers the left half of the screen: a mouse on the right is under no camera.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    m_Input->SetMousePosition(Vector2f(900, 384));
    EXPECT_EQ("", Frame(&box, true));
    m_Input->SetMousePosition(Vector2f(100, 384));
    EXPECT_EQ("enter;over;", Frame(&box, false, true));
}

TEST_F(MouseEventsTest, CamerasAreLookedThroughFromTheFrontOneBackUntilOneClearsTheScreen)
{
    // Depths 0, 2 and 1, each 10 further back; the middle one clears the screen.
    Camera& back = NewCamera(Vector3f(0, 0, -10));
    Camera& front = NewCamera(Vector3f(0, 0, -30));
    Camera& middle = NewCamera(Vector3f(0, 0, -20));
    back.SetDepth(0.0f);
    front.SetDepth(2.0f);
    middle.SetDepth(1.0f);
    back.SetClearFlags(Camera::kDepthOnly);
    front.SetClearFlags(Camera::kDepthOnly);
    middle.SetClearFlags(Camera::kDepthOnly);
    Orvel::GameObject& box = WithScripts("Box", {"MouseRecorder"});
    m_Input->SetMousePosition(Vector2f(512, 384));

    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        raycast.origins.clear();
        EXPECT_EQ("", Frame(nullptr));
        ASSERT_EQ(3u, raycast.origins.size());
        EXPECT_NEAR(-29.7f, raycast.origins[0].z, 0.001f) << "the front camera first";
        EXPECT_NEAR(-19.7f, raycast.origins[1].z, 0.001f);
        EXPECT_NEAR(-9.7f, raycast.origins[2].z, 0.001f);
    }

    middle.SetClearFlags(Camera::kSolidColor);
    raycast.origins.clear();
    EXPECT_EQ("", Frame(nullptr));
    ASSERT_EQ(2u, raycast.origins.size()) << "the middle camera hides the back one";
    EXPECT_NEAR(-19.7f, raycast.origins[1].z, 0.001f);

    raycast.origins.clear();
    EXPECT_EQ("enter;over;", Frame(&box));
    EXPECT_EQ(1u, raycast.origins.size()) << "the front camera's hit ends the walk";
}

TEST_F(MouseEventsTest, AWorldEmptiedUnderTheMouseStillSendsTheExitAndTheReleaseThenNothing)
{
    NewCamera(Vector3f(0, 0, -10));
    Orvel::GameObject& box = WithScripts("Box", {"MouseRecorder"});
    m_Input->SetMousePosition(Vector2f(512, 384));

    EXPECT_EQ("enter;over;down;", Frame(&box, true));
    raycast.empty = true;
    EXPECT_EQ("exit;", Frame(nullptr)) << "the box left the world under the mouse";
    EXPECT_EQ("", Frame(nullptr)) << "still held";
    EXPECT_EQ("up;", Frame(nullptr, false, true)) << "the box pressed last hears the release";

    // Nothing under the mouse, nothing pressed, nothing to hit: clicks and moves send nothing.
    EXPECT_EQ("", Frame(nullptr, true));
    m_Input->SetMousePosition(Vector2f(100, 100));
    EXPECT_EQ("", Frame(nullptr, false, true));
    EXPECT_EQ("", Frame(nullptr));

    // The box is back in the world: it is entered as before.
    raycast.empty = false;
    m_Input->SetMousePosition(Vector2f(512, 384));
    EXPECT_EQ("enter;over;", Frame(&box));
    EXPECT_EQ("over;down;", Frame(&box, true));
    EXPECT_EQ("over;up;", Frame(&box, false, true));
}
