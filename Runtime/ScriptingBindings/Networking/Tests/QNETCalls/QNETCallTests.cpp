// The transport's script calls with the scripting runtime started: their
// registration, the configuration wrappers (channels, setters, the packet-size
// and channel-index exceptions, topologies, disposal), the library's start and
// stop, the initialisation exception, the missing-topology exception, a host
// from a script topology, scene ids, send sizes beyond the array refused as
// too long and receive sizes cut to the array.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Networking/QNET/QNETManager.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Cluster/Tests/ClusterTestSupport.h"

namespace
{
// Both the static calls on NetworkTransport and the wrapper class lookups use this namespace; the
// registration test spells the prefix out itself, so a changed constant would not change the
// expected names.
const char* const kQNETCallNamespace = "OrvelEngine.Networking";
const char* const kInitText =
    "Before using the library you should call Init() and do not forget to call Shutdown() afterwards";

// The manager belongs to the process rather than to a test, so the fixture removes it after every
// test. A test that wants the library running has to start it itself, and may assume that it
// begins stopped.
class QNETCallTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ManagedRuntimeStarted()); }
    // GoogleTest runs this even when a fatal assertion ended the test early, so a test that never
    // reached its own Shutdown call does not leave a started library to the next one.
    void TearDown() override { QNETManager::Cleanup(); }

    // Arguments follow Mono's invoke convention: a value type or an out parameter is passed as a
    // pointer to storage, a managed object as the object pointer itself. The tests therefore pass
    // addresses of locals, which must outlive the call.
    static MonoObject* Call(const char* method, std::vector<void*> arguments = {})
    {
        return InvokeStatic(kQNETCallNamespace, "NetworkTransport", method, std::move(arguments));
    }
    /// The raised exception's class and message, "" when nothing was raised.
    static std::string Raised(const char* method, std::vector<void*> arguments = {})
    {
        MonoObject* exception = nullptr;
        InvokeStatic(kQNETCallNamespace, "NetworkTransport", method, std::move(arguments), &exception);
        return ManagedExceptionText(exception);
    }
    // The bytes in the box are read as T without any conversion, so T has to match the managed
    // return type in width: AddChannel is read as uint8_t, GetChannel as int. A null box is
    // recorded as a failure and gives T(), which lets the test go on.
    template<class T>
    static T Unbox(MonoObject* boxed)
    {
        EXPECT_NE(nullptr, boxed);
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }
    static bool IsStarted() { return Unbox<bool>(Call("get_IsStarted")); }

    /// A managed configuration wrapper whose InitWrapper has run with the arguments.
    static MonoObject* NewWrapper(const char* className, std::vector<void*> arguments = {})
    {
        // mono_object_new allocates the object without running a constructor, so InitWrapper is
        // called by hand here to give the wrapper its native record.
        MonoObject* wrapper = mono_object_new(mono_domain_get(), TestClass(kQNETCallNamespace, className));
        InvokeInstance(wrapper, "InitWrapper", std::move(arguments));
        return wrapper;
    }
    // Unlike NewWrapper, this hands over an exception slot, so a raised exception comes back as
    // text to compare. The result is empty when nothing was raised.
    static std::string RaisedBy(MonoObject* wrapper, const char* method, std::vector<void*> arguments = {})
    {
        MonoObject* exception = nullptr;
        InvokeInstance(wrapper, method, std::move(arguments), &exception);
        return ManagedExceptionText(exception);
    }
    template<class T>
    static T* RecordOf(MonoObject* wrapper)
    {
        // The native record hangs on the wrapper's IntPtr field. The pointer is null after a
        // refused InitWrapper or after Dispose, and a record fetched earlier must not be read once
        // the wrapper has been disposed.
        return ScriptingObjectWithIntPtrField<T>(wrapper).GetPtr();
    }
};
} // namespace

