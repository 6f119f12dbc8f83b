// The networked objects of "Network", whose scene view ids both players load
// with the scene:
// - the cube "Mover" with the script NetworkLegacyMover (which refers to the
//   prefab "Token") and a network view observing its transform (scene view
//   id 1);
// - "Network Synced" with the script NetworkLegacyViews, a network view
//   observing its transform (scene view id 4) and one observing the script
//   (scene view id 2).
// Every view is reliable delta compressed.

#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
void AddSceneNetworkView(SampleData::SceneWriter& scene, Orvel::GameObject& go, Orvel::Component* observed, uint32_t sceneID)
{
    NetworkView& view = static_cast<NetworkView&>(scene.AddComponent(go, NetworkView::GetClassIDStatic()));
    view.SetStateSynchronization(NetworkView::kReliableDeltaCompressed);
    view.SetObserved(observed);
    NetworkViewID id;
    id.SetSceneID(sceneID);
    view.SetViewID(id);
}
}

void WriteNetworkViewObjects(SampleData::SceneWriter& scene, Orvel::GameObject& token);
void WriteNetworkViewObjects(SampleData::SceneWriter& scene, Orvel::GameObject& token)
{
    Orvel::GameObject& mover = scene.AddGameObject("Mover");
    scene.AddMeshRenderer(mover, scene.Cube(), scene.AddMaterial("Mover", scene.UnlitShader(), ColorRGBAf(1.0f, 0.5f, 0.1f, 1.0f)));
    AddSceneNetworkView(scene, mover, mover.QueryComponentTransform(), 1);
    scene.SetScriptReferences(scene.AddScript(mover, "NetworkLegacyMover"), {&token});

    Orvel::GameObject& go = scene.AddGameObject("Network Synced");
    DizoDadurized& script = scene.AddScript(go, "NetworkLegacyViews");
    AddSceneNetworkView(scene, go, go.QueryComponentTransform(), 4);
    AddSceneNetworkView(scene, go, &script, 2);
}
