#include "Runtime/Player/PlayerCleanup.h"
#include "Runtime/Player/Screenshot.h"

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/RepeatingLogMessage.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/InstanceIDMapParts.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SceneLoadHooks.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Textures/RenderBufferManager.h"

#include <atomic>
#include <cstring>
#include <time.h>
#include <utility>
#include <vector>

namespace
{
/// Hide flag 4 (bit 16 of the flags word): kept when scenes go.
const int kHideFlagKeptAcrossLoad = 4;
const int kGameManagerClassID = 9;
/// Delayed calls run after a load.
const int kDelayedCallsAfterLoad = 16;

uint64_t MachAbsoluteTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec;
}

bool KeptAcrossLoad(const Object& object)
{
    return (object.GetHideFlags() & kHideFlagKeptAcrossLoad) != 0;
}

/// Every live object's instance ID.
void CollectAllObjects(dynamic_array<int>& ids)
{
    if (Object::ms_IDToPointer == nullptr)
        return;
    for (auto it = Object::ms_IDToPointer->begin(); it != Object::ms_IDToPointer->end(); ++it)
    {
        if (it->second != nullptr)
            ids.push_back(it->first);
    }
}

bool IsRoot(Object* object)
{
    Orvel::GameObject* go = dynamic_cast<Orvel::GameObject*>(object);
    if (go == nullptr)
        return false;
    Transform* transform = go->QueryComponentTransform();
    return transform == nullptr || transform->GetParent() == nullptr;
}

/// Roots first (their children go with them), then whatever is left.
void DestroyRootsThenRest(const dynamic_array<int>& ids)
{
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Orvel::GameObject::PrefetchAhead(ids.data(), ids.size(), i);
        Object* object = Object::IDToPointer(ids[i]);
        if (object != nullptr && IsRoot(object))
            DestroyObjectHighLevel(object);
    }
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (Object* object = Object::IDToPointer(ids[i]))
            DestroyObjectHighLevel(object);
    }
}

/// Destroys, the high-level way, every game object that passes keep.
template<class Predicate>
void DestroyGameObjectsWhere(Predicate destroy)
{
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(ClassTraits_GameObject::kClassID, ids, false);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Orvel::GameObject::PrefetchAhead(ids.data(), ids.size(), i);
        Object* object = Object::IDToPointer(ids[i]);
        if (object != nullptr && destroy(*object))
            DestroyObjectHighLevel(object);
    }
}

/// Deletes directly every object that passes the predicate (creation is locked).
template<class Predicate>
void DeleteObjectsWhere(Predicate remove)
{
    dynamic_array<int> ids(kMemTempAlloc);
    CollectAllObjects(ids);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Object::PrefetchAhead(ids.data(), ids.size(), i);
        Object* object = Object::IDToPointer(ids[i]);
        if (object != nullptr && remove(*object))
            delete_object_internal(object);
    }
}
}

namespace
{
bool gCleanupEndsProcess = false;

/// Native components whose destruction only takes them out of the engine's
/// own lists and frees their memory: nothing outside the process, and no
/// script, sees it.
bool DestroysUnseen(ClassIDType classID)
{
    switch (classID)
    {
        case ClassTraits_Transform::kClassID:
        case ClassTraits_MeshFilter::kClassID:
        case ClassTraits_MeshRenderer::kClassID:
        case ClassTraits_Camera::kClassID:
        case ClassTraits_Light::kClassID:
            return true;
        default:
            return false;
    }
}

/// Whether script classes run code when an instance is destroyed: OnDisable
/// or OnDestroy, or any message (a destruction sends some, such as
/// OnBecameInvisible), found once per class.
class ScriptsSeeingDestruction
{
public:
    bool Sees(const MonoScriptCache* cache)
    {
        if (cache == nullptr)
            return false;
        for (const std::pair<const MonoScriptCache*, bool>& known : m_Known)
        {
            if (known.first == cache)
                return known.second;
        }
        const bool sees = Find(*cache);
        m_Known.push_back(std::make_pair(cache, sees));
        return sees;
    }

private:
    static bool Find(const MonoScriptCache& cache)
    {
        // The quit's own message went out before the clean-up, and no
        // destruction sends it again: a script that only saves at the quit
        // sees nothing of its object going.
        const size_t quitSlot = (size_t)kEngineMethodCount + (size_t)kPlayerQuit.messageID;
        for (size_t slot = 0; slot < cache.methods.size(); ++slot)
        {
            if (cache.methods[slot].IsNull() || (kPlayerQuit.messageID >= 0 && slot == quitSlot))
                continue;
            if (slot >= (size_t)kEngineMethodCount)
                return true;
            const char* name = GetEngineMethodName((int)slot);
            if (name != nullptr && (std::strcmp(name, "OnDisable") == 0 || std::strcmp(name, "OnDisableINTERNAL") == 0 ||
                                    std::strcmp(name, "OnDestroy") == 0))
                return true;
        }
        return false;
    }

