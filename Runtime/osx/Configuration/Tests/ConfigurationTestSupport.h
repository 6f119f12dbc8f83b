#pragma once

// A fixture for the configuration dialog: the platform input fixture plus
// preferences in a fresh home folder, player and quality settings, a scripted
// nib loader that builds the dialog's controls, a modal runner that plays the
// user's part, a fake display pair and an exit function that throws.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "Platform/AppKit/NSControls.h"
#include "Platform/AppKit/NSModalSession.h"
#include "Platform/AppKit/NSNibLoading.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Quartz/FakeDisplayServices.h"
#include "Runtime/Input/Tests/PlatformInputTestSupport.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/osx/Configuration/InputConfiguration.h"
#include "Runtime/osx/Configuration/ScreenSelector.h"
#include "Runtime/osx/ScreenManager/ScreenManagerOSX.h"
#include "Tests/Support/TemporaryFolder.h"

/// What the replaced exit function throws.
struct ConfigurationExited
{
    int status;
};

// Throwing leaves the caller at once, as exit would, so the code after the exit call does not run
// and a test can check the status.
inline void ThrowingExit(int status)
{
    throw ConfigurationExited{status};
}

/// The controls of "ScreenSelector.nib".
struct ScriptedScreenSelectorNib
{
    ScriptedScreenSelectorNib() : window(NSRect{{100, 100}, {400, 300}}, NSWindowStyleMaskTitled, NSBackingStoreBuffered, false)
    {
        // ScreenSelector::window() asks the option button for its window, so the controls must
        // know theirs before the dialog runs.
        for (NSControl* control : std::initializer_list<NSControl*>{&optionKey, &resolutions, &windowed, &quality, &input})
            control->setWindow(&window);
        // The data source picks its rows by this tag: 0 for resolutions, 1 for input.
        resolutions.setTag(0);
        resolutions.tableColumns().push_back(NSTableColumn{"", false});
        input.setTag(1);
        // The flag says whether a column is editable: a click on the name column starts no
        // capture, while the two binding columns do.
        input.tableColumns().push_back(NSTableColumn{"name", false});
        input.tableColumns().push_back(NSTableColumn{"", true});
        input.tableColumns().push_back(NSTableColumn{"alternative", true});
    }
    void Connect(ScreenSelector& owner)
    {
        owner.m_OptionKey = &optionKey;
        owner.m_ScreenResolution = &resolutions;
        owner.m_Windowed = &windowed;
        owner.m_GraphicsQuality = &quality;
        owner.m_Input = &input;
        resolutions.setDataSource(&owner);
        resolutions.setDelegate(&owner);
        // The input table gets no delegate here, because ScreenSelector::awakeFromNib installs its
        // own.
        input.setDataSource(&owner);
    }

    // Declared first so that it is destroyed last, after the controls that point to it.
    NSWindow window;
    NSButton optionKey;
    ScreenSelectorTableView resolutions;
    NSButton windowed;
    NSMatrix quality;
    NSTableView input;
};

/// The controls of "KeyConfig.nib".
struct ScriptedKeyConfigNib
{
    ScriptedKeyConfigNib() : window(NSRect{{0, 0}, {300, 80}}, NSWindowStyleMaskTitled, NSBackingStoreBuffered, false)
    {
        label.setWindow(&window);
        progress.setWindow(&window);
    }
    NSWindow window;
    NSTextField label;
    NSProgressIndicator progress;
};

/// Plays the user: what happens inside a modal run and in each session pass.
class ScriptedModalRunner : public NSModalRunner
{
public:
    void RunModalForWindow(NSWindow& window) override
    {
        ++modalRuns;
        // The run ends when this callback returns, since StopModal only counts. The callback must
        // call Play or another action itself to act as the user.
        if (onModalRun)
            onModalRun(window);
    }
    void StopModal() override { ++stops; }
    void BeginModalSession(NSWindow*) override { ++sessionsBegun; }
    int RunModalSession(NSWindow*) override
    {
        // Counted before the callback, so the first pass is 1. Tests set the counter back to 0
        // before another capture to number its passes anew. The limit turns a capture that never
        // sees its input into a failure instead of a hang.
        ++passes;
        if (passes > 1000)
            throw std::runtime_error("the capture never ended");
        if (onPass)
            onPass(passes);
        // The session itself never asks to stop, so a capture has to end through the input it
        // sees.
        return NSModalResponseContinue;
    }
    void EndModalSession(NSWindow*) override { ++sessionsEnded; }

    std::function<void(NSWindow&)> onModalRun;
    std::function<void(int pass)> onPass;
    int modalRuns = 0, stops = 0, sessionsBegun = 0, sessionsEnded = 0, passes = 0;
};

