#pragma once

// The configuration dialog the windowed player shows before its graphics
// start belongs to the shell above the player: the shell installs it at
// start-up (its configuration library's installer, and the shell's main). Without
// one the player shows no dialog and starts as it does in batch mode.

/// Shows the dialog when the settings ask for it; true when the player may start.
typedef bool (*ScreenSelectorFunction)();

/// Installs the dialog (null: none). Returns the previous one.
ScreenSelectorFunction SetScreenSelectorFunction(ScreenSelectorFunction function);
/// The installed dialog, or null.
ScreenSelectorFunction GetScreenSelectorFunction();