// Registration is recorded and compared with a list built in the same order: 2 simulator calls, 23
// of the connection configuration, 6 of the topology, 7 of the global configuration and 45 of the
// transport, 83 in all.
TEST(QNETCallRegistration, EightyThreeCallsInOrderEachDeclared)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    const std::vector<std::string> names = registrationtests::RecordRegistration(&ExportQNETworkingBindings);
    std::vector<std::string> expected;
    const std::string space = "OrvelEngine.Networking.";
    for (const char* call : {"ConnectionSimulatorConfig::.ctor", "ConnectionSimulatorConfig::Dispose"})
        expected.push_back(space + call);
    for (const char* call :
         {"InitWrapper", "AddChannel", "GetChannel", "get_ChannelSize", "InitPacketSize", "InitFragmentSize",
          "InitResendTimeout", "InitDisconnectTimeout", "InitConnectTimeout", "InitMinUpdateTimeout",
          "InitPingTimeout", "InitReducedPingTimeout", "InitAllCostTimeout", "InitNetworkDropThreshold",
          "InitOverflowDropThreshold", "InitMaxConnectionAttempt", "InitAckDelay", "InitMaxCombinedReliableMessageSize",
          "InitMaxCombinedReliableMessageCount", "InitMaxSentMessageQueueSize", "InitIsAcksLong",
          "InitUsePlatformSpecificProtocols", "Dispose"})
        expected.push_back(space + "ConnectionConfigInternal::" + call);
    for (const char* call : {"InitWrapper", "AddSpecialConnectionConfigWrapper", "InitReceivedPoolSize",
                             "InitSentMessagePoolSize", "InitMessagePoolSizeGrowthFactor", "Dispose"})
        expected.push_back(space + "HostTopologyInternal::" + call);
    for (const char* call : {"InitWrapper", "InitThreadAwakeTimeout", "InitReactorModel",
                             "InitReactorMaximumReceivedMessages", "InitReactorMaximumSentMessages", "InitMaxPacketSize",
                             "Dispose"})
        expected.push_back(space + "GlobalConfigInternal::" + call);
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
    // This checks the hand-written list itself, so that an entry lost from it shows up as a wrong
    // count before the long comparison below.
    EXPECT_EQ(83u, expected.size());
    // Comparing the vectors checks order as well as content: two swapped registrations fail even
    // though the same names are present.
    EXPECT_EQ(expected, names);
    // A registered name is of use only if the managed side declares an internal call under it, so
    // every recorded name is looked up there too.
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
    // The calls are chosen to differ in shape: with and without arguments, with and without an
    // error output. The exception must come in place of a result or an error code.
    for (const Case& c : {Case{"GetNextSceneId", {}}, Case{"AddSceneId", {&id}}, Case{"RemoveHost", {&hostId}},
                          Case{"GetMaxPacketSize", {}}, Case{"Disconnect", {&hostId, &connectionId, &error}},
                          Case{"IsBroadcastDiscoveryRunning", {}}})
        EXPECT_EQ(std::string("NullReferenceException: ") + kInitText, Raised(c.method, c.arguments)) << c.method;
    // Shutdown is the exception to the rule: without a manager it raises nothing, and the check
    // after it shows that it did not create one either.
    EXPECT_EQ("", Raised("Shutdown"));
    EXPECT_FALSE(IsStarted());
}

TEST_F(QNETCallTest, InitTwiceKeepsTheFirstManagerUntilShutdown)
{
    Call("InitWithNoParameters");
    ASSERT_TRUE(IsStarted());
    // The address serves as the manager's identity. A second Init that rebuilt the manager would
    // normally show as another address, and hosts made under the first would be lost.
    QNET::NetLibraryManager* first = &QNETManager::Get();
    Call("InitWithNoParameters");
    EXPECT_EQ(first, &QNETManager::Get());
    // 2000 is the packet size limit when the library starts without parameters; the global
    // configuration test at the end gets 1200 from the same call.
    EXPECT_EQ(2000, Unbox<int>(Call("GetMaxPacketSize")));
    Call("Shutdown");
    EXPECT_FALSE(IsStarted());
}

