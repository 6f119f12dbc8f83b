// The legacy networking for scripts: players by index, view ids by their
// three fields, the network manager's hosting, connecting, queries and groups,
// and the bit stream of a serialization callback, whose m_Ptr is the packer
// for the duration of that callback.

#include <cstdint>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/LegacyNetworking/BitstreamPacker.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/NetworkUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/LegacyNetworking/MasterServerBindings.h"
#include "Runtime/ScriptingBindings/LegacyNetworking/NetworkServicesBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"

namespace
{
// The text is handed over as a C string, so it ends at its first zero byte even if the std::string
// is longer.
MonoString* NetworkingString(const std::string& text)
{
    return scripting_string_new(text.c_str());
}

// A null script string becomes an empty one, so the calls below need no null check for names,
// passwords and addresses.
std::string NetworkingText(MonoString* text)
{
    return text != nullptr ? ICallString(text).AsUTF8() : std::string();
}

// The bit stream calls below all fetch their packer here. A stream whose m_Ptr is null, as when no
// callback is running, raises the null-reference exception. The dereference at the end relies on
// that call not returning.
BitstreamPacker& NetworkingPacker(MonoObject* self)
{
    BitstreamPacker* packer = ScriptingObjectWithIntPtrField<BitstreamPacker>(self).GetPtr();
    if (packer == nullptr)
        Scripting::RaiseNullException("CHECK_PTR");
    return *packer;
}
}

// NetworkPlayer

MonoString* NetworkPlayer_CUSTOM_Internal_GetIPAddress(int index) { return NetworkingString(GetNetworkManager().GetIPAddress(index)); }
// The calls with an index ask about that player, while the overloads without one, used further
// down for the local port and GUID, answer for this peer.
int NetworkPlayer_CUSTOM_Internal_GetPort(int index) { return GetNetworkManager().GetPort(index); }
MonoString* NetworkPlayer_CUSTOM_Internal_GetGUID(int index) { return NetworkingString(GetNetworkManager().GetGUID(index)); }
MonoString* NetworkPlayer_CUSTOM_Internal_GetExternalIP() { return NetworkingString(GetNetworkManager().GetExternalIP()); }
int NetworkPlayer_CUSTOM_Internal_GetExternalPort() { return GetNetworkManager().GetExternalPort(); }
int NetworkPlayer_CUSTOM_Internal_GetLocalPort() { return GetNetworkManager().GetPort(); }
int NetworkPlayer_CUSTOM_Internal_GetPlayerIndex() { return GetNetworkManager().GetPlayerID(); }
MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalGUID() { return NetworkingString(GetNetworkManager().GetGUID()); }
MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalIP() { return NetworkingString(GetLocalIP()); }

// NetworkViewID

void NetworkViewID_CUSTOM_INTERNAL_get_unassigned(NetworkViewID* value) { *value = NetworkViewID(); }
// View ids cross the boundary as pointers to the script's own structure, so NetworkViewID must
// keep the same layout on both sides.
bool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_IsMine(NetworkViewID* value) { return GetNetworkManager().WasViewIdAllocatedByMe(*value); }
void NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner(NetworkViewID* value, int* player)
{
    *player = GetNetworkManager().GetNetworkViewIDOwner(*value);
}
MonoString* NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString(NetworkViewID* value) { return NetworkingString(value->ToString()); }
bool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_Compare(NetworkViewID* lhs, NetworkViewID* rhs) { return *lhs == *rhs; }

// Ping: m_Ptr holds the script's reference to the native ping.

void Ping_CUSTOM_Ping(MonoObject* self, MonoString* address)
{
    // The first reference to the new ping belongs to the script object and is given back by
    // Ping_CUSTOM_DestroyPing. It is stored before PingWrapper runs, so the object already owns
    // the ping when the manager receives it.
    Ping* ping = new Ping(NetworkingText(address));
    ScriptingObjectWithIntPtrField<Ping>(self).SetPtr(ping);
    GetNetworkManager().PingWrapper(ping);
}
void Ping_CUSTOM_DestroyPing(MonoObject* self)
{
    Ping* ping = ScriptingObjectWithIntPtrField<Ping>(self).TakePtr();
    // An object that holds no native ping is left alone. Release drops just the script's
    // reference, so a ping that is still referenced elsewhere lives on; a plain delete would break
    // that.
    if (ping != nullptr)
        ping->Release();
}
bool Ping_Get_Custom_PropIsDone(MonoObject* self)
{
    // A missing ping reads as not done, without an exception. The time and IP calls below use
    // GetRef instead, because they have no answer to give without a native ping.
    Ping* ping = ScriptingObjectWithIntPtrField<Ping>(self).GetPtr();
    return ping != nullptr && ping->GetIsDone();
}
int Ping_Get_Custom_PropTime(MonoObject* self) { return ScriptingObjectWithIntPtrField<Ping>(self).GetRef().GetTime(); }
MonoString* Ping_Get_Custom_PropIp(MonoObject* self) { return NetworkingString(ScriptingObjectWithIntPtrField<Ping>(self).GetRef().GetIP()); }

