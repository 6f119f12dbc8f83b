// Fuzz entry of a received state update on a server, from its one player.
// The first byte picks the observed component (bits 0-1: transform, rigid
// body through a recording physics module, animation of three states through
// a recording provider), the mode (bit 2: delta, else full), the message
// (bit 3: initial state 128, else update 127) and whether a valid initial
// state arrived first (bit 4); the rest is the state after the header, which
// the entry writes (timestamp, message, the view's id) so that every input
// reaches the view and its serializer through the manager's dispatch.
// Properties: nothing reads outside the message; in delta mode a view that
// took the message holds a record of its component's full size; full mode
// keeps no record.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
FakeLegacyPeer* g_StateFuzzPeer = nullptr;
RakPeerInterface* MakeStateFuzzPeer()
{
    g_StateFuzzPeer = new FakeLegacyPeer;
    return g_StateFuzzPeer;
}
const SystemAddress kStateFuzzPlayer(0x0B00000A, 30001);

class StateFuzzPhysics : public IPhysics
{
public:
    void GetRigidBodyState(const Rigidbody&, RigidBodyState* out) override { *out = state; }
    void SetRigidBodyState(Rigidbody&, const RigidBodyState& in) override { state = in; }
    RigidBodyState state{ Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(0.5f, 0.0f, 0.0f),
                          Vector3f(0.0f, 0.0f, 0.25f) };
};

class StateFuzzAnimation : public IAnimationStateNetworkProvider
{
public:
    int GetNetworkAnimationStateCount(Animation&) override { return 3; }
    void GetNetworkAnimationState(Animation&, AnimationStateForNetwork* out, int count) override
    {
        std::memcpy(out, states, sizeof(AnimationStateForNetwork) * (size_t)count);
    }
    void SetNetworkAnimationState(Animation&, const AnimationStateForNetwork* in, int count) override
    {
        std::memcpy(states, in, sizeof(AnimationStateForNetwork) * (size_t)count);
    }
    AnimationStateForNetwork states[3] = { { true, 1.0f, 0.5f }, { false, 0.0f, 0.0f }, { true, 0.25f, 2.0f } };
};

/// The observed components, the manager (a server with one player) and the modules.
struct StateFuzzWorld
{
    NetworkManager* manager = nullptr;
    Orvel::Component* observed[3] = {};
    StateFuzzPhysics physics;
    StateFuzzAnimation animation;
    /// The modules' own interfaces, replaced by the recording ones above: kept here, not leaked.
    IPhysics* replacedPhysics = nullptr;
    IAnimationStateNetworkProvider* replacedAnimation = nullptr;
};

StateFuzzWorld& FuzzWorld()
{
    static StateFuzzWorld* world = nullptr;
    if (world != nullptr)
        return *world;
    FuzzEntrySupport::InitializeFuzzEntry();
    EnsureGameObjectModel();
    world = new StateFuzzWorld;
    NetworkManager::SetPeerFactory(MakeStateFuzzPeer);
    world->manager = static_cast<NetworkManager*>(Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    NetworkManager::SetPeerFactory(nullptr);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, world->manager);
    world->replacedPhysics = GetIPhysics();
    world->replacedAnimation = GetIAnimationStateNetworkProvider();
    SetIPhysics(&world->physics);
    SetIAnimationStateNetworkProvider(&world->animation);
    world->manager->InitializeServer(4, 25000, false);
    g_StateFuzzPeer->Push(std::vector<unsigned char>{ 131, 0, 0, 0, 1 }, kStateFuzzPlayer);
    world->manager->NetworkUpdate();
    g_StateFuzzPeer->sent.clear();

    Orvel::GameObject* go = static_cast<Orvel::GameObject*>(Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName("Fuzzed");
    AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, nullptr, nullptr);
    go->AwakeFromLoad(kDefaultAwakeFromLoad);
    go->Activate();
    world->observed[0] = go->QueryComponentTransform();
    world->observed[1] = static_cast<Orvel::Component*>(Object::Produce(54, 0, kMemBaseObject, kCreateObjectDefault));
    world->observed[2] = static_cast<Orvel::Component*>(Object::Produce(111, 0, kMemBaseObject, kCreateObjectDefault));
    return *world;
}

