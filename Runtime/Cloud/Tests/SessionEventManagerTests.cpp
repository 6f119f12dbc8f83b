// The session event manager on a real one-worker scheduler with a recording
// container listener: when containers close, which container takes the next
// event, the flags, the timer on the injected clock, and the states.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "Runtime/Cloud/Service/CloudJobScheduler.h"
#include "Runtime/Cloud/Service/SessionEventManager.h"
#include "Runtime/Cloud/Tests/CloudServiceTestSupport.h"
#include "Runtime/FileIO/FileUtilities.h"

namespace
{
// The values are copied during the call, as the container may be emptied and used again before the
// test looks.
struct ContainerCall
{
    bool ready;
    unsigned index;
    size_t events;
};

// The calls come from the scheduler's jobs and the lists have no lock, so a test has to settle the
// jobs before it reads or replaces them.
class RecordingContainerListener : public ISessionContainerListener
{
public:
    void OnSessionContainerArchived(SessionContainer& container) override
    {
        calls.push_back({ false, container.m_Index, container.m_Events.GetEventCount() });
    }
    void OnSessionContainerArchivedAndReady(SessionContainer& container) override
    {
        calls.push_back({ true, container.m_Index, container.m_Events.GetEventCount() });
        headers.push_back(container.m_SessionHeader.GetText());
        // Plays a dispatcher that is still uploading: the container counts as busy and the manager
        // has to go on with another. The pointer is kept so that the test can reset the container
        // later.
        if (holdInDispatch)
        {
            container.m_InDispatch = true;
            held.push_back(&container);
        }
    }
    // Counts closed containers; calls that merely report written files are left out.
    size_t ReadyCount() const
    {
        size_t count = 0;
        for (const ContainerCall& call : calls)
            count += call.ready ? 1 : 0;
        return count;
    }

    std::vector<ContainerCall> calls;
    /// The session header of each ready container, as the listener saw it.
    std::vector<std::string> headers;
    std::vector<SessionContainer*> held;
    bool holdInDispatch = false;
};

class SessionEventManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scheduler comes first because the manager is given it, and the listener is set
        // before a test can queue an event.
        ASSERT_TRUE(m_Scheduler.Initialize());
        ASSERT_TRUE(m_Manager.Initialize(m_Folder.Path(), &m_Scheduler));
        m_Manager.SetListener(&m_Listener);
    }
    void TearDown() override
    {
        // The scheduler closes before the containers are reset, since its jobs work on the same
        // containers.
        m_Scheduler.Close();
        for (SessionContainer* container : m_Listener.held)
            container->ResetData();
        for (unsigned i = 0; i < SessionEventManager::kContainerCount; ++i)
            m_Manager.GetContainer(i).ResetData();
    }

    // The test's own reference is released whether or not the event was taken, so an accepted
    // event lives on through the manager's reference.
    bool Queue(const std::string& data, CloudEventFlags flags = 0)
    {
        CloudEventInfo* event = CloudEventInfo::Create(data, std::string(), flags);
        const bool queued = m_Manager.QueueEvent(event);
        event->Release();
        return queued;
    }
    // A failed ASSERT returns from this helper and not from the test, which goes on with its next
    // line.
    void Settle() { ASSERT_TRUE(WaitForCloudJobs(m_Scheduler)); }

    CloudTestClock m_Clock;
    CloudScratchFolder m_Folder;
    CloudJobScheduler m_Scheduler;
    SessionEventManager m_Manager;
    RecordingContainerListener m_Listener;
};

// While the listener holds container 0 in dispatch, the fifth event must go to container 1. If it
// is not held, container 0 is free again and takes that event too.
TEST_F(SessionEventManagerTest, ContainerClosesAtItsMaximumAndTheNextFreeOneTakesOver)
{
    for (bool held : { true, false })
    {
        // Assignment clears the records but keeps the object's address, so the manager's listener
        // pointer stays valid.
        m_Listener = RecordingContainerListener();
        m_Listener.holdInDispatch = held;
        ASSERT_TRUE(m_Manager.Start("{}", 4, 60));
        for (int i = 1; i <= 4; ++i)
        {
            ASSERT_TRUE(Queue("{\"n\":" + std::to_string(i) + "}"));
            Settle();
            // With a maximum of 4 the container closes at the fourth event itself, not when a
            // fifth one arrives.
            EXPECT_EQ(i == 4 ? 1u : 0u, m_Listener.ReadyCount()) << i;
        }
        ASSERT_EQ(1u, m_Listener.calls.size());
        EXPECT_EQ(0u, m_Listener.calls[0].index);
        EXPECT_EQ(4u, m_Listener.calls[0].events);
        ASSERT_TRUE(Queue("{\"n\":5}"));
        Settle();
        EXPECT_EQ(held ? 1u : 0u, m_Manager.GetActiveIndex()) << held;
        ASSERT_TRUE(m_Manager.Stop());
        Settle();
        // The next round again expects container 0 to be filled first, so the held containers are
        // emptied before it starts.
        for (SessionContainer* container : m_Listener.held)
            container->ResetData();
        m_Listener.held.clear();
    }
}