// NetworkView: the script RPCs (instance calls through the view's wrapper).

void NetworkView_CUSTOM_Internal_RPC(MonoObject* view, MonoString* name, int mode, MonoArray* args)
{
    ReadOnlyScriptingObjectOfType<NetworkView>(view).GetReference().RPCCall(NetworkingText(name), mode, args);
}
// Works like the call above, except that the integer names one receiving player instead of a mode.
void NetworkView_CUSTOM_Internal_RPC_Target(MonoObject* view, MonoString* name, int target, MonoArray* args)
{
    ReadOnlyScriptingObjectOfType<NetworkView>(view).GetReference().RPCCallSpecificTarget(NetworkingText(name), target, args);
}

// NetworkView: a null or destroyed view raises the null-reference exception.

MonoObject* NetworkView_Get_Custom_PropObserved(MonoObject* self) { return Wrap(Self<NetworkView>(self).GetObserved()); }
void NetworkView_Set_Custom_PropObserved(MonoObject* self, MonoObject* value)
{
    // The view has to exist, so it goes through Self, but the value is taken as a plain pointer: a
    // view may observe nothing, and a null value is passed on to SetObserved.
    Self<NetworkView>(self).SetObserved(ReadOnlyScriptingObjectOfType<Orvel::Component>(value).GetPtr());
}
int NetworkView_Get_Custom_PropStateSynchronization(MonoObject* self) { return Self<NetworkView>(self).GetStateSynchronization(); }
void NetworkView_Set_Custom_PropStateSynchronization(MonoObject* self, int value) { Self<NetworkView>(self).SetStateSynchronization(value); }
void NetworkView_CUSTOM_Internal_GetViewID(MonoObject* self, NetworkViewID* viewID) { *viewID = Self<NetworkView>(self).GetViewID(); }
void NetworkView_CUSTOM_INTERNAL_CALL_Internal_SetViewID(MonoObject* self, NetworkViewID* viewID) { Self<NetworkView>(self).SetViewID(*viewID); }
int NetworkView_Get_Custom_PropGroup(MonoObject* self) { return (int)Self<NetworkView>(self).GetGroup(); }
// Groups are unsigned natively. A value of -1 reaches SetGroup as 4294967295, and the getter's
// cast turns the same bits back into -1.
void NetworkView_Set_Custom_PropGroup(MonoObject* self, int value) { Self<NetworkView>(self).SetGroup((unsigned)value); }
bool NetworkView_CUSTOM_SetScope(MonoObject* self, int player, bool relevancy) { return Self<NetworkView>(self).SetPlayerScope(player, relevancy); }
MonoObject* NetworkView_CUSTOM_INTERNAL_CALL_Find(NetworkViewID* viewID) { return Wrap(GetNetworkManager().ViewIDToNetworkView(*viewID)); }

// Network