/// The record size of each observed kind: ten floats, thirteen floats, three (bool, float, float).
const size_t kStateFuzzRecordSizes[3] = { 40, 52, 27 };

NetworkView& NewFuzzView(Orvel::Component* observed, int mode)
{
    NetworkView& view = *static_cast<NetworkView*>(Object::Produce(NetworkView::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    view.SetStateSynchronization(mode);
    view.SetObserved(observed);
    NetworkViewID id;
    id.SetAllocatedID(5);
    view.SetViewID(id);
    return view;
}

/// A state message from the player: the header, then the state bytes.
std::vector<unsigned char> StateFuzzMessage(int type, const unsigned char* state, size_t size)
{
    BitStream s;
    s.Write((unsigned char)27);
    s.Write((uint64_t)1000);
    s.Write((unsigned char)type);
    NetworkViewID id;
    id.SetAllocatedID(5);
    id.Write(s);
    std::vector<unsigned char> bytes(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
    bytes.insert(bytes.end(), state, state + size);
    return bytes;
}

/// The state bits a sender's view of the same kind writes, after its header.
std::vector<unsigned char> StateFuzzSenderState(Orvel::Component* observed, int mode)
{
    NetworkView& sender = NewFuzzView(observed, mode);
    BitStream stream;
    std::vector<uint8_t> record;
    int previousSize = 0;
    sender.Pack(stream, mode == 1 ? &record : nullptr, nullptr, previousSize, 128);
    DestroySingleObject(&sender);
    // The header is 12 bytes: 27, the 64-bit time, the message, a 16-bit id.
    const size_t header = 12;
    const size_t used = stream.GetNumberOfBytesUsed();
    return std::vector<unsigned char>(stream.GetData() + (used > header ? header : used), stream.GetData() + used);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StateFuzzWorld& world = FuzzWorld();
    if (size < 1)
        return 0;
    const int kind = (data[0] & 3) == 3 ? 0 : (data[0] & 3);
    const int mode = (data[0] & 4) != 0 ? 1 : 2;
    const int type = (data[0] & 8) != 0 ? 128 : 127;
    const bool initialFirst = (data[0] & 16) != 0;
    NetworkView& view = NewFuzzView(world.observed[kind], mode);
    world.manager->AddNetworkView(view.m_Node);
    world.manager->AddAllNetworkView(view.m_AllNode);
    if (initialFirst)
    {
        const std::vector<unsigned char> state = StateFuzzSenderState(world.observed[kind], mode);
        g_StateFuzzPeer->Push(StateFuzzMessage(128, state.data(), state.size()), kStateFuzzPlayer);
    }
    g_StateFuzzPeer->Push(StateFuzzMessage(type, data + 1, size - 1), kStateFuzzPlayer);
    world.manager->NetworkUpdate();
    const bool took = view.HasReceivedInitialState();
    if (mode == 2 && !view.GetLastUnpackState().empty())
        std::abort();
    if (mode == 1 && took && view.GetLastUnpackState().size() != kStateFuzzRecordSizes[kind])
        std::abort();
    if (mode == 1 && !took && !view.GetLastUnpackState().empty())
        std::abort();
    g_StateFuzzPeer->sent.clear();
    DestroySingleObject(&view);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    StateFuzzWorld& world = FuzzWorld();
    int index = 0;
    for (int kind = 0; kind < 3; ++kind)
    {
        for (int mode : { 1, 2 })
        {
            const std::vector<unsigned char> state = StateFuzzSenderState(world.observed[kind], mode);
            std::vector<unsigned char> bytes(1, (unsigned char)(kind | (mode == 1 ? 4 : 0) | 8));
            bytes.insert(bytes.end(), state.begin(), state.end());
            FuzzEntrySupport::WriteSeed(folder, "state-" + std::to_string(index++), bytes.data(), bytes.size());
        }
    }
    // A delta update after a valid initial state: the transform moved on x only.
    std::vector<unsigned char> moved = { (unsigned char)(4 | 16), 0x80 };
    FuzzEntrySupport::WriteSeed(folder, "state-" + std::to_string(index++), moved.data(), moved.size());
}
