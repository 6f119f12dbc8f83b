/*
 * Drives MonoManager through assembly loading, class lookup, serialization and cleanup, and
 * compares return codes, log and console text, and the tables it leaves behind. Some tests build
 * their own manager from a name list and a data folder, so that a missing or damaged file affects
 * that manager; others use the shared one from the test environment. The usual path is to prepare
 * the folder, construct the manager, start the recorders, call ReloadAssembly and then query
 * images, classes and the required-assembly error. The recorders must exist before the reload
 * whose output they check. The class tables checked here are globals, not members of a manager.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/Support/MonoManagerLayouts.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScopedMonoManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"

namespace
{
// The position is the assembly index that the tests pass to GetImage and test in masks: 0 is the
// engine, 2 the game's scripts. The empty name at 1 holds its place, and dropping it would move
// the scripts to index 1.
const std::vector<std::string> kScriptNames = {"OrvelEngine.dll", "", "Assembly-CSharp.dll"};

// Calls into managed code and copies the int out of the boxed result at once, since
// mono_object_unbox only returns a pointer into that object.
int InitCount()
{
    return *static_cast<int*>(mono_object_unbox(InvokeStatic("OrvelEngine", "ClassLibraryInitializer", "GetInitCount")));
}

// Matches a fragment of the text, not the whole message. An instanceID of 0 accepts an entry from
// any object, so it cannot be used to demand an entry without one.
bool Logged(const LogRecorder& log, const std::string& text, int instanceID = 0)
{
    for (const LogRecorder::Entry& entry : log.entries())
        if (entry.text.find(text) != std::string::npos && (instanceID == 0 || entry.instanceID == instanceID))
            return true;
    return false;
}

// Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of the
// statement, so the file is complete before a manager looks at it.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
}

TEST(MonoManagerAssemblies, AMissingScriptAssemblyIsLeftOutSilently)
{
    ScopedMonoManager manager(kScriptNames, ManagedFixtureDataFolder());
    // Asked for before any reload, so the mask reflects which listed files are available, not
    // which are loaded. It has one bit per listed name, the empty one included, hence size 3 with
    // only bit 0 set.
    const dynamic_bitset mask = manager->GetAvailableDllAssemblyMask();
    ASSERT_EQ(3u, mask.size());
    EXPECT_TRUE(mask.test(0));
    EXPECT_FALSE(mask.test(1));
    EXPECT_FALSE(mask.test(2));

    LogRecorder log;
    // An absent script file does not count as a failed load. It shows only in the null image and
    // in the required-assembly error below.
    EXPECT_EQ(MonoManager::kEverythingLoaded, manager->ReloadAssembly());
    EXPECT_FALSE(Logged(log, "Assembly-CSharp"));
    EXPECT_NE(nullptr, manager->GetImage(0));
    EXPECT_EQ(nullptr, manager->GetImage(2));
    // The player still learns that the game's scripts have no code.
    EXPECT_EQ("The game's script assembly \"Managed/Assembly-CSharp.dll\" could not be loaded: the file is missing.",
              manager->GetRequiredAssemblyError());
}

TEST(MonoManagerAssemblies, AFileThatIsNoAssemblyFailsTheScriptsButNotTheEngine)
{
    TemporaryDataFolder folder;
    // A sound engine assembly is linked in so that the script file is the only thing wrong in this
    // folder.
    std::filesystem::create_symlink(ManagedFixtureManagedFolder() + "/OrvelEngine.dll", folder.Managed("OrvelEngine.dll"));
    WriteFile(folder.Managed("Assembly-CSharp.dll"), "this is not an assembly");
    ScopedMonoManager manager(kScriptNames, folder.Path());

    LogRecorder log;
    ConsoleCapture console;
    // Unlike a missing script file, one that is present but unusable changes the return code.
    EXPECT_EQ(MonoManager::kFailedLoadingScriptAssemblies, manager->ReloadAssembly());
    EXPECT_TRUE(console.Contains("Failed loading assembly Managed/Assembly-CSharp.dll\n"));
    EXPECT_TRUE(Logged(log, "Loading script assembly \"Managed/Assembly-CSharp.dll\" failed!", manager->GetInstanceID()));
    EXPECT_TRUE(Logged(log, "The assembly \"Managed/Assembly-CSharp.dll\" cannot be used: the file is damaged: it is "
                            "not an executable image (no DOS header).",
                       manager->GetInstanceID()));
    EXPECT_EQ("The game's script assembly \"Managed/Assembly-CSharp.dll\" could not be loaded: the file is damaged: it "
              "is not an executable image (no DOS header).",
              manager->GetRequiredAssemblyError());
    EXPECT_EQ(nullptr, manager->GetImage(2));
    // The engine's class tables are filled although the scripts failed, so lookups by class ID and
    // by name still answer.
    EXPECT_NE(nullptr, manager->ClassIDToScriptingClass(1));
    EXPECT_NE(nullptr, GetBuiltinScriptingClass("GameObject", false));
}

TEST(MonoManagerAssemblies, AnUnreadableEngineAssemblyLoadsNothing)
{
    TemporaryDataFolder folder;
    // Only the script file is written, and the engine assembly is absent. The error must therefore
    // name the engine, and the script image must stay null although its file exists.
    WriteFile(folder.Managed("Assembly-CSharp.dll"), "never read");
    ScopedMonoManager manager(kScriptNames, folder.Path());

    LogRecorder log;
    EXPECT_EQ(MonoManager::kFailedLoadingEngineOrEditorAssemblies, manager->ReloadAssembly());
    EXPECT_TRUE(Logged(log, "Loading script assembly \"Managed/OrvelEngine.dll\" failed!", manager->GetInstanceID()));
    EXPECT_EQ(nullptr, manager->GetImage(0));
    EXPECT_EQ(nullptr, manager->GetImage(2));
    EXPECT_EQ(nullptr, manager->ClassIDToScriptingClass(1));
    // The class itself exists in the test environment, but this manager has no table to find it
    // in, and -1 is the reverse lookup's answer for that.
    EXPECT_EQ(-1, manager->ClassIDForScriptingClass(TestClass("OrvelEngine", "GameObject")));
    EXPECT_EQ(nullptr, gClassIDToClass);
    EXPECT_EQ(nullptr, gClassIDToVTable);
    EXPECT_EQ("The engine assembly \"Managed/OrvelEngine.dll\" could not be loaded: the file is missing.",
              manager->GetRequiredAssemblyError());
}

// A damaged global managers file whose assembly list could not be read leaves
// the list empty (or its first name empty): nothing loads, no script runs, and
// the player must end at start-up instead of playing on without its scripts.
TEST(MonoManagerAssemblies, AListWithoutTheEngineAssemblyIsARequiredAssemblyError)
{
    // The first list has no index 0 at all, the second has an empty name there. Both must give the
    // same error, and the list size, 0 or 3, tells them apart in a failure message.
    const std::vector<std::vector<std::string>> lists = {{}, {"", "", "Assembly-CSharp.dll"}};
    for (const std::vector<std::string>& names : lists)
    {
        ScopedMonoManager manager(names, ManagedFixtureDataFolder());
        manager->ReloadAssembly();
        EXPECT_EQ(nullptr, manager->GetImage(0)) << names.size();
        EXPECT_EQ("The engine assembly \"Managed/OrvelEngine.dll\" could not be loaded: the game's list of "
                  "assemblies does not name it.",
                  manager->GetRequiredAssemblyError())
            << names.size();
    }
}

TEST(MonoManagerAssemblies, AnEngineAssemblyWithDamagedMetadataIsNeverHandedToTheRuntime)
{
    TemporaryDataFolder folder;
    std::ifstream sound(ManagedFixtureManagedFolder() + "/OrvelEngine.dll", std::ios::binary);
    // Stream buffer iterators copy the raw bytes without skipping whitespace, which formatted
    // reading would do and so shift the offsets patched below.
    std::string bytes((std::istreambuf_iterator<char>(sound)), std::istreambuf_iterator<char>());
    // The PE header's offset pointed past the end of the file.
    const uint32_t past = (uint32_t)bytes.size();
    // The DOS header keeps the PE header's file offset in the four bytes at 0x3c. The file's own
    // size is the smallest offset with no byte behind it.
    std::memcpy(&bytes[0x3c], &past, 4);
    WriteFile(folder.Managed("OrvelEngine.dll"), bytes);
    ScopedMonoManager manager(kScriptNames, folder.Path());

    LogRecorder log;
    ConsoleCapture console;
    EXPECT_EQ(MonoManager::kFailedLoadingEngineOrEditorAssemblies, manager->ReloadAssembly());
    EXPECT_TRUE(console.Contains("Failed loading assembly Managed/OrvelEngine.dll\n"));
    // A reload prints this text for an assembly it loads, as the next test expects. Its absence
    // here shows that the check refused the file before the load step.
    EXPECT_FALSE(console.Contains("into Orvel Child Domain"));
    EXPECT_EQ("The engine assembly \"Managed/OrvelEngine.dll\" could not be loaded: the file is damaged: its PE header "
              "is missing or lies outside the file.",
              manager->GetRequiredAssemblyError());
}

TEST(MonoManagerAssemblies, EachReloadRunsTheClassLibraryInitializerOnceAndReportsItself)
{
    MonoManager& manager = *TestEnvironmentMonoManager();
    // The shared manager has been loaded before, so the count is compared with its value at the
    // start: before + 1 after the first reload, before + 2 after the second.
    const int before = InitCount();
    for (int reload = 1; reload <= 2; ++reload)
    {
        LogRecorder log;
        ConsoleCapture console;
        EXPECT_EQ(MonoManager::kEverythingLoaded, manager.ReloadAssembly());
        EXPECT_EQ(before + reload, InitCount());
        EXPECT_TRUE(console.Contains("Begin MonoManager ReloadAssembly\n"));
        for (const char* name : {"OrvelEngine.dll", "ManagedTestScripts.dll"})
            EXPECT_TRUE(console.Contains("Loading " + ManagedFixtureManagedFolder() + "/" + name +
                                         " into Orvel Child Domain\n"))
                << name;
        EXPECT_TRUE(console.Contains("- Completed reload, in "));
        // The message accompanies a reload that still completes, as the return code and the raised
        // count show.
        EXPECT_TRUE(Logged(log, "Reload Assembly may not be called multiple times in the player"));
        // The empty name at index 1 has no image, and the scripts keep index 2.
        EXPECT_EQ(nullptr, manager.GetImage(1));
        EXPECT_NE(nullptr, manager.GetImage(2));
    }
}

TEST(MonoManagerAssemblies, PathsNamesAndIndices)
{
    MonoManager& manager = *TestEnvironmentMonoManager();
    EXPECT_EQ("Managed/OrvelEngine.dll", manager.GetAssemblyPath(0));
    EXPECT_EQ(2, manager.GetAssemblyIndexFromAssemblyName("ManagedTestScripts.dll"));
    EXPECT_EQ(-1, manager.GetAssemblyIndexFromAssemblyName("Missing.dll"));
    EXPECT_EQ(2, manager.GetAssemblyIndexFromImage(manager.GetImage(2)));
    EXPECT_EQ("ManagedTestScripts.dll", manager.GetAssemblyIdentifierFromImage(manager.GetImage(2)));
    EXPECT_EQ("", manager.GetAssemblyName(1));
    // An index with no assembly behind it gives null.
    EXPECT_EQ(nullptr, manager.GetAssembly(7));
    // Takes a full path, not a list name. The script assembly counts as changeable, the engine
    // assembly does not.
    EXPECT_TRUE(manager.IsThisFileAnAssemblyThatCouldChange(ManagedFixtureManagedFolder() + "/ManagedTestScripts.dll"));
    EXPECT_FALSE(manager.IsThisFileAnAssemblyThatCouldChange(ManagedFixtureManagedFolder() + "/OrvelEngine.dll"));
    // This mask covers just the first two entries, so it is shorter than the assembly list: the
    // scripts at index 2 have no bit in it.
    const dynamic_bitset system = manager.GetSystemAssemblyMask(true);
    EXPECT_EQ(2u, system.size());
    EXPECT_TRUE(system.test(0));
    EXPECT_FALSE(system.test(1));
}

TEST(MonoManagerClasses, LookupWithAnAssemblyName)
{
    MonoManager& manager = *TestEnvironmentMonoManager();
    EXPECT_EQ(mono_get_string_class(), manager.GetMonoClassWithAssemblyName("String", "System", "mscorlib.dll"));
    EXPECT_EQ(TestClass("Fixtures", "Base"), manager.GetMonoClassWithAssemblyName("Base", "Fixtures", "ManagedTestScripts.dll"));
    EXPECT_EQ(nullptr, manager.GetMonoClassWithAssemblyName("Base", "Fixtures", "Unknown.dll"));
    // The assembly name is also accepted without its extension.
    EXPECT_EQ(TestClass("OrvelEngine", "Object"), manager.GetMonoClassWithAssemblyName("Object", "OrvelEngine", "OrvelEngine"));

    // Listed but not loaded.
    ScopedMonoManager other(kScriptNames, ManagedFixtureDataFolder());
    EXPECT_EQ(MonoManager::kEverythingLoaded, other->ReloadAssembly());
    // The name is in the list but its image is null after the reload, so the lookup must cope with
    // an entry that has nothing to search.
    EXPECT_EQ(nullptr, other->GetMonoClassWithAssemblyName("Base", "Fixtures", "Assembly-CSharp.dll"));
}

TEST(MonoManagerClasses, BuiltinAndNamedLookups)
{
    MonoManager& manager = *TestEnvironmentMonoManager();
    {
        LogRecorder log;
        // The second argument selects a quiet lookup: true returns null without logging, false
        // returns null and logs an error. Each case has its own recorder so that one's output
        // cannot satisfy the other.
        EXPECT_EQ(nullptr, manager.GetBuiltinMonoClass("Missing", true));
        EXPECT_TRUE(log.entries().empty());
    }
    {
        LogRecorder log;
        EXPECT_EQ(nullptr, manager.GetBuiltinMonoClass("Missing", false));
        EXPECT_TRUE(Logged(log, "Mono Class Missing couldn't be found! This might lead to random crashes later on!"));
    }
    EXPECT_EQ(TestClass("OrvelEngine", "Component"), manager.GetBuiltinMonoClass("Component", false));
    EXPECT_EQ(mono_get_string_class(), manager.GetMonoClass("String", "System"));
    // Case is ignored in both the class name and the namespace.
    EXPECT_EQ(TestClass("Fixtures", "Base"), manager.GetMonoClassCaseInsensitive("bASE", "fixtures"));
    EXPECT_EQ(std::vector<MonoClass*>{TestClass("", "GlobalProbe")}, manager.GetMonoClassesCaseInsensitive("GLOBALprobe"));
    EXPECT_TRUE(manager.GetMonoClassesCaseInsensitive("NoSuchThing").empty());
    // The form with two arguments finds the class without being told its namespace; the next form
    // takes the namespace first.
    EXPECT_NE(nullptr, manager.FindStaticMonoMethod("ClassLibraryInitializer", "GetInitCount"));
    EXPECT_NE(nullptr, manager.FindStaticMonoMethod("Fixtures", "Base", "Stat"));
    EXPECT_EQ(nullptr, manager.FindStaticMonoMethod("NoSuchClass", "Init"));
}

TEST(MonoManagerTransfer, VersionOneNamesAreReplacedBeforeTheCustomAssembliesJoin)
{
    MonoManagerVersion1 stored;
    stored.names = {"A.dll", "B.dll"};
    stored.customDlls.items = {"B.dll", "C.dll"};
    const TypeTree tree = GenerateStoredTypeTree(stored, "MonoManager", 1);
    ScopedMonoManager manager({}, ManagedFixtureDataFolder());
    ReadObjectSafe(tree, WriteStruct(stored), *manager);
    // The names A.dll and B.dll become OrvelEngine.dll and an empty name, then the custom set adds
    // B.dll and C.dll. Merging first and skipping the duplicate would put B.dll in the overwritten
    // slot and lose it.
    EXPECT_EQ((std::vector<std::string>{"OrvelEngine.dll", "", "B.dll", "C.dll"}), manager->GetAssemblyNames());
}

TEST(MonoManagerTransfer, StreamedRoundTripAndRemapping)
{
    ScopedMonoManager manager({"OrvelEngine.dll", "", "Game.dll"}, ManagedFixtureDataFolder());
    PPtr<MonoScript> a, b;
    // Only the instance IDs matter here; the test creates no script objects for them.
    a.SetInstanceID(12);
    b.SetInstanceID(40);
    manager->GetMonoScriptManager().GetScripts().insert(a);
    manager->GetMonoScriptManager().GetScripts().insert(b);
    const std::vector<uint8_t> bytes = WriteObject(*manager);

    // The target starts with a name and a script of its own, so a read that appended instead of
    // replacing would leave Stale.dll or 99 behind.
    ScopedMonoManager copy({"Stale.dll"}, ManagedFixtureDataFolder());
    PPtr<MonoScript> stale;
    stale.SetInstanceID(99);
    copy->GetMonoScriptManager().GetScripts().insert(stale);
    // Reading must consume exactly what was written, otherwise the two directions disagree about
    // the layout.
    EXPECT_EQ(bytes.size(), ReadObject(bytes, *copy));
    EXPECT_EQ(manager->GetAssemblyNames(), copy->GetAssemblyNames());
    std::vector<int> ids;
    for (const PPtr<MonoScript>& script : copy->GetMonoScriptManager().GetScripts())
        ids.push_back(script.GetInstanceID());
    EXPECT_EQ((std::vector<int>{12, 40}), ids);

    RecordingRemapFunctor functor;
    // Only 12 has a new ID. The unmapped 40 must stay as it is, yet still be visited, hence two
    // entries in seen.
    functor.remap = {{12, 14}};
    RemapObject(*copy, functor, true);
    ids.clear();
    for (const PPtr<MonoScript>& script : copy->GetMonoScriptManager().GetScripts())
        ids.push_back(script.GetInstanceID());
    EXPECT_EQ((std::vector<int>{14, 40}), ids);
    EXPECT_EQ(2u, functor.seen.size());
}

TEST(MonoManagerLife, CleanupLetsGoOfTheTablesAndTheSlot)
{
    ScopedMonoManager manager({"OrvelEngine.dll", "", "ManagedTestScripts.dll"}, ManagedFixtureDataFolder());
    // Constructing the scoped manager also makes it the current one.
    EXPECT_EQ(&*manager, GetMonoManagerPtr());
    EXPECT_EQ(MonoManager::kEverythingLoaded, manager->ReloadAssembly());
    EXPECT_NE(nullptr, gClassIDToClass);
    EXPECT_NE(nullptr, gClassIDToVTable);
    // Needs the reload above, as without filled tables the null checks below would prove nothing.
    // The manager object outlives this call, so it can still be queried while the global slot is
    // already empty.
    manager->MainThreadCleanup();
    EXPECT_EQ(nullptr, gClassIDToClass);
    EXPECT_EQ(nullptr, gClassIDToVTable);
    EXPECT_EQ(nullptr, GetMonoManagerPtr());
    EXPECT_FALSE(manager->IsTrustedToken(0));
    EXPECT_FALSE(manager->IsTrustedToken(0x06000001));
}
