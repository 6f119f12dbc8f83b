/*
 * Decides at start whether the configuration dialog appears, runs it modally and turns its
 * controls into stored preferences. DisplayScreenSelectorIfNecessary registers the defaults, loads
 * the nib into a ScreenSelector on the stack and blocks in the modal run; awakeFromNib fills the
 * controls, and Save writes them back. Play sets m_PlayPressed and stops the run, which is how a
 * shown dialog returns to its caller; its other endings go through gConfigurationExit. The table
 * callbacks, the initial selection and Save share m_ResolutionList, so a row number means the same
 * size in all of them.
 */
#include "Runtime/osx/Configuration/ScreenSelector.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/AppKit/NSModalSession.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Carbon/TextInputSources.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Quartz/CGDisplay.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Player/ScreenSelectorHook.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/osx/Configuration/InputConfiguration.h"
#include "Runtime/osx/ScreenManager/ScreenManagerOSX.h"
#include "Runtime/osx/ShellGL/ShellGL.h"

// These strings are the names the choices are stored under; changing one makes choices already
// saved unreachable.
const char* const kScreenSelectorWidthKey = "Screenmanager Resolution Width";
const char* const kScreenSelectorHeightKey = "Screenmanager Resolution Height";
const char* const kScreenSelectorFullscreenKey = "Screenmanager Is Fullscreen mode";
const char* const kScreenSelectorQualityKey = "OrvelGraphicsQuality";
const char* const kScreenSelectorOptionKey = "Screenmanager Press alt to display";

namespace
{
// The values must match the tags of the nib's tables, because both tables share one data source,
// which tells them apart by tag.
enum { kResolutionTableTag = 0, kInputTableTag = 1 };
/// Left or right Option held.
const uint32_t kOptionKeysMask = optionKey | rightOptionKey;

void DefaultExit(int status)
{
    std::exit(status);
}

ConfigurationExitFunction gConfigurationExit = DefaultExit;
ScreenManager* gScreenSelectorScreen = nullptr;

ScreenManager* SelectorScreenManager()
{
    return gScreenSelectorScreen != nullptr ? gScreenSelectorScreen : GetScreenManagerPtr();
}

// A key without a value gives a null pointer and a value of another type fails the cast; both read
// as false.
bool BoolDefault(const char* key)
{
    const NSObjectRef value = NSUserDefaults::standardUserDefaults().valueForKey(key);
    const NSNumber* number = dynamic_cast<const NSNumber*>(value.get());
    return number != nullptr && number->longLongValue() != 0;
}

/// The screen (of NSScreen's list) holding most of the rectangle; the main
/// screen when none does.
NSRect ScreenHolding(NSRect rect)
{
    const std::vector<NSRect> screens = NSScreen::screens();
    NSRect best = screens.front();
    double bestArea = 0.0;
    for (const NSRect& screen : screens)
    {
        const double w = std::min(rect.origin.x + rect.size.width, screen.origin.x + screen.size.width) -
                         std::max(rect.origin.x, screen.origin.x);
        const double h = std::min(rect.origin.y + rect.size.height, screen.origin.y + screen.size.height) -
                         std::max(rect.origin.y, screen.origin.y);
        // Both sides must be positive, since two negative overlaps would multiply to a positive
        // area. A 400 x 300 window at (100, 100) on a 1280 x 1024 screen at the origin gives w =
        // 500 - 100 = 400 and h = 400 - 100 = 300, an area of 120000. The strict comparison lets
        // the earlier screen win a tie.
        if (w > 0 && h > 0 && w * h > bestArea)
        {
            bestArea = w * h;
            best = screen;
        }
    }
    return best;
}

/// The displays whose bounds hold the point, at most maxDisplays of them.
void DisplaysWithPoint(CGPoint point, uint32_t maxDisplays, CGDirectDisplayID* displays, uint32_t* count)
{
    uint32_t total = 0;
    // The first call asks only for the number of displays, to size the buffer the second call
    // fills.
    CGGetActiveDisplayList(0, nullptr, &total);
    std::vector<CGDirectDisplayID> ids(total);
    CGGetActiveDisplayList(total, ids.data(), &total);
    *count = 0;
    for (uint32_t i = 0; i < total && *count < maxDisplays; ++i)
    {
        // The far edges are excluded, so a point on the border of two adjoining displays belongs
        // to one of them: x = 1280 is outside a display spanning 0 to 1280 but inside its right
        // neighbour.
        const CGRect bounds = CGDisplayBounds(ids[i]);
        if (point.x >= bounds.origin.x && point.x < bounds.origin.x + bounds.size.width && point.y >= bounds.origin.y &&
            point.y < bounds.origin.y + bounds.size.height)
            displays[(*count)++] = ids[i];
    }
}
}

ConfigurationExitFunction SetConfigurationExitFunction(ConfigurationExitFunction exitFunction)
{
    ConfigurationExitFunction previous = gConfigurationExit;
    gConfigurationExit = exitFunction != nullptr ? exitFunction : DefaultExit;
    return previous;
}

