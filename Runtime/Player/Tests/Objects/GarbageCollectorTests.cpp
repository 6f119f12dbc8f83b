/*
 * Runs shared asset collections over objects made for each test, then checks which instance IDs
 * still resolve and what was logged or printed. Small test classes stand in for the material, the
 * mesh renderer and a general asset; marking passes from the roots through their fields to the
 * objects they name. The fixture swaps in the factories before it registers the matching mark
 * functions, and a callback marks the objects that were loaded before the test. Script
 * notifications and deletions go into one event list under a mutex, because deletions can still
 * arrive after the collection has returned.
 */
#include "Runtime/Objects/Tests/ComponentClassIDs.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/GameObjectScriptHooks.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Tests/Support/CaptureStandardOutput.h"

namespace
{
using Orvel::GameObject;

const int kMaterial = 21;
const int kTexture2D = 28;
const int kAssetBundle = 142;
const int kHolderClassID = 322;

/// A material as the collector reads it: one texture.
class TestMaterial : public NamedObject
{
public:
    TestMaterial(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(TestMaterial, label)(label, mode);
    }
    int GetClassIDVirtualInternal() const override { return kMaterial; }
    // The signature takes a plain Object because the collector calls it through a function pointer
    // registered per class ID. The cast holds only while the material's factory makes
    // TestMaterial, so the two replacements have to be in force together.
    static void MarkFields(Object& object, GarbageCollectorThreadState& state)
    {
        MarkInstanceIDAsRoot(static_cast<TestMaterial&>(object).texture, state);
    }
    // An instance ID, with 0 for no texture. MarkFields passes 0 on unchecked, since marking
    // ignores that ID.
    int texture = 0;
};

/// A mesh renderer as the collector reads it: its materials.
class TestMeshRenderer : public Orvel::Component
{
public:
    TestMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Orvel::Component(label, mode) {}
    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(TestMeshRenderer, label)(label, mode);
    }
    int GetClassIDVirtualInternal() const override { return kMeshRenderer; }
    // Reports each material by ID; the textures behind them are reached when the materials
    // themselves are scanned. An empty list marks nothing.
    static void MarkFields(Object& object, GarbageCollectorThreadState& state)
    {
        for (int material : static_cast<TestMeshRenderer&>(object).materials)
            MarkInstanceIDAsRoot(material, state);
    }
    std::vector<int> materials;
};

/// An asset of a class of its own whose one reference the general rule follows.
class Holder : public NamedObject
{
public:
    Holder(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(Holder, label)(label, mode);
    }
    int GetClassIDVirtualInternal() const override { return kHolderClassID; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(held, "held");
    }
    // No mark function is registered for this class, so its reference is found through this
    // transfer instead. A reference left out of Transfer would not keep its target loaded.
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override { Transfer(transfer); }
    PPtr<Object> held;
};

/// Swaps a class's factory while it lives.
class ScopedFactory
{
public:
    // The class has to be registered already: the lookup gives null for an unknown ID, and the
    // record is used at once. The old factory is saved before it is overwritten, so that the
    // destructor can put it back.
    ScopedFactory(int classID, ObjectFactory factory) : m_Record(Object::ClassIDToRTTI(classID))
    {
        m_Factory = m_Record->factory;
        m_Record->factory = factory;
    }
    ~ScopedFactory() { m_Record->factory = m_Factory; }

private:
    Object::RTTI* m_Record;
    ObjectFactory m_Factory;
};

// Instance IDs of what was loaded when the current test began. SetUp refills it, and the marking
// callback reads it during each collection.
std::vector<int> gKeep;
// Called by the collector while it gathers roots. An ID whose object has gone since the snapshot
// does no harm, because marking ignores unknown IDs.
void KeepEarlierObjects(GarbageCollectorThreadState& state)
{
    for (int id : gKeep)
        MarkInstanceIDAsRoot(id, state);
}

