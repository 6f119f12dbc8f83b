/*
 * Drives the managed side of the object, transform, component and game object bindings and checks
 * the text or value it returns against the native state. Tests build native objects through the
 * fixture, wrap them, and pass the wrappers to static methods of the managed class Bindings.Calls.
 * Exceptions come back as text such as "NullReferenceException: ", so failures are compared like
 * ordinary results. Scripts also write to a journal that TakeJournal reads and empties, which is
 * why tests drain it before the step they examine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

namespace
{
// Lets a managed receiver destroy an object by instance ID in the middle of a message, so a
// broadcast can be tested against a hierarchy that changes under it.
void Receiver_DestroyNow(int instanceID)
{
    DestroyObjectHighLevel(Object::IDToPointer(instanceID), true);
}

void ExportReceiverBindings()
{
    // The string has to match the namespace, class and method of the managed declaration, since
    // Mono finds an internal call by that name.
    scripting_add_internal_call("Bindings.Receiver::DestroyNow", ORVEL_ICALL(Receiver_DestroyNow));
}

// Constructed during static initialisation, so the export function is handed over before a test
// body runs. The unnamed namespace keeps this object apart from those of the same name in the
// other test files.
ManagedTestInternalCalls gRegistration(&ExportReceiverBindings);

MonoString* Text(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

MonoObject* TypeOf(const char* nameSpace, const char* name)
{
    // Mono represents a System.Type as a MonoReflectionType, which begins with a MonoObject, so
    // the cast lets it travel as an ordinary argument.
    return reinterpret_cast<MonoObject*>(
        mono_type_get_object(mono_domain_get(), mono_class_get_type(TestClass(nameSpace, name))));
}

MonoObject* Wrap(Object& object)
{
    return Scripting::ScriptingWrapperFor(&object);
}

std::string Call(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString("Bindings", "Calls", method, arguments);
}

// Adds managed helpers in the Bindings namespace to the script component fixture and gives its
// tests short ways to build scripts and hierarchies.
class ObjectBindingTest : public ScriptComponentTest
{
protected:
    void TearDown() override
    {
        // The managed call comes before the base teardown, while the fixture's environment is
        // still up.
        InvokeStatic("Bindings", "Calls", "ForgetList");
        ScriptComponentTest::TearDown();
    }

    DizoDadurized& Script(GameObject& go, const char* className)
    {
        return Loaded(go, className, true, "Bindings");
    }

    GameObject& Child(const char* name, GameObject& parent, bool active = true)
    {
        GameObject& child = NewGameObject(name, active);
        // The child is made as a root first and then attached, so children end up in the order of
        // the Child calls. Sibling index and search order in the tests rest on that.
        child.GetComponentTransform().SetParent(&parent.GetComponentTransform(), Transform::kKeepLocalPose);
        return child;
    }
};
}

TEST_F(ObjectBindingTest, ObjectCalls)
{
    EXPECT_EQ("fine", Call("DestroyNulls"));
    GameObject& go = NewGameObject("Named");
    MonoObject* wrapper = Wrap(go);
    EXPECT_EQ("Named", Call("Name", {wrapper}));
    EXPECT_EQ("Named (OrvelEngine.GameObject)", Call("Text", {wrapper}));
    int id = go.GetInstanceID();
    EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(InvokeStatic("Bindings", "Calls", "Exists", {&id}))));
    int none = 0;
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(InvokeStatic("Bindings", "Calls", "Exists", {&none}))));
    int unused = 0x7ffffff0;
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(InvokeStatic("Bindings", "Calls", "Exists", {&unused}))));

    // Destroying with delay 0 disables the behaviours at once, also those of
    // the direct children.
    GameObject& child = Child("Child", go);
    DizoDadurized& own = Script(go, "Plain");
    DizoDadurized& childs = Script(child, "Plain");
    // The managed Destroy disables the scripts but leaves the native objects alive for now, which
    // is why own and childs may still be read below. The immediate destroy after it really removes
    // them.
    InvokeStatic("Bindings", "Calls", "Destroy", {wrapper});
    EXPECT_FALSE(own.GetEnabled());
    EXPECT_FALSE(childs.GetEnabled());
    DestroyObjectHighLevel(&go, true);
    // The managed wrapper outlives the native object. It reads as null in Text, while asking for
    // its name throws.
    EXPECT_EQ("null", Call("Text", {wrapper})) << "a destroyed object reads as null";
    EXPECT_EQ("NullReferenceException: ", Call("Name", {wrapper}));
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(InvokeStatic("Bindings", "Calls", "Exists", {&id}))));

    {
        // An object its file still holds counts, although it is not loaded.
        PersistentManagerDouble files;
        int inFile = 0x7ffffff2;
        files.AddLoadableObject(inFile, 1);
        EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(InvokeStatic("Bindings", "Calls", "Exists", {&inFile}))));
        EXPECT_EQ(nullptr, Object::IDToPointer(inFile)) << "asking does not load it";
    }

    EXPECT_EQ("Made True True", Call("NewGameObject", {Text("Made")}));
    EXPECT_EQ("New Game Object True True", Call("NewGameObject", {nullptr}));
}

TEST_F(ObjectBindingTest, TransformCalls)
{
    GameObject& root = NewGameObject("Root");
    GameObject& a = Child("A", root);
    GameObject& b = Child("B", root);
    GameObject& leaf = Child("Leaf", a);
    MonoObject* rootTransform = Wrap(root.GetComponentTransform());
    MonoObject* aTransform = Wrap(a.GetComponentTransform());
    MonoObject* leafTransform = Wrap(leaf.GetComponentTransform());
    // Root has two children, so the valid indices are 0 and 1, and the loop takes the nearest
    // value outside on both ends.
    for (int index : {-1, 2})
        EXPECT_EQ("OrvelException: Transform child out of bounds", Call("ChildAt", {rootTransform, &index})) << index;
    int one = 1;
    EXPECT_EQ("B", Call("ChildAt", {rootTransform, &one}));
    EXPECT_EQ("Root", Call("Root", {leafTransform}));
    EXPECT_EQ("A (OrvelEngine.Transform)", Call("ParentName", {leafTransform}));
    EXPECT_EQ("Leaf (OrvelEngine.Transform)", Call("Find", {rootTransform, Text("A/Leaf")}));
    EXPECT_EQ("True", Call("IsChildOf", {leafTransform, rootTransform}));
    EXPECT_EQ("False", Call("IsChildOf", {rootTransform, leafTransform}));
    EXPECT_EQ("NullReferenceException: ", Call("IsChildOf", {rootTransform, nullptr}));

    // Moving A last turns the order A, B into B, A, which gives A sibling index 1. SetAsFirst puts
    // it back before the later steps.
    InvokeStatic("Bindings", "Calls", "SetAsLast", {aTransform});
    EXPECT_EQ(&b.GetComponentTransform(), &root.GetComponentTransform().GetChild(0));
    EXPECT_EQ(1, *static_cast<int*>(mono_object_unbox(InvokeStatic("Bindings", "Calls", "SiblingIndex", {aTransform}))));
    InvokeStatic("Bindings", "Calls", "SetAsFirst", {aTransform});
    EXPECT_EQ(&a.GetComponentTransform(), &root.GetComponentTransform().GetChild(0));

    EXPECT_EQ("same", Call("LookAtOwnPosition", {leafTransform}));
    EXPECT_EQ("1 0 0", Call("LookAlongZ", {leafTransform}));
    EXPECT_EQ("1 2 3 | 3 2 3 | True", Call("MovePosition", {Wrap(b.GetComponentTransform())}));

    InvokeStatic("Bindings", "Calls", "DetachChildren", {rootTransform});
    // Detaching is checked from both ends: the parent's child list is empty and the child's parent
    // pointer is cleared.
    EXPECT_EQ(0u, root.GetComponentTransform().GetChildrenCount());
    EXPECT_EQ(nullptr, a.GetComponentTransform().GetParent());
}

// Bindings allocate managed objects; a collection that starts in such an
// allocation must not stop the process.
TEST_F(ObjectBindingTest, CollectionsDuringBindingsAreSafe)
{
    int count = 100000;
    MonoObject* seen = InvokeStatic("Bindings", "Calls", "ChurnTransformWrappers", {&count});
    ASSERT_NE(nullptr, seen);
    // The managed loop has to report the full count, so a run cut short by an exception or a
    // collection does not pass.
    EXPECT_EQ(count, *static_cast<int*>(mono_object_unbox(seen)));
}

TEST_F(ObjectBindingTest, ComponentAndGameObjectCalls)
{
    TagManager* tags = NewObject<TagManager>(ClassTraits_TagManager::kClassID);
    tags->Reset();
    // The tag manager sits in a process-wide context slot. The previous one is kept here and put
    // back before the temporary one is destroyed, or the slot would be left pointing at a deleted
    // object.
    Object* previous = GetManagerPtrFromContext(ManagerContext::kTagManager);
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);

    GameObject& go = NewGameObject("Go");
    DizoDadurized& plain = Script(go, "Plain");
    // The wrapper is fetched while the component lives, because it is used again after the native
    // component has been destroyed.
    MonoObject* component = plain.GetInstance();
    EXPECT_EQ("Untagged", Call("Tag", {Wrap(go)}));
    EXPECT_EQ("True", Call("CompareTag", {component, Text("Untagged")}));
    EXPECT_EQ("OrvelException: Tag: NoSuchTag is not defined.", Call("CompareTag", {component, Text("NoSuchTag")}));
    EXPECT_EQ("Go", Call("TransformOf", {component}));
    EXPECT_EQ("same", Call("FastPath", {Wrap(go)}));
    EXPECT_EQ("same", Call("FastPathOfComponent", {component}));

    DestroyObjectHighLevel(&plain, true);
    EXPECT_EQ("NullReferenceException: ", Call("FastPathOfComponent", {component}));
    SetManagerPtrInContext(ManagerContext::kTagManager, previous);
    DestroySingleObject(tags);
}

TEST_F(ObjectBindingTest, ComponentQueries)
{
    // Top holds Off, which is inactive and has a Plain, and On, whose child Grandchild has a
    // Marked. Marked counts as a Plain too, so one type finds both, and the inactive flag decides
    // which comes first.
    GameObject& top = NewGameObject("Top");
    GameObject& off = Child("Off", top, false);
    GameObject& on = Child("On", top);
    GameObject& grandchild = Child("Grandchild", on);
    Script(off, "Plain");
    Script(grandchild, "Marked");
    MonoObject* plainType = TypeOf("Bindings", "Plain");
    bool no = false, yes = true;
    EXPECT_EQ("Grandchild", Call("InChildren", {Wrap(top), plainType, &no})) << "the inactive child is skipped";
    EXPECT_EQ("Off", Call("InChildren", {Wrap(top), plainType, &yes}));
    EXPECT_EQ("Off", Call("InChildren", {Wrap(off), plainType, &no})) << "an inactive object's own components count";

    // Parents: an inactive object is skipped and the walk goes on upwards.
    GameObject& below = Child("Below", off);
    // Top gets its own Plain only now. Had it been there earlier, the searches from Top downwards
    // would have stopped at Top itself.
    Script(top, "Plain");
    EXPECT_EQ("Top", Call("InParent", {Wrap(below), plainType}));

    // Interfaces find engine components and scripts that implement them.
    EXPECT_EQ("Component: Transform Marked", Call("All", {Wrap(grandchild), TypeOf("OrvelEngine", "ITransformLike")}));
    EXPECT_EQ("Component: Marked", Call("All", {Wrap(grandchild), plainType})) << "a script base class";
    EXPECT_EQ("Plain", Call("AllOfType", {Wrap(grandchild), plainType}));
    EXPECT_EQ("Component:", Call("All", {Wrap(grandchild), TypeOf("Bindings", "Other")}));
    EXPECT_EQ("ArgumentException: Type cannot be null.", Call("NullType", {Wrap(top)}));

    // A list refilled with fewer matches keeps its array: the tail is null.
    Script(on, "Plain");
    // Four objects now carry a matching script: Top, Off, On and Grandchild. The version of a
    // managed list guards its enumerators, so a refill from native code has to raise it as an
    // ordinary change would.
    EXPECT_EQ("4 items, 0 nulls of 4, version +1", Call("FillList", {Wrap(top), &yes}));
    EXPECT_EQ("1 items, 3 nulls of 4, version +1", Call("FillList", {Wrap(top), &no}));
}

TEST_F(ObjectBindingTest, MessagesIgnoreTheirOptions)
{
    GameObject& go = NewGameObject("Go");
    Loaded(go, "Arguments", true, "Dispatch");
    TakeJournal();
    for (int options : {0, 1, 4, 12345})
    {
        // Sending succeeds and the method runs for each options value, including one as arbitrary
        // as 12345. Reading the journal in every round keeps the rounds apart.
        EXPECT_EQ("sent", Call("SendTo", {Wrap(go), Text("TakesNothing"), &options}));
        EXPECT_EQ("nothing", TakeJournal()) << options;
    }
}

TEST_F(ObjectBindingTest, BroadcastAndSendByName)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& a = Child("A", parent);
    GameObject& b = Child("B", parent);
    GameObject& grand = Child("Grand", a);
    for (GameObject* go : {&parent, &a, &b, &grand})
        Script(*go, "Receiver");
    TakeJournal();
    int bID = b.GetInstanceID();
    MonoClass* receiver = TestClass("Bindings", "Receiver");
    MonoClassField* field = mono_class_get_field_from_name(receiver, "destroyFromPing");
    // Static fields belong to a class within one domain, so they are written through the vtable
    // for that domain.
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), receiver);
    EXPECT_EQ("sent", Call("Broadcast", {Wrap(a), Text("Ping")}));
    EXPECT_EQ("A,Grand", TakeJournal()) << "grandchildren are reached";
    // The first receiver destroys B before the broadcast gets there.
    mono_field_static_set_value(vtable, field, &bID);
    // The walk goes depth first in sibling order: Parent, A, Grand, B. Parent's handler destroys B
    // while B is still ahead, so the walk has to notice that instead of using a stale pointer.
    EXPECT_EQ("sent", Call("Broadcast", {Wrap(parent), Text("Ping")}));
    EXPECT_EQ("Parent,A,Grand", TakeJournal()) << "the destroyed child is skipped";
    EXPECT_EQ(nullptr, Object::IDToPointer(bID));

    int three = 3;
    MonoObject* boxed = mono_value_box(mono_domain_get(), mono_get_int32_class(), &three);
    // The boxed int does not match the float parameter exactly and is converted on the way. The
    // same boxed value is later sent to the inactive object, so the refusal there is due to its
    // activity.
    EXPECT_EQ("sent", Call("SendValue", {Wrap(grand), Text("M"), boxed}));
    EXPECT_EQ("M 6", TakeJournal()) << "M(float) receives 3.0";
    grand.Deactivate(Orvel::kNormalDeactivate);
    EXPECT_FALSE(Scripting::SendScriptingMessage(grand, "M", boxed)) << "an inactive game object receives nothing";
    EXPECT_EQ("", TakeJournal());
}