TEST_F(QNETCallTest, HostsWithoutTopologyRaiseTopologyIsNotDefined)
{
    // The library is started first so that the initialisation exception cannot be the one seen;
    // what remains wrong is the null topology.
    Call("InitWithNoParameters");
    MonoString* address = scripting_string_new("127.0.0.1");
    int port = 0, timeout = 0;
    struct Case
    {
        const char* method;
        std::vector<void*> arguments;
    };
    // The four cases cross the plain and web socket hosts with the forms that take an address and
    // those that do not. The same timeout variable serves both timeout parameters, since its value
    // does not matter here.
    for (const Case& c : {Case{"AddHostWrapper", {nullptr, address, &port, &timeout, &timeout}},
                          Case{"AddHostWrapperWithoutIp", {nullptr, &port, &timeout, &timeout}},
                          Case{"AddWsHostWrapper", {nullptr, address, &port}},
                          Case{"AddWsHostWrapperWithoutIp", {nullptr, &port}}})
        EXPECT_EQ("NullReferenceException: topology is not defined", Raised(c.method, c.arguments)) << c.method;
}

TEST_F(QNETCallTest, SceneIdsFollowTheHighestAddedId)
{
    Call("InitWithNoParameters");
    // The counter lives as long as the process: work from where it stands.
    const int start = Unbox<int>(Call("GetNextSceneId"));
    // If the counter stands at 10, higher is 15 and lower is 13. Adding 15 makes the next ids 16
    // and 17; adding 13 afterwards must not pull the counter back, so the next one is 18.
    int higher = start + 5, lower = start + 3;
    Call("AddSceneId", {&higher});
    EXPECT_EQ(start + 6, Unbox<int>(Call("GetNextSceneId")));
    EXPECT_EQ(start + 7, Unbox<int>(Call("GetNextSceneId")));
    Call("AddSceneId", {&lower});
    EXPECT_EQ(start + 8, Unbox<int>(Call("GetNextSceneId")));
}

TEST_F(QNETCallTest, SendSizesBeyondTheScriptArrayAreRefusedAsTooLong)
{
    Call("InitWithNoParameters");
    // The array holds four bytes, and no host is added in this test, so the size refusal has to be
    // reported without a valid host or connection.
    MonoArray* buffer = mono_array_new(mono_domain_get(), mono_get_byte_class(), 4);
    int hostId = 0, connectionId = 1, channelId = 0, port = 0, key = 1, version = 1, timeout = 1000;
    struct Case
    {
        MonoArray* array;
        int size;
    };
    // Five is one byte past the array, -1 checks that a negative size is not taken as small, and
    // the null array counts as length 0, so even one byte is too many.
    for (const Case& c : {Case{buffer, 5}, Case{buffer, -1}, Case{nullptr, 1}})
    {
        SCOPED_TRACE(c.size);
        int size = c.size;
        // The error starts at 0 and is reset before each call, so the 7 expected after it must
        // come from that call and not from the one before.
        uint8_t error = 0;
        EXPECT_FALSE(Unbox<bool>(Call("SendWrapper", {&hostId, &connectionId, &channelId, c.array, &size, &error})));
        EXPECT_EQ(7, error);
        error = 0;
        EXPECT_FALSE(Unbox<bool>(Call("StartSendMulticast", {&hostId, &channelId, c.array, &size, &error})));
        EXPECT_EQ(7, error);
        error = 0;
        EXPECT_FALSE(Unbox<bool>(Call("StartBroadcastDiscovery",
                                      {&hostId, &port, &key, &version, &version, c.array, &size, &timeout, &error})));
        EXPECT_EQ(7, error);
    }
}

