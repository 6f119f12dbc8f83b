// The script face of the QNET transport: the configuration wrappers, whose
// managed objects own a native record, and the static NetworkTransport calls,
// forwarded to the one library manager. Transport failures come back through
// the error bytes and results; script misuse raises managed exceptions.

#include <cstdint>
#include <string>

#include <sys/socket.h>

#include <mono/metadata/object.h>

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Networking/QNET/NetLibraryManager.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Networking/QNET/QNETManager.h"
#include "Runtime/Networking/QNET/QNETStates.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
using QNET::NetworkError;

/// Room for an address text handed back to scripts.
const uint32_t kQNETAddressCapacity = 255;

/// The counter behind scene ids.
int32_t s_QNETSceneIdCounter = 0;

QNET::NetLibraryManager& QNETLibrary()
{
    return QNETManager::Get();
}

const QNETHostTopology* QNETTopologyOf(MonoObject* topology)
{
    return ScriptingObjectWithIntPtrField<QNETHostTopology>(topology).GetPtr();
}

/// The manager refuses a missing topology with its log; scripts also get the exception.
int QNETCheckedHostId(const QNETHostTopology* topology, int32_t hostId)
{
    if (topology == nullptr)
        Scripting::RaiseNullException("topology is not defined");
    return hostId;
}

/// The bytes of a script array that a send reads. A size below 0 or beyond the
/// array (a null array holds none) is refused: nothing is read beyond the array.
bool QNETSendBytes(MonoArray* array, int size, const uint8_t*& bytes)
{
    ScriptingArrayView<uint8_t> view(array);
    bytes = view.data;
    const uint32_t length = array != nullptr ? (uint32_t)view.length : 0u;
    return size >= 0 && (uint32_t)size <= length;
}

/// The room a receive may fill: the script's buffer size, but no more than the
/// array holds (none for a null array) and one message can hold. A longer
/// message then reports MessageTooLong with its size, as for any small buffer.
uint16_t QNETReceiveSize(MonoArray* array, int count)
{
    const uint32_t length = array != nullptr ? (uint32_t)ScriptingArrayView<uint8_t>(array).length : 0u;
    uint32_t room = count < 0 ? 0u : (uint32_t)count;
    if (room > length)
        room = length;
    return (uint16_t)(room > 0xFFFF ? 0xFFFF : room);
}

MonoString* QNETAddressString(const char* address)
{
    return scripting_string_new(address);
}

/// Hands the transport's error to the script's error byte when the call ends.
struct QNETErrorOut
{
    explicit QNETErrorOut(uint8_t* out) : target(out) {}
    ~QNETErrorOut() { *target = (uint8_t)error; }
    QNETErrorOut(const QNETErrorOut&) = delete;
    QNETErrorOut& operator=(const QNETErrorOut&) = delete;
    uint8_t* target;
    NetworkError error = NetworkError::Ok;
};

// The configuration records behind the script wrappers.

template<class T>
T& QNETRecordOf(MonoObject* self)
{
    return ScriptingObjectWithIntPtrField<T>(self).GetRef();
}

/// Gives the wrapper a fresh record, freeing one it already held.
template<class T>
void QNETAttachRecord(MonoObject* self, T* record)
{
    delete ScriptingObjectWithIntPtrField<T>(self).TakePtr();
    ScriptingObjectWithIntPtrField<T>(self).SetPtr(record);
}

template<class T>
void QNETDisposeRecord(MonoObject* self)
{
    delete ScriptingObjectWithIntPtrField<T>(self).TakePtr();
}

void ConnectionSimulatorConfig_CUSTOM_ConnectionSimulatorConfig(MonoObject* self, int outMinDelay, int outAvgDelay,
                                                                int inMinDelay, int inAvgDelay,
                                                                float packetLossPercentage)
{
    QNETAttachRecord(self, new QNETConnectionSimulatorConfig(outMinDelay, outAvgDelay, inMinDelay, inAvgDelay,
                                                             packetLossPercentage));
}

