// The rest of the QNET configuration a script sets: the connection's
// timeouts, sizes and thresholds (handed to the native record only when a
// script set them, so the native defaults hold otherwise), the library-wide
// configuration, and the transport's start with either.
namespace OrvelEngine.Networking
{
    public enum ReactorModel
    {
        SelectReactor = 0,
        FixRateReactor = 1,
    }

    public partial class ConnectionConfig
    {
        ushort? m_PacketSize, m_FragmentSize, m_MaxCombinedReliableMessageSize, m_MaxCombinedReliableMessageCount,
            m_MaxSentMessageQueueSize;
        uint? m_ResendTimeout, m_DisconnectTimeout, m_ConnectTimeout, m_MinUpdateTimeout, m_PingTimeout,
            m_ReducedPingTimeout, m_AllCostTimeout, m_AckDelay;
        byte? m_NetworkDropThreshold, m_OverflowDropThreshold, m_MaxConnectionAttempt;
        bool? m_IsAcksLong, m_UsePlatformSpecificProtocols;

        public ushort PacketSize { get { return m_PacketSize ?? 1500; } set { m_PacketSize = value; } }
        public ushort FragmentSize { get { return m_FragmentSize ?? 500; } set { m_FragmentSize = value; } }
        public uint ResendTimeout { get { return m_ResendTimeout ?? 1200; } set { m_ResendTimeout = value; } }
        public uint DisconnectTimeout { get { return m_DisconnectTimeout ?? 2000; } set { m_DisconnectTimeout = value; } }
        public uint ConnectTimeout { get { return m_ConnectTimeout ?? 2000; } set { m_ConnectTimeout = value; } }
        public uint MinUpdateTimeout { get { return m_MinUpdateTimeout ?? 10; } set { m_MinUpdateTimeout = value; } }
        public uint PingTimeout { get { return m_PingTimeout ?? 500; } set { m_PingTimeout = value; } }
        public uint ReducedPingTimeout { get { return m_ReducedPingTimeout ?? 100; } set { m_ReducedPingTimeout = value; } }
        public uint AllCostTimeout { get { return m_AllCostTimeout ?? 20; } set { m_AllCostTimeout = value; } }
        public byte NetworkDropThreshold { get { return m_NetworkDropThreshold ?? 5; } set { m_NetworkDropThreshold = value; } }
        public byte OverflowDropThreshold { get { return m_OverflowDropThreshold ?? 5; } set { m_OverflowDropThreshold = value; } }
        public byte MaxConnectionAttempt { get { return m_MaxConnectionAttempt ?? 10; } set { m_MaxConnectionAttempt = value; } }
        public uint AckDelay { get { return m_AckDelay ?? 33; } set { m_AckDelay = value; } }
        public ushort MaxCombinedReliableMessageSize { get { return m_MaxCombinedReliableMessageSize ?? 100; } set { m_MaxCombinedReliableMessageSize = value; } }
        public ushort MaxCombinedReliableMessageCount { get { return m_MaxCombinedReliableMessageCount ?? 10; } set { m_MaxCombinedReliableMessageCount = value; } }
        public ushort MaxSentMessageQueueSize { get { return m_MaxSentMessageQueueSize ?? 1024; } set { m_MaxSentMessageQueueSize = value; } }
        public bool IsAcksLong { get { return m_IsAcksLong ?? false; } set { m_IsAcksLong = value; } }
        public bool UsePlatformSpecificProtocols { get { return m_UsePlatformSpecificProtocols ?? false; } set { m_UsePlatformSpecificProtocols = value; } }

        /// Hands the values a script set to the native record.
        internal void ApplyTo(ConnectionConfigInternal native)
        {
            if (m_PacketSize.HasValue) native.InitPacketSize(m_PacketSize.Value);
            if (m_FragmentSize.HasValue) native.InitFragmentSize(m_FragmentSize.Value);
            if (m_ResendTimeout.HasValue) native.InitResendTimeout(m_ResendTimeout.Value);
            if (m_DisconnectTimeout.HasValue) native.InitDisconnectTimeout(m_DisconnectTimeout.Value);
            if (m_ConnectTimeout.HasValue) native.InitConnectTimeout(m_ConnectTimeout.Value);
            if (m_MinUpdateTimeout.HasValue) native.InitMinUpdateTimeout(m_MinUpdateTimeout.Value);
            if (m_PingTimeout.HasValue) native.InitPingTimeout(m_PingTimeout.Value);
            if (m_ReducedPingTimeout.HasValue) native.InitReducedPingTimeout(m_ReducedPingTimeout.Value);
            if (m_AllCostTimeout.HasValue) native.InitAllCostTimeout(m_AllCostTimeout.Value);
            if (m_NetworkDropThreshold.HasValue) native.InitNetworkDropThreshold(m_NetworkDropThreshold.Value);
            if (m_OverflowDropThreshold.HasValue) native.InitOverflowDropThreshold(m_OverflowDropThreshold.Value);
            if (m_MaxConnectionAttempt.HasValue) native.InitMaxConnectionAttempt(m_MaxConnectionAttempt.Value);
            if (m_AckDelay.HasValue) native.InitAckDelay(m_AckDelay.Value);
            if (m_MaxCombinedReliableMessageSize.HasValue) native.InitMaxCombinedReliableMessageSize(m_MaxCombinedReliableMessageSize.Value);
            if (m_MaxCombinedReliableMessageCount.HasValue) native.InitMaxCombinedReliableMessageCount(m_MaxCombinedReliableMessageCount.Value);
            if (m_MaxSentMessageQueueSize.HasValue) native.InitMaxSentMessageQueueSize(m_MaxSentMessageQueueSize.Value);
            if (m_IsAcksLong.HasValue) native.InitIsAcksLong(m_IsAcksLong.Value);
            if (m_UsePlatformSpecificProtocols.HasValue) native.InitUsePlatformSpecificProtocols(m_UsePlatformSpecificProtocols.Value);
        }
    }

    public class GlobalConfig
    {
        public GlobalConfig()
        {
            ThreadAwakeTimeout = 10;
            ReactorModel = ReactorModel.SelectReactor;
            ReactorMaximumReceivedMessages = 1024;
            ReactorMaximumSentMessages = 1024;
            MaxPacketSize = 2000;
        }

        public uint ThreadAwakeTimeout { get; set; }
        public ReactorModel ReactorModel { get; set; }
        public ushort ReactorMaximumReceivedMessages { get; set; }
        public ushort ReactorMaximumSentMessages { get; set; }
        public ushort MaxPacketSize { get; set; }
    }

    internal sealed partial class GlobalConfigInternal : System.IDisposable
    {
        internal GlobalConfigInternal(GlobalConfig config)
        {
            InitWrapper();
            InitThreadAwakeTimeout(config.ThreadAwakeTimeout);
            InitReactorModel((byte)config.ReactorModel);
            InitReactorMaximumReceivedMessages(config.ReactorMaximumReceivedMessages);
            InitReactorMaximumSentMessages(config.ReactorMaximumSentMessages);
            InitMaxPacketSize(config.MaxPacketSize);
        }
    }

    public sealed partial class NetworkTransport
    {
        public static void Init() { InitWithNoParameters(); }

        public static void Init(GlobalConfig config)
        {
            if (config == null)
            {
                InitWithNoParameters();
                return;
            }
            using (GlobalConfigInternal native = new GlobalConfigInternal(config))
                InitWithParameters(native);
        }

        public static int AddHost(HostTopology topology, int port) { return AddHost(topology, port, null); }
        public static int AddHost(HostTopology topology) { return AddHost(topology, 0, null); }
    }
}
