/*
 * Exercises the start-up screen selector against the fakes of ConfigurationTest: when the dialog
 * appears, how it is filled, what gets saved, and how it ends. Since the dialog is modal, a test
 * puts the user's actions into runner.onModalRun first and then calls
 * DisplayScreenSelectorIfNecessary, which runs that handler while the dialog is up. Results are
 * read back from the modal run and stop counters, PlayerPrefs, the console text and
 * gSelectedDisplay. Some tests load the nib directly into a ScreenSelector of their own and skip
 * the modal run. Preferences outlive NSUserDefaults::ResetForTesting, which the tests use to
 * imitate a second start.
 */
#include "Runtime/osx/Configuration/Tests/ConfigurationTestSupport.h"

#include <sys/stat.h>

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/osx/ShellGL/ShellGL.h"

namespace
{
// Adds the two process-wide states the dialog depends on, the command line and gSelectedDisplay,
// to the base fixture. Both are reset before and after a test so that an option or a chosen
// display cannot leak into the next one.
class ScreenSelectorTest : public ConfigurationTest
{
protected:
    void SetUp() override
    {
        ConfigurationTest::SetUp();
        SetupArgv(1, kNoOptions);
        gSelectedDisplay = 0;
    }
    void TearDown() override
    {
        SetupArgv(0, nullptr);
        gSelectedDisplay = 0;
        ConfigurationTest::TearDown();
    }
    /// Runs the dialog; the user presses Play at once. Whether it was shown.
    bool RunAndPlay()
    {
        // Replaces whatever handler the test had installed, so a test with its own user actions
        // calls DisplayScreenSelectorIfNecessary directly instead.
        runner.onModalRun = [this](NSWindow&) { selector->Play(nullptr); };
        const int before = runner.modalRuns;
        // The call returns true whether or not the dialog appeared, so its result cannot tell the
        // two apart. The run counter does, and comparing it with its earlier value lets one test
        // call this helper repeatedly.
        EXPECT_TRUE(DisplayScreenSelectorIfNecessary());
        return runner.modalRuns > before;
    }
    /// A quality settings object with `count` levels named "Level <i>".
    void SetQualityLevels(int count)
    {
        quality->m_QualitySettings.resize(count);
        for (int i = 0; i < count; ++i)
            quality->m_QualitySettings[i].name = "Level " + std::to_string(i);
    }