void ConnectionSimulatorConfig_CUSTOM_Dispose(MonoObject* self)
{
    QNETDisposeRecord<QNETConnectionSimulatorConfig>(self);
}

void ConnectionConfigInternal_CUSTOM_InitWrapper(MonoObject* self)
{
    QNETAttachRecord(self, new QNETConnectionConfig());
}

uint8_t ConnectionConfigInternal_CUSTOM_AddChannel(MonoObject* self, int qos)
{
    return QNETRecordOf<QNETConnectionConfig>(self).AddChannel((uint8_t)qos);
}

int ConnectionConfigInternal_CUSTOM_GetChannel(MonoObject* self, int index)
{
    const QNETConnectionConfig& config = QNETRecordOf<QNETConnectionConfig>(self);
    if (index < 0 || index >= (int)config.GetChannelSize())
        Scripting::RaiseOutOfRangeException("requested channel greater than channel size");
    return config.GetChannel((uint8_t)index);
}

int ConnectionConfigInternal_Get_Custom_PropChannelSize(MonoObject* self)
{
    return QNETRecordOf<QNETConnectionConfig>(self).GetChannelSize();
}

void ConnectionConfigInternal_CUSTOM_InitPacketSize(MonoObject* self, uint16_t size)
{
    if (!QNETRecordOf<QNETConnectionConfig>(self).SetPacketSize(size))
        Scripting::RaiseOutOfRangeException("PacketSize is too small");
}

#define QNET_RECORD_SETTER(wrapper, Record, field, Type)                        \
    void wrapper##_CUSTOM_Init##field(MonoObject* self, Type value)             \
    {                                                                           \
        QNETRecordOf<Record>(self).field = value;                               \
    }
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, FragmentSize, uint16_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, ResendTimeout, uint32_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, DisconnectTimeout, uint32_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, ConnectTimeout, uint32_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, MinUpdateTimeout, uint32_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, PingTimeout, uint32_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, ReducedPingTimeout, uint32_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, AllCostTimeout, uint32_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, NetworkDropThreshold, uint8_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, OverflowDropThreshold, uint8_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, MaxConnectionAttempt, uint8_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, AckDelay, uint32_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, MaxCombinedReliableMessageSize, uint16_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, MaxCombinedReliableMessageCount, uint16_t)
QNET_RECORD_SETTER(ConnectionConfigInternal, QNETConnectionConfig, MaxSentMessageQueueSize, uint16_t)

void ConnectionConfigInternal_CUSTOM_InitIsAcksLong(MonoObject* self, bool acksLong)
{
    QNETRecordOf<QNETConnectionConfig>(self).SetAcks(acksLong);
}

void ConnectionConfigInternal_CUSTOM_InitUsePlatformSpecificProtocols(MonoObject* self, bool use)
{
    QNETRecordOf<QNETConnectionConfig>(self).UsePlatformSpecificProtocols = use ? 1 : 0;
}

void ConnectionConfigInternal_CUSTOM_Dispose(MonoObject* self)
{
    QNETDisposeRecord<QNETConnectionConfig>(self);
}

// Connection ids are 16 bits and id 0 is reserved: a topology's default and
// special connections together hold at most 65534 ids. A count past them
// would wrap the host's connection total to a small one (65535 default
// connections give 0) and every id past it would fall outside its tables.
const int kMaxTopologyConnections = 65534;

void HostTopologyInternal_CUSTOM_InitWrapper(MonoObject* self, MonoObject* defaultConfig, int maxDefaultConnections)
{
    if (maxDefaultConnections < 0 || maxDefaultConnections > kMaxTopologyConnections)
        Scripting::RaiseOutOfRangeException("maxDefaultConnections %d is outside 0 to %d", maxDefaultConnections,
                                            kMaxTopologyConnections);
    const QNETConnectionConfig& config = QNETRecordOf<QNETConnectionConfig>(defaultConfig);
    QNETAttachRecord(self, new QNETHostTopology(&config, (uint16_t)maxDefaultConnections));
}

