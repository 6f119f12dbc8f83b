/*
 * Holds the settings in two layers: profiles with public fields that scripts fill in, and the
 * structures in namespace QNET that are built from them. A QNETHostTopology gathers one default
 * and several special connection configurations, and HostTopology converts the whole set at once.
 * QNETGlobalProfile becomes GlobalConfig in the same way. The converted objects hold values of
 * their own, so editing a profile afterwards does not reach them.
 */
#pragma once

// The script-visible QNET profiles and the read-only copies a host keeps of
// them, plus the QoS table every other part of the transport consults.

#include <cstdint>
#include <vector>

namespace QNET
{
/// QoS flag bits.
enum QosFlags : uint64_t
{
    // Each flag is one bit, so they combine and are tested with a mask. They are not the QoS type
    // numbers: type 5 has the flags 1 | 8 = 9.
    kQosReliable = 1,
    kQosFragmented = 2,
    kQosStateUpdate = 4,
    kQosSequenced = 8,
    kQosAllCost = 16,
};

struct QosEntry
{
    uint64_t flags;
    // Ranges from 3 for type 0 to 8 for the reliable fragmented type.
    uint64_t headerSize;
};

/// The table entry of a QoS type; an unknown type logs and yields entry 0 (unreliable).
const QosEntry& convert_qos(uint8_t qos);

}

class QNETConnectionProfile
{
public:
    QNETConnectionProfile();
    QNETConnectionProfile(const QNETConnectionProfile& other);
    // Copies the fields without the MinUpdateTimeout check of the copy constructor, which itself
    // relies on this operator.
    QNETConnectionProfile& operator=(const QNETConnectionProfile& other) = default;

    bool SetPacketSize(uint16_t size);

    uint16_t PacketSize;
    uint16_t FragmentSize;
    uint32_t ResendTimeout;
    uint32_t DisconnectTimeout;
    uint32_t ConnectTimeout;
    // In milliseconds. A 0 written here lasts until the profile is next copied by construction,
    // which puts 10 in its place.
    uint32_t MinUpdateTimeout;
    uint32_t PingTimeout;
    uint32_t ReducedPingTimeout;
    uint32_t RelayConnectTimeout;
    uint32_t RelayKeepAliveTimeout;
    uint32_t AllCostTimeout;
    // 0 until a reliable channel is added, then 1, or 2 when IsAcksLong is set. It follows from
    // the channels and SetAcks, so it is not meant to be chosen by hand.
    uint32_t AckWindowType;
    uint8_t IsAcksLong;
    uint8_t UsePlatformSpecificProtocols;
    uint8_t NetworkDropThreshold;
    uint8_t OverflowDropThreshold;
    uint8_t MaxConnectionAttempt;
    uint32_t AckDelay;
    uint16_t MaxCombinedReliableMessageSize;
    uint16_t MaxCombinedReliableMessageCount;
    uint16_t MaxSentMessageQueueSize;
};

class QNETConnectionConfig : public QNETConnectionProfile
{
public:
    QNETConnectionConfig() = default;
    QNETConnectionConfig(const QNETConnectionConfig& other);
    // Takes AckWindowType over as it stands; only the copy constructor runs SetAcks again.
    QNETConnectionConfig& operator=(const QNETConnectionConfig& other) = default;

    uint8_t AddChannel(uint8_t qos);
    uint8_t GetChannel(uint8_t channel) const;
    // The cast loses nothing because AddChannel stops at 255 channels.
    uint8_t GetChannelSize() const { return (uint8_t)m_Channels.size(); }
    void SetAcks(bool acksLong);

    const std::vector<uint8_t>& Channels() const { return m_Channels; }

private:
    // The index is the channel id and the value its QoS type, so removing or reordering entries
    // would renumber channels.
    std::vector<uint8_t> m_Channels;
};

class QNETHostProfile
{
public:
    explicit QNETHostProfile(uint16_t maxDefaultConnections) : MaxDefaultConnections(maxDefaultConnections) {}

    uint16_t MaxDefaultConnections;
    uint16_t ReceivedPoolSize = 1024;
    uint16_t SentMessagePoolSize = 1024;
    float MessagePoolSizeGrowthFactor = 0.75f;
};

// Keeps its own copies of the configurations, so the caller's objects may change or go away after
// they are passed in.
class QNETHostTopology : public QNETHostProfile
{
public:
    QNETHostTopology(const QNETConnectionConfig* defaultConfig, uint16_t maxDefaultConnections);
    QNETHostTopology(const QNETHostTopology& other) = default;

    uint16_t AddSpecialConnectionConfig(const QNETConnectionConfig& config);

    QNETConnectionConfig DefaultConfig;
    // Entry 0 is the configuration for which AddSpecialConnectionConfig returned 1.
    std::vector<QNETConnectionConfig> SpecialConfigs;
};

