/*
 * Checks that the worker thread group starts, joins and stops real threads, and that solving on it
 * gives the same bytes as solving on the calling thread. Thread counts are read from the process's
 * task list under /proc, and start-up is followed through a log handler that gathers lines under a
 * mutex. The solving helper takes a new group, hands it to a manager and returns the output bytes,
 * so runs on different groups can be compared directly.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Enlighten/Tests/SolverTestSupport.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GI/HLRTThreadGroup.h"

namespace
{
// Worker threads log at the same time as the test reads, so the lines are touched only with this
// mutex held.
std::mutex gThreadLogMutex;
std::vector<std::string> gThreadLogLines;

bool ThreadLogHandler(LogType, const char* format, va_list args)
{
    char line[256];
    // Formatted before the lock is taken, into a local buffer; a line longer than 255 characters
    // is cut.
    vsnprintf(line, sizeof(line), format, args);
    std::lock_guard<std::mutex> lock(gThreadLogMutex);
    gThreadLogLines.push_back(line);
    // False keeps the line off the console.
    return false;
}

// The handler and the lines are global, so one capture may live at a time: a second would clear
// the first one's lines and remove the handler when it ends. It has to outlive the threads whose
// lines it should catch.
struct ThreadLogCapture
{
    ThreadLogCapture()
    {
        std::lock_guard<std::mutex> lock(gThreadLogMutex);
        gThreadLogLines.clear();
        SetLogEntryHandler(ThreadLogHandler);
    }
    ~ThreadLogCapture() { SetLogEntryHandler(nullptr); }
    int Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(gThreadLogMutex);
        int count = 0;
        // Counts lines that contain the text, so a line with two matches still adds one.
        for (const std::string& line : gThreadLogLines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
};

// Threads of this process whose name is "EnlightenWorker".
int CountWorkerThreads()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    // Without a task list the result is -1, which no real count can equal.
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        // A thread that ends between the listing and this open leaves the name empty and is not
        // counted.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        // The name has 15 characters, the most Linux keeps for a thread, so it arrives here uncut.
        count += name == "EnlightenWorker" ? 1 : 0;
    }
    closedir(tasks);
    return count;
}

using namespace Enlighten::TestData;

// Output bytes of a few systems lit by one point light after two updates, run
// on the given group.
std::vector<uint8_t> SolvedBytes(Enlighten::IThreadGroup* group)
{
    TextureCalls calls;
    ByteBlockAllocator allocator(&calls);
    Enlighten::MultithreadCpuUpdateManager* manager = Enlighten::MultithreadCpuUpdateManager::Create(EngineProperties(&allocator, group));
    Geo::GeoGuid environment;
    environment.A = 55;
    const std::vector<float> sky = FlatEnvironment(4, 0.3f, 0.2f, 0.1f);
    manager->EnqueueUpdateEmissiveEnvironment(environment, 4, sky.data());
    std::vector<std::unique_ptr<LoadedSystem> > systems;
    std::vector<Enlighten::BaseSystem*> added;
    for (int i = 0; i < 6; ++i)
    {
        SystemDescription description = FlatGridSystem(3, 6);
        // GUIDs 100 to 105 keep the six systems apart, so that each add is accepted.
        description.guid.A = 100 + i;
        description.guid.B = 1;
        systems.emplace_back(new LoadedSystem(description));
        Enlighten::BaseSystem* system = manager->AllocateSystem(systems.back()->core, systems.back()->inputWorkspace, systems.back()->visibility, 1);
        EXPECT_NE(nullptr, system);
        EXPECT_TRUE(manager->EnqueueAddSystem(system));
        manager->EnqueueSetObjectParameter(system, &Enlighten::BaseSystem::SetEmissiveEnvironment, environment);
        added.push_back(system);
    }
    // The light is built with this table's address, so the table has to stay alive through both
    // updates.
    Enlighten::InputLightFalloffTable table;
    const Enlighten::PointLight light = MakePointLight(0.5f, 1.0f, 0.5f, 2, 2, 2, 10, &table);
    manager->GetWorker()->UpdateLight(&light, MakeLightInfo(7, &light, false));
    manager->Update();
    manager->Update();
    std::vector<uint8_t> bytes;
    // Collected in the order of adding, so equal solves give equal vectors, and before the
    // manager's Release, which ends the systems.
    for (Enlighten::BaseSystem* system : added)
    {
        ByteBlockUpdater* output = OutputOf(system, Enlighten::OutputTextureType_Irradiance);
        EXPECT_NE(nullptr, output);
        // The EXPECT above does not stop the function, and an ASSERT cannot be used in one that
        // returns a value, so null is skipped here.
        if (output != nullptr)
            bytes.insert(bytes.end(), output->GetBytes().begin(), output->GetBytes().end());
    }
    manager->Release();
    return bytes;
}
} // namespace

TEST(HLRTThreadGroup, StartsLogsAndStopsItsThreads)
{
    ThreadLogCapture log;
    const int before = CountWorkerThreads();
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    EXPECT_EQ(3, group->GetNumThreads());
    EXPECT_EQ(before, CountWorkerThreads()) << "no thread starts at creation";
    group->Init();
    // A second Init joins the running threads and starts three new ones.
    group->Init();
    // Each thread logs once it runs; wait for the six lines.
    for (int i = 0; i < 500 && log.Count("  Thread -> id: ") < 6; ++i)
        Thread::Sleep(0.01);
    // Two starts of three threads give two set-up lines and six thread lines, though three threads
    // remain.
    EXPECT_EQ(2, log.Count("Setting up 3 worker threads for Enlighten.\n"));
    EXPECT_EQ(6, log.Count("  Thread -> id: "));
    EXPECT_EQ(6, log.Count(" -> priority: 1 \n"));
    EXPECT_EQ(before + 3, CountWorkerThreads()) << "the first three were joined before the second start";
    group->Shutdown();
    EXPECT_EQ(before, CountWorkerThreads());
    group->Init();
    // Released without a Shutdown, so Release has to stop the running threads itself.
    group->Release();
    EXPECT_EQ(before, CountWorkerThreads());
}

TEST(HLRTThreadGroup, RunMatchesTheCallingThreadResults)
{
    ThreadLogCapture quiet;
    ThreadGroupCalls calls;
    const std::vector<uint8_t> expected = SolvedBytes(new CallingThreadGroup(1, &calls));
    ASSERT_FALSE(expected.empty());
    // Outputs that are all zero would match on any group and prove nothing, so some byte has to be
    // lit.
    bool lit = false;
    for (uint8_t b : expected)
        lit = lit || b != 0;
    EXPECT_TRUE(lit);
    // With six systems these counts cover one thread, fewer threads than systems and more threads
    // than systems.
    for (int threads : { 1, 4, 8 })
    {
        SCOPED_TRACE(threads);
        EXPECT_EQ(expected, SolvedBytes(HLRTThreadGroup::Create(threads)));
    }
}

TEST(HLRTThreadGroup, RunWithoutWorkReturns)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(4);
    ThreadLogCapture quiet;
    group->Init();
    // One zeroed task for each of the four threads. The repeats give a lost wake-up or a missed
    // finish a chance to show, which would appear as a hang and not as a failed check.
    Enlighten::TaskProcessor tasks[4] = {};
    for (int i = 0; i < 100; ++i)
        group->Run(tasks, L"Empty");
    group->Release();
}
