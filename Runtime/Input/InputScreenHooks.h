#pragma once

// What input asks of the screen manager, which the graphics device keeps: the
// full-screen flag and height the mouse position is read against, and the
// callback after a resolution switch. The player, which links the screen
// manager and the input area, installs the table when its library starts (a
// static installer beside the player's input services). Without it there is no
// screen: the mouse position is not read against one, ResetInput installs no
// full-screen handler, and InputInit registers no callback. Tests may save the
// table, replace slots and restore it.

struct InputScreenHooks
{
    /// The current screen manager's full-screen flag and height in pixels;
    /// false when there is no screen manager.
    bool (*screenState)(bool& fullScreen, int& height);
    /// Makes callback what the screen manager calls after a resolution switch
    /// (null: nothing); nothing when there is no screen manager.
    void (*setResolutionSwitchCallback)(void (*callback)());
};

/// The one table; every slot is empty until the player installs it.
extern InputScreenHooks gInputScreenHooks;
