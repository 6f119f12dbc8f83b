#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <chrono>
#include <thread>

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/WebRequest/Tests/WebTestServer.h"
#include "Runtime/WebRequest/WWW.h"
#include "Tests/Support/ScopedEnv.h"

namespace
{
std::vector<std::string> gEvents;

void Done(Object* object, void* userData)
{
    gEvents.push_back(std::string("done ") + static_cast<const char*>(userData) + (object != nullptr ? " with object" : ""));
}

void UserCleanup(void* userData)
{
    gEvents.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
}

char kName[] = "w";

class WWWCallWhenDoneTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gEvents.clear();
        time = NewObject<TimeManager>(ClassTraits_TimeManager::kClassID);
        manager = NewObject<DelayedCallManager>(ClassTraits_DelayedCallManager::kClassID);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);
        target = &NewGameObject("Waiter");
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    }
    void Frame()
    {
        ++time->m_FrameCount;
        manager->Update(DelayedCallManager::kDelayedCallFrame);
    }

    TimeManager* time = nullptr;
    DelayedCallManager* manager = nullptr;
    Orvel::GameObject* target = nullptr;
};
}

TEST_F(WWWCallWhenDoneTest, CallsBackOnceWhenDoneThenCleansUpOnce)
{
    ScopedEnv noProxy("http_proxy", nullptr);
    ScopedEnv noProxyUpper("HTTP_PROXY", nullptr);
    ASSERT_GT(GetWebTestServer().GetPort(), 0);
    WWW* www = WWW::Create(GetWebTestServer().Url("/slow/300").c_str(), nullptr, -1, WWW::HeaderMap(), true, false,
                           Hash128(), 0);
    www->CallWhenDone(&Done, target, kName, &UserCleanup);
    EXPECT_EQ(2, www->GetRefCount());
    // Frames pass while the download runs; the callback waits for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (gEvents.empty() && std::chrono::steady_clock::now() < deadline)
    {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ((std::vector<std::string>{ "done w with object", "cleanup w" }), gEvents);
    EXPECT_EQ(0u, manager->GetCallCount());
    EXPECT_EQ(1, www->GetRefCount());
    Frame();
    EXPECT_EQ(2u, gEvents.size());
    www->Release();
}

TEST_F(WWWCallWhenDoneTest, FinishedDownloadCallsBackOnTheNextRun)
{
    WWW* www = WWW::Create("http://127.0.0.1:1/", "", 0, WWW::HeaderMap(), true, false, Hash128(), 0);
    ASSERT_TRUE(www->IsDone());
    www->CallWhenDone(&Done, target, kName, &UserCleanup);
    EXPECT_TRUE(gEvents.empty());
    Frame();
    EXPECT_EQ((std::vector<std::string>{ "done w with object", "cleanup w" }), gEvents);
    www->Release();
}
