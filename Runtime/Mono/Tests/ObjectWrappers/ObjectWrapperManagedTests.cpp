/*
 * Native objects are tied to managed wrappers in both directions: the wrapper stores the ID and a
 * raw pointer, and the object reaches the wrapper through a GC handle. The tests follow that link
 * through destruction, through the change from a strong to a weak handle and back, and through a
 * garbage collection. Destruction steps are logged in a shared journal, whose order is compared as
 * a whole.
 */
#include "Runtime/Objects/Tests/ObjectDestructionJournal.h"

#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

// Engine objects with real managed wrappers (the runtime is started).

namespace
{
char kFirst[] = "first";
char kSecond[] = "second";

// Fills in only the wrapper's side of the link. The object does not know the wrapper until
// SetCachedScriptingObject is called.
MonoObject* NewWrapper(Object* object)
{
    MonoObject* wrapper = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "Object"));
    Scripting::SetInstanceIDOnScriptingWrapper(wrapper, object->GetInstanceID());
    Scripting::SetCachedPtrOnScriptingWrapper(wrapper, object);
    return wrapper;
}

TEST_F(ObjectDestructionTest, StepOneRunsEventsUnregistersCleansUpAndDetachesTheWrapper)
{
    JournalObject* object = NewJournalObject();
    const int id = object->GetInstanceID();
    MonoObject* wrapper = NewWrapper(object);
    object->SetCachedScriptingObject(wrapper);
    // Copied before the destruction, because the object cannot be asked for it afterwards.
    const ScriptingGCHandle handle = object->GetScriptingGCHandle();
    ASSERT_NE(0u, handle);
    EXPECT_EQ(wrapper, scripting_gchandle_get_target(handle));
    object->AddEvent(&JournalEvent, kFirst);
    object->AddEvent(&JournalEvent, kSecond);
    Object::RegisterDestroyedCallback(&JournalDestroyed);

    DestroySingleObject(object);

    // Events run in reverse order of adding, so "second" comes first. The cleanup still sees the
    // real ID, already unregistered, while the destructor sees ID 0 and no wrapper.
    const std::vector<std::string> expected = {
        "event second code=2 with sender",
        "event first code=2 with sender",
        "destroyed callback id=" + std::to_string(id),
        "MainThreadCleanup id=" + std::to_string(id) + " unregistered",
        "destructor id=0 no wrapper",
    };
    EXPECT_EQ(expected, gJournal);
    EXPECT_EQ(0, Scripting::GetInstanceIDFromScriptingWrapper(wrapper));
    EXPECT_EQ(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    EXPECT_EQ(nullptr, scripting_gchandle_get_target(handle)); // the handle was freed
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

// Gives the object a wrapper and checks the round trip through a weak
// handle; leaves the object holding only the weak handle. Kept out of line so
// that no reference to the wrapper stays on the test's frame.
__attribute__((noinline)) void WeakHandleRoundTrip(JournalObject* object)
{
    MonoObject* wrapper = NewWrapper(object);
    object->SetCachedScriptingObject(wrapper);
    EXPECT_EQ(wrapper, object->GetCachedScriptingObject());
    EXPECT_NE(0u, object->GetScriptingGCHandle());

    // While the handle is weak, the object reports no wrapper and the wrapper's native pointer is
    // null, yet the handle itself is not 0.
    object->SetupWeakHandle();
    EXPECT_EQ(nullptr, object->GetCachedScriptingObject());
    EXPECT_EQ(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    EXPECT_NE(0u, object->GetScriptingGCHandle());

    // Works here because the local variable still keeps the wrapper alive.
    EXPECT_TRUE(object->RevertWeakHandle());
    EXPECT_EQ(wrapper, object->GetCachedScriptingObject());

    object->SetupWeakHandle();
}

TEST_F(ObjectDestructionTest, WeakHandleLetsTheWrapperGoAndComesBackWhileItLives)
{
    JournalObject* object = Track(NewJournalObject());
    EXPECT_FALSE(object->RevertWeakHandle()); // no handle at all

    WeakHandleRoundTrip(object);
    CollectGarbageThoroughly();

    // The wrapper has been collected, so the revert fails and also drops the dead handle, which
    // reads 0 afterwards.
    EXPECT_FALSE(object->RevertWeakHandle());
    EXPECT_EQ(0u, object->GetScriptingGCHandle());
    EXPECT_EQ(nullptr, object->GetCachedScriptingObject());
}

// A second SetupWeakHandle swaps the weak handle for a new one and frees the
// first (which would otherwise never be freed).
TEST_F(ObjectDestructionTest, ASecondWeakHandleReleasesTheFirst)
{
    JournalObject* object = Track(NewJournalObject());
    MonoObject* wrapper = NewWrapper(object);
    // This handle keeps the wrapper alive while the object holds only weak ones; otherwise a
    // collection could clear the targets compared below.
    const ScriptingGCHandle keepAlive = scripting_gchandle_new(wrapper);
    object->SetCachedScriptingObject(wrapper);
    object->SetupWeakHandle();
    const ScriptingGCHandle first = object->GetScriptingGCHandle();
    ASSERT_EQ(wrapper, scripting_gchandle_get_target(first));

    object->SetupWeakHandle();
    const ScriptingGCHandle second = object->GetScriptingGCHandle();
    EXPECT_NE(first, second);
    EXPECT_EQ(nullptr, scripting_gchandle_get_target(first)) << "the first weak handle was freed";
    EXPECT_EQ(wrapper, scripting_gchandle_get_target(second));

    EXPECT_TRUE(object->RevertWeakHandle());
    EXPECT_EQ(wrapper, object->GetCachedScriptingObject());
    // Detaches the wrapper from the object before the test gives up its own handle.
    object->SetCachedScriptingObject(nullptr);
    scripting_gchandle_free(keepAlive);
}
}
