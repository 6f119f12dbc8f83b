/*
 * Creates and destroys objects on all peers through two remote calls. The sending side allocates
 * the view ids, packs them with the prefab's asset GUID and placement into one message, sends it,
 * and then reads the same message back to build its own copy. Sender and receiver thus share one
 * path, NetworkInstantiateImpl, and both hand out ids in the walking order of
 * GetSetNetworkViewIDs. Destruction names an object by a view id, and a server passes received
 * calls of both kinds on to other peers.
 */
#include "Runtime/LegacyNetworking/NetworkInstantiate.h"

#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/LegacyNetworking/BitstreamPacker.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/NetworkViewID.h"
#include "Runtime/LegacyNetworking/NetworkViewRPC.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Shares one byte with real component indices, so those have to stay below 255.
const unsigned char kInstantiateWholeGameObject = 255;
// The script cache's slot of "OnNetworkInstantiate".
const int kOnNetworkInstantiateSlot = 17;
// Id arrays of up to this many ids live on the stack (count x 12 + 15 <= 1999 bytes).
const int kStackViewIDCount = (1999 - 15) / 12;

/// An id array on the stack when it is small, else on the heap.
class InstantiateViewIDs
{
public:
    explicit InstantiateViewIDs(int count)
    {
        // The limit works out as (1999 - 15) / 12 = 165: 165 ids use the stack array, 166 go to
        // the heap.
        if (count > kStackViewIDCount)
        {
            m_Heap.resize((size_t)count);
            m_Data = m_Heap.data();
        }
        else
        {
            m_Data = m_Stack;
        }
    }
    NetworkViewID* Data() { return m_Data; }

private:
    NetworkViewID m_Stack[kStackViewIDCount];
    std::vector<NetworkViewID> m_Heap;
    // Points into this object or its vector, so a copied object would refer to the storage of the
    // one it was copied from.
    NetworkViewID* m_Data;
};

// Copies the call's payload into a stream with a read position of its own, which callers can
// rewind and send on. A missing or empty payload gives an empty stream, and the first read from it
// fails.
BitStream InstantiateParametersOf(RPCParameters& parameters)
{
    BitStream stream;
    // The length is in bits, and false tells RakNet that the data is laid out as in a bit stream,
    // which matters when the last byte is only partly used.
    if (parameters.input != nullptr && parameters.numberOfBitsOfData != 0)
        stream.WriteBits(parameters.input, parameters.numberOfBitsOfData, false);
    return stream;
}

// Takes down the whole game object the view sits on, not just the view. A view without a game
// object is left alone.
void DestroyViewGameObject(NetworkView& view)
{
    if (Orvel::GameObject* gameObject = view.GetGameObjectPtr())
        Scripting::DestroyObjectFromScripting(PPtr<Object>(gameObject), 0.0f);
}
} // namespace

// Walks depth first: an object's own views in component order, then its children. With `set` false
// it adds to `count` and does not touch `ids`, which may be null. With `set` true it hands out ids
// and counts down, so 0 at the end means an exact match. Three views with 2 ids end at -1, with 5
// ids at 2.
void GetSetNetworkViewIDs(Transform& transform, NetworkViewID*& ids, int& count, bool set)
{
    Orvel::GameObject& gameObject = transform.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassTraits_NetworkView::kClassID)
            continue;
        if (!set)
        {
            ++count;
            continue;
        }
        if (count < 1)
        {
            // The mark survives the rest of the walk: each further view finds a count below 1 and
            // sets it to -1 again.
            count = -1;
            return;
        }
        static_cast<NetworkView&>(gameObject.GetComponentAtIndex(i)).SetViewID(*ids);
        ++ids;
        --count;
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        GetSetNetworkViewIDs(transform.GetChild(i), ids, count, set);
}

