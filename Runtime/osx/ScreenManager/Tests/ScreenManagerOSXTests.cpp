/*
 * Runs the shell's screen manager against a fake display service, so mode lists, mode switches,
 * batch mode and cursor state can be checked without touching a real screen. A test describes its
 * displays in FakeDisplayServices, installs them, creates the screen manager and then compares its
 * answers with what the fake or the log capture recorded. The fake stays connected afterwards, so
 * a test can change a display halfway through and ask again. The switch counter and the graphics
 * globals outlive a test, so the tests that use them set them first. The last test needs a working
 * CGL display and is skipped without one.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Platform/Quartz/FakeDisplayServices.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/osx/ScreenManager/ScreenManagerOSX.h"
#include "Runtime/osx/ShellGL/ShellGL.h"

namespace
{
typedef ScreenManager::Resolution Resolution;

// One row of the resolution table: `modes` and `desktop` describe the fake display, while
// `preferred` (0: no preference) and `limit` go to GetResolutions. The order of `expected` counts,
// because the lists are compared as text.
struct ResolutionCase
{
    const char* name;
    std::vector<CGDisplayMode> modes;
    CGDisplayMode desktop;
    int preferred;
    bool limit;
    std::vector<Resolution> expected;
};

// Flattens a list so that one comparison covers its length, order and values, and a failure prints
// both lists whole. {1024, 768, 75} becomes "1024x768@75 ", with the trailing space that the
// expected text has too.
std::string Describe(const ScreenManager::Resolutions& list)
{
    std::string text;
    for (const Resolution& r : list)
        text += std::to_string(r.width) + "x" + std::to_string(r.height) + "@" + std::to_string(r.refreshRate) + " ";
    return text;
}

// The defaults describe a mode that may be listed, so a row spells out depth or safety just where
// that is the point of the case.
CGDisplayMode Mode(int width, int height, int rate, int bits = 32, bool safe = true)
{
    return CGMakeDisplayMode(width, height, rate, bits, safe);
}

// The callback takes no arguments, so its count has to live outside the test. Set it to 0 before
// registering, or the switches of an earlier test are counted too.
int s_Switches = 0;
void CountSwitch()
{
    ++s_Switches;
}
} // namespace

TEST(ScreenManagerOSXResolutions, MergeFilterLimitAndSort)
{
    // The desktop mode is merged into the result even when the mode list lacks it, which is why
    // 1280x1024@60 turns up in the first rows. Each size appears once. In the limit row the
    // desktop is 1280x1024@60: 1600x1200 is too large and 1024x768@75 too fast, so 1024x768
    // survives through its 60 Hz mode instead of vanishing.
    const std::vector<ResolutionCase> cases = {
        {"fastest kept without a preferred rate", {Mode(1024, 768, 60), Mode(1024, 768, 75)}, Mode(1280, 1024, 60), 0, false,
         {{1024, 768, 75}, {1280, 1024, 60}}},
        {"same in the other order", {Mode(1024, 768, 75), Mode(1024, 768, 60)}, Mode(1280, 1024, 60), 0, false,
         {{1024, 768, 75}, {1280, 1024, 60}}},
        {"preferred rate taken", {Mode(1024, 768, 75), Mode(1024, 768, 60)}, Mode(1280, 1024, 60), 60, false,
         {{1024, 768, 60}, {1280, 1024, 60}}},
        {"preferred rate taken, other order", {Mode(1024, 768, 60), Mode(1024, 768, 75)}, Mode(1280, 1024, 60), 60, false,
         {{1024, 768, 60}, {1280, 1024, 60}}},
        {"the desktop's rate wins at its size", {Mode(1024, 768, 60), Mode(1024, 768, 75)}, Mode(1024, 768, 60), 0, false,
         {{1024, 768, 60}}},
        {"a desktop at 0 Hz keeps the rate", {Mode(1024, 768, 60), Mode(1024, 768, 75)}, Mode(1024, 768, 0), 0, false,
         {{1024, 768, 75}}},
        {"unsafe and 16-bit modes never listed",
         {Mode(800, 600, 60, 32, false), Mode(640, 480, 60, 16), Mode(1600, 1200, 60), CGMakeDisplayMode(1152, 864, 60)},
         Mode(1280, 1024, 60), 0, false, {{1280, 1024, 60}, {1600, 1200, 60}}},
        {"sorted by width, then height",
         {Mode(1280, 1024, 60), Mode(800, 600, 60), Mode(1280, 720, 60), Mode(640, 480, 60)}, Mode(1280, 800, 60), 0, false,
         {{640, 480, 60}, {800, 600, 60}, {1280, 720, 60}, {1280, 800, 60}, {1280, 1024, 60}}},
        {"the desktop limit drops larger and faster modes",
         {Mode(1600, 1200, 60), Mode(1024, 768, 75), Mode(1024, 768, 60), Mode(1280, 1024, 60), Mode(800, 600, 60)},
         Mode(1280, 1024, 60), 0, true, {{800, 600, 60}, {1024, 768, 60}, {1280, 1024, 60}}},
        {"the desktop mode is kept under the limit", {Mode(1600, 1200, 85)}, Mode(1280, 1024, 60), 0, true, {{1280, 1024, 60}}},
    };
    for (const ResolutionCase& c : cases)
    {
        FakeDisplayServices displays;
        displays.displays[0].modes = c.modes;
        // The 1152-wide mode loses its safety entry altogether, while the 800x600 mode of the same
        // row has one that says false. Neither may be listed, so a missing entry must count as
        // unsafe.
        for (CGDisplayMode& mode : displays.displays[0].modes)
            if (CGDisplayModeGetNumber(mode, "Width") == 1152)
                mode.numbers.erase("kCGDisplayModeIsSafeForHardware"); // no entry at all (not 0)
        displays.displays[0].currentMode = c.desktop;
        displays.Install();
        ScreenManagerOSX screen;
        const ScreenManager::Resolutions list = screen.GetResolutions(c.preferred, c.limit);
        std::string expected;
        for (const Resolution& r : c.expected)
            expected += std::to_string(r.width) + "x" + std::to_string(r.height) + "@" + std::to_string(r.refreshRate) + " ";
        // The row's name is the one clue to which case failed, since the loop carries on after a
        // mismatch.
        EXPECT_EQ(Describe(list), expected) << c.name;
    }
}

TEST(ScreenManagerOSXResolutions, DisplayWithoutModeListEndsTheProcess)
{
    // This style runs the test binary afresh for the child process instead of continuing from a
    // bare fork, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A death test matches its pattern against standard error, so the child first points standard
    // output there; the message is then found whichever stream it is written to. The exit code
    // must be 1 as well.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            FakeDisplayServices displays;
            displays.displays[0].hasModes = false;
            displays.Install();
            ScreenManagerOSX screen;
            screen.GetResolutions(0, false);
        },
        ::testing::ExitedWithCode(1), "Display is invalid");
}

TEST(ScreenManagerOSX, CurrentResolutionDPIAndEditorSize)
{
    FakeDisplayServices displays(1280, 1024, 60);
    displays.displays[0].physicalSize = {400, 320};
    displays.Install();
    ScreenManagerOSX screen;
    EXPECT_EQ(screen.GetCurrentResolution().width, 1280);
    EXPECT_EQ(screen.GetDesktopResolution().height, 1024);
    // 1280 pixels over 400 mm are 3.2 per mm, times 25.4 gives about 81.28 DPI. The comparison is
    // exact, so the expected value uses the float constant widened to double and rounds to float
    // at the end.
    EXPECT_EQ(screen.GetDPI(), (float)(1280.0 / 400.0 * (double)25.4f));
    EXPECT_EQ(screen.GetWidth(), 64);
    EXPECT_EQ(screen.GetDisplayID(), 1u) << "0 stands for the main display";
    // Fractional editor sizes end up as whole pixels: 99.5 gives 100 and 10.2 gives 10, so plain
    // truncation would fail here.
    screen.SetupScreenManagerEditor(99.5f, 10.2f);
    EXPECT_EQ(screen.GetWidth(), 100);
    EXPECT_EQ(screen.GetHeight(), 10);

    // A display that reports no physical size must give 0 DPI rather than a division by zero.
    displays.displays[0].physicalSize = {0, 0};
    EXPECT_EQ(screen.GetDPI(), 0.0f);
    // Without a current mode the manager still has to answer, with a fixed resolution that is
    // taller than wide.
    displays.displays[0].hasCurrentMode = false;
    const Resolution fallback = screen.GetCurrentResolution();
    EXPECT_EQ(fallback.width, 480);
    EXPECT_EQ(fallback.height, 640);
    EXPECT_EQ(fallback.refreshRate, 60);
}

TEST(ScreenManagerOSX, FailedSwitchesTryTheNextClosestModeUntilNoneIsLeft)
{
    FakeDisplayServices displays(1280, 1024, 60);
    // The list is deliberately out of order. For a request of 1000x700 the summed differences in
    // width and height are 92 for 1024x768, 300 for 800x600, 580 for 640x480 and 604 for
    // 1280x1024, which is the order the log must show.
    displays.displays[0].modes = {Mode(640, 480, 60), Mode(1024, 768, 60), Mode(800, 600, 60), Mode(1280, 1024, 60)};
    // Refusing every mode forces the search through the whole list; the fake still records each
    // attempt in setModes.
    displays.acceptMode = [](const CGDisplayMode&) { return false; };
    displays.Install();
    ScreenManagerOSX screen;
    GfxTestLogCapture log;
    int width = 1000, height = 700;
    EXPECT_FALSE(screen.SetFullscreenResolutionRobustly(width, height, 0, false, nullptr));
    // The first line of a pair names the mode being tried, the second the size originally asked
    // for. The second line is logged after the last candidate too, when nothing is left to try.
    const std::vector<std::string> expected = {
        "Switching to 1024x768 fullscreen\n", "Switching to 1000 x700 failed! Trying second best guess.\n",
        "Switching to 800x600 fullscreen\n", "Switching to 1000 x700 failed! Trying second best guess.\n",
        "Switching to 640x480 fullscreen\n", "Switching to 1000 x700 failed! Trying second best guess.\n",
        "Switching to 1280x1024 fullscreen\n", "Switching to 1000 x700 failed! Trying second best guess.\n"};
    EXPECT_EQ(log.consoleLines, expected);
    ASSERT_EQ(displays.setModes.size(), 4u);
    EXPECT_EQ(CGDisplayModeGetNumber(displays.setModes[0], "Width"), 1024);
    EXPECT_EQ(width, 1000) << "unchanged on failure";
    EXPECT_EQ(displays.systemUIModes.front(), std::make_pair(3, 1));
    EXPECT_GE(displays.captures, 1);

    // A failed switch leaves cleaning up to this call, after which the display must be free and
    // the last recorded system UI mode must be 0.
    screen.ReleaseMode();
    EXPECT_FALSE(displays.captured);
    EXPECT_EQ(displays.systemUIModes.back(), std::make_pair(0, 1));
}

TEST(ScreenManagerOSX, ModeSwitchNeedsAMatchingThirtyTwoBitModeAndADrawable)
{
    FakeDisplayServices displays(1280, 1024, 60);
    // Each mode misses a request in one respect: 1024x768@60 has the right size and rate but 16
    // bits, and 800x600 runs at 75 Hz, not 60.
    displays.displays[0].modes = {Mode(1024, 768, 60, 16), Mode(800, 600, 75)};
    displays.Install();
    ScreenManagerOSX screen;
    GfxTestLogCapture log;
    EXPECT_FALSE(screen.SetFullscreenMode(nullptr, 1024, 768, 60));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].first, "Could not find requested mode."); // the log drops the line end
    EXPECT_FALSE(screen.SetFullscreenMode(nullptr, 800, 600, 60)) << "the rate must match";
    // Both refusals must come before the display is touched.
    EXPECT_TRUE(displays.setModes.empty());

    // The mode is set, but a missing context cannot be attached to the display.
    EXPECT_FALSE(screen.SetFullscreenMode(nullptr, 800, 600, 75));
    // The display had already changed mode when the attachment failed, so a false result does not
    // mean that the screen is as it was.
    ASSERT_EQ(displays.setModes.size(), 1u);
    EXPECT_EQ(log.messages.back().first, "EGL_BAD_CONTEXT");
}

TEST(ScreenManagerOSX, BatchModeReportsSixFortyByFourEighty)
{
    FakeDisplayServices displays;
    displays.Install();
    ScreenManagerOSX screen;
    s_Switches = 0;
    // Registered before the switch, because the callback must fire for batch mode as well, and
    // exactly once.
    screen.RegisterDidSwitchResolutions(&CountSwitch);
    EXPECT_TRUE(screen.SwitchToBatchmode());
    EXPECT_EQ(screen.GetWidth(), 640);
    EXPECT_EQ(screen.GetHeight(), 480);
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_EQ(s_Switches, 1);
}

// The player's start-up in batch mode reaches the shell's screen manager
// through the hook this library installs; a headless screen is left as it is.
TEST(ScreenManagerOSX, ThePlayersBatchModeSwitchReachesTheShellsScreenManager)
{
    FakeDisplayServices displays;
    displays.Install();
    // The screen manager is a global, so the test insists on starting without one and releases
    // each one it makes.
    ASSERT_EQ(nullptr, GetScreenManagerPtr());
    SetScreenManagerFactory([]() -> ScreenManager* { return new ScreenManagerOSX(); });
    InitScreenManager();
    // Clearing the factory makes the second InitScreenManager below build the headless manager
    // instead of this one.
    SetScreenManagerFactory(nullptr);
    ASSERT_NE(nullptr, dynamic_cast<ScreenManagerOSX*>(GetScreenManagerPtr()));
    s_Switches = 0;
    GetScreenManager().RegisterDidSwitchResolutions(&CountSwitch);
    EXPECT_TRUE(PlayerServices::Defaults().ScreenManagerSwitchToBatchmode());
    EXPECT_EQ(640, GetScreenManager().GetWidth());
    EXPECT_EQ(480, GetScreenManager().GetHeight());
    EXPECT_EQ(1, s_Switches);
    ReleaseScreenManager();

    InitScreenManager();
    HeadlessScreenManager* headless = GetHeadlessScreenManagerPtr();
    ASSERT_NE(nullptr, headless);
    // A size other than 640x480, so that a switch wrongly applied to the headless screen would
    // show.
    headless->SetSize(1280, 960);
    EXPECT_TRUE(PlayerServices::Defaults().ScreenManagerSwitchToBatchmode());
    EXPECT_EQ(1280, headless->GetWidth()) << "the headless screen keeps its size";
    ReleaseScreenManager();
}

TEST(ScreenManagerOSX, CursorLockKeepsAScriptHiddenCursorHidden)
{
    FakeDisplayServices displays;
    displays.Install();
    ScreenManagerOSX screen;
    // The cursor has to be inside the window first, because a windowed player shows it outside
    // whatever the script asked for.
    screen.SetCursorInsideWindow(true);
    screen.SetShowCursor(false);
    EXPECT_FALSE(displays.cursorVisible);
    screen.SetLockCursor(1);
    EXPECT_EQ(screen.GetLockCursor(), 1);
    // Locking cuts the cursor loose from the mouse and moves it once; unlocking has to connect
    // them again.
    EXPECT_FALSE(displays.cursorAssociated);
    ASSERT_EQ(displays.warps.size(), 1u);
    screen.SetLockCursor(0);
    EXPECT_TRUE(displays.cursorAssociated);
    EXPECT_FALSE(displays.cursorVisible) << "still hidden by the script";
    EXPECT_FALSE(screen.GetShowCursor());

    screen.SetShowCursor(true);
    EXPECT_TRUE(displays.cursorVisible);
    screen.SetLockCursor(1);
    EXPECT_FALSE(displays.cursorVisible) << "hidden while locked";
    // GetShowCursor reports what the script asked for, not what is on screen: here the lock hides
    // the cursor while the answer stays true. That remembered wish decides what unlocking brings
    // back.
    EXPECT_TRUE(screen.GetShowCursor());
    screen.SetLockCursor(0);
    EXPECT_TRUE(displays.cursorVisible);

    screen.SetCursorInsideWindow(false);
    screen.SetShowCursor(false);
    EXPECT_TRUE(displays.cursorVisible) << "a windowed player shows the cursor outside its window";
    // Once locking is disallowed, a request is dropped and the state reads as unlocked.
    screen.SetAllowCursorLock(false);
    screen.SetLockCursor(1);
    EXPECT_EQ(screen.GetLockCursor(), 0);
}

TEST(ScreenManagerOSX, ModeChangeMakesTheContextMainAndClearsItWhite)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no EGL display";
    FakeDisplayServices displays;
    displays.Install();
    g_RequestedGLLevel = kGfxLevelCore41;
    int samples = 0;
    // Depth format 2 gives 24 depth and 8 stencil bits, and `samples` at 0 asks for no
    // anti-aliasing. The 64x64 pbuffer differs from the 32x24 passed below, so the width check
    // proves that the new size was taken.
    GraphicsContextHandle context = MakeNewContext(kGfxLevelCore41, 64, 64, 0, true, false, (DepthBufferFormat)2, &samples, false);
    ASSERT_NE(context, nullptr);
    ScreenManagerOSX screen;
    s_Switches = 0;
    screen.RegisterDidSwitchResolutions(&CountSwitch);
    screen.DidChangeScreenMode(32, 24, false, context);
    EXPECT_EQ(GetMainGraphicsContext(), context);
    EXPECT_EQ(CGLGetCurrentContext(), context->context);
    EXPECT_EQ(screen.GetWidth(), 32);
    EXPECT_EQ(s_Switches, 1);
    typedef void (*ReadPixelsFn)(int, int, int, int, unsigned, unsigned, void*);
    // Starts at zero so that a read that does nothing cannot pass for white.
    unsigned char pixel[4] = {0, 0, 0, 0};
    ((ReadPixelsFn)CGLGetProcAddress("glReadPixels"))(5, 5, 1, 1, 0x1908, 0x1401, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 255);

    screen.ReleaseMode(); // detaches nothing here: a pbuffer stays
    // The main context, the current context, the master and the requested level are process-wide.
    // They are put back here so that later tests do not find this test's contexts.
    DestroyMainContextGL();
    CGLSetCurrentContext(nullptr);
    CleanupMasterContext();
    SetMainGraphicsContext(nullptr);
    g_RequestedGLLevel = kGfxLevelLegacy;
}
