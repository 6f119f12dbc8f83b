#include "Runtime/Objects/CloneObject.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectScriptHooks.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/CacheWrap/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
// The island is written without the links between game objects, components
// and transforms: production made those links already.
const TransferInstructionFlags kCloneWriteFlags = kSkipObjectLinks;
// Reading also carries 0x10000000, which marks data that fills a clone.
const TransferInstructionFlags kCloneReadFlags = (TransferInstructionFlags)(kSkipObjectLinks | 0x10000000);

const size_t kRemapReserve = 64;

const char* const kCloneSuffix = "(Clone)";

/// The object of an instance ID as a PPtr finds it.
Object* ResolveInstanceID(int instanceID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}

/// The clones that the production of one island made, by their sources' IDs:
/// the copy and the awake read a clone from here instead of looking its ID up
/// in the instance-ID map again (two look-ups a clone, each a cache miss in a
/// large scene). Used only while no entry has left the map since production
/// began (a transfer or a rect transform's awake may destroy objects) and when
/// the remap table holds this island alone; otherwise every clone is looked up.
class ProducedClones
{
public:
    void Begin()
    {
        m_Clones.clear();
        m_Clones.reserve(kRemapReserve);
        m_Removals = Object::GetIDMapRemovalCount();
        m_Complete = false;
    }

    void Add(const Object& source, Object& clone)
    {
        m_Clones.push_back(Entry{source.GetInstanceID(), clone.GetInstanceID(), const_cast<Object*>(&source), &clone});
    }

    /// Puts the clones in the order of the sorted remap table (by source ID)
    /// and keeps them when the table holds just these pairs.
    void Finish(const CloneRemapTable& remap, bool ok)
    {
        std::sort(m_Clones.begin(), m_Clones.end(),
                  [](const Entry& a, const Entry& b) { return a.sourceID < b.sourceID; });
        m_Complete = ok && m_Clones.size() == remap.size();
    }

    /// The clone of remap's pair at index.
    Object* Clone(size_t index, const CloneRemapTable::value_type& pair) const
    {
        if (m_Complete && m_Removals == Object::GetIDMapRemovalCount())
        {
            const Entry& entry = m_Clones[index];
            if (entry.sourceID == pair.first && entry.cloneID == pair.second)
                return entry.clone;
        }
        return ResolveInstanceID(pair.second);
    }

    /// The source of remap's pair at index: it was the map's object for its
    /// ID when production began, and is while no entry has left the map.
    Object* Source(size_t index, const CloneRemapTable::value_type& pair) const
    {
        if (m_Complete && m_Removals == Object::GetIDMapRemovalCount())
        {
            const Entry& entry = m_Clones[index];
            if (entry.sourceID == pair.first && entry.cloneID == pair.second)
                return entry.source;
        }
        return ResolveInstanceID(pair.first);
    }

    /// Whether Clone answers every pair from the record (no entry has left the map).
    bool AllCurrent() const { return m_Complete && m_Removals == Object::GetIDMapRemovalCount(); }

private:
    struct Entry
    {
        int sourceID;
        int cloneID;
        Object* source;
        Object* clone;
    };
    std::vector<Entry, stl_allocator<Entry, kMemTempAlloc, 16> > m_Clones;
    uint64_t m_Removals = 0;
    bool m_Complete = false;
};

/// The record of the island being produced on this thread, if any.
thread_local ProducedClones* tProducedClones = nullptr;

void AddPair(CloneRemapTable& remap, const Object& source, Object& clone)
{
    remap.push_unsorted(std::make_pair(source.GetInstanceID(), clone.GetInstanceID()));
    if (tProducedClones != nullptr)
        tProducedClones->Add(source, clone);
}

/// Destroys the clones produced so far; the caller holds the creation lock. The
/// links between them are cut first, so that no clone reaches a destroyed one.
void DestroyPartialIsland(CloneRemapTable& remap)
{
    for (const CloneRemapTable::value_type& pair : remap)
    {
        Object* clone = Object::IDToPointer(pair.second);
        if (clone == nullptr)
            continue;
        if (clone->IsDerivedFrom(ClassTraits_GameObject::kClassID))
            static_cast<Orvel::GameObject*>(clone)->GetComponentContainerInternal().clear();
        if (clone->IsDerivedFrom(ClassTraits_Component::kClassID))
            static_cast<Orvel::Component*>(clone)->SetGameObjectInternal(nullptr);
        if (clone->IsDerivedFrom(ClassTraits_Transform::kClassID))
        {
            Transform* transform = static_cast<Transform*>(clone);
            transform->m_Children.clear();
            transform->m_Father = nullptr;
        }
    }
    for (const CloneRemapTable::value_type& pair : remap)
        delete_object_internal(Object::IDToPointer(pair.second));
    remap.clear();
}

