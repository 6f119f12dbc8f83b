/*
 * Checks how managed classes map to class IDs, how the tables of common and core classes are
 * filled, and how modules add their own fill callbacks. The tests compare class pointers directly,
 * taking the expected ones from Mono itself or from TestClass, and read reported problems through
 * a LogRecorder opened before the call under test. The callback tests share gCountingFills, which
 * CountingFill raises, and the callback list, which outlives a single test. Each of them therefore
 * zeroes the counter before a fill it measures and removes its callback before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{
MonoClass* Engine(const char* name)
{
    return TestClass("OrvelEngine", name);
}

// Counts entries, not occurrences: an entry that holds the text twice adds one. The match is by
// substring, so a short prefix such as "Unable to find type" covers the messages for all type
// names.
int CountLogged(const LogRecorder& log, const std::string& text)
{
    return (int)std::count_if(log.entries().begin(), log.entries().end(), [&](const LogRecorder::Entry& entry) {
        return entry.text.find(text) != std::string::npos;
    });
}
}

TEST(ScriptingClassMaps, PseudoClassIDsAndUnknownClasses)
{
    ScriptingManager& manager = GetScriptingManager();
    EXPECT_EQ(kPseudoClassIDInt32, manager.ClassIDForScriptingClass(mono_get_int32_class()));
    EXPECT_EQ(kPseudoClassIDBoolean, manager.ClassIDForScriptingClass(mono_get_boolean_class()));
    EXPECT_EQ(kPseudoClassIDSingle, manager.ClassIDForScriptingClass(mono_get_single_class()));
    EXPECT_EQ(kPseudoClassIDCollision, manager.ClassIDForScriptingClass(Engine("Collision")));
    // An ordinary script class has no entry in this map and gives -1, the same answer as null.
    // GetClassIDFromScriptingClass, tested below, does give an ID for such fixture classes.
    EXPECT_EQ(-1, manager.ClassIDForScriptingClass(TestClass("Fixtures", "Base")));
    EXPECT_EQ(-1, manager.ClassIDForScriptingClass(nullptr));
}

TEST(ScriptingClassMaps, ClassInformationOfASealedClass)
{
    MonoClass* klass = Engine("DizoDadurized");
    // The class ID sits above the two lowest bits of the user data: 114 * 4 + 3 = 459 here and 1 *
    // 4 + 1 = 5 for GameObject. A reader has to shift the value right by two to get the ID back.
    EXPECT_EQ(reinterpret_cast<void*>((uintptr_t)114 * 4 + 3), mono_class_get_userdata(klass));
    EXPECT_EQ(reinterpret_cast<void*>((uintptr_t)1 * 4 + 1), mono_class_get_userdata(Engine("GameObject")));
}

TEST(ScriptingClassMaps, ClassIDFromAManagedClass)
{
    struct Case
    {
        MonoClass* klass;
        int classID;
    };
    // The two Transform rows differ only in namespace, 114 against 4, so a look-up by bare class
    // name would fail here. Object has the ID 0, which is why "no class" has to be -1 and can't be
    // tested as zero.
    const Case cases[] = {
        {Engine("ZevorivoroRuravu"), 114},
        {Engine("DizoDadurized"), 114},
        {TestClass("Fixtures", "UserScript"), 114},
        {TestClass("Fixtures", "UserScriptable"), 114},
        {TestClass("Fixtures", "Transform"), 114}, // a script, whatever its name
        {TestClass("Fixtures", "UserComponent"), 2},
        {Engine("Transform"), 4},
        {Engine("Object"), 0},
        {mono_get_string_class(), -1},
        {nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.classID, Scripting::GetClassIDFromScriptingClass(c.klass))
            << (c.klass != nullptr ? mono_class_get_name(c.klass) : "null");
}

TEST(ScriptingClassMaps, InstancesAndWrappersOfClassIDs)
{
    ScriptingManager& manager = GetScriptingManager();
    MonoObject* instance = manager.CreateInstance(TestClass("Fixtures", "Base"));
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(TestClass("Fixtures", "Base"), mono_object_get_class(instance));
    EXPECT_EQ(nullptr, manager.CreateInstance(nullptr));

    MonoObject* wrapper = InstantiateScriptingWrapperForClassID(1);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(Engine("GameObject"), mono_object_get_class(wrapper));
    // IDs outside the known range, below zero or far above it, must give null and not be used as
    // an index.
    EXPECT_EQ(nullptr, InstantiateScriptingWrapperForClassID(-3));
    EXPECT_EQ(nullptr, InstantiateScriptingWrapperForClassID(100000));
}

TEST(ScriptingTables, CommonClassesOfTheCoreLibrary)
{
    const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
    EXPECT_EQ(mono_get_string_class(), common.systemString);
    EXPECT_EQ(mono_get_int32_class(), common.systemInt32);
    EXPECT_EQ(mono_get_enum_class(), common.enumClass);
    // Rank 1 gives the class of float[]. Mono keeps one class per element type and rank, so
    // comparing the pointers is enough.
    EXPECT_EQ(mono_array_class_get(mono_get_single_class(), 1), common.floatSingleArray);
    EXPECT_EQ(mono_class_get_image(Engine("Object")), common.engineImage);
    EXPECT_FALSE(common.iEnumerator_MoveNext.IsNull());
    EXPECT_FALSE(common.iEnumerator_Current.IsNull());
    EXPECT_FALSE(common.iDisposable_Dispose.IsNull());
    EXPECT_NE(nullptr, common.dateTime);
}

TEST(ScriptingTables, TheCoreTableIsBuiltOnFirstUseAndRebuiltByEachFill)
{
    CommonScriptingClasses table;
    // Recording starts before the core table is asked for, so messages from a build on that first
    // use are counted too.
    LogRecorder log;
    ClearCommonScriptingClasses(table);
    EXPECT_EQ(nullptr, table.systemString);

    CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_EQ(Engine("DizoDadurized"), core.dizoDadurized);
    EXPECT_EQ(Engine("HostData"), core.hostData);
    EXPECT_FALSE(core.cullingGroup_SendEvents.IsNull());
    EXPECT_FALSE(core.stackTraceUtility_SetProjectFolder.IsNull());
    EXPECT_EQ(nullptr, core.androidJNIHelper); // optional and missing: not reported
    EXPECT_EQ(0, CountLogged(log, "Unable to find type"));
    EXPECT_EQ(0, CountLogged(log, "Unable to find method SendEvents in [OrvelEngine.dll]OrvelEngine.CullingGroup"));
    EXPECT_EQ(0, CountLogged(log, "AndroidJNIHelper"));

    // Registered once: a fill rebuilds the table once more.
    FillCommonScriptingClasses(table);
    EXPECT_EQ(0, CountLogged(log, "Unable to find type"));
    EXPECT_EQ(mono_get_string_class(), table.systemString);
    EXPECT_EQ(GetCoreScriptingClassesPtr(), &GetCoreScriptingClasses());
}

// A required type the engine assembly lacks is reported once per look-up; an
// optional one is not.
TEST(ScriptingTables, AMissingRequiredTypeIsReportedEachTime)
{
    LogRecorder log;
    EXPECT_EQ(nullptr, OptionalType("OrvelEngine.dll", "OrvelEngine", "NoSuchEngineType"));
    EXPECT_EQ(0, CountLogged(log, "Unable to find type"));
    EXPECT_EQ(nullptr, RequireType("OrvelEngine.dll", "OrvelEngine", "NoSuchEngineType"));
    // The recorder keeps its entries for the whole test, so the counts add up: 0 after the
    // optional look-up, 1 and then 2 after the required ones, and still 2 after HostData is found.
    EXPECT_EQ(1, CountLogged(log, "Unable to find type [OrvelEngine.dll]OrvelEngine.NoSuchEngineType"));
    EXPECT_EQ(nullptr, RequireType("OrvelEngine.dll", "OrvelEngine", "NoSuchEngineType"));
    EXPECT_EQ(2, CountLogged(log, "Unable to find type [OrvelEngine.dll]OrvelEngine.NoSuchEngineType"));
    EXPECT_EQ(Engine("HostData"), RequireType("OrvelEngine.dll", "OrvelEngine", "HostData"));
    EXPECT_EQ(2, CountLogged(log, "Unable to find type"));
}

namespace
{
// Holds the number of CountingFill calls since it was last zeroed.
int gCountingFills = 0;
void CountingFill() { ++gCountingFills; }
void NoClear() {}
}

// A module registers its table the first time it is asked for it, on any
// thread (the loading thread's script transfers), while the main thread fills
// the tables: each sees whole lists.
TEST(ScriptingTables, ModulesRegisterOnAnotherThreadWhileTheTablesAreFilled)
{
    std::atomic<bool> done(false);
    std::thread registering([&done] {
        for (int i = 0; i < 500; ++i)
        {
            // Registers and removes in turn, so the list holds at most one CountingFill entry at
            // any moment. A fill on the main thread therefore counts 0 or 1, depending on where it
            // falls, and the last pass leaves none behind.
            SetupModuleScriptingClasses(&CountingFill, &NoClear);
            RemoveModuleScriptingClasses(&CountingFill);
        }
        done = true;
    });
    CommonScriptingClasses table;
    int fills = 0;
    // The second condition forces at least one fill even when the other thread is done before the
    // loop starts.
    while (!done.load() || fills == 0)
    {
        gCountingFills = 0;
        FillCommonScriptingClasses(table);
        EXPECT_LE(gCountingFills, 1);
        ++fills;
    }
    registering.join();
    // After the join no registration can be under way and the last removal has happened, so this
    // fill must count exactly 0.
    gCountingFills = 0;
    FillCommonScriptingClasses(table);
    EXPECT_EQ(0, gCountingFills);
}

TEST(ScriptingTables, ModuleCallbacksBeyondSixtyFourAreRefused)
{
    LogRecorder log;
    int accepted = 0;
    // Stops at the first refusal. Entries of real modules already take some of the 64 places: with
    // 3 taken, 61 calls are accepted and the 62nd is refused. At least one place must be taken
    // beforehand, or 64 tries would bring no refusal.
    for (int i = 0; i < 64 && CountLogged(log, "Callback registration failed. Increase kMaxCallback.") == 0; ++i)
    {
        SetupModuleScriptingClasses(&CountingFill, &NoClear);
        if (CountLogged(log, "Callback registration failed") == 0)
            ++accepted;
    }
    EXPECT_GT(accepted, 0);
    EXPECT_EQ(1, CountLogged(log, "Callback registration failed. Increase kMaxCallback."));
    SetupModuleScriptingClasses(&CountingFill, &NoClear);
    EXPECT_EQ(2, CountLogged(log, "Callback registration failed. Increase kMaxCallback."));

    CommonScriptingClasses table;
    gCountingFills = 0;
    FillCommonScriptingClasses(table);
    // The same pair of callbacks was registered again and again; duplicates are not merged, so one
    // fill calls CountingFill once for each accepted entry.
    EXPECT_EQ(accepted, gCountingFills);
    // The modules' own entries stay; the test's go.
    RemoveModuleScriptingClasses(&CountingFill);
    // A single removal has to drop all the duplicates, not just the first, for this fill to count
    // 0.
    gCountingFills = 0;
    FillCommonScriptingClasses(table);
    EXPECT_EQ(0, gCountingFills);
}