    std::vector<std::pair<const MonoScriptCache*, bool> > m_Known;
};

enum Fate
{
    kStays,             // not a scene object: the passes destroy it
    kLeftToProcessExit, // a scene object that no one would see going
    kSeenGoing          // a scene object whose destruction is seen
};

Fate FateAtProcessExit(const Object& object, ScriptsSeeingDestruction& scripts)
{
    if (object.IsPersistent())
        return kStays;
    const ClassIDType classID = object.GetClassID();
    if (classID == ClassTraits_GameObject::kClassID || DestroysUnseen(classID))
        return object.HasEventListeners() ? kSeenGoing : kLeftToProcessExit;
    if (classID == ClassTraits_DizoDadurized::kClassID)
    {
        const MonoScriptCache* cache = static_cast<const DizoDadurized&>(object).GetScriptCache();
        return object.HasEventListeners() || scripts.Sees(cache) ? kSeenGoing : kLeftToProcessExit;
    }
    if (object.IsDerivedFrom(ClassTraits_Component::kClassID) || object.IsDerivedFrom(ClassTraits_GameObject::kClassID))
        return kSeenGoing;
    return kStays;
}

/// At a quit that ends the process, when no game object or component of the
/// scenes would be seen going (no script of theirs runs code when destroyed,
/// nothing listens to their events, and each native component is one whose
/// destruction stays within the engine's own lists), they all leave the
/// instance-ID map and are left to the process's end with their memory, which
/// the heaps keep from here on anyway: the passes that follow find only the
/// assets, managers and persistent objects, and the lists that held the
/// scene's objects are let go without unlinking each
/// (AreSceneObjectsLeftToProcessExit). Destroying a large scene's
/// hundreds of thousands of objects one by one was most of the quit. One
/// object that would be seen going keeps the passes for all of them, in their
/// order.
/// The walk of the map for LeaveUnseenSceneObjectsToProcessExit, one part of
/// its buckets at a time (WalkMappedObjectsInParts).
struct LeaveWalk
{
    struct Part
    {
        Part() : kept(kMemDynamicArray), left(kMemDynamicArray) {}
        dynamic_array<std::pair<int, Object*> > kept;
        dynamic_array<int> left;
    };

    const InstanceIdToObjectPtrHashMap* map = nullptr;
    bool collectLeft = false;
    std::atomic<bool> seen{false};
    Part parts[kMaxMappedObjectParts];

