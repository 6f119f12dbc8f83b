#pragma once
// Script remote procedure calls: a script method called by name on the same
// network view of other peers. A framed call is the view id (compact form),
// the 3-bit mode, for mode 3 a relay bit (with the 32-bit target player when
// set), then the arguments in declaration order in the packer's full form.
// Arguments are checked against every script's method of that name before
// anything is sent; an arriving call is decoded against the first script
// whose method takes it, into memory of one forward-only arena per call.

#include <cstdint>

#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/LegacyNetworking/NetworkViewID.h"
#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

class BitStream;
class DizoDadurized;
class NetworkManager;
class Object;
namespace Orvel
{
class GameObject;
}

/// The longest string an RPC carries is one byte less than this.
const int kRPCStringLimit = 4096;

/// Makes NetworkViewRPCCallScript the handler of name on the manager's peer;
/// the scripting bridge calls it for every script method with the RPC attribute.
void RegisterRPC(const char* name);
/// Registers every script RPC name announced so far on the manager's peer.
void RegisterScriptRPCs(NetworkManager& manager);
/// The handler of every arriving script RPC: relays a client's call for one
/// player, else invokes it on the view (after the server's relay to others).
void NetworkViewRPCCallScript(RPCParameters* parameters);

/// 1 when the script has an instance method of that name with the RPC
/// attribute (stored in out), 0 when it has none, -1 after an error line.
int FindRPCMethod(Object* script, const char* name, ScriptingMethodMono& out, Object* context);

/// Writes args once for the first script with the method and checks them
/// against every other script's method of that name; false after an error line.
bool PackRPCParameters(Orvel::GameObject& gameObject, const char* name, BitStream& stream, MonoArray* args, Object* context);
/// Checks (and, with write, writes) args against one script's method: as many
/// arguments as parameters, or one fewer when the last is a NetworkMessageInfo.
bool PackRPCParameters(DizoDadurized& script, const ScriptingMethodMono& method, BitStream& stream, MonoArray* args,
                       Object* context, bool write);

/// Decodes the call from the stream's read position for each script with the
/// method in turn, until one invocation succeeds.
void UnpackAndInvokeRPCMethod(Orvel::GameObject& gameObject, const char* name, BitStream& stream, const SystemAddress& sender,
                              const NetworkViewID& viewID, uint64_t timestamp, Object* context);
/// Decodes the parameters of one method and invokes it; true when it ran
/// without an exception. An enumerator it returns runs as a coroutine.
bool UnpackAndInvokeRPCMethod(DizoDadurized& script, const ScriptingMethodMono& method, BitStream& stream,
                              const SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp, Object* context);

/// A managed string as UTF-8 through the string encoder (at most 4095 bytes).
void PackString(BitStream& stream, MonoObject* string);
/// A new managed string; null and false when none can be decoded.
bool UnpackString(BitStream& stream, void*& string);
