// The sample game's scripts driven frame by frame through script components
// and the engine's time and input managers, as the player loop would call
// them: the report lines, the exception of frame 10, the spinner's turn and
// the quit request.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Input/InputManager.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Settings/PlayerSettings.h"

namespace
{
// Each test gets its own input manager and player settings, installed as the engine's current ones
// for that test alone, on top of the script runtime the base fixture sets up. Tests load scripts,
// step them with Frame and read m_Input to see whether a script asked to quit.
class SampleScriptTest : public ScriptComponentTest
{
protected:
    // The base fixture comes first because the scene step below may call managed code, which needs
    // the script runtime running.
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_Calls = &WithDelayedCalls();
        // A fresh manager for every test, so a quit request made in one test cannot end the frame
        // loop of the next.
        m_Input = static_cast<InputManager*>(Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetInputManagerPtr(m_Input);
        m_Settings = static_cast<PlayerSettings*>(Object::Produce(PlayerSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->productName = "Sample Game";
        m_Settings->usePlayerLog = false; // keep the console on standard output
        SetPlayerSettingsPtr(m_Settings);
        OrvelScene* scene = GetSceneManager().FindSceneByName("Main");
        // A scene that is already loaded under this name is reused. Otherwise it is created
        // through the managed API, then looked up again to get the native pointer.
        if (scene == nullptr)
        {
            InvokeStatic("SceneCalls", "Calls", "Create", {mono_string_new(mono_domain_get(), "Main")});
            scene = GetSceneManager().FindSceneByName("Main");
        }
        ASSERT_NE(nullptr, scene);
        GetSceneManager().SetActiveScene(scene);
    }
    void TearDown() override
    {
        // Environment variables belong to the whole process, so a value left here would change the
        // frame counts of whichever test runs next.
        unsetenv("ORVEL_SAMPLE_FRAMES");
        unsetenv("ORVEL_SAMPLE_REPORT_EVERY");
        // The global pointers are cleared before the objects are destroyed, so that they never
        // point at freed managers.
        SetInputManagerPtr(nullptr);
        SetPlayerSettingsPtr(nullptr);
        DestroySingleObject(m_Input);
        DestroySingleObject(m_Settings);
        GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
        ScriptComponentTest::TearDown();
    }

    /// One frame of the given length: the frame count and clock move on, then
    /// every behaviour's Update in order.
    void Frame(const std::vector<DizoDadurized*>& behaviours, float deltaTime)
    {
        TimeManager& time = GetTimeManager();
        ++time.m_FrameCount;
        time.m_ActiveTime.m_DeltaTime = deltaTime;
        time.m_ActiveTime.m_CurFrameTime += deltaTime;
        for (DizoDadurized* behaviour : behaviours)
            behaviour->Update();
        // Delayed calls run after all the Updates, so a call that an Update queues for this frame
        // can still run within the same Frame.
        m_Calls->Update(DelayedCallManager::kDelayedCallFrame | DelayedCallManager::kDelayedCallAfterInput);
        // The frame's end, as the player loop runs it after rendering.
        m_Calls->Update(DelayedCallManager::kDelayedCallEndOfFrame);
    }

    InputManager* m_Input = nullptr;
    DelayedCallManager* m_Calls = nullptr;

private:
    PlayerSettings* m_Settings = nullptr;
};

// Reads the spinner's angle out of a report line. The 11 is the length of "spinner at ", and
// strtof stops at the first character after the number. A line without the phrase gives -1, which
// the angle checks then reject.
float AngleOf(const std::string& line)
{
    const size_t at = line.find("spinner at ");
    return at == std::string::npos ? -1.0f : std::strtof(line.c_str() + at + 11, nullptr);
}
}

TEST_F(SampleScriptTest, PlaysLogsAndQuitsOnItsOwn)
{
    setenv("ORVEL_SAMPLE_FRAMES", "150", 1);
    GameObject& spinnerObject = NewGameObject("Spinner");
    GameObject& driverObject = NewGameObject("Driver");
    GameObject& throwerObject = NewGameObject("Thrower");
    // Recording starts before any script is loaded, so the start line is caught whichever step of
    // loading or updating logs it.
    LogRecorder log;
    DizoDadurized& spinner = Loaded(spinnerObject, "Spinner", true, "");
    DizoDadurized& driver = Loaded(driverObject, "SampleDriver", true, "");
    DizoDadurized& thrower = Loaded(throwerObject, "FrameTenThrower", true, "");
    // The spinner goes before the driver, so the report of frame 60 includes that frame's turn: 60
    // turns of 0.9 degrees make 54, while 59 would make 53.1 and miss the tolerance.
    const std::vector<DizoDadurized*> behaviours = {&spinner, &driver, &thrower};

    const float kStep = 0.02f;
    int frames = 0;
    // The cap of 1000 ends the test with a failed count, rather than a hang, if the driver never
    // asks to quit.
    while (!m_Input->ShouldQuit() && frames < 1000)
    {
        Frame(behaviours, kStep);
        ++frames;
    }
    EXPECT_EQ(150, frames) << "the driver asks to quit after the frames it was given";

    std::vector<std::string> reports;
    std::vector<std::string> lines;
    for (const LogRecorder::Entry& entry : log.entries())
    {
        lines.push_back(entry.text);
        if (entry.text.compare(0, 6, "Frame ") == 0)
            reports.push_back(entry.text);
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Sample started: product \"Sample Game\", scene \"Main\"", lines.front());
    ASSERT_EQ(2u, reports.size());
    // find returning 0 means the line starts with this text. The number after "frame count" is not
    // compared, since it comes from the engine's counter, which the fixture advances but does not
    // reset.
    EXPECT_EQ(0u, reports[0].find("Frame 60 (frame count ")) << reports[0];
    EXPECT_EQ(0u, reports[1].find("Frame 120 (frame count ")) << reports[1];
    // 60 frames of 0.02 s at 45 degrees per second: 54 degrees between reports.
    EXPECT_NEAR(54.0f, AngleOf(reports[0]), 0.11f) << reports[0];
    // The difference carries the rounding of two printed angles, hence about twice the tolerance
    // of a single one.
    EXPECT_NEAR(54.0f, AngleOf(reports[1]) - AngleOf(reports[0]), 0.21f) << reports[1];
    // 150 frames of 0.02 s make the 3.0 s. As the last line, it also shows that nothing is logged
    // after the quit request.
    EXPECT_EQ("Sample done after 150 frames in 3.0 s", lines.back());

    int thrown = 0;
    for (const std::string& line : lines)
        if (line.find("The sample throws on frame 10") != std::string::npos)
        {
            ++thrown;
            EXPECT_NE(std::string::npos, line.find("InvalidOperationException")) << line;
        }
    EXPECT_EQ(1, thrown) << "one report of the exception, and the frames went on";
}

// With a report every 100 frames and 200 frames to run, the last frame has to do both: write its
// report and ask to quit. Two reports rather than one prove that the quit does not swallow the
// second.
TEST_F(SampleScriptTest, ReportsComeEveryFramesTheEnvironmentGives)
{
    setenv("ORVEL_SAMPLE_FRAMES", "200", 1);
    setenv("ORVEL_SAMPLE_REPORT_EVERY", "100", 1);
    GameObject& spinnerObject = NewGameObject("Spinner");
    GameObject& driverObject = NewGameObject("Driver");
    LogRecorder log;
    DizoDadurized& spinner = Loaded(spinnerObject, "Spinner", true, "");
    DizoDadurized& driver = Loaded(driverObject, "SampleDriver", true, "");
    const std::vector<DizoDadurized*> behaviours = {&spinner, &driver};
    int frames = 0;
    while (!m_Input->ShouldQuit() && frames < 1000)
    {
        Frame(behaviours, 0.02f);
        ++frames;
    }
    EXPECT_EQ(200, frames);
    std::vector<std::string> reports;
    for (const LogRecorder::Entry& entry : log.entries())
        if (entry.text.compare(0, 6, "Frame ") == 0)
            reports.push_back(entry.text);
    ASSERT_EQ(2u, reports.size());
    EXPECT_EQ(0u, reports[0].find("Frame 100 (frame count ")) << reports[0];
    EXPECT_EQ(0u, reports[1].find("Frame 200 (frame count ")) << reports[1];
    // 100 frames of 0.02 s at 45 degrees per second: 90 degrees between reports.
    EXPECT_NEAR(90.0f, AngleOf(reports[0]), 0.11f) << reports[0];
}

TEST_F(SampleScriptTest, ReportIntervalComesFromTheEnvironment)
{
    struct Case
    {
        const char* value;
        int frames;
    };
    // Unset, zero, negative and non-numeric values must all fall back to 60. The large value shows
    // that the interval has no upper limit below 30000.
    const Case cases[] = {{nullptr, 60}, {"30000", 30000}, {"0", 60}, {"-60", 60}, {"often", 60}};
    for (const Case& c : cases)
    {
        if (c.value != nullptr)
            setenv("ORVEL_SAMPLE_REPORT_EVERY", c.value, 1);
        else
            unsetenv("ORVEL_SAMPLE_REPORT_EVERY");
        // The managed int comes back boxed, so it is unboxed before the comparison.
        MonoObject* result = InvokeStatic("", "SampleDriver", "ReportInterval", {});
        EXPECT_EQ(c.frames, *static_cast<int*>(mono_object_unbox(result))) << (c.value ? c.value : "unset");
    }
}

// Checks both outcomes of the managed scene check, where an empty string means that nothing is
// wrong. The renderer is added without a material, so the one renderer in the scene is also one
// that cannot draw.
TEST_F(SampleScriptTest, TheSceneCheckFailsWhenEveryRendererLostItsMaterial)
{
    auto check = [] {
        MonoObject* result = InvokeStatic("", "SampleDriver", "CheckScene", {});
        return MonoStringToCpp(reinterpret_cast<MonoString*>(result));
    };
    EXPECT_EQ("", check()) << "a scene without renderers has nothing to lose";
    GameObject& ground = NewGameObject("Ground");
    std::string error;
    ASSERT_NE(nullptr, AddComponent(ground, "MeshRenderer", &error)) << error;
    EXPECT_EQ("none of the scene's 1 renderers has a material it can draw with: the scene's shared assets were not read",
              check());
}

TEST_F(SampleScriptTest, FramesToRunComeFromTheEnvironment)
{
    struct Case
    {
        const char* value;
        int frames;
    };
    // The same fallback rules as for the report interval, with 300 as the default.
    const Case cases[] = {{nullptr, 300}, {"25", 25}, {"0", 300}, {"-4", 300}, {"many", 300}};
    for (const Case& c : cases)
    {
        if (c.value != nullptr)
            setenv("ORVEL_SAMPLE_FRAMES", c.value, 1);
        else
            unsetenv("ORVEL_SAMPLE_FRAMES");
        MonoObject* result = InvokeStatic("", "SampleDriver", "FramesToRun", {});
        EXPECT_EQ(c.frames, *static_cast<int*>(mono_object_unbox(result))) << (c.value ? c.value : "unset");
    }
}