    static constexpr const char* kNoOptions[] = {"player"};
};

// The expected rule: setting 0 never shows the dialog, whatever else is set. Setting 1 shows it
// unless the stored box value is 1 and Option is up. Setting 2 shows it when Option is held, the
// command-line option is given, or the stored value is 0. A missing value and a stored 0 therefore
// differ under setting 2, which is why the table needs -1.
TEST_F(ScreenSelectorTest, WhenTheDialogIsShown)
{
    static const char* withOption[] = {"player", "-show-screen-selector"};
    struct Case
    {
        const char* name;
        int dialog;
        bool optionHeld;
        int storedPressAlt; // -1: first start
        bool commandLine;
        bool shown;
    } cases[] = {
        {"disabled", 0, false, -1, false, false},
        {"disabled, Option held", 0, true, -1, false, false},
        {"disabled, option on the command line", 0, false, -1, true, false},
        {"enabled, first start", 1, false, -1, false, true},
        {"enabled, box ticked", 1, false, 1, false, false},
        {"enabled, box ticked, Option held", 1, true, 1, false, true},
        {"enabled, box unticked", 1, false, 0, false, true},
        {"hidden, first start", 2, false, -1, false, false},
        {"hidden, Option held", 2, true, -1, false, true},
        {"hidden, right Option held", 2, true, -1, false, true},
        {"hidden, command-line option", 2, false, -1, true, true},
        {"hidden, box unticked by the user", 2, false, 0, false, true},
    };
    for (const Case& c : cases)
    {
        NSUserDefaults::ResetForTesting();
        // The reset alone is not enough: a case that showed the dialog has pressed Play and saved
        // its box value, and that value would be read again here.
        NSUserDefaults::standardUserDefaults().removeObjectForKey(kScreenSelectorOptionKey);
        if (c.storedPressAlt >= 0)
            NSUserDefaults::standardUserDefaults().setBool(c.storedPressAlt != 0, kScreenSelectorOptionKey);
        player->displayResolutionDialog = c.dialog;
        // The case name takes part in the test: with Option held, a name containing "right"
        // selects rightOptionKey, any other name optionKey. Renaming a case can change the key it
        // presses.
        keyboard.SetModifiers(!c.optionHeld ? 0u : std::string(c.name).find("right") != std::string::npos ? (uint32_t)rightOptionKey : (uint32_t)optionKey);
        SetupArgv(c.commandLine ? 2 : 1, c.commandLine ? withOption : kNoOptions);
        EXPECT_EQ(c.shown, RunAndPlay()) << c.name;
    }
}

TEST_F(ScreenSelectorTest, DisabledDialogRegistersNoDefaultsAndLoadsNoBindings)
{
    // The axis starts with 'x' while the preferences hold "f", so the value of positiveKey shows
    // whether the stored bindings were loaded.
    InputAxis& fire = AddKeyAxis("Fire1", 'x', 0);
    PlayerPrefs::SetString(InputKeyPosPreference("Fire1"), "f");
    player->displayResolutionDialog = 0;
    // Holding Option proves that the disabled setting wins over the key, and that the early way
    // out comes before defaults, bindings and nib.
    keyboard.SetModifiers(optionKey);
    EXPECT_FALSE(RunAndPlay());
    EXPECT_EQ('x', fire.positiveKey);
    EXPECT_FALSE(PlayerPrefs::HasKey(kScreenSelectorWidthKey));
    EXPECT_TRUE(loadedNibs.empty());

    player->displayResolutionDialog = 1;
    EXPECT_TRUE(RunAndPlay());
    EXPECT_EQ('f', fire.positiveKey) << "bindings load whenever the dialog is enabled";
}

TEST_F(ScreenSelectorTest, OptionBoxTickedAndPlayedSkipsLaterStarts)
{
    // The box must be ticked before Play, because Play is what stores its state.
    runner.onModalRun = [this](NSWindow&) {
        selectorNib->optionKey.setState(NSControlStateValueOn);
        selector->Play(nullptr);
    };
    DisplayScreenSelectorIfNecessary();
    EXPECT_EQ(1, runner.modalRuns);
    EXPECT_EQ(1, runner.stops);
    // The next start (same defaults) skips the dialog unless Option is held.
    NSUserDefaults::ResetForTesting();
    EXPECT_FALSE(RunAndPlay());
    keyboard.SetModifiers(optionKey);
    EXPECT_TRUE(RunAndPlay());
}

TEST_F(ScreenSelectorTest, MissingNibIsLoggedAndThePlayerGoesOn)
{
    // The nib is still requested, as loadedNibs shows, but loading fails. No modal run starts, so
    // the Play handler, which needs a selector, is not called.
    loadScreenSelector = false;
    testhelpers::ConsoleCapture console;
    EXPECT_FALSE(RunAndPlay());
    EXPECT_EQ(std::vector<std::string>{"ScreenSelector.nib"}, loadedNibs);
    EXPECT_NE(std::string::npos, console.Text().find("Couldn't load Screen selector nib!"));
    // The defaults are registered all the same.
    EXPECT_EQ(1024, PlayerPrefs::GetInt(kScreenSelectorWidthKey, 0));
    EXPECT_EQ(768, PlayerPrefs::GetInt(kScreenSelectorHeightKey, 0));
    EXPECT_EQ(1, PlayerPrefs::GetInt(kScreenSelectorFullscreenKey, 0));
}

TEST_F(ScreenSelectorTest, WithoutAnInstalledLoaderNoNibLoads)
{
    // An empty loader must end like a failed load: a logged message, no modal run and a true
    // result, so that the player can start.
    NSBundleSetNibLoader(NSNibLoader());
    testhelpers::ConsoleCapture console;
    EXPECT_TRUE(DisplayScreenSelectorIfNecessary());
    EXPECT_EQ(0, runner.modalRuns);
    EXPECT_NE(std::string::npos, console.Text().find("Couldn't load Screen selector nib!"));
}

TEST_F(ScreenSelectorTest, TheDialogIsFilledFromThePreferences)
{
    // 1000 x 760 matches no row exactly, so the selected row has to come from a nearest-size
    // search.
    PlayerPrefs::SetInt(kScreenSelectorWidthKey, 1000);
    PlayerPrefs::SetInt(kScreenSelectorHeightKey, 760);
    quality->m_CurrentQuality = 2;
    // The checks sit in the handler because the selector and its controls are examined while the
    // dialog is up. A failed ASSERT leaves the handler before Play, and the run then ends like the
    // close box, with a ConfigurationExited exception.
    runner.onModalRun = [this](NSWindow& window) {
        EXPECT_EQ("Marble Run Configuration", window.title());
        ScriptedScreenSelectorNib& nib = *selectorNib;
        ASSERT_EQ(3, nib.resolutions.numberOfRows());
        EXPECT_EQ("800 x 600", nib.resolutions.textOfCell(0, 0));
        EXPECT_EQ("1280 x 1024", nib.resolutions.textOfCell(0, 2));
        EXPECT_EQ(1, nib.resolutions.selectedRow()) << "the closest to 1000 x 760";
        EXPECT_EQ(NSControlStateValueOff, nib.windowed.state()) << "full screen by default";
        EXPECT_EQ(NSControlStateValueOff, nib.optionKey.state());
        ASSERT_EQ(6, nib.quality.numberOfRows());
        EXPECT_EQ(quality->m_QualitySettings[4].name, nib.quality.cellAtRow(4).title);
        EXPECT_EQ(4, nib.quality.cellAtRow(4).tag);
        ASSERT_NE(nullptr, nib.quality.selectedCell());
        EXPECT_EQ(2, nib.quality.selectedCell()->tag) << "the current level is the default";
        EXPECT_FALSE(nib.quality.sizedToCells());
        EXPECT_NE(nullptr, dynamic_cast<InputListDelegate*>(nib.input.delegate()));
        // The selector answers table queries according to the table's tag. For a tag it does not
        // serve, such as 5, it must report no rows and the text "null".
        NSTableView other;
        other.setTag(5);
        EXPECT_EQ(0, selector->numberOfRowsInTableView(other));
        EXPECT_EQ("null", selector->tableViewObjectValue(other, NSTableColumn(), 0));
        selector->Play(nullptr);
    };
    DisplayScreenSelectorIfNecessary();
    EXPECT_EQ(1, runner.modalRuns);
}

TEST_F(ScreenSelectorTest, StoredQualityLevelIsClamped)
{
    struct Case
    {
        int levels;
        int stored;
        int selected;
        bool sized;
    } cases[] = {{8, 12, 7, true}, {8, -1, 0, true}, {8, 5, 5, true}, {7, 6, 6, true}, {6, 6, 5, false}};
    for (const Case& c : cases)
    {
        SetQualityLevels(c.levels);
        PlayerPrefs::SetInt(kScreenSelectorQualityKey, c.stored);
        // A new selector for each case makes the nib load read the level and the preference just
        // set. No modal run is needed, since loading already fills the controls.
        ScreenSelector owner;
        ASSERT_TRUE(NSBundleLoadNibNamed("ScreenSelector.nib", owner));
        ASSERT_NE(nullptr, selectorNib->quality.selectedCell());
        EXPECT_EQ(c.selected, selectorNib->quality.selectedCell()->tag) << c.levels << " levels, stored " << c.stored;
        EXPECT_EQ(c.levels, selectorNib->quality.numberOfRows());
        EXPECT_EQ(c.sized, selectorNib->quality.sizedToCells()) << c.levels << " levels";
    }
}

TEST_F(ScreenSelectorTest, PlaySavesTheChoiceAndSynchronises)
{
    runner.onModalRun = [this](NSWindow&) {
        // Row 2 is 1280 x 1024, the size expected in the preferences below.
        selectorNib->resolutions.selectRow(2);
        selectorNib->windowed.setState(NSControlStateValueOff);
        selectorNib->quality.selectCellWithTag(3);
        selectorNib->optionKey.setState(NSControlStateValueOn);
        selector->Play(nullptr);
        EXPECT_TRUE(selector->m_PlayPressed);
    };
    // With a windowed default, the stored full-screen value of 1 can come only from the unticked
    // windowed box.
    player->defaultIsFullScreen = false;
    DisplayScreenSelectorIfNecessary();
    EXPECT_EQ(1, runner.stops);
    // A fresh read of the written file, as the next start sees it.
    NSUserDefaults::ResetForTesting();
    EXPECT_EQ(1280, PlayerPrefs::GetInt(kScreenSelectorWidthKey, 0));
    EXPECT_EQ(1024, PlayerPrefs::GetInt(kScreenSelectorHeightKey, 0));
    // The fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ(1, PlayerPrefs::GetInt(kScreenSelectorFullscreenKey, -1));
    EXPECT_EQ(3, PlayerPrefs::GetInt(kScreenSelectorQualityKey, -1));
    EXPECT_EQ(1, PlayerPrefs::GetInt(kScreenSelectorOptionKey, -1));
}

TEST_F(ScreenSelectorTest, WindowedAndNoRowSelectedKeepTheStoredSize)
{
    PlayerPrefs::SetInt(kScreenSelectorWidthKey, 640);
    PlayerPrefs::SetInt(kScreenSelectorHeightKey, 400);
    runner.onModalRun = [this](NSWindow&) {
        // Row -1 clears the selection. Play then has no size to save and must leave 640 x 400
        // alone, yet it still has to store the windowed choice as 0.
        selectorNib->resolutions.selectRow(-1);
        selectorNib->windowed.setState(NSControlStateValueOn);
        selector->Play(nullptr);
    };
    DisplayScreenSelectorIfNecessary();
    EXPECT_EQ(640, PlayerPrefs::GetInt(kScreenSelectorWidthKey, 0));
    EXPECT_EQ(400, PlayerPrefs::GetInt(kScreenSelectorHeightKey, 0));
    EXPECT_EQ(0, PlayerPrefs::GetInt(kScreenSelectorFullscreenKey, -1));
}

TEST_F(ScreenSelectorTest, ReturnOrEnterInTheResolutionListPlays)
{
    struct Case
    {
        std::u16string keys;
        bool plays;
    } cases[] = {{u"\r", true}, {u"\x03", true}, {u"\rx", true}, {u"a", false}, {u"", false}, {u"\n", false}};
    for (const Case& c : cases)
    {
        ScreenSelector owner;
        ASSERT_TRUE(NSBundleLoadNibNamed("ScreenSelector.nib", owner));
        // The stop counter keeps growing over the cases, so each one is compared with its own
        // starting value.
        const int stops = runner.stops;
        selectorNib->resolutions.keyDown(c.keys);
        // The message prints the length, as the control characters themselves would be unreadable.
        EXPECT_EQ(c.plays, owner.m_PlayPressed) << (int)c.keys.size();
        EXPECT_EQ(c.plays ? stops + 1 : stops, runner.stops);
    }
}

TEST_F(ScreenSelectorTest, QuitAndTheCloseBoxExitWithStatusOneWithoutSaving)
{
    struct Case
    {
        const char* name;
        std::function<void(ScreenSelector&)> act;
        bool saves;
    } cases[] = {
        {"Quit", [](ScreenSelector& s) { s.Quit(nullptr); }, false},
        {"close box", [](ScreenSelector&) {}, false},
        {"SaveAndQuit", [](ScreenSelector& s) { s.SaveAndQuit(nullptr); }, true},
    };
    for (const Case& c : cases)
    {
        // Removes a width saved by an earlier run, so that the registered default can show through
        // again.
        NSUserDefaults::standardUserDefaults().removeObjectForKey(kScreenSelectorWidthKey);
        runner.onModalRun = [&](NSWindow&) {
            // Selecting 800 x 600 makes saving visible: 800 afterwards means the choice was
            // stored, 1024 that it was not.
            selectorNib->resolutions.selectRow(0);
            c.act(*selector);
        };
        // Stays -1 if no ConfigurationExited is thrown, so a normal return fails the check for
        // status 1.
        int status = -1;
        try
        {
            DisplayScreenSelectorIfNecessary();
        }
        catch (const ConfigurationExited& exited)
        {
            status = exited.status;
        }
        EXPECT_EQ(1, status) << c.name;
        // Unsaved, the registered default (the player settings' width) shows through.
        EXPECT_EQ(c.saves ? 800 : 1024, PlayerPrefs::GetInt(kScreenSelectorWidthKey, 0)) << c.name;
    }
    // All three ways out leave by the exception and do not stop the modal run, unlike Play.
    EXPECT_EQ(0, runner.stops);
}

TEST_F(ScreenSelectorTest, DialogOnASecondDisplayMakesItThePlayersDisplay)
{
    FakeDisplayServices::Display second = displays.displays[0];
    second.id = 7;
    // The second display covers x from 1280 up to 2560, directly right of the first, so the window
    // origin of 1500 used below lies on it.
    second.bounds = {{1280, 0}, {1280, 1024}};
    displays.displays.push_back(second);
    runner.onModalRun = [this](NSWindow& window) {
        window.setFrameOrigin({1500, 300});
        selector->Play(nullptr);
    };
    DisplayScreenSelectorIfNecessary();
    EXPECT_EQ(7u, gSelectedDisplay);
    EXPECT_EQ(7u, screen->GetDisplayID());

    // Back on the main display.
    runner.onModalRun = [this](NSWindow&) { selector->Play(nullptr); };
    DisplayScreenSelectorIfNecessary();
    EXPECT_EQ(displays.displays[0].id, gSelectedDisplay);
}

TEST_F(ScreenSelectorTest, ThePlayersServiceShowsTheDialog)
{
    // Goes through the default service table instead of the free function, to prove that the entry
    // there is wired to the real dialog.
    const PlayerServices& services = PlayerServices::Defaults();
    runner.onModalRun = [this](NSWindow&) { selector->Play(nullptr); };
    EXPECT_TRUE(services.DisplayScreenSelectorIfNecessary());
    EXPECT_EQ(1, runner.modalRuns);
}
}