/// What script objects went through, in order: 't' told that they are
/// unloaded (with whether they were still loaded then), 'd' deleted (by then
/// without an instance ID).
struct ScriptEvent
{
    char what;
    // Kept for comparing addresses only. The object of a 'd' event may be gone when the test reads
    // this, so it must not be dereferenced.
    const Object* object;
    bool loaded;
};
// Guards gScriptEvents, which is written by the two functions below and read by the waiting test.
std::mutex gDeletedMutex;
std::vector<ScriptEvent> gScriptEvents;
// Slots can be null and are skipped. The class ID is read from the object itself, so this depends
// on being called while the object's memory is still valid. The false for loaded is written
// without a lookup.
void ObserveScripts(Object* const* slots, uint32_t count)
{
    std::lock_guard<std::mutex> lock(gDeletedMutex);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (slots[i] != nullptr && slots[i]->GetClassID() == ClassTraits_DizoDadurized::kClassID)
            gScriptEvents.push_back(ScriptEvent{'d', slots[i], false});
    }
}
// Looks the object's own ID up again: loaded is true only if the ID still leads to this very
// object, not merely to some object.
void TellScriptUnloaded(Object& behaviour)
{
    const int instanceID = behaviour.GetInstanceID();
    std::lock_guard<std::mutex> lock(gDeletedMutex);
    gScriptEvents.push_back(ScriptEvent{'t', &behaviour, Object::IDToPointer(instanceID) == &behaviour});
}

// The collector prints its report to standard output, so the collection runs inside the capture
// and the printed text is returned.
std::string CollectAndCapture(bool scriptLiveness)
{
    return CaptureStandardOutput([scriptLiveness]() { GarbageCollectSharedAssets(scriptLiveness); });
}

class GarbageCollectorTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        GameObjectTest::SetUpTestSuite();
        // The class stays registered after the suite ends, as nothing here removes it. The check
        // keeps a repeated run in one process from registering it twice.
        if (Object::ClassIDToRTTI(kHolderClassID) == nullptr)
            Object::RegisterClass(kHolderClassID, 130, "GarbageHolder", (int)sizeof(Holder), &Holder::PRODUCE, false,
                                  false);
        InitializeBatchDelete();
        SetBatchDeleteObserver(&ObserveScripts);
    }
    static void TearDownTestSuite()
    {
        // The observer is taken off first, so deletions made during the clean-up are no longer
        // recorded.
        SetBatchDeleteObserver(nullptr);
        CleanupBatchDelete();
    }

    void SetUp() override
    {
        // The base set-up has to come before the snapshot, so that objects it creates are kept as
        // well.
        GameObjectTest::SetUp();
        // Whatever other tests and the start-up left loaded stays out of these collections.
        gKeep.clear();
        for (InstanceIdToObjectPtrHashMap::const_iterator it = Object::ms_IDToPointer->begin();
             it != Object::ms_IDToPointer->end(); ++it)
            gKeep.push_back(it->first);
        // Has to be paired with the Unregister in TearDown. The callback list has a fixed
        // capacity, and registrations left behind would fill it test by test.
        GlobalCallbacks::Get().garbageCollectSharedAssets.Register(&KeepEarlierObjects);
        // The factories were swapped when the fixture was constructed and are restored when it is
        // destroyed, after TearDown. These mark functions are therefore in force only while the
        // classes produce the test types they cast to.
        RegisterGarbageCollectorMarkFields(kMaterial, &TestMaterial::MarkFields);
        RegisterGarbageCollectorMarkFields(kMeshRenderer, &TestMeshRenderer::MarkFields);
        std::lock_guard<std::mutex> lock(gDeletedMutex);
        gScriptEvents.clear();
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().garbageCollectSharedAssets.Unregister(&KeepEarlierObjects);
        RegisterGarbageCollectorMarkFields(kMaterial, nullptr);
        RegisterGarbageCollectorMarkFields(kMeshRenderer, nullptr);
        GameObjectTest::TearDown();
    }

    // Asks by ID rather than by pointer, so the question stays valid after the object has been
    // deleted.
    static bool Alive(int id) { return Object::IDToPointer(id) != nullptr; }

    // Returns the ID instead of the pointer because a collection may delete the object and leave
    // the pointer dangling.
    static int Produce(int classID)
    {
        return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault)->GetInstanceID();
    }

    ScopedFactory m_Material{kMaterial, &TestMaterial::PRODUCE};
    ScopedFactory m_MeshRenderer{kMeshRenderer, &TestMeshRenderer::PRODUCE};
};

