// Fuzz entry of the network manager's packet dispatch: the first byte picks a
// server (even) or a client (odd) with one connected peer and one synchronised
// view; the rest is one packet from that peer, processed by a frame.
// Properties: nothing reads outside the packet; the player table keeps at
// most the peers that introduced themselves; the manager disconnects cleanly.

#include <cstdlib>
#include <vector>

#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/LegacyNetworking/Tests/ClientInitMessage.h"

namespace
{
FakeLegacyPeer* g_FuzzPeer = nullptr;
// Leaves the peer in the global, where PushFuzzPacket finds it. The manager is made once, so this
// one peer serves all inputs.
RakPeerInterface* MakeFuzzPeer()
{
    g_FuzzPeer = new FakeLegacyPeer;
    return g_FuzzPeer;
}
const SystemAddress kFuzzRemote(0x0B00000A, 30001);

NetworkManager* FuzzManager()
{
    static NetworkManager* manager = nullptr;
    if (manager == nullptr)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureObjectModel();
        NetworkManager::SetPeerFactory(MakeFuzzPeer);
        manager = static_cast<NetworkManager*>(Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        NetworkManager::SetPeerFactory(nullptr);
    }
    return manager;
}

void PushFuzzPacket(const std::vector<unsigned char>& bytes)
{
    g_FuzzPeer->Push(bytes, kFuzzRemote);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetworkManager* manager = FuzzManager();
    if (size < 1)
        return 0;
    const bool server = (data[0] & 1) == 0;
    // Each input gets a view of its own, while the manager is shared. The seeds write the same
    // allocated ID 5, so their state and removal messages name this view.
    NetworkView& view = *static_cast<NetworkView*>(Object::Produce(NetworkView::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    NetworkViewID id;
    id.SetAllocatedID(5);
    view.SetViewID(id);
    manager->AddNetworkView(view.m_Node);
    manager->AddAllNetworkView(view.m_AllNode);
    if (server)
    {
        manager->InitializeServer(4, 25000, false);
        PushFuzzPacket({ 131, 0, 0, 0, 1 });
    }
    else
    {
        manager->Connect("10.0.0.11", 30001, 0, "");
        PushFuzzPacket({ 129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 1 });
    }
    // The introduction is handled in a frame of its own, so the input's packet meets a manager
    // that already knows its peer.
    manager->NetworkUpdate();
    PushFuzzPacket(std::vector<unsigned char>(data + 1, data + size));
    manager->NetworkUpdate();
    // This is an upper limit and not the expected number: any count up to three passes.
    if (manager->GetConnectionCount() > 3)
        abort();
    manager->Disconnect(0, true);
    // The next input reuses the manager, so a player or a buffered RPC left here would leak into
    // that run.
    if (manager->GetConnectionCount() != 0 || !manager->GetRPCBuffer().empty())
        abort();
    g_FuzzPeer->sent.clear();
    // The manager's lists were given this view's nodes, so the view stays alive until the last
    // call on the manager for this input.
    DestroySingleObject(&view);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    int index = 0;
    // Puts the role byte in front of the whole bytes of the stream; a last partial byte is
    // included. Each role yields 19 seeds, so packet-0 to packet-18 are for the server and
    // packet-19 to packet-37 for the client.
    auto seed = [&](unsigned char role, const BitStream& s) {
        std::vector<unsigned char> bytes(1, role);
        bytes.insert(bytes.end(), s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
        FuzzEntrySupport::WriteSeed(folder, "packet-" + std::to_string(index++), bytes.data(), bytes.size());
    };
    NetworkViewID id;
    id.SetAllocatedID(5);
    for (unsigned char role : { (unsigned char)0, (unsigned char)1 })
    {
        // Two message numbers share this packet: 27 with a 64-bit value comes first, then 127 with
        // the view's ID and a few bytes of state.
        BitStream state;
        state.Write((unsigned char)27);
        state.Write((uint64_t)1000);
        state.Write((unsigned char)127);
        id.Write(state);
        state.Write((uint32_t)7);
        seed(role, state);
        BitStream remove;
        remove.Write((unsigned char)130);
        remove.Write((int32_t)-1);
        id.Write(remove);
        remove.Write((uint32_t)0xFFFFFFFFu);
        seed(role, remove);
        BitStream rpc;
        BitStream parameters;
        parameters.Write((uint32_t)3);
        RakNetTime stamp = 5;
        RPCFraming::Write(rpc, "__RPCNetworkDestroy", &parameters, &stamp, 0, UNASSIGNED_SYSTEM_ADDRESS);
        seed(role, rpc);
        BitStream relayed;
        relayed.Write((unsigned char)135);
        RPCFraming::WriteAddress(relayed, SystemAddress(0x0C00000A, 30002));
        relayed.Write((unsigned char)131);
        relayed.Write((int32_t)1);
        relayed.Write((int32_t)1);
        seed(role, relayed);
        BitStream init = ClientInitMessage(3, { 4, 5 });
        seed(role, init);
        for (unsigned char event : { 14, 15, 16, 17, 18, 19, 20, 23, 28 })
        {
            BitStream e;
            e.Write(event);
            seed(role, e);
        }
        // Punch-through results and the proxy's answer.
        for (unsigned char event : { 69, 71 })
        {
            BitStream nat;
            nat.Write(event);
            nat.Write((uint64_t)4242);
            seed(role, nat);
        }
        for (unsigned char event : { 73, 74 })
        {
            BitStream nat;
            nat.Write(event);
            // A bool takes a single bit, so the stream holds nine bits and the seed's message two
            // bytes.
            nat.Write(true);
            seed(role, nat);
        }
        BitStream proxy;
        proxy.Write((unsigned char)136);
        proxy.Write((int32_t)2);
        proxy.Write((uint16_t)24000);
        seed(role, proxy);
    }
}