class ConfigurationTest : public PlatformInputTest
{
protected:
    void SetUp() override
    {
        PlatformInputTest::SetUp();
        const char* oldHome = std::getenv("HOME");
        m_OldHome = oldHome != nullptr ? oldHome : "";
        m_Home = testsupport::MakeTemporaryFolder("orvel-config");
        ASSERT_FALSE(m_Home.empty());
        // HOME changes before the preferences are reset, so that they are next read from the empty
        // folder.
        setenv("HOME", m_Home.c_str(), 1);
        NSUserDefaults::ResetForTesting();

        // Kept for TearDown, because the manager context is shared with the tests that follow.
        m_PreviousPlayer = GetManagerPtrFromContext(ManagerContext::kPlayerSettings);
        m_PreviousQuality = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
        player = static_cast<PlayerSettings*>(Produce(PlayerSettings::GetClassIDStatic()));
        player->Reset();
        player->productName = "Marble Run";
        player->displayResolutionDialog = 1;
        player->defaultScreenWidth = 1024;
        player->defaultScreenHeight = 768;
        player->defaultIsFullScreen = true;
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, player);
        quality = static_cast<QualitySettings*>(Produce(QualitySettings::GetClassIDStatic()));
        quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);

        // The display is set up and installed before the ScreenManagerOSX is created, so the
        // manager meets these modes from its first query.
        displays.displays[0].modes = {CGMakeDisplayMode(800, 600, 60), CGMakeDisplayMode(1024, 768, 60),
                                      CGMakeDisplayMode(1280, 1024, 60)};
        displays.displays[0].currentMode = CGMakeDisplayMode(1280, 1024, 60);
        displays.Install();
        screen.reset(new ScreenManagerOSX());
        SetScreenSelectorScreenManager(screen.get());

        m_PreviousExit = SetConfigurationExitFunction(ThrowingExit);
        NSApplicationSetModalRunner(&runner);
        // The loader captures this fixture, so TearDown has to remove it before the fixture is
        // gone.
        NSBundleSetNibLoader([this](const std::string& name, NSNibOwner& owner) {
            loadedNibs.push_back(name);
            if (name == "ScreenSelector.nib" && loadScreenSelector)
            {
                ScreenSelector& selector = dynamic_cast<ScreenSelector&>(owner);
                selectorNib.reset(new ScriptedScreenSelectorNib());
                // The outlets must be connected before awakeFromNib, which fills the connected
                // controls and skips null ones.
                selectorNib->Connect(selector);
                this->selector = &selector;
                selector.awakeFromNib();
                return true;
            }
            if (name == "KeyConfig.nib" && loadKeyConfig)
            {
                KeyConfig& config = dynamic_cast<KeyConfig&>(owner);
                keyNib.reset(new ScriptedKeyConfigNib());
                config.m_KeyLabel = &keyNib->label;
                config.m_Progress = &keyNib->progress;
                config.awakeFromNib();
                return true;
            }
            // An unknown name or a cleared load flag acts like a nib that cannot be loaded.
            return false;
        });
    }

    void TearDown() override
    {
        NSBundleSetNibLoader(NSNibLoader());
        NSApplicationSetModalRunner(nullptr);
        SetConfigurationExitFunction(m_PreviousExit);
        // The dialog's pointer is cleared before the manager it names is destroyed, and the
        // manager goes before the display services it was created on.
        SetScreenSelectorScreenManager(nullptr);
        screen.reset();
        SetDisplayServices(nullptr);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_PreviousPlayer);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_PreviousQuality);
        // The preferences the test changed wait in memory for the next test
        // until they are written: into this test's home, removed below.
        NSUserDefaults::standardUserDefaults().synchronize();
        NSUserDefaults::ResetForTesting();
        testsupport::RemoveTree(m_Home);
        setenv("HOME", m_OldHome.c_str(), 1);
        PlatformInputTest::TearDown();
    }

    /// A key axis named `name` with the given keys (type 0).
    InputAxis& AddKeyAxis(const std::string& name, int positive, int negative, int altPositive = 0, int altNegative = 0)
    {
        input->m_Axes.emplace_back(name);
        InputAxis& axis = input->m_Axes.back();
        axis.type = 0;
        axis.positiveKey = positive;
        axis.negativeKey = negative;
        axis.altPositiveKey = altPositive;
        axis.altNegativeKey = altNegative;
        return axis;
    }
    // Type 2 is what makes the input page treat the axis as a joystick axis, with a joystick
    // capture instead of a key capture.
    InputAxis& AddJoystickAxis(const std::string& name, int joyNum, int joystickAxis)
    {
        input->m_Axes.emplace_back(name);
        InputAxis& axis = input->m_Axes.back();
        axis.type = 2;
        axis.joyNum = joyNum;
        axis.axis = joystickAxis;
        return axis;
    }

    PlayerSettings* player = nullptr;
    QualitySettings* quality = nullptr;
    FakeDisplayServices displays;
    std::unique_ptr<ScreenManagerOSX> screen;
    ScriptedModalRunner runner;
    bool loadScreenSelector = true;
    bool loadKeyConfig = true;
    std::vector<std::string> loadedNibs;
    std::unique_ptr<ScriptedScreenSelectorNib> selectorNib;
    /// The dialog's owner while it is loaded.
    ScreenSelector* selector = nullptr;
    // Replaced at each load, so it shows the prompt of the latest capture.
    std::unique_ptr<ScriptedKeyConfigNib> keyNib;

private:
    std::string m_Home;
    std::string m_OldHome;
    Object* m_PreviousPlayer = nullptr;
    Object* m_PreviousQuality = nullptr;
    ConfigurationExitFunction m_PreviousExit = nullptr;
};