// Follows a chain of three links: the game object holds the renderer, the renderer names the
// material, and the material names the texture. Cutting the middle link must lose both assets
// behind it.
TEST_F(GarbageCollectorTest, ARendererOfARunTimeGameObjectKeepsItsMaterialAndTexture)
{
    const int texture = Produce(kTexture2D);
    const int material = Produce(kMaterial);
    static_cast<TestMaterial*>(Object::IDToPointer(material))->texture = texture;
    GameObject& go = NewGameObject("Go");
    TestMeshRenderer* renderer =
        static_cast<TestMeshRenderer*>(AddComponentUnchecked(go, kMeshRenderer, nullptr, nullptr));
    renderer->materials.push_back(material);
    // Nothing refers to this text asset, so it is the single object behind the "Unloading 1" in
    // the report.
    const int stray = Produce(ClassTraits_TextAsset::kClassID);

    const std::string report = CollectAndCapture(true);
    EXPECT_TRUE(Alive(texture));
    EXPECT_TRUE(Alive(material));
    EXPECT_TRUE(Alive(renderer->GetInstanceID()));
    EXPECT_FALSE(Alive(stray));
    EXPECT_NE(std::string::npos, report.find("\nUnloading 1 unused Assets to reduce memory usage. Loaded Objects now: "));

    // The texture was reachable only through the material, so both go in one collection although
    // the material still names the texture.
    renderer->materials.clear();
    CollectAndCapture(true);
    EXPECT_FALSE(Alive(material));
    EXPECT_FALSE(Alive(texture));
}

TEST_F(GarbageCollectorTest, HideFlag32KeepsAnObjectAndWhatItReferences)
{
    const int texture = Produce(kTexture2D);
    const int kept = Produce(kHolderClassID);
    Holder* holder = static_cast<Holder*>(Object::IDToPointer(kept));
    holder->held.SetInstanceID(texture);
    // Only the holder carries the flag; the texture has to survive through the reference alone.
    holder->SetHideFlags(32);
    // The same pair again without the flag. Its loss shows that the flag kept the first pair, not
    // the reference between the two objects.
    const int chainEnd = Produce(kTexture2D);
    const int chainHolder = Produce(kHolderClassID);
    static_cast<Holder*>(Object::IDToPointer(chainHolder))->held.SetInstanceID(chainEnd);

    CollectAndCapture(false);
    EXPECT_TRUE(Alive(kept));
    EXPECT_TRUE(Alive(texture));
    EXPECT_FALSE(Alive(chainHolder));
    EXPECT_FALSE(Alive(chainEnd));
    Track(holder);
    Track(Object::IDToPointer(texture));
}

TEST_F(GarbageCollectorTest, AssetBundlesAreNeverCandidatesAndKeepNothing)
{
    const int bundle = Produce(kAssetBundle);
    Object::IDToPointer(bundle)->SetIsPersistent(true);
    // Nothing refers to the text asset, so it must go even though a persistent bundle stays loaded
    // beside it.
    const int asset = Produce(ClassTraits_TextAsset::kClassID);
    CollectAndCapture(true);
    EXPECT_TRUE(Alive(bundle));
    EXPECT_FALSE(Alive(asset));
    Object::IDToPointer(bundle)->SetIsPersistent(false);
    Track(Object::IDToPointer(bundle));
}

TEST_F(GarbageCollectorTest, UnloadedScriptObjectsAreToldFirst)
{
    // The hook stands for the script component's own answer, which is tested
    // where the scripting runtime runs; here it records when it is asked.
    const GameObjectScriptHooks installed = gGameObjectScriptHooks;
    GameObjectScriptHooks hooks;
    hooks.willUnload = &TellScriptUnloaded;
    gGameObjectScriptHooks = hooks;

    // Two script objects differ only in being attached: this one belongs to no game object and is
    // unloaded, while the one added to the game object below is kept by it.
    const int loose = Produce(ClassTraits_DizoDadurized::kClassID);
    const Object* looseObject = Object::IDToPointer(loose);
    const int asset = Produce(ClassTraits_TextAsset::kClassID);
    GameObject& go = NewGameObject("Go");
    Orvel::Component* attached = AddComponentUnchecked(go, ClassTraits_DizoDadurized::kClassID, nullptr, nullptr);

    CollectAndCapture(true);
    gGameObjectScriptHooks = installed;
    EXPECT_FALSE(Alive(loose));
    EXPECT_FALSE(Alive(asset));
    EXPECT_TRUE(Alive(attached->GetInstanceID()));
    // Deletion may reach the observer after the collection has returned, so the test polls for
    // both events. After 20 seconds it gives up, and the size check below then fails instead of
    // the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;)
    {
        // Taken anew on each pass and released at its end, which lets the observer in between two
        // checks. Holding it across the loop would block the event being waited for.
        std::lock_guard<std::mutex> lock(gDeletedMutex);
        if (gScriptEvents.size() >= 2 || std::chrono::steady_clock::now() > deadline)
            break;
    }
    std::lock_guard<std::mutex> lock(gDeletedMutex);
    // Only the unloaded script object is told, while it is still loaded, and
    // before it is deleted; the one on a game object is kept and not told.
    ASSERT_EQ(2u, gScriptEvents.size());
    EXPECT_EQ('t', gScriptEvents[0].what);
    EXPECT_EQ(looseObject, gScriptEvents[0].object);
    EXPECT_TRUE(gScriptEvents[0].loaded);
    EXPECT_EQ('d', gScriptEvents[1].what);
    EXPECT_EQ(looseObject, gScriptEvents[1].object);
}