// With 0 the first event already reaches the limit, so three events close three containers. With
// -1 the count is not compared as a limit, and all 50 stay in the active container.
TEST_F(SessionEventManagerTest, MaximumZeroClosesEveryTimeANegativeOneNever)
{
    ASSERT_TRUE(m_Manager.Start("{}", 0, 60));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Queue("{}"));
    Settle();
    EXPECT_EQ(3u, m_Listener.ReadyCount());
    ASSERT_TRUE(m_Manager.Stop());

    m_Listener = RecordingContainerListener();
    ASSERT_TRUE(m_Manager.Start("{}", -1, 60));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(Queue("{}"));
    Settle();
    EXPECT_EQ(0u, m_Listener.ReadyCount());
    EXPECT_EQ(50u, m_Manager.GetContainer(m_Manager.GetActiveIndex()).m_Events.GetEventCount());
}

// The maximum of 10 is out of reach in this test, so the flags alone cause what happens.
TEST_F(SessionEventManagerTest, FlagOneClosesAtOnceFlagTwoWritesTheFiles)
{
    ASSERT_TRUE(m_Manager.Start("{}", 10, 60));
    ASSERT_TRUE(Queue("{\"first\":1}", kCloudEventDispatchImmediately));
    Settle();
    ASSERT_EQ(1u, m_Listener.calls.size());
    EXPECT_TRUE(m_Listener.calls[0].ready);
    EXPECT_EQ(1u, m_Listener.calls[0].events);

    m_Listener = RecordingContainerListener();
    ASSERT_TRUE(Queue("{\"a\":1}", kCloudEventArchiveImmediately));
    Settle();
    const SessionContainer& container = m_Manager.GetContainer(m_Manager.GetActiveIndex());
    // Built once and used for both lengths: the second write must go to the folder of the first,
    // not to a new one.
    const std::string events = container.m_ArchiveFolder + "/" + container.m_FolderName + "/e";
    ASSERT_EQ(1u, m_Listener.calls.size());
    EXPECT_FALSE(m_Listener.calls[0].ready);
    // The line is "(2)" with 3 bytes, the data with 7 and a line feed, 11 in all.
    EXPECT_EQ(11u, GetFileLength(events));
    ASSERT_TRUE(Queue("{\"a\":2}", kCloudEventArchiveImmediately));
    Settle();
    // The listener hears of the container's first archive but not of the second, although the file
    // grows to two lines.
    EXPECT_EQ(1u, m_Listener.calls.size());
    EXPECT_EQ(22u, GetFileLength(events));
}

// After 4.5 of 5 seconds nothing may close; another 0.5 reaches the limit exactly, and that is
// enough. In the second round the 4.5 seconds pass during a pause and still count, so starting
// again must not begin the time anew.
TEST_F(SessionEventManagerTest, TimerClosesTheContainerAfterItsTimeOutAlsoWhilePaused)
{
    for (bool pauseBetween : { false, true })
    {
        m_Listener = RecordingContainerListener();
        ASSERT_TRUE(m_Manager.Start("{}", 100, 5));
        ASSERT_TRUE(Queue("{}"));
        Settle();
        // One poll after the event and before the clock moves, so that the manager has seen the
        // container at the starting time.
        m_Manager.PlayerLoopHandler();
        if (pauseBetween)
        {
            ASSERT_TRUE(m_Manager.Pause(false));
            CloudTestClock::Advance(4.5);
            m_Manager.PlayerLoopHandler();
            ASSERT_TRUE(m_Manager.Start("{}", 100, 5));
        }
        else
            CloudTestClock::Advance(4.5);
        m_Manager.PlayerLoopHandler();
        Settle();
        EXPECT_EQ(0u, m_Listener.ReadyCount()) << pauseBetween;
        CloudTestClock::Advance(0.5);
        m_Manager.PlayerLoopHandler();
        Settle();
        EXPECT_EQ(1u, m_Listener.ReadyCount()) << pauseBetween;
        ASSERT_TRUE(m_Manager.Stop());
        CloudTestClock::Advance(10.0);
    }
}

