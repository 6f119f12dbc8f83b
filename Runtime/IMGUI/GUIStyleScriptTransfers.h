#pragma once

// Script fields of the managed RectOffset and GUIStyle (and collections of
// them) are transferred through the GUI's own value types, in their stored
// forms (GUIStyleTransfer.h, JSONSerializeGUIStyle.h): the GUI module gives
// the scripting runtime their commands while it is initialised.

/// Installs the commands of both classes into the scripting runtime's native
/// value hook. Queues built before keep what they had.
void InstallGUIStyleScriptTransfers();
/// Takes them out again (where they are the installed ones).
void RemoveGUIStyleScriptTransfers();
