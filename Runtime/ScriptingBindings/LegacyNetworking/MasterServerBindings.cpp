/*
 * Carries the script calls about the master server to the one MasterServerInterface, turning
 * managed strings into UTF-8 on the way in and building managed objects on the way out. Nothing is
 * stored here, so getters and setters work directly on the interface's state. Host lists take two
 * calls: RequestHostList passes the query on, and PollHostList later copies whatever list the
 * interface returns at that moment into new managed objects.
 */
#include "Runtime/ScriptingBindings/LegacyNetworking/MasterServerBindings.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
// A null script string becomes an empty one, so a null game type, name or comment reaches the
// interface as empty text.
std::string MasterServerText(MonoString* text)
{
    return text != nullptr ? ICallString(text).AsUTF8() : std::string();
}

/// Stores into the named field of a managed host: value points at the value
/// of a value field and is the reference itself for a reference field.
void StoreHostDataField(MonoObject* host, const char* name, void* value)
{
    // A field that the class doesn't have is skipped silently, so the names given by
    // NewManagedHostData must match the managed class exactly.
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(host), name))
        mono_field_set_value(host, field, value);
}

MonoObject* NewManagedHostData(MonoClass* klass, const HostData& data)
{
    MonoObject* host = scripting_object_new(klass);
    // Numbers go through locals of the managed field's width, because mono_field_set_value copies
    // as many bytes from the address as the field's type has.
    int32_t nat = data.useNat;
    StoreHostDataField(host, "m_Nat", &nat);
    StoreHostDataField(host, "m_GameType", scripting_string_new(data.gameType.c_str()));
    StoreHostDataField(host, "m_GameName", scripting_string_new(data.gameName.c_str()));
    int32_t connected = data.connectedPlayers;
    int32_t limit = data.playerLimit;
    StoreHostDataField(host, "m_ConnectedPlayers", &connected);
    StoreHostDataField(host, "m_PlayerLimit", &limit);
    MonoArray* ips = scripting_array_new(GetScriptingManager().GetCommonClasses().systemString, sizeof(MonoObject*),
                                         (uint32_t)data.ip.size());
    // The elements are references, so they are stored with mono_array_setref, which tells the
    // garbage collector about the write.
    for (size_t i = 0; i < data.ip.size(); ++i)
        mono_array_setref(ips, i, scripting_string_new(data.ip[i].c_str()));
    StoreHostDataField(host, "m_IP", ips);
    int32_t port = data.port;
    StoreHostDataField(host, "m_Port", &port);
    // A managed bool field takes one byte, hence the uint8_t holding 0 or 1.
    uint8_t passwordProtected = data.passwordProtected ? 1 : 0;
    StoreHostDataField(host, "m_PasswordProtected", &passwordProtected);
    StoreHostDataField(host, "m_Comment", scripting_string_new(data.comment.c_str()));
    StoreHostDataField(host, "m_GUID", scripting_string_new(data.hostKey.c_str()));
    return host;
}
} // namespace

MonoString* MasterServer_Get_Custom_PropIpAddress()
{
    return scripting_string_new(GetMasterServerInterface().GetMasterServerAddress().ToString(false).c_str());
}
void MasterServer_Set_Custom_PropIpAddress(MonoString* value)
{
    GetMasterServerInterface().GetMasterServerAddress().SetBinaryAddress(MasterServerText(value).c_str());
}
int MasterServer_Get_Custom_PropPort() { return GetMasterServerInterface().GetMasterServerAddress().port; }
// The cast keeps the low 16 bits: 65616 is stored as 80, and -1 as 65535.
void MasterServer_Set_Custom_PropPort(int value) { GetMasterServerInterface().GetMasterServerAddress().port = (uint16_t)value; }
void MasterServer_CUSTOM_RequestHostList(MonoString* gameTypeName)
{
    GetMasterServerInterface().QueryHostList(MasterServerText(gameTypeName));
}
MonoArray* MasterServer_CUSTOM_PollHostList()
{
    // The list is held in a local so that the array's size and the loop use the same hosts. With
    // no hosts the script gets an empty array.
    const std::vector<HostData> hosts = GetMasterServerInterface().PollHostList();
    MonoClass* klass = GetCoreScriptingClasses().hostData;
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), (uint32_t)hosts.size());
    for (size_t i = 0; i < hosts.size(); ++i)
        mono_array_setref(array, i, NewManagedHostData(klass, hosts[i]));
    return array;
}
void MasterServer_CUSTOM_RegisterHost(MonoString* gameTypeName, MonoString* gameName, MonoString* comment)
{
    GetMasterServerInterface().RegisterHost(MasterServerText(gameTypeName), MasterServerText(gameName), MasterServerText(comment));
}
void MasterServer_CUSTOM_UnregisterHost() { GetMasterServerInterface().UnregisterHost(); }
void MasterServer_CUSTOM_ClearHostList() { GetMasterServerInterface().ClearHostList(); }
int MasterServer_Get_Custom_PropUpdateRate() { return GetMasterServerInterface().GetUpdateRate(); }
void MasterServer_Set_Custom_PropUpdateRate(int value) { GetMasterServerInterface().SetUpdateRate(value); }
bool MasterServer_Get_Custom_PropDedicatedServer() { return GetMasterServerInterface().GetDedicatedServer(); }
void MasterServer_Set_Custom_PropDedicatedServer(bool value) { GetMasterServerInterface().SetDedicatedServer(value); }