void SetScreenSelectorScreenManager(ScreenManager* screen)
{
    gScreenSelectorScreen = screen;
}

ScreenSelector::ScreenSelector() : m_PlayPressed(false)
{
}

ScreenSelector::~ScreenSelector()
{
    // The nib owns the table, which may outlive this object, while m_InputDelegate dies with it. A
    // delegate set by someone else is left in place.
    if (m_Input != nullptr && m_Input->delegate() == m_InputDelegate.get())
        m_Input->setDelegate(nullptr);
}

void ScreenSelector::awakeFromNib()
{
    ScreenManager* screen = SelectorScreenManager();
    // Must be filled before reloadData, because the table asks this object for its rows, which
    // come from this list.
    m_ResolutionList = screen != nullptr ? screen->GetResolutions(0, false) : ScreenManager::Resolutions();
    m_PlayPressed = false;
    if (m_ScreenResolution != nullptr)
    {
        m_ScreenResolution->reloadData();
        if (screen != nullptr)
            m_ScreenResolution->selectRow(screen->FindClosestResolution(
                m_ResolutionList, PlayerPrefs::GetInt(kScreenSelectorWidthKey, 0), PlayerPrefs::GetInt(kScreenSelectorHeightKey, 0)));
    }

    m_InputDelegate.reset(new InputListDelegate());
    if (m_Input != nullptr)
        m_Input->setDelegate(m_InputDelegate.get());

    // The preference says fullscreen but the checkbox says windowed, so a stored 0 ticks it; Save
    // inverts it back.
    if (m_Windowed != nullptr)
        m_Windowed->setState(PlayerPrefs::GetInt(kScreenSelectorFullscreenKey, 0) == 0 ? NSControlStateValueOn : NSControlStateValueOff);
    if (m_OptionKey != nullptr)
        m_OptionKey->setState(BoolDefault(kScreenSelectorOptionKey) ? NSControlStateValueOn : NSControlStateValueOff);

    if (m_GraphicsQuality == nullptr)
        return;
    m_GraphicsQuality->removeAllRows();
    const std::vector<std::string> names =
        GetQualitySettingsPtr() != nullptr ? GetQualitySettings().GetQualitySettingsNames() : std::vector<std::string>();
    for (size_t i = 0; i < names.size(); ++i)
    {
        NSButtonCell& cell = m_GraphicsQuality->addRow();
        cell.title = names[i];
        cell.tag = (int)i;
    }
    if (names.size() >= 7)
    {
        m_GraphicsQuality->sizeToCells();
        m_GraphicsQuality->setNeedsLayout();
    }
    // The stored index may exceed the present list of levels, so it is clamped: with six names, 9
    // selects tag 5 and -2 selects tag 0.
    const int stored = PlayerPrefs::GetInt(kScreenSelectorQualityKey, 0);
    const int last = (int)names.size() - 1;
    m_GraphicsQuality->selectCellWithTag(stored < 0 ? 0 : std::min(stored, last));
}

