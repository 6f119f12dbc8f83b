#pragma once

// The input page of the configuration dialog: its rows (the input axes driven
// by keys, buttons or joystick axes), the capture windows that wait for the
// next key or joystick movement, the stored form of the user's bindings in the
// player preferences, and loading them back at start.

#include <string>

#include "Platform/AppKit/NSControls.h"
#include "Platform/AppKit/NSNibLoading.h"

class InputAxis;

/// The axis of a row of the input list (null when none); sets negative for
/// the second row of an axis with a negative key.
InputAxis* GetRowAxis(int row, bool& negative);
/// The number of rows of the input list.
int GetInputRowCount();
/// The text of a cell of the input list ("null" for a row without a listed axis).
std::string GetInputCellText(const NSTableColumn& column, int row);

/// The input list's delegate: a click on a binding starts a capture instead of
/// an editor.
class InputListDelegate : public NSTableViewDelegate
{
public:
    /// Always false.
    bool tableViewShouldEditTableColumn(NSTableView& table, const NSTableColumn& column, int row) override;
};

/// The owner of "KeyConfig.nib": the capture window's prompt and progress indicator.
class KeyConfig : public NSNibOwner
{
public:
    NSTextField* m_KeyLabel = nullptr;
    NSProgressIndicator* m_Progress = nullptr;

    void awakeFromNib() override;
    /// Sets the prompt for the control and brings the window to the front.
    void setControlName(const std::string& name, bool isJoystick);
    /// The window of m_KeyLabel (null without a nib).
    NSWindow* window() const;
};

/// Shows the capture window and returns the first key, mouse button or
/// numbered joystick button pressed after it opened.
int GetConfigureButton(const std::string& name);
/// Shows the joystick capture window; true with the joystick (1 and up) and
/// axis that moved by more than 0.3, false when escape or the left mouse
/// button cancelled it.
bool GetConfigureJoyAxis(const std::string& name, int& joystick, int& axis);

/// The display name of a key code: joystick buttons by their element and
/// product names, the first three mouse buttons by name, else the key's name.
std::string GetNiceKeyname(int code);
/// Applies the bindings stored in the player preferences to the input axes.
void LoadUserConfiguredInput();

// The preference keys of an axis's bindings.
std::string InputKeyPosPreference(const std::string& axisName);
std::string InputKeyNegPreference(const std::string& axisName);
std::string InputKeyAltPosPreference(const std::string& axisName);
std::string InputKeyAltNegPreference(const std::string& axisName);
std::string InputJoystickNumberPreference(const std::string& axisName);
std::string InputJoystickAxisPreference(const std::string& axisName);
