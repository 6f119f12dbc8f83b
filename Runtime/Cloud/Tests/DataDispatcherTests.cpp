// Uploads through a real service handler to the local server's "/record"
// route on the injected clocks: blocks and their headers, raw uploads,
// retries and pauses, archived sessions (restart, expiry, "d", delete
// failures) and the project's upload check.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <utime.h>

#include "Runtime/Cloud/Service/CloudServiceHandler.h"
#include "Runtime/Cloud/Tests/CloudServiceTestSupport.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Hash/SpookyV2.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/FileIO/LocalFileSystem/LocalFileSystemPosix.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Tests/Support/ScopedEnv.h"

namespace
{
/// Refuses to delete anything below a folder while told to.
class RefusingDeleteFileSystem : public LocalFileSystemPosix
{
public:
    explicit RefusingDeleteFileSystem(const std::string& prefix) : m_Prefix(prefix) {}
    // Compares only the leading characters, so the folder itself and the paths below it match,
    // while other paths are left to the file systems already mounted.
    bool CanHandle(const char* path) override { return std::string(path).compare(0, m_Prefix.size(), m_Prefix) == 0; }
    bool Delete(FileEntryData& entry, bool recursive) override
    {
        // A refusal returns before the disk is touched, so the folder stays whole and can still be
        // listed. Operations not overridden here run as on the real file system.
        return refuse ? false : LocalFileSystemPosix::Delete(entry, recursive);
    }
    // Atomic because the test's thread clears it while the handler is still mounted and jobs on
    // the worker may be using it. It starts out refusing, so mounting the object is enough.
    std::atomic<bool> refuse{ true };

private:
    std::string m_Prefix;
};

std::set<std::string> CloudFolders(const std::string& path)
{
    std::set<std::string> folders;
    // A missing folder gives the empty set, so an archive that was never created and one that has
    // been emptied look the same to the callers.
    if (IsDirectoryCreated(path))
        GetFolderContentsAtPath(path, kEnumerateAll, folders);
    return folders;
}

class DataDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The home folder has to be redirected before the handler is made, because the handler's
        // archive is expected below it. The assertion further down stops the test if the archive
        // lies anywhere else.
        m_Home.reset(new CloudHomeScope(m_Folder.Path()));
        // One server serves all the tests, so the status and the log of an earlier test are
        // cleared before the first frame runs.
        CloudRecordServer::Get().SetStatus(200);
        CloudRecordServer::Get().Clear();
        m_Handler = NewHandler();
        ASSERT_EQ(0u, Archive().find(m_Folder.Path()));
        m_Config.m_EventsEndPoint = CloudRecordServer::Get().RecordUrl();
        // Zero sets no limit on a block: seven events then go out as one post.
        m_Config.m_MaxEventsPerBlock = 0;
    }
    void TearDown() override
    {
        // The handler goes first, while the clock, the scratch folder and the home scope still
        // exist. Those are fields and are destroyed after TearDown.
        if (m_Handler != nullptr)
            m_Handler->Release();
        CloudRecordServer::Get().SetStatus(200);
    }

    // The caller gets the reference that creation gives and must hand it back with Release.
    // Initialization is checked with EXPECT, since gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    CloudServiceHandler* NewHandler()
    {
        CloudServiceHandler* handler = new (kMemCloudService, 16, __FILE__, __LINE__) CloudServiceHandler();
        handler->SetServiceInfo(ICloudServiceHandler::kAnalytics);
        EXPECT_TRUE(handler->Initialize("proj"));
        return handler;
    }
    bool StartDispatcher(const WWWRestHeaderMap& headers = WWWRestHeaderMap())
    {
        return m_Handler->StartEventDispatcher(m_Config, headers);
    }
    void QueueEvents(int count, const std::string& group = std::string(), CloudEventFlags flags = 0)
    {
        for (int i = 0; i < count; ++i)
        {
            // The numbering restarts at 0 with each call, so two calls queue events with equal
            // text. The creator's reference is dropped once the event is queued.
            CloudEventInfo* event = CloudEventInfo::Create("{\"n\":" + std::to_string(i) + "}", group, flags);
            EXPECT_TRUE(m_Handler->QueueEvent(event));
            event->Release();
        }
    }
    void Frame() { m_Handler->HandlePlayerLoop(); }
    std::vector<CloudRecordedRequest> Records() { return CloudRecordServer::Get().Records(); }
    bool WaitForPosts(size_t count)
    {
        // Stops at the first moment the count is reached, so it cannot show that no further post
        // follows. Tests that need an exact number run some more frames and then compare the size.
        return PumpUntil([this] { Frame(); }, [this, count] { return Records().size() >= count; });
    }
    /// The server logs a request before it answers it, so a post is seen a
    /// few frames before its response is read and the emptied container's
    /// folder deleted.
    bool WaitForEmptyArchive()
    {
        return PumpUntil([this] { Frame(); }, [this] { return CloudFolders(Archive()).empty(); });
    }
    bool WaitForRetryWait(uint32_t wait)
    {
        // The dispatcher reports the same value for the wait after a failure, the pause after a
        // burst and a post held back by the settings, so this serves all three.
        return PumpUntil([this] { Frame(); },
                         [this, wait] { return m_Handler->GetDataDispatcher().GetRetryWait() == wait; });
    }
    /// Frames for a while with the clock standing still.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Frame();
            // Waiting for the jobs in each round lets the next frame find their results. The sleep
            // gives the HTTP exchange real time, which the test clock does not provide.
            WaitForCloudJobs(m_Handler->GetJobScheduler());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::string Archive() const { return m_Handler->GetArchivedEventsFolder(); }

    CloudTestClock m_Clock;
    CloudScratchFolder m_Folder;
    // Declared after the folder whose path it uses, so it is destroyed before that folder is.
    std::unique_ptr<CloudHomeScope> m_Home;
    CloudUploadSettingsScope m_Settings;
    // Holds one reference, which TearDown releases. A test that replaces the handler must release
    // the old one itself.
    CloudServiceHandler* m_Handler = nullptr;
    CloudServiceConfig m_Config;
};