/// Two hosts of the library connected over loopback through the script calls, one unreliable channel.
class QNETConnectedCallTest : public QNETCallTest
{
protected:
    // The order matters: the channel is added before the topology is built because the topology
    // copies its configuration, and the receiving host exists before the sender connects to its
    // port.
    void SetUp() override
    {
        QNETCallTest::SetUp();
        Call("InitWithNoParameters");
        MonoObject* config = NewWrapper("ConnectionConfigInternal");
        int qos = 0;
        InvokeInstance(config, "AddChannel", {&qos});
        int connections = 2;
        MonoObject* topology = NewWrapper("HostTopologyInternal", {config, &connections});
        MonoString* address = scripting_string_new("127.0.0.1");
        int timeout = 0, any = 0;
        // A port found free can be taken by another process before the host binds it, so a failed
        // bind is tried again with a fresh port, three times at most. The loop depends on
        // m_Receiver starting below 0.
        for (int attempt = 0; attempt < 3 && m_Receiver < 0; ++attempt)
        {
            m_Port = FreeLoopbackUdpPort();
            m_Receiver = Unbox<int>(Call("AddHostWrapper", {topology, address, &m_Port, &timeout, &timeout}));
        }
        // The sender passes port 0 and leaves the choice to the system, as nobody has to connect
        // to it. The receiver's port must be known because Connect names it.
        m_Sender = Unbox<int>(Call("AddHostWrapper", {topology, address, &any, &timeout, &timeout}));
        uint8_t error = 0;
        int exception = 0;
        m_Connection = Unbox<int>(Call("Connect", {&m_Sender, address, &m_Port, &exception, &error}));
        int connects = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // One connection produces two connect events (event 1), one at each host, and Receive
        // polls both hosts. Each poll returns at once, so the five-second deadline bounds the loop
        // if the handshake never completes.
        while (connects < 2 && std::chrono::steady_clock::now() < deadline)
            connects += Receive(mono_array_new(mono_domain_get(), mono_get_byte_class(), 8), 8).event == 1 ? 1 : 0;
        // Both wrappers are disposed while the hosts live on, and the test then sends over those
        // hosts. The assertion comes after this, so a failed connection still releases the
        // records.
        InvokeInstance(topology, "Dispose");
        InvokeInstance(config, "Dispose");
        ASSERT_EQ(2, connects);
    }

    // Among the event values, 0 stands for data, 1 for a connection and 3 for nothing received.
    struct Received
    {
        int event;
        int size;
        uint8_t error;
    };
    /// The next event, waiting up to two seconds for one.
    static Received Receive(MonoArray* buffer, int bufferSize, bool wait = false)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        Received result = {3, 0, 0};
        // The body runs at least once, so a call without waiting is a single poll. With waiting,
        // an error ends the loop as well as an event does, so a buffer that is too small is
        // reported at once instead of after two seconds.
        do
        {
            int host = 0, connection = 0, channel = 0;
            result.event = Unbox<int>(Call("Receive", {&host, &connection, &channel, buffer, &bufferSize,
                                                       &result.size, &result.error}));
        } while (wait && result.event == 3 && result.error == 0 && std::chrono::steady_clock::now() < deadline);
        return result;
    }

    int m_Port = 0;
    int m_Receiver = -1;
    int m_Sender = -1;
    int m_Connection = 0;
};

TEST_F(QNETConnectedCallTest, AReceiveBufferSizeBeyondTheArrayCountsAsTheArraysLength)
{
    MonoArray* message = mono_array_new(mono_domain_get(), mono_get_byte_class(), 10);
    // The bytes are 1 to 10, so none of them is 0 and a byte that was never written can be told
    // from a copied one.
    for (int i = 0; i < 10; ++i)
        mono_array_set(message, uint8_t, i, (uint8_t)(i + 1));
    int channel = 0, size = 10;
    uint8_t error = 0;
    ASSERT_TRUE(Unbox<bool>(Call("SendWrapper", {&m_Sender, &m_Connection, &channel, message, &size, &error})));

    // Four bytes of room whatever the script claims: the message waits with its size.
    const Received small = Receive(mono_array_new(mono_domain_get(), mono_get_byte_class(), 4), 100, true);
    // The claimed size is 100 but the array has four bytes, so the call must fail with error 7 and
    // still report the full ten bytes, which tells the script how much room it needs.
    EXPECT_EQ(7, small.error);
    EXPECT_EQ(10, small.size);
    MonoArray* room = mono_array_new(mono_domain_get(), mono_get_byte_class(), 16);
    // The same message arrives in the larger array, which shows that the failed receive left it in
    // the queue.
    const Received taken = Receive(room, 16, true);
    EXPECT_EQ(0, taken.event);
    EXPECT_EQ(0, taken.error);
    ASSERT_EQ(10, taken.size);
    // Index 9 holds the tenth and last byte of the message, 10. Index 10 still has the zero the
    // array was allocated with, so nothing was written past the message.
    EXPECT_EQ(10, mono_array_get(room, uint8_t, 9));
    EXPECT_EQ(0, mono_array_get(room, uint8_t, 10));
}

