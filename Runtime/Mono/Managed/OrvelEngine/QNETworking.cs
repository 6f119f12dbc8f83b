// The QNET transport as scripts see it: the static transport calls (from the
// native tables) and the configuration records they take, each owning its
// native record through m_Ptr.
namespace OrvelEngine.Networking
{
    public enum QosType
    {
        Unreliable = 0,
        UnreliableFragmented = 1,
        UnreliableSequenced = 2,
        Reliable = 3,
        ReliableFragmented = 4,
        ReliableSequenced = 5,
        StateUpdate = 6,
        ReliableStateUpdate = 7,
        AllCostDelivery = 8,
    }

    public enum NetworkEventType
    {
        DataEvent = 0,
        ConnectEvent = 1,
        DisconnectEvent = 2,
        Nothing = 3,
        BroadcastEvent = 4,
    }

    public enum NetworkError
    {
        Ok = 0,
        WrongHost = 1,
        WrongConnection = 2,
        WrongChannel = 3,
        NoResources = 4,
        BadMessage = 5,
        Timeout = 6,
        MessageTooLong = 7,
        WrongOperation = 8,
        VersionMismatch = 9,
        CrcMismatch = 10,
    }

    // The native objects' pointers are set by the engine.
#pragma warning disable 0649
    internal sealed partial class ConnectionSimulatorConfig
    {
        internal System.IntPtr m_Ptr;
    }

    internal sealed partial class ConnectionConfigInternal
    {
        internal System.IntPtr m_Ptr;
    }

    internal sealed partial class HostTopologyInternal
    {
        internal System.IntPtr m_Ptr;
    }

    internal sealed partial class GlobalConfigInternal
    {
        internal System.IntPtr m_Ptr;
    }
#pragma warning restore 0649

    public sealed partial class NetworkTransport
    {
        private NetworkTransport() { }
    }
}
