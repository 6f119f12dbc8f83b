using System.Collections.Generic;

// The QNET configuration a script builds (channels of a connection, the
// connections of a host) and the transport calls that take it, over the
// native records of the internal wrappers.
namespace OrvelEngine.Networking
{
    public partial class ConnectionConfig
    {
        readonly List<QosType> m_Channels = new List<QosType>();

        /// Adds a channel of the delivery type; its id is its index.
        public byte AddChannel(QosType value)
        {
            m_Channels.Add(value);
            return (byte)(m_Channels.Count - 1);
        }

        public int ChannelCount { get { return m_Channels.Count; } }
        public QosType GetChannel(int index) { return m_Channels[index]; }
    }

    public class HostTopology
    {
        public HostTopology(ConnectionConfig defaultConfig, int maxDefaultConnections)
        {
            DefaultConfig = defaultConfig;
            MaxDefaultConnections = maxDefaultConnections;
        }

        public ConnectionConfig DefaultConfig { get; private set; }
        public int MaxDefaultConnections { get; private set; }
    }

    internal sealed partial class ConnectionConfigInternal : System.IDisposable
    {
        internal ConnectionConfigInternal(ConnectionConfig config)
        {
            InitWrapper();
            for (int i = 0; i < config.ChannelCount; ++i)
                AddChannel((int)config.GetChannel(i));
            config.ApplyTo(this);
        }
    }

    internal sealed partial class HostTopologyInternal : System.IDisposable
    {
        internal HostTopologyInternal(HostTopology topology)
        {
            using (ConnectionConfigInternal config = new ConnectionConfigInternal(topology.DefaultConfig))
                InitWrapper(config, topology.MaxDefaultConnections);
        }
    }

    public sealed partial class NetworkTransport
    {
        /// A host on the address (any address when null) and port (0: one the
        /// system picks); its id, or -1.
        public static int AddHost(HostTopology topology, int port, string ip)
        {
            if (topology == null)
                return AddHostWrapper(null, ip, port, 0, 0);
            using (HostTopologyInternal native = new HostTopologyInternal(topology))
                return ip == null ? AddHostWrapperWithoutIp(native, port, 0, 0) : AddHostWrapper(native, ip, port, 0, 0);
        }

        /// A WebSocket host on the address (any address when null) and port; 65534, or -1.
        public static int AddWebsocketHost(HostTopology topology, int port, string ip)
        {
            if (topology == null)
                return AddWsHostWrapper(null, ip, port);
            using (HostTopologyInternal native = new HostTopologyInternal(topology))
                return ip == null ? AddWsHostWrapperWithoutIp(native, port) : AddWsHostWrapper(native, ip, port);
        }

        public static bool Send(int hostId, int connectionId, int channelId, byte[] buffer, int size, out byte error)
        {
            return SendWrapper(hostId, connectionId, channelId, buffer, size, out error);
        }
    }
}
