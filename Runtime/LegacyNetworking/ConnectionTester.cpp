/*
 * Finds out whether this machine can be reached from outside, or which kind of NAT it is behind,
 * by asking a remote tester. RunTest picks the test and opens a connection; Update takes the
 * acceptance packet and calls StartTest, which sends the request, and later turns the answer into
 * m_Result. m_TestRunning decides which request StartTest sends, so it is set before StartTest
 * runs. A public address test succeeds through ReportTestSucceeded rather than through a packet in
 * Update. Ending a test shuts the peer down, and the next RunTest starts it again.
 */
#include "Runtime/LegacyNetworking/ConnectionTester.h"

#include <cstdint>
#include <string>

#include "Platform/RakNet/BitStream.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkUtility.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// Shared by all testers. The factory is read once, in the constructor, so a change affects only
// testers built later; the check below is read anew for each test.
ConnectionTester::PeerFactory g_ConnectionTesterPeerFactory = nullptr;
ConnectionTester::PublicAddressCheck g_ConnectionTesterPublicCheck = nullptr;

// A negative answer stands this long after its test started; a test gives up after as long.
const double kConnectionTesterHoldSeconds = 60.0;
// Measured from m_StartTime, which RunTest sets before it connects, so connecting counts too: a
// test started at 100 s is given up by the first Update at 161 s or later.
const double kConnectionTesterTimeoutSeconds = 61.0;

// The text is passed as an argument to "%s" so that a percent sign in it is not taken as a format
// directive.
void ConnectionTesterInfo(const std::string& text)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkInfo(nullptr, "%s", text.c_str());
}

// Without a network manager an error still goes to ErrorString, while ConnectionTesterInfo drops
// its text.
void ConnectionTesterError(const std::string& text)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkError(nullptr, "%s", text.c_str());
    else
        ErrorString(text);
}

// The result of a NAT type the tester reported, -2 for one it does not know.
int ConnectionTesterNatResult(int natType)
{
    // The tester's numbers differ from the script values: 0 becomes 2, 1 becomes 7, 2 becomes 8, 3
    // becomes 5 and 4 becomes 6. A packet too short to hold a type arrives here as -1 and also
    // yields -2.
    switch (natType)
    {
        case 0: return kPublicIPIsConnectable;
        case 1: return kNATPunchthroughFullCone;
        case 2: return kNATPunchthroughAddressRestricted;
        case 3: return kLimitedNATPunchthroughPortRestricted;
        case 4: return kLimitedNATPunchthroughSymmetric;
        default: return kTestError;
    }
}
} // namespace

void ConnectionTester::SetPeerFactory(PeerFactory factory) { g_ConnectionTesterPeerFactory = factory; }
void ConnectionTester::SetPublicAddressCheck(PublicAddressCheck check) { g_ConnectionTesterPublicCheck = check; }

// The tester owns both the peer and the plug-in. A peer from the factory must be one that
// RakNetworkFactory::DestroyRakPeerInterface can take, since the destructor hands it there
// whatever its source.
ConnectionTester::ConnectionTester(const SystemAddress& address)
    : m_Result(kTestUndetermined)
    , m_TestRunning(kNoTest)
    , m_Peer(g_ConnectionTesterPeerFactory != nullptr ? g_ConnectionTesterPeerFactory() : RakNetworkFactory::GetRakPeerInterface())
    , m_NatTypeDetection(new NatTypeDetectionClient)
    , m_Address(address)
    , m_StartTime(0)
{
    m_Peer->AttachPlugin(m_NatTypeDetection);
}

ConnectionTester::~ConnectionTester()
{
    // The peer keeps a pointer to the attached plug-in, so it is detached before it is deleted;
    // otherwise the shutdown below could call into freed memory.
    m_Peer->DetachPlugin(m_NatTypeDetection);
    delete m_NatTypeDetection;
    m_Peer->Shutdown(0);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
}

