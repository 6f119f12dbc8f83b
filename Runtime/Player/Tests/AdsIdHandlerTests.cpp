/*
 * Drives AdsIdHandler through a cached identifier, through requests with no source to fetch from,
 * and through a background fetch. The handler reads its time from gNow by way of FakeClock, so a
 * test ages the cache by adding seconds instead of waiting. Answers reach a RecordingListener, and
 * the tests compare its strings with the handler's state and the number of listeners still queued.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Player/AdsIdHandler.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
double gNow = 1000.0;
double FakeClock()
{
    return gNow;
}

class RecordingListener : public IAdsIdListener
{
public:
    void OnAdsIdResponse(const std::string& advertisingId, bool trackingEnabled, const std::string& error) override
    {
        // Joins the three arguments into one string. With an empty error the trailing space stays,
        // so ID-1 with tracking on gives "ID-1 tracking ".
        responses.push_back(advertisingId + (trackingEnabled ? " tracking " : " no tracking ") + error);
    }
    std::vector<std::string> responses;
};

class AdsIdHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gNow = 1000.0;
        // The clock is set on the class, not on the handler, so it outlives this fixture's handler
        // and TearDown has to take it out again.
        AdsIdHandler::SetClockForTesting(&FakeClock);
    }
    void TearDown() override { AdsIdHandler::SetClockForTesting(nullptr); }

    AdsIdHandler handler;
};
}

TEST_F(AdsIdHandlerTest, AFreshCachedIdentifierIsDeliveredAtOnceAndAnExpiredOneIsDropped)
{
    handler.SetCachedAdsId("ID-1", true);
    // At 119 s the identifier still counts as fresh; two more seconds below take it past its
    // lifetime.
    gNow += 119.0;
    RecordingListener listener;
    EXPECT_TRUE(handler.RequestAdsIdAsync(&listener));
    EXPECT_EQ(std::vector<std::string>({"ID-1 tracking "}), listener.responses);
    EXPECT_EQ(0u, handler.GetQueuedListenerCount());
    EXPECT_TRUE(handler.IsCached());

    gNow += 2.0; // 121 s after it was obtained
    RecordingListener late;
    EXPECT_FALSE(handler.RequestAdsIdAsync(&late));
    EXPECT_TRUE(late.responses.empty());
    EXPECT_FALSE(handler.IsCached());
    EXPECT_EQ(AdsIdHandler::kStateDone, handler.GetState());
    // Answered without an identifier: the listener stays queued for a later fetch.
    EXPECT_EQ(1u, handler.GetQueuedListenerCount());
    EXPECT_FALSE(handler.FetchCachedAdsId());
}

TEST_F(AdsIdHandlerTest, WithoutASourceRequestsAreAnsweredAtOnceWithoutAnIdentifier)
{
    RecordingListener listener;
    EXPECT_FALSE(handler.RequestAdsIdAsync(&listener));
    EXPECT_EQ(AdsIdHandler::kStateDone, handler.GetState());
    EXPECT_TRUE(listener.responses.empty());
    // A null script delegate gets the same false answer but is not queued, unlike the listener
    // above.
    EXPECT_FALSE(handler.RequestAdsIdAsync(static_cast<MonoObject*>(nullptr)));
    EXPECT_EQ(0u, handler.GetQueuedDelegateCount());
    EXPECT_FALSE(handler.FetchAdsId());
    EXPECT_FALSE(handler.FetchAsyncAdsId());
    EXPECT_EQ(AdsIdHandler::kStateDone, handler.GetState());
    handler.HandleAdsIdAsyncStatus(false);
    EXPECT_EQ(AdsIdHandler::kStateIdle, handler.GetState());
}

TEST_F(AdsIdHandlerTest, TheBackgroundFetchAnswersListenersAndEndsDone)
{
    RecordingListener listener;
    handler.AddAdsIdListeners(&listener);
    handler.SetCachedAdsId("ID-2", false);
    handler.SetStateError("");
    // A fetch in flight: state 3 until the background job answers.
    handler.HandleAdsIdAsyncStatus(true);
    // The deadline uses the real steady clock, because gNow stands still and could not end the
    // wait.
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (handler.GetState() != AdsIdHandler::kStateDone && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stops here on a timeout, since the background job could otherwise still be writing the
    // responses read below.
    ASSERT_EQ(AdsIdHandler::kStateDone, handler.GetState());
    EXPECT_FALSE(handler.IsFetching());
    EXPECT_TRUE(handler.IsCached());
    EXPECT_EQ(std::vector<std::string>({"ID-2 no tracking "}), listener.responses);
    EXPECT_EQ(0u, handler.GetQueuedListenerCount());
    GetBackgroundJobQueue().ExecuteMainThreadJobs(); // the script delivery: nothing queued
    EXPECT_EQ(0u, handler.GetQueuedDelegateCount());
}
