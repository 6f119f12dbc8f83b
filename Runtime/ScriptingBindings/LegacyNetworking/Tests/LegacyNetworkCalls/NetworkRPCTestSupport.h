#pragma once

// Network managers on scripted peers with script components: a server with
// two joined clients or a client of a server, views on game objects with
// fixture scripts (NetworkRPCCalls), and what the peer was asked to send.

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Platform/RakNet/RPCFraming.h"
#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/NetworkViewRPC.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/LegacyNetworking/Tests/ClientInitMessage.h"

namespace NetworkRPCTesting
{
const SystemAddress kServerAddress(0x0A00000A, 25000);
const SystemAddress kClientA(0x0B00000A, 30001);
const SystemAddress kClientB(0x0C00000A, 30002);

inline FakeLegacyPeer*& LastPeer()
{
    static FakeLegacyPeer* peer = nullptr;
    return peer;
}
inline RakPeerInterface* MakePeer()
{
    LastPeer() = new FakeLegacyPeer;
    return LastPeer();
}

inline std::string TakeRPCJournal()
{
    return InvokeStaticString("NetworkRPCCalls", "Journal", "Take");
}

/// An argument array from a fixture helper of NetworkRPCCalls.Arguments.
inline MonoArray* Arguments(const char* helper, std::vector<void*> values = {})
{
    return reinterpret_cast<MonoArray*>(InvokeStatic("NetworkRPCCalls", "Arguments", helper, values));
}

/// The parameter bits of a sent RPC message.
inline BitStream SentParameters(const FakeLegacyPeer::Sent& sent)
{
    RPCFraming::Parsed parsed;
    const char* error = RPCFraming::Parse(sent.bytes.data(), (unsigned)sent.bytes.size(), parsed);
    EXPECT_EQ(nullptr, error);
    BitStream copy;
    copy.Write(static_cast<const BitStream*>(&parsed.parameters));
    return copy;
}

class NetworkRPCTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        TakeRPCJournal();
        NetworkManager::SetPeerFactory(MakePeer);
        m_Previous = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        manager = NewManager();
        peer = LastPeer();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    }
    void TearDown() override
    {
        ScriptComponentTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Previous);
        NetworkManager::SetPeerFactory(nullptr);
        TakeRPCJournal();
    }
    NetworkManager* NewManager() { return NewObject<NetworkManager>(NetworkManager::GetClassIDStatic()); }
    /// Makes other the manager in its slot (the peer another process would be).
    void Use(NetworkManager* other, FakeLegacyPeer* otherPeer)
    {
        manager = other;
        peer = otherPeer;
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    }

    void Frame() { manager->NetworkUpdate(); }
    /// A server with players 1 (kClientA) and 2 (kClientB).
    void StartServerWithTwoClients()
    {
        ASSERT_EQ(0, manager->InitializeServer(4, 25000, false));
        for (const SystemAddress& client : { kClientA, kClientB })
        {
            BitStream request;
            request.Write((unsigned char)131);
            request.Write((int32_t)1);
            peer->Push(request, client);
            Frame();
        }
        ASSERT_EQ(2, manager->GetConnectionCount());
        peer->sent.clear();
    }
    /// A client (player 5) of kServerAddress with view-id batches given.
    void ConnectAsClient(std::initializer_list<int32_t> batches = { 1 })
    {
        ASSERT_EQ(0, manager->Connect("10.0.0.10", 25000, 0, ""));
        peer->Push(std::vector<unsigned char>{ 14 }, kServerAddress);
        BitStream init = ClientInitMessage(5, batches);
        peer->Push(init, kServerAddress);
        Frame();
        ASSERT_TRUE(manager->IsClient());
        peer->sent.clear();
    }

    /// A game object with a network view of that allocated id and the scripts given.
    NetworkView& ViewWithScripts(const char* name, uint32_t id, std::initializer_list<const char*> scripts)
    {
        GameObject& go = NewGameObject(name);
        NetworkView* view = static_cast<NetworkView*>(AddComponentUnchecked(go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
        EXPECT_NE(nullptr, view);
        NetworkViewID viewID;
        viewID.SetAllocatedID(id);
        view->SetViewID(viewID);
        for (const char* script : scripts)
            Loaded(go, script, true, "NetworkRPCCalls");
        return *view;
    }

    /// Delivers an RPC message to the peer as if it came from sender, then runs the frame.
    void Arrive(const char* name, const BitStream& parameters, const SystemAddress& sender, RakNetTime timestamp = 2500)
    {
        // The manager's own RPCs keep their handlers; a script RPC gets the scripts' one.
        if (std::string(name).compare(0, 5, "__RPC") != 0)
            RegisterRPC(name);
        BitStream message;
        RPCFraming::Write(message, name, &parameters, &timestamp, 0, UNASSIGNED_SYSTEM_ADDRESS);
        peer->Push(message, sender);
        Frame();
    }
    std::vector<const FakeLegacyPeer::Sent*> SentRPCs(const char* name) const
    {
        std::vector<const FakeLegacyPeer::Sent*> found;
        for (const FakeLegacyPeer::Sent& s : peer->sent)
            if (s.isRPC && s.rpcName == name)
                found.push_back(&s);
        return found;
    }

    NetworkManager* manager = nullptr;
    FakeLegacyPeer* peer = nullptr;
    Object* m_Previous = nullptr;
};

/// The start of a framed call: the view id and the 3-bit mode.
inline BitStream CallHeader(uint32_t id, int mode)
{
    BitStream stream;
    NetworkViewID viewID;
    viewID.SetAllocatedID(id);
    viewID.Write(stream);
    const unsigned char bits = (unsigned char)mode;
    stream.WriteBits(&bits, 3, true);
    return stream;
}
} // namespace NetworkRPCTesting
