/*
 * Runs the shared screen manager logic on the headless implementation, with no real display. The
 * fixture creates the global manager at 1024x768 for each test and releases it afterwards, so
 * state set by one test does not reach the next. The tests cover starting values, resolution
 * requests that are held until applied, immediate changes, cursor rules and the mapping of
 * orientation settings.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ScreenManager.h"

namespace
{
class ScreenManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager must exist before its pointer is fetched.
        InitScreenManager();
        screen = GetHeadlessScreenManagerPtr();
        screen->SetSize(1024, 768);
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        EXPECT_EQ(nullptr, GetScreenManagerPtr());
    }
    HeadlessScreenManager* screen = nullptr;
};

// The callback takes no arguments, so its count lives in a file-level variable.
int s_Switches = 0;
void CountSwitch()
{
    ++s_Switches;
}
}

TEST_F(ScreenManagerTest, InitialStateAndBaseAnswers)
{
    EXPECT_FALSE(screen->IsFullScreen());
    EXPECT_TRUE(screen->GetAllowCursorHide());
    EXPECT_TRUE(screen->GetAllowCursorLock());
    EXPECT_FALSE(screen->GetCursorInsideWindow());
    EXPECT_EQ(0, screen->GetEnabledOrientations());
    EXPECT_EQ(1, screen->GetScreenOrientation());
    EXPECT_EQ(0, screen->GetRequestedOrientation());
    EXPECT_EQ(0.0f, screen->GetDPI());
    EXPECT_EQ(0, screen->GetCurrentResolution().refreshRate);
    // The headless system resolution follows the size given in SetUp.
    EXPECT_EQ(1024, screen->GetSystemResolution().width);
    EXPECT_EQ(-1, screen->GetScreenTimeout());
    EXPECT_FALSE(screen->HasFullscreenRequested());
}

TEST_F(ScreenManagerTest, RequestsMergeAndApplyOncePerFrame)
{
    struct Case
    {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so each table row can
        // carry its own requests.
        void (*request)(ScreenManager&);
        int width, height;
        bool fullscreen;
        int refreshRate;
    };
    const Case cases[] = {
        {"full screen only keeps size and rate", [](ScreenManager& s) { s.RequestSetFullscreen(true); }, 1024, 768, true, 0},
        {"full screen w x h then windowed",
         [](ScreenManager& s) { s.RequestResolution(800, 600, true, 60); s.RequestSetFullscreen(false); }, 800, 600, false, 60},
        {"last request wins",
         [](ScreenManager& s) { s.RequestResolution(640, 480, true, 50); s.RequestResolution(320, 200, false, 75); }, 320, 200, false, 75},
    };
    for (const Case& c : cases)
    {
        // Each case starts windowed at 1024x768 with rate 0, because the previous case leaves its
        // own mode behind. The call counter is cleared last, since setting the resolution raises
        // it too.
        screen->SetSize(1024, 768);
        screen->SetResolutionImmediate(1024, 768, false, 0);
        screen->setResolutionCalls = 0;
        // With nothing requested, applying reports false and changes nothing.
        EXPECT_FALSE(screen->SetRequestedResolution()) << c.what;
        EXPECT_EQ(0, screen->setResolutionCalls) << c.what;
        c.request(*screen);
        // Several requests become one change. In the second case 800x600 at 60 is kept from the
        // first request and only the full screen flag is replaced by the second.
        EXPECT_TRUE(screen->SetRequestedResolution()) << c.what;
        EXPECT_EQ(1, screen->setResolutionCalls) << c.what;
        EXPECT_EQ(c.width, screen->GetWidth()) << c.what;
        EXPECT_EQ(c.height, screen->GetHeight()) << c.what;
        EXPECT_EQ(c.fullscreen, screen->IsFullScreen()) << c.what;
        EXPECT_EQ(c.refreshRate, screen->lastRefreshRate) << c.what;
        // Applying used up the request, so a second attempt finds none.
        EXPECT_FALSE(screen->SetRequestedResolution()) << c.what;
    }
}

TEST_F(ScreenManagerTest, FullScreenImmediateOnlyOnChangeAndSwitchCallback)
{
    s_Switches = 0;
    screen->RegisterDidSwitchResolutions(&CountSwitch);
    // The screen starts windowed, so this is no change and must not set a resolution.
    screen->SetIsFullScreenImmediate(false);
    EXPECT_EQ(0, screen->setResolutionCalls);
    screen->SetIsFullScreenImmediate(true);
    EXPECT_EQ(1, screen->setResolutionCalls);
    EXPECT_TRUE(screen->IsFullScreen());
    EXPECT_EQ(1, s_Switches);
    screen->RegisterDidSwitchResolutions(nullptr);
}

TEST_F(ScreenManagerTest, ClosestResolution)
{
    const ScreenManager::Resolutions list = {{800, 600, 60}, {1024, 768, 60}, {1920, 1080, 60}};
    EXPECT_EQ(-1, screen->FindClosestResolution({}, 800, 600));
    // 912x684 lies exactly midway between the first two entries, 112 and 84 away from each; the
    // tie goes to the lower index.
    EXPECT_EQ(0, screen->FindClosestResolution(list, 912, 684));
    // 1024x768 is off by 24 and 32, while 800x600 is off by 200 both ways.
    EXPECT_EQ(1, screen->FindClosestResolution(list, 1000, 800));
    EXPECT_EQ(2, screen->FindClosestResolution(list, 4000, 4000));
}

TEST_F(ScreenManagerTest, CursorRules)
{
    screen->showCursor = false;
    screen->SetAllowCursorHide(false);
    // Disallowing hiding shows a hidden cursor at once, just as disallowing the lock below drops a
    // lock already held.
    EXPECT_TRUE(screen->showCursor);
    screen->lockCursor = 1;
    screen->SetAllowCursorLock(false);
    EXPECT_EQ(0, screen->lockCursor);

    screen->lockCursor = 1;
    screen->SetCursorInsideWindow(true);
    EXPECT_TRUE(screen->GetCursorInsideWindow());
    // While locked, entering the window hides the cursor; the unlocked exit below leaves it
    // visible.
    EXPECT_FALSE(screen->showCursor);
    screen->lockCursor = 0;
    screen->showCursor = true;
    screen->SetCursorInsideWindow(false);
    EXPECT_TRUE(screen->showCursor);
}

TEST_F(ScreenManagerTest, OrientationMapping)
{
    const bool allowed[4] = {true, false, true, true};
    screen->EnableOrientationsFromFlags(allowed);
    // The flag for an orientation is 1 << (orientation - 1). Settings 0, 2 and 3 are allowed and
    // map to orientations 1, 4 and 3, giving 1, 8 and 4.
    EXPECT_EQ(1 | 8 | 4, screen->GetEnabledOrientations());
    // Settings 2 and 3 map crosswise, to 4 and 3.
    const int expected[4] = {1, 2, 4, 3};
    for (int setting = 0; setting < 4; ++setting)
    {
        screen->SetConcreteOrientationFromPlayerSettings(setting);
        EXPECT_EQ(expected[setting], screen->GetScreenOrientation());
        screen->RequestConcreteOrientationFromPlayerSettings(setting);
        EXPECT_EQ(expected[setting], screen->GetRequestedOrientation());
    }
    // Setting 4 is past the four mapped ones; the orientation is still 3, as the last loop pass
    // left it.
    screen->SetConcreteOrientationFromPlayerSettings(4);
    EXPECT_EQ(3, screen->GetScreenOrientation());
}