TEST_F(DataDispatcherTest, ContainerGoesOutInBlocksWithTheirHeaders)
{
    for (uint32_t perBlock : { 3u, 0u })
    {
        CloudRecordServer::Get().Clear();
        m_Config.m_MaxEventsPerBlock = perBlock;
        ASSERT_TRUE(StartDispatcher());
        // The second argument equals the number of events queued, so the seventh event completes
        // the container. The clock stands still here and could not end it.
        ASSERT_TRUE(m_Handler->StartEventHandler("{\"s\":1}", 7, 60));
        QueueEvents(7);
        const std::vector<const char*> counts = perBlock == 3 ? std::vector<const char*>{ "3", "3", "1" }
                                                              : std::vector<const char*>{ "7" };
        ASSERT_TRUE(WaitForPosts(counts.size()));
        ASSERT_TRUE(WaitForEmptyArchive());
        // Any surplus post would arrive during these frames and break the exact count below.
        Frames(5);
        const std::vector<CloudRecordedRequest> records = Records();
        ASSERT_EQ(counts.size(), records.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            const CloudRecordedRequest& record = records[i];
            EXPECT_EQ("POST", record.method);
            EXPECT_EQ("/record", record.path);
            EXPECT_EQ(counts[i], record.Header("event_count"));
            EXPECT_EQ("*/*", record.Header("Accept"));
            EXPECT_EQ("application/json", record.Header("Content-Type"));
            EXPECT_EQ("0", record.Header("expired_session_dropped"));
            // Counts sends rather than repeats, so a block that goes through at once carries 1.
            EXPECT_EQ("1", record.Header("data_retry_count"));
            // Hash128 reads these two as its seeds before it writes the result into them, so they
            // must be zero to reproduce the id. The hash is taken over the body as the server
            // received it.
            uint64_t hash1 = 0;
            uint64_t hash2 = 0;
            SpookyHash::Hash128(record.body.data(), record.body.size(), &hash1, &hash2);
            Hash128 id;
            id.hashData.u64[0] = hash1;
            id.hashData.u64[1] = hash2;
            EXPECT_EQ(Hash128ToString(id), record.Header("data_block_id"));
        }
        // A position of 0 means that the body begins with this text: the session header comes
        // first, then the events in queue order.
        EXPECT_EQ(0u, records[0].body.find("{\"header\":{\"s\":1},\"events\":[{\"n\":0}"));
        EXPECT_TRUE(CloudFolders(Archive()).empty());
        // Both are stopped so that the next round's start takes the changed block size. A
        // dispatcher that is still running would keep its old configuration.
        ASSERT_TRUE(m_Handler->StopEventHandler());
        ASSERT_TRUE(m_Handler->StopEventDispatcher());
    }
}