/// The name the last game object clone got and the name it was made from:
/// clones of one source (a game copying a prefab many times) share the text
/// instead of each holding a copy of its own.
struct CloneNameCache
{
    std::string sourceName;
    ConstantString cloneName;
    MemLabelIdentifier label = kMemBaseObject;
};
CloneNameCache* gCloneNameCache = nullptr;

void ReleaseCloneNameCache(void*)
{
    ORVEL_DELETE(gCloneNameCache, kMemBaseObject);
    gCloneNameCache = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_CloneNameCacheCallbacks(nullptr, &ReleaseCloneNameCache, 0);

/// Appends "(Clone)" to the clone's name (a component's is its game object's).
void AppendCloneSuffix(Object& clone)
{
    if (clone.GetClassID() != ClassTraits_GameObject::kClassID)
    {
        const std::string name = std::string(clone.GetName()) + kCloneSuffix;
        clone.SetName(name.c_str());
        return;
    }
    Orvel::GameObject& gameObject = static_cast<Orvel::GameObject&>(clone);
    if (gCloneNameCache == nullptr)
        gCloneNameCache = ORVEL_NEW(CloneNameCache, kMemBaseObject)();
    CloneNameCache& cache = *gCloneNameCache;
    // The shared text was allocated under the label of the clone that made it.
    if (cache.cloneName.c_str()[0] == '\0' || cache.label != gameObject.GetMemoryLabel() ||
        cache.sourceName != gameObject.GetName())
    {
        cache.sourceName = gameObject.GetName();
        const std::string name = cache.sourceName + kCloneSuffix;
        gameObject.SetName(name.c_str());
        cache.label = gameObject.GetMemoryLabel();
    }
    else
        gameObject.SetName(cache.cloneName);
    // A text held by very many names is copied for the next holder: keep the latest.
    cache.cloneName.assign(gameObject.GetNameString());
}

/// The Transform that a clone hangs from: a component's game object's, a game object's own, else none.
Transform* FindRootTransform(Object& clone)
{
    Orvel::GameObject* gameObject = nullptr;
    if (clone.IsDerivedFrom(ClassTraits_Component::kClassID))
        gameObject = static_cast<Orvel::Component&>(clone).GetGameObjectPtr();
    else if (clone.IsDerivedFrom(ClassTraits_GameObject::kClassID))
        gameObject = static_cast<Orvel::GameObject*>(&clone);
    return gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
}

/// Copies source's data into clone through memory and rewrites clone's references into the island.
void CopyIntoClone(Object& source, Object& clone, BlockMemoryCacheWriter& blocks, RemapPPtrTransfer& remapTransfer)
{
    // Every object is written from position 0 of the same blocks.
    StreamedBinaryWrite<false> write;
    CachedWriter& writer = write.Init(kCloneWriteFlags, BuildTargetSelection::NoTarget());
    writer.InitWrite(blocks);
    source.VirtualRedirectTransfer(write);
    writer.CompleteWriting();

    MemoryCacherReadBlocks readSource(blocks.GetBlocks(), blocks.GetFileLength(), BlockMemoryCacheWriter::kCacheSize);
    StreamedBinaryRead<false> read;
    read.SetFlags(kCloneReadFlags);
    read.SetMemoryLabel(clone.GetMemoryLabel());
    read.GetCachedReader().InitRead(readSource, 0, blocks.GetFileLength());
    clone.VirtualRedirectTransfer(read);
    read.GetCachedReader().End();

    clone.VirtualRedirectTransfer(remapTransfer);
}
}

int RemapFunctorTempRemapTable::GenerateInstanceID(int oldInstanceID, TransferMetaFlags)
{
    CloneRemapTable::const_iterator found = m_Remap.find(oldInstanceID);
    return found != m_Remap.end() ? found->second : oldInstanceID;
}