void ConnectionTester::SetAddress(const SystemAddress& address)
{
    // The result and a test in progress belong to the old address, so both are dropped. Clearing a
    // stored error also lifts the hold in RunTest.
    m_Address = address;
    m_Result = kTestUndetermined;
    m_TestRunning = kNoTest;
    m_Peer->Shutdown(200, 0, LOW_PRIORITY);
}

// Leaves m_Result as it is. The shutdown closes the connection as well, so the next test has to
// connect again.
void ConnectionTester::StopTest()
{
    m_TestRunning = kNoTest;
    m_Peer->Shutdown(200, 0, LOW_PRIORITY);
}

void ConnectionTester::FinishTest(int code)
{
    m_Result = code;
    StopTest();
}

void ConnectionTester::ReportTestSucceeded()
{
    FinishTest(kPublicIPIsConnectable);
}

// Starts the test at once when the tester is already connected; otherwise it only begins
// connecting, and Update starts the test when ID_CONNECTION_REQUEST_ACCEPTED arrives. Both ways
// answer -1; -2 means that Connect did not even begin.
int ConnectionTester::ConnectToTester(Test test, const char* refusal)
{
    if (m_Peer->IsConnected(m_Address, false, false))
    {
        m_TestRunning = test;
        m_Result = kTestUndetermined;
        StartTest();
        return kTestUndetermined;
    }
    ConnectionTesterInfo(Format("Connecting to connection tester at %s", m_Address.ToString(true).c_str()));
    const std::string host = m_Address.ToString(false);
    if (!m_Peer->Connect(host.c_str(), m_Address.port, nullptr, 0, 0, 12, 500, 0))
    {
        ConnectionTesterError(refusal);
        return kTestError;
    }
    // Set only after Connect has agreed to try, so a refusal leaves no test marked as running.
    m_TestRunning = test;
    return kTestUndetermined;
}

// Considers a held error first, then a running test, and only then starts a new one. The NAT test
// runs when asked for and also when there is no public address; the public address test needs
// natTest false and a public address.
int ConnectionTester::RunTest(bool natTest)
{
    const double now = NetworkManager::WallClockSeconds();
    if (m_Result == kTestError)
    {
        // Only an error is held. With m_StartTime at 100 it is repeated up to and including 160 s;
        // a later call clears it and goes on to test.
        if (now - m_StartTime <= kConnectionTesterHoldSeconds)
            return kTestError;
        m_StartTime = now;
        m_Result = kTestUndetermined;
    }
    if (m_TestRunning != kNoTest)
        return kTestUndetermined;
    if (!m_Peer->IsActive())
    {
        // Port 0 lets the system pick a free port, so this peer does not compete for the game's
        // own port.
        SocketDescriptor any(0, nullptr);
        if (!m_Peer->Startup(2, 30, &any, 1, -99999))
        {
            ConnectionTesterError("Failed to initialize network connection before NAT test.");
            return kTestError;
        }
    }
    m_StartTime = now;
    const bool publicAddress = g_ConnectionTesterPublicCheck != nullptr ? g_ConnectionTesterPublicCheck() : CheckForPublicAddress();
    if (natTest || !publicAddress)
        return ConnectToTester(kNATTest, "Failed to connect to connection tester during NAT test.");

    ConnectionTesterInfo("Starting public address connection test.");
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || !manager->IsServer())
    {
        // Unlike an error this answer is not held, so a call made after a server has started tests
        // straight away.
        FinishTest(kPublicIPNoServerStarted);
        return kPublicIPNoServerStarted;
    }
    return ConnectToTester(kPublicAddressTest, "Failed to connect the connection tester.");
}

