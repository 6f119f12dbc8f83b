// The networked objects of "Network", whose scene view ids both players load
// with the scene:
// - "Mover" with the script NetworkLegacyMover (which refers to the prefab
//   "Token") and a network view observing its transform (scene view id 1);
// - "Network Synced" with the script NetworkLegacyViews, a network view
//   observing its transform (scene view id 4) and one observing the script
//   (scene view id 2).
// Every view is reliable delta compressed. Each shows where the peers have it
// as a walker's figure of lit paint, standing on the ground 1 below the
// object: the mover's orange 1.2 to its left, the synced object's blue 1.2 to
// its right, so that the two, which the server moves alike, stand apart.

#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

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

/// The figure that shows go where it stands: a child of go at offset.
void AddMarkerFigure(SampleData::SceneWriter& scene, const char* name, Orvel::GameObject& go, const Vector3f& offset,
                     const ColorRGBAf& tint)
{
    Orvel::GameObject& marker = scene.AddGameObject(name, offset, &go);
    SampleLook::AddFigure(scene, name, marker, tint);
}
} // namespace

void WriteNetworkViewObjects(SampleData::SceneWriter& scene, Orvel::GameObject& token);
void WriteNetworkViewObjects(SampleData::SceneWriter& scene, Orvel::GameObject& token)
{
    Orvel::GameObject& mover = scene.AddGameObject("Mover");
    AddMarkerFigure(scene, "Mover Figure", mover, Vector3f(-1.2f, -1.0f, 0.0f), ColorRGBAf(1.0f, 0.5f, 0.1f, 1.0f));
    AddSceneNetworkView(scene, mover, mover.QueryComponentTransform(), 1);
    scene.SetScriptReferences(scene.AddScript(mover, "NetworkLegacyMover"), {&token});

    Orvel::GameObject& go = scene.AddGameObject("Network Synced");
    AddMarkerFigure(scene, "Network Synced Figure", go, Vector3f(1.2f, -1.0f, 0.0f), ColorRGBAf(0.2f, 0.4f, 0.95f, 1.0f));
    DizoDadurized& script = scene.AddScript(go, "NetworkLegacyViews");
    AddSceneNetworkView(scene, go, go.QueryComponentTransform(), 4);
    AddSceneNetworkView(scene, go, &script, 2);
}
