// The state pass of the network manager's frame: 1000 synchronised views
// observing transforms that moved beyond their thresholds, on a server with
// 8 players whose peer records the sends (no socket), in delta mode and in
// full mode; each against a hand-written loop that writes the same 1000
// messages (the same header and value bits through a BitStream) and hands
// them to the same peer. The pass is the manager's own loop over its
// synchronised views (SendToAllButOwner on each), without the frame's clock.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

namespace
{
const int kSyncViews = 1000;
const int kSyncPlayers = 8;

FakeLegacyPeer* g_BenchPeer = nullptr;
RakPeerInterface* MakeBenchPeer()
{
    g_BenchPeer = new FakeLegacyPeer;
    return g_BenchPeer;
}

/// A server with its players and views of one mode, every player greeted.
struct SyncWorld
{
    NetworkManager* manager = nullptr;
    std::vector<NetworkView*> views;
    std::vector<Transform*> transforms;
    std::vector<SystemAddress> players;
    float x = 0.0f;

    explicit SyncWorld(int mode)
    {
        EnsureGameObjectModel();
        NetworkManager::SetPeerFactory(MakeBenchPeer);
        manager = static_cast<NetworkManager*>(Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        NetworkManager::SetPeerFactory(nullptr);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        manager->InitializeServer(kSyncPlayers, 25000, false);
        for (int i = 0; i < kSyncPlayers; ++i)
        {
            players.push_back(SystemAddress(0x0B00000Au + (uint32_t)i * 0x01000000u, (unsigned short)(30001 + i)));
            BitStream request;
            request.Write((unsigned char)131);
            request.Write((int32_t)1);
            g_BenchPeer->Push(request, players.back());
        }
        manager->NetworkUpdate();
        for (int i = 0; i < kSyncViews; ++i)
        {
            Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
                Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            go->Reset();
            AddComponentUnchecked(*go, ClassTraits_Transform::kClassID, nullptr, nullptr);
            go->AwakeFromLoad(kDefaultAwakeFromLoad);
            go->Activate();
            NetworkView& view = *static_cast<NetworkView*>(AddComponentUnchecked(*go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
            view.SetStateSynchronization(mode);
            view.SetObserved(go->QueryComponentTransform());
            NetworkViewID id;
            id.SetSceneID((uint32_t)(i + 1)); // the server owns scene ids: every player receives them
            view.SetViewID(id);
            manager->AddNetworkView(view.m_Node);
            views.push_back(&view);
            transforms.push_back(go->QueryComponentTransform());
        }
        Pass();
        g_BenchPeer->sent.clear();
    }

    /// Every transform one step further along x.
    void Move()
    {
        x += 0.01f;
        for (Transform* t : transforms)
            t->SetLocalTRS(Vector3f(x, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    }
    void Pass()
    {
        for (NetworkView* view : views)
            view->SendToAllButOwner();
    }
};

SyncWorld& World(int mode)
{
    static SyncWorld* worlds[3] = {};
    if (worlds[mode] == nullptr)
        worlds[mode] = new SyncWorld(mode);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, worlds[mode]->manager);
    g_BenchPeer = static_cast<FakeLegacyPeer*>(worlds[mode]->manager->GetPeer());
    return *worlds[mode];
}

void BM_StatePassOfViews(benchmark::State& state)
{
    const int mode = (int)state.range(0);
    SyncWorld& world = World(mode);
    size_t messages = 0;
    for (auto _ : state)
    {
        world.Move();
        world.Pass();
        messages = g_BenchPeer->sent.size();
        g_BenchPeer->sent.clear();
    }
    state.SetItemsProcessed(state.iterations() * kSyncViews);
    state.counters["messages"] = (double)messages;
}
BENCHMARK(BM_StatePassOfViews)->Arg(NetworkView::kReliableDeltaCompressed)->Arg(NetworkView::kUnreliableBruteForce)->Unit(benchmark::kMillisecond);

/// The same messages written by hand: the header, then in delta mode the ten
/// change bits with x's value, in full mode the ten values.
void BM_StatePassHandWritten(benchmark::State& state)
{
    const int mode = (int)state.range(0);
    SyncWorld& world = World(mode);
    BitStream stream;
    size_t messages = 0;
    const PacketReliability reliability = mode == NetworkView::kReliableDeltaCompressed ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED;
    for (auto _ : state)
    {
        world.Move();
        for (size_t i = 0; i < world.views.size(); ++i)
        {
            const Vector3f position = world.transforms[i]->GetLocalPosition();
            stream.Reset();
            stream.Write((unsigned char)27);
            stream.Write((uint64_t)world.manager->GetTimestamp());
            stream.Write((unsigned char)127);
            world.views[i]->GetViewID().Write(stream);
            if (mode == NetworkView::kReliableDeltaCompressed)
            {
                stream.Write1();
                stream.Write(position.x);
                for (int value = 1; value < 10; ++value)
                    stream.Write0();
            }
            else
            {
                const float values[10] = { position.x, position.y, position.z, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f };
                for (float v : values)
                    stream.Write(v);
            }
            for (const SystemAddress& player : world.players)
                g_BenchPeer->Send(&stream, HIGH_PRIORITY, reliability, 0, player, false);
        }
        messages = g_BenchPeer->sent.size();
        g_BenchPeer->sent.clear();
    }
    state.SetItemsProcessed(state.iterations() * kSyncViews);
    state.counters["messages"] = (double)messages;
}
BENCHMARK(BM_StatePassHandWritten)->Arg(NetworkView::kReliableDeltaCompressed)->Arg(NetworkView::kUnreliableBruteForce)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
