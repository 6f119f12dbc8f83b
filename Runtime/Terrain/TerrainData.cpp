/*
 * Ties the parts of the terrain asset together: it passes loading, checking and cleanup on to the
 * splat, tree and detail databases and the heightmap, and tells the game objects that use the
 * asset what changed. Users are kept as instance IDs in a sorted vector without duplicates, which
 * the three user methods search by bisection. Notifications go through ForEachResolvedUser, which
 * turns each ID back into a game object and its Terrain at the moment of the call.
 */
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainRecordsTransfer.h"

namespace
{
// Null becomes 0, so the user methods never dereference a null user. An entry with ID 0 can be
// stored, but ForEachResolvedUser skips it.
int UserInstanceID(Orvel::GameObject* user)
{
    return user != nullptr ? user->GetInstanceID() : 0;
}

// Compares an entry with a bare ID, so a search needs no temporary PPtr. The searches and the
// insertion share this order; changing it in one place would break the bisection.
bool UserBefore(const PPtr<Orvel::GameObject>& entry, int instanceID)
{
    return entry.GetInstanceID() < instanceID;
}
} // namespace

// The databases receive this while the object is still being built, and m_Users is constructed
// after all of them, so their constructors must not notify or query users. The detail database
// takes the address of the tree database, which already exists by then.
TerrainData::TerrainData(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_SplatDatabase(this)
    , m_TreeDatabase(*this)
    , m_DetailDatabase(this, &m_TreeDatabase)
    , m_Heightmap(this)
{
}

TerrainData::~TerrainData()
{
    // Users first, then heightmap, detail, tree and splat databases: the
    // reverse of the member order.
    Users().swap(m_Users);
}

// Only the splat and detail databases have work in this step. Users are not notified here; that
// waits for AwakeFromLoad.
void TerrainData::AwakeFromLoadThreaded()
{
    m_SplatDatabase.AwakeFromLoadThreaded();
    m_DetailDatabase.AwakeFromLoadThreaded();
}

void TerrainData::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The base class is not awoken: loading's work is the databases'.
    m_Heightmap.RepairAfterLoad();
    m_SplatDatabase.AwakeFromLoad(mode);
    m_DetailDatabase.AwakeFromLoad(mode);
    m_TreeDatabase.RefreshPrototypes();
    // Users hear of the load once the heightmap is repaired and the databases are awake, so what
    // they rebuild reads current data. The heightmap's own awake step runs after them.
    NotifyUsers(kChangedFlushEverything);
    m_Heightmap.AwakeFromLoad();
}

void TerrainData::CheckConsistency()
{
    m_TreeDatabase.ValidateTrees();
    m_DetailDatabase.ValidateDetails();
}

void TerrainData::MainThreadCleanup()
{
    // The users hear of it while everything is still intact.
    NotifyUsers(kChangedWillBeDestroyed);
    m_SplatDatabase.MainThreadCleanup();
    m_TreeDatabase.MainThreadCleanup();
    m_DetailDatabase.MainThreadCleanup();
}

// lower_bound gives the first entry not below the ID, so equality must still be checked: with IDs
// 4 and 9, a search for 6 lands on 9 and the answer is false.
bool TerrainData::HasUser(Orvel::GameObject* user) const
{
    const int id = UserInstanceID(user);
    Users::const_iterator it = std::lower_bound(m_Users.begin(), m_Users.end(), id, UserBefore);
    return it != m_Users.end() && it->GetInstanceID() == id;
}

void TerrainData::AddUser(Orvel::GameObject* user)
{
    const int id = UserInstanceID(user);
    Users::iterator it = std::lower_bound(m_Users.begin(), m_Users.end(), id, UserBefore);
    if (it != m_Users.end() && it->GetInstanceID() == id)
        return;
    // The position found is also the insertion point: adding 6 to 4 and 9 puts it before 9, so the
    // vector stays sorted without another sort.
    PPtr<Orvel::GameObject> entry;
    entry.SetInstanceID(id);
    m_Users.insert(it, entry);
}

void TerrainData::RemoveUser(Orvel::GameObject* user)
{
    const int id = UserInstanceID(user);
    Users::iterator it = std::lower_bound(m_Users.begin(), m_Users.end(), id, UserBefore);
    if (it != m_Users.end() && it->GetInstanceID() == id)
        m_Users.erase(it);
}

// Calls visit with each user that resolves to a game object, and with its Terrain or null if it
// has none. Walking by index matters because visit runs callbacks that may change m_Users, which
// would invalidate an iterator.
template<class Visit>
void TerrainData::ForEachResolvedUser(Visit visit)
{
    // The set is walked in place: each step compares against its current end.
    for (size_t i = 0; i < m_Users.size(); ++i)
    {
        const int id = m_Users[i].GetInstanceID();
        if (id == 0)
            continue;
        // Looks among the objects in memory first and turns to the persistent manager only if that
        // fails, so a notification can cause a load.
        Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(id);
        // The ID alone does not prove the type, so the class is checked before the cast below.
        if (object == nullptr || !object->IsDerivedFrom(Orvel::GameObject::GetClassIDStatic()))
            continue;
        Orvel::GameObject& gameObject = *static_cast<Orvel::GameObject*>(object);
        Terrain* terrain = static_cast<Terrain*>(gameObject.QueryComponentImplementation(Terrain::GetClassIDStatic()));
        visit(gameObject, terrain);
    }
}

void TerrainData::NotifyUsers(int flags)
{
    ForEachResolvedUser([flags](Orvel::GameObject& gameObject, Terrain* terrain) {
        // The Terrain is updated before the message goes out, so message receivers find it already
        // informed. A game object without a Terrain still gets the message.
        if (terrain != nullptr)
            terrain->OnTerrainChanged(flags);
        MessageData data;
        data.SetData(flags);
        gameObject.SendMessageAny(kTerrainChanged, data);
    });
}

void TerrainData::NotifyUsersOnTreeUpdated(int treeIndex)
{
    ForEachResolvedUser([treeIndex](Orvel::GameObject& gameObject, Terrain* terrain) {
        if (terrain != nullptr)
            terrain->OnTreeUpdated(treeIndex);
        MessageData data;
        // The message says only that trees changed; the index reaches just the Terrain. The cast
        // makes the payload an int, as in NotifyUsers.
        data.SetData((int)kChangedTreeInstances);
        gameObject.SendMessageAny(kTerrainChanged, data);
    });
}

void TerrainData::SetLightmapIndexOnUsers(int lightmapIndex)
{
    // Sets the index directly and sends no message, so other components of the game object do not
    // hear of it.
    ForEachResolvedUser([lightmapIndex](Orvel::GameObject&, Terrain* terrain) {
        if (terrain != nullptr)
            terrain->SetLightmapIndex(lightmapIndex, 0);
    });
}

template<class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    // m_Users is not transferred, so the list is not restored with the asset and has to be filled
    // through AddUser.
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", kHiddenFieldFlag);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", kHiddenFieldFlag);
    transfer.Transfer(m_Heightmap, "m_Heightmap", kHiddenFieldFlag);
}

IMPLEMENT_OBJECT_CLASS(TerrainData, TerrainData)
IMPLEMENT_OBJECT_SERIALIZE(TerrainData)
