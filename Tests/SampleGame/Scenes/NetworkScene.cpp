// "Network": a camera over a lit grass field under a gradient sky, the scene's driver
// (Scripts/Network/NetworkDriver.cs) and one game object per half of the
// scene, each with its half's script. The scene's pair case
// (player-network.sh) plays it in two players, a server and a client
// (ORVEL_SAMPLE_NET_ROLE), that talk over 127.0.0.1, and in a WebSocket
// player (role "ws") against a client of the case; played alone (the row's
// case, the tour) every half has nothing to do and the scene ends at once.
// The legacy RPC half's object carries a network view (scene view id 3, no
// state synchronisation). The cube "Mover" (NetworkViewObjects.cpp) refers to
// the prefab "Token" of the scene's shared assets (a network view observing
// its transform and the script NetworkToken), which the network manager of
// "globalgamemanagers" maps as a network-instantiable prefab
// (AddNetworkScenePrefabs). The two networked objects stand on the field as
// figures (NetworkViewObjects.cpp); behind them the driver's status board, a
// glowing display in a housing of lit paint on two posts, holds a bar of its
// own colour for each half, which the driver raises once the half is done.
// The display and its bars glow (unlit) in their own colours.

#include <string>
#include <vector>

#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
// The halves' script classes, one game object each, in this order.
const char* const kNetworkHalves[] = {
    "NetworkQNET",
    "NetworkWebSocket",
    "NetworkLegacy",
    "NetworkLegacyServices",
    "NetworkMasterServer",
};
// The status panel: its base's place, the bars' spacing and full height, the
// panel's colour and each half's bar's; the ground the figures and the
// board's posts stand on.
const Vector3f kNetworkPanelPlace(0.0f, 1.6f, 2.9f);
const float kNetworkGround = -1.0f;
const float kNetworkBarStep = 1.5f;
const float kNetworkBarHeight = 2.0f;
const ColorRGBAf kNetworkPanelColor(0.2f, 0.22f, 0.26f, 1.0f);
const ColorRGBAf kNetworkBarColors[] = {ColorRGBAf(0.3f, 0.85f, 0.35f, 1.0f), ColorRGBAf(0.25f, 0.6f, 1.0f, 1.0f),
                                        ColorRGBAf(1.0f, 0.85f, 0.2f, 1.0f), ColorRGBAf(0.9f, 0.35f, 0.85f, 1.0f),
                                        ColorRGBAf(0.95f, 0.35f, 0.25f, 1.0f)};

// The network-instantiable prefab and the scene that keeps it in its shared assets.
Orvel::GameObject* g_NetworkTokenPrefab = nullptr;
int g_NetworkTokenBuildIndex = -1;
const OrvelGUID kNetworkTokenGUID(0x6e657477u, 0x6f726b21u, 0x746f6b65u, 0x6e000001u);

/// "Token": a network view observing its transform (reliable delta compressed) and the script NetworkToken, stored active.
Orvel::GameObject& AddNetworkTokenPrefab(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& prefab = *static_cast<Orvel::GameObject*>(SampleData::Make(ClassTraits_GameObject::kClassID));
    prefab.SetName("Token");
    AddComponentUnchecked(prefab, ClassTraits_Transform::kClassID, nullptr, nullptr);
    NetworkView& view = *static_cast<NetworkView*>(AddComponentUnchecked(prefab, ClassTraits_NetworkView::kClassID, nullptr, nullptr));
    view.SetStateSynchronization(NetworkView::kReliableDeltaCompressed);
    view.SetObserved(prefab.QueryComponentTransform());
    scene.AddScript(prefab, "NetworkToken");
    prefab.Activate();
    scene.AddAsset(prefab);
    for (int c = 0; c < prefab.GetComponentCount(); ++c)
        scene.AddAsset(prefab.GetComponentAtIndex(c));
    return prefab;
}
} // namespace

void AddNetworkScenePrefabs(Object& manager, SampleData::DataFile& managers, SampleData::FileWriterPersistentManager& persistent);
void AddNetworkScenePrefabs(Object& manager, SampleData::DataFile& managers, SampleData::FileWriterPersistentManager& persistent)
{
    NetworkManager* network = dynamic_cast<NetworkManager*>(&manager);
    if (network == nullptr || g_NetworkTokenPrefab == nullptr)
        return;
    // The scene's shared assets become the managers' third external, after
    // "globalgamemanagers.assets" and "resources.assets".
    managers.AddExternal("sharedassets" + std::to_string(g_NetworkTokenBuildIndex) + ".assets");
    persistent.fileIndices[g_NetworkTokenPrefab->GetInstanceID()] = 3;
    NetworkManager::AssetToPrefab prefabs;
    prefabs[kNetworkTokenGUID] = PPtr<Orvel::GameObject>(g_NetworkTokenPrefab);
    network->SetAssetToPrefab(prefabs);
}

