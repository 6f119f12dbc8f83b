// The transport's script calls with the scripting runtime started: their
// registration, the library's start and stop, the initialisation exception,
// the missing-topology exception, scene ids and buffer sizes beyond the array.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/Mono/Types/MonoString.h"
#include "Runtime/Networking/QNET/QNETManager.h"

namespace
{
const char* const kQNETCallNamespace = "OrvelEngine.Networking";
// Compared as a whole, so a change in wording or punctuation of the exception text fails the tests
// that use it.
const char* const kInitText =
    "Before using the library you should call Init() and do not forget to call Shutdown() afterwards";

// Calls the static NetworkTransport methods as scripts do. The manager is state shared by the
// whole process, so TearDown cleans it up even when a test stops early or never calls Shutdown;
// otherwise the next test could begin with the library started.
class QNETCallTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ManagedRuntimeStarted()); }
    void TearDown() override { QNETManager::Cleanup(); }

    // Takes no exception back, so it is meant for calls expected to succeed. Raised is the one for
    // calls expected to fail.
    static MonoObject* Call(const char* method, std::vector<void*> arguments = {})
    {
        return InvokeStatic(kQNETCallNamespace, "NetworkTransport", method, std::move(arguments));
    }
    /// The raised exception's class and message, "" when nothing was raised.
    static std::string Raised(const char* method, std::vector<void*> arguments = {})
    {
        MonoObject* exception = nullptr;
        // The return value is dropped here; only the exception is of interest. Its text has the
        // form class, colon, message.
        InvokeStatic(kQNETCallNamespace, "NetworkTransport", method, std::move(arguments), &exception);
        return ManagedExceptionText(exception);
    }
    // T has to match the boxed managed type, since the memory is read as T without a check: bool
    // for the started flag, int for ids and sizes.
    template<class T>
    static T Unbox(MonoObject* boxed)
    {
        EXPECT_NE(nullptr, boxed);
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }
    static bool IsStarted() { return Unbox<bool>(Call("get_IsStarted")); }
};
} // namespace

// Runs without the fixture, so it has to start the managed runtime itself.
TEST(QNETCallRegistration, TransportCallsInOrderEachDeclared)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    const std::vector<std::string> names = registrationtests::RecordRegistration(&ExportQNETworkingBindings);
    std::vector<std::string> expected;
    for (const char* call :
         {"InitWithNoParameters", "InitWithParameters", "Shutdown", "GetAssetId", "AddSceneId", "GetNextSceneId",
          "ConnectAsNetworkHost", "DisconnectNetworkHost", "ReceiveRelayEventFromHost", "ConnectToNetworkPeer",
          "GetCurrentIncomingMessageAmount", "GetCurrentOutgoingMessageAmount", "GetCurrentRtt",
          "GetNetworkLostPacketNum", "GetPacketSentRate", "GetPacketReceivedRate", "GetRemotePacketReceivedRate",
          "GetNetIOTimeuS", "GetConnectionInfo", "GetNetworkTimestamp", "GetRemoteDelayTimeMS", "StartSendMulticast",
          "SendMulticast", "FinishSendMulticast", "GetMaxPacketSize", "AddWsHostWrapper", "AddWsHostWrapperWithoutIp",
          "AddHostWrapper", "AddHostWrapperWithoutIp", "RemoveHost", "get_IsStarted", "Connect",
          "Internal_ConnectEndPoint", "ConnectWithSimulator", "Disconnect", "SendWrapper", "Receive",
          "ReceiveFromHost", "SetPacketStat", "StartBroadcastDiscovery", "StopBroadcastDiscovery",
          "IsBroadcastDiscoveryRunning", "SetBroadcastCredentials", "GetBroadcastConnectionInfo",
          "GetBroadcastConnectionMessage"})
        expected.push_back(std::string("OrvelEngine.Networking.NetworkTransport::") + call);
    EXPECT_EQ(expected, names);
    // The comparison above covers names and order. This loop also asks for a managed declaration
    // of each name, so that a call registered under a name scripts do not declare fails here.
    for (const std::string& name : names)
        EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(name)) << name;
}

