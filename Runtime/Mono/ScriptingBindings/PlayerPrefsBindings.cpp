/*
 * Connects the script calls of PlayerPrefs to the native preference store. Each call with a key
 * converts its managed strings to UTF-8, forwards to the store and passes any result back. Nothing
 * is cached here, so reads and writes all reach the store. The export function binds the managed
 * names one by one, without a table.
 */
#include "Runtime/Mono/ICallString.h"
#include "Runtime/Mono/MonoString.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/ScriptingBindings/ScriptingMarshalling.h"
#include "Runtime/Player/PlayerPrefs.h"

namespace
{
bool PlayerPrefs_CUSTOM_TrySetInt(MonoString* key, int value)
{
    // The ICallString temporary lives until the end of the full expression, so the converted key
    // lasts through the store call. Text kept beyond this statement could not rely on it. The
    // store's bool goes back as it is.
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
    // The default is converted even when the key exists. A string returned by value lives to the
    // end of this expression, so c_str() is still valid while the managed string is made.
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
    PlayerPrefs::Sync();
}
}

void ExportPlayerPrefsBindings()
{
    // The text is namespace, class and method as the managed side declares them; a name changed on
    // one side only leaves the managed call unresolved. The doubled Set in TrySetSetString is part
    // of its name.
    scripting_add_internal_call("OrvelEngine.PlayerPrefs::TrySetInt", ORVEL_ICALL(PlayerPrefs_CUSTOM_TrySetInt));
    scripting_add_internal_call("OrvelEngine.PlayerPrefs::TrySetFloat", ORVEL_ICALL(PlayerPrefs_CUSTOM_TrySetFloat));
    scripting_add_internal_call("OrvelEngine.PlayerPrefs::TrySetSetString", ORVEL_ICALL(PlayerPrefs_CUSTOM_TrySetSetString));
    scripting_add_internal_call("OrvelEngine.PlayerPrefs::GetInt", ORVEL_ICALL(PlayerPrefs_CUSTOM_GetInt));
    scripting_add_internal_call("OrvelEngine.PlayerPrefs::GetFloat", ORVEL_ICALL(PlayerPrefs_CUSTOM_GetFloat));
    scripting_add_internal_call("OrvelEngine.PlayerPrefs::GetString", ORVEL_ICALL(PlayerPrefs_CUSTOM_GetString));
    scripting_add_internal_call("OrvelEngine.PlayerPrefs::HasKey", ORVEL_ICALL(PlayerPrefs_CUSTOM_HasKey));
    scripting_add_internal_call("OrvelEngine.PlayerPrefs::DeleteKey", ORVEL_ICALL(PlayerPrefs_CUSTOM_DeleteKey));
    scripting_add_internal_call("OrvelEngine.PlayerPrefs::DeleteAll", ORVEL_ICALL(PlayerPrefs_CUSTOM_DeleteAll));
    scripting_add_internal_call("OrvelEngine.PlayerPrefs::Save", ORVEL_ICALL(PlayerPrefs_CUSTOM_Save));
}
