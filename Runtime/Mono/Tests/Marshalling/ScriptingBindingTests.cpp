/*
 * Native functions are registered as internal calls and driven from managed code, so each test
 * makes a round trip: C++ invokes a managed method by name, which calls back into a function
 * defined here. An exception raised on the native side comes back as text of the form
 * "type|message", and an empty string means that nothing was raised. Wrappers hold raw pointers to
 * counters that live on the test's stack, so those counters must outlive the calls that use them.
 * The registration object at namespace scope hands over the exporting function before the tests
 * run.
 */
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/object.h>

#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

// Internal calls called from C#: raises, receivers, pointer owners, arrays.

namespace
{
struct NativeCounter
{
    int instanceID;
    int total;
    int GetInstanceID() const { return instanceID; }
};

// Goes to 1 while a CountedGuard lives and back to 0 when its destructor runs. A raise that jumped
// over the native frame without unwinding it would leave 1 here.
int gGuardsAlive = 0;
struct CountedGuard
{
    CountedGuard() { ++gGuardsAlive; }
    ~CountedGuard() { --gGuardsAlive; }
};

void TestProbe_CUSTOM_Empty() {}
void TestProbe_CUSTOM_RaiseArgument(int value) { Scripting::RaiseArgumentException("x %d", value); }
void TestProbe_CUSTOM_RaiseEngine(MonoString* message)
{
    // The managed text goes in as an argument of "%s", not as the format, so a percent sign in it
    // is not read as a conversion.
    Scripting::RaiseMonoException("%s", ICallString(message).AsUTF8().c_str());
}
void TestProbe_CUSTOM_RaiseSecurity() { Scripting::RaiseSecurityException("denied"); }
int TestProbe_CUSTOM_RaiseIfNullReturns(MonoObject* value)
{
    // Leaves by exception when value is null, so the return below is reached only with an object.
    Scripting::RaiseIfNull(value);
    return 1;
}
void TestProbe_CUSTOM_RaiseHoldingGuard()
{
    // Must be constructed before the raise: the exception then has to pass through a frame with a
    // live local, which is what NoDestructorIsSkipped checks.
    CountedGuard guard;
    Scripting::RaiseInvalidOperationException("with a guard alive");
}
int TestProbe_CUSTOM_ArrayLength(MonoArray* values) { return (int)ScriptingArrayView<int>(values).length; }
int TestProbe_CUSTOM_SumList(MonoObject* list)
{
    ScriptingArrayView<int> items(GetScriptingListItems(list));
    int sum = 0;
    // The bound is the list's count, not the length of the backing array, which can be larger: a
    // list can count 1 item while its array has 8 places.
    for (int i = 0; i < GetScriptingListCount(list); ++i)
        sum += items.data[i];
    return sum;
}
// Kinds 0 to 8 match the positions of the expected table in EveryRaiseKind, so a kind added here
// needs its text at the same index there. A kind with no case returns without raising.
void TestProbe_CUSTOM_RaiseKind(int kind)
{
    switch (kind)
    {
        // The cases without a break rely on the raise not returning. Case 7 has one because
        // RaiseIfNull does return for a pointer that is not null.
        case 0: Scripting::RaiseNullException("n%d", 0);
        case 1: Scripting::RaiseOutOfRangeException("index %d", 9);
        case 2: Scripting::RaiseInvalidOperationException("not now");
        case 3: Scripting::RaiseNotImplementedException("later");
        case 4: Scripting::RaiseArgumentNullException("target");
        case 5: Scripting::RaiseManagedException("System.IO", "FileNotFoundException", "%s", "gone.txt");
        case 6: Scripting::RaiseNullExceptionObject(nullptr);
        case 7: Scripting::RaiseIfNull(static_cast<const void*>(nullptr)); break;
        case 8: scripting_raise_exception(mono_get_exception_argument_out_of_range("count"));
        // 6,000 characters are more than the 5,120-byte message buffer holds, so this kind
        // exercises the cut.
        case 100: Scripting::RaiseArgumentException("%s", std::string(6000, 'm').c_str());
    }
}

void Counter_CUSTOM_Add(MonoObject* self, int amount)
{
    ReadOnlyScriptingObjectOfType<NativeCounter> counter(self);
    // With the wrapper's cached pointer cleared, the access through counter raises before the
    // addition, so the total keeps its value.
    counter->total += amount;
}
int Counter_CUSTOM_IDFromWrapper(MonoObject* counter)
{
    // Takes the ID stored in the wrapper itself, so it still answers after the native pointer is
    // cleared; a null argument gives 0.
    return ReadOnlyScriptingObjectOfType<NativeCounter>(counter).GetInstanceIDFromWrapper();
}
int Counter_CUSTOM_IDFromNative(MonoObject* counter)
{
    // Goes through the native object, so it gives 0 once the cached pointer is null, even though
    // the wrapper still holds the former ID.
    return ReadOnlyScriptingObjectOfType<NativeCounter>(counter).GetInstanceIDFromNativeObject();
}
int NativeBox_CUSTOM_Read(MonoObject* self)
{
    // GetRef raises a NullReferenceException with the message "GetRef" when the pointer field is
    // null, so total is not read through a null pointer.
    return ScriptingObjectWithIntPtrField<NativeCounter>(self).GetRef().total;
}

// Mono finds an internal call by the text "Namespace.Class::Method", so these names must match the
// managed declarations exactly. A mismatch shows up when the method is called, not when this code
// is built.
void ExportTestProbeCallBindings()
{
    scripting_add_internal_call("OrvelEngine.TestProbe::Empty", ORVEL_ICALL(TestProbe_CUSTOM_Empty));
    scripting_add_internal_call("OrvelEngine.TestProbe::RaiseArgument", ORVEL_ICALL(TestProbe_CUSTOM_RaiseArgument));
    scripting_add_internal_call("OrvelEngine.TestProbe::RaiseEngine", ORVEL_ICALL(TestProbe_CUSTOM_RaiseEngine));
    scripting_add_internal_call("OrvelEngine.TestProbe::RaiseSecurity", ORVEL_ICALL(TestProbe_CUSTOM_RaiseSecurity));
    scripting_add_internal_call("OrvelEngine.TestProbe::RaiseIfNullReturns",
                                ORVEL_ICALL(TestProbe_CUSTOM_RaiseIfNullReturns));
    scripting_add_internal_call("OrvelEngine.TestProbe::RaiseHoldingGuard",
                                ORVEL_ICALL(TestProbe_CUSTOM_RaiseHoldingGuard));
    scripting_add_internal_call("OrvelEngine.TestProbe::ArrayLength", ORVEL_ICALL(TestProbe_CUSTOM_ArrayLength));
    scripting_add_internal_call("OrvelEngine.TestProbe::SumList", ORVEL_ICALL(TestProbe_CUSTOM_SumList));
    scripting_add_internal_call("OrvelEngine.TestProbe::RaiseKind", ORVEL_ICALL(TestProbe_CUSTOM_RaiseKind));
    scripting_add_internal_call("OrvelEngine.Counter::Add", ORVEL_ICALL(Counter_CUSTOM_Add));
    scripting_add_internal_call("OrvelEngine.Counter::IDFromWrapper", ORVEL_ICALL(Counter_CUSTOM_IDFromWrapper));
    scripting_add_internal_call("OrvelEngine.Counter::IDFromNative", ORVEL_ICALL(Counter_CUSTOM_IDFromNative));
    scripting_add_internal_call("OrvelEngine.NativeBox::Read", ORVEL_ICALL(NativeBox_CUSTOM_Read));
}

ManagedTestInternalCalls gRegistration(&ExportTestProbeCallBindings);

// mono_object_new allocates without running a managed constructor, so the ID and the pointer are
// filled in by hand. The wrapper does not own the counter.
MonoObject* NewCounterWrapper(NativeCounter* counter)
{
    MonoObject* wrapper = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "Counter"));
    Scripting::SetReferenceDataOnScriptingWrapper(wrapper, OrvelEngineObjectMemoryLayout{counter->instanceID, counter});
    return wrapper;
}

