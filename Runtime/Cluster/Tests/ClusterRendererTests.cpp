/*
 * Starts cluster modules from made-up command lines and checks which node they create and how
 * master and slave run frames together. The fixture swaps the process-wide arguments and the hooks
 * for a test's own and puts the old ones back afterwards. Two tests look at a single module at a
 * time: the node chosen, its index and its time-out. The last one runs a master on the main thread
 * and a slave on a second thread, where a mutex and a frame counter decide who may touch the
 * shared random words and cluster input. It ends by letting the slave run into its time-out.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Cluster/ClusterRenderer.h"
#include "Runtime/Cluster/ClusterSocket.h"
#include "Runtime/Cluster/Tests/ClusterTestSupport.h"
#include "Runtime/Core/Jobs/ScriptingRand.h"
#include "Runtime/Core/Misc/Sanitizers.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#if ORVEL_THREAD_SANITIZER
// Provided by the sanitizer's runtime, hence the C linkage and the declaration under the same
// condition as the calls.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace
{
/// The slave node of a one-process test stands for another process: the frame
/// state it writes reaches it from the master through a socket, an ordering
/// the thread sanitizer cannot see. While it lives, the calling thread's
/// accesses are left unchecked (the master's stay checked).
class AnotherProcessesAccesses
{
public:
    // The sanitizer keeps this switch per thread, so the object must be destroyed on the thread
    // that made it.
    AnotherProcessesAccesses()
    {
#if ORVEL_THREAD_SANITIZER
        __tsan_ignore_thread_begin();
#endif
    }
    ~AnotherProcessesAccesses()
    {
#if ORVEL_THREAD_SANITIZER
        __tsan_ignore_thread_end();
#endif
    }
    // A copy would end the ignored stretch a second time, so begin and end would no longer pair
    // up.
    AnotherProcessesAccesses(const AnotherProcessesAccesses&) = delete;
    AnotherProcessesAccesses& operator=(const AnotherProcessesAccesses&) = delete;
};

// A global, because the hook is a plain function pointer and cannot carry a reference to the
// fixture. SetUp clears it, so a value left by an earlier test does not count.
bool gRunInBackgroundSet = false;
void RecordRunInBackground(bool run)
{
    gRunInBackgroundSet = run;
}

/// Runs InitCluster of a new module with the given arguments after the program name.
class ClusterRendererTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // Start points the process arguments at members of this fixture, so the former ones are
        // kept here for TearDown.
        m_SavedArgc = GetArgc();
        m_SavedArgv = GetArgv();
        m_SavedHooks = gClusterRendererHooks;
        gClusterRendererHooks.setPlayerRunInBackground = &RecordRunInBackground;
        gRunInBackgroundSet = false;
    }
    void TearDown() override
    {
        // Has to happen before the fixture dies, as the arguments still point into m_Arguments and
        // m_Pointers.
        SetupArgv(m_SavedArgc, m_SavedArgv);
        gClusterRendererHooks = m_SavedHooks;
        ObjectModelTest::TearDown();
    }

    // Replaces the arguments on each call. After a second call in the same test the process
    // arguments are those of the module started last.
    std::unique_ptr<ClusterRendererModule> Start(const std::vector<std::string>& arguments)
    {
        m_Arguments = arguments;
        m_Arguments.insert(m_Arguments.begin(), "player");
        m_Pointers.clear();
        // The pointers are taken once the list has its final size: inserting the program name
        // moves the strings and would leave earlier pointers dangling.
        for (const std::string& argument : m_Arguments)
            m_Pointers.push_back(argument.c_str());
        SetupArgv((int)m_Pointers.size(), m_Pointers.data());
        std::unique_ptr<ClusterRendererModule> module(new ClusterRendererModule());
        module->InitCluster();
        return module;
    }

    int m_SavedArgc = 0;
    const char* const* m_SavedArgv = nullptr;
    ClusterRendererHooks m_SavedHooks = {nullptr};
    std::vector<std::string> m_Arguments;
    std::vector<const char*> m_Pointers;
};

TEST_F(ClusterRendererTest, WithoutEitherOptionThereIsNoNodeAndTheArgumentsArePrinted)
{
    // Must exist before Start, because the argument list is printed during InitCluster.
    testhelpers::ConsoleCapture console;
    std::unique_ptr<ClusterRendererModule> module = Start({"-batchmode", "-logFile", "x.log"});
    EXPECT_EQ(nullptr, module->GetNode());
    EXPECT_TRUE(module->IsMasterOfCluster());
    EXPECT_TRUE(module->IsDisconnected());
    EXPECT_EQ(-1, module->GetNodeIndex());
    // Without a node there is nothing to hold an index, so the value 5 is dropped and -1 stays.
    module->SetNodeIndex(5);
    EXPECT_EQ(-1, module->GetNodeIndex());
    module->SynchronizeCluster();
    EXPECT_TRUE(gRunInBackgroundSet);
    EXPECT_NE(std::string::npos,
              console.Text().find("Cluster Renderer Log : ARG list\nplayer\n-batchmode\n-logFile\nx.log\n"));
}

TEST_F(ClusterRendererTest, TheOptionsChooseTheNodeAndItsSettings)
{
    const std::string master = "127.0.0.1:" + std::to_string(FreeLoopbackUdpPort());
    // For both options the time-out is the fourth value. With "-server 1 master unused 250" it
    // becomes 250, while "-server 1 master 250" has three values and keeps 1000. In rows without a
    // node the time-out is a filler that is not compared.
    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        bool node;
        bool isMaster;
        int nodeIndex;
        int timeout;
    } cases[] = {
        {"server", {"-server", "2", master}, true, true, -1, 1000},
        {"server with a time-out", {"-server", "1", master, "unused", "250"}, true, true, -1, 250},
        {"server with three values keeps the default", {"-server", "1", master, "250"}, true, true, -1, 1000},
        {"server wins over client", {"-client", "3", master, "127.0.0.1:0", "-server", "1", master}, true, true, -1, 1000},
        {"client", {"-client", "3", master, "127.0.0.1:0", "500"}, true, false, 3, 500},
        {"client without a time-out", {"-client", "0", master, "127.0.0.1:0"}, true, false, 0, 1000},
        {"server with one value", {"-server", "2"}, false, true, -1, 0},
        {"client with two values", {"-client", "1", master}, false, true, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testhelpers::ConsoleCapture console;
        std::unique_ptr<ClusterRendererModule> module = Start(c.arguments);
        EXPECT_NE(std::string::npos, console.Text().find("Cluster Renderer Log : ARG list\n"));
        ASSERT_EQ(c.node, module->GetNode() != nullptr);
        EXPECT_EQ(c.isMaster, module->IsMasterOfCluster());
        EXPECT_EQ(c.nodeIndex, module->GetNodeIndex());
        // The casts below need a node, so rows without one end here.
        if (!c.node)
            continue;
        EXPECT_FALSE(module->IsDisconnected());
        if (c.isMaster)
            EXPECT_EQ(c.timeout, static_cast<MasterNode*>(module->GetNode())->m_AckTimeoutMs);
        else
            EXPECT_EQ(c.timeout, static_cast<SlaveNode*>(module->GetNode())->m_FrameTimeoutMs);
        // With a node the index can be changed, also on a master that started at -1.
        module->SetNodeIndex(7);
        EXPECT_EQ(7, module->GetNodeIndex());
        module->ShutdownCluster();
        EXPECT_EQ(nullptr, module->GetNode());
    }
}

/// A master module and a slave module of one process; the slave's frames run on
/// a thread of its own, each side with its own library manager. The managers of
/// the frame state are shared, so the sides take turns on them.
TEST_F(ClusterRendererTest, FramesGoInLockstepUntilTheMasterStopsThenTheSlaveDisconnectsForGood)
{
    Watchdog watchdog(20);
    ClusterTestManagers managers({ClusterInput("Wheel", "", "", 0, kClusterInputCustom)});
    const std::string master = "127.0.0.1:" + std::to_string(FreeLoopbackUdpPort());
    std::unique_ptr<ClusterRendererModule> masterModule = Start({"-server", "1", master});
    std::unique_ptr<ClusterRendererModule> slaveModule = Start({"-client", "0", master, "127.0.0.1:0", "500"});

    // Guards the variables below and the turns on the shared managers. The slave holds it while it
    // records a frame, the main thread while it prepares the next one.
    std::mutex mutex;
    std::condition_variable turn;
    int slaveFrames = 0;
    std::vector<uint32_t> slaveWords;
    std::vector<float> slaveWheel;
    bool slaveDone = false;
    std::chrono::milliseconds disconnectWait(0);
    std::thread slave([&] {
        for (;;)
        {
            // Taken anew for each frame, so the time measured at the end covers just the call in
            // which the slave disconnected.
            const auto start = std::chrono::steady_clock::now();
            {
                // The scope closes before the lock is taken, which keeps the accesses to the
                // test's own variables checked.
                AnotherProcessesAccesses unchecked;
                slaveModule->SynchronizeCluster();
            }
            // Locked after the call, not around it: a slave waiting for a frame with the mutex
            // held would keep the main thread from preparing that frame.
            std::lock_guard<std::mutex> lock(mutex);
            if (slaveModule->IsDisconnected())
            {
                disconnectWait = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start);
                break;
            }
            slaveFrames++;
            slaveWords.push_back(GetScriptingRand().words[0]);
            slaveWheel.push_back(managers.clusterInput->GetProjectInputs()[0].m_AxisValue);
            turn.notify_all();
        }
        // Under the lock, as the main thread reads it while it waits.
        std::lock_guard<std::mutex> lock(mutex);
        slaveDone = true;
        turn.notify_all();
    });

    const int kFrames = 5;
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Frame 1 passes at once with a count of 0; frame 2 waits until the slave has recorded
            // frame 1. Without this turn the master's new values would overwrite the shared ones
            // before the slave had read them.
            ASSERT_TRUE(turn.wait_for(lock, std::chrono::seconds(5), [&] { return slaveFrames == frame - 1; }));
            // Each frame gets its own values, so a lost or repeated one shows: frame 3 carries 103
            // and 1.5.
            GetScriptingRand().words[0] = 100u + (uint32_t)frame;
            managers.clusterInput->GetProjectInputs()[0].SetValue(0.5f * (float)frame);
        }
        // Runs without the mutex, so the slave can record the frame while the master is still in
        // its call.
        masterModule->SynchronizeCluster();
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The master sends nothing after frame 5, so the slave's sixth call waits out its 500 ms
        // and the thread leaves its loop.
        ASSERT_TRUE(turn.wait_for(lock, std::chrono::seconds(5), [&] { return slaveDone; }));
    }
    slave.join();
    ASSERT_EQ(kFrames, slaveFrames);
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        EXPECT_EQ(100u + (uint32_t)frame, slaveWords[frame - 1]);
        EXPECT_FLOAT_EQ(0.5f * (float)frame, slaveWheel[frame - 1]);
    }
    EXPECT_GE(disconnectWait.count(), 500);
    EXPECT_TRUE(slaveModule->IsDisconnected());
    EXPECT_FALSE(slaveModule->IsMasterOfCluster());
    // Disconnected for good: no more waiting.
    const auto start = std::chrono::steady_clock::now();
    slaveModule->SynchronizeCluster();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_FALSE(masterModule->IsDisconnected());
}
} // namespace
