// The manager's handlers and the handler's own work: one handler per type,
// the frame list, play-mode exit, folders (with the move of the older
// layout), file names that must stay inside the service folder, data files,
// the download queue and reference counting.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Cloud/Service/CloudWebServicesManager.h"
#include "Runtime/Cloud/Tests/CloudServiceTestSupport.h"
#include "Runtime/Core/Application/ApplicationPaths.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
// One completion report, copied from the callback's arguments so that a test can look at it long
// after the callback has returned.
struct DownloadDone
{
    std::string fileName;
    std::string etag;
    bool changed;
    uint32_t status;
};

// Keeps the callbacks in arrival order and checks nothing itself; the tests compare the vectors
// once their wait has ended.
class RecordingHandlerListener : public ICloudServiceHandlerListener
{
public:
    void OnSaveFileFromServerDone(const std::string& fileName, const std::string& etag, bool changed,
                                  uint32_t status) override
    {
        downloads.push_back({ fileName, etag, changed, status });
    }
    void OnRestoreDataFileDone(FileRestore& request, const std::string& data, bool success) override
    {
        // Packs name and outcome into one string, so one vector comparison covers names, data and
        // order: a restored "values" holding abc becomes "values=abc", a failed one
        // "missing=failed".
        restored.push_back(request.m_FileName + "=" + (success ? data : std::string("failed")));
    }
    std::vector<DownloadDone> downloads;
    std::vector<std::string> restored;
};

class CloudServiceHandlerTest : public ObjectModelTest
{
protected:
    // HOME is redirected before the manager is produced, so that folders made from the persistent
    // data path land in the scratch folder. The assertion keeps a null manager out of the context
    // slot.
    void SetUp() override
    {
        m_Home.reset(new CloudHomeScope(m_Folder.Path()));
        m_Manager = static_cast<CloudWebServicesManager*>(Produce(CloudWebServicesManager::GetClassIDStatic()));
        ASSERT_NE(nullptr, m_Manager);
        SetManagerPtrInContext(ManagerContext::kCloudWebServicesManager, m_Manager);
    }
    // The manager cleans up while it is still in its slot; the slot is then emptied before the
    // base class tears down, so nothing can reach this test's manager through it afterwards.
    void TearDown() override
    {
        m_Manager->ThreadedCleanup();
        SetManagerPtrInContext(ManagerContext::kCloudWebServicesManager, nullptr);
        ObjectModelTest::TearDown();
    }

    // Must stay declared before m_Home: members are destroyed in reverse order, so HOME is put
    // back first and the folder deleted after that.
    CloudScratchFolder m_Folder;
    std::unique_ptr<CloudHomeScope> m_Home;
    CloudWebServicesManager* m_Manager = nullptr;
};

TEST_F(CloudServiceHandlerTest, OneHandlerPerKnownType)
{
    CloudServiceHandler* analytics = m_Manager->GetCloudService(ICloudServiceHandler::kAnalytics);
    ASSERT_NE(nullptr, analytics);
    EXPECT_EQ(analytics, m_Manager->GetCloudService(ICloudServiceHandler::kAnalytics));
    // The two values that name no real service, the unknown type and the count, give null instead
    // of a handler.
    EXPECT_EQ(nullptr, m_Manager->GetCloudService(ICloudServiceHandler::kUnknownType));
    EXPECT_EQ(nullptr, m_Manager->GetCloudService(ICloudServiceHandler::kServiceTypeCount));

    // The last reference closes the handler and takes it out of the map.
    ASSERT_TRUE(analytics->Initialize("proj"));
    // An initialized handler refuses a second Initialize, here even with another project name.
    EXPECT_FALSE(analytics->Initialize("other"));
    EXPECT_EQ(1u, m_Manager->GetPlayerLoopHandlerCount());
    // Retain and Release cancel out, so the handler stays listed; the next Release drops the last
    // reference. It also shows that the second GetCloudService call added no reference, or that
    // one Release would not be enough.
    analytics->Retain();
    analytics->Release();
    EXPECT_EQ(1u, m_Manager->GetPlayerLoopHandlerCount());
    analytics->Release();
    EXPECT_EQ(0u, m_Manager->GetPlayerLoopHandlerCount());
    // The old pointer must not be used from here on. Asking for the type again works, but the
    // handler has to be initialized anew.
    CloudServiceHandler* fresh = m_Manager->GetCloudService(ICloudServiceHandler::kAnalytics);
    ASSERT_NE(nullptr, fresh);
    EXPECT_FALSE(fresh->IsInitialized());
}

