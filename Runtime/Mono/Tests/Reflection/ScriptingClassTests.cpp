/*
 * Checks the engine's scripting helpers against a live Mono runtime: method search, class queries,
 * object and array creation, raw object layout, lookups by name, string arguments and the redirect
 * of runtime output. The managed side comes from fixture classes, fetched through Fixture or
 * TestClass, whose members and field order the expectations depend on. Class pointers are compared
 * directly, since the runtime hands out one MonoClass per class. A test that changes shared state,
 * such as a class's user data or the log handler, puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace
{
MonoClass* Fixture(const char* name)
{
    return TestClass("Fixtures", name);
}

// The class a found method belongs to; "" for none.
std::string Owner(const ScriptingMethodMono& method)
{
    // The null test comes first because the class is read through method.method. Naming the
    // declaring class shows where a search ended: one begun at Derived that yields "Base" went up
    // to the parent.
    return method.IsNull() ? std::string() : mono_class_get_name(mono_method_get_class(method.method));
}
}

TEST(ScriptingMethodSearch, FollowsTheFilterAndTheBaseClasses)
{
    using namespace ScriptingMethodFiltering;
    struct Case
    {
        // A null klass stands for a search without a class, a paramCount of -1 accepts any number
        // of parameters, and an empty owner means that nothing may be found.
        const char* klass;
        const char* name;
        int paramCount;
        int filter;
        const char* owner;
    };
    // With filter 0 the search starts at the class itself and climbs. Asked for two parameters,
    // Derived's one-parameter Pick does not fit, so Base's is found; with -1 Derived's own Pick
    // fits at once. The filter also applies to each candidate on the way: kInstanceMethodsOnly
    // passes over Derived's static Stat2 and still reaches Base's.
    const Case cases[] = {
        {"Derived", "Pick", 2, 0, "Base"},                           // the base's two-parameter method
        {"Derived", "Pick", 1, 0, "Derived"},
        {"Derived", "Pick", 2, kDontSearchBaseClasses, ""},          // not in the class itself
        {"Derived", "Pick", -1, 0, "Derived"},
        {"Derived", "Stat2", 1, kInstanceMethodsOnly, "Base"},       // static one skipped, the base's kept
        {"Derived", "Stat2", 1, kStaticMethodsOnly, "Derived"},
        {"Base", "Stat", 1, kInstanceMethodsOnly, ""},
        {"Derived", "Pick", -1, kMethodsWithoutArguments, ""},
        {"Derived", "Generic", 1, 0, ""},                            // open generic method
        {"Derived", "Missing", -1, 0, ""},
        {nullptr, "Pick", -1, 0, ""},
    };
    for (const Case& c : cases)
    {
        ScriptingMethodMono found =
            scripting_class_get_method_from_name_filter(c.klass != nullptr ? Fixture(c.klass) : nullptr, c.name,
                                                        c.paramCount, c.filter);
        EXPECT_EQ(c.owner, Owner(found)) << (c.klass != nullptr ? c.klass : "(null)") << "." << c.name << " "
                                         << c.paramCount << " " << c.filter;
    }
    EXPECT_EQ(ScriptingMethodMono::Null,
              scripting_class_get_method_from_name_filter(Fixture("Derived"), "Pick", 2, kDontSearchBaseClasses));
    // A null name gives the null method even though -1 would accept any parameter count.
    EXPECT_EQ(ScriptingMethodMono::Null, scripting_class_get_method_from_name_filter(Fixture("Derived"), nullptr, -1, 0));
}

TEST(ScriptingMethodSearch, KeepsMethodsOfConstructedGenericClasses)
{
    // The type of a field declared with a concrete type argument is a constructed class. It counts
    // as inflated but not as generic, while the definition, found by its metadata name with the `1
    // suffix for one type parameter, is the generic one.
    MonoClassField* field = mono_class_get_field_from_name(Fixture("GenericUser"), "holder");
    MonoClass* constructed = mono_class_from_mono_type(mono_field_get_type(field));
    EXPECT_TRUE(scripting_class_is_inflated(constructed));
    EXPECT_FALSE(scripting_class_is_generic(constructed));
    EXPECT_TRUE(scripting_class_is_generic(Fixture("GenericHolder`1")));
    // Methods of a constructed class have their type arguments filled in, so the search keeps
    // them, unlike the open generic method refused in the table above.
    ScriptingMethodMono take = scripting_class_get_method_from_name(constructed, "Take", 1);
    ASSERT_FALSE(take.IsNull());
    EXPECT_TRUE(take.isInstance);
}

TEST(ScriptingMethods, SignatureQueries)
{
    ScriptingMethodMono pick = scripting_class_get_method_from_name(Fixture("Base"), "Pick", 2);
    ASSERT_FALSE(pick.IsNull());
    EXPECT_EQ(2, scripting_method_get_argument_count(pick));
    // Pick has two parameters, so the valid indices are 0 and 1; an index on either side of that
    // range gives null.
    EXPECT_EQ(nullptr, scripting_method_get_nth_argumenttype(pick, -1));
    EXPECT_NE(nullptr, scripting_method_get_nth_argumenttype(pick, 1));
    EXPECT_EQ(nullptr, scripting_method_get_nth_argumenttype(pick, 2));
    ScriptingMethodMono stat = scripting_class_get_method_from_name(Fixture("Base"), "Stat", 1);
    EXPECT_FALSE(stat.isInstance);
    EXPECT_EQ(ScriptingMethodMono::Null, scripting_produce_method_from_backend(nullptr));
}

TEST(ScriptingClasses, FlagsInformationAndLists)
{
    EXPECT_TRUE(scripting_class_is_abstract(Fixture("AbstractThing")));
    EXPECT_FALSE(scripting_class_is_abstract(Fixture("Base")));
    EXPECT_TRUE(scripting_class_is_interface(Fixture("IThing")));
    EXPECT_FALSE(scripting_class_is_interface(Fixture("Base")));
    EXPECT_TRUE(scripting_class_has_parent(Fixture("Derived"), Fixture("Base")));

    MonoObject* type = reinterpret_cast<MonoObject*>(scripting_class_get_object(Fixture("Derived")));
    ASSERT_NE(nullptr, type);
    EXPECT_EQ(Fixture("Derived"), scripting_class_from_systemtypeinstance(type));
    // The start value -1 shows that a failed query leaves classID untouched.
    int classID = -1;
    bool isSealed = true;
    EXPECT_FALSE(scripting_get_orvelclassinformation_from_systemtypeinstance(type, classID, isSealed));
    EXPECT_EQ(-1, classID);
    scripting_class_set_orvelclassinformation(Fixture("Derived"), 114, true);
    // The class ID and its flags share the user data pointer: the ID is multiplied by four, which
    // leaves the two low bits free. Here 114 * 4 + 2 + 1 = 459, and dividing by four gives 114
    // again.
    EXPECT_EQ(reinterpret_cast<void*>(114 * 4 + 2 + 1), mono_class_get_userdata(Fixture("Derived")));
    ASSERT_TRUE(scripting_get_orvelclassinformation_from_systemtypeinstance(type, classID, isSealed));
    EXPECT_EQ(114, classID);
    EXPECT_TRUE(isSealed);
    // The fixture class goes back to carrying no engine class.
    mono_class_set_userdata(Fixture("Derived"), nullptr);

    MonoObject* list = InvokeStatic("OrvelEngine", "TestProbe", "NewList");
    MonoClass* listClass = mono_object_get_class(list);
    EXPECT_TRUE(Scripting::IsSystemCollectionsGenericList(listClass));
    EXPECT_FALSE(Scripting::IsSystemCollectionsGenericList(Fixture("Base")));
    // Asserted rather than expected, because the next line reads the field's name through this
    // pointer.
    ASSERT_NE(nullptr, Scripting::BackingArrayFieldForListOfT(listClass));
    EXPECT_STREQ("_items", mono_field_get_name(Scripting::BackingArrayFieldForListOfT(listClass)));
    EXPECT_EQ(nullptr, Scripting::BackingArrayFieldForListOfT(Fixture("Base")));

    // The field is a plain int, so the message must name its type, the field and the declaring
    // class.
    MonoClassField* number = mono_class_get_field_from_name(Fixture("Pair"), "number");
    EXPECT_EQ("Unsupported enum type 'System.Int32' used for field 'number' in class 'Pair'",
              Scripting::ErrorMessageForUnsupportedEnumField(number));
}

TEST(ScriptingObjects, DefaultConstructorRunsWhenThereIsOne)
{
    MonoObject* object = scripting_object_new(Fixture("WithConstructor"));
    // A non-null start value, so that the null check below proves the call cleared it.
    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    scripting_object_invoke_default_constructor(object, &exception);
    EXPECT_EQ(nullptr, exception);
    // On a 64-bit runtime an object begins with two 8-byte pointers, so the first field lies at
    // offset 16. The 7 there is what the constructor stored.
    EXPECT_EQ(7, *reinterpret_cast<int*>(reinterpret_cast<char*>(object) + 16));

    MonoObject* throwing = scripting_object_new(Fixture("ThrowingConstructor"));
    scripting_object_invoke_default_constructor(throwing, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("InvalidOperationException", mono_class_get_name(mono_object_get_class(exception)));

    int value = 9;
    // The value is passed by address and the field found by name, which turns the 7 into 9. An
    // unknown name returns false.
    EXPECT_TRUE(MonoSetObjectField(object, "value", &value));
    EXPECT_EQ(9, *reinterpret_cast<int*>(reinterpret_cast<char*>(object) + 16));
    EXPECT_FALSE(MonoSetObjectField(object, "nothing", &value));
}

TEST(ScriptingObjects, ArraysAndMultiDimensionalArrays)
{
    // The 4 is the element size in bytes and must match the element class; the lengths follow it.
    MonoArray* array = scripting_array_new(mono_get_int32_class(), 4, 3);
    EXPECT_EQ(3, scripting_array_length_safe(array));
    EXPECT_EQ(0, scripting_array_length_safe(nullptr));
    MonoArray* grid = scripting_array_new_2d(mono_get_int32_class(), 4, 2, 3);
    // The length of a multi-dimensional array is its total element count: 2 * 3 = 6 here and 2 * 3
    // * 4 = 24 for the cube.
    EXPECT_EQ(6u, mono_array_length_safe(grid));
    MonoArray* cube = scripting_array_new_3d(mono_get_int32_class(), 4, 2, 3, 4);
    EXPECT_EQ(24u, mono_array_length_safe(cube));
    EXPECT_EQ(3, mono_class_get_rank(mono_object_get_class(reinterpret_cast<MonoObject*>(cube))));
}

TEST(ScriptingLayout, ManagedObjectsHaveTheLayoutTheEngineReads)
{
    MonoClass* wrapper = TestClass("OrvelEngine", "Object");
    EXPECT_EQ(16, mono_field_get_offset(mono_class_get_field_from_name(wrapper, "m_InstanceID")));
    EXPECT_EQ(24, mono_field_get_offset(mono_class_get_field_from_name(wrapper, "m_CachedPtr")));
    MonoClass* box = TestClass("OrvelEngine", "NativeBox");
    EXPECT_EQ(16, mono_field_get_offset(mono_class_get_field_from_name(box, "m_Ptr")));

    MonoString* text = mono_string_new_wrapper("abc");
    // After the 16-byte header come a 4-byte length and then, at offset 20, the UTF-16 characters.
    EXPECT_EQ(3, *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(text) + 16));
    EXPECT_EQ('a', *reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(text) + 20));

    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_int32_class(), 5);
    // An array has a bounds pointer at 16, its length at 24 and its first element at 32.
    EXPECT_EQ(5u, *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(array) + 24));
    EXPECT_EQ(reinterpret_cast<char*>(array) + 32, mono_array_addr_with_size(array, 4, 0));

    int32_t value = 42;
    MonoObject* boxed = mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
    EXPECT_EQ(reinterpret_cast<char*>(boxed) + 16, mono_object_unbox(boxed));

    const MonoListLayout& list = MonoGetListLayout();
    std::printf("List<T> layout read from the runtime: _items %d, _size %d, _version %d\n", list.items, list.size,
                list.version);
    // Only the lower bound is checked: a field cannot start inside the object header.
    EXPECT_GE(list.items, 16);
}

TEST(ScriptingLookups, ClassesAndMethodsOfLoadedAssemblies)
{
    // The assembly is found with or without its ".dll" ending.
    EXPECT_EQ(Fixture("Base"), scripting_class_from_fullname("ManagedTestScripts.dll", "Fixtures", "Base"));
    EXPECT_EQ(Fixture("Base"), scripting_class_from_fullname("ManagedTestScripts", "Fixtures", "Base"));
    EXPECT_EQ(nullptr, scripting_class_from_fullname("NotLoaded.dll", "Fixtures", "Base"));
    EXPECT_EQ(TestClass("OrvelEngine", "OrvelException"), GetBuiltinScriptingClass("OrvelException", false));
    EXPECT_EQ(nullptr, GetBuiltinScriptingClass("NoSuchClass", true));
    EXPECT_STREQ("ManagedTestScripts", scripting_class_get_assemblyname(Fixture("Base")));

    MonoMethod* stat = mono_orvel_find_method("ManagedTestScripts.dll", "Fixtures", "Base", "Stat");
    ASSERT_NE(nullptr, stat);
    EXPECT_STREQ("Stat", mono_method_get_name(stat));
    EXPECT_EQ(nullptr, mono_orvel_find_method("Missing.dll", "Fixtures", "Base", "Stat"));
    EXPECT_EQ(nullptr, mono_orvel_find_method("ManagedTestScripts.dll", "Fixtures", "Base", "Pick")); // not static

    MonoReflectionMethod* info = mono_method_get_object(mono_domain_get(), stat, nullptr);
    // Wrapping the method in a reflection object and unwrapping it must give back the same
    // MonoMethod.
    EXPECT_EQ(stat, mono_reflection_method_get_method(reinterpret_cast<MonoObject*>(info)));
}

TEST(ScriptingStrings, InternalCallStringArgument)
{
    ICallString none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ("", none.AsUTF8());
    ICallString text(MonoStringNew("h\xC3\xA9llo"));
    // The text is six bytes of UTF-8 but five UTF-16 units, since the two bytes C3 A9 become the
    // single unit 0xE9 at index 1.
    EXPECT_EQ(5, text.Length());
    EXPECT_EQ(0xE9, text.GetRawCharBuffer()[1]);
    EXPECT_EQ("h\xC3\xA9llo", std::string(text));
    text.Clear();
    // Clearing leaves an empty string, which differs from the null one that a default-constructed
    // argument holds.
    EXPECT_FALSE(text.IsNull());
    EXPECT_EQ(0, text.Length());
}

namespace
{
// Holds what RecordType last saw, as a plain function has no other place to keep it; -1 means it
// has not been called.
int gLastLogType = -1;
bool RecordType(LogType type, const char*, va_list)
{
    gLastLogType = (int)type;
    return false;
}

void Redirect(const char* format, ...)
{
    // MonoPrintfRedirect takes a va_list, so this wrapper turns ordinary arguments into one.
    va_list args;
    va_start(args, format);
    MonoPrintfRedirect(format, args);
    va_end(args);
}
}

TEST(ScriptingRuntimeHelpers, RuntimeOutputGoesToTheConsoleAsLogType5)
{
    SetLogEntryHandler(&RecordType);
    Redirect("runtime says %d\n", 1);
    // The handler is removed before the check, so that later output no longer goes to RecordType.
    SetLogEntryHandler(nullptr);
    EXPECT_EQ(5, gLastLogType);
}