TEST_F(QNETCallTest, CallsBeforeInitRaiseTheInitialisationExceptionAndIsStartedIsFalse)
{
    EXPECT_FALSE(IsStarted());
    int hostId = 0, connectionId = 1, id = 5;
    uint8_t error = 0;
    struct Case
    {
        const char* method;
        std::vector<void*> arguments;
    };
    // The ids name a host and a connection that were never made. The expected text is still the
    // initialisation message, so that test has to come before any look at the arguments.
    for (const Case& c : {Case{"GetNextSceneId", {}}, Case{"AddSceneId", {&id}}, Case{"RemoveHost", {&hostId}},
                          Case{"GetMaxPacketSize", {}}, Case{"Disconnect", {&hostId, &connectionId, &error}},
                          Case{"IsBroadcastDiscoveryRunning", {}}})
        EXPECT_EQ(std::string("NullReferenceException: ") + kInitText, Raised(c.method, c.arguments)) << c.method;
    // Unlike the calls above, Shutdown without a preceding Init raises nothing and leaves the
    // library stopped.
    EXPECT_EQ("", Raised("Shutdown"));
    EXPECT_FALSE(IsStarted());
}

// The same address after the second Init shows that no new manager was made. A single Shutdown
// then stops the library after two Inits, so the Inits are not counted.
TEST_F(QNETCallTest, InitTwiceKeepsTheFirstManagerUntilShutdown)
{
    Call("InitWithNoParameters");
    ASSERT_TRUE(IsStarted());
    QNET::NetLibraryManager* first = &QNETManager::Get();
    Call("InitWithNoParameters");
    EXPECT_EQ(first, &QNETManager::Get());
    // The packet size after an Init without parameters, which the repeated Init must leave in
    // place.
    EXPECT_EQ(2000, Unbox<int>(Call("GetMaxPacketSize")));
    Call("Shutdown");
    EXPECT_FALSE(IsStarted());
}

TEST_F(QNETCallTest, HostsWithoutTopologyRaiseTopologyIsNotDefined)
{
    Call("InitWithNoParameters");
    // A managed string is passed as the object itself, while the integers below go by address. One
    // timeout variable can serve both timeout parameters.
    MonoString* address = scripting_string_new("127.0.0.1");
    int port = 0, timeout = 0;
    struct Case
    {
        const char* method;
        std::vector<void*> arguments;
    };
    // The leading nullptr is the missing topology in each case. The four calls must give the same
    // message, with or without an address.
    for (const Case& c : {Case{"AddHostWrapper", {nullptr, address, &port, &timeout, &timeout}},
                          Case{"AddHostWrapperWithoutIp", {nullptr, &port, &timeout, &timeout}},
                          Case{"AddWsHostWrapper", {nullptr, address, &port}},
                          Case{"AddWsHostWrapperWithoutIp", {nullptr, &port}}})
        EXPECT_EQ("NullReferenceException: topology is not defined", Raised(c.method, c.arguments)) << c.method;
}

// The next id is one above the highest added and moves on with each request. After 5 come 6 and 7;
// adding the lower 3 does not set the counter back, so 8 follows.
TEST_F(QNETCallTest, SceneIdsFollowTheHighestAddedId)
{
    Call("InitWithNoParameters");
    int five = 5, three = 3;
    Call("AddSceneId", {&five});
    EXPECT_EQ(6, Unbox<int>(Call("GetNextSceneId")));
    EXPECT_EQ(7, Unbox<int>(Call("GetNextSceneId")));
    Call("AddSceneId", {&three});
    EXPECT_EQ(8, Unbox<int>(Call("GetNextSceneId")));
}

// No host or connection exists in this test, yet the exception is about the size, so the size is
// checked before either is looked up.
TEST_F(QNETCallTest, SizesBeyondTheScriptArrayAreRefusedBeforeTheTransport)
{
    Call("InitWithNoParameters");
    // Four bytes make 5 the smallest size that is too large.
    MonoArray* buffer = mono_array_new(mono_domain_get(), mono_get_byte_class(), 4);
    int hostId = 0, connectionId = 1, channelId = 0, size = 5, negative = -1;
    uint8_t error = 0;
    int outHost = 0, outConnection = 0, outChannel = 0, received = 0;
    const std::string prefix = "IndexOutOfRangeException: size ";
    // The braces around the number belong to the expected text.
    EXPECT_EQ(prefix + "{5} is outside the buffer of 4 bytes",
              Raised("SendWrapper", {&hostId, &connectionId, &channelId, buffer, &size, &error}));
    // A negative size is refused too, and is reported with its sign and not as a large unsigned
    // number.
    EXPECT_EQ(prefix + "{-1} is outside the buffer of 4 bytes",
              Raised("SendWrapper", {&hostId, &connectionId, &channelId, buffer, &negative, &error}));
    // For Receive the size is the room the script offers, not the length of a message, and it is
    // held to the same limit.
    EXPECT_EQ(prefix + "{5} is outside the buffer of 4 bytes",
              Raised("Receive", {&outHost, &outConnection, &outChannel, buffer, &size, &received, &error}));
}