int HostTopologyInternal_CUSTOM_AddSpecialConnectionConfigWrapper(MonoObject* self, MonoObject* config)
{
    QNETHostTopology& topology = QNETRecordOf<QNETHostTopology>(self);
    if ((int)topology.MaxDefaultConnections + (int)topology.SpecialConfigs.size() >= kMaxTopologyConnections)
        Scripting::RaiseOutOfRangeException("the topology already holds %d connections, the most it can",
                                            kMaxTopologyConnections);
    return topology.AddSpecialConnectionConfig(QNETRecordOf<QNETConnectionConfig>(config));
}

QNET_RECORD_SETTER(HostTopologyInternal, QNETHostTopology, ReceivedPoolSize, uint16_t)
QNET_RECORD_SETTER(HostTopologyInternal, QNETHostTopology, SentMessagePoolSize, uint16_t)
QNET_RECORD_SETTER(HostTopologyInternal, QNETHostTopology, MessagePoolSizeGrowthFactor, float)

void HostTopologyInternal_CUSTOM_Dispose(MonoObject* self)
{
    QNETDisposeRecord<QNETHostTopology>(self);
}

void GlobalConfigInternal_CUSTOM_InitWrapper(MonoObject* self)
{
    QNETAttachRecord(self, new QNETGlobalProfile());
}

QNET_RECORD_SETTER(GlobalConfigInternal, QNETGlobalProfile, ThreadAwakeTimeout, uint32_t)
QNET_RECORD_SETTER(GlobalConfigInternal, QNETGlobalProfile, ReactorModel, uint8_t)
QNET_RECORD_SETTER(GlobalConfigInternal, QNETGlobalProfile, ReactorMaximumReceivedMessages, uint16_t)
QNET_RECORD_SETTER(GlobalConfigInternal, QNETGlobalProfile, ReactorMaximumSentMessages, uint16_t)
QNET_RECORD_SETTER(GlobalConfigInternal, QNETGlobalProfile, MaxPacketSize, uint16_t)
#undef QNET_RECORD_SETTER

void GlobalConfigInternal_CUSTOM_Dispose(MonoObject* self)
{
    QNETDisposeRecord<QNETGlobalProfile>(self);
}

// NetworkTransport.

void NetworkTransport_CUSTOM_InitWithNoParameters()
{
    QNETManager::InitializeClass(nullptr);
}

void NetworkTransport_CUSTOM_InitWithParameters(MonoObject* config)
{
    QNETManager::InitializeClass(ScriptingObjectWithIntPtrField<QNETGlobalProfile>(config).GetPtr());
}

void NetworkTransport_CUSTOM_Shutdown()
{
    QNETManager::Cleanup();
}

MonoString* NetworkTransport_CUSTOM_GetAssetId(MonoObject* gameObject)
{
    QNETLibrary();
    Orvel::GameObject& target = ReadOnlyScriptingObjectOfType<Orvel::GameObject>(gameObject).GetReference();
    return scripting_string_new(QNET::QNETAsset::GetAssetId(target).c_str());
}

void NetworkTransport_CUSTOM_AddSceneId(int id)
{
    QNETLibrary();
    if (s_QNETSceneIdCounter < id)
        s_QNETSceneIdCounter = id + 1;
}

int NetworkTransport_CUSTOM_GetNextSceneId()
{
    QNETLibrary();
    return s_QNETSceneIdCounter++;
}

void NetworkTransport_CUSTOM_ConnectAsNetworkHost(int hostId, MonoString* address, int port, uint64_t network,
                                                  uint64_t source, uint16_t node, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    QNETErrorOut out(error);
    library.ConnectAsNetworkHost(hostId, ICallString(address).AsUTF8().c_str(), (uint16_t)port, network, source, node,
                                 out.error);
}

