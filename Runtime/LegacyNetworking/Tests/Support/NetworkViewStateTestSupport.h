/*
 * Runs a real NetworkManager over a fake peer, so that a test can push messages in, update the
 * manager and read what it sent. SetUp installs the factory, creates the manager and puts it in
 * the manager context; TearDown puts back what SetUp found. A test then joins players, makes views
 * with NewView, and passes what TakeStateMessages returns through To and Deliver to a receiving
 * view. The fixture does not install the two recording providers: a test sets them itself, and
 * TearDown restores the earlier ones.
 */
#pragma once

// The fixture of the network view state tests: a server network manager over a
// fake peer that joins players by address, views observing a component, and
// the physics and animation providers a test installs to record the states
// that travel.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/NetworkViewSerializers.h"
#include "Runtime/LegacyNetworking/Tests/Support/StateMessageTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/LegacyNetworking/Tests/ClientInitMessage.h"

namespace
{
// The factory takes no argument that leads back to the fixture, so it leaves the peer it made here
// for SetUp to pick up. A later call replaces the pointer.
FakeLegacyPeer* g_StatePeer = nullptr;
inline RakPeerInterface* MakeStatePeer()
{
    g_StatePeer = new FakeLegacyPeer;
    return g_StatePeer;
}

const SystemAddress kPlayerA(0x0B00000A, 30001);
const SystemAddress kPlayerB(0x0C00000A, 30002);
const SystemAddress kPlayerC(0x0D00000A, 30003);

/// A physics module that keeps one body's state.
class RecordingPhysics : public IPhysics
{
public:
    // One state stands for every body: what SetRigidBodyState stored last is what the next read
    // returns, whichever body is asked about.
    void GetRigidBodyState(const Rigidbody&, RigidBodyState* out) override { *out = state; }
    void SetRigidBodyState(Rigidbody&, const RigidBodyState& in) override
    {
        state = in;
        ++applied;
    }
    RigidBodyState state{ Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, 0.0f),
                          Vector3f(0.0f, 0.0f, 0.0f) };
    int applied = 0;
};

/// An animation provider with a fixed list of states.
class RecordingAnimationStates : public IAnimationStateNetworkProvider
{
public:
    int GetNetworkAnimationStateCount(Animation&) override { return (int)states.size(); }
    void GetNetworkAnimationState(Animation&, AnimationStateForNetwork* out, int count) override
    {
        // Copies without a bound of its own, so count must not exceed states.size(), the number
        // GetNetworkAnimationStateCount reports.
        std::memcpy(out, states.data(), sizeof(AnimationStateForNetwork) * (size_t)count);
    }
    void SetNetworkAnimationState(Animation&, const AnimationStateForNetwork* in, int count) override
    {
        // Replaces the list instead of merging into it: with three states held and two applied,
        // the next reported count is 2.
        states.assign(in, in + count);
        ++applied;
    }
    std::vector<AnimationStateForNetwork> states;
    int applied = 0;
};

using statemessages::Deliver;
using statemessages::StateMessage;
using statemessages::To;

class NetworkViewStateTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Must come before the manager is created: g_StatePeer is read right after NewObject, and
        // with no factory call by then it would be null or a previous test's peer.
        NetworkManager::SetPeerFactory(MakeStatePeer);
        manager = NewObject<NetworkManager>(NetworkManager::GetClassIDStatic());
        peer = g_StatePeer;
        m_PreviousManager = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        m_PreviousPhysics = GetIPhysics();
        m_PreviousAnimation = GetIAnimationStateNetworkProvider();
        // Last on purpose: a fatal failure here still leads to TearDown, which by now has all the
        // previous pointers it restores.
        ASSERT_EQ(0, manager->InitializeServer(8, 25000, false));
    }
    void TearDown() override
    {
        SetIPhysics(m_PreviousPhysics);
        SetIAnimationStateNetworkProvider(m_PreviousAnimation);
        // Runs while the context still holds this test's manager, so teardown code that looks the
        // manager up finds this one and not the previous one.
        GameObjectTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_PreviousManager);
        NetworkManager::SetPeerFactory(nullptr);
    }

    // Queues a join request as if it came from address and updates the manager once to handle it.
    // PlayerIndex and InitIndex dereference the player's entry, so they need this call for the
    // same address first.
    void Join(const SystemAddress& address)
    {
        BitStream request;
        request.Write((unsigned char)131);
        request.Write((int32_t)1);
        peer->Push(request, address);
        manager->NetworkUpdate();
    }
    int PlayerIndex(const SystemAddress& address) { return manager->GetPlayerEntry(address)->playerIndex; }
    unsigned InitIndex(const SystemAddress& address) { return (unsigned)manager->GetPlayerEntry(address)->initIndex; }

    /// A view with an allocated id, observing component (its game object's
    /// transform when null), in the manager's lists.
    NetworkView& NewView(int mode, Orvel::Component* observed = nullptr, uint32_t id = 7)
    {
        Orvel::GameObject& go = NewGameObject("Networked");
        NetworkView& view = *static_cast<NetworkView*>(AddComponentUnchecked(go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
        view.SetStateSynchronization(mode);
        view.SetObserved(observed != nullptr ? observed : go.QueryComponentTransform());
        NetworkViewID viewID;
        // The default id is 7 for every call, so a test with several views that must be told apart
        // has to pass different ids.
        viewID.SetAllocatedID(id);
        view.SetViewID(viewID);
        manager->AddAllNetworkView(view.m_AllNode);
        manager->AddNetworkView(view.m_Node);
        return view;
    }
    static Transform& TransformOf(NetworkView& view) { return *view.GetGameObject().QueryComponentTransform(); }
    static void Place(NetworkView& view, const Vector3f& position)
    {
        // Writes the whole local transform, so a rotation or scale set earlier goes back to
        // identity and one.
        TransformOf(view).SetLocalTRS(position, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    }

    /// The state messages sent since the last call, headers read.
    std::vector<StateMessage> TakeStateMessages() { return statemessages::Take(*peer); }

    NetworkManager* manager = nullptr;
    FakeLegacyPeer* peer = nullptr;

private:
    Object* m_PreviousManager = nullptr;
    IPhysics* m_PreviousPhysics = nullptr;
    IAnimationStateNetworkProvider* m_PreviousAnimation = nullptr;
};
}
