#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
int gRegistrations = 0;

void CountRegistration(const char*, const void*)
{
    ++gRegistrations;
}

MonoDomain* RefuseDomain(const char*, const char*)
{
    return nullptr;
}

void RegisterOneCall()
{
    scripting_add_internal_call("OrvelEngine.TestProbe::GetNativeValue", nullptr);
}
}

// The root domain cannot be created: start-up stops there, with the paths and
// the signal handlers in place and no internal call registered.
TEST(ScriptingRuntimeStartFailure, ReturnsFalseAndRegistersNothing)
{
    SetInternalCallObserver(&CountRegistration);
    GetScriptingStartupHooks().registerInternalCalls = &RegisterOneCall;
    SetRootDomainCreator(&RefuseDomain);
    const std::vector<std::string> paths = {ORVEL_MANAGED_FIXTURE_DIR "/Managed"};
    EXPECT_FALSE(InitializeMonoFromMain(paths, ORVEL_MANAGED_FIXTURE_DIR "/etc", 0, nullptr));
    EXPECT_EQ(0, gRegistrations);
    ASSERT_NE(nullptr, MonoPathContainer::GetMonoPaths());
    EXPECT_EQ(paths, *MonoPathContainer::GetMonoPaths());
    struct sigaction current;
    std::memset(&current, 0, sizeof(current));
    sigaction(SIGBUS, nullptr, &current);
    EXPECT_EQ(&HandleSignal, current.sa_sigaction);
    SetInternalCallObserver(nullptr);
}

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

// A folder of its own holding only the class library, damaged by damage. Its
// name is fixed: the death test's child process makes the same folder again.
std::string DamagedClassLibraryFolder(const char* name, void (*damage)(std::string&))
{
    const std::string folder = testsupport::TemporaryRoot() + "/damaged-class-library-" + name;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return std::string();
    std::string bytes = ReadFile(ORVEL_MANAGED_FIXTURE_DIR "/Managed/mscorlib.dll");
    damage(bytes);
    WriteFile(folder + "/mscorlib.dll", bytes);
    return folder;
}

void Halve(std::string& bytes)
{
    bytes.resize(bytes.size() / 2);
}

void Empty(std::string& bytes)
{
    bytes.clear();
}

// The metadata root's signature ("BSJB") with one bit flipped.
void FlipMetadataSignature(std::string& bytes)
{
    const std::string::size_type at = bytes.find("BSJB");
    if (at != std::string::npos)
        bytes[at] ^= 0x10;
}

// The text as an extended regular expression that matches it alone.
std::string Literal(const std::string& text)
{
    std::string pattern;
    for (char c : text)
    {
        if (std::strchr("\\.^$|()[]{}*+?", c) != nullptr)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Where the class library's check was started ahead of the runtime's start:
// nowhere, for the folder the runtime starts from, or for another one.
enum CheckAhead
{
    kNoCheckAhead,
    kCheckAheadOfTheSameFolder,
    kCheckAheadOfAnotherFolder
};

void StartOnTheDamagedClassLibrary(const std::string& folder, CheckAhead ahead = kNoCheckAhead)
{
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the console is standard output
    SetRootDomainCreator(nullptr);
    if (ahead == kCheckAheadOfTheSameFolder)
        StartClassLibraryCheckAhead(folder);
    else if (ahead == kCheckAheadOfAnotherFolder)
        StartClassLibraryCheckAhead(ORVEL_MANAGED_FIXTURE_DIR "/Managed");
    const bool started = InitializeMonoFromMain({folder}, ORVEL_MANAGED_FIXTURE_DIR "/etc", 0, nullptr);
    std::fflush(nullptr);
    std::_Exit(started ? 0 : 1);
}
}

// A damaged class library is refused before the runtime reads it: the line
// naming the file and what is wrong is the last the process writes, and it
// ends with status 1, whether its check began ahead of the start or with it
// (or ahead for another folder, which the start does not take).
TEST(ScriptingRuntimeStartFailure, ADamagedClassLibraryIsRefusedWithItsDamage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char* name;
        void (*damage)(std::string&);
    } cases[] = {{"halved", &Halve}, {"emptied", &Empty}, {"metadata-signature", &FlipMetadataSignature}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = DamagedClassLibraryFolder(c.name, c.damage);
        ASSERT_NE("", folder);
        const std::string library = folder + "/mscorlib.dll";
        const std::string bytes = ReadFile(library);
        const std::string damage = CheckAssemblyImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_NE("", damage);
        const std::string line =
            "The class library \"" + library + "\" cannot be used: the file is damaged: " + damage + ".\n";
        for (CheckAhead ahead : {kNoCheckAhead, kCheckAheadOfTheSameFolder, kCheckAheadOfAnotherFolder})
        {
            SCOPED_TRACE(ahead);
            EXPECT_EXIT(StartOnTheDamagedClassLibrary(folder, ahead), ::testing::ExitedWithCode(1),
                        Literal(line) + "$");
        }
        std::remove(library.c_str());
        rmdir(folder.c_str());
    }
}

namespace
{
void EndAsTheCallerDoes()
{
    std::fputs("the caller's failed start\n", stdout);
    std::fflush(nullptr);
    _exit(3);
}

void StartThroughTheCallersHook(const std::string& folder)
{
    GetScriptingStartupHooks().endFailedStart = &EndAsTheCallerDoes;
    StartOnTheDamagedClassLibrary(folder);
}
}