bool Network_CUSTOM_HavePublicAddress() { return CheckForPublicAddress(); }
int Network_CUSTOM_InitializeServer(int connections, int listenPort, bool useNat)
{
    return GetNetworkManager().InitializeServer(connections, listenPort, useNat);
}
// This form has no NAT parameter and passes false, so a server started through it runs without NAT
// whatever the other settings say.
int Network_CUSTOM_Internal_InitializeServerDeprecated(int connections, int listenPort)
{
    return GetNetworkManager().InitializeServer(connections, listenPort, false);
}
MonoString* Network_Get_Custom_PropIncomingPassword() { return NetworkingString(GetNetworkManager().GetIncomingPassword()); }
void Network_Set_Custom_PropIncomingPassword(MonoString* value) { GetNetworkManager().SetIncomingPassword(NetworkingText(value)); }
int Network_Get_Custom_PropLogLevel() { return GetNetworkManager().GetDebugLevel(); }
void Network_Set_Custom_PropLogLevel(int value) { GetNetworkManager().SetDebugLevel(value); }
void Network_CUSTOM_InitializeSecurity() { GetNetworkManager().InitializeSecurity(); }
int Network_CUSTOM_Internal_ConnectToSingleIP(MonoString* ip, int remotePort, int localPort, MonoString* password)
{
    return GetNetworkManager().Connect(NetworkingText(ip), remotePort, localPort, NetworkingText(password));
}
// The addresses are copied into a native list in array order and handed over in a single Connect
// call. A null element becomes an empty string, and an empty array gives an empty list, which
// Connect has to answer for.
int Network_CUSTOM_Internal_ConnectToIPs(MonoArray* ips, int remotePort, int localPort, MonoString* password)
{
    std::vector<std::string> list;
    const int count = (int)mono_array_length_safe(ips);
    for (int i = 0; i < count; ++i)
        list.push_back(NetworkingText(Scripting::GetScriptingArrayStringElementNoRefImpl(ips, i)));
    return GetNetworkManager().Connect(list, remotePort, localPort, NetworkingText(password));
}
void Network_CUSTOM_Disconnect(int timeout) { GetNetworkManager().Disconnect(timeout, true); }
void Network_CUSTOM_CloseConnection(int target, bool notify) { GetNetworkManager().CloseConnection(target, notify); }
MonoArray* Network_Get_Custom_PropConnections()
{
    NetworkManager& manager = GetNetworkManager();
    const int count = manager.GetConnectionCount();
    // The managed NetworkPlayer is treated as a structure of exactly one int, the player index,
    // which lets the manager write its indices straight into the array's memory. Adding a field to
    // that structure would break the element size used here.
    MonoArray* array = scripting_array_new(GetCoreScriptingClasses().networkPlayer, sizeof(int), (uint32_t)count);
    // An empty array has no element 0 to point at, so the fill is skipped and the empty array is
    // returned. Otherwise GetConnections must write no more than count entries, since the array
    // has room for just that many.
    if (count > 0)
        manager.GetConnections(static_cast<int*>(scripting_array_element_ptr(array, 0, sizeof(int))));
    return array;
}
int Network_CUSTOM_Internal_GetPlayer() { return GetNetworkManager().GetPlayerID(); }
void Network_CUSTOM_Internal_AllocateViewID(NetworkViewID* viewID) { *viewID = GetNetworkManager().AllocateViewID(); }
MonoObject* Network_CUSTOM_INTERNAL_CALL_Instantiate(MonoObject* prefab, Vector3f* position, Quaternionf* rotation, int group)
{
    // The prefab may be a game object or a component, so it is resolved as a plain Object. Which
    // of the two it is gets sorted out by the manager, and the wrapper returned is for whatever
    // object the manager made.
    Object& object = ReadOnlyScriptingObjectOfType<Object>(prefab).GetReference();
    return Scripting::ScriptingWrapperFor(GetNetworkManager().Instantiate(object, *position, *rotation, (uint32_t)group));
}
// The destruction is queued, not carried out here, so a script must not expect the object to be
// gone when this returns. It goes when the delayed calls are run.
void Network_CUSTOM_INTERNAL_CALL_Destroy(NetworkViewID* viewID) { GetNetworkManager().DestroyDelayed(*viewID); }
void Network_CUSTOM_DestroyPlayerObjects(int player) { GetNetworkManager().DestroyPlayerObjects(player); }
void Network_CUSTOM_INTERNAL_CALL_Internal_RemoveRPCs(int player, NetworkViewID* viewID, uint32_t channelMask)
{
    GetNetworkManager().RemoveRPCs(player, *viewID, channelMask);
}
bool Network_Get_Custom_PropIsClient() { return GetNetworkManager().IsClient(); }
bool Network_Get_Custom_PropIsServer() { return GetNetworkManager().IsServer(); }
int Network_Get_Custom_PropPeerType() { return GetNetworkManager().GetPeerType(); }
void Network_CUSTOM_SetLevelPrefix(int prefix) { GetNetworkManager().SetLevelPrefix(prefix); }
int Network_CUSTOM_GetLastPing(int player) { return GetNetworkManager().GetLastPing(player); }
int Network_CUSTOM_GetAveragePing(int player) { return GetNetworkManager().GetAveragePing(player); }
float Network_Get_Custom_PropSendRate() { return GetNetworkManager().m_Sendrate; }
// The rate is a public field of the manager with no setter in between, so the value is stored
// exactly as the script gave it.
void Network_Set_Custom_PropSendRate(float value) { GetNetworkManager().m_Sendrate = value; }
bool Network_Get_Custom_PropIsMessageQueueRunning() { return GetNetworkManager().GetMessageQueueRunning(); }
void Network_Set_Custom_PropIsMessageQueueRunning(bool value) { GetNetworkManager().SetMessageQueueRunning(value); }
void Network_CUSTOM_SetReceivingEnabled(int player, int group, bool enabled)
{
    GetNetworkManager().SetReceivingGroupEnabled(player, group, enabled);
}
void Network_CUSTOM_Internal_SetSendingGlobal(int group, bool enabled) { GetNetworkManager().SetSendingGroupEnabled(group, enabled); }
// The overload with a player limits the change to that player, while the call above sets the group
// without naming one.
void Network_CUSTOM_Internal_SetSendingSpecific(int player, int group, bool enabled)
{
    GetNetworkManager().SetSendingGroupEnabled(player, group, enabled);
}
void Network_CUSTOM_Internal_GetTime(double* t) { *t = GetNetworkManager().GetTime(); }
int Network_Get_Custom_PropMinimumAllocatableViewIDs() { return GetNetworkManager().GetMinimumAllocatableViewIDs(); }
void Network_Set_Custom_PropMinimumAllocatableViewIDs(int value) { GetNetworkManager().SetMinimumAllocatableViewIDs(value); }
int Network_Get_Custom_PropMaxConnections() { return GetNetworkManager().GetMaxConnections(); }
void Network_Set_Custom_PropMaxConnections(int value) { GetNetworkManager().SetMaxConnections(value); }