TEST_F(QNETCallTest, ChannelsAreAddedAndReadWithinTheChannelCount)
{
    MonoObject* config = NewWrapper("ConnectionConfigInternal");
    int reliableSequenced = 5;
    // AddChannel returns the index of the new channel, so the first one is 0 while the channel
    // count becomes 1.
    EXPECT_EQ(0, Unbox<uint8_t>(InvokeInstance(config, "AddChannel", {&reliableSequenced})));
    EXPECT_EQ(1, Unbox<int>(InvokeInstance(config, "get_ChannelSize")));
    // With one channel, 0 is the sole valid index; 1 is the first past the end and -1 lies below
    // the range. Both have to raise instead of reading outside the list.
    int zero = 0, one = 1, negative = -1;
    EXPECT_EQ(5, Unbox<int>(InvokeInstance(config, "GetChannel", {&zero})));
    for (int* index : {&one, &negative})
        EXPECT_EQ("IndexOutOfRangeException: requested channel greater than channel size",
                  RaisedBy(config, "GetChannel", {index}))
            << *index;
    InvokeInstance(config, "Dispose");
}

TEST_F(QNETCallTest, SettersReachTheirRecordFieldsAndATinyPacketSizeIsRefused)
{
    MonoObject* config = NewWrapper("ConnectionConfigInternal");
    // The reference points into the record the wrapper owns, so the setters' effects can be read
    // directly; it is not used after the Dispose below.
    QNETConnectionConfig& record = *RecordOf<QNETConnectionConfig>(config);
    // The variables have the widths of the setters' parameters, because Mono reads the raw value
    // through the pointer and would not convert a wider or narrower one.
    uint16_t fragment = 500, tiny = 10, packet = 1200;
    uint32_t ackDelay = 33;
    uint8_t attempts = 3;
    bool yes = true;
    InvokeInstance(config, "InitFragmentSize", {&fragment});
    InvokeInstance(config, "InitAckDelay", {&ackDelay});
    InvokeInstance(config, "InitMaxConnectionAttempt", {&attempts});
    InvokeInstance(config, "InitUsePlatformSpecificProtocols", {&yes});
    InvokeInstance(config, "InitPacketSize", {&packet});
    EXPECT_EQ(500, record.FragmentSize);
    EXPECT_EQ(33u, record.AckDelay);
    EXPECT_EQ(3, record.MaxConnectionAttempt);
    EXPECT_EQ(1, record.UsePlatformSpecificProtocols);
    EXPECT_EQ(1200, record.PacketSize);
    EXPECT_EQ("IndexOutOfRangeException: PacketSize is too small", RaisedBy(config, "InitPacketSize", {&tiny}));
    // The record still holds 1200 after 10 was refused, so the size is checked before it is
    // stored.
    EXPECT_EQ(1200, record.PacketSize);
    InvokeInstance(config, "Dispose");

    MonoObject* global = NewWrapper("GlobalConfigInternal");
    uint8_t model = 1;
    uint16_t maxPacket = 1500;
    InvokeInstance(global, "InitReactorModel", {&model});
    InvokeInstance(global, "InitMaxPacketSize", {&maxPacket});
    EXPECT_EQ(1, RecordOf<QNETGlobalProfile>(global)->ReactorModel);
    EXPECT_EQ(1500, RecordOf<QNETGlobalProfile>(global)->MaxPacketSize);
    InvokeInstance(global, "Dispose");
}

