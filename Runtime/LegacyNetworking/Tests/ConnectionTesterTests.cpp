// The connection test over real peers against the test connection tester on
// 127.0.0.1: the public-address test (connected back, port blocked, no
// server), the NAT type results, the stored result, the error hold and the
// time-out, on a wall clock the tests move. Every wait is bounded.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/LegacyNetworking/ConnectionTester.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/Tests/FakeConnectionTester.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
// The tests add to this value to let wall-clock seconds pass at once. It is a global, so SetUp
// puts it back to 5000 before each test, and the jumps of one test do not reach the next.
double g_TesterTestNow = 5000.0;
double TesterTestClock() { return g_TesterTestNow; }
bool g_TesterTestPublic = true;
bool TesterTestPublicAddress() { return g_TesterTestPublic; }

// Fixture with a real NetworkManager and a scripted tester, each with its own peer. Neither runs
// by itself: a test has to call tester.Poll() and manager->NetworkUpdate() in turn for a packet to
// go out, be answered and be read. The clock and the public-address check are global hooks, and
// the manager also sits in the global context, so TearDown puts all three back.
class ConnectionTesterTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        g_TesterTestNow = 5000.0;
        g_TesterTestPublic = true;
        NetworkManager::SetWallClock(TesterTestClock);
        ConnectionTester::SetPublicAddressCheck(TesterTestPublicAddress);
        manager = static_cast<NetworkManager*>(Produce(NetworkManager::GetClassIDStatic()));
        ASSERT_NE(nullptr, manager);
        // The manager that was in the context before is kept, so that TearDown can put it back
        // instead of leaving a pointer to this test's manager.
        m_Previous = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    }
    void TearDown() override
    {
        manager->NetworkOnApplicationQuit();
        tester.Stop();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Previous);
        ConnectionTester::SetPublicAddressCheck(nullptr);
        NetworkManager::SetWallClock(nullptr);
        ObjectModelTest::TearDown();
    }
    void StartTester(unsigned short connections = 4)
    {
        ASSERT_TRUE(tester.Start(0, connections));
        manager->SetConnTesterAddress(SystemAddress(0x0100007F, tester.Port()));
    }
    /// Frames of the tester and the manager until the stored result is no longer -1, or 5 s; the result.
    int Finish(bool natTest)
    {
        // The limit is measured with RakNet's own time and not with the wall clock of the tests,
        // which stands still here. Otherwise a test that never finished would loop for ever.
        const RakNetTime end = RakNet::GetTime() + 5000;
        int result = -1;
        while (RakNet::GetTime() < end && result == -1)
        {
            tester.Poll();
            manager->NetworkUpdate();
            // Passing false for the second argument asks for the state of the running test without
            // forcing a new one. A forced call in this loop could throw away the result it is
            // waiting for.
            result = manager->TestConnection(natTest, false);
            RakSleep(2);
        }
        return result;
    }

    FakeConnectionTester tester;
    NetworkManager* manager = nullptr;

private:
    Object* m_Previous = nullptr;
};
} // namespace

TEST_F(ConnectionTesterTest, ThePublicAddressTestWithoutAServerAnswers4AtOnce)
{
    StartTester();
    // No server has been initialised, so there is no game port to connect back to, and the answer
    // is 4 at once instead of -1 for a running test.
    EXPECT_EQ(4, manager->TestConnection(false, false));
    manager->NetworkUpdate();
    EXPECT_EQ(4, manager->TestConnection(false, false));
    tester.Poll();
    // Both counters are added, so a request of either kind would fail the test. The Poll before it
    // gives a request that was sent the chance to be counted.
    EXPECT_EQ(0, tester.testRequests + tester.natRequests) << "the tester was never asked";
}

TEST_F(ConnectionTesterTest, ThePublicAddressTestAsksTheTesterToConnectBack)
{
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    struct Case
    {
        FakeConnectionTester::PublicAnswer answer;
        int result;
    };
    // Both rounds use the same manager. The second expects -1 first, although the first left a
    // stored result, so it relies on the new tester address from StartTester to make the manager
    // test again.
    for (const Case& c : { Case{ FakeConnectionTester::kConnectBack, 2 }, Case{ FakeConnectionTester::kPortBlocked, 3 } })
    {
        StartTester();
        tester.publicAnswer = c.answer;
        EXPECT_EQ(-1, manager->TestConnection(false, false));
        EXPECT_EQ(c.result, Finish(false)) << c.answer;
        EXPECT_EQ(manager->GetPort(), tester.requestedPort);
        EXPECT_EQ(0, manager->GetConnectionCount()) << "the tester is no player";

        // The stored result is answered without asking the tester again.
        const int requests = tester.testRequests;
        // 100 s is more than the 61 s that matter for errors and time-outs in the tests below,
        // which shows that a good result does not run out in that way.
        g_TesterTestNow += 100;
        EXPECT_EQ(c.result, manager->TestConnection(false, false));
        tester.Poll();
        EXPECT_EQ(requests, tester.testRequests);
    }
}