TEST_F(CloudServiceHandlerTest, EditorTypeLeavesTheFrameListAndSurvivesPlayModeExit)
{
    CloudServiceHandler* editor = m_Manager->GetCloudService(ICloudServiceHandler::kEditorAnalytics);
    CloudServiceHandler* analytics = m_Manager->GetCloudService(ICloudServiceHandler::kAnalytics);
    ASSERT_TRUE(editor->Initialize("proj"));
    ASSERT_TRUE(analytics->Initialize("proj"));
    EXPECT_EQ(2u, m_Manager->GetPlayerLoopHandlerCount());
    // One frame pass takes the editor type off the list, from 2 handlers to 1, yet the checks
    // below show that it stays initialized.
    CloudWebServicesManager::PlayerLoopHandlerStatic();
    EXPECT_EQ(1u, m_Manager->GetPlayerLoopHandlerCount());
    GlobalCallbacks::Get().exitPlayMode.Invoke();
    EXPECT_TRUE(editor->IsInitialized());
    EXPECT_FALSE(analytics->IsInitialized());
    // Leaving play mode closed the handler but left the object in place, so the same pointer can
    // be initialized again. That also sets up the domain reload check, which expects the same
    // split between the two types.
    ASSERT_TRUE(analytics->Initialize("proj"));
    GlobalCallbacks::Get().didReloadMonoDomain.Invoke();
    EXPECT_TRUE(editor->IsInitialized());
    EXPECT_FALSE(analytics->IsInitialized());
}

TEST_F(CloudServiceHandlerTest, OlderLayoutIsMovedIntoTheServiceFolder)
{
    // The "proj" part has to match the name given to Initialize below, since the service folder is
    // built from it.
    const std::string base = GetPersistentDataPathApplicationSpecific() + "/Orvel/proj";
    ASSERT_TRUE(CreateDirectoryRecursive(base + "/Cloud/Analytics"));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Initialize moves it.
    std::ofstream(base + "/Cloud/Analytics/kept.txt") << "kept";
    CloudServiceHandler* handler = m_Manager->GetCloudService(ICloudServiceHandler::kAnalytics);
    ASSERT_TRUE(handler->Initialize("proj"));
    EXPECT_EQ(base + "/Analytics", handler->GetServiceFolder());
    EXPECT_TRUE(IsFileCreated(base + "/Analytics/kept.txt"));
    // The older layout had no such folder, so Initialize makes it in addition to moving what was
    // there.
    EXPECT_TRUE(IsDirectoryCreated(base + "/Analytics/ArchivedEvents"));
    EXPECT_FALSE(IsDirectoryCreated(base + "/Cloud/Analytics"));
}