// Needs an open connection to the tester. Any m_TestRunning other than kNATTest leads to the
// public address request, which is why Update rules out kNoTest before calling.
void ConnectionTester::StartTest()
{
    if (m_TestRunning == kNATTest)
    {
        ConnectionTesterInfo("Starting NAT connection test.");
        m_NatTypeDetection->DetectNATType(m_Address);
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    RakPeerInterface* game = manager != nullptr ? manager->GetPeer() : nullptr;
    // This is the port of the game's peer, which the tester has to reach, not that of m_Peer.
    // Without an active game peer 0 is sent.
    const uint16_t port = game != nullptr && game->IsActive() ? game->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS).port : 0;
    BitStream request;
    request.Write((unsigned char)ID_CONNECTION_TEST_REQUEST);
    request.Write(port);
    m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE, 0, m_Address, false);
    ConnectionTesterInfo(Format("Connection Tester requesting test on external IP and port %d", (int)port));
}

int ConnectionTester::Update()
{
    // Comes before any packet is read, so at the limit the test ends even if its answer is already
    // waiting.
    if (m_TestRunning != kNoTest && NetworkManager::WallClockSeconds() - m_StartTime >= kConnectionTesterTimeoutSeconds)
    {
        DebugStringToFile("Timeout during connection test", 0, __FILE__, __LINE__, kLogModeLog, 0);
        StopTest();
        return kTestError;
    }
    if (!m_Peer->IsActive() || m_TestRunning == kNoTest)
        return m_Result;
    // A finished test shuts the peer down; what is left of its packets is still taken.
    while (Packet* packet = m_Peer->Receive())
    {
        // An empty packet gets id 0 and ends in the default branch, so data[0] is not read when
        // there is no data.
        const unsigned char id = packet->length > 0 ? packet->data[0] : 0;
        // Stays true for the packets that end a test; the cases that only advance it, or that are
        // not understood, set it to false.
        bool finished = true;
        switch (id)
        {
            case ID_CONNECTION_REQUEST_ACCEPTED:
                finished = false;
                // An earlier packet in this same loop may already have ended the test, and then no
                // request must go out.
                if (m_TestRunning != kNoTest)
                    StartTest();
                break;
            case ID_ALREADY_CONNECTED:
                finished = false;
                ConnectionTesterInfo("Already connected to connection tester, attempting to trigger new test.");
                if (m_TestRunning != kNoTest)
                    StartTest();
                break;
            case ID_CONNECTION_ATTEMPT_FAILED:
                ConnectionTesterInfo(Format("Failed to connect to connection tester at %s", m_Address.ToString(true).c_str()));
                m_Result = kTestError;
                break;
            case ID_NO_FREE_INCOMING_CONNECTIONS:
                ConnectionTesterError("The connection tester is not accepting new connections, test finished.");
                m_Result = kTestError;
                break;
            case ID_DISCONNECTION_NOTIFICATION:
                ConnectionTesterInfo("Disconnected from connection tester.");
                m_Result = kTestError;
                break;
            case ID_CONNECTION_LOST:
                ConnectionTesterError("Lost connection to connection tester.");
                m_Result = kTestError;
                break;
            case ID_CONNECTION_BANNED:
                ConnectionTesterInfo("The connection tester has banned this connection.");
                m_Result = kTestError;
                break;
            case ID_CONNECTION_TEST_PORT_BLOCKED:
                m_Result = kPublicIPPortBlocked;
                break;
            case ID_NAT_TYPE_DETECTION_RESULT:
                m_Result = ConnectionTesterNatResult(packet->length >= 2 ? packet->data[1] : -1);
                if (m_Result == kTestError)
                    ConnectionTesterError("Connection Tester returned invalid NAT type.");
                break;
            default:
                finished = false;
                ConnectionTesterInfo(Format("Received invalid message type %d from connection tester at %s", (int)id,
                                            packet->systemAddress.ToString(true).c_str()));
                break;
        }
        // The cases above read the packet's data and address, so it is given back to the peer only
        // after the switch.
        m_Peer->DeallocatePacket(packet);
        if (finished && m_TestRunning != kNoTest)
            StopTest();
    }
    return m_Result;
}