Object* ProduceClone(Object& source)
{
    Object* clone = Object::Produce(source.GetClassID(), 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    if (clone != nullptr && clone->IsDerivedFrom(ClassTraits_DizoDadurized::kClassID) &&
        source.IsDerivedFrom(ClassTraits_DizoDadurized::kClassID))
    {
        // The script comes before the fields, which it decides.
        CopyScriptOfScriptComponent(*clone, source);
    }
    return clone;
}

bool CollectAndProduceSingleObject(Object& source, CloneRemapTable& remap)
{
    Object* clone = ProduceClone(source);
    if (clone == nullptr)
        return false;
    AddPair(remap, source, *clone);
    return true;
}

namespace
{
Transform* CollectAndProduceGameObjectHierarchy(Orvel::GameObject& gameObject, Transform* transform,
                                                CloneRemapTable& remap, bool& ok, int depthLeft);
}

Transform* CollectAndProduceGameObjectHierarchy(Orvel::GameObject& gameObject, Transform* transform,
                                                CloneRemapTable& remap, bool& ok)
{
    return CollectAndProduceGameObjectHierarchy(gameObject, transform, remap, ok, Transform::GetLiveTransformCount());
}

namespace
{
Transform* CollectAndProduceGameObjectHierarchy(Orvel::GameObject& gameObject, Transform* transform,
                                                CloneRemapTable& remap, bool& ok, int depthLeft)
{
    // No hierarchy is deeper than the Transforms there are: damaged data whose children loop.
    if (depthLeft <= 0)
    {
        if (transform != nullptr)
            transform->ReportHierarchyLoop();
        ok = false;
        return nullptr;
    }
    Orvel::GameObject* clone = static_cast<Orvel::GameObject*>(
        Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefaultNoLock));
    if (clone == nullptr)
    {
        ok = false;
        return nullptr;
    }
    AddPair(remap, gameObject, *clone);
    gameObject.CopyProperties(*clone);

    const Orvel::GameObject::Container& components = gameObject.GetComponentContainer();
    Orvel::GameObject::Container& cloneComponents = clone->GetComponentContainerInternal();
    cloneComponents.reserve(components.size());
    for (const Orvel::GameObject::ComponentPair& entry : components)
    {
        // An empty entry of a damaged list is left out.
        Orvel::Component* component = entry.second;
        if (component == nullptr)
            continue;
        Orvel::Component* componentClone = static_cast<Orvel::Component*>(ProduceClone(*component));
        if (componentClone == nullptr)
        {
            ok = false;
            return nullptr;
        }
        cloneComponents.push_back(Orvel::GameObject::ComponentPair(entry.first, componentClone));
        componentClone->SetGameObjectInternal(clone);
        AddPair(remap, *component, *componentClone);
    }
    clone->ComponentListChangedInternal();

    if (transform == nullptr)
        return nullptr;
    Transform* cloneTransform = clone->QueryComponentTransform();
    if (cloneTransform == nullptr)
        return nullptr;
    cloneTransform->CopyTRSNoNotification(*transform);

    // Each child's clone takes the child's place in the list.
    cloneTransform->m_Children.resize_initialized(transform->m_Children.size(), nullptr);
    for (size_t i = 0; i < transform->m_Children.size(); ++i)
    {
        Transform* child = transform->m_Children[i];
        // A child without a game object comes only from damaged data: the island cannot be made.
        Orvel::GameObject* childGameObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childGameObject == nullptr)
        {
            ok = false;
            return nullptr;
        }
        Transform* childClone = CollectAndProduceGameObjectHierarchy(*childGameObject, child, remap, ok, depthLeft - 1);
        // A child whose game object does not list its Transform has no clone to put in its place.
        if (!ok || childClone == nullptr)
        {
            ok = false;
            return nullptr;
        }
        childClone->m_Father = cloneTransform;
        cloneTransform->m_Children[i] = childClone;
    }
    return cloneTransform;
}
}

bool CollectAndProduceClonedIsland(Object& source, CloneRemapTable& remap)
{
    remap.reserve(kRemapReserve);

    Orvel::GameObject* gameObject = nullptr;
    if (source.IsDerivedFrom(ClassTraits_GameObject::kClassID))
        gameObject = static_cast<Orvel::GameObject*>(&source);
    else if (source.IsDerivedFrom(ClassTraits_Component::kClassID))
        gameObject = static_cast<Orvel::Component&>(source).GetGameObjectPtr();

    // One lock for the whole production; the objects are produced in the mode that does not lock again.
    const size_t firstNew = remap.size();
    bool ok = true;
    LockObjectCreation();
    if (gameObject != nullptr)
        CollectAndProduceGameObjectHierarchy(*gameObject, gameObject->QueryComponentTransform(), remap, ok);
    else
        ok = CollectAndProduceSingleObject(source, remap);
    if (!ok)
    {
        // Only the pairs of this island go: a caller's table may hold others.
        CloneRemapTable island;
        for (size_t i = firstNew; i < remap.size(); ++i)
            island.push_unsorted(*(remap.begin() + i));
        DestroyPartialIsland(island);
        while (remap.size() > firstNew)
            remap.erase(remap.end() - 1);
    }
    UnlockObjectCreation();

    remap.sort();
    return ok;
}