    void operator()(unsigned index, size_t first, size_t last)
    {
        Part& part = parts[index];
        ScriptsSeeingDestruction scripts;
        ForEachMappedObjectInBuckets(*map, first, last, [&](int instanceID, Object* object) {
            switch (FateAtProcessExit(*object, scripts))
            {
                case kStays: part.kept.push_back(std::make_pair(instanceID, object)); break;
                case kLeftToProcessExit:
                    if (collectLeft)
                        part.left.push_back(instanceID);
                    break;
                case kSeenGoing: seen.store(true, std::memory_order_relaxed); return false;
            }
            return !seen.load(std::memory_order_relaxed);
        });
    }
};

void LeaveUnseenSceneObjectsToProcessExit()
{
    InstanceIdToObjectPtrHashMap* map = Object::ms_IDToPointer;
    if (map == nullptr || !gCleanupEndsProcess || !GetMemoryManager().LeavesBlocksToProcessExit())
        return;
    // What stays (assets, managers, persistent objects) is a small part of a
    // large scene: a map grown past its first size is built again of it
    // alone. A smaller one loses the left objects' entries in place, so that
    // the quit needs no second map.
    const bool rebuild = map->bucket_count() > InstanceIdToObjectPtrHashMap::kInitialBucketCount;
    LeaveWalk walk;
    walk.map = map;
    walk.collectLeft = !rebuild;
    const unsigned parts = WalkMappedObjectsInParts(*map, walk);
    if (walk.seen.load(std::memory_order_relaxed))
        return;
    size_t kept = 0;
    for (unsigned i = 0; i < parts; ++i)
        kept += walk.parts[i].kept.size();
    if (kept == map->size())
        return;
    if (rebuild)
    {
        InstanceIdToObjectPtrHashMap rest;
        for (unsigned i = 0; i < parts; ++i)
        {
            for (const std::pair<int, Object*>& entry : walk.parts[i].kept)
                rest.insert(entry);
        }
        map->swap(rest);
    }
    else
    {
        for (int instanceID : walk.parts[0].left)
            map->erase(instanceID);
    }
    SetSceneObjectsLeftToProcessExit(true);
}
}

void SetPlayerCleanupEndsProcess(bool endsProcess)
{
    gCleanupEndsProcess = endsProcess;
}

bool PlayerCleanup(bool forceQuit)
{
    PlayerServices& s = gPlayerServices;
    gPlayerPause = kPlayerPausing;
    if (!NotifyPlayerQuit(forceQuit))
    {
        gPlayerPause = kPlayerRunning;
        return false;
    }
    if (gCleanupEndsProcess)
        GetMemoryManager().SetLeaveBlocksToProcessExit(true);
    GlobalCallbacks::Get().playerQuit.Invoke();
    s.ReleasePreloadManager();
    s.PlayerPrefsSync();
    s.CleanupEngine();
    s.CleanupMono();
    s.InputShutdown();
    s.CleanupPersistentManager();
    s.HardwareInfoReporterShutdown();
    return true;
}

bool CleanupEngineGraphics()
{
    PlayerServices& s = gPlayerServices;
    if (s.IsEngineGraphicsInitialized())
    {
        s.CleanupShadersAndBuiltinResources();
        s.DestroyGfxDevice();
        s.ClearEngineGraphicsInitialized();
    }
    return true;
}

void CleanupEngine()
{
    PlayerServices& s = gPlayerServices;
    s.FinishRendering();
    s.CleanupAllObjects();
    s.CleanupAllClasses();
    s.RunModuleCleanups();
    s.CleanupSkyboxBuffersAndRenderTexturePool();
    CleanupEngineGraphics();
    s.CleanupBatchDelete();
    s.ShutdownJobQueues();
    // The caching manager stays to the end; the index threads of its caches
    // are joined here, so that no thread of the player outlives its quit.
    StopCachingManagerThreads();
    s.CleanupCursors();
    s.ReleaseScreenManager();
    s.ReleaseLogHandlers();
}