TEST_F(QNETCallTest, TopologyCopiesItsConfigurationsAndCountsSpecialOnes)
{
    MonoObject* config = NewWrapper("ConnectionConfigInternal");
    int qos = 3, connections = 4;
    InvokeInstance(config, "AddChannel", {&qos});
    MonoObject* topology = NewWrapper("HostTopologyInternal", {config, &connections});
    // The configuration now has two channels, but the topology was built when it had one. The
    // default configuration must still count one, which proves a copy and not a shared reference.
    InvokeInstance(config, "AddChannel", {&qos});
    const QNETHostTopology& record = *RecordOf<QNETHostTopology>(topology);
    EXPECT_EQ(4, record.MaxDefaultConnections);
    EXPECT_EQ(1u, record.DefaultConfig.Channels().size());
    // The call returns the number of special configurations after adding, so the first is 1 and
    // the second 2, while their indices in SpecialConfigs are 0 and 1.
    EXPECT_EQ(1, Unbox<int>(InvokeInstance(topology, "AddSpecialConnectionConfigWrapper", {config})));
    EXPECT_EQ(2, Unbox<int>(InvokeInstance(topology, "AddSpecialConnectionConfigWrapper", {config})));
    EXPECT_EQ(2u, record.SpecialConfigs[1].Channels().size());
    EXPECT_EQ("NullReferenceException: GetRef", RaisedBy(topology, "AddSpecialConnectionConfigWrapper", {nullptr}));
    float growth = 0.5f;
    InvokeInstance(topology, "InitMessagePoolSizeGrowthFactor", {&growth});
    EXPECT_EQ(0.5f, record.MessagePoolSizeGrowthFactor);

    // A host on the loopback address from the script's topology.
    Call("InitWithNoParameters");
    MonoString* address = scripting_string_new("127.0.0.1");
    int port = 0, timeout = 0;
    const int hostId = Unbox<int>(Call("AddHostWrapper", {topology, address, &port, &timeout, &timeout}));
    EXPECT_EQ(0, hostId);
    // The outputs start at values the call should not leave behind, such as -1 received bytes and
    // error 9, so the zeros expected below must have been written by the call.
    int id = hostId, anyHost = -1, connection = -1, channel = -1, received = -1, size = 16;
    uint8_t error = 9;
    MonoArray* buffer = mono_array_new(mono_domain_get(), mono_get_byte_class(), 16);
    EXPECT_EQ(3, Unbox<int>(Call("Receive", {&anyHost, &connection, &channel, buffer, &size, &received, &error})));
    EXPECT_EQ(0, error);
    EXPECT_EQ(0, received);
    error = 9;
    // This asks one host by its id where the call above polled for any host; with no peer
    // connected both report event 3 and no error.
    EXPECT_EQ(3, Unbox<int>(Call("ReceiveFromHost", {&id, &connection, &channel, buffer, &size, &received, &error})));
    EXPECT_EQ(0, error);
    EXPECT_TRUE(Unbox<bool>(Call("RemoveHost", {&id})));
    InvokeInstance(topology, "Dispose");
    InvokeInstance(config, "Dispose");
}

TEST_F(QNETCallTest, TopologiesPastTheSixteenBitConnectionIdsAreRefused)
{
    // 65535 default connections wrapped the host's connection total to 0.
    MonoObject* config = NewWrapper("ConnectionConfigInternal");
    // 65535 is the first value above the range, -1 the first below it, and the largest int shows
    // that the check is made before any narrowing to 16 bits.
    for (int connections : {65535, -1, 2147483647})
    {
        // The object is allocated without NewWrapper, which would run InitWrapper with no
        // exception slot; here that call is the one expected to raise.
        MonoObject* refused = mono_object_new(mono_domain_get(), TestClass(kQNETCallNamespace, "HostTopologyInternal"));
        EXPECT_EQ("IndexOutOfRangeException: maxDefaultConnections " + std::to_string(connections) +
                      " is outside 0 to 65534",
                  RaisedBy(refused, "InitWrapper", {config, &connections}));
        EXPECT_EQ(nullptr, RecordOf<QNETHostTopology>(refused));
    }
    // 65533 default connections leave room for one special one: 65533 + 1 = 65534 is accepted, and
    // the next addition would pass the limit and is refused without growing the list.
    int most = 65533;
    MonoObject* topology = NewWrapper("HostTopologyInternal", {config, &most});
    EXPECT_EQ(1, Unbox<int>(InvokeInstance(topology, "AddSpecialConnectionConfigWrapper", {config})));
    EXPECT_EQ("IndexOutOfRangeException: the topology already holds 65534 connections, the most it can",
              RaisedBy(topology, "AddSpecialConnectionConfigWrapper", {config}));
    EXPECT_EQ(1u, RecordOf<QNETHostTopology>(topology)->SpecialConfigs.size());
    InvokeInstance(topology, "Dispose");
    InvokeInstance(config, "Dispose");
}