namespace
{
Object* CloneIsland(Object* source, CloneRemapTable& remap, ProducedClones& produced)
{
    if (source == nullptr)
        return nullptr;
    produced.Begin();
    tProducedClones = &produced;
    const bool ok = CollectAndProduceClonedIsland(*source, remap);
    tProducedClones = nullptr;
    produced.Finish(remap, ok);
    if (!ok)
        return nullptr;

    BlockMemoryCacheWriter blocks(kMemTempAlloc, kMemTempAlloc);
    RemapFunctorTempRemapTable functor(remap);
    RemapPPtrTransfer remapTransfer(kSkipObjectLinks, true);
    remapTransfer.SetGenerateIDFunctor(&functor);

    for (size_t i = 0; i < remap.size(); ++i)
    {
        const CloneRemapTable::value_type& pair = *(remap.begin() + i);
        Object* sourceObject = produced.Source(i, pair);
        Object* clone = produced.Clone(i, pair);
        if (sourceObject == nullptr || clone == nullptr)
            continue;
        // Game objects and plain transforms were copied while they were produced.
        const ClassIDType classID = sourceObject->GetClassID();
        if (classID == ClassTraits_GameObject::kClassID || classID == ClassTraits_Transform::kClassID)
            continue;
        CopyIntoClone(*sourceObject, *clone, blocks, remapTransfer);
    }

    CloneRemapTable::const_iterator found = remap.find(source->GetInstanceID());
    return found != remap.end() ? produced.Clone((size_t)(found - remap.begin()), *found) : nullptr;
}

void AwakeAndActivateIsland(const CloneRemapTable& remap, const ProducedClones& produced)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve((unsigned)remap.size());
    for (size_t i = 0; i < remap.size(); ++i)
    {
        Object* clone = produced.Clone(i, *(remap.begin() + i));
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        queue.Add(*clone, nullptr, false, kDefaultAwakeFromLoadInvalid);
    }
    // Every clone came from the record, so each is the map's object for its ID.
    if (produced.AllCurrent())
        queue.MarkItemsRegistered();
    queue.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad, false);
}

Object* InstantiateIsland(Object& source, const Vector3f& position, const Quaternionf& rotation, CloneRemapTable& remap,
                          ProducedClones& produced)
{
    Object* clone = CloneIsland(&source, remap, produced);
    if (clone == nullptr)
        return nullptr;
    Transform* root = FindRootTransform(*clone);
    AppendCloneSuffix(*clone);
    if (root != nullptr)
    {
        // A rect transform lays itself out before it is placed.
        if (root->GetClassID() == ClassTraits_RectTransform::kClassID)
            root->AwakeFromLoad(kDefaultAwakeFromLoad);
        root->SetPosition(position);
        root->SetRotationSafe(rotation);
    }
    return clone;
}
}

Object* CloneObjectImpl(Object* source, CloneRemapTable& remap)
{
    ProducedClones produced;
    return CloneIsland(source, remap, produced);
}

void AwakeAndActivateClonedObjects(const CloneRemapTable& remap)
{
    AwakeAndActivateIsland(remap, ProducedClones());
}

Object* CloneObject(Object& source)
{
    CloneRemapTable remap;
    ProducedClones produced;
    Object* clone = CloneIsland(&source, remap, produced);
    if (clone != nullptr)
        AppendCloneSuffix(*clone);
    AwakeAndActivateIsland(remap, produced);
    return clone;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation, CloneRemapTable& remap)
{
    ProducedClones produced;
    return InstantiateIsland(source, position, rotation, remap, produced);
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneRemapTable remap;
    ProducedClones produced;
    Object* clone = InstantiateIsland(source, position, rotation, remap, produced);
    AwakeAndActivateIsland(remap, produced);
    return clone;
}