void NetworkTransport_CUSTOM_DisconnectNetworkHost(int hostId, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    QNETErrorOut out(error);
    library.DisconnectNetworkHost(hostId, out.error);
}

int NetworkTransport_CUSTOM_ReceiveRelayEventFromHost(int hostId, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    QNETErrorOut out(error);
    return (int)library.PopRelayHostData(hostId, out.error);
}

int NetworkTransport_CUSTOM_ConnectToNetworkPeer(int hostId, MonoString* address, int port, int exceptionConnectionId,
                                                 int relaySlotId, uint64_t network, uint64_t source, uint16_t node,
                                                 int bytesPerSecond, float bucketSizeFactor, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    QNETErrorOut out(error);
    return library.ConnectToNetworkPeer(hostId, ICallString(address).AsUTF8().c_str(), (uint16_t)port,
                                        (uint16_t)exceptionConnectionId, (uint16_t)relaySlotId, network, source, node,
                                        (uint32_t)bytesPerSecond, bucketSizeFactor, out.error);
}

int NetworkTransport_CUSTOM_GetCurrentIncomingMessageAmount()
{
    return (int)QNETLibrary().GetCurrentIncomingMessageAmount();
}

int NetworkTransport_CUSTOM_GetCurrentOutgoingMessageAmount()
{
    return (int)QNETLibrary().GetCurrentOutgoingMessageAmount();
}

#define QNET_CONNECTION_STATISTIC(name)                                                 \
    int NetworkTransport_CUSTOM_##name(int hostId, int connectionId, uint8_t* error)    \
    {                                                                                   \
        QNET::NetLibraryManager& library = QNETLibrary();                               \
        QNETErrorOut out(error);                                                        \
        return (int)library.name(hostId, (uint16_t)connectionId, out.error);            \
    }
QNET_CONNECTION_STATISTIC(GetCurrentRtt)
QNET_CONNECTION_STATISTIC(GetNetworkLostPacketNum)
QNET_CONNECTION_STATISTIC(GetPacketSentRate)
QNET_CONNECTION_STATISTIC(GetPacketReceivedRate)
QNET_CONNECTION_STATISTIC(GetRemotePacketReceivedRate)
#undef QNET_CONNECTION_STATISTIC

int NetworkTransport_CUSTOM_GetNetIOTimeuS()
{
    return (int)QNETLibrary().GetNetIOTimeuS();
}

MonoString* NetworkTransport_CUSTOM_GetConnectionInfo(int hostId, int connectionId, int* port, uint64_t* network,
                                                      uint16_t* node, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    char address[kQNETAddressCapacity] = {};
    {
        QNETErrorOut out(error);
        library.GetConnectionInfo(hostId, (uint16_t)connectionId, address, kQNETAddressCapacity, *port, *network,
                                  *node, out.error);
    }
    return QNETAddressString(address);
}

int NetworkTransport_CUSTOM_GetNetworkTimestamp()
{
    QNETLibrary();
    return (int)QNET::GetCurrentTimeStamp();
}

int NetworkTransport_CUSTOM_GetRemoteDelayTimeMS(int hostId, int connectionId, int remoteTime, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    QNETErrorOut out(error);
    return (int)library.GetRemoteDelayTimeMS(hostId, (uint16_t)connectionId, (uint32_t)remoteTime, out.error);
}

bool NetworkTransport_CUSTOM_StartSendMulticast(int hostId, int channelId, MonoArray* buffer, int size,
                                                uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    const uint8_t* bytes = nullptr;
    QNETErrorOut out(error);
    if (!QNETSendBytes(buffer, size, bytes))
    {
        out.error = NetworkError::MessageTooLong;
        return false;
    }
    return library.StartSendMulticast(hostId, (uint8_t)channelId, bytes, (uint32_t)size, out.error);
}

bool NetworkTransport_CUSTOM_SendMulticast(int hostId, int connectionId, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    QNETErrorOut out(error);
    return library.SendMulticast(hostId, (uint16_t)connectionId, out.error);
}