// Calls OnNetworkInstantiate on the scripts of an object and then of its children. It runs after
// the clone has been awakened, with the sender and time of the message that created it.
void RecursiveOnNetworkInstantiate(Transform& transform, uint64_t timestamp, const SystemAddress& sender)
{
    Orvel::GameObject& gameObject = transform.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassTraits_DizoDadurized::kClassID)
            continue;
        DizoDadurized& script = static_cast<DizoDadurized&>(gameObject.GetComponentAtIndex(i));
        // A component whose script is missing has no instance to call; it is reported, and the
        // remaining components still get their call.
        if (script.GetInstance() == nullptr)
        {
            if (NetworkManager* manager = GetNetworkManagerPtr())
                manager->NetworkError(&gameObject, "Network instantiated object, %s, has a missing script component attached",
                                      gameObject.GetName());
            continue;
        }
        const ScriptingMethodMono& method = script.GetMethod(kOnNetworkInstantiateSlot);
        if (method.IsNull())
            continue;
        // The callback has no arguments from the network, so it is given an empty stream.
        BitStream none;
        UnpackAndInvokeRPCMethod(script, method, none, sender, NetworkViewID(), timestamp, &script);
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        RecursiveOnNetworkInstantiate(transform.GetChild(i), timestamp, sender);
}

