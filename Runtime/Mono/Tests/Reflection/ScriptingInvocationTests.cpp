/*
 * Calls methods of the managed fixture class Invocations through argument lists, invocation
 * objects and the call-by-name functions, then compares the results, the exception slots and the
 * log. A refused call shows itself by a null result, and some tests also read a managed call
 * counter before and after to prove that no managed code ran. Log recorders are created before the
 * call they watch and read straight after it. The tests need a started runtime with the fixture
 * assembly loaded, and a test thread that is attached to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/MonoTypes/ScriptingLog.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{
MonoClass* Targets()
{
    return TestClass("Fixtures", "Invocations");
}

// The parameter count is given as -1, which lets one helper find both the parameterless Static and
// the two-parameter TakesTwo.
ScriptingMethodMono Method(const char* name)
{
    return scripting_class_get_method_from_name(Targets(), name, -1);
}

// Reads the counter by a managed call that returns a boxed int. Its value depends on what ran
// earlier in the process, so callers compare two readings and never expect a fixed number.
int Calls()
{
    return *static_cast<int*>(mono_object_unbox(InvokeStatic("Fixtures", "Invocations", "CallCount")));
}

// Counts entries and not occurrences: an entry that holds the text twice still adds one. The match
// is by substring, so prefixes and stack traces around the text do not matter.
int CountLogged(const LogRecorder& log, const std::string& text)
{
    return (int)std::count_if(log.entries().begin(), log.entries().end(), [&](const LogRecorder::Entry& entry) {
        return entry.text.find(text) != std::string::npos;
    });
}
}

TEST(ScriptingArguments, AllBytesAreZeroAndValuesKeepTheirKinds)
{
    ScriptingArguments arguments;
    // Looks at the raw bytes of the whole object, so slots not yet used and any padding have to be
    // zero too, not just the count.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&arguments);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(arguments), [](unsigned char b) { return b == 0; }));

    int structure = 5;
    arguments.AddBoolean(true);
    arguments.AddInt(-3);
    arguments.AddFloat(1.5f);
    arguments.AddString("text");
    arguments.AddObject(nullptr);
    arguments.AddStruct(&structure);
    arguments.AddArray(nullptr);
    arguments.AddEnum(9);
    // Bit 40 lies outside a 32-bit int, so a slot that kept only the low half would read back as
    // 0.
    arguments.AddInt64(1ll << 40);
    arguments.AddIntPtr(&structure);
    ASSERT_EQ(10, arguments.GetCount());
    // The kinds are numbered 0 to 9 in the order of the Add calls above, so the index doubles as
    // the expected kind. Reordering those calls breaks this loop.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(i, arguments.GetTypeAt(i));
    EXPECT_TRUE(arguments.GetBooleanAt(0));
    EXPECT_EQ(-3, arguments.GetIntAt(1));
    EXPECT_EQ(1.5f, arguments.GetFloatAt(2));
    EXPECT_NE(nullptr, arguments.GetStringAt(3));
    // A struct is handed over by its own address, unlike the int checked at the end, for which the
    // runtime gets the address of the slot.
    EXPECT_EQ(&structure, arguments.InMonoFormat()[5]);
    EXPECT_EQ(9, arguments.GetIntAt(7));
    EXPECT_EQ(1ll << 40, arguments.GetInt64At(8));
    EXPECT_EQ(&structure, arguments.GetIntPtrAt(9));
    // By-value arguments point at their slot.
    EXPECT_EQ(&arguments.values[1], arguments.InMonoFormat()[1]);
}

TEST(ScriptingInvocation, ChecksRefuseWithTheirMessages)
{
    // mono_object_new only allocates; the constructor runs in the separate init call.
    MonoObject* target = mono_object_new(mono_domain_get(), Targets());
    mono_runtime_object_init(target);
    struct Case
    {
        const char* method;
        bool withObject;
        const char* message;
    };
    // The first two cases pair a method with the wrong presence of an object, the third has no
    // method at all.
    const Case cases[] = {
        {"Instance", false, "Failed to call instance function Instance because the no object was provided"},
        {"Static", true, "Failed to call static function Static because an object was provided"},
        {nullptr, false, "Failed to call function because it was null"},
    };
    for (const Case& c : cases)
    {
        ScriptingInvocation invocation(c.method != nullptr ? Method(c.method) : ScriptingMethodMono::Null);
        invocation.object = c.withObject ? target : nullptr;
        invocation.objectInstanceIDContextForException = 77;
        const int before = Calls();
        LogRecorder log;
        EXPECT_EQ(nullptr, invocation.InvokeChecked());
        // An unchanged counter proves that the refusal came before the managed method was entered.
        // It also leaves the exception member null, since nothing was thrown.
        EXPECT_EQ(before, Calls());
        EXPECT_EQ(nullptr, invocation.exception);
        ASSERT_EQ(1u, log.entries().size()) << c.message;
        EXPECT_NE(std::string::npos, log.entries()[0].text.find(c.message));
        // The context ID reaches the log only when there is a method: 77 for the first two cases,
        // 0 for the null method.
        EXPECT_EQ(c.method != nullptr ? 77 : 0, log.entries()[0].instanceID);
    }
}

TEST(ScriptingInvocation, ResultsOfTheTypedForms)
{
    MonoObject* target = mono_object_new(mono_domain_get(), Targets());
    mono_runtime_object_init(target);
    MonoObject* exception = nullptr;

    // The constructors below differ in how they name the method: by handle, by object and name, by
    // class and name, by assembly, namespace, class and name, or by the runtime's own method
    // pointer. Instance gives 7 and Static 42 whichever way they are found.
    ScriptingInvocationNoArgs instance(target, Method("Instance"));
    EXPECT_TRUE(instance.Check());
    EXPECT_EQ(7, instance.Invoke<int>(&exception, false));
    ScriptingInvocation byName(target, "Instance");
    EXPECT_EQ(7, *static_cast<int*>(mono_object_unbox(byName.InvokeChecked())));
    ScriptingInvocation byClass(Targets(), "Static");
    EXPECT_EQ(42, byClass.Invoke<int>(&exception, true));
    ScriptingInvocation byFullName("ManagedTestScripts.dll", "Fixtures", "Invocations", "True");
    EXPECT_TRUE(byFullName.Invoke<bool>(&exception, false));
    ScriptingInvocation byRuntimeMethod(mono_class_get_method_from_name(Targets(), "Static", 0));
    // Asked for as an object, the int result stays in its box, so only its presence is checked.
    EXPECT_NE(nullptr, byRuntimeMethod.Invoke<MonoObject*>(&exception, false));
    // The typed calls above share this slot, so one check covers them all.
    EXPECT_EQ(nullptr, exception);

    // Gives the method, object and log flag values other than their defaults first, so that the
    // reset is visible in each of them.
    ScriptingInvocation defaults(Method("Static"));
    defaults.object = target;
    defaults.logException = false;
    defaults.SetDefaults();
    EXPECT_TRUE(defaults.method.IsNull());
    EXPECT_EQ(nullptr, defaults.object);
    EXPECT_TRUE(defaults.logException);
}

TEST(ScriptingInvocation, AThrowingMethodGivesZeroAndIsLoggedOnce)
{
    ScriptingInvocation invocation(Method("Throws"));
    invocation.objectInstanceIDContextForException = 1234;
    MonoObject* exception = nullptr;
    LogRecorder log;
    EXPECT_EQ(0, invocation.Invoke<int>(&exception, false));
    EXPECT_NE(nullptr, exception);
    // The exception is available twice, through the caller's slot and in the invocation's member,
    // and both refer to the same object.
    EXPECT_EQ(reinterpret_cast<MonoException*>(exception), invocation.exception);
    // Has to stop the test on failure, because the next lines index the first entry.
    ASSERT_EQ(1, CountLogged(log, "thrown on purpose"));
    EXPECT_EQ(kScriptingLogModeException, log.entries()[0].mode);
    EXPECT_EQ(1234, log.entries()[0].instanceID);

    ScriptingInvocation silent(Method("Throws"));
    silent.logException = false;
    LogRecorder quiet;
    EXPECT_FALSE(silent.Invoke<bool>(&exception, false));
    // The local slot still holds the exception of the first call if nothing writes to it, so the
    // member of the new invocation is checked instead.
    EXPECT_NE(nullptr, silent.exception);
    EXPECT_TRUE(quiet.entries().empty());
}

TEST(ScriptingInvocation, ArgumentsAgainstTheMethod)
{
    // Neither object's constructor is run; the argument checks depend on their classes.
    MonoObject* target = mono_object_new(mono_domain_get(), Targets());
    MonoObject* unrelated = mono_object_new(mono_domain_get(), TestClass("Fixtures", "Unrelated"));
    const ScriptingMethodMono takesTwo = Method("TakesTwo");

    // Adjusting drops surplus arguments from the end: of 1, target and 3 the first two remain, and
    // these fit the method.
    ScriptingArguments three;
    three.AddInt(1);
    three.AddObject(target);
    three.AddInt(3);
    three.AdjustArgumentsToMatchMethod(takesTwo);
    EXPECT_EQ(2, three.GetCount());
    EXPECT_TRUE(three.CheckArgumentsAgainstMethod(takesTwo));

    // Adjusting never fills up a short list. The count stays 1 and the check then refuses it.
    ScriptingArguments one;
    one.AddInt(1);
    one.AdjustArgumentsToMatchMethod(takesTwo);
    EXPECT_EQ(1, one.GetCount());
    EXPECT_FALSE(one.CheckArgumentsAgainstMethod(takesTwo));

    ScriptingArguments ints; // an int passes for any parameter type
    ints.AddInt(1);
    ints.AddInt(2);
    EXPECT_TRUE(ints.CheckArgumentsAgainstMethod(takesTwo));

    ScriptingArguments wrongObject;
    wrongObject.AddInt(1);
    wrongObject.AddObject(unrelated);
    EXPECT_FALSE(wrongObject.CheckArgumentsAgainstMethod(takesTwo));

    ScriptingInvocation invocation(takesTwo);
    invocation.arguments.AddInt(5);
    invocation.arguments.AddObject(unrelated);
    LogRecorder log;
    EXPECT_EQ(nullptr, invocation.InvokeChecked()); // refused without a message
    EXPECT_TRUE(log.entries().empty());
    // Add appends, so the list is replaced by an empty one before the accepted arguments go in.
    invocation.arguments = ScriptingArguments();
    invocation.arguments.AddInt(5);
    invocation.arguments.AddObject(target);
    invocation.arguments.AddInt(6);
    // Without this step the list would hold three arguments for two parameters. The 6 is cut off,
    // and the method returns its first argument, 5.
    invocation.AdjustArgumentsToMatchMethod();
    EXPECT_EQ(5, *static_cast<int*>(mono_object_unbox(invocation.InvokeChecked())));
}

TEST(ScriptingInvocation, StaticCallsByName)
{
    MonoObject* exception = nullptr;
    struct Case
    {
        std::function<MonoObject*()> call;
        const char* message;
    };
    // These functions take the class name before the namespace, the reverse of InvokeStatic. The
    // casts make the null an argument array, so that it can't be taken for another pointer
    // parameter. The form with an exception slot has its own wording, which mentions only the
    // class.
    const Case cases[] = {
        {[] { return CallStaticMonoMethod(Targets(), "Nope", nullptr); },
         "Couldn't call method Nope in class Invocations because it wasn't found."},
        {[] { return CallStaticMonoMethod("Invocations", "Nope", static_cast<void**>(nullptr)); },
         "Couldn't call method Nope because the class Invocations or method couldn't be found."},
        {[] { return CallStaticMonoMethod("Invocations", "Fixtures", "Nope", static_cast<void**>(nullptr)); },
         "Couldn't call method Nope because the class Invocations or method couldn't be found."},
        {[&exception] { return CallStaticMonoMethod("Invocations", "Fixtures", "Nope", nullptr, &exception); },
         "Couldn't call method Nope because the class Invocations couldn't be found."},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        EXPECT_EQ(nullptr, c.call());
        ASSERT_EQ(1u, log.entries().size()) << c.message;
        EXPECT_NE(std::string::npos, log.entries()[0].text.find(c.message)) << log.entries()[0].text;
    }

    MonoObject* result = CallStaticMonoMethod("Invocations", "Fixtures", "Static", nullptr, &exception);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(42, *static_cast<int*>(mono_object_unbox(result)));
    // Without a namespace argument the class is found by its name alone.
    EXPECT_NE(nullptr, CallStaticMonoMethod("ClassLibraryInitializer", "GetInitCount", static_cast<void**>(nullptr)));
    LogRecorder log;
    EXPECT_EQ(nullptr, CallStaticMonoMethod(Targets(), "Throws", nullptr, &exception));
    EXPECT_NE(nullptr, exception);
    EXPECT_EQ(1, CountLogged(log, "thrown on purpose"));
}

TEST(ScriptingInvocation, StaticCallsOnAnUnattachedThreadCallNothing)
{
    const int before = Calls();
    LogRecorder log;
    // Starts as a non-null marker that is never dereferenced, so a null afterwards must have been
    // written by the call.
    MonoObject* result = reinterpret_cast<MonoObject*>(1);
    // Looked up here, on the attached thread, so that the first new thread does nothing but the
    // call under test.
    MonoClass* klass = Targets();
    std::thread([&result, klass] { result = CallStaticMonoMethod(klass, "Static", nullptr); }).join();
    EXPECT_EQ(nullptr, result);
    std::thread([&result] { result = CallStaticMonoMethod("Invocations", "Fixtures", "Static", static_cast<void**>(nullptr)); }).join();
    EXPECT_EQ(nullptr, result);
    EXPECT_EQ(before, Calls());
    EXPECT_EQ(2, CountLogged(log, "Thread is not attached to scripting runtime"));
}