TEST_F(QNETCallTest, DisposeTwiceIsHarmlessAndLaterCallsRaiseGetRef)
{
    struct Case
    {
        const char* className;
        const char* setter;
    };
    uint16_t value = 100;
    // The second Dispose finds no record and raises nothing, while a setter needs the record and
    // raises GetRef. The topology is tested apart, since its InitWrapper takes arguments.
    for (const Case& c : {Case{"ConnectionConfigInternal", "InitFragmentSize"},
                          Case{"GlobalConfigInternal", "InitMaxPacketSize"}})
    {
        MonoObject* wrapper = NewWrapper(c.className);
        EXPECT_EQ("", RaisedBy(wrapper, "Dispose")) << c.className;
        EXPECT_EQ("", RaisedBy(wrapper, "Dispose")) << c.className;
        EXPECT_EQ("NullReferenceException: GetRef", RaisedBy(wrapper, c.setter, {&value})) << c.className;
    }
    MonoObject* config = NewWrapper("ConnectionConfigInternal");
    int connections = 2;
    MonoObject* topology = NewWrapper("HostTopologyInternal", {config, &connections});
    InvokeInstance(topology, "Dispose");
    InvokeInstance(topology, "Dispose");
    EXPECT_EQ(nullptr, RecordOf<QNETHostTopology>(topology));
    InvokeInstance(config, "Dispose");
    EXPECT_EQ("NullReferenceException: GetRef", RaisedBy(config, "get_ChannelSize"));
}

TEST_F(QNETCallTest, WebSocketHostsAreMadeOnceAndSimulatedConnectionsAreNot)
{
    Call("InitWithNoParameters");
    MonoObject* config = NewWrapper("ConnectionConfigInternal");
    int qos = 0;
    InvokeInstance(config, "AddChannel", {&qos});
    int connections = 4;
    MonoObject* topology = NewWrapper("HostTopologyInternal", {config, &connections});
    MonoString* address = scripting_string_new("127.0.0.1");
    int port = 0;
    {
        // One web socket server at a time, under its fixed host id.
        LogCapture log;
        // This is the fixed id the server is expected to get, and RemoveHost needs it as a
        // variable to take the address of.
        int wsHost = 65534;
        EXPECT_EQ(65534, Unbox<int>(Call("AddWsHostWrapper", {topology, address, &port})));
        EXPECT_EQ(-1, Unbox<int>(Call("AddWsHostWrapperWithoutIp", {topology, &port})));
        EXPECT_EQ(1, log.Count("web socket server has been already existed"));
        EXPECT_TRUE(Unbox<bool>(Call("RemoveHost", {&wsHost})));
        // Once the first server has been removed, the other form of the call can make a new one,
        // again under the same id; the limit is on servers alive at once, not on how many are ever
        // made.
        EXPECT_EQ(65534, Unbox<int>(Call("AddWsHostWrapperWithoutIp", {topology, &port})));
        EXPECT_TRUE(Unbox<bool>(Call("RemoveHost", {&wsHost})));
        EXPECT_EQ(0, log.Count("Cannot initialize web socket server"));
    }
    int hostId = 0, exception = 0;
    uint8_t error = 0;
    MonoObject* simulator = mono_object_new(mono_domain_get(), TestClass(kQNETCallNamespace, "ConnectionSimulatorConfig"));
    EXPECT_EQ(0, Unbox<int>(Call("ConnectWithSimulator", {&hostId, address, &port, &exception, &error, simulator})));
    InvokeInstance(topology, "Dispose");
    InvokeInstance(config, "Dispose");
}

TEST_F(QNETCallTest, AScriptGlobalConfigurationStartsTheLibraryWithItsValues)
{
    MonoObject* config = mono_object_new(mono_domain_get(), TestClass(kQNETCallNamespace, "GlobalConfig"));
    // Here the constructor has to run, unlike for the wrappers above: it gives the configuration
    // its initial values, and the test then changes one of them.
    mono_runtime_object_init(config);
    uint16_t packetSize = 1200;
    InvokeInstance(config, "set_MaxPacketSize", {&packetSize});
    // Init is not among the registered internal calls, so this goes through the managed method and
    // checks the path from a script's configuration object down to the library.
    Call("Init", {config});
    ASSERT_TRUE(IsStarted());
    EXPECT_EQ(1200, Unbox<int>(Call("GetMaxPacketSize")));
    Call("Shutdown");
}
