// The game-service platform's local-user calls: each asks the local-user
// singleton of the bridge.

#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/Types/MonoString.h"
#include "Runtime/Mono/Types/ScriptingBackend.h"
#include "Runtime/Mono/Types/ScriptingExceptions.h"
#include "Runtime/osx/GameCenter/GameCenter.h"

namespace
{
// The calls below all fetch the singleton through here, so no pointer to it is kept between calls.
GameCenter::GcLocalUser& LocalUser()
{
    return *GameCenter::GcLocalUser::GetInstance();
}

// Hands no result back; a script reads the state through the Authenticated call.
void GameCenterPlatform_CUSTOM_Internal_Authenticate()
{
    LocalUser().Authenticate();
}

bool GameCenterPlatform_CUSTOM_Internal_Authenticated()
{
    return LocalUser().GetAuthenticated();
}

MonoString* GameCenterPlatform_CUSTOM_Internal_UserName()
{
    return MonoStringNew(LocalUser().GetUserName());
}

MonoString* GameCenterPlatform_CUSTOM_Internal_UserID()
{
    return MonoStringNew(LocalUser().GetUserID());
}

bool GameCenterPlatform_CUSTOM_Internal_Underage()
{
    return LocalUser().GetIsUnderage();
}

// The bridge already supplies a managed object, so unlike the name and ID it needs no conversion.
MonoObject* GameCenterPlatform_CUSTOM_Internal_UserImage()
{
    return LocalUser().GetUserImage();
}

void GameCenterPlatform_CUSTOM_Internal_LoadFriends()
{
    LocalUser().LoadFriends();
}

// The managed array is passed on as it is, leaving its elements for the bridge to read.
void GameCenterPlatform_CUSTOM_Internal_LoadUsers(MonoArray* userIds)
{
    LocalUser().LoadUsers(userIds);
}
}

void ExportGameCenterServicesBindings()
{
// Expanded inside the function body and in this file, because the functions it names have internal
// linkage.
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/GameCenterServicesBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallRegistration.h"
}
