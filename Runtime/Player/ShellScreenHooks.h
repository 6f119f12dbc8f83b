#pragma once

// What the player asks of the shell's screen managers, which live above the
// player (Runtime/osx/ScreenManager): the shell's screen library fills the
// table when it starts. Without the shell (tests below it) the table stays
// empty and the player's screen is the headless one, with nothing to switch.

struct ShellScreenHooks
{
    /// Puts the shell's screen manager in batch mode (windowed, 640 x 480); its
    /// result, or true when the current screen manager is not the shell's.
    bool (*switchToBatchmode)();
};

extern ShellScreenHooks gShellScreenHooks;
