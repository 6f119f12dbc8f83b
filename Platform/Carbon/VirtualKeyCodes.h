#pragma once

// The positions of macOS virtual key codes on a PC keyboard: one table from
// evdev key codes (X key codes are these plus 8) to virtual key codes, and its
// inverse derived from it.

#include <cstdint>

constexpr uint16_t kNoVirtualKey = 0xFFFF;
/// X key codes are evdev codes plus this.
constexpr int kXKeycodeOffset = 8;

/// The virtual key code of an evdev key code; kNoVirtualKey when none.
uint16_t MacVirtualKeyCodeFromEvdev(int evdevCode);
/// The evdev key code at a virtual key code's position; -1 when none.
int EvdevCodeFromMacVirtualKeyCode(int virtualKeyCode);