std::string Describe(MonoObject* result)
{
    // The cast is unchecked: the invoked method must return a string or null. Null becomes an
    // empty string.
    return MonoStringToCpp(reinterpret_cast<MonoString*>(result));
}
}

TEST(ScriptingRaise, RaisedExceptionsArriveInManagedCode)
{
    struct Case
    {
        const char* method;
        const char* expected;
    };
    const Case cases[] = {
        {"RaiseArgumentFive", "System.ArgumentException|x 5"},
        {"RaiseEngineMessage", "OrvelEngine.OrvelException|engine says no"},
        {"RaiseSecurityNow", "System.Security.SecurityException|denied"},
        {"RaiseIfNullWithObject", ""},
        {"RaiseIfNullWithNull", "System.NullReferenceException|(null)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, InvokeStaticString("OrvelEngine", "TestProbe", c.method)) << c.method;
}

TEST(ScriptingRaise, EveryRaiseKind)
{
    // Indexed by kind. An entry that ends in '|' has no message text; except for kind 6 it is
    // compared by class alone.
    const char* const expected[] = {
        "System.NullReferenceException|n0",
        "System.IndexOutOfRangeException|index 9",
        "System.InvalidOperationException|not now",
        "System.NotImplementedException|later",
        "System.ArgumentNullException|",
        "System.IO.FileNotFoundException|gone.txt",
        "System.NullReferenceException|",
        "System.NullReferenceException|(null)",
        "System.ArgumentOutOfRangeException|",
    };
    for (int kind = 0; kind < 9; ++kind)
    {
        const std::string described = InvokeStaticString("OrvelEngine", "TestProbe", "RaiseKindDescribed", {&kind});
        // Messages the runtime writes itself (argument null, out of range) are only checked by class.
        const std::string want = expected[kind];
        // For kind 4, want is "System.ArgumentNullException|"; dropping the last character leaves
        // the class name, which must be found at position 0. Kind 6 is left out because its
        // message must really be empty, so the whole text is compared.
        if (want.back() == '|' && kind != 6)
            EXPECT_EQ(0u, described.find(want.substr(0, want.size() - 1))) << described;
        else
            EXPECT_EQ(want, described);
    }
    // A message longer than the 5,120-byte buffer is cut, never written past it.
    EXPECT_EQ(5119, *static_cast<int*>(mono_object_unbox(InvokeStatic("OrvelEngine", "TestProbe", "LongRaiseMessageLength"))));
}

TEST(ScriptingRaise, NoDestructorIsSkipped)
{
    EXPECT_EQ("System.InvalidOperationException|with a guard alive",
              InvokeStaticString("OrvelEngine", "TestProbe", "RaiseWithGuard"));
    // The text above shows that the exception arrived; this shows that the guard's destructor ran
    // on the way.
    EXPECT_EQ(0, gGuardsAlive);
}

TEST(ScriptingMarshalling, ReceiverOfADestroyedObjectRaisesAndChangesNothing)
{
    NativeCounter counter = {41, 0};
    MonoObject* wrapper = NewCounterWrapper(&counter);
    int three = 3;
    EXPECT_EQ("", Describe(InvokeInstance(wrapper, "AddDescribed", {&three})));
    EXPECT_EQ(3, counter.total);

    Scripting::SetCachedPtrOnScriptingWrapper(wrapper, nullptr); // what destroying the object does
    int amount = 5;
    EXPECT_EQ("System.NullReferenceException|", Describe(InvokeInstance(wrapper, "AddDescribed", {&amount})));
    EXPECT_EQ(3, counter.total);
}

TEST(ScriptingMarshalling, InstanceIDsOfObjectArguments)
{
    NativeCounter counter = {77, 0};
    MonoObject* wrapper = NewCounterWrapper(&counter);
    // The invoked method must return an int: the result arrives boxed, and unboxing gives a
    // pointer to the value.
    auto id = [](const char* method, MonoObject* argument) {
        return *static_cast<int*>(mono_object_unbox(InvokeStatic("OrvelEngine", "Counter", method, {argument})));
    };
    EXPECT_EQ(77, id("IDFromWrapper", wrapper));
    EXPECT_EQ(77, id("IDFromNative", wrapper));
    // Clears the pointer but leaves the ID, which is why the two calls give different answers from
    // here on.
    Scripting::SetCachedPtrOnScriptingWrapper(wrapper, nullptr);
    EXPECT_EQ(77, id("IDFromWrapper", wrapper)); // the former ID
    EXPECT_EQ(0, id("IDFromNative", wrapper));
    EXPECT_EQ(0, id("IDFromWrapper", nullptr));
}

TEST(ScriptingMarshalling, PointerOwnersArraysAndLists)
{
    // No constructor runs, so the pointer field is still zero and the first read has to raise.
    MonoObject* box = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "NativeBox"));
    EXPECT_EQ("System.NullReferenceException|GetRef", Describe(InvokeInstance(box, "ReadDescribed")));
    NativeCounter counter = {1, 12};
    ScriptingObjectWithIntPtrField<NativeCounter>(box).SetPtr(&counter);
    EXPECT_EQ(&counter, ScriptingObjectWithIntPtrField<NativeCounter>(box).GetPtr());
    EXPECT_EQ("", Describe(InvokeInstance(box, "ReadDescribed")));

    auto call = [](const char* method) {
        return *static_cast<int*>(mono_object_unbox(InvokeStatic("OrvelEngine", "TestProbe", method)));
    };
    EXPECT_EQ(0, call("NullArrayLength"));
    EXPECT_EQ(3, call("ThreeArrayLength"));
    EXPECT_EQ(9, call("SumOfList"));

    MonoObject* list = InvokeStatic("OrvelEngine", "TestProbe", "NewList");
    EXPECT_EQ(1, GetScriptingListCount(list));
    // 3 fits in the 8 places, so this covers a resize within the capacity, not growth beyond it.
    ResizeScriptingList(list, 3); // the backing array holds 8
    EXPECT_EQ(3, GetScriptingListCount(list));
}