TEST_F(ConnectionTesterTest, NatTypesGiveTheirResults)
{
    // Indexed by the NAT type the tester sends: type 0 has to give 2, type 1 gives 7 and type 3
    // gives 5. The order is not ascending, so the type cannot be turned into a result by adding a
    // constant.
    const int results[] = { 2, 7, 8, 5, 6 };
    for (int type = 0; type < 5; ++type)
    {
        StartTester();
        tester.natType = type;
        EXPECT_EQ(-1, manager->TestConnection(true, true));
        EXPECT_EQ(results[type], Finish(true)) << type;
    }
    // Without a public address the plain test is a NAT test too.
    g_TesterTestPublic = false;
    StartTester();
    tester.natType = 1;
    // The first argument asks for the public-address test, yet the expected result is 7, the NAT
    // result of type 1.
    EXPECT_EQ(-1, manager->TestConnection(false, true));
    EXPECT_EQ(7, Finish(false));
    EXPECT_EQ(0, tester.testRequests);
}

TEST_F(ConnectionTesterTest, AnErrorHoldsForSixtyOneSeconds)
{
    StartTester();
    // The valid types are 0 to 4, as in the test above, so 7 has to end the test with an error.
    tester.natType = 7;
    LogCapture log;
    EXPECT_EQ(-1, manager->TestConnection(true, true));
    EXPECT_EQ(-2, Finish(true));
    EXPECT_EQ(1, log.Count("Connection Tester returned invalid NAT type."));
    g_TesterTestNow += 30;
    EXPECT_EQ(-2, manager->TestConnection(true, true)) << "forced, but within 61 s of the error";
    // 30 and 31 add up to exactly 61 s since the error, the first moment at which a forced test is
    // taken again. The type is made valid first, so the new test can end with 5.
    g_TesterTestNow += 31;
    tester.natType = 3;
    EXPECT_EQ(-1, manager->TestConnection(true, true)) << "after 61 s a forced test starts anew";
    EXPECT_EQ(5, Finish(true));
}

TEST_F(ConnectionTesterTest, ATestRunningSixtyOneSecondsTimesOutForOneFrame)
{
    StartTester();
    tester.answerNat = false;
    EXPECT_EQ(-1, manager->TestConnection(true, true));
    const RakNetTime end = RakNet::GetTime() + 2000;
    // The request has to reach the tester before the clock moves. This shows that the time-out
    // ends a test that is really waiting for its answer, and not one that is still connecting.
    while (RakNet::GetTime() < end && tester.natRequests == 0)
    {
        tester.Poll();
        manager->NetworkUpdate();
        RakSleep(2);
    }
    ASSERT_EQ(1, tester.natRequests);
    // The test began at 5000. At 5060 it still has to be running, and the one second added below
    // brings it to 5061, where it times out.
    g_TesterTestNow += 60;
    manager->NetworkUpdate();
    EXPECT_EQ(-1, manager->TestConnection(true, false));
    g_TesterTestNow += 1;
    LogCapture log;
    manager->NetworkUpdate();
    EXPECT_EQ(1, log.Count("Timeout during connection test"));
    EXPECT_EQ(-2, manager->TestConnection(true, false));
    // The -2 can be read only until this update. After it the result is back at -1, so a caller
    // that asks less than once a frame could miss the time-out.
    manager->NetworkUpdate();
    EXPECT_EQ(-1, manager->GetConnectionTester()->GetResult()) << "the next request starts a new test";
}

TEST_F(ConnectionTesterTest, ATesterTakingNoConnectionsEndsTheTest)
{
    // With a limit of 0 the tester refuses the connection itself, so the test ends without a NAT
    // request being sent.
    StartTester(0);
    LogCapture log;
    EXPECT_EQ(-1, manager->TestConnection(true, true));
    EXPECT_EQ(-2, Finish(true));
    EXPECT_EQ(1, log.Count("The connection tester is not accepting new connections, test finished."));
}

TEST_F(ConnectionTesterTest, ServiceAddressesStartUnsetWithTheirPorts)
{
    const SystemAddress facilitator = manager->GetFacilitatorAddress(false);
    EXPECT_EQ(0u, facilitator.binaryAddress);
    EXPECT_EQ(50005, facilitator.port);
    EXPECT_EQ(0u, manager->GetProxyAddress().binaryAddress);
    EXPECT_EQ(10746, manager->GetProxyAddress().port);
    EXPECT_EQ(0u, manager->GetConnTesterAddress().binaryAddress);
    EXPECT_EQ(10737, manager->GetConnTesterAddress().port);
    LogCapture log;
    manager->GetFacilitatorAddress(true);
    EXPECT_EQ(1, log.Count("Cannot resolve facilitator address"));
    // The names are static and would stay set for later tests, so they are cleared again below.
    // That happens before the proxy address is checked, which shows that the manager keeps the
    // address it resolved.
    NetworkManager::SetServiceHostNames("127.0.0.1", "127.0.0.1", "127.0.0.1");
    EXPECT_EQ(0x0100007Fu, manager->GetFacilitatorAddress(true).binaryAddress);
    manager->ResolveProxyAddress();
    NetworkManager::SetServiceHostNames(nullptr, nullptr, nullptr);
    EXPECT_EQ(0x0100007Fu, manager->GetProxyAddress().binaryAddress);
    manager->SetUseNat(true);
    EXPECT_TRUE(manager->GetUseNat());
    // Quitting has to undo the NAT setting, forget the facilitator address resolved above and drop
    // the connection tester.
    manager->NetworkOnApplicationQuit();
    EXPECT_FALSE(manager->GetUseNat());
    EXPECT_EQ(0u, manager->GetFacilitatorAddress(false).binaryAddress);
    EXPECT_EQ(nullptr, manager->GetConnectionTester());
}
