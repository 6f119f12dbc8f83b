// The cursor's internal calls: its texture reaches the player's cursor through
// the hook the player installs (ScriptCursorHook.h), its visibility and lock
// state the screen manager.

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Rendering/ScriptCursorHook.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
ScriptSetCursorFunc gScriptSetCursor = nullptr;
}

void SetScriptCursorHook(ScriptSetCursorFunc function)
{
    gScriptSetCursor = function;
}

// Cursor

void Cursor_CUSTOM_INTERNAL_CALL_SetCursor(MonoObject* texture, const Vector2f& hotspot, int mode)
{
    if (gScriptSetCursor != nullptr)
        gScriptSetCursor(ReadOnlyScriptingObjectOfType<Texture2D>(texture).GetPtr(), hotspot, mode);
}

// Before the screen manager is made (and after it is released) the cursor
// reads as shown and unlocked, and changes go nowhere.
bool Cursor_Get_Custom_PropVisible()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen == nullptr || screen->GetShowCursor();
}

void Cursor_Set_Custom_PropVisible(bool value)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetShowCursor(value);
}

int Cursor_Get_Custom_PropLockState()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetLockCursor() : 0;
}

void Cursor_Set_Custom_PropLockState(int value)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetLockCursor(value);
}

// Registered one call at a time.
void ExportCursorBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/CursorBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
