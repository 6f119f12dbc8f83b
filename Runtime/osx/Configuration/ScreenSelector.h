#pragma once

// The configuration dialog shown before the graphics start: whether it is
// shown, the defaults of its preferences, filling it from them and storing the
// user's choice of resolution, window mode, quality level and display. Its
// layout comes from "ScreenSelector.nib"; the input page is
// InputConfiguration.h.

#include <memory>
#include <string>

#include "Platform/AppKit/NSControls.h"
#include "Platform/AppKit/NSNibLoading.h"
#include "Runtime/GfxDevice/ScreenManager.h"

class InputListDelegate;

// The preferences the dialog reads and writes.
extern const char* const kScreenSelectorWidthKey;      // "Screenmanager Resolution Width"
extern const char* const kScreenSelectorHeightKey;     // "Screenmanager Resolution Height"
extern const char* const kScreenSelectorFullscreenKey; // "Screenmanager Is Fullscreen mode"
extern const char* const kScreenSelectorQualityKey;    // "OrvelGraphicsQuality"
extern const char* const kScreenSelectorOptionKey;     // "Screenmanager Press alt to display"

/// The owner of "ScreenSelector.nib": data source of both tables, delegate of
/// the resolution table and of the window.
class ScreenSelector : public NSNibOwner, public NSTableViewDataSource, public NSTableViewDelegate
{
public:
    ScreenSelector();
    ~ScreenSelector() override;

    // Outlets (the nib's controls; the nib owns them).
    NSButton* m_OptionKey = nullptr;
    NSTableView* m_ScreenResolution = nullptr;
    NSButton* m_Windowed = nullptr;
    NSMatrix* m_GraphicsQuality = nullptr;
    NSTableView* m_Input = nullptr;
    ScreenManager::Resolutions m_ResolutionList;
    bool m_PlayPressed;

    void awakeFromNib() override;
    /// Stores the choice in the user defaults and picks the dialog's display.
    void Save(void* sender);
    /// Saves and ends the modal run: the player starts.
    void Play(void* sender);
    /// Saves and ends the process with status 1.
    void SaveAndQuit(void* sender);
    /// Ends the process with status 1 without saving.
    void Quit(void* sender);
    /// The window of m_OptionKey.
    NSWindow* window() const;
    /// The close box: without Play the process ends with status 1.
    void windowWillClose();

    int numberOfRowsInTableView(NSTableView& table) override;
    std::string tableViewObjectValue(NSTableView& table, const NSTableColumn& column, int row) override;

private:
    std::unique_ptr<InputListDelegate> m_InputDelegate;
};

/// The resolution list: Enter or Return plays.
class ScreenSelectorTableView : public NSTableView
{
public:
    void keyDown(const std::u16string& characters) override;
};

/// Registers the dialog's preference defaults, loads the user's input bindings
/// and shows the dialog when the player settings and the Option key ask for
/// it. Returns when the dialog was played (or not shown); always true.
bool DisplayScreenSelectorIfNecessary();

/// How the dialog ends the process (default: exit). Returns the previous.
typedef void (*ConfigurationExitFunction)(int status);
ConfigurationExitFunction SetConfigurationExitFunction(ConfigurationExitFunction exitFunction);

/// The screen manager whose resolutions the dialog lists and whose display it
/// sets (null: the player's).
void SetScreenSelectorScreenManager(ScreenManager* screen);