class QNETGlobalProfile
{
public:
    QNETGlobalProfile() = default;
    QNETGlobalProfile(const QNETGlobalProfile& other) = default;

    // Milliseconds. The reactor uses it as the interval between send passes or as the length of a
    // cycle, depending on its model.
    uint32_t ThreadAwakeTimeout = 10;
    // The reactor falls back to its select model when the number is above its last known model.
    uint8_t ReactorModel = 0;
    uint16_t ReactorMaximumReceivedMessages = 1024;
    uint16_t ReactorMaximumSentMessages = 1024;
    uint16_t MaxPacketSize = 2000;
};

class QNETConnectionSimulatorConfig
{
public:
    QNETConnectionSimulatorConfig(int32_t outMinDelay, int32_t outAvgDelay, int32_t inMinDelay, int32_t inAvgDelay,
                                  float packetLossPercentage)
        : OutMinDelay(outMinDelay), OutAvgDelay(outAvgDelay), InMinDelay(inMinDelay), InAvgDelay(inAvgDelay),
          PacketLossPercentage(packetLossPercentage) {}

    int32_t OutMinDelay;
    int32_t OutAvgDelay;
    int32_t InMinDelay;
    int32_t InAvgDelay;
    float PacketLossPercentage;
};

namespace QNET
{
/// A connection configuration as a host keeps it: checksum and largest timeout added.
class ConnectionConfig : public QNETConnectionProfile
{
public:
    explicit ConnectionConfig(const QNETConnectionConfig& config);
    ConnectionConfig(const ConnectionConfig& other);
    ConnectionConfig& operator=(const ConnectionConfig& other);
    ~ConnectionConfig();

    void InitCRC32();
    void CalculateMaxTimeout();

    // Owned by this object and deleted by its destructor; null when the channel count is 0.
    uint8_t* m_Channels = nullptr;
    uint8_t m_ChannelCount = 0;
    // Checksum over the channels and part of the profile, stored with its bytes reversed. It goes
    // stale when one of those fields changes without a new InitCRC32.
    uint32_t m_CRC32 = 0;
    uint32_t m_MaxTimeout = 0;
};

class HostTopology
{
public:
    explicit HostTopology(const QNETHostTopology& topology);

    // Recomputes the totals and limits from the configurations. It reads m_SpecialConfigCount but
    // walks m_SpecialConfigs, so the two must agree before the call.
    void CalculateThresholdValues();

    uint16_t m_MaxDefaultConnections;
    uint16_t m_ReceivedPoolSize;
    uint16_t m_SentMessagePoolSize;
    float m_MessagePoolSizeGrowthFactor;
    ConnectionConfig m_DefaultConfig;
    std::vector<ConnectionConfig> m_SpecialConfigs;
    uint16_t m_SpecialConfigCount = 0;

    uint32_t m_MaxTimeout = 0;
    uint16_t m_MaxPacketSize = 0;
    // Default and special connections plus one.
    uint16_t m_TotalConnections = 0;
    uint32_t m_TotalChannels = 0;
    uint16_t m_MinUpdateTimeout = 0;
};

// The default values repeat those of QNETGlobalProfile, so a manager created without a profile
// gets the same settings as one given an untouched profile.
struct GlobalConfig
{
    GlobalConfig() = default;
    explicit GlobalConfig(const QNETGlobalProfile& profile)
        : m_ThreadAwakeTimeout(profile.ThreadAwakeTimeout), m_ReactorModel(profile.ReactorModel),
          m_ReactorMaximumReceivedMessages(profile.ReactorMaximumReceivedMessages),
          m_ReactorMaximumSentMessages(profile.ReactorMaximumSentMessages), m_MaxPacketSize(profile.MaxPacketSize) {}

    uint32_t m_ThreadAwakeTimeout = 10;
    uint8_t m_ReactorModel = 0;
    uint16_t m_ReactorMaximumReceivedMessages = 1024;
    uint16_t m_ReactorMaximumSentMessages = 1024;
    uint16_t m_MaxPacketSize = 2000;
};

struct ConnectionSimulatorParams
{
    ConnectionSimulatorParams(int32_t outMinDelay, int32_t outAvgDelay, int32_t inMinDelay, int32_t inAvgDelay,
                              float packetLossPercentage)
        : m_OutMinDelay(outMinDelay), m_OutAvgDelay(outAvgDelay), m_InMinDelay(inMinDelay), m_InAvgDelay(inAvgDelay),
          m_PacketLossPercentage(packetLossPercentage) {}

    int32_t m_OutMinDelay;
    int32_t m_OutAvgDelay;
    int32_t m_InMinDelay;
    int32_t m_InAvgDelay;
    float m_PacketLossPercentage;
    // Running state that starts at 0, unlike the members above, which come from the caller.
    uint32_t m_LastSend = 0;
    uint32_t m_LastReceive = 0;
};
}