TEST_F(DataDispatcherTest, RawUploadsPostEachEventAloneToItsGroup)
{
    // An empty events key selects raw uploads: each body is the bare event, without session header
    // or array. The limit of 5 per block has no effect then, and two events make two posts.
    m_Config.m_EventsKey.clear();
    m_Config.m_MaxEventsPerBlock = 5;
    ASSERT_TRUE(StartDispatcher());
    ASSERT_TRUE(m_Handler->StartEventHandler("{\"s\":1}", 2, 60));
    QueueEvents(2, "shop");
    ASSERT_TRUE(WaitForPosts(2));
    const std::vector<CloudRecordedRequest> records = Records();
    // The event's group is appended to the end point as a further path segment, "/record" becoming
    // "/record/shop".
    EXPECT_EQ("/record/shop", records[0].path);
    EXPECT_EQ("{\"n\":0}", records[0].body);
    EXPECT_EQ("{\"n\":1}", records[1].body);
    EXPECT_EQ("1", records[1].Header("event_count"));
    EXPECT_EQ("application/json", records[1].Header("Content-Type"));
}

TEST_F(DataDispatcherTest, EmptyRawEventsAreNotPostedAndHoldNothingBack)
{
    m_Config.m_EventsKey.clear();
    ASSERT_TRUE(StartDispatcher());
    ASSERT_TRUE(m_Handler->StartEventHandler("{}", 3, 60));
    // Empty events stand before and after the real one, so both a leading and a trailing one must
    // be passed over. They still count towards the three that complete the container, whose folder
    // is deleted in the end.
    for (const char* data : { "", "{\"after\":1}", "" })
    {
        CloudEventInfo* event = CloudEventInfo::Create(data, std::string(), 0);
        m_Handler->QueueEvent(event);
        event->Release();
    }
    ASSERT_TRUE(WaitForPosts(1));
    ASSERT_TRUE(WaitForEmptyArchive());
    Frames(10);
    ASSERT_EQ(1u, Records().size());
    EXPECT_EQ("{\"after\":1}", Records()[0].body);
    EXPECT_TRUE(CloudFolders(Archive()).empty());
}