bool NetworkTransport_CUSTOM_FinishSendMulticast(int hostId, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    QNETErrorOut out(error);
    return library.FinishSendMulticast(hostId, out.error);
}

int NetworkTransport_CUSTOM_GetMaxPacketSize()
{
    return QNETLibrary().GetGlobalConfig().m_MaxPacketSize;
}

int NetworkTransport_CUSTOM_AddWsHostWrapper(MonoObject* topology, MonoString* address, int port)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    const QNETHostTopology* native = QNETTopologyOf(topology);
    return QNETCheckedHostId(native, library.AddWsHost(native, ICallString(address).AsUTF8().c_str(), (uint16_t)port));
}

int NetworkTransport_CUSTOM_AddWsHostWrapperWithoutIp(MonoObject* topology, int port)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    const QNETHostTopology* native = QNETTopologyOf(topology);
    return QNETCheckedHostId(native, library.AddWsHost(native, nullptr, (uint16_t)port));
}

int NetworkTransport_CUSTOM_AddHostWrapper(MonoObject* topology, MonoString* address, int port, int minTimeout,
                                           int maxTimeout)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    const QNETHostTopology* native = QNETTopologyOf(topology);
    return QNETCheckedHostId(native, library.AddHost(native, ICallString(address).AsUTF8().c_str(), (uint16_t)port,
                                                     minTimeout, maxTimeout));
}

int NetworkTransport_CUSTOM_AddHostWrapperWithoutIp(MonoObject* topology, int port, int minTimeout, int maxTimeout)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    const QNETHostTopology* native = QNETTopologyOf(topology);
    return QNETCheckedHostId(native, library.AddHost(native, nullptr, (uint16_t)port, minTimeout, maxTimeout));
}

bool NetworkTransport_CUSTOM_RemoveHost(int hostId)
{
    return QNETLibrary().RemoveHost(hostId);
}

bool NetworkTransport_Get_Custom_PropIsStarted()
{
    return QNETManager::IsStarted();
}

int NetworkTransport_CUSTOM_Connect(int hostId, MonoString* address, int port, int exceptionConnectionId,
                                    uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    QNETErrorOut out(error);
    return library.Connect(hostId, ICallString(address).AsUTF8().c_str(), (uint16_t)port,
                           (uint16_t)exceptionConnectionId, out.error);
}

int NetworkTransport_CUSTOM_Internal_ConnectEndPoint(int hostId, void* address, int length, int exceptionConnectionId,
                                                     uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    QNETErrorOut out(error);
    return library.ConnectSockAddr(hostId, static_cast<const sockaddr*>(address), (uint32_t)length,
                                   (uint16_t)exceptionConnectionId, out.error);
}

int NetworkTransport_CUSTOM_ConnectWithSimulator(int hostId, MonoString* address, int port,
                                                 int exceptionConnectionId, uint8_t* error, MonoObject*)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    QNETErrorOut out(error);
    return library.ConnectWithSimulator(hostId, ICallString(address).AsUTF8().c_str(), (uint16_t)port,
                                        (uint16_t)exceptionConnectionId, out.error);
}

bool NetworkTransport_CUSTOM_Disconnect(int hostId, int connectionId, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    QNETErrorOut out(error);
    return library.Disconnect(hostId, (uint16_t)connectionId, out.error);
}

bool NetworkTransport_CUSTOM_SendWrapper(int hostId, int connectionId, int channelId, MonoArray* buffer, int size,
                                         uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    const uint8_t* bytes = nullptr;
    QNETErrorOut out(error);
    if (!QNETSendBytes(buffer, size, bytes))
    {
        out.error = NetworkError::MessageTooLong;
        return false;
    }
    return library.Send(hostId, (uint16_t)connectionId, (uint8_t)channelId, bytes, (uint32_t)size, out.error);
}

