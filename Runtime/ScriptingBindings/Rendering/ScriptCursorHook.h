#pragma once

// The player's cursor as the cursor calls reach it: the player installs its
// cursor operation at start-up (the cursor code lives above the bindings).
// Until then a cursor change goes nowhere.

#include "Runtime/Math/Vector2.h"

class Texture2D;

/// Changes the cursor: the texture (null for the default), its hotspot and the cursor mode.
typedef void (*ScriptSetCursorFunc)(Texture2D* texture, const Vector2f& hotspot, int mode);

/// Installs the operation (null: none again).
void SetScriptCursorHook(ScriptSetCursorFunc function);