TEST_F(DataDispatcherTest, FailedPostsWaitForTheNextIntervalAndCountTheirSends)
{
    m_Config.m_NetworkRetryTimeouts = { 3, 8, 20, 45 };
    m_Config.m_MaxEventsPerBlock = 1;
    CloudRecordServer::Get().SetStatus(503);
    ASSERT_TRUE(StartDispatcher());
    ASSERT_TRUE(m_Handler->StartEventHandler("{}", 2, 60));
    QueueEvents(2);
    ASSERT_TRUE(WaitForPosts(1));
    // The first failure already waits 8 and not 3, because the index moves on before the interval
    // is read. After 20 and 45 the list is used up and its last entry repeats.
    const uint32_t waits[] = { 8, 20, 45, 45 };
    for (size_t i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(WaitForRetryWait(waits[i])) << i;
        // Half a second short of the interval nothing may go out, and the other half releases the
        // post. With a wait of 8 the clock moves 7.5 and then 0.5.
        CloudTestClock::Advance(waits[i] - 0.5);
        Frames(3);
        EXPECT_EQ(i + 1, Records().size()) << i;
        // The status has to change before the clock releases the fifth send, since the server
        // answers with what is set when the request arrives.
        if (i == 3)
            CloudRecordServer::Get().SetStatus(200);
        CloudTestClock::Advance(0.5);
        ASSERT_TRUE(WaitForPosts(i + 2)) << i;
    }
    // The second block fails once: the first interval is skipped again. The
    // server logs a post before it answers it, so the fifth post's answer is
    // awaited first, or it could already be the failure; without a frame
    // meanwhile the second block is not posted yet.
    ASSERT_TRUE(PumpUntil([] {}, [this] { return m_Handler->GetRestClient().GetResponseStatus() != 0; }));
    EXPECT_EQ(200u, m_Handler->GetRestClient().GetResponseStatus());
    CloudRecordServer::Get().SetStatus(503);
    ASSERT_TRUE(WaitForPosts(6));
    ASSERT_TRUE(WaitForRetryWait(8));
    const std::vector<CloudRecordedRequest> records = Records();
    // The first block was sent five times, four failures and a success, and carries 1 to 5. The
    // second block starts again at 1.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(std::to_string(i + 1), records[i].Header("data_retry_count"));
    EXPECT_EQ("1", records[5].Header("data_retry_count"));
    EXPECT_NE(records[0].body, records[5].body);

    // Back to the first interval, counted from the failure.
    CloudTestClock::Advance(2.0);
    // Two of the 8 seconds have passed. The reset shortens the wait to 3 seconds from the failure,
    // so one more second is enough for the seventh post.
    m_Handler->ResetNetworkRetryIndex();
    EXPECT_EQ(3u, m_Handler->GetDataDispatcher().GetRetryWait());
    CloudRecordServer::Get().SetStatus(200);
    CloudTestClock::Advance(1.0);
    ASSERT_TRUE(WaitForPosts(7));
}

TEST_F(DataDispatcherTest, OneIntervalServesEveryRetryAndNoneMeansAMinute)
{
    // With a single entry the index has nowhere to move and each retry waits 4 seconds. An empty
    // list falls back to 60.
    for (const std::vector<int32_t>& intervals : { std::vector<int32_t>{ 4 }, std::vector<int32_t>{} })
    {
        const uint32_t wait = intervals.empty() ? 60 : 4;
        CloudRecordServer::Get().Clear();
        CloudRecordServer::Get().SetStatus(503);
        m_Config.m_NetworkRetryTimeouts = intervals;
        ASSERT_TRUE(StartDispatcher());
        ASSERT_TRUE(m_Handler->StartEventHandler("{}", 1, 60));
        QueueEvents(1);
        for (size_t i = 1; i <= 3; ++i)
        {
            ASSERT_TRUE(WaitForPosts(i));
            ASSERT_TRUE(WaitForRetryWait(wait));
            CloudTestClock::Advance(wait);
        }
        // No frame runs between the last advance and this line, so the fourth send cannot have met
        // the old status.
        CloudRecordServer::Get().SetStatus(200);
        ASSERT_TRUE(WaitForPosts(4));
        // The next round needs an empty archive, or its first post could come from this round's
        // container.
        ASSERT_TRUE(WaitForEmptyArchive());
        ASSERT_TRUE(m_Handler->StopEventHandler());
        ASSERT_TRUE(m_Handler->StopEventDispatcher());
    }
}

TEST_F(DataDispatcherTest, BurstOfPostsIsFollowedByAPause)
{
    // One event per block turns four events into four posts, one more than the burst of three
    // allows.
    m_Config.m_MaxEventsPerBlock = 1;
    m_Config.m_MaxContinuousRequests = 3;
    m_Config.m_ContinuousRequestWait = 7;
    ASSERT_TRUE(StartDispatcher());
    ASSERT_TRUE(m_Handler->StartEventHandler("{}", 4, 60));
    QueueEvents(4);
    ASSERT_TRUE(WaitForPosts(3));
    ASSERT_TRUE(WaitForRetryWait(7));
    // 6.5 seconds are short of the pause of 7, and the later 0.5 completes it.
    CloudTestClock::Advance(6.5);
    Frames(3);
    EXPECT_EQ(3u, Records().size());
    CloudTestClock::Advance(0.5);
    ASSERT_TRUE(WaitForPosts(4));
    const std::vector<CloudRecordedRequest> records = Records();
    // The count runs through the burst and starts again at 1 after the pause.
    const char* expected[] = { "1", "2", "3", "1" };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], records[i].Header("continuous_request")) << i;
}

