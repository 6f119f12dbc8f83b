/*
 * Exercises the services that link engine objects with managed ones: wrappers and their handles,
 * attached threads, searches, destruction, messages, method look-up, stack frames and logged
 * exceptions. Tests on the ScriptingServicesTest fixture build their objects with helpers such as
 * NewGameObject and AddScript, while the plain ones mostly work on classes of the fixture
 * assembly. Threads started here attach to the root domain before they touch managed objects and
 * detach before they end. Log checks open a LogRecorder ahead of the call, and state put in global
 * contexts is put back by the test that changed it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Core/Diagnostics/Stacktrace.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/Mono/MonoStackFrames.h"
#include "Runtime/MonoTypes/ScriptingLog.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScriptCacheTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScriptingServicesTestSupport.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

using Orvel::GameObject;

using namespace scriptingservicestests;

TEST_F(ScriptingServicesTest, AnObjectGetsOneWrapper)
{
    GameObject& go = NewGameObject("Wrapped");
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&go);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(Engine("GameObject"), mono_object_get_class(wrapper));
    // The wrapper leads back to its object in two ways, by instance ID and by cached native
    // pointer, and both must agree with the object it was made for.
    EXPECT_EQ(go.GetInstanceID(), Scripting::GetInstanceIDFromScriptingWrapper(wrapper));
    EXPECT_EQ(&go, Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    EXPECT_EQ(wrapper, Scripting::ScriptingWrapperFor(&go));
    EXPECT_EQ(wrapper, Scripting::GetScriptingWrapperForInstanceID(go.GetInstanceID()));
    EXPECT_EQ(nullptr, Scripting::GetScriptingWrapperForInstanceID(0));
    EXPECT_EQ(nullptr, Scripting::ScriptingWrapperFor(nullptr));
    // A script component without an instance has none.
    EXPECT_EQ(nullptr, Scripting::ScriptingWrapperFor(&AddScript(go)));
    // The look-up that is given the game object and class ID 4, the ID of Transform, must end at
    // the same wrapper as the direct one, or one component would have two managed identities.
    Transform* transform = go.QueryComponentTransform();
    EXPECT_EQ(Scripting::ScriptingWrapperFor(transform), Scripting::GetComponentObjectToScriptingObject(transform, &go, 4));
}

TEST_F(ScriptingServicesTest, TwoThreadsRacingForAWrapperGetTheSameOne)
{
    // One round may miss the overlap, so the race is repeated. Each round needs a new object,
    // because once a wrapper exists both threads would merely read it.
    for (int round = 0; round < 20; ++round)
    {
        GameObject& go = NewGameObject("Raced");
        // Both threads are held back by a spin, not a lock, so that they reach ScriptingWrapperFor
        // as close together as possible. The other thread attaches before it spins, which keeps
        // the cost of attaching out of the race.
        std::atomic<bool> go_ahead(false);
        MonoObject* fromThread = nullptr;
        std::thread other([&] {
            void* attached = AttachScriptingThread(mono_get_root_domain());
            // A failed assertion leaves only the lambda. fromThread then stays null and the
            // comparison after the join fails as well.
            ASSERT_NE(nullptr, attached);
            while (!go_ahead.load())
            {
            }
            fromThread = Scripting::ScriptingWrapperFor(&go);
            DetachScriptingThread(attached);
        });
        go_ahead.store(true);
        MonoObject* fromMain = Scripting::ScriptingWrapperFor(&go);
        // fromThread is a plain pointer; the join is what makes the other thread's write visible
        // here.
        other.join();
        EXPECT_EQ(fromMain, fromThread);
        EXPECT_EQ(fromMain, go.GetCachedScriptingObject());
        EXPECT_NE(0u, go.GetScriptingGCHandle());
    }
}

TEST(ScriptingThreads, AtMostFourForeignThreadsAreAttached)
{
    std::mutex mutex;
    std::condition_variable changed;
    int attached = 0;
    bool release = false;
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
        holders.emplace_back([&] {
            void* thread = AttachScriptingThread(mono_get_root_domain());
            std::unique_lock<std::mutex> lock(mutex);
            attached += thread != nullptr ? 1 : 0;
            changed.notify_all();
            // The wait gives up the mutex but not the attachment, so the four slots stay taken
            // while the main thread tries a fifth.
            changed.wait(lock, [&] { return release; });
            // Unlocked before detaching so that the other holders can wake and leave at the same
            // time.
            lock.unlock();
            DetachScriptingThread(thread);
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return attached == 4; });
    }
    // Starts as a non-null value, so a null after the join can only come from the refused attach.
    void* fifth = reinterpret_cast<void*>(1);
    std::thread([&] { fifth = AttachScriptingThread(mono_get_root_domain()); }).join();
    EXPECT_EQ(nullptr, fifth);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (std::thread& holder : holders)
        holder.join();

    // Nested attaches are counted.
    std::thread([] {
        // The second attach returns the same handle and raises the count to 2. The first detach
        // lowers it to 1 and the thread stays attached, the second reaches 0 and really detaches,
        // and the third finds nothing to undo and returns false.
        void* first = AttachScriptingThread(mono_get_root_domain());
        void* second = AttachScriptingThread(mono_get_root_domain());
        EXPECT_EQ(first, second);
        EXPECT_TRUE(DetachScriptingThread(first));
        EXPECT_TRUE(mono_orvel_thread_is_attached());
        EXPECT_TRUE(DetachScriptingThread(first));
        EXPECT_FALSE(mono_orvel_thread_is_attached());
        EXPECT_FALSE(DetachScriptingThread(first));
    }).join();
}

TEST(ScriptingThreads, AThreadKeepsItsSlotWhenAnEarlierOneIsFreed)
{
    std::mutex mutex;
    std::condition_variable changed;
    // The baton between the threads: 1 means the first is attached, 2 the second is attached too,
    // 3 the first has detached. Waiters test for "at least", so one that arrives late still
    // passes.
    int step = 0;
    auto waitFor = [&](int value) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return step >= value; });
    };
    auto advance = [&](int value) {
        std::lock_guard<std::mutex> lock(mutex);
        step = value;
        changed.notify_all();
    };
    // Both start with the value that fails the test, so a thread that never gets to write them
    // can't pass by accident.
    bool stillAttached = false;
    bool attachedAtEnd = true;
    std::thread first([&] {
        void* thread = AttachScriptingThread(mono_get_root_domain());
        advance(1);
        waitFor(2);
        DetachScriptingThread(thread); // frees the first slot
        advance(3);
    });
    std::thread second([&] {
        waitFor(1);
        void* thread = AttachScriptingThread(mono_get_root_domain());
        advance(2);
        waitFor(3);
        // A free slot now lies ahead of the one this thread holds. Taking the first free slot,
        // without looking for its own first, would split the count over two slots. Counted
        // correctly it goes to 2, so one detach leaves the thread attached and the next one ends
        // it.
        AttachScriptingThread(mono_get_root_domain()); // counted in its own slot
        DetachScriptingThread(thread);
        stillAttached = mono_orvel_thread_is_attached();
        DetachScriptingThread(thread);
        attachedAtEnd = mono_orvel_thread_is_attached();
    });
    first.join();
    second.join();
    EXPECT_TRUE(stillAttached);
    EXPECT_FALSE(attachedAtEnd);
}

TEST_F(ScriptingServicesTest, FindObjectsOfTypeByMode)
{
    GameObject& active = NewGameObject("Active");
    GameObject& inactive = NewGameObject("Inactive", false);
    GameObject& persistent = NewGameObject("Persistent");
    persistent.SetIsPersistent(true);
    GameObject& hidden = NewGameObject("Hidden");
    hidden.SetHideFlags(4);
    // The search covers all loaded objects, including ones left from elsewhere, so the results are
    // narrowed to these four IDs before they are compared.
    const std::set<int> ours = {active.GetInstanceID(), inactive.GetInstanceID(), persistent.GetInstanceID(),
                                hidden.GetInstanceID()};
    struct Case
    {
        Scripting::FindMode mode;
        std::set<int> expected;
    };
    // Each object differs from the active one in a single property, so a wrong set shows which
    // test failed. The first mode drops the inactive, persistent and hidden objects, the second
    // only the hidden one, and the third none.
    const Case cases[] = {
        {Scripting::kFindActiveSceneObjects, {active.GetInstanceID()}},
        {Scripting::kFindAssets, {active.GetInstanceID(), inactive.GetInstanceID(), persistent.GetInstanceID()}},
        {Scripting::kFindAnything, ours},
    };
    for (const Case& c : cases)
    {
        std::set<int> found;
        for (int id : InstanceIDs(Scripting::FindObjectsOfType(TypeOf(Engine("GameObject")), c.mode)))
            if (ours.count(id) != 0)
                found.insert(id);
        EXPECT_EQ(c.expected, found) << c.mode;
    }
    // Components of active game objects, by a base class.
    const std::set<int> transforms = InstanceIDs(Scripting::FindObjectsOfType(TypeOf(Engine("Component")), Scripting::kFindActiveSceneObjects));
    EXPECT_EQ(1u, transforms.count(active.QueryComponentTransform()->GetInstanceID()));
    // The Transform is left out because its game object is inactive.
    EXPECT_EQ(0u, transforms.count(inactive.QueryComponentTransform()->GetInstanceID()));
}

TEST_F(ScriptingServicesTest, FindObjectsOfTypeRefusesBadTypes)
{
    {
        // Each case has its own recorder, so the message of one can't satisfy the check of the
        // other. A refused type gives null, not an empty array.
        LogRecorder log;
        EXPECT_EQ(nullptr, Scripting::FindObjectsOfType(nullptr, Scripting::kFindAssets));
        EXPECT_TRUE(Logged(log, "FindAllObjectsOfType: Invalid Type"));
    }
    {
        LogRecorder log;
        EXPECT_EQ(nullptr, Scripting::FindObjectsOfType(TypeOf(mono_get_string_class()), Scripting::kFindAssets));
        EXPECT_TRUE(Logged(log, "FindAllObjectsOfType: The type has to be derived from OrvelEngine.Object. Type is String."));
    }
}

TEST_F(ScriptingServicesTest, DestroyDisablesBehavioursAtOnceAndDestroysLater)
{
    // Destruction needs the time and the queue of delayed calls, so both managers are put in the
    // global context for this test and taken out at its end.
    TimeManager* time = NewObject<TimeManager>(ClassTraits_TimeManager::kClassID);
    DelayedCallManager* calls = NewObject<DelayedCallManager>(ClassTraits_DelayedCallManager::kClassID);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);

    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewGameObject("Child");
    GameObject& grandchild = NewGameObject("Grandchild");
    child.QueryComponentTransform()->SetParent(parent.QueryComponentTransform(), Transform::kKeepLocalPose);
    grandchild.QueryComponentTransform()->SetParent(child.QueryComponentTransform(), Transform::kKeepLocalPose);
    DizoDadurized& own = AddScript(parent);
    DizoDadurized& childs = AddScript(child);
    DizoDadurized& grandchilds = AddScript(grandchild);
    // All scripts start enabled; otherwise the checks that they were disabled would prove nothing.
    for (DizoDadurized* behaviour : {&own, &childs, &grandchilds})
        behaviour->SetEnabled(true);
    // Kept because the reference can't be used once the object is destroyed; the ID can still be
    // looked up.
    const int parentID = parent.GetInstanceID();

    {
        // In edit mode the call must only log: the script stays enabled and nothing is queued.
        // Play mode is restored at the end of the block, since the steps after it depend on it.
        SetIsWorldPlaying(false);
        LogRecorder log;
        Scripting::DestroyObjectFromScripting(PPtr<Object>(&parent), 0.0f);
        EXPECT_TRUE(Logged(log, "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think "
                                "twice if you really want to destroy something in edit mode. Since this will "
                                "destroy objects permanently."));
        EXPECT_TRUE(own.GetEnabled());
        EXPECT_EQ(0u, calls->GetCallCount());
        SetIsWorldPlaying(true);
    }

    // Even with a delay of 0 the parent still exists after the call. One queued call stands for
    // the whole hierarchy, not one for each object.
    Scripting::DestroyObjectFromScripting(PPtr<Object>(&parent), 0.0f);
    EXPECT_FALSE(own.GetEnabled());
    EXPECT_FALSE(childs.GetEnabled());
    EXPECT_TRUE(grandchilds.GetEnabled()); // one level only
    EXPECT_EQ(&parent, Object::IDToPointer(parentID));
    EXPECT_EQ(1u, calls->GetCallCount());
    // Clearing the queue also carries out the pending destruction: afterwards the parent's ID
    // leads to nothing.
    calls->ClearAll();
    EXPECT_EQ(nullptr, Object::IDToPointer(parentID));

    Scripting::DestroyObjectFromScripting(PPtr<Object>(), 0.0f); // nothing to do
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
}

TEST_F(ScriptingServicesTest, CreatedGameObjectsAndReferenceCasts)
{
    // A null name is allowed and falls back to the default name checked below.
    GameObject* named = MonoCreateGameObject(nullptr);
    ASSERT_NE(nullptr, named);
    EXPECT_STREQ("New Game Object", named->GetName());
    EXPECT_NE(nullptr, named->QueryComponentTransform());
    EXPECT_TRUE(named->IsActive());
    GameObject* other = MonoCreateGameObject("Other");
    EXPECT_STREQ("Other", other->GetName());

    DizoDadurized& script = AddScript(*other);
    // The cast goes by the real class of the object: a script passes as a Behaviour, its base,
    // while a game object does not. An empty reference gives null, so callers need no check of
    // their own beforehand.
    EXPECT_EQ(named, dynamic_pptr_cast<GameObject*>(PPtr<Object>(named)));
    EXPECT_EQ(nullptr, dynamic_pptr_cast<Behaviour*>(PPtr<Object>(named)));
    EXPECT_EQ(&script, dynamic_pptr_cast<Behaviour*>(PPtr<Object>(&script)));
    EXPECT_EQ(nullptr, dynamic_pptr_cast<GameObject*>(PPtr<Object>()));
    // These two were not made by the fixture's NewGameObject, so the test destroys them itself.
    DestroyObjectHighLevel(named, true);
    DestroyObjectHighLevel(other, true);
}

TEST_F(ScriptingServicesTest, ComponentsByName)
{
    GameObject& go = NewGameObject("Named");
    EXPECT_EQ(Scripting::ScriptingWrapperFor(go.QueryComponentTransform()),
              Scripting::GetScriptingWrapperOfComponentOfGameObject(go, "Transform"));
    // A component the object lacks, an empty name and an unknown name all end the same way, with
    // null.
    EXPECT_EQ(nullptr, Scripting::GetScriptingWrapperOfComponentOfGameObject(go, "Camera"));
    EXPECT_EQ(nullptr, Scripting::GetScriptingWrapperOfComponentOfGameObject(go, ""));
    EXPECT_EQ(nullptr, Scripting::GetScriptingWrapperOfComponentOfGameObject(go, "NoSuchScript"));
}

TEST_F(ScriptingServicesTest, ScriptableObjectsNeedAKnownScript)
{
    LogRecorder log;
    EXPECT_EQ(nullptr, Scripting::CreateZevorivoroRuravu("NoSuchScript"));
    EXPECT_TRUE(Logged(log, "Instance of NoSuchScript couldn't be created because there is no script with that name."));
    EXPECT_EQ(nullptr, Scripting::CreateZevorivoroRuravuWithType(nullptr, true));

    // A managed scriptable object made with its constructor gets its engine object.
    MonoObject* managed = mono_object_new(mono_domain_get(), TestClass("Fixtures", "UserScriptable"));
    // The IDs are listed before and after the call because the new engine object isn't handed
    // back; the one ID missing from the first list is the new one, and it is destroyed so that it
    // doesn't outlive the test.
    dynamic_array<int> before;
    Object::FindInstanceIDsOfType(114, before, false);
    Scripting::CreateEngineZevorivoroRuravu(managed);
    EXPECT_TRUE(Logged(log, "Fixtures.UserScriptable must be instantiated using the ZevorivoroRuravu.CreateInstance "
                            "method instead of new UserScriptable."));
    dynamic_array<int> after;
    Object::FindInstanceIDsOfType(114, after, false);
    EXPECT_EQ(before.size() + 1, after.size());
    for (int id : after)
        if (std::find(before.begin(), before.end(), id) == before.end())
            DestroySingleObject(Object::IDToPointer(id));
}

TEST(ScriptingMethods, SearchesByFilterAndOverride)
{
    MonoClass* base = TestClass("Fixtures", "Base");
    MonoClass* derived = TestClass("Fixtures", "Derived");
    using namespace ScriptingMethodFiltering;
    EXPECT_TRUE(Scripting::GetMethod(nullptr, "Pick").IsNull());
    EXPECT_FALSE(Scripting::GetMethod(derived, "Pick").IsNull());
    EXPECT_FALSE(Scripting::GetMethod("ManagedTestScripts.dll", "Fixtures", "Base", "Stat").IsNull());
    EXPECT_TRUE(Scripting::GetMethod("ManagedTestScripts.dll", "Fixtures", "Missing", "Stat").IsNull());
    // Stat is a static method that Derived only inherits. The instance filter therefore rejects
    // it, the static filter finds it through the base class, and a search that stays in Derived
    // finds nothing.
    EXPECT_TRUE(Scripting::GetMethodWithSearchOptions(derived, "Stat", kInstanceMethodsOnly).IsNull());
    EXPECT_FALSE(Scripting::GetMethodWithSearchOptions(derived, "Stat", kStaticMethodsOnly).IsNull());
    EXPECT_TRUE(Scripting::GetMethodWithSearchOptions(derived, "Stat", kDontSearchBaseClasses).IsNull());
    // With a base class given, a method that comes from that base doesn't count as an override.
    // With null there is no base to rule out and the inherited method is returned.
    EXPECT_TRUE(Scripting::GetOverrideMethodOnly("Stat", derived, base).IsNull());
    EXPECT_FALSE(Scripting::GetOverrideMethodOnly("Stat", derived, nullptr).IsNull());
    EXPECT_EQ(derived, Scripting::GetFirstNonGenericParentClass(derived, base));

    struct Case
    {
        int filter;
        bool isInstance;
        int parameters;
        bool matches;
    };
    // The filters are bits and can be combined, as in the row with two of them; 0 lets everything
    // through. The last row passes a static method with two parameters because
    // kDontSearchBaseClasses says where to search, not what the method looks like.
    const Case cases[] = {
        {0, true, 3, true},
        {kStaticMethodsOnly, true, 0, false},
        {kStaticMethodsOnly, false, 0, true},
        {kInstanceMethodsOnly, false, 0, false},
        {kMethodsWithoutArguments, true, 1, false},
        {kMethodsWithoutArguments | kInstanceMethodsOnly, true, 0, true},
        {kDontSearchBaseClasses, false, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, MethodDescriptionMatchesSearchFilter(c.filter, c.isInstance, c.parameters)) << c.filter;
    // Tells whether a filter has to look at the signature at all.
    EXPECT_FALSE(FilterOnSignature(kDontSearchBaseClasses));
    EXPECT_TRUE(FilterOnSignature(kMethodsWithoutArguments));
}

TEST(ScriptingObjects, ArraysOfObjects)
{
    // The null element counts towards the length and is read back as null.
    MonoObject* objects[2] = {mono_object_new(mono_domain_get(), TestClass("Fixtures", "Base")), nullptr};
    MonoArray* array = Scripting::CreateScriptingArrayFromScriptingObjects(objects, 2, TestClass("Fixtures", "Base"));
    ASSERT_EQ(2, scripting_array_length(array));
    EXPECT_EQ(objects[0], Scripting::GetScriptingArrayObjectElementNoRefImpl(array, 0));
    EXPECT_EQ(nullptr, Scripting::GetScriptingArrayObjectElementNoRefImpl(array, 1));
}

namespace
{
// Global so that the handle stored by the short-lived thread can be read on the main thread
// afterwards.
TrackedReferenceBase gTracked;

// Kept out of line so that the pointer to the face lives in a frame that is gone when the caller
// goes on, which leaves the collector fewer stale references to find.
__attribute__((noinline)) void MakeFace(MonoClass* klass)
{
    // The check below reads the first field after the MonoObject header, which is two pointers: 2
    // * 8 = 16 bytes on a 64-bit platform. The managed class must keep its pointer field first.
    MonoObject* face = Scripting::TrackedReferenceBaseToScriptingObjectImpl(&gTracked, klass);
    // Written where the managed side reads it.
    EXPECT_EQ(reinterpret_cast<void*>(&gTracked),
              *reinterpret_cast<void**>(reinterpret_cast<char*>(face) + 16));
    EXPECT_EQ(face, Scripting::TrackedReferenceBaseToScriptingObjectImpl(&gTracked, klass));
}
}

TEST(ScriptingObjects, ATrackedReferenceKeepsItsFaceWhileItLives)
{
    MonoClass* klass = TestClass("Fixtures", "TrackedFace");
    EXPECT_EQ(nullptr, Scripting::TrackedReferenceBaseToScriptingObjectImpl(nullptr, klass));
    // Made on a thread of its own, whose stack holds no stale reference afterwards.
    std::thread([klass] {
        void* attached = AttachScriptingThread(mono_get_root_domain());
        MakeFace(klass);
        DetachScriptingThread(attached);
    }).join();
    const ScriptingGCHandle first = gTracked.m_MonoObjectReference;
    // The handle stays non-zero even after its target is collected, so a set handle alone doesn't
    // mean that there is a live face.
    ASSERT_NE(0u, first);
    CollectGarbageThoroughly();
    // A stack scanned conservatively may still seem to refer to the face. The case under test
    // can't be reached then, so the test is skipped and not failed.
    if (scripting_gchandle_get_target(first) != nullptr)
        GTEST_SKIP() << "the collector kept the face alive";
    // The old handle is set but its target is gone; the call has to notice this, make a new face
    // and store a handle to it.
    MonoObject* renewed = Scripting::TrackedReferenceBaseToScriptingObjectImpl(&gTracked, klass);
    ASSERT_NE(nullptr, renewed);
    EXPECT_EQ(reinterpret_cast<void*>(&gTracked), *reinterpret_cast<void**>(reinterpret_cast<char*>(renewed) + 16));
    EXPECT_EQ(renewed, scripting_gchandle_get_target(gTracked.m_MonoObjectReference));
}

TEST(ScriptingFrames, AnAddressInsideAJittedMethodNamesIt)
{
    MonoMethod* method = mono_class_get_method_from_name(TestClass("Fixtures", "Invocations"), "Static", 0);
    ASSERT_NE(nullptr, method);
    // Compiles the method without running it and returns the start of its native code.
    char* code = static_cast<char*>(mono_compile_method(method));
    ASSERT_NE(nullptr, code);
    ManagedStackFrame frame;
    // One byte past the start, because addresses found on a stack point into a method and not at
    // its beginning; matching only the start address would fail here.
    ASSERT_TRUE(TryGetManagedStackFrameDetails(code + 1, frame));
    EXPECT_EQ("Static", frame.methodName);
    EXPECT_EQ("ManagedTestScripts", frame.assemblyImageName);
    EXPECT_NE(std::string::npos, frame.fullMethodName.find("Invocations:Static"));

    // The address of a local variable lies on the stack, outside any compiled method, so the
    // look-up must return false.
    int local = 0;
    EXPECT_FALSE(TryGetManagedStackFrameDetails(&local, frame));
}

TEST_F(ScriptingServicesTest, MessagesWithoutReceiversReachNobody)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewGameObject("Child");
    GameObject& inactive = NewGameObject("Inactive", false);
    child.QueryComponentTransform()->SetParent(parent.QueryComponentTransform(), Transform::kKeepLocalPose);
    // The scripts added here have no managed instance, so each walk over the hierarchy does meet
    // script components but finds nothing to call. Both the plain string and the std::string
    // overloads are used.
    AddScript(child);
    AddScript(inactive);
    EXPECT_FALSE(Scripting::SendScriptingMessage(parent, "OnPing", nullptr));
    EXPECT_FALSE(Scripting::SendScriptingMessage(inactive, "OnPing", nullptr));
    EXPECT_FALSE(Scripting::BroadcastScriptingMessage(parent, "OnPing", nullptr));
    EXPECT_FALSE(Scripting::SendScriptingMessageUpwards(child, std::string("OnPing"), nullptr, 0));
    EXPECT_FALSE(Scripting::BroadcastScriptingMessage(NewBareGameObject("Bare"), std::string("OnPing"), nullptr, 1));
}

TEST(ScriptingExceptions, ALoggedExceptionCarriesThePrefixAndTheObject)
{
    MonoObject* exception = nullptr;
    // With somewhere to put it, the thrown exception comes back as an object that can be logged
    // afterwards.
    InvokeStatic("Fixtures", "Invocations", "Throws", {}, &exception);
    ASSERT_NE(nullptr, exception);
    LogRecorder log;
    Scripting::LogException(reinterpret_cast<MonoException*>(exception), 321, "While testing: ");
    ASSERT_EQ(1u, log.entries().size());
    // Position 0 means that the text begins with the prefix, directly followed by the exception's
    // class name without its namespace and then its message.
    EXPECT_EQ(0u, log.entries()[0].text.find("While testing: InvalidOperationException: thrown on purpose"));
    EXPECT_EQ(0x20104, log.entries()[0].mode);
    EXPECT_EQ(321, log.entries()[0].instanceID);
    // A fresh recorder, since the first one already holds an entry. A null exception must log
    // nothing, not even the prefix.
    LogRecorder none;
    Scripting::LogException(nullptr, 1, "");
    EXPECT_TRUE(none.entries().empty());
}

TEST(ScriptingProjectFolder, EveryReloadTellsTheStackTraceHelperTheCurrentFolder)
{
    MonoClass* utility = Engine("StackTraceUtility");
    MonoClassField* field = mono_class_get_field_from_name(utility, "ProjectFolder");
    ASSERT_NE(nullptr, field);
    MonoString* folder = nullptr;
    // Static fields belong to a domain's vtable, so a newly loaded domain starts with an empty
    // field and has to be told the folder again. For a reference field the call writes the object
    // pointer into folder.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), utility), field, &folder);
    ASSERT_NE(nullptr, folder);
    // Mono allocates this copy, and it has to be freed with mono_free; the comparison makes its
    // own std::string before that.
    char* text = mono_string_to_utf8(folder);
    EXPECT_EQ(ManagedFixtureDataFolder() + "/", std::string(text));
    mono_free(text);
}

TEST_F(ScriptingServicesTest, AVoidMethodGetsTheWrapperOfTheObject)
{
    GameObject& go = NewGameObject("Argument");
    const ScriptingMethodMono method =
        scripting_class_get_method_from_name(TestClass("Fixtures", "Invocations"), "TakesObject", 1);
    ASSERT_FALSE(method.IsNull());
    // The native object is passed, but the managed method receives its wrapper, and the instance
    // ID it remembers is read back through a second call. That call returns a boxed int, hence the
    // unboxing.
    Scripting::CallVoidInstanceMethod(method, &go);
    EXPECT_EQ(go.GetInstanceID(),
              *static_cast<int*>(mono_object_unbox(InvokeStatic("Fixtures", "Invocations", "GetLastInstanceID"))));
    // Null is passed on as a null argument and the call still takes place: the stored value
    // changes to -1 instead of keeping the ID from the call before.
    Scripting::CallVoidInstanceMethod(method, nullptr);
    EXPECT_EQ(-1, *static_cast<int*>(mono_object_unbox(InvokeStatic("Fixtures", "Invocations", "GetLastInstanceID"))));
}
