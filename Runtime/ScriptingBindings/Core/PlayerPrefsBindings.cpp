/*
 * Script access to the player's saved preferences, one thin function per managed call. Managed
 * strings are turned into UTF-8 for the native store, and its answers go straight back, with the
 * setters passing on the store's own success flag. No state is kept here, and
 * ExportPlayerPrefsBindings ties the functions to their managed names.
 */
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Settings/PlayerPrefs.h"

namespace
{
bool PlayerPrefs_CUSTOM_TrySetInt(MonoString* key, int value)
{
    return PlayerPrefs::SetInt(ICallString(key).AsUTF8(), value);
}

bool PlayerPrefs_CUSTOM_TrySetFloat(MonoString* key, float value)
{
    return PlayerPrefs::SetFloat(ICallString(key).AsUTF8(), value);
}

bool PlayerPrefs_CUSTOM_TrySetSetString(MonoString* key, MonoString* value)
{
    return PlayerPrefs::SetString(ICallString(key).AsUTF8(), ICallString(value).AsUTF8());
}

int PlayerPrefs_CUSTOM_GetInt(MonoString* key, int defaultValue)
{
    return PlayerPrefs::GetInt(ICallString(key).AsUTF8(), defaultValue);
}

float PlayerPrefs_CUSTOM_GetFloat(MonoString* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(ICallString(key).AsUTF8(), defaultValue);
}

MonoString* PlayerPrefs_CUSTOM_GetString(MonoString* key, MonoString* defaultValue)
{
    // The managed string is built from the bytes before a zero byte, so a value holding one comes
    // back cut short there.
    return scripting_string_new(PlayerPrefs::GetString(ICallString(key).AsUTF8(), ICallString(defaultValue).AsUTF8()).c_str());
}

bool PlayerPrefs_CUSTOM_HasKey(MonoString* key)
{
    return PlayerPrefs::HasKey(ICallString(key).AsUTF8());
}

void PlayerPrefs_CUSTOM_DeleteKey(MonoString* key)
{
    PlayerPrefs::DeleteKey(ICallString(key).AsUTF8());
}

void PlayerPrefs_CUSTOM_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

void PlayerPrefs_CUSTOM_Save()
{
    // The setters above do not call Sync themselves.
    PlayerPrefs::Sync();
}
}

void ExportPlayerPrefsBindings()
{
// Names the table for the include below, so it has to be defined first.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/PlayerPrefsBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