TEST_F(DataDispatcherTest, ArchivedEventsSurviveARestart)
{
    // The dispatcher is not started, so the completed container can only go to the archive on
    // disk.
    ASSERT_TRUE(m_Handler->StartEventHandler("{\"run\":1}", 2, 60));
    QueueEvents(2);
    // The archive job must have ended before the handler is released, so that the next handler
    // finds a complete folder.
    ASSERT_TRUE(WaitForCloudJobs(m_Handler->GetJobScheduler()));
    ASSERT_EQ(1u, CloudFolders(Archive()).size());
    m_Handler->Release();
    // The new handler gets the same home and project, hence the same archive, and sends the folder
    // left there with its original session header.
    m_Handler = NewHandler();
    ASSERT_TRUE(StartDispatcher());
    ASSERT_TRUE(WaitForPosts(1));
    EXPECT_EQ("{\"header\":{\"run\":1},\"events\":[{\"n\":0},{\"n\":1}]}", Records()[0].body);
    ASSERT_TRUE(WaitForEmptyArchive());
}

TEST_F(DataDispatcherTest, OldAndDispatchedFoldersGoUnsent)
{
    m_Config.m_ArchivedSessionExpiry = 3600;
    const double now = CloudTestClock::Epoch();
    // An old session, a dispatched one and a fresh one, in that order of names.
    const char* headers[] = { "{\"old\":1}", "{\"done\":1}", "{\"fresh\":1}" };
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
    {
        // Each container is archived at its own second, now - 10, now - 9 and now - 8, which gives
        // the folders distinct names in this order.
        CloudTestClock::SetEpoch(now - 10 + i);
        SessionContainer container;
        container.m_ArchiveFolder = Archive();
        container.m_SessionHeader.SetText(headers[i]);
        CloudEventInfo* event = CloudEventInfo::Create("{}", std::string(), 0);
        container.AddEvent(event);
        event->Release();
        ASSERT_TRUE(container.Archive());
        names.push_back(container.m_FolderName);
        container.ResetData();
    }
    CloudTestClock::SetEpoch(now);
    const std::string old = Archive() + "/" + names[0];
    // The session's age is read from the folder's modification time. Two hours back, 7200 seconds,
    // is past the expiry of 3600, while the other two folders stay recent.
    struct utimbuf times = { (time_t)(now - 7200), (time_t)(now - 7200) };
    ASSERT_EQ(0, utime(old.c_str(), &times));
    SessionContainer marker;
    marker.m_ArchiveFolder = Archive();
    // The marking needs just the archive and the folder's name, so a container without events can
    // do it for another one.
    marker.MarkAsDispatched(names[1]);

    ASSERT_TRUE(StartDispatcher());
    ASSERT_TRUE(WaitForPosts(1));
    // All three folders disappear although one post was made: the expired and the dispatched one
    // are deleted without being sent.
    ASSERT_TRUE(WaitForEmptyArchive());
    const std::vector<CloudRecordedRequest> records = Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("{\"header\":{\"fresh\":1},\"events\":[{}]}", records[0].body);
    // Counts the expired session but not the dispatched one, whose events had already gone out.
    EXPECT_EQ("1", records[0].Header("expired_session_dropped"));
}

TEST_F(DataDispatcherTest, SearchStopsAtTheFolderStillBeingFilled)
{
    ASSERT_TRUE(m_Handler->StartEventHandler("{\"live\":1}", 10, 60));
    // The flag writes the folder at once although the container holds one event of ten, so the
    // folder on disk belongs to a session still being filled.
    QueueEvents(1, std::string(), kCloudEventArchiveImmediately);
    ASSERT_TRUE(WaitForCloudJobs(m_Handler->GetJobScheduler()));
    // Five seconds later gives the second folder a name that sorts after the live one. The search
    // meets the live folder first and stops there, so the complete one behind it is not sent
    // either.
    CloudTestClock::SetEpoch(CloudTestClock::Epoch() + 5);
    SessionContainer later;
    later.m_ArchiveFolder = Archive();
    later.m_SessionHeader.SetText("{\"later\":1}");
    CloudEventInfo* event = CloudEventInfo::Create("{}", std::string(), 0);
    later.AddEvent(event);
    event->Release();
    ASSERT_TRUE(later.Archive());
    later.ResetData();
    ASSERT_EQ(2u, CloudFolders(Archive()).size());

    ASSERT_TRUE(StartDispatcher());
    Frames(10);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(2u, CloudFolders(Archive()).size());
}

