#pragma once
// The master server's script calls (the "OrvelEngine.MasterServer" rows of
// NetworkingBindings.inc): the directory's address, registration, host lists
// and the interface's settings.

#include <mono/metadata/object.h>

MonoString* MasterServer_Get_Custom_PropIpAddress();
void MasterServer_Set_Custom_PropIpAddress(MonoString* value);
int MasterServer_Get_Custom_PropPort();
void MasterServer_Set_Custom_PropPort(int value);
void MasterServer_CUSTOM_RequestHostList(MonoString* gameTypeName);
MonoArray* MasterServer_CUSTOM_PollHostList();
void MasterServer_CUSTOM_RegisterHost(MonoString* gameTypeName, MonoString* gameName, MonoString* comment);
void MasterServer_CUSTOM_UnregisterHost();
void MasterServer_CUSTOM_ClearHostList();
int MasterServer_Get_Custom_PropUpdateRate();
void MasterServer_Set_Custom_PropUpdateRate(int value);
bool MasterServer_Get_Custom_PropDedicatedServer();
void MasterServer_Set_Custom_PropDedicatedServer(bool value);
