#pragma once
// The connection tester's client: whether this machine can host (a public
// address the tester can connect back to) and, if not, which kind of NAT it
// is behind. It talks to the tester over a peer of its own, which carries the
// NAT type detection plug-in; the network manager creates one on first use
// and stores what Update answers each frame.

#include "Platform/RakNet/PluginInterface.h"
#include "Platform/RakNet/RakPeerInterface.h"

/// Test results, as scripts see them (ConnectionTesterStatus).
enum ConnectionTesterStatus
{
    kTestError = -2,
    kTestUndetermined = -1,
    kPublicIPIsConnectable = 2,
    kPublicIPPortBlocked = 3,
    kPublicIPNoServerStarted = 4,
    kLimitedNATPunchthroughPortRestricted = 5,
    kLimitedNATPunchthroughSymmetric = 6,
    kNATPunchthroughFullCone = 7,
    kNATPunchthroughAddressRestricted = 8,
};

/// The tester's own messages: the public-address test request (the game
/// peer's port as u16 after the id) and its refusal.
enum ConnectionTesterMessageIDs : unsigned char
{
    ID_CONNECTION_TEST_REQUEST = 253,
    ID_CONNECTION_TEST_PORT_BLOCKED = 254,
};

class ConnectionTester
{
public:
    enum Test { kNoTest = 0, kNATTest = 1, kPublicAddressTest = 2 };

    explicit ConnectionTester(const SystemAddress& address);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    /// Test seam: the peer the next tester is built with (null: the real one).
    typedef RakPeerInterface* (*PeerFactory)();
    static void SetPeerFactory(PeerFactory factory);
    /// Test seam: whether this machine has a public address (null: CheckForPublicAddress).
    typedef bool (*PublicAddressCheck)();
    static void SetPublicAddressCheck(PublicAddressCheck check);

    /// Starts a test (or answers what holds): -1 while it runs.
    int RunTest(bool natTest);
    /// Handles the tester's packets; the code of this frame.
    int Update();
    void StartTest();
    /// A new tester address: result -1, no test, the peer shut down.
    void SetAddress(const SystemAddress& address);
    void FinishTest(int code);
    /// The tester reached this machine's server.
    void ReportTestSucceeded();

    int GetResult() const { return m_Result; }
    int GetRunningTest() const { return m_TestRunning; }
    const SystemAddress& GetAddress() const { return m_Address; }
    RakPeerInterface* GetPeer() { return m_Peer; }

private:
    void StopTest();
    int ConnectToTester(Test test, const char* refusal);

    int m_Result;
    int m_TestRunning;
    RakPeerInterface* m_Peer;
    NatTypeDetectionClient* m_NatTypeDetection;
    SystemAddress m_Address;
    double m_StartTime;
};