TEST_F(GarbageCollectorTest, ReportLinesWithNothingToUnload)
{
    const std::string report = CollectAndCapture(true);
    // regex_match has to cover the whole output, so an extra line or a missing newline fails too.
    // The two spaces before "DeleteObjects" belong to the format.
    const std::regex shape("\nUnloading 0 unused Assets to reduce memory usage\\. Loaded Objects now: [0-9]+\\.\n"
                           "Total: [0-9.]+ ms \\(FindLiveObjects: [0-9.]+ ms CreateObjectMapping: [0-9.]+ ms "
                           "MarkObjects: [0-9.]+ ms  DeleteObjects: [0-9.]+ ms\\)\n\n");
    EXPECT_TRUE(std::regex_match(report, shape)) << report;
}

int gLoadedDuringMarking = 0;
// Runs as a root callback, when the candidates have already been gathered, and leaves the new
// object's ID for the test to check.
void LoadDuringMarking(GarbageCollectorThreadState&)
{
    gLoadedDuringMarking = Object::Produce(ClassTraits_TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault)
                               ->GetInstanceID();
}

TEST_F(GarbageCollectorTest, ManagersAreRootsAndObjectsLoadedWhileMarkingAreReported)
{
    // A manager in a global slot keeps what it references.
    const int texture = Produce(kTexture2D);
    const int manager = Produce(kHolderClassID);
    static_cast<Holder*>(Object::IDToPointer(manager))->held.SetInstanceID(texture);
    // The slot is shared with the rest of the process, so its former manager is remembered and
    // restored before the checks.
    Object* previous = GetManagerPtrFromContext(ManagerContext::kResourceManager);
    SetManagerPtrInContext(ManagerContext::kResourceManager, Object::IDToPointer(manager));

    GlobalCallbacks::Get().garbageCollectSharedAssets.Register(&LoadDuringMarking);
    LogRecorder log;
    CollectAndCapture(true);
    // Left registered, it would load another asset and log the same error in each later
    // collection.
    GlobalCallbacks::Get().garbageCollectSharedAssets.Unregister(&LoadDuringMarking);
    SetManagerPtrInContext(ManagerContext::kResourceManager, previous);

    EXPECT_TRUE(Alive(manager));
    EXPECT_TRUE(Alive(texture));
    EXPECT_EQ(std::vector<std::string>{"UnloadUnusedAssets incorrect caused some assets to load. This can easily cause "
                                       "deadlocks or crashes."},
              log.texts());
    EXPECT_EQ(0, log.entries()[0].instanceID);
    // The object loaded meanwhile was no candidate.
    EXPECT_TRUE(Alive(gLoadedDuringMarking));
    Track(Object::IDToPointer(manager));
    Track(Object::IDToPointer(texture));
    Track(Object::IDToPointer(gLoadedDuringMarking));
}

TEST_F(GarbageCollectorTest, TheNeverScannedClassesAreExact)
{
    // The answer is checked per class ID. 28 and 142 are the texture and the bundle used above; 21
    // in the second list is the material, which has to be scanned or its texture would be lost.
    const int ignored[] = {27, 28, 43, 78, 84, 89, 115, 117, 142, 147, 149, 150, 158, 171};
    for (int classID : ignored)
        EXPECT_TRUE(IsClassIgnoredInGarbageDependencyTracking(classID)) << classID;
    // Derived classes are not included by derivation: movie and procedural textures are scanned.
    const int scanned[] = {21, 23, 114, 152, 186, 0};
    for (int classID : scanned)
        EXPECT_FALSE(IsClassIgnoredInGarbageDependencyTracking(classID)) << classID;
}