// BitStream

void BitStream_CUSTOM_Serializeb(MonoObject* self, int* value)
{
    BitstreamPacker& packer = NetworkingPacker(self);
    // The script's bool arrives as an int, and any nonzero value counts as true: 5 is packed as
    // true and the variable then holds 1. Serialize takes the flag by reference and works in both
    // directions, so the result is stored back whether the packer reads or writes.
    bool flag = *value != 0;
    packer.Serialize(flag);
    *value = flag ? 1 : 0;
}
void BitStream_CUSTOM_Serializec(MonoObject* self, uint16_t* value)
{
    BitstreamPacker& packer = NetworkingPacker(self);
    // Just the low byte of the character travels, and the high byte stays as the caller passed it.
    // If value holds 0x0141 and the packer reads 0x42, the result is 0x0142, so a reader that
    // wants the byte alone has to start from 0.
    unsigned char low = (unsigned char)(*value & 0xFF);
    packer.Serialize(low);
    *value = (uint16_t)((*value & 0xFF00) | low);
}
void BitStream_CUSTOM_Serializes(MonoObject* self, short* value) { NetworkingPacker(self).Serialize(*value); }
void BitStream_CUSTOM_Serializei(MonoObject* self, int* value)
{
    BitstreamPacker& packer = NetworkingPacker(self);
    // The casts keep the bit pattern, so -1 is packed as 0xFFFFFFFF and comes back as -1.
    unsigned int bits = (unsigned int)*value;
    packer.Serialize(bits);
    *value = (int)bits;
}
// The script's variable is handed over by reference, so when the packer reads, the received number
// lands in it directly. The quaternion, vector and view id calls below work in the same way.
void BitStream_CUSTOM_Serializef(MonoObject* self, float* value, float maxDelta) { NetworkingPacker(self).Serialize(*value, maxDelta); }
void BitStream_CUSTOM_INTERNAL_CALL_Serializeq(MonoObject* self, Quaternionf* value, float maxDelta)
{
    NetworkingPacker(self).Serialize(*value, maxDelta);
}
void BitStream_CUSTOM_INTERNAL_CALL_Serializev(MonoObject* self, Vector3f* value, float maxDelta)
{
    NetworkingPacker(self).Serialize(*value, maxDelta);
}
void BitStream_CUSTOM_INTERNAL_CALL_Serializen(MonoObject* self, NetworkViewID* viewID) { NetworkingPacker(self).Serialize(*viewID); }
bool BitStream_Get_Custom_PropIsReading(MonoObject* self) { return NetworkingPacker(self).IsReading(); }
bool BitStream_Get_Custom_PropIsWriting(MonoObject* self) { return NetworkingPacker(self).IsWriting(); }
void BitStream_CUSTOM_Serialize(MonoObject* self, MonoString** value)
{
    BitstreamPacker& packer = NetworkingPacker(self);
    // The script's string is looked at only when writing. When reading, its old content doesn't
    // matter, and the packer fills an empty string instead.
    std::string text = packer.IsWriting() ? NetworkingText(*value) : std::string();
    packer.Serialize(text);
    // A new managed string is made just for a reader; a writer keeps the reference it passed in.
    if (packer.IsReading())
        *value = NetworkingString(text);
}

// NetworkMessageInfo

MonoObject* NetworkMessageInfo_CUSTOM_NullNetworkView()
{
    // The result is the null object for the NetworkView class, which is what a message info shows
    // when no view is involved.
    return Scripting::ScriptingObjectNULL(Scripting::ClassIDToScriptingType(ClassTraits_NetworkView::kClassID));
}

// Both macros must be defined before the include that uses them, and the group name becomes part
// of the array names registered below. The include comes after all the functions because the table
// refers to them by name, including those declared in the master server and network services
// headers.
#define ORVEL_ICALL_GROUP Networking
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/LegacyNetworking/NetworkingBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

// Registered as one table, in order.
void ExportNetworkingBindings()
{
    // The two arrays come from the same table and are matched by position, so one count serves for
    // both.
    RegisterInternalCallTable(s_Networking_IcallNames, s_Networking_IcallFuncs, kNetworking_IcallCount);
}