TEST_F(CloudServiceHandlerTest, DataFilesStayInsideTheServiceFolder)
{
    CloudServiceHandler* handler = m_Manager->GetCloudService(ICloudServiceHandler::kAnalytics);
    // Without Initialize the save is refused.
    EXPECT_FALSE(handler->SaveFile("values", "x"));
    ASSERT_TRUE(handler->Initialize("proj"));
    ASSERT_TRUE(handler->SaveFile("values", std::string("0123456789")));
    // The second text is shorter on purpose: a save that did not cut the old file would read back
    // as "abc3456789" instead of "abc".
    ASSERT_TRUE(handler->SaveFile("values", std::string("abc")));
    std::string text;
    ASSERT_TRUE(handler->RestoreDataFile("values", text));
    EXPECT_EQ("abc", text);
    ASSERT_TRUE(handler->SaveFile("empty", std::string()));
    text = "before";
    // An empty file can be saved but counts as a failed restore, and the caller's text keeps its
    // former value.
    EXPECT_FALSE(handler->RestoreDataFile("empty", text));
    EXPECT_EQ("before", text);
    EXPECT_FALSE(handler->RestoreDataFile("missing", text));

    // Covers an absolute path, climbing out directly and after a harmless first part ("a/../../b"
    // goes down one and up two), and empty or "." parts. Names such as "a//b" would stay inside
    // the folder but are refused as well.
    for (const char* name : { "/tmp/outside", "../outside", "a/../../b", "a//b", "./a", "", "a/." })
    {
        EXPECT_FALSE(handler->SaveFile(name, std::string("x"))) << name;
        EXPECT_FALSE(handler->RestoreDataFile(name, text)) << name;
        EXPECT_FALSE(handler->RestoreDataFileAsync(name)) << name;
        EXPECT_FALSE(handler->SaveFileFromServer(name, CloudRecordServer::Get().Url("/bytes/3"), nullptr)) << name;
    }
    EXPECT_FALSE(IsFileCreated(GetPersistentDataPathApplicationSpecific() + "/Orvel/outside"));

    RecordingHandlerListener listener;
    handler->SetICloudServiceHandlerListener(&listener);
    ASSERT_TRUE(handler->RestoreDataFileAsync("values"));
    // A well-formed name is accepted even when no such file exists; the failure arrives only
    // through the listener.
    ASSERT_TRUE(handler->RestoreDataFileAsync("missing"));
    // Both restores are scheduled before the wait adds its own job, so both reports are in the
    // listener when it succeeds.
    ASSERT_TRUE(WaitForCloudJobs(handler->GetJobScheduler()));
    EXPECT_EQ((std::vector<std::string>{ "values=abc", "missing=failed" }), listener.restored);
}

TEST_F(CloudServiceHandlerTest, DownloadsRunOneAfterAnotherAndReportInOrder)
{
    CloudServiceHandler* handler = m_Manager->GetCloudService(ICloudServiceHandler::kAnalytics);
    ASSERT_TRUE(handler->Initialize("proj"));
    RecordingHandlerListener listener;
    handler->SetICloudServiceHandlerListener(&listener);
    WWWRestHeaderMap revalidate;
    // Sent with the second download only, so that the server can answer 304 for a tag the client
    // already holds.
    revalidate["If-None-Match"] = "\"v1\"";
    ASSERT_TRUE(handler->SaveFileFromServer("one", CloudRecordServer::Get().Url("/bytes/3"), nullptr));
    ASSERT_TRUE(handler->SaveFileFromServer("two", CloudRecordServer::Get().Url("/etag"), &revalidate));
    ASSERT_TRUE(handler->SaveFileFromServer("three", CloudRecordServer::Get().Url("/status/404"), nullptr));
    // No frame has run yet, so all three requests still count as queued, the first one included.
    EXPECT_EQ(3u, handler->GetQueuedDownloadCount());
    // Each step runs one frame pass of the manager, which moves the queue on; the pumping ends
    // with the third report.
    ASSERT_TRUE(PumpUntil([] { CloudWebServicesManager::PlayerLoopHandlerStatic(); },
                          [&listener] { return listener.downloads.size() == 3; }));
    EXPECT_EQ("one", listener.downloads[0].fileName);
    EXPECT_EQ(200u, listener.downloads[0].status);
    EXPECT_TRUE(listener.downloads[0].changed);
    EXPECT_EQ("two", listener.downloads[1].fileName);
    EXPECT_EQ("\"v1\"", listener.downloads[1].etag);
    // A 304 counts as done but not changed, and the tag is still passed on.
    EXPECT_FALSE(listener.downloads[1].changed);
    EXPECT_EQ(304u, listener.downloads[1].status);
    EXPECT_EQ("three", listener.downloads[2].fileName);
    // A failed request is reported like the others, with its status, and does not hold up the
    // queue.
    EXPECT_EQ(404u, listener.downloads[2].status);
    EXPECT_EQ(3u, GetFileLength(handler->GetServiceFolder() + "/one"));
    EXPECT_EQ(0u, handler->GetQueuedDownloadCount());
}
} // namespace