TEST_F(GarbageCollectorTest, MarkingIgnoresUnknownAndRepeatedIDs)
{
    const int texture = Produce(kTexture2D);
    const int holder = Produce(kHolderClassID);
    // Drives the collector's state by hand, without running a collection, so that nothing is
    // deleted and the marks can be inspected.
    GarbageCollectorState state(false);
    // The order decides the indices used below: the texture becomes candidate 0 and the holder
    // candidate 1.
    state.AddCandidate(Object::IDToPointer(texture));
    state.AddCandidate(Object::IDToPointer(holder));
    // Has to follow the last AddCandidate and come before the first mark, since marking finds
    // candidates by instance ID through this mapping.
    state.CreateObjectMapping();
    MarkInstanceIDAsRoot(0, state);
    MarkInstanceIDAsRoot(123457, state);
    EXPECT_TRUE(state.roots.empty());
    MarkInstanceIDAsRoot(texture, state);
    EXPECT_TRUE(state.roots.empty());  // marked, never scanned
    EXPECT_NE(0u, state.candidates[0].word & kGarbageCollectorMarkedBit);
    MarkInstanceIDAsRoot(holder, state);
    MarkInstanceIDAsRoot(holder, state);
    // Roots hold candidate indices, not instance IDs. The second call found the holder already
    // marked and added nothing, so index 1 appears once.
    EXPECT_EQ(std::vector<int>{1}, std::vector<int>(state.roots.begin(), state.roots.end()));
    // The mark and the class ID share one word, so setting the mark must leave the class ID
    // readable as 28.
    EXPECT_EQ((uint32_t)kTexture2D, state.candidates[0].word & kGarbageCollectorClassIDMask);

    GarbageCollectorThreadState thread(state);
    MarkObjectAsRoot(static_cast<const Object*>(nullptr), thread);
    EXPECT_TRUE(thread.localStack.empty());
    Track(Object::IDToPointer(texture));
    Track(Object::IDToPointer(holder));
}

TEST_F(GarbageCollectorTest, ProfilerOnlyQueryAndFullCallbackList)
{
    LogRecorder log;
    dynamic_array<Object*> objects(kMemTempAlloc);
    dynamic_array<const char*> names(kMemTempAlloc);
    dynamic_array<int> sizes(kMemTempAlloc);
    dynamic_array<int> references(kMemTempAlloc);
    CalculateAllObjectReferences(objects, names, sizes, references);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Internal: CalculateAllObjectReferences is not implemented when memory profiler is disabled. Enable "
              "memory profiler for the build",
              log.entries()[0].text);

    // A 65th registration is refused and never called.
    CallbackArray<GlobalCallbacks::garbageCollectSharedAssetsCallback>& list =
        GlobalCallbacks::Get().garbageCollectSharedAssets;
    // Static so that the lambda can reach it without a capture; only a lambda without captures
    // converts to the plain function pointer the list stores. It is reset below because it
    // outlives a single run.
    static int overflowCalls = 0;
    overflowCalls = 0;
    const uint32_t before = list.m_NumRegistered;
    // Fills the free places with a callback that can run repeatedly without changing a result.
    // With one registration present and room for 64, this adds 63.
    for (uint32_t i = before; i < (uint32_t)kMaxCallback; ++i)
        list.Register(&KeepEarlierObjects);
    log.clear();
    EXPECT_FALSE(list.Register([](GarbageCollectorThreadState&) { ++overflowCalls; }));
    EXPECT_EQ(std::vector<std::string>{"Callback registration failed. Increase kMaxCallback."}, log.texts());
    // Runs a collection with the list full, so a refused callback that had been stored after all
    // would be counted here.
    CollectAndCapture(false);
    EXPECT_EQ(0, overflowCalls);
    // Stops at the earlier count, which leaves the fixture's own registration for TearDown to
    // remove.
    while (list.m_NumRegistered > before)
        list.Unregister(&KeepEarlierObjects);
}
}