void ScreenSelector::Save(void*)
{
    if (m_ScreenResolution != nullptr)
    {
        const int row = m_ScreenResolution->selectedRow();
        // With no valid row selected, the size stored earlier stays.
        if (row >= 0 && row < (int)m_ResolutionList.size())
        {
            PlayerPrefs::SetInt(kScreenSelectorWidthKey, m_ResolutionList[row].width);
            PlayerPrefs::SetInt(kScreenSelectorHeightKey, m_ResolutionList[row].height);
        }
    }
    if (m_Windowed != nullptr)
        PlayerPrefs::SetInt(kScreenSelectorFullscreenKey, m_Windowed->state() == NSControlStateValueOff ? 1 : 0);
    if (m_GraphicsQuality != nullptr && m_GraphicsQuality->selectedCell() != nullptr)
        PlayerPrefs::SetInt(kScreenSelectorQualityKey, m_GraphicsQuality->selectedCell()->tag);
    if (m_OptionKey != nullptr)
        NSUserDefaults::standardUserDefaults().setBool(m_OptionKey->state() == NSControlStateValueOn, kScreenSelectorOptionKey);

    if (NSWindow* w = window())
    {
        // The centre of the window's screen, in the application's screen
        // coordinates, names the display the player starts on.
        const NSRect frame = ScreenHolding(w->frame());
        const CGPoint centre = {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
        CGDirectDisplayID display = 0;
        uint32_t count = 0;
        DisplaysWithPoint(centre, 1, &display, &count);
        // When no display holds the centre, the earlier display choice stays.
        if (count == 1)
        {
            SetDisplayID(display);
            if (ScreenManagerOSX* osx = dynamic_cast<ScreenManagerOSX*>(SelectorScreenManager()))
                osx->SetDisplayID(display);
        }
    }
    // Written out here because SaveAndQuit ends the process right after Save returns.
    NSUserDefaults::standardUserDefaults().synchronize();
}

void ScreenSelector::Play(void* sender)
{
    // Must be set before the window closes, because windowWillClose ends the process while it is
    // false.
    m_PlayPressed = true;
    Save(sender);
    NSApplicationStopModal();
}

void ScreenSelector::SaveAndQuit(void* sender)
{
    Save(sender);
    gConfigurationExit(1);
}

void ScreenSelector::Quit(void*)
{
    gConfigurationExit(1);
}

NSWindow* ScreenSelector::window() const
{
    // Null when the option button is not connected; Save then leaves the display alone, and the
    // modal run is skipped.
    return m_OptionKey != nullptr ? m_OptionKey->window() : nullptr;
}

void ScreenSelector::windowWillClose()
{
    if (!m_PlayPressed)
        gConfigurationExit(1);
}

int ScreenSelector::numberOfRowsInTableView(NSTableView& table)
{
    if (table.tag() == kResolutionTableTag)
        return (int)m_ResolutionList.size();
    if (table.tag() == kInputTableTag)
        return GetInputRowCount();
    return 0;
}

std::string ScreenSelector::tableViewObjectValue(NSTableView& table, const NSTableColumn& column, int row)
{
    if (table.tag() == kResolutionTableTag)
    {
        if (row < 0 || row >= (int)m_ResolutionList.size())
            return "null";
        // Two ints of at most 11 characters, the separator and the terminator need 26 bytes, so
        // any size fits.
        char text[64];
        std::snprintf(text, sizeof(text), "%d x %d", m_ResolutionList[row].width, m_ResolutionList[row].height);
        return text;
    }
    if (table.tag() == kInputTableTag)
        return GetInputCellText(column, row);
    return "null";
}

void ScreenSelectorTableView::keyDown(const std::u16string& characters)
{
    // Code 3 is Enter on the keypad and 13 is Return. Other keys, or a delegate that is no
    // ScreenSelector, go on to the base class.
    if (!characters.empty() && (characters[0] == 3 || characters[0] == 13))
    {
        if (ScreenSelector* selector = dynamic_cast<ScreenSelector*>(delegate()))
        {
            selector->Play(this);
            return;
        }
    }
    NSTableView::keyDown(characters);
}

bool DisplayScreenSelectorIfNecessary()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    const std::string title = (settings != nullptr ? settings->productName : std::string()) + " Configuration";
    // Without player settings the dialog setting counts as 1. With 0 the function returns before
    // the defaults are registered or the bindings loaded.
    const int dialog = settings != nullptr ? settings->displayResolutionDialog : 1;
    if (dialog == 0)
        return true;

    NSDictionary defaults;
    defaults[kScreenSelectorWidthKey] = NSNumber::numberWithLongLong(settings != nullptr ? settings->defaultScreenWidth : 1024);
    defaults[kScreenSelectorHeightKey] = NSNumber::numberWithLongLong(settings != nullptr ? settings->defaultScreenHeight : 768);
    defaults[kScreenSelectorFullscreenKey] =
        NSNumber::numberWithLongLong(settings != nullptr && settings->defaultIsFullScreen ? 1 : 0);
    defaults[kScreenSelectorQualityKey] =
        NSNumber::numberWithLongLong(GetQualitySettingsPtr() != nullptr ? GetQualitySettings().GetCurrentIndex() : 0);
    // A registered default applies only where the user has stored nothing. Setting 1 gives false,
    // so the dialog shows until the user ticks the box; setting 2 gives true, so it stays hidden
    // unless Option is held, the argument is given or the user stored false.
    defaults[kScreenSelectorOptionKey] = NSNumber::numberWithBool(dialog != 1);
    NSUserDefaults::standardUserDefaults().registerDefaults(defaults);

    // Comes before the decision to show, so the stored bindings also apply when the dialog stays
    // hidden.
    LoadUserConfiguredInput();

    bool show = false;
    if ((GetCurrentKeyModifiers() & kOptionKeysMask) != 0)
        show = true;
    else if (!BoolDefault(kScreenSelectorOptionKey))
        show = true;
    else if (dialog == 2 && HasARGV("show-screen-selector"))
        show = true;
    if (!show)
        return true;

    ScreenSelector selector;
    if (!NSBundleLoadNibNamed("ScreenSelector.nib", selector))
    {
        printf_console("Couldn't load Screen selector nib!\n");
        return true;
    }
    if (NSWindow* w = selector.window())
    {
        w->setTitle(title);
        NSApplicationRunModalForWindow(*w);
        // Closing the window tells its delegate, as the close box does.
        selector.windowWillClose();
        w->close();
    }
    return true;
}

namespace
{
// Initialising this constant registers the dialog during static initialisation; the comma
// expression only supplies a value to store.
[[maybe_unused]] const bool gScreenSelectorInstalled =
    (SetScreenSelectorFunction(&DisplayScreenSelectorIfNecessary), true);
}