TEST_F(SessionEventManagerTest, StatesDecideWhatIsQueued)
{
    CloudEventInfo* event = CloudEventInfo::Create("{}", std::string(), 0);
    // Nothing is queued before Start. The count of 1 shows that a refused event holds no reference
    // but the caller's, so the Release below frees it.
    EXPECT_FALSE(m_Manager.QueueEvent(event));
    EXPECT_EQ(1, event->m_RefCount.load());
    event->Release();

    ASSERT_TRUE(m_Manager.Start("{\"s\":1}", 3, 60));
    // Starting a running manager succeeds but keeps the first settings: the container below closes
    // at 3 events and not at 9.
    ASSERT_TRUE(m_Manager.Start("{\"s\":2}", 9, 9));
    ASSERT_TRUE(m_Manager.Pause(false));
    // A paused manager still accepts events, and its jobs still close containers.
    ASSERT_TRUE(Queue("{}"));
    ASSERT_TRUE(Queue("{}"));
    ASSERT_TRUE(Queue("{}"));
    Settle();
    ASSERT_EQ(1u, m_Listener.ReadyCount());
    EXPECT_EQ(3u, m_Listener.calls[0].events);
    // A second Pause or Stop in a row is refused, and after Close neither Start nor another Close
    // succeeds.
    EXPECT_FALSE(m_Manager.Pause(false));
    EXPECT_TRUE(m_Manager.Stop());
    EXPECT_FALSE(m_Manager.Stop());
    EXPECT_TRUE(m_Manager.Close());
    EXPECT_FALSE(m_Manager.Start("{}", 1, 1));
    EXPECT_FALSE(m_Manager.Close());
}

// A paused manager's jobs still take containers into use (which copies the
// session information into the container) and compare their counts with the
// limit, while the main thread starts the manager again with new session
// settings: each container carries one whole session text, and the jobs read
// the settings without a race (the ThreadSanitizer tree sees none).
TEST_F(SessionEventManagerTest, StartingAPausedManagerAgainWhileItsJobsRunKeepsEveryHeaderWhole)
{
    std::set<std::string> sessions;
    const int kRounds = 200;
    // The round number makes each text unique, and the run of 40 letters changes from round to
    // round, so a header mixed from two sessions would match none of the set.
    for (int round = 0; round < kRounds; ++round)
        sessions.insert("{\"sessionid\":\"" + std::string(40, (char)('a' + round % 26)) + std::to_string(round) + "\"}");
    std::set<std::string>::const_iterator session = sessions.begin();
    ASSERT_TRUE(m_Manager.Start(*session, 1, 60));
    // Counts what was really accepted, as the number of ready containers is compared with it and
    // not with a fixed total.
    int queued = 0;
    for (++session; session != sessions.end(); ++session)
    {
        // The settings can change only through a pause, because Start leaves a running manager's
        // settings as they are.
        ASSERT_TRUE(m_Manager.Pause(false));
        for (int i = 0; i < 3; ++i)
            queued += Queue("{}") ? 1 : 0;
        // The jobs queued above run meanwhile on the worker.
        ASSERT_TRUE(m_Manager.Start(*session, 1, 60));
    }
    // The jobs of the last round may still be running; the listener's lists are read after they
    // end.
    Settle();
    ASSERT_EQ((size_t)queued, m_Listener.ReadyCount()) << "a limit of 1 closes every container at its event";
    for (const std::string& header : m_Listener.headers)
        EXPECT_EQ(1u, sessions.count(header)) << header;
}

TEST_F(SessionEventManagerTest, StopWithPendingJobsLetsTheLastCloseWithoutTheListener)
{
    ASSERT_TRUE(m_Manager.Start("{}", 100, 60));
    std::atomic<bool> release(false);
    // Keeps the only worker busy until release is set, so the three events stay pending for sure
    // when Stop is called. The flag lives in the test, which has to set it and settle before it
    // returns.
    m_Scheduler.ScheduleJob(
        [](void* flag) {
            while (!static_cast<std::atomic<bool>*>(flag)->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        &release);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Queue("{\"n\":" + std::to_string(i) + "}"));
    EXPECT_EQ(3, m_Manager.GetPendingEvents());
    // Stop does not wait for the pending jobs; it returns true while the worker is still blocked.
    ASSERT_TRUE(m_Manager.Stop());
    release = true;
    Settle();
    // The container is closed by the last pending job, after Stop, and the listener must not be
    // called any more. The events are not lost: they are in the archive folder checked below.
    EXPECT_EQ(0u, m_Listener.calls.size());
    EXPECT_EQ((unsigned)SessionEventManager::kNoActiveContainer, m_Manager.GetActiveIndex());
    std::set<std::string> folders;
    GetFolderContentsAtPath(m_Folder.Path(), kEnumerateAll, folders);
    ASSERT_EQ(1u, folders.size());
    // Each event is 7 bytes and a line feed, so three of them in the one folder make 24.
    EXPECT_EQ(3u * 8u, GetFileLength(*folders.begin() + "/e"));
}
} // namespace
