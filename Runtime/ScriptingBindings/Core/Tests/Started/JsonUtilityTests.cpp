/*
 * Checks the JSON text, the exceptions and the log lines that JsonUtility gives for managed test
 * classes. Most cases call a static method of the managed Calls class and compare the string it
 * returns, which holds the JSON, a thrown exception's type and message, or flags worked out in the
 * script. Serialization callbacks write to a separate managed log that TakeLog reads and empties,
 * so tests that trigger callbacks take it before they end. Two tests go below that level: one
 * builds the command queues directly, and one reads and writes object fields through their
 * offsets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingSerialization.h"
#include "Runtime/Mono/Serialization/JSONUtility.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

// JsonUtility as scripts call it: every case goes through the engine
// assembly's JsonUtility and the internal calls.

namespace
{
const char* const kCases = "JsonCases";

// A null pointer stays a null managed string, which is a different case from "" for the methods
// under test.
MonoString* Text(const char* text)
{
    return text != nullptr ? MonoStringNew(text) : nullptr;
}

// Exceptions come back as text like "ArgumentNullException: type" and a null result as "<null>",
// so refusals and results can stand in one table.
std::string Call(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString(kCases, "Calls", method, arguments);
}

// The object that was read is returned written out as JSON again, so defaults show too: {"y":3}
// read as Point gives {"x":0,"y":3}.
std::string FromJson(const char* text, const char* typeName)
{
    return Call("FromJsonNamed", {Text(text), Text(typeName)});
}

std::string TakeLog()
{
    return InvokeStaticString(kCases, "Log", "Take");
}

// Callers that need the field values set by the constructor run RuntimeObjectInitLogException on
// the result themselves. The check is an EXPECT with a null return, because ASSERT works only in
// functions that return void.
MonoObject* NewInstance(const char* nameSpace, const char* name)
{
    MonoClass* klass = TestClass(nameSpace, name);
    EXPECT_NE(nullptr, klass) << name;
    return klass != nullptr ? scripting_object_new(klass) : nullptr;
}

// Counts log lines, not occurrences: a line that holds the text twice counts once.
int CountContaining(const LogRecorder& log, const std::string& text)
{
    int count = 0;
    for (const std::string& line : log.texts())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}
}

TEST(JsonUtility, ArgumentsAndTextsAreCheckedWithTheirExceptions)
{
    MonoObject* script = NewInstance(kCases, "Script");
    MonoObject* transform = NewInstance("OrvelEngine", "Transform");
    ASSERT_NE(nullptr, transform);
    struct Case
    {
        std::string actual;
        const char* expected;
    };
    // The calls run while this table is built, from top to bottom, and some share an object:
    // ScriptToJson must see scriptValue 0 before OverwriteScript sets it to 4, so the rows cannot
    // be reordered freely. The order of the checks shows as well: null or empty text gives null
    // even without a type or target, while "{}" gets as far as the exception for the missing one.
    const Case cases[] = {
        {Call("NullToJson"), ""},
        {Call("EngineToJson", {transform}), "ArgumentException: JsonUtility.ToJson does not support engine types."},
        {Call("ScriptToJson", {script}), "{\"scriptValue\":0}"},
        {FromJson(nullptr, nullptr), "<null>"},
        {FromJson("", nullptr), "<null>"},
        {FromJson("{}", nullptr), "ArgumentNullException: type"},
        {Call("FromJsonScript", {Text("{}")}), "ArgumentException: Cannot deserialize JSON to new instances of type 'Script.'"},
        {Call("FromJsonFoo", {Text("{}")}), "ArgumentException: Cannot deserialize JSON to new instances of type 'Foo.'"},
        {Call("OverwriteNull", {Text("{}")}), "ArgumentNullException: objectToOverwrite"},
        {Call("OverwriteNull", {Text("")}), "<null>"},
        {Call("OverwriteEngine", {Text("{}"), transform}),
         "ArgumentException: Engine types cannot be overwritten from JSON outside of the Editor."},
        {Call("OverwriteScript", {Text("{\"scriptValue\":4}"), script}), "{\"scriptValue\":4}"},
        {FromJson("5", "BaseData"), "ArgumentException: JSON must represent an object type."},
        {FromJson("\"text\"", "BaseData"), "ArgumentException: JSON must represent an object type."},
        {FromJson("[{}]", "BaseData"), "ArgumentException: JSON must represent an object type."},
        {FromJson("{\"a\":}", "BaseData"), "ArgumentException: JSON parse error: Invalid value."},
        {FromJson(" ", "BaseData"), "ArgumentException: JSON parse error: The document is empty."},
        {FromJson("{", "BaseData"), "ArgumentException: JSON parse error: Missing a name for object member."},
        {FromJson("{} {}", "BaseData"),
         "ArgumentException: JSON parse error: The document root must not be followed by other values."},
        {FromJson("{}", "BaseData"), "{\"baseValue\":1}"},
        {FromJson("{\"y\":3}", "Point"), "{\"x\":0,\"y\":3}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual);
}

TEST(JsonUtility, EveryFieldKindIsWrittenByItsRule)
{
    LogRecorder log;
    const std::string text = Call("ValuesToJson");
    // Callbacks: the object's before any field, nested ones around their own.
    EXPECT_EQ("values-before,part-before,part-before", TakeLog());
    // The expected text is cut into runs of neighbouring members and each run is searched for on
    // its own, so a failure names the part that differs. Within a run the order and the
    // punctuation count too. A bool is written as true in a field but as 1 or 0 in an array.
    const char* const members[] = {
        "{\"number\":1,\"single\":0.5,\"real\":0.25,\"flag\":true,",
        "\"letter\":65,", // a char travels as an unsigned 16-bit number
        "\"small\":7,\"shortValue\":-3,\"big\":-5,\"ubig\":6,\"text\":\"hello\",",
        "\"position\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},",
        "\"choice\":2,\"level\":200,",
        "\"numbers\":[1,2,3],\"flags\":[1,0],\"words\":[\"a\",\"\"],",
        "\"part\":{\"value\":4,\"label\":\"part\"},\"point\":{\"x\":0,\"y\":0},",
        "\"parts\":[{\"value\":4,\"label\":\"part\"}],\"nothings\":[]}",
    };
    for (const char* member : members)
        EXPECT_NE(std::string::npos, text.find(member)) << member << "\n" << text;
    // A long enum is left out with the error; a class without fields writes no member.
    EXPECT_EQ(std::string::npos, text.find("\"far\"")) << text;
    // The quotes matter: the class does have a member "nothings", an empty list that is written,
    // and the closing quote keeps it from matching here.
    EXPECT_EQ(std::string::npos, text.find("\"nothing\"")) << text;
    EXPECT_EQ(std::string::npos, text.find("skipped")) << text;
    EXPECT_EQ(1, CountContaining(log, "Unsupported enum type 'JsonCases.LongEnum' used for field 'far' in class 'Values'"));

    // Read back into a new instance, the same text comes out.
    const std::string again = FromJson(text.c_str(), "Values");
    // Reading: nested objects' after-callbacks, then the object's; then the second write.
    EXPECT_EQ("part-after,part-after,values-after,values-before,part-before,part-before", TakeLog());
    // Covers reading for all these kinds at once: a value lost or changed on the way in would
    // differ in the second text.
    EXPECT_EQ(text, again);
}

TEST(JsonUtility, PrettyPrintBaseClassesAndNonFiniteNumbers)
{
    MonoObject* derived = NewInstance(kCases, "DerivedData");
    Scripting::RuntimeObjectInitLogException(derived);
    bool pretty = true;
    // The base class's field comes before the derived one. The bool goes in by address, as the
    // runtime's invoke expects for value types.
    EXPECT_EQ("{\n    \"baseValue\": 1,\n    \"derivedValue\": 2\n}", Call("ToJson", {derived, &pretty}));
    MonoObject* nonFinite = NewInstance(kCases, "NonFinite");
    Scripting::RuntimeObjectInitLogException(nonFinite);
    pretty = false;
    const std::string text = Call("ToJson", {nonFinite, &pretty});
    // JSON has no notation for NaN or infinity, so both are written as 0.0. The loss is final:
    // reading the text back gives plain zeros, which write the same text again.
    EXPECT_EQ("{\"nan\":0.0,\"infinity\":0.0}", text);
    EXPECT_EQ(text, FromJson(text.c_str(), "NonFinite"));
}

TEST(JsonUtility, NullFieldsArraysAndListsFollowTheirRules)
{
    // The result is the JSON, a bar, and then one flag for each field looked at after the write.
    const std::string written = Call("NullsAfterWrite");
    // Null arrays and lists are written empty and stay null; a null nested
    // object gets an instance; null wrappers are written as defaults and stay
    // null (the GUI's RectOffset has no command without the GUI module).
    EXPECT_EQ(0u, written.find("{\"array\":[],\"list\":[],\"part\":{\"value\":4,\"label\":\"part\"},\"text\":\"\",\"parts\":[],"))
        << written;
    EXPECT_NE(std::string::npos, written.find("\"curve\":{")) << written;
    // Without a bar, find gives npos, and adding 1 wraps to 0, so the whole text would be compared
    // and shown in the failure.
    EXPECT_EQ("True,True,True,True,True,True", written.substr(written.find('|') + 1));
    // After reading {}: the array stays null, the list holds an empty list,
    // the nested object exists and the string stays null.
    EXPECT_EQ("True,True,True,True", Call("NullsAfterEmptyRead"));
    // The entries are not checked here, just removed, so that a later test comparing the log
    // exactly does not find them.
    TakeLog();
}

TEST(JsonUtility, ArraysAreReplacedOnlyWhenTheLengthChanges)
{
    LogRecorder log;
    // Equal length in place, another length replaced, null and a non-array
    // empty, an array of nested objects kept for a non-array and resized for an array.
    EXPECT_EQ("True,True,True,True,True,True", Call("ArraysAfterRead"));
    EXPECT_EQ(2, CountContaining(log, "Unexpected node type."));
    TakeLog();
}

TEST(JsonUtility, FailedOverwritesAndThrowingConstructors)
{
    // The exception's text and a value of the object are joined by a bar, so one comparison covers
    // both the refusal and the state after it.
    const std::string failed = Call("OverwriteAfterParseError");
    EXPECT_EQ("ArgumentException: JSON parse error: Missing a name for object member.|42", failed);
    LogRecorder log;
    // The exception from the constructor ends up in the log and not in the result: the call still
    // returns its value.
    EXPECT_EQ("12", Call("ThrowingConstructor"));
    EXPECT_EQ(1, CountContaining(log, "constructor failed"));
    TakeLog();
}

TEST(JsonUtility, TheDepthLimitDropsClassFieldsOfTheDeepestClassOnce)
{
    LogRecorder log;
    MonoObject* deep = NewInstance(kCases, "Deep");
    Scripting::RuntimeObjectInitLogException(deep);
    bool pretty = false;
    const std::string text = Call("ToJson", {deep, &pretty});
    // Built from the inside out: the innermost object with leaf and kept is wrapped in "next"
    // eight times, which gives nine nested objects. The struct-like member kept is still written
    // at the deepest level, and no further "next" is.
    std::string expected = "{\"leaf\":8,\"kept\":{\"x\":0,\"y\":0}}";
    for (int i = 0; i < 8; ++i)
        expected = "{\"next\":" + expected + "}";
    EXPECT_EQ(expected, text);
    // One line for the whole write, however many fields the limit affects.
    EXPECT_EQ(1, CountContaining(log, "Serialization depth limit exceeded at"));
}

TEST(JsonUtility, TheModuleAddsTheJSONQueuesAfterTheBuiltInOnes)
{
    MonoClass* klass = TestClass(kCases, "Values");
    ASSERT_NE(nullptr, klass);
    LogRecorder log;
    // The queues depend on which builders are registered when a cache is built. So the first cache
    // is built between initialise and clean-up, and the second after it, from the same class.
    InitializeModule_JSONSerialize();
    bool depthLimitReported = false;
    CachedSerializationData* withModule = BuildSerializationCacheFor(klass, depthLimitReported);
    CleanupModule_JSONSerialize();
    CachedSerializationData* without = BuildSerializationCacheFor(klass, depthLimitReported);
    // An ASSERT, because the loop and the checks below index the entries up to 6.
    ASSERT_EQ(7, withModule->count);
    // Builders run in registration order: reading was registered first.
    const int kinds[] = {1, 3, 6, 7, 5, 9, 8};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(kinds[i], withModule->entries[i].signature.kind) << i;
    // Entries 5 and 6 are the two queues the module adds, reading (kind 9) and writing (kind 8).
    // Both walk the same fields, so they hold equally many commands.
    EXPECT_EQ(withModule->entries[5].commands.size(), withModule->entries[6].commands.size());
    EXPECT_EQ(5, without->count);
    // The caller owns what BuildSerializationCacheFor returns, so both caches are deleted here.
    DeleteCachedSerializationData(withModule);
    DeleteCachedSerializationData(without);
}

namespace
{
class JsonReferenceTest : public GameObjectTest
{
protected:
    // Gives a reference straight into the managed object, to read or to assign. V must match the
    // field's declared type, as nothing checks it. The offset counts from the start of the object,
    // header included.
    template<class V>
    static V& FieldOf(MonoObject* object, const char* name)
    {
        MonoClassField* field = scripting_class_get_field_from_name(scripting_object_get_class(object), name);
        EXPECT_NE(nullptr, field) << name;
        return *reinterpret_cast<V*>(reinterpret_cast<char*>(object) + scripting_field_get_offset(field));
    }
    static MonoObject* NewReferences()
    {
        MonoObject* object = NewInstance(kCases, "References");
        Scripting::RuntimeObjectInitLogException(object);
        return object;
    }
};
}

// Writes a reference and an array of references, reads them into a second object and compares
// pointers, so a reference has to resolve to the very same wrapper and not to an equal one.
TEST_F(JsonReferenceTest, EngineObjectsTravelAsInstanceIDsAndResolveToTheirWrappers)
{
    Orvel::GameObject& go = NewGameObject("Referenced");
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&go);
    const std::string id = std::to_string(go.GetInstanceID());
    MonoObject* source = NewReferences();
    FieldOf<MonoObject*>(source, "target") = wrapper;
    MonoClass* objectClass = TestClass("OrvelEngine", "Object");
    // Only element 0 is set. Element 1 stays null, is written with both IDs as 0, and must come
    // back as null.
    MonoArray* targets = scripting_array_new(objectClass, sizeof(void*), 2);
    Scripting::SetScriptingArrayObjectElementImpl(targets, 0, wrapper);
    FieldOf<MonoArray*>(source, "targets") = targets;
    bool pretty = false;
    const std::string text = Call("ToJson", {source, &pretty});
    EXPECT_EQ("{\"target\":{\"m_FileID\":" + id + ",\"m_PathID\":0},\"targets\":[{\"m_FileID\":" + id +
                  ",\"m_PathID\":0},{\"m_FileID\":0,\"m_PathID\":0}]}",
              text);

    MonoObject* target = NewReferences();
    EXPECT_EQ(text, Call("Overwrite", {Text(text.c_str()), target}));
    EXPECT_EQ(wrapper, FieldOf<MonoObject*>(target, "target"));
    MonoArray* read = FieldOf<MonoArray*>(target, "targets");
    ASSERT_NE(nullptr, read);
    // Both checks are ASSERTs because the next lines take elements 0 and 1.
    ASSERT_EQ(2, (int)scripting_array_length(read));
    EXPECT_EQ(wrapper, *Scripting::GetScriptingArrayObjectElementImpl(read, 0));
    EXPECT_EQ(nullptr, *Scripting::GetScriptingArrayObjectElementImpl(read, 1));

    // An instance ID without an object reads as null.
    Call("Overwrite", {Text("{\"target\":{\"m_FileID\":987654321}}"), target});
    EXPECT_EQ(nullptr, FieldOf<MonoObject*>(target, "target"));

    // The reference is read under "PPtr<$" + the field's class + ">", so older
    // member names registered for that type are found.
    ASSERT_NE(nullptr, GetGlobalAllowNameConversions());
    RegisterAllowNameConversion("PPtr<$Object>", "oldFileID", "m_FileID");
    const std::string renamed = "{\"target\":{\"oldFileID\":" + id + "}}";
    // The field is null from the step before, so finding the wrapper again proves that the ID was
    // read through the old member name.
    Call("Overwrite", {Text(renamed.c_str()), target});
    EXPECT_EQ(wrapper, FieldOf<MonoObject*>(target, "target"));
}

TEST(JsonUtility, ThrowingCallbacksAreLoggedAndTheTransferGoesOn)
{
    MonoObject* object = NewInstance("SerializationCases", "Throwing");
    Scripting::RuntimeObjectInitLogException(object);
    LogRecorder log;
    bool pretty = false;
    EXPECT_EQ("{\"part\":{\"value\":5},\"after\":1}", Call("ToJson", {object, &pretty}));
    // Has to be checked before the Overwrite call, which writes the object again for its result
    // and so runs the before-callback once more.
    EXPECT_EQ(1, CountContaining(log, "InvalidOperationException: before"));
    // The text names only "after", so part keeps its value 5. The new value 3 is stored although
    // the after-callback throws.
    EXPECT_EQ("{\"part\":{\"value\":5},\"after\":3}", Call("Overwrite", {Text("{\"after\":3}"), object}));
    EXPECT_EQ(1, CountContaining(log, "InvalidOperationException: after"));
}
