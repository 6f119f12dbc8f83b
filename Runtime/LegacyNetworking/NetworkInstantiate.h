#pragma once
// Objects made and removed on every peer: a prefab instantiated everywhere
// with fresh view ids ("__RPCNetworkInstantiate", buffered for players that
// join later) and an object destroyed everywhere by its view id
// ("__RPCNetworkDestroy"). The manager's operations live in
// NetworkInstantiate.cpp; these are the RPC handlers and the hierarchy walks.

#include <cstdint>

#include "Platform/RakNet/RakNetTypes.h"

class NetworkViewID;
class Transform;

/// The internal RPC handlers the manager registers.
void RPCNetworkInstantiate(RPCParameters* parameters);
void RPCNetworkDestroy(RPCParameters* parameters);

/// Depth first, in component order: counts the network views below transform
/// (set false), or gives them ids from the array (set true), advancing ids and
/// counting down count; more views than ids end with count -1.
void GetSetNetworkViewIDs(Transform& transform, NetworkViewID*& ids, int& count, bool set);
/// Calls "OnNetworkInstantiate" on every script of the hierarchy, depth first,
/// with the sender and the time; a missing script is reported.
void RecursiveOnNetworkInstantiate(Transform& transform, uint64_t timestamp, const SystemAddress& sender);
