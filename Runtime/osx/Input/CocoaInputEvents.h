#pragma once

// The conversions shared by input events made from Cocoa events: modifier
// flags, key codes and characters, and the input manager's mouse position.

#include <cstdint>
#include <string>

class InputEvent;
class NSView;

/// Caps lock to 32, Shift 1, Control 2, Option 4, Command 8, Function 64.
uint32_t ConvertCocoaModifierFlags(uint32_t flags);
/// The first UTF-16 unit of characters (UTF-8; none when empty) as the
/// character, the low 16 bits of the virtual key's engine key as the key code,
/// then the event is sanitised.
void ProcessCocoaKeyInput(InputEvent& event, const std::string& characters, uint32_t keyCode);
/// The input manager's mouse position, (0, 0) without an input manager.
void GetMousePositionFromInputManager(double& x, double& y);
