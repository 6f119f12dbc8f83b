// The networked object of "Network": a game object with the script
// NetworkLegacyViews, a network view observing its transform (scene view
// id 1) and one observing the script (scene view id 2), both reliable delta
// compressed. Both players load the same ids with the scene.

#include "Runtime/LegacyNetworking/NetworkView.h"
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

void WriteNetworkViewObjects(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& go = scene.AddGameObject("Network Synced");
    DizoDadurized& script = scene.AddScript(go, "NetworkLegacyViews");
    AddSceneNetworkView(scene, go, go.QueryComponentTransform(), 1);
    AddSceneNetworkView(scene, go, &script, 2);
}