// The refusal comes from inside the runtime's own start, which cannot be
// undone: the process ends there through the caller's hook, after the line
// naming the damage, and nothing of the runtime's start runs on.
TEST(ScriptingRuntimeStartFailure, ARefusalInsideTheRuntimesStartEndsThroughTheCallersHook)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = DamagedClassLibraryFolder("hooked", &FlipMetadataSignature);
    ASSERT_NE("", folder);
    const std::string library = folder + "/mscorlib.dll";
    const std::string line = "The class library \"" + library +
                             "\" cannot be used: the file is damaged: its metadata has no valid signature.\n";
    EXPECT_EXIT(StartThroughTheCallersHook(folder), ::testing::ExitedWithCode(3),
                Literal(line + "the caller's failed start\n") + "$");
    std::remove(library.c_str());
    rmdir(folder.c_str());
}

namespace
{
// In the death test's child: the check starts ahead while the folder's class
// library is a sound one under "mono/4.5"; then a damaged one is put beside
// the assemblies, which the runtime looks for first.
void StartAfterTheClassLibraryMoved(const std::string& folder)
{
    const std::string nested = folder + "/mono/4.5";
    mkdir((folder + "/mono").c_str(), 0755);
    mkdir(nested.c_str(), 0755);
    WriteFile(nested + "/mscorlib.dll", ReadFile(ORVEL_MANAGED_FIXTURE_DIR "/Managed/mscorlib.dll"));
    std::remove((folder + "/mscorlib.dll").c_str());
    StartClassLibraryCheckAhead(folder);
    std::string damaged = ReadFile(ORVEL_MANAGED_FIXTURE_DIR "/Managed/mscorlib.dll");
    FlipMetadataSignature(damaged);
    WriteFile(folder + "/mscorlib.dll", damaged);
    StartOnTheDamagedClassLibrary(folder);
}
}

// The verdict of a check started ahead is taken only for the file the start
// uses: a class library found elsewhere by then is checked itself.
TEST(ScriptingRuntimeStartFailure, AClassLibraryOtherThanTheOneCheckedAheadIsCheckedItself)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = testsupport::TemporaryRoot() + "/class-library-moved";
    ASSERT_TRUE(mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST);
    const std::string line = "The class library \"" + folder +
                             "/mscorlib.dll\" cannot be used: the file is damaged: its metadata has no valid signature.\n";
    EXPECT_EXIT(StartAfterTheClassLibraryMoved(folder), ::testing::ExitedWithCode(1), Literal(line) + "$");
    std::remove((folder + "/mscorlib.dll").c_str());
    std::remove((folder + "/mono/4.5/mscorlib.dll").c_str());
    rmdir((folder + "/mono/4.5").c_str());
    rmdir((folder + "/mono").c_str());
    rmdir(folder.c_str());
}

namespace
{
// In the death test's child: the process may run on the first `usable` of its
// processors (all online ones for 0), the user's marker count is markers (none
// for null); the start sets the runtime up (its root domain refused) and the
// marker count it left in the environment is written to standard error.
void StartAndTellTheMarkers(int usable, const char* markers)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (usable == 0)
    {
        for (long cpu = 0; cpu < sysconf(_SC_NPROCESSORS_ONLN); ++cpu)
            CPU_SET(cpu, &set);
    }
    else
    {
        cpu_set_t current;
        sched_getaffinity(0, sizeof(current), &current);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < usable; ++cpu)
        {
            if (CPU_ISSET(cpu, &current))
            {
                CPU_SET(cpu, &set);
                ++kept;
            }
        }
    }
    if (sched_setaffinity(0, sizeof(set), &set) != 0)
        _exit(2);
    if (markers != nullptr)
        setenv("GC_MARKERS", markers, 1);
    else
        unsetenv("GC_MARKERS");
    SetRootDomainCreator(&RefuseDomain);
    InitializeMonoFromMain({ORVEL_MANAGED_FIXTURE_DIR "/Managed"}, ORVEL_MANAGED_FIXTURE_DIR "/etc", 0, nullptr);
    const char* left = getenv("GC_MARKERS");
    std::fprintf(stderr, "markers: %s\n", left != nullptr ? left : "unset");
    std::fflush(nullptr);
    _exit(0);
}
}

// The collector is given one marker per processor the process may run on when
// those are fewer than the processors online; with every processor usable the
// collector's own choice stands, and a count the user set is kept.
TEST(ScriptingRuntimeStart, TheCollectorsMarkersAreAsManyAsTheUsableProcessors)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    cpu_set_t current;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(current), &current));
    if (CPU_COUNT(&current) < 2)
        GTEST_SKIP() << "one usable processor: no fewer can be chosen";
    EXPECT_EXIT(StartAndTellTheMarkers(1, nullptr), ::testing::ExitedWithCode(0), "markers: 1\n$");
    EXPECT_EXIT(StartAndTellTheMarkers(1, "3"), ::testing::ExitedWithCode(0), "markers: 3\n$");
    // A processor set narrower than the processors online (a container's)
    // cannot be widened: then this case says nothing.
    if (CPU_COUNT(&current) == sysconf(_SC_NPROCESSORS_ONLN))
    {
        EXPECT_EXIT(StartAndTellTheMarkers(0, nullptr), ::testing::ExitedWithCode(0), "markers: unset\n$");
    }
}