// Accepts a game object or one of its components. All checks come before the first view id is
// allocated, so a refused call uses up no ids and sends nothing.
Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, uint32_t group)
{
    if (m_PeerType == kDisconnected)
    {
        NetworkError(nullptr, "Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    Orvel::GameObject* gameObject = dynamic_cast<Orvel::GameObject*>(&prefab);
    Orvel::Component* component = nullptr;
    if (gameObject == nullptr)
    {
        component = dynamic_cast<Orvel::Component*>(&prefab);
        gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    }
    if (gameObject == nullptr)
    {
        NetworkError(nullptr, "The prefab '%s' reference must be a component or game object.", prefab.GetName());
        return nullptr;
    }
    // Only prefabs listed in the table can be named by a GUID that other peers understand; an
    // object from the scene is not found and is refused.
    PrefabToAsset::const_iterator asset = m_PrefabToAsset.find(gameObject->GetInstanceID());
    if (asset == m_PrefabToAsset.end())
    {
        NetworkError(nullptr, "The object %s must be a prefab in the project view.", prefab.GetName());
        return nullptr;
    }
    unsigned char componentIndex = kInstantiateWholeGameObject;
    // The receiver finds the same component by its position in the prefab, so the order of
    // components must agree on both sides.
    if (component != nullptr)
        componentIndex = (unsigned char)gameObject->GetComponentIndex(component);

    Transform* root = gameObject->QueryComponentTransform();
    // Counting starts from 0, because the walk only adds to the value.
    int count = 0;
    NetworkViewID* counting = nullptr;
    if (root != nullptr)
        GetSetNetworkViewIDs(*root, counting, count, false);
    InstantiateViewIDs ids(count);
    // Allocated once, by the sender, so that the matching views have the same ids on each peer.
    for (int i = 0; i < count; ++i)
        ids.Data()[i] = AllocateViewID();

    // The order is group, GUID words, component index, position, rotation, id count, ids.
    // NetworkInstantiateImpl reads the same order and ReceiveNetworkInstantiate relies on the
    // group being first, so a change here has to be made there too.
    BitStream parameters;
    BitstreamPacker packer(parameters, false);
    // Serialize takes a reference because it both reads and writes, hence the local copies of the
    // parameters.
    unsigned int groupBits = group;
    packer.Serialize(groupBits);
    OrvelGUID guid = asset->second;
    for (uint32_t& word : guid.data)
    {
        unsigned int bits = word;
        packer.Serialize(bits);
    }
    packer.Serialize(componentIndex);
    Vector3f where = position;
    Quaternionf how = rotation;
    packer.Serialize(where);
    packer.Serialize(how);
    unsigned int countBits = (unsigned int)count;
    packer.Serialize(countBits);
    for (int i = 0; i < count; ++i)
        packer.Serialize(ids.Data()[i]);

    PerformRPC("__RPCNetworkInstantiate", 6, parameters, count > 0 ? ids.Data()[0] : NetworkViewID(), group);
    // The local copy is built from the message just sent, read from its start.
    parameters.ResetReadPointer();
    return NetworkInstantiateImpl(parameters, GetPlayerAddress(), RakNet::GetTime());
}

// Builds the clone described by a message, whether it came from this peer or from another. Returns
// null when the message, the asset or the component index is refused, before anything is cloned.
Object* NetworkManager::NetworkInstantiateImpl(BitStream& parameters, const SystemAddress& sender, RakNetTime timestamp)
{
    BitstreamPacker packer(parameters, true);
    unsigned int group = 0;
    packer.Serialize(group);
    OrvelGUID guid;
    for (uint32_t& word : guid.data)
    {
        unsigned int bits = 0;
        packer.Serialize(bits);
        word = bits;
    }
    unsigned char componentIndex = 0;
    packer.Serialize(componentIndex);
    Vector3f position(0.0f, 0.0f, 0.0f);
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    packer.Serialize(position);
    packer.Serialize(rotation);
    unsigned int countBits = 0;
    // With 160 unread bits left, a count of 160 / 16 = 10 passes and 11 is refused.
    packer.Serialize(countBits);
    // Every id takes at least 16 bits: a count the message cannot hold is
    // refused before any id array is made.
    if (!packer.HasReadOK() || countBits > parameters.GetNumberOfUnreadBits() / 16)
    {
        NetworkError(nullptr, "Network.Instantiate from %s refused: the parameters didn't match the instantiation's declaration",
                     sender.ToString(true).c_str());
        return nullptr;
    }
    const int count = (int)countBits;
    InstantiateViewIDs ids(count);
    for (int i = 0; i < count; ++i)
        packer.Serialize(ids.Data()[i]);
    // A second check is needed because an id may take more than 16 bits: a count can pass the
    // first test and the ids still run out.
    if (!packer.HasReadOK())
    {
        NetworkError(nullptr, "Network.Instantiate from %s refused: the parameters didn't match the instantiation's declaration",
                     sender.ToString(true).c_str());
        return nullptr;
    }

    AssetToPrefab::const_iterator entry = m_AssetToPrefab.find(guid);
    if (entry == m_AssetToPrefab.end())
    {
        NetworkError(nullptr, "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    // An instance id of 0 means that the table entry refers to no object.
    Orvel::GameObject* prefab = entry->second.GetInstanceID() != 0 ? static_cast<Orvel::GameObject*>(entry->second) : nullptr;
    if (prefab == nullptr)
    {
        NetworkError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (componentIndex != kInstantiateWholeGameObject)
    {
        // The index comes from the message: a prefab with 4 components accepts 0 to 3.
        if ((int)componentIndex >= prefab->GetComponentCount())
        {
            NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &prefab->GetComponentAtIndex((int)componentIndex);
    }

    // Collects what was cloned, so that awakening can be put off until the view ids are set.
    CloneRemapTable remap;
    Object* clone = InstantiateObject(*source, position, rotation, remap);
    if (clone == nullptr)
        return nullptr;
    // Cloning a component returns the component, so its game object has to be looked up before the
    // walk over the hierarchy.
    Orvel::GameObject* cloneObject = dynamic_cast<Orvel::GameObject*>(clone);
    if (cloneObject == nullptr)
    {
        Orvel::Component* cloneComponent = dynamic_cast<Orvel::Component*>(clone);
        cloneObject = cloneComponent != nullptr ? cloneComponent->GetGameObjectPtr() : nullptr;
    }
    Transform* transform = cloneObject != nullptr ? cloneObject->QueryComponentTransform() : nullptr;
    if (transform != nullptr)
    {
        NetworkViewID* next = ids.Data();
        int left = count;
        // Done before the clone is awakened, so scripts that run on awakening already see the
        // final view ids.
        GetSetNetworkViewIDs(*transform, next, left, true);
        // Either sign is a mismatch: positive when ids are left over, -1 when the prefab has more
        // views than ids. It is only reported, and the clone is kept.
        if (left != 0)
            NetworkError(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    }
    AwakeAndActivateClonedObjects(remap);
    if (transform != nullptr)
        RecursiveOnNetworkInstantiate(*transform, timestamp, sender);
    return clone;
}

// Reads just the group to decide whether the sender may use it. A refused message is neither
// instantiated nor relayed.
void NetworkManager::ReceiveNetworkInstantiate(RPCParameters& rpc)
{
    BitStream parameters = InstantiateParametersOf(rpc);
    uint32_t group = 0;
    PlayerTable* entry = GetPlayerEntry(rpc.sender);
    if (!parameters.Read(group) || entry == nullptr || !MayReceiveFromPlayer(rpc.sender, (int)group))
    {
        NetworkInfo(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // The group has been consumed, and the full read expects it again.
    parameters.ResetReadPointer();
    NetworkInstantiateImpl(parameters, rpc.sender, rpc.remoteTimestamp);
    // Rewound once more, so that the relay starts from the whole message.
    parameters.ResetReadPointer();
    PeformRPCRelayAll(rpc.functionName != nullptr ? rpc.functionName : "__RPCNetworkInstantiate", 6, NetworkViewID(), group,
                      rpc.remoteTimestamp, rpc.sender, parameters);
}

// Destroys the local object first, then tells the others. A client sends to player 0 alone, and
// ReceiveNetworkDestroy on the server passes it on.
void NetworkManager::DestroyDelayed(const NetworkViewID& id)
{
    if (m_DebugLevel >= 1)
        DebugStringToFile(("Destroying object with view ID '" + id.ToString() + "'").c_str(), 0, __FILE__, __LINE__, kLogModeLog, 0);
    NetworkView* view = ViewIDToNetworkView(id);
    if (view == nullptr)
    {
        ErrorString("Couldn't destroy object because the associate network view was not found");
        return;
    }
    // Read before the destruction, since the view may go away with its game object.
    const uint32_t group = view->GetGroup();
    DestroyViewGameObject(*view);
    // A stream of its own: a script may destroy while a packet is being read.
    BitStream parameters;
    id.Write(parameters);
    if (IsClient())
        PerformRPCSpecificTarget("__RPCNetworkDestroy", GetPlayerEntry(0), parameters, group);
    else if (IsServer())
        BroadcastRPC("__RPCNetworkDestroy", &parameters, HIGH_PRIORITY, UNASSIGNED_SYSTEM_ADDRESS, nullptr, group);
}

void NetworkManager::ReceiveNetworkDestroy(RPCParameters& rpc)
{
    BitStream parameters = InstantiateParametersOf(rpc);
    NetworkViewID id;
    // A message too short to hold an id ends here and is not passed on.
    if (!id.Read(parameters))
    {
        NetworkError(nullptr, "Network.Destroy from %s refused: too short for its view id", rpc.sender.ToString(true).c_str());
        return;
    }
    NetworkLog(nullptr, "Network destroying view ID '%s'", id.ToString().c_str());
    NetworkView* view = ViewIDToNetworkView(id);
    // Stays 0 when the view is unknown here; a server still broadcasts the call, as other peers
    // may have the object.
    uint32_t group = 0;
    if (view != nullptr)
    {
        group = view->GetGroup();
        DestroyViewGameObject(*view);
    }
    else
    {
        NetworkError(nullptr, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                     id.ToString().c_str());
    }
    if (IsServer())
        BroadcastRPC("__RPCNetworkDestroy", &parameters, HIGH_PRIORITY, rpc.sender, nullptr, group);
}

// Destroys the objects whose view ids were allocated to the player. A client may do this only for
// itself, a server for any player.
void NetworkManager::DestroyPlayerObjects(int player)
{
    if (IsClient() && player != m_PlayerID)
    {
        NetworkError(nullptr, "A client can only destroy his own player objects, %d is a remote player", player);
        return;
    }
    NetworkInfo(nullptr, "Destroying objects belonging to player %d", player);
    int destroyed = 0;
    for (NetworkViewList* list : { &m_SyncViews, &m_NonSyncViews })
    {
        // Detached first; each node goes back as it is visited, so views that
        // leave the list meanwhile (destroyed, disabled) are simply not there.
        NetworkViewList pending;
        // Relies on PushBack unlinking the node from the list it was in; that is what empties the
        // source list and ends both loops.
        while (!list->Empty())
            pending.PushBack(*list->first);
        while (!pending.Empty())
        {
            NetworkViewListNode& node = *pending.first;
            list->PushBack(node);
            // Copied before the call, as destroying the object may take the view and its id with
            // it.
            const NetworkViewID id = node.view->GetViewID();
            // Ownership follows from the id's allocation, not from who sent a message about the
            // object.
            if (m_ViewIDAllocator.FindOwner(id) == player)
            {
                DestroyDelayed(id);
                ++destroyed;
            }
        }
    }
    if (destroyed == 0)
    {
        const std::string line = "No objects for the given player ID were deleted " + std::to_string(player);
        DebugStringToFile(line.c_str(), 0, __FILE__, __LINE__, kLogModeLog, 0);
    }
}

// The function behind the remote call's name: a plain function that finds the manager itself and
// ignores the call when there is none.
void RPCNetworkInstantiate(RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && parameters != nullptr)
        manager->ReceiveNetworkInstantiate(*parameters);
}

// Counterpart for destruction, with the same handling of a missing manager or missing parameters.
void RPCNetworkDestroy(RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && parameters != nullptr)
        manager->ReceiveNetworkDestroy(*parameters);
}