/// The next event of every host (anyHost) or of one, into the script's out-parameters.
int QNETReceiveEvent(bool anyHost, int* hostId, int* connectionId, int* channelId, MonoArray* buffer, int bufferSize,
                     int* receivedSize, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    const uint16_t capacity = QNETReceiveSize(buffer, bufferSize);
    uint8_t* bytes = ScriptingArrayView<uint8_t>(buffer).data;
    int32_t host = anyHost ? 0 : *hostId;
    uint16_t connection = 0;
    uint8_t channel = 0;
    uint16_t received = 0;
    QNETErrorOut out(error);
    const QNET::NetworkEventType event =
        anyHost ? library.PopData(host, connection, channel, bytes, capacity, received, out.error)
                : library.PopDataFromHost(host, connection, channel, bytes, capacity, received, out.error);
    *hostId = host;
    *connectionId = connection;
    *channelId = channel;
    *receivedSize = received;
    return (int)event;
}

int NetworkTransport_CUSTOM_Receive(int* hostId, int* connectionId, int* channelId, MonoArray* buffer, int bufferSize,
                                    int* receivedSize, uint8_t* error)
{
    return QNETReceiveEvent(true, hostId, connectionId, channelId, buffer, bufferSize, receivedSize, error);
}

int NetworkTransport_CUSTOM_ReceiveFromHost(int hostId, int* connectionId, int* channelId, MonoArray* buffer,
                                            int bufferSize, int* receivedSize, uint8_t* error)
{
    return QNETReceiveEvent(false, &hostId, connectionId, channelId, buffer, bufferSize, receivedSize, error);
}

void NetworkTransport_CUSTOM_SetPacketStat(int direction, int packetStatId, int numMsgs, int numBytes)
{
    QNETLibrary().SetPacketStat((uint16_t)direction, (uint16_t)packetStatId, (uint32_t)numMsgs, (uint32_t)numBytes);
}

bool NetworkTransport_CUSTOM_StartBroadcastDiscovery(int hostId, int broadcastPort, int key, int version,
                                                     int subversion, MonoArray* buffer, int size, int timeout,
                                                     uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    const uint8_t* bytes = nullptr;
    QNETErrorOut out(error);
    if (!QNETSendBytes(buffer, size, bytes))
    {
        out.error = NetworkError::MessageTooLong;
        return false;
    }
    return library.StartBroadcastDiscovery(hostId, broadcastPort, key, version, subversion, bytes, (uint32_t)size,
                                           (uint32_t)timeout, out.error);
}

void NetworkTransport_CUSTOM_StopBroadcastDiscovery()
{
    QNETLibrary().StopBroadcastDiscovery();
}

bool NetworkTransport_CUSTOM_IsBroadcastDiscoveryRunning()
{
    return QNETLibrary().IsBroadcastDiscoveryRunning();
}

void NetworkTransport_CUSTOM_SetBroadcastCredentials(int hostId, int key, int version, int subversion, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    QNETErrorOut out(error);
    library.SetBroadcastCredentials(hostId, (uint32_t)key, (uint32_t)version, (uint32_t)subversion, out.error);
}

MonoString* NetworkTransport_CUSTOM_GetBroadcastConnectionInfo(int hostId, int* port, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    char address[kQNETAddressCapacity] = {};
    {
        QNETErrorOut out(error);
        library.GetBroadcastConnectionInfo(hostId, address, kQNETAddressCapacity, *port, out.error);
    }
    return QNETAddressString(address);
}

void NetworkTransport_CUSTOM_GetBroadcastConnectionMessage(int hostId, MonoArray* buffer, int bufferSize,
                                                           int* receivedSize, uint8_t* error)
{
    QNET::NetLibraryManager& library = QNETLibrary();
    uint8_t* bytes = ScriptingArrayView<uint8_t>(buffer).data;
    const uint16_t room = QNETReceiveSize(buffer, bufferSize);
    QNETErrorOut out(error);
    library.GetBroadcastConnectionMessage(hostId, bytes, room, *receivedSize, out.error);
}
}

void ExportQNETworkingBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Networking/QNETworkingBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