void WriteNetworkViewObjects(SampleData::SceneWriter& scene, Orvel::GameObject& token); // NetworkViewObjects.cpp

void WriteNetworkScene(SampleData::SceneWriter& scene)
{
    // Above and behind the figures, looking down over them at the board.
    const Vector3f eye(0.0f, 3.0f, -9.0f);
    Camera& camera = scene.AddCamera("Network Camera", eye, SampleLook::LookAt(eye, Vector3f(0.0f, 1.0f, 1.0f)), ColorRGBAf());
    camera.SetFar(300.0f);
    SampleLook::AddSky(scene, camera);
    SampleLook::AddSun(scene, "Network Sun", 30.0f, 50.0f);
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    SampleLook::AddProp(scene, "Network Field", SampleLook::Field(scene, 200.0f, 2.0f, 16),
                        SampleLook::Lit(scene, "Network Grass", SampleLook::Texture(scene, SampleLook::kGrass), white),
                        Vector3f(0.0f, kNetworkGround, 0.0f));
    // The board's housing behind the display, on its posts.
    Orvel::Material* housing = SampleLook::Painted(scene, "Network Board", ColorRGBAf(0.3f, 0.32f, 0.36f, 1.0f));
    SampleLook::AddProp(scene, "Network Board", SampleLook::Box(scene), housing, Vector3f(0.0f, 2.6f, 3.4f),
                        Vector3f(8.6f, 3.2f, 0.4f));
    for (float x : {-3.6f, 3.6f})
        SampleLook::AddProp(scene, x < 0.0f ? "Network Board Left Post" : "Network Board Right Post",
                            SampleLook::Column(scene), housing, Vector3f(x, kNetworkGround, 3.4f),
                            Vector3f(0.25f, 2.0f, 0.25f));
    DizoDadurized& driver = scene.AddScript(scene.AddGameObject("Network Driver"), "NetworkDriver");
    std::vector<Object*> halves, bars;
    for (const char* half : kNetworkHalves)
        halves.push_back(&scene.AddScript(scene.AddGameObject(half), half));
    Orvel::GameObject& panel = scene.AddGameObject("Network Panel", kNetworkPanelPlace);
    Orvel::GameObject& back = scene.AddGameObject("Network Panel Back", Vector3f(0.0f, 1.0f, 0.3f), &panel);
    back.QueryComponentTransform()->SetLocalScale(Vector3f(8.0f, 2.6f, 0.1f));
    scene.AddMeshRenderer(back, scene.Cube(), SampleLook::Unlit(scene, "Network Panel", nullptr, kNetworkPanelColor));
    for (size_t i = 0; i < halves.size(); ++i)
    {
        const std::string name = std::string(kNetworkHalves[i]) + " Bar";
        const float x = ((float)i - 2.0f) * kNetworkBarStep;
        Orvel::GameObject& bar = scene.AddGameObject(name.c_str(), Vector3f(x, 0.05f, 0.0f), &panel);
        bar.QueryComponentTransform()->SetLocalScale(Vector3f(1.0f, 0.1f, 0.2f));
        scene.AddMeshRenderer(bar, scene.Cube(), SampleLook::Unlit(scene, name.c_str(), nullptr, kNetworkBarColors[i]));
        bars.push_back(bar.QueryComponentTransform());
    }
    scene.SetScriptFields(driver, SampleData::ScriptFields()
                                      .References("halves", "NetworkHalf", halves)
                                      .References("bars", "Transform", bars)
                                      .Float("barHeight", kNetworkBarHeight));

    Orvel::GameObject& token = AddNetworkTokenPrefab(scene);
    g_NetworkTokenPrefab = &token;
    g_NetworkTokenBuildIndex = scene.GetBuildIndex();
    Orvel::GameObject& rpc = scene.AddGameObject("NetworkLegacyRPC");
    NetworkView& view = static_cast<NetworkView&>(scene.AddComponent(rpc, ClassTraits_NetworkView::kClassID));
    view.SetStateSynchronization(NetworkView::kNoStateSynch);
    NetworkViewID id;
    id.SetSceneID(3);
    view.SetViewID(id);
    scene.AddScript(rpc, "NetworkLegacyRPC");
    WriteNetworkViewObjects(scene, token);
}
