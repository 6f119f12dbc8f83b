// "Network": a camera over a dark clear colour, the scene's driver
// (Scripts/Network/NetworkDriver.cs) and one game object per half of the
// scene, each with its half's script. The scene's pair case
// (player-network.sh) plays it in two players, a server and a client
// (ORVEL_SAMPLE_NET_ROLE), that talk over 127.0.0.1, and in a WebSocket
// player (role "ws") against a client of the case; played alone (the row's
// case, the tour) every half has nothing to do and the scene ends at once.

#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"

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
} // namespace

void WriteNetworkViewObjects(SampleData::SceneWriter& scene); // NetworkViewObjects.cpp

void WriteNetworkScene(SampleData::SceneWriter& scene)
{
    scene.AddCamera("Network Camera", Vector3f(0.0f, 0.0f, -10.0f), Quaternionf::identity(),
                    ColorRGBAf(0.1f, 0.15f, 0.2f, 1.0f));
    scene.AddScript(scene.AddGameObject("Network Driver"), "NetworkDriver");
    for (const char* half : kNetworkHalves)
        scene.AddScript(scene.AddGameObject(half), half);
    WriteNetworkViewObjects(scene);
}