void CleanupAllObjects()
{
    GlobalCallbacks::Get().beforeCleanupAllObjects.Invoke();
    LeaveUnseenSceneObjectsToProcessExit();
    DestroyGameObjectsWhere([](const Object& o) { return !o.IsPersistent() && !KeptAcrossLoad(o); });
    DestroyGameObjectsWhere([](const Object& o) { return !o.IsPersistent(); });

    // The managers leave the persistent manager before the object-creation
    // lock is taken: reading an object takes the persistent manager's lock
    // first and the creation lock inside it, and the two orders deadlock.
    if (PersistentManager* persistent = GetPersistentManagerPtr())
    {
        for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
        {
            Object* manager = GetManagerPtrFromContext(slot);
            if (manager != nullptr && Object::IDToPointer(manager->GetInstanceID()) == manager)
                persistent->MakeObjectUnpersistent(manager->GetInstanceID(), kDontDestroyFromFile);
        }
    }

    LockObjectCreation();
    // The scene's objects are gone: the passes below walk a map of the size
    // of what is left.
    Object::CompactIDMap();
    // The cached text generators own hidden meshes: they destroy them now,
    // while the meshes are alive, rather than at the module's clean-up, when
    // the passes below have freed them already.
    if (TextRendering::ITextRendering* text = TextRendering::GetITextRendering())
        text->TMGenFlush();
    // The temporary render textures go before the objects are deleted directly;
    // the grab passes forget the ones they hold, which are gone with the rest.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->Cleanup();
    Lumora::Pass::DidClearAllTempRenderTextures();
    DeleteObjectsWhere([](const Object& o) { return !o.IsDerivedFrom(kGameManagerClassID) && !KeptAcrossLoad(o); });
    DeleteObjectsWhere([](const Object& o) { return !o.IsDerivedFrom(kGameManagerClassID); });

    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr)
            continue;
        if (Object::IDToPointer(manager->GetInstanceID()) == manager)
            delete_object_internal(manager);
        SetManagerPtrInContext(slot, nullptr);
    }
    DeleteObjectsWhere([](const Object&) { return true; });
    SetManagerPtrInContext(0, nullptr);
    FinishAllCaptureScreenshot();
    UnlockObjectCreation();
}

void CollectSceneGameObjects(dynamic_array<int>& instanceIDs)
{
    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(ClassTraits_GameObject::kClassID, ids, false);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const Object* object = Object::IDToPointer(ids[i]);
        if (object != nullptr && !object->IsPersistent() && !KeptAcrossLoad(*object))
            instanceIDs.push_back(ids[i]);
    }
}

void CollectWorldObjects(dynamic_array<int>& instanceIDs, bool)
{
    CollectSceneGameObjects(instanceIDs);
}

void DestroyWorldObjects(const dynamic_array<int>& instanceIDs)
{
    DestroyRootsThenRest(instanceIDs);
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
}

void DestroyWorld(bool)
{
    dynamic_array<int> ids(kMemTempAlloc);
    CollectSceneGameObjects(ids);
    DestroyWorldObjects(ids);
    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
        scenes->UnloadAllScenesWithoutDestroyingGameObjects();
}

void UnloadGameScene()
{
    const uint64_t start = MachAbsoluteTime();
    dynamic_array<int> ids(kMemTempAlloc);
    CollectSceneGameObjects(ids);
    DestroyRootsThenRest(ids);
    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
        scenes->UnloadAllScenesWithoutDestroyingGameObjects();
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    const double ms = (double)(MachAbsoluteTime() - start) / 1000000.0;
    printf_console("UnloadTime: %f ms\n", ms);
}

void CleanupAfterLoad()
{
    GlobalCallbacks::Get().cleanupAfterLoad.Invoke();
    gPlayerServices.GarbageCollectTemporaryRenderTextures(0);
    if (IsGfxDevice())
        GetGfxDevice().InvalidateState();
    ClearRepeatingLogMessageState();
    gPlayerServices.RenderManagerUpdateAllRenderers();
    if (Object* physics = GetManagerPtrFromContext(ManagerContext::kPhysicsManager))
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) != nullptr)
        GetDelayedCallManager().Update(kDelayedCallsAfterLoad);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
}

void PostprocessScene()
{
}

void PostprocessSceneGenerateGUITextureAtlas()
{
}

void VerifyNothingIsPersistentInLoadedScene(const std::string&)
{
}

void ValidateNoSceneObjectsAreLoaded()
{
}

namespace
{
[[maybe_unused]] const bool gSceneLoadCleanupHooksInstalled =
    (gSceneLoadHooks.unloadGameScene = &UnloadGameScene, gSceneLoadHooks.postprocessScene = &PostprocessScene,
     gSceneLoadHooks.cleanupAfterLoad = &CleanupAfterLoad,
     gSceneLoadHooks.verifyNothingIsPersistentInLoadedScene = &VerifyNothingIsPersistentInLoadedScene, true);
}