TEST_F(DataDispatcherTest, FolderThatCannotBeDeletedIsReportedOnceAndDeletedLater)
{
    RefusingDeleteFileSystem refusing(Archive());
    gFileSystem->MountHandler(&refusing);
    // The worker's jobs may still hold entries of the handler: they end
    // before it is unmounted, also when an assertion leaves the test early.
    struct MountScope
    {
        // Runs when the test body ends, before TearDown releases the handler whose scheduler it
        // waits on. Being declared after the refusing file system, it also runs before that object
        // is destroyed.
        ~MountScope()
        {
            WaitForCloudJobs(handler->GetJobScheduler());
            gFileSystem->UnmountHandler(mounted);
        }
        CloudServiceHandler* handler;
        RefusingDeleteFileSystem* mounted;
    } mountScope{ m_Handler, &refusing };
    ASSERT_TRUE(StartDispatcher());
    ASSERT_TRUE(m_Handler->StartEventHandler("{\"s\":1}", 1, 60));
    QueueEvents(1);
    // The first post is the event itself, the second the report that its folder could not be
    // deleted.
    ASSERT_TRUE(WaitForPosts(2));
    Frames(10);
    std::vector<CloudRecordedRequest> records = Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_NE(std::string::npos, records[1].body.find("\"name\":\"delete_failed\""));
    // The report goes out under the session's own header, and its "events" value is a single
    // object instead of an array.
    EXPECT_EQ(0u, records[1].body.find("{\"header\":{\"s\":1},\"events\":{\"type\":\"error\""));
    const std::set<std::string> left = CloudFolders(Archive());
    ASSERT_EQ(1u, left.size());
    // The file "d" marks the folder as dispatched, which keeps a later search from sending its
    // events again.
    EXPECT_TRUE(IsFileCreated(*left.begin() + "/d"));

    // Once deleting works again, the next search removes it; nothing is sent twice.
    refusing.refuse = false;
    // A new event completes another container, and its handling brings the search that finds the
    // marked folder. This event accounts for the third post, so the old folder added none.
    QueueEvents(1);
    ASSERT_TRUE(WaitForPosts(3));
    ASSERT_TRUE(WaitForEmptyArchive());
    EXPECT_EQ(3u, Records().size());
}

TEST_F(DataDispatcherTest, StartingARunningDispatcherKeepsItsSettings)
{
    WWWRestHeaderMap headers;
    headers["X-First"] = "1";
    ASSERT_TRUE(StartDispatcher(headers));
    CloudServiceConfig other = m_Config;
    other.m_EventsEndPoint = "http://127.0.0.1:1/elsewhere";
    WWWRestHeaderMap otherHeaders;
    otherHeaders["X-Second"] = "2";
    // The second start reports success but changes nothing. Had the other end point been taken,
    // the event would not have reached the recording server.
    EXPECT_TRUE(m_Handler->StartEventDispatcher(other, otherHeaders));
    EXPECT_EQ(m_Config.m_EventsEndPoint, m_Handler->GetConfig().m_EventsEndPoint);
    ASSERT_TRUE(m_Handler->StartEventHandler("{}", 1, 60));
    QueueEvents(1);
    ASSERT_TRUE(WaitForPosts(1));
    EXPECT_EQ("1", Records()[0].Header("X-First"));
    EXPECT_EQ("", Records()[0].Header("X-Second"));
}

// A paused dispatcher still takes the finished container and prepares its
// first block on the worker; starting it again replaces the configuration and
// the request headers that block's job is using.
TEST_F(DataDispatcherTest, ResumingWhileTheWorkerPreparesABlockPostsEveryEventWithTheNewHeaders)
{
    m_Config.m_MaxEventsPerBlock = 1;
    ASSERT_TRUE(StartDispatcher());
    ASSERT_TRUE(m_Handler->PauseEventDispatcher());
    ASSERT_TRUE(m_Handler->StartEventHandler("{}", 3, 60));
    QueueEvents(3);
    // Mostly the worker is at the block by now. Waiting on it instead would
    // order its work before the start and hide an unguarded one from the
    // race checker.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WWWRestHeaderMap headers;
    headers["X-Resumed"] = "1";
    // Unlike a start while running, a start after a pause does take the new headers.
    ASSERT_TRUE(StartDispatcher(headers));
    ASSERT_TRUE(WaitForPosts(3));
    ASSERT_TRUE(WaitForEmptyArchive());
    const std::vector<CloudRecordedRequest> records = Records();
    ASSERT_EQ(3u, records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        // The first block may have been prepared before these headers existed, yet it must carry
        // them too.
        EXPECT_EQ("1", records[i].Header("X-Resumed")) << i;
        EXPECT_NE(std::string::npos, records[i].body.find("{\"n\":" + std::to_string(i) + "}")) << records[i].body;
    }
    // The later blocks are prepared after the start, beside its headers.
    EXPECT_EQ("1", records[1].Header("event_count"));
    EXPECT_EQ("1", records[2].Header("event_count"));
}

TEST_F(DataDispatcherTest, ProjectSettingsDecideWhereEventsMayGo)
{
    LogCapture log;
    WWWRestHeaderMap headers;
    // The value is distinctive so that the log can be searched for it at the end.
    headers["X-Token"] = "secret-token-value";

    m_Settings.SetEnabled(false);
    EXPECT_FALSE(StartDispatcher(headers));
    EXPECT_EQ(1, log.Count("Cloud event upload to '127.0.0.1' refused: not allowed by the project's analytics settings"));
    // A refused upload does not stop collection: the event is archived and waits for a start that
    // is allowed.
    ASSERT_TRUE(m_Handler->StartEventHandler("{}", 1, 60));
    QueueEvents(1);
    Frames(5);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(1u, CloudFolders(Archive()).size());

    m_Settings.SetEnabled(true);
    // Uploads are enabled now, so this refusal comes from the host alone.
    m_Config.m_EventsEndPoint = "http://uploads.example/record";
    EXPECT_FALSE(StartDispatcher(headers));
    EXPECT_EQ(1, log.Count("'uploads.example' refused"));

    // A redirect to another host is a failed post, not followed.
    m_Config.m_EventsEndPoint = CloudRecordServer::Get().RecordUrl();
    CloudRecordServer::Get().SetStatus(302);
    EXPECT_TRUE(StartDispatcher(headers));
    ASSERT_TRUE(WaitForPosts(1));
    // No retry intervals are configured, so the failed post waits the fallback of 60 seconds.
    ASSERT_TRUE(WaitForRetryWait(60));
    EXPECT_EQ("secret-token-value", Records()[0].Header("X-Token"));
    CloudRecordServer::Get().SetStatus(200);
    CloudTestClock::Advance(60);
    ASSERT_TRUE(WaitForPosts(2));
    // The same block is sent a second time, which shows that the redirect counted as a failed
    // send.
    EXPECT_EQ("2", Records()[1].Header("data_retry_count"));
    ASSERT_TRUE(WaitForEmptyArchive());

    // Switched off while running: the next post is held back.
    m_Settings.SetEnabled(false);
    // The settings are consulted again for each post and not just at the start. The held-back
    // event is put on the 60 second wait, and the count stays at 2.
    QueueEvents(1);
    ASSERT_TRUE(WaitForRetryWait(60));
    Frames(5);
    EXPECT_EQ(2u, Records().size());
    for (const CloudRecordedRequest& record : Records())
        EXPECT_EQ("/record", record.path);
    // Neither header values nor event contents may reach the log, on the refused, failed and
    // successful paths alike.
    EXPECT_EQ(0, log.Count("secret-token-value"));
    EXPECT_EQ(0, log.Count("{\"n\":0}"));
}
} // namespace
